/*
 * Turns the monotonic clock into scaled time: a follower's reading is first held near the leader's
 * mark, then multiplied by the factor, while the manual clock bypasses both steps. Sleeps go the
 * other way, dividing by the factor, and a follower reads the scaled clock again afterwards to see
 * whether the wait is over. Leader and followers share one atomic int64_t in a mapped file.
 * Factor, role and manual state are plain process globals with no lock.
 */
#include "platform/board/clock.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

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

// The shared lead: real monotonic microseconds of the leader's last publication; 0 before the
// first, INT64_MAX after the end.
enum class ELeadRole { kNone, kLeader, kFollower };
ELeadRole g_role = ELeadRole::kNone;
std::atomic<int64_t>* g_lead = nullptr;
static_assert(std::atomic<int64_t>::is_always_lock_free, "the lead is shared between processes");

int64_t MonotonicUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

// Microseconds from a double, held to the range of int64_t: a conversion of a value outside it
// has no defined result. 2^63 is exactly representable, INT64_MAX is not.
int64_t SaturatedUs(double us) {
    // NaN compares false with both limits below, so it must be caught before the cast.
    if (std::isnan(us)) return 0;
    if (us >= 9223372036854775808.0) return INT64_MAX;
    if (us < -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(us);
}
// Maps the lead file (made when missing: leader and follower may start in either order).
bool MapLead(const std::string& path, std::string& error) {
    // Drops any earlier mapping and role first, so a failed call leaves the process neither
    // leading nor following.
    StopLeadingOrFollowing();
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot open the clock lead " + path;
        return false;
    }
    struct stat st {};
    void* at = MAP_FAILED;
    // A file that is too short is extended with zero bytes, which read as "not published yet". One
    // that is long enough is left alone, so a value the other process has already stored survives.
    if (fstat(fd, &st) == 0 &&
        (st.st_size >= static_cast<off_t>(sizeof(int64_t)) || ftruncate(fd, sizeof(int64_t)) == 0))
        at = mmap(nullptr, sizeof(int64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // The mapping stays valid after the descriptor is closed.
    close(fd);
    if (at == MAP_FAILED) {
        error = "cannot map the clock lead " + path;
        return false;
    }
    g_lead = static_cast<std::atomic<int64_t>*>(at);
    return true;
}

// Real time as a follower may see it: held near the leader's last publication.
int64_t FollowedUs(int64_t real) {
    const int64_t lead = g_lead->load(std::memory_order_acquire);
    if (lead <= 0 || lead == INT64_MAX || real - lead > kFollowStaleUs) return real;
    // With the lead at 5,000,000, a real time of 5,400,000 is held at 5,100,000. From 15,000,001
    // on, the lead counts as stale and the real time is returned by the line above.
    return std::min(real, lead + kFollowSlackUs);
}

int64_t RealNowUs() {
    const int64_t real = MonotonicUs();
    return g_role == ELeadRole::kFollower ? FollowedUs(real) : real;
}
}  // namespace

bool LeadClock(const std::string& path, std::string& error) {
    if (!MapLead(path, error)) return false;
    // The role comes before the first publication because PublishClockLead writes nothing unless
    // this process leads.
    g_role = ELeadRole::kLeader;
    PublishClockLead();
    return true;
}

bool FollowClock(const std::string& path, std::string& error) {
    if (!MapLead(path, error)) return false;
    g_role = ELeadRole::kFollower;
    return true;
}

bool LeadClockFromEnvironment(std::string& error) {
    const char* path = std::getenv("QVX_CLOCK_LEAD");
    // An unset or empty path counts as success and leaves the role as it was.
    return path == nullptr || *path == '\0' || LeadClock(path, error);
}

bool FollowClockFromEnvironment(std::string& error) {
    const char* path = std::getenv("QVX_CLOCK_LEAD");
    return path == nullptr || *path == '\0' || FollowClock(path, error);
}

void PublishClockLead() {
    if (g_role == ELeadRole::kLeader) g_lead->store(MonotonicUs(), std::memory_order_release);
}

void EndClockLead() {
    if (g_role == ELeadRole::kLeader) g_lead->store(INT64_MAX, std::memory_order_release);
}

bool IsFollowingClock() {
    return g_role == ELeadRole::kFollower;
}

bool IsLeadingClock() {
    return g_role == ELeadRole::kLeader;
}

void StopLeadingOrFollowing() {
    if (g_lead != nullptr) munmap(static_cast<void*>(g_lead), sizeof(int64_t));
    g_lead = nullptr;
    // The role must go together with the mapping: publishing and following dereference g_lead on
    // the strength of the role alone.
    g_role = ELeadRole::kNone;
}

bool IsUsableClockScale(double scale) {
    // NaN fails both comparisons and is refused.
    return scale >= kMinClockScale && scale <= kMaxClockScale;
}

bool InitClockFromEnvironment() {
    const char* text = std::getenv("QVX_CLOCK_SCALE");
    if (text == nullptr || *text == '\0') return true;
    char* end = nullptr;
    double v = std::strtod(text, &end);
    // Refuses text with no leading number and text with anything after it, such as "60x".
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
    // Skipping the arithmetic at factor 1 keeps the reading exact, as a double cannot hold every
    // large int64_t.
    if (g_scale == 1.0) return RealNowUs();
    return SaturatedUs(static_cast<double>(RealNowUs()) * g_scale);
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
    // A follower's end is fixed in scaled time before sleeping, because its clock may be held and
    // the real duration alone would then end the wait early.
    const int64_t end = g_role == ELeadRole::kFollower ? ScaledNowUs() + microseconds : 0;
    // At factor 60, a scaled wait of 3,000,000 becomes 50,000 real microseconds.
    int64_t real = RealUsForScaledUs(microseconds);
    for (;;) {
        timespec ts{static_cast<time_t>(real / 1'000'000),
                    static_cast<long>(real % 1'000'000) * 1000};
        // An interrupted nanosleep writes the time left back into ts, so the retry does not start
        // the wait over.
        while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
        }
        // A held clock: the wait goes on, in short steps, until the leader has caught up.
        if (g_role != ELeadRole::kFollower) return;
        const int64_t left = end - ScaledNowUs();
        if (left <= 0) return;
        // The lower bound keeps a nearly finished wait from spinning; the upper one makes the loop
        // look at the leader's progress again within about 2 ms.
        real = std::clamp<int64_t>(RealUsForScaledUs(left), 200, 2000);
    }
}

void SleepScaled(double seconds) {
    // Written as a negation so that NaN returns here too.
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
