/*
 * Shows the state of six ports and turns button clicks into calls on the unit. The frame owns the
 * window, keeps its place in the settings file and passes each update on to its view, which holds
 * the widgets and remembers the last raw reading, set point and valve state per port. Clicks go
 * the other way, from the view to the unit, some after a question or a dialog. Frame and view each
 * hold a plain pointer to the unit, which ForgetUnit clears when the unit ends first.
 */
#include "desktop/prep/flowgas/brennix_status.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/prep/flowgas/brennix_texts.h"
#include "desktop/sample/degas_cond.h"
#include "platform/desktop/event_loop.h"

namespace {

const char16_t* const kPlacementSection = u"BrennixWnd";
const char16_t* const kPlacementKey = u"BXStatusWndLoc";

// The pointer is returned by reference so that SetPlacementProfile can assign it. It is not owned
// and stays null until a profile is installed; Create and OnClosing test it before use.
CProfileFile*& PlacementProfile() {
    static CProfileFile* profile = nullptr;
    return profile;
}

// The least widths of the columns: at the window's least width every column is whole.
constexpr int kSampleWidth = 200;
constexpr int kStatusWidth = 200;
constexpr int kValueWidth = 60;

// Widgets are found again by this name alone. The id is a group's base plus the port index from 0,
// so the third port's valve button is ctl102. The bases lie at least six apart: a seventh valve
// button would take ctl106, the first set-point button.
QString ControlName(int id) {
    return QStringLiteral("ctl%1").arg(id);
}

CStr Text(unsigned id) {
    return CStr::CStrFromResource(id);
}

CStr ReadingText(uint16_t reading) {
    DHLTempTarget value;
    SetStoredValue(value, reading);
    return value.FormatEdit() + CStr(u" ") + value.GetUnitsText();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CFittedLabel

CFittedLabel::CFittedLabel(QWidget* parent, int minimumWidth)
    : QLabel(parent), m_minimumWidth(minimumWidth) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
}

// The whole text is kept in m_full because the label's own text may be a cut version. Each resize
// fits from m_full again, so widening the label brings characters back.
void CFittedLabel::SetFullText(const QString& text) {
    m_full = text;
    setToolTip(text);
    Fit();
}

// Only the height comes from QLabel. Its width hint would follow the text now shown, so fitting
// the text would change the layout that the fitting depends on.
QSize CFittedLabel::sizeHint() const {
    const QSize hint = QLabel::sizeHint();
    return {m_minimumWidth, hint.height()};
}

QSize CFittedLabel::minimumSizeHint() const {
    return {m_minimumWidth, QLabel::minimumSizeHint().height()};
}

void CFittedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Fit();
}

void CFittedLabel::Fit() {
    // Before the label is laid out it has no width to fit: it holds the whole text.
    const int width = contentsRect().width();
    const QFontMetrics fm = fontMetrics();
    QString shown = m_full;
    if (width > 0 && fm.horizontalAdvance(m_full) > width) {
        // The file name is what names the sample: it is kept whole when it fits, with as much
        // of the folder before it as there is room for; else the name itself is cut.
        const qsizetype slash = m_full.lastIndexOf('/');
        const QString name = m_full.mid(slash + 1);
        const QString tail = QStringLiteral("\u2026/") + name;
        if (slash < 0 || fm.horizontalAdvance(tail) > width) {
            shown = fm.elidedText(name, Qt::ElideMiddle, width);
        } else {
            // The folder part grows one character at a time while it and the tail still fit. With
            // room for twelve characters of equal width, /data/run/a.smp has its last slash at 9
            // and a tail of seven, so head stops at 5 and the label shows /data, the ellipsis and
            // /a.smp. The slash itself stays out of head because the tail brings its own.
            qsizetype head = 0;
            while (head < slash && fm.horizontalAdvance(m_full.left(head + 1) + tail) <= width)
                ++head;
            shown = m_full.left(head) + tail;
        }
    }
    // Setting a text makes QLabel update its geometry, which can lead to another resize and
    // another Fit; leaving an unchanged text alone ends that chain.
    if (shown != text()) QLabel::setText(shown);
}

// ---------------------------------------------------------------------------------------------
// CBrennixTempDlg

CBrennixTempDlg::CBrennixTempDlg(QWidget* parent, int port, uint16_t setPoint)
    : QDialog(parent), m_port(port) {
    setObjectName(QStringLiteral("BrennixTemp%1").arg(kBrennixTempTemplate));
    DHLTempTarget value;
    const auto& f = DHLTempTarget::Formatter();
    value.SetValue(std::clamp<double>(setPoint, f.GetMinimum(), f.GetMaximum()));
    // Filled already here so that Value() is defined when the dialog is cancelled; accept replaces
    // it only after the typed text has passed.
    m_value = value.GetValue();
    auto* row = new QHBoxLayout;
    // The template's label is a format that takes the port number.
    auto* label = new QLabel(QStringLiteral("Set point of port %1:").arg(m_port + 1), this);
    label->setObjectName(ControlName(kCtlBxTempLabel));
    m_edit = new QLineEdit(value.FormatEdit().ToQString(), this);
    m_edit->setObjectName(ControlName(kCtlBxTempEdit));
    auto* unit = new QLabel(value.GetUnitsText().ToQString(), this);
    unit->setObjectName(ControlName(kCtlBxTempUnit));
    row->addWidget(label);
    row->addWidget(m_edit);
    row->addWidget(unit);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // accept is virtual, so this connection to QDialog::accept runs the override below, and the
    // typed text is checked before the dialog closes.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* all = new QGridLayout(this);
    all->addLayout(row, 0, 0);
    all->addLayout(buttons, 1, 0);
}

void CBrennixTempDlg::accept() {
    DHLTempTarget value;
    double typed = 0;
    // What cannot be read, or lies outside the set point's limits, keeps the dialog open. The
    // text is in display units; the value read is in degrees C.
    const auto& f = DHLTempTarget::Formatter();
    const bool read = value.ParseText(CStr::FromQString(m_edit->text().trimmed()), nullptr, typed);
    if (read) value.SetValue(typed);
    if (!read || value.GetValue() < f.GetMinimum() || value.GetValue() > f.GetMaximum()) {
        // Said, in the units the field is typed in; the field is there to be corrected.
        DHLTempTarget low;
        low.SetValue(f.GetMinimum());
        DHLTempTarget high;
        high.SetValue(f.GetMaximum());
        CLogMessage().ShowWarning(CStr(LoadFormat(kMsgBxSetPointRange) % low.FormatEdit().ToWide() %
                                       high.FormatEdit().ToWide() % low.GetUnitsText().ToWide()),
                                  this);
        m_edit->setFocus();
        m_edit->selectAll();
        return;
    }
    m_value = value.GetValue();
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------
// CShowBrennixStatusFrame

void CShowBrennixStatusFrame::SetPlacementProfile(CProfileFile* profile) {
    PlacementProfile() = profile;
}

CShowBrennixStatusFrame::CShowBrennixStatusFrame(int left, int top, int right, int bottom)
    : m_rect(QPoint(left, top), QPoint(right, bottom)) {}

CShowBrennixStatusFrame::~CShowBrennixStatusFrame() {
    delete m_view;
}

bool CShowBrennixStatusFrame::Create(CBrennix* unit) {
    // Set before the base class runs, because CreateViews hands m_unit to the view, whose
    // constructor fills the rows from it.
    m_unit = unit;
    // A frame that fails here has destroyed itself.
    if (!CMMViewFrame::Create(m_rect)) return false;
    Wnd()->setWindowTitle(m_view->Title().ToQString());
    if (Wnd()->Outer() != Wnd()) Wnd()->Outer()->setWindowTitle(m_view->Title().ToQString());
    // The place the window had when it was last closed.
    if (CProfileFile* profile = PlacementProfile()) {
        CStr saved;
        profile->ReadString(CStr(kPlacementSection), CStr(kPlacementKey), saved, 64, CStr());
        // Only a text of exactly four parts is used. toInt gives 0 for a part that is no number,
        // and isValid refuses a right or bottom edge that lies before the left or top. The text
        // 10,20,809,619 gives a window 800 wide and 600 high, since QRect counts both corners.
        const QStringList parts = saved.ToQString().split(',');
        if (parts.size() == 4) {
            QRect r(QPoint(parts[0].toInt(), parts[1].toInt()),
                    QPoint(parts[2].toInt(), parts[3].toInt()));
            if (r.isValid()) Wnd()->Outer()->setGeometry(r);
        }
    }
    Wnd()->Outer()->show();
    OnResize(Wnd()->width(), Wnd()->height());
    return true;
}

bool CShowBrennixStatusFrame::CreateViews() {
    m_view = new CShowBrennixStatusDlg(this, m_unit);
    AttachView(m_view);
    SetActiveView(m_view);
    if (QWidget* view = m_view->Widget()) {
        // The view keeps its least size; a frame made smaller than that scrolls it, so that
        // every port's row, its valve state and its buttons stay within reach.
        m_scroll = new QScrollArea(Wnd());
        m_scroll->setObjectName(QStringLiteral("BrennixStatusScroll"));
        m_scroll->setFrameShape(QFrame::NoFrame);
        // Resizable lets the view grow with the scroll area, while the minimum size set next stops
        // it from shrinking below 763 by 595. setWidget then makes the scroll area the owner of
        // the view's widget.
        m_scroll->setWidgetResizable(true);
        view->setMinimumSize(kMinViewWidth, kMinViewHeight);
        m_scroll->setWidget(view);
        m_scroll->show();
    }
    return m_view->Widget() != nullptr;
}

void CShowBrennixStatusFrame::OnClosing() {
    CProfileFile* profile = PlacementProfile();
    if (profile == nullptr || !Wnd()) return;
    // right() and bottom() are the last column and row inside, one less than left plus width.
    // Create builds its QRect from the same four corners, so saving and restoring does not change
    // the size.
    const QRect r = Wnd()->Outer()->geometry();
    profile->WriteString(CStr(kPlacementSection), CStr(kPlacementKey),
                         CStr::FromQString(QStringLiteral("%1,%2,%3,%4")
                                               .arg(r.left())
                                               .arg(r.top())
                                               .arg(r.right())
                                               .arg(r.bottom())));
}

void CShowBrennixStatusFrame::OnDestroying() {
    // The next status command makes a new window.
    if (m_unit != nullptr) m_unit->StatusWindowGone();
    m_unit = nullptr;
    if (m_view) m_view->ForgetUnit();
    // Deletion waits for the event loop because the callers of OnDestroying may still be working
    // with this object. The frame must therefore be made with new, and nobody else may delete it
    // once its window is going.
    PostUiCall([this] { delete this; });
}

void CShowBrennixStatusFrame::OnSized(int, int width, int height) {
    OnResize(width, height);
}

void CShowBrennixStatusFrame::OnResize(int width, int height) {
    if (m_view == nullptr || m_view->Widget() == nullptr) return;
    if (m_scroll) {
        m_scroll->setGeometry(0, 0, width, height);
        return;
    }
    // Without a scroll area the view is placed directly and kept at its least size: a frame of 700
    // by 700 gives a view of 763 by 700.
    m_view->Widget()->setGeometry(0, 0, std::max(width, kMinViewWidth),
                                  std::max(height, kMinViewHeight));
}

// For a unit that ends before its window: with m_unit null, OnDestroying does not call
// StatusWindowGone on it, and the window can stay open with its last values.
void CShowBrennixStatusFrame::ForgetUnit() {
    m_unit = nullptr;
    if (m_view) m_view->ForgetUnit();
}

// This and the four setters after it pass on what they are given; before CreateViews has run there
// is no view and the update is dropped.
void CShowBrennixStatusFrame::SetReading(int port, uint16_t value) {
    if (m_view) m_view->SetReading(port, value);
}
// Changes nothing on the screen: the view keeps the number as the starting value of the next
// set-point dialog. Its at() throws for a port outside 0 to 5.
void CShowBrennixStatusFrame::SetSetPoint(int port, uint16_t value) {
    if (m_view) m_view->SetSetPoint(port, value);
}
void CShowBrennixStatusFrame::SetValve(int port, bool open) {
    if (m_view) m_view->SetValve(port, open);
}
void CShowBrennixStatusFrame::SetStatusText(int port, const CStr& text) {
    if (m_view) m_view->SetStatusText(port, text);
}
void CShowBrennixStatusFrame::SetSampleName(int port, const CStr& text) {
    if (m_view) m_view->SetSampleName(port, text);
}

// ---------------------------------------------------------------------------------------------
// CShowBrennixStatusDlg

CShowBrennixStatusDlg::CShowBrennixStatusDlg(CShowBrennixStatusFrame* frame, CBrennix* unit)
    : m_unit(unit) {
    QWidget* parent = frame->Wnd();
    m_wnd = new QWidget(parent);
    m_wnd->setObjectName(QStringLiteral("BrennixStatus%1").arg(kBrennixStatusTemplate));
    auto* grid = new QGridLayout(m_wnd);
    for (int i = 0; i < 6; ++i) {
        auto* port = new QLabel(QString::number(i + 1), m_wnd);
        grid->addWidget(port, i, 0);
        const struct {
            int id;
            bool button;
            unsigned caption;
        } controls[] = {
            {kCtlBxSample, false, 0},
            {kCtlBxStatus, false, 0},
            {kCtlBxReading, false, 0},
            {kCtlBxValveText, false, 0},
            {kCtlBxValve, true, kMsgBxOpenValveButton},
            {kCtlBxTemperature, true, kMsgBxLogSetPoint},
            {kCtlBxSkip, true, 0},
            {kCtlBxCancel, true, 0},
        };
        // The sample and, below it, the port's state share the widest column.
        auto* named = new QVBoxLayout;
        named->setSpacing(2);
        grid->addLayout(named, i, 1);
        // Sample and status go into column 1, so the other entries of the table take columns 2 to
        // 7 in the order listed.
        int column = 2;
        for (const auto& c : controls) {
            QWidget* w = nullptr;
            if (c.button) {
                auto* b = new QPushButton(m_wnd);
                const int id = c.id;
                QObject::connect(b, &QPushButton::clicked, [this, id, i] {
                    switch (id) {
                        case kCtlBxValve:
                            OnValve(i);
                            break;
                        case kCtlBxTemperature:
                            OnTemperature(i);
                            break;
                        case kCtlBxSkip:
                            OnSkip(i);
                            break;
                        // Cancel is what is left over: a button added to the table without a case
                        // of its own above would cancel the port.
                        default:
                            OnCancel(i);
                            break;
                    }
                });
                w = b;
            } else if (c.id == kCtlBxSample) {
                w = new CFittedLabel(m_wnd, kSampleWidth);
            } else {
                auto* l = new QLabel(m_wnd);
                if (c.id == kCtlBxStatus) {
                    // The port's state is read whole: it wraps rather than running under the
                    // columns beside it.
                    l->setWordWrap(true);
                    l->setMinimumWidth(kStatusWidth);
                    l->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
                } else {
                    l->setMinimumWidth(kValueWidth);
                }
                w = l;
            }
            w->setObjectName(ControlName(c.id + i));
            if (c.id == kCtlBxSample || c.id == kCtlBxStatus)
                named->addWidget(w);
            else
                grid->addWidget(w, i, column++);
        }
        // The valve button gets no caption here, since SetValve gives it the one that matches the
        // valve's state.
        Button(kCtlBxTemperature + i)->setText(QStringLiteral("Set point..."));
        Button(kCtlBxSkip + i)->setText(QStringLiteral("Skip"));
        Button(kCtlBxCancel + i)->setText(QStringLiteral("Cancel"));
    }
    // What is left over goes to the sample and the state; the rows stay at the top.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(6, 1);
    for (int i = 0; i < 6 && m_unit != nullptr; ++i) {
        const SBrennixPortInfo info = m_unit->GetPortInfo(i);
        SetStatusText(i, info.statusText);
        SetSampleName(i, info.sampleText);
        m_setPoint[static_cast<size_t>(i)] = info.setPoint;
        SetReading(i, info.reading);
        SetValve(i, info.valveOpen != 0);
    }
    m_wnd->show();
}

CShowBrennixStatusDlg::~CShowBrennixStatusDlg() = default;

CStr CShowBrennixStatusDlg::Title() const {
    return m_unit != nullptr ? m_unit->GetTitle(kMsgBxStatusTitle) : CStr();
}

QPushButton* CShowBrennixStatusDlg::Button(int id) const {
    return m_wnd ? m_wnd->findChild<QPushButton*>(ControlName(id)) : nullptr;
}

QLabel* CShowBrennixStatusDlg::Text(int id) const {
    return m_wnd ? m_wnd->findChild<QLabel*>(ControlName(id)) : nullptr;
}

void CShowBrennixStatusDlg::SetReading(int port, uint16_t value) {
    if (port < 0 || port > 5) return;
    m_reading[static_cast<size_t>(port)] = value;
    if (QLabel* l = Text(kCtlBxReading + port)) l->setText(ReadingText(value).ToQString());
}

void CShowBrennixStatusDlg::RefreshReadings() {
    for (int i = 0; i < 6; ++i) SetReading(i, m_reading[static_cast<size_t>(i)]);
}

void CShowBrennixStatusDlg::SetValve(int port, bool open) {
    if (port < 0 || port > 5) return;
    // OnValve decides from this record whether a click opens or closes, so it must change together
    // with the two texts. The button names the opposite of the state: an open valve shows the
    // close caption. Plain Text would be the member that finds a label, hence ::Text for the
    // resource lookup.
    m_valveOpen[static_cast<size_t>(port)] = open ? 1 : 0;
    if (QLabel* l = Text(kCtlBxValveText + port))
        l->setText(::Text(open ? kMsgBxValveOpen : kMsgBxValveClosed).ToQString());
    if (QPushButton* b = Button(kCtlBxValve + port))
        b->setText(::Text(open ? kMsgBxCloseValveButton : kMsgBxOpenValveButton).ToQString());
}

void CShowBrennixStatusDlg::SetStatusText(int port, const CStr& text) {
    if (QLabel* l = Text(kCtlBxStatus + port)) l->setText(text.ToQString());
}

QString CShowBrennixStatusDlg::SampleText(int port) const {
    auto* l = m_wnd ? m_wnd->findChild<CFittedLabel*>(ControlName(kCtlBxSample + port)) : nullptr;
    return l != nullptr ? l->FullText() : QString();
}

void CShowBrennixStatusDlg::SetSampleName(int port, const CStr& text) {
    if (auto* l =
            m_wnd ? m_wnd->findChild<CFittedLabel*>(ControlName(kCtlBxSample + port)) : nullptr)
        l->SetFullText(text.ToQString());
    // A port without a sample has nothing to skip or cancel, so an empty name disables both
    // buttons and a later name enables them again.
    for (int base : {kCtlBxSkip, kCtlBxCancel})
        if (QPushButton* b = Button(base + port)) b->setEnabled(!text.IsEmpty());
}

void CShowBrennixStatusDlg::OnValve(int port) {
    if (m_unit == nullptr) return;
    // The last state reported decides the direction. Closing is logged whatever the call returns,
    // opening only when the unit accepts it. The record and the captions are not touched here;
    // they change when the view's own SetValve is called.
    if (m_valveOpen[static_cast<size_t>(port)] != 0) {
        m_unit->SetValve(port, false);
        m_unit->LogEvent(port, CStr(LoadFormat(kMsgBxLogValveClosed) % (port + 1)));
    } else if (m_unit->SetValve(port, true)) {
        m_unit->LogEvent(port, CStr(LoadFormat(kMsgBxLogValveOpened) % (port + 1)));
    }
}

void CShowBrennixStatusDlg::OnTemperature(int port) {
    CBrennixTempDlg dialog(m_wnd, port, m_setPoint[static_cast<size_t>(port)]);
    // The unit is tested after exec() because the dialog runs its own event loop, during which
    // ForgetUnit may have cleared m_unit.
    if (dialog.exec() != QDialog::Accepted || m_unit == nullptr) return;
    // The nearest whole degree: a set point typed in kelvin is not a whole number of degrees C.
    const auto t = static_cast<unsigned>(std::lround(dialog.Value()));
    // A set point of 623 K is 349.85 degrees C, so the unit is sent 350, while the log entry below
    // is made from the unrounded value and given in display units.
    m_unit->SetTemperature(port, t);
    DHLTempTarget value;
    value.SetValue(dialog.Value());
    m_unit->LogEvent(port, CStr(LoadFormat(kMsgBxLogSetPoint) % value.FormatEdit().ToWide() %
                                value.GetUnitsText().ToWide() % (port + 1)));
}

void CShowBrennixStatusDlg::OnSkip(int port) {
    if (m_unit == nullptr) return;
    // Skipping needs a yes; another answer leaves the port as it is. The question names the port
    // from 1, while the unit is given the index from 0.
    CLogMessage ask;
    ask.AskYesNo(CStr(LoadFormat(kMsgBxAskSkip) % (port + 1)), m_wnd);
    if (ask.IsYes()) m_unit->Skip(port);
}

void CShowBrennixStatusDlg::OnCancel(int port) {
    if (m_unit == nullptr) return;
    CLogMessage ask;
    ask.AskYesNo(CStr(LoadFormat(kMsgBxAskCancel) % (port + 1)), m_wnd);
    if (ask.IsYes()) m_unit->Cancel(port);
}
