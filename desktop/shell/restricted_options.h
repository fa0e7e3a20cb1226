// The options password and the service-mode access code. Both are kept in the settings file as
// salted hashes (never the text itself) and compared in full.
#pragma once

#include "desktop/core/profile.h"
#include "desktop/core/str.h"

class QWidget;

// A salted hash of the text ("$argon2id$..."), empty when hashing failed.
CStr HashPassword(const CStr& text);
// True only when `stored` is a hash and the whole of `typed` matches it. An empty stored value
// means that no password is set: nothing is accepted against it, not even an empty entry.
bool VerifyPassword(const CStr& stored, const CStr& typed);

// The options password in "OptionPresentationPassword" of section "private".
class COptionsPassword {
public:
    enum EMode { kSet = 0, kCheck = 1 };
    explicit COptionsPassword(CProfileFile& settings) : m_settings(settings) {}
    // What OK does with the entered text: in check mode true when it matches (message 1980
    // otherwise); in set mode stores its hash (an empty entry is refused: it would protect
    // nothing).
    bool Apply(EMode mode, const CStr& entered);
    bool IsSet() const;

private:
    CProfileFile& m_settings;
};

// The service-mode access code, a hash in "ServiceAccessCode" of section "private"; absent, the
// hash of the code the program has always had.
class CServiceAccess {
public:
    explicit CServiceAccess(CProfileFile& settings) : m_settings(settings) {}
    CStr StoredHash() const;
    bool Check(const CStr& typed) const { return VerifyPassword(StoredHash(), typed); }

private:
    CProfileFile& m_settings;
};

// The modal prompts; answer true when accepted.
bool RunOptionsPasswordDialog(QWidget* parent, CProfileFile& settings,
                              COptionsPassword::EMode mode);
// Flags 4 and 5 answer yes without asking; otherwise the prompt stays open until the right code
// or Cancel.
bool RunServiceModePromptDialog(QWidget* parent, CProfileFile& settings, const CStr& caption);
