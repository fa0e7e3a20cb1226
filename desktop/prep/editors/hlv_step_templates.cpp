/*
 * Lays out the nine step dialogs of the degas unit as tables of controls and registers them under
 * their template ids. A builder fills a SHLVTemplateRows cell by cell, with Next moving on to the
 * following row, and ends with Register, which files the collected rows with a caption. The
 * recording builder serves two dialogs, chosen by its flag. Signal names pair a text id from
 * HLVSignalNameText with a literal from a parallel array. RegisterHLVStepTemplates runs the
 * builders a single time. Controls are found by id, so one can move to another cell without a
 * change to the code that looks it up.
 */
#include "desktop/prep/editors/hlv_step_templates.h"

#include <string>
#include <vector>

#include "platform/desktop/dialog_rows.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/windows.h"

namespace {

// Captions of the dialogs: the step names of the unit's library, with a literal for a table
// without them.
constexpr int kHLVCaptionComment = 8555;
constexpr int kHLVCaptionRecordStart = 8558;
constexpr int kHLVCaptionStore = 8559;
constexpr int kHLVCaptionRepeat = 8560;
constexpr int kHLVCaptionValves = 8562;
constexpr int kHLVCaptionServo = 8563;
constexpr int kHLVCaptionTemperature = 8564;
constexpr int kHLVCaptionOutgas = 8565;
constexpr int kHLVCaptionWait = 8557;

// Rows of a template under construction, one control per cell.
struct SHLVTemplateRows : SDlgRows {
    // A labelled number with its units text: label, edit, units in three columns from col.
    void Number(unsigned label, const char* labelText, unsigned edit, unsigned units,
                const char* unitsText, int col = 0) {
        // Takes the cells col to col + 2, so two numbers in one row need starting columns at least
        // three apart, as 2 and 5 in the temperature dialog. Label and units carry ids of their
        // own, so a dialog can address them along with the edit.
        Add(label, ECtlKind::Static, labelText, col);
        Add(edit, ECtlKind::Edit, "", col + 1);
        Add(units, ECtlKind::Static, unitsText, col + 2);
    }
    // Takes the rows as they stand at the call, so it has to follow the last Add and the buttons.
    void Register(unsigned templateId, int captionId, const char* caption) {
        SDlgTemplate t;
        t.templateId = static_cast<int>(templateId);
        t.captionTextId = captionId;
        t.caption = caption;
        t.items = items;
        RegisterDialogTemplate(t);
    }
};

// Indexed by signal and kept parallel to HLVSignalNameText: 0 to 4 are the pressures, 5 to 16 the
// temperatures, 17 to 19 the entered values. Signal 5, for example, is "Temperature 1" here and
// text 8599 there. A changed order in one needs the same change in the other.
const char* const kHLVSignalLiterals[20] = {
    "Pressure 1",     "Pressure 2",     "Pressure 3",      "Pressure 4",      "Pressure 5",
    "Temperature 1",  "Temperature 2",  "Temperature 3",   "Temperature 4",   "Temperature 5",
    "Temperature 6",  "Temperature 7",  "Temperature 8",   "Temperature 9",   "Temperature 10",
    "Temperature 11", "Temperature 12", "Entered value 1", "Entered value 2", "Entered value 3"};

// The signal indexes the literals directly, so it must be 0 to 19. The default span of three fills
// a row; a caller that puts more controls beside the box passes a smaller one.
void HLVChannelBox(SHLVTemplateRows& t, unsigned id, unsigned signal, int col = 0, int span = 3) {
    t.AddText(id, ECtlKind::Check, HLVSignalNameText(signal), kHLVSignalLiterals[signal], col,
              span);
}

void RegisterHLVCommentTemplate() {
    SHLVTemplateRows t;
    // This id has the same number, 163, as the label of the repeat dialog's stable readings. That
    // works because the two never share a template: ids need to differ only within one dialog.
    t.Add(kHLVCtlCommentText, ECtlKind::Edit, "", 0, 3);
    t.Next();
    t.Buttons();
    t.Register(kHLVCommentTemplate, kHLVCaptionComment, "Comment");
}

// Both recording dialogs come from this one body, so the table name, the channel boxes and the
// clear button have the same ids in both and common dialog code can drive either. Start adds the
// interval row; store adds the three entered values.
void RegisterHLVRecordingTemplate(bool store) {
    SHLVTemplateRows t;
    t.Label("Table");
    t.Add(kHLVCtlTableName, ECtlKind::Edit, "", 1, 2);
    t.Next();
    if (!store) {
        t.Label("Every");
        t.Add(kHLVCtlRecordInterval, ECtlKind::Edit, "", 1);
        t.Label("s", 2);
        t.Next();
    }
    // Channels 0 to 10 take the ids 181 to 191, and the next number, 192, is already the box of
    // channel 17. An eleventh step of this loop is therefore the last that fits. Channels 11 to 16
    // get no box in either dialog.
    for (unsigned c = 0; c <= 10; ++c) {
        HLVChannelBox(t, kHLVCtlFirstChannel + c, c);
        t.Next();
    }
    if (store) {
        // Channels 17 to 19 are values the operator enters; each asks with its own text.
        const unsigned labels[3] = {kHLVCtlText17Label, kHLVCtlText18Label, kHLVCtlText19Label};
        // Box and edit ids run in step with the channel: i = 1 gives channel 18, box 193, label
        // 199 and edit 196. The box spans one column here, which leaves columns 1 and 2 for the
        // prompt's label and edit.
        for (unsigned i = 0; i < 3; ++i) {
            HLVChannelBox(t, kHLVCtlChannel17 + i, 17 + i, 0, 1);
            t.Add(labels[i], ECtlKind::Static, "Prompt", 1);
            t.Add(kHLVCtlText17 + i, ECtlKind::Edit, "", 2);
            t.Next();
        }
    }
    t.Add(kHLVCtlClearChannels, ECtlKind::Button, "Clear all", 0);
    t.Next();
    t.Buttons();
    if (store)
        t.Register(kHLVStoreRecordingTemplate, kHLVCaptionStore, "Store recording");
    else
        t.Register(kHLVRecordStartTemplate, kHLVCaptionRecordStart, "Start recording");
}

// The two ways to repeat have separate count edits, a fixed number and an upper limit. The rows
// from the second pair of radios down describe what counts as stable.
void RegisterHLVRepeatTemplate() {
    SHLVTemplateRows t;
    t.Add(kHLVCtlRepeatFixed, ECtlKind::Radio, "Repeat a number of times");
    t.Add(kHLVCtlRepeatCount, ECtlKind::Edit, "", 1);
    t.Next();
    t.Add(kHLVCtlRepeatUntilStable, ECtlKind::Radio, "Repeat until stable, at most");
    t.Add(kHLVCtlRepeatMaxCount, ECtlKind::Edit, "", 1);
    t.Label("times", 2);
    t.Next();
    t.Add(kHLVCtlUntilKind0, ECtlKind::Radio, "Until the slope is below", 1);
    t.Add(kHLVCtlUntilKind1, ECtlKind::Radio, "Until the pressure is stable", 2);
    t.Next();
    t.Number(kHLVCtlRepeatSlopeLabel, "Slope at most", kHLVCtlRepeatSlope, kHLVCtlRepeatSlopeUnits,
             "mmHg/min");
    t.Next();
    t.Number(kHLVCtlRepeatIntervalLabel, "A reading every", kHLVCtlRepeatInterval,
             kHLVCtlRepeatIntervalUnits, "s");
    t.Next();
    // Added cell by cell instead of through Number, because a count of readings has no units and
    // Number would need an id for a units cell.
    t.Add(kHLVCtlRepeatPointsLabel, ECtlKind::Static, "Stable readings");
    t.Add(kHLVCtlRepeatPoints, ECtlKind::Edit, "", 1);
    t.Next();
    t.Buttons();
    t.Register(kHLVRepeatStartTemplate, kHLVCaptionRepeat, "Repeat");
}

// Rate and time matter only while the servo controls and the box above them is checked;
// CScrHLVSetServoEditor evaluates that condition from the step's mode and the box.
void RegisterHLVServoTemplate() {
    SHLVTemplateRows t;
    t.Add(kHLVCtlServoControl, ECtlKind::Radio, "Servo to the target");
    t.Add(kHLVCtlServoOff, ECtlKind::Radio, "Servo off", 1);
    t.Next();
    t.Number(kHLVCtlServoTargetLabel, "Target", kHLVCtlServoTarget, kHLVCtlServoTargetUnits,
             "mmHg");
    t.Next();
    t.Add(kHLVCtlServoRateAndTime, ECtlKind::Check, "At a rate, within a time", 0, 3);
    t.Next();
    t.Number(kHLVCtlServoRateLabel, "Rate", kHLVCtlServoRate, kHLVCtlServoRateUnits, "mmHg/s");
    t.Next();
    t.Number(kHLVCtlServoTimeLabel, "Time", kHLVCtlServoTime, kHLVCtlServoTimeUnits, "min");
    t.Next();
    t.Buttons();
    t.Register(kHLVSetServoTemplate, kHLVCaptionServo, "Set servo");
}

// One row per valve with three radios, whose order b = 0, 1, 2 must match the Open, Close and
// Unchanged headings above them.
void RegisterHLVValvesTemplate() {
    SHLVTemplateRows t;
    t.Label("Valve");
    t.Label("Open", 1);
    t.Label("Close", 2);
    t.Label("Unchanged", 3);
    t.Next();
    static const char* const kNames[9] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    for (unsigned v = 0; v < 9; ++v) {
        t.Label(kNames[v]);
        // The id is 202 + 3v + b, so the last valve's last radio is 202 + 24 + 2 = 228, just below
        // the "Open all" button at 229. A tenth valve would run into the ids of the buttons.
        for (unsigned b = 0; b < 3; ++b)
            t.Add(kHLVCtlFirstValve + 3 * v + b, ECtlKind::Radio, "", static_cast<int>(b) + 1);
        t.Next();
    }
    t.Add(kHLVCtlValvesAllOpen, ECtlKind::Button, "Open all", 0);
    t.Add(kHLVCtlValvesAllClosed, ECtlKind::Button, "Close all", 1);
    t.Add(kHLVCtlValvesAllUnchanged, ECtlKind::Button, "Leave all", 2);
    t.Add(kHLVCtlValvesPrevious, ECtlKind::Button, "As before", 3);
    t.Next();
    t.Buttons();
    t.Register(kHLVSetValvesTemplate, kHLVCaptionValves, "Set valves");
}

// Eight columns: the mantle box, the heater box, then label, edit and units for the ramp rate (2
// to 4) and for the temperature (5 to 7). The two wide headings span three columns to sit over
// those groups.
void RegisterHLVTemperatureTemplate() {
    SHLVTemplateRows t;
    t.Label("Mantle");
    t.Label("Heater", 1);
    t.Label("Ramp rate", 2, 3);
    t.Label("Temperature", 5, 3);
    t.Next();
    static const char* const kMantles[6] = {"Mantle 1", "Mantle 2", "Mantle 3",
                                            "Mantle 4", "Mantle 5", "Mantle 6"};
    // Each kind of control owns a block of six ids, first + k. For k = 5 the mantle box is 105,
    // right before the first heater box at 106, and the last temperature units cell is 147, right
    // before the option box at 148. More mantles would need new id blocks.
    for (unsigned k = 0; k < 6; ++k) {
        t.Add(kHLVCtlMantleIncluded + k, ECtlKind::Check, kMantles[k]);
        t.Add(kHLVCtlHeaterOn + k, ECtlKind::Check, "On", 1);
        // The units cells start empty but have ids; the template itself fixes no unit for the ramp
        // rate or the temperature.
        t.Number(kHLVCtlRampLabel + k, "Ramp", kHLVCtlRamp + k, kHLVCtlRampUnits + k, "", 2);
        t.Number(kHLVCtlSetTempLabel + k, "To", kHLVCtlSetTemp + k, kHLVCtlSetTempUnits + k, "", 5);
        t.Next();
    }
    t.Add(kHLVCtlTempOption, ECtlKind::Check, "Option", 0, 2);
    t.Next();
    t.Add(kHLVCtlIncludeAll, ECtlKind::Button, "All mantles", 0, 2);
    t.Add(kHLVCtlIncludeNone, ECtlKind::Button, "No mantle", 2, 3);
    t.Add(kHLVCtlIncludeAllHeatersOff, ECtlKind::Button, "All mantles, heaters off", 5, 3);
    t.Next();
    t.Buttons();
    t.Register(kHLVSetTemperatureTemplate, kHLVCaptionTemperature, "Set temperature");
}

// The table name edit has the same id as in the recording dialogs, so all three dialogs that name
// a table are addressed alike.
void RegisterHLVOutgasTemplate() {
    SHLVTemplateRows t;
    t.Label("Table");
    t.Add(kHLVCtlTableName, ECtlKind::Edit, "", 1, 2);
    t.Next();
    t.Add(kHLVCtlOutgasOption, ECtlKind::Check, "Isolated", 0, 3);
    t.Next();
    // Checked, the measurement records the port transducer's signal (3), else the manifold's (2).
    t.Add(kHLVCtlOutgasSignal, ECtlKind::Check, "Port transducer", 0, 3);
    t.Next();
    t.Label("Duration");
    t.Add(kHLVCtlOutgasDuration, ECtlKind::Edit, "", 1);
    t.Label("s", 2);
    t.Next();
    t.Buttons();
    t.Register(kHLVOutgasLeakTemplate, kHLVCaptionOutgas, "Measure outgas/leak");
}

// The eleven radios are spread over the rows, with the fields of a type beside or below its radio.
// Fields that several types share follow at the end of the pressure block and of the temperature
// block.
void RegisterHLVWaitTemplate() {
    SHLVTemplateRows t;
    static const char* const kTypes[11] = {"Minutes",
                                           "Seconds",
                                           "For the operator",
                                           "For a pressure",
                                           "For a pressure slope",
                                           "For a pressure, held",
                                           "For a pressure slope, held",
                                           "For a temperature",
                                           "For a temperature slope",
                                           "For a temperature, held",
                                           "For a temperature slope, held"};
    // The offset k is the wait type's value, giving ids 236 to 246, so the order of kTypes is
    // fixed by those values. The radio goes into column 0 of the current row and the row stays
    // open, which lets the caller add fields beside it before Next.
    const auto type = [&](unsigned k) { t.Add(kHLVCtlWaitType + k, ECtlKind::Radio, kTypes[k]); };
    type(0);
    t.Add(kHLVCtlWaitMinutesLabel, ECtlKind::Static, "Time", 1);
    t.Add(kHLVCtlWaitMinutes, ECtlKind::Edit, "", 2);
    t.Next();
    type(1);
    t.Add(kHLVCtlWaitSecondsLabel, ECtlKind::Static, "Time", 1);
    t.Add(kHLVCtlWaitSeconds, ECtlKind::Edit, "", 2);
    t.Next();
    type(2);
    t.Add(kHLVCtlWaitPrompt, ECtlKind::Edit, "", 1, 3);
    t.Next();
    type(3);
    // Below and Above are two consecutive ids, 252 and 253, of which just the first has a name.
    // The held variant of the wait has its own pair, 256 and 257.
    t.Add(kHLVCtlWaitDirection1, ECtlKind::Radio, "Below", 1);
    t.Add(kHLVCtlWaitDirection1 + 1, ECtlKind::Radio, "Above", 2);
    t.Add(kHLVCtlWaitPressure1, ECtlKind::Edit, "", 3);
    t.Add(kHLVCtlWaitPressure1Units, ECtlKind::Static, "mmHg", 4);
    t.Next();
    // No field beside this radio: the dialog has a single pressure slope edit, further down, for
    // this type and for the held slope of type 6.
    type(4);
    t.Next();
    type(5);
    t.Add(kHLVCtlWaitDirection2, ECtlKind::Radio, "Below", 1);
    t.Add(kHLVCtlWaitDirection2 + 1, ECtlKind::Radio, "Above", 2);
    t.Add(kHLVCtlWaitPressure2Label, ECtlKind::Static, "Pressure", 3);
    t.Add(kHLVCtlWaitPressure2, ECtlKind::Edit, "", 4);
    t.Add(kHLVCtlWaitPressure2Units, ECtlKind::Static, "mmHg", 5);
    t.Next();
    t.Add(kHLVCtlWaitPressureHoldLabel, ECtlKind::Static, "Held for", 3);
    t.Add(kHLVCtlWaitPressureHold, ECtlKind::Edit, "", 4);
    t.Next();
    type(6);
    t.Add(kHLVCtlWaitSlopeHoldLabel, ECtlKind::Static, "Held for", 3);
    t.Add(kHLVCtlWaitSlopeHold, ECtlKind::Edit, "", 4);
    t.Next();
    // One pair of transducer radios, 265 and 266, for the whole pressure block.
    t.Add(kHLVCtlWaitSignal, ECtlKind::Radio, "Manifold transducer", 1, 2);
    t.Add(kHLVCtlWaitSignal + 1, ECtlKind::Radio, "Port transducer", 3, 2);
    t.Next();
    t.Add(kHLVCtlWaitSlopeLabel, ECtlKind::Static, "Pressure slope", 1, 2);
    t.Add(kHLVCtlWaitSlope, ECtlKind::Edit, "", 3);
    t.Add(kHLVCtlWaitSlopeUnits, ECtlKind::Static, "mmHg/min", 4);
    t.Next();
    type(7);
    t.Add(kHLVCtlWaitTemp1Label, ECtlKind::Static, "Temperature", 3);
    t.Add(kHLVCtlWaitTemp1, ECtlKind::Edit, "", 4);
    t.Next();
    // As with the pressure slope, the value is entered in the one temperature slope edit at the
    // end of the block, which type 10 uses too.
    type(8);
    t.Next();
    type(9);
    t.Add(kHLVCtlWaitTemp2Label, ECtlKind::Static, "Temperature", 3);
    t.Add(kHLVCtlWaitTemp2, ECtlKind::Edit, "", 4);
    t.Next();
    t.Add(kHLVCtlWaitTempHoldLabel, ECtlKind::Static, "Held for", 3);
    t.Add(kHLVCtlWaitTempHold, ECtlKind::Edit, "", 4);
    t.Add(kHLVCtlWaitTempHoldUnits, ECtlKind::Static, "min", 5);
    t.Next();
    type(10);
    t.Add(kHLVCtlWaitTempSlopeHoldLabel, ECtlKind::Static, "Held for", 3);
    t.Add(kHLVCtlWaitTempSlopeHold, ECtlKind::Edit, "", 4);
    t.Next();
    // A single mantle edit stands for the temperature block, types 7 to 10.
    t.Add(kHLVCtlWaitMantleLabel, ECtlKind::Static, "Mantle", 1, 2);
    t.Add(kHLVCtlWaitMantle, ECtlKind::Edit, "", 3);
    t.Add(kHLVCtlWaitMantleUnits, ECtlKind::Static, "", 4);
    t.Next();
    t.Add(kHLVCtlWaitTempSlopeLabel, ECtlKind::Static, "Temperature slope", 1, 2);
    t.Add(kHLVCtlWaitTempSlope, ECtlKind::Edit, "", 3);
    t.Add(kHLVCtlWaitTempSlopeUnits, ECtlKind::Static, "°C/min", 4);
    t.Next();
    t.Buttons();
    t.Register(kHLVWaitTemplate, kHLVCaptionWait, "Wait");
}

}  // namespace

// The text ids are not in signal order: signals 0 to 3 are 8595 to 8598, signals 5 to 16 are 8599
// to 8610, and signal 4 comes after them at 8611. Signals 17 to 19 follow as 8612 to 8614, so 18
// gives 8613. Anything above 19 gives 0 instead of a text id.
uint16_t HLVSignalNameText(unsigned signal) {
    if (signal <= 3) return static_cast<uint16_t>(8595 + signal);
    // Must be tested before the next range, whose subtraction of 5 would wrap for signal 4.
    if (signal == 4) return 8611;
    if (signal <= 16) return static_cast<uint16_t>(8599 + (signal - 5));
    if (signal <= 19) return static_cast<uint16_t>(8612 + (signal - 17));
    return 0;
}

// The flag is set before the builders run, so a repeated call returns at once and registers
// nothing twice. The builders share no rows, so their order does not matter.
void RegisterHLVStepTemplates() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterHLVCommentTemplate();
    RegisterHLVRecordingTemplate(false);
    RegisterHLVRecordingTemplate(true);
    RegisterHLVRepeatTemplate();
    RegisterHLVServoTemplate();
    RegisterHLVValvesTemplate();
    RegisterHLVTemperatureTemplate();
    RegisterHLVOutgasTemplate();
    RegisterHLVWaitTemplate();
}
