// Shared fixtures of the adsorptive tests: a scratch folder, a program set-up whose adsorptive
// folder is a plain scratch folder, and writers of small record streams.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "desktop/core/profile.h"
#include "desktop/core/str.h"
#include "desktop/core/subset_options.h"
#include "desktop/gas/adsorptive_data.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/records/records_log.h"

namespace gtest_gas {

inline CStr S(const std::string& utf8) {
    return CStr::FromUtf8(utf8);
}

class CScratch {
public:
    CScratch() {
        char templ[] = "/tmp/qvx-gas-XXXXXX";
        char* p = mkdtemp(templ);
        m_path = p ? p : "/tmp";
    }
    ~CScratch() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    CScratch(const CScratch&) = delete;
    CScratch& operator=(const CScratch&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(File(name), std::ios::binary) << text;
    }

private:
    std::string m_path;
};

// Answers every question with Yes and records what the store would have shown.
class CQuietSink : public IRecordsMessageSink {
public:
    CQuietSink() { m_previous = RecordsLog::SetSink(this); }
    ~CQuietSink() override { RecordsLog::SetSink(m_previous); }
    void Log(const CStr&) override {}
    int ShowFileError(int, const CStr&) override { return 0; }
    void ShowWarning(const CStr&) override {}
    void PostNoteOnce(const CStr&) override {}
    int AskYesNo(const CStr&) override { return 0; }

private:
    IRecordsMessageSink* m_previous = nullptr;
};

// A program whose parameter folder (where adsorptive files live) is the scratch folder "param".
class CHost : public CFileSubsystemHost {
public:
    explicit CHost(const std::string& folder)
        : m_folder(folder), m_settings(S(folder + "/6573.ini")) {}
    CProfileFile& GetSettings() override { return m_settings; }
    CStr GetProgramFolder() override { return S(m_folder); }
    CStr GetDefaultSampleSpec() override { return S(m_folder + "/param/default.smp"); }

private:
    std::string m_folder;
    CProfileFile m_settings;
};

class CProgram {
public:
    explicit CProgram(const std::string& folder) : m_host(folder) {
        std::filesystem::create_directories(folder + "/param");
        m_files = std::make_unique<CFileSubsystem>(S("6573"), &m_host);
        m_files->BuildDirectoryTable();
    }
    ~CProgram() {
        m_files.reset();
        SetProgramFileManager(nullptr);
    }
    CFileManager& Manager() { return m_files->GetFileManager(); }
    std::string AdsorptiveFolder() const { return m_files->GetTypeDirectory(0).ToUtf8(); }

private:
    CHost m_host;
    std::unique_ptr<CFileSubsystem> m_files;
};

// Registers a feature table under a family name and gives it to the record.
inline void GiveOptions(CCoordSubset& record, const std::vector<int32_t>& on) {
    static int serial = 0;
    auto options = std::make_shared<CSubsetOptions>();
    for (int32_t id : on) options->SetFlag(id, true);
    const CStr name = S("test-family-" + std::to_string(++serial));
    RegisterSubsetOptions(name, options);
    record.SetOptionFlags(name);
}

// A record on no hub and no file: what a stream test needs.
inline std::unique_ptr<qvx::CAdsorptiveDataSubset> FreeRecord() {
    return std::make_unique<qvx::CAdsorptiveDataSubset>(
        nullptr, CFileSpec(), 0, qvx::CAdsorptiveDataSubset::kSubsetId, S("N2"));
}

// Saves an adsorptive file with a name, description and area through a manager.
inline void SaveAdsorptive(CFileManager& manager, const std::string& path, const std::string& name,
                           double area, const std::string& description = "") {
    qvx::CAdsorptiveDataSubset record(&manager, CFileSpec(S(path)), kAccessExclusive,
                                      qvx::CAdsorptiveDataSubset::kSubsetId, S("none"));
    record.SetAdsorptiveName(S(name));
    record.SetDescription(S(description.empty() ? name + " gas" : description));
    record.Data().crossSectionalArea = area;
    ASSERT_NE(record.SaveToFile(record.GetRootFile()), 0) << path;
}

}  // namespace gtest_gas
