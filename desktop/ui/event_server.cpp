/*
 * Keeps a list of handlers and passes a fired event to those whose code and identifier match,
 * until one returns nonzero; that result goes back to the caller.
 */
#include "desktop/ui/event_server.h"

#include <stdexcept>

void CEventServer::Subscribe(int code, const void* owner, Handler handler, int low, int high) {
    m_subs.push_back({low, high, std::move(handler), code, owner});
}

void CEventServer::Unsubscribe(const void* owner, int code, int id) {
    std::erase_if(m_subs, [&](const SSubscription& s) {
        return s.owner == owner && s.code == code && (code != kEvFrameClose || s.low == id);
    });
}

int CEventServer::FireEvent(void* data, int code, int id, int param, int value) {
    if (m_subs.empty() || !m_eventsEnabled) return 0;
    int result = 0;
    // Newest first; a copy keeps the walk safe when a handler changes the list.
    const std::vector<SSubscription> subs = m_subs;
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        const SSubscription& s = *it;
        if (s.code != code) continue;
        // Low 0 or a fired id of 0 matches anything. Otherwise 100 to 110 takes 100, 105 and 110
        // but not 111; high 0 leaves only low itself.
        const bool match = s.low == 0 || s.low == id || id == 0 || (id > s.low && id <= s.high);
        if (!match) continue;
        // An event fired with id 0 shows each handler its own low and high as id and param.
        zEvent ev{id == 0 ? s.low : id, data, id == 0 ? s.high : param, value, this};
        if (!s.handler) throw std::bad_function_call();
        result = s.handler(&ev);
        if (result != 0) return result;
    }
    return result;
}
