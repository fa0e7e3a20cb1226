/*
 * Builds, loads, saves and reports degas settings that live inside a sample, in a file of their
 * own or in a free record. The three main constructors end in Construct, which derives the degas
 * type from the options, makes the step table, sets defaults and then calls Initialize when there
 * is something to read. Options() feeds both the degas type and the display mode, and the display
 * mode picks the form, the backfill wording and the report tables. ReadData converts older layouts
 * to the present fields, while WriteData writes the newest layout, so the two must change
 * together.
 */
#include "desktop/sample/degas_cond.h"

#include <cmath>

#include "desktop/records/file_attr.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/subset_file.h"
#include "desktop/sample/sample.h"

namespace {

// The narrow description of the older records: 51 bytes, ending at the first zero byte.
constexpr int kNarrowDescription = 51;
// The older records stored the vacuum level in the vacuum-level unit (a thousandth of it).
constexpr double kVacuumLevelUnit = 0.001;

CStr DegasText(unsigned id) {
    return CStr::CStrFromResource(id);
}

template <typename V>
CStr ValueWithUnit(const V& v) {
    // Trimmed before the space and the unit go on, so padding from the formatter cannot end up
    // between the number and its unit.
    CStr out = v.FormatDisplay();
    out.Trim();
    out.AppendChar(u' ');
    out.Append(v.GetUnitsText());
    return out;
}

}  // namespace

// NOLINTBEGIN(bugprone-macro-parentheses): the formatter's arguments are a parenthesised list.
#define QVX_DEFINE_DEGAS_VALUE_CLASS(Name, T, makeFormatter)                     \
    const TFormatter<T>& Name::Formatter() {                                     \
        static const TFormatter<T>* formatter = new TFormatter<T> makeFormatter; \
        return *formatter;                                                       \
    }                                                                            \
    Name::Name() : TFormattedNumeric<T>(Formatter()) {}
// NOLINTEND(bugprone-macro-parentheses)

QVX_DEFINE_DEGAS_VALUE_CLASS(DHLTempTarget, double,
                             (20.0, 450.0, 30.0, FixedFormat(3, 0), FixedFormat(0, 0),
                              CUnitsTypeList::CUnitsTypeListOf(AbsTempInternalC_T::Instance())))

namespace {
// The stored number of a formatted value, reached through its class (a member pointer taken in
// a derived class may name the base's protected member).
struct SStoredAccess : TFormattedNumeric<double> {
    // Naming the member through the derived struct satisfies the protected access check, yet the
    // pointer's type belongs to the base, so it can be applied to a formatted double of another
    // derived class.
    static constexpr double TFormattedNumeric<double>::*kValue = &SStoredAccess::m_value;
};
}  // namespace

void SetStoredValue(TFormattedNumeric<double>& value, double stored) {
    value.*SStoredAccess::kValue = stored;
}

// ---- construction ----

CDegasCond::CDegasCond(CCoordSubset* parent, uint16_t subsetId)
    : CCoordSubset(parent), m_subsetId(subsetId) {
    Construct();
}

CDegasCond::CDegasCond(Hub* hub, const CFileSpec& fileSpec, int32_t mode, uint16_t subsetId)
    : CCoordSubset(hub, fileSpec, mode, false), m_subsetId(subsetId) {
    Construct();
}

// The options are kept by pointer and looked up again on later calls, so they must outlive the
// record. Both m_ownOptions and m_free are set before Construct runs, because Options() already
// depends on them there.
CDegasCond::CDegasCond(const CSubsetOptions* options)
    : CCoordSubset(nullptr, kOnHub), m_subsetId(kSubsetId), m_ownOptions(options), m_free(true) {
    Construct();
}

CDegasCond::~CDegasCond() = default;

// The order matters: SetDefaults resets the table, so the table must exist first, and it leaves
// DegasType alone, so the type is computed separately. Called from a constructor, the virtual
// SetDefaults resolves to this class's version.
void CDegasCond::Construct() {
    DegasType = ComputeDegasType();
    DegasTable = std::make_unique<CDegasTable>(DegasType);
    SetDefaults();
    // A file that could not be opened has nothing to read.
    if (m_free || !(GetParent() || GetRootFile())) return;
    Initialize();
    // A new file's options are known only now; a stored record brought its own degas type.
    CSubsetFile* file = GetRootFile();
    // A part inside a sample is left out here, and so is a file that already holds the subset,
    // since recomputing would overwrite the degas type just read. The table carries its own copy
    // of the type, which has to be kept equal to the record's.
    if (!GetParent() && file && !file->HasSubset(m_subsetId)) {
        DegasType = ComputeDegasType();
        DegasTable->DegasType = DegasType;
    }
}

// Copies the table's contents rather than its pointer, so each record goes on owning its own
// table. The subset id, the free flag and the options pointer stay as they were, which means the
// target may show the copied values in another display mode.
CDegasCond& CDegasCond::operator=(const CDegasCond& other) {
    if (this == &other) return *this;
    Description = other.Description;
    DegasType = other.DegasType;
    *DegasTable = *other.DegasTable;
    EvacRampRate = other.EvacRampRate;
    EvacTargetTemp = other.EvacTargetTemp;
    EvacRate = other.EvacRate;
    UnrestrictedEvac = other.UnrestrictedEvac;
    VacuumLevel = other.VacuumLevel;
    EvacTime = other.EvacTime;
    PrepRampRate = other.PrepRampRate;
    SoakTemperature = other.SoakTemperature;
    SoakTime = other.SoakTime;
    HoldPressure = other.HoldPressure;
    Backfill = other.Backfill;
    BackfillType = other.BackfillType;
    return *this;
}

// A free record without options shares one empty set, so callers get a valid reference in that
// case too.
const CSubsetOptions& CDegasCond::Options() const {
    static const CSubsetOptions none;
    if (m_free) return m_ownOptions ? *m_ownOptions : none;
    return GetOptionFlags();
}

// The vacuum prep option decides first: without it the type is flowing even when the table option
// is on. With it, the table option chooses between the vacuum table and the single vacuum step.
uint16_t CDegasCond::ComputeDegasType() const {
    const CSubsetOptions& o = Options();
    if (!o.IsEnabled(kOptVacuumPrep)) return kDegasFlowing;
    return o.IsEnabled(kOptDegasTable) ? kDegasVacuumTable : kDegasVacuumSingle;
}

// Either the option or the origin family stored in the root file is enough. Without a root file
// the option alone decides.
bool CDegasCond::HidesEvacuationSettings() const {
    if (Options().IsEnabled(kOptHideEvacuation)) return true;
    const CSubsetFile* file = GetRootFile();
    return file && file->GetAttribute(kAttrOriginFamily).Text() == kFamilyWithoutEvacuation;
}

// The table option is tested first, so without it the mode is 0 whatever the other options say.
// With it, vacuum prep gives 1; otherwise the mode is 3 when the evacuation settings are hidden
// and 2 when they are not.
int CDegasCond::GetDisplayMode() const {
    const CSubsetOptions& o = Options();
    if (!o.IsEnabled(kOptDegasTable)) return 0;
    if (o.IsEnabled(kOptVacuumPrep)) return 1;
    return HidesEvacuationSettings() ? 3 : 2;
}

uint16_t CDegasCond::GetFormTemplateId() const {
    static const uint16_t kTemplates[] = {5051, 5052, 5050, 5053};
    // Indexed by display mode, so the entries must stay in mode order: mode 2 gives 5050, not the
    // lowest number first.
    return kTemplates[GetDisplayMode()];
}

// Mode 0 tells only on from off and ignores BackfillType. In the other modes a set Backfill is
// split by type, and a type other than kBackfillType0 gives 8355; for example Backfill 1 with type
// 1 is 1480 in mode 0 but 8355 in mode 1.
unsigned CDegasCond::GetBackfillTextId() const {
    if (GetDisplayMode() == 0) return Backfill ? 1480 : 1481;
    if (!Backfill) return 1481;
    return BackfillType == NDegasCond::kBackfillType0 ? 8354 : 8355;
}

DPrepRampRate CDegasCond::GetRampRate(uint16_t row) const {
    // The row is not checked against Count. The choice of rate below follows this record's
    // DegasType, not the copy held by the table.
    const CDegasTableEntry& e = DegasTable->Entries[row];
    DPrepRampRate rate;
    rate.SetValue(DegasType == kDegasFlowing ? e.BXRampRate : e.HLRampRate);
    return rate;
}

DSoakTemp CDegasCond::GetSoakTemperature(uint16_t row) const {
    DSoakTemp t;
    t.SetValue(DegasTable->Entries[row].SoakTemp);
    return t;
}

UISoakTime CDegasCond::GetSoakTime(uint16_t row) const {
    UISoakTime t;
    t.SetValue(DegasTable->Entries[row].StepSoakTime);
    return t;
}

// ---- the record ----

void CDegasCond::SetDefaults() {
    Description = DegasText(8323);
    if (DegasTable) DegasTable->SetDefaults();
    EvacRampRate = DHLRampRate();
    EvacTargetTemp = DHLTempTarget();
    EvacRate = DHLEvacRate();
    UnrestrictedEvac = DHLUnresEvac();
    VacuumLevel = DVacLevelStd();
    EvacTime = DHLEvacTime();
    PrepRampRate = DPrepRampRate();
    SoakTemperature = DHLTempTarget();
    SoakTime = UISoakTime();
    HoldPressure = DHLHoldPress();
    Backfill = 1;
    BackfillType = 0;
}

uint32_t CDegasCond::GetDataSize() const {
    return 81u + Description.GetStreamSize() + DegasTable->GetDataSize();
}

// The layout depends on m_version. Up to version 1 nothing is read; version 2 holds the
// description and the table; version 3 adds the settings and version 4 the backfill type. Version
// 5 widens the description, version 6 changes the scale of the vacuum level and has four extra
// bytes at the end, and version 7 drops those bytes.
uint16_t CDegasCond::ReadData(CInStream& in) {
    const uint8_t v = m_version;
    bool ok = true;
    if (v <= 1) {
        SetDefaults();
    } else {
        ok = v < 5 ? Description.ReadAscii(in, kNarrowDescription) : Description.Read(in);
        ok = ok && DegasTable->Read(in) != 0;
    }
    // These records have no settings, so the defaults fill them in. SetDefaults would also wipe
    // the description and the table just read, hence the copies put back afterwards.
    if (v < 3) {
        DegasType = kDegasFlowing;
        const CStr description = Description;
        const CDegasTable table = *DegasTable;
        SetDefaults();
        Description = description;
        *DegasTable = table;
    } else if (ok) {
        // Stored values go in as they are: a value out of range is shown as an error by the
        // editor, never changed on reading.
        auto f64 = [&in](TFormattedNumeric<double>& value) {
            // A failed read leaves the field as it was; the failure itself is picked up by the
            // in.Ok() test after the last field.
            double x = 0;
            if (in.Get(x)) SetStoredValue(value, x);
        };
        DegasType = in.GetU16();
        f64(EvacRampRate);
        f64(EvacTargetTemp);
        f64(EvacRate);
        f64(UnrestrictedEvac);
        double level = 0;
        // A level of 500 in a version 5 record becomes 0.5, while from version 6 on the number is
        // taken unchanged.
        if (in.Get(level)) SetStoredValue(VacuumLevel, v < 6 ? level * kVacuumLevelUnit : level);
        f64(EvacTime);
        f64(PrepRampRate);
        f64(SoakTemperature);
        uint16_t soak = 0;
        if (in.Get(soak)) SoakTime.SetValue(soak);
        f64(HoldPressure);
        Backfill = in.GetU16();
        ok = in.Ok();
    }
    if (v < 4)
        BackfillType = 0;
    else if (ok)
        BackfillType = in.GetU16();
    // Skipped after the backfill type, where version 6 has four more bytes, so that the stream
    // ends up past the whole record.
    if (v == 6) in.Skip(4);
    ok = ok && in.Ok();
    if (ok && DegasTable->Count == 0) {
        // A table stored without a step takes the single heating step as its first.
        CDegasTableEntry step;
        // The temperature is cut to whole degrees and bounded before ClampSoak narrows it to the
        // table's range: 99.9 gives 99, and 500 gives 450. NaN is turned into 0 first and so ends
        // as 20, not as the 30 that ClampSoak gives for NaN.
        const double t = std::trunc(SoakTemperature.GetValue());
        step.SoakTemp = ClampSoak(std::isnan(t) || t < 0 ? 0 : t > 65535 ? 65535 : t);
        step.BXRampRate = PrepRampRate;
        step.HLRampRate = PrepRampRate;
        step.StepSoakTime = SoakTime;
        DegasTable->Insert(step, 0);
    }
    // On failure the fields read so far keep their new values; nothing is rolled back.
    return ok ? 1 : 0;
}

// Fields go out in the order in which ReadData takes them for the current version. The vacuum
// level is written unscaled, which matches reading from version 6 on.
uint16_t CDegasCond::WriteData(COutStream& out) const {
    Description.Write(out);
    DegasTable->Write(out);
    out.PutU16(DegasType);
    for (double x : {EvacRampRate.GetValue(), EvacTargetTemp.GetValue(), EvacRate.GetValue(),
                     UnrestrictedEvac.GetValue(), VacuumLevel.GetValue(), EvacTime.GetValue(),
                     PrepRampRate.GetValue(), SoakTemperature.GetValue()})
        out.PutF64(x);
    out.PutU16(SoakTime.GetValue());
    out.PutF64(HoldPressure);
    out.PutU16(Backfill);
    out.PutU16(BackfillType);
    return 1;
}

uint16_t CDegasCond::SaveToFile(CSubsetFile* file) {
    const uint16_t result = CCoordSubset::SaveToFile(file);
    // A part stops here, because the attributes below describe a file of its own. They are set
    // after the record has been saved and before Commit.
    if (!result || !file || GetParent()) return result;
    if (auto* manager = dynamic_cast<CFileManager*>(m_hub))
        file->SetAttribute(kAttrFamily, manager->GetFamilyName(kSubsetId));
    file->SetAttribute(kAttrFormatVersion, CStr(u"V01.00"));
    file->SetAttribute(kAttrDocumentKind, CStr(u"DgCond"));
    file->SetAttribute(kAttrDescription, Description);
    file->Commit();
    return result;
}

// ---- report ----

std::vector<CDegasCond::SReportTable> CDegasCond::DescribeAsTable(bool show) const {
    std::vector<SReportTable> tables;
    SReportTable description;
    description.shown = show;
    description.rows.push_back({DegasText(8321), Description});
    tables.push_back(description);
    // The description table comes first in every mode. Mode 0 reports the single heating step,
    // mode 1 puts the step table in its place, mode 2 merges the evacuation, hold pressure and
    // backfill rows into one table before the steps, and mode 3 leaves just the steps.
    switch (GetDisplayMode()) {
        case 0:
            tables.push_back(AddEvacuationTable(show));
            tables.push_back(AddHeatingTable());
            tables.push_back(AddHoldPressureTable());
            tables.push_back(AddBackfillTable(show));
            break;
        case 1:
            tables.push_back(AddEvacuationTable(show));
            tables.push_back(AddDegasStepsTable(show));
            tables.push_back(AddHoldPressureTable());
            tables.push_back(AddBackfillTable(show));
            break;
        case 2:
            tables.push_back(AddCombinedTable(show));
            tables.push_back(AddDegasStepsTable(show));
            break;
        default:
            tables.push_back(AddDegasStepsTable(show));
            break;
    }
    return tables;
}

CDegasCond::SReportTable CDegasCond::AddEvacuationTable(bool show) const {
    SReportTable t;
    t.titleId = 8349;
    t.shown = show;
    t.rows = {{DegasText(8338), ValueWithUnit(EvacRampRate)},
              {DegasText(8339), ValueWithUnit(EvacTargetTemp)},
              {DegasText(8340), ValueWithUnit(EvacRate)},
              {DegasText(8341), ValueWithUnit(UnrestrictedEvac)},
              {DegasText(8342), ValueWithUnit(VacuumLevel)},
              {DegasText(8343), ValueWithUnit(EvacTime)}};
    return t;
}

CDegasCond::SReportTable CDegasCond::AddHeatingTable() const {
    SReportTable t;
    t.titleId = 8350;
    t.rows = {{DegasText(8344), ValueWithUnit(PrepRampRate)},
              {DegasText(8345), ValueWithUnit(SoakTemperature)},
              {DegasText(8346), ValueWithUnit(SoakTime)}};
    return t;
}

CDegasCond::SReportTable CDegasCond::AddHoldPressureTable() const {
    SReportTable t;
    t.titleId = 8351;
    t.rows = {{DegasText(8347), ValueWithUnit(HoldPressure)}};
    return t;
}

CDegasCond::SReportTable CDegasCond::AddBackfillTable(bool show) const {
    SReportTable t;
    t.titleId = 8473;
    t.shown = show;
    t.rows = {{DegasText(8348), DegasText(GetBackfillTextId())}};
    return t;
}

CDegasCond::SReportTable CDegasCond::AddCombinedTable(bool show) const {
    SReportTable t;
    t.titleId = 8337;
    t.shown = show;
    t.rows = {{DegasText(8348), DegasText(GetBackfillTextId())},
              {DegasText(8340), ValueWithUnit(EvacRate)},
              {DegasText(8341), ValueWithUnit(UnrestrictedEvac)},
              {DegasText(8342), ValueWithUnit(VacuumLevel)},
              {DegasText(8343), ValueWithUnit(EvacTime)},
              {DegasText(8338), ValueWithUnit(EvacRampRate)},
              {DegasText(8339), ValueWithUnit(EvacTargetTemp)},
              {DegasText(8347), ValueWithUnit(HoldPressure)}};
    return t;
}

CDegasCond::SReportTable CDegasCond::AddDegasStepsTable(bool show) const {
    SReportTable t;
    t.titleId = 8350;
    t.tabular = true;
    t.shown = show;
    const CStr temperature = DSoakTemp::Formatter().GetUnitsText();
    t.columns = {DegasText(8325), CStr(LoadFormat(8326) % temperature.ToWide()),
                 CStr(LoadFormat(8327) % temperature.ToWide()),
                 CStr(LoadFormat(8328) % DHLEvacTime::Formatter().GetUnitsText().ToWide())};
    // Step numbers shown to the user start at 1, so entry 0 is printed as step 1. The loop stops
    // at Count, since slots past it may hold stale steps.
    for (uint16_t i = 0; i < DegasTable->Count; ++i) {
        auto trimmed = [](CStr s) { return s.Trim(); };
        t.rows.push_back(
            {CStr(MakeFormat(u"%d") % (i + 1)), trimmed(GetSoakTemperature(i).FormatDisplay()),
             trimmed(GetRampRate(i).FormatDisplay()), trimmed(GetSoakTime(i).FormatDisplay())});
    }
    return t;
}

// ---- files and registration ----

std::unique_ptr<CDegasCond> CreateDegasCondForFile(const CFileSpec& fileSpec, int32_t mode) {
    return std::make_unique<CDegasCond>(GetProgramFileManager(), fileSpec, mode);
}

void RegisterDegasCondPart() {
    // The sample is passed as the parent, so the part follows the options of the sample's root
    // file and takes the default subset id.
    RegisterSamplePartFactory(kSubsetDegasConditions, [](CCoordSubset& sample) {
        return std::unique_ptr<CCoordSubset>(new CDegasCond(&sample));
    });
}
