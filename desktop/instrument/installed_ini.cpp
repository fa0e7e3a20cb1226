/*
 * Finds the settings files of listed programs, enters programs in the list, and picks an address
 * those files leave unused. The paths from FindInstalledIniFiles are meant as input for
 * ProposeFreeAddress, which reads each file afresh and keeps nothing between calls. Finding and
 * registering both ask GetInstalledProgramsList for the list path on every call, so an override
 * applies to both from the next call on. Section names come from a plain scan of the text, and the
 * values inside them through CProfileFile.
 */
#include "desktop/instrument/installed_ini.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "desktop/core/profile.h"
#include "desktop/instrument/ipv4.h"

namespace {

// The only state kept between calls; an empty string means no override is set.
std::string& ListOverride() {
    static std::string path;
    return path;
}

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The section names of a profile file, in file order.
std::vector<std::string> SectionNames(const std::string& path) {
    std::vector<std::string> names;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Trimming also drops the '\r' that getline leaves on CRLF files; "[A]\r" would otherwise
        // fail the test for ']'.
        line = Trim(line);
        // The size test comes first because front() and back() are undefined on an empty line.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
            names.push_back(Trim(line.substr(1, line.size() - 2)));
    }
    return names;
}

std::string Read(const CProfileFile& f, const std::string& section, const char* key) {
    CStr out;
    f.ReadString(CStr::FromUtf8(section), CStr::FromUtf8(key), out, 512, CStr());
    return out.ToUtf8();
}

bool IsFile(const std::filesystem::path& p) {
    // With the error_code overload, a missing or unreachable path gives false instead of an
    // exception.
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

}  // namespace

void SetInstalledProgramsList(const std::string& path) {
    ListOverride() = path;
}

std::string GetInstalledProgramsList() {
    if (!ListOverride().empty()) return ListOverride();
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.config";
    } else {
        return {};
    }
    return base + "/Quorvane/installed.ini";
}

SInstalledIniFiles FindInstalledIniFiles() {
    SInstalledIniFiles result;
    const std::string list = GetInstalledProgramsList();
    // Only this exit leaves done false; a list without sections still ends with done true and no
    // files.
    if (list.empty() || !IsFile(list)) return result;
    const CProfileFile profile(CStr::FromUtf8(list));
    for (const std::string& section : SectionNames(list)) {
        std::filesystem::path program;
        const std::string whole = Read(profile, section, "Program");
        if (!whole.empty()) {
            program = whole;
        } else {
            const std::string folder = Read(profile, section, "Path");
            const std::string app = Read(profile, section, "App");
            // An incomplete section is skipped and the remaining ones are still read.
            if (folder.empty() || app.empty()) continue;
            program = std::filesystem::path(folder) / app;
        }
        program.replace_extension("ini");
        // The file systems the list was made for do not tell "6573.ini" from "6573.INI"; this
        // one does, and the program writes its settings under the upper-case extension.
        if (!IsFile(program)) {
            std::filesystem::path upper = program;
            upper.replace_extension("INI");
            if (IsFile(upper)) program = upper;
        }
        // Several sections can lead to one settings file; comparing the path text keeps just the
        // first.
        if (IsFile(program) && std::find(result.files.begin(), result.files.end(),
                                         program.string()) == result.files.end())
            result.files.push_back(program.string());
    }
    result.done = true;
    return result;
}

bool RegisterInstalledProgram(const std::string& programPath) {
    const std::string list = GetInstalledProgramsList();
    if (list.empty() || programPath.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(list).parent_path(), ec);
    CProfileFile profile(CStr::FromUtf8(list));
    const std::vector<std::string> sections = SectionNames(list);
    for (const std::string& section : sections)
        if (Read(profile, section, "Program") == programPath) return true;
    std::string name;
    // Takes the lowest free number: with "Program 1" and "Program 3" present, the new section is
    // "Program 2".
    for (int n = 1;; ++n) {
        name = "Program " + std::to_string(n);
        if (std::find(sections.begin(), sections.end(), name) == sections.end()) break;
    }
    return profile.WriteString(CStr::FromUtf8(name), CStr(u"Program"), CStr::FromUtf8(programPath));
}

std::string ProposeFreeAddress(const std::vector<std::string>& iniFiles,
                               const std::string& reference, int kind) {
    std::vector<std::string> used;
    for (const std::string& file : iniFiles) {
        const CProfileFile f(CStr::FromUtf8(file));
        const std::string pc = Read(f, "private", "PCIP");
        if (!pc.empty()) used.push_back(pc);
        // Stays 4 for every kind other than 0, which has no count to read.
        int32_t count = 4;
        if (kind == 0) f.ReadInt(CStr(u"private"), CStr(u"Units"), count, 0);
        // Bounds the loop whatever the file holds: 40 becomes 6, and -1 becomes 0, so no unit is
        // read.
        count = std::clamp<int32_t>(count, 0, 6);
        for (int32_t n = 1; n <= count; ++n) {
            const std::string unit = (kind == 0 ? "Unit " : "Halvicon ") + std::to_string(n);
            const std::string addr = Read(f, unit, "TCPAddr");
            if (!addr.empty()) used.push_back(addr);
        }
    }
    std::set<uint32_t> taken;
    for (const std::string& text : used) {
        qvx::Ipv4Bytes b;
        if (qvx::ParseIpv4(text, b)) taken.insert(qvx::Ipv4ToHost(b));
    }
    qvx::Ipv4Bytes ref;
    if (!qvx::ParseIpv4(reference, ref)) return {};
    const uint32_t net = qvx::Ipv4ToHost(ref) & 0xFFFFFF00u;
    for (uint32_t host = 2; host <= 253; ++host) {
        const uint32_t candidate = net | host;
        if (taken.count(candidate)) continue;
        return qvx::FormatIpv4(
            {static_cast<uint8_t>(candidate >> 24), static_cast<uint8_t>(candidate >> 16),
             static_cast<uint8_t>(candidate >> 8), static_cast<uint8_t>(candidate)});
    }
    return {};
}
