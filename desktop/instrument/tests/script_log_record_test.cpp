/*
 * Checks ParseScriptLogRecord on hand-built byte records. One test gives the fields distinct
 * bytes, so a wrong offset or byte order shows. The other sets the stated size against the bytes
 * really there and checks how many arguments come out, down to input too short for a header.
 */
#include "desktop/instrument/script_log_record.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ScriptLogRecordTest, FieldsAreReadWhereTheControllerWritesThem) {
    // length 24, log number 0x0102, time 0x0A0B0C0D, text 0x0304, kind 1, flags 6, two arguments
    const std::vector<unsigned char> raw = {24, 0, 2, 1, 0x0D, 0x0C, 0x0B, 0x0A, 4, 3, 1, 0,
                                            6,  0, 0, 0, 7,    0,    0,    0,    9, 0, 0, 0};
    SScriptLogRecord r;
    ASSERT_TRUE(ParseScriptLogRecord(reinterpret_cast<const char*>(raw.data()), raw.size(), r));
    EXPECT_EQ(r.size, 24);
    EXPECT_EQ(r.logNumber, 0x0102);
    EXPECT_EQ(r.timeStamp, 0x0A0B0C0Du);
    EXPECT_EQ(r.number, 0x0304);
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(r.flags, 6);
    ASSERT_EQ(r.argCount, 2u);
    EXPECT_EQ(r.args[0], 7u);
    EXPECT_EQ(r.args[1], 9u);
}

TEST(ScriptLogRecordTest, ArgumentCountIsClampedToWhatIsThere) {
    struct Case {
        uint16_t size;
        size_t available;
        size_t args;
    };
    const Case cases[] = {
        {24, 24, 2},                   // kind 1 with two arguments
        {16, 16, 0},     {10, 16, 0},  // a size below the header
        {0xFFFF, 64, 8},               // a huge size: at most eight
        {48, 28, 3},                   // claims eight, three are there
    };
    for (const Case& c : cases) {
        std::vector<char> bytes(c.available, 0);
        bytes[0] = static_cast<char>(c.size & 0xFF);
        bytes[1] = static_cast<char>(c.size >> 8);
        // Marks each argument with its own offset, so the first one reads 16 only if the arguments
        // start right after the 16-byte header.
        for (size_t a = 16; a + 4 <= c.available; a += 4) bytes[a] = static_cast<char>(a);
        SScriptLogRecord r;
        ASSERT_TRUE(ParseScriptLogRecord(bytes.data(), bytes.size(), r)) << c.size;
        // With 28 bytes there, (28 - 16) / 4 gives 3; with 64 the same sum gives 12 and the limit
        // of eight applies.
        EXPECT_EQ(r.argCount, c.args) << c.size;
        if (r.argCount > 0) {
            EXPECT_EQ(r.args[0], 16u);
        }
    }
    SScriptLogRecord r;
    EXPECT_FALSE(ParseScriptLogRecord("short", 5, r));
}
