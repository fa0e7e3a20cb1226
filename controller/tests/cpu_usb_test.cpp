// The CPU quality test's USB step: the stick mounted and unmounted through the board's commands,
// its files judged, and the wait for the stick limited and left with [ESCAPE].
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "controller/controller_console.h"
#include "controller/qualitytest_menu.h"
#include "fakes.h"
#include "linklib/tmtimer.h"
#include "platform/board/command_runner.h"
#include "platform/board/paths.h"

namespace {

// Keeps every text written to a display line, so that a screen shown on the way is seen.
class CRecordingBase : public CFakeConsoleBase {
public:
    void SetLine(unsigned n, const std::string& text) override {
        CFakeConsoleBase::SetLine(n, text);
        shown.push_back(text);
    }
    bool Showed(const std::string& prefix) const {
        for (const std::string& t : shown)
            if (t.rfind(prefix, 0) == 0) return true;
        return false;
    }
    std::vector<std::string> shown;
};

class CPUUsb : public ::testing::Test {
protected:
    void SetUp() override {
        qvx::board::SetCommandMode(qvx::board::CommandMode::Record);
        qvx::board::ClearRecordedCommands();
        qvx::board::ClearRecordedReplies();
    }
    void TearDown() override { qvx::board::ClearRecordedReplies(); }
    // The stick's files, as the mount would show them.
    void Stick(std::initializer_list<const char*> names) {
        const std::string dir = qvx::board::BoardPath(qvx::board::kPathUsbMount);
        std::filesystem::remove_all(dir);
        qvx::board::MakeParentDirs(std::string(qvx::board::kPathUsbMount) + "/x");
        for (const char* n : names) std::ofstream(dir + "/" + n) << "x";
    }
    std::vector<std::string> Programs() {
        std::vector<std::string> p;
        for (const auto& c : qvx::board::RecordedCommands()) p.push_back(c.at(0));
        return p;
    }

    CTempRoot root;
    CTimeManualClock clock{0};
    CTimeScopedClock scoped{clock};
    CRecordingBase base;
    CControllerConsole console{&base};
    SQTCPUTest test{nullptr, 0};
};

TEST_F(CPUUsb, AStickWithTheThreeFilesPassesAndOneWithoutFails) {
    struct Case {
        std::initializer_list<const char*> files;
        const char* verdict;
    } cases[] = {
        {{"Pass1", "notes.txt", "Pass3", "Pass2"}, "Passed"},
        {{"Pass1", "Pass2", "Pass"}, "Failed"},
    };
    for (const Case& c : cases) {
        qvx::board::ClearRecordedCommands();
        base.shown.clear();
        Stick(c.files);
        // Enter to mount; the verdict then stays until the next Enter.
        base.keys = {KEY_ENTER, KEY_NONE, KEY_ENTER};
        const uint32_t before = clock.NowMsec();
        EXPECT_EQ(test.DoTestUSB(&console), KEY_ENTER);
        EXPECT_TRUE(base.keys.empty()) << c.verdict;
        // Every name is shown for three seconds, the folder's own entries never.
        EXPECT_GE(clock.NowMsec() - before, 3000u * c.files.size()) << c.verdict;
        for (const char* f : c.files) EXPECT_TRUE(base.Showed(f)) << f;
        EXPECT_FALSE(base.Showed(".")) << c.verdict;
        EXPECT_TRUE(base.Showed(c.verdict));
        EXPECT_EQ(base.lines[2].substr(0, 18), "Remove, then Enter") << c.verdict;
        ASSERT_EQ(qvx::board::RecordedCommands().size(), 2u) << c.verdict;
        EXPECT_EQ(qvx::board::RecordedCommands()[0],
                  (std::vector<std::string>{"/bin/mount", "-t", "vfat",
                                            qvx::board::BoardPath(qvx::board::kPathUsbDevice),
                                            qvx::board::BoardPath(qvx::board::kPathUsbMount)}));
        EXPECT_EQ(Programs()[1], "/bin/umount");
    }
}

TEST_F(CPUUsb, AFailedMountIsUndoneAndAskedAgainUntilEscape) {
    qvx::board::SetRecordedReply("/bin/mount", 32, "mount: no medium found");
    base.keys = {KEY_ENTER, KEY_NONE, KEY_ENTER, KEY_ESCAPE};
    EXPECT_EQ(test.DoTestUSB(&console), KEY_ESCAPE);
    EXPECT_EQ(Programs(),
              (std::vector<std::string>{"/bin/mount", "/bin/umount", "/bin/mount", "/bin/umount"}));
}

TEST_F(CPUUsb, NobodyInsertingAStickEndsTheTestAfterTheLimit) {
    const uint32_t before = clock.NowMsec();
    EXPECT_EQ(test.DoTestUSB(&console), KEY_ESCAPE);
    const uint32_t waited = clock.NowMsec() - before;
    EXPECT_GE(waited, static_cast<uint32_t>(SQTCPUTest::kUsbInsertLimitS * 1000));
    EXPECT_LT(waited, static_cast<uint32_t>(SQTCPUTest::kUsbInsertLimitS * 1000) + 1000);
    EXPECT_TRUE(qvx::board::RecordedCommands().empty());
}

}  // namespace
