/*
 * Holds both ends of the script command protocol on the pipe. The static writers put a request
 * code and a sub-code in front of the data; ReadPipeCommand starts after the request code, reads
 * as many bytes as the sub-code calls for and passes the command to the interpreter or the
 * control. Writers and reader must therefore agree on the layout of each sub-code. The constructor
 * connects the interpreter, control, log and recorder to one another.
 */
#include "controller/scrsysarm.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "linklib/bytestream.h"

namespace {
// A pipe may deliver fewer bytes than asked for, hence the loop. End of file or an error other
// than an interrupted call gives false, and the bytes read until then are gone from the pipe.
bool ReadRequest(int fd, void* data, size_t size) {
    auto* p = static_cast<uint8_t*>(data);
    while (size > 0) {
        ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteFull(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Drains through a small buffer, so an unwanted script needs no allocation: 10000 bytes go in
// pieces of 4096, 4096 and 1808.
void SkipRequest(int fd, size_t size) {
    uint8_t buf[4096];
    while (size > 0) {
        size_t take = size < sizeof buf ? size : sizeof buf;
        if (!ReadRequest(fd, buf, take)) return;
        size -= take;
    }
}
}  // namespace

// Members are built in the order the class declares them: the semaphore and the interpreter come
// before the log, the tables and the recorder that take them. Keep that order when adding members.
CScrSystemArm::CScrSystemArm(CEventGroup& group, unsigned short id)
    : m_cProcess(id),
      m_cControl(&m_cProcess, group),
      m_cLog(m_cSemaphore, m_acLog, kLogSize),
      m_cRecData(&m_cProcess, kRecBlocks, m_cSemaphore, m_acRecBuffer),
      m_cRecTask(&m_cProcess, &m_cRecData) {
    m_cControl.SetLog(&m_cLog);
    m_cControl.SetRecData(&m_cRecData);
    m_cControl.SetRecTask(&m_cRecTask);
    m_cProcess.SetControl(&m_cControl);
}

CScrSystemArm::~CScrSystemArm() = default;

void CScrSystemArm::ReadPipeCommand(int fd) {
    uint8_t sub = 0;
    if (!ReadRequest(fd, &sub, 1)) return;
    switch (sub) {
        case eExecute: {
            uint8_t len[4];
            if (!ReadRequest(fd, len, 4)) return;
            const uint32_t size = qvx::CByteReader(len, 4).GetU32();
            // Read in every case, so that the pipe stays in step; kept only when it can run now.
            if (size > kMaxScriptSize || m_cProcess.State() != CScrProcess::eIdle) {
                SkipRequest(fd, size);
                return;
            }
            unsigned char* code = new unsigned char[size > 0 ? size : 1];
            if (size > 0 && !ReadRequest(fd, code, size)) {
                delete[] code;
                return;
            }
            // Ownership of the buffer passes to the interpreter here, so it is not deleted on this
            // path. StartScript runs the script to its end before the next command is read by this
            // caller.
            m_cProcess.SetScript(code, size, true);
            m_cProcess.StartScript();
            break;
        }
        case eContinue:
            m_cControl.OnContinueExternal();
            break;
        case eContinueData: {
            uint8_t v[4];
            if (!ReadRequest(fd, v, 4)) return;
            m_cControl.OnContinueExternalData(qvx::CByteReader(v, 4).GetF32());
            break;
        }
        case eSkip:
            m_cControl.OnSkip();
            break;
        case eSuspend:
            m_cControl.OnSuspend();
            break;
        case eResume:
            m_cControl.OnResume();
            break;
        case eCancel:
            m_cControl.OnCancel();
            break;
        case eDone:
            m_cProcess.DoneScript();
            break;
        default:
            break;
    }
}

bool CScrSystemArm::PipeHeader(int fd, char code, char sub) {
    const char b[2] = {code, sub};
    return WriteFull(fd, b, 2);
}

bool CScrSystemArm::PipeCommandExecute(int fd, char code, const char* bytes, unsigned length) {
    // Code, sub-code and a 4-byte length precede the script, so 100 script bytes make a message of
    // 106.
    std::vector<uint8_t> msg(6 + length);
    msg[0] = static_cast<uint8_t>(code);
    msg[1] = eExecute;
    qvx::CByteWriter::Encode(static_cast<uint32_t>(length), msg.data() + 2);
    if (length) std::memcpy(msg.data() + 6, bytes, length);
    return WriteFull(fd, msg.data(), msg.size());
}

bool CScrSystemArm::PipeCommandContinueData(int fd, char code, float value) {
    uint8_t msg[6] = {static_cast<uint8_t>(code), eContinueData};
    qvx::CByteWriter::Encode(value, msg + 2);
    return WriteFull(fd, msg, sizeof msg);
}
