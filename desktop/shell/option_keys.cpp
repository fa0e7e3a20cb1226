/*
 * Keeps the process-wide option flags in one array and tells a linked list of observers about each
 * valid set or clear. SetupModelOptions fills option tables per product family and then selects
 * one family. SetupModelFlags raises and lowers the start-up flags through the same setters, so
 * observers hear of them too. SetupModelFamilies draws the file manager's family filters from the
 * same list of names as the main option tables.
 */
#include "desktop/shell/option_keys.h"

#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/core/subset_options.h"
#include "desktop/records/file_attr.h"
#include "desktop/records/file_manager.h"

namespace {
std::array<uint8_t, kOptionKeyCount> g_flags{};
COptionKeyNotify* g_head = nullptr;

bool ValidIndex(int index) {
    return index >= 0 && index < kOptionKeyCount;
}
}  // namespace

void NotifyOptionKeyObservers(int index, int state) {
    // An observer constructed during the round goes in at the head, behind the walk, and is not
    // told until the next change.
    for (COptionKeyNotify* o = g_head; o != nullptr;) {
        COptionKeyNotify* next = o->m_next;  // an observer may go away while it is told
        o->OnOptionKeyChanged(index, state);
        o = next;
    }
}

COptionKeyNotify::COptionKeyNotify() : m_next(g_head) {
    g_head = this;
}

COptionKeyNotify::~COptionKeyNotify() {
    // The walk holds the address of the link, not the node, so the head and a middle entry are
    // unlinked the same way.
    for (COptionKeyNotify** p = &g_head; *p != nullptr; p = &(*p)->m_next) {
        if (*p == this) {
            *p = m_next;
            return;
        }
    }
}

bool SetOptionKey(int index) {
    if (!ValidIndex(index)) {
        return false;
    }
    // Stored before the observers are told, so one that calls IsOptionKeySet sees the new state.
    g_flags[static_cast<size_t>(index)] = 1;
    NotifyOptionKeyObservers(index, 1);
    return true;
}

bool ClearOptionKey(int index) {
    if (!ValidIndex(index)) {
        return false;
    }
    g_flags[static_cast<size_t>(index)] = 0;
    NotifyOptionKeyObservers(index, 0);
    return true;
}

bool IsOptionKeySet(int index) {
    return ValidIndex(index) && g_flags[static_cast<size_t>(index)] != 0;
}

void ResetOptionKeys() {
    // Unlike ClearOptionKey, this tells no observer.
    g_flags.fill(0);
}

namespace {
// The families that share the "6573" column of every table; the sibling model's family name is
// ours to choose.
const std::vector<CStr>& MainFamilies() {
    // SetupModelFamilies picks these by position, so their order matters.
    static const std::vector<CStr> names = {CStr(u"6573"), CStr(u"Kestrin"), CStr(u"6571")};
    return names;
}

using SRange = std::pair<int32_t, int32_t>;

// One table column: flags set to 1 for the listed options, 0 for every other option of the ranges.
void RegisterColumn(const std::vector<CStr>& families, std::initializer_list<SRange> ranges,
                    std::initializer_list<int32_t> onFlags) {
    auto set = std::make_shared<CSubsetOptions>();
    for (const SRange& r : ranges) {
        for (int32_t id = r.first; id <= r.second; ++id) {
            set->SetFlag(id, false);
        }
    }
    // Must follow the clearing loop, which would otherwise switch these off again: over 7168 to
    // 7184 with 7181 listed, 17 options are cleared and then one is set.
    for (int32_t id : onFlags) {
        set->SetFlag(id, true);
    }
    for (const CStr& name : families) {
        RegisterSubsetOptions(name, set);
    }
}
}  // namespace

void SetupModelFamilies(CFileManager& manager) {
    const std::vector<CStr>& main = MainFamilies();
    // The sibling first, this model last.
    manager.SetFamilyFilters({SFileAttrFilter(kAttrFamily, main[2], 2),
                              SFileAttrFilter(kAttrFamily, main[1], 2),
                              SFileAttrFilter(kAttrFamily, main[0], 2)});
}

void SetupModelOptions() {
    const std::vector<CStr>& main = MainFamilies();
    const std::vector<CStr> halvicon = {CStr(u"Halvicon")};
    // Capability options: the general table, then the value option 7185 (a number).
    RegisterColumn(main, {{7168, 7184}}, {7181});
    RegisterColumn(halvicon, {{7168, 7184}}, {});
    for (const std::vector<CStr>* families : {&main, &halvicon}) {
        auto values = std::make_shared<CSubsetOptions>();
        values->SetValue(7185, 0);
        for (const CStr& name : *families) {
            RegisterSubsetOptions(name, values);
        }
    }
    // Feature options.
    RegisterColumn(main, {{1024, 1054}, {3072, 3076}},
                   {1029, 1030, 1031, 1032, 1037, 1041, 1045, 3072});
    RegisterColumn(halvicon, {{1024, 1054}, {3072, 3076}}, {1051, 3072, 3075});
    SelectSubsetOptions(CStr(u"6573"));
}

void SetupModelFlags() {
    SetOptionKey(kOptionReports);
    SetOptionKey(kOptionHkReport);
    ClearOptionKey(kOptionGridMode);
    ClearOptionKey(2);
    // Flag 4 has to be set before this function runs to have an effect here; when it is clear,
    // flag 6 keeps whatever state it had.
    if (IsOptionKeySet(kOptionServiceAtSetup)) {
        SetOptionKey(kOptionServiceMode);
    }
    SetOptionKey(kOptionBasicReports);
}
