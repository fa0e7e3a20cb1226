// Other installed programs of ours and the addresses their instruments use, so that a new
// instrument can be offered an address nobody else has.
//
// Installed programs enter themselves in a per-user list, the file "installed.ini" in the folder
// "Quorvane" of the user's config folder ($XDG_CONFIG_HOME, else ~/.config). Each section is one
// program: keys "Path" (its folder) and "App" (its file name), or a key "Program" with the whole
// program file path. The program's settings file is that path with the extension "ini".
#pragma once

#include <string>
#include <vector>

struct SInstalledIniFiles {
    // False when the list of installed programs could not be read at all.
    bool done = false;
    // Settings files that exist, in the order the list gives them.
    std::vector<std::string> files;
};

SInstalledIniFiles FindInstalledIniFiles();
// Enters a program in the list as an installer would (a section "Program N" whose key "Program"
// is the program file path), once per path; the list and its folder are made when missing.
// False when the list cannot be written.
bool RegisterInstalledProgram(const std::string& programPath);
// Tests: read this list instead (empty: back to the user's config folder).
void SetInstalledProgramsList(const std::string& path);
std::string GetInstalledProgramsList();

// The first address of the reference address's /24 network, host parts 2 to 253 in rising order,
// that none of the settings files uses: their "PCIP" of section "private" and the "TCPAddr" of
// every configured unit of the kind (kind 0: analyzers, "Units" of them, named "Unit %d"; kind 1:
// vacuum prep units, four, named "Halvicon %d"; at most six). Empty when the reference is not an
// address or every candidate is taken.
std::string ProposeFreeAddress(const std::vector<std::string>& iniFiles,
                               const std::string& reference, int kind = 0);
