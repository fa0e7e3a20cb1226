/*
 * Checks how CDateTime turns a moment into calendar fields, a stored image of 18 bytes and texts,
 * and how it behaves when empty or given unusable input. The fixture fixes the time zone so that
 * the expected fields hold on every machine.
 */
#include "desktop/core/datetime.h"

#include <cstdlib>
#include <ctime>

#include "linklib/bytestream.h"
#include "test_support.h"

namespace {

// Every date test runs in UTC so that standard time and the fields are known.
struct DateFixture : ::testing::Test {
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        // The C library picks up the changed TZ value here.
        tzset();
    }
};

constexpr int64_t kMarch7_2025_140509 = 1741356309;  // 2025-03-07 14:05:09 UTC

}  // namespace

TEST_F(DateFixture, FieldsAndImageOfAKnownMoment) {
    CDateTime t;
    t.SetTime(kMarch7_2025_140509);
    qvx::CByteWriter w;
    t.Write(w);
    // Nine 16-bit values, low byte first, in the order of std::tm: second 9, minute 5, hour 14,
    // day 7, month 2 (counted from 0), year 125 (from 1900), weekday 5, day of year 65 (31 + 28 +
    // 7 - 1) and no daylight saving.
    std::vector<uint8_t> expected = {9, 0, 5, 0, 14, 0, 7, 0, 2, 0, 125, 0, 5, 0, 65, 0, 0, 0};
    EXPECT_EQ(w.Bytes(), expected);
    EXPECT_EQ(t.GetTime(), kMarch7_2025_140509);
    EXPECT_EQ(t.GetDateTimeTextFixed().Text(), u"03/07/25 14:05:09");

    CDateTime back;
    qvx::CByteReader r(w.Bytes());
    ASSERT_TRUE(back.Read(r));
    EXPECT_TRUE(back.IsEqual(t));
}

TEST_F(DateFixture, EmptyValue) {
    std::vector<uint8_t> zeros(18, 0);
    CDateTime t;
    qvx::CByteReader r(zeros);
    ASSERT_TRUE(t.Read(r));
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(t.GetTime(), 0);
    EXPECT_TRUE(t.GetDateTimeTextFixed().IsEmpty());  // nothing computed for a fresh object
    qvx::CByteWriter w;
    t.Write(w);
    EXPECT_EQ(w.Bytes(), zeros);
}

TEST_F(DateFixture, FixedTextOfEmptyValueKeepsThePreviousText) {
    CDateTime t;
    t.SetTime(kMarch7_2025_140509);
    CStr before = t.GetDateTimeTextFixed();
    t.Clear();
    EXPECT_EQ(t.GetDateTimeTextFixed().Text(), before.Text());
}

TEST_F(DateFixture, RejectedMomentGivesEmptyValue) {
    CDateTime t;
    t.SetTime(INT64_MAX);
    EXPECT_TRUE(t.IsEmpty());
}

TEST_F(DateFixture, SetTmKeepsLow16BitsAndTextsDoNotCountForEquality) {
    std::tm tm{};
    tm.tm_year = 70000;
    CDateTime t;
    t.SetTm(tm);
    // 70000 - 65536 = 4464 is what remains of the year.
    EXPECT_EQ(t.m_year, static_cast<int16_t>(70000 & 0xFFFF));
    CDateTime a, b;
    a.SetTime(kMarch7_2025_140509);
    b.SetTime(kMarch7_2025_140509);
    // Only one of the two has its texts computed, so a comparison that included them would fail.
    a.GetDateTimeText();
    EXPECT_TRUE(a.IsEqual(b));
}

TEST_F(DateFixture, TruncatedImageFailsAndLeavesValue) {
    // One byte short of a full image; a failed read must not leave some fields overwritten.
    std::vector<uint8_t> shortImage(17, 1);
    CDateTime t;
    t.SetTime(kMarch7_2025_140509);
    CDateTime before = t;
    qvx::CByteReader r(shortImage);
    EXPECT_FALSE(t.Read(r));
    EXPECT_TRUE(t.IsEqual(before));
}

TEST_F(DateFixture, LocaleTextsAndReplaceableClock) {
    CDateTime::SetClock([] { return kMarch7_2025_140509; });
    CDateTime now;
    // The constructor has already taken its time, so the real clock can return before the checks.
    CDateTime::SetClock(nullptr);
    EXPECT_EQ(now.GetTime(), kMarch7_2025_140509);
    CStr both = now.GetDateTimeText();
    EXPECT_FALSE(now.GetDateText().IsEmpty());
    EXPECT_FALSE(now.GetTimeText().IsEmpty());
    EXPECT_EQ(both.Text(), (now.GetDateText() + u" " + now.GetTimeText()).Text());
    EXPECT_NE(both.Find(CStr(u"05:09")), -1);
    EXPECT_EQ(both.Find(CStr(u"UTC")), -1);  // no time-zone field
}
