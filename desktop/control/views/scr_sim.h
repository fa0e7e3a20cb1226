// The demo analyzer's script simulator: the microsteps of a script's step are turned into calls on
// the simulation operations that the demo analyzer implements.
#pragma once

#include <cstdint>

class CScrContext;

// The step simulator a script runner drives (the script subsystem's base, kept minimal here).
class CScrStepSim {
public:
    virtual ~CScrStepSim() = default;
    // `block` is the microstep's parameter block: 8-byte fields, as many as the microstep takes.
    virtual void SimulateMicrostep(CScrContext* context, uint32_t id, uint32_t unused,
                                   uint8_t* block) = 0;
};

class CScr6573Types {
public:
    // Microstep ids of the analyzer's controller and the parameter fields each takes.
    enum EMicrostep : uint32_t {
        eWaitInitExternal = 0,  // 2
        eWaitTime,              // 1
        eWaitTimeIfInstrType,   // 3
        eWaitUser,              // 2
        eWaitPressCondition,    // 1
        eWaitPressStable,       // 1
        eSetBalanceServo,       // 6
        eSetSampleServo,        // 6
        eSetElevator,           // 1
        eSetValves,             // 1
    };
    static constexpr int kFieldSize = 8;
};

class CScrSim6573 : public CScrStepSim, public CScr6573Types {
public:
    using P = uint8_t*;
    void SimulateMicrostep(CScrContext* context, uint32_t id, uint32_t unused,
                           uint8_t* block) override;
    virtual bool IsSimulating() const { return true; }
    virtual bool HandleOther(CScrContext* context, uint32_t a, uint32_t b, uint8_t* c) {
        (void)context;
        (void)a;
        (void)b;
        (void)c;
        return false;
    }
    virtual void WaitInitExternal(CScrContext* c, P p0, P p1) = 0;
    virtual void WaitTime(CScrContext* c, P p0) = 0;
    virtual void WaitTimeIfInstrType(CScrContext* c, P p0, P p1, P p2) = 0;
    virtual void WaitUser(CScrContext* c, P p0, P p1) = 0;
    virtual void WaitPressCondition(CScrContext* c, P p0) = 0;
    virtual void WaitPressStable(CScrContext* c, P p0) = 0;
    virtual void SetBalanceServo(CScrContext* c, P p0, P p1, P p2, P p3, P p4, P p5) = 0;
    virtual void SetSampleServo(CScrContext* c, P p0, P p1, P p2, P p3, P p4, P p5) = 0;
    virtual void SetElevator(CScrContext* c, P p0) = 0;
    virtual void SetValves(CScrContext* c, P p0) = 0;
};
