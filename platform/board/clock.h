// The controller's clock: the system's monotonic clock, scaled by a factor so that a simulated
// analyzer can run hour-long sequences in minutes. Every controller process and every simulator
// reads the same scaled clock (the monotonic clock is system-wide, so equal factors give equal
// readings in all processes), and every sleep of the controller goes through SleepScaled so that
// waits shrink by the same factor.
//
// Use:
//     qvx::board::InitClockFromEnvironment();          // QVX_CLOCK_SCALE, default 1.0
//     int64_t t0 = qvx::board::ScaledNowUs();
//     qvx::board::SleepScaled(0.2);                    // 0.2 s of scaled time
//     double dt = qvx::board::ScaledNowSeconds() - t0 / 1e6;
//
// Tests replace the clock with a manual one: time stands still until AdvanceManualClock, and
// SleepScaled advances it at once instead of sleeping, so no test waits for real time.
//     qvx::board::UseManualClock(0);
//     qvx::board::AdvanceManualClock(5'000'000);       // five seconds pass
//     qvx::board::UseSystemClock();
#pragma once

#include <cstdint>
#include <string>

namespace qvx::board {

// The factors the clock accepts. Above the largest, the scaled reading of a machine that has been
// up for years would no longer fit in 64-bit microseconds; below the smallest, a scaled wait would
// turn into a real one longer than any time-out means. Both ends are far beyond any use: the
// simulations run at 10 to 1,000.
inline constexpr double kMinClockScale = 0.001;
inline constexpr double kMaxClockScale = 10000.0;
bool IsUsableClockScale(double scale);

// Reads QVX_CLOCK_SCALE (a number from kMinClockScale to kMaxClockScale, e.g. "60" for a minute
// per second). When the text is anything else it writes why to standard error, keeps the factor
// it had (1.0 at start) and returns false.
bool InitClockFromEnvironment();
// Sets the factor; false (and the factor unchanged) unless IsUsableClockScale.
bool SetClockScale(double scale);
double ClockScale();

// Scaled monotonic time in microseconds and seconds.
int64_t ScaledNowUs();
double ScaledNowSeconds();

// Sleeps the given scaled time (nothing for zero or less). With the manual clock it advances
// the clock instead.
void SleepScaled(double seconds);
void SleepScaledUs(int64_t microseconds);
// The real time that a scaled time takes, for select() and poll() time-outs (at least 0).
int64_t RealUsForScaledUs(int64_t scaledUs);

// A simulator starved of the processor (a busy machine) answers late, while the controller's
// clock runs on: a wait that means "180 s of dosing" then ends after 1.2 real seconds at x150
// with nothing simulated in between. The simulator can lead the clock instead: it publishes in a
// small shared file how far it has got, and a controller that follows holds its scaled clock at
// most kFollowSlackUs of real time past that point, so its waits stretch while the simulator is
// held up. The path comes from QVX_CLOCK_LEAD; without it nothing changes. A leader that has not
// published yet, has ended, or has not moved for kFollowStaleUs holds nobody.
inline constexpr int64_t kFollowSlackUs = 100'000;
inline constexpr int64_t kFollowStaleUs = 10'000'000;
// The simulator: creates or opens the file and publishes now; false with the reason otherwise.
bool LeadClockFromEnvironment(std::string& error);
// Call often (at least every kFollowSlackUs of real time): publishes the leader's time.
void PublishClockLead();
// Marks the lead ended, so that followers run free again.
void EndClockLead();
// The controller's processes.
bool FollowClockFromEnvironment(std::string& error);
bool IsFollowingClock();
bool IsLeadingClock();
// Both, for tests: any path, and back to neither.
bool LeadClock(const std::string& path, std::string& error);
bool FollowClock(const std::string& path, std::string& error);
void StopLeadingOrFollowing();

// The manual clock for tests (per process).
void UseManualClock(int64_t startUs);
void AdvanceManualClock(int64_t microseconds);
void UseSystemClock();
bool IsManualClock();

}  // namespace qvx::board
