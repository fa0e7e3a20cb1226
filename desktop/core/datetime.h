// The desktop program's calendar time stamp: local date and time as the nine broken-down fields,
// stored in records as an 18-byte image.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

#include "desktop/core/str.h"

namespace qvx {
class CByteWriter;
class CByteReader;
}  // namespace qvx

class CDateTime {
public:
    // The current local time.
    CDateTime();
    virtual ~CDateTime() = default;

    // Seconds since 1970 UTC to local time; a moment the conversion rejects gives the empty value.
    void SetTime(int64_t seconds);
    void SetTm(const std::tm& tm);
    std::tm GetTm() const;
    // Seconds since 1970 of the fields taken as local time; 0 when that fails or is not positive.
    int64_t GetTime() const;
    void Clear();
    bool IsEmpty() const;
    bool IsEqual(const CDateTime& other) const;
    bool IsNotEqual(const CDateTime& other) const { return !IsEqual(other); }
    bool operator==(const CDateTime& other) const { return IsEqual(other); }

    // Texts in the system's locale formats.
    const CStr& GetDateText();
    const CStr& GetTimeText();
    const CStr& GetDateTimeText();
    // The locale-independent form "%m/%d/%y %H:%M:%S".
    const CStr& GetDateTimeTextFixed();

    void Write(qvx::CByteWriter& out) const;
    // Reads the 18-byte image; false (value unchanged) when fewer bytes are there.
    bool Read(qvx::CByteReader& in);
    static constexpr size_t kImageSize = 18;

    int16_t m_sec = 0, m_min = 0, m_hour = 0, m_mday = 0, m_mon = 0, m_year = 0, m_wday = 0,
            m_yday = 0, m_isdst = 0;

    // The wall clock all "now" values come from; tests replace it. Null restores the real one.
    static void SetClock(std::function<int64_t()> secondsSince1970);
    static int64_t Now();

private:
    CStr m_dateText;
    CStr m_timeText;
    CStr m_dateTimeText;
};
