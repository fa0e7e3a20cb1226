/*
 * Turns characters read from the front-panel keypad into one-byte key codes for the selected
 * module's key pipe, and sends longer requests down the same pipes. Input goes from ProcessChars
 * to Decode, which keeps its shift mode between calls and hands finished keys through Send to
 * PressKey. Requests take a separate path through Forward, which checks the record length and
 * writes code and record from one buffer. Slot numbers are shared with CPhysicalScreen, so
 * choosing a module moves both the picture and the target of later keys. A slot receives nothing
 * until SetOutputPipe has given it a pipe.
 */
#include "controller/physicalkeypad.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/board/paths.h"

namespace {
// Writes the whole buffer, going on after a signal or a short write. Any other error, including a
// full non-blocking pipe, ends it with false, and some bytes may already have gone out by then.
// Descriptor 0 is refused because 0 marks a slot without a pipe.
bool WriteKeyPipe(int fd, const uint8_t* data, size_t size) {
    if (fd <= 0) return false;
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

// A negative count gives an empty pipe table. Slots start at 0, which PressKey and Forward read as
// not connected.
CPhysicalKeyPad::CPhysicalKeyPad(CPhysicalScreen& screen, int count, const char* keypadPath)
    : m_rScreen(screen), m_pipes(count > 0 ? static_cast<size_t>(count) : 0, 0) {
    std::string path = keypadPath ? keypadPath : qvx::board::BoardPath(qvx::board::kPathKeypad);
    // A FIFO (the simulated keypad) is opened read-write so that it never reads as ended while
    // the simulator is away.
    struct stat st {};
    bool fifo = stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    m_cFD.reset(open(path.c_str(), (fifo ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

CPhysicalKeyPad::~CPhysicalKeyPad() = default;

void CPhysicalKeyPad::SetOutputPipe(int index, int pipe) {
    if (index >= 0 && index < static_cast<int>(m_pipes.size())) m_pipes[index] = pipe;
}

// Gives -1 for an index outside the table and 0 for a slot still without a pipe, so callers cover
// both with one test for <= 0.
int CPhysicalKeyPad::PipeID(int index) const {
    if (index < 0 || index >= static_cast<int>(m_pipes.size())) return -1;
    return m_pipes[index];
}

void CPhysicalKeyPad::InitFDSet(fd_set* set) const {
    // A keypad that could not be opened delivers no keys and is never waited on.
    if (m_cFD.valid()) FD_SET(m_cFD.get(), set);
}

void CPhysicalKeyPad::ProcessChars(fd_set* ready, bool remote) {
    if (!m_cFD.valid() || !FD_ISSET(m_cFD.get(), ready)) return;
    // One byte larger than the read, which leaves room for the terminator that strcmp needs.
    char buf[33];
    ssize_t n = read(m_cFD.get(), buf, 32);
    // A failed read counts as no input, which also keeps the index in the next line from being
    // negative.
    if (n < 0) n = 0;
    buf[n] = 0;
    // Matches when a read delivers exactly this text. It is caught before Decode, which would send
    // the three letters to the module as ordinary keys.
    if (std::strcmp(buf, "all") == 0) {
        m_rScreen.Disable();
        return;
    }
    // Tested after the read on purpose: keys pressed during a remote session are taken from the
    // device and dropped. Left unread, they would keep the descriptor ready and be decoded once
    // the session ends.
    if (remote || n == 0) return;
    Decode(buf, static_cast<size_t>(n));
}

void CPhysicalKeyPad::Send(int key) {
    PressKey(m_iTarget, key);
}

// The mode is a member, so a sequence may be spread over several reads. "A2" sends KEY_SETUP;
// "AC3" shows slot 2 and makes it the target of later keys.
void CPhysicalKeyPad::Decode(const char* chars, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        char c = chars[i];
        switch (m_eMode) {
            case eStandard:
                switch (c) {
                    case 'A':
                        m_eMode = eFunction;
                        m_rScreen.SetModeMark(CPhysicalScreen::eModeFunction);
                        break;
                    case 'C':
                        Send(KEY_NEXT);
                        break;
                    case 'E':
                        Send(KEY_ENTER);
                        break;
                    case 'S':
                        Send(KEY_DONE);
                        break;
                    case 'X':
                        Send(KEY_CLEAR);
                        break;
                    default:
                        // Bytes of 128 and up would be taken for link requests by the module.
                        if (static_cast<unsigned char>(c) < 128)
                            Send(static_cast<unsigned char>(c));
                        break;
                }
                break;
            case eFunction: {
                // Handled ahead of the key table because it must skip the return to standard mode
                // at the end of this case.
                if (c == 'C') {
                    m_eMode = eSelect;
                    m_rScreen.SetModeMark(CPhysicalScreen::eModeSelect);
                    break;
                }
                int key = -1;
                switch (c) {
                    case '.':
                        key = KEY_CALIBRATE;
                        break;
                    case '0':
                        key = KEY_ZERO;
                        break;
                    case '1':
                        key = KEY_MANUAL;
                        break;
                    case '2':
                        key = KEY_SETUP;
                        break;
                    case '3':
                        key = KEY_TRANSMIT;
                        break;
                    case '4':
                        key = KEY_ANALYZE;
                        break;
                    case '5':
                        key = KEY_REVIEW;
                        break;
                    case '6':
                        key = KEY_PRINT;
                        break;
                    case '7':
                        key = KEY_DIAGNOSTICS;
                        break;
                    case '8':
                        key = KEY_SERVO;
                        break;
                    case '9':
                        key = KEY_QUICKSTART;
                        break;
                    case 'E':
                        key = KEY_BACK;
                        break;
                    case 'S':
                        key = KEY_DONE;
                        break;
                    case 'X':
                        key = KEY_ESCAPE;
                        break;
                    default:
                        break;
                }
                // A character without a function leaves key at -1: nothing is sent, but function
                // mode ends all the same.
                if (key >= 0) Send(key);
                m_eMode = eStandard;
                m_rScreen.SetModeMark(CPhysicalScreen::eModeNone);
                break;
            }
            case eSelect:
                // '1' to '9' stand for slots 0 to 8. Another character, or a slot without a
                // client, leaves screen and target as they were.
                if (c >= '1' && c <= '9') {
                    int slot = c - '1';
                    if (slot >= 0 && m_rScreen.IsDisplayIndexValid(static_cast<unsigned>(slot))) {
                        m_rScreen.ShowClient(slot);
                        m_iTarget = slot;
                    }
                }
                m_eMode = eStandard;
                // Comes after ShowClient, so the mark is cleared on the screen now showing.
                m_rScreen.SetModeMark(CPhysicalScreen::eModeNone);
                break;
        }
    }
}

void CPhysicalKeyPad::PressKey(int index, int key) {
    int pipe = PipeID(index);
    // A slot whose pipe is not known yet (0) gets nothing.
    if (pipe <= 0) return;
    // The key code has to fit one byte; higher bits are cut off.
    uint8_t b = static_cast<uint8_t>(key);
    (void)WriteKeyPipe(pipe, &b, 1);
}

// Returns false for a slot without a pipe, for a size other than RecordSize gives for the code,
// and for a failed write. The exact length matters because no length is sent along: the message is
// just the code byte followed by the record, so a record of 8 bytes makes a message of 9.
bool CPhysicalKeyPad::Forward(int index, int code, const uint8_t* record, size_t size) {
    int pipe = PipeID(index);
    if (pipe <= 0) return false;
    int expected = Request::RecordSize(code);
    if (expected < 0 || static_cast<size_t>(expected) != size) return false;
    std::vector<uint8_t> msg;
    msg.reserve(1 + size);
    msg.push_back(static_cast<uint8_t>(code));
    // Requests without a record pass a null pointer, which must not reach insert.
    if (size) msg.insert(msg.end(), record, record + size);
    return WriteKeyPipe(pipe, msg.data(), msg.size());
}

bool CPhysicalKeyPad::StartFrontEndAnalysis(int i, const uint8_t* r, size_t n) {
    return Forward(i, Request::eStartAnalysis, r, n);
}
bool CPhysicalKeyPad::StartFrontEndPo(int i, const uint8_t* r, size_t n) {
    return Forward(i, Request::eStartPo, r, n);
}
// Null and 0 pass Forward only if RecordSize gives 0 for the code; the other requests without a
// record rely on the same rule.
bool CPhysicalKeyPad::StartFrontEndReset(int i) {
    return Forward(i, Request::eReset, nullptr, 0);
}
bool CPhysicalKeyPad::StartFrontEndZeroTransducer(int i, const uint8_t* r, size_t n) {
    return Forward(i, Request::eZeroTransducers, r, n);
}
bool CPhysicalKeyPad::StartFrontEndMatchTransducers(int i) {
    return Forward(i, Request::eMatchTransducers, nullptr, 0);
}
bool CPhysicalKeyPad::StartFrontEndDosingServoCal(int i) {
    return Forward(i, Request::eDosingServoCal, nullptr, 0);
}
bool CPhysicalKeyPad::StartFrontEndBalanceServoCal(int i) {
    return Forward(i, Request::eBalanceServoCal, nullptr, 0);
}
bool CPhysicalKeyPad::StartFrontEndVolumeAdsorbedCal(int i, const uint8_t* r, size_t n) {
    return Forward(i, Request::eQuantityAdsorbedCal, r, n);
}
bool CPhysicalKeyPad::StartFrontEndScaleTransducersCal(int i, const uint8_t* r, size_t n) {
    return Forward(i, Request::eScaleTransducers, r, n);
}
bool CPhysicalKeyPad::StartFrontEndResetPressureCalibrations(int i) {
    return Forward(i, Request::eResetPressureCalibrations, nullptr, 0);
}
bool CPhysicalKeyPad::StartFrontEndInitDataStorage(int i) {
    return Forward(i, Request::eInitDataStorage, nullptr, 0);
}
// The result of Forward is dropped here and in the methods below, so a caller does not learn that
// a calibration was refused.
void CPhysicalKeyPad::SetAMCalibration(int i, const SCalibrationARM& c) {
    auto b = c.ToBytes();
    Forward(i, Request::eSetCalibration, b.data(), b.size());
}
void CPhysicalKeyPad::SetAMReferenceCalibration(int i, const SReferenceCalibration& r) {
    auto b = r.ToBytes();
    Forward(i, Request::eSetReferenceOffsets, b.data(), b.size());
}
void CPhysicalKeyPad::SetAMReferenceCalibrationByOptions(int i, const uint8_t* r, size_t n) {
    Forward(i, Request::eReferenceOffsetsByOptions, r, n);
}
void CPhysicalKeyPad::ClearMessageQueue(int i) {
    Forward(i, Request::eClearMessages, nullptr, 0);
}
