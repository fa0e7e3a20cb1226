// The hub of open files: every object that has a file open (documents, editors, containers, the
// open file itself) is a member that attaches under a file key with an access mode; the hub
// carries notifications and requests between the members of one key and combines the answers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/records/data_container.h"

// {subset id, full path}; id 0 names a file as a whole. Paths in keys are always in the one
// normalised form the hub makes (NormaliseKeyPath), so two members of one file always meet.
struct SHubKey {
    int32_t m_id = 0;
    CStr m_path;

    bool IsEmpty() const { return m_id == 0 && m_path.IsEmpty(); }
    bool operator==(const SHubKey& o) const {
        return m_id == o.m_id && m_path.Text() == o.m_path.Text();
    }
    bool operator!=(const SHubKey& o) const { return !(*this == o); }
};

// The one form of a path in hub keys: absolute, lexically normal, symbolic links resolved as
// far as the path exists. Paths are case-sensitive.
CStr NormaliseKeyPath(const CStr& path);

// Answers of a member to a request.
enum EHubAnswer : int32_t { kHubRefuse = 0, kHubAccept = 1, kHubNotConcerned = 2 };

// Access modes with a meaning in the record store.
enum EAccessMode : int32_t {
    kAccessNone = 0,
    kAccessDocument = 1,
    kAccessSilent = 2,
    kAccessSharedRead = 3,
    kAccessExclusive = 4,
    kAccessEditShared = 9,
    kAccessEdit = 10,
    kAccessNoCache = 512,
};

// A request lives for one call on the sender's stack. Words: kind (for code requests the code),
// parameter (the access mode of an attach request), tag (1 data request, 4 code request).
class CBaseRequest {
public:
    CBaseRequest(int32_t kind, int32_t parameter, int32_t tag)
        : m_kind(kind), m_parameter(parameter), m_tag(tag) {}
    virtual ~CBaseRequest() = default;

    int32_t m_kind;
    int32_t m_parameter;
    int32_t m_tag;
};

// Asks whether a member holds newer data of a subset; an accepting member writes its record
// into the stream.
class CDataRequest : public CBaseRequest {
public:
    CDataRequest() : CBaseRequest(1, 1, 1) {}
    // The stream an answering member writes its current data into.
    COutStream& GetStream() { return *m_stream; }
    const std::vector<uint8_t>& GetBytes() const { return m_stream->Bytes(); }

private:
    std::shared_ptr<COutStream> m_stream = std::make_shared<COutStream>();
};

// A request with a code and a value (and room for more values) that editors, documents and
// containers exchange; the hub passes it on unchanged.
class CodeRequest : public CBaseRequest {
public:
    static constexpr int32_t kTag = 4;
    CodeRequest(uint16_t capacity, int32_t code)
        : CBaseRequest(code, 1, kTag), m_capacity(capacity), m_values(capacity, 0) {}

    int32_t GetCode() const { return m_kind; }
    void Set(int32_t value, uint16_t count, const int32_t* values);

    int32_t m_value = 0;
    uint16_t m_count = 0;
    uint16_t m_capacity;
    std::vector<int32_t> m_values;
};

class Hub;

class CBaseMMI {
public:
    explicit CBaseMMI(Hub* hub) : m_hub(hub) {}
    CBaseMMI(const CBaseMMI&) = delete;
    CBaseMMI& operator=(const CBaseMMI&) = delete;
    virtual ~CBaseMMI();
    virtual void OnHubNotify(const SHubKey& key, CBaseRequest& request) = 0;
    virtual int32_t OnHubRequest(const SHubKey& key, CBaseRequest& request) = 0;

    Hub* GetHub() const { return m_hub; }

protected:
    Hub* m_hub;
};

// A hub member that is also a saved record stored under one subset id.
class CFileMMI : public CBaseMMI, public CDataContainer {
public:
    explicit CFileMMI(Hub* hub) : CBaseMMI(hub) {}
    void OnHubNotify(const SHubKey&, CBaseRequest&) override {}
    int32_t OnHubRequest(const SHubKey&, CBaseRequest&) override { return kHubNotConcerned; }
    virtual uint16_t GetSubsetId() const = 0;
};

class Hub {
public:
    struct SEntry {
        SHubKey key;
        int32_t mode;
        CBaseMMI* member;
    };

    Hub() = default;
    Hub(const Hub&) = delete;
    Hub& operator=(const Hub&) = delete;
    virtual ~Hub() = default;

    virtual bool Notify(CBaseMMI* sender, const SHubKey& key, CBaseRequest& request);
    virtual int32_t Request(CBaseMMI* sender, const SHubKey& key, CBaseRequest& request);
    virtual int32_t Ask(CBaseMMI* sender, const SHubKey& key, CBaseRequest& request);

    // Asks the members of the key; on consent adds or updates the member's entry. Returns the
    // key, or the empty key when mode is 0 or a member refused.
    SHubKey Attach(CBaseMMI* member, int32_t id, const CStr& path, int32_t mode);
    void Detach(CBaseMMI* member, const SHubKey& key);
    void DetachAll(CBaseMMI* member);
    int32_t GetMode(const CBaseMMI* member, const SHubKey& key) const;
    bool SetMode(CBaseMMI* member, const SHubKey& key, int32_t mode);
    bool IsAttached(const CBaseMMI* member, const SHubKey& key) const;
    SHubKey FindKey(int32_t id, const CStr& path) const;
    void GetKeysOf(const CBaseMMI* member, std::vector<SHubKey>& keys) const;

    static SHubKey MakeKey(int32_t id, const CStr& path) { return {id, NormaliseKeyPath(path)}; }
    const std::vector<SEntry>& GetEntries() const { return m_entries; }

private:
    bool HasEntry(const CBaseMMI* member, const SHubKey& key, int32_t* mode = nullptr) const;
    std::vector<SEntry> m_entries;
};
