// What a new analyst meets in the program's first hour, through 6573's own application object and
// main window: a sample open in its window taken into an analysis port, an analyzer that never
// came up taken back out of the settings, the name and folder Save As proposes for a new sample,
// files that cannot be read listed and explained, the Help menu's guide, and the Add Analyzer
// hint drawn whole.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTcpServer>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "desktop/core/profile.h"
#include "desktop/instrument/dialogs/add_analyzer_dlg.h"
#include "desktop/instrument/dialogs/inst_init_dlg.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/sample/analysis_samples.h"
#include "desktop/sample/editors/sample_info_editors.h"
#include "desktop/sample/sample.h"
#include "desktop/shell/analyzer_systems.h"
#include "desktop/shell/item_filter.h"
#include "desktop/shell/port_sample_host.h"
#include "program_fixture.h"

namespace {

class AnalystHourTest : public ProgramTest {
protected:
    std::vector<std::string> Told() const {
        std::vector<std::string> told;
        for (const auto& m : m_sink->m_asked) told.push_back(m.text.ToUtf8());
        return told;
    }
    static bool AnyContains(const std::vector<std::string>& texts, const std::string& part) {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& t) { return t.find(part) != std::string::npos; });
    }
    // Pumps until `done` holds, at most `rounds` times; false when it never did.
    static bool PumpUntil(const std::function<bool()>& done, int rounds = 3000) {
        for (int i = 0; i < rounds && !done(); ++i) {
            QTest::qWait(5);
        }
        return done();
    }
    // Options > Add Analyzer..., the serial and the address typed, Enter pressed: the dialog.
    static CAddAnalyzerDialog* AddAnalyzer(CAnalyzerStartup& analyzers, const char* serial,
                                           const char* address) {
        analyzers.AddAnalyzerAction()->trigger();
        Pump();
        CAddAnalyzerDialog* dialog = analyzers.AddDialog();
        EXPECT_NE(dialog, nullptr) << "Add Analyzer opens its dialog";
        if (!dialog) return nullptr;
        QTest::keyClicks(dialog->SerialField(), QString::fromUtf8(serial));
        dialog->AddressField()->selectAll();
        QTest::keyClicks(dialog->AddressField(), QString::fromUtf8(address));
        QTest::keyClick(dialog, Qt::Key_Return);
        Pump();
        return dialog;
    }
};

// Browse in the analysis window picks a sample whose own window is open: that window is closed
// (it asks about changes) and the port opens the file at once, not after a second try.
TEST_F(AnalystHourTest, ASampleOpenInItsWindowIsTakenIntoAPortAtTheFirstTry) {
    StartProgram();
    const QString path =
        WriteNewSample(QStringLiteral("AUD-0001.SMP"), [](CGasAdsSample&) { return true; });
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(frame->OpenFiles({path}));
    Pump();
    const CFileSpec file(CStr::FromQString(path));
    CFramePortSampleHost host(*frame);
    ASSERT_TRUE(host.IsEditorOpen(file));
    m_sink->m_asked.clear();

    // What the port row's Browse does with a file open in a window.
    ASSERT_TRUE(host.CloseEditor(file));
    EXPECT_FALSE(host.IsEditorOpen(file));
    CAnalysisSamplesData ports(kSubsetSample, 1, 0xFFFF, 0, GetProgramFileManager());
    EXPECT_TRUE(ports.SetSampleFile(0, file)) << ::testing::PrintToString(Told());
    EXPECT_NE(ports.GetSample(0), nullptr);
    EXPECT_FALSE(AnyContains(Told(), "could not be created")) << ::testing::PrintToString(Told());
}

// An analyzer added at an address where nothing answers, its start given up: it is not kept in
// the settings (no "[Unit 1]", the count back to 0), the user is told, and it is not retried at
// the next start.
TEST_F(AnalystHourTest, AnAddedAnalyzerThatNeverCameUpIsNotKept) {
    // A port on which nothing listens.
    int port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    StartProgram(1280, 900,
                 {QStringLiteral("--link-port"), QString::number(port),
                  QStringLiteral("--discovery"), QStringLiteral("127.0.0.1:%1").arg(port)});
    CAnalyzerStartup* analyzers = App().Analyzers();
    ASSERT_NE(analyzers, nullptr);
    CAddAnalyzerDialog* dialog = AddAnalyzer(*analyzers, "NOBODY1", "127.0.0.1");
    ASSERT_NE(dialog, nullptr);
    CProfileFile settings(UserSettings());
    int32_t units = -1;
    settings.ReadInt(CStr(u"private"), CStr(u"Units"), units, 0);
    ASSERT_EQ(units, 1) << "written before its start";

    // Nothing answers: the user gives the start up with its progress window's Cancel.
    ASSERT_TRUE(PumpUntil([&] {
        return analyzers->Progress(1) && analyzers->Progress(1)->Dialog();
    })) << "the start's progress window never opened";
    auto* cancel = Control<QAbstractButton>(analyzers->Progress(1)->Window(), 2);
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    ASSERT_TRUE(PumpUntil([&] {
        int32_t n = -1;
        settings.ReadInt(CStr(u"private"), CStr(u"Units"), n, 0);
        return n == 0;
    })) << "the unit is still in the settings";
    EXPECT_TRUE(settings.ReadSection(CStr(u"Unit 1")).empty());
    QFile ini(UserSettings().ToQString());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QString::fromUtf8(ini.readAll()).contains(QStringLiteral("[Unit 1]")));
    EXPECT_TRUE(AnyContains(Told(), "was not added")) << ::testing::PrintToString(Told());
    EXPECT_EQ(CAnalyzerStartup::System(0), nullptr);
}

// The address hint of Add Analyzer is drawn whole: the label is as tall as its wrapped text and
// lies inside the dialog, above its buttons.
TEST_F(AnalystHourTest, TheAddAnalyzerHintIsDrawnWhole) {
    StartProgram();
    CAnalyzerStartup* analyzers = App().Analyzers();
    ASSERT_NE(analyzers, nullptr);
    CAddAnalyzerDialog* dialog = AddAnalyzer(*analyzers, "A1", "300.1.2");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible()) << "a bad address is refused";
    QLabel* hint = dialog->ErrorLabel();
    ASSERT_TRUE(hint->isVisible());
    EXPECT_TRUE(hint->text().endsWith(QStringLiteral("192.168.77.101).")));
    EXPECT_GE(hint->height(), hint->heightForWidth(hint->width()))
        << "the wrapped text needs " << hint->heightForWidth(hint->width()) << " pixels, has "
        << hint->height();
    EXPECT_TRUE(dialog->rect().contains(hint->geometry()));
    dialog->reject();
    Pump();
}

// Save As of a new sample whose ID the user typed proposes that ID as the file name, in the sample
// folder, not beside the program's own default sample in the home.
TEST_F(AnalystHourTest, SaveAsProposesTheTypedIdInTheSampleFolder) {
    // An ID that starts with a dot would make a hidden file that Start Analysis > Browse...
    // does not list: the proposed name leaves the dots out (the ID stays as typed).
    const struct {
        const char* typed;
        const char* proposed;
    } cases[] = {{"AUD-0001", "AUD-0001.SMP"}, {".AUD-0002", "AUD-0002.SMP"}};
    StartProgram();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const size_t before = frame->OpenContainers().size();
        Menu(kCmdNew);
        ASSERT_EQ(frame->OpenContainers().size(), before + 1);
        QWidget* window = frame->OpenContainers().back()->Wnd();
        auto* id = Control<QLineEdit>(window, 1012);
        ASSERT_NE(id, nullptr);
        id->selectAll();
        QTest::keyClicks(id, QString::fromUtf8(c.typed));
        QTest::keyClick(id, Qt::Key_Tab);
        QString name;
        QString folder;
        OnNextDialog(
            [&](QWidget* dialog) {
                if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
                    folder = files->directory().absolutePath();
                    if (auto* edit = files->findChild<QLineEdit*>()) name = edit->text();
                }
                if (auto* d = qobject_cast<QDialog*>(dialog)) d->reject();
            },
            [&] { Menu(kCmdSaveAs); });
        EXPECT_EQ(name, QString::fromUtf8(c.proposed));
        EXPECT_EQ(id->text(), QString::fromUtf8(c.typed));
        const QString samples =
            QDir(GetFileSubsystem()->GetDirectoryInfo(1).GetBrowseLocation().ToQString())
                .absolutePath();
        EXPECT_EQ(folder, samples);
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/6573.SMP")))
            << "not beside the default sample in " << folder.toStdString();
    }
}

// "Copy the setup of a file..." chooses from the sample folder, on the new sample's simple form
// and on its full form's information page, where it offers methods beside samples.
TEST_F(AnalystHourTest, CopyTheSetupOfAFileChoosesFromTheSampleFolder) {
    StartProgram();
    const QString samples =
        QDir(GetFileSubsystem()->GetDirectoryInfo(1).GetBrowseLocation().ToQString())
            .absolutePath();
    ASSERT_NE(samples, QDir::current().absolutePath()) << "the test tells the two apart";
    Menu(kCmdNew);
    ASSERT_EQ(frame->OpenContainers().size(), 1u);
    CContainer* sample = frame->OpenContainers().front();
    QWidget* window = sample->Wnd();
    // The visible copy button of the form shown now.
    auto copyButton = [window]() -> QAbstractButton* {
        for (auto* b : window->findChildren<QAbstractButton*>(
                 QStringLiteral("ctl%1").arg(static_cast<unsigned>(kCtlCopySetup))))
            if (b->isVisible()) return b;
        return nullptr;
    };
    // The folder and the filters of the file dialog the button opens (cancelled).
    auto chooser = [this](QAbstractButton* button, QString& folder, QStringList& filters) {
        OnNextModal(
            [&](QWidget* modal) {
                auto* files = qobject_cast<QFileDialog*>(modal);
                ASSERT_NE(files, nullptr) << "a file dialog opens";
                folder = files->directory().absolutePath();
                filters = files->nameFilters();
                files->reject();
            },
            [button] { QTest::mouseClick(button, Qt::LeftButton); });
    };
    QAbstractButton* simple = copyButton();
    ASSERT_NE(simple, nullptr) << "the simple form's button";
    QString folder;
    QStringList filters;
    chooser(simple, folder, filters);
    EXPECT_EQ(folder.toStdString(), samples.toStdString());

    auto* forms = Control<QComboBox>(window, kFormSelectorId);
    ASSERT_NE(forms, nullptr);
    Choose(forms, forms->itemText(1));
    auto* tabs = window->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    QAbstractButton* full = nullptr;
    for (int i = 0; i < tabs->count() && !full; ++i) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
        Pump();
        full = copyButton();
    }
    ASSERT_NE(full, nullptr) << "the full form's information page has the button";
    folder.clear();
    chooser(full, folder, filters);
    EXPECT_EQ(folder.toStdString(), samples.toStdString());
    // One filter that the dialog reads as two patterns: samples and methods are both listed.
    ASSERT_EQ(filters.size(), 1) << filters.join(QStringLiteral(" | ")).toStdString();
    const QString filter = filters.front();
    EXPECT_TRUE(filter.contains(QStringLiteral("*.SMP *.MTH")) ||
                filter.contains(QStringLiteral("*.MTH *.SMP")))
        << filter.toStdString();
    sample->SetModified(false);
}

// Files that cannot be read are listed by File > Open's filter, and opened by name they say why.
TEST_F(AnalystHourTest, FilesThatCannotBeReadAreListedAndSayWhyWhenOpened) {
    StartProgram();
    const QString good =
        WriteNewSample(QStringLiteral("good.SMP"), [](CGasAdsSample&) { return true; });
    ASSERT_FALSE(good.isEmpty());
    QFile whole(good);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    ASSERT_GT(bytes.size(), 64);
    struct SCase {
        const char* name;
        QByteArray content;
        const char* said;
    };
    const SCase cases[] = {
        {"empty.SMP", QByteArray(), "is empty"},
        {"cut.SMP", bytes.left(40), "cannot be read"},
        {"noise.SMP", QByteArray(300, 'x'), "cannot be read"},
    };
    SItemFilter filter;  // File > Open's: every state, the program's families
    filter.manager = GetProgramFileManager();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home.File(QString::fromLatin1(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        EXPECT_TRUE(IncludeItem(path, filter)) << "listed";
        m_sink->m_asked.clear();
        EXPECT_FALSE(frame->OpenFiles({path}));
        Pump();
        ASSERT_EQ(Told().size(), 1u) << ::testing::PrintToString(Told());
        EXPECT_NE(Told().front().find(c.said), std::string::npos) << Told().front();
        EXPECT_NE(Told().front().find(c.name), std::string::npos) << Told().front();
        EXPECT_TRUE(frame->OpenContainers().empty());
    }
    EXPECT_TRUE(IncludeItem(good, filter));
}

// Help opens the guide that ships beside the program; a web page with no browser to show it says
// so instead of a bare number.
TEST_F(AnalystHourTest, HelpOpensTheShippedGuideAndSaysWhenNothingCanShowIt) {
    StartProgram();
    QStringList opened;
    frame->openTarget = [&](const QString& target, bool) {
        opened << target;
        return true;
    };
    const struct {
        int command;
        const char* file;
    } pages[] = {{kCmdHelp, "6573.htm"},
                 {kCmdManual, "manual/index.htm"},
                 {kCmdVideos, "video/videos.html"}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.file);
        opened.clear();
        Menu(p.command);
        ASSERT_EQ(opened.size(), 1) << ::testing::PrintToString(Told());
        EXPECT_TRUE(opened.front().endsWith(QString::fromLatin1(p.file)));
        QFile page(opened.front());
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << "shipped with the program";
        EXPECT_TRUE(page.readAll().contains("<h1>"));
    }
    EXPECT_TRUE(Told().empty()) << ::testing::PrintToString(Told());

    frame->openTarget = [](const QString&, bool) { return false; };
    Menu(kCmdMakerSite);
    ASSERT_EQ(Told().size(), 1u);
    EXPECT_NE(Told().front().find("no web browser"), std::string::npos) << Told().front();
    EXPECT_EQ(Told().front().find("(0)"), std::string::npos) << Told().front();
}

// A sample cut short lying in the sample folder: File > New says nothing of it, the ID the user
// types into the new sample stays as typed and closing the new sample asks only about saving it.
// Opening the file itself tells once what is wrong with it.
TEST_F(AnalystHourTest, ADamagedSampleInTheFolderDisturbsNeitherNewNorTheTypedId) {
    StartProgram();
    const QString good =
        WriteNewSample(QStringLiteral("whole.SMP"), [](CGasAdsSample&) { return true; });
    ASSERT_FALSE(good.isEmpty());
    QFile whole(good);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString samples =
        QDir(GetFileSubsystem()->GetDirectoryInfo(1).GetBrowseLocation().ToQString())
            .absolutePath();
    const QString damaged = samples + QStringLiteral("/TRUNC.SMP");
    QFile cut(damaged);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(bytes.left(bytes.size() / 2));
    cut.close();

    m_sink->m_asked.clear();
    Menu(kCmdNew);
    ASSERT_EQ(frame->OpenContainers().size(), 1u) << ::testing::PrintToString(Told());
    CContainer* sample = frame->OpenContainers().front();
    auto* id = Control<QLineEdit>(sample->Wnd(), 1012);
    ASSERT_NE(id, nullptr);
    id->setFocus();
    id->selectAll();
    QTest::keyClicks(id, QStringLiteral("AUD-0042"));
    QTest::keyClick(id, Qt::Key_Tab);
    Pump();
    EXPECT_TRUE(Told().empty()) << ::testing::PrintToString(Told());
    EXPECT_EQ(id->text(), QStringLiteral("AUD-0042"));

    // Closed without saving: the one question is whether to save.
    m_sink->Script({kAnsNo});
    Menu(kCmdClose);
    ASSERT_EQ(Told().size(), 1u) << ::testing::PrintToString(Told());
    EXPECT_FALSE(AnyContains(Told(), "TRUNC")) << Told().front();
    EXPECT_TRUE(frame->OpenContainers().empty());

    m_sink->m_asked.clear();
    EXPECT_FALSE(frame->OpenFiles({damaged}));
    Pump();
    ASSERT_EQ(Told().size(), 1u) << ::testing::PrintToString(Told());
    EXPECT_TRUE(AnyContains(Told(), "TRUNC.SMP")) << Told().front();
}

}  // namespace
