// Start-up of the user-defined reports: the Python home beside the program, the scripts' time
// limit from the settings, the graph grid of the program's defaults. The shell calls it once;
// the report catalogue makes its prototype with MakeUserDefinedReportType().
#pragma once

#include "desktop/core/str.h"

class CDefaults;
class CProfileFile;

// The setting (private section, seconds) that bounds how long one script may run.
constexpr const char16_t* kPythonTimeLimitKey = u"PythonScriptTimeLimit";

void RegisterUserDefinedReports(const CDefaults* defaults);
// The user report file (".PYRPT"): a file whose one record is a user-defined report type, opened
// and made through the document registry.
void RegisterUDRDocumentKind();
// The user's new time limit: applied at once and kept in the settings (when the program has
// registered where).
void SetPythonTimeLimitByUser(double seconds);
// The time limit of the settings: the default when absent, at least one second.
double ReadPythonTimeLimit(const CProfileFile& settings);
