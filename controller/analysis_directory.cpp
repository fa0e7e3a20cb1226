/*
 * Finds, names and prunes the files of a module's folders on the board. A directory object stores
 * its translated path and creates the folder when it is built; its paths, listings and clean-up
 * all start from that stored path. Finding a recent file and deleting old ones sort a listing
 * freshly read from the disk by modification time, and the clean-up first takes the calibration
 * files out of it. The free functions list and prune a plain folder path, with the names to spare
 * handed in.
 */
#include "controller/analysis_directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "controller/versioned_stream.h"
#include "platform/board/paths.h"

namespace {
constexpr const char* kSetupPrefix = "/var/opt/lib/";
constexpr const char* kHTMLPrefix = "/var/";
}  // namespace

const std::set<std::string>& CalibrationFileNames() {
    static const std::set<std::string> names = {"offset-calibration", "slope-calibration"};
    return names;
}

std::vector<std::string> DataFileListing(const std::string& dir,
                                         const std::set<std::string>& spare) {
    struct SEntry {
        std::string name;
        struct timespec modified;
    };
    std::vector<SEntry> entries;
    const CDirectoryResource folder(dir);
    if (DIR* d = folder.Handle()) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == ".." || spare.count(name) != 0) continue;
            // An entry that vanishes between readdir and this call fails lstat and is passed over.
            struct stat st {};
            // A link counts as a file of its own; folders are never data files.
            if (lstat((dir + name).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
            entries.push_back({name, st.st_mtim});
        }
    }
    std::sort(entries.begin(), entries.end(), [](const SEntry& a, const SEntry& b) {
        if (a.modified.tv_sec != b.modified.tv_sec) return a.modified.tv_sec > b.modified.tv_sec;
        if (a.modified.tv_nsec != b.modified.tv_nsec)
            return a.modified.tv_nsec > b.modified.tv_nsec;
        // Equal times put the greater name first, compared character by character: "run-2" comes
        // before "run-10".
        return a.name > b.name;
    });
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (SEntry& e : entries) names.push_back(std::move(e.name));
    return names;
}

void DeleteOldFiles(const std::string& dir, int keep, const std::set<std::string>& spare) {
    // This must come before the cast below: a negative number cast to size_t would be huge and
    // nothing would be deleted.
    if (keep < 0) keep = 5;
    const std::vector<std::string> files = DataFileListing(dir, spare);
    // The list is newest first, so with 8 files and keep 5 the entries 5, 6 and 7 go, the three
    // oldest. With no more than `keep` files the loop does not start.
    for (size_t i = static_cast<size_t>(keep); i < files.size(); ++i)
        std::remove((dir + files[i]).c_str());
}

bool IsCalibrationFile(const SDirectoryEntry& entry) {
    return CalibrationFileNames().count(entry.sName) != 0;
}

CDirectoryResource::CDirectoryResource(const std::string& path)
    : m_sPath(path), m_pDir(::opendir(path.c_str())) {}

CDirectoryResource::~CDirectoryResource() {
    if (m_pDir != nullptr) ::closedir(m_pDir);
}

CDirectory::CDirectory(const std::string& path) : m_sPath(qvx::board::BoardPath(path)) {
    // The added "/x" stands for a file in the folder, which makes the folder itself one of the
    // parents to create.
    qvx::board::MakeParentDirs(path + "/x");
}

std::string CDirectory::PathTo(const std::string& name) const {
    return m_sPath + "/" + TrimSpaces(name);
}

bool CDirectory::FileExists(const std::string& name) const {
    struct stat st {};
    return ::lstat(PathTo(name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string CDirectory::MakeUniqueFilePath(const std::string& name) const {
    std::string base = TrimSpaces(name);
    // Unwanted characters are replaced before the tests for a leading dot and an empty name, so
    // both see the final text: " a/b " becomes "a-b" and ".." becomes "_.".
    for (char& c : base)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20) c = '-';
    if (!base.empty() && base[0] == '.') base[0] = '_';
    if (base.empty()) base = "untitled";
    std::string candidate = base + m_sExtension;
    // With "a-b.html" taken the next try is "a-b-2.html". Nothing is created here, so a second
    // call before the file exists returns the same path.
    for (int n = 2; FileExists(candidate); ++n)
        candidate = base + "-" + std::to_string(n) + m_sExtension;
    return PathTo(candidate);
}

std::vector<SDirectoryEntry> CDirectory::GetListing() const {
    std::vector<SDirectoryEntry> entries;
    const CDirectoryResource folder(m_sPath);
    if (DIR* d = folder.Handle()) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            struct stat st {};
            // Unlike lstat above, stat follows links: a link shows its target's time, and one
            // without a target is left out. Folders stay in the listing.
            if (::stat(PathTo(name).c_str(), &st) != 0) continue;
            entries.push_back({name, static_cast<int32_t>(st.st_mtime)});
        }
    }
    return entries;
}

namespace {
void SortOldestFirst(std::vector<SDirectoryEntry>& entries) {
    // Times are whole seconds, so ties are common; the stable sort leaves them in listing order.
    std::stable_sort(entries.begin(), entries.end());
}
}  // namespace

std::string CDirectory::RecentFilePath(int n) const {
    std::vector<SDirectoryEntry> entries = GetListing();
    SortOldestFirst(entries);
    // A negative n counts as 0. With four entries n = 1 gives index 2, the second newest, and n =
    // 4 gives the empty string.
    const size_t back = static_cast<size_t>(std::max(n, 0));
    if (back >= entries.size()) return "";
    return PathTo(entries[entries.size() - 1 - back].sName);
}

std::string CAnalysisDirectory::OffsetCalibrationFilePath() const {
    return PathTo("offset-calibration");
}

std::string CAnalysisDirectory::SlopeCalibrationFilePath() const {
    return PathTo("slope-calibration");
}

std::vector<SDirectoryEntry> CAnalysisDirectory::GetDataFileListing() const {
    std::vector<SDirectoryEntry> entries = GetListing();
    std::erase_if(entries, [](const SDirectoryEntry& e) { return IsCalibrationFile(e); });
    return entries;
}

void CAnalysisDirectory::DeleteOldFiles(int keep) const {
    std::vector<SDirectoryEntry> entries = GetDataFileListing();
    SortOldestFirst(entries);
    const size_t k = static_cast<size_t>(keep < 0 ? 5 : keep);
    // Entries are oldest first here, so deletion runs from the front: 7 files with k = 5 lose
    // entries 0 and 1. Adding k to i avoids size() - k, which would wrap round when there are
    // fewer files than k.
    for (size_t i = 0; i + k < entries.size(); ++i) std::remove(PathTo(entries[i].sName).c_str());
}

CDataDirectory::CDataDirectory(const std::string& model, const std::string& serial)
    : CAnalysisDirectory(std::string(kSetupPrefix) + model + "/data/" + TrimSpaces(serial)) {}

CHTMLDirectory::CHTMLDirectory(const std::string&, const std::string& serial)
    : CAnalysisDirectory(std::string(kHTMLPrefix) + "www/" + TrimSpaces(serial)) {
    // Set after the base is built, for the unique file names and for both calibration paths below.
    m_sExtension = ".html";
}

std::string CHTMLDirectory::OffsetCalibrationFilePath() const {
    return PathTo("offset-calibration" + m_sExtension);
}

std::string CHTMLDirectory::SlopeCalibrationFilePath() const {
    return PathTo("slope-calibration" + m_sExtension);
}

CSetupDirectory::CSetupDirectory(const std::string& model, const std::string& name)
    : CDirectory(std::string(kSetupPrefix) + model + "/setup"), m_sFileName(TrimSpaces(name)) {}

std::string CSetupDirectory::CommonSettingsFilePath() const {
    return PathTo("common");
}

bool CSetupDirectory::CommonSettingsFileExists() const {
    return FileExists("common");
}

CStatusDirectory::CStatusDirectory(const std::string& model, const std::string& name)
    : CDirectory(std::string(kSetupPrefix) + model + "/status"), m_sFileName(TrimSpaces(name)) {}
