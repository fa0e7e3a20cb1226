// The microstep dispatch of the demo script simulator.
#include "desktop/control/views/scr_sim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records each simulation as its name and the field index of every parameter it got.
class Recorder : public CScrSim6573 {
public:
    // Must point at the parameter block before the first simulated microstep, because Note
    // measures every parameter pointer from it.
    uint8_t* base = nullptr;
    std::vector<std::string> calls;
    void Note(const char* name, std::initializer_list<P> ps) {
        std::string s = name;
        // The distance in bytes divided by the field size gives the index: a pointer at base + 2 *
        // kFieldSize is noted as 2. The division drops a remainder, so a pointer into the middle
        // of a field is noted as that field.
        for (P p : ps) s += " " + std::to_string((p - base) / kFieldSize);
        calls.push_back(s);
    }
    void WaitInitExternal(CScrContext*, P a, P b) override { Note("WaitInitExternal", {a, b}); }
    void WaitTime(CScrContext*, P a) override { Note("WaitTime", {a}); }
    void WaitTimeIfInstrType(CScrContext*, P a, P b, P c) override {
        Note("WaitTimeIfInstrType", {a, b, c});
    }
    void WaitUser(CScrContext*, P a, P b) override { Note("WaitUser", {a, b}); }
    void WaitPressCondition(CScrContext*, P a) override { Note("WaitPressCondition", {a}); }
    void WaitPressStable(CScrContext*, P a) override { Note("WaitPressStable", {a}); }
    void SetBalanceServo(CScrContext*, P a, P b, P c, P d, P e, P f) override {
        Note("SetBalanceServo", {a, b, c, d, e, f});
    }
    void SetSampleServo(CScrContext*, P a, P b, P c, P d, P e, P f) override {
        Note("SetSampleServo", {a, b, c, d, e, f});
    }
    void SetElevator(CScrContext*, P a) override { Note("SetElevator", {a}); }
    void SetValves(CScrContext*, P a) override { Note("SetValves", {a}); }
};

TEST(ScrSim6573, EachMicrostepReachesItsSimulationWithItsFields) {
    // Six fields, because the two servo microsteps take the most parameters, a to f; a shorter
    // block would let their pointers run past its end.
    uint8_t block[6 * CScr6573Types::kFieldSize] = {};
    Recorder sim;
    sim.base = block;
    for (uint32_t id = 0; id <= 11; ++id) sim.SimulateMicrostep(nullptr, id, 99, block);
    sim.SimulateMicrostep(nullptr, 1, 0, nullptr);  // no block: nothing to read
    // Thirteen calls are made but ten entries expected, so the null block and some ids from 0 to
    // 11 must add nothing. The vectors are compared in order, which pins each name to its place in
    // the id sequence as well as its field indexes.
    const std::vector<std::string> want = {"WaitInitExternal 0 1",
                                           "WaitTime 0",
                                           "WaitTimeIfInstrType 0 1 2",
                                           "WaitUser 0 1",
                                           "WaitPressCondition 0",
                                           "WaitPressStable 0",
                                           "SetBalanceServo 0 1 2 3 4 5",
                                           "SetSampleServo 0 1 2 3 4 5",
                                           "SetElevator 0",
                                           "SetValves 0"};
    EXPECT_EQ(sim.calls, want);
    EXPECT_TRUE(sim.IsSimulating());
    EXPECT_FALSE(sim.HandleOther(nullptr, 0, 0, nullptr));
}

}  // namespace
