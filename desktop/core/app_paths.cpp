#include "desktop/core/app_paths.h"

#include <unistd.h>

#include <mutex>

namespace {

struct PathState {
    std::mutex mutex;
    CStr program;
    bool set = false;
    std::string language = "en";
};

PathState& Paths() {
    static PathState state;
    return state;
}

CStr ReadSelfExe() {
    char buf[4096];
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
    CStr stem = (dot > slash + 1) ? path.Left(dot) : path;
    return stem + u"." + extension;
}
