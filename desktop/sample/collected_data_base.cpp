/*
 * Keeps the fields shared by collected data records, streams them in a versioned layout and
 * decides how a save treats a file that is in use. Reading accepts layouts 1 to 4, while writing
 * produces only the current one. Objects on the same file find each other through the hub: one
 * sends the in-use request, and OnHubRequest in a holder refuses it. That answer, or the mark left
 * by CheckFileInUse, makes SaveToFile call the derived class's SaveMerged instead of the plain
 * save.
 */
#include "desktop/sample/collected_data_base.h"

#include "desktop/records/subset_file.h"

CollectedDataBase::CollectedDataBase(CCoordSubset* parent) : CCoordSubset(parent) {
    // The derived part does not exist yet, so only the base fields are set here; a derived class
    // has to set its own defaults.
    CollectedDataBase::SetDefaults();
}

CollectedDataBase::CollectedDataBase(Hub* hub, const CFileSpec& fileSpec, int32_t mode)
    : CCoordSubset(hub, fileSpec, mode, false) {
    CollectedDataBase::SetDefaults();
}

// Leaves m_inUse alone, so resetting the values does not lose the knowledge that the file is held.
void CollectedDataBase::SetDefaults() {
    m_instrumentLetter = 32;
    m_unitNumber = 0;
    m_portNumber = 0;
    m_modelId.Empty();
    m_applicationText.Empty();
    m_serialNumber.Empty();
    m_userText.Empty();
    m_dataFlag = 0;
    m_startTime.Clear();
    m_endTime.Clear();
    m_resultsSampleId = 0;
    m_resultsModified.Clear();
}

char CollectedDataBase::GetInstrumentLetter() const {
    // Small values count from 'A': 0 gives 'A' and 2 gives 'C'. From 32 to 126 the byte is the
    // character itself, so the default 32 gives a space.
    if (m_instrumentLetter < 32) return static_cast<char>(m_instrumentLetter + 65);
    if (m_instrumentLetter < 127) return static_cast<char>(m_instrumentLetter);
    return 'Z';
}

uint32_t CollectedDataBase::GetBaseFieldsSize() const {
    return 73 + m_modelId.GetStreamSize() + m_applicationText.GetStreamSize() +
           m_serialNumber.GetStreamSize() + m_userText.GetStreamSize();
}

uint32_t CollectedDataBase::GetDataSize() const {
    return GetBaseFieldsSize();
}

bool CollectedDataBase::ReadBaseFields(CInStream& in) {
    // A record without the leading tag has no version number and counts as version 1; the byte is
    // only peeked at, since there it is already the instrument letter.
    uint16_t version = 1;
    if (in.Has(1) && *in.Current() == kRecordTag) {
        in.Skip(1);
        in.Get(version);
    }
    in.Get(m_instrumentLetter);
    in.Get(m_unitNumber);
    if (version >= 2) {
        in.Get(m_portNumber);
        if (!m_modelId.Read(in) || !m_applicationText.Read(in)) return false;
        if (!m_serialNumber.Read(in)) return false;
    } else {
        m_portNumber = 0;
        m_modelId.Empty();
        m_applicationText.Empty();
        if (!ReadFixedAnsiText(in, 24, m_serialNumber)) return false;
    }
    if (version >= 4 && !m_userText.Read(in)) return false;
    in.Get(m_dataFlag);
    if (!m_startTime.Read(in) || !m_endTime.Read(in)) return false;
    if (version >= 3) {
        in.Get(m_resultsSampleId);
        if (!m_resultsModified.Read(in)) return false;
    } else {
        m_resultsSampleId = 0;
        m_resultsModified.Clear();
    }
    return in.Ok();
}

// The order must match ReadBaseFields, and a changed layout needs a higher kStoredVersion with a
// matching branch there.
void CollectedDataBase::WriteBaseFields(COutStream& out) const {
    out.PutU8(kRecordTag);
    out.PutU16(kStoredVersion);
    out.PutU8(m_instrumentLetter);
    out.PutU16(m_unitNumber);
    out.PutU16(m_portNumber);
    m_modelId.Write(out);
    m_applicationText.Write(out);
    m_serialNumber.Write(out);
    m_userText.Write(out);
    out.PutU16(m_dataFlag);
    m_startTime.Write(out);
    m_endTime.Write(out);
    out.Put<int64_t>(m_resultsSampleId);
    m_resultsModified.Write(out);
}

uint16_t CollectedDataBase::ReadData(CInStream& in) {
    return ReadBaseFields(in) ? 1 : 0;
}

uint16_t CollectedDataBase::WriteData(COutStream& out) const {
    WriteBaseFields(out);
    return 1;
}

void CollectedDataBase::CheckFileInUse() {
    int32_t mode = GetAccessMode();
    if (mode != kAccessExclusive && mode != 8 && mode != kAccessEditShared) return;
    const SHubKey& key = GetOwnKey();
    if (key.IsEmpty() || !m_hub) return;
    CBaseRequest request(kRequestCollectedDataInUse, 0, 0);
    if (m_hub->Request(this, key, request) == kHubRefuse) m_inUse = 1;
}

int32_t CollectedDataBase::OnHubRequest(const SHubKey& key, CBaseRequest& request) {
    // The base class answers first; its reply stands unless it was not concerned.
    int32_t answer = CCoordSubset::OnHubRequest(key, request);
    if (answer != kHubNotConcerned) return answer;
    if (request.m_kind == kRequestCollectedDataInUse && !GetOwnKey().IsEmpty() &&
        key == GetOwnKey()) {
        int32_t mode = GetAccessMode();
        bool holds = mode == kAccessExclusive || mode == 5 || mode == 8 ||
                     mode == kAccessEditShared || mode == kAccessEdit;
        return holds ? kHubRefuse : kHubAccept;
    }
    return kHubNotConcerned;
}

uint16_t CollectedDataBase::SaveToFile(CSubsetFile* file) {
    if (!file || !m_hub) return 0;
    const SHubKey own = GetOwnKey();
    SHubKey key = m_hub->Attach(this, GetSubsetId(), file->GetFileSpec().GetFullPath(), 1);
    if (key.IsEmpty()) return 0;
    CBaseRequest request(kRequestCollectedDataInUse, 0, 0);
    int32_t answer = m_hub->Request(this, key, request);
    uint16_t result;
    // The mark counts only when saving to the object's own file; for another path the holders'
    // answer alone decides.
    if (answer == kHubRefuse || (key == own && m_inUse))
        result = SaveMerged(file);
    else
        result = CCoordSubset::SaveToFile(file);
    // When the target is the own file, the key is the object's regular registration and must
    // outlive the save.
    if (key != own) m_hub->Detach(this, key);
    // The save's own result: a caller that is told "saved" must be able to rely on it.
    return result;
}

uint16_t CollectedDataBase::ReloadFromFile() {
    CSubsetFile* file = GetRootFile();
    if (!file) return 0;
    return file->ReadSubset(this, false);
}
