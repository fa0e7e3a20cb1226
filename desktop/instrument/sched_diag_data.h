// The stored schedule of an instrument's diagnostic service tests: four entries (monthly, weekly,
// daily, once), each a window of local time of day, the service-test files to run, and the prompt
// option of the run; a run flag per entry marks an entry whose run was offered, so that it is not
// offered twice in one window. The record is the only subset of its own file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "desktop/records/file_spec.h"
#include "desktop/records/hub.h"

struct SScheduleEntry {
    int64_t start = 0;  // seconds since 1970; only the local time of day counts
    int64_t end = 0;
    std::vector<CFileSpec> files;
    uint16_t promptEnabled = 0;
    uint16_t promptMinutes = 15;
};

class CScrScheduleDiagnosticData : public CFileMMI {
public:
    enum EScheduleFreq : int32_t { kMonthly = 0, kWeekly = 1, kDaily = 2, kOnce = 3 };
    static constexpr int kEntries = 4;
    static constexpr uint16_t kSubsetId = 1615;
    static constexpr unsigned kMsgFreqName = 2800;  // + frequency
    static constexpr unsigned kMsgCannotOpen = 1419;

    // The record on its file; `userDiagFolder` is the user-diagnostics folder, under which each
    // frequency has a folder of its runs' files (empty: none). Loads the file when it is there.
    CScrScheduleDiagnosticData(std::string file, std::string userDiagFolder);

    uint16_t GetSubsetId() const override { return kSubsetId; }
    uint8_t GetVersion() const override { return 1; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    // Reads the record from its file; false (the record at its defaults, note 1419 posted once)
    // when the file cannot be read.
    bool Open();
    // Writes the file anew: a new file renamed over the old, so that a crash keeps one whole
    // record. False when it could not be written.
    bool Save();
    const std::string& GetFile() const { return m_File; }

    // The folder of the selected frequency's runs, with a trailing separator; empty without a
    // user-diagnostics folder.
    std::string GetFolder() const;
    std::string GetFolder(int freq) const;
    // Creates the frequencies' folders that are missing.
    void CreateFolders() const;

    SScheduleEntry& GetEntry(int n) { return m_Entries[Index(n)]; }
    const SScheduleEntry& GetEntry(int n) const { return m_Entries[Index(n)]; }
    size_t GetScriptCount(int n) const { return GetEntry(n).files.size(); }
    bool IsPromptEnabled(int n) const { return GetEntry(n).promptEnabled != 0; }
    bool GetRunFlag(int n) const { return m_RunFlags[Index(n)] != 0; }
    void SetRunFlag(int n, bool value) { m_RunFlags[Index(n)] = value ? 1 : 0; }
    uint16_t GetWeekDay() const { return m_uiWeekDay; }
    uint16_t GetMonthDay() const { return m_uiMonthDay; }
    void SetWeekDay(uint16_t day) { m_uiWeekDay = day; }
    void SetMonthDay(uint16_t day) { m_uiMonthDay = day; }
    // The instrument kind (0 analyzer, 1 vacuum degas unit) whose service-test files it lists.
    int GetInstrumentKind() const { return m_iKind; }
    void SetInstrumentKind(int kind) { m_iKind = kind; }
    int32_t GetSelectedFreq() const { return m_iSelectedFreq; }
    void SetSelectedFreq(int32_t freq) { m_iSelectedFreq = freq; }
    // No entry holds a file.
    bool IsEmpty() const;
    // Clears the run flag of every entry whose window the present moment (`now`, seconds since
    // 1970, judged in local time) is outside of. A window that runs over midnight is one window:
    // its flag stays set from its start in the evening to its end the next morning.
    void ClearPassedRunFlags(int64_t now);
    void ResetEntry(int n);
    void ResetOnce() { ResetEntry(kOnce); }

    // The record's edit dialog (the service-test library registers it): true for OK.
    using EditDialog = std::function<bool(CScrScheduleDiagnosticData&)>;
    static void SetEditDialog(EditDialog dialog);
    bool RunEditDialog();

    // Local time of day in seconds of a time value; -1 when it cannot be made.
    static int32_t TimeOfDay(int64_t t);
    // The time value of a local time of day on 1 January 1971.
    static int64_t TimeOfDayValue(int32_t secondOfDay);

private:
    static size_t Index(int n) { return static_cast<size_t>(n < 0 ? 0 : n > 3 ? 3 : n); }

    std::string m_File;
    std::string m_UserDiagFolder;
    std::array<SScheduleEntry, kEntries> m_Entries;
    std::array<uint16_t, kEntries> m_RunFlags{};
    int m_iKind = 0;
    int32_t m_iSelectedFreq = 0;
    uint16_t m_uiWeekDay = 0;
    uint16_t m_uiMonthDay = 0;
};
