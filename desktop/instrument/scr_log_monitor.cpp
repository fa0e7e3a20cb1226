/*
 * Reads an instrument's script log over the script channel and hands each entry to a handler. The
 * loop runs on callbacks: OnLogRange gives the numbers held, RequestIfNeeded asks from the read
 * position, OnLogEntry advances it, and OnLogEnd saves the record and asks again until nothing is
 * left. m_fPending keeps a single request under way. The record is stored in the settings, so a
 * later session resumes where this one stopped, and it holds the run's start time, from which
 * entries get their time stamps.
 */
#include "desktop/instrument/scr_log_monitor.h"

#include "desktop/core/log.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/instrument/settings_subset.h"
#include "linklib/bytestream.h"

namespace {

// Log numbers wrap at 65,536: distances are taken from the oldest entry on.
uint16_t Distance(uint16_t from, uint16_t to) {
    // From 65530 to 4 is 10: the operands are widened to int, and the cast brings -65526 back into
    // 16 bits.
    return static_cast<uint16_t>(to - from);
}

}  // namespace

std::vector<uint8_t> SScrLogMonitorRecord::Write() const {
    qvx::CByteWriter out(kSize);
    out.PutU8(kVersion);
    out.PutU16(oldest);
    out.PutU16(next);
    out.PutU16(readPosition);
    out.PutU16(startKnown ? 1 : 0);
    startTime.Write(out);
    return out.Take();
}

// On failure the record is left at its defaults, never half filled: values are gathered in r and
// copied only once all have been read.
bool SScrLogMonitorRecord::Read(const std::vector<uint8_t>& bytes) {
    *this = SScrLogMonitorRecord();
    if (bytes.size() < kSize || bytes[0] != kVersion) return false;
    qvx::CByteReader in(bytes);
    in.GetU8();
    SScrLogMonitorRecord r;
    uint16_t known = 0;
    if (!in.Get(r.oldest) || !in.Get(r.next) || !in.Get(r.readPosition) || !in.Get(known) ||
        !r.startTime.Read(in))
        return false;
    r.startKnown = known != 0;
    *this = r;
    return true;
}

CScrLogMonitor::CScrLogMonitor(CScrCommTransport* transport, uint16_t subsetId,
                               std::string settingsFile, std::string instrumentName,
                               std::shared_ptr<CInstLog> log, EntryHandler handler)
    : m_pTransport(transport),
      m_uiSubsetId(subsetId),
      m_SettingsFile(std::move(settingsFile)),
      m_Name(std::move(instrumentName)),
      m_pLog(std::move(log)),
      m_Handler(std::move(handler)),
      m_Com(*this) {
    std::vector<uint8_t> bytes;
    if (LoadSettingsSubset(m_SettingsFile, m_uiSubsetId, bytes)) m_Record.Read(bytes);
    // Registered here rather than in Start, so run start times are recorded even while the monitor
    // is not subscribed.
    if (m_pTransport) m_pTransport->SetRunClock(this);
}

CScrLogMonitor::~CScrLogMonitor() {
    // Another monitor may have taken over as run clock, and its registration must stay.
    if (m_pTransport && m_pTransport->GetRunClock() == this) m_pTransport->SetRunClock(nullptr);
    m_Com.Unsubscribe();
}

void CScrLogMonitor::Start() {
    if (m_pTransport) m_Com.Subscribe(m_pTransport);
}

void CScrLogMonitor::Stop() {
    m_Com.Unsubscribe();
    // Unsubscribing also withdrew the request from the channel, so no OnLogEnd will clear this
    // flag.
    m_fPending = false;
}

void CScrLogMonitor::OnScriptStart(int64_t startTime) {
    CDateTime time;
    time.SetTime(startTime);
    SetStartTime(time);
}

void CScrLogMonitor::OnScriptDone() {
    m_Record.startKnown = false;
    SaveRecord();
}

void CScrLogMonitor::SetStartTime(const CDateTime& time) {
    m_Record.startTime = time;
    m_Record.startKnown = true;
    SaveRecord();
}

CDateTime CScrLogMonitor::GetTimeStamp(uint32_t milliseconds) const {
    CDateTime stamp;
    // An offset of 0 or an unknown start gives a default CDateTime. Fractions of a second are
    // dropped: 90500 ms adds 90 seconds.
    if (m_Record.startKnown && milliseconds != 0) {
        const int64_t start = m_Record.startTime.GetTime();
        if (start > 0) stamp.SetTime(start + milliseconds / 1000);
    }
    return stamp;
}

void CScrLogMonitor::SetPortSample(uint16_t port, std::weak_ptr<IScrPortSample> sample) {
    if (port < kPorts) m_Ports[port] = std::move(sample);
}

void CScrLogMonitor::AddPortLogEntry(uint16_t port, uint32_t milliseconds, const CStr& text) {
    if (port >= kPorts) return;
    // A sample that has been closed since is passed over without notice.
    if (std::shared_ptr<IScrPortSample> sample = m_Ports[port].lock())
        sample->AddLogEntry(GetTimeStamp(milliseconds), text);
}

void CScrLogMonitor::LogInstrumentMessage(uint32_t milliseconds, const CStr& text) {
    if (m_pLog) m_pLog->LogMessageEvent(GetTimeStamp(milliseconds), text);
}

void CScrLogMonitor::PostMessage(const CStr& text) {
    CLogMessage().PostNoteOnce(CStr(LoadFormat(kMsgPostFormat) % CStr::FromUtf8(m_Name) % text));
}

bool CScrLogMonitor::SaveRecord() {
    return SaveSettingsSubset(m_SettingsFile, m_uiSubsetId, m_Record.Write());
}

void CScrLogMonitor::RequestIfNeeded() {
    // A request whose link went away is answered by nobody; the channel forgot it at its reset.
    if (m_fPending && m_pTransport && !m_pTransport->IsLogRequester(&m_Com)) m_fPending = false;
    if (m_fPending || !m_pTransport) return;
    SScrLogMonitorRecord& r = m_Record;
    // With oldest 65530 and next 4 the span is 10. Read position 2 lies at distance 8 and is
    // requested; 4 is at distance 10, all read; 65520 is at 65526, outside, and is moved to 65530.
    const uint16_t span = Distance(r.oldest, r.next);
    // Before the oldest entry held (dropped by the instrument) or beyond the newest: start at
    // the oldest.
    if (Distance(r.oldest, r.readPosition) > span) r.readPosition = r.oldest;
    if (Distance(r.oldest, r.readPosition) >= span) return;
    // From now on m_fInstrumentRestarted no longer sends OnLogRange back to 0.
    m_fRequested = true;
    m_fPending = true;
    if (!m_pTransport->ReqLogData(r.readPosition, &m_Com)) m_fPending = false;
}

void CScrLogMonitor::CScriptCom::OnLogRange(uint16_t oldest, uint16_t next) {
    SScrLogMonitorRecord& r = m_owner.m_Record;
    r.oldest = oldest;
    r.next = next;
    // The instrument's log started anew: read it from the beginning.
    if ((oldest == 0 && r.readPosition > next) ||
        (!m_owner.m_fRequested && m_owner.m_fInstrumentRestarted))
        r.readPosition = 0;
    // A read position of 0 may lie before the oldest entry; RequestIfNeeded moves it up.
    m_owner.RequestIfNeeded();
}

void CScrLogMonitor::CScriptCom::OnLogEntry(const SScriptLogRecord& entry) {
    if (m_owner.m_Handler) m_owner.m_Handler(entry, m_owner);
    SScrLogMonitorRecord& r = m_owner.m_Record;
    r.readPosition = static_cast<uint16_t>(entry.logNumber + 1);
    // The instrument has logged past the range last reported, so the range is extended. When next
    // wraps round onto oldest, oldest moves on too, because equal values would read as an empty
    // log.
    if (entry.logNumber == r.next) {
        ++r.next;
        if (r.next == r.oldest) ++r.oldest;
    }
}

void CScrLogMonitor::CScriptCom::OnLogEnd() {
    // Cleared first, or RequestIfNeeded would return without asking for the rest. Saving here
    // costs one write per reply instead of one per entry.
    m_owner.m_fPending = false;
    m_owner.SaveRecord();
    m_owner.RequestIfNeeded();
}

CStr ComposeScriptLogText(const SScriptLogRecord& entry,
                          const std::function<CStr(uint32_t step)>& stepCaption) {
    if (entry.kind == 0)
        return CStr::CStrFromResource(CScrLogMonitor::kTextScriptBase + entry.number);
    // Number 0 stands for a step: 0x00030005 in the first argument gives step 5.
    if (entry.number == 0) {
        // The step's index is the low half of the first argument.
        const uint32_t step = entry.argCount > 0 ? (entry.args[0] & 0xFFFF) : 0;
        return stepCaption ? stepCaption(step) : CStr();
    }
    CWideFormat format = LoadFormat(CScrLogMonitor::kTextScriptBase + entry.number);
    for (size_t i = 0; i < entry.argCount && i < entry.args.size(); ++i)
        format % static_cast<int32_t>(entry.args[i]);
    return CStr(format);
}

namespace {
CScrLogMonitor::StepCaptionProvider& CaptionSlot() {
    static CScrLogMonitor::StepCaptionProvider provider;
    return provider;
}
}  // namespace

void CScrLogMonitor::SetStepCaptionProvider(StepCaptionProvider provider) {
    CaptionSlot() = std::move(provider);
}

CStr CScrLogMonitor::StepCaption(const CScrCommTransport* transport, uint32_t step) {
    const CScrAnlScript* script = transport ? transport->GetScript() : nullptr;
    return script && CaptionSlot() ? CaptionSlot()(script, step) : CStr();
}

CScrLogMonitor::EntryHandler MakeAnalyzerLogEntryHandler(
    std::function<CStr(uint32_t step)> stepCaption) {
    return [stepCaption = std::move(stepCaption)](const SScriptLogRecord& entry,
                                                  CScrLogMonitor& monitor) {
        const CScrCommTransport* channel = monitor.GetTransport();
        const CStr text = ComposeScriptLogText(
            entry,
            stepCaption ? stepCaption : std::function<CStr(uint32_t)>([channel](uint32_t step) {
                return CScrLogMonitor::StepCaption(channel, step);
            }));
        // The flag bits are independent: a value of 6 both posts the text and logs it for the
        // instrument. The port entry goes to port 0.
        if (entry.flags & 0x2) monitor.PostMessage(text);
        if (entry.flags & 0x4) monitor.LogInstrumentMessage(entry.timeStamp, text);
        if (entry.flags & 0x1) monitor.AddPortLogEntry(0, entry.timeStamp, text);
    };
}
