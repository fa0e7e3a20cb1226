/*
 * Loads, saves and extends a time-stamped log and turns it into report rows. Loading takes one of
 * two paths: in versions other than 2 the record itself holds the entries, while for version 2
 * ReadData learns just the number of separate parts and LoadLegacyParts then appends their entries
 * from the file, so it has to run after ReadData. Saving has a single form, with a 32-bit count.
 * Entries added while the program runs pass through AddEntry, which stores them before it tells
 * the observers.
 */
#include "desktop/sample/sample_log.h"

#include <algorithm>
#include <string>

#include "desktop/records/subset_file.h"

namespace {

constexpr unsigned kTextUserEntry = 2035;

// A version-2 log part: u16 count and the entries.
class CSampleLogSubset : public CFileMMI {
public:
    // Holds the log's own vector by reference, so entries land in it directly, after those of
    // earlier parts; the ones read before a failure stay there.
    CSampleLogSubset(uint16_t id, std::vector<CSampleLogItem>& into)
        : CFileMMI(nullptr), m_id(id), m_into(into) {}
    uint16_t GetSubsetId() const override { return m_id; }
    void SetDefaults() override {}
    uint32_t GetDataSize() const override { return 3; }
    // The parts were written by older programs under versions of their own.
    uint16_t CanReadVersion(uint8_t) const override { return 1; }
    uint16_t ReadData(CInStream& in) override {
        uint16_t count = 0;
        if (!in.Get(count)) return 0;
        for (uint16_t i = 0; i < count; ++i) {
            CSampleLogItem item;
            if (!item.Read(in)) return 0;
            m_into.push_back(std::move(item));
        }
        return in.Ok() ? 1 : 0;
    }
    uint16_t WriteData(COutStream&) const override { return 0; }

private:
    uint16_t m_id;
    std::vector<CSampleLogItem>& m_into;
};

}  // namespace

uint16_t CSampleLogItem::ReadData(CInStream& in) {
    if (!Time.Read(in)) return 0;
    // The test for a tagged record must come before any byte of the text is read, since it chooses
    // between the two forms.
    if (IsTaggedRecordNext(in)) return Text.Read(in) ? 1 : 0;
    uint16_t length = 0;
    if (!in.Get(length)) return 0;
    return Text.ReadAscii(in, length) ? 1 : 0;
}

uint16_t CSampleLogItem::WriteData(COutStream& out) const {
    Time.Write(out);
    Text.Write(out);
    return 1;
}

CSampleLog::CSampleLog(CCoordSubset* parent) : CCoordSubset(parent) {
    Initialize();
    if (IsOpen()) LoadLegacyParts(GetRootFile());
}

CSampleLog::CSampleLog() : CCoordSubset(nullptr, kOnHub) {}

void CSampleLog::SetDefaults() {
    KeptWord = 0;
    LegacyPartCount = 0;
    m_entries.clear();
}

uint32_t CSampleLog::GetDataSize() const {
    uint32_t size = 7;
    for (const auto& e : m_entries) size += e.GetDataSize();
    return size;
}

uint16_t CSampleLog::ReadData(CInStream& in) {
    m_entries.clear();
    LegacyPartCount = 0;
    const uint8_t v = m_version;
    in.Get(KeptWord);
    if (v == 2) {
        in.Get(LegacyPartCount);
        return in.Ok() ? 1 : 0;
    }
    uint32_t count = 0;
    if (v == 1) {
        uint16_t c16 = 0;
        in.Get(c16);
        count = c16;
    } else {
        in.Get(count);
    }
    if (!in.Ok()) return 0;
    // Every entry takes at least its 18-byte time: a count beyond what is left is damage.
    if (static_cast<uint64_t>(count) * CDateTime::kImageSize > in.Remaining()) return 0;
    m_entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        CSampleLogItem item;
        if (!item.Read(in)) return 0;
        m_entries.push_back(std::move(item));
    }
    return in.Ok() ? 1 : 0;
}

uint16_t CSampleLog::WriteData(COutStream& out) const {
    out.PutU16(KeptWord);
    out.PutU32(static_cast<uint32_t>(m_entries.size()));
    for (const auto& e : m_entries) e.Write(out);
    return 1;
}

uint16_t CSampleLog::LoadFromFile(CSubsetFile* file) {
    const uint16_t result = CCoordSubset::LoadFromFile(file);
    if (result) LoadLegacyParts(file);
    return result;
}

void CSampleLog::LoadLegacyParts(CSubsetFile* file) {
    if (!file || m_version != 2) return;
    for (uint16_t i = 0; i < LegacyPartCount; ++i) {
        CSampleLogSubset part(static_cast<uint16_t>(kFirstLegacyPart + i), m_entries);
        // Stops at the first part that cannot be read; a count of 3 tries parts 1100, 1101 and
        // 1102.
        if (!file->ReadSubset(&part, false)) break;
    }
}

void CSampleLog::AddEntry(const CDateTime& time, const CStr& text) {
    if (text.IsEmpty()) return;
    m_entries.emplace_back(time, text);
    // A copy, because an observer that adds an entry itself can make m_entries move its elements.
    const CSampleLogItem added = m_entries.back();
    // Each observer is looked up again before it is told: an earlier one may have removed it
    // (its page closed), and the list may have moved.
    std::vector<uint32_t> keys;
    keys.reserve(m_observers.size());
    // An observer added during the round is not in keys and first hears of the next entry.
    for (const SObserver& o : m_observers) keys.push_back(o.key);
    for (const uint32_t key : keys) {
        auto it = std::find_if(m_observers.begin(), m_observers.end(),
                               [key](const SObserver& o) { return o.key == key; });
        if (it == m_observers.end()) continue;
        // Also a copy: an observer that removes itself would otherwise destroy the function while
        // it runs.
        const Observer call = it->call;
        call(added);
    }
}

uint32_t CSampleLog::AddObserver(Observer observer) {
    const uint32_t key = m_nextObserverKey++;
    m_observers.push_back({key, std::move(observer)});
    return key;
}

void CSampleLog::RemoveObserver(uint32_t key) {
    std::erase_if(m_observers, [key](const SObserver& o) { return o.key == key; });
}

void CSampleLog::AddUserEntry(const CStr& typed) {
    if (typed.IsEmpty()) return;
    std::u16string format = CStr::CStrFromResource(kTextUserEntry).Text();
    if (format.empty()) format = u"%s";
    std::u16string text;
    // With the format "Note: %s." and the typed text "ok", at is 6 and the result is "Note: ok.";
    // without %s the typed text follows the format after a space.
    const size_t at = format.find(u"%s");
    if (at == std::u16string::npos)
        text = format + u" " + typed.Text();
    else
        text = format.substr(0, at) + typed.Text() + format.substr(at + 2);
    CDateTime now;
    AddEntry(now, CStr(std::move(text)));
}

SSampleLogTable CSampleLog::MakeSampleLogTable(bool optionFlag8) const {
    SSampleLogTable table;
    table.titleId = GetSampleLogTitleId(optionFlag8);
    // Keeps the last rows: with 2500 entries, first is 500 and entries 500 to 2499 are listed.
    const size_t first = m_entries.size() > kMaxReportRows ? m_entries.size() - kMaxReportRows : 0;
    for (size_t i = first; i < m_entries.size(); ++i) {
        CDateTime t = m_entries[i].Time;
        table.rows.push_back({t.GetDateText(), t.GetTimeText(), m_entries[i].Text});
    }
    return table;
}

// A linear search that keeps the ids in the order of their first arrival.
void CSampleLog::AddUniqueId(std::vector<uint32_t>& ids, uint32_t id) {
    for (uint32_t x : ids)
        if (x == id) return;
    ids.push_back(id);
}
