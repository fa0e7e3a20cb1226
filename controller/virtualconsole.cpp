/*
 * Turns the bytes on a module's key pipe into key codes and requests, and writes the texts and
 * cursor of its screen. GetKey hands out held keys first; otherwise ReadKey waits for one byte and
 * HandleByte takes that request's data off the pipe before its code is returned, so the caller
 * finds them through the GetFrontEnd getters. WaitHandleEvents calls ReadKey directly and parks
 * what it reads for GetKey. m_fEvent tells whether the latest read got a byte, even when that byte
 * gave no key.
 */
#include "controller/virtualconsole.h"

#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "controller/am_control.h"
#include "controller/io_serial.h"
#include "controller/message.h"
#include "controller/timer.h"
#include "linklib/bytestream.h"
#include "linklib/tm1shot.h"

// Number of data bytes behind a request code: 0 for plain keys and bare requests, -1 where the
// length shows only in the data themselves. HandleByte reads the same sizes after the same codes,
// so a changed record must change in both or the pipe falls out of step.
int Request::RecordSize(int code) {
    switch (code) {
        case eStartAnalysis:
            return static_cast<int>(kStartAnalysisSize);
        case eStartPo:
            return static_cast<int>(kPoOptionsSize);
        case eZeroTransducers:
        case eReferenceOffsetsByOptions:
            return static_cast<int>(kZeroOptionsSize);
        case eQuantityAdsorbedCal:
            return static_cast<int>(kQuantityCalSize);
        case eScaleTransducers:
            return static_cast<int>(kScalePressureSize);
        case eSetCalibration:
            return static_cast<int>(SCalibrationARM::kSize);
        case eSetReferenceOffsets:
            return static_cast<int>(SReferenceCalibration::kSize);
        case eScript:
        case eManualControl:
            return -1;
        default:
            return 0;
    }
}

namespace {
// A pipe may deliver a record in pieces, so the loop goes on until all size bytes are in. False on
// end of file or error; the bytes read by then are already in data.
bool ReadConsolePipe(int fd, uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool SkipConsolePipe(int fd, size_t size) {
    uint8_t buf[512];
    while (size > 0) {
        size_t chunk = size < sizeof buf ? size : sizeof buf;
        if (!ReadConsolePipe(fd, buf, chunk)) return false;
        size -= chunk;
    }
    return true;
}

// Scripts larger than this are no scripts: the pipe is out of step and is drained instead.
constexpr uint32_t kMaxScriptSize = 1u << 20;
}  // namespace

// The request buffers get their full size here because HandleByte reads exactly as many bytes as
// each vector holds. The pointers are kept, not owned; script and control may be null.
CVirtualConsole::CVirtualConsole(int pipe, STaskUIScreenData* screen, IScriptPipeReader* script,
                                 CAMControl* control)
    : m_iPipe(pipe),
      m_pScreen(screen),
      m_pScript(script),
      m_pControl(control),
      m_abStartAnalysis(Request::kStartAnalysisSize, 0),
      m_abPo(Request::kPoOptionsSize, 0),
      m_abZero(Request::kZeroOptionsSize, 0),
      m_abQuantityCal(Request::kQuantityCalSize, 0),
      m_abScale(Request::kScalePressureSize, 0) {}

void CVirtualConsole::SetUnitString(const std::string& a, const std::string& b,
                                    const std::string& c, const std::string& d) {
    char buf[128];
    // The widths add up to the 20 characters of the top line. They are minimum widths, so a longer
    // field pushes the rest to the right and the cut at buf[20] drops what no longer fits.
    std::snprintf(buf, sizeof buf, "%-4s %-5s SN%-4s %-1s ", a.c_str(), b.c_str(), c.c_str(),
                  d.c_str());
    buf[20] = 0;
    SetTopLine(buf);
}

std::string CVirtualConsole::GetUnitString() const {
    return GetTopLine();
}

std::string CVirtualConsole::GetTopLine() const {
    return std::string(m_pScreen->szTopLine, strnlen(m_pScreen->szTopLine, 20));
}

void CVirtualConsole::SetTopLine(const std::string& text) {
    // The top line holds 20 characters and its terminator: a longer text is cut.
    size_t n = text.size() < 20 ? text.size() : 20;
    std::memcpy(m_pScreen->szTopLine, text.data(), n);
    m_pScreen->szTopLine[n] = 0;
}

std::string CVirtualConsole::GetLine(unsigned n) const {
    if (n > 2) return std::string();
    return std::string(m_pScreen->aacLines[n], 20);
}

void CVirtualConsole::SetLine(unsigned n, const std::string& text) {
    if (n > 2) return;
    char line[20];
    std::memset(line, ' ', 20);
    // Screen lines are 20 characters padded with spaces, never NUL-terminated.
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
    std::memcpy(line, text.data(), text.size() < 20 ? text.size() : 20);
    // The line is put together in a local array, so the screen block is not blanked on the way to
    // the new text.
    std::memcpy(m_pScreen->aacLines[n], line, 20);
}

bool CVirtualConsole::ShowCursor(unsigned row, unsigned column) {
    // Row in the second byte, column in the lowest: row 2, column 5 gives 0x0205.
    m_pScreen->ulCursorPosition = ((row & 0xFF) << 8) | (column & 0xFF);
    m_pScreen->bCursorVisible = 1;
    return true;
}

void CVirtualConsole::HideCursor() {
    m_pScreen->bCursorVisible = 0;
}

void CVirtualConsole::Beep(int n) {
    if (n < 1) return;
    CInterconnect ic;
    ic.Buzzer();
    for (int i = 1; i < n; ++i) {
        CTimer::SleepFor(0.5);
        ic.Buzzer();
    }
}

bool CVirtualConsole::IsRemote() const {
    return m_pScreen->bRemote != 0;
}

int CVirtualConsole::GetKey(int timeoutMs) {
    if (!m_aiHeldKeys.empty()) {
        // ReadKey is bypassed on this path, so the tick it would make is made here.
        CTimeOneShot::Tick();
        int key = m_aiHeldKeys.front();
        m_aiHeldKeys.pop_front();
        m_fEvent = true;
        return key;
    }
    return ReadKey(timeoutMs);
}

int CVirtualConsole::ReadKey(int timeoutMs) {
    long remaining = timeoutMs < 0 ? 0 : timeoutMs;
    while (true) {
        CTimeOneShot::Tick();
        // Waits in slices of at most 100 ms so that the tick keeps running. A timeout of 250 waits
        // 100, 100 and 50 and gives up with remaining at -50; a timeout of 0 polls the pipe once.
        long wait = remaining <= 100 ? remaining : 100;
        bool ready = false;
        if (m_iPipe >= 0) {
            // select overwrites the set and may change the timeout, so both are made anew for each
            // slice.
            fd_set r;
            FD_ZERO(&r);
            FD_SET(m_iPipe, &r);
            long us = wait > 0 ? CIOSerial::RealWaitUs(wait / 1000.0) : 0;
            timeval tv{us / 1000000, us % 1000000};
            int rc = select(m_iPipe + 1, &r, nullptr, nullptr, &tv);
            ready = rc > 0;
        }
        remaining -= 100;
        if (ready) break;
        if (remaining < 0) {
            m_fEvent = false;
            return KEY_NONE;
        }
    }
    uint8_t byte = 0;
    ssize_t n;
    do {
        n = read(m_iPipe, &byte, 1);
    } while (n < 0 && errno == EINTR);
    if (n != 1) {
        m_fEvent = false;
        return KEY_NONE;
    }
    // Set before the byte is handled: a script or manual command returns KEY_NONE, yet counts as
    // an event for WaitHandleEvents.
    m_fEvent = true;
    return HandleByte(byte);
}

// Sub-command 0 carries a four-byte length and then its data, sub-command 2 four bytes; others are
// taken to have no data.
void CVirtualConsole::DropScriptCommand() {
    uint8_t sub = 0;
    if (!ReadConsolePipe(m_iPipe, &sub, 1)) return;
    if (sub == 0) {
        uint8_t len[4];
        if (!ReadConsolePipe(m_iPipe, len, 4)) return;
        qvx::CByteReader r(len, 4);
        uint32_t size = r.GetU32();
        if (size <= kMaxScriptSize) SkipConsolePipe(m_iPipe, size);
    } else if (sub == 2) {
        SkipConsolePipe(m_iPipe, 4);
    }
}

int CVirtualConsole::HandleByte(uint8_t byte) {
    switch (byte) {
        case Request::eScript:
            if (m_pScript) {
                m_pScript->ReadPipeCommand(m_iPipe);
            } else {
                DropScriptCommand();
            }
            return KEY_NONE;
        case Request::eManualControl:
            if (m_pControl) {
                m_pControl->ReadManualControl(m_iPipe);
            } else {
                // Without a module the command is still taken off the pipe.
                CAMControl::SkipManualControl(m_iPipe);
            }
            return KEY_NONE;
        case Request::eClearMessages:
            CMessageQueue::Instance().Clear();
            return KEY_NONE;
        case Request::eStartAnalysis:
            ReadConsolePipe(m_iPipe, m_abStartAnalysis.data(), m_abStartAnalysis.size());
            return byte;
        case Request::eStartPo:
            ReadConsolePipe(m_iPipe, m_abPo.data(), m_abPo.size());
            return byte;
        case Request::eZeroTransducers:
        case Request::eReferenceOffsetsByOptions:
            ReadConsolePipe(m_iPipe, m_abZero.data(), m_abZero.size());
            return byte;
        case Request::eQuantityAdsorbedCal:
            ReadConsolePipe(m_iPipe, m_abQuantityCal.data(), m_abQuantityCal.size());
            return byte;
        case Request::eScaleTransducers:
            ReadConsolePipe(m_iPipe, m_abScale.data(), m_abScale.size());
            return byte;
        case Request::eSetCalibration: {
            // Read into a local buffer first, so that a record cut short leaves the calibration
            // held before.
            uint8_t buf[SCalibrationARM::kSize];
            if (ReadConsolePipe(m_iPipe, buf, sizeof buf))
                m_sCalibration.FromBytes(buf, sizeof buf);
            return byte;
        }
        case Request::eSetReferenceOffsets: {
            uint8_t buf[SReferenceCalibration::kSize];
            if (ReadConsolePipe(m_iPipe, buf, sizeof buf)) m_sReference.FromBytes(buf, sizeof buf);
            return byte;
        }
        default:
            return byte;
    }
}

unsigned long CVirtualConsole::WaitHandleEvents(unsigned long timeoutMs) {
    m_fEvent = false;
    // A timeout with bit 31 set, such as 0xFFFFFFFF, would become a negative int, which ReadKey
    // treats as no wait; it is made the longest wait instead, about 24.8 days.
    int t = (timeoutMs & 0x80000000ul) ? 2147483647 : static_cast<int>(timeoutMs);
    // Only the pipe is waited on: a key held from an earlier wait must not end this one. A key or
    // request read here (a link Continue, a start request) is kept for the input loop instead of
    // being lost; past the bound the pipe is out of all reason and the newest are dropped.
    int key = ReadKey(t);
    if (key != KEY_NONE && m_aiHeldKeys.size() < kMaxHeldKeys) m_aiHeldKeys.push_back(key);
    return m_fEvent ? 1 : 0;
}
