/*
 * Holds a schedule of four entries with their run flags, and turns it into a record and back. Open
 * and Save go through the record-file functions, and a failed load ends in SetDefaults. Windows
 * are stored as full time values, but TimeOfDay reduces them to seconds of the local day before
 * they are compared. The folder methods derive one folder per frequency from the user-diagnostics
 * folder.
 */
#include "desktop/instrument/sched_diag_data.h"

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "desktop/core/log.h"
#include "desktop/instrument/record_file.h"

namespace {

CScrScheduleDiagnosticData::EditDialog& EditDialogSlot() {
    static CScrScheduleDiagnosticData::EditDialog dialog;
    return dialog;
}

// A file entry may not claim more than the stream still holds: each stored path takes at least
// its 3-byte tag and count.
constexpr uint32_t kMinSpecBytes = 3;

}  // namespace

// Construction only sets the defaults; the file is not read until Open is called.
CScrScheduleDiagnosticData::CScrScheduleDiagnosticData(std::string file, std::string userDiagFolder)
    : CFileMMI(nullptr), m_File(std::move(file)), m_UserDiagFolder(std::move(userDiagFolder)) {
    SetDefaults();
}

int32_t CScrScheduleDiagnosticData::TimeOfDay(int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    if (!localtime_r(&tt, &tm)) return -1;
    return tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

// Splits the seconds into a clock time: 45000 gives hour 12, minute 750 % 60 = 30 and second 0, so
// 12:30:00. TimeOfDay turns the result back into 45000.
int64_t CScrScheduleDiagnosticData::TimeOfDayValue(int32_t secondOfDay) {
    std::tm tm{};
    tm.tm_year = 71;
    tm.tm_mon = 0;
    tm.tm_mday = 1;
    tm.tm_hour = secondOfDay / 3600;
    tm.tm_min = (secondOfDay / 60) % 60;
    tm.tm_sec = secondOfDay % 60;
    // A negative value makes mktime work out itself whether daylight saving time applies on that
    // date.
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

void CScrScheduleDiagnosticData::ResetEntry(int n) {
    // GetEntry clamps the index, so a number below 0 resets the first entry and one above 3 the
    // last.
    SScheduleEntry& e = GetEntry(n);
    e.start = e.end = TimeOfDayValue(0);
    e.files.clear();
    e.promptEnabled = 0;
    e.promptMinutes = 15;
    SetRunFlag(n, false);
}

// The instrument kind is not reset here and is not part of the stored record, so it survives a
// load, whether that succeeds or fails.
void CScrScheduleDiagnosticData::SetDefaults() {
    for (int n = 0; n < kEntries; ++n) ResetEntry(n);
    m_iSelectedFreq = 0;
    m_uiWeekDay = 0;
    m_uiMonthDay = 0;
}

uint32_t CScrScheduleDiagnosticData::GetDataSize() const {
    uint32_t size = 1 + 8;
    for (const SScheduleEntry& e : m_Entries) {
        // The fixed part of an entry: two 8-byte times, the 4-byte file count and three 2-byte
        // fields, 16 + 4 + 6 = 26. The 8 added above covers the frequency, week day and month day.
        // Keep both in step with WriteData.
        size += 26;
        for (const CFileSpec& f : e.files) size += f.GetDataSize();
    }
    return size;
}

uint16_t CScrScheduleDiagnosticData::WriteData(COutStream& out) const {
    for (int n = 0; n < kEntries; ++n) {
        const SScheduleEntry& e = GetEntry(n);
        out.Put(e.start);
        out.Put(e.end);
        out.PutU32(static_cast<uint32_t>(e.files.size()));
        for (const CFileSpec& f : e.files) f.Write(out);
        out.PutU16(e.promptEnabled);
        out.PutU16(e.promptMinutes);
        out.PutU16(m_RunFlags[static_cast<size_t>(n)]);
    }
    out.PutU32(static_cast<uint32_t>(m_iSelectedFreq));
    out.PutU16(m_uiWeekDay);
    out.PutU16(m_uiMonthDay);
    return 1;
}

uint16_t CScrScheduleDiagnosticData::ReadData(CInStream& in) {
    for (int n = 0; n < kEntries; ++n) {
        SScheduleEntry& e = GetEntry(n);
        uint32_t count = 0;
        if (!in.Get(e.start) || !in.Get(e.end) || !in.Get(count)) return 0;
        // Checked before the list is allocated, so a damaged count cannot ask for a huge amount of
        // memory. With 30 bytes left, at most 10 files are accepted.
        if (count > in.Remaining() / kMinSpecBytes) return 0;
        e.files.assign(count, CFileSpec());
        for (CFileSpec& f : e.files)
            if (f.Read(in) == 0) return 0;
        uint16_t flag = 0;
        if (!in.Get(e.promptEnabled) || !in.Get(e.promptMinutes) || !in.Get(flag)) return 0;
        // Any nonzero stored value becomes 1, the same form that SetRunFlag keeps.
        m_RunFlags[static_cast<size_t>(n)] = flag != 0 ? 1 : 0;
    }
    uint32_t freq = 0;
    if (!in.Get(freq) || !in.Get(m_uiWeekDay) || !in.Get(m_uiMonthDay)) return 0;
    // The stored frequency is taken without a range check; GetFolder answers an empty string for
    // one outside 0 to 3.
    m_iSelectedFreq = static_cast<int32_t>(freq);
    return 1;
}

bool CScrScheduleDiagnosticData::Open() {
    if (LoadRecordFile(m_File, *this)) return true;
    const CFileSpec file(CStr::FromUtf8(m_File));
    CLogMessage().PostNoteOnce(CStr(LoadFormat(kMsgCannotOpen) % file.GetCompactPath(54)));
    return false;
}

bool CScrScheduleDiagnosticData::Save() {
    return SaveRecordFile(m_File, *this);
}

std::string CScrScheduleDiagnosticData::GetFolder(int freq) const {
    if (m_UserDiagFolder.empty() || freq < 0 || freq >= kEntries) return {};
    const std::string name =
        CStr::CStrFromResource(kMsgFreqName + static_cast<unsigned>(freq)).ToUtf8();
    // Without a name the path would be the user-diagnostics folder itself, so no folder is
    // reported.
    if (name.empty()) return {};
    std::string folder = m_UserDiagFolder;
    if (folder.back() != '/') folder += '/';
    return folder + name + "/";
}

std::string CScrScheduleDiagnosticData::GetFolder() const {
    return GetFolder(m_iSelectedFreq);
}

void CScrScheduleDiagnosticData::CreateFolders() const {
    for (int freq = 0; freq < kEntries; ++freq) {
        const std::string folder = GetFolder(freq);
        std::error_code ec;
        // The error code overload keeps a failure from throwing, and the loop goes on with the
        // next frequency.
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    }
}

bool CScrScheduleDiagnosticData::IsEmpty() const {
    for (const SScheduleEntry& e : m_Entries)
        if (!e.files.empty()) return false;
    return true;
}

void CScrScheduleDiagnosticData::ClearPassedRunFlags(int64_t now) {
    const int32_t t = TimeOfDay(now);
    for (int n = 0; n < kEntries; ++n) {
        const int32_t s = TimeOfDay(GetEntry(n).start);
        const int32_t e = TimeOfDay(GetEntry(n).end);
        // Both ends count as inside. When the start is later than the end, the window runs over
        // midnight: for 22:00 to 06:00 (79200 to 21600), 23:00 passes the first test and 05:00 the
        // second, while noon (43200) passes neither and clears the flag.
        const bool inside = s <= e ? (s <= t && t <= e) : (t >= s || t <= e);
        if (!inside) SetRunFlag(n, false);
    }
}

void CScrScheduleDiagnosticData::SetEditDialog(EditDialog dialog) {
    EditDialogSlot() = std::move(dialog);
}

bool CScrScheduleDiagnosticData::RunEditDialog() {
    // False also when no dialog has been registered, so the empty function is never called.
    return EditDialogSlot() && EditDialogSlot()(*this);
}
