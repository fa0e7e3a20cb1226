// A sample's report forms as the analyst reaches them, in the program started as main() starts
// it: File > Open of an analysed sample, "Report" in the window's form selector shows the isotherm
// report's interactive editor inside the sample's window (its graphs and its single-point
// result), a change made there marks the window modified and is saved with the sample, and the
// simple form comes back through the same selector.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <vector>

#include "desktop/conditions/analysis_cond_editor.h"
#include "desktop/core/base_units.h"
#include "desktop/core/profile.h"
#include "desktop/core/subset_options.h"
#include "desktop/core/tests/unit_choice.h"
#include "desktop/core/units.h"
#include "desktop/editors/isotherm/isotherm_interactive_editor.h"
#include "desktop/editors/shared/interactive_report.h"
#include "desktop/editors/surface_area/bet_interactive_editor.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_options.h"
#include "desktop/reportdialogs/report_options_editor.h"
#include "desktop/reporttypes/isotherm/isotherm_report.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/editors/coll_po_t_editor.h"
#include "desktop/sample/sample.h"
#include "desktop/shell/option_keys.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/container.h"
#include "desktop/viewer/graph_pick_win.h"
#include "platform/desktop/wnd.h"
#include "program_fixture.h"

namespace {

std::string ControlText(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text().toStdString();
    return w->objectName().toStdString();
}

class SampleReportFormTest : public ProgramTest {
protected:
    // A sample whose isotherm follows the BET equation with Qm 100 cm3/g STP and C 100, its
    // single-point surface area taken at the measured point 0.26.
    QString WriteAnalysedSample(const QString& name) {
        const QString path = home.File(name);
        CGasAdsSample sample(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                             kAccessExclusive);
        EXPECT_TRUE(sample.IsComplete());
        std::vector<double> qs;
        for (double x : kPressures) qs.push_back(100 * 100 * x / ((1 - x) * (1 + 99 * x)));
        EXPECT_TRUE(sample.GetCollectedData()->ReplaceIsotherm(true, kPressures, qs));
        auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
        auto* summary =
            options ? dynamic_cast<CSummaryReportType*>(options->FindReportType(kCodeSummary))
                    : nullptr;
        EXPECT_NE(summary, nullptr);
        if (summary) summary->SetSinglePointPressure(CSummaryReportType::kSurfaceArea, 0.26);
        EXPECT_NE(sample.Create(CFileSpec()), 0);
        return path;
    }
    // The program in a main window of the size given, an analysed sample opened with File > Open
    // (on its report form, the isotherm editor's); its window and editor.
    void OpenOnReportForm(int width, int height, const QString& name, CContainer*& sample,
                          CIsothermInteractiveEditor*& editor) {
        StartProgram(width, height);
        const QString path = WriteAnalysedSample(name);
        sample = OpenWithFileOpen(path);
        ASSERT_NE(sample, nullptr);
        editor = HostedIsothermEditor(*sample);
        ASSERT_NE(editor, nullptr);
    }
    static QComboBox* Forms(CContainer& sample) {
        return Control<QComboBox>(sample.Wnd(), kFormSelectorId);
    }
    // A child form's Save and Close lie inside the main window's MDI area as it opens,
    // maximised and restored.
    void ExpectSaveAndCloseReachable(CContainer& child);
    // The Isotherm form of a sample of the adsorption and desorption points given (counts and
    // steps of relative pressure), opened with File > Open: in its window as opened, maximised
    // and restored, the list's view lies inside the program's window above the window's Close,
    // and scrolls to every point.
    void ExpectIsothermListScrolls(int adsorption, double adsorptionStep, int desorption,
                                   double desorptionStep);
    // Return on each radio button of the form beside the chosen one leaves the choice as it was.
    static void ExpectReturnKeepsTheChoice(QWidget* form);
    static CIsothermInteractiveEditor* HostedIsothermEditor(CContainer& sample) {
        auto* view = dynamic_cast<CInteractiveReportView*>(sample.GetActiveView());
        return view ? dynamic_cast<CIsothermInteractiveEditor*>(view->HostedEditor()) : nullptr;
    }
    // The numbers of the results table, in its order.
    static std::vector<double> ResultValues(const CIsothermInteractiveEditor& editor) {
        std::vector<double> values;
        const COptionTableBuilder* results = editor.ResultsBuilder();
        if (!results || !results->GetValueColumn()) return values;
        for (const CStr& t : results->GetValueColumn()->GetTexts())
            values.push_back(t.ToQString().trimmed().toDouble());
        return values;
    }
    static void Click(QAbstractButton* button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        Pump();
    }

    const std::vector<double> kPressures{0.03, 0.06, 0.10, 0.14, 0.18,
                                         0.22, 0.26, 0.30, 0.40, 0.60};
};

TEST_F(SampleReportFormTest, TheReportFormShowsTheIsothermEditorInTheSampleWindow) {
    // With the user's setting on, the sample opens on its simple form; "Report" is picked in
    // the selector.
    CProfileFile own(UserSettings());
    own.WriteString(CStr(u"private"), CStr(u"AlwaysOpenEditView"), CStr(u"1"));
    StartProgram(1400, 1000);
    const QString path = WriteAnalysedSample(QStringLiteral("bet.SMP"));
    CContainer* sample = OpenWithFileOpen(path);
    ASSERT_NE(sample, nullptr);
    QComboBox* forms = Forms(*sample);
    ASSERT_NE(forms, nullptr);
    EXPECT_EQ(forms->currentIndex(), 0) << "the setting keeps the simple form first";
    EXPECT_GE(forms->findText(QStringLiteral("Report")), 0);
    EXPECT_GE(forms->findText(QStringLiteral("Isotherm")), 0);

    Choose(forms, QStringLiteral("Report"));
    QPointer<CIsothermInteractiveEditor> editor = HostedIsothermEditor(*sample);
    ASSERT_NE(editor, nullptr) << "the isotherm editor is the sample window's form";
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(editor->isWindow()) << "inside the sample's window, not a window of its own";
    EXPECT_EQ(editor->window(), sample->Wnd()->window());
    EXPECT_FALSE(sample->IsModified()) << "opening the form changes nothing";
    // The editor fills the view it is hosted in, at the size it lays its pages out for (the
    // isotherm editor's 1000 x 650), which the window leaves room for.
    EXPECT_EQ(editor->size(), editor->parentWidget()->size());
    EXPECT_GE(editor->width(), 1000);
    EXPECT_GE(editor->height(), 650);
    EXPECT_TRUE(
        sample->Wnd()->rect().contains(editor->mapTo(sample->Wnd(), editor->rect().bottomRight())));
    for (int position :
         {CIsothermInteractiveEditor::kLinear, CIsothermInteractiveEditor::kLogarithmic}) {
        CReportGraphPointWin* graph = editor->PointWindow(position);
        ASSERT_NE(graph, nullptr);
        EXPECT_TRUE(graph->isVisible());
        EXPECT_GT(graph->width(), 100);
        EXPECT_NE(graph->GetItem(), nullptr);
    }

    // The single-point area by hand from the BET equation at the point 0.26:
    // q = 100 x 100 x 0.26 / (0.74 x 26.74) = 131.39542 cm3/g STP, and
    // (1 - 0.26) x q x 6.02214e23 x 0.162e-18 / 22414 = 423.212 m2/g. The program's sample takes
    // its relative pressures back from the stored absolute ones: within 1e-4 of the value.
    auto* surfaceArea = Control<QRadioButton>(editor, 12204);
    ASSERT_NE(surfaceArea, nullptr);
    Click(surfaceArea);
    const std::vector<double> results = ResultValues(*editor);
    ASSERT_EQ(results.size(), 2u) << "the pressure used and the single-point area";
    EXPECT_NEAR(results[0], 0.26, 1e-4);
    EXPECT_NEAR(results[1], 423.212, 423.212 * 1e-4);

    // The absolute axis is a change of the sample's isotherm report options.
    auto* absolute = Control<QRadioButton>(editor, CIsothermInteractiveEditor::kCtlAbsolute);
    ASSERT_NE(absolute, nullptr);
    Click(absolute);
    EXPECT_TRUE(sample->IsModified());
    ASSERT_NE(sample->SaveButton(), nullptr);
    EXPECT_TRUE(sample->SaveButton()->GetControl()->isEnabled());

    // The second report form is the isotherm's record view; the editor goes with the switch.
    Choose(forms, QStringLiteral("Isotherm"));
    EXPECT_EQ(editor, nullptr);
    ASSERT_NE(sample->GetActiveView(), nullptr);
    EXPECT_EQ(sample->GetActiveView()->GetDialogId(), 5465u);
    EXPECT_TRUE(sample->IsModified());

    // Back on the simple form the change is still to be saved.
    Choose(forms, forms->itemText(0));
    ASSERT_NE(sample->GetActiveView(), nullptr);
    EXPECT_EQ(dynamic_cast<CInteractiveReportView*>(sample->GetActiveView()), nullptr);
    EXPECT_NE(sample->Wnd()->findChild<QLineEdit*>(QStringLiteral("ctl1012")), nullptr)
        << "the simple form's sample ID";
    EXPECT_TRUE(sample->IsModified());
    QTest::mouseClick(sample->SaveButton()->GetControl(), Qt::LeftButton);
    Pump();
    EXPECT_FALSE(sample->IsModified());
    m_sink->Script({kAnsCancel});
    Menu(kCmdClose);
    EXPECT_TRUE(frame->OpenContainers().empty()) << "the saved window closes";

    CGasAdsSample saved(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                        kAccessExclusive);
    auto* options = dynamic_cast<CReportOptionsBase*>(saved.GetPart(kSubsetReportOptions));
    ASSERT_NE(options, nullptr);
    auto* isotherm = dynamic_cast<CIsothermReportType*>(options->FindReportType(kCodeIsotherm));
    ASSERT_NE(isotherm, nullptr);
    EXPECT_EQ(isotherm->interactivePlotType, 1) << "the report form's change was saved";
}

// Button 121 of the isotherm report form opens the sample's Po and temperature form in a child of
// the sample's window, once: a second click brings the same child forward. Its caption names the
// Po unit the user has chosen, and follows a change of it.
TEST_F(SampleReportFormTest, ThePoButtonOpensThePoAndTemperatureFormOfTheSampleOnce) {
    CContainer* sample = nullptr;
    CIsothermInteractiveEditor* editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenOnReportForm(1400, 1000, QStringLiteral("po.SMP"), sample, editor));
    auto* po = Control<QPushButton>(editor, CIsothermInteractiveEditor::kCtlPoAndTemperature);
    ASSERT_NE(po, nullptr);
    ASSERT_TRUE(po->isVisible());
    ASSERT_TRUE(po->isEnabled()) << "the editor is a form of the sample's window";
    auto poUnit = [] {
        return CBaseUnits::Instance()
            .GetUnitsText(CUnitsTypeList::CUnitsTypeListOf(GasPo_T::Instance()), false)
            .ToQString();
    };
    CBaseUnits::Instance().SetUnit(GasPressureSym_T::Instance(), 38);
    const QString first = po->text();
    EXPECT_TRUE(first.contains(poUnit())) << first.toStdString();
    CBaseUnits::Instance().SetUnit(GasPressureSym_T::Instance(), 39);
    EXPECT_NE(po->text(), first) << "the caption follows the unit";
    EXPECT_TRUE(po->text().contains(poUnit())) << po->text().toStdString();

    ASSERT_EQ(sample->ChildCount(), 0);
    QTest::mouseClick(po, Qt::LeftButton);
    Pump();
    ASSERT_EQ(sample->ChildCount(), 1);
    CContainer* child = sample->GetChild(0);
    ASSERT_NE(child, nullptr);
    auto* form = dynamic_cast<CGasCollPoAndTEditor*>(child->GetActiveView());
    ASSERT_NE(form, nullptr) << "the collected Po and temperature form";
    const GAD* firstSet = editor->DataSets() ? editor->DataSets()->GetAt(0) : nullptr;
    ASSERT_TRUE(firstSet && firstSet->GetSample() && firstSet->GetSample()->GetCollectedData());
    EXPECT_EQ(form->GetDialogId(),
              firstSet->GetSample()->GetCollectedData()->GetPoAndT().GetEditorTemplateId(false))
        << "the form the sample's options choose";
    ASSERT_NE(child->Wnd(), nullptr);
    QWidget* window = child->Wnd()->Outer();
    EXPECT_TRUE(window->isVisible());
    EXPECT_GT(form->GetWnd()->width(), 100);
    EXPECT_FALSE(child->Title().isEmpty());

    // Hidden and asked for again, the same form comes back.
    window->hide();
    QTest::mouseClick(po, Qt::LeftButton);
    Pump();
    EXPECT_EQ(sample->ChildCount(), 1) << "no second form";
    EXPECT_TRUE(window->isVisible());
    m_sink->Script({kAnsCancel, kAnsCancel});
    Menu(kCmdClose);
}

// The Po and temperature form opened from the report form shows the entered bath temperature in
// the analyst's temperature unit and takes it typed so: 77.3 K is -195.85 degrees C, and
// -195.80 degrees C typed is stored as 77.35 K.
TEST_F(SampleReportFormTest, ThePoFormShowsAndTakesTheBathTemperatureInTheUsersUnit) {
    CContainer* sample = nullptr;
    CIsothermInteractiveEditor* editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(
        OpenOnReportForm(1400, 1000, QStringLiteral("celsius.SMP"), sample, editor));
    const GAD* firstSet = editor->DataSets() ? editor->DataSets()->GetAt(0) : nullptr;
    ASSERT_TRUE(firstSet && firstSet->GetSample() && firstSet->GetSample()->GetCollectedData());
    CGasCollPoAndT& record = firstSet->GetSample()->GetCollectedData()->GetPoAndT();
    record.m_poOption = CGasCollPoAndT::kEnter;
    record.m_temperatureOption = 0;
    record.m_enteredTemperature = 77.3;
    CScopedUnitChoice celsius(AbsAnlTemp_T::Instance(), 56);
    QTest::mouseClick(
        Control<QPushButton>(editor, CIsothermInteractiveEditor::kCtlPoAndTemperature),
        Qt::LeftButton);
    Pump();
    ASSERT_EQ(sample->ChildCount(), 1);
    auto* form = dynamic_cast<CGasCollPoAndTEditor*>(sample->GetChild(0)->GetActiveView());
    ASSERT_NE(form, nullptr);
    auto* bath = Control<QLineEdit>(form->GetWnd(), kCtlPoTTemperature);
    ASSERT_NE(bath, nullptr);
    EXPECT_EQ(bath->text().trimmed(), QStringLiteral("-195.850"));
    EXPECT_EQ(GetWindowText(Control<QWidget>(form->GetWnd(), kCtlPoTTemperatureUnits)),
              QString::fromUtf8("\u00b0C"));
    bath->window()->activateWindow();
    bath->setFocus(Qt::OtherFocusReason);
    Pump();
    bath->selectAll();
    QTest::keyClicks(bath, QStringLiteral("-195.80"));
    Control<QLineEdit>(form->GetWnd(), kCtlPoTEnteredPo)->setFocus(Qt::OtherFocusReason);
    Pump();
    EXPECT_NEAR(record.m_enteredTemperature, 77.35, 1e-9);
    m_sink->Script({kAnsCancel, kAnsCancel, kAnsCancel});
    Menu(kCmdClose);
}

// A family with option 1044 keeps Po and the temperature apart: the same button opens the
// separate form, titled with the analyst's Po unit, which names that unit beside its choices.
TEST_F(SampleReportFormTest, WithOption1044ThePoButtonOpensTheSeparateForm) {
    CContainer* sample = nullptr;
    CIsothermInteractiveEditor* editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(
        OpenOnReportForm(1400, 1000, QStringLiteral("separate.SMP"), sample, editor));
    const GAD* firstSet = editor->DataSets() ? editor->DataSets()->GetAt(0) : nullptr;
    ASSERT_TRUE(firstSet && firstSet->GetSample() && firstSet->GetSample()->GetCollectedData());
    CGasAdsCollectedData& data = *firstSet->GetSample()->GetCollectedData();
    // The family's table as the sample reads it, with option 1044 while the form opens (the
    // program's tables are made afresh at its next start).
    auto& options = const_cast<CSubsetOptions&>(data.GetPartOptions());
    const bool was = options.IsEnabled(1044);
    options.SetFlag(1044, true);
    CScopedUnitChoice kPa(GasPressure_T::Instance(), 32);
    QTest::mouseClick(
        Control<QPushButton>(editor, CIsothermInteractiveEditor::kCtlPoAndTemperature),
        Qt::LeftButton);
    Pump();
    ASSERT_EQ(sample->ChildCount(), 1);
    CContainer* child = sample->GetChild(0);
    auto* form = dynamic_cast<CSeparateCollPoAndTEditor*>(child->GetActiveView());
    ASSERT_NE(form, nullptr) << "the separate form";
    EXPECT_EQ(form->GetDialogId(), kPoTTemplateSeparate);
    EXPECT_TRUE(child->Title().contains(QStringLiteral("kPa"))) << child->Title().toStdString();
    EXPECT_EQ(GetWindowText(Control<QWidget>(form->GetWnd(), kCtlSepPoChoice0 + 6)),
              QStringLiteral("Po entered (kPa)"));
    EXPECT_EQ(GetWindowText(Control<QWidget>(form->GetWnd(), kCtlPoTPoUnits)),
              QStringLiteral("kPa"));
    // Asked again, the same child comes forward.
    QTest::mouseClick(
        Control<QPushButton>(editor, CIsothermInteractiveEditor::kCtlPoAndTemperature),
        Qt::LeftButton);
    Pump();
    EXPECT_EQ(sample->ChildCount(), 1);
    options.SetFlag(1044, was);
    m_sink->Script({kAnsCancel, kAnsCancel, kAnsCancel});
    Menu(kCmdClose);
}

TEST_F(SampleReportFormTest, AnAnalysedSampleOpensOnItsReportFormSizedToTheMainWindow) {
    // A main window smaller than the editor: the report form takes four fifths of the MDI area.
    StartProgram(900, 700);
    const QString path = WriteAnalysedSample(QStringLiteral("first.SMP"));
    CContainer* sample = OpenWithFileOpen(path);
    ASSERT_NE(sample, nullptr);
    QPointer<CIsothermInteractiveEditor> editor = HostedIsothermEditor(*sample);
    ASSERT_NE(editor, nullptr) << "a sample with data opens on its first report form";
    EXPECT_EQ(Forms(*sample)->currentText(), QStringLiteral("Report"));
    QWidget* outer = sample->Wnd()->Outer();
    auto* area = frame->findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr);
    const QSize client = area->viewport()->size();
    EXPECT_NEAR(outer->width(), client.width() * 4 / 5, 1);
    EXPECT_NEAR(outer->height(), client.height() * 4 / 5, 1);
    EXPECT_FALSE(sample->IsModified());
    m_sink->Script({kAnsCancel});
    Menu(kCmdClose);
    EXPECT_TRUE(frame->OpenContainers().empty()) << "an unchanged report form closes quietly";
    EXPECT_EQ(editor, nullptr);
}

TEST_F(SampleReportFormTest, TheReportFormFitsItsPagesIntoTheViewItOpensIn) {
    // In a 1000 x 700 main window the sample's window gets four fifths of the MDI area, less than
    // the isotherm editor's 1000 x 650: both graphs' plots and the form's controls are laid out
    // inside what the view shows.
    CContainer* sample = nullptr;
    CIsothermInteractiveEditor* editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(
        OpenOnReportForm(1000, 700, QStringLiteral("small.SMP"), sample, editor));
    auto* view = dynamic_cast<CInteractiveReportView*>(sample->GetActiveView());
    ASSERT_NE(view, nullptr);
    QWidget* shown = view->HostWindow();
    ASSERT_LT(shown->width(), 1000) << "the case the editor's own size does not fit";
    ASSERT_LT(shown->height(), 650);
    const QRect visible = shown->rect();
    auto inside = [&](QWidget* w, const QRect& r) {
        return visible.contains(QRect(w->mapTo(shown, r.topLeft()), r.size()));
    };
    for (int position :
         {CIsothermInteractiveEditor::kLinear, CIsothermInteractiveEditor::kLogarithmic}) {
        CReportGraphPointWin* graph = editor->PointWindow(position);
        ASSERT_NE(graph, nullptr);
        ASSERT_TRUE(graph->isVisible());
        EXPECT_EQ(graph->grab().size(), graph->size()) << "drawn, so laid out";
        const SPlotRect& p = graph->PlotRect();
        const QRect plot(QPoint(p.left, p.top), QPoint(p.right, p.bottom));
        EXPECT_GT(plot.width(), 50) << position;
        EXPECT_GT(plot.height(), 50) << position;
        EXPECT_TRUE(inside(graph, plot)) << position << ": plot " << plot.x() << "," << plot.y()
                                         << " " << plot.width() << "x" << plot.height();
    }
    QWidget* form = editor->findChild<QWidget*>(QStringLiteral("form"));
    ASSERT_NE(form, nullptr);
    int controls = 0;
    for (QAbstractButton* b : form->findChildren<QAbstractButton*>()) {
        if (!b->isVisible()) continue;
        ++controls;
        EXPECT_TRUE(inside(b, b->rect())) << b->text().toStdString();
    }
    EXPECT_GE(controls, 6) << "two axis choices, three single points and the Po button";
    EXPECT_GE(form->width(), CInteractive::kMinRightWidth) << "the form keeps its width";

    // Smaller than the smallest layout, the view scrolls rather than cutting the pages.
    sample->Wnd()->Outer()->resize(500, 300);
    Pump();
    EXPECT_EQ(editor->size().expandedTo(CInteractiveReportView::kSmallestLayout), editor->size());
    auto* scroll = shown->findChild<QAbstractScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    m_sink->Script({kAnsCancel});
    Menu(kCmdClose);
}

TEST_F(SampleReportFormTest, ANewSampleWithoutDataOpensOnItsSimpleForm) {
    StartProgram();
    const QString path = home.File(QStringLiteral("empty.SMP"));
    {
        CGasAdsSample sample(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                             kAccessExclusive);
        ASSERT_NE(sample.Create(CFileSpec()), 0);
    }
    CContainer* sample = OpenWithFileOpen(path);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(HostedIsothermEditor(*sample), nullptr);
    EXPECT_EQ(Forms(*sample)->currentIndex(), 0);
    EXPECT_EQ(Forms(*sample)->findText(QStringLiteral("Report")), -1)
        << "no report forms without collected data";
}

// Without the basic report set the selector offers one report form per interactive editor of
// each report type of the sample's report options, in their order and named after them; the BET
// report's form is its interactive editor, inside the sample's window.
TEST_F(SampleReportFormTest, WithoutTheBasicReportSetEachReportTypeOffersItsEditors) {
    StartProgram(1400, 1000);
    ClearOptionKey(kOptionBasicReports);
    const QString path = WriteAnalysedSample(QStringLiteral("full.SMP"));
    QStringList expected;
    {
        CGasAdsSample copy(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                           kAccessExclusive);
        auto* options = dynamic_cast<CReportOptionsBase*>(copy.GetPart(kSubsetReportOptions));
        ASSERT_NE(options, nullptr);
        const CReportTypeList& list = options->GetReportList();
        for (int i = 0; i < list.GetCount(); ++i)
            if (auto* type = dynamic_cast<CReportType*>(list.GetTypeAt(i)))
                for (int n = 0; n < type->GetInteractiveGraphCount(); ++n)
                    expected << type->GetTitle().ToQString();
    }
    ASSERT_GE(expected.size(), 2) << "the catalogue offers the isotherm's and BET's editors";
    CContainer* sample = OpenWithFileOpen(path);
    ASSERT_NE(sample, nullptr);
    QComboBox* forms = Forms(*sample);
    ASSERT_NE(forms, nullptr);
    QStringList offered;
    for (int i = 2; i < forms->count(); ++i) offered << forms->itemText(i);
    // A type with more than one editor numbers them after its name.
    ASSERT_EQ(offered.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(offered[i].startsWith(expected[i])) << offered[i].toStdString();
    EXPECT_EQ(offered.removeDuplicates(), 0) << "every form has a name of its own";

    const QString bet = CBETReportType().GetTitle().ToQString();
    ASSERT_TRUE(offered.contains(bet));
    Choose(forms, bet);
    auto* view = dynamic_cast<CInteractiveReportView*>(sample->GetActiveView());
    ASSERT_NE(view, nullptr);
    QPointer<QWidget> editor = view->HostedEditor();
    EXPECT_NE(dynamic_cast<CBETInteractiveEditor*>(editor.data()), nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(editor->isWindow());
    Choose(forms, forms->itemText(0));
    EXPECT_EQ(editor, nullptr) << "the editor goes with its form";
    SetOptionKey(kOptionBasicReports);
}

// Report options > Overlays... of an analysed sample, a second sample chosen, and the window's
// Report form again: the overlay is drawn at once, without a save or a new report, and the
// graphs name each curve by its sample in a legend.
TEST_F(SampleReportFormTest, AnOverlayChosenInTheReportOptionsShowsOnTheReportFormAtOnce) {
    CContainer* sample = nullptr;
    CIsothermInteractiveEditor* editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(
        OpenOnReportForm(1400, 1000, QStringLiteral("MAIN.SMP"), sample, editor));
    const QString other = WriteAnalysedSample(QStringLiteral("OTHER.SMP"));
    auto curveTitles = [](CIsothermInteractiveEditor& e) {
        QStringList titles;
        CReportGraphPointWin* graph = e.PointWindow(CIsothermInteractiveEditor::kLinear);
        auto* data = graph ? dynamic_cast<CReportGraphData*>(graph->GetItem()) : nullptr;
        for (size_t i = 0; data && i < data->GetCurveCount(); ++i)
            titles << data->GetCurve(i)->GetTitle().ToQString();
        return titles;
    };
    ASSERT_FALSE(curveTitles(*editor).join(' ').contains(QStringLiteral("OTHER")));

    // The form that holds the report options, found through the window's form selector.
    QComboBox* forms = Forms(*sample);
    ASSERT_NE(forms, nullptr);
    CROBaseEditor* options = nullptr;
    for (int f = 0; f < forms->count() && !options; ++f) {
        Choose(forms, forms->itemText(f));
        for (int v = 0; v < sample->ViewCount() && !options; ++v)
            if ((options = dynamic_cast<CROBaseEditor*>(sample->ViewAt(v))))
                sample->SwitchView(v, true);
    }
    ASSERT_NE(options, nullptr) << "a form of the window holds the report options";
    auto* overlays = Control<QAbstractButton>(options->GetWnd(), kCtlOverlays);
    ASSERT_NE(overlays, nullptr);
    options->selectOverlays = [&](OverlayList& list) {
        list.SetDefaults();
        list.m_paths[0] = CStr::FromQString(other);
        return true;
    };
    QTest::mouseClick(overlays, Qt::LeftButton);
    Pump();
    EXPECT_TRUE(sample->IsModified());

    Choose(forms, QStringLiteral("Report"));
    editor = HostedIsothermEditor(*sample);
    ASSERT_NE(editor, nullptr);
    const QStringList titles = curveTitles(*editor);
    EXPECT_EQ(titles.filter(QStringLiteral("MAIN")).size(), 2) << titles.join(" | ").toStdString();
    EXPECT_EQ(titles.filter(QStringLiteral("OTHER")).size(), 2)
        << "the overlay is drawn: " << titles.join(" | ").toStdString();
    for (int position :
         {CIsothermInteractiveEditor::kLinear, CIsothermInteractiveEditor::kLogarithmic}) {
        auto* data = dynamic_cast<CReportGraphData*>(editor->PointWindow(position)->GetItem());
        ASSERT_NE(data, nullptr);
        EXPECT_NE(data->GetLegendMode(), 0) << "a legend names the curves, graph " << position;
    }
    sample->SetModified(false);
    m_sink->Script({kAnsCancel});
    Menu(kCmdClose);
}

// The controls of a window that the user clicks and types into, as placed: visible ones only.
static std::vector<QWidget*> ClickableControls(QWidget* window) {
    std::vector<QWidget*> controls;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->isVisible() && (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w)))
            controls.push_back(w);
    return controls;
}

// In the main window the program opens (1000 x 700), the Po and temperature form of an analysed
// sample shows its Save and Close inside the main window as it opens, maximised and restored;
// Return on its Po choice changes no choice.
TEST_F(SampleReportFormTest, ThePoFormFitsTheMainWindowAndReturnKeepsItsChoiceOnADisplay) {
    CContainer* sample = nullptr;
    CIsothermInteractiveEditor* editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(
        OpenOnReportForm(1000, 700, QStringLiteral("pofit.SMP"), sample, editor));
    auto* po = Control<QPushButton>(editor, CIsothermInteractiveEditor::kCtlPoAndTemperature);
    ASSERT_NE(po, nullptr);
    QTest::mouseClick(po, Qt::LeftButton);
    Pump();
    ASSERT_EQ(sample->ChildCount(), 1);
    CContainer* child = sample->GetChild(0);
    ASSERT_TRUE(child && child->Wnd());
    auto* form = dynamic_cast<CGasCollPoAndTEditor*>(child->GetActiveView());
    ASSERT_NE(form, nullptr);
    ASSERT_NO_FATAL_FAILURE(ExpectSaveAndCloseReachable(*child));
    ExpectReturnKeepsTheChoice(form->GetWnd());
    child->SetModified(false);
    sample->SetModified(false);
}

// The collected sample's Po and temperature form, opened from the report form in the main window
// the program opens (1000 x 700): every label and choice holds its text with the display's fonts,
// as the form opens, maximised and restored.
TEST_F(SampleReportFormTest, ThePoFormShowsItsTextsWholeOnADisplay) {
    CContainer* sample = nullptr;
    CIsothermInteractiveEditor* editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(
        OpenOnReportForm(1000, 700, QStringLiteral("potexts.SMP"), sample, editor));
    auto* po = Control<QPushButton>(editor, CIsothermInteractiveEditor::kCtlPoAndTemperature);
    ASSERT_NE(po, nullptr);
    QTest::mouseClick(po, Qt::LeftButton);
    Pump();
    ASSERT_EQ(sample->ChildCount(), 1);
    CContainer* child = sample->GetChild(0);
    ASSERT_TRUE(child && child->Wnd() && child->GetActiveView());
    QWidget* form = child->GetActiveView()->GetWnd();
    QWidget* outer = child->Wnd()->Outer();
    for (const char* when : {"as it opens", "maximised", "restored"}) {
        const std::string step(when);
        if (step == "maximised") outer->showMaximized();
        if (step == "restored") outer->showNormal();
        Pump();
        EXPECT_EQ(CutTexts(form).join(" | ").toStdString(), "") << when;
    }
    child->SetModified(false);
    sample->SetModified(false);
}

// The sample's "Po (p°) and temperature..." of its analysis conditions, in the main window the
// program opens: the form's Save and Close inside the main window, also maximised and restored,
// and Return changes none of its choices.
TEST_F(SampleReportFormTest, TheConditionsPoFormFitsAndReturnKeepsItsChoiceOnADisplay) {
    CContainer* sample = nullptr;
    CIsothermInteractiveEditor* editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(
        OpenOnReportForm(1000, 700, QStringLiteral("condpo.SMP"), sample, editor));
    QComboBox* forms = Forms(*sample);
    ASSERT_NE(forms, nullptr);
    QPushButton* po = nullptr;
    for (int f = 0; f < forms->count() && !po; ++f) {
        Choose(forms, forms->itemText(f));
        for (int v = 0; v < sample->ViewCount() && !po; ++v) {
            QWidget* w = sample->ViewAt(v)->GetWnd();
            if (auto* b = w ? Control<QPushButton>(w, kCtlPoTButton) : nullptr) {
                sample->SwitchView(v, true);
                po = b;
            }
        }
    }
    ASSERT_NE(po, nullptr) << "a form of the window offers Po and temperature...";
    Pump();
    ASSERT_TRUE(po->isVisible());
    QTest::mouseClick(po, Qt::LeftButton);
    Pump();
    ASSERT_EQ(sample->ChildCount(), 1) << "the Po and temperature form opens";
    CContainer* child = sample->GetChild(0);
    ASSERT_TRUE(child && child->Wnd() && child->GetActiveView());
    ASSERT_NO_FATAL_FAILURE(ExpectSaveAndCloseReachable(*child));
    ExpectReturnKeepsTheChoice(child->GetActiveView()->GetWnd());
    child->SetModified(false);
    sample->SetModified(false);
}

void SampleReportFormTest::ExpectSaveAndCloseReachable(CContainer& child) {
    auto* area = frame->findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr);
    QWidget* shown = area->viewport();
    QWidget* outer = child.Wnd()->Outer();
    auto reachable = [&](CMMButtonField* field, const char* what, const char* when) {
        ASSERT_NE(field, nullptr) << what;
        QWidget* b = field->GetControl();
        ASSERT_NE(b, nullptr) << what;
        EXPECT_TRUE(b->isVisible()) << what << " " << when;
        const QRect at(b->mapTo(shown, QPoint(0, 0)), b->size());
        EXPECT_TRUE(shown->rect().contains(at))
            << what << " " << when << ": at " << at.x() << "," << at.y() << " " << at.width() << "x"
            << at.height() << " in " << shown->width() << "x" << shown->height();
    };
    for (const char* when : {"as it opens", "maximised", "restored"}) {
        if (std::string(when) == "maximised") outer->showMaximized();
        if (std::string(when) == "restored") outer->showNormal();
        Pump();
        reachable(child.SaveButton(), "Save", when);
        reachable(child.CloseButton(), "Close", when);
    }
}

void SampleReportFormTest::ExpectReturnKeepsTheChoice(QWidget* form) {
    QRadioButton* chosen = nullptr;
    std::vector<QRadioButton*> radios;
    for (QRadioButton* r : form->findChildren<QRadioButton*>())
        if (r->isVisible() && r->isEnabled()) {
            radios.push_back(r);
            if (r->isChecked()) chosen = r;
        }
    ASSERT_NE(chosen, nullptr) << "the form shows its choice";
    for (QRadioButton* r : radios) {
        if (r == chosen || r->group() != chosen->group()) continue;
        r->setFocus(Qt::TabFocusReason);
        QTest::keyClick(r, Qt::Key_Return);
        Pump();
        EXPECT_TRUE(chosen->isChecked())
            << "Return on \"" << r->text().toStdString() << "\" changed the choice";
        if (!chosen->isChecked()) break;
    }
}

// The analysed sample's Report form, in the main window the program opens and maximised: no two
// of its controls overlap, so a click lands on the control drawn where it is made.
TEST_F(SampleReportFormTest, NoTwoControlsOfTheReportFormOverlap) {
    CContainer* sample = nullptr;
    CIsothermInteractiveEditor* editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(
        OpenOnReportForm(1000, 700, QStringLiteral("overlap.SMP"), sample, editor));
    QWidget* form = editor->findChild<QWidget*>(QStringLiteral("form"));
    ASSERT_NE(form, nullptr);
    auto check = [&](const char* when) {
        Pump();
        const std::vector<QWidget*> controls = ClickableControls(form);
        EXPECT_GE(controls.size(), 8u) << when << ": the free space's and the editor's own";
        for (size_t i = 0; i < controls.size(); ++i)
            for (size_t j = i + 1; j < controls.size(); ++j) {
                QWidget* a = controls[i];
                QWidget* b = controls[j];
                if (a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
                const QRect ra(a->mapTo(form, QPoint(0, 0)), a->size());
                const QRect rb(b->mapTo(form, QPoint(0, 0)), b->size());
                EXPECT_FALSE(ra.intersects(rb)) << when << ": \"" << ControlText(a)
                                                << "\" overlaps \"" << ControlText(b) << "\"";
            }
        // Each control is drawn where it is: clicking its middle reaches it.
        for (QWidget* c : controls) {
            const QPoint middle = c->mapTo(form, c->rect().center());
            EXPECT_EQ(form->childAt(middle), c)
                << when << ": \"" << ControlText(c) << "\" is covered";
        }
    };
    check("as it opens");
    sample->Wnd()->Outer()->showMaximized();
    check("maximised");
    sample->SetModified(false);
}

// "Isotherm", the second report form of an analysed sample: it lists the sample's points
// (relative pressure and quantity adsorbed, in the analyst's unit) and keeps the window's form
// selector, Save, Close and Report below it, so the analyst goes back as from any form. By hand
// from the BET equation (Qm 100, C 100): q(0.26) = 131.39542 cm3/g STP, which is
// 131.39542 / 22.4141 = 5.8622 mmol/g.
TEST_F(SampleReportFormTest, TheIsothermFormListsThePointsAndLeavesTheWayBack) {
    StartProgram(1400, 1000);
    const QString path = WriteAnalysedSample(QStringLiteral("listed.SMP"));
    CContainer* sample = OpenWithFileOpen(path);
    ASSERT_NE(sample, nullptr);
    QComboBox* forms = Forms(*sample);
    ASSERT_NE(forms, nullptr);
    struct SUnit {
        int16_t code;
        const char* unit;
        const char* at026;
    };
    for (const SUnit& u : {SUnit{27, "cm", "131.39"}, SUnit{26, "mmol/g", "5.862"}}) {
        SCOPED_TRACE(u.unit);
        CBaseUnits::Instance().SetUnit(GasAmountAdsorbed_T::Instance(), u.code);
        Choose(forms, forms->itemText(0));
        Choose(forms, QStringLiteral("Isotherm"));
        ASSERT_NE(sample->GetActiveView(), nullptr);
        EXPECT_EQ(sample->GetActiveView()->GetDialogId(), 5465u);
        auto* listing = sample->Wnd()->findChild<QLabel*>(QStringLiteral("ctl1"));
        ASSERT_NE(listing, nullptr);
        EXPECT_TRUE(listing->isVisible());
        const QString text = listing->text();
        const QStringList lines = text.split(QLatin1Char('\n'));
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^\\s*0\\.\\d{6}\\s"))).size(),
                  static_cast<qsizetype>(kPressures.size()))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(u.unit))) << text.toStdString();
        const QString at = lines.filter(QStringLiteral("0.260000")).value(0);
        EXPECT_TRUE(at.contains(QLatin1String(u.at026))) << text.toStdString();
        // The bar stays, whole, in the window and clear of the form.
        const QRect shown(listing->mapTo(sample->Wnd(), QPoint(0, 0)), listing->size());
        for (unsigned id : {unsigned{kFormSelectorId}, unsigned{kSaveButtonId},
                            unsigned{kCloseButtonId}, unsigned{kReportButtonId}}) {
            auto* w = sample->Wnd()->findChild<QWidget*>(QStringLiteral("ctl%1").arg(id));
            ASSERT_NE(w, nullptr) << id;
            EXPECT_TRUE(w->isVisible()) << id;
            const QRect at(w->mapTo(sample->Wnd(), QPoint(0, 0)), w->size());
            EXPECT_TRUE(sample->Wnd()->rect().contains(at)) << id;
            EXPECT_FALSE(at.intersects(shown)) << id;
        }
    }
    CBaseUnits::Instance().SetUnit(GasAmountAdsorbed_T::Instance(), 27);
    // Back through the selector, to the simple form.
    Choose(forms, forms->itemText(0));
    EXPECT_NE(sample->Wnd()->findChild<QLineEdit*>(QStringLiteral("ctl1012")), nullptr);
    EXPECT_FALSE(sample->IsModified());
}

void SampleReportFormTest::ExpectIsothermListScrolls(int adsorption, double adsorptionStep,
                                                     int desorption, double desorptionStep) {
    StartProgram();
    // Points of the BET isotherm of Qm 100 cm3/g STP and C 100, adsorption rising from 0.02 and
    // desorption falling from 0.95 by the steps given.
    std::vector<double> xs, qs;
    for (int i = 0; i < adsorption; ++i) xs.push_back(0.02 + i * adsorptionStep);
    for (int i = 0; i < desorption; ++i) xs.push_back(0.95 - i * desorptionStep);
    for (double x : xs) qs.push_back(100 * 100 * x / ((1 - x) * (1 + 99 * x)));
    const QString path = home.File(QStringLiteral("long.SMP"));
    {
        CGasAdsSample sample(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                             kAccessExclusive);
        ASSERT_TRUE(sample.GetCollectedData()->ReplaceIsotherm(true, xs, qs));
        ASSERT_NE(sample.Create(CFileSpec()), 0);
    }
    CContainer* sample = OpenWithFileOpen(path);
    ASSERT_NE(sample, nullptr);
    QComboBox* forms = Forms(*sample);
    ASSERT_NE(forms, nullptr);
    Choose(forms, QStringLiteral("Isotherm"));
    auto* listing = sample->Wnd()->findChild<QLabel*>(QStringLiteral("ctl1"));
    ASSERT_NE(listing, nullptr);
    const QStringList lines = listing->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.filter(QRegularExpression(QStringLiteral("^\\s*0\\.\\d{6}\\s"))).size(),
              adsorption + desorption)
        << listing->text().toStdString();
    auto* list = sample->Wnd()->findChild<QScrollArea*>(QStringLiteral("isothermList"));
    ASSERT_NE(list, nullptr) << "the list scrolls";
    QWidget* area = frame->Client()->viewport();
    QWidget* outer = sample->Wnd()->Outer();
    for (const char* when : {"as opened", "maximised", "restored"}) {
        SCOPED_TRACE(when);
        if (std::string(when) == "maximised") outer->showMaximized();
        if (std::string(when) == "restored") outer->showNormal();
        Pump();
        QWidget* shown = list->viewport();
        ASSERT_TRUE(shown->isVisible());
        const QRect inArea(shown->mapTo(area, QPoint(0, 0)), shown->size());
        EXPECT_TRUE(area->rect().contains(inArea))
            << "the list's view lies inside the program's window: " << inArea.bottom() << " of "
            << area->height();
        // The buttons below the list are not drawn over it: its last line shown is no hidden one.
        ASSERT_NE(sample->CloseButton(), nullptr);
        QWidget* close = sample->CloseButton()->GetControl();
        ASSERT_NE(close, nullptr);
        EXPECT_TRUE(close->isVisible());
        const QRect closeInArea(close->mapTo(area, QPoint(0, 0)), close->size());
        EXPECT_TRUE(area->rect().contains(closeInArea)) << "Close lies inside the program's window";
        EXPECT_LT(inArea.bottom(), closeInArea.top()) << "the list's view ends above Close";
        QScrollBar* bar = list->verticalScrollBar();
        if (listing->height() <= shown->height()) {
            // Room for the whole list: every point is in view as it is.
            EXPECT_LE(listing->mapTo(shown, QPoint(0, listing->height())).y(), shown->height());
            continue;
        }
        EXPECT_TRUE(bar->isVisible());
        // The wheel scrolls it, and the bar reaches the last point.
        bar->setValue(0);
        const QPoint centre = shown->rect().center();
        QWheelEvent wheel(centre, shown->mapToGlobal(centre), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(shown, &wheel);
        EXPECT_GT(bar->value(), 0) << "the wheel scrolls the list";
        bar->setValue(bar->maximum());
        Pump();
        EXPECT_LE(listing->mapTo(shown, QPoint(0, listing->height())).y(), shown->height())
            << "the last point comes into view";
    }
}

// The Isotherm form of a sample of 46 points (25 adsorption, 21 desorption): in the window as it
// opens, maximised and restored, the list scrolls to every point, by its bar and by the wheel,
// and what it shows lies inside the program's window, above the window's buttons.
TEST_F(SampleReportFormTest, TheIsothermFormOfFortySixPointsScrollsToEveryPointOnADisplay) {
    ExpectIsothermListScrolls(25, 0.04, 21, 0.04);
}

// A list taller than the screen in any fixed font: the window opens bounded to the program's
// window, and its form with it, so the list scrolls inside what is shown.
TEST_F(SampleReportFormTest, TheIsothermFormOfAListTallerThanTheScreenScrollsInsideItOnADisplay) {
    ExpectIsothermListScrolls(80, 0.012, 70, 0.013);
}

}  // namespace
