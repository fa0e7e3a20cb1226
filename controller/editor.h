// The interface of every option group that the console walks option by option: the analysis
// conditions, the report options and their sub-groups, the communications, the system options.
// Options are named-value ids whose texts are the prompts.
#pragma once

#include <ostream>
#include <string>

#include "controller/console_base.h"
#include "controller/formatted_value.h"

class CControllerConsole;

using COption = TFormattedValue<NNamedValues::EValue>;

class CEditor {
public:
    CEditor(int first, int last)
        : m_cOptions(NNamedValues::EValue(first), NNamedValues::EValue(first),
                     NNamedValues::EValue(last)) {}
    virtual ~CEditor() = default;
    CEditor(const CEditor&) = default;
    CEditor& operator=(const CEditor&) = default;

    virtual NNamedValues::EValue GetFirstOption() const { return m_cOptions.First(); }
    virtual NNamedValues::EValue GetLastOption() const { return m_cOptions.Last(); }
    virtual bool Skip(const COption&) const { return false; }
    virtual EKeyCode EditOption(CControllerConsole*, const COption&, EKeyCode) { return KEY_NONE; }
    virtual std::string Title() const = 0;
    virtual std::ostream& PrintOptions(std::ostream& out) const = 0;

    // Steps to the next (previous) option that applies. The console calls them only away from the
    // last (first) option, and every group's first and last options apply.
    void IncrementOption(COption& option) const;
    void DecrementOption(COption& option) const;

private:
    COption m_cOptions;
};
