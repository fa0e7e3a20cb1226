#include "platform/board/clock.h"

#include <time.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace qvx::board {
namespace {
double g_scale = 1.0;
bool g_manual = false;
int64_t g_manualUs = 0;

int64_t MonotonicUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

// Microseconds from a double, held to the range of int64_t: a conversion of a value outside it
// has no defined result. 2^63 is exactly representable, INT64_MAX is not.
int64_t SaturatedUs(double us) {
    if (std::isnan(us)) return 0;
    if (us >= 9223372036854775808.0) return INT64_MAX;
    if (us < -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(us);
}
}  // namespace

bool IsUsableClockScale(double scale) {
    return scale >= kMinClockScale && scale <= kMaxClockScale;
}

bool InitClockFromEnvironment() {
    const char* text = std::getenv("QVX_CLOCK_SCALE");
    if (text == nullptr || *text == '\0') return true;
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !IsUsableClockScale(v)) {
        std::fprintf(stderr,
                     "QVX_CLOCK_SCALE \"%.40s\" refused: the clock scale is a number from %g to "
                     "%g; the clock runs at %g\n",
                     text, kMinClockScale, kMaxClockScale, g_scale);
        return false;
    }
    g_scale = v;
    return true;
}

bool SetClockScale(double scale) {
    if (!IsUsableClockScale(scale)) return false;
    g_scale = scale;
    return true;
}

double ClockScale() {
    return g_scale;
}

int64_t ScaledNowUs() {
    if (g_manual) return g_manualUs;
    if (g_scale == 1.0) return MonotonicUs();
    return SaturatedUs(static_cast<double>(MonotonicUs()) * g_scale);
}

double ScaledNowSeconds() {
    return static_cast<double>(ScaledNowUs()) / 1e6;
}

int64_t RealUsForScaledUs(int64_t scaledUs) {
    if (scaledUs <= 0) return 0;
    return SaturatedUs(static_cast<double>(scaledUs) / g_scale);
}

void SleepScaledUs(int64_t microseconds) {
    if (microseconds <= 0) return;
    if (g_manual) {
        AdvanceManualClock(microseconds);
        return;
    }
    int64_t real = RealUsForScaledUs(microseconds);
    timespec ts{static_cast<time_t>(real / 1'000'000), static_cast<long>(real % 1'000'000) * 1000};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void SleepScaled(double seconds) {
    if (!(seconds > 0.0)) return;
    SleepScaledUs(SaturatedUs(seconds * 1e6));
}

void UseManualClock(int64_t startUs) {
    g_manual = true;
    g_manualUs = startUs;
}

void AdvanceManualClock(int64_t microseconds) {
    // A wait for ever (a saturated sleep) leaves the clock at its end instead of wrapping it.
    if (microseconds > 0 && g_manualUs > INT64_MAX - microseconds) {
        g_manualUs = INT64_MAX;
    } else {
        g_manualUs += microseconds;
    }
}

void UseSystemClock() {
    g_manual = false;
}

bool IsManualClock() {
    return g_manual;
}

}  // namespace qvx::board
