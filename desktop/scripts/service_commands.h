// The service-test commands of an instrument's menu that work on what service tests leave behind:
// the list report of chosen service-test files and the opening of diagnostic report files. Each
// asks for files with the program's file selector, which the shell registers; without one the
// commands do nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "desktop/core/str.h"

// What one command asks of the file selector.
struct SServiceFileSelection {
    unsigned title = 0;    // text id; 0: the preset's own title
    int32_t category = 3;  // directory category of the folder
    CStr folder;           // that category's folder
    CStr pattern;          // also the proposed file name
    // The selector settings' preset: 3, the file dialog that opens several files, unless the
    // command asks for another (the program's own list form is preset 11, which no command here
    // wants).
    int32_t selectorKind = 3;
    bool several = true;
    bool mustExist = false;
    bool save = false;  // a name to write under: a file that exists is replaced only when asked
    bool patternIsDefaultFilter = false;
    // The filter of a proposed name (a pattern without wildcards); -1: the type whose pattern
    // matches the extension
    int32_t fileType = -1;
    bool allRegisteredTypes = false;  // offer every type the program registers, and all files
    unsigned button = 0;              // text id of the accept button; 0: the selector's own
    std::vector<CStr> morePatterns;   // further filters offered after the pattern, in order
    std::vector<int32_t> fileTypes;   // file-type table entries added to the filters, in order
};

using ServiceFileSelector = std::function<std::vector<CStr>(const SServiceFileSelection&)>;
void SetServiceFileSelector(ServiceFileSelector selector);
// Runs the registered selector with the folder of the selection's category; none: no files.
std::vector<CStr> SelectServiceFiles(SServiceFileSelection selection);
// The main frame's opening of a report file in a report window.
using ReportFileOpener = std::function<void(const CStr& path)>;
void SetReportFileOpener(ReportFileOpener opener);

constexpr unsigned kMsgOpenReportFiles = 1590;
constexpr unsigned kMsgReportServiceFiles = 2080;
constexpr unsigned kMsgServiceOptionsReports = 2092;
constexpr unsigned kMsgListServiceFiles = 2093;

// The list report of chosen service-test files of the kind, to the screen, titled by text 2093
// and the folder of the first file.
void ListServiceTestFiles(uint32_t kind);
// Report files: the chosen "*.REP" files of the user-diagnostics folder, each opened in a report
// window. (The service-test files' own reports need the service-test document, not here.)
void ReportServiceTestFiles(uint32_t kind, bool reportFiles);

// Registers the service commands with the instrument systems and the script channel's step
// captions. The shell calls it once at start-up.
void RegisterScriptLibrary();
