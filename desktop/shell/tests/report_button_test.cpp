// The Report button of a sample's window, as the analyst reaches it: the program started as main()
// starts it, a sample file opened with File > Open, the button clicked; the sample's report opens
// in a report window of the main window with its BET page drawn.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <algorithm>
#include <vector>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/shell/option_keys.h"
#include "desktop/ui/container.h"
#include "desktop/viewer/report_frame.h"
#include "desktop/viewer/report_item_win.h"
#include "program_fixture.h"

namespace {

class ReportButtonTest : public ProgramTest {
protected:
    // The sample windows close while the program is still whole, whatever the test reached.
    void TearDown() override {
        if (frame) {
            const std::vector<CContainer*> open = frame->OpenContainers();
            // Whatever the opening changed is not kept.
            for (CContainer* c : open) {
                m_sink->Script({kAnsNo});
                c->Close(true);
            }
            Pump();
        }
        ProgramTest::TearDown();
    }
    // A sample in the home with its BET report selected. With `measured`, an isotherm generated
    // from the BET equation, q = Qm C x / ((1 - x)(1 - x + C x)), Qm 100 cm3/g STP and C 100,
    // as a finished analysis leaves it; without, a sample nobody has analysed yet.
    QString WriteSample(const QString& name, bool measured, bool selectBet = true) {
        const QString path = home.File(name);
        CGasAdsSample sample(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                             kAccessExclusive);
        EXPECT_TRUE(sample.IsComplete());
        auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
        EXPECT_NE(options, nullptr);
        if (!options) return {};
        // A new sample starts with the default method's reports: none unless asked for here.
        options->ClearSelection();
        if (selectBet) options->SelectReport(kCodeBet);
        auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(sample.GetPart(kSubsetAnalysisConditions));
        EXPECT_NE(cond, nullptr);
        if (!cond) return {};
        cond->AdsorptivePart(320).Data().adsorptiveName = CStr(u"N2");
        cond->AdsorptivePart(320).Data().crossSectionalArea = 0.162;
        if (measured) {
            std::vector<double> xs, qs;
            for (double x : {0.03, 0.06, 0.10, 0.14, 0.18, 0.22, 0.26, 0.29}) {
                xs.push_back(x);
                qs.push_back(100 * 100 * x / ((1 - x) * (1 - x + 100 * x)));
            }
            EXPECT_TRUE(sample.GetCollectedData()->ReplaceIsotherm(true, xs, qs));
            sample.SetSampleState(kStateComplete);
        }
        EXPECT_NE(sample.Create(CFileSpec()), 0);
        return path;
    }
    // File > Open with the file chosen in its selector: the sample's window.
    CContainer* OpenWithFileOpen(const QString& path) {
        frame->selectFiles = [path](const QString&, const QString&, const QStringList&, bool) {
            return QStringList{path};
        };
        frame->OnCommand(kCmdOpen);
        Pump();
        for (CContainer* c : frame->OpenContainers())
            if (c->GetRecord() && c->GetRecord()->GetFilePath() == path) return c;
        return nullptr;
    }
    static QAbstractButton* ReportButton(CContainer* sample) {
        return sample->Wnd()->findChild<QAbstractButton*>(
            QStringLiteral("ctl%1").arg(kReportButtonId));
    }
};

TEST_F(ReportButtonTest, TheReportButtonOfAMeasuredSampleShowsItsBetPage) {
    StartProgram();
    const QString path = WriteSample(QStringLiteral("measured.SMP"), true);
    ASSERT_FALSE(path.isEmpty());
    CContainer* sample = OpenWithFileOpen(path);
    ASSERT_NE(sample, nullptr) << "File > Open opens the sample's window";
    QAbstractButton* report = ReportButton(sample);
    ASSERT_NE(report, nullptr) << "a sample's window has a Report button";
    EXPECT_TRUE(report->isVisible());
    EXPECT_FALSE(report->text().isEmpty());
    ASSERT_TRUE(report->isEnabled()) << "the sample has an isotherm to report";

    ASSERT_TRUE(frame->ReportFrames().empty());
    QTest::mouseClick(report, Qt::LeftButton);
    Pump();
    ASSERT_EQ(frame->ReportFrames().size(), 1u) << "the report window opens";
    auto* window = dynamic_cast<CReportFrame*>(frame->ReportFrames().front());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_GT(window->width(), 200);
    EXPECT_GT(window->height(), 150);
    // Titled with the sample's path, shortened to fit a title bar: the file's name stays.
    const QString prefix = CStr::CStrFromResource(2656).ToQString();
    const QString title = window->windowTitle();
    EXPECT_TRUE(title.startsWith(prefix) && !prefix.startsWith('[')) << title.toStdString();
    EXPECT_TRUE(title.endsWith(QStringLiteral("/measured.SMP"))) << title.toStdString();
    EXPECT_LE(title.size() - prefix.size(), 54) << title.toStdString();
    auto* tabs = window->View()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    const QString results = CStr::CStrFromResource(kTxtBetPageTitle).ToQString() +
                            CStr::CStrFromResource(kTxtResultsSuffix).ToQString();
    int page = -1;
    for (int t = 0; t < tabs->count(); ++t)
        if (tabs->tabText(t) == results) page = t;
    ASSERT_GE(page, 0) << "the BET results page";
    tabs->setCurrentIndex(page);
    Pump();
    // The area of the generating isotherm, by hand: 100 x 6.02214e23 x 0.162e-18 / 22414 =
    // 435.26 m2/g.
    const QStringList drawn = DrawnTableTexts(window);
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](const QString& t) {
        return t.contains(QStringLiteral("435.2"));
    })) << drawn.join(" | ").toStdString();
    EXPECT_TRUE(m_sink->m_asked.empty()) << "no warning on the way";
}

// A measured sample that selects no report: the button says so and opens no empty window.
TEST_F(ReportButtonTest, ASampleSelectingNoReportSaysSoAndOpensNothing) {
    StartProgram();
    const QString path = WriteSample(QStringLiteral("unselected.SMP"), true, false);
    ASSERT_FALSE(path.isEmpty());
    CContainer* sample = OpenWithFileOpen(path);
    ASSERT_NE(sample, nullptr);
    QAbstractButton* report = ReportButton(sample);
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(report->isEnabled());
    m_sink->m_asked.clear();
    QTest::mouseClick(report, Qt::LeftButton);
    Pump();
    EXPECT_TRUE(frame->ReportFrames().empty()) << "no report window";
    ASSERT_EQ(m_sink->m_asked.size(), 1u);
    const QString said = m_sink->m_asked.front().text.ToQString();
    EXPECT_TRUE(said.contains(QStringLiteral("unselected.SMP"))) << said.toStdString();
    EXPECT_FALSE(said.startsWith('[')) << "a worded text: " << said.toStdString();
}

TEST_F(ReportButtonTest, ASampleWithoutAnIsothermHasItsReportButtonDisabled) {
    StartProgram();
    const QString path = WriteSample(QStringLiteral("empty.SMP"), false);
    ASSERT_FALSE(path.isEmpty());
    CContainer* sample = OpenWithFileOpen(path);
    ASSERT_NE(sample, nullptr);
    QAbstractButton* report = ReportButton(sample);
    ASSERT_NE(report, nullptr);
    EXPECT_FALSE(report->isEnabled()) << "nothing measured: nothing to report";
}

}  // namespace

// Under the account mode the report says when it shows changes the sample's window holds unsaved:
// its title begins with text 2657 instead of 2656, and saving it as a report file first says that
// the file keeps the report as it is now. Without the mode, or without a change, it is titled as
// ever.
TEST_F(ReportButtonTest, AReportOfUnsavedChangesSaysSoUnderTheAccountMode) {
    StartProgram();
    const QString path = WriteSample(QStringLiteral("edited.SMP"), true);
    ASSERT_FALSE(path.isEmpty());
    CContainer* sample = OpenWithFileOpen(path);
    ASSERT_NE(sample, nullptr);
    const QString plain = CStr::CStrFromResource(2656).ToQString();
    const QString unsaved = CStr::CStrFromResource(2657).ToQString();
    ASSERT_FALSE(unsaved.startsWith('[')) << "the title has a text";
    struct SCase {
        bool accountMode;
        bool edited;
        bool marked;
    };
    for (const SCase& t :
         {SCase{true, false, false}, SCase{false, true, false}, SCase{true, true, true}}) {
        t.accountMode ? SetOptionKey(kOptionAccountMode) : ClearOptionKey(kOptionAccountMode);
        if (t.edited) {
            // The analyst types into the sample's form and does not save.
            QLineEdit* field = nullptr;
            for (QLineEdit* e : sample->GetActiveView()->GetWnd()->findChildren<QLineEdit*>())
                if (!field && e->isVisible() && e->isEnabled() && !e->isReadOnly()) field = e;
            ASSERT_NE(field, nullptr);
            field->setFocus();
            QTest::keyClicks(field, QStringLiteral("7"));
            Pump();
            ASSERT_TRUE(sample->IsModified());
        }
        const size_t before = frame->ReportFrames().size();
        QTest::mouseClick(ReportButton(sample), Qt::LeftButton);
        Pump();
        ClearOptionKey(kOptionAccountMode);
        ASSERT_EQ(frame->ReportFrames().size(), before + 1);
        auto* window = dynamic_cast<CReportFrame*>(frame->ReportFrames().back());
        ASSERT_NE(window, nullptr);
        const QString title = window->windowTitle();
        EXPECT_TRUE(title.startsWith(t.marked ? unsaved : plain) &&
                    title.endsWith(QStringLiteral("/edited.SMP")))
            << t.accountMode << t.edited << ": " << title.toStdString();
        EXPECT_EQ(window->GetModel()->HasSaveNote(), t.marked) << t.accountMode << t.edited;
    }
}
