/*
 * Builds the modal dialogs that edit the HLV steps and registers one for each step kind. Most
 * fields write straight into the step, while texts and check boxes work on copies that OnApply
 * stores once the base class has accepted the input. Because the step changes during editing,
 * RunHLVStepDialog calls Restore when the dialog does not end in success; snapshot dialogs go back
 * to the step's pushed snapshot, recording dialogs to their own saved copies. Dialogs of steps
 * that own recording tables also release the step's claim in the shared table list on opening and
 * claim again on apply or restore.
 */
#include "desktop/prep/editors/hlv_step_editors.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "desktop/core/log.h"
#include "desktop/prep/editors/hlv_step_templates.h"
#include "desktop/prep/hlv_steps.h"
#include "desktop/ui/edit_field.h"

namespace {

// Warnings shown by OnApply before it returns false: nothing selected, and a table that
// CheckRecTables does not accept.
constexpr unsigned kHLVMsgNoChannel = 2065;
constexpr unsigned kHLVMsgOtherChannels = 2066;

// Input classes of the text fields.
constexpr int kHLVInputMultiLine = 64;
constexpr int kHLVInputPrintable = 32;
constexpr int kHLVInputPrintableOrEmpty = 0x10020;

// A real field over a formatted value whose limits hold as the user's units show them. Shown in
// kelvin with no decimals, the lowest mantle temperature (20 degrees Celsius) reads 293, which
// taken strictly lies below the limit: the dialog would refuse the step's own default. A value
// inside the limits at display precision is accepted, and storing it clamps it to the limit (the
// rule of formatted values).
class CHLVValueEditField final : public CMMNumericEditField<double> {
public:
    using CMMNumericEditField<double>::CMMNumericEditField;

protected:
    // The strict test comes first; only a value that fails it is compared again, with the value
    // and both limits rounded alike. With a lower limit of 293.15 K and no decimals, 293 fails
    // strictly but passes as 293 <= 293, while 292 is still refused. The second test relies on
    // displayed values rising with the stored ones.
    bool InFormatterRange(double v, double lo, double hi) const override {
        if (CMMNumericEditField<double>::InFormatterRange(v, lo, hi)) return true;
        const TFormatter<double>& f = Formatter();
        const double shown = f.RoundedDisplayValue(v);
        return f.RoundedDisplayValue(lo) <= shown && shown <= f.RoundedDisplayValue(hi);
    }
};

// A real field over a formatted value: limits, decimals and units come from its value class.
template <typename TValue>
CMMNumericEditField<double>* HLVValueField(unsigned id, TValue* value, unsigned label = 0,
                                           unsigned units = 0) {
    return new CHLVValueEditField(id, value, label, units);
}

// Steps hold flags as uint16_t, check fields bind to int16_t. Any non-zero value becomes 1, so a
// stored 5 comes back from HLVStored as 1 after an apply.
int16_t HLVFlag(uint16_t stored) {
    return stored != 0 ? int16_t{1} : int16_t{0};
}

uint16_t HLVStored(int16_t flag) {
    return flag != 0 ? uint16_t{1} : uint16_t{0};
}

// The store step keeps the texts of signals 17, 19 and 18 in this order; the dialog shows them in
// signal order.
CStr& HLVStoreText(CScrHLVStoreRecording& step, unsigned signal) {
    // Signal 17 maps to slot 0, 18 to slot 2 and 19 to slot 1. The signal must be 17, 18 or 19,
    // because signal - 17 indexes the three-entry table directly.
    static constexpr size_t kSlot[3] = {0, 2, 1};
    return step.m_Texts.at(kSlot[signal - 17]);
}

}  // namespace

// ---- snapshot dialogs

CScrHLVSnapshotEditor::CScrHLVSnapshotEditor(QWidget* parent, unsigned templateId,
                                             CScrAnlStep& step, bool editable)
    : CMessageFormDlg(parent, templateId, !editable), m_rSnapshotStep(step) {
    RegisterHLVStepTemplates();
    // Pushed in the base constructor, before a derived dialog can bind a field to the step, so the
    // snapshot holds the step as it was before editing.
    m_rSnapshotStep.PushSnapshot();
}

// Balances the constructor's push whether the edit was kept or undone. The step is held by
// reference and has to outlive the dialog.
CScrHLVSnapshotEditor::~CScrHLVSnapshotEditor() {
    m_rSnapshotStep.PopSnapshot();
}

// Must run while the dialog still exists, since the destructor pops the snapshot. Destroying the
// dialog without this call leaves the fields' changes in the step.
void CScrHLVSnapshotEditor::Restore() {
    if (m_rSnapshotStep.HasSnapshot()) m_rSnapshotStep.RestoreSnapshot();
}

// ---- comment

CScrHLVCommentStepEditor::CScrHLVCommentStepEditor(QWidget* parent, CScrHLVCommentStep& step,
                                                   bool editable)
    : CScrHLVSnapshotEditor(parent, kHLVCommentTemplate, step, editable),
      m_Step(step),
      m_Text(step.m_Text.ToQString()) {}

bool CScrHLVCommentStepEditor::OnInitDialog() {
    AddField(new CMMTextEditField(kHLVCtlCommentText, &m_Text, 0, 0, 0, kHLVInputMultiLine));
    return CMessageFormDlg::OnInitDialog();
}

// The text reaches the step only after the base class has accepted the fields, so a refused apply
// leaves the step's old text in place.
bool CScrHLVCommentStepEditor::OnApply() {
    if (!CMessageFormDlg::OnApply()) return false;
    m_Step.m_Text = CStr::FromQString(m_Text);
    return true;
}

// ---- repeat start

CScrHLVRepeatStartEditor::CScrHLVRepeatStartEditor(QWidget* parent, CScrHLVRepeatStart& step,
                                                   bool editable)
    : CScrHLVSnapshotEditor(parent, kHLVRepeatStartTemplate, step, editable), m_Step(step) {}

bool CScrHLVRepeatStartEditor::OnInitDialog() {
    auto* mode = new CMMRadioField(kHLVCtlRepeatFixed, kHLVCtlRepeatUntilStable, &m_Step.m_uiMode);
    auto* count = HLVValueField(kHLVCtlRepeatCount, &m_Step.m_Count);
    auto* maxCount = HLVValueField(kHLVCtlRepeatMaxCount, &m_Step.m_MaxCount);
    auto* until = new CMMRadioField(kHLVCtlUntilKind0, kHLVCtlUntilKind1, &m_Step.m_uiUntilKind);
    auto* slope = HLVValueField(kHLVCtlRepeatSlope, &m_Step.m_Slope, kHLVCtlRepeatSlopeLabel,
                                kHLVCtlRepeatSlopeUnits);
    auto* interval = HLVValueField(kHLVCtlRepeatInterval, &m_Step.m_Interval,
                                   kHLVCtlRepeatIntervalLabel, kHLVCtlRepeatIntervalUnits);
    auto* points =
        HLVValueField(kHLVCtlRepeatPoints, &m_Step.m_StablePoints, kHLVCtlRepeatPointsLabel);
    for (CMMField* f :
         std::initializer_list<CMMField*>{mode, count, maxCount, until, slope, interval, points})
        AddField(f);
    // The fixed mode opens only the count; the until-stable mode opens the other five fields. The
    // choice of until kind is itself one of those five and switches no field here.
    mode->EnableWhenSelected(count, kHLVCtlRepeatFixed);
    for (CMMField* f : std::initializer_list<CMMField*>{maxCount, until, slope, interval, points})
        mode->EnableWhenSelected(f, kHLVCtlRepeatUntilStable);
    // Called last, here and in the other dialogs, so that all fields and enable rules are in place
    // when the base class initialises.
    return CMessageFormDlg::OnInitDialog();
}

// ---- servo

CScrHLVSetServoEditor::CScrHLVSetServoEditor(QWidget* parent, CScrHLVSetServo& step, bool editable)
    : CScrHLVSnapshotEditor(parent, kHLVSetServoTemplate, step, editable),
      m_Step(step),
      m_iRateAndTime(HLVFlag(step.m_uiRateAndTime)) {}

bool CScrHLVSetServoEditor::OnInitDialog() {
    auto* mode = new CMMRadioField(kHLVCtlServoControl, kHLVCtlServoOff, &m_Step.m_uiMode);
    auto* target = HLVValueField(kHLVCtlServoTarget, &m_Step.m_Target, kHLVCtlServoTargetLabel,
                                 kHLVCtlServoTargetUnits);
    auto* rateAndTime = new CMMCheckField(kHLVCtlServoRateAndTime, &m_iRateAndTime);
    auto* rate = HLVValueField(kHLVCtlServoRate, &m_Step.m_Rate, kHLVCtlServoRateLabel,
                               kHLVCtlServoRateUnits);
    auto* time = HLVValueField(kHLVCtlServoTime, &m_Step.m_Time, kHLVCtlServoTimeLabel,
                               kHLVCtlServoTimeUnits);
    for (CMMField* f : std::initializer_list<CMMField*>{mode, target, rateAndTime, rate, time})
        AddField(f);
    mode->EnableWhenSelected(target, kHLVCtlServoControl);
    mode->EnableWhenSelected(rateAndTime, kHLVCtlServoControl);
    // Rate and time depend on two controls, so one condition reads both the mode and the check
    // box's copy. It is attached to both controls so that a change of either is followed. It reads
    // m_iRateAndTime, not the step's flag, which stays old until OnApply.
    m_pControlled = std::make_shared<SEnableIfControlled>(&m_Step.m_uiMode, &m_iRateAndTime);
    for (CMMField* f : std::initializer_list<CMMField*>{rate, time}) {
        mode->AddEnableRule(f, m_pControlled);
        rateAndTime->AddEnableRule(f, m_pControlled);
    }
    return CMessageFormDlg::OnInitDialog();
}

bool CScrHLVSetServoEditor::OnApply() {
    if (!CMessageFormDlg::OnApply()) return false;
    m_Step.m_uiRateAndTime = HLVStored(m_iRateAndTime);
    return true;
}

// ---- set temperature

CScrHLVSetTemperatureEditor::CScrHLVSetTemperatureEditor(QWidget* parent,
                                                         CScrHLVSetTemperature& step, bool editable)
    : CScrHLVSnapshotEditor(parent, kHLVSetTemperatureTemplate, step, editable),
      m_Step(step),
      m_iOption(HLVFlag(step.m_uiOption)) {
    // Only the flags need copies; ramp rates and set temperatures are bound to the step itself and
    // are undone through the snapshot.
    for (size_t k = 0; k < 6; ++k) {
        m_Included[k] = HLVFlag(step.m_Included[k]);
        m_HeaterOn[k] = HLVFlag(step.m_HeaterOn[k]);
    }
}

bool CScrHLVSetTemperatureEditor::OnInitDialog() {
    // Control ids are computed as first id plus k, so each group of six, labels and units
    // included, must be numbered consecutively in the template.
    for (unsigned k = 0; k < 6; ++k) {
        auto* included = new CMMCheckField(kHLVCtlMantleIncluded + k, &m_Included[k]);
        auto* heaterOn = new CMMCheckField(kHLVCtlHeaterOn + k, &m_HeaterOn[k]);
        auto* ramp = HLVValueField(kHLVCtlRamp + k, &m_Step.m_RampRate[k], kHLVCtlRampLabel + k,
                                   kHLVCtlRampUnits + k);
        auto* temperature = HLVValueField(kHLVCtlSetTemp + k, &m_Step.m_SetTemperature[k],
                                          kHLVCtlSetTempLabel + k, kHLVCtlSetTempUnits + k);
        for (CMMField* f : std::initializer_list<CMMField*>{included, heaterOn, ramp, temperature})
            AddField(f);
        // The condition keeps the addresses of the dialog's flag copies, which are members and
        // therefore stay put while the fields exist. Both boxes carry the rule, since either can
        // change the outcome.
        auto both = std::make_shared<SEnableIfBothChecked>(&m_Included[k], &m_HeaterOn[k]);
        m_BothChecked.push_back(both);
        for (CMMCheckField* box : {included, heaterOn}) {
            box->AddEnableRule(ramp, both);
            box->AddEnableRule(temperature, both);
        }
    }
    AddField(new CMMCheckField(kHLVCtlTempOption, &m_iOption));
    auto* all = new CMMButtonField(kHLVCtlIncludeAll);
    auto* none = new CMMButtonField(kHLVCtlIncludeNone);
    auto* heatersOff = new CMMButtonField(kHLVCtlIncludeAllHeatersOff);
    AddField(all);
    AddField(none);
    AddField(heatersOff);
    all->Subscribe(kEvClicked, this, &CScrHLVSetTemperatureEditor::OnIncludeAll);
    none->Subscribe(kEvClicked, this, &CScrHLVSetTemperatureEditor::OnIncludeNone);
    heatersOff->Subscribe(kEvClicked, this, &CScrHLVSetTemperatureEditor::OnIncludeAllHeatersOff);
    return CMessageFormDlg::OnInitDialog();
}

// A null heaterOn leaves the heater flags as they are. Only the dialog's copies change here, and
// RefreshFields brings them to the controls; the step's flags follow in OnApply, so cancelling
// discards the button's effect.
void CScrHLVSetTemperatureEditor::SetAll(int16_t included, const int16_t* heaterOn) {
    m_Included.fill(included);
    if (heaterOn) m_HeaterOn.fill(*heaterOn);
    RefreshFields();
}

int CScrHLVSetTemperatureEditor::OnIncludeAll(zEvent*) {
    SetAll(1, nullptr);
    return 1;
}

// Heater flags are kept, so including a mantle again brings back its earlier heater setting.
int CScrHLVSetTemperatureEditor::OnIncludeNone(zEvent*) {
    SetAll(0, nullptr);
    return 1;
}

int CScrHLVSetTemperatureEditor::OnIncludeAllHeatersOff(zEvent*) {
    const int16_t off = 0;
    SetAll(1, &off);
    return 1;
}

bool CScrHLVSetTemperatureEditor::OnApply() {
    if (!CMessageFormDlg::OnApply()) return false;
    m_Step.m_uiOption = HLVStored(m_iOption);
    for (size_t k = 0; k < 6; ++k) {
        m_Step.m_Included[k] = HLVStored(m_Included[k]);
        m_Step.m_HeaterOn[k] = HLVStored(m_HeaterOn[k]);
    }
    return true;
}

// ---- outgas/leak measurement

CScrHLVMeasureOutgasLeakBaseEditor::CScrHLVMeasureOutgasLeakBaseEditor(
    QWidget* parent, CScrHLVMeasureOutgasLeakBase& step, bool editable)
    : CScrHLVSnapshotEditor(parent, kHLVOutgasLeakTemplate, step, editable),
      m_Step(step),
      m_Name(step.m_TableName.ToQString()),
      m_iOption(HLVFlag(step.m_uiOption)),
      m_iSignal(HLVFlag(step.m_uiSignal)) {}

bool CScrHLVMeasureOutgasLeakBaseEditor::OnInitDialog() {
    AddField(new CMMTextEditField(kHLVCtlTableName, &m_Name, 0, 0, 0, kHLVInputMultiLine));
    AddField(new CMMCheckField(kHLVCtlOutgasOption, &m_iOption));
    AddField(new CMMCheckField(kHLVCtlOutgasSignal, &m_iSignal));
    AddField(HLVValueField(kHLVCtlOutgasDuration, &m_Step.m_Duration));
    return CMessageFormDlg::OnInitDialog();
}

bool CScrHLVMeasureOutgasLeakBaseEditor::OnApply() {
    if (!CMessageFormDlg::OnApply()) return false;
    m_Step.m_TableName = CStr::FromQString(m_Name);
    m_Step.m_uiOption = HLVStored(m_iOption);
    m_Step.m_uiSignal = HLVStored(m_iSignal);
    return true;
}

CScrHLVMeasureOutgasLeakEditor::CScrHLVMeasureOutgasLeakEditor(QWidget* parent,
                                                               CScrHLVMeasureOutgasLeak& step,
                                                               bool editable,
                                                               CScrRecTableList& tables,
                                                               bool newStep)
    : CScrHLVMeasureOutgasLeakBaseEditor(parent, step, editable),
      m_Outgas(step),
      m_rTables(tables),
      m_fNew(newStep) {
    // A step already in the method has its table in the list. Its claim is taken out while the
    // dialog is open, or CheckRecTables would count the step against itself. A new step has no
    // claim to release.
    if (!m_fNew) m_Outgas.ReleaseRecTables(m_rTables);
}

bool CScrHLVMeasureOutgasLeakEditor::OnApply() {
    if (!CScrHLVMeasureOutgasLeakBaseEditor::OnApply()) return false;
    // The check works on the step, so the base OnApply must have stored the new name and flags
    // first. On refusal the step keeps those new values but nothing has been added to the list, so
    // the user can correct the input and apply again, or cancel and have Restore undo it.
    if (!m_Outgas.CheckRecTables(m_rTables)) {
        CLogMessage().ShowWarningId(kHLVMsgOtherChannels, GetWnd());
        return false;
    }
    m_Outgas.AddRecTables(m_rTables);
    return true;
}

// The step goes back to its snapshot first, so that the claim is made with the old table name; in
// the reverse order the edited name would enter the list. A new step had no claim and gets none.
void CScrHLVMeasureOutgasLeakEditor::Restore() {
    CScrHLVMeasureOutgasLeakBaseEditor::Restore();
    if (!m_fNew) m_Outgas.AddRecTables(m_rTables);
}

// ---- wait

int CScrHLVWaitEditor::SEnableIfWaitType::Evaluate() {
    // Zero means that the condition holds. With the list {4, 6}, wait type 4 gives 0 and wait type
    // 5 gives 1.
    return std::find(m_Types.begin(), m_Types.end(), *m_pType) != m_Types.end() ? 0 : 1;
}

CScrHLVWaitEditor::CScrHLVWaitEditor(QWidget* parent, CScrHLVWait& step, bool editable)
    : CScrHLVSnapshotEditor(parent, kHLVWaitTemplate, step, editable),
      m_Step(step),
      m_Prompt(step.m_Prompt.ToQString()) {}

bool CScrHLVWaitEditor::OnInitDialog() {
    CScrHLVWait& s = m_Step;
    // Eleven buttons stand for wait types 0 to 10. The stored type is the button's offset from the
    // first id: the rules below add the type to that id, while the shared conditions compare
    // m_uiType with the same numbers.
    auto* type = new CMMRadioField(kHLVCtlWaitType, kHLVCtlWaitType + 10, &s.m_uiType);
    AddField(type);
    const auto add = [this](CMMField* f) {
        AddField(f);
        return f;
    };
    const auto when = [type](CMMField* f, unsigned waitType) {
        type->EnableWhenSelected(f, kHLVCtlWaitType + waitType);
    };
    when(add(HLVValueField(kHLVCtlWaitMinutes, &s.m_Minutes, kHLVCtlWaitMinutesLabel)), 0);
    when(add(HLVValueField(kHLVCtlWaitSeconds, &s.m_Seconds, kHLVCtlWaitSecondsLabel)), 1);
    when(add(new CMMTextEditField(kHLVCtlWaitPrompt, &m_Prompt, 0, 0, 0, kHLVInputMultiLine)), 2);
    when(
        add(new CMMRadioField(kHLVCtlWaitDirection1, kHLVCtlWaitDirection1 + 1, &s.m_uiDirection1)),
        3);
    when(add(HLVValueField(kHLVCtlWaitPressure1, &s.m_Pressure1, 0, kHLVCtlWaitPressure1Units)), 3);
    when(
        add(new CMMRadioField(kHLVCtlWaitDirection2, kHLVCtlWaitDirection2 + 1, &s.m_uiDirection2)),
        5);
    // Wait type 5 opens this pressure, its direction and its hold time, plus the signal choice
    // shared with types 3, 4 and 6.
    when(add(HLVValueField(kHLVCtlWaitPressure2, &s.m_Pressure2, kHLVCtlWaitPressure2Label,
                           kHLVCtlWaitPressure2Units)),
         5);
    when(add(HLVValueField(kHLVCtlWaitPressureHold, &s.m_PressureHold,
                           kHLVCtlWaitPressureHoldLabel)),
         5);
    when(add(HLVValueField(kHLVCtlWaitSlopeHold, &s.m_SlopeHold, kHLVCtlWaitSlopeHoldLabel)), 6);
    when(add(HLVValueField(kHLVCtlWaitTemp1, &s.m_Temperature1, kHLVCtlWaitTemp1Label)), 7);
    when(add(HLVValueField(kHLVCtlWaitTemp2, &s.m_Temperature2, kHLVCtlWaitTemp2Label)), 9);
    when(add(HLVValueField(kHLVCtlWaitTempHold, &s.m_TemperatureHold, kHLVCtlWaitTempHoldLabel,
                           kHLVCtlWaitTempHoldUnits)),
         9);
    when(add(HLVValueField(kHLVCtlWaitTempSlopeHold, &s.m_TemperatureSlopeHold,
                           kHLVCtlWaitTempSlopeHoldLabel)),
         10);
    // The fields that several wait types share follow a list of types each.
    const auto whenAny = [this, type, &s](CMMField* f, std::vector<uint16_t> types) {
        // The condition points at the step's own m_uiType, so it sees the current choice each time
        // it is evaluated, and m_Conditions keeps it for the dialog's lifetime. Type 6, for
        // example, opens the signal and the slope through these lists and the slope hold through
        // its single rule above.
        auto condition = std::make_shared<SEnableIfWaitType>(&s.m_uiType, std::move(types));
        m_Conditions.push_back(condition);
        type->AddEnableRule(f, condition);
    };
    whenAny(add(new CMMRadioField(kHLVCtlWaitSignal, kHLVCtlWaitSignal + 1, &s.m_uiSignal)),
            {3, 4, 5, 6});
    whenAny(add(HLVValueField(kHLVCtlWaitSlope, &s.m_PressureSlope, kHLVCtlWaitSlopeLabel,
                              kHLVCtlWaitSlopeUnits)),
            {4, 6});
    whenAny(add(HLVValueField(kHLVCtlWaitMantle, &s.m_Mantle, kHLVCtlWaitMantleLabel,
                              kHLVCtlWaitMantleUnits)),
            {7, 8, 9, 10});
    whenAny(add(HLVValueField(kHLVCtlWaitTempSlope, &s.m_TemperatureSlope,
                              kHLVCtlWaitTempSlopeLabel, kHLVCtlWaitTempSlopeUnits)),
            {8, 10});
    return CMessageFormDlg::OnInitDialog();
}

bool CScrHLVWaitEditor::OnApply() {
    if (!CMessageFormDlg::OnApply()) return false;
    // Stored whatever the wait type, so a prompt survives a change to another type.
    m_Step.m_Prompt = CStr::FromQString(m_Prompt);
    return true;
}

// ---- recording steps

CScrHLVRecordingEditBase::CScrHLVRecordingEditBase(QWidget* parent, unsigned templateId,
                                                   CScrAnlStep& step, CScrAnlRecordData& data,
                                                   bool editable, CScrRecTableList& tables,
                                                   bool newStep)
    : CMessageFormDlg(parent, templateId, !editable),
      m_rStep(step),
      m_rData(data),
      m_SavedData(data),
      m_rTables(tables),
      m_fNew(newStep),
      m_Name(data.GetName().ToQString()) {
    // These dialogs take no step snapshot; m_SavedData, copied before any field is bound, is what
    // cancelling goes back to. The same copy releases the old claim here and makes it again in
    // Restore.
    RegisterHLVStepTemplates();
    // The step's own use of its table must not count against a name or channels it is given.
    if (!m_fNew) m_SavedData.ReleaseRecTables(m_rTables);
}

void CScrHLVRecordingEditBase::AddNameAndChannels() {
    AddField(new CMMTextEditField(kHLVCtlTableName, &m_Name, 0, 0, 0, kHLVInputPrintable));
    // Channels 0 to 10 use consecutive control ids. The boxes edit the step's data directly, so
    // channel choices need no copying in OnApply.
    for (unsigned c = 0; c <= 10; ++c) m_rData.AddCheckField(*this, kHLVCtlFirstChannel + c, c);
    auto* clear = new CMMButtonField(kHLVCtlClearChannels);
    AddField(clear);
    clear->Subscribe(kEvClicked, this, &CScrHLVRecordingEditBase::OnClearChannels);
}

int CScrHLVRecordingEditBase::OnClearChannels(zEvent*) {
    // The loop follows the data's own channel count rather than the eleven boxes added above, and
    // the refresh then shows the cleared selection.
    for (uint32_t c = 0; c < m_rData.GetChannelCount(); ++c) m_rData.Select(c, false);
    RefreshFields();
    return 1;
}

bool CScrHLVRecordingEditBase::OnApply() {
    if (!CMessageFormDlg::OnApply()) return false;
    // The name has to be in the data before CheckRecTables examines it. A refusal below therefore
    // leaves the new name and channels in the step until they are corrected or Restore runs.
    m_rData.SetName(CStr::FromQString(m_Name));
    if (!m_rData.HasSelection()) {
        CLogMessage().ShowWarningId(kHLVMsgNoChannel, GetWnd());
        return false;
    }
    if (!m_rData.CheckRecTables(m_rTables)) {
        CLogMessage().ShowWarningId(kHLVMsgOtherChannels, GetWnd());
        return false;
    }
    // Claimed only after both checks, so a refused apply leaves no entry behind and can be
    // repeated.
    m_rData.AddRecTables(m_rTables);
    return true;
}

// The old claim is made from the saved copy, so it does not matter what name or channels the live
// data holds by now.
void CScrHLVRecordingEditBase::Restore() {
    if (!m_fNew) m_SavedData.AddRecTables(m_rTables);
    m_rData = m_SavedData;
}

CScrHLVRecordStartEdit::CScrHLVRecordStartEdit(QWidget* parent, CScrHLVRecordStart& step,
                                               bool editable, CScrRecTableList& tables,
                                               bool newStep)
    : CScrHLVRecordingEditBase(parent, kHLVRecordStartTemplate, step, step.m_Data, editable, tables,
                               newStep),
      m_Step(step),
      m_dSavedInterval(step.m_dInterval) {}

bool CScrHLVRecordStartEdit::OnInitDialog() {
    AddNameAndChannels();
    // The lower limit of 0.01 keeps a zero interval out. The interval lies outside m_Data, which
    // is why this dialog saves and restores it separately.
    AddField(new CMMNumericEditField<double>(kHLVCtlRecordInterval, &m_Step.m_dInterval, 0, 0,
                                             FixedFormat(6, 2), 0.01, 999.99));
    return CMessageFormDlg::OnInitDialog();
}

void CScrHLVRecordStartEdit::Restore() {
    CScrHLVRecordingEditBase::Restore();
    m_Step.m_dInterval = m_dSavedInterval;
}

CScrHLVStoreRecordingEdit::CScrHLVStoreRecordingEdit(QWidget* parent, CScrHLVStoreRecording& step,
                                                     bool editable, CScrRecTableList& tables,
                                                     bool newStep)
    : CScrHLVRecordingEditBase(parent, kHLVStoreRecordingTemplate, step, step.m_Data, editable,
                               tables, newStep),
      m_Step(step) {
    for (unsigned i = 0; i < 3; ++i) {
        // Each text is held twice: m_SavedTexts for undoing, m_Texts for the edit field. Index 1
        // is signal 18, which HLVStoreText fetches from slot 2.
        m_SavedTexts[i] = HLVStoreText(step, 17 + i);
        m_Texts[i] = m_SavedTexts[i].ToQString();
    }
}

bool CScrHLVStoreRecordingEdit::OnInitDialog() {
    AddNameAndChannels();
    const unsigned labels[3] = {kHLVCtlText17Label, kHLVCtlText18Label, kHLVCtlText19Label};
    for (unsigned i = 0; i < 3; ++i) {
        CMMCheckField* box = m_rData.AddCheckField(*this, kHLVCtlChannel17 + i, 17 + i);
        auto* text = new CMMTextEditField(kHLVCtlText17 + i, &m_Texts[i], 0, labels[i], 0,
                                          kHLVInputPrintableOrEmpty);
        AddField(text);
        // Without a check box for the signal, the text field is still added but has no enable
        // rule.
        if (box) box->EnableWhenChecked(text);
    }
    return CMessageFormDlg::OnInitDialog();
}

// By the time the texts are stored, the base class has accepted the data and claimed the table.
// Texts of unselected signals are stored as well.
bool CScrHLVStoreRecordingEdit::OnApply() {
    if (!CScrHLVRecordingEditBase::OnApply()) return false;
    for (unsigned i = 0; i < 3; ++i) HLVStoreText(m_Step, 17 + i) = CStr::FromQString(m_Texts[i]);
    return true;
}

void CScrHLVStoreRecordingEdit::Restore() {
    CScrHLVRecordingEditBase::Restore();
    for (unsigned i = 0; i < 3; ++i) HLVStoreText(m_Step, 17 + i) = m_SavedTexts[i];
}

// ---- the steps' hook

namespace {

template <typename TDialog, typename... TArgs>
bool RunHLVStepDialog(TArgs&&... args) {
    // The dialog lives on the stack, so Restore runs before its destructor pops the snapshot. A
    // view-only dialog that returns false takes the same path, which gives an existing step back
    // the table claim its constructor released.
    TDialog dialog(std::forward<TArgs>(args)...);
    const bool ok = dialog.RunModal();
    if (!ok) dialog.Restore();
    return ok;
}

// A step of another class under the kind (never one of the library's) is not edited.
template <typename TDialog, typename TStep>
void SetHLVSnapshotEditor(uint16_t kind) {
    SetHLVStepEditor(
        kind, [](CScrAnlStep& step, QWidget* parent, bool editable, CScrRecTableList&, bool) {
            // A step of the wrong class gives a null pointer; the editor then answers false
            // without opening a dialog or touching the step. The table list and new-step flag go
            // unused because these dialogs take neither.
            auto* s = dynamic_cast<TStep*>(&step);
            return s != nullptr && RunHLVStepDialog<TDialog>(parent, *s, editable);
        });
}

// Differs from the snapshot variant in passing on the table list and the new-step flag, which the
// constructors need to decide whether to release a claim.
template <typename TDialog, typename TStep>
void SetHLVRecordingEditor(uint16_t kind) {
    SetHLVStepEditor(kind, [](CScrAnlStep& step, QWidget* parent, bool editable,
                              CScrRecTableList& tables, bool newStep) {
        auto* s = dynamic_cast<TStep*>(&step);
        return s != nullptr && RunHLVStepDialog<TDialog>(parent, *s, editable, tables, newStep);
    });
}

}  // namespace

// Each line ties a kind to a dialog and a step class. The class must be the one the kind really
// has, or the cast fails and the step cannot be edited.
void RegisterHLVStepEditors() {
    RegisterHLVStepTemplates();
    SetHLVSnapshotEditor<CScrHLVCommentStepEditor, CScrHLVCommentStep>(kHLVComment);
    SetHLVSnapshotEditor<CScrHLVRepeatStartEditor, CScrHLVRepeatStart>(kHLVRepeatStart);
    SetHLVSnapshotEditor<CScrHLVSetServoEditor, CScrHLVSetServo>(kHLVSetServo);
    SetHLVSnapshotEditor<CScrHLVSetTemperatureEditor, CScrHLVSetTemperature>(kHLVSetTemperature);
    SetHLVSnapshotEditor<CScrHLVWaitEditor, CScrHLVWait>(kHLVWait);
    // Undone by snapshot like the dialogs above, but registered as a recording editor because it
    // also claims tables.
    SetHLVRecordingEditor<CScrHLVMeasureOutgasLeakEditor, CScrHLVMeasureOutgasLeak>(
        kHLVMeasureOutgasLeak);
    SetHLVRecordingEditor<CScrHLVRecordStartEdit, CScrHLVRecordStart>(kHLVRecordStart);
    SetHLVRecordingEditor<CScrHLVStoreRecordingEdit, CScrHLVStoreRecording>(kHLVStoreRecording);
}
