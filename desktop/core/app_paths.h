// Where the program lies. The log, the settings file and the language table all sit beside the
// program file and take its name; tests point these at a folder of their own.
#pragma once

#include <string>
#include <vector>

#include "desktop/core/str.h"

// Full path of the program file (from /proc/self/exe unless set).
CStr GetProgramFilePath();
// Folder of the program file, without a trailing slash.
CStr GetProgramFolder();
// The program file's name without its extension ("6573").
CStr GetProgramName();
// Replaces the program path for the rest of the process (tests, or a shell that knows better).
void SetProgramFilePath(const CStr& path);

// Language of the text table ("en" unless set).
std::string GetLanguageCode();
void SetLanguageCode(const std::string& code);

// The path with its extension replaced (the extension given without the dot, e.g. "LOG").
CStr ReplaceExtension(const CStr& path, const CStr& extension);

// The system-wide settings files: "<folder>/<program name>/<program name>.INI" in each folder of
// XDG_CONFIG_DIRS, and in "/etc/xdg" always, in that order, that exists and that only an
// administrator can change (IsAdministratorFile). They hold what the user's own settings file
// must not decide, such as the restricted user mode.
std::vector<CStr> GetSystemSettingsFiles();
// A regular file owned by the superuser that neither its group nor others may write.
bool IsAdministratorFile(const std::string& path);
// Tests: search these folders instead, taking their files whoever owns them.
void SetSystemConfigFolders(const std::vector<std::string>& folders);
// Back to XDG_CONFIG_DIRS and the ownership rule.
void ResetSystemConfigFolders();
