// The controller's collected-data file as the end-to-end tests read it: the newest data file of
// a module's data folder, and its in-progress flag and points. "Collected Data Version 3": the
// header's in-progress line, then the lists of pressures, quantities, elapsed times, assignment
// bits, Po values, port differential pressures and branches (1 a desorption point). Versions 2
// and earlier store no branch: there the points after the one of highest pressure are the
// desorption points; version 1 has no port differential pressures either. Version 4 adds the
// run's origin after the lists, which is not read here.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

namespace e2e {

struct SDataFilePoint {
    bool desorption;
    double p, q, po;
};

// The newest data file of `dir` (ending in "/"), "" when there is none. Hidden files (the
// temporary file of a save, files kept aside) and the calibration files are not data files.
inline std::string NewestDataFile(const std::string& dir) {
    std::string newest;
    struct timespec newestTime {};
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.empty() || name[0] == '.' || name == "offset-calibration" ||
                name == "slope-calibration")
                continue;
            struct stat st {};
            if (lstat((dir + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            const struct timespec& t = st.st_mtim;
            if (newest.empty() || t.tv_sec > newestTime.tv_sec ||
                (t.tv_sec == newestTime.tv_sec && t.tv_nsec > newestTime.tv_nsec)) {
                newest = dir + name;
                newestTime = t;
            }
        }
        closedir(d);
    }
    return newest;
}

// The number of data files in `dir`.
inline size_t DataFileCount(const std::string& dir) {
    size_t n = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (!name.empty() && name[0] != '.' && name != "offset-calibration" &&
                name != "slope-calibration")
                ++n;
        }
        closedir(d);
    }
    return n;
}

// The version number of a data file's first line ("Collected Data Version <n>"), -1 when the
// line is not there.
inline int DataFileVersion(const std::string& text) {
    const std::string title = "Collected Data Version ";
    if (text.rfind(title, 0) != 0) return -1;
    std::istringstream in(text.substr(title.size()));
    int version = -1;
    return (in >> version) && version >= 0 ? version : -1;
}

// What cut the run of a data file's text off (its last line in version 4: 0 for a whole run,
// else the log code of the cause, 100 for a module that stopped answering), -1 when the file has
// no such line.
inline int DataFileCutOff(const std::string& text) {
    if (DataFileVersion(text) < 4) return -1;
    size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos) return -1;
    const size_t start = text.rfind('\n', end);
    std::istringstream in(text.substr(start == std::string::npos ? 0 : start + 1));
    int code = -1;
    return (in >> code) && code >= 0 ? code : -1;
}

// "running" or "complete" and the points of a data file's text; false when it does not read.
inline bool ParseDataFile(const std::string& text, std::string& status,
                          std::vector<SDataFilePoint>& points) {
    status.clear();
    points.clear();
    const int version = DataFileVersion(text);
    if (version < 0 || version > 4) return false;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line) && line != "# == Header Information ==") {
    }
    std::string model, serial, progress;
    if (!(in >> model >> serial >> progress) || (progress != "0" && progress != "1")) return false;
    while (std::getline(in, line) && line != "# == Data ==") {
    }
    auto list = [&](std::vector<double>& values) {
        size_t n = 0;
        std::string bracket;
        if (!(in >> n >> bracket) || bracket != "[") return false;
        values.assign(n, 0.0);
        for (double& v : values)
            if (!(in >> v)) return false;
        return (in >> bracket) && bracket == "]";
    };
    std::vector<double> p, q, elapsed, bits, po, differentials, branches;
    if (!list(p) || !list(q) || !list(elapsed) || !list(bits) || !list(po) ||
        q.size() != p.size() || po.size() != p.size())
        return false;
    if (version >= 2 && (!list(differentials) || differentials.size() != p.size())) return false;
    if (version >= 3) {
        if (!list(branches) || branches.size() != p.size()) return false;
        for (double b : branches)
            if (b != 0.0 && b != 1.0) return false;
    } else {
        size_t top = 0;
        for (size_t i = 1; i < p.size(); ++i)
            if (p[i] > p[top]) top = i;
        for (size_t i = 0; i < p.size(); ++i) branches.push_back(i > top ? 1.0 : 0.0);
    }
    for (size_t i = 0; i < p.size(); ++i) points.push_back({branches[i] == 1.0, p[i], q[i], po[i]});
    status = progress == "1" ? "running" : "complete";
    return true;
}

}  // namespace e2e
