// The BJH and Dollimore-Heal report types: the pore-size distribution of one isotherm branch with
// its tabular report (a column set over the calculated intervals or a fixed pore table) and six
// plots of cumulative and differential pore volume and area against pore diameter. The four types
// share one options record and all the report logic; the leaves only say which method and branch.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "desktop/calc/bjh_calc.h"
#include "desktop/calc/plot_data.h"
#include "desktop/calc/thickness_function.h"
#include "desktop/core/formatted_value.h"
#include "desktop/report/report_type.h"
#include "desktop/reporttypes/shared/ads_parameters.h"
#include "desktop/reporttypes/shared/thickness_equation.h"

class GAD;
class COptionTableBuilder;

// A pore diameter in the user's pore-dimension unit (stored in angstrom).
QVX_DECLARE_VALUE_CLASS(DPoreSize, double)

enum EBJHText : unsigned {
    kTxtBjhAdTitle = 5218,
    kTxtBjhDesTitle = 5219,
    kTxtBjhAdName = 5221,
    kTxtBjhDesName = 5223,
    kTxtBjhMethod = 5240,
    kTxtBjhAdBranch = 5241,
    kTxtBjhDesBranch = 5242,
    kTxtDhAdName = 7831,
    kTxtDhDesName = 7833,
    kTxtDhAdTitle = 7836,
    kTxtDhDesTitle = 7837,
    kTxtDhMethod = 7839,
    kTxtDhAdBranch = 7840,
    kTxtDhDesBranch = 7841,
    kTxtBjhTabularTitle = 5432,
    kTxtBjhCumVolumeTitle = 5433,
    kTxtBjhDvDdTitle = 5434,
    kTxtBjhDvDlogTitle = 5435,
    kTxtBjhCumAreaTitle = 5436,
    kTxtBjhDaDdTitle = 5437,
    kTxtBjhDaDlogTitle = 5440,
    kTxtBjhRangeRow = 5444,
    kTxtBjhFractionRow = 5446,
    kTxtBjhFactorRow = 5447,
    kTxtBjhLargestFirst = 5448,
    kTxtBjhDensityRow = 5450,
    kTxtBjhColAverage = 5452,
    kTxtBjhColIncVolume = 5453,
    kTxtBjhColCumVolume = 5454,
    kTxtBjhColDvDd = 5455,
    kTxtBjhColDvDdSmooth = 5456,
    kTxtBjhColDvDlog = 5457,
    kTxtBjhSmallestFirst = 5459,
    kTxtBjhColDvDlogSmooth = 5460,
    kTxtBjhColIncArea = 5461,
    kTxtBjhColCumArea = 5462,
    kTxtBjhColDaDd = 5463,
    kTxtBjhColDaDdSmooth = 5464,
    kTxtBjhColDaDlog = 5465,
    kTxtBjhColDaDlogSmooth = 5466,
    kTxtBjhColPressure = 5467,
    kTxtBjhColRange = 5470,
    kTxtBjhAxisDiameter = 5475,
    kTxtBjhYCumVolume = 5476,
    kTxtBjhYDvDd = 5455,
    kTxtBjhYDvDlog = 5457,
    kTxtBjhYCumArea = 5477,
    kTxtBjhYDaDd = 5463,
    kTxtBjhYDaDlog = 5465,
    kTxtBjhCorrStandard = 5480,
    kTxtBjhCorrKjs = 5481,
    kTxtBjhCorrFaas = 5482,
    kTxtBjhTooFewPoints = 5533,
    kTxtBjhTooFewMonotonic = 5534,
    kTxtBjhPrimaryFailed = 5535,
    kTxtBjhOverlayFailed = 5536,
    kTxtBjhNoPore = 5537,
    kTxtBjhNoPoreInRange = 5538,
    kTxtBjhBadFactor = 5539,
    kTxtBjhBadDensity = 5540,
    kTxtBjhNoThickness = 5541,
    kTxtBjhSkipped = 5542,
    kTxtBjhErrorTitle = 5543,
    kTxtBjhPlotCurve = 5544,
    kTxtBjhNoIntervals = 5545,
    kTxtOverlayName0 = 5320,  // 5320 + code: the distribution codes' names
    kTxtBjhTabularItem = 5270,
    kTxtDhTabularItem = 7850,
    kTxtListMinDiameter = 5360,
    kTxtListMaxDiameter = 5361,
    kTxtListFraction = 5362,
    kTxtListColumn0 = 5380,  // 5380 + column code
    kTxtListAdsorbateHeading = 5523,
    kTxtListAdsorbateLabel = 5524,
    kTxtListAdsorbateUnit = 5525,
    kTxtListTableAt = 5526,
    kTxtListFixedSizes = 5527,
    kTxtListIntervals = 5530,
    kTxtListSmooth = 5531,
    kTxtListCumulation = 5532,
    kTxtListPlotOptions = 3073,
    kTxtListOverlay = 6385,
    kTxtListColumns = 6420,
    kTxtListColumnSlot = 6421,  // 6421-6426
    kTxtThickHalsey = 5041,
    kTxtThickHarkinsJura = 5040,
    kTxtThickCarbon = 5047,
    kTxtThickBroekhoff = 5048,
    kTxtThickUser = 5049,
    kTxtThickKjs = 5050,
    kTxtCheckBranchTop = 8013,
    kTxtCheckBranchTopLow = 8031,  // %s: the method
    kTxtCheckBranchTopLowNote = 8032,
    kTxtCheckSmallPores = 8033,
    kTxtCheckSmallPoresNote = 8034,
    kTxtCheckCarbon = 6394,
    kTxtCheckCarbonUsed = 8035,
    kTxtCheckCarbonUsedNote = 8036,
    kTxtCheckClosure = 8039,
    kTxtCheckClosureFound = 8040,
    kTxtCheckClosureNote = 8041,
};

// The options of one of the six plots.
struct SBJHPlot {
    // The two curve-style flags and the overlay switch of the stored plot options, kept as read.
    uint16_t showFirst = 1, showSecond = 1, overlaysFlag = 0;
    uint16_t xAuto = 1, yAuto = 1, linearX = 0;
    // 0 nothing, 1 the overlay samples, 2-7 a second distribution of the sample on a second axis,
    // 8 the imported pore distributions.
    uint16_t overlay = 0;
    uint16_t plotType = 2;  // 2-7: which distribution the plot shows
    double xLow = 17, xHigh = 3000, yLow = 0, yHigh = 1;
    bool operator==(const SBJHPlot&) const = default;
};

class CBJHBaseReportType : public CReportType {
public:
    // Versions 1-8 are the record's published layouts, written as version 8. Version 9 is a
    // layout of this program's own that earlier builds wrote; it keeps reading.
    static constexpr uint8_t kVersion = 8;
    static constexpr uint8_t kOwnLayoutVersion = 9;
    static constexpr int kMaxDataSets = 26;
    enum EColumn : uint16_t {
        kColNone = 0,
        kColAverage = 1,
        kColIncVolume = 2,
        kColCumVolume = 3,
        kColDvDd = 4,
        kColDvDlog = 5,
        kColIncArea = 6,
        kColCumArea = 7,
        kColDaDd = 8,
        kColDaDlog = 9,
        kColPressure = 10,
        kColRange = 11,
    };
    // Output kinds: 0 the tabular report, 1-6 the six plots, 7 the error page.
    enum { kKindTabular = 0, kKindError = 7 };
    static constexpr int kOutputFlags = 8;  // [0] tabular, [1]-[6] plots, [7] summary

    CBJHBaseReportType();
    explicit CBJHBaseReportType(CCoordSubset* parent);

    // The method and branch of a leaf.
    virtual unsigned GetBranchNameId() const = 0;
    virtual CStr GetMethodName() const = 0;
    virtual bool IsAdsorptionBranch() const = 0;
    virtual bool IsBJHMethod() const = 0;
    virtual double GetPoreFraction() const { return poreFraction; }

    bool IsCalculationReport() const override { return true; }
    uint8_t GetVersion() const override { return kVersion; }
    uint16_t CanReadVersion(uint8_t version) const override {
        return version == kOwnLayoutVersion ? 1 : 0;
    }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    bool IsAnyGraphSelected() const override;
    // The options as XML parameters (the BJH method only); the adsorbate property factor is
    // that of the adsorptive named.
    void WriteOptionsXml(CParamXmlDoc& doc) const override;
    void WriteOptionsXml(CParamXmlDoc& doc, const CStr& adsorptive) const;
    void WriteSampleOptionsXml(CParamXmlDoc& doc, const CStr& adsorptive) const override {
        WriteOptionsXml(doc, adsorptive);
    }
    // The incremental distribution of a data set: the lower boundary of each interval and its
    // incremental pore volume.
    void GetResultValues(SReportResults& results, int dataSet) const override;
    // The listing of the options in the options report: the method's settings, then the tabular
    // report's and each selected plot's.
    CReportDataItemBase* AddOptionsSection(CReportTypeData& page, CReportModel& model,
                                           const CExportOptions& exportOptions,
                                           CReportDataItemBase* after) override;
    // The BJH leaves convert the report settings of older sample files; Dollimore-Heal has none.
    std::unique_ptr<COldReportConverter> CreateOldConverter() override;
    // The report side of the program-wide BJH summary switches, for both branches.
    void SetSummaryFlag(bool on) override;

    bool DoPlotReport(GADList& dataSets, int count) override;
    // One interactive editor: the options beside the distribution, where the range is picked.
    int GetInteractiveGraphCount() const override { return 1; }
    bool OpenInteractiveEditor(QWidget* parent, void* context, std::shared_ptr<GADList> dataSets,
                               int index) override;
    // The data checks that make a result doubtful: a branch that stops short of the large pores,
    // adsorption points in the region where the hysteresis loop closes, a smallest pore below
    // the model's reach, and the carbon-black thickness curve.
    CReportDataItemBase* AddValidationTable(CReportTypeData& section, CReportModel& model,
                                            GADList& dataSets, CReportDataItemBase* after) override;
    bool CalculateAndCheck(GADList& dataSets) override;
    bool SupportsValidation() const override { return true; }
    // A new method's BJH branches report the outputs the plan names; Dollimore-Heal keeps its
    // reset options.
    void TakeMethodPlan(const SMethodReportPlan& plan) override;
    int GetSelectedOutputCount() const override;
    int GetOutputKind(int output) const;
    CStr GetDefaultTitle(int output) const override;
    CReportDataItemBase* GenerateReport(int output, CReportModel& model, CReportTypeData& section,
                                        GADList& dataSets, CReportDataItemBase* after) override;

    // The calculation of one data set with the options of its own sample.
    qvx::CBJHCalc Calculate(const GAD& dataSet) const;
    const qvx::CBJHCalc& GetResult(size_t dataSet) const;
    bool AnyFailed() const { return anyFailed; }
    // The values of one column for one data set in display units; false when the data set's
    // calculation failed or the code is unknown.
    bool GetColumnValues(std::vector<double>& out, uint16_t code, size_t dataSet) const;
    CStr GetColumnTitle(uint16_t code) const;
    CStr GetOutputTitle(int kind) const;
    CStr GetYAxisTitle(int yIndex) const;
    // The name of a distribution code (0-8, as a plot's overlay or plotted variable); the
    // differential and area-per-size codes name the pore-dimension unit.
    static CStr GetOverlayName(uint16_t code);
    static constexpr uint16_t kOverlayImported = 8;
    // The unit types of a plotted variable's values (2-7): what its plot draws, lists and takes
    // as a fixed y range. The densities are per unit of the pore dimension in the user's length
    // unit, converted by the inverse of the length and dimension factors.
    static CUnitsTypeList PlotYUnits(uint16_t code);
    // The thickness equation selected by the options, or none.
    const qvx::CThicknessFunction* GetSelectedThicknessFunction() const;
    // The saved thickness curve of a type code (0-5, CThicknessFunction::EType); past the end
    // the Harkins and Jura curve.
    Equation& EquationAt(size_t type);
    const Equation& EquationAt(size_t type) const;
    double GetAdsorbateFactor(const CStr& adsorptive) const;
    double GetPoreWidthAtPressure(double x, const CStr& adsorptive) const;
    double GetCumulativePoreVolume() const;
    double GetCumulativeSurfaceArea() const;
    double GetAveragePoreDiameter() const;
    void SetPoreDiameterRange(double minimum, double maximum);

    // Stored options.
    uint16_t thicknessCurve = qvx::CThicknessFunction::eHarkinsJura;
    HalseyEquation halsey;
    HarkinsEquation harkins;
    CCarbonEquation carbon;
    BroekhoffDeBoerEquation broekhoff;
    UserDefinedEquation reference;
    KrukJaroniecSayariEquation kruk;
    double minDiameter = 17, maxDiameter = 3000, poreFraction = 0;
    std::array<uint16_t, kOutputFlags> outputs{};
    uint16_t tabularIntervals = 1;  // 0: at the fixed pore sizes, 1: at the calculated intervals
    uint16_t smooth = 0;
    uint16_t correction = qvx::CBJHCalc::eFaas;
    uint16_t cumulativeOrder = 0;  // 0: from the largest pores down
    // The program-wide summary switches of the BJH branches ([0] adsorption, [1] desorption):
    // the options side is the output flag 7 of the last BJH record read of that branch, the
    // report side is set by SetSummaryFlag. The Dollimore-Heal records set neither.
    static std::array<uint16_t, 2> BJHSummarySwitch, BJHSummarySelected;
    // Kept falling from the largest size, as the pore-table form edits them.
    std::vector<double> fixedPoreSizes;
    // Per adsorptive: value 0 its property factor (the Kelvin constant A, angstrom).
    AdsParameters adsorbates;
    std::array<uint16_t, 6> columns{};
    std::array<SBJHPlot, 6> plots;

private:
    uint16_t ReadOwnLayout(CInStream& in);
    // Natural values of a column in angstrom, cm3/g, m2/g, over the calculated intervals.
    bool NaturalValues(const qvx::CBJHCalc& r, uint16_t code, std::vector<double>& out) const;
    void RecordFailure(const qvx::CBJHCalc& r, size_t dataSet);
    // Each check adds its row to the table when one is given; true when it fires.
    bool CheckBranchTop(const GADList& dataSets, COptionTableBuilder* table) const;
    bool CheckClosure(const GADList& dataSets, COptionTableBuilder* table) const;
    bool CheckSmallPores(COptionTableBuilder* table) const;
    bool CheckCarbonCurve(COptionTableBuilder* table) const;
    // The selected relative pressures of data set 0 on this report's branch, in stored order.
    std::vector<double> SelectedPressures(const GADList& dataSets) const;
    CStr CorrectionText() const;
    CStr ThicknessText() const;
    CStr Subtitle() const;
    CReportDataItemBase* AddTabular(CReportTypeData& section, CReportModel& model,
                                    GADList& dataSets, CReportDataItemBase* after);
    CReportDataItemBase* AddPlot(int kind, CReportTypeData& section, CReportModel& model,
                                 GADList& dataSets, CReportDataItemBase* after);
    CReportDataItemBase* AddSkippedLines(const qvx::CBJHCalc& r, CReportTypeData& section,
                                         CReportDataItemBase* after) const;

    std::vector<qvx::CBJHCalc> results;
    std::array<bool, kMaxDataSets> failedSets{};
    bool anyFailed = false;
};

class CBJHAdReportType : public CBJHBaseReportType {
public:
    using CBJHBaseReportType::CBJHBaseReportType;
    CStr GetClassName() const override { return CStr(u"CBJHAdReportType"); }
    CStr GetTitle() const override;
    CStr GetReportName() const override;
    int GetEditorTemplateId() const override { return 5115; }
    uint16_t GetReportTypeCode() const override { return 106; }
    uint16_t GetSubsetId() const override { return 315; }
    std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset* parent) const override;
    unsigned GetBranchNameId() const override { return kTxtBjhAdBranch; }
    CStr GetMethodName() const override;
    bool IsAdsorptionBranch() const override { return true; }
    bool IsBJHMethod() const override { return true; }
};

class CBJHDesReportType : public CBJHBaseReportType {
public:
    using CBJHBaseReportType::CBJHBaseReportType;
    CStr GetClassName() const override { return CStr(u"CBJHDesReportType"); }
    CStr GetTitle() const override;
    CStr GetReportName() const override;
    int GetEditorTemplateId() const override { return 5116; }
    uint16_t GetReportTypeCode() const override { return 107; }
    uint16_t GetSubsetId() const override { return 316; }
    std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset* parent) const override;
    unsigned GetBranchNameId() const override { return kTxtBjhDesBranch; }
    CStr GetMethodName() const override;
    bool IsAdsorptionBranch() const override { return false; }
    bool IsBJHMethod() const override { return true; }
};

class CDHAdReportType : public CBJHBaseReportType {
public:
    using CBJHBaseReportType::CBJHBaseReportType;
    CStr GetClassName() const override { return CStr(u"DHAdReportType"); }
    CStr GetTitle() const override;
    CStr GetReportName() const override;
    int GetEditorTemplateId() const override { return 5361; }
    uint16_t GetReportTypeCode() const override { return 120; }
    uint16_t GetSubsetId() const override { return 331; }
    std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset* parent) const override;
    unsigned GetBranchNameId() const override { return kTxtDhAdBranch; }
    CStr GetMethodName() const override;
    bool IsAdsorptionBranch() const override { return true; }
    bool IsBJHMethod() const override { return false; }
    double GetPoreFraction() const override { return 0; }
};

class CDHDesReportType : public CBJHBaseReportType {
public:
    using CBJHBaseReportType::CBJHBaseReportType;
    CStr GetClassName() const override { return CStr(u"DHDesReportType"); }
    CStr GetTitle() const override;
    CStr GetReportName() const override;
    int GetEditorTemplateId() const override { return 5362; }
    uint16_t GetReportTypeCode() const override { return 121; }
    uint16_t GetSubsetId() const override { return 332; }
    std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset* parent) const override;
    unsigned GetBranchNameId() const override { return kTxtDhDesBranch; }
    CStr GetMethodName() const override;
    bool IsAdsorptionBranch() const override { return false; }
    bool IsBJHMethod() const override { return false; }
    double GetPoreFraction() const override { return 0; }
};
