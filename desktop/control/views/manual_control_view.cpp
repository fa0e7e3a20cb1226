/*
 * Turns Qt mouse and key events into selection, menu commands and activation of small controls in
 * one window. An event filter passes the window's events to HandleEvent, whose handlers meet in
 * Select; the index it stores, m_iSelected, decides which control gets keys, commands and the
 * focus rectangle. Select queues the controls it changes, and UpdateInvalidControls turns that
 * queue into widget updates. The graph view owns its controls, builds them from text lines and
 * supplies the stepping order. The menu runner and the service-mode flag are shared by the whole
 * process, not kept per view.
 */
#include "desktop/control/views/manual_control_view.h"

#include <QCursor>
#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QObject>
#include <QPainter>
#include <algorithm>
#include <map>

#include "platform/desktop/dc.h"
#include "platform/desktop/windows.h"

// ---- context menus ----

namespace {

// The items of each context menu resource. An item's text is message 30000 + its command.
const std::map<uint16_t, std::vector<uint16_t>>& MenuTable() {
    // The order inside a row is the order of the items in the popup, since CMCMenu copies the row
    // as it stands.
    static const std::map<uint16_t, std::vector<uint16_t>> table = {
        {3530, {3540, 3541, 3542}},
        {3531, {3540, 3541, 3542}},
        {3532, {3540, 3541, 3543, 3544, 3542}},
        {3546, {3547, 3548, 3549}},
        {3551, {3552, 3553, 3554}},
        {1141, {1156, 1157, 1151, 1152, 1155}},
        {1142, {1153, 1154}},
        {1143, {1160, 1161}},
        {3567, {3568}},
        {3569, {3570, 3571}},
    };
    return table;
}

// Command 3540, for example, takes its text from message 33540.
constexpr unsigned kMenuTextBase = 30000;

// One runner serves all views. While it is empty, RunPopup shows a real popup.
CManualControlViewBase::MenuRunner& Runner() {
    static CManualControlViewBase::MenuRunner runner;
    return runner;
}

// Answers 0 when the popup is dismissed, so 0 can't serve as a command number. An installed runner
// replaces the popup entirely and gets the menu as the control prepared it.
uint16_t RunPopup(CMCMenu& menu, QPoint screen) {
    if (Runner()) return Runner()(menu, screen);
    QMenu popup;
    std::map<QAction*, uint16_t> commands;
    for (const SMCMenuItem& item : menu.Items()) {
        QAction* a = popup.addAction(item.text.ToQString());
        a->setEnabled(item.enabled);
        // Just the checked items are made checkable; an unchecked one appears as a plain item.
        a->setCheckable(item.checked);
        a->setChecked(item.checked);
        commands[a] = item.command;
    }
    QAction* chosen = popup.exec(screen);
    return chosen ? commands[chosen] : 0;
}

}  // namespace

// Gives code outside this file the same path as the views, including a runner set by
// SetMenuRunner.
uint16_t RunContextMenu(CMCMenu& menu, QPoint screen) {
    return RunPopup(menu, screen);
}

namespace {
bool& ServiceModeFlag() {
    static bool on = false;
    return on;
}
}  // namespace

bool IsServiceModeOn() {
    return ServiceModeFlag();
}

void SetServiceModeOn(bool on) {
    ServiceModeFlag() = on;
}

// An id that the table doesn't hold leaves the menu empty rather than failing.
CMCMenu::CMCMenu(uint16_t menuId) : m_id(menuId) {
    auto it = MenuTable().find(menuId);
    if (it == MenuTable().end()) return;
    for (uint16_t command : it->second)
        m_items.push_back({command, CStr::CStrFromResource(kMenuTextBase + command)});
}

// The pointer leads into m_items, so it must not be kept across Remove or any other change to the
// list.
SMCMenuItem* CMCMenu::Find(uint16_t command) {
    for (SMCMenuItem& item : m_items)
        if (item.command == command) return &item;
    return nullptr;
}

// A command that is not in the menu is ignored, so a control may call this after removing the
// item.
void CMCMenu::Enable(uint16_t command, bool on) {
    if (SMCMenuItem* item = Find(command)) item->enabled = on;
}

void CMCMenu::Check(uint16_t command, bool on) {
    if (SMCMenuItem* item = Find(command)) item->checked = on;
}

void CMCMenu::Remove(uint16_t command) {
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                                 [&](const SMCMenuItem& i) { return i.command == command; }),
                  m_items.end());
}

// ---- the view ----

class CManualControlViewBase::CEventFilter : public QObject {
public:
    explicit CEventFilter(CManualControlViewBase* view) : m_view(view) {}
    // True stops the event here; false lets the widget handle it as well.
    bool eventFilter(QObject* watched, QEvent* e) override {
        (void)watched;
        return m_view->HandleEvent(e);
    }

private:
    CManualControlViewBase* m_view;
};

void CManualControlViewBase::SetMenuRunner(MenuRunner runner) {
    Runner() = std::move(runner);
}

// Right and bottom are exclusive, while a QRect made from two corners includes both, hence the -
// 1: left 0 and right 100 give a width of 100.
CManualControlViewBase::CManualControlViewBase(QWidget* parent, int left, int top, int right,
                                               int bottom)
    : CMMDrawView(parent, QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)),
                  QColor(255, 255, 255)),
      m_pFilter(std::make_unique<CEventFilter>(this)) {
    m_wnd->setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is held, and the cursor would not
    // change on hovering.
    m_wnd->setMouseTracking(true);
    m_wnd->installEventFilter(m_pFilter.get());
}

CManualControlViewBase::~CManualControlViewBase() {
    if (m_wnd) m_wnd->removeEventFilter(m_pFilter.get());
    // The derived part of the view is already gone here, so an override of Detach must not call
    // the view's GetControl or other pure virtual methods.
    if (m_pObserver) m_pObserver->Detach(this);
}

bool CManualControlViewBase::HandleEvent(QEvent* e) {
    switch (e->type()) {
        case QEvent::MouseMove:
            OnMouseMove(static_cast<QMouseEvent*>(e)->position().toPoint());
            return false;
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::LeftButton) OnLeftButtonDown(m->position().toPoint());
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::RightButton) OnRightButtonUp(m->position().toPoint());
            return true;
        }
        // Qt sends a press and a release before the double click, so the control has normally been
        // selected by OnLeftButtonDown already.
        case QEvent::MouseButtonDblClick: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::LeftButton) OnLeftButtonDoubleClick(m->position().toPoint());
            return true;
        }
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(e);
            OnKeyDown(k->key(), k->modifiers());
            // Every key press is consumed, which keeps Tab stepping through the controls instead
            // of moving Qt's focus to another widget.
            return true;
        }
        case QEvent::KeyRelease:
            OnKeyUp(static_cast<QKeyEvent*>(e)->key());
            return true;
        case QEvent::FocusOut:
            // Only the display of the focus ends; m_iSelected stays, so the selection survives a
            // change of window.
            m_fFocusShown = false;
            Repaint();
            return false;
        default:
            return false;
    }
}

void CManualControlViewBase::PaintNow() {
    const QSize size = m_wnd ? m_wnd->size() : QSize();
    // At least 1 by 1 pixel, because a QImage with a zero side is null and can't be painted on.
    // The image is thrown away; what counts is the effect of drawing on the controls.
    QImage image(std::max(size.width(), 1), std::max(size.height(), 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        CDC dc(&image);
        Draw(dc);
    }
    Repaint();
}

void CManualControlViewBase::Repaint() {
    if (m_wnd) m_wnd->update();
}

void CManualControlViewBase::SetActive(bool on) {
    m_fActive = on;
    // m_fActive must be set before this call, as SelectFirst does nothing in an inactive view.
    if (on && m_iSelected < 0) {
        SelectFirst();
        return;
    }
    Repaint();
}

// The controls hold their own copy of the flag, which starts off. BuildFromLayout doesn't pass it
// on, so call this again after building.
void CManualControlViewBase::SetInteractive(bool on) {
    m_fInteractive = on;
    for (int i = 0; i < GetControlCount(); ++i)
        if (CMCControl* c = GetControl(i)) c->SetInteractive(on);
    Repaint();
}

// An inactive view still takes the window focus but highlights no control.
void CManualControlViewBase::TakeFocus() {
    m_fFocusShown = true;
    if (m_fActive)
        if (CMCControl* c = GetControl(m_iSelected)) c->Highlight();
    if (m_wnd) m_wnd->setFocus(Qt::OtherFocusReason);
    Repaint();
}

// Stores the index unchecked; one for which GetControl answers null means no selection.
// SelectControl is the entry that checks first.
void CManualControlViewBase::Select(int index) {
    const bool showing = m_fActive && m_fFocusShown;
    if (CMCControl* old = GetControl(m_iSelected)) {
        if (showing) old->Unhighlight();
        InvalidateControl(old);
    }
    m_iSelected = index;
    if (CMCControl* now = GetControl(m_iSelected)) {
        if (showing) now->Highlight();
        InvalidateControl(now);
    }
    UpdateInvalidControls();
    Repaint();
    // Told last, so the observer finds the new selection in place. It is also called when the same
    // index is selected again.
    if (m_pObserver) m_pObserver->SelectionChanged(m_iSelected);
}

// A negative index clears the selection; a hidden, unfocusable or absent control leaves it as it
// was.
void CManualControlViewBase::SelectControl(int index) {
    CMCControl* c = GetControl(index);
    if (c && c->IsFocusable() && c->IsVisible())
        Select(index);
    else if (index < 0)
        Select(-1);
}

// If no control qualifies the selection stays unchanged, but the focus is taken all the same.
void CManualControlViewBase::SelectFirst() {
    if (!m_fActive) return;
    for (int i = 0; i < GetControlCount(); ++i) {
        CMCControl* c = GetControl(i);
        if (c && c->IsFocusable() && c->IsVisible()) {
            Select(i);
            break;
        }
    }
    TakeFocus();
}

void CManualControlViewBase::SelectLast() {
    if (!m_fActive) return;
    for (int i = GetControlCount() - 1; i >= 0; --i) {
        CMCControl* c = GetControl(i);
        if (c && c->IsFocusable() && c->IsVisible()) {
            Select(i);
            break;
        }
    }
    TakeFocus();
}

// Where controls overlap, the one whose left edge is nearest to the point wins: at x = 30, a
// control starting at 24 (distance 6) beats one starting at 0 (distance 30). On a tie the lower
// index stays. Answers -1 for no hit.
int CManualControlViewBase::FindControlAt(QPoint p) const {
    int best = -1;
    int bestDistance = 0;
    for (int i = 0; i < GetControlCount(); ++i) {
        CMCControl* c = GetControl(i);
        if (!c || !c->IsVisible() || !c->IsFocusable() || !c->HitTest(p)) continue;
        const int d = p.x() - c->GetPosition().x();
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void CManualControlViewBase::OnMouseMove(QPoint p) {
    if (!m_fInteractive || !m_wnd) return;
    // A miss passes -1 straight on, so GetControl must answer null for it. The cursor id is only
    // tested for zero; the shape is the same hand for any other value.
    const CMCControl* c = GetControl(FindControlAt(p));
    if (c && c->GetCursorId() != 0)
        m_wnd->setCursor(Qt::PointingHandCursor);
    else
        m_wnd->unsetCursor();
}

void CManualControlViewBase::OnLeftButtonDown(QPoint p) {
    const int i = FindControlAt(p);
    if (i < 0) return;
    // Comes before Select so that the focus counts as shown and Select moves the highlight from
    // the old control to the new one.
    TakeFocus();
    Select(i);
}

void CManualControlViewBase::OnLeftButtonDoubleClick(QPoint p) {
    const int i = FindControlAt(p);
    if (i < 0) return;
    Select(i);
    // The interactive flag is tested first, so the gate, which may show the user a message, is not
    // asked in a view that can't act.
    if (m_fInteractive && GateOpen())
        if (CMCControl* c = GetControl(i)) c->Activate(this);
}

void CManualControlViewBase::OnRightButtonUp(QPoint p) {
    const int i = FindControlAt(p);
    if (i < 0) return;
    Select(i);
    ShowContextMenu(p);
}

void CManualControlViewBase::ShowContextMenu(QPoint p) {
    CMCControl* c = GetControl(m_iSelected);
    if (!c || !m_fInteractive) return;
    TakeFocus();
    // A control without a menu returns before the gate is asked.
    if (c->GetMenuId() == 0 || !GateOpen()) return;
    // Built afresh for each showing, so what PrepareMenu greys or removes doesn't carry over to
    // the next time.
    CMCMenu menu(c->GetMenuId());
    c->PrepareMenu(menu);
    const QPoint screen = m_wnd ? m_wnd->mapToGlobal(p) : p;
    const uint16_t command = RunPopup(menu, screen);
    // The popup runs its own event loop, so the control is looked up again by the selected index
    // instead of being used through c.
    if (command != 0) OnWindowCommand(command, 0);
}

void CManualControlViewBase::OnWindowCommand(uint16_t command, uint16_t notifyCode) {
    if (notifyCode != 0) return;  // control notifications are not menu commands
    if (CMCControl* c = GetControl(m_iSelected)) c->OnCommand(command, this);
}

void CManualControlViewBase::OnKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    CMCControl* c = GetControl(m_iSelected);
    if (!c) return;
    // Drops the other modifiers, such as the keypad one, so that arrow keys carrying it still
    // count as unmodified.
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier);
    if (held == Qt::NoModifier) {
        switch (key) {
            case Qt::Key_Space:
                if (m_fInteractive && GateOpen()) c->Activate(this);
                return;
            case Qt::Key_Left:
                Select(NeighbourLeft(m_iSelected));
                return;
            case Qt::Key_Up:
                Select(NeighbourUp(m_iSelected));
                return;
            case Qt::Key_Right:
                Select(NeighbourRight(m_iSelected));
                return;
            case Qt::Key_Down:
                Select(NeighbourDown(m_iSelected));
                return;
            case Qt::Key_Tab:
                Select(NextInTabOrder(m_iSelected));
                return;
            default:
                break;
        }
    } else if (held == Qt::ShiftModifier) {
        // Qt usually reports Shift+Tab as Key_Backtab, so both forms are accepted.
        if (key == Qt::Key_Backtab || key == Qt::Key_Tab) {
            Select(PreviousInTabOrder(m_iSelected));
            return;
        }
        if (key == Qt::Key_F9) {
            ShowContextMenu(c->GetPosition());
            return;
        }
    }
    // Reached by keys not handled above. A view that isn't interactive just takes the focus.
    if (m_fInteractive) {
        // A modifier pressed on its way to a key's command asks nothing yet.
        const bool modifier = key == Qt::Key_Shift || key == Qt::Key_Control ||
                              key == Qt::Key_Alt || key == Qt::Key_Meta;
        if (modifier || GateOpen()) c->OnKey(key, modifiers);
    } else
        TakeFocus();
}

// Queues a control once, however often it changes before the next flush. The queue holds plain
// pointers, so it must be emptied before controls are deleted.
void CManualControlViewBase::InvalidateControl(CMCControl* control) {
    if (!control) return;
    if (std::find(m_Queue.begin(), m_Queue.end(), control) == m_Queue.end())
        m_Queue.push_back(control);
}

void CManualControlViewBase::UpdateInvalidControls() {
    if (m_Queue.empty()) return;
    // Counts the controls in this flush; an empty queue returns earlier and keeps the previous
    // count. The 3-pixel margin below takes in the focus rectangle, which lies 2 pixels outside
    // the control.
    m_iQueuedDraws = static_cast<int>(m_Queue.size());
    // The widget repaints what the queued controls cover; the paint draws every control from
    // its current state, so nothing is drawn from a stale picture.
    if (m_wnd)
        for (CMCControl* c : m_Queue) m_wnd->update(c->PaintRect().adjusted(-3, -3, 3, 3));
    m_Queue.clear();
}

void CManualControlViewBase::DrawFocus(CDC& dc, int index) {
    CMCControl* c = GetControl(index);
    if (!c || c->HasFocusImage()) return;
    QPainter& p = dc.Painter();
    p.save();
    QPen pen(Qt::black);
    pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // drawRect's outline ends one pixel beyond the width, hence 1 and not 2 on the right: a
    // control covering x 16 to 25 gets lines at 14 and 27, two pixels out on both sides.
    p.drawRect(c->Rect().adjusted(-2, -2, 1, 1));
    p.restore();
}

void CManualControlViewBase::Draw(CDC& dc) {
    dc.SaveDC();
    for (int i = 0; i < GetControlCount(); ++i) {
        CMCControl* c = GetControl(i);
        if (!c) continue;
        if (c->IsVisible())
            c->Draw(dc);
        else
            c->DrawHidden(dc);
    }
    // Drawn after all controls so that a neighbour can't cover it.
    if (m_iSelected >= 0 && m_fActive && m_fFocusShown) DrawFocus(dc, m_iSelected);
    dc.RestoreDC();
}

// ---- the graph view ----

CManualControlViewGraph::CManualControlViewGraph(QWidget* parent, int left, int top, int right,
                                                 int bottom)
    : CManualControlViewBase(parent, left, top, right, bottom) {}

CManualControlViewGraph::~CManualControlViewGraph() {
    DeleteControls();
}

// The queue and the tab order point into m_Controls, so they are emptied before the controls are
// destroyed.
void CManualControlViewGraph::DeleteControls() {
    m_Queue.clear();
    m_TabOrder.clear();
    m_Controls.clear();
}

CMCControl* CManualControlViewGraph::GetControl(int index) const {
    if (index < 0 || index >= static_cast<int>(m_Controls.size())) return nullptr;
    return m_Controls[static_cast<size_t>(index)].get();
}

int CManualControlViewGraph::IndexOf(const CMCControl* control) const {
    for (size_t i = 0; i < m_Controls.size(); ++i)
        if (m_Controls[i].get() == control) return static_cast<int>(i);
    return -1;
}

// Each character cell is 8 pixels wide and high, and lines ends with a null pointer. Old controls
// are destroyed first, so pointers to them must not be kept.
void CManualControlViewGraph::BuildFromLayout(const char* const* lines,
                                              const std::vector<CMCControl*>& prototypes) {
    DeleteControls();
    // Set directly, not through Select, so the observer isn't told.
    m_iSelected = -1;
    for (int r = 0; lines && lines[r]; ++r) {
        const std::string line = lines[r];
        for (size_t c = 0; c < line.size(); ++c) {
            const char ch = line[c];
            // Filler characters; a prototype with one of these as its layout character would never
            // be found.
            if (ch == ' ' || ch == '-') continue;
            CMCControl* proto = nullptr;
            for (CMCControl* p : prototypes)
                if (p && p->GetLayoutChar() == ch) {
                    proto = p;
                    break;
                }
            if (!proto) continue;
            char parameter = 0;
            // Moves past the parameter character so that it isn't read as a control itself. At the
            // end of a line the parameter stays 0.
            if (proto->TakesParameter() && c + 1 < line.size()) parameter = line[++c];
            // Steps back to the control's own character: if it stands at index 2 with its
            // parameter at 3, c is now 3, the column 2 and x 16.
            const size_t column = proto->TakesParameter() && parameter ? c - 1 : c;
            CMCControl* made =
                proto->CreateInstance(QPoint(8 * static_cast<int>(column), 8 * r), parameter);
            // The view takes ownership, so CreateInstance must answer an object made with new, or
            // null to place nothing.
            if (made) m_Controls.emplace_back(made);
        }
    }
    // Tab order follows the layout, row by row and left to right.
    for (auto& c : m_Controls)
        if (c->IsFocusable()) m_TabOrder.push_back(c.get());
}

// Walks m_TabOrder but answers an index into m_Controls, the numbering Select expects. A start
// that is absent, hidden or unfocusable gives 0.
int CManualControlViewGraph::Step(int index, int direction) const {
    const CMCControl* start = GetControl(index);
    if (!start || !start->IsFocusable() || !start->IsVisible()) return 0;
    const auto it = std::find(m_TabOrder.begin(), m_TabOrder.end(), start);
    if (it == m_TabOrder.end()) return 0;
    const int n = static_cast<int>(m_TabOrder.size());
    int pos = static_cast<int>(it - m_TabOrder.begin());
    // Each control is looked at once at most: the search wraps at either end once.
    for (int steps = 0; steps < n; ++steps) {
        // Adding n keeps the remainder from going negative: with n = 5, stepping back from 0 gives
        // (0 - 1 + 5) % 5 = 4. The last step returns to the start, so a lone visible control
        // answers itself.
        pos = (pos + direction + n) % n;
        const CMCControl* c = m_TabOrder[static_cast<size_t>(pos)];
        if (c->IsFocusable() && c->IsVisible()) return IndexOf(c);
    }
    return 0;
}

// ---- observer ----

CManualControlObserver::~CManualControlObserver() {
    if (m_pView) m_pView->m_pObserver = nullptr;
}

// Releases the previous view first; a null view just detaches.
void CManualControlObserver::Attach(CManualControlViewBase* view) {
    if (m_pView) m_pView->m_pObserver = nullptr;
    m_pView = view;
    if (view) view->m_pObserver = this;
}

void CManualControlObserver::Detach(CManualControlViewBase* view) {
    // The view's pointer is cleared only if it still names this observer, so another one attached
    // since then stays.
    if (view && view->m_pObserver == this) view->m_pObserver = nullptr;
    m_pView = nullptr;
}
