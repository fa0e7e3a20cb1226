// The module chain protocol, the status filter and the command pipe, against a module at the far
// end of a pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "controller/am_chain.h"
#include "controller/am_control.h"
#include "controller/am_ipc_interface.h"
#include "controller/io_serial.h"
#include "controller/msc1211.h"
#include "fakes.h"
#include "linklib/tmtimer.h"
#include "platform/board/clock.h"

namespace {

// Device time-outs shrink to their floor (one second, which the far end's thread answers within
// even on a loaded machine) and busy waits take no time.
class ChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        qvx::board::SetClockScale(1000.0);
        CIOSerial::SetMinimumWaitUs(1000000);
    }
    void TearDown() override {
        qvx::board::SetClockScale(1.0);
        CIOSerial::SetMinimumWaitUs(200000);
    }
    CTimeManualClock m_clock;
    CTimeScopedClock m_scoped{m_clock};
};

struct Rig {
    explicit Rig(std::function<std::string(const std::string&)> reply)
        : far(ChainResponder(std::move(reply), &lines, &mutex)),
          port(far.SlavePath().c_str()),
          programmer(port, "", 0),
          chain(programmer, 0) {}
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
    std::vector<std::string> lines;
    std::mutex mutex;
    CFarEnd far;
    CIOSerial port;
    CMSC1211 programmer;
    CAMChain chain;
};

TEST_F(ChainTest, SetCommandsWriteTheirLines) {
    Rig rig([](const std::string&) { return std::string(); });
    SOperation op;
    op.ulFirstWord = 0x00020;
    op.ulKind = '1';
    op.ulDurationMs = 40;
    op.ulSecondWord = 0x00000;
    SReferenceCalibration ref;
    ref.alZero[0] = -5;
    ref.alTime[3] = 99;
    rig.chain.SetHardwareState(0, 0x1A2B3);
    rig.chain.SetSampleServoTarget(0, 0xABC);
    rig.chain.SetBalanceServoTarget(0, 0x18340);  // only 16 bits travel
    rig.chain.SetLED(0, CComManualTypes::eLEDOff);
    rig.chain.SetLED(0, CComManualTypes::eLEDBlink);
    rig.chain.SetSpareValvesState(0, 0x3);
    rig.chain.SetSerialNumber(0, "1234");
    rig.chain.DoOperation(0, op);
    rig.chain.AveragePressures(0, true);
    rig.chain.CancelOperation(0);
    rig.chain.SetReferenceOffsets(0, ref);
    rig.chain.SetHardwareState(1, 0x10000);
    rig.chain.ResetChain();
    std::string expect = std::string("0STH1A2B3;0STT0ABC;0STB8340;0STL;0STL") + '\x02' +
                         ";0SSV3;0SSN1234;0DOP00020,1,40,00000;0AVG1;0CAN;0SRF-5,0,0,0,0,0,0,99;"
                         "1STH10000;&";
    WaitUntil([&] { return rig.far.Received().size() >= expect.size(); });
    EXPECT_EQ(rig.far.Received(), expect);
}

TEST_F(ChainTest, GetRepliesAreParsedFromTheirLetters) {
    struct Case {
        const char* reply;
        bool ok;
        unsigned long value;
    } cases[] = {
        {"0GTP00FF10;", true, 0xFF10},
        {";0GTP00ff10;", true, 0xFF10},  // a stray terminator before the reply is skipped
        {"0GTPABCDEF;", true, 0xABCDEF},
        {"0GTP00FF1;", false, 0},   // a digit short
        {"0GTP00FG10;", false, 0},  // not hex
        {"0GTD123456;", false, 0},  // the wrong letters
        {"", false, 0},             // no answer
    };
    for (const auto& c : cases) {
        std::string reply = c.reply;
        Rig rig([reply](const std::string& line) { return line == "0GTP;" ? reply : ""; });
        unsigned long value = 77;
        EXPECT_EQ(rig.chain.GetSamplePortPressure(0, value), c.ok) << c.reply;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.reply;
        }
    }
}

TEST_F(ChainTest, StatusSerialAndLedReplies) {
    Rig rig([](const std::string& line) -> std::string {
        if (line == "0GTS;") return "0GTS;";
        if (line == "0GSN;") return "0GSN123456;";
        if (line == "0GTL;") return std::string("0GTL") + '\x02' + ";";
        return "";
    });
    CAMChain::EStatus st = CAMChain::eIdle;
    ASSERT_TRUE(rig.chain.GetStatus(0, st));
    EXPECT_EQ(st, 0);  // nothing after the letters
    char serial[8];
    ASSERT_TRUE(rig.chain.GetSerialNumber(0, serial, sizeof serial));
    EXPECT_STREQ(serial, "12345");  // at most five characters taken
    CComManualTypes::ELEDState led;
    ASSERT_TRUE(rig.chain.GetLED(0, led));
    EXPECT_EQ(led, CComManualTypes::eLEDBlink);
}

TEST_F(ChainTest, QueryTellsTheApplicationAndKeepsTheModelName) {
    struct Case {
        const char* reply;
        bool ok;
        const char* model;
        bool noReply;
    } cases[] = {{"0QRY6573,1.0;", true, "6573", false},
                 {"0QRY6573,2.0;", false, "6573", false},
                 {"0QRY9999,1.0;", false, "9999", false},
                 {"", false, "", true}};
    for (const auto& c : cases) {
        std::string reply = c.reply;
        Rig rig([reply](const std::string& line) { return line == "0QRY;" ? reply : ""; });
        EXPECT_EQ(rig.chain.Query(0), c.ok) << c.reply;
        EXPECT_EQ(rig.chain.ModelName(), c.model) << c.reply;
        EXPECT_EQ(rig.chain.NoReply(), c.noReply) << c.reply;
    }
}

TEST_F(ChainTest, CalibrationRoundTripsThroughItsText) {
    SCalibrationARM c;
    c.lResDiffZero = 3123456;
    c.dQuantityFactorBelow = 31.25;
    c.dSampleScale = 0.00012345;
    c.lServoFallOffset = -4711;
    c.lBalanceZeroTime = 1700000000;
    SCalibrationARM back;
    back.lSampleZero = 1;
    ASSERT_TRUE(CAMChain::ParseCalibration(CAMChain::FormatCalibration(c).c_str(), back));
    EXPECT_EQ(back, c);
    EXPECT_EQ(CAMChain::FormatCalibration(SCalibrationARM()),
              "3200000,0,32.5,32.5,0,887000,0,0.0001252,0,887000,0,0.0001252,0,9469000,0,50,760,"
              "132.2,-4700,132.2,-4700,0,33600,0");
    // Damaged texts are refused whole and leave the record as it was.
    SCalibrationARM keep;
    for (const char* bad : {"", "1,2,3",
                            "3200000,0,32.5,x,0,887000,0,0.0001252,0,887000,0,0.0001252,0,9469000,"
                            "0,50,760,132.2,-4700,132.2,-4700,0,33600,0",
                            "99999999999,0,32.5,32.5,0,887000,0,0.0001252,0,887000,0,0.0001252,0,"
                            "9469000,0,50,760,132.2,-4700,132.2,-4700,0,33600,0"}) {
        EXPECT_FALSE(CAMChain::ParseCalibration(bad, keep)) << bad;
        EXPECT_EQ(keep, SCalibrationARM()) << bad;
    }
}

// Every servo target divides by the servo factor of its direction: a module that reports 0
// there must not have its record taken, in either layout or either direction.
TEST_F(ChainTest, CalibrationWithAServoFactorOfZeroIsRefused) {
    const SCalibrationARM good;
    for (const char* zero : {"0", "-0", "0.0", "0e5"}) {
        std::string riseText = CAMChain::FormatCalibration(good);
        std::string fallText = riseText;
        // The factors are the 18th and 20th values of the text ("132.2" both).
        size_t first = riseText.find(",132.2,");
        ASSERT_NE(first, std::string::npos);
        riseText.replace(first + 1, 5, zero);
        size_t second = fallText.find(",132.2,", first + 1);
        ASSERT_NE(second, std::string::npos);
        fallText.replace(second + 1, 5, zero);
        SCalibrationARM keep;
        keep.lSampleZero = 123;
        const SCalibrationARM before = keep;
        EXPECT_FALSE(CAMChain::ParseCalibration(riseText.c_str(), keep)) << riseText;
        EXPECT_FALSE(CAMChain::ParseCalibration(fallText.c_str(), keep)) << fallText;
        EXPECT_EQ(keep, before) << zero;
        // The older layout (without the fourth value) is checked the same way.
        std::string old = riseText;
        old.erase(old.find(",32.5,") + 1, 5);
        EXPECT_FALSE(CAMChain::ParseCalibration23(old.c_str(), keep)) << old;
        EXPECT_EQ(keep, before) << zero;
    }
    // Over the chain: the reply is refused, nothing is sent back, the caller keeps its record.
    std::string reply = CAMChain::FormatCalibration(good);
    reply.replace(reply.find(",132.2,") + 1, 5, "0");
    Rig rig([reply](const std::string& line) {
        return line == "0GCD;" ? "0GCD" + reply + ";" : std::string();
    });
    SCalibrationARM c;
    c.lBalanceZero = 33000;
    EXPECT_FALSE(rig.chain.GetCalibrationData(0, c));
    EXPECT_EQ(c.lBalanceZero, 33000);
    EXPECT_EQ(rig.far.Received().find("SCD"), std::string::npos);
}

// The status and LED bytes come from the module as they are: a byte that is none of their values
// fails the get (the caller keeps its value) instead of being taken as an enumeration value.
TEST_F(ChainTest, StatusAndLedBytesOutsideTheirValuesFailTheGet) {
    for (char bad : {'Z', '\x01', '\xC8', '\xFF'}) {
        Rig rig([bad](const std::string& line) -> std::string {
            if (line == "0GTS;" || line == "0GTL;") return line.substr(0, 4) + bad + ";";
            return "";
        });
        CAMChain::EStatus st = CAMChain::eActive;
        EXPECT_FALSE(rig.chain.GetStatus(0, st)) << int(bad);
        EXPECT_EQ(st, CAMChain::eActive);
        if (bad == '\x01') continue;  // 1 is the LED's "on"
        CComManualTypes::ELEDState led = CComManualTypes::eLEDBlink;
        EXPECT_FALSE(rig.chain.GetLED(0, led)) << int(bad);
        EXPECT_EQ(led, CComManualTypes::eLEDBlink);
    }
    Rig rig([](const std::string& line) -> std::string {
        if (line == "0GTS;") return "0GTSA;";
        if (line == "0GTL;") return "0GTL;";
        return "";
    });
    CAMChain::EStatus st = CAMChain::eStatusNone;
    ASSERT_TRUE(rig.chain.GetStatus(0, st));
    EXPECT_EQ(st, CAMChain::eActive);
    CComManualTypes::ELEDState led = CComManualTypes::eLEDBlink;
    ASSERT_TRUE(rig.chain.GetLED(0, led));
    EXPECT_EQ(led, CComManualTypes::eLEDOff);
}

TEST_F(ChainTest, OlderCalibrationFormIsReadAndWrittenBackInTheCurrentForm) {
    const std::string old23 =
        "3100000,5,30.5,6,887001,7,0.0001251,8,887002,9,0.0001253,10,9469001,11,51,761,132.3,"
        "-4701,132.4,-4702,12,33601,13";
    Rig rig([old23](const std::string& line) {
        return line == "0GCD;" ? "0GCD" + old23 + ";" : std::string();
    });
    SCalibrationARM c;
    ASSERT_TRUE(rig.chain.GetCalibrationData(0, c));
    EXPECT_EQ(c.lResDiffZero, 3100000);
    EXPECT_EQ(c.dQuantityFactorAbove, 30.5);
    EXPECT_EQ(c.dQuantityFactorBelow, 30.5);
    EXPECT_EQ(c.lQuantityTime, 6);
    EXPECT_EQ(c.lBalanceZeroTime, 13);
    const std::string written = "0SCD" + CAMChain::FormatCalibration(c) + ";";
    EXPECT_TRUE(WaitUntil([&] { return rig.far.Received().find(written) != std::string::npos; }))
        << rig.far.Received();
}

TEST_F(ChainTest, ReferenceOffsetsNeedAllEightValues) {
    Rig rig([](const std::string& line) -> std::string {
        return line == "0GRF;" ? "0GRF1,2,3,4,5,6,7;" : "";
    });
    SReferenceCalibration r;
    EXPECT_FALSE(rig.chain.GetReferenceOffsets(0, r));
    SReferenceCalibration parsed;
    ASSERT_TRUE(CAMChain::ParseReference("1,2,3,4,5,6,7,8", parsed));
    EXPECT_EQ(parsed.alZero[1], 3);
    EXPECT_EQ(parsed.alTime[3], 8);
}

TEST(StatusFilter, SmallStepsAreSmoothedLargeOnesTaken) {
    struct Case {
        long previous, reading, expected;
    } cases[] = {{1000, 1400, 1025}, {1000, 1600, 1600},         {1000, 990, 999},
                 {1000, 1499, 1031}, {1000, 1500, 1500},         {1000, 501, 968},
                 {1000, 500, 500},   {1000, 1000, 1000},         {1000, 984, 999},
                 {1000, 983, 998},   {0, 0xFFFFFFF0, 0xFFFFFFFF}};
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<uint32_t>(Filter(c.previous, c.reading)),
                  static_cast<uint32_t>(c.expected))
            << c.previous << " " << c.reading;
    }
}

// The chain process's end of the command pipe, with its module on a pseudo-terminal.
class IpcTest : public ChainTest {
protected:
    void SetUp() override {
        ChainTest::SetUp();
        // These modules fall silent for whole refresh rounds of timed-out queries: a shorter
        // floor (twice the earlier one) keeps the tests short.
        CIOSerial::SetMinimumWaitUs(200000);
        ASSERT_TRUE(MakeOwnedCommandPipe(m_pipe));
    }
    OwnedPipe m_pipe;
};

TEST_F(IpcTest, ConstructionFillsTheSegmentAndOpensIt) {
    Rig rig(HealthyModuleReply);
    SAMStatus status;
    status.cSemaphore.Obtain();  // as main leaves it
    CAMIPCInterface ipc(0, m_pipe[0].get(), status, rig.chain);
    EXPECT_TRUE(ipc.IsPresent());
    EXPECT_EQ(status.cSemaphore.GetValue(), 1);
    EXPECT_STREQ(status.d.szSerial, "1234");
    EXPECT_EQ(status.d.ulStatus, kModuleStatusIdle);
    EXPECT_EQ(status.d.ulHardware, 0x1F000u);
    EXPECT_EQ(status.d.ulSampleRaw, 0x0F0F58u);
    EXPECT_EQ(status.d.ulBalanceServoTarget, 33600u);
    EXPECT_EQ(status.d.sReference.alZero[0], 1);
    EXPECT_EQ(status.d.sCalibration, SCalibrationARM());
}

TEST_F(IpcTest, AbsentModuleIsMarkedAndTheSegmentOpened) {
    Rig rig([](const std::string&) { return std::string(); });
    SAMStatus status;
    status.cSemaphore.Obtain();
    CAMIPCInterface ipc(0, m_pipe[0].get(), status, rig.chain);
    EXPECT_FALSE(ipc.IsPresent());
    EXPECT_EQ(status.d.ulPresence, eAbsent);
    EXPECT_EQ(status.cSemaphore.GetValue(), 1);
}

TEST_F(IpcTest, CommandPipeStaysInStepWhateverArrives) {
    Rig rig(HealthyModuleReply);
    SAMStatus status;
    status.cSemaphore.Obtain();
    CAMIPCInterface ipc(0, m_pipe[0].get(), status, rig.chain);
    STaskUIShared shared;
    CAMControl control(0, m_pipe[1].get(), status, shared, false);

    auto serve = [&]() {
        fd_set r, w, e;
        FD_ZERO(&r);
        FD_ZERO(&w);
        FD_ZERO(&e);
        ipc.InitFDSet(&r, &w, &e);
        timeval tv{0, 0};
        if (select(m_pipe[0].get() + 1, &r, &w, &e, &tv) > 0) ipc.CheckFDActivity(&r, &w, &e);
    };
    auto rawWrite = [&](std::vector<uint8_t> bytes) {
        ASSERT_EQ(write(m_pipe[1].get(), bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    };
    // An unknown code, a short payload and an oversized one, each followed by a good command.
    rawWrite({47, 0, 0, 0, 1, 2, 3, 4});
    rawWrite({59, 0, 0, 0});
    rawWrite({50, 0, 0, 0, 0x21});                        // 1 byte of a 4-byte payload
    rawWrite({48, 0, 0, 0, '1', '2', '3', '4', '5', 0});  // a 5-character serial and its NUL
    control.SetSerialNumber("98765");                     // the writer sends four characters
    control.SetValveState(CComManualTypes::eVacuum, eValveOpen);
    for (int i = 0; i < 6; ++i) serve();
    std::vector<std::string> sets;
    for (const auto& l : rig.Lines()) {
        if (l[1] == 'S') sets.push_back(l);
    }
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0], "0SSN9876;");
    EXPECT_EQ(sets[1], "0STH00020;");
}

// The LED code on the command pipe is a 32-bit number: only 0, 1 and 2 reach the chain.
TEST_F(IpcTest, LedCodeThatIsNoStateIsDropped) {
    Rig rig(HealthyModuleReply);
    SAMStatus status;
    status.cSemaphore.Obtain();
    CAMIPCInterface ipc(0, m_pipe[0].get(), status, rig.chain);
    auto send = [&](std::vector<uint8_t> bytes) {
        ASSERT_EQ(write(m_pipe[1].get(), bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
        fd_set r, w, e;
        FD_ZERO(&r);
        FD_ZERO(&w);
        FD_ZERO(&e);
        ipc.InitFDSet(&r, &w, &e);
        timeval tv{1, 0};
        ASSERT_GT(select(m_pipe[0].get() + 1, &r, &w, &e, &tv), 0);
        ipc.CheckFDActivity(&r, &w, &e);
    };
    send({49, 0, 0, 0, 7, 0, 0, 0});
    send({49, 0, 0, 0, 0, 1, 0, 0});
    send({49, 0, 0, 0, 2, 0, 0, 0});
    std::vector<std::string> leds;
    for (const auto& l : rig.Lines()) {
        if (l.compare(0, 4, "0STL") == 0) leds.push_back(l);
    }
    ASSERT_EQ(leds.size(), 1u);
    EXPECT_EQ(leds[0], std::string("0STL\x02;"));
}

TEST_F(IpcTest, OperationForcesActiveUntilTheModuleReports) {
    Rig rig([](const std::string& line) {
        // The module stays silent on status gets, so the forced value stays visible.
        return line == "0QRY;" ? std::string("0QRY6573,1.0;") : std::string();
    });
    SAMStatus status;
    status.cSemaphore.Obtain();
    CAMIPCInterface ipc(0, m_pipe[0].get(), status, rig.chain);
    status.d.ulStatus = kModuleStatusIdle;
    STaskUIShared shared;
    CAMControl control(0, m_pipe[1].get(), status, shared, false);
    SOperation op;
    op.ulKind = '1';
    op.ulDurationMs = 40;
    control.DoOperation(op, false);
    EXPECT_EQ(status.d.bOperationQueued, 1);
    EXPECT_FALSE(control.IsOperationFinished());
    uint8_t buf[Command::kMaxMessage];
    ssize_t n = read(m_pipe[0].get(), buf, sizeof buf);
    ASSERT_EQ(n, 20);
    EXPECT_TRUE(ipc.HandleMessage(buf, static_cast<size_t>(n)));
    EXPECT_EQ(status.d.ulStatus, kModuleStatusActive);
    EXPECT_EQ(status.d.bOperationQueued, 0);
}

}  // namespace

#include "linklib/qvx_assert.h"

namespace {

TEST_F(ChainTest, SerialPortSettingsAndDeviceNumbers) {
    std::vector<std::pair<int, std::string>> asserts;
    QvxAssertHandler old = SetQvxAssertHandler([&](int level, const char* file, int line) {
        asserts.push_back({level * 1000 + line, file});
    });
    EXPECT_EQ(&CIOSerial::GetDevice(2), &CIOSerial::GetDevice(0));
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_EQ(asserts[0], std::make_pair(10051, std::string("io_serial")));
    SetQvxAssertHandler(old);

    CFarEnd far([](const std::string& p, std::string&) { return p.size(); });
    CIOSerial port(far.SlavePath().c_str());
    termios before{}, after{};
    ASSERT_TRUE(port.SetDataBits(8));
    ASSERT_TRUE(port.GetAttributes(before));
    EXPECT_FALSE(port.SetDataBits(9));
    EXPECT_FALSE(port.SetStopBits(3));
    ASSERT_TRUE(port.GetAttributes(after));
    EXPECT_EQ(before.c_cflag, after.c_cflag);
    EXPECT_FALSE(port.SetParity(static_cast<CIOSerial::EParity>(3)));
    // No answer: false once the (shortened) time-out has passed.
    EXPECT_FALSE(port.ReplyContains("ok", '>'));
}

}  // namespace

namespace {

TEST_F(IpcTest, FailedReadingsKeepTheirOldValuesAndRecover) {
    std::atomic<int> mode{0};  // 0 healthy, 1 garbage for GTP, 2 silent
    Rig rig([&](const std::string& line) -> std::string {
        if (mode == 2) return "";
        if (mode == 1 && line == "0GTP;") return "0GTP12xx56;";
        if (mode == 3 && line == "0GTP;") return "0GTP0F1000;";
        return HealthyModuleReply(line);
    });
    SAMStatus status;
    status.cSemaphore.Obtain();
    CAMIPCInterface ipc(0, m_pipe[0].get(), status, rig.chain);
    ASSERT_EQ(status.d.ulSampleRaw, 0x0F0F58u);
    mode = 1;
    ipc.UpdateSHM();
    EXPECT_EQ(status.d.ulSampleRaw, 0x0F0F58u);
    EXPECT_STREQ(status.d.szSerial, "1234");
    mode = 2;
    ipc.UpdateSHM();
    EXPECT_EQ(status.d.ulStatus, kModuleStatusIdle);
    mode = 3;  // back, with a new reading
    ipc.UpdateSHM();
    EXPECT_EQ(status.d.ulSampleRaw, 0x0F1000u);
    EXPECT_EQ(status.cSemaphore.GetValue(), 1);  // never left held
}

// A module that answers neither its serial number nor its status for three rounds in a row is
// marked as not answering (the rounds before are a missed answer, not yet silence), its last
// readings kept but no longer counted as fresh; it is taken back at its first answer.
TEST_F(IpcTest, AModuleSilentForThreeRoundsIsMarkedAndTakenBackWhenItAnswers) {
    std::atomic<bool> silent{false};
    Rig rig([&](const std::string& line) -> std::string {
        return silent ? std::string() : HealthyModuleReply(line);
    });
    SAMStatus status;
    status.cSemaphore.Obtain();
    CAMIPCInterface ipc(0, m_pipe[0].get(), status, rig.chain);
    CAMStatus reader(status);
    ASSERT_TRUE(reader.Answering());
    const uint32_t fresh = reader.Refreshes();
    ASSERT_GT(fresh, 0u);
    silent = true;
    for (int round = 1; round <= CAMIPCInterface::kSilentRounds; ++round) {
        ipc.UpdateSHM();
        EXPECT_EQ(reader.Answering(), round < CAMIPCInterface::kSilentRounds) << round;
        EXPECT_EQ(reader.Refreshes(), fresh) << round;
    }
    EXPECT_EQ(status.d.ulSampleRaw, 0x0F0F58u) << "the last reading stands";
    silent = false;
    ipc.UpdateSHM();
    EXPECT_TRUE(reader.Answering());
    EXPECT_EQ(reader.Refreshes(), fresh + 1);
    EXPECT_EQ(status.cSemaphore.GetValue(), 1);
}

// A module started anew (a simulator ended and started again) comes up on a new line at the same
// path: the silent chain opens its line again and takes the module back there.
TEST_F(IpcTest, AModuleStartedAnewOnANewLineIsTakenBack) {
    std::vector<std::string> lines;
    std::mutex mutex;
    auto first = std::make_unique<CFarEnd>(ChainResponder(HealthyModuleReply, &lines, &mutex));
    const std::string link = testing::TempDir() + "/qvx_chain_line_" + std::to_string(getpid());
    std::remove(link.c_str());
    ASSERT_EQ(symlink(first->SlavePath().c_str(), link.c_str()), 0);
    CIOSerial port(link.c_str());
    CMSC1211 programmer(port, "", 0);
    CAMChain chain(programmer, 0);
    SAMStatus status;
    status.cSemaphore.Obtain();
    CAMIPCInterface ipc(0, m_pipe[0].get(), status, chain);
    CAMStatus reader(status);
    ASSERT_TRUE(reader.Answering());
    // The module goes, and a new one comes up on a line of its own at the same path.
    first.reset();
    CFarEnd second(ChainResponder(HealthyModuleReply, &lines, &mutex));
    std::remove(link.c_str());
    ASSERT_EQ(symlink(second.SlavePath().c_str(), link.c_str()), 0);
    for (int round = 0; round < CAMIPCInterface::kSilentRounds && reader.Answering(); ++round)
        ipc.UpdateSHM();
    EXPECT_FALSE(reader.Answering());
    const uint32_t before = reader.Refreshes();
    ipc.UpdateSHM();
    EXPECT_TRUE(reader.Answering());
    EXPECT_GT(reader.Refreshes(), before);
    std::remove(link.c_str());
}

}  // namespace

#include <sys/sem.h>

#include <cinttypes>
#include <thread>

namespace {

// A module that reports the hardware word it was last set to, and whose sample pressure moves
// once a valve is opened; `armed` lets the test's hook write to the command pipe when the line
// `at` arrives, before it is answered, as a module process writes while the chain waits.
struct SValveModule {
    std::atomic<unsigned long> hardware{0x1F000};
    std::atomic<bool> armed{false};
    std::string at;
    std::vector<uint8_t> message;
    int pipe = -1;
    std::string Reply(const std::string& line) {
        if (armed && line == at) {
            armed = false;
            EXPECT_EQ(write(pipe, message.data(), message.size()),
                      static_cast<ssize_t>(message.size()));
        }
        if (line.compare(0, 4, "0STH") == 0) {
            hardware = std::stoul(line.substr(4, 5), nullptr, 16);
            return "";
        }
        char text[16];
        if (line == "0GTH;") {
            std::snprintf(text, sizeof text, "0GTH%05lX;", hardware.load());
            return text;
        }
        if (line == "0GTP;") return hardware == 0x1F000 ? "0GTP0F0F58;" : "0GTP0F1000;";
        return HealthyModuleReply(line);
    }
};

const std::vector<uint8_t> kOpenVacuum = {50, 0, 0, 0, 0x20, 0, 0, 0};  // hardware word 0x00020
const std::vector<std::string> kRound = {"0GSN;", "0GTS;", "0GTL;", "0GTH;", "0GSV;", "0GTP;",
                                         "0GTO;", "0GTD;", "0GRP;", "0GRT;", "0GTT;", "0GTB;"};

// These modules answer every query: the one-second floor keeps a reply that a loaded machine
// holds up from being taken for silence.
class IpcCommandTest : public IpcTest {
protected:
    void SetUp() override {
        IpcTest::SetUp();
        CIOSerial::SetMinimumWaitUs(1000000);
    }
};

std::vector<std::string> LinesSince(Rig& rig, size_t from) {
    std::vector<std::string> all = rig.Lines();
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
}

// A command that arrives during a round goes out after the exchange in progress, not after the
// round; the readings taken before it are dropped and the round is taken anew, so the one refresh
// published holds only readings taken after the command (the valve's word and the pressure it
// moved). A message that is no command changes nothing on the module: the round goes on.
TEST_F(IpcCommandTest, ACommandArrivingDuringARoundGoesOutAtOnceAndTheRoundIsTakenAnew) {
    struct Case {
        const char* at;
        std::vector<uint8_t> message;
        bool command;
    } cases[] = {
        {"0GSN;", kOpenVacuum, true},
        {"0GTP;", kOpenVacuum, true},  // after the hardware word and the pressure were read
        {"0GTB;", kOpenVacuum, true},  // during the last exchange
        {"0GTP;", {47, 0, 0, 0, 1, 2, 3, 4}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        SValveModule module;
        Rig rig([&](const std::string& line) { return module.Reply(line); });
        SAMStatus status;
        status.cSemaphore.Obtain();
        CAMIPCInterface ipc(0, m_pipe[0].get(), status, rig.chain);
        const uint32_t refreshes = status.d.ulRefreshes;
        const size_t from = rig.Lines().size();
        module.pipe = m_pipe[1].get();
        module.message = c.message;
        module.at = c.at;
        module.armed = true;
        ipc.UpdateSHM();

        std::vector<std::string> expected = kRound;
        if (c.command) {
            const auto cut = std::find(kRound.begin(), kRound.end(), std::string(c.at)) + 1;
            expected.assign(kRound.begin(), cut);
            expected.push_back("0STH00020;");
            expected.insert(expected.end(), kRound.begin(), kRound.end());
        }
        EXPECT_EQ(LinesSince(rig, from), expected);
        EXPECT_EQ(status.d.ulRefreshes, refreshes + 1);
        EXPECT_EQ(status.d.ulHardware, c.command ? 0x00020u : 0x1F000u);
        EXPECT_EQ(status.d.ulSampleRaw, c.command ? 0x0F1000u : 0x0F0F58u);
        EXPECT_EQ(status.cSemaphore.GetValue(), 1);
    }
}

// The module process writes its command, then reads the refresh count its wait ends on. A
// command written while the round's readings are all in but not yet published (the chain process
// waiting for the segment) must go out before that refresh, which then holds readings taken
// after it: otherwise the wait would end on the readings of before the command.
TEST_F(IpcCommandTest, ACommandWrittenJustBeforeARefreshIsPublishedGoesOutFirst) {
    SValveModule module;
    Rig rig([&](const std::string& line) { return module.Reply(line); });
    SAMStatus status;
    status.cSemaphore.Obtain();
    CAMIPCInterface ipc(0, m_pipe[0].get(), status, rig.chain);
    const size_t from = rig.Lines().size();

    status.cSemaphore.Obtain();  // the module process reads the segment
    std::thread chain([&] { ipc.UpdateSHM(); });
    // The round is in and the chain process waits for the segment.
    ASSERT_TRUE(WaitUntil([&] { return semctl(status.cSemaphore.GetId(), 0, GETNCNT) == 1; }));
    ASSERT_EQ(LinesSince(rig, from), kRound);
    ASSERT_EQ(write(m_pipe[1].get(), kOpenVacuum.data(), kOpenVacuum.size()),
              static_cast<ssize_t>(kOpenVacuum.size()));
    const uint32_t before = status.d.ulRefreshes;  // what the module process's wait starts from
    status.cSemaphore.Release();
    chain.join();

    std::vector<std::string> expected = kRound;
    expected.push_back("0STH00020;");
    expected.insert(expected.end(), kRound.begin(), kRound.end());
    EXPECT_EQ(LinesSince(rig, from), expected);
    EXPECT_EQ(status.d.ulRefreshes, before + 1);
    EXPECT_EQ(status.d.ulHardware, 0x00020u);
    EXPECT_EQ(status.d.ulSampleRaw, 0x0F1000u);
    EXPECT_EQ(status.cSemaphore.GetValue(), 1);
}

// A valve action comes as several messages: all that wait go out back to back, and one round of
// readings follows the last.
TEST_F(IpcCommandTest, EveryWaitingCommandGoesOutBeforeTheRefresh) {
    SValveModule module;
    Rig rig([&](const std::string& line) { return module.Reply(line); });
    SAMStatus status;
    status.cSemaphore.Obtain();
    CAMIPCInterface ipc(0, m_pipe[0].get(), status, rig.chain);
    const uint32_t refreshes = status.d.ulRefreshes;
    const size_t from = rig.Lines().size();
    for (const std::vector<uint8_t>& m :
         {kOpenVacuum, std::vector<uint8_t>{51, 0, 0, 0, 1, 0, 0, 0},
          std::vector<uint8_t>{51, 0, 0, 0, 3, 0, 0, 0}}) {
        ASSERT_EQ(write(m_pipe[1].get(), m.data(), m.size()), static_cast<ssize_t>(m.size()));
    }
    fd_set r, w, e;
    FD_ZERO(&r);
    FD_ZERO(&w);
    FD_ZERO(&e);
    ipc.InitFDSet(&r, &w, &e);
    timeval tv{1, 0};
    ASSERT_GT(select(m_pipe[0].get() + 1, &r, &w, &e, &tv), 0);
    EXPECT_TRUE(ipc.CheckFDActivity(&r, &w, &e));

    std::vector<std::string> expected = {"0STH00020;", "0SSV1;", "0SSV3;"};
    expected.insert(expected.end(), kRound.begin(), kRound.end());
    EXPECT_EQ(LinesSince(rig, from), expected);
    EXPECT_EQ(status.d.ulRefreshes, refreshes + 1);
    // The module process going away ends the serving of its pipe.
    m_pipe[1].reset();
    FD_ZERO(&r);
    ipc.InitFDSet(&r, &w, &e);
    EXPECT_FALSE(ipc.CheckFDActivity(&r, &w, &e));
}

// Commands sent while the module is silent go out, and do not keep a module that answers
// nothing from being marked as not answering.
TEST_F(IpcTest, CommandsDuringSilentRoundsGoOutAndTheModuleIsStillMarkedSilent) {
    std::atomic<bool> silent{false};
    SValveModule module;
    Rig rig([&](const std::string& line) {
        if (!silent) return module.Reply(line);
        if (line == "0GSN;") {
            EXPECT_EQ(write(m_pipe[1].get(), kOpenVacuum.data(), kOpenVacuum.size()),
                      static_cast<ssize_t>(kOpenVacuum.size()));
        }
        return std::string();
    });
    SAMStatus status;
    status.cSemaphore.Obtain();
    CAMIPCInterface ipc(0, m_pipe[0].get(), status, rig.chain);
    CAMStatus reader(status);
    const size_t from = rig.Lines().size();
    silent = true;
    for (int round = 1; round <= CAMIPCInterface::kSilentRounds; ++round) ipc.UpdateSHM();
    EXPECT_FALSE(reader.Answering());
    std::vector<std::string> expected;
    for (int round = 1; round <= CAMIPCInterface::kSilentRounds; ++round) {
        expected.insert(expected.end(), {"0GSN;", "0STH00020;", "0GTS;"});
    }
    EXPECT_EQ(LinesSince(rig, from), expected);
    EXPECT_EQ(status.cSemaphore.GetValue(), 1);
}

}  // namespace

namespace {

// A module process that writes a command during every exchange (faster than a round) does not
// hold the readings back for ever: after a bounded number of rounds taken anew, a round runs to
// its end and is published; the commands left waiting go out after it.
TEST_F(IpcCommandTest, CommandsFasterThanARoundDoNotHoldTheRefreshBack) {
    std::atomic<int> written{0};
    int pipe = m_pipe[1].get();
    std::atomic<bool> flood{false};
    SValveModule module;
    Rig rig([&](const std::string& line) {
        if (flood && line[1] == 'G' && written < 200) {
            ++written;
            EXPECT_EQ(write(pipe, kOpenVacuum.data(), kOpenVacuum.size()),
                      static_cast<ssize_t>(kOpenVacuum.size()));
        }
        return module.Reply(line);
    });
    SAMStatus status;
    status.cSemaphore.Obtain();
    CAMIPCInterface ipc(0, m_pipe[0].get(), status, rig.chain);
    const uint32_t refreshes = status.d.ulRefreshes;
    flood = true;
    ipc.UpdateSHM();
    flood = false;
    EXPECT_EQ(status.d.ulRefreshes, refreshes + 1);
    // Each round taken anew cost one exchange and one command; then one whole round.
    EXPECT_EQ(written, CAMIPCInterface::kRoundsTakenAnew + static_cast<int>(kRound.size()));
}

}  // namespace
