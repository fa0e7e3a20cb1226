// The isotherm report type: the measured isotherm of a sample and of its overlay samples as a
// table of the points and up to five plots (quantity adsorbed against relative or absolute
// pressure, each on a linear and on a logarithmic axis, and the pressure-composition plot), with
// a check of the measured data whose failure puts a warning above every page.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "desktop/calc/plot_data.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_type.h"

class GAD;
class COptionTableBuilder;

enum EIsothermText : unsigned {
    kTxtIsoName = 5488,
    kTxtIsoTableTitle = 5489,
    kTxtIsoTitle = 5517,
    kTxtIsoErrorSuffix = 3070,
    kTxtIsoColRelative = 5490,
    kTxtIsoColAbsolute = 7610,
    kTxtIsoColQuantity = 7611,
    kTxtIsoColElapsed = 7612,
    kTxtIsoColInterval = 7613,
    kTxtIsoColPo = 7614,
    kTxtIsoColWeight = 8126,
    kTxtIsoAxisRelative = 5500,
    kTxtIsoAxisQuantity = 5503,
    kTxtIsoAxisAbsolute = 8121,
    kTxtIsoAxisPressure = 5515,
    kTxtIsoAxisWeight = 5516,
    kTxtIsoAdsorption = 5506,
    kTxtIsoDesorption = 5507,
    kTxtIsoPlotLinearRel = 7615,
    kTxtIsoPlotLogRel = 7616,
    kTxtIsoPlotLinearAbs = 8122,
    kTxtIsoPlotComposition = 8123,
    kTxtIsoPlotLogAbs = 8124,
    kTxtIsoNoAdsorption = 8147,
    kTxtIsoFirstFailed = 5071,
    kTxtIsoNoFactor = 5483,
    kTxtIsoOverlaysNotDrawn = 9593,
    kTxtIsoNegativePressure = 5484,
    kTxtIsoTemperatureShift = 5485,
    kTxtIsoNoCompressibility = 5486,
    kTxtIsoCheckPassed = 1061,
    kTxtIsoFreeSpace = 6730,
    kTxtIsoFreeSpaceSmall = 7992,
    kTxtIsoFreeSpaceSmallNote = 7993,
    kTxtIsoFreeSpaceLarge = 7994,
    kTxtIsoFreeSpaceLargeNote = 7995,
    kTxtIsoPoOutOfRange = 7996,
    kTxtIsoPoUnstable = 7997,
    kTxtIsoPoUnstableNote = 7998,
    kTxtIsoNotMonotonic = 7999,
    kTxtIsoNotMonotonicNote = 8000,
    kTxtIsoDesorptionStrays = 8001,
    kTxtIsoDesorptionStraysNote = 8002,
    kTxtIsoAdsorptionLabel = 1859,
    kTxtIsoQuantityLabel = 7053,
    kTxtIsoOptTabular = 7041,
    kTxtIsoOptLinearRel = 7043,
    kTxtIsoOptAdsorption = 7044,
    kTxtIsoOptDesorption = 7045,
    kTxtIsoOptLogRel = 7046,
    kTxtIsoOptElapsed = 7047,
    kTxtIsoOptInterval = 7050,
    kTxtIsoOptLinearAbs = 7051,
    kTxtIsoOptLogAbs = 7052,
    kTxtIsoOptComposition = 7055,
    kTxtIsoOptBasis = 7054,
    kTxtIsoOptEnteredArea = 7058,
    kTxtIsoOptBetArea = 7059,
    kTxtIsoOptPerMass = 7060,
};

// What the outputs need of one data set: its selected points of both branches (adsorption
// first) by relative and by absolute pressure, and how many belong to each branch.
struct SIsothermDataSet {
    CXYPoints relative, absolute;
    uint16_t adsorptionCount = 0, desorptionCount = 0, desorptionStart = 0;
    bool multiCycle = false;
    bool hasAdsorption = false;
};

class CIsothermReportType : public CReportType {
public:
    static constexpr uint16_t kSubsetId = 313;
    static constexpr int kEditorTemplate = 5159;
    static constexpr uint8_t kVersion = 7;
    static constexpr int kMaxDataSets = 26;

    enum EBranch { kAdsorptionBranch = 0, kDesorptionBranch = 1 };
    enum EOutput {
        kTabular = 0,
        kLinearRelative = 1,
        kLogRelative = 2,
        kLinearAbsolute = 3,
        kLogAbsolute = 4,
        kPressureComposition = 5
    };
    enum ETabular { kElapsedTime = 0, kInterval = 1, kWeightPercent = 2 };
    enum EBasis { kPerMass = 0, kPerBETArea = 1, kPerEnteredArea = 2 };
    // What the x axis of the interactive editor's graphs shows.
    enum EInterPlotType { kRelativePressure = 0, kAbsolutePressure = 1, kInterWeightPercent = 2 };
    // Plot kinds: what x and y show and how.
    enum EPlotKind {
        kKindLogRelative = 0,
        kKindLinearRelative = 1,
        kKindLogAbsolute = 2,
        kKindLinearAbsolute = 3,
        kKindComposition = 4
    };

    CIsothermReportType();
    explicit CIsothermReportType(CCoordSubset* parent);

    CStr GetClassName() const override { return CStr(u"IsothermReportType"); }
    CStr GetTitle() const override;
    CStr GetReportName() const override;
    int GetEditorTemplateId() const override { return kEditorTemplate; }
    uint16_t GetReportTypeCode() const override { return kCodeIsotherm; }
    bool IsCalculationReport() const override { return false; }
    std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset* parent) const override;
    // The converter of the report settings of the three old sample layouts.
    std::unique_ptr<COldReportConverter> CreateOldConverter() override;
    // The settings an older instrument family's record implies; `relative` is its byte 472,
    // which also says whether it drew relative pressures at all.
    void ApplyOldFamilyDefaults(uint8_t relative);
    void ImportOldIsothermSettings(const CLegacyRecord& record) override;

    uint16_t GetSubsetId() const override { return kSubsetId; }
    uint8_t GetVersion() const override { return kVersion; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    CReportDataItemBase* AddOptionsSection(CReportTypeData& page, CReportModel& model,
                                           const CExportOptions& exportOptions,
                                           CReportDataItemBase* after) override;

    bool IsAnyGraphSelected() const override;
    bool DoPlotReport(GADList& dataSets, int count) override;
    // Its interactive editor, as the editors' library registers it; none opens without a summary
    // report in the sample's report list.
    int GetInteractiveGraphCount() const override { return 1; }
    bool OpenInteractiveEditor(QWidget* parent, void* context, std::shared_ptr<GADList> dataSets,
                               int index) override;
    int GetSelectedOutputCount() const override;
    CStr GetDefaultTitle(int output) const override;
    CReportDataItemBase* GenerateReport(int output, CReportModel& model, CReportTypeData& section,
                                        GADList& dataSets, CReportDataItemBase* after) override;

    // The factor applied to every quantity of data set n; false when it cannot be had.
    bool GetQuantityFactor(const GADList& dataSets, size_t n, double& factor) const;
    double GetMolecularWeight(const GADList& dataSets, size_t n) const;

    // The data check of the first data set: each check true when it fails, with a row in the
    // table when one is given.
    bool SupportsValidation() const override { return true; }
    bool CalculateAndCheck(GADList& dataSets) override;
    CReportDataItemBase* AddValidationTable(CReportTypeData& section, CReportModel& model,
                                            GADList& dataSets, CReportDataItemBase* after) override;
    bool CheckFreeSpace(const GADList& dataSets, COptionTableBuilder* table) const;
    bool CheckPo(const GADList& dataSets, COptionTableBuilder* table) const;
    bool CheckMonotonic(const GADList& dataSets, COptionTableBuilder* table) const;
    bool CheckDesorption(const GADList& dataSets, COptionTableBuilder* table) const;
    // The desorption tolerances (cm3 STP) of the instrument family that wrote the file.
    static void DesorptionTolerances(const CStr& family, double& a, double& b, double& c);

    // Stored options.
    std::array<qvx::CPlotData, 5> plotOptions;
    std::array<uint16_t, 2> isothermBranches{1, 1};
    std::array<uint16_t, 6> reportOutputs{1, 1, 1, 1, 1, 1};
    std::array<uint16_t, 3> tabularOptions{1, 0, 0};
    uint16_t quantityBasis = kPerMass;
    double enteredSurfaceArea = 1.0;
    double molecularWeight = 28.01;
    uint16_t interactivePlotType = 0;

    // Run-time state.
    bool hasMessages = false;
    std::array<bool, kMaxDataSets> skipDataSet{};
    bool anyBranchShown = false;
    bool readFromOldVersion = false;
    std::array<std::unique_ptr<SIsothermDataSet>, kMaxDataSets> caches;

private:
    // The outputs present, in order, by their output number (-1 the message page).
    std::vector<int> PresentOutputs() const;
    SIsothermDataSet MakeDataSet(const GAD& dataSet) const;
    CReportDataItemBase* AddTable(CReportTypeData& section, CReportModel& model, GADList& dataSets,
                                  CReportDataItemBase* after);
    CReportDataItemBase* AddPlot(CReportTypeData& section, CReportModel& model, GADList& dataSets,
                                 CReportDataItemBase* after, const qvx::CPlotData& plot, int kind);
    void AddBranchCurve(CReportGraphData& graph, CRSGraphCurveData** link, bool adsorption,
                        bool single, CReportModel& model, const GAD& dataSet,
                        const SIsothermDataSet& cache, int color, int marker, int style,
                        double factor, double molWeight, int kind);

    CStr m_lastPrimaryNote;
    std::array<CStr, 25> m_overlayNotes;
    CStr m_lastQuietNote;
};
