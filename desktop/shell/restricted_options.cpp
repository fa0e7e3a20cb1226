/*
 * Hashes and verifies two secrets with libsodium, keeps the hashes in a store of settings files
 * with an in-memory overlay, and runs the modal prompts that ask for them. A prompt hands the
 * typed text to a callback, which goes to COptionsPassword or CServiceAccess; these read the
 * stored hash through CAdministratorKeys and leave the comparison to VerifyPassword. Both prompts
 * share one dialog class, and the callback's answer decides whether it closes.
 */
#include "desktop/shell/restricted_options.h"

#include <sodium.h>
#include <unistd.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <string>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/shell/option_keys.h"

namespace {
const CStr kPrivate(u"private");
const CStr kOptionsKey(u"OptionPresentationPassword");
const CStr kServiceKey(u"ServiceAccessCode");
// The hash of the service code the program has always used; a site sets its own in the
// system-wide settings file.
const char kDefaultServiceHash[] =
    "$argon2id$v=19$m=65536,t=2,p=1$GLfFOgtHx6wrLe6DxBA74w$"
    "TcUthmgCE+7FInVLvutts9RMLRiO+6+dGdR8FTjE+dc";
constexpr int kMessageWrongPassword = 1980;

bool SodiumReady() {
    // The static runs sodium_init once, on the first call, and keeps the outcome, so a failure
    // lasts as long as the process. The library answers 1 when it was already initialised, hence 0
    // and 1 both count as ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}
}  // namespace

CStr HashPassword(const CStr& text) {
    if (!SodiumReady()) {
        return CStr();
    }
    const std::string utf8 = text.ToUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The call draws a fresh salt and writes it into the result with the cost limits. Hashing one
    // text twice gives different strings, so a check must go through VerifyPassword, not compare
    // two hashes.
    if (crypto_pwhash_str(out, utf8.data(), utf8.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        return CStr();
    }
    return CStr::FromUtf8(out);
}

bool VerifyPassword(const CStr& stored, const CStr& typed) {
    const std::string hash = stored.ToUtf8();
    // A hash made by libsodium fits crypto_pwhash_STRBYTES with its closing zero, so a stored
    // value of that size or longer cannot be one.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES || !SodiumReady()) {
        return false;
    }
    const std::string utf8 = typed.ToUtf8();
    return crypto_pwhash_str_verify(hash.c_str(), utf8.data(), utf8.size()) == 0;
}

std::vector<CStr> CAdministratorKeys::Files() const {
    return m_files ? *m_files : GetSystemSettingsFiles();
}

CStr CAdministratorKeys::Read(const CStr& key, const CStr& def) const {
    // A session value wins over the files, so a change that no file could take still has effect at
    // once.
    if (auto it = m_session.find(key.ToUtf8()); it != m_session.end()) {
        return it->second;
    }
    // No value read from a file can hold a line break.
    const CStr absent(u"\n");
    // The line break tells a missing key from an empty one: when the first file holds the key
    // empty and the second holds a value, the answer is empty and the second is not read.
    for (const CStr& path : Files()) {
        CStr value;
        CProfileFile(path).ReadString(kPrivate, key, value, 200, absent);
        if (value.Text() != absent.Text()) {
            return value;
        }
    }
    return def;
}

bool CAdministratorKeys::Write(const CStr& key, const CStr& value) {
    for (const CStr& path : Files()) {
        // A file that does not exist fails this test too and is passed over, not created.
        if (access(path.ToUtf8().c_str(), W_OK) != 0) {
            continue;
        }
        // A write that fails after the access test ends the search: neither a later file nor the
        // session gets the value.
        if (!CProfileFile(path).WriteString(kPrivate, key, value)) {
            return false;
        }
        // Read looks in the session first, so an older value left there would hide the one just
        // written.
        m_session.erase(key.ToUtf8());
        return true;
    }
    m_session[key.ToUtf8()] = value;
    return true;
}

CAdministratorKeys& AdministratorKeys() {
    static CAdministratorKeys keys;
    return keys;
}

bool COptionsPassword::IsSet() const {
    return !m_settings.Read(kOptionsKey).ToUtf8().empty();
}

bool COptionsPassword::Apply(EMode mode, const CStr& entered) {
    if (mode == kCheck) {
        const CStr stored = m_settings.Read(kOptionsKey);
        if (!VerifyPassword(stored, entered)) {
            CLogMessage().ShowWarningId(kMessageWrongPassword);
            return false;
        }
        return true;
    }
    if (entered.ToUtf8().empty()) {
        CLogMessage().ShowWarningId(kMessageWrongPassword);
        return false;
    }
    const CStr hash = HashPassword(entered);
    // An empty hash means hashing failed. Stored, it would read back as no password set, so the
    // old value is kept instead.
    return !hash.ToUtf8().empty() && m_settings.Write(kOptionsKey, hash);
}

CStr CServiceAccess::StoredHash() const {
    // The default applies only when the key is absent everywhere. A key present but empty gives an
    // empty hash, and Check then refuses every entry.
    return m_settings.Read(kServiceKey, CStr::FromUtf8(kDefaultServiceHash));
}

namespace {
// A labelled password entry of at most 32 characters with OK and Cancel; `control` is the
// entry's control id.
class CPasswordDialog : public QDialog {
public:
    CPasswordDialog(QWidget* parent, const QString& caption, const QString& label, int control,
                    std::function<bool(const CStr&)> ok, bool keepOpen)
        : QDialog(parent), m_ok(std::move(ok)), m_keepOpen(keepOpen) {
        setWindowTitle(caption);
        auto* layout = new QVBoxLayout(this);
        auto* text = new QLabel(label, this);
        text->setObjectName(QStringLiteral("label%1").arg(control));
        m_edit = new QLineEdit(this);
        m_edit->setObjectName(QStringLiteral("ctl%1").arg(control));
        m_edit->setEchoMode(QLineEdit::Password);
        m_edit->setMaxLength(32);
        // Screen readers get the label without its mnemonic and colon: "&New password:" becomes
        // "New password".
        m_edit->setAccessibleName(QString(label).remove('&').remove(':'));
        text->setBuddy(m_edit);
        layout->addWidget(text);
        layout->addWidget(m_edit);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &CPasswordDialog::OnOk);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }

private:
    void OnOk() {
        const CStr text = CStr::FromQString(m_edit->text());
        // The text is already copied out, so the field can be emptied before the callback runs; a
        // prompt that stays open starts blank.
        m_edit->clear();
        if (m_ok(text)) {
            accept();
        } else if (!m_keepOpen) {
            reject();
        } else {
            m_edit->setFocus();
        }
    }
    std::function<bool(const CStr&)> m_ok;
    bool m_keepOpen;
    QLineEdit* m_edit;
};
}  // namespace

bool RunOptionsPasswordDialog(QWidget* parent, CAdministratorKeys& settings,
                              COptionsPassword::EMode mode) {
    // Declared before the dialog because the callback holds it by reference while exec runs.
    COptionsPassword password(settings);
    // The last argument, false, allows one try: a refused entry closes the prompt as Cancel would.
    CPasswordDialog dialog(
        parent, QStringLiteral("Options Password"),
        mode == COptionsPassword::kSet ? QStringLiteral("&New password:")
                                       : QStringLiteral("&Password:"),
        kCtlOptionsPassword, [&](const CStr& text) { return password.Apply(mode, text); }, false);
    return dialog.exec() == QDialog::Accepted;
}

bool RunServiceModePromptDialog(QWidget* parent, const CAdministratorKeys& settings,
                                const CStr& caption) {
    if (IsOptionKeySet(kOptionServiceNoPrompt) || IsOptionKeySet(kOptionServiceAtSetup)) {
        return true;
    }
    CServiceAccess access(settings);
    CPasswordDialog dialog(
        parent, caption.ToQString(), QStringLiteral("Service &access code:"), kCtlServiceAccessCode,
        [&](const CStr& text) {
            if (access.Check(text)) {
                return true;
            }
            CLogMessage().ShowWarningId(kMessageWrongPassword);
            return false;
        },
        true);
    return dialog.exec() == QDialog::Accepted;
}
