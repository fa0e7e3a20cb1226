// Bookkeeping of who waits for which reply on a channel. Replies on a channel carry no address:
// each reply goes to the oldest requester that waits for that kind of reply. A requester that is
// destroyed while it waits is forgotten, so a late reply never reaches a dead object.
#pragma once

#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

class CComRequesterRing;

// Base of every reply interface of a front end: knows the rings it waits in.
class CComRequester {
public:
    CComRequester() = default;
    virtual ~CComRequester();
    CComRequester(const CComRequester&) = delete;
    CComRequester& operator=(const CComRequester&) = delete;

private:
    friend class CComRequesterRing;
    std::vector<CComRequesterRing*> m_Rings;
};

class CComRequesterRing {
public:
    static constexpr size_t kCapacity = 32;

    CComRequesterRing() = default;
    ~CComRequesterRing();
    CComRequesterRing(const CComRequesterRing&) = delete;
    CComRequesterRing& operator=(const CComRequesterRing&) = delete;

    bool IsFull() const { return m_Entries.size() >= kCapacity; }
    size_t Size() const { return m_Entries.size(); }
    // False when full (nothing is queued then).
    bool Push(CComRequester* requester, unsigned char replyId);
    // The oldest requester waiting for `replyId`, taken out of the ring; null when none waits.
    CComRequester* Take(unsigned char replyId);
    // Drops the newest entry (its request could not be sent).
    void PopNewest();
    void Clear();
    void Forget(CComRequester* requester);

private:
    void Detach(CComRequester* requester);
    bool Holds(const CComRequester* requester) const;

    std::deque<std::pair<CComRequester*, unsigned char>> m_Entries;
};
