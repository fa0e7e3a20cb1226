/*
 * Passes the record store's messages to one replaceable sink. g_sink is never null, because
 * SetSink turns null into g_default, so the forwarding functions call it without a test. The sink
 * is held by bare pointer and has to outlive its time in use.
 */
#include "desktop/records/records_log.h"

#include <cstring>

#include "desktop/core/log.h"

namespace {

// The program's application log and message boxes.
class CAppLogSink : public IRecordsMessageSink {
public:
    void Log(const CStr& text) override { CLogMessage().Log(text); }
    int ShowFileError(int code, const CStr& path) override {
        CLogMessage().ShowFileError(code, path);
        return 0;
    }
    void ShowWarning(const CStr& text) override { CLogMessage().ShowWarning(text); }
    void PostNoteOnce(const CStr& text) override { CLogMessage().PostNoteOnce(text); }
    int AskYesNo(const CStr& text) override {
        CLogMessage m;
        m.AskYesNo(text);
        // The answer is kept in the message object, so the same one that asked must be read.
        return m.IsYes() ? 0 : 1;
    }
};

CAppLogSink g_default;
IRecordsMessageSink* g_sink = &g_default;

}  // namespace

namespace RecordsLog {

IRecordsMessageSink* SetSink(IRecordsMessageSink* sink) {
    IRecordsMessageSink* old = g_sink;
    g_sink = sink ? sink : &g_default;
    return old;
}

IRecordsMessageSink& Sink() {
    return *g_sink;
}

void Log(const CStr& text) {
    g_sink->Log(text);
}
int ShowFileError(int code, const CStr& path) {
    return g_sink->ShowFileError(code, path);
}
void ShowWarning(const CStr& text) {
    g_sink->ShowWarning(text);
}
void ShowWarningId(unsigned id) {
    g_sink->ShowWarning(CStr::CStrFromResource(id));
}
void PostNoteOnce(const CStr& text) {
    g_sink->PostNoteOnce(text);
}
int AskYesNoId(unsigned id) {
    return g_sink->AskYesNo(CStr::CStrFromResource(id));
}

CStr ErrorText(int code) {
    return CStr::FromUtf8(std::strerror(code));
}

// Sink() is read before the body installs this object; read afterwards, it would make the object
// forward to itself without end.
CQuietFileErrors::CQuietFileErrors() : m_previous(&Sink()) {
    SetSink(this);
}

// Nested objects must go in reverse order of creation, or a destroyed one could be put back in
// use.
CQuietFileErrors::~CQuietFileErrors() {
    SetSink(m_previous);
}

}  // namespace RecordsLog
