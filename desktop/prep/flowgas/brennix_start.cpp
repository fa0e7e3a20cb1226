/*
 * Lets the user assign sample files to the free ports of a unit and then starts their runs.
 * CBrennix::OnStartDegas makes a descriptor for each port, shows CBrennixStart over them and, once
 * the dialog is accepted, starts the ports that were selected. The dialog copies the descriptors,
 * but their records and conditions are shared objects, so what it attaches or opens reaches
 * OnStartDegas without being handed back. A busy port cannot be changed in the dialog.
 */
#include "desktop/prep/flowgas/brennix_start.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "desktop/core/log.h"
#include "desktop/prep/flowgas/brennix.h"
#include "desktop/prep/flowgas/brennix_chain.h"
#include "desktop/prep/flowgas/brennix_status.h"
#include "desktop/prep/flowgas/brennix_texts.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/hub.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/editors/degas_cond_editor.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_id_control.h"
#include "desktop/ui/base_view.h"
#include "platform/desktop/dialog_template.h"

namespace {

// An empty chooser stands for ChooseWithFileDialog. OnSelectSamples tests it on each click, so a
// change also reaches a dialog that is already open.
BrennixSampleChooser& Chooser() {
    static BrennixSampleChooser chooser;
    return chooser;
}

bool ChooseWithFileDialog(QWidget* parent, int, bool, std::vector<CFileSpec>& chosen) {
    // The selection starts in the sample folder with a new sample file's name proposed there.
    const CStr folder = SampleDataFolder();
    CFileSpec proposal(folder.IsEmpty() ? CStr(u"*.SMP") : folder + CStr(u"/*.SMP"));
    MakeNewSampleFileSpec(proposal, kSubsetSample);
    QFileDialog dialog(parent, CStr::CStrFromResource(kMsgBxSelectSamples).ToQString(),
                       folder.ToQString(), QStringLiteral("*.SMP"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The chosen files need not exist yet: a new sample file is made when its run starts.
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!proposal.GetStem().IsEmpty() && proposal.GetStem().Find(CStr(u"*")) < 0)
        dialog.selectFile(proposal.GetFileName().ToQString());
    if (dialog.exec() != QDialog::Accepted) return false;
    for (const QString& f : dialog.selectedFiles()) chosen.emplace_back(CStr::FromQString(f));
    return !chosen.empty();
}

// The object name by which Control finds a widget, built on the same number as Id. Port 2 with
// offset 3 gives the base plus 23, so offsets have to stay below 10 or two ports would share a
// name.
QString Name(int port, int offset) {
    return QStringLiteral("ctl%1").arg(kCtlBxStartBase + 10 * port + offset);
}

int Id(int port, int offset) {
    return kCtlBxStartBase + 10 * port + offset;
}

// The dialog as the form framework's view: the ports' conditions editors live in it.
class CStartView : public CMMBaseView {
public:
    explicit CStartView(QWidget* wnd) : CMMBaseView(kBrennixStartTemplate), m_wnd(wnd) {}
    // Done here while GetWnd still resolves to this class; in the base destructor it no longer
    // would.
    ~CStartView() override { DestroyParts(); }
    QWidget* GetWnd() const override { return m_wnd; }

private:
    QWidget* m_wnd;
};

}  // namespace

void SetBrennixSampleChooser(BrennixSampleChooser chooser) {
    Chooser() = std::move(chooser);
}

CBrennixStart::CBrennixStart(QWidget* parent,
                             const std::array<SBrennixPortDescriptor, kPorts>& descriptors)
    : QDialog(parent), m_ports(descriptors) {
    setObjectName(QStringLiteral("BrennixStart%1").arg(kBrennixStartTemplate));
    auto* grid = new QGridLayout(this);
    for (int i = 0; i < kPorts; ++i) {
        SBrennixPortDescriptor& d = m_ports[static_cast<size_t>(i)];
        grid->addWidget(new QLabel(QString::number(i + 1), this), i, 0);
        // A port without record or conditions cannot be started: it counts as busy.
        if (!d.record || !d.conditions) {
            // Being busy keeps OnSelectSamples away from a row whose controls were never made. The
            // mark is set in the dialog's own copy, so OnStartDegas has to check for a missing
            // record or conditions itself.
            d.busy = 1;
            continue;
        }
        m_hasRow[static_cast<size_t>(i)] = true;
        auto* path = new QLabel(this);
        path->setObjectName(Name(i, kCtlBxStartPath));
        path->setMinimumWidth(260);
        auto* ready = new QLabel(QStringLiteral("\u2713"), this);
        ready->setObjectName(Name(i, kCtlBxStartReady));
        ready->setEnabled(false);
        // The port's degas conditions: the file choice of the novice form, whose text is their
        // description; usable once a sample is chosen.
        auto* conditions = new QComboBox(this);
        conditions->setObjectName(Name(i, kCtlBxStartConditions));
        SetControlId(conditions, Id(i, kCtlBxStartConditions));
        conditions->setMinimumWidth(200);
        conditions->setEnabled(false);
        auto* select = new QPushButton(QStringLiteral("Samples..."), this);
        select->setObjectName(Name(i, kCtlBxStartSelect));
        auto* clear = new QPushButton(QStringLiteral("Clear"), this);
        clear->setObjectName(Name(i, kCtlBxStartClear));
        connect(select, &QPushButton::clicked, this, [this, i] { OnSelectSamples(i); });
        connect(clear, &QPushButton::clicked, this, [this, i] { OnClearPort(i); });
        grid->addWidget(path, i, 1);
        grid->addWidget(ready, i, 2);
        grid->addWidget(conditions, i, 3);
        grid->addWidget(select, i, 4);
        grid->addWidget(clear, i, 5);
        if (d.busy != 0) {
            select->setEnabled(false);
            clear->setEnabled(false);
            CFileSpec running;
            d.record->GetFileSpec(running);
            path->setText(running.GetCompactPath(kCompactPath).ToQString());
        }
    }
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_ok->setEnabled(false);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, kPorts, 0, 1, 6);
    // The combo boxes must exist with their control ids before the editors are made for those ids,
    // and AttachFields follows once all the editors are there.
    m_view = std::make_unique<CStartView>(this);
    for (int i = 0; i < kPorts; ++i) {
        if (!m_hasRow[static_cast<size_t>(i)]) continue;
        // The editor works on the port's own conditions object, so after a change to that object a
        // Reload is enough to refresh the combo box.
        m_editors[static_cast<size_t>(i)] =
            CreateNoviceDegasCondEditor(m_view.get(), *m_ports[static_cast<size_t>(i)].conditions,
                                        static_cast<unsigned>(Id(i, kCtlBxStartConditions)), 0);
    }
    m_view->AttachFields();
    // Disabled again now that the fields are attached, since no free port has a sample yet and its
    // conditions are not to be chosen before it has one.
    for (int i = 0; i < kPorts; ++i)
        if (QWidget* c = Control(i, kCtlBxStartConditions)) c->setEnabled(false);
}

CBrennixStart::~CBrennixStart() {
    // The editors go while their controls are still there.
    m_view.reset();
}

// Null for a port whose row was skipped. Callers that use the result untested first make sure that
// the port is not busy.
QWidget* CBrennixStart::Control(int port, int offset) const {
    return findChild<QWidget*>(Name(port, offset));
}

void CBrennixStart::ShowSample(int port, const CStr& path) {
    if (auto* l = qobject_cast<QLabel*>(Control(port, kCtlBxStartPath)))
        l->setText(path.ToQString());
}

void CBrennixStart::OnSelectSamples(int port) {
    if (port < 0 || port >= kPorts || m_ports[static_cast<size_t>(port)].busy != 0) return;
    std::vector<CFileSpec> files;
    const BrennixSampleChooser& choose =
        Chooser() ? Chooser() : BrennixSampleChooser(ChooseWithFileDialog);
    if (!choose(this, port, port == 0, files)) return;
    // Ports with an earlier choice count as free too, so a new selection may replace them. The
    // check comes before anything is attached: too many files change nothing.
    int free = 0;
    for (const auto& d : m_ports) free += d.busy == 0 ? 1 : 0;
    if (static_cast<int>(files.size()) > free) {
        CLogMessage().PostNote(CStr(LoadFormat(kMsgBxTooManyFiles) % free));
        return;
    }
    int p = port;
    for (const CFileSpec& file : files) {
        while (m_ports[static_cast<size_t>(p)].busy != 0) p = (p + 1) % kPorts;
        SBrennixPortDescriptor& d = m_ports[static_cast<size_t>(p)];
        if (d.record->AttachSample(file)) {
            ShowSample(p, file.GetCompactPath(kCompactPath));
            Control(p, kCtlBxStartReady)->setEnabled(true);
            m_ok->setEnabled(true);
            // The port's program becomes the sample's own degas conditions.
            d.conditions->Open(file, kAccessSharedRead);
            m_editors[static_cast<size_t>(p)]->Reload();
            Control(p, kCtlBxStartConditions)->setEnabled(true);
            m_selected[static_cast<size_t>(p)] = 1;
        }
        // Moves on even when the file was refused, so a refused file does not shift the later ones
        // to other ports.
        p = (p + 1) % kPorts;
    }
}

void CBrennixStart::OnClearPort(int port) {
    if (port < 0 || port >= kPorts) return;
    SBrennixPortDescriptor& d = m_ports[static_cast<size_t>(port)];
    if (d.busy != 0 || !m_hasRow[static_cast<size_t>(port)]) return;
    d.record->DetachSample();
    d.conditions->SetDescription(CStr::CStrFromResource(kMsgBxPortCleared));
    m_editors[static_cast<size_t>(port)]->Reload();
    Control(port, kCtlBxStartConditions)->setEnabled(false);
    Control(port, kCtlBxStartReady)->setEnabled(false);
    ShowSample(port, CStr());
    m_selected[static_cast<size_t>(port)] = 0;
    // OK stays usable as long as one port is still selected.
    bool any = false;
    for (uint8_t s : m_selected) any = any || s != 0;
    if (!any) m_ok->setEnabled(false);
}

// ---------------------------------------------------------------------------------------------
// The run start of a unit.

void CBrennix::OnStartDegas() {
    // Comes first so that the status window, when there is one, can be the dialog's parent.
    OnShowStatus();
    std::array<SBrennixPortDescriptor, kPorts> ports;
    for (int i = 0; i < kPorts; ++i) {
        SBrennixPortDescriptor& d = ports[static_cast<size_t>(i)];
        if (auto record = m_samples->GetSample(i)) {
            // A record in the array marks the port as in use, so its run state is left alone here
            // and after the dialog.
            d.record = record;
            d.busy = 1;
        } else {
            m_runState[static_cast<size_t>(i)] = kPreparing;
            d.record = m_chain != nullptr ? m_chain->NewSample() : nullptr;
        }
        CFileSpec program;
        // Each port has its own program file beside the unit file, 1.DEG for port 0. A free port
        // opens it exclusively, a mode in which StartRun writes the conditions back; a busy port
        // only reads it.
        program.SetDirectory(m_unitFile.GetDirectory());
        program.SetFileName(CStr(MakeFormat(u"%d.DEG") % (i + 1)));
        d.conditions = std::make_shared<CDegasCond>(
            GetProgramFileManager(), program, d.busy != 0 ? kAccessSharedRead : kAccessExclusive,
            CDegasCond::kSubsetId);
    }
    QWidget* parent = m_statusWindow != nullptr && m_statusWindow->View() != nullptr
                          ? m_statusWindow->View()->Widget()
                          : (m_chain != nullptr ? m_chain->Host().mainWindow : nullptr);
    CBrennixStart dialog(parent, ports);
    dialog.setWindowTitle(GetTitle(kMsgBxStartTitle).ToQString());
    // Other events are handled while exec runs, and the free ports stand at kPreparing during that
    // time. The loop below then moves each of them to kNoStart or kProgramSent.
    const bool ok = dialog.exec() == QDialog::Accepted;
    for (int i = 0; i < kPorts; ++i) {
        const SBrennixPortDescriptor& d = ports[static_cast<size_t>(i)];
        int& run = m_runState[static_cast<size_t>(i)];
        if (d.busy != 0) continue;
        if (!ok || !d.record || !d.conditions || !dialog.IsSelected(i)) {
            run = kNoStart;
            continue;
        }
        // The record joins the array only now, so a cancelled dialog leaves the array as it was.
        // StartRun comes before SendDegasProgram so that startTime is set before the program goes
        // out.
        m_samples->SetSample(i, d.record);
        d.record->StartRun(*d.conditions);
        if (m_statusWindow != nullptr) {
            CFileSpec fileSpec;
            d.record->GetFileSpec(fileSpec);
            m_statusWindow->SetSampleName(i, fileSpec.GetCompactPath(kCompactPath));
        }
        run = kProgramSent;
        SendDegasProgram(i);
    }
    // Saved after the loop, when the started records have their startTime, so that one write
    // covers all the ports.
    if (ok) m_samples->Save();
}
