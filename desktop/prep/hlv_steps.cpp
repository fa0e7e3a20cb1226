/*
 * Implements the script steps of the degas unit and registers them as script library 1. A step's
 * settings come from a stream through ReadData, go back through WriteData in the same field order,
 * and are turned into unit commands by WriteScript and into text by the description methods.
 * ReadData fills local copies first and returns 0 on a short stream, leaving the step as it was.
 * Most commands exist only in the unit's own script class, so WriteScript tests for it by a cast.
 * Editing goes through a table of editor functions, filled from outside with SetHLVStepEditor.
 */
#include "desktop/prep/hlv_steps.h"

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "desktop/prep/hlv_set_valves.h"
#include "desktop/prep/scr_script_hlv.h"
#include "desktop/scripts/report/scr_rpt_item.h"
#include "desktop/scripts/scr_library.h"
#include "desktop/scripts/steps/scr_anl_steps.h"
#include "desktop/scripts/steps/scr_script_base.h"

namespace {

// The table is a static inside the function, so it is built at first use and can be filled even
// while other static objects are still being initialized.
std::map<uint16_t, HLVStepEditor>& HLVStepEditors() {
    static std::map<uint16_t, HLVStepEditor> editors;
    return editors;
}

// A value as its class shows it, without the blanks of the display width, and its units.
CStr HLVShown(const TFormattedNumeric<double>& value) {
    CStr text = value.FormatDisplay().Trim();
    const CStr units = value.GetUnitsText();
    if (!units.IsEmpty()) {
        text.AppendChar(u' ');
        text.Append(units);
    }
    return text;
}

CStr HLVText(const CWideFormat& format) {
    return CStr(format);
}

// Counts go to the unit as 16-bit numbers: truncated to a whole number, then cut to 16 bits.
// A damaged file's count outside 32 bits must not make the conversion undefined.
uint16_t HLVCount(double value) {
    // The test is negated so that a NaN, which fails both comparisons, also gives 0. Within range
    // the high bits are dropped, not limited: 70000 becomes 4464 and -1 becomes 65535.
    if (!(value > -2147483648.0 && value < 2147483648.0)) return 0;
    return static_cast<uint16_t>(static_cast<int32_t>(value));
}

// Unlike HLVCount this limits instead of wrapping: 2.9 gives 2, negative numbers and NaN give 0,
// and values too large for 32 bits give 0xFFFFFFFF. The checks come before the cast because
// converting a double outside the target's range is undefined.
uint32_t HLVWhole(double value) {
    if (!(value > 0)) return 0;
    if (value >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(value);
}

// The stored flags are 16-bit words that a file can fill with any number; the unit's commands get
// plain 0 or 1.
uint32_t HLVFlag(uint16_t flag) {
    return flag != 0 ? 1u : 0u;
}

// The value changes only after the number has been read in full.
bool ReadHLVValue(CInStream& in, TFormattedNumeric<double>& value) {
    double x = 0;
    if (!in.Get(x)) return false;
    value.SetValue(x);
    return true;
}

// Gives null when the script is of another class, so callers must test the result before use.
CScrScriptHLV* HLVScript(CScrScriptBase& script) {
    return dynamic_cast<CScrScriptHLV*>(&script);
}

}  // namespace

// One editor per step kind: a second call for the same kind replaces the first, and an empty
// function removes the entry, so the table never holds a function that cannot be called.
void SetHLVStepEditor(uint16_t kind, HLVStepEditor editor) {
    if (editor)
        HLVStepEditors()[kind] = std::move(editor);
    else
        HLVStepEditors().erase(kind);
}

namespace {

bool RunHLVStepEditor(CScrAnlStep& step, QWidget* parent, bool editable, CScrRecTableList& tables,
                      bool newStep) {
    const auto it = HLVStepEditors().find(step.GetStepKind());
    // Without a registered editor the step cannot be edited and the caller gets false, the same
    // answer an editor itself may give.
    if (it == HLVStepEditors().end()) return false;
    return it->second(step, parent, editable, tables, newStep);
}

}  // namespace

bool CScrHLVStep::Edit(QWidget* parent, bool editable, CScrRecTableList& tables, bool newStep) {
    return RunHLVStepEditor(*this, parent, editable, tables, newStep);
}

// The recording steps have a base class of their own, so the same forwarding is needed here as in
// CScrHLVStep.
bool CScrHLVRecordingStep::Edit(QWidget* parent, bool editable, CScrRecTableList& tables,
                                bool newStep) {
    return RunHLVStepEditor(*this, parent, editable, tables, newStep);
}

// ---- comment

uint16_t CScrHLVCommentStep::ReadData(CInStream& in) {
    CStr text;
    if (!text.Read(in)) return 0;
    m_Text = text;
    return 1;
}

uint16_t CScrHLVCommentStep::WriteData(COutStream& out) const {
    m_Text.Write(out);
    return 1;
}

CStr CScrHLVCommentStep::GetDescription() const {
    return HLVText(LoadFormat(kMsgDescription) % m_Text);
}

// ---- record start

CScrHLVRecordStart::CScrHLVRecordStart()
    : CScrHLVRecordingStep(kChannels, CStr(u"Continuous")), m_dInterval(1.0) {}

void CScrHLVRecordStart::SetDefaults() {
    m_Data.SetDefaults();
    m_dInterval = 1.0;
}

// The record data and the interval are both read before either member is set, so a stream that
// ends between them leaves no mixture of old and new settings.
uint16_t CScrHLVRecordStart::ReadData(CInStream& in) {
    CScrAnlRecordData data(m_Data);
    double interval = 0;
    if (!data.Read(in) || !in.Get(interval)) return 0;
    m_Data = data;
    m_dInterval = interval;
    return 1;
}

uint16_t CScrHLVRecordStart::WriteData(COutStream& out) const {
    if (!m_Data.Write(out)) return 0;
    out.PutF64(m_dInterval);
    return 1;
}

bool CScrHLVRecordStart::CanInsert(uint16_t count, CScrAnlStep* const* steps,
                                   uint16_t position) const {
    // Counts the recordings still open before the position: a start adds one, a stop takes one
    // away. Inserting at position 2 is allowed after start, stop but refused after start, comment,
    // where the count is 1. Empty places are skipped, a null list counts as no steps, and what
    // follows the position is not looked at.
    int open = 0;
    for (uint16_t i = 0; steps && i < position && i < count; ++i) {
        if (!steps[i]) continue;
        if (steps[i]->GetStepKind() == kHLVRecordStart) ++open;
        if (steps[i]->GetStepKind() == kHLVRecordStop) --open;
    }
    return open == 0;
}

void CScrHLVRecordStart::WriteScript(CScrScriptBase& script, uint16_t,
                                     const CScrRecTableList& tables) const {
    m_Data.WriteStartRecording(script, tables, m_dInterval);
}

CStr CScrHLVRecordStart::GetDescription() const {
    return HLVText(LoadFormat(kMsgDescription) % m_Data.GetName() % m_dInterval);
}

CStr CScrHLVRecordStart::GetSummaryText() const {
    return HLVText(LoadFormat(kMsgLongDescription) % m_Data.GetName() % m_dInterval) +
           m_Data.GetChannelList();
}

// The kind must be the one CanInsert counts as a stop, or the recording would seem open to the end
// of the script.
std::unique_ptr<CScrAnlStep> CScrHLVRecordStart::CreateStopStep() const {
    return std::make_unique<CScrAnlRecordStop>(kHLVRecordStop);
}

// ---- store

CScrHLVStoreRecording::CScrHLVStoreRecording() : CScrHLVRecordingStep(kChannels, CStr(u"Store")) {}

void CScrHLVStoreRecording::SetDefaults() {
    m_Data.SetDefaults();
    for (CStr& t : m_Texts) t.Empty();
}

uint32_t CScrHLVStoreRecording::GetDataSize() const {
    // One byte more than the record data and the three texts together. A field added to WriteData
    // must be added here too.
    uint32_t size = 1 + m_Data.GetDataSize();
    for (const CStr& t : m_Texts) size += t.GetStreamSize();
    return size;
}

// Record data and all three texts must be read before anything is taken over; a failure at the
// last text still leaves the old settings.
uint16_t CScrHLVStoreRecording::ReadData(CInStream& in) {
    CScrAnlRecordData data(m_Data);
    std::array<CStr, 3> texts;
    if (!data.Read(in)) return 0;
    for (CStr& t : texts)
        if (!t.Read(in)) return 0;
    m_Data = data;
    m_Texts = texts;
    return 1;
}

uint16_t CScrHLVStoreRecording::WriteData(COutStream& out) const {
    if (!m_Data.Write(out)) return 0;
    for (const CStr& t : m_Texts) t.Write(out);
    return 1;
}

void CScrHLVStoreRecording::WriteScript(CScrScriptBase& script, uint16_t,
                                        const CScrRecTableList& tables) const {
    // The three texts do not go into the script here; GetSignalPrompt hands them out.
    m_Data.WriteRecordData(script, tables);
}

CStr CScrHLVStoreRecording::GetDescription() const {
    return HLVText(LoadFormat(kMsgDescription) % m_Data.GetName());
}

CStr CScrHLVStoreRecording::GetSummaryText() const {
    return HLVText(LoadFormat(kMsgLongDescription) % m_Data.GetName()) + m_Data.GetChannelList() +
           CStr(u".");
}

CStr CScrHLVStoreRecording::GetSignalPrompt(uint16_t signal) const {
    // The texts are not stored in signal order: 19 takes the second and 18 the third. Counted from
    // 0, 17 to 19 are the places of the last three entries in HalviconSignals. Other signals have
    // no prompt.
    switch (signal) {
        case 17:
            return m_Texts[0];
        case 19:
            return m_Texts[1];
        case 18:
            return m_Texts[2];
        default:
            return CStr();
    }
}

// ---- repeat start

void CScrHLVRepeatStart::SetDefaults() {
    // Mode 0 is the repeat by count; the fields of mode 1 get their defaults as well because they
    // are stored in either mode.
    m_uiMode = 0;
    m_Count = DRepeatInt();
    m_MaxCount = DRepeatInt();
    m_uiUntilKind = 0;
    m_Slope = DScrHLVPressSlope();
    m_Interval = DScrHLVInterval();
    m_StablePoints = DScrHLVStablePoints();
}

uint16_t CScrHLVRepeatStart::ReadData(CInStream& in) {
    // Reads into a fresh step and then copies field by field, so what the base class holds for
    // this step is not replaced by that of the temporary one.
    CScrHLVRepeatStart read;
    if (!in.Get(read.m_uiMode) || !ReadHLVValue(in, read.m_Count) ||
        !ReadHLVValue(in, read.m_MaxCount) || !in.Get(read.m_uiUntilKind) ||
        !ReadHLVValue(in, read.m_Slope) || !ReadHLVValue(in, read.m_Interval) ||
        !ReadHLVValue(in, read.m_StablePoints))
        return 0;
    m_uiMode = read.m_uiMode;
    m_Count = read.m_Count;
    m_MaxCount = read.m_MaxCount;
    m_uiUntilKind = read.m_uiUntilKind;
    m_Slope = read.m_Slope;
    m_Interval = read.m_Interval;
    m_StablePoints = read.m_StablePoints;
    return 1;
}

// Writes the fields of both modes whatever the mode is, so the layout is fixed: two 16-bit words
// and five doubles, 44 bytes in all.
uint16_t CScrHLVRepeatStart::WriteData(COutStream& out) const {
    out.PutU16(m_uiMode);
    out.PutF64(m_Count);
    out.PutF64(m_MaxCount);
    out.PutU16(m_uiUntilKind);
    out.PutF64(m_Slope);
    out.PutF64(m_Interval);
    out.PutF64(m_StablePoints);
    return 1;
}

void CScrHLVRepeatStart::WriteScript(CScrScriptBase& script, uint16_t,
                                     const CScrRecTableList&) const {
    // A counted repeat is a command of the common script class and works with any script. The
    // repeat until stable needs the unit's script, and an unknown mode writes nothing.
    if (m_uiMode == 0) {
        script.AddRepeatStart(HLVCount(m_Count));
    } else if (m_uiMode == 1) {
        CScrScriptHLV* unit = HLVScript(script);
        if (!unit) return;
        // The numbers are cut down in different ways: the maximum count wraps at 16 bits through
        // HLVCount, while the interval and the number of stable points stop at the 32-bit limit.
        unit->AddRepeatUntilStable(HLVCount(m_MaxCount), m_uiUntilKind,
                                   static_cast<float>(m_Slope.GetValue()), HLVWhole(m_Interval),
                                   HLVWhole(m_StablePoints));
    }
}

CStr CScrHLVRepeatStart::GetDescription() const {
    if (m_uiMode == 0) return HLVText(LoadFormat(kMsgCount) % HLVShown(m_Count));
    if (m_uiMode != 1) return GetStepName();
    // The slope is formatted without its units and the unit text follows as an argument of its
    // own, while HLVShown puts number and units into one argument. The order of the arguments must
    // fit both message texts.
    return HLVText(LoadFormat(m_uiUntilKind == 0 ? kMsgUntil : kMsgUntilStable) %
                   HLVShown(m_MaxCount) % m_Slope.FormatEdit() % CStr(u"mmHg/min") %
                   HLVShown(m_Interval) % HLVShown(m_StablePoints));
}

// Must be the same stop kind that InitHalviconScriptLibrary registers.
std::unique_ptr<CScrAnlStep> CScrHLVRepeatStart::CreateStopStep() const {
    return std::make_unique<CScrAnlRepeatStop>(kHLVRepeatStop);
}

// ---- servo

void CScrHLVSetServo::SetDefaults() {
    // The default is servo on at a target, without rate and time.
    m_uiMode = 0;
    m_Target = DServoTarget3();
    m_Rate = DEvacRate();
    m_Time = DScrHLVTimeMin();
    m_uiRateAndTime = 0;
}

uint16_t CScrHLVSetServo::ReadData(CInStream& in) {
    CScrHLVSetServo read;
    if (!in.Get(read.m_uiMode) || !ReadHLVValue(in, read.m_Target) ||
        !ReadHLVValue(in, read.m_Rate) || !ReadHLVValue(in, read.m_Time))
        return 0;
    // Data below version 2 ends after the time and holds no flag; it is set to 1 so that the
    // stored rate and time are used. The version is asked of this step, since the temporary one is
    // newly built and knows nothing of the stream.
    if (GetVersionByte() < 2)
        read.m_uiRateAndTime = 1;
    else if (!in.Get(read.m_uiRateAndTime))
        return 0;
    m_uiMode = read.m_uiMode;
    m_Target = read.m_Target;
    m_Rate = read.m_Rate;
    m_Time = read.m_Time;
    m_uiRateAndTime = read.m_uiRateAndTime;
    return 1;
}

// The flag is written in every case, 28 bytes in all, so the data has to be stored as version 2 or
// later; under a lower version ReadData would leave the last word unread.
uint16_t CScrHLVSetServo::WriteData(COutStream& out) const {
    out.PutU16(m_uiMode);
    out.PutF64(m_Target);
    out.PutF64(m_Rate);
    out.PutF64(m_Time);
    out.PutU16(m_uiRateAndTime);
    return 1;
}

void CScrHLVSetServo::WriteScript(CScrScriptBase& script, uint16_t, const CScrRecTableList&) const {
    CScrScriptHLV* unit = HLVScript(script);
    if (!unit) return;
    // Three commands are possible: mode 0 with the flag sends target, rate and time, mode 0
    // without it the target and 1, mode 1 a target of 0 and 0. Other modes send nothing. The
    // factor 60000 is the milliseconds in a minute.
    const auto target = static_cast<float>(m_Target.GetValue());
    if (m_uiMode == 0 && m_uiRateAndTime != 0)
        unit->AddSetServoRate(target, static_cast<float>(m_Rate.GetValue()),
                              ScrMilliseconds(m_Time, 60000.0));
    else if (m_uiMode == 0)
        unit->AddSetServo(target, 1);
    else if (m_uiMode == 1)
        unit->AddSetServo(0.0F, 0);
}

CStr CScrHLVSetServo::GetDescription() const {
    if (m_uiMode == 0) return HLVText(LoadFormat(kMsgTarget) % m_Target.GetValue());
    if (m_uiMode == 1) return CStr::CStrFromResource(kMsgOff);
    return GetStepName();
}

// Rate and time appear only here and only when the script would use them; in other cases the short
// description says it all.
CStr CScrHLVSetServo::GetSummaryText() const {
    if (m_uiMode == 0 && m_uiRateAndTime != 0)
        return HLVText(LoadFormat(kMsgTargetRate) % m_Target.GetValue() % m_Rate.GetValue() %
                       HLVShown(m_Time));
    return GetDescription();
}

// ---- temperature

void CScrHLVSetTemperature::SetDefaults() {
    // No mantle is included and every heater is off, so a new step changes no mantle until the
    // user picks one.
    m_uiOption = 0;
    m_Included.fill(0);
    m_HeaterOn.fill(0);
    m_SetTemperature.fill(DTempCHeaterDegas());
    m_RampRate.fill(DHeatingMantleRampRate());
}

uint16_t CScrHLVSetTemperature::ReadData(CInStream& in) {
    CScrHLVSetTemperature read;
    // The stream holds array after array, not mantle after mantle: all included flags, all heater
    // flags, all temperatures, then all ramp rates. WriteData must keep that order.
    if (!in.Get(read.m_uiOption)) return 0;
    for (uint16_t& f : read.m_Included)
        if (!in.Get(f)) return 0;
    for (uint16_t& f : read.m_HeaterOn)
        if (!in.Get(f)) return 0;
    for (DTempCHeaterDegas& t : read.m_SetTemperature)
        if (!ReadHLVValue(in, t)) return 0;
    for (DHeatingMantleRampRate& r : read.m_RampRate)
        if (!ReadHLVValue(in, r)) return 0;
    m_uiOption = read.m_uiOption;
    m_Included = read.m_Included;
    m_HeaterOn = read.m_HeaterOn;
    m_SetTemperature = read.m_SetTemperature;
    m_RampRate = read.m_RampRate;
    return 1;
}

uint16_t CScrHLVSetTemperature::WriteData(COutStream& out) const {
    out.PutU16(m_uiOption);
    for (uint16_t f : m_Included) out.PutU16(f);
    for (uint16_t f : m_HeaterOn) out.PutU16(f);
    for (const DTempCHeaterDegas& t : m_SetTemperature) out.PutF64(t);
    for (const DHeatingMantleRampRate& r : m_RampRate) out.PutF64(r);
    return 1;
}

void CScrHLVSetTemperature::WriteScript(CScrScriptBase& script, uint16_t,
                                        const CScrRecTableList&) const {
    CScrScriptHLV* unit = HLVScript(script);
    if (!unit) return;
    // Gathers the four parallel arrays into one record per mantle. Mantles that are not included
    // are passed too, with included 0 and their temperature and rate filled in.
    std::array<CScrScriptHLV::SMantle, kMantles> mantles{};
    for (uint32_t n = 0; n < kMantles; ++n) {
        mantles[n].setTemperature = static_cast<float>(m_SetTemperature[n].GetValue());
        mantles[n].rampRate = static_cast<float>(m_RampRate[n].GetValue());
        mantles[n].included = HLVFlag(m_Included[n]);
        mantles[n].heaterOn = HLVFlag(m_HeaterOn[n]);
    }
    unit->AddSetTemperatures(mantles, HLVFlag(m_uiOption));
}

CStr CScrHLVSetTemperature::GetSummaryText() const {
    CStr text = CStr::CStrFromResource(kMsgDescription);
    // Lists just the included mantles, numbered from 1, so index 0 shows as 1. Temperature and
    // ramp rate are left out for a heater that is off. With no mantle included the text is the
    // bare description.
    for (uint32_t n = 0; n < kMantles; ++n) {
        if (m_Included[n] == 0) continue;
        text.AppendChar(u' ');
        if (m_HeaterOn[n] != 0)
            text.Append(HLVText(LoadFormat(kMsgMantleOn) % (n + 1) % HLVShown(m_SetTemperature[n]) %
                                HLVShown(m_RampRate[n])));
        else
            text.Append(HLVText(LoadFormat(kMsgMantleOff) % (n + 1)));
    }
    return text;
}

// ---- outgas/leak measurement

void CScrHLVMeasureOutgasLeakBase::SetDefaults() {
    m_uiOption = 0;
    m_uiSignal = 0;
    m_Duration = DOutgasDuration();
    m_TableName = CStr(u"Outgas Data");
}

// The values go into locals first, and the table name, the last field and of variable length, must
// be read before any member is set.
uint16_t CScrHLVMeasureOutgasLeakBase::ReadData(CInStream& in) {
    uint16_t option = 0;
    uint16_t signal = 0;
    DOutgasDuration duration;
    CStr name;
    if (!in.Get(option) || !in.Get(signal) || !ReadHLVValue(in, duration) || !name.Read(in))
        return 0;
    m_uiOption = option;
    m_uiSignal = signal;
    m_Duration = duration;
    m_TableName = name;
    return 1;
}

uint16_t CScrHLVMeasureOutgasLeakBase::WriteData(COutStream& out) const {
    out.PutU16(m_uiOption);
    out.PutU16(m_uiSignal);
    out.PutF64(m_Duration);
    m_TableName.Write(out);
    return 1;
}

// The signal texts are borrowed from the wait step. Without the option an empty text is passed in
// its place, so the message still gets all four arguments.
CStr CScrHLVMeasureOutgasLeakBase::GetSummaryText() const {
    return HLVText(LoadFormat(kMsgLongDescription) % m_TableName %
                   CStr::CStrFromResource(m_uiSignal != 0 ? CScrHLVWait::kMsgSignalOn
                                                          : CScrHLVWait::kMsgSignalOff) %
                   HLVShown(m_Duration) %
                   (m_uiOption != 0 ? CStr::CStrFromResource(kMsgOption) : CStr()));
}

void CScrHLVMeasureOutgasLeak::AddRecTables(CScrRecTableList& tables) {
    // Steps naming the same table share it: a later one adds a use and leaves the channels alone,
    // even if they differ from its own. CheckRecTables is what detects such a difference.
    if (CScrRecTable* table = tables.Find(m_TableName)) {
        table->AddUse();
        return;
    }
    CScrRecTable* table = tables.Add(m_TableName);
    table->SetChannelCount(1);
    table->Channels()[0] = GetSignal();
}

// Finds the table by the current name, so it has to run before m_TableName changes; afterwards the
// use would be taken from another table or from none.
void CScrHLVMeasureOutgasLeak::ReleaseRecTables(CScrRecTableList& tables) {
    if (CScrRecTable* table = tables.Find(m_TableName)) table->Release();
}

bool CScrHLVMeasureOutgasLeak::CheckRecTables(const CScrRecTableList& tables) const {
    const CScrRecTable* table = tables.Find(m_TableName);
    // A table not yet in the list is no conflict. An existing one must have exactly one channel,
    // this step's signal; a table with that signal and a second one fails.
    return !table || table->Channels() == std::vector<uint16_t>{GetSignal()};
}

void CScrHLVMeasureOutgasLeak::WriteScript(CScrScriptBase& script, uint16_t,
                                           const CScrRecTableList& tables) const {
    const uint16_t index = tables.IndexOf(m_TableName);
    const CScrRecTable* table = tables.Find(m_TableName);
    // The table count and the table's setup come before the measurement, which refers to the table
    // by index. A name missing from the list is set up with 0 channels. These two commands go to
    // any script, the measurement just to the unit's own.
    script.AddSetRecTableCount(tables.GetCount());
    script.AddSetupRecTable(index, table ? table->GetChannelCount() : 0);
    if (CScrScriptHLV* unit = HLVScript(script))
        unit->AddMeasureOutgas(HLVFlag(m_uiOption), HLVFlag(m_uiSignal),
                               ScrMilliseconds(m_Duration, 1000.0), index);
}

// ---- wait

void CScrHLVWait::SetDefaults() {
    // Fields of all wait types are set, not only those of the default type, because the stream
    // holds every one of them.
    m_uiType = kMinutes;
    m_Minutes = DScrHLVTimeMin();
    m_Seconds = DScrHLVTimeSec();
    m_Prompt = CStr(u"Prompt");
    m_uiDirection1 = 0;
    m_Pressure1 = DServoTarget3();
    m_uiDirection2 = 0;
    m_Pressure2 = DServoTarget3();
    m_PressureHold = DScrHLVTimeMin();
    m_SlopeHold = DScrHLVTimeMin();
    m_uiSignal = 0;
    m_PressureSlope = DScrHLVPressSlope();
    m_Temperature1 = DTempCHeaterDegas();
    m_Temperature2 = DTempCHeaterDegas();
    m_TemperatureHold = DScrHLVTimeMin();
    m_TemperatureSlopeHold = DScrHLVTimeMin();
    m_Mantle = DScrHLVMantleNum();
    m_TemperatureSlope = DScrHLVTempSlope();
}

// The layout does not depend on the type: a wait in minutes still stores pressures, temperatures
// and prompt. The temporary step collects them, and CopyFields takes them over once the last one
// has been read.
uint16_t CScrHLVWait::ReadData(CInStream& in) {
    CScrHLVWait read;
    if (!in.Get(read.m_uiType) || !ReadHLVValue(in, read.m_Minutes) ||
        !ReadHLVValue(in, read.m_Seconds) || !read.m_Prompt.Read(in) ||
        !in.Get(read.m_uiDirection1) || !ReadHLVValue(in, read.m_Pressure1) ||
        !in.Get(read.m_uiDirection2) || !ReadHLVValue(in, read.m_Pressure2) ||
        !ReadHLVValue(in, read.m_PressureHold) || !ReadHLVValue(in, read.m_SlopeHold) ||
        !in.Get(read.m_uiSignal) || !ReadHLVValue(in, read.m_PressureSlope) ||
        !ReadHLVValue(in, read.m_Temperature1) || !ReadHLVValue(in, read.m_Temperature2) ||
        !ReadHLVValue(in, read.m_TemperatureHold) ||
        !ReadHLVValue(in, read.m_TemperatureSlopeHold) || !ReadHLVValue(in, read.m_Mantle) ||
        !ReadHLVValue(in, read.m_TemperatureSlope))
        return 0;
    CopyFields(read);
    return 1;
}

// Copies the stored settings and nothing of the base class. A new field must be added here as well
// as in ReadData and WriteData; left out here, it would be read and then silently lost.
void CScrHLVWait::CopyFields(const CScrHLVWait& from) {
    m_uiType = from.m_uiType;
    m_Minutes = from.m_Minutes;
    m_Seconds = from.m_Seconds;
    m_Prompt = from.m_Prompt;
    m_uiDirection1 = from.m_uiDirection1;
    m_Pressure1 = from.m_Pressure1;
    m_uiDirection2 = from.m_uiDirection2;
    m_Pressure2 = from.m_Pressure2;
    m_PressureHold = from.m_PressureHold;
    m_SlopeHold = from.m_SlopeHold;
    m_uiSignal = from.m_uiSignal;
    m_PressureSlope = from.m_PressureSlope;
    m_Temperature1 = from.m_Temperature1;
    m_Temperature2 = from.m_Temperature2;
    m_TemperatureHold = from.m_TemperatureHold;
    m_TemperatureSlopeHold = from.m_TemperatureSlopeHold;
    m_Mantle = from.m_Mantle;
    m_TemperatureSlope = from.m_TemperatureSlope;
}

// Must match ReadData field by field. The type is at byte 0, the minutes at 2, the seconds at 10
// and the prompt at 18; the prompt's length varies, so the fields after it have no fixed place.
uint16_t CScrHLVWait::WriteData(COutStream& out) const {
    out.PutU16(m_uiType);
    out.PutF64(m_Minutes);
    out.PutF64(m_Seconds);
    m_Prompt.Write(out);
    out.PutU16(m_uiDirection1);
    out.PutF64(m_Pressure1);
    out.PutU16(m_uiDirection2);
    out.PutF64(m_Pressure2);
    out.PutF64(m_PressureHold);
    out.PutF64(m_SlopeHold);
    out.PutU16(m_uiSignal);
    out.PutF64(m_PressureSlope);
    out.PutF64(m_Temperature1);
    out.PutF64(m_Temperature2);
    out.PutF64(m_TemperatureHold);
    out.PutF64(m_TemperatureSlopeHold);
    out.PutF64(m_Mantle);
    out.PutF64(m_TemperatureSlope);
    return 1;
}

uint32_t CScrHLVWait::GetMantleIndex() const {
    // Users count mantles from 1, the unit's commands from 0: mantle 3 gives index 2. A stored 0
    // would give -1 and is raised to 0, the first mantle.
    const double index = m_Mantle.GetValue() - 1.0;
    return HLVWhole(index < 0 ? 0.0 : index);
}

void CScrHLVWait::WriteScript(CScrScriptBase& script, uint16_t firstLine,
                              const CScrRecTableList&) const {
    CScrScriptHLV* unit = HLVScript(script);
    if (!unit) return;
    // The pressure and slope waits come in two forms of the same command: the plain one passes
    // hold time 0 and flag 0, the hold one its time in milliseconds and flag 1. The flag, not the
    // time, tells them apart, so a hold of zero length is still sent as a hold.
    const uint32_t signal = HLVFlag(m_uiSignal);
    switch (m_uiType) {
        case kMinutes:
            unit->AddWaitTime(ScrMilliseconds(m_Minutes, 60000.0));
            break;
        case kSeconds:
            unit->AddWaitTime(ScrMilliseconds(m_Seconds, 1000.0));
            break;
        case kPrompt:
            // The prompt's text is not passed on; the command carries the line number the step was
            // given.
            unit->AddWaitPrompt(firstLine);
            break;
        case kPressure:
            unit->AddWaitPressure(m_Pressure1, 0, 0, HLVFlag(m_uiDirection1), signal);
            break;
        case kPressureSlope:
            unit->AddWaitPressureSlope(static_cast<float>(m_PressureSlope.GetValue()), 0, 0,
                                       signal);
            break;
        case kPressureHold:
            // The hold has its own pressure and direction, m_Pressure2 and m_uiDirection2, whereas
            // both slope waits share m_PressureSlope and differ just in the hold time.
            unit->AddWaitPressure(m_Pressure2, ScrMilliseconds(m_PressureHold, 60000.0), 1,
                                  HLVFlag(m_uiDirection2), signal);
            break;
        case kPressureSlopeHold:
            unit->AddWaitPressureSlope(static_cast<float>(m_PressureSlope.GetValue()),
                                       ScrMilliseconds(m_SlopeHold, 60000.0), 1, signal);
            break;
        case kTemperature:
            unit->AddWaitTemperature(static_cast<float>(m_Temperature1.GetValue()), 0, 0,
                                     GetMantleIndex());
            break;
        case kTemperatureSlope:
            unit->AddWaitTemperatureSlope(static_cast<float>(m_TemperatureSlope.GetValue()), 0, 0,
                                          GetMantleIndex());
            break;
        case kTemperatureHold:
            // As with the pressures, the hold uses the second temperature; the mantle is common to
            // all four temperature waits.
            unit->AddWaitTemperature(static_cast<float>(m_Temperature2.GetValue()),
                                     ScrMilliseconds(m_TemperatureHold, 60000.0), 1,
                                     GetMantleIndex());
            break;
        case kTemperatureSlopeHold:
            unit->AddWaitTemperatureSlope(static_cast<float>(m_TemperatureSlope.GetValue()),
                                          ScrMilliseconds(m_TemperatureSlopeHold, 60000.0), 1,
                                          GetMantleIndex());
            break;
        default:
            break;  // only a damaged file holds another type
    }
}

CStr CScrHLVWait::GetSummaryText() const {
    // Direction and signal are read as the script reads them through HLVFlag: 0 is one choice and
    // any other number the other, so the text agrees with what the unit is sent.
    const auto direction = [](uint16_t d) {
        return CStr::CStrFromResource(d == 0 ? kMsgBelow : kMsgAbove);
    };
    const CStr signal = CStr::CStrFromResource(m_uiSignal == 0 ? kMsgSignalOff : kMsgSignalOn);
    // The order of the arguments follows the message of each type and is not uniform: the pressure
    // wait gives the signal last, the pressure slope wait gives it first. Changing a message means
    // checking its case here.
    switch (m_uiType) {
        case kMinutes:
            return HLVText(LoadFormat(kMsgMinutes) % HLVShown(m_Minutes));
        case kSeconds:
            return HLVText(LoadFormat(kMsgSeconds) % HLVShown(m_Seconds));
        case kPrompt:
            return HLVText(LoadFormat(kMsgPrompt) % m_Prompt);
        case kPressure:
            return HLVText(LoadFormat(kMsgPressure) % direction(m_uiDirection1) %
                           m_Pressure1.GetValue() % signal);
        case kPressureSlope:
            return HLVText(LoadFormat(kMsgPressureSlope) % signal % m_PressureSlope.GetValue());
        case kPressureHold:
            return HLVText(LoadFormat(kMsgPressureHold) % direction(m_uiDirection2) %
                           m_Pressure2.GetValue() % HLVShown(m_PressureHold) % signal);
        case kPressureSlopeHold:
            return HLVText(LoadFormat(kMsgPressureSlopeHold) % HLVShown(m_SlopeHold) % signal %
                           m_PressureSlope.GetValue());
        case kTemperature:
            return HLVText(LoadFormat(kMsgTemperature) % m_Temperature1.GetValue() %
                           HLVShown(m_Mantle));
        case kTemperatureSlope:
            return HLVText(LoadFormat(kMsgTemperatureSlope) % HLVShown(m_Mantle) %
                           m_TemperatureSlope.GetValue());
        case kTemperatureHold:
            return HLVText(LoadFormat(kMsgTemperatureHold) % m_Temperature2.GetValue() %
                           HLVShown(m_Mantle) % HLVShown(m_TemperatureHold));
        case kTemperatureSlopeHold:
            return HLVText(LoadFormat(kMsgTemperatureSlopeHold) % HLVShown(m_Mantle) %
                           HLVShown(m_TemperatureSlopeHold) % m_TemperatureSlope.GetValue());
        default:
            return GetDescription();
    }
}

bool CScrHLVWait::GetWaitMinutes(double* minutes) const {
    // Answers for the type in minutes alone; a wait in seconds gives false and is not converted.
    // The pointer may be null when the caller just wants to know the type.
    if (m_uiType != kMinutes) return false;
    if (minutes) *minutes = m_Minutes;
    return true;
}

bool CScrHLVWait::GetWaitSeconds(double* seconds) const {
    // The counterpart for seconds, with the same rules; on false the caller's variable is left
    // untouched.
    if (m_uiType != kSeconds) return false;
    if (seconds) *seconds = m_Seconds;
    return true;
}

// ---- the unit's library

namespace {

std::vector<SScrSignalDesc> HalviconSignals() {
    // The order of the entries matters, not just their numbers: 8611 stands at place 4, ahead of
    // the twelve entries 8599 to 8610 at places 5 to 16. With the last three there are 20, at
    // places 0 to 19.
    std::vector<SScrSignalDesc> d = {{8595, 1140, 9, 4, 0},
                                     {8596, 1140, 5, 2, 1},
                                     {8597, 1140, 9, 4, 0},
                                     {8598, 1140, 5, 2, 1},
                                     {8611, 1140, 9, 4, 0}};
    for (uint16_t n = 0; n < 12; ++n) d.push_back({static_cast<uint16_t>(8599 + n), 1126, 5, 2, 0});
    d.push_back({8612, 1140, 9, 4, 0});
    d.push_back({8613, 1140, 5, 2, 1});
    d.push_back({8614, 1126, 5, 2, 0});
    return d;
}

}  // namespace

// Builds one step of each kind with its default settings and moves the list into the library,
// which owns the steps from then on. A step left out here would not be part of the unit's library.
void InitHalviconScriptLibrary() {
    std::vector<std::unique_ptr<CScrAnlStep>> steps;
    steps.push_back(std::make_unique<CScrHLVCommentStep>());
    steps.push_back(std::make_unique<CScrHLVRecordStart>());
    // The two stop steps are common classes that get the unit's kind numbers, the same ones the
    // start steps use in CreateStopStep.
    steps.push_back(std::make_unique<CScrAnlRecordStop>(kHLVRecordStop));
    steps.push_back(std::make_unique<CScrHLVStoreRecording>());
    steps.push_back(std::make_unique<CScrHLVRepeatStart>());
    steps.push_back(std::make_unique<CScrAnlRepeatStop>(kHLVRepeatStop));
    steps.push_back(std::make_unique<CScrHLVSetServo>());
    // The set-valves step is a generic one too; the configuration object supplies the unit's
    // valves, storage and script command.
    steps.push_back(NScrSetValves::CreateStep(std::make_shared<CScrHLVSetValvesConfig>()));
    steps.push_back(std::make_unique<CScrHLVSetTemperature>());
    steps.push_back(std::make_unique<CScrHLVMeasureOutgasLeak>());
    steps.push_back(std::make_unique<CScrHLVWait>());
    CScrShowIfData::SetVersionTable(1, {0, 0});
    SScrLibrary& library = GetScriptLibrary(1);
    library.SetSteps(CStr(u"Halvicon"), 1, std::move(steps));
    library.SetSignals(HalviconSignals(), {});
}
