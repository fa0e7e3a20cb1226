// The formulas of service-test summary reports, as typed by a user or read from a stored report:
// parsed over a context that knows two variables besides "pi", "exp" and "log", and evaluated
// when they parse. Neither step may crash; a formula that parses evaluates the same twice.
#include <cmath>
#include <cstring>

#include "desktop/scripts/report/scr_expression.h"
#include "fuzz_support.h"

namespace {

class CVariables : public CSymExpressionContext {
public:
    bool IsConstant(const char* name) override {
        return std::strcmp(name, "P") == 0 || std::strcmp(name, "T") == 0 ||
               CSymExpressionContext::IsConstant(name);
    }
    CSymExpression GetConstant(const char* name) override {
        if (std::strcmp(name, "P") == 0) return CSymExpression(101.325);
        if (std::strcmp(name, "T") == 0) return CSymExpression(77.35);
        return CSymExpressionContext::GetConstant(name);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The text ends at its first zero byte, as a stored C string does.
    const std::string text(reinterpret_cast<const char*>(data), size);
    CVariables context;
    CSymExpression formula;
    bool error = false;
    CStr messages;
    ParseExpression(formula, text.c_str(), context, error, messages);
    if (error) {
        qvxfuzz::Check(!messages.IsEmpty(), "a refused formula says nothing");
        return 0;
    }
    bool once = false, twice = false;
    const double a = formula.Evaluate(context, once);
    const double b = formula.Evaluate(context, twice);
    qvxfuzz::Check(once == twice && (std::isnan(a) ? std::isnan(b) : a == b),
                   "a formula evaluates differently twice");
    return 0;
}
