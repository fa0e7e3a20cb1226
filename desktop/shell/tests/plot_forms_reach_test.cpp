// The plot forms of the Horvath-Kawazoe, MP and Dubinin reports as a user reaches them: 6573's
// own application object and main window started as main() starts them, a saved sample, its
// report options page, the report's Edit, the plot in the outputs list, the form's Edit. Each
// plot form is built from its own template and shows its own controls; every form the program
// registers holds an id of its own.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QListWidget>
#include <functional>

#include "desktop/editors/pore_size/dubinin_editor.h"
#include "desktop/editors/pore_size/dubinin_plot_editors.h"
#include "desktop/editors/pore_size/hk_editor.h"
#include "desktop/editors/pore_size/hk_plot_editor.h"
#include "desktop/editors/surface_area/mp_editor.h"
#include "desktop/reporttypes/pore_size/dubinin_report.h"
#include "desktop/reporttypes/pore_size/hk_report.h"
#include "desktop/reporttypes/surface_area/mp_report.h"
#include "platform/desktop/dialog_template.h"
#include "program_fixture.h"

namespace {

class PlotFormsReachTest : public ProgramTest {
protected:
    void SetUp() override { StartProgram(1400, 1000); }

    // The sample with the report of the code selected, its options form opened from the report
    // options page; `form` is the options form's window (a container beside the sample's).
    void OpenForm(uint16_t code, const QString& reportName, CContainer*& sample,
                  CContainer*& form) {
        const QString path =
            WriteNewSample(QStringLiteral("plots%1.SMP").arg(code), [&](CGasAdsSample& s) {
                return SelectReportType(s, code) != nullptr && UseNitrogen(s, 0.0015468);
            });
        ASSERT_FALSE(path.isEmpty());
        ASSERT_NO_FATAL_FAILURE(OpenOptionsForm(path, reportName, sample, form));
        ASSERT_GE(form->ViewCount(), 1);
    }

    // The output list's row chosen and the form's Edit clicked: the plot form opened in a child
    // of the options form's window (null, failing the test, when none opened).
    static Editor* EditOutput(CContainer* form, int row) {
        const int before = form->ChildCount();
        ClickEdit(form, row);
        EXPECT_EQ(form->ChildCount(), before + 1) << "row " << row << " opens a form of its own";
        CContainer* child = form->GetChild(form->ChildCount() - 1);
        if (!child || child->ViewCount() < 1) {
            ADD_FAILURE() << "row " << row << " opens no form";
            return nullptr;
        }
        return child->ViewAt(0);
    }
    static void ClickEdit(CContainer* form, int row) {
        QWidget* wnd = form->ViewAt(0)->GetWnd();
        auto* list = Control<QListWidget>(wnd, 11007);
        auto* edit = Control<QAbstractButton>(wnd, 11011);
        EXPECT_NE(list, nullptr);
        EXPECT_NE(edit, nullptr);
        if (!list || !edit || row >= list->count()) {
            ADD_FAILURE() << "no output row " << row;
            return;
        }
        list->setCurrentRow(row);
        Pump();
        QTest::mouseClick(edit, Qt::LeftButton);
        Pump();
    }
    // The plot forms closed, then the options form, then the sample's window.
    static void CloseAll(CContainer* sample, CContainer* form) {
        while (form->ChildCount() > 0) {
            form->GetChild(form->ChildCount() - 1)->Close(true);
            Pump();
        }
        form->Close(true);
        Pump();
        sample->Close(true);
        Pump();
    }

    // A drop-down of the form with entries to choose from.
    static void ExpectFilledCombo(Editor* form, unsigned id, const char* what) {
        auto* combo = Control<QComboBox>(form->GetWnd(), id);
        ASSERT_NE(combo, nullptr) << what;
        EXPECT_TRUE(combo->isVisibleTo(form->GetWnd())) << what;
        EXPECT_GT(combo->count(), 0) << what << " offers something to choose";
    }
};

TEST_F(PlotFormsReachTest, EachHorvathKawazoePlotOpensItsOwnForm) {
    CHKReportType names;
    CContainer* sample = nullptr;
    CContainer* form = nullptr;
    ASSERT_NO_FATAL_FAILURE(
        OpenForm(kCodeHorvathKawazoe, names.GetReportName().ToQString(), sample, form));
    ASSERT_NE(dynamic_cast<CHKEditor*>(form->ViewAt(0)), nullptr);
    for (int plot = 1; plot <= 2; ++plot) {
        SCOPED_TRACE(plot);
        Editor* editor = EditOutput(form, plot);
        ASSERT_NE(dynamic_cast<HKPlotEditor*>(editor), nullptr);
        EXPECT_EQ(editor->GetDialogId(), static_cast<unsigned>(kHkPlotTemplate));
        ExpectFilledCombo(editor, kCtlHkPlotYVariable, "what the plot shows");
        ExpectFilledCombo(editor, kCtlHkPlotXVariable, "what is drawn over it");
        EXPECT_NE(Control<QWidget>(editor->GetWnd(), kCtlHkPlotYMax), nullptr);
        // None of the MP options form's controls.
        EXPECT_EQ(Control<QWidget>(editor->GetWnd(), kCtlMpThickness), nullptr);
    }
    // Edit again on a plot shows its open form instead of a second one.
    const int open = form->ChildCount();
    ClickEdit(form, 1);
    EXPECT_EQ(form->ChildCount(), open);
    CloseAll(sample, form);
}

TEST_F(PlotFormsReachTest, EachMpPlotOpensTheMpPlotForm) {
    CMPMethodReportType names;
    CContainer* sample = nullptr;
    CContainer* form = nullptr;
    ASSERT_NO_FATAL_FAILURE(
        OpenForm(CMPMethodReportType::kCode, names.GetReportName().ToQString(), sample, form));
    ASSERT_NE(dynamic_cast<CMPEditor*>(form->ViewAt(0)), nullptr);
    for (int plot = 1; plot <= 4; ++plot) {
        SCOPED_TRACE(plot);
        Editor* editor = EditOutput(form, plot);
        ASSERT_NE(dynamic_cast<CMPPlotEditor*>(editor), nullptr);
        EXPECT_EQ(editor->GetDialogId(), static_cast<unsigned>(kMpPlotTemplate));
        ExpectFilledCombo(editor, kCtlMpPlotKind, "the plot's kind");
        ExpectFilledCombo(editor, kCtlMpOverlay, "the overlay");
    }
    CloseAll(sample, form);
}

TEST_F(PlotFormsReachTest, TheDubininDistributionPlotOpensItsOwnFormWithItsOverlayBox) {
    CDubininReportType names;
    CContainer* sample = nullptr;
    CContainer* form = nullptr;
    ASSERT_NO_FATAL_FAILURE(
        OpenForm(CDubininReportType::kCode, names.GetReportName().ToQString(), sample, form));
    ASSERT_NE(dynamic_cast<DubininEditor*>(form->ViewAt(0)), nullptr);
    Editor* iso = EditOutput(form, 1);
    EXPECT_NE(dynamic_cast<DubininIsoEditor*>(iso), nullptr);
    Editor* dist = EditOutput(form, 2);
    ASSERT_NE(dynamic_cast<DubininPlotEditor*>(dist), nullptr);
    EXPECT_EQ(dist->GetDialogId(), static_cast<unsigned>(kDubDistPlotTemplate));
    EXPECT_NE(Control<QWidget>(dist->GetWnd(), kCtlDubPlotOverlay), nullptr);
    // Not the MP plot form's kind and overlay drop-downs.
    EXPECT_EQ(Control<QComboBox>(dist->GetWnd(), kCtlMpPlotKind), nullptr);
    EXPECT_EQ(Control<QComboBox>(dist->GetWnd(), kCtlMpOverlay), nullptr);
    CloseAll(sample, form);
}

// The program registers its forms as it starts, the report forms among them: no form took an id
// that another form holds, and a second, different form on a taken id is refused.
TEST_F(PlotFormsReachTest, EveryRegisteredFormHoldsAnIdOfItsOwn) {
    const std::vector<int> refused = RefusedDialogTemplateIds();
    QStringList ids;
    for (int id : refused) ids << QString::number(id);
    EXPECT_TRUE(refused.empty()) << "registered twice: " << ids.join(", ").toStdString();

    const SDlgTemplate* hkPlot = FindDialogTemplate(static_cast<int>(kHkPlotTemplate));
    ASSERT_NE(hkPlot, nullptr);
    EXPECT_TRUE(RegisterDialogTemplate(*hkPlot)) << "the same form again is harmless";
    SDlgTemplate other = *hkPlot;
    other.items.pop_back();
    EXPECT_FALSE(RegisterDialogTemplate(other));
    EXPECT_EQ(FindDialogTemplate(static_cast<int>(kHkPlotTemplate))->items.size(),
              hkPlot->items.size())
        << "the first form keeps its id";
    EXPECT_EQ(RefusedDialogTemplateIds(), std::vector<int>{static_cast<int>(kHkPlotTemplate)});
    ClearRefusedDialogTemplateIds();
}

}  // namespace
