/*
 * Writes the program's messages to a size-limited UTF-16 log, hands them to a message sink for
 * display, and keeps a desktop entry that starts the program at login. CLogMessage passes texts to
 * the single CLogger, which writes the line first and then lets CLogUI show it or ask the
 * question. Messages sent before CLogger::Open are stored and replayed once the file is ready.
 * When no sink is set, questions get a refusing answer and lines wait in a bounded list. The login
 * entry exists while its hold count is above zero, with count, arguments and key shared under one
 * mutex.
 */
#include "desktop/core/log.h"
#include "desktop/core/restart_registration.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string_view>

#include <QCryptographicHash>

#include "desktop/core/app_paths.h"
#include "desktop/core/datetime.h"
#include "desktop/core/profile.h"

namespace fs = std::filesystem;

namespace {

std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<CMessageSink>& SinkSlot() {
    static std::shared_ptr<CMessageSink> sink;
    return sink;
}

// An answer a sink gave that the kind does not offer is taken as the safe one.
int32_t CheckedAnswer(int32_t kind, int32_t answer) {
    switch (kind) {
        case kMsgYesNo:
            return (answer == kAnsYes || answer == kAnsNo) ? answer : SafeAnswer(kind);
        case kMsgYesNoCancel:
            return (answer >= kAnsYes && answer <= kAnsCancel) ? answer : SafeAnswer(kind);
        case kMsgOkCancel:
            return (answer == kAnsOk || answer == kAnsCancel) ? answer : SafeAnswer(kind);
        default:
            return 0;
    }
}

// The position is the operation number that LogSystemError receives, so the order must stay: 0 is
// Accept, 3 is Connect, 6 is Recv.
const char16_t* const kSocketOperations[] = {
    u"Accept",     u"Bind",   u"CloseSocket", u"Connect",        u"IoctlSocket",
    u"Listen",     u"Recv",   u"Send",        u"SendTo",         u"GetSockOpt",
    u"SetSockOpt", u"Socket", u"WSAStartup",  u"WSAAsyncSelect", u"WSACleanup"};

// Writes the low byte first whatever the machine's byte order. The mark 0xFEFF thus becomes the
// bytes FF FE, which OpenFile looks for in an existing log.
void PutUnit(std::ostream& out, char16_t c) {
    char b[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    out.write(b, 2);
}

// Streams need not set errno when they fail. Callers set it to 0 before opening, so an old error
// is not reported and a failure without a number still gets a nonzero code.
int ErrnoOr(int fallback) {
    return errno ? errno : fallback;
}

constexpr uint32_t kMinLogKb = 400;
// Largest limit whose byte count still fits the 32-bit limit.
constexpr uint32_t kMaxLogKb = 4u * 1024 * 1024 - 1;

}  // namespace

// The refusing choice for a question and 0 for a plain message. It stands in wherever no valid
// answer can be had: no logger interface yet, no sink, a sink's unsuitable answer, or a script
// that has run out.
int32_t SafeAnswer(int32_t kind) {
    if (kind == kMsgYesNo) return kAnsNo;
    if (kind == kMsgYesNoCancel || kind == kMsgOkCancel) return kAnsCancel;
    return 0;
}

void SetMessageSink(std::shared_ptr<CMessageSink> sink) {
    std::lock_guard lock(SinkMutex());
    SinkSlot() = std::move(sink);
}

// Returns a shared pointer, so the sink stays alive for the caller even if SetMessageSink replaces
// it meanwhile. The lock is released before the sink is called, so a sink may itself use these two
// functions.
std::shared_ptr<CMessageSink> GetMessageSink() {
    std::lock_guard lock(SinkMutex());
    return SinkSlot();
}

// Records every message, but only questions use up an answer from the script. The range test
// relies on the question kinds being numbered in one run from kMsgYesNo to kMsgOkCancel. An answer
// is returned as scripted; CLogUI checks whether it suits the kind.
int32_t CScriptedMessageSink::ShowMessage(const CStr& text, int32_t kind, void*, bool noteLayout) {
    m_asked.push_back({text, kind, noteLayout});
    if (kind < kMsgYesNo || kind > kMsgOkCancel) return 0;
    if (m_answers.empty()) return SafeAnswer(kind);
    int32_t a = m_answers.front();
    m_answers.pop_front();
    return a;
}

// ---- CLogUI ----

CLogUI::CLogUI(const CStr& logFile, const CStr& settingsFile) : m_logFile(logFile) {
    int32_t kb = 0;
    CProfileFile(settingsFile).ReadIntIn(CProfileFile::kPublic, CStr(u"LogSize"), kb, 400);
    // A negative or huge size would wrap the byte count; it is held within what 32 bits can count.
    uint32_t k = kb < 0 ? kMinLogKb : static_cast<uint32_t>(kb);
    k = std::clamp(k, kMinLogKb, kMaxLogKb);
    // The smallest limit is 400 * 1024 = 409600 bytes. The largest is 4194303 * 1024 = 4294966272;
    // one more kilobyte would be 2^32 and wrap to 0.
    m_limit = k * 1024u;
}

// Hands over waiting lines oldest first. AddLine and Show call it before their own work, so the
// sink receives lines in the order they were logged.
void CLogUI::FlushPending(CMessageSink& sink) {
    while (!m_pendingLines.empty()) {
        sink.AddLine(m_pendingLines.front());
        m_pendingLines.pop_front();
    }
}

void CLogUI::AddLine(const CStr& line) {
    if (auto sink = GetMessageSink()) {
        FlushPending(*sink);
        sink->AddLine(line);
        return;
    }
    // Without a sink the line waits for the next one. Past kMaxPendingLines the oldest lines are
    // dropped, which bounds the memory; the log file is written separately and is not affected.
    m_pendingLines.push_back(line);
    while (m_pendingLines.size() > kMaxPendingLines) m_pendingLines.pop_front();
}

void CLogUI::Show(bool show) {
    if (auto sink = GetMessageSink()) {
        FlushPending(*sink);
        sink->ShowLogWindow(show);
    }
}

int32_t CLogUI::ShowMessage(const CStr& text, int32_t kind, void* parent, bool noteLayout) {
    // A log-only message has already been written by CLogger::Message and must not reach the sink
    // as something to show.
    if (kind == kMsgLogOnly) return 0;
    if (auto sink = GetMessageSink())
        return CheckedAnswer(kind, sink->ShowMessage(text, kind, parent, noteLayout));
    if (kind >= kMsgYesNo && kind <= kMsgOkCancel) {
        // Nobody can be asked: the question takes its safe answer, and the log says so.
        CLogger::Instance().WriteLine(kind == kMsgYesNo ? CStr(u"(not shown: answered No)")
                                                        : CStr(u"(not shown: answered Cancel)"));
        return SafeAnswer(kind);
    }
    return 0;
}

bool CLogUI::UpdateNote(const CStr& text, const CStr& newText) {
    auto sink = GetMessageSink();
    return sink && sink->UpdateNote(text, newText);
}

// ---- CLogger ----

CLogger& CLogger::Instance() {
    static CLogger logger;
    return logger;
}

// The log and settings paths are the program's own path with another extension. The interface must
// exist before OpenFile, which takes the path and size limit from it. Success is judged by
// m_ready, because OpenFile can also return 0 without having opened anything.
bool CLogger::Open() {
    CStr program = GetProgramFilePath();
    CStr logFile = ReplaceExtension(program, CStr(u"LOG"));
    CStr settings = ReplaceExtension(program, CStr(u"INI"));
    m_interface = std::make_unique<CLogUI>(logFile, settings);
    int err = OpenFile();
    if (m_ready) {
        std::vector<SPending> pending;
        // The swap empties the member, so a later Open does not replay the same messages. Their
        // answers are ignored here: Message already gave its callers one when it stored the text.
        // Kinds outside 0 to 3 are only logged.
        pending.swap(m_pending);
        for (const SPending& p : pending)
            Message(p.text, (p.kind >= 0 && p.kind <= 3) ? p.kind : kMsgLogOnly, nullptr, true);
    } else {
        CStr text(LoadFormat(1565) % err);
        // The file is not ready here, so this line reaches only the interface's list.
        WriteLine(text);
        m_interface->ShowMessage(text, kMsgWarning, nullptr, true);
    }
    return m_ready;
}

// Opens or creates the log, turns an 8-bit log into UTF-16 and cuts an oversized one. Returns 0 or
// an errno value. m_ready stays false until the last step, so after any early return WriteLine
// leaves the file alone.
int CLogger::OpenFile() {
    m_ready = false;
    if (m_file.is_open()) m_file.close();
    if (!m_interface) return 0;
    const std::string path = m_interface->GetLogFileSpec().ToUtf8();
    const uint32_t limit = m_interface->GetLogSizeLimit();
    const auto mode = std::ios::in | std::ios::out | std::ios::binary;

    std::error_code ec;
    bool existed = fs::exists(path, ec);
    errno = 0;
    // Opening for both reading and writing fails on a file that does not exist, while adding trunc
    // creates it. An existing log must be opened without trunc or its contents would be lost.
    if (!existed) {
        m_file.open(path, mode | std::ios::trunc);
        if (!m_file.is_open()) return ErrnoOr(EIO);
        PutUnit(m_file, 0xFEFF);
    } else {
        m_file.open(path, mode);
        if (!m_file.is_open()) return ErrnoOr(EIO);
        char mark[2] = {0, 0};
        m_file.seekg(0);
        m_file.read(mark, 2);
        bool isWide = m_file.gcount() == 2 && uint8_t(mark[0]) == 0xFF && uint8_t(mark[1]) == 0xFE;
        // A file shorter than two bytes leaves the stream in a failed state, in which the reads
        // and seeks below would do nothing.
        m_file.clear();
        if (!isWide) {
            // An old log of 8-bit text: each byte becomes one code unit after the mark.
            std::string copyPath = ReplaceExtension(CStr::FromUtf8(path), CStr(u"CPY")).ToUtf8();
            errno = 0;
            std::ofstream copy(copyPath, std::ios::binary | std::ios::trunc);
            if (!copy) {
                m_file.close();
                return ErrnoOr(EIO);
            }
            PutUnit(copy, 0xFEFF);
            m_file.seekg(0);
            char buf[4096];
            // The last block is usually short and makes read report failure, so gcount decides
            // whether bytes are left. A 5000-byte file gives 4096, then 904, then 0.
            while (m_file.read(buf, sizeof buf) || m_file.gcount() > 0) {
                for (std::streamsize i = 0; i < m_file.gcount(); ++i)
                    PutUnit(copy, static_cast<uint8_t>(buf[i]));
            }
            copy.close();
            m_file.close();
            fs::remove(path, ec);
            fs::rename(copyPath, path, ec);
            errno = 0;
            m_file.open(path, mode);
            if (!m_file.is_open()) return ErrnoOr(EIO);
        }
    }
    m_file.seekp(0, std::ios::end);
    uint64_t size = static_cast<uint64_t>(m_file.tellp());
    // The slack keeps the log from being cut again at every line: a cut brings it down to the
    // limit or less, so at least kCutSlack more bytes must be written before the next one.
    if (size >= uint64_t(limit) + kCutSlack) {
        int err = CutBack(size, limit);
        if (err) return err;
    }
    m_file.seekg(0, std::ios::end);
    m_file.seekp(0, std::ios::end);
    m_ready = true;
    return 0;
}

// Keeps the newest part of the log, at most `limit` bytes, starting at a whole line. The tail goes
// to a copy that then takes the log's place, and m_file is opened again on the result. A nonzero
// return means that reopening failed.
int CLogger::CutBack(uint64_t size, uint32_t limit) {
    const std::string path = m_interface->GetLogFileSpec().ToUtf8();
    std::string copyPath = ReplaceExtension(m_interface->GetLogFileSpec(), CStr(u"CPY")).ToUtf8();
    std::ofstream copy(copyPath, std::ios::binary | std::ios::trunc);
    if (!copy) return 0;  // the file stays whole and usable
    PutUnit(copy, 0xFEFF);
    // Code units start at even offsets (after the two-byte mark); an odd start would split them.
    uint64_t from = size - limit;
    // With a size of 500001 and a limit of 409600, `from` is 90401 and moves on to 90402.
    if (from % 2) ++from;
    m_file.clear();
    m_file.seekg(static_cast<std::streamoff>(from));
    char unit[2];
    while (m_file.read(unit, 2)) {
        // Both bytes are compared because other characters share the low byte: U+010A is stored as
        // 0A 01. The partial line before this line end is dropped; if no line end follows, only
        // the mark is kept.
        if (uint8_t(unit[0]) == 0x0A && unit[1] == 0) break;
    }
    // The search may have run into the end of the file, and that state must be reset before
    // reading on.
    m_file.clear();
    char buf[8192];
    while (m_file.read(buf, sizeof buf) || m_file.gcount() > 0) copy.write(buf, m_file.gcount());
    m_file.close();
    // Flushing first lets good() cover bytes still in the buffer. Only a completely written copy
    // replaces the log; otherwise the copy is deleted and the old log is opened again uncut.
    copy.flush();
    if (copy.good()) {
        copy.close();
        std::error_code ec;
        fs::remove(path, ec);
        fs::rename(copyPath, path, ec);
    } else {
        copy.close();
        std::error_code ec;
        fs::remove(copyPath, ec);
    }
    errno = 0;
    m_file.open(path, std::ios::in | std::ios::out | std::ios::binary);
    if (!m_file.is_open()) return ErrnoOr(EIO);
    return 0;
}

// Adds the time to the text and sends the line to the interface first, so it can be seen even
// while the file is not ready. Empty texts leave no line.
void CLogger::WriteLine(const CStr& text) {
    if (text.IsEmpty()) return;
    CDateTime now;
    CStr line(MakeFormat(u"%s  %s") % now.GetDateTimeTextFixed() % text);
    if (m_interface) m_interface->AddLine(line);
    if (!m_ready) return;
    m_file.clear();
    m_file.seekp(0, std::ios::end);
    uint64_t pos = static_cast<uint64_t>(m_file.tellp());
    // The write position at the end is the file's size. OpenFile does the cutting, and if it fails
    // m_ready is false and this line is not written to the file.
    if (m_interface && pos >= uint64_t(m_interface->GetLogSizeLimit()) + kCutSlack) {
        m_file.close();
        OpenFile();
        if (!m_ready) return;
    }
    for (char16_t c : line.Text()) PutUnit(m_file, c);
    PutUnit(m_file, u'\n');
    // Flushed after each line, so the lines written so far are in the file if the program ends
    // abruptly.
    m_file.flush();
}

// The text is logged before it is shown, so a question stands in the log while it waits for its
// answer, and ahead of any note that it could not be shown. Before Open there is no interface: the
// text is stored and the caller gets the safe answer at once.
int32_t CLogger::Message(const CStr& text, int32_t kind, void* parent, bool noteLayout) {
    if (m_interface) {
        WriteLine(text);
        return m_interface->ShowMessage(text, kind, parent, noteLayout);
    }
    m_pending.push_back({text, kind});
    return SafeAnswer(kind);
}

CStr CLogger::GetLogFileSpec() const {
    return m_interface ? m_interface->GetLogFileSpec() : CStr();
}

// Returns the logger to its state before Open: later messages are stored again until the next
// Open. Clearing the stream's flags lets m_file be used again after an error.
void CLogger::Shutdown() {
    m_pending.clear();
    m_interface.reset();
    if (m_file.is_open()) m_file.close();
    m_file.clear();
    m_ready = false;
}

// ---- CLogMessage ----

int32_t CLogMessage::Send(const CStr& text, int32_t kind, void* parent, bool layout,
                          bool evenIfEmpty) {
    CStr t(text);
    t.Trim();
    // Blank texts are normally dropped here. The variants that take a string id pass evenIfEmpty,
    // so a message whose string is blank still reaches the sink, though WriteLine adds no line for
    // it.
    if (!evenIfEmpty && t.IsEmpty()) return kAnsNone;
    return CLogger::Instance().Message(t, kind, parent, layout);
}

void CLogMessage::Log(const CStr& text) {
    Send(text, kMsgLogOnly, nullptr, true, false);
}
void CLogMessage::ShowWarning(const CStr& text, void* parent) {
    Send(text, kMsgWarning, parent, true, false);
}
void CLogMessage::ShowWarningId(unsigned int id, void* parent) {
    Send(StringTable::Visible(id), kMsgWarning, parent, true, true);
}
void CLogMessage::PostNote(const CStr& text, bool layout) {
    Send(text, kMsgNote, nullptr, layout, false);
}
void CLogMessage::PostNoteId(unsigned int id, bool layout) {
    Send(StringTable::Visible(id), kMsgNote, nullptr, layout, true);
}
void CLogMessage::PostNoteOnce(const CStr& text, bool layout) {
    Send(text, kMsgNoteOnce, nullptr, layout, false);
}
void CLogMessage::PostNoteOnceId(unsigned int id, bool layout) {
    Send(StringTable::Visible(id), kMsgNoteOnce, nullptr, layout, true);
}
void CLogMessage::AskYesNo(const CStr& text, void* parent) {
    CStr t(text);
    // A blank question is not asked, and m_answer keeps its earlier value. AskYesNoCancel and
    // AskOkCancel do the same.
    if (t.Trim().IsEmpty()) return;
    m_answer = Send(t, kMsgYesNo, parent, true, false);
}
void CLogMessage::AskYesNoId(unsigned int id, void* parent) {
    m_answer = Send(StringTable::Visible(id), kMsgYesNo, parent, true, true);
}
void CLogMessage::AskYesNoCancel(const CStr& text, void* parent) {
    CStr t(text);
    if (t.Trim().IsEmpty()) return;
    m_answer = Send(t, kMsgYesNoCancel, parent, true, false);
}
void CLogMessage::AskYesNoCancelId(unsigned int id, void* parent) {
    m_answer = Send(StringTable::Visible(id), kMsgYesNoCancel, parent, true, true);
}
void CLogMessage::AskOkCancel(const CStr& text, void* parent) {
    CStr t(text);
    if (t.Trim().IsEmpty()) return;
    m_answer = Send(t, kMsgOkCancel, parent, true, false);
}

void CLogMessage::ShowFileError(int errorNumber, const CStr& filePath) {
    if (filePath.IsEmpty()) return;
    CStr errorText;
    // Codes below 1000 are errno values. Codes 1000 to 1009 map to string ids 1408 to 1417, and
    // higher ones are offset by 20000, so 1010 reads string 21010.
    if (errorNumber < 1000) {
        char buf[256];
        // This is the GNU strerror_r, which returns the text and may leave buf unused, so the
        // returned pointer is what counts.
        errorText = CStr::FromUtf8(strerror_r(errorNumber, buf, sizeof buf));
    } else if (errorNumber <= 1009) {
        errorText = StringTable::Visible(static_cast<unsigned int>(errorNumber) + 408);
    } else {
        // Codes from 1010 on (full directory, locked file, damaged block) are this program's
        // own: the ids after 1417 already hold other messages, so their texts live at 20000 + code.
        errorText = StringTable::Visible(static_cast<unsigned int>(errorNumber) + 20000);
    }
    CStr text(LoadFormat(1392) % filePath % errorNumber % errorText);
    Send(text, kMsgWarning, nullptr, true, true);
}

// Logs a failed socket call as operation name and error text: code 10054 with operation 6 gives a
// line starting with "Recv - ". Code 10035 only says that the call would block, so it is not
// logged. An operation number outside the table is returned as it came; all other paths return 0.
int32_t CLogMessage::LogSystemError(int32_t code, int32_t operation) {
    if (code == 0 || code == 10035) return 0;
    if (operation < 0 || operation >= static_cast<int32_t>(std::size(kSocketOperations)))
        return operation;
    CStr text = GetSocketErrorText(code);
    if (text.IsEmpty()) return 0;
    Log(CStr(kSocketOperations[operation]) + u" - " + text.Trim());
    return 0;
}

void CLogMessage::ShowLogWindow(bool show) {
    if (CLogUIInterface* ui = CLogger::Instance().Interface()) ui->Show(show);
}

// ---- error texts ----

namespace {

// Windows socket error numbers and the errno values that mean the same.
struct SWsaCode {
    int32_t wsa;
    int err;
};
constexpr SWsaCode kWsaCodes[] = {
    {10004, EINTR},           {10009, EBADF},        {10013, EACCES},
    {10014, EFAULT},          {10022, EINVAL},       {10024, EMFILE},
    {10035, EWOULDBLOCK},     {10036, EINPROGRESS},  {10037, EALREADY},
    {10038, ENOTSOCK},        {10039, EDESTADDRREQ}, {10040, EMSGSIZE},
    {10041, EPROTOTYPE},      {10042, ENOPROTOOPT},  {10043, EPROTONOSUPPORT},
    {10044, ESOCKTNOSUPPORT}, {10045, EOPNOTSUPP},   {10046, EPFNOSUPPORT},
    {10047, EAFNOSUPPORT},    {10048, EADDRINUSE},   {10049, EADDRNOTAVAIL},
    {10050, ENETDOWN},        {10051, ENETUNREACH},  {10052, ENETRESET},
    {10053, ECONNABORTED},    {10054, ECONNRESET},   {10055, ENOBUFS},
    {10056, EISCONN},         {10057, ENOTCONN},     {10058, ESHUTDOWN},
    {10060, ETIMEDOUT},       {10061, ECONNREFUSED}, {10064, EHOSTDOWN},
    {10065, EHOSTUNREACH},
};

}  // namespace

// Takes either an errno value, 1 to 9999, or a Windows socket number found in the table; 10004
// becomes EINTR, which is 4. Zero, negative and unlisted codes give an empty text, which
// LogSystemError takes as nothing to log.
CStr GetSystemErrorText(int32_t code) {
    int err = -1;
    if (code > 0 && code < 10000) err = code;
    for (const auto& w : kWsaCodes)
        if (w.wsa == code) err = w.err;
    if (err <= 0) return CStr();
    char buf[256];
    const char* msg = strerror_r(err, buf, sizeof buf);
    // The C library answers an unassigned number with "Unknown error" and the number. That tells
    // the user nothing, so it counts as no text.
    if (!msg || !*msg || std::strncmp(msg, "Unknown error", 13) == 0) return CStr();
    // The number shown is this system's own (errno), not the Windows socket number the links
    // report by, which would mean nothing to a user here.
    return CStr(LoadFormat(3151) % err % CStr::FromUtf8(msg));
}

CStr GetSocketErrorText(int32_t code) {
    if (code == 0 || code == 10035) return CStr();
    return GetSystemErrorText(code);
}

// ---- restart registration ----

namespace {

// Guards the count, the arguments and the entry key below. It is not recursive, so SetRunOnceValue
// and DeleteRunOnceValue, which are called with it held, must not lock it.
std::mutex& RunOnceMutex() {
    static std::mutex m;
    return m;
}
int32_t& RunOnceCount() {
    static int32_t count = 0;
    return count;
}
std::vector<std::string>& RunOnceArguments() {
    static std::vector<std::string> arguments;
    return arguments;
}
std::string& RunOnceEntryKey() {
    static std::string key;
    return key;
}

// Quoting of one argument of the Exec key of a desktop entry: in double quotes with '"', '`',
// '$' and the backslash escaped by a backslash, every backslash then doubled for the string value
// itself, and a '%' doubled (a lone one starts a field code).
std::string QuoteExec(const std::string& path) {
    std::string out = "\"";
    for (char c : path) {
        // In the file, a$b becomes a\\$b and a single backslash becomes four: three added here and
        // the character itself.
        if (c == '"' || c == '`' || c == '$') out += "\\\\";
        if (c == '\\') out += "\\\\\\";
        if (c == '%') out += '%';
        out += c;
    }
    return out + "\"";
}

}  // namespace

namespace {

// XDG_CONFIG_HOME comes first, then .config under HOME; a variable set to nothing counts as unset.
// With neither, the result is empty and callers write and delete nothing.
std::string AutostartFolder() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::string(xdg) + "/autostart";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/autostart";
    return {};
}

// Earlier versions kept one entry for every home under the program's plain name. Such an entry
// that names this program's home is this program's registration: it goes with this program's own,
// or it would start the program at every login from now on.
void DeleteSharedEntryOfThisHome() {
    const std::vector<std::string>& arguments = RunOnceArguments();
    const auto home = std::find(arguments.begin(), arguments.end(), "--home");
    // Without a key this program's own entry already has the plain name, so there is no separate
    // shared one. Without a value after --home there is nothing to compare.
    if (RunOnceEntryKey().empty() || home == arguments.end() || home + 1 == arguments.end()) return;
    const std::string folder = AutostartFolder();
    if (folder.empty()) return;
    const std::string entry = folder + "/" + GetProgramName().ToUtf8() + ".desktop";
    std::ifstream in(entry);
    // Built exactly as SetRunOnceValue writes it, with the same quoting. The closing quote keeps
    // /srv/a from matching an entry for /srv/ab.
    const std::string named = ' ' + QuoteExec("--home") + ' ' + QuoteExec(*(home + 1));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Exec=", 0) != 0) continue;
        const size_t at = line.find(named);
        // The first Exec line decides: if it names another home, the entry belongs to that one and
        // stays.
        if (at == std::string::npos) return;
        const size_t end = at + named.size();
        if (end != line.size() && line[end] != ' ') return;
        in.close();
        std::error_code ec;
        fs::remove(entry, ec);
        return;
    }
}

}  // namespace

CStr GetRunOnceEntryPath() {
    const std::string base = AutostartFolder();
    if (base.empty()) return CStr();
    std::string name = GetProgramName().ToUtf8();
    // The same key gives the same name each time, so the entry can be found again for deletion. Of
    // the 64 hex digits of the SHA-256 digest, the first 16 are used.
    if (!RunOnceEntryKey().empty()) {
        // A digest keeps the name short and free of the path's slashes whatever the home.
        name += '-' + QCryptographicHash::hash(QByteArray::fromStdString(RunOnceEntryKey()),
                                               QCryptographicHash::Sha256)
                          .toHex()
                          .left(16)
                          .toStdString();
    }
    return CStr::FromUtf8(base + "/" + name + ".desktop");
}

void SetRunOnceEntryKey(const std::string& key) {
    std::lock_guard lock(RunOnceMutex());
    if (key == RunOnceEntryKey()) return;
    const bool held = RunOnceCount() > 0;
    // The entry's path depends on the key, so the old file must be deleted before the key changes
    // and the new one written after.
    if (held) DeleteRunOnceValue();
    RunOnceEntryKey() = key;
    if (held) SetRunOnceValue();
}

// Linux adds " (deleted)" to the link of a running program whose file was removed or replaced.
// Without the ending, /opt/app (deleted) becomes /opt/app again, the path a replacement would
// have. A link made of the ending alone is kept as it is.
std::string RunOnceProgramOfLink(const std::string& link) {
    static constexpr std::string_view kDeleted = " (deleted)";
    if (link.size() > kDeleted.size() &&
        link.compare(link.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
        return link.substr(0, link.size() - kDeleted.size());
    return link;
}

std::string GetRunOnceProgram() {
    char buf[4096];
    // readlink does not end the text with a null, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) return RunOnceProgramOfLink(std::string(buf, static_cast<size_t>(n)));
    return GetProgramFilePath().ToUtf8();
}

void SetRunOnceArguments(std::vector<std::string> arguments) {
    std::lock_guard lock(RunOnceMutex());
    RunOnceArguments() = std::move(arguments);
    // An entry already written follows (a run may be open while the home is set again).
    if (RunOnceCount() > 0) SetRunOnceValue();
}

// Writes the whole entry anew, replacing an older one. Failures are silent: if there is no folder
// or the file cannot be opened, the hold count still stands but no entry is written.
void SetRunOnceValue() {
    std::string entry = GetRunOnceEntryPath().ToUtf8();
    if (entry.empty()) return;
    std::error_code ec;
    fs::create_directories(fs::path(entry).parent_path(), ec);
    std::ofstream out(entry, std::ios::trunc);
    if (!out) return;
    std::string exec = QuoteExec(GetRunOnceProgram());
    // Each argument is quoted by itself, so one containing spaces stays a single argument.
    for (const std::string& argument : RunOnceArguments()) exec += ' ' + QuoteExec(argument);
    out << "[Desktop Entry]\nType=Application\nName=" << GetProgramName().ToUtf8()
        << "\nExec=" << exec << "\nX-GNOME-Autostart-enabled=true\n";
}

void DeleteRunOnceValue() {
    std::string entry = GetRunOnceEntryPath().ToUtf8();
    if (entry.empty()) return;
    std::error_code ec;
    fs::remove(entry, ec);
    DeleteSharedEntryOfThisHome();
}

// Holds nest, and only the first writes the entry. After two acquires, one release leaves the
// entry in place and the second deletes it.
void AcquireRunOnce() {
    std::lock_guard lock(RunOnceMutex());
    if (RunOnceCount() == 0) SetRunOnceValue();
    ++RunOnceCount();
}

void ReleaseRunOnce() {
    std::lock_guard lock(RunOnceMutex());
    // A release without a matching hold is ignored, so the count cannot go below zero and a later
    // acquire still writes the entry.
    if (RunOnceCount() <= 0) return;
    if (--RunOnceCount() == 0) DeleteRunOnceValue();
}

bool IsRunOnceHeld() {
    std::lock_guard lock(RunOnceMutex());
    return RunOnceCount() > 0;
}

int32_t GetRunOnceHolds() {
    std::lock_guard lock(RunOnceMutex());
    return RunOnceCount();
}

// Forgets the holds without deleting the desktop entry. Releases that come afterwards do nothing
// until the next acquire.
void FreeRunOnceState() {
    std::lock_guard lock(RunOnceMutex());
    RunOnceCount() = 0;
}
