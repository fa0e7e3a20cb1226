// The application log and the messages shown to the user. Every message is written with a time
// stamp to the log file beside the program ("<program>.LOG", UTF-16LE with its byte-order mark)
// and then shown according to its kind by the message sink: the program's dialogs, or a scripted
// answerer in tests. Messages raised before the log opens are queued and replayed when it does.
#pragma once

#include <cstdint>
#include <deque>
#include <fstream>
#include <memory>
#include <vector>

#include "desktop/core/str.h"

// Message kinds.
enum EMessageKind : int32_t {
    kMsgLogOnly = 0,
    kMsgNoteOnce = 1,
    kMsgNote = 2,
    kMsgWarning = 3,
    kMsgYesNo = 4,
    kMsgYesNoCancel = 5,
    kMsgOkCancel = 6,
};

// Answers.
enum EMessageAnswer : int32_t { kAnsYes = 0, kAnsOk = 0, kAnsNo = 1, kAnsCancel = 2, kAnsNone = 3 };

// The answer a message of this kind takes when nobody can be asked: never Yes on the user's behalf.
int32_t SafeAnswer(int32_t kind);

// What shows messages to the user. The program installs its dialogs; tests install a scripted
// answerer. A sink that cannot show a question (a box already open, no window) must answer
// SafeAnswer(kind), not Yes.
class CMessageSink {
public:
    virtual ~CMessageSink() = default;
    // A logged line, for the log window.
    virtual void AddLine(const CStr& line) { (void)line; }
    virtual void ShowLogWindow(bool show) { (void)show; }
    // Shows a message of kind 1-6; answers 0 Yes/OK, 1 No, 2 Cancel.
    virtual int32_t ShowMessage(const CStr& text, int32_t kind, void* parent, bool noteLayout) = 0;
    // Replaces the text of an open note showing `text`.
    virtual bool UpdateNote(const CStr& text, const CStr& newText) {
        (void)text;
        (void)newText;
        return false;
    }
};

// Installs the sink (none: questions take their safe answer and are logged as unanswered).
void SetMessageSink(std::shared_ptr<CMessageSink> sink);
std::shared_ptr<CMessageSink> GetMessageSink();

// A sink for tests: records every message and answers from a script.
class CScriptedMessageSink : public CMessageSink {
public:
    struct SAsked {
        CStr text;
        int32_t kind;
        bool noteLayout;
    };
    // Answers given in order to questions (kinds 4-6); when the script runs out, SafeAnswer.
    void Script(std::vector<int32_t> answers) { m_answers.assign(answers.begin(), answers.end()); }
    int32_t ShowMessage(const CStr& text, int32_t kind, void* parent, bool noteLayout) override;
    void AddLine(const CStr& line) override { m_lines.push_back(line); }
    void ShowLogWindow(bool show) override { m_windowShown = show; }

    std::vector<SAsked> m_asked;
    std::vector<CStr> m_lines;
    bool m_windowShown = false;

private:
    std::deque<int32_t> m_answers;
};

// The log window interface: keeps the size limit read from the settings file and the lines that
// arrive before a window exists.
class CLogUIInterface {
public:
    virtual ~CLogUIInterface() = default;
    virtual CStr GetLogFileSpec() const = 0;
    virtual uint32_t GetLogSizeLimit() const = 0;
    virtual void AddLine(const CStr& line) = 0;
    virtual void Show(bool show) = 0;
    virtual int32_t ShowMessage(const CStr& text, int32_t kind, void* parent, bool noteLayout) = 0;
    virtual bool UpdateNote(const CStr& text, const CStr& newText) = 0;
};

class CLogUI : public CLogUIInterface {
public:
    // Reads "LogSize" (kilobytes, default 400, at least 400) from section "public" of the settings.
    CLogUI(const CStr& logFile, const CStr& settingsFile);
    CStr GetLogFileSpec() const override { return m_logFile; }
    uint32_t GetLogSizeLimit() const override { return m_limit; }
    void AddLine(const CStr& line) override;
    void Show(bool show) override;
    int32_t ShowMessage(const CStr& text, int32_t kind, void* parent, bool noteLayout) override;
    bool UpdateNote(const CStr& text, const CStr& newText) override;
    // Lines kept while no sink shows them (at most 100, the oldest dropped).
    const std::deque<CStr>& PendingLines() const { return m_pendingLines; }

    static constexpr size_t kMaxPendingLines = 100;

private:
    void FlushPending(CMessageSink& sink);

    CStr m_logFile;
    uint32_t m_limit;
    std::deque<CStr> m_pendingLines;
};

class CLogger {
public:
    static CLogger& Instance();

    // Makes the interface and opens the file beside the program; true when the file is ready.
    bool Open();
    // Opens, converts and cuts back the file: 0 or the errno of the failing open.
    int OpenFile();
    void WriteLine(const CStr& text);
    int32_t Message(const CStr& text, int32_t kind, void* parent, bool noteLayout);
    CStr GetLogFileSpec() const;
    bool IsReady() const { return m_ready; }
    CLogUIInterface* Interface() const { return m_interface.get(); }
    size_t PendingCount() const { return m_pending.size(); }

    // Program end (and between tests): empties the queue, deletes the interface, closes the file.
    void Shutdown();

    // Bytes past the limit that the file may grow before it is cut back.
    static constexpr uint32_t kCutSlack = 50000;

private:
    CLogger() = default;
    int CutBack(uint64_t size, uint32_t limit);

    std::fstream m_file;
    bool m_ready = false;
    std::unique_ptr<CLogUIInterface> m_interface;
    struct SPending {
        CStr text;
        int32_t kind;
    };
    std::vector<SPending> m_pending;
};

class CLogMessage {
public:
    CLogMessage() = default;

    void Log(const CStr& text);
    void ShowWarning(const CStr& text, void* parent = nullptr);
    void ShowWarningId(unsigned int id, void* parent = nullptr);
    void PostNote(const CStr& text, bool layout = true);
    void PostNoteId(unsigned int id, bool layout = true);
    void PostNoteOnce(const CStr& text, bool layout = true);
    void PostNoteOnceId(unsigned int id, bool layout = true);
    void AskYesNo(const CStr& text, void* parent = nullptr);
    void AskYesNoId(unsigned int id, void* parent = nullptr);
    void AskYesNoCancel(const CStr& text, void* parent = nullptr);
    void AskYesNoCancelId(unsigned int id, void* parent = nullptr);
    void AskOkCancel(const CStr& text, void* parent = nullptr);
    // Error numbers below 1000 are errno values; from 1000 up the program's own file errors.
    void ShowFileError(int errorNumber, const CStr& filePath);
    // Logs a failed socket call by its operation number; answers 0, or an unknown operation number.
    int32_t LogSystemError(int32_t code, int32_t operation);

    bool IsYes() const { return m_answer == kAnsYes; }
    bool IsNo() const { return m_answer == kAnsNo; }
    bool IsCancel() const { return m_answer == kAnsCancel; }
    int32_t Answer() const { return m_answer; }

    static bool OpenLog() { return CLogger::Instance().Open(); }
    static bool IsLogReady() { return CLogger::Instance().IsReady(); }
    static void ShowLogWindow(bool show);
    static CStr GetLogFileSpec() { return CLogger::Instance().GetLogFileSpec(); }

private:
    // Trims the text; an empty one is dropped unless `evenIfEmpty` (texts loaded by identifier).
    int32_t Send(const CStr& text, int32_t kind, void* parent, bool layout, bool evenIfEmpty);

    int32_t m_answer = kAnsNone;
};

// The system's text for an error code, as string 3151 with the code and the text; empty when the
// system has no text for it. Socket error codes use their Windows numbers (10035 would block).
CStr GetSystemErrorText(int32_t code);
CStr GetSocketErrorText(int32_t code);

// Restart registration: while held, the program is started again when the user logs in (an XDG
// autostart entry stands in for the RunOnce value).
void AcquireRunOnce();
void ReleaseRunOnce();
bool IsRunOnceHeld();
// How many holders the registration has now.
int32_t GetRunOnceHolds();
// Holds the restart registration for as long as it lives: every acquire has its release, on
// every way out of the operation that wants the restart.
class CRunOnceHold {
public:
    CRunOnceHold() { AcquireRunOnce(); }
    ~CRunOnceHold() { ReleaseRunOnce(); }
    CRunOnceHold(const CRunOnceHold&) = delete;
    CRunOnceHold& operator=(const CRunOnceHold&) = delete;
};
void SetRunOnceValue();
void DeleteRunOnceValue();
void FreeRunOnceState();
// Path of the autostart entry that stands in for the RunOnce value.
CStr GetRunOnceEntryPath();
