// The analyzer's script steps: what each kind stores, how it describes itself in the step list,
// the summary line and the report table, and the byte code it writes for the controller's
// script engine. Every kind is cloned from its prototype in the analyzer's library; the type
// index is the prototype's position there.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "desktop/core/formatted_value.h"
#include "desktop/core/str.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/steps/scr_record_data.h"

// Value classes of step parameters; they convert no units.
QVX_DECLARE_VALUE_CLASS(DScr6573Slope, double)
QVX_DECLARE_VALUE_CLASS(DScr6573WaitPressure, double)
QVX_DECLARE_VALUE_CLASS(DScrMaxServoRate, double)
QVX_DECLARE_VALUE_CLASS(DScrServoTarget, double)
QVX_DECLARE_VALUE_CLASS(DScrTime, double)

// The analyzer's type indexes.
enum EScrAnlStepKind : uint16_t {
    // The values run from 0 to 10 without a gap, one for each of the eleven prototypes. A further
    // kind would take 11; renumbering an existing one would break the match between GetStepKind
    // and the prototype's position.
    kScrComment = 0,
    kScrRecordStart = 1,
    kScrRecordStop = 2,
    kScrStoreRecording = 3,
    kScrRepeatStart = 4,
    kScrRepeatStop = 5,
    kScrBalanceServo = 6,
    kScrSampleServo = 7,
    kScrMoveElevator = 8,
    kScrSetValves = 9,
    kScrWait = 10,
};

// The transducers pressure waits and the repeat condition watch: 0 volume-adsorbed, 1 sample
// port, 2 balance, 3 Po port. Any other number has an empty name.
CStr GetWaitTransducerName(uint32_t transducer);
// Milliseconds of a time in the given unit, truncated; a negative, huge or undefined time from a
// damaged file gives 0 or the largest count.
uint32_t ScrMilliseconds(double value, double msPerUnit);

// Fills the analyzer's library (model "6573", version 1, eleven kinds, sixteen signals).
void InitAnalyzerScriptLibrary();

// The closing half of a recording. CScrAnlRecordStart::CreateStopStep makes it, so a start and its
// stop come from one place.
class CScrAnlRecordStop : public CScrAnlGroupStop {
public:
    // The second base argument tells the two group stops apart: true here for a recording, false
    // in CScrAnlRepeatStop for a repeat.
    explicit CScrAnlRecordStop(uint16_t kind = kScrRecordStop) : CScrAnlGroupStop(kind, true) {}
    // The copy is made from the concrete type, so a caller holding only a base pointer still gets
    // a complete step. A class derived from this one needs its own override, or its added members
    // would be cut off in the copy.
    std::unique_ptr<CScrAnlStep> Clone() const override {
        return std::make_unique<CScrAnlRecordStop>(*this);
    }
    void WriteScript(CScrScriptBase& script, uint16_t, const CScrRecTableList&) const override;
};

// The closing half of a repeat, made by CScrAnlRepeatStart::CreateStopStep. It differs from the
// recording stop in its kind, in the flag it gives the base and in the byte code it writes.
class CScrAnlRepeatStop : public CScrAnlGroupStop {
public:
    explicit CScrAnlRepeatStop(uint16_t kind = kScrRepeatStop) : CScrAnlGroupStop(kind, false) {}
    std::unique_ptr<CScrAnlStep> Clone() const override {
        return std::make_unique<CScrAnlRepeatStop>(*this);
    }
    void WriteScript(CScrScriptBase& script, uint16_t, const CScrRecTableList&) const override;
};

// Holds one line of free text. It does not override WriteScript, but it still counts as a text
// line, so it shifts the line numbers of the prompts that follow it in the script.
class CScrAnlCommentStep : public CScrAnlStep {
public:
    static constexpr unsigned kMsgName = 30281;
    static constexpr unsigned kMsgDescription = 30282;
    // A virtual call made in a constructor does not reach a derived class. The qualified name
    // makes that visible: a derived step has to set its own defaults in its own constructor.
    CScrAnlCommentStep() { CScrAnlCommentStep::SetDefaults(); }

    uint8_t GetVersion() const override { return 2; }
    void SetDefaults() override { m_Text = CStr(u"REM "); }
    // The size depends on the current text, so a value taken before an edit is stale afterwards.
    uint32_t GetDataSize() const override { return 1 + m_Text.GetStreamSize(); }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint16_t GetStepKind() const override { return kScrComment; }
    std::unique_ptr<CScrAnlStep> Clone() const override {
        return std::make_unique<CScrAnlCommentStep>(*this);
    }
    bool Edit(QWidget* parent, bool editable, CScrRecTableList& tables, bool newStep) override;
    CStr GetStepName() const override { return CStr::CStrFromResource(kMsgName); }
    CStr GetDescription() const override;
    // This count and GetTextLine must agree. CScrAnlScript::WriteScript moves its running line
    // number on by the count, and index 0 is the one index that returns the text; others give an
    // empty string.
    uint16_t GetTextLineCount() const override { return 1; }
    CStr GetTextLine(uint16_t n) const override { return n == 0 ? m_Text : CStr(); }

    CStr m_Text;
};

// Moves the elevator or stops it. A new step starts as a stop with the wait flag set, so it
// commands no travel until someone chooses a direction.
class CScrAnlMoveElevatorStep : public CScrAnlStep {
public:
    static constexpr unsigned kMsgName = 30293;
    static constexpr unsigned kMsgPosition = 30294;
    enum EPosition : uint16_t { kLower = 0, kRaise = 1, kStop = 2 };
    CScrAnlMoveElevatorStep() { CScrAnlMoveElevatorStep::SetDefaults(); }

    void SetDefaults() override {
        m_uiPosition = kStop;
        m_uiWait = 1;
    }
    // One byte plus the two 16-bit members: 1 + 2 + 2 = 5. A new member has to be added here as
    // well as in ReadData and WriteData.
    uint32_t GetDataSize() const override { return 5; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint16_t GetStepKind() const override { return kScrMoveElevator; }
    std::unique_ptr<CScrAnlStep> Clone() const override {
        return std::make_unique<CScrAnlMoveElevatorStep>(*this);
    }
    void WriteScript(CScrScriptBase& script, uint16_t, const CScrRecTableList&) const override;
    bool Edit(QWidget* parent, bool editable, CScrRecTableList& tables, bool newStep) override;
    CStr GetStepName() const override { return CStr::CStrFromResource(kMsgName); }
    CStr GetSummaryText() const override;
    CStr GetDetailText() const override;

    // One of EPosition, kept as a plain 16-bit number because the stored form gives it two bytes.
    uint16_t m_uiPosition;
    uint16_t m_uiWait;
};

// Sets ten valves at once. Each has three possible states rather than two, so a step can name the
// valves it opens or closes and leave the rest as earlier steps put them.
class CScrSetValvesStep : public CScrAnlStep {
public:
    static constexpr unsigned kMsgName = 30265;
    static constexpr unsigned kMsgValve = 30266;
    static constexpr unsigned kValveCount = 10;
    enum ESetValveState : uint16_t { kClose = 0, kOpen = 1, kUnchanged = 2 };
    CScrSetValvesStep() { CScrSetValvesStep::SetDefaults(); }

    void SetDefaults() override { m_States.fill(kUnchanged); }
    // One byte plus a 16-bit state for each valve: 1 + 2 * 10 = 21. Changing kValveCount therefore
    // changes the stored layout too.
    uint32_t GetDataSize() const override { return 1 + 2 * kValveCount; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint16_t GetStepKind() const override { return kScrSetValves; }
    std::unique_ptr<CScrAnlStep> Clone() const override {
        return std::make_unique<CScrSetValvesStep>(*this);
    }
    void WriteScript(CScrScriptBase& script, uint16_t, const CScrRecTableList&) const override;
    bool Edit(QWidget* parent, bool editable, CScrRecTableList& tables, bool newStep) override;
    // Unlike Edit, this receives the whole step list and the step's position in it, which is what
    // CopyFromEarlier needs to look back for an earlier valve step.
    bool EditStep(QWidget* parent, bool editable, CScrRecTableList& tables, bool newStep,
                  CScrAnlStep* const* steps, uint16_t count, uint16_t position) override;
    CStr GetStepName() const override { return CStr::CStrFromResource(kMsgName); }
    CStr GetSummaryText() const override;
    CStr GetDetailText() const override;

    static CStr GetValveName(uint32_t valve);
    // Takes the states of the nearest set-valves step before the position; false when none.
    bool CopyFromEarlier(CScrAnlStep* const* steps, uint16_t count, uint16_t position);

    // Indexed by valve, 0 to 9. The braces give zeros, and zero means kClose; the constructor's
    // SetDefaults call then turns every entry into kUnchanged. Without that call a new step would
    // ask for all valves to be closed.
    std::array<uint16_t, kValveCount> m_States{};
};

// Opens a repeated group, run either a fixed number of times or until the pressure is stable. The
// script has a separate record for each form: AddRepeatStart takes just a pass count,
// AddConditionalRepeatStart a maximum, a condition and its data.
class CScrAnlRepeatStart : public CScrAnlStep {
public:
    static constexpr unsigned kMsgName = 30267;
    static constexpr unsigned kMsgCount = 30268;
    static constexpr unsigned kMsgUntilStable = 30270;
    CScrAnlRepeatStart() { CScrAnlRepeatStart::SetDefaults(); }

    uint8_t GetVersion() const override { return 2; }
    void SetDefaults() override;
    // One byte, six 16-bit members and one double: 1 + 12 + 8 = 21. Both forms of the repeat are
    // stored at this same size, whichever members m_uiKind makes relevant.
    uint32_t GetDataSize() const override { return 21; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint16_t GetStepKind() const override { return kScrRepeatStart; }
    std::unique_ptr<CScrAnlStep> Clone() const override {
        return std::make_unique<CScrAnlRepeatStart>(*this);
    }
    void WriteScript(CScrScriptBase& script, uint16_t, const CScrRecTableList&) const override;
    bool Edit(QWidget* parent, bool editable, CScrRecTableList& tables, bool newStep) override;
    CStr GetStepName() const override { return CStr::CStrFromResource(kMsgName); }
    CStr GetDescription() const override;
    bool IsRepeatStart() const override { return true; }
    // Returns a new stop step that the caller owns; this step keeps no pointer to it, so the pair
    // is tied together by position in the list alone.
    std::unique_ptr<CScrAnlStep> CreateStopStep() const override {
        return std::make_unique<CScrAnlRepeatStop>();
    }

    // None of these members has an initializer. SetDefaults, called by the constructor, must
    // assign each of them, or a new step would carry indeterminate values.
    uint16_t m_uiCount;
    uint16_t m_uiMaxPasses;
    uint16_t m_uiKind;  // 0 a fixed count, 1 until the pressure is stable
    // Numbered 0 to 3 as for GetWaitTransducerName.
    uint16_t m_uiTransducer;
    double m_dSlope;
    uint16_t m_uiInterval;
    uint16_t m_uiPoints;
};

// One class serves two library kinds, the balance servo and the sample servo. The servo number
// given at construction selects the kind, while the settings and their stored layout are the same
// for both.
class CScrAnlSetServoStep : public CScrAnlStep {
public:
    static constexpr unsigned kMsgBalanceName = 30283;
    static constexpr unsigned kMsgBalanceOn = 30284;
    static constexpr unsigned kMsgBalanceOff = 30285;
    static constexpr unsigned kMsgSampleName = 30288;
    static constexpr unsigned kMsgSampleOn = 30289;
    static constexpr unsigned kMsgSampleOff = 30290;
    enum EServo : uint32_t { kBalance = 0, kSample = 1 };
    // The servo number is set in the initializer list, before SetDefaults runs, so anything the
    // defaults ask about the kind already gets the right answer.
    explicit CScrAnlSetServoStep(uint32_t servo) : m_uiServo(servo) {
        CScrAnlSetServoStep::SetDefaults();
    }

    uint8_t GetVersion() const override { return 2; }
    void SetDefaults() override;
    // One byte, three 16-bit members and three doubles: 1 + 6 + 24 = 31. The servo number is not
    // counted, so data read into a step does not tell which servo it is for; that comes from the
    // object read into.
    uint32_t GetDataSize() const override { return 31; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint16_t GetStepKind() const override {
        // Any number other than kSample counts as the balance servo.
        return m_uiServo == kSample ? kScrSampleServo : kScrBalanceServo;
    }
    std::unique_ptr<CScrAnlStep> Clone() const override {
        return std::make_unique<CScrAnlSetServoStep>(*this);
    }
    void WriteScript(CScrScriptBase& script, uint16_t, const CScrRecTableList&) const override;
    bool Edit(QWidget* parent, bool editable, CScrRecTableList& tables, bool newStep) override;
    CStr GetStepName() const override;
    CStr GetSummaryText() const override;
    CStr GetDetailText() const override;
    uint32_t GetServo() const { return m_uiServo; }

    uint16_t m_uiOn;
    uint16_t m_uiDirection;  // 0 dose, 1 evacuate
    // Target and rate are doubles here, but the servo record in the byte code takes floats, so
    // about seven significant digits reach the controller.
    double m_dTarget;
    double m_dRate;
    // The servo record takes milliseconds, so 1.5 here corresponds to 90000 there.
    double m_dTime;  // minutes
    uint16_t m_uiAtOnce;

private:
    // There is no setter: the number is fixed at construction and copied by Clone, so a step keeps
    // its kind through edits.
    uint32_t m_uiServo;
};

// Pauses the script for a time, for the operator or for a pressure. The members for all these
// forms are kept side by side and stored together, so the size does not depend on the kind chosen,
// only on the prompt's length.
class CScrAnlWaitStep : public CScrAnlStep {
public:
    static constexpr unsigned kMsgName = 30295;
    static constexpr unsigned kMsgSeconds = 30296;
    static constexpr unsigned kMsgMinutes = 30297;
    static constexpr unsigned kMsgSecondsByType = 30298;
    static constexpr unsigned kMsgMinutesByType = 30299;
    static constexpr unsigned kMsgOperator = 30300;
    static constexpr unsigned kMsgPressure = 30301;
    static constexpr unsigned kMsgStable = 30302;
    static constexpr unsigned kMsgPressureLimited = 30303;
    static constexpr unsigned kMsgStableLimited = 30304;
    static constexpr unsigned kTimeCount = 8;
    CScrAnlWaitStep() { CScrAnlWaitStep::SetDefaults(); }

    uint8_t GetVersion() const override { return 2; }
    void SetDefaults() override;
    // One byte, four 16-bit members, eight times and five further doubles: 1 + 8 + 64 + 40 = 113,
    // followed by the prompt. The boot-block text is not counted.
    uint32_t GetDataSize() const override { return 113 + m_Prompt.GetStreamSize(); }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint16_t GetStepKind() const override { return kScrWait; }
    // The boot-block text is not the step's value: a clone starts without it.
    std::unique_ptr<CScrAnlStep> Clone() const override;
    // The version decides the word order of pressures in the byte code, so it has to be set before
    // WriteScript is called, and set again on a clone.
    void SetBootBlockVersion(const CStr& version) override { m_BootBlock = version; }
    // The number of this step's first text line within the whole script, counted over the steps
    // before it. It identifies the prompt, since the byte code carries line numbers and not the
    // text.
    void WriteScript(CScrScriptBase& script, uint16_t firstLine,
                     const CScrRecTableList&) const override;
    bool Edit(QWidget* parent, bool editable, CScrRecTableList& tables, bool newStep) override;
    CStr GetStepName() const override { return CStr::CStrFromResource(kMsgName); }
    CStr GetDescription() const override;
    uint16_t GetTextLineCount() const override { return 1; }
    CStr GetTextLine(uint16_t n) const override { return n == 0 ? m_Prompt : CStr(); }
    bool GetWaitSeconds(double* seconds) const override;
    bool GetWaitMinutes(double* minutes) const override;
    // Controllers before boot block 3.00 take a double's two words the other way round.
    bool IsOldBootBlock() const;

    uint16_t m_uiKind;
    // 0 seconds, 1 minutes, 2-4 minutes and 5-7 seconds by the analyzer's hardware (standard,
    // Po tube, tall elevator).
    std::array<double, kTimeCount> m_Times{};
    uint16_t m_uiTransducer;
    uint16_t m_uiCompareA;
    uint16_t m_uiCompareB;
    double m_dLimitA;
    double m_dLimitB;
    double m_dPressureA;
    double m_dPressureB;
    double m_dSlope;
    CStr m_Prompt;

private:
    // Returns the pressure as raw bits because a double with its words exchanged is no longer the
    // same number. For example, 1.0 is 0x3FF0000000000000; with the words exchanged it is
    // 0x000000003FF00000.
    uint64_t PressureBits(double value) const;
    CStr m_BootBlock;
};

// A step that records into a named table: its recording part registers, releases and checks the
// table for it.
class CScrAnlRecordingStep : public CScrAnlStep {
public:
    // Registering and releasing both find the table by the name held at that moment. A step must
    // therefore be released under its old name before it is renamed, and registered again
    // afterwards.
    void AddRecTables(CScrRecTableList& tables) override { m_Data.AddRecTables(tables); }
    void ReleaseRecTables(CScrRecTableList& tables) override { m_Data.ReleaseRecTables(tables); }
    // Also true when no table of that name exists yet, since there is nothing to disagree with.
    bool CheckRecTables(const CScrRecTableList& tables) const override {
        return m_Data.CheckRecTables(tables);
    }
    CStr GetRecTableName() const override { return m_Data.GetName(); }

    CScrAnlRecordData m_Data;

protected:
    // The recording data carries the instrument kind of the library (0 the analyzer).
    CScrAnlRecordingStep(uint32_t channels, const CStr& defaultName, uint32_t kind = 0)
        : m_Data(kind, channels, defaultName) {}
};

// Starts a timed recording that runs alongside the following steps until the matching stop. It
// needs an interval, which CScrAnlStoreRecording does not have.
class CScrAnlRecordStart : public CScrAnlRecordingStep {
public:
    static constexpr unsigned kMsgName = 30273;
    static constexpr unsigned kMsgDescription = 30274;
    static constexpr unsigned kMsgSummary = 30275;
    // Channels 0 to 12 only. Signals 13 to 15, the ones that have prompts, belong to
    // CScrAnlStoreRecording.
    static constexpr uint32_t kChannels = 13;
    CScrAnlRecordStart();

    uint8_t GetVersion() const override { return 5; }
    void SetDefaults() override;
    // The 9 is one byte plus the 8-byte interval. With 13 channels the recording part is 1 + 26
    // bytes plus the name, so the step takes 36 bytes plus the name.
    uint32_t GetDataSize() const override { return m_Data.GetDataSize() + 9; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint16_t GetStepKind() const override { return kScrRecordStart; }
    std::unique_ptr<CScrAnlStep> Clone() const override {
        return std::make_unique<CScrAnlRecordStart>(*this);
    }
    // Recordings never nest: only where the starts and stops before the position balance.
    bool CanInsert(uint16_t count, CScrAnlStep* const* steps, uint16_t position) const override;
    void WriteScript(CScrScriptBase& script, uint16_t,
                     const CScrRecTableList& tables) const override;
    bool Edit(QWidget* parent, bool editable, CScrRecTableList& tables, bool newStep) override;
    CStr GetStepName() const override { return CStr::CStrFromResource(kMsgName); }
    CStr GetDescription() const override;
    CStr GetSummaryText() const override;
    CStr GetDetailText() const override { return GetSummaryText(); }
    bool IsRecordStart() const override { return true; }
    std::unique_ptr<CScrAnlStep> CreateStopStep() const override {
        return std::make_unique<CScrAnlRecordStop>();
    }

    // WriteStartRecording converts this to whole milliseconds: 0.25 becomes 250, and anything
    // under a millisecond becomes 0.
    double m_dInterval;  // seconds
};

// Records one set of values at the moment the step runs, so it has no stop step and opens no
// group. It covers all sixteen signals, including the three that carry a prompt.
class CScrAnlStoreRecording : public CScrAnlRecordingStep {
public:
    static constexpr unsigned kMsgName = 30278;
    static constexpr unsigned kMsgDescription = 30279;
    static constexpr unsigned kMsgSummary = 30280;
    static constexpr uint32_t kChannels = 16;
    CScrAnlStoreRecording();

    uint8_t GetVersion() const override { return 5; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint16_t GetStepKind() const override { return kScrStoreRecording; }
    std::unique_ptr<CScrAnlStep> Clone() const override {
        return std::make_unique<CScrAnlStoreRecording>(*this);
    }
    void WriteScript(CScrScriptBase& script, uint16_t,
                     const CScrRecTableList& tables) const override;
    bool Edit(QWidget* parent, bool editable, CScrRecTableList& tables, bool newStep) override;
    CStr GetStepName() const override { return CStr::CStrFromResource(kMsgName); }
    CStr GetDescription() const override;
    CStr GetSummaryText() const override;
    CStr GetDetailText() const override { return GetSummaryText(); }
    CStr GetSignalPrompt(uint16_t signal) const override;

    // Signal s uses entry s - 13, so signal 14 has entry 1. Signals 0 to 12 have no entry, and an
    // index must be checked before it is used here.
    std::array<CStr, 3> m_Prompts;  // signals 13, 14, 15
};
