// The Dubinin options form as a real window: one method always stays selected, the distribution
// output exists only with the Astakhov method, the exponent is typed only when not fitted and
// the fit ranges keep their order.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "desktop/editors/pore_size/dubinin_editor.h"

namespace {

void DubEditorApp() {
    static int argc = 1;
    static char name[] = "desktop_editors_tests";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
    RegisterDubininEditorTemplates();
}

template <typename W>
W* DubControl(const CMMBaseView& view, unsigned id) {
    return view.GetWnd()->findChild<W*>(QString("ctl%1").arg(id));
}

}  // namespace

TEST(DubininEditor, OneMethodStaysSelectedAndTheDistributionNeedsAstakhov) {
    DubEditorApp();
    CDubininReportType type;
    type.flags = {1, 0, 1};  // Astakhov only, exponent fitted
    type.reports = {1, 0, 1, 0};
    DubininEditor ed(kDubOptionsTemplate, nullptr, type);
    ed.GetWnd()->show();
    auto* astakhov = DubControl<QAbstractButton>(ed, kCtlDubAstakhov);
    auto* radushkevich = DubControl<QAbstractButton>(ed, kCtlDubRadushkevich);
    auto* list = DubControl<QListWidget>(ed, kCtlDubOutputs);
    ASSERT_TRUE(astakhov && radushkevich && list);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(2)->checkState(), Qt::Checked);
    EXPECT_FALSE(list->item(2)->text().contains('%')) << "the unit is filled in";

    // Clearing the only method selects the other one.
    astakhov->click();
    EXPECT_EQ(type.flags[CDubininReportType::kAstakhov], 0);
    EXPECT_EQ(type.flags[CDubininReportType::kRadushkevich], 1);
    EXPECT_TRUE(radushkevich->isChecked());
    EXPECT_EQ(list->count(), 2) << "no distribution without the Astakhov method";
    EXPECT_FALSE(DubControl<QWidget>(ed, kCtlDubFitExponent)->isEnabled());
    radushkevich->click();
    EXPECT_EQ(type.flags[CDubininReportType::kRadushkevich], 0);
    EXPECT_EQ(type.flags[CDubininReportType::kAstakhov], 1);
    EXPECT_TRUE(astakhov->isChecked());
    EXPECT_EQ(list->count(), 3);

    list->setCurrentRow(1);
    list->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(type.reports[1], 1);
    EXPECT_TRUE(ed.IsModified());
}

TEST(DubininEditor, TheExponentIsTypedOnlyWhenNotFittedAndRangesKeepTheirOrder) {
    DubEditorApp();
    CDubininReportType type;
    type.flags = {1, 1, 1};
    DubininEditor ed(kDubOptionsTemplate, nullptr, type);
    ed.GetWnd()->show();
    auto* exponent = DubControl<QLineEdit>(ed, kCtlDubExponent);
    ASSERT_NE(exponent, nullptr);
    EXPECT_FALSE(exponent->isEnabled());
    DubControl<QAbstractButton>(ed, kCtlDubFitExponent)->click();
    EXPECT_EQ(type.flags[CDubininReportType::kOptimiseExponent], 0);
    ASSERT_TRUE(exponent->isEnabled());
    exponent->setFocus();
    exponent->selectAll();
    QTest::keyClicks(exponent, "2.5");
    EXPECT_DOUBLE_EQ(type.fixedExponent, 2.5);
    exponent->selectAll();
    QTest::keyClicks(exponent, "10");
    EXPECT_NE(ed.FindField(kCtlDubExponent)->CheckValue(), 0) << "the exponent stays below 10";

    // A low end above the high end marks the pair invalid.
    auto* low = DubControl<QLineEdit>(ed, kCtlDubDrLow);
    ASSERT_NE(low, nullptr);
    low->setFocus();
    low->selectAll();
    QTest::keyClicks(low, "0.2");
    QTest::keyClick(low, Qt::Key_Tab);
    EXPECT_TRUE(ed.FindField(kCtlDubDrLow)->HasError() || ed.FindField(kCtlDubDrHigh)->HasError())
        << "0.2 above the high end 0.05";
}
