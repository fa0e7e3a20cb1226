/*
 * Runs one script on the instrument from start to end and collects what it records. The monitor
 * starts the script and shares the work among three helpers: one follows script states and
 * operator waits, one fetches recorded table blocks, one follows the log. Each owes one of the
 * three counts in m_uiPending; once the script has finished or been cancelled they pay them off,
 * and the last payment makes the monitor call DoneScript and wait until the script is gone. Table
 * and log progress can be written to a stream and read back for a later Resume.
 */
#include "desktop/scripts/service/scr_anl_mon.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QVBoxLayout>
#include <string>

#include "desktop/instrument/inst_config.h"
#include "desktop/scripts/scr_library.h"
#include "desktop/scripts/service/service_samples.h"
#include "linklib/scrdata.h"

namespace {

QDialogButtonBox* AddPromptButtons(QDialog* dialog, QVBoxLayout* layout) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return buttons;
}

QLabel* AddPromptLabel(QWidget* parent, QVBoxLayout* layout, int id, const CStr& text) {
    auto* label = new QLabel(QString::fromStdU16String(text.Text()), parent);
    label->setObjectName(QString::number(id));
    label->setWordWrap(true);
    layout->addWidget(label);
    return label;
}

}  // namespace

// ---- Prompts

CScrWaitPrompt::CScrWaitPrompt(CScrAnlMonCtrl* owner, const CStr& caption, const CStr& text)
    : m_pOwner(owner) {
    setWindowTitle(QString::fromStdU16String(caption.Text()));
    auto* layout = new QVBoxLayout(this);
    m_pText = AddPromptLabel(this, layout, kText, text);
    AddPromptButtons(this, layout);
}

QString CScrWaitPrompt::Text() const {
    return m_pText->text();
}

// AnswerWait hides this prompt and schedules its deletion through CloseWait; deleteLater waits for
// the event loop, so the base call below still has a live object.
void CScrWaitPrompt::accept() {
    // The answer goes once: the observer may retire this prompt while it sends.
    if (CScrAnlMonCtrl* owner = std::exchange(m_pOwner, nullptr)) owner->AnswerWait(true);
    QDialog::accept();
}

// Escape and closing the window also land here, so they cancel the script just as the Cancel
// button does.
void CScrWaitPrompt::reject() {
    if (CScrAnlMonCtrl* owner = std::exchange(m_pOwner, nullptr)) owner->AnswerWait(false);
    QDialog::reject();
}

CScrWaitPromptData::CScrWaitPromptData(CScrAnlMonCtrl* owner) : m_pOwner(owner) {}

void CScrWaitPromptData::accept() {
    if (CScrAnlMonCtrl* owner = std::exchange(m_pOwner, nullptr)) owner->AnswerData(true);
    QDialog::accept();
}

void CScrWaitPromptData::reject() {
    if (CScrAnlMonCtrl* owner = std::exchange(m_pOwner, nullptr)) owner->AnswerData(false);
    QDialog::reject();
}

// Builds the number as text: width less decimals gives the count of nines before the point. Width
// 7 with 2 decimals gives 99999.99, width 2 with 2 decimals gives 0.99, and no digits at all give
// 0.
double CScrWaitPromptDataDefault::LargestValue(uint16_t width, uint16_t decimals) {
    const int whole = static_cast<int>(width) - static_cast<int>(decimals);
    std::string text(static_cast<size_t>(whole > 0 ? whole : 0), '9');
    if (decimals > 0) {
        text += '.';
        text.append(decimals, '9');
    }
    if (text.empty() || text == ".") return 0.0;
    text.insert(text.begin(), '0');
    return std::stod(text);
}

CScrWaitPromptDataDefault::CScrWaitPromptDataDefault(CScrAnlMonCtrl* owner,
                                                     const SScrLibrary& library, uint16_t signal,
                                                     const CStr& caption, const CStr& text)
    : CScrWaitPromptData(owner) {
    setWindowTitle(QString::fromStdU16String(caption.Text()));
    auto* layout = new QVBoxLayout(this);
    AddPromptLabel(this, layout, kText, text);
    // A signal the library does not describe gets a plain field and no name: the descriptor
    // table is never read past its end.
    uint16_t width = 10, decimals = 4;
    CStr name, unit;
    if (signal < library.signalDescs.size()) {
        const SScrSignalDesc& desc = library.signalDescs[signal];
        width = desc.width;
        decimals = desc.decimals;
        name = CStr::CStrFromResource(desc.nameId);
        // The unit code doubles as the text id of the unit's name.
        unit = CStr::CStrFromResource(desc.unitCode);
    }
    AddPromptLabel(this, layout, kName, name);
    m_pValue = new QDoubleSpinBox(this);
    m_pValue->setObjectName(QString::number(kValue));
    m_pValue->setDecimals(decimals);
    // The range starts at 0, so a negative value cannot be entered. A signal without a descriptor
    // has width 10 and 4 decimals, hence at most 999999.9999.
    m_pValue->setRange(0.0, LargestValue(width, decimals));
    m_pValue->setValue(0.0);
    layout->addWidget(m_pValue);
    AddPromptLabel(this, layout, kUnit, unit);
    AddPromptButtons(this, layout);
}

double CScrWaitPromptDataDefault::GetValue() const {
    return m_pValue->value();
}

// ---- State observer

CScrAnlMonCtrl::CScrAnlMonCtrl(CScrAnlMon& monitor, uint32_t kind)
    : m_rMonitor(monitor), m_uiKind(kind) {
    m_Settle.SetHandler(this);
}

CScrAnlMonCtrl::~CScrAnlMonCtrl() {
    m_Settle.Stop();
    Unsubscribe();
    // No prompt answer is running when the observer goes: they go at once.
    delete m_pWait.data();
    delete m_pData.data();
}

void CScrAnlMonCtrl::CloseWait() {
    // A prompt may be closing from inside its own answer: it goes after its handler returns.
    if (CScrWaitPrompt* prompt = m_pWait.data()) {
        m_pWait = nullptr;
        prompt->hide();
        prompt->deleteLater();
    }
}

void CScrAnlMonCtrl::CloseData() {
    if (CScrWaitPromptData* prompt = m_pData.data()) {
        m_pData = nullptr;
        prompt->hide();
        prompt->deleteLater();
    }
}

void CScrAnlMonCtrl::OnScriptState(uint8_t state) {
    m_rMonitor.OnScriptState(state);
    // The run is not wound up at once: for kSettleMs, table and log notices still move the
    // targets, and what they announce is then waited for.
    if (state == CScrCommTransport::eFinished || state == CScrCommTransport::eCancelled)
        m_Settle.Start(CTimeInterval(kSettleMs));
}

void CScrAnlMonCtrl::OnSuspendChanged(bool suspended) {
    m_rMonitor.OnSuspendChanged(suspended);
}

void CScrAnlMonCtrl::OnExternalWait(bool waiting, uint8_t kind, uint16_t textLine) {
    // A new wait replaces the prompt of an earlier one, and the end of a wait just closes it.
    // Neither sends an answer to the script.
    CloseWait();
    if (!waiting) return;
    m_pWait = new CScrWaitPrompt(this, m_rMonitor.GetPromptTitle(),
                                 m_rMonitor.GetWaitText(kind, textLine));
    m_pWait->setModal(false);
    m_pWait->show();
}

void CScrAnlMonCtrl::OnExternalDataWait(bool waiting, uint16_t signal) {
    CloseData();
    if (!waiting) return;
    CScrCommTransport* channel = m_rMonitor.GetChannel();
    const uint16_t step = channel ? channel->GetCurrentStep() : 0;
    const CStr caption = m_rMonitor.GetPromptTitle();
    CScrWaitPromptData* prompt = m_rMonitor.CreateDataPrompt(this, step, signal, caption);
    if (!prompt)
        prompt = new CScrWaitPromptDataDefault(this, GetScriptLibrary(m_uiKind), signal, caption,
                                               m_rMonitor.GetDataPromptText(step, signal));
    m_pData = prompt;
    m_pData->setModal(false);
    m_pData->show();
}

void CScrAnlMonCtrl::AnswerWait(bool ok) {
    if (CScrCommTransport* channel = m_rMonitor.GetChannel())
        ok ? channel->ContinueExternal() : channel->Cancel();
    CloseWait();
}

void CScrAnlMonCtrl::AnswerData(bool ok) {
    CScrCommTransport* channel = m_rMonitor.GetChannel();
    if (channel) {
        // The value is read before CloseData drops the prompt. If the prompt is already gone there
        // is no value to send, so the script is cancelled even on OK.
        if (ok && m_pData)
            channel->ContinueExternalData(static_cast<float>(m_pData->GetValue()));
        else
            channel->Cancel();
    }
    CloseData();
}

// Finish may pay the log's count at once and FetchNext the table's. The observer's own count goes
// last, so the total cannot reach zero before the steps here are done; with nothing left to fetch
// it runs 3, 2, 1, 0 within this call.
void CScrAnlMonCtrl::TimeExpired() {
    m_rMonitor.LogWatch().Finish();
    CScrAnlMonTable& tables = m_rMonitor.Tables();
    // Has to come before FetchNext: this phase lifts the age limit in ChooseSlot and lets
    // FetchNext end the sweep.
    tables.SetPhase(CScrAnlMonTable::kFinalSweep);
    m_rMonitor.OnRecordingFinishing();
    tables.FetchNext();
    m_rMonitor.DecreasePending();
}

// ---- Table fetcher

CScrAnlMonTable::CScrAnlMonTable(CScrAnlMon& monitor) : m_rMonitor(monitor) {
    m_Poll.SetHandler(this);
}

void CScrAnlMonTable::RestartAges() {
    for (CTimeTimer& age : m_aAges) age.Reset();
}

void CScrAnlMonTable::OnTableInfo(uint16_t table, uint16_t oldestBlock, uint16_t newestBlock,
                                  uint16_t points) {
    if (table >= kSlots) return;
    SSlot& slot = m_aSlots[table];
    slot.oldest = oldestBlock;
    slot.newest = newestBlock;
    slot.newestPts = points;
    FetchNext();
}

// The first pass takes the table with the most blocks to catch up: newest 9 with next 4 is a lag
// of 5 and beats a lag of 2, and on a tie the lower table number stays. If no table is behind, the
// second pass takes one whose newest block has unfetched points, the longest unrefreshed first. -1
// means nothing to fetch now.
int CScrAnlMonTable::ChooseSlot() const {
    int best = -1;
    int bestLag = 0;
    for (int n = 0; n < kSlots; ++n) {
        const SSlot& s = m_aSlots[static_cast<size_t>(n)];
        const int lag = static_cast<int>(s.newest) - static_cast<int>(s.next);
        if (s.next < s.newest && lag > bestLag) {
            best = n;
            bestLag = lag;
        }
    }
    if (best >= 0) return best;
    uint32_t bestAge = 0;
    for (int n = 0; n < kSlots; ++n) {
        const SSlot& s = m_aSlots[static_cast<size_t>(n)];
        if (s.next != s.newest || s.received == s.newestPts) continue;
        const uint32_t age = m_aAges[static_cast<size_t>(n)].Elapsed().Msec();
        // While the script runs, a partly fetched block is asked for again only once its age
        // exceeds kAgeMs; the final sweep takes it at any age.
        if (m_ePhase == kRunning && age <= kAgeMs) continue;
        if (best < 0 || age > bestAge) {
            best = n;
            bestAge = age;
        }
    }
    return best;
}

void CScrAnlMonTable::FetchNext() {
    // One request at a time: m_uiTable and m_uiBlock describe a single open request, and
    // OnTableBlock checks the answer against them.
    if (m_fOutstanding || m_ePhase == kIdle) return;
    const int chosen = ChooseSlot();
    if (chosen < 0) {
        // No choice in the final sweep means that all announced points are fetched. Going idle
        // makes later calls return early, so the count is paid just once.
        if (m_ePhase == kFinalSweep) {
            m_ePhase = kIdle;
            m_rMonitor.DecreasePending();
        } else if (!m_Poll.IsRunning()) {
            m_Poll.Start(CTimeInterval(kPollMs));
        }
        return;
    }
    const SSlot& s = m_aSlots[static_cast<size_t>(chosen)];
    m_uiTable = static_cast<uint16_t>(chosen);
    // Blocks before the oldest one held are skipped: next 4 with oldest 6 asks for block 6.
    m_uiBlock = s.next > s.oldest ? s.next : s.oldest;
    CScrCommTransport* channel = m_rMonitor.GetChannel();
    // Set before the request, so that even an answer arriving inside the call could clear it.
    m_fOutstanding = true;
    m_Poll.Stop();
    // A request the link does not take would leave the fetcher waiting for good: look again at
    // the next poll instead.
    if (!channel || !channel->ReqTableBlock(m_uiTable, m_uiBlock, this)) {
        m_fOutstanding = false;
        m_Poll.Start(CTimeInterval(kPollMs));
    }
}

// An answer for another block, or one without points, stores nothing but still frees the fetcher
// for the next request.
void CScrAnlMonTable::OnTableBlock(const CScrRecBlock& block) {
    const uint16_t table = block.GetTable();
    if (table < kSlots && table == m_uiTable && block.GetBlockNum() == m_uiBlock &&
        block.GetNumPoints() != 0) {
        SSlot& slot = m_aSlots[table];
        // After a skip the count belongs to a different block. With next 4, received 10 and block
        // 6 arriving, StoreBlock must get 0, not 10.
        if (block.GetBlockNum() != slot.next) slot.received = 0;
        m_rMonitor.StoreBlock(block, slot.received);
        slot.next = block.GetBlockNum();
        slot.received = block.GetNumPoints();
        m_aAges[table].Reset();
        // A closed block moves the fetcher on to the next one; an open block stays current and is
        // fetched again when more points are announced.
        if (block.IsClosed()) {
            ++slot.next;
            slot.received = 0;
        }
    }
    m_rMonitor.SaveSamples();
    m_fOutstanding = false;
    FetchNext();
}

// The fields go out one array after another, not slot by slot; Read depends on this order and
// GetStateSize on the size.
void CScrAnlMonTable::Write(COutStream& out) const {
    out.PutU16(1);
    for (const SSlot& s : m_aSlots) out.PutU16(s.newest);
    for (const SSlot& s : m_aSlots) out.PutU16(s.oldest);
    for (const SSlot& s : m_aSlots) out.PutU16(s.newestPts);
    for (const SSlot& s : m_aSlots) out.PutU16(s.next);
    for (const SSlot& s : m_aSlots) out.PutU16(s.received);
}

bool CScrAnlMonTable::Read(CInStream& in) {
    if (in.GetU16() != 1 || !in.Ok()) return false;
    // Read into a copy, so a short stream leaves the present slots as they were.
    std::array<SSlot, kSlots> loaded{};
    for (SSlot& s : loaded) s.newest = in.GetU16();
    for (SSlot& s : loaded) s.oldest = in.GetU16();
    for (SSlot& s : loaded) s.newestPts = in.GetU16();
    for (SSlot& s : loaded) s.next = in.GetU16();
    for (SSlot& s : loaded) s.received = in.GetU16();
    if (!in.Ok()) return false;
    m_aSlots = loaded;
    RestartAges();
    return true;
}

// ---- Log observer

CScrAnlMonLog::CScrAnlMonLog(CScrAnlMon& monitor, CScrCommTransport* channel)
    : m_rMonitor(monitor) {
    if (channel) Subscribe(channel);
}

// next is one past the newest entry. In the idle phase, next 12 sets newest and last to 11, so
// nothing is owed; if 15 follows during the run, newest becomes 14 and Finish waits for that
// entry. While finishing, the target stays fixed, so later entries cannot prolong the wait.
void CScrAnlMonLog::OnLogRange(uint16_t oldest, uint16_t next) {
    (void)oldest;
    if (m_ePhase == kFinishing) return;
    m_uiNewest = static_cast<uint16_t>(next - 1);
    // Entries logged before the run are not waited for.
    if (m_ePhase == kIdle) m_uiLast = static_cast<uint16_t>(next - 1);
}

void CScrAnlMonLog::OnLogNumber(uint16_t number) {
    m_uiLast = number;
    if (m_ePhase == kFinishing && m_uiLast == m_uiNewest)
        Complete();
    else
        m_rMonitor.SaveSamples();
}

void CScrAnlMonLog::Finish() {
    m_ePhase = kFinishing;
    // If the newest entry is already in, no further number need come to trigger completion, so it
    // is done here.
    if (m_uiLast == m_uiNewest) Complete();
}

void CScrAnlMonLog::Complete() {
    m_rMonitor.OnLogFinished();
    m_ePhase = kIdle;
    m_rMonitor.DecreasePending();
}

// ---- Monitor

namespace {
CStr ScrAnlMonDebugName(const std::shared_ptr<CInstConfigBase>& config) {
    return CStr(MakeFormat(u"CScrAnlMon (%s)") %
                CStr::FromUtf8(config ? config->GetName() : std::string()));
}
}  // namespace

// The helpers keep a reference to this monitor. The log helper subscribes already here, so log
// ranges that come before Enter set its starting point.
CScrAnlMon::CScrAnlMon(const SInit& init)
    : CWizzardState(init.wizard),
      CDebugShowStateItem(ScrAnlMonDebugName(init.config).ToUtf8()),
      m_pWizard(init.wizard),
      m_pConfig(init.config),
      m_pChannel(init.channel),
      m_pSamples(init.samples) {
    const uint32_t kind = m_pConfig ? static_cast<uint32_t>(m_pConfig->GetInstrumentKind()) : 0;
    m_pCtrl = std::make_unique<CScrAnlMonCtrl>(*this, kind);
    m_pTable = std::make_unique<CScrAnlMonTable>(*this);
    m_pLog = std::make_unique<CScrAnlMonLog>(*this, m_pChannel);
    m_DebugName = CStr::FromUtf8(Name());
    m_EndTimer.SetHandler(this);
}

void CScrAnlMon::WriteState(std::string& out) const {
    out += "script state " + std::to_string(m_uiLastState) + ", pending " +
           std::to_string(m_uiPending) + "\n";
}

// The helpers go while the monitor's members still exist, because they refer back to it.
CScrAnlMon::~CScrAnlMon() {
    m_EndTimer.Stop();
    m_pCtrl.reset();
    m_pTable.reset();
    m_pLog.reset();
}

void CScrAnlMon::Enter() {
    CWizzardState::Enter();
    if (m_pSamples)
        for (uint16_t port = 0; port < m_pSamples->GetPortCount(); ++port)
            if (m_pSamples->HoldsSample(port)) SetPortState(port, 0);
    // One count each for the state observer, the table fetcher and the log.
    m_uiPending = 3;
    // Set before the script starts: in the idle phase OnLogRange would count the script's first
    // entries as already received.
    m_pLog->SetPhase(CScrAnlMonLog::kRunning);
    OnLogStarted();
    SScrWrittenScript script = WriteScript(kScriptCapacity);
    if (m_pChannel) m_pChannel->ExecuteScript(std::move(script.bytes), GetStepCount());
    if (m_pChannel) m_pCtrl->Subscribe(m_pChannel);
    m_pTable->SetPhase(CScrAnlMonTable::kRunning);
    OnRecordingStarted();
    OnRunStarted();
    if (m_pChannel) m_pTable->Subscribe(m_pChannel);
}

// Takes up a script that the channel already has: nothing is started and the port states are left
// alone. Gives false, with no helper set going, when there is no channel or no script.
bool CScrAnlMon::Resume() {
    CWizzardState::Resume();
    if (!m_pChannel || m_pChannel->GetScriptState() == CScrCommTransport::eNoScript) return false;
    m_uiPending = 3;
    m_pLog->SetPhase(CScrAnlMonLog::kRunning);
    OnLogStarted();
    m_pTable->SetPhase(CScrAnlMonTable::kRunning);
    m_pTable->Subscribe(m_pChannel);
    m_pCtrl->Subscribe(m_pChannel);
    return true;
}

// Must match what WriteState puts out: five single words, the table's own version among them, then
// five arrays of kSlots words.
uint32_t CScrAnlMon::GetStateSize() const {
    return 2 + 2 + 2 + 2 + 2 + 5u * 2u * CScrAnlMonTable::kSlots;
}

void CScrAnlMon::ReadState(CInStream& in) {
    // A record of another version puts the stream into its fail state (a seek past the end), so
    // that the wizard drops the restore.
    const auto fail = [&in] { in.Seek(in.Size() + 1); };
    if (in.GetU16() != kVersion || !in.Ok()) return fail();
    if (in.GetU16() != 1 || !in.Ok()) return fail();
    const uint16_t newest = in.GetU16();
    const uint16_t last = in.GetU16();
    if (!in.Ok()) return;
    m_pLog->Set(newest, last);
    if (!m_pTable->Read(in)) fail();
}

void CScrAnlMon::WriteState(COutStream& out) const {
    out.PutU16(kVersion);
    out.PutU16(1);
    out.PutU16(m_pLog->GetNewest());
    out.PutU16(m_pLog->GetLastReceived());
    m_pTable->Write(out);
}

void CScrAnlMon::OnScriptState(uint8_t state) {
    // Noted even without samples, because TimeExpired waits on it.
    m_uiLastState = state;
    if (!m_pSamples) return;
    for (uint16_t port = 0; port < m_pSamples->GetPortCount(); ++port) {
        if (!m_pSamples->HoldsSample(port) || m_pSamples->GetPortState(port) != kPortRunning)
            continue;
        if (state == CScrCommTransport::eFinished) SetPortState(port, kPortFinished);
        if (state == CScrCommTransport::eCancelled) SetPortState(port, kPortCancelled);
    }
}

void CScrAnlMon::OnSuspendChanged(bool suspended) {
    if (!m_pSamples) return;
    for (uint16_t port = 0; port < m_pSamples->GetPortCount(); ++port)
        if (m_pSamples->HoldsSample(port) && m_pSamples->GetPortState(port) != kPortNoAnalysis)
            SetPortState(port, suspended ? kPortSuspended : kPortRunning);
}

void CScrAnlMon::SaveSamples() {
    if (m_pSamples) m_pSamples->SaveSamples();
}

void CScrAnlMon::SetPortState(uint16_t port, uint16_t state) {
    if (m_pSamples) m_pSamples->SetPortState(port, state);
}

void CScrAnlMon::DecreasePending() {
    // Only the step to zero ends the run: a late condition never sends the end twice.
    if (m_uiPending == 0) return;
    if (--m_uiPending != 0) return;
    if (m_pChannel) m_pChannel->DoneScript();
    m_EndTimer.Start(CTimeInterval(kEndFirstMs));
}

// The run ends only once the last reported script state is eNoScript; until then the timer is
// started again with kEndAgainMs.
void CScrAnlMon::TimeExpired() {
    if (m_uiLastState == CScrCommTransport::eNoScript)
        OnRunEnded();
    else
        m_EndTimer.Start(CTimeInterval(kEndAgainMs));
}
