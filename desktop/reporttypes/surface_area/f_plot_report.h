// The f-plot report type: compares the adsorption isotherm with a reference isotherm copied from
// another sample file, point by point, as the ratio f = quantity adsorbed / reference quantity
// adsorbed at the same relative pressure, in a table and as a graph of f against P/Po.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "desktop/calc/plot_data.h"
#include "desktop/records/file_spec.h"
#include "desktop/report/report_type.h"
#include "desktop/reporttypes/surface_area/sa_values.h"
#include "desktop/sample/mm_point.h"

class GAD;

enum EFPlotText : unsigned {
    kTxtFPlotPageBase = 7321,
    kTxtFPlotName = 7322,
    kTxtFPlotTable = 7323,
    kTxtFPlotGraph = 7324,
    kTxtFPlotAxisPressure = 7325,
    kTxtFPlotAxisRatio = 7326,
    kTxtFPlotColumnPressure = 7330,
    kTxtFPlotColumnQuantity = 7331,
    kTxtFPlotColumnReference = 7340,
    kTxtFPlotColumnRatio = 7341,
    kTxtFPlotNoneInReference = 7344,
    kTxtFPlotNoReferencePoints = 7345,
    kTxtFPlotNoReferenceFile = 7346,
    kTxtFPlotNoPoints = 7347,
    kTxtFPlotReferenceSample = 7348,
    kTxtFPlotCurve = 7349,
};

class CFPlotReportType : public sa::TReportType<CFPlotReportType> {
public:
    static constexpr uint16_t kCode = 117;
    static constexpr uint16_t kSubsetId = 327;
    static constexpr int kEditorTemplate = 5277;
    static constexpr uint8_t kVersion = 4;
    enum EOutput { kErrorPage = 0, kTable = 1, kGraph = 2 };

    CFPlotReportType();
    explicit CFPlotReportType(CCoordSubset* parent);

    CStr GetClassName() const override { return CStr(u"FPlotReportType"); }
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
    bool WantsOverlays() const { return graphSelected && plot.m_fifth; }
    // Selects the data set's points inside the reference range and the reference quantity at
    // each; 0 or the text of the cause of failure.
    unsigned Calculate(const GAD& dataSet, const std::vector<CMMPoint>& referencePoints);
    bool DoPlotReport(GADList& dataSets, int count) override;
    // The f curve of the data set last calculated; returns it.
    CRSGraphCurveData* AddRatioCurve(CReportModel& model, CReportGraphData& graph, int index,
                                     int32_t xAxis, int32_t yAxis);

    int GetSelectedOutputCount() const override;
    int GetOutputKind(int output) const;
    CStr GetDefaultTitle(int output) const override;
    CReportDataItemBase* GenerateReport(int output, CReportModel& model, CReportTypeData& section,
                                        GADList& dataSets, CReportDataItemBase* after) override;
    CReportDataItemBase* AddOptionsSection(CReportTypeData& page, CReportModel& model,
                                           const CExportOptions& exportOptions,
                                           CReportDataItemBase* after) override;

    // Stored options (the stored range is the base's pressureRange).
    std::vector<CMMPoint> reference;  // relative pressure, quantity adsorbed
    CFileSpec referenceSample;
    CStr referenceText;
    uint16_t tableSelected = 1, graphSelected = 1;
    qvx::CPlotData plot;

    // Working state of the last calculation.
    std::vector<CMMPoint> selected;         // relative pressure, quantity adsorbed
    std::vector<CMMPoint> referenceValues;  // relative pressure, reference quantity
    std::array<uint8_t, 25> dataSetFailed{};
    bool failed = false;

private:
    CReportDataItemBase* AddTable(CReportTypeData& section, CReportModel& model,
                                  CReportDataItemBase* after);
    CReportDataItemBase* AddGraph(CReportTypeData& section, CReportModel& model, GADList& dataSets,
                                  CReportDataItemBase* after);

    sa::CPlotStepNotes m_notes;
};
