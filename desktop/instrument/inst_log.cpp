#include "desktop/instrument/inst_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>

#include "desktop/instrument/inst_config.h"
#include "linklib/bytestream.h"

namespace {

std::function<bool()>& BeforeReplaceHook() {
    static std::function<bool()> hook;
    return hook;
}

int32_t EventCategory(int32_t stored) {
    // Categories without an event read as the empty event's, 0.
    return stored >= 0 && stored < NInstLog::kNumCategories ? stored : 0;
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
    entry.category = EventCategory(category);
    entry.storedCategory = entry.category;
    entry.text = text;
    entry.time = time;
    Append(entry);
    Purge();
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

std::vector<NInstLog::SEntry> CInstLog::ReadAll(const NInstLog::SFilter& filter,
                                                int maximum) const {
    std::ifstream file(GetLogFilePath(), std::ios::binary);
    if (!file) return {};
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    qvx::CByteReader in(bytes);
    std::deque<NInstLog::SEntry> list;
    while (!in.AtEnd()) {
        uint16_t version = 0;
        if (!in.Get(version) || version > 2) break;
        NInstLog::SEntry entry;
        bool ok = true;
        if (version == 1) {
            uint16_t count = 0;
            ok = in.Get(count) && entry.text.ReadAscii(in, count);
        } else {
            ok = entry.text.Read(in);
        }
        uint16_t category = 0;
        ok = ok && in.Get(category) && entry.time.Read(in);
        if (!ok) break;  // cut short: what was read stays
        entry.storedCategory = category;
        entry.category = EventCategory(category);
        if (!filter.Passes(category, entry.time)) continue;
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
    const std::vector<NInstLog::SEntry> newestFirst = ReadAll(all, 0);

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
