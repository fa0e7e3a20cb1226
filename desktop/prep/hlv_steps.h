// The vacuum degas unit's script steps: what each kind stores, how it describes itself in the
// step list and which of the unit's byte-code records it appends. The kind code is the
// prototype's position in the unit's library (instrument kind 1). The dialogs live in a library
// above this one: each kind's Edit runs the editor registered for it with SetHLVStepEditor.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "desktop/core/str.h"
#include "desktop/prep/hlv_values.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/steps/scr_anl_steps.h"
#include "desktop/scripts/steps/scr_record_data.h"

// Defines the vacuum degas unit's steps as small value objects: SetDefaults or ReadData fills the
// fields, an editor dialog changes them, WriteData stores them and WriteScript turns them into
// script records. Plain steps descend from CScrHLVStep and recording steps from
// CScrHLVRecordingStep, and both bases send Edit to the dialog registered for the kind, so this
// layer needs no dialog code. Editors therefore have to be registered before a step can be edited.
// GetDataSize goes hand in hand with the fields, so a field added to a step touches its size, its
// reading and its writing together.
class QWidget;

// The values run without a gap from 0 to 10 because each is also a position in the unit's library.
// Inserting a kind in the middle would shift the later ones away from their prototypes, so a new
// kind belongs at the end.
enum EScrHLVStepKind : uint16_t {
    kHLVComment = 0,
    kHLVRecordStart = 1,
    kHLVRecordStop = 2,
    kHLVStoreRecording = 3,
    kHLVRepeatStart = 4,
    kHLVRepeatStop = 5,
    kHLVSetServo = 6,
    kHLVSetValves = 7,
    kHLVSetTemperature = 8,
    kHLVMeasureOutgasLeak = 9,
    kHLVWait = 10,
};

// The dialog of one step kind: runs modally on the step, true when it was closed with OK.
using HLVStepEditor = std::function<bool(CScrAnlStep& step, QWidget* parent, bool editable,
                                         CScrRecTableList& tables, bool newStep)>;
// Registers (or, with an empty function, removes) the editor of a kind. A kind without one
// cannot be edited: its Edit answers false.
void SetHLVStepEditor(uint16_t kind, HLVStepEditor editor);

// Fills the unit's library: model "Halvicon", version 1, the eleven kinds, twenty signals and
// the show-if version table.
void InitHalviconScriptLibrary();

// The part every step of the unit shares: its Edit asks the kind's registered editor.
class CScrHLVStep : public CScrAnlStep {
public:
    // Overridden once here so that the derived kinds need no dialog code of their own; what
    // differs between them is the kind code that GetStepKind returns.
    bool Edit(QWidget* parent, bool editable, CScrRecTableList& tables, bool newStep) override;
};

// A remark held in the script. Its text is the only field, and a new remark starts as "REM " with
// the trailing blank, ready for typing.
class CScrHLVCommentStep : public CScrHLVStep {
public:
    static constexpr unsigned kMsgName = 8555;
    static constexpr unsigned kMsgDescription = 8556;
    // The call is qualified because virtual dispatch does not reach a further derived class during
    // construction; the name spells out which version runs. Clone uses the copy constructor
    // instead, so a copy keeps its text and is not reset.
    CScrHLVCommentStep() { CScrHLVCommentStep::SetDefaults(); }

    void SetDefaults() override { m_Text = CStr(u"REM "); }
    // Grows with the text, so it has to be asked again after an edit; a size kept from before
    // would be stale.
    uint32_t GetDataSize() const override { return 1 + m_Text.GetStreamSize(); }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint16_t GetStepKind() const override { return kHLVComment; }
    std::unique_ptr<CScrAnlStep> Clone() const override {
        return std::make_unique<CScrHLVCommentStep>(*this);
    }
    CStr GetStepName() const override { return CStr::CStrFromResource(kMsgName); }
    CStr GetDescription() const override;
    uint16_t GetTextLineCount() const override { return 1; }
    // A line number other than 0 yields an empty string, so a caller running past the count gets
    // no error.
    CStr GetTextLine(uint16_t n) const override { return n == 0 ? m_Text : CStr(); }

    CStr m_Text;
};

// A step that records into a named table of the script through its recording data (the unit's
// library kind), edited through the unit's dialogs.
class CScrHLVRecordingStep : public CScrAnlRecordingStep {
public:
    // Repeats the override of CScrHLVStep because this branch descends from CScrAnlRecordingStep
    // and cannot inherit it from there.
    bool Edit(QWidget* parent, bool editable, CScrRecTableList& tables, bool newStep) override;

protected:
    // The final 1 is the unit's library kind, fixed here so that a derived step supplies only its
    // channel count and default table name. Being protected, the constructor serves derived
    // classes only.
    CScrHLVRecordingStep(uint32_t channels, const CStr& defaultName)
        : CScrAnlRecordingStep(channels, defaultName, 1) {}
};

// Opens a recording of up to 11 channels at a set interval. Its stop is a separate step, which
// CreateStopStep supplies, and CanInsert keeps the pairs from overlapping: after start, stop a new
// start fits, after a lone start it does not.
class CScrHLVRecordStart : public CScrHLVRecordingStep {
public:
    static constexpr unsigned kMsgName = 8558;
    static constexpr unsigned kMsgDescription = 8615;
    static constexpr unsigned kMsgLongDescription = 8616;
    static constexpr uint32_t kChannels = 11;
    CScrHLVRecordStart();

    void SetDefaults() override;
    // The recording data vary in size, so only the 9 bytes on top of them are fixed; m_dInterval,
    // an eight-byte double, accounts for most of these.
    uint32_t GetDataSize() const override { return m_Data.GetDataSize() + 9; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint16_t GetStepKind() const override { return kHLVRecordStart; }
    std::unique_ptr<CScrAnlStep> Clone() const override {
        return std::make_unique<CScrHLVRecordStart>(*this);
    }
    // Recordings never nest: only where the starts and stops before the position balance.
    bool CanInsert(uint16_t count, CScrAnlStep* const* steps, uint16_t position) const override;
    void WriteScript(CScrScriptBase& script, uint16_t firstLine,
                     const CScrRecTableList& tables) const override;
    CStr GetStepName() const override { return CStr::CStrFromResource(kMsgName); }
    CStr GetDescription() const override;
    CStr GetSummaryText() const override;
    CStr GetDetailText() const override { return GetSummaryText(); }
    bool IsRecordStart() const override { return true; }
    // The caller receives ownership of the new step and has to place it in the script itself;
    // nothing here links the two afterwards.
    std::unique_ptr<CScrAnlStep> CreateStopStep() const override;

    // Has no initializer of its own, unlike the mode fields of other steps, so construction has to
    // give it a value.
    double m_dInterval;  // seconds
};

// Shares the recording data with the record start but has 20 channels instead of 11, and it does
// not override IsRecordStart, so it opens no start and stop pair here. Take care with the texts:
// signal 18 is in m_Texts[2] and signal 19 in m_Texts[1], so signal minus 17 is not the index.
class CScrHLVStoreRecording : public CScrHLVRecordingStep {
public:
    static constexpr unsigned kMsgName = 8559;
    static constexpr unsigned kMsgDescription = 8617;
    static constexpr unsigned kMsgLongDescription = 8618;
    static constexpr uint32_t kChannels = 20;
    CScrHLVStoreRecording();

    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint16_t GetStepKind() const override { return kHLVStoreRecording; }
    std::unique_ptr<CScrAnlStep> Clone() const override {
        return std::make_unique<CScrHLVStoreRecording>(*this);
    }
    void WriteScript(CScrScriptBase& script, uint16_t firstLine,
                     const CScrRecTableList& tables) const override;
    CStr GetStepName() const override { return CStr::CStrFromResource(kMsgName); }
    CStr GetDescription() const override;
    CStr GetSummaryText() const override;
    CStr GetDetailText() const override { return GetSummaryText(); }
    // The text of signal 17, 18 or 19; empty for any other.
    CStr GetSignalPrompt(uint16_t signal) const override;

    // Stored in this order: the texts of signals 17, 19 and 18.
    std::array<CStr, 3> m_Texts;
};

// Opens a loop that either runs a fixed count or ends on stability with a maximum count as its
// limit. The fields of both modes are kept side by side, so changing m_uiMode alone loses none of
// the other mode's settings.
class CScrHLVRepeatStart : public CScrHLVStep {
public:
    static constexpr unsigned kMsgName = 8560;
    static constexpr unsigned kMsgCount = 8567;
    static constexpr unsigned kMsgUntil = 8568;
    static constexpr unsigned kMsgUntilStable = 8569;
    CScrHLVRepeatStart() { CScrHLVRepeatStart::SetDefaults(); }

    void SetDefaults() override;
    // Constant whatever the mode, since both modes' fields count. The sum fits one byte, two for
    // each of the two uint16_t fields and eight for each of the five value fields: 1 + 4 + 40 =
    // 45.
    uint32_t GetDataSize() const override { return 45; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint16_t GetStepKind() const override { return kHLVRepeatStart; }
    std::unique_ptr<CScrAnlStep> Clone() const override {
        return std::make_unique<CScrHLVRepeatStart>(*this);
    }
    void WriteScript(CScrScriptBase& script, uint16_t firstLine,
                     const CScrRecTableList& tables) const override;
    CStr GetStepName() const override { return CStr::CStrFromResource(kMsgName); }
    CStr GetDescription() const override;
    bool IsRepeatStart() const override { return true; }
    // Gives the matching end of the loop as a new step owned by the caller, in the same way as the
    // record start does.
    std::unique_ptr<CScrAnlStep> CreateStopStep() const override;

    uint16_t m_uiMode = 0;  // 0 a fixed count, 1 until stable or the maximum count
    DRepeatInt m_Count;
    DRepeatInt m_MaxCount;
    uint16_t m_uiUntilKind = 0;
    DScrHLVPressSlope m_Slope;
    DScrHLVInterval m_Interval;
    DScrHLVStablePoints m_StablePoints;
};

// Starts the servo towards a target or switches it off. Rate and time matter only together with
// m_uiRateAndTime, the flag that came with version 2 of the stored data.
class CScrHLVSetServo : public CScrHLVStep {
public:
    static constexpr unsigned kMsgName = 8563;
    static constexpr unsigned kMsgTarget = 8570;
    static constexpr unsigned kMsgTargetRate = 8571;
    static constexpr unsigned kMsgOff = 8572;
    CScrHLVSetServo() { CScrHLVSetServo::SetDefaults(); }

    // Must rise whenever the stored layout changes, because ReadData has to tell older data from
    // newer.
    uint8_t GetVersion() const override { return 2; }
    void SetDefaults() override;
    // Describes the version 2 layout: 1 + 2 × 2 + 3 × 8 = 29, counting two bytes for each uint16_t
    // field and eight for each value field. Version 1 data lack the flag and are shorter, so this
    // figure must not be used to measure them.
    uint32_t GetDataSize() const override { return 29; }
    // Version 1 data hold no rate-and-time flag: such a step runs at its rate and time.
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint16_t GetStepKind() const override { return kHLVSetServo; }
    std::unique_ptr<CScrAnlStep> Clone() const override {
        return std::make_unique<CScrHLVSetServo>(*this);
    }
    void WriteScript(CScrScriptBase& script, uint16_t firstLine,
                     const CScrRecTableList& tables) const override;
    CStr GetStepName() const override { return CStr::CStrFromResource(kMsgName); }
    CStr GetDescription() const override;
    CStr GetSummaryText() const override;
    CStr GetDetailText() const override { return GetSummaryText(); }

    uint16_t m_uiMode = 0;  // 0 servo to the target, 1 servo off
    DServoTarget3 m_Target;
    DEvacRate m_Rate;
    DScrHLVTimeMin m_Time;
    // Missing from version 1 data, so ReadData has to supply it itself for such a step and cannot
    // take it from the stream.
    uint16_t m_uiRateAndTime = 0;
};

// Holds the settings of all six mantles in one step. The four arrays run in parallel: index 2 in
// each of them belongs to mantle 3.
class CScrHLVSetTemperature : public CScrHLVStep {
public:
    static constexpr unsigned kMsgName = 8564;
    static constexpr unsigned kMsgDescription = 8573;
    static constexpr unsigned kMsgMantleOn = 8574;
    static constexpr unsigned kMsgMantleOff = 8575;
    // Sizes the four arrays but not the stored size, which is a literal in GetDataSize; the two
    // have to change together.
    static constexpr uint32_t kMantles = 6;
    CScrHLVSetTemperature() { CScrHLVSetTemperature::SetDefaults(); }

    void SetDefaults() override;
    // Fits one byte, two for the option and twenty for each mantle (two flags of two bytes, two
    // values of eight): 1 + 2 + 6 × 20 = 123. A seventh mantle would make it 143.
    uint32_t GetDataSize() const override { return 123; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint16_t GetStepKind() const override { return kHLVSetTemperature; }
    std::unique_ptr<CScrAnlStep> Clone() const override {
        return std::make_unique<CScrHLVSetTemperature>(*this);
    }
    void WriteScript(CScrScriptBase& script, uint16_t firstLine,
                     const CScrRecTableList& tables) const override;
    CStr GetStepName() const override { return CStr::CStrFromResource(kMsgName); }
    // A fixed text without any values; the settings themselves appear in the summary.
    CStr GetDescription() const override { return CStr::CStrFromResource(kMsgDescription); }
    CStr GetSummaryText() const override;
    CStr GetDetailText() const override { return GetSummaryText(); }

    uint16_t m_uiOption = 0;
    // Mantles 1 to 6 in order.
    std::array<uint16_t, kMantles> m_Included{};
    std::array<uint16_t, kMantles> m_HeaterOn{};
    std::array<DTempCHeaterDegas, kMantles> m_SetTemperature{};
    std::array<DHeatingMantleRampRate, kMantles> m_RampRate{};
};

// The outgas/leak measurement's stored part.
class CScrHLVMeasureOutgasLeakBase : public CScrHLVStep {
public:
    static constexpr unsigned kMsgName = 8565;
    static constexpr unsigned kMsgLongDescription = 8578;
    static constexpr unsigned kMsgOption = 8579;
    CScrHLVMeasureOutgasLeakBase() { CScrHLVMeasureOutgasLeakBase::SetDefaults(); }

    void SetDefaults() override;
    // The 13 fits one byte, two uint16_t fields and an eight-byte duration, 1 + 4 + 8; the table
    // name comes on top and varies with its length.
    uint32_t GetDataSize() const override { return 13 + m_TableName.GetStreamSize(); }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint16_t GetStepKind() const override { return kHLVMeasureOutgasLeak; }
    CStr GetStepName() const override { return CStr::CStrFromResource(kMsgName); }
    CStr GetSummaryText() const override;
    CStr GetDetailText() const override { return GetSummaryText(); }
    uint16_t GetTextLineCount() const override { return 1; }
    CStr GetTextLine(uint16_t n) const override { return n == 0 ? m_TableName : CStr(); }
    // The one signal the table records: 3 with the signal flag set, else 2.
    uint16_t GetSignal() const { return m_uiSignal != 0 ? 3 : 2; }

    uint16_t m_uiOption = 0;
    // A flag and not a signal number: any value but 0 selects signal 3. Go through GetSignal where
    // the number is needed.
    uint16_t m_uiSignal = 0;
    DOutgasDuration m_Duration;
    CStr m_TableName;
};

// Adds copying, table bookkeeping and script output to the stored part. It records into a named
// table without being a CScrAnlRecordingStep, so it has to handle its table through the overrides
// below.
class CScrHLVMeasureOutgasLeak : public CScrHLVMeasureOutgasLeakBase {
public:
    std::unique_ptr<CScrAnlStep> Clone() const override {
        // Copies the table's name but touches no table list, as none is passed in; entering the
        // copy's table is a separate call to AddRecTables.
        return std::make_unique<CScrHLVMeasureOutgasLeak>(*this);
    }
    // Takes the list as mutable, as ReleaseRecTables does, whereas CheckRecTables and WriteScript
    // get it const and can only consult it. The table therefore has to be entered before the
    // script is written.
    void AddRecTables(CScrRecTableList& tables) override;
    void ReleaseRecTables(CScrRecTableList& tables) override;
    bool CheckRecTables(const CScrRecTableList& tables) const override;
    CStr GetRecTableName() const override { return m_TableName; }
    void WriteScript(CScrScriptBase& script, uint16_t firstLine,
                     const CScrRecTableList& tables) const override;
};

// Waits for a time, a prompt, or a pressure or temperature condition, as m_uiType selects. The
// fields of all wait types exist at once and are counted in the stored size, so changing the type
// does not discard the others' settings.
class CScrHLVWait : public CScrHLVStep {
public:
    static constexpr unsigned kMsgName = 8557;
    // The first two messages stand in the opposite order to the wait types. From kPrompt on, the
    // type plus 8580 gives the message, as 7 gives 8587 for kTemperature, but kMinutes is 0 and
    // 8580 is the seconds text. The first two therefore need their own cases.
    static constexpr unsigned kMsgSeconds = 8580;
    static constexpr unsigned kMsgMinutes = 8581;
    static constexpr unsigned kMsgPrompt = 8582;
    static constexpr unsigned kMsgPressure = 8583;
    static constexpr unsigned kMsgPressureSlope = 8584;
    static constexpr unsigned kMsgPressureHold = 8585;
    static constexpr unsigned kMsgPressureSlopeHold = 8586;
    static constexpr unsigned kMsgTemperature = 8587;
    static constexpr unsigned kMsgTemperatureSlope = 8588;
    static constexpr unsigned kMsgTemperatureHold = 8589;
    static constexpr unsigned kMsgTemperatureSlopeHold = 8590;
    static constexpr unsigned kMsgBelow = 8591;
    static constexpr unsigned kMsgAbove = 8592;
    static constexpr unsigned kMsgSignalOff = 8593;
    static constexpr unsigned kMsgSignalOn = 8594;
    // The wait types.
    enum EWaitType : uint16_t {
        kMinutes = 0,
        kSeconds = 1,
        kPrompt = 2,
        kPressure = 3,
        kPressureSlope = 4,
        kPressureHold = 5,
        kPressureSlopeHold = 6,
        kTemperature = 7,
        kTemperatureSlope = 8,
        kTemperatureHold = 9,
        kTemperatureSlopeHold = 10,
    };
    CScrHLVWait() { CScrHLVWait::SetDefaults(); }

    void SetDefaults() override;
    // Independent of the wait type: one byte, four uint16_t fields and thirteen eight-byte values
    // make 1 + 8 + 104 = 113, and the prompt is added even when the step waits for something else.
    uint32_t GetDataSize() const override { return 113 + m_Prompt.GetStreamSize(); }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint16_t GetStepKind() const override { return kHLVWait; }
    std::unique_ptr<CScrAnlStep> Clone() const override {
        return std::make_unique<CScrHLVWait>(*this);
    }
    void WriteScript(CScrScriptBase& script, uint16_t firstLine,
                     const CScrRecTableList& tables) const override;
    CStr GetStepName() const override { return CStr::CStrFromResource(kMsgName); }
    CStr GetSummaryText() const override;
    CStr GetDetailText() const override { return GetSummaryText(); }
    // The prompt is the step's one text line whatever the wait type.
    uint16_t GetTextLineCount() const override { return 1; }
    CStr GetTextLine(uint16_t n) const override { return n == 0 ? m_Prompt : CStr(); }
    bool GetWaitSeconds(double* seconds) const override;
    bool GetWaitMinutes(double* minutes) const override;
    // The mantle number less one, never below 0 (the unit counts mantles from 0).
    uint32_t GetMantleIndex() const;

    // Kept as a plain uint16_t, so it can hold a number outside EWaitType; code that switches on
    // it should allow for values above 10.
    uint16_t m_uiType = kMinutes;
    DScrHLVTimeMin m_Minutes;
    DScrHLVTimeSec m_Seconds;
    CStr m_Prompt;
    uint16_t m_uiDirection1 = 0;
    DServoTarget3 m_Pressure1;
    uint16_t m_uiDirection2 = 0;
    DServoTarget3 m_Pressure2;
    DScrHLVTimeMin m_PressureHold;
    DScrHLVTimeMin m_SlopeHold;
    uint16_t m_uiSignal = 0;
    DScrHLVPressSlope m_PressureSlope;
    DTempCHeaterDegas m_Temperature1;
    DTempCHeaterDegas m_Temperature2;
    DScrHLVTimeMin m_TemperatureHold;
    DScrHLVTimeMin m_TemperatureSlopeHold;
    // Counts from 1 as the user sees it. Use GetMantleIndex for the unit's numbering: 3 becomes 2,
    // 1 becomes 0, and 0 stays 0 instead of wrapping round to a huge unsigned number.
    DScrHLVMantleNum m_Mantle;
    DScrHLVTempSlope m_TemperatureSlope;

private:
    // Clone does not depend on this; it uses the implicit copy constructor, which takes in new
    // members by itself.
    void CopyFields(const CScrHLVWait& from);
};
