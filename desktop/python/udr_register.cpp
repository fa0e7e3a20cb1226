/*
 * Connects the user-defined reports to the program. Registration derives the Python home from the
 * program folder, remembers the settings profile, loads the time limit from it and installs the
 * grid source for graphs. The profile pointer is shared state: a limit set before registration
 * takes effect but is not stored.
 */
#include "desktop/python/udr_register.h"

#include "desktop/core/defaults.h"
#include "desktop/core/profile.h"
#include "desktop/python/py_manager.h"
#include "desktop/python/udr_file.h"
#include "desktop/python/udr_output.h"
#include "desktop/records/coord_subset.h"
#include "desktop/records/file_manager.h"

namespace {
CProfileFile* g_settings = nullptr;
}  // namespace

void SetPythonTimeLimitByUser(double seconds) {
    CPyManager::SetTimeLimit(seconds);
    if (!g_settings) return;
    CWideFormat f = MakeFormat(u"%g");
    // Writes the limit the manager reports back, not the argument, so the settings hold the value
    // in force.
    f % CPyManager::GetTimeLimit();
    g_settings->WriteString(CProfileFile::SectionName(CProfileFile::kPrivate),
                            CStr(kPythonTimeLimitKey), CStr(f));
}

double ReadPythonTimeLimit(const CProfileFile& settings) {
    double seconds = 0;
    settings.ReadDouble(CProfileFile::SectionName(CProfileFile::kPrivate),
                        CStr(kPythonTimeLimitKey), seconds, CPyManager::kDefaultTimeLimitSeconds);
    // A stored 0.2 becomes 1, and so does a zero or a negative number.
    return seconds < 1.0 ? 1.0 : seconds;
}

void RegisterUserDefinedReports(const CDefaults* defaults) {
    if (!defaults) return;
    CStr folder = defaults->GetProgramFolder();
    if (!folder.IsEmpty() && folder.GetAt(folder.GetLength() - 1) != u'/') folder += u'/';
    SetPythonHome(folder + u"python/");
    g_settings = defaults->GetSettingsProfile();
    if (g_settings) CPyManager::SetTimeLimit(ReadPythonTimeLimit(*g_settings));
    // The callback keeps the raw defaults pointer, so the defaults must outlive every graph built.
    SetUDRGridSource([defaults](bool horizontal, bool linear, uint8_t& major, uint8_t& minor) {
        if (horizontal)
            defaults->ApplyHorzGrid(0, linear, major, minor);
        else
            defaults->ApplyVertGrid(0, linear, major, minor);
    });
}

void RegisterUDRDocumentKind() {
    RegisterSubsetDocType(
        CUDRFile::kSubsetId,
        [](const CFileSpec& fileSpec, int32_t mode) -> CCoordSubset* {
            return new CUDRFile(GetProgramFileManager(), fileSpec, mode);
        },
        2);
}
