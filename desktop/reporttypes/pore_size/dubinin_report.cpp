/*
 * Fits adsorption isotherms with the Radushkevich and Astakhov methods and presents the outcome as
 * tables, plots, editor rows and an options listing. DoPlotReport is the entry to the numbers: it
 * has PrepareDataSets fill one input per data set, has CalculateDataSet fit them, and records in
 * valid, skipped and failed how that went. The drawing methods read those slots through GetResult
 * and GetInput, with slot 0 as the sample and the others as overlays, so they depend on an earlier
 * DoPlotReport. GetSelectedOutputCount and GetOutputKind turn the option switches into output
 * numbers, which GenerateReport turns into a table or a plot. Options are stored in a versioned
 * record with several older layouts, and the last part registers a description of the option
 * members for generic display.
 */
#include "desktop/reporttypes/pore_size/dubinin_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "desktop/calc/num_polynomial.h"
#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/records/file_spec.h"
#include "desktop/report/base_report.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/pore_size/psd_options.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/sa_meta.h"
#include "desktop/reporttypes/surface_area/sa_values.h"

using sa::kLeft;
using sa::kRight;
using sa::Text;

// These four are static and so shared by the reports of this type. ReadData overwrites the two
// switches from the record it has just read, and SetSummaryFlag sets the two selected flags, so
// the latest call decides for all instances.
uint16_t CDubininReportType::RadushkevichSummarySwitch = 0;
uint16_t CDubininReportType::RadushkevichSummarySelected = 0;
uint16_t CDubininReportType::AstakhovSummarySwitch = 0;
uint16_t CDubininReportType::AstakhovSummarySelected = 0;

namespace {

// Records of earlier builds kept the adsorbate names in 16 bytes each.
constexpr size_t kDubEarlierNameBytes = 16;
// Either fit range should span two decades of relative pressure.
constexpr double kDubMinimumDecades = 2;

// The text is fetched from the units singleton at each call and not kept, so a heading built after
// a change of units gets the new label.
CStr DubUnitLabel(const CUnitsType& type) {
    CStr unit;
    CBaseUnits::Instance().FormatUnitsText(unit, CUnitsTypeList::CUnitsTypeListOf(type), true);
    return unit;
}

double DubToDisplay(const CUnitsType& type, double value) {
    return CBaseUnits::Instance().ConvertToDisplay(value, CUnitsTypeList::CUnitsTypeListOf(type));
}

CStr DubNumberText(const char* format, double value) {
    char text[40];
    std::snprintf(text, sizeof text, format, value);
    return CStr::FromUtf8(text);
}

// A range of plain numbers with the given decimals: "low to high unit".
CStr DubPlainRange(int digits, double low, double high, const CStr& unit) {
    // With 4 digits, 0 and 1.5 give "0.0000 to 1.5000 "; the trailing space separates the numbers
    // from the unit added next. Values too long for the buffer lose their tail instead of writing
    // past it.
    char text[96];
    std::snprintf(text, sizeof text, "%.*f to %.*f ", digits, low, digits, high);
    return CStr::FromUtf8(text) + unit;
}

// The logarithm of the range check: 1e-9 itself stands for a bound that has none.
double DubRangeLog(double v) {
    // 0.0001 gives -4 and 0.05 gives about -1.301, a span of 2.699 decades. A lower bound of 0
    // counts as practically 0 here, so 0 to 0.05 spans about -1.301 and is judged narrow.
    return v > 0 ? std::log10(v) : 1e-9;
}

// The value formatter of the columns whose values are shown as their value kind shows them.
const TFormatter<double>* DubColumnFormatter(uint16_t code) {
    switch (code) {
        case DUB_COL_REL_PRESSURE:
            return &DPressureRel::Formatter();
        case DUB_COL_ABS_PRESSURE:
            return &DPressureAbs::Formatter();
        case DUB_COL_QUANTITY:
            return &DVolumeAds::Formatter();
        case DUB_COL_LOG_QUANTITY:
            return &DLogVolumeAds::Formatter();
        default:
            return nullptr;
    }
}

// An axis that scales itself, or runs between two limits; a reversible axis whose upper limit
// is not above the lower one runs from the upper to the lower with its reversed flag.
void DubAxisRange(CRSGraphAxisData& axis, bool autoScale, double low, double high,
                  bool reversible) {
    // The limits are ignored and left unstored when the axis scales itself, which is why
    // BuildEditorGraph can pass zeros.
    if (autoScale) {
        axis.m_options[1] = axis.m_options[2] = 1;
        return;
    }
    axis.m_options[1] = axis.m_options[2] = 0;
    // Limits of 5 and 2 are stored as 2 and 5 with the reversed flag set. Equal limits also take
    // this branch. The flag is set here but not cleared, so the function expects a newly added
    // axis. An axis that is not reversible keeps its limits exactly as given.
    if (reversible && !(high > low)) {
        std::swap(low, high);
        axis.m_furtherBytes[0] = 1;
    }
    axis.m_storedMin = low;
    axis.m_storedMax = high;
}

void DubPlace(CReportDataItemBase* item, CReportDataItemBase* after) {
    // An item with a predecessor is hung below it with a gap of 6. The first item of a section has
    // nothing to hang on and gets its attachments cleared.
    if (after)
        item->PlaceBelow(after, 6);
    else
        item->ClearAttachments();
}

// Finds an axis by the id it was added with, 1 for x and 2 for y in the graphs built here. The
// result is null when the graph has no such axis, which RefreshEditorGraph checks.
CRSGraphAxisData* DubFindAxis(CReportGraphData& graph, int32_t id) {
    for (size_t i = 0; i < graph.GetAxisCount(); ++i)
        if (graph.GetAxis(i)->m_id == id) return graph.GetAxis(i);
    return nullptr;
}

// Empties the x and y columns of a curve. Null is accepted because callers pass the result of
// GetLinked directly.
void DubClearColumns(CRSGraphCurveData* curve) {
    if (!curve) return;
    for (int c = 0; c < 2; ++c)
        if (CDataSetColumn* column = curve->GetColumn(c)) column->Clear();
}

}  // namespace

// ---- the column slots

uint16_t CDUBColumnArray::ReadData(CInStream& in) {
    // The codes go into a local array first, so a stream that ends early leaves the present column
    // choice untouched. The values are not checked against the known codes; the users of the codes
    // deal with unknown ones.
    std::array<uint16_t, kCount> read{};
    for (uint16_t& c : read) c = in.GetU16();
    if (!in.Ok()) return 0;
    codes = read;
    return 1;
}

uint16_t CDUBColumnArray::WriteData(COutStream& out) const {
    for (uint16_t c : codes) out.PutU16(c);
    return 1;
}

// Appends to the list without clearing it. With an empty list on entry, a name's position equals
// its distance from the first column code. The text ids must therefore run in the same order as
// the codes.
void CDUBColumnArray::GetColumnNames(std::vector<CStr>& list) {
    for (uint16_t code = DUB_COL_NONE; code <= DUB_COL_PORE_WIDTH; ++code) {
        const unsigned id = kTxtDubColumnName0 + code;
        list.push_back(code == DUB_COL_TRANSFORMED
                           ? sa::Label(id, DubUnitLabel(GasInvRelativePressure_T::Instance()))
                           : Text(id));
    }
}

namespace {

// The options-report name of a column code.
CStr DubColumnOptionText(uint16_t code) {
    // A stored record can hold a code past the last column, since reading does not check the
    // range. Such a code gets the first option text, so that adding it to the base id does not
    // select an unrelated text.
    if (code > DUB_COL_PORE_WIDTH) return Text(kTxtDubColumnOption0);
    // The transformed pressure is named by how pressures are shown: as symbols or relative.
    if (code == DUB_COL_TRANSFORMED &&
        CBaseUnits::Instance().GetSelectedUnit(GasPressureSym_T::Instance()) == 38)
        return Text(kTxtDubOptUnitSymbol);
    return Text(kTxtDubColumnOption0 + code);
}

}  // namespace

CReportDataItemBase* CDUBColumnArray::AddReportSection(CReportTypeData& section,
                                                       CReportModel& model, bool show,
                                                       CReportDataItemBase* after) const {
    CReportDataItemBase* last = after;
    COptionTableBuilder t = COptionTableBuilder::ConstructAfterFlagged(
        show, &section, last, Text(kTxtDubOptColumns), kLeft, kRight, model);
    // Empty slots get a row here as well, unlike in the report table, because this section lists
    // the choice made for every slot.
    for (size_t i = 0; i < kCount; ++i)
        t.AddRowRes(kTxtDubOptColumnSlot + static_cast<unsigned>(i), DubColumnOptionText(codes[i]));
    t.FitHeight();
    return t.GetTable();
}

// ---- the transformed-isotherm plot options

bool CDubXIsoPlotData::Read(CInStream& in) {
    // Version 0 and versions newer than this build knows are refused before any member is touched.
    // Version 1 has two more numbers after the common part; they land in legacyLow and legacyHigh,
    // from where ReadCurrent takes the fit range of a version 2 report.
    const uint8_t version = in.GetU8();
    if (!in.Ok() || version == 0 || version > kIsoVersion) return false;
    if (!ReadData(in)) return false;
    if (version == 1) {
        legacyLow = in.GetF64();
        legacyHigh = in.GetF64();
    }
    return in.Ok();
}

// The current version is written whatever version was read, so the two legacy limits are not
// stored again.
void CDubXIsoPlotData::Write(COutStream& out) const {
    out.PutU8(kIsoVersion);
    WriteData(out);
}

CReportDataItemBase* CDubXIsoPlotData::AddReportSection(CReportTypeData& section,
                                                        CReportModel& model, bool show,
                                                        CReportDataItemBase* after) const {
    CReportDataItemBase* last = after;
    COptionTableBuilder t = COptionTableBuilder::ConstructAfterFlagged(
        show, &section, last, Text(kTxtDubOptIsoTitle), kLeft, kRight, model);
    t.AddYesNoRowRes(kTxtDubOptOverlay, m_fifth != 0);
    t.AddYesNoRowRes(kTxtDubOptAutoX, m_xAuto != 0);
    // The stored limits are listed only when automatic scaling is off, since they have no effect
    // on the plot otherwise. The x limits are printed as stored, with six decimals and no unit
    // conversion.
    if (!m_xAuto) {
        const bool symbols =
            CBaseUnits::Instance().GetSelectedUnit(GasPressureSym_T::Instance()) == 38;
        t.AddRow(Text(kTxtDubOptRangeX),
                 DubPlainRange(6, m_xMin, m_xMax,
                               Text(symbols ? kTxtDubOptUnitSymbol : kTxtDubOptUnitRelative)));
    }
    t.AddYesNoRowRes(kTxtDubOptAutoY, m_yAuto != 0);
    if (!m_yAuto)
        t.AddRow(Text(kTxtDubOptRangeY),
                 DubPlainRange(5, m_yMin, m_yMax, Text(kTxtDubOptUnitLogQuantity)));
    t.FitHeight();
    return t.GetTable();
}

// ---- identity and options

CDubininReportType::CDubininReportType() : CReportType(0) {
    Construct();
}

CDubininReportType::CDubininReportType(CCoordSubset* parent) : CReportType(parent, 0) {
    Construct();
}

// Shared by both constructors. The descriptions are registered here because any use of the type
// goes through a constructor, and repeated calls cost nothing. LastExponent is set apart from the
// defaults since it is running state of the fit: SetDefaults leaves it alone.
void CDubininReportType::Construct() {
    RegisterDubininDescriptions();
    Flags = {};
    Doubles = {};
    LastExponent = 2;
    SetDefaults();
}

CStr CDubininReportType::GetTitle() const {
    return Text(kTxtDubTitle);
}

CStr CDubininReportType::GetReportName() const {
    return Text(kTxtDubReportName);
}

// Index 0 names the Radushkevich method and index 1 the Astakhov method. Another index gives an
// empty string.
CStr CDubininReportType::GetReportName(int index) const {
    if (index == 0) return Text(kTxtDubRadushkevichName);
    if (index == 1) return Text(kTxtDubAstakhovName);
    return CStr();
}

// The new report starts with default options; nothing is copied from this instance.
std::unique_ptr<CReportTypeBase> CDubininReportType::CreateInstance(CCoordSubset* parent) const {
    return std::make_unique<CDubininReportType>(parent);
}

void CDubininReportType::SetDefaults() {
    // The fixed exponent of 2 makes an Astakhov fit with fixed exponent use the same power as the
    // Radushkevich one.
    Doubles[DUB_EXPONENT] = 2.0;
    RadushkevichHigh = AstakhovHigh = 0.05;
    // Flags and Reports are filled by position, so reordering the enumerators that index them
    // changes the defaults and also the meaning of stored records.
    Flags = {1, 0, 1};
    // Together with the upper limit of 0.05 this spans log10(0.05) - log10(0.0001) = 2.699
    // decades, which passes the two-decade check of AddRangeSpanRow.
    RadushkevichLow = AstakhovLow = 0.0001;
    Reports = {1, 0, 0, 0};
    Columns.SetDefaults();
    AdsParams.SetDefaults();
    // These coefficients reach the calculation as beta: DubMakeInput looks them up through
    // GetAffinity by the adsorptive name of the data set.
    AdsParams.SetEntry(CStr(u"N2"), 0.33, 0);
    AdsParams.SetEntry(CStr(u"Ar"), 0.267, 0);
    AdsParams.SetEntry(CStr(u"CO2"), 0.461, 0);
    PoreDistPlot.SetDefaults();
    IsoPlot.SetDefaults();
    pressureRange.SetDefaults();
}

uint32_t CDubininReportType::GetDataSize() const {
    // The pressure range is measured by writing it to a scratch stream. In the fixed number, three
    // flags take 6 bytes, four outputs 8, the exponent 8, four fit limits 32 and the spare word 2,
    // which is 56 of the 57. A new field in WriteData must be added here too.
    COutStream range;
    pressureRange.Write(range);
    return static_cast<uint32_t>(57 + PoreDistPlot.GetDataSize() + IsoPlot.GetDataSize() +
                                 Columns.GetDataSize() + AdsParams.GetDataSize() +
                                 range.Bytes().size());
}

// The order of the fields must match the newest branch of ReadCurrent. The first 22 bytes are also
// counted by DubIsEarlierBuildLayout, so a field inserted among them would break the distinction
// of the two layouts.
uint16_t CDubininReportType::WriteData(COutStream& out) const {
    for (uint16_t f : Flags) out.PutU16(f);
    for (uint16_t r : Reports) out.PutU16(r);
    out.PutF64(Doubles[DUB_EXPONENT]);
    sa::WritePlot(out, PoreDistPlot);
    IsoPlot.Write(out);
    for (double v : {RadushkevichLow, RadushkevichHigh, AstakhovLow, AstakhovHigh}) out.PutF64(v);
    // A spare word without meaning; ReadCurrent reads and drops it before the columns.
    out.PutU16(0);
    if (!Columns.Write(out) || !AdsParams.Write(out)) return 0;
    pressureRange.Write(out);
    return 1;
}

namespace {

// Earlier builds of this program also wrote version 5 in their own layout (without the plots).
// Where the current layout has the version bytes of the two plot records (1 at byte 23, 1 or 2
// at byte 70), that layout has the low byte of a fit-range limit and a character of the first
// adsorbate's name: the two bytes tell the layouts apart. The bytes are looked at without
// moving the reader.
bool DubIsEarlierBuildLayout(CInStream& in) {
    const size_t start = in.Pos();
    // A record too short for the test is left to ReadCurrent, which fails through the stream state
    // if data is missing.
    if (!in.Has(70)) return false;
    // Three flags, four outputs and the exponent take 6 + 8 + 8 = 22 bytes in both layouts, so the
    // next byte is number 23. After it, 46 skipped bytes lead to byte 70. If the first adsorbate
    // of the earlier layout is N2, its name starts at byte 69 and byte 70 is the character 2, code
    // 50, far above the known plot versions.
    in.Skip(22);
    const uint8_t distVersion = in.GetU8();
    in.Skip(46);
    const uint8_t isoVersion = in.GetU8();
    // The reader must be back at the start, because both readers begin with the flags.
    in.Seek(start);
    return distVersion != qvx::CPlotData::kVersion || isoVersion == 0 ||
           isoVersion > CDubXIsoPlotData::kIsoVersion;
}

}  // namespace

// Chooses the reader by version: the earlier build's own number has plots at its end, version 5
// needs a look at the bytes as two layouts share it, and other versions go to ReadCurrent.
uint16_t CDubininReportType::ReadData(CInStream& in) {
    const uint8_t version = GetVersionByte();
    uint16_t result = 0;
    if (version == kEarlierBuildVersion)
        result = ReadEarlierBuild(in, true);
    else if (version == kVersion && DubIsEarlierBuildLayout(in))
        result = ReadEarlierBuild(in, false);
    else
        result = ReadCurrent(in, version);
    // Runs after a failed read too, with whatever Reports holds then. The switches are static, so
    // the record read last sets them for the reports of this type.
    RadushkevichSummarySwitch = AstakhovSummarySwitch = Reports[DUB_SUMMARY];
    return result;
}

// Reads into the members directly, so a return of 0 can leave the options partly replaced. The
// layout grew by version: 2 brought the isotherm plot, 3 a fit range and the pressure range, 4 a
// separate Astakhov range, and 5 dropped the old header.
uint16_t CDubininReportType::ReadCurrent(CInStream& in, uint8_t version) {
    // Versions 1 to 4 begin with the header of the old report options.
    if (version <= 4 && !SkipOldReportHeader(in)) return 0;
    for (uint16_t& f : Flags) f = in.GetU16();
    for (uint16_t& r : Reports) r = in.GetU16();
    Doubles[DUB_EXPONENT] = in.GetF64();
    // Version 1 has neither an isotherm plot nor fit limits. The plot and the pressure range get
    // defaults, while the four fit limits keep the values they had before the read.
    if (version == 1) {
        // Two more numbers of that layout play no part.
        in.GetF64();
        in.GetF64();
        if (!sa::ReadPlot(in, PoreDistPlot)) return 0;
        IsoPlot.SetDefaults();
        in.GetU16();
        if (!Columns.Read(in) || !AdsParams.Read(in)) return 0;
        pressureRange.SetDefaults();
        return in.Ok() ? 1 : 0;
    }
    if (!sa::ReadPlot(in, PoreDistPlot) || !IsoPlot.Read(in)) return 0;
    if (version >= 3) {
        RadushkevichLow = in.GetF64();
        RadushkevichHigh = in.GetF64();
        if (version >= 4) {
            AstakhovLow = in.GetF64();
            AstakhovHigh = in.GetF64();
        } else {
            // Version 3 stored one range for both methods, so the Astakhov limits start as copies
            // of the Radushkevich ones.
            AstakhovLow = RadushkevichLow;
            AstakhovHigh = RadushkevichHigh;
        }
    } else {
        // Version 2 kept its one range with the plot options.
        RadushkevichLow = AstakhovLow = IsoPlot.legacyLow;
        RadushkevichHigh = AstakhovHigh = IsoPlot.legacyHigh;
    }
    // Drops the spare word that WriteData puts before the columns; without this read, everything
    // after it would be shifted by two bytes.
    in.GetU16();
    if (!Columns.Read(in) || !AdsParams.Read(in)) return 0;
    if (version >= 3) {
        if (!pressureRange.Read(in)) return 0;
    } else {
        pressureRange.SetDefaults();
    }
    return in.Ok() ? 1 : 0;
}

// Like ReadCurrent, this changes members as it goes, and a return of 0 can leave them partly
// replaced.
uint16_t CDubininReportType::ReadEarlierBuild(CInStream& in, bool withPlots) {
    // Flags, outputs, exponent, both ranges, a spare word, the six codes, eight adsorbates of a
    // 16-byte name and their coefficient, the pressure range, then (version 6) the
    // transformed-isotherm and the distribution plots.
    for (uint16_t& f : Flags) f = in.GetU16();
    for (uint16_t& r : Reports) r = in.GetU16();
    Doubles[DUB_EXPONENT] = in.GetF64();
    RadushkevichLow = in.GetF64();
    RadushkevichHigh = in.GetF64();
    AstakhovLow = in.GetF64();
    AstakhovHigh = in.GetF64();
    in.GetU16();
    for (uint16_t& c : Columns.codes) c = in.GetU16();
    for (size_t e = 0; e < AdsParameters::kEntryCount; ++e) {
        std::string name;
        // All 16 bytes are consumed even when the name is shorter, so that the coefficient is read
        // from the right place. Zero bytes and bytes from 0x80 up are dropped: CO2 followed by 13
        // zeros yields a name of three characters.
        for (size_t i = 0; i < kDubEarlierNameBytes; ++i) {
            const uint8_t c = in.GetU8();
            if (c != 0 && c < 0x80) name.push_back(static_cast<char>(c));
        }
        const double value = in.GetF64();
        AdsParams.At(e) = AdsData(CStr::FromUtf8(name), value, 0);
    }
    // The stream state is checked before the range is read, so a record cut off among the
    // adsorbates stops here.
    if (!in.Ok() || !pressureRange.Read(in)) return 0;
    // The two plots come in the opposite order to the current layout, the isotherm plot first. It
    // is read here as a plain plot record, without the version handling of CDubXIsoPlotData::Read.
    if (!withPlots) {
        IsoPlot.SetDefaults();
        PoreDistPlot.SetDefaults();
    } else if (!sa::ReadPlot(in, IsoPlot) || !sa::ReadPlot(in, PoreDistPlot)) {
        return 0;
    }
    return in.Ok() ? 1 : 0;
}

// The list is passed on by copy to the first editor and moved only in the fallback. Moving it
// earlier would leave the base class with an empty pointer when the first editor declines.
bool CDubininReportType::OpenInteractiveEditor(QWidget* parent, void* context,
                                               std::shared_ptr<GADList> dataSets, int index) {
    if ((index == kFitRadushkevich || index == kFitAstakhov) &&
        psd::OpenInteractiveEditor(*this, parent, dataSets, index))
        return true;
    return CReportType::OpenInteractiveEditor(parent, context, std::move(dataSets), index);
}

void CDubininReportType::SetSummaryFlag(bool on) {
    RadushkevichSummarySelected = AstakhovSummarySelected = on ? 1 : 0;
}

// Stores the limits as given, without checking their order. Existing results still belong to the
// former range until DoPlotReport runs again, because the limits are copied into the inputs during
// preparation.
void CDubininReportType::SetFitRange(bool astakhov, double low, double high) {
    (astakhov ? AstakhovLow : RadushkevichLow) = low;
    (astakhov ? AstakhovHigh : RadushkevichHigh) = high;
}

double CDubininReportType::GetAffinity(const CStr& adsorptive) const {
    return AdsParams.FindByName(adsorptive).m_value0;
}

// ---- preparation and calculation

namespace {

// Turns a data set into the plain input of the calculation. The fit limits and the affinity
// coefficient come from the report passed as own, the physical constants from the data set itself.
qvx::SDubininInput DubMakeInput(const GAD& d, const CDubininReportType& own) {
    qvx::SDubininInput in;
    CXYPoints points;
    d.GetReportPoints(points, GAD::kRelative, CDubininReportType::kCode);
    for (const SXYPoint& p : points) {
        in.x1.push_back(p.x);
        in.y1.push_back(p.y);
    }
    // Must follow the loop, since it copies the finished y1 values.
    in.y3 = in.y1;
    in.hasTwoPoints = in.x1.size() > 1;
    in.densityConversion = d.m_densityConversionFactor;
    in.crossSectionNm2 = d.m_crossSectionNm2;
    in.temperatureK = d.m_analysisTemperatureK;
    in.beta = own.GetAffinity(d.m_adsorptiveName);
    in.drLow = own.RadushkevichLow;
    in.drHigh = own.RadushkevichHigh;
    in.daLow = own.AstakhovLow;
    in.daHigh = own.AstakhovHigh;
    return in;
}

}  // namespace

// A result object exists from preparation on, before any fit has filled it, so the pointer alone
// proves nothing. The valid flag is set by DoPlotReport after a successful calculation, and a null
// return covers a bad index, a missing object and a failed fit alike.
const qvx::SDubininResult* CDubininReportType::GetResult(size_t i) const {
    return i < kSlots && results[i] && valid[i] ? results[i].get() : nullptr;
}

// Needs no successful fit: after a failed calculation the input is still there while GetResult
// gives null. Code that uses both must check both.
const qvx::SDubininInput* CDubininReportType::GetInput(size_t i) const {
    return i < kSlots ? inputs[i].get() : nullptr;
}

// This and the three accessors below answer for the sample in slot 0 and return 0 when it has no
// valid result, so 0 may mean that nothing was calculated.
double CDubininReportType::GetAstakhovSurfaceArea() const {
    const qvx::SDubininResult* r = GetResult(0);
    return r ? r->daSurfaceArea : 0;
}

double CDubininReportType::GetAstakhovPoreVolume() const {
    const qvx::SDubininResult* r = GetResult(0);
    return r ? r->daW0 : 0;
}

double CDubininReportType::GetRadushkevichPoreVolume() const {
    const qvx::SDubininResult* r = GetResult(0);
    return r ? r->drV0 : 0;
}

double CDubininReportType::GetRadushkevichSurfaceArea() const {
    const qvx::SDubininResult* r = GetResult(0);
    return r ? r->drSurfaceArea : 0;
}

// Builds the inputs and the empty results for a run. It sets skipped flags but does not clear
// them, so DoPlotReport must reset them first. False means that the run cannot go on: there is no
// data set, a data set lacks a report of this type, or the sample has fewer than two points.
bool CDubininReportType::PrepareDataSets(GADList& list, int count) {
    // Every slot is emptied, also those beyond count. Otherwise a run with fewer overlays would
    // still show the results of the former ones.
    for (size_t i = 0; i < kSlots; ++i) {
        inputs[i].reset();
        results[i].reset();
        absolutePressures[i].clear();
    }
    valid.fill(0);
    const auto n = std::min(static_cast<size_t>(std::max(count, 0)), kSlots);
    for (size_t i = 0; i < n; ++i) {
        const GAD* d = list.GetAt(i);
        // A gap in the list is filled with the sample; DoPlotReport repeats the same substitution,
        // and the two must agree for inputs and data sets to belong together.
        if (!d) d = list.GetAt(0);
        if (!d) return false;
        // Each data set is reduced with the ranges and methods of its own sample's report.
        const auto* own = dynamic_cast<const CDubininReportType*>(d->FindReportType(kCode));
        if (!own) return false;
        inputs[i] = std::make_unique<qvx::SDubininInput>(DubMakeInput(*d, *own));
        CXYPoints absolute;
        // The absolute pressures play no part in the fit. They are kept for the absolute pressure
        // column of the tables.
        d->GetReportPoints(absolute, GAD::kAbsolute, kCode);
        for (const SXYPoint& p : absolute) absolutePressures[i].push_back(p.x);
        const size_t points = inputs[i]->x1.size();
        results[i] = std::make_unique<qvx::SDubininResult>(points);
        // A line needs two points. A slot with fewer is marked as skipped with a message; for an
        // overlay the loop goes on, for the sample the whole run ends.
        if (points > 1) continue;
        skipped[i] = 1;
        AddErrorRes(kTxtDubTooFewPoints);
        if (i == 0) {
            AddErrorRes(kTxtDubSampleFailed);
            return false;
        }
    }
    return true;
}

// Fits one prepared data set and passes the messages of the calculation on to the report. The
// return value is that of the calculation and becomes the valid flag of the slot.
bool CDubininReportType::CalculateDataSet(const GAD& dataSet, const qvx::SDubininInput& in,
                                          qvx::SDubininResult& result) {
    const auto* own = dynamic_cast<const CDubininReportType*>(dataSet.FindReportType(kCode));
    if (!own) return false;
    qvx::CDubininCalc calc;
    // Which methods run is decided by the data set's own report, while the exponent settings below
    // come from this report. An overlay whose report has a method switched off is therefore not
    // fitted with it.
    calc.m_wantDA = own->Flags[DUB_ASTAKHOV] != 0;
    calc.m_wantDR = own->Flags[DUB_RADUSHKEVICH] != 0;
    calc.m_optimiseExponent = Flags[DUB_OPTIMISE_EXPONENT] != 0;
    calc.m_fixedExponent = Doubles[DUB_EXPONENT];
    calc.m_lastExponent = LastExponent;
    const bool ok = calc.CalcDataSet(in, result);
    // The exponent is handed from fit to fit: the value left by one data set goes into the next
    // calculation, and into the next run. It is taken over even when the fit failed.
    LastExponent = calc.m_lastExponent;
    // A message with id 0 consists of its text alone. With another id the resource text is logged
    // first, followed by the detail text if there is one.
    for (const qvx::SDubininMessage& m : calc.m_messages) {
        if (m.id == 0)
            AddError(CStr::FromUtf8(m.text));
        else
            AddErrorRes(static_cast<unsigned>(m.id));
        if (m.id != 0 && !m.text.empty()) AddError(CStr::FromUtf8(m.text));
    }
    return ok;
}

// Runs the calculation for the sample and up to kSlots - 1 overlays. A failing overlay sets failed
// and is skipped while the others go on; a failing sample ends the run with false.
// GetSelectedOutputCount and GetOutputKind later use failed to add an error output.
bool CDubininReportType::DoPlotReport(GADList& list, int count) {
    if (count <= 0 || count > 65535 || list.GetCount() == 0) {
        AddNoDataError();
        return false;
    }
    // Both resets must come before the preparation, which marks short data sets in skipped.
    failed = false;
    skipped.fill(0);
    if (!PrepareDataSets(list, count)) return false;
    const auto n = std::min(static_cast<size_t>(count), kSlots);
    for (size_t i = 0; i < n; ++i) {
        const GAD* d = list.GetAt(i);
        if (!d) d = list.GetAt(0);
        if (i == 0) {
            const CStr heading = Text(kTxtPrimaryNote);
            // The last heading is remembered across runs, so repeating the calculation does not
            // fill the log with the same line.
            if (heading != lastSampleHeading) {
                AddError(heading);
                lastSampleHeading = heading;
            }
        } else {
            // An overlay heading is logged once per file and then stored in the first empty
            // element. When no element is empty the heading is still logged but not remembered, so
            // it appears again at the next run.
            const CStr heading = Text(kTxtOverlayNote) + d->GetSampleFileSpec().GetCompactPath(54);
            if (std::find(overlayHeadings.begin(), overlayHeadings.end(), heading) ==
                overlayHeadings.end()) {
                AddErrorRes(kTxtOverlayHeading);
                AddError(heading);
                auto empty = std::find_if(overlayHeadings.begin(), overlayHeadings.end(),
                                          [](const CStr& h) { return h.IsEmpty(); });
                if (empty != overlayHeadings.end()) *empty = heading;
            }
        }
        // A data set the preparation left out has nothing to fit.
        const bool ok = !skipped[i] && CalculateDataSet(*d, *inputs[i], *results[i]);
        valid[i] = ok ? 1 : 0;
        if (ok) {
            const CStr message = Text(kTxtOverlayCalculated);
            // The message is the same for each data set, so it is logged after the first success
            // and then held back for as long as the text stays the same.
            if (message != lastSuccessMessage) {
                AddError(message);
                lastSuccessMessage = message;
            }
            continue;
        }
        failed = true;
        if (i == 0) return false;
        // Keeps the plots from drawing a curve for this overlay.
        skipped[i] = 1;
    }
    return true;
}

// ---- outputs

int CDubininReportType::GetSelectedOutputCount() const {
    // Example: with both methods, tables, isotherm plots and the distribution plot selected, the
    // sum is 1 * 3 + 1 * 2 = 5, and 6 when a failure adds the error table. GetOutputKind must
    // number the outputs in agreement with this count.
    const int a = Flags[DUB_ASTAKHOV] != 0 ? 1 : 0;
    const int r = Flags[DUB_RADUSHKEVICH] != 0 ? 1 : 0;
    const int t = Reports[DUB_TABULAR] != 0 ? 1 : 0;
    const int i = Reports[DUB_ISO_PLOT] != 0 ? 1 : 0;
    const int p = Reports[DUB_PORE_DIST_PLOT] != 0 ? 1 : 0;
    return a * (t + i + p) + r * (t + i) + (failed ? 1 : 0);
}

int CDubininReportType::GetOutputKind(int output) const {
    if (failed) {
        // After a failure the error table takes number 0 and the other outputs move up by one, so
        // number 3 then means what number 2 meant before.
        if (output == 0) return kKindError;
        --output;
    }
    const bool a = Flags[DUB_ASTAKHOV] != 0;
    const bool both = a && Flags[DUB_RADUSHKEVICH] != 0;
    const int m = both ? 2 : 1;
    // Each selected output takes one index per method; the distribution plot is drawn once, and
    // only with the Astakhov method, which the output count sees to.
    const struct {
        unsigned report;
        int radushkevichKind;
    } groups[] = {{DUB_TABULAR, kKindRadushkevichTable},
                  {DUB_ISO_PLOT, kKindRadushkevichPlot},
                  {DUB_PORE_DIST_PLOT, kKindDistPlot}};
    // With both methods and all three outputs, numbers 0 and 1 are the tables, 2 and 3 the
    // isotherm plots and 4 the distribution plot. Within a pair Radushkevich comes first, which
    // requires each Astakhov kind to be the Radushkevich kind plus one. A number past the last
    // group ends as the error kind.
    int next = 0;
    for (const auto& g : groups) {
        if (Reports[g.report] == 0) continue;
        if (output < next + m) {
            if (g.report == DUB_PORE_DIST_PLOT) return kKindDistPlot;
            const int within = output - next;
            if (m == 2) return g.radushkevichKind + within;
            return g.radushkevichKind + (a ? 1 : 0);
        }
        next += m;
    }
    return kKindError;
}

CStr CDubininReportType::GetOutputTitle(int kind) const {
    switch (kind) {
        case kKindRadushkevichTable:
            return Text(kTxtDubRadushkevichTitle);
        case kKindAstakhovTable:
            return Text(kTxtDubAstakhovTitle);
        case kKindRadushkevichPlot:
            return Text(kTxtDubRadushkevichIsoTitle);
        case kKindAstakhovPlot:
            return Text(kTxtDubAstakhovIsoTitle);
        case kKindDistPlot: {
            // Before any result the title carries the exponent the next fit starts from.
            const qvx::SDubininResult* r = GetResult(0);
            return sa::Label(kTxtDubDistTitle,
                             DubNumberText("%.4g", r ? r->daExponent : LastExponent));
        }
        case kKindError:
            return Text(kTxtDubErrorTitle);
        default:
            return CStr();
    }
}

CStr CDubininReportType::GetDefaultTitle(int output) const {
    return GetOutputTitle(GetOutputKind(output));
}

bool CDubininReportType::IsAnyOutputSelected() const {
    // m_fifth is the overlay switch of a plot, so the answer is whether a selected plot wants
    // overlays. A report with nothing but tables gives false. The distribution plot counts only
    // together with the Astakhov method that draws it.
    return (Reports[DUB_ISO_PLOT] != 0 && IsoPlot.m_fifth != 0) ||
           (Flags[DUB_ASTAKHOV] != 0 && Reports[DUB_PORE_DIST_PLOT] != 0 &&
            PoreDistPlot.m_fifth != 0);
}

// Draws one output below the given item and returns the lowest item, to which the caller can
// attach the next one. It fits nothing itself but shows what DoPlotReport left in the slots.
CReportDataItemBase* CDubininReportType::GenerateReport(int output, CReportModel& model,
                                                        CReportTypeData& section, GADList& dataSets,
                                                        CReportDataItemBase* after) {
    CReportDataItemBase* item = AddWarningsHeading(dataSets, section, after);
    const int kind = GetOutputKind(output);
    // The error table goes below the warnings heading, not over it.
    if (kind == kKindError) return DoError(section, model, item);
    if (dataSets.GetCount() == 0) {
        AddNoDataError();
        return after;
    }
    switch (kind) {
        case kKindRadushkevichTable:
            return BuildRadushkevichTable(model, section, dataSets, item);
        case kKindAstakhovTable:
            return BuildAstakhovTable(model, section, dataSets, item);
        // The three plot kinds share one builder; the error kind was dealt with above.
        default:
            return BuildPlot(kind, model, section, dataSets, item);
    }
}

bool CDubininReportType::CalculateAndCheck(GADList& /*dataSets*/) {
    // True means that there is something to warn about, not that the check was passed. It depends
    // on the options alone and needs no data set.
    return AddRangeSpanRow(nullptr);
}

// With a table it adds the row showing the outcome; with null it merely returns it. The range
// 0.001 to 0.05 spans 3 - 1.301 = 1.699 decades and is reported as narrow, and one narrow range
// out of the two is enough.
bool CDubininReportType::AddRangeSpanRow(COptionTableBuilder* table) const {
    // Both ranges are checked whatever methods run.
    const bool narrow =
        DubRangeLog(RadushkevichHigh) - DubRangeLog(RadushkevichLow) < kDubMinimumDecades ||
        DubRangeLog(AstakhovHigh) - DubRangeLog(AstakhovLow) < kDubMinimumDecades;
    if (table)
        table->AddRowWithNote(Text(kTxtDubRangeSpan),
                              Text(narrow ? kTxtDubRangeNarrow : kTxtDubPassed),
                              narrow ? Text(kTxtDubRangeNarrowNote) : CStr());
    return narrow;
}

CReportDataItemBase* CDubininReportType::AddOptionsHeader(CReportModel& model,
                                                          CReportTypeData& section,
                                                          GADList& dataSets,
                                                          CReportDataItemBase* after) {
    // The common check table calls back to have the range row added; the row's return value is not
    // needed there.
    return psd::AddCheckTable(*this, section, model, dataSets, after,
                              [&](COptionTableBuilder& t) { AddRangeSpanRow(&t); });
}

// ---- the tables

CStr CDubininReportType::GetColumnTitle(uint16_t code, bool radushkevich) const {
    switch (code) {
        case DUB_COL_REL_PRESSURE:
            return sa::Label(kTxtDubHeadRelative, DubUnitLabel(GasRelativePressure_T::Instance()));
        case DUB_COL_ABS_PRESSURE:
            return sa::Label(kTxtDubHeadAbsolute, DPressureAbs::Formatter().GetUnitsText());
        case DUB_COL_QUANTITY:
            return sa::Label(kTxtDubHeadQuantity, DVolumeAds::Formatter().GetUnitsText());
        case DUB_COL_LOG_QUANTITY:
            return sa::Label(kTxtDubHeadLogQuantity, DubUnitLabel(GasAmountAdsorbed_T::Instance()));
        case DUB_COL_TRANSFORMED:
            // The heading names the exponent used for the values: a fixed 2 for Radushkevich, the
            // exponent of the sample's result for Astakhov. It therefore has to be built after the
            // calculation.
            return sa::Label(kTxtDubHeadTransformed,
                             DubUnitLabel(GasInvRelativePressure_T::Instance()),
                             DubNumberText("%.4g", radushkevich ? 2.0 : SampleExponent()));
        case DUB_COL_DISTRIBUTION:
            return sa::Label(kTxtDubHeadDistribution, DubUnitLabel(SmallLength_T::Instance()));
        case DUB_COL_PORE_WIDTH:
            return sa::Label(kTxtDubHeadWidth, DubUnitLabel(SmallLength_T::Instance()));
        default:
            return CStr();
    }
}

// Derives the Radushkevich columns from the chosen ones and closes the gaps. The choice relative
// pressure, distribution, quantity, pore width becomes relative pressure, quantity. The comparison
// relies on the distribution and pore width having the highest codes.
void CDubininReportType::BuildRadushkevichColumns() {
    RadushkevichColumns.codes = {};
    size_t next = 0;
    // The distribution and the pore widths are the Astakhov method's alone; the table has room
    // for five columns.
    for (uint16_t code : Columns.codes)
        if (code < DUB_COL_DISTRIBUTION && next < CDUBColumnArray::kCount - 1)
            RadushkevichColumns.codes[next++] = code;
}

// Fills one column from the sample's result. Pressures and quantities stay in internal units and
// are converted when BuildTable adds them, whereas the distribution and the pore widths are
// converted here. Converting in both places would apply the unit factor twice.
bool CDubininReportType::GenerateColumn(std::vector<double>& out, uint16_t code,
                                        bool radushkevich) const {
    out.clear();
    const qvx::SDubininResult* r = GetResult(0);
    const qvx::SDubininInput* in = GetInput(0);
    // Without a result the column stays empty, and this does not count as a failure.
    if (!r || !in) return true;
    const size_t n = in->x1.size();
    // The result's per-point vectors hold one spare element past the last point.
    const auto points = [&](const std::vector<double>& v) {
        // Copies no more than the number of measured points, so the spare element does not appear
        // as an additional row.
        out.assign(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(n, v.size())));
    };
    const uint16_t shown =
        radushkevich && code >= DUB_COL_DISTRIBUTION ? uint16_t{DUB_COL_NONE} : code;
    switch (shown) {
        case DUB_COL_REL_PRESSURE:
            points(in->x1);
            break;
        case DUB_COL_ABS_PRESSURE:
            points(absolutePressures[0]);
            break;
        case DUB_COL_QUANTITY:
            points(in->y1);
            break;
        case DUB_COL_LOG_QUANTITY:
            points(r->logQuantity);
            break;
        case DUB_COL_TRANSFORMED:
            points(radushkevich ? r->drX : r->daX);
            break;
        case DUB_COL_DISTRIBUTION:
            points(r->daDistribution);
            for (double& v : out) v = DubToDisplay(SmallLength_Inv_T::Instance(), v);
            break;
        case DUB_COL_PORE_WIDTH:
            points(r->daWidth);
            for (double& v : out) v = DubToDisplay(SmallLength_T::Instance(), v);
            break;
        default:
            // No column: one value, as every empty slot holds.
            out.assign(1, 0.0);
            break;
    }
    return true;
}

// Fills the columns of each selected method, whichever table is being built. False means that no
// table can be shown, and the reason has then been logged.
bool CDubininReportType::GenerateColumns() {
    const qvx::SDubininInput* in = GetInput(0);
    if (!GetResult(0) || !in || in->x1.size() < 2) {
        AddError(
            CStr(u"1018-  INTERNAL: Cannot make Radushkevich tab rept cols: lessthan 2 points."));
        return false;
    }
    // In the loops the generator stands to the left of the && so that it runs for each slot even
    // after an earlier one has failed.
    bool ok = true;
    if (Flags[DUB_ASTAKHOV])
        for (size_t k = 0; k < CDUBColumnArray::kCount; ++k)
            ok = GenerateColumn(Columns.Values(k), Columns.codes[k], false) && ok;
    if (Flags[DUB_RADUSHKEVICH]) {
        // The codes must be settled first, since the loop generates the values according to them.
        BuildRadushkevichColumns();
        for (size_t k = 0; k < CDUBColumnArray::kCount; ++k)
            ok =
                GenerateColumn(RadushkevichColumns.Values(k), RadushkevichColumns.codes[k], true) &&
                ok;
    }
    if (!ok)
        AddError(
            CStr(u"1019-  INTERNAL: Cannot make Radushkevich tab rept: One or more column "
                 u"generators failed."));
    return ok;
}

CReportDataItemBase* CDubininReportType::BuildRadushkevichTable(CReportModel& model,
                                                                CReportTypeData& section,
                                                                GADList& /*dataSets*/,
                                                                CReportDataItemBase* after) {
    return BuildTable(true, model, section, after);
}

CReportDataItemBase* CDubininReportType::BuildAstakhovTable(CReportModel& model,
                                                            CReportTypeData& section,
                                                            GADList& /*dataSets*/,
                                                            CReportDataItemBase* after) {
    return BuildTable(false, model, section, after);
}

// Builds three parts below one another: the heading, the list of fit results and the table of
// points. Both methods share it, and they differ in the result fields and the columns they show.
CReportDataItemBase* CDubininReportType::BuildTable(bool radushkevich, CReportModel& model,
                                                    CReportTypeData& section,
                                                    CReportDataItemBase* after) {
    CReportDataItemBase* last = after;
    COptionTableBuilder heading = COptionTableBuilder::ConstructAfter(
        &section, last, Text(radushkevich ? kTxtDubRadushkevichTitle : kTxtDubAstakhovTitle), kLeft,
        kRight, model);
    heading.FitHeight();
    last = heading.GetTable();
    // Success here also guarantees that the result and the input of slot 0 exist, which the two
    // references below rely on. Otherwise only the heading remains.
    if (!GenerateColumns()) return last;
    const qvx::SDubininResult& r = *GetResult(0);
    const qvx::SDubininInput& d = *GetInput(0);

    COptionTableBuilder rows =
        COptionTableBuilder::ConstructAfter(&section, last, CStr(), kLeft, kRight, model);
    const CStr lengthUnit = DubUnitLabel(SmallLength_T::Instance());
    // The intercept is the logarithm of a quantity adsorbed: it follows the quantity's unit.
    const TFormatter<double>& logQuantity = DLogVolumeAds::Formatter();
    const CStr interceptUnit =
        sa::Label(kTxtDubLogUnit, DubUnitLabel(GasAmountAdsorbed_T::Instance()));
    if (radushkevich) {
        rows.AddValueErrorRowRes(kTxtDubSlope, 6, r.drSlope, r.drSlopeError);
        // A change of unit multiplies the quantity and so adds a constant to its logarithm. The
        // intercept has to be converted for that reason, while the slope and the errors stay as
        // they are.
        rows.AddValueErrorRowRes(kTxtDubIntercept, 6, logQuantity.ToDisplayUnits(r.drIntercept),
                                 r.drInterceptError, interceptUnit);
        rows.AddValueRowRes(kTxtDubCorrelation, 6, r.drCorrelation);
        rows.AddRangeRow(Text(kTxtDubRadushkevichRange), DPressureRel(RadushkevichLow),
                         DPressureRel(RadushkevichHigh));
        rows.AddBlankRow();
        rows.AddValueRowRes(kTxtDubEnergy, 6, r.drEnergyKJPerMol, Text(kTxtDubUnitEnergy));
        rows.AddFormattedRow(Text(kTxtDubCapacity), DVolumeAds(r.drV0));
        // A liquid pore volume, shown as the Astakhov table and the editor show theirs: in
        // cm3/g, not in the unit of the quantity adsorbed.
        rows.AddValueErrorRowRes(kTxtDubMicroporeVolume, 6, r.drMicroporeVolume,
                                 r.drMicroporeVolumeError, Text(kTxtDubUnitVolume));
        rows.AddValueRowRes(kTxtDubArea, 6, r.drSurfaceArea, Text(kTxtDubUnitArea));
        rows.AddBlankRow();
        rows.AddValueRowRes(kTxtDubAffinity, 5, d.beta);
    } else {
        // These rows mirror the Radushkevich ones, followed by the exponent and whether it was
        // fitted, which have no counterpart there.
        rows.AddValueErrorRowRes(kTxtDubSlope, 6, r.daSlope, r.daSlopeError);
        rows.AddValueErrorRowRes(kTxtDubIntercept, 6, logQuantity.ToDisplayUnits(r.daIntercept),
                                 r.daInterceptError, interceptUnit);
        rows.AddValueRowRes(kTxtDubCorrelation, 6, r.daCorrelation);
        rows.AddRangeRow(Text(kTxtDubAstakhovRange), DPressureRel(AstakhovLow),
                         DPressureRel(AstakhovHigh));
        rows.AddBlankRow();
        rows.AddValueRowRes(kTxtDubEnergy, 6, r.daEnergyKJPerMol, Text(kTxtDubUnitEnergy));
        rows.AddFormattedRow(Text(kTxtDubCapacity), DVolumeAds(r.daV0));
        rows.AddValueErrorRowRes(kTxtDubMicroporeVolume, 6, r.daW0, r.daW0Error,
                                 Text(kTxtDubUnitVolume));
        rows.AddValueRowRes(kTxtDubArea, 6, r.daSurfaceArea, Text(kTxtDubUnitArea));
        rows.AddBlankRow();
        rows.AddValueRowRes(kTxtDubAffinity, 5, d.beta);
        rows.AddYesNoRowRes(kTxtDubExponentFitted, Flags[DUB_OPTIMISE_EXPONENT] != 0);
        rows.AddValueRowRes(kTxtDubExponent, 4, r.daExponent);
    }
    rows.AddBlankRow();
    rows.AddValueRowRes(kTxtDubDensityFactor, 7, d.densityConversion);
    rows.AddValueRowRes(kTxtDubCrossSection, 3, d.crossSectionNm2, Text(kTxtDubUnitCrossSection));
    if (!radushkevich) {
        rows.AddBlankRow();
        rows.AddRowRes(kTxtDubDistHeading, CStr(u" "));
        // The widths and the maximum are held in internal units and converted here, each with the
        // unit label that matches its conversion.
        rows.AddValueRowRes(kTxtDubMeanWidth, 6,
                            DubToDisplay(SmallLength_T::Instance(), r.daMeanWidth), lengthUnit);
        rows.AddValueRowRes(kTxtDubMaxDistribution, 6,
                            DubToDisplay(SmallLength_Inv_T::Instance(), r.daMaximum),
                            DubUnitLabel(DifferentialVolume_T::Instance()));
        rows.AddValueRowRes(kTxtDubModeWidth, 6,
                            DubToDisplay(SmallLength_T::Instance(), r.daTwiceMode), lengthUnit);
    }
    rows.FitHeight();
    last = rows.GetTable();

    // The slots that show something, in slot order: empty slots leave no gap. The Radushkevich
    // table has room for five.
    const CDUBColumnArray& slotSet = radushkevich ? RadushkevichColumns : Columns;
    // Holds slot numbers, not codes: from here on c counts the visible columns and shown[c] leads
    // back to the slot with its code and values.
    std::vector<size_t> shown;
    for (size_t k = 0; k < CDUBColumnArray::kCount; ++k) {
        const uint16_t code = slotSet.codes[k];
        if (code == DUB_COL_NONE || code > DUB_COL_PORE_WIDTH) continue;
        if (radushkevich && shown.size() == CDUBColumnArray::kCount - 1) break;
        shown.push_back(k);
    }
    CTabularTableBuilder table = CTabularTableBuilder::ConstructAfter(
        &section, last, static_cast<uint16_t>(shown.size()), CStr(), kLeft, kRight, model);
    for (size_t c = 0; c < shown.size(); ++c) {
        const uint16_t code = slotSet.codes[shown[c]];
        STableColumnInfo* info =
            table.AddColumn(static_cast<uint16_t>(c), GetColumnTitle(code, radushkevich));
        if (!info) continue;
        info->m_flags = static_cast<uint8_t>((info->m_flags | 4u) & ~2u);
        if (const TFormatter<double>* f = DubColumnFormatter(code)) {
            ApplyColumnFormat(*info, f->GetDisplayFormat());
        } else if (code == DUB_COL_DISTRIBUTION || code == DUB_COL_PORE_WIDTH) {
            // These two columns have no formatter and their values are already in display units,
            // so a fixed format with six digits is set directly.
            info->m_numberFormat = STableColumnInfo::kFixed;
            info->m_digits = 6;
        }
    }
    const size_t pointCount = d.x1.size();
    // The cells are added row by row. A column shorter than the number of points is filled up with
    // zeros, so that the values of the other columns stay in their rows.
    for (size_t j = 0; j < pointCount; ++j)
        for (size_t c = 0; c < shown.size(); ++c) {
            const uint16_t code = slotSet.codes[shown[c]];
            const std::vector<double>& v = slotSet.Values(shown[c]);
            const auto col = static_cast<uint16_t>(c);
            const double x = j < v.size() ? v[j] : 0.0;
            if (code == DUB_COL_TRANSFORMED) {
                // Added as text because no number format was set for this column; the format keeps
                // seven significant digits, so 1.23456789 appears as 1.234568.
                table.AddText(col, DubNumberText("%0.7g", x));
            } else if (const TFormatter<double>* f = DubColumnFormatter(code)) {
                // The Radushkevich table shows these as they are entered, the Astakhov table as
                // numbers in the column's format.
                if (radushkevich)
                    table.AddText(col, f->FormatEditText(x));
                else
                    table.AddNumber(col, f->ToDisplayUnits(x));
            } else {
                table.AddNumber(col, x);
            }
        }
    table.FitHeight();
    return table.GetTable();
}

// ---- the plots

void CDubininReportType::SetAxisTitles(CRSGraphAxisData& x, CRSGraphAxisData& y, int kind) const {
    // The distribution plot has a pore width axis and a distribution axis; both isotherm plots
    // share the other titles. For the Astakhov plot the x title includes the sample's exponent, so
    // it has to be set again when a new fit changes that.
    if (kind == kKindDistPlot) {
        const CStr unit = DubUnitLabel(SmallLength_T::Instance());
        x.m_title = sa::Label(kTxtDubAxisWidth, unit);
        y.m_title = sa::Label(kTxtDubAxisDistribution, unit);
        return;
    }
    const double exponent = kind == kKindAstakhovPlot ? SampleExponent() : 2.0;
    x.m_title =
        sa::Label(kTxtDubAxisTransformed, DubUnitLabel(GasInvRelativePressure_T::Instance()),
                  DubNumberText("%.4g", exponent));
    y.m_title = sa::Label(kTxtDubAxisLogQuantity, DubUnitLabel(GasAmountAdsorbed_T::Instance()));
}

// Splits the points of one data set between two curves: those used in the fit go to the curve
// itself, the rest to its linked curve, which can then carry another marker. The fitted line is
// attached to the main curve.
void CDubininReportType::FillTransformedCurves(CRSGraphCurveData& curve, int kind, size_t i) const {
    CRSGraphCurveData* linked = curve.GetLinked();
    // Clearing comes before any check, so a data set without a result loses the points of an
    // earlier call.
    DubClearColumns(&curve);
    DubClearColumns(linked);
    const bool radushkevich = kind == kKindRadushkevichPlot;
    // Overlays are drawn only if the sample has a result too, because the axis titles and the
    // exponent in them are the sample's.
    const qvx::SDubininResult* r = GetResult(0) && !IsSkipped(i) ? GetResult(i) : nullptr;
    qvx::CNumPolynomial line;
    if (r) {
        const size_t n = inputs[i] ? inputs[i]->x1.size() : 0;
        const std::vector<double>& xs = radushkevich ? r->drX : r->daX;
        const std::vector<uint16_t>& used = radushkevich ? r->drUsed : r->daUsed;
        std::vector<double> fitX, fitY, otherX, otherY;
        // The loop stops at the shortest of the vectors. The quantity is converted to the shown
        // unit, the transformed pressure is used as it is.
        for (size_t j = 0; j < n && j < xs.size() && j < used.size() && j < r->logQuantity.size();
             ++j) {
            const double y = DubToDisplay(GasLogAmountAdsorbed_T::Instance(), r->logQuantity[j]);
            (used[j] ? fitX : otherX).push_back(xs[j]);
            (used[j] ? fitY : otherY).push_back(y);
        }
        if (curve.GetColumn(0)) curve.GetColumn(0)->SetNumbers(fitX);
        if (curve.GetColumn(1)) curve.GetColumn(1)->SetNumbers(fitY);
        if (linked && linked->GetColumn(0)) linked->GetColumn(0)->SetNumbers(otherX);
        if (linked && linked->GetColumn(1)) linked->GetColumn(1)->SetNumbers(otherY);
        // The intercept is converted like the plotted points, otherwise the line would lie above
        // or below them by a constant. The slope does not change with the unit.
        if ((radushkevich ? r->drFitCount : r->daFitCount) > 0)
            line = qvx::CNumPolynomial::CNumPolynomialLinear(
                DLogVolumeAds::Formatter().ToDisplayUnits(radushkevich ? r->drIntercept
                                                                       : r->daIntercept),
                radushkevich ? r->drSlope : r->daSlope);
    }
    // Assigned in every case: without a fit, the empty polynomial replaces the line of an earlier
    // call.
    if (CRSGraphOverlayData* fit = curve.GetFitLine()) fit->m_curve = qvx::CNumPolyCurve(line);
}

// Puts the pore widths and the distribution of one data set into the curve, both in the units
// shown. For another kind of plot, a skipped data set or one without a result, the curve is left
// empty.
void CDubininReportType::FillPoreDistCurve(CRSGraphCurveData& curve, int kind, size_t i) const {
    DubClearColumns(&curve);
    if (kind != kKindDistPlot || IsSkipped(i)) return;
    const qvx::SDubininResult* r = GetResult(i);
    if (!r) return;
    const size_t n = inputs[i] ? inputs[i]->x1.size() : 0;
    std::vector<double> xs, ys;
    for (size_t j = 0; j < n && j < r->daWidth.size() && j < r->daDistribution.size(); ++j) {
        xs.push_back(DubToDisplay(SmallLength_T::Instance(), r->daWidth[j]));
        ys.push_back(DubToDisplay(SmallLength_Inv_T::Instance(), r->daDistribution[j]));
    }
    if (curve.GetColumn(0)) curve.GetColumn(0)->SetNumbers(xs);
    if (curve.GetColumn(1)) curve.GetColumn(1)->SetNumbers(ys);
}

// Draws one of the three plots from the slots. When the sample has no result or fewer than two
// points, a short text takes the place of the graph.
CReportDataItemBase* CDubininReportType::BuildPlot(int kind, CReportModel& model,
                                                   CReportTypeData& section, GADList& dataSets,
                                                   CReportDataItemBase* after) {
    const qvx::SDubininInput* sample = GetInput(0);
    if (!GetResult(0) || !sample || sample->x1.size() < 2) {
        CReportTextData* t = section.AddText();
        t->SetText(Text(kTxtDubTooFewPoints));
        t->SetRect({220, 0, kRight, 0}, true);
        SReportFont font = t->GetFont();
        font.m_usesDefaultStyle = true;
        font.m_defaultStyleSlot = 2;
        t->SetFont(font);
        DubPlace(t, after);
        return t;
    }
    const bool dist = kind == kKindDistPlot;
    const qvx::CPlotData& o = dist ? PoreDistPlot : static_cast<const qvx::CPlotData&>(IsoPlot);
    CReportGraphData* graph = section.AddGraph();
    // Below another item the graph is 20 units lower in height.
    graph->SetRect({kLeft, 0, kRight, after ? 630 : 650}, true);
    DubPlace(graph, after);
    graph->SetTitle(GetOutputTitle(kind));
    CRSGraphAxisData* x = graph->AddAxis(0, 1, CStr(u"X-Axis"));
    CRSGraphAxisData* y = graph->AddAxis(2, 2, CStr(u"Y-Axis"));
    SetAxisTitles(*x, *y, kind);
    // The limits of the distribution plot are stored in internal units and need conversion; those
    // of the isotherm plots are transformed pressures and are used as stored.
    const auto xLimit = [dist](double v) {
        return dist ? DubToDisplay(SmallLength_T::Instance(), v) : v;
    };
    // Only the x axis may run backwards; the y limits are passed on as they are.
    DubAxisRange(*x, o.m_xAuto != 0, xLimit(o.m_xMin), xLimit(o.m_xMax), true);
    // The distribution's range is a volume per length, as its curve.
    const auto yLimit = [dist](double v) {
        return dist ? DubToDisplay(DistributionUnit(), v)
                    : DLogVolumeAds::Formatter().ToDisplayUnits(v);
    };
    DubAxisRange(*y, o.m_yAuto != 0, yLimit(o.m_yMin), yLimit(o.m_yMax), false);
    graph->m_graphFlags = 2;

    const size_t sets = std::min<size_t>(dataSets.GetCount(), kSlots);
    for (size_t i = 0; i < sets; ++i) {
        // With the overlay switch off, the sample is the only data set drawn.
        if (i > 0 && o.m_fifth == 0) break;
        const GAD* d = dataSets.GetAt(i);
        const CStr title = d ? d->FormatTitle() : CStr();
        const auto index = static_cast<int>(i);
        if (!dist) {
            CRSGraphCurveData* curve =
                AddStyledCurve(*graph, model, title, 1, 2, index, 1, true, 0);
            curve->SetMarker(1);
            // The sample takes marker index 0 and overlay i takes i + 1, so the first overlay has
            // index 2 and index 1 is left out.
            if (CRSGraphCurveData* linked = curve->GetLinked())
                linked->SetMarker(static_cast<uint8_t>(
                    GetCurveMarker(static_cast<uint16_t>(i == 0 ? 0 : i + 1)) & 0xFF));
            FillTransformedCurves(*curve, kind, i);
            continue;
        }
        CRSGraphCurveData* curve = AddStyledCurve(*graph, model, title, 1, 2, index, 0, false, 0);
        const bool first = o.m_showFirst != 0, second = o.m_showSecond != 0;
        // Type 3 shows both curves, 2 the second alone and 1 the first alone. With neither
        // selected the type is 1 as well, but the curve is hidden just below.
        curve->SetGraphType(first && second ? 3 : second ? 2 : 1);
        if (first || second)
            curve->Show();
        else
            curve->Hide();
        FillPoreDistCurve(*curve, kind, i);
    }
    return graph;
}

// ---- interactive editor support

double CDubininReportType::SampleExponent() const {
    // The result's exponent, be it fitted or fixed. Before a calculation it is 2, so the editor's
    // conversions work from the beginning.
    const qvx::SDubininResult* r = GetResult(0);
    return r ? r->daExponent : 2.0;
}

// Maps a relative pressure to the x axis of the isotherm plots. With exponent 2, a pressure of
// 0.01 gives a base of 2 and an x of 4. Pressures below 1e-9, including 0, are raised to that
// value, which limits x to 9 * 9 = 81 and avoids the logarithm of zero.
double CDubininReportType::TransformPressure(double p, bool astakhov) const {
    const double n = astakhov ? SampleExponent() : 2.0;
    const double base = -std::log10(std::max(p, 1e-9));
    // A pressure at or above the saturation pressure lies at the axis' origin: a power of a
    // negative base would put it among the low pressures or nowhere.
    return base > 0 ? std::pow(base, n) : 0;
}

// The inverse of TransformPressure for pressures from 1e-9 to 1: with exponent 2, an x of 4 gives
// 10 to the power of -2, which is 0.01. A negative x is treated as 0 and gives 1, since a root of
// a negative number would yield no usable pressure.
double CDubininReportType::UntransformX(double x, bool astakhov) const {
    const double n = astakhov ? SampleExponent() : 2.0;
    return std::pow(10.0, -std::pow(std::max(x, 0.0), 1.0 / n));
}

// Sets up the axes and one curve without points per data set. RefreshEditorGraph fills them later
// and finds them by axis id and by curve position, so ids and order must stay as they are here.
void CDubininReportType::BuildEditorGraph(CReportGraphData& graph, CReportModel& model,
                                          GADList& dataSets, int fit) {
    const int kind = fit == kFitAstakhov ? kKindAstakhovPlot : kKindRadushkevichPlot;
    graph.SetTitle(GetOutputTitle(kind));
    CRSGraphAxisData* x = graph.AddAxis(0, 1, CStr(u"X-Axis"));
    CRSGraphAxisData* y = graph.AddAxis(2, 2, CStr(u"Y-Axis"));
    // The editor scales its axes to the points and ignores the limits chosen for the report's
    // plot.
    DubAxisRange(*x, true, 0, 0, false);
    DubAxisRange(*y, true, 0, 0, false);
    SetAxisTitles(*x, *y, kind);
    const int count = GetDataSetCount(dataSets);
    for (int i = 0; i < count; ++i) {
        const GAD* d = dataSets.GetAt(static_cast<size_t>(i));
        AddStyledCurve(graph, model, d ? d->FormatTitle() : CStr(), 1, 2, i, 1, true, 0);
    }
}

// Updates an existing graph after a new fit without rebuilding it. If the sample has no result the
// graph keeps its former content.
void CDubininReportType::RefreshEditorGraph(CReportGraphData& graph, GADList& dataSets,
                                            int fit) const {
    if (!GetResult(0)) return;
    const int kind = fit == kFitAstakhov ? kKindAstakhovPlot : kKindRadushkevichPlot;
    CRSGraphAxisData* x = DubFindAxis(graph, 1);
    CRSGraphAxisData* y = DubFindAxis(graph, 2);
    // The titles are renewed because a fitted Astakhov exponent may have changed.
    if (x && y) SetAxisTitles(*x, *y, kind);
    // The smallest of the three counts keeps the index valid for the data sets, the curves and the
    // slots.
    const size_t sets = std::min<size_t>({dataSets.GetCount(), graph.GetCurveCount(), kSlots});
    for (size_t i = 0; i < sets; ++i)
        if (CRSGraphCurveData* curve = graph.GetCurve(i)) FillTransformedCurves(*curve, kind, i);
}

// Adds the results of the chosen fit, or one row saying why there are none. The cases are tested
// from the general to the specific: no result, too few points measured, too few points within the
// fit range.
void CDubininReportType::AddResultRows(COptionTableBuilder& table, int fit) const {
    if (fit != kFitRadushkevich && fit != kFitAstakhov) return;
    const qvx::SDubininResult* r = GetResult(0);
    const qvx::SDubininInput* in = GetInput(0);
    if (!r || !in) {
        table.AddRowResRes(kTxtDubNoResults, kTxtDubNoResultsValue);
        return;
    }
    if (in->x1.size() < 2) {
        table.AddRow(CStr(), Text(kTxtDubTooFewPoints));
        return;
    }
    const bool astakhov = fit == kFitAstakhov;
    // Two points lie on a line exactly, so such a fit says nothing about its quality; at least
    // three fitted points are asked for.
    if ((astakhov ? r->daFitCount : r->drFitCount) <= 2) {
        table.AddRowResRes(kTxtDubNoResults, kTxtDubTooFewFitted);
        return;
    }
    const CStr volumeUnit = Text(kTxtDubUnitVolume);
    if (!astakhov) {
        table.AddValueRowRes(kTxtDubEnergy, 6, r->drEnergyKJPerMol, Text(kTxtDubUnitEnergy));
        table.AddFormattedRow(Text(kTxtDubCapacity), DVolumeAds(r->drV0));
        table.AddValueErrorRowRes(kTxtDubMicroporeVolume, 6, r->drMicroporeVolume,
                                  r->drMicroporeVolumeError, volumeUnit);
        table.AddValueRowRes(kTxtDubArea, 6, r->drSurfaceArea, Text(kTxtDubUnitArea));
        return;
    }
    const CStr lengthUnit = DubUnitLabel(SmallLength_T::Instance());
    // Same labels, digits and conversions as in BuildTable, so that the editor and the report show
    // equal numbers. A change in one place has to be made in the other.
    table.AddValueRowRes(kTxtDubEnergy, 6, r->daEnergyKJPerMol, Text(kTxtDubUnitEnergy));
    table.AddFormattedRow(Text(kTxtDubCapacity), DVolumeAds(r->daV0));
    table.AddValueErrorRowRes(kTxtDubMicroporeVolume, 6, r->daW0, r->daW0Error, volumeUnit);
    table.AddValueRowRes(kTxtDubArea, 6, r->daSurfaceArea, Text(kTxtDubUnitArea));
    table.AddValueRowRes(kTxtDubMeanWidth, 6,
                         DubToDisplay(SmallLength_T::Instance(), r->daMeanWidth), lengthUnit);
    table.AddValueRowRes(kTxtDubMaxDistribution, 6,
                         DubToDisplay(SmallLength_Inv_T::Instance(), r->daMaximum),
                         DubUnitLabel(DifferentialVolume_T::Instance()));
    table.AddValueRowRes(kTxtDubModeWidth, 6,
                         DubToDisplay(SmallLength_T::Instance(), r->daTwiceMode), lengthUnit);
}

// ---- the options report

CReportDataItemBase* CDubininReportType::AddReportSection(CReportTypeData& section,
                                                          CReportModel& model, bool show,
                                                          CReportDataItemBase* after) const {
    // Each section is placed below the previous one by passing last along, and the final one is
    // returned. Sections that are not selected leave it unchanged and so leave no gap.
    CReportDataItemBase* last = after;
    const bool astakhov = Flags[DUB_ASTAKHOV] != 0;
    COptionTableBuilder t = COptionTableBuilder::ConstructAfterFlagged(
        show, &section, last, Text(kTxtDubReportName), kLeft, kRight, model);
    t.AddYesNoRowRes(kTxtDubOptAstakhov, astakhov);
    t.AddYesNoRowRes(kTxtDubOptRadushkevich, Flags[DUB_RADUSHKEVICH] != 0);
    if (astakhov) {
        t.AddYesNoRowRes(kTxtDubOptFitExponent, Flags[DUB_OPTIMISE_EXPONENT] != 0);
        // The fixed exponent is listed only when it is in use, that is when the exponent is not
        // being fitted.
        if (!Flags[DUB_OPTIMISE_EXPONENT])
            t.AddValueRowRes(kTxtDubOptExponent, 4, Doubles[DUB_EXPONENT]);
    }
    t.AddRangeRow(Text(kTxtDubRadushkevichRange), DPressureRel(RadushkevichLow),
                  DPressureRel(RadushkevichHigh));
    t.AddRangeRow(Text(kTxtDubAstakhovRange), DPressureRel(AstakhovLow),
                  DPressureRel(AstakhovHigh));
    t.AddFormattedRow(Text(kTxtDubOptRangeLow), DPressureRel(pressureRange.GetLow()));
    t.AddFormattedRow(Text(kTxtDubOptRangeHigh), DPressureRel(pressureRange.GetHigh()));
    t.AddBlankRow();
    t.AddRowRes(kTxtDubOptAdsorbates, CStr());
    t.AddRow(CStr(), Text(kTxtDubOptAdsorbateHead));
    t.AddRowResRes(kTxtDubOptAdsorptive, kTxtDubOptAffinity);
    // Entries without a name are unused places in the fixed-size list and are left out.
    for (const AdsData& a : AdsParams.Entries())
        if (!a.m_name.IsEmpty()) t.AddValueRow(a.m_name, 5, a.m_value0);
    t.AddBlankRow();
    t.AddYesNoRowRes(kTxtDubOptTabular, Reports[DUB_TABULAR] != 0);
    t.AddYesNoRowRes(kTxtDubOptIsoPlot, Reports[DUB_ISO_PLOT] != 0);
    // Used twice, as the label of the yes/no row and as the title of the plot's own option table,
    // so it is built before the Astakhov check.
    const CStr distLabel = sa::Label(kTxtDubOptDistPlot, DubUnitLabel(BJHPoreDim_T::Instance()));
    if (astakhov) t.AddYesNoRow(distLabel, Reports[DUB_PORE_DIST_PLOT] != 0);
    t.FitHeight();
    last = t.GetTable();

    if (Reports[DUB_TABULAR]) last = Columns.AddReportSection(section, model, show, last);
    if (Reports[DUB_ISO_PLOT]) last = IsoPlot.AddReportSection(section, model, show, last);
    // The distribution plot's options are listed whenever it is selected, also while the
    // Astakhov method that draws it is off.
    if (Reports[DUB_PORE_DIST_PLOT]) {
        COptionTableBuilder p = COptionTableBuilder::ConstructAfterFlagged(
            show, &section, last, distLabel, kLeft, kRight, model);
        const CStr xUnit = DubUnitLabel(SmallLength_T::Instance());
        const CStr yUnit = DubUnitLabel(DifferentialVolume_T::Instance());
        const auto& o = PoreDistPlot;
        p.AddYesNoRowRes(kTxtDubOptFirstCurve, o.m_showFirst != 0);
        p.AddYesNoRowRes(kTxtDubOptSecondCurve, o.m_showSecond != 0);
        p.AddYesNoRowRes(kTxtDubOptOverlay, o.m_fifth != 0);
        p.AddYesNoRowRes(kTxtDubOptAutoX, o.m_xAuto != 0);
        // The limits are stored in internal units. They are converted as in BuildPlot, so the
        // listed range agrees with the axis drawn.
        if (!o.m_xAuto)
            p.AddRow(Text(kTxtDubOptRangeX),
                     DubPlainRange(1, DubToDisplay(SmallLength_T::Instance(), o.m_xMin),
                                   DubToDisplay(SmallLength_T::Instance(), o.m_xMax), xUnit));
        p.AddYesNoRowRes(kTxtDubOptAutoY, o.m_yAuto != 0);
        if (!o.m_yAuto)
            p.AddRow(Text(kTxtDubOptRangeY),
                     DubPlainRange(4, DubToDisplay(DistributionUnit(), o.m_yMin),
                                   DubToDisplay(DistributionUnit(), o.m_yMax), yUnit));
        p.FitHeight();
        last = p.GetTable();
    }
    return last;
}

// ---- reflected description

namespace {

// "X (Y)" or "X (Y, Z)" of resource texts.
CStr DubMetaCaption(unsigned main, std::initializer_list<unsigned> qualifiers) {
    // Caption returns a function that composes the text; it is called at once because a string is
    // needed here.
    return sa::meta::Caption({main}, qualifiers)();
}

constexpr unsigned kTxtDubMetaNone = 3433;

// Names an element of Flags by its index; the description of the array calls it per element. An
// index without a name gets the neutral text.
CStr DubininFlagText(size_t value) {
    switch (value) {
        case DUB_ASTAKHOV:
            return Text(8789);
        case DUB_RADUSHKEVICH:
            return Text(8790);
        case DUB_OPTIMISE_EXPONENT:
            return DubMetaCaption(8789, {3637});
        default:
            return Text(kTxtDubMetaNone);
    }
}

CStr DubininReportText(size_t value) {
    switch (value) {
        case DUB_TABULAR:
            return Text(3567);
        case DUB_ISO_PLOT:
            return DubMetaCaption(3580, {3579});
        case DUB_PORE_DIST_PLOT:
            return DubMetaCaption(8815, {3581});
        case DUB_SUMMARY:
            return Text(3578);
        default:
            return Text(kTxtDubMetaNone);
    }
}

CStr DubininDoubleText(size_t value) {
    return Text(value == DUB_EXPONENT ? 3638 : kTxtDubMetaNone);
}

// The parameter is the value stored in a slot, not the slot's index as in the functions above, so
// codes beyond the known columns can arrive and fall to the default.
CStr DubininColumnText(int value) {
    switch (value) {
        case DUB_COL_NONE:
            return Text(3590);
        case DUB_COL_REL_PRESSURE:
            return DubMetaCaption(3514, {3543});
        case DUB_COL_ABS_PRESSURE:
            return DubMetaCaption(3514, {3544});
        case DUB_COL_QUANTITY:
            return Text(8804);
        case DUB_COL_LOG_QUANTITY:
            return DubMetaCaption(8804, {3593});
        case DUB_COL_TRANSFORMED:
            return Text(8820);
        case DUB_COL_DISTRIBUTION:
            return DubMetaCaption(8777, {3581});
        case DUB_COL_PORE_WIDTH:
            return Text(8821);
        default:
            return Text(kTxtDubMetaNone);
    }
}

}  // namespace

void RegisterDubininDescriptions() {
    // Constructing a report calls this each time. The local static makes the registration run
    // once, and the language guarantees that also when several threads arrive together.
    static const bool registered = [] {
        using namespace sa::meta;
        RegisterAdsParametersDescriptions();
        // The six codes belong to the column array's base part, each shown by the column it
        // names.
        NMeta::RegisterType(
            typeid(CDUBColumnArray),
            NMeta::MakeRecordDesc({NMeta::SMemberInfo{
                [](const NMeta::SMemberDesc& d, NMeta::STypeValue& node) -> NMeta::STypeValue& {
                    // Adds an unnamed node for the base part and hangs the array of codes below
                    // it. The object pointer in d is already the address of the first code,
                    // supplied by the last function of this member, so count and element size are
                    // enough to walk through the values.
                    auto base = std::make_unique<NMeta::STypeValue>(CStr(), CStr(), d.getter);
                    DescribeArrayOf(CDUBColumnArray::kCount, sizeof(uint16_t),
                                    Describe16(DubininColumnText))(
                        NMeta::SMemberDesc{d.object, Caption({3589})}, *base);
                    node.m_second.push_back(std::move(base));
                    return node;
                },
                {},
                [](const void* o) -> const void* {
                    return static_cast<const CDUBColumnArray*>(o)->codes.data();
                }}}));
        NMeta::RegisterType(
            typeid(CDubXIsoPlotData),
            NMeta::MakeRecordDesc({NMeta::SMemberInfo{
                DescribeBase(typeid(qvx::CPlotData)), {}, [](const void* o) -> const void* {
                    // The pointer arrives without a type and must first be cast to the class it
                    // really points to. The second cast then finds the base part, wherever it lies
                    // in the object.
                    return static_cast<const qvx::CPlotData*>(
                        static_cast<const CDubXIsoPlotData*>(o));
                }}}));
        using R = CDubininReportType;
        const auto rel = DescribeFormatted(DPressureRel::Formatter());
        // The counts 3, 4 and 1 are written out and must match the sizes of Flags, Reports and
        // Doubles: a larger number would read past the array, a smaller one would hide elements.
        return NMeta::RegisterType(
            typeid(R),
            NMeta::MakeRecordDesc(
                {Member(DescribeArrayOf(3, sizeof(uint16_t), Describe16(), DubininFlagText),
                        Caption({3561}), &R::Flags),
                 Member(DescribeArrayOf(4, sizeof(uint16_t), Describe16(), DubininReportText),
                        Caption({3564}), &R::Reports),
                 Member(DescribeArrayOf(1, sizeof(double), DescribeDouble(), DubininDoubleText),
                        Caption({3475}), &R::Doubles),
                 Member(DescribeNested(typeid(qvx::CPlotData)), Caption({3569}, {8815, 3581}),
                        &R::PoreDistPlot),
                 Member(DescribeNested(typeid(CDubXIsoPlotData)), Caption({3569}, {3580, 3579}),
                        &R::IsoPlot),
                 Member(rel, Caption({3514}, {3549, 8790}), &R::RadushkevichLow),
                 Member(rel, Caption({3514}, {3550, 8790}), &R::RadushkevichHigh),
                 Member(rel, Caption({3514}, {3549, 8789}), &R::AstakhovLow),
                 Member(rel, Caption({3514}, {3550, 8789}), &R::AstakhovHigh),
                 Member(DescribeNested(typeid(CDUBColumnArray)), Caption({3589}), &R::Columns),
                 Member(DescribeNested(typeid(AdsParameters)), Caption({3468}), &R::AdsParams),
                 Member(DescribeNested(typeid(CPressureRange)), Caption({3566}, {3514}),
                        &R::pressureRange)},
                Caption({kTxtDubReportName})));
    }();
    (void)registered;
}

const CUnitsType& CDubininReportType::DistributionUnit() {
    // One place for the unit of the distribution's y limits, used by both the plot and the options
    // listing, so the two convert the stored limits alike.
    return DifferentialVolume_T::Instance();
}
