// Dates and times of day as the controller shows, edits and stores them ("08/11/19", "14:05:00"),
// and setting the clock from the front panel.
#pragma once

#include <ctime>
#include <string>

#include "linklib/tmtimer.h"

class CDate {
public:
    CDate();  // today
    explicit CDate(const std::string& text);
    CDate(int day, int month, int year)
        : m_iDay(day), m_iMonth(month), m_iYear(year), m_iValid(1) {}

    void SetToNow();
    bool IsInRange() const;
    bool operator==(const CDate& o) const {
        return m_iDay == o.m_iDay && m_iMonth == o.m_iMonth && m_iYear == o.m_iYear;
    }
    std::string GetValueString() const;
    void SetValueString(const std::string& text);
    bool IsValid() const { return m_iValid != 0; }
    void SetSystemTime() const;

    int Day() const { return m_iDay; }
    int Month() const { return m_iMonth; }
    int Year() const { return m_iYear; }

private:
    int m_iDay = 1;
    int m_iMonth = 1;
    int m_iYear = 0;  // two digits of a year of the 21st century
    int m_iValid = 0;
};

class CTime {
public:
    CTime();  // now
    CTime(int hour, int minute, int second)
        : m_iHour(hour), m_iMinute(minute), m_iSecond(second), m_iValid(1) {}
    explicit CTime(const CTimeInterval& interval);
    explicit CTime(const std::string& text);

    void SetToNow();
    bool IsInRange() const;
    bool operator==(const CTime& o) const {
        return m_iHour == o.m_iHour && m_iMinute == o.m_iMinute && m_iSecond == o.m_iSecond;
    }
    CTime operator-(const CTime& o) const;
    std::string GetValueString(bool zeroPaddedHour, bool withSeconds) const;
    void SetValueString(const std::string& text);
    bool IsValid() const { return m_iValid != 0; }
    void SetSystemTime() const;

    int Hour() const { return m_iHour; }
    int Minute() const { return m_iMinute; }
    int Second() const { return m_iSecond; }

private:
    int m_iHour = 0;
    int m_iMinute = 0;
    int m_iSecond = 0;
    int m_iValid = 0;
};

time_t DateTimeToTimeT(const CDate& date, const CTime& time);
// Sets the system clock to the local time given (through the command runner: "date", then
// "/sbin/hwclock --systohc" so that the board's hardware clock follows).
void SetTimeOfDay(std::tm* local);
