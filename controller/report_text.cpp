/*
 * Assembles the small text pieces of reports; both stamp functions split the time into local
 * calendar fields through Local and leave the formatting to CDate and CTime.
 */
#include "controller/report_text.h"

#include <ctime>

#include "controller/date_and_time.h"

std::string CRLF(int count) {
    std::string s;
    for (int i = 0; i < (count < 2 ? 1 : count); ++i) s += "\r\n";
    return s;
}

std::string Quote(const std::string& text, bool pad, bool last) {
    std::string s = "\"" + text;
    if (pad && text.size() < 20) s += std::string(20 - text.size(), ' ');
    s += "\"";
    s += last ? "\r\n" : ", ";
    return s;
}

namespace {
std::tm Local(int64_t when) {
    const time_t t = static_cast<time_t>(when);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}
}  // namespace

std::string StampDate(int64_t when) {
    const std::tm tm = Local(when);
    // tm_mon counts from 0 and tm_year from 1900, so 2024 is held as 124 and gives 24.
    return CDate(tm.tm_mday, tm.tm_mon + 1, tm.tm_year % 100).GetValueString();
}

std::string StampTime(int64_t when) {
    const std::tm tm = Local(when);
    return CTime(tm.tm_hour, tm.tm_min, tm.tm_sec).GetValueString(true, true);
}
