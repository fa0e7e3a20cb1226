/*
 * Turns the adsorption points of one or more data sets into a micropore width distribution and
 * shows it as tables, plots and an editor graph. CHKReportType holds the settings and a
 * CHKPhysicalParams table, and both are filled from defaults, from one of several stored layouts
 * or from an old record. FillCalcInput joins these settings with a data set's points, and
 * RunHKCalc makes a qvx::CHKCalc of them. DoPlotReport keeps the results in calcs,
 * absolutePressures and comparisonCalcs, and the page, column and editor methods read them from
 * there. It therefore has to run before those methods, which otherwise work on an empty
 * calculation.
 */
#include "desktop/reporttypes/pore_size/hk_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <sstream>

#include "desktop/calc/pore_distribution.h"
#include "desktop/conditions/method_wizard.h"
#include "desktop/conditions/report_options.h"
#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/gas/gas_xml.h"
#include "desktop/records/file_spec.h"
#include "desktop/report/base_report.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/imported_pore_data.h"
#include "desktop/report/param_xml_doc.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_options.h"
#include "desktop/report/report_results.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/pore_size/bjh_report.h"
#include "desktop/reporttypes/pore_size/psd_options.h"
#include "desktop/reporttypes/shared/ads_parameters.h"
#include "desktop/reporttypes/shared/value_formats.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/sa_values.h"
#include "desktop/sample/legacy_record.h"

using sa::kLeft;
using sa::kRight;
using sa::Text;

namespace {

// A longer stored length makes ReadName fail instead of cutting the name: the bytes after it could
// no longer be matched to their fields.
constexpr size_t kMaxName = 64;

// The built-in nitrogen set serves as row 0 of the default adsorptives and as the fallback of
// FindAdsorptive. It is a static object, so a reference to it stays valid even when the table has
// lost its N2 row.
const SPhysParameter& Nitrogen() {
    static const SPhysParameter set{"N2", {3.0, 2.574, 6.71e14, 1.76e-24, 3.6e-29}};
    return set;
}

// A name of this program's own earlier layout: a length and narrow bytes. A name that is not
// UTF-8 is taken in the narrow code page once here, so that a save writes back the name as it
// was read.
bool ReadName(CInStream& in, std::string& name) {
    // The length is checked against the limit and against the bytes left before the text is
    // touched. The stream then moves by the full stored length, whatever the text's own end: a
    // length of 10 holding "Ar" and zeros gives the name "Ar", and the next field starts after all
    // 10 bytes.
    const uint16_t n = in.GetU16();
    if (!in.Ok() || n > kMaxName || !in.Has(n)) return false;
    const char* p = reinterpret_cast<const char*>(in.Current());
    // A stored text ends at its first zero byte.
    const std::string bytes(p, strnlen(p, n));
    CStr text = CStr::FromUtf8(bytes);
    // Bytes that do not survive the way to CStr and back are not UTF-8. The narrow reading goes
    // through a second stream over the same bytes, so the caller's position is moved once only, by
    // the Skip below.
    if (text.ToUtf8() != bytes) {
        CInStream narrow(in.Current(), n);
        text.ReadAscii(narrow, static_cast<int>(n));
    }
    in.Skip(n);
    name = text.ToUtf8();
    return in.Ok();
}

// One value that is zero, negative, infinite or not a number refuses the whole set. The callers
// differ in what they then keep: ReadPhysParameter still takes the stored name, while
// CHKPhysicalParams::ReadOwnLayout leaves both name and values of the row as they were.
bool Plausible(const qvx::SHKParamValues& v) {
    for (double x : {v.diameterAngstrom, v.zeroEnergyDiameterAngstrom, v.densityPerCm2,
                     v.polarizabilityCm3, v.susceptibilityCm3})
        if (!std::isfinite(x) || x <= 0) return false;
    return true;
}

// One shared object for the life of the program, so that GetCalc can hand out a reference for a
// data set without a result.
const qvx::CHKCalc& EmptyCalc() {
    static const qvx::CHKCalc empty;
    return empty;
}

}  // namespace

namespace {

// The Horvath-Kawazoe settings of an old "SM" sample file: the diameters of the adsorbent and
// the adsorptive, an entered interaction parameter, the outputs and the columns.
class COldHKReportConverter : public COldReportConverter {
public:
    // The converter writes straight into the report through this pointer and does not own it, so
    // the report has to outlive the converter.
    explicit COldHKReportConverter(CHKReportType* report)
        : COldReportConverter(report), m_hk(report) {}
    void ConvertLayout1(CStr&, const CLegacyRecord&) override {}
    void ConvertLayout2(CStr&, const CLegacyRecord& r, const CStr& adsorptive) override {
        // A record cut short is no record of these settings: nothing is taken from it.
        if (r.Size() < kRecordEnd) return;
        CHKPhysicalParams& p = m_hk->physParams;
        const double gasDiameter = r.F32(156), gasZero = r.F32(160);
        const double solidDiameter = r.F32(164), solidZero = r.F32(168);
        const double ip = r.F32(172);
        const std::string name = adsorptive.ToUtf8();
        // Only a gas the table does not know is added. A known one keeps the table's own values,
        // even where the old record has other diameters. When the table has no free row,
        // StoreAdsorptive drops the set.
        if (!name.empty() && p.FindAdsorptiveRow(name) < 0 && Positive(gasDiameter) &&
            Positive(gasZero)) {
            // The values the old record lacks are those of the table's default row.
            SPhysParameter set = p.adsorptiveDefault;
            set.mnemonic = name;
            set.values.diameterAngstrom = gasDiameter;
            set.values.zeroEnergyDiameterAngstrom = gasZero;
            p.StoreAdsorptive(set);
        }
        p.selectedAdsorbent = kOtherAdsorbent;
        // The two diameters are taken as a pair or not at all, so that a stored one is not
        // combined with a default one. The row is selected in either case.
        if (Positive(solidDiameter) && Positive(solidZero)) {
            p.adsorbents[kOtherAdsorbent].values.diameterAngstrom = solidDiameter;
            p.adsorbents[kOtherAdsorbent].values.zeroEnergyDiameterAngstrom = solidZero;
        }
        m_hk->poreGeometry = qvx::CHKCalc::eSlit;
        m_hk->applyChenYang = 0;
        m_hk->enteredIP = 1;
        // The record counts in units of 1e-43: a stored 3.49 becomes 3.49e-43, which is also the
        // default. The check can come before the scaling, because the smallest positive 32-bit
        // value, about 1.4e-45, still gives a nonzero double of about 1.4e-88.
        if (Positive(ip)) m_hk->enteredIPValue = ip * 1e-43;
        m_hk->reportOutputs = {static_cast<uint16_t>(r.U8(176) != 0 ? 1 : 0),
                               static_cast<uint16_t>(r.U8(183) != 0 ? 1 : 0),
                               static_cast<uint16_t>(r.U8(203) != 0 ? 1 : 0),
                               static_cast<uint16_t>(r.U8(43) != 0 ? 1 : 0)};
        // The old coding has relative and absolute pressure the other way round.
        for (size_t k = 0; k < m_hk->columns.size(); ++k) {
            // The byte is read as signed, so 0xFF becomes -1 and ends as an empty column, as does
            // a code past the last known one. Codes 1 and 2 change places, and 0 and those from 3
            // upward stay as they are.
            const auto old = static_cast<int8_t>(r.U8(177 + k));
            const int code = old == 1 ? 2 : old == 2 ? 1 : old;
            m_hk->columns[k] = code >= 0 && code <= CHKReportType::kColDvDw
                                   ? static_cast<uint16_t>(code)
                                   : uint16_t{CHKReportType::kColNone};
        }
        // Each plot's axes and curves; its overlay and quantity stay.
        const std::vector<uint8_t>& bytes = r.Bytes();
        m_hk->plotOptions[0].ImportOldPlotOptions(bytes.data() + kFirstPlotAt, kOldPlotBytes);
        m_hk->plotOptions[1].ImportOldPlotOptions(bytes.data() + kSecondPlotAt, kOldPlotBytes);
    }
    void ConvertLayout3(CStr&, const CLegacyRecord&, const CStr&) override {}

private:
    // The second plot's block ends the part that is read: 203 + 20 = 223. The one size check at
    // the top of ConvertLayout2 thus covers each offset used there, including the six column codes
    // at 177 to 182 and the first plot's block at 183 to 202.
    static constexpr size_t kRecordEnd = 223;
    static constexpr size_t kFirstPlotAt = 183, kSecondPlotAt = 203, kOldPlotBytes = 20;
    static constexpr uint16_t kOtherAdsorbent = 5;
    static bool Positive(double v) { return std::isfinite(v) && v > 0; }
    CHKReportType* m_hk;
};

}  // namespace

// ---- physical parameters

void CHKPhysicalParams::SetDefaults() {
    // Every row first becomes a neutral set without a name, and an empty name is what marks a row
    // as free. After the named rows below, two adsorbent rows and five adsorptive rows are free;
    // StoreAdsorptive puts new gases into the latter.
    adsorbents.fill(DefaultSet(""));
    adsorptives.fill(DefaultSet(""));
    adsorbentDefault = adsorptiveDefault = DefaultSet("");
    adsorbents[0] = {"Aluminophosphate", {2.6, 2.232, 1.48e15, 2.5e-24, 1.3e-29}};
    adsorbents[1] = {"Aluminosilicate", {2.76, 2.369, 1.31e15, 2.5e-24, 1.3e-29}};
    adsorbents[2] = {"Carbon-Graphite (Ross/Olivier)", {3.4, 2.918, 3.845e15, 1.02e-24, 1.05e-29}};
    adsorbents[3] = {"Carbon-Graphite (HK)", {3.4, 2.918, 3.845e15, 1.02e-24, 1.35e-28}};
    adsorbents[4] = {"Zeolite", {3.04, 2.609, 3.75e15, 8.5e-25, 1.94e-29}};
    // The position of this row matters: the old-record converter and the reader of the first
    // layout both write entered diameters to index 5 and select it. Moving the row would make them
    // overwrite another material.
    adsorbents[5] = {"Other", {3.0, 2.575, 1.5e15, 1e-24, 1e-29}};
    adsorptives[0] = Nitrogen();
    adsorptives[1] = {"Ar", {2.95, 2.53, 7.608e14, 1.63e-24, 3.22e-29}};
    adsorptives[2] = {"CO2", {3.23, 2.77, 5.45e14, 2.7e-24, 5e-29}};
    selectedAdsorbent = 2;  // "Carbon-Graphite (Ross/Olivier)"
    adsorptiveName = "N2";
}

// An index past the table gives the default row, and since the reference is writable, a change
// made through it changes that default.
SPhysParameter& CHKPhysicalParams::AdsorbentRow(size_t index) {
    return index < adsorbents.size() ? adsorbents[index] : adsorbentDefault;
}

// A negative index asks for the current selection. A selection past the table, which Read keeps as
// stored, resolves to the default row: with eight rows, a stored 9 gives adsorbentDefault.
const SPhysParameter& CHKPhysicalParams::GetAdsorbent(int index) const {
    const size_t i = index < 0 ? selectedAdsorbent : static_cast<size_t>(index);
    return i < adsorbents.size() ? adsorbents[i] : adsorbentDefault;
}

// A gas without a row is calculated with the nitrogen values, and the caller is not told. Code
// that must tell the two cases apart asks FindAdsorptiveRow. The result refers into the table, so
// storing a set in that row changes what the reference shows.
const SPhysParameter& CHKPhysicalParams::FindAdsorptive(const CStr& name) const {
    const std::string n = name.ToUtf8();
    for (const SPhysParameter& p : adsorptives)
        if (!p.mnemonic.empty() && psd::SameName(p.mnemonic, n)) return p;
    return Nitrogen();
}

// Gives -1 for an unknown name where FindAdsorptive falls back to nitrogen. Rows without a name
// are passed over, so a search for an empty name does not end at a free row.
int CHKPhysicalParams::FindAdsorptiveRow(const std::string& name) const {
    for (size_t i = 0; i < adsorptives.size(); ++i)
        if (!adsorptives[i].mnemonic.empty() && psd::SameName(adsorptives[i].mnemonic, name))
            return static_cast<int>(i);
    return -1;
}

// A set whose name is already in the table replaces that row, and otherwise it goes into the first
// free one. The result is the row used, or -1 when the name is empty or the table is full; in both
// of those cases nothing is stored.
int CHKPhysicalParams::StoreAdsorptive(const SPhysParameter& set) {
    if (set.mnemonic.empty()) return -1;
    int row = FindAdsorptiveRow(set.mnemonic);
    // The condition on row ends the search at the first free row, and skips it altogether when the
    // name was found above.
    for (size_t i = 0; row < 0 && i < adsorptives.size(); ++i)
        if (adsorptives[i].mnemonic.empty()) row = static_cast<int>(i);
    if (row >= 0) adsorptives[static_cast<size_t>(row)] = set;
    return row;
}

// The values are placeholders, but all are positive, so they pass Plausible and can be divided by.
// A gas added under this set calculates, though not with values of its own.
SPhysParameter CHKPhysicalParams::DefaultSet(const std::string& mnemonic) {
    return {mnemonic, {2.0, 1.0, 1e14, 1e-24, 1e-29}};
}

namespace {

constexpr uint8_t kPhysParameterVersion = 2;
constexpr uint8_t kPhysTableVersion = 1;
constexpr size_t kOldNameBytes = 41;

// The five numbers have a fixed order shared with ReadPhysParameter. A change here needs a new
// version byte, a branch in the reader and a matching PhysParameterSize.
void WritePhysParameter(COutStream& out, const SPhysParameter& p) {
    out.PutU8(kPhysParameterVersion);
    CStr::FromUtf8(p.mnemonic).Write(out);
    const auto& v = p.values;
    for (double x : {v.diameterAngstrom, v.zeroEnergyDiameterAngstrom, v.densityPerCm2,
                     v.polarizabilityCm3, v.susceptibilityCm3})
        out.PutF64(x);
}

size_t PhysParameterSize(const SPhysParameter& p) {
    // The 41 is the version byte and five doubles, 1 + 5 * 8. That it equals kOldNameBytes is a
    // coincidence: the name's own size is the other term of the sum.
    return CStr::FromUtf8(p.mnemonic).GetStreamSize() + 41;
}

// The first versions store the name in a field of fixed width. The target is assigned only after
// the field was read, so a failed read leaves the name it had.
bool ReadOldName(CInStream& in, std::string& name) {
    CStr text;
    if (!text.ReadAscii(in, static_cast<int>(kOldNameBytes))) return false;
    name = text.ToUtf8();
    return true;
}

// A set that fails to read returns to an empty name and the neutral values; a set whose values
// could not be used (they divide in the calculation) keeps what the row had.
bool ReadPhysParameter(CInStream& in, SPhysParameter& p) {
    const uint8_t version = in.GetU8();
    if (!in.Ok() || version == 0 || version > kPhysParameterVersion) {
        p = CHKPhysicalParams::DefaultSet("");
        return false;
    }
    std::string name;
    if (version >= 2) {
        CStr text;
        if (!text.Read(in)) {
            p = CHKPhysicalParams::DefaultSet("");
            return false;
        }
        name = text.ToUtf8();
    } else if (!ReadOldName(in, name)) {
        p = CHKPhysicalParams::DefaultSet("");
        return false;
    }
    qvx::SHKParamValues v;
    v.diameterAngstrom = in.GetF64();
    v.zeroEnergyDiameterAngstrom = in.GetF64();
    v.densityPerCm2 = in.GetF64();
    v.polarizabilityCm3 = in.GetF64();
    v.susceptibilityCm3 = in.GetF64();
    // Name and values are collected in locals and reach the row only after this check, so a record
    // that ends in the middle cannot leave half a set. The name is then taken even if Plausible
    // refuses the values, because the row has to keep its place in the table.
    if (!in.Ok()) {
        p = CHKPhysicalParams::DefaultSet("");
        return false;
    }
    p.mnemonic = name;
    if (Plausible(v)) p.values = v;
    return true;
}

void WritePhysTable(COutStream& out, const std::array<SPhysParameter, 8>& rows,
                    const SPhysParameter& def) {
    out.PutU8(kPhysTableVersion);
    out.PutU16(static_cast<uint16_t>(rows.size()));
    // A reserved word. ReadPhysTable reads it and drops it, so it must stay in place for the rows
    // behind it to line up.
    out.PutU16(0);
    WritePhysParameter(out, def);
    for (const SPhysParameter& p : rows) WritePhysParameter(out, p);
}

size_t PhysTableSize(const std::array<SPhysParameter, 8>& rows, const SPhysParameter& def) {
    // The 5 is the table's head: one version byte, the 16-bit row count and the reserved word. The
    // default set comes next, ahead of the rows.
    size_t size = 5 + PhysParameterSize(def);
    for (const SPhysParameter& p : rows) size += PhysParameterSize(p);
    return size;
}

// The table stays at eight rows. A table that cannot be read returns to empty rows; the reading
// of the record around it goes on while the stream is good.
void ReadPhysTable(CInStream& in, std::array<SPhysParameter, 8>& rows, SPhysParameter& def) {
    // Used for failure at any point of the table: rows read before the failure are cleared too, so
    // the table does not mix stored rows with earlier ones.
    auto reset = [&] {
        rows.fill(CHKPhysicalParams::DefaultSet(""));
        def = CHKPhysicalParams::DefaultSet("");
    };
    const uint8_t version = in.GetU8();
    if (!in.Ok() || version == 0 || version > kPhysTableVersion) return reset();
    const uint16_t count = in.GetU16();
    in.GetU16();
    if (!in.Ok() || !ReadPhysParameter(in, def)) return reset();
    // The stored count rules the reading, not the size of the array. With a count of 10, sets 8
    // and 9 are still read, so that the stream stands at the next field, and then dropped. With a
    // count of 3, rows 3 to 7 keep what they had.
    for (uint16_t i = 0; i < count; ++i) {
        // The copy starts from the present row because ReadPhysParameter keeps the values it is
        // given when the stored ones are not plausible.
        SPhysParameter row = i < rows.size() ? rows[i] : SPhysParameter{};
        if (!ReadPhysParameter(in, row)) return reset();
        if (i < rows.size()) rows[i] = row;
    }
}

}  // namespace

// The newest layout: version, name with its own length, selection, then the adsorbents ahead of
// the adsorptives. Read takes the parts in the same order, and GetDataSize has to count the same
// bytes.
void CHKPhysicalParams::Write(COutStream& out) const {
    out.PutU8(kVersion);
    CStr::FromUtf8(adsorptiveName).Write(out);
    out.PutU16(selectedAdsorbent);
    WritePhysTable(out, adsorbents, adsorbentDefault);
    WritePhysTable(out, adsorptives, adsorptiveDefault);
}

// Accepts three layouts. Version 1 has a narrow name, one adsorbent set and the adsorptives;
// version 2 has the narrow name, a selection and both tables; later ones differ from 2 in the form
// of the name. A stream that fails anywhere brings back all defaults and gives false. A table with
// an unknown version is only emptied, and the reading goes on.
bool CHKPhysicalParams::Read(CInStream& in) {
    const uint8_t version = in.GetU8();
    if (!in.Ok() || version == 0 || version > kVersion) {
        SetDefaults();
        return false;
    }
    bool ok = true;
    if (version == 1) {
        SetDefaults();
        ok = ReadOldName(in, adsorptiveName);
        // The one adsorbent set of this layout is dropped: the built-in adsorbents stay.
        SPhysParameter dropped;
        // The set is read for its length alone: it moves the stream to the adsorptive table that
        // follows.
        if (ok) ReadPhysParameter(in, dropped);
    } else {
        if (version >= 3) {
            CStr name;
            ok = name.Read(in);
            if (ok) adsorptiveName = name.ToUtf8();
        } else {
            ok = ReadOldName(in, adsorptiveName);
        }
        // A selection past the table is kept as stored: it chooses the table's default row.
        const uint16_t selected = in.GetU16();
        if (ok && in.Ok()) selectedAdsorbent = selected;
        if (ok && in.Ok()) ReadPhysTable(in, adsorbents, adsorbentDefault);
    }
    if (ok && in.Ok()) ReadPhysTable(in, adsorptives, adsorptiveDefault);
    if (!ok || !in.Ok()) {
        SetDefaults();
        return false;
    }
    return true;
}

size_t CHKPhysicalParams::GetDataSize() const {
    // The 3 is the version byte and the 16-bit selection. The name and both tables add their own
    // sizes.
    return 3 + CStr::FromUtf8(adsorptiveName).GetStreamSize() +
           PhysTableSize(adsorbents, adsorbentDefault) +
           PhysTableSize(adsorptives, adsorptiveDefault);
}

// This layout has no version byte, no row counts and no default rows: the name, the selection,
// then exactly eight adsorbent and eight adsorptive sets. Without a count the size of the arrays
// is part of the format, so changing it would shift all that follows in such files.
bool CHKPhysicalParams::ReadOwnLayout(CInStream& in) {
    if (!ReadName(in, adsorptiveName)) return false;
    selectedAdsorbent = in.GetU16();
    for (auto* table : {&adsorbents, &adsorptives})
        for (SPhysParameter& p : *table) {
            std::string name;
            if (!ReadName(in, name)) return false;
            qvx::SHKParamValues v;
            v.diameterAngstrom = in.GetF64();
            v.zeroEnergyDiameterAngstrom = in.GetF64();
            v.densityPerCm2 = in.GetF64();
            v.polarizabilityCm3 = in.GetF64();
            v.susceptibilityCm3 = in.GetF64();
            // A damaged set keeps what the row had: its values divide in the calculation.
            if (!Plausible(v)) continue;
            p.mnemonic = name;
            p.values = v;
        }
    return in.Ok();
}

// ---- the report type

uint16_t CHKReportType::HKSummarySwitch = 0;
uint16_t CHKReportType::HKSummarySelected = 0;

CHKReportType::CHKReportType() : CReportType(0) {
    SetDefaults();
}

CHKReportType::CHKReportType(CCoordSubset* parent) : CReportType(parent, 0) {
    SetDefaults();
}

CStr CHKReportType::GetTitle() const {
    return Text(kTxtHkTitle);
}

CStr CHKReportType::GetReportName() const {
    return Text(kTxtHkName);
}

std::unique_ptr<CReportTypeBase> CHKReportType::CreateInstance(CCoordSubset* parent) const {
    return std::make_unique<CHKReportType>(parent);
}

void CHKReportType::SetDefaults() {
    // The entries are the table, the first plot, the second plot and the summary switch. The first
    // three are pages, which is why the page counting looks at those three alone; the fourth is
    // passed on by ReadData.
    reportOutputs = {1, 1, 1, 0};
    enteredIP = 0;
    // Used only while enteredIP is set, but kept positive so that switching to an entered
    // parameter works at once.
    enteredIPValue = 3.49e-43;
    poreGeometry = qvx::CHKCalc::eSlit;
    applyChenYang = 0;
    physParams.SetDefaults();
    columns = {kColAbsolute, kColRelative, kColQuantity, kColWidth, kColCumVolume, kColDvDw};
    // Quantity 2 is the cumulative volume and 3 is dV/dw. Each plot has its own entry, so both
    // plots may draw either; titles and units follow this entry and not the plot's position.
    plotQuantity = {2, 3};
    for (qvx::CPlotData& p : plotOptions) {
        p.SetDefaults();
        p.m_xMax = 20;
        p.m_yMax = 1;
    }
    plotOverlay = {0, 0};
    smoothDerivative = 0;
    // The micropores fill at low pressure: above 0.18 the isotherm speaks of wider pores, which
    // the potential functions do not describe.
    pressureRange.Set(1e-9, 0.18, 1);
}

namespace {

constexpr uint8_t kHkPlotVersion = 2;
constexpr uint8_t kHkColumnsVersion = 1;

// Fills a local array first, so a record that ends early leaves the columns as they were. A code
// past the last known column becomes 0, and the other columns keep their places.
bool ReadHkColumns(CInStream& in, std::array<uint16_t, 6>& columns) {
    const uint8_t version = in.GetU8();
    if (!in.Ok() || version == 0 || version > kHkColumnsVersion) return false;
    std::array<uint16_t, 6> read{};
    for (uint16_t& c : read) c = in.GetU16();
    if (!in.Ok()) return false;
    for (size_t i = 0; i < read.size(); ++i)
        columns[i] = read[i] <= CHKReportType::kColDvDw ? read[i] : 0;
    return true;
}

// A plot record: version 2, the common plot options, the overlay and the plotted quantity as
// 32 bits; version 1 has no quantity and keeps the one there was.
bool ReadHkPlot(CInStream& in, qvx::CPlotData& plot, uint16_t& overlay, uint16_t& quantity) {
    const uint8_t version = in.GetU8();
    if (!in.Ok() || version == 0 || version > kHkPlotVersion) return false;
    qvx::CPlotData read;
    if (!read.ReadData(in)) return false;
    const uint16_t o = in.GetU16();
    // The quantity passed in serves as the value for version 1, so it has to hold something usable
    // before the call.
    const uint32_t q = version >= 2 ? in.GetU32() : quantity;
    if (!in.Ok()) return false;
    // The three targets are assigned together after the last read was checked. A failed record
    // therefore cannot combine new axes with an old overlay.
    plot = read;
    overlay = o;
    // Cutting a wide value to 16 bits could make it look valid: 65538 would become 2. It becomes 0
    // instead, which ReadStored then replaces by the plot's default quantity.
    quantity = q <= 0xFFFF ? static_cast<uint16_t>(q) : uint16_t{0};
    return true;
}

// Whether a physical-parameter set of the published form, with its version byte, follows.
bool SkipPublishedSet(CInStream& in) {
    const uint8_t version = in.GetU8();
    if (!in.Ok() || version == 0 || version > kPhysParameterVersion) return false;
    CStr name;
    const bool named = version >= 2 ? name.Read(in) : in.Skip(kOldNameBytes);
    return named && in.Skip(5 * sizeof(double));
}

// Stricter than ReadPhysTable, which takes any row count: here the exact version and a count of 8
// are part of recognizing the layout. The nine sets are the default one and the eight rows.
bool SkipPublishedTable(CInStream& in) {
    if (in.GetU8() != kPhysTableVersion || in.GetU16() != 8) return false;
    in.GetU16();
    for (int row = 0; row < 9 && in.Ok(); ++row)
        if (!SkipPublishedSet(in)) return false;
    return in.Ok();
}

// Version 6 of this program's own earlier layout put the adsorptive's name as a u16 length
// right after the sixth field; the published layout puts the physical parameters' version byte
// there, followed by the tagged name (version 3) or a narrow name of 41 bytes. A version byte of
// 1 or 2 followed by a zero byte is either an empty narrow name or the length of a short one:
// the whole published record decides.
bool IsOwnVersion6(const CInStream& in) {
    // The fields ahead of the name take 24 bytes in both layouts: four outputs and a reserved word
    // make 10, the entered flag 2, its value 8, and the geometry and correction flag 2 each. Two
    // more bytes are needed for the decision.
    constexpr size_t kFieldsBytes = 24;
    if (!in.Has(kFieldsBytes + 2)) return false;
    const uint8_t* p = in.Current() + kFieldsBytes;
    // The published form with a tagged name. This test comes first because that version byte is
    // also a possible low byte of a name length.
    if (p[0] == CHKPhysicalParams::kVersion && p[1] == CStr::kTag) return false;
    if ((p[0] == 1 || p[0] == 2) && p[1] != 0) return false;
    // As a length, a nonzero high byte means at least 256, which is more than ReadName accepts.
    if (p[1] != 0) return false;
    // With a zero high byte and a low byte other than 1 or 2, only a length fits: "CO2" gives the
    // bytes 3 and 0. A name of two letters such as "N2" gives 2 and 0, and needs the longer look
    // below.
    if (p[0] != 1 && p[0] != 2) return true;
    // The look ahead works on a copy of the stream, so the caller still stands at the first field,
    // whichever reader it then chooses.
    CInStream probe = in;
    probe.Skip(kFieldsBytes + 1 + kOldNameBytes);
    const bool adsorbents =
        p[0] == 2 ? probe.Skip(2) && SkipPublishedTable(probe) : SkipPublishedSet(probe);
    // The published reading must hold over all of its sets before the record counts as published.
    // For a first byte of 2 the selection would stand at offset 24 + 1 + 41 = 66 and the adsorbent
    // table at 68; for 1, a single adsorbent set stands at 66.
    return !(adsorbents && SkipPublishedTable(probe));
}

}  // namespace

uint32_t CHKReportType::GetDataSize() const {
    COutStream range;
    // The range is written to a scratch stream to learn its length, so the size follows whatever
    // CPressureRange writes.
    pressureRange.Write(range);
    const size_t plot = plotOptions[0].GetDataSize() + 6;
    return static_cast<uint32_t>(27 + physParams.GetDataSize() + 13 + 2 * plot +
                                 range.Bytes().size());
}

// The order is the one the last branch of ReadStored expects: the plain fields, the physical
// parameters, the columns, both plots, the range and the smoothing flag. The physical parameters,
// the columns and each plot carry a version byte of their own, so one of them can change its
// layout without a change to the rest.
uint16_t CHKReportType::WriteData(COutStream& out) const {
    for (uint16_t v : reportOutputs) out.PutU16(v);
    // A reserved word between the outputs and the entered flag, which the readers skip by reading
    // and dropping it.
    out.PutU16(0);
    out.PutU16(enteredIP);
    out.PutF64(enteredIPValue);
    out.PutU16(poreGeometry);
    out.PutU16(applyChenYang);
    physParams.Write(out);
    out.PutU8(kHkColumnsVersion);
    for (uint16_t c : columns) out.PutU16(c);
    for (size_t k = 0; k < plotOptions.size(); ++k) {
        out.PutU8(kHkPlotVersion);
        plotOptions[k].WriteData(out);
        out.PutU16(plotOverlay[k]);
        out.PutU32(plotQuantity[k]);
    }
    pressureRange.Write(out);
    out.PutU16(smoothDerivative);
    return 1;
}

uint16_t CHKReportType::ReadData(CInStream& in) {
    // The switch is static and shared by all reports of this type, so the last one read decides
    // it. It is set after a failed read as well, from whatever reportOutputs then holds.
    const uint16_t read = ReadStored(in);
    // Every read publishes the record's summary switch.
    HKSummarySwitch = reportOutputs[3];
    return read;
}

uint16_t CHKReportType::ReadStored(CInStream& in) {
    // The version byte alone does not settle the layout: 6 was used by two of them, and
    // IsOwnVersion6 looks at the bytes to choose. Versions below 6 start with an older header that
    // has to be skipped before the first field.
    const uint8_t v = GetVersionByte();
    if (v == kOwnLayoutVersion || (v == 6 && IsOwnVersion6(in))) return ReadOwnLayout(in);
    if (v < 6 && !SkipOldReportHeader(in)) return 0;
    bool ok = true;
    if (v == 1) {
        // The first layout: the adsorbent's two diameters and an entered interaction parameter
        // in units of 1e-43, the outputs, the columns, per-adsorptive diameters and the plots.
        const double solid = in.GetF64(), solidZero = in.GetF64(), ip = in.GetF64();
        for (uint16_t& o : reportOutputs) o = in.GetU16() != 0 ? 1 : 0;
        in.GetU16();
        AdsParameters diameters;
        // The order of the operands is the order of the stream: the columns come ahead of the
        // diameters, and a failure stops the later reads.
        ok = in.Ok() && ReadHkColumns(in, columns) && diameters.Read(in);
        for (size_t k = 0; ok && k < plotOptions.size(); ++k)
            ok = ReadHkPlot(in, plotOptions[k], plotOverlay[k], plotQuantity[k]);
        enteredIP = 1;
        // What is kept is what the later layouts store, and what their reader takes back: a
        // value that underflows to 0 in the conversion is no parameter.
        const double entered = ip * 1e-43;
        if (std::isfinite(entered) && entered > 0) enteredIPValue = entered;
        poreGeometry = qvx::CHKCalc::eSlit;
        applyChenYang = 0;
        // The table goes back to its built-in rows before the stored diameters are applied. The
        // entries below are thus matched against N2, Ar and CO2 only, and an entry for another gas
        // finds no row and is passed over.
        physParams.SetDefaults();
        constexpr uint16_t kOtherAdsorbent = 5;
        physParams.selectedAdsorbent = kOtherAdsorbent;
        qvx::SHKParamValues& other = physParams.adsorbents[kOtherAdsorbent].values;
        if (std::isfinite(solid) && solid > 0 && std::isfinite(solidZero) && solidZero > 0) {
            other.diameterAngstrom = solid;
            other.zeroEnergyDiameterAngstrom = solidZero;
        }
        for (const AdsData& e : diameters.Entries()) {
            if (e.m_name.IsEmpty()) continue;
            const int row = physParams.FindAdsorptiveRow(e.m_name.ToUtf8());
            if (row < 0 || !(e.m_value0 > 0) || !(e.m_value1 > 0) || !std::isfinite(e.m_value0) ||
                !std::isfinite(e.m_value1))
                continue;
            // Only the two diameters are replaced; density, polarizability and susceptibility stay
            // those of the built-in gas, since the first layout does not store them.
            qvx::SHKParamValues& set = physParams.adsorptives[static_cast<size_t>(row)].values;
            set.diameterAngstrom = e.m_value0;
            set.zeroEnergyDiameterAngstrom = e.m_value1;
        }
        ok = ok && in.Ok();
    } else {
        for (uint16_t& o : reportOutputs) o = in.GetU16() != 0 ? 1 : 0;
        in.GetU16();
        enteredIP = in.GetU16() != 0 ? 1 : 0;
        const double ip = in.GetF64();
        if (std::isfinite(ip) && ip > 0) enteredIPValue = ip;
        const uint16_t geometry = in.GetU16();
        // An unknown geometry leaves the present one. The value later selects the pore model of
        // the calculation, so a number past the sphere must not get in.
        if (geometry <= qvx::CHKCalc::eSphere) poreGeometry = geometry;
        applyChenYang = in.GetU16() != 0 ? 1 : 0;
        ok = in.Ok() && physParams.Read(in) && ReadHkColumns(in, columns);
        for (size_t k = 0; ok && k < plotOptions.size(); ++k)
            ok = ReadHkPlot(in, plotOptions[k], plotOverlay[k], plotQuantity[k]);
    }
    // Puts unusable plot settings right, and does so ahead of the failure return, so that a broken
    // record also leaves usable ones. A quantity outside 2 to 7 becomes 2 for the first plot and 3
    // for the second. An overlay equal to the plot's own quantity becomes 0, as it would draw the
    // same curve twice.
    for (size_t k = 0; k < plotQuantity.size(); ++k) {
        if (plotQuantity[k] < 2 || plotQuantity[k] > 7)
            plotQuantity[k] = static_cast<uint16_t>(2 + k);
        if (plotOverlay[k] > ImportedData || plotOverlay[k] == plotQuantity[k]) plotOverlay[k] = 0;
    }
    if (!ok) return 0;
    if (v == 3 || v == 4) {
        // The plots' kinds in the older coding: 1 the cumulative volume, 2 dV/dw.
        uint16_t old[4];
        // All four words are read to keep the stream in step, but only the second and third belong
        // to the plots. The words 0, 2, 1, 0 make the first plot differential and the second
        // cumulative.
        for (uint16_t& k : old) k = in.GetU16();
        for (size_t k = 0; k < plotQuantity.size(); ++k)
            plotQuantity[k] =
                old[k + 1] == 2 ? uint16_t{DifferentialVolume} : uint16_t{CumulativeVolume};
    }
    if (v < 3) {
        // The first two layouts store no range. They get the whole span from 0 to 1 in place of
        // the default limit of 0.18, so such a report still uses its points above that limit.
        pressureRange.Set(0, 1.0, 1);
    } else {
        CPressureRange range;
        if (!range.Read(in)) return 0;
        psd::TakeStoredRange(range, pressureRange);
    }
    // The smoothing flag came after version 3; an older record keeps the value the report had.
    if (v > 3 && in.Ok()) smoothDerivative = in.GetU16() != 0 ? 1 : 0;
    return in.Ok() ? 1 : 0;
}

// Reads the same leading fields as ReadStored, but here the columns and the plot quantities have
// no version bytes, and the quantities stand apart from the plot options. Those options come last,
// behind the range and the smoothing flag, so each part has to be read in this order.
uint16_t CHKReportType::ReadOwnLayout(CInStream& in) {
    for (uint16_t& v : reportOutputs) v = in.GetU16() != 0 ? 1 : 0;
    in.GetU16();
    enteredIP = in.GetU16() != 0 ? 1 : 0;
    const double ip = in.GetF64();
    if (std::isfinite(ip) && ip > 0) enteredIPValue = ip;
    const uint16_t geometry = in.GetU16();
    if (geometry <= qvx::CHKCalc::eSphere) poreGeometry = geometry;
    applyChenYang = in.GetU16() != 0 ? 1 : 0;
    if (!physParams.ReadOwnLayout(in)) return 0;
    for (uint16_t& c : columns) {
        c = in.GetU16();
        if (c > kColDvDw) c = kColNone;
    }
    for (size_t i = 0; i < plotQuantity.size(); ++i) {
        // This layout knows only the two volume quantities, so it accepts 2 and 3 where ReadStored
        // accepts up to 7. Anything else falls back by position: 2 for the first plot, 3 for the
        // second.
        const uint16_t q = in.GetU16();
        plotQuantity[i] = q == 2 || q == 3 ? q : static_cast<uint16_t>(2 + i);
    }
    CPressureRange range;
    if (!range.Read(in)) return 0;
    psd::TakeStoredRange(range, pressureRange);
    smoothDerivative = in.GetU16() != 0 ? 1 : 0;
    // The own version 6 has no plot options: the plots keep what they had.
    if (GetVersionByte() >= kOwnLayoutVersion) {
        // Both plots are read into locals and taken together, so a failure in the second does not
        // leave the first one changed.
        std::array<qvx::CPlotData, 2> plots;
        std::array<uint16_t, 2> overlays{};
        for (size_t k = 0; k < plots.size(); ++k) {
            if (!sa::ReadPlot(in, plots[k])) return 0;
            overlays[k] = in.GetU16();
        }
        if (!in.Ok()) return 0;
        plotOptions = plots;
        for (size_t k = 0; k < overlays.size(); ++k)
            plotOverlay[k] = overlays[k] <= 7 && overlays[k] != plotQuantity[k] ? overlays[k] : 0;
    }
    return in.Ok() ? 1 : 0;
}

namespace {

// The adsorbent and the adsorptive share one element name, and only the id attribute tells them
// apart.
void WritePhysXml(CParamXmlDoc& doc, pugi::xml_node report, const char* id,
                  const SPhysParameter& set) {
    pugi::xml_node node = report.append_child("physicalParameters");
    node.append_attribute("id") = id;
    doc.AddString(node, "mnemonic", CStr::FromUtf8(set.mnemonic));
    const qvx::SHKParamValues& v = set.values;
    qvx::AppendXmlDouble(node, "diameter", v.diameterAngstrom);
    qvx::AppendXmlDouble(node, "density", v.densityPerCm2);
    qvx::AppendXmlDouble(node, "diameterAtZeroEnergy", v.zeroEnergyDiameterAngstrom);
    qvx::AppendXmlDouble(node, "polarizability", v.polarizabilityCm3);
    qvx::AppendXmlDouble(node, "magneticSusceptibility", v.susceptibilityCm3);
}

}  // namespace

// Uses the gas name kept with the settings, for callers that have no data set at hand.
void CHKReportType::WriteOptionsXml(CParamXmlDoc& doc) const {
    WriteOptionsXml(doc, CStr::FromUtf8(physParams.adsorptiveName));
}

void CHKReportType::WriteOptionsXml(CParamXmlDoc& doc, const CStr& adsorptive) const {
    pugi::xml_node options = doc.GetRoot().child("reportOptions");
    // The document must already have its options node; without it nothing is written and nothing
    // is reported.
    if (!options) return;
    pugi::xml_node report = options.append_child("report");
    report.append_attribute("id") = "hk";
    doc.AddRange(report, "relativePressure", pressureRange.GetLow(), pressureRange.GetHigh());
    pugi::xml_node list = doc.AddSelectList(report, "poreGeometry");
    doc.AddSelectItem(list, "slit", CStr(u"Slit (original H-K)"), poreGeometry == 0);
    doc.AddSelectItem(list, "cylinder", CStr(u"Cylinder (Satio Foley)"), poreGeometry == 1);
    doc.AddSelectItem(list, "sphere", CStr(u"Sphere"), poreGeometry == 2);
    doc.AddParamBool(report, "enteredIP", enteredIP == 1);
    WriteXmlFloat(report, "enteredIPValue", enteredIPValue);
    WritePhysXml(doc, report, "adsorbent", physParams.GetAdsorbent());
    // The mnemonic written is that of the set found and not the name asked for. A gas without a
    // row is written as N2, the same set the calculation would use for it.
    WritePhysXml(doc, report, "adsorptive", physParams.FindAdsorptive(adsorptive));
    doc.AddParamBool(report, "applyChenYang", applyChenYang != 0);
    doc.AddParamBool(report, "SmoothDerivative", smoothDerivative != 0);
}

// A plan can hold values that mean no choice, such as a negative parameter set. Each part is taken
// only when it is in range, and the other settings stay.
void CHKReportType::TakeMethodPlan(const SMethodReportPlan& plan) {
    if (plan.hkGeometry <= qvx::CHKCalc::eSphere) poreGeometry = plan.hkGeometry;
    // Only a set the table has.
    if (plan.hkParameterSet >= 0 &&
        static_cast<size_t>(plan.hkParameterSet) < physParams.adsorbents.size())
        physParams.selectedAdsorbent = static_cast<uint16_t>(plan.hkParameterSet);
}

// An unknown gas gets a row under its own name with the neutral values, so that later lookups find
// it and do not fall back to nitrogen. If the table is full the row is not added and that fallback
// applies. The name is remembered in each case.
void CHKReportType::ApplyAdsorptive(const CStr& adsorptive) {
    const std::string name = adsorptive.ToUtf8();
    if (!name.empty() && physParams.FindAdsorptiveRow(name) < 0)
        physParams.StoreAdsorptive(CHKPhysicalParams::DefaultSet(name));
    physParams.adsorptiveName = name;
}

void CHKReportType::FillCalcInput(qvx::SHKInput& in, const GAD& d) const {
    // A data set that carries its own report of this type is calculated with that report's
    // settings; this object's are used only when it has none. Overlays can thus differ from the
    // sample in range, geometry or parameters.
    const auto* own = dynamic_cast<const CHKReportType*>(d.FindReportType(kCode));
    if (!own) own = this;
    d.GetPointVectors(in.x, in.y, GAD::kRelative, kCode, own->pressureRange, GAD::kAdsorption);
    // The Chen-Yang fit reaches past the distribution's own range (up to at least 0.2), so it
    // takes the points of the whole branch.
    d.GetPointVectors(in.chenYangX, in.chenYangY, GAD::kRelative, kCode, CPressureRange(0, 1.0, 1),
                      GAD::kAdsorption);
    in.poreModel = own->poreGeometry;
    in.adsorbent = own->physParams.GetAdsorbent().values;
    // The gas comes from the data set itself. The name in physParams serves the options page and
    // the XML, and does not affect the calculation.
    in.adsorptive = own->physParams.FindAdsorptive(d.m_adsorptiveName).values;
    in.densityConversion = d.m_densityConversionFactor;
    in.temperatureK = d.m_analysisTemperatureK;
    // Exactly one source is used for the interaction parameter: it is derived from the physical
    // parameters, or the entered value is passed. In the first case the entered field is set to 0,
    // whatever number the report has stored.
    in.calculateInteraction = own->enteredIP == 0;
    in.enteredInteraction = own->enteredIP != 0 ? own->enteredIPValue : 0;
    in.chenYang = own->applyChenYang != 0;
    in.smooth = own->smoothDerivative != 0;
}

namespace {

qvx::CHKCalc RunHKCalc(const qvx::SHKInput& in) {
    // A missing temperature is caught here, before the calculation is constructed, and gets a
    // status of its own that DoPlotReport turns into a message.
    if (in.temperatureK <= 0) {
        // The points stay with it: the pages count them, and a plot of points whose calculation
        // failed is drawn with empty curves rather than as a plot without points.
        qvx::CHKCalc failed;
        failed.m_status = qvx::CHKCalc::eZeroTemperature;
        failed.m_x = in.x;
        failed.m_y = in.y;
        return failed;
    }
    return qvx::CHKCalc(in);
}

}  // namespace

// Stores nothing, so it can be called for any data set without disturbing the results the pages
// use.
qvx::CHKCalc CHKReportType::Calculate(const GAD& d) const {
    qvx::SHKInput in;
    FillCalcInput(in, d);
    return RunHKCalc(in);
}

void CHKReportType::PrepareComparisons(const GAD& first) {
    // A plot asks for a model by its overlay, whether or not its page is selected.
    std::array<bool, 3> asked{};
    // The position in the list is the distance from SlitModel, which is also the number of the
    // pore model. An overlay of CylinderModel sets entry 1, and the calculation below then runs
    // with model 1.
    for (uint16_t overlay : plotOverlay)
        if (overlay >= SlitModel && overlay <= SphereModel) asked[overlay - SlitModel] = true;
    qvx::SHKInput in;
    // The input is gathered once, and only when at least one model is wanted. The calculations
    // then differ in the pore model alone, which is what makes their curves comparable.
    if (asked[0] || asked[1] || asked[2]) FillCalcInput(in, first);
    for (size_t model = 0; model < comparisonCalcs.size(); ++model) {
        if (!asked[model]) {
            // A result from an earlier run is dropped when no plot asks for it any more, so
            // GetComparisonCalc cannot return one made from other points.
            comparisonCalcs[model].reset();
            continue;
        }
        in.poreModel = static_cast<int>(model);
        comparisonCalcs[model] = std::make_shared<const qvx::CHKCalc>(RunHKCalc(in));
    }
}

// Null means that the number is no pore model or that no plot asked for it in the last run; the
// caller has to handle both. The shared pointer keeps a result alive for its user even if
// PrepareComparisons runs again.
std::shared_ptr<const qvx::CHKCalc> CHKReportType::GetComparisonCalc(int poreModel) const {
    if (poreModel < qvx::CHKCalc::eSlit || poreModel > qvx::CHKCalc::eSphere) return nullptr;
    return comparisonCalcs[static_cast<size_t>(poreModel)];
}

bool CHKReportType::OpenInteractiveEditor(QWidget* parent, void* context,
                                          std::shared_ptr<GADList> dataSets, int index) {
    // Only page 0 has the special editor. The list is passed on without being moved, because the
    // base class still needs it when that editor does not open.
    if (index == 0 && psd::OpenInteractiveEditor(*this, parent, dataSets, index)) return true;
    return CReportType::OpenInteractiveEditor(parent, context, std::move(dataSets), index);
}

const qvx::CHKCalc& CHKReportType::GetCalc(size_t i) const {
    return i < calcs.size() ? calcs[i] : EmptyCalc();
}

// The converter gets a plain pointer to this report and must not be used after the report is gone.
std::unique_ptr<COldReportConverter> CHKReportType::CreateOldConverter() {
    return std::make_unique<COldHKReportConverter>(this);
}

bool CHKReportType::DoPlotReport(GADList& list, int count) {
    if (count <= 0 || count > 65535 || list.GetCount() == 0) {
        AddNoDataError();
        return false;
    }
    calcs.clear();
    absolutePressures.clear();
    hasMessages = false;
    // Done ahead of the loop and from the first data set, since a comparison curve shows the
    // sample under another model.
    PrepareComparisons(*list.GetAt(0));
    for (int i = 0; i < count; ++i) {
        // Each data set's heading goes into the messages once in the life of the report type;
        // a data set whose calculation has something to say gets it again above that.
        const GAD* d = &notes.Begin(*this, list, i);
        // Results are added in list order, so the index of a data set is also its index in calcs
        // and absolutePressures. Each pass has to add exactly one entry to both, failed
        // calculations included.
        calcs.push_back(Calculate(*d));
        std::vector<double> xs, ps;
        // The calculation takes relative pressures, so the absolute ones are fetched separately
        // for the table. Only the first list is kept; the second is needed for the call.
        d->GetPointVectors(xs, ps, GAD::kAbsolute, kCode, pressureRange, GAD::kAdsorption);
        absolutePressures.push_back(xs);
        const int status = calcs.back().m_status;
        // The line naming the data set has to come before the messages of the switch, which do not
        // say which data set they mean.
        if (status != qvx::CHKCalc::eComputed)
            AddError(i == 0 ? Text(kTxtPrimaryNote)
                            : Text(kTxtOverlayNote) + d->GetSampleFileSpec().GetCompactPath(54));
        // The cases leave in two ways. A continue goes on with the next data set, because there is
        // a distribution to show; a break leads to the code below the switch, which treats the
        // calculation as failed.
        switch (status) {
            case qvx::CHKCalc::eComputed:
                continue;
            // The distribution stands; what became of the correction is said in two lines.
            case qvx::CHKCalc::eChenYangTooFewPoints:
                AddErrorRes(kTxtHkChenYangFewPoints);
                AddErrorRes(kTxtHkChenYangUncorrected);
                hasMessages = true;
                continue;
            case qvx::CHKCalc::eChenYangPoorFit:
                AddErrorRes(kTxtHkChenYangPoorFit);
                AddErrorRes(kTxtHkChenYangUncorrected);
                hasMessages = true;
                continue;
            case qvx::CHKCalc::eChenYangCapacityExceeded:
                AddErrorRes(kTxtHkChenYangFull);
                AddErrorRes(kTxtHkChenYangHeld);
                hasMessages = true;
                continue;
            case qvx::CHKCalc::eTooFewPoints:
                AddErrorRes(kTxtHkTooFewPoints);
                break;
            case qvx::CHKCalc::eZeroTemperature:
                AddErrorRes(kTxtHkNoTemperature);
                break;
            case qvx::CHKCalc::eWidthSearchFailed:
                AddErrorRes(kTxtHkSearchFailed);
                break;
            default:
                AddErrorRes(kTxtHkNoPointInRange);
                break;
        }
        hasMessages = true;
        // Without the sample's distribution there is nothing to lay the others over, so the run
        // ends here. A failed overlay only leaves its own curve empty, and the loop goes on.
        if (i == 0) return false;
    }
    return true;
}

// The fourth output is the summary switch and not a page, so it is left out. GetOutputKind has to
// use the same three entries and the same flag, or the page numbers and their kinds would drift
// apart.
int CHKReportType::GetSelectedOutputCount() const {
    return psd::SelectedOutputCount(hasMessages, std::span(reportOutputs).first(3));
}

int CHKReportType::GetOutputKind(int output) const {
    return psd::OutputKind(output, hasMessages, std::span(reportOutputs).first(3), kKindError);
}

CStr CHKReportType::GetDefaultTitle(int output) const {
    switch (GetOutputKind(output)) {
        case kKindTabular:
            return Text(kTxtHkTabularTitle);
        case kKindCumulative:
        case kKindDifferential:
            // The kind less one is the index of the plot. The title follows the quantity that plot
            // draws, so a first plot set to dV/dw gets the differential title.
            return Text(plotQuantity[static_cast<size_t>(GetOutputKind(output) - 1)] == 3
                            ? kTxtHkDifferentialPlot
                            : kTxtHkCumulativePlot);
        default:
            return Text(kTxtHkName) + Text(kTxtHkErrorPage);
    }
}

namespace {

// A column of a calculation's points; false when it gave no distribution or the code is unknown.
// The absolute pressures are not the calculation's: the caller fills them.
bool HKCalcColumn(const qvx::CHKCalc& c, std::vector<double>& out, uint16_t code) {
    // The test relies on the order of the status values: those up to eChenYangCapacityExceeded
    // come with a distribution, including the ones that only report on the correction. A new
    // status has to be placed on the right side of that limit, which several methods here compare
    // against.
    if (c.m_status > qvx::CHKCalc::eChenYangCapacityExceeded || c.m_widths.empty()) return false;
    const size_t n = c.m_widths.size();
    switch (code) {
        case CHKReportType::kColNone:
            out.clear();
            return true;
        case CHKReportType::kColRelative:
            // The pressures and quantities are cut to the number of widths, so that the rows of
            // the table match. With 30 points and 25 widths, the first 25 are used.
            out.assign(c.m_x.begin(),
                       c.m_x.begin() + static_cast<ptrdiff_t>(std::min(n, c.m_x.size())));
            break;
        case CHKReportType::kColQuantity:
            out.assign(c.m_y.begin(),
                       c.m_y.begin() + static_cast<ptrdiff_t>(std::min(n, c.m_y.size())));
            break;
        case CHKReportType::kColWidth:
            out = c.m_widths;
            break;
        case CHKReportType::kColCumVolume:
            out = c.m_volumes;
            break;
        case CHKReportType::kColDvDw:
            out = c.m_dVdw;
            break;
        default:
            return false;
    }
    // No table or curve shows a number that is not one.
    for (double& v : out)
        if (!std::isfinite(v)) v = 0;
    return true;
}

}  // namespace

bool CHKReportType::GetColumnValues(std::vector<double>& out, uint16_t code, size_t dataSet) const {
    if (code != kColAbsolute) return HKCalcColumn(GetCalc(dataSet), out, code);
    std::vector<double> widths;
    // The widths are fetched only to learn whether the calculation gave a distribution. Without
    // this test a failed calculation would show a column of pressures beside missing results.
    if (!HKCalcColumn(GetCalc(dataSet), widths, kColWidth)) return false;
    out = dataSet < absolutePressures.size() ? absolutePressures[dataSet] : std::vector<double>();
    return true;
}

namespace {

CStr HkLengthLabel() {
    // The text is looked up at each call and not kept, so a title built after the user changed the
    // length unit names the new one.
    return CBaseUnits::Instance().GetUnitsText(
        CUnitsTypeList::CUnitsTypeListOf(SmallLength_T::Instance()), true);
}

}  // namespace

CStr CHKReportType::GetWidthAxisTitle() {
    return sa::Label(kTxtHkAxisPoreWidth, HkLengthLabel());
}

CStr CHKReportType::GetVolumeAxisTitle(bool derivative) const {
    if (!derivative) return Text(kTxtHkAxisCumulative);
    return sa::Label(smoothDerivative != 0 ? kTxtHkAxisSmoothDifferential : kTxtHkAxisDifferential,
                     HkLengthLabel());
}

CStr CHKReportType::GetSecondCurveTitle(bool derivative) const {
    if (!derivative) return Text(kTxtHkSecondCumulative);
    return Text(smoothDerivative != 0 ? kTxtHkSecondSmoothDifferential : kTxtHkSecondDifferential);
}

CStr CHKReportType::GetColumnTitle(uint16_t code) const {
    const CStr lengthLabel = HkLengthLabel();
    switch (code) {
        case kColRelative:
            return sa::Label(kTxtHkColRelative, DPressureRel::Formatter().GetUnitsText());
        case kColAbsolute:
            return sa::Label(kTxtHkColAbsolute, DPressureAbs::Formatter().GetUnitsText());
        case kColQuantity:
            return sa::Label(kTxtHkColQuantity, DVolumeAds::Formatter().GetUnitsText());
        case kColWidth:
            return sa::Label(kTxtHkColWidth, DPoreWidth3::Formatter().GetUnitsText());
        case kColCumVolume:
            return Text(kTxtHkColCumVolume);
        case kColDvDw:
            return sa::Label(smoothDerivative != 0 ? kTxtHkColSmoothDvDw : kTxtHkColDvDw,
                             lengthLabel);
        default:
            // An unused column has an empty title and is still added to the table, so the other
            // columns keep their places.
            return CStr();
    }
}

bool CHKReportType::FillColumn(std::vector<double>& list, uint16_t code, size_t dataSet) const {
    if (!GetColumnValues(list, code, dataSet)) return false;
    const CBaseUnits& units = CBaseUnits::Instance();
    // Only lengths and inverse lengths are converted here. The pressures and the adsorbed quantity
    // leave in stored units and are converted cell by cell in AddTabular; converting them here as
    // well would do it twice.
    const auto convert = [&](const CUnitsType& type) {
        const CUnitsTypeList unitList = CUnitsTypeList::CUnitsTypeListOf(type);
        for (double& v : list) v = units.ConvertToDisplay(v, unitList);
    };
    if (code == kColWidth) convert(SmallLength_T::Instance());
    // A density per length scales against the length. Going from ångström to nanometre, a width of
    // 10 becomes 1 while 0.02 per ångström becomes 0.2 per nanometre, so the area under the curve
    // stays the same.
    if (code == kColDvDw) convert(SmallLength_Inv_T::Instance());
    return true;
}

void CHKReportType::GetCurvePoints(const qvx::CHKCalc& c, size_t checkIndex, bool derivative,
                                   std::vector<double>& xs, std::vector<double>& ys) const {
    xs.clear();
    ys.clear();
    // The calculation drawn and the one that decides whether it is drawn can be two different
    // ones. A comparison passes index 0, so it disappears together with the sample's own curve.
    if (GetCalc(checkIndex).m_status > qvx::CHKCalc::eChenYangCapacityExceeded) return;
    if (!HKCalcColumn(c, xs, kColWidth) ||
        !HKCalcColumn(c, ys, derivative ? kColDvDw : kColCumVolume)) {
        xs.clear();
        ys.clear();
        return;
    }
    // Both lists are cut to the shorter one, since a curve needs a y for each x.
    xs.resize(std::min(xs.size(), ys.size()));
    ys.resize(xs.size());
    const CBaseUnits& units = CBaseUnits::Instance();
    const CUnitsTypeList lengths = CUnitsTypeList::CUnitsTypeListOf(SmallLength_T::Instance());
    const CUnitsTypeList perLength =
        CUnitsTypeList::CUnitsTypeListOf(SmallLength_Inv_T::Instance());
    for (double& x : xs) x = units.ConvertToDisplay(x, lengths);
    if (derivative)
        for (double& y : ys) y = units.ConvertToDisplay(y, perLength);
}

bool CHKReportType::FillColumns(std::array<std::vector<double>, 6>& lists) const {
    // Two points are the least that give a distribution, the same limit AddPlot applies. One
    // column that cannot be filled stops the whole table, so a partly filled one is not shown.
    if (GetCalc(0).m_x.size() < 2) return false;
    for (size_t s = 0; s < lists.size(); ++s)
        if (!FillColumn(lists[s], columns[s], 0)) return false;
    return true;
}

CStr CHKReportType::GeometryText() const {
    switch (poreGeometry) {
        case qvx::CHKCalc::eSlit:
            return Text(kTxtHkDescribeSlit);
        case qvx::CHKCalc::eCylinder:
            return Text(kTxtHkDescribeCylinder);
        case qvx::CHKCalc::eSphere:
            return Text(kTxtHkDescribeSphere);
        default:
            return CStr();
    }
}

double CHKReportType::GetPoreVolume() const {
    const qvx::CHKCalc& c = GetCalc(0);
    return c.m_status <= qvx::CHKCalc::eChenYangCapacityExceeded ? c.m_maxVolume : 0;
}

void CHKReportType::GetResultValues(SReportResults& out, int dataSet) const {
    // One entry per data set the generator can hand: the sample and 24 overlays, and one spare.
    constexpr int kResultDataSets = 26;
    if (dataSet < 0 || dataSet >= kResultDataSets) return;
    const qvx::CHKCalc& c = GetCalc(static_cast<size_t>(dataSet));
    if (c.m_status > qvx::CHKCalc::eChenYangCapacityExceeded) return;
    // The cumulative curve is turned into increments in place, using out.x and out.y as working
    // space. This copy keeps the original widths for the distribution built further down.
    std::vector<double> widths = c.m_widths;
    out.name = CStr(u"incremental distribution");
    out.x = c.m_widths;
    out.y = c.m_volumes;
    double first = 0, last = 0;
    const bool oneWay = qvx::CumulativeToIncrements(out.x, out.y, first, last);
    std::vector<double> values = out.y;
    out.x.clear();
    out.y.clear();
    // A cumulative curve that cannot be turned into increments has no incremental form. The lists
    // were emptied just above, so no intermediate values remain in the result.
    if (!oneWay) return;
    const qvx::CImportedPoreDistribution distribution(widths, values, first, last);
    if (!distribution.IsValid()) return;
    distribution.GetEdgeValues(widths, values);
    if (widths.size() != values.size()) return;
    out.x = widths;
    out.y = values;
}

bool CHKReportType::AddPressureCheckRow(GADList& dataSets, COptionTableBuilder* table) const {
    // The limit itself counts as too high: a point at exactly 0.1 sets off the check, one at
    // 0.0999 does not.
    constexpr double kHighestMicroporePressure = 0.1;
    CXYPoints points;
    if (const GAD* first = dataSets.GetAt(0)) first->GetReportPoints(points, GAD::kRelative, kCode);
    CStr label, value, note;
    bool fired = false;
    if (!points.empty()) {
        fired = std::any_of(points.begin(), points.end(),
                            [](const SXYPoint& p) { return p.x >= kHighestMicroporePressure; });
        label = Text(kTxtHkCheckRange);
        value = Text(fired ? kTxtHkCheckAbove : kTxtHkCheckPassed);
        if (fired) note = Text(kTxtHkCheckAboveNote);
    }
    // Without a table only the answer is wanted, as in CalculateAndCheck. With no points at all
    // the row is still added, with empty texts, and the check counts as not set off.
    if (table) table->AddRowWithNote(label, value, note);
    return fired;
}

bool CHKReportType::CalculateAndCheck(GADList& dataSets) {
    // The result of the run is not used: the check looks at the measured points, so it can answer
    // even if the calculation failed. True means that the check was set off.
    DoPlotReport(dataSets, GetDataSetCount(dataSets));
    return AddPressureCheckRow(dataSets, nullptr);
}

CReportDataItemBase* CHKReportType::AddValidationTable(CReportTypeData& section,
                                                       CReportModel& model, GADList& dataSets,
                                                       CReportDataItemBase* after) {
    return psd::AddCheckTable(*this, section, model, dataSets, after,
                              [&](COptionTableBuilder& t) { AddPressureCheckRow(dataSets, &t); });
}

// ---- options report

namespace {

// The option rows of one parameter set (adsorbent or adsorptive); the polarizability,
// susceptibility and density only when the interaction parameter is not entered.
void AddParameterRows(COptionTableBuilder& t, unsigned heading, const SPhysParameter& set,
                      bool entered) {
    t.AddRow(Text(heading), CStr::FromUtf8(set.mnemonic));
    const qvx::SHKParamValues& v = set.values;
    t.AddFormattedRow(Text(kTxtHkOptDiameter), DMolecularDiameter(v.diameterAngstrom));
    t.AddFormattedRow(Text(kTxtHkOptZeroDiameter),
                      DMolecularDiameter(v.zeroEnergyDiameterAngstrom));
    if (entered) return;
    t.AddFormattedRow(Text(kTxtHkOptPolarizability), DHKParamPolar(v.polarizabilityCm3));
    t.AddFormattedRow(Text(kTxtHkOptSusceptibility), DHKParamMagSuscept(v.susceptibilityCm3));
    t.AddFormattedRow(Text(kTxtHkOptDensity), DHKParamDensity(v.densityPerCm2),
                      Text(kTxtHkDensityUnit));
}

}  // namespace

CReportDataItemBase* CHKReportType::AddOptionsSection(CReportTypeData& page, CReportModel& model,
                                                      const CExportOptions&,
                                                      CReportDataItemBase* after) {
    CReportDataItemBase* last = after;
    COptionTableBuilder t = COptionTableBuilder::ConstructAfterFlagged(
        true, &page, last, Text(kTxtHkName), kLeft, kRight, model);
    // Any value other than cylinder or sphere is shown as a slit, so the row has a text for each
    // value of the setting.
    const unsigned geometry = poreGeometry == qvx::CHKCalc::eCylinder ? kTxtHkCylinder
                              : poreGeometry == qvx::CHKCalc::eSphere ? kTxtHkSphere
                                                                      : kTxtHkSlit;
    t.AddRowResRes(kTxtHkGeometry, geometry);
    t.AddYesNoRowRes(kTxtHkOptChenYang, applyChenYang != 0);
    t.AddYesNoRowRes(kTxtHkOptSmooth, smoothDerivative != 0);
    t.AddBlankRow();
    t.AddFormattedRow(Text(kTxtHkOptRangeLow), DPressureRel(pressureRange.GetLow()));
    t.AddFormattedRow(Text(kTxtHkOptRangeHigh), DPressureRel(pressureRange.GetHigh()));
    t.AddBlankRow();
    const bool entered = enteredIP != 0;
    AddParameterRows(t, kTxtHkAdsorbent, physParams.GetAdsorbent(), entered);
    t.AddBlankRow();
    // The options page describes settings and has no data set at hand, so it looks the gas up by
    // the stored name. The calculation goes by each data set's own gas.
    AddParameterRows(t, kTxtHkAdsorptive,
                     physParams.FindAdsorptive(CStr::FromUtf8(physParams.adsorptiveName)), entered);
    if (entered)
        t.AddFormattedRow(Text(kTxtHkOptInteraction), DHKEnteredIP(enteredIPValue),
                          Text(kTxtHkInteractionUnit));
    t.AddBlankRow();
    // A plot is named by the quantity it draws.
    const auto plotLabel = [this](size_t plot) {
        // Used for the yes or no rows and for the headings of the plot tables, so a plot has the
        // same name in both places.
        const uint16_t q = plotQuantity[plot];
        return q == 2   ? Text(kTxtHkCurveCumulative)
               : q == 3 ? Text(kTxtHkCurveDifferential)
                        : CStr(u"INTERNAL: Unspecified HK plot option.");
    };
    t.AddYesNoRowRes(kTxtHkOptTabular, reportOutputs[0] != 0);
    for (size_t plot = 0; plot < 2; ++plot)
        t.AddYesNoRow(plotLabel(plot), reportOutputs[plot + 1] != 0);
    t.FitHeight();
    // Each table is placed below the one before it through this pointer. It is updated after every
    // table and returned at the end, so whatever follows the options starts below the last one.
    last = t.GetTable();
    if (reportOutputs[0]) {
        COptionTableBuilder c = COptionTableBuilder::ConstructAfterFlagged(
            true, &page, last, Text(kTxtHkOptTabular), kLeft, kRight, model);
        // The texts for the column numbers and for the column codes each stand in one unbroken
        // run, and the index is simply added. Inserting a text into either run would shift the
        // names. The limit of 6 keeps an unexpected code inside its run.
        for (size_t i = 0; i < columns.size(); ++i)
            c.AddRowResRes(kTxtHkOptColumn + static_cast<unsigned>(i),
                           kTxtHkOptColumnName + std::min<unsigned>(columns[i], 6));
        c.FitHeight();
        last = c.GetTable();
    }
    for (size_t plot = 0; plot < 2; ++plot) {
        if (!reportOutputs[plot + 1]) continue;
        const qvx::CPlotData& o = plotOptions[plot];
        COptionTableBuilder p = COptionTableBuilder::ConstructAfterFlagged(
            true, &page, last, plotLabel(plot), kLeft, kRight, model);
        p.AddYesNoRowRes(kTxtOptOverlays, o.m_fifth != 0);
        p.AddYesNoRowRes(kTxtOptAutoX, o.m_xAuto != 0);
        if (!o.m_xAuto)
            p.AddRangeRow(Text(kTxtOptRangeX), DPoreWidth(o.m_xMin), DPoreWidth(o.m_xMax));
        p.AddYesNoRowRes(kTxtOptAutoY, o.m_yAuto != 0);
        if (!o.m_yAuto) {
            // As the plot draws them: a volume as stored, dV/dw per the user's length unit.
            const CUnitsTypeList units = PlotYUnits(plotQuantity[plot]);
            const auto shown = [&units](double v) {
                return CBaseUnits::Instance().ConvertToDisplay(v, units);
            };
            const CStr unit = CBaseUnits::Instance().GetUnitsText(units, true);
            // These numbers go through the same PlotYUnits conversion as the axis in AddPlot, so
            // the range listed here matches the range drawn.
            p.AddRangeRow(Text(kTxtOptRangeY), DGeneric6(shown(o.m_yMin)),
                          DGeneric6(shown(o.m_yMax)), unit);
        }
        p.FitHeight();
        CReportDataItemBase* axes = p.GetTable();
        COptionTableBuilder v = COptionTableBuilder::ConstructAfterFlagged(
            true, &page, axes, plotLabel(plot) + Text(kTxtHkOptSuffix), kLeft, kRight, model);
        v.AddRowResRes(kTxtHkOptOverlay,
                       kTxtHkOptOverlayKind + std::min<unsigned>(plotOverlay[plot], 7));
        v.FitHeight();
        last = v.GetTable();
    }
    return last;
}

double CHKReportType::GetMaxVolumePressure() const {
    const qvx::CHKCalc& c = GetCalc(0);
    return c.m_status <= qvx::CHKCalc::eChenYangCapacityExceeded ? c.m_maxVolumePressure : 0;
}

double CHKReportType::GetPoreWidth() const {
    const qvx::CHKCalc& c = GetCalc(0);
    return c.m_status <= qvx::CHKCalc::eChenYangCapacityExceeded ? c.m_medianWidth : 0;
}

CReportDataItemBase* CHKReportType::GenerateReport(int output, CReportModel& model,
                                                   CReportTypeData& section, GADList& dataSets,
                                                   CReportDataItemBase* after) {
    const int kind = GetOutputKind(output);
    const psd::SPageStart start =
        psd::StartPage(*this, kind == kKindError, model, section, dataSets, after);
    // The common start has already produced the whole page in this case, so nothing may be added
    // to it.
    if (start.done) return start.item;
    CReportDataItemBase* item = start.item;
    if (kind == kKindTabular) return AddTabular(section, model, dataSets, item);
    // The first plot has kind 1 and uses index 0 of the plot settings, the second has kind 2 and
    // index 1. GetDefaultTitle applies the same shift.
    return AddPlot(kind - 1, section, model, dataSets, item);
}

CStr CHKReportType::GetCalcDescription(const qvx::CHKCalc& c) const {
    CStr text = GeometryText();
    // The lines about the correction appear only where it took effect. A report that asked for it
    // but was left uncorrected shows the geometry alone, and DoPlotReport gives the reason in its
    // messages.
    if (!c.IsChenYangActive()) return text;
    text += Text(kTxtHkChenYangApplied);
    // Near a full monolayer the correction can make a larger pressure give a smaller width.
    if (c.m_notMonotonic)
        text +=
            CStr(u"\n") + sa::Label(kTxtHkWidthsStopped, DPressureRel::Formatter().GetUnitsText());
    return text;
}

namespace {

// The unit is passed to every format, and one without a second placeholder simply ignores it. The
// format "%0.3e" turns 3.845e15 into 3.845e+15. A text beyond the 63 characters the buffer holds
// is cut.
CStr HkScientific(const char* format, double value, const CStr& unit = CStr()) {
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), format, value, unit.ToUtf8().c_str());
    return CStr::FromUtf8(buffer.data());
}

}  // namespace

namespace {

// A number as a plain stream writes it: six significant digits, no trailing zeros.
CStr HkStreamNumber(double value) {
    // The default pressure limits come out as 0.18 and 1e-09; a format with fixed decimals would
    // show the lower one as zero.
    std::ostringstream out;
    out << value;
    return CStr::FromUtf8(out.str());
}

// The largest volume, where it is reached and the median width: the results the report and its
// interactive editor both lead with.
void AddFirstResultRows(COptionTableBuilder& table, const qvx::CHKCalc& c) {
    table.AddValueRowRes(kTxtHkResultVolume, 6, c.m_maxVolume, Text(kTxtHkVolumeUnit));
    table.AddValueRowRes(kTxtHkResultVolumePressure, 9, c.m_maxVolumePressure);
    table.AddFormattedRow(Text(kTxtHkResultMedianWidth), DPoreWidth3(c.m_medianWidth));
}

// Every column of the data table: fixed decimals, right-aligned.
constexpr std::array<int32_t, 7> kHkColumnDecimals = {6, 9, 5, 5, 3, 4, 4};

}  // namespace

void CHKReportType::AddResultRows(COptionTableBuilder& table, const qvx::CHKCalc& c) const {
    AddFirstResultRows(table, c);
    const auto& relative = DPressureRel::Formatter();
    table.AddRowRes(kTxtHkPressureRange,
                    HkStreamNumber(relative.ToDisplayUnits(pressureRange.GetLow())) + u" to " +
                        HkStreamNumber(relative.ToDisplayUnits(pressureRange.GetHigh())));
    if (c.IsChenYangActive()) table.AddFormattedRow(Text(kTxtHkMonolayer), DVolumeAds(c.m_vm));
    table.AddBlankRow();
    // The zero-energy diameters enter the slit potential only; the densities and dispersion
    // constants only an interaction parameter derived from them.
    const bool slit = poreGeometry == qvx::CHKCalc::eSlit;
    const CStr density = Text(kTxtHkDensityUnit);
    // One entry per substance, so that both get the same rows in the same order. The values come
    // from the calculation, which may have used another report's parameters. The entries refer
    // into c and are meant for this call only.
    const struct {
        const qvx::SHKParamValues& set;
        double dispersion;
        unsigned diameter, zeroDiameter, densityRow, dispersionRow;
    } sides[] = {
        {c.m_adsorptive, c.m_aAdsorptive, kTxtHkAdsorptiveDiameter, kTxtHkAdsorptiveZeroDiameter,
         kTxtHkAdsorptiveDensity, kTxtHkAdsorptiveConstant},
        {c.m_adsorbent, c.m_aAdsorbent, kTxtHkAdsorbentDiameter, kTxtHkAdsorbentZeroDiameter,
         kTxtHkAdsorbentDensity, kTxtHkAdsorbentConstant},
    };
    for (const auto& side : sides) {
        table.AddFormattedRow(Text(side.diameter), DMolecularDiameter(side.set.diameterAngstrom));
        if (slit)
            table.AddFormattedRow(Text(side.zeroDiameter),
                                  DMolecularDiameter(side.set.zeroEnergyDiameterAngstrom));
        // With an entered parameter the densities and dispersion constants had no part in the
        // result, so their rows are left out and the entered value is shown below instead.
        if (enteredIP != 0) continue;
        table.AddRowRes(side.densityRow, HkScientific("%0.3e %s", side.set.densityPerCm2, density));
        table.AddRowRes(side.dispersionRow, HkScientific("%0.3e", side.dispersion));
    }
    if (enteredIP == 1) {
        table.AddRowRes(kTxtHkInteraction,
                        HkScientific("%0.2e %s", enteredIPValue, Text(kTxtHkInteractionUnit)));
    }
    table.AddBlankRow();
    table.AddValueRowRes(kTxtHkDensityConversion, 7, c.m_densityConversion);
}

CReportDataItemBase* CHKReportType::AddTabular(CReportTypeData& section, CReportModel& model,
                                               GADList&, CReportDataItemBase* after) {
    const qvx::CHKCalc& c = GetCalc(0);
    CReportDataItemBase* last = after;
    COptionTableBuilder description = COptionTableBuilder::ConstructAfter(
        &section, last, Text(kTxtHkTabularTitle), kLeft, kRight, model);
    description.SetSplitBySixteenths(true);
    description.SetCenterValues(true);
    // The description is written before the points are checked, so the page says which model was
    // used even if no table follows.
    description.AddRow(CStr(), GetCalcDescription(c));
    description.FitHeight();
    // The table builders keep only 16-bit row counts.
    constexpr size_t kMaxRows = 65534;
    const size_t n = c.m_x.size();
    std::array<std::vector<double>, 6> lists;
    // Checks the count before the columns are filled, because more rows than the builder can count
    // would give a damaged table.
    if (n < 2 || n > kMaxRows || !FillColumns(lists)) return last;

    COptionTableBuilder results =
        COptionTableBuilder::ConstructAfter(&section, last, CStr(), kLeft, kRight, model);
    AddResultRows(results, c);
    results.FitHeight();

    CTabularTableBuilder table = CTabularTableBuilder::ConstructAfter(
        &section, last, static_cast<uint16_t>(lists.size()), CStr(), kLeft, kRight, model);
    const auto& relative = DPressureRel::Formatter();
    const auto& absolute = DPressureAbs::Formatter();
    const auto& quantity = DVolumeAds::Formatter();
    for (size_t s = 0; s < lists.size(); ++s) {
        const uint16_t code = columns[s];
        const auto column = static_cast<uint16_t>(s);
        if (STableColumnInfo* info = table.AddColumn(column, GetColumnTitle(code))) {
            info->SetAlignment(STableColumnInfo::kAlignRight);
            info->m_numberFormat = STableColumnInfo::kFixed;
            // The decimals are looked up by what the column shows and not by its position, so they
            // move along when the user reorders the columns. The limit keeps the index within the
            // seven entries.
            info->m_digits = kHkColumnDecimals[std::min<size_t>(code, kColDvDw)];
        }
        // A list shorter than the points (absolute pressures of another report's range) leaves
        // its last cells empty.
        const std::vector<double>& list = lists[s];
        for (size_t j = 0; j < std::min(n, list.size()); ++j) {
            // The widths and dV/dw already arrive in display units from FillColumn; the three
            // kinds tested here do not, and are converted now.
            double v = list[j];
            if (code == kColRelative) v = relative.ToDisplayUnits(v);
            if (code == kColAbsolute) v = absolute.ToDisplayUnits(v);
            if (code == kColQuantity) v = quantity.ToDisplayUnits(v);
            table.AddNumber(column, v);
        }
    }
    table.FitHeight();
    return table.GetTable();
}

// The one place that ties a plotted quantity to its unit; the axis range and the options page both
// use it. The casts give both branches the common base type the conditional needs.
CUnitsTypeList CHKReportType::PlotYUnits(uint16_t quantity) {
    return CUnitsTypeList::CUnitsTypeListOf(
        quantity == 3 ? static_cast<const CUnitsType&>(DifferentialVolume_T::Instance())
                      : static_cast<const CUnitsType&>(Volume_T::Instance()));
}

CReportDataItemBase* CHKReportType::AddPlot(int plot, CReportTypeData& section, CReportModel& model,
                                            GADList& dataSets, CReportDataItemBase* after) {
    if (GetCalc(0).m_x.size() < 2) {
        // No distribution can come of fewer than two points: a line says so instead of a plot.
        CReportTextData* note = section.AddText();
        note->SetText(Text(kTxtHkTooFewPoints));
        note->AlignCenter();
        note->SetRect({220, 0, kRight, 0}, true);
        note->FitHeightToLines(1);
        if (after)
            note->PlaceBelow(after, 0);
        else
            note->ClearAttachments();
        return note;
    }
    const bool differential = plotQuantity[static_cast<size_t>(plot)] == 3;
    CReportGraphData* graph = section.AddGraph();
    // With an item above it the graph is 20 units lower and starts 6 below that item. Alone it
    // takes the full height and is freed of attachments.
    if (after) {
        graph->SetRect({kLeft, 0, kRight, 630}, true);
        graph->PlaceBelow(after, 6);
    } else {
        graph->SetRect({kLeft, 0, kRight, 650}, true);
        graph->ClearAttachments();
    }
    graph->SetTitle(Text(differential ? kTxtHkDifferentialPlot : kTxtHkCumulativePlot));
    graph->SetSubtitle(GetCalcDescription(GetCalc(0)));
    CRSGraphAxisData* x = graph->AddAxis(0, 1, GetWidthAxisTitle());
    // The second argument is the number by which curves choose their axis: 2 is this one, and 3 is
    // the additional y axis made for the sample's other quantity.
    CRSGraphAxisData* y = graph->AddAxis(2, 2, GetVolumeAxisTitle(differential));
    y->m_options[1] = 0;
    y->m_storedMin = 0;
    // A fixed range is kept in stored units; the axes show display units.
    const qvx::CPlotData& options = plotOptions[static_cast<size_t>(plot)];
    const auto shown = [](const CUnitsType& type, double v) {
        return type.ConvertToUnit(v, CBaseUnits::Instance().GetSelectedUnit(type));
    };
    if (x && !options.m_xAuto)
        sa::SetAxisRange(*x, false, shown(SmallLength_T::Instance(), options.m_xMin),
                         shown(SmallLength_T::Instance(), options.m_xMax), true);
    // dV/dw is drawn per the user's length unit, as its curve is; a volume as stored.
    const CUnitsTypeList yUnits = PlotYUnits(plotQuantity[static_cast<size_t>(plot)]);
    const auto shownY = [&](double v) {
        return CBaseUnits::Instance().ConvertToDisplay(v, yUnits);
    };
    if (y && !options.m_yAuto)
        sa::SetAxisRange(*y, false, shownY(options.m_yMin), shownY(options.m_yMax), false);
    graph->m_graphFlags = 2;
    // One distribution, cumulative or dV/dw against the widths. A curve stays empty when its
    // calculation gave none, or when the data set it belongs to failed (a comparison belongs to
    // the sample's).
    const auto addCalcCurve = [&](const qvx::CHKCalc& calc, size_t owner, bool derivative,
                                  int32_t yAxis, int palette, const CStr& title) {
        std::vector<double> xs, ys;
        GetCurvePoints(calc, owner, derivative, xs, ys);
        psd::AddPointsCurve(model, *graph, title, xs, ys, yAxis, palette, 3);
    };
    const auto addCurve = [&](size_t set, bool derivative, int32_t yAxis, int palette,
                              const CStr& title) {
        addCalcCurve(GetCalc(set), set, derivative, yAxis, palette, title);
    };
    const auto setTitle = [&](size_t j) {
        const GAD* d = dataSets.GetAt(j);
        return d ? d->FormatTitle() : CStr();
    };
    // The sample is drawn first, with palette entry 0. Overlays take their list position as the
    // entry, and the other single curves take 1, so no added curve shares the sample's colour.
    addCurve(0, differential, 2, 0, setTitle(0));
    switch (plotOverlay[static_cast<size_t>(plot)]) {
        case OverlaySamples:
            // Starts at 1, as the sample at index 0 has its curve already. A data set that failed
            // still gets a curve and a title, only without points.
            for (size_t j = 1; j < dataSets.GetCount(); ++j)
                addCurve(j, differential, 2, static_cast<int>(j), setTitle(j));
            break;
        case CumulativeVolume:
        case DifferentialVolume: {
            // The sample's other quantity on a second y axis that scales itself.
            const bool second = plotOverlay[static_cast<size_t>(plot)] == DifferentialVolume;
            // The second axis is titled by its quantity alone.
            graph->AddAxis(3, 3,
                           second ? sa::Label(kTxtHkAxisDifferential, HkLengthLabel())
                                  : Text(kTxtHkAxisCumulative));
            addCurve(0, second, 3, 1, GetSecondCurveTitle(second));
            break;
        }
        case ImportedData:
            psd::AddImportedCurves(*this, model, *graph, dataSets,
                                   differential ? kPorePlotDensity : kPorePlotCumulative,
                                   CUnitsTypeList::CUnitsTypeListOf(SmallLength_T::Instance()),
                                   false, smoothDerivative != 0);
            break;
        case SlitModel:
        case CylinderModel:
        case SphereModel: {
            // The sample's own points and options with the other pore model, in the curve colour
            // of the first overlay.
            const int poreModel = plotOverlay[static_cast<size_t>(plot)] - SlitModel;
            static const unsigned titles[] = {kTxtHkSlit, kTxtHkCylinder, kTxtHkSphere};
            // Held in a local so that the calculation stays alive while its points are copied.
            // When there is none, the empty calculation gives a titled curve without points.
            const std::shared_ptr<const qvx::CHKCalc> other = GetComparisonCalc(poreModel);
            addCalcCurve(other ? *other : EmptyCalc(), 0, differential, 2, 1,
                         Text(titles[static_cast<size_t>(poreModel)]));
            break;
        }
        default:
            break;
    }
    return graph;
}

namespace {

// The imported distributions of the first data set's report options while the editor draws them.
const CImportedPoreDataSetList* HkEditorImported(const CReportType& type, GADList& dataSets) {
    // Imported data counts only while the editor is open and has it switched on. Building and
    // refreshing both ask through this function, so they agree on which curves exist under the
    // same settings.
    if (type.interactive == 0 || type.importedDataEnabled == 0) return nullptr;
    const GAD* first = dataSets.GetAt(0);
    const CReportOptionsBase* options = first ? first->GetReportOptions() : nullptr;
    return options ? options->GetImportedPoreDataSets() : nullptr;
}

}  // namespace

// Shared by building and refreshing. An axis that could not be made or found comes in as null and
// is passed over.
void CHKReportType::SetEditorAxisTitles(CRSGraphAxisData* x, CRSGraphAxisData* y,
                                        CRSGraphAxisData* secondY) {
    if (x) x->m_title = GetWidthAxisTitle();
    if (y) y->m_title = Text(kTxtHkAxisCumulative);
    if (secondY) secondY->m_title = sa::Label(kTxtHkAxisDifferential, HkLengthLabel());
}

void CHKReportType::BuildEditorGraph(CReportModel& model, CReportGraphData& graph,
                                     GADList& dataSets) {
    graph.SetTitle(Text(kTxtHkCumulativePlot));
    CRSGraphAxisData* x = graph.AddAxis(0, 1, CStr(u"X-Axis"));
    CRSGraphAxisData* y = graph.AddAxis(2, 2, CStr(u"Y-Axis"));
    CRSGraphAxisData* secondY = graph.AddAxis(3, 3, CStr(u"Y-Axis 2"));
    SetEditorAxisTitles(x, y, secondY);
    const CStr differential = sa::Label(kTxtHkCurveDifferential, HkLengthLabel());
    // Adds the cumulative curve on axis 2 and then dV/dw on axis 3. RefreshEditorGraph finds
    // curves by number, so the order within the pair and the order of the pairs, data sets first
    // and imported ones after, must not change.
    const auto addPair = [&](const CStr& name, int palette) {
        AddStyledCurve(graph, model, name + u" : " + Text(kTxtHkCurveCumulative), 1, 2, palette, 0,
                       false, 0);
        AddStyledCurve(graph, model, name + u" : " + differential, 1, 3, palette, 0, false, 1);
    };
    const int count = GetDataSetCount(dataSets);
    for (int i = 0; i < count; ++i) {
        const GAD* d = dataSets.GetAt(static_cast<size_t>(i));
        addPair(d ? d->FormatTitle() : CStr(), i);
    }
    if (const CImportedPoreDataSetList* imported = HkEditorImported(*this, dataSets))
        for (size_t m = 0; m < imported->GetCount(); ++m)
            addPair(imported->GetAt(m).GetName(), count + static_cast<int>(m));
}

void CHKReportType::RefreshEditorGraph(CReportGraphData& graph, GADList& dataSets) const {
    // The axes are found by number and not by position in the graph. One that is missing stays
    // null, which SetEditorAxisTitles accepts.
    std::array<CRSGraphAxisData*, 3> axes{};  // by id 1 to 3
    for (size_t i = 0; i < graph.GetAxisCount(); ++i)
        if (CRSGraphAxisData* axis = graph.GetAxis(i); axis && axis->m_id >= 1 && axis->m_id <= 3)
            axes[static_cast<size_t>(axis->m_id - 1)] = axis;
    SetEditorAxisTitles(axes[0], axes[1], axes[2]);
    // The differential curves' legends name the length unit, which may have changed since the
    // graph was built.
    const CStr differential = sa::Label(kTxtHkCurveDifferential, HkLengthLabel());
    const auto retitle = [&](size_t index, const CStr& name) {
        if (CRSGraphCurveData* curve = graph.GetCurve(index))
            curve->SetTitle(name + u" : " + differential);
    };
    const int count = GetDataSetCount(dataSets);
    for (int j = 0; j < count; ++j) {
        const GAD* d = dataSets.GetAt(static_cast<size_t>(j));
        // Data set j owns curves 2j and 2j + 1, and the odd one is dV/dw. With two data sets,
        // curves 2 and 3 belong to the second, and only curve 3 gets a new legend here.
        retitle(2 * static_cast<size_t>(j) + 1, d ? d->FormatTitle() : CStr());
        for (int derivative = 0; derivative < 2; ++derivative) {
            CRSGraphCurveData* curve =
                graph.GetCurve(2 * static_cast<size_t>(j) + static_cast<size_t>(derivative));
            // A curve without both of its columns is left alone, and the remaining ones are still
            // refreshed.
            if (!curve || !curve->GetColumn(0) || !curve->GetColumn(1)) continue;
            std::vector<double> xs, ys;
            // A failed calculation gives empty lists, and these are stored as well, so the points
            // of an earlier run do not stay on the screen.
            GetCurvePoints(GetCalc(static_cast<size_t>(j)), static_cast<size_t>(j), derivative != 0,
                           xs, ys);
            curve->GetColumn(0)->SetNumbers(xs);
            curve->GetColumn(1)->SetNumbers(ys);
        }
    }
    const CImportedPoreDataSetList* imported = HkEditorImported(*this, dataSets);
    const CUnitsTypeList lengths = CUnitsTypeList::CUnitsTypeListOf(SmallLength_T::Instance());
    for (size_t m = 0; imported && m < imported->GetCount(); ++m) {
        // Imported pairs follow those of the data sets. With two data sets the first imported
        // distribution has curves 4 and 5. The count must match the one the graph was built with,
        // or the points would land in other curves.
        const size_t first = 2 * (static_cast<size_t>(count) + m);
        retitle(first + 1, imported->GetAt(m).GetName());
        if (CRSGraphCurveData* curve = graph.GetCurve(first))
            FillCurveColumns(imported->GetAt(m), *curve, kPorePlotCumulative, lengths, false,
                             false);
        if (CRSGraphCurveData* curve = graph.GetCurve(first + 1))
            FillCurveColumns(imported->GetAt(m), *curve, kPorePlotDensity, lengths, false,
                             smoothDerivative != 0);
    }
}

void CHKReportType::AddEditorResultRows(COptionTableBuilder& table) const {
    const qvx::CHKCalc& c = GetCalc(0);
    // The editor shows its table even when nothing could be calculated, so one row says so in
    // place of results that would have no meaning.
    if (c.m_status > qvx::CHKCalc::eChenYangCapacityExceeded) {
        table.AddRowResRes(kTxtHkNoResultsLabel, kTxtHkNoResults);
        return;
    }
    AddFirstResultRows(table, c);
}
