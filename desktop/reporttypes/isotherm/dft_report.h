// The DFT report types: fit the adsorption isotherm with a kernel model from the program's model
// list and report the pore-size (or surface-energy) distribution on the pages the analyst
// selected. The dual-model report fits the sample together with a reference sample. A fit that
// cannot be made (no model, a model of another gas or temperature, a fit that fails) is a named
// error on the report's page, never a distribution.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "desktop/calc/dft_calc.h"
#include "desktop/report/base_report.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_type.h"
#include "desktop/reporttypes/isotherm/dft_records.h"
#include "desktop/reporttypes/isotherm/dft_subreports.h"

class GAD;
class COptionTableBuilder;
class CRSGraphCurveData;
class CReportGraphData;
class CReportModel;
class CImportedPoreDataSetList;

enum EDFTText : unsigned {
    kTxtDftPoreName = 7392,
    kTxtDftEnergyName = 7393,
    kTxtDftDualName = 7445,
    kTxtDftTitleSuffix = 7398,
    kTxtDftErrorTitle = 8118,
    kTxtDftNoModels = 3351,
    kTxtDftModelMissing = 7381,
    kTxtDftNoKernel = 7382,
    kTxtDftKernelRange = 7383,
    kTxtDftGasMismatch = 7384,
    kTxtDftTemperatureMismatch = 7385,
    kTxtDftFitFailed = 7386,
    kTxtDftModelsApart = 7387,
    kTxtDftCategoryLine = 7404,
    kTxtDftModelLine = 7405,
    kTxtDftSmoothingLine = 7406,
    kTxtDftReferenceLine = 7414,
    kTxtDftReferenceModelLine = 7413,
    kTxtDftDeviationLine = 7464,
    kTxtDftVolumeBelow = 7490,
    kTxtDftVolumeTotal = 7491,
    kTxtDftAreaAbove = 7492,
    kTxtDftAreaTotal = 7493,
    kTxtDftAreaValue = 7494,
    kTxtDftVolumeValue = 7495,
    kTxtDftEnergyTotal = 7481,
    kTxtDftPoreResultTable = 7431,
    kTxtDftIsothermTable = 7400,
    kTxtDftEnergyResultTable = 7430,
    kTxtDftImportedVolume = 7568,
    kTxtDftImportedPerWidth = 7577,
};

class CDFTReportType : public CReportType {
public:
    static constexpr uint8_t kVersion = 3;

    explicit CDFTReportType(CCoordSubset* parent);
    ~CDFTReportType() override;
    // The reflected descriptions of the three DFT report types and their options, registered
    // once.
    static void RegisterDescriptions();

    // What the leaves answer.
    virtual bool HasPoreDistribution() const = 0;
    virtual bool IsDualModel() const = 0;
    virtual int GetModelCategory() const = 0;
    virtual int GetInteractiveTemplateId() const = 0;
    CStr GetDFTReportName() const { return GetReportName(); }

    CStr GetTitle() const override;
    bool IsCalculationReport() const override { return true; }
    void SetDefaults() override;
    uint8_t GetVersion() const override { return kVersion; }
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    void WriteOptionsXml(CParamXmlDoc& doc) const override;
    // As above, where the sample's adsorptive is known: options that name no model write the
    // model a report of that adsorptive takes.
    void WriteSampleOptionsXml(CParamXmlDoc& doc, const CStr& adsorptive) const override;
    CReportDataItemBase* AddOptionsSection(CReportTypeData& page, CReportModel& model,
                                           const CExportOptions& options,
                                           CReportDataItemBase* after) override;
    void EnableOverlays(bool on) override;
    int GetDataSetCount(const GADList& dataSets) const override;

    bool DoPlotReport(GADList& dataSets, int count) override;
    // One interactive editor: the fit with its smoothing sweep and the result graph.
    int GetInteractiveGraphCount() const override { return 1; }
    // The first graph's interactive editor, as the editors' library registers it.
    bool OpenInteractiveEditor(QWidget* parent, void* context, std::shared_ptr<GADList> dataSets,
                               int index) override;
    int GetSelectedOutputCount() const override;
    CStr GetDefaultTitle(int output) const override;
    CReportDataItemBase* GenerateReport(int output, CReportModel& model, CReportTypeData& section,
                                        GADList& dataSets, CReportDataItemBase* after) override;
    void GetResultValues(SReportResults& results, int dataSet) const override;

    // The input of one calculation for a data set, from the DFT report of the data set's own
    // sample.
    qvx::SDFTInput FillCalcInput(const GAD& dataSet) const;
    // The calculation of data set n of the last run; a failed one past the end.
    std::shared_ptr<qvx::CDFTCalc> GetCalc(size_t n) const;
    // The message of a calculation's error code for the model.
    static CStr GetErrorText(int code, const std::string& model, const qvx::SDFTModelHeader* file,
                             const GAD* dataSet);
    // The data check of the relative pressures the fit uses; true when it warns.
    bool CheckPressureCoverage(const GADList& dataSets, COptionTableBuilder* table) const;
    bool CalculateAndCheck(GADList& dataSets) override {
        return CheckPressureCoverage(dataSets, nullptr);
    }
    bool SupportsValidation() const override { return true; }
    // The check table of the validation report: the pressure-coverage rows, or the notice of a
    // calculation that failed.
    CReportDataItemBase* AddValidationTable(CReportTypeData& section, CReportModel& model,
                                            GADList& dataSets, CReportDataItemBase* after) override;

    // The interactive editor's calculation, one step per call of DoPlotReport while
    // `interactive` is set: the data sets' calculations first, then the smoothing sweep of the
    // first data set over the regularization's fifteen values.
    static constexpr size_t kSmoothingSteps = 15;
    bool IsCalculationComplete(const GADList& dataSets) const;
    bool IsNothingComputed() const { return calcs.empty() && smoothingCalcs.empty(); }
    void ClearCalcs();
    void DropLastSmoothingCalc();
    // The first data set's result becomes the sweep's calculation of the chosen smoothing when
    // the sweep has it and the result was made with another value.
    void UseSelectedSmoothing();
    // The sweep step whose smoothing is nearest the value (step 0 counts as 1e-6, since a
    // logarithmic axis cannot show 0); the chosen index when the sweep is empty.
    int FindNearestScanIndex(double value) const;
    size_t GetCalcCount() const { return calcs.size(); }
    size_t GetSmoothingCalcCount() const { return smoothingCalcs.size(); }

    // A result graph's curve of a calculation: x the widths (energies for the surface-energy
    // category), y the series of the graph kind; both columns empty for a kind without a series
    // or a series not as long as the widths.
    static void FillResultSeries(CRSGraphCurveData* curve, const qvx::CDFTCalc& calc, int kind);
    // The measured and fitted isotherm of a calculation between two point indexes (end
    // exclusive); the sample's own points first, then the reference sample's.
    static void FillMeasuredCurve(CRSGraphCurveData* curve, const qvx::CDFTCalc& calc, size_t from,
                                  size_t to);
    static void FillSampleMeasuredCurve(CRSGraphCurveData* curve, const qvx::CDFTCalc& calc);
    static void FillReferenceMeasuredCurve(CRSGraphCurveData* curve, const qvx::CDFTCalc& calc);
    static void FillFitCurve(CRSGraphCurveData* curve, const qvx::CDFTCalc& calc, size_t from,
                             size_t to);
    static void FillSampleFitCurve(CRSGraphCurveData* curve, const qvx::CDFTCalc& calc);
    static void FillReferenceFitCurve(CRSGraphCurveData* curve, const qvx::CDFTCalc& calc);

    // The dual-model reference sample's curve for the interactive editor: its points as x and y,
    // and in the use column 1 for a point inside the reference's pressure range and not left
    // out of this report, else 0. Answers the number of use values (0 without points).
    size_t FillReferenceCurve(CRSGraphCurveData* curve, CReportModel& model) const;
    // The pore distributions imported into the first data set's report options, drawn beside
    // the interactive result graph for comparison: two curves each (cumulative volume on the
    // first y axis, volume per width on the second) added after the graph's own curves, and
    // filled once the stepwise calculation is complete. Nothing without a result graph at
    // sub-report 2, for the surface-energy report, outside the interactive editor or with
    // imported data switched off.
    void AddImportedCurves(CReportModel& model, CReportGraphData& graph, const GADList& dataSets);
    void FillImportedCurves(CReportGraphData& graph, const GADList& dataSets) const;
    // The imported pore distributions of the first data set's report options; none when its
    // options keep none.
    static const CImportedPoreDataSetList* GetImportedDistributions(const GADList& dataSets);

    // The rows that describe the model and the fit, for the result tables.
    void AddModelRows(COptionTableBuilder& table, const qvx::CDFTCalc& calc) const;
    // "Standard deviation of fit" with the fit's deviation in the analyst's quantity unit.
    static CStr GetDeviationLine(const qvx::CDFTCalc& calc);
    // The totals table of the pore-size reports, and the total of the surface-energy report.
    CReportDataItemBase* AddPoreSummary(CReportTypeData& section, CReportModel& model,
                                        CReportDataItemBase* after, const qvx::CDFTCalc& calc,
                                        const CStr& title = CStr()) const;
    // The total area of a surface-energy calculation, titled where it stands alone (on the
    // summary page).
    CReportDataItemBase* AddEnergySummary(CReportTypeData& section, CReportModel& model,
                                          CReportDataItemBase* after, const qvx::CDFTCalc& calc,
                                          const CStr& title = CStr()) const;
    // The summary report's table of the first data set's calculation: the totals table under
    // the report's name, or the surface-energy total.
    CReportDataItemBase* AddSummaryTable(CReportTypeData& section, CReportModel& model,
                                         CReportDataItemBase* after) const;
    double GetTotalSurfaceArea() const;
    double GetTotalPoreVolume() const;
    // The selected sub-report at a position among the selected ones; null when none.
    CDFTSubReport* FindSelectedSubReport(int k) const;
    // The entry of the list at an index, as a DFT sub-report.
    CDFTSubReport* GetSubReport(size_t i) const;
    // The title the goodness-of-fit graph gives the reference sample's curves.
    CStr GetReferenceTitle() const;

    // Options.
    CDFTRegularization regularization;
    CDFTModelSpec modelSpec;
    CBaseReportList subReports;
    CStr dualSamplePath;
    CDFTModelSpec dualModelSpec;
    CPressureRange dualPressureRange;
    CDFTGoodnessVsSmoothing goodnessVsSmoothing;

    // The last run.
    DFTCalcList calcs;
    DFTCalcList smoothingCalcs;
    // The model the last run used for the sample (the options' own, or the one taken for
    // options that name none).
    qvx::SDFTModelHeader usedModel;
    bool errorPage = false;
    bool showSubReports = true;
    // The dual-model reference sample as the last reset found it: the points its isotherm
    // report uses (relative pressure, quantity adsorbed), one flag per adsorption point set
    // where this report leaves the point out, and its description.
    CXYPoints referencePoints;
    std::vector<uint16_t> referencePointFlags;
    CStr referenceDescription;

protected:
    // The sub-report list of the leaf: the pore list or the surface-energy list.
    void BuildPoreList();
    void BuildEnergyList();

private:
    bool DoPlotStep(GADList& dataSets, int count);
    // Empties the reference tables and, for the dual-model report, fills them from its
    // reference sample.
    void ResetReferenceTables(const GAD& first);
    // The imported distributions drawn beside the result graph, when they are.
    const CImportedPoreDataSetList* ImportedToDraw(const GADList& dataSets) const;
    CStr m_lastNotice;
    std::vector<CStr> m_overlayNotices;
};

class CDFTPoreSizeReportType : public CDFTReportType {
public:
    static constexpr uint16_t kCode = 118;
    static constexpr int kEditorTemplate = 5284;

    CDFTPoreSizeReportType() : CDFTPoreSizeReportType(nullptr) {}
    explicit CDFTPoreSizeReportType(CCoordSubset* parent);
    CStr GetClassName() const override { return CStr(u"CDFTPoreSizeReportType"); }
    CStr GetReportName() const override;
    uint16_t GetSubsetId() const override { return 328; }
    int GetEditorTemplateId() const override { return kEditorTemplate; }
    int GetInteractiveTemplateId() const override { return 5457; }
    uint16_t GetReportTypeCode() const override { return kCode; }
    std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset* parent) const override;
    bool HasPoreDistribution() const override { return true; }
    bool IsDualModel() const override { return false; }
    int GetModelCategory() const override { return 0; }
    // The first installed model whose name holds the plan's text; none keeps the reset model.
    void TakeMethodPlan(const SMethodReportPlan& plan) override;
};

class CDFTSurfaceEnergyReportType : public CDFTReportType {
public:
    static constexpr uint16_t kCode = 119;
    static constexpr int kEditorTemplate = 5285;

    CDFTSurfaceEnergyReportType() : CDFTSurfaceEnergyReportType(nullptr) {}
    explicit CDFTSurfaceEnergyReportType(CCoordSubset* parent);
    CStr GetClassName() const override { return CStr(u"CDFTSurfaceEnergyReportType"); }
    CStr GetReportName() const override;
    uint16_t GetSubsetId() const override { return 329; }
    int GetEditorTemplateId() const override { return kEditorTemplate; }
    int GetInteractiveTemplateId() const override { return 5457; }
    uint16_t GetReportTypeCode() const override { return kCode; }
    std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset* parent) const override;
    bool HasPoreDistribution() const override { return false; }
    bool IsDualModel() const override { return false; }
    int GetModelCategory() const override { return 1; }
};

class CDFTDualModelReportType : public CDFTReportType {
public:
    static constexpr uint16_t kCode = 125;
    static constexpr int kEditorTemplate = 5467;

    CDFTDualModelReportType() : CDFTDualModelReportType(nullptr) {}
    explicit CDFTDualModelReportType(CCoordSubset* parent);
    CStr GetClassName() const override { return CStr(u"CDFTDualModelReportType"); }
    CStr GetReportName() const override;
    uint16_t GetSubsetId() const override { return 340; }
    int GetEditorTemplateId() const override { return kEditorTemplate; }
    int GetInteractiveTemplateId() const override { return 5468; }
    uint16_t GetReportTypeCode() const override { return kCode; }
    std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset* parent) const override;
    bool HasPoreDistribution() const override { return true; }
    bool IsDualModel() const override { return true; }
    int GetModelCategory() const override { return 0; }
};
