// The open dialog's item filter: statuses, families and names.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "desktop/records/file_manager.h"
#include "desktop/shell/item_filter.h"
#include "shell_test_support.h"

namespace {

TEST(ItemFilter, NormalizeStatus) {
    const uint32_t cases[][2] = {{0, 0}, {7, 7}, {255, 255}, {256, 16}, {512, 32}, {1024, 1024}};
    for (const auto& c : cases) {
        EXPECT_EQ(NormalizeStatus(c[0]), c[1]) << c[0];
    }
}

TEST(ItemFilter, StatusAndFamilyDecide) {
    CFileManager manager{CStr(u"6573")};
    SItemFilter filter;
    filter.accepted = {SFileAttrFilter(kAttrFamily, u"Listed")};
    filter.excluded = {SFileAttrFilter(kAttrFamily, u"Banned")};
    const struct {
        uint32_t mask;
        uint32_t status;
        const char16_t* family;
        bool shown;
    } cases[] = {
        {0, 1, u"", true},          // no family: shown
        {0, 0x81, u"", false},      // mask 0 hides bit 0x80
        {0, 255, u"", false},       // unknown status with mask 0
        {2, 1, u"", false},         // no common bit
        {3, 1, u"", true},          //
        {16, 256, u"", true},       // 256 reads as 16
        {256, 16, u"", false},      // a wide mask looks at the status as stored
        {256, 256, u"", true},      //
        {0, 1, u"listed", true},    // the selector's own list, any case
        {0, 1, u"Unknown", false},  // nobody accepts it
        {0, 1, u"Banned", false},   // excluded
    };
    for (const auto& c : cases) {
        filter.statusMask = c.mask;
        SItemFacts facts;
        facts.status = c.status;
        facts.family = CStr(c.family);
        EXPECT_EQ(IncludeFileFacts(facts, filter), c.shown)
            << c.mask << " " << c.status << " " << CStr(c.family).ToUtf8();
    }
    // The file manager's families count too, but never over the exclusion.
    filter.statusMask = 0;
    filter.manager = &manager;
    manager.SetFamilyFilters(
        {SFileAttrFilter(kAttrFamily, u"Banned"), SFileAttrFilter(kAttrFamily, u"Known")});
    SItemFacts known{1, CStr(u"KNOWN")};
    SItemFacts banned{1, CStr(u"Banned")};
    EXPECT_TRUE(IncludeFileFacts(known, filter));
    EXPECT_FALSE(IncludeFileFacts(banned, filter));
    EXPECT_TRUE(
        IsFamilyListedAndAllowed(filter.excluded, manager.GetFamilyFilters(), known.family));
    EXPECT_FALSE(
        IsFamilyListedAndAllowed(filter.excluded, manager.GetFamilyFilters(), banned.family));
}

TEST(ItemFilter, FoldersAndLinksShowAndNamesOutsideThePatternsHide) {
    TestApp();
    CScratch dir;
    CSinkScope sinks;  // a file that is not a record file is read without asking anyone
    QDir().mkpath(dir.File("sub.SMP.d"));
    for (const char* name : {"a.SMP", "b.TXT", "c.lnk"}) {
        QFile f(dir.File(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1");
    }
    SItemFilter filter;
    filter.statusMask = 1;
    filter.matchesPattern = [](const QString& p) { return p.endsWith(".SMP"); };
    EXPECT_TRUE(IncludeItem(dir.File("sub.SMP.d"), filter));
    EXPECT_TRUE(IncludeItem(dir.File("c.lnk"), filter));
    EXPECT_FALSE(IncludeItem(dir.File("b.TXT"), filter));
    // Not a record file: status unknown (255) shares bit 1 with the mask, no family.
    EXPECT_TRUE(IncludeItem(dir.File("a.SMP"), filter));
}

}  // namespace
