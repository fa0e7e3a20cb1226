/*
 * Shares one line among several units, sending one queued frame at a time. A channel's Queue
 * frames a text and calls Poll, which picks a channel and writes its head. TimeExpired then waits
 * for the output to leave and collects the reply, and OnThreadTimer ends the exchange after a
 * pause, a time-out or a complete reply, tells the channel and polls again. The serial and TCP
 * classes supply the opening, writing and reading of bytes, while CSimpleComChannel identifies its
 * unit before it passes status replies on.
 */
#include "desktop/prep/flowgas/simple_com.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "desktop/core/log.h"

namespace {

constexpr unsigned kMsgSerialLineName = 8406;
constexpr unsigned kMsgCannotOpenPort = 8357;
constexpr unsigned kMsgCannotConfigurePort = 8359;

std::function<std::string(int)>& DeviceResolver() {
    static std::function<std::string(int)> resolver;
    return resolver;
}

// A byte the units send in their replies: printable ASCII.
bool IsTextByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u <= 0x7E;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CSimpleCom

CSimpleCom::CSimpleCom() {
    m_oneShot.SetHandler(this);
    m_threadTimer.SetHandler(&m_threadTimerHandler);
}

CSimpleCom::~CSimpleCom() {
    m_oneShot.Stop();
    m_threadTimer.Stop();
    for (CSimpleComChannel*& channel : m_channels) {
        if (channel != nullptr) channel->DetachLine();
        channel = nullptr;
    }
}

CSimpleComChannel* CSimpleCom::GetChannel(int index) const {
    if (index < 0 || index >= kChannels) return nullptr;
    return m_channels[static_cast<size_t>(index)];
}

bool CSimpleCom::Register(CSimpleComChannel* channel, int index) {
    if (index < 0 || index >= kChannels) return false;
    m_channels[static_cast<size_t>(index)] = channel;
    return true;
}

void CSimpleCom::Unregister(CSimpleComChannel* channel) {
    // Compared by pointer, not by index: Register lets a later channel take an index over, and the
    // earlier one must not remove it when it ends.
    for (CSimpleComChannel*& c : m_channels)
        if (c == channel) c = nullptr;
}

void CSimpleCom::StartThreadTimer(uint32_t ms) {
    m_threadTimer.Stop();
    m_threadTimer.Start(ms);
}

void CSimpleCom::DiscardInput() {
    // Whatever arrived unasked (a reply that came after its time-out) must not be taken for
    // the reply to the command about to go out, which may be another unit's.
    char block[256];
    for (size_t n; (n = ReadBlock(block, ReadBlockSize())) > 0;) m_bytesReceived += n;
}

void CSimpleCom::SendCommand(int index, const std::string& text, uint32_t delayMs) {
    DiscardInput();
    WriteText(text);
    m_bytesSent += text.size();
    m_currentIndex = index;
    // The delay is only noted here; TimeExpired starts it once no output is pending, so that the
    // unit gets the full pause after the last byte.
    m_commandDelay = delayMs;
    m_state = kCommandWritten;
    m_oneShot.Start(kLinePollMs);
}

void CSimpleCom::SendRequest(int index, const std::string& text, uint32_t timeoutMs) {
    DiscardInput();
    WriteText(text);
    m_bytesSent += text.size();
    m_currentIndex = index;
    m_state = kRequestWritten;
    m_oneShot.Start(kLinePollMs);
    // Unlike a command's delay, this counts from the writing. With 0 no timer is started, and the
    // request waits for its reply without limit.
    if (timeoutMs != 0) StartThreadTimer(timeoutMs);
}

namespace {

void SendHead(CSimpleCom& line, CSimpleComChannel& channel) {
    const CSimpleComChannel::SQueued& head = channel.Head();
    // ms is the time-out of a request but the pause after a command. The head stays queued while
    // it is under way, which is what makes a repeat possible.
    if (head.expectsReply)
        line.SendRequest(channel.GetUnitIndex(), head.text, head.ms);
    else
        line.SendCommand(channel.GetUnitIndex(), head.text, head.ms);
}

}  // namespace

void CSimpleCom::Poll() {
    // m_pollerIdle keeps Poll out of itself: OnIdle below may queue, and Queue calls Poll again.
    // That inner call returns at once, so the outer one sends what was queued.
    if (m_state != kIdle || m_pollerIdle == 0) return;
    m_pollerIdle = 0;
    for (int k = 1; k <= kChannels; ++k) {
        // The search starts after the channel served last and comes to that one at the end, so a
        // busy channel cannot shut the others out: after channel 3 the order is 4, 5 and so on,
        // with 3 last.
        const int i = (m_lastQueuedIndex + k) % kChannels;
        CSimpleComChannel* channel = m_channels[static_cast<size_t>(i)];
        if (channel == nullptr || channel->IsQueueEmpty()) continue;
        SendHead(*this, *channel);
        if (m_state != kIdle) {
            m_lastQueuedIndex = i;
            m_pollerIdle = 1;
            return;
        }
    }
    // Reached only when no channel had anything to send. Each is then offered a turn to queue
    // something, in a rotation of its own, until one does.
    for (int k = 1; k <= kChannels; ++k) {
        const int j = (m_lastIdleIndex + k) % kChannels;
        CSimpleComChannel* channel = m_channels[static_cast<size_t>(j)];
        if (channel == nullptr) continue;
        channel->OnIdle();
        if (!channel->IsQueueEmpty()) SendHead(*this, *channel);
        if (m_state != kIdle) {
            m_lastIdleIndex = j;
            m_pollerIdle = 1;
            return;
        }
    }
    m_pollerIdle = 1;
}

void CSimpleCom::ReportOpenError() const {
    CLogMessage message;
    if (m_state == kOpenFailed)
        message.ShowWarningId(kMsgCannotOpenPort);
    else if (m_state == kConfigureFailed)
        message.ShowWarningId(kMsgCannotConfigurePort);
}

void CSimpleCom::StoreBlock(const char* data, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // Bytes after the terminator in the same block are dropped: a unit sends nothing after
        // it, and the reply must stay as it was received.
        if (m_state != kReceiving) return;
        const char c = data[i];
        if (c == ';') {
            m_receiveBuffer[m_writePosition] = '\0';
            m_state = kReplyComplete;
            // This restarts the timer that ran as the time-out, so the time-out can no longer
            // strike; OnThreadTimer hands the reply over when the hold has passed.
            StartThreadTimer(kReplyHoldMs);
            continue;
        }
        if (!IsTextByte(c)) m_notText = true;
        // One place is kept for the closing zero. A longer reply is still read to its terminator,
        // with the excess dropped and m_overflow set, so that the rest is not left on the line for
        // the next exchange.
        if (m_writePosition + 1 < m_receiveBuffer.size())
            m_receiveBuffer[m_writePosition++] = c;
        else
            m_overflow = true;
    }
}

void CSimpleCom::TimeExpired() {
    if (m_busy) return;
    m_busy = true;
    m_oneShot.Stop();
    std::array<char, 256> block{};
    for (;;) {
        bool progressed = false;
        if (OutputPending()) {
            m_oneShot.Start(kLinePollMs);
            m_busy = false;
            return;
        }
        if (m_state == kCommandWritten) {
            if (m_commandDelay != 0) {
                StartThreadTimer(m_commandDelay);
                m_state = kCommandDelay;
            } else {
                // The command is popped while the state still says written. PopCommand may queue a
                // request, and the Poll inside that call then does nothing; the Poll after the
                // change to idle sends it.
                if (CSimpleComChannel* channel = GetChannel(m_currentIndex)) channel->PopCommand();
                m_state = kIdle;
                Poll();
            }
            progressed = true;
        } else if (m_state == kRequestWritten) {
            m_state = kReceiving;
            m_writePosition = 0;
            m_overflow = false;
            m_notText = false;
            progressed = true;
        }
        size_t n = ReadBlock(block.data(), ReadBlockSize());
        if (n == 0) {
            // After a step the loop runs again before it waits, because Poll may have written the
            // next frame, whose output has to be looked at first.
            if (progressed) continue;
            if (m_state == kReceiving) m_oneShot.Start(kLinePollMs);
            m_busy = false;
            return;
        }
        while (n > 0) {
            m_bytesReceived += n;
            // A block is stored only when it starts in the receiving state; others are late or
            // unasked bytes.
            if (m_state == kReceiving) StoreBlock(block.data(), n);
            n = ReadBlock(block.data(), ReadBlockSize());
        }
    }
}

void CSimpleCom::OnThreadTimer() {
    CSimpleComChannel* channel = GetChannel(m_currentIndex);
    switch (m_state) {
        case kCommandDelay:
            if (channel != nullptr) channel->PopCommand();
            m_state = kIdle;
            Poll();
            break;
        case kRequestWritten:
        case kReceiving:
            m_oneShot.Stop();
            // Idle is set before the channel is called, so that a request it queues from
            // OnTimeout, or below from OnReply, can go out at once. The Poll that follows then
            // finds the line busy and returns.
            m_state = kIdle;
            if (channel != nullptr) channel->OnTimeout();
            Poll();
            break;
        case kReplyComplete:
            m_state = kIdle;
            if (channel != nullptr) {
                // A reply longer than the buffer, or one holding bytes that are not text, is no
                // answer: the request counts as unanswered and is asked again.
                if (ReplyAcceptable())
                    channel->OnReply(std::string(m_receiveBuffer.data(), m_writePosition));
                else
                    channel->OnTimeout();
            }
            Poll();
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// CSimpleComRS232

void CSimpleComRS232::SetDeviceResolver(std::function<std::string(int)> resolver) {
    DeviceResolver() = std::move(resolver);
}

std::string CSimpleComRS232::DevicePath(int comPort) {
    // An installed resolver has the last word, even with an empty path, which the constructor
    // treats as a failed opening. Otherwise port 1 is looked up as QVX_COM1 and, if that is unset
    // or empty, becomes /dev/ttyS0.
    if (DeviceResolver()) return DeviceResolver()(comPort);
    const std::string variable = "QVX_COM" + std::to_string(comPort);
    if (const char* path = std::getenv(variable.c_str()); path != nullptr && *path != '\0')
        return path;
    return "/dev/ttyS" + std::to_string(comPort - 1);
}

CSimpleComRS232::CSimpleComRS232(int comPort) : m_comPort(comPort) {
    const std::string path = DevicePath(comPort);
    // O_NOCTTY keeps the port from becoming the program's controlling terminal; O_NONBLOCK keeps
    // open from waiting for a carrier and later reads and writes from blocking the caller.
    m_port.Reset(path.empty() ? -1
                              : ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!m_port) {
        SetState(kOpenFailed);
        return;
    }
    // No sharing: a second opener of the port is refused while we hold it.
    ::ioctl(m_port.Get(), TIOCEXCL);
    if (!Configure()) {
        m_port.Reset();
        SetState(kConfigureFailed);
    }
}

CSimpleComRS232::~CSimpleComRS232() {
    // Drops what is still unsent or unread, so that closing the port does not wait for output to
    // drain.
    if (m_port) ::tcflush(m_port.Get(), TCIOFLUSH);
}

CStr CSimpleComRS232::GetName() const {
    return CStr(LoadFormat(kMsgSerialLineName) % m_comPort);
}

bool CSimpleComRS232::Configure() {
    termios t{};
    if (::tcgetattr(m_port.Get(), &t) != 0) return false;
    // Raw bytes, 8 data bits, no parity, one stop bit, no hardware or software flow control,
    // modem lines ignored; reads return at once with what has arrived.
    ::cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::cfsetispeed(&t, B19200) != 0 || ::cfsetospeed(&t, B19200) != 0) return false;
    return ::tcsetattr(m_port.Get(), TCSANOW, &t) == 0;
}

void CSimpleComRS232::WriteText(const std::string& text) {
    if (!m_port) return;
    std::string_view rest(text);
    while (!rest.empty()) {
        const ssize_t n = ::write(m_port.Get(), rest.data(), rest.size());
        // A write may take only part of the text, so the rest is offered again. An interrupted
        // call is repeated; any other failure, a full output queue included, ends the writing with
        // the rest unsent.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        rest.remove_prefix(static_cast<size_t>(n));
    }
}

bool CSimpleComRS232::OutputPending() const {
    int queued = 0;
    return m_port && ::ioctl(m_port.Get(), TIOCOUTQ, &queued) == 0 && queued > 0;
}

size_t CSimpleComRS232::ReadBlock(char* buffer, size_t size) {
    if (!m_port) return 0;
    const ssize_t n = ::read(m_port.Get(), buffer, size);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

// ---------------------------------------------------------------------------------------------
// CSimpleComTCP

CSimpleComTCP::CSimpleComTCP(uint16_t key, const CStr& address, int port)
    : m_address(address), m_key(key) {
    m_socket.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!m_socket) {
        SetState(kOpenFailed);
        return;
    }
    // Made non-blocking before connect, so that the constructor does not wait for the peer; the
    // connection completes later.
    const int flags = ::fcntl(m_socket.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(m_socket.Get(), F_SETFL, flags | O_NONBLOCK) != 0) {
        m_socket.Reset();
        SetState(kConfigureFailed);
        return;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    // A text that is no address connects nowhere; the line then shows only missing replies.
    if (::inet_pton(AF_INET, address.GetAsciiPtr(), &a.sin_addr) == 1)
        (void)::connect(m_socket.Get(), reinterpret_cast<const sockaddr*>(&a), sizeof a);
}

CSimpleComTCP::~CSimpleComTCP() = default;

void CSimpleComTCP::WriteText(const std::string& text) {
    if (!m_socket) return;
    std::string_view rest(text);
    while (!rest.empty()) {
        // No SIGPIPE: a peer that went away is a failed send, not the end of the program.
        const ssize_t n = ::send(m_socket.Get(), rest.data(), rest.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        rest.remove_prefix(static_cast<size_t>(n));
    }
}

size_t CSimpleComTCP::ReadBlock(char* buffer, size_t size) {
    if (!m_socket) return 0;
    const ssize_t n = ::recv(m_socket.Get(), buffer, size, 0);
    // A closed connection gives 0 and one with nothing waiting gives -1; both count as no bytes,
    // so a lost peer is noticed only through time-outs.
    return n > 0 ? static_cast<size_t>(n) : 0;
}

// ---------------------------------------------------------------------------------------------
// CSimpleComChannel

CSimpleComChannel::CSimpleComChannel(CSimpleCom* line, int unitIndex)
    : m_line(line), m_unitIndex(unitIndex) {
    if (m_line != nullptr && !m_line->Register(this, unitIndex)) m_line = nullptr;
}

CSimpleComChannel::~CSimpleComChannel() {
    if (m_line != nullptr) m_line->Unregister(this);
}

int CSimpleComChannel::OnIdentified(const CStr&, const CStr&, const CStr&) {
    return 0;
}

bool CSimpleComChannel::Queue(bool expectsReply, const std::string& text, uint32_t ms) {
    // A unit index outside 0-9 has no digit to frame with, and a ';' would end the frame early.
    if (!HasValidIndex() || text.find(';') != std::string::npos) return false;
    // The queue is a ring in which equal ends mean empty, so one slot stays free and it holds at
    // most kQueueSlots - 1 entries. A full queue is left unchanged and the caller gets false.
    const int next = (m_tail + 1) % kQueueSlots;
    if (next == m_head) return false;
    std::string framed;
    framed.reserve(text.size() + 3);
    // Unit 3 and the text QRY make the frame ;3QRY; with the three extra characters reserved
    // above.
    framed += ';';
    framed += UnitDigit();
    framed += text;
    framed += ';';
    m_queue[static_cast<size_t>(m_tail)] = {expectsReply, std::move(framed), ms};
    m_tail = next;
    if (m_line != nullptr) m_line->Poll();
    return true;
}

bool CSimpleComChannel::QueueCommand(const std::string& text, uint32_t delayMs) {
    return Queue(false, text, delayMs);
}

bool CSimpleComChannel::QueueRequest(const std::string& text, uint32_t timeoutMs) {
    return Queue(true, text, timeoutMs);
}

void CSimpleComChannel::StartIdentification() {
    // First step of the identification: GSN, then QRY and, where its reply lacks the second value,
    // EXE and QRY once more. OnReply goes by m_identState to know which question was answered.
    m_identState = kGsnAsked;
    QueueRequest("GSN", kRequestTimeoutMs);
}

CStr CSimpleComChannel::GetComName() const {
    return m_line != nullptr ? m_line->GetName() : CStr();
}

void CSimpleComChannel::RemoveHead() {
    m_queue[static_cast<size_t>(m_head)] = {};
    m_head = (m_head + 1) % kQueueSlots;
}

void CSimpleComChannel::PopCommand() {
    m_timeouts = 0;
    if (IsQueueEmpty()) return;
    RemoveHead();
    if (m_identState == kExeSent) {
        m_identState = kQryAskedAgain;
        QueueRequest("QRY", kRequestTimeoutMs);
    }
}

namespace {

// The identification number: fewer than ten characters that read as a whole as a decimal
// integer (an optional sign, digits) that is not negative.
bool IsIdentificationNumber(const std::string& text) {
    if (text.empty() || text.size() >= 10) return false;
    size_t i = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size()) return false;
    bool nonZero = false;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        nonZero = nonZero || text[i] != '0';
    }
    // A minus sign passes only before zeros: -0 is accepted, -5 is not.
    return !negative || !nonZero;
}

CStr FromAscii(const std::string& text) {
    return CStr(std::u16string(text.begin(), text.end()));
}

}  // namespace

void CSimpleComChannel::OnReply(const std::string& reply) {
    m_timeouts = 0;
    if (IsQueueEmpty()) return;
    // Removed before the reply is handled: the line is idle by now, so queueing a further request
    // starts Poll, which would send the answered one again if it were still the head.
    RemoveHead();
    const std::string rest = reply.empty() ? std::string() : reply.substr(1);
    switch (m_identState) {
        case kGsnAsked: {
            // From unit 3 the reply 31234 gives the identification 1234. A reply with another
            // digit or no number gives --- instead, and the identification goes on.
            const bool valid =
                !reply.empty() && reply[0] == UnitDigit() && IsIdentificationNumber(rest);
            m_identification = valid ? FromAscii(rest) : CStr(u"---");
            m_identState = kQryAsked;
            QueueRequest("QRY", kRequestTimeoutMs);
            break;
        }
        case kQryAsked:
        case kQryAskedAgain:
            ParseQueryReply(rest);
            break;
        case kIdentified:
            OnStatus(rest);
            break;
        default:
            break;
    }
}

void CSimpleComChannel::ParseQueryReply(const std::string& text) {
    std::string text1, text2;
    // Takes what stands between each of the first two equals signs and the next colon or the end.
    // In a=12:b=7 the first sign is at 1 and the colon at 4, which gives 12; the search from there
    // finds the sign at 6 and gives 7.
    size_t eq = text.find('=');
    if (eq != std::string::npos) {
        size_t end = text.find(':', eq + 1);
        text1 = text.substr(eq + 1, end == std::string::npos ? std::string::npos : end - eq - 1);
        const size_t from = end == std::string::npos ? text.size() : end;
        eq = text.find('=', from);
        if (eq != std::string::npos) {
            end = text.find(':', eq + 1);
            text2 =
                text.substr(eq + 1, end == std::string::npos ? std::string::npos : end - eq - 1);
        }
    }
    // EXE is tried once: after the second QRY the state is kQryAskedAgain, so a value still
    // missing is passed on as empty instead of starting the round again.
    if (text2.empty() && m_identState == kQryAsked) {
        m_identState = kExeSent;
        QueueCommand("EXE", kExeDelayMs);
        return;
    }
    m_identState = kIdentified;
    if (OnIdentified(FromAscii(text2), FromAscii(text1), m_identification) == 0)
        m_identState = kNotIdentified;
}

void CSimpleComChannel::OnTimeout() {
    m_timeouts += 1;
    // Below the limit the head stays queued, and the next Poll that reaches this channel sends it
    // again. The count goes back to 0 only with a reply or a finished command, so after giving up,
    // the next unanswered request is dropped at its first time-out.
    if (m_timeouts < kTimeoutsToGiveUp || IsQueueEmpty()) return;
    RemoveHead();
    switch (m_identState) {
        case kGsnAsked:
        case kQryAsked:
        case kQryAskedAgain:
            OnIdentified(CStr(), CStr(), m_identification);
            m_identState = kNotIdentified;
            break;
        case kIdentified:
            // Set before OnLost, so that an identification started in there is not overwritten.
            m_identState = kNotIdentified;
            OnLost();
            break;
        default:
            break;
    }
}
