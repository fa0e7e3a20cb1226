// Overlays in the printed report as the analyst chooses them: a sample's report options,
// Overlays... with two more samples, and File > Reports of Samples on the sample. The isotherm
// plots draw the overlays where the Isotherm options' "Overlay samples" box is ticked, saved or
// not yet saved, each sample named in a legend under the plot; with the box not ticked the
// report's message page says that they are not drawn and names the box.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QListWidget>
#include <QTabBar>
#include <QTest>

#include "desktop/editors/isotherm/isotherm_editor.h"
#include "desktop/report/overlay_list.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_options.h"
#include "desktop/reportdialogs/report_options_editor.h"
#include "desktop/reporttypes/isotherm/isotherm_report.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/shell/main_frame.h"
#include "desktop/ui/container.h"
#include "desktop/viewer/graph_views.h"
#include "desktop/viewer/graph_win.h"
#include "desktop/viewer/report_frame.h"
#include "program_fixture.h"

namespace {

class OverlayReportProgram : public ProgramTest {
protected:
    // A sample whose isotherm follows the BET equation with monolayer `qm` and C 100, its
    // description `description`, with the isotherm report.
    QString WriteIsothermSample(const QString& name, const char16_t* description, double qm) {
        return WriteNewSample(name, [qm, description](CGasAdsSample& sample) {
            if (!SelectReportType<CIsothermReportType>(sample, kCodeIsotherm)) return false;
            auto* info = PartOf<CGasAdsSmpInfo>(sample, kSubsetSampleInformation);
            if (!info) return false;
            info->SetDescription(1, CStr(description));
            std::vector<double> xs, qs;
            for (double x : {0.05, 0.1, 0.2, 0.3, 0.5, 0.7, 0.9}) {
                xs.push_back(x);
                qs.push_back(qm * 100 * x / ((1 - x) * (1 + 99 * x)));
            }
            return sample.GetCollectedData()->ReplaceIsotherm(true, xs, qs);
        });
    }
    // The graphs of the report's isotherm plot pages (relative pressure).
    static std::vector<CReportGraphData*> IsothermPlots(CReportFrame& report) {
        std::vector<CReportGraphData*> graphs;
        CReportModel& model = report.View()->GetReportModel();
        for (size_t s = 0; s < model.GetSectionCount(); ++s) {
            CReportTypeData* section = model.GetSection(s);
            const QString name = section ? section->GetName().ToQString() : QString();
            if (name != QStringLiteral("Isotherm Linear Plot") &&
                name != QStringLiteral("Isotherm Log Plot"))
                continue;
            for (size_t i = 0; i < section->GetItemCount(); ++i)
                if (auto* g = dynamic_cast<CReportGraphData*>(section->GetItem(i)))
                    graphs.push_back(g);
        }
        return graphs;
    }
    static QStringList CurveTitles(const CReportGraphData& graph) {
        QStringList titles;
        for (size_t i = 0; i < graph.GetCurveCount(); ++i)
            titles << graph.GetCurve(i)->GetTitle().ToQString();
        return titles;
    }
    // The texts the tables of every page of the report draw.
    QStringList AllPageTexts(CReportFrame& report) {
        QStringList texts;
        for (const QString& page : PageTitles(report)) texts += PageTexts(report, page);
        return texts;
    }
    // The report options page's Edit on the isotherm report: its options form in a child window.
    IsothermEditor* OpenIsothermOptions(CContainer* sample, CROBaseEditor* options) {
        auto* list = Control<QListWidget>(options->GetWnd(), kCtlReportList);
        auto* edit = Control<QAbstractButton>(options->GetWnd(), kCtlEditReport);
        if (!list || !edit) return nullptr;
        const auto rows = list->findItems(QStringLiteral("Isotherm"), Qt::MatchExactly);
        if (rows.size() != 1) return nullptr;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(rows.front()).center());
        Pump();
        QTest::mouseClick(edit, Qt::LeftButton);
        Pump();
        CContainer* child =
            sample->ChildCount() ? sample->GetChild(sample->ChildCount() - 1) : nullptr;
        return child ? dynamic_cast<IsothermEditor*>(child->GetActiveView()) : nullptr;
    }
};

TEST_F(OverlayReportProgram, OverlaysChosenInTheOptionsAreDrawnAndNamedInTheReportPlots) {
    StartProgram(1400, 1000);
    const QString main = WriteIsothermSample(QStringLiteral("MAIN.SMP"), u"silica", 100);
    const QString first = WriteIsothermSample(QStringLiteral("FIRST.SMP"), u"alumina", 80);
    const QString second = WriteIsothermSample(QStringLiteral("SECOND.SMP"), u"SECOND", 60);
    CROBaseEditor* options = nullptr;
    CContainer* sample = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenSamplePage(main, sample, options));
    auto* overlays = Control<QAbstractButton>(options->GetWnd(), kCtlOverlays);
    ASSERT_NE(overlays, nullptr);
    options->selectOverlays = [&](OverlayList& list) {
        list.SetDefaults();
        list.m_paths[0] = CStr::FromQString(first);
        list.m_paths[1] = CStr::FromQString(second);
        return true;
    };
    QTest::mouseClick(overlays, Qt::LeftButton);
    Pump();
    ASSERT_TRUE(sample->IsModified());

    {
        SCOPED_TRACE("overlays chosen, the Isotherm options' box not ticked");
        CReportFrame* report = OpenSampleReport(main);
        ASSERT_NE(report, nullptr);
        const std::vector<CReportGraphData*> plots = IsothermPlots(*report);
        ASSERT_EQ(plots.size(), 2u);
        for (CReportGraphData* plot : plots)
            EXPECT_TRUE(CurveTitles(*plot).filter(QStringLiteral("FIRST")).isEmpty());
        EXPECT_FALSE(AllPageTexts(*report).filter(QStringLiteral("\"Overlay samples\"")).isEmpty())
            << "the report says why the overlays are not drawn, naming the box";
        report->close();
        Pump();
    }

    // The box ticked in the Isotherm options form.
    IsothermEditor* isotherm = OpenIsothermOptions(sample, options);
    ASSERT_NE(isotherm, nullptr) << "Edit opens the Isotherm options";
    auto* box = Control<QCheckBox>(isotherm->GetWnd(), kCtlIsoOverlays);
    ASSERT_NE(box, nullptr);
    ASSERT_FALSE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    Pump();
    ASSERT_TRUE(box->isChecked());
    sample->GetChild(sample->ChildCount() - 1)->Close(true);
    Pump();

    // The sample window's Report button: unsaved, the report takes the options as the window
    // shows them; saved, as the file holds them.
    auto* reportButton = Control<QAbstractButton>(sample->Wnd(), kReportButtonId);
    ASSERT_NE(reportButton, nullptr);
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "saved" : "not saved");
        if (saved) ClickSave(sample);
        const size_t before = frame->ReportFrames().size();
        QTest::mouseClick(reportButton, Qt::LeftButton);
        Pump();
        ASSERT_EQ(frame->ReportFrames().size(), before + 1) << "the report window opens";
        auto* report = dynamic_cast<CReportFrame*>(frame->ReportFrames().back());
        ASSERT_NE(report, nullptr);
        const std::vector<CReportGraphData*> plots = IsothermPlots(*report);
        ASSERT_EQ(plots.size(), 2u);
        for (CReportGraphData* plot : plots) {
            const QStringList titles = CurveTitles(*plot);
            SCOPED_TRACE(titles.join(" | ").toStdString());
            // Each sample by its file name and description, the description left out where it
            // only repeats the name.
            for (const char* name : {"MAIN : silica", "FIRST : alumina", "SECOND   "})
                EXPECT_EQ(titles.filter(QLatin1String(name)).size(), 1) << name;
            EXPECT_TRUE(titles.filter(QStringLiteral("SECOND : SECOND")).isEmpty());
            EXPECT_EQ(plot->GetLegendMode(), 5) << "a legend under the plot names the samples";
        }
        EXPECT_TRUE(AllPageTexts(*report).filter(QStringLiteral("\"Overlay samples\"")).isEmpty());
        // The page drawn: its graph's legend has an entry for each sample.
        const QStringList pages = PageTitles(*report);
        const int linear = PageWith(pages, QStringLiteral("Isotherm Linear Plot"));
        ASSERT_GE(linear, 0) << pages.join(" | ").toStdString();
        auto* tabs = report->View()->findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(linear).center());
        Pump();
        CReportGraphWin* drawn = nullptr;
        for (CReportGraphWin* w : report->View()->findChildren<CReportGraphWin*>())
            if (w->isVisible()) drawn = w;
        ASSERT_NE(drawn, nullptr) << "the plot is drawn";
        drawn->grab();
        ASSERT_NE(drawn->LegendView(), nullptr);
        EXPECT_EQ(drawn->LegendView()->Entries().size(), 3u);
        EXPECT_GT(drawn->LegendView()->Height(), 0);
        report->close();
        Pump();
    }
    sample->SetModified(false);
    m_sink->Script({kAnsCancel});
    Menu(kCmdClose);
}

}  // namespace
