#include "controller/analysis_directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <utility>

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
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == ".." || spare.count(name) != 0) continue;
            struct stat st {};
            // A link counts as a file of its own; folders are never data files.
            if (lstat((dir + name).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
            entries.push_back({name, st.st_mtim});
        }
        closedir(d);
    }
    std::sort(entries.begin(), entries.end(), [](const SEntry& a, const SEntry& b) {
        if (a.modified.tv_sec != b.modified.tv_sec) return a.modified.tv_sec > b.modified.tv_sec;
        if (a.modified.tv_nsec != b.modified.tv_nsec)
            return a.modified.tv_nsec > b.modified.tv_nsec;
        return a.name > b.name;
    });
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (SEntry& e : entries) names.push_back(std::move(e.name));
    return names;
}

void DeleteOldFiles(const std::string& dir, int keep, const std::set<std::string>& spare) {
    if (keep < 0) keep = 5;
    const std::vector<std::string> files = DataFileListing(dir, spare);
    for (size_t i = static_cast<size_t>(keep); i < files.size(); ++i)
        std::remove((dir + files[i]).c_str());
}
