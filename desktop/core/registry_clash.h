#pragma once
// The program's keyed registries (report option editors, sample parts and their editors, SPC
// value takers, document kinds, report types) hold one entry per key. Registering the same entry
// again is harmless: registration runs wherever a part is first needed. Another entry for a key
// that is taken is refused, the first keeps the key, and the clash is noted here, so that the
// program's own tests see two parts of the program claim one key instead of one of them
// silently losing its entry.
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

void NoteRegistryClash(const char* registry, const std::string& key);
// The clashes noted so far, "<registry> <key>", in order.
std::vector<std::string> RegistryClashes();
void ClearRegistryClashes();

// Whether two registered functions are one entry: the same plain function, or the same closure
// type (one registration site run again).
template <class R, class... A>
bool SameRegisteredFunction(const std::function<R(A...)>& a, const std::function<R(A...)>& b) {
    if (!a || !b) return !a && !b;
    if (a.target_type() != b.target_type()) return false;
    using Plain = R (*)(A...);
    if (const Plain* fa = a.template target<Plain>()) return *fa == *b.template target<Plain>();
    return true;
}

// Registers `entry` under `key` in `map` unless the key holds another entry; false (noted) when
// refused. `same` tells whether two entries are one; the same one registered again replaces the
// earlier copy.
template <class Map, class Key, class Entry, class Same>
bool RegisterOnce(Map& map, const char* registry, const Key& key, Entry&& entry, Same same) {
    auto it = map.find(key);
    if (it == map.end()) {
        map.emplace(key, std::forward<Entry>(entry));
        return true;
    }
    if (same(it->second, entry)) {
        // The same site registering again may hold newer state (a new catalogue, a new host).
        it->second = std::forward<Entry>(entry);
        return true;
    }
    if constexpr (std::is_arithmetic_v<Key>)
        NoteRegistryClash(registry, std::to_string(key));
    else
        NoteRegistryClash(registry, std::string(key));
    return false;
}
