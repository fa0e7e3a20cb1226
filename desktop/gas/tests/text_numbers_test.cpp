/*
 * Checks number parsing, pair reading and keyword search on in-memory text, and ASCII case folding
 * on C strings. The stream tests run several calls on one stream, so the position and state left
 * by one call matter to the next.
 */
#include "desktop/gas/text_numbers.h"

#include <gtest/gtest.h>

#include <sstream>

#include "desktop/core/ascii_text.h"

using namespace qvx;

TEST(TextNumbers, ParsePairsWithEveryDelimiter) {
    struct Case {
        std::string line;
        bool ok;
        double x, y;
    };
    const Case cases[] = {
        {"1.5, 2.5", true, 1.5, 2.5}, {"1.5\t2.5", true, 1.5, 2.5},
        {"1,5 2,5", true, 1, 5},  // decimal commas are delimiters
        {"  3e2 4abc", true, 300, 4}, {"pressure quantity", false, 0, 0},
        {"7", false, 0, 0},
    };
    for (const auto& c : cases) {
        // The parser writes zero bytes into the line it is given, so it gets a copy and c.line
        // stays whole for the failure message.
        std::string line = c.line;
        double x = 0, y = 0;
        EXPECT_EQ(ParseNumberPair(line.data(), x, y), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(x, c.x) << c.line;
            EXPECT_EQ(y, c.y) << c.line;
        }
    }
    double v = 0;
    EXPECT_FALSE(ParseDouble(nullptr, v));
    EXPECT_TRUE(ParseDouble("2.5xyz", v));
    EXPECT_EQ(v, 2.5);
    EXPECT_FALSE(ParseNumberPair(nullptr, v, v));
}

TEST(TextNumbers, ReadNumberPairsSkipsHeadersAndStopsAtTheEndPosition) {
    const std::string text = "1 10\nheader line\n2 20\n3 30\n4 40\n";
    {
        std::istringstream in(text);
        std::vector<double> xs, ys;
        ASSERT_TRUE(ReadNumberPairs(in, xs, ys, 100, -1));
        EXPECT_EQ(xs, (std::vector<double>{1, 2, 3, 4}));
    }
    {
        std::istringstream in(text);
        std::vector<double> xs, ys;
        // This is 23, one past the start of the third pair. After "2 20" the stream stands at 22,
        // not yet past the end, so "3 30" is still read; then it stands at 27 and reading stops.
        const std::streamoff insideThirdPairLine =
            static_cast<std::streamoff>(text.find("3 30")) + 1;
        ASSERT_TRUE(ReadNumberPairs(in, xs, ys, 100, insideThirdPairLine));
        EXPECT_EQ(xs, (std::vector<double>{1, 2, 3}));
        EXPECT_EQ(in.tellg(), static_cast<std::streamoff>(text.find("4 40")));
    }
    {
        std::istringstream in(text);
        std::vector<double> xs, ys;
        ASSERT_TRUE(ReadNumberPairs(in, xs, ys, 2, -1));
        EXPECT_EQ(xs.size(), 2u);
        // The count is already reached here, but an end position of -5 is refused before the loop
        // looks at it.
        EXPECT_FALSE(ReadNumberPairs(in, xs, ys, 2, -5));
    }
}

TEST(TextNumbers, FindKeywordIgnoresCaseAfterTheFirstLetter) {
    const std::string text = "xx DATA yy Data zz data";
    std::istringstream in(text);
    EXPECT_EQ(FindKeyword(in, "data", 0), 7);
    EXPECT_EQ(FindKeyword(in, "data", 7), 15);
    EXPECT_EQ(FindKeyword(in, "data", 15), 23);
    EXPECT_EQ(FindKeyword(in, "data", 23), -1);
    EXPECT_TRUE(in.good());  // the end state is cleared
    EXPECT_EQ(FindKeyword(in, "Data", 0), 7);
    EXPECT_EQ(FindKeyword(in, "Data", 16), -1);  // only "data" is left, lower-case first letter
    EXPECT_EQ(FindKeyword(in, "missing", 0), -1);
}

TEST(AsciiText, EqualNoCaseFoldsOnlyAsciiLetters) {
    // "@[" and "`{" lie just outside the letter ranges and differ by 32, like a letter's two
    // cases, so folding by that bit alone would make them equal.
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {{"N2", "n2", true},
                 {".FLD", ".fld", true},
                 {"CO2", "CO", false},
                 {"Ar", "AR ", false},
                 {"@[", "`{", false},
                 {"\xC4", "\xE4", false},
                 {"\xC3\xA4", "\xC3\xA4", true},
                 {"", "", true}};
    for (const Case& c : cases)
        EXPECT_EQ(qvx::EqualNoCaseAscii(c.a, c.b), c.equal) << c.a << " / " << c.b;
}
