// The t-plot options form: a thickness range typed the wrong way round is refused, not turned
// round, and the graph's fields follow the graph and autoscale boxes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "desktop/core/app_paths.h"
#include "desktop/core/base_units.h"
#include "desktop/core/log.h"
#include "desktop/core/units.h"
#include "desktop/editors/surface_area/bet_editor.h"
#include "desktop/editors/surface_area/t_plot_editor.h"
#include "desktop/ui/container.h"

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

}  // namespace

// A range typed the wrong way round, on each form that offers one: neither end moves by
// itself, the form cannot be saved, and whichever end the analyst is in says what is wrong with
// both values; putting the end above the start again takes both.
TEST(TPlotEditor, AReversedRangeIsRefusedNamingBothEndsAndNothingMovesByItself) {
    TPlotEditorApp();
    RegisterBETEditorTemplates();
    struct SCase {
        const char* form;
        unsigned startId, endId;
        double start, end;       // the range the form opens with (stored units)
        double typed, fixedEnd;  // a start above the end, then an end above that start
    };
    const SCase cases[] = {
        {"t-plot thickness", kCtlTpLow, kCtlTpHigh, 3.5, 5.0, 6.0, 7.0},
        {"BET line fit", kCtlBetFitLow, kCtlBetFitHigh, 0.05, 0.30, 0.35, 0.40},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.form);
        CTPlotReportType tplot;
        CBETReportType bet;
        double* start = &tplot.thicknessLow;
        double* end = &tplot.thicknessHigh;
        std::unique_ptr<CMMIEditor> form;
        if (c.startId == kCtlTpLow) {
            form = std::make_unique<TPlotEditor>(CTPlotReportType::kEditorTemplate, nullptr, tplot);
        } else {
            start = &bet.fitLow;
            end = &bet.fitHigh;
            form = std::make_unique<CBETEditor>(CBETReportType::kEditorTemplate, nullptr, bet);
        }
        *start = c.start;
        *end = c.end;
        form->RefreshFields();
        form->GetWnd()->show();
        auto* startEdit = TPlotControl<QLineEdit>(*form, c.startId);
        auto* endEdit = TPlotControl<QLineEdit>(*form, c.endId);
        ASSERT_TRUE(startEdit && endEdit);
        const bool thickness = c.startId == kCtlTpLow;
        auto type = [&](QLineEdit* edit, double v) {
            if (thickness) {
                TPlotType(edit, v);
                return;
            }
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, QString::number(v));
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(edit, &out);
        };
        type(startEdit, c.typed);
        EXPECT_NEAR(*end, c.end, 1e-12) << "the end stays where the analyst put it";
        EXPECT_TRUE(form->HasErrorField()) << "a reversed range cannot be saved";
        const QString endShown = endEdit->text().trimmed();
        const QString startShown = startEdit->text().trimmed();
        for (unsigned id : {c.startId, c.endId}) {
            CMMField* field = form->FindField(id);
            ASSERT_NE(field, nullptr);
            field->OnFocusGained(nullptr);  // the analyst clicks into it
            const QString said = field->GetMessage();
            EXPECT_TRUE(said.contains(startShown) && said.contains(endShown) &&
                        said.contains(QStringLiteral("reversed")))
                << id << ": " << said.toStdString();
        }
        type(endEdit, c.fixedEnd);
        EXPECT_FALSE(form->HasErrorField());
        EXPECT_NEAR(*start, c.typed, 1e-9);
        EXPECT_NEAR(*end, c.fixedEnd, 1e-9);
        EXPECT_TRUE(form->IsModified());
    }
}

// A container whose own form is the t-plot options form, as in a sample window.
struct STPlotOptionsRecord : IContainerRecord {
    explicit STPlotOptionsRecord(CTPlotReportType& t) : type(t) {}
    CTPlotReportType& type;
    TPlotEditor* editor = nullptr;
    int GetSubsetId() const override { return CTPlotReportType::kSubsetId; }
    QString GetFilePath() const override { return {}; }
    bool Edit(CContainer* c) override {
        editor = new TPlotEditor(CTPlotReportType::kEditorTemplate, c, type);
        return true;
    }
    bool Create() override { return true; }
};

void TPlotPump() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The thickness equation's form opened from the t-plot form can be left by Close as well as by
// Save: unchanged it just closes; changed, the analyst is asked, and No puts the constants back.
TEST(TPlotEditor, TheThicknessEquationFormClosesWithoutSaving) {
    TPlotEditorApp();
    // The question reaches the analyst through the application log, opened in a scratch folder.
    QTemporaryDir logDir;
    ASSERT_TRUE(logDir.isValid());
    auto sink = std::make_shared<CScriptedMessageSink>();
    const CStr oldProgram = GetProgramFilePath();
    StringTable::EnsureLoaded();
    CLogger::Instance().Shutdown();
    SetProgramFilePath(CStr::FromQString(logDir.filePath(QStringLiteral("6573"))));
    SetMessageSink(sink);
    ASSERT_TRUE(CLogMessage::OpenLog());
    CTPlotReportType type;
    type.equationType = qvx::CThicknessFunction::eHarkinsJura;
    const double before = type.harkins.m_param0;
    STPlotOptionsRecord record(type);
    auto* c = new CContainer(&record, false);
    ASSERT_TRUE(c->CreateFrame(QRect(0, 0, 900, 700)));
    TPlotPump();
    ASSERT_NE(record.editor, nullptr);
    record.editor->GetWnd()->show();
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "unchanged" : "changed, then not saved");
        auto* edit = TPlotControl<QAbstractButton>(*record.editor, kCtlTpEditEquation);
        ASSERT_NE(edit, nullptr);
        const int children = c->ChildCount();
        edit->click();
        TPlotPump();
        ASSERT_EQ(c->ChildCount(), children + 1) << "the equation's form opens beside the options";
        CContainer* page = c->GetChild(c->ChildCount() - 1);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->ViewCount(), 1);
        QWidget* pageWnd = page->ViewAt(0)->GetWnd()->window();
        auto* close = pageWnd->findChild<QAbstractButton*>(QString("ctl%1").arg(kCloseButtonId));
        ASSERT_NE(close, nullptr);
        EXPECT_TRUE(close->isEnabled()) << "Close, not only Save, leaves the form";
        if (pass == 1) {
            auto* a = pageWnd->findChild<QLineEdit*>(QStringLiteral("ctl11270"));
            ASSERT_NE(a, nullptr);
            a->setFocus();
            a->selectAll();
            QTest::keyClicks(a, QStringLiteral("20"));
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(a, &out);
            ASSERT_NEAR(type.harkins.m_param0, 20, 1e-9);
            sink->Script({1});  // No: do not keep the changes
        }
        const size_t asked = sink->m_asked.size();
        close->click();
        TPlotPump();
        EXPECT_EQ(c->ChildCount(), children) << "the form is gone";
        EXPECT_EQ(sink->m_asked.size(), asked + (pass == 1 ? 1u : 0u));
        EXPECT_NEAR(type.harkins.m_param0, before, 1e-12);
    }
    c->SetModified(false);
    c->CloseFrame();
    TPlotPump();
    CLogger::Instance().Shutdown();
    SetMessageSink(nullptr);
    SetProgramFilePath(oldProgram);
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
