/*
 * Builds windows from dialog templates and turns Qt's virtual event handlers into calls of
 * optional std::function callbacks, so owners react without subclassing. A dialog with an OK or
 * Cancel callback stays open until its owner calls EndDialog. An MDI child frame may sit inside a
 * QMdiSubWindow, so operations on the whole window go through Outer(). Closing, DestroyNow and the
 * destructor share one flag, so that destruction is reported once whichever comes first.
 */
#include "platform/desktop/windows.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

#include "platform/desktop/dialog_template.h"

CDialogWindow::CDialogWindow(int templateId, QWidget* parent)
    : QDialog(parent), m_templateId(templateId) {
    // With an unknown id the dialog stays empty and untitled, and HasTemplate returns false.
    if (const SDlgTemplate* t = FindDialogTemplate(templateId)) {
        m_hasTemplate = true;
        setWindowTitle(DialogText(t->captionTextId, t->caption));
        BuildTemplateControls(*t, this);
    }
}

void CDialogWindow::EndDialog(int result) {
    if (onDestroying) {
        // The callback is taken out and cleared before it runs, so a nested or later EndDialog
        // cannot report again. The explicit null is needed because a moved-from std::function has
        // an unspecified state.
        auto f = std::move(onDestroying);
        onDestroying = nullptr;
        f();
    }
    QDialog::done(result);
}

void CDialogWindow::accept() {
    if (onOkCommand)
        onOkCommand();
    else
        EndDialog(IDOK);
}

void CDialogWindow::reject() {
    if (onCancelCommand)
        onCancelCommand();
    else
        EndDialog(IDCANCEL);
}

void CDialogWindow::closeEvent(QCloseEvent* e) {
    // Ignoring the event stops Qt from closing the window by itself; reject() then lets the owner
    // decide, as for Escape.
    e->ignore();
    reject();
}

CFormWindow::CFormWindow(int templateId, QWidget* parent) : QWidget(parent) {
    if (const SDlgTemplate* t = FindDialogTemplate(templateId)) {
        m_hasTemplate = true;
        BuildTemplateControls(*t, this);
        // A form's window text is its template's caption (the page's tab shows it).
        setWindowTitle(DialogText(t->captionTextId, t->caption));
    }
    // Lets the form take focus by click as well as by Tab, which is what makes focusInEvent and
    // onFocusIn fire.
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
}

void CFormWindow::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    if (onFocusIn) onFocusIn();
}

void CFormWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (onResized) onResized(width(), height());
}

QSize MeasureTemplate(int templateId) {
    const SDlgTemplate* t = FindDialogTemplate(templateId);
    if (!t) return QSize();
    // A throwaway widget that is never shown; it deletes the built controls when it goes out of
    // scope.
    QWidget probe;
    BuildTemplateControls(*t, &probe);
    return probe.sizeHint();
}

CPlainWindow::CPlainWindow(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
}
void CPlainWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (onResized) onResized(width(), height());
}
void CPlainWindow::paintEvent(QPaintEvent* e) {
    if (!onPaint) return QWidget::paintEvent(e);
    // The painter lives only for this event, so the callback must not keep a reference to it.
    QPainter p(this);
    onPaint(p);
}
void CPlainWindow::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    if (onFocusIn) onFocusIn();
}

CMdiChildFrame::CMdiChildFrame(QWidget* parent) : QWidget(parent) {}

CMdiChildFrame::~CMdiChildFrame() {
    // Covers a frame deleted without a close, for instance by its parent. The flag is set before
    // the call so that re-entry cannot report twice.
    if (!m_destroyReported && onDestroying) {
        m_destroyReported = true;
        onDestroying();
    }
}

QStatusBar* CMdiChildFrame::StatusBar() {
    // Created on first use and owned by the frame. The explicit show() matters when the frame is
    // already visible, since Qt leaves children added later hidden.
    if (!m_status) {
        m_status = new QStatusBar(this);
        m_status->setSizeGripEnabled(false);
        m_status->show();
    }
    return m_status;
}

QWidget* CMdiChildFrame::Outer() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) return sub;
    return this;
}

void CMdiChildFrame::SetPreferredSize(const QSize& size) {
    m_preferred = size;
    updateGeometry();
}

QSize CMdiChildFrame::sizeHint() const {
    return m_preferred.isValid() ? m_preferred : QWidget::sizeHint();
}

void CMdiChildFrame::FitOuterToPreferredSize() {
    QWidget* o = Outer();
    // A new geometry would disturb the minimised or maximised state, so such windows are left
    // alone.
    if (o->isMinimized() || o->isMaximized()) return;
    // A hosting sub-window adds its title bar and borders around the frame.
    QSize want = o != this ? o->sizeHint() : sizeHint();
    if (!want.isValid()) want = o->size();
    QPoint pos = o->pos();
    if (QWidget* area = o->parentWidget()) {
        const QSize room = area->size();
        if (room.width() > 0 && room.height() > 0) {
            // Limiting the size first keeps the upper bounds below from going negative. In an area
            // 800 wide, a window 300 wide at x 600 moves to 500; one as wide as the area moves to
            // 0.
            want = want.boundedTo(room);
            pos.setX(std::clamp(pos.x(), 0, std::max(0, room.width() - want.width())));
            pos.setY(std::clamp(pos.y(), 0, std::max(0, room.height() - want.height())));
        }
    }
    o->setGeometry(QRect(pos, want));
}

void CMdiChildFrame::BringToTop() {
    QWidget* o = Outer();
    o->raise();
    o->activateWindow();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(o))
        if (sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
}

void CMdiChildFrame::PostClose() {
    QPointer<QWidget> outer = Outer();
    // Runs on a later pass of the event loop, after the caller has returned. The close still asks
    // onCanClose, and a window deleted in the meantime is skipped.
    QTimer::singleShot(0, outer, [outer] {
        if (outer) outer->close();
    });
}

// Skips onCanClose and onClosing. The window vanishes at once but is deleted later, so code of the
// frame still on the call stack can finish.
void CMdiChildFrame::DestroyNow() {
    if (!m_destroyReported && onDestroying) {
        m_destroyReported = true;
        onDestroying();
    }
    QWidget* outer = Outer();
    outer->hide();
    outer->deleteLater();
}

void CMdiChildFrame::closeEvent(QCloseEvent* e) {
    // Without a callback closing is allowed. A refusal returns before any other callback has run.
    if (onCanClose && !onCanClose()) {
        e->ignore();
        return;
    }
    if (onClosing) onClosing();
    e->accept();
    if (!m_destroyReported && onDestroying) {
        m_destroyReported = true;
        onDestroying();
    }
    QWidget* outer = Outer();
    // Closing only hides a widget, so deletion is requested here, for the sub-window that contains
    // the frame.
    outer->deleteLater();
}

void CMdiChildFrame::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    QWidget* o = Outer();
    // The state is read from the outer window, while the reported width and height are those of
    // the frame itself.
    int type = o->isMinimized() ? 1 : (o->isMaximized() ? 2 : 0);
    if (onResized) onResized(type, width(), height());
}

void CMdiChildFrame::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    if (onMoved) onMoved(x(), y());
}

bool CMdiChildFrame::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate && onActivated) onActivated(true);
    if (e->type() == QEvent::WindowDeactivate && onActivated) onActivated(false);
    return QWidget::event(e);
}

static CMdiMainWindow* g_mainWindow = nullptr;

CMdiMainWindow::CMdiMainWindow() : m_area(new QMdiArea(this)) {
    setCentralWidget(m_area);
    statusBar();
    g_mainWindow = this;
    // Clears the pointer so that Instance() returns null once the window is gone.
    connect(this, &QObject::destroyed, [] { g_mainWindow = nullptr; });
}

CMdiMainWindow* CMdiMainWindow::Instance() {
    return g_mainWindow;
}

QMdiSubWindow* CMdiMainWindow::AddChild(CMdiChildFrame* frame) {
    QMdiSubWindow* sub = m_area->addSubWindow(frame);
    // The frame's closeEvent already schedules the sub-window's deletion, so Qt's own
    // delete-on-close is switched off.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    return sub;
}
