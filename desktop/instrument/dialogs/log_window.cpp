#include "desktop/instrument/dialogs/log_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

namespace {

// The log window: closing it only hides it while it is shown; it lives for the rest of the run.
class CErrorLogFrame : public QWidget {
public:
    CErrorLogFrame() {
        setObjectName(QStringLiteral("ErrorLogFrame"));
        setWindowTitle(CStr::CStrFromResource(kMsgLogWindowTitle).ToQString());
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        if (isVisible()) {
            hide();
            event->ignore();
            return;
        }
        QWidget::closeEvent(event);
    }
};

int32_t RunQtBox(const CStr& text, int32_t kind, QWidget* parent) {
    QMessageBox box(parent);
    box.setText(text.ToQString());
    box.setWindowTitle(QApplication::applicationName());
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    switch (kind) {
        case kMsgYesNo:
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            // Enter pressed by habit must not agree to what the question warns of.
            box.setDefaultButton(QMessageBox::No);
            break;
        case kMsgYesNoCancel:
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        case kMsgOkCancel:
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        default:
            box.setIcon(QMessageBox::Warning);
            box.setStandardButtons(QMessageBox::Ok);
            break;
    }
    const int r = box.exec();
    if (r == QMessageBox::Cancel) return kAnsCancel;
    if (r == QMessageBox::No) return kAnsNo;
    // A box closed without a button (Escape on Yes/No) is no Yes.
    if (r != QMessageBox::Yes && r != QMessageBox::Ok) return SafeAnswer(kind);
    return kAnsYes;
}

}  // namespace

QRect NoteArea(const QWidget* parent) {
    if (!parent) return {};
    // Inside a main window its work area (below the menu and tool bars), else the whole window.
    const QWidget* area = parent;
    if (const auto* main = qobject_cast<const QMainWindow*>(parent))
        if (main->centralWidget()) area = main->centralWidget();
    return QRect(area->mapToGlobal(QPoint(0, 0)), area->size());
}

QPoint NotePosition(const QRect& area, const QSize& note, const std::vector<QRect>& open) {
    // Centred on the area. Without a window manager the notes have no title bars, and one that
    // only stepped down from the last would hide its text and its OK button: a note opens below
    // the last one while the area has room, and steps down and to the right from the centre
    // once it has not (back to the centre when the steps would leave the area).
    constexpr int kGap = 6;
    constexpr int kStep = 28;
    const QPoint centred = area.center() - QPoint(note.width() / 2, note.height() / 2);
    QPoint at = centred;
    if (!open.empty()) {
        const QRect below(QPoint(centred.x(), open.back().bottom() + 1 + kGap), note);
        if (area.contains(below)) {
            at = below.topLeft();
        } else {
            const int roomX = area.right() - note.width() - centred.x();
            const int roomY = area.bottom() - note.height() - centred.y();
            const int steps = std::max(1, std::min(roomX, roomY) / kStep + 1);
            const int k = static_cast<int>(open.size()) % steps;
            at = centred + QPoint(k * kStep, k * kStep);
        }
    }
    // A note larger than the area keeps to its top-left corner.
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - note.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - note.height())));
    return at;
}

// Notes ----------------------------------------------------------------------------------------

CMessagePost::CMessagePost(CLogWindowSink& owner, const CStr& text, bool layout, QWidget* parent)
    : m_owner(owner), m_text(text) {
    auto* w = new QWidget(parent, Qt::Tool);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setObjectName(layout ? QStringLiteral("note1071") : QStringLiteral("note1072"));
    w->setWindowTitle(QApplication::applicationName());
    auto* box = new QVBoxLayout(w);
    m_label = new QLabel(text.ToQString(), w);
    m_label->setObjectName(QStringLiteral("ctl%1").arg(kCtlNoteText));
    m_label->setWordWrap(true);
    box->addWidget(m_label);
    auto* ok = new QPushButton(QStringLiteral("OK"), w);
    box->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, w, &QWidget::close);
    // The note goes with its window.
    QObject::connect(w, &QObject::destroyed, [this] { delete this; });
    m_wnd = w;
    std::vector<QRect> open;
    for (CMessagePost* n : owner.m_notes)
        if (QWidget* other = n->Window(); other && other->isVisible())
            open.emplace_back(other->pos(), other->size());
    if (std::find(owner.m_notes.begin(), owner.m_notes.end(), this) == owner.m_notes.end())
        owner.m_notes.push_back(this);
    // Without a window manager a tool window opens at the screen's corner over the menu bar, and
    // notes posted together hide one another: each opens over its main window's area instead.
    w->adjustSize();
    if (const QRect area = NoteArea(parent); area.isValid())
        w->move(NotePosition(area, w->size(), open));
    w->show();
}

CMessagePost::~CMessagePost() {
    m_owner.ForgetNote(this);
}

void CMessagePost::SetText(const CStr& text) {
    m_text = text;
    if (m_label) m_label->setText(text.ToQString());
}

// Sink -----------------------------------------------------------------------------------------

CLogWindowSink::CLogWindowSink() : m_runBox(RunQtBox) {}

CLogWindowSink::~CLogWindowSink() {
    // Each note's window deletes its note, which leaves the list.
    const std::vector<CMessagePost*> notes = m_notes;
    for (CMessagePost* n : notes)
        if (QWidget* w = n->Window()) delete w;
    m_notes.clear();
    delete m_window.data();
}

void CLogWindowSink::ForgetNote(CMessagePost* note) {
    m_notes.erase(std::remove(m_notes.begin(), m_notes.end(), note), m_notes.end());
}

void CLogWindowSink::AddLine(const CStr& line) {
    if (m_window) {
        if (!m_list) return;  // a window without its list drops the line
        if (m_list->count() > kMaxListLines)
            while (m_list->count() > kMaxListLines - 1) delete m_list->takeItem(0);
        m_list->addItem(line.ToQString());
        m_list->setCurrentRow(m_list->count() - 1);
        m_list->scrollToItem(m_list->item(m_list->count() - 1));
        return;
    }
    m_pending.push_back(line);
    while (m_pending.size() > kMaxPending) m_pending.pop_front();
}

bool CLogWindowSink::CreateLogWindow() {
    auto* frame = new CErrorLogFrame;
    auto* box = new QVBoxLayout(frame);
    auto* list = new QListWidget(frame);
    list->setObjectName(QStringLiteral("ctl%1").arg(kCtlErrorLogList));
    box->addWidget(list);
    frame->resize(520, 260);
    m_window = frame;
    m_list = list;
    if (m_place) m_place(frame);
    frame->hide();
    while (!m_pending.empty()) {
        const CStr line = m_pending.front();
        m_pending.pop_front();
        AddLine(line);
    }
    return true;
}

void CLogWindowSink::ShowLogWindow(bool show) {
    if (!m_window && !CreateLogWindow()) return;
    // An MDI child shows through its sub-window, which the placer made its parent.
    QWidget* top = m_window->parentWidget() && m_place ? m_window->parentWidget() : m_window.data();
    top->setVisible(show);
    if (top != m_window.data()) m_window->setVisible(show);
}

int32_t CLogWindowSink::ShowMessage(const CStr& text, int32_t kind, void* parent, bool noteLayout) {
    QWidget* owner = static_cast<QWidget*>(parent);
    QWidget* main = m_main ? m_main() : nullptr;
    // Nobody to show it to: a question is never answered Yes on the user's behalf.
    if (!owner && !main) return SafeAnswer(kind);
    if (kind == kMsgLogOnly) return 0;
    if (kind == kMsgNoteOnce) {
        for (CMessagePost* n : m_notes)
            if (n->Text().Compare(text) == 0) return 0;
    }
    if (main && main->isMinimized()) main->showNormal();
    if (kind == kMsgNoteOnce || kind == kMsgNote) {
        new CMessagePost(*this, text, noteLayout, main ? main : owner);
        return 0;
    }
    // One box at a time: a message asked from inside the first box's loop is not shown, and a
    // question takes its safe answer.
    if (m_boxShowing) return SafeAnswer(kind);
    m_boxShowing = true;
    const int32_t answer = m_runBox(text, kind, owner ? owner : main);
    m_boxShowing = false;
    return answer;
}

bool CLogWindowSink::UpdateNote(const CStr& text, const CStr& newText) {
    for (CMessagePost* n : m_notes) {
        if (n->Text().Compare(text) != 0) continue;
        if (text.Compare(newText) != 0) n->SetText(newText);
        return true;
    }
    return false;
}
