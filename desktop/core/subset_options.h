// Feature tables of the instrument models: on/off flags and numeric values by option id, one table
// per model or family name, with one current table.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "desktop/core/str.h"

class CSubsetOptions {
public:
    bool IsEnabled(int32_t id) const;
    int32_t GetValue(int32_t id) const;
    void SetFlag(int32_t id, bool on) { m_flags[id] = on; }
    void SetValue(int32_t id, int32_t value) { m_values[id] = value; }

    std::map<int32_t, bool> m_flags;
    std::map<int32_t, int32_t> m_values;
    std::vector<CStr> m_names;
};

using CSubsetOptionsPtr = std::shared_ptr<CSubsetOptions>;

// Registers a copy of the table under the name; a name already registered gains the ids it lacks
// (the first registration of an id wins).
void RegisterSubsetOptions(const CStr& name, const CSubsetOptionsPtr& source);
bool HasSubsetOptions(const CStr& name);
// The table of the name, or the current table when the name is not registered.
CSubsetOptionsPtr FindSubsetOptions(const CStr& name);
// Makes the named table current; an unregistered name changes nothing.
void SelectSubsetOptions(const CStr& name);
CSubsetOptionsPtr GetCurrentSubsetOptions();
// Empties the registry and makes a new empty current table (start-up, tests).
void ResetSubsetOptions();
