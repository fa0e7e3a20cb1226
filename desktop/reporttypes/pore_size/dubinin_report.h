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
#include "desktop/core/formatted_value.h"
#include "desktop/records/data_container.h"
#include "desktop/report/report_type.h"
#include "desktop/reporttypes/shared/ads_parameters.h"
#include "desktop/reporttypes/shared/value_formats.h"

class GAD;
class COptionTableBuilder;
class CReportGraphData;
class CRSGraphAxisData;
class CRSGraphCurveData;

enum EDubininText : unsigned {
    kTxtDubReportName = 5626,
    kTxtDubErrorTitle = 5628,
    kTxtDubTitle = 5629,
    kTxtDubAstakhovTitle = 5705,
    kTxtDubRadushkevichTitle = 5706,
    kTxtDubRadushkevichIsoTitle = 5744,
    kTxtDubAstakhovIsoTitle = 5745,
    kTxtDubDistTitle = 5750,  // %s: the Astakhov exponent
    kTxtDubRadushkevichName = 6195,
    kTxtDubAstakhovName = 6198,
    kTxtDubTooFewPoints = 5754,
    kTxtDubSampleFailed = 5071,
    kTxtDubNoAffinity = 5773,

    // Rows of the results tables.
    kTxtDubArea = 5707,
    kTxtDubMeanWidth = 5708,
    kTxtDubMaxDistribution = 5710,
    kTxtDubModeWidth = 5711,
    kTxtDubEnergy = 5712,
    kTxtDubMicroporeVolume = 5713,
    kTxtDubSlope = 5714,
    kTxtDubIntercept = 5715,
    kTxtDubLogUnit = 7229,
    kTxtDubCorrelation = 5716,
    kTxtDubAffinity = 5717,
    kTxtDubExponentFitted = 5720,
    kTxtDubDensityFactor = 5723,
    kTxtDubCrossSection = 5724,
    kTxtDubCapacity = 5725,
    kTxtDubRadushkevichRange = 5726,
    kTxtDubAstakhovRange = 5727,
    kTxtDubExponent = 5730,
    kTxtDubDistHeading = 5731,
    kTxtDubUnitEnergy = 1082,
    kTxtDubUnitVolume = 1462,
    kTxtDubUnitArea = 1861,
    kTxtDubUnitCrossSection = 1043,

    // Axes of the plots.
    kTxtDubAxisTransformed = 5746,  // %s: the unit of Po/P, %s: the exponent
    kTxtDubAxisLogQuantity = 5747,
    kTxtDubAxisWidth = 5751,         // %s: the length unit
    kTxtDubAxisDistribution = 5752,  // %s: the length unit

    // The options header and its range check.
    kTxtDubRangeSpan = 8013,
    kTxtDubPassed = 1061,
    kTxtDubRangeNarrow = 8044,
    kTxtDubRangeNarrowNote = 8045,

    // The editor's result rows.
    kTxtDubNoResults = 5063,
    kTxtDubNoResultsValue = 5064,
    kTxtDubTooFewFitted = 5066,

    // The options report.
    kTxtDubOptAstakhov = 5660,
    kTxtDubOptRadushkevich = 5661,
    kTxtDubOptFitExponent = 5662,
    kTxtDubOptExponent = 5663,
    kTxtDubOptRangeLow = 5693,
    kTxtDubOptRangeHigh = 5694,
    kTxtDubOptAdsorbates = 5697,
    kTxtDubOptAdsorbateHead = 5700,
    kTxtDubOptAdsorptive = 5701,
    kTxtDubOptAffinity = 5702,
    kTxtDubOptTabular = 5630,
    kTxtDubOptIsoPlot = 5631,
    kTxtDubOptDistPlot = 5632,  // %s: the pore-dimension unit
    kTxtDubOptColumns = 6420,
    kTxtDubOptColumnSlot = 6421,  // 6421-6426
    kTxtDubOptIsoTitle = 5646,
    kTxtDubOptOverlay = 1909,
    kTxtDubOptAutoX = 1907,
    kTxtDubOptAutoY = 1908,
    kTxtDubOptRangeX = 1910,
    kTxtDubOptRangeY = 1911,
    kTxtDubOptFirstCurve = 1905,
    kTxtDubOptSecondCurve = 1906,
    kTxtDubOptTitle = 1912,
    kTxtDubOptUnitRelative = 5685,
    kTxtDubOptUnitSymbol = 5688,
    kTxtDubOptUnitLogQuantity = 7225,
    kTxtDubYes = 1480,
    kTxtDubNo = 1481,
};

// Which method runs, in `Flags`.
enum EDUBFlagEnum : unsigned { DUB_ASTAKHOV = 0, DUB_RADUSHKEVICH = 1, DUB_OPTIMISE_EXPONENT = 2 };
// Which outputs are produced, in `Reports`.
enum EDUBReportEnum : unsigned {
    DUB_TABULAR = 0,
    DUB_ISO_PLOT = 1,
    DUB_PORE_DIST_PLOT = 2,
    DUB_SUMMARY = 3
};
// The numbers of `Doubles`.
enum EDUBDoubleEnum : unsigned { DUB_EXPONENT = 0 };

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
    kTxtDubColumnName0 = 5635,    // 5635 + code: the names the column chooser offers
    kTxtDubColumnOption0 = 5680,  // 5680 + code: the names in the options report
    kTxtDubHeadRelative = 5735,   // %s: the relative-pressure unit
    kTxtDubHeadAbsolute = 5736,   // %s: the pressure unit
    kTxtDubHeadQuantity = 5737,   // %s: the quantity unit
    kTxtDubHeadLogQuantity = 5740,
    kTxtDubHeadTransformed = 5741,   // %s: the unit of Po/P, %s: the exponent
    kTxtDubHeadDistribution = 5742,  // %s: the length unit
    kTxtDubHeadWidth = 5743,         // %s: the length unit
};

// The six column slots of the Dubinin tables. Stored as the six codes; the values are filled
// while a table is built and never stored.
class CDUBColumnArray : public CDataContainer {
public:
    static constexpr size_t kCount = 6;

    CDUBColumnArray() { SetDefaults(); }
    void SetDefaults() override { codes = {2, 1, 3, 4, 5, 6}; }
    uint8_t GetVersion() const override { return 1; }
    uint32_t GetDataSize() const override { return 13; }
    // The codes are taken as they stand: a code no table knows shows as no column.
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    // An index past the last slot changes nothing (codes are unsigned, so never negative).
    void SetColumn(size_t index, uint16_t code) {
        if (index < kCount) codes[index] = code;
    }
    uint16_t GetColumn(size_t index) const { return index < kCount ? codes[index] : 0; }
    // The values of a slot; a slot past the last gives a spare vector.
    std::vector<double>& Values(size_t index) { return index < kCount ? values[index] : spare; }
    const std::vector<double>& Values(size_t index) const {
        return index < kCount ? values[index] : spare;
    }
    // The names of the eight column codes in code order, as the column chooser offers them.
    static void GetColumnNames(std::vector<CStr>& list);
    // The options-report table of the six slots; answers it.
    using CDataContainer::AddReportSection;
    CReportDataItemBase* AddReportSection(CReportTypeData& section, CReportModel& model, bool show,
                                          CReportDataItemBase* after) const;

    std::array<uint16_t, kCount> codes{};
    std::array<std::vector<double>, kCount> values;

private:
    std::vector<double> spare;
};

// The plot options of the transformed isotherms. A record of an older layout (version 1) kept a
// Radushkevich range after the plot options; it is read from there and never written.
class CDubXIsoPlotData : public qvx::CPlotData {
public:
    static constexpr uint8_t kIsoVersion = 2;

    CDubXIsoPlotData() = default;
    // The plot options only: the legacy range keeps what it holds.
    void SetDefaults() override { qvx::CPlotData::SetDefaults(); }
    // The complete record, its version byte first; false for a version it does not know or a
    // record cut short (the options are then as before).
    bool Read(CInStream& in);
    void Write(COutStream& out) const;
    // Including the version byte: that of the plot options.
    size_t GetDataSize() const override { return qvx::CPlotData::GetDataSize(); }
    CReportDataItemBase* AddReportSection(CReportTypeData& section, CReportModel& model, bool show,
                                          CReportDataItemBase* after) const;

    double legacyLow = 0.0001, legacyHigh = 0.05;
};

class CDubininReportType : public CReportType {
public:
    static constexpr uint16_t kCode = 109;
    static constexpr uint8_t kVersion = 5;
    // Records written by earlier builds of this program: their own layout, as version 5 and, with
    // the plots last, as version 6.
    static constexpr uint8_t kEarlierBuildVersion = 6;
    static constexpr size_t kSlots = 26;

    // The output kinds.
    enum EKind : int {
        kKindRadushkevichTable = 0,
        kKindAstakhovTable = 1,
        kKindRadushkevichPlot = 2,
        kKindAstakhovPlot = 3,
        kKindDistPlot = 4,
        kKindError = 5,
    };
    // The interactive editors, one per method.
    enum EFit { kFitRadushkevich = 0, kFitAstakhov = 1 };
    // The unit type of the distribution plot's values and of its fixed y range: a volume per
    // length of pore width, per the user's length unit.
    static const CUnitsType& DistributionUnit();

    CDubininReportType();
    explicit CDubininReportType(CCoordSubset* parent);

    // Report type proper.
    uint16_t GetSubsetId() const override { return 319; }
    int GetEditorTemplateId() const override { return 5165; }
    uint16_t GetReportTypeCode() const override { return kCode; }
    CStr GetReportName() const override;
    bool IsCalculationReport() const override { return true; }
    std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset* parent) const override;
    CReportDataItemBase* GenerateReport(int output, CReportModel& model, CReportTypeData& section,
                                        GADList& dataSets, CReportDataItemBase* after) override;
    bool IsAnyOutputSelected() const;
    bool IsAnyGraphSelected() const override { return IsAnyOutputSelected(); }
    CStr GetDefaultTitle(int output) const override;
    int GetInteractiveGraphCount() const override { return 2; }
    bool OpenInteractiveEditor(QWidget* parent, void* context, std::shared_ptr<GADList> dataSets,
                               int index) override;
    // The options header of the validation report: the not-generated notice, or a table with
    // the range-span row.
    CReportDataItemBase* AddOptionsHeader(CReportModel& model, CReportTypeData& section,
                                          GADList& dataSets, CReportDataItemBase* after);
    bool SupportsValidation() const override { return true; }
    CReportDataItemBase* AddValidationTable(CReportTypeData& section, CReportModel& model,
                                            GADList& dataSets,
                                            CReportDataItemBase* after) override {
        return AddOptionsHeader(model, section, dataSets, after);
    }
    bool CalculateAndCheck(GADList& dataSets) override;
    void SetSummaryFlag(bool on) override;
    std::unique_ptr<COldReportConverter> CreateOldConverter() override;
    bool DoPlotReport(GADList& dataSets, int count) override;

    // Options record.
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    uint8_t GetVersion() const override { return kVersion; }
    uint16_t CanReadVersion(uint8_t version) const override {
        return version == kEarlierBuildVersion ? 1 : 0;
    }
    // The options report: the options table and those of the columns and plots; answers the
    // last item.
    using CReportType::AddReportSection;
    CReportDataItemBase* AddReportSection(CReportTypeData& section, CReportModel& model, bool show,
                                          CReportDataItemBase* after) const;
    CReportDataItemBase* AddOptionsSection(CReportTypeData& section, CReportModel& model,
                                           const CExportOptions&,
                                           CReportDataItemBase* after) override {
        return AddReportSection(section, model, true, after);
    }

    // CReport.
    CStr GetClassName() const override { return CStr(u"DubininReportType"); }
    CStr GetTitle() const override;
    int GetSelectedOutputCount() const override;
    CStr GetReportName(int index) const;

    // The inputs of every data set, each taken with its own sample's Dubinin options; false when
    // a data set's sample has no Dubinin report or the sample's own data set too few points (a
    // data set of an overlay with too few points is skipped instead).
    bool PrepareDataSets(GADList& dataSets, int count);
    // Both fits of one data set as its own sample's options select them; true when every
    // selected fit succeeded.
    bool CalculateDataSet(const GAD& dataSet, const qvx::SDubininInput& in,
                          qvx::SDubininResult& result);

    int GetOutputKind(int output) const;
    CStr GetOutputTitle(int kind) const;
    double GetAffinity(const CStr& adsorptive) const;

    // Outputs.
    CReportDataItemBase* BuildRadushkevichTable(CReportModel& model, CReportTypeData& section,
                                                GADList& dataSets, CReportDataItemBase* after);
    CReportDataItemBase* BuildAstakhovTable(CReportModel& model, CReportTypeData& section,
                                            GADList& dataSets, CReportDataItemBase* after);
    CReportDataItemBase* BuildPlot(int kind, CReportModel& model, CReportTypeData& section,
                                   GADList& dataSets, CReportDataItemBase* after);
    void FillTransformedCurves(CRSGraphCurveData& curve, int kind, size_t dataSet) const;
    void FillPoreDistCurve(CRSGraphCurveData& curve, int kind, size_t dataSet) const;
    void SetAxisTitles(CRSGraphAxisData& x, CRSGraphAxisData& y, int kind) const;
    // The options header's row telling whether a fit range spans less than two decades; without
    // a table only the answer.
    bool AddRangeSpanRow(COptionTableBuilder* table) const;

    // Columns: the heading of a code in the Radushkevich table (exponent 2) or the Astakhov
    // table (the sample's fitted exponent); empty for a code the table does not know.
    CStr GetColumnTitle(uint16_t code, bool radushkevich) const;
    // The Radushkevich table's slots: the codes it can show packed from the first slot on, the
    // rest and the sixth slot empty.
    void BuildRadushkevichColumns();
    // Fills the value vectors of the slots of both tables from the sample's results; false (with
    // a message) when the sample has fewer than two points.
    bool GenerateColumns();

    // Interactive editor support.
    void BuildEditorGraph(CReportGraphData& graph, CReportModel& model, GADList& dataSets, int fit);
    void RefreshEditorGraph(CReportGraphData& graph, GADList& dataSets, int fit) const;
    void AddResultRows(COptionTableBuilder& table, int fit) const;
    // (-log10 p)^n with p raised to at least 1e-9; n is 2, or the sample's fitted Astakhov
    // exponent for the Astakhov axis.
    double TransformPressure(double p, bool astakhov) const;
    double UntransformX(double x, bool astakhov) const;
    // Stores a picked fit range (relative pressures).
    void SetFitRange(bool astakhov, double low, double high);

    const qvx::SDubininResult* GetResult(size_t dataSet) const;
    const qvx::SDubininInput* GetInput(size_t dataSet) const;
    bool AnyFailed() const { return failed; }
    bool IsSkipped(size_t dataSet) const { return dataSet < kSlots && skipped[dataSet] != 0; }
    // The summary values of the sample's calculation, 0 when it failed: the Astakhov micropore
    // area (m2/g) and volume (cm3/g), the Radushkevich micropore capacity and area.
    double GetAstakhovSurfaceArea() const;
    double GetAstakhovPoreVolume() const;
    double GetRadushkevichPoreVolume() const;
    double GetRadushkevichSurfaceArea() const;

    // The summary's switches of the two result groups: the options side follows `Reports`
    // (DUB_SUMMARY) on every read, the report side is set by SetSummaryFlag.
    static uint16_t RadushkevichSummarySwitch, RadushkevichSummarySelected;
    static uint16_t AstakhovSummarySwitch, AstakhovSummarySelected;

    // Stored options.
    std::array<uint16_t, 3> Flags{};
    std::array<uint16_t, 4> Reports{};
    std::array<double, 1> Doubles{};
    qvx::CPlotData PoreDistPlot;
    CDubXIsoPlotData IsoPlot;
    double RadushkevichLow = 0, RadushkevichHigh = 0, AstakhovLow = 0, AstakhovHigh = 0;
    CDUBColumnArray Columns;
    // Per adsorptive: value 0 its affinity coefficient (value 1 plays no part).
    AdsParameters AdsParams;

    // Kept while the program runs.
    CDUBColumnArray RadushkevichColumns;
    double LastExponent = 2;

private:
    void Construct();
    // The Astakhov exponent of the sample's results; 2 without results.
    double SampleExponent() const;
    // One of the two tables: the heading, the results rows, the data table.
    CReportDataItemBase* BuildTable(bool radushkevich, CReportModel& model,
                                    CReportTypeData& section, CReportDataItemBase* after);
    bool GenerateColumn(std::vector<double>& out, uint16_t code, bool radushkevich) const;
    // The reads of the stored layouts.
    uint16_t ReadCurrent(CInStream& in, uint8_t version);
    uint16_t ReadEarlierBuild(CInStream& in, bool withPlots);

    std::array<std::unique_ptr<qvx::SDubininInput>, kSlots> inputs;
    std::array<std::unique_ptr<qvx::SDubininResult>, kSlots> results;
    std::array<uint8_t, kSlots> valid{};
    std::array<uint8_t, kSlots> skipped{};
    // The absolute pressures of the points of each data set, alongside its relative ones.
    std::array<std::vector<double>, kSlots> absolutePressures;
    bool failed = false;
    CStr lastSampleHeading;
    std::array<CStr, kSlots - 1> overlayHeadings;
    CStr lastSuccessMessage;
};

// The reflected descriptions of the Dubinin records.
void RegisterDubininDescriptions();
