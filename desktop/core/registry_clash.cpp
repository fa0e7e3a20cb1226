/*
 * Keeps one process-wide list of refused registrations behind a mutex. Noting a clash logs a
 * warning and appends the registry name and key; readers get a copy made under the lock, so later
 * notes or a clear leave theirs alone.
 */
#include "desktop/core/registry_clash.h"

#include <QtGlobal>
#include <mutex>

namespace {
struct SClashes {
    std::mutex lock;
    std::vector<std::string> noted;
};
SClashes& Clashes() {
    static SClashes clashes;
    return clashes;
}
}  // namespace

void NoteRegistryClash(const char* registry, const std::string& key) {
    const std::string text = std::string(registry) + " " + key;
    qWarning("Registry clash: %s registered again with another entry; refused", text.c_str());
    SClashes& c = Clashes();
    std::lock_guard<std::mutex> g(c.lock);
    c.noted.push_back(text);
}

std::vector<std::string> RegistryClashes() {
    SClashes& c = Clashes();
    std::lock_guard<std::mutex> g(c.lock);
    return c.noted;
}

void ClearRegistryClashes() {
    SClashes& c = Clashes();
    std::lock_guard<std::mutex> g(c.lock);
    c.noted.clear();
}
