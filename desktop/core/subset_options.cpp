/*
 * Keeps one process-wide registry of option tables by name, plus a current table that lookups fall
 * back to. The first registration of a name stores a copy, and later ones only fill in ids that
 * copy lacks. Finding and selecting share the stored table through its pointer instead of copying
 * it, so a change made through one pointer shows to every holder.
 */
#include "desktop/core/subset_options.h"

#include <algorithm>

namespace {

struct SubsetNameLess {
    bool operator()(const CStr& a, const CStr& b) const { return a < b; }
};

struct SubsetRegistry {
    std::map<CStr, CSubsetOptionsPtr, SubsetNameLess> entries;
    // Starts as an empty table, so the fallback is usable before anything is registered or
    // selected.
    CSubsetOptionsPtr current = std::make_shared<CSubsetOptions>();
};

SubsetRegistry& SubsetReg() {
    static SubsetRegistry registry;
    return registry;
}

}  // namespace

bool CSubsetOptions::IsEnabled(int32_t id) const {
    auto it = m_flags.find(id);
    return it != m_flags.end() && it->second;
}

int32_t CSubsetOptions::GetValue(int32_t id) const {
    auto it = m_values.find(id);
    return it == m_values.end() ? 0 : it->second;
}

void RegisterSubsetOptions(const CStr& name, const CSubsetOptionsPtr& source) {
    if (!source) return;
    SubsetRegistry& r = SubsetReg();
    auto it = r.entries.find(name);
    if (it == r.entries.end()) {
        auto table = std::make_shared<CSubsetOptions>(*source);
        table->m_names.push_back(name);
        r.entries.emplace(name, table);
        return;
    }
    CSubsetOptions& table = *it->second;
    if (std::none_of(table.m_names.begin(), table.m_names.end(),
                     [&](const CStr& n) { return n == name; }))
        table.m_names.push_back(name);
    // emplace leaves an id that is already there: if the table holds 5 as true and the source 5 as
    // false, it stays true.
    for (const auto& [id, on] : source->m_flags) table.m_flags.emplace(id, on);
    for (const auto& [id, value] : source->m_values) table.m_values.emplace(id, value);
}

bool HasSubsetOptions(const CStr& name) {
    return SubsetReg().entries.count(name) != 0;
}

CSubsetOptionsPtr FindSubsetOptions(const CStr& name) {
    SubsetRegistry& r = SubsetReg();
    auto it = r.entries.find(name);
    return it == r.entries.end() ? r.current : it->second;
}

void SelectSubsetOptions(const CStr& name) {
    SubsetRegistry& r = SubsetReg();
    auto it = r.entries.find(name);
    if (it != r.entries.end()) r.current = it->second;
}

CSubsetOptionsPtr GetCurrentSubsetOptions() {
    return SubsetReg().current;
}

void ResetSubsetOptions() {
    SubsetRegistry& r = SubsetReg();
    // Tables that callers still hold live on, detached from the registry.
    r.entries.clear();
    r.current = std::make_shared<CSubsetOptions>();
}
