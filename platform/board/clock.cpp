#include "platform/board/clock.h"

#include <time.h>

#include <cerrno>
#include <cmath>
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
}  // namespace

bool InitClockFromEnvironment() {
    const char* text = std::getenv("QVX_CLOCK_SCALE");
    if (text == nullptr || *text == '\0') return true;
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(v) || v <= 0.0) return false;
    g_scale = v;
    return true;
}

void SetClockScale(double scale) {
    if (std::isfinite(scale) && scale > 0.0) g_scale = scale;
}

double ClockScale() {
    return g_scale;
}

int64_t ScaledNowUs() {
    if (g_manual) return g_manualUs;
    if (g_scale == 1.0) return MonotonicUs();
    return static_cast<int64_t>(static_cast<double>(MonotonicUs()) * g_scale);
}

double ScaledNowSeconds() {
    return static_cast<double>(ScaledNowUs()) / 1e6;
}

int64_t RealUsForScaledUs(int64_t scaledUs) {
    if (scaledUs <= 0) return 0;
    return static_cast<int64_t>(static_cast<double>(scaledUs) / g_scale);
}

void SleepScaledUs(int64_t microseconds) {
    if (microseconds <= 0) return;
    if (g_manual) {
        g_manualUs += microseconds;
        return;
    }
    int64_t real = RealUsForScaledUs(microseconds);
    timespec ts{static_cast<time_t>(real / 1'000'000), static_cast<long>(real % 1'000'000) * 1000};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void SleepScaled(double seconds) {
    if (!(seconds > 0.0)) return;
    SleepScaledUs(static_cast<int64_t>(seconds * 1e6));
}

void UseManualClock(int64_t startUs) {
    g_manual = true;
    g_manualUs = startUs;
}

void AdvanceManualClock(int64_t microseconds) {
    g_manualUs += microseconds;
}

void UseSystemClock() {
    g_manual = false;
}

bool IsManualClock() {
    return g_manual;
}

}  // namespace qvx::board
