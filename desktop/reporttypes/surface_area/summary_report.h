// The summary report type: the headline results of the sample's other report types (single-point
// and BET surface areas, total pore volumes, average pore widths, nanoparticle size and the rest
// as their report types deliver them) in a few short tables, and up to four pass/fail tests.
#pragma once

#include <array>
#include <memory>

#include "desktop/core/formatted_value.h"
#include "desktop/records/data_container.h"
#include "desktop/report/report_type.h"
#include "desktop/reporttypes/surface_area/sa_values.h"

class GAD;
class CBETReportType;
class CBJHAdReportType;
class CLangmuirReportType;
class COptionTableBuilder;
class DPoreSize;
class DPoreVolume;

// One pass/fail test of a summary result against a minimum and a maximum.
class CSummaryPassFail : public CDataContainer {
public:
    static constexpr uint8_t kVersion = 2;
    enum EPassFailType : uint16_t {
        kSinglePointArea = 0,
        kBetArea = 1,
        kLangmuirArea = 2,
        kAdsTotalPoreVolume = 7,
        kDesTotalPoreVolume = 8,
        kAveragePoreWidth = 12,
        kNanoparticleSize = 15,
        kLastType = 30,
    };

    CSummaryPassFail() { SetDefaults(); }
    uint8_t GetVersion() const override { return kVersion; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    // The formatter of the tested result's kind: both limits are shown and edited with it.
    const TFormatter<double>& GetLimitFormatter() const;
    CStr GetResultTypeName() const;
    // What a result type is called where the options are listed by their captions.
    static CStr GetResultTypeCaption(uint16_t type);

    uint16_t enabled = 0;
    uint16_t resultType = 0;
    uint16_t useMinimum = 0;
    uint16_t useMaximum = 0;
    double adsPressure = 0.3;
    double desPressure = 0.3;
    double maximum = 0;
    double minimum = 0;
    CStr belowMinimumText;
    CStr aboveMaximumText;
};

class CSummaryReportType : public CReportType {
public:
    static constexpr uint16_t kSubsetId = 306;
    static constexpr int kEditorTemplate = 5260;
    static constexpr uint8_t kVersion = 10;
    // Single-point value types.
    enum ESinglePoint : uint16_t { kAdsVolume = 0, kDesVolume = 1, kSurfaceArea = 2 };
    // The single-point pressure of a sample imported from an older record when none of its
    // points gave that value.
    static constexpr double kNoPointPressure = -1.0;

    CSummaryReportType();
    explicit CSummaryReportType(CCoordSubset* parent);

    CStr GetClassName() const override { return CStr(u"SummaryReportType"); }
    CStr GetTitle() const override;
    CStr GetReportName() const override;
    int GetEditorTemplateId() const override { return kEditorTemplate; }
    uint16_t GetReportTypeCode() const override { return kCodeSummary; }
    std::unique_ptr<COldReportConverter> CreateOldConverter() override;
    bool IsCalculationReport() const override { return true; }
    std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset* parent) const override;
    int GetSelectedOutputCount() const override { return 1; }
    CStr GetDefaultTitle(int) const override { return GetTitle(); }

    uint16_t GetSubsetId() const override { return kSubsetId; }
    uint8_t GetVersion() const override { return kVersion; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    bool DoPlotReport(GADList&, int) override { return true; }
    CReportDataItemBase* AddOptionsSection(CReportTypeData& page, CReportModel& model,
                                           const CExportOptions& exportOptions,
                                           CReportDataItemBase* after) override;
    CReportDataItemBase* GenerateReport(int output, CReportModel& model, CReportTypeData& section,
                                        GADList& dataSets, CReportDataItemBase* after) override;

    // Selection changes asked by the editor, the method wizard and the isotherm editor.
    void SelectAll(bool on);
    void SelectItemsOfReport(uint16_t code);
    void SetSinglePointEnabled(uint16_t type, bool on);
    void SetSinglePointPressure(uint16_t type, double pressure);
    double GetSinglePointPressure(uint16_t type) const;
    void ClearSinglePointPressure();
    // A new adsorptive starts the single-point surface area over from the pressure of its run.
    void ApplyAdsorptive(const CStr&) override { ClearSinglePointPressure(); }
    // The summary items of report types whose old records kept a summary switch.
    void TakeItemsFromReportFlags() override;

    // The summary's own values.
    bool CalcSinglePointSurfaceArea(const GAD& dataSet);
    // With a BJH adsorption report type, also the widths of the largest pores filled at the two
    // pressures, by that report type's default Kelvin and thickness settings.
    bool CalcTotalPoreVolumes(const GADList& dataSets, const CBJHAdReportType* bjhAds = nullptr);
    // 4V/A over the BET area, else the Langmuir area, else the single-point area.
    bool CalcAveragePoreWidths(const GADList& dataSets, const CBETReportType* bet,
                               const CBJHAdReportType* bjhAds = nullptr,
                               const CLangmuirReportType* langmuir = nullptr);
    static DNanoparticleSize CalcNanoparticleSize(double density, double surfaceArea);
    // The results of the last calculation, as they are shown; nothing is recalculated.
    DPoreVolume GetAdsTotalPoreVolume() const;
    DPoreVolume GetDesTotalPoreVolume() const;
    DPoreSize GetAdsLimitingPoreWidth() const;
    DPoreSize GetDesLimitingPoreWidth() const;
    DPoreSize GetAdsAveragePoreWidth() const;
    DPoreSize GetDesAveragePoreWidth() const;
    // The single-point results the isotherm's interactive editor lists: each total pore volume
    // with its pressure and limiting pore width, then the single-point surface area.
    void AddSinglePointLines(COptionTableBuilder& table, const GADList& dataSets);
    // Whether the report type calculated its results for the data sets; its messages are not
    // collected meanwhile.
    static bool RunReportCalculation(CReportType* type, GADList& dataSets);
    // The sample's report type of the code when it calculated, else null.
    static CReportType* CalculatedType(uint16_t code, GADList& dataSets);

    // Stored options.
    uint16_t legacyWord = 1;
    uint16_t spSurfaceArea = 1;
    double spSurfaceAreaPressure = 0;
    uint16_t betSurfaceArea = 1, langmuirSurfaceArea = 1, tplotMicroporeArea = 1,
             tplotExternalArea = 1, bjhAdsSurfaceArea = 1, bjhDesSurfaceArea = 1,
             dhAdsSurfaceArea = 1, dhDesSurfaceArea = 1;
    uint16_t adsTotalPoreVolume = 1;
    double adsTotalPoreVolumePressure = 0.95;
    uint16_t desTotalPoreVolume = 1;
    double desTotalPoreVolumePressure = 0.95;
    uint16_t tplotMicroporeVolume = 1, bjhAdsPoreVolume = 1, bjhDesPoreVolume = 1,
             dhAdsPoreVolume = 1, dhDesPoreVolume = 1;
    uint16_t averagePoreWidth = 1, bjhAdsPoreWidth = 1, bjhDesPoreWidth = 1, dhAdsPoreWidth = 1,
             dhDesPoreWidth = 1;
    uint16_t freundlich = 1, temkin = 1, alphaS = 1, dftPoreSize = 1, dftSurfaceEnergy = 1,
             nanoparticleSize = 1, dftDualModel = 1;
    uint16_t hkPoreVolume = 1, hkPoreWidth = 1, drSurfaceArea = 1, drPoreVolume = 1,
             daSurfaceArea = 1, daPoreVolume = 1, mpSurfaceArea = 1, mpPoreVolume = 1,
             mpHydraulicRadius = 1;
    std::array<CSummaryPassFail, 4> passFail;

    // Working values of the last calculation.
    CStr averageWidthBasis;
    double spSurfaceAreaPressureUsed = 0;
    double adsPressureUsed = 0.95, desPressureUsed = 0.95;
    bool spSurfaceAreaValid = false;
    double spSurfaceAreaValue = 0;
    bool adsTotalPoreVolumeValid = false, desTotalPoreVolumeValid = false;
    double adsTotalPoreVolumeValue = 0, desTotalPoreVolumeValue = 0;
    // Angstrom; 0 when none.
    double adsLimitingPoreWidth = 0, desLimitingPoreWidth = 0;
    bool adsAverageWidthValid = false, desAverageWidthValid = false;
    double adsAverageWidthValue = 0, desAverageWidthValue = 0;

private:
    void ResetItems();
    // Every item flag, in stored order with the flags that only newer versions keep.
    std::array<uint16_t*, 39> ItemFlags();
    // A stored relative pressure outside 0..1 (a damaged file) is the default.
    static double CheckedPressure(double value, double fallback);
    double PassFailValue(const CSummaryPassFail& test, GADList& dataSets, CBETReportType* bet);
    // The text its own report page shows instead of the test's value (a refused BET fit, a
    // t-plot without a total area), 0 when the page shows the value: no verdict is given then.
    unsigned PassFailRefusal(const CSummaryPassFail& test, GADList& dataSets,
                             const CBETReportType* bet, unsigned betRefusal);
};

enum ESummaryText : unsigned {
    kTxtSummaryName = 6169,
    kTxtSummaryTitle = 6200,
    kTxtSummaryAreas = 6188,
    kTxtSummaryVolumes = 6189,
    kTxtSummaryWidths = 6190,
    kTxtSinglePointArea = 6040,
    kTxtSummaryBetArea = 6041,
    kTxtSummaryLangmuirArea = 6042,
    kTxtSummaryTPlotMicroporeArea = 6043,
    kTxtSummaryTPlotExternalArea = 6044,
    kTxtSummaryTPlotVolume = 6056,
    kTxtSummaryFreundlich = 6191,
    kTxtSummaryTemkin = 6192,
    kTxtSummaryAlphaS = 6193,
    kTxtAdsVolumeHeading = 6050,
    kTxtDesVolumeHeading = 6051,
    kTxtTotalVolumeRow = 6052,
    kTxtAdsAverageWidth = 6061,
    kTxtDesAverageWidth = 6062,
    kTxtBasisBet = 6065,
    kTxtBasisLangmuir = 6066,
    kTxtBasisSinglePoint = 6067,
    kTxtNanoTitle = 6106,
    kTxtNanoRow = 6162,
    kTxtPassFailTitle = 6163,
    kTxtPassFailAtPressure = 6150,
    kTxtGroupArea = 6151,
    kTxtGroupVolume = 6152,
    kTxtGroupWidth = 6153,
    kTxtGroupOther = 3140,
    kTxtResultNameBase = 6091,
    kTxtPass = 6164,
    kTxtFailLow = 6165,
    kTxtFailHigh = 6166,
    kTxtPassFailRefused = 6168,
    kTxtNotAvailable = 3140,
    kTxtNoPressure = 5069,
    kTxtSinglePointLinesArea = 6171,
    kTxtSinglePointLinesAds = 6181,
    kTxtSinglePointLinesVolume = 6182,
    kTxtSinglePointLinesPressure = 6183,
    kTxtSinglePointLinesWidth = 6184,
    kTxtSinglePointLinesDes = 6185,
    kTxtSummaryHk = 6194,
    kTxtSummaryHkVolume = 6072,
    kTxtSummaryHkWidth = 6073,
    kTxtSummaryRadushkevich = 6195,
    kTxtSummaryAstakhov = 6198,
    kTxtSummaryDubininArea = 6074,
    kTxtSummaryRadushkevichVolume = 6075,
    kTxtSummaryAstakhovVolume = 6076,
    kTxtSummaryMp = 6199,
    kTxtSummaryMpArea = 6077,
    kTxtSummaryMpVolume = 6080,
    kTxtSummaryMpRange = 6081,
    kTxtSummaryMpRadius = 6082,
    kTxtSummaryBjhAdsArea = 6045,
    kTxtSummaryBjhDesArea = 6046,
    kTxtSummaryPoreRange = 6047,
    kTxtSummaryDhAdsArea = 6048,
    kTxtSummaryDhDesArea = 6049,
    kTxtSummaryBjhAdsVolume = 6057,
    kTxtSummaryBjhDesVolume = 6058,
    kTxtSummaryDhAdsVolume = 6059,
    kTxtSummaryDhDesVolume = 6060,
    kTxtSummaryDiameterBasis = 6063,
    kTxtSummaryRadiusBasis = 6064,
    kTxtSummaryBjhAdsWidth = 6070,
    kTxtSummaryBjhDesWidth = 6071,
    kTxtSummaryDhAdsWidth = 6078,
    kTxtSummaryDhDesWidth = 6079,
};
