// The gas line test, step by step, against the simulated module: the operator shuts the supply,
// the line is evacuated through its valve and the pressure rise of line, manifold and sample port
// is recorded, and the sample servo then ramps the sample port up from the reservoirs filled at the
// regulator's pressure. A healthy module passes the leak-rate rows and the gas pressure row; a leak
// fails the leak-rate rows and a servo that never opens the gas pressure row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/tests/sim_test_util.h"

namespace qvx::sim::test {
namespace {

struct SGasLineResult {
    double bottleLeak = 0.0;     // slope of L1, thousandths of mmHg per minute
    double regulatorLeak = 0.0;  // slope of L2
    double gasPressure = 0.0;    // L4, mmHg
};

// Least-squares slope of readings taken one second apart, in thousandths of mmHg per minute.
double SlopePerMinute(const std::vector<double>& p) {
    double n = static_cast<double>(p.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        double x = static_cast<double>(i) / 60.0;
        sx += x;
        sy += p[i];
        sxx += x * x;
        sxy += x * p[i];
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx) * 1000.0;
}

class CGasLineTest {
public:
    CGasLineTest(CBench& b, int gasValve) : b(b), gas(gasValve) {}

    void Mask(std::initializer_list<int> open) {
        std::vector<int> v(open);
        uint32_t w = b.word & ~0xFFu;
        for (int valve : v) w |= 1u << kValveBit[valve];
        b.SetWord(w);
    }
    void Supply(bool open) {
        std::string error;
        std::string line = std::string("gas_supply ") + (gas == 2 ? "helium" : "adsorptive") +
                           (open ? " open" : " closed");
        ASSERT_TRUE(b.board.Control(line, b.now, error)) << error;
    }
    std::vector<double> Record(int seconds) {
        std::vector<double> p;
        for (int i = 0; i < seconds; ++i) {
            p.push_back(b.Sample());
            b.Wait(1.0);
        }
        return p;
    }
    // A cleaning group: six passes of evacuating the line through both ports, then shutting
    // everything but the gas valve and 5-s for one 12-s stability reading.
    void Clean(double evacuateSeconds) {
        for (int pass = 0; pass < 6; ++pass) {
            Mask({gas, 0, 5, 6});
            b.Wait(evacuateSeconds);
            Mask({gas, 6});
            b.Wait(12.0);
        }
    }

    SGasLineResult Run() {
        SGasLineResult r;
        Supply(false);  // "Close gas bottle shut-off valve."
        Mask({});
        b.Balance(false, 0.0);
        b.Servo(false, 0, 0.0);
        b.Wait(3);
        Mask({0, 3, 4, 5, 6});
        b.Wait(60);
        Mask({gas, 0});
        b.Wait(120);
        Mask({gas, 0, 5, 6});
        b.Wait(120);
        Clean(300.0);
        b.Wait(60);
        r.bottleLeak = SlopePerMinute(Record(420));
        b.Wait(1);
        Mask({gas, 0, 5, 6});
        Clean(180.0);  // after "Close regulator shut-off valve."
        b.Wait(60);
        r.regulatorLeak = SlopePerMinute(Record(420));
        b.Wait(1);
        Mask({6});
        b.Wait(66);
        Record(420);
        b.Wait(1);
        Mask({0, 5, 6});
        b.Wait(3);
        Supply(true);  // bottle opened, regulator set, regulator shut-off opened
        Mask({gas, 3, 4});
        b.Wait(60);
        Mask({});
        for (int i = 0; i < 120; ++i) {
            double p = b.Sample();
            if (p > 759.0) break;
            b.Servo(true, 0, std::min(p + 3.0, 760.0));
            b.Wait(1.0);
        }
        b.Wait(3);
        r.gasPressure = b.Sample();
        return r;
    }

    CBench& b;
    int gas;
};

TEST(GasLineTest, HealthyLinesPassAndALeakFails) {
    struct Case {
        int gasValve;
        double leak;  // cm3 STP/min of air into the sample port
        bool servoStuck;
        bool leakRowsPass;
        bool pressureRowPasses;
    };
    const Case cases[] = {{1, 0.0, false, true, true},
                          {2, 0.0, false, true, true},
                          {1, 0.02, false, false, true},
                          {2, 0.02, false, false, true},
                          {1, 0.0, true, true, false}};
    for (const auto& c : cases) {
        SScenario s;
        s.leakCm3StpPerMin = c.leak;
        s.servoStuck = c.servoStuck;
        CBench b(s);
        CGasLineTest test(b, c.gasValve);
        SGasLineResult r = test.Run();
        // Rows 1 and 2 fail above 100 thousandths of mmHg per minute, row 3 below 700 mmHg.
        EXPECT_EQ(r.bottleLeak <= 100.0, c.leakRowsPass) << c.gasValve << " " << r.bottleLeak;
        EXPECT_EQ(r.regulatorLeak <= 100.0, c.leakRowsPass) << c.gasValve << " " << r.regulatorLeak;
        EXPECT_EQ(r.gasPressure >= 700.0, c.pressureRowPasses)
            << c.gasValve << " " << r.gasPressure;
        if (std::getenv("SIM_SHOW_ROWS"))
            std::printf("gas %d leak %g: %.1f %.1f %.1f\n", c.gasValve, c.leak, r.bottleLeak,
                        r.regulatorLeak, r.gasPressure);
    }
}

}  // namespace
}  // namespace qvx::sim::test

namespace qvx::sim::test {
namespace {

// The first phases of the system leak test (initial evacuation with the helium line pulses, then
// the ports, the manifold with the sample port, the balance port and the Po port shut off in
// turn, 900 one-second readings each): on a healthy module every rate lies far inside its limit;
// a leak into the sample port shows in the rows that watch the shut-off sample port.
struct SLeakPhases {
    double vacuumLevel = 0.0;  // largest sample reading of R1, mmHg
    double r2[2] = {};         // slopes, thousandths of mmHg per minute: sample, port differential
    double r3 = 0.0;
    double r4 = 0.0;
    double r5 = 0.0;
    double r6 = 0.0;
    double r7 = 0.0;
};

SLeakPhases RunLeakPhases(CBench& b) {
    SLeakPhases r;
    CGasLineTest t(b, 2);
    auto record = [&](int seconds, int k) {
        std::vector<double> p;
        for (int i = 0; i < seconds; ++i) {
            p.push_back(k == 0 ? b.Sample() : b.PortDiff());
            b.Wait(1.0);
        }
        return p;
    };
    t.Supply(false);  // "Close He regulator shut-off valve."
    t.Mask({});
    b.Balance(false, 0.0);
    b.Servo(false, 0, 0.0);
    b.Wait(4);
    t.Mask({0, 3, 4, 5, 6, 7});
    b.Wait(21);
    t.Mask({});
    b.Wait(2);
    for (int pass = 0; pass < 6; ++pass) {
        t.Mask({0, 2, 3, 4, 5, 6, 7});
        b.Wait(4);
        t.Mask({3, 4, 5, 6, 7});
        if (pass == 0) b.Wait(1);
    }
    b.Wait(2);
    std::vector<double> r1 = record(4, 0);
    r.vacuumLevel = *std::max_element(r1.begin(), r1.end());
    b.Wait(2);
    t.Mask({0, 3, 4, 7});  // ports shut off
    b.Wait(30);
    {
        // R2: both elements from the same seconds.
        std::vector<double> s, d;
        for (int i = 0; i < 900; ++i) {
            s.push_back(b.Sample());
            d.push_back(b.PortDiff());
            b.Wait(1.0);
        }
        r.r2[0] = SlopePerMinute(s);
        r.r2[1] = SlopePerMinute(d);
    }
    t.Mask({0, 3, 4, 7});
    b.Wait(1);
    t.Mask({0});
    t.Mask({6});  // manifold with the sample port
    b.Wait(90);
    r.r4 = SlopePerMinute(record(900, 0));
    r.r3 = r.r4;  // recorded in the same seconds
    t.Mask({6});
    t.Mask({0, 6});
    b.Wait(60);
    t.Mask({});
    t.Mask({5, 6});  // the balance port joins
    b.Wait(90);
    r.r5 = SlopePerMinute(record(900, 0));
    t.Mask({5, 6});
    t.Mask({});
    b.Wait(1);
    t.Mask({0, 7});
    b.Wait(61);
    t.Mask({6, 7});  // the Po port joins the manifold and sample port
    b.Wait(40);
    r.r6 = SlopePerMinute(record(900, 0));
    t.Mask({6});
    b.Wait(40);
    r.r7 = SlopePerMinute(record(900, 0));
    return r;
}

TEST(SystemLeakTest, HealthyModulePassesTheFirstPhasesAndALeakFailsThem) {
    {
        CBench b;
        SLeakPhases r = RunLeakPhases(b);
        // Row 1 compares the largest reading with 30.1 as it stands (mmHg): 45 s of pumping
        // from tubes full of air and a helium line at supply pressure leave a few mmHg.
        EXPECT_LE(r.vacuumLevel, 30.1);
        EXPECT_LE(r.r2[0], 9.1);     // below the investigate limit of row 2
        EXPECT_GE(r.r2[1], -9.001);  // row 3, balance limits
        EXPECT_LE(r.r2[1], 0.301);
        EXPECT_LE(r.r4 - r.r2[0], 5.1);  // row 4
        EXPECT_LE(r.r5 - r.r3, 9.1);     // row 5
        EXPECT_LE(r.r6 - r.r7, 9.1);     // row 6
    }
    {
        // 0.002 cm3 STP/min of air into the sample port: the shut-off sample port (row 2) and
        // the manifold with it rise far beyond the fail limits.
        CBench b;
        std::string error;
        ASSERT_TRUE(b.board.Control("leak 0.002", b.now, error)) << error;
        SLeakPhases r = RunLeakPhases(b);
        EXPECT_GT(r.r2[0], 14.1);
        EXPECT_GT(r.r4, 14.1);
        EXPECT_GT(r.r2[1], 0.301);  // row 3: the sample side rises above the balance side
    }
}

}  // namespace
}  // namespace qvx::sim::test
