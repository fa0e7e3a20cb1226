/*
 * Keeps the text of the three console lines, forwards each change to the console base, and turns
 * what the base reads into keys for the menus. Every write ends up in m_asLines as well as in the
 * base, so a screen dump can send the lines back without asking the display. GetKey sits between
 * the base and the menus: it runs serial commands itself, takes or refuses link requests, and
 * otherwise hands on the key. An operation request that arrives inside a menu is held while [ESC]
 * is returned read after read, until GetTopLevelKey collects it. The message and confirmation
 * calls read through GetKey too, so they also end when a request is waiting.
 */
#include "controller/controller_console.h"

#include <algorithm>

#include "controller/timer.h"
#include "platform/board/clock.h"

namespace {
// Shared by all console objects. While it is null, the identify and screen dump keys are consumed
// without an answer.
ISerialTransmitSink* g_pSerialSink = nullptr;

// A text in double quotes, ended by CR LF, as serial transmission sends it.
std::string Quoted(const std::string& text) {
    std::string s;
    // The four extra characters are the two quotes, CR and LF.
    s.reserve(text.size() + 4);
    s += '"';
    s += text;
    s += "\"\r\n";
    return s;
}

// Pads only: a text longer than 20 characters comes back whole, so callers may rely on at least 20
// characters but not on exactly 20.
std::string Pad20(const std::string& text) {
    return text.size() >= 20 ? text : text + std::string(20 - text.size(), ' ');
}
}  // namespace

const std::string CControllerConsole::s_szBlankLine(20, ' ');

// Right-aligns the right text in 20 columns, but starts it no later than column 11 so that short
// values line up. Eleven characters start at column 9 and end at 19; five would start at 15, are
// moved to 11 and end at 15. A right text of 20 characters or more leaves no room, and the left
// text is returned alone.
std::string MakeTwoColumn(const std::string& left, const std::string& right) {
    std::string s = Pad20(left);
    if (right.size() >= 20) return s;
    size_t p = 20 - right.size();
    if (p > 11) p = 11;
    // Replaces columns p through 19 by the right text.
    return s.substr(0, p) + right + (s.size() > 20 ? s.substr(20) : std::string());
}

CControllerConsole::CControllerConsole(CConsoleBase* base) : m_pBase(base) {
    m_sEditFormat = SDisplayFormat(0, 0, std::string());
    m_asLines[LINE_CONTEXT] = std::string();
    m_asLines[LINE_PROMPT] = s_szBlankLine;
    m_asLines[LINE_ENTRY] = s_szBlankLine;
    m_cBeepWatch.Reset();
    // A suspended watch is what lets the first BeepAtInterval call sound at once, whatever its
    // interval.
    m_cBeepWatch.Suspend();
}

void CControllerConsole::SetSerialTransmitSink(ISerialTransmitSink* sink) {
    g_pSerialSink = sink;
}

void CControllerConsole::SetUnitString(const std::string& a, const std::string& b,
                                       const std::string& c, const std::string& d) {
    m_pBase->SetUnitString(a, b, c, d);
}

// Stores the line and passes it to the base without calling Update, so a caller can write several
// lines and then update once. The padding guarantees that index 19 exists for the mark, which
// overwrites whatever character stands there.
void CControllerConsole::WriteLine(ELine line, const std::string& text, bool mark) {
    std::string s = Pad20(text);
    if (mark) s[19] = '*';
    m_asLines[line] = s;
    m_pBase->SetLine(static_cast<unsigned>(line), s);
}

void CControllerConsole::SetLine(ELine line, const std::string& text, bool mark) {
    WriteLine(line, text, mark);
    m_ulCursor = 0;
    m_pBase->HideCursor();
    Update();
}

void CControllerConsole::SetLines(const std::string& text1, const std::string& text2, bool mark) {
    WriteLine(LINE_PROMPT, text1, mark);
    WriteLine(LINE_ENTRY, text2, false);
    m_ulCursor = 0;
    m_pBase->HideCursor();
    Update();
}

void CControllerConsole::SetLines(const std::string& text0, const std::string& text1,
                                  const std::string& text2, bool mark) {
    // Written first and without its own Update, so the context line appears together with the
    // other two.
    WriteLine(LINE_CONTEXT, text0, false);
    SetLines(text1, text2, mark);
}

void CControllerConsole::SetLineWithContext(const std::string& context, ELine line,
                                            const std::string& text, bool mark) {
    WriteLine(LINE_CONTEXT, context, false);
    SetLine(line, text, mark);
}

void CControllerConsole::SetTwoColumnLine(ELine line, const std::string& left,
                                          const std::string& right, bool mark) {
    WriteLine(line, MakeTwoColumn(left, right), mark);
    m_ulCursor = 0;
    m_pBase->HideCursor();
    Update();
}

void CControllerConsole::SetTwoColumnLines(const std::string& l1, const std::string& r1,
                                           const std::string& l2, const std::string& r2) {
    WriteLine(LINE_PROMPT, MakeTwoColumn(l1, r1), false);
    WriteLine(LINE_ENTRY, MakeTwoColumn(l2, r2), false);
    m_ulCursor = 0;
    m_pBase->HideCursor();
    Update();
}

void CControllerConsole::SetTwoColumnLines(const std::string& l0, const std::string& r0,
                                           const std::string& l1, const std::string& r1,
                                           const std::string& l2, const std::string& r2,
                                           bool mark) {
    // In this overload the mark goes on the context line, whereas the three-line SetLines puts it
    // on the prompt line.
    WriteLine(LINE_CONTEXT, MakeTwoColumn(l0, r0), mark);
    SetTwoColumnLines(l1, r1, l2, r2);
}

void CControllerConsole::SetMessage(const CMessage& msg, bool mark) {
    SetLines(msg.FirstLine(), msg.SecondLine(), mark);
    if (msg.Beep()) {
        m_pBase->Beep(1);
        Update();
    }
}

void CControllerConsole::SetMessageWithContext(const std::string& context, const CMessage& msg,
                                               bool mark) {
    WriteLine(LINE_CONTEXT, context, false);
    SetMessage(msg, mark);
}

// Overwrites part of a stored line in place, leaving the cursor state alone. A position past the
// end of the line is ignored. Passing false for the mark does not remove an asterisk already in
// the stored text.
void CControllerConsole::Replace(ELine line, const std::string& text, size_t pos) {
    std::string& s = m_asLines[line];
    if (pos > s.size()) return;
    size_t n = text.size() < s.size() - pos ? text.size() : s.size() - pos;
    s.replace(pos, n, text);
    WriteLine(line, s, false);
    Update();
}

void CControllerConsole::Clear() {
    m_asLines[LINE_CONTEXT] = s_szBlankLine;
    m_asLines[LINE_PROMPT] = s_szBlankLine;
    m_asLines[LINE_ENTRY] = s_szBlankLine;
    for (unsigned i = 0; i < 3; ++i) m_pBase->SetLine(i, s_szBlankLine);
    Update();
}

void CControllerConsole::HideCursor() {
    m_ulCursor = 0;
    m_pBase->HideCursor();
    Update();
}

void CControllerConsole::ShowCursor() {
    // m_ulCursor counts from one, with 0 for no position: 5 passes 4, while 0 and 1 both pass 0.
    m_pBase->ShowCursor(2, m_ulCursor > 0 ? m_ulCursor - 1 : 0);
    Update();
}

// These requests must not be dropped silently: GetKey returns them at top level, holds them while
// menus close, or refuses them.
bool CControllerConsole::IsOperationRequest(int key) {
    switch (key) {
        case Request::eStartAnalysis:
        case Request::eStartPo:
        case Request::eZeroTransducers:
        case Request::eMatchTransducers:
        case Request::eDosingServoCal:
        case Request::eBalanceServoCal:
        case Request::eQuantityAdsorbedCal:
        case Request::eScaleTransducers:
            return true;
        default:
            return false;
    }
}

// Of these, GetKey lets all but eInitDataStorage be taken in place by m_TakeRecord, without
// closing a menu.
bool CControllerConsole::IsRecordRequest(int key) {
    switch (key) {
        case Request::eResetPressureCalibrations:
        case Request::eInitDataStorage:
        case Request::eSetCalibration:
        case Request::eSetReferenceOffsets:
        case Request::eReferenceOffsetsByOptions:
            return true;
        default:
            return false;
    }
}

// Raises the flag for this one read only. A menu must call GetKey instead, or it would receive the
// held request itself rather than the [ESC] that closes it.
int CControllerConsole::GetTopLevelKey() {
    m_fTopLevel = true;
    const int key = GetKey();
    m_fTopLevel = false;
    return key;
}

// Sources are tried in a fixed order: the key kept by SetMessageForOperator, then a held request,
// then the base. While a request is held the base is not read.
int CControllerConsole::GetKey() {
    // A menu that never leaves on [ESC] would hold a request for good: after this many reads it
    // is refused instead.
    constexpr unsigned kMaxUnwindingReads = 200;
    if (m_iKeptKey != KEY_NONE) {
        const int kept = m_iKeptKey;
        m_iKeptKey = KEY_NONE;
        return kept;
    }
    if (m_iPendingRequest != KEY_NONE) {
        const int pending = m_iPendingRequest;
        if (m_fTopLevel) {
            m_iPendingRequest = KEY_NONE;
            return pending;
        }
        // The [ESC] returned when the request was first held is not counted. The next 200 reads
        // give [ESC] as well, and the 201st drops the request, reports it through m_Refuse and
        // returns KEY_NONE.
        if (++m_uiUnwinding <= kMaxUnwindingReads) return KEY_ESCAPE;
        m_iPendingRequest = KEY_NONE;
        if (m_Refuse) m_Refuse(pending);
        return KEY_NONE;
    }
    int key = m_pBase->GetKey();
    // A calibration record changes nothing a menu shows or holds: an idle module takes it where
    // it is, and the operator's menu stays open. The storage reset does change what a menu may
    // show (Review's data set): it leaves the menus as an operation does.
    if (IsRecordRequest(key) && key != Request::eInitDataStorage &&
        (!m_fTopLevel || !m_fKeysEnabled)) {
        // Without an m_IsIdle callback the module counts as busy, so the record is refused.
        if (m_IsIdle && m_IsIdle() && m_TakeRecord) {
            m_TakeRecord(key);
        } else if (m_Refuse) {
            m_Refuse(key);
        }
        return KEY_NONE;
    }
    if ((IsOperationRequest(key) || IsRecordRequest(key)) && (!m_fTopLevel || !m_fKeysEnabled)) {
        // The link has already marked an operation as started: lost here, it would stay
        // "started" for good and the desktop program would wait for it without end. A
        // calibration record or a storage request lost here would leave the desktop believing
        // the analyzer holds what it sent.
        if (m_fKeysEnabled && m_IsIdle && m_IsIdle()) {
            m_iPendingRequest = key;
            m_uiUnwinding = 0;
            return KEY_ESCAPE;
        }
        if (m_Refuse) m_Refuse(key);
        return KEY_NONE;
    }
    switch (key) {
        // Handled even while keys are disabled, since the 'n' command that enables them again
        // arrives this way.
        case KEY_SERIAL_COMMAND:
            ProcessSerialCommand();
            return KEY_NONE;
        case KEY_IDENTIFY:
            if (g_pSerialSink) {
                g_pSerialSink->Write(Quoted(NNamedValues::ProductString()));
                g_pSerialSink->Spool();
            }
            return KEY_NONE;
        case KEY_SCREEN_DUMP:
            if (g_pSerialSink) {
                g_pSerialSink->Write(Quoted(m_pBase->GetUnitString()));
                for (const auto& line : m_asLines) g_pSerialSink->Write(Quoted(line));
                g_pSerialSink->Spool();
            }
            return KEY_NONE;
        default:
            // Link requests (128 and up) are no keys either while keys are disabled; the base has
            // already taken their records.
            return m_fKeysEnabled ? key : KEY_NONE;
    }
}

// Reads the base directly, because GetKey would filter the bytes that belong to a command. It
// blocks until a byte comes.
int CControllerConsole::WaitForByte() {
    while (true) {
        int b = m_pBase->GetKey();
        if (b != KEY_NONE) return b;
        // The base returns at once: give the processor back between polls.
        CTimer::SleepFor(0.001);
    }
}

// The byte after KEY_SERIAL_COMMAND selects the command; an unknown one is consumed and ignored.
void CControllerConsole::ProcessSerialCommand() {
    int b = WaitForByte();
    switch (b) {
        case 'c':
            ProcessManualControlCommand(CONTROL_CLOSE);
            break;
        case 'o':
            ProcessManualControlCommand(CONTROL_OPEN);
            break;
        case 'f':
            m_fKeysEnabled = false;
            break;
        case 'n':
            m_fKeysEnabled = true;
            break;
        case 'p':
        case 'z':
            Dispatch(b);
            break;
        case 't':
            ProcessSetServoTargetCommand();
            break;
        default:
            break;
    }
}

// The next byte names the target: 'o' then '3' dispatches '3' with 1.0, 'c' then '3' with 0.0.
// Other bytes are consumed without effect.
void CControllerConsole::ProcessManualControlCommand(EControlDirection direction) {
    int b = WaitForByte();
    if ((b >= '0' && b <= '8') || b == 'b') Dispatch(b, direction == CONTROL_OPEN ? 1.0 : 0.0);
}

// Takes five digits in hundredths: 07600 becomes 7600 and is dispatched as 76.0.
void CControllerConsole::ProcessSetServoTargetCommand() {
    int n = 0;
    for (int i = 0; i < 5; ++i) n = n * 10 + (WaitForByte() - '0');
    Dispatch('t', n / 100.0);
}

void CControllerConsole::Dispatch(int key) {
    for (auto* h : m_handlers) h->HandleCommand(key);
}

void CControllerConsole::Dispatch(int key, double value) {
    for (auto* h : m_handlers) h->HandleCommand(key, value);
}

// Any key ends the wait early and is used up by it, unlike in SetMessageForOperator.
void CControllerConsole::SetMessageAndWait(const CMessage& msg, double seconds) {
    SetMessage(msg, false);
    CTimer timer(seconds, 0.2, 0.0);
    while (!timer.IsExpired()) {
        if (GetKey() != KEY_NONE) return;
        timer.Sleep();
    }
}

// Stretches a duration for timers on the scaled clock: at a scale of 10, 0.2 becomes 2.0.
double CControllerConsole::OperatorSeconds(double seconds) {
    return seconds * qvx::board::ClockScale();
}

void CControllerConsole::SetMessageForOperator(const CMessage& msg, double seconds, bool keyTaken) {
    SetMessage(msg, false);
    // Keys are polled at the operator's pace, not the sped-up clock's.
    const double step = OperatorSeconds(0.2);
    // Keys are not read during this first part, so a key pressed just before the message cannot
    // dismiss it unseen. If seconds is no longer than kAcknowledgeAfter, the second timer gets
    // zero length.
    const double unread = std::min(seconds, kAcknowledgeAfter);
    CTimer hold(OperatorSeconds(unread), step, 0.0);
    while (!hold.IsExpired()) hold.Sleep();
    CTimer timer(OperatorSeconds(seconds - unread), step, 0.0);
    while (!timer.IsExpired()) {
        const int key = GetKey();
        if (key == KEY_NONE) {
            timer.Sleep();
            continue;
        }
        // The [ESC] of menus left for a link request is none of the operator's keys.
        if (!keyTaken && !LeavingForRequest()) m_iKeptKey = key;
        return;
    }
}

// Returns whichever of the four keys ended the prompt; the caller decides what it means. An empty
// line1 replaces both lines with the standard texts, even if line2 is given, while an empty line2
// alone gets the first standard text.
int CControllerConsole::ConfirmStartOperation(NNamedValues::EValue title, const std::string& line1,
                                              const std::string& line2) {
    const int lang = NNamedValues::kCurrentLanguage;
    std::string t1 = line1, t2 = line2;
    if (line1.empty()) {
        t1 = NNamedValues::String(4200, lang);
        t2 = NNamedValues::String(4201, lang);
    } else if (line2.empty()) {
        t2 = NNamedValues::String(4200, lang);
    }
    SetLines(NNamedValues::String(title, lang), t1, t2, false);
    while (true) {
        int key = GetKey();
        if (key == KEY_DONE || key == KEY_ENTER || key == KEY_BACK || key == KEY_ESCAPE) return key;
        if (key != KEY_NONE) m_pBase->Beep(1);
        CTimer::SleepFor(0.2);
    }
}

// Shares the key loop of ConfirmStartOperation, so the result answers the cancel question shown
// here, not a start.
int CControllerConsole::ConfirmCancelOperation(NNamedValues::EValue title) {
    const int lang = NNamedValues::kCurrentLanguage;
    return ConfirmStartOperation(title, NNamedValues::String(4202, lang),
                                 NNamedValues::String(4203, lang));
}

void CControllerConsole::Beep(int n) {
    m_pBase->Beep(n);
    Update();
}

// Meant to be called repeatedly: with an interval of 5000 ms, a call 3000 ms after the last beep
// is silent, as is one at exactly 5000, and one at 5001 sounds and restarts the count.
void CControllerConsole::BeepAtInterval(CTimeInterval interval, int n) {
    if (!m_cBeepWatch.IsSuspended() && m_cBeepWatch.Elapsed().Msec() <= interval.Msec()) return;
    m_pBase->Beep(n);
    Update();
    m_cBeepWatch.Reset();
}
