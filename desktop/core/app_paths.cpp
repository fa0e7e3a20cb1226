/*
 * Keeps the program's path, the language code and the system settings folders in one process-wide
 * record under a mutex. The path is read on first request and cached; folder and name are cut from
 * it, and the name in turn builds the paths of the system settings files. GetProgramFilePath takes
 * the mutex itself, so it and the functions built on it must not be called with the mutex held.
 */
#include "desktop/core/app_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace {

struct PathState {
    std::mutex mutex;
    CStr program;
    bool set = false;
    std::string language = "en";
    // Kept apart from the list, so that an injected empty list means no folders at all instead of
    // the environment's.
    bool configInjected = false;
    std::vector<std::string> configFolders;
};

PathState& Paths() {
    static PathState state;
    return state;
}

CStr ReadSelfExe() {
    char buf[4096];
    // readlink writes no terminating zero, so the text is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return CStr(u"./6573");
    return CStr::FromUtf8(std::string_view(buf, static_cast<size_t>(n)));
}

}  // namespace

CStr GetProgramFilePath() {
    PathState& p = Paths();
    std::lock_guard lock(p.mutex);
    if (!p.set) {
        p.program = ReadSelfExe();
        p.set = true;
    }
    return p.program;
}

CStr GetProgramFolder() {
    CStr path = GetProgramFilePath();
    int slash = path.ReverseFind(u'/', 0);
    if (slash < 0) return CStr(u".");
    if (slash == 0) return CStr(u"/");
    return path.Left(slash);
}

CStr GetProgramName() {
    CStr path = GetProgramFilePath();
    int slash = path.ReverseFind(u'/', 0);
    CStr name = slash >= 0 ? path.Right(path.GetLength() - slash - 1) : path;
    int dot = name.ReverseFind(u'.', 0);
    // A dot in first place is part of the name: "app.bin" gives "app", while ".app" stays whole.
    return dot > 0 ? name.Left(dot) : name;
}

void SetProgramFilePath(const CStr& path) {
    PathState& p = Paths();
    std::lock_guard lock(p.mutex);
    p.program = path;
    p.set = true;
}

std::string GetLanguageCode() {
    PathState& p = Paths();
    std::lock_guard lock(p.mutex);
    return p.language;
}

void SetLanguageCode(const std::string& code) {
    PathState& p = Paths();
    std::lock_guard lock(p.mutex);
    p.language = code;
}

CStr ReplaceExtension(const CStr& path, const CStr& extension) {
    int slash = path.ReverseFind(u'/', 0);
    int dot = path.ReverseFind(u'.', 0);
    // The dot must lie in the file name and not begin it. In "/opt/v1.2/app" the last dot is at 7
    // and the last slash at 9, so nothing is cut and the extension is appended.
    CStr stem = (dot > slash + 1) ? path.Left(dot) : path;
    return stem + u"." + extension;
}

bool IsAdministratorFile(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::vector<CStr> GetSystemSettingsFiles() {
    std::vector<std::string> folders;
    bool injected = false;
    {
        // The block ends the lock before GetProgramName below, which locks the same non-recursive
        // mutex and would otherwise deadlock.
        PathState& p = Paths();
        std::lock_guard lock(p.mutex);
        injected = p.configInjected;
        folders = p.configFolders;
    }
    if (!injected) {
        // The user sets XDG_CONFIG_DIRS as they like: a folder counts only through files an
        // administrator owns, and the administrator's own folder is always searched.
        const char* dirs = std::getenv("XDG_CONFIG_DIRS");
        std::string list = dirs && *dirs ? dirs : "";
        for (size_t start = 0; start <= list.size();) {
            size_t colon = list.find(':', start);
            if (colon == std::string::npos) colon = list.size();
            std::string folder = list.substr(start, colon - start);
            while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
            // Empty entries, as from "/a::/b", and relative ones, which would depend on the
            // current directory, are dropped.
            if (!folder.empty() && folder.front() == '/') folders.push_back(folder);
            start = colon + 1;
        }
        // Trailing slashes are already gone, so "/etc/xdg/" counts as listed and keeps its place
        // in the order.
        if (std::find(folders.begin(), folders.end(), "/etc/xdg") == folders.end())
            folders.push_back("/etc/xdg");
    }
    const std::string name = GetProgramName().ToUtf8();
    std::vector<CStr> files;
    for (const std::string& folder : folders) {
        std::string path = folder;
        path.append("/").append(name).append("/").append(name).append(".INI");
        struct stat st;
        const bool usable = injected ? stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)
                                     : IsAdministratorFile(path);
        if (!usable) continue;
        CStr file = CStr::FromUtf8(path);
        bool seen = false;
        // A folder listed twice yields the same path text; the first place wins.
        for (const CStr& f : files) seen = seen || f.Text() == file.Text();
        if (!seen) files.push_back(file);
    }
    return files;
}

void SetSystemConfigFolders(const std::vector<std::string>& folders) {
    PathState& p = Paths();
    std::lock_guard lock(p.mutex);
    p.configInjected = true;
    p.configFolders = folders;
}

void ResetSystemConfigFolders() {
    PathState& p = Paths();
    std::lock_guard lock(p.mutex);
    p.configInjected = false;
    p.configFolders.clear();
}
