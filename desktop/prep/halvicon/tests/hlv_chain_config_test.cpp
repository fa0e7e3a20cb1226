// The degas units' sections in the settings file: counting, compacting at start, adding into the
// first free slot and removing without moving the others.
#include "desktop/prep/halvicon/hlv_chain_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "desktop/core/profile.h"

namespace {

// Gives each test a settings file in a directory named after that test, so sections written by one
// test are not found by another. The helpers take 1-based unit numbers, while
// GetConfiguredHalviconSlots answers with 0-based slots.
class HalviconConfigTest : public ::testing::Test {
protected:
    // The comma expression creates the directory before the profile gets its path. It relies on
    // dir being declared ahead of profile, because members are initialised in declaration order.
    HalviconConfigTest()
        : dir(std::filesystem::temp_directory_path() /
              ("hlvcfg-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          profile((std::filesystem::create_directories(dir),
                   CStr::FromUtf8((dir / "p.ini").string()))) {}
    ~HalviconConfigTest() override { std::filesystem::remove_all(dir); }

    // An empty extra leaves the WndPos key unwritten rather than writing a blank value.
    void Configure(int unit, const std::string& serial, const std::string& extra = "") {
        profile.WriteString(HalviconSection(unit), CStr(u"Serial"), CStr::FromUtf8(serial));
        if (!extra.empty())
            profile.WriteString(HalviconSection(unit), CStr(u"WndPos"), CStr::FromUtf8(extra));
    }
    std::string Read(int unit, const char16_t* key) {
        CStr v;
        profile.ReadString(HalviconSection(unit), CStr(key), v, 512, CStr());
        return v.ToUtf8();
    }
    int Count() {
        // Both the start value and the default are -1, so a count that was never stored cannot
        // pass for a stored 0.
        int32_t n = -1;
        profile.ReadInt(CStr(u"private"), CStr(u"Halvicons"), n, -1);
        return n;
    }

    std::filesystem::path dir;
    CProfileFile profile;
};

}  // namespace

// Section 2 moves to 1 and section 4 to 2. The second key, WndPos, shows that a section moves as a
// whole and not just its serial.
TEST_F(HalviconConfigTest, CompactingMovesWholeSectionsDownInOrder) {
    Configure(2, "941-0002", "a");
    Configure(4, "941-0004", "b");
    // A stale count, which the renumbering has to replace with the 2 sections really found.
    profile.WriteInt(CStr(u"private"), CStr(u"Halvicons"), 5);
    EXPECT_EQ(RenumberHalvicons(profile, true), 2);
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(Read(1, u"Serial"), "941-0002");
    EXPECT_EQ(Read(1, u"WndPos"), "a");
    EXPECT_EQ(Read(2, u"Serial"), "941-0004");
    EXPECT_EQ(Read(2, u"WndPos"), "b");
    // The old place must be emptied after the move, or unit 4 would be found a second time.
    EXPECT_EQ(Read(4, u"Serial"), "");
    EXPECT_EQ(GetConfiguredHalviconSlots(profile), (std::vector<int>{0, 1}));
}

TEST_F(HalviconConfigTest, RenumberWithoutCompactingLeavesGapsAndCountsSixSections) {
    // The digit in the serial is also the section number: "S3" gives '3' - '0' = 3. Sections 1, 3,
    // 5 and 6 then come back as slots 0, 2, 4 and 5.
    for (const char* serial : {"S1", "S3", "S5", "S6"}) Configure(serial[1] - '0', serial);
    EXPECT_EQ(RenumberHalvicons(profile, false), 4);
    EXPECT_EQ(Count(), 4);
    EXPECT_EQ(GetConfiguredHalviconSlots(profile), (std::vector<int>{0, 2, 4, 5}));
}

// The cases share one profile and depend on their order, since a unit added by one fills a slot
// for the next. With section 2 taken, the free ones up to 4 are 1, 3 and 4; the last case finds
// none left. A serial containing "demo" in any mix of case needs no address.
TEST_F(HalviconConfigTest, AddingFindsTheFirstFreeSlotOrSaysWhyNot) {
    struct Case {
        std::string serial, address;
        SAddHalviconResult::EError error;
        int unit;
    } cases[] = {
        {"941-123", "", SAddHalviconResult::kNoAddress, 0},
        {"My DeMo unit", "", SAddHalviconResult::kNone, 1},
        {"941-124", "10.0.0.3", SAddHalviconResult::kNone, 3},
        {"941-125", "10.0.0.4", SAddHalviconResult::kNone, 4},
        {"941-126", "10.0.0.5", SAddHalviconResult::kNoFreeSlot, 0},
    };
    Configure(2, "941-0002");
    Configure(5, "beyond the four");  // counted, but never filled or started
    for (const Case& c : cases) {
        const SAddHalviconResult r = AddHalviconUnit(profile, c.serial, c.address, 4);
        EXPECT_EQ(r.error, c.error) << c.serial;
        EXPECT_EQ(r.unit, c.unit) << c.serial;
        if (r.unit > 0) {
            EXPECT_EQ(Read(r.unit, u"Serial"), c.serial);
            EXPECT_EQ(Read(r.unit, u"TCPAddr"), c.address);
        }
    }
    // Units 1, 3 and 4 were added to the existing 2 and 5; the two refused cases add nothing to
    // the count.
    EXPECT_EQ(Count(), 5);
}

// A serial of spaces counts as no serial, so section 1 is filled instead of being passed over for
// 2.
TEST_F(HalviconConfigTest, ABlankSerialIsAFreeSlotForAdding) {
    Configure(1, "   ");
    const SAddHalviconResult r = AddHalviconUnit(profile, "941-1", "10.0.0.2", 4);
    EXPECT_EQ(r.unit, 1);
    EXPECT_EQ(Read(1, u"Serial"), "941-1");
}

TEST_F(HalviconConfigTest, RemovingEmptiesTheSectionAndKeepsTheOthersWhereTheyAre) {
    Configure(1, "A", "x");
    Configure(2, "B");
    Configure(3, "C");
    // The slot argument is 0-based, so 1 removes unit 2. The result is the number of units that
    // remain.
    EXPECT_EQ(RemoveHalviconUnit(profile, 1), 2);
    EXPECT_EQ(Read(2, u"Serial"), "");
    EXPECT_EQ(Read(3, u"Serial"), "C");
    EXPECT_EQ(Read(1, u"WndPos"), "x");
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(RemoveHalviconUnit(profile, 9), 2);  // no such slot: nothing removed
}
