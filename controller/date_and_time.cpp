/*
 * Dates and times are filled from the local clock, from typed text or from plain numbers, and
 * turned back into text or a time_t. Parsing keeps the numbers it read and records separately
 * whether the format was right; whether they make a real date or time is a second question,
 * answered by IsInRange. Setting the clock replaces only the date or only the time of day in the
 * present local time, then hands the result to SetTimeOfDay.
 */
#include "controller/date_and_time.h"

#include <cstdio>
#include <string>

#include "platform/board/command_runner.h"

namespace {
std::tm LocalNow() {
    time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm;
}

// Reads "<number><sep><number><sep><number>" the way a stream extraction would: each number is
// optional from where the reading stops. Returns how many numbers were read; `stoppedAtEnd` tells
// whether the whole text was used.
int ReadTriple(const std::string& text, int v[3], char sep[2], bool& stoppedAtEnd) {
    size_t pos = 0;
    int count = 0;
    auto skipSpace = [&]() {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    };
    for (int i = 0; i < 3; ++i) {
        skipSpace();
        size_t start = pos;
        if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) ++pos;
        size_t digits = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
        if (pos == digits || pos - digits > 9) {  // no number, or none that fits an int
            // Gives back a lone sign or an overlong number, so that stoppedAtEnd comes out false
            // and the callers mark the text invalid.
            pos = start;
            break;
        }
        v[i] = std::stoi(text.substr(start, pos - start));
        ++count;
        if (i < 2) {
            if (pos >= text.size()) break;
            // Any character is taken as separator; the callers check which. "12:30" gives count 2,
            // sep[0] ':' and sep[1] still 0.
            sep[i] = text[pos++];
        }
    }
    stoppedAtEnd = pos >= text.size();
    return count;
}
}  // namespace

CDate::CDate() {
    SetToNow();
}
CDate::CDate(const std::string& text) {
    SetValueString(text);
}

void CDate::SetToNow() {
    std::tm tm = LocalNow();
    m_iDay = tm.tm_mday;
    m_iMonth = tm.tm_mon + 1;
    // tm_year counts from 1900, so 2019 is 119 and is stored as 19.
    m_iYear = tm.tm_year - 100;
    m_iValid = 1;
}

// The year itself is not limited; it only decides February's length: 29/02/20 passes, 29/02/19
// does not.
bool CDate::IsInRange() const {
    if (m_iMonth < 1 || m_iMonth > 12) return false;
    int length = 31;
    if (m_iMonth == 4 || m_iMonth == 6 || m_iMonth == 9 || m_iMonth == 11) length = 30;
    if (m_iMonth == 2) {
        int full = m_iYear + 2000;
        bool leap = (full % 4 == 0 && full % 100 != 0) || full % 400 == 0;
        length = leap ? 29 : 28;
    }
    return m_iDay >= 1 && m_iDay <= length;
}

std::string CDate::GetValueString() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", m_iDay, m_iMonth, m_iYear);
    return buf;
}

void CDate::SetValueString(const std::string& text) {
    int v[3] = {0, 0, 0};
    char sep[2] = {0, 0};
    bool atEnd = false;
    int n = ReadTriple(text, v, sep, atEnd);
    m_iDay = v[0];
    m_iMonth = v[1];
    m_iYear = v[2];
    // Unlike a time, a date needs all three numbers and both slashes. "31/02/20" is valid here and
    // fails only in IsInRange.
    m_iValid = (n == 3 && atEnd && sep[0] == '/' && sep[1] == '/') ? 1 : 0;
}

// The range is not checked here: mktime would roll 31/02/19 over to 3 March 2019.
void CDate::SetSystemTime() const {
    std::tm tm = LocalNow();
    tm.tm_mday = m_iDay;
    tm.tm_mon = m_iMonth - 1;
    tm.tm_year = m_iYear + 100;
    SetTimeOfDay(&tm);
}

CTime::CTime() {
    SetToNow();
}

CTime::CTime(const CTimeInterval& interval) : m_iValid(1) {
    uint32_t ms = interval.Msec();
    // Hours are not wrapped at 24, so a long interval stays readable: 90061000 ms becomes
    // 25:01:01.
    m_iHour = static_cast<int>(ms / 3600000);
    m_iMinute = static_cast<int>((ms / 60000) % 60);
    m_iSecond = static_cast<int>((ms / 1000) % 60);
}

CTime::CTime(const std::string& text) {
    SetValueString(text);
}

void CTime::SetToNow() {
    std::tm tm = LocalNow();
    m_iHour = tm.tm_hour;
    m_iMinute = tm.tm_min;
    m_iSecond = tm.tm_sec;
    m_iValid = 1;
}

bool CTime::IsInRange() const {
    return m_iHour >= 0 && m_iHour <= 23 && m_iMinute >= 0 && m_iMinute <= 59 && m_iSecond >= 0 &&
           m_iSecond <= 59;
}

CTime CTime::operator-(const CTime& o) const {
    int s = m_iSecond - o.m_iSecond;
    int m = m_iMinute - o.m_iMinute;
    int h = m_iHour - o.m_iHour;
    if (s < 0) {
        s += 60;
        m -= 1;
    }
    if (m < 0) {
        m += 60;
        h -= 1;
    }
    // A negative difference is taken as crossing midnight: 00:10:00 minus 23:50:00 gives 00:20:00.
    if (h < 0) h += 24;
    return CTime(h, m, s);
}

std::string CTime::GetValueString(bool zeroPaddedHour, bool withSeconds) const {
    char buf[48];
    if (withSeconds) {
        // The unpadded form fills the hour with spaces to three places, which suits intervals of
        // 100 hours and more.
        std::snprintf(buf, sizeof buf, zeroPaddedHour ? "%02d:%02d:%02d" : "%3d:%02d:%02d", m_iHour,
                      m_iMinute, m_iSecond);
    } else {
        std::snprintf(buf, sizeof buf, zeroPaddedHour ? "%02d:%02d" : "%3d:%02d", m_iHour,
                      m_iMinute);
    }
    return buf;
}

void CTime::SetValueString(const std::string& text) {
    m_iHour = m_iMinute = m_iSecond = 0;
    int v[3] = {0, 0, 0};
    char sep[2] = {0, 0};
    bool atEnd = false;
    int n = ReadTriple(text, v, sep, atEnd);
    m_iHour = v[0];
    m_iMinute = v[1];
    m_iSecond = v[2];
    // A separator still 0 was never reached, so shorter texts pass: "14:05" reads as 14:05:00.
    bool sepsOk = (sep[0] == 0 || sep[0] == ':') && (sep[1] == 0 || sep[1] == ':');
    m_iValid = (n >= 1 && atEnd && sepsOk) ? 1 : 0;
}

void CTime::SetSystemTime() const {
    std::tm tm = LocalNow();
    tm.tm_hour = m_iHour;
    tm.tm_min = m_iMinute;
    tm.tm_sec = m_iSecond;
    SetTimeOfDay(&tm);
}

time_t DateTimeToTimeT(const CDate& date, const CTime& time) {
    std::tm tm{};
    tm.tm_mday = date.Day();
    tm.tm_mon = date.Month() - 1;
    tm.tm_year = date.Year() + 100;
    tm.tm_hour = time.Hour();
    tm.tm_min = time.Minute();
    tm.tm_sec = time.Second();
    // Lets mktime work out whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

void SetTimeOfDay(std::tm* local) {
    if (local == nullptr) return;
    // The caller's struct carries today's daylight saving flag; kept for a date in the other half
    // of the year, it would shift the clock by an hour.
    local->tm_isdst = -1;
    time_t t = std::mktime(local);
    if (t == static_cast<time_t>(-1)) return;
    // Failures of the clock and of the hardware clock are not reported.
    std::string when = "@";
    // "@" followed by seconds since the epoch leaves `date` no time zone or date format to
    // interpret.
    when += std::to_string(static_cast<long long>(t));
    qvx::board::RunCommand({"/bin/date", "-s", when});
    // Must come second, as it copies the system time just set.
    qvx::board::RunCommand({"/sbin/hwclock", "--systohc"});
}
