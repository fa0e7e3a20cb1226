// Listeners of an event of a kind of record, kept in one process-wide list per kind: the one in
// use is the saving of a sample file, which a running analysis follows so that it reloads its
// sample when another window wrote that sample's file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "desktop/records/file_spec.h"

// Hands every save of a sample file the sample model announces on to the listeners below (the
// saved record's file, the file written); set up once, by the first listener.
void ForwardSampleFileSaves();

template <typename T>
class CBaseEvtNotify {
public:
    CBaseEvtNotify() : m_ulSerial(++Serials()) {
        ForwardSampleFileSaves();
        GetList().push_back(this);
    }
    virtual ~CBaseEvtNotify() {
        auto& list = GetList();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    CBaseEvtNotify(const CBaseEvtNotify&) = delete;
    CBaseEvtNotify& operator=(const CBaseEvtNotify&) = delete;

    // A record was written: `saved` is the file it was written from, `target` the file written.
    virtual void OnSampleSaved(const CFileSpec& saved, const CFileSpec& target) = 0;

    static std::vector<CBaseEvtNotify*>& GetList() {
        static std::vector<CBaseEvtNotify*> list;
        return list;
    }
    // Tells every listener in list order. A listener that goes while the others are told is
    // not called, nor one added meanwhile (even at the address of one that went: the serial
    // number tells them apart); it waits for the next event.
    static void NotifySaved(const CFileSpec& saved, const CFileSpec& target) {
        std::vector<std::pair<CBaseEvtNotify*, uint64_t>> snapshot;
        for (CBaseEvtNotify* l : GetList()) snapshot.emplace_back(l, l->m_ulSerial);
        for (const auto& [l, serial] : snapshot) {
            const auto& now = GetList();
            if (std::find(now.begin(), now.end(), l) != now.end() && l->m_ulSerial == serial)
                l->OnSampleSaved(saved, target);
        }
    }

private:
    static uint64_t& Serials() {
        static uint64_t serials = 0;
        return serials;
    }
    uint64_t m_ulSerial;
};
