/*
 * Keeps the conditions of an analysis, either as a part of a sample or as a file of their own, and
 * turns them into bytes on disk, fields of the analyzer's start record and tables of the report.
 * The record is a fixed sequence of groups, followed from version 10 by four adsorptive parts that
 * are child subsets. Reading chooses the layout by the version and converts old layouts into the
 * present groups. The report methods change nothing; option flags decide which rows and sections
 * they give, so equal conditions can print differently. The functions at the end register the
 * record with the document types and with the sample.
 */
#include "desktop/conditions/analysis_cond.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "desktop/conditions/cond_forms.h"
#include "desktop/conditions/cond_values.h"
#include "desktop/core/base_units.h"
#include "desktop/core/formatter.h"
#include "desktop/core/units.h"
#include "desktop/records/file_attr.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/records/records_log.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/value_formats.h"

namespace {

constexpr int32_t kOptAbsoluteShown = 1025;
constexpr int32_t kOptReportOnlyShown = 1026;
constexpr int32_t kOptBackfillReported = 1027;

CStr Text(unsigned id) {
    return CStr::CStrFromResource(id);
}

CStr YesNo(uint16_t flag) {
    return Text(flag ? 1480 : 1481);
}

constexpr int32_t kOptLowDoseReported = 1034;
constexpr int32_t kOptMethodForm = 1029;
constexpr int32_t kOptAbsoluteHigh = 7180;

CUnitsTypeList UnitOf(const CUnitsType& type) {
    return CUnitsTypeList::CUnitsTypeListOf(type);
}

// A value in the user's units followed by the unit's name (none for a value without a unit).
CStr WithUnit(const TFormatter<double>& f, double value) {
    CStr text = f.FormatDisplayText(value);
    const CStr unit = f.GetUnitsText();
    // A value without a unit gets no separating blank either.
    if (!unit.IsEmpty()) text.Append(CStr(u" ") + unit);
    return CStr::FromQString(text.ToQString().trimmed());
}

const TFormatter<double>& LowDoseFormatter() {
    return DLowPressDose::Formatter();
}
// The formatter is a static inside the function, as in the ones below: it is built at the first
// call, so the unit instances are not needed while global objects are still being constructed, and
// later calls share it.
const TFormatter<double>& VolumeIncrementFormatter() {
    static const TFormatter<double> f(0.001, 999, 25, FixedFormat(9, 5), FixedFormat(0, 5),
                                      UnitOf(GasAmountAdsorbed_T::Instance()));
    return f;
}
const TFormatter<double>& ToleranceFormatter() {
    static const TFormatter<double> f(0, 760, 5, FixedFormat(7, 3), FixedFormat(0, 3),
                                      UnitOf(GasPressure_T::Instance()));
    return f;
}
const TFormatter<double>& DelayFormatter() {
    static const TFormatter<double> f(1, 10000, 600, FixedFormat(5, 0), FixedFormat(0, 0),
                                      UnitOf(Time_Seconds_T::Instance()));
    return f;
}
const TFormatter<double>& DecantsFormatter() {
    static const TFormatter<double> f(0, 6, 6, FixedFormat(2, 0), FixedFormat(0, 0));
    return f;
}

const TFormatter<double>& OutgasFormatter() {
    static const TFormatter<double> f(60, 99999, 180, FixedFormat(5, 0), FixedFormat(0, 0),
                                      UnitOf(Time_Seconds_T::Instance()));
    return f;
}
// With option 1031 the entered analysis free space holds a plain number from -10 to 10.
const TFormatter<double>& PlainFreeSpaceFormatter() {
    static const TFormatter<double> f(-10, 10, 0, FixedFormat(8, 4), FixedFormat(0, 4));
    return f;
}

// The preparation's options.
constexpr int32_t kOptPrepRatePerMinute = 1030;
constexpr int32_t kOptPrepTimedStep = 1033;
constexpr int32_t kOptPrepRatePerSecond = 1037;
constexpr int32_t kOptPrepFlag = 1038;
constexpr int32_t kOptPrepPressureRows = 1040;
constexpr int32_t kOptPrepHeating = 1042;

// A number with a fixed count of decimals and a unit text.
CStr NumberWithText(double value, int decimals, unsigned unitText) {
    char text[64];
    // The format ends in a blank that separates the unit: 2.5 with two decimals gives "2.50 "
    // before the unit text is added.
    std::snprintf(text, sizeof text, "%.*f ", decimals, value);
    CStr out = CStr::FromUtf8(text);
    out.Append(Text(unitText));
    return out;
}

// The unit text is the one the evacuation time, which is kept in hours, is printed with.
CStr Limit(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f ", value);
    CStr out = CStr::FromUtf8(text);
    out.Append(Text(1450));
    return out;
}

}  // namespace

namespace NModelFamilies {
// The names are ours: the program's family and its sibling build, and two earlier analyzers
// whose conditions describe hardware this program does not drive.
const char16_t* const kCurrent[2] = {u"6573", u"6573-S"};
const char16_t* const kOlder[2] = {u"2375", u"2390"};
}  // namespace NModelFamilies

CStr CGasAdsAnalysisCond::DefaultDescription() {
    return CStr(u"Analysis conditions");
}

// Each adsorptive part is a child subset of this record, made before the groups: the Po and
// temperature group reads its saturation-pressure gas from the third.
CGasAdsAnalysisCond::CGasAdsAnalysisCond()
    : CCoordSubset(nullptr, kOnHub),
      m_analysisAdsorptive(std::make_unique<qvx::CAnalysisCondAdsorptiveData>(this)),
      m_prepBackfillAdsorptive(
          std::make_unique<qvx::CPrepBackfillAdsorptiveData>(this, CStr(u"N2"))),
      m_psatAdsorptive(std::make_unique<qvx::CPsatAdsorptiveData>(this)),
      m_termBackfillAdsorptive(
          std::make_unique<qvx::CTermBackfillAdsorptiveData>(this, CStr(u"N2"))),
      PressureTable(CReportListBase()),
      PoAndT(this, m_psatAdsorptive.get()) {
    SetDefaults();
}

CGasAdsAnalysisCond::CGasAdsAnalysisCond(CCoordSubset* parent, const CReportListBase& reports)
    : CCoordSubset(parent),
      m_analysisAdsorptive(std::make_unique<qvx::CAnalysisCondAdsorptiveData>(this)),
      m_prepBackfillAdsorptive(
          std::make_unique<qvx::CPrepBackfillAdsorptiveData>(this, CStr(u"N2"))),
      m_psatAdsorptive(std::make_unique<qvx::CPsatAdsorptiveData>(this)),
      m_termBackfillAdsorptive(
          std::make_unique<qvx::CTermBackfillAdsorptiveData>(this, CStr(u"N2"))),
      PressureTable(reports),
      PoAndT(this, m_psatAdsorptive.get()) {
    SetDefaults();
    // Conditions without a parent, or whose parent has no file yet, stay at the defaults just set.
    if (GetParent() && GetRootFile()) Initialize();
}

CGasAdsAnalysisCond::CGasAdsAnalysisCond(Hub* hub, const CFileSpec& fileSpec, int32_t mode)
    : CCoordSubset(hub, fileSpec, mode, false),
      m_analysisAdsorptive(std::make_unique<qvx::CAnalysisCondAdsorptiveData>(this)),
      m_prepBackfillAdsorptive(
          std::make_unique<qvx::CPrepBackfillAdsorptiveData>(this, CStr(u"N2"))),
      m_psatAdsorptive(std::make_unique<qvx::CPsatAdsorptiveData>(this)),
      m_termBackfillAdsorptive(
          std::make_unique<qvx::CTermBackfillAdsorptiveData>(this, CStr(u"N2"))),
      PressureTable(CReportListBase()),
      PoAndT(this, m_psatAdsorptive.get()) {
    SetDefaults();
    // When the file could not be attached the record keeps its defaults, and the adsorptive parts
    // are not looked for.
    if (!GetRootFile()) return;
    Initialize();
    // The record itself was read by the attach; the adsorptive parts follow it from version 10.
    if (IsOpen() && GetVersionByte() >= 10) {
        // The parts follow one another in the file, so the first that fails ends the reading;
        // those after it could not be found reliably.
        for (auto* part : PartsInSaveOrder())
            if (!part->LoadFromFile(GetRootFile())) break;
    }
}

CGasAdsAnalysisCond::~CGasAdsAnalysisCond() = default;

// This order is part of the file format: the constructor, LoadFromFile and SaveToFile all walk it.
// It differs from the order in which the parts are constructed, where the analysis adsorptive
// comes first; here it is last.
std::array<qvx::CGasAdsAdsorptiveData*, 4> CGasAdsAnalysisCond::PartsInSaveOrder() const {
    return {m_prepBackfillAdsorptive.get(), m_psatAdsorptive.get(), m_termBackfillAdsorptive.get(),
            m_analysisAdsorptive.get()};
}

qvx::CGasAdsAdsorptiveData& CGasAdsAnalysisCond::AdsorptivePart(uint16_t subsetId) {
    // The choice by id is written once, in the const overload. Casting const away is allowed
    // because the parts are held as non-const objects.
    return const_cast<qvx::CGasAdsAdsorptiveData&>(std::as_const(*this).AdsorptivePart(subsetId));
}

void CGasAdsAnalysisCond::TakeMolecularWeight(double gramsPerMole) {
    // NaN, infinity, zero and negative weights are ignored, and the weight held before stays.
    if (std::isfinite(gramsPerMole) && gramsPerMole > 0)
        AdsorptivePart(0).SetMolecularWeight(gramsPerMole);
}

const qvx::CGasAdsAdsorptiveData& CGasAdsAnalysisCond::AdsorptivePart(uint16_t subsetId) const {
    switch (subsetId) {
        case qvx::CPrepBackfillAdsorptiveData::kId:
            return *m_prepBackfillAdsorptive;
        case qvx::CTermBackfillAdsorptiveData::kId:
            return *m_termBackfillAdsorptive;
        case qvx::CPsatAdsorptiveData::kId:
            return *m_psatAdsorptive;
        // An id that is none of the three above gives the analysis adsorptive, so a caller gets a
        // part for whatever id it passes and no error for a wrong one.
        default:
            return *m_analysisAdsorptive;
    }
}

CStr CGasAdsAnalysisCond::GetName() const {
    return m_analysisAdsorptive->Data().adsorptiveName;
}
double CGasAdsAnalysisCond::GetNonIdealityFactor() const {
    return m_analysisAdsorptive->Data().nonIdealityFactor;
}
double CGasAdsAnalysisCond::GetCrossSectionNm2() const {
    return m_analysisAdsorptive->Data().crossSectionalArea;
}
double CGasAdsAnalysisCond::GetHardSphereDiameter() const {
    return m_analysisAdsorptive->Data().hardSphereDiameter;
}
// The analysis adsorptive's own factor: the pore-size reports turn gas quantities into liquid
// volumes with it.
double CGasAdsAnalysisCond::GetDensityConversionFactor(double,
                                                       qvx::CGasCompressibilityBase*) const {
    // Both arguments are ignored; the factor is returned as stored, whatever the caller passes.
    return m_analysisAdsorptive->Data().densityConversionFactor;
}
CStr CGasAdsAnalysisCond::GetFpiFileName() const {
    return m_analysisAdsorptive->Data().fpiFileName;
}

// Refills one member curve from the stored points and returns its address. The pointer stays the
// same for the life of the record, but its content is as fresh as the last call, which is why
// LoadFromFile calls this just for its effect. The table stores the temperature and pressure by
// name; AddPoint takes the pressure first.
const qvx::CPsatVsT* CGasAdsAnalysisCond::GetPsatTable() const {
    m_psatCurve.Clear();
    for (const auto& point : m_analysisAdsorptive->Data().psatVsT.Points())
        m_psatCurve.AddPoint(point.psat, point.temperatureK);
    return &m_psatCurve;
}

uint16_t CGasAdsAnalysisCond::LoadFromFile(CSubsetFile* file) {
    // The record has to be read before its version is asked, because the version decides whether
    // adsorptive parts follow. Up to version 9 there are none, and the result of the record alone
    // is returned.
    const uint16_t base = CCoordSubset::LoadFromFile(file);
    if (GetVersionByte() <= 9) {
        (void)GetPsatTable();
        return base;
    }
    bool ok = base != 0;
    for (auto* part : PartsInSaveOrder()) {
        // One failure stops the loop and makes the whole load return 0, even though the groups and
        // the earlier parts have been read.
        if (!ok) break;
        ok = part->LoadFromFile(file) != 0;
    }
    // The collected data's link shows the adsorptive just read.
    (void)GetPsatTable();
    return ok ? 1 : 0;
}

// Writes the record first and then the parts in the order LoadFromFile expects them. A failed part
// stops the later ones and gives 0, but it does not stop the attributes from being written.
uint16_t CGasAdsAnalysisCond::SaveToFile(CSubsetFile* file) {
    bool ok = CCoordSubset::SaveToFile(file) != 0;
    for (auto* part : PartsInSaveOrder()) {
        if (!ok) break;
        ok = part->SaveToFile(file) != 0;
    }
    // Only conditions with a file of their own name it. As a part of a sample they share the
    // sample's file, whose attributes must not be replaced by these.
    if (file && !GetParent()) {
        // The file names itself even when a part failed: its attributes are read by the file
        // lists without opening the record.
        if (auto* manager = dynamic_cast<CFileManager*>(m_hub))
            file->SetAttribute(kAttrFamily, manager->GetFamilyName(kSubsetId));
        file->SetAttribute(kAttrFormatVersion, CStr(u"V01.00"));
        file->SetAttribute(kAttrDocumentKind, CStr(u"AnlCond"));
        file->SetAttribute(kAttrDescription, Description);
        // The commit follows the attributes so that it covers them. Its outcome does not enter the
        // return value.
        file->Commit();
    }
    return ok ? 1 : 0;
}

// Resets each group and the record's own fields, but not the adsorptive parts. It runs in the
// bodies of the constructors, after the groups exist, and before stored data is read over the
// defaults.
void CGasAdsAnalysisCond::SetDefaults() {
    Description = DefaultDescription();
    AnalysisMode = kTargetPressures;
    PressureOptions.SetDefaults();
    DoseOptions.SetDefaults();
    Preparation.SetDefaults();
    FreeSpace.SetDefaults();
    Equilibration.SetDefaults();
    Backfill.SetDefaults();
    PressureTable.SetDefaults();
    PoAndT.SetDefaults();
    AbsolutePressure = 0;
    ReportOnly = 0;
    PressureTable.SetMode(0);
    if (!GetParent()) {
        if (CSubsetFile* file = GetRootFile()) {
            auto* manager = dynamic_cast<CFileManager*>(m_hub);
            // The family is filled in only when the file names none. A file that already carries
            // another family keeps it, so IsIncompatibleModelFile can still compare it; SaveToFile
            // replaces it later.
            if (manager && file->GetAttribute(kAttrFamily).IsEmpty())
                file->SetAttribute(kAttrFamily, manager->GetFamilyName(kSubsetId));
            file->SetAttribute(kAttrFormatVersion, CStr(u"V01.00"));
            file->SetAttribute(kAttrDocumentKind, CStr(u"AnlCond"));
        }
    }
}

// Must be kept in step with WriteData: a field or group added there has to be counted here. Six of
// the seven extra bytes are the three 16-bit values that WriteData puts itself.
uint32_t CGasAdsAnalysisCond::GetDataSize() const {
    return Description.GetStreamSize() + Preparation.GetDataSize() + FreeSpace.GetDataSize() +
           Equilibration.GetDataSize() + Backfill.GetDataSize() + PressureTable.GetDataSize() +
           PressureOptions.GetDataSize() + DoseOptions.GetDataSize() + PoAndT.GetDataSize() + 7;
}

// The order of these writes is the file format, and ReadData takes the groups in the same order.
// ReportOnly stands last because it is the newest field, present from version 11, so older records
// simply end before it.
uint16_t CGasAdsAnalysisCond::WriteData(COutStream& out) const {
    Description.Write(out);
    out.PutU16(AnalysisMode);
    Preparation.Write(out);
    FreeSpace.Write(out);
    Equilibration.Write(out);
    Backfill.Write(out);
    PressureTable.Write(out);
    PressureOptions.Write(out);
    DoseOptions.Write(out);
    PoAndT.Write(out);
    out.PutU16(AbsolutePressure);
    out.PutU16(ReportOnly);
    return 1;
}

uint16_t CGasAdsAnalysisCond::ReadData(CInStream& in) {
    // Each test below asks about the version of the stored record, so the branches for old
    // versions have to stay as long as such files are to be read.
    const uint8_t v = m_version;
    // Records before version 8 do not hold this field, so a value left from earlier use must not
    // survive the read.
    AbsolutePressure = 0;
    // The description has three forms: 60 bytes in version 1, 41 bytes in versions 2 to 8, and the
    // text's own stream form from version 9. A wrong width would shift all that follows.
    if (v == 1)
        ReadFixedAnsiText(in, 60, Description);
    else if (v <= 8)
        ReadFixedAnsiText(in, 41, Description);
    else if (!Description.Read(in))
        return 0;

    // Versions 1 to 4 have no analysis mode and keep several values outside their groups, so
    // ReadOldLayout reads them.
    if (v >= 5) {
        AnalysisMode = in.GetU16();
        // A group that cannot be read leaves the stream at an unknown place: reading on would
        // take its bytes for the next group's data, so the whole record fails and takes its
        // defaults instead.
        CDataContainer* groups[] = {&Preparation,   &FreeSpace,       &Equilibration, &Backfill,
                                    &PressureTable, &PressureOptions, &DoseOptions,   &PoAndT};
        for (CDataContainer* g : groups)
            if (!in.Ok() || !g->Read(in)) return 0;
        // The two trailing fields came one after the other: a version 9 record gives
        // AbsolutePressure from the stream and 0 for ReportOnly, while version 7 has neither.
        if (v >= 8) AbsolutePressure = in.GetU16();
        ReportOnly = v >= 11 ? in.GetU16() : 0;
    } else {
        if (!ReadOldLayout(in, v)) return 0;
    }

    // Up to version 6 these three values are set from here after the groups are read. Version 6
    // stores them at the very end of the record, so they can be read only now; older versions get
    // method 0, scan time 10 and rate 300.
    if (v <= 6) {
        uint16_t method = 0, scan = 10;
        double rate = 300.0;
        if (v == 6) {
            method = in.GetU16();
            rate = in.GetF64();
            scan = in.GetU16();
            in.GetU16();  // no longer used
        }
        Equilibration.AnalysisMethod = method;
        Equilibration.ScanTime = scan;
        Preparation.EvacuationRatePerMinute = rate;
    }
    PressureTable.SetMode(0);
    // This last check catches a record that ended within the fields read after the groups, which
    // have no check of their own.
    return in.Ok() ? 1 : 0;
}

// Reads versions 1 to 4. The inline values go into locals first and reach their groups only after
// the stream has been checked, so a record cut short there does not leave half of them in the
// groups. The reads must stay in this order, as it is the layout.
uint16_t CGasAdsAnalysisCond::ReadOldLayout(CInStream& in, uint8_t v) {
    uint16_t interval = in.GetU16();
    uint16_t maxIncSwitch = in.GetU16();
    double maxInc = in.GetF64();
    double relTol = in.GetF64();
    double absTol = in.GetF64();
    uint16_t hpDelay = in.GetU16();
    uint16_t fastEvac = in.GetU16();
    double evacPressure = in.GetF64();
    uint16_t timedStep = in.GetU16();
    uint16_t timedDuration = in.GetU16();
    double evacTime = in.GetF64();
    // From version 3 on one more byte stands before the gas, and two backfill switches follow it.
    // Reading a version 2 record with these steps would take the pressure table's first bytes for
    // switches.
    if (v >= 3) in.Skip(1);
    uint16_t gas = in.GetU16();
    uint16_t backfillSwitch = 0, terminal = 0;
    if (v >= 3) {
        backfillSwitch = in.GetU16();
        terminal = in.GetU16();
    }
    AnalysisMode = kTargetPressures;
    if (!in.Ok()) return 0;

    Equilibration.SetSingleInterval(interval);
    Equilibration.SetHighPressureDelay(hpDelay);
    Preparation.FastEvacuation = fastEvac;
    Preparation.EvacuationPressure = evacPressure;
    Preparation.TimedStepEnabled = timedStep;
    Preparation.TimedStepDuration = timedDuration;
    Preparation.EvacuationTime = evacTime;
    // Zero means helium and any other number nitrogen; the group keeps the gas by name.
    Backfill.BackfillGas = CStr(gas == 0 ? u"He" : u"N2");
    if (v >= 3) {
        Backfill.BackfillSwitch = backfillSwitch;
        Backfill.TerminalBackfill = terminal;
    }
    // The same rule as the new layout: a group that fails ends the read of the record.
    if (!PressureTable.Read(in) || !FreeSpace.Read(in) || !PressureOptions.Read(in) ||
        !PoAndT.Read(in))
        return 0;
    // These four came inline before the pressure-options record had them.
    PressureOptions.MaxVolumeIncrementSwitch = static_cast<int16_t>(maxIncSwitch);
    PressureOptions.MaxVolumeIncrement = maxInc;
    PressureOptions.RelativeTolerance = relTol;
    PressureOptions.AbsoluteTolerance = absTol;
    // The rows have to be in the table before their pressure kind can be converted. Version 4
    // already stores the present kind.
    if (v <= 3) PressureTable.ConvertOldPressureKind();
    return 1;
}

void CGasAdsAnalysisCond::GetEquilibrationIntervalRange(uint16_t& low, uint16_t& high,
                                                        bool option1047) const {
    // Without the option, or with an empty table, the first equilibration entry gives both ends of
    // the range. This return also protects GetAt(0) below, which needs a row.
    low = high = Equilibration.Entries[0].interval;
    if (!option1047 || PressureTable.GetRowCount() == 0) return;
    low = high = PressureTable.GetAt(0).GetEquilibrationInterval();
    // Starting from the first row instead of from zero keeps the minimum right: intervals 10, 5
    // and 20 give low 5 and high 20.
    for (const auto& row : PressureTable.Items()) {
        low = std::min(low, row.GetEquilibrationInterval());
        high = std::max(high, row.GetEquilibrationInterval());
    }
}

// The first source that is switched on wins: the first low dose, then the second, then the
// increment of the table's first row if the option allows it. For example, with both switches set
// the second dose is ignored. A result of 0 means that none applies.
double CGasAdsAnalysisCond::GetLowPressureDose(bool option1047) const {
    if (PressureOptions.FirstLowDoseSwitch) return PressureOptions.FirstLowDose;
    if (PressureOptions.SecondLowDoseSwitch) return PressureOptions.SecondLowDose;
    if (option1047 && PressureTable.GetRowCount() > 0)
        return PressureTable.GetAt(0).GetDoseIncrement();
    return 0;
}

namespace NStartAnalysis {
// Writes the target list into an existing start record and leaves the bytes outside the list
// alone. A record of the wrong size is refused untouched, because the copy below relies on the
// fixed offsets.
bool FillTargets(const CPressureTableBase& table, std::vector<uint8_t>& record) {
    if (record.size() != kRecordSize) return false;
    std::vector<double> targets;
    uint16_t adsorption = 0;
    // A row whose increment cannot be used still gives its own target: the record is filled
    // with what the expansion produced.
    (void)table.ExpandTargets(targets, adsorption);
    const size_t count = targets.size() < kMaxTargets ? targets.size() : kMaxTargets;
    // Both counts are cut to the number of slots, so neither can point past the last target in the
    // record. Targets beyond the limit are left out without an error.
    if (adsorption > kMaxTargets) adsorption = static_cast<uint16_t>(kMaxTargets);
    qvx::CByteWriter out;
    out.PutU16(static_cast<uint16_t>(count));
    out.PutU16(adsorption);
    // All slots are written, the unused ones as zero, so no target of an earlier fill remains.
    // With three targets the first three slots carry them and the rest are 0.
    for (size_t i = 0; i < kMaxTargets; ++i)
        out.PutF32(i < count ? static_cast<float>(targets[i]) : 0.0f);
    std::memcpy(record.data() + kTargetCountOffset, out.Bytes().data(), out.Size());
    return true;
}

// Sets the fields that come from the conditions and then the targets. The other bytes of the
// record stay as the caller prepared them. False means a wrong record size, which is tested before
// the first write.
bool FillFromConditions(const CGasAdsAnalysisCond& cond, std::vector<uint8_t>& record) {
    if (record.size() != kRecordSize) return false;
    // The type of the argument decides how the value is encoded, so it has to match the field in
    // the record; this is why the evacuation time is cast to float before it is put.
    auto put = [&record](size_t at, auto value) {
        qvx::CByteWriter out;
        out.Put(value);
        std::copy(out.Bytes().begin(), out.Bytes().end(),
                  record.begin() + static_cast<std::ptrdiff_t>(at));
    };
    // The conditions keep hours and the analyzer is sent minutes: 0.5 becomes 30.
    put(kEvacuationTimeOffset, static_cast<float>(cond.Preparation.EvacuationTime * 60.0));
    put(kAnalysisModeOffset, cond.Equilibration.ControllerAnalysisMode());
    put(kEquilibrationTimeOffset, cond.Equilibration.Entries[0].interval);
    put(kScanTimeOffset, cond.Equilibration.ScanTime);
    return FillTargets(cond.PressureTable, record);
}
}  // namespace NStartAnalysis

std::vector<CGasAdsAnalysisCond::SReportRow> CGasAdsAnalysisCond::ReportHeaderRows(
    bool withHeader) const {
    std::vector<SReportRow> rows;
    // Without the header a single row with an empty value stands in for it, and the options are
    // not looked at.
    if (!withHeader) {
        rows.push_back({6802, CStr()});
        return rows;
    }
    const CSubsetOptions& options = GetOptionFlags();
    rows.push_back({3322, Description});
    // The mode, the absolute pressure and the report-only flag each have an option of their own. A
    // family without the option gets no row, whatever value the record holds.
    if (options.IsEnabled(kOptModeShown))
        rows.push_back({6795, Text(AnalysisMode == kTargetPressures ? 6796 : 6797)});
    if (options.IsEnabled(kOptAbsoluteShown)) rows.push_back({6805, YesNo(AbsolutePressure)});
    if (options.IsEnabled(kOptReportOnlyShown)) rows.push_back({6807, YesNo(ReportOnly)});
    return rows;
}

// Families with kOptTableRows get no rows for the second low dose and the volume increment, but
// they get the delay and the limits. In either form a value that depends on a switch is printed
// only when the switch is on.
CGasAdsAnalysisCond::SSectionTable CGasAdsAnalysisCond::PressureOptionsTable(bool show) const {
    const CSubsetOptions& options = GetOptionFlags();
    const CGasAdsPressureOpt& o = PressureOptions;
    const bool tableRows = options.IsEnabled(kOptTableRows);
    SSectionTable t(Text(6651), show);
    auto row = [&t](unsigned label, const CStr& value) { t.rows.emplace_back(Text(label), value); };
    if (!tableRows) {
        row(6652, YesNo(o.SecondLowDoseSwitch != 0));
        if (o.SecondLowDoseSwitch) row(6653, WithUnit(LowDoseFormatter(), o.SecondLowDose));
        row(6654, YesNo(o.MaxVolumeIncrementSwitch != 0));
        if (o.MaxVolumeIncrementSwitch)
            row(6655, WithUnit(VolumeIncrementFormatter(), o.MaxVolumeIncrement));
    }
    char relative[48];
    // The relative tolerance is held in percent and printed before the absolute one in the same
    // cell: 5 gives "5.0% or " followed by the absolute tolerance and its unit.
    std::snprintf(relative, sizeof relative, "%0.1f%% or ", o.RelativeTolerance);
    CStr tolerance = CStr::FromUtf8(relative);
    tolerance.Append(WithUnit(ToleranceFormatter(), o.AbsoluteTolerance));
    row(6656, tolerance);
    if (options.IsEnabled(kOptLowDoseReported)) {
        const bool first = o.FirstLowDoseSwitch != 0;
        // This delay comes from the pressure options. Families without kOptTableRows get the delay
        // of the equilibration group from EquilibrationTables instead, so one report does not
        // carry both.
        if (tableRows && AbsolutePressure == 0) {
            // The delay applies to relative pressures; its label names the user's unit.
            CStr unit;
            CBaseUnits::Instance().FormatUnitsText(unit, UnitOf(GasRelativePressure_T::Instance()),
                                                   true);
            t.rows.emplace_back(CStr(LoadFormat(6704) % unit.ToWide()),
                                WithUnit(DelayFormatter(), o.HighPressureDelay));
        }
        if (!tableRows) {
            row(6661, YesNo(first));
            if (first) row(6662, WithUnit(LowDoseFormatter(), o.FirstLowDose));
        }
        // The limits are printed with the first low dose, and for families with table rows even
        // when that dose is off. The number of decants always needs the dose.
        if (first || tableRows) {
            row(6663, Limit(o.LowerLimit));
            row(6664, Limit(o.UpperLimit));
        }
        if (first) row(6668, WithUnit(DecantsFormatter(), o.MaxDecants));
    }
    return t;
}

CGasAdsAnalysisCond::SSectionTable CGasAdsAnalysisCond::BackfillTable(bool show) const {
    const bool terminalAdsorptive = GetOptionFlags().IsEnabled(kOptTableRows);
    SSectionTable t(Text(terminalAdsorptive ? 8264 : 6711), show);
    auto row = [&t](unsigned label, const CStr& value) { t.rows.emplace_back(Text(label), value); };
    if (!terminalAdsorptive) row(6712, YesNo(Backfill.BackfillSwitch != 0));
    row(6713, YesNo(Backfill.TerminalBackfill != 0));
    // The gas is named only when the terminal backfill is on. Families with table rows take the
    // description of an adsorptive part; the others take the short gas name stored in the backfill
    // group.
    if (Backfill.TerminalBackfill)
        row(6714, terminalAdsorptive ? AdsorptivePart(335).GetDescription() : Backfill.BackfillGas);
    return t;
}

CGasAdsAnalysisCond::SSectionTable CGasAdsAnalysisCond::FreeSpaceTable(bool show) const {
    const CSubsetOptions& options = GetOptionFlags();
    const bool plain = options.IsEnabled(kOptPlainFreeSpace);
    const bool otherLabels = options.IsEnabled(kOptAbsoluteHigh);
    const CGasAdsFreespace& f = FreeSpace;
    SSectionTable t(Text(6730), show);
    auto row = [&t](unsigned label, const CStr& value = CStr()) {
        t.rows.emplace_back(Text(label), value);
    };
    const TFormatter<double>& volume = DFreespaceVolume::Formatter();
    const TFormatter<double>& hours = DEvacuationTime::Formatter();
    // Each known type starts with a row that has a label and no value and names the type; its
    // values follow. An unknown type gives the title without rows.
    switch (f.Type) {
        case 0:
            row(6687);
            if (!plain) {
                row(6695, YesNo(f.MeasuredSwitch != 0));
                row(6671, WithUnit(hours, f.EvacuationTime));
                row(6696, YesNo(f.OutgasTest != 0));
                if (f.OutgasTest) row(6697, WithUnit(OutgasFormatter(), f.OutgasDuration));
            }
            break;
        case 1:
            row(8249);
            // A family whose form has no second set measures this free space as the first
            // form, after the one evacuation its analyzer is sent (the preparation's): the
            // second set's stored values were not carried out and are not reported as if they
            // had been.
            if (!plain && options.IsEnabled(kOptFreeSpaceType1)) {
                row(6671, WithUnit(hours, f.Type1EvacuationTime));
                row(8250, WithUnit(volume, f.Type1Ambient));
                row(8251, WithUnit(volume, f.Type1Analysis));
            }
            break;
        case 2:
            row(6692);
            // In the plain form the ambient value is left out and the analysis value is a bare
            // number from -10 to 10, so it needs its own formatter instead of the volume one.
            if (!plain) row(otherLabels ? 6720 : 6693, WithUnit(volume, f.EnteredAmbient));
            row(otherLabels ? 6721 : 6694,
                WithUnit(plain ? PlainFreeSpaceFormatter() : volume, f.EnteredAnalysis));
            break;
        case 3:
            row(6690);
            break;
        // Two types share one text, so the report does not tell them apart.
        case 4:
        case 5:
            row(6691);
            break;
        case 6:
            row(6700);
            break;
        case 7:
            row(6701);
            break;
        default:
            break;
    }
    return t;
}

std::vector<CGasAdsAnalysisCond::SSectionTable> CGasAdsAnalysisCond::EquilibrationTables(
    bool show) const {
    const CSubsetOptions& options = GetOptionFlags();
    const CGasAdsAnalysisEquil& e = Equilibration;
    auto number = [](long value) { return CStr::FromUtf8(std::to_string(value)); };
    std::vector<SSectionTable> tables;
    // The method form has one short table and returns early: the scan time when a method is set,
    // otherwise the first interval. The grid and the delay below belong to the other families.
    if (options.IsEnabled(kOptMethodForm)) {
        SSectionTable t(Text(6707), show);
        t.rows.emplace_back(Text(6924), Text(e.AnalysisMethod != 0 ? 6927 : 6925));
        if (e.AnalysisMethod != 0) {
            CStr scan = number(e.ScanTime);
            scan.Append(CStr(u" ") + Text(1452));
            t.rows.emplace_back(Text(6911), scan);
        } else {
            t.rows.emplace_back(Text(6705), number(e.Entries[0].interval));
        }
        tables.push_back(std::move(t));
        return tables;
    }
    const bool absolute = AbsolutePressure != 0;
    // The formatter decides both the unit in the heading and the conversion of the numbers, so the
    // two must come from the same one.
    const TFormatter<double>& pressure =
        absolute ? DPressureAbs::Formatter() : DPressureRel::Formatter();
    SSectionTable grid(Text(6702), show);
    grid.columns = {CStr(),
                    CStr(LoadFormat(absolute ? 6300 : 6295) % pressure.GetUnitsText().ToWide()),
                    Text(6312)};
    // The count is capped at the size of the array so that the loop stays within Entries whatever
    // the stored count says.
    const uint16_t count = std::min<uint16_t>(e.Count, CGasAdsAnalysisEquil::kMaxEntries);
    for (uint16_t i = 0; i < count; ++i) {
        const auto& entry = e.Entries[i];
        // Rows are numbered from 1. An absolute pressure is multiplied by 1000 before it is
        // formatted, so a stored 0.5 reaches the formatter as 500; a relative pressure is passed
        // as stored.
        grid.grid.push_back(
            {number(i + 1),
             pressure.FormatEditText(absolute ? entry.pressure * 1000.0 : entry.pressure),
             number(entry.interval)});
    }
    tables.push_back(std::move(grid));
    // The delay applies to relative pressures only, so it is left out for absolute ones. It gets a
    // table without a title, which follows the grid.
    if (!absolute && !options.IsEnabled(kOptTableRows)) {
        SSectionTable delay(CStr(), show);
        delay.rows.emplace_back(
            CStr(LoadFormat(6704) % DPressureRel::Formatter().GetUnitsText().ToWide()),
            WithUnit(DelayFormatter(), e.HighPressureDelay));
        tables.push_back(std::move(delay));
    }
    return tables;
}

std::vector<CGasAdsAnalysisCond::SSectionTable> CGasAdsAnalysisCond::DosingTables(bool show) const {
    const TFormatter<double>& increment = DDoseIncrement::Formatter();
    const TFormatter<double>& relative = DPressureRel::Formatter();
    std::vector<SSectionTable> tables;
    SSectionTable points(Text(6787), show);
    points.columns = {CStr(LoadFormat(6783) % relative.GetUnitsText().ToWide()),
                      CStr(LoadFormat(6790) % increment.GetUnitsText().ToWide()), Text(6791)};
    for (const CGasAdsDoseOptEntry& e : DoseOptions.Entries) {
        // Each entry fills one of the last two columns. Type 0 fills the increment and leaves the
        // blank set here in the other; type 1 fills the value with two decimals and blanks the
        // increment. Any other type leaves both blank.
        char value[48] = " ";
        if (e.DoseType == 1) std::snprintf(value, sizeof value, "%.2f", e.DoseValue);
        points.grid.push_back(
            {relative.FormatEditText(e.RelativePressure),
             e.DoseType == 0 ? increment.FormatEditText(e.DoseIncrement) : CStr(u" "),
             CStr::FromUtf8(value)});
    }
    tables.push_back(std::move(points));
    // The low dose is a second table because its rows are pairs of label and value, not columns.
    // Its limits are printed only while the dose is on.
    if (GetOptionFlags().IsEnabled(kOptLowDoseReported)) {
        CStr title = Text(6787);
        title.Append(CStr(u" options"));
        SSectionTable low(title, show);
        low.rows.emplace_back(Text(6661), YesNo(DoseOptions.LowDoseSwitch != 0));
        if (DoseOptions.LowDoseSwitch) {
            low.rows.emplace_back(Text(6662), WithUnit(LowDoseFormatter(), DoseOptions.LowDose));
            low.rows.emplace_back(Text(6663), Limit(DoseOptions.RangeLow));
            low.rows.emplace_back(Text(6664), Limit(DoseOptions.RangeHigh));
        }
        tables.push_back(std::move(low));
    }
    return tables;
}

// Builds up to three tables in print order: the main rows, the degas steps, and the rows for the
// timed step, elevator or option flag. The heating option changes the most, as it replaces the
// fast evacuation, the vacuum setpoint and the option flag with rows of its own.
std::vector<CGasAdsAnalysisCond::SSectionTable> CGasAdsAnalysisCond::PreparationTables(
    bool show) const {
    const CSubsetOptions& options = GetOptionFlags();
    const CGasAdsAnalysisPrep& p = Preparation;
    const bool perMinute = options.IsEnabled(kOptPrepRatePerMinute);
    const bool heating = options.IsEnabled(kOptPrepHeating);
    const bool pressureRows = options.IsEnabled(kOptPrepPressureRows);
    std::vector<SSectionTable> tables;
    SSectionTable t(Text(6665), show);
    auto row = [&t](unsigned label, const CStr& value) { t.rows.emplace_back(Text(label), value); };
    // The flag is reported only where it is offered; set, it makes the rate and the pressure
    // meaningless.
    bool fast = false;
    if (!perMinute && !heating) {
        row(6666, YesNo(p.FastEvacuation));
        fast = p.FastEvacuation != 0;
    }
    if (heating) {
        row(8253, YesNo(p.PrepBackfill));
        row(6714, AdsorptivePart(qvx::CPrepBackfillAdsorptiveData::kId).GetDescription());
    }
    if (!fast) {
        // The rate per minute goes before the rate per second if a family has both options; with
        // neither there is no rate row. The two rates are separate fields, not one value in two
        // units.
        if (perMinute)
            row(6667, WithUnit(DEvacRateMin::Formatter(), p.EvacuationRatePerMinute));
        else if (options.IsEnabled(kOptPrepRatePerSecond))
            row(6667, WithUnit(DEvacRate::Formatter(), p.EvacuationRate));
        if (pressureRows) row(6670, WithUnit(DEvacPress::Formatter(), p.EvacuationPressure));
    }
    if (heating)
        row(6717, WithUnit(DVacuumLevel::Formatter(), p.VacuumLevel));
    else if (pressureRows)
        row(6716, WithUnit(DVacSet::Formatter(), p.VacuumSetpoint));
    // The time is kept and edited in hours whatever unit the rate has (the analyzer is sent
    // minutes): the report names the unit the number is in.
    row(6671, NumberWithText(p.EvacuationTime, 2, 1450));
    // The steps form a table of their own, which has to wait until the main table is complete and
    // added.
    bool degasSteps = false;
    if (heating) {
        row(8254, YesNo(p.PrepHeating));
        if (p.PrepHeating) {
            row(8339, WithUnit(DHLTempTarget::Formatter(), p.HeatingTargetTemperature));
            row(8338, WithUnit(DHeatingMantleRampRate::Formatter(), p.HeatingRampRate));
            row(8347, WithUnit(DHLHoldPress::Formatter(), p.HoldPressure));
            degasSteps = true;
        }
    }
    // The table is moved away here, and the row helper refers to it, so no row may be added
    // through the helper after this line.
    tables.push_back(std::move(t));
    if (degasSteps) {
        const CDegasTable::SReportTable steps = p.DegasTable.DescribeAsTable(CStr());
        SSectionTable grid(steps.title);
        grid.columns.assign(steps.columns.begin(), steps.columns.end());
        for (const auto& r : steps.rows) grid.grid.emplace_back(r.begin(), r.end());
        tables.push_back(std::move(grid));
    }

    SSectionTable more;
    if (options.IsEnabled(kOptPrepTimedStep)) {
        more.rows.emplace_back(Text(6680), YesNo(p.TimedStepEnabled));
        if (p.TimedStepEnabled)
            more.rows.emplace_back(Text(6681), NumberWithText(p.TimedStepDuration, 0, 1451));
    }
    if (heating) {
        // An elevator value the analyzer does not know is reported without a text.
        const uint32_t e = p.ElevatorOperation;
        // The texts for the values 0 to 2 have consecutive ids, so value 1 takes 8257.
        more.rows.emplace_back(Text(8255), e <= 2 ? Text(8256 + e) : CStr());
    } else if (options.IsEnabled(kOptPrepFlag)) {
        more.rows.emplace_back(Text(6718), YesNo(p.PrepOptionFlag));
    }
    // A family with none of these options gets no empty table at the end.
    if (!more.rows.empty()) tables.push_back(std::move(more));
    return tables;
}

// The order of the pushes is the order of the sections in the report. The pressure table needs
// both the caller's wish and a run by target pressures, since a dosing run does not follow it.
std::vector<CGasAdsAnalysisCond::EReportSection> CGasAdsAnalysisCond::ReportSections(
    bool tableAsked) const {
    const CSubsetOptions& options = GetOptionFlags();
    std::vector<EReportSection> sections;
    if (tableAsked && RunsTargetPressures()) sections.push_back(kSectionPressureTable);
    sections.push_back(kSectionPreparation);
    sections.push_back(kSectionFreeSpace);
    sections.push_back(kSectionPoAndT);
    // The two sections exclude each other: the one that fits the way the analysis runs is printed
    // and the other's stored values are not.
    if (options.IsEnabled(kOptPressureOrDosing))
        sections.push_back(RunsTargetPressures() ? kSectionPressureOptions : kSectionDosing);
    if (!options.IsEnabled(kOptTableRows)) sections.push_back(kSectionEquilibration);
    if (options.IsEnabled(kOptBackfillReported)) sections.push_back(kSectionBackfill);
    return sections;
}

bool CGasAdsAnalysisCond::OffersAnalysisMode() const {
    return GetOptionFlags().IsEnabled(kOptModeShown);
}

bool CGasAdsAnalysisCond::RunsTargetPressures() const {
    // A family that does not offer the choice runs target pressures whatever mode is stored, so a
    // record made with another mode is not reported as dosing there.
    return AnalysisMode == kTargetPressures || !OffersAnalysisMode();
}

bool CGasAdsAnalysisCond::OffersPressureOrDosing() const {
    return OffersAnalysisMode() || GetOptionFlags().IsEnabled(kOptPressureOrDosing);
}

bool CGasAdsAnalysisCond::OffersBackfill() const {
    return OffersAnalysisMode() || GetOptionFlags().IsEnabled(kOptBackfillReported);
}

int32_t CGasAdsAnalysisCond::GetEditorTemplateId() const {
    // The first enabled option decides, so the order of the tests matters for a family that has
    // more than one of them. The last template serves families with none.
    const CSubsetOptions& options = GetOptionFlags();
    if (options.IsEnabled(kOptModeShown)) return 5180;
    if (options.IsEnabled(kOptTableRows)) return 5459;
    if (options.IsEnabled(kOptDoseEditor)) return 5032;
    return 5466;
}

// Warns in one direction only: a current program with a file of an older family. Two files of
// current families, or a family in neither list, pass without a message. True means that the
// warning has been shown, so the caller need not show another.
bool WarnIfIncompatibleModel(const CStr& programFamily, const CStr& fileFamily) {
    auto among = [](const CStr& name, const char16_t* const(&names)[2]) {
        // Exact, case-sensitive comparison: family names are identifiers.
        return name.Text() == names[0] || name.Text() == names[1];
    };
    if (!among(programFamily, NModelFamilies::kCurrent) ||
        !among(fileFamily, NModelFamilies::kOlder))
        return false;
    RecordsLog::ShowWarning(CStr(LoadFormat(1400) % programFamily.ToWide()));
    return true;
}

bool CGasAdsAnalysisCond::IsIncompatibleModelFile() const {
    CFileSubsystem* files = GetFileSubsystem();
    // The program's own family is read from the default document for the conditions. If that
    // document or this record has no file, there is nothing to compare and the answer is false.
    CCoordSubset* def = files ? files->GetDefaultDocument(0) : nullptr;
    CSubsetFile* defFile = def ? def->GetRootFile() : nullptr;
    CSubsetFile* ownFile = GetRootFile();
    if (!defFile || !ownFile) return false;
    return WarnIfIncompatibleModel(defFile->GetAttribute(kAttrFamily),
                                   ownFile->GetAttribute(kAttrFamily));
}

void RegisterAnalysisCondDocType() {
    RegisterSubsetDocType(
        CGasAdsAnalysisCond::kSubsetId,
        [](const CFileSpec& fileSpec, int32_t mode) -> CCoordSubset* {
            // The record comes back even when its file could not be opened; the constructor leaves
            // such a record at its defaults.
            return new CGasAdsAnalysisCond(GetProgramFileManager(), fileSpec, mode);
        },
        2);
}

// Ties the conditions to the sample without the sample code having to know this class: one
// function creates the part, the other copies what the collected data needs out of it.
void RegisterAnalysisCondSamplePart() {
    RegisterAnalysisCondDescriptions();
    RegisterSamplePartFactory(CGasAdsAnalysisCond::kSubsetId, [](CCoordSubset& sample) {
        return std::unique_ptr<CCoordSubset>(new CGasAdsAnalysisCond(&sample));
    });
    // What the sample's collected data takes from its conditions when the sample is read.
    RegisterCollectedConditionsReader([](CCoordSubset& part, SCollectedConditions& c) {
        auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(&part);
        // A part of another type is declined before any field of the target is written.
        if (!cond) return false;
        qvx::CGasAdsAdsorptiveData& adsorptive =
            cond->AdsorptivePart(qvx::CAdsorptiveDataSubset::kSubsetId);
        c.poOption = cond->PoAndT.poOption;
        c.enteredPo = cond->PoAndT.GetPoValue().GetValue();
        c.temperatureOption = static_cast<int16_t>(cond->PoAndT.temperatureOption);
        c.enteredTemperature = cond->PoAndT.bathTemperature.GetValue();
        c.ambientTemperature = cond->PoAndT.GetAmbientTemperature();
        c.freeSpaceType = cond->FreeSpace.Type;
        c.enteredAnalysisFreeSpace = cond->FreeSpace.EnteredAnalysis;
        c.enteredAmbientFreeSpace = cond->FreeSpace.EnteredAmbient;
        c.nonIdealityFactor = adsorptive.GetNonIdealityFactor();
        c.portVolume = 0;
        c.fpiFileName = adsorptive.GetFpiFileName();
        // This is a pointer into the adsorptive part and not a copy, so it is valid only while
        // these conditions exist; the collected data must not outlive them with it.
        c.gasData = &adsorptive.GetCompressibilityData();
        return true;
    });
}
