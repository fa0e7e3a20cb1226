// The Dubinin report type: the micropore region of the adsorption isotherm by the
// Dubinin-Radushkevich method, the Dubinin-Astakhov method or both, with their results tables,
// the transformed isotherm plots and the Astakhov pore-size distribution.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "desktop/calc/dubinin_calc.h"
#include "desktop/calc/plot_data.h"
#include "desktop/report/report_type.h"
#include "desktop/reporttypes/shared/ads_parameters.h"

class GAD;

enum EDubininText : unsigned {
    kTxtDubName = 5626,
    kTxtDubTitle = 5628,
    kTxtDubTabular = 5629,
    kTxtDubIsoPlot = 5705,
    kTxtDubDistPlot = 5706,
    kTxtDubErrorPage = 5744,
    kTxtDubRadushkevich = 5745,
    kTxtDubAstakhov = 5750,
    kTxtDubTooFewRange = 5753,
    kTxtDubTooFewPoints = 5754,
    kTxtDubSampleFailed = 5071,
    kTxtDubExponentFailed = 5756,
    kTxtDubExponentRange = 5757,
    kTxtDubNoLine = 5770,
    kTxtDubNoAffinity = 5773,
    kTxtDubMicroporeVolume = 5774,
    kTxtDubCapacity = 5775,
    kTxtDubEnergy = 5776,
    kTxtDubArea = 5777,
    kTxtDubCorrelation = 5778,
    kTxtDubExponent = 5779,
    kTxtDubFitPoints = 5780,
    kTxtDubAxisLogX = 5781,
    kTxtDubAxisLogV = 5782,
    kTxtDubAxisWidth = 5783,
    kTxtDubAxisDist = 5784,
    kTxtDubFailed = 5785,
};

class CDubininReportType : public CReportType {
public:
    static constexpr uint16_t kCode = 109;
    // Version 6 adds the options of the two plots.
    static constexpr uint8_t kVersion = 6;
    enum { kAstakhov = 0, kRadushkevich = 1, kOptimiseExponent = 2 };
    enum { kTabular = 0, kIsoPlot = 1, kDistPlot = 2, kSummary = 3 };
    enum { kKindTabular = 0, kKindIsoPlot = 1, kKindDistPlot = 2, kKindError = 3 };

    CDubininReportType();
    explicit CDubininReportType(CCoordSubset* parent);

    CStr GetClassName() const override { return CStr(u"CDubininReportType"); }
    CStr GetTitle() const override;
    CStr GetReportName() const override;
    int GetEditorTemplateId() const override { return 5165; }
    uint16_t GetReportTypeCode() const override { return kCode; }
    bool IsCalculationReport() const override { return true; }
    std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset* parent) const override;
    uint16_t GetSubsetId() const override { return 319; }
    uint8_t GetVersion() const override { return kVersion; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    std::unique_ptr<COldReportConverter> CreateOldConverter() override;
    bool DoPlotReport(GADList& dataSets, int count) override;
    // The inputs of every data set, each taken with its own sample's Dubinin options; false when
    // a data set's sample has no Dubinin report or the sample's own data set too few points (a
    // data set of an overlay with too few points is skipped instead).
    bool PrepareDataSets(GADList& dataSets, int count);
    // Both fits of one data set as its own sample's options select them; true when every
    // selected fit succeeded.
    bool CalculateDataSet(const GAD& dataSet, const qvx::SDubininInput& in,
                          qvx::SDubininResult& result);
    int GetSelectedOutputCount() const override;
    int GetOutputKind(int output) const;
    CStr GetDefaultTitle(int output) const override;
    CReportDataItemBase* GenerateReport(int output, CReportModel& model, CReportTypeData& section,
                                        GADList& dataSets, CReportDataItemBase* after) override;

    double GetAffinity(const CStr& adsorptive) const;

    // The interactive editors, one per method: 0 Radushkevich, 1 Astakhov.
    enum EMode { kModeRadushkevich = 0, kModeAstakhov = 1 };
    int GetInteractiveGraphCount() const override { return 2; }
    bool OpenInteractiveEditor(QWidget* parent, void* context, std::shared_ptr<GADList> dataSets,
                               int index) override;
    // The transformed axis of a method: x = (-log10 p)^k with p raised to at least 1e-9, k = 2
    // for Radushkevich and the last Astakhov exponent (2 before any) for Astakhov.
    double PressureToPlotX(double relativePressure, int mode) const;
    double PlotXToPressure(double x, int mode) const;
    double TransformExponent(int mode) const;
    // Stores a method's fit range (relative pressures, taken in order); a range outside 0 to 1
    // is refused.
    void SetFitRange(double low, double high, int mode);
    qvx::SDubininInput MakeInput(const GAD& dataSet) const;
    const qvx::SDubininResult* GetResult(size_t dataSet) const;
    bool AnyFailed() const { return failed; }
    // The summary values of the sample's calculation, 0 when it failed: the Astakhov micropore
    // area (m2/g) and volume (cm3/g), the Radushkevich micropore capacity (cm3/g STP) and area.
    double GetAstakhovSurfaceArea() const;
    double GetAstakhovPoreVolume() const;
    double GetRadushkevichPoreVolume() const;
    double GetRadushkevichSurfaceArea() const;

    // Stored options.
    std::array<uint16_t, 3> flags{};
    std::array<uint16_t, 4> reports{};
    double fixedExponent = 2;
    double drLow = 0.0001, drHigh = 0.05, daLow = 0.0001, daHigh = 0.05;
    std::array<uint16_t, 6> columns{};
    // Per adsorptive: value 0 its affinity coefficient (value 1 is not kept).
    AdsParameters adsorbates;
    double lastExponent = 2;
    // The transformed-isotherm plot (x the transformed pressure, y log10 of the quantity) and the
    // Astakhov distribution plot (x the pore width in angstrom, y the distribution).
    qvx::CPlotData isoPlot, distPlot;

private:
    CReportDataItemBase* AddTabular(CReportTypeData& section, CReportModel& model,
                                    CReportDataItemBase* after);
    CReportDataItemBase* AddPlot(bool distribution, CReportTypeData& section, CReportModel& model,
                                 GADList& dataSets, CReportDataItemBase* after);

    std::vector<qvx::SDubininInput> inputs;
    std::vector<qvx::SDubininResult> results;
    std::vector<bool> valid;
    std::vector<bool> skipped;
    bool failed = false;
};
