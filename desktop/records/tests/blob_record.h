// Test records shared by the record-store tests, the crash harness and the fuzz targets.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "desktop/records/file_io.h"
#include "desktop/records/hub.h"

namespace rtest {

// A record of any id whose data is a run of bytes of any length (u32 count, then the bytes),
// read and written unchanged.
class CBlobRecord : public CFileMMI {
public:
    CBlobRecord(Hub* hub, uint16_t id, std::vector<uint8_t> bytes = {})
        : CFileMMI(hub), data(std::move(bytes)), m_id(id) {}
    uint16_t GetSubsetId() const override { return m_id; }
    void SetDefaults() override { data.clear(); }
    uint32_t GetDataSize() const override { return 1 + 4 + static_cast<uint32_t>(data.size()); }
    uint16_t ReadData(CInStream& in) override {
        uint32_t n = 0;
        if (!in.Get(n) || !in.Has(n)) return 0;
        return in.GetBytes(data, n) ? 1 : 0;
    }
    uint16_t WriteData(COutStream& out) const override {
        out.PutU32(static_cast<uint32_t>(data.size()));
        out.PutBytes(data.data(), data.size());
        return 1;
    }

    std::vector<uint8_t> data;

private:
    uint16_t m_id;
};

// A record read as the bytes it is stored as, version byte and all.
class CRawRecord : public CFileMMI {
public:
    explicit CRawRecord(uint16_t id) : CFileMMI(nullptr), m_id(id) {}
    uint16_t GetSubsetId() const override { return m_id; }
    void SetDefaults() override { data.clear(); }
    uint32_t GetDataSize() const override { return static_cast<uint32_t>(data.size()); }
    uint16_t Read(CInStream& in) override { return ReadData(in); }
    uint16_t ReadData(CInStream& in) override { return in.GetBytes(data, in.Remaining()) ? 1 : 0; }
    uint16_t WriteData(COutStream& out) const override {
        out.PutBytes(data.data(), data.size());
        return 1;
    }
    std::vector<uint8_t> data;

private:
    uint16_t m_id;
};

// An owner of subset files that takes part in no hub traffic.
class COwner : public CBaseMMI {
public:
    explicit COwner(Hub* hub) : CBaseMMI(hub) {}
    void OnHubNotify(const SHubKey&, CBaseRequest&) override {}
    int32_t OnHubRequest(const SHubKey&, CBaseRequest&) override { return kHubNotConcerned; }
};

}  // namespace rtest
