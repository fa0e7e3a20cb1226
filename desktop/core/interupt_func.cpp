/*
 * Keeps rings of owned function objects and advances them one step per pass. Each queue enters
 * itself in a shared list when built and leaves it when destroyed, and RunIntrFuncQueues walks
 * that list. Head equal to tail means empty, and a null entry between them is a hole that RunNext
 * passes over.
 */
#include "desktop/core/interupt_func.h"

#include <algorithm>

namespace {
std::vector<CIntrFuncQueue*>& Queues() {
    static std::vector<CIntrFuncQueue*> queues;
    return queues;
}
}  // namespace

CIntrFuncQueue::CIntrFuncQueue(uint32_t id) : m_id(id), m_ring(10, nullptr) {
    Queues().push_back(this);
}

CIntrFuncQueue::~CIntrFuncQueue() {
    auto& q = Queues();
    q.erase(std::remove(q.begin(), q.end(), this), q.end());
    Clear();
}

void CIntrFuncQueue::Add(CInteruptFunc* function) {
    m_ring[m_tail] = function;
    m_tail = static_cast<uint16_t>((m_tail + 1) % m_ring.size());
    if (m_tail == m_head) {
        // Full: an empty entry goes in at the head, so the ring grows by one and keeps its order.
        m_ring.insert(m_ring.begin() + m_head, nullptr);
        m_head = static_cast<uint16_t>((m_head + 1) % m_ring.size());
    }
}

// Leaves a hole, so the other entries keep their places. The null test stops a null argument from
// matching an earlier hole.
bool CIntrFuncQueue::Remove(CInteruptFunc* function) {
    for (size_t i = m_head; i != m_tail; i = (i + 1) % m_ring.size()) {
        if (m_ring[i] == function && function != nullptr) {
            function->Discard();
            m_ring[i] = nullptr;
            return true;
        }
    }
    return false;
}

void CIntrFuncQueue::Clear() {
    for (size_t i = m_head; i != m_tail; i = (i + 1) % m_ring.size()) {
        if (m_ring[i] != nullptr) {
            CInteruptFunc* f = m_ring[i];
            // The slot is emptied before Discard, so code run from there finds no pointer to a
            // dying object.
            m_ring[i] = nullptr;
            f->Discard();
        }
    }
    m_head = m_tail;
}

int CIntrFuncQueue::RunNext() {
    if (m_head == m_tail) {
        return 0;
    }
    if (m_running != 0) {
        return 1;
    }
    m_running = 1;
    if (m_ring[m_head] != nullptr) {
        CInteruptFunc* next = m_ring[m_head]->Step();
        // The head is read again here because Step may have added work and grown the ring.
        m_ring[m_head] = next;
    } else {
        // Passing a finished or removed entry takes a call of its own and still counts as work.
        m_head = static_cast<uint16_t>((m_head + 1) % m_ring.size());
    }
    m_running = 0;
    return 1;
}

bool RunIntrFuncQueues() {
    bool any = false;
    // A step may make or end queues: walk a copy and skip the ones that went.
    const std::vector<CIntrFuncQueue*> queues = Queues();
    for (CIntrFuncQueue* q : queues) {
        auto& live = Queues();
        if (std::find(live.begin(), live.end(), q) == live.end() || q->IsEmpty()) {
            continue;
        }
        // RunNext stands first: after an `any` already true, it would be skipped.
        any = q->RunNext() != 0 || any;
    }
    return any;
}

CIntrFuncQueue* FindIntrFuncQueue(uint32_t id) {
    for (CIntrFuncQueue* q : Queues())
        if (q->GetId() == id) return q;
    return nullptr;
}
