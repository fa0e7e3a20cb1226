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

// What a column of the Dubinin tables shows: the code stored in each of the six column slots.
enum EDUBColumnEnum : uint16_t {
    DUB_COL_NONE = 0,
    DUB_COL_REL_PRESSURE = 1,
    DUB_COL_ABS_PRESSURE = 2,
    DUB_COL_QUANTITY = 3,
    DUB_COL_LOG_QUANTITY = 4,
    DUB_COL_TRANSFORMED = 5,
    DUB_COL_DISTRIBUTION = 6,  // the Astakhov table only
    DUB_COL_PORE_WIDTH = 7,    // the Astakhov table only
};

enum EDubininColumnText : unsigned {
    kTxtDubColumnName0 = 5635,   // 5635 + code: the names the column chooser offers
    kTxtDubHeadRelative = 5735,  // %s: the relative-pressure unit
    kTxtDubHeadAbsolute = 5736,  // %s: the pressure unit
    kTxtDubHeadQuantity = 5737,  // %s: the quantity unit
    kTxtDubHeadLogQuantity = 5740,
    kTxtDubHeadTransformed = 5741,   // %s: the unit of Po/P, %s: the exponent
    kTxtDubHeadDistribution = 5742,  // %s: the length unit
    kTxtDubHeadWidth = 5743,         // %s: the length unit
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

    // The names of the eight column codes in code order, as the column chooser offers them.
    static void GetColumnNames(std::vector<CStr>& list);
    // The heading of a column code in the Radushkevich table (exponent 2) or the Astakhov table
    // (the sample's fitted exponent); empty for a code no table knows.
    CStr GetColumnTitle(uint16_t code, bool radushkevich) const;
    // The Radushkevich table's slots from `columns`: the codes it can show packed from the first
    // slot on, the rest and the sixth slot empty.
    static std::array<uint16_t, 6> BuildRadushkevichColumns(const std::array<uint16_t, 6>& columns);
    // Fills the value vectors of the slots of both tables from the sample's results; false (with
    // a message) when the sample has fewer than two points.
    bool GenerateColumns();
    const std::array<std::vector<double>, 6>& ColumnValues(bool radushkevich) const {
        return radushkevich ? radushkevichValues : astakhovValues;
    }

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
    // The data table of one method under its results table.
    CReportDataItemBase* AddDataTable(bool radushkevich, CReportTypeData& section,
                                      CReportModel& model, CReportDataItemBase* after);
    bool GenerateColumn(std::vector<double>& out, uint16_t code, bool radushkevich) const;
    CReportDataItemBase* AddPlot(bool distribution, CReportTypeData& section, CReportModel& model,
                                 GADList& dataSets, CReportDataItemBase* after);

    std::vector<qvx::SDubininInput> inputs;
    std::vector<qvx::SDubininResult> results;
    std::vector<bool> valid;
    std::vector<bool> skipped;
    // The absolute pressures of the points of each data set, alongside its relative ones.
    std::vector<std::vector<double>> absolutePressures;
    std::array<uint16_t, 6> radushkevichColumns{};
    std::array<std::vector<double>, 6> astakhovValues, radushkevichValues;
    bool failed = false;
};
