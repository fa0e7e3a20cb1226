// The loopback set-up of the echo benchmarks: a listening port, and the controller end run in a
// process of its own, as in the programs.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

namespace echobench {

// Listens on a free loopback port (one connection waiting at most); returns the descriptor and
// sets `port`.
inline int Listen(uint16_t* port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd, 1);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    *port = ntohs(addr.sin_port);
    return fd;
}

// Connects to the loopback port, then makes the socket non-blocking and sends without delay;
// -1 when there is no connection.
inline int ConnectLoopback(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    int one = 1;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// A child process that accepts one connection on a loopback port of its own and hands it to
// `serve`, which returns once the peer has gone; the child then leaves without running this
// process's destructors (nothing of the parent's Qt side is touched there). The parent connects
// to Port() and, once its own end is closed, waits for the child with Wait(); a child still there
// at destruction (the parent never connected) is killed.
class CEchoChild {
public:
    template <typename Serve>
    explicit CEchoChild(Serve&& serve) {
        const int listenFd = Listen(&m_port);
        m_pid = ::fork();
        if (m_pid == 0) {
            const int fd = ::accept(listenFd, nullptr, nullptr);
            ::close(listenFd);
            if (fd < 0) ::_exit(1);
            std::forward<Serve>(serve)(fd);
            ::_exit(0);
        }
        ::close(listenFd);
    }
    ~CEchoChild() {
        if (m_pid > 0) ::kill(m_pid, SIGKILL);
        Wait();
    }
    CEchoChild(const CEchoChild&) = delete;
    CEchoChild& operator=(const CEchoChild&) = delete;

    uint16_t Port() const { return m_port; }
    void Wait() {
        if (m_pid <= 0) return;
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    uint16_t m_port = 0;
    pid_t m_pid = -1;
};

}  // namespace echobench
