/*
 * Turns a formula text into a tree of nodes and computes it in a separate pass. ParseExpression
 * runs a CSymParser, whose rule methods call one another from sums down to numbers, names and
 * brackets and hand back handles that become children of the next node up; the context settles
 * names on the way. Evaluate later works from the leaves up, passing one error flag through the
 * whole walk. Handles share nodes by reference count, so a node is deleted with its last handle.
 */
#include "desktop/scripts/report/scr_expression.h"

#include <cmath>
#include <cstring>
#include <string>

// ---- handles and nodes ----

CSymExpression::CSymExpression() : m_imp(new CSymExpressionImpConst(0.0)) {}

CSymExpression::CSymExpression(double value) : m_imp(new CSymExpressionImpConst(value)) {}

CSymExpression::CSymExpression(const CSymExpression& other) : m_imp(other.m_imp) {
    // The copy shares the node rather than cloning the tree below it. The count is a plain
    // integer, so handles on one node must not be copied or dropped on several threads at once.
    m_imp->AddRef();
}

CSymExpression& CSymExpression::operator=(const CSymExpression& other) {
    if (&other == this || other.m_imp == m_imp) return *this;
    other.m_imp->AddRef();
    m_imp->Release();
    m_imp = other.m_imp;
    return *this;
}

CSymExpression::~CSymExpression() {
    m_imp->Release();
}

double CSymExpressionImpConst::Evaluate(CSymExpressionContext& context, bool& error) const {
    (void)context;
    (void)error;
    return m_value;
}

double CSymExpressionImpUnary::Evaluate(CSymExpressionContext& context, bool& error) const {
    const double x = m_operand.Evaluate(context, error);
    // A flag already set on entry also ends here with 0, so a caller starts each evaluation with
    // error false.
    if (error) return 0.0;
    switch (m_kind) {
        case kNegate:
            return -x;
        case kLog:
            // Zero, negative values and not-a-number all fail this comparison and end as an error.
            if (x > 0) return std::log(x);
            error = true;
            return 0.0;
        case kExp:
            return std::exp(x);
        default:
            error = true;
            return 0.0;
    }
}

double CSymExpressionImpBinary::Evaluate(CSymExpressionContext& context, bool& error) const {
    const double a = m_left.Evaluate(context, error);
    const double b = m_right.Evaluate(context, error);
    if (error) return 0.0;
    switch (m_kind) {
        case kMultiply:
            return a * b;
        case kDivide:
            // Division by zero is not an error: 5/0 yields 0 and the evaluation goes on.
            return std::fabs(b) <= kSmallestDivisor ? 0.0 : a / b;
        case kAdd:
            return a + b;
        case kSubtract:
            return a - b;
        case kPower:
            return std::pow(a, b);
        default:
            error = true;
            return 0.0;
    }
}

// ---- the base context ----

bool CSymExpressionContext::IsConstant(const char* name) {
    return std::strcmp(name, "pi") == 0;
}

// The parser calls this only after IsConstant has accepted the name, so a derived context has to
// keep the two in step; the same holds for IsFunction and MakeFunction.
CSymExpression CSymExpressionContext::GetConstant(const char* name) {
    if (std::strcmp(name, "pi") == 0) return CSymExpression(3.141592653589793);
    return CSymExpression(0.0);
}

bool CSymExpressionContext::IsFunction(const char* name) {
    return std::strcmp(name, "exp") == 0 || std::strcmp(name, "log") == 0;
}

// The new node holds its own handle on the argument's tree; exp or log itself is computed only on
// evaluation.
CSymExpression CSymExpressionContext::MakeFunction(const char* name,
                                                   const CSymExpression& argument) {
    if (std::strcmp(name, "exp") == 0)
        return CSymExpression(new CSymExpressionImpUnary(CSymExpressionImpUnary::kExp, argument));
    if (std::strcmp(name, "log") == 0)
        return CSymExpression(new CSymExpressionImpUnary(CSymExpressionImpUnary::kLog, argument));
    return CSymExpression(0.0);
}

// ---- the parser ----
//
// A recursive descent over the formula's grammar that keeps count of the entries a shift-reduce
// parse of the same grammar would hold on its 32-entry stack, so that formulas too deeply nested
// for the stored formulas' parser are refused here as well, with the same message.

namespace {

constexpr int kSymStackEntries = 32;

enum class ESymStop { kNone, kSyntax, kOverflow };

struct SSymStop {
    ESymStop kind;
};

// m_p stands on the next unread character. Each grammar method, from RealExp down to DigitRun,
// starts on its first character and, once done, has raised m_taken by exactly one, whatever it
// held in between; a changed rule must keep that balance or the nesting limit shifts. The count is
// not reset, so one object serves one Run.
class CSymParser {
public:
    CSymParser(const char* text, CSymExpressionContext& context, bool& error, CStr& messages)
        : m_p(reinterpret_cast<const unsigned char*>(text)),
          m_context(context),
          m_error(error),
          m_messages(messages) {}

    // False when the parse stopped (a syntax error or an overflow).
    bool Run(CSymExpression& result) {
        try {
            Blanks();
            CSymExpression value = RealExp();
            // RealExp returns at the first character it cannot use, so leftovers show up here: in
            // "1 2" the blank goes with the 1 and the message is Unexpected '2'.
            if (*m_p != 0) SyntaxError();
            Shift();  // the end of the text
            result = value;
            // True only means that the text was read to its end. Unknown names set m_error without
            // stopping, so that later problems are reported too.
            return true;
        } catch (const SSymStop& stop) {
            if (stop.kind == ESymStop::kOverflow) {
                AddLine("Parser stack overflow.");
            }
            m_error = true;
            return false;
        }
    }

private:
    static bool IsLetter(unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    }
    static bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
    static bool IsBlank(unsigned char c) { return c == ' ' || c == '\t'; }

    void AddLine(const std::string& line) { m_messages += CStr::FromUtf8(line + "\n"); }

    [[noreturn]] void SyntaxError() {
        const unsigned char c = *m_p;
        std::string what;
        if (c == 0)
            what = "eof";
        else if (c >= 0x20 && c < 0x7F && c != '\\')
            what = std::string("'") + static_cast<char>(c) + "'";
        else
            what = "input";
        AddLine("Unexpected " + what);
        throw SSymStop{ESymStop::kSyntax};
    }

    // Stack bookkeeping: a shift takes one entry; a rule of n symbols leaves one in place of n;
    // an empty rule takes one, and only while the free entries exceed the empty rules reduced
    // since the last shift.
    void Shift() {
        if (m_taken >= kSymStackEntries) throw SSymStop{ESymStop::kOverflow};
        ++m_taken;
        m_emptySinceShift = 0;
        // At the terminating zero the position stays put, so no read goes past the text.
        if (*m_p != 0) ++m_p;
    }
    // Reduce(1) changes nothing; such calls merely mirror one-symbol rules of the grammar.
    void Reduce(int n) { m_taken -= n - 1; }
    void ReduceEmpty() {
        ++m_emptySinceShift;
        // With 30 entries taken, one empty rule still passes (2 free against 1) but a second
        // without a shift between is refused (2 against 2). That sets the nesting limit: a digit
        // inside 27 brackets leaves 29 taken and parses, while 28 brackets leave 30, and the empty
        // rule for the blanks after the digit overflows.
        if (kSymStackEntries - m_taken <= m_emptySinceShift) throw SSymStop{ESymStop::kOverflow};
        ++m_taken;
    }

    void Blanks() {
        ReduceEmpty();
        while (IsBlank(*m_p)) {
            Shift();
            Reduce(2);
        }
    }
    // An operator or bracket character and the blanks after it: one symbol.
    void Token() {
        Shift();
        Blanks();
        Reduce(2);
    }
    void Expect(unsigned char c) {
        if (*m_p != c) SyntaxError();
        Token();
    }

    CSymExpression RealExp() {
        CSymExpression left = RealTerm();
        while (*m_p == '+' || *m_p == '-') {
            // The operator has to be read before Token moves past it.
            const int32_t kind =
                *m_p == '+' ? CSymExpressionImpBinary::kAdd : CSymExpressionImpBinary::kSubtract;
            Token();
            CSymExpression right = RealTerm();
            Reduce(3);
            // The tree so far becomes the left child, so equal operators group from the left:
            // 8-3-2 is (8-3)-2 = 3.
            left = CSymExpression(new CSymExpressionImpBinary(left, kind, right));
        }
        return left;
    }

    CSymExpression RealTerm() {
        CSymExpression left = RealExponent();
        while (*m_p == '*' || *m_p == '/') {
            const int32_t kind =
                *m_p == '*' ? CSymExpressionImpBinary::kMultiply : CSymExpressionImpBinary::kDivide;
            Token();
            CSymExpression right = RealExponent();
            Reduce(3);
            left = CSymExpression(new CSymExpressionImpBinary(left, kind, right));
        }
        return left;
    }

    CSymExpression RealExponent() {
        CSymExpression base = RealFactor();
        if (*m_p != '^') return base;
        Token();
        // Recursing for the right side groups powers from the right: 2^3^2 is 2^9 = 512.
        CSymExpression power = RealExponent();
        Reduce(3);
        return CSymExpression(
            new CSymExpressionImpBinary(base, CSymExpressionImpBinary::kPower, power));
    }

    CSymExpression RealFactor() {
        const unsigned char c = *m_p;
        if (IsDigit(c) || c == '.') {
            const double value = Real();
            Blanks();
            Reduce(2);
            Reduce(1);
            return CSymExpression(value);
        }
        if (IsLetter(c)) return NamedFactor();
        if (c == '(') {
            Token();
            CSymExpression inner = RealExp();
            Expect(')');
            Reduce(3);
            return inner;
        }
        if (c == '-') {
            Token();
            // The sign binds tighter than ^, since it takes just the next factor: -2^2 is (-2)^2 =
            // 4. It also makes 2^-1 valid.
            CSymExpression operand = RealFactor();
            Reduce(2);
            return CSymExpression(
                new CSymExpressionImpUnary(CSymExpressionImpUnary::kNegate, operand));
        }
        SyntaxError();
    }

    CSymExpression NamedFactor() {
        const std::string name = Identifier();
        Blanks();
        Reduce(2);
        if (*m_p == '(') {
            Token();
            CSymExpression argument = RealExp();
            Expect(')');
            Reduce(4);
            // The name is looked up after its argument is parsed, so for two unknown names in
            // foo(bar) the message for bar comes first.
            if (m_context.IsFunction(name.c_str()))
                return m_context.MakeFunction(name.c_str(), argument);
            AddLine("Unknown function: '" + name + "'");
            m_error = true;
            return argument;
        }
        Reduce(1);
        // Without a bracket the name can only be a constant; a bare exp is reported as an unknown
        // constant in the base context.
        if (m_context.IsConstant(name.c_str())) return m_context.GetConstant(name.c_str());
        AddLine("Unknown constant: '" + name + "'");
        m_error = true;
        return CSymExpression(0.0);
    }

    std::string Identifier() {
        std::string name(1, static_cast<char>(*m_p));
        Shift();
        Reduce(1);
        if (IsLetter(*m_p) || IsDigit(*m_p)) {
            name.push_back(static_cast<char>(*m_p));
            Shift();
            Reduce(1);
            Reduce(1);
            while (IsLetter(*m_p) || IsDigit(*m_p)) {
                name.push_back(static_cast<char>(*m_p));
                Shift();
                Reduce(1);
                Reduce(2);
            }
        } else {
            ReduceEmpty();
        }
        Reduce(2);
        return name;
    }

    // Whole numbers wrap as 32-bit values do.
    int32_t DigitRun() {
        uint32_t value = static_cast<uint32_t>(*m_p - '0');
        Shift();
        Reduce(1);
        while (IsDigit(*m_p)) {
            value = value * 10u + static_cast<uint32_t>(*m_p - '0');
            Shift();
            Reduce(2);
        }
        return static_cast<int32_t>(value);
    }

    // Right-recursive: every digit keeps its entry until the number ends.
    double FractionPart() {
        if (!IsDigit(*m_p)) SyntaxError();
        const double digit = *m_p - '0';
        Shift();
        // The value is built from the last digit back: .123 gives 0.3, then (2+0.3)/10 = 0.23,
        // then (1+0.23)/10 = 0.123. As each digit holds an entry, a plain "0." can be followed by
        // at most 29 digits before the stack overflows.
        if (IsDigit(*m_p)) {
            const double rest = FractionPart();
            Reduce(2);
            return (digit + rest) / 10.0;
        }
        Reduce(1);
        return digit / 10.0;
    }

    double SimpleReal() {
        if (*m_p == '.') {
            Shift();
            const double fraction = FractionPart();
            Reduce(2);
            return fraction;
        }
        const double whole = DigitRun();
        Reduce(1);  // integer
        Reduce(1);  // integer part
        if (*m_p == '.') {
            Shift();
            if (IsDigit(*m_p)) {
                const double fraction = FractionPart();
                Reduce(3);
                return whole + fraction;
            }
            // A point with no digits after it is accepted, so "5." is 5.
            Reduce(1);
        } else {
            ReduceEmpty();
        }
        Reduce(2);
        return whole;
    }

    double Real() {
        const double value = SimpleReal();
        // An e directly after a number starts an exponent, never a name: 2.5e-3 is 0.0025, but
        // 2exp(1) stops at the x.
        if (*m_p != 'e' && *m_p != 'E') {
            Reduce(1);
            return value;
        }
        Shift();
        bool negative = false;
        if (*m_p == '+') {
            Shift();
        } else if (*m_p == '-') {
            negative = true;
            Shift();
        } else {
            ReduceEmpty();
        }
        if (!IsDigit(*m_p)) SyntaxError();
        int32_t exponent = DigitRun();
        Reduce(2);  // signed exponent
        Reduce(2);  // exponent field
        Reduce(2);  // real
        // Negating as unsigned avoids signed overflow when the wrapped exponent is the smallest
        // 32-bit value.
        if (negative) exponent = static_cast<int32_t>(0u - static_cast<uint32_t>(exponent));
        return value * std::pow(10.0, static_cast<double>(exponent));
    }

    const unsigned char* m_p;
    CSymExpressionContext& m_context;
    bool& m_error;
    CStr& m_messages;
    int m_taken = 0;
    int m_emptySinceShift = 0;
};

}  // namespace

void ParseExpression(CSymExpression& result, const char* text, CSymExpressionContext& context,
                     bool& error, CStr& messages) {
    error = false;
    messages.Empty();
    CSymExpression parsed(0.0);
    CSymParser parser(text ? text : "", context, error, messages);
    parser.Run(parsed);
    // After a stopped parse this is still the constant 0, so result never keeps its former
    // formula; callers go by error, which is why Run's return value is not used.
    result = parsed;
}
