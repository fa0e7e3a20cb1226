/*
 * Turns the adsorption points of one analysed sample and its overlays into micropore tables, and
 * lays them out as a tabular page, up to four plots and an options listing. DoPlotReport has to
 * run first: it collects the points, converts them through the selected thickness curve and stores
 * one table per slot, with flags for what failed. GenerateReport then maps a page number to its
 * content and draws from those stored tables. Slot 0 is the analysed sample and the other slots
 * are overlays. Throughout, plots[i] is switched on by outputs[i + 1], because outputs[0] belongs
 * to the tabular page.
 */
#include "desktop/reporttypes/surface_area/mp_report.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/report/base_report.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/sa_meta.h"
#include "desktop/sample/legacy_record.h"

using sa::kLeft;
using sa::kRight;
using sa::Text;

// Static, so one value is shared by all reports of this type; ReadData overwrites it with the
// summary output of the record read last.
uint16_t CMPMethodReportType::MPSummarySwitch = 0;
uint16_t CMPMethodReportType::MPSummarySelected = 0;

namespace {

// The returned reference points to a single list that the next call refills, whatever unit type
// that call asks for. A caller must finish with it, or copy it, before requesting another.
const CUnitsTypeList& MPUnits(const CUnitsType& type) {
    // One list per unit type, refilled on every call: the unit settings may have changed.
    static CUnitsTypeList list;
    list = CUnitsTypeList::CUnitsTypeListOf(type);
    return list;
}

// Takes a value in the base unit of the type and returns it in the unit currently chosen for
// display. Tables and stored axis limits stay in base units and pass through here when they are
// shown.
double MPToDisplay(double value, const CUnitsType& type) {
    return CBaseUnits::Instance().ConvertToDisplay(value, CUnitsTypeList::CUnitsTypeListOf(type));
}

CStr MPUnitLabel(const CUnitsType& type) {
    return CBaseUnits::Instance().GetUnitsText(CUnitsTypeList::CUnitsTypeListOf(type), false);
}

// The text resource must hold exactly one placeholder, since a single argument is fed to it.
CStr MPFormat(unsigned id, const CStr& argument) {
    CWideFormat f = LoadFormat(id);
    f % argument.ToWide();
    return CStr(f);
}

// The stream operators belong to the concrete equation classes, so the casts find out which one
// applies. An equation of another class prints nothing and yields an empty text.
CStr MPEquationText(const Equation& e) {
    std::wostringstream out;
    if (auto* h = dynamic_cast<const HalseyEquation*>(&e)) out << *h;
    if (auto* h = dynamic_cast<const HarkinsEquation*>(&e)) out << *h;
    // Trailing NUL characters are stripped before the conversion, as a wide string can carry them
    // inside its length and they would become part of the printed text.
    std::wstring text = out.str();
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return CStr::FromWide(text);
}

// Stands in for a table that was not calculated. It is a function static, so Table can hand out a
// reference to it that stays valid until the program ends.
const sa::SMPTable& MPEmptyTable() {
    static const sa::SMPTable empty;
    return empty;
}

// Takes the MP options from the report settings of the earlier programs' "SM" sample files; the
// other layouts kept none. Kinds and overlay modes of the plots keep their current values.
class COldMPReportConverter : public COldReportConverter {
public:
    // The base class takes the general report pointer; the typed copy gives access to the MP
    // members. The report is not owned and must outlive the converter.
    explicit COldMPReportConverter(CMPMethodReportType* report)
        : COldReportConverter(report), m_mp(report) {}
    void ConvertLayout1(CStr&, const CLegacyRecord&) override {}
    // Reads the options from fixed byte offsets of the old record. Members that have no offset
    // here, such as the pressure range, keep the values they had before the conversion.
    void ConvertLayout2(CStr&, const CLegacyRecord& b, const CStr&) override {
        // Only the value 1 selects the Harkins curve; any other byte falls back to Halsey.
        const bool harkins = b.U8(298) == 1;
        m_mp->thicknessCurve =
            harkins ? qvx::CThicknessFunction::eHarkinsJura : qvx::CThicknessFunction::eHalsey;
        // The record holds one set of three parameters, and it goes to the selected equation. The
        // other equation keeps its present parameters.
        Equation& e = harkins ? static_cast<Equation&>(m_mp->harkins) : m_mp->halsey;
        e.m_param0 = b.F32(299);
        e.m_param1 = b.F32(303);
        e.m_param2 = b.F32(307);
        // The old fields are signed bytes and are sign-extended before being stored as unsigned
        // words: 0x05 stays 5, while 0xFF becomes -1 and then 65535. A plain widening would give
        // 255 instead.
        auto signedByte = [&b](size_t at) {
            return static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(b.U8(at))));
        };
        m_mp->outputs[CMPMethodReportType::kTabular] = signedByte(311);
        // Start of the option block of each plot, 20 bytes apart. The first byte of a block
        // doubles as the switch of that plot's output.
        static const size_t plotBlocks[] = {318, 338, 358, 378};
        for (size_t i = 0; i < 4; ++i) {
            m_mp->outputs[i + 1] = signedByte(plotBlocks[i]);
            // A short record may end inside a block, so the length is cut to what is left: with
            // 370 bytes the third block passes 370 - 358 = 12 bytes and the fourth is skipped. The
            // test also keeps the unsigned subtraction from wrapping round.
            if (b.Size() > plotBlocks[i])
                m_mp->plots[i].plot.ImportOldPlotOptions(
                    b.Bytes().data() + plotBlocks[i],
                    std::min<size_t>(20, b.Size() - plotBlocks[i]));
        }
        m_mp->outputs[CMPMethodReportType::kSummary] = signedByte(43);
        // The first two columns are fixed in this report, so they are set here rather than read;
        // the four bytes from 314 to 317 supply the rest.
        m_mp->columns.codes[0] = MPColumnArray::kRange;
        m_mp->columns.codes[1] = MPColumnArray::kMean;
        for (size_t i = 0; i < 4; ++i) m_mp->columns.codes[i + 2] = signedByte(314 + i);
    }
    void ConvertLayout3(CStr&, const CLegacyRecord&, const CStr&) override {}

private:
    CMPMethodReportType* m_mp;
};

}  // namespace

// ---- the column array

void MPColumnArray::SetDefaults() {
    codes = {kRange, kMean, kIncVolume, kCumVolume, kVolumeDist, kIncArea};
}

// Reads into a temporary array first, so a stream that ends early returns 0 and leaves the present
// codes untouched.
uint16_t MPColumnArray::ReadData(CInStream& in) {
    std::array<uint16_t, kCount> read{};
    for (uint16_t& c : read) c = in.GetU16();
    if (!in.Ok()) return 0;
    codes = read;
    return 1;
}

uint16_t MPColumnArray::WriteData(COutStream& out) const {
    for (uint16_t c : codes) out.PutU16(c);
    return 1;
}

// For the free columns the position of a choice in the list equals its column code, so a chosen
// position can be stored directly. The first two columns offer just their fixed content.
std::vector<CStr> MPColumnArray::GetColumnChoices(size_t column) {
    if (column == 0) return {Text(kTxtMPColumnRange)};
    if (column == 1) return {Text(kTxtMPColumnMean)};
    std::vector<CStr> choices;
    for (unsigned code = 0; code <= kAreaDist; ++code)
        choices.push_back(Text(kTxtMPColumn0 + code));
    return choices;
}

// Codes above kMean and indexes past the last column are ignored. For the first two columns the
// code passed in is not used: they are put back to range and mean, which the tabular page expects
// there.
void MPColumnArray::SetColumn(size_t index, uint16_t code) {
    if (code > kMean) return;
    if (index == 0)
        codes[0] = kRange;
    else if (index == 1)
        codes[1] = kMean;
    else if (index < kCount)
        codes[index] = code;
}

// The two fixed columns return 0, the position of the single entry GetColumnChoices offers for
// them, and not their stored code. An index out of range returns 0 as well.
uint16_t MPColumnArray::GetColumn(size_t index) const {
    return index >= 2 && index < kCount ? codes[index] : 0;
}

// ---- a plot

void MPPlotData::SetDefaults() {
    // Gives the same kind to any plot. The report's own SetDefaults assigns a different kind to
    // each slot afterwards.
    plot.SetDefaults();
    overlay = kNoOverlay;
    kind = kCumVolume;
}

// Fields are read in the order in which WriteData puts them out, with a 16-bit overlay and a
// 32-bit kind.
uint16_t MPPlotData::ReadData(CInStream& in) {
    if (!plot.ReadData(in)) return 0;
    overlay = in.GetU16();
    // A version 1 record has no kind field, so the kind keeps the value it had before reading. The
    // report's ReadData checks it afterwards and replaces one that is out of range.
    if (GetVersionByte() >= 2) kind = static_cast<int>(in.GetU32());
    return in.Ok() ? 1 : 0;
}

uint16_t MPPlotData::WriteData(COutStream& out) const {
    if (!plot.WriteData(out)) return 0;
    // Narrowing to 16 bits turns a negative overlay into a large number, -1 into 65535 for
    // instance. On reading, the report's range check sets such a value back to no overlay.
    out.PutU16(static_cast<uint16_t>(overlay));
    out.PutU32(static_cast<uint32_t>(kind));
    return 1;
}

// Picks the unit in which the fixed y limits of this kind are stored. The result is the shared
// list of MPUnits, so a second call, even for another plot, changes what an earlier reference
// shows.
const CUnitsTypeList& MPPlotData::GetYUnits() const {
    switch (kind) {
        case kCumVolume:
            return MPUnits(Volume_T::Instance());
        case kVolumeDist:
            return MPUnits(DifferentialVolume_T::Instance());
        case kCumArea:
            return MPUnits(SurfaceArea_T::Instance());
        case kAreaDist:
            return MPUnits(DifferentialArea_T::Instance());
        default:
            return MPUnits(InvalidUnits_T::Instance());
    }
}

// ---- the report type: options

CMPMethodReportType::CMPMethodReportType() : TReportType(kTxtMPTitle, kTxtMPName) {
    // Registration runs its body for the first report only, so it costs nothing to call it from
    // both constructors. SetDefaults then gives the options defined values before anything reads
    // them.
    RegisterDescription();
    SetDefaults();
}

CMPMethodReportType::CMPMethodReportType(CCoordSubset* parent)
    : TReportType(parent, kTxtMPTitle, kTxtMPName) {
    RegisterDescription();
    SetDefaults();
}

// ---- reflected description

namespace {

// The caption of a column code, as the column chooser's values are named in the sample log.
CStr MPColumnCaption(int code) {
    using sa::meta::Caption;
    switch (code) {
        case MPColumnArray::kNone:
            return Caption({kTxtSaMetaNoChoice})();
        case MPColumnArray::kIncVolume:
            return Caption({kTxtSaMetaVolume}, {kTxtSaMetaPore, kTxtSaMetaIncremental})();
        case MPColumnArray::kCumVolume:
            return Caption({kTxtSaMetaVolume}, {kTxtSaMetaPore, kTxtSaMetaCumulative})();
        case MPColumnArray::kVolumeDist:
            return Caption({kTxtSaMetaVolumeDist}, {kTxtSaMetaPore})();
        case MPColumnArray::kIncArea:
            return Caption({kTxtSaMetaArea}, {kTxtSaMetaPore, kTxtSaMetaIncremental})();
        case MPColumnArray::kCumArea:
            return Caption({kTxtSaMetaArea}, {kTxtSaMetaPore, kTxtSaMetaCumulative})();
        case MPColumnArray::kAreaDist:
            return Caption({kTxtSaMetaAreaDist}, {kTxtSaMetaPore})();
        case MPColumnArray::kRange:
            return Caption({kTxtSaMetaMPThickness}, {kTxtSaMetaPore})();
        case MPColumnArray::kMean:
            return Caption({kTxtSaMetaMPThickness}, {kTxtSaMetaPore, kTxtSaMetaMean})();
        default:
            return Caption({kTxtSaMetaInvalid})();
    }
}

// The caption of a plot kind or overlay mode.
CStr MPOverlayCaption(int value) {
    using sa::meta::Caption;
    // Plot kinds and overlay modes share one numbering, which is why a single function names both.
    // The four quantities borrow the captions of the matching table columns, so that plot and
    // column are called the same.
    switch (value) {
        case MPPlotData::kNoOverlay:
            return Caption({kTxtSaMetaNoChoice})();
        case MPPlotData::kOverlaySamples:
            return Caption({kTxtSaMetaSamples})();
        case MPPlotData::kImported:
            return Caption({kTxtSaMetaImported})();
        case MPPlotData::kCumVolume:
            return MPColumnCaption(MPColumnArray::kCumVolume);
        case MPPlotData::kVolumeDist:
            return MPColumnCaption(MPColumnArray::kVolumeDist);
        case MPPlotData::kCumArea:
            return MPColumnCaption(MPColumnArray::kCumArea);
        case MPPlotData::kAreaDist:
            return MPColumnCaption(MPColumnArray::kAreaDist);
        default:
            return Caption({kTxtSaMetaInvalid})();
    }
}

}  // namespace

void CMPMethodReportType::RegisterDescription() {
    // The initialiser of a function static runs once, even when several threads construct reports
    // at the same time. The column array and plot types are registered ahead of the report record
    // that nests them.
    static const bool registered = [] {
        using namespace sa::meta;
        // The column codes, each named by the column it shows.
        NMeta::RegisterType(
            typeid(MPColumnArray),
            NMeta::MakeRecordDesc({NMeta::SMemberInfo{
                [](const NMeta::SMemberDesc& d, NMeta::STypeValue& node) -> NMeta::STypeValue& {
                    // A node with empty captions carries the getter, and the described codes are
                    // attached beneath it before ownership passes to the parent node.
                    auto base = std::make_unique<NMeta::STypeValue>(CStr(), CStr(), d.getter);
                    DescribeArrayOf(MPColumnArray::kCount, sizeof(uint16_t),
                                    Describe16(MPColumnCaption))(
                        NMeta::SMemberDesc{d.object, NMeta::TextFromId(kTxtSaMetaColumns)}, *base);
                    node.m_second.push_back(std::move(base));
                    return node;
                },
                {},
                [](const void* o) -> const void* {
                    // Returns the address of the first code instead of the object, because the
                    // description steps through the codes in strides of one uint16_t.
                    return static_cast<const MPColumnArray*>(o)->codes.data();
                }}}));
        NMeta::RegisterType(
            typeid(MPPlotData),
            NMeta::MakeRecordDesc(
                {Member(DescribeBase(typeid(qvx::CPlotData)), {}, &MPPlotData::plot),
                 Member(Describe32(MPOverlayCaption), Caption({kTxtSaMetaPlot}, {kTxtSaMetaType}),
                        &MPPlotData::kind),
                 Member(Describe32(MPOverlayCaption), Caption({kTxtSaMetaType}),
                        &MPPlotData::overlay)}));
        // Captions follow the slot position, not the kind a plot is currently set to. Outputs 1 to
        // 4 add 1 and plots 0 to 3 add 2 in plotCaption, so outputs[1] and plots[0] both reach
        // MPOverlayCaption(2) and get the same name.
        const auto outputCaption = [](size_t i) -> CStr {
            switch (i) {
                case kTabular:
                    return Caption({kTxtSaMetaTabular})();
                case kSummary:
                    return Caption({kTxtSaMetaSummary})();
                default:
                    return i < kSummary ? MPOverlayCaption(static_cast<int>(i) + 1)
                                        : Caption({kTxtSaMetaInvalid})();
            }
        };
        const auto plotCaption = [](size_t i) {
            return i < 4 ? MPOverlayCaption(static_cast<int>(i) + 2)
                         : Caption({kTxtSaMetaInvalid})();
        };
        using R = CMPMethodReportType;
        return NMeta::RegisterType(
            typeid(R),
            NMeta::MakeRecordDesc(
                {Member(Describe32(ThicknessCurveName), Caption({kTxtSaMetaThicknessCurve}),
                        &R::thicknessCurve),
                 Member(DescribeNested(typeid(HalseyEquation)), Caption({kTxtSaMetaHalsey}),
                        &R::halsey),
                 Member(DescribeNested(typeid(HarkinsEquation)), Caption({kTxtSaMetaHarkins}),
                        &R::harkins),
                 Member(DescribeArrayOf(6, sizeof(uint16_t), Describe16(), outputCaption),
                        Caption({kTxtSaMetaReports}), &R::outputs),
                 Member(DescribeNested(typeid(MPColumnArray)), Caption({kTxtSaMetaColumns}),
                        &R::columns),
                 Member(DescribeArrayOf(4, sizeof(MPPlotData), DescribeNested(typeid(MPPlotData)),
                                        plotCaption),
                        Caption({kTxtSaMetaPlots}), &R::plots),
                 Member(DescribeNested(typeid(CPressureRange)),
                        Caption({kTxtSaMetaRange}, {kTxtSaMetaPressure}), &R::pressureRange)},
                Caption({kTxtSaMetaMP})));
    }();
    (void)registered;
}

// The converter keeps a plain pointer to this report and writes into it, so it must not be used
// after the report is gone.
std::unique_ptr<COldReportConverter> CMPMethodReportType::CreateOldConverter() {
    return std::make_unique<COldMPReportConverter>(this);
}

void CMPMethodReportType::SetDefaults() {
    thicknessCurve = qvx::CThicknessFunction::eHarkinsJura;
    halsey.SetDefaults();
    harkins.SetDefaults();
    // By default only the tabular page is switched on; the four plots and the summary are off.
    outputs = {1, 0, 0, 0, 0, 0};
    columns.SetDefaults();
    for (size_t i = 0; i < plots.size(); ++i) {
        plots[i].SetDefaults();
        // Comes after the plot's own SetDefaults, which would otherwise reset the kind. The slots
        // get consecutive values starting at kCumVolume, so that the four plots begin with four
        // different quantities.
        plots[i].kind = static_cast<int>(i) + MPPlotData::kCumVolume;
    }
    pressureRange.SetDefaults();
}

// Has to agree with the bytes WriteData produces, so a field added there must be counted here too.
// The pressure range is measured by writing it to a scratch stream.
uint32_t CMPMethodReportType::GetDataSize() const {
    COutStream range;
    pressureRange.Write(range);
    uint32_t size = 15 + halsey.GetDataSize() + harkins.GetDataSize() + columns.GetDataSize() +
                    static_cast<uint32_t>(range.Bytes().size());
    for (const MPPlotData& p : plots) size += p.GetDataSize();
    return size;
}

// The order of these writes is the record format, and ReadData relies on it. A change here needs a
// new version number and a branch for it on the reading side.
uint16_t CMPMethodReportType::WriteData(COutStream& out) const {
    WriteThicknessEquationType(out, thicknessCurve);
    halsey.Write(out);
    harkins.Write(out);
    for (uint16_t o : outputs) out.PutU16(o);
    columns.Write(out);
    for (const MPPlotData& p : plots) p.Write(out);
    pressureRange.Write(out);
    return 1;
}

// Accepts versions 1 up to kVersion. Fields are filled in as they are read, so after a return of 0
// some options may already hold new values and the caller cannot count on the old ones.
uint16_t CMPMethodReportType::ReadData(CInStream& in) {
    const uint8_t v = GetVersionByte();
    if (v == 0 || v > kVersion) return 0;
    // Records before version 4 begin with a header that later ones lack. It must be skipped first,
    // or the fields after it would be read from the wrong position.
    if (v < 4 && !SkipOldReportHeader(in)) return 0;
    ReadThicknessEquationType(in, thicknessCurve);
    halsey.Read(in);
    harkins.Read(in);
    for (uint16_t& o : outputs) o = in.GetU16();
    if (!in.Ok()) return 0;
    columns.Read(in);
    for (size_t i = 0; i < plots.size(); ++i) {
        plots[i].Read(in);
        // A kind outside the plottable range, as a damaged record may hold, falls back to the
        // default kind of that slot, so the title and axis lookups get a value they know.
        if (plots[i].kind < MPPlotData::kCumVolume || plots[i].kind > MPPlotData::kImported)
            plots[i].kind = MPPlotData::kCumVolume + static_cast<int>(i);
    }
    // Version 2 adds six words after the plots, indexed like outputs: entries 1 to 4 belong to the
    // plots and hold a kind counted from 1. With kinds[3] == 2, plots[2] becomes kCumVolume + 1.
    // Other values leave the kind alone, but all six words are consumed so that the pressure range
    // is read from the right place.
    if (v == 2) {
        std::array<uint16_t, 6> kinds{};
        for (uint16_t& k : kinds) k = in.GetU16();
        for (size_t i = 0; i < plots.size() && in.Ok(); ++i)
            if (kinds[i + 1] >= 1 && kinds[i + 1] <= 4)
                plots[i].kind = MPPlotData::kCumVolume + kinds[i + 1] - 1;
    }
    // Version 1 has no pressure range, so the default is used. Later records are read into a local
    // object first, and a failed read leaves the member as it was.
    if (v >= 2) {
        CPressureRange range;
        if (!range.Read(in)) return 0;
        pressureRange.Set(range.GetLow(), range.GetHigh(), range.GetFlag());
    } else {
        pressureRange.SetDefaults();
    }
    if (!in.Ok()) return 0;
    // A damaged record: a range that is no relative-pressure range reads as the default one,
    // never as options; an overlay mode no plot knows draws nothing more.
    const double low = pressureRange.GetLow(), high = pressureRange.GetHigh();
    // The finite tests are needed beside the comparisons: each comparison with NaN is false, so a
    // NaN limit would pass the range tests. Limits of 0.5 and 0.2, in that order, are also refused
    // because low exceeds high.
    if (!std::isfinite(low) || !std::isfinite(high) || low < 0 || high > 1.0 || low > high)
        pressureRange.SetDefaults();
    for (MPPlotData& p : plots)
        if (p.overlay < MPPlotData::kNoOverlay || p.overlay > MPPlotData::kImported)
            p.overlay = MPPlotData::kNoOverlay;
    // The switch is static, so reading any record changes it for all reports of this type.
    MPSummarySwitch = outputs[kSummary];
    return 1;
}

// Any curve type other than Halsey selects the Harkins equation. The reference is to a member, so
// later changes to the options show through it.
const Equation& CMPMethodReportType::SelectedEquation() const {
    return thicknessCurve == qvx::CThicknessFunction::eHalsey ? static_cast<const Equation&>(halsey)
                                                              : harkins;
}

// ---- calculation

bool CMPMethodReportType::WantsOverlays() const {
    // An overlay setting counts only if its plot is switched on.
    for (size_t i = 0; i < plots.size(); ++i)
        if (outputs[i + 1] != 0 && plots[i].overlay == MPPlotData::kOverlaySamples) return true;
    return false;
}

// Despite its name, it is true only if a selected plot overlays other samples. Plots showing just
// the analysed sample give false.
bool CMPMethodReportType::IsAnyGraphSelected() const {
    return WantsOverlays();
}

// A slot out of range or without a calculated table yields the shared empty table, so callers can
// test intervalCount without a null check.
const sa::SMPTable& CMPMethodReportType::Table(size_t slot) const {
    return slot < kSlots && tables[slot] ? *tables[slot] : MPEmptyTable();
}

// Suppresses a note whose text equals the one remembered in last. DoPlotReport does not clear that
// memory, so a repeated calculation stays quiet about it.
void CMPMethodReportType::NoteOnce(unsigned id, CStr& last) {
    const CStr note = Text(id);
    if (note == last) return;
    AddError(note);
    last = note;
}

// Fills pointSets for the first count slots and needs count to be no more than kSlots, which
// DoPlotReport ensures. It returns false only when the analysed sample has no usable points; an
// overlay that fails is marked and the loop goes on.
bool CMPMethodReportType::PrepareDataSets(GADList& dataSets, int count) {
    NoteOnce(kTxtMPPrimaryNote, m_lastPrimaryNote);
    for (size_t a = 0; a < static_cast<size_t>(count); ++a) {
        const GAD* d = dataSets.GetAt(a);
        if (a > 0 && d) {
            const CStr label =
                Text(kTxtMPOverlayHeading) + d->GetSampleFileSpec().GetCompactPath(54);
            // The overlay is announced once per label, however often the report is recalculated.
            if (std::find(m_overlayLabels.begin(), m_overlayLabels.end(), label) ==
                m_overlayLabels.end()) {
                AddErrorRes(kTxtMPOverlayNote);
                AddError(label);
                // The label goes into the first free entry. If none is free it has still been
                // reported, but it is not remembered and will be announced again on the next run.
                for (CStr& slot : m_overlayLabels)
                    if (slot.IsEmpty()) {
                        slot = label;
                        break;
                    }
            }
        }
        // The slot is emptied before it is filled, so points of an earlier run cannot remain when
        // the entry is null or delivers nothing.
        SPointSet& set = pointSets[a];
        set = SPointSet();
        if (d) {
            set.densityFactor = d->m_densityConversionFactor;
            // Takes relative pressures from the adsorption branch, limited to pressureRange. The
            // thickness curves need relative pressure as their input.
            d->GetPointVectors(set.x, set.y, GAD::kRelative, kCode, pressureRange,
                               GAD::kAdsorption);
        }
        if (set.Valid()) {
            // The note says an overlay was calculated: the sample's own data set is not one.
            if (a > 0) NoteOnce(kTxtMPOverlayDone, m_lastDoneNote);
            tables[a].reset();
            continue;
        }
        dataSetFailed[a] = 1;
        failed = 1;
        AddErrorRes(kTxtMPTooFewIntervals);
        // Without the analysed sample no page has a basis, so the remaining data sets are not even
        // looked at.
        if (a == 0) return false;
    }
    return true;
}

// Needs the slot's points from PrepareDataSets. Each relative pressure becomes a film thickness
// through the selected curve, and the thickness and quantity pairs go to the calculation, whose
// status decides what is stored in tables[slot].
void CMPMethodReportType::CalcMicroporeTable(size_t slot) {
    if (slot >= kSlots) return;
    const SPointSet& set = pointSets[slot];
    const Equation& curve = SelectedEquation();
    std::vector<double> t, v;
    // Points beyond the limit are dropped from the end of the set; the others are used in their
    // given order.
    const size_t n = std::min(set.x.size(), sa::kMPMaxPoints);
    for (size_t k = 0; k < n; ++k) {
        t.push_back(curve.GetThickness(set.x[k]));
        v.push_back(set.y[k]);
    }
    sa::SMPCalcResult r = sa::CalcMicroporeTable(t, v, set.densityFactor);
    notApplicable[slot] = 0;
    switch (r.status) {
        case sa::SMPCalcResult::eComputed:
            tables[slot] = std::make_unique<sa::SMPTable>(std::move(r.table));
            break;
        // An empty table is stored without setting notApplicable, so the user is told that there
        // are too few intervals.
        case sa::SMPCalcResult::eNoVertex:
            tables[slot] = std::make_unique<sa::SMPTable>();
            break;
        // Also stores an empty table, but the flag makes DoPlotReport and Refusal say that the
        // method does not apply, which is a different reason from too few intervals.
        case sa::SMPCalcResult::eBendsUpward: {
            tables[slot] = std::make_unique<sa::SMPTable>();
            notApplicable[slot] = 1;
            // The bend's thickness range in the unit the analyst reads thicknesses in.
            auto shown = [](double angstrom) {
                // This v is a single thickness and hides the vector of volumes declared outside
                // the lambda. The formatted text is trimmed so that padding does not end up inside
                // the sentence.
                DThickness v(angstrom);
                CStr text = v.FormatDisplay();
                text.Trim();
                return text + CStr(u" ") + v.GetUnitsText();
            };
            CWideFormat f = LoadFormat(kTxtMPBendDetail);
            f % shown(r.bendFromAngstrom).ToWide() % shown(r.bendToAngstrom).ToWide();
            AddError(CStr(f));
            break;
        }
        // The table is removed altogether here. DoPlotReport treats the missing table as a failed
        // data set and adds its general message after these details.
        case sa::SMPCalcResult::eOverrun: {
            AddError(CStr(u"1093-  INTERNAL: MP internal table overrun."));
            CWideFormat first = MakeFormat(u"      first intvl= %#g, last intvl=%#g");
            first % r.firstThickness % r.lastThickness;
            AddError(CStr(first));
            CWideFormat needed = MakeFormat(u"      (last-first)/%d = %ld entries needed.");
            needed % sa::kMPGridStep % r.entriesNeeded;
            AddError(CStr(needed));
            failed = 1;
            tables[slot].reset();
            break;
        }
    }
}

// Runs the whole calculation, after which the pages can be generated. A return of true means the
// run was completed, not that each data set has a table; those without one are recorded in
// dataSetFailed.
bool CMPMethodReportType::DoPlotReport(GADList& dataSets, int count) {
    if (count <= 0 || count > 65535 || dataSets.GetCount() == 0) {
        AddNoDataError();
        return false;
    }
    // The slots bound the run: the analysed sample and up to 25 overlays.
    count = std::min({count, static_cast<int>(dataSets.GetCount()), static_cast<int>(kSlots)});
    // The flags are cleared before PrepareDataSets because that call already sets them for data
    // sets without usable points.
    failed = 0;
    dataSetFailed.fill(0);
    notApplicable.fill(0);
    if (!PrepareDataSets(dataSets, count)) return false;
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        if (dataSetFailed[i]) continue;
        CalcMicroporeTable(i);
        // Catches both a table removed after an overrun and an empty one. The null test has to
        // come first, as the second test dereferences the pointer.
        if (!tables[i] || tables[i]->capacity < 2) {
            AddErrorRes(notApplicable[i] ? kTxtMPNotApplicable : kTxtMPTooFewIntervals);
            dataSetFailed[i] = 1;
            failed = 1;
        }
    }
    return true;
}

// Returns 0 when the analysed sample has at least two intervals and can be shown, otherwise the id
// of the text that explains why not.
unsigned CMPMethodReportType::Refusal() const {
    if (Table(0).intervalCount >= 2) return 0;
    return notApplicable[0] ? unsigned{kTxtMPNotApplicable} : unsigned{kTxtMPTooFewIntervals};
}

void CMPMethodReportType::GetResultValues(SReportResults& values, int index) const {
    // The sign is tested before the cast, since a negative index would turn into a very large
    // size_t.
    if (index < 0 || static_cast<size_t>(index) >= kSlots) return;
    const sa::SMPTable& t = Table(static_cast<size_t>(index));
    // A table the pages refuse has no values: its zeros would read as results.
    if (t.intervalCount < 2) return;
    values.values["micropore surface area"] = t.totalAreaM2PerG;
    values.values["micropore volume"] = t.totalVolumeCm3PerG;
    values.values["mean hydraulic radius"] = t.meanHydraulicRadiusAngstrom;
}

// ---- outputs

int CMPMethodReportType::GetSelectedOutputCount() const {
    // If anything failed, an error page is counted in front of the chosen ones. The loop ends at
    // kPlot4, so the summary output adds no page here. With failed set and outputs {1, 0, 1, 0, 0,
    // 0} the count is 3.
    int n = failed ? 1 : 0;
    for (int i = kTabular; i <= kPlot4; ++i)
        if (outputs[static_cast<size_t>(i)]) ++n;
    return n;
}

// Translates a page number into the output shown there and must count pages exactly as
// GetSelectedOutputCount does. With an error page in front, the other pages move up by one.
int CMPMethodReportType::GetOutputKind(int output) const {
    if (failed) {
        if (output == 0) return kKindError;
        --output;
    }
    // The decrement happens only for outputs that are switched on, because && stops before it
    // otherwise. For outputs {1, 0, 1, 0, 0, 0} and page 1, the table uses up the 1, plot 1 is
    // skipped, and plot 2 is found with the counter at 0. A page past the end yields kKindError.
    for (int i = kTabular; i <= kPlot4; ++i)
        if (outputs[static_cast<size_t>(i)] && output-- == 0) return i;
    return kKindError;
}

// Title kinds 1 to 4 are offsets from the text id of the tabular title, which itself is 0.
// Anything that is not one of the three listed kinds is titled as cumulative volume.
int CMPMethodReportType::TitleKindOfPlotKind(int kind) {
    switch (kind) {
        case MPPlotData::kVolumeDist:
            return 2;
        case MPPlotData::kCumArea:
            return 3;
        case MPPlotData::kAreaDist:
            return 4;
        default:
            return 1;
    }
}

// Gives the zero-based number GetAxisTitle expects. Values outside the four quantities count as 0,
// the cumulative volume.
int CMPMethodReportType::PlotTypeOfPlotKind(int kind) {
    return kind >= MPPlotData::kCumVolume && kind <= MPPlotData::kAreaDist
               ? kind - MPPlotData::kCumVolume
               : 0;
}

// Relies on the tabular title and the four plot titles having consecutive text ids. A number
// outside 0 to 4 gives the title of the error page.
CStr CMPMethodReportType::GetPlotTitle(int titleKind) {
    const unsigned id = titleKind >= 0 && titleKind <= 4
                            ? kTxtMPTabular + static_cast<unsigned>(titleKind)
                            : static_cast<unsigned>(kTxtMPErrorPage);
    CWideFormat f = MakeFormat(u"%s %s");
    f % Text(kTxtMPName).ToWide() % Text(id).ToWide();
    return CStr(f);
}

CStr CMPMethodReportType::GetDefaultTitle(int output) const {
    // Error pages return 5, just outside the range GetPlotTitle knows, which makes it choose the
    // error title.
    auto titleKind = [this](int kind) {
        if (kind == kTabular) return 0;
        if (kind >= kPlot1 && kind <= kPlot4)
            return TitleKindOfPlotKind(plots[static_cast<size_t>(kind - 1)].kind);
        return 5;
    };
    const int own = titleKind(GetOutputKind(output));
    unsigned earlier = 0;
    // Counts the pages before this one that would have the same title. If plots 1 and 3 both show
    // cumulative volume, plot 3 finds one and gets the number 2, while plot 1 stays without a
    // number.
    for (int o = 0; o < output; ++o)
        if (titleKind(GetOutputKind(o)) == own) ++earlier;
    CStr title = GetPlotTitle(own);
    if (earlier == 0) return title;
    // Two plots of one kind: the later pages are numbered so that their titles differ.
    CWideFormat f = MakeFormat(u"%s %u");
    f % title.ToWide() % (earlier + 1);
    return CStr(f);
}

// Names plot kinds as well as overlay modes, since they share one numbering. The text ids must
// follow the same order as the enum values.
CStr CMPMethodReportType::GetOverlayName(int value) {
    if (value < MPPlotData::kNoOverlay || value > MPPlotData::kImported)
        return CStr(u"(Internal Error in MP::GetOverlayName)");
    return Text(kTxtMPOverlay0 + static_cast<unsigned>(value));
}

// Volumes and areas use fixed unit texts, matching FillColumns, which leaves those values
// unconverted. Thicknesses and distributions name the length unit currently chosen. Codes without
// content get an empty title.
CStr CMPMethodReportType::GetColumnTitle(uint16_t code) {
    switch (code) {
        case MPColumnArray::kIncVolume:
            return MPFormat(kTxtMPColIncVolume, Text(kTxtMPVolumeUnit));
        case MPColumnArray::kCumVolume:
            return MPFormat(kTxtMPColCumVolume, Text(kTxtMPVolumeUnit));
        case MPColumnArray::kVolumeDist:
            return MPFormat(kTxtMPColVolumeDist, MPUnitLabel(SmallLength_T::Instance()));
        case MPColumnArray::kIncArea:
            return MPFormat(kTxtMPColIncArea, Text(kTxtMPAreaUnit));
        case MPColumnArray::kCumArea:
            return MPFormat(kTxtMPColCumArea, Text(kTxtMPAreaUnit));
        case MPColumnArray::kAreaDist:
            return MPFormat(kTxtMPColAreaDist, MPUnitLabel(SmallLength_T::Instance()));
        case MPColumnArray::kRange:
            return MPFormat(kTxtMPColRange, MPUnitLabel(SmallLength_T::Instance()));
        case MPColumnArray::kMean:
            return MPFormat(kTxtMPColMean, MPUnitLabel(SmallLength_T::Instance()));
        default:
            return CStr();
    }
}

CStr CMPMethodReportType::GetAxisTitle(int plotType) {
    switch (plotType) {
        case 0:
            return MPFormat(kTxtMPAxisVolume, Text(kTxtMPVolumeUnit));
        case 1:
            return MPFormat(kTxtMPAxisVolume, MPUnitLabel(DifferentialVolume_T::Instance()));
        case 2:
            return MPFormat(kTxtMPAxisArea, Text(kTxtMPAreaUnit));
        case 3:
            return MPFormat(kTxtMPAxisArea, MPUnitLabel(DifferentialArea_T::Instance()));
        default:
            return CStr();
    }
}

// Converts the analysed sample's table into display values, column by column, and keeps them in
// columns.values for AddTabular. An unknown code makes the result false, but the other columns are
// still filled.
bool CMPMethodReportType::FillColumns() {
    const sa::SMPTable& t = Table(0);
    const size_t c = t.intervalCount;
    bool ok = true;
    for (size_t i = 0; i < MPColumnArray::kCount; ++i) {
        std::vector<double>& out = columns.values[i];
        const uint16_t code = columns.codes[i];
        auto take = [&](const std::vector<double>& from, const CUnitsType* unit) {
            // The column gets one value per interval. If the source vector is shorter, the
            // remaining rows stay at zero instead of being read past its end.
            out.assign(c, 0.0);
            for (size_t r = 0; r < c && r < from.size(); ++r)
                out[r] = unit ? MPToDisplay(from[r], *unit) : from[r];
        };
        switch (code) {
            case MPColumnArray::kNone:
            case MPColumnArray::kEmpty:
                break;
            case MPColumnArray::kIncVolume:
                take(t.incrementalVolumeCm3PerG, nullptr);
                break;
            case MPColumnArray::kCumVolume:
                take(t.cumulativeVolumeCm3PerG, nullptr);
                break;
            case MPColumnArray::kVolumeDist:
                // A distribution is a quantity per unit of thickness, so it converts with the
                // inverse length: 0.02 per ångström is shown as 0.2 per nanometre.
                take(t.volumeDistribution, &SmallLength_Inv_T::Instance());
                break;
            case MPColumnArray::kIncArea:
                take(t.incrementalAreaM2PerG, nullptr);
                break;
            case MPColumnArray::kCumArea:
                take(t.cumulativeAreaM2PerG, nullptr);
                break;
            case MPColumnArray::kAreaDist:
                take(t.areaDistribution, &SmallLength_Inv_T::Instance());
                break;
            case MPColumnArray::kRange:
                // Holds one more entry than there are intervals, because a row needs both of its
                // limits. Upper limits of 3.5 and 4.0 are stored as 0, 3.5, 4.0, and row r prints
                // entries r and r + 1: 0 to 3.5, then 3.5 to 4.0.
                out.assign(c + 1, 0.0);
                for (size_t r = 0; r < c && r < t.upperThicknessAngstrom.size(); ++r)
                    out[r + 1] =
                        MPToDisplay(t.upperThicknessAngstrom[r], SmallLength_T::Instance());
                break;
            case MPColumnArray::kMean:
                take(t.meanThicknessAngstrom, &SmallLength_T::Instance());
                break;
            default:
                ok = false;
                break;
        }
    }
    return ok;
}

// Draws one page below the given item and returns the last item placed, so that the caller can
// continue from it. An error page is handled before the data set check and therefore appears even
// for an empty list.
CReportDataItemBase* CMPMethodReportType::GenerateReport(int output, CReportModel& model,
                                                         CReportTypeData& section,
                                                         GADList& dataSets,
                                                         CReportDataItemBase* after) {
    CReportDataItemBase* item = AddWarningsHeading(dataSets, section, after);
    const int kind = GetOutputKind(output);
    if (kind == kKindError) return DoError(section, model, item);
    if (dataSets.GetCount() == 0) {
        AddNoDataError();
        return item;
    }
    if (kind == kTabular) return AddTabular(section, model, dataSets, item);
    // Plot outputs are numbered from 1 after the tabular page, while the plots array starts at 0.
    return AddPlot(kind - 1, section, model, dataSets, item);
}

CReportDataItemBase* CMPMethodReportType::AddTabular(CReportTypeData& section, CReportModel& model,
                                                     GADList& dataSets,
                                                     CReportDataItemBase* after) {
    const sa::SMPTable& t = Table(0);
    const size_t c = t.intervalCount;
    COptionTableBuilder head = COptionTableBuilder::ConstructAfter(
        &section, after, Text(kTxtMPTabular), kLeft, kRight, model);
    // SelectedEquation falls back to Harkins for any unknown curve type, so the type is checked
    // here to avoid printing an equation that was not chosen.
    head.AddRow(CStr(), thicknessCurve == qvx::CThicknessFunction::eHalsey ||
                                thicknessCurve == qvx::CThicknessFunction::eHarkinsJura
                            ? MPEquationText(SelectedEquation())
                            : CStr());
    if (c < 2) {
        head.AddRow(CStr(), Text(Refusal() ? Refusal() : unsigned{kTxtMPTooFewIntervals}));
        head.FitHeight();
        return head.GetTable();
    }
    // Must run before the table is built, as the cells below are taken from columns.values. An
    // unknown column code replaces the whole table with a message.
    if (!FillColumns()) {
        head.AddRow(CStr(), CStr(u"1080-  Internal: Cannot generate one or more columns for M-P."));
        head.FitHeight();
        return head.GetTable();
    }
    head.FitHeight();
    CReportDataItemBase* last = head.GetTable();
    COptionTableBuilder values =
        COptionTableBuilder::ConstructAfter(&section, last, CStr(), kLeft, kRight, model);
    values.AddValueRowRes(kTxtMPFirstArea, 4, t.firstIntervalAreaM2PerG, Text(kTxtMPAreaUnit));
    const GAD* first = dataSets.GetAt(0);
    values.AddValueRowRes(kTxtMPDensity, 7, first ? first->m_densityConversionFactor : 0);
    values.FitHeight();

    // The table needs its column count in advance. This loop and the one that adds the columns
    // both leave out kNone, and they have to stay in step.
    uint16_t shown = 0;
    for (uint16_t code : columns.codes)
        if (code != MPColumnArray::kNone) ++shown;
    last = values.GetTable();
    CTabularTableBuilder table =
        CTabularTableBuilder::ConstructAfter(&section, last, shown, CStr(), kLeft, kRight, model);
    uint16_t column = 0;
    for (size_t i = 0; i < MPColumnArray::kCount; ++i) {
        const uint16_t code = columns.codes[i];
        if (code == MPColumnArray::kNone) continue;
        if (STableColumnInfo* info = table.AddColumn(column, GetColumnTitle(code))) {
            info->m_flags = static_cast<uint8_t>((info->m_flags | 0x04) & ~0x02);
            // Range cells are written as finished text with two numbers, so the fixed format with
            // four digits applies to the other columns only.
            if (code != MPColumnArray::kRange) {
                info->m_numberFormat = STableColumnInfo::kFixed;
                info->m_digits = 4;
            }
        }
        const std::vector<double>& v = columns.values[i];
        for (size_t r = 0; r < c; ++r) {
            if (code == MPColumnArray::kRange) {
                CWideFormat f = MakeFormat(u"%0.3f - %7.3f");
                f % (r < v.size() ? v[r] : 0.0) % (r + 1 < v.size() ? v[r + 1] : 0.0);
                table.AddText(column, CStr(f));
            } else if (code == MPColumnArray::kEmpty) {
                // A column the options name without content: shown with empty cells.
                table.AddText(column, CStr());
            } else {
                table.AddNumber(column, r < v.size() ? v[r] : 0.0);
            }
        }
        // Counts the table columns actually added, separately from i. If slot 3 is kNone, slot 4
        // lands in table column 3 and no gap is left.
        ++column;
    }
    table.FitHeight();
    return table.GetTable();
}

// Adds one curve of the quantity in plot.kind against the upper thickness of each interval. The
// axis numbers refer to axes the caller has already added to the graph.
CRSGraphCurveData* CMPMethodReportType::AddDistributionCurve(CReportModel& model,
                                                             CReportGraphData& graph,
                                                             const MPPlotData& plot, int curve,
                                                             size_t dataSet, int32_t xAxis,
                                                             int32_t yAxis) const {
    CDataSetColumn* xc = model.NewColumn();
    CDataSetColumn* yc = model.NewColumn();
    // A failed overlay still gets its curve, with no points, so that AddPlot can label it as
    // failed. Slot 0 needs no such test because AddPlot refuses the page when it has fewer than
    // two intervals.
    if (!(dataSet > 0 && DataSetFailed(dataSet))) {
        const sa::SMPTable& t = Table(dataSet);
        std::vector<double> xs, ys;
        // The vectors are indexed directly, so each one used here must hold at least intervalCount
        // values.
        for (size_t i = 0; i < t.intervalCount; ++i) {
            xs.push_back(MPToDisplay(t.upperThicknessAngstrom[i], SmallLength_T::Instance()));
            switch (plot.kind) {
                case MPPlotData::kVolumeDist:
                    ys.push_back(
                        MPToDisplay(t.volumeDistribution[i], SmallLength_Inv_T::Instance()));
                    break;
                case MPPlotData::kCumArea:
                    ys.push_back(t.cumulativeAreaM2PerG[i]);
                    break;
                case MPPlotData::kAreaDist:
                    ys.push_back(MPToDisplay(t.areaDistribution[i], SmallLength_Inv_T::Instance()));
                    break;
                default:
                    ys.push_back(t.cumulativeVolumeCm3PerG[i]);
                    break;
            }
        }
        xc->SetNumbers(xs);
        yc->SetNumbers(ys);
    }
    // This title is provisional; AddPlot replaces it on each curve it adds.
    CWideFormat title = LoadFormat(kTxtMPCurve);
    title % curve;
    CRSGraphCurveData* added = graph.AddCurve(CStr(title), xc, xAxis, yc, yAxis);
    added->Show();
    // Two independent switches choose the graph type: both give 3, the first alone 1, the second
    // alone 2. With neither set, the curve is kept in the graph but hidden.
    const bool first = plot.plot.m_showFirst != 0, second = plot.plot.m_showSecond != 0;
    if (first && second)
        added->SetGraphType(3);
    else if (first)
        added->SetGraphType(1);
    else if (second)
        added->SetGraphType(2);
    else
        added->Hide();
    // Colour and marker depend on the curve number alone, so a sample drawn under its slot number
    // looks the same in each plot that overlays it.
    added->SetColor(GetCurveColor(curve));
    added->SetLineStyle(0);
    added->SetMarker(static_cast<uint8_t>(GetCurveMarker(static_cast<uint16_t>(curve)) & 0xFF));
    return added;
}

// Builds the graph, its axes and the analysed sample's curve, then whatever the overlay mode adds.
// If the table has too few intervals, a line of text with the reason takes the place of the graph.
CReportDataItemBase* CMPMethodReportType::AddPlot(int plotIndex, CReportTypeData& section,
                                                  CReportModel& model, GADList& dataSets,
                                                  CReportDataItemBase* after) {
    const MPPlotData& p = plots[static_cast<size_t>(plotIndex)];
    const int plotType = PlotTypeOfPlotKind(p.kind);
    if (Table(0).intervalCount < 2) {
        CReportTextData* text = section.AddText();
        text->SetText(Text(Refusal() ? Refusal() : unsigned{kTxtMPTooFewIntervals}));
        text->SetRect({220, 0, 775, 25}, true);
        sa::PlaceBelow(text, after, 6);
        return text;
    }
    CReportGraphData* graph = section.AddGraph();
    graph->SetRect({kLeft, 0, kRight, 650}, true);
    sa::PlaceBelow(graph, after, 6);
    graph->SetTitle(GetPlotTitle(TitleKindOfPlotKind(p.kind)));
    CStr xUnit;
    CBaseUnits::Instance().FormatUnitsText(
        xUnit, CUnitsTypeList::CUnitsTypeListOf(SmallLength_T::Instance()), true);
    CRSGraphAxisData* x = graph->AddAxis(0, 1, MPFormat(kTxtMPAxisThickness, xUnit));
    // The fixed limits are stored in the base length unit and must be converted like the x values,
    // otherwise the range would be wrong as soon as another display unit is chosen.
    sa::SetAxisRange(*x, p.plot.m_xAuto != 0, MPToDisplay(p.plot.m_xMin, SmallLength_T::Instance()),
                     MPToDisplay(p.plot.m_xMax, SmallLength_T::Instance()), true);
    // The second argument is the number by which curves refer to the axis: thickness is 1, this
    // axis 2, and the right-hand axis of an overlaid quantity 3.
    CRSGraphAxisData* y = graph->AddAxis(2, 2, GetAxisTitle(plotType));
    // A fixed range is stored in the base unit of the plotted quantity, as the form took it.
    const CUnitsTypeList& yUnits = p.GetYUnits();
    sa::SetAxisRange(*y, p.plot.m_yAuto != 0,
                     CBaseUnits::Instance().ConvertToDisplay(p.plot.m_yMin, yUnits),
                     CBaseUnits::Instance().ConvertToDisplay(p.plot.m_yMax, yUnits), false);
    graph->m_graphFlags = 2;
    CRSGraphCurveData* primary = AddDistributionCurve(model, *graph, p, 0, 0, 1, 2);
    // The list has at least one entry here, as GenerateReport returns earlier when it is empty.
    primary->SetTitle(dataSets.GetAt(0)->FormatTitle());
    switch (p.overlay) {
        case MPPlotData::kOverlaySamples: {
            const size_t count = std::min<size_t>(
                {static_cast<size_t>(GetDataSetCount(dataSets)), dataSets.GetCount(), kSlots});
            // Starts at 1 because slot 0 is already drawn as the primary curve. The slot also
            // serves as the curve number, which sets colour and marker.
            for (size_t s = 1; s < count; ++s) {
                CRSGraphCurveData* c =
                    AddDistributionCurve(model, *graph, p, static_cast<int>(s), s, 1, 2);
                const CStr line = dataSets.GetAt(s)->FormatTitle();
                c->SetTitle(DataSetFailed(s) ? Text(kTxtMPFailedPrefix) + line : line);
            }
            break;
        }
        case MPPlotData::kImported:
            // The sample's imported pore distributions are drawn by the pore-size reports; here
            // the analysed sample's curve is named by the plot it belongs to.
            if (plotType == 0 || plotType == 1)
                primary->SetTitle(GetPlotTitle(TitleKindOfPlotKind(p.kind)));
            break;
        case MPPlotData::kCumVolume:
        case MPPlotData::kVolumeDist:
        case MPPlotData::kCumArea:
        case MPPlotData::kAreaDist: {
            CRSGraphAxisData* right =
                graph->AddAxis(3, 3, GetAxisTitle(PlotTypeOfPlotKind(p.overlay)));
            (void)right;
            // AddDistributionCurve takes the quantity and the show switches from the plot it is
            // given, so a temporary one carries the overlaid kind. Its curve thus follows the
            // temporary's own switches and not those of p.
            MPPlotData second;
            second.kind = p.overlay;
            // Draws data set 0 a second time, now as another quantity on the right-hand axis.
            // Curve number 1 asks for the colour and marker after those of the primary curve.
            CRSGraphCurveData* c = AddDistributionCurve(model, *graph, second, 1, 0, 1, 3);
            c->SetTitle(GetPlotTitle(TitleKindOfPlotKind(p.overlay)));
            break;
        }
        default:
            break;
    }
    return graph;
}

// ---- the options listing

CReportDataItemBase* CMPMethodReportType::AddOptionsSection(CReportTypeData& page,
                                                            CReportModel& model,
                                                            const CExportOptions&,
                                                            CReportDataItemBase* after) {
    const bool show = true;
    // Each block below is placed after the table before it, and the last one is returned so that
    // the caller can continue under it.
    COptionTableBuilder t = COptionTableBuilder::ConstructAfterFlagged(
        show, &page, after, Text(kTxtMPName), kLeft, kRight, model);
    SelectedEquation().AddParameterRows(t);
    t.AddBlankRow();
    auto yesNo = [](uint16_t on) { return Text(on ? kTxtMPYes : kTxtMPNo); };
    t.AddRowRes(kTxtMPTabular, yesNo(outputs[kTabular]));
    // Rows are named by the kind a plot is set to, not by its slot, so two plots of one kind
    // produce two rows with the same name.
    for (size_t i = 0; i < plots.size(); ++i)
        t.AddRow(GetOverlayName(plots[i].kind), yesNo(outputs[i + 1]));
    t.FitHeight();
    CReportDataItemBase* last = t.GetTable();
    if (outputs[kTabular]) {
        COptionTableBuilder c = COptionTableBuilder::ConstructAfterFlagged(
            show, &page, last, Text(kTxtMPTabular), kLeft, kRight, model);
        // The names of the first two columns are written out directly, since their content is
        // fixed and does not depend on the stored codes.
        c.AddRowRes(kTxtMPColumnSlot, Text(kTxtMPColumnRange));
        c.AddRowRes(kTxtMPColumnSlot + 1, Text(kTxtMPColumnMean));
        for (size_t i = 2; i < MPColumnArray::kCount; ++i) {
            // Codes up to kAreaDist have consecutive text ids in code order. Any higher code,
            // which a record may contain, leaves the entry blank rather than fetching an unrelated
            // text.
            const uint16_t code = columns.codes[i];
            c.AddRowRes(kTxtMPColumnSlot + static_cast<unsigned>(i),
                        code <= MPColumnArray::kAreaDist ? Text(kTxtMPColumn0 + code) : CStr());
        }
        c.FitHeight();
        last = c.GetTable();
    }
    for (size_t i = 0; i < plots.size(); ++i) {
        // Plots that are switched off get no block of their own; their state already shows as a
        // row in the first table.
        if (!outputs[i + 1]) continue;
        const CStr name = GetOverlayName(plots[i].kind);
        COptionTableBuilder o = COptionTableBuilder::ConstructAfterFlagged(
            show, &page, last, name + Text(kTxtMPPlotOptions), kLeft, kRight, model);
        o.AddRowRes(kTxtMPOverlayLabel, GetOverlayName(plots[i].overlay));
        o.FitHeight();
        last = o.GetTable();
    }
    return last;
}
