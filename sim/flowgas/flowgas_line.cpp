/*
 * Cuts the program's byte stream into frames, passes each command to the unit its first digit
 * names and queues the reply with a due time on the model clock. The server moves bytes between
 * that queue and a pseudo-terminal or one TCP client. After OpenPty or OpenTcp has succeeded,
 * repeated ServeOnce calls drive it: accept a client if one is awaited, advance the units, feed
 * what arrived, then write what is due.
 */
#include "sim/flowgas/flowgas_line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qvx::sim {

CFlowGasUnit* CFlowGasLine::Unit(int index) {
    if (index < 0 || index >= kUnits) return nullptr;
    return m_units[static_cast<size_t>(index)].get();
}

CFlowGasUnit& CFlowGasLine::AddUnit(int index, std::string identification) {
    auto& slot = m_units.at(static_cast<size_t>(index));
    slot = std::make_unique<CFlowGasUnit>(std::move(identification));
    return *slot;
}

void CFlowGasLine::Feed(const char* data, size_t count, double nowSec) {
    for (size_t i = 0; i < count; ++i) {
        const char c = data[i];
        if (c == ';') {
            // Empty frames, such as the gap in ";;", are skipped, so Answer may read frame[0]
            // unchecked.
            if (m_inFrame && !m_frame.empty()) Answer(m_frame, nowSec);
            // Every ';' may open the next frame: ";3STT;;3CAN1;" is two frames.
            m_inFrame = true;
            m_frame.clear();
        } else if (m_inFrame && m_frame.size() < 256) {
            // Characters past the 256th are dropped, which bounds the buffer when no ';' arrives;
            // the shortened frame is still answered.
            m_frame += c;
        }
    }
}

void CFlowGasLine::Answer(const std::string& frame, double nowSec) {
    ++m_frames;
    const int index = frame[0] - '0';
    // A first character that is no digit gives an index outside 0-9 ('A' gives 17), and Unit
    // returns null for it as for an empty slot. The frame has been counted by then.
    CFlowGasUnit* unit = Unit(index);
    if (unit == nullptr) return;
    std::string payload;
    // The unit carries out the command before any fault is looked at, so a silent unit still
    // changes state.
    const bool hasReply = unit->Handle(frame.substr(1), nowSec, payload);
    const SFlowGasFaults& f = m_faults[static_cast<size_t>(index)];
    if (!hasReply || f.silent) return;
    // Garbling comes first, so the filler digits and binary bytes added below stay as they are.
    if (f.garbled)
        for (char& c : payload)
            if (c == ':' || (c >= '0' && c <= '9')) c = '#';
    if (f.overlong) payload.append(kOverlongBytes, '7');
    // The explicit length 3 keeps the leading NUL, at which a plain C string would end.
    if (f.binary) payload.insert(payload.size() / 2, std::string("\0\xff\x01", 3));
    const char digit = f.wrongDigit ? static_cast<char>('0' + (index + 1) % kUnits) : frame[0];
    std::string reply = digit + payload + (f.noTerminator ? "" : ";");
    if (f.split) {
        // The reply "555;" is cut into "55" now and "5;" 0.7 s later.
        const size_t half = reply.size() / 2;
        m_output.push_back({nowSec, reply.substr(0, half)});
        m_output.push_back({nowSec + kSplitGapSec, reply.substr(half)});
    } else {
        m_output.push_back({nowSec, std::move(reply)});
    }
}

std::string CFlowGasLine::TakeOutput(double nowSec) {
    std::string out;
    // Stops at the first piece not yet due, so a reply queued behind a delayed half waits for it
    // and the byte order is kept.
    while (!m_output.empty() && m_output.front().dueSec <= nowSec) {
        out += m_output.front().bytes;
        m_output.pop_front();
    }
    return out;
}

void CFlowGasLine::Advance(double nowSec) {
    for (auto& unit : m_units)
        if (unit) unit->Advance(nowSec);
}

bool CFlowGasServer::OpenPty(std::string& slavePath, std::string& error) {
    // Non-blocking, because ServeOnce reads until nothing is left and must then get an error
    // instead of hanging.
    m_master.Reset(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!m_master || grantpt(m_master.Get()) != 0 || unlockpt(m_master.Get()) != 0) {
        error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    const char* name = ptsname(m_master.Get());
    if (name == nullptr) {
        error = "cannot name the pseudo-terminal";
        return false;
    }
    slavePath = name;
    // Holding the slave open keeps the line up while the program closes and reopens its port;
    // raw, so that no byte of the protocol is taken for a line-editing key.
    m_slave.Reset(open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!m_slave) {
        error = "cannot open " + slavePath + ": " + std::strerror(errno);
        return false;
    }
    termios t{};
    if (tcgetattr(m_slave.Get(), &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(m_slave.Get(), TCSANOW, &t);
    }
    return true;
}

bool CFlowGasServer::OpenTcp(uint16_t port, std::string& error) {
    m_listen.Reset(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!m_listen) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    const int one = 1;
    setsockopt(m_listen.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(m_listen.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(m_listen.Get(), 1) != 0) {
        error = std::string("cannot listen: ") + std::strerror(errno);
        return false;
    }
    socklen_t len = sizeof a;
    // With port 0 the system picks the port, so the bound address is read back for Port().
    getsockname(m_listen.Get(), reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    return true;
}

int CFlowGasServer::DataFd() const {
    return m_master ? m_master.Get() : m_client.Get();
}

bool CFlowGasServer::WriteOut(double nowSec) {
    m_unsent += m_line.TakeOutput(nowSec);
    const int fd = DataFd();
    if (m_unsent.empty() || fd < 0) return false;
    // MSG_NOSIGNAL turns a send on a closed connection into an error return instead of a SIGPIPE,
    // which would end the process. A short write leaves the rest in m_unsent for the next call.
    const ssize_t n = m_master ? write(fd, m_unsent.data(), m_unsent.size())
                               : send(fd, m_unsent.data(), m_unsent.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    m_written += static_cast<uint64_t>(n);
    m_unsent.erase(0, static_cast<size_t>(n));
    return true;
}

bool CFlowGasServer::ServeOnce(int timeoutMs, double nowSec) {
    bool moved = false;
    if (m_listen && !m_client) {
        pollfd p{m_listen.Get(), POLLIN, 0};
        if (poll(&p, 1, timeoutMs) > 0) {
            m_client.Reset(accept4(m_listen.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
            moved = m_client.IsValid();
        }
    }
    m_line.Advance(nowSec);
    const int fd = DataFd();
    if (fd >= 0) {
        pollfd p{fd, POLLIN, 0};
        // A client accepted just now has already used part of the wait, so this poll only looks.
        if (poll(&p, 1, moved ? 0 : timeoutMs) > 0) {
            char buf[512];
            for (;;) {
                const ssize_t n = read(fd, buf, sizeof buf);
                if (n > 0) {
                    m_read += static_cast<uint64_t>(n);
                    m_line.Feed(buf, static_cast<size_t>(n), nowSec);
                    moved = true;
                    continue;
                }
                // The program went away: wait for the next connection.
                if (n == 0 && !m_master) m_client.Reset();
                break;
            }
        }
    }
    // WriteOut stands first so that || cannot skip it after a read.
    return WriteOut(nowSec) || moved;
}

}  // namespace qvx::sim
