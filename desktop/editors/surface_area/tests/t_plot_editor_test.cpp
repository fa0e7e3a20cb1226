// The t-plot options form: the thickness range keeps its ends in order as the user types them,
// and the graph's fields follow the graph and autoscale boxes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>

#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/editors/surface_area/t_plot_editor.h"

namespace {

void TPlotEditorApp() {
    static int argc = 1;
    static char name[] = "desktop_editors_tests";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
    RegisterTPlotEditorTemplates();
}

template <typename W>
W* TPlotControl(const CMMBaseView& view, unsigned id) {
    return view.GetWnd()->findChild<W*>(QString("ctl%1").arg(id));
}

// Types a thickness in angstrom, as the form shows it, and leaves the field.
void TPlotType(QLineEdit* edit, double angstrom) {
    const double shown = CBaseUnits::Instance().ConvertToDisplay(
        angstrom, CUnitsTypeList::CUnitsTypeListOf(SmallLength_T::Instance()));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QString::number(shown, 'g', 10));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
}

QString TPlotShown(double angstrom) {
    return QString::number(
        CBaseUnits::Instance().ConvertToDisplay(
            angstrom, CUnitsTypeList::CUnitsTypeListOf(SmallLength_T::Instance())),
        'f', 2);
}

}  // namespace

TEST(TPlotEditor, TheRangeRulesKeepTheEndsApart) {
    struct SCase {
        bool lowChanged;
        double low, high, expectedLow, expectedHigh;
    };
    const SCase cases[] = {
        {true, 5, 5, 5, 5.1},        // low reaches high: high moves up by 0.1
        {true, 999, 5, 998.9, 999},  // no room above: the range ends at 999
        {true, 3, 5, 3, 5},          // in order: unchanged
        {false, 0.2, 0.05, 0, 0.1},  // no room below: the range starts at 0
        {false, 4, 3.5, 3.4, 3.5},   // high reaches below low: low moves down by 0.1
    };
    for (const SCase& c : cases) {
        double low = c.low, high = c.high;
        if (c.lowChanged)
            TPlotEditor::KeepLowBelowHigh(low, high);
        else
            TPlotEditor::KeepHighAboveLow(low, high);
        EXPECT_NEAR(low, c.expectedLow, 1e-12) << c.low << " " << c.high;
        EXPECT_NEAR(high, c.expectedHigh, 1e-12) << c.low << " " << c.high;
    }
}

TEST(TPlotEditor, TypingALowEndAtTheHighEndMovesTheHighEnd) {
    TPlotEditorApp();
    CTPlotReportType type;
    type.thicknessLow = 3.5;
    type.thicknessHigh = 5.0;
    TPlotEditor ed(CTPlotReportType::kEditorTemplate, nullptr, type);
    ed.GetWnd()->show();
    auto* low = TPlotControl<QLineEdit>(ed, kCtlTpLow);
    auto* high = TPlotControl<QLineEdit>(ed, kCtlTpHigh);
    ASSERT_TRUE(low && high);
    TPlotType(low, 5);
    EXPECT_NEAR(type.thicknessLow, 5, 1e-9);
    EXPECT_NEAR(type.thicknessHigh, 5.1, 1e-9);
    EXPECT_TRUE(high->text().contains(TPlotShown(5.1))) << high->text().toStdString();
    TPlotType(high, 0.05);
    EXPECT_NEAR(type.thicknessLow, 0, 1e-12);
    EXPECT_NEAR(type.thicknessHigh, 0.1, 1e-12);
    EXPECT_TRUE(ed.IsModified());
}

TEST(TPlotEditor, TheGraphFieldsFollowTheirBoxes) {
    TPlotEditorApp();
    CTPlotReportType type;
    type.graphSelected = 1;
    type.plot.m_xAuto = 1;
    type.plot.m_yAuto = 0;
    type.areaSource = CTPlotReportType::kSourceBet;
    TPlotEditor ed(CTPlotReportType::kEditorTemplate, nullptr, type);
    ed.GetWnd()->show();
    EXPECT_FALSE(TPlotControl<QWidget>(ed, kCtlTpXMin)->isEnabled()) << "x autoscaled";
    EXPECT_FALSE(TPlotControl<QWidget>(ed, kCtlTpXMax)->isEnabled());
    EXPECT_TRUE(TPlotControl<QWidget>(ed, kCtlTpYMin)->isEnabled());
    EXPECT_FALSE(TPlotControl<QWidget>(ed, kCtlTpEnteredArea)->isEnabled())
        << "the area is typed only when it is entered";
    TPlotControl<QAbstractButton>(ed, kCtlTpSource + 2)->click();
    EXPECT_EQ(type.areaSource, CTPlotReportType::kSourceEntered);
    EXPECT_TRUE(TPlotControl<QWidget>(ed, kCtlTpEnteredArea)->isEnabled());

    TPlotControl<QAbstractButton>(ed, kCtlTpGraph)->click();
    EXPECT_EQ(type.graphSelected, 0);
    for (unsigned id : {kCtlTpOverlay, kCtlTpXAuto, kCtlTpYAuto, kCtlTpYMin})
        EXPECT_FALSE(TPlotControl<QWidget>(ed, id)->isEnabled()) << id;
    TPlotControl<QAbstractButton>(ed, kCtlTpGraph)->click();
    TPlotControl<QAbstractButton>(ed, kCtlTpXAuto)->click();
    EXPECT_EQ(type.plot.m_xAuto, 0);
    EXPECT_TRUE(TPlotControl<QWidget>(ed, kCtlTpXMin)->isEnabled());
}
