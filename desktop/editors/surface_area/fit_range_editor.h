// The interactive editors of the report types that fit a straight line over a range of their own
// plot (alpha-S over alpha-s, t-plot over thickness): the live plot with the picker of the fit
// range and the results over it. Every new range is stored in the report's options and the
// report calculates again.
#pragma once

#include <QtWidgets/QWidget>

#include <memory>
#include <vector>

#include "desktop/viewer/interactive.h"

class CReportType;
class GADList;

class CFitRangeEditor : public QWidget, public CInteractive {
public:
    static constexpr int kPlot = 0;
    static constexpr int kResults = 1;

    ~CFitRangeEditor() override;

    void Recalculate() override;
    bool IsModified() const { return m_modified; }

protected:
    // The points of the plot in display units; fitted ones flagged.
    struct SPoints {
        std::vector<double> x, y;
        std::vector<bool> fitted;
        bool line = false;
        double slope = 0, intercept = 0;
    };

    CFitRangeEditor(QWidget* parent, CReportType& type, std::shared_ptr<GADList> dataSets);
    // Builds the pages; called by the derived editor once it is complete.
    void Open(const CStr& resultsTitle, double low, double high);

    virtual CStr PlotTitle() const = 0;
    virtual CStr XTitle() const = 0;
    virtual CStr YTitle() const = 0;
    virtual SPoints Points() const = 0;
    // Stores the range picked on the plot, in the plot's display units.
    virtual void StoreRange(double low, double high) = 0;

    void ApplyRange(int index, double low, double high) override;
    void BuildGraph(int position, CReportModel& model, CReportGraphData& graph) override;
    void FillGraph(int position, CReportGraphData& graph) override;
    void resizeEvent(QResizeEvent* event) override;

    CReportType& m_type;
    std::shared_ptr<GADList> m_dataSets;

private:
    bool m_modified = false;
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
    SPoints Points() const override;
    void StoreRange(double low, double high) override;
    void FillResults(COptionTableBuilder& builder) override;

private:
    CAlphaSReportType& m_alphaS;
};

class CTPlotInteractiveEditor : public CFitRangeEditor {
public:
    CTPlotInteractiveEditor(QWidget* parent, CTPlotReportType& type,
                            std::shared_ptr<GADList> dataSets);

protected:
    CStr PlotTitle() const override;
    CStr XTitle() const override;
    CStr YTitle() const override;
    SPoints Points() const override;
    void StoreRange(double low, double high) override;
    void FillResults(COptionTableBuilder& builder) override;

private:
    CTPlotReportType& m_tplot;
};
