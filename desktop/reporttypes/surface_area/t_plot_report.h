// The t-plot report type: the adsorption isotherm against the statistical thickness of the
// adsorbed layer from a chosen thickness equation, a straight line over a thickness range, and
// from it the micropore volume, the external surface area and the micropore area.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "desktop/calc/plot_data.h"
#include "desktop/calc/thickness_function.h"
#include "desktop/report/report_type.h"
#include "desktop/reporttypes/shared/thickness_equation.h"
#include "desktop/reporttypes/surface_area/sa_values.h"

class GAD;
class COptionTableBuilder;

enum ETPlotText : unsigned {
    // The title and the first result labels have ids of their own: 5541-5545 name the BJH
    // messages.
    kTxtTPlotTitle = 9541,
    kTxtTPlotResults = 9542,
    kTxtTPlotMicroporeVolume = 9543,
    kTxtTPlotMicroporeArea = 9544,
    kTxtTPlotExternalArea = 9545,
    kTxtTPlotName = 5607,
    kTxtTPlotSlope = 5550,
    kTxtTPlotIntercept = 5551,
    kTxtTPlotCorrelation = 5552,
    kTxtTPlotThicknessRange = 5553,
    kTxtTPlotCorrection = 5555,
    kTxtTPlotTotalArea = 5560,
    kTxtTPlotDensity = 5561,
    kTxtTPlotSourceBet = 5562,
    kTxtTPlotSourceLangmuir = 5563,
    kTxtTPlotSourceEntered = 5564,
    kTxtTPlotColumnPressure = 5565,
    kTxtTPlotColumnThickness = 5566,
    kTxtTPlotColumnQuantity = 5567,
    kTxtTPlotEquation = 9548,  // 5570 names the shell's export command
    kTxtTPlotOptSource = 5572,
    kTxtTPlotCheckVolume = 5573,
    kTxtTPlotCheckArea = 5574,
    kTxtTPlotTooFewPoints = 5575,
    kTxtTPlotTooFewInRange = 5576,
    kTxtTPlotNoBetArea = 5577,
    kTxtTPlotNoOtherArea = 5590,
    kTxtTPlotNoEquation = 5600,
    kTxtTPlotFootnote = 5601,
    kTxtTPlotGraph = 5612,
    kTxtTPlotAxisQuantity = 5614,
    kTxtTPlotAxisThickness = 5615,
    kTxtTPlotEquationTable = 5620,
    kTxtTPlotColumnFitted = 5621,
    kTxtTPlotPointsTitle = 5073,
    kTxtTPlotNotCalculated = 5066,
    kTxtTPlotAreaUnit = 1861,
    // The line falls, or its slope or intercept is not finite: nothing follows from it.
    kTxtTPlotNoLine = 9546,
    // The intercept is negative: the micropore volume is not shown.
    kTxtTPlotNegativeIntercept = 9547,
    // Only two points lie in the thickness range: the line has no error estimate.
    kTxtTPlotTwoPoints = 9551,
    kTxtTPlotOptTable = 7120,
    kTxtTPlotOptGraph = 7121,
    kTxtTPlotOptLow = 7123,
    kTxtTPlotOptHigh = 7124,
    kTxtTPlotOptCorrection = 7125,
    kTxtTPlotCheckFailed = 8029,
    kTxtTPlotCheckNote = 8030,
};

class CTPlotReportType : public sa::TReportType<CTPlotReportType> {
public:
    static constexpr uint16_t kCode = 105;
    static constexpr uint16_t kSubsetId = 314;
    static constexpr int kEditorTemplate = 5149;
    static constexpr uint8_t kVersion = 5;
    enum EAreaSource : uint16_t { kSourceBet = 0, kSourceLangmuir = 1, kSourceEntered = 2 };
    enum EOutput { kMessages = 0, kTables = 1, kGraph = 2 };

    // The summary's process-wide t-plot flags.
    static uint16_t SummaryCalculated;
    static uint16_t SummaryUse;

    CTPlotReportType();
    explicit CTPlotReportType(CCoordSubset* parent);

    CStr GetClassName() const override { return CStr(u"TPlotReportType"); }
    int GetEditorTemplateId() const override { return kEditorTemplate; }
    uint16_t GetReportTypeCode() const override { return kCode; }
    bool IsCalculationReport() const override { return true; }
    // The fit-range editor on the live plot, when the program registered it.
    int GetInteractiveGraphCount() const override { return graphSelected ? 1 : 0; }
    bool OpenInteractiveEditor(QWidget* parent, void* context, std::shared_ptr<GADList> dataSets,
                               int index) override {
        if (index == 0 && sa::OpenInteractiveEditor(*this, parent, dataSets)) return true;
        return CReportType::OpenInteractiveEditor(parent, context, std::move(dataSets), index);
    }

    uint16_t GetSubsetId() const override { return kSubsetId; }
    uint8_t GetVersion() const override { return kVersion; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    void SetSummaryFlag(bool on) override { SummaryUse = on ? 1 : 0; }
    std::unique_ptr<COldReportConverter> CreateOldConverter() override;
    void WriteOptionsXml(CParamXmlDoc& doc) const override;

    void SetThicknessRange(double low, double high);
    // A new method for carbon black fits the carbon-black thickness curve over 4.5 to 6.5.
    void TakeMethodPlan(const SMethodReportPlan& plan) override;
    const Equation& GetSelectedEquation() const;
    Equation& GetSelectedEquation();
    CStr GetEquationName() const;
    CStr GetSurfaceAreaSourceName() const;

    bool IsAnyGraphSelected() const override { return WantsOverlays(); }
    bool WantsOverlays() const { return graphSelected && plot.m_fifth; }
    qvx::STPlotInput PrepareCalcInput(const GAD& dataSet) const;
    bool DoPlotReport(GADList& dataSets, int count) override;
    const qvx::CTPlotCalc& GetCalcResult(size_t index) const;
    // A line was fitted whose slope and intercept are finite and whose slope rises.
    bool HasUsableLine(size_t index = 0) const;
    double GetExternalSurfaceArea() const { return GetCalcResult(0).m_externalAreaM2PerG; }
    double GetMicroporeArea() const { return GetCalcResult(0).m_microporeAreaM2PerG; }
    double GetMicroporeVolume() const { return GetCalcResult(0).m_microporeVolumeCm3PerG; }
    // The text the results page shows instead of the micropore area (no total surface area, a
    // volume or area that is not positive) or the micropore volume (a negative intercept), 0
    // when it shows the value: the summary gives the same verdict.
    unsigned MicroporeAreaRefusal() const;
    unsigned MicroporeVolumeRefusal() const;
    // The text shown instead of every result when data set 0 has no usable line (too few points
    // in the thickness range, a falling line, no calculation), 0 when it has one: the external
    // area and everything else stand on that line.
    unsigned LineRefusal() const;
    unsigned ExternalAreaRefusal() const { return LineRefusal(); }
    // The points of data set `index` inside the thickness range, those the line is fitted to.
    size_t FitPointCount(size_t index) const;
    void GetResultValues(SReportResults& values, int index) const override;

    // The checks: each true when it fails, with a row when a table is given.
    bool CalculateAndCheck(GADList& dataSets) override;
    bool SupportsValidation() const override { return true; }
    CReportDataItemBase* AddValidationTable(CReportTypeData& section, CReportModel& model,
                                            GADList& dataSets, CReportDataItemBase* after) override;

    int GetSelectedOutputCount() const override;
    int GetOutputKind(int output) const;
    CStr GetDefaultTitle(int output) const override;
    CReportDataItemBase* GenerateReport(int output, CReportModel& model, CReportTypeData& section,
                                        GADList& dataSets, CReportDataItemBase* after) override;
    void AddResultRows(COptionTableBuilder& table, GADList& dataSets) const;
    CReportDataItemBase* AddOptionsSection(CReportTypeData& page, CReportModel& model,
                                           const CExportOptions& exportOptions,
                                           CReportDataItemBase* after) override;

    // Stored options (the relative-pressure range is the base's pressureRange).
    int equationType = qvx::CThicknessFunction::eHarkinsJura;
    HalseyEquation halsey;
    HarkinsEquation harkins;
    CCarbonEquation carbon;
    BroekhoffDeBoerEquation broekhoff;
    UserDefinedEquation userDefined;
    KrukJaroniecSayariEquation kruk;
    qvx::CPlotData plot;
    double thicknessLow = 3.5, thicknessHigh = 5.0;
    double correction = 1.0;
    uint16_t areaSource = kSourceBet;
    double enteredArea = 1.0;
    uint16_t tableSelected = 1, graphSelected = 1;

    // Run-time state.
    std::vector<std::shared_ptr<qvx::CTPlotCalc>> results;
    bool messages = false;
    std::array<uint8_t, 26> dataSetFailed{};

private:
    bool Check(COptionTableBuilder* table) const;
    CReportDataItemBase* AddTables(CReportTypeData& section, CReportModel& model, GADList& dataSets,
                                   CReportDataItemBase* after);
    CReportDataItemBase* AddGraph(CReportTypeData& section, CReportModel& model, GADList& dataSets,
                                  CReportDataItemBase* after);
    void AddPlotCurves(CReportModel& model, CReportGraphData& graph, size_t index,
                       const CStr& title) const;

    sa::CPlotStepNotes m_notes;
};
