// The layout helpers the controller's reports share: serial record ends and fields, one-value
// serial lines, and the date and time texts of a stamp.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

// "\r\n" repeated `count` times; a count below 2 gives one.
std::string CRLF(int count = 1);
// One serial field: the text between double quotes, blank-filled to 20 characters when `pad`
// (never cut), then "\r\n" when `last`, else ", ".
std::string Quote(const std::string& text, bool pad, bool last);

// One serial record of a value in the stream's default form (6 significant digits), then CRLF.
template <class T>
std::string Line(T value) {
    std::ostringstream os;
    os << value;
    return os.str() + CRLF();
}

// The date ("dd/mm/yy") and time ("hh:mm:ss") of a stamp in seconds since the epoch, local time.
std::string StampDate(int64_t when);
std::string StampTime(int64_t when);
