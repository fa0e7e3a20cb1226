// The interactive editors of the report types that fit a straight line over a range of their own
// plot (alpha-S over alpha-s, t-plot over thickness): the live plot with the picker of the fit
// range, the report's options form, the results over the range and the isotherm on which the
// report's pressure range is picked. Every new range or option is stored in the report's options
// and the report calculates again.
#pragma once

#include <memory>
#include <vector>

#include "desktop/editors/shared/interactive_report.h"

class CReportType;
class GADList;

class CFitRangeEditor : public CInteractiveReport {
public:
    // The live plot at the top left, the report's options form beside it, the results below the
    // plot and the isotherm with the report's pressure range at the bottom right.
    static constexpr int kPlot = 0;
    static constexpr int kResults = 2;
    static constexpr int kIsotherm = 3;

    ~CFitRangeEditor() override;

protected:
    // The points of the plot in display units; fitted ones flagged.
    struct SPoints {
        std::vector<double> x, y;
        std::vector<bool> fitted;
        bool line = false;
        double slope = 0, intercept = 0;
    };

    CFitRangeEditor(QWidget* parent, CReportType& type, std::shared_ptr<GADList> dataSets);
    // Builds the pages; called by the derived editor once it is complete and has its form.
    void Open(const CStr& resultsTitle, double low, double high);

    virtual CStr PlotTitle() const = 0;
    virtual CStr XTitle() const = 0;
    virtual CStr YTitle() const = 0;
    // The data sets drawn, one pair of curves each (fitted points with the line, the others
    // beside them); the first is the analysed sample's.
    virtual size_t CurveSetCount() const { return 1; }
    virtual CStr CurveTitle(size_t) const;
    // The points of one data set.
    virtual SPoints Points(size_t set) const = 0;
    // Stores the range picked on the plot, in the plot's display units.
    virtual void StoreRange(double low, double high) = 0;

    void ApplyRange(int index, double low, double high) override;
    void BuildGraph(int position, CReportModel& model, CReportGraphData& graph) override;
    void FillGraph(int position, CReportGraphData& graph) override;

    CReportType& m_type;
};

class CAlphaSReportType;
class CTPlotReportType;

class CAlphaSInteractiveEditor : public CFitRangeEditor {
public:
    CAlphaSInteractiveEditor(QWidget* parent, CAlphaSReportType& type,
                             std::shared_ptr<GADList> dataSets);

protected:
    CStr PlotTitle() const override;
    CStr XTitle() const override;
    CStr YTitle() const override;
    size_t CurveSetCount() const override;
    CStr CurveTitle(size_t set) const override;
    SPoints Points(size_t set) const override;
    void StoreRange(double low, double high) override;
    void FillResults(COptionTableBuilder& builder) override;

private:
    CAlphaSReportType& m_alphaS;
};

class CTPlotInteractiveEditor : public CFitRangeEditor {
public:
    CTPlotInteractiveEditor(QWidget* parent, CTPlotReportType& type,
                            std::shared_ptr<GADList> dataSets);

    // The picker holds its ends in display units: a new length unit puts the stored range back
    // on it before the plot is drawn in that unit, or a drag of one end would store the other
    // end read in the old unit.
    void OnUnitsChanged() override;

protected:
    CStr PlotTitle() const override;
    CStr XTitle() const override;
    CStr YTitle() const override;
    SPoints Points(size_t set) const override;
    void StoreRange(double low, double high) override;
    void FillResults(COptionTableBuilder& builder) override;

private:
    CTPlotReportType& m_tplot;
};
