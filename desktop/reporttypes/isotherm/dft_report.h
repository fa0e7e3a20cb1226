// The DFT pore-size report type: fits the adsorption isotherm with a kernel model from the
// program's model list and reports the pore-size distribution, its totals, and the cumulative
// and incremental pore-volume graphs. A fit that cannot be made (no model, a model of another
// gas or temperature, a fit that fails) is a named error on the report's page, never a
// distribution.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "desktop/calc/dft_calc.h"
#include "desktop/report/report_type.h"

class GAD;

enum EDFTText : unsigned {
    kTxtDftPoreName = 7392,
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
    kTxtDftModelLine = 7405,
    kTxtDftSmoothingLine = 7406,
    kTxtDftDeviationLine = 7464,
    kTxtDftVolumeBelow = 7490,
    kTxtDftVolumeTotal = 7491,
    kTxtDftAreaAbove = 7492,
    kTxtDftAreaTotal = 7493,
    kTxtDftAreaValue = 7494,
    kTxtDftVolumeValue = 7495,
    kTxtDftResultsTable = 7388,
    kTxtDftDistributionTable = 7390,
    kTxtDftCumulativeVolume = 7391,
    kTxtDftIncrementalVolume = 7394,
    kTxtDftColWidth = 7395,
    kTxtDftColIncVolume = 7399,
    kTxtDftColCumVolume = 7401,
    kTxtDftColIncArea = 7408,
    kTxtDftColCumArea = 7415,
};

class CDFTPoreSizeReportType : public CReportType {
public:
    static constexpr uint16_t kCode = 118;
    static constexpr int kEditorTemplate = 5284;
    enum EOutput { kResults = 0, kDistribution = 1, kCumulativeGraph = 2, kIncrementalGraph = 3 };

    CDFTPoreSizeReportType();
    explicit CDFTPoreSizeReportType(CCoordSubset* parent);

    CStr GetClassName() const override { return CStr(u"CDFTPoreSizeReportType"); }
    CStr GetTitle() const override;
    CStr GetReportName() const override;
    int GetEditorTemplateId() const override { return kEditorTemplate; }
    uint16_t GetReportTypeCode() const override { return kCode; }
    bool IsCalculationReport() const override { return true; }
    std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset* parent) const override;
    void SetDefaults() override;

    bool DoPlotReport(GADList& dataSets, int count) override;
    int GetSelectedOutputCount() const override;
    CStr GetDefaultTitle(int output) const override;
    CReportDataItemBase* GenerateReport(int output, CReportModel& model, CReportTypeData& section,
                                        GADList& dataSets, CReportDataItemBase* after) override;

    // The message of a calculation's error code for the model.
    static CStr GetErrorText(int code, const std::string& model, const qvx::SDFTModelHeader* file,
                             const GAD* dataSet);

    // Options: the model (its identity; an empty name takes the first pore-size model of the
    // list), the smoothing, and the outputs.
    qvx::SDFTModelHeader modelSpec;
    double smoothing = 0;
    std::array<uint16_t, 4> outputs{1, 1, 1, 1};

    // The last run.
    std::shared_ptr<qvx::CDFTCalc> calc;
    qvx::SDFTModelHeader usedModel;
    bool errorPage = false;
    bool showSubReports = true;

private:
    std::vector<int> PresentOutputs() const;
    CReportDataItemBase* AddResults(CReportTypeData& section, CReportModel& model,
                                    CReportDataItemBase* after);
    CReportDataItemBase* AddDistribution(CReportTypeData& section, CReportModel& model,
                                         CReportDataItemBase* after);
    CReportDataItemBase* AddGraph(CReportTypeData& section, CReportModel& model,
                                  CReportDataItemBase* after, bool cumulative);
    CStr m_lastNotice;
};
