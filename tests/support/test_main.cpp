// The main() of every test program. However the program is started (by CTest, by the test script
// or by hand from a shell), its tests keep to folders of their own: the per-user folders (settings,
// data, cache, state and runtime: login autostart entries, the file dialog's history, the single-
// instance lock) and the temporary folder all point into one scratch folder, made here and removed
// with everything in it when the program ends.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

std::string& ScratchRoot() {
    static std::string* root = new std::string();
    return *root;
}
pid_t g_owner = 0;

void RemoveScratch() {
    const std::string& root = ScratchRoot();
    // A child process that a test forked (and that ends with exit()) leaves the folder alone.
    if (root.empty() || getpid() != g_owner) return;
    // A test that took the rights of a folder away (to check a write error) may have left it so:
    // the rights come back before the folder goes.
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(
             root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(root, ec);
}

void MakeScratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvx-test-XXXXXX";
    if (!mkdtemp(root.data())) {
        root = "/tmp/qvx-test-XXXXXX";
        if (!mkdtemp(root.data())) return;
    }
    ScratchRoot() = root;
    g_owner = getpid();
    const std::pair<const char*, const char*> folders[] = {
        {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},      {"XDG_CACHE_HOME", "cache"},
        {"XDG_STATE_HOME", "state"},   {"XDG_RUNTIME_DIR", "runtime"}, {"TMPDIR", "tmp"}};
    for (const auto& [variable, name] : folders) {
        const std::string folder = root + "/" + name;
        mkdir(folder.c_str(), 0700);  // the runtime folder must be the user's alone
        setenv(variable, folder.c_str(), 1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    MakeScratch();
    // Removed after the objects the tests made and kept to the end (an application object, its
    // settings written when it goes), which are destroyed before a handler registered now runs.
    std::atexit(RemoveScratch);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
