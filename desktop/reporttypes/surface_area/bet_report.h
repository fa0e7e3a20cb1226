// The BET report type: reduces the adsorption branch of each data set with the BET method over a
// relative-pressure fit range and reports the specific surface area with its fit, the fit points,
// the BET transform plot and the isotherm with the BET model.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "desktop/calc/bet_calculation.h"
#include "desktop/report/report_type.h"
#include "desktop/sample/mm_point.h"
#include "desktop/sample/pressure_table.h"

class GAD;
class COptionTableBuilder;

enum EBETText : unsigned {
    kTxtBetName = 5201,
    kTxtBetTitle = 5169,
    kTxtBetPageTitle = 6065,
    kTxtErrorSuffix = 3070,
    kTxtResultsSuffix = 3071,
    kTxtTransformSuffix = 8266,
    kTxtIsothermSuffix = 8265,
    kTxtBetResultsTitle = 5170,
    kTxtBetSurfaceArea = 5171,
    kTxtAreaUnit = 5173,
    kTxtBetSlope = 5174,
    kTxtBetIntercept = 5175,
    kTxtBetConstant = 5176,
    kTxtMonolayer = 5177,
    kTxtCorrelation = 5180,
    kTxtCrossSection = 5181,
    kTxtCrossSectionUnit = 5112,
    kTxtNoResults = 5063,
    kTxtNoResultsValue = 5065,
    kTxtColumnPressure = 5183,
    kTxtColumnQuantity = 5184,
    kTxtColumnTransform = 5185,
    kTxtTransformPlot = 5202,
    kTxtIsothermPlot = 5203,
    kTxtAxisPressure = 5205,
    kTxtAxisTransform = 5206,
    kTxtBetModel = 5207,
    kTxtColumnX = 5500,
    kTxtColumnY = 5502,
    kTxtTooFewFitPoints = 5151,
    // The report's pressure range leaves fewer than two of the fit range's points.
    kTxtFitRangeClipped = 5217,
    kTxtFitRangeClippedDetail = 5210,
    kTxtFitTooFewPoints = 5211,
    kTxtFitZeroIntercept = 5212,
    kTxtFitFailed = 5213,
    kTxtReportPressuresOutside = 5150,
    kTxtReportPressuresUnusable = 8120,
    kTxtPrimaryFailed = 5071,
    kTxtPrimaryNote = 5422,
    kTxtOverlayNote = 5416,
    kTxtOverlayHeading = 5417,
    kTxtOverlayCalculated = 5420,
    kTxtNegativeConstant = 5214,
    kTxtNoCrossSection = 5215,
    kTxtCheckPassed = 1061,
    kTxtCheckConstant = 8003,
    kTxtConstantNegative = 8004,
    kTxtConstantNegativeNote = 8005,
    kTxtConstantHigh = 8006,
    kTxtCorrelationLow = 8007,
    kTxtCorrelationNote = 8009,
    kTxtCheckArea = 8010,
    kTxtAreaNegative = 8011,
    kTxtAreaNegativeNote = 8012,
    kTxtCheckFitRange = 8013,
    kTxtFitRangeOutside = 8014,
    kTxtFitRangeNote = 8015,
    kTxtOptResults = 7062,
    kTxtOptTransformPlot = 7063,
    kTxtOptIsothermPlot = 7064,
    kTxtOptAutoX = 7066,
    kTxtOptAutoY = 7067,
    kTxtOptOverlays = 7068,
    kTxtOptRangeX = 7080,
    kTxtOptRangeY = 7081,
    kTxtOptFitRange = 7105,
    kTxtRouquerolPlot = 5208,
    kTxtRouquerolAxis = 5209,
};

class CBETReportType : public CReportType {
public:
    static constexpr uint16_t kSubsetId = 311;
    static constexpr int kEditorTemplate = 5112;
    static constexpr int kInteractiveTemplate = 5452;
    static constexpr uint8_t kVersion = 7;
    static constexpr int kMaxDataSets = 26;

    // outputs[]
    enum { kOutResults = 0, kOutTransformPlot = 1, kOutIsothermPlot = 2, kOutSummary = 3 };
    // plotSwitches[]
    enum {
        kTransformAutoX = 0,
        kTransformAutoY = 1,
        kTransformOverlays = 2,
        kIsothermOverlays = 3,
        kIsothermAutoX = 4,
        kIsothermAutoY = 5
    };
    // Flag bits of an input point.
    static constexpr int16_t kPointAny = 1;
    static constexpr int16_t kPointSelected = 2;
    static constexpr int16_t kPointInFit = 4;
    static constexpr int16_t kPointInterpolated = 8;

    CBETReportType();
    explicit CBETReportType(CCoordSubset* parent);

    // Identity.
    CStr GetClassName() const override { return CStr(u"CBETReportType"); }
    CStr GetTitle() const override;
    CStr GetReportName() const override;
    int GetEditorTemplateId() const override { return kEditorTemplate; }
    uint16_t GetReportTypeCode() const override { return kCodeBet; }
    bool IsCalculationReport() const override { return true; }
    std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset* parent) const override;

    // The stored options.
    uint16_t GetSubsetId() const override { return kSubsetId; }
    uint8_t GetVersion() const override { return kVersion; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    void WriteOptionsXml(CParamXmlDoc& doc) const override;
    CReportDataItemBase* AddOptionsSection(CReportTypeData& page, CReportModel& model,
                                           const CExportOptions& exportOptions,
                                           CReportDataItemBase* after) override;
    std::unique_ptr<COldReportConverter> CreateOldConverter() override;
    void SetSummaryFlag(bool on) override;

    // Calculation.
    bool IsAnyGraphSelected() const override { return WantsOverlays(); }
    bool WantsOverlays() const;
    bool DoPlotReport(GADList& dataSets, int count) override;
    bool CalculateAndCheck(GADList& dataSets) override;
    bool SupportsValidation() const override { return true; }
    CReportDataItemBase* AddValidationTable(CReportTypeData& section, CReportModel& model,
                                            GADList& dataSets,
                                            CReportDataItemBase* after) override {
        return AddCheckTable(section, model, dataSets, after);
    }
    void SelectPoints(qvx::SBETInput& input, const GAD& dataSet);
    bool CheckReportPressures(const GAD& dataSet);
    // The BET surface area of the data set, 0 where the results page refuses it (a negative BET
    // constant, too few fit points): the other reports take it from here.
    double CalcSurfaceArea(const GAD& dataSet);
    const qvx::CNumBETCalculation& GetResult(size_t n) const;
    double GetSurfaceArea() const { return GetResult(0).m_surfaceAreaM2PerG; }
    bool IsCalculated() const { return calculated; }
    void GetResultValues(SReportResults& values, int n) const override;
    double GetPressureLimitLow() const { return fitLow; }
    double GetPressureLimitHigh() const { return fitHigh; }
    void SetFitRange(double low, double high);
    // The fit-range editor on the live isotherm, when the program registered it.
    int GetInteractiveGraphCount() const override { return 1; }
    bool OpenInteractiveEditor(QWidget* parent, void* context, std::shared_ptr<GADList> dataSets,
                               int index) override;

    // The data checks; each true when it fails, with a row in the table when one is given.
    bool CheckBETConstant(COptionTableBuilder* table) const;
    bool CheckCorrelation(COptionTableBuilder* table) const;
    bool CheckSurfaceArea(COptionTableBuilder* table) const;
    bool CheckFitRange(COptionTableBuilder* table) const;
    CReportDataItemBase* AddCheckTable(CReportTypeData& section, CReportModel& model,
                                       GADList& dataSets, CReportDataItemBase* after);

    // Outputs.
    int GetSelectedOutputCount() const override;
    CStr GetDefaultTitle(int output) const override;
    CReportDataItemBase* GenerateReport(int output, CReportModel& model, CReportTypeData& section,
                                        GADList& dataSets, CReportDataItemBase* after) override;
    void AddResultRows(COptionTableBuilder& table, double crossSection) const;
    // The text the results page shows instead of a surface area (too few fit points, no line, a
    // negative BET constant, no cross-section), or 0 when it shows the area: the summary report
    // gives the same verdict.
    unsigned AreaRefusal(double crossSection) const;
    // The same verdict on any calculation.
    static unsigned AreaRefusal(const qvx::CNumBETCalculation& result, double crossSection);

    // The interactive editor's graphs, one curve per data set: the BET transform plot with its
    // fit line, or the Rouquerol plot of Q (1 - P/Po); the fit points on the curve, the other
    // points of the report range on its linked curve. Build answers the data-set count.
    size_t BuildEditorTransformGraph(CReportModel& model, CReportGraphData& graph,
                                     GADList& dataSets) {
        return BuildEditorGraph(model, graph, dataSets, false);
    }
    size_t BuildEditorRouquerolGraph(CReportModel& model, CReportGraphData& graph,
                                     GADList& dataSets) {
        return BuildEditorGraph(model, graph, dataSets, true);
    }
    size_t RefreshEditorTransformGraph(CReportGraphData& graph, GADList& dataSets) {
        return RefreshEditorGraph(graph, dataSets, false);
    }
    size_t RefreshEditorRouquerolGraph(CReportGraphData& graph, GADList& dataSets) {
        return RefreshEditorGraph(graph, dataSets, true);
    }

    // The program-wide switches the summary report reads: the summary switch of the options
    // read last, and whether the summary is selected.
    static uint16_t BETSummarySwitch;
    static uint16_t BETSummarySelected;

    // Stored options (the report range is the base's pressureRange).
    std::array<uint16_t, 4> outputs{};
    std::array<uint16_t, 6> plotSwitches{};
    std::array<CMMPoint, 4> plotCorners;
    CPressureTable reportPressures;
    int16_t useReportPressures = 0;
    double fitLow = 0.05;
    double fitHigh = 0.30;

    // Run-time state.
    std::vector<std::shared_ptr<qvx::CNumBETCalculation>> results;
    bool errorPage = false;
    std::array<bool, kMaxDataSets> dataSetFailed{};
    bool calculated = false;
    // The primary data set's fit range held two points or more, but fewer than two of them lie
    // in the report's pressure range: the refusal names that range instead of the fit range.
    bool fitRangeClipped = false;

private:
    void Construct();
    // A relative-pressure bound as stored: outside 0..1 (a damaged file) it is the default.
    static double CheckedRelative(double value, double fallback);
    CReportDataItemBase* AddResultsTables(CReportTypeData& section, CReportModel& model,
                                          GADList& dataSets, CReportDataItemBase* after);
    CReportDataItemBase* AddTransformPlot(CReportTypeData& section, CReportModel& model,
                                          GADList& dataSets, CReportDataItemBase* after);
    CReportDataItemBase* AddIsothermPlot(CReportTypeData& section, CReportModel& model,
                                         GADList& dataSets, CReportDataItemBase* after);
    CRSGraphCurveData* AddTransformCurve(CReportGraphData& graph, CReportModel& model, size_t i,
                                         const CStr& title);
    CRSGraphCurveData* AddIsothermCurve(CReportGraphData& graph, CReportModel& model, size_t i,
                                        const CStr& title);
    void Note(const CStr& text) { AddError(text); }
    // Records, for the primary data set, that the report's pressure range empties the fit
    // range, with both ranges and the points each holds.
    void NoteClippedFitRange(const qvx::SBETInput& input, const GAD& dataSet);
    size_t BuildEditorGraph(CReportModel& model, CReportGraphData& graph, GADList& dataSets,
                            bool rouquerol);
    size_t RefreshEditorGraph(CReportGraphData& graph, GADList& dataSets, bool rouquerol);
    void RefreshEditorCurve(CRSGraphCurveData& curve, size_t i, bool rouquerol) const;
    void SetEditorAxisTitles(CReportGraphData& graph, bool rouquerol) const;

    CStr m_lastPrimaryNote;
    std::array<CStr, 25> m_overlayNotes;
    CStr m_lastOverlayNote;
};
