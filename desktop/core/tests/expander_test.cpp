/*
 * Checks how message templates with bracketed tokens are expanded from a list of numbers, and
 * which arguments are recorded on the way. A test puts its template in the string table under the
 * string that a message number maps to, expands it and compares the result. Token handlers,
 * message ranges and chosen units are process-wide, so the fixture resets them around each test.
 * Tests that use unit tokens must register the standard types first, and that registration also
 * changes how message numbers map to strings.
 */
#include "desktop/core/expander.h"

#include <QLocale>
#include <cmath>
#include <limits>

#include "test_support.h"

using coretest::S;

namespace {

struct ExpandFixture : ::testing::Test {
    void SetUp() override {
        coretest::LoadTexts();
        // The C locale fixes the decimal point that the expected texts contain.
        QLocale::setDefault(QLocale::c());
        CBaseUnits::Instance().ResetToDefaults();
        ResetExpandRegistries();
    }
    void TearDown() override {
        ResetExpandRegistries();
        CBaseUnits::Instance().ResetToDefaults();
    }
    // Expands `text` as message 60001 with the numbers.
    static CStr Run(const char* text, std::vector<double> numbers,
                    std::vector<SExpandArg>* used = nullptr) {
        // Once the standard ranges exist, message 2005 (string 8454) is one that has a text.
        const int32_t message = MessageStringId(60001) ? 60001 : 2005;
        // The text goes under the mapped string, not the message number: 60001 itself while no
        // ranges exist, 8454 for message 2005 once they do.
        StringTable::Set(MessageStringId(message), S(text));
        std::vector<SExpandArg> local;
        return ExpandMessage(message, numbers, nullptr, used ? used : &local);
    }
};

struct CountingContext : CExpandContext {
    CStr name{u"ctx"};
};

// Takes its text from the context and uses up no number, so the numbers stay matched to the tokens
// that do take one.
class ContextHandler : public CFmtNum::CExpandType {
public:
    CStr FormatTextCtx(const CExpandContext& context) const override {
        // The cast is unchecked: while this handler is registered, a context that is passed must
        // be a CountingContext.
        return static_cast<const CountingContext&>(context).name;
    }
    bool TakesNumber() const override { return false; }
    bool TakesContext() const override { return true; }
    int32_t GetResultKind() const override { return 1; }
    std::shared_ptr<CFmtNum::CExpandType> GetShared() const override {
        // The handler has no state, so a new object serves as a copy. The temporary given to
        // RegisterExpandType dies at the end of that statement.
        return std::make_shared<ContextHandler>();
    }
};

}  // namespace

TEST_F(ExpandFixture, MessageNumbersToStrings) {
    EXPECT_EQ(MessageStringId(2005), 2005u);
    RegisterStandardExpandTypes();
    EXPECT_EQ(MessageStringId(2005), 8454u);
    EXPECT_EQ(MessageStringId(2100), 8475u);
    EXPECT_EQ(MessageStringId(2021), 0u);
    CExpandedMessage none(2021, {1.0});
    EXPECT_TRUE(none.GetText().IsEmpty());
    EXPECT_TRUE(none.GetArgs().empty());
}

TEST_F(ExpandFixture, SecondsAndDecimals) {
    std::vector<SExpandArg> used;
    // [SEC] rounds to a whole number but shows at least 1: 0.2 gives 1, and 2.5 gives 3, so a half
    // goes up and not to the even neighbour.
    EXPECT_EQ(Run("wait [SEC] s", {0.2}, &used).Text(), u"wait 1 s");
    ASSERT_EQ(used.size(), 1u);
    EXPECT_DOUBLE_EQ(used[0].GetNumber(), 0.2);
    EXPECT_EQ(Run("[SEC]", {61.5}).Text(), u"62");
    EXPECT_EQ(Run("[SEC]", {2.5}).Text(), u"3");
    EXPECT_EQ(Run("p=[2]", {3.14159}).Text(), u"p=3.14");
    EXPECT_EQ(Run("[0]", {7.6}).Text(), u"8");
    EXPECT_EQ(Run("[12]", {1.0}).Text(), u"1.000000000000");
    // One digit, the point and 40 decimals make 42.
    EXPECT_EQ(Run("[99999999999]", {1.0}).GetLength(), 42);  // decimals are bounded
}

TEST_F(ExpandFixture, SecondsFromNonFiniteNumbers) {
    // An instrument message may carry any bit pattern: the count stays a bounded integer.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<SExpandArg> used;
    EXPECT_EQ(Run("[SEC]", {nan}, &used).Text(), u"1");
    ASSERT_EQ(used.size(), 1u);
    EXPECT_TRUE(std::isnan(used[0].GetNumber())) << "the argument is kept as it came";
    EXPECT_EQ(Run("[SEC]", {-inf}).Text(), u"1");
    EXPECT_EQ(Run("[SEC]", {inf}).Text(), u"2147483647");
    EXPECT_EQ(Run("[SEC]", {1e300}).Text(), u"2147483647");
}

TEST_F(ExpandFixture, SurplusPlaceholdersAndCase) {
    RegisterStandardExpandTypes();
    std::vector<SExpandArg> used;
    // The single number goes to the first [SEC]; the tokens after it find none left and stay as
    // written.
    EXPECT_EQ(Run("[SEC] [SEC] [3] [PR2]", {5.0}, &used).Text(), u"5 [SEC] [3] [PR2]");
    ASSERT_EQ(used.size(), 2u);  // the surplus [PR2] still records a number 0
    EXPECT_DOUBLE_EQ(used[1].GetNumber(), 0.0);
    // [sec] is not recognised in small letters, although [pr2] is. Unknown tokens record nothing,
    // and the list from the previous call is emptied, not appended to.
    EXPECT_EQ(Run("[sec] [pr-x]", {5.0}, &used).Text(), u"[sec] [pr-x]");
    EXPECT_TRUE(used.empty());
}

TEST_F(ExpandFixture, UnitHandlers) {
    RegisterStandardExpandTypes();
    std::vector<SExpandArg> used;
    EXPECT_EQ(Run("[PR2] [PR-U]", {760.0}, &used).Text(), u"760.00 mmHg");
    ASSERT_EQ(used.size(), 1u);
    CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), 32);
    // Two decimals in mmHg are three in kilopascal (the edit format follows the unit).
    EXPECT_EQ(Run("[pr2] [pr-u]", {760.0}).Text(), u"101.325 kPa");
    // Temperatures kept in Celsius show in the unit chosen for absolute temperatures.
    EXPECT_EQ(Run("[TEMPC0] [TEMPC-U]", {25.4}).Text(), u"299 K");
    CBaseUnits::Instance().SetUnit(AbsTemp_T::Instance(), 53);
    EXPECT_EQ(Run("[TEMPC0] [TEMPC-U]", {25.4}).Text(), u"25 \u00B0C");
}

TEST_F(ExpandFixture, UnclosedAndStrayBrackets) {
    EXPECT_EQ(Run("a [2] b [xyz", {1.0}).Text(), u"a 1.00 b [xyz");
    EXPECT_EQ(Run("a ] b", {}).Text(), u"a ] b");
    EXPECT_EQ(Run("[2]x", {1.0}).Text(), u"1.00x");
    EXPECT_EQ(Run("x", {}).Text(), u"x");
    EXPECT_EQ(Run("[", {}).Text(), u"[");
}

TEST_F(ExpandFixture, FirstRegistrationStays) {
    RegisterExpandType(S("[PR0]"), CFmtNum::TBasicConverter<DPressure2>());
    // Registration ignores case, so this is the same key and the first converter's two decimals
    // stay.
    RegisterExpandType(S("[pr0]"), CFmtNum::TBasicConverter<DPressure4>());
    EXPECT_EQ(Run("[PR0]", {1.0}).Text(), u"1.00");
}

TEST_F(ExpandFixture, ExpandAgainFromStoredArguments) {
    RegisterStandardExpandTypes();
    RegisterExpandType(S("[WHO]"), ContextHandler());
    StringTable::Set(60002, S("[WHO] waited [SEC] s at [PR2] [PR-U]"));
    auto ctx = std::make_shared<CountingContext>();
    // Without ranges the number names the string itself; ranges were registered, so add one.
    AddMessageIdRange(60002, 60003, 60002);
    CExpandedMessage first(60002, {4.4, 100.0}, ctx);
    EXPECT_EQ(first.GetText().Text(), u"ctx waited 4 s at 100.00 mmHg");
    // Three arguments for four tokens: [PR-U] only names the unit and records none.
    ASSERT_EQ(first.GetArgs().size(), 3u);
    EXPECT_FALSE(first.GetArgs()[0].IsNumber());
    EXPECT_EQ(first.GetArgs()[0].GetText().Text(), u"ctx");

    // No context is passed here: the stored text "ctx" takes its place, so a message can be
    // rebuilt from its arguments alone.
    CExpandedMessage again = CExpandedMessage::CExpandedMessageFromArgs(60002, first.GetArgs());
    EXPECT_EQ(again.GetText().Text(), first.GetText().Text());
    // A context handler without a context (and nothing left to take) keeps its token.
    CExpandedMessage noContext(60002, {4.4, 100.0});
    EXPECT_EQ(noContext.GetText().Text(), u"[WHO] waited 4 s at 100.00 mmHg");
}
