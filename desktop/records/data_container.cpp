#include "desktop/records/data_container.h"

uint16_t CBaseDataContainer::Read(CInStream& in) {
    uint16_t result = ReadData(in);
    if (result == 0) SetDefaults();
    return result;
}

uint16_t CBaseDataContainer::Write(COutStream& out) const {
    return WriteData(out);
}

CDataContainer::CDataContainer(const CDataContainer& other)
    : CBaseDataContainer(other), m_version(other.m_version) {}

CDataContainer& CDataContainer::operator=(const CDataContainer& other) {
    if (this != &other) {
        ClearSnapshots();
        m_version = other.m_version;
    }
    return *this;
}

CDataContainer::~CDataContainer() {
    m_snapshots.clear();
}

uint16_t CDataContainer::Read(CInStream& in) {
    uint8_t version = 0;
    bool got = in.Get(version);
    m_version = version;
    uint16_t result = 0;
    if (got && version != 0 && in.Ok()) {
        if (version <= GetVersion() || CanReadVersion(version)) result = ReadData(in);
    }
    if (result == 0) {
        SetDefaults();
        return 0;
    }
    return result;
}

uint16_t CDataContainer::Write(COutStream& out) const {
    m_version = GetVersion();
    out.PutU8(m_version);
    return WriteData(out);
}

void CDataContainer::PushSnapshot() {
    // The snapshot keeps exactly the bytes Write produced: a record whose GetDataSize is off
    // still restores to the state it had.
    COutStream out(GetDataSize());
    Write(out);
    m_snapshots.push_back(out.Take());
}

void CDataContainer::RestoreSnapshot() {
    if (m_snapshots.empty()) return;
    // Read from a copy: the record's Read may not touch the stack, but be safe against it.
    std::vector<uint8_t> snap = m_snapshots.back();
    CInStream in(snap);
    Read(in);
}

void CDataContainer::ClearSnapshots() {
    while (!m_snapshots.empty()) PopSnapshot();
}

void CDataContainer::PopSnapshot() {
    if (!m_snapshots.empty()) m_snapshots.pop_back();
}
