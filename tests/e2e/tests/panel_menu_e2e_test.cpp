// The desktop's calibration records while the front panel is left in one of its menus, with
// qvx_app and the simulated analyzer as real processes: the module leaves the menu for them and
// holds what was sent, as it does at the idle screen.
#include <sys/socket.h>

#include <cstring>
#include <string>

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
    // Read back as sent: the menu was left for the record, not handed it.
    EXPECT_TRUE(WaitFor([&] { return U32(Calibration(), kSampleZeroAt) == zero + 1000; }, 20000))
        << "held " << U32(Calibration(), kSampleZeroAt) << ", sent " << zero + 1000 << "\n"
        << ScreenText(ReadScreen());
}

}  // namespace
}  // namespace e2e
