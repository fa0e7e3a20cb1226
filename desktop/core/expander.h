// Messages that instruments report by number with a list of numbers: the number names a text
// whose bracketed placeholders ("[SEC]", "[2]", "[PR0]") are replaced by the numbers, formatted as
// durations, with decimals, or by registered handlers that format a value with units. The
// arguments used are kept so the message can be expanded again later.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "desktop/core/formatted_value.h"
#include "desktop/core/str.h"

struct SExpandArg {
    explicit SExpandArg(double number) : m_isNumber(true), m_number(number) {}
    explicit SExpandArg(const CStr& text) : m_isNumber(false), m_number(0), m_text(text) {}
    bool IsNumber() const { return m_isNumber; }
    double GetNumber() const { return m_isNumber ? m_number : 0.0; }
    CStr GetText() const { return m_isNumber ? CStr() : m_text; }

    bool m_isNumber;
    double m_number;
    CStr m_text;
};

// What a caller passes through to handlers that take a context.
class CExpandContext {
public:
    virtual ~CExpandContext() = default;
};
using CExpandContextPtr = std::shared_ptr<const CExpandContext>;

namespace CFmtNum {

class CExpandType {
public:
    virtual ~CExpandType() = default;
    // {text, value}
    virtual std::pair<CStr, double> FormatNumber(double value) const {
        (void)value;
        return {CStr(), 0.0};
    }
    virtual CStr FormatNumberCtx(double value, const CExpandContext& context) const {
        (void)value;
        (void)context;
        return CStr();
    }
    virtual CStr FormatText() const { return CStr(); }
    virtual CStr FormatTextCtx(const CExpandContext& context) const {
        (void)context;
        return CStr();
    }
    virtual bool TakesNumber() const = 0;
    virtual bool TakesContext() const = 0;
    // 0 records a number argument, 1 a text argument, other values nothing.
    virtual int32_t GetResultKind() const = 0;
    virtual std::shared_ptr<CExpandType> GetShared() const = 0;
};

// The edit text of a number as a value of the formatted type T.
template <typename T>
class TBasicConverter : public CExpandType {
public:
    std::pair<CStr, double> FormatNumber(double value) const override {
        return {T::Formatter().FormatEditText(value), value};
    }
    bool TakesNumber() const override { return true; }
    bool TakesContext() const override { return false; }
    int32_t GetResultKind() const override { return 0; }
    std::shared_ptr<CExpandType> GetShared() const override {
        return std::make_shared<TBasicConverter<T>>();
    }
};

// The name of the current unit of T's unit type.
template <typename T>
class TBasicUnitsConverter : public CExpandType {
public:
    CStr FormatText() const override { return T::Formatter().GetUnitsText(); }
    bool TakesNumber() const override { return false; }
    bool TakesContext() const override { return false; }
    int32_t GetResultKind() const override { return 2; }
    std::shared_ptr<CExpandType> GetShared() const override {
        return std::make_shared<TBasicUnitsConverter<T>>();
    }
};

}  // namespace CFmtNum

class CExpandedMessage {
public:
    CExpandedMessage(int32_t messageNumber, const std::vector<double>& numbers,
                     const CExpandContextPtr& context = nullptr);
    static CExpandedMessage CExpandedMessageFromArgs(int32_t messageNumber,
                                                     const std::vector<SExpandArg>& args,
                                                     const CExpandContextPtr& context = nullptr);
    const CStr& GetText() const { return m_text; }
    const std::vector<SExpandArg>& GetArgs() const { return m_args; }

    std::vector<SExpandArg> m_args;
    CStr m_text;

private:
    CExpandedMessage() = default;
};

// Registers a handler under the (upper-cased) name; the first registration of a name stays.
void RegisterExpandType(const CStr& name, const CFmtNum::CExpandType& prototype);
// Message numbers first <= n < end name the strings base + (n - first).
void AddMessageIdRange(int32_t first, int32_t end, int32_t base);
// The string identifier of a message number (0: none).
unsigned int MessageStringId(int32_t messageNumber);

CStr ExpandMessage(int32_t messageNumber, const std::vector<double>& numbers,
                   const CExpandContextPtr& context, std::vector<SExpandArg>* used);
CStr ExpandMessageArgs(int32_t messageNumber, const std::vector<SExpandArg>& args,
                       const CExpandContextPtr& context);
// Expands a given text (the work of the two above once the text is loaded).
CStr ExpandText(const CStr& text, const std::vector<SExpandArg>& args, bool fromArgs,
                const CExpandContextPtr& context, std::vector<SExpandArg>* used);

// The ranges and handlers the vacuum degas unit's instrument registers at its start-up.
void RegisterStandardExpandTypes();
// Empties the registries (tests).
void ResetExpandRegistries();
