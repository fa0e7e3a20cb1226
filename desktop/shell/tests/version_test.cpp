/*
 * Tests parts of the shell that need no main window: the title text, the decision to show the
 * splash, the list of debug state items and the rights of an account. The option keys and the
 * debug list outlive a single test, so the tests that change them put them back before they end.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "desktop/shell/account_info.h"
#include "desktop/shell/option_keys.h"
#include "desktop/shell/version_info.h"
#include "shell_test_support.h"

namespace {

TEST(VersionInfo, TitleLeavesOutTheVersionOfAFirstRelease) {
    CSinkScope sinks;  // the texts
    SVersionInfo info;
    info.fileVersion = "1.0.0.0";
    info.productVersion = "1.00";
    EXPECT_EQ(FormatAppTitle(info), "6573");
    info.fileVersion = "2.1.0.7";
    info.productVersion = "2.10";
    EXPECT_EQ(FormatAppTitle(info), "6573 2.10");
}

TEST(VersionInfo, SplashOnlyByChoiceWithBothFilesAndDialogs) {
    CScratch dir;
    EXPECT_FALSE(ShouldShowSplash(1, true, dir.Path()));
    // Empty files are enough, since only their existence is looked at.
    for (const char* name : {"splash.gif", "splash.wav"}) {
        QFile f(dir.File(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(ShouldShowSplash(1, true, dir.Path()));
    EXPECT_FALSE(ShouldShowSplash(0, true, dir.Path()));
    EXPECT_FALSE(ShouldShowSplash(1, false, dir.Path())) << "never in a scripted start";
    QFile::remove(dir.File("splash.wav"));
    EXPECT_FALSE(ShouldShowSplash(1, true, dir.Path()));
}

struct CItem : CDebugShowStateItem {
    explicit CItem(std::string name) : CDebugShowStateItem(std::move(name)) {}
    void WriteState(std::string& out) const override { out += "  ok\n"; }
};

TEST(DebugShowState, ListOfAtMostAHundredItems) {
    CItem before("before");  // no list yet: never listed
    DebugShowState::Create();
    // A second Create is harmless and is not counted: the single Release below ends the list.
    DebugShowState::Create();
    EXPECT_EQ(DebugShowState::Count(), 0u);
    {
        std::vector<std::unique_ptr<CItem>> items;
        for (int i = 0; i < 101; ++i) {
            items.push_back(std::make_unique<CItem>("item" + std::to_string(i)));
        }
        EXPECT_EQ(DebugShowState::Count(), 100u) << "the 101st stays unlisted";
        // Destroying an item takes it off the list, so the text now begins with item1. rfind from
        // position 0 gives 0 only when the text starts with the given words.
        items.erase(items.begin());
        EXPECT_EQ(
            DebugShowState::StatusText().rfind("CDebugShowState::OnShowStatus\nitem1\n  ok\n", 0),
            0u);
    }
    // The end of the block destroyed the other 100 items, among them item100, which found the list
    // full; the count must come out at 0 all the same.
    EXPECT_EQ(DebugShowState::Count(), 0u);
    DebugShowState::Release();
    EXPECT_FALSE(DebugShowState::Exists());
}

TEST(AccountInfo, FullRightsUnlessTheAccountFlagIsSet) {
    ResetOptionKeys();
    CAccountInfo info;
    for (int mode : {0, 1, 2, 3}) {
        info.SetAccountMode(mode);
        EXPECT_TRUE(info.HasFullUserRights()) << mode;
    }
    SetOptionKey(kOptionAccountMode);
    for (int mode : {0, 1, 2, 3}) {
        info.SetAccountMode(mode);
        // With the key set, mode 1 alone has full rights; without it the mode makes no difference.
        EXPECT_EQ(info.HasFullUserRights(), mode == 1) << mode;
    }
    ResetOptionKeys();
    CSinkScope sinks;
    EXPECT_FALSE(info.RelaunchAsAccount());
    EXPECT_EQ(sinks.Sink().m_asked.size(), 1u);
}

}  // namespace
