// The pages of a DFT report: tables and graphs that the analyst switches on one by one in the
// report's options, each a small stored record that draws itself from the report's calculations.
#pragma once

#include <memory>
#include <vector>

#include "desktop/calc/dft_calc.h"
#include "desktop/report/base_report.h"
#include "desktop/reporttypes/isotherm/dft_records.h"

class CDFTReportType;
class CReportGraphData;
class CRSGraphCurveData;
class CReportModel;
class GADList;

using DFTCalcList = std::vector<std::shared_ptr<qvx::CDFTCalc>>;

class CDFTSubReport : public CBaseReport {
public:
    CDFTSubReport() { RegisterDescriptions(); }
    // The reflected descriptions of the DFT pages (each by its base part, the pore table with its
    // columns, the result graph with its kinds and axis ranges), registered once.
    static void RegisterDescriptions();
    // The text of a result graph's plot type: lines with markers, or the first sample as bars.
    static CStr GetPlotTypeText(int plotType);
    // Appends the page's items after the last item; answers the new last item.
    virtual CReportDataItemBase* AddItems(CDFTReportType& /*type*/, GADList& /*dataSets*/,
                                          const DFTCalcList& /*calcs*/,
                                          CReportTypeData& /*section*/, CReportModel& /*model*/,
                                          CReportDataItemBase* after) {
        return after;
    }
    // Whether the page draws the overlay samples too.
    virtual bool WantsOverlays() const { return false; }
    // The graph kind of a result graph; 0 for the others.
    virtual uint16_t GetGraphType() const { return 0; }
};

class CDFTPoreResultTable : public CDFTSubReport {
public:
    CDFTPoreResultTable();
    uint8_t GetVersion() const override { return 2; }
    uint32_t GetDataSize() const override { return 3 + columns.GetDataSize(); }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    void SetDefaults() override;
    CReportDataItemBase* AddItems(CDFTReportType& type, GADList& dataSets, const DFTCalcList& calcs,
                                  CReportTypeData& section, CReportModel& model,
                                  CReportDataItemBase* after) override;
    int GetSelectedColumnCount() const;

    CPoreColumns columns;
};

class CDFTIsothermTable : public CDFTSubReport {
public:
    CDFTIsothermTable();
    CReportDataItemBase* AddItems(CDFTReportType& type, GADList& dataSets, const DFTCalcList& calcs,
                                  CReportTypeData& section, CReportModel& model,
                                  CReportDataItemBase* after) override;
};

class CDFTSurfaceEnergyResultTable : public CDFTSubReport {
public:
    CDFTSurfaceEnergyResultTable();
    CReportDataItemBase* AddItems(CDFTReportType& type, GADList& dataSets, const DFTCalcList& calcs,
                                  CReportTypeData& section, CReportModel& model,
                                  CReportDataItemBase* after) override;
};

class CDFTResultGraph : public CDFTSubReport {
public:
    enum EType : uint16_t {
        kNone = 0,
        kOverlays = 1,
        kCumArea = 2,
        kIncArea = 3,
        kAreaPerLogWidth = 4,
        kCumVolume = 5,
        kIncVolume = 6,
        kVolumePerLogWidth = 7,
        kImported = 8,
        kAreaPerWidth = 9,
        kVolumePerWidth = 10,
    };

    CDFTResultGraph(int modelKind, uint16_t type, CDFTReportType* owner);
    uint8_t GetVersion() const override { return 2; }
    uint32_t GetDataSize() const override {
        return 3 + 4 + xAxis.GetDataSize() + yAxis.GetDataSize();
    }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    void SetDefaults() override;
    CReportDataItemBase* AddItems(CDFTReportType& type, GADList& dataSets, const DFTCalcList& calcs,
                                  CReportTypeData& section, CReportModel& model,
                                  CReportDataItemBase* after) override;
    bool WantsOverlays() const override { return secondCurve == kOverlays; }
    uint16_t GetGraphType() const override { return m_type; }
    CStr GetTitle() const override;
    // The x range a new pore-size graph keeps, in angstrom of width.
    static constexpr double kDefaultWidthMinimum = 1.0;
    static constexpr double kDefaultWidthMaximum = 1000.0;

    // The caption of a kind in a title (title) or as a curve name.
    static CStr GetTypeCaption(uint16_t type, bool title, int modelKind);
    // A density per pore size: its derivative text formatted with the analyst's pore dimension,
    // and in a title the quantity word after it.
    static CStr PerDimensionCaption(unsigned derivative, unsigned quantity, bool title);
    enum : unsigned {
        kTxtPerDimensionVolume = 5294,
        kTxtPerLogDimensionVolume = 5295,
        kTxtPerDimensionArea = 5298,
        kTxtPerLogDimensionArea = 5299,
        kTxtSurfaceAreaWord = 6151,
        kTxtPoreVolumeWord = 6152,
    };
    // The curve caption followed by its unit in parentheses.
    static CStr GetYTitle(uint16_t type, int modelKind);
    // The values of a kind from a calculation (one per width or energy).
    static std::vector<double> GetValues(const qvx::CDFTCalc& calc, uint16_t type);
    // A calculation's widths (energies for the surface-energy model) and a kind's values as the
    // graphs and tables show them: widths and the per-width series in the analyst's length unit.
    static std::vector<double> GetShownWidths(const qvx::CDFTCalc& calc, int modelKind);
    static std::vector<double> GetShownValues(const qvx::CDFTCalc& calc, uint16_t type,
                                              int modelKind);
    // A stored axis limit as the axis shows it (the y axis of a graph of the given type).
    static double ShownLimit(double value, bool xAxis, int modelKind, uint16_t type);
    // The value type of a graph type's y values, which its fixed y range is typed, kept and
    // drawn in: the per-width kinds of the pore-size model are per the user's length unit.
    static const TFormatter<double>& YValueType(uint16_t type, int modelKind);
    // The value type of the x values: the adsorption energy, or the pore size as the analyst's
    // pore dimension (width, radius or diameter) in the length unit, as the BJH pages show it.
    static const TFormatter<double>& XValueType(int modelKind);
    // The word of the analyst's pore dimension (Width, Radius, Diameter).
    static CStr PoreDimensionName();
    // The second-curve choices the graph's option form offers.
    std::vector<uint16_t> GetSecondCurveChoices() const;

    // The interactive editor's two-axis result graph: per data set the cumulative distribution
    // (volume, or area for the surface-energy model) on the first y axis and its derivative
    // per width on the second, two curves each in data-set order.
    void BuildInteractiveGraph(CReportModel& model, CReportGraphData& graph, CDFTReportType& type,
                               const GADList& dataSets) const;
    void FillInteractiveCurves(CReportGraphData& graph, const DFTCalcList& calcs) const;
    void SetInteractiveAxisTitles(CReportGraphData& graph) const;
    // The x axis title: the adsorption energy, or the pore width in its display unit.
    CStr GetXTitle() const;
    // How an imported distribution is drawn on a graph of a volume kind (cumulative,
    // incremental, per log width, per width); kPorePlotNone for the other kinds.
    static int ImportedPlotType(uint16_t type);

    int GetModelKind() const { return m_modelKind; }
    CDFTReportType* GetOwner() const { return m_owner; }

    uint16_t plotType = 0;  // 0 lines with markers, 1 the first sample as bars
    uint16_t secondCurve = kOverlays;
    CDFTAxisRange xAxis, yAxis;

private:
    // The imported pore distributions of the first data set's options beside the main curve.
    void AddImportedDistributions(CReportModel& model, CReportGraphData& graph,
                                  const GADList& dataSets) const;
    CRSGraphCurveData* AddCurve(CReportModel& model, CReportGraphData& graph, const CStr& name,
                                int index, uint16_t type, int yAxis, const qvx::CDFTCalc& calc);
    int m_modelKind;
    uint16_t m_type;
    CDFTReportType* m_owner;
};

class CDFTGoodnessOfFitGraph : public CDFTSubReport {
public:
    explicit CDFTGoodnessOfFitGraph(bool logX);
    CReportDataItemBase* AddItems(CDFTReportType& type, GADList& dataSets, const DFTCalcList& calcs,
                                  CReportTypeData& section, CReportModel& model,
                                  CReportDataItemBase* after) override;
    bool IsLogX() const { return m_logX; }

private:
    bool m_logX;
};

// The page of fit quality against smoothing in the interactive editor: the fit's standard
// deviation and the distribution's roughness over a scan of smoothing values.
class CDFTGoodnessVsSmoothing : public CDFTSubReport {
public:
    explicit CDFTGoodnessVsSmoothing(CDFTReportType* owner);
    void BuildGraph(CReportModel& model, CReportGraphData& graph) const;
    void UpdateGraph(CReportGraphData& graph, const DFTCalcList& scan) const;
    // The points of a curve (kind 2 the deviation, 3 the roughness) in drawing order.
    static void CurvePoints(const DFTCalcList& scan, int kind, std::vector<double>& x,
                            std::vector<double>& y);
    // The deviation axis's title: the quantity unit the deviation is drawn in.
    static CStr DeviationTitle();

private:
    CDFTReportType* m_owner;
};
