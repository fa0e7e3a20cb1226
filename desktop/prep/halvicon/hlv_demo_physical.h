// The demonstration degas unit: a physical layer that carries a whole simulated unit inside the
// desktop program. The desktop's data link and front ends talk to it exactly as to a unit over
// TCP; the unit side is a second data link on the peer of an in-process layer pair, with
// simulated ends of the start-up, script, manual and operation channels.
//
// Nothing here models physics: values jump to their targets, and each port walks a list of
// steps (a state code and four parameters), one step shown per tick of two seconds. The
// manifold and the vacuum gauge jump to the pressure of the step shown (an evacuation's
// unrestricted-evacuation pressure, then its vacuum level; a backfill's target). Codes 1
// (complete), 2 (cancelled), 3 and 16 stay until a command removes them; a hold (19) re-queues
// itself with a growing counter until it is cancelled, cleared or advanced past.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>

#include "desktop/instrument/demo_physical.h"
#include "desktop/prep/halvicon/hlv_wire.h"

class QObject;
class CSimulateHLVManual;
class CSimulateHLVOperation;

// The unit side of the byte code: one handler per opcode 0-15, other opcodes ignored.
class CScrSimHLV : public CScrHLVTypes {
public:
    virtual ~CScrSimHLV() = default;
    // Walks a body of byte-code records and simulates each one; a record that runs past the end
    // stops the walk.
    void SimulateSteps(const char* data, size_t size);
    virtual void SimulateStep(uint32_t opcode, uint32_t length, const char* payload);

protected:
    CSimulateHLVManual* m_pManual = nullptr;
    CSimulateHLVOperation* m_pOperation = nullptr;
};

// The seconds-since-1970 clock of the simulated unit (replaceable in tests).
using HLVSimNow = std::function<uint32_t()>;

class CSimulateHLVManual : public CDemoChannel, public CComHLVManTypes {
public:
    CSimulateHLVManual(CCommDataLink* link, CScrSimHLV* steps);
    SHLVFullStatus status;
    // A planted fault: the unit takes status requests in but never answers them.
    bool silent = false;

protected:
    void OnRequest(unsigned char id, const char* data, unsigned long size) override;

private:
    CScrSimHLV* m_pSteps;
};

class CSimulateHLVOperation : public CDemoChannel, public CComHLVOpTypes, public CTimeOneShotEvH {
public:
    static constexpr uint32_t kTickMs = 2000;
    struct SStep {
        uint32_t code = 0;
        std::array<float, 4> param{};
    };
    CSimulateHLVOperation(CCommDataLink* link, HLVSimNow now);
    ~CSimulateHLVOperation() override;

    SOperState operState;
    SHLVCalibrationMsg calibration;
    SHLVPortStatus portStatus;
    // The unit's full status whose manifold (transducer) and vacuum-gauge pressures follow the
    // ports' steps: an evacuation step takes them down to its pressure, a backfill up to its
    // target. None: they stay as they are.
    CComHLVManTypes::SHLVFullStatus* pressures = nullptr;
    const std::deque<SStep>& Steps(unsigned port) const { return m_Steps.at(port); }

    // One tick: every port shows its first step; the timer starts again.
    void TimeExpired() override;

protected:
    void OnRequest(unsigned char id, const char* data, unsigned long size) override;

private:
    void AppendDegas(const char* body);
    void LoadEvacuation(const char* body);
    void LoadBackfill(const char* body);
    void Push(unsigned port, uint32_t code, float p1 = 0, float p2 = 0, float p3 = 0, float p4 = 0);
    void FollowPressures(unsigned port, const SStep& step);

    HLVSimNow m_Now;
    std::array<std::deque<SStep>, kPorts> m_Steps;
    // The backfill target of each port's last backfill (mmHg).
    std::array<float, kPorts> m_BackfillTarget{};
    std::minstd_rand m_Random;
    CTimeOneShot m_Timer;
};

class CDemoPhysical941 : public CCommPhysicalLocal, public CScrSimHLV {
public:
    // `now` gives the unit's clock in seconds since 1970 (the wall clock when empty).
    explicit CDemoPhysical941(HLVSimNow now = {});
    ~CDemoPhysical941() override;

    // Moves waiting frames both ways now (tests; the event loop does it by itself).
    unsigned PumpNow();
    // A new connection of the program to the unit (the unit added again, or found again after
    // its link was given up): as a unit does when a client connects anew, its link starts over,
    // and what the last connection left on the way in either direction is dropped. The unit's
    // runs, status and calibration stay.
    void BeginConnection();

    CCommDataLink& UnitLink() { return *m_pLink; }
    CSimulateStartupArm& StartupArm() { return *m_pStartup; }
    CScrCommTransportSim& ScriptEnd() { return *m_pScript; }
    CSimulateHLVManual& ManualEnd() { return *m_pManual; }
    CSimulateHLVOperation& OperationEnd() { return *m_pOperation; }

    void SimulateStep(uint32_t opcode, uint32_t length, const char* payload) override;

private:
    void SchedulePump();

    HLVSimNow m_Now;
    CCommPhysicalLocal m_Peer;
    std::unique_ptr<CCommDataLink> m_pLink;
    std::shared_ptr<CSimulateStartupArm> m_pStartup;
    std::shared_ptr<CScrCommTransportSim> m_pScript;
    std::shared_ptr<CSimulateHLVManual> m_pManual;
    std::shared_ptr<CSimulateHLVOperation> m_pOperation;
    std::unique_ptr<QObject> m_pContext;
    bool m_fPumpScheduled = false;
};
