// The commands of the File menu over many files as a user runs them: the batch reports, whose
// files are chosen in the program's file dialog and then sent where the destination dialog says,
// and the conversion of older programs' sample files.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPalette>
#include <QToolButton>
#include <fstream>

#include "desktop/records/file_spec.h"
#include "desktop/report/foreign_data_file.h"
#include "desktop/report/report_options.h"
#include "desktop/report/report_sample_hooks.h"
#include "desktop/reportdialogs/report_dest_dialog.h"
#include "desktop/reporttypes/isotherm/isotherm_report.h"
#include "desktop/sample/legacy_record.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/tests/legacy_record_builder.h"
#include "desktop/shell/batch_commands.h"
#include "desktop/ui/container.h"
#include "desktop/ui/ui_env.h"
#include "program_fixture.h"

namespace {

constexpr uint16_t kSummaryReportCode = 100;

class ProgramBatchTest : public ProgramTest {
protected:
    QString DataFolder() {
        return App().FileSubsystem()->GetDirectoryInfo(1).GetBrowseLocation().ToQString();
    }
    // File > Convert Files on one file of the folder, chosen in the file dialog.
    void ConvertFile(const QString& folder, const QString& name) {
        OnNextWindow(
            IsFileDialog,
            [&](QWidget* w) {
                TypeInFileDialog(dynamic_cast<QFileDialog*>(w), folder + '/' + name);
            },
            [&] { frame->OnCommand(kCmdConvert); });
    }
    void MakeSample(const QString& name) {
        CGasAdsSample s(&App().FileSubsystem()->GetFileManager(),
                        CFileSpec(CStr::FromQString(DataFolder() + '/' + name)), kAccessExclusive);
        ASSERT_TRUE(s.IsComplete());
        // A few isotherm points and the summary report selected.
        auto* cd = s.GetCollectedData();
        cd->AddPoPoint(0, 760.0, 1);
        for (int i = 0; i < 4; ++i)
            cd->AddPoint(static_cast<uint16_t>(i), 50.0 * (i + 1), 10.0 * (i + 1),
                         static_cast<uint16_t>(i), true);
        auto* options = dynamic_cast<CReportOptionsBase*>(s.GetPart(kSubsetReportOptions));
        ASSERT_NE(options, nullptr);
        options->SelectReport(kSummaryReportCode);
        s.SetSampleState(kStateComplete);
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }
    static bool IsFileDialog(QWidget* w) { return dynamic_cast<QFileDialog*>(w) != nullptr; }
    static bool IsDestDialog(QWidget* w) { return HoldsControl(w, kCtlDestFormat); }
    template <typename T>
    static T* Ctl(QWidget* dialog, int id) {
        return dynamic_cast<T*>(dialog->findChild<QWidget*>(QStringLiteral("ctl%1").arg(id)));
    }
    // Chooses the files in the file dialog and, in the destination dialog that follows, runs
    // `destination`.
    void RunReportsCommand(const QStringList& names, const std::function<void(QWidget*)>& dest) {
        SWatch destWatch;
        bool destCame = false;
        OnNextWindow(
            IsFileDialog,
            [&](QWidget* w) {
                auto* dialog = dynamic_cast<QFileDialog*>(w);
                destWatch = WatchFor(IsDestDialog, [&](QWidget* d) {
                    destCame = true;
                    dest(d);
                });
                // The chooser starts where the sample files are, not in the program's home.
                EXPECT_EQ(QDir(dialog->directory()).canonicalPath().toStdString(),
                          QDir(DataFolder()).canonicalPath().toStdString());
                dialog->setDirectory(DataFolder());
                QStringList quoted;
                for (const QString& n : names) quoted << '"' + n + '"';
                TypeInFileDialog(dialog, names.size() == 1 ? DataFolder() + '/' + names.front()
                                                           : quoted.join(' '));
            },
            [&] { frame->OnCommand(kCmdReports); });
        EXPECT_TRUE(destCame) << "no destination dialog after the choice";
        destWatch.Stop();
    }
};

TEST_F(ProgramBatchTest, AReportGoesToThePdfFileChosenInTheDestinationDialog) {
    StartProgram();
    MakeSample("quartz.SMP");
    const QString out = home.File("out");
    ASSERT_TRUE(QDir().mkpath(out));
    RunReportsCommand({"quartz.SMP"}, [&](QWidget* d) {
        Ctl<QAbstractButton>(d, kCtlDestScreen + 2)->click();
        Ctl<QLineEdit>(d, kCtlDestFolder)->setText(out);
        Ctl<QLineEdit>(d, kCtlDestName)->setText(QStringLiteral("batch"));
        auto* format = Ctl<QComboBox>(d, kCtlDestFormat);
        const int pdf = format->findText(QStringLiteral("PDF"));
        format->setCurrentIndex(pdf);
        emit format->activated(pdf);
        Ctl<QAbstractButton>(d, 1)->click();
    });
    Pump();
    const QStringList written = QDir(out).entryList(QDir::Files);
    ASSERT_EQ(written.size(), 1) << written.join(' ').toStdString();
    EXPECT_EQ(written.front().toLower(), QStringLiteral("batch.pdf"));
    QFile file(out + '/' + written.front());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF-")) << "a PDF document";
    EXPECT_TRUE(frame->ReportFrames().empty()) << "a file destination leaves no window open";
}

TEST_F(ProgramBatchTest, SeveralSamplesGiveAFileEachAndCancelSendsNothing) {
    StartProgram();
    MakeSample("a.SMP");
    MakeSample("b.SMP");
    const QString out = home.File("many");
    ASSERT_TRUE(QDir().mkpath(out));
    bool nameOff = false;
    RunReportsCommand({"a.SMP", "b.SMP"}, [&](QWidget* d) {
        Ctl<QAbstractButton>(d, kCtlDestScreen + 2)->click();
        nameOff = !Ctl<QLineEdit>(d, kCtlDestName)->isEnabled();
        Ctl<QLineEdit>(d, kCtlDestFolder)->setText(out);
        auto* format = Ctl<QComboBox>(d, kCtlDestFormat);
        const int pdf = format->findText(QStringLiteral("PDF"));
        format->setCurrentIndex(pdf);
        emit format->activated(pdf);
        Ctl<QAbstractButton>(d, 1)->click();
    });
    Pump();
    EXPECT_TRUE(nameOff) << "several files: each report is named after its sample";
    EXPECT_EQ(QDir(out).entryList(QDir::Files).join(' ').toLower(), QStringLiteral("a.pdf b.pdf"));

    // Cancelled at the destination: no report anywhere.
    const QString none = home.File("none");
    ASSERT_TRUE(QDir().mkpath(none));
    RunReportsCommand({"a.SMP"}, [&](QWidget* d) {
        Ctl<QAbstractButton>(d, kCtlDestScreen + 2)->click();
        Ctl<QLineEdit>(d, kCtlDestFolder)->setText(none);
        Ctl<QAbstractButton>(d, 2)->click();
    });
    Pump();
    EXPECT_TRUE(QDir(none).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(frame->ReportFrames().empty());
}

TEST_F(ProgramBatchTest, ConvertFilesMakesASampleOfAnOlderProgramsFile) {
    StartProgram();
    // An older program's ".MGD" record: mass 1 g and four points (the layout of that format).
    CRecordBuilder b(kMgdRecordSize);
    b.F32(0x2148, 1.0f);
    b.U16(0x2198, 4);
    const float p[] = {100, 200, 300, 400}, q[] = {5, 7, 8, 9};
    for (int i = 0; i < 4; ++i) {
        b.F32(0x219C + 4 * i, p[i]);
        b.F32(0x313C + 4 * i, q[i]);
    }
    const QString old = home.File("old");
    ASSERT_TRUE(QDir().mkpath(old));
    {
        std::ofstream f((old + "/run7.MGD").toStdString(), std::ios::binary);
        f.write(reinterpret_cast<const char*>(b.r.data()),
                static_cast<std::streamsize>(b.r.size()));
    }
    ConvertFile(old, QStringLiteral("run7.MGD"));
    const QString target = frame->m_documentFolder.ToQString() + QStringLiteral("/run7.SMP");
    ASSERT_TRUE(QFile::exists(target)) << frame->lastConvertResult.toStdString();
    EXPECT_TRUE(frame->lastConvertResult.contains(QStringLiteral("run7.SMP")))
        << frame->lastConvertResult.toStdString();
    CGasAdsSample made(&App().FileSubsystem()->GetFileManager(),
                       CFileSpec(CStr::FromQString(target)), kAccessSharedRead);
    ASSERT_TRUE(made.IsComplete());
    EXPECT_EQ(made.GetCollectedData()->GetPointCount(), 4);

    // A file of no known kind is named in the result and makes no sample.
    QFile junk(old + "/notes.txt");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a sample");
    junk.close();
    ConvertFile(old, QStringLiteral("notes.txt"));
    EXPECT_FALSE(QFile::exists(frame->m_documentFolder.ToQString() + "/notes.SMP"));
    EXPECT_TRUE(frame->lastConvertResult.contains(QStringLiteral("notes.txt")))
        << frame->lastConvertResult.toStdString();
}

TEST_F(ProgramBatchTest, ConvertFilesTakesAForeignInstrumentsRunWithItsReportsSettings) {
    StartProgram();
    const QString old = home.File("foreign");
    ASSERT_TRUE(QDir().mkpath(old));
    QFile run(old + "/run.HIsh");
    ASSERT_TRUE(run.open(QIODevice::WriteOnly));
    run.close();
    // Turning the file's doses into an isotherm needs a gas-property library this machine lacks:
    // the reader hands over what it would have read, a run measured against a saturation
    // pressure.
    RegisterForeignIsothermReader([](const CFileSpec& source) {
        auto file = std::make_unique<CForeignDataFile>(source.GetFullPath().ToUtf8());
        file->m_gasName = CStr(u"N2");
        file->m_flag = true;
        file->m_saturationPressure = 760;
        file->m_meanSampleTemperature = 77.35;
        file->m_pressures = {76, 152, 228};
        file->m_quantities = {5, 7, 8};
        std::unique_ptr<SForeignIsotherm> read = ForeignIsothermFrom(std::move(file));
        read->valid = true;
        return read;
    });
    ConvertFile(old, QStringLiteral("run.HIsh"));
    const QString target = frame->m_documentFolder.ToQString() + QStringLiteral("/run.SMP");
    ASSERT_TRUE(QFile::exists(target)) << frame->lastConvertResult.toStdString();
    CGasAdsSample made(&App().FileSubsystem()->GetFileManager(),
                       CFileSpec(CStr::FromQString(target)), kAccessSharedRead);
    ASSERT_TRUE(made.IsComplete());
    auto* options = dynamic_cast<CReportOptionsBase*>(made.GetPart(kSubsetReportOptions));
    ASSERT_NE(options, nullptr);
    std::vector<uint16_t> selected;
    for (int i = 0; i < options->GetSelectedCount(); ++i)
        selected.push_back(options->GetSelectedCode(i));
    // The run's isotherm, BET and Langmuir reports, beside the summary of the default method the
    // new sample starts from.
    EXPECT_EQ(selected, (std::vector<uint16_t>{100, 102, 103, 104}))
        << "the isotherm, BET and Langmuir reports";
    auto* iso = dynamic_cast<CIsothermReportType*>(options->FindReportType(102));
    ASSERT_NE(iso, nullptr);
    const std::array<uint16_t, 6> outputs{1, 1, 1, 1, 1, 0};
    EXPECT_EQ(iso->reportOutputs, outputs) << "the table and the four pressure plots";
    EXPECT_EQ(iso->interactivePlotType, CIsothermReportType::kRelativePressure);
}

// A sample saved in place with plain Save: the sample location follows its folder, so the next
// choice of samples starts there.
TEST_F(ProgramBatchTest, APlainSaveMovesTheSampleLocationToTheSamplesFolder) {
    StartProgram();
    const QString elsewhere = home.File("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    {
        CGasAdsSample s(&App().FileSubsystem()->GetFileManager(),
                        CFileSpec(CStr::FromQString(elsewhere + "/moved.SMP")), kAccessExclusive);
        ASSERT_TRUE(s.IsComplete());
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }
    ASSERT_NE(QDir(DataFolder()).absolutePath(), QDir(elsewhere).absolutePath());
    ASSERT_TRUE(frame->OpenFiles({elsewhere + "/moved.SMP"}));
    Pump();
    CContainer* box = frame->FindOpenContainer(CStr::FromQString(elsewhere + "/moved.SMP"));
    ASSERT_NE(box, nullptr);
    box->SetModified(true);
    frame->OnCommand(kCmdSave);
    Pump();
    EXPECT_FALSE(box->IsModified());
    EXPECT_EQ(QDir(DataFolder()).absolutePath(), QDir(elsewhere).absolutePath());
    frame->OnCommand(kCmdCloseAll);
    Pump();
}

// The destination's folder is checked as it is typed: a folder that does not exist turns the line
// red with its reason and OK does nothing; mended without leaving the line it is white again, and
// the report goes into that folder.
TEST_F(ProgramBatchTest, ADestinationFolderThatDoesNotExistIsRedAsTypedAndRefusesOk) {
    StartProgram();
    MakeSample("quartz.SMP");
    const QString out = home.File("reports");
    ASSERT_TRUE(QDir().mkpath(out));
    const QColor red(255, 0, 0), white(255, 255, 255);
    bool came = false;
    RunReportsCommand({"quartz.SMP"}, [&](QWidget* d) {
        came = true;
        Ctl<QAbstractButton>(d, kCtlDestScreen + 2)->click();
        auto* folder = Ctl<QLineEdit>(d, kCtlDestFolder);
        auto* ok = Ctl<QAbstractButton>(d, 1);
        // The window found may be the one that owns the dialog: the dialog is the folder's.
        QWidget* dialog = folder->window();
        folder->setFocus();
        folder->selectAll();
        QTest::keyClicks(folder, home.File("nowhere"));
        EXPECT_EQ(folder->palette().color(QPalette::Active, QPalette::Base), red)
            << "red as soon as it is typed";
        EXPECT_EQ(folder->toolTip(), UiText(1709)) << "with its reason";
        EXPECT_FALSE(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible()) << "OK is refused while the folder does not exist";

        folder->selectAll();
        QTest::keyClicks(folder, out);
        EXPECT_EQ(folder->palette().color(QPalette::Active, QPalette::Base), white)
            << "mended without leaving the line";
        EXPECT_TRUE(folder->toolTip().isEmpty());
        EXPECT_TRUE(ok->isEnabled());
        Ctl<QLineEdit>(d, kCtlDestName)->setText(QStringLiteral("checked"));
        auto* format = Ctl<QComboBox>(d, kCtlDestFormat);
        const int pdf = format->findText(QStringLiteral("PDF"));
        format->setCurrentIndex(pdf);
        emit format->activated(pdf);
        ok->click();
        // A check that failed above must not leave the dialog waiting for ever.
        if (dialog->isVisible()) Ctl<QAbstractButton>(d, 2)->click();
    });
    Pump();
    ASSERT_TRUE(came);
    EXPECT_FALSE(QFileInfo::exists(home.File("nowhere"))) << "nothing made where it was refused";
    const QStringList written = QDir(out).entryList(QDir::Files);
    ASSERT_EQ(written.size(), 1) << written.join(' ').toStdString();
    EXPECT_EQ(written.front().toLower(), QStringLiteral("checked.pdf"));
}

// File > Create Directory: the parent folder is checked as it is typed, OK does nothing while it
// does not exist, the browse button chooses it with the program's folder selector, and OK then
// makes the new folder inside it and says so.
TEST_F(ProgramBatchTest, CreateDirectoryRefusesAParentThatDoesNotExistAndBrowsesForOne) {
    StartProgram();
    const QString base = home.File("base");
    ASSERT_TRUE(QDir().mkpath(base));
    const QColor red(255, 0, 0), white(255, 255, 255);
    const auto isCreateDialog = [](QWidget* w) { return HoldsControl(w, kCtlParentFolder); };
    OnNextWindow(
        isCreateDialog,
        [&](QWidget* w) {
            auto* parent = Ctl<QLineEdit>(w, kCtlParentFolder);
            auto* name = Ctl<QLineEdit>(w, kCtlNewFolderName);
            auto* ok = Ctl<QAbstractButton>(w, 1);
            ASSERT_TRUE(parent && name && ok);
            QWidget* dialog = w;
            EXPECT_EQ(parent->palette().color(QPalette::Active, QPalette::Base), white)
                << "the program's folder is usable";
            parent->setFocus();
            parent->selectAll();
            QTest::keyClicks(parent, home.File("nowhere"));
            EXPECT_EQ(parent->palette().color(QPalette::Active, QPalette::Base), red);
            EXPECT_EQ(parent->toolTip(), UiText(1709));
            name->setText(QStringLiteral("Made"));
            QTest::mouseClick(ok, Qt::LeftButton);
            EXPECT_TRUE(dialog->isVisible()) << "OK is refused while the parent does not exist";

            auto* browse =
                w->findChild<QToolButton*>(QStringLiteral("ctl%1browse").arg(kCtlParentFolder));
            ASSERT_NE(browse, nullptr) << "the parent folder has its browse button";
            bool folderMode = false;
            OnNextWindow(
                IsFileDialog,
                [&](QWidget* f) {
                    auto* chooser = dynamic_cast<QFileDialog*>(f);
                    folderMode = chooser->fileMode() == QFileDialog::Directory;
                    TypeInFileDialog(chooser, base);
                },
                [&] { browse->click(); });
            EXPECT_TRUE(folderMode) << "a folder is chosen, not a file";
            EXPECT_EQ(QDir::cleanPath(parent->text()), base);
            EXPECT_EQ(parent->palette().color(QPalette::Active, QPalette::Base), white);
            EXPECT_TRUE(ok->isEnabled());
            ok->click();
            if (dialog->isVisible()) Ctl<QAbstractButton>(w, 2)->click();
        },
        [&] { Menu(kCmdCreateDirectory); });
    EXPECT_FALSE(QFileInfo::exists(home.File("nowhere")));
    EXPECT_TRUE(QFileInfo(base + "/Made").isDir());
    ASSERT_EQ(m_sink->m_asked.size(), 1u);
    EXPECT_EQ(m_sink->m_asked.front().text.ToQString(), UiFormat(3660, {base + "/Made/"}));
}

}  // namespace
