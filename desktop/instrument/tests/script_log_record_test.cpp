#include "desktop/instrument/script_log_record.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ScriptLogRecordTest, ArgumentCountIsClampedToWhatIsThere) {
    struct Case {
        uint32_t size;
        size_t available;
        size_t args;
    };
    const Case cases[] = {
        {24, 24, 2},                        // kind 1 with two arguments
        {16, 16, 0},          {10, 16, 0},  // a size below the header
        {0xFFFFFFFFu, 64, 8},               // a huge size: at most eight
        {48, 28, 3},                        // claims eight, three are there
    };
    for (const Case& c : cases) {
        std::vector<char> bytes(c.available, 0);
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<size_t>(i)] = static_cast<char>((c.size >> (8 * i)) & 0xFF);
        for (size_t a = 16; a + 4 <= c.available; a += 4) bytes[a] = static_cast<char>(a);
        SScriptLogRecord r;
        ASSERT_TRUE(ParseScriptLogRecord(bytes.data(), bytes.size(), r)) << c.size;
        EXPECT_EQ(r.argCount, c.args) << c.size;
        if (r.argCount > 0) {
            EXPECT_EQ(r.args[0], 16u);
        }
    }
    SScriptLogRecord r;
    EXPECT_FALSE(ParseScriptLogRecord("short", 5, r));
}
