#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>

#include "desktop/conditions/pressure_opt_editor.h"

// Font configuration keeps a cache for the life of the process; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

namespace {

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
    template <typename W>
    W* Control(CGasAdsPressureOptEditor& ed, unsigned id) {
        return ed.GetWnd()->findChild<W*>(QString("ctl%1").arg(id));
    }
};

TEST_F(PressureOptEditorTest, LowPressureDoseSwitchesExcludeEachOther) {
    CGasAdsPressureOpt opt;
    opt.FirstLowDoseSwitch = 1;
    CGasAdsPressureOptEditor ed(nullptr, opt, nullptr, QString());
    auto* first = Control<QAbstractButton>(ed, kCtlFirstDoseSwitch);
    auto* second = Control<QAbstractButton>(ed, kCtlSecondDoseSwitch);
    auto* secondDose = Control<QLineEdit>(ed, kCtlSecondDose);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(secondDose, nullptr);
    EXPECT_TRUE(first->isChecked());
    EXPECT_FALSE(secondDose->isEnabled()) << "the dose follows its switch";

    second->click();
    EXPECT_EQ(opt.SecondLowDoseSwitch, 1);
    EXPECT_EQ(opt.FirstLowDoseSwitch, 0) << "turning one on turns the other off";
    EXPECT_FALSE(first->isChecked());
    EXPECT_TRUE(secondDose->isEnabled());

    first->click();
    EXPECT_EQ(opt.FirstLowDoseSwitch, 1);
    EXPECT_EQ(opt.SecondLowDoseSwitch, 0);
    EXPECT_FALSE(second->isChecked());

    first->click();
    EXPECT_EQ(opt.FirstLowDoseSwitch, 0);
    EXPECT_EQ(opt.SecondLowDoseSwitch, 0) << "both may be off";
}

TEST_F(PressureOptEditorTest, OpeningTheEditorChangesNoStoredValue) {
    CGasAdsPressureOpt opt;
    opt.SecondLowDoseSwitch = 1;
    opt.FirstLowDoseSwitch = 1;   // as a damaged or older file may hold them
    opt.RelativeTolerance = 250;  // outside the field's range
    COutStream before;
    opt.Write(before);
    {
        CGasAdsPressureOptEditor ed(nullptr, opt, nullptr, QString());
        COutStream after;
        opt.Write(after);
        EXPECT_EQ(after.Bytes(), before.Bytes());
    }
}

}  // namespace
