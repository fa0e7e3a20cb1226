/*
 * Reads slot presence through the status pointers, and keeps message buffers on the heap. A
 * request's buffer comes from GetMemory and is freed after OnRequest or by DiscardMemory; a
 * reply's copy lives until MessageSent or MessageReset.
 */
#include "controller/comui.h"

#include <cstring>

bool SAMLink::IsPresent(int slot) const {
    return slot >= 0 && slot < m_iCount && m_iCount <= kModuleSlots &&
           Status(slot).d.ulPresence == ePresent;
}

// The first absent slot ends the scan: present, absent, unknown gives true; present, unknown gives
// false.
bool SAMLink::IsInitDone() const {
    for (int i = 0; i < m_iCount; ++i) {
        uint32_t p = Status(i).d.ulPresence;
        if (p == ePresenceUnknown) return false;
        if (p == eAbsent) return true;
    }
    return true;
}

// Counts the unbroken run from slot 0: present, absent, present gives 1.
int SAMLink::NumberOfAMs() const {
    int n = 0;
    while (n < m_iCount && Status(n).d.ulPresence == ePresent) ++n;
    return n;
}

bool CLinkChannel::Reply(unsigned char id, const void* data, size_t size) {
    std::unique_ptr<char[]> copy;
    if (size > 0) {
        copy.reset(new char[size]);
        std::memcpy(copy.get(), data, size);
    }
    // The message layer hands the copy back (sent or reset) and it is freed then.
    if (!SendMessage(id, copy.get(), size)) return false;
    // Given up only after success; a refused message leaves the copy owned here, freed on return.
    copy.release();
    return true;
}

char* CLinkChannel::GetMemory(unsigned char id, unsigned long size) {
    if (size == 0 || size > MaxPayload(id)) return nullptr;
    return new char[size];
}

void CLinkChannel::MessageRecieved(unsigned char id, char* data, unsigned long size) {
    // Frees the buffer once OnRequest returns, so a handler must copy what it keeps.
    std::unique_ptr<char[]> owned(data);
    OnRequest(id, reinterpret_cast<const uint8_t*>(data), size);
}

void CLinkChannel::DiscardMemory(unsigned char, char* data, unsigned long) {
    delete[] data;
}

void CLinkChannel::MessageSent(unsigned char, const char* data, unsigned long) {
    delete[] data;
}

void CLinkChannel::MessageReset(unsigned char, const char* data, unsigned long) {
    delete[] data;
}
