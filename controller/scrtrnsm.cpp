/*
 * Serves the script requests of one link channel. Status, log and table requests are answered from
 * the script object in shared memory, while commands go on to the module process through its pipe.
 * A script is held until the pipe shows room for it, and commands that arrive in the meantime
 * queue behind it. CheckStatus has to be called again and again, since it retries the held script
 * and sends a status when something has changed.
 */
#include "controller/scrtrnsm.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

#include "linklib/bytestream.h"

CScrCommTransportMass::CScrCommTransportMass(CCommDataLink* link, unsigned short channel,
                                             CScrSystemArm& script, char code, int fd)
    : CLinkChannel(link, channel), m_rScript(script), m_cCode(code), m_iFD(fd) {}

// Request ids without data get 0. The execute limit is the same constant that ReadPipeCommand
// checks, so both ends agree on the largest script.
unsigned long CScrCommTransportMass::MaxPayload(unsigned char id) const {
    switch (id) {
        case eReqLog:
            return 2;
        case eReqTableBlock:
            return 4;
        case eReqContinueData:
            return 4;
        case eReqExecute:
            return CScrSystemArm::kMaxScriptSize;
        default:
            return 0;
    }
}

std::vector<uint8_t> CScrCommTransportMass::BuildStatus() {
    CScrProcess& p = m_rScript.Process();
    CScrControl& c = m_rScript.Control();
    CScrLogMonitor& log = m_rScript.Log();
    CScrRecData& rec = m_rScript.RecData();
    // The change flags are cleared before any value is read. A change that comes while the record
    // is being built then raises its flag again and leads to another upload; clearing them
    // afterwards could lose it.
    p.ClearChanged();
    c.ClearChanged();
    log.ClearChanged();
    rec.TakeChanged();
    uint16_t tables = rec.GetNumTables();
    if (tables > kMaxStatusTables) tables = kMaxStatusTables;
    // Each table adds four 16-bit fields, 8 bytes, after the fixed header: 3 tables add 24 bytes.
    // The count written below is the limited one, so it matches the entries that follow.
    qvx::CByteWriter w(kStatusHeaderSize + 8u * tables);
    w.PutU32(p.RecordsExecuted());
    w.PutU8(static_cast<uint8_t>(p.State()));
    w.PutU8(c.IsSuspended() ? 1 : 0);
    w.PutU16(p.CurrentStep());
    w.PutU16(p.HighestStep());
    w.PutU16(c.ExternalWaitCounter());
    w.PutU8(c.IsWaitingExternal() ? 1 : 0);
    w.PutU8(c.ExternalWaitKind());
    w.PutU16(c.ExternalWaitID());
    w.PutU16(c.ExternalDataCounter());
    w.PutU8(c.IsWaitingExternalData() ? 1 : 0);
    w.PutU8(1);
    w.PutU16(c.ExternalDataID());
    w.PutU16(log.OldestLogNumber());
    w.PutU16(log.NextLogNumber());
    w.PutU16(tables);
    for (uint16_t t = 0; t < tables; ++t) {
        w.PutU16(rec.GetMinBlockNum(t));
        w.PutU16(rec.GetMaxBlockNum(t));
        w.PutU16(rec.GetNumPoints(t));
        w.PutU16(0);
    }
    return w.Take();
}

void CScrCommTransportMass::UploadStatus() {
    auto record = BuildStatus();
    // Counted before it is queued: the link may send it, and report it sent, inside Reply.
    ++m_usUploadsQueued;
    // A refused reply is taken off the count again; otherwise CheckStatus would go on seeing an
    // upload under way and hold back later ones.
    if (!Reply(eRepStatus, record.data(), record.size())) --m_usUploadsQueued;
}

void CScrCommTransportMass::CheckStatus() {
    WritePending();
    // One upload at a time: the change flags stay set while it is under way, so changes that pile
    // up go out together in the next record.
    if (m_usUploadsQueued > 0) return;
    if (m_rScript.Process().IsChanged() || m_rScript.Control().IsChanged() ||
        m_rScript.Log().IsChanged() || m_rScript.RecData().IsChanged()) {
        UploadStatus();
    }
}

void CScrCommTransportMass::MessageSent(unsigned char id, const char* data, unsigned long size) {
    // The test for more than 0 keeps the count from wrapping when a report arrives after
    // ResetChannel has already zeroed it.
    if (id == eRepStatus && m_usUploadsQueued > 0) --m_usUploadsQueued;
    CLinkChannel::MessageSent(id, data, size);
}

void CScrCommTransportMass::MessageReset(unsigned char id, const char* data, unsigned long size) {
    if (id == eRepStatus && m_usUploadsQueued > 0) --m_usUploadsQueued;
    CLinkChannel::MessageReset(id, data, size);
}

void CScrCommTransportMass::ResetChannel() {
    CLinkChannel::ResetChannel();
    // Zeroed after the base class reset, so that whatever that call did to the count, no upload is
    // still counted as under way.
    m_usUploadsQueued = 0;
}

// Capacity less the bytes not yet read: 65536 with 1000 queued leaves 64536. A failed query gives
// 0, which WritePending takes as no room, so the script stays held for the next try.
size_t CScrCommTransportMass::PipeRoom() const {
    int capacity = fcntl(m_iFD, F_GETPIPE_SZ);
    int queued = 0;
    if (capacity < 0 || ioctl(m_iFD, FIONREAD, &queued) != 0) return 0;
    return capacity > queued ? static_cast<size_t>(capacity - queued) : 0;
}

void CScrCommTransportMass::WritePending() {
    if (!m_pPending) return;
    // The 6 bytes are the code, the sub-code and the length in front of the script.
    const size_t need = 6u + m_ulPendingSize;
    // The link process is the pipe's only writer, so room seen now is room at the write.
    if (PipeRoom() < need) return;
    CScrSystemArm::PipeCommandExecute(m_iFD, m_cCode, m_pPending.get(), m_ulPendingSize);
    // From here on no script is pending, so Command writes straight to the pipe again.
    m_pPending.reset();
    m_ulPendingSize = 0;
    // Commands that came meanwhile follow the script, in the order they came.
    for (size_t i = 0; i < m_afterPending.size();) {
        ssize_t n = write(m_iFD, m_afterPending.data() + i, m_afterPending.size() - i);
        if (n <= 0) break;
        i += static_cast<size_t>(n);
    }
    m_afterPending.clear();
}

// A command sent past a held script would reach the module before the script it follows. Its bytes
// are therefore saved exactly as the pipe would carry them: 2 bytes, or 6 with a value.
void CScrCommTransportMass::Command(uint8_t sub, const float* value) {
    if (!m_pPending) {
        if (value) {
            CScrSystemArm::PipeCommandContinueData(m_iFD, m_cCode, *value);
        } else {
            CScrSystemArm::PipeHeader(m_iFD, m_cCode, static_cast<char>(sub));
        }
        return;
    }
    m_afterPending.push_back(m_cCode);
    m_afterPending.push_back(static_cast<char>(sub));
    if (value) {
        uint8_t b[4];
        qvx::CByteWriter::Encode(*value, b);
        m_afterPending.insert(m_afterPending.end(), b, b + 4);
    }
}

void CScrCommTransportMass::OnRequest(unsigned char id, const uint8_t* data, unsigned long size) {
    CScrControl& control = m_rScript.Control();
    switch (id) {
        case eReqStatus:
            UploadStatus();
            break;
        case eReqLog: {
            if (!data || size != 2) return;
            auto bytes = m_rScript.Log().CopyData(qvx::CByteReader(data, 2).GetU16());
            Reply(eRepLog, bytes.data(), bytes.size());
            break;
        }
        case eReqTableBlock: {
            if (!data || size != 4) return;
            qvx::CByteReader in(data, 4);
            uint16_t table = in.GetU16();
            uint16_t block = in.GetU16();
            char* copy = nullptr;
            uint16_t n = m_rScript.RecData().CopyBlock(table, block, &copy);
            // Takes over the copy, so it is freed with delete[] when the case ends, after Reply
            // has had the bytes.
            std::unique_ptr<char[]> owned(copy);
            Reply(eRepTableBlock, copy, n);
            break;
        }
        case eReqExecute: {
            // The pipe can be the tighter limit: with a capacity of 65536 the largest script taken
            // is 65530 bytes, although MaxPayload allows 262144.
            const int capacity = fcntl(m_iFD, F_GETPIPE_SZ);
            // Refused (the status goes back at once, showing the script that is still loaded)
            // while a script is loaded or on its way, and when it could never pass the pipe.
            if (m_pPending || m_rScript.Process().State() != CScrProcess::eIdle ||
                (size > 0 && !data) || capacity < 0 || 6u + size > static_cast<size_t>(capacity)) {
                ++m_ulRefused;
                UploadStatus();
                return;
            }
            // A copy is kept because the write may only happen in a later CheckStatus call, after
            // this request has been handled. At least one byte is allocated, so that an empty
            // script also counts as pending.
            m_pPending.reset(new char[size > 0 ? size : 1]);
            if (size) std::memcpy(m_pPending.get(), data, size);
            m_ulPendingSize = static_cast<uint32_t>(size);
            WritePending();
            break;
        }
        case eReqContinue:
            // Acts on the shared control at once, without waiting for the module process to read
            // its pipe, and then sends the command there too. Continue with data, skip, suspend
            // and resume work the same way.
            control.OnContinueExternal();
            Command(CScrSystemArm::eContinue);
            break;
        case eReqContinueData: {
            if (!data || size != 4) return;
            float v = qvx::CByteReader(data, 4).GetF32();
            control.OnContinueExternalData(v);
            Command(CScrSystemArm::eContinueData, &v);
            break;
        }
        case eReqSkip:
            control.OnSkip();
            Command(CScrSystemArm::eSkip);
            break;
        case eReqSuspend:
            control.OnSuspend();
            Command(CScrSystemArm::eSuspend);
            break;
        case eReqResume:
            control.OnResume();
            Command(CScrSystemArm::eResume);
            break;
        case eReqCancel:
            // Cancel and done go through the pipe only, so they take effect when the module
            // process reads them.
            Command(CScrSystemArm::eCancel);
            break;
        case eReqDone:
            Command(CScrSystemArm::eDone);
            break;
        default:
            break;
    }
}
