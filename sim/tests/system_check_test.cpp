// The diagnostic system check, step by step, against the simulated module: its Pass/Fail limits
// are what a healthy instrument must meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/tests/sim_test_util.h"

namespace qvx::sim::test {
namespace {

struct SSeries {
    std::vector<double> t;
    std::vector<double> v[4];  // sample, balance port, Po, quantity
    double Slope(int k) const {
        if (t.size() < 2) return 0.0;
        return (v[k].back() - v[k].front()) / (t.back() - t.front());
    }
    double Min(int k) const { return *std::min_element(v[k].begin(), v[k].end()); }
    double Max(int k) const { return *std::max_element(v[k].begin(), v[k].end()); }
};

class CSystemCheck {
public:
    explicit CSystemCheck(CBench& b) : b(b) {}

    void ValveMask(unsigned mask) {
        // Mask bit i is valve i; the spare valves go in their own word.
        uint32_t w = b.word & ~0xFFu;
        for (int v = 0; v < 8; ++v)
            if (mask & (1u << v)) w |= 1u << kValveBit[v];
        b.SetWord(w);
        char line[16];
        std::snprintf(line, sizeof line, "0SSV%X;", (mask >> 8) & 3u);
        b.Send(line);
    }
    void Record(SSeries& s) {
        s.t.push_back(b.now / 60.0);
        s.v[0].push_back(b.Sample());
        s.v[1].push_back(b.PortDiff());
        s.v[2].push_back(b.Po());
        s.v[3].push_back(b.Quantity());
    }
    // `firstPass` is the first pass's length as the module sees it: the controller times its
    // passes on the instrument's clock, while the valve commands before and after them reach the
    // module a few milliseconds of real time late, which a sped-up clock multiplies.
    void WaitForPressure(double p, int total, double firstPass = 1.0) {
        for (int i = 0; i < total; ++i) {
            b.Wait(i == 0 ? firstPass : 1.0);
            if (b.Sample() >= p) return;
        }
    }
    void Ramp(bool up, double target, double rate, int total) {
        for (int i = 0; i < total; ++i) {
            double p = b.Sample();
            if (up ? p > target - 1.0 : p < target + 1.0) return;
            double t = up ? std::min(p + rate, target) : std::max(p - rate, target);
            b.Servo(true, up ? 0 : 1, t);
            b.Wait(1.0);
        }
    }
    int ElevatorCode() {
        uint32_t w = b.GetHex("GTH");
        int state = (w & (1u << 8))    ? 3
                    : (w & (1u << 9))  ? 1
                    : (w & (1u << 10)) ? 4
                    : (w & (1u << 11)) ? 0
                                       : 2;
        return state == 0 ? 1 : state == 4 ? 2 : 0;
    }
    void Elevator(int op) {
        uint32_t w = b.word & ~((1u << 8) | (1u << 9));
        if (op == 0) w |= 1u << 9;
        if (op == 1) w |= 1u << 8;
        b.SetWord(w);
    }

    CBench& b;
};

struct SRow {
    const char* name;
    double value;
    double minimum;
    double maximum;
    bool Passes() const { return value >= minimum && value <= maximum; }
};

// Runs the check's steps on a module of the given scenario and judges its 18 rows with the
// check's own limits. `admission` is how long the module sees the first pass of the sample
// pressure test's admission (steps 33-35), which charges the sample reservoir that the servo dose
// test later shares with the balance reservoir.
std::vector<SRow> RunSystemCheck(const std::string& scenarioText, double admission = 1.0) {
    SScenario s;
    std::string error;
    EXPECT_TRUE(ParseScenario(scenarioText, s, error)) << error;
    CBench b(s);
    CSystemCheck c(b);
    SSeries sc1, sc2, sc3, sc4, sc5, sc6, sc7;
    int el1 = 0, el2 = 0, el3 = 0;
    auto& m = b.board.Model();
    // The check needs no bath: the operator runs it with an empty dewar.
    EXPECT_TRUE(b.board.Control("dewar empty", b.now, error)) << error;

    c.ValveMask(0);
    b.Balance(false, 0.0);
    b.Servo(false, 0, 0.0);
    b.Wait(3);
    c.ValveMask(338);
    c.WaitForPressure(700.0, 6);
    b.Wait(4);
    c.ValveMask(0);
    c.ValveMask(185);
    b.Wait(20);
    m.SetSampleTubeRemoved(true);
    c.ValveMask(208);
    b.Wait(10);
    m.SetSampleTubeRemoved(false);
    c.Record(sc1);  // 18
    b.Wait(3);
    c.ValveMask(121);
    b.Wait(20);
    c.Record(sc1);
    c.Record(sc2);  // 23
    c.ValveMask(0);
    b.Balance(false, 0.0);
    b.Servo(false, 0, 0.0);
    b.Wait(3);
    c.ValveMask(258);
    b.Wait(6);
    c.ValveMask(0);
    b.Wait(3);
    c.Record(sc3);  // 32
    c.ValveMask(338);
    c.WaitForPressure(760.0, 10, admission);
    c.ValveMask(0);
    b.Wait(3);
    c.Record(sc2);  // 37
    c.ValveMask(97);
    b.Wait(20);
    c.ValveMask(0);
    c.Ramp(true, 200.0, 10.0, 60);
    b.Wait(3);
    c.Record(sc4);  // 43
    c.ValveMask(24);
    b.Wait(10);
    c.ValveMask(0);
    b.Balance(true, 0.0);
    b.Wait(30);
    c.Record(sc4);  // 49
    b.Balance(false, 0.0);
    b.Servo(false, 0, 0.0);
    c.ValveMask(25);
    b.Wait(60);
    c.Ramp(false, 10.0, 10.0, 60);
    b.Wait(3);
    c.Record(sc5);  // 56
    b.Wait(3);
    b.Balance(true, 0.0);
    b.Wait(30);
    c.Record(sc5);  // 60
    b.Wait(3);
    b.Balance(false, 0.0);
    b.Servo(false, 0, 0.0);
    c.ValveMask(121);
    b.Wait(20);
    c.Record(sc6);  // 66
    b.Wait(3);
    c.ValveMask(68);
    b.Wait(1);
    c.ValveMask(0);
    b.Wait(8);
    c.Record(sc6);  // 72
    c.Elevator(1);
    b.Wait(5);
    c.Elevator(2);
    b.Wait(3);
    c.Elevator(0);
    b.Wait(90);
    el1 = c.ElevatorCode();
    c.Elevator(1);
    b.Wait(10);
    c.Elevator(2);
    b.Wait(3);
    el2 = c.ElevatorCode();
    c.Elevator(1);
    b.Wait(78);
    el3 = c.ElevatorCode();
    c.ValveMask(1);
    b.Wait(15);
    c.Record(sc7);  // 90
    c.ValveMask(128);
    b.Wait(10);
    c.Record(sc7);

    const double inf = 1e30;
    return {
        {"1 SC1 sample slope", sc1.Slope(0), -2000.0, -1500.0},
        {"2 SC1 balance slope", sc1.Slope(1), -35.0, -20.0},
        {"3 SC1 quantity slope", sc1.Slope(3), 60.0, 80.0},
        {"4 SC3 sample max", sc3.Max(0), -3.0, 20.0},
        {"5 SC3 balance max", sc3.Max(1), -10.0, 8.0},
        {"6 SC3 quantity max", sc3.Max(3), -1.0, 1.0},
        {"7 SC2 sample slope", sc2.Slope(0), 2000.0, inf},
        {"8 SC2 balance slope", sc2.Slope(1), 20.0, inf},
        {"9 SC2 quantity slope", sc2.Slope(3), -100.0, -50.0},
        {"10 SC4 sample min", sc4.Min(0), 150.0, 250.0},
        {"11 SC4 balance range", sc4.Max(1) - sc4.Min(1), 8.0, inf},
        {"12 SC5 sample min", sc5.Min(0), -3.0, 60.0},
        {"13 SC5 balance range", sc5.Max(1) - sc5.Min(1), 10.0, inf},
        {"14 SC6 sample max", sc6.Max(0), 700.0, inf},
        {"15 EL1", static_cast<double>(el1), 1.0, 1.0},
        {"16 EL2", static_cast<double>(el2), 0.0, 0.0},
        {"17 EL3", static_cast<double>(el3), 2.0, 2.0},
        {"18 SC7 Po slope", sc7.Slope(2), -4000.0, -3500.0},
    };
}

TEST(SystemCheck, HealthyModulePassesEveryRow) {
    for (const auto& r : RunSystemCheck("")) {
        if (std::getenv("SIM_SHOW_ROWS")) std::printf("%-22s %10.3f\n", r.name, r.value);
        EXPECT_TRUE(r.Passes()) << r.name << ": " << r.value;
    }
}

// The sample pressure test's admission is one pass of a second: the controller closes the inlet
// at the first pass that finds 760 mmHg on the sample port. How much gas that leaves in the sample
// reservoir decides whether the balance servo can later bring the balance port to the sample
// port ("Balance Port Range" of the servo dose test). A pass the module sees a few tenths of a
// second shorter or longer (a few milliseconds of real time at the demonstration's clock of 80)
// still passes every row: the reservoir fills with the port, so a short pass that leaves the
// port below 760 leaves the reservoir short too and the next pass fills both.
TEST(SystemCheck, EveryRowPassesWhateverTheAdmissionPassTheModuleSees) {
    for (double admission : {0.5, 0.65, 0.8, 0.9, 1.1, 1.4}) {
        for (const auto& r : RunSystemCheck("", admission))
            EXPECT_TRUE(r.Passes())
                << "admission " << admission << " s: " << r.name << ": " << r.value;
    }
}

// A fault that the scenarios switch on fails the row that watches it.
TEST(SystemCheck, ASwitchedOnFaultFailsItsRow) {
    struct Case {
        const char* scenario;
        int row;  // 1-based
    };
    const Case cases[] = {
        {"servo_stuck yes\n", 10},       // the dosing servo never raises the sample port
        {"stuck_valve 7 closed\n", 18},  // the Po tube never fills nor empties
        {"stuck_valve 4 closed\n", 9},   // the sample reservoir takes no gas
    };
    for (const auto& c : cases) {
        std::vector<SRow> rows = RunSystemCheck(c.scenario);
        ASSERT_EQ(rows.size(), 18u);
        const SRow& r = rows[c.row - 1];
        EXPECT_FALSE(r.Passes()) << c.scenario << r.name << ": " << r.value;
    }
}

}  // namespace
}  // namespace qvx::sim::test

namespace qvx::sim::test {
namespace {

// The zero test: after the long evacuation every transducer's reference ("gold") reading, in
// thousandths of mmHg, must lie within -3 to 50.
TEST(ZeroTest, EvacuatedModuleReadsZeroWithinTheLimits) {
    CBench b;
    CSystemCheck c(b);
    c.ValveMask(25);
    b.Wait(240);
    c.ValveMask(249);
    b.Wait(3120);
    b.Wait(11);
    struct Gold {
        const char* cmd;
        double zero;
        double scale;
    };
    const Gold readings[] = {{"GTP", 887000.0, 0.0001252},
                             {"GTD", 9469000.0, 1.478e-6},
                             {"GTO", 887000.0, 0.0001252},
                             {"GRP", 3200000.0, 6.16e-5}};
    for (const auto& g : readings) {
        double um = (b.GetHex(g.cmd) - g.zero) * g.scale * 1000.0;
        EXPECT_GE(um, -3.0) << g.cmd;
        EXPECT_LE(um, 50.0) << g.cmd;
    }
}

}  // namespace
}  // namespace qvx::sim::test
