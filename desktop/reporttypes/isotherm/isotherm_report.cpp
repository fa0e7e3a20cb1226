/*
 * Prepares, draws and checks the isotherm report of a sample and its overlays. Settings come from
 * ReadData or from a converter of old layouts; DoPlotReport then caches the points of each data
 * set, collects warnings and notes which sets to skip. PresentOutputs turns the settings and those
 * results into the list of pages, and GetDefaultTitle and GenerateReport take an index into that
 * list, so DoPlotReport has to run before either. The table and plots read the same caches and
 * scale quantities through GetQuantityFactor. The four data checks are separate: they look at the
 * first data set alone and return true for a failure.
 */
#include "desktop/reporttypes/isotherm/isotherm_report.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/core/formatted_value.h"
#include "desktop/gas/adsorptive_data.h"
#include "desktop/gas/adsorptive_values.h"
#include "desktop/gas/psat_vs_t_dc.h"
#include "desktop/records/file_spec.h"
#include "desktop/report/base_report.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_options.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/sa_values.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/legacy_record.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"

using sa::kLeft;
using sa::kRight;
using sa::Text;

namespace {

// Given to number cells that have no value in a row, such as the pressures in a row that holds a
// logged Po alone.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// cm3 STP of one mole of gas.
constexpr double kMolarVolume = 22414;

CStr Format(unsigned id, const CStr& a) {
    CWideFormat f = LoadFormat(id);
    f % a.ToWide();
    return CStr(f);
}

// Puts a version byte in front of the plot's own data. ReadPlot has to take that byte off again,
// or all later fields of the stream would be read one byte out of place.
bool WritePlot(COutStream& out, const qvx::CPlotData& plot) {
    out.PutU8(qvx::CPlotData::kVersion);
    return plot.WriteData(out);
}

bool ReadPlot(CInStream& in, qvx::CPlotData& plot) {
    in.GetU8();
    return plot.ReadData(in) && in.Ok();
}

// Plot kind of each plot output and the plot options that go with it.
struct SPlotOutput {
    int output;
    int kind;
    size_t options;
    unsigned title;
};
// Joins each plot output to its plot kind, its entry in `plotOptions` and its title. The order
// here is also the order of the plot pages. The table is not listed, so PlotOf gives null for it
// and callers have to deal with the table first.
constexpr SPlotOutput kPlots[] = {
    {CIsothermReportType::kLinearRelative, CIsothermReportType::kKindLinearRelative, 0,
     kTxtIsoPlotLinearRel},
    {CIsothermReportType::kLogRelative, CIsothermReportType::kKindLogRelative, 1,
     kTxtIsoPlotLogRel},
    {CIsothermReportType::kLinearAbsolute, CIsothermReportType::kKindLinearAbsolute, 2,
     kTxtIsoPlotLinearAbs},
    {CIsothermReportType::kLogAbsolute, CIsothermReportType::kKindLogAbsolute, 3,
     kTxtIsoPlotLogAbs},
    {CIsothermReportType::kPressureComposition, CIsothermReportType::kKindComposition, 4,
     kTxtIsoPlotComposition},
};

const SPlotOutput* PlotOf(int output) {
    for (const SPlotOutput& p : kPlots)
        if (p.output == output) return &p;
    return nullptr;
}

CGasAdsCollectedData* CollectedOf(const GAD& d) {
    return d.GetSample() ? d.GetSample()->GetCollectedData() : nullptr;
}

// The saturation pressures the analysis adsorptive's table covers, from its first to its last
// point (both 0 for an empty table); false when the sample has no analysis conditions.
bool PsatLimitsOf(const GAD& d, double& low, double& high) {
    // Both limits are left untouched when the sample or its conditions are missing, so the
    // caller's starting values stay in force.
    const auto* conditions = d.GetSample() ? dynamic_cast<const CGasAdsAnalysisCond*>(
                                                 d.GetSample()->GetPart(kSubsetAnalysisConditions))
                                           : nullptr;
    if (!conditions) return false;
    const qvx::CPsatVsTDC& table = conditions->AdsorptivePart(0).Data().psatVsT;
    low = high = 0;
    if (table.GetCount() > 0) {
        const double first = table.GetPsatAt(0), last = table.GetPsatAt(table.GetCount() - 1);
        // The table may run up or down in pressure; taking the smaller and the larger end gives
        // the limits either way.
        low = std::min(first, last);
        high = std::max(first, last);
    }
    return true;
}

// Returns 0 when the sample or its information is missing; CheckDesorption then puts 1 in its
// place before dividing.
double MassOf(const GAD& d) {
    if (!d.GetSample()) return 0;
    const auto* info = dynamic_cast<const CSampleInformationBase*>(
        d.GetSample()->GetPart(kSubsetSampleInformation));
    return info ? info->GetMass() : 0;
}

}  // namespace

CIsothermReportType::CIsothermReportType() : CReportType(0) {
    SetDefaults();
}

CIsothermReportType::CIsothermReportType(CCoordSubset* parent) : CReportType(parent, 0) {
    SetDefaults();
}

CStr CIsothermReportType::GetTitle() const {
    return Text(kTxtIsoTitle);
}

CStr CIsothermReportType::GetReportName() const {
    return Text(kTxtIsoName);
}

namespace {

// The old layouts keep their report settings as single bytes: a flag is widened as a signed
// byte into its 16-bit switch.
uint16_t OldIsoFlag(const CLegacyRecord& r, size_t at) {
    // The sign is carried over: 1 stays 1 and 0xFF becomes 0xFFFF. A nonzero byte stays nonzero,
    // which is what the tests of the switches depend on.
    return static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(r.U8(at))));
}

// An old plot-style byte: 0 drew both curve styles, 2 the first only, 1 the second only, any
// other value neither.
void ApplyOldPlotStyle(qvx::CPlotData& plot, uint8_t style) {
    plot.m_showFirst = (style == 0 || style == 2) ? 1 : 0;
    plot.m_showSecond = (style == 0 || style == 1) ? 1 : 0;
}

// Four reals: x minimum, x maximum, y minimum, y maximum; a zero pair scales that axis itself.
void ApplyOldIsoRanges(qvx::CPlotData& plot, const CLegacyRecord& r, size_t at) {
    plot.ImportOldRanges(r.F32(at), r.F32(at + 4), r.F32(at + 8), r.F32(at + 12));
}

// Translates three old record layouts into the settings of the report it points to. The byte
// positions are those of the old records and differ from layout to layout. The converter does not
// own the report, which has to outlive it.
class COldIsoReportConverter : public COldReportConverter {
public:
    explicit COldIsoReportConverter(CIsothermReportType* report)
        : COldReportConverter(report), m_iso(report) {}

    void ConvertLayout1(CStr&, const CLegacyRecord& record) override {
        auto& out = m_iso->reportOutputs;
        out[CIsothermReportType::kTabular] = 1;
        // The 16-bit field is reduced to a plain 0 or 1 here, unlike the bytes that OldIsoFlag
        // widens.
        out[CIsothermReportType::kLinearRelative] = record.U16(8464) != 0 ? 1 : 0;
        out[CIsothermReportType::kLogRelative] = 0;
        m_iso->isothermBranches = {1, 1};
        qvx::CPlotData& plot = m_iso->plotOptions[0];
        plot.m_showFirst = plot.m_showSecond = 1;
        // This layout brings no ranges along, so both axes are set to scale themselves.
        plot.m_xAuto = plot.m_yAuto = 1;
        plot.m_fifth = 0;
    }
    void ConvertLayout2(CStr&, const CLegacyRecord& block, const CStr&) override {
        auto& out = m_iso->reportOutputs;
        out[CIsothermReportType::kTabular] = OldIsoFlag(block, 36);
        out[CIsothermReportType::kLinearRelative] = OldIsoFlag(block, 37);
        // This byte works the other way round from its neighbours: 0 switches the logarithmic plot
        // on.
        out[CIsothermReportType::kLogRelative] = block.U8(47) == 0 ? 1 : 0;
        out[CIsothermReportType::kLinearAbsolute] = 0;
        out[CIsothermReportType::kLogAbsolute] = 0;
        out[CIsothermReportType::kPressureComposition] = 0;
        m_iso->isothermBranches = {1, 0};
        ApplyOldPlotStyle(m_iso->plotOptions[0], block.U8(64));
        // The old layout has one set of ranges, and the linear and the logarithmic plot both take
        // it. The four reals fill bytes 48 to 63, directly before the style byte at 64.
        ApplyOldIsoRanges(m_iso->plotOptions[0], block, 48);
        ApplyOldIsoRanges(m_iso->plotOptions[1], block, 48);
        m_iso->plotOptions[0].m_fifth = 0;
    }
    void ConvertLayout3(CStr&, const CLegacyRecord& block, const CStr&) override {
        auto& out = m_iso->reportOutputs;
        out[CIsothermReportType::kTabular] = OldIsoFlag(block, 25);
        out[CIsothermReportType::kLinearRelative] = OldIsoFlag(block, 26);
        out[CIsothermReportType::kLogRelative] = 0;
        out[CIsothermReportType::kLinearAbsolute] = 0;
        out[CIsothermReportType::kLogAbsolute] = 0;
        out[CIsothermReportType::kPressureComposition] = 0;
        // 0 stands for adsorption alone, 1 for desorption alone and 2 for both; another value
        // switches both branches off.
        const uint8_t branches = block.U8(50);
        m_iso->isothermBranches[CIsothermReportType::kAdsorptionBranch] =
            (branches == 0 || branches == 2) ? 1 : 0;
        m_iso->isothermBranches[CIsothermReportType::kDesorptionBranch] =
            (branches == 1 || branches == 2) ? 1 : 0;
        ApplyOldPlotStyle(m_iso->plotOptions[0], block.U8(51));
        // The four reals fill bytes 34 to 49, directly before the branch byte at 50 and the style
        // byte at 51.
        ApplyOldIsoRanges(m_iso->plotOptions[0], block, 34);
        m_iso->plotOptions[0].m_fifth = 0;
    }

private:
    CIsothermReportType* m_iso;
};

}  // namespace

// The converter writes straight into this report, so it must not be used after the report is gone.
std::unique_ptr<COldReportConverter> CIsothermReportType::CreateOldConverter() {
    return std::make_unique<COldIsoReportConverter>(this);
}

// The absolute plots are always switched on, while the two relative plots follow the byte handed
// in. The interactive graph follows it too: 0 opens it on absolute pressure, any other value on
// relative pressure.
void CIsothermReportType::ApplyOldFamilyDefaults(uint8_t relative) {
    tabularOptions = {0, 0, 0};
    reportOutputs[kTabular] = 1;
    isothermBranches = {1, 1};
    reportOutputs[kLinearRelative] = relative;
    reportOutputs[kLogRelative] = relative;
    reportOutputs[kLinearAbsolute] = 1;
    reportOutputs[kLogAbsolute] = 1;
    reportOutputs[kPressureComposition] = 0;
    interactivePlotType = relative == 0 ? kAbsolutePressure : kRelativePressure;
}

void CIsothermReportType::ImportOldIsothermSettings(const CLegacyRecord& record) {
    ApplyOldFamilyDefaults(record.U8(CReportOptionsBase::kOldFamilyRelativeAt));
}

std::unique_ptr<CReportTypeBase> CIsothermReportType::CreateInstance(CCoordSubset* parent) const {
    return std::make_unique<CIsothermReportType>(parent);
}

void CIsothermReportType::SetDefaults() {
    for (qvx::CPlotData& p : plotOptions) p.SetDefaults();
    isothermBranches = {1, 1};
    reportOutputs = {1, 1, 1, 1, 1, 1};
    tabularOptions = {1, 0, 0};
    quantityBasis = kPerMass;
    interactivePlotType = 0;
}

uint32_t CIsothermReportType::GetDataSize() const {
    // The fields WriteData puts after the plots take 6 + 2 + 8 + 4 + 12 + 8 + 2 = 42 of these 43
    // bytes. A field added to WriteData has to be counted here as well.
    uint32_t size = 43;
    for (const qvx::CPlotData& p : plotOptions) size += static_cast<uint32_t>(p.GetDataSize());
    return size;
}

// The order of the calls is the stored format, and ReadData takes the fields in the same order for
// the newest versions. A new field belongs at the end, with a higher version number. Returns 0 as
// soon as a plot cannot be written.
uint16_t CIsothermReportType::WriteData(COutStream& out) const {
    for (const qvx::CPlotData& p : plotOptions)
        if (!WritePlot(out, p)) return 0;
    for (uint16_t v : tabularOptions) out.PutU16(v);
    out.PutU16(quantityBasis);
    out.PutF64(enteredSurfaceArea);
    for (uint16_t v : isothermBranches) out.PutU16(v);
    for (uint16_t v : reportOutputs) out.PutU16(v);
    out.PutF64(molecularWeight);
    out.PutU16(interactivePlotType);
    return 1;
}

// Reads every version from 1 up to the current one. Fields that an older version does not store
// must not be read, as each extra read would shift all that follow; several of them are given
// defaults instead. A result of 0 means failure, and by then some settings may already have been
// overwritten.
uint16_t CIsothermReportType::ReadData(CInStream& in) {
    const uint8_t v = GetVersionByte();
    if (v < 1 || v > kVersion) return 0;
    if (v < 7 && !SkipOldReportHeader(in)) return 0;
    // Any nonzero switch becomes 1. The comparison with 1 in the branch for version 1 depends on
    // this.
    auto flag = [&in]() { return static_cast<uint16_t>(in.GetU16() != 0 ? 1 : 0); };
    // Versions 1 and 2 have neither absolute plots nor table options nor a quantity basis.
    if (v < 3) {
        plotOptions[2].SetDefaults();
        plotOptions[3].SetDefaults();
        tabularOptions = {1, 0, 0};
        quantityBasis = kPerMass;
        reportOutputs[kLinearAbsolute] = reportOutputs[kLogAbsolute] = 0;
    }
    if (v < 4) plotOptions[4].SetDefaults();
    if (v == 1) {
        // Has to be read even when the linear plot is switched off, as the plot data follow it in
        // the stream.
        const uint16_t scale = in.GetU16();
        if (!ReadPlot(in, plotOptions[0])) return 0;
        isothermBranches[0] = flag();
        isothermBranches[1] = flag();
        reportOutputs[kTabular] = flag();
        reportOutputs[kLinearRelative] = flag();
        reportOutputs[kLogRelative] = 0;
        plotOptions[1].SetDefaults();
        // A plot drawn on a logarithmic scale then is the logarithmic plot now.
        if (reportOutputs[kLinearRelative] == 1 && scale == 0) {
            reportOutputs[kLinearRelative] = 0;
            reportOutputs[kLogRelative] = 1;
            // The ranges and styles move along with the plot, so the logarithmic plot looks as the
            // old one did.
            plotOptions[1] = plotOptions[0];
        }
    } else {
        // Version 2 stores 2 plots, version 3 stores 4 and later ones 5. The number of outputs
        // grows likewise, from 3 through 5 to 6.
        const size_t plots = v >= 4 ? 5 : (v >= 3 ? 4 : 2);
        for (size_t i = 0; i < plots; ++i)
            if (!ReadPlot(in, plotOptions[i])) return 0;
        if (v >= 3) {
            tabularOptions[0] = flag();
            tabularOptions[1] = flag();
            if (v >= 4) tabularOptions[2] = flag();
            // A basis above the highest known one is pulled down to that one, so later code meets
            // no unknown value.
            quantityBasis = std::min<uint16_t>(in.GetU16(), kPerEnteredArea);
            const double area = in.GetF64();
            // A stored area that is negative, infinite or not a number is dropped and the present
            // one stays. The field has been read either way, so the stream keeps its place.
            if (std::isfinite(area) && area >= 0) enteredSurfaceArea = area;
        }
        isothermBranches[0] = flag();
        isothermBranches[1] = flag();
        const size_t outputs = v == 2 ? 3 : (v == 3 ? 5 : 6);
        for (size_t i = 0; i < outputs; ++i) reportOutputs[i] = flag();
        if (v >= 4) {
            const double m = in.GetF64();
            // Zero is refused here, unlike for the area: a molecular weight of 0 would make every
            // weight percentage 0.
            if (std::isfinite(m) && m > 0) molecularWeight = m;
        }
    }
    interactivePlotType = v >= 5 ? std::min<uint16_t>(in.GetU16(), 2) : 0;
    readFromOldVersion = v < 6;
    // A stream that ran out part of the way is noticed here, as the single reads above are not
    // tested one by one.
    return in.Ok() ? 1 : 0;
}

// ---- preparation

SIsothermDataSet CIsothermReportType::MakeDataSet(const GAD& d) const {
    SIsothermDataSet s;
    s.multiCycle = d.HasCycles();
    s.desorptionStart = static_cast<uint16_t>(d.GetBranchStart(false));
    // A multi-cycle set takes all its points; any other takes the points selected for this report
    // within the set's range, both branches in one list. Relative and absolute pressures are
    // filled by matching calls, so index k is the same point in both lists.
    if (s.multiCycle) {
        d.GetAllPoints(s.relative, s.absolute);
    } else {
        d.SelectPoints(s.relative, GAD::kRelative, kCodeIsotherm, d.m_range, GAD::kBothBranches,
                       false);
        d.SelectPoints(s.absolute, GAD::kAbsolute, kCodeIsotherm, d.m_range, GAD::kBothBranches,
                       false);
    }
    // The branches are counted on the absolute pressures. AddBranchCurve uses these counts to cut
    // the joint lists: the adsorption points from the front, the desorption points from the end.
    CXYPoints branch;
    d.SelectPoints(branch, GAD::kAbsolute, kCodeIsotherm, d.m_range, GAD::kAdsorption, false);
    s.adsorptionCount = static_cast<uint16_t>(branch.size());
    branch.clear();
    d.SelectPoints(branch, GAD::kAbsolute, kCodeIsotherm, d.m_range, GAD::kDesorption, false);
    s.desorptionCount = static_cast<uint16_t>(branch.size());
    s.hasAdsorption = !s.relative.empty() && s.adsorptionCount != 0;
    return s;
}

// A plot counts when its output is switched on and the `m_fifth` of its options is set as well;
// the output switch alone is not enough.
bool CIsothermReportType::IsAnyGraphSelected() const {
    for (const SPlotOutput& p : kPlots)
        if (reportOutputs[static_cast<size_t>(p.output)] && plotOptions[p.options].m_fifth)
            return true;
    return false;
}

bool CIsothermReportType::OpenInteractiveEditor(QWidget* parent, void* context,
                                                std::shared_ptr<GADList> dataSets, int index) {
    // Index 0 is offered to the shared editor first and falls back to the base class when that
    // declines. The data sets are moved away only in the fallback, after the first call has used
    // them.
    if (index == 0 && sa::OpenInteractiveEditor(*this, parent, dataSets)) return true;
    return CReportType::OpenInteractiveEditor(parent, context, std::move(dataSets), index);
}

// Prepares the caches and messages that the pages are built from. A fault in the first data set
// ends the run with false, since there is nothing to report on; a fault in an overlay only marks
// that set as skipped. `hasMessages` is set for real warnings and not for headings or notes, so a
// quiet run gets no page of messages.
bool CIsothermReportType::DoPlotReport(GADList& list, int count) {
    if (count <= 0 || count > 65535 || list.GetCount() == 0) {
        AddError(CStr(u"1056-  INTERNAL: no GADs in CIsothermReportType::DoPlotReport."));
        hasMessages = true;
        AddNoDataError();
        return false;
    }
    hasMessages = false;
    skipDataSet.fill(false);
    anyBranchShown = false;
    for (int i = 0; i < count; ++i) {
        const size_t n = static_cast<size_t>(i);
        const GAD* d = list.GetAt(n);
        // A place in the list without a data set falls back to the first one.
        if (!d) d = list.GetAt(0);
        if (i == 0) {
            const CStr heading = Text(kTxtPrimaryNote);
            // The last heading is remembered across runs, so that repeating the preparation does
            // not add the same line again.
            if (heading != m_lastPrimaryNote) {
                AddError(heading);
                m_lastPrimaryNote = heading;
            }
        } else {
            const CStr heading = Text(kTxtOverlayNote) + d->GetSampleFileSpec().GetCompactPath(54);
            if (std::find(m_overlayNotes.begin(), m_overlayNotes.end(), heading) ==
                m_overlayNotes.end()) {
                AddErrorRes(kTxtOverlayHeading);
                AddError(heading);
                // The heading is stored in the first empty slot. Once all slots are taken it is
                // still added to the messages but no longer remembered.
                for (CStr& slot : m_overlayNotes)
                    if (slot.IsEmpty()) {
                        slot = heading;
                        break;
                    }
            }
        }
        // Sets beyond the size of the cache array get a heading but no cache, so they are not
        // checked; AddPlot stops at the same bound.
        if (n >= caches.size()) continue;
        caches[n] = std::make_unique<SIsothermDataSet>(MakeDataSet(*d));
        const SIsothermDataSet& s = *caches[n];
        // Stays true once a set has shown a branch. Desorption counts from two points up, the same
        // limit AddBranchCurve uses before it draws a curve.
        anyBranchShown =
            anyBranchShown || isothermBranches[0] || (isothermBranches[1] && s.desorptionCount > 1);
        if (!s.hasAdsorption) {
            AddErrorRes(kTxtIsoNoAdsorption);
            hasMessages = true;
            if (i == 0) {
                AddErrorRes(kTxtIsoFirstFailed);
                return false;
            }
            // The cache stays filled, so this mark is what keeps AddPlot from drawing the set.
            skipDataSet[n] = true;
            continue;
        }
        // Negative pressures among the points shown.
        bool negative = false;
        size_t first = 0, last = s.absolute.size();
        bool examine = true;
        // Limits the search to what is drawn. With 40 points, 15 of them desorption: both branches
        // look at 0 to 39, adsorption alone at its own count from the front, desorption alone at
        // 25 to 39. Desorption alone with fewer than two points draws nothing and is not examined.
        if (isothermBranches[0]) {
            if (!isothermBranches[1]) last = std::min<size_t>(s.adsorptionCount, last);
        } else if (s.desorptionCount >= 2) {
            first = last - std::min<size_t>(s.desorptionCount, last);
        } else {
            examine = false;
        }
        for (size_t k = first; examine && k < last; ++k)
            if (s.absolute[k].x < 0) negative = true;
        if (!examine) continue;
        CStr text;
        if (negative) text = text + Text(kTxtIsoNegativePressure);
        double shift = 0;
        const double z = d->GetCompressibilityAtTop(shift);
        // Written as a negation so that a value that is not a number is also reported.
        if (!(z > 0)) {
            // The shift is compared as text: one too small to change the edited digits looks like
            // 0 to the user and is not mentioned.
            text = text + Text(kTxtIsoNoCompressibility);
        } else if (shift != 0 && DBathTemp(shift).FormatEdit() != DBathTemp(0).FormatEdit()) {
            text = text +
                   Format(kTxtIsoTemperatureShift, DBathTemp(shift).FormatDisplay() + CStr(u" ") +
                                                       DBathTemp(shift).GetUnitsText());
        }
        // One note tells that all is well, and it is not repeated while the text stays the same.
        // It does not count as a message.
        if (text.IsEmpty()) {
            const CStr quiet = Text(kTxtOverlayCalculated);
            if (quiet != m_lastQuietNote) {
                AddError(quiet);
                m_lastQuietNote = quiet;
            }
        } else {
            AddError(text);
            hasMessages = true;
        }
    }
    bool plotSelected = false;
    for (const SPlotOutput& p : kPlots)
        if (reportOutputs[static_cast<size_t>(p.output)]) plotSelected = true;
    if (plotSelected && !anyBranchShown) {
        AddError(
            CStr(u"1055-  INTERNAL: Neither the adsorption nor desorption isotherm is selected for "
                 u"plotting."));
        hasMessages = true;
    }
    // Overlay samples chosen in the report options are drawn only on the plots whose overlay
    // switch is on. With none on, the run says so and names the switch: a reader would take
    // plots of the sample alone for the whole choice.
    if (!interactive && plotSelected && list.GetCount() > 1 && count <= 1) {
        AddErrorRes(kTxtIsoOverlaysNotDrawn);
        hasMessages = true;
    }
    // With quantities per area each set needs an area from its own report. Sets without one are
    // named here, apart from those already reported as skipped.
    if (quantityBasis != kPerMass && IsAnyGraphSelected()) {
        AddErrorRes(kTxtOverlayHeading);
        for (size_t i = 0; i < list.GetCount() && i < skipDataSet.size(); ++i) {
            double factor = 0;
            if (skipDataSet[i] || GetQuantityFactor(list, i, factor)) continue;
            AddError(Text(kTxtIsoNoFactor) + list.GetAt(i)->GetSampleFileSpec().GetCompactPath(54));
            hasMessages = true;
        }
    }
    return true;
}

// Gives the number that turns a quantity per gram into the chosen basis. This report decides
// whether an area is used at all; the data set's own isotherm report decides which area. Example:
// 200 m²/g gives 1 / 200 = 0.005, so 100 cm³/g becomes 0.5 cm³/m². False means that no area basis
// was found for the set.
bool CIsothermReportType::GetQuantityFactor(const GADList& list, size_t n, double& factor) const {
    factor = 0;
    if (quantityBasis == kPerMass) {
        factor = 1;
        return true;
    }
    const GAD* d = list.GetAt(n);
    if (!d) return false;
    const auto* own = dynamic_cast<const CIsothermReportType*>(d->FindReportType(kCodeIsotherm));
    if (!own) return false;
    double area = 0;
    if (own->quantityBasis == kPerEnteredArea) {
        area = own->enteredSurfaceArea;
    } else if (own->quantityBasis == kPerBETArea) {
        auto* bet = dynamic_cast<CBETReportType*>(d->FindReportType(kCodeBet));
        if (!bet) return false;
        area = bet->CalcSurfaceArea(*d);
    } else {
        // The set's own report is per gram, so it names no area to divide by.
        return false;
    }
    // An area of 0 or less leaves the factor at 0 rather than dividing by it; the result is still
    // true, so callers cannot take true to mean a positive factor.
    if (area > 0) factor = 1 / area;
    return true;
}

double CIsothermReportType::GetMolecularWeight(const GADList& dataSets, size_t n) const {
    // The sample's own adsorptive (argon, carbon dioxide, ...); the option only stands in for an
    // adsorptive that has no molecular weight.
    const GAD* d = dataSets.GetAt(n);
    const auto* conditions = d && d->GetSample()
                                 ? dynamic_cast<const CGasAdsAnalysisCond*>(
                                       d->GetSample()->GetPart(kSubsetAnalysisConditions))
                                 : nullptr;
    const double own = conditions ? conditions->AdsorptivePart(0).Data().molecularWeight : 0;
    return std::isfinite(own) && own != 0 ? own : molecularWeight;
}

// ---- outputs

std::vector<int> CIsothermReportType::PresentOutputs() const {
    std::vector<int> out;
    if (hasMessages) out.push_back(-1);
    if (reportOutputs[kTabular]) out.push_back(kTabular);
    for (const SPlotOutput& p : kPlots)
        if (reportOutputs[static_cast<size_t>(p.output)] && anyBranchShown) out.push_back(p.output);
    return out;
}

int CIsothermReportType::GetSelectedOutputCount() const {
    return static_cast<int>(PresentOutputs().size());
}

CStr CIsothermReportType::GetDefaultTitle(int output) const {
    const std::vector<int> present = PresentOutputs();
    if (output < 0 || static_cast<size_t>(output) >= present.size())
        return Text(kTxtIsoName) + CStr(u" Unknown");
    const int o = present[static_cast<size_t>(output)];
    // The entry -1 is the page of messages. It has to be handled before PlotOf, which has no entry
    // for it or for the table and would return null.
    if (o < 0) return Text(kTxtIsoName) + Text(kTxtIsoErrorSuffix);
    if (o == kTabular) return Text(kTxtIsoTableTitle);
    return Text(PlotOf(o)->title);
}

CReportDataItemBase* CIsothermReportType::GenerateReport(int output, CReportModel& model,
                                                         CReportTypeData& section,
                                                         GADList& dataSets,
                                                         CReportDataItemBase* after) {
    const std::vector<int> present = PresentOutputs();
    // A page outside the list adds nothing; `after` is handed back so that the caller can go on
    // below the last item.
    if (output < 0 || static_cast<size_t>(output) >= present.size()) return after;
    const int o = present[static_cast<size_t>(output)];
    if (o < 0) return DoError(section, model, after);
    // The first cache is needed by every page except the messages, which may be all there is after
    // a failed preparation.
    if (dataSets.GetCount() == 0 || !caches[0]) return after;
    if (o == kTabular) return AddTable(section, model, dataSets, after);
    const SPlotOutput* p = PlotOf(o);
    return AddPlot(section, model, dataSets, after, plotOptions[p->options], p->kind);
}

namespace {

// Puts the item 6 units below the one before it. The first item of a section has nothing to hang
// from and loses its attachments.
void Place(CReportDataItemBase* item, CReportDataItemBase* after) {
    if (after)
        item->PlaceBelow(after, 6);
    else
        item->ClearAttachments();
}

// Writes minutes as hours and minutes: 135 gives 02:15. The hours are not wrapped at a day, so
// 6000 gives 100:00.
CStr TwoDigits(unsigned minutes) {
    CWideFormat f = MakeFormat(u"%02d:%02d");
    f % (minutes / 60) % (minutes % 60);
    return CStr(f);
}

}  // namespace

// Merges two lists ordered by time: the measured points and the logged saturation pressures. A
// reading taken in an earlier minute than the next point gets a row of its own; one from the same
// minute goes into the point's Po column. Every row offers all columns, and the helpers drop the
// values of those not shown.
CReportDataItemBase* CIsothermReportType::AddTable(CReportTypeData& section, CReportModel& model,
                                                   GADList& dataSets, CReportDataItemBase* after) {
    CReportDataItemBase* last = AddWarningsHeading(dataSets, section, after);
    const GAD& d = *dataSets.GetAt(0);
    double factor = 0;
    // Without a usable area the quantities are written as 0, not per gram under a heading that
    // promises them per area.
    if (!GetQuantityFactor(dataSets, 0, factor)) factor = 0;
    const double molWeight = GetMolecularWeight(dataSets, 0);
    // Multi-cycle sets list all their rows, the others the points of the set itself.
    const std::vector<CPressureData>& rows =
        caches[0]->multiCycle ? d.GetAllPointRows() : d.m_points;
    std::vector<double> po;
    std::vector<uint32_t> poMs;
    if (CGasAdsCollectedData* c = CollectedOf(d)) c->GetPoAndT().GetPoPoints(po, poMs);
    // The relative pressure and Po columns need a saturation pressure: a sample measured
    // without one has neither.
    bool havePo = !po.empty();
    // One positive relative pressure shows that a saturation pressure was known even when none was
    // logged, and the two columns then stay.
    for (const CPressureData& r : rows)
        if (r.ValueAt(GAD::kRelative) > 0) havePo = true;

    // These numbers index `columns` and are also the table's column numbers. They stay fixed when
    // a column is hidden, so the row code needs no renumbering.
    enum { kColRel, kColAbs, kColQty, kColWt, kColElapsed, kColInterval, kColPo, kColumns };
    CTabularTableBuilder t = CTabularTableBuilder::ConstructAfter(
        &section, last, kColumns, Text(kTxtIsoTableTitle), kLeft, kRight, model);
    const TFormatter<double>& rel = DPressureRel::Formatter();
    const TFormatter<double>& abs = DPressureAbs::Formatter();
    const TFormatter<double>& qty = DVolumeAds::Formatter();
    // Logged saturation pressures keep their own value class: its digits, not a point's.
    const TFormatter<double>& sat = DPoPress::Formatter();
    const CStr basis = quantityBasis != kPerMass ? CStr(u"/(m²/g)") : CStr();
    struct SColumn {
        bool shown;
        CStr title;
        const TFormatter<double>* format;
    };
    const SColumn columns[kColumns] = {
        {havePo, Format(kTxtIsoColRelative, rel.GetUnitsText()), &rel},
        {true, Format(kTxtIsoColAbsolute, abs.GetUnitsText()), &abs},
        {true, Format(kTxtIsoColQuantity, qty.GetUnitsText() + basis), &qty},
        {tabularOptions[kWeightPercent] != 0,
         Format(kTxtIsoColWeight, qvx::DAdsorbateMolWeight(molWeight).FormatEdit()), nullptr},
        {tabularOptions[kElapsedTime] != 0, Text(kTxtIsoColElapsed), nullptr},
        {tabularOptions[kInterval] != 0, Text(kTxtIsoColInterval), nullptr},
        {havePo, Format(kTxtIsoColPo, sat.GetUnitsText()), &sat},
    };
    for (uint16_t c = 0; c < kColumns; ++c) {
        if (!columns[c].shown) continue;
        // The columns without a formatter are filled with ready-made text and take no number
        // format.
        if (STableColumnInfo* info = t.AddColumn(c, columns[c].title); info && columns[c].format)
            ApplyColumnFormat(*info, columns[c].format->GetDisplayFormat());
    }
    auto number = [&](uint16_t c, double v) {
        if (columns[c].shown) t.AddNumber(c, v);
    };
    auto text = [&](uint16_t c, const CStr& v) {
        if (columns[c].shown) t.AddText(c, v);
    };
    size_t nextPo = 0;
    unsigned previous = 0;
    // Writes the reading at `nextPo` and moves on to the next. It also moves `previous`, so the
    // interval of the following point counts from this reading.
    auto addPoRow = [&](unsigned minute) {
        number(kColRel, kNaN);
        number(kColAbs, kNaN);
        number(kColQty, kNaN);
        text(kColWt, CStr());
        text(kColElapsed, minute ? TwoDigits(minute) : CStr());
        CWideFormat f = MakeFormat(u"%04d");
        // The minutes are unsigned: with 5 after 7 the plain difference would wrap to a huge
        // number, while taking the smaller of the two gives 0.
        f % (minute - std::min(minute, previous));
        // Before any timed row there is nothing to count from, so the interval stays blank.
        text(kColInterval, previous ? CStr(f) : CStr());
        number(kColPo, sat.ToDisplayUnits(po[nextPo]));
        previous = minute;
        ++nextPo;
    };
    for (const CPressureData& r : rows) {
        // Milliseconds are cut down to whole minutes. For a point at minute 5, a reading at 90000
        // ms falls in minute 1 and gets its own row; one at 300500 ms falls in minute 5 and waits
        // for the point.
        const unsigned minute = r.GetTime();
        while (nextPo < po.size() && poMs[nextPo] / 60000 < minute) addPoRow(poMs[nextPo] / 60000);
        const double q = r.ValueAt(GAD::kQuantity) * factor;
        number(kColRel, rel.ToDisplayUnits(r.ValueAt(GAD::kRelative)));
        number(kColAbs, abs.ToDisplayUnits(r.ValueAt(GAD::kAbsolute)));
        number(kColQty, qty.ToDisplayUnits(q));
        CWideFormat w = MakeFormat(u"%.3f");
        // Moles times molecular weight, as a percentage of the sample's mass. Example: 100 cm³/g
        // with a weight of 28.0134 gives 100 / 22414 × 28.0134 × 100 = 12.498.
        w % (q / kMolarVolume * molWeight * 100);
        text(kColWt, CStr(w));
        text(kColElapsed, minute ? TwoDigits(minute) : CStr());
        CWideFormat f = MakeFormat(u"%04d");
        f % (minute - std::min(minute, previous));
        text(kColInterval, CStr(f));
        previous = minute;
        // Takes one reading. A second one from the same minute is left for the loop above, which
        // gives it a row before the next later point.
        if (nextPo < po.size() && poMs[nextPo] / 60000 == minute) {
            number(kColPo, sat.ToDisplayUnits(po[nextPo]));
            ++nextPo;
        } else {
            number(kColPo, kNaN);
        }
    }
    t.FitHeight();
    Place(t.GetTable(), last);
    return t.GetTable();
}

// Draws one plot of the given kind with the stored options. The kind decides what the axes carry:
// pressure against quantity, or for the composition plot weight percent against pressure. Axis
// ranges are stored in internal units and converted here, except for weight percent, which has no
// user unit.
CReportDataItemBase* CIsothermReportType::AddPlot(CReportTypeData& section, CReportModel& model,
                                                  GADList& dataSets, CReportDataItemBase* after,
                                                  const qvx::CPlotData& plot, int kind) {
    CReportDataItemBase* last = AddWarningsHeading(dataSets, section, after);
    CReportGraphData* graph = section.AddGraph();
    // The graph is 20 units lower when a heading stands above it.
    graph->SetRect({kLeft, 0, kRight, last ? 630 : 650}, true);
    Place(graph, last);
    unsigned title = kTxtIsoPlotLinearRel;
    for (const SPlotOutput& p : kPlots)
        if (p.kind == kind) title = p.title;
    graph->SetTitle(Text(title));
    graph->m_graphFlags = 2;
    const bool relative = kind == kKindLinearRelative || kind == kKindLogRelative;
    const bool composition = kind == kKindComposition;
    const CStr basis = quantityBasis != kPerMass ? CStr(u"/(m²/g)") : CStr();
    CStr xTitle;
    if (relative)
        xTitle = Format(kTxtIsoAxisRelative, DPressureRel::Formatter().GetUnitsText());
    else if (!composition)
        xTitle = Format(kTxtIsoAxisAbsolute, DPressureAbs::Formatter().GetUnitsText());
    else
        xTitle = Format(kTxtIsoAxisWeight, dataSets.GetAt(0)->m_adsorptiveName);
    CRSGraphAxisData* x = graph->AddAxis(0, 1, xTitle);
    CRSGraphAxisData* y = graph->AddAxis(
        2, 2,
        composition ? Format(kTxtIsoAxisPressure, DPressureAbs::Formatter().GetUnitsText())
                    : Format(kTxtIsoAxisQuantity, DVolumeAds::Formatter().GetUnitsText() + basis));
    const bool xLinear = kind == kKindLinearRelative || kind == kKindLinearAbsolute || composition;
    x->m_options[0] = xLinear ? 1 : 0;
    y->m_options[0] = composition ? 0 : 1;
    const TFormatter<double>& xf = relative ? DPressureRel::Formatter() : DPressureAbs::Formatter();
    if (plot.m_xAuto) {
        // A linear pressure axis starts at a fixed 0. A logarithmic one has no place for 0, and
        // the composition axis finds its own start.
        x->m_options[1] = (kind == kKindLinearRelative || kind == kKindLinearAbsolute) ? 0 : 1;
        x->m_options[2] = 1;
        if (!x->m_options[1]) x->m_storedMin = 0;
    } else {
        double lo = composition ? plot.m_xMin : xf.ToDisplayUnits(plot.m_xMin);
        double hi = composition ? plot.m_xMax : xf.ToDisplayUnits(plot.m_xMax);
        // Ends entered the wrong way round ask for a reversed axis. Example: 1.0 to 0 is stored as
        // 0 to 1.0 with the reversal byte set, as the stored minimum has to be the smaller value.
        if (lo > hi) {
            std::swap(lo, hi);
            x->m_furtherBytes[0] = 1;
        }
        x->m_options[1] = x->m_options[2] = 0;
        x->m_storedMin = lo;
        x->m_storedMax = hi;
    }
    const TFormatter<double>& yf =
        composition ? DPressureAbs::Formatter() : DVolumeAds::Formatter();
    if (plot.m_yAuto) {
        y->m_options[1] = composition ? 1 : 0;
        y->m_options[2] = 1;
        if (!composition) y->m_storedMin = 0;
    } else {
        y->m_options[1] = y->m_options[2] = 0;
        y->m_storedMin = yf.ToDisplayUnits(plot.m_yMin);
        y->m_storedMax = yf.ToDisplayUnits(plot.m_yMax);
    }
    // 1 draws the first style alone, 2 the second alone and 3 both. With neither switched on it is
    // also 3, so a plot with both switches off does not come out blank.
    const int style = plot.m_showFirst && !plot.m_showSecond   ? 1
                      : plot.m_showSecond && !plot.m_showFirst ? 2
                                                               : 3;
    const int sets = GetDataSetCount(dataSets);
    // With one set the branches are separate curves with their own legend text. Without an area
    // the factor is 0 and the curve is still drawn, while in an overlay below such a set is passed
    // over.
    if (sets <= 1) {
        double factor = 0;
        if (!GetQuantityFactor(dataSets, 0, factor)) factor = 0;
        const double mw = GetMolecularWeight(dataSets, 0);
        const GAD& d = *dataSets.GetAt(0);
        if (isothermBranches[0])
            AddBranchCurve(*graph, nullptr, true, true, model, d, *caches[0], 0, 0, style, factor,
                           mw, kind);
        if (isothermBranches[1])
            AddBranchCurve(*graph, nullptr, false, true, model, d, *caches[0], 1, 1, style, factor,
                           mw, kind);
        return graph;
    }
    // Several samples are told apart by a legend under the plot that names each.
    constexpr uint8_t kLegendBelowPlot = 5;
    graph->SetLegendMode(kLegendBelowPlot);
    for (int i = 0; i < sets && static_cast<size_t>(i) < caches.size(); ++i) {
        const size_t n = static_cast<size_t>(i);
        double factor = 0;
        if (skipDataSet[n] || !caches[n] || !GetQuantityFactor(dataSets, n, factor)) continue;
        const double mw = GetMolecularWeight(dataSets, n);
        // Starts empty for each set, so a desorption curve can be linked only to the adsorption
        // curve of its own sample. With adsorption switched off it stays null and the desorption
        // curve stands alone.
        CRSGraphCurveData* link = nullptr;
        if (isothermBranches[0])
            AddBranchCurve(*graph, &link, true, false, model, *dataSets.GetAt(n), *caches[n], i, i,
                           style, factor, mw, kind);
        if (isothermBranches[1])
            AddBranchCurve(*graph, &link, false, false, model, *dataSets.GetAt(n), *caches[n], i, i,
                           style, factor, mw, kind);
    }
    return graph;
}

// Cuts one branch out of the cached points, converts it for the plot kind and adds it as a curve
// of its own or as one linked to the adsorption curve in `link`. On an overlay the adsorption call
// has to come first, as it fills `link`.
void CIsothermReportType::AddBranchCurve(CReportGraphData& graph, CRSGraphCurveData** link,
                                         bool adsorption, bool single, CReportModel& model,
                                         const GAD& d, const SIsothermDataSet& s, int color,
                                         int marker, int style, double factor, double molWeight,
                                         int kind) {
    // Adsorption takes the points from the front, desorption those from the end. With 40 points
    // and 15 of desorption the latter runs from 25 to 39. Each count is held to the length of the
    // list, so the subtraction cannot wrap below 0.
    size_t first = 0, end = std::min<size_t>(s.adsorptionCount, s.relative.size());
    if (!adsorption) {
        if (s.desorptionCount < 2) return;
        end = s.relative.size();
        first = end - std::min<size_t>(s.desorptionCount, end);
    }
    std::vector<double> xs, ys;
    for (size_t k = first; k < end && k < s.absolute.size(); ++k) {
        // The quantity is read from the relative list for every kind, as both lists hold the same
        // points in the same order.
        const double q = s.relative[k].y * factor;
        const double p = s.absolute[k].x;
        switch (kind) {
            case kKindLinearRelative:
            case kKindLogRelative:
                xs.push_back(DPressureRel::Formatter().ToDisplayUnits(s.relative[k].x));
                ys.push_back(DVolumeAds::Formatter().ToDisplayUnits(q));
                break;
            case kKindComposition:
                // The same weight percentage as in the table, here on the x axis with the pressure
                // against it.
                xs.push_back(q / kMolarVolume * molWeight * 100);
                ys.push_back(DPressureAbs::Formatter().ToDisplayUnits(p));
                break;
            default:
                xs.push_back(DPressureAbs::Formatter().ToDisplayUnits(p));
                ys.push_back(DVolumeAds::Formatter().ToDisplayUnits(q));
        }
    }
    CStr title = d.GetSampleFileSpec().GetFileName();
    // Cuts at the last dot, so a name such as run.2.smp keeps run.2.
    const size_t dot = title.Text().rfind(u'.');
    if (dot != std::u16string::npos) title = CStr(title.Text().substr(0, dot).c_str());
    // The sample's file name and its description, the description left out where it only
    // repeats the name.
    CStr description = d.GetSample() ? d.GetSample()->GetSampleDescription() : CStr();
    description.Trim();
    if (!description.IsEmpty() && description != title) title = title + CStr(u" : ") + description;
    const CStr branch = Text(adsorption ? kTxtIsoAdsorption : kTxtIsoDesorption);
    auto column = [&model](const std::vector<double>& values) {
        CDataSetColumn* c = model.NewColumn();
        c->SetNumbers(values);
        return c;
    };
    // A single sample passes colour 1 for desorption; stepping back one gives it the adsorption
    // colour, which is then lightened. On an overlay both branches already come with the same
    // colour number.
    int32_t rgb = GetCurveColor(single && !adsorption ? color - 1 : color);
    if (!adsorption) rgb = LightColor(rgb, 0.5);
    CRSGraphCurveData* curve = nullptr;
    if (!single && !adsorption && link && *link) {
        auto linked = std::make_unique<CRSGraphCurveData>();
        linked->SetDataColumn(0, column(xs), 1);
        linked->SetDataColumn(1, column(ys), 2);
        // The plain pointer is kept because the owning one is moved into the link below; the curve
        // lives on there while its title and style are set.
        curve = linked.get();
        (*link)->LinkCurve(std::move(linked));
        curve->SetTitle(branch);
    } else {
        // An adsorption curve on an overlay leaves its branch out, since its title stands for the
        // sample. A curve that stands alone has to name its branch.
        CStr full = single || !adsorption ? title + CStr(u" : ") + branch : title + CStr(u"   ");
        curve = graph.AddCurve(full, column(xs), 1, column(ys), 2);
        if (link && adsorption) *link = curve;
    }
    curve->SetColor(rgb);
    curve->SetMarker(static_cast<uint8_t>(GetCurveMarker(static_cast<uint16_t>(marker)) & 0xFF));
    curve->SetGraphType(static_cast<uint8_t>(style));
    curve->SetLineStyle(0);
    curve->Show();
}

// ---- options summary

CReportDataItemBase* CIsothermReportType::AddOptionsSection(CReportTypeData& page,
                                                            CReportModel& model,
                                                            const CExportOptions&,
                                                            CReportDataItemBase* after) {
    COptionTableBuilder t = COptionTableBuilder::ConstructAfterFlagged(
        true, &page, after, GetTitle(), kLeft, kRight, model);
    t.AddYesNoRowRes(kTxtIsoOptElapsed, tabularOptions[kElapsedTime] != 0);
    t.AddYesNoRowRes(kTxtIsoOptInterval, tabularOptions[kInterval] != 0);
    // The branch rows are shown when one of the four pressure plots or the weight percentage is
    // selected.
    if (reportOutputs[kLinearRelative] || reportOutputs[kLogRelative] ||
        reportOutputs[kLinearAbsolute] || reportOutputs[kLogAbsolute] ||
        tabularOptions[kWeightPercent]) {
        t.AddYesNoRowRes(kTxtIsoOptAdsorption, isothermBranches[0] != 0);
        t.AddYesNoRowRes(kTxtIsoOptDesorption, isothermBranches[1] != 0);
    }
    // The entered area is listed only when it is the one the quantities are divided by.
    if (quantityBasis == kPerEnteredArea)
        t.AddFormattedRow(Text(kTxtIsoQuantityLabel), DSurfaceArea(enteredSurfaceArea),
                          Text(kTxtAreaUnit));
    t.AddRowResRes(kTxtIsoOptBasis, quantityBasis == kPerEnteredArea ? kTxtIsoOptEnteredArea
                                    : quantityBasis == kPerBETArea   ? kTxtIsoOptBetArea
                                                                     : kTxtIsoOptPerMass);
    t.AddBlankRow();
    t.AddYesNoRowRes(kTxtIsoOptTabular, reportOutputs[kTabular] != 0);
    t.AddYesNoRowRes(kTxtIsoOptLinearRel, reportOutputs[kLinearRelative] != 0);
    t.AddYesNoRowRes(kTxtIsoOptLogRel, reportOutputs[kLogRelative] != 0);
    t.AddYesNoRowRes(kTxtIsoOptLinearAbs, reportOutputs[kLinearAbsolute] != 0);
    t.AddYesNoRowRes(kTxtIsoOptLogAbs, reportOutputs[kLogAbsolute] != 0);
    t.AddYesNoRowRes(kTxtIsoOptComposition, reportOutputs[kPressureComposition] != 0);
    t.AddBlankRow();
    t.FitHeight();
    return t.GetTable();
}

// ---- data check

void CIsothermReportType::DesorptionTolerances(const CStr& family, double& a, double& b,
                                               double& c) {
    const std::u16string& f = family.Text();
    if (f == u"8431") {
        a = 0.039, b = 0.167, c = 0.039;
    } else if (f == u"8467") {
        a = 0.15, b = 0.5, c = 0.15;
    } else if (f == u"Kestrin" || f == u"6573") {
        a = 0.006, b = 0.026, c = 0.006;
    } else {
        a = 0.05, b = 0.3, c = 0.15;
    }
}

namespace {

// Without a table the call does nothing, which lets the same checks serve both the printed page
// and the plain verdict of CalculateAndCheck.
void CheckRow(COptionTableBuilder* table, const CStr& label, bool failed, unsigned value,
              unsigned note) {
    if (!table) return;
    if (!failed)
        table->AddRowWithNote(label, Text(kTxtIsoCheckPassed), CStr());
    else
        table->AddRowWithNote(label, Text(value), note ? Text(note) : CStr());
}

}  // namespace

bool CIsothermReportType::CheckFreeSpace(const GADList& list, COptionTableBuilder* table) const {
    const GAD* d = list.GetAt(0);
    double warm = 0, cold = 0;
    CGasAdsCollectedData* c = d ? CollectedOf(*d) : nullptr;
    CWideFormat f = MakeFormat(u"%s:");
    f % Text(kTxtIsoFreeSpace).ToWide();
    // Nothing to compare counts as passed: no sample data, no free space on record, or a warm
    // value that is not positive.
    if (!c || !c->GetFreeSpace(warm, cold, true) || !(warm > 0)) {
        CheckRow(table, CStr(f), false, 0, 0);
        return false;
    }
    // The cold free space has to lie between 3 and 3.4 times the warm one, both ends included.
    // With 20 warm, 60 to 68 passes, 59 is too small and 69 too large.
    if (cold < 3 * warm) {
        CheckRow(table, CStr(f), true, kTxtIsoFreeSpaceSmall, kTxtIsoFreeSpaceSmallNote);
        return true;
    }
    if (cold > 3.4 * warm) {
        CheckRow(table, CStr(f), true, kTxtIsoFreeSpaceLarge, kTxtIsoFreeSpaceLargeNote);
        return true;
    }
    CheckRow(table, CStr(f), false, 0, 0);
    return false;
}

bool CIsothermReportType::CheckPo(const GADList& list, COptionTableBuilder* table) const {
    const GAD* d = list.GetAt(0);
    std::vector<double> po;
    std::vector<uint32_t> ms;
    if (CGasAdsCollectedData* c = d ? CollectedOf(*d) : nullptr) c->GetPoAndT().GetPoPoints(po, ms);
    const CStr label = Format(kTxtIsoColPo, DPressureAbs::Formatter().GetUnitsText());
    if (po.empty()) {
        CheckRow(table, label, false, 0, 0);
        return false;
    }
    double mean = 0;
    for (double v : po) mean += v;
    mean /= static_cast<double>(po.size());
    // A Po outside the adsorptive's saturation-pressure table is not one the gas can have at any
    // temperature the table knows, however steady it was.
    double low = 0, high = std::numeric_limits<double>::infinity();
    // Without analysis conditions the starting limits stay as they are, and a reading merely has
    // to be positive and finite.
    const bool limited = d && PsatLimitsOf(*d, low, high);
    for (double v : po)
        if (!(v > 0) || !std::isfinite(v) || (limited && (v < low || v > high))) {
            CheckRow(table, label, true, kTxtIsoPoOutOfRange, 0);
            return true;
        }
    // The range loop has to come first: it makes sure that every reading is positive and finite,
    // so the mean is a valid divisor here.
    for (double v : po)
        if (std::fabs(v - mean) / mean > 0.01 * (1 + 1e-12)) {
            CheckRow(table, label, true, kTxtIsoPoUnstable, kTxtIsoPoUnstableNote);
            return true;
        }
    CheckRow(table, label, false, 0, 0);
    return false;
}

// Pressure and quantity may not fall during adsorption nor rise during desorption; equal values
// pass. The comparison is made on values in the user's units.
bool CIsothermReportType::CheckMonotonic(const GADList& list, COptionTableBuilder* table) const {
    const GAD* d = list.GetAt(0);
    bool failed = false;
    if (d) {
        double prevP = 0, prevQ = 0;
        bool desorbing = false;
        for (const CPressureData& r : d->m_points) {
            const double p = DPressureAbs::Formatter().ToDisplayUnits(r.ValueAt(GAD::kAbsolute));
            const double q = DVolumeAds::Formatter().ToDisplayUnits(r.ValueAt(GAD::kQuantity));
            if (desorbing) {
                if (p > prevP || q > prevQ) failed = true;
                prevP = p, prevQ = q;
            } else if (p < prevP) {
                desorbing = true;
            } else {
                if (q < prevQ) failed = true;
                prevP = p, prevQ = q;
            }
        }
    }
    CWideFormat f = MakeFormat(u"%s/%s");
    f % Text(kTxtIsoAdsorptionLabel).ToWide() % Text(kTxtIsoDesorption).ToWide();
    CheckRow(table, CStr(f), failed, kTxtIsoNotMonotonic, kTxtIsoNotMonotonicNote);
    return failed;
}

// Compares the desorption points at low relative pressure with the adsorption branch at the same
// absolute pressure. A set without desorption points passes and adds no row to the table.
bool CIsothermReportType::CheckDesorption(const GADList& list, COptionTableBuilder* table) const {
    const GAD* d = list.GetAt(0);
    if (!d) return false;
    const size_t n = d->GetAdsorptionEnd(), total = d->m_points.size();
    if (n >= total) return false;
    double a = 0, b = 0, c = 0;
    DesorptionTolerances(GetFileFamily(), a, b, c);
    double mass = MassOf(*d);
    if (!(mass > 0)) mass = 1;
    // The limit is a constant part plus a part that grows with relative pressure, both divided by
    // the mass. Example: 0.05, 0.3 and 0.15 with 0.5 g give 0.4 and 1.2, so at a relative pressure
    // of 0.3 a difference of 0.76 is still allowed.
    const double offset = (c + a) / mass, slope = 2 * b / mass;
    // The adsorption branch by pressure, joined by straight lines.
    std::vector<std::pair<double, double>> ads;
    for (size_t i = 0; i < n; ++i)
        ads.push_back(
            {d->m_points[i].ValueAt(GAD::kAbsolute), d->m_points[i].ValueAt(GAD::kQuantity)});
    // The search below needs rising pressures, and measured points need not come in that order.
    std::sort(ads.begin(), ads.end());
    auto at = [&ads](double p) {
        if (ads.empty()) return 0.0;
        // Outside the measured pressures the value at the nearer end is used, not an
        // extrapolation. This also means that the search below finds neither the first point nor
        // the end of the list.
        if (p <= ads.front().first) return ads.front().second;
        if (p >= ads.back().first) return ads.back().second;
        // The very low second value makes the search stop at the first point of that pressure.
        // Example of the line: between (100, 10) and (200, 14) a pressure of 150 gives 12.
        const auto hi = std::lower_bound(ads.begin(), ads.end(), std::make_pair(p, -1e300));
        const auto lo = hi - 1;
        if (hi->first == lo->first) return hi->second;
        return lo->second + (hi->second - lo->second) * (p - lo->first) / (hi->first - lo->first);
    };
    bool failed = false;
    for (size_t i = n; i < total; ++i) {
        const CPressureData& r = d->m_points[i];
        const double x = r.ValueAt(GAD::kRelative);
        // Points at 0.4 and above are not judged, nor are those whose relative pressure is not a
        // number.
        if (!(x < 0.4)) continue;
        if (std::fabs(at(r.ValueAt(GAD::kAbsolute)) - r.ValueAt(GAD::kQuantity)) >
            x * slope + offset)
            failed = true;
    }
    CheckRow(table, Text(kTxtIsoDesorption), failed, kTxtIsoDesorptionStrays,
             kTxtIsoDesorptionStraysNote);
    return failed;
}

// True means that at least one check failed. The checks stop at the first failure, which is enough
// here as no table is filled.
bool CIsothermReportType::CalculateAndCheck(GADList& list) {
    if (list.GetCount() == 0) return false;
    return CheckFreeSpace(list, nullptr) || CheckPo(list, nullptr) ||
           CheckMonotonic(list, nullptr) || CheckDesorption(list, nullptr);
}

CReportDataItemBase* CIsothermReportType::AddValidationTable(CReportTypeData& section,
                                                             CReportModel& model, GADList& list,
                                                             CReportDataItemBase* after) {
    // A notice that differs from `after` is a newly added item and takes the place of the table.
    if (CReportDataItemBase* notice = AddNotGeneratedNotice(list, section, after); notice != after)
        return notice;
    COptionTableBuilder t =
        COptionTableBuilder::ConstructAfter(&section, after, GetTitle(), kLeft, kRight, model);
    // Each check is called on its own and its result is not used, so a failure in one does not
    // keep the rows of the others off the page.
    CheckFreeSpace(list, &t);
    CheckPo(list, &t);
    CheckMonotonic(list, &t);
    CheckDesorption(list, &t);
    t.AddBlankRow();
    t.FitHeight();
    return t.GetTable();
}
