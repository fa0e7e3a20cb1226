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

namespace qvx::board {

// Reads QVX_CLOCK_SCALE (a positive number, e.g. "60" for a minute per second). Returns false
// and keeps the factor 1.0 when the text is not a positive finite number.
bool InitClockFromEnvironment();
// Sets the factor (ignored unless positive and finite).
void SetClockScale(double scale);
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

// The manual clock for tests (per process).
void UseManualClock(int64_t startUs);
void AdvanceManualClock(int64_t microseconds);
void UseSystemClock();
bool IsManualClock();

}  // namespace qvx::board
