// When scheduled service tests are announced.
#include "desktop/instrument/diag_schedule.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// Asks a schedule set, at chosen local times in March 2026, which service test is due and how long
// to wait before asking again. Check is called with rising times on one set, because an announced
// window is remembered and not announced twice.
int64_t Local(int d, int h, int m) {
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 2;  // March
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = m;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

}  // namespace

TEST(DiagScheduleTest, AWindowAcrossMidnightIsAnnouncedOncePerWindow) {
    CDiagScheduleSet set;
    auto& s = set.schedules[2];
    s.hasTests = true;
    s.startSecondOfDay = 22 * 3600;
    // An end before the start means that the window runs past midnight, here from 22:00 to 02:00.
    s.endSecondOfDay = 2 * 3600;
    int announced = 0;
    // Checks every ten minutes through two nights.
    for (int64_t t = Local(10, 20, 0); t < Local(12, 6, 0); t += 600)
        announced += set.Check(t).due == 2 ? 1 : 0;
    // The checks cover the windows that open on the 10th and on the 11th. Each is checked many
    // times but announced once.
    EXPECT_EQ(announced, 2);
}

TEST(DiagScheduleTest, DueRulesAndWaits) {
    CDiagScheduleSet set;
    set.schedules[3].hasTests = true;
    set.schedules[3].startSecondOfDay = 9 * 3600;
    set.schedules[3].endSecondOfDay = 10 * 3600;
    auto r = set.Check(Local(10, 8, 30));
    EXPECT_EQ(r.due, -1);
    EXPECT_EQ(r.waitMs, 30 * 60 * 1000);
    r = set.Check(Local(10, 6, 0));
    EXPECT_EQ(r.waitMs, 3600000) << "waits of two hours or more become one hour";
    EXPECT_EQ(set.Check(Local(10, 9, 0)).due, 3);
    r = set.Check(Local(10, 9, 30));
    EXPECT_EQ(r.due, -1) << "pending until the window ends";
    // The next start is 23.5 hours away, so the one-hour limit applies.
    EXPECT_EQ(r.waitMs, 3600000);
    EXPECT_EQ(set.Check(Local(11, 9, 15)).due, 3) << "the next day's window";

    CDiagScheduleSet weekly;
    weekly.schedules[1].hasTests = true;
    weekly.schedules[1].endSecondOfDay = 86399;
    std::tm tm{};
    const std::time_t day = static_cast<std::time_t>(Local(10, 12, 0));
    localtime_r(&day, &tm);
    // Picks the day after the 10th; the remainder wraps Saturday round to Sunday.
    weekly.weekday = (tm.tm_wday + 1) % 7;
    EXPECT_EQ(weekly.Check(Local(10, 12, 0)).due, -1);
    EXPECT_EQ(weekly.Check(Local(11, 12, 0)).due, 1);
    EXPECT_EQ(CDiagScheduleSet().Check(Local(10, 12, 0)).waitMs, -1) << "no tests, no timer";
}
