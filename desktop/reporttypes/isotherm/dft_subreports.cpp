/*
 * Turns finished DFT calculations into report items: result tables for pore size and surface
 * energy, the isotherm fit table, and graphs of the result, the fit and the smoothing sweep. The
 * AddItems methods dereference the run's first calculation at once, so it must exist; they place
 * their items below `after` and return the last one, which lets a page be chained downwards.
 * Numbers keep the calculation's units until a column or curve is made, where the helpers at the
 * top convert them. The interactive graphs work in two phases: one call lays out axes and curves,
 * later calls fill those curves by position.
 */
#include "desktop/reporttypes/isotherm/dft_subreports.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/records/meta.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/imported_pore_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/isotherm/dft_report.h"
#include "desktop/reporttypes/shared/value_formats.h"
#include "desktop/reporttypes/surface_area/sa_values.h"

using dft::FormatText;
using sa::kLeft;
using sa::kRight;
using sa::Text;

namespace {

// These constants, like the bare numbers passed to Text and FormatText further down, are text
// numbers, so changing one changes the wording and not the layout. The ones ending in Format are
// filled through FormatText with a word or a unit.
constexpr unsigned kTxtGoodnessLogTitle = 7396;
constexpr unsigned kTxtGoodnessLinTitle = 7397;
constexpr unsigned kTxtGraphTitleFormat = 7402;
constexpr unsigned kTxtIsothermFitTable = 7420;
constexpr unsigned kTxtColPressure = 7421;
constexpr unsigned kTxtColMeasured = 7422;
constexpr unsigned kTxtColFitted = 7423;
constexpr unsigned kTxtColDifference = 7424;
constexpr unsigned kTxtColRelError = 7425;
constexpr unsigned kTxtColEnergy = 7432;
constexpr unsigned kTxtColEnergyCumArea = 7434;
constexpr unsigned kTxtColEnergyIncArea = 7435;
constexpr unsigned kTxtWidthFormat = 7433;
constexpr unsigned kTxtVsSmoothingTitle = 7440;
constexpr unsigned kTxtSmoothingAxis = 7441;
constexpr unsigned kTxtDeviationAxis = 7442;
constexpr unsigned kTxtRoughnessAxis = 7443;
constexpr unsigned kTxtGoodnessTitle = 7460;
constexpr unsigned kTxtPressureAxis = 7461;
constexpr unsigned kTxtQuantityAxis = 7463;
constexpr unsigned kTxtResultTitle = 7470;
constexpr unsigned kTxtPoreModel = 7471;
constexpr unsigned kTxtEnergyModel = 7472;
constexpr unsigned kTxtEnergyAxis = 7474;
constexpr unsigned kTxtEnergyUnit = 7477;
constexpr unsigned kTxtEnergyPerUnit = 7480;
constexpr unsigned kTxtMeasured = 5506;
constexpr unsigned kTxtFitted = 7407;
constexpr unsigned kTxtScanCount = 5070;
constexpr unsigned kTxtDftCm3Unit = 1860;
constexpr unsigned kTxtDftM2Unit = 1861;
constexpr unsigned kTxtCm3 = 1063;  // cm³/g, the unit of specific pore volumes
constexpr unsigned kTxtM2 = 1069;
constexpr unsigned kTxtWidthWord = 1170;
constexpr unsigned kTxtDerivWord = 1169;

CStr InParens(const CStr& unit) {
    return CStr(u" (") + unit + CStr(u")");
}

// The model makes the column and callers only hand the pointer on to a curve; nothing here deletes
// it.
CDataSetColumn* Column(CReportModel& model, const CStr& title, const std::vector<double>& v) {
    CDataSetColumn* col = model.NewColumn();
    col->SetTitle(title);
    col->SetNumbers(v);
    return col;
}

// Width and log-width steps of a grid: at the ends the difference to the neighbour, elsewhere
// half the difference of the two neighbours.
double Step(const std::vector<double>& w, size_t i, bool log) {
    // Working on log10 of the widths makes the step a difference of decades. The log form
    // therefore needs widths above 0.
    auto at = [&w, log](size_t k) { return log ? std::log10(w[k]) : w[k]; };
    // A single width has no neighbour to measure a step against. The 0 returned here is the value
    // PerStep tests for before it divides.
    if (w.size() < 2) return 0;
    if (i == 0) return at(1) - at(0);
    if (i + 1 == w.size()) return at(i) - at(i - 1);
    // Widths 4, 5 and 7 give the steps 1, (7 - 4) / 2 = 1.5 and 2.
    return (at(i + 1) - at(i - 1)) / 2;
}

// Divides each increment by the step of its width to get a density. The answer is as long as the
// widths: where increments are missing, or the step is 0, the entry is 0. Increments 2, 3 and 4
// over the widths 4, 5 and 7 have the steps 1, 1.5 and 2 and so give 2, 2 and 2.
std::vector<double> PerStep(const std::vector<double>& inc, const std::vector<double>& w,
                            bool log) {
    std::vector<double> out(w.size(), 0);
    for (size_t i = 0; i < w.size() && i < inc.size(); ++i) {
        const double s = Step(w, i, log);
        out[i] = s != 0 ? inc[i] / s : 0;
    }
    return out;
}

// Pore widths and the per-width series read in the analyst's length unit, as the other
// pore-size pages and the imported distributions drawn beside them do; the calculation keeps
// angstrom.
CStr PoreWidthUnit() {
    // The unit is asked for on every call and not kept, so a page built after the analyst changes
    // the length unit names the new one.
    return DPoreWidth::Formatter().GetUnitsText();
}

// Gives the unit text of a density type such as DifferentialVolume_T, for use in column heads and
// axis titles.
CStr PerWidthUnit(const CUnitsType& type) {
    return CBaseUnits::Instance().GetUnitsText(CUnitsTypeList::CUnitsTypeListOf(type), false);
}

// A numeric column of a result table: right-aligned, printed in the format of the value type
// that names it rather than the table's default of two decimals.
void SetNumberColumn(STableColumnInfo* info, const TFormatter<double>& type) {
    // A null column is passed over, so callers can wrap AddColumn's result directly without
    // testing it.
    if (!info) return;
    // Sets bit 4 and clears bit 2 while the other flags stay as they are: flags of 3 become 7 and
    // then 5. The cast is needed because the bit operators work on int.
    info->m_flags = static_cast<uint8_t>((info->m_flags | 4) & ~2);
    CReportType::ApplyColumnFormat(*info, type.GetDisplayFormat());
}

// Takes the vector by value, so the conversion works on a copy and the calculation's own series
// stays in its own units for the next page.
std::vector<double> Shown(std::vector<double> v, const TFormatter<double>& type) {
    for (double& x : v) x = type.ToDisplayUnits(x);
    return v;
}

// The result table gives the pore size as the analyst's pore dimension (width, radius or
// diameter), as the BJH pages do; the kernel's widths are a slit's full width.
CStr PoreDimensionWord() {
    return CBaseUnits::Instance().GetUnitsText(
        CUnitsTypeList::CUnitsTypeListOf(BJHPoreDim_T::Instance()), false);
}

// Converts widths for the length unit and the pore dimension in one go, through a combined unit
// type. Whatever is drawn or listed against these widths has to be titled with PoreDimensionWord
// and PoreWidthUnit, and densities have to go through PerShownDimension, or numbers and titles
// stop agreeing.
std::vector<double> ShownDimensions(std::vector<double> widths) {
    const CUnitsTypeList units =
        CUnitsTypeList::Combine(SmallLength_T::Instance(), BJHPoreDim_T::Instance());
    for (double& w : widths) w = CBaseUnits::Instance().ConvertToDisplay(w, units);
    return widths;
}

// The counterpart of ShownDimensions for values per unit of width. It uses the inverse unit types,
// so only the length in the denominator is converted. Converting the widths without the densities
// would change the area under a density curve, which stands for a volume or a surface area.
std::vector<double> PerShownDimension(std::vector<double> v) {
    const CUnitsTypeList units =
        CUnitsTypeList::Combine(SmallLength_Inv_T::Instance(), BJHPoreDim_Inv_T::Instance());
    for (double& x : v) x = CBaseUnits::Instance().ConvertToDisplay(x, units);
    return v;
}

}  // namespace

CDFTPoreResultTable::CDFTPoreResultTable() {
    title = Text(kTxtDftPoreResultTable);
    SetDefaults();
}

// The constructor calls this too, so a new table starts with the same columns as one whose options
// are reset.
void CDFTPoreResultTable::SetDefaults() {
    CBaseReport::SetDefaults();
    columns.SetDefaults();
}

// Answers 1 when the options were read and 0 when the stream failed. The base part must come
// first, as WriteData puts it first.
uint16_t CDFTPoreResultTable::ReadData(CInStream& in) {
    if (!CBaseReport::ReadData(in)) return 0;
    // Records before version 2 hold no column choice. They take the default columns and count as
    // read; trying to read columns here would consume bytes that belong to whatever follows in the
    // stream.
    if (GetVersionByte() < 2) {
        columns.SetDefaults();
        return 1;
    }
    return columns.Read(in) ? 1 : 0;
}

// Writes the base part and then the columns, the order ReadData expects. A field added here needs
// a higher version and a matching branch in ReadData, or stored options can no longer be read.
uint16_t CDFTPoreResultTable::WriteData(COutStream& out) const {
    CBaseReport::WriteData(out);
    columns.Write(out);
    return 1;
}

// Counts the column slots in use, where 0 marks an unused slot. AddItems sizes its table with this
// number and skips the same zero slots, so the two must keep the same idea of an unused slot. A
// code beyond the known columns still counts, because it gets an empty column.
int CDFTPoreResultTable::GetSelectedColumnCount() const {
    return static_cast<int>(std::count_if(columns.columns.begin(), columns.columns.end(),
                                          [](uint16_t c) { return c; }));
}

// The position in this list is the column code, so the order must not change: AddItems indexes it
// with the stored choices and keeps its unit suffixes in the same order. The names here use the
// general words for width and its derivative; AddItems replaces five of them with the analyst's
// pore dimension.
std::vector<CStr> CPoreColumns::GetColumnNames() {
    const CStr width = FormatText(kTxtWidthFormat, {Text(kTxtWidthWord)});
    return {Text(5290),
            width,
            Text(5292),
            Text(5293),
            FormatText(5294, {Text(kTxtDerivWord)}),
            FormatText(5295, {Text(kTxtDerivWord)}),
            Text(5296),
            Text(5297),
            FormatText(5298, {Text(kTxtDerivWord)}),
            FormatText(5299, {Text(kTxtDerivWord)})};
}

// Stacks three tables, each placed below the one before: the model and fit lines, the totals from
// AddPoreSummary, and the distribution with the columns the analyst chose. The last table is
// returned so that the next item can be placed under it.
CReportDataItemBase* CDFTPoreResultTable::AddItems(CDFTReportType& type, GADList&,
                                                   const DFTCalcList& calcs,
                                                   CReportTypeData& section, CReportModel& model,
                                                   CReportDataItemBase* after) {
    const qvx::CDFTCalc& c = *calcs.front();
    // The page opens with the report's title over the model and fit lines.
    COptionTableBuilder head =
        COptionTableBuilder::ConstructAfter(&section, after, type.GetTitle(), kLeft, kRight, model);
    type.AddModelRows(head, c);
    head.FitHeight();
    CReportDataItemBase* last = type.AddPoreSummary(section, model, head.GetTable(), c);
    CTabularTableBuilder t = CTabularTableBuilder::ConstructAfter(
        &section, last, static_cast<uint16_t>(GetSelectedColumnCount()),
        Text(kTxtDftPoreResultTable), kLeft, kRight, model);
    std::vector<CStr> names = CPoreColumns::GetColumnNames();
    const CStr dimension = PoreDimensionWord();
    // The five names that mention the pore size are made again with the dimension in use, so that
    // a column of radii is not headed as widths.
    names[CPoreColumns::kWidth] = FormatText(kTxtWidthFormat, {dimension});
    names[CPoreColumns::kVolumePerWidth] = FormatText(5294, {dimension});
    names[CPoreColumns::kVolumePerLogWidth] = FormatText(5295, {dimension});
    names[CPoreColumns::kAreaPerWidth] = FormatText(5298, {dimension});
    names[CPoreColumns::kAreaPerLogWidth] = FormatText(5299, {dimension});
    const CStr volume = InParens(Text(kTxtCm3)), area = InParens(Text(kTxtM2));
    // Unit suffixes by column code, parallel to the names. The columns per logarithm of the width
    // carry the plain volume or area unit, because a step in log10 has no unit.
    const CStr suffix[] = {CStr(),
                           InParens(PoreWidthUnit()),
                           volume,
                           volume,
                           InParens(PerWidthUnit(DifferentialVolume_T::Instance())),
                           volume,
                           area,
                           area,
                           InParens(PerWidthUnit(DifferentialArea_T::Instance())),
                           area};
    uint16_t index = 0;
    for (uint16_t col : columns.columns) {
        if (col == 0) continue;
        // Table columns are numbered over the used slots only: the choices 1, 0 and 3 fill the
        // table columns 0 and 1.
        const uint16_t at = index++;
        // This test has to stand before the lookups below, since a larger code would read past the
        // end of both the names and the suffixes. The column is still added, because
        // GetSelectedColumnCount has counted it.
        if (col > CPoreColumns::kLastColumn) {
            // An unknown choice prints an empty column rather than a wrong one.
            t.AddColumn(at, CStr());
            continue;
        }
        STableColumnInfo* info = t.AddColumn(at, names[col] + suffix[col]);
        // From here to the end of the loop body `volume` and `area` are the value formatters; they
        // hide the unit texts of the same names used for the suffixes.
        const TFormatter<double>& volume = DDFTPoreVolume::Formatter();
        const TFormatter<double>& area = DDFTSurfaceArea::Formatter();
        std::vector<double> v;
        switch (col) {
            case CPoreColumns::kWidth:
                SetNumberColumn(info, DPoreWidth::Formatter());
                v = ShownDimensions(c.m_widths);
                break;
            case CPoreColumns::kIncVolume:
                SetNumberColumn(info, volume);
                v = Shown(c.m_volumeIncrements, volume);
                break;
            case CPoreColumns::kCumVolume:
                SetNumberColumn(info, volume);
                v = Shown(c.m_volumeCumulative, volume);
                break;
            case CPoreColumns::kVolumePerWidth:
                // Per unit of width the values are small: the pore volume's five decimals.
                SetNumberColumn(info, volume);
                // The density is converted as a value per length, not as a volume; the volume type
                // set on the column supplies only the print format.
                v = PerShownDimension(PerStep(c.m_volumeIncrements, c.m_widths, false));
                break;
            case CPoreColumns::kVolumePerLogWidth:
                SetNumberColumn(info, volume);
                // Only the volume needs converting. A step in log10 depends on the ratio of the
                // widths and is the same in any length unit: from 10 to 20 angstrom and from 1 to
                // 2 nm are both 0.301.
                v = Shown(PerStep(c.m_volumeIncrements, c.m_widths, true), volume);
                break;
            case CPoreColumns::kIncArea:
                SetNumberColumn(info, area);
                v = Shown(c.m_areaIncrements, area);
                break;
            case CPoreColumns::kCumArea:
                SetNumberColumn(info, area);
                v = Shown(c.m_areaCumulative, area);
                break;
            case CPoreColumns::kAreaPerWidth:
                // The volume type again lends only its number format; the area density itself is
                // converted by PerShownDimension.
                SetNumberColumn(info, volume);
                v = PerShownDimension(PerStep(c.m_areaIncrements, c.m_widths, false));
                break;
            // Reached by the area per log width, as the unused slots and the codes past the last
            // column were skipped above. A new column code needs a case of its own, or it would
            // show this series.
            default:
                SetNumberColumn(info, area);
                v = Shown(PerStep(c.m_areaIncrements, c.m_widths, true), area);
                break;
        }
        // The widths set the number of rows for each column. A series shorter than the widths is
        // filled up with 0, so the rows of neighbouring columns stay aligned.
        for (size_t i = 0; i < c.m_widths.size(); ++i) t.AddNumber(at, i < v.size() ? v[i] : 0);
    }
    t.FitHeight();
    return t.GetTable();
}

CDFTIsothermTable::CDFTIsothermTable() {
    title = Text(kTxtDftIsothermTable);
    SetDefaults();
}

// Lists the fit point by point below the model lines: pressure, measured and fitted quantity,
// their difference and the relative deviation. A dual-model fit keeps the reference sample's
// points after the sample's in the same arrays, so they follow in the same table.
CReportDataItemBase* CDFTIsothermTable::AddItems(CDFTReportType& type, GADList&,
                                                 const DFTCalcList& calcs, CReportTypeData& section,
                                                 CReportModel& model, CReportDataItemBase* after) {
    const qvx::CDFTCalc& c = *calcs.front();
    // The page opens with the report's title over the model and fit lines.
    COptionTableBuilder head =
        COptionTableBuilder::ConstructAfter(&section, after, type.GetTitle(), kLeft, kRight, model);
    type.AddModelRows(head, c);
    head.FitHeight();
    CReportDataItemBase* last = head.GetTable();
    CTabularTableBuilder t = CTabularTableBuilder::ConstructAfter(
        &section, last, 5, Text(kTxtIsothermFitTable), kLeft, kRight, model);
    // The fit's quantities are cm3/g STP; the columns show them in the unit their titles name.
    // The pressure column is titled in the analyst's notation of relative pressure.
    const TFormatter<double>& p = DPressureRel::Formatter();
    // The same type supplies the unit named in the titles and the conversion of the numbers, which
    // keeps the two in step when the analyst changes the quantity unit.
    const TFormatter<double>& q = DVolumeAds::Formatter();
    const TFormatter<double>& error = DDFTVolRelError::Formatter();
    const CStr quantity = q.GetUnitsText();
    SetNumberColumn(t.AddColumn(0, FormatText(kTxtColPressure, {p.GetUnitsText()})), p);
    SetNumberColumn(t.AddColumn(1, FormatText(kTxtColMeasured, {quantity})), q);
    SetNumberColumn(t.AddColumn(2, FormatText(kTxtColFitted, {quantity})), q);
    SetNumberColumn(t.AddColumn(3, FormatText(kTxtColDifference, {quantity})), q);
    SetNumberColumn(t.AddColumn(4, Text(kTxtColRelError)), error);
    // The measured quantities decide how many rows there are. A pressure or fitted value missing
    // at the end of its array is shown as 0, which avoids reading past the array.
    for (size_t i = 0; i < c.m_fitMeasured.size(); ++i) {
        t.AddNumber(0, p.ToDisplayUnits(i < c.m_fitPressures.size() ? c.m_fitPressures[i] : 0));
        t.AddNumber(1, q.ToDisplayUnits(c.m_fitMeasured[i]));
        t.AddNumber(2, q.ToDisplayUnits(i < c.m_fitValues.size() ? c.m_fitValues[i] : 0));
        // Differences are converted with the error type of the quantity, the one
        // CDFTGoodnessVsSmoothing also uses for the deviation of the fit.
        t.AddNumber(3, DVolumeAdsErr::Formatter().ToDisplayUnits(c.GetFitDifference(i)));
        t.AddNumber(4, error.ToDisplayUnits(c.GetRelativeDeviation(i)));
    }
    t.FitHeight();
    return t.GetTable();
}

CDFTSurfaceEnergyResultTable::CDFTSurfaceEnergyResultTable() {
    title = Text(kTxtDftEnergyResultTable);
    SetDefaults();
}

// Follows the same steps as the pore table, but with three fixed columns and the single total from
// AddEnergySummary in place of the pore totals.
CReportDataItemBase* CDFTSurfaceEnergyResultTable::AddItems(CDFTReportType& type, GADList&,
                                                            const DFTCalcList& calcs,
                                                            CReportTypeData& section,
                                                            CReportModel& model,
                                                            CReportDataItemBase* after) {
    const qvx::CDFTCalc& c = *calcs.front();
    // The page opens with the report's title over the model and fit lines.
    COptionTableBuilder head =
        COptionTableBuilder::ConstructAfter(&section, after, type.GetTitle(), kLeft, kRight, model);
    type.AddModelRows(head, c);
    head.FitHeight();
    CReportDataItemBase* last = type.AddEnergySummary(section, model, head.GetTable(), c);
    CTabularTableBuilder t = CTabularTableBuilder::ConstructAfter(
        &section, last, 3, Text(kTxtDftEnergyResultTable), kLeft, kRight, model);
    const TFormatter<double>& energy = DSurfaceEnergy::Formatter();
    const TFormatter<double>& area = DDFTSurfaceArea::Formatter();
    SetNumberColumn(t.AddColumn(0, Text(kTxtColEnergy)), energy);
    SetNumberColumn(t.AddColumn(1, Text(kTxtColEnergyCumArea)), area);
    SetNumberColumn(t.AddColumn(2, Text(kTxtColEnergyIncArea)), area);
    // For a surface-energy model the calculation keeps the energies in m_widths, so they set the
    // rows here. Area series that are shorter are filled up with 0.
    for (size_t i = 0; i < c.m_widths.size(); ++i) {
        t.AddNumber(0, energy.ToDisplayUnits(c.m_widths[i]));
        t.AddNumber(1,
                    area.ToDisplayUnits(i < c.m_areaCumulative.size() ? c.m_areaCumulative[i] : 0));
        t.AddNumber(2,
                    area.ToDisplayUnits(i < c.m_areaIncrements.size() ? c.m_areaIncrements[i] : 0));
    }
    t.FitHeight();
    return t.GetTable();
}

// The kind and type are set in the initializer list because the body needs them: GetTypeCaption
// gets both, and SetDefaults reads the model kind to decide on a width range. The owner may be
// null; then imported distributions are not drawn.
CDFTResultGraph::CDFTResultGraph(int modelKind, uint16_t type, CDFTReportType* owner)
    : m_modelKind(modelKind), m_type(type), m_owner(owner) {
    title = FormatText(kTxtGraphTitleFormat, {GetTypeCaption(type, true, modelKind)});
    SetDefaults();
}

CStr CDFTResultGraph::GetTitle() const {
    // Made as it is asked for: a density's title names the pore dimension chosen now.
    return FormatText(kTxtGraphTitleFormat, {GetTypeCaption(m_type, true, m_modelKind)});
}

void CDFTResultGraph::SetDefaults() {
    CBaseReport::SetDefaults();
    xAxis.SetDefaults();
    // Pore sizes from micropores to wide mesopores (0.1 to 100 nm of width), where the stored
    // widths are kept in angstrom: a range the fields show while the axis scales itself, and
    // one to start from when the analyst fixes it.
    if (m_modelKind != 1) {
        // The limits are stored in angstrom like the calculation's widths, whatever unit is shown;
        // ShownLimit converts them when the axis is built. A surface-energy graph keeps the
        // range's own defaults, as a pore width would mean nothing on its energy axis.
        xAxis.minimum = kDefaultWidthMinimum;
        xAxis.maximum = kDefaultWidthMaximum;
    }
    yAxis.SetDefaults();
    // Type 0 draws the main curve as lines, and the overlays of the other data sets are on until
    // the analyst picks another second curve.
    plotType = 0;
    secondCurve = kOverlays;
}

// Reads the fields in the order WriteData puts them. The two choices wait in local variables until
// the axes have been read, so a record that breaks off leaves plotType and secondCurve unassigned
// by it; the axis ranges are read straight into the members.
uint16_t CDFTResultGraph::ReadData(CInStream& in) {
    if (!CBaseReport::ReadData(in)) return 0;
    const uint16_t p = in.GetU16();
    uint16_t second = in.GetU16();
    if (!in.Ok()) return 0;
    if (!xAxis.Read(in) || !yAxis.Read(in)) return 0;
    // The first surface-energy graphs called their dA/dE curve by the log-width kind.
    if (GetVersionByte() < 2 && m_modelKind == 1 && second == kAreaPerLogWidth)
        second = kAreaPerWidth;
    plotType = p;
    secondCurve = second;
    return 1;
}

// The order is the plot type, the second curve, the x axis and then the y axis. ReadData depends
// on it.
uint16_t CDFTResultGraph::WriteData(COutStream& out) const {
    CBaseReport::WriteData(out);
    out.PutU16(plotType);
    out.PutU16(secondCurve);
    xAxis.Write(out);
    yAxis.Write(out);
    return 1;
}

// Gives the name of a series in two wordings: `title` true is the one used for curve and page
// titles, false the one used for axes and graph titles. Densities per pore size are named with the
// analyst's pore dimension, while a surface-energy model has one fixed text for its area per
// energy. An unknown type gives an empty text.
CStr CDFTResultGraph::GetTypeCaption(uint16_t type, bool title, int modelKind) {
    switch (type) {
        case kNone:
            return Text(7560);
        case kOverlays:
            return Text(7561);
        case kImported:
            return Text(7574);
        case kAreaPerWidth:
            if (modelKind == 1) return Text(7579);
            return PerDimensionCaption(kTxtPerDimensionArea, kTxtSurfaceAreaWord, title);
        case kVolumePerWidth:
            return PerDimensionCaption(kTxtPerDimensionVolume, kTxtPoreVolumeWord, title);
        case kAreaPerLogWidth:
            // For a surface-energy model there is no pore dimension to name, so the log kinds
            // leave the switch and take their caption from the numbered pairs below.
            if (modelKind == 1) break;
            return PerDimensionCaption(kTxtPerLogDimensionArea, kTxtSurfaceAreaWord, title);
        case kVolumePerLogWidth:
            if (modelKind == 1) break;
            return PerDimensionCaption(kTxtPerLogDimensionVolume, kTxtPoreVolumeWord, title);
        default:
            break;
    }
    // The captions lie in pairs, the title wording first. With type = kCumArea the numbers are
    // 7562 and 7563, and for the next type 7564 and 7565. This needs the types from kCumArea to
    // kVolumePerLogWidth to stay consecutive and in the order of the texts.
    if (type >= kCumArea && type <= kVolumePerLogWidth)
        return Text(7562u + 2u * (type - kCumArea) + (title ? 0u : 1u));
    return CStr();
}

CStr CDFTResultGraph::PerDimensionCaption(unsigned derivative, unsigned quantity, bool title) {
    // A density per pore size names the dimension the widths are drawn as (dV/dlog(Radius)
    // over a radius axis), as the result table's columns do.
    const CStr name = FormatText(derivative, {PoreDimensionWord()});
    return title ? name + CStr(u" ") + Text(quantity) : name;
}

// Joins a series' name with its unit. The range tests for plain areas and volumes come before the
// tests for the two per-width kinds, so those kinds have to lie outside both ranges; inside one
// they would be titled with a plain unit.
CStr CDFTResultGraph::GetYTitle(uint16_t type, int modelKind) {
    CStr unit;
    if (modelKind == 1) {
        unit = Text(type == kAreaPerWidth ? kTxtEnergyPerUnit : kTxtEnergyUnit);
    } else if (type >= kCumArea && type <= kAreaPerLogWidth) {
        unit = Text(kTxtDftM2Unit);
    } else if (type >= kCumVolume && type <= kVolumePerLogWidth) {
        unit = Text(kTxtDftCm3Unit);
    } else if (type == kAreaPerWidth) {
        unit = PerWidthUnit(DifferentialArea_T::Instance());
        // Per unit of the analyst's pore dimension, as the values are drawn.
        return FormatText(5298, {PoreDimensionWord()}) + InParens(unit);
    } else if (type == kVolumePerWidth) {
        unit = PerWidthUnit(DifferentialVolume_T::Instance());
        return FormatText(5294, {PoreDimensionWord()}) + InParens(unit);
    }
    return GetTypeCaption(type, false, modelKind) + InParens(unit);
}

// Gives a series in the calculation's own units, with densities worked out from the increments on
// each call. A type that is no series of its own, such as kNone, kOverlays or kImported, gives an
// empty vector.
std::vector<double> CDFTResultGraph::GetValues(const qvx::CDFTCalc& c, uint16_t type) {
    switch (type) {
        case kCumArea:
            return c.m_areaCumulative;
        case kIncArea:
            return c.m_areaIncrements;
        case kAreaPerLogWidth:
            return PerStep(c.m_areaIncrements, c.m_widths, true);
        case kCumVolume:
            return c.m_volumeCumulative;
        case kIncVolume:
            return c.m_volumeIncrements;
        case kVolumePerLogWidth:
            return PerStep(c.m_volumeIncrements, c.m_widths, true);
        case kAreaPerWidth:
            return PerStep(c.m_areaIncrements, c.m_widths, false);
        case kVolumePerWidth:
            return PerStep(c.m_volumeIncrements, c.m_widths, false);
        default:
            return {};
    }
}

// Energies are passed on as the calculation keeps them; only pore widths are converted to the
// length unit and pore dimension in use.
std::vector<double> CDFTResultGraph::GetShownWidths(const qvx::CDFTCalc& c, int modelKind) {
    return modelKind == 1 ? c.m_widths : ShownDimensions(c.m_widths);
}

std::vector<double> CDFTResultGraph::GetShownValues(const qvx::CDFTCalc& c, uint16_t type,
                                                    int modelKind) {
    // The surface-energy series per energy step keeps its own unit.
    const bool perLength = type == kVolumePerWidth || (type == kAreaPerWidth && modelKind != 1);
    return perLength ? PerShownDimension(GetValues(c, type)) : GetValues(c, type);
}

double CDFTResultGraph::ShownLimit(double value, bool xAxis, int modelKind, uint16_t type) {
    // A width limit is kept in angstrom, a y limit in the base unit of the graph's values.
    if (xAxis) return XValueType(modelKind).ToDisplayUnits(value);
    return YValueType(type, modelKind).ToDisplayUnits(value);
}

const TFormatter<double>& CDFTResultGraph::XValueType(int modelKind) {
    // Made on the first call and never deleted, so the reference returned stays valid for as long
    // as the program runs. It borrows the range and formats of the plain pore width and adds the
    // pore dimension to its units, matching what ShownDimensions does to the curve.
    static const TFormatter<double>* const poreSize = new TFormatter<double>(
        DPoreWidth::Formatter().GetMinimum(), DPoreWidth::Formatter().GetMaximum(),
        DPoreWidth::Formatter().GetDefault(), DPoreWidth::Formatter().CopyDisplayFormat(),
        DPoreWidth::Formatter().CopyEditFormat(),
        CUnitsTypeList::Combine(SmallLength_T::Instance(), BJHPoreDim_T::Instance()));
    return modelKind == 1 ? DSurfaceEnergy::Formatter() : *poreSize;
}

CStr CDFTResultGraph::PoreDimensionName() {
    return PoreDimensionWord();
}

// Chooses the value type for y limits. The two densities have types of their own whose units
// include the inverse pore dimension; the first three numbers are minimum, maximum and default, as
// in XValueType. Both are made once and kept, so the returned reference stays valid.
const TFormatter<double>& CDFTResultGraph::YValueType(uint16_t type, int modelKind) {
    // Per unit of the pore dimension in the length unit, as the curves are drawn.
    static const TFormatter<double>* const volumePerWidth = new TFormatter<double>(
        0.0, 10.0, 0.0, FixedFormat(8, 5), FixedFormat(8, 5),
        CUnitsTypeList::Combine(DifferentialVolume_T::Instance(), BJHPoreDim_Inv_T::Instance()));
    static const TFormatter<double>* const areaPerWidth = new TFormatter<double>(
        0.0, 2000.0, 0.0, FixedFormat(8, 3), FixedFormat(8, 3),
        CUnitsTypeList::Combine(DifferentialArea_T::Instance(), BJHPoreDim_Inv_T::Instance()));
    if (modelKind != 1 && type == kVolumePerWidth) return *volumePerWidth;
    if (modelKind != 1 && type == kAreaPerWidth) return *areaPerWidth;
    // A surface-energy graph has only area series, so its type need not be looked at.
    const bool areas =
        modelKind == 1 || (type >= kCumArea && type <= kAreaPerLogWidth) || type == kAreaPerWidth;
    return areas ? DDFTSurfaceArea::Formatter() : DDFTPoreVolume::Formatter();
}

// Lists what may be drawn beside the main curve. The main type itself is left out, and imported
// distributions are offered only beside a volume series.
std::vector<uint16_t> CDFTResultGraph::GetSecondCurveChoices() const {
    const uint16_t all[] = {kNone,      kOverlays,       kImported,         kCumArea,
                            kIncArea,   kAreaPerWidth,   kAreaPerLogWidth,  kCumVolume,
                            kIncVolume, kVolumePerWidth, kVolumePerLogWidth};
    // The surface-energy graph takes the first six entries, so the order of the array matters:
    // they end with kAreaPerWidth, before the log-width and volume kinds. With cumulative area as
    // the main type its choices are kNone, kOverlays, kIncArea and kAreaPerWidth.
    const size_t count = m_modelKind == 1 ? 6 : 11;
    const bool volume = m_type == kCumVolume || m_type == kIncVolume ||
                        m_type == kVolumePerLogWidth || m_type == kVolumePerWidth;
    std::vector<uint16_t> out;
    for (size_t i = 0; i < count; ++i) {
        if (all[i] == m_type || (all[i] == kImported && !volume)) continue;
        out.push_back(all[i]);
    }
    return out;
}

// Maps the graph's type to the matching plot of an imported distribution. The four types with a
// match are the same four that GetSecondCurveChoices accepts as volume series; a type added to one
// has to be added to the other.
int CDFTResultGraph::ImportedPlotType(uint16_t type) {
    switch (type) {
        case kCumVolume:
            return kPorePlotCumulative;
        case kIncVolume:
            return kPorePlotIncremental;
        case kVolumePerLogWidth:
            return kPorePlotLogDensity;
        case kVolumePerWidth:
            return kPorePlotDensity;
        default:
            return kPorePlotNone;
    }
}

// Draws the imported pore distributions over the calculated one, on the same two axes. It adds
// nothing when the graph has no owner to style the curves, when the type has no imported
// counterpart or when the first data set's options hold no imports.
void CDFTResultGraph::AddImportedDistributions(CReportModel& model, CReportGraphData& graph,
                                               const GADList& dataSets) const {
    const int plot = ImportedPlotType(m_type);
    const CImportedPoreDataSetList* imported = CDFTReportType::GetImportedDistributions(dataSets);
    if (!m_owner || plot == kPorePlotNone || !imported) return;
    // The imported points are converted with the units of this graph's own x axis, so both kinds
    // of curve share one scale.
    const CUnitsTypeList widths = XValueType(m_modelKind).Units();
    for (uint16_t s = 0; s < imported->GetCount(); ++s) {
        const CImportedPoreDataSet& set = imported->GetAt(s);
        // The style index starts at 1 because the calculated curve already uses style 0.
        CRSGraphCurveData* curve =
            m_owner->AddStyledCurve(graph, model, set.GetName(), 1, 2, s + 1, 0, false, 0);
        FillCurveColumns(set, *curve, plot, widths, false, false);
    }
}

CStr CDFTResultGraph::GetXTitle() const {
    // The pore dimension the values are shown as, with its length unit.
    return m_modelKind == 1
               ? Text(kTxtEnergyAxis)
               : FormatText(kTxtWidthFormat, {PoreDimensionWord()}) + InParens(PoreWidthUnit());
}

namespace {

// The main and derivative kinds of the interactive result graph.
uint16_t InteractiveMainKind(int modelKind) {
    return modelKind == 1 ? CDFTResultGraph::kCumArea : CDFTResultGraph::kCumVolume;
}
uint16_t InteractiveDerivativeKind(int modelKind) {
    return modelKind == 1 ? CDFTResultGraph::kAreaPerWidth : CDFTResultGraph::kVolumePerWidth;
}

}  // namespace

// Lays out the interactive graph before there are results. Each data set gets two curves in a row,
// the main series on the left axis and its derivative on the right one, so data set i owns the
// curves 2i and 2i + 1. FillInteractiveCurves finds them by that position, which is why the order
// of the two calls in the loop must stay.
void CDFTResultGraph::BuildInteractiveGraph(CReportModel& model, CReportGraphData& graph,
                                            CDFTReportType& type, const GADList& dataSets) const {
    const uint16_t main = InteractiveMainKind(m_modelKind);
    const uint16_t derivative = InteractiveDerivativeKind(m_modelKind);
    graph.SetTitle(
        FormatText(kTxtResultTitle, {GetTypeCaption(main, false, m_modelKind),
                                     Text(m_modelKind == 1 ? kTxtEnergyModel : kTxtPoreModel)}));
    CRSGraphAxisData* x = graph.AddAxis(0, 1, CStr(u"X-Axis"));
    // Option 0 chooses the scale: 1 is linear, as energies need, and 0 logarithmic, for pore
    // widths.
    x->m_options[0] = m_modelKind == 1 ? 1 : 0;
    for (auto [kind, id] : {std::pair{2, 2}, std::pair{3, 3}}) {
        CRSGraphAxisData* y = graph.AddAxis(kind, id, CStr(kind == 2 ? u"Y-Axis" : u"Y2-Axis"));
        y->m_options[0] = 1;
        // Options 1 and 2 leave the lower and upper limit to the axis, so the range can follow the
        // curves as they fill.
        y->m_options[1] = y->m_options[2] = 1;
    }
    const int sets = type.GetDataSetCount(dataSets);
    for (int i = 0; i < sets; ++i) {
        const GAD* d = dataSets.GetAt(static_cast<size_t>(i));
        const CStr prefix = (d ? d->FormatTitle() : CStr()) + CStr(u" : ");
        type.AddStyledCurve(graph, model, prefix + GetTypeCaption(main, true, m_modelKind), 1, 2, i,
                            0, false, 0)
            ->SetGraphType(1);
        type.AddStyledCurve(graph, model, prefix + GetTypeCaption(derivative, true, m_modelKind), 1,
                            3, i, 0, false, 1)
            ->SetGraphType(1);
    }
    SetInteractiveAxisTitles(graph);
}

// Can be called again after each calculation step; a data set without a calculation keeps its
// curves as they are. The loop ends when either the calculations or the curve pairs run out: with
// 3 calculations and 4 curves, i = 2 would need curve 5 and is not reached.
void CDFTResultGraph::FillInteractiveCurves(CReportGraphData& graph,
                                            const DFTCalcList& calcs) const {
    for (size_t i = 0; i < calcs.size() && 2 * i + 1 < graph.GetCurveCount(); ++i) {
        if (!calcs[i]) continue;
        CDFTReportType::FillResultSeries(graph.GetCurve(2 * i), *calcs[i],
                                         InteractiveMainKind(m_modelKind));
        CDFTReportType::FillResultSeries(graph.GetCurve(2 * i + 1), *calcs[i],
                                         InteractiveDerivativeKind(m_modelKind));
    }
    // Set again with each fill, because the values just written are in the units in use now and
    // the titles must name the same ones.
    SetInteractiveAxisTitles(graph);
}

// Finds the axes by their id (1 for x, 2 and 3 for the y axes) and not by position. Unless all
// three are present no title is changed.
void CDFTResultGraph::SetInteractiveAxisTitles(CReportGraphData& graph) const {
    CRSGraphAxisData* axes[3] = {};
    for (size_t i = 0; i < graph.GetAxisCount(); ++i)
        if (CRSGraphAxisData* a = graph.GetAxis(i); a && a->m_id >= 1 && a->m_id <= 3)
            axes[a->m_id - 1] = a;
    if (!axes[0] || !axes[1] || !axes[2]) return;
    axes[0]->m_title = GetXTitle();
    axes[1]->m_title = GetYTitle(InteractiveMainKind(m_modelKind), m_modelKind);
    axes[2]->m_title = GetYTitle(InteractiveDerivativeKind(m_modelKind), m_modelKind);
}

// Adds one series of a calculation as a curve. The index selects colour and marker, so curves of
// one graph need different indexes to be told apart.
CRSGraphCurveData* CDFTResultGraph::AddCurve(CReportModel& model, CReportGraphData& graph,
                                             const CStr& name, int index, uint16_t type,
                                             int yAxisId, const qvx::CDFTCalc& c) {
    const CStr xTitle = GetXTitle();
    CRSGraphCurveData* curve = graph.AddCurve(
        name, Column(model, xTitle, GetShownWidths(c, m_modelKind)), 1,
        Column(model, GetYTitle(type, m_modelKind), GetShownValues(c, type, m_modelKind)), yAxisId);
    // The plot type chosen by the analyst applies to the first curve only: bars are drawn for
    // index 0, and overlays or a second series always use graph type 3, which keeps them readable
    // over the bars.
    curve->SetGraphType(index == 0 && plotType == 1 ? 0 : 3);
    curve->SetColor(CReportType::GetCurveColor(index));
    curve->SetSecondColor(CReportType::GetCurveColor(index));
    curve->SetLineStyle(0);
    curve->SetMarker(
        static_cast<uint8_t>(CReportType::GetCurveMarker(static_cast<uint16_t>(index))));
    curve->Show();
    return curve;
}

// Draws the chosen series of the first calculation and then, depending on secondCurve, the same
// series of the other data sets, the imported distributions, or another series of the first
// calculation on a second y axis.
CReportDataItemBase* CDFTResultGraph::AddItems(CDFTReportType&, GADList& dataSets,
                                               const DFTCalcList& calcs, CReportTypeData& section,
                                               CReportModel& model, CReportDataItemBase* after) {
    CReportGraphData* graph = section.AddGraph();
    // The graph is 20 units lower when something stands above it on the page.
    graph->SetRect({kLeft, 0, kRight, after ? 630 : 650}, true);
    if (after)
        graph->PlaceBelow(after, 6);
    else
        graph->ClearAttachments();
    graph->SetTitle(
        FormatText(kTxtResultTitle, {GetTypeCaption(m_type, false, m_modelKind),
                                     Text(m_modelKind == 1 ? kTxtEnergyModel : kTxtPoreModel)}));
    graph->m_graphFlags = 2;
    CRSGraphAxisData* x = graph->AddAxis(0, 1, GetXTitle());
    x->m_options[0] = m_modelKind == 1 ? 1 : 0;  // pore widths span decades
    // A fixed width range is kept in angstrom; the axis shows the analyst's length unit.
    auto range = [this](CRSGraphAxisData* a, const CDFTAxisRange& r, bool isX) {
        // Both limits are automatic or both are fixed. The stored limits matter only for a fixed
        // range and are converted to shown units first; ResetRange comes last so that it sees the
        // finished settings.
        a->m_options[1] = a->m_options[2] = r.automatic ? 1 : 0;
        if (!r.automatic) {
            a->m_storedMin = ShownLimit(r.minimum, isX, m_modelKind, m_type);
            a->m_storedMax = ShownLimit(r.maximum, isX, m_modelKind, m_type);
        }
        a->ResetRange();
    };
    range(x, xAxis, true);
    CRSGraphAxisData* y = graph->AddAxis(2, 2, GetYTitle(m_type, m_modelKind));
    y->m_options[0] = 1;
    range(y, yAxis, false);
    graph->SetLegendMode(2);
    // With overlays the curves show the same series and differ by data set, so they are named
    // after the data set; otherwise they differ by series and take its caption. The caption also
    // stands in when there is no data set at that index.
    auto nameOf = [&](size_t i, uint16_t type) {
        const GAD* d = dataSets.GetAt(i);
        return secondCurve == kOverlays && d ? d->FormatTitle()
                                             : GetTypeCaption(type, false, m_modelKind);
    };
    AddCurve(model, *graph, nameOf(0, m_type), 0, m_type, 2, *calcs.front());
    if (secondCurve == kOverlays) {
        // A data set whose calculation is absent or failed is left out, but the others keep their
        // own index. If calculation 1 fails, calculation 2 is still drawn with colour 2 and named
        // after data set 2, so colours do not shift.
        for (size_t i = 1; i < calcs.size(); ++i)
            if (calcs[i] && calcs[i]->m_error == qvx::CDFTCalc::eNoError)
                AddCurve(model, *graph, nameOf(i, m_type), static_cast<int>(i), m_type, 2,
                         *calcs[i]);
    } else if (secondCurve == kImported) {
        AddImportedDistributions(model, *graph, dataSets);
    } else if (secondCurve != kNone) {
        // The second series may have another unit and size than the first, so it gets its own axis
        // with id 3. Its curve takes index 1 to differ from the main one.
        CRSGraphAxisData* y2 = graph->AddAxis(3, 3, GetYTitle(secondCurve, m_modelKind));
        y2->m_options[0] = 1;
        AddCurve(model, *graph, nameOf(0, secondCurve), 1, secondCurve, 3, *calcs.front());
    }
    return graph;
}

CDFTGoodnessOfFitGraph::CDFTGoodnessOfFitGraph(bool logX) : m_logX(logX) {
    title = Text(logX ? kTxtGoodnessLogTitle : kTxtGoodnessLinTitle);
    SetDefaults();
}

// Draws measured points and fitted values over the relative pressure, with the deviation of the
// fit as the subtitle. For a dual-model calculation the reference sample gets its own pair of
// curves from the later rows of the same arrays.
CReportDataItemBase* CDFTGoodnessOfFitGraph::AddItems(CDFTReportType& type, GADList& dataSets,
                                                      const DFTCalcList& calcs,
                                                      CReportTypeData& section, CReportModel& model,
                                                      CReportDataItemBase* after) {
    const qvx::CDFTCalc& c = *calcs.front();
    CReportGraphData* graph = section.AddGraph();
    graph->SetRect({kLeft, 0, kRight, after ? 630 : 650}, true);
    if (after)
        graph->PlaceBelow(after, 6);
    else
        graph->ClearAttachments();
    graph->SetTitle(Text(kTxtGoodnessTitle));
    const CStr units = DVolumeAds::Formatter().GetUnitsText();
    graph->SetSubtitle(CDFTReportType::GetDeviationLine(c));
    graph->m_graphFlags = 2;
    const CStr xTitle = FormatText(kTxtPressureAxis, {CStr(u"P/Po")});
    const CStr yTitle = FormatText(kTxtQuantityAxis, {units});
    CRSGraphAxisData* x = graph->AddAxis(0, 1, xTitle);
    // The two variants of this page differ in this option and in their title: 0 gives the
    // logarithmic pressure axis, 1 the linear one.
    x->m_options[0] = m_logX ? 0 : 1;
    graph->AddAxis(2, 2, yTitle);
    graph->SetLegendMode(0);
    const GAD* first = dataSets.GetAt(0);
    const CStr prefix = (first ? first->FormatTitle() : CStr()) + CStr(u" : ");
    // Rows of the fit: the sample's first, then the reference sample's.
    const size_t split =
        c.m_dual ? std::min(c.m_fitRowsFromFirst, c.m_fitMeasured.size()) : c.m_fitMeasured.size();
    // Cuts the rows from `from` up to but not including `to`, held within the array. Of 5 values
    // the rows 4 to 8 give just the last one, and a start at or beyond the end gives an empty
    // column.
    auto part = [](const std::vector<double>& v, size_t from, size_t to) {
        to = std::min(to, v.size());
        return from < to ? std::vector<double>(v.begin() + static_cast<long>(from),
                                               v.begin() + static_cast<long>(to))
                         : std::vector<double>();
    };
    // The fit's quantities are cm3/g STP; the y axis names the analyst's unit.
    auto shown = [](std::vector<double> v) {
        for (double& x : v) x = DVolumeAds::Formatter().ToDisplayUnits(x);
        return v;
    };
    struct SStyle {
        uint8_t graphType;
        int32_t color;
        uint8_t marker;
    };
    // Indexed by the `kind` passed to `add`: 0 and 1 are the sample's measured and fitted curves,
    // 2 and 3 the reference sample's. Odd kinds are the fitted ones, and the order here must
    // follow that.
    const SStyle styles[] = {
        {2, 0x0000FF, 0}, {1, 0x000000, 0}, {2, 0x00FF00, 1}, {1, 0x000000, 1}};
    auto add = [&](const CStr& name, int kind, size_t from, size_t to) {
        const bool fitted = kind == 1 || kind == 3;
        CRSGraphCurveData* curve = graph->AddCurve(
            name, Column(model, xTitle, part(c.m_fitPressures, from, to)), 1,
            Column(model, yTitle, shown(part(fitted ? c.m_fitValues : c.m_fitMeasured, from, to))),
            2);
        const SStyle& s = styles[kind];
        curve->SetGraphType(s.graphType);
        curve->SetColor(s.color);
        curve->SetMarker(s.marker);
        curve->SetLineStyle(0);
        curve->Show();
    };
    // With 40 rows of which 25 come from the sample, the sample's curves take rows 0 to 24 and the
    // reference's rows 25 to 39. Without a reference sample the split lies at the end and these
    // two curves take everything.
    add(prefix + Text(kTxtMeasured), 0, 0, split);
    add(prefix + Text(kTxtFitted), 1, 0, split);
    if (c.m_dual) {
        const CStr prefix2 = type.GetReferenceTitle() + CStr(u" : ");
        add(prefix2 + Text(kTxtMeasured), 2, split, c.m_fitMeasured.size());
        add(prefix2 + Text(kTxtFitted), 3, split, c.m_fitMeasured.size());
    }
    return graph;
}

CDFTGoodnessVsSmoothing::CDFTGoodnessVsSmoothing(CDFTReportType* owner) : m_owner(owner) {
    title = Text(kTxtVsSmoothingTitle);
    SetDefaults();
}

// Collects the points of one sweep curve: kind 2 is the deviation of the fit and kind 3 the
// roughness, the same numbers as the y axes they are drawn on. Any other kind leaves both vectors
// empty.
void CDFTGoodnessVsSmoothing::CurvePoints(const DFTCalcList& scan, int kind, std::vector<double>& x,
                                          std::vector<double>& y) {
    x.clear();
    y.clear();
    if (kind != 2 && kind != 3) return;
    for (const auto& c : scan) {
        // A smoothing of 0 has no place on the logarithmic axis, so its calculation is dropped
        // along with missing ones.
        if (!c || c->m_lambda == 0) continue;
        x.push_back(c->m_lambda);
        // The deviation in the unit the axis names; the roughness has none.
        y.push_back(kind == 2 ? DVolumeAdsErr::Formatter().ToDisplayUnits(c->GetFitRms())
                              : c->m_roughness);
    }
    // A full scan calculates its user value last: draw it where it belongs on the axis.
    if (x.size() == 14) {
        // A full sweep has 15 calculations and loses the one at 0, which leaves 14 points; the
        // last is moved before the first larger one. A last value of 0.05 after 0.03 and 0.1 ends
        // up between them. While the sweep is still running nothing is moved, and a value larger
        // than all others is already in place.
        const double lx = x.back(), ly = y.back();
        for (size_t i = 0; i + 1 < x.size(); ++i)
            if (x[i] > lx) {
                // The last point is taken off before it is put back, so the count stays at 14. The
                // search must stop right after, because the positions have changed.
                x.pop_back();
                y.pop_back();
                x.insert(x.begin() + static_cast<long>(i), lx);
                y.insert(y.begin() + static_cast<long>(i), ly);
                break;
            }
    }
}

CStr CDFTGoodnessVsSmoothing::DeviationTitle() {
    return FormatText(kTxtDeviationAxis, {DVolumeAdsErr::Formatter().GetUnitsText()});
}

// Sets up the axes and two empty curves; UpdateGraph fills them as the sweep goes on. Each kind
// doubles as the id of its y axis, and the curves must be added in the order deviation, roughness,
// because UpdateGraph takes curve k to be kind k + 2.
void CDFTGoodnessVsSmoothing::BuildGraph(CReportModel& model, CReportGraphData& graph) const {
    graph.SetTitle(Text(kTxtVsSmoothingTitle));
    CRSGraphAxisData* x = graph.AddAxis(0, 1, Text(kTxtSmoothingAxis));
    x->m_options[0] = 0;
    // The smoothing axis has a fixed range, so that it does not jump while points arrive. Its
    // lower end is 1e-6 because a logarithmic scale cannot begin at 0.
    x->m_options[1] = x->m_options[2] = 0;
    x->m_storedMin = 1e-6;
    x->m_storedMax = 10;
    x->ResetRange();
    graph.AddAxis(2, 2, DeviationTitle());
    graph.AddAxis(3, 3, Text(kTxtRoughnessAxis));
    for (int kind = 2; kind <= 3; ++kind) {
        const CStr yTitle = kind == 2 ? DeviationTitle() : Text(kTxtRoughnessAxis);
        CRSGraphCurveData* curve = graph.AddCurve(
            yTitle, Column(model, Text(kTxtSmoothingAxis), {}), 1, Column(model, yTitle, {}), kind);
        curve->SetGraphType(3);
        curve->SetColor(CReportType::GetCurveColor(kind - 2));
        curve->SetLineStyle(0);
        curve->SetMarker(1);
        curve->Show();
    }
}

// Redraws both curves from the whole list each time, so it can be called after any step, and also
// when calculations have been removed from the sweep.
void CDFTGoodnessVsSmoothing::UpdateGraph(CReportGraphData& graph, const DFTCalcList& scan) const {
    CWideFormat f = LoadFormat(kTxtScanCount);
    // The number of finished steps is held at 15, so the subtitle cannot show more steps done than
    // the total named beside it.
    f % static_cast<int>(std::min<size_t>(scan.size(), 15)) % 15;
    graph.SetSubtitle(CStr(f));
    // The deviation is drawn in the quantity unit in use now: its axis, its curve and the curve's
    // column name that unit, also after the analyst changed it.
    const CStr deviation = DeviationTitle();
    for (size_t i = 0; i < graph.GetAxisCount(); ++i)
        if (CRSGraphAxisData* axis = graph.GetAxis(i); axis && axis->m_id == 2)
            axis->m_title = deviation;
    for (size_t k = 0; k < 2 && k < graph.GetCurveCount(); ++k) {
        CRSGraphCurveData* curve = graph.GetCurve(k);
        std::vector<double> x, y;
        CurvePoints(scan, static_cast<int>(k) + 2, x, y);
        // CurvePoints fills x and y together, so both columns get the same number of points.
        if (CDataSetColumn* cx = curve->GetColumn(0)) cx->SetNumbers(x);
        if (CDataSetColumn* cy = curve->GetColumn(1)) {
            cy->SetNumbers(y);
            if (k == 0) cy->SetTitle(deviation);
        }
        if (k == 0) curve->SetTitle(deviation);
    }
}

// ---- reflected descriptions of the pages

namespace {

enum EDftSubMetaText : unsigned {
    kTxtSubMetaNone = 3433,
    kTxtSubMetaColumns = 3589,
    kTxtSubMetaXAxis = 3596,
    kTxtSubMetaGraph = 3634,
    // The result graph's member names have numbers of their own: the numbers the page's
    // description first named give other texts in the program's table.
    kTxtSubMetaAxis = 3676,
    kTxtSubMetaYAxis = 3677,
    kTxtSubMetaPlotType = 3678,
    kTxtSubMetaGraphType = 3679,
    kTxtSubMetaLines = 7457,
    kTxtSubMetaBars = 7458,
};

// The base part of a page: the description registered for the base class, under no name.
NMeta::SMemberInfo DftSubBase(const std::type_info& base) {
    // The getter returns the page's own address for its base part. This holds while the base lies
    // at the start of the object; a page class given another base in front of it would need an
    // offset here.
    return NMeta::SMemberInfo{NMeta::DescribeRecord(base), {}, [](const void* o) { return o; }};
}

// A member shown by a text function of the whole page (the graph's kind needs its model kind).
template <class R>
NMeta::SMemberInfo DftSubText(unsigned name, std::function<CStr(const R&)> text,
                              std::function<int(const R&)> value) {
    // Both functions are captured by value, because the description is kept and used long after
    // this call has returned.
    NMeta::DescribeFn describe = [text, value](const NMeta::SMemberDesc& d,
                                               NMeta::STypeValue& node) -> NMeta::STypeValue& {
        // Without an object there is nothing to read, so an empty member is added and the text
        // functions, which need a real page, are not called.
        if (!d.object) {
            NMeta::AddNullMember(d, node);
            return node;
        }
        const R& r = *static_cast<const R*>(d.object);
        // The node keeps the raw number as text next to the readable wording, along with the
        // getter of the member.
        node.m_first.push_back(std::make_unique<NMeta::STypeValue>(
            CStr::FromUtf8(std::to_string(value(r))), text(r), d.getter));
        return node;
    };
    return NMeta::SMemberInfo{std::move(describe), NMeta::TextFromId(name),
                              [](const void* o) { return o; }};
}

// A nested record member of a result graph.
NMeta::SMemberInfo DftSubAxis(NMeta::TextGetter name, const CDFTAxisRange CDFTResultGraph::*axis) {
    return NMeta::SMemberInfo{NMeta::DescribeRecord(typeid(CDFTAxisRange)), std::move(name),
                              [axis](const void* o) -> const void* {
                                  // Gives the address of the axis range inside the page and no
                                  // copy, so the description reads the current values and the page
                                  // must outlive its use.
                                  return &(static_cast<const CDFTResultGraph*>(o)->*axis);
                              }};
}

}  // namespace

// Any plot type other than 0 and 1 is described with the text for none, so an unexpected stored
// value still gets a wording.
CStr CDFTSubReport::GetPlotTypeText(int plotType) {
    return Text(plotType == 0   ? kTxtSubMetaLines
                : plotType == 1 ? kTxtSubMetaBars
                                : kTxtSubMetaNone);
}

void CDFTSubReport::RegisterDescriptions() {
    // The initializer of a local static runs once, even with several threads, so repeated calls
    // register nothing twice.
    static const bool registered = [] {
        using G = CDFTResultGraph;
        NMeta::RegisterType(typeid(CDFTSubReport),
                            NMeta::MakeRecordDesc({DftSubBase(typeid(CBaseReport))}));
        for (const std::type_info* page :
             {&typeid(CDFTGoodnessOfFitGraph), &typeid(CDFTGoodnessVsSmoothing),
              &typeid(CDFTIsothermTable), &typeid(CDFTSurfaceEnergyResultTable)})
            NMeta::RegisterType(*page, NMeta::MakeRecordDesc({DftSubBase(typeid(CDFTSubReport))}));
        // The pore table's columns, listed as the column record lists them.
        NMeta::DescribeFn columns = [](const NMeta::SMemberDesc& d,
                                       NMeta::STypeValue& node) -> NMeta::STypeValue& {
            // The column record's description is looked up when a page is described and not at
            // registration, so the order in which the two are registered does not matter. Without
            // a description or an object an empty member is shown.
            const NMeta::STypeDesc& desc = NMeta::FindTypeDesc(typeid(CPoreColumns));
            if (d.object && desc.describe) return desc.describe(d, node);
            NMeta::AddNullMember(d, node);
            return node;
        };
        NMeta::RegisterType(
            typeid(CDFTPoreResultTable),
            NMeta::MakeRecordDesc(
                {DftSubBase(typeid(CDFTSubReport)),
                 NMeta::SMemberInfo{std::move(columns), NMeta::TextFromId(kTxtSubMetaColumns),
                                    [](const void* o) -> const void* {
                                        return &static_cast<const CDFTPoreResultTable*>(o)->columns;
                                    }}}));
        // The result only serves to initialize the static; what counts is that the registrations
        // above have run.
        return NMeta::RegisterType(
            typeid(G),
            NMeta::MakeRecordDesc(
                {DftSubBase(typeid(CDFTSubReport)),
                 DftSubText<G>(
                     kTxtSubMetaPlotType, [](const G& g) { return GetPlotTypeText(g.plotType); },
                     [](const G& g) { return g.plotType; }),
                 DftSubText<G>(
                     kTxtSubMetaGraphType,
                     [](const G& g) {
                         // GetTypeCaption gives an empty text for a type it does not know, and the
                         // text for none takes its place.
                         const CStr caption =
                             G::GetTypeCaption(g.GetGraphType(), false, g.GetModelKind());
                         return caption.IsEmpty() ? Text(kTxtSubMetaNone) : caption;
                     },
                     [](const G& g) { return g.GetGraphType(); }),
                 DftSubAxis(NMeta::JoinParen(NMeta::TextFromId(kTxtSubMetaAxis),
                                             NMeta::TextFromId(kTxtSubMetaXAxis)),
                            &G::xAxis),
                 DftSubAxis(NMeta::JoinParen(NMeta::TextFromId(kTxtSubMetaAxis),
                                             NMeta::TextFromId(kTxtSubMetaYAxis)),
                            &G::yAxis)},
                NMeta::TextFromId(kTxtSubMetaGraph)));
    }();
    (void)registered;
}
