#include "desktop/instrument/inst_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "desktop/core/log.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/inst_system.h"
#include "linklib/bytestream.h"

namespace {

constexpr int kEchoOptionFlag = 8;
constexpr unsigned kTextLogEcho = 3675;

std::function<bool()>& BeforeReplaceHook() {
    static std::function<bool()> hook;
    return hook;
}

void WriteRecord(qvx::CByteWriter& out, int32_t category, const CStr& text, const CDateTime& time) {
    out.PutU16(NInstLog::kRecordVersion);
    text.Write(out);
    out.PutU16(static_cast<uint16_t>(category));
    time.Write(out);
}

// An owned descriptor for writing a file whole and syncing it.
class CSyncedFile {
public:
    explicit CSyncedFile(const std::string& path)
        : m_fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {}
    ~CSyncedFile() {
        if (m_fd >= 0) ::close(m_fd);
    }
    CSyncedFile(const CSyncedFile&) = delete;
    CSyncedFile& operator=(const CSyncedFile&) = delete;
    bool WriteAll(const std::vector<uint8_t>& bytes) {
        size_t done = 0;
        while (m_fd >= 0 && done < bytes.size()) {
            const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return m_fd >= 0;
    }
    bool SyncAndClose() {
        if (m_fd < 0) return false;
        const bool ok = ::fsync(m_fd) == 0;
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        return ok && closed;
    }

private:
    int m_fd;
};

}  // namespace

namespace NInstLog {

SFilter::SFilter() {
    from.Clear();
    to.Clear();
}

bool SFilter::Passes(int32_t category, const CDateTime& time) const {
    const int64_t t = time.GetTime();
    if (!from.IsEmpty() && t < from.GetTime()) return false;
    if (!to.IsEmpty() && t > to.GetTime()) return false;
    if (anyCategory) return true;
    if (categories.empty()) return false;
    if (patternActive && pattern) return std::regex_search(std::to_string(category), *pattern);
    if (std::find(categories.begin(), categories.end(), category) != categories.end()) return true;
    return std::find(categories.begin(), categories.end(), eMessagesAndOthers) !=
               categories.end() &&
           (category == eMessage || category > eConductivity);
}

const SEntry& CIterator::Current() const {
    static const SEntry empty = [] {
        SEntry e;
        e.time.Clear();
        return e;
    }();
    return AtEnd() ? empty : m_Entries[m_Pos];
}

const std::shared_ptr<const SEventDesc>& EmptyEventDesc() {
    static const std::shared_ptr<const SEventDesc> empty = std::make_shared<const SEventDesc>();
    return empty;
}

const std::vector<std::shared_ptr<const SEventDesc>>& GetEventDescs() {
    // One event per category, named by texts 2820-2825.
    static const std::vector<std::shared_ptr<const SEventDesc>> descs = [] {
        std::vector<std::shared_ptr<const SEventDesc>> v;
        for (int32_t c = 0; c < kNumCategories; ++c) {
            SEventDesc d;
            d.id = c;
            d.category = c;
            d.subNumber = 1;
            d.textId = 2820 + c;
            v.push_back(std::make_shared<const SEventDesc>(d));
        }
        return v;
    }();
    return descs;
}

std::shared_ptr<const SEventDesc> GetEventDescById(int32_t id) {
    for (const auto& d : GetEventDescs())
        if (d->id == id) return d;
    return EmptyEventDesc();
}

std::shared_ptr<const SEventDesc> FindEventDesc(int32_t category, int32_t subNumber) {
    std::shared_ptr<const SEventDesc> found = EmptyEventDesc();
    for (const auto& d : GetEventDescs()) {
        if (d->category != category) continue;
        if (subNumber < 0 ? found == EmptyEventDesc() || d->subNumber > found->subNumber
                          : d->subNumber == static_cast<uint32_t>(subNumber))
            found = d;
    }
    return found;
}

const char* RetentionKey(int32_t category) {
    static const char* const keys[] = {"Analysis", "Calibration", "Message", "Service",
                                       "Conductivity"};
    return category >= 0 && category < 5 ? keys[category] : nullptr;
}

int32_t DefaultRetentionDays(int32_t category) {
    static const int32_t days[] = {60, 90, 60, 60, 90};
    return category >= 0 && category < 5 ? days[category] : 0;
}

}  // namespace NInstLog

void CInstLog::SetBeforeReplaceHook(std::function<bool()> hook) {
    BeforeReplaceHook() = std::move(hook);
}

CInstLog::CInstLog(CInstConfigBase* config) : m_pConfig(config) {}

std::string CInstLog::GetLogFilePath() const {
    return m_pConfig->GetHardwareDir() + "/" + m_pConfig->GetSerialNumber() + ".log";
}

void CInstLog::AddObserver(NInstLog::CObserver* observer) {
    if (observer &&
        std::find(m_Observers.begin(), m_Observers.end(), observer) == m_Observers.end())
        m_Observers.push_back(observer);
}

void CInstLog::RemoveObserver(NInstLog::CObserver* observer) {
    m_Observers.erase(std::remove(m_Observers.begin(), m_Observers.end(), observer),
                      m_Observers.end());
}

void CInstLog::AddEntry(int32_t category, const CDateTime& time, const CStr& text, bool echo) {
    NInstLog::SEntry entry;
    entry.event = NInstLog::FindEventDesc(category, -1);
    entry.category = entry.event->category;
    entry.storedCategory = entry.category;
    entry.text = text;
    entry.time = time;
    Append(entry);
    Purge();
    // With option flag 8 an entry that asks for it is copied to the application log.
    IInstrumentHost* host = GetInstrumentHost();
    if (echo && host && host->IsOptionKeySet(kEchoOptionFlag)) {
        CLogMessage().Log(CStr(LoadFormat(kTextLogEcho) % m_pConfig->GetUnitNumber() %
                               CStr::FromUtf8(m_pConfig->GetSerialNumber()).ToWide() %
                               text.ToWide()));
    }
    const std::vector<NInstLog::CObserver*> observers = m_Observers;
    for (NInstLog::CObserver* o : observers) o->OnEntryAdded(entry, echo);
}

bool CInstLog::Append(const NInstLog::SEntry& entry) {
    qvx::CByteWriter out;
    WriteRecord(out, entry.storedCategory, entry.text, entry.time);
    std::ofstream file(GetLogFilePath(), std::ios::binary | std::ios::app);
    if (!file) return false;
    const auto& bytes = out.Bytes();
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

namespace {

// The nine broken-down time fields of a record lie in their ranges (a blank time, all zero,
// included): bytes that do not are not a time stamp, whatever they were.
bool IsTimeImage(const uint8_t* p) {
    static const int16_t low[9] = {0, 0, 0, 0, 0, 0, 0, 0, -1};
    static const int16_t high[9] = {61, 59, 23, 31, 11, 1100, 6, 365, 1};
    for (int i = 0; i < 9; ++i) {
        const int16_t v = qvx::CByteReader::Decode<int16_t>(p + 2 * i);
        if (v < low[i] || v > high[i]) return false;
    }
    return true;
}

enum class ERecord { kRead, kDamaged, kUnknownVersion };

// Whether the bytes are the beginning of a record of the current version that an append left
// unfinished: what there is agrees with the record's layout, and the record would be longer.
bool IsTornRecord(const uint8_t* p, size_t size) {
    static const uint8_t head[] = {NInstLog::kRecordVersion, 0, 0xE0, 1, 0};
    for (size_t i = 0; i < size && i < sizeof head; ++i)
        if (p[i] != head[i]) return false;
    if (size < 9) return true;
    const uint32_t n = qvx::CByteReader::Decode<uint32_t>(p + 5);
    return n % 2 == 0 && size < 9 + uint64_t(n) + 2 + 18;
}

// One record at the reader's position, checked in full: a text in the form its version uses
// (with its terminating zero), a category and a time stamp whose fields are in range. A record
// torn by a crash fails here instead of borrowing the bytes of the records after it.
ERecord ReadRecord(qvx::CByteReader& in, NInstLog::SEntry& entry) {
    uint16_t version = 0;
    if (!in.Get(version)) return ERecord::kDamaged;
    if (version > 2) return ERecord::kUnknownVersion;
    if (version == 1) {
        uint16_t count = 0;
        if (!in.Get(count) || !entry.text.ReadAscii(in, count)) return ERecord::kDamaged;
    } else {
        const size_t start = in.Pos();
        if (!entry.text.Read(in)) return ERecord::kDamaged;
        // The tagged form holds a byte count of whole characters, the last one a zero.
        const uint8_t* p = in.Current() - (in.Pos() - start);
        if (p[0] == 0xE0 && in.Pos() - start > 7) {
            const uint32_t n = qvx::CByteReader::Decode<uint32_t>(p + 3);
            if (n % 2 != 0 || qvx::CByteReader::Decode<uint16_t>(p + 7 + n - 2) != 0)
                return ERecord::kDamaged;
            for (size_t i = 0; i + 2 < n; i += 2)
                if (qvx::CByteReader::Decode<uint16_t>(p + 7 + i) == 0) return ERecord::kDamaged;
        }
    }
    uint16_t category = 0;
    if (!in.Get(category) || !in.Has(18) || !IsTimeImage(in.Current()) || !entry.time.Read(in))
        return ERecord::kDamaged;
    entry.storedCategory = category;
    entry.event = NInstLog::FindEventDesc(category, -1);
    entry.category = entry.event->category;
    return ERecord::kRead;
}

// Whether a whole record of the current version starts in [from, to).
bool HoldsARecord(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
    static const uint8_t head[] = {NInstLog::kRecordVersion, 0, 0xE0, 1, 0};
    for (size_t q = from; q + sizeof head <= bytes.size() && q < to; ++q) {
        if (!std::equal(std::begin(head), std::end(head), bytes.begin() + q)) continue;
        qvx::CByteReader probe(bytes.data() + q, bytes.size() - q);
        NInstLog::SEntry inner;
        if (ReadRecord(probe, inner) == ERecord::kRead) return true;
    }
    return false;
}

}  // namespace

std::vector<NInstLog::SEntry> CInstLog::ReadAll(const NInstLog::SFilter& filter, int maximum,
                                                bool* whole) const {
    if (whole) *whole = true;
    std::ifstream file(GetLogFilePath(), std::ios::binary);
    if (!file) {
        // A log that is there but cannot be read is not an empty log.
        if (whole) *whole = !std::filesystem::exists(GetLogFilePath());
        return {};
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    if (file.bad()) {
        if (whole) *whole = false;
        return {};
    }
    std::deque<NInstLog::SEntry> list;
    size_t pos = 0;
    while (pos < bytes.size()) {
        qvx::CByteReader in(bytes.data() + pos, bytes.size() - pos);
        NInstLog::SEntry entry;
        ERecord got = ReadRecord(in, entry);
        // A record torn inside its text takes the records appended after it for its own text:
        // a whole record that starts inside it shows that it is not one.
        if (got == ERecord::kRead && HoldsARecord(bytes, pos + 1, pos + in.Pos()))
            got = ERecord::kDamaged;
        if (got != ERecord::kRead) {
            // The reading goes on at the next place where a whole record of the current version
            // starts: a record torn by a crash is followed by the next append.
            size_t next = pos + 1;
            for (; next < bytes.size(); ++next) {
                if (bytes[next] != NInstLog::kRecordVersion || next + 1 >= bytes.size() ||
                    bytes[next + 1] != 0)
                    continue;
                qvx::CByteReader probe(bytes.data() + next, bytes.size() - next);
                NInstLog::SEntry skipped;
                if (ReadRecord(probe, skipped) == ERecord::kRead) break;
            }
            // The beginning of a record cut short is no entry and may go; anything else (records
            // of a newer program, damage) is kept by the purge.
            if (whole && !IsTornRecord(bytes.data() + pos, next - pos)) *whole = false;
            pos = next;
            continue;
        }
        pos += in.Pos();
        if (!filter.Passes(entry.storedCategory, entry.time)) continue;
        if (filter.newestFirst)
            list.push_front(std::move(entry));
        else
            list.push_back(std::move(entry));
        if (maximum > 0 && list.size() > static_cast<size_t>(maximum)) {
            if (filter.newestFirst)
                list.pop_back();
            else
                list.pop_front();
        }
    }
    return {std::make_move_iterator(list.begin()), std::make_move_iterator(list.end())};
}

std::shared_ptr<NInstLog::CIterator> CInstLog::CreateIterator(const NInstLog::SFilter& filter,
                                                              int maximum) const {
    return std::make_shared<NInstLog::CIterator>(ReadAll(filter, maximum));
}

bool CInstLog::Purge() {
    CDateTime now;
    now.SetTime(CDateTime::Now());
    const int64_t nowSeconds = now.GetTime();
    const std::string today = CStr(now.GetDateText()).ToUtf8();
    if (m_pConfig->ReadSetting("LogFileUpdate", "", true) == today) return false;

    int64_t cutoff[5];
    for (int32_t c = 0; c < 5; ++c) {
        const std::string text = m_pConfig->ReadSetting(
            NInstLog::RetentionKey(c), std::to_string(NInstLog::DefaultRetentionDays(c)), true);
        // Days as the number the text begins with; anything else counts as 0. In 64 bits, so a
        // long retention cannot wrap into the future.
        const int64_t days = std::strtoll(text.c_str(), nullptr, 10);
        cutoff[c] = nowSeconds - days * 86400;
    }

    NInstLog::SFilter all;
    all.newestFirst = true;
    all.categories = {0, 1, 2, 3, 4, 5, NInstLog::eMessagesAndOthers};
    // Every record, whatever its category (negative ones too): the purge must not lose what it
    // cannot name.
    all.anyCategory = true;
    // The purge never deletes what it cannot read: a log that could not be read whole (an
    // unreadable file, records of a newer program) is left as it is. The bytes of a torn record
    // are not an entry and are left out.
    bool whole = false;
    const std::vector<NInstLog::SEntry> newestFirst = ReadAll(all, 0, &whole);
    if (!whole) return false;

    std::vector<const NInstLog::SEntry*> kept;
    for (size_t i = 0; i < newestFirst.size(); ++i) {
        const NInstLog::SEntry& e = newestFirst[i];
        const int32_t c = e.storedCategory;
        if (i < NInstLog::kAlwaysKept || (c >= 0 && c < 5 && e.time.GetTime() >= cutoff[c]))
            kept.push_back(&e);
    }
    qvx::CByteWriter out;
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        WriteRecord(out, (*it)->storedCategory, (*it)->text, (*it)->time);

    const std::string path = GetLogFilePath();
    const std::string temp = path.substr(0, path.size() - 3) + "TMP";
    CSyncedFile file(temp);
    if (!file.WriteAll(out.Bytes()) || !file.SyncAndClose()) {
        std::remove(temp.c_str());
        return false;
    }
    if (BeforeReplaceHook() && !BeforeReplaceHook()()) return false;
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    m_pConfig->WriteSetting("LogFileUpdate", today);
    return true;
}
