/*
 * Turns one microstep of a script into a call on the simulation operation that matches its id. The
 * parameter block is cut into pointers to consecutive fields, which are handed on uninterpreted,
 * so each operation reads its own fields straight from the caller's block.
 */
#include "desktop/control/views/scr_sim.h"

void CScrSim6573::SimulateMicrostep(CScrContext* c, uint32_t id, uint32_t unused, uint8_t* block) {
    (void)unused;
    if (!block) return;
    // Field j starts at byte 8 * j, so the sixth servo field, p(5), covers bytes 40 to 47. No
    // length is passed in: the block must hold as many fields as the id takes.
    auto p = [block](int j) { return block + j * kFieldSize; };
    switch (id) {
        case eWaitInitExternal:
            WaitInitExternal(c, p(0), p(1));
            break;
        case eWaitTime:
            WaitTime(c, p(0));
            break;
        case eWaitTimeIfInstrType:
            WaitTimeIfInstrType(c, p(0), p(1), p(2));
            break;
        case eWaitUser:
            WaitUser(c, p(0), p(1));
            break;
        case eWaitPressCondition:
            WaitPressCondition(c, p(0));
            break;
        case eWaitPressStable:
            WaitPressStable(c, p(0));
            break;
        case eSetBalanceServo:
            SetBalanceServo(c, p(0), p(1), p(2), p(3), p(4), p(5));
            break;
        case eSetSampleServo:
            SetSampleServo(c, p(0), p(1), p(2), p(3), p(4), p(5));
            break;
        case eSetElevator:
            SetElevator(c, p(0));
            break;
        case eSetValves:
            SetValves(c, p(0));
            break;
        default:
            break;  // not a microstep of this controller
    }
}
