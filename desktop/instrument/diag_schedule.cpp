#include "desktop/instrument/diag_schedule.h"

#include <algorithm>
#include <ctime>

namespace {

std::tm LocalTm(int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    return tm;
}

int32_t SecondOfDay(const std::tm& tm) {
    return tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

// The moment `secondOfDay` falls on the local day of `tm`, plus `days`.
int64_t OnDay(std::tm tm, int32_t secondOfDay, int days) {
    tm.tm_mday += days;
    tm.tm_hour = secondOfDay / 3600;
    tm.tm_min = (secondOfDay / 60) % 60;
    tm.tm_sec = secondOfDay % 60;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

}  // namespace

bool CDiagScheduleSet::IsDue(int i, int64_t now) const {
    const std::tm tm = LocalTm(now);
    if (i == 0 && tm.tm_mday != dayOfMonthM1 + 1) return false;
    if (i == 1 && tm.tm_wday != weekday) return false;
    const SDiagSchedule& s = schedules[static_cast<size_t>(i)];
    const int32_t t = SecondOfDay(tm);
    if (s.startSecondOfDay <= s.endSecondOfDay)
        return s.startSecondOfDay <= t && t <= s.endSecondOfDay;
    return t >= s.startSecondOfDay || t <= s.endSecondOfDay;
}

CDiagScheduleSet::SResult CDiagScheduleSet::Check(int64_t now) {
    SResult result;
    bool anyTests = false;
    for (SDiagSchedule& s : schedules) {
        // Pending until the announced window is over, by its own end moment: a window that
        // crosses midnight is not over at the end's time of day on the day it began.
        if (s.pending && now > s.pendingUntil) s.pending = false;
        anyTests = anyTests || s.hasTests;
    }
    if (!anyTests) return result;

    const std::tm tm = LocalTm(now);
    const int32_t t = SecondOfDay(tm);
    int64_t wait = -1;
    bool allPending = true;
    for (int i = 0; i < kSchedules; ++i) {
        SDiagSchedule& s = schedules[static_cast<size_t>(i)];
        if (!s.hasTests || s.pending) continue;
        allPending = false;
        if (IsDue(i, now)) {
            s.pending = true;
            const bool crosses = s.startSecondOfDay > s.endSecondOfDay;
            // Begun today, a crossing window ends tomorrow; begun yesterday, it ends today.
            const int days = crosses && t >= s.startSecondOfDay ? 1 : 0;
            s.pendingUntil = OnDay(tm, s.endSecondOfDay, days);
            result.due = i;
            return result;
        }
        int64_t w = kHourSeconds;
        const bool dayMatches =
            (i != 0 || tm.tm_mday == dayOfMonthM1 + 1) && (i != 1 || tm.tm_wday == weekday);
        if (dayMatches && t < s.startSecondOfDay) w = s.startSecondOfDay - t;
        wait = wait < 0 ? w : std::min(wait, w);
    }
    if (wait >= 0)
        result.waitMs = wait * 1000 >= 7200000 ? 3600000 : wait * 1000;
    else if (allPending)
        result.waitMs = 3600000;
    return result;
}
