// The alpha-S report type: compares the adsorption isotherm with a reference isotherm given as
// alpha-s (the reference quantity adsorbed over its value at P/Po 0.4) against relative pressure,
// fits the quantity adsorbed against alpha-s over an alpha-s range and reports the line, the
// micropore volume from its intercept and, from a base surface area, the alpha-S surface area.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "desktop/calc/linear_fit.h"
#include "desktop/calc/plot_data.h"
#include "desktop/report/report_type.h"
#include "desktop/reporttypes/surface_area/sa_values.h"
#include "desktop/sample/mm_point.h"

class GAD;
class COptionTableBuilder;

enum EAlphaSText : unsigned {
    kTxtAlphaSName = 7286,
    kTxtAlphaSResults = 7287,
    kTxtAlphaSPlot = 7290,
    kTxtAlphaSAxis = 7291,
    kTxtAlphaSQuantityAxis = 7292,
    kTxtAlphaSColumnPressure = 7293,
    kTxtAlphaSColumnQuantity = 7302,
    kTxtAlphaSColumnAlphaS = 7303,
    kTxtAlphaSSlope = 7304,
    kTxtAlphaSIntercept = 7305,
    kTxtAlphaSTooFewPoints = 7306,
    kTxtAlphaSCorrelation = 7307,
    kTxtAlphaSOptReference = 7310,
    kTxtAlphaSOptFitRange = 7311,
    kTxtAlphaSOptBaseArea = 7316,
    kTxtAlphaSColumnFitted = 7318,
    kTxtAlphaSArea = 8153,
    kTxtAlphaSMicroporeVolume = 8154,
    kTxtAlphaSNoArea = 8155,
    kTxtAlphaSDensityFactor = 5561,
    // The line falls or is not finite: no area or volume follows from it.
    kTxtAlphaSNoLine = 7319,
    // The line's intercept is negative: the line and the area stand, the micropore volume not.
    kTxtAlphaSNegativeIntercept = 9547,
    // The reference table holds fewer than two points: no alpha-s follows from it.
    kTxtAlphaSNoReference = 9594,
    kTxtPageErrors = 3070,
    kTxtPageTables = 3071,
    kTxtPageGraph = 3072,
    kTxtFailedOverlay = 5421,
    kTxtOptGraphOverlays = 6380,
    kTxtOptGraphAutoX = 6376,
    kTxtOptGraphAutoY = 6377,
    kTxtOptGraphRangeX = 6381,
    kTxtOptGraphRangeY = 6382,
};

class CAlphaSReportType : public sa::TReportType<CAlphaSReportType> {
public:
    static constexpr uint16_t kCode = 116;
    static constexpr uint16_t kSubsetId = 326;
    static constexpr int kEditorTemplate = 5276;
    static constexpr int kInteractiveTemplate = 5463;
    static constexpr uint8_t kVersion = 5;
    enum EOutput { kErrorPage = 0, kTables = 1, kGraph = 2 };

    CAlphaSReportType();
    explicit CAlphaSReportType(CCoordSubset* parent);

    CStr GetClassName() const override { return CStr(u"AlphaSReportType"); }
    int GetEditorTemplateId() const override { return kEditorTemplate; }
    uint16_t GetReportTypeCode() const override { return kCode; }
    bool IsCalculationReport() const override { return true; }
    // The fit-range editor on the live plot, when the program registered it.
    bool OpenInteractiveEditor(QWidget* parent, void* context, std::shared_ptr<GADList> dataSets,
                               int index) override {
        if (index == 0 && sa::OpenInteractiveEditor(*this, parent, dataSets)) return true;
        return CReportType::OpenInteractiveEditor(parent, context, std::move(dataSets), index);
    }
    int GetInteractiveGraphCount() const override { return graphSelected ? 1 : 0; }

    uint16_t GetSubsetId() const override { return kSubsetId; }
    uint8_t GetVersion() const override { return kVersion; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    bool IsAnyGraphSelected() const override { return WantsOverlays(); }
    bool WantsOverlays() const { return graphSelected && plot.m_fifth; }
    // The calculation on one data set; its results stay until the next.
    void Calculate(const GAD& dataSet);
    bool DoPlotReport(GADList& dataSets, int count) override;
    // The alpha-S surface area of the last calculation; false when the points do not reach
    // P/Po 0.4 or start above it.
    bool CalcSurfaceArea(double& area) const;
    const qvx::CLinearFit& GetLinearFit() const { return fit; }
    double GetReferenceSurfaceArea() const { return baseSurfaceArea; }
    // A line was fitted whose slope, intercept and area can be reported: it does not fall.
    bool HasUsableLine() const;
    // The line also gives a micropore volume: its intercept is not negative.
    bool HasMicroporeVolume() const;
    void SetAlphaSRange(double low, double high);

    // Outputs.
    int GetSelectedOutputCount() const override;
    int GetOutputKind(int output) const;
    CStr GetDefaultTitle(int output) const override;
    CReportDataItemBase* GenerateReport(int output, CReportModel& model, CReportTypeData& section,
                                        GADList& dataSets, CReportDataItemBase* after) override;
    // The result rows of the first data set (results table, interactive editor).
    void AddResultRows(COptionTableBuilder& table, GADList& dataSets);
    // The curves of the data set last calculated: the fitted points with the fit line and the
    // unfitted points in the reference range; returns the fitted curve or null.
    CRSGraphCurveData* AddCurves(CReportModel& model, CReportGraphData& graph, int index,
                                 int32_t xAxis, int32_t yAxis, const CStr& title);
    CReportGraphData* AddGraph(CReportTypeData& section, CReportModel& model, GADList& dataSets,
                               CReportDataItemBase* after);
    CReportDataItemBase* AddOptionsSection(CReportTypeData& page, CReportModel& model,
                                           const CExportOptions& exportOptions,
                                           CReportDataItemBase* after) override;

    // Stored options (the relative-pressure range is the base's pressureRange).
    CStr referenceFile;
    uint16_t tableSelected = 1, graphSelected = 1;
    qvx::CPlotData plot;
    double baseSurfaceArea = 0;
    std::vector<CMMPoint> reference;
    double fitLow = 0.2, fitHigh = 0.4;

    // Working state of the last calculation.
    std::vector<CMMPoint> samplePoints;  // relative pressure, quantity
    std::vector<CMMPoint> alphaSPoints;  // alpha-s, quantity; (-1, -1) outside the reference
    std::vector<short> inReference, inFit;
    qvx::CLinearFit fit;
    double densityFactor = 0;
    std::array<uint8_t, 25> dataSetFailed{};
    bool failed = false;

private:
    CReportDataItemBase* AddTables(CReportTypeData& section, CReportModel& model, GADList& dataSets,
                                   CReportDataItemBase* after);

    sa::CPlotStepNotes m_notes;
};
