// The degas unit's snapshot dialogs (comment, repeat start, servo, set temperature, outgas/leak,
// wait): each opens on its step through the step's Edit, shows its values, writes what was edited
// on OK, leaves the step byte for byte on Cancel, refuses a value outside its limits and only
// shows the step when it is opened read-only.
#include <QAbstractButton>
#include <QLineEdit>
#include <QStatusBar>
#include <functional>
#include <memory>
#include <set>

#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/prep/editors/hlv_step_templates.h"
#include "desktop/prep/editors/tests/hlv_editors_test_util.h"
#include "desktop/prep/hlv_set_valves.h"
#include "desktop/prep/hlv_steps.h"
#include "desktop/scripts/scr_library.h"
#include "desktop/ui/ui_env.h"

namespace {

// Each row pairs a factory with three callbacks, so the same step can go through the OK, Cancel
// and read-only tests. The shows callback checks the values that make set or the constructor left.
// The edited callback checks the step after edit and OK.
struct SHLVDialogCase {
    const char* name;
    // The base class pointer lets one table hold different step classes. Each test calls the
    // factory again, so edits made in one test cannot reach the next.
    std::function<std::unique_ptr<CScrAnlStep>()> make;
    // What the dialog shows of the step when it opens.
    std::function<void(QWidget*)> shows;
    // The user's edits.
    std::function<void(QWidget*)> edit;
    // The step after OK.
    std::function<void(const CScrAnlStep&)> edited;
};

// The cast is to a reference, so a step of another class ends in std::bad_cast instead of being
// read as the wrong type.
template <typename T>
const T& HLVAs(const CScrAnlStep& step) {
    return dynamic_cast<const T&>(step);
}

// The edit callbacks contain no expectations of their own, because the read-only test runs them
// too, on a dialog that must not take the edits. Where a field depends on a button, the button is
// clicked before the field is typed into.
std::vector<SHLVDialogCase> HLVDialogCases() {
    return {
        {"comment",
         [] {
             auto s = std::make_unique<CScrHLVCommentStep>();
             s->m_Text = CStr(u"REM degas first");
             return s;
         },
         [](QWidget* w) { EXPECT_EQ(HLVEdit(w, kHLVCtlCommentText)->text(), "REM degas first"); },
         [](QWidget* w) { HLVType(w, kHLVCtlCommentText, "REM then evacuate"); },
         [](const CScrAnlStep& s) {
             EXPECT_EQ(HLVAs<CScrHLVCommentStep>(s).m_Text.ToUtf8(), "REM then evacuate");
         }},
        {"repeat start",
         [] {
             auto s = std::make_unique<CScrHLVRepeatStart>();
             // The count 4 is checked twice: as shown on opening, and again after the mode has
             // been switched, where it must have survived untouched.
             s->m_Count.SetValue(4);
             return s;
         },
         [](QWidget* w) {
             EXPECT_TRUE(HLVButton(w, kHLVCtlRepeatFixed)->isChecked());
             EXPECT_EQ(HLVEdit(w, kHLVCtlRepeatCount)->text(), "4");
             // The factory does not set the points, so 11 is the step's own default. It is also
             // the lowest value the field accepts, as the limits test below shows with 10.
             EXPECT_EQ(HLVEdit(w, kHLVCtlRepeatPoints)->text(), "11");
         },
         [](QWidget* w) {
             // The until-stable mode comes first because the fields typed into next belong to it.
             HLVButton(w, kHLVCtlRepeatUntilStable)->click();
             HLVType(w, kHLVCtlRepeatMaxCount, "7");
             HLVButton(w, kHLVCtlUntilKind1)->click();
             HLVType(w, kHLVCtlRepeatPoints, "20");
         },
         [](const CScrAnlStep& s) {
             const auto& r = HLVAs<CScrHLVRepeatStart>(s);
             EXPECT_EQ(r.m_uiMode, 1);
             EXPECT_EQ(r.m_MaxCount.GetValue(), 7.0);
             EXPECT_EQ(r.m_uiUntilKind, 1);
             EXPECT_EQ(r.m_StablePoints.GetValue(), 20.0);
             EXPECT_EQ(r.m_Count.GetValue(), 4.0) << "the fixed count stays";
         }},
        {"servo", [] { return std::make_unique<CScrHLVSetServo>(); },
         [](QWidget* w) {
             EXPECT_TRUE(HLVButton(w, kHLVCtlServoControl)->isChecked());
             // Nothing is set in this factory, so the check covers the constructor's defaults as
             // well as the three decimals of the field.
             EXPECT_EQ(HLVEdit(w, kHLVCtlServoTarget)->text(), "760.000");
             EXPECT_FALSE(HLVButton(w, kHLVCtlServoRateAndTime)->isChecked());
         },
         [](QWidget* w) {
             HLVType(w, kHLVCtlServoTarget, "125.5");
             // Rate and time are enabled only while this box is checked, so it is clicked before
             // they are typed into.
             HLVButton(w, kHLVCtlServoRateAndTime)->click();
             HLVType(w, kHLVCtlServoRate, "12.5");
             HLVType(w, kHLVCtlServoTime, "3.25");
         },
         [](const CScrAnlStep& s) {
             const auto& v = HLVAs<CScrHLVSetServo>(s);
             EXPECT_EQ(v.m_Target.GetValue(), 125.5);
             EXPECT_EQ(v.m_uiRateAndTime, 1);
             EXPECT_EQ(v.m_Rate.GetValue(), 12.5);
             EXPECT_EQ(v.m_Time.GetValue(), 3.25);
         }},
        {"set temperature",
         [] {
             auto s = std::make_unique<CScrHLVSetTemperature>();
             // Only mantle 5 is included, so the checks on mantle 0 would notice a dialog that
             // mixed up the mantles. The control for mantle k has the base id plus k.
             s->m_Included[5] = 1;
             s->m_HeaterOn[5] = 1;
             s->m_SetTemperature[5].SetValue(300);
             return s;
         },
         [](QWidget* w) {
             EXPECT_TRUE(HLVButton(w, kHLVCtlMantleIncluded + 5)->isChecked());
             EXPECT_FALSE(HLVButton(w, kHLVCtlMantleIncluded + 0)->isChecked());
             EXPECT_EQ(HLVEdit(w, kHLVCtlSetTemp + 5)->text(), "300");
         },
         [](QWidget* w) {
             // A set temperature can be edited only while its mantle is included and its heater is
             // on, so both boxes are clicked before 250 is typed.
             HLVButton(w, kHLVCtlMantleIncluded + 0)->click();
             HLVButton(w, kHLVCtlHeaterOn + 0)->click();
             HLVType(w, kHLVCtlSetTemp + 0, "250");
             // This click turns the heater of mantle 5 off again. Its 300 degrees must stay
             // stored, although the field is then disabled.
             HLVButton(w, kHLVCtlHeaterOn + 5)->click();
             HLVButton(w, kHLVCtlTempOption)->click();
         },
         [](const CScrAnlStep& s) {
             const auto& t = HLVAs<CScrHLVSetTemperature>(s);
             EXPECT_EQ(t.m_Included[0], 1);
             EXPECT_EQ(t.m_HeaterOn[0], 1);
             EXPECT_EQ(t.m_SetTemperature[0].GetValue(), 250.0);
             EXPECT_EQ(t.m_HeaterOn[5], 0);
             EXPECT_EQ(t.m_SetTemperature[5].GetValue(), 300.0);
             EXPECT_EQ(t.m_uiOption, 1);
         }},
        {"outgas/leak", [] { return std::make_unique<CScrHLVMeasureOutgasLeak>(); },
         [](QWidget* w) {
             EXPECT_EQ(HLVEdit(w, kHLVCtlTableName)->text(), "Outgas Data");
             // The duration 180 is the constructor's default; the 600 typed later lies inside the
             // accepted range of 60 to 99,999.
             EXPECT_EQ(HLVEdit(w, kHLVCtlOutgasDuration)->text(), "180");
             EXPECT_FALSE(HLVButton(w, kHLVCtlOutgasSignal)->isChecked());
         },
         [](QWidget* w) {
             HLVType(w, kHLVCtlTableName, "Leak rate");
             HLVButton(w, kHLVCtlOutgasOption)->click();
             HLVButton(w, kHLVCtlOutgasSignal)->click();
             HLVType(w, kHLVCtlOutgasDuration, "600");
         },
         [](const CScrAnlStep& s) {
             const auto& o = HLVAs<CScrHLVMeasureOutgasLeak>(s);
             EXPECT_EQ(o.m_TableName.ToUtf8(), "Leak rate");
             EXPECT_EQ(o.m_uiOption, 1);
             EXPECT_EQ(o.m_uiSignal, 1);
             EXPECT_EQ(o.m_Duration.GetValue(), 600.0);
         }},
        {"wait", [] { return std::make_unique<CScrHLVWait>(); },
         [](QWidget* w) {
             EXPECT_TRUE(HLVButton(w, kHLVCtlWaitType + 0)->isChecked());
             EXPECT_EQ(HLVEdit(w, kHLVCtlWaitMinutes)->text(), "1.00");
             EXPECT_EQ(HLVEdit(w, kHLVCtlWaitPrompt)->text(), "Prompt");
         },
         [](QWidget* w) {
             // The wait type decides which fields are enabled, so it is chosen before the values
             // that go with it.
             HLVButton(w, kHLVCtlWaitType + 9)->click();
             HLVType(w, kHLVCtlWaitTemp2, "150");
             HLVType(w, kHLVCtlWaitTempHold, "2.5");
             HLVType(w, kHLVCtlWaitMantle, "3");
         },
         [](const CScrAnlStep& s) {
             const auto& t = HLVAs<CScrHLVWait>(s);
             EXPECT_EQ(t.m_uiType, 9);
             EXPECT_EQ(t.m_Temperature2.GetValue(), 150.0);
             EXPECT_EQ(t.m_TemperatureHold.GetValue(), 2.5);
             EXPECT_EQ(t.m_Mantle.GetValue(), 3.0);
             // The prompt is not edited here, so its default must come through OK unchanged.
             EXPECT_EQ(t.m_Prompt.ToUtf8(), "Prompt");
         }},
    };
}

using HLVStepDialogs = HLVEditorsTest;

// The callback is registered before Edit is called, because Edit does not return until the dialog
// has been closed from inside the callback. The second argument of Edit makes the dialog editable;
// the read-only test passes false there.
TEST_F(HLVStepDialogs, OkWritesTheEditedValuesBack) {
    for (const SHLVDialogCase& c : HLVDialogCases()) {
        SCOPED_TRACE(c.name);
        auto step = c.make();
        bool closed = false;
        HLVOnOpenDialog([&](QWidget* w) {
            c.shows(w);
            c.edit(w);
            HLVButton(w, IDOK)->click();
            // Visibility is read inside the callback, while the dialog is sure to exist. Since
            // closed starts as false, the later check also proves that the callback ran.
            closed = !w->isVisible();
        });
        EXPECT_TRUE(step->Edit(nullptr, true, tables, false));
        EXPECT_TRUE(closed);
        c.edited(*step);
        EXPECT_EQ(step->GetSnapshotCount(), 0u) << "the dialog drops its snapshot";
        EXPECT_TRUE(Warnings().empty());
    }
}

// The comparison is on the step's bytes and not on chosen fields, so a change to a field that no
// row names would show up as well.
TEST_F(HLVStepDialogs, CancelLeavesTheStepByteForByte) {
    for (const SHLVDialogCase& c : HLVDialogCases()) {
        SCOPED_TRACE(c.name);
        auto step = c.make();
        const auto before = HLVBytes(*step);
        HLVOnOpenDialog([&](QWidget* w) {
            c.edit(w);
            HLVButton(w, IDCANCEL)->click();
        });
        // Cancel makes Edit return false, and the snapshot taken for the dialog must be gone here
        // too, just as after OK.
        EXPECT_FALSE(step->Edit(nullptr, true, tables, false));
        EXPECT_EQ(HLVBytes(*step), before);
        EXPECT_EQ(step->GetSnapshotCount(), 0u);
    }
}

// The step must be shown as usual, but neither the edits nor a click on OK may have an effect. The
// bytes taken before opening prove it for the whole step.
TEST_F(HLVStepDialogs, AReadOnlyDialogShowsTheStepButCannotConfirm) {
    for (const SHLVDialogCase& c : HLVDialogCases()) {
        SCOPED_TRACE(c.name);
        auto step = c.make();
        const auto before = HLVBytes(*step);
        HLVOnOpenDialog([&](QWidget* w) {
            c.shows(w);
            EXPECT_FALSE(HLVButton(w, IDOK)->isEnabled());
            c.edit(w);
            // Qt ignores click() on a disabled button, so the dialog stays visible and Cancel is
            // needed to let Edit return.
            HLVButton(w, IDOK)->click();
            EXPECT_TRUE(w->isVisible());
            HLVButton(w, IDCANCEL)->click();
        });
        EXPECT_FALSE(step->Edit(nullptr, false, tables, false));
        EXPECT_EQ(HLVBytes(*step), before);
    }
}

// A value outside its field's limits keeps the dialog open with the field's range message.
TEST_F(HLVStepDialogs, AValueOutsideItsLimitsIsRefused) {
    // The texts lo and hi are the limits as the range message prints them, with the field's
    // decimals and thousands separators, such as "1,000.000" for the servo target.
    struct SCase {
        const char* name;
        std::function<std::unique_ptr<CScrAnlStep>()> make;
        std::function<void(QWidget*)> prepare;  // makes the field editable
        unsigned control;
        const char* typed;
        const char* lo;
        const char* hi;
    };
    const auto none = [](QWidget*) {};
    // The ids are copied into a vector that the returned lambda owns, because the array behind an
    // initializer list does not outlive the call.
    const auto click = [](std::initializer_list<unsigned> ids) {
        std::vector<unsigned> v(ids);
        return [v](QWidget* w) {
            for (unsigned id : v) HLVButton(w, id)->click();
        };
    };
    // Each typed value lies just past one limit: 51 against 1 to 50, 10 against 11 to 99, 0
    // against a lowest wait of 0.01 minutes. Rows whose field starts out disabled first click the
    // buttons that enable it; the mantle row needs both the included box and the heater box of
    // mantle 2.
    const SCase cases[] = {
        {"repeat count", [] { return std::make_unique<CScrHLVRepeatStart>(); }, none,
         kHLVCtlRepeatCount, "51", "1", "50"},
        {"stable points", [] { return std::make_unique<CScrHLVRepeatStart>(); },
         click({kHLVCtlRepeatUntilStable}), kHLVCtlRepeatPoints, "10", "11", "99"},
        {"servo target", [] { return std::make_unique<CScrHLVSetServo>(); }, none,
         kHLVCtlServoTarget, "1000.5", "0.000", "1,000.000"},
        {"servo rate", [] { return std::make_unique<CScrHLVSetServo>(); },
         click({kHLVCtlServoRateAndTime}), kHLVCtlServoRate, "0.5", "1.0", "50.0"},
        {"mantle temperature", [] { return std::make_unique<CScrHLVSetTemperature>(); },
         click({kHLVCtlMantleIncluded + 2, kHLVCtlHeaterOn + 2}), kHLVCtlSetTemp + 2, "401", "20",
         "400"},
        {"outgas duration", [] { return std::make_unique<CScrHLVMeasureOutgasLeak>(); }, none,
         kHLVCtlOutgasDuration, "59", "60", "99,999"},
        {"wait minutes", [] { return std::make_unique<CScrHLVWait>(); }, none, kHLVCtlWaitMinutes,
         "0", "0.01", "99,999.99"},
        {"wait mantle", [] { return std::make_unique<CScrHLVWait>(); },
         click({kHLVCtlWaitType + 7}), kHLVCtlWaitMantle, "7", "1", "6"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto step = c.make();
        const auto before = HLVBytes(*step);
        HLVOnOpenDialog([&](QWidget* w) {
            c.prepare(w);
            // The refusal has to come from the value, so the field must really be open for typing
            // first.
            ASSERT_TRUE(HLVEnabled(w, c.control));
            HLVType(w, c.control, c.typed);
            // OK is disabled as soon as the value is out of range, so the click that follows does
            // nothing and the dialog stays open.
            EXPECT_FALSE(HLVButton(w, IDOK)->isEnabled());
            HLVButton(w, IDOK)->click();
            EXPECT_TRUE(w->isVisible()) << "refused";
            // Back in the field, the status bar says why.
            FindControl(w, static_cast<int>(c.control))->setFocus(Qt::OtherFocusReason);
            HLVPump();
            auto* status = w->findChild<QStatusBar*>();
            ASSERT_NE(status, nullptr);
            // The range, then the field's caption where it has one.
            const QString said = status->currentMessage();
            EXPECT_TRUE(said.startsWith(UiFormat(1703, {c.lo, c.hi}))) << said.toStdString();
            HLVButton(w, IDCANCEL)->click();
        });
        EXPECT_FALSE(step->Edit(nullptr, true, tables, false));
        // The refused value was typed into the dialog but must not have reached the step.
        EXPECT_EQ(HLVBytes(*step), before);
    }
}

// The controls among the dependent fields that are enabled.
std::set<unsigned> HLVEnabledAmong(QWidget* w, std::initializer_list<unsigned> ids) {
    // Comparing sets catches both a field that is missing and one that is enabled by mistake.
    // Controls outside the given ids are not looked at.
    std::set<unsigned> on;
    for (unsigned id : ids)
        if (HLVEnabled(w, id)) on.insert(id);
    return on;
}

TEST_F(HLVStepDialogs, TheWaitFieldsFollowTheWaitType) {
    // The u suffixes make this an initializer list of unsigned, as HLVEnabledAmong takes it. Each
    // of the twenty ids is enabled by at least one type in the table below.
    const auto dependents = {247u, 249u, 251u, 252u, 253u, 254u, 256u, 257u, 258u, 261u,
                             263u, 265u, 266u, 268u, 270u, 272u, 274u, 277u, 279u, 282u};
    // The index is the wait type. Some controls are shared: 265 and 266 belong to types 3 to 6,
    // and 279 belongs to types 7 to 10, so a switch between such types must leave them enabled.
    const std::set<unsigned> expected[11] = {
        {247},
        {249},
        {251},
        {252, 253, 254, 265, 266},
        {265, 266, 268},
        {256, 257, 258, 261, 265, 266},
        {263, 265, 266, 268},
        {270, 279},
        {279, 282},
        {272, 274, 279},
        {277, 279, 282},
    };
    CScrHLVWait step;
    // Starting from type 3 tests the state set up on opening, before any button has been clicked.
    step.m_uiType = 3;
    HLVOnOpenDialog([&](QWidget* w) {
        EXPECT_EQ(HLVEnabledAmong(w, dependents), expected[3]) << "as opened";
        // The walk visits all eleven types and ends on 3, the type it started with. Type 3 is left
        // out at the start because its button is already checked, and it is the type that OK must
        // write back.
        for (unsigned t : {10u, 0u, 1u, 2u, 4u, 5u, 6u, 7u, 8u, 9u, 3u}) {
            HLVButton(w, kHLVCtlWaitType + t)->click();
            EXPECT_EQ(HLVEnabledAmong(w, dependents), expected[t]) << "type " << t;
        }
        HLVButton(w, IDOK)->click();
    });
    EXPECT_TRUE(step.Edit(nullptr, true, tables, false));
    EXPECT_EQ(step.m_uiType, 3);
}

// Two conditions are tested separately and together: the servo must be on for all four controls,
// and rate and time need the checked box as well.
TEST_F(HLVStepDialogs, ServoRateAndTimeNeedTheServoOnAndTheBox) {
    CScrHLVSetServo step;
    // Mode 1 is the servo switched off, as the last checks confirm after a click on the off
    // button.
    step.m_uiMode = 1;
    step.m_uiRateAndTime = 1;
    HLVOnOpenDialog([&](QWidget* w) {
        EXPECT_TRUE(HLVButton(w, kHLVCtlServoRateAndTime)->isChecked());
        for (unsigned id :
             {kHLVCtlServoTarget, kHLVCtlServoRateAndTime, kHLVCtlServoRate, kHLVCtlServoTime})
            EXPECT_FALSE(HLVEnabled(w, id)) << "servo off, box checked: " << id;
        // The box was already checked, so turning the servo on enables all four controls at once.
        HLVButton(w, kHLVCtlServoControl)->click();
        for (unsigned id :
             {kHLVCtlServoTarget, kHLVCtlServoRateAndTime, kHLVCtlServoRate, kHLVCtlServoTime})
            EXPECT_TRUE(HLVEnabled(w, id)) << id;
        // Clearing the box takes away only rate and time; the target depends on the servo alone.
        HLVButton(w, kHLVCtlServoRateAndTime)->click();
        EXPECT_FALSE(HLVEnabled(w, kHLVCtlServoRate));
        EXPECT_FALSE(HLVEnabled(w, kHLVCtlServoTime));
        EXPECT_TRUE(HLVEnabled(w, kHLVCtlServoTarget));
        // The box is checked again before the servo goes off. OK must then store it as checked
        // even though the control is disabled, which the last expectation verifies.
        HLVButton(w, kHLVCtlServoRateAndTime)->click();
        HLVButton(w, kHLVCtlServoOff)->click();
        EXPECT_FALSE(HLVEnabled(w, kHLVCtlServoRate));
        EXPECT_FALSE(HLVEnabled(w, kHLVCtlServoTime));
        HLVButton(w, IDOK)->click();
    });
    EXPECT_TRUE(step.Edit(nullptr, true, tables, false));
    EXPECT_EQ(step.m_uiMode, 1);
    EXPECT_EQ(step.m_uiRateAndTime, 1);
}

TEST_F(HLVStepDialogs, AMantleIsSetOnlyWhileIncludedWithItsHeaterOn) {
    CScrHLVSetTemperature step;
    HLVOnOpenDialog([&](QWidget* w) {
        // A new step has no mantle ready for setting, so all six ramps and temperatures start out
        // disabled.
        for (unsigned k = 0; k < 6; ++k) {
            EXPECT_FALSE(HLVEnabled(w, kHLVCtlRamp + k));
            EXPECT_FALSE(HLVEnabled(w, kHLVCtlSetTemp + k));
        }
        HLVButton(w, kHLVCtlMantleIncluded + 1)->click();
        EXPECT_FALSE(HLVEnabled(w, kHLVCtlSetTemp + 1)) << "heater still off";
        HLVButton(w, kHLVCtlHeaterOn + 1)->click();
        EXPECT_TRUE(HLVEnabled(w, kHLVCtlRamp + 1));
        EXPECT_TRUE(HLVEnabled(w, kHLVCtlSetTemp + 1));
        EXPECT_FALSE(HLVEnabled(w, kHLVCtlSetTemp + 2)) << "one mantle's boxes, one mantle";
        // One click includes all six mantles and clears every heater, also the one just turned on
        // for mantle 1. Included mantles without a heater still cannot be set.
        HLVButton(w, kHLVCtlIncludeAllHeatersOff)->click();
        for (unsigned k = 0; k < 6; ++k) {
            EXPECT_TRUE(HLVButton(w, kHLVCtlMantleIncluded + k)->isChecked());
            EXPECT_FALSE(HLVButton(w, kHLVCtlHeaterOn + k)->isChecked());
            EXPECT_FALSE(HLVEnabled(w, kHLVCtlSetTemp + k));
        }
        // Mantle 4 is already included by the previous button, so its heater alone is enough to
        // open the field.
        HLVButton(w, kHLVCtlHeaterOn + 4)->click();
        EXPECT_TRUE(HLVEnabled(w, kHLVCtlSetTemp + 4));
        // This button clears the included boxes only. Heater 4 stays checked and is stored as 1,
        // although its mantle is no longer included.
        HLVButton(w, kHLVCtlIncludeNone)->click();
        EXPECT_FALSE(HLVEnabled(w, kHLVCtlSetTemp + 4));
        EXPECT_TRUE(HLVButton(w, kHLVCtlHeaterOn + 4)->isChecked()) << "heaters kept";
        HLVButton(w, IDOK)->click();
    });
    EXPECT_TRUE(step.Edit(nullptr, true, tables, false));
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(step.m_Included[k], 0) << k;
        EXPECT_EQ(step.m_HeaterOn[k], k == 4 ? 1 : 0) << k;
    }
}

}  // namespace

namespace {

// The set-valves step opens the generic valve dialog on the unit's template: nine valves, each
// with its three buttons, and the four buttons that set them all.
TEST_F(HLVStepDialogs, TheValveDialogShowsTheUnitsNineValves) {
    auto step = NScrSetValves::CreateStep(std::make_shared<CScrHLVSetValvesConfig>());
    // Valve 1 alone gets another state, so the check below can tell whether each valve shows its
    // own.
    step->m_State.valves[1] = NScrSetValves::kClose;
    HLVOnOpenDialog([&](QWidget* w) {
        // Each valve has three consecutive ids, so valve v starts at the base plus 3 * v. The
        // closed button is at offset 1, which gives base + 4 for valve 1; the other valves stand
        // on offset 2.
        for (unsigned v = 0; v < 9; ++v)
            EXPECT_TRUE(HLVButton(w, kHLVCtlFirstValve + 3 * v + (v == 1 ? 1 : 2))->isChecked())
                << v;
        HLVButton(w, kHLVCtlValvesAllOpen)->click();
        // A single valve can still be changed after a button that sets them all. Valve 8 is closed
        // through base + 25, and only that entry differs in the expected states.
        HLVButton(w, kHLVCtlFirstValve + 3 * 8 + 1)->click();
        HLVButton(w, IDOK)->click();
    });
    EXPECT_TRUE(step->EditStep(nullptr, true, tables, false, nullptr, 0, 0));
    std::vector<uint16_t> expected(9, NScrSetValves::kOpen);
    expected[8] = NScrSetValves::kClose;
    EXPECT_EQ(step->m_State.valves, expected);

    // The bytes are taken after the first dialog's OK, so Cancel must bring back the edited valves
    // and not the initial ones.
    const auto before = HLVBytes(*step);
    HLVOnOpenDialog([&](QWidget* w) {
        HLVButton(w, kHLVCtlValvesAllUnchanged)->click();
        HLVButton(w, IDCANCEL)->click();
    });
    EXPECT_FALSE(step->EditStep(nullptr, true, tables, false, nullptr, 0, 0));
    EXPECT_EQ(HLVBytes(*step), before);
}

}  // namespace

namespace {

// In kelvin, the program's first choice, a whole-degree field shows 20 degrees Celsius as 293:
// the limits hold as shown, and what is stored is clamped to them.
TEST_F(HLVStepDialogs, TemperatureLimitsHoldAsTheUsersUnitsShowThem) {
    // The unit is changed before any dialog opens. It affects only what is shown and typed: the
    // step goes on storing degrees Celsius.
    CBaseUnits::Instance().SetUnit(AbsTemp_T::Instance(), kHLVKelvin);
    struct SCase {
        const char* typed;
        bool accepted;
        double stored;  // degrees Celsius
    };
    // The limits 20 and 400 degrees Celsius are 293.15 and 673.15 kelvin, shown as 293 and 673. A
    // typed 293 would convert to 19.85 and is stored as 20.0; 673 becomes 399.85, which lies
    // inside. The values 292 and 674 are refused, and their stored column is not used.
    const SCase cases[] = {
        {"293", true, 20.0}, {"673", true, 673 - 273.15}, {"500", true, 500.0 - 273.15},
        {"292", false, 0},   {"674", false, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.typed);
        CScrHLVSetTemperature step;
        step.m_Included[0] = 1;
        step.m_HeaterOn[0] = 1;
        HLVOnOpenDialog([&](QWidget* w) {
            EXPECT_EQ(HLVEdit(w, kHLVCtlSetTemp)->text(), "293");
            EXPECT_TRUE(HLVButton(w, IDOK)->isEnabled()) << "the defaults can be confirmed";
            HLVType(w, kHLVCtlSetTemp, c.typed);
            HLVButton(w, IDOK)->click();
        });
        EXPECT_EQ(step.Edit(nullptr, true, tables, false), c.accepted);
        // A refused value leaves the default of 20.0. The tolerance is there because subtracting
        // 273.15 is not exact in binary.
        EXPECT_NEAR(step.m_SetTemperature[0].GetValue(), c.accepted ? c.stored : 20.0, 1e-9);
    }

    // A temperature the user never touched must come back as exactly 20.0, without drifting
    // through a rounded kelvin value.
    CScrHLVWait wait;
    wait.m_uiType = CScrHLVWait::kTemperature;
    HLVOnOpenDialog([](QWidget* w) { HLVButton(w, IDOK)->click(); });
    EXPECT_TRUE(wait.Edit(nullptr, true, tables, false));
    EXPECT_EQ(wait.m_Temperature1.GetValue(), 20.0);
}

}  // namespace

namespace {

// The channel boxes are captioned with the names of the unit's library's signals.
TEST_F(HLVStepDialogs, ChannelCaptionsAreTheLibrarysSignalNames) {
    // The library is initialised before it is fetched by its number.
    InitHalviconScriptLibrary();
    const SScrLibrary& library = GetScriptLibrary(1);
    // The assertion ends the test on a wrong count, before the loop indexes the descriptions up to
    // 19.
    ASSERT_EQ(library.GetSignalCount(), 20);
    for (unsigned s = 0; s < 20; ++s)
        EXPECT_EQ(HLVSignalNameText(s), library.signalDescs[s].nameId) << s;
    // An index one past the last signal gives 0 and not a neighbouring name.
    EXPECT_EQ(HLVSignalNameText(20), 0);
}

}  // namespace
