// The batch commands over chosen service-test files: the pattern of the kind, the destination
// asked once for a batch and kept even when the dialog is cancelled, the screen for one file.
#include "desktop/scripts/service/service_file_commands.h"

#include <gtest/gtest.h>

#include "desktop/scripts/service/service_analysis_state.h"
#include "desktop/scripts/service/service_wizard.h"
#include "desktop/scripts/service_commands.h"

namespace {

struct FileCommandRig {
    // What the file selector answers; an empty list means the user cancelled.
    std::vector<CStr> chosen;
    std::vector<SServiceFileSelection> asked;
    int dialogs = 0;
    // The options sender and the report opener both append here, in call order, so a test calls
    // just one kind of command before it reads the list.
    std::vector<std::pair<std::string, CReportDest>> sent;

    FileCommandRig() {
        SetServiceFileSelector([this](const SServiceFileSelection& s) {
            asked.push_back(s);
            return chosen;
        });
        SetServiceReportDestEditor([this](CReportDest& dest) {
            ++dialogs;
            dest.kind = CReportDest::kFile;
            return false;  // cancelled after a change: the change stays
        });
        SetServiceOptionsReportSender([this](uint32_t, const CFileSpec& f, const CReportDest& d) {
            sent.emplace_back(f.GetFullPath().ToUtf8(), d);
        });
        SetServiceReportOpener([this](const CFileSpec& f, const CReportDest& d) {
            sent.emplace_back(f.GetFullPath().ToUtf8(), d);
        });
    }
    ~FileCommandRig() {
        SetServiceFileSelector({});
        SetServiceReportDestEditor({});
        SetServiceOptionsReportSender({});
        SetServiceReportOpener({});
    }
};

}  // namespace

TEST(ServiceFileCommands, ABatchAsksForTheDestinationOnceAndSendsEveryFile) {
    FileCommandRig rig;
    rig.chosen = {CStr(u"/data/svc/a.SVT-941"), CStr(u"/data/svc/b.SVT-941")};
    ReportServiceTestOptions(1);
    ASSERT_EQ(rig.asked.size(), 1u);
    EXPECT_EQ(rig.asked[0].pattern.ToUtf8(), "*.SVT-941");
    EXPECT_EQ(rig.asked[0].title, kMsgServiceOptionsReports);
    EXPECT_EQ(rig.dialogs, 1);
    ASSERT_EQ(rig.sent.size(), 2u);
    EXPECT_EQ(rig.sent[1].first, "/data/svc/b.SVT-941");
    EXPECT_EQ(rig.sent[0].second.kind, CReportDest::kFile);
    EXPECT_EQ(rig.sent[0].second.GetFile().GetFullPath().ToUtf8(), "/data/svc/*.*");
}

// Argument 0 selects the *.SVT pattern, where 1 selected *.SVT-941 above. A single file skips the
// destination editor, so dialogs stays 0 although the rig has one registered.
TEST(ServiceFileCommands, OneFileGoesToTheScreenWithoutAsking) {
    FileCommandRig rig;
    rig.chosen = {CStr(u"/data/svc/a.SVT")};
    ReportServiceTestDocuments(0);
    ASSERT_EQ(rig.asked.size(), 1u);
    EXPECT_EQ(rig.asked[0].pattern.ToUtf8(), "*.SVT");
    EXPECT_TRUE(rig.asked[0].mustExist);
    EXPECT_EQ(rig.dialogs, 0);
    ASSERT_EQ(rig.sent.size(), 1u);
    EXPECT_EQ(rig.sent[0].second.kind, CReportDest::kScreen);
    rig.chosen.clear();  // cancelled: nothing at all
    ReportServiceTestDocuments(0);
    EXPECT_EQ(rig.sent.size(), 1u);
}
