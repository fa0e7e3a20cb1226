// An owning file descriptor: closes what it holds when it goes, or when it is given another.
// Never copied; moved, or handed on with Release. Every descriptor the link code opens lives in
// one, so that no path out of a function leaks one and none is closed twice.
#pragma once

#include <unistd.h>

#include <utility>

class CUniqueFd {
public:
    CUniqueFd() = default;
    explicit CUniqueFd(int fd) : m_iFd(fd) {}
    ~CUniqueFd() { Reset(); }
    CUniqueFd(const CUniqueFd&) = delete;
    CUniqueFd& operator=(const CUniqueFd&) = delete;
    CUniqueFd(CUniqueFd&& other) noexcept : m_iFd(other.Release()) {}
    CUniqueFd& operator=(CUniqueFd&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }

    int Get() const { return m_iFd; }
    bool IsValid() const { return m_iFd >= 0; }
    explicit operator bool() const { return IsValid(); }
    // Gives up ownership without closing.
    int Release() { return std::exchange(m_iFd, -1); }
    // Closes what is held (if anything) and takes `fd`.
    void Reset(int fd = -1) {
        const int old = std::exchange(m_iFd, fd);
        if (old >= 0 && old != fd) ::close(old);
    }

private:
    int m_iFd = -1;
};
