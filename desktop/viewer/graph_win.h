// The window of a graph item: builds the axis, curve, overlay, surface, title and legend views
// of its graph, lays out the plot rectangle between them and draws through them; zooms with a
// rubber band, shows two crosshair cursors with read-outs on the axes, autoscales and restores
// the ranges, shows and hides curves, and copies its picture or data to the clipboard.
#pragma once

#include <QPoint>
#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/viewer/graph_views.h"
#include "desktop/viewer/report_item_win.h"

class QDialog;
class QMenu;

// What an editor that owns a graph window adds to the window's context menu and commands.
class CContext {
public:
    virtual ~CContext() = default;
    // Inserts the context's items from `position` on; answers the position after the last one.
    // Each item carries its command id as its data.
    virtual int AddContextMenuItems(QMenu& menu, int position) = 0;
    // True when the context handled the command.
    virtual bool HandleCommand(int id, intptr_t parameter) = 0;
};

class CReportGraphWin : public CReportItemWin {
public:
    // Commands of the graph's context menu.
    enum ECommand {
        kCmdAutoscale = 34019,
        kCmdRestore = 34020,
        kCmdTitleDialog = 34021,
        kCmdLegendDialog = 34022,
        kCmdCopyPicture = 34023,
        kCmdCopyData = 34024,
        kCmdShowCurve = 34100,
        kCmdHideCurve = 34200,
        kCmdCurveStyle = 34300,
        kCmdAxisDialog = 34400,
    };
    static constexpr unsigned kTextNoAxes = 2783;

    CReportGraphWin(const CStr& name, QWidget* parent);
    ~CReportGraphWin() override;

    CReportGraphData* Graph() const;
    bool IsInteractive() const;

    void Paint(QPainter& painter, const QRect& area, int dpiX, int dpiY) const override;
    void WriteText(std::u16string& out) const override;
    void OnUpdate(unsigned long hint) override;

    // Recreates every view; with `autoscale` the axes get their data ranges anew.
    void RebuildViews(bool autoscale);
    // Lays the graph out for a rectangle of a device (three passes).
    void Layout(const QRect& area, int dpiY) const;
    void Relayout();
    virtual void DrawGraph(QPainter& painter, int dpiY, bool printing, bool monochrome) const;

    const SPlotRect& PlotRect() const { return m_plot; }
    const std::vector<std::shared_ptr<CRSGraphAxisView>>& AxisViews() const { return m_axes; }
    const std::vector<std::shared_ptr<CRSGraphCurveView>>& CurveViews() const { return m_curves; }
    CRSGraphAxisView* DepthAxis() const { return m_depthAxis; }
    CRSGraphLegendView* LegendView() const { return m_legend.get(); }
    CRSGraphTitleView* TitleView() const { return m_title.get(); }
    QPoint LegendAnchor() const { return m_legendAnchor; }
    int TopStack() const { return m_topStack; }
    // The first bottom and the first left axis view; false unless both exist.
    bool GetXYAxisViews(CRSGraphAxisView*& x, CRSGraphAxisView*& y) const;
    CRSGraphAxisView* FindAxisView(int32_t id) const;

    // Crosshair cursors 0 and 1.
    void PlaceCursor(int index, bool show, int x, int y);
    void HideCursors();
    bool CursorShown(int index) const { return m_cursor[index & 1].shown; }
    QPoint CursorAt(int index) const { return m_cursor[index & 1].at; }
    bool IsZoomed() const { return m_zoomed; }
    void ZoomToBand(QPoint start, QPoint end);
    void AutoscaleAll();
    void RestoreRanges();

    // A context-menu or keyboard command; false when neither the window nor a context handles it.
    bool OnCommand(int id) override;
    // The owner keeps its contexts alive as long as the window; the window never deletes them.
    void AddContext(CContext* context) { m_contexts.push_back(context); }
    const std::vector<CContext*>& Contexts() const { return m_contexts; }
    // Runs a style dialog modally; 3 when the window was destroyed while it was open.
    static constexpr int kDialogWindowGone = 3;
    int RunStyleDialog(QDialog& dialog);
    QDialog* OpenDialog() const { return m_openDialog; }
    // The parent of style dialogs: the main window, not this one, so that closing the report
    // does not delete a dialog that is still running.
    QWidget* DialogParent() const;
    // The context menu as it would be shown (items carry their command as data).
    void BuildContextMenu(QMenu& menu) const;
    // A marker for a line curve on a two-colour printer that no other curve uses.
    int PickMonochromeMarker(const CRSGraphCurveView& view) const;
    // The picture a third larger than the window each way, as the clipboard gets it.
    QImage Picture() const;
    void CopyPicture() const;
    void CopyData() const;
    std::u16string DataText() const;

protected:
    // The range picked in a picking window, which then takes part in autoscaling.
    virtual bool GetPickedRange(const CRSGraphAxisView& axis, double& low, double& high) const;
    virtual void ShowContextMenu(QPoint at);
    bool IsBandActive() const { return m_bandActive; }
    // Set while a pick is dragged: rebuilding then leaves the axes' autoscaled ranges alone.
    bool m_pickDrag = false;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void OnGeometryChanged() override;

private:
    CRSGraphAxisView* FindOrAddAxisView(int32_t id);
    void AutoRangeFor(CRSGraphAxisView& axis) const;
    bool CurveRange(const CRSGraphCurveData& curve, int coordinate, const CRSGraphAxisView& axis,
                    double& low, double& high) const;
    // Curves that are not empty, in list order.
    std::vector<CRSGraphCurveData*> ListedCurves() const;
    // Axis views in the numbering of the axes menu: vertical, horizontal, then the depth axis.
    std::vector<CRSGraphAxisView*> MenuAxes() const;
    void AfterChange(bool rebuild);
    bool HandleOwnCommand(int id);

    std::vector<std::shared_ptr<CRSGraphAxisView>> m_axes;
    CRSGraphAxisView* m_depthAxis = nullptr;
    std::vector<std::shared_ptr<CRSGraphCurveView>> m_curves;
    std::vector<std::shared_ptr<CRSGraphOverlayView>> m_overlays;
    std::unique_ptr<CRSGraphSurfaceView> m_surface;
    std::unique_ptr<CRSGraphTitleView> m_title;
    std::unique_ptr<CRSGraphLegendView> m_legend;
    CReportGraphData* m_builtFor = nullptr;
    mutable SPlotRect m_plot;
    mutable QPoint m_legendAnchor;
    mutable int m_topStack = 0;

    struct SCursor {
        bool shown = false;
        QPoint at;
    };
    SCursor m_cursor[2];
    bool m_bandActive = false;
    QPoint m_bandStart, m_bandEnd;
    bool m_zoomed = false;
    QDialog* m_openDialog = nullptr;
    std::vector<CContext*> m_contexts;
};
