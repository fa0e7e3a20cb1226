// Calibrations started over the link, with qvx_app and the simulated analyzer as real processes:
// the simulator is given transducer constants that differ from the nominal ones, and the
// calibration record the controller reports afterwards must hold them, dated now.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <set>
#include <string>

#include "analyzer_run.h"
#include "link_peer.h"

namespace e2e {
namespace {

Bytes ScaleRequest(uint32_t sample, uint32_t po, float pressure) {
    Bytes b = U32Bytes(sample);
    Bytes p = U32Bytes(po);
    b.insert(b.end(), p.begin(), p.end());
    uint32_t bits = 0;
    static_assert(sizeof bits == sizeof pressure);
    std::memcpy(&bits, &pressure, 4);
    Bytes f = U32Bytes(bits);
    b.insert(b.end(), f.begin(), f.end());
    return b;
}

class CalibrationRun : public AnalyzerRun {
protected:
    // Calibrations are minutes of evacuations and settling on the instrument's clock, measured
    // from averaged readings: a faster clock than the operator tests' shortens them.
    CalibrationRun() { m_clockScale = kCalibrationClockScale; }
    static constexpr int kCalibrationClockScale = 60;

    void StartBoth(const std::string& scenario) {
        ASSERT_NO_FATAL_FAILURE(StartSimulator(scenario));
        tcpPort = PickPort(SOCK_STREAM);
        ASSERT_NO_FATAL_FAILURE(
            StartController({"--tcp-port", std::to_string(tcpPort), "--udp-port",
                             std::to_string(PickPort(SOCK_DGRAM))}));
        // The module's process takes requests once it shows its pressure line (before the link
        // comes up and the panel shows remote operation).
        ASSERT_TRUE(WaitForScreen([](const Screen& s) {
            return s[1].find("P=") != std::string::npos;
        })) << ScreenText(ReadScreen())
            << SimulatorLog();
        ASSERT_TRUE(peer.Connect(tcpPort)) << "no link to the controller";
        bool ready = WaitFor([&] {
            auto r = peer.Request(1, 0, {}, 100, 2000);
            return r && r->size() == 100 && U32(*r, 0) == 1;
        });
        ASSERT_TRUE(ready) << SimulatorLog();
    }
    // Polls the operation state until the calibration has ended (status 2 or 3), answering the
    // console's questions by their status codes: the vacuum level (1) is confirmed, the
    // reference question (2) answered with `reference`. Returns the final status.
    uint32_t RunToEnd(bool reference, int ms) {
        uint32_t status = 0;
        bool confirmed = false, answered = false, running = false;
        bool ended = WaitFor(
            [&] {
                auto op = peer.Request(3, 0, {}, 100, 2000);
                if (!op || op->size() != 100) return false;
                status = U32(*op, 8);
                uint16_t code = U16(*op, 38);
                codesSeen.insert(code);
                if (code == 1 && !confirmed) {
                    peer.Post(3, 2, {});
                    confirmed = true;
                } else if (code == 2 && !answered) {
                    peer.Post(3, 10, U32Bytes(reference ? 1 : 0));
                    answered = true;
                }
                // The start reaches the module after the request: an end counts once the
                // calibration was seen running.
                running = running || status == 1;
                return running && (status == 2 || status == 3);
            },
            ms);
        EXPECT_TRUE(ended) << SimulatorLog();
        peer.Post(3, 4, {});  // done, back to idle
        return status;
    }
    Bytes Calibration() {
        auto r = peer.Request(1, 2, {}, 101);
        EXPECT_TRUE(r && r->size() == 192u);
        return r ? *r : Bytes(192, 0);
    }

    uint16_t tcpPort = 0;
    CLinkPeer peer;
    std::set<uint16_t> codesSeen;  // every status text code that RunToEnd saw
};

TEST_F(CalibrationRun, ScaleFromTheDesktopRecoversTheSimulatedSampleScale) {
    // The tube stands open to the room: the transducer reads 760 mmHg through its true scale.
    ASSERT_NO_FATAL_FAILURE(StartBoth("sample_scale 0.0001263\n"));
    Bytes before = Calibration();
    EXPECT_NEAR(F32(before, 68), 0.0001252f, 1e-9f);
    EXPECT_EQ(U32(before, 76), 0u) << "never scaled";

    const int32_t t0 = static_cast<int32_t>(std::time(nullptr));
    peer.Post(3, 7, ScaleRequest(1, 0, 760.0f));
    EXPECT_EQ(RunToEnd(false, 60000), 2u);
    Bytes after = Calibration();
    EXPECT_NEAR(F32(after, 68) / 0.0001263f, 1.0f, 2e-5f) << F32(after, 68) << SimulatorLog();
    const int32_t dated = static_cast<int32_t>(U32(after, 76));
    EXPECT_GE(dated, t0 - 1);
    EXPECT_LE(dated, static_cast<int32_t>(std::time(nullptr)) + 1);
    EXPECT_EQ(U32(after, 72), 0u) << "the zero was not touched";
}

TEST_F(CalibrationRun, ZeroFromTheDesktopRecoversTheSimulatedZeroAndItsReference) {
    ASSERT_NO_FATAL_FAILURE(StartBoth("sample_zero 887400\n"));
    const int32_t t0 = static_cast<int32_t>(std::time(nullptr));
    // Sample transducer only, kept as the reference offset too.
    Bytes options = U32Bytes(1);
    for (int i = 0; i < 3; ++i) {
        Bytes zero = U32Bytes(0);
        options.insert(options.end(), zero.begin(), zero.end());
    }
    peer.Post(3, 8, options);
    EXPECT_EQ(RunToEnd(true, 120000), 2u);
    Bytes after = Calibration();
    // Within a few counts of noise and of the gas left at a stable vacuum (0.01 mmHg is 80).
    EXPECT_NEAR(static_cast<double>(U32(after, 64)), 887400.0, 120.0);
    const int32_t dated = static_cast<int32_t>(U32(after, 72));
    EXPECT_GE(dated, t0 - 1);
    EXPECT_LE(dated, static_cast<int32_t>(std::time(nullptr)) + 1);
    // The reference offset of the sample transducer (record offsets 168 and 172).
    EXPECT_EQ(U32(after, 168), U32(after, 64));
    EXPECT_EQ(U32(after, 172), U32(after, 72));
}

TEST_F(CalibrationRun, DosingServoFromTheDesktopRecoversTheSimulatedServo) {
    ASSERT_NO_FATAL_FAILURE(StartBoth("servo_factor 130.0\nservo_offset -4600\n"));
    const int32_t t0 = static_cast<int32_t>(std::time(nullptr));
    peer.Post(3, 13, {});
    EXPECT_EQ(RunToEnd(false, 120000), 2u);
    Bytes after = Calibration();
    // The rising pair at 116 (offset) and 120 (factor). The falling pair (124, 128) is measured
    // from 700 down to 100 mmHg, which the simulated reservoir cannot take the sample side to
    // after one evacuation, so it is only checked to have been replaced.
    EXPECT_NEAR(F32(after, 120), 130.0f, 1.3f);
    EXPECT_NEAR(static_cast<double>(static_cast<int32_t>(U32(after, 116))), -4600.0, 60.0);
    EXPECT_NE(F32(after, 128), 132.2f);
    EXPECT_GE(static_cast<int32_t>(U32(after, 132)), t0 - 1);
}

TEST_F(CalibrationRun, BalanceServoFromTheDesktopRecoversTheSimulatedBalanceZero) {
    ASSERT_NO_FATAL_FAILURE(StartBoth("balance_zero 33800\n"));
    const int32_t t0 = static_cast<int32_t>(std::time(nullptr));
    peer.Post(3, 14, {});
    EXPECT_EQ(RunToEnd(false, 170000), 2u);
    Bytes after = Calibration();
    EXPECT_NEAR(static_cast<double>(U32(after, 136)), 33800.0, 3.0);
    EXPECT_GE(static_cast<int32_t>(U32(after, 140)), t0 - 1);
}

TEST_F(CalibrationRun, ZeroOfThePoTransducerRecoversTheSimulatedPoZero) {
    ASSERT_NO_FATAL_FAILURE(StartBoth("po_zero 886000\n"));
    Bytes before = Calibration();
    const int32_t t0 = static_cast<int32_t>(std::time(nullptr));
    // The Po transducer only (the second of the four selections).
    Bytes options;
    for (uint32_t selected : {0u, 1u, 0u, 0u}) {
        Bytes b = U32Bytes(selected);
        options.insert(options.end(), b.begin(), b.end());
    }
    peer.Post(3, 8, options);
    EXPECT_EQ(RunToEnd(false, 120000), 2u);
    Bytes after = Calibration();
    // The Po zero and its date (record offsets 144 and 152); the sample zero stays.
    EXPECT_NEAR(static_cast<double>(U32(after, 144)), 886000.0, 120.0) << SimulatorLog();
    EXPECT_GE(static_cast<int32_t>(U32(after, 152)), t0 - 1);
    EXPECT_EQ(U32(after, 64), U32(before, 64));
}

// The Po transducer's scale, set directly at the room's pressure or matched against the sample
// transducer with gas dosed to both: either way the simulated Po scale comes back.
struct SPoScaleCase {
    const char* name;
    int request;  // the link's calibration request
    Bytes data;
};

class PoScale : public CalibrationRun, public ::testing::WithParamInterface<SPoScaleCase> {};

TEST_P(PoScale, RecoversTheSimulatedPoScale) {
    const SPoScaleCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartBoth("po_scale 0.0001263\n"));
    Bytes before = Calibration();
    EXPECT_NEAR(F32(before, 148), 0.0001252f, 1e-9f);
    const int32_t t0 = static_cast<int32_t>(std::time(nullptr));
    peer.Post(3, c.request, c.data);
    EXPECT_EQ(RunToEnd(false, 170000), 2u);
    Bytes after = Calibration();
    EXPECT_NEAR(F32(after, 148) / 0.0001263f, 1.0f, 1e-3f) << F32(after, 148) << SimulatorLog();
    EXPECT_GE(static_cast<int32_t>(U32(after, 156)), t0 - 1);
    // The sample transducer's scale is the reference, never changed.
    EXPECT_EQ(F32(after, 68), F32(before, 68));
}

INSTANTIATE_TEST_SUITE_P(Calibrations, PoScale,
                         ::testing::Values(SPoScaleCase{"Scale", 7, ScaleRequest(0, 1, 760.0f)},
                                           SPoScaleCase{"Match", 12, {}}),
                         [](const ::testing::TestParamInfo<SPoScaleCase>& info) {
                             return std::string(info.param.name);
                         });

// The quantity-adsorbed transducer calibrated with gas dosed into a reference volume on the sample
// port: the factor (cm3 STP per transducer unit) follows the simulated reservoir's volume, 32.5
// for the nominal 140.54 cm3.
struct SQuantityCase {
    const char* name;
    double reservoirCm3;
};

class QuantityAdsorbed : public CalibrationRun,
                         public ::testing::WithParamInterface<SQuantityCase> {};

Bytes F32Bytes(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    return U32Bytes(bits);
}

TEST_P(QuantityAdsorbed, RecoversTheFactorOfTheSimulatedReservoir) {
    const SQuantityCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartBoth("reservoir_volume " + std::to_string(c.reservoirCm3) + "\n"));
    Control("sample_tube reference 50");
    const int32_t t0 = static_cast<int32_t>(std::time(nullptr));
    Bytes data = F32Bytes(50.0f);
    Bytes evacuation = F32Bytes(0.0f);
    data.insert(data.end(), evacuation.begin(), evacuation.end());
    peer.Post(3, 15, data);
    EXPECT_EQ(RunToEnd(false, 400000), 2u);
    Bytes after = Calibration();
    const double expected = 32.5 * c.reservoirCm3 / 140.54;
    EXPECT_NEAR(F32(after, 84), expected, 0.005 * expected) << F32(after, 84) << SimulatorLog();
    EXPECT_GE(static_cast<int32_t>(U32(after, 96)), t0 - 1);
}

// On an analyzer with the tall elevator the desorption branch follows the adsorption branch: nine
// points let down from 684 to 76 mmHg, fitted to a factor of their own. Both factors are stored,
// each within the module's range, the desorption factor the least-squares slope of its own nine
// points (reference over transducer, worked out here from the points the analyzer reports). The
// simulated module has one true factor for both branches, so the two factors may agree to the six
// digits the module keeps.
TEST_F(CalibrationRun, WithTheTallElevatorTheQuantityCalibrationFitsBothBranches) {
    ASSERT_NO_FATAL_FAILURE(StartBoth("tall_elevator yes\n"));
    Control("sample_tube reference 50");
    const int32_t t0 = static_cast<int32_t>(std::time(nullptr));
    Bytes data = F32Bytes(50.0f);
    Bytes evacuation = F32Bytes(0.0f);
    data.insert(data.end(), evacuation.begin(), evacuation.end());
    peer.Post(3, 15, data);
    EXPECT_EQ(RunToEnd(false, 600000), 2u) << SimulatorLog();
    // The branches the desktop fits (operation request 17, reply 102): ten adsorption points and
    // nine desorption points, the desorption pressures falling (their reference values are
    // p x V / 760 x the adsorption factor).
    auto branches = peer.Request(3, 17, {}, 102);
    ASSERT_TRUE(branches && branches->size() == 168u);
    EXPECT_EQ(U16(*branches, 0), 10);
    ASSERT_EQ(U16(*branches, 84), 9) << SimulatorLog();
    for (size_t k = 1; k < 9; ++k)
        EXPECT_LT(F32(*branches, 84 + 44 + 4 * k), F32(*branches, 84 + 44 + 4 * (k - 1))) << k;
    double mx = 0.0, my = 0.0;
    for (size_t k = 0; k < 9; ++k) {
        mx += F32(*branches, 84 + 4 + 4 * k) / 9.0;
        my += F32(*branches, 84 + 44 + 4 * k) / 9.0;
    }
    double sxx = 0.0, sxy = 0.0;
    for (size_t k = 0; k < 9; ++k) {
        const double dx = F32(*branches, 84 + 4 + 4 * k) - mx;
        sxx += dx * dx;
        sxy += dx * (F32(*branches, 84 + 44 + 4 * k) - my);
    }
    ASSERT_GT(sxx, 0.0);
    const double fit = sxy / sxx;
    Bytes after = Calibration();
    const float adsorption = F32(after, 84), desorption = F32(after, 88);
    EXPECT_NEAR(adsorption, 32.5f, 0.005f * 32.5f) << SimulatorLog();
    EXPECT_GE(desorption, 16.25f);
    EXPECT_LE(desorption, 65.0f);
    // The module keeps six digits: the stored factor is the fit to within the last of them.
    EXPECT_NEAR(desorption, fit, 1e-4) << "adsorption factor " << adsorption;
    EXPECT_GE(static_cast<int32_t>(U32(after, 96)), t0 - 1);
}

// A leak on the sample port: the closed sample side gains pressure during the calibration's leak
// test, which fails it before any gas is dosed; the stored factor stays as it was.
TEST_F(CalibrationRun, ALeakFailsTheQuantityAdsorbedCalibrationAtItsLeakTest) {
    ASSERT_NO_FATAL_FAILURE(StartBoth("leak 0.5\n"));
    Control("sample_tube reference 50");
    Bytes before = Calibration();
    Bytes data = F32Bytes(50.0f);
    Bytes evacuation = F32Bytes(0.0f);
    data.insert(data.end(), evacuation.begin(), evacuation.end());
    peer.Post(3, 15, data);
    EXPECT_EQ(RunToEnd(false, 200000), 3u) << "ended abnormally";
    // The status codes of the desktop's progress line: the leak test's countdown (6) was seen,
    // and neither a reservoir fill with adsorptive (9) nor a dose (3) followed it.
    EXPECT_EQ(codesSeen.count(6), 1u);
    EXPECT_EQ(codesSeen.count(9), 0u);
    EXPECT_EQ(codesSeen.count(3), 0u);
    Bytes after = Calibration();
    EXPECT_EQ(F32(after, 84), F32(before, 84));
    EXPECT_EQ(U32(after, 96), U32(before, 96)) << "not dated";
}

INSTANTIATE_TEST_SUITE_P(Calibrations, QuantityAdsorbed,
                         ::testing::Values(SQuantityCase{"NominalReservoir", 140.54},
                                           SQuantityCase{"LargerReservoir", 160.0}),
                         [](const ::testing::TestParamInfo<SQuantityCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace e2e
