// The Temkin report type: fits Q = B ln P + A over an absolute-pressure range of the adsorption
// branch and reports the Temkin result RT/B (scaled by a fixed monolayer capacity or heat of
// adsorption when asked) and the equilibrium constant K = exp(A/B), the point table, the Temkin
// plot with the fitted line and the isotherm with the Temkin curve.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "desktop/calc/linear_fit.h"
#include "desktop/calc/plot_data.h"
#include "desktop/report/report_type.h"
#include "desktop/reporttypes/surface_area/sa_values.h"

class GAD;
class COptionTableBuilder;

enum ETemkinText : unsigned {
    kTxtTemkinTitle = 7239,
    kTxtTemkinName = 7241,
    kTxtTemkinResults = 7242,
    kTxtTemkinPlot = 7243,
    kTxtTemkinResult = 7244,
    kTxtTemkinResultUnit = 7245,
    kTxtTemkinResultHeat = 7246,
    kTxtTemkinResultInverse = 7247,
    kTxtTemkinResultRatio = 7250,
    kTxtTemkinConstant = 7251,
    kTxtTemkinMonolayer = 7253,
    kTxtTemkinHeat = 7254,
    kTxtTemkinCorrelation = 7255,
    kTxtTemkinColumnPressure = 7256,
    kTxtTemkinColumnQuantity = 7257,
    kTxtTemkinModel = 7258,
    kTxtTemkinColumnLnPressure = 7270,
    kTxtTemkinAxisLnPressure = 7271,
    kTxtTemkinAxisQuantity = 7272,
    kTxtTemkinTooFewPoints = 7273,
    kTxtTemkinIsothermPlot = 7283,
    // The fitted line cannot give a result: flat, or not a finite line.
    kTxtTemkinNoLine = 7274,
    kTxtTemkinHeatUnit = 1082,
    kTxtTemkinConstantLow = 8020,
    kTxtTemkinConstantLowNote = 8021,
    kTxtTemkinResultNegative = 8022,
    kTxtTemkinResultNegativeNote = 8023,
    kTxtTemkinOptMonolayer = 7275,
    kTxtTemkinOptMonolayerValue = 7276,
    kTxtTemkinOptHeat = 7277,
    kTxtTemkinOptHeatValue = 7280,
    kTxtTemkinOptResults = 7100,
    kTxtTemkinOptPlot = 7101,
    kTxtTemkinOptIsothermPlot = 7102,
    kTxtTemkinOptPlotTitle = 7103,
    kTxtTemkinOptIsothermPlotTitle = 7104,
};

class CTemkinReportType : public sa::TReportType<CTemkinReportType> {
public:
    static constexpr uint16_t kSubsetId = 325;
    static constexpr uint16_t kCode = 114;
    static constexpr int kEditorTemplate = 5272;
    static constexpr uint8_t kVersion = 3;
    static constexpr double kGasConstantKJ = 0.00831441;  // kJ/(mol K)
    enum EOutput { kErrorPage = 0, kResults = 1, kTemkinPlot = 2, kIsothermPlot = 3 };

    CTemkinReportType();
    explicit CTemkinReportType(CCoordSubset* parent);

    CStr GetClassName() const override { return CStr(u"TemkinReportType"); }
    int GetEditorTemplateId() const override { return kEditorTemplate; }
    uint16_t GetReportTypeCode() const override { return kCode; }
    bool IsCalculationReport() const override { return true; }

    uint16_t GetSubsetId() const override { return kSubsetId; }
    uint8_t GetVersion() const override { return kVersion; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    bool IsAnyGraphSelected() const override { return WantsOverlays(); }
    bool WantsOverlays() const;
    void Calculate(const GAD& dataSet);
    // False when a pressure is negative or fewer than two points are selected.
    bool FitTemkin(double temperatureK);
    bool HasResult() const { return fitted; }
    double GetTemkinResult() const { return result; }
    double GetTemkinResultError() const { return resultError; }
    double GetEquilibriumConstant() const { return constant; }
    double GetEquilibriumConstantError() const { return constantError; }
    bool DoPlotReport(GADList& dataSets, int count) override;
    bool CalculateAndCheck(GADList& dataSets) override;
    // The result and the equilibrium constant of the last fit, each labelled with what it is and
    // the unit it is in (the results page and the summary report show the same rows).
    void AddResultRows(COptionTableBuilder& table) const;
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
    uint16_t useMonolayer = 0;
    double monolayerCapacity = 1;  // cm3/g STP
    uint16_t useHeat = 0;
    double heatOfAdsorption = 1;  // kJ/mol
    uint16_t resultsSelected = 1, temkinPlotSelected = 1, isothermPlotSelected = 0;
    std::array<uint16_t, 3> optionFlags{1, 0, 0};
    qvx::CPlotData temkinPlot, isothermPlot;

    // Results of the last calculation (internal units; the results in display units).
    std::vector<double> selectedPressure, selectedQuantity;
    std::vector<double> lnPressure;
    std::vector<double> modelQuantity;
    qvx::CLinearFit fit;
    double result = 0, resultError = 0, constant = 0, constantError = 0;
    bool fitted = false;
    bool failed = false;
    std::array<bool, 26> dataSetFailed{};

private:
    CReportDataItemBase* AddResultsPage(CReportTypeData& section, CReportModel& model,
                                        CReportDataItemBase* after);
    CReportGraphData* AddPlot(const CStr& title, CReportTypeData& section, CReportModel& model,
                              CReportDataItemBase* after, bool isotherm);
    CRSGraphCurveData* AddCurves(CReportGraphData& graph, CReportModel& model, int index,
                                 bool isotherm, const CStr& title);
};
