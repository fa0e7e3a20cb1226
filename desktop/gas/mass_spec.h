// Gas-mixture components described by their mass spectra (a name and up to ten peaks of mass and
// intensity), the lists of them that adsorptive records and collected data keep, and the
// program-wide reference table "MS-GAS.DAT" with its defaults file "MS-GAS.DEF".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/records/coord_subset.h"
#include "desktop/records/data_container.h"

namespace qvx {

struct SMassSpecTableEntry {
    static constexpr size_t kPeaks = 10;

    CStr name;
    std::vector<double> intensities = std::vector<double>(kPeaks, 0.0);
    std::vector<double> masses = std::vector<double>(kPeaks, 0.0);

    // A name, and no peak with a zero mass but an intensity.
    bool IsValid() const;
    // Same name (case-sensitive) and the same peaks in the same order.
    bool IsEqual(const SMassSpecTableEntry& other) const;
    // The share of the peak at `mass` in the sum of the leading non-zero intensities.
    double GetRelativeIntensity(double mass) const;
    // Orders the peaks by falling intensity (stable), each mass moving with its intensity.
    void SortPeaks();

    // The shared empty component that lookups return when they find nothing.
    static const SMassSpecTableEntry& Empty();
};

namespace NMassSpecList {
struct SMassSpecList {
    SMassSpecTableEntry entry;
    std::unique_ptr<SMassSpecList> next;
};
}  // namespace NMassSpecList

class CMassSpecList : public CDataContainer, public NMeta::IsIterable {
public:
    // Stored lists claiming more components than this are damage.
    static constexpr uint16_t kMaxComponents = 1000;

    CMassSpecList() = default;
    CMassSpecList(const CMassSpecList& other);
    CMassSpecList& operator=(const CMassSpecList& other);
    ~CMassSpecList() override;

    int GetCount() const { return m_count < 0 ? 0 : m_count; }
    const SMassSpecTableEntry& Find(int index) const;
    int IndexOf(const SMassSpecTableEntry& entry) const;
    bool Append(const SMassSpecTableEntry& entry);
    bool InsertOrReplace(const SMassSpecTableEntry& entry);
    bool RemoveByName(const SMassSpecTableEntry& entry);
    void Clear();
    void CopyFrom(const CMassSpecList& other);
    const NMassSpecList::SMassSpecList* Head() const { return m_head.get(); }

    uint8_t GetVersion() const override { return 1; }
    void SetDefaults() override { Clear(); }
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    void PushSnapshot() override;
    void RestoreSnapshot() override;
    bool HasSnapshot() const override { return m_snapshot != nullptr; }
    void PopSnapshot() override { m_snapshot.reset(); }

    bool operator==(const CMassSpecList& other) const;

private:
    std::unique_ptr<CMassSpecList> m_snapshot;
    std::unique_ptr<NMassSpecList::SMassSpecList> m_head;
    NMassSpecList::SMassSpecList* m_tail = nullptr;
    int m_count = 0;
};

// Reads the tab-separated defaults file into the list (emptied first). A missing file leaves it
// empty; a malformed definition ends the reading and keeps what came before.
void ReadMassSpecDefaults(const std::string& path, CMassSpecList& list);

// The folder the program keeps the user's own data in (the mass-spectrum table): set by the
// application at start-up; until then "$XDG_DATA_HOME/<program>" or
// "$HOME/.local/share/<program>".
void SetUserDataFolder(const CStr& folder);
CStr GetUserDataFolder();

class CMassSpecTable : public CCoordSubset {
public:
    static constexpr uint16_t kSubsetId = 1490;

    CMassSpecTable(Hub* hub, const CFileSpec& fileSpec, int32_t mode);

    // The program-wide table: "MS-GAS.DAT" in the user's data folder, filled from "MS-GAS.DEF"
    // beside the program when the data file does not hold it yet.
    static CMassSpecTable& GetInstance();
    // Drops the program-wide table (tests, and the application's exit).
    static void ResetInstance();

    int GetCount() const { return m_list.GetCount(); }
    const SMassSpecTableEntry& Find(int index) const { return m_list.Find(index); }
    int IndexOf(const SMassSpecTableEntry& entry) const { return m_list.IndexOf(entry); }
    const SMassSpecTableEntry& FindByEntry(const SMassSpecTableEntry& entry) const;
    const CMassSpecList& GetList() const { return m_list; }
    // Where the defaults are read from; the program's own folder unless set.
    void SetDefaultsPath(const std::string& path) { m_defaultsPath = path; }

    uint16_t GetSubsetId() const override { return kSubsetId; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override { return m_list.GetDataSize() + 1; }
    uint16_t ReadData(CInStream& in) override { return m_list.Read(in); }
    uint16_t WriteData(COutStream& out) const override { return m_list.Write(out); }
    void PushSnapshot() override { m_list.PushSnapshot(); }
    void RestoreSnapshot() override { m_list.RestoreSnapshot(); }
    bool HasSnapshot() const override { return m_list.HasSnapshot(); }
    void PopSnapshot() override { m_list.PopSnapshot(); }
    int32_t EditDialog(void*) override { return 0; }

private:
    CMassSpecList m_list;
    std::string m_defaultsPath;
};

}  // namespace qvx
