// The desktop's ends of the degas unit's operation (26) and manual (27) channels. Each command
// is one message with a fixed body; each reply goes to the oldest requester waiting for that
// kind of reply. At most 32 requesters wait per channel; a command that cannot be sent or queued
// answers false and queues nobody. Requests lost with a channel reset are forgotten, and so is a
// requester destroyed while it waits. Replies of a wrong size are dropped without taking a
// requester, so the next reply of the right size still reaches the one waiting.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "desktop/instrument/requester_ring.h"
#include "desktop/prep/halvicon/hlv_wire.h"
#include "linklib/comtrns.h"

template <class TNotify>
class CComHLVFrontEnd;

class CComHLVOpFENotify : public CComRequester, public CComHLVOpTypes {
public:
    ~CComHLVOpFENotify() override;
    virtual void OnOperState(const SOperState&) {}
    virtual void OnCalibration(const SHLVCalibrationMsg&) {}
    virtual void OnCalibrationSaved() {}
    virtual void OnInitConfirmed() {}
    virtual void OnCalResult(uint32_t) {}
    virtual void OnVacuumGaugeReading(float) {}
    virtual void OnPressureReading(float) {}
    virtual void OnPortStatus(const SHLVPortStatus&) {}

private:
    template <class>
    friend class CComHLVFrontEnd;
    CComHLVFrontEnd<CComHLVOpFENotify>* m_pRegisteredWith = nullptr;
};

class CComHLVManFENotify : public CComRequester, public CComHLVManTypes {
public:
    ~CComHLVManFENotify() override;
    virtual void OnFullStatus(const SHLVFullStatus&) {}

private:
    template <class>
    friend class CComHLVFrontEnd;
    CComHLVFrontEnd<CComHLVManFENotify>* m_pRegisteredWith = nullptr;
};

template <class TNotify>
class CComHLVFrontEnd : public CCommTransport {
public:
    static constexpr unsigned kNumSinks = 32;
    static constexpr unsigned long kMaxReply = 1024;

    CComHLVFrontEnd(CCommDataLink* link, int channel) : CCommTransport(link, channel, true) {}
    ~CComHLVFrontEnd() override {
        for (TNotify*& sink : m_apSinks) {
            if (sink && sink->m_pRegisteredWith == this) sink->m_pRegisteredWith = nullptr;
            sink = nullptr;
        }
    }
    CComHLVFrontEnd(const CComHLVFrontEnd&) = delete;
    CComHLVFrontEnd& operator=(const CComHLVFrontEnd&) = delete;

    // Bookkeeping only: replies never go through the table. Nothing happens when it is full.
    void AddNotify(TNotify* sink) {
        if (!sink) return;
        for (TNotify*& slot : m_apSinks) {
            if (!slot) {
                slot = sink;
                sink->m_pRegisteredWith = this;
                return;
            }
        }
    }
    void RemoveNotify(TNotify* sink) {
        auto it = std::find(std::begin(m_apSinks), std::end(m_apSinks), sink);
        if (it == std::end(m_apSinks)) return;
        *it = nullptr;
        if (sink &&
            std::find(std::begin(m_apSinks), std::end(m_apSinks), sink) == std::end(m_apSinks))
            sink->m_pRegisteredWith = nullptr;
    }
    size_t Outstanding() const { return m_Ring.Size(); }
    void ResetChannel() override {
        m_Ring.Clear();  // requests lost with the link are never answered
        CCommTransport::ResetChannel();
    }

protected:
    bool Request(unsigned char id, const void* body, size_t size, TNotify* requester = nullptr,
                 int replyId = -1) {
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
            Release(data);
            if (requester) m_Ring.PopNewest();
            return false;
        }
        return true;
    }
    virtual bool AcceptsReply(unsigned char id, unsigned long size) const = 0;
    virtual void Deliver(TNotify& requester, unsigned char id, const char* data) = 0;

    void MessageSent(unsigned char, const char* data, unsigned long) override { Release(data); }
    void MessageReset(unsigned char, const char* data, unsigned long) override { Release(data); }
    const char* GetNextPacket(unsigned char, unsigned long) override { return nullptr; }
    void DiscardPacket(unsigned char, const char*) override {}
    void NextPacketRecieved(unsigned char, const char*, unsigned long) override {}
    char* GetMemory(unsigned char id, unsigned long size) override {
        if (size == 0 || size > kMaxReply || !AcceptsReply(id, size)) return nullptr;
        m_pRcv = std::make_unique<char[]>(size);
        return m_pRcv.get();
    }
    void DiscardMemory(unsigned char, char* data, unsigned long) override {
        if (data == m_pRcv.get()) m_pRcv.reset();
    }
    void MessageRecieved(unsigned char id, char* data, unsigned long size) override {
        // The block is held here, so the requester may even delete this front end.
        std::unique_ptr<char[]> block;
        if (data && data == m_pRcv.get()) block = std::move(m_pRcv);
        if (!AcceptsReply(id, size) || (size > 0 && !block)) return;
        CComRequester* requester = m_Ring.Take(id);
        if (!requester) return;  // nobody asked for it
        Deliver(*static_cast<TNotify*>(requester), id, block.get());
    }

private:
    void Release(const char* data) {
        if (!data) return;
        auto it = std::find_if(m_Blocks.begin(), m_Blocks.end(),
                               [data](const auto& b) { return b.get() == data; });
        if (it != m_Blocks.end()) m_Blocks.erase(it);
    }
    std::vector<std::unique_ptr<char[]>> m_Blocks;  // command bodies not yet sent or reset
    std::unique_ptr<char[]> m_pRcv;
    CComRequesterRing m_Ring;
    TNotify* m_apSinks[kNumSinks] = {};
};

class CComHLVOpFE : public CComHLVFrontEnd<CComHLVOpFENotify>, public CComHLVOpTypes {
public:
    explicit CComHLVOpFE(CCommDataLink* link) : CComHLVFrontEnd(link, CComHLVOpTypes::kChannel) {}
    bool ReqOperState(CComHLVOpFENotify* r);
    bool ReqCalibration(uint32_t mode, CComHLVOpFENotify* r);
    bool SendCalibration(const SHLVCalibrationMsg& cal, CComHLVOpFENotify* r);
    bool ReqInitConfirm(CComHLVOpFENotify* r);
    bool CalPressureScale(const SHLVCalValue& v, CComHLVOpFENotify* r);
    bool CalVacuumGauge(const SHLVCalValue& v, CComHLVOpFENotify* r);
    bool ReqVacuumGauge(CComHLVOpFENotify* r);
    bool ReqPressure(CComHLVOpFENotify* r);
    bool ReqPortStatus(CComHLVOpFENotify* r);
    bool StartDegas(const SHLVStartDegas& s);
    bool StartEvacuation(const SHLVStartEvacuation& s);
    bool StartBackfill(const SHLVStartBackfill& s);
    bool HoldPort(uint32_t port);
    bool CancelPort(uint32_t port);
    bool ClearPort(uint32_t port);
    bool AdvancePort(uint32_t port);

protected:
    bool AcceptsReply(unsigned char id, unsigned long size) const override;
    void Deliver(CComHLVOpFENotify& requester, unsigned char id, const char* data) override;

private:
    bool PortCommand(unsigned char id, uint32_t port);
};

class CComHLVManFE : public CComHLVFrontEnd<CComHLVManFENotify>, public CComHLVManTypes {
public:
    explicit CComHLVManFE(CCommDataLink* link) : CComHLVFrontEnd(link, CComHLVManTypes::kChannel) {}
    bool ReqFullStatus(CComHLVManFENotify* r);
    bool ExecuteSteps(size_t size, const void* code);

protected:
    bool AcceptsReply(unsigned char id, unsigned long size) const override;
    void Deliver(CComHLVManFENotify& requester, unsigned char id, const char* data) override;
};
