// The base of the interactive report editors: a private report model with the editor's live
// pages (graphs with a draggable range, a results table, message pages that stand in for a graph
// that cannot be drawn) placed in the four quadrants of the editor form, range notifications
// passed on to the editor, and recalculation of every page.
#pragma once

#include <QRect>
#include <QSize>
#include <array>
#include <memory>
#include <vector>

#include "desktop/core/base_units.h"
#include "desktop/report/report_model.h"
#include "desktop/report/table_builder.h"
#include "desktop/viewer/graph_pick_win.h"
#include "desktop/viewer/report_type_win.h"

class Editor;

struct SWindowPos {
    QWidget* window = nullptr;
    QRect rect;  // client coordinates of the editor form
};

class CInteractive : public CReportGraphRangeWinNotify, public CContext, public CBaseUnitsNotify {
public:
    static constexpr int kNoPosition = 4;
    static constexpr int kMinRightWidth = 450;
    static constexpr unsigned kTextMessage = 3109;
    static constexpr unsigned kTextResults = 1893;

    // `templateExtent` is the size of the form's template: the page area is never smaller.
    CInteractive(QWidget* form, QSize templateExtent);
    // An editor form in a container: its template's extent, and the space its frame leaves it
    // measured on the frame itself.
    explicit CInteractive(Editor& form);
    ~CInteractive() override;

    void AddGraph(int position, bool live);
    void AddRangeGraph(int position, bool live);
    void CreateDefaultResultsPage(int position, double labelShare);
    void CreateResultsPage(int position, double labelShare, const CStr& heading);
    void CreateMessagePage(int position, const CStr& heading);
    void SetPickRange(int index, double low, double high);
    int ShowMessagePage(const CStr& message, const CStr& heading, int position);
    int HideMessagePage(int position);
    bool IsMessageShown(int position) const;

    // Lays the pages out for a form of the given size (in a container, for the room its frame
    // leaves the form); the windows given take their positions unless a page of this editor sits
    // there. Returns the moves made.
    std::vector<SWindowPos> LayoutWindows(int width, int height,
                                          std::array<QWidget*, 4> windows = {});
    virtual QRect MapToWindow(int position, int width, int height, int splitX, int splitY) const;
    void ApplyWindowPositions(const std::vector<SWindowPos>& moves);
    QPoint Split() const { return {m_splitX, m_splitY}; }
    // Controls that follow moves of the split: 1 horizontal, 2 vertical, 3 both.
    void AnchorControl(QWidget* control, int mode) { m_anchored.emplace_back(control, mode); }

    virtual void Recalculate();
    void OnAllUnitsChanged();
    // A change of every unit recalculates; a change of one unit type does nothing here.
    void OnUnitsChanged() override { OnAllUnitsChanged(); }
    QWidget* GetPageWindow(int position) const;
    CReportGraphWin* GraphWindow(int position) const;
    CReportGraphData* GraphItem(int position) const;
    CReportTypeData* FindSectionByName(const CStr& name) const;
    CReportModel& Model() { return *m_model; }
    COptionTableBuilder* ResultsBuilder() const { return m_resultsBuilder.get(); }

    // A graph the user may edit, unless the program restricts its users to looking.
    static void MarkGraphInteractive(CReportGraphData& graph);
    // Marks the curve's points whose x lies in [low, high] with 1 in its selection column.
    int MarkPointsInRange(CRSGraphCurveData& curve, double low, double high);
    int MarkPointsInRangeExcept(CRSGraphCurveData& curve, double low, double high,
                                const std::vector<uint16_t>& excluded);

    void OnRangeChanged(int index, bool final, double low, double high) override;
    void OnRangePicked(int, bool, double, double, const std::vector<uint16_t>&) override {}
    int AddContextMenuItems(QMenu&, int) override { return 0; }
    bool HandleCommand(int, intptr_t) override { return true; }

protected:
    virtual void ApplyRange(int /*index*/, double /*low*/, double /*high*/) {}
    virtual void BuildGraph(int /*position*/, CReportModel& /*model*/, CReportGraphData& /*g*/) {}
    virtual void FillGraph(int /*position*/, CReportGraphData& /*graph*/) {}
    virtual void FillResults(COptionTableBuilder& /*builder*/) {}
    virtual void FillSecondPage(COptionTableBuilder& /*builder*/) {}
    virtual void RebuildSecondPage(COptionTableBuilder& /*builder*/) {}
    virtual QWidget* GetDefaultWindow() const { return nullptr; }

private:
    void AttachGraph(int position);
    std::shared_ptr<CReportTypeWin> MakePageWindow(CReportTypeData* section, const char* emptyName);
    QWidget* FrameBarWindow() const;
    QSize AvailableSize(int width, int height) const;

    QWidget* m_form;
    Editor* m_editor = nullptr;
    QSize m_extent;
    int m_splitX = 0, m_splitY = 0;
    bool m_laidOut = false;
    std::unique_ptr<CReportModel> m_model;
    std::array<bool, 4> m_live{true, true, true, true};
    std::array<std::shared_ptr<CReportGraphData>, 4> m_graphs;
    std::array<std::shared_ptr<CReportGraphWin>, 4> m_graphWindows;
    int m_resultsPosition = kNoPosition;
    std::unique_ptr<COptionTableBuilder> m_resultsBuilder;
    std::shared_ptr<CReportTypeWin> m_resultsWindow;
    int m_secondPosition = kNoPosition;
    std::unique_ptr<COptionTableBuilder> m_secondBuilder;
    std::shared_ptr<CReportTypeWin> m_secondWindow;
    std::array<std::unique_ptr<COptionTableBuilder>, 4> m_messageBuilders;
    std::array<std::shared_ptr<CReportTypeWin>, 4> m_messageWindows;
    std::array<bool, 4> m_messageShown{};
    std::array<QWidget*, 4> m_fixed{};
    double m_horizontalShare = 0.64;
    double m_verticalShare = 0.5;
    std::vector<std::pair<QWidget*, int>> m_anchored;
};
