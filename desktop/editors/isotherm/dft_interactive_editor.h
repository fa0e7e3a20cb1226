// The interactive editor of the DFT reports: the sample's isotherm with its fit and the picker of
// the fitted pressure range, the results of the fit, the distribution, and the fit quality over
// the sweep of fifteen smoothing values, from which the analyst takes a smoothing. A DFT fit and
// its sweep take a while: they run one calculation per idle pass of the program, so the window
// stays responsive and the sweep graph's subtitle counts the calculations done.
#pragma once

#include <QPointer>

#include <array>
#include <memory>

#include "desktop/core/interupt_func.h"
#include "desktop/editors/shared/interactive_report.h"

class CDFTReportType;
class GADList;
class QRadioButton;
class QScrollArea;
class CDFTReportEditor;

class CDFTInteractiveEditor;

// One calculation per idle pass until the report's run is complete.
class CDFTCalculationInterupt : public CInteruptFunc {
public:
    CDFTCalculationInterupt(CDFTInteractiveEditor& editor, CDFTReportType& report,
                            std::shared_ptr<GADList> dataSets);
    CInteruptFunc* Step() override;

private:
    CDFTInteractiveEditor& m_editor;
    CDFTReportType& m_report;
    std::shared_ptr<GADList> m_dataSets;
};

class CDFTInteractiveEditor : public CInteractiveReport, public CReportGraphPointWinNotify {
public:
    static constexpr int kIsotherm = 0;
    static constexpr int kForm = 1;
    static constexpr int kDistribution = 2;
    static constexpr int kSmoothing = 3;
    // The queue of this editor's steps; the program's idle processing runs every queue.
    static constexpr uint32_t kQueueId = 0x44465431;

    CDFTInteractiveEditor(QWidget* parent, CDFTReportType& report,
                          std::shared_ptr<GADList> dataSets);
    ~CDFTInteractiveEditor() override;

    // Computes the first calculation at once and queues the rest.
    void StartCalculation();
    // After a change of the model or of the fitted range: every result goes and the run starts
    // over (the options form's entry, as its own changes use it).
    int ModelSpecChanged();
    // What the form does after every result was thrown away: the picker shows the options' range
    // and the run starts over.
    void OnOptionsModelChanged();
    // After a change of the analyst's smoothing value: the pending step goes and the run goes on
    // from the calculations that still hold.
    void RestartCalculation();
    // The DFT options form in the upper right.
    CDFTReportEditor* OptionsForm() const;
    void UpdateDisplay();
    void Recalculate() override;
    // A smoothing value picked on the sweep graph (pick 0 only): the sweep's step nearest to it
    // becomes the chosen smoothing, and the pick line moves onto that step.
    void OnSmoothingPicked(int pick, double value);
    void OnPointMoved(int index, bool final, double value) override;
    // The dual-model report: whether a picked pressure range is the sample's (0) or the
    // reference sample's (1). The range window shows the chosen one.
    enum ERangeFilter { kSampleRange = 0, kReferenceRange = 1 };
    int OnRangeFilterChanged(int filter);
    // A range picked on the isotherm: the sample's (with its points left out by Ctrl + click) or,
    // with the reference filter, the reference sample's once the drag ends.
    void OnRangePicked(int index, bool final, double low, double high,
                       const std::vector<uint16_t>& flags) override;
    void ApplyPickedRange(double low, double high, const std::vector<uint16_t>& flags) override;
    int GetRangeFilter() const { return m_rangeFilter; }
    QRadioButton* RangeFilterButton(int filter) const;
    bool IsStepPending() const { return !m_queue.IsEmpty(); }
    CIntrFuncQueue& Queue() { return m_queue; }
    // The fit quality over the sweep, on which the smoothing is picked.
    CReportGraphPointWin* SmoothingWindow() const { return m_smoothingWindow; }
    CReportGraphData* SmoothingGraph() const { return m_smoothingGraph.get(); }

protected:
    void BuildGraph(int position, CReportModel& model, CReportGraphData& graph) override;
    void FillGraph(int position, CReportGraphData& graph) override;
    std::array<QWidget*, 4> PlacedWindows() const override;

private:
    void SelectSmoothing(int index);
    void BuildSmoothingGraph();
    void UpdateSmoothingGraph();
    void BuildIsothermGraph(CReportModel& model, CReportGraphData& graph);
    void FillIsothermGraph(CReportGraphData& graph);
    static void SetIsothermAxisTitles(CReportGraphData& graph);
    void FillResultGraph(CReportGraphData& graph);
    const CPressureRange& FilteredRange() const;
    // The range of the filter on the isotherm's picker, with the sample's left-out points.
    void ShowRange(bool withFlags);
    void ShowFitError();
    CDFTReportType& m_report;
    std::shared_ptr<GADList> m_dataSets;
    CIntrFuncQueue m_queue{kQueueId};
    QPointer<QScrollArea> m_formArea;
    CDFTReportEditor* m_optionsForm = nullptr;
    std::shared_ptr<CReportGraphData> m_smoothingGraph;
    QPointer<CReportGraphPointWin> m_smoothingWindow;
    std::array<QRadioButton*, 2> m_filterButtons{};
    int m_rangeFilter = kSampleRange;
};

// Registers the DFT report types' interactive editor.
void RegisterDFTInteractiveEditors();
