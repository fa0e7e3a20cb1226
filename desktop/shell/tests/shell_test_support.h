// Shared fixtures of the shell's tests: the Qt application, a scratch folder and a message sink
// that records what the user would have been told.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "desktop/core/log.h"
#include "desktop/core/str.h"
#include "desktop/core/tests/saved_env.h"

class CTimeManualClock;

QApplication& TestApp();
void Pump();

class QFileDialog;
// As a user in the file dialog: types `text` (a name, a path, or several quoted names) into its
// name field over what the dialog proposed and presses its Open or Save button. selectFile() is
// no stand-in: the dialog leaves its name field alone while that field has the focus, which it
// gains when the window is activated, so on a busy machine the proposed name stayed and was
// taken. False when the name field or the button is missing or the button is disabled.
bool TypeInFileDialog(QFileDialog* dialog, const QString& text);

// The environment of the program started as a process of its own: offscreen, without the
// user's home, and with the system's font configuration library's own leak left out of the leak
// check (it parses its configuration with buffers it never frees once a path, such as the config
// folder of a test in a deep temporary folder, passes 64 bytes).
QProcessEnvironment ProgramProcessEnvironment();

// The analyzer's application image: its version text where the u32 at 8 says.
inline QByteArray MakeImage() {
    QByteArray image(40000, '\0');
    for (int i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    const uint32_t versionAt = 0x3E00100;
    for (int i = 0; i < 4; ++i) image[8 + i] = static_cast<char>((versionAt >> (8 * i)) & 0xFF);
    image.replace(0x100, 32, QByteArray(32, '\0'));
    image.replace(0x100, 7, QByteArray("App 1.0"));
    return image;
}

class CScratch {
public:
    CScratch();
    ~CScratch();
    CScratch(const CScratch&) = delete;
    CScratch& operator=(const CScratch&) = delete;
    const QString& Path() const { return m_path; }
    QString File(const QString& name) const { return m_path + '/' + name; }
    CStr FileSpec(const QString& name) const { return CStr::FromQString(File(name)); }

private:
    QString m_path;
};

// Opens the application log in a folder of its own and installs a scripted sink, for the life
// of the object.
class CSinkScope {
public:
    CSinkScope();
    ~CSinkScope();
    CScriptedMessageSink& Sink() { return *m_sink; }

private:
    CScratch m_dir;
    CStr m_oldProgram;
    std::shared_ptr<CScriptedMessageSink> m_sink;
    std::shared_ptr<CMessageSink> m_old;
};

// Installs the demonstration analyzer as unit 1 of the home: the controller's application image in
// Hardware and the unit's section (with `extra` lines, "Key=Value\n" each) in the settings file.
void InstallDemoAnalyzer(const CScratch& home, const QString& settingsFile,
                         const QByteArray& extra = {});

// For its life, the restart registration and the analyzers' tokens stay in the scratch folder;
// the per-user folder the test program had is put back after.
class CUserFoldersIn {
public:
    explicit CUserFoldersIn(const CScratch& home);
    ~CUserFoldersIn();
    CUserFoldersIn(const CUserFoldersIn&) = delete;
    CUserFoldersIn& operator=(const CUserFoldersIn&) = delete;

private:
    SSavedEnv m_config;
};

// The demonstration analyzer installed in the home (as above) with the user's folders in it.
class CDemoAnalyzerHome : public CUserFoldersIn {
public:
    CDemoAnalyzerHome(const CScratch& home, const QString& settingsFile,
                      const QByteArray& extra = {})
        : CUserFoldersIn(home) {
        InstallDemoAnalyzer(home, settingsFile, extra);
    }
};

// Runs the program's timers and event loop on the test's clock, 100 ms a step, until `done` or
// `steps` steps have passed; `each` sees every step.
bool RunOnClock(CTimeManualClock& clock, const std::function<bool()>& done, int steps = 300,
                const std::function<void()>& each = {});
