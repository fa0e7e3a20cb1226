// The Langmuir report type: fits P/Q against P over an absolute-pressure range of the adsorption
// branch and reports the Langmuir surface area, monolayer capacity and constant, the fit points,
// the Langmuir plot and the isotherm with the Langmuir model.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "desktop/calc/langmuir_calculation.h"
#include "desktop/report/report_type.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/sa_values.h"
#include "desktop/sample/pressure_table.h"

class GAD;
class COptionTableBuilder;

// The options of one plot: autoscaled axes, overlays and the fixed ranges.
struct SLangmuirPlot {
    uint16_t xAuto = 1, yAuto = 1, overlays = 0;
    double xLow = 0, xHigh = 1, yLow = 0, yHigh = 1000;
};

enum ELangmuirText : unsigned {
    kTxtLangmuirName = 5131,
    kTxtLangmuirTitle = 5099,
    kTxtLangmuirResults = 5100,
    kTxtLangmuirArea = 5101,
    kTxtLangmuirSlope = 5104,
    kTxtLangmuirIntercept = 5105,
    kTxtLangmuirB = 5106,
    kTxtLangmuirQm = 5177,
    kTxtLangmuirCorrelation = 5110,
    kTxtLangmuirCrossSection = 5111,
    kTxtLangmuirColumnPressure = 5114,
    kTxtLangmuirColumnQuantity = 5115,
    kTxtLangmuirColumnTransform = 5116,
    kTxtLangmuirPlot = 5132,
    kTxtLangmuirIsothermPlot = 5133,
    kTxtLangmuirOverlayPlot = 5134,
    kTxtLangmuirTooFewPoints = 5065,
    kTxtLangmuirFitFailed = 5058,
    kTxtLangmuirNoLine = 5216,
    kTxtLangmuirInterpolation = 5060,
    kTxtLangmuirErrorPage = 8161,
    kTxtLangmuirResultsPage = 8162,
    kTxtLangmuirPlotPage = 8163,
    kTxtLangmuirIsothermPage = 8164,
    kTxtLangmuirModel = 5135,
    kTxtReportPressuresUnusableLangmuir = 8120,
    kTxtLangmuirCheckConstant = 8016,
    kTxtLangmuirConstantNegative = 8017,
    kTxtLangmuirConstantNegativeNote = 8019,
};

class CLangmuirReportType : public sa::TReportType<CLangmuirReportType> {
public:
    static constexpr uint16_t kSubsetId = 312;
    static constexpr uint16_t kCode = 104;
    static constexpr int kEditorTemplate = 5113;
    static constexpr int kInteractiveTemplate = 5453;
    static constexpr uint8_t kVersion = 7;
    enum EOutput { kErrorPage = 0, kResults = 1, kLangmuirPlot = 2, kIsothermPlot = 3 };

    CLangmuirReportType();
    explicit CLangmuirReportType(CCoordSubset* parent);

    CStr GetClassName() const override { return CStr(u"LangmuirReportType"); }
    int GetEditorTemplateId() const override { return kEditorTemplate; }
    uint16_t GetReportTypeCode() const override { return kCode; }
    std::unique_ptr<COldReportConverter> CreateOldConverter() override;
    bool IsCalculationReport() const override { return true; }

    uint16_t GetSubsetId() const override { return kSubsetId; }
    uint8_t GetVersion() const override { return kVersion; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    bool IsAnyGraphSelected() const override { return WantsOverlays(); }
    bool WantsOverlays() const;
    // The calculation on one data set; its results stay until the next.
    void Calculate(const GAD& dataSet);
    bool DoPlotReport(GADList& dataSets, int count) override;
    double CalcSurfaceArea(const GAD& dataSet);
    double GetSurfaceArea() const { return result.m_surfaceAreaM2PerG; }
    bool IsCalculated() const { return calculated; }
    void SetPressureRange(double low, double high);
    double GetLowPressure() const { return fitLow; }
    double GetHighPressure() const { return fitHigh; }
    // The results of the last calculation as rows of a table (the results page and the
    // interactive editor), or the row that says why there are none.
    void AddResultRows(COptionTableBuilder& table) const;
    // The interactive editor's Langmuir plot: a curve for each data set drawn (the overlay
    // samples too while overlays are on), each with its points outside its own fit range on a
    // linked curve and its fit line, on axes scaled as the Langmuir plot's options say. Setup
    // answers the number of data sets drawn; filling calculates each of them and ends with the
    // sample's results, which the editor's results page shows.
    int SetupInteractiveGraph(CReportModel& model, CReportGraphData& graph, GADList& dataSets);
    void FillInteractiveGraph(CReportGraphData& graph, GADList& dataSets);
    // The editor's results: the sample's, calculated anew (the run before drew the overlays).
    void AddInteractiveResults(COptionTableBuilder& table, GADList& dataSets);
    // The range editor on the Langmuir plot, when the program registered it.
    int GetInteractiveGraphCount() const override { return 1; }
    bool OpenInteractiveEditor(QWidget* parent, void* context, std::shared_ptr<GADList> dataSets,
                               int index) override;
    // A foreign instrument's file: both ranges run from 0 to the highest pressure it reached.
    void ImportOldIsothermSettings(const CLegacyRecord& record) override;

    // The validation checks of the last calculation; each true when it fails, with a row when a
    // table is given.
    bool CheckLangmuirConstant(COptionTableBuilder* table) const;
    bool CheckCorrelation(COptionTableBuilder* table) const;
    bool CheckSurfaceArea(COptionTableBuilder* table) const;
    bool CalculateAndCheck(GADList& dataSets) override;
    bool SupportsValidation() const override { return true; }
    CReportDataItemBase* AddValidationTable(CReportTypeData& section, CReportModel& model,
                                            GADList& dataSets, CReportDataItemBase* after) override;

    // The options report's table of this report type's options.
    CReportDataItemBase* AddOptionsSection(CReportTypeData& page, CReportModel& model,
                                           const CExportOptions& exportOptions,
                                           CReportDataItemBase* after) override;

    int GetSelectedOutputCount() const override;
    int GetOutputKind(int output) const;
    CStr GetDefaultTitle(int output) const override;
    CReportDataItemBase* GenerateReport(int output, CReportModel& model, CReportTypeData& section,
                                        GADList& dataSets, CReportDataItemBase* after) override;

    // Stored options (the stored range is the base's pressureRange).
    uint16_t resultsTable = 1, langmuirPlot = 1, isothermPlot = 0;
    SLangmuirPlot langmuirPlotOptions, isothermPlotOptions;
    CPressureTable pressureTable;
    double fitLow = 0, fitHigh = 760;
    uint16_t interpolate = 0;

    // Results of the last calculation.
    std::vector<double> selectedPressure, selectedQuantity;
    std::vector<double> isothermPressure, isothermQuantity;
    qvx::CNumLangmuirCalculation result;
    double crossSection = 0;
    bool calculated = false;
    bool failed = false;
    std::array<bool, 26> dataSetFailed{};

private:
    // A data set's Langmuir plot from the last calculation, in display units: the points inside
    // the data set's own fit range, the others, and the fitted line (y = 0 without one).
    struct STransformPlot {
        std::vector<double> fx, fy, ox, oy;
        double slope = 0, intercept = 0;
    };
    STransformPlot TransformPlot(const GAD& dataSet) const;
    static void SetTransformAxisTitles(CRSGraphAxisData& x, CRSGraphAxisData& y);
    CReportDataItemBase* AddResultsTables(CReportTypeData& section, CReportModel& model,
                                          CReportDataItemBase* after);
    CReportDataItemBase* AddPlot(CReportTypeData& section, CReportModel& model, GADList& dataSets,
                                 CReportDataItemBase* after, bool isotherm);
    static double CheckedPressure(double value, double fallback);
};
