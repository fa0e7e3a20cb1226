// The audit trail: the records of the application log from a chosen moment on, newest first, in
// rows of date, time and text, cut into pages for the screen. The report document is built from
// these tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/core/str.h"

struct SAuditRow {
    CStr date;
    CStr time;
    CStr text;
};

struct SAuditRecordStart {
    std::u16string date;  // as written
    std::u16string time;  // as written, with its AM/PM when there is one
    std::u16string text;
    int64_t moment = 0;  // local time, seconds since 1970; 0 when the date or time is no moment
};

// Finds the start of a record in a log line: "m/d/y h:m:s[ AM|PM] text" anywhere in the line.
// Two-digit years are 1969-2068, four-digit years are taken as written; a time with AM or PM is
// read on the 12-hour clock. False when the line starts no record.
bool ParseAuditLine(const std::u16string& line, SAuditRecordStart& out);

// Reads the application log (UTF-16LE text) from `startSeconds` on. `pageRows` > 0 cuts the rows
// into tables of at most that many rows (the screen); 0 keeps one table.
std::vector<std::vector<SAuditRow>> ReadAuditTrail(const std::string& logPath, int64_t startSeconds,
                                                   size_t pageRows);
