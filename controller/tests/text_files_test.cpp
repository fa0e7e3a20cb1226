// What the controller's versioned text files share: the version line, headings and comments,
// blank trimming, and the readers of choices, masses and number lists that stop storing once the
// stream has failed.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "controller/option_text.h"
#include "controller/value_types.h"
#include "controller/versioned_stream.h"

namespace {

TEST(TextFiles, NumberListsReadUpToTheirDamage) {
    struct SCase {
        const char* text;
        std::vector<double> values;
        bool good;
    } cases[] = {
        {"3 [ 1.5 2 2.5 ]", {1.5, 2.0, 2.5}, true},
        {"0 [ ]", {}, true},
        // Three numbers where the count says two: ']' is expected at the third.
        {"2 [ 1 2 3 ]", {1.0, 2.0}, false},
        // A number that does not read becomes 0, the rest of the list 0.0 as resized.
        {"3 [ 1 oops 3 ]", {1.0, 0.0, 0.0}, false},
        // The list takes the count before '[' is missed: the element it had stays, the new one
        // is 0.0.
        {"2 ( 1 2 )", {9.0, 0.0}, false},
        // No count: the list stays as it was.
        {"x [ 1 ]", {9.0}, false},
        // A count no file of the controller holds is damage, not a list to make.
        {"200000000000 [", {9.0}, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        std::vector<double> values = {9.0};
        in >> values;
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(!in.fail(), c.good);
    }
}

TEST(TextFiles, TheVersionLineHeadingsAndCharacters) {
    std::istringstream versioned("Collected Data Version 2\nrest");
    EXPECT_EQ(ReadVersion(versioned, "Collected Data Version"), 2);
    // Anything before the title: no version, and the file is read from its start.
    std::istringstream foreign(" Collected Data Version 2\n");
    EXPECT_EQ(ReadVersion(foreign, "Collected Data Version"), 0);
    EXPECT_EQ(foreign.tellg(), 0);
    EXPECT_EQ(MakeVersionString("Collected Data Version", 2), "Collected Data Version 2\n");

    std::istringstream headed("\n\n# == Data ==\n\n3 [ 1 2 3 ]\n");
    SVersionedIStream in(headed, 2, SVersionedIStream::eCollectedDataFile);
    SkipSectionHeading(in);
    EXPECT_EQ(headed.peek(), '3');

    std::istringstream brackets("  ]x");
    EXPECT_TRUE(CheckCharacter(brackets, ']'));
    EXPECT_FALSE(CheckCharacter(brackets, ']'));
    EXPECT_TRUE(brackets.fail());

    // Only the blank itself is trimmed; tabs and line ends stay.
    EXPECT_EQ(TrimSpaces("  a b  "), "a b");
    EXPECT_EQ(TrimSpaces("\ta \n"), "\ta \n");
    EXPECT_EQ(TrimSpaces("   "), "");
}

// Reading changes the values only: ranges and display formats stay. A value that does not read
// becomes 0 and every later reader leaves its target as it was.
TEST(TextFiles, ChoiceAndMassReadersKeepTheirRangesAndStopAtTheDamage) {
    using NNamedValues::EValue;
    std::istringstream text("902 0.25 oops 901 2.5");
    SVersionedIStream in(text, 2, SVersionedIStream::eCollectedDataFile);
    TFormattedValue<EValue> mode(EValue(900), EValue(900), EValue(903));
    DMass mass(10.0);
    in >> mode >> mass;
    EXPECT_EQ(mode.Value(), EValue(902));
    EXPECT_EQ(mass.Value(), 0.25);
    EXPECT_EQ(mass.Minimum(), 0.0001);
    EXPECT_EQ(mass.GetValueString(true, false, 0), "  0.2500 g");
    DMass damaged(10.0);
    TFormattedValue<EValue> after(EValue(900), EValue(900), EValue(903));
    DMass later(7.0);
    in >> damaged >> after >> later;
    EXPECT_FALSE(in.Good());
    EXPECT_EQ(damaged.Value(), 0.0);
    EXPECT_EQ(after.Value(), EValue(900));
    EXPECT_EQ(later.Value(), 7.0);
}

}  // namespace
