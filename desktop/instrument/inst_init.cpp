#include "desktop/instrument/inst_init.h"

#include "desktop/core/datetime.h"
#include "desktop/core/profile.h"
#include "desktop/core/str.h"
#include "desktop/instrument/demo_physical.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/inst_config_6573.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/instrument/inst_system.h"
#include "desktop/instrument/startup_fe.h"
#include "desktop/instrument/status_poller.h"
#include "linklib/comdtlnk.h"

namespace {
int g_iLinkPort = 1040;
}

void CInstInit6573::SetLinkPort(int port) {
    g_iLinkPort = port;
}

int CInstInit6573::GetLinkPort() {
    return g_iLinkPort;
}

// ---------------------------------------------------------------------------------------------
// Init sequence

CInstInitInit6573::CInstInitInit6573(CCommDataLink* link, CInstInit6573* owner,
                                     CInstConfigBase* config)
    : m_Init(link),
      m_Manual(link),
      m_Oper(link),
      m_pScript(std::make_unique<CScrCommTransport>(link)),
      m_pOwner(owner),
      m_pConfig(config) {
    m_RetryTimer.SetHandler(this);
}

CInstInitInit6573::~CInstInitInit6573() {
    m_RetryTimer.Stop();
    if (m_pScript) m_pScript->SetInitItem(nullptr);
}

void CInstInitInit6573::Start() {
    if (!m_Init.ReqInstConfig(this)) m_RetryTimer.Start(kRetryMs);
}

void CInstInitInit6573::TimeExpired() {
    Start();
}

void CInstInitInit6573::RcvInstConfig(const CComInitTypes::SInstConfig& config) {
    if (config.U32At(0) == 0) {
        // Not ready yet: ask again a little later, but not for ever.
        if (++m_iConfigRetries > kMaxConfigRetries) {
            m_pOwner->OnInitDone(false, {}, {});
            return;
        }
        m_RetryTimer.Start(kRetryMs);
        return;
    }
    m_ModelLetters = config.TextAt(CComInitTypes::SInstConfig::kModelLettersOffset,
                                   CComInitTypes::SInstConfig::kModelLettersWidth);
    if (!m_Init.ReqCalibration(this)) m_pOwner->OnInitDone(false, {}, {});
}

void CInstInitInit6573::RcvCalibration(const CComInitTypes::SCalibration& cal) {
    m_Calibration = cal;
    const SCalibrationMerge merge = m_pOwner->MergeCalibration(cal);
    if (merge.instrumentOlder) {
        NoteCalibration(kMsgInstrumentCalibrationOlder);
        // The init sequence goes on whether or not the record could be queued: the analyzer
        // works with its own record, and the next start offers the newer one again.
        m_Init.ReqSendCalibration(merge.record);
    }
    // A file that was missing or could not be read or written is always said; a record that
    // took only newer dates of the values the file holds (the analyzer stamps a calibration it
    // repeats) changes nothing the user relies on, and is not.
    if (merge.updated && merge.updatedNote)
        NoteCalibration(merge.updatedNote, merge.file);
    else if (merge.updated && !merge.changed.empty())
        NoteCalibration(kMsgDesktopCalibrationChanged, merge.changed);
    m_pScript->SetInitItem(this);
    if (!m_pScript->ReqUploadStatus()) {
        m_pScript->SetInitItem(nullptr);
        m_pOwner->OnInitDone(false, {}, {});
    }
}

void CInstInitInit6573::OnScriptStatus() {
    if (!m_Manual.ReqFullStatus(this)) m_pOwner->OnInitDone(false, {}, {});
}

void CInstInitInit6573::NoteCalibration(unsigned messageId, const std::string& file) {
    CWideFormat format = LoadFormat(messageId);
    format % CStr::FromUtf8(m_pOwner->GetInstName());
    if (!file.empty()) format % CStr::FromUtf8(file);
    const CStr text(format);
    // The note waits for the analyzer's calibration state, which comes once the analyzer is up:
    // one note per analyzer at a start. The log says what the note says.
    m_pConfig->AddCalibrationNote(text);
    CInstLog(m_pConfig).LogCalibrationEvent(CDateTime(), text);
}

void CInstInitInit6573::FullStatus(const CComManualTypes::SFullHardwareState& state) {
    m_FullState = state;
    if (!m_Oper.ReqOperState(this)) m_pOwner->OnInitDone(false, {}, {});
}

void CInstInitInit6573::RcvOperState(const CComOperTypes::SOperationState& state) {
    m_pOwner->OnInitDone(true, m_FullState, state);
}

// ---------------------------------------------------------------------------------------------
// One analyzer

CInstInit6573::CInstInit6573(uint16_t index, std::unique_ptr<CInstConfigBase> config,
                             SInstInitHooks hooks)
    : m_uiIndex(index), m_pConfig(std::move(config)), m_Hooks(std::move(hooks)) {
    m_Timer.SetHandler(this);
    m_LimitHandler.self = this;
    m_LimitTimer.SetHandler(&m_LimitHandler);
    SetProgressStatus(kMsgStarting);
    m_LimitTimer.Start(kStartLimitMs);
    StartLink();
}

CInstInit6573::~CInstInit6573() {
    m_Timer.Stop();
    m_LimitTimer.Stop();
    if (auto* tcp = dynamic_cast<CCommPhysicalTCP*>(m_pPhysical.get())) tcp->SetHandler(nullptr);
    DropLinkObjects();
    m_pPhysical.reset();
}

void CInstInit6573::DropLinkObjects() {
    // The configuration must not reach the init channel that goes here.
    if (auto* config = dynamic_cast<CInstConfig6573*>(m_pConfig.get())) {
        if (m_pInitSeq && config->GetInitChannel() == &m_pInitSeq->InitFE())
            config->SetInitChannel(nullptr);
    }
    m_pInstrument.reset();
    m_pInitSeq.reset();
    m_pStartup.reset();
    m_pLink.reset();
}

void CInstInit6573::StartLink() {
    if (m_pConfig->IsDemo()) {
        m_eState = eRunning;
        m_pPhysical = std::make_unique<CDemoPhysical6573>();
        m_pLink = std::make_unique<CCommDataLink>(m_pPhysical.get());
        m_pStartup = std::make_unique<CInstInitStartup>(m_pLink.get(), this, m_pConfig.get());
        m_pStartup->SetConfigFormControls({100, 101, 0});
        m_pStartup->Start(false);
        return;
    }
    auto tcp = std::make_unique<CCommPhysicalTCP>(this);
    CCommPhysicalTCP* layer = tcp.get();
    m_pPhysical = std::move(tcp);
    m_eState = eWaitConnect;
    m_Timer.Start(kConnectNoteMs);
    CInstrumentSystemBase::ConfigureTcpLink(*m_pConfig, *layer, "6573", g_iLinkPort);
    layer->Discover();
}

bool CInstInit6573::IsLinkUp() const {
    const auto* tcp = dynamic_cast<const CCommPhysicalTCP*>(m_pPhysical.get());
    if (!tcp) return m_pPhysical != nullptr;
    return tcp->GetState() == CCommPhysicalTCP::eConnected && m_pLink && !m_pLink->IsInitializing();
}

bool CInstInit6573::CheckLinkUp() {
    if (IsLinkUp()) return true;
    // A request sent now would wait unanswered until the connection is made again.
    ShowMessage(kMsgLinkDown);
    return false;
}

std::string CInstInit6573::GetInstName() const {
    return m_pConfig->GetName();
}

void CInstInit6573::ShowMessage(unsigned id) {
    if (m_Hooks.showMessage) m_Hooks.showMessage(id, GetInstName());
}

void CInstInit6573::SetProgressStatus(unsigned id) {
    if (m_Hooks.progress) m_Hooks.progress(*this, id);
}

void CInstInit6573::SetProgressVersions(const std::string& boot, const std::string& app) {
    if (m_Hooks.versions) m_Hooks.versions(*this, boot, app);
}

SCalibrationMerge CInstInit6573::MergeCalibration(const CComInitTypes::SCalibration& received) {
    return m_Hooks.mergeCalibration ? m_Hooks.mergeCalibration(*this, received)
                                    : SCalibrationMerge{};
}

bool CInstInit6573::AskYesNo(unsigned id) {
    // Without a way to ask, the answer is No.
    return m_Hooks.askYesNo ? m_Hooks.askYesNo(id, GetInstName()) : false;
}

void CInstInit6573::ReconnectWatch::OnAnalyzerHeld(CCommPhysicalTCP*, const std::string& holder) {
    if (self) self->OnHeld(holder);
}

void CInstInit6573::OnAnalyzerHeld(CCommPhysicalTCP*, const std::string& holder) {
    OnHeld(holder);
}

void CInstInit6573::OnHeld(const std::string& holder) {
    if (m_eState == eEnding) return;
    const bool first = !m_fHeld;
    m_fHeld = true;
    if (m_fDone) {
        // A running analyzer that another program took meanwhile (this one's connection was
        // lost): it is taken again when that program lets it go, as after any loss. Its system
        // goes first, while the link it uses is still there.
        const bool told = m_fLost;
        m_fLost = true;
        m_fDone = false;
        m_fRelinking = true;
        if (!told && m_Hooks.lost) m_Hooks.lost(*this);
    }
    DropLinkObjects();
    // Waiting for another program is no failed start: the user gives it up with Cancel.
    m_LimitTimer.Stop();
    m_Timer.Stop();
    const bool here = holder.rfind("127.", 0) == 0;
    CWideFormat format = LoadFormat(holder.empty() ? kMsgHeld : (here ? kMsgHeldHere : kMsgHeldAt));
    format % CStr::FromUtf8(GetInstName()).ToWide();
    if (!holder.empty() && !here) format % CStr::FromUtf8(holder).ToWide();
    m_HeldText = CStr(format);
    if (first) CInstLog(m_pConfig.get()).LogMessageEvent(CDateTime(), m_HeldText);
    if (m_Hooks.progressText)
        m_Hooks.progressText(*this, kMsgHeld, m_HeldText);
    else
        SetProgressStatus(kMsgHeld);
}

void CInstInit6573::ReleaseLayer() {
    if (auto* tcp = dynamic_cast<CCommPhysicalTCP*>(m_pPhysical.get())) {
        tcp->SetHandler(nullptr);
        tcp->Close();
    }
}

void CInstInit6573::ReconnectWatch::OnConnected(CCommPhysicalTCP* layer) {
    if (!self) return;
    if (self->m_fHeld) {
        // The other program let the analyzer go: this one starts on the new connection.
        self->m_fHeld = false;
        self->m_fLost = false;
        self->m_eState = eRunning;
        self->DropLinkObjects();
        self->m_LimitTimer.Start(kStartLimitMs);
        self->StartOnConnection(layer);
        return;
    }
    if (self->m_fLost) {
        self->Relink(layer);
        return;
    }
    // During the start the link's own init handshake reconnects on purpose and resets both ends.
    if (self->m_fDone && self->m_pLink && !self->m_pLink->IsInitializing())
        self->m_pLink->Reset(true);
}

void CInstInit6573::OnConnected(CCommPhysicalTCP* layer) {
    m_eState = eRunning;
    m_Timer.Stop();
    // Later connections (after a drop) only restart the data link, or the whole start after a
    // loss; a failed attempt is the layer's own business (it keeps trying).
    m_Reconnect.self = this;
    layer->SetHandler(&m_Reconnect);
    StartOnConnection(layer);
}

void CInstInit6573::StartOnConnection(CCommPhysicalTCP* layer) {
    SetProgressStatus(kMsgStarting);
    m_pLink = std::make_unique<CCommDataLink>(layer);
    m_pStartup = std::make_unique<CInstInitStartup>(m_pLink.get(), this, m_pConfig.get());
    m_pStartup->SetConfigFormControls({100, 101, 0});
    m_pStartup->Start(false);
}

void CInstInit6573::Relink(CCommPhysicalTCP* layer) {
    // The controller may have been restarted, updated or reset meanwhile: its start-up
    // exchange, calibration and status are taken afresh, as at the program's start. The
    // analyzer's system was removed with the loss; the start's end builds a new one.
    m_fLost = false;
    m_fDone = false;
    m_fRelinking = true;
    m_eState = eRunning;
    m_Timer.Stop();
    DropLinkObjects();
    m_LimitTimer.Start(kStartLimitMs);
    StartOnConnection(layer);
}

void CInstInit6573::OnConnectFailed(CCommPhysicalTCP* layer, int) {
    layer->SetHandler(nullptr);
    Abort();
}

void CInstInit6573::Abort() {
    if (m_eState == eEnding) return;
    // Turned away by another program: the start was not given up for a dead analyzer.
    m_fGaveUpHeld = m_fHeld;
    ShowMessage(m_fHeld ? kMsgNotStartedHeld : kMsgAbort);
    m_eState = eEnding;
    m_LimitTimer.Stop();
    m_Timer.Start(kEndDelayMs);
}

void CInstInit6573::OnStartupDone(bool ok) {
    if (m_pInitSeq || m_eState == eEnding) return;
    if (!ok) {
        Abort();
        return;
    }
    m_pInitSeq = std::make_unique<CInstInitInit6573>(m_pLink.get(), this, m_pConfig.get());
    m_pInitSeq->Start();
}

void CInstInit6573::OnInitDone(bool ok, const CComManualTypes::SFullHardwareState& full,
                               const CComOperTypes::SOperationState& oper) {
    if (!ok) {
        Abort();
        return;
    }
    m_pInstrument = std::make_unique<CInstrument>(this, full, &m_pInitSeq->ManualFE(), oper,
                                                  &m_pInitSeq->OperFE(), m_pConfig.get());
    m_pInstrument->SetScriptChannel(m_pInitSeq->TakeScriptChannel());
    m_fDone = true;
    m_fRelinking = false;
    m_LimitTimer.Stop();
    SetProgressStatus(kMsgStarted);
    CInstLog(m_pConfig.get())
        .LogMessageEvent(CDateTime(),
                         CStr(LoadFormat(kMsgStarted) % CStr::FromUtf8(GetInstName()).ToWide()));
    if (m_Hooks.started) m_Hooks.started(*this);
}

bool CInstInit6573::OnNoResponse(unsigned long count) {
    if (count < kLostAfterSilences) return false;
    if (!m_fLost) {
        m_fLost = true;
        if (m_fDone) {
            if (m_Hooks.lost) m_Hooks.lost(*this);
            // The analyzer stays configured and is looked for as at the program's start: a
            // connection that still seems up (an analyzer switched off sends no close) is made
            // again, and the layer keeps trying until the analyzer answers (ReconnectWatch).
            if (auto* tcp = dynamic_cast<CCommPhysicalTCP*>(m_pPhysical.get());
                tcp && tcp->GetState() == CCommPhysicalTCP::eConnected)
                tcp->Reconnect();
        } else {
            Abort();
        }
    }
    return true;
}

void CInstInit6573::TimeExpired() {
    if (m_eState == eWaitConnect) {
        SetProgressStatus(kMsgConnectSlow);  // the layer keeps trying
    } else if (m_eState == eEnding) {
        // A start given up lets go of the analyzer at once, whether it was the program's start
        // or one after a loss: its connection is closed and no longer tried again, so that
        // another program can have the analyzer. It is looked for again when the program
        // starts again.
        m_fRelinking = false;
        m_fHeld = false;
        ReleaseLayer();
        DropLinkObjects();
        if (m_Hooks.ended) m_Hooks.ended(*this);
    }
}

// ---------------------------------------------------------------------------------------------
// One analyzer after another

CAnalyzerStarter::CAnalyzerStarter(ConfigFactory factory, SInstInitHooks hooks)
    : m_Factory(std::move(factory)), m_Hooks(std::move(hooks)) {}

CAnalyzerStarter::~CAnalyzerStarter() = default;

uint16_t CAnalyzerStarter::CurrentIndex() const {
    return m_pCurrent ? m_pCurrent->GetIndex() : 0;
}

void CAnalyzerStarter::Start(uint16_t units) {
    m_uiUnits = units > kMaxUnits ? kMaxUnits : units;
    StartAnalyzer(1);
}

void CAnalyzerStarter::StartAdded(uint16_t index) {
    if (index == 0 || index > kMaxUnits) return;
    if (index > m_uiUnits) m_uiUnits = index;
    if (m_pCurrent) return;  // the start under way goes on to it
    StartAnalyzer(index);
}

void CAnalyzerStarter::StartAnalyzer(uint16_t index) {
    if (index > m_uiUnits) return;
    std::unique_ptr<CInstConfigBase> config = m_Factory(index);
    if (!config) {
        StartAnalyzer(static_cast<uint16_t>(index + 1));
        return;
    }
    SInstInitHooks hooks = m_Hooks;
    hooks.started = [this](CInstInit6573& init) { Next(init, true); };
    hooks.ended = [this](CInstInit6573& init) { Next(init, false); };
    m_pCurrent = std::make_unique<CInstInit6573>(index, std::move(config), hooks);
}

void CAnalyzerStarter::Next(CInstInit6573& init, bool up) {
    if (&init != m_pCurrent.get()) {
        // A running analyzer started again after a loss: up again, or given up. It keeps its
        // place among the running ones, and no other start follows from it.
        if (up) {
            if (m_Hooks.started) m_Hooks.started(init);
        } else if (m_Hooks.ended) {
            m_Hooks.ended(init);
        }
        return;
    }
    const uint16_t index = init.GetIndex();
    if (up) {
        m_Running.push_back(std::move(m_pCurrent));
        if (m_Hooks.started) m_Hooks.started(*m_Running.back());
    } else {
        // The object is inside its own timer call: keep it until later.
        m_pEnded = std::move(m_pCurrent);
        if (m_Hooks.ended) m_Hooks.ended(*m_pEnded);
    }
    StartAnalyzer(static_cast<uint16_t>(index + 1));
}
