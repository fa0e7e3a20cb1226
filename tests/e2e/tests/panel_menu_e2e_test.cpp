// The front panel's own paths with qvx_app and the simulated analyzer as real processes: the
// desktop's calibration records while the panel is left in one of its menus (the module holds what
// was sent, as it does at the idle screen, and the menu stays open), and a restart of the
// controller during an operation started on the panel (the operation cut off is named).
#include <dirent.h>
#include <sys/socket.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "analyzer_run.h"
#include "link_peer.h"

namespace e2e {
namespace {

// The module calibration record of the link (192 bytes): the sample transducer's zero, in
// counts, at byte 64.
constexpr size_t kSampleZeroAt = 64;

class PanelMenuLink : public AnalyzerRun {
protected:
    Bytes Calibration() {
        auto r = peer.Request(1, 2, {}, 101);
        EXPECT_TRUE(r && r->size() == 192u);
        return r ? *r : Bytes(192, 0);
    }
    CLinkPeer peer;
};

TEST_F(PanelMenuLink, CalibrationRecordsSentWhileAPanelMenuIsOpenAreHeldAsSent) {
    ASSERT_NO_FATAL_FAILURE(StartSimulator(""));
    ASSERT_NO_FATAL_FAILURE(StartController());
    ASSERT_TRUE(WaitForScreen([](const Screen& s) { return s[1].rfind("Ready", 0) == 0; }, 30000))
        << ScreenText(ReadScreen()) << SimulatorLog();
    // The operator opens Setup and leaves the panel in its group selection.
    Control("key A");
    Control("key 2");
    ASSERT_TRUE(
        WaitForScreen([](const Screen& s) { return s[2].rfind("Select Setup:", 0) == 0; }, 20000))
        << ScreenText(ReadScreen());
    ASSERT_TRUE(peer.Connect(static_cast<uint16_t>(TcpPort()))) << "no link to the controller";
    ASSERT_TRUE(WaitFor([&] {
        auto r = peer.Request(1, 0, {}, 100, 2000);
        return r && r->size() == 100 && U32(*r, 0) == 1;
    })) << SimulatorLog();
    Bytes record = Calibration();
    const uint32_t zero = U32(record, kSampleZeroAt);
    const Bytes raised = U32Bytes(zero + 1000);
    std::memcpy(record.data() + kSampleZeroAt, raised.data(), raised.size());
    ASSERT_TRUE(peer.Post(1, 1, record));
    // Read back as sent: the record was taken, not handed to the menu as a key.
    EXPECT_TRUE(WaitFor([&] { return U32(Calibration(), kSampleZeroAt) == zero + 1000; }, 20000))
        << "held " << U32(Calibration(), kSampleZeroAt) << ", sent " << zero + 1000 << "\n"
        << ScreenText(ReadScreen());
    // The operator's menu is still open: the panel shows it again once the desktop has gone.
    peer.Close();
    EXPECT_TRUE(
        WaitForScreen([](const Screen& s) { return s[2].rfind("Select Setup:", 0) == 0; }, 20000))
        << ScreenText(ReadScreen());
}

// The operation the module's run status holds (3400 idle), -1 when there is none to read.
int StoredOperation(const std::string& folder) {
    int op = -1;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream in(folder + e->d_name);
            std::string title, empty;
            int value = -1;
            if (std::getline(in, title) && title == "Run Status Version 1" &&
                std::getline(in, empty) && (in >> value))
                op = value;
        }
        closedir(d);
    }
    return op;
}

struct SCutOffCase {
    const char* name;
    std::vector<const char*> keys;  // from the operator screen to the running operation
    int operation;                  // as the run status holds it
    const char* named;              // what the power-failure message names
};

class CutOff : public AnalyzerRun, public ::testing::WithParamInterface<SCutOffCase> {};

// A controller restarted while an operation started on the panel runs reports the power failure
// naming that operation, not the progress of an earlier analysis.
TEST_P(CutOff, ARestartNamesTheOperationItCutOff) {
    const SCutOffCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartSimulator(""));
    ASSERT_NO_FATAL_FAILURE(StartController());
    ASSERT_TRUE(WaitForScreen([](const Screen& s) { return s[1].rfind("Ready", 0) == 0; }, 30000))
        << ScreenText(ReadScreen()) << SimulatorLog();
    for (const char* key : c.keys) Control(std::string("key ") + key);
    const std::string status = Path("/var/opt/lib/6573/status/");
    ASSERT_TRUE(WaitFor([&] { return StoredOperation(status) == c.operation; }, 20000))
        << StoredOperation(status) << "\n"
        << ScreenText(ReadScreen());
    TerminateController();
    ASSERT_NO_FATAL_FAILURE(StartController());
    EXPECT_TRUE(WaitForScreen(
        [&](const Screen& s) {
            return s[2].find("Power Fail") != std::string::npos && s[3].rfind(c.named, 0) == 0;
        },
        60000))
        << ScreenText(ReadScreen());
    EXPECT_TRUE(WaitFor([&] { return StoredOperation(status) == 3400; }, 60000));
}

INSTANTIATE_TEST_SUITE_P(
    Panel, CutOff,
    ::testing::Values(SCutOffCase{"PoMeasurement", {"A", ".", "E", "E"}, 3402, "Po"},
                      SCutOffCase{
                          "ZeroTest", {"A", "7", "C", "C", "C", "C", "C", "E"}, 4507, "Zero Test"}),
    [](const ::testing::TestParamInfo<SCutOffCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
