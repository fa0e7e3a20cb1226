// The audit trail read from an application log in UTF-16LE.
#include "desktop/instrument/audit_trail.h"

#include <gtest/gtest.h>

#include <ctime>

#include "test_support.h"

using namespace instrtest;

namespace {

// Writes short application logs in UTF-16LE and checks how a line is recognised as the start of an
// audit record and how the records are turned into tables of rows. Expected moments are built with
// mktime in the machine's own time zone, so they hold wherever the tests run. Results are turned
// into UTF-8 before they are compared.
Bytes Utf16(const std::u16string& text) {
    Bytes b;
    for (char16_t c : text) {
        b.push_back(static_cast<char>(c & 0xFF));
        b.push_back(static_cast<char>(c >> 8));
    }
    return b;
}

// tm_year counts from 1900 and tm_mon from 0, hence the two subtractions. With tm_isdst at -1,
// mktime itself works out whether daylight saving applies on that day.
int64_t LocalStamp(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

std::string U8(const CStr& s) {
    return s.ToUtf8();
}

}  // namespace

TEST(AuditTrailTest, RecordStartsAndTheirMoments) {
    struct Case {
        std::u16string line;
        bool starts;
        int64_t moment;
        std::string time;
    };
    // The two-digit year 26 is read as 2026 and 99 as 1999. 12:05 AM is hour 0 and 12:05 PM hour
    // 12. An impossible hour or month still starts a record, with its time text kept but its
    // moment 0.
    const Case cases[] = {
        {u"12/13/26 02:17:48  Started", true, LocalStamp(2026, 12, 13, 2, 17, 48), "02:17:48"},
        {u"12/13/2026 02:17:48  Started", true, LocalStamp(2026, 12, 13, 2, 17, 48), "02:17:48"},
        {u"12/13/26 02:17:48 PM  Started", true, LocalStamp(2026, 12, 13, 14, 17, 48),
         "02:17:48 PM"},
        {u"12/13/26 12:05:00 AM x", true, LocalStamp(2026, 12, 13, 0, 5, 0), "12:05:00 AM"},
        {u"12/13/26 12:05:00 PM x", true, LocalStamp(2026, 12, 13, 12, 5, 0), "12:05:00 PM"},
        {u"12/13/26 13:05:00 PM x", true, 0, "13:05:00 PM"},  // no such time
        {u"13/13/26 01:00:00 x", true, 0, "01:00:00"},
        {u"prefix 1/2/99 03:04:05 text", true, LocalStamp(1999, 1, 2, 3, 4, 5), "03:04:05"},
        {u"   a continuation line", false, 0, ""},
    };
    for (const Case& c : cases) {
        SAuditRecordStart start;
        const std::string line = U8(CStr(c.line.c_str()));
        ASSERT_EQ(ParseAuditLine(c.line, start), c.starts) << line;
        if (!c.starts) continue;
        EXPECT_EQ(start.moment, c.moment) << line;
        EXPECT_EQ(U8(CStr(start.time.c_str())), c.time) << line;
    }
}

TEST(AuditTrailTest, FromAStartDayNewestFirstWithContinuationRows) {
    TempDir dir;
    dir.Write("app.log", Utf16(u"orphan line\n"
                               u"12/12/26 23:59:59  yesterday\n"
                               u"  its continuation\n"
                               u"12/13/2026 08:00:00  four-digit year\n"
                               u"12/13/26 02:17:48 PM  three\n"
                               u"line two\n"
                               u"line three\n"));
    const auto tables = ReadAuditTrail(dir.File("app.log"), LocalStamp(2026, 12, 13, 0, 0, 0), 800);
    ASSERT_EQ(tables.size(), 1u);
    const auto& rows = tables[0];
    // Three rows come from the 02:17:48 PM record and one from 08:00:00. The orphan line belongs
    // to no record, and yesterday's continuation goes out with its record.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(U8(rows[0].date), "12/13/26");
    EXPECT_EQ(U8(rows[0].time), "02:17:48 PM");
    // Two spaces follow the time in the log; one is taken as the separator and the other stays in
    // the text.
    EXPECT_EQ(U8(rows[0].text), " three");
    // Only the records are reversed: the rows inside one keep the order of the file, with date
    // left empty after the first.
    EXPECT_EQ(U8(rows[1].text), "line two");
    EXPECT_TRUE(rows[1].date.IsEmpty());
    EXPECT_EQ(U8(rows[2].text), "line three");
    EXPECT_EQ(U8(rows[3].date), "12/13/2026");
    EXPECT_EQ(U8(rows[3].text), " four-digit year");
}

TEST(AuditTrailTest, ScreenPagesOf800Rows) {
    TempDir dir;
    std::u16string text;
    for (int i = 0; i < 2000; ++i) text += u"12/13/26 10:00:00  entry\n";
    dir.Write("app.log", Utf16(text));
    // 2000 rows make pages of 800, 800 and 400. A page size of 0 means no paging, and a missing
    // file still gives one table.
    EXPECT_EQ(ReadAuditTrail(dir.File("app.log"), 0, 800).size(), 3u);
    EXPECT_EQ(ReadAuditTrail(dir.File("app.log"), 0, 0).size(), 1u);
    EXPECT_EQ(ReadAuditTrail(dir.File("missing.log"), 0, 800).size(), 1u);
}
