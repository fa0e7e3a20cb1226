// The Freundlich report type: fits log10 Q against log10 P over an absolute-pressure range of the
// adsorption branch, Q = K P^(1/n), and reports K and n, the point table, the log plot with the
// fitted line and the isotherm with the Freundlich curve.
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

enum EFreundlichText : unsigned {
    kTxtFreundlichTitle = 7209,
    kTxtFreundlichName = 7211,
    kTxtFreundlichResults = 7212,
    kTxtFreundlichLogPlot = 7213,
    kTxtFreundlichExponent = 7214,
    kTxtFreundlichRelativeConstant = 7215,
    kTxtFreundlichConstant = 7216,
    kTxtFreundlichMonolayer = 7217,
    kTxtFreundlichModel = 7218,
    kTxtFreundlichConstantUnit = 7219,
    kTxtFreundlichRelativeConstantUnit = 7228,
    kTxtFreundlichCorrelation = 7221,
    kTxtFreundlichColumnPressure = 7222,
    kTxtFreundlichColumnQuantity = 7223,
    kTxtFreundlichColumnLogPressure = 7224,
    kTxtFreundlichColumnLogQuantity = 7225,
    kTxtFreundlichAxisLogPressure = 7226,
    kTxtFreundlichAxisLogQuantity = 7227,
    kTxtFreundlichTooFewPoints = 7230,
    kTxtFreundlichIsothermPlot = 7236,
    // The fitted line is flat or falls: no exponent or constant follows from it.
    kTxtFreundlichNoLine = 7237,
    kTxtFreundlichAxisPressure = 8121,
    kTxtFreundlichFailedOverlay = 5421,
    kTxtFreundlichOverlayTitle = 5059,
    kTxtFreundlichModelPressure = 5114,
    kTxtFreundlichPageErrors = 3070,
    kTxtFreundlichPageResults = 3071,
    kTxtFreundlichPageLogPlot = 3072,
    kTxtFreundlichPageIsotherm = 8265,
    kTxtFreundlichExponentLow = 8024,
    kTxtFreundlichExponentLowNote = 8025,
    kTxtFreundlichConstantNegative = 8026,
    kTxtFreundlichConstantNegativeNote = 8027,
    kTxtFreundlichOptRelative = 7232,
    kTxtFreundlichOptCapacity = 7233,
    kTxtFreundlichOptTable = 7100,
    kTxtFreundlichOptLogPlot = 7101,
    kTxtFreundlichOptIsothermPlot = 7102,
    kTxtFreundlichOptLogPlotTitle = 7103,
    kTxtFreundlichOptIsothermPlotTitle = 7104,
};

class CFreundlichReportType : public sa::TReportType<CFreundlichReportType> {
public:
    static constexpr uint16_t kSubsetId = 324;
    static constexpr uint16_t kCode = 113;
    static constexpr int kEditorTemplate = 5270;
    static constexpr uint8_t kVersion = 4;
    enum EOutput { kErrorPage = 0, kResults = 1, kLogPlot = 2, kIsothermPlot = 3 };

    CFreundlichReportType();
    explicit CFreundlichReportType(CCoordSubset* parent);

    CStr GetClassName() const override { return CStr(u"FreundlichReportType"); }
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
    // Selects the data set's points and fits them; the results stay until the next calculation.
    void Calculate(const GAD& dataSet);
    // False when fewer than two points have a positive pressure and quantity.
    bool FitIsotherm();
    // A line was fitted and it rises: n and K are known.
    bool HasResult() const { return fitted; }
    // K in display units (divided by the monolayer capacity when asked).
    double GetConstant() const { return constant; }
    // The row of K (or K/Qm) of the last fit, in the units it depends on: K is the quantity
    // adsorbed at a pressure of one pressure unit (the results page and the summary report).
    void AddConstantRow(COptionTableBuilder& table) const;
    bool DoPlotReport(GADList& dataSets, int count) override;

    // The validation checks; each true when it fails, with a row when a table is given.
    bool CheckExponent(COptionTableBuilder* table) const;
    bool CheckConstant(COptionTableBuilder* table) const;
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
    uint16_t relativeToMonolayer = 0;
    double monolayerCapacity = 1;  // cm3/g STP
    uint16_t tableSelected = 1, logPlotSelected = 1, isothermPlotSelected = 0;
    std::array<uint16_t, 3> optionFlags{1, 0, 0};
    qvx::CPlotData logPlot, isothermPlot;

    // Results of the last calculation (internal units; K and its error in display units).
    std::vector<double> selectedPressure, selectedQuantity;
    std::vector<double> logPressure, logQuantity;
    std::vector<double> fittedPressure, fittedQuantity;
    qvx::CLinearFit fit;
    double exponent = 0, exponentError = 0;
    double constant = 0, constantError = 0;
    bool fitted = false;
    bool failed = false;
    std::array<bool, 26> dataSetFailed{};

private:
    void SetLogPlotDefaults();
    CReportDataItemBase* AddResultTables(CReportTypeData& section, CReportModel& model,
                                         CReportDataItemBase* after);
    CReportGraphData* AddPlot(const CStr& title, CReportTypeData& section, CReportModel& model,
                              CReportDataItemBase* after, bool isotherm);
    CRSGraphCurveData* AddDataCurve(CReportGraphData& graph, CReportModel& model, int index,
                                    bool isotherm);
};
