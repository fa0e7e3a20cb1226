#pragma once
// What the form framework needs from the program around it: texts by message id, the user
// message sink (warnings and questions), a few user settings and the program's option flags.
// The shell wires these to the application log and the settings file; tests script them.
#include <QString>
#include <functional>
#include <initializer_list>

class QWidget;

// The language-table text of a message id; a missing text shows the way core shows it everywhere
// ("[text <id>]").
QString UiText(int id);
// The text of a message id with its placeholders (%s, %d, %1% ...) filled in order; surplus or
// missing arguments are ignored.
QString UiFormat(int id, std::initializer_list<QString> args);
QString UiFormatText(const QString& format, std::initializer_list<QString> args);

enum class EUiAnswer { None, Ok, Yes, No, Cancel };

// Warnings and questions of the framework. They go through the application log (CLogMessage),
// which writes them to the log file and shows them through core's message sink (the shell installs
// the Qt one; tests install core's CScriptedMessageSink). `text` is the message's filled-in text;
// an empty text shows the id's own text.
class CUiMessages {
public:
    void ShowWarning(int messageId, const QString& text, QWidget* owner);
    EUiAnswer AskYesNo(int messageId, const QString& text, QWidget* owner);
    EUiAnswer AskYesNoCancel(int messageId, const QString& text, QWidget* owner);
};
CUiMessages& UiMessages();

// Settings the framework reads; the shell fills them from the settings file and the file
// subsystem at start-up.
struct SUiSettings {
    int logDlgSizeError = 0;    // "LogDlgSizeError", section "private"
    bool restrictUser = false;  // "RestrictUser"
    int userType = 0;           // "UserType": 1 opens the advanced form
    bool alwaysOpenEditView = false;
    bool optionFlag8 = false;  // account mode option flag
    bool restrictedAccount = false;
    int accountMode = 0;
    QString userDisplayName;
    QString programFolder;  // where "FieldSizes.txt" is written
};
SUiSettings& UiSettings();

// Posts a menu command to the main window (menu buttons); the shell installs the poster.
void SetUiCommandPoster(std::function<void(int)> poster);
void UiPostCommand(int commandId);
