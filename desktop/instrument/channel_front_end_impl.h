// The definitions of the channel front ends' common part (CComFrontEnd). This library
// instantiates it for its own reply interfaces; a library with front ends of further channels
// includes this file in the one source that instantiates them for its reply interfaces.
#pragma once

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "desktop/instrument/channel_front_ends.h"

template <class TNotify>
CComFrontEnd<TNotify>::CComFrontEnd(CCommDataLink* link, int channel)
    : CCommTransport(link, channel, true) {}

template <class TNotify>
CComFrontEnd<TNotify>::~CComFrontEnd() {
    for (TNotify*& sink : m_apSinks) {
        if (sink && sink->m_pRegisteredWith == this) sink->m_pRegisteredWith = nullptr;
        sink = nullptr;
    }
}

template <class TNotify>
void CComFrontEnd<TNotify>::AddNotify(TNotify* sink) {
    if (!sink) return;
    for (TNotify*& slot : m_apSinks) {
        if (!slot) {
            slot = sink;
            sink->m_pRegisteredWith = this;
            return;
        }
    }
}

template <class TNotify>
unsigned CComFrontEnd<TNotify>::RemoveNotify(TNotify* sink) {
    for (unsigned i = 0; i < kNumSinks; ++i) {
        if (m_apSinks[i] == sink) {
            m_apSinks[i] = nullptr;
            const bool stillThere =
                std::find(std::begin(m_apSinks), std::end(m_apSinks), sink) != std::end(m_apSinks);
            if (sink && !stillThere && sink->m_pRegisteredWith == this)
                sink->m_pRegisteredWith = nullptr;
            return i;
        }
    }
    return kNumSinks;
}

template <class TNotify>
void CComFrontEnd<TNotify>::ResetChannel() {
    // Requests lost with the link are never answered: nobody may wait for them.
    m_Ring.Clear();
    CCommTransport::ResetChannel();
}

template <class TNotify>
bool CComFrontEnd<TNotify>::Request(unsigned char id, const void* body, size_t size,
                                    TNotify* requester, int replyId) {
    if (requester && m_Ring.IsFull()) return false;
    if (IsSendQueueFull()) return false;
    std::unique_ptr<char[]> block;
    if (size > 0) {
        block = std::make_unique<char[]>(size);
        std::memcpy(block.get(), body, size);
    }
    if (requester) m_Ring.Push(requester, static_cast<unsigned char>(replyId));
    const char* data = block.get();
    if (block) m_Blocks.push_back(std::move(block));
    if (!SendMessage(id, data, size)) {
        if (data) Release(data);
        if (requester) m_Ring.PopNewest();
        return false;
    }
    return true;
}

template <class TNotify>
void CComFrontEnd<TNotify>::Release(const char* data) {
    if (!data) return;
    auto it = std::find_if(m_Blocks.begin(), m_Blocks.end(),
                           [data](const auto& b) { return b.get() == data; });
    if (it != m_Blocks.end()) m_Blocks.erase(it);
}

template <class TNotify>
void CComFrontEnd<TNotify>::MessageSent(unsigned char, const char* data, unsigned long) {
    Release(data);
}

template <class TNotify>
void CComFrontEnd<TNotify>::MessageReset(unsigned char, const char* data, unsigned long) {
    Release(data);
}

template <class TNotify>
char* CComFrontEnd<TNotify>::GetMemory(unsigned char id, unsigned long size) {
    // Only replies the channel knows, at their size, are taken in; the rest is passed over.
    if (size == 0 || size > kMaxReply || !AcceptsReply(id, size)) return nullptr;
    m_pRcv = std::make_unique<char[]>(size);
    return m_pRcv.get();
}

template <class TNotify>
void CComFrontEnd<TNotify>::DiscardMemory(unsigned char, char* data, unsigned long) {
    if (data == m_pRcv.get()) m_pRcv.reset();
}

template <class TNotify>
void CComFrontEnd<TNotify>::MessageRecieved(unsigned char id, char* data, unsigned long size) {
    // The block is held here, so the requester may even delete this front end.
    std::unique_ptr<char[]> block;
    if (data && data == m_pRcv.get()) block = std::move(m_pRcv);
    if (!AcceptsReply(id, size) || (size > 0 && !block)) return;
    CComRequester* requester = m_Ring.Take(id);
    if (!requester) return;  // nobody asked for it: dropped
    Deliver(*static_cast<TNotify*>(requester), id, block.get(), size);
}
