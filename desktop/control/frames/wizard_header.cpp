/*
 * Fills a wizard window's header strip with action, port and live graph buttons, draws their icons
 * and asks before an action is carried out. Setup takes the interface of an analysis state and the
 * run's samples, makes the buttons still lacking and has ArrangeRow order them. An action's click
 * goes through PromptAction to a modeless dialog, whose OnOK lets its model act and then writes
 * the logs. That dialog refers to the interface and samples without owning them, so Clear, the
 * destructor and a Setup with another interface detach it.
 */
#include "desktop/control/frames/wizard_header.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "desktop/control/views/live_graph.h"
#include "desktop/core/datetime.h"
#include "desktop/core/log.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_log.h"
#include "platform/desktop/dialog_template.h"

namespace {

QString HeaderQs(const CStr& s) {
    return QString::fromStdU16String(s.Text());
}

// Ports count from 0 in the code and from 1 for the user: port 0 reads "1".
CStr PortNumberText(int port) {
    return CStr::FromUtf8(std::to_string(port + 1));
}

}  // namespace

// ---- the action prompt

CAnalysisStatePromptDialog::CAnalysisStatePromptDialog(QWidget* parent, const CStr& text,
                                                       int32_t kind, CAnalysisStateInterface* iface,
                                                       CGasAnalysisSamplesData& samples,
                                                       CInstLog* log)
    : QDialog(parent),
      m_Model(iface, samples, kind),
      m_rSamples(samples),
      m_pLog(log),
      m_iKind(kind) {
    setWindowTitle(HeaderQs(text));
    setModal(false);
    // The dialog deletes itself after closing, whichever button ended it, so nobody else may
    // delete it or count on it afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    if (m_Model.UsesPortSelection()) {
        // A box is made for each index, and those the model does not show are hidden, so that box
        // n, its control id and port n stay in step.
        for (int n = 0; n < CAnalysisStatePromptBase::kMaxBoxes; ++n) {
            const auto& b = m_Model.Box(n);
            auto* box = new QCheckBox(
                HeaderQs(FormatMessageId(CWizardHeader::kFormatPort, {PortNumberText(n)})), this);
            SetControlId(box, kFirstBox + n);
            box->setVisible(b.shown);
            box->setEnabled(b.enabled);
            box->setChecked(b.ticked);
            // Connected after setChecked, so setting the first tick is not sent back to the model
            // as if the user had done it.
            QObject::connect(box, &QCheckBox::toggled, this,
                             [this, n](bool on) { m_Model.Tick(n, on); });
            layout->addWidget(box);
            m_aBoxes[static_cast<size_t>(n)] = box;
        }
    } else {
        auto* label = new QLabel(HeaderQs(text), this);
        SetControlId(label, kText);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto* row = new QHBoxLayout();
    // A prompt of ports is a form, confirmed with OK; a prompt of its text alone asks a question,
    // answered Yes or No.
    const bool question = !m_Model.UsesPortSelection();
    m_pOk = new QPushButton(question ? QStringLiteral("&Yes") : QStringLiteral("OK"), this);
    SetControlId(m_pOk, 1);
    m_pCancel = new QPushButton(
        question ? QStringLiteral("&No") : HeaderQs(CStr::CStrFromResource(2028)), this);
    SetControlId(m_pCancel, 2);
    row->addStretch(1);
    row->addWidget(m_pOk);
    row->addWidget(m_pCancel);
    layout->addLayout(row);
    QObject::connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
    QObject::connect(m_pCancel, &QPushButton::clicked, this, [this] { close(); });
}

// Closing only schedules the deletion, so the dialog can outlive this call for a while. The flag
// keeps OnOK away from the model and samples in that time.
void CAnalysisStatePromptDialog::Detach() {
    m_fDetached = true;
    m_pOk->setEnabled(false);
    close();
}

// Both buttons are disabled first, so the action cannot be started a second time before the dialog
// has closed. If the model refuses, or the prompt was detached, nothing is logged and the dialog
// just closes.
void CAnalysisStatePromptDialog::OnOK() {
    m_pOk->setEnabled(false);
    m_pCancel->setEnabled(false);
    m_Logged.clear();
    // The run and its sample list may be gone: nothing of them is touched.
    if (!m_fDetached && m_Model.OnOK()) {
        static const unsigned kLogIds[4] = {kLogCancel, kLogSuspend, kLogResume, kLogSkip};
        // The kind is the index into the table: 0 to 3 give cancel, suspend, resume and skip. Any
        // other kind, such as -1 or 4, takes the cancel text.
        const unsigned logId = kLogIds[m_iKind >= 0 && m_iKind < 4 ? m_iKind : 0];
        const bool perPort = m_Model.UsesPortSelection();
        for (uint16_t p = 0;
             p < m_rSamples.GetPortCount() && p < CAnalysisStatePromptBase::kMaxBoxes; ++p) {
            // In single-port mode the action is the current port's, ticked or not.
            if (perPort && !m_Model.Chosen()[p]) continue;
            // Without port selection there is one line, for index 0, even if that port has no
            // sample. With selection a ticked port without a sample is passed over: ticks on ports
            // 0 and 2 with a sample only in port 2 give one line, naming port 3.
            if (!perPort && p != 0) continue;
            auto sample = m_rSamples.GetSample(p);
            if (perPort && !sample) continue;
            const CStr line = FormatMessageId(
                logId, {m_rSamples.GetFileSpec(p).GetFullPath(), PortNumberText(p)});
            // One time is taken per line and used for both logs, so the sample's entry and the
            // instrument's agree.
            CDateTime now;
            now.SetTime(CDateTime::Now());
            if (sample) {
                // A sample whose log part is absent or of another type is skipped here; the
                // instrument log still gets the line.
                if (auto* log = dynamic_cast<CSampleLog*>(sample->GetPart(kSubsetSampleLog)))
                    log->AddEntry(now, line);
            }
            if (m_pLog) m_pLog->LogAnalysisEvent(now, line, false);
            m_Logged.push_back(line);
        }
    }
    // The analyst is told what the action did, as the logs have it.
    if (!m_Logged.empty()) {
        CStr note;
        for (const CStr& line : m_Logged) {
            // The break goes before each line but the first, so the note has no empty line at its
            // end.
            if (!note.IsEmpty()) note += CStr(u"\n");
            note += line;
        }
        CLogMessage().PostNote(note);
    }
    close();
}

// ---- the button images

QImage MakeHeaderIcon(unsigned iconId, int side) {
    // Port icons take the 64 ids from 2061 to 2124. An id outside the known ones, or a side below
    // 8 pixels, gives a null image, which SetButtonIcon checks for.
    const bool port = iconId >= 2061 && iconId < 2061 + 64;
    if (side < 8 ||
        !(port || iconId == 2051 || iconId == 2052 || iconId == 2053 || iconId == kLiveGraphIcon))
        return {};
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = side;
    const QColor ink(40, 40, 40);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // The upright edge is at left and the tip at right, half way down; the shapes are fractions of
    // the side, so they scale with it. At 16 pixels the resume triangle runs from x = 4.8 to 12.8.
    auto triangle = [&](double left, double right) {
        QPainterPath path;
        path.moveTo(left, s * 0.2);
        path.lineTo(right, s * 0.5);
        path.lineTo(left, s * 0.8);
        path.closeSubpath();
        p.drawPath(path);
    };
    if (iconId == 2051) {  // suspend: two bars
        p.drawRect(QRectF(s * 0.25, s * 0.2, s * 0.17, s * 0.6));
        p.drawRect(QRectF(s * 0.58, s * 0.2, s * 0.17, s * 0.6));
    } else if (iconId == 2052) {  // resume: a triangle
        triangle(s * 0.3, s * 0.8);
    } else if (iconId == 2053) {  // skip: a triangle against a bar
        triangle(s * 0.2, s * 0.65);
        p.drawRect(QRectF(s * 0.68, s * 0.2, s * 0.12, s * 0.6));
    } else if (iconId == kLiveGraphIcon) {  // a rising isotherm over two axes
        p.setBrush(Qt::NoBrush);
        // The line grows with the icon but stays at least one pixel wide: a side of 24 gives 2, a
        // side of 8 gives 1 instead of 0.67.
        p.setPen(QPen(ink, std::max(1.0, s / 12)));
        p.drawLine(QPointF(s * 0.15, s * 0.1), QPointF(s * 0.15, s * 0.85));
        p.drawLine(QPointF(s * 0.15, s * 0.85), QPointF(s * 0.9, s * 0.85));
        p.setPen(QPen(QColor(0, 90, 200), std::max(1.0, s / 10)));
        QPainterPath curve;
        curve.moveTo(s * 0.2, s * 0.75);
        curve.cubicTo(s * 0.3, s * 0.35, s * 0.6, s * 0.45, s * 0.85, s * 0.15);
        p.drawPath(curve);
    } else {  // a sample tube with the port's number
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, std::max(1.0, s / 14)));
        QPainterPath tube;
        tube.moveTo(s * 0.3, s * 0.08);
        tube.lineTo(s * 0.3, s * 0.65);
        // Qt counts angles counterclockwise from three o'clock: starting at 180 and sweeping 180
        // goes from the left wall through the bottom to the right wall, which closes the tube
        // below.
        tube.arcTo(QRectF(s * 0.3, s * 0.45, s * 0.4, s * 0.45), 180, 180);
        tube.lineTo(s * 0.7, s * 0.08);
        p.drawPath(tube);
        QFont font = p.font();
        font.setPixelSize(std::max(6, side / 2));
        font.setBold(true);
        p.setFont(font);
        // The number follows from the id: 2061 draws 1 and 2063 draws 3.
        p.drawText(QRectF(0, s * 0.3, s, s * 0.5), Qt::AlignCenter,
                   QString::number(iconId - 2061 + 1));
    }
    return image;
}

namespace {
// With a null image the button keeps its caption alone.
void SetButtonIcon(QPushButton* b, unsigned iconId) {
    const int side = b->style()->pixelMetric(QStyle::PM_SmallIconSize);
    const QImage image = MakeHeaderIcon(iconId, side);
    if (image.isNull()) return;
    b->setIcon(QIcon(QPixmap::fromImage(image)));
    b->setIconSize(QSize(side, side));
}
}  // namespace

// ---- the header

CWizardHeader::CWizardHeader(CWizardFrameBase* frame, QWidget* parent, CStr displayName,
                             CInstLog* log)
    : CWizardHeaderViewBase(frame, parent), m_DisplayName(std::move(displayName)), m_pLog(log) {}

// The prompt is a child of the whole window, not of this header, so it would stay open with
// references to things the header no longer vouches for.
CWizardHeader::~CWizardHeader() {
    DropPrompt();
}

void CWizardHeader::DropPrompt() {
    if (m_pPrompt) m_pPrompt->Detach();
    m_pPrompt = nullptr;
}

// The button goes to the end of the row for now; ArrangeRow gives it its place. The cast relies on
// the base class having given Row() a QHBoxLayout.
QPushButton* CWizardHeader::MakeButton(int id, const CStr& text) {
    auto* b = new QPushButton(HeaderQs(text), Row());
    SetControlId(b, id);
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize) + 3;
    b->setMinimumHeight(side);
    static_cast<QHBoxLayout*>(Row()->layout())->addWidget(b);
    return b;
}

// The action ids run without a gap from kSkip to kResume, so the id less kSkip is the slot. Null
// comes back for a foreign id and also for an action that Setup has not made yet.
QPushButton* CWizardHeader::ActionButton(int id) const {
    if (id < kSkip || id > kResume) return nullptr;
    return m_aActions[id - kSkip];
}

QPushButton* CWizardHeader::PortButton(uint16_t port) const {
    return port < m_Ports.size() ? m_Ports[port] : nullptr;
}

// A null iface leaves the action buttons as they are, but PromptAction then refuses their clicks.
// Null samples keep the present list.
void CWizardHeader::Setup(CAnalysisStateInterface* iface,
                          std::shared_ptr<CGasAnalysisSamplesData> samples, unsigned textSuspend,
                          unsigned textResume, unsigned textSkip) {
    // A prompt answers for the analysis state it was opened under: when another state (or none,
    // as the review after a run) takes the header, that state's end may already have come.
    if (iface != m_pIface) DropPrompt();
    m_pIface = iface;
    if (iface) {
        // Built once each, in the order suspend, resume, skip; shown and disabled until the
        // analysis state enables them.
        const struct {
            int id;
            unsigned text;
            int32_t kind;
            unsigned message;
            unsigned icon;
        } actions[3] = {
            {kSuspend, textSuspend, CAnalysisStatePromptBase::kSuspend, kMsgSuspend, 2051},
            {kResume, textResume, CAnalysisStatePromptBase::kResume, kMsgResume, 2052},
            {kSkip, textSkip, CAnalysisStatePromptBase::kSkip, kMsgSkip, 2053},
        };
        for (const auto& a : actions) {
            // A reference to the slot, so the new button is stored by the assignment. A button
            // that exists keeps its first caption, even if a later call brings another text id.
            QPushButton*& b = m_aActions[a.id - kSkip];
            if (!b) {
                b = MakeButton(a.id, CStr::CStrFromResource(a.text));
                SetButtonIcon(b, a.icon);
                // Copied out because the handler outlives the local table.
                const int32_t kind = a.kind;
                const unsigned message = a.message;
                QObject::connect(b, &QPushButton::clicked, this,
                                 [this, kind, message] { PromptAction(kind, message); });
            }
            b->show();
            b->setEnabled(false);
        }
    }
    if (samples) SetSamples(std::move(samples));
    ArrangeRow();
}

void CWizardHeader::SetSamples(std::shared_ptr<CGasAnalysisSamplesData> samples) {
    // Compared before the move, which empties the argument. The same list keeps its buttons and
    // only has their enabled states renewed.
    const bool changed = samples != m_pSamples;
    m_pSamples = std::move(samples);
    if (changed) {
        for (QPushButton* b : m_Ports) delete b;
        m_Ports.clear();
    }
    BuildPortButtons();
}

void CWizardHeader::BuildPortButtons() {
    if (!m_pSamples) return;
    if (m_Ports.empty()) {
        const uint16_t ports = m_pSamples->GetPortCount();
        for (uint16_t p = 0; p < ports; ++p) {
            const CStr caption = ports == 1 ? CStr::CStrFromResource(kTextOnePort)
                                            : FormatMessageId(kFormatPort, {PortNumberText(p)});
            QPushButton* b = MakeButton(kFirstPort + p, caption);
            SetButtonIcon(b, 2061u + p);
            // The sample is looked up at the click, not when the button is made, since the list's
            // contents can change in between.
            QObject::connect(b, &QPushButton::clicked, this, [this, p] {
                if (m_pSamples && m_OpenSample && m_pSamples->GetSample(p))
                    m_OpenSample(m_pSamples->GetFileSpec(p));
            });
            m_Ports.push_back(b);
        }
    }
    for (size_t i = 0; i < m_Ports.size(); ++i) {
        const auto p = static_cast<uint16_t>(i);  // one button per port of the list
        m_Ports[i]->show();
        // Worked out anew on each call, so calling again after a port has gained or lost its
        // sample corrects its button.
        m_Ports[i]->setEnabled(p < m_pSamples->GetPortCount() && m_pSamples->GetSample(p));
    }
    if (!m_pLiveGraph) {
        m_pLiveGraph = MakeButton(kLiveGraph, CStr::CStrFromResource(kTextLiveGraph));
        SetButtonIcon(m_pLiveGraph, kLiveGraphIcon);
        // The graph may have been set before its button existed; SetLiveGraph handles the opposite
        // order.
        m_pLiveGraph->setEnabled(m_pGraph != nullptr);
        QObject::connect(m_pLiveGraph, &QPushButton::clicked, this, [this] {
            if (m_pGraph) m_pGraph->OpenSettings();
        });
    }
    m_pLiveGraph->show();
    ArrangeRow();
}

void CWizardHeader::ArrangeRow() {
    // The buttons are made as the states and runs come (a run's port buttons anew for each run):
    // they keep one order however they came, the actions, the ports, then the live graph.
    auto* row = static_cast<QHBoxLayout*>(Row()->layout());
    // Slots of buttons not made yet are null and take no position: with two ports and the graph
    // alone, these land at 0, 1 and 2.
    std::vector<QPushButton*> order = {m_aActions[kSuspend - kSkip], m_aActions[kResume - kSkip],
                                       m_aActions[kSkip - kSkip]};
    order.insert(order.end(), m_Ports.begin(), m_Ports.end());
    order.push_back(m_pLiveGraph);
    int at = 0;
    for (QPushButton* b : order) {
        if (!b) continue;
        row->removeWidget(b);
        row->insertWidget(at++, b);
    }
}

void CWizardHeader::Clear() {
    m_pIface = nullptr;
    // Must come before the samples are released below, as the dialog holds a plain reference to
    // them.
    DropPrompt();
    for (QPushButton* b : m_aActions)
        if (b) b->hide();
    // The header's share of the run's samples ends with the frame that gave it: the window's
    // widgets are deleted later, maybe after the program's files have gone, and the last holder
    // of a sample must release it while its file manager still exists.
    for (QPushButton* b : m_Ports) delete b;
    m_Ports.clear();
    m_pSamples.reset();
    // This button and the action buttons are hidden and kept for the next run, which shows them
    // again; the port buttons are made anew.
    if (m_pLiveGraph) {
        m_pLiveGraph->hide();
        m_pLiveGraph->setEnabled(false);
    }
    m_pGraph = nullptr;
}

// The graph is not owned here. Passing null disables the button, and the click handler checks the
// pointer as well.
void CWizardHeader::SetLiveGraph(CLiveGraphBase* graph, int32_t unit) {
    m_pGraph = graph;
    if (graph) graph->SetUnit(unit);
    if (m_pLiveGraph) m_pLiveGraph->setEnabled(graph != nullptr);
}

void CWizardHeader::EnableAction(int id, bool on) {
    if (QPushButton* b = ActionButton(id)) b->setEnabled(on);
}

// True means that the prompt is on the screen, not that the action was confirmed. One prompt is
// open at a time: asking again detaches the earlier one.
bool CWizardHeader::PromptAction(int32_t kind, unsigned messageId) {
    if (!m_pIface || !m_pSamples) return false;
    const CStr text = FormatMessageId(messageId, {m_DisplayName});
    DropPrompt();
    m_pPrompt = new CAnalysisStatePromptDialog(window(), text, kind, m_pIface, *m_pSamples, m_pLog);
    m_pPrompt->show();
    return true;
}
