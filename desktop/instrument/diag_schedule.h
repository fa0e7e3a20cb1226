// When the scheduled service tests of an instrument are due. Four schedules: 0 on one day of the
// month, 1 on one weekday, 2 and 3 every day; each has a window of local time of day (which may
// cross midnight). A due schedule is announced once and stays pending until its window has
// ended, also when the window runs past midnight.
#pragma once

#include <array>
#include <cstdint>

struct SDiagSchedule {
    bool hasTests = false;
    int32_t startSecondOfDay = 0;  // local time of day, 0-86,399
    int32_t endSecondOfDay = 0;
    bool pending = false;
    // The moment (seconds since 1970) at which the announced window ends.
    int64_t pendingUntil = 0;
};

class CDiagScheduleSet {
public:
    static constexpr int kSchedules = 4;
    static constexpr int64_t kHourSeconds = 3600;

    std::array<SDiagSchedule, kSchedules> schedules{};
    int32_t weekday = 0;       // schedule 1: 0 = Sunday
    int32_t dayOfMonthM1 = 0;  // schedule 0: day of the month minus one

    struct SResult {
        int due = -1;         // the schedule to announce now, or -1
        int64_t waitMs = -1;  // when to check again; -1: no timer
    };
    // The schedule check at `now` (seconds since 1970, judged in local time). A due schedule is
    // marked pending until its window ends.
    SResult Check(int64_t now);
    bool IsDue(int i, int64_t now) const;
};
