// The console model of a module, its virtual console over the key pipe and the screen record,
// the display driver's protocol and the keypad decoder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "controller/controller_console.h"
#include "controller/message.h"
#include "controller/physicalkeypad.h"
#include "controller/physicalscreen.h"
#include "controller/tasks.h"
#include "controller/virtualconsole.h"
#include "fakes.h"
#include "linklib/tmtimer.h"
#include "platform/board/paths.h"

namespace {

class CRecordingHandler : public ICommandHandler {
public:
    std::vector<std::pair<int, double>> got;
    void HandleCommand(int key) override { got.push_back({key, -1.0}); }
    void HandleCommand(int key, double value) override { got.push_back({key, value}); }
};

class CLines : public ISerialTransmitSink {
public:
    std::string text;
    int spools = 0;
    void Write(const std::string& t) override { text += t; }
    void Spool() override { ++spools; }
};

TEST(ConsoleModel, LinesArePaddedMarkedAndKeptWhole) {
    CFakeConsoleBase base;
    CControllerConsole c(&base);
    std::string longText(25, 'x');
    c.WriteLine(CControllerConsole::LINE_ENTRY, longText, true);
    EXPECT_EQ(c.Line(CControllerConsole::LINE_ENTRY).size(), 25u);
    EXPECT_EQ(c.Line(CControllerConsole::LINE_ENTRY)[19], '*');
    c.SetLine(CControllerConsole::LINE_PROMPT, "abc");
    EXPECT_EQ(base.lines[1], "abc                 ");
    EXPECT_EQ(c.Cursor(), 0u);
    // The whole text goes in, replacing only what the line has from there on.
    c.Replace(CControllerConsole::LINE_PROMPT, "XY", 19);
    EXPECT_EQ(c.Line(CControllerConsole::LINE_PROMPT), "abc                XY");
}

TEST(ConsoleModel, TwoColumns) {
    struct Case {
        const char* left;
        const char* right;
        const char* result;
    } cases[] = {{"Reload", "P=12.5", "Reload     P=12.5"},
                 {"Reload", "123456789012345", "Reloa123456789012345"},
                 {"Reload", "12345678901234567890", "Reload              "},
                 {"Reload", "", "Reload     "}};
    for (const auto& c : cases) {
        EXPECT_EQ(MakeTwoColumn(c.left, c.right), c.result) << c.right;
    }
    EXPECT_EQ(MakeTwoColumn("abcdefg", "wxyz").substr(11, 4), "wxyz");
    EXPECT_EQ(MakeTwoColumn("a", std::string(15, 'r')).substr(5), std::string(15, 'r'));
}

TEST(ConsoleModel, SerialCommandsAndDisabledKeys) {
    CFakeConsoleBase base;
    CControllerConsole c(&base);
    CRecordingHandler h;
    c.AddCommandHandler(&h);
    base.keys = {KEY_SERIAL_COMMAND, 'f', KEY_ENTER, 130 + 3, KEY_SERIAL_COMMAND, 'n', KEY_ENTER};
    EXPECT_EQ(c.GetKey(), KEY_NONE);  // 'f'
    EXPECT_EQ(c.GetKey(), KEY_NONE);  // keys disabled
    EXPECT_EQ(c.GetKey(), KEY_NONE);  // requests too
    EXPECT_EQ(c.GetKey(), KEY_NONE);  // 'n'
    EXPECT_EQ(c.GetKey(), KEY_ENTER);
    base.keys = {KEY_SERIAL_COMMAND,
                 't',
                 '0',
                 '1',
                 '2',
                 '3',
                 '4',
                 KEY_SERIAL_COMMAND,
                 'o',
                 '9',
                 KEY_SERIAL_COMMAND,
                 'o',
                 'b',
                 KEY_SERIAL_COMMAND,
                 'c',
                 '3',
                 KEY_SERIAL_COMMAND,
                 'z'};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(c.GetKey(), KEY_NONE);
    ASSERT_EQ(h.got.size(), 4u);
    EXPECT_EQ(h.got[0], std::make_pair(int('t'), 12.34));
    EXPECT_EQ(h.got[1], std::make_pair(int('b'), 1.0));
    EXPECT_EQ(h.got[2], std::make_pair(int('3'), 0.0));
    EXPECT_EQ(h.got[3], std::make_pair(int('z'), -1.0));
}

TEST(ConsoleModel, IdentifyAndScreenDumpGoToSerialTransmission) {
    CFakeConsoleBase base;
    CControllerConsole c(&base);
    CLines sink;
    CControllerConsole::SetSerialTransmitSink(&sink);
    base.unit = "6573 V5.03 SN1234 p ";
    c.SetLines("zero", "one", "two", false);
    base.keys = {KEY_IDENTIFY, KEY_SCREEN_DUMP};
    EXPECT_EQ(c.GetKey(), KEY_NONE);
    EXPECT_EQ(c.GetKey(), KEY_NONE);
    CControllerConsole::SetSerialTransmitSink(nullptr);
    EXPECT_EQ(sink.spools, 2);
    EXPECT_EQ(
        sink.text,
        "\"Quorvane 6573 V5.03\"\r\n\"6573 V5.03 SN1234 p \"\r\n"
        "\"zero                \"\r\n\"one                 \"\r\n\"two                 \"\r\n");
}

TEST(ConsoleModel, ConfirmationBeepsOnOtherKeysAndBeepsAtIntervals) {
    CTimeManualClock clock(0);
    CTimeScopedClock scoped(clock);
    CFakeConsoleBase base;
    CControllerConsole c(&base);
    base.keys = {KEY_NONE, '5', KEY_ESCAPE};
    EXPECT_EQ(c.ConfirmStartOperation(NNamedValues::EValue(3404), "", ""), KEY_ESCAPE);
    EXPECT_EQ(base.beeps, 1);
    EXPECT_EQ(base.lines[1], "[ENTER] to Start    ");
    EXPECT_EQ(base.lines[2], "[ESCAPE] to Cancel  ");
    base.beeps = 0;
    int beepsAt[10];
    for (int i = 0; i < 120; ++i) {  // every 100 ms for 12 s
        c.BeepAtInterval(CTimeInterval(5000), 1);
        if (i < 10) beepsAt[i] = base.beeps;
        clock.Advance(100);
    }
    EXPECT_EQ(beepsAt[0], 1);  // at once
    EXPECT_EQ(base.beeps, 3);  // then after more than 5,000 ms, twice
}

TEST(ConsoleModel, MessageAndWaitEndsEarlyOnAKey) {
    CTimeManualClock clock(0);
    CTimeScopedClock scoped(clock);
    CFakeConsoleBase base;
    CControllerConsole c(&base);
    base.keys = {KEY_NONE, KEY_NONE, KEY_CLEAR, KEY_ENTER};
    c.SetMessageAndWait(
        CError(NNamedValues::EValue(3800), NNamedValues::EValue(3900), "1 -> 2", true), 5.0);
    EXPECT_EQ(base.lines[1], "USR_ERR:Out of range");
    EXPECT_EQ(base.beeps, 1);
    EXPECT_EQ(base.keys.size(), 1u);  // KEY_CLEAR was taken, KEY_ENTER stays
    EXPECT_LT(clock.NowMsec(), 1000u);
}

// A message for the operator stands in real time on a clock twenty times faster: no key is read in
// its first second (a key typed ahead cannot take it away unseen), and the first key after that
// ends it. A refusal takes that key as its acknowledgement; a notice that refuses nothing (a job
// queued) hands it on to what reads next, as the operator's next command.
TEST(ConsoleModel, AMessageForTheOperatorStandsInRealTimeUntilAKey) {
    CTimeManualClock clock(0);
    CTimeScopedClock scoped(clock);
    const CClockScaleScope fast(20.0);
    struct SCase {
        bool keyTaken;
        std::vector<int> keys;  // waiting when the message is shown
        int readNext;           // what the next read gives
        uint32_t minMs, maxMs;  // how long the message stood, on the clock
    } cases[] = {
        {true, {'7', '8'}, '8', 20000, 24000},
        {false, {'7', '8'}, '7', 20000, 24000},
        {true, {}, KEY_NONE, 100000, 104000},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.keyTaken);
        CFakeConsoleBase base;
        CControllerConsole console(&base);
        base.keys = c.keys;
        const uint32_t start = clock.NowMsec();
        console.SetMessageForOperator(CMessage("Queuing transmission", "completed"), 5.0,
                                      c.keyTaken);
        const uint32_t stood = clock.NowMsec() - start;
        EXPECT_EQ(base.lines[1], "Queuing transmission");
        EXPECT_EQ(base.lines[2], "completed           ");
        EXPECT_GE(stood, c.minMs);
        EXPECT_LT(stood, c.maxMs);
        EXPECT_EQ(console.GetKey(), c.readNext);
    }
}

// An operation the link asks for, and its storage reset, are taken only from the idle screen's
// loop: read inside a menu of an idle module the request leaves the menus ([ESC] at every read)
// and reaches the top level; a busy module, or a menu that never leaves, refuses it. It is never
// read and dropped: the link has already marked the operation as started.
TEST(ConsoleModel, LinkOperationRequestsReachTheTopLevelOrAreRefused) {
    struct SCase {
        const char* what;
        bool idle;
        bool menuLeavesOnEscape;
        int reachedTop;  // what the top level reads after the menu
        int refused;     // the request refused, or KEY_NONE
    } cases[] = {
        {"idle, in a menu", true, true, Request::eStartAnalysis, KEY_NONE},
        {"busy, in a running operation", false, true, KEY_NONE, Request::eStartAnalysis},
        {"idle, a menu that holds on", true, false, KEY_NONE, Request::eStartAnalysis},
        // The desktop's storage reset: no key of any menu either.
        {"a storage reset, idle, in a menu", true, true, Request::eInitDataStorage, KEY_NONE},
        {"a storage reset, busy", false, true, KEY_NONE, Request::eInitDataStorage},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CFakeConsoleBase base;
        CControllerConsole console(&base);
        console.SetIdleQuery([&] { return c.idle; });
        int refused = KEY_NONE;
        console.SetRequestRefusal([&](int request) { refused = request; });
        const int request = c.reachedTop != KEY_NONE ? c.reachedTop : c.refused;
        base.keys = {KEY_NEXT, request};
        // The menu: reads keys until [ESC], at most 1,000 reads.
        int escapes = 0;
        for (int read = 0; read < 1000; ++read) {
            const int key = console.GetKey();
            if (key == KEY_ESCAPE) {
                ++escapes;
                if (c.menuLeavesOnEscape) break;
            }
            if (key == KEY_NONE && base.keys.empty() && refused != KEY_NONE) break;
        }
        EXPECT_EQ(console.GetTopLevelKey(), c.reachedTop);
        EXPECT_EQ(refused, c.refused);
        if (!c.idle) {
            EXPECT_EQ(escapes, 0) << "a running operation is never escaped";
        }
    }
}

// A calibration record of the desktop read inside a menu is no key of it: an idle module takes
// it there and the menu goes on with the operator's next key; a busy one refuses it. Never
// dropped: the desktop takes a record it sent as held.
TEST(ConsoleModel, ACalibrationRecordReadInAMenuIsTakenThereOrRefused) {
    for (int request : {Request::eResetPressureCalibrations, Request::eSetCalibration,
                        Request::eSetReferenceOffsets, Request::eReferenceOffsetsByOptions}) {
        for (bool idle : {true, false}) {
            SCOPED_TRACE(std::to_string(request) + (idle ? " idle" : " busy"));
            CFakeConsoleBase base;
            CControllerConsole console(&base);
            console.SetIdleQuery([&] { return idle; });
            int refused = KEY_NONE, taken = KEY_NONE;
            console.SetRequestRefusal([&](int r) { refused = r; });
            console.SetRecordTaker([&](int r) { taken = r; });
            base.keys = {request, KEY_NEXT};
            EXPECT_EQ(console.GetKey(), KEY_NONE);
            EXPECT_EQ(console.GetKey(), KEY_NEXT) << "the menu goes on";
            EXPECT_EQ(taken, idle ? request : KEY_NONE);
            EXPECT_EQ(refused, idle ? KEY_NONE : request);
            EXPECT_FALSE(console.LeavingForRequest());
        }
    }
}

TEST(ConsoleModel, TheTopLevelTakesARequestAtOnceUnlessKeysAreDisabled) {
    CFakeConsoleBase base;
    CControllerConsole console(&base);
    console.SetIdleQuery([] { return true; });
    int refused = KEY_NONE;
    console.SetRequestRefusal([&](int request) { refused = request; });
    base.keys = {Request::eStartPo};
    EXPECT_EQ(console.GetTopLevelKey(), Request::eStartPo);
    // Keys disabled by the serial line: the request is refused, not swallowed.
    base.keys = {KEY_SERIAL_COMMAND, 'f', Request::eStartAnalysis};
    EXPECT_EQ(console.GetTopLevelKey(), KEY_NONE);
    EXPECT_EQ(console.GetTopLevelKey(), KEY_NONE);
    EXPECT_EQ(refused, Request::eStartAnalysis);
}

class KeyPipeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(MakeOwnedPipe(m_keys)); }
    void TearDown() override { CMessageQueue::Instance().Clear(); }
    void Put(std::vector<uint8_t> bytes) {
        ASSERT_EQ(write(m_keys[1].get(), bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
    OwnedPipe m_keys;
    STaskUIScreenData m_screen{};
};

TEST_F(KeyPipeTest, RequestsCarryTheirRecordsAndStayInStep) {
    CVirtualConsole vc(m_keys[0].get(), &m_screen, nullptr, nullptr);
    CMessageQueue::Instance().Add(CMessageQueue::eErrors, CMessage("x", ""));
    std::vector<uint8_t> zero(16, 7), byOptions(16, 9);
    zero.insert(zero.begin(), 133);
    byOptions.insert(byOptions.begin(), 144);
    Put(zero);
    Put({129, 0, 3, 0, 0, 0, 'a', 'b', 'c'});  // a script command, read and dropped
    Put({130, 1, 4, 0, 0, 0, 40, 0, 0, 0});    // manual control without a module
    Put(byOptions);
    Put({145, 132, KEY_ENTER});
    EXPECT_EQ(vc.GetKey(), 133);
    EXPECT_EQ(vc.GetFrontEndZeroTransducer(), std::vector<uint8_t>(16, 7));
    EXPECT_EQ(vc.GetKey(), KEY_NONE);
    EXPECT_EQ(vc.GetKey(), KEY_NONE);
    EXPECT_EQ(vc.GetKey(), 144);
    EXPECT_EQ(vc.GetFrontEndZeroTransducer(), std::vector<uint8_t>(16, 9));  // same record
    EXPECT_EQ(vc.GetKey(), KEY_NONE);
    EXPECT_FALSE(CMessageQueue::Instance().HasMessage());
    EXPECT_EQ(vc.GetKey(), 132);
    EXPECT_EQ(vc.GetKey(), KEY_ENTER);
    EXPECT_EQ(vc.GetKey(), KEY_NONE);
    EXPECT_FALSE(vc.EventFlag());
}

TEST_F(KeyPipeTest, CalibrationRequestIsParsed) {
    CVirtualConsole vc(m_keys[0].get(), &m_screen, nullptr, nullptr);
    SCalibrationARM cal;
    cal.lSampleZero = 900001;
    auto b = cal.ToBytes();
    b.insert(b.begin(), 142);
    Put(b);
    EXPECT_EQ(vc.GetKey(), 142);
    EXPECT_EQ(vc.GetFrontEndAMCalData().lSampleZero, 900001);
    Put({KEY_ENTER});
    EXPECT_EQ(vc.WaitHandleEvents(0), 1u);
    EXPECT_EQ(vc.WaitHandleEvents(0), 0u);
}

// A script's wait reads the pipe: a link Continue key or a start request arriving then must reach
// the input loop afterwards, in order, ahead of what is still in the pipe.
TEST_F(KeyPipeTest, KeysReadDuringAScriptWaitReachTheInputLoop) {
    CVirtualConsole vc(m_keys[0].get(), &m_screen, nullptr, nullptr);
    std::vector<uint8_t> start(Request::kStartAnalysisSize, 5);
    start.insert(start.begin(), Request::eStartAnalysis);
    Put({KEY_ENTER});
    EXPECT_EQ(vc.WaitHandleEvents(0), 1u);
    Put(start);
    EXPECT_EQ(vc.WaitHandleEvents(0), 1u);
    EXPECT_EQ(vc.WaitHandleEvents(0), 0u);  // held keys do not end a later wait
    Put({KEY_ESCAPE});
    EXPECT_EQ(vc.GetKey(), KEY_ENTER);
    EXPECT_TRUE(vc.EventFlag());
    EXPECT_EQ(vc.GetKey(), Request::eStartAnalysis);
    EXPECT_EQ(vc.GetFrontEndAnalysisParameters()[0], 5);
    EXPECT_EQ(vc.GetKey(), KEY_ESCAPE);
    EXPECT_EQ(vc.GetKey(), KEY_NONE);

    // The store is bounded: past it the newest are dropped, the pipe stays in step.
    for (size_t i = 0; i < CVirtualConsole::kMaxHeldKeys + 3; ++i) {
        Put({KEY_NEXT});
        EXPECT_EQ(vc.WaitHandleEvents(0), 1u);
    }
    Put({KEY_DONE});
    for (size_t i = 0; i < CVirtualConsole::kMaxHeldKeys; ++i) EXPECT_EQ(vc.GetKey(), KEY_NEXT);
    EXPECT_EQ(vc.GetKey(), KEY_DONE);
    EXPECT_EQ(vc.GetKey(), KEY_NONE);
}

TEST_F(KeyPipeTest, ScreenRecordLinesAndTitle) {
    CVirtualConsole vc(m_keys[0].get(), &m_screen, nullptr, nullptr);
    vc.SetLine(0, "abc");
    EXPECT_EQ(std::string(m_screen.aacLines[0], 20), "abc                 ");
    vc.SetLine(1, std::string(25, 'y'));
    EXPECT_EQ(std::string(m_screen.aacLines[1], 20), std::string(20, 'y'));
    vc.SetUnitString("6573", "V", "1234", "p");
    EXPECT_EQ(std::string(m_screen.szTopLine), "6573 V     SN1234 p ");
    vc.SetUnitString("657399", "V5.03XX", "123456", "pp");
    EXPECT_EQ(std::string(m_screen.szTopLine).size(), 20u);
    vc.SetTopLine(std::string(30, 'z'));
    EXPECT_EQ(std::string(m_screen.szTopLine), std::string(20, 'z'));
    vc.ShowCursor(2, 5);
    EXPECT_EQ(m_screen.ulCursorPosition, 0x205u);
    EXPECT_EQ(m_screen.bCursorVisible, 1);
}

// The display driver writing into a file, with the display marker under a temporary root.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        qvx::board::MakeParentDirs(qvx::board::kPathKeypadMarker);
        std::ofstream(m_root.Path(qvx::board::kPathKeypadMarker)) << "";
        m_path = m_root.Dir() + "/lcd.out";
        std::ofstream(m_path) << "";
        for (auto& s : m_screens) {
            std::memset(&s, 0, sizeof s);
            std::memset(s.aacLines, ' ', sizeof s.aacLines);
        }
    }
    std::string Written() {
        std::ifstream in(m_path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string all = ss.str();
        std::string fresh = all.substr(m_seen);
        m_seen = all.size();
        return fresh;
    }
    static std::string Place(int r, int c) {
        return std::string("\x1bm") + char(r + 1) + char(c + 1);
    }
    CTempRoot m_root;
    std::string m_path;
    size_t m_seen = 0;
    STaskUIScreenData m_screens[2];
};

TEST_F(ScreenTest, StartUpScreenThenClientThenOnlyChanges) {
    CPhysicalScreen screen(6, m_path.c_str());
    std::string start = Written();
    EXPECT_EQ(start, std::string("\x1bW\x1bl") + Place(0, 0) + "6573 V5.03" + Place(2, 0) +
                         "Initialization\x1b"
                         "c");
    std::memcpy(m_screens[0].aacLines[0], "Reload     P=760.00 ", 20);
    screen.AddClient(0, "6573 V5.03 SN1234 p ", &m_screens[0]);
    std::string shown = Written();
    EXPECT_NE(shown.find(Place(1, 0) + "Reload     P=760.00 "), std::string::npos);
    screen.ShowClient(0);
    EXPECT_EQ(Written(), "");  // already shown
    screen.CheckUpdateScreen();
    EXPECT_EQ(Written(), "");  // nothing changed
    m_screens[0].bCursorVisible = 1;
    m_screens[0].ulCursorPosition = 0x0203;
    screen.CheckUpdateScreen();
    EXPECT_EQ(Written(), Place(3, 3) +
                             "\x1b"
                             "C");
    m_screens[0].ulCursorPosition = 0x0204;
    screen.CheckUpdateScreen();
    EXPECT_EQ(Written(), Place(3, 4));
    std::memcpy(m_screens[0].aacLines[1], "changed line        ", 20);
    screen.CheckUpdateScreen();
    EXPECT_EQ(Written(),
              "\x1b"
              "c" +
                  Place(2, 0) + "changed line        " + Place(3, 4) +
                  "\x1b"
                  "C");
    screen.UpdateClient(0, "short");
    EXPECT_EQ(Written(), Place(0, 0) + "short" + Place(3, 4) +
                             "\x1b"
                             "C");
}

TEST_F(ScreenTest, RemoteModeNoticeAndModeMark) {
    CPhysicalScreen screen(6, m_path.c_str());
    screen.SetRemoteMode(true);  // the start-up screen is current already: nothing is sent
    Written();
    screen.AddClient(0, std::string(19, 'n') + "Q", &m_screens[0]);
    EXPECT_EQ(m_screens[0].bRemote, 1);
    EXPECT_NE(Written().find("  Remote Operation"), std::string::npos);
    screen.SetRemoteMode(false);
    EXPECT_EQ(m_screens[0].bRemote, 0);
    Written();
    screen.SetModeMark(CPhysicalScreen::eModeFunction);
    EXPECT_EQ(Written(),
              "\x1b"
              "c" +
                  Place(0, 19) + "+");
    screen.SetModeMark(CPhysicalScreen::eModeNone);
    EXPECT_EQ(Written(),
              "\x1b"
              "c" +
                  Place(0, 19) + "Q");
}

TEST_F(ScreenTest, NothingIsWrittenWithoutTheDisplayMarker) {
    unlink(m_root.Path(qvx::board::kPathKeypadMarker).c_str());
    CPhysicalScreen screen(6, m_path.c_str());
    screen.AddClient(0, "name", &m_screens[0]);
    EXPECT_EQ(Written(), "");
    EXPECT_EQ(screen.GetCurrentIndex(), 0);
}

TEST_F(ScreenTest, KeypadModesAndRouting) {
    CPhysicalScreen screen(6, m_path.c_str());
    OwnedPipe a, b;
    ASSERT_TRUE(MakeOwnedPipe(a));
    ASSERT_TRUE(MakeOwnedPipe(b));
    screen.AddClient(0, "zero", &m_screens[0]);
    screen.AddClient(1, "one", &m_screens[1]);
    CPhysicalKeyPad pad(screen, 6, (m_root.Dir() + "/no-keypad").c_str());
    pad.SetOutputPipe(0, a[1].get());
    pad.SetOutputPipe(1, b[1].get());
    // Standard, function, a second "A", select of an empty slot, select of slot 1, a byte
    // that would read as a link request.
    std::string keys = std::string("E") + "AE" + "AA" + "C" + "AC7" + "AC2" + "X" + "\x85" + "1";
    pad.Decode(keys.data(), keys.size());
    uint8_t buf[16];
    ssize_t n = read(a[0].get(), buf, sizeof buf);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + n), (std::vector<uint8_t>{13, 2, 14}));
    n = read(b[0].get(), buf, sizeof buf);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + n), (std::vector<uint8_t>{24, '1'}));
    EXPECT_EQ(screen.GetCurrentIndex(), 1);
    EXPECT_EQ(pad.PipeID(6), -1);
    pad.ClearMessageQueue(0);
    pad.StartFrontEndAnalysis(6, nullptr, 0);
    uint8_t one[8128] = {};
    pad.StartFrontEndPo(0, one, 3);  // a record of the wrong size is not forwarded
    n = read(a[0].get(), buf, sizeof buf);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + n), (std::vector<uint8_t>{145}));
}

TEST(InputStream, BytesOfLinkRequestsAreDropped) {
    char bytes[] = {'1', '\x80', 'E', '\xFF', 27};
    EXPECT_EQ(CInputStream::FilterKeys(bytes, 5), 3u);
    EXPECT_EQ(std::string(bytes, 3), "1E\x1b");
}

}  // namespace

namespace {

TEST(InputStream, HeldPortAndRemoteModeKeepKeysFromTheModule) {
    OwnedPipe in, keys;
    ASSERT_TRUE(MakeOwnedPipe(in));
    ASSERT_TRUE(MakeOwnedPipe(keys));
    fcntl(keys[0].get(), F_SETFL, O_NONBLOCK);
    CInputStream stream(in[0].get());  // not a terminal: read as it is
    auto serve = [&](bool remote) {
        fd_set r;
        FD_ZERO(&r);
        stream.InitFDSet(&r);
        timeval tv{0, 0};
        select(in[0].get() + 1, &r, nullptr, nullptr, &tv);
        stream.CheckFDActivity(&r, keys[1].get(), remote);
    };
    auto got = [&]() {
        char buf[64];
        ssize_t n = read(keys[0].get(), buf, sizeof buf);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    };
    ASSERT_EQ(write(in[1].get(), "ab", 2), 2);
    serve(true);  // connected desktop program: read and dropped
    EXPECT_EQ(got(), "");
    TaskCOMPort(SIGWINCH);  // the CPU test holds the port: nothing is read
    ASSERT_EQ(write(in[1].get(), "cd", 2), 2);
    serve(false);
    EXPECT_EQ(got(), "");
    TaskCOMPort(SIGWINCH);  // given back: the waiting bytes arrive
    serve(false);
    EXPECT_EQ(got(), "cd");
    in[1].reset();
    serve(false);  // end of input: no longer watched
    EXPECT_LT(stream.FD(), 0);
}

}  // namespace
