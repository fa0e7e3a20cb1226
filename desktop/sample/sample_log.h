// The sample log: time-stamped entries that the program adds during analyses, preparation and
// editing, and that the user adds by hand; saved in the sample file, listed in reports.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "desktop/core/datetime.h"
#include "desktop/records/coord_subset.h"

class CSampleLogItem : public CBaseDataContainer {
public:
    CSampleLogItem() = default;
    CSampleLogItem(const CDateTime& time, const CStr& text) : Time(time), Text(text) {}
    void SetDefaults() override {
        Time.Clear();
        Text.Empty();
    }
    uint32_t GetDataSize() const override { return 18 + Text.GetStreamSize(); }
    // The text is tagged; an older form holds a u16 length and that many narrow characters.
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    CDateTime Time;
    CStr Text;
};

// The report's log table: its title and (date, time, text) rows.
struct SSampleLogTable {
    unsigned titleId = 0;
    unsigned headingIds[3] = {2036, 2037, 2038};
    int widths[3] = {100, 100, 500};
    struct SRow {
        CStr date, time, text;
    };
    std::vector<SRow> rows;
};

class CSampleLog : public CCoordSubset {
public:
    static constexpr uint16_t kSubsetId = 705;
    static constexpr uint16_t kFirstLegacyPart = 1100;
    static constexpr size_t kMaxReportRows = 2000;

    explicit CSampleLog(CCoordSubset* parent);
    CSampleLog();
    uint16_t GetSubsetId() const override { return kSubsetId; }

    void SetDefaults() override;
    uint8_t GetVersion() const override { return 3; }
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    // Version-2 logs keep their entries in parts of their own; they are appended here.
    uint16_t LoadFromFile(CSubsetFile* file) override;

    // Appends an entry (an empty text is ignored) and tells the observers.
    void AddEntry(const CDateTime& time, const CStr& text);
    // The entry the user typed, in the form of text 2035 ("%s" when that text is missing).
    void AddUserEntry(const CStr& typed);
    SSampleLogTable MakeSampleLogTable(bool optionFlag8) const;
    static unsigned GetSampleLogTitleId(bool optionFlag8) { return optionFlag8 ? 3724 : 3313; }
    static void AddUniqueId(std::vector<uint32_t>& ids, uint32_t id);

    const std::vector<CSampleLogItem>& Entries() const { return m_entries; }
    using Observer = std::function<void(const CSampleLogItem&)>;
    // Observers are told after each added entry. Answers the key that removes the observer.
    uint32_t AddObserver(Observer observer);
    // An observer may remove itself, or another, while it is being told.
    void RemoveObserver(uint32_t key);

    uint16_t KeptWord = 0;
    uint16_t LegacyPartCount = 0;

private:
    void LoadLegacyParts(CSubsetFile* file);
    std::vector<CSampleLogItem> m_entries;
    struct SObserver {
        uint32_t key;
        Observer call;
    };
    std::vector<SObserver> m_observers;
    uint32_t m_nextObserverKey = 1;
};
