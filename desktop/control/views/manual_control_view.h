// The framework of the manual-control schematics: small interactive controls placed on an 8-pixel
// grid by an ASCII-art layout, selected with the mouse or the keyboard, activated by double-click
// or the space bar, with context menus; status changes reach the controls from outside and the
// view redraws only the controls queued for it.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/ui/views.h"

class CDC;
class CManualControlViewBase;
class CManualControlObserver;

// A context menu before it is shown: the items of one menu resource, which a control may grey,
// check or remove.
struct SMCMenuItem {
    uint16_t command;
    CStr text;
    bool enabled = true;
    bool checked = false;
};
class CMCMenu {
public:
    explicit CMCMenu(uint16_t menuId);
    uint16_t GetId() const { return m_id; }
    std::vector<SMCMenuItem>& Items() { return m_items; }
    SMCMenuItem* Find(uint16_t command);
    void Enable(uint16_t command, bool on);
    void Check(uint16_t command, bool on);
    void Remove(uint16_t command);

private:
    uint16_t m_id;
    std::vector<SMCMenuItem> m_items;
};

// Shows a prepared menu at a screen point and answers the command chosen (0 for none).
uint16_t RunContextMenu(CMCMenu& menu, QPoint screen);
// Service mode (option flag 6) as the views see it; the program's option observer sets it.
bool IsServiceModeOn();
void SetServiceModeOn(bool on);

class CMCControl {
public:
    CMCControl(bool focusable, uint16_t menuId, uint16_t cursorId)
        : m_menuId(menuId), m_cursorId(cursorId), m_focusable(focusable ? 1 : 0) {}
    CMCControl(const CMCControl&) = delete;
    CMCControl& operator=(const CMCControl&) = delete;
    virtual ~CMCControl() = default;

    virtual uint16_t GetMenuId() const { return m_menuId; }
    virtual void PrepareMenu(CMCMenu& menu) { (void)menu; }
    virtual uint16_t GetCursorId() const { return m_cursorId; }
    // The rectangle from the position to position + size, right and bottom edges excluded.
    virtual bool HitTest(QPoint p) const {
        return p.x() >= m_x && p.y() >= m_y && p.x() < m_x + m_cx && p.y() < m_y + m_cy;
    }
    virtual bool HasFocusImage() const { return false; }
    virtual QPoint GetPosition() const { return QPoint(m_x, m_y); }
    virtual QSize GetSize() const { return QSize(m_cx, m_cy); }
    virtual void SetPosition(int x, int y) {
        m_x = x;
        m_y = y;
    }
    virtual void SetSize(int cx, int cy) {
        m_cx = cx;
        m_cy = cy;
    }
    virtual void Highlight() { m_highlighted = 1; }
    virtual void Unhighlight() { m_highlighted = 0; }
    // A key while selected in an interactive view (Qt key code and modifiers).
    virtual void OnKey(int key, Qt::KeyboardModifiers modifiers) {
        (void)key;
        (void)modifiers;
    }
    virtual void Activate(CManualControlViewBase* view) { (void)view; }
    virtual void OnCommand(uint16_t command, CManualControlViewBase* view) {
        (void)command;
        (void)view;
    }
    virtual void Draw(CDC& dc) { (void)dc; }
    virtual void DrawPlain(CDC& dc) { (void)dc; }
    virtual void DrawHidden(CDC& dc) { (void)dc; }
    virtual char GetLayoutChar() const { return 0; }
    virtual bool TakesParameter() const { return false; }
    virtual CMCControl* CreateInstance(QPoint position, char parameter) {
        (void)position;
        (void)parameter;
        return nullptr;
    }

    bool IsFocusable() const { return m_focusable != 0; }
    bool IsHighlighted() const { return m_highlighted != 0; }
    bool IsVisible() const { return m_visible != 0; }
    void SetVisible(bool on) { m_visible = on ? 1 : 0; }
    bool IsInteractive() const { return m_interactive != 0; }
    void SetInteractive(bool on) { m_interactive = on ? 1 : 0; }
    QRect Rect() const { return QRect(m_x, m_y, m_cx, m_cy); }
    // Everything the control's drawing covers; a control that draws beyond its own rectangle
    // (a value beside its picture) widens it, so that a queued redraw repaints all of it.
    virtual QRect PaintRect() const { return Rect(); }

protected:
    uint16_t m_menuId;
    uint16_t m_cursorId;
    uint16_t m_focusable;
    uint16_t m_highlighted = 0;
    uint16_t m_visible = 1;
    uint16_t m_interactive = 0;
    int32_t m_x = 0, m_y = 0;
    int32_t m_cx = 0, m_cy = 0;
};

class CManualControlViewBase : public CMMDrawView {
public:
    CManualControlViewBase(QWidget* parent, int left, int top, int right, int bottom);
    ~CManualControlViewBase() override;

    virtual void SetActive(bool on);
    virtual void SetInteractive(bool on);
    virtual bool IsActive() const { return m_fActive; }
    bool IsInteractive() const { return m_fInteractive; }
    virtual void TakeFocus();
    virtual int NeighbourUp(int index) = 0;
    virtual int NeighbourDown(int index) = 0;
    virtual int NeighbourLeft(int index) = 0;
    virtual int NeighbourRight(int index) = 0;
    virtual int NextInTabOrder(int index) = 0;
    virtual int PreviousInTabOrder(int index) = 0;
    virtual CMCControl* GetControl(int index) const = 0;
    virtual int GetControlCount() const = 0;
    virtual void Select(int index);
    virtual void OnMouseMove(QPoint p);
    virtual void OnRightButtonUp(QPoint p);
    virtual void OnLeftButtonDown(QPoint p);
    virtual void OnLeftButtonDoubleClick(QPoint p);
    virtual void OnKeyUp(int key) { (void)key; }
    virtual void OnKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void Draw(CDC& dc) override;

    void InvalidateControl(CMCControl* control);
    void UpdateInvalidControls();
    void SelectControl(int index);
    // Selects the first (or last) focusable visible control when active, and takes the focus.
    void SelectFirst();
    void SelectLast();
    int FindControlAt(QPoint p) const;
    void ShowContextMenu(QPoint p);
    // A window command: menu commands (notification code 0) go to the selected control.
    void OnWindowCommand(uint16_t command, uint16_t notifyCode);
    void Repaint();
    // Draws every control once at once (off-screen): bitmap controls learn their sizes from
    // their first drawing, and a view must be hit-testable before its window is first shown.
    void PaintNow();

    int GetSelectedIndex() const { return m_iSelected; }
    bool IsFocusShown() const { return m_fFocusShown; }
    size_t GetQueuedCount() const { return m_Queue.size(); }
    // How often each control was drawn by the last redraw of the queue (tests).
    int GetQueuedDrawCount() const { return m_iQueuedDraws; }
    CManualControlObserver* GetObserver() const { return m_pObserver; }

    // Shows a prepared menu and answers the command chosen (0 for none). The program shows a
    // popup; tests replace it to pick a command.
    using MenuRunner = std::function<uint16_t(CMCMenu& menu, QPoint screen)>;
    static void SetMenuRunner(MenuRunner runner);
    // Asked before each action of the user that drives the instrument (a control activated by a
    // double click or the space bar, its context menu, its keys): false refuses it, and nothing is
    // sent; the gate itself tells the user why (an analyzer whose module does not answer).
    void SetCommandGate(std::function<bool()> gate) { m_fnGate = std::move(gate); }

protected:
    friend class CManualControlObserver;
    void DrawFocus(CDC& dc, int index);
    bool m_fActive = false;
    bool m_fInteractive = false;
    bool m_fFocusShown = false;
    int32_t m_iSelected = -1;
    std::vector<CMCControl*> m_Queue;
    CManualControlObserver* m_pObserver = nullptr;
    int m_iQueuedDraws = 0;

private:
    bool HandleEvent(QEvent* e);
    bool GateOpen() const { return !m_fnGate || m_fnGate(); }
    std::function<bool()> m_fnGate;
    class CEventFilter;
    std::unique_ptr<CEventFilter> m_pFilter;
};

class CManualControlViewGraph : public CManualControlViewBase {
public:
    CManualControlViewGraph(QWidget* parent, int left, int top, int right, int bottom);
    ~CManualControlViewGraph() override;

    // Replaces the controls by those the layout lines describe (see the prototypes' layout
    // characters); the caller keeps the prototypes.
    void BuildFromLayout(const char* const* lines, const std::vector<CMCControl*>& prototypes);
    int NeighbourUp(int index) override { return Step(index, -1); }
    int NeighbourDown(int index) override { return Step(index, 1); }
    int NeighbourLeft(int index) override { return Step(index, -1); }
    int NeighbourRight(int index) override { return Step(index, 1); }
    int NextInTabOrder(int index) override { return Step(index, 1); }
    int PreviousInTabOrder(int index) override { return Step(index, -1); }
    CMCControl* GetControl(int index) const override;
    int GetControlCount() const override { return static_cast<int>(m_Controls.size()); }
    int IndexOf(const CMCControl* control) const;
    const std::vector<CMCControl*>& TabOrder() const { return m_TabOrder; }

private:
    int Step(int index, int direction) const;
    void DeleteControls();
    std::vector<std::unique_ptr<CMCControl>> m_Controls;
    std::vector<CMCControl*> m_TabOrder;
};

class CManualControlObserver {
public:
    CManualControlObserver() = default;
    CManualControlObserver(const CManualControlObserver&) = delete;
    CManualControlObserver& operator=(const CManualControlObserver&) = delete;
    virtual ~CManualControlObserver();
    void Attach(CManualControlViewBase* view);
    virtual void Detach(CManualControlViewBase* view);
    virtual void SelectionChanged(int index) { (void)index; }
    CManualControlViewBase* GetView() const { return m_pView; }

private:
    CManualControlViewBase* m_pView = nullptr;
};
