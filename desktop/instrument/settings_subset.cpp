/*
 * Stores a byte vector as one subset of a settings file and reads it back. Each call opens the
 * file anew and wraps the bytes in a small member object; the subset file then calls that object's
 * Read or Write, which copy the bytes unchanged. Nothing is kept between calls.
 */
#include "desktop/instrument/settings_subset.h"

#include <filesystem>

#include "desktop/records/file_spec.h"
#include "desktop/records/hub.h"
#include "desktop/records/subset_file.h"

namespace {

// The record's bytes under its subset id, as the settings file holds them.
class CRawSubset : public CFileMMI {
public:
    CRawSubset(uint16_t id, std::vector<uint8_t> bytes)
        : CFileMMI(nullptr), m_id(id), m_bytes(std::move(bytes)) {}
    uint16_t GetSubsetId() const override { return m_id; }
    void SetDefaults() override { m_bytes.clear(); }
    uint32_t GetDataSize() const override { return static_cast<uint32_t>(m_bytes.size()); }
    uint16_t Read(CInStream& in) override {
        // The record takes whatever remains in the stream, so its length and version are for the
        // caller to check.
        m_bytes.resize(in.Remaining());
        return in.GetBytes(m_bytes.data(), m_bytes.size()) ? 1 : 0;
    }
    uint16_t Write(COutStream& out) const override {
        out.PutBytes(m_bytes.data(), m_bytes.size());
        return 1;
    }
    uint16_t ReadData(CInStream&) override { return 1; }
    uint16_t WriteData(COutStream&) const override { return 1; }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    uint16_t m_id;
    std::vector<uint8_t> m_bytes;
};

}  // namespace

bool LoadSettingsSubset(const std::string& settingsFile, uint16_t subsetId,
                        std::vector<uint8_t>& bytes) {
    std::error_code ec;
    // The error code keeps a failed existence check from throwing; such a file counts as absent.
    if (settingsFile.empty() || !std::filesystem::exists(settingsFile, ec)) return false;
    Hub plain;
    CSubsetFile file(&plain, CFileSpec(CStr::FromUtf8(settingsFile)), SHubKey{},
                     kOpenReadOnlyShared);
    if (!file.IsOpen() || !file.HasSubset(subsetId)) return false;
    CRawSubset member(subsetId, {});
    if (file.ReadSubset(&member, false) == 0) return false;
    // Assigned only here, so a false return leaves the caller's vector as it was.
    bytes = std::move(member.Bytes());
    return true;
}

bool SaveSettingsSubset(const std::string& settingsFile, uint16_t subsetId,
                        const std::vector<uint8_t>& bytes) {
    if (settingsFile.empty()) return false;
    Hub plain;
    CSubsetFile file(&plain, CFileSpec(CStr::FromUtf8(settingsFile)), SHubKey{}, kOpenOrCreate);
    if (!file.IsOpen() || file.IsReadOnly()) return false;
    CRawSubset member(subsetId, bytes);
    // A failed write still goes through commit and flush; the result is true only when write and
    // flush both succeed.
    bool ok = file.WriteSubset(&member) != 0;
    file.Commit();
    return file.Flush() && ok;
}
