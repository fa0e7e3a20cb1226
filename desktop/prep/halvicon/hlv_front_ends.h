// The desktop's ends of the degas unit's operation (26) and manual (27) channels, on the common
// part of the instrument's channel front ends. Each command
// is one message with a fixed body; each reply goes to the oldest requester waiting for that
// kind of reply. At most 32 requesters wait per channel; a command that cannot be sent or queued
// answers false and queues nobody. Requests lost with a channel reset are forgotten, and so is a
// requester destroyed while it waits. Replies of a wrong size are dropped without taking a
// requester, so the next reply of the right size still reaches the one waiting.
#pragma once

#include <cstdint>

#include "desktop/instrument/channel_front_ends.h"
#include "desktop/prep/halvicon/hlv_wire.h"
#include "linklib/comtrns.h"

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
    friend class CComFrontEnd;
    CComFrontEnd<CComHLVOpFENotify>* m_pRegisteredWith = nullptr;
};

class CComHLVManFENotify : public CComRequester, public CComHLVManTypes {
public:
    ~CComHLVManFENotify() override;
    virtual void OnFullStatus(const SHLVFullStatus&) {}

private:
    template <class>
    friend class CComFrontEnd;
    CComFrontEnd<CComHLVManFENotify>* m_pRegisteredWith = nullptr;
};

class CComHLVOpFE : public CComFrontEnd<CComHLVOpFENotify>, public CComHLVOpTypes {
public:
    explicit CComHLVOpFE(CCommDataLink* link) : CComFrontEnd(link, CComHLVOpTypes::kChannel) {}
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
    void Deliver(CComHLVOpFENotify& requester, unsigned char id, const char* data,
                 unsigned long size) override;

private:
    bool PortCommand(unsigned char id, uint32_t port);
};

class CComHLVManFE : public CComFrontEnd<CComHLVManFENotify>, public CComHLVManTypes {
public:
    explicit CComHLVManFE(CCommDataLink* link) : CComFrontEnd(link, CComHLVManTypes::kChannel) {}
    bool ReqFullStatus(CComHLVManFENotify* r);
    bool ExecuteSteps(size_t size, const void* code);

protected:
    bool AcceptsReply(unsigned char id, unsigned long size) const override;
    void Deliver(CComHLVManFENotify& requester, unsigned char id, const char* data,
                 unsigned long size) override;
};
