/*
 * Keeps one process-wide account mode and derives the user's rights and display name from it.
 */
#include "desktop/shell/account_info.h"

#include "desktop/core/log.h"
#include "desktop/core/str.h"
#include "desktop/shell/option_keys.h"
#include "desktop/ui/ui_env.h"

CAccountInfo& CAccountInfo::Instance() {
    static CAccountInfo info;
    return info;
}

bool CAccountInfo::HasFullUserRights() const {
    return !IsOptionKeySet(kOptionAccountMode) || m_mode == 1;
}

QString CAccountInfo::GetUserDisplayName() const {
    QString user = qEnvironmentVariable("USER");
    const int id = m_mode == 1 ? 3721 : m_mode == 0 ? 3722 : 3723;
    // Modes 0 and 1 wrap the name in their own text; any other mode shows it bare, and text 3723
    // serves only when USER is empty.
    if (m_mode != 0 && m_mode != 1 && !user.isEmpty()) {
        return user;
    }
    return UiFormat(id, {user});
}

bool CAccountInfo::RelaunchAsAccount() {
    CLogMessage().ShowWarning(
        CStr(u"Running the program under another account is not available on this system."));
    return false;
}
