// Firmware flashing through the boot-loader dialogue, and the chain process's bring-up of module
// 0, against a scripted module with its boot loader and interconnect device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "controller/am_chain.h"
#include "controller/io_serial.h"
#include "controller/msc1211.h"
#include "controller/tasks.h"
#include "controller/virtualconsole.h"
#include "fakes.h"
#include "linklib/tmtimer.h"
#include "platform/board/clock.h"
#include "platform/board/paths.h"

namespace {

// A module with its boot loader: application mode answers the chain, loader mode the dialogue.
struct SFakeModule {
    // Atomic because the interconnect's thread or the test sets these while the far end's thread
    // reads them without the mutex.
    std::atomic<bool> loader{false};
    std::atomic<bool> silent{false};
    std::string version = "6573,0.9";  // the application before flashing
    std::string wrongRRFC;             // answer RRFC with this instead of 65
    int failRecord = -1;               // answer this record (0-based) with "X"
    std::mutex mutex;
    std::vector<std::string> commands;  // loader commands in order ("HEX" for the image)
    std::string hex;
    int records = 0;
    bool hexMode = false;

    // Runs on the far end's thread. The result is the number of characters consumed; 0 leaves them
    // pending until more arrive, so a command split over two reads is still seen whole.
    size_t Respond(const std::string& p, std::string& out) {
        if (silent) return p.size();
        if (!loader) {
            size_t end = p.find(';');
            if (end == std::string::npos) return 0;
            std::string line = p.substr(0, end + 1);
            if (line == "0QRY;") out = "0QRY" + version + ";";
            return end + 1;
        }
        // The tests read the commands, the image and the record count from their own thread under
        // this mutex.
        std::lock_guard<std::mutex> lock(mutex);
        if (hexMode) {
            char c = p[0];
            // Line ends are kept but not answered, so that `hex` can be compared with the whole
            // image.
            if (c == '\r' || c == '\n') {
                hex += c;
                return 1;
            }
            // Anything else between records is dropped, such as the "#" marker some tests write.
            if (c != ':') return 1;
            if (p.size() < 3) return 0;
            int len = std::stoi(p.substr(1, 2), nullptr, 16);
            // Colon, length (2), address (4), type (2) and checksum (2) make 11 characters, and
            // each data byte adds two: ":02000000AABB99" needs 11 + 2 x 2 = 15.
            size_t need = 11 + 2 * static_cast<size_t>(len);
            if (p.size() < need) return 0;
            hex += p.substr(0, need);
            std::string type = p.substr(7, 2);
            if (records == failRecord) {
                out = "X";
            } else {
                out = type == "01" ? "T" : ".";
            }
            // The new version appears only once the end record is accepted, so an interrupted
            // transfer leaves the old application's answer.
            if (type == "01" && records != failRecord) version = "6573,1.0";
            // A refused record counts too: with failRecord 1 the count stands at 2 after the
            // refusal.
            ++records;
            return need;
        }
        // Logs the first n characters as one command and sets its reply, or returns 0 while fewer
        // than n have arrived.
        auto cmd = [&](size_t n, const std::string& reply) -> size_t {
            if (p.size() < n) return 0;
            commands.push_back(p.substr(0, n));
            out = reply;
            return n;
        };
        switch (p[0]) {
            case '\r':
                return cmd(1, "\r\nBoot Ver 1.2\r\n>");
            case 'E':
                return cmd(1, "E\r\n>");
            case 'L':
                // From here on, input is taken as image records until the interconnect switches
                // the mode.
                hexMode = true;
                return cmd(1, "");
            case 'M':
                return cmd(5, "ok\r\n>");
            case 'C':
                return cmd(6, "ok\r\n>");
            case 'R':
                // The second letter tells a register write of six characters ("RWFB15") from a
                // read of four ("RRFB").
                if (p.size() < 2) return 0;
                if (p[1] == 'W') return cmd(6, "\r\n>");
                if (p.size() < 4) return 0;
                {
                    std::string reg = p.substr(2, 2);
                    // Fixed answers equal to the values the dialogue writes (FB 15, FC 65, FD 56);
                    // the writes themselves are not remembered.
                    std::string v = reg == "FB" ? "15" : reg == "FC" ? "65" : "56";
                    if (reg == "FC" && !wrongRRFC.empty()) v = wrongRRFC;
                    return cmd(4, v + "\r\n>");
                }
            default:
                return 1;
        }
    }
};

class FlashTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Device time-outs shrink to a floor of one second: the far end's thread answers within
        // it even on a loaded machine, and only a silent module waits it out.
        qvx::board::SetClockScale(1000.0);
        CIOSerial::SetMinimumWaitUs(1000000);
    }
    // Both settings are static and would otherwise carry over into later tests.
    void TearDown() override {
        qvx::board::SetClockScale(1.0);
        CIOSerial::SetMinimumWaitUs(200000);
    }
    CTimeManualClock m_clock;
    // Declared after m_clock, so it is destroyed before the clock it refers to.
    CTimeScopedClock m_scoped{m_clock};
};

// Two data records of two bytes each and the end record: 17 + 17 + 13 = 47 characters with the
// line ends.
const std::string kImage =
    ":02000000AABB99\r\n"
    ":0200020011228B\r\n"
    ":00000001FF\r\n";

// What Program() sends before the image. The erase commands run from CP0000 to CP7B80 (31616) in
// steps of 128, 248 in all.
std::vector<std::string> ExpectedPreamble() {
    std::vector<std::string> v = {"E", "RWFB15", "RWFC65", "RWFD56", "RRFB", "RRFC", "RRFD"};
    char buf[8];
    for (int a = 0; a <= 31616; a += 128) {
        std::snprintf(buf, sizeof buf, "CP%04X", a);
        v.push_back(buf);
    }
    v.push_back("M8000");
    v.push_back("L");
    return v;
}

TEST_F(FlashTest, ProgramSendsTheDialogueAndTheWholeImage) {
    SFakeModule m;
    m.loader = true;
    // `m` is declared before `far`, so the far end's thread has been joined by the time the module
    // is destroyed. The other tests keep this order too.
    CFarEnd far([&](const std::string& p, std::string& out) { return m.Respond(p, out); });
    CIOSerial port(far.SlavePath().c_str());
    CMSC1211 msc(port, kImage.c_str(), static_cast<unsigned>(kImage.size()));
    ASSERT_TRUE(msc.FlashMode());
    ASSERT_TRUE(msc.Program());
    // The image's last line end may still be on its way to the far end.
    EXPECT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> lock(m.mutex);
        return m.hex.size() >= kImage.size();
    }));
    // Taken only after the wait, whose condition locks the same mutex.
    std::lock_guard<std::mutex> lock(m.mutex);
    // The carriage return comes from FlashMode(); Program() alone starts with "E", as the next
    // test shows.
    std::vector<std::string> expect = {"\r"};
    for (const auto& c : ExpectedPreamble()) expect.push_back(c);
    EXPECT_EQ(m.commands, expect);
    EXPECT_EQ(m.hex, kImage);
    EXPECT_EQ(m.records, 3);
}

TEST_F(FlashTest, FailedRegisterCheckEndsTheFixedSequenceWithoutErasing) {
    SFakeModule m;
    m.loader = true;
    m.wrongRRFC = "00";
    CFarEnd far([&](const std::string& p, std::string& out) { return m.Respond(p, out); });
    CIOSerial port(far.SlavePath().c_str());
    CMSC1211 msc(port, kImage.c_str(), static_cast<unsigned>(kImage.size()));
    EXPECT_FALSE(msc.Program());
    // No CP or M8000 entry: the wrong answer to RRFC skips the erase, yet the remaining read and
    // the "L" still go out.
    std::vector<std::string> expect = {"E",    "RWFB15", "RWFC65", "RWFD56",
                                       "RRFB", "RRFC",   "RRFD",   "L"};
    // Anything written after "L" is on the line before a marker written now.
    port.WriteString("#");
    EXPECT_TRUE(WaitUntil([&] {
        std::string r = far.Received();
        return !r.empty() && r.back() == '#';
    }));
    std::string sent = far.Received();
    EXPECT_EQ(sent.substr(sent.size() - 6), "RRFDL#");
    // Received() grows before the responder sees the same bytes, so the marker's arrival does not
    // yet mean that the last command has been logged.
    EXPECT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> lock(m.mutex);
        return m.commands.size() >= expect.size();
    }));
    std::lock_guard<std::mutex> lock(m.mutex);
    EXPECT_EQ(m.commands, expect);
    EXPECT_TRUE(m.hex.empty());
}

TEST_F(FlashTest, RefusedRecordStopsTheTransfer) {
    SFakeModule m;
    m.loader = true;
    m.failRecord = 1;
    CFarEnd far([&](const std::string& p, std::string& out) { return m.Respond(p, out); });
    CIOSerial port(far.SlavePath().c_str());
    CMSC1211 msc(port, kImage.c_str(), static_cast<unsigned>(kImage.size()));
    EXPECT_FALSE(msc.Program());
    port.WriteString("#");  // everything written before it has reached the far end with it
    EXPECT_TRUE(WaitUntil([&] {
        std::string r = far.Received();
        return !r.empty() && r.back() == '#';
    }));
    // The fake counts a record before its "X" is sent, so the count already includes the refused
    // record when Program() returns.
    std::lock_guard<std::mutex> lock(m.mutex);
    // The second record went out (and was refused); nothing of the third followed.
    EXPECT_EQ(m.records, 2);
    EXPECT_EQ(far.Received().find(":00000001FF"), std::string::npos);
}

TEST_F(FlashTest, OneCharacterImageWaitsOnlyForTheEnd) {
    // Answers a lone "x" with "T" and sends no ".", so SendHex() would fail if it waited for a
    // record's acknowledgement first.
    CFarEnd far([](const std::string& p, std::string& out) {
        if (p == "x") out = "T";
        return p.size();
    });
    CIOSerial port(far.SlavePath().c_str());
    CMSC1211 msc(port, "x", 1);
    EXPECT_TRUE(msc.SendHex());
}

TEST_F(FlashTest, GeneratedImageIsValidIntelHex) {
    std::string img(g_ab6573AMApp, g_u6573AMAppLength);
    ASSERT_GT(img.size(), 100u);
    // The end record's 11 characters and its line end make 13.
    EXPECT_EQ(img.substr(img.size() - 13), ":00000001FF\r\n");
    size_t pos = 0, records = 0;
    while (pos < img.size()) {
        ASSERT_EQ(img[pos], ':') << pos;
        size_t eol = img.find("\r\n", pos);
        ASSERT_NE(eol, std::string::npos);
        std::string rec = img.substr(pos + 1, eol - pos - 1);
        // The bytes of an Intel HEX record, checksum included, add up to a multiple of 256: 02 +
        // AA + BB + 99 = 200 hex, whose low byte is 0.
        unsigned sum = 0;
        for (size_t i = 0; i + 1 < rec.size(); i += 2)
            sum += std::stoul(rec.substr(i, 2), nullptr, 16);
        EXPECT_EQ(sum & 0xFF, 0u) << "record " << records;
        ++records;
        pos = eol + 2;
    }
    // The search is over the raw text, so it succeeds only if the version lies within a single
    // record.
    EXPECT_NE(img.find("363537332C312E30"), std::string::npos);  // "6573,1.0" in the data
}

// The interconnect device of a temporary root: answers each mode switch and switches the module.
class CFakeInterconnect {
public:
    CFakeInterconnect(const CTempRoot& root, SFakeModule& module) : m_rModule(module) {
        std::string in = root.Path(qvx::board::kPathInterconnectIn);
        std::string out = root.Path(qvx::board::kPathInterconnectOut);
        // Takes the board path, not the resolved one; the root must already be set, which is why
        // the constructor asks for a CTempRoot.
        qvx::board::MakeParentDirs(qvx::board::kPathInterconnectIn);
        mkfifo(in.c_str(), 0600);
        mkfifo(out.c_str(), 0600);
        // Opened for both directions, a FIFO on Linux neither waits for a peer nor reports a
        // hang-up when the controller closes its end.
        m_cIn.reset(open(in.c_str(), O_RDWR | O_NONBLOCK));
        m_cOut.reset(open(out.c_str(), O_RDWR | O_NONBLOCK));
        m_thread = std::thread([this] { Run(); });
    }
    ~CFakeInterconnect() {
        m_fStop = true;
        m_thread.join();
    }
    int buzzes = 0;

private:
    void Run() {
        while (!m_fStop) {
            pollfd p{m_cIn.get(), POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            char c;
            if (read(m_cIn.get(), &c, 1) != 1) continue;
            if (c == '1' || c == '2') {
                // The mode changes before the digit is echoed, so whoever reads the echo finds the
                // module already switched: '1' to the loader, '2' to the application.
                m_rModule.loader = c == '1';
                std::lock_guard<std::mutex> lock(m_rModule.mutex);
                // Makes the next loader session start with commands even if the last transfer
                // broke off.
                m_rModule.hexMode = false;
                ssize_t n = write(m_cOut.get(), &c, 1);
                (void)n;
            } else if (c == '3') {
                ++buzzes;
            }
        }
    }
    SFakeModule& m_rModule;
    qvx::board::CUniqueFd m_cIn, m_cOut;
    std::atomic<bool> m_fStop{false};
    std::thread m_thread;
};

// The order of the members matters: the root exists before the FIFOs made in it, and the module
// outlives the two threads that use it. Each of port, msc and chain is built on the one before.
struct SBringUp {
    CTempRoot root;
    SFakeModule module;
    CFakeInterconnect ic{root, module};
    CFarEnd far{[this](const std::string& p, std::string& out) { return module.Respond(p, out); }};
    CIOSerial port{far.SlavePath().c_str()};
    CMSC1211 msc{port, kImage.c_str(), static_cast<unsigned>(kImage.size())};
    CAMChain chain{msc, 0};
    STaskUIScreenData screen{};
    OwnedPipe keys;
    std::unique_ptr<CVirtualConsole> console;
    SBringUp() {
        EXPECT_TRUE(MakeOwnedPipe(keys));
        // The console reads its keys from keys[0]; a test presses one by writing to keys[1].
        console = std::make_unique<CVirtualConsole>(keys[0].get(), &screen, nullptr, nullptr);
    }
    std::string Top() { return std::string(screen.szTopLine); }
};

// The module starts at 0.9, so the bring-up has to enter the loader, send the image and return to
// the application, where the end record has made the version 1.0.
TEST_F(FlashTest, BringUpFlashesAnOldModuleAndCountsIt) {
    SBringUp b;
    SChainStart s = BringUpChain(b.chain, *b.console);
    EXPECT_TRUE(s.fSuccess);
    EXPECT_EQ(s.iDevices, 1);
    EXPECT_EQ(b.Top(), "Update successful.  ");
    EXPECT_EQ(b.module.version, "6573,1.0");
    EXPECT_FALSE(b.module.loader);  // back in its application
}

TEST_F(FlashTest, BringUpLeavesAModuleWithTheRightApplicationAlone) {
    SBringUp b;
    b.module.version = "6573,1.0";
    SChainStart s = BringUpChain(b.chain, *b.console);
    EXPECT_TRUE(s.fSuccess);
    EXPECT_EQ(s.iDevices, 1);
    std::lock_guard<std::mutex> lock(b.module.mutex);
    // No loader command at all, not even the opening carriage return, and a top line never
    // written.
    EXPECT_TRUE(b.module.commands.empty());
    EXPECT_EQ(b.Top(), "");
}

TEST_F(FlashTest, BringUpWithoutAModuleSucceedsWithNoDevice) {
    CIOSerial::SetMinimumWaitUs(200000);  // nothing ever answers: a short floor loses nothing
    SBringUp b;
    b.module.silent = true;
    SChainStart s = BringUpChain(b.chain, *b.console);
    // An empty chain is not a failure: it is told apart by the device count alone.
    EXPECT_TRUE(s.fSuccess);
    EXPECT_EQ(s.iDevices, 0);
}

TEST_F(FlashTest, FailedUpdateWaitsForClearAndAsksForANewModule) {
    SBringUp b;
    b.module.failRecord = 0;
    uint8_t clear = 24;
    // The key is queued beforehand because BringUpChain() runs on this thread and nothing could
    // press it during the wait.
    ASSERT_EQ(write(b.keys[1].get(), &clear, 1), 1);
    SChainStart s = BringUpChain(b.chain, *b.console);
    EXPECT_FALSE(s.fSuccess);
    EXPECT_EQ(s.iDevices, 0);
    EXPECT_EQ(b.Top(), "Shut down the       ");
    // Compares exactly 20 characters of the row, so it does not depend on a terminator after them.
    EXPECT_EQ(std::string(b.screen.aacLines[1], 20), "replace the Analyzer");
}

}  // namespace
