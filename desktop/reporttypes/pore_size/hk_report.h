// The Horvath-Kawazoe report type: the micropore-size distribution of the low-pressure part of
// the adsorption branch for a slit, cylinder or sphere pore model, from the physical parameters
// of the chosen adsorbent and of the sample's adsorptive.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "desktop/calc/hk_calc.h"
#include "desktop/calc/plot_data.h"
#include "desktop/report/report_type.h"
#include "desktop/reporttypes/surface_area/sa_values.h"

class COptionTableBuilder;
class CRSGraphAxisData;
class GAD;

enum EHKText : unsigned {
    kTxtHkTitle = 5789,
    kTxtHkName = 5791,
    kTxtHkCurveCumulative = 5797,
    kTxtHkCurveDifferential = 5798,
    kTxtHkErrorPage = 3070,  // after the name
    kTxtHkSecondCumulative = 5822,
    kTxtHkSecondDifferential = 5823,
    kTxtHkSecondSmoothDifferential = 5867,
    kTxtHkCumulativePlot = 5920,
    kTxtHkDifferentialPlot = 5921,
    kTxtHkAxisCumulative = 5922,
    kTxtHkAxisDifferential = 5923,
    kTxtHkAxisPoreWidth = 5924,
    kTxtHkAxisSmoothDifferential = 5925,
    kTxtHkSlit = 5824,
    kTxtHkCylinder = 5825,
    kTxtHkSphere = 5826,
    kTxtHkAdsorbent = 5833,
    kTxtHkAdsorptive = 5834,
    kTxtHkGeometry = 5848,
    kTxtHkMaxVolume = 5849,
    kTxtHkMaxVolumePressure = 5850,
    kTxtHkMedianWidth = 5851,
    kTxtHkTooFewPoints = 5930,
    kTxtHkNoTemperature = 5938,
    kTxtHkSearchFailed = 5854,
    kTxtHkNoPointInRange = 5855,
    kTxtHkTabularTitle = 5870,
    kTxtHkResultVolume = 5871,
    kTxtHkResultVolumePressure = 5872,
    kTxtHkResultMedianWidth = 5873,
    kTxtHkVolumeUnit = 1860,
    kTxtHkDescribeSlit = 5886,
    kTxtHkDescribeCylinder = 5887,
    kTxtHkDescribeSphere = 5890,
    kTxtHkColRelative = 5903,
    kTxtHkColAbsolute = 5904,
    kTxtHkColQuantity = 5905,
    kTxtHkColWidth = 5906,
    kTxtHkColCumVolume = 5910,
    kTxtHkColDvDw = 5911,
    kTxtHkColSmoothDvDw = 5926,
    kTxtHkInteractionUnit = 5012,
    kTxtHkDensityUnit = 5843,
    kTxtHkPressureRange = 5875,
    kTxtHkAdsorptiveDiameter = 5876,
    kTxtHkAdsorptiveZeroDiameter = 5880,
    kTxtHkAdsorbentDiameter = 5882,
    kTxtHkAdsorbentZeroDiameter = 5884,
    kTxtHkChenYangApplied = 5891,
    kTxtHkAdsorptiveDensity = 5892,
    kTxtHkAdsorptiveConstant = 5893,
    kTxtHkAdsorbentDensity = 5894,
    kTxtHkAdsorbentConstant = 5895,
    kTxtHkMonolayer = 5896,
    kTxtHkInteraction = 5900,
    kTxtHkDensityConversion = 5901,
    kTxtHkNoResultsLabel = 5063,
    kTxtHkNoResults = 5065,
    kTxtHkChenYangFewPoints = 5932,
    kTxtHkChenYangPoorFit = 5933,
    kTxtHkChenYangFull = 5934,
    kTxtHkChenYangUncorrected = 5935,
    kTxtHkChenYangHeld = 5936,
    kTxtHkWidthsStopped = 5937,
    kTxtHkCheckRange = 8013,
    kTxtHkCheckPassed = 1061,
    kTxtHkCheckAbove = 8042,
    kTxtHkCheckAboveNote = 8043,
    // The options report's listing.
    kTxtHkOptRangeLow = 5800,
    kTxtHkOptRangeHigh = 5801,
    kTxtHkOptDiameter = 5835,
    kTxtHkOptZeroDiameter = 5840,
    kTxtHkOptInteraction = 5841,
    kTxtHkOptDensity = 5842,
    kTxtHkOptPolarizability = 5844,
    kTxtHkOptSusceptibility = 5845,
    kTxtHkOptSmooth = 5846,
    kTxtHkOptChenYang = 5847,
    kTxtHkOptTabular = 5796,
    kTxtHkOptColumn = 6421,      // 6421-6426: the six columns
    kTxtHkOptColumnName = 5860,  // 5860 + column code
    kTxtHkOptSuffix = 3073,
    kTxtHkOptOverlay = 6385,
    kTxtHkOptOverlayKind = 5820,  // 5820 + what is drawn over a plot
};

// One physical-parameter set: a name and the five values.
struct SPhysParameter {
    std::string mnemonic;
    qvx::SHKParamValues values;
    bool operator==(const SPhysParameter& o) const {
        const auto& a = values;
        const auto& b = o.values;
        return mnemonic == o.mnemonic && a.diameterAngstrom == b.diameterAngstrom &&
               a.zeroEnergyDiameterAngstrom == b.zeroEnergyDiameterAngstrom &&
               a.densityPerCm2 == b.densityPerCm2 && a.polarizabilityCm3 == b.polarizabilityCm3 &&
               a.susceptibilityCm3 == b.susceptibilityCm3;
    }
};

// The adsorbent and adsorptive tables of the report, eight rows each, with the chosen adsorbent.
class CHKPhysicalParams {
public:
    CHKPhysicalParams() { SetDefaults(); }
    void SetDefaults();
    // The chosen adsorbent for a negative index, else that row (the default set past the end).
    const SPhysParameter& GetAdsorbent(int index = -1) const;
    // The adsorbent row at that index for changing it; the default row past the end.
    SPhysParameter& AdsorbentRow(size_t index);
    // The adsorptive set of that name (case-insensitive), or the built-in nitrogen set.
    const SPhysParameter& FindAdsorptive(const CStr& name) const;
    // The row of the adsorptive of that name (case-insensitive), -1 when none.
    int FindAdsorptiveRow(const std::string& name) const;
    // Writes the set into the row of its name, else into the first free row; -1 when neither is
    // there (the set is then not kept).
    int StoreAdsorptive(const SPhysParameter& set);
    // A set with the neutral constants a new row starts from.
    static SPhysParameter DefaultSet(const std::string& mnemonic);
    // The record: version 3, the adsorptive's name, the chosen adsorbent, then the two tables,
    // each version 1 with its count, a reserved word, its default row and its eight rows.
    // Versions 1 and 2 keep the name in 41 narrow bytes; version 1 holds one adsorbent set
    // instead of the table.
    static constexpr uint8_t kVersion = 3;
    void Write(COutStream& out) const;
    bool Read(CInStream& in);
    size_t GetDataSize() const;
    // The layout this program wrote before it kept the records above: names as a length and
    // narrow bytes, the two tables' rows without versions.
    bool ReadOwnLayout(CInStream& in);

    std::array<SPhysParameter, 8> adsorbents, adsorptives;
    // The rows a table answers past its end, kept as read so that a save writes them back.
    SPhysParameter adsorbentDefault = DefaultSet(""), adsorptiveDefault = DefaultSet("");
    uint16_t selectedAdsorbent = 0;
    std::string adsorptiveName = "N2";
};

class CHKReportType : public CReportType {
public:
    static constexpr uint16_t kCode = 108;
    // Versions 1-6 are the record's published layouts, written as version 6. Version 7, and a
    // version 6 whose physical parameters start with a name length, are layouts of this
    // program's own that earlier builds wrote; they keep reading.
    static constexpr uint8_t kVersion = 6;
    static constexpr uint8_t kOwnLayoutVersion = 7;
    enum EColumn : uint16_t {
        kColNone = 0,
        kColRelative = 1,
        kColAbsolute = 2,
        kColQuantity = 3,
        kColWidth = 4,
        kColCumVolume = 5,
        kColDvDw = 6,
    };
    enum { kKindTabular = 0, kKindCumulative = 1, kKindDifferential = 2, kKindError = 3 };
    // What a plot draws over the sample's own curve (0 nothing).
    enum HKOverlayEnum : uint16_t {
        NoOverlay = 0,
        OverlaySamples = 1,
        CumulativeVolume = 2,
        DifferentialVolume = 3,
        SlitModel = 4,
        CylinderModel = 5,
        SphereModel = 6,
        ImportedData = 7,
    };

    CHKReportType();
    explicit CHKReportType(CCoordSubset* parent);

    CStr GetClassName() const override { return CStr(u"HKReportType"); }
    CStr GetTitle() const override;
    CStr GetReportName() const override;
    int GetEditorTemplateId() const override { return 5140; }
    uint16_t GetReportTypeCode() const override { return kCode; }
    bool IsCalculationReport() const override { return true; }
    std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset* parent) const override;
    uint16_t GetSubsetId() const override { return 317; }
    uint8_t GetVersion() const override { return kVersion; }
    uint16_t CanReadVersion(uint8_t version) const override {
        return version == kOwnLayoutVersion ? 1 : 0;
    }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    // The options as XML parameters: the range, the pore model, the interaction parameter, the
    // chosen adsorbent's constants and those of the adsorptive named.
    void WriteOptionsXml(CParamXmlDoc& doc) const override;
    void WriteOptionsXml(CParamXmlDoc& doc, const CStr& adsorptive) const;
    void WriteSampleOptionsXml(CParamXmlDoc& doc, const CStr& adsorptive) const override {
        WriteOptionsXml(doc, adsorptive);
    }
    // The wizard's pore geometry and adsorbent set for a new method.
    void TakeMethodPlan(const SMethodReportPlan& plan) override;
    // The sample's adsorptive gets a parameter set of its own (neutral values) when the table
    // has none and room for one, and becomes the adsorptive of the listed parameters.
    void ApplyAdsorptive(const CStr& adsorptive) override;

    // The report settings of the second old sample-file layout; the others carry none.
    std::unique_ptr<COldReportConverter> CreateOldConverter() override;
    void SetSummaryFlag(bool on) override { HKSummarySelected = on ? 1 : 0; }
    // The program-wide HK summary switches: the options side is reportOutputs[3] of the last
    // record read, the report side is set by SetSummaryFlag.
    static uint16_t HKSummarySwitch, HKSummarySelected;

    bool DoPlotReport(GADList& dataSets, int count) override;
    // One interactive editor: the options beside a live graph of the first plot.
    int GetInteractiveGraphCount() const override { return 1; }
    bool OpenInteractiveEditor(QWidget* parent, void* context, std::shared_ptr<GADList> dataSets,
                               int index) override;
    int GetSelectedOutputCount() const override;
    int GetOutputKind(int output) const;
    CStr GetDefaultTitle(int output) const override;
    CReportDataItemBase* GenerateReport(int output, CReportModel& model, CReportTypeData& section,
                                        GADList& dataSets, CReportDataItemBase* after) override;

    // The calculation input of a data set, from the options stored in that data set's own
    // sample (this report's options when the sample has none).
    void FillCalcInput(qvx::SHKInput& input, const GAD& dataSet) const;
    qvx::CHKCalc Calculate(const GAD& dataSet) const;
    const qvx::CHKCalc& GetCalc(size_t dataSet) const;
    // The first data set calculated with another pore model (a CHKCalc::EPoreModel) for the plots
    // that draw it; null when no plot asked for that model in the last run. Whoever holds it keeps
    // it after the next run has replaced it.
    std::shared_ptr<const qvx::CHKCalc> GetComparisonCalc(int poreModel) const;
    bool GetColumnValues(std::vector<double>& out, uint16_t code, size_t dataSet) const;
    // One column of the data table as it is shown: widths and dV/dw in the user's length unit.
    // False for an unknown code or a data set whose calculation gave no distribution.
    bool FillColumn(std::vector<double>& list, uint16_t code, size_t dataSet) const;
    // The six column slots of the first data set; false when it has fewer than two points or
    // any slot cannot be filled.
    bool FillColumns(std::array<std::vector<double>, 6>& lists) const;
    CStr GetColumnTitle(uint16_t code) const;
    // The points of a distribution curve in the user's units: the widths against the cumulative
    // volumes or dV/dw per length. Empty when the calculation gave no distribution or the data
    // set of `checkIndex` failed.
    void GetCurvePoints(const qvx::CHKCalc& calc, size_t checkIndex, bool derivative,
                        std::vector<double>& xs, std::vector<double>& ys) const;
    // Axis titles of the plots: the pore width, the cumulative volume and dV/dw (smoothed when
    // the options smooth it), the lengths in the user's unit.
    static CStr GetWidthAxisTitle();
    CStr GetVolumeAxisTitle(bool derivative) const;
    // The title of the curve of the sample's other quantity on a plot's second y axis.
    CStr GetSecondCurveTitle(bool derivative) const;
    CStr GeometryText() const;
    // The pore model of the options (empty for an unknown one), with the Chen-Yang correction
    // when the calculation applied it, and a note when its widths stopped increasing.
    CStr GetCalcDescription(const qvx::CHKCalc& calc) const;
    // The summary values of the sample's calculation (0 when it failed): the largest cumulative
    // pore volume (cm3/g), the relative pressure where it is reached and the median pore width
    // (angstrom).
    double GetPoreVolume() const;
    // The incremental distribution of a data set: each width with the volume its interval adds
    // (the first the whole volume below it); named and empty when the volumes do not go one way.
    void GetResultValues(SReportResults& results, int dataSet) const override;
    // The check of the sample's report points: true when one lies at a relative pressure of 0.1
    // or more, where pores wider than micropores fill. The row goes into the table when one is
    // given.
    bool AddPressureCheckRow(GADList& dataSets, COptionTableBuilder* table) const;
    bool SupportsValidation() const override { return true; }
    bool CalculateAndCheck(GADList& dataSets) override;
    CReportDataItemBase* AddValidationTable(CReportTypeData& section, CReportModel& model,
                                            GADList& dataSets, CReportDataItemBase* after) override;
    // The options report's listing of this report's settings; returns the last table.
    CReportDataItemBase* AddOptionsSection(CReportTypeData& page, CReportModel& model,
                                           const CExportOptions& exportOptions,
                                           CReportDataItemBase* after) override;
    double GetMaxVolumePressure() const;
    double GetPoreWidth() const;

    // The interactive editor's graph: each data set's cumulative volume on the first y axis and
    // dV/dw on the second, two curves per data set in data-set order, then two per imported
    // distribution while the editor works with them.
    void BuildEditorGraph(CReportModel& model, CReportGraphData& graph, GADList& dataSets);
    void RefreshEditorGraph(CReportGraphData& graph, GADList& dataSets) const;
    static void SetEditorAxisTitles(CRSGraphAxisData* x, CRSGraphAxisData* y,
                                    CRSGraphAxisData* secondY);
    // The unit types of a plotted quantity (2 cumulative volume, 3 dV/dw): what its plot draws,
    // lists and takes as a fixed y range; dV/dw is per the user's length unit.
    static CUnitsTypeList PlotYUnits(uint16_t quantity);
    // The first results of the sample's calculation, or a line that it has none.
    void AddEditorResultRows(COptionTableBuilder& table) const;

    // Stored options.
    std::array<uint16_t, 4> reportOutputs{};  // tabular, cumulative plot, dV/dw plot, summary
    uint16_t enteredIP = 0;
    double enteredIPValue = 3.49e-43;
    uint16_t poreGeometry = qvx::CHKCalc::eSlit;
    uint16_t applyChenYang = 0;
    CHKPhysicalParams physParams;
    std::array<uint16_t, 6> columns{};
    std::array<uint16_t, 2> plotQuantity{};  // 2 cumulative volume, 3 dV/dw
    // Each plot's curves and axes (x the pore width in angstrom, y in cm3/g or cm3/g/A) and
    // what is drawn over it (0-7, texts 5820 + code; never the plotted quantity).
    std::array<qvx::CPlotData, 2> plotOptions;
    std::array<uint16_t, 2> plotOverlay{};
    uint16_t smoothDerivative = 0;

private:
    uint16_t ReadStored(CInStream& in);
    uint16_t ReadOwnLayout(CInStream& in);
    CReportDataItemBase* AddTabular(CReportTypeData& section, CReportModel& model,
                                    GADList& dataSets, CReportDataItemBase* after);
    CReportDataItemBase* AddPlot(int plot, CReportTypeData& section, CReportModel& model,
                                 GADList& dataSets, CReportDataItemBase* after);

    void PrepareComparisons(const GAD& first);
    // The results of the sample's calculation and the constants it used.
    void AddResultRows(COptionTableBuilder& table, const qvx::CHKCalc& calc) const;

    sa::CPlotStepNotes notes;
    std::vector<qvx::CHKCalc> calcs;
    // By pore model: slit, cylinder, sphere.
    std::array<std::shared_ptr<const qvx::CHKCalc>, 3> comparisonCalcs;
    std::vector<std::vector<double>> absolutePressures;
    bool hasMessages = false;
};
