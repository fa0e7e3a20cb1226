/*
 * Holds the analyzer's script steps: how each is read from and written to a stream, put into an
 * instrument script, and described in text. InitAnalyzerScriptLibrary hands one object of each
 * sort to script library 0, with the servo step entered twice, once per servo. A step's ReadData
 * chooses its layout by the version byte, so that byte has to be known before the read, and it
 * changes the step only after the whole read has succeeded. WriteData puts out a single layout,
 * the newest that ReadData understands. WriteScript and the text methods then work from the same
 * fields, so a field's meaning has to stay the same in both.
 */
#include "desktop/scripts/steps/scr_anl_steps.h"

#include <cmath>
#include <cstring>

#include "desktop/scripts/scr_library.h"
#include "desktop/scripts/steps/scr_script_base.h"

// ---- value classes

#define QVX_SCR_VALUE_CLASS(Name, minimum, maximum, def, display, edit)                     \
    const TFormatter<double>& Name::Formatter() {                                           \
        static const TFormatter<double>* formatter =                                        \
            new TFormatter<double>(minimum, maximum, def, display, edit, CUnitsTypeList()); \
        return *formatter;                                                                  \
    }                                                                                       \
    Name::Name() : TFormattedNumeric<double>(Formatter()) {}

// The numbers are minimum, maximum and default, then the display and the edit format. Each
// formatter is built on the first call of Formatter() and never deleted, so the references that
// values and texts hold stay valid until the program ends. The defaults for slope, rate, target,
// wait pressure and time equal those the steps' SetDefaults methods write as plain numbers, so
// change both together.
QVX_SCR_VALUE_CLASS(DScr6573Slope, 0.000001, 500.0, 100.0, FixedFormat(10, 6), FixedFormat(10, 6))
QVX_SCR_VALUE_CLASS(DScr6573WaitPressure, 0.001, 900.0, 760.0, FixedFormat(10, 6),
                    FixedFormat(10, 6))
QVX_SCR_VALUE_CLASS(DScrMaxServoRate, 0.001, 50.0, 10.0, FixedFormat(6, 3), FixedFormat(6, 3))
QVX_SCR_VALUE_CLASS(DScrServoTarget, 0.0, 1100.0, 760.0, FixedFormat(6, 1), FixedFormat(0, 1))
QVX_SCR_VALUE_CLASS(DScrTime, 0.01, 99999.99, 1.0, FixedFormat(8, 2), FixedFormat(8, 2))

#undef QVX_SCR_VALUE_CLASS

namespace {

// A value as its class shows it, without the blanks of the display width (the texts place it).
CStr ScrShown(const TFormatter<double>& formatter, double value) {
    CStr text = formatter.FormatDisplayText(value);
    return text.Trim();
}

CStr ScrText(const CWideFormat& format) {
    return CStr(format);
}

bool ReadScrDouble(CInStream& in, double& value) {
    return in.Get(value);
}

CStr ScrSlopeUnit() {
    return CStr(u"mmHg/min");
}

}  // namespace

// Transducer numbers come from files without a range check, so a number of 4 or more gives an
// empty name here instead of reading past the table.
CStr GetWaitTransducerName(uint32_t transducer) {
    static const char16_t* const kNames[4] = {u"Volume Ads. Transducer", u"Sample Port Transducer",
                                              u"Balance Transducer", u"Po Port Transducer"};
    return transducer < 4 ? CStr(kNames[transducer]) : CStr();
}

// Converts with saturation, because casting a double outside the range of uint32_t is undefined.
// The negated test also sends NaN to 0. Fractions of a millisecond are cut off, not rounded. With
// 60000 per minute, 1.5 gives 90000, while 99999.99, the largest time DScrTime admits, would be
// 5999999400 and becomes 0xFFFFFFFF.
uint32_t ScrMilliseconds(double value, double msPerUnit) {
    const double ms = value * msPerUnit;
    if (!(ms > 0)) return 0;
    if (ms >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(ms);
}

// ---- stop steps

void CScrAnlRecordStop::WriteScript(CScrScriptBase& script, uint16_t,
                                    const CScrRecTableList&) const {
    script.AddStopRecording();
}

void CScrAnlRepeatStop::WriteScript(CScrScriptBase& script, uint16_t,
                                    const CScrRecTableList&) const {
    script.AddRepeatStop();
}

// ---- comment

uint16_t CScrAnlCommentStep::ReadData(CInStream& in) {
    CStr text;
    // Version 1 kept the text as a narrow field of 64; later versions use the form that WriteData
    // puts out. Reading into a local keeps the old comment when the stream ends early.
    const bool ok = GetVersionByte() == 1 ? text.ReadAscii(in, 64) : text.Read(in);
    if (!ok) return 0;
    m_Text = text;
    return 1;
}

uint16_t CScrAnlCommentStep::WriteData(COutStream& out) const {
    m_Text.Write(out);
    return 1;
}

CStr CScrAnlCommentStep::GetDescription() const {
    return ScrText(LoadFormat(kMsgDescription) % m_Text);
}

// ---- move elevator

uint16_t CScrAnlMoveElevatorStep::ReadData(CInStream& in) {
    uint16_t position = 0, wait = 0;
    // Both words must arrive before either member changes, so a short stream cannot leave a new
    // position with an old wait.
    if (!in.Get(position) || !in.Get(wait)) return 0;
    m_uiPosition = position;
    m_uiWait = wait;
    return 1;
}

uint16_t CScrAnlMoveElevatorStep::WriteData(COutStream& out) const {
    out.PutU16(m_uiPosition);
    out.PutU16(m_uiWait);
    return 1;
}

void CScrAnlMoveElevatorStep::WriteScript(CScrScriptBase& script, uint16_t,
                                          const CScrRecTableList&) const {
    // The stored wait may be any nonzero number; the script gets exactly 0 or 1.
    script.AddSetElevator(m_uiPosition, m_uiWait != 0 ? 1 : 0);
}

namespace {

// Any position other than 0 and 1 reads as a stop, including numbers a file should not hold.
CStr ScrPositionWord(uint16_t position) {
    return CStr(position == 0 ? u"Lower" : position == 1 ? u"Raise" : u"Stop");
}

}  // namespace

CStr CScrAnlMoveElevatorStep::GetSummaryText() const {
    CStr text = ScrText(LoadFormat(kMsgPosition) % ScrPositionWord(m_uiPosition));
    // The line break is added even when there is no wait, so the summary has a second line,
    // possibly empty. GetDetailText puts the same parts on one line, after the step name.
    text.AppendChar(u'\n');
    if (m_uiWait) text.Append(CStr(u"Wait until done."));
    return text;
}

CStr CScrAnlMoveElevatorStep::GetDetailText() const {
    CStr text = ScrText(MakeFormat(u"%s: ") % GetStepName());
    text.Append(ScrText(LoadFormat(kMsgPosition) % ScrPositionWord(m_uiPosition)));
    text.Append(CStr(u"   "));
    if (m_uiWait) text.Append(CStr(u"Wait until done."));
    return text;
}

// ---- set valves

uint16_t CScrSetValvesStep::ReadData(CInStream& in) {
    // The states are stored one word per valve in index order, and the count is not stored.
    // Changing kValveCount would therefore shift everything that follows in existing files.
    std::array<uint16_t, kValveCount> states{};
    for (uint16_t& s : states)
        if (!in.Get(s)) return 0;
    m_States = states;
    return 1;
}

uint16_t CScrSetValvesStep::WriteData(COutStream& out) const {
    for (uint16_t s : m_States) out.PutU16(s);
    return 1;
}

void CScrSetValvesStep::WriteScript(CScrScriptBase& script, uint16_t,
                                    const CScrRecTableList&) const {
    // Builds two bit masks in which bit i stands for valve index i, not for the number in its
    // name. Opening index 0 (\"1\") and closing index 3 (\"4b\") gives open = 1 and close = 8. An
    // unchanged valve is in neither mask, and no valve can be in both, since it has a single
    // state.
    uint32_t open = 0, close = 0;
    for (uint32_t i = 0; i < kValveCount; ++i) {
        if (m_States[i] == kOpen) open |= 1u << i;
        if (m_States[i] == kClose) close |= 1u << i;
    }
    script.AddSetValves(open, close, 0);
}

// The order of the names is the order of the stored states and of the mask bits, so names can be
// reworded but not rearranged.
CStr CScrSetValvesStep::GetValveName(uint32_t valve) {
    static const char16_t* const kNames[kValveCount] = {u"1",  u"2",  u"3", u"4b",  u"4s",
                                                        u"5b", u"5s", u"6", u"SP1", u"SP2"};
    return valve < kValveCount ? CStr(kNames[valve]) : CStr();
}

CStr CScrSetValvesStep::GetSummaryText() const {
    CStr text = GetStepName();
    text.Append(CStr(u": "));
    for (uint32_t i = 0; i < kValveCount; ++i) {
        // Unchanged valves are left out, so the text lists just what the step acts on.
        if (m_States[i] == kUnchanged) continue;
        const CStr state(m_States[i] == kOpen ? u"Open" : u"Close");
        text.Append(ScrText(LoadFormat(kMsgValve) % GetValveName(i) % state));
    }
    return text;
}

CStr CScrSetValvesStep::GetDetailText() const {
    return ScrText(MakeFormat(u"%s: ") % GetStepName()) + GetSummaryText();
}

// Takes over the valve states of the nearest valve step before the position, so a new step can
// start from the settings last made. Returns false and leaves the states alone when there is none
// or no step array is given.
bool CScrSetValvesStep::CopyFromEarlier(CScrAnlStep* const* steps, uint16_t count,
                                        uint16_t position) {
    if (!steps) return false;
    // Starts just before the position, or at the last step if the position lies beyond the end:
    // position 5 with 3 steps starts at index 2. The index is a signed int so that it can reach -1
    // and end the loop; with position 0 the loop does not run at all.
    for (int i = static_cast<int>(std::min(position, count)) - 1; i >= 0; --i) {
        const CScrAnlStep* step = steps[i];
        if (!step || step->GetStepKind() != kScrSetValves) continue;
        const auto* valves = dynamic_cast<const CScrSetValvesStep*>(step);
        if (!valves) continue;
        m_States = valves->m_States;
        return true;
    }
    return false;
}

// ---- repeat start

void CScrAnlRepeatStart::SetDefaults() {
    // Kind 0 repeats a fixed count; kind 1 repeats until the pressure is stable, with
    // m_uiMaxPasses as the upper bound. Both sets of fields get values, so switching the kind
    // later finds usable numbers.
    m_uiCount = 1;
    m_uiMaxPasses = 1;
    m_uiKind = 0;
    m_uiTransducer = 1;
    m_dSlope = 100.0;
    m_uiInterval = 1;
    m_uiPoints = 11;
}

uint16_t CScrAnlRepeatStart::ReadData(CInStream& in) {
    // The starting values of interval and points are what a version 1 step ends up with, since its
    // data stops after the slope. They match SetDefaults.
    uint16_t count = 0, passes = 0, kind = 0, transducer = 0, interval = 1, points = 11;
    double slope = 0;
    if (!in.Get(count) || !in.Get(passes) || !in.Get(kind) || !in.Get(transducer) ||
        !ReadScrDouble(in, slope))
        return 0;
    // The first form ended after the slope.
    if (GetVersionByte() >= 2 && (!in.Get(interval) || !in.Get(points))) return 0;
    m_uiCount = count;
    m_uiMaxPasses = passes;
    m_uiKind = kind;
    m_uiTransducer = transducer;
    m_dSlope = slope;
    m_uiInterval = interval;
    m_uiPoints = points;
    return 1;
}

uint16_t CScrAnlRepeatStart::WriteData(COutStream& out) const {
    // Fields of both kinds are written whatever the kind, in the order ReadData expects. The
    // interval and points at the end are the part that version 1 lacks.
    out.PutU16(m_uiCount);
    out.PutU16(m_uiMaxPasses);
    out.PutU16(m_uiKind);
    out.PutU16(m_uiTransducer);
    out.PutF64(m_dSlope);
    out.PutU16(m_uiInterval);
    out.PutU16(m_uiPoints);
    return 1;
}

void CScrAnlRepeatStart::WriteScript(CScrScriptBase& script, uint16_t,
                                     const CScrRecTableList&) const {
    if (m_uiKind == 0) {
        script.AddRepeatStart(m_uiCount);
    } else if (m_uiKind == 1) {
        // The condition travels as a packed block of 8 + 4 + 2 + 2 = 16 bytes: slope, transducer,
        // interval, points. The transducer takes 32 bits here but 16 in the step's file data, so
        // the two layouts are not interchangeable.
        COutStream condition(16);
        condition.PutF64(m_dSlope);
        condition.PutU32(m_uiTransducer);
        condition.PutU16(m_uiInterval);
        condition.PutU16(m_uiPoints);
        script.AddConditionalRepeatStart(m_uiMaxPasses, 0, condition.Bytes().data(),
                                         static_cast<uint16_t>(condition.Size()));
    }
}

CStr CScrAnlRepeatStart::GetDescription() const {
    if (m_uiKind == 0) return ScrText(LoadFormat(kMsgCount) % m_uiCount);
    if (m_uiKind == 1)
        return ScrText(LoadFormat(kMsgUntilStable) % GetWaitTransducerName(m_uiTransducer) %
                       m_uiMaxPasses % ScrShown(DScr6573Slope::Formatter(), m_dSlope) %
                       ScrSlopeUnit() % m_uiInterval % m_uiPoints);
    return CStr();
}

// ---- set servo

void CScrAnlSetServoStep::SetDefaults() {
    // Which servo the step drives is not reset here, as it belongs to the step object and not to
    // its settings. A new step sets the target at once, unlike one read from a version 1 file.
    m_uiOn = 1;
    m_uiDirection = 0;
    m_dTarget = 760.0;
    m_dRate = 10.0;
    m_dTime = 1.0;
    m_uiAtOnce = 1;
}

uint16_t CScrAnlSetServoStep::ReadData(CInStream& in) {
    // atOnce starts at 0 so that a version 1 step keeps ramping.
    uint16_t on = 0, direction = 0, atOnce = 0;
    double target = 0, rate = 0, time = 0;
    if (!in.Get(on) || !in.Get(direction) || !ReadScrDouble(in, target) ||
        !ReadScrDouble(in, rate) || !ReadScrDouble(in, time))
        return 0;
    // The first form had no set-at-once flag: its servos always ramped.
    if (GetVersionByte() >= 2 && !in.Get(atOnce)) return 0;
    m_uiOn = on;
    m_uiDirection = direction;
    m_dTarget = target;
    m_dRate = rate;
    m_dTime = time;
    m_uiAtOnce = atOnce;
    return 1;
}

uint16_t CScrAnlSetServoStep::WriteData(COutStream& out) const {
    // The servo itself is not part of the data, so the reading object must already be the one for
    // the right servo.
    out.PutU16(m_uiOn);
    out.PutU16(m_uiDirection);
    out.PutF64(m_dTarget);
    out.PutF64(m_dRate);
    out.PutF64(m_dTime);
    out.PutU16(m_uiAtOnce);
    return 1;
}

void CScrAnlSetServoStep::WriteScript(CScrScriptBase& script, uint16_t,
                                      const CScrRecTableList&) const {
    // Flags are reduced to 0 or 1, and the time is held in minutes, so the default of 1.0 becomes
    // 60000 ms. Both servos take the same arguments; only the call differs.
    const uint32_t on = m_uiOn != 0 ? 1 : 0;
    const uint32_t atOnce = m_uiAtOnce != 0 ? 1 : 0;
    const uint32_t ms = ScrMilliseconds(m_dTime, 60000.0);
    const auto target = static_cast<float>(m_dTarget);
    const auto rate = static_cast<float>(m_dRate);
    if (m_uiServo == kSample)
        script.AddSetSampleServo(on, m_uiDirection, target, rate, ms, atOnce);
    else
        script.AddSetBalanceServo(on, m_uiDirection, target, rate, ms, atOnce);
}

CStr CScrAnlSetServoStep::GetStepName() const {
    return CStr::CStrFromResource(m_uiServo == kSample ? kMsgSampleName : kMsgBalanceName);
}

CStr CScrAnlSetServoStep::GetSummaryText() const {
    const CStr target = ScrShown(DScrServoTarget::Formatter(), m_dTarget);
    if (m_uiServo == kSample) {
        if (!m_uiOn) return ScrText(LoadFormat(kMsgSampleOff) % CStr(u"Off"));
        return ScrText(LoadFormat(kMsgSampleOn) % CStr(u"On") %
                       CStr(m_uiDirection == 0 ? u"Dose" : u"Evacuate") % target %
                       ScrShown(DScrMaxServoRate::Formatter(), m_dRate) % m_dTime);
    }
    // The balance text shows the target alone, although WriteScript passes direction, rate and
    // time for this servo too.
    if (!m_uiOn) return ScrText(LoadFormat(kMsgBalanceOff) % CStr(u"Disable"));
    return ScrText(LoadFormat(kMsgBalanceOn) % CStr(u"Enable") % target);
}

CStr CScrAnlSetServoStep::GetDetailText() const {
    return ScrText(MakeFormat(u"%s: ") % GetStepName()) + GetSummaryText();
}

// ---- wait

void CScrAnlWaitStep::SetDefaults() {
    // The time slots have fixed uses: 0 is seconds and 1 is minutes for a plain wait, 2 to 4 are
    // minutes by instrument type, and 5 to 7 are seconds by instrument type. Limit, pressure and
    // comparison come in separate A and B fields, so each kind of wait keeps its own entries when
    // the user switches kinds.
    m_uiKind = 0;
    m_Times.fill(1.0);
    m_uiTransducer = 1;
    m_uiCompareA = 0;
    m_uiCompareB = 0;
    m_dLimitA = 1.0;
    m_dLimitB = 1.0;
    m_dPressureA = 760.0;
    m_dPressureB = 760.0;
    m_dSlope = 100.0;
    m_Prompt = CStr(u"Prompt");
}

// The clone drops the boot block text, so it counts as not old and PressureBits leaves its words
// in normal order until a boot block is set on it again.
std::unique_ptr<CScrAnlStep> CScrAnlWaitStep::Clone() const {
    auto copy = std::make_unique<CScrAnlWaitStep>(*this);
    copy->m_BootBlock.Empty();
    return copy;
}

uint16_t CScrAnlWaitStep::ReadData(CInStream& in) {
    // Everything is read into a scratch step first. The version is asked of this object, because
    // the scratch step knows nothing of the file.
    CScrAnlWaitStep read;
    bool ok = in.Get(read.m_uiKind);
    if (GetVersionByte() == 1) {
        // The first form: times 0, 1, 5, 6, 7, 2, 3, 4, then the limits and pressures, the
        // transducer, the slope, the comparisons, and a fixed narrow prompt.
        for (int i : {0, 1, 5, 6, 7, 2, 3, 4})
            ok = ok && ReadScrDouble(in, read.m_Times[static_cast<size_t>(i)]);
        ok = ok && ReadScrDouble(in, read.m_dLimitA) && ReadScrDouble(in, read.m_dLimitB) &&
             ReadScrDouble(in, read.m_dPressureA) && ReadScrDouble(in, read.m_dPressureB) &&
             in.Get(read.m_uiTransducer) && ReadScrDouble(in, read.m_dSlope) &&
             in.Get(read.m_uiCompareA) && in.Get(read.m_uiCompareB) &&
             read.m_Prompt.ReadAscii(in, 128);
    } else {
        // This order must stay the same as in WriteData.
        for (double& t : read.m_Times) ok = ok && ReadScrDouble(in, t);
        ok = ok && in.Get(read.m_uiTransducer) && in.Get(read.m_uiCompareA) &&
             in.Get(read.m_uiCompareB) && ReadScrDouble(in, read.m_dLimitA) &&
             ReadScrDouble(in, read.m_dLimitB) && ReadScrDouble(in, read.m_dPressureA) &&
             ReadScrDouble(in, read.m_dPressureB) && ReadScrDouble(in, read.m_dSlope) &&
             read.m_Prompt.Read(in);
    }
    if (!ok) return 0;
    // The fields are copied one by one instead of assigning the whole step, which would also
    // overwrite m_BootBlock with the scratch step's.
    m_uiKind = read.m_uiKind;
    m_Times = read.m_Times;
    m_uiTransducer = read.m_uiTransducer;
    m_uiCompareA = read.m_uiCompareA;
    m_uiCompareB = read.m_uiCompareB;
    m_dLimitA = read.m_dLimitA;
    m_dLimitB = read.m_dLimitB;
    m_dPressureA = read.m_dPressureA;
    m_dPressureB = read.m_dPressureB;
    m_dSlope = read.m_dSlope;
    m_Prompt = read.m_Prompt;
    return 1;
}

uint16_t CScrAnlWaitStep::WriteData(COutStream& out) const {
    out.PutU16(m_uiKind);
    for (double t : m_Times) out.PutF64(t);
    out.PutU16(m_uiTransducer);
    out.PutU16(m_uiCompareA);
    out.PutU16(m_uiCompareB);
    out.PutF64(m_dLimitA);
    out.PutF64(m_dLimitB);
    out.PutF64(m_dPressureA);
    out.PutF64(m_dPressureB);
    out.PutF64(m_dSlope);
    m_Prompt.Write(out);
    return 1;
}

bool CScrAnlWaitStep::IsOldBootBlock() const {
    // An empty text counts as not old. The comparison is by characters, ignoring case: \"BootBlock
    // 2.50\" is old because 2 sorts before 3, and \"BootBlock 3.00\" itself is not.
    return !m_BootBlock.IsEmpty() && m_BootBlock.CompareNoCaseText(u"BootBlock 3.00") < 0;
}

uint64_t CScrAnlWaitStep::PressureBits(double value) const {
    uint64_t bits = 0;
    // memcpy takes the bit pattern of the double without breaking the aliasing rules. For 760.0 it
    // is 0x4087C00000000000, and an old boot block gets 0x000000004087C000 instead.
    std::memcpy(&bits, &value, sizeof bits);
    // The word with the sign and exponent first.
    if (IsOldBootBlock()) bits = (bits << 32) | (bits >> 32);
    return bits;
}

void CScrAnlWaitStep::WriteScript(CScrScriptBase& script, uint16_t firstLine,
                                  const CScrRecTableList&) const {
    // Kinds 5 and 6 wait without a time limit and pass 0, 0; kinds 7 and 8 are the same waits with
    // a limit in minutes and pass the limit and 1. GetDescription reads the same fields kind by
    // kind, so a change to one switch needs the same change in the other.
    switch (m_uiKind) {
        case 0:
            // Kind 0 is minutes and uses slot 1, while kind 1 is seconds and uses slot 0. A value
            // of 2.5 gives 150000 ms here and 2500 ms in the next case.
            script.AddWaitTime(ScrMilliseconds(m_Times[1], 60000.0));
            break;
        case 1:
            script.AddWaitTime(ScrMilliseconds(m_Times[0], 1000.0));
            break;
        case 2:
            script.AddWaitTimeIfInstrType(ScrMilliseconds(m_Times[2], 60000.0),
                                          ScrMilliseconds(m_Times[3], 60000.0),
                                          ScrMilliseconds(m_Times[4], 60000.0));
            break;
        case 3:
            script.AddWaitTimeIfInstrType(ScrMilliseconds(m_Times[5], 1000.0),
                                          ScrMilliseconds(m_Times[6], 1000.0),
                                          ScrMilliseconds(m_Times[7], 1000.0));
            break;
        case 4:
            // The prompt text is not passed on; the call gets the step's firstLine instead.
            script.AddWaitUser(0, firstLine);
            break;
        case 5:
            script.AddWaitPressCondition(PressureBits(m_dPressureA), 0, 0, m_uiTransducer,
                                         m_uiCompareA);
            break;
        case 6:
            script.AddWaitPressStable(PressureBits(m_dSlope), 0, 0, m_uiTransducer);
            break;
        case 7:
            // The limited pressure wait uses pressure B and comparison B but limit A; the limited
            // stability wait below uses limit B. The slope is shared by both stability kinds.
            script.AddWaitPressCondition(PressureBits(m_dPressureB),
                                         ScrMilliseconds(m_dLimitA, 60000.0), 1, m_uiTransducer,
                                         m_uiCompareB);
            break;
        case 8:
            script.AddWaitPressStable(PressureBits(m_dSlope), ScrMilliseconds(m_dLimitB, 60000.0),
                                      1, m_uiTransducer);
            break;
        default:
            break;  // only a damaged file holds another kind
    }
}

namespace {

// A comparison other than 0 or 1 gives an empty text, since the number comes unchecked from the
// file.
CStr ScrComparisonText(uint16_t comparison) {
    if (comparison == 0) return CStr(u"less than or equal to");
    if (comparison == 1) return CStr(u"greater than or equal to");
    return CStr();
}

}  // namespace

CStr CScrAnlWaitStep::GetDescription() const {
    const TFormatter<double>& time = DScrTime::Formatter();
    const TFormatter<double>& pressure = DScr6573WaitPressure::Formatter();
    const TFormatter<double>& slope = DScr6573Slope::Formatter();
    const CStr transducer = GetWaitTransducerName(m_uiTransducer);
    // Each case shows the slots that WriteScript sends, as entered and before conversion to
    // milliseconds.
    switch (m_uiKind) {
        case 0:
            return ScrText(LoadFormat(kMsgMinutes) % ScrShown(time, m_Times[1]));
        case 1:
            return ScrText(LoadFormat(kMsgSeconds) % ScrShown(time, m_Times[0]));
        case 2:
            return ScrText(LoadFormat(kMsgMinutesByType) % ScrShown(time, m_Times[2]) %
                           ScrShown(time, m_Times[3]) % ScrShown(time, m_Times[4]));
        case 3:
            return ScrText(LoadFormat(kMsgSecondsByType) % ScrShown(time, m_Times[5]) %
                           ScrShown(time, m_Times[6]) % ScrShown(time, m_Times[7]));
        case 4:
            return ScrText(LoadFormat(kMsgOperator) % m_Prompt);
        case 5:
            return ScrText(LoadFormat(kMsgPressure) % ScrComparisonText(m_uiCompareA) %
                           ScrShown(pressure, m_dPressureA) % transducer);
        case 6:
            return ScrText(LoadFormat(kMsgStable) % transducer % ScrShown(slope, m_dSlope) %
                           ScrSlopeUnit());
        case 7:
            return ScrText(LoadFormat(kMsgPressureLimited) % ScrComparisonText(m_uiCompareB) %
                           ScrShown(pressure, m_dPressureB) % transducer %
                           ScrShown(time, m_dLimitA));
        case 8:
            return ScrText(LoadFormat(kMsgStableLimited) % transducer % ScrShown(time, m_dLimitB) %
                           ScrShown(slope, m_dSlope) % ScrSlopeUnit());
        default:
            return CStr();
    }
}

// Answers only for a plain wait in seconds; waits by instrument type do not count. The pointer may
// be null when the caller just wants to know the kind, and the target is untouched when the result
// is false.
bool CScrAnlWaitStep::GetWaitSeconds(double* seconds) const {
    if (m_uiKind != 1) return false;
    if (seconds) *seconds = m_Times[0];
    return true;
}

// The counterpart for a plain wait in minutes, which is kind 0 and slot 1. No step satisfies both
// methods.
bool CScrAnlWaitStep::GetWaitMinutes(double* minutes) const {
    if (m_uiKind != 0) return false;
    if (minutes) *minutes = m_Times[1];
    return true;
}

// ---- recording steps

namespace {

// Reads the flags an older form kept for the listed channel ranges (first, count), into a flag
// per channel; the channels it did not hold stay unselected.
bool ReadScrOldFlags(CInStream& in, std::vector<int16_t>& flags,
                     std::initializer_list<std::pair<uint32_t, uint32_t>> ranges) {
    // The ranges {0, 4} and {10, 3} read seven flags into channels 0 to 3 and 10 to 12, and leave
    // 4 to 9 as they were. The caller must size the vector for the highest channel and start it at
    // zero. After a failure it may be partly filled, so callers pass a scratch vector.
    for (const auto& [first, count] : ranges)
        for (uint32_t c = first; c < first + count; ++c)
            if (!in.Get(flags[c])) return false;
    return true;
}

// Serves versions up to 4 only; callers handle version 5 before they get here.
bool ReadScrOldName(CInStream& in, uint8_t version, CStr& name) {
    return version == 4 ? name.Read(in) : name.ReadAscii(in, 64);
}

}  // namespace

CScrAnlRecordStart::CScrAnlRecordStart()
    : CScrAnlRecordingStep(kChannels, CStr(u"Continuous")), m_dInterval(1.0) {}

void CScrAnlRecordStart::SetDefaults() {
    m_Data.SetDefaults();
    m_dInterval = 1.0;
}

uint16_t CScrAnlRecordStart::ReadData(CInStream& in) {
    const uint8_t version = GetVersionByte();
    double interval = 0;
    if (version == 5) {
        // Works on a copy of the current data, so a failure in the data or in the interval after
        // it leaves the step unchanged.
        CScrAnlRecordData data(m_Data);
        if (!data.Read(in) || !ReadScrDouble(in, interval)) return 0;
        m_Data = data;
        m_dInterval = interval;
        return 1;
    }
    CStr name;
    std::vector<int16_t> flags(kChannels, 0);
    // In the old forms the interval stands between the name and the flags, whereas version 5 has
    // it last.
    if (!ReadScrOldName(in, version, name) || !ReadScrDouble(in, interval)) return 0;
    bool ok = false;
    // Versions 3 and 4 hold all 13 flags, version 2 holds 7, and version 1 holds 10, for channels
    // 0 to 7, 9 and 10. Reading the wrong number would misplace whatever follows in the stream.
    if (version >= 3)
        ok = ReadScrOldFlags(in, flags, {{0, 13}});
    else if (version == 2)
        ok = ReadScrOldFlags(in, flags, {{0, 4}, {10, 3}});
    else
        ok = ReadScrOldFlags(in, flags, {{0, 8}, {9, 2}});
    if (!ok) return 0;
    m_Data.Set(name, flags.data());
    m_dInterval = interval;
    return 1;
}

uint16_t CScrAnlRecordStart::WriteData(COutStream& out) const {
    if (!m_Data.Write(out)) return 0;
    out.PutF64(m_dInterval);
    return 1;
}

// Allows a start only where no recording is running, so recordings cannot nest. With a start at 0
// and its stop at 3, position 2 is refused and position 4 allowed. A null step array counts as an
// empty script.
bool CScrAnlRecordStart::CanInsert(uint16_t count, CScrAnlStep* const* steps,
                                   uint16_t position) const {
    int open = 0;
    // Only steps before the position count; a start further down does not block the insertion.
    // Empty entries are skipped.
    for (uint16_t i = 0; steps && i < position && i < count; ++i) {
        if (!steps[i]) continue;
        if (steps[i]->IsRecordStart()) ++open;
        if (steps[i]->IsRecordStop()) --open;
    }
    return open == 0;
}

void CScrAnlRecordStart::WriteScript(CScrScriptBase& script, uint16_t,
                                     const CScrRecTableList& tables) const {
    m_Data.WriteStartRecording(script, tables, m_dInterval);
}

CStr CScrAnlRecordStart::GetDescription() const {
    return ScrText(LoadFormat(kMsgDescription) % m_Data.GetName() % m_dInterval);
}

CStr CScrAnlRecordStart::GetSummaryText() const {
    return ScrText(LoadFormat(kMsgSummary) % m_Data.GetName() % m_dInterval) +
           m_Data.GetChannelList();
}

CScrAnlStoreRecording::CScrAnlStoreRecording() : CScrAnlRecordingStep(kChannels, CStr(u"Store")) {}

void CScrAnlStoreRecording::SetDefaults() {
    m_Data.SetDefaults();
    for (CStr& p : m_Prompts) p.Empty();
}

// The size has to follow WriteData: a field added there needs its own term here. The prompts vary
// in length, so the result changes with their text.
uint32_t CScrAnlStoreRecording::GetDataSize() const {
    uint32_t size = 1 + m_Data.GetDataSize();
    for (const CStr& p : m_Prompts) size += p.GetStreamSize();
    return size;
}

uint16_t CScrAnlStoreRecording::ReadData(CInStream& in) {
    const uint8_t version = GetVersionByte();
    std::array<CStr, 3> prompts;
    if (version == 5) {
        CScrAnlRecordData data(m_Data);
        if (!data.Read(in)) return 0;
        for (CStr& p : prompts)
            if (!p.Read(in)) return 0;
        m_Data = data;
        m_Prompts = prompts;
        return 1;
    }
    CStr name;
    std::vector<int16_t> flags(kChannels, 0);
    if (!ReadScrOldName(in, version, name)) return 0;
    bool ok = false;
    // Versions 3 and 4 hold all 16 flags. Version 2 holds channels 0 to 3 and 10 to 15, and
    // version 1 holds 0 to 7 and 9 to 12, so in a version 1 step the prompted signals 13 to 15
    // stay unselected.
    if (version >= 3)
        ok = ReadScrOldFlags(in, flags, {{0, 16}});
    else if (version == 2)
        ok = ReadScrOldFlags(in, flags, {{0, 4}, {10, 6}});
    else
        ok = ReadScrOldFlags(in, flags, {{0, 8}, {9, 4}});
    // All three prompts follow the flags in every old form, even where signals 13 to 15 had no
    // flags. Version 4 stores them like version 5; earlier ones use narrow fields of 128.
    for (CStr& p : prompts) ok = ok && (version == 4 ? p.Read(in) : p.ReadAscii(in, 128));
    if (!ok) return 0;
    m_Data.Set(name, flags.data());
    m_Prompts = prompts;
    return 1;
}

uint16_t CScrAnlStoreRecording::WriteData(COutStream& out) const {
    if (!m_Data.Write(out)) return 0;
    for (const CStr& p : m_Prompts) p.Write(out);
    return 1;
}

void CScrAnlStoreRecording::WriteScript(CScrScriptBase& script, uint16_t,
                                        const CScrRecTableList& tables) const {
    m_Data.WriteRecordData(script, tables);
}

CStr CScrAnlStoreRecording::GetDescription() const {
    return ScrText(LoadFormat(kMsgDescription) % m_Data.GetName());
}

CStr CScrAnlStoreRecording::GetSummaryText() const {
    return ScrText(LoadFormat(kMsgSummary) % m_Data.GetName()) + m_Data.GetChannelList() +
           CStr(u".");
}

CStr CScrAnlStoreRecording::GetSignalPrompt(uint16_t signal) const {
    // Only signals 13 to 15 have prompts, held at index 0 to 2, so signal 14 gives m_Prompts[1].
    // The range test comes before the subtraction, which would otherwise give an index outside the
    // array.
    return signal >= 13 && signal <= 15 ? m_Prompts[signal - 13] : CStr();
}

// ---- the analyzer's library

void InitAnalyzerScriptLibrary() {
    // The vector owns the step objects until the move into SetSteps and must not be used after it.
    std::vector<std::unique_ptr<CScrAnlStep>> steps;
    steps.push_back(std::make_unique<CScrAnlCommentStep>());
    steps.push_back(std::make_unique<CScrAnlRecordStart>());
    steps.push_back(std::make_unique<CScrAnlRecordStop>());
    steps.push_back(std::make_unique<CScrAnlStoreRecording>());
    steps.push_back(std::make_unique<CScrAnlRepeatStart>());
    steps.push_back(std::make_unique<CScrAnlRepeatStop>());
    // One class serves both servos; the constructor argument tells the two entries apart, and with
    // it their names and script calls.
    steps.push_back(std::make_unique<CScrAnlSetServoStep>(CScrAnlSetServoStep::kBalance));
    steps.push_back(std::make_unique<CScrAnlSetServoStep>(CScrAnlSetServoStep::kSample));
    steps.push_back(std::make_unique<CScrAnlMoveElevatorStep>());
    steps.push_back(std::make_unique<CScrSetValvesStep>());
    steps.push_back(std::make_unique<CScrAnlWaitStep>());
    SScrLibrary& library = GetScriptLibrary(0);
    library.SetSteps(CStr(u"6573"), 1, std::move(steps));
    SetAnalyzerSignals(library);
}
