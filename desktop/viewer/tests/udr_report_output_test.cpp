// The reports of a user-defined report type file: section names that tell reports of one name
// apart, the header from the file's settings, and a failed run that still gives one report.
#include <gtest/gtest.h>

#include "desktop/report/report_header.h"
#include "desktop/report/report_model.h"
#include "desktop/viewer/tests/viewer_test_support.h"
#include "desktop/viewer/udr_report_output.h"

namespace {

// Stands in for a report type file and its script: a test sets the configurations and whether the
// run succeeds, then reads back what the builder asked for.
struct SFakeSource : IUserReportSource {
    std::vector<std::pair<CStr, int>> configs;
    bool runs = true;
    bool busySeen = false;
    std::vector<int> produced;
    int GetConfigCount() const override { return static_cast<int>(configs.size()); }
    CStr GetConfigName(int i) const override {
        // An index past the list gives "Error", and kind 0 below, instead of reading out of range.
        // The failed run needs this tolerance, as it produces index 0 with no configurations set.
        return i < GetConfigCount() ? configs[static_cast<size_t>(i)].first : CStr(u"Error");
    }
    int GetConfigKind(int i) const override {
        return i < GetConfigCount() ? configs[static_cast<size_t>(i)].second : 0;
    }
    // Latches: a later SetBusy(false) does not clear it, so a test can check it after the build
    // has ended.
    void SetBusy(bool busy) override { busySeen = busySeen || busy; }
    bool RunScript() override { return runs; }
    // Keeps only the order of the indices and leaves the section as the builder made it.
    void Produce(int index, CReportModel&, CReportTypeData&) override { produced.push_back(index); }
    CStr GetTitle() const override { return CStr(u"Lab report"); }
    bool GetShowTitle() const override { return true; }
    CStr GetBitmapFile() const override { return CStr(); }
    bool GetShowBitmap() const override { return false; }
    double GetBitmapWidth() const override { return 2.0; }
    double GetBitmapHeight() const override { return 0.25; }
    CFileSpec GetFileSpec() const override { return CFileSpec(CStr(u"/tmp/report.PYRPT")); }
};

TEST(UserReportOutput, SectionNamesTellReportsOfOneNameApart) {
    // The expected names use the same string resources as kinds 1 and 2, so the test does not
    // depend on their wording.
    const CStr t1 = CStr::CStrFromResource(kMsgUDRViewerKindGraph);
    const CStr t2 = CStr::CStrFromResource(kMsgUDRViewerKindTable);
    struct SCase {
        std::vector<std::pair<CStr, int>> configs;
        std::vector<CStr> names;
    };
    // A name used once stays bare. A repeated name gets its kind, and a number from 1 only where
    // the kind repeats as well: two "A" of kind 1 become "1" and "2".
    const SCase cases[] = {
        {{{CStr(u"A"), 1}, {CStr(u"A"), 2}, {CStr(u"B"), 1}},
         {CStr(u"A (") + t1 + u")", CStr(u"A (") + t2 + u")", CStr(u"B")}},
        {{{CStr(u"A"), 1}, {CStr(u"A"), 1}},
         {CStr(u"A (") + t1 + u" 1)", CStr(u"A (") + t1 + u" 2)"}},
        {{{CStr(u"Only"), 3}}, {CStr(u"Only")}},
    };
    for (const SCase& c : cases) {
        SFakeSource source;
        source.configs = c.configs;
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(MakeUniqueReportName(source, static_cast<int>(i)), c.names[i]);
    }
}

TEST(UserReportOutput, EachReportGetsASectionWithTheFilesHeader) {
    ViewerTestApp();
    SFakeSource source;
    source.configs = {{CStr(u"Plot"), 1}, {CStr(u"Numbers"), 3}};
    auto model = BuildUserReports(source);
    ASSERT_TRUE(model);
    EXPECT_TRUE(source.busySeen);
    EXPECT_EQ(model->GetSectionCount(), 2u);
    // One call for each configuration, in list order.
    EXPECT_EQ(source.produced, (std::vector<int>{0, 1}));
    // The title is only searched for the file name, so other text around it is allowed.
    EXPECT_NE(model->GetTitle().ToUtf8().find("report.PYRPT"), std::string::npos);
}

TEST(UserReportOutput, AFailedRunStillGivesOneReport) {
    ViewerTestApp();
    SFakeSource source;
    // The configurations stay empty too, so the one section cannot come from the list.
    source.runs = false;
    auto model = BuildUserReports(source);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->GetSectionCount(), 1u);
    EXPECT_EQ(source.produced, (std::vector<int>{0}));
}

}  // namespace
