/*
 * Keeps the state of one degassing unit and its ports, and turns what the unit reports into status
 * window updates, sample log entries and warnings. CreateCom attaches the communication object and
 * starts identification; OnIdentified then decides whether the unit is usable. Port reports update
 * the readings, the phase and the last message of a port, and OnPortRecordEnd compares that state
 * with the port's sample record to finish a run, resend a program or cancel one. The run state
 * links the two sides: a port marked kProgramSent keeps its record until the unit reports a phase.
 */
#include "desktop/prep/flowgas/brennix.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "desktop/core/log.h"
#include "desktop/prep/flowgas/brennix_chain.h"
#include "desktop/prep/flowgas/brennix_status.h"
#include "desktop/prep/flowgas/brennix_texts.h"
#include "desktop/prep/flowgas/brennix_values.h"
#include "desktop/records/file_manager.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/value_formats.h"

namespace {

CStr WithUnits(const TFormattedNumeric<double>& v) {
    return v.FormatEdit() + CStr(u" ") + v.GetUnitsText();
}

}  // namespace

CBrennix::CBrennix(CBrennixChain* chain, int menuBase, int comPort, int unitIndex,
                   const CFileSpec& unitFile)
    : m_unitFile(unitFile),
      m_chain(chain),
      m_menuBase(menuBase),
      m_comPort(comPort),
      m_unitIndex(unitIndex) {
    CBrennixSampleArray::Factory factory;
    // Without a chain the factory stays empty. The lambda keeps a plain pointer, so the chain must
    // outlive every use of the factory.
    if (chain != nullptr) factory = [chain] { return chain->NewSample(); };
    m_samples = std::make_shared<CBrennixSampleArray>(factory, GetProgramFileManager(), unitFile,
                                                      kAccessExclusive);
}

// The window goes first and the communication object second, since both refer back to this unit.
// The samples are released last, because port reports look up their records there.
CBrennix::~CBrennix() {
    CloseStatusWindow();
    DeleteCom();
    m_samples.reset();
}

void CBrennix::CloseStatusWindow() {
    if (m_statusWindow == nullptr) return;
    CShowBrennixStatusFrame* window = m_statusWindow;
    // The member is cleared before the frame is destroyed, so code that runs meanwhile finds no
    // window. ForgetUnit comes before DestroyFrame so that the closing window no longer refers to
    // this unit.
    m_statusWindow = nullptr;
    window->ForgetUnit();
    window->DestroyFrame();
}

// Replaces any earlier communication object. With reset false the ports keep their phases,
// messages and run states, so a run in progress is still known on the new line.
void CBrennix::CreateCom(CSimpleCom* line, bool reset) {
    DeleteCom();
    m_com = std::make_unique<CBrennixCom>(line, m_unitIndex);
    if (reset) {
        for (int p = 0; p < kPorts; ++p) ResetPort(p, true);
        m_runState.fill(kNoStart);
    }
    // The owner is set before identification starts, because the answer is delivered to the owner.
    m_com->SetOwner(this);
    m_com->StartIdentification();
}

void CBrennix::DeleteCom() {
    if (!m_com) return;
    // The owner is cleared first, so the object cannot report to this unit while it is being
    // destroyed.
    m_com->ClearOwner();
    m_com.reset();
}

CStr CBrennix::GetTitle(unsigned messageId) const {
    return CStr(LoadFormat(messageId) % m_comPort % m_identification.ToWide());
}

// False means either that there is no communication object or that it did not accept the command;
// the commands below work the same way.
bool CBrennix::Cancel(int port) {
    return m_com && m_com->Cancel(port);
}

bool CBrennix::Skip(int port) {
    return m_com && m_com->Skip(port);
}

bool CBrennix::SetTemperature(int port, unsigned t) {
    return m_com && m_com->SetTemperature(port, t);
}

bool CBrennix::SetValve(int port, bool open) {
    if (!m_com) return false;
    return open ? m_com->OpenValve(port) : m_com->CloseValve(port);
}

void CBrennix::LogEvent(int port, const CStr& text) {
    // Text for a port without a sample record is dropped.
    if (auto record = Record(port)) record->LogEvent(text);
}

SBrennixPortInfo CBrennix::GetPortInfo(int port) const {
    SBrennixPortInfo info;
    // An invalid port gives a default info and no error. The sample text also stays unset when
    // there is no record or the record has no file name.
    if (port < 0 || port >= kPorts) return info;
    if (auto record = Record(port)) {
        CFileSpec fileSpec;
        record->GetFileSpec(fileSpec);
        if (!fileSpec.IsEmpty()) info.sampleText = fileSpec.GetCompactPath(kCompactPath);
    }
    const SPort& p = m_ports[static_cast<size_t>(port)];
    info.statusText = p.statusText;
    info.reading = p.reading;
    info.setPoint = p.setPoint;
    info.valveOpen = p.valveOpen;
    return info;
}

// Clears what belongs to a run. The reading and the valve describe the hardware, so they are
// cleared only on a full reset. The status window is not updated here; that is left to the caller.
void CBrennix::ResetPort(int port, bool full) {
    if (port < 0 || port >= kPorts) return;
    SPort& p = m_ports[static_cast<size_t>(port)];
    m_runState[static_cast<size_t>(port)] = kNoStart;
    p.setPoint = 0;
    p.phase = 0;
    p.step = 0;
    p.soakMinutes = 0;
    p.statusText = CStr::CStrFromResource(kMsgBxIdle);
    // Forgetting the last message lets the next run log one with the same kind, step and minute.
    p.messageKind = kNoMessage;
    p.messageStep = 0;
    p.messageMinute = 0;
    if (full) {
        p.reading = 0;
        p.valveOpen = 0;
    }
}

// The record is finished while the port still holds it; then the port lets go of it, and the array
// is saved without it.
void CBrennix::FinishRunPort(int port) {
    if (auto record = Record(port)) record->FinishRun();
    m_samples->ReleaseSample(port);
    m_samples->Save();
    if (m_statusWindow != nullptr) m_statusWindow->SetSampleName(port, CStr());
}

// Returns null when there is no record, no degas table or no such step. Steps count from 0, so a
// table of 3 accepts 0 to 2. The steps output is not written when there is no table, which is why
// callers set it to 0 first.
CDegasCond* CBrennix::StepConditions(uint16_t port, uint16_t step, uint16_t& steps) const {
    auto record = Record(port);
    CDegasCond* cond = record ? record->GetDegasConditions() : nullptr;
    if (cond == nullptr || !cond->DegasTable) return nullptr;
    steps = cond->DegasTable->GetCount();
    return step < steps ? cond : nullptr;
}

void CBrennix::SendDegasProgram(int port) {
    if (!m_com || port < 0 || port >= kPorts) return;
    auto record = Record(port);
    CDegasCond* cond = record ? record->GetDegasConditions() : nullptr;
    if (cond == nullptr || !cond->DegasTable) return;
    std::vector<CBrennixCom::STriple> triples;
    bool noted = false;
    // At most five steps are sent: a table of 7 gives its first 5.
    const uint16_t count = std::min<uint16_t>(cond->DegasTable->GetCount(), 5);
    for (uint16_t i = 0; i < count; ++i) {
        // The asked and the clamped rate are compared as formatted text, so a difference too small
        // to be displayed causes no note.
        const double rate = cond->GetRampRate(i).GetValue();
        DBXRampRate asked;
        SetStoredValue(asked, rate);
        DBXRampRate clamped;
        SetStoredValue(clamped, ClampBXRampRate(rate));
        // The unit takes 5 to 20 degrees per minute: a rate outside is sent at the limit, and
        // the user hears of it once per program.
        if (!noted && asked.FormatEdit() != clamped.FormatEdit()) {
            noted = true;
            CLogMessage().PostNoteOnce(
                CStr(LoadFormat(kMsgBxRampClamped) % WithUnits(asked).ToWide() %
                     WithUnits(clamped).ToWide()));
        }
        // A negative soak temperature is sent as 0 and fractions are cut off, so 150.7 goes out as
        // 150.
        const double soak = cond->GetSoakTemperature(i).GetValue();
        triples.push_back({static_cast<int>(soak < 0 ? 0 : static_cast<unsigned>(soak)),
                           static_cast<int>(BXRampRateWhole(rate)),
                           static_cast<int>(cond->GetSoakTime(i).GetValue())});
    }
    // An empty table sends nothing and leaves the resend count as it was.
    if (triples.empty()) return;
    m_com->SendProgram(port, triples);
    // The count restarts with each program sent, so OnPortRecordEnd waits the full number of
    // records before it sends again.
    m_resendCount[static_cast<size_t>(port)] = 0;
}

// Returns after the first port with a record, since one window serves all ports.
void CBrennix::ShowStatusIfRunning() {
    for (int p = 0; p < kPorts; ++p)
        if (Record(p)) {
            OnShowStatus();
            return;
        }
}

// The commands are offsets from the menu base. Offsets 0 and 2 need a usable unit; offset 1 also
// needs at least one port in phase 0, and any other id is disabled.
bool CBrennix::IsCommandEnabled(int id) const {
    const bool usable = m_com && m_connState == kUsable;
    if (id == m_menuBase || id == m_menuBase + 2) return usable;
    if (id == m_menuBase + 1) {
        if (!usable) return false;
        for (const SPort& p : m_ports)
            if (p.phase == 0) return true;
    }
    return false;
}

void CBrennix::OnShowStatus() {
    if (!m_com) return;
    // There is at most one status window per unit: an existing one is restored and brought to the
    // front.
    if (m_statusWindow != nullptr) {
        if (CMdiChildFrame* w = m_statusWindow->Wnd()) {
            w->Outer()->showNormal();
            w->BringToTop();
        }
        return;
    }
    auto* window = new CShowBrennixStatusFrame(20, 5, 783, 600);
    // The pointer is stored before Create, so calls made during creation already find the window.
    m_statusWindow = window;
    // A frame that cannot be made destroys itself.
    if (!window->Create(this)) m_statusWindow = nullptr;
}

void CBrennix::OnShowInfo() {
    QDialog dialog(m_chain != nullptr ? m_chain->Host().mainWindow : nullptr);
    dialog.setObjectName(QStringLiteral("BrennixInfo5057"));
    dialog.setWindowTitle(GetTitle(kMsgBxInfoTitle).ToQString());
    auto* grid = new QGridLayout(&dialog);
    const bool tcp = m_chain != nullptr && m_chain->IsTcp();
    const CStr lineText(LoadFormat(tcp ? kMsgBxTcpLine : kMsgBxSerialLine) %
                        (m_com ? m_com->GetComName() : CStr()).ToWide());
    const CStr values[] = {
        lineText,         CStr(MakeFormat(u"%d") % m_comPort),
        m_identification, m_text1,
        m_text2,          m_chain != nullptr ? m_chain->Host().applicationName : CStr()};
    // The six labels, named ctl400 to ctl405, follow the order of the values array. Its length and
    // this limit must change together.
    for (int i = 0; i < 6; ++i) {
        auto* label = new QLabel(values[i].ToQString(), &dialog);
        label->setObjectName(QStringLiteral("ctl%1").arg(400 + i));
        grid->addWidget(label, i, 0);
    }
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    grid->addWidget(ok, 6, 0);
    dialog.exec();
}

int CBrennix::OnIdentified(const CStr& text2, const CStr& text1, const CStr& identification) {
    m_text2 = text2;
    m_text1 = text1;
    // An empty answer keeps the earlier identification, so titles and warnings can still name the
    // unit.
    if (!identification.IsEmpty()) m_identification = identification;
    // Each failure has two message ids, one for a unit still without an identification and one for
    // a known unit. Both stay 0 when the unit is usable.
    unsigned withoutId = 0, withId = 0;
    if (text2.IsEmpty()) {
        m_connState = kNotUsable;
        withoutId = kMsgBxNoModel;
        withId = kMsgBxNoModelId;
    } else if (text2.FindText(kModelNumber) < 0) {
        m_connState = kNotUsable;
        withoutId = kMsgBxWrongModel;
        withId = kMsgBxWrongModelId;
    } else {
        m_connState = kUsable;
    }
    // On a TCP line the warning is held back until the unit has been identified once. On a serial
    // line, or without a chain, it is shown at every failure.
    if (withoutId != 0 && (m_chain == nullptr || !m_chain->IsTcp() || m_identifiedOnce != 0))
        ShowMessage(withoutId, withId);
    if (m_connState == kUsable) {
        // The status window opens by itself only at the first successful identification, so a
        // later reconnection does not open it again.
        if (m_identifiedOnce == 0) {
            m_identifiedOnce = 1;
            ShowStatusIfRunning();
        }
        if (m_chain != nullptr) m_chain->WatchdogAlive(true);
    }
    return m_connState == kUsable ? 1 : 0;
}

void CBrennix::ShowMessage(unsigned withoutIdentification, unsigned withIdentification) {
    const CStr text =
        m_identification.IsEmpty()
            ? CStr(LoadFormat(withoutIdentification) % m_comPort)
            : CStr(LoadFormat(withIdentification) % m_comPort % m_identification.ToWide());
    CLogMessage().ShowWarning(text);
}

// Only changed values go to the window. The watchdog is told even when nothing has changed,
// because the report itself shows that the unit answers.
void CBrennix::OnPortReading(uint16_t port, uint16_t reading, uint16_t setPoint,
                             uint16_t valveOpen) {
    if (!ValidPort(port)) return;
    SPort& p = P(port);
    if (p.reading != reading) {
        p.reading = reading;
        if (m_statusWindow != nullptr) m_statusWindow->SetReading(port, reading);
    }
    if (p.setPoint != setPoint) {
        p.setPoint = setPoint;
        if (m_statusWindow != nullptr) m_statusWindow->SetSetPoint(port, setPoint);
    }
    if (p.valveOpen != valveOpen) {
        p.valveOpen = valveOpen;
        if (m_statusWindow != nullptr) m_statusWindow->SetValve(port, valveOpen != 0);
    }
    if (m_chain != nullptr) m_chain->WatchdogAlive(true);
}

void CBrennix::ShowStatusText(uint16_t port) {
    if (m_statusWindow != nullptr) m_statusWindow->SetStatusText(port, P(port).statusText);
}

void CBrennix::OnPortIdle(uint16_t port) {
    // An idle report is ignored while a started program is still waiting to be taken; otherwise
    // the run would be finished before it began.
    if (!ValidPort(port) || m_runState[port] != kNoStart) return;
    const bool hasRecord = Record(port) != nullptr;
    // An idle port without a record has nothing to finish, so repeated idle reports stop here.
    if (P(port).phase == 0 && !hasRecord) return;
    if (hasRecord) FinishRunPort(port);
    ResetPort(port, false);
    ShowStatusText(port);
}

void CBrennix::OnPortRamp(uint16_t port, uint16_t step) {
    if (!ValidPort(port)) return;
    SPort& p = P(port);
    // The same step reported again changes nothing, so the text is built once per step.
    if (p.phase == 1 && p.step == step) return;
    p.phase = 1;
    p.step = step;
    uint16_t steps = 0;
    if (CDegasCond* cond = StepConditions(port, step, steps)) {
        const DSoakTemp soak = cond->GetSoakTemperature(step);
        UIRampRate rate;
        // The text shows the whole-number rate that SendDegasProgram sends, which may differ from
        // the one in the sample's conditions.
        rate.SetValue(BXRampRateWhole(cond->GetRampRate(step).GetValue()));
        p.statusText =
            CStr(LoadFormat(kMsgBxRamping) % (step + 1) % steps % soak.FormatEdit().ToWide() %
                 soak.GetUnitsText().ToWide() % rate.GetValue() % rate.GetUnitsText().ToWide());
    } else {
        // Without conditions for this step the phase is still recorded, but the text is left
        // blank.
        p.statusText = CStr();
    }
    ShowStatusText(port);
}

void CBrennix::OnPortSoak(uint16_t port, uint16_t step, uint16_t minutes) {
    if (!ValidPort(port)) return;
    SPort& p = P(port);
    // The minutes take part in the comparison because they appear in the text, so the text is
    // renewed each time they change.
    if (p.phase == 2 && p.step == step && p.soakMinutes == minutes) return;
    p.phase = 2;
    p.step = step;
    p.soakMinutes = minutes;
    uint16_t steps = 0;
    if (CDegasCond* cond = StepConditions(port, step, steps)) {
        const DSoakTemp soak = cond->GetSoakTemperature(step);
        p.statusText = CStr(LoadFormat(kMsgBxSoaking) % (step + 1) % steps %
                            soak.FormatEdit().ToWide() % soak.GetUnitsText().ToWide() % minutes);
    } else {
        p.statusText = CStr();
    }
    ShowStatusText(port);
}

void CBrennix::OnPortPhaseC(uint16_t port) {
    if (!ValidPort(port) || P(port).phase == 3) return;
    // Phase 3 is cooling, after 1 for ramping and 2 for soaking; 0 is idle. The phase must differ
    // from 0 here, because OnPortRecordEnd takes 0 as a sign that the run may be over.
    P(port).phase = 3;
    P(port).statusText = CStr::CStrFromResource(kMsgBxCooling);
    ShowStatusText(port);
}

void CBrennix::OnPortNoMessage(uint16_t port) {
    if (ValidPort(port)) P(port).messageKind = kNoMessage;
}

// Returns true once per message and remembers it. Step 1 at minute 30 reported twice is logged
// once; step 2 counts as new. After OnPortNoMessage even an identical message counts as new,
// because the kind no longer matches.
bool CBrennix::TakeMessage(uint16_t port, int kind, uint16_t step, uint16_t minute) {
    SPort& p = P(port);
    if (p.messageKind == kind && p.messageStep == step && p.messageMinute == minute) return false;
    p.messageKind = kind;
    p.messageStep = step;
    p.messageMinute = minute;
    return true;
}

void CBrennix::ClearAfterMessage(uint16_t port) {
    // Every report of a message is acknowledged, also one already logged: the unit keeps it
    // until it is cleared.
    if (m_com) m_com->ClearMessage(port);
}

void CBrennix::OnPortMessageS(uint16_t port, uint16_t step, uint16_t minute) {
    if (!ValidPort(port)) return;
    if (TakeMessage(port, kMessageS, step, minute)) {
        uint16_t steps = 0;
        auto record = Record(port);
        CDegasCond* cond = StepConditions(port, step, steps);
        // Without a record or a matching step nothing is logged, yet the message is still
        // acknowledged below.
        if (record && cond != nullptr) {
            const DSoakTemp soak = cond->GetSoakTemperature(step);
            UIRampRate rate;
            rate.SetValue(BXRampRateWhole(cond->GetRampRate(step).GetValue()));
            record->LogEventAt(
                minute,
                CStr(LoadFormat(kMsgBxLogStepDone) % (step + 1) % steps %
                     soak.FormatEdit().ToWide() % soak.GetUnitsText().ToWide() % rate.GetValue() %
                     rate.GetUnitsText().ToWide() % cond->GetSoakTime(step).GetValue()));
        }
    }
    ClearAfterMessage(port);
}

void CBrennix::OnPortMessageF(uint16_t port, uint16_t minute) {
    if (!ValidPort(port)) return;
    if (TakeMessage(port, kMessageF, 0, minute))
        if (auto record = Record(port))
            record->LogEventAt(minute, CStr::CStrFromResource(kMsgBxLogFinished));
    ClearAfterMessage(port);
}

// Both temperatures are packed into the step value that TakeMessage compares. With t1 = 150 and t2
// = 160 it gets 150 ^ 40960 = 41110, so the same message with another temperature is reported
// again.
void CBrennix::OnPortMessageT(uint16_t port, uint16_t minute, uint16_t t1, uint16_t t2) {
    if (!ValidPort(port)) return;
    // The two temperatures are the message's numbers: they count as changed like the minute.
    if (TakeMessage(port, kMessageT, static_cast<uint16_t>(t1 ^ (t2 << 8)), minute)) {
        const CStr a = WithUnits(DHLTempTarget(t1));
        const CStr b = WithUnits(DHLTempTarget(t2));
        if (auto record = Record(port))
            record->LogEventAt(minute, CStr(LoadFormat(kMsgBxLogTemperature) % (port + 1) %
                                            a.ToWide() % b.ToWide()));
        // The warning is shown even when the port has no record. Ports count from 0 in the code
        // and from 1 in texts.
        CLogMessage().ShowWarning(CStr(LoadFormat(kMsgBxWarnTemperature) % m_comPort % (port + 1) %
                                       a.ToWide() % b.ToWide()));
    }
    ClearAfterMessage(port);
}

void CBrennix::OnPortMessageE(uint16_t port, uint16_t minute) {
    if (!ValidPort(port)) return;
    if (TakeMessage(port, kMessageE, 0, minute)) {
        if (auto record = Record(port))
            record->LogEventAt(minute, CStr::CStrFromResource(kMsgBxLogError));
        // This warning names only the unit's port number, while the log entry goes to the record
        // of the port concerned.
        CLogMessage().ShowWarning(CStr(LoadFormat(kMsgBxWarnError) % m_comPort));
    }
    ClearAfterMessage(port);
}

void CBrennix::OnPortMessageK(uint16_t port, uint16_t minute) {
    if (!ValidPort(port)) return;
    if (TakeMessage(port, kMessageK, 0, minute))
        if (auto record = Record(port))
            record->LogEventAt(minute, CStr(LoadFormat(kMsgBxLogCancelled) % (port + 1)));
    ClearAfterMessage(port);
}

void CBrennix::OnPortMessageC(uint16_t port, uint16_t minute) {
    if (!ValidPort(port)) return;
    if (TakeMessage(port, kMessageC, 0, minute))
        if (auto record = Record(port)) {
            record->LogEventAt(minute, CStr(LoadFormat(kMsgBxLogMessageC) % (port + 1)));
            // Besides the log entry, the record itself is marked, so the event can be recognised
            // without reading the log.
            record->messageC = 1;
        }
    ClearAfterMessage(port);
}

// Runs after the reports of one record have been applied, since it judges the phase and message
// they left behind.
void CBrennix::OnPortRecordEnd(uint16_t port) {
    if (!ValidPort(port)) return;
    const SPort& p = P(port);
    int& run = m_runState[port];
    const bool hasRecord = Record(port) != nullptr;
    // A record on an idle port with no start pending means the run is over. A message still
    // standing delays this, so that it can be logged to the record first.
    if (p.phase == 0 && p.messageKind == kNoMessage && run == kNoStart && hasRecord) {
        FinishRunPort(port);
    } else if (run == kProgramSent && p.phase != 0) {
        run = kNoStart;  // the unit has taken the program
    }
    // While the unit shows no phase, each record end is counted, and the program goes out again
    // once the count exceeds kResendAfterRecords. Sending sets the count back to 0.
    if (run == kProgramSent) {
        m_resendCount[port] += 1;
        if (m_resendCount[port] > kResendAfterRecords) SendDegasProgram(port);
    }
    // A program the program did not start, or whose record is gone, is cancelled.
    if (p.phase != 0 && Record(port) == nullptr && m_com) m_com->Cancel(port);
}
