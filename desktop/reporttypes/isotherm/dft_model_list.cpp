/*
 * Keeps one list, shared by the whole process, of the DFT model files found on disk. Loading picks
 * files by extension, reads only their headers and appends them sorted by path; lookups then work
 * on the list without touching the disk. One mutex guards the list, and readers get copies or
 * plain values, never references into it.
 */
#include "desktop/reporttypes/isotherm/dft_model_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace {

// The unsigned char parameter matters: toupper is undefined for negative values, which a plain
// char above 127 can have.
std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

}  // namespace

CDFTModelList& CDFTModelList::GetInstance() {
    static CDFTModelList list;
    return list;
}

// Gives 1 for "a.DF2", 2 for "a.df3" and 0 for anything else. Only the first four characters of
// the extension count, dot included, so a longer one such as ".DF2x" is also accepted.
int CDFTModelList::KindOfFile(const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos) return 0;
    const std::string ext = Upper(fileName.substr(dot));
    if (ext.size() < 4 || ext[1] != 'D' || ext[2] != 'F') return 0;
    if (ext[3] == '3') return 2;
    if (ext[3] == '2') return 1;
    return 0;
}

bool CDFTModelList::Load(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    bool allRead = true;
    std::vector<SDFTModelEntry> found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const int kind = KindOfFile(name);
        if (kind == 0 || name.empty()) continue;
        SDFTModelEntry entry;
        entry.header = qvx::CDFTModel::ReadHeader(it->path().string());
        entry.kind = kind;
        // One unreadable header does not stop the load: the file is left out, the others are still
        // listed, and the result becomes false.
        if (!entry.header.readOk) {
            allRead = false;
            continue;
        }
        found.push_back(std::move(entry));
    }
    // The file system's order differs between machines: list the models by file name.
    std::sort(found.begin(), found.end(), [](const SDFTModelEntry& a, const SDFTModelEntry& b) {
        return a.header.path < b.header.path;
    });
    // Locked only now, so other threads can use the list while the files are being read.
    std::lock_guard<std::mutex> g(m_lock);
    // Appends without looking for duplicates, so loading a folder twice lists its models twice
    // unless Clear comes first.
    for (SDFTModelEntry& e : found) m_models.push_back(std::move(e));
    return allRead;
}

bool CDFTModelList::LoadFromProgramFolder(const std::string& programFolder) {
    const std::filesystem::path folder = std::filesystem::path(programFolder) / "models";
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return false;
    return Load(folder.string());
}

// Ignores case in the identifier and returns the first match, or -1. Later loads only append, so
// an index stays valid until Clear.
int CDFTModelList::IndexOf(const qvx::SDFTModelHeader& header) const {
    std::lock_guard<std::mutex> g(m_lock);
    for (size_t i = 0; i < m_models.size(); ++i) {
        const qvx::SDFTModelHeader& h = m_models[i].header;
        if (h.SameKind(header) && Upper(h.identifier) == Upper(header.identifier))
            return static_cast<int>(i);
    }
    return -1;
}

std::vector<SDFTModelEntry> CDFTModelList::GetModels() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_models;
}

size_t CDFTModelList::GetCount() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_models.size();
}

void CDFTModelList::Clear() {
    std::lock_guard<std::mutex> g(m_lock);
    m_models.clear();
}
