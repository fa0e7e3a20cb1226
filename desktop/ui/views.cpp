/*
 * Hosts views in a child window frame and moves the keyboard focus through them. A view that gains
 * focus makes itself the frame's active view; when Tab reaches one of the marker controls at the
 * ends of a view, the marker asks the frame to focus the next or previous one. Frames and views
 * point at each other and may die in either order, so each destructor clears the other side's
 * pointers. The plain view also arranges its fields in a row, which the status button view builds
 * on, and the drawing view paints through a callback.
 */
#include "desktop/ui/views.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <algorithm>
#include <functional>

#include "desktop/ui/button_fields.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dc.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

namespace {

// Reports the moves of the sub-window that hosts a frame.
class CSubWindowMoveFilter : public QObject {
public:
    CSubWindowMoveFilter(QObject* parent, std::function<void()> moved)
        : QObject(parent), m_moved(std::move(moved)) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Move && m_moved) m_moved();
        // The event is passed on, so the sub-window still handles its own move.
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> m_moved;
};

}  // namespace

// Takes the view out of both the frame's slots and its known list; otherwise the frame's
// destructor would write through a dead pointer.
CMMFrameInterface::~CMMFrameInterface() {
    if (m_frame) {
        m_frame->DetachView(this);
        m_frame->Forget(this);
    }
}

// The known list covers views that point at this frame even if they hold no slot, such as a form
// view that has not been attached yet. A view is entered once however often it is made known.
void CMMViewFrame::Know(CMMFrameInterface* view) {
    if (std::find(m_known.begin(), m_known.end(), view) == m_known.end()) m_known.push_back(view);
}

void CMMViewFrame::Forget(CMMFrameInterface* view) {
    std::erase(m_known, view);
}

// ---- frame

CMMViewFrame::CMMViewFrame() {
    m_background = QApplication::palette().color(QPalette::Button);
}

CMMViewFrame::~CMMViewFrame() {
    for (CMMFrameInterface* v : m_known)
        if (v->m_frame == this) v->m_frame = nullptr;
    // The callbacks capture this frame, while deleteLater leaves the window alive until the event
    // loop gets to it. They are cleared first so that no late event calls into a destroyed frame.
    if (m_wnd) {
        m_wnd->onDestroying = nullptr;
        m_wnd->onCanClose = nullptr;
        m_wnd->onClosing = nullptr;
        m_wnd->onResized = nullptr;
        m_wnd->onMoved = nullptr;
        m_wnd->onActivated = nullptr;
        m_wnd->Outer()->deleteLater();
    }
}

bool CMMViewFrame::Create(const QRect& rect) {
    m_created = true;
    auto* w = new CMdiChildFrame();
    m_wnd = w;
    w->onCanClose = [this] { return CanClose(); };
    w->onClosing = [this] {
        OnClosing();
        FireEvent(this, kEvFrameClose, kFrameClosing);
    };
    w->onDestroying = [this] {
        OnDestroying();
        FireEvent(this, kEvFrameClose, kFrameDestroyed);
    };
    w->onResized = [this](int type, int cx, int cy) { OnSized(type, cx, cy); };
    w->onMoved = [this](int x, int y) { OnMoved(x, y); };
    w->onActivated = [this](bool on) {
        OnMDIActivated(on);
        if (on && m_active) m_active->SetFocus();
    };
    // The window joins the main window before Outer() is asked for below, since hosting decides
    // whether the outer widget is a sub-window or the frame itself.
    if (CMdiMainWindow* main = CMdiMainWindow::Instance()) main->AddChild(w);
    // Hosted in a sub-window, the frame itself never moves within its parent: the sub-window's
    // moves are the frame's.
    if (QWidget* outer = w->Outer(); outer != w) {
        // The filter belongs to the outer widget, which can outlive the frame window, so it holds
        // a guarded pointer and checks it at each move.
        QPointer<CMdiChildFrame> frame = w;
        outer->installEventFilter(new CSubWindowMoveFilter(outer, [frame] {
            if (frame && frame->onMoved) frame->onMoved(frame->Outer()->x(), frame->Outer()->y());
        }));
    }
    QRect r = rect.isEmpty() ? QRect(20, 20, 640, 480) : rect;
    w->Outer()->setGeometry(r);
    // The geometry is set and the window hidden before the views are created in it. If CreateViews
    // fails, the window is destroyed and Create returns false.
    w->Outer()->hide();
    if (!CreateViews()) {
        DestroyFrame();
        return false;
    }
    return true;
}

QStatusBar* CMMViewFrame::StatusBar() {
    if (!m_status && m_wnd) m_status = m_wnd->StatusBar();
    return m_status;
}

// A frame without a window counts as closed. Otherwise the result is that of the widget's close(),
// which is false when the close was refused.
bool CMMViewFrame::CloseFrame() {
    if (!m_wnd) return true;
    QPointer<CMdiChildFrame> w = m_wnd;
    const bool closed = w->Outer()->close();
    return closed;
}

void CMMViewFrame::DestroyFrame() {
    if (m_wnd) m_wnd->DestroyNow();
}

void CMMViewFrame::AttachView(CMMFrameInterface* view, int index) {
    // Detaching first keeps a view from holding two slots when it is attached again. It also
    // clears the active view if this was it.
    DetachView(view);
    view->m_frame = this;
    Know(view);
    if (index < 0) {
        m_views.push_back(view);
        return;
    }
    // Slots in between stay null: with one view attached, index 3 grows the list to four and
    // leaves slots 1 and 2 empty. Code that walks m_views must therefore check for null.
    if (index >= static_cast<int>(m_views.size())) m_views.resize(index + 1, nullptr);
    m_views[index] = view;
}

// Empties the slot instead of erasing it, so the other views keep their indexes. The view's own
// pointer to the frame stays set.
void CMMViewFrame::DetachView(CMMFrameInterface* view) {
    for (auto& v : m_views)
        if (v == view) v = nullptr;
    if (m_active == view) m_active = nullptr;
}

CMMFrameInterface* CMMViewFrame::FirstActiveView() {
    for (CMMFrameInterface* v : m_views)
        if (v && v->CanActivate()) return v;
    return nullptr;
}

CMMFrameInterface* CMMViewFrame::LastActiveView() {
    for (auto it = m_views.rbegin(); it != m_views.rend(); ++it)
        if (*it && (*it)->CanActivate()) return *it;
    return nullptr;
}

void CMMViewFrame::SetMinTrackRect(const QRect& r) {
    m_minTrack = r;
    if (m_wnd) m_wnd->Outer()->setMinimumSize(r.size());
}

void CMMViewFrame::SetMaxTrackRect(const QRect& r) {
    m_maxTrack = r;
    // The maximise button is removed on the first call only. Qt hides a widget when its window
    // flags are changed, so later calls must not repeat it.
    if (!m_maxTrackSet) {
        m_maxTrackSet = true;
        m_maximiseBox = false;
        if (m_wnd) {
            QWidget* o = m_wnd->Outer();
            o->setWindowFlags(o->windowFlags() & ~Qt::WindowMaximizeButtonHint);
        }
    }
    if (m_wnd) m_wnd->Outer()->setMaximumSize(r.size());
}

void CMMViewFrame::Activate() {
    if (!m_wnd) return;
    QWidget* o = m_wnd->Outer();
    if (o->isMinimized())
        o->showNormal();
    else
        m_wnd->BringToTop();
    if (m_active) m_active->SetFocus();
}

void CMMViewFrame::SetStatusText(const QString& text) {
    // Uses the bar only once StatusBar() has fetched it; before that the text is dropped.
    if (m_status) m_status->showMessage(text);
}

void CMMViewFrame::SetActiveView(CMMFrameInterface* view) {
    // The separate null test is needed because empty slots let the search succeed for a null view.
    // A view without a slot, or one that cannot be activated, leaves the active view as it was.
    if (std::find(m_views.begin(), m_views.end(), view) != m_views.end() && view &&
        view->CanActivate())
        m_active = view;
}

bool CMMViewFrame::FocusNextView() {
    if (!m_active) return true;
    // The first view that can be activated is the fallback, which makes the walk wrap. With slots
    // A, null, B, the next after A is B and the next after B is A; a lone view gets itself again.
    // False means that no view can take the focus.
    CMMFrameInterface* cand = FirstActiveView();
    auto pos = std::find(m_views.begin(), m_views.end(), m_active);
    if (pos != m_views.end())
        for (auto it = pos + 1; it != m_views.end(); ++it)
            if (*it && (*it)->CanActivate()) {
                cand = *it;
                break;
            }
    if (!cand) return false;
    m_active = cand;
    // The field is chosen before the focus is set, so that a view entered forwards starts at its
    // first field rather than at the one used last.
    cand->RememberFirstField();
    cand->SetFocus();
    return true;
}

bool CMMViewFrame::FocusPreviousView() {
    if (!m_active) return true;
    // Mirrors FocusNextView: the fallback is the last view, so going back from the first one wraps
    // to the end, and the view is entered at its last field.
    CMMFrameInterface* cand = LastActiveView();
    auto pos = std::find(m_views.begin(), m_views.end(), m_active);
    if (pos != m_views.end())
        for (auto it = pos; it != m_views.begin();) {
            // The walk starts at the active view itself, so it steps back before looking.
            --it;
            if (*it && (*it)->CanActivate()) {
                cand = *it;
                break;
            }
        }
    if (!cand) return false;
    m_active = cand;
    cand->RememberLastField();
    cand->SetFocus();
    return true;
}

// ---- tab markers

bool CMMTabField::Attach(CMMBaseView* view) {
    // Attaching again is harmless: a marker that has its control keeps it.
    if (m_ctrl) return true;
    return AttachWindow(view);
}

void CMMTabField::OnFocusGained(QWidget*) {
    CMMViewFrame* frame = m_owner ? m_owner->m_frame : nullptr;
    if (!frame) return;
    // Focus on a marker means that tabbing ran past an end of the view. The last marker passes it
    // forwards, the first one backwards.
    if (m_id == kTabMarkerLast)
        frame->FocusNextView();
    else
        frame->FocusPreviousView();
}

static QWidget* MakeMarker(QWidget* parent, int id) {
    auto* w = new QWidget(parent);
    SetControlId(w, id);
    SetWindowText(w, QStringLiteral("TAB"));
    // The marker takes focus by Tab but not by a click. It must also be shown, as Qt passes over
    // hidden widgets when tabbing, hence its size of one pixel in a corner: in a 300 by 200 parent
    // the last one sits at (299, 199).
    w->setFocusPolicy(Qt::TabFocus);
    w->setGeometry(id == kTabMarkerFirst ? 0 : std::max(0, parent->width() - 1),
                   id == kTabMarkerFirst ? 0 : std::max(0, parent->height() - 1), 1, 1);
    w->show();
    return w;
}

// Puts the markers first and last in the tab order of the window.
static void CreateMarkers(CMMBaseView* view, CMMFrameInterface* owner) {
    QWidget* wnd = view->GetWnd();
    if (!wnd) return;
    std::vector<QWidget*> chain;
    // The tab order is recorded before the markers are added. Qt's focus chain is a ring, so the
    // walk stops at the first repeated widget, with 1000 as an upper bound.
    for (QWidget* w = NextTabItem(wnd, wnd); w && chain.size() < 1000; w = NextTabItem(wnd, w)) {
        if (std::find(chain.begin(), chain.end(), w) != chain.end()) break;
        chain.push_back(w);
    }
    if (!view->FindField(kTabMarkerFirst)) {
        MakeMarker(wnd, kTabMarkerFirst);
        view->InsertField(new CMMTabField(kTabMarkerFirst, owner), 0);
    }
    if (!view->FindField(kTabMarkerLast)) {
        MakeMarker(wnd, kTabMarkerLast);
        view->AddField(new CMMTabField(kTabMarkerLast, owner));
    }
    QWidget* first = FindControl(wnd, kTabMarkerFirst);
    QWidget* last = FindControl(wnd, kTabMarkerLast);
    QWidget* prev = first;
    for (QWidget* w : chain) {
        // On a repeated call the markers are already in the recorded chain; they are skipped here
        // so that they stay at its ends.
        if (w == first || w == last) continue;
        QWidget::setTabOrder(prev, w);
        prev = w;
    }
    QWidget::setTabOrder(prev, last);
    view->AttachFields();
}

// ---- form view

CMMFormView::CMMFormView(CMMViewFrame* frame, unsigned templateId, const QRect& rect, bool)
    : CMMBaseView(templateId) {
    m_frame = frame;
    // The frame learns of the view without giving it a slot, so that it can clear m_frame if it
    // dies first. AttachView gives the slot.
    if (frame) frame->Know(this);
    QWidget* parent = frame ? frame->Wnd() : nullptr;
    m_wnd = new CFormWindow(static_cast<int>(templateId), parent);
    if (!m_wnd->HasTemplate()) {
        // A missing template is reported once per program run, not for each form opened; the view
        // is still built, on a window without a template.
        static bool noted = false;
        if (!noted) {
            noted = true;
            UiMessages().ShowWarning(1771, UiText(1771), parent);
        }
    }
    m_background = QApplication::palette().color(QPalette::Button);
    m_wnd->onFocusIn = [this] {
        // The view becomes the active one before its field takes the focus, so the frame's next or
        // previous step starts from here.
        if (m_frame) m_frame->SetActiveView(this);
        FocusCurrentField();
    };
    m_wnd->onResized = [this](int w, int h) { OnSized(0, w, h); };
    const QSize size = rect.isEmpty() ? m_wnd->sizeHint() : rect.size();
    m_wnd->setGeometry(rect.isEmpty() ? QRect(QPoint(0, 0), size) : rect);
    m_wnd->show();
    if (m_frame) m_frame->SetStatusText(QString());
}

CMMFormView::~CMMFormView() {
    DestroyWindow();
    DestroyParts();
}

void CMMFormView::DestroyWindow() {
    if (!m_wnd) return;
    // The order matters: OnDestroying still finds the window and its controls, and the fields let
    // go of the controls before the window deletes them as its children.
    OnDestroying();
    DetachAllFields();
    delete m_wnd.data();
}

QSize CMMFormView::GetTemplateSize() const {
    return MeasureTemplate(static_cast<int>(m_templateId));
}

bool CMMFormView::HasFields() {
    for (int i = 0; i < FieldCount(); ++i) {
        const unsigned id = FieldAt(i)->GetId();
        // The tab markers are fields too, but a form holding nothing else counts as empty.
        if (id != kTabMarkerFirst && id != kTabMarkerLast) return true;
    }
    return false;
}

void CMMFormView::CreateTabMarkers() {
    CreateMarkers(this, this);
}

void CMMFormView::SetStatusText(const QString& text) {
    if (m_frame) m_frame->SetStatusText(text);
}

void CMMFormView::OnFieldInvalid(CMMField*) {
    if (m_frame) m_frame->OnErrorStateChanged(HasErrorField());
}

void CMMFormView::OnFieldValid(CMMField*) {
    // The state is asked for again rather than reported as clear, since another field may still be
    // in error.
    if (m_frame) m_frame->OnErrorStateChanged(HasErrorField());
}

// ---- plain view

CMMView::CMMView(QWidget* parent, const QRect& rect, unsigned templateId)
    : CMMBaseView(templateId) {
    m_wnd = new CPlainWindow(parent);
    m_wnd->setAutoFillBackground(true);
    QRect r = rect;
    // An empty rectangle means filling the parent.
    if (r.isEmpty() && parent) r = parent->contentsRect();
    if (!r.isEmpty()) m_wnd->setGeometry(r);
    m_wnd->onResized = [this](int w, int h) { OnSized(w, h); };
    m_wnd->onFocusIn = [this] {
        if (m_frame) m_frame->SetActiveView(this);
        FocusCurrentField();
    };
    m_wnd->show();
}

CMMView::~CMMView() {
    if (m_wnd) {
        DetachAllFields();
        delete m_wnd.data();
    }
    DestroyParts();
}

void CMMView::CreateTabMarkers() {
    CreateMarkers(this, this);
}

void CMMView::AddLayoutField(CMMField* field, int mode) {
    // A field whose id is already laid out is neither added nor placed, so ids must differ within
    // a view.
    for (auto& e : m_layout)
        if (e.field->GetId() == field->GetId()) return;
    AddField(field);
    if (m_wnd) AttachFields();
    // Right-hand fields go in front of the earlier ones because LayoutFields places them from the
    // right edge inwards. Adding A and then B gives the list B, A: B lands at the edge and A to
    // its left, so they read in the order they were added.
    if (mode == kRight) {
        auto it = std::find_if(m_layout.begin(), m_layout.end(),
                               [](const SLayout& l) { return l.mode == kRight; });
        m_layout.insert(it, {field, mode});
    } else {
        m_layout.push_back({field, mode});
    }
    CheckAllFieldTexts();
    LayoutFields();
}

void CMMView::LayoutFieldFirst(CMMField* field, int mode) {
    for (auto& e : m_layout)
        if (e.field == field) return;
    // Enters the field in the layout only; unlike AddLayoutField it does not add it to the view.
    m_layout.insert(m_layout.begin(), {field, mode});
    LayoutFields();
}

int CMMView::LayoutWidth() const {
    int total = 0, count = 0;
    for (const auto& e : m_layout) {
        if (QWidget* c = e.field->GetControl()) {
            total += c->width();
            ++count;
        }
    }
    // Adds 10 between neighbours and 10 at either end: three controls of 80 need 240 + 20 + 20 =
    // 280.
    return count == 0 ? 0 : total + 10 * (count - 1) + 20;
}

void CMMView::LayoutFields() {
    QWidget* wnd = m_wnd.data();
    if (!wnd || m_layout.empty()) return;
    if (wnd->parentWidget() && wnd->parentWidget()->isMinimized()) return;
    QRect client = wnd->contentsRect();
    // Below the minimum width the row is laid out as if the window were that wide, so it runs past
    // the edge instead of being squeezed.
    if (m_minLayoutWidth > 0 && client.width() < m_minLayoutWidth)
        client.setWidth(m_minLayoutWidth);
    if (client.isEmpty()) return;
    const int mid = client.height() / 2;
    int total = 0, count = 0;
    bool spread = false;
    for (auto& e : m_layout) {
        QWidget* c = e.field->GetControl();
        if (!c) continue;
        total += c->width();
        ++count;
        if (e.mode == kLeftSpread) spread = true;
    }
    int leftEdge = client.left() + 10;
    // QRect::right() is the last pixel inside, so 1 is added to get an exclusive edge. With a
    // width of 400 from 0 the edge is 390, and a control of 80 covers 310 to 389.
    int rightEdge = client.right() + 1 - 10;
    // Shares the free width among the gaps: three controls of 80 in 400 leave (400 - 240 - 20) / 2
    // = 70. That holds if a field asks for spreading; otherwise the gap is at most 10.
    int gap =
        count >= 2 ? (client.width() - total - 20) / (count - 1) : client.width() - total - 20;
    if (!spread || total + 20 > client.width()) {
        gap = std::min(gap, 10);
        if (gap < 0) gap = -gap;
    }
    QRect prevRect;
    for (auto& e : m_layout) {
        QWidget* c = e.field->GetControl();
        if (!c) continue;
        const int w = c->width(), h = c->height();
        QRect r;
        if (e.mode == kRight) {
            r = QRect(rightEdge - w, mid - h / 2, w, h);
            rightEdge = r.left() - gap;
        } else if (e.mode == kLeft || e.mode == kLeftSpread) {
            r = QRect(leftEdge, mid - h / 2, w, h);
            leftEdge = r.right() + 1 + gap;
        } else {
            // Any other mode puts the field over the one before it, with the same left edge and
            // width but its own height. It needs a placed field before it, as prevRect starts with
            // zero width.
            r = QRect(prevRect.left(), mid - h / 2, prevRect.width(), h);
        }
        c->setGeometry(r);
        prevRect = r;
    }
    wnd->update();
}

// ---- drawing view

CMMDrawView::CMMDrawView(QWidget* parent, const QRect& rect, QColor background)
    : CMMBaseView(0), m_background(background) {
    m_wnd = new CPlainWindow(parent);
    QRect r = rect;
    // A width with no height asks for the parent's whole area.
    if (r.height() == 0 && r.width() != 0 && parent) r = parent->contentsRect();
    if (!r.isEmpty()) m_wnd->setGeometry(r);
    m_wnd->onPaint = [this](QPainter& p) {
        CDC dc(p);
        dc.FillSolidRect(m_wnd->rect(), m_background);
        Draw(dc);
    };
    m_wnd->show();
}

CMMDrawView::~CMMDrawView() {
    // The paint callback captures this view, so the window goes first, before the parts are
    // destroyed.
    delete m_wnd.data();
    DestroyParts();
}

void CMMDrawView::MoveTo(const QRect& r) {
    if (m_wnd) m_wnd->setGeometry(r);
}

// ---- status button view

static QFontMetrics DialogMetrics() {
    return QFontMetrics(GetDialogFont());
}

CStatusButtonView::CStatusButtonView(QWidget* parent, int width, unsigned baseCommand,
                                     const std::vector<SRow>& rows, int mode)
    : CMMView(parent, QRect(0, 0, width, 3 * DialogMetrics().height())) {
    // Set before the loop because each AddLayoutField call lays out the row at once.
    m_minLayoutWidth = GetMinWidth();
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString caption = UiText(rows[i].captionId);
        const QSize ext(DialogMetrics().horizontalAdvance(caption) + 8,
                        DialogMetrics().height() + 8);
        // A row's own command id wins; otherwise the id is the base plus the offset, so base 5000
        // with offset 3 posts 5003.
        const unsigned cmd =
            rows[i].commandId != 0 ? rows[i].commandId : baseCommand + rows[i].offset;
        // Control ids run from 600 by row, which keeps them distinct as AddLayoutField requires.
        auto* b = new CMMMenuButtonField(this, QRect(QPoint(0, 0), ext), caption,
                                         static_cast<unsigned>(600 + i), cmd);
        AddLayoutField(b, mode);
    }
}

int CStatusButtonView::GetMinWidth() {
    return 115 * DialogMetrics().averageCharWidth();
}

int CStatusButtonView::GetMinHeight() {
    const QFontMetrics fm = DialogMetrics();
    return 3 * (fm.height() + fm.leading());
}

void CStatusButtonView::LayoutFields() {
    CMMView::LayoutFields();
}

// ---- drawing helpers

void DrawProgressBar(CDC& dc, const QRect& rect, QColor colour, const QString& caption,
                     int percent) {
    // Saving and restoring the state keeps the text colour and background mode set below from
    // reaching the caller's later drawing.
    dc.SaveDC();
    dc.FillSolidRect(rect, QColor(255, 255, 255));
    // Percentages outside 0 to 100 are clamped and the width is rounded down: 150 pixels at 33
    // percent give 49. The border is drawn last, so the bar does not cover it.
    const int p = std::clamp(percent, 0, 100);
    const int w = rect.width() * p / 100;
    if (w > 0) dc.FillSolidRect(QRect(rect.left(), rect.top(), w, rect.height()), colour);
    dc.SetBkMode(TRANSPARENT_BK);
    dc.SetTextColor(QColor(160, 160, 160));
    dc.DrawText(caption, rect, DT_CENTER_ | DT_VCENTER_ | DT_SINGLELINE_);
    dc.FrameRect(rect, QColor(0, 0, 0));
    dc.RestoreDC();
}

QFont GetDialogFont() {
    return QApplication::font();
}

int GetScreenDpiY() {
    QScreen* s = QApplication::primaryScreen();
    // Falls back to 96 when there is no screen.
    return s ? static_cast<int>(s->logicalDotsPerInchY()) : 96;
}
