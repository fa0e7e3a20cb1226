#pragma once
// Publishing events to subscribed handlers: fields, views, frames and menus fire events with a
// fixed code; owners subscribe member functions for a code and a range of identifiers.
#include <functional>
#include <vector>

class CEventServer;

struct zEvent {
    int id;
    void* data;
    int param;
    int value;
    CEventServer* source;
};

// Event codes of the framework.
enum EEventCode {
    kEvClicked = 1,
    kEvSelChanged = 3,
    kEvCommitted = 4,
    kEvDblClick = 5,
    kEvItemChecked = 7,
    kEvMenuShow = 8,
    kEvMenuCommand = 9,
    kEvFrameNotify = 10,
    kEvFrameClose = 11,
    kEvTextChanged = 12,
};
enum { kFrameClosing = 16, kFrameDestroyed = 2 };

class CEventServer {
public:
    using Handler = std::function<int(zEvent*)>;
    struct SSubscription {
        int low;
        int high;
        Handler handler;
        int code;
        const void* owner;
    };

    CEventServer() = default;
    virtual ~CEventServer() = default;

    void Subscribe(int code, const void* owner, Handler handler, int low = 0, int high = 0);
    // Binds a member function of the owner: one subscription, one entry.
    template <typename T>
    void Subscribe(int code, T* owner, int (T::*method)(zEvent*), int low = 0, int high = 0) {
        Subscribe(
            code, static_cast<const void*>(owner),
            [owner, method](zEvent* e) { return (owner->*method)(e); }, low, high);
    }
    // Removes every subscription of the owner for the code; for code 11 only those whose low
    // identifier equals `id`.
    void Unsubscribe(const void* owner, int code, int id = 0);
    int FireEvent(void* data, int code, int id, int param = 0, int value = 0);

    bool m_eventsEnabled = true;
    const std::vector<SSubscription>& Subscriptions() const { return m_subs; }

private:
    std::vector<SSubscription> m_subs;
};
