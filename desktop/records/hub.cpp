/*
 * Keeps a flat list of entries, each a member, a file key and an access mode, and passes calls
 * between members whose keys are equal. Attach first asks the other holders of the key through Ask
 * and records the entry only if none refuses. Request and Notify demand that the sender already
 * holds the key. Members are held as plain pointers, so they remove themselves on destruction, and
 * the hub must outlive them.
 */
#include "desktop/records/hub.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

CStr NormaliseKeyPath(const CStr& path) {
    // An empty path stays empty, so id 0 with no path still makes the empty key.
    if (path.IsEmpty()) return path;
    std::error_code ec;
    fs::path p(path.ToUtf8());
    fs::path abs = fs::absolute(p, ec);
    if (ec) abs = p;
    fs::path canon = fs::weakly_canonical(abs, ec);
    // When links can't be resolved, the path is still cleaned by its text alone, so "a/../b" ends
    // in "b".
    if (ec) canon = abs.lexically_normal();
    return CStr::FromUtf8(canon.string());
}

// The count is cut to the capacity: five values offered to a request with room for two store two.
// With null values the count is still set and the stored values stay as they were.
void CodeRequest::Set(int32_t value, uint16_t count, const int32_t* values) {
    m_value = value;
    m_count = std::min(count, m_capacity);
    for (uint16_t i = 0; i < m_count && values; ++i) m_values[i] = values[i];
}

CBaseMMI::~CBaseMMI() {
    if (m_hub) m_hub->DetachAll(this);
    m_hub = nullptr;
}

bool Hub::HasEntry(const CBaseMMI* member, const SHubKey& key, int32_t* mode) const {
    for (const auto& e : m_entries) {
        if (e.member == member && e.key == key) {
            if (mode) *mode = e.mode;
            return true;
        }
    }
    return false;
}

// One refusal ends the round, and later members are not asked. Otherwise a single acceptance
// outweighs any number of unconcerned answers: 2, 1, 2 gives 1, while 1, 0 gives 0. The sender
// needs no entry here, which Attach relies on for a newcomer.
int32_t Hub::Ask(CBaseMMI* sender, const SHubKey& key, CBaseRequest& request) {
    // A member may attach, detach or be destroyed while it answers: walk a copy and call only
    // members that still hold the entry.
    std::vector<SEntry> walk = m_entries;
    int32_t result = kHubNotConcerned;
    for (const auto& e : walk) {
        if (e.member == sender || e.mode == kAccessSilent || e.key != key) continue;
        int32_t mode = 0;
        // The live list is checked before the pointer is used, because an earlier answer may have
        // removed this member or made it silent.
        if (!HasEntry(e.member, key, &mode) || mode == kAccessSilent) continue;
        int32_t answer = e.member->OnHubRequest(key, request);
        if (answer == kHubRefuse) return kHubRefuse;
        if (answer == kHubAccept) result = kHubAccept;
    }
    return result;
}

int32_t Hub::Request(CBaseMMI* sender, const SHubKey& key, CBaseRequest& request) {
    if (!HasEntry(sender, key)) return kHubRefuse;
    return Ask(sender, key, request);
}

// True means only that the sender holds the key, even if no other member was there to be told.
bool Hub::Notify(CBaseMMI* sender, const SHubKey& key, CBaseRequest& request) {
    if (!HasEntry(sender, key)) return false;
    std::vector<SEntry> walk = m_entries;
    for (const auto& e : walk) {
        if (e.member == sender || e.mode == kAccessSilent || e.key != key) continue;
        int32_t mode = 0;
        if (!HasEntry(e.member, key, &mode) || mode == kAccessSilent) continue;
        e.member->OnHubNotify(key, request);
    }
    return true;
}

SHubKey Hub::Attach(CBaseMMI* member, int32_t id, const CStr& path, int32_t mode) {
    if (mode == kAccessNone) return {};
    SHubKey key = MakeKey(id, path);
    CBaseRequest request(0, mode, 0);
    // A refusal leaves an entry the member already has under this key untouched, with its old
    // mode.
    if (Ask(member, key, request) == kHubRefuse) return {};
    // Attaching again changes the mode in place, so a member has at most one entry per key, which
    // lets Detach stop at the first match.
    for (auto& e : m_entries) {
        if (e.member == member && e.key == key) {
            e.mode = mode;
            return key;
        }
    }
    m_entries.push_back({key, mode, member});
    return key;
}

void Hub::Detach(CBaseMMI* member, const SHubKey& key) {
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const SEntry& e) { return e.member == member && e.key == key; });
    if (it != m_entries.end()) m_entries.erase(it);
}

void Hub::DetachAll(CBaseMMI* member) {
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const SEntry& e) { return e.member == member; }),
                    m_entries.end());
}

int32_t Hub::GetMode(const CBaseMMI* member, const SHubKey& key) const {
    int32_t mode = 0;
    return HasEntry(member, key, &mode) ? mode : 0;
}

// Changes the mode without asking the other members, unlike Attach.
bool Hub::SetMode(CBaseMMI* member, const SHubKey& key, int32_t mode) {
    for (auto& e : m_entries) {
        if (e.member == member && e.key == key) {
            e.mode = mode;
            return true;
        }
    }
    return false;
}

bool Hub::IsAttached(const CBaseMMI* member, const SHubKey& key) const {
    return HasEntry(member, key);
}

SHubKey Hub::FindKey(int32_t id, const CStr& path) const {
    SHubKey key = MakeKey(id, path);
    for (const auto& e : m_entries)
        if (e.key == key) return key;
    return {};
}

// Appends to the list without clearing it first.
void Hub::GetKeysOf(const CBaseMMI* member, std::vector<SHubKey>& keys) const {
    for (const auto& e : m_entries)
        if (e.member == member) keys.push_back(e.key);
}
