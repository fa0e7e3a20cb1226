// The analyzers' windows beside the analyst's own work in the program: a dialog or a window that
// closes gives the work back to the window the analyst used before, and the analyzers' windows
// open clear of each other, each large enough for what it draws.
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "desktop/control/frames/simple_frame.h"
#include "desktop/control/views/content_size.h"
#include "desktop/control/views/gas_ads_status_view.h"
#include "desktop/shell/analyzer_systems.h"
#include "linklib/tm1shot.h"
#include "linklib/tmtimer.h"
#include "program_fixture.h"

namespace {

class AnalyzerWindowsProgramTest : public ProgramTest {
protected:
    void TearDown() override {
        ProgramTest::TearDown();
        demo.reset();
    }
    // The program with `units` demonstration analyzers up, its main window at the size.
    bool StartWithAnalyzers(int units, int width = 1280, int height = 900) {
        demo = std::make_unique<CDemoAnalyzerHome>(home, UserSettings().ToQString());
        QFile ini(UserSettings().ToQString());
        if (!ini.open(QIODevice::WriteOnly)) return false;
        ini.write(QStringLiteral("[private]\nUnits=%1\n").arg(units).toUtf8());
        for (int u = 1; u <= units; ++u)
            ini.write(QStringLiteral("[Unit %1]\nSerial=DEMO%1\n").arg(u).toUtf8());
        ini.close();
        StartProgram(width, height);
        return RunOnClock(clock,
                          [units] { return CAnalyzerStartup::System(units - 1) != nullptr; });
    }
    QMdiSubWindow* Titled(const QString& title) const {
        for (QMdiSubWindow* w : frame->Client()->subWindowList())
            if (w->windowTitle() == title) return w;
        return nullptr;
    }
    // The window in front: the active one, and the topmost of those shown.
    std::string InFront() const {
        QMdiSubWindow* active = frame->Client()->activeSubWindow();
        QMdiSubWindow* top = nullptr;
        for (QMdiSubWindow* w : frame->Client()->subWindowList(QMdiArea::StackingOrder))
            if (w->isVisible()) top = w;
        const auto name = [](const QMdiSubWindow* w) {
            return w ? QFileInfo(w->windowTitle()).fileName() : QStringLiteral("(none)");
        };
        return (name(active) + QStringLiteral(" / on top: ") + name(top)).toStdString();
    }
    void Settle() {
        Pump();
        RunOnClock(
            clock, [] { return false; }, 5);
    }
    CTimeManualClock clock{1000};
    CTimeScopedClock scoped{clock};
    std::unique_ptr<CDemoAnalyzerHome> demo;
};

// With the analyzer's Instrument and Status windows open and a sample's window in use, each way
// of opening and closing another window leaves the sample's window active and in front: a
// dialog, the sample's report window, the Status window (clicked, then closed).
TEST_F(AnalyzerWindowsProgramTest, AWindowThatClosesGivesTheWorkBackToTheWindowUsedBefore) {
    ASSERT_TRUE(StartWithAnalyzers(1)) << "the demonstration analyzer came up";
    ASSERT_NE(Titled(QStringLiteral("Unit 1 Instrument")), nullptr);
    ASSERT_NE(Titled(QStringLiteral("Unit 1 Status")), nullptr);
    const QString path = WriteNewSample(QStringLiteral("WORK.SMP"), [](CGasAdsSample& s) {
        return SelectReportType(s, kCodeBet) != nullptr;
    });
    ASSERT_FALSE(path.isEmpty());
    CContainer* sample = OpenWithFileOpen(path);
    ASSERT_NE(sample, nullptr);
    sample->Wnd()->BringToTop();
    Settle();
    const std::string working = "WORK.SMP / on top: WORK.SMP";
    ASSERT_EQ(InFront(), working);

    struct SCase {
        const char* name;
        std::function<void()> openAndClose;
    };
    const SCase cases[] = {
        {"a dialog",
         [&] {
             bool seen = false;
             OnNextModal(
                 [&](QWidget* modal) {
                     seen = true;
                     // The analyzer goes on while the analyst reads.
                     RunOnClock(
                         clock, [] { return false; }, 20);
                     if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
                 },
                 [&] { Menu(kCmdAppAbout); });
             EXPECT_TRUE(seen) << "Help > About opens its dialog";
         }},
        {"the report window",
         [&] {
             CReportFrame* report = OpenSampleReport(path);
             ASSERT_NE(report, nullptr);
             Settle();
             report->close();
         }},
        {"the Status window",
         [&] {
             QMdiSubWindow* status = Titled(QStringLiteral("Unit 1 Status"));
             ASSERT_NE(status, nullptr);
             frame->Client()->setActiveSubWindow(status);
             Settle();
             EXPECT_EQ(frame->Client()->activeSubWindow(), status);
             status->close();
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.openAndClose();
        Settle();
        EXPECT_EQ(InFront(), working);
    }
}

// The schematic and the status table of an Instrument window, as the window opens: nothing is
// cut at its edges (its last pixel columns and rows are background) and the table has the width
// its seven headings ask for.
void ExpectDrawnWhole(CInstrumentSimpleFrame& window, const QString& title) {
    SCOPED_TRACE(title.toStdString());
    QWidget* schematic = window.MainView();
    QWidget* table = window.MiddleView();
    ASSERT_NE(schematic, nullptr);
    ASSERT_NE(table, nullptr);
    const QSize need = ContentSizeOf(schematic);
    EXPECT_GE(schematic->width(), need.width());
    EXPECT_GE(schematic->height(), need.height());
    const QImage image = schematic->grab().toImage();
    ASSERT_FALSE(image.isNull());
    const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
    int cut = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = image.width() - 3; x < image.width(); ++x)
            if (image.pixel(x, y) != background) ++cut;
    for (int x = 0; x < image.width(); ++x)
        for (int y = image.height() - 3; y < image.height(); ++y)
            if (image.pixel(x, y) != background) ++cut;
    EXPECT_EQ(cut, 0) << "the schematic is drawn up to the window's edge";
    EXPECT_GE(table->width(), 130 * StatusCharWidth()) << "the status table's headings are cut";
}

// A second analyzer's Instrument and Status windows do not cover each other, and each Instrument
// window shows its schematic and its status table whole at the size it opens at; the main window
// has its own first size, where the first analyzer's windows leave the second no free place.
TEST_F(AnalyzerWindowsProgramTest, EachAnalyzersWindowsOpenClearOfEachOtherAndWhole) {
    ASSERT_TRUE(StartWithAnalyzers(2, 1000, 700)) << "both demonstration analyzers came up";
    Settle();
    for (int unit : {1, 2}) {
        const QString name = QStringLiteral("Unit %1").arg(unit);
        QMdiSubWindow* instrument = Titled(name + QStringLiteral(" Instrument"));
        QMdiSubWindow* status = Titled(name + QStringLiteral(" Status"));
        ASSERT_NE(instrument, nullptr) << name.toStdString();
        ASSERT_NE(status, nullptr) << name.toStdString();
        EXPECT_FALSE(instrument->geometry().intersects(status->geometry()))
            << name.toStdString() << ": the status window at " << status->x() << "," << status->y()
            << " " << status->width() << "x" << status->height()
            << " covers the instrument window at " << instrument->x() << "," << instrument->y()
            << " " << instrument->width() << "x" << instrument->height() << " in "
            << frame->Client()->viewport()->width() << "x" << frame->Client()->viewport()->height();
        C6573InstrumentSystem* system = CAnalyzerStartup::System(unit - 1);
        ASSERT_NE(system, nullptr);
        CInstrumentSimpleFrame* window = nullptr;
        for (CInstrumentControllerBase* c : system->WindowControllers()) {
            auto* f = dynamic_cast<CInstrumentSimpleFrame*>(c->GetFrame());
            if (f && f->Window() && f->Window()->Outer() == instrument) window = f;
        }
        ASSERT_NE(window, nullptr) << name.toStdString();
        ExpectDrawnWhole(*window, name);
    }
}

// A report opened while the analyzer's windows are up gets a window to read it in: three
// quarters of the work area each way, whatever room the analyzer's windows leave beside them.
TEST_F(AnalyzerWindowsProgramTest, AReportWindowOpensAtAReadableSizeBesideTheAnalyzersWindows) {
    ASSERT_TRUE(StartWithAnalyzers(1)) << "the demonstration analyzer came up";
    ASSERT_NE(Titled(QStringLiteral("Unit 1 Instrument")), nullptr);
    const QString path = WriteNewSample(QStringLiteral("READ.SMP"), [](CGasAdsSample& s) {
        return SelectReportType(s, kCodeBet) != nullptr;
    });
    ASSERT_FALSE(path.isEmpty());
    CReportFrame* report = OpenSampleReport(path);
    ASSERT_NE(report, nullptr);
    Settle();
    auto* window = qobject_cast<QMdiSubWindow*>(report->parentWidget());
    ASSERT_NE(window, nullptr);
    const QSize area = frame->Client()->viewport()->size();
    EXPECT_GE(window->width(), area.width() * 3 / 4 - 1) << area.width();
    EXPECT_GE(window->height(), area.height() * 3 / 4 - 1) << area.height();
    EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(window->geometry()))
        << window->x() << "," << window->y() << " " << window->width() << "x" << window->height()
        << " in " << area.width() << "x" << area.height();
    report->close();
}

}  // namespace
