// How the record store speaks to the user: file error boxes, warnings, notes, questions and log
// lines. The program routes them into its application log; tests install a sink that records
// what was said and scripts the answers.
#pragma once

#include "desktop/core/str.h"

class IRecordsMessageSink {
public:
    virtual ~IRecordsMessageSink() = default;
    // A line for the application log only.
    virtual void Log(const CStr& text) = 0;
    // The file error box: codes below 1000 are system error numbers, from 1000 on the
    // program's own codes.
    virtual int ShowFileError(int code, const CStr& path) = 0;
    virtual void ShowWarning(const CStr& text) = 0;
    // A note shown once: a second post of the same text while it is shown is dropped.
    virtual void PostNoteOnce(const CStr& text) = 0;
    // A Yes/No question; answers 0 for Yes, 1 for No.
    virtual int AskYesNo(const CStr& text) = 0;
};

namespace RecordsLog {
// The sink in use; null restores the default, the application log (CLogMessage), whose message
// sink shows the boxes and never answers Yes on the user's behalf.
IRecordsMessageSink* SetSink(IRecordsMessageSink* sink);
IRecordsMessageSink& Sink();

void Log(const CStr& text);
int ShowFileError(int code, const CStr& path);
void ShowWarning(const CStr& text);
void ShowWarningId(unsigned id);
void PostNoteOnce(const CStr& text);
int AskYesNoId(unsigned id);

// The text of a system error number.
CStr ErrorText(int code);

// While it exists, file errors are not shown: a file read for a listing the user did not ask
// about (the folder's files behind a drop-down list) is no reason for a message box. The file
// tells its fault when the user opens it. Everything else still reaches the sink in use.
class CQuietFileErrors : public IRecordsMessageSink {
public:
    CQuietFileErrors();
    ~CQuietFileErrors() override;
    CQuietFileErrors(const CQuietFileErrors&) = delete;
    CQuietFileErrors& operator=(const CQuietFileErrors&) = delete;

    void Log(const CStr& text) override { m_previous->Log(text); }
    int ShowFileError(int, const CStr&) override { return 0; }
    void ShowWarning(const CStr& text) override { m_previous->ShowWarning(text); }
    void PostNoteOnce(const CStr& text) override { m_previous->PostNoteOnce(text); }
    int AskYesNo(const CStr& text) override { return m_previous->AskYesNo(text); }

private:
    IRecordsMessageSink* m_previous;
};
}  // namespace RecordsLog

// Program error codes of file operations (codes below 1000 are system error numbers).
enum ERecordsFileError : int {
    kFileErrNotFound = 2,
    kFileErrReadOnly = 13,
    kFileErrRefused = 1000,
    kFileErrNoBlock = 1001,
    kFileErrSeek = 1002,
    kFileErrBlockMismatch = 1003,
    kFileErrHubRefused = 1004,
    kFileErrBadHeader = 1005,
    kFileErrSizeMismatch = 1006,
    kFileErrCopyTemporary = 1009,
    // A record id could not be entered because every directory slot is in use.
    kFileErrDirectoryFull = 1010,
    // Another program writes the file, or changed it since this program read its directory.
    kFileErrLocked = 1011,
    // The block reaches beyond the end of the file, or claims more than it can hold.
    kFileErrDamaged = 1012,
    // A record was to be stored under an id no record may have (0, or a segment's).
    kFileErrBadRecordId = 1013,
};
