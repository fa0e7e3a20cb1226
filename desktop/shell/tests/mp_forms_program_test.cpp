// The MP report's forms as the analyst uses them, in the program started as main() starts it: a
// saved sample, its report options page, the MP report's Edit, a plot of the outputs list and the
// form's Edit. Choosing a plot to edit changes nothing of the sample; and the program asked to
// end (a log-out's SIGTERM, Ctrl-C's SIGINT) with a plot form open ends cleanly (under the
// sanitizer build a form that outlives the report data it shows aborts the run).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QListWidget>
#include <QTimer>
#include <csignal>

#include "desktop/editors/surface_area/mp_editor.h"
#include "desktop/reporttypes/surface_area/mp_report.h"
#include "program_fixture.h"

namespace {

class MpFormsProgramTest : public ProgramTest {
protected:
    void SetUp() override { StartProgram(1400, 1000); }

    // The MP options form of a saved sample, opened from its report options page.
    void OpenMpForm(const QString& name, CContainer*& sample, CContainer*& form) {
        const QString path = WriteNewSample(name, [](CGasAdsSample& s) {
            return SelectReportType(s, CMPMethodReportType::kCode) != nullptr &&
                   UseNitrogen(s, 0.0015468);
        });
        ASSERT_FALSE(path.isEmpty());
        CMPMethodReportType names;
        ASSERT_NO_FATAL_FAILURE(
            OpenOptionsForm(path, names.GetReportName().ToQString(), sample, form));
        ASSERT_NE(dynamic_cast<CMPEditor*>(form->ViewAt(0)), nullptr);
    }
    static QListWidget* Outputs(CContainer* form) {
        return Control<QListWidget>(form->ViewAt(0)->GetWnd(), kCtlMpOutputs);
    }
    // The row of the outputs list clicked on its text, as the analyst chooses an output.
    static void ChooseRow(QListWidget* list, int row) {
        const QRect item = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          QPoint(item.right() - 4, item.center().y()));
        Pump();
    }
    // Opens the first plot's form with the form's Edit.
    static void OpenPlotForm(CContainer* form) {
        QListWidget* list = Outputs(form);
        ASSERT_NE(list, nullptr);
        ASSERT_GE(list->count(), 2);
        ChooseRow(list, 1);
        auto* edit = Control<QAbstractButton>(form->ViewAt(0)->GetWnd(), kCtlMpEditOutput);
        ASSERT_NE(edit, nullptr);
        QTest::mouseClick(edit, Qt::LeftButton);
        Pump();
        ASSERT_EQ(form->ChildCount(), 1);
        ASSERT_NE(dynamic_cast<CMPPlotEditor*>(form->GetChild(0)->ViewAt(0)), nullptr);
    }
    // The program's run loop ended by the signal; false when it did not end within seconds.
    bool EndedBy(int signal) {
        QTimer::singleShot(0, frame, [signal] { std::raise(signal); });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(20000);
        const int code = App().Run();
        guard.stop();
        return code != 99;
    }
};

TEST_F(MpFormsProgramTest, ChoosingAnOutputToEditChangesNothing) {
    CContainer* sample = nullptr;
    CContainer* form = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenMpForm(QStringLiteral("looked.SMP"), sample, form));
    QListWidget* list = Outputs(form);
    ASSERT_NE(list, nullptr);
    for (int row = 0; row < list->count(); ++row) {
        SCOPED_TRACE(row);
        const Qt::CheckState ticked = list->item(row)->checkState();
        ChooseRow(list, row);
        EXPECT_EQ(list->currentRow(), row) << "the row is chosen";
        EXPECT_EQ(list->item(row)->checkState(), ticked) << "and not ticked or cleared";
        EXPECT_FALSE(sample->IsModified()) << "choosing an output changes nothing";
    }
    // Were a question asked, the script would answer Cancel and the window would stay.
    m_sink->m_asked.clear();
    m_sink->Script({kAnsCancel});
    sample->Close(true);
    Pump();
    EXPECT_TRUE(m_sink->m_asked.empty()) << "asked " << m_sink->m_asked.size() << " question(s)";
    EXPECT_TRUE(frame->OpenContainers().empty()) << "the sample's window closed";
}

TEST_F(MpFormsProgramTest, TheProgramAskedToEndWithAPlotFormOpenEndsCleanly) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        CContainer* sample = nullptr;
        CContainer* form = nullptr;
        ASSERT_NO_FATAL_FAILURE(
            OpenMpForm(QStringLiteral("ended%1.SMP").arg(signal), sample, form));
        ASSERT_NO_FATAL_FAILURE(OpenPlotForm(form));
        ASSERT_TRUE(EndedBy(signal)) << "the program ended within seconds";
        EXPECT_TRUE(App().Trace().contains(QStringLiteral("asked to end")))
            << App().Trace().join('\n').toStdString();
        Pump();
        if (signal == SIGTERM) {
            // The program again, for the next signal.
            TearDown();
            StartProgram(1400, 1000);
        }
    }
}

}  // namespace
