#include "desktop/reporttypes/isotherm/dft_report.h"

#include <cmath>

#include "desktop/records/file_spec.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/isotherm/dft_model_list.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/sa_values.h"

using sa::kLeft;
using sa::kRight;
using sa::Text;

namespace {

CStr Utf8(const std::string& s) {
    return CStr::FromUtf8(s);
}

CStr FormatText(unsigned id, const std::vector<CStr>& args) {
    CWideFormat f = LoadFormat(id);
    for (const CStr& a : args) f % a.ToWide();
    return CStr(f);
}

CStr Number(const char16_t* format, double v) {
    CWideFormat f = MakeFormat(format);
    f % v;
    return CStr(f);
}

constexpr unsigned kOutputTitles[] = {kTxtDftResultsTable, kTxtDftDistributionTable,
                                      kTxtDftCumulativeVolume, kTxtDftIncrementalVolume};

}  // namespace

CDFTPoreSizeReportType::CDFTPoreSizeReportType() : CReportType(0) {
    SetDefaults();
}

CDFTPoreSizeReportType::CDFTPoreSizeReportType(CCoordSubset* parent) : CReportType(parent, 0) {
    SetDefaults();
}

CStr CDFTPoreSizeReportType::GetTitle() const {
    return Text(kTxtDftPoreName) + Text(kTxtDftTitleSuffix);
}

CStr CDFTPoreSizeReportType::GetReportName() const {
    return Text(kTxtDftPoreName);
}

std::unique_ptr<CReportTypeBase> CDFTPoreSizeReportType::CreateInstance(
    CCoordSubset* parent) const {
    return std::make_unique<CDFTPoreSizeReportType>(parent);
}

void CDFTPoreSizeReportType::SetDefaults() {
    modelSpec = qvx::SDFTModelHeader();
    smoothing = 0;
    outputs = {1, 1, 1, 1};
    pressureRange.Set(0, 1, 1);
}

CStr CDFTPoreSizeReportType::GetErrorText(int code, const std::string& model,
                                          const qvx::SDFTModelHeader* file, const GAD* d) {
    const CStr name = Utf8(model);
    switch (code) {
        case qvx::CDFTCalc::eNoModel:
        case 2:
            return FormatText(kTxtDftModelMissing, {name});
        case 3:
            return Text(kTxtDftNoKernel);
        case qvx::CDFTCalc::eModelDoesNotFit:
            return Text(kTxtDftKernelRange);
        case qvx::CDFTCalc::eGasMismatch:
        case qvx::CDFTCalc::eSecondGasMismatch:
            return FormatText(kTxtDftGasMismatch, {name, file ? Utf8(file->gas) : CStr(),
                                                   d ? d->m_adsorptiveName : CStr()});
        case qvx::CDFTCalc::eTemperatureMismatch:
        case qvx::CDFTCalc::eSecondTemperatureMismatch:
            return FormatText(kTxtDftTemperatureMismatch,
                              {name, Number(u"%.2f", file ? file->bathTemperatureK : 0),
                               Number(u"%.2f", d ? d->m_analysisTemperatureK : 0)});
        case qvx::CDFTCalc::eFitFailed:
            return FormatText(kTxtDftFitFailed, {name});
        case qvx::CDFTCalc::eModelsCannotBeJoined:
            return Text(kTxtDftModelsApart);
        default:
            // Every failure has a message: the code at least.
            return FormatText(kTxtDftFitFailed, {name}) + Number(u" (%g)", code);
    }
}

bool CDFTPoreSizeReportType::DoPlotReport(GADList& list, int count) {
    calc.reset();
    if (count <= 0 || count > 65535 || list.GetCount() == 0) {
        AddNoDataError();
        return false;
    }
    errorPage = false;
    showSubReports = true;
    const CStr notice = Text(kTxtPrimaryNote);
    if (notice != m_lastNotice) {
        AddError(notice);
        m_lastNotice = notice;
    }
    const CDFTModelList& models = CDFTModelList::GetInstance();
    if (models.GetCount() == 0) AddErrorRes(kTxtDftNoModels);
    // The model of the options; without a name the first pore-size model of the list.
    usedModel = qvx::SDFTModelHeader();
    const std::vector<SDFTModelEntry> entries = models.GetModels();
    const int index = models.IndexOf(modelSpec);
    if (index >= 0) {
        usedModel = entries[static_cast<size_t>(index)].header;
    } else if (modelSpec.identifier.empty()) {
        for (const SDFTModelEntry& e : entries)
            if (e.header.category == 0) {
                usedModel = e.header;
                break;
            }
    }
    const GAD& d = *list.GetAt(0);
    qvx::SDFTInput in;
    d.GetPointVectors(in.first.x, in.first.y, GAD::kRelative, kCode, pressureRange,
                      GAD::kAdsorption);
    in.first.adsorptive = d.m_adsorptiveName.ToUtf8();
    in.first.temperatureK = d.m_analysisTemperatureK;
    in.firstModel.path = usedModel.path;
    in.firstModel.given = !usedModel.path.empty();
    in.lambda = smoothing;
    calc = std::make_shared<qvx::CDFTCalc>(in);
    if (calc->m_error != qvx::CDFTCalc::eNoError) {
        errorPage = true;
        showSubReports = false;
        const std::string name =
            usedModel.path.empty() ? modelSpec.identifier : usedModel.identifier;
        AddError(
            GetErrorText(calc->m_error, name, usedModel.path.empty() ? nullptr : &usedModel, &d));
        return false;
    }
    return true;
}

std::vector<int> CDFTPoreSizeReportType::PresentOutputs() const {
    std::vector<int> present;
    if (errorPage) present.push_back(-1);
    if (showSubReports)
        for (int o = 0; o < 4; ++o)
            if (outputs[static_cast<size_t>(o)]) present.push_back(o);
    return present;
}

int CDFTPoreSizeReportType::GetSelectedOutputCount() const {
    return static_cast<int>(PresentOutputs().size());
}

CStr CDFTPoreSizeReportType::GetDefaultTitle(int output) const {
    const std::vector<int> present = PresentOutputs();
    CStr name = GetReportName() + CStr(u" ");
    if (output < 0 || static_cast<size_t>(output) >= present.size()) return name;
    const int o = present[static_cast<size_t>(output)];
    if (o < 0) return name + CStr(u" ") + Text(kTxtDftErrorTitle);
    return name + Text(kOutputTitles[o]);
}

CReportDataItemBase* CDFTPoreSizeReportType::GenerateReport(int output, CReportModel& model,
                                                            CReportTypeData& section,
                                                            GADList& dataSets,
                                                            CReportDataItemBase* after) {
    CReportDataItemBase* item = AddWarningsHeading(dataSets, section, after);
    const std::vector<int> present = PresentOutputs();
    // A run that failed has only its error page, whatever output is asked for.
    if (errorPage && (output == 0 || !showSubReports)) return DoError(section, model, item);
    if (output < 0 || static_cast<size_t>(output) >= present.size() || !calc ||
        calc->m_error != qvx::CDFTCalc::eNoError)
        return item;
    switch (present[static_cast<size_t>(output)]) {
        case kResults:
            return AddResults(section, model, item);
        case kDistribution:
            return AddDistribution(section, model, item);
        case kCumulativeGraph:
            return AddGraph(section, model, item, true);
        default:
            return AddGraph(section, model, item, false);
    }
}

CReportDataItemBase* CDFTPoreSizeReportType::AddResults(CReportTypeData& section,
                                                        CReportModel& model,
                                                        CReportDataItemBase* after) {
    COptionTableBuilder t = COptionTableBuilder::ConstructAfter(
        &section, after, Text(kTxtDftResultsTable), kLeft, kRight, model);
    const qvx::CDFTCalc& c = *calc;
    const CStr smallest = c.m_widths.empty() ? CStr() : Number(u"%.2f Å", c.m_widths.front());
    const CStr largest = c.m_widths.empty() ? CStr() : Number(u"%.2f Å", c.m_widths.back());
    if (c.m_hasVolumeBelow)
        t.AddRow(Text(kTxtDftVolumeBelow) + CStr(u" < ") + smallest,
                 FormatText(kTxtDftVolumeValue, {Number(u"%.5f", c.m_volumeBelow)}));
    t.AddRow(Text(kTxtDftVolumeTotal) + CStr(u" <= ") + largest,
             FormatText(kTxtDftVolumeValue, {Number(u"%.5f", c.GetTotalVolume())}));
    if (c.m_hasAreaBeyond)
        t.AddRow(Text(kTxtDftAreaAbove) + CStr(u" > ") + largest,
                 FormatText(kTxtDftAreaValue, {Number(u"%.3f", c.m_areaBeyond)}));
    t.AddRow(Text(kTxtDftAreaTotal) + CStr(u" >= ") + smallest,
             FormatText(kTxtDftAreaValue, {Number(u"%.3f", c.GetTotalArea())}));
    t.AddBlankRow();
    t.AddRow(CStr(), FormatText(kTxtDftModelLine, {Utf8(usedModel.identifier)}));
    t.AddRow(CStr(), FormatText(kTxtDftSmoothingLine, {Number(u"%g", c.m_lambda)}));
    t.AddRow(CStr(), FormatText(kTxtDftDeviationLine, {Number(u"%.5f", c.GetFitRms()),
                                                       DVolumeAds::Formatter().GetUnitsText()}));
    t.FitHeight();
    return t.GetTable();
}

CReportDataItemBase* CDFTPoreSizeReportType::AddDistribution(CReportTypeData& section,
                                                             CReportModel& model,
                                                             CReportDataItemBase* after) {
    CTabularTableBuilder t = CTabularTableBuilder::ConstructAfter(
        &section, after, 5, Text(kTxtDftDistributionTable), kLeft, kRight, model);
    const unsigned titles[] = {kTxtDftColWidth, kTxtDftColIncVolume, kTxtDftColCumVolume,
                               kTxtDftColIncArea, kTxtDftColCumArea};
    for (uint16_t k = 0; k < 5; ++k) t.AddColumn(k, Text(titles[k]));
    const qvx::CDFTCalc& c = *calc;
    for (size_t i = 0; i < c.m_widths.size(); ++i) {
        t.AddNumber(0, c.m_widths[i]);
        t.AddNumber(1, c.m_volumeIncrements[i]);
        t.AddNumber(2, i < c.m_volumeCumulative.size() ? c.m_volumeCumulative[i] : 0);
        t.AddNumber(3, c.m_areaIncrements[i]);
        t.AddNumber(4, i < c.m_areaCumulative.size() ? c.m_areaCumulative[i] : 0);
    }
    t.FitHeight();
    return t.GetTable();
}

CReportDataItemBase* CDFTPoreSizeReportType::AddGraph(CReportTypeData& section, CReportModel& model,
                                                      CReportDataItemBase* after, bool cumulative) {
    CReportGraphData* graph = section.AddGraph();
    graph->SetRect({kLeft, 0, kRight, after ? 630 : 650}, true);
    if (after)
        graph->PlaceBelow(after, 6);
    else
        graph->ClearAttachments();
    graph->SetTitle(Text(cumulative ? kTxtDftCumulativeVolume : kTxtDftIncrementalVolume));
    graph->m_graphFlags = 2;
    CRSGraphAxisData* x = graph->AddAxis(0, 1, Text(kTxtDftColWidth));
    x->m_options[0] = 0;  // pore widths span decades
    CRSGraphAxisData* y =
        graph->AddAxis(2, 2, Text(cumulative ? kTxtDftColCumVolume : kTxtDftColIncVolume));
    y->m_options[1] = 0;
    y->m_storedMin = 0;
    const qvx::CDFTCalc& c = *calc;
    auto column = [&model](const std::vector<double>& values) {
        CDataSetColumn* col = model.NewColumn();
        col->SetNumbers(values);
        return col;
    };
    CRSGraphCurveData* curve =
        graph->AddCurve(Utf8(usedModel.identifier), column(c.m_widths), 1,
                        column(cumulative ? c.m_volumeCumulative : c.m_volumeIncrements), 2);
    curve->SetColor(GetCurveColor(0));
    curve->SetGraphType(cumulative ? 1 : 3);
    curve->SetLineStyle(0);
    curve->Show();
    return graph;
}
