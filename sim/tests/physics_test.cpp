// What the controller's sequences wait for must happen on a healthy simulated module, within
// the sequences' own limits: evacuation, dosing, equilibrium of the quantity reading, the Po
// tube, the elevator. Each fault switch must show the symptom the controller watches for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "sim/tests/sim_test_util.h"

namespace qvx::sim::test {
namespace {

// The restricted evacuation: the servo lowers the sample pressure from where it is at the
// given rate (mmHg per minute); returns the seconds until the threshold, or -1.
double RestrictedEvacuation(CBench& b, double rate) {
    b.Valves({3, 4, 0});
    b.Wait(15);
    double p0 = b.Sample();
    double r = rate / 60.0;
    double threshold = r <= 25.0 ? 10.0 : 50.0;
    double target = p0;
    b.Balance(true, 0.0);
    b.Servo(true, 1, target);
    for (int j = 1; j <= 5 * 2000; ++j) {
        if (b.Sample() <= threshold) return j / 5.0;
        if (j % 5 == 0) {
            target = std::max(0.0, target - r);
            b.ServoTarget(target);
        }
        b.Wait(0.2);
    }
    return -1.0;
}

TEST(Physics, EvacuationReachesItsThresholdsWithinTheirLimitsAndIsStable) {
    for (double rate : {60.0, 1000.0}) {
        CBench b;
        double p0 = 760.0;
        double r = rate / 60.0;
        double threshold = r <= 25.0 ? 10.0 : 50.0;
        double limit = std::trunc((p0 - threshold) / r) + 300.0;
        double restricted = RestrictedEvacuation(b, rate);
        EXPECT_GT(restricted, 0.0) << rate;
        EXPECT_LT(restricted, limit) << rate;

        b.Valves({3, 4, 0, 5, 6});
        b.Servo(false, 1, 0.0);
        double unrestricted = b.WaitUntil([&] { return b.Sample() <= 5.0; }, 180.0);
        EXPECT_GE(unrestricted, 0.0) << rate;

        // Thirty readings 0.2 s apart: the oldest minus the newest must come to 0.1 or less.
        std::deque<double> ring;
        bool stable = false;
        for (int i = 0; i < 600 && !stable; ++i) {
            ring.push_back(b.Sample());
            if (ring.size() > 30) ring.pop_front();
            stable = ring.size() == 30 && ring.front() - ring.back() <= 0.1;
            b.Wait(0.2);
        }
        EXPECT_TRUE(stable) << rate;
        b.Wait(60);  // the timed evacuation before the zero
        EXPECT_LT(b.Sample(), 0.01);
    }
}

TEST(Physics, DosingComesWithinFiveOfTheTargetWellInsideTheLimit) {
    SScenario s;
    s.betAreaM2PerG = 300.0;  // a strongly adsorbing sample slows the approach most
    s.sampleMassG = 0.5;
    CBench b(s);
    b.EvacuateAll(30);
    b.RaiseDewar();
    b.FillReservoirs(1);
    for (double target : {20.0, 150.0, 500.0, 760.0}) {
        b.Servo(true, 0, target);
        // The controller checks the reservoirs once a second while it doses.
        double seconds = b.WaitUntil(
            [&] {
                if (b.Quantity() >= 95.0) {
                    b.FillReservoirs(1);
                    b.Servo(true, 0, target);
                }
                return b.Sample() >= target - 5.0;
            },
            180.0);
        EXPECT_GE(seconds, 0.0) << target;
        EXPECT_LT(seconds, 90.0) << target;
    }
}

TEST(Physics, QuantityReadingSettlesToTheControllersCriterion) {
    SScenario s;
    s.mesoporeVolumeCm3PerG = 0.3;
    s.microporeVolumeCm3PerG = 0.05;
    CBench b(s);
    b.EvacuateAll(30);
    b.RaiseDewar();
    b.FillReservoirs(1);
    b.Balance(true, 0.0);
    for (double target : {0.01, 0.4, 0.75}) {
        b.Servo(true, 0, target * s.bathPoMmHg);
        double q = b.SettleQuantity(5.0, 1800.0);
        EXPECT_FALSE(std::isnan(q)) << target;
        if (q > 80.0) b.FillReservoirs(1);
    }
}

// The Po tube is filled through the adsorptive valve: one 600-ms pulse, then 40-ms pulses every
// 24 steps, each ten of which must gain 100 mmHg, until 1,400 mmHg.
TEST(Physics, PoTubeFillsTo1400ByShortPulses) {
    CBench b;
    b.EvacuateAll(30);
    b.Valves({5, 6, 7});
    b.Wait(5);
    b.poZero = b.GetHex("GTO") - std::trunc(b.Sample() / kPressureScale);
    b.Valves({7});
    auto pulse = [&](int ms) {
        char line[64];
        uint32_t closed = b.word;
        uint32_t open = closed | (1u << kValveBit[1]);
        std::snprintf(line, sizeof line, "0DOP%05X,1,%d,%05X;", open, ms, closed);
        b.Send(line);
    };
    pulse(600);
    double reference = b.Po();
    int pulses = 0;
    int count = 0;
    for (int k = 0; b.Po() < 1400.0; ++k) {
        ASSERT_LT(pulses, 300) << "Po tube never filled";
        if (count > 9) {
            double p = b.Po();
            ASSERT_GE(p, reference + 100.0) << "fill timeout after " << pulses << " pulses";
            reference = p;
            count = 0;
        }
        pulse(40);
        ++pulses;
        ++count;
        b.Wait(k == 0 ? 0.2 : 24 * 0.2);
    }
    EXPECT_GE(b.Po(), 1400.0);
}

// With the bath up, the Po tube's gas condenses and its pressure settles at the saturation
// pressure; two readings after two pulses agree within 0.15 %.
TEST(Physics, ChargedPoTubeSettlesAtTheBathSaturationPressure) {
    CBench b;
    b.EvacuateAll(30);
    b.Valves({7, 1});
    b.Wait(5);
    b.Valves({});
    b.RaiseDewar();
    b.Wait(120);
    b.Valves({7});
    double previous = 0.0;
    double current = 0.0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        b.Send("0DOP00050,1,40,00010;");  // valve 1 (bit 6) with the Po valve (bit 4)
        b.Wait(120);
        previous = current;
        current = b.Po();
    }
    EXPECT_LE(std::fabs(current - previous) * 100.0 / previous, 0.15);
    EXPECT_NEAR(current, 765.0, 1.0);
}

TEST(Physics, ElevatorTravelTimesAndEndSwitches) {
    struct Case {
        bool tall;
        double minimum;
        double maximum;
    };
    for (const Case c : {Case{false, 10.0, 30.0}, Case{true, 10.0, 78.0}}) {
        SScenario s;
        s.tallElevator = c.tall;
        CBench b(s);
        EXPECT_EQ(b.GetHex("GTH") & (1u << 12), c.tall ? 0u : (1u << 12));
        double up = b.RaiseDewar();
        EXPECT_GT(up, c.minimum);
        EXPECT_LT(up, c.maximum);
        // Arrived: the module reports the top switch and no more motion, though the raise bit
        // is still commanded.
        EXPECT_EQ(b.GetHex("GTH") & 0xF00u, 1u << 10);
        b.SetWord((b.word & ~(1u << 8)) | (1u << 9));
        b.Wait(5);
        EXPECT_EQ(b.GetHex("GTH") & 0xF00u, 1u << 9);
        b.SetWord(b.word & ~(1u << 9));  // stopped between the ends: no switch
        EXPECT_EQ(b.GetHex("GTH") & 0xF00u, 0u);
        b.SetWord(b.word | (1u << 9));
        EXPECT_GE(b.WaitUntil([&] { return (b.GetHex("GTH") & (1u << 11)) != 0; }, 90.0), 0.0);
    }
}

TEST(Physics, LoweringTheBathGivesTheAdsorbedGasBack) {
    CBench b;
    b.EvacuateAll(30);
    b.RaiseDewar();
    b.FillReservoirs(1);
    b.Servo(true, 0, 100.0);
    b.Wait(300);
    b.Servo(false, 0, 0.0);
    double cold = b.Sample();
    b.SetWord((b.word & ~(1u << 8)) | (1u << 9));
    b.Wait(120);
    EXPECT_GT(b.Sample(), cold + 50.0);
    EXPECT_NEAR(b.board.Model().AdsorbedCm3Stp(), 0.0, 0.01);
}

TEST(Physics, SampleTubeAboveSaturationCondensesAndSettlesAtPo) {
    CBench b;
    b.EvacuateAll(30);
    b.RaiseDewar();
    b.FillReservoirs(1);
    b.Servo(true, 0, 0.97 * 765.0);  // the approach, as the sample-tube Po measurement makes it
    b.HoldWithReservoirChecks(0.97 * 765.0, 900);
    b.FillReservoirs(1);
    b.Servo(true, 0, 785.0);
    b.Wait(60);
    double q1 = b.Quantity();
    b.Wait(10);
    EXPECT_GT(b.Quantity() - q1, 0.6);  // gas keeps going in: it condenses
    b.Servo(false, 0, 0.0);
    b.Wait(60);
    EXPECT_NEAR(b.Sample(), 765.0, 0.5);
}

TEST(Faults, LeakRaisesTheClosedSampleTubesPressure) {
    for (double leak : {0.0, 0.5}) {
        SScenario s;
        s.leakCm3StpPerMin = leak;
        CBench b(s);
        b.EvacuateAll(30);
        double p0 = b.Sample();
        b.Wait(300);
        double rise = b.Sample() - p0;
        if (leak == 0.0)
            EXPECT_LT(rise, 0.01);
        else
            EXPECT_GT(rise, 10.0);
    }
}

TEST(Faults, StuckValveIsReportedInItsStuckState) {
    SScenario s;
    s.stuckValve = 4;  // valve 4-s
    s.stuckValveOpen = false;
    CBench b(s);
    b.Valves({0, 3, 4});
    uint32_t reported = b.GetHex("GTH");
    EXPECT_NE(reported & (1u << kValveBit[0]), 0u);
    EXPECT_NE(reported & (1u << kValveBit[3]), 0u);
    EXPECT_EQ(reported & (1u << kValveBit[4]), 0u);
}

TEST(Faults, StuckServoNeverDoses) {
    SScenario s;
    s.servoStuck = true;
    CBench b(s);
    b.EvacuateAll(30);
    b.FillReservoirs(1);
    b.Servo(true, 0, 200.0);
    EXPECT_LT(b.WaitUntil([&] { return b.Sample() >= 195.0; }, 180.0), 0.0);
    EXPECT_EQ(b.Get("GTT").size(), 4u);  // the module still answers
}

TEST(Faults, TransducerOutOfRangeReportsTheConvertersLimit) {
    struct Case {
        ETransducer which;
        bool over;
        const char* cmd;
        const char* value;
    };
    const Case cases[] = {{ETransducer::Sample, true, "GTP", "FFFFFF"},
                          {ETransducer::Po, false, "GTO", "000000"},
                          {ETransducer::ReservoirDifferential, false, "GRP", "000000"},
                          {ETransducer::Temperature, true, "GRT", "FFFFFF"},
                          {ETransducer::PortDifferential, true, "GTD", "FFFFFF"}};
    for (const auto& c : cases) {
        SScenario s;
        s.transducerFault = true;
        s.faultTransducer = c.which;
        s.faultOverRange = c.over;
        CBench b(s);
        EXPECT_EQ(b.Get(c.cmd), c.value) << c.cmd;
        EXPECT_NE(b.Get("GTS"), "");
    }
}

TEST(Physics, NoiseFollowsTheScenariosSeed) {
    SScenario other;
    other.seed = 2;
    CBench a;
    CBench b;
    CBench c(other);
    int differ = 0;
    for (int i = 0; i < 20; ++i) {
        std::string reading = a.Get("GTP");
        EXPECT_EQ(reading, b.Get("GTP"));
        differ += reading != c.Get("GTP");
    }
    EXPECT_GT(differ, 10);
}

}  // namespace
}  // namespace qvx::sim::test

namespace qvx::sim::test {
namespace {

// The quantity-adsorbed calibration doses a reference volume on the sample port to ten
// pressures, with the balance servo holding the balance side level as the evacuation before it
// leaves it, and fits the gas in the chamber (p x V / 760) against the reservoir transducer. The
// factor it finds must be the one with which the module reads true cm3 STP (the reset factor of
// a nominal module), so that storing it leaves every later quantity true.
TEST(Physics, ReferenceVolumeCalibrationFindsTheFactorThatReadsTrueQuantities) {
    for (double volume : {25.0, 50.0}) {
        CBench b;
        std::string error;
        ASSERT_TRUE(
            b.board.Control("sample_tube reference " + std::to_string(volume), b.now, error))
            << error;
        b.EvacuateAll(60);
        b.FillReservoirs(1);
        b.Balance(true, 0.0);
        const double c0 = b.GetHex("GRP");
        std::vector<double> t, v;
        for (int k = 1; k <= 10; ++k) {
            double target = k * 76.0;
            b.Servo(true, 0, target);
            ASSERT_TRUE(b.DoseTo(target)) << volume << " " << target;
            b.Wait(30);
            double p = b.Sample();
            double c = b.GetHex("GRP");
            double r = b.GetHex("GRT");
            t.push_back((c - c0) / (r - 520000.0));
            v.push_back(p * volume / 760.0);
        }
        EXPECT_EQ(b.lastRefillCarry, 0.0) << "one filling of the reservoirs must do";
        double sxx = 0, sxy = 0, sx = 0, sy = 0;
        for (size_t i = 0; i < t.size(); ++i) {
            sx += t[i];
            sy += v[i];
            sxx += t[i] * t[i];
            sxy += t[i] * v[i];
        }
        double n = static_cast<double>(t.size());
        double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
        double intercept = (sy - slope * sx) / n;
        if (std::getenv("SIM_SHOW_ROWS")) std::printf("reference %g: factor %.4f\n", volume, slope);
        EXPECT_NEAR(slope, 32.5, 32.5 * 0.005) << volume;
        EXPECT_NEAR(intercept, 0.0, 0.02) << volume;
        for (size_t i = 0; i < t.size(); ++i)
            EXPECT_NEAR(v[i], slope * t[i] + intercept, 0.01) << volume << " " << i;
    }
}

}  // namespace
}  // namespace qvx::sim::test

namespace qvx::sim::test {
namespace {

// Nitrogen in the bath is denser than an ideal gas by 6.58e-5 per mmHg; helium and warm gas are
// ideal. Balance port: 10 cm3 at 25 deg C and 6 cm3 at 77.35 K hold, per mmHg of ideal gas,
// 273.15 / 760 x (10 / 298.15 + 6 / 77.35) = 0.0120549 + 0.0278794 = 0.0399343 cm3 STP; at
// 200 mmHg of nitrogen the cold part holds 1 + 6.58e-5 x 200 = 1.01316 times its ideal gas.
TEST(Physics, NitrogenInTheBathIsNonIdealAndHeliumIsNot) {
    CPhysicalModel m{SScenario()};
    m.SetElevatorMotor(1);
    m.AdvanceTo(40.0);
    ASSERT_TRUE(m.ElevatorAtTop());
    ASSERT_NEAR(m.Immersion(), 1.0, 1e-12);
    const double warm = 273.15 / 760.0 * 10.0 / 298.15;
    const double cold = 273.15 / 760.0 * 6.0 / 77.35;
    m.SetGas(kBalancePort, 200.0, 0.0);
    EXPECT_NEAR(m.Amount(kBalancePort), 200.0 * (warm + cold * (1.0 + 6.58e-5 * 200.0)), 1e-9);
    EXPECT_NEAR(m.Pressure(kBalancePort), 200.0, 1e-9);
    m.SetGas(kBalancePort, 200.0, 1.0);
    EXPECT_NEAR(m.Amount(kBalancePort), 200.0 * (warm + cold), 1e-9);
    EXPECT_NEAR(m.Pressure(kBalancePort), 200.0, 1e-9);

    // Out of the bath nitrogen is ideal too.
    CPhysicalModel warmModel{SScenario()};
    warmModel.SetGas(kBalancePort, 200.0, 0.0);
    EXPECT_NEAR(warmModel.Amount(kBalancePort), 200.0 * 273.15 / 760.0 * 16.0 / 298.15, 1e-9);
}

// The analyzer's volume correction is the sample side's extra empty-tube gas per 760 mmHg: a
// sample tube of 9 cm3 in the bath against a balance tube of 6 cm3 gives 3 x 273.15 / 77.35.
TEST(Scenario, TheVolumeCorrectionComesFromTheTubes) {
    SScenario s;
    EXPECT_NEAR(VolumeCorrection(s), 0.0, 1e-12);
    std::string error;
    ASSERT_TRUE(ParseScenario("sample_cold_volume 9\nnonideality 0\n", s, error)) << error;
    EXPECT_NEAR(VolumeCorrection(s), 3.0 * 273.15 / 77.35, 1e-9);
    EXPECT_EQ(s.nonIdealityPerMmHg, 0.0);
}

}  // namespace
}  // namespace qvx::sim::test
