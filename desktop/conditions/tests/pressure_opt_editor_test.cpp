/*
 * Tests the page of pressure options by building the editor on a local options record, clicking
 * its real widgets and reading both the record and the widgets' state. The editor writes to the
 * record at once, so a click can be checked without closing or saving. Constructor flags, subset
 * options and the sample's state decide which fields are shown and which are enabled, and most of
 * the tests vary just these. Units come from a table shared by the whole program, so the test that
 * changes one sets it again before it ends.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>

#include "desktop/conditions/pressure_opt_editor.h"
#include "desktop/conditions/tests/cond_test_support.h"
#include "desktop/core/base_units.h"
#include "desktop/core/subset_options.h"
#include "desktop/core/units.h"

// Font configuration keeps a cache for the life of the process; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this function up by its plain name, hence the C linkage. Each line of
    // the returned text is one rule; this one drops leaks whose call stack passes through
    // libfontconfig.
    return "leak:libfontconfig\n";
}

namespace {

// QApplication keeps a reference to argc and uses argv for as long as it lives, so these are
// static and not locals that end with the call. The application itself is never deleted.
QApplication& App() {
    static int argc = 1;
    static char name[] = "conditions_tests";
    static char* argv[] = {name, nullptr};
    // One application for the whole test program, whichever test makes it first.
    static QApplication* app = QApplication::instance()
                                   ? static_cast<QApplication*>(QApplication::instance())
                                   : new QApplication(argc, argv);
    return *app;
}

class PressureOptEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        RegisterPressureOptTemplate();
    }
    // Finds a widget by the object name "ctl" plus its id and by its type. A wrong id and a wrong
    // widget type both give null, so callers check the result before they use it.
    template <typename W>
    W* Control(CGasAdsPressureOptEditor& ed, unsigned id) {
        return ed.GetWnd()->findChild<W*>(QString("ctl%1").arg(id));
    }
};

TEST_F(PressureOptEditorTest, LowPressureDoseSwitchesExcludeEachOther) {
    CGasAdsPressureOpt opt;
    // Only the first switch is on at the start, so the second dose must open disabled.
    opt.FirstLowDoseSwitch = 1;
    CGasAdsPressureOptEditor ed(nullptr, opt, nullptr, QString(), CSubsetOptions());
    auto* first = Control<QAbstractButton>(ed, kCtlFirstDoseSwitch);
    auto* second = Control<QAbstractButton>(ed, kCtlSecondDoseSwitch);
    auto* secondDose = Control<QLineEdit>(ed, kCtlSecondDose);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(secondDose, nullptr);
    EXPECT_TRUE(first->isChecked());
    EXPECT_FALSE(secondDose->isEnabled()) << "the dose follows its switch";

    // One click has to change four things: both stored switches, the other button's check mark and
    // the enabled state of the dose field.
    second->click();
    EXPECT_EQ(opt.SecondLowDoseSwitch, 1);
    EXPECT_EQ(opt.FirstLowDoseSwitch, 0) << "turning one on turns the other off";
    EXPECT_FALSE(first->isChecked());
    EXPECT_TRUE(secondDose->isEnabled());

    first->click();
    EXPECT_EQ(opt.FirstLowDoseSwitch, 1);
    EXPECT_EQ(opt.SecondLowDoseSwitch, 0);
    EXPECT_FALSE(second->isChecked());

    // Clicking the switch that is on turns it off without turning the other on, so the pair does
    // not act like radio buttons, where one is always chosen.
    first->click();
    EXPECT_EQ(opt.FirstLowDoseSwitch, 0);
    EXPECT_EQ(opt.SecondLowDoseSwitch, 0) << "both may be off";
}

TEST_F(PressureOptEditorTest, OpeningTheEditorChangesNoStoredValue) {
    // Both switches on is a state the page itself does not let a user reach, and 250 is one its
    // field does not accept. Opening must put right neither of them.
    CGasAdsPressureOpt opt;
    opt.SecondLowDoseSwitch = 1;
    opt.FirstLowDoseSwitch = 1;   // as a damaged or older file may hold them
    opt.RelativeTolerance = 250;  // outside the field's range
    // Comparing the written streams covers what a file would hold, without naming each member
    // here.
    COutStream before;
    opt.Write(before);
    {
        CGasAdsPressureOptEditor ed(nullptr, opt, nullptr, QString(), CSubsetOptions());
        COutStream after;
        opt.Write(after);
        EXPECT_EQ(after.Bytes(), before.Bytes());
    }
}

// The high-pressure delay applies to relative pressures: hidden while the conditions use
// absolute pressures.
TEST_F(PressureOptEditorTest, TheDelayHidesWithAbsolutePressures) {
    CGasAdsPressureOpt opt;
    // The last argument says that the conditions use absolute pressures, so the delay must be
    // hidden from the start and not only after a later switch.
    CGasAdsPressureOptEditor ed(nullptr, opt, nullptr, QString(), CSubsetOptions(), true);
    // isVisibleTo asks whether the widget would show if the page did, so this test does not need
    // to open a window. The null check is needed because a failed EXPECT does not end the lambda.
    auto shown = [&](unsigned id) {
        QWidget* w = Control<QWidget>(ed, id);
        EXPECT_NE(w, nullptr) << id;
        return w && w->isVisibleTo(ed.GetWnd());
    };
    for (unsigned id : {kCtlDelay, kCtlDelayUnitText, kCtlDelayLabel}) EXPECT_FALSE(shown(id));
    // The argument tells whether absolute pressures are in use, not whether to show the delay:
    // false shows it and true hides it.
    ed.ShowHighPressureDelay(false);
    for (unsigned id : {kCtlDelay, kCtlDelayUnitText, kCtlDelayLabel}) EXPECT_TRUE(shown(id));
    EXPECT_FALSE(Control<QWidget>(ed, kCtlDelayUnitText)->property("text").toString().isEmpty());
    ed.ShowHighPressureDelay(true);
    EXPECT_FALSE(shown(kCtlDelay));
}

// Every value of the page names its unit beside it: the doses and the increment the quantity
// unit the analyst chose (cm3/g STP or mmol/g), the tolerances mmHg and percent, the delay
// seconds.
TEST_F(PressureOptEditorTest, EveryValueNamesItsUnit) {
    CGasAdsPressureOpt opt;
    CGasAdsPressureOptEditor ed(nullptr, opt, nullptr, QString(), CSubsetOptions(), false, true);
    // The text is read as a Qt property, so the same code serves every kind of widget that has
    // one. A widget without it gives an empty string, which fails the checks below.
    auto text = [&](unsigned id) {
        QWidget* w = Control<QWidget>(ed, id);
        EXPECT_NE(w, nullptr) << id;
        return w ? w->property("text").toString() : QString();
    };
    struct SUnit {
        int16_t code;
        const char* amount;
    };
    for (const SUnit& u : {SUnit{27, "cm"}, SUnit{26, "mmol/g"}}) {
        SCOPED_TRACE(u.amount);
        // The unit changes while the editor is open, and the texts must follow without the page
        // being built again.
        CBaseUnits::Instance().SetUnit(GasAmountAdsorbed_T::Instance(), u.code);
        for (unsigned id : {unsigned{kCtlSecondDoseUnit}, unsigned{kCtlMaxIncUnit}, 11647u})
            EXPECT_TRUE(text(id).contains(QLatin1String(u.amount)))
                << id << " " << text(id).toStdString();
    }
    // The last round leaves the shared unit at 26; it is set to 27 here so that the tests after
    // this one do not inherit mmol/g.
    CBaseUnits::Instance().SetUnit(GasAmountAdsorbed_T::Instance(), 27);
    EXPECT_EQ(text(kCtlRelToleranceUnit), QStringLiteral("%"));
    EXPECT_TRUE(text(11631).contains(QLatin1String("mmHg"))) << text(11631).toStdString();
    EXPECT_TRUE(text(kCtlDelayLabel).contains(QLatin1String("(s)")));
}

// The first low-pressure dose's value and limits need the program's option flag; they follow
// their switch unless the family keeps them open (7178); maximum decants need option 1052.
TEST_F(PressureOptEditorTest, FirstDoseFieldsByOptionAndSwitch) {
    // doseEnabledWhenOff is what the dose and its lower limit must be while the switch is off;
    // with the switch on they are enabled in every case.
    struct Case {
        const char* name;
        bool flag1;
        std::initializer_list<int32_t> options;
        bool doseShown, decantsShown;
        bool doseEnabledWhenOff;
    };
    const Case cases[] = {
        {"no option flag", false, {}, false, false, false},
        {"option flag", true, {}, true, false, false},
        {"decants", true, {1052}, true, true, false},
        {"values kept open", true, {7178, 1052}, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSubsetOptions options;
        for (int32_t id : c.options) options.SetFlag(id, true);
        CGasAdsPressureOpt opt;
        // The option flag is the last argument; the one before it keeps relative pressures.
        CGasAdsPressureOptEditor ed(nullptr, opt, nullptr, QString(), options, false, c.flag1);
        auto* dose = Control<QLineEdit>(ed, kCtlFirstDose);
        auto* low = Control<QLineEdit>(ed, kCtlLowerLimit);
        auto* decants = Control<QLineEdit>(ed, kCtlMaxDecants);
        ASSERT_TRUE(dose && low && decants);
        EXPECT_EQ(dose->isVisibleTo(ed.GetWnd()), c.doseShown);
        EXPECT_EQ(low->isVisibleTo(ed.GetWnd()), c.doseShown);
        EXPECT_EQ(decants->isVisibleTo(ed.GetWnd()), c.decantsShown);
        // When the fields are hidden, their enabled state means nothing to the user and is not
        // checked.
        if (!c.doseShown) continue;
        // A new record has the switch off. With 7178 the dose and its limit are open even so,
        // while the decants are not.
        EXPECT_EQ(dose->isEnabled(), c.doseEnabledWhenOff);
        EXPECT_EQ(low->isEnabled(), c.doseEnabledWhenOff);
        EXPECT_FALSE(decants->isEnabled()) << "decants always follow the switch";
        // Turning the switch on enables all three. In the case without option 1052 the decants are
        // hidden and yet enabled, so being shown and being enabled are separate matters.
        Control<QAbstractButton>(ed, kCtlFirstDoseSwitch)->click();
        EXPECT_TRUE(dose->isEnabled());
        EXPECT_TRUE(low->isEnabled());
        EXPECT_TRUE(decants->isEnabled());
    }
}

// A running sample (state 2) of a family that keeps its values open keeps its switches.
TEST_F(PressureOptEditorTest, ARunningSampleKeepsItsSwitches) {
    struct Case {
        bool option7178;
        bool switches, tolerance;
    };
    // With 7178 a running sample locks the switches but leaves the tolerance open; without it both
    // are locked.
    for (const Case c : {Case{true, false, true}, Case{false, false, false}}) {
        SCOPED_TRACE(c.option7178);
        CSubsetOptions options;
        options.SetFlag(7178, c.option7178);
        CGasAdsPressureOpt opt;
        // The hub reports state 2 for the sample. It is declared before the editor, which is given
        // its address, so it outlives the editor.
        ctest::CLockStateHub hub(2);
        CGasAdsPressureOptEditor ed(nullptr, opt, &hub, QStringLiteral("/samples/running.SMP"),
                                    options, false, true);
        for (unsigned id : {kCtlSecondDoseSwitch, kCtlMaxIncSwitch, kCtlFirstDoseSwitch})
            EXPECT_EQ(Control<QAbstractButton>(ed, id)->isEnabled(), c.switches) << id;
        EXPECT_EQ(Control<QLineEdit>(ed, kCtlAbsTolerance)->isEnabled(), c.tolerance);
    }
}

}  // namespace
