/*
 * Holds a local calendar time as nine 16-bit fields and converts it to and from seconds since
 * 1970, display text and a record image. Seconds pass through localtime_r into the fields and come
 * back through mktime, so the process's time zone applies both ways. The text methods rebuild
 * strings kept in the object and return references to them, so a later call can change a text
 * obtained earlier. The current time comes from one process-wide clock, which a mutex guards.
 */
#include "desktop/core/datetime.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>
#include <mutex>

#include "linklib/bytestream.h"

namespace {

std::mutex& ClockMutex() {
    static std::mutex m;
    return m;
}
// A static inside a function is built on first use, so a CDateTime made during start-up already
// finds the clock.
std::function<int64_t()>& Clock() {
    static std::function<int64_t()> clock;
    return clock;
}

bool ToLocal(int64_t seconds, std::tm& out) {
    time_t t = static_cast<time_t>(seconds);
    return localtime_r(&t, &out) != nullptr;
}

// The locale's time with seconds, as the system's time format gives it: the long form without its
// time-zone field.
QString TimeFormat() {
    const QString f = QLocale::system().timeFormat(QLocale::LongFormat);
    // "h:mm:ss AP t" becomes "h:mm:ss AP ", and the final trim takes off the blank left behind. A
    // 't' between quotes is literal text and stays; a doubled quote flips the flag twice and so
    // changes nothing.
    QString out;
    bool quoted = false;
    for (QChar c : f) {
        if (c == QLatin1Char('\'')) quoted = !quoted;
        if (!quoted && c == QLatin1Char('t')) continue;
        out.append(c);
    }
    return out.trimmed();
}

CStr FormatFixed(const std::tm& tm, const char* pattern) {
    char buf[128];
    // strftime answers 0 when the text does not fit; the length n then makes the result empty,
    // whatever the buffer holds.
    size_t n = strftime(buf, sizeof buf, pattern, &tm);
    return CStr::FromUtf8(std::string_view(buf, n));
}

}  // namespace

void CDateTime::SetClock(std::function<int64_t()> secondsSince1970) {
    std::lock_guard lock(ClockMutex());
    Clock() = std::move(secondsSince1970);
}

int64_t CDateTime::Now() {
    {
        std::lock_guard lock(ClockMutex());
        // The replacement clock runs while the lock is held, so it must not call SetClock or Now
        // itself.
        if (Clock()) return Clock()();
    }
    return static_cast<int64_t>(time(nullptr));
}

CDateTime::CDateTime() {
    SetTime(Now());
}

void CDateTime::SetTime(int64_t seconds) {
    std::tm tm{};
    if (!ToLocal(seconds, tm)) {
        Clear();
        return;
    }
    SetTm(tm);
}

// Stores the values as given, without normalising. tm counts years from 1900 and months from 0, so
// January 2024 is m_year 124 and m_mon 0.
void CDateTime::SetTm(const std::tm& tm) {
    m_sec = static_cast<int16_t>(tm.tm_sec);
    m_min = static_cast<int16_t>(tm.tm_min);
    m_hour = static_cast<int16_t>(tm.tm_hour);
    m_mday = static_cast<int16_t>(tm.tm_mday);
    m_mon = static_cast<int16_t>(tm.tm_mon);
    m_year = static_cast<int16_t>(tm.tm_year);
    m_wday = static_cast<int16_t>(tm.tm_wday);
    m_yday = static_cast<int16_t>(tm.tm_yday);
    m_isdst = static_cast<int16_t>(tm.tm_isdst);
}

std::tm CDateTime::GetTm() const {
    std::tm tm{};
    tm.tm_sec = m_sec;
    tm.tm_min = m_min;
    tm.tm_hour = m_hour;
    tm.tm_mday = m_mday;
    tm.tm_mon = m_mon;
    tm.tm_year = m_year;
    tm.tm_wday = m_wday;
    tm.tm_yday = m_yday;
    tm.tm_isdst = m_isdst;
    return tm;
}

int64_t CDateTime::GetTime() const {
    // mktime rewrites the tm it is given, so it gets a local copy and the fields stay as they are.
    std::tm tm = GetTm();
    time_t t = mktime(&tm);
    if (t == static_cast<time_t>(-1) || t <= 0) return 0;
    return static_cast<int64_t>(t);
}

void CDateTime::Clear() {
    m_sec = m_min = m_hour = m_mday = m_mon = m_year = m_wday = m_yday = m_isdst = 0;
}

bool CDateTime::IsEmpty() const {
    return !m_sec && !m_min && !m_hour && !m_mday && !m_mon && !m_year && !m_wday && !m_yday &&
           !m_isdst;
}

bool CDateTime::IsEqual(const CDateTime& o) const {
    return m_sec == o.m_sec && m_min == o.m_min && m_hour == o.m_hour && m_mday == o.m_mday &&
           m_mon == o.m_mon && m_year == o.m_year && m_wday == o.m_wday && m_yday == o.m_yday &&
           m_isdst == o.m_isdst;
}

const CStr& CDateTime::GetDateText() {
    std::tm tm{};
    m_dateText.Empty();
    // The fields go through GetTime and back, so a date such as 31 April 2024 shows as 1 May.
    if (ToLocal(GetTime(), tm)) {
        QDate d(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
        if (d.isValid())
            m_dateText = CStr::FromQString(QLocale::system().toString(d, QLocale::ShortFormat));
    }
    return m_dateText;
}

const CStr& CDateTime::GetTimeText() {
    std::tm tm{};
    m_timeText.Empty();
    if (ToLocal(GetTime(), tm)) {
        QTime t(tm.tm_hour, tm.tm_min, tm.tm_sec);
        if (t.isValid())
            m_timeText = CStr::FromQString(QLocale::system().toString(t, TimeFormat()));
    }
    return m_timeText;
}

const CStr& CDateTime::GetDateTimeText() {
    GetDateText();
    GetTimeText();
    if (m_dateText.IsEmpty() || m_timeText.IsEmpty())
        m_dateTimeText.Empty();
    else
        m_dateTimeText = m_dateText + u" " + m_timeText;
    return m_dateTimeText;
}

const CStr& CDateTime::GetDateTimeTextFixed() {
    if (IsEmpty()) return m_dateTimeText;
    std::tm tm{};
    if (ToLocal(GetTime(), tm)) {
        m_dateText = FormatFixed(tm, "%m/%d/%y");
        m_timeText = FormatFixed(tm, "%H:%M:%S");
    } else {
        m_dateText.Empty();
        m_timeText.Empty();
    }
    if (!m_dateText.IsEmpty() && !m_timeText.IsEmpty())
        m_dateTimeText = m_dateText + u" " + m_timeText;
    return m_dateTimeText;
}

void CDateTime::Write(qvx::CByteWriter& out) const {
    // Nine values of two bytes make up kImageSize. Read takes them in this same order, so the two
    // lists must change together.
    for (int16_t v : {m_sec, m_min, m_hour, m_mday, m_mon, m_year, m_wday, m_yday, m_isdst})
        out.PutI16(v);
}

bool CDateTime::Read(qvx::CByteReader& in) {
    if (!in.Has(kImageSize)) {
        in.Skip(kImageSize);  // latches the failure
        return false;
    }
    for (int16_t* f :
         {&m_sec, &m_min, &m_hour, &m_mday, &m_mon, &m_year, &m_wday, &m_yday, &m_isdst})
        *f = in.GetI16();
    return true;
}
