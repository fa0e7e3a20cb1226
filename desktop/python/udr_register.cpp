#include "desktop/python/udr_register.h"

#include "desktop/core/defaults.h"
#include "desktop/core/profile.h"
#include "desktop/python/py_manager.h"
#include "desktop/python/udr_output.h"

double ReadPythonTimeLimit(const CProfileFile& settings) {
    double seconds = 0;
    settings.ReadDouble(CProfileFile::SectionName(CProfileFile::kPrivate),
                        CStr(kPythonTimeLimitKey), seconds, CPyManager::kDefaultTimeLimitSeconds);
    return seconds < 1.0 ? 1.0 : seconds;
}

void RegisterUserDefinedReports(const CDefaults* defaults) {
    if (!defaults) return;
    CStr folder = defaults->GetProgramFolder();
    if (!folder.IsEmpty() && folder.GetAt(folder.GetLength() - 1) != u'/') folder += u'/';
    SetPythonHome(folder + u"python/");
    if (const CProfileFile* settings = defaults->GetSettingsProfile())
        CPyManager::SetTimeLimit(ReadPythonTimeLimit(*settings));
    SetUDRGridSource([defaults](bool horizontal, bool linear, uint8_t& major, uint8_t& minor) {
        if (horizontal)
            defaults->ApplyHorzGrid(0, linear, major, minor);
        else
            defaults->ApplyVertGrid(0, linear, major, minor);
    });
}
