// The options password and the service-mode access code. Both are kept as salted hashes (never
// the text itself) and compared in full, in the administrator's settings: what lifts or checks the
// restriction comes from where the restriction comes from.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "desktop/core/profile.h"
#include "desktop/core/str.h"

class QWidget;

// A salted hash of the text ("$argon2id$..."), empty when hashing failed.
CStr HashPassword(const CStr& text);
// True only when `stored` is a hash and the whole of `typed` matches it. An empty stored value
// means that no password is set: nothing is accepted against it, not even an empty entry.
bool VerifyPassword(const CStr& stored, const CStr& typed);

// The administrator's keys of section "private": read from the system-wide settings files (the
// first that gives a key), never from the user's own settings file, which the user can edit. A
// change is kept in the first of those files this process may write (a session of the
// administrator); otherwise it holds for this session only, as the restriction itself does.
class CAdministratorKeys {
public:
    // The system-wide settings files.
    CAdministratorKeys() = default;
    // These files instead (tests).
    explicit CAdministratorKeys(std::vector<CStr> files) : m_files(std::move(files)) {}
    // The value of the first file that holds the key (even empty); `def` when none does.
    CStr Read(const CStr& key, const CStr& def = CStr()) const;
    bool Write(const CStr& key, const CStr& value);

private:
    std::vector<CStr> Files() const;
    std::optional<std::vector<CStr>> m_files;
    std::map<std::string, CStr> m_session;
};
// The program's store, over the system-wide settings files.
CAdministratorKeys& AdministratorKeys();

// The options password in "OptionPresentationPassword" of section "private".
class COptionsPassword {
public:
    enum EMode { kSet = 0, kCheck = 1 };
    explicit COptionsPassword(CAdministratorKeys& settings) : m_settings(settings) {}
    // What OK does with the entered text: in check mode true when it matches (message 1980
    // otherwise); in set mode stores its hash (an empty entry is refused: it would protect
    // nothing).
    bool Apply(EMode mode, const CStr& entered);
    bool IsSet() const;

private:
    CAdministratorKeys& m_settings;
};

// The service-mode access code, a hash in "ServiceAccessCode" of section "private"; absent, the
// hash of the code the program has always had.
class CServiceAccess {
public:
    explicit CServiceAccess(const CAdministratorKeys& settings) : m_settings(settings) {}
    CStr StoredHash() const;
    bool Check(const CStr& typed) const { return VerifyPassword(StoredHash(), typed); }

private:
    const CAdministratorKeys& m_settings;
};

// The entries of the two prompts.
enum EPasswordControls : int { kCtlServiceAccessCode = 1014, kCtlOptionsPassword = 1021 };

// The modal prompts; answer true when accepted.
bool RunOptionsPasswordDialog(QWidget* parent, CAdministratorKeys& settings,
                              COptionsPassword::EMode mode);
// Flags 4 and 5 answer yes without asking; otherwise the prompt stays open until the right code
// or Cancel.
bool RunServiceModePromptDialog(QWidget* parent, const CAdministratorKeys& settings,
                                const CStr& caption);
