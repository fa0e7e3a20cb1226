// The Dubinin report's interactive editors as the analyst reaches them: 6573's own application
// object and main window started as main() starts them, a saved sample opened with File > Open,
// each method's editor chosen in the sample window's form selector, its fit settings changed in
// the form beside the pages and the results page drawn again.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <cmath>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/editors/pore_size/dubinin_interactive_editor.h"
#include "desktop/editors/shared/interactive_report.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/pore_size/dubinin_report.h"
#include "desktop/reporttypes/pore_size/tests/psd_test_support.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/shell/option_keys.h"
#include "desktop/ui/container.h"
#include "desktop/viewer/graph_pick_win.h"
#include "program_fixture.h"

namespace {

class DubininInteractiveProgramTest : public ProgramTest {
protected:
    void SetUp() override {
        StartProgram(1400, 1000);
        // Every report type offers its editors in the sample window's form selector.
        ClearOptionKey(kOptionBasicReports);
    }
    void TearDown() override {
        SetOptionKey(kOptionBasicReports);
        ProgramTest::TearDown();
    }
    // A sample with the Dubinin-Radushkevich isotherm of capacity 100 cm3/g STP, N2 at 77 K, both
    // methods run with the exponent entered as 2: the Astakhov fit is then the same line, by hand
    // capacity 100.
    QString WriteDubininSample() {
        return WriteNewSample(QStringLiteral("dubinin.SMP"), [this](CGasAdsSample& sample) {
            auto* dub = SelectReportType<CDubininReportType>(sample, kCodeDubinin);
            if (!dub) return false;
            dub->Flags = {1, 1, 0};
            dub->Doubles[DUB_EXPONENT] = 2;
            dub->RadushkevichLow = dub->AstakhovLow = 1e-4;
            dub->RadushkevichHigh = dub->AstakhovHigh = 0.05;
            if (!UseNitrogen(sample, 0.0015468)) return false;
            std::vector<double> qs;
            for (double x : kPressures) qs.push_back(psdtest::RadushkevichQuantity(x));
            return sample.GetCollectedData()->ReplaceIsotherm(true, kPressures, qs);
        });
    }
    // The saved sample opened with File > Open and the editor of the method (1 Radushkevich,
    // 2 Astakhov) chosen in its window's form selector, its form shown beside the pages.
    void OpenMethodEditor(int method, CContainer*& sample, CDubininInteractiveEditor*& editor) {
        const QString path = WriteDubininSample();
        ASSERT_FALSE(path.isEmpty());
        sample = OpenWithFileOpen(path);
        ASSERT_NE(sample, nullptr);
        auto* forms = Control<QComboBox>(sample->Wnd(), kFormSelectorId);
        ASSERT_NE(forms, nullptr);
        Choose(
            forms,
            QStringLiteral("%1 %2").arg(CDubininReportType().GetTitle().ToQString()).arg(method));
        auto* view = dynamic_cast<CInteractiveReportView*>(sample->GetActiveView());
        ASSERT_NE(view, nullptr);
        editor = dynamic_cast<CDubininInteractiveEditor*>(view->HostedEditor());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->Mode(), method == 1 ? CDubininReportType::kFitRadushkevich
                                              : CDubininReportType::kFitAstakhov);
        ASSERT_NE(editor->Form(), nullptr);
        QWidget* form = editor->Form()->GetWnd();
        ASSERT_TRUE(form->isVisible()) << "the form sits beside the pages";
        EXPECT_GT(form->width(), 0);
        EXPECT_TRUE(editor->rect().contains(QRect(form->mapTo(editor, QPoint()), form->size())));
    }
    // What the results page draws, in drawing order.
    static QStringList DrawnResults(CDubininInteractiveEditor& editor) {
        return DrawnTableTexts(editor.GetPageWindow(CDubininInteractiveEditor::kResults));
    }
    // The number drawn after a row's label.
    static double ValueAfter(const QStringList& drawn, unsigned label) {
        const qsizetype at = drawn.indexOf(CStr::CStrFromResource(label).ToQString());
        return at >= 0 && at + 1 < drawn.size() ? drawn[at + 1].section(' ', 0, 0).toDouble()
                                                : -1.0;
    }

    const std::vector<double> kPressures{2e-4, 5e-4, 1e-3, 2e-3, 5e-3, 1e-2, 2e-2, 4e-2, 0.1};
};

TEST_F(DubininInteractiveProgramTest, TheAstakhovExponentTypedInTheFormRedrawsTheResults) {
    CContainer* sample = nullptr;
    CDubininInteractiveEditor* editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenMethodEditor(2, sample, editor));
    QWidget* form = editor->Form()->GetWnd();

    const QStringList before = DrawnResults(*editor);
    EXPECT_NEAR(ValueAfter(before, kTxtDubCapacity), 100, 0.05) << before.join('|').toStdString();

    // Exponent 3 typed over the entered 2: the fit runs at once and the page shows its line.
    auto* fitted = Control<QCheckBox>(form, kCtlDubFitExponent);
    auto* exponent = Control<QLineEdit>(form, kCtlDubExponent);
    ASSERT_TRUE(fitted && exponent);
    EXPECT_TRUE(fitted->isVisible());
    ASSERT_TRUE(exponent->isVisible());
    ASSERT_TRUE(exponent->isEnabled()) << "the exponent is entered, not fitted";
    exponent->setFocus();
    exponent->selectAll();
    QTest::keyClicks(exponent, QStringLiteral("3"));
    Pump();
    // The sample's own report options, which the editor changes.
    auto* dub = dynamic_cast<CDubininReportType*>(&editor->OptionsType());
    ASSERT_NE(dub, nullptr);
    EXPECT_DOUBLE_EQ(dub->Doubles[DUB_EXPONENT], 3);
    const QStringList after = DrawnResults(*editor);
    const double capacity = ValueAfter(after, kTxtDubCapacity);
    EXPECT_GT(capacity, 0) << after.join('|').toStdString();
    EXPECT_GT(std::fabs(capacity - 100), 1) << "a cube law bends away from the generating line";
    EXPECT_NE(before, after);
    EXPECT_TRUE(sample->IsModified());

    // The fitted exponent disables the entry and the fit runs again.
    QTest::mouseClick(fitted, Qt::LeftButton, {}, QPoint(6, fitted->height() / 2));
    Pump();
    EXPECT_EQ(dub->Flags[DUB_OPTIMISE_EXPONENT], 1);
    EXPECT_FALSE(exponent->isEnabled());
    EXPECT_NE(DrawnResults(*editor), after);
    sample->Close(true);
    Pump();
}

TEST_F(DubininInteractiveProgramTest, TheRadushkevichEditorHasNoExponentAndFitsTheTypedRange) {
    CContainer* sample = nullptr;
    CDubininInteractiveEditor* editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenMethodEditor(1, sample, editor));
    QWidget* form = editor->Form()->GetWnd();
    for (unsigned id : {kCtlDubFitExponent, kCtlDubExponentLabel, kCtlDubExponent}) {
        QWidget* control = Control<QWidget>(form, id);
        ASSERT_NE(control, nullptr) << id;
        EXPECT_FALSE(control->isVisible()) << id << " is Astakhov's only";
    }
    auto* low = Control<QLineEdit>(form, kCtlDubDrLow);
    auto* high = Control<QLineEdit>(form, kCtlDubDrHigh);
    ASSERT_TRUE(low && high);
    EXPECT_TRUE(low->isVisible());
    EXPECT_NEAR(ValueAfter(DrawnResults(*editor), kTxtDubCapacity), 100, 0.05);

    // A range of two measured points cannot be fitted: the page says so, and the picker on the
    // graph moves to the typed pressures ((-log10 P/Po)^2, the high pressure at the low end).
    frame->activateWindow();
    (void)QTest::qWaitForWindowActive(frame, 200);
    high->setFocus(Qt::MouseFocusReason);
    Pump();
    ASSERT_EQ(QApplication::focusWidget(), high);
    high->selectAll();
    QTest::keyClicks(high, QStringLiteral("0.0006"));
    QTest::keyClick(high, Qt::Key_Tab);
    Pump();
    ASSERT_NE(QApplication::focusWidget(), high) << "the focus moved on";
    // The sample's own report options, which the editor changes.
    auto* dub = dynamic_cast<CDubininReportType*>(&editor->OptionsType());
    ASSERT_NE(dub, nullptr);
    EXPECT_DOUBLE_EQ(dub->RadushkevichHigh, 0.0006);
    const QStringList drawn = DrawnResults(*editor);
    EXPECT_TRUE(drawn.contains(CStr::CStrFromResource(kTxtDubTooFewFitted).ToQString()))
        << drawn.join('|').toStdString();
    EXPECT_FALSE(drawn.contains(CStr::CStrFromResource(kTxtDubCapacity).ToQString()));
    auto* range =
        dynamic_cast<CReportGraphRangeWin*>(editor->GraphWindow(CDubininInteractiveEditor::kGraph));
    ASSERT_NE(range, nullptr);
    EXPECT_NEAR(range->Low(), std::pow(std::log10(0.0006), 2), 1e-9);
    sample->Close(true);
    Pump();
}

}  // namespace
