// The console's field editors: typing a number, date, time or text on the entry line, picking a
// choice or a mark, and the walk over an option group.
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "controller/controller_console.h"
#include "controller/editor.h"
#include "controller/option_text.h"
#include "controller/timer.h"

namespace {
constexpr double kKeyPause = 0.2;
// How long a refused entry's message stays, in the operator's time, unless a key acknowledges it.
constexpr double kRefusalSeconds = 5.0;

// The second line of a refused date or time: the form the field takes, and the key that types
// its separator (digits typed without one read as a single number, an hour of 1430 say).
std::string ExpectedForm(const char* form, char separator) {
    return std::string(form) + "  [.] = " + separator;
}

// Shared by every console of the process and null until SetPrinterDrivers is called.
IPrinterDrivers* g_pPrinterDrivers = nullptr;

// The keys that leave a field and store its entry. KEY_ESCAPE, and KEY_CALIBRATE in a read-only
// field, also leave it, but without storing.
bool Accepting(int key) {
    return key == KEY_ENTER || key == KEY_BACK || key == KEY_DONE;
}

// The entry line is padded with blanks to the display's width; a date or time is read from what
// stands before them, or no date or time would ever read as whole.
std::string WithoutTrailingBlanks(const std::string& line) {
    const size_t end = line.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}
}  // namespace

size_t CControllerConsole::FieldWidth() const {
    // A negative width counts as 0; cast directly it would become a huge unsigned number and the
    // field would never be full.
    return m_sEditFormat.iWidth < 0 ? 0 : static_cast<size_t>(m_sEditFormat.iWidth);
}

// The display shows 20 columns of the entry line, starting at m_ulScroll. The line is first
// lengthened with blanks so that the window is always full and substr stays within the line.
void CControllerConsole::ShowEntry() {
    std::string& line = m_asLines[LINE_ENTRY];
    if (line.size() < m_ulScroll + 20) line.resize(m_ulScroll + 20, ' ');
    m_pBase->SetLine(LINE_ENTRY, line.substr(m_ulScroll, 20));
}

// Returns the character to store, or 0 when the key is refused. In a field without decimals the
// point key types the format's own separator, which is how a date or time gets its '/' or ':'. In
// a field with decimals a second point is refused while m_ulDecimal holds the place of the first.
char CControllerConsole::ProcessCharacter(int c) const {
    if (c < 32 || c >= 127) return 0;
    if (c == '.') {
        if (m_sEditFormat.iDecimals == 0) return m_sEditFormat.cDecimalPoint;
        return m_ulDecimal != 0 ? 0 : '.';
    }
    if (m_sEditFormat.iDecimals == 0 && m_fTextMode) return static_cast<char>(c);
    if ((c >= '0' && c <= '9') || c == '+' || c == '-') return static_cast<char>(c);
    return 0;
}

// The cursor counts from 1, and 0 means that the field takes no more characters. A key typed at
// position 1 replaces the whole old entry instead of overwriting its first character.
bool CControllerConsole::InsertCharacter(int c) {
    if (m_ulCursor == 0) return false;
    // Clearing must come before ProcessCharacter: it resets m_ulDecimal, without which the old
    // value's point would make a leading '.' be refused.
    if (m_ulCursor == 1) ClearEntry();
    char ch = ProcessCharacter(c);
    if (ch == 0) return false;
    m_fEntryChanged = true;
    if (c == '.' && m_sEditFormat.iDecimals > 0) m_ulDecimal = m_ulCursor;
    // The cursor is a place on the display, so the scroll is added to get the place in the line:
    // cursor 20 with scroll 3 is index 22.
    size_t index = m_ulCursor + m_ulScroll - 1;
    std::string& line = m_asLines[LINE_ENTRY];
    if (line.size() <= index) line.resize(index + 1, ' ');
    line[index] = ch;
    AdvanceCursor();
    ShowEntry();
    Update();
    return true;
}

// Closes the field when its width is used up or its last decimal has been typed. With two decimals
// and the point at position 3, the digit at 4 gives 4 - 3 = 1 and typing goes on, and the digit at
// 5 gives 2 and closes it. Past column 20 the cursor stays put and the text scrolls under it.
void CControllerConsole::AdvanceCursor() {
    unsigned typed = m_ulCursor + m_ulScroll;
    if (typed >= FieldWidth() || (m_ulDecimal != 0 && static_cast<int>(m_ulCursor - m_ulDecimal) >=
                                                          m_sEditFormat.iDecimals)) {
        m_ulCursor = 0;
        m_pBase->HideCursor();
        return;
    }
    if (m_ulCursor < 20) {
        ++m_ulCursor;
        m_pBase->ShowCursor(2, m_ulCursor - 1);
    } else {
        ++m_ulScroll;
    }
}

// Deletes the character before the cursor but leaves the sign in place: first is the lowest
// position that may be blanked, 2 when the sign stands at index 0. Returns false, which makes
// EntryLoop beep, when there is nothing to delete.
bool CControllerConsole::DeleteCharacter() {
    size_t signPos = 0;
    unsigned first = 1;
    if (GetSign(&signPos) != 0) first = static_cast<unsigned>(signPos) + 2;
    std::string& line = m_asLines[LINE_ENTRY];
    // At the start of the field, or with the field closed (cursor 0), deletion works from the end
    // of the text. For "12.34" the last index is 4, so the cursor is put at 6, and the step back
    // below blanks index 4. A 25-character text gives 26, split into scroll 6 and cursor 20.
    if (m_ulCursor + m_ulScroll <= first) {
        size_t width = std::min(FieldWidth(), line.size());
        size_t last = line.find_last_not_of(' ', width == 0 ? 0 : width - 1);
        if (width == 0 || last == std::string::npos || last + 1 < first) return false;
        unsigned cursor = static_cast<unsigned>(last) + 2;
        m_ulScroll = 0;
        if (cursor > 20) {
            m_ulScroll = cursor - 20;
            cursor = 20;
        }
        m_ulCursor = cursor;
    }
    if (m_ulScroll > 0 && m_ulCursor == 20) {
        --m_ulScroll;
    } else {
        --m_ulCursor;
    }
    size_t index = m_ulCursor + m_ulScroll - 1;
    if (index < line.size()) line[index] = ' ';
    // With the point gone a new one may be typed.
    if (m_ulCursor == m_ulDecimal) m_ulDecimal = 0;
    m_fEntryChanged = true;
    m_pBase->ShowCursor(2, m_ulCursor - 1);
    ShowEntry();
    Update();
    return true;
}

// Blanks the field but puts its sign back at the front and steps the cursor over it, so that
// typing goes on behind the sign. The sign has to be read before the loop wipes it.
void CControllerConsole::ClearEntry() {
    size_t signPos = 0;
    char sign = GetSign(&signPos);
    std::string& line = m_asLines[LINE_ENTRY];
    size_t width = FieldWidth();
    if (line.size() < width) line.resize(width, ' ');
    for (size_t i = 0; i < width; ++i) line[i] = ' ';
    m_ulDecimal = 0;
    m_ulCursor = 1;
    m_ulScroll = 0;
    m_fEntryChanged = true;
    m_pBase->ShowCursor(2, 0);
    if (m_sEditFormat.fSign && sign != 0 && width > 0) {
        line[0] = sign;
        AdvanceCursor();
    }
    ShowEntry();
    Update();
}

// Returns 0 and position npos when there is no sign. In text mode '+' and '-' are ordinary
// characters, so none is reported and neither deletion nor clearing treats them specially.
char CControllerConsole::GetSign(size_t* pos) const {
    if (m_fTextMode) {
        if (pos) *pos = std::string::npos;
        return 0;
    }
    const std::string& line = m_asLines[LINE_ENTRY];
    size_t p = line.find('+');
    if (p == std::string::npos) p = line.find('-');
    if (pos) *pos = p;
    return p == std::string::npos ? 0 : line[p];
}

// Swaps the sign where it stands, without moving the cursor. An entry that shows no sign cannot be
// given one this way, and false makes the loop beep.
bool CControllerConsole::ChangeSign() {
    size_t pos = 0;
    char sign = GetSign(&pos);
    if (sign == 0) return false;
    m_asLines[LINE_ENTRY][pos] = sign == '+' ? '-' : '+';
    m_fEntryChanged = true;
    ShowEntry();
    Update();
    return true;
}

bool CControllerConsole::EntryIsEmpty() const {
    const std::string& line = m_asLines[LINE_ENTRY];
    size_t width = std::min(FieldWidth(), line.size());
    // An all-blank line gives npos, which is not below any width. Characters beyond the field's
    // width do not count as an entry, and a field of width 0 is always empty.
    return line.find_first_not_of(' ') >= width;
}

bool CControllerConsole::EntryHoldsOnlyItsSign() const {
    if (!m_sEditFormat.fSign) return false;
    size_t pos = 0;
    if (GetSign(&pos) == 0) return false;
    std::string field = m_asLines[LINE_ENTRY].substr(0, FieldWidth());
    if (pos < field.size()) field[pos] = ' ';
    return field.find_first_not_of(' ') == std::string::npos;
}

// Reads the number at the start of the line; the blanks that pad it end the number. The range test
// comes before the narrowing to int, so with a 64-bit long an entry of 3000000000 is refused
// instead of wrapping round.
bool CControllerConsole::GetValue(int* value) const {
    if (EntryIsEmpty()) return false;
    const char* s = m_asLines[LINE_ENTRY].c_str();
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (end == s || v < INT32_MIN || v > INT32_MAX) return false;
    *value = static_cast<int>(v);
    return true;
}

bool CControllerConsole::GetValue(double* value) const {
    if (EntryIsEmpty()) return false;
    const char* s = m_asLines[LINE_ENTRY].c_str();
    char* end = nullptr;
    double v = std::strtod(s, &end);
    if (end == s) return false;
    *value = v;
    return true;
}

bool CControllerConsole::GetValue(std::string* value) const {
    *value = m_asLines[LINE_ENTRY];
    return true;
}

// Reads a mantissa and an exponent joined by 'e': "1.25e-3 " gives 1.25 and -3, so 0.00125. The
// blank after the exponent is required and normally comes from the padding of the entry line. The
// limits of the value are not tested here; Edit does that on a probe.
bool CControllerConsole::GetValue(DInteractionParameter* value) const {
    const std::string& line = m_asLines[LINE_ENTRY];
    size_t e = line.find('e');
    if (e == std::string::npos) return false;
    size_t blank = line.find(' ', e);
    if (blank == std::string::npos) return false;
    char* end = nullptr;
    std::string mantissa = line.substr(0, e);
    double m = std::strtod(mantissa.c_str(), &end);
    if (end == mantissa.c_str()) return false;
    std::string exponent = line.substr(e + 1, blank - e - 1);
    long x = std::strtol(exponent.c_str(), &end, 10);
    if (end == exponent.c_str() || x < -400 || x > 400) return false;
    value->SetValue(m * std::pow(10.0, static_cast<double>(x)));
    return true;
}

// Puts the old value on the entry line and resets the state of the entry. Cursor 1 makes the first
// typed character replace the text, while cursor 0 in a read-only field refuses typing.
// m_fTextMode must be set before the call, because the place of the point depends on it: 3 for
// "12.5", 0 in text mode.
void CControllerConsole::PrepareEntry(const std::string& title, const std::string& text,
                                      bool readOnly) {
    WriteLine(LINE_PROMPT, title, false);
    WriteLine(LINE_ENTRY, text, false);
    size_t dot = m_asLines[LINE_ENTRY].find('.');
    m_ulDecimal = (dot == std::string::npos || m_fTextMode) ? 0 : static_cast<unsigned>(dot) + 1;
    m_ulScroll = 0;
    m_fEntryChanged = false;
    if (readOnly) {
        m_ulCursor = 0;
    } else {
        m_ulCursor = 1;
        m_pBase->ShowCursor(2, 0);
    }
    Update();
}

// Runs until a key leaves the field and returns that key; reading and storing the entry is left to
// the caller. KEY_CALIBRATE leaves a read-only field but deletes a character in any other. A false
// result from an editing step turns into a beep.
EKeyCode CControllerConsole::EntryLoop(bool readOnly) {
    while (true) {
        int key = GetKey();
        bool ok = true;
        switch (key) {
            case KEY_ENTER:
            case KEY_BACK:
            case KEY_DONE:
            case KEY_ESCAPE:
                return static_cast<EKeyCode>(key);
            case KEY_CALIBRATE:
                if (readOnly) return KEY_CALIBRATE;
                ok = DeleteCharacter();
                break;
            case KEY_BACKSPACE:
            case KEY_DELETE:
                // A read-only field keeps what it shows: its entry line is never changed.
                if (!readOnly) ok = DeleteCharacter();
                break;
            case KEY_NEXT:
                if (!readOnly) ok = ChangeSign();
                break;
            case KEY_CLEAR:
                if (!readOnly) ClearEntry();
                break;
            case KEY_NONE:
                break;
            default:
                if (readOnly) continue;
                ok = InsertCharacter(key);
                break;
        }
        if (!ok) Beep(1);
        CTimer::SleepFor(kKeyPause);
    }
}

// Stores the typed number, or returns KEY_NONE after a refusal. EditOptionGroup neither steps nor
// leaves on KEY_NONE, so the operator stays at the same option.
template <class V>
EKeyCode CControllerConsole::AcceptNumber(V* value, EKeyCode key) {
    using T = decltype(value->Value());
    T entered{};
    // Nothing typed (or the entry cleared) leaves the value as it was, not as its rounded text
    // reads back. A field that shows its sign keeps the sign through a clear: the sign alone is
    // a cleared field, not a number.
    if (!m_fEntryChanged || EntryIsEmpty() || EntryHoldsOnlyItsSign()) return key;
    // Something typed that reads as no number (a sign or a point alone) is refused with the
    // range, as a number out of it is: never taken as the old value without a word.
    if (!GetValue(&entered)) {
        SetMessageForOperator(CError(NNamedValues::EValue(3800), NNamedValues::EValue(3900),
                                     value->GetRangeString(), false),
                              kRefusalSeconds);
        return KEY_NONE;
    }
    // The entry is in the displayed unit and the value is held in its own, so the factor between
    // them is undone: with a factor of 1000, a typed 250 is stored as 0.25. The two units must
    // differ by a plain factor. A factor of 0 is replaced by 1 to avoid dividing by it.
    T factor = value->ConvertUnits(T(1));
    if (factor == T(0)) factor = T(1);
    // The limits are tested on a copy, so a refused number leaves the value as it was.
    V probe(*value);
    probe.SetValue(entered / factor);
    if (!probe.IsInRange()) {
        SetMessageForOperator(CError(NNamedValues::EValue(3800), NNamedValues::EValue(3900),
                                     value->GetRangeString(), false),
                              kRefusalSeconds);
        return KEY_NONE;
    }
    value->SetValue(entered / factor);
    return key;
}

EKeyCode CControllerConsole::SubEdit(const std::string& title, TFormattedValue<double>* value,
                                     bool readOnly) {
    // The format is set before the loop, because the width, decimals and sign rules of every key
    // are taken from it.
    m_sEditFormat = value->CurrentFormat();
    PrepareEntry(title, value->GetValueString(true, false, 0), readOnly);
    EKeyCode key = EntryLoop(readOnly);
    if (!Accepting(key)) return key;
    return AcceptNumber(value, key);
}

EKeyCode CControllerConsole::Edit(const std::string& title, TFormattedValue<double>* value,
                                  bool readOnly) {
    m_fTextMode = false;
    // A value that cannot be shown properly starts as 0. This is done to the value itself, so it
    // remains even when the operator leaves with KEY_ESCAPE.
    if (std::isnan(value->Value()) || !value->IsInRange()) value->SetValue(0.0);
    return SubEdit(title, value, readOnly);
}

// Edits an upper limit that may not fall below the given lower one. With a minimum of 5 and a
// maximum of 3, editing starts at 5, and an entry of 4 is refused with the range shown.
EKeyCode CControllerConsole::EditMaximum(const std::string& title, TFormattedValue<double>* maximum,
                                         const TFormattedValue<double>& minimum) {
    // The negated comparison is also true when either side is not a number, so such a maximum is
    // replaced as well. The assignment takes over the whole object, with its format and limits.
    if (!(minimum.Value() < maximum->Value())) *maximum = minimum;
    maximum->SetMinimum(minimum.Value());
    return Edit(title, maximum, false);
}

EKeyCode CControllerConsole::SubEdit(const std::string& title, TFormattedValue<int>* value,
                                     bool readOnly) {
    m_sEditFormat = value->CurrentFormat();
    PrepareEntry(title, value->GetValueString(true, false, 0), readOnly);
    EKeyCode key = EntryLoop(readOnly);
    if (!Accepting(key)) return key;
    return AcceptNumber(value, key);
}

// Takes the same path as the floating-point form through SubEdit and AcceptNumber, except that a
// whole number needs no test for NaN.
EKeyCode CControllerConsole::Edit(const std::string& title, TFormattedValue<int>* value,
                                  bool readOnly) {
    m_fTextMode = false;
    if (!value->IsInRange()) value->SetValue(0);
    return SubEdit(title, value, readOnly);
}

// The entry line is read back and checked even when nothing was typed, so an invalid date cannot
// be accepted by pressing KEY_ENTER alone. After a refusal the old date stays and KEY_NONE is
// returned.
EKeyCode CControllerConsole::Edit(const std::string& title, TFormattedValue<CDate>* value,
                                  bool readOnly) {
    m_fTextMode = false;
    m_sEditFormat = value->Format();
    PrepareEntry(title, value->Value().GetValueString(), readOnly);
    EKeyCode key = EntryLoop(readOnly);
    if (!Accepting(key)) return key;
    CDate date(WithoutTrailingBlanks(m_asLines[LINE_ENTRY]));
    if (!date.IsValid() || !date.IsInRange()) {
        SetMessageForOperator(CError(NNamedValues::EValue(3800), NNamedValues::EValue(3901),
                                     ExpectedForm("DD/MM/YY", '/'), false),
                              kRefusalSeconds);
        return KEY_NONE;
    }
    value->Value() = date;
    return key;
}

// Works like the date field, reading back an untouched entry as well. The form shown on refusal
// follows the field's width: 8 or more asks for seconds too, 5 just for hours and minutes.
EKeyCode CControllerConsole::Edit(const std::string& title, TFormattedValue<CTime>* value,
                                  bool readOnly) {
    m_fTextMode = false;
    m_sEditFormat = value->Format();
    PrepareEntry(title, value->Value().GetValueString(true, true), readOnly);
    EKeyCode key = EntryLoop(readOnly);
    if (!Accepting(key)) return key;
    CTime time(WithoutTrailingBlanks(m_asLines[LINE_ENTRY]));
    if (!time.IsValid() || !time.IsInRange()) {
        SetMessageForOperator(
            CError(NNamedValues::EValue(3800), NNamedValues::EValue(3902),
                   ExpectedForm(FieldWidth() >= 8 ? "HH:MM:SS" : "HH:MM", ':'), false),
            kRefusalSeconds);
        return KEY_NONE;
    }
    value->Value() = time;
    return key;
}

EKeyCode CControllerConsole::Edit(const std::string& title, TFormattedValue<std::string>* value,
                                  bool readOnly) {
    // Text mode must be on before PrepareEntry, so that a point in the text is not taken for a
    // decimal point. It is switched off straight after the loop, before the early return, so that
    // no way out leaves it on for the next field.
    m_fTextMode = true;
    size_t width = value->Format().iWidth < 0 ? 0 : static_cast<size_t>(value->Format().iWidth);
    // A text longer than the field is cut in the value itself, before the operator has accepted
    // anything.
    if (value->Value().size() > width) value->SetValue(value->Value().substr(0, width));
    m_sEditFormat = value->Format();
    PrepareEntry(title, value->GetValueString(true), readOnly);
    EKeyCode key = EntryLoop(readOnly);
    m_fTextMode = false;
    if (!Accepting(key)) return key;
    // The whole entry line is handed over, including the blanks that pad it.
    value->SetValue(m_asLines[LINE_ENTRY]);
    return key;
}

// Has its own reading step because the entry is a mantissa with an exponent. No unit factor is
// applied: the number is stored as typed.
EKeyCode CControllerConsole::Edit(const std::string& title, DInteractionParameter* value,
                                  bool readOnly) {
    m_fTextMode = false;
    if (std::isnan(value->Value()) || !value->IsInRange()) *value = DInteractionParameter(0.0);
    m_sEditFormat = value->CurrentFormat();
    PrepareEntry(title, value->GetValueString(true, false, 0), readOnly);
    EKeyCode key = EntryLoop(readOnly);
    if (!Accepting(key)) return key;
    // The probe starts as a copy so that it carries the same limits, and the value changes only
    // after the typed number has passed them.
    DInteractionParameter probe(*value);
    if (!m_fEntryChanged || !GetValue(&probe)) return key;
    if (!probe.IsInRange()) {
        SetMessageForOperator(CError(NNamedValues::EValue(3800), NNamedValues::EValue(3900),
                                     value->GetRangeString(), false),
                              kRefusalSeconds);
        return KEY_NONE;
    }
    value->SetValue(probe.Value());
    return key;
}

// The choice is made on a copy, which is written back when an accepting key ends the field;
// KEY_ESCAPE drops it. A value outside the list is first moved to the nearer end, and a read-only
// field shows that copy without storing it.
EKeyCode CControllerConsole::Edit(const std::string& title,
                                  TFormattedValue<NNamedValues::EValue>* value, bool readOnly) {
    m_ulScroll = 0;
    m_fTextMode = false;
    TFormattedValue<NNamedValues::EValue> copy(*value);
    if (copy.Value() < copy.First()) copy.SetValue(copy.First());
    if (copy.Value() > copy.Last()) copy.SetValue(copy.Last());
    SetLines(title, copy.GetValueString(false), false);
    while (true) {
        int key = GetKey();
        if (key == KEY_NEXT) {
            if (readOnly) continue;
            // After the last choice the next one is the first again.
            copy.SetValue(copy.Value() >= copy.Last() ? copy.First()
                                                      : NNamedValues::EValue(copy.Value() + 1));
            SetLine(LINE_ENTRY, copy.GetValueString(false));
        } else if (Accepting(key)) {
            if (!readOnly) *value = copy;
            return static_cast<EKeyCode>(key);
        } else if (key == KEY_ESCAPE) {
            return KEY_ESCAPE;
        } else if (key != KEY_NONE && key >= '0' && key <= '9' &&
                   key - '0' <= copy.Last() - copy.First()) {
            if (!readOnly) {
                copy.SetValue(NNamedValues::EValue(copy.First() + (key - '0')));
                SetLine(LINE_ENTRY, copy.GetValueString(false));
            }
        } else if (key != KEY_NONE && !readOnly) {
            Beep(1);
        }
        CTimer::SleepFor(kKeyPause);
    }
}

// Shows a '*' in column 20 of the prompt line while the mark is set. KEY_NEXT flips the mark and
// returns at once, so the caller has to call again to stay at this item. The flip takes effect
// immediately, and a later KEY_ESCAPE does not undo it.
EKeyCode CControllerConsole::Edit(const std::string& title, const std::string& text, bool* mark,
                                  bool readOnly) {
    m_ulScroll = 0;
    m_fTextMode = false;
    auto titleLine = [&] {
        std::string t = title;
        // The title is filled up to 20 characters first, so that index 19 exists even for a short
        // one.
        if (t.size() < 20) t.resize(20, ' ');
        if (*mark) t[19] = '*';
        return t;
    };
    SetLines(titleLine(), text, false);
    while (true) {
        int key = GetKey();
        if (key == KEY_NEXT && !readOnly) {
            *mark = !*mark;
            SetLine(LINE_PROMPT, titleLine());
            return KEY_NEXT;
        }
        if (key == KEY_ENTER || key == KEY_BACK || key == KEY_DONE || key == KEY_ESCAPE)
            return static_cast<EKeyCode>(key);
        if (key != KEY_NONE && key != KEY_NEXT && !readOnly) Beep(1);
        CTimer::SleepFor(kKeyPause);
    }
}

// Shows two lines and takes a single key, which goes back to the caller whatever it is. The four
// keys that have no use here beep but are returned too, so the caller must handle them, and
// KEY_NONE as well.
EKeyCode CControllerConsole::Edit(const std::string& line1, const std::string& line2) {
    m_ulScroll = 0;
    m_fTextMode = false;
    SetLines(line1, line2, false);
    int key = GetKey();
    if (key == KEY_NEXT || key == KEY_DONE || key == KEY_CLEAR || key == KEY_ESCAPE) Beep(1);
    return static_cast<EKeyCode>(key);
}

// Walks the options in either direction. Entering with KEY_BACK starts at the last option, so
// stepping back out of a following group arrives at the end of this one. KEY_ENTER at the last
// option and KEY_BACK at the first leave the group with that key, which tells the caller which way
// to go on.
EKeyCode CControllerConsole::EditOptionGroup(CEditor& editor, EKeyCode startKey) {
    m_ulScroll = 0;
    WriteLine(LINE_CONTEXT, editor.Title(), false);
    Update();
    COption option(startKey == KEY_BACK ? editor.GetLastOption() : editor.GetFirstOption(),
                   startKey == KEY_BACK ? editor.GetLastOption() : editor.GetFirstOption(),
                   NNamedValues::kNone);
    EKeyCode key = startKey;
    while (true) {
        // The key that led here is passed along. A key other than the four tested below, KEY_NONE
        // after a refusal for instance, keeps the option and edits it again.
        key = editor.EditOption(this, option, key);
        if (key == KEY_ENTER) {
            // The end is tested before stepping, because IncrementOption may not be called at the
            // last option; the same holds for the first one below.
            if (option.Value() >= editor.GetLastOption()) return key;
            editor.IncrementOption(option);
        } else if (key == KEY_BACK) {
            if (option.Value() <= editor.GetFirstOption()) return key;
            editor.DecrementOption(option);
        } else if (key == KEY_DONE || key == KEY_ESCAPE) {
            return key;
        }
    }
}

void CControllerConsole::SetPrinterDrivers(IPrinterDrivers* drivers) {
    // Just the pointer is kept, so the object must live as long as the consoles may use it. Null
    // is allowed and makes EditPrinterDriver report that there are no drivers.
    g_pPrinterDrivers = drivers;
}

IPrinterDrivers* CControllerConsole::PrinterDrivers() {
    return g_pPrinterDrivers;
}

// With no drivers to choose from, a message is shown and KEY_ENTER is returned, so that a walk
// through the options moves on instead of stopping here. KEY_BACK is not an exit from this list;
// it beeps like any other unused key.
EKeyCode CControllerConsole::EditPrinterDriver(const std::string& title) {
    std::vector<std::string> drivers;
    if (g_pPrinterDrivers) drivers = g_pPrinterDrivers->GetDrivers();
    if (drivers.empty()) {
        SetMessageForOperator(
            CError(NNamedValues::EValue(3804), NNamedValues::EValue(4107), "", false), 5.0);
        return KEY_ENTER;
    }
    size_t i = 0;
    // The pointer cannot be null here, since a null one leaves the list empty and returns above.
    std::string current = g_pPrinterDrivers->GetCurrentDriver();
    while (i < drivers.size() && drivers[i] != current) ++i;
    // The current driver is not in the list: the operator is told, and the choice starts at the
    // first entry. Nothing is changed until KEY_ENTER or KEY_DONE.
    if (i == drivers.size()) {
        SetMessageForOperator(
            CError(NNamedValues::EValue(3804), NNamedValues::EValue(4108), "", false), 5.0);
        i = 0;
    }
    SetLines(title, drivers[i], false);
    while (true) {
        int key = GetKey();
        if (key == KEY_NEXT) {
            // The remainder leads from the last driver back to the first: with 3 drivers, index 2
            // is followed by 0.
            i = (i + 1) % drivers.size();
            SetLine(LINE_ENTRY, drivers[i]);
        } else if (key == KEY_ENTER || key == KEY_DONE) {
            g_pPrinterDrivers->SetDriver(drivers[i]);
            return static_cast<EKeyCode>(key);
        } else if (key == KEY_ESCAPE) {
            return KEY_ESCAPE;
        } else if (key != KEY_NONE) {
            Beep(1);
        }
        CTimer::SleepFor(kKeyPause);
    }
}
