/*
 * Turns board paths into host paths by prefixing one process-wide root, which starts as "/".
 * SetRoot normalises the prefix to end in a slash, and the other functions read it through
 * RootStorage. Set the root before building paths, since strings already returned keep the old
 * prefix.
 */
#include "platform/board/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace qvx::board {
namespace {

std::string& RootStorage() {
    static std::string root = "/";
    return root;
}

}  // namespace

void InitRootFromEnvironment() {
    const char* env = std::getenv("QVX_ROOT");
    SetRoot(env ? env : "");
}

void SetRoot(const std::string& root) {
    std::string r = root.empty() ? std::string("/") : root;
    if (r.front() != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) != nullptr) {
            std::string base = cwd;
            if (base.back() != '/') base += '/';
            r = base + r;
        }
    }
    if (r.back() != '/') r += '/';
    RootStorage() = r;
}

const std::string& Root() {
    return RootStorage();
}

bool IsBoardRoot() {
    return RootStorage() == "/";
}

std::string BoardPath(std::string_view boardPath) {
    while (!boardPath.empty() && boardPath.front() == '/') boardPath.remove_prefix(1);
    return RootStorage() + std::string(boardPath);
}

bool MakeParentDirs(std::string_view boardPath) {
    std::string full = BoardPath(boardPath);
    // The search starts past the root, so the root folder itself must already exist. With root
    // "/tmp/r/" (7 characters) and "/var/opt/x", the first slash found is at 10, giving
    // "/tmp/r/var", then "/tmp/r/var/opt".
    size_t pos = Root().size();
    while (true) {
        size_t slash = full.find('/', pos);
        if (slash == std::string::npos) return true;
        std::string dir = full.substr(0, slash);
        if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
        pos = slash + 1;
    }
}

}  // namespace qvx::board
