/*
 * Carries the script channel between the desktop and an instrument: requests go out through Send,
 * replies come in through MessageRecieved and are dispatched by id. OnStatus compares each status
 * record with the stored head and table entries and notifies observers of the differences, and a
 * late subscriber gets the stored state repeated. Log entries and table blocks go to the single
 * requester remembered when the request was made. Observers and transport hold raw pointers to
 * each other, so each side's destructor detaches the other.
 */
#include "desktop/instrument/scr_comm_transport.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "linklib/bytestream.h"
#include "linklib/comphys.h"
#include "linklib/scrdata.h"

namespace {

uint16_t U16At(const uint8_t* p, size_t at) {
    return qvx::CByteReader::Decode<uint16_t>(p + at);
}

uint32_t U32At(const uint8_t* p, size_t at) {
    return qvx::CByteReader::Decode<uint32_t>(p + at);
}

std::vector<char> U16Body(uint16_t a) {
    std::vector<char> b(2);
    qvx::CByteWriter::Encode(a, reinterpret_cast<uint8_t*>(b.data()));
    return b;
}

}  // namespace

// Observers -------------------------------------------------------------------------------------

CScrStateNotify::~CScrStateNotify() {
    Unsubscribe();
}

void CScrStateNotify::Subscribe(CScrCommTransport* transport) {
    Unsubscribe();
    if (!transport) return;
    m_pTransport = transport;
    // Set before AddStateObserver, which may notify at once: an observer that unsubscribes from
    // inside that call is then really removed.
    m_fSubscribed = true;
    transport->AddStateObserver(this);
}

void CScrStateNotify::Unsubscribe() {
    if (m_fSubscribed && m_pTransport) m_pTransport->RemoveStateObserver(this);
    m_fSubscribed = false;
    m_pTransport = nullptr;
}

CScrDataNotify::~CScrDataNotify() {
    Unsubscribe();
}

void CScrDataNotify::Subscribe(CScrCommTransport* transport) {
    Unsubscribe();
    if (!transport) return;
    m_pTransport = transport;
    m_fSubscribed = true;
    transport->AddDataObserver(this);
}

void CScrDataNotify::Unsubscribe() {
    if (m_fSubscribed && m_pTransport) m_pTransport->RemoveDataObserver(this);
    m_fSubscribed = false;
    m_pTransport = nullptr;
}

// Transport -------------------------------------------------------------------------------------

CScrCommTransport::CScrCommTransport(CCommDataLink* link, int channel)
    : CCommTransport(link, channel), CDebugShowStateItem("CScrCommTransport") {}

CScrCommTransport::~CScrCommTransport() {
    // Observers that outlive the channel must not call back into it.
    for (CScrStateNotify*& o : m_StateObservers) {
        if (o) {
            CScrStateNotify* observer = o;
            // Emptied first; Unsubscribe then calls back into RemoveStateObserver, which finds
            // nothing left to remove, and drops the observer's pointer to this transport.
            o = nullptr;
            observer->Unsubscribe();
        }
    }
    for (CScrDataNotify*& o : m_DataObservers) {
        if (o) {
            CScrDataNotify* observer = o;
            o = nullptr;
            observer->Unsubscribe();
        }
    }
}

// Removal only empties a slot, so the array keeps its length and no observer shifts position
// during the loop. One added meanwhile is reached if its slot lies ahead of the index.
template <typename F>
void CScrCommTransport::ForStateObservers(F f) {
    // By index: an observer may unsubscribe itself (or another) from inside its notification.
    for (size_t i = 0; i < m_StateObservers.size(); ++i)
        if (m_StateObservers[i]) f(*m_StateObservers[i]);
}

template <typename F>
void CScrCommTransport::ForDataObservers(F f) {
    for (size_t i = 0; i < m_DataObservers.size(); ++i)
        if (m_DataObservers[i]) f(*m_DataObservers[i]);
}

// The message layer keeps only the pointer, so the body must stay at a fixed address until
// MessageSent or MessageReset returns it. A list node holds it in place while other messages come
// and go. An empty body needs no storage and is sent as null with size 0.
bool CScrCommTransport::Send(unsigned char id, std::vector<char> body) {
    if (body.empty()) return SendMessage(id, nullptr, 0);
    m_Sending.push_back(std::move(body));
    auto it = std::prev(m_Sending.end());
    if (!SendMessage(id, it->data(), it->size())) {
        m_Sending.erase(it);
        return false;
    }
    return true;
}

// Finds the body by its buffer address, the one thing the callbacks share with m_Sending; null
// belongs to a message sent without a body.
void CScrCommTransport::Release(const char* data) {
    if (!data) return;
    auto it = std::find_if(m_Sending.begin(), m_Sending.end(),
                           [data](const std::vector<char>& b) { return b.data() == data; });
    if (it != m_Sending.end()) m_Sending.erase(it);
}

void CScrCommTransport::MessageSent(unsigned char, const char* data, unsigned long) {
    Release(data);
}

void CScrCommTransport::MessageReset(unsigned char, const char* data, unsigned long) {
    Release(data);
}

bool CScrCommTransport::ReqUploadStatus() {
    return Send(eReqUploadStatus, {});
}

bool CScrCommTransport::ReqLogData(uint16_t first, CScrDataNotify* requester) {
    m_pLogRequester = requester;
    // The controller takes the first log number alone (two bytes) and refuses a longer request.
    return Send(eReqLogData, U16Body(first));
}

bool CScrCommTransport::ReqTableBlock(uint16_t table, uint16_t block, CScrDataNotify* requester) {
    m_pBlockRequester = requester;
    std::vector<char> b(4);
    qvx::CByteWriter::Encode(table, reinterpret_cast<uint8_t*>(b.data()));
    qvx::CByteWriter::Encode(block, reinterpret_cast<uint8_t*>(b.data()) + 2);
    return Send(eReqTableBlock, std::move(b));
}

bool CScrCommTransport::ExecuteScript(std::vector<char> script, uint16_t stepCount) {
    ForStateObservers([&](CScrStateNotify& o) { o.OnStepCount(stepCount); });
    // Forgets the previous run's tables. The next status then reports each entry with a nonzero
    // byte, even one identical to what the previous run left.
    for (auto& slot : m_Tables) slot.fill(0);
    if (m_pRunClock) m_pRunClock->OnScriptStart(static_cast<int64_t>(std::time(nullptr)));
    return Send(eExecuteScript, std::move(script));
}

bool CScrCommTransport::ContinueExternal() {
    return Send(eContinueExternal, {});
}

bool CScrCommTransport::ContinueExternalData(float value) {
    std::vector<char> b(4);
    qvx::CByteWriter::Encode(value, reinterpret_cast<uint8_t*>(b.data()));
    return Send(eContinueExternalData, std::move(b));
}

bool CScrCommTransport::Skip() {
    return Send(eSkip, {});
}

bool CScrCommTransport::Suspend() {
    return Send(eSuspend, {});
}

bool CScrCommTransport::Resume() {
    return Send(eResume, {});
}

bool CScrCommTransport::Cancel() {
    return Send(eCancel, {});
}

bool CScrCommTransport::DoneScript() {
    if (m_pRunClock) m_pRunClock->OnScriptDone();
    return Send(eDoneScript, {});
}

void CScrCommTransport::SetScriptName(const CStr& name, const CScrAnlScript* script) {
    m_ScriptName = name;
    // Not owned: the script must stay alive until another is set or ClearScript drops it.
    m_pScript = script;
    ForStateObservers([&](CScrStateNotify& o) { o.OnScriptName(m_ScriptName, m_pScript); });
}

void CScrCommTransport::SetStepCount(uint16_t count) {
    m_usStepCount = count;
    ForStateObservers([&](CScrStateNotify& o) { o.OnStepCount(count); });
}

uint16_t CScrCommTransport::GetCurrentStep() const {
    return U16At(m_Head.data(), 6);
}

void CScrCommTransport::AddStateObserver(CScrStateNotify* observer) {
    if (!observer) return;
    if (std::find(m_StateObservers.begin(), m_StateObservers.end(), observer) !=
        m_StateObservers.end())
        return;
    auto slot = std::find(m_StateObservers.begin(), m_StateObservers.end(), nullptr);
    if (slot == m_StateObservers.end()) return;
    *slot = observer;
    if (m_fHaveStatus) TellNewStateObserver(observer);
}

// Reads the stored head without comparing, so the observer need not wait for a change, and closes
// with OnStatusEnd as OnStatus does. Bytes 5, 12 and 18 are flags in which any nonzero value
// counts as true.
void CScrCommTransport::TellNewStateObserver(CScrStateNotify* o) {
    const uint8_t* h = m_Head.data();
    o->OnScriptName(m_ScriptName, m_pScript);
    o->OnStepCount(m_usStepCount);
    o->OnScriptState(h[4]);
    o->OnSuspendChanged(h[5] != 0);
    o->OnStep(U16At(h, 6), U16At(h, 8));
    o->OnExternalWait(h[12] != 0, h[13], U16At(h, 14));
    o->OnExternalDataWait(h[18] != 0, U16At(h, 20));
    o->OnStatusEnd();
}

void CScrCommTransport::RemoveStateObserver(CScrStateNotify* observer) {
    for (auto& slot : m_StateObservers)
        if (slot == observer) slot = nullptr;
}

void CScrCommTransport::AddDataObserver(CScrDataNotify* observer) {
    if (!observer) return;
    if (std::find(m_DataObservers.begin(), m_DataObservers.end(), observer) !=
        m_DataObservers.end())
        return;
    auto slot = std::find(m_DataObservers.begin(), m_DataObservers.end(), nullptr);
    if (slot == m_DataObservers.end()) return;
    *slot = observer;
    if (!m_fHaveStatus) return;
    const uint8_t* h = m_Head.data();
    observer->OnLogRange(U16At(h, 22), U16At(h, 24));
    const uint16_t tables = std::min<uint16_t>(U16At(h, 26), kMaxTables);
    for (uint16_t i = 0; i < tables; ++i) {
        const uint8_t* t = m_Tables[i].data();
        observer->OnTableInfo(i, U16At(t, 0), U16At(t, 2), U16At(t, 4));
    }
}

void CScrCommTransport::RemoveDataObserver(CScrDataNotify* observer) {
    for (auto& slot : m_DataObservers)
        if (slot == observer) slot = nullptr;
    // A pending reply must not reach an observer that has left, since it may be destroyed by then.
    if (m_pLogRequester == observer) m_pLogRequester = nullptr;
    if (m_pBlockRequester == observer) m_pBlockRequester = nullptr;
}

// The stored status and the subscriptions survive a reset. Clearing the log requester is what lets
// the log monitor notice, through IsLogRequester, that its request is lost.
void CScrCommTransport::ResetChannel() {
    // The answers to requests of the old connection will not come.
    m_pLogRequester = nullptr;
    m_pBlockRequester = nullptr;
    CCommTransport::ResetChannel();
}

void CScrCommTransport::WriteState(std::string& out) const {
    const CCommDataLink* link = GetDataLink();
    const CCommPhysical* physical = link ? link->GetPhysical() : nullptr;
    const char* connection = "no link";
    if (link) {
        if (link->IsFailed())
            connection = "failed";
        else if (link->IsInitializing())
            connection = "initializing";
        else if (physical && !physical->IsConnected())
            connection = "disconnected";
        else
            connection = "connected";
    }
    const unsigned queued = kMaxQueued - SendQueueRoom();
    out += "connection ";
    out += connection;
    out += ", queued " + std::to_string(queued) + "\n";
}

// Returning null refuses the message; accepted are the three reply ids with 1 to 65535 bytes. m_In
// is the single receive buffer, so a further call may invalidate the pointer returned before.
char* CScrCommTransport::GetMemory(unsigned char id, unsigned long size) {
    if (id != eRepStatus && id != eRepLogData && id != eRepTableBlock) return nullptr;
    if (size == 0 || size > kMaxReply) return nullptr;
    m_In.assign(size, 0);
    return m_In.data();
}

void CScrCommTransport::DiscardMemory(unsigned char, char*, unsigned long) {
    m_In.clear();
}

void CScrCommTransport::MessageRecieved(unsigned char id, char* data, unsigned long size) {
    if (!data || size == 0) return;  // refused in GetMemory
    // Handled from a copy of our own: a handler may reset the channel or ask again meanwhile.
    std::vector<char> body(data, data + size);
    // The data pointer may lead into m_In, so from here on only the copy is read.
    m_In.clear();
    switch (id) {
        case eRepStatus:
            OnStatus(body.data(), body.size());
            break;
        case eRepLogData:
            OnLogData(body.data(), body.size());
            break;
        case eRepTableBlock:
            OnTableBlockData(body.data(), body.size());
            break;
        default:
            break;
    }
}

// Stores the new head before telling anyone, so GetScriptState or GetCurrentStep called from a
// notification already gives the new values. The first record is compared with zeros: a state of 0
// in it causes no OnScriptState.
void CScrCommTransport::OnStatus(const char* data, size_t size) {
    if (size < kHeadSize) return;  // not a status record
    const auto* p = reinterpret_cast<const uint8_t*>(data);
    const std::array<uint8_t, kHeadSize> prev = m_Head;
    std::memcpy(m_Head.data(), p, kHeadSize);
    const uint8_t* h = m_Head.data();
    const uint8_t* o = prev.data();

    if (h[4] != o[4]) ForStateObservers([&](CScrStateNotify& n) { n.OnScriptState(h[4]); });
    if ((h[5] != 0) != (o[5] != 0))
        ForStateObservers([&](CScrStateNotify& n) { n.OnSuspendChanged(h[5] != 0); });
    // A new counter value also repeats OnStep: going from 7 to 8 with both step numbers unchanged
    // still reports the step.
    const bool counterChanged = U32At(h, 0) != U32At(o, 0);
    if (counterChanged)
        ForStateObservers([&](CScrStateNotify& n) { n.OnRecordCount(U32At(h, 0)); });
    if (counterChanged || U16At(h, 6) != U16At(o, 6) || U16At(h, 8) != U16At(o, 8))
        ForStateObservers([&](CScrStateNotify& n) { n.OnStep(U16At(h, 6), U16At(h, 8)); });
    // The value at offset 10 takes part in the comparison but is not passed on. If it alone goes
    // from 4 to 5, OnExternalWait is repeated with the same arguments, so a handler must accept
    // repeats.
    if ((h[12] != 0) != (o[12] != 0) || h[13] != o[13] || U16At(h, 14) != U16At(o, 14) ||
        U16At(h, 10) != U16At(o, 10))
        ForStateObservers(
            [&](CScrStateNotify& n) { n.OnExternalWait(h[12] != 0, h[13], U16At(h, 14)); });
    if ((h[18] != 0) != (o[18] != 0) || U16At(h, 20) != U16At(o, 20) ||
        U16At(h, 16) != U16At(o, 16))
        ForStateObservers(
            [&](CScrStateNotify& n) { n.OnExternalDataWait(h[18] != 0, U16At(h, 20)); });
    if (U16At(h, 22) != U16At(o, 22) || U16At(h, 24) != U16At(o, 24))
        ForDataObservers([&](CScrDataNotify& n) { n.OnLogRange(U16At(h, 22), U16At(h, 24)); });

    // Only the entries really received: the count in the head may claim more.
    const size_t present = (size - kHeadSize) / kTableEntrySize;
    // A record of 57 bytes has 29 after the head, which is 3 whole entries; a head claiming 10
    // tables then yields 3.
    const size_t tables = std::min<size_t>(U16At(h, 26), present);
    for (size_t i = 0; i < tables; ++i) {
        const uint8_t* e = p + kHeadSize + i * kTableEntrySize;
        // Entries from index 128 on have no stored copy to compare with, so they are reported with
        // each record.
        if (i < kMaxTables) {
            if (std::memcmp(m_Tables[i].data(), e, kTableEntrySize) == 0) continue;
            std::memcpy(m_Tables[i].data(), e, kTableEntrySize);
        }
        const auto table = static_cast<uint16_t>(i);
        ForDataObservers([&](CScrDataNotify& n) {
            n.OnTableInfo(table, U16At(e, 0), U16At(e, 2), U16At(e, 4));
        });
    }

    m_fHaveStatus = true;
    // Reported once per transport. If no item was set when the first record came, the next record
    // after SetInitItem reports it.
    if (!m_fInitReported && m_pInitItem) {
        m_fInitReported = true;
        CInitItemNotify* item = m_pInitItem;
        // Cleared before the call, so nothing here refers to the item once it has been told.
        m_pInitItem = nullptr;
        item->OnScriptStatus();
    }
    ForStateObservers([&](CScrStateNotify& n) { n.OnStatusEnd(); });
}

void CScrCommTransport::OnLogData(const char* data, size_t size) {
    CScrDataNotify* requester = m_pLogRequester;
    if (!requester) return;
    size_t pos = 0;
    // Each entry begins where the previous one ends; an entry whose length is too short or runs
    // past the data ends the walk (nothing after it can be placed).
    while (size - pos >= SScriptLogRecord::kHeader) {
        // The length counts the entry's own header. With 100 bytes and pos at 60, a length of 50
        // exceeds the 40 left and stops the walk; since pos never passes size, the unsigned
        // subtraction cannot wrap.
        const size_t length =
            qvx::CByteReader::Decode<uint16_t>(reinterpret_cast<const uint8_t*>(data + pos));
        if (length < SScriptLogRecord::kHeader || length > size - pos) break;
        SScriptLogRecord entry;
        ParseScriptLogRecord(data + pos, length, entry);
        pos += length;
        // The requester may have gone (unsubscribed) from inside a notification.
        if (m_pLogRequester) m_pLogRequester->OnLogEntry(entry);
        ForDataObservers([&](CScrDataNotify& n) { n.OnLogNumber(entry.logNumber); });
    }
    requester = m_pLogRequester;
    // Cleared before OnLogEnd because the log monitor asks for its next entries from inside that
    // call; clearing afterwards would wipe out the new request.
    m_pLogRequester = nullptr;
    if (requester) requester->OnLogEnd();
}

void CScrCommTransport::OnTableBlockData(char* data, size_t size) {
    CScrDataNotify* requester = m_pBlockRequester;
    if (!requester) return;
    // Cleared before the call so the observer may request the next block from inside it. An
    // invalid block also uses up the request, and the requester is not called.
    m_pBlockRequester = nullptr;
    // A block whose header claims more than arrived is not handed on.
    if (!CScrRecBlock::IsValidImage(data, size)) return;
    CScrRecBlock block(true, data);
    requester->OnTableBlock(block);
}
