// The instrument log: time-stamped text entries in six categories, kept in one binary file per
// instrument (the serial number with the extension "log" in the hardware directory) to which
// every entry is appended at once. Once a day, at the first entry of the day, the file is
// rewritten without the entries that the retention settings let go.
//
// The rewrite is made whole in a temporary file beside the log, synced, and renamed over the log:
// whenever the program stops, one complete log is on disk. The newest 10,000 entries are always
// kept, older ones by the retention of their category; every entry keeps the category it was
// stored with.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "desktop/core/datetime.h"
#include "desktop/core/str.h"

class CInstConfigBase;

namespace NInstLog {

enum ECategory : int32_t {
    eAnalysis = 0,
    eCalibration = 1,
    eMessage = 2,
    eService = 3,
    eConductivity = 4,
    eOther = 5,
    // In a filter: messages and every category above the conductivity.
    eMessagesAndOthers = 7,
};
constexpr int32_t kNumCategories = 6;
constexpr uint16_t kRecordVersion = 2;
constexpr size_t kAlwaysKept = 10000;

// The descriptor of a kind of event: one per category, each with the text that names it.
struct SEventDesc {
    int32_t id = 0;
    int32_t category = 0;
    uint32_t subNumber = 0;  // (category, sub-number) is the descriptor's second key
    int32_t textId = 0;
    int32_t displayKind = 0;  // a log window leaves kind 2 out of its category selection
};
// The empty descriptor (every field 0): what lookups that find nothing give.
const std::shared_ptr<const SEventDesc>& EmptyEventDesc();
// Every registered descriptor in (category, sub-number) order.
const std::vector<std::shared_ptr<const SEventDesc>>& GetEventDescs();
std::shared_ptr<const SEventDesc> GetEventDescById(int32_t id);
// The descriptor with exactly that key; for a negative sub-number the one with the highest
// sub-number of the category; the empty one when there is none.
std::shared_ptr<const SEventDesc> FindEventDesc(int32_t category, int32_t subNumber);

struct SEntry {
    std::shared_ptr<const SEventDesc> event = EmptyEventDesc();
    // The category of the entry's event (0 for a category without one) ...
    int32_t category = 0;
    // ... and the number stored in the file, kept as it is when the log is rewritten.
    int32_t storedCategory = 0;
    CStr text;
    CDateTime time;
};

struct SFilter {
    SFilter();
    CDateTime from;  // blank: no lower bound
    CDateTime to;    // blank: no upper bound
    std::vector<int32_t> categories;
    bool newestFirst = true;
    bool patternActive = false;
    std::shared_ptr<std::regex> pattern;
    // Every category passes (the purge reads the whole log).
    bool anyCategory = false;

    bool Passes(int32_t category, const CDateTime& time) const;
};

class CObserver {
public:
    virtual ~CObserver() = default;
    virtual void OnEntryAdded(const SEntry& entry, bool echo) {
        (void)entry;
        (void)echo;
    }
};

class CIterator {
public:
    explicit CIterator(std::vector<SEntry> entries) : m_Entries(std::move(entries)) {}
    bool AtEnd() const { return m_Pos >= m_Entries.size(); }
    const SEntry& Current() const;
    void Next() {
        if (!AtEnd()) ++m_Pos;
    }
    size_t Size() const { return m_Entries.size(); }

private:
    std::vector<SEntry> m_Entries;
    size_t m_Pos = 0;
};

// The retention setting keys, by category; category 5 has none.
const char* RetentionKey(int32_t category);
int32_t DefaultRetentionDays(int32_t category);

}  // namespace NInstLog

class CInstLog {
public:
    explicit CInstLog(CInstConfigBase* config);
    CInstLog(const CInstLog&) = delete;
    CInstLog& operator=(const CInstLog&) = delete;

    std::string GetLogFilePath() const;

    void AddEntry(int32_t category, const CDateTime& time, const CStr& text, bool echo);
    void LogAnalysisEvent(const CDateTime& time, const CStr& text, bool echo = false) {
        AddEntry(NInstLog::eAnalysis, time, text, echo);
    }
    void LogCalibrationEvent(const CDateTime& time, const CStr& text, bool echo = false) {
        AddEntry(NInstLog::eCalibration, time, text, echo);
    }
    void LogMessageEvent(const CDateTime& time, const CStr& text, bool echo = false) {
        AddEntry(NInstLog::eMessage, time, text, echo);
    }

    // The entries passing the filter; with a maximum above 0, only that many of the newest.
    std::shared_ptr<NInstLog::CIterator> CreateIterator(const NInstLog::SFilter& filter,
                                                        int maximum) const;
    void AddObserver(NInstLog::CObserver* observer);
    void RemoveObserver(NInstLog::CObserver* observer);

    // Rewrites the log without the entries the retention lets go, at most once a calendar day.
    // True when the file was rewritten.
    bool Purge();

    // For tests: called after the temporary file is complete and before it replaces the log;
    // false stops there, as a crash would.
    static void SetBeforeReplaceHook(std::function<bool()> hook);

private:
    bool Append(const NInstLog::SEntry& entry);
    // `whole` (when given) tells whether every record of the file was understood or skipped as
    // torn: false when the file could not be read or holds records of a newer version.
    std::vector<NInstLog::SEntry> ReadAll(const NInstLog::SFilter& filter, int maximum,
                                          bool* whole = nullptr) const;

    CInstConfigBase* m_pConfig;
    std::vector<NInstLog::CObserver*> m_Observers;
};
