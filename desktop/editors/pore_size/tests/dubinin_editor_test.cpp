// The Dubinin options form as a real window: one method always stays selected, the distribution
// output exists only with the Astakhov method, the exponent is typed only when not fitted and
// the fit ranges keep their order.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <functional>

#include "desktop/editors/pore_size/bjh_tabular_editor.h"
#include "desktop/editors/pore_size/dubinin_editor.h"
#include "desktop/editors/pore_size/dubinin_plot_editors.h"
#include "desktop/ui/container.h"
#include "desktop/ui/edit_field.h"

namespace {

// Clicks and types in the Dubinin options form and the forms it opens, then reads the outcome from
// the CDubininReportType the test owns. The forms edit that object in place, so results show there
// without an apply step. Tests that open child forms put the options form into a container through
// SDubOptionsRecord and inspect the container's children; the others build the editor alone. The
// column chooser is modal, so the steps to take in it are set up on a timer before the click that
// opens it.
void DubEditorApp() {
    static int argc = 1;
    static char name[] = "desktop_editors_tests";
    static char* argv[] = {name, nullptr};
    // The application is made once and never deleted, so tests that run later in the same process
    // find it through qApp.
    if (!qApp) new QApplication(argc, argv);
    RegisterDubininEditorTemplates();
    RegisterBJHTabularTemplates();
}

// Looks a control up by its object name, "ctl" plus the id, and its type. Null means there is no
// such control, which one test uses to show that a form has a single column of values.
template <typename W>
W* DubControl(const CMMBaseView& view, unsigned id) {
    return view.GetWnd()->findChild<W*>(QString("ctl%1").arg(id));
}

// A container whose own form is the Dubinin options form.
struct SDubOptionsRecord : IContainerRecord {
    explicit SDubOptionsRecord(CDubininReportType& t) : type(t) {}
    // The form edits this object directly, so it has to stay alive until the container is closed.
    CDubininReportType& type;
    DubininEditor* editor = nullptr;
    int GetSubsetId() const override { return 319; }
    QString GetFilePath() const override { return {}; }
    // Called by the container while its frame is created; the tests reach the form through the
    // pointer kept here.
    bool Edit(CContainer* c) override {
        editor = new DubininEditor(kDubOptionsTemplate, c, type);
        return true;
    }
    bool Create() override { return true; }
};

// Acts on the column chooser once it shows, from the event loop of its modal run.
void OnDubColumnChooser(const std::function<void(QWidget*)>& act) {
    auto* timer = new QTimer;
    // The function is captured by value because this helper returns long before the timer fires.
    // The test locals it refers to are still alive then, as the test is waiting inside the click.
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // The chooser itself, not a window it opened over (its parent holds it too).
            auto* choice = w->findChild<QComboBox*>(QString("ctl%1").arg(kCtlColumnChoice));
            if (!w->isVisible() || !choice || choice->window() != w) continue;
            // Stopped before acting, so that a timeout arriving while the chooser is being worked
            // cannot start the same steps again.
            timer->stop();
            timer->deleteLater();
            act(w);
            // Leaves the loop at once: the action closes the chooser, so the remaining entries of
            // the window list may no longer be valid.
            return;
        }
    });
    timer->start(10);
}

}  // namespace

TEST(DubininEditor, OneMethodStaysSelectedAndTheDistributionNeedsAstakhov) {
    DubEditorApp();
    CDubininReportType type;
    type.Flags = {1, 0, 1};  // Astakhov only, exponent fitted
    // The entry at index 2 is the distribution, set here so that its list row starts checked; the
    // one at index 1 starts clear and is switched on at the end of the test.
    type.Reports = {1, 0, 1, 0};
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
    // One click changes two flags: the method clicked goes off and the other comes on, so at no
    // point is a report left without a method.
    EXPECT_EQ(type.Flags[DUB_ASTAKHOV], 0);
    EXPECT_EQ(type.Flags[DUB_RADUSHKEVICH], 1);
    EXPECT_TRUE(radushkevich->isChecked());
    EXPECT_EQ(list->count(), 2) << "no distribution without the Astakhov method";
    // Fitting the exponent belongs to the Astakhov method, so its switch is disabled along with
    // it.
    EXPECT_FALSE(DubControl<QWidget>(ed, kCtlDubFitExponent)->isEnabled());
    // The same rule in the other direction; with Astakhov back, the distribution row returns to
    // the list.
    radushkevich->click();
    EXPECT_EQ(type.Flags[DUB_RADUSHKEVICH], 0);
    EXPECT_EQ(type.Flags[DUB_ASTAKHOV], 1);
    EXPECT_TRUE(astakhov->isChecked());
    EXPECT_EQ(list->count(), 3);

    list->setCurrentRow(1);
    // Checking the item in code has the same effect as the user's click: it is written to the
    // report at once and marks the form modified.
    list->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(type.Reports[1], 1);
    EXPECT_TRUE(ed.IsModified());
}

TEST(DubininEditor, TheExponentIsTypedOnlyWhenNotFittedAndRangesKeepTheirOrder) {
    DubEditorApp();
    CDubininReportType type;
    // All three flags are on, so the exponent starts out fitted and its field disabled.
    type.Flags = {1, 1, 1};
    DubininEditor ed(kDubOptionsTemplate, nullptr, type);
    ed.GetWnd()->show();
    auto* exponent = DubControl<QLineEdit>(ed, kCtlDubExponent);
    ASSERT_NE(exponent, nullptr);
    EXPECT_FALSE(exponent->isEnabled());
    DubControl<QAbstractButton>(ed, kCtlDubFitExponent)->click();
    EXPECT_EQ(type.Flags[DUB_OPTIMISE_EXPONENT], 0);
    ASSERT_TRUE(exponent->isEnabled());
    exponent->setFocus();
    exponent->selectAll();
    QTest::keyClicks(exponent, "2.5");
    // The value is in the report right after the keys, without leaving the field.
    EXPECT_DOUBLE_EQ(type.Doubles[DUB_EXPONENT], 2.5);
    exponent->selectAll();
    QTest::keyClicks(exponent, "10");
    // A result other than 0 from CheckValue means that the text is refused.
    EXPECT_NE(ed.FindField(kCtlDubExponent)->CheckValue(), 0) << "the exponent stays below 10";

    // A low end above the high end marks the pair invalid.
    auto* low = DubControl<QLineEdit>(ed, kCtlDubDrLow);
    ASSERT_NE(low, nullptr);
    low->setFocus();
    low->selectAll();
    QTest::keyClicks(low, "0.2");
    // Tab moves the focus on and so ends the edit of the low end.
    QTest::keyClick(low, Qt::Key_Tab);
    // The order is a property of the pair, so the mark is accepted on either of the two fields.
    EXPECT_TRUE(ed.FindField(kCtlDubDrLow)->HasError() || ed.FindField(kCtlDubDrHigh)->HasError())
        << "0.2 above the high end 0.05";
}

TEST(DubininEditor, TheAdsorbateButtonEditsTheAffinityTheCalculationUses) {
    DubEditorApp();
    CDubininReportType type;
    SDubOptionsRecord record(type);
    auto* c = new CContainer(&record, false);
    // Creating the frame runs the record's Edit, which sets record.editor.
    ASSERT_TRUE(c->CreateFrame(QRect(0, 0, 900, 700)));
    ASSERT_NE(record.editor, nullptr);
    auto* button = DubControl<QAbstractButton>(*record.editor, kCtlDubAdsorbate);
    ASSERT_NE(button, nullptr);
    button->click();
    ASSERT_EQ(c->ChildCount(), 1);
    auto* ads = dynamic_cast<DubininAdsEditor*>(c->GetChild(0)->ViewAt(0));
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(&ads->Record(), &type.AdsParams) << "the report's own table";
    EXPECT_EQ(DubControl<QWidget>(*ads, kCtlAdsSecond), nullptr) << "one value per adsorptive";
    // The carbon dioxide row (third by default): its coefficient as the user types it.
    auto* co2 = DubControl<QLineEdit>(*ads, kCtlAdsFirst + 2);
    ASSERT_NE(co2, nullptr);
    co2->setFocus();
    co2->selectAll();
    QTest::keyClicks(co2, "0.35");
    // Here the value is committed explicitly before the table is read by adsorptive name, as the
    // calculation does.
    ads->ValueField(0, 2)->Commit();
    EXPECT_DOUBLE_EQ(type.GetAffinity(CStr(u"CO2")), 0.35);
    // 100 is the largest coefficient a row takes.
    co2->selectAll();
    QTest::keyClicks(co2, "120");
    // Neither 120 nor 100 is committed; these steps look at the range check alone, whose upper
    // bound is inclusive.
    EXPECT_NE(ads->ValueField(0, 2)->CheckValue(), 0) << "120 is out of range";
    co2->selectAll();
    QTest::keyClicks(co2, "100");
    EXPECT_EQ(ads->ValueField(0, 2)->CheckValue(), 0);
    button->click();
    EXPECT_EQ(c->ChildCount(), 1) << "the open form comes to the top";
    // Revert goes back to the table as it was when the form opened, so the committed 0.35 is
    // dropped as well.
    ads->Revert();
    EXPECT_DOUBLE_EQ(type.GetAffinity(CStr(u"CO2")), 0.461) << "revert restores the table";
    ads->SetModified(false);
    record.editor->SetModified(false);
    c->SetModified(false);
    c->CloseFrame();
    // Lets the events left by the close run while the report type and the record still exist.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(DubininEditor, ThePlotFormsEditTheReportsPlotsAndKeepOneCurveShown) {
    DubEditorApp();
    CDubininReportType type;
    // The second flag keeps the Astakhov method on; without it the list would have no distribution
    // row to open.
    type.Flags = {1, 1, 0};
    SDubOptionsRecord record(type);
    auto* c = new CContainer(&record, false);
    ASSERT_TRUE(c->CreateFrame(QRect(0, 0, 900, 700)));
    DubininEditor& ed = *record.editor;
    auto* list = DubControl<QListWidget>(ed, kCtlDubOutputs);
    auto* edit = DubControl<QAbstractButton>(ed, kCtlDubEditOutput);
    ASSERT_TRUE(list && edit);
    ASSERT_EQ(list->count(), 3);

    // Row 2 is the distribution and row 1 the transformed isotherm; the edit button opens the form
    // of the current row.
    list->setCurrentRow(2);
    edit->click();
    ASSERT_EQ(c->ChildCount(), 1);
    auto* dist = dynamic_cast<DubininPlotEditor*>(c->GetChild(0)->ViewAt(0));
    ASSERT_NE(dist, nullptr);
    EXPECT_FALSE(dist->GetTitle().contains('%')) << "the caption names the unit";
    edit->click();
    EXPECT_EQ(c->ChildCount(), 1) << "the open plot form comes to the top";

    // Clearing both curves brings the other one back.
    auto* first = DubControl<QAbstractButton>(*dist, kCtlDubPlotFirst);
    auto* second = DubControl<QAbstractButton>(*dist, kCtlDubPlotSecond);
    ASSERT_TRUE(first && second);
    // Both curves start shown. Hiding the second leaves the first; hiding the first as well would
    // leave an empty plot, so the second is switched back on.
    second->click();
    EXPECT_EQ(type.PoreDistPlot.m_showSecond, 0);
    first->click();
    EXPECT_EQ(type.PoreDistPlot.m_showFirst, 0);
    EXPECT_EQ(type.PoreDistPlot.m_showSecond, 1);
    EXPECT_TRUE(second->isChecked());
    // The first curve comes back, so both are shown again, and the second can then be hidden
    // without any correction.
    first->click();
    second->click();
    EXPECT_EQ(type.PoreDistPlot.m_showSecond, 0);
    EXPECT_EQ(type.PoreDistPlot.m_showFirst, 1);

    // A fixed x range is typed once autoscaling is off.
    auto* xMin = DubControl<QLineEdit>(*dist, kCtlDubPlotXMin);
    ASSERT_NE(xMin, nullptr);
    EXPECT_FALSE(xMin->isEnabled());
    // Autoscaling starts on, which is why the field was disabled; this click turns it off.
    DubControl<QAbstractButton>(*dist, kCtlDubPlotXAuto)->click();
    EXPECT_EQ(type.PoreDistPlot.m_xAuto, 0);
    EXPECT_TRUE(xMin->isEnabled());

    list->setCurrentRow(1);
    edit->click();
    // The isotherm form opens beside the distribution form, as child 1, rather than replacing it.
    ASSERT_EQ(c->ChildCount(), 2);
    auto* iso = dynamic_cast<DubininIsoEditor*>(c->GetChild(1)->ViewAt(0));
    ASSERT_NE(iso, nullptr);
    DubControl<QAbstractButton>(*iso, kCtlDubPlotOverlay)->click();
    EXPECT_EQ(type.IsoPlot.m_fifth, 1) << "the overlay switch of the transformed isotherm";
    // The two plots keep separate records, so a switch set in one form must not show up in the
    // other.
    EXPECT_EQ(type.PoreDistPlot.m_fifth, 0);
    auto* units = DubControl<QLabel>(*iso, kCtlDubPlotXUnits);
    ASSERT_NE(units, nullptr);
    EXPECT_FALSE(units->text().isEmpty());

    // Undoes the autoscale change made above.
    dist->Revert();
    EXPECT_EQ(type.PoreDistPlot.m_xAuto, 1) << "revert puts the plot back";
    // The flags of both plot forms, the options form and the container are cleared before the
    // close. ViewAt may give no view, hence the check.
    for (int k = 0; k < c->ChildCount(); ++k)
        if (Editor* v = c->GetChild(k)->ViewAt(0)) v->SetModified(false);
    ed.SetModified(false);
    c->SetModified(false);
    c->CloseFrame();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(DubininEditor, TheTabularEntryOpensTheColumnChooserOfTheTables) {
    DubEditorApp();
    CDubininReportType type;
    // Built without a container: unlike the plot forms, the chooser runs as a modal window of its
    // own.
    DubininEditor ed(kDubOptionsTemplate, nullptr, type);
    ed.GetWnd()->show();
    auto* list = DubControl<QListWidget>(ed, kCtlDubOutputs);
    auto* edit = DubControl<QAbstractButton>(ed, kCtlDubEditOutput);
    ASSERT_TRUE(list && edit);
    list->setCurrentRow(0);
    std::vector<CStr> names;
    CDUBColumnArray::GetColumnNames(names);

    // As the user: the first column becomes the pore width, then OK.
    QStringList offered;
    OnDubColumnChooser([&](QWidget* chooser) {
        auto* first = chooser->findChild<QComboBox*>(QString("ctl%1").arg(kCtlColumnChoice));
        // A fatal assertion here leaves the lambda alone, not the test.
        ASSERT_NE(first, nullptr);
        for (int i = 0; i < first->count(); ++i) offered << first->itemText(i);
        EXPECT_EQ(first->currentText(), names[2].ToQString()) << "the column's current choice";
        first->setFocus();
        // End picks the last of the eight entries, which is the pore width.
        QTest::keyClick(first, Qt::Key_End);
        auto* ok = chooser->findChild<QAbstractButton*>(QString("ctl%1").arg(IDOK));
        ASSERT_NE(ok, nullptr);
        ok->click();
    });
    edit->click();
    // Also proves that the steps in the chooser really ran, since the list is filled there.
    ASSERT_EQ(offered.size(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(offered[i], names[static_cast<size_t>(i)].ToQString());
    EXPECT_EQ(type.Columns.codes[0], DUB_COL_PORE_WIDTH);
    EXPECT_EQ(type.Columns.codes[1], DUB_COL_REL_PRESSURE) << "the other columns as they were";
    EXPECT_TRUE(ed.IsModified());

    // Cancel leaves the columns and the form as they were.
    ed.SetModified(false);
    OnDubColumnChooser([&](QWidget* chooser) {
        auto* second = chooser->findChild<QComboBox*>(QString("ctl%1").arg(kCtlColumnChoice + 1));
        ASSERT_NE(second, nullptr);
        second->setFocus();
        // Home asks for the first entry in the second column; Cancel has to drop that choice.
        QTest::keyClick(second, Qt::Key_Home);
        chooser->findChild<QAbstractButton*>(QString("ctl%1").arg(IDCANCEL))->click();
    });
    edit->click();
    EXPECT_EQ(type.Columns.codes[1], DUB_COL_REL_PRESSURE);
    EXPECT_FALSE(ed.IsModified());
}
