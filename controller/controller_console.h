// The model of one module's operator console: three 20-column lines under the module's title
// line, a cursor on the entry line, the buzzer and the keys. Every menu and sequence of a module
// talks to the operator only through it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "controller/console_base.h"
#include "controller/formatted_value.h"
#include "controller/message.h"
#include "controller/value_types.h"
#include "linklib/tmtimer.h"

class ICommandHandler {
public:
    virtual ~ICommandHandler() = default;
    virtual void HandleCommand(int key) = 0;
    virtual void HandleCommand(int key, double value) = 0;
};

// Where KEY_IDENTIFY and KEY_SCREEN_DUMP put their lines (the serial transmission queue
// registers itself here).
class ISerialTransmitSink {
public:
    virtual ~ISerialTransmitSink() = default;
    virtual void Write(const std::string& text) = 0;
    virtual void Spool() = 0;
};

std::string MakeTwoColumn(const std::string& left, const std::string& right);

class CEditor;

// The printer's drivers (the print spooler registers itself).
class IPrinterDrivers {
public:
    virtual ~IPrinterDrivers() = default;
    virtual std::vector<std::string> GetDrivers() const = 0;
    virtual std::string GetCurrentDriver() const = 0;
    virtual void SetDriver(const std::string& name) = 0;
};

class CControllerConsole {
public:
    enum ELine { LINE_CONTEXT = 0, LINE_PROMPT = 1, LINE_ENTRY = 2 };
    enum EControlDirection { CONTROL_CLOSE = 0, CONTROL_OPEN = 1 };

    explicit CControllerConsole(CConsoleBase* base);
    virtual ~CControllerConsole() = default;

    virtual void SetUnitString(const std::string& a, const std::string& b, const std::string& c,
                               const std::string& d);

    void AddCommandHandler(ICommandHandler* h) { m_handlers.push_back(h); }
    static void SetSerialTransmitSink(ISerialTransmitSink* sink);

    void WriteLine(ELine line, const std::string& text, bool mark);
    void SetLine(ELine line, const std::string& text, bool mark = false);
    void SetLines(const std::string& text1, const std::string& text2, bool mark = false);
    void SetLines(const std::string& text0, const std::string& text1, const std::string& text2,
                  bool mark);
    void SetLineWithContext(const std::string& context, ELine line, const std::string& text,
                            bool mark = false);
    void SetTwoColumnLine(ELine line, const std::string& left, const std::string& right,
                          bool mark = false);
    void SetTwoColumnLines(const std::string& l1, const std::string& r1, const std::string& l2,
                           const std::string& r2);
    void SetTwoColumnLines(const std::string& l0, const std::string& r0, const std::string& l1,
                           const std::string& r1, const std::string& l2, const std::string& r2,
                           bool mark);
    void SetMessage(const CMessage& msg, bool mark = false);
    void SetMessageWithContext(const std::string& context, const CMessage& msg, bool mark = false);
    void Replace(ELine line, const std::string& text, size_t pos);
    void Clear();
    void HideCursor();
    void ShowCursor();
    void SetCursorPosition(unsigned n) { m_ulCursor = n; }

    int GetKey();
    // The top level's read (the idle screen's loop). An operation that the link asks for (an
    // analysis, a Po measurement, a calibration) and the storage reset are taken only from there:
    // read anywhere else, the request leaves the menus first when the module is idle (every read
    // answers [ESC] until the top level takes it), and is refused when the module is busy.
    int GetTopLevelKey();
    // Whether the module is idle (no operation runs), so that menus may be left for a request.
    void SetIdleQuery(std::function<bool()> idle) { m_IsIdle = std::move(idle); }
    // Refuses an operation request of the link (its request code).
    void SetRequestRefusal(std::function<void(int)> refuse) { m_Refuse = std::move(refuse); }
    // Takes a calibration record of the link (its request code) where the module is, in a menu.
    void SetRecordTaker(std::function<void(int)> take) { m_TakeRecord = std::move(take); }
    static bool IsOperationRequest(int key);
    // The link's requests that carry calibration records or reset the data storage: never a key
    // of a menu. A record is taken in place by an idle module (the storage reset leaves the menus
    // as an operation does), and each is refused with a word while the module is busy.
    static bool IsRecordRequest(int key);
    // Whether the menus are being left for a link request: the [ESC] that reads return now is
    // none of the operator's.
    bool LeavingForRequest() const { return m_iPendingRequest != KEY_NONE; }
    void ProcessSerialCommand();
    void ProcessManualControlCommand(EControlDirection direction);
    void ProcessSetServoTargetCommand();
    void Dispatch(int key);
    void Dispatch(int key, double value);

    void SetMessageAndWait(const CMessage& msg, double seconds);
    // A message that answers the operator's own key: an entry refused, an output job's outcome.
    // The operator reads in real time, whatever the controller's clock runs at (a simulated
    // analyzer runs it many times faster), so the message is held for `seconds` of real time.
    // No key is read in its first kAcknowledgeAfter seconds, so that a key typed ahead never takes
    // it away unseen; the first key after that acknowledges it and is taken, never handed to the
    // field or menu that follows. A notice that refuses nothing (`keyTaken` false) is only ended
    // by the key, which is then read again by what follows: the operator's next command.
    void SetMessageForOperator(const CMessage& msg, double seconds, bool keyTaken = true);
    static constexpr double kAcknowledgeAfter = 1.0;
    // The controller's clock seconds that `seconds` of the operator's (real) time take.
    static double OperatorSeconds(double seconds);
    int ConfirmStartOperation(NNamedValues::EValue title, const std::string& line1,
                              const std::string& line2);
    int ConfirmCancelOperation(NNamedValues::EValue title);

    // Field editors: each shows its title on the prompt line and the value on the entry line, polls
    // keys with 0.2 s pauses and returns the key that ended it. A value is written only on accept.
    EKeyCode Edit(const std::string& title, TFormattedValue<double>* value, bool readOnly);
    EKeyCode SubEdit(const std::string& title, TFormattedValue<double>* value, bool readOnly);
    EKeyCode EditMaximum(const std::string& title, TFormattedValue<double>* maximum,
                         const TFormattedValue<double>& minimum);
    EKeyCode Edit(const std::string& title, TFormattedValue<int>* value, bool readOnly);
    EKeyCode SubEdit(const std::string& title, TFormattedValue<int>* value, bool readOnly);
    EKeyCode Edit(const std::string& title, TFormattedValue<CDate>* value, bool readOnly);
    EKeyCode Edit(const std::string& title, TFormattedValue<CTime>* value, bool readOnly);
    EKeyCode Edit(const std::string& title, TFormattedValue<std::string>* value, bool readOnly);
    EKeyCode Edit(const std::string& title, DInteractionParameter* value, bool readOnly);
    // Picking: one of a range of named values, a mark, or a key after two lines.
    EKeyCode Edit(const std::string& title, TFormattedValue<NNamedValues::EValue>* value,
                  bool readOnly);
    EKeyCode Edit(const std::string& title, const std::string& text, bool* mark, bool readOnly);
    EKeyCode Edit(const std::string& line1, const std::string& line2);
    EKeyCode EditPrinterDriver(const std::string& title);
    static void SetPrinterDrivers(IPrinterDrivers* drivers);
    static IPrinterDrivers* PrinterDrivers();
    // Walks every option of a group; returns the key that left it.
    EKeyCode EditOptionGroup(CEditor& editor, EKeyCode startKey);

    // The entry line's operations.
    char ProcessCharacter(int c) const;
    bool InsertCharacter(int c);
    void AdvanceCursor();
    bool DeleteCharacter();
    void ClearEntry();
    char GetSign(size_t* pos) const;
    bool ChangeSign();
    bool EntryIsEmpty() const;
    // A field that shows its sign, holding nothing but that sign (what a clear leaves).
    bool EntryHoldsOnlyItsSign() const;
    bool GetValue(int* value) const;
    bool GetValue(double* value) const;
    bool GetValue(std::string* value) const;
    bool GetValue(DInteractionParameter* value) const;
    void SetTextMode(bool on) { m_fTextMode = on; }
    unsigned Scroll() const { return m_ulScroll; }
    unsigned DecimalPosition() const { return m_ulDecimal; }

    void Beep(int n);
    void BeepAtInterval(CTimeInterval interval, int n);

    const std::string& Line(ELine line) const { return m_asLines[line]; }
    unsigned Cursor() const { return m_ulCursor; }
    bool KeysEnabled() const { return m_fKeysEnabled; }
    CConsoleBase* Base() { return m_pBase; }
    SDisplayFormat& EditFormat() { return m_sEditFormat; }

    static const std::string s_szBlankLine;

private:
    int WaitForByte();
    // The entry line's first `width` characters.
    size_t FieldWidth() const;
    void ShowEntry();
    void PrepareEntry(const std::string& title, const std::string& text, bool readOnly);
    // The shared key loop of the typing editors: returns an accepting or leaving key.
    EKeyCode EntryLoop(bool readOnly);
    template <class V>
    EKeyCode AcceptNumber(V* value, EKeyCode key);
    void Update() { m_pBase->UpdateDisplay(); }

    std::vector<ICommandHandler*> m_handlers;
    CConsoleBase* m_pBase;
    SDisplayFormat m_sEditFormat;
    std::string m_asLines[3];
    unsigned m_ulCursor = 0;
    unsigned m_ulDecimal = 0;
    unsigned m_ulScroll = 0;
    bool m_fTextMode = false;
    // The operator changed the entry line since it was prepared: only then does accepting it
    // store a number (the line shows the value rounded to its format).
    bool m_fEntryChanged = false;
    CTimeTimer m_cBeepWatch;
    bool m_fKeysEnabled = true;
    bool m_fTopLevel = false;
    int m_iPendingRequest = KEY_NONE;  // a request waiting until the menus are left
    int m_iKeptKey = KEY_NONE;         // a key that ended a notice, for the next read
    unsigned m_uiUnwinding = 0;        // reads answered [ESC] for it so far
    std::function<bool()> m_IsIdle;
    std::function<void(int)> m_Refuse;
    std::function<void(int)> m_TakeRecord;
};
