// A test that points a per-user folder (XDG_CONFIG_HOME) at its scratch folder puts back what was
// there when it ends: the test program's own folders come from the environment, and removing the
// variable would send the later tests of the same program to the user's own folders.
#pragma once

#include <cstdlib>
#include <string>

struct SSavedEnv {
    std::string name;
    bool was = false;
    std::string value;
};

inline SSavedEnv SetEnvSaved(const char* name, const std::string& value) {
    SSavedEnv saved{name, false, {}};
    if (const char* old = std::getenv(name)) {
        saved.was = true;
        saved.value = old;
    }
    setenv(name, value.c_str(), 1);
    return saved;
}

inline void RestoreEnv(const SSavedEnv& saved) {
    if (saved.name.empty()) return;
    if (saved.was)
        setenv(saved.name.c_str(), saved.value.c_str(), 1);
    else
        unsetenv(saved.name.c_str());
}
