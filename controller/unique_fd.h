// An owning file descriptor: closes what it holds when it goes, cannot be copied, and hands its
// descriptor on with release(). Every socket and file the link process opens is held by one.
#pragma once

#include <unistd.h>

#include <utility>

class CUniqueFd {
public:
    CUniqueFd() = default;
    explicit CUniqueFd(int fd) : m_iFd(fd) {}
    ~CUniqueFd() { reset(); }
    CUniqueFd(const CUniqueFd&) = delete;
    CUniqueFd& operator=(const CUniqueFd&) = delete;
    CUniqueFd(CUniqueFd&& other) noexcept : m_iFd(other.release()) {}
    CUniqueFd& operator=(CUniqueFd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    int get() const { return m_iFd; }
    bool valid() const { return m_iFd >= 0; }
    explicit operator bool() const { return valid(); }
    int release() { return std::exchange(m_iFd, -1); }
    void reset(int fd = -1) {
        if (m_iFd >= 0) ::close(m_iFd);
        m_iFd = fd;
    }

private:
    int m_iFd = -1;
};
