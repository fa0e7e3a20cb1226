// The MP method report type: micropore analysis from the thickness plot. Per interval of
// statistical thickness it reports the surface area and volume of the pores that fill in it, as a
// table and as up to four distribution plots, for the analysed sample and its overlay samples.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "desktop/calc/plot_data.h"
#include "desktop/records/data_container.h"
#include "desktop/report/report_type.h"
#include "desktop/reporttypes/shared/thickness_equation.h"
#include "desktop/reporttypes/surface_area/mp_calc.h"
#include "desktop/reporttypes/surface_area/sa_values.h"

class COptionTableBuilder;
class CUnitsTypeList;
class CRSGraphCurveData;
class CReportGraphData;

enum EMPText : unsigned {
    kTxtMPOverlayHeading = 5416,
    kTxtMPOverlayNote = 5417,
    kTxtMPOverlayDone = 5420,
    kTxtMPFailedPrefix = 5421,
    kTxtMPPrimaryNote = 5422,
    kTxtMPTitle = 5949,
    kTxtMPName = 5951,
    kTxtMPCurve = 5954,
    kTxtMPTabular = 5960,  // 5960-5964: the table and the four plots' title kinds
    kTxtMPTooFewIntervals = 5966,
    // The thickness plot bends upward: the method does not apply (pages and summary), and the
    // message with the thickness range of the bend and what to change.
    kTxtMPNotApplicable = 9549,
    kTxtMPBendDetail = 9550,
    kTxtMPColumnMean = 5967,
    kTxtMPColumn0 = 5970,  // 5970-5976: the column codes 0-6 as choices
    kTxtMPColumnRange = 5977,
    kTxtMPOverlay0 = 5980,    // 5980-5986: the overlay and plot kinds
    kTxtMPPlotUnits0 = 5990,  // 5990-5993: the plot kinds' y units on the plot form
    kTxtMPDensity = 6001,
    kTxtMPFirstArea = 6002,
    kTxtMPColIncVolume = 6004,
    kTxtMPColCumVolume = 6005,
    kTxtMPColVolumeDist = 6010,
    kTxtMPColIncArea = 6011,
    kTxtMPColCumArea = 6012,
    kTxtMPColAreaDist = 6013,
    kTxtMPColRange = 6014,
    kTxtMPColMean = 6015,
    kTxtMPAxisThickness = 6016,
    kTxtMPAxisVolume = 6017,
    kTxtMPAxisArea = 6020,
    kTxtMPVolumeUnit = 1860,
    kTxtMPAreaUnit = 1861,
    kTxtMPErrorPage = 3070,
    kTxtMPPlotOptions = 3073,
    kTxtMPOverlayLabel = 6385,
    kTxtMPColumnSlot = 6421,  // 6421-6426
    kTxtMPYes = 1480,
    kTxtMPNo = 1481,
};

// The six columns of the MP table: the first two are fixed (the thickness interval and its mean),
// the other four choose among codes 0-6.
class MPColumnArray : public CDataContainer {
public:
    enum EColumn : uint16_t {
        kNone = 0,
        kIncVolume = 1,
        kCumVolume = 2,
        kVolumeDist = 3,
        kIncArea = 4,
        kCumArea = 5,
        kAreaDist = 6,
        kEmpty = 7,
        kRange = 8,
        kMean = 9,
    };
    static constexpr size_t kCount = 6;

    MPColumnArray() { SetDefaults(); }
    void SetDefaults() override;
    uint8_t GetVersion() const override { return 1; }
    uint32_t GetDataSize() const override { return 13; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    // The choices the column chooser offers for a column.
    static std::vector<CStr> GetColumnChoices(size_t column);
    // Columns 1 and 2 stay fixed; a code above 9 or an index past the last changes nothing.
    void SetColumn(size_t index, uint16_t code);
    // The chosen code of columns 3-6; 0 for the fixed ones and past the last.
    uint16_t GetColumn(size_t index) const;
    uint16_t StoredCode(size_t index) const { return index < kCount ? codes[index] : 0; }

    std::array<uint16_t, kCount> codes{};
    // Run-time: each column's values, filled from the analysed sample's table.
    std::array<std::vector<double>, kCount> values;
};

// One of the four MP plots: the plot options, the quantity it plots (kind 2-5; 6 plots like 2)
// and what it overlays (0 nothing, 1 the overlay samples, 2-5 a second quantity, 6 the imported
// pore distributions).
class MPPlotData : public CDataContainer {
public:
    enum EKind : int {
        kNoOverlay = 0,
        kOverlaySamples = 1,
        kCumVolume = 2,
        kVolumeDist = 3,
        kCumArea = 4,
        kAreaDist = 5,
        kImported = 6,
    };

    MPPlotData() { SetDefaults(); }
    void SetDefaults() override;
    uint8_t GetVersion() const override { return 2; }
    uint32_t GetDataSize() const override { return static_cast<uint32_t>(plot.GetDataSize()) + 6; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    // The unit type of the plot's y values by its kind (none for another kind).
    const CUnitsTypeList& GetYUnits() const;

    qvx::CPlotData plot;
    int overlay = kNoOverlay;
    int kind = kCumVolume;
};

class CMPMethodReportType : public sa::TReportType<CMPMethodReportType> {
public:
    static constexpr uint16_t kCode = 110;
    static constexpr uint16_t kSubsetId = 318;
    static constexpr int kEditorTemplate = 5144;
    static constexpr uint8_t kVersion = 4;
    static constexpr size_t kSlots = 26;
    // The output switches in their stored order.
    enum EOutput { kTabular = 0, kPlot1 = 1, kPlot4 = 4, kSummary = 5 };
    // Output kinds: 0 the table, 1-4 the plots, 5 the error page.
    enum { kKindError = 5 };

    // The summary switch of the MP record read last, and the summary's selection of the MP
    // values: the summary shows them only when both are set.
    static uint16_t MPSummarySwitch;
    static uint16_t MPSummarySelected;

    CMPMethodReportType();
    explicit CMPMethodReportType(CCoordSubset* parent);

    CStr GetClassName() const override { return CStr(u"MPMethodReportType"); }
    int GetEditorTemplateId() const override { return kEditorTemplate; }
    uint16_t GetReportTypeCode() const override { return kCode; }
    bool IsCalculationReport() const override { return true; }
    uint16_t GetSubsetId() const override { return kSubsetId; }
    uint8_t GetVersion() const override { return kVersion; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    void SetSummaryFlag(bool on) override { MPSummarySelected = on ? 1 : 0; }
    std::unique_ptr<COldReportConverter> CreateOldConverter() override;

    // A selected plot overlays the other samples: the run then includes them.
    bool WantsOverlays() const;
    bool IsAnyGraphSelected() const override;
    bool DoPlotReport(GADList& dataSets, int count) override;
    bool PrepareDataSets(GADList& dataSets, int count);
    // One data set's table into its slot, from its point set.
    void CalcMicroporeTable(size_t slot);

    int GetSelectedOutputCount() const override;
    int GetOutputKind(int output) const;
    CStr GetDefaultTitle(int output) const override;
    CReportDataItemBase* GenerateReport(int output, CReportModel& model, CReportTypeData& section,
                                        GADList& dataSets, CReportDataItemBase* after) override;
    CReportDataItemBase* AddOptionsSection(CReportTypeData& page, CReportModel& model,
                                           const CExportOptions& exportOptions,
                                           CReportDataItemBase* after) override;

    // Registers how the MP options and their nested records describe themselves; once.
    static void RegisterDescription();

    static CStr GetOverlayName(int value);
    static CStr GetPlotTitle(int titleKind);
    static int TitleKindOfPlotKind(int kind);
    static int PlotTypeOfPlotKind(int kind);
    static CStr GetColumnTitle(uint16_t code);
    static CStr GetAxisTitle(int plotType);
    // The column vectors from the analysed sample's table; false when a code cannot be filled.
    bool FillColumns();

    // The analysed sample's single values (0 without a table).
    double GetSurfaceArea() const { return Table(0).totalAreaM2PerG; }
    double GetPoreVolume() const { return Table(0).totalVolumeCm3PerG; }
    DLength GetMeanHydraulicRadius() const { return DLength(Table(0).meanHydraulicRadiusAngstrom); }
    DLength GetLargestThickness() const { return DLength(Table(0).largestThicknessAngstrom); }
    DLength GetSmallestThickness() const { return DLength(Table(0).smallestThicknessAngstrom); }
    void GetResultValues(SReportResults& values, int index) const override;
    // The text shown instead of the analysed sample's results (the method does not apply, too
    // few intervals), 0 when its table stands: the summary gives the same verdict.
    unsigned Refusal() const;

    // The table of a slot; a slot without one reads as an empty table.
    const sa::SMPTable& Table(size_t slot) const;
    bool HasTable(size_t slot) const { return slot < kSlots && tables[slot] != nullptr; }
    bool RunFailed() const { return failed != 0; }
    bool DataSetFailed(size_t slot) const { return slot < kSlots && dataSetFailed[slot] != 0; }
    const Equation& SelectedEquation() const;

    // Stored options (the relative-pressure range is the base's pressureRange).
    int thicknessCurve = qvx::CThicknessFunction::eHarkinsJura;
    HalseyEquation halsey;
    HarkinsEquation harkins;
    std::array<uint16_t, 6> outputs{};
    MPColumnArray columns;
    std::array<MPPlotData, 4> plots;

private:
    struct SPointSet {
        double densityFactor = 0;
        std::vector<double> x, y;
        bool Valid() const { return x.size() > 1; }
    };
    CReportDataItemBase* AddTabular(CReportTypeData& section, CReportModel& model,
                                    GADList& dataSets, CReportDataItemBase* after);
    CReportDataItemBase* AddPlot(int plotIndex, CReportTypeData& section, CReportModel& model,
                                 GADList& dataSets, CReportDataItemBase* after);
    CRSGraphCurveData* AddDistributionCurve(CReportModel& model, CReportGraphData& graph,
                                            const MPPlotData& plot, int curve, size_t dataSet,
                                            int32_t xAxis, int32_t yAxis) const;
    void NoteOnce(unsigned id, CStr& last);

    // Run-time state, kept from one run to the next.
    std::array<SPointSet, kSlots> pointSets;
    std::array<std::unique_ptr<sa::SMPTable>, kSlots> tables;
    uint8_t failed = 0;
    std::array<uint8_t, kSlots> dataSetFailed{};
    // Slots whose thickness plot bends upward, where the method does not apply.
    std::array<uint8_t, kSlots> notApplicable{};
    CStr m_lastPrimaryNote, m_lastDoneNote;
    std::array<CStr, 25> m_overlayLabels;
};
