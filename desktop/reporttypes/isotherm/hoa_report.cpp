/*
 * Turns a set of isotherm sample files into the pages of a heat-of-adsorption report. Calculate
 * has to run first: it opens each file, copies its adsorption points into plain pressure and
 * quantity lists and hands the usable samples to `calc`, which holds the resulting isosteres.
 * BuildModel then makes one section per selected output, and the table and both graphs read those
 * same isosteres without changing them. The isosteres stay in the units of the calculation; values
 * are converted to the user's units as each cell or curve is written, so a change of unit needs
 * new pages but no new calculation.
 */
#include "desktop/reporttypes/isotherm/hoa_report.h"

#include <cmath>
#include <limits>

#include "desktop/core/app_paths.h"
#include "desktop/core/base_units.h"
#include "desktop/core/datetime.h"
#include "desktop/core/formatted_value.h"
#include "desktop/core/units.h"
#include "desktop/records/file_spec.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_gen.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_header.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_type.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/surface_area/sa_values.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"

namespace {

CStr HoaText(unsigned id) {
    return CStr::CStrFromResource(id);
}

CStr HoaFormat(unsigned id, const CStr& arg) {
    CWideFormat f = LoadFormat(id);
    f % arg.ToWide();
    return CStr(f);
}

CDataSetColumn* HoaColumn(CReportModel& model, const std::vector<double>& values) {
    CDataSetColumn* c = model.NewColumn();
    c->SetNumbers(values);
    return c;
}

// Option 0 selects the linear scale; options 1 and 2 leave the minimum and the maximum to follow
// the data.
void HoaLinearAxis(CRSGraphAxisData* axis) {
    axis->m_options[0] = 1;
    axis->m_options[1] = axis->m_options[2] = 1;
}

constexpr int32_t kHoaLeft = 75, kHoaRight = 775;

// The isosteres are fitted to ln P with P in mmHg; in the user's pressure unit u, ln P_u =
// ln P + ln(u per mmHg): the slopes and so the heats stay, the intercepts and the plotted ln P
// move by that constant.
double HoaLnPressureShift() {
    const CUnitsType& pressure = GasPressure_T::Instance();
    // Example: a unit with 0.1333 to the mmHg gives ln 0.1333, about -2.015, so an intercept of 20
    // is shown as 17.985. A factor that is not positive has no logarithm; the shift is then 0 and
    // ln P stays in mmHg.
    const double factor = pressure.GetUnitFactor(CBaseUnits::Instance().GetSelectedUnit(pressure));
    return factor > 0 ? std::log(factor) : 0;
}

CStr HoaPressureUnit() {
    return CBaseUnits::Instance().GetUnitsText(
        CUnitsTypeList::CUnitsTypeListOf(GasPressure_T::Instance()), true);
}

double HoaQuantity(double cm3PerGStp) {
    return DVolumeAds::Formatter().ToDisplayUnits(cm3PerGStp);
}

double HoaHeat(double kJPerMol) {
    return DHeatOfAdsorption::Formatter().ToDisplayUnits(kJPerMol);
}

// Switches the flag of value 4 on and that of value 2 off and keeps the column's other flags. A
// null column is passed over, so the result of AddColumn can be handed in directly.
void HoaSetColumn(STableColumnInfo* info, const SNumberFormat& format) {
    if (!info) return;
    info->m_flags = static_cast<uint8_t>((info->m_flags | 4) & ~2);
    CReportType::ApplyColumnFormat(*info, format);
}

}  // namespace

// The kind is also the index into the input's `outputs` and the loop counter of BuildModel: 0 is
// the table, 1 the isosteres, 2 the heats. A new page has to be added in all three places.
CStr CHOAReport::GetSectionName(int kind) {
    switch (kind) {
        case 0:
            return HoaText(kTxtHoaTableTitle);
        case 1:
            return HoaText(kTxtHoaIsostereGraph);
        case 2:
            return HoaText(kTxtHoaHeatGraph);
        default:
            return CStr();
    }
}

CFileSpec CHOAReport::GetReportFileSpec(const SHOAReportInput& input) {
    CFileSpec file;
    if (!input.samples.empty()) file = CFileSpec(CStr::FromUtf8(input.samples.front().path));
    file.SetStem(CStr(u"HOAReport"));
    return file;
}

// A sample that fails one of the tests is left out and the loop goes on; the result is false only
// when the calculation refuses the samples that remain. The lists of an earlier run are cleared
// first, so the object can be used again.
bool CHOAReport::Calculate(const SHOAReportInput& input, Hub* hub) {
    skipped.clear();
    error = CStr();
    std::vector<SHOASample> samples;
    for (const SHOAReportInput::SSample& s : input.samples) {
        const CFileSpec file(CStr::FromUtf8(s.path));
        // Without a hub no file can be opened, so each sample is then listed as missing even when
        // its file exists.
        if (!file.FileExists() || !hub) {
            skipped.push_back(HoaFormat(kTxtHoaSampleMissing, file.GetFullPath()));
            continue;
        }
        CGasAdsSample sample(hub, file, kAccessSharedRead);
        // The collected data are asked for only once the sample is known to be open; a sample
        // without them is reported in the same way as one that did not open.
        CGasAdsCollectedData* data = sample.IsOpen() ? sample.GetCollectedData() : nullptr;
        if (!data) {
            skipped.push_back(HoaFormat(kTxtHoaSampleUnopened, file.GetFullPath()));
            continue;
        }
        // The file is what the report reads: a window holding changes to it is asked to save
        // them first, and the sample is left out.
        if (openWithChanges && openWithChanges(file.GetFullPath())) {
            if (warn) warn(HoaText(kTxtHoaSampleChanged), false);
            continue;
        }
        GAD set(&sample, nullptr);
        set.Fill();
        const size_t n = set.GetAdsorptionCount();
        // One point gives no stretch of isotherm on which a listed quantity could be located, so
        // two are the least a sample may bring.
        if (n < 2) {
            // Said for each sample it concerns, as the sample is left out.
            const CStr text = HoaFormat(kTxtHoaSampleLowPoints, file.GetFullPath());
            if (warn)
                warn(text, true);
            else
                skipped.push_back(text);
            continue;
        }
        SHOASample h;
        h.name = file.GetFullPath();
        h.adsorptive = set.m_adsorptiveName;
        h.temperatureK = s.bathTemperatureK;
        h.used = s.used;
        // Brings the switches to one per quantity. With 5 quantities and 3 stored switches the
        // last two become 0, so a quantity added later is not used until it is switched on.
        h.used.resize(input.quantities.size(), 0);
        // The first n points of the set are the adsorption branch; the desorption points after
        // them are left out. Both lists grow together, so equal indexes belong to the same point.
        for (size_t k = 0; k < n && k < set.m_points.size(); ++k) {
            h.pressures.push_back(set.m_points[k].ValueAt(GAD::kAbsolute));
            h.quantities.push_back(set.m_points[k].ValueAt(GAD::kQuantity));
        }
        // A sample whose isotherm reaches none of its quantities adds nothing.
        std::vector<double> targets, found;
        for (size_t m = 0; m < input.quantities.size(); ++m)
            if (h.Uses(m)) targets.push_back(input.quantities[m]);
        // InvertIsotherm returns how many targets it found on this isotherm. One hit is enough to
        // keep the sample, and a sample with no quantity switched on is not tested here but passed
        // on to the calculation.
        if (!targets.empty() && InvertIsotherm(h.pressures, h.quantities, targets, found) == 0) {
            skipped.push_back(HoaFormat(kTxtHoaNoQuantityReached, file.GetFullPath()));
            continue;
        }
        samples.push_back(std::move(h));
    }
    if (!calc.Calculate(samples, input.quantities)) {
        error = calc.GetErrorText();
        return false;
    }
    return true;
}

// Makes the sections in the order of the kinds and gives each its own header, filled from the same
// input. The title of the whole model is set for the screen only.
std::shared_ptr<CReportModel> CHOAReport::BuildModel(const SHOAReportInput& input,
                                                     bool screen) const {
    auto model = std::make_shared<CReportModel>();
    if (screen) model->SetTitle(HoaText(kTxtHoaReportTitle));
    for (int kind = 0; kind < 3; ++kind) {
        if (!input.outputs[static_cast<size_t>(kind)]) continue;
        CReportTypeData* section = model->AddReportType(GetSectionName(kind));
        CReportHeaderData* header = section->AddHeader();
        // Without a header the model is returned as it stands, with the sections made so far.
        if (!header) return model;
        header->SetTitle(input.title);
        header->m_showTitle = input.titleFlag != 0;
        // A logo that cannot be read is left out rather than drawn as an empty box.
        const CStr logo = ReportHeaderFiller::FindLogoFile(input.logoFile, GetProgramFolder());
        // The operands run from left to right: the file is loaded only when the logo is switched
        // on and was found, and the result of loading decides whether it is shown.
        header->m_showLogo = input.logoFlag != 0 && !logo.IsEmpty() && header->SetLogoFile(logo);
        header->SetLogoSize(input.logoHeightInches, input.logoWidthInches);
        header->SetProgramText(GetProgramName());
        header->SetNumberCell(1);
        CDateTime now;
        header->AddInfoPair(HoaText(kTxtHoaReportTime), now.GetDateTimeText());
        if (kind == 0)
            AddTable(*model, *section, header);
        else if (kind == 1)
            AddIsostereGraph(*model, *section);
        else
            AddHeatGraph(*model, *section);
    }
    return model;
}

// Writes one row per isostere, in the order of the calculation. The column numbers 0 to 4 given to
// AddColumn are the ones the AddNumber calls use, so the two lists must be changed together.
CReportDataItemBase* CHOAReport::AddTable(CReportModel& model, CReportTypeData& section,
                                          CReportDataItemBase* after) const {
    CTabularTableBuilder t = CTabularTableBuilder::ConstructAfter(
        &section, after, 5, HoaText(kTxtHoaTableTitle), kHoaLeft, kHoaRight, model);
    const SNumberFormat quantityFormat = DVolumeAds::Formatter().GetEditFormat();
    const SNumberFormat heatFormat = DHeatOfAdsorption::Formatter().GetEditFormat();
    HoaSetColumn(t.AddColumn(0, HoaFormat(kTxtHoaColQuantity, DVolumeAds().GetUnitsText())),
                 quantityFormat);
    HoaSetColumn(t.AddColumn(1, HoaText(kTxtHoaColSlope)), FixedFormat(0, 1));
    HoaSetColumn(t.AddColumn(2, HoaText(kTxtHoaColIntercept)), FixedFormat(0, 3));
    HoaSetColumn(t.AddColumn(3, HoaFormat(kTxtHoaColHeat, DHeatOfAdsorption().GetUnitsText())),
                 heatFormat);
    HoaSetColumn(t.AddColumn(4, HoaFormat(kTxtHoaColHeatError, DHeatOfAdsorption().GetUnitsText())),
                 heatFormat);
    // Fetched once for the whole table; the isostere graph adds the same constant, so an intercept
    // in the table agrees with the line drawn there.
    const double shift = HoaLnPressureShift();
    for (const SHOAIsostere& i : calc.m_isosteres) {
        t.AddNumber(0, HoaQuantity(i.quantity));
        // An invalid fit shows 0 for the slope and 0 for the intercept. The shift is added to a
        // valid intercept only, as otherwise the cell would show the bare unit constant.
        t.AddNumber(1, i.fit.m_valid ? i.fit.m_slope : 0);
        t.AddNumber(2, i.fit.m_valid ? i.fit.m_intercept + shift : 0);
        t.AddNumber(3, HoaHeat(i.GetHeat()));
        t.AddNumber(4, HoaHeat(i.GetHeatError()));
    }
    // The height depends on the number of rows, so it is fitted after the last one is in.
    t.FitHeight();
    return t.GetTable();
}

CReportDataItemBase* CHOAReport::AddIsostereGraph(CReportModel& model,
                                                  CReportTypeData& section) const {
    CReportGraphData* graph = section.AddGraph();
    graph->SetTitle(HoaText(kTxtHoaIsostereGraph));
    graph->SetRect({30, 0, kHoaRight, 600}, true);
    HoaLinearAxis(graph->AddAxis(0, 1, HoaText(kTxtHoaInverseT)));
    HoaLinearAxis(graph->AddAxis(2, 2, HoaFormat(kTxtHoaLnP, HoaPressureUnit())));
    const double shift = HoaLnPressureShift();
    for (const SHOAIsostere& i : calc.m_isosteres) {
        // Works on a copy: the calculation keeps ln P in mmHg, and shifting its own list would add
        // the constant again each time the pages are built.
        std::vector<double> lnP = i.lnP;
        for (double& v : lnP) v += shift;
        CRSGraphCurveData* curve =
            graph->AddCurve(CStr(), HoaColumn(model, i.inverseT), 1, HoaColumn(model, lnP), 2);
        curve->SetColor(CReportType::GetCurveColor(0));
        curve->SetSecondColor(CReportType::GetCurveColor(0));
        curve->SetLineStyle(0);
        curve->SetMarker(1);
        curve->SetGraphType(2);
        curve->Show();
        // A slope of the largest double, of either sign, gets no line, since no finite line could
        // be drawn with it. The points of the isostere are still shown.
        if (std::fabs(i.fit.m_slope) != std::numeric_limits<double>::max()) {
            // The line takes the same shift as the points; without it the line would lie above or
            // below them by ln of the unit factor.
            CRSGraphOverlayData* line = curve->SetFitLine(
                i.fit.m_valid ? i.fit.m_slope : 0, i.fit.m_valid ? i.fit.m_intercept + shift : 0);
            if (line) line->m_color = 0xFF0000;
        }
    }
    return graph;
}

CReportDataItemBase* CHOAReport::AddHeatGraph(CReportModel& model, CReportTypeData& section) const {
    CReportGraphData* graph = section.AddGraph();
    graph->SetTitle(HoaText(kTxtHoaHeatGraph));
    graph->SetRect({30, 0, kHoaRight, 600}, true);
    graph->m_graphFlags = 2;
    HoaLinearAxis(graph->AddAxis(0, 1, HoaFormat(kTxtHoaHeatX, DVolumeAds().GetUnitsText())));
    HoaLinearAxis(
        graph->AddAxis(2, 2, HoaFormat(kTxtHoaHeatY, DHeatOfAdsorption().GetUnitsText())));
    // One point per isostere, in the table's order and with the same conversions, so the curve can
    // be checked against the quantity and heat columns.
    std::vector<double> x, y;
    for (const SHOAIsostere& i : calc.m_isosteres) {
        x.push_back(HoaQuantity(i.quantity));
        y.push_back(HoaHeat(i.GetHeat()));
    }
    CRSGraphCurveData* curve =
        graph->AddCurve(HoaText(kTxtHoaHeatCurve), HoaColumn(model, x), 1, HoaColumn(model, y), 2);
    curve->SetColor(CReportType::GetCurveColor(0));
    curve->SetSecondColor(CReportType::GetCurveColor(0));
    curve->SetLineStyle(0);
    curve->SetMarker(1);
    curve->SetGraphType(2);
    curve->Show();
    return graph;
}
