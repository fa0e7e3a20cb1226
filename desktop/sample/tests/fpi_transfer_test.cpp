// The gas-property table of the collected data loaded from and saved to ".FPI" files: a refused
// file leaves the table that was there, an older file is taken after its message, and a save
// that cannot be written says so.
#include "desktop/sample/fpi_transfer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "desktop/core/log.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/sample/collected_data.h"
#include "message_capture.h"

using namespace rtest;

namespace {

// Ends just before the pressure rows, so a test appends its own: a pressure and one factor for
// each of the two temperatures, 70 and 80.
const std::string kHeader =
    "FPIv7\nnumber_of_atoms\t2\nmw\t28\nMFC\t1\nKalrez\t0\nHSD\t3.6\nTC\t0.02\n"
    "specific_heat_capacity\t1.1\nTcrit\t126\nPcrit\t25000\nTtrip\t63\nPtrip\t94\n"
    "temperature\t70\t80\npsat\t300\t760\npsub\t0\t0\ngamma\t0\t0\nvliquid\t34\t35\n";

class FpiTransferTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = dir.File(name);
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the path is returned; a file of the same name is replaced.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    CScratchDir dir;
    stest::CMessageCapture capture;
    // A reference to the capture's pointer, so it has to be declared after capture, which is built
    // first.
    std::shared_ptr<CScriptedMessageSink>& messages = capture.sink;
};

}  // namespace

TEST_F(FpiTransferTest, ARefusedFileLeavesTheTableThatWasThere) {
    CGasAdsCollectedData data(nullptr, nullptr);
    const std::string good = Write("good.FPI", kHeader + "100\t0.99\t0.995\n");
    ASSERT_TRUE(LoadCollectedFpi(data, good));
    EXPECT_TRUE(messages->m_asked.empty());
    EXPECT_EQ(data.GetFpiFileName().ToUtf8(), good);
    // A copy, because a later load may replace the table it is compared with.
    const auto before = data.GetGasPropertyData().m_table.m_z;

    struct {
        const char* what;
        std::string text;
        bool taken;
    } cases[] = {
        {"pressures fall", kHeader + "100\t0.5\t0.5\n50\t0.9\t0.9\n", false},
        {"not a number", kHeader + "100\t0.5\t0.5\nabc\t1\t1\n", false},
        {"missing factor", kHeader + "100\t0.98\n", true},
    };
    // The accepted case has to stay last: it replaces the table, and the cases before it compare
    // with the contents of good.FPI.
    for (const auto& c : cases) {
        messages->m_asked.clear();
        const std::string path = Write("case.FPI", c.text);
        EXPECT_EQ(LoadCollectedFpi(data, path), c.taken) << c.what;
        EXPECT_EQ(messages->m_asked.size(), 1u) << c.what << ": every status but 0 is shown";
        if (!c.taken) {
            EXPECT_EQ(data.GetGasPropertyData().m_table.m_z, before) << c.what;
            EXPECT_EQ(data.GetFpiFileName().ToUtf8(), good) << c.what;
        }
    }
    EXPECT_FALSE(LoadCollectedFpi(data, dir.File("missing.FPI")));
}

TEST_F(FpiTransferTest, SavingNeedsDataAndReportsAFailedWrite) {
    CGasAdsCollectedData data(nullptr, nullptr);
    EXPECT_FALSE(SaveCollectedFpi(data, dir.File("empty.FPI")));
    EXPECT_TRUE(messages->m_asked.empty()) << "nothing to save is not a failure";
    ASSERT_TRUE(LoadCollectedFpi(data, Write("good.FPI", kHeader + "100\t0.99\t0.995\n")));
    EXPECT_TRUE(SaveCollectedFpi(data, dir.File("copy.FPI")));
    // Saving a copy leaves the table tied to the file it was loaded from.
    EXPECT_EQ(data.GetFpiFileName().ToUtf8(), dir.File("good.FPI"));
    EXPECT_FALSE(SaveCollectedFpi(data, dir.File("no-such-folder/x.FPI")));
    // Nothing is cleared on the way, so this one message also shows that the empty save, the load
    // and the good save added none.
    EXPECT_EQ(messages->m_asked.size(), 1u);
}
