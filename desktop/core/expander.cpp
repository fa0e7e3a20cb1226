/*
 * Turns message numbers into finished texts by replacing the bracketed tokens in a resource
 * string. MessageStringId maps the number to a string id, and ExpandText walks the string from
 * left to right, taking arguments in order and asking registered handlers about tokens it does not
 * treat itself. While it formats numbers it can record the arguments used, and those can later
 * rebuild the message. Handlers and id ranges live in one process-wide registry, so registration
 * must come before the first expansion that relies on it.
 */
#include "desktop/core/expander.h"

#include <QString>
#include <cmath>
#include <map>

namespace {

struct ExpandKeyLess {
    bool operator()(const CStr& a, const CStr& b) const { return a < b; }
};

// The range is half open: first belongs to it, end does not. base is the string id of first.
struct SRange {
    int32_t first, end, base;
};

struct ExpandRegistries {
    std::map<CStr, std::shared_ptr<CFmtNum::CExpandType>, ExpandKeyLess> handlers;
    std::vector<SRange> ranges;
};

ExpandRegistries& ExpandReg() {
    static ExpandRegistries r;
    return r;
}

// Decimals beyond this say nothing about a double; a text asking for more gets this many.
constexpr int kMaxDecimals = 40;

}  // namespace

void RegisterExpandType(const CStr& name, const CFmtNum::CExpandType& prototype) {
    // The key is upper case because ExpandText looks tokens up that way, and it includes the
    // brackets. emplace keeps an existing entry, so the first registration of a name stands.
    CStr key(name);
    key.MakeUpper();
    ExpandReg().handlers.emplace(key, prototype.GetShared());
}

void AddMessageIdRange(int32_t first, int32_t end, int32_t base) {
    ExpandReg().ranges.push_back({first, end, base});
}

// With no ranges registered a positive number is itself the string id. Otherwise the first range
// that holds it decides: with 2000 to 2021 at base 8449, 2005 gives 8449 + 5 = 8454, while 2021
// lies outside. The sum is made in 64 bits so that it cannot overflow, and 0 means there is no
// such message.
unsigned int MessageStringId(int32_t n) {
    const auto& ranges = ExpandReg().ranges;
    if (ranges.empty()) return n > 0 ? static_cast<unsigned int>(n) : 0;
    for (const SRange& r : ranges) {
        if (r.first <= n && n < r.end) {
            int64_t id = int64_t(r.base) + (int64_t(n) - r.first);
            return id > 0 && id <= UINT32_MAX ? static_cast<unsigned int>(id) : 0;
        }
    }
    return 0;
}

CStr ExpandText(const CStr& text, const std::vector<SExpandArg>& args, bool fromArgs,
                const CExpandContextPtr& context, std::vector<SExpandArg>* used) {
    const std::u16string& s = text.Text();
    CStr out;
    size_t next = 0;  // next argument
    // Recording happens only while formatting from numbers; entries are appended, so the caller
    // clears the list.
    auto record = [&](SExpandArg a) {
        if (used && !fromArgs) used->push_back(std::move(a));
    };
    size_t p = 0;
    while (p < s.size()) {
        size_t open = s.find(u'[', p);
        out.Append(CStr(std::u16string_view(s).substr(
            p, open == std::u16string::npos ? std::u16string::npos : open - p)));
        if (open == std::u16string::npos) break;
        // The token runs to the first closing bracket, so an opening bracket in between becomes
        // part of it: "[a[0]" is one token. Without a closing bracket the rest of the text is
        // copied as it stands.
        size_t close = s.find(u']', open);
        if (close == std::u16string::npos) {
            out.Append(CStr(std::u16string_view(s).substr(open)));
            break;
        }
        const CStr token(std::u16string_view(s).substr(open, close - open + 1));
        bool replaced = false;
        // This comparison is case-sensitive and comes before the registry lookup. 2.5 shows as 3
        // and 0.2 as 1, yet the unrounded number is what gets recorded.
        if (token.Text() == u"[SEC]") {
            if (next < args.size()) {
                const double x = args[next++].GetNumber();
                double rounded = std::floor(x + 0.5);
                // A count of seconds is at least 1; a NaN from the instrument counts as that
                // least count (it compares false both ways and must never reach the cast).
                if (!(rounded >= 1)) rounded = 1;
                if (rounded > 2147483647.0) rounded = 2147483647.0;
                out.Append(CStr::FromUtf8(std::to_string(static_cast<long long>(rounded))));
                record(SExpandArg(x));
                replaced = true;
            }
        } else if (token.GetLength() > 1 && token.GetAt(1) >= u'0' && token.GetAt(1) <= u'9') {
            if (next < args.size()) {
                // The leading digits give the number of decimals: "[2]" turns 3.14159 into "3.14".
                // The limit applies at each digit, so a long run such as "[999]" goes 9, 40, 40
                // and cannot overflow.
                int decimals = 0;
                for (int i = 1;
                     i < token.GetLength() && token.GetAt(i) >= u'0' && token.GetAt(i) <= u'9'; ++i)
                    decimals = std::min(decimals * 10 + (token.GetAt(i) - u'0'), kMaxDecimals);
                const double x = args[next++].GetNumber();
                out.Append(CStr::FromQString(QString::number(x, 'f', decimals)));
                record(SExpandArg(x));
                replaced = true;
            }
        } else {
            CStr key(token);
            key.MakeUpper();
            auto it = ExpandReg().handlers.find(key);
            if (it != ExpandReg().handlers.end()) {
                const CFmtNum::CExpandType& h = *it->second;
                const int32_t kind = h.GetResultKind();
                // When rebuilding from recorded arguments, a kind 1 token takes its stored text as
                // it is, without running the handler again.
                if (fromArgs && kind == 1) {
                    if (next < args.size()) {
                        out.Append(args[next++].GetText());
                        replaced = true;
                    }
                } else {
                    CStr fragment;
                    bool have = false;
                    double x = 0;
                    if (h.TakesNumber()) {
                        if (next < args.size()) {
                            // The number is used up even if a missing context then leaves the
                            // token unreplaced, so later tokens still get their own arguments.
                            x = args[next++].GetNumber();
                            if (!h.TakesContext()) {
                                auto [t, v] = h.FormatNumber(x);
                                fragment = t;
                                // The second value of the pair replaces x, so a kind 0 record
                                // holds what the handler returned, not the number passed in.
                                x = v;
                                have = true;
                            } else if (context) {
                                fragment = h.FormatNumberCtx(x, *context);
                                have = true;
                            }
                        }
                    } else if (!h.TakesContext()) {
                        fragment = h.FormatText();
                        have = true;
                    } else if (context) {
                        fragment = h.FormatTextCtx(*context);
                        have = true;
                    }
                    if (have) {
                        out.Append(fragment);
                        replaced = true;
                    }
                    // This runs even without a fragment: kind 0 then records x, which is 0 if no
                    // argument was left, and kind 1 an empty text. Other kinds record nothing.
                    if (kind == 0)
                        record(SExpandArg(x));
                    else if (kind == 1)
                        record(SExpandArg(fragment));
                }
            }
        }
        // A token that is unknown or has no argument left stays visible in the text, brackets
        // included.
        if (!replaced) out.Append(token);
        p = close + 1;
    }
    return out;
}

CStr ExpandMessage(int32_t messageNumber, const std::vector<double>& numbers,
                   const CExpandContextPtr& context, std::vector<SExpandArg>* used) {
    // Cleared before the id is looked up, so an unknown message leaves an empty list and not the
    // entries of an earlier call.
    if (used) used->clear();
    const unsigned int id = MessageStringId(messageNumber);
    if (id == 0) return CStr();
    std::vector<SExpandArg> args;
    args.reserve(numbers.size());
    for (double d : numbers) args.emplace_back(d);
    return ExpandText(CStr::CStrFromResource(id), args, false, context, used);
}

CStr ExpandMessageArgs(int32_t messageNumber, const std::vector<SExpandArg>& args,
                       const CExpandContextPtr& context) {
    const unsigned int id = MessageStringId(messageNumber);
    if (id == 0) return CStr();
    // The true makes ExpandText insert stored texts for kind 1 tokens; nothing is recorded, since
    // the arguments are already at hand.
    return ExpandText(CStr::CStrFromResource(id), args, true, context, nullptr);
}

CExpandedMessage::CExpandedMessage(int32_t messageNumber, const std::vector<double>& numbers,
                                   const CExpandContextPtr& context) {
    // m_args receives the recorded arguments, not the numbers passed in, so they can be given to
    // CExpandedMessageFromArgs with the same message number.
    m_text = ExpandMessage(messageNumber, numbers, context, &m_args);
}

CExpandedMessage CExpandedMessage::CExpandedMessageFromArgs(int32_t messageNumber,
                                                            const std::vector<SExpandArg>& args,
                                                            const CExpandContextPtr& context) {
    CExpandedMessage m;
    m.m_args = args;
    m.m_text = ExpandMessageArgs(messageNumber, args, context);
    return m;
}

// Messages 2000 to 2020 map to ids 8449 to 8469, and 2100 to 2123 to 8475 to 8498. Once these
// ranges exist, a number outside the registered ones no longer counts as its own id and gives an
// empty text.
void RegisterStandardExpandTypes() {
    AddMessageIdRange(2000, 2021, 8449);
    AddMessageIdRange(2100, 2124, 8475);
    RegisterExpandType(CStr(u"[0]"), CFmtNum::TBasicConverter<DGeneric0>());
    RegisterExpandType(CStr(u"[PR0]"), CFmtNum::TBasicConverter<DPressure0>());
    RegisterExpandType(CStr(u"[PR2]"), CFmtNum::TBasicConverter<DPressure2>());
    RegisterExpandType(CStr(u"[PR4]"), CFmtNum::TBasicConverter<DPressure4>());
    RegisterExpandType(CStr(u"[TEMPC0]"), CFmtNum::TBasicConverter<DCelsius0>());
    RegisterExpandType(CStr(u"[PR-U]"), CFmtNum::TBasicUnitsConverter<DPressure0>());
    RegisterExpandType(CStr(u"[TEMPC-U]"), CFmtNum::TBasicUnitsConverter<DCelsius0>());
}

// Afterwards a positive message number is its own string id again, and tokens that need a handler
// stay as written until types are registered anew.
void ResetExpandRegistries() {
    ExpandReg().handlers.clear();
    ExpandReg().ranges.clear();
}
