#include "desktop/instrument/scr_log_monitor.h"

#include <filesystem>

#include "desktop/core/log.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/records/file_spec.h"
#include "desktop/records/hub.h"
#include "desktop/records/subset_file.h"
#include "linklib/bytestream.h"

namespace {

// The record's bytes under its subset id, as the settings file holds them.
class CRawSubset : public CFileMMI {
public:
    CRawSubset(uint16_t id, std::vector<uint8_t> bytes)
        : CFileMMI(nullptr), m_id(id), m_bytes(std::move(bytes)) {}
    uint16_t GetSubsetId() const override { return m_id; }
    void SetDefaults() override { m_bytes.clear(); }
    uint32_t GetDataSize() const override { return static_cast<uint32_t>(m_bytes.size()); }
    uint16_t Read(CInStream& in) override {
        m_bytes.resize(in.Remaining());
        return in.GetBytes(m_bytes.data(), m_bytes.size()) ? 1 : 0;
    }
    uint16_t Write(COutStream& out) const override {
        out.PutBytes(m_bytes.data(), m_bytes.size());
        return 1;
    }
    uint16_t ReadData(CInStream&) override { return 1; }
    uint16_t WriteData(COutStream&) const override { return 1; }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    uint16_t m_id;
    std::vector<uint8_t> m_bytes;
};

bool LoadSubset(const std::string& path, uint16_t id, std::vector<uint8_t>& bytes) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) return false;
    Hub plain;
    CSubsetFile file(&plain, CFileSpec(CStr::FromUtf8(path)), SHubKey{}, kOpenReadOnlyShared);
    if (!file.IsOpen() || !file.HasSubset(id)) return false;
    CRawSubset member(id, {});
    if (file.ReadSubset(&member, false) == 0) return false;
    bytes = std::move(member.Bytes());
    return true;
}

bool SaveSubset(const std::string& path, uint16_t id, const std::vector<uint8_t>& bytes) {
    if (path.empty()) return false;
    Hub plain;
    CSubsetFile file(&plain, CFileSpec(CStr::FromUtf8(path)), SHubKey{}, kOpenOrCreate);
    if (!file.IsOpen() || file.IsReadOnly()) return false;
    CRawSubset member(id, bytes);
    bool ok = file.WriteSubset(&member) != 0;
    file.Commit();
    return file.Flush() && ok;
}

// Log numbers wrap at 65,536: distances are taken from the oldest entry on.
uint16_t Distance(uint16_t from, uint16_t to) {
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
    if (LoadSubset(m_SettingsFile, m_uiSubsetId, bytes)) m_Record.Read(bytes);
    if (m_pTransport) m_pTransport->SetRunClock(this);
}

CScrLogMonitor::~CScrLogMonitor() {
    if (m_pTransport && m_pTransport->GetRunClock() == this) m_pTransport->SetRunClock(nullptr);
    m_Com.Unsubscribe();
}

void CScrLogMonitor::Start() {
    if (m_pTransport) m_Com.Subscribe(m_pTransport);
}

void CScrLogMonitor::Stop() {
    m_Com.Unsubscribe();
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
    return SaveSubset(m_SettingsFile, m_uiSubsetId, m_Record.Write());
}

void CScrLogMonitor::RequestIfNeeded() {
    // A request whose link went away is answered by nobody; the channel forgot it at its reset.
    if (m_fPending && m_pTransport && !m_pTransport->IsLogRequester(&m_Com)) m_fPending = false;
    if (m_fPending || !m_pTransport) return;
    SScrLogMonitorRecord& r = m_Record;
    const uint16_t span = Distance(r.oldest, r.next);
    // Before the oldest entry held (dropped by the instrument) or beyond the newest: start at
    // the oldest.
    if (Distance(r.oldest, r.readPosition) > span) r.readPosition = r.oldest;
    if (Distance(r.oldest, r.readPosition) >= span) return;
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
    m_owner.RequestIfNeeded();
}

void CScrLogMonitor::CScriptCom::OnLogEntry(const SScriptLogRecord& entry) {
    if (m_owner.m_Handler) m_owner.m_Handler(entry, m_owner);
    SScrLogMonitorRecord& r = m_owner.m_Record;
    r.readPosition = static_cast<uint16_t>(entry.logNumber + 1);
    if (entry.logNumber == r.next) {
        ++r.next;
        if (r.next == r.oldest) ++r.oldest;
    }
}

void CScrLogMonitor::CScriptCom::OnLogEnd() {
    m_owner.m_fPending = false;
    m_owner.SaveRecord();
    m_owner.RequestIfNeeded();
}

CStr ComposeScriptLogText(const SScriptLogRecord& entry,
                          const std::function<CStr(uint32_t step)>& stepCaption) {
    if (entry.kind == 0)
        return CStr::CStrFromResource(CScrLogMonitor::kTextScriptBase + entry.number);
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

CScrLogMonitor::EntryHandler MakeAnalyzerLogEntryHandler(
    std::function<CStr(uint32_t step)> stepCaption) {
    return [stepCaption = std::move(stepCaption)](const SScriptLogRecord& entry,
                                                  CScrLogMonitor& monitor) {
        const CStr text = ComposeScriptLogText(entry, stepCaption);
        if (entry.flags & 0x2) monitor.PostMessage(text);
        if (entry.flags & 0x4) monitor.LogInstrumentMessage(entry.timeStamp, text);
        if (entry.flags & 0x1) monitor.AddPortLogEntry(0, entry.timeStamp, text);
    };
}
