// The formula evaluator over a table of formulas: values, precedence, names, evaluation errors,
// syntax errors with their message lines, and the nesting the parser's stack allows.
#include "desktop/scripts/report/scr_expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Runs formulas through the parser and the evaluator and compares flags, values and message texts.
// One helper parses a text into an expression tree, evaluates the tree if parsing raised no error,
// and hands both flags, the value and the messages to the table loops. Two tests do without the
// helper: one evaluates the tree left by a failed parse, the other builds nodes by hand to count
// references.
struct SExprEval {
    bool parseError = false;
    bool evalError = false;
    double value = 0;
    std::string messages;
};

SExprEval ParseAndEvaluate(const std::string& text) {
    CSymExpressionContext context;
    CSymExpression expression;
    SExprEval r;
    CStr messages;
    ParseExpression(expression, text.c_str(), context, r.parseError, messages);
    r.messages = messages.ToUtf8();
    // After a syntax error the tree is not evaluated, so value stays 0 and evalError stays false.
    if (!r.parseError) r.value = expression.Evaluate(context, r.evalError);
    return r;
}

struct SExprValueCase {
    const char* text;
    double value;
};

TEST(ScrExpression, ValuesFollowPrecedenceAndNumberForms) {
    // Powers group to the right, so 2^3^2 is 2^9 = 512 and not 8^2 = 64, while division and
    // subtraction group to the left. A leading minus binds tighter than the power, which makes
    // -2^2 equal (-2)^2 = 4. Dividing by 0 or by 1e-60 yields 0 without an error, whereas 1e-40
    // still divides normally.
    const SExprValueCase cases[] = {
        {"1+2*3", 7},
        {"8/4/2", 1},
        {"5-3-1", 1},
        {"2^3^2", 512},
        {"-2^2", 4},
        {"2^-2", 0.25},
        {"2--3", 5},
        {"--2", 2},
        {" \t1 +\t2 * ( 3 - 1 ) ", 5},
        {".5", 0.5},
        {"5.", 5},
        {"1.5e3", 1500},
        {"1E+2", 100},
        {"1e-2", 0.01},
        {"(1+2)*3", 9},
        {"pi", 3.141592653589793},
        {"exp(1)", std::exp(1.0)},
        {"log(1)", 0},
        {"exp ( 0 ) * 4", 4},
        {"1/0", 0},
        {"1/1e-60", 0},
        {"1/1e-40", 1e40},
        {"0.125", 0.125},
        {"12345", 12345},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const SExprEval r = ParseAndEvaluate(c.text);
        EXPECT_FALSE(r.parseError) << r.messages;
        EXPECT_EQ(r.messages, "");
        EXPECT_FALSE(r.evalError);
        EXPECT_DOUBLE_EQ(r.value, c.value);
    }
}

TEST(ScrExpression, EvaluationErrorsGiveZeroThroughEveryEnclosingNode) {
    // An error does more than put 0 in place of the logarithm: log(0)+5 would then give 5, yet the
    // whole formula must be 0.
    for (const char* text : {"log(0)", "log(-1)", "log(0)+5", "2*(1-log(0))"}) {
        SCOPED_TRACE(text);
        const SExprEval r = ParseAndEvaluate(text);
        EXPECT_FALSE(r.parseError);
        EXPECT_TRUE(r.evalError);
        EXPECT_EQ(r.value, 0.0);
    }
    // A negative base with a fractional power is not an error.
    const SExprEval nan = ParseAndEvaluate("(-8)^0.5");
    EXPECT_FALSE(nan.evalError);
    EXPECT_TRUE(std::isnan(nan.value));
}

struct SExprErrorCase {
    const char* text;
    const char* messages;
};

TEST(ScrExpression, BadFormulasSetTheFlagWithOneLinePerProblem) {
    // Unknown names let the parse go on, so a+b* collects two of them before the end of input
    // stops it. In 2exp(1) the e after a digit is taken for an exponent, so the complaint is about
    // x; in 1 e5 the space prevents that.
    const SExprErrorCase cases[] = {
        {"", "Unexpected eof\n"},
        {"1+", "Unexpected eof\n"},
        {"(1", "Unexpected eof\n"},
        {"1e", "Unexpected eof\n"},
        {"1e-", "Unexpected eof\n"},
        {"-", "Unexpected eof\n"},
        {"1 2", "Unexpected '2'\n"},
        {"f(1,2)", "Unexpected ','\n"},
        {"1)", "Unexpected ')'\n"},
        {"2exp(1)", "Unexpected 'x'\n"},
        {"1 e5", "Unexpected 'e'\n"},
        {"1..2", "Unexpected '.'\n"},
        {"1+2\n", "Unexpected input\n"},
        {"1\\2", "Unexpected input\n"},
        {"1+\xC3\xA9", "Unexpected input\n"},
        {"PI", "Unknown constant: 'PI'\n"},
        // An "e" that begins a factor starts a name.
        {"e_1", "Unknown constant: 'e_1'\n"},
        {"foo(2)", "Unknown function: 'foo'\n"},
        {"a+b*", "Unknown constant: 'a'\nUnknown constant: 'b'\nUnexpected eof\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const SExprEval r = ParseAndEvaluate(c.text);
        EXPECT_TRUE(r.parseError);
        EXPECT_EQ(r.messages, c.messages);
    }
}

TEST(ScrExpression, UnknownNamesStandForZeroOrTheirArgument) {
    CSymExpressionContext context;
    CSymExpression e;
    bool error = false;
    CStr messages;
    ParseExpression(e, "foo(2)+PI", context, error, messages);
    ASSERT_TRUE(error);
    bool evalError = false;
    // foo(2) passes its argument 2 through and PI counts as 0, so the sum is 2 although the parse
    // failed.
    EXPECT_EQ(e.Evaluate(context, evalError), 2.0);
    EXPECT_FALSE(evalError);
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(ScrExpression, NestingIsBoundedByTheParserStack) {
    const std::string overflow = "Parser stack overflow.\n";
    struct SNestCase {
        std::string ok, tooDeep;
    };
    // Each pair straddles a limit: 27 open parentheses or minus signs fit and 28 do not, while for
    // powers the step is from 13 to 14.
    const SNestCase cases[] = {
        {Repeat("(", 27) + "1" + Repeat(")", 27), Repeat("(", 28) + "1" + Repeat(")", 28)},
        {"0." + Repeat("1", 29), "0." + Repeat("1", 30)},
        {"2" + Repeat("^2", 13), "2" + Repeat("^2", 14)},
        {Repeat("-", 27) + "2", Repeat("-", 28) + "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ok);
        const SExprEval good = ParseAndEvaluate(c.ok);
        EXPECT_FALSE(good.parseError) << good.messages;
        const SExprEval bad = ParseAndEvaluate(c.tooDeep);
        EXPECT_TRUE(bad.parseError);
        EXPECT_EQ(bad.messages, overflow);
    }
    EXPECT_DOUBLE_EQ(ParseAndEvaluate(Repeat("-", 27) + "2").value, -2);
    // Left recursion keeps a long sum flat.
    const SExprEval sum = ParseAndEvaluate("1" + Repeat("+1", 500));
    EXPECT_FALSE(sum.parseError);
    EXPECT_EQ(sum.value, 501);
}

// Shared subtrees live as long as any handle refers to them.
TEST(ScrExpression, HandlesShareNodesByReference) {
    CSymExpression a(2.0);
    EXPECT_EQ(a.GetImp()->GetRefCount(), 1);
    {
        CSymExpression sum(new CSymExpressionImpBinary(a, CSymExpressionImpBinary::kAdd, a));
        // One reference from a itself and two from the sum, which uses the node as both operands.
        EXPECT_EQ(a.GetImp()->GetRefCount(), 3);
        CSymExpression copy = sum;
        copy = sum;
        // Assigning a node that the handle already holds must leave its count alone: sum and copy
        // make 2.
        EXPECT_EQ(sum.GetImp()->GetRefCount(), 2);
        CSymExpressionContext context;
        bool error = false;
        EXPECT_EQ(copy.Evaluate(context, error), 4.0);
    }
    // The last handle of the sum went with the inner block, and the sum's node gave back its two
    // references to a.
    EXPECT_EQ(a.GetImp()->GetRefCount(), 1);
}

}  // namespace
