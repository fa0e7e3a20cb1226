// The signed-in user and the user's rights. This program never runs under the run-as account:
// the account flag stays clear and every rights query grants full rights; the relaunch under
// another account does not exist here.
#pragma once

#include <QString>
#include <cstdint>

class CAccountInfo {
public:
    static CAccountInfo& Instance();
    // 0 restricted, 1 full, 2 other, 3 not signed in (the initial mode).
    int32_t GetAccountMode() const { return m_mode; }
    void SetAccountMode(int32_t mode) { m_mode = mode; }
    // False only when the account flag (option 8) is set and the mode is not 1.
    bool HasFullUserRights() const;
    bool IsRestrictedUser() const { return m_mode == 0; }
    QString GetUserDisplayName() const;
    QString GetUserDataDirectory() const { return m_dataDirectory; }
    void SetUserDataDirectory(const QString& folder) { m_dataDirectory = folder; }
    // Running the program under another account is refused with a clear message.
    bool RelaunchAsAccount();

private:
    int32_t m_mode = 3;
    QString m_dataDirectory;
};
