// What the link process's channel ends share: the view of the six module slots (the link serves
// slot 0 alone) and a message-layer channel that answers from heap copies and takes requests into
// memory sized by what each request may hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "controller/analysis_info.h"
#include "linklib/comtrns.h"

// The module slots as the link process sees them.
class SAMLink {
public:
    SAMLink(const STaskUIData* data, int count) : m_pData(data), m_iCount(count) {}
    bool IsPresent(int slot) const;
    // False while the presence of some slot before the first empty one is not yet known.
    bool IsInitDone() const;
    int NumberOfAMs() const;
    SAMStatus& Status(int slot) const { return *m_pData[slot].pStatus; }
    STaskUIShared& Shared(int slot) const { return *m_pData[slot].pShared; }
    int KeyPipe(int slot) const { return m_pData[slot].iKeyPipeWrite; }
    int Count() const { return m_iCount; }

private:
    const STaskUIData* m_pData;
    int m_iCount;
};

class CLinkChannel : public CCommTransport {
public:
    CLinkChannel(CCommDataLink* link, int channel) : CCommTransport(link, channel) {}

protected:
    // Queues a copy of the bytes as message `id`. False when the queue was full (nothing sent).
    bool Reply(unsigned char id, const void* data, size_t size);
    // The largest payload request `id` may carry; a request announcing more is not taken into
    // memory (its data are dropped and the request ignored). 0: no data expected.
    virtual unsigned long MaxPayload(unsigned char id) const = 0;
    // A whole request; `data` is null when none was kept.
    virtual void OnRequest(unsigned char id, const uint8_t* data, unsigned long size) = 0;

    char* GetMemory(unsigned char id, unsigned long size) override;
    void MessageRecieved(unsigned char id, char* data, unsigned long size) override;
    void DiscardMemory(unsigned char id, char* data, unsigned long size) override;
    void MessageSent(unsigned char id, const char* data, unsigned long size) override;
    void MessageReset(unsigned char id, const char* data, unsigned long size) override;
};
