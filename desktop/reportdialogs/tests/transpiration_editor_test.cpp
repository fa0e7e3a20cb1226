// The gas-adsorption report options form: the sample tube's thermal transpiration switch and
// inside diameter, edited through their controls where the family offers the correction, and
// hidden where it does not.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include "desktop/core/subset_options.h"
#include "desktop/report/tests/report_test_support.h"
#include "desktop/reportdialogs/report_options_editor.h"

namespace {

// Options that keep the correction as a sample's do.
class CTubeOptions : public CReportOptionsBase {
public:
    // Both overrides hand out the address of a member, so an edit made in the form can be read
    // straight from on and diameter. The options must therefore outlive the editor that works on
    // them.
    uint16_t* GetTranspirationSwitch() override { return &on; }
    double* GetTubeDiameterValue() override { return &diameter; }
    uint16_t on = 0;
    double diameter = 9.53;
};

// The lookup matches the type as well as the name, so a control of another class than T gives
// null.
template <class T = QWidget>
T* Ctl(const CMMBaseView& view, unsigned id) {
    return view.GetWnd()->findChild<T*>(QStringLiteral("ctl%1").arg(id));
}

// Keyboard focus takes effect only in an active window, so the window is shown and activated
// first. The wait is limited to 200 ms and its result dropped, so the test goes on where no
// activation arrives; processEvents then delivers the pending focus events.
void FocusOn(QWidget* w) {
    QWidget* top = w->window();
    if (!top->isVisible()) top->show();
    top->activateWindow();
    (void)QTest::qWaitForWindowActive(top, 200);
    w->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
}

// Types into the diameter as the user would and leaves for the switch.
void TypeDiameter(const CMMBaseView& view, const QString& text) {
    auto* edit = Ctl<QLineEdit>(view, kCtlTubeDiameter);
    ASSERT_NE(edit, nullptr);
    FocusOn(edit);
    // With the old text selected, the typed characters replace it instead of being added to it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    // Moving the focus away is what makes the form take over the typed text.
    FocusOn(Ctl(view, kCtlTranspiration));
}

class TranspirationEditor : public ::testing::Test {
protected:
    void SetUp() override {
        ReportTestApp();
        RegisterReportOptionsTemplates();
        auto offered = std::make_shared<CSubsetOptions>();
        offered->SetFlag(CReportOptionsBase::kOptionThermalTranspiration, true);
        // The flag is registered under a name, and a test gets the correction only by passing that
        // same name to SetOptionFlags.
        RegisterSubsetOptions(CStr(u"transpiration-offered"), offered);
    }
};

TEST_F(TranspirationEditor, TheSwitchEnablesTheDiameterAndTheEditedValuesReachTheOptions) {
    CTubeOptions options;
    options.SetOptionFlags(CStr(u"transpiration-offered"));
    CGasAdsReportOptEditor ed(nullptr, options);
    EXPECT_EQ(ed.GetDialogId(), kGasAdsReportOptTemplate);
    auto* box = Ctl<QAbstractButton>(ed, kCtlTranspiration);
    auto* diameter = Ctl<QLineEdit>(ed, kCtlTubeDiameter);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(diameter, nullptr);
    // isVisible is true only when the whole chain of parents is shown, so the window must be open
    // before the checks.
    ed.GetWnd()->window()->show();
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(diameter->isEnabled()) << "only while the correction is on";
    EXPECT_EQ(diameter->text().trimmed(), "9.53");

    box->click();
    EXPECT_EQ(options.on, 1);
    EXPECT_TRUE(diameter->isEnabled());
    TypeDiameter(ed, "6.35");
    EXPECT_EQ(options.diameter, 6.35);
    // Outside 1.0 to 12.0 the diameter is refused and the one before stays.
    TypeDiameter(ed, "12.5");
    EXPECT_EQ(options.diameter, 6.35);
    // The upper limit itself is accepted, so the range includes 12.0.
    TypeDiameter(ed, "12");
    EXPECT_EQ(options.diameter, 12.0);

    box->click();
    EXPECT_EQ(options.on, 0);
    EXPECT_FALSE(diameter->isEnabled());
    ed.GetWnd()->window()->close();
}

TEST_F(TranspirationEditor, AFamilyWithoutTheCorrectionShowsNeitherControl) {
    // SetOptionFlags is not called here, so these options do not offer the correction.
    CTubeOptions options;
    CGasAdsReportOptEditor ed(nullptr, options);
    ed.GetWnd()->window()->show();
    for (unsigned id :
         {kCtlTranspiration, kCtlTubeDiameterLabel, kCtlTubeDiameter, kCtlTubeDiameterUnits}) {
        // The controls still exist in the form and are merely hidden, so presence is checked
        // before visibility.
        ASSERT_NE(Ctl(ed, id), nullptr) << id;
        EXPECT_FALSE(Ctl(ed, id)->isVisible()) << id;
    }
    // This also shows that the window is really open, without which the checks above would pass
    // for any control.
    EXPECT_TRUE(Ctl(ed, kCtlReportList)->isVisible()) << "the common options stay";
    ed.GetWnd()->window()->close();
}

}  // namespace
