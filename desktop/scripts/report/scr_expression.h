// Formulas of summary sub-reports: a formula text over named values parsed into a tree of shared,
// reference-counted nodes and evaluated to a double. Names are resolved while parsing through a
// context; the base context knows "pi", "exp" and "log". Neither parsing nor evaluation throws:
// problems come back through an error flag (and, when parsing, message lines).
#pragma once

#include <cstdint>

#include "desktop/core/str.h"

class CSymExpressionContext;

class CSymExpressionImp {
public:
    CSymExpressionImp() = default;
    CSymExpressionImp(const CSymExpressionImp&) = delete;
    CSymExpressionImp& operator=(const CSymExpressionImp&) = delete;
    virtual ~CSymExpressionImp() = default;
    // Sets error to true on a failure and never clears it.
    virtual double Evaluate(CSymExpressionContext& context, bool& error) const = 0;

    void AddRef() { ++m_refs; }
    void Release() {
        if (--m_refs == 0) delete this;
    }
    int32_t GetRefCount() const { return m_refs; }

private:
    int32_t m_refs = 1;
};

// The handle through which all code holds an expression; it owns one reference.
class CSymExpression {
public:
    CSymExpression();
    // A new constant node.
    CSymExpression(double value);  // NOLINT(google-explicit-constructor): a number is a formula
    // Takes over the initial reference of a freshly created node.
    explicit CSymExpression(CSymExpressionImp* adopted) : m_imp(adopted) {}
    CSymExpression(const CSymExpression& other);
    CSymExpression& operator=(const CSymExpression& other);
    ~CSymExpression();

    double Evaluate(CSymExpressionContext& context, bool& error) const {
        return m_imp->Evaluate(context, error);
    }
    CSymExpressionImp* GetImp() const { return m_imp; }

private:
    CSymExpressionImp* m_imp;
};

class CSymExpressionImpConst : public CSymExpressionImp {
public:
    explicit CSymExpressionImpConst(double value) : m_value(value) {}
    double Evaluate(CSymExpressionContext& context, bool& error) const override;
    double GetValue() const { return m_value; }

private:
    double m_value;
};

class CSymExpressionImpUnary : public CSymExpressionImp {
public:
    enum EKind : int32_t { kNegate = 0, kLog = 1, kExp = 2 };
    CSymExpressionImpUnary(int32_t kind, const CSymExpression& operand)
        : m_kind(kind), m_operand(operand) {}
    double Evaluate(CSymExpressionContext& context, bool& error) const override;

private:
    int32_t m_kind;
    CSymExpression m_operand;
};

class CSymExpressionImpBinary : public CSymExpressionImp {
public:
    enum EKind : int32_t { kMultiply = 0, kDivide = 1, kAdd = 2, kSubtract = 3, kPower = 4 };
    // A divisor this small gives 0 rather than an overflowing quotient.
    static constexpr double kSmallestDivisor = 2e-52;
    CSymExpressionImpBinary(const CSymExpression& left, int32_t kind, const CSymExpression& right)
        : m_left(left), m_kind(kind), m_right(right) {}
    double Evaluate(CSymExpressionContext& context, bool& error) const override;

private:
    CSymExpression m_left;
    int32_t m_kind;
    CSymExpression m_right;
};

// Resolves names while a formula is parsed. The base knows the constant "pi" and the functions
// "exp" and "log"; names compare byte for byte.
class CSymExpressionContext {
public:
    virtual ~CSymExpressionContext() = default;
    virtual bool IsConstant(const char* name);
    // A constant 0 for a name the context does not know.
    virtual CSymExpression GetConstant(const char* name);
    virtual bool IsFunction(const char* name);
    // A constant 0 for a name the context does not know.
    virtual CSymExpression MakeFunction(const char* name, const CSymExpression& argument);
};

// Parses the zero-terminated narrow text. error becomes true and messages receives one line per
// problem (each ended by a line feed) when the text is not a sound formula; an expression handed
// back with error set must not be evaluated.
void ParseExpression(CSymExpression& result, const char* text, CSymExpressionContext& context,
                     bool& error, CStr& messages);
