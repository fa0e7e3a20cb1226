// Long computations cut into steps that run between window messages: each queue works off its
// function objects first in, first out, one step per idle pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CInteruptFunc {
public:
    virtual ~CInteruptFunc() = default;
    // One slice of work. Returns the object that continues in the same slot: itself, another
    // object (chained work; the queue then owns it), or null when finished (a finished object
    // deletes itself before it answers null).
    virtual CInteruptFunc* Step() = 0;
    // Ends the computation unfinished; the base deletes the object.
    virtual void Discard() { delete this; }
};

class CIntrFuncQueue {
public:
    explicit CIntrFuncQueue(uint32_t id);
    ~CIntrFuncQueue();
    CIntrFuncQueue(const CIntrFuncQueue&) = delete;
    CIntrFuncQueue& operator=(const CIntrFuncQueue&) = delete;

    uint32_t GetId() const { return m_id; }
    // The queue takes ownership.
    void Add(CInteruptFunc* function);
    bool Remove(CInteruptFunc* function);
    void Clear();
    // 1 when the queue had work (also while a step of it is already running), 0 when empty.
    int RunNext();
    bool IsEmpty() const { return m_head == m_tail; }
    size_t Capacity() const { return m_ring.size(); }

private:
    uint32_t m_id;
    uint16_t m_head = 0;
    uint16_t m_tail = 0;
    std::vector<CInteruptFunc*> m_ring;
    uint16_t m_running = 0;
};

// One step of every queue with work, in the order the queues were made; true when any ran.
bool RunIntrFuncQueues();
// The queue of the identifier among those that exist (the first made), or null.
CIntrFuncQueue* FindIntrFuncQueue(uint32_t id);
