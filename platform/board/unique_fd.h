// An owning file descriptor: the one place where the controller's descriptors are closed.
//
// It closes what it holds when it goes out of scope or is reset; it cannot be copied (two owners
// would close the same number twice, the second time perhaps someone else's newly opened file),
// only moved. release() hands the number on to another owner, or to a child process that keeps
// it, without closing it.
//
// Use:
//     qvx::board::CUniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
//     if (!fd) return false;
//     read(fd.get(), buf, sizeof buf);                 // closed at the end of the scope
//
//     qvx::board::CUniqueFd in, out;
//     if (!qvx::board::MakePipe(in, out, O_CLOEXEC)) return false;
#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace qvx::board {

class CUniqueFd {
public:
    CUniqueFd() = default;
    explicit CUniqueFd(int fd) : m_iFD(fd < 0 ? -1 : fd) {}
    ~CUniqueFd() { reset(); }
    CUniqueFd(const CUniqueFd&) = delete;
    CUniqueFd& operator=(const CUniqueFd&) = delete;
    CUniqueFd(CUniqueFd&& other) noexcept : m_iFD(other.release()) {}
    CUniqueFd& operator=(CUniqueFd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    int get() const { return m_iFD; }
    bool valid() const { return m_iFD >= 0; }
    explicit operator bool() const { return valid(); }

    // Gives up ownership: the caller (or a child process) now owns the number.
    int release() {
        int fd = m_iFD;
        m_iFD = -1;
        return fd;
    }
    // Closes what is held and takes `fd` (-1: nothing). The close is not repeated on EINTR: on
    // Linux the number is free after the first call whatever it returned.
    void reset(int fd = -1) {
        if (m_iFD >= 0 && m_iFD != fd) ::close(m_iFD);
        m_iFD = fd < 0 ? -1 : fd;
    }

private:
    int m_iFD = -1;
};

// A pipe whose two ends are owned from the start; `flags` as for pipe2 (O_CLOEXEC, O_DIRECT,
// O_NONBLOCK). False (both ends left empty) when the system refuses.
inline bool MakePipe(CUniqueFd& readEnd, CUniqueFd& writeEnd, int flags = O_CLOEXEC) {
    int fds[2];
    if (::pipe2(fds, flags) != 0) return false;
    readEnd.reset(fds[0]);
    writeEnd.reset(fds[1]);
    return true;
}

}  // namespace qvx::board
