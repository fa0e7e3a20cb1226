#pragma once
// A hub member that hands the hub's notices and requests to two member functions of its owner.
#include <cstdint>

#include "desktop/records/hub.h"

template <typename Owner, void (Owner::*Notify)(const SHubKey&, CBaseRequest&),
          int32_t (Owner::*Request)(const SHubKey&, CBaseRequest&)>
class THubMemberOf : public CBaseMMI {
public:
    THubMemberOf(Hub* hub, Owner* owner) : CBaseMMI(hub), m_owner(owner) {}
    void OnHubNotify(const SHubKey& key, CBaseRequest& r) override { (m_owner->*Notify)(key, r); }
    int32_t OnHubRequest(const SHubKey& key, CBaseRequest& r) override {
        return (m_owner->*Request)(key, r);
    }

private:
    Owner* m_owner;
};
