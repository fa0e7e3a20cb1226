/*
 * Builds the dialog templates and runs the modal editors for the analyzer's script steps. A step's
 * Edit or EditStep registers the templates, constructs a dialog and gives it to a runner, which
 * takes a snapshot of the step and restores it on Cancel. Radio and number fields are bound
 * straight to the step's members, so the step changes while its dialog is open; texts pass through
 * copies that OnApply writes back. The recording editors also withdraw an existing step's entry
 * from the shared table registry while it is being edited. Templates and editors meet only through
 * control ids and button order, so both sides must change together.
 */
#include "desktop/scripts/steps/scr_step_editors.h"

#include <QWidget>
#include <vector>

#include "desktop/core/log.h"
#include "desktop/scripts/steps/scr_anl_steps.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "platform/desktop/dialog_rows.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/windows.h"

namespace {

constexpr unsigned kScrMsgNoChannel = 2065;
constexpr unsigned kScrMsgOtherChannels = 2066;

// A numeric field whose stored value, when outside the field's range (a damaged file, or a
// default beyond a range the field narrows), opens at the nearest limit; Cancel restores the
// stored value with the step's snapshot.
template <typename T>
CMMNumericEditField<T>* ScrNumberField(unsigned id, T* value, unsigned label, unsigned units,
                                       SNumberFormat format, double lo, double hi) {
    const auto v = static_cast<double>(*value);
    // The negated comparison also catches NaN, which fails every comparison and would slip past a
    // plain v < lo; it opens at the lower limit. A stored 5 in a field of 11 to 99 opens as 11.
    if (!(v >= lo))
        *value = static_cast<T>(lo);
    else if (v > hi)
        *value = static_cast<T>(hi);
    return new CMMNumericEditField<T>(id, value, label, units, format, lo, hi);
}

using SScrTemplateRows = SDlgRows;

void RegisterScrCommentTemplate() {
    SScrTemplateRows t;
    t.Add(kCtlScrCommentText, ECtlKind::Edit, "", 0, 3);
    t.Next();
    t.Buttons();
    RegisterDialogTemplate({kScrCommentTemplate, 0, "Comment", t.items});
}

// The three radio ids are consecutive because the editor binds them as one group running from
// Lower to Stop. The button's position is the stored value: 0 lowers, 1 raises and 2 stops.
void RegisterScrElevatorTemplate() {
    SScrTemplateRows t;
    static const char* const kWords[3] = {"Lower", "Raise", "Stop"};
    for (unsigned i = 0; i < 3; ++i) {
        t.Add(kCtlScrElevatorLower + i, ECtlKind::Radio, kWords[i], 0, 2);
        t.Next();
    }
    t.Add(kCtlScrElevatorWait, ECtlKind::Check, "Wait until done", 0, 2);
    t.Next();
    t.Buttons();
    RegisterDialogTemplate({kScrMoveElevatorTemplate, 0, "Move elevator", t.items});
}

// Lays out one row per valve with three radio buttons each. The number of rows must agree with
// CScrSetValvesStep::kValveCount, because the editor binds one group for each valve it counts.
void RegisterScrValvesTemplate() {
    SScrTemplateRows t;
    t.Label("Valve");
    t.Label("Close", 1);
    t.Label("Open", 2);
    t.Label("Unchanged", 3);
    t.Next();
    static const char* const kNames[10] = {"1",  "2",  "3", "4b",  "4s",
                                           "5b", "5s", "6", "SP1", "SP2"};
    for (unsigned v = 0; v < 10; ++v) {
        t.Label(kNames[v]);
        // Ids run in threes: valve "4b" has index 3 and takes offsets 9, 10 and 11, in the Close,
        // Open and Unchanged columns. Here Close is the first button, whereas
        // NScrSetValves::EValveState starts with open, so the two numberings must not be mixed.
        for (unsigned b = 0; b < 3; ++b)
            t.Add(kCtlScrFirstValve + 3 * v + b, ECtlKind::Radio, "", static_cast<int>(b) + 1);
        t.Next();
    }
    t.Add(kCtlScrValvesCopy, ECtlKind::Button, "As before", 0);
    t.Add(kCtlScrValvesCloseAll, ECtlKind::Button, "Close all", 1);
    t.Add(kCtlScrValvesLeaveAll, ECtlKind::Button, "Leave all", 2);
    t.Next();
    t.Buttons();
    RegisterDialogTemplate({kScrSetValvesTemplate, 0, "Set valves", t.items});
}

// The position in this list is the transducer value stored by both the repeat and the wait step;
// reordering the names would change the meaning of saved steps.
const char* const kScrTransducers[4] = {"Volume Ads. Transducer", "Sample Port Transducer",
                                        "Balance Transducer", "Po Port Transducer"};

// The first two choices form one radio group although other controls stand between them; the rows
// from "At most" down belong to the second choice, and the editor enables them with it.
void RegisterScrRepeatTemplate() {
    SScrTemplateRows t;
    t.Add(kCtlScrRepeatFixed, ECtlKind::Radio, "Repeat a number of times");
    t.Add(kCtlScrRepeatCount, ECtlKind::Edit, "", 1);
    t.Next();
    t.Add(kCtlScrRepeatStable, ECtlKind::Radio, "Repeat until the pressure is stable");
    t.Next();
    t.Add(1601 + 100, ECtlKind::Static, "At most", 0);
    t.Add(kCtlScrRepeatPasses, ECtlKind::Edit, "", 1);
    t.Next();
    for (unsigned i = 0; i < 4; ++i) {
        t.Add(kCtlScrRepeatTransducer + i, ECtlKind::Radio, kScrTransducers[i], 0, 2);
        t.Next();
    }
    // The editor passes the literal ids 1607 and 1609 to the slope field as its label and units,
    // and 1610, 1612 and 1613 to the fields below in the same way, so the numbers must match
    // there.
    t.Add(1607, ECtlKind::Static, "Slope at most");
    t.Add(kCtlScrRepeatSlope, ECtlKind::Edit, "", 1);
    t.Add(1609, ECtlKind::Static, "mmHg/min", 2);
    t.Next();
    t.Add(1610, ECtlKind::Static, "A reading every");
    t.Add(kCtlScrRepeatInterval, ECtlKind::Edit, "", 1);
    t.Add(1612, ECtlKind::Static, "s", 2);
    t.Next();
    t.Add(1613, ECtlKind::Static, "Readings smoothed");
    t.Add(kCtlScrRepeatPoints, ECtlKind::Edit, "", 1);
    t.Next();
    t.Buttons();
    RegisterDialogTemplate({kScrRepeatStartTemplate, 0, "Repeat", t.items});
}

// Serves both servos. The balance variant has just the on/off choice and the target, so code
// shared by the two dialogs must expect the direction, rate, time and at-once controls to be
// absent.
void RegisterScrServoTemplate(unsigned templateId, bool sample) {
    SScrTemplateRows t;
    t.Add(kCtlScrServoOff, ECtlKind::Radio, "Off");
    t.Add(kCtlScrServoOn, ECtlKind::Radio, "On", 1);
    t.Next();
    if (sample) {
        t.Add(kCtlScrServoDose, ECtlKind::Radio, "Dose");
        t.Add(kCtlScrServoEvacuate, ECtlKind::Radio, "Evacuate", 1);
        t.Next();
    }
    t.Add(1204, ECtlKind::Static, "Target");
    t.Add(kCtlScrServoTarget, ECtlKind::Edit, "", 1);
    t.Add(1206, ECtlKind::Static, sample ? "mmHg" : "mmHg difference", 2);
    t.Next();
    if (sample) {
        t.Add(1208, ECtlKind::Static, "Rate at most");
        t.Add(kCtlScrServoRate, ECtlKind::Edit, "", 1);
        t.Add(1209, ECtlKind::Static, "mmHg per second", 2);
        t.Next();
        t.Add(1211, ECtlKind::Static, "Within");
        t.Add(kCtlScrServoTime, ECtlKind::Edit, "", 1);
        t.Add(1212, ECtlKind::Static, "minutes", 2);
        t.Next();
        t.Add(kCtlScrServoAtOnce, ECtlKind::Check, "Set the target at once", 0, 3);
        t.Next();
    }
    t.Buttons();
    RegisterDialogTemplate({static_cast<int>(templateId), 0,
                            sample ? "Set sample servo" : "Set balance servo", t.items});
}

// Builds one row per wait kind, with the kind's own value fields beside its button, followed by
// the transducer choice and slope that the pressure kinds share. The index in kKinds is the stored
// kind, so entries cannot be reordered without changing saved steps.
void RegisterScrWaitTemplate() {
    SScrTemplateRows t;
    static const char* const kKinds[9] = {"Minutes",
                                          "Seconds",
                                          "Minutes by the analyzer's hardware",
                                          "Seconds by the analyzer's hardware",
                                          "For the operator",
                                          "For a pressure",
                                          "For a stable pressure",
                                          "For a pressure, with a time limit",
                                          "For a stable pressure, with a time limit"};
    // Value fields of each kind, beside its button.
    const std::vector<std::vector<unsigned>> fields = {{kCtlScrWaitTime1},
                                                       {kCtlScrWaitTime0},
                                                       {1327, 1328, 1329},
                                                       {1330, 1331, 1332},
                                                       {kCtlScrWaitPrompt},
                                                       {kCtlScrWaitPressureA},
                                                       {},
                                                       {kCtlScrWaitPressureB, kCtlScrWaitLimitA},
                                                       {kCtlScrWaitLimitB}};
    for (unsigned k = 0; k < 9; ++k) {
        t.Add(kCtlScrWaitKind + k, ECtlKind::Radio, kKinds[k]);
        // Column 0 holds the radio button, so values start at 1: kind 7 puts its pressure in
        // column 1 and its time limit in column 2.
        int col = 1;
        for (unsigned id : fields[k]) t.Add(id, ECtlKind::Edit, "", col++);
        t.Next();
        // Each of the two plain pressure kinds, 5 and 7, has its own comparison pair on an extra
        // row, so switching between them does not overwrite the other's choice.
        if (k == 5) {
            t.Add(kCtlScrWaitCompareA, ECtlKind::Radio, "at or below", 1);
            t.Add(kCtlScrWaitCompareA + 1, ECtlKind::Radio, "at or above", 2);
            t.Next();
        }
        if (k == 7) {
            t.Add(kCtlScrWaitCompareB, ECtlKind::Radio, "at or below", 1);
            t.Add(kCtlScrWaitCompareB + 1, ECtlKind::Radio, "at or above", 2);
            t.Next();
        }
    }
    for (unsigned i = 0; i < 4; ++i) {
        t.Add(kCtlScrWaitTransducer + i, ECtlKind::Radio, kScrTransducers[i], 0, 2);
        t.Next();
    }
    t.Add(1313, ECtlKind::Static, "Slope at most");
    t.Add(kCtlScrWaitSlope, ECtlKind::Edit, "", 1);
    t.Add(1315, ECtlKind::Static, "mmHg/min", 2);
    t.Next();
    t.Buttons();
    RegisterDialogTemplate({kScrWaitTemplate, 0, "Wait", t.items});
}

// Serves both recording steps. Starting a recording adds an interval row; storing one adds the
// values asked from the operator, each with a prompt.
void RegisterScrRecordingTemplate(unsigned templateId, bool store) {
    SScrTemplateRows t;
    t.Label("Table");
    t.Add(kCtlScrTableName, ECtlKind::Edit, "", 1, 2);
    t.Next();
    if (!store) {
        t.Label("Every");
        t.Add(kCtlScrInterval, ECtlKind::Edit, "", 1);
        t.Label("s", 2);
        t.Next();
    }
    // The list index is the signal's number, shared by both dialogs, so a new name cannot be put
    // in the middle without shifting the check boxes after it.
    static const char* const kSignals[16] = {"Volume pressure",
                                             "Sample port pressure",
                                             "Balance pressure",
                                             "Po port pressure",
                                             "Sample servo target",
                                             "Balance servo target",
                                             "Reservoir differential pressure",
                                             "Sample port pressure (reference)",
                                             "Balance pressure (reference)",
                                             "Po port pressure (reference)",
                                             "Elevator position",
                                             "External pressure reference",
                                             "External vacuum reference",
                                             "Operator pressure",
                                             "Operator vacuum",
                                             "Operator temperature"};
    // Storing offers signals 0 to 10 here and 13 to 15 below, leaving out the two external
    // references, 11 and 12. Starting offers 0 to 12 and none of the operator's values.
    const unsigned channels = store ? 11 : 13;
    for (unsigned c = 0; c < channels; ++c) {
        t.Add(kCtlScrFirstChannel + c, ECtlKind::Check, kSignals[c], 0, 3);
        t.Next();
    }
    if (store) {
        for (unsigned i = 0; i < 3; ++i) {
            t.Add(kCtlScrAskedPressure + i, ECtlKind::Check, kSignals[13 + i]);
            // Label and prompt ids advance by two per row, so the labels are 1051, 1053 and 1055;
            // the editor computes the same ids when it binds the prompts.
            t.Add(1051 + 2 * i, ECtlKind::Static, "Prompt", 1);
            t.Add(kCtlScrPrompt13 + 2 * i, ECtlKind::Edit, "", 2);
            t.Next();
        }
    }
    t.Buttons();
    RegisterDialogTemplate(
        {static_cast<int>(templateId), 0, store ? "Store recording" : "Start recording", t.items});
}

// Runs one step editor with the step's snapshot: Cancel leaves the step as it was.
template <typename TDialog>
bool RunScrStepEditor(CScrAnlStep& step, TDialog& dialog) {
    // The snapshot must be taken before the dialog runs, because its fields write into the step
    // directly. On Cancel the step is restored before the snapshot is popped, and the pop happens
    // on both outcomes so that no snapshot is left behind.
    step.PushSnapshot();
    const bool ok = dialog.RunModal();
    if (!ok) step.RestoreSnapshot();
    step.PopSnapshot();
    return ok;
}

}  // namespace

// Each editor entry point calls this before constructing its dialog, since the dialog names its
// template by id. The flag makes repeated calls cheap and keeps a template from being registered
// twice.
void RegisterScrStepTemplates() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterScrCommentTemplate();
    RegisterScrElevatorTemplate();
    RegisterScrValvesTemplate();
    RegisterScrRepeatTemplate();
    RegisterScrServoTemplate(kScrBalanceServoTemplate, false);
    RegisterScrServoTemplate(kScrSampleServoTemplate, true);
    RegisterScrWaitTemplate();
    RegisterScrRecordingTemplate(kScrRecordStartTemplate, false);
    RegisterScrRecordingTemplate(kScrStoreRecordingTemplate, true);
}

// ---- comment

CScrAnlCommentStepEditor::CScrAnlCommentStepEditor(QWidget* parent, CScrAnlCommentStep& step,
                                                   bool editable)
    : CMessageFormDlg(parent, kScrCommentTemplate, !editable),
      m_Step(step),
      m_Text(step.m_Text.ToQString()) {}

bool CScrAnlCommentStepEditor::OnInitDialog() {
    // The field edits a QString while the step stores a CStr, so it is bound to the dialog's copy.
    AddField(new CMMTextEditField(kCtlScrCommentText, &m_Text, 0));
    return CMessageFormDlg::OnInitDialog();
}

bool CScrAnlCommentStepEditor::OnApply() {
    // The base class goes first; if it refuses, the step keeps its old text.
    if (!CMessageFormDlg::OnApply()) return false;
    m_Step.m_Text = CStr::FromQString(m_Text);
    return true;
}

bool CScrAnlCommentStep::Edit(QWidget* parent, bool editable, CScrRecTableList&, bool) {
    RegisterScrStepTemplates();
    CScrAnlCommentStepEditor dialog(parent, *this, editable);
    return RunScrStepEditor(*this, dialog);
}

// ---- move elevator

CScrAnlMoveElevatorStepEdit::CScrAnlMoveElevatorStepEdit(QWidget* parent,
                                                         CScrAnlMoveElevatorStep& step,
                                                         bool editable)
    : CMessageFormDlg(parent, kScrMoveElevatorTemplate, !editable),
      m_Step(step),
      m_iWait(static_cast<int16_t>(step.m_uiWait)) {}

bool CScrAnlMoveElevatorStepEdit::OnInitDialog() {
    // The position is bound to the step itself, while the check box works on a 16-bit copy that
    // OnApply turns back into 0 or 1.
    AddField(new CMMRadioField(kCtlScrElevatorLower, kCtlScrElevatorStop, &m_Step.m_uiPosition));
    AddField(new CMMCheckField(kCtlScrElevatorWait, &m_iWait));
    return CMessageFormDlg::OnInitDialog();
}

bool CScrAnlMoveElevatorStepEdit::OnApply() {
    if (!CMessageFormDlg::OnApply()) return false;
    m_Step.m_uiWait = m_iWait != 0 ? 1 : 0;
    return true;
}

bool CScrAnlMoveElevatorStep::Edit(QWidget* parent, bool editable, CScrRecTableList&, bool) {
    RegisterScrStepTemplates();
    CScrAnlMoveElevatorStepEdit dialog(parent, *this, editable);
    return RunScrStepEditor(*this, dialog);
}

// ---- set valves

CScrSetValvesStepEdit::CScrSetValvesStepEdit(QWidget* parent, CScrSetValvesStep& step,
                                             bool editable, CScrAnlStep* const* steps,
                                             uint16_t count, uint16_t position)
    : CMessageFormDlg(parent, kScrSetValvesTemplate, !editable),
      m_Step(step),
      m_pSteps(steps),
      m_uiCount(count),
      m_uiPosition(position) {}

bool CScrSetValvesStepEdit::OnInitDialog() {
    // Each group covers three consecutive ids, matching the template: valve 4 takes offsets 12 to
    // 14.
    for (unsigned v = 0; v < CScrSetValvesStep::kValveCount; ++v)
        AddField(new CMMRadioField(kCtlScrFirstValve + 3 * v, kCtlScrFirstValve + 3 * v + 2,
                                   &m_Step.m_States[v]));
    auto* copy = new CMMButtonField(kCtlScrValvesCopy);
    auto* closeAll = new CMMButtonField(kCtlScrValvesCloseAll);
    auto* leaveAll = new CMMButtonField(kCtlScrValvesLeaveAll);
    AddField(copy);
    AddField(closeAll);
    AddField(leaveAll);
    copy->Subscribe(kEvClicked, this, &CScrSetValvesStepEdit::OnCopy);
    closeAll->Subscribe(kEvClicked, this, &CScrSetValvesStepEdit::OnCloseAll);
    leaveAll->Subscribe(kEvClicked, this, &CScrSetValvesStepEdit::OnLeaveAll);
    return CMessageFormDlg::OnInitDialog();
}

// Copying changes the step's states behind the fields, so they are redrawn, but only if an earlier
// step supplied something.
int CScrSetValvesStepEdit::OnCopy(zEvent*) {
    if (m_Step.CopyFromEarlier(m_pSteps, m_uiCount, m_uiPosition)) RefreshFields();
    return 1;
}

// Writes straight into the step rather than a working copy; Cancel undoes it through the runner's
// snapshot.
void CScrSetValvesStepEdit::SetAll(uint16_t state) {
    m_Step.m_States.fill(state);
    RefreshFields();
}

int CScrSetValvesStepEdit::OnCloseAll(zEvent*) {
    SetAll(CScrSetValvesStep::kClose);
    return 1;
}

int CScrSetValvesStepEdit::OnLeaveAll(zEvent*) {
    SetAll(CScrSetValvesStep::kUnchanged);
    return 1;
}

bool CScrSetValvesStep::Edit(QWidget* parent, bool editable, CScrRecTableList& tables,
                             bool newStep) {
    // This entry point knows nothing of the surrounding script, so it passes an empty step list;
    // EditStep is the one that gives the copy button earlier steps to search.
    return EditStep(parent, editable, tables, newStep, nullptr, 0, 0);
}

bool CScrSetValvesStep::EditStep(QWidget* parent, bool editable, CScrRecTableList&, bool,
                                 CScrAnlStep* const* steps, uint16_t count, uint16_t position) {
    RegisterScrStepTemplates();
    CScrSetValvesStepEdit dialog(parent, *this, editable, steps, count, position);
    return RunScrStepEditor(*this, dialog);
}

// ---- repeat start

CScrAnlRepeatStartEditor::CScrAnlRepeatStartEditor(QWidget* parent, CScrAnlRepeatStart& step,
                                                   bool editable)
    : CMessageFormDlg(parent, kScrRepeatStartTemplate, !editable), m_Step(step) {}

// Binds the fields to the step and ties them to the kind of repeat: the fixed count is enabled for
// the first choice, and the pass limit, transducer, slope, interval and smoothing for the second.
bool CScrAnlRepeatStartEditor::OnInitDialog() {
    auto* kind = new CMMRadioField(kCtlScrRepeatFixed, kCtlScrRepeatStable, &m_Step.m_uiKind);
    AddField(kind);
    auto* count = ScrNumberField<uint16_t>(kCtlScrRepeatCount, &m_Step.m_uiCount, 0, 0,
                                           FixedFormat(4, 0), 1, 9999);
    auto* passes = ScrNumberField<uint16_t>(kCtlScrRepeatPasses, &m_Step.m_uiMaxPasses, 0, 0,
                                            FixedFormat(4, 0), 1, 9999);
    auto* transducer = new CMMRadioField(kCtlScrRepeatTransducer, kCtlScrRepeatTransducer + 3,
                                         &m_Step.m_uiTransducer);
    const TFormatter<double>& slopeFormat = DScr6573Slope::Formatter();
    // The slope's display format and limits come from the value's own formatter, so the dialog
    // accepts the range defined there instead of repeating it.
    auto* slope = ScrNumberField<double>(kCtlScrRepeatSlope, &m_Step.m_dSlope, 1607, 1609,
                                         slopeFormat.GetDisplayFormat(), slopeFormat.GetMinimum(),
                                         slopeFormat.GetMaximum());
    auto* interval = ScrNumberField<uint16_t>(kCtlScrRepeatInterval, &m_Step.m_uiInterval, 1610,
                                              1612, FixedFormat(4, 0), 1, 1000);
    // At least 11 readings are required for smoothing, so a smaller stored count is raised to 11
    // as soon as the field is created.
    auto* points = ScrNumberField<uint16_t>(kCtlScrRepeatPoints, &m_Step.m_uiPoints, 1613, 0,
                                            FixedFormat(2, 0), 11, 99);
    for (CMMField* f :
         std::initializer_list<CMMField*>{count, passes, transducer, slope, interval, points})
        AddField(f);
    kind->EnableWhenSelected(count, kCtlScrRepeatFixed);
    for (CMMField* f :
         std::initializer_list<CMMField*>{passes, transducer, slope, interval, points})
        kind->EnableWhenSelected(f, kCtlScrRepeatStable);
    return CMessageFormDlg::OnInitDialog();
}

bool CScrAnlRepeatStart::Edit(QWidget* parent, bool editable, CScrRecTableList&, bool) {
    RegisterScrStepTemplates();
    CScrAnlRepeatStartEditor dialog(parent, *this, editable);
    return RunScrStepEditor(*this, dialog);
}

// ---- set servo

CScrAnlSetServoStepEditor::CScrAnlSetServoStepEditor(QWidget* parent, CScrAnlSetServoStep& step,
                                                     bool editable)
    : CMessageFormDlg(parent,
                      step.GetServo() == CScrAnlSetServoStep::kSample ? kScrSampleServoTemplate
                                                                      : kScrBalanceServoTemplate,
                      !editable),
      m_Step(step),
      m_iAtOnce(static_cast<int16_t>(step.m_uiAtOnce)) {}

// Builds the fields for either servo. The target is common to both, while the direction, rate,
// time and at-once fields are created only for the sample servo, whose template has the controls
// for them.
bool CScrAnlSetServoStepEditor::OnInitDialog() {
    const bool sample = m_Step.GetServo() == CScrAnlSetServoStep::kSample;
    auto* on = new CMMRadioField(kCtlScrServoOff, kCtlScrServoOn, &m_Step.m_uiOn);
    AddField(on);
    const TFormatter<double>& targetFormat = DScrServoTarget::Formatter();
    // The balance servo holds a small port difference: its field narrows the value's range.
    auto* target = ScrNumberField<double>(
        kCtlScrServoTarget, &m_Step.m_dTarget, 1204, 0, targetFormat.GetDisplayFormat(),
        sample ? targetFormat.GetMinimum() : -10.0, sample ? targetFormat.GetMaximum() : 10.0);
    AddField(target);
    on->EnableWhenSelected(target, kCtlScrServoOn);
    if (sample) {
        auto* direction =
            new CMMRadioField(kCtlScrServoDose, kCtlScrServoEvacuate, &m_Step.m_uiDirection);
        const TFormatter<double>& rateFormat = DScrMaxServoRate::Formatter();
        auto* rate = ScrNumberField<double>(kCtlScrServoRate, &m_Step.m_dRate, 1208, 0,
                                            rateFormat.GetDisplayFormat(), rateFormat.GetMinimum(),
                                            rateFormat.GetMaximum());
        auto* time = ScrNumberField<double>(kCtlScrServoTime, &m_Step.m_dTime, 0, 0,
                                            FixedFormat(8, 2), 0.0, 99999.99);
        AddField(direction);
        AddField(rate);
        AddField(time);
        // The check box is not tied to the on/off choice like its neighbours; EnableTexts handles
        // it along with the unit texts.
        AddField(new CMMCheckField(kCtlScrServoAtOnce, &m_iAtOnce));
        on->EnableWhenSelected(direction, kCtlScrServoOn);
        on->EnableWhenSelected(rate, kCtlScrServoOn);
        on->EnableWhenSelected(time, kCtlScrServoOn);
    }
    on->Subscribe(kEvClicked, this, &CScrAnlSetServoStepEditor::OnOnOff);
    const bool result = CMessageFormDlg::OnInitDialog();
    // Clicks adjust the texts later on, but the opening state needs this call; it follows the base
    // initialisation because it looks the controls up in the dialog's window.
    EnableTexts();
    return result;
}

// Follows m_uiOn in the step, so the radio field must have stored its new value by the time the
// click handler runs.
void CScrAnlSetServoStepEditor::EnableTexts() {
    const bool on = m_Step.m_uiOn != 0;
    // Of these ids the balance template has just 1206, hence the lookup before each change. The
    // captions 1204 and 1208 are not listed, being passed to their number fields as labels.
    for (unsigned id : {1206u, 1209u, 1211u, 1212u, static_cast<unsigned>(kCtlScrServoAtOnce)})
        if (FindControl(GetWnd(), static_cast<int>(id))) EnableField(id, on);
}

int CScrAnlSetServoStepEditor::OnOnOff(zEvent*) {
    EnableTexts();
    return 1;
}

// Turns the check box's copy back into 0 or 1 once the base class has accepted the fields.
bool CScrAnlSetServoStepEditor::OnApply() {
    if (!CMessageFormDlg::OnApply()) return false;
    m_Step.m_uiAtOnce = m_iAtOnce != 0 ? 1 : 0;
    return true;
}

bool CScrAnlSetServoStep::Edit(QWidget* parent, bool editable, CScrRecTableList&, bool) {
    RegisterScrStepTemplates();
    CScrAnlSetServoStepEditor dialog(parent, *this, editable);
    return RunScrStepEditor(*this, dialog);
}

// ---- wait

CScrAnlWaitStepEditor::CScrAnlWaitStepEditor(QWidget* parent, CScrAnlWaitStep& step, bool editable)
    : CMessageFormDlg(parent, kScrWaitTemplate, !editable),
      m_Step(step),
      m_Prompt(step.m_Prompt.ToQString()) {}

// Binds the fields for all nine kinds at once and lets the kind's radio group enable those that
// apply. Values of the kinds not chosen stay in the step, so switching back shows them again.
bool CScrAnlWaitStepEditor::OnInitDialog() {
    auto* kind = new CMMRadioField(kCtlScrWaitKind, kCtlScrWaitKind + 8, &m_Step.m_uiKind);
    AddField(kind);
    auto* transducer =
        new CMMRadioField(kCtlScrWaitTransducer, kCtlScrWaitTransducer + 3, &m_Step.m_uiTransducer);
    AddField(transducer);
    // Takes format and limits from the value's formatter. Label and units default to 0, and the
    // slope is the one field here that passes real ids for them.
    auto value = [this](unsigned id, double* v, const TFormatter<double>& f, unsigned label = 0,
                        unsigned units = 0) {
        auto* field = ScrNumberField<double>(id, v, label, units, f.GetDisplayFormat(),
                                             f.GetMinimum(), f.GetMaximum());
        AddField(field);
        return field;
    };
    const TFormatter<double>& time = DScrTime::Formatter();
    const TFormatter<double>& pressure = DScr6573WaitPressure::Formatter();
    auto* t0 = value(kCtlScrWaitTime0, &m_Step.m_Times[0], time);
    auto* t1 = value(kCtlScrWaitTime1, &m_Step.m_Times[1], time);
    // The first two elements are filled here and the rest start as null until the loop below sets
    // them, so the enabling rules must come after it.
    std::array<CMMField*, 8> times{t0, t1};
    // Times 2 to 7 sit on six consecutive ids from kCtlScrWaitTime2: index 2 is at offset 0 and
    // index 7 at offset 5. The template writes these ids as literals, so both must agree.
    for (unsigned i = 2; i < 8; ++i)
        times[i] = value(kCtlScrWaitTime2 + i - 2, &m_Step.m_Times[i], time);
    auto* pressureA = value(kCtlScrWaitPressureA, &m_Step.m_dPressureA, pressure);
    auto* pressureB = value(kCtlScrWaitPressureB, &m_Step.m_dPressureB, pressure);
    auto* limitA = value(kCtlScrWaitLimitA, &m_Step.m_dLimitA, time);
    auto* limitB = value(kCtlScrWaitLimitB, &m_Step.m_dLimitB, time);
    auto* slope = value(kCtlScrWaitSlope, &m_Step.m_dSlope, DScr6573Slope::Formatter(), 1313, 1315);
    auto* compareA =
        new CMMRadioField(kCtlScrWaitCompareA, kCtlScrWaitCompareA + 1, &m_Step.m_uiCompareA);
    auto* compareB =
        new CMMRadioField(kCtlScrWaitCompareB, kCtlScrWaitCompareB + 1, &m_Step.m_uiCompareB);
    AddField(compareA);
    AddField(compareB);
    auto* prompt = new CMMTextEditField(kCtlScrWaitPrompt, &m_Prompt, 0);
    AddField(prompt);
    // Kind 0, minutes, uses times[1] and kind 1, seconds, uses times[0], as the template places
    // them.
    kind->EnableWhenSelected(times[1], kCtlScrWaitKind + 0);
    kind->EnableWhenSelected(times[0], kCtlScrWaitKind + 1);
    // The hardware kinds own three times each: indexes 2 to 4 for minutes and 5 to 7 for seconds.
    for (unsigned i = 2; i < 5; ++i) kind->EnableWhenSelected(times[i], kCtlScrWaitKind + 2);
    for (unsigned i = 5; i < 8; ++i) kind->EnableWhenSelected(times[i], kCtlScrWaitKind + 3);
    kind->EnableWhenSelected(prompt, kCtlScrWaitKind + 4);
    kind->EnableWhenSelected(pressureA, kCtlScrWaitKind + 5);
    kind->EnableWhenSelected(compareA, kCtlScrWaitKind + 5);
    kind->EnableWhenSelected(pressureB, kCtlScrWaitKind + 7);
    kind->EnableWhenSelected(limitA, kCtlScrWaitKind + 7);
    kind->EnableWhenSelected(compareB, kCtlScrWaitKind + 7);
    // The transducer and the slope are set while the last kind is chosen; the other pressure
    // kinds use them as set there.
    kind->EnableWhenSelected(transducer, kCtlScrWaitKind + 8);
    kind->EnableWhenSelected(limitB, kCtlScrWaitKind + 8);
    kind->EnableWhenSelected(slope, kCtlScrWaitKind + 8);
    return CMessageFormDlg::OnInitDialog();
}

// The prompt is the one value kept outside the step while the dialog is open, so it alone is
// copied back here.
bool CScrAnlWaitStepEditor::OnApply() {
    if (!CMessageFormDlg::OnApply()) return false;
    m_Step.m_Prompt = CStr::FromQString(m_Prompt);
    return true;
}

bool CScrAnlWaitStep::Edit(QWidget* parent, bool editable, CScrRecTableList&, bool) {
    RegisterScrStepTemplates();
    CScrAnlWaitStepEditor dialog(parent, *this, editable);
    return RunScrStepEditor(*this, dialog);
}

// ---- recording steps

CScrRecordingEditBase::CScrRecordingEditBase(QWidget* parent, unsigned templateId,
                                             CScrAnlStep& step, bool editable,
                                             CScrRecTableList& tables, bool newStep)
    : CMessageFormDlg(parent, templateId, !editable),
      m_rStep(step),
      m_rTables(tables),
      m_fNew(newStep),
      m_Name(step.GetRecTableName().ToQString()) {
    // Editing may change the table's name or channels: the step's use leaves the registry.
    if (!newStep) step.ReleaseRecTables(tables);
}

// Makes two check boxes exclude each other while still allowing neither. When a click leaves both
// checked, the one not clicked is cleared; unchecking does nothing further. A missing box makes
// the call do nothing.
void CScrRecordingEditBase::Exclusive(CMMCheckField* a, CMMCheckField* b) {
    if (!a || !b) return;
    auto clearOther = [](CMMCheckField* self, CMMCheckField* other) {
        return [self, other](zEvent*) {
            if (self->IsChecked() && other->IsChecked()) {
                other->SetChecked(false);
                // The cleared box was not clicked by the user, so its new value is committed and
                // redrawn here.
                other->Commit();
                other->Refresh();
            }
            return 1;
        };
    };
    a->Subscribe(kEvClicked, this, clearOther(a, b));
    b->Subscribe(kEvClicked, this, clearOther(b, a));
}

// Validates in stages and enters the step in the registry last, so a refusal at any stage leaves
// the registry without an entry for it.
bool CScrRecordingEditBase::OnApply() {
    // Edited fields are committed first, because the selection check further down reads the step's
    // data and must see the latest check boxes.
    for (int i = 0; i < FieldCount(); ++i)
        if (FieldAt(i)->IsModified() && !FieldAt(i)->Commit()) return false;
    if (!CMessageFormDlg::OnApply()) return false;
    // Both step classes keep their channels in an m_Data member but do not share it through the
    // base class, so the casts find the right one. Any other class of step is refused.
    auto* start = dynamic_cast<CScrAnlRecordStart*>(&m_rStep);
    auto* store = dynamic_cast<CScrAnlStoreRecording*>(&m_rStep);
    CScrAnlRecordData* data = start ? &start->m_Data : store ? &store->m_Data : nullptr;
    if (!data) return false;
    // The name has to be set before the registry is consulted, since it is part of what the user
    // may have changed.
    data->SetName(CStr::FromQString(m_Name));
    if (!data->HasSelection()) {
        CLogMessage().ShowWarningId(kScrMsgNoChannel, GetWnd());
        return false;
    }
    if (!data->CheckRecTables(m_rTables)) {
        CLogMessage().ShowWarningId(kScrMsgOtherChannels, GetWnd());
        return false;
    }
    data->AddRecTables(m_rTables);
    return true;
}

CScrAnlRecordStartEdit::CScrAnlRecordStartEdit(QWidget* parent, CScrAnlRecordStart& step,
                                               bool editable, CScrRecTableList& tables,
                                               bool newStep)
    : CScrRecordingEditBase(parent, kScrRecordStartTemplate, step, editable, tables, newStep),
      m_Step(step) {}

bool CScrAnlRecordStartEdit::OnInitDialog() {
    // Creates the name and channel fields on the dialog; the lookups below depend on it having
    // run.
    m_Step.m_Data.AddFields(*this, kCtlScrTableName, kCtlScrFirstChannel, 0, &m_Name);
    // The interval is in seconds, from 0.01 to 999.99.
    AddField(ScrNumberField<double>(kCtlScrInterval, &m_Step.m_dInterval, 0, 0, FixedFormat(6, 2),
                                    0.01, 999.99));
    // The external pressure and vacuum references cannot both be recorded; checking one clears the
    // other.
    Exclusive(static_cast<CMMCheckField*>(FindField(kCtlScrPressureRef)),
              static_cast<CMMCheckField*>(FindField(kCtlScrVacuumRef)));
    return CMessageFormDlg::OnInitDialog();
}

CScrAnlStoreRecordingEdit::CScrAnlStoreRecordingEdit(QWidget* parent, CScrAnlStoreRecording& step,
                                                     bool editable, CScrRecTableList& tables,
                                                     bool newStep)
    : CScrRecordingEditBase(parent, kScrStoreRecordingTemplate, step, editable, tables, newStep),
      m_Step(step) {
    for (size_t i = 0; i < 3; ++i) m_Prompts[i] = step.m_Prompts[i].ToQString();
}

bool CScrAnlStoreRecordingEdit::OnInitDialog() {
    m_Step.m_Data.AddFields(*this, kCtlScrTableName, kCtlScrFirstChannel, 11, &m_Name);
    // The limits belong to the operator's pressure, vacuum and temperature prompts in that order;
    // the vacuum prompt is the short one.
    static constexpr int kPromptLength[3] = {128, 12, 128};
    std::array<CMMCheckField*, 3> asked{};
    for (unsigned i = 0; i < 3; ++i) {
        // Check box i stands for signal 13 + i, following the names in the template: i = 2 is the
        // operator's temperature, with its prompt at offset 4 and its label at 1055.
        asked[i] = m_Step.m_Data.AddCheckField(*this, kCtlScrAskedPressure + i, 13 + i);
        auto* prompt = new CMMTextEditField(kCtlScrPrompt13 + 2 * i, &m_Prompts[i],
                                            kPromptLength[i], 1051 + 2 * i);
        AddField(prompt);
        // The prompt can be edited only while its value is being asked for.
        if (asked[i]) asked[i]->EnableWhenChecked(prompt);
    }
    // Operator pressure and vacuum exclude each other; the temperature can be combined with
    // either.
    Exclusive(asked[0], asked[1]);
    return CMessageFormDlg::OnInitDialog();
}

bool CScrAnlStoreRecordingEdit::OnApply() {
    // The prompts are written to the step only after the name, channels and registry have been
    // accepted.
    if (!CScrRecordingEditBase::OnApply()) return false;
    for (size_t i = 0; i < 3; ++i) m_Step.m_Prompts[i] = CStr::FromQString(m_Prompts[i]);
    return true;
}

namespace {

// Cancel: the snapshot is back; an existing step that still records consistently takes its
// place in the registry again.
template <typename TStep, typename TDialog>
bool RunScrRecordingEditor(TStep& step, TDialog& dialog, CScrRecTableList& tables, bool newStep) {
    // The dialog was constructed before this point, so an existing step's registry entry is
    // already gone when the snapshot is taken.
    step.PushSnapshot();
    const bool ok = dialog.RunModal();
    if (!ok) {
        // The old settings must be back before the check, so that the former name and channels are
        // registered and not the abandoned edits. After OK nothing is added here, because OnApply
        // has already done it.
        step.RestoreSnapshot();
        if (!newStep && step.m_Data.HasSelection() && step.CheckRecTables(tables))
            step.AddRecTables(tables);
    }
    step.PopSnapshot();
    return ok;
}

}  // namespace

bool CScrAnlRecordStart::Edit(QWidget* parent, bool editable, CScrRecTableList& tables,
                              bool newStep) {
    RegisterScrStepTemplates();
    CScrAnlRecordStartEdit dialog(parent, *this, editable, tables, newStep);
    return RunScrRecordingEditor(*this, dialog, tables, newStep);
}

bool CScrAnlStoreRecording::Edit(QWidget* parent, bool editable, CScrRecTableList& tables,
                                 bool newStep) {
    RegisterScrStepTemplates();
    CScrAnlStoreRecordingEdit dialog(parent, *this, editable, tables, newStep);
    return RunScrRecordingEditor(*this, dialog, tables, newStep);
}
