/*
 * Reads a UTF-16LE log whole, splits it into lines and groups them into records, which then become
 * table rows. A line with a date and time opens a record and the lines after it are added to its
 * text. Records are queued in file order and walked backwards, so newest first rests on the log
 * being appended in time order; nothing is sorted.
 */
#include "desktop/instrument/audit_trail.h"

#include <ctime>
#include <deque>
#include <fstream>
#include <iterator>

namespace {

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Reads a run of digits at `pos`; false when there is none or it is too long to be a field.
bool Number(const std::u16string& s, size_t& pos, int& value, int& digits) {
    value = 0;
    digits = 0;
    while (pos < s.size() && IsDigit(s[pos])) {
        // Nine digits fit an int; a tenth makes the whole field fail instead of overflowing.
        if (++digits > 9) return false;
        value = value * 10 + (s[pos] - u'0');
        ++pos;
    }
    return digits > 0;
}

// Three numbers separated by `sep`.
bool Triple(const std::u16string& s, size_t& pos, char16_t sep, int (&v)[3], int (&d)[3]) {
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (pos >= s.size() || s[pos] != sep) return false;
            ++pos;
        }
        if (!Number(s, pos, v[i], d[i])) return false;
    }
    return true;
}

// True means only that the shape fits. For 13/45/2020 the texts are still filled in and the moment
// is left at 0, which the caller must check.
bool MatchAt(const std::u16string& s, size_t start, SAuditRecordStart& out) {
    size_t pos = start;
    int date[3], dateDigits[3], time[3], timeDigits[3];
    if (!Triple(s, pos, u'/', date, dateDigits)) return false;
    const size_t dateEnd = pos;
    if (pos >= s.size() || s[pos] != u' ') return false;
    ++pos;
    const size_t timeStart = pos;
    if (!Triple(s, pos, u':', time, timeDigits)) return false;
    size_t timeEnd = pos;
    int half = 0;  // 1 AM, 2 PM
    if (pos + 3 <= s.size() && s[pos] == u' ' && (s[pos + 1] == u'A' || s[pos + 1] == u'P') &&
        s[pos + 2] == u'M') {
        // Only when a blank and the text follow: the suffix belongs to the time.
        if (pos + 3 < s.size() && s[pos + 3] == u' ') {
            half = s[pos + 1] == u'A' ? 1 : 2;
            pos += 3;
            timeEnd = pos;
        }
    }
    if (pos >= s.size() || s[pos] != u' ') return false;
    ++pos;
    out.date = s.substr(start, dateEnd - start);
    out.time = s.substr(timeStart, timeEnd - timeStart);
    out.text = s.substr(pos);

    int year = date[2];
    // A three-digit year is not expanded, so it fails the 1970 check below.
    if (dateDigits[2] <= 2) year += year < 69 ? 2000 : 1900;
    int hour = time[0];
    bool valid = date[0] >= 1 && date[0] <= 12 && date[1] >= 1 && date[1] <= 31 && year >= 1970 &&
                 year <= 9999 && time[1] <= 59 && time[2] <= 60;
    if (half != 0) {
        valid = valid && hour >= 1 && hour <= 12;
        // The remainder turns hour 12 into 0 first: 12 AM gives 0, 12 PM gives 12 and 1 PM gives
        // 13.
        hour = hour % 12 + (half == 2 ? 12 : 0);
    } else {
        valid = valid && hour <= 23;
    }
    out.moment = 0;
    if (valid) {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = date[0] - 1;
        tm.tm_mday = date[1];
        tm.tm_hour = hour;
        tm.tm_min = time[1];
        tm.tm_sec = time[2];
        tm.tm_isdst = -1;
        const std::time_t t = std::mktime(&tm);
        // mktime rolls impossible dates over, 4/31 into May 1, so a changed day shows that the
        // date does not exist.
        if (t != static_cast<std::time_t>(-1) && tm.tm_mday == date[1]) out.moment = t;
    }
    return true;
}

std::u16string Trimmed(std::u16string s) {
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t' || s.back() == u'\r')) s.pop_back();
    return s;
}

}  // namespace

bool ParseAuditLine(const std::u16string& line, SAuditRecordStart& out) {
    for (size_t start = 0; start < line.size(); ++start) {
        // A match may start only at the first digit of a run, otherwise a refused number could be
        // tried again without its leading digits.
        if (!IsDigit(line[start]) || (start > 0 && IsDigit(line[start - 1]))) continue;
        if (MatchAt(line, start, out)) return true;
    }
    return false;
}

std::vector<std::vector<SAuditRow>> ReadAuditTrail(const std::string& logPath, int64_t startSeconds,
                                                   size_t pageRows) {
    // There is one table from the start, so the result has a first page even when the log cannot
    // be opened.
    std::vector<std::vector<SAuditRow>> tables(1);
    std::ifstream file(logPath, std::ios::binary);
    if (!file) return tables;
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    std::vector<std::u16string> lines(1);
    // Bytes are taken in pairs, and an odd one at the end is ignored.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (c == u'\n')
            lines.emplace_back();
        else
            lines.back().push_back(c);
    }

    struct SRecord {
        std::u16string date, time, text;
    };
    std::deque<SRecord> queue;
    SRecord pending;
    int64_t last = 0;
    for (const std::u16string& raw : lines) {
        const std::u16string line =
            raw.size() && raw.back() == u'\r' ? raw.substr(0, raw.size() - 1) : raw;
        SAuditRecordStart start;
        if (ParseAuditLine(line, start)) {
            if (start.moment == 0) continue;  // no moment: dropped, the last one stays
            last = start.moment;
            // The older moment is already in last, so the lines that follow this record are left
            // out too.
            if (last < startSeconds) continue;
            // A record is queued only when the next one begins. The first push is therefore the
            // empty starting record, which the output loop skips.
            queue.push_back(std::move(pending));
            pending = {start.date, Trimmed(start.time), start.text + u"\r\n"};
        } else if (last >= startSeconds && last != 0) {
            pending.text += line + u"\n";
        }
    }
    queue.push_back(std::move(pending));

    size_t rows = 0;
    auto addRow = [&](SAuditRow row) {
        // A new page is opened only when a row needs it: with pageRows 2, four rows give two
        // tables and no empty third.
        if (pageRows > 0 && rows == pageRows) {
            tables.emplace_back();
            rows = 0;
        }
        tables.back().push_back(std::move(row));
        ++rows;
    };
    for (auto it = queue.rbegin(); it != queue.rend(); ++it) {
        if (it->date.empty() && it->time.empty() && it->text.empty()) continue;
        bool first = true;
        std::u16string piece;
        // Only a record's first row carries date and time. Text "A\r\nB\n" gives a dated row A and
        // an undated row B; the empty piece between "\r" and "\n" gives none.
        auto flush = [&] {
            if (piece.empty()) return;
            SAuditRow row;
            if (first) {
                row.date = CStr(it->date.c_str());
                row.time = CStr(it->time.c_str());
                first = false;
            }
            row.text = CStr(piece.c_str());
            addRow(std::move(row));
            piece.clear();
        };
        for (char16_t c : it->text) {
            if (c == u'\r' || c == u'\n')
                flush();
            else
                piece.push_back(c);
        }
        flush();
        if (first) {  // a record without text still shows its date and time
            SAuditRow row;
            row.date = CStr(it->date.c_str());
            row.time = CStr(it->time.c_str());
            addRow(std::move(row));
        }
    }
    return tables;
}
