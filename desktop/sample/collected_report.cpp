/*
 * Turns the collected data of a sample into titled tables of display text. CollectedReportTables
 * puts them together by the caller's options: the header, the Po and free-space tables, then the
 * pressure points. Label and value pairs go into a table's rows, while columned data go into its
 * grid, for the pressure points with the plain numbers alongside. The isotherm is recalculated
 * just before the pressure table is built; CollectedPressureTable does not do this itself, so a
 * caller using it alone gets the columns as they stand.
 */
#include "desktop/sample/collected_report.h"

#include <cstdio>
#include <string>

#include "desktop/core/formatted_value.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample_tube.h"
#include "desktop/sample/value_formats.h"

namespace {

CStr ReportText(unsigned id) {
    return CStr::CStrFromResource(id);
}

// A column heading: the heading's format filled with the value's unit.
CStr ColumnHeading(unsigned id, const CStr& unit) {
    return CStr(LoadFormat(id) % unit);
}

// snprintf rounds to the given decimals, so 2.6 with 0 decimals gives "3", and it never writes
// past the 64 characters.
CStr WholeNumber(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return CStr::FromUtf8(text);
}

// The volume comes in as cm3; number and unit text are taken from the same object, so they cannot
// disagree.
CStr FreeSpaceVolumeText(double cm3) {
    const DFreespaceVolume v(cm3);
    return v.FormatEdit() + CStr(u" ") + v.GetUnitsText();
}

}  // namespace

SCollectedReportTable CollectedFreeSpaceTable(const CGasAdsCollectedData& data, bool shown) {
    const CSubsetOptions& options = data.GetOptionFlags();
    const bool external = options.IsEnabled(kOptExternalFreeSpaceTexts);
    const bool model1031 = options.IsEnabled(kOptCompressibilityFactorModel);
    // The external texts take precedence over the compressibility factor model, which has its own
    // label only for the cold volume.
    const unsigned warmLabel = external ? kTextExternalWarm : kTextWarmFreeSpace;
    const unsigned coldLabel = external    ? kTextExternalCold
                               : model1031 ? kTextFreeSpaceNonIdeal
                                           : kTextColdFreeSpace;
    // Both volumes start from the type's default, so the rows have a defined number to show
    // whatever the call below sets.
    double warm = DFreespaceVolume().GetValue();
    double cold = warm;
    data.GetFreeSpace(warm, cold, true);
    SCollectedReportTable t;
    t.title = ReportText(kTextFreeSpaceTitle);
    t.shown = shown;
    // The row naming the kind of free space has an empty label, so the text stands alone in the
    // value place.
    auto kind = [&t](unsigned id) { t.rows.emplace_back(CStr(), ReportText(id)); };
    auto warmRow = [&] { t.rows.emplace_back(ReportText(warmLabel), FreeSpaceVolumeText(warm)); };
    auto coldRow = [&] { t.rows.emplace_back(ReportText(coldLabel), FreeSpaceVolumeText(cold)); };
    const CGasCollFreespace& fs = data.GetFreespace();
    // Each kind shows the volumes that matter for it; a kind not listed gives a table with only a
    // title.
    switch (fs.m_type) {
        case CGasCollFreespace::kMeasured:
        case CGasCollFreespace::kEntered:
        case CGasCollFreespace::kCalculated:
        case CGasCollFreespace::kFromReference:
            kind(fs.m_type == CGasCollFreespace::kMeasured  ? kTextFreeSpaceMeasured
                 : fs.m_type == CGasCollFreespace::kEntered ? kTextFreeSpaceEntered
                                                            : kTextFreeSpaceCalculated);
            // The compressibility factor model corrects with the cold volume alone, so the warm
            // one is left out.
            if (!model1031) warmRow();
            coldRow();
            // This test relies on the numeric order of the kinds: renumbering them would change
            // which ones show the port volume.
            if (fs.m_type >= CGasCollFreespace::kCalculated &&
                options.IsEnabled(kOptPortVolumeExcess))
                t.rows.emplace_back(ReportText(kTextPortVolume),
                                    FreeSpaceVolumeText(fs.m_portVolume));
            break;
        case CGasCollFreespace::kMeasuredSecond:
            kind(kTextFreeSpaceBothMeasured);
            warmRow();
            coldRow();
            break;
        case CGasCollFreespace::kQuasi:
            if (fs.m_reference.GetCount() == 0) {
                // Without reference points nothing is corrected: the quantities are those of
                // the entered free space, and the report names it.
                kind(kTextQuasiWithoutReference);
                if (!model1031) warmRow();
                coldRow();
            } else {
                t.rows.emplace_back(ReportText(kTextFreeSpaceNotEntered),
                                    FreeSpaceVolumeText(cold));
            }
            break;
        case CGasCollFreespace::kMeasuredThird:
            kind(kTextFreeSpaceFromTube);
            t.rows.emplace_back(ReportText(kTextFreeSpaceNonIdeal), FreeSpaceVolumeText(cold));
            break;
        case CGasCollFreespace::kNone:
            kind(kTextNoFreeSpace);
            break;
        default:
            break;
    }
    return t;
}

// The free-space table comes first. Only the quasi kind is followed by more: the dosing points if
// there are any, and in either case the tube.
std::vector<SCollectedReportTable> CollectedFreeSpaceSection(const CGasAdsCollectedData& data,
                                                             bool shown) {
    std::vector<SCollectedReportTable> tables;
    tables.push_back(CollectedFreeSpaceTable(data, shown));
    const CGasCollFreespace& fs = data.GetFreespace();
    if (fs.m_type != CGasCollFreespace::kQuasi) return tables;
    // The quasi kind corrects the quantities by its reference points: they are shown, and the
    // blank tube they were measured with.
    const auto& points = fs.m_reference.Items();
    if (!points.empty()) {
        SCollectedReportTable dosing;
        dosing.title = ReportText(kTextDosingTitle);
        dosing.shown = shown;
        dosing.columns = {CStr(u" "), ReportText(kTextDosingMinutes),
                          ColumnHeading(kTextDosingPressure, DPressureAbs().GetUnitsText()),
                          ReportText(kTextDosingAmount)};
        // The first column is the point's index, counted from 0.
        for (size_t i = 0; i < points.size(); ++i)
            dosing.grid.push_back(
                {WholeNumber(static_cast<double>(i), 0), WholeNumber(points[i].m_minutes, 0),
                 DPressureAbs::Formatter().FormatDisplayText(points[i].m_pressure),
                 DQuantityDosed::Formatter().FormatDisplayText(points[i].m_quantity)});
        tables.push_back(std::move(dosing));
    }
    SCollectedReportTable tube;
    tube.title = ReportText(kTextSampleTubeTitle);
    tube.shown = shown;
    for (const CSampleTube::SRow& row :
         SampleTubeReportRows(fs.m_tube, data.GetOptionFlags(), fs.m_tube.m_description, true))
        tube.rows.emplace_back(ReportText(row.labelId), row.value);
    tables.push_back(std::move(tube));
    return tables;
}

// The options pick the columns: parts brings absolute pressure, dose and time, isotherm brings the
// adsorbed quantity and one pressure. With both set in relative mode the order is absolute,
// relative, dosed, adsorbed, time.
SCollectedReportTable CollectedPressureTable(CGasAdsCollectedData& data,
                                             const SCollectedReportOptions& options,
                                             bool altTitle) {
    const CGasCollPressTable& table = data.GetPressureTable();
    const bool relativeMode = table.Table().IsModeClearOrOverride();
    // An isotherm outside relative mode uses the same absolute column as parts, so that column
    // appears once even when both are chosen.
    const bool absolute = options.parts || (options.isotherm && !relativeMode);
    const bool relative = options.isotherm && relativeMode;
    SCollectedReportTable t;
    t.title = ReportText(altTitle ? kTextPressureTableAltTitle : kTextPressureTableTitle);
    t.shown = options.shown;
    if (absolute)
        t.columns.push_back(
            ColumnHeading(kTextAbsolutePressureColumn, DPressureAbs().GetUnitsText()));
    if (relative)
        t.columns.push_back(
            ColumnHeading(kTextRelativePressureColumn, DPressureRel().GetUnitsText()));
    if (options.parts)
        t.columns.push_back(
            ColumnHeading(kTextQuantityDosedColumn, DQuantityDosed().GetUnitsText()));
    if (options.isotherm)
        t.columns.push_back(ColumnHeading(kTextVolumeAdsorbedColumn, DVolumeAds().GetUnitsText()));
    if (options.parts)
        t.columns.push_back(CStr(MakeFormat(u"%s (%s)") % ReportText(kTextElapsedTimeColumn) %
                                 ReportText(kTextMinutes)));
    // With no option chosen only the title is returned, and CollectedReportTables drops such a
    // table.
    if (t.columns.empty()) return t;
    t.grid.reserve(table.GetRowCount());
    t.values.reserve(table.GetRowCount());
    for (uint16_t i = 0; i < table.GetRowCount(); ++i) {
        const CPressureData& row = table.Row(i);
        std::vector<CStr> line;
        std::vector<double> numbers;
        // Text and number are added together, the number converted to the display unit, so that
        // grid and values keep the same shape.
        const auto cell = [&](const auto& value) {
            line.push_back(value.FormatEdit());
            numbers.push_back(value.Formatter().ToDisplayUnits(value.GetValue()));
        };
        // The cells must follow the same conditions in the same order as the headings above, or
        // values would land under the wrong heading.
        if (absolute) cell(DPressureAbs(row.ValueAt(kColAbsolutePressure)));
        if (relative) cell(DPressureRel(row.ValueAt(kColRelativePressure)));
        if (options.parts) cell(DQuantityDosed(row.ValueAt(kColQuantityDosed)));
        if (options.isotherm) cell(DVolumeAds(row.ValueAt(kColVolumeAdsorbed)));
        if (options.parts) {
            // The time is shown in minutes as it is stored, so it bypasses the unit conversion
            // done by cell.
            line.push_back(WholeNumber(row.GetTime(), 0));
            numbers.push_back(row.GetTime());
        }
        t.grid.push_back(std::move(line));
        t.values.push_back(std::move(numbers));
    }
    return t;
}

// The data are not const because building the pressure table recalculates the isotherm in place.
std::vector<SCollectedReportTable> CollectedReportTables(CGasAdsCollectedData& data,
                                                         const SCollectedReportOptions& options) {
    std::vector<SCollectedReportTable> tables;
    if (options.header) {
        SCollectedReportTable h;
        h.shown = options.shown;
        CDateTime start = data.GetStartTime();
        CDateTime end = data.GetEndTime();
        h.rows.emplace_back(ReportText(kTextStartTime), start.GetDateTimeText());
        h.rows.emplace_back(ReportText(kTextEndTime), end.GetDateTimeText());
        // The second element ends the string, since FromUtf8 is given a plain character pointer.
        const char letter[2] = {data.GetInstrumentLetter(), 0};
        h.rows.emplace_back(ReportText(kTextModelLetter), CStr::FromUtf8(letter));
        h.rows.emplace_back(ReportText(kTextInstrumentNumber), WholeNumber(data.m_unitNumber, 0));
        h.rows.emplace_back(ReportText(kTextSerialNumber), data.m_serialNumber);
        h.rows.emplace_back(
            ReportText(kTextDataFlag),
            ReportText((data.m_dataFlag & CollectedDataBase::kDataTaken) ? 1480u : 1481u));
        tables.push_back(std::move(h));
    }
    if (options.parts) {
        // How Po and the bath temperature were obtained, and the Po points the option uses.
        for (SCollectedReportTable& t : data.GetPoAndT().DescribeAsTable(options.shown))
            tables.push_back(std::move(t));
        // The returned list is a temporary that lives until the loop ends, so its tables can be
        // moved out instead of copied.
        for (SCollectedReportTable& t : CollectedFreeSpaceSection(data, options.shown))
            tables.push_back(std::move(t));
    }
    // This runs whatever the options are, and its code is not looked at: columns that could not be
    // formed show their earlier values.
    data.RecalculateWithReportOptions();
    SCollectedReportTable pressures = CollectedPressureTable(data, options, false);
    if (!pressures.columns.empty()) tables.push_back(std::move(pressures));
    return tables;
}
