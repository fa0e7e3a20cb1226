// The model's wiring: its document kinds open through the registry and stand in the file-type
// table, service mode reaches the control views, and the program brings a configured analyzer up
// with its popup and controllers.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <csignal>
#include <memory>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/control/views/manual_control_view.h"
#include "desktop/instrument/dialogs/file_list_report.h"
#include "desktop/instrument/dialogs/inst_log_view.h"
#include "desktop/records/attr_cache.h"
#include "desktop/records/coord_subset.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/report_dest.h"
#include "desktop/report/report_gen.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_table.h"
#include "desktop/report/table_builder.h"
#include "desktop/reportdialogs/report_dest_dialog.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/scripts/scr_library.h"
#include "desktop/shell/account_info.h"
#include "desktop/shell/main_frame.h"
#include "desktop/shell/model_6573.h"
#include "desktop/shell/option_keys.h"
#include "desktop/shell/port_sample_host.h"
#include "desktop/shell/report_services.h"
#include "desktop/shell/selector_settings.h"
#include "desktop/shell/shell_container.h"
#include "desktop/shell/shell_document.h"
#include "desktop/ui/ui_env.h"
#include "shell_test_support.h"

namespace {

// The tests drive the shell's wiring through real objects, and those that work with record files
// first install a local file manager through a program-wide pointer. They clear that pointer as
// their last step, because the manager dies with the test. Reports run through
// CShellReportServices, whose callbacks (warn, show, exportDialogScript) are replaced with lambdas
// that record what a user would have seen, or whose frames pointer sends the report into a main
// window. Inner blocks end the life of records and windows before the next step needs their file
// or checks that they are gone. The last two tests start the built program as a child process and
// judge it by its standard output and exit code.
TEST(ModelWiring, EveryDocumentKindOpensThroughTheRegistryAndHasItsFileType) {
    TestApp();
    CScratch dir;
    CSinkScope sinks;
    CFileManager manager{CStr(u"6573")};
    SetProgramFileManager(&manager);
    RegisterModelServices(dir.FileSpec("user"));
    CMainFrameBase frame(201, nullptr);
    frame.InitFrame();
    RegisterModelFileTypes(frame);
    int documents = 0;
    for (const SModelFileType& t : ModelFileTypes()) {
        // The ASSERT leaves the test when the id is missing, so the pattern check below never
        // dereferences the end iterator.
        const auto it = frame.FileTypes().find(t.subsetId);
        ASSERT_NE(it, frame.FileTypes().end()) << t.subsetId;
        EXPECT_EQ(it->second.pattern.ToUtf8(), CStr(t.pattern).ToUtf8()) << t.subsetId;
        // Entries without the document flag have only their pattern checked; no record is created
        // for them and they are not counted.
        if (!t.document) {
            continue;
        }
        ++documents;
        // mid(2) drops the leading "*." of the pattern, so id 300 with "*.SMP" gives "doc300.SMP".
        // The id in the name keeps the files of the kinds apart in the one scratch folder.
        const QString name =
            QStringLiteral("doc%1.%2").arg(t.subsetId).arg(CStr(t.pattern).ToQString().mid(2));
        const CFileSpec fileSpec(dir.FileSpec(name));
        {
            // The creating record lives only in this block. It holds the file with exclusive
            // access, and the reopening below asks for exclusive access to the same file.
            std::unique_ptr<CCoordSubset> made(
                CreateSubsetDocument(t.subsetId, fileSpec, kAccessExclusive, true));
            ASSERT_NE(made, nullptr) << "no document kind registered for " << t.subsetId;
            EXPECT_EQ(made->GetSubsetId(), t.subsetId);
            ASSERT_NE(made->Create(CFileSpec()), 0) << t.subsetId;
            // A method (338) passes this cast as well as a sample (300), so the parts of both are
            // checked. The other kinds skip the block.
            if (auto* sample = dynamic_cast<CGasAdsSample*>(made.get())) {
                // The sample's parts are the libraries' own records, not raw stand-ins.
                EXPECT_NE(dynamic_cast<CGasAdsAnalysisCond*>(
                              sample->GetPart(CGasAdsAnalysisCond::kSubsetId)),
                          nullptr);
                EXPECT_NE(dynamic_cast<CDegasCond*>(sample->GetPart(kSubsetDegasConditions)),
                          nullptr);
            }
        }
        // The subset id is not passed here: the kind has to be recovered from the file alone, and
        // the check below compares it with the id the file was created under.
        std::unique_ptr<CCoordSubset> opened(OpenSubsetDocument(fileSpec, kAccessExclusive, true));
        ASSERT_NE(opened, nullptr) << "a saved " << t.subsetId << " does not open again";
        EXPECT_EQ(opened->GetSubsetId(), t.subsetId);
    }
    EXPECT_EQ(documents, 5) << "sample, conditions, adsorptive, method and user report file";
    SetProgramFileManager(nullptr);
}

// Once the analyzer's script steps are set, its service-test files stand in the file-type table
// and open as documents of their own kind.
TEST(ModelWiring, TheScriptStepsBringTheServiceTestFileTypes) {
    TestApp();
    CScratch dir;
    CSinkScope sinks;
    CFileManager manager{CStr(u"6573")};
    SetProgramFileManager(&manager);
    CMainFrameBase frame(201, nullptr);
    frame.InitFrame();
    RegisterScriptFileTypes(frame);
    // The first library only has to hold some steps, while the second is held to its exact count,
    // so adding a step there means changing the 11 below.
    EXPECT_GT(GetScriptLibrary(0).GetStepCount(), 0);
    // The vacuum degas unit's steps too: its stored scripts load and its editors open.
    EXPECT_EQ(GetScriptLibrary(1).modelName.ToUtf8(), "Halvicon");
    EXPECT_EQ(GetScriptLibrary(1).GetStepCount(), 11);
    // The first element spells out the pair type and the bare braces after it take theirs from it.
    // Ids 1620 to 1622 repeat the three extensions of 1050, 1052 and 1053 with "-941" added, so a
    // lookup that ignored the suffix would fail here.
    for (const auto& [id, pattern] : {std::pair<uint16_t, const char*>{1050, "*.SVT"},
                                      {1052, "*.SAC"},
                                      {1053, "*.SRO"},
                                      {1620, "*.SVT-941"},
                                      {1621, "*.SAC-941"},
                                      {1622, "*.SRO-941"}}) {
        const auto it = frame.FileTypes().find(id);
        ASSERT_NE(it, frame.FileTypes().end()) << id;
        EXPECT_EQ(it->second.pattern.ToUtf8(), pattern);
    }
    const CFileSpec file(dir.FileSpec("seal.SVT"));
    std::unique_ptr<CCoordSubset> made(CreateSubsetDocument(1050, file, kAccessExclusive, true));
    ASSERT_NE(made, nullptr) << "the service-test document kind";
    EXPECT_EQ(made->GetSubsetId(), 1050);
    // The record goes first, while its document kind, the script libraries and the program's file
    // manager are all still in place. The releases below then take these away in turn.
    made.reset();
    ReleaseScriptFileTypes();
    ReleaseScriptLibraries();
    SetProgramFileManager(nullptr);
}

// One services object is taken through a file that is no record, a report written to a file and
// that report opened again. The warnings list is never cleared, so its count of 1 at the end
// proves that the later steps added none.
TEST(ModelWiring, BatchReportsGoThroughTheReportLibrary) {
    TestApp();
    CScratch dir;
    CSinkScope sinks;
    CFileManager manager{CStr(u"6573")};
    SetProgramFileManager(&manager);
    RegisterModelServices(dir.FileSpec("user"));
    CShellReportServices services(manager);
    QStringList warnings;
    services.warn = [&](const QString& text) { warnings << text; };
    QString shown;
    // The callback receives ownership of the model and lets it go on return, so only the title is
    // kept. An empty `shown` therefore means that nothing reached the viewer.
    services.Reports().show = [&](std::unique_ptr<CReportModel> model) {
        shown = model->GetTitle().ToQString();
    };

    // Not a sample: reported with its name.
    QFile junk(dir.File("junk.SMP"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a record file");
    junk.close();
    services.GenerateSampleReports(dir.File("junk.SMP"), SReportDestination{}, true);
    // ASSERT rather than EXPECT, because the next line indexes the list and must not run on an
    // empty one.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(dir.File("junk.SMP"))) << warnings[0].toStdString();
    EXPECT_FALSE(services.OpenReportFile(dir.File("junk.SMP")));
    EXPECT_TRUE(shown.isEmpty());

    // The list-files report written as a report file opens again in the viewer.
    SReportDestination toFile;
    toFile.kind = CReportBatchServices::kFile;
    toFile.file = dir.File("list.REP");
    // a.SMP is never created in this test: the list report is written even for a name with no file
    // behind it.
    services.ListFiles(QStringLiteral("List Files"), {dir.File("a.SMP")}, toFile);
    ASSERT_TRUE(QFile::exists(dir.File("list.REP")));
    EXPECT_TRUE(shown.isEmpty()) << "a file destination is not shown";
    // It opens in a report frame of the main window, as a window of its client area.
    CMainFrameBase frame(201, nullptr);
    frame.InitFrame();
    // From here on an opened report gets a window in this frame, which is why the frame is
    // initialised before its address is handed over.
    services.frames = &frame;
    EXPECT_TRUE(services.OpenReportFile(dir.File("list.REP")));
    ASSERT_EQ(frame.ReportFrames().size(), 1u);
    EXPECT_EQ(frame.ReportFrames().front()->windowTitle(),
              CStr::CStrFromResource(kMsgFileListTitle).ToQString());
    ASSERT_EQ(frame.Client()->subWindowList().size(), 1);
    EXPECT_EQ(frame.Client()->subWindowList().front()->widget(), frame.ReportFrames().front());
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_TRUE(sinks.Sink().m_asked.empty()) << "nothing said about a file that opened";
    SetProgramFileManager(nullptr);
}

// A finished report goes to its destination through the viewer: the screen keeps a report frame
// in the main window until it is closed, a file destination gets the file and no frame stays.
TEST(ModelWiring, DeliveredReportsReachTheScreenOrTheFileThroughReportFrames) {
    TestApp();
    CScratch dir;
    CSinkScope sinks;
    CFileManager manager{CStr(u"6573")};
    SetProgramFileManager(&manager);
    CShellReportServices services(manager);
    CMainFrameBase frame(201, nullptr);
    frame.InitFrame();
    services.frames = &frame;
    // Deliver takes ownership of the model, so each delivery below builds a fresh one.
    const auto report = [] {
        auto model = std::make_unique<CReportModel>();
        model->SetTitle(CStr(u"Seal check"));
        CReportTypeData* page = model->AddReportType(CStr(u"Seal check"));
        CTabularTableBuilder table(page, 1, CStr(u"Seals"), 75, 775, *model);
        table.AddColumn(0, CStr(u"Seal"));
        table.AddText(0, CStr(u"upper"));
        // Returning moves only the pointer. The model stays at its heap address, so the reference
        // given to `table` is still good when the builder goes out of scope.
        return model;
    };

    CReportDest toFile;
    toFile.kind = CReportDest::kFile;
    toFile.fileFormat = 0;
    toFile.SetFilePath(dir.FileSpec("seals.REP"));
    services.Deliver(report(), toFile);
    Pump();
    // The file and the closed frame are checked after Pump, so that events queued by the delivery
    // have run. Both the frame list and the client area must be empty, since a window left in
    // either would stay on the user's screen.
    EXPECT_TRUE(QFile::exists(dir.File("seals.REP")));
    EXPECT_TRUE(frame.ReportFrames().empty()) << "the file's frame closes once written";
    EXPECT_TRUE(frame.Client()->subWindowList().isEmpty());

    CReportDest toScreen;
    toScreen.kind = CReportDest::kScreen;
    services.Deliver(report(), toScreen);
    Pump();
    ASSERT_EQ(frame.ReportFrames().size(), 1u);
    EXPECT_EQ(frame.ReportFrames().front()->windowTitle(), QStringLiteral("Seal check"));
    ASSERT_EQ(frame.Client()->subWindowList().size(), 1);

    // Closed, its window goes with it rather than staying empty in the client area.
    frame.Client()->subWindowList().front()->close();
    // Two rounds, so that whatever the handlers of the first round queue is also delivered before
    // the lists are checked.
    Pump();
    Pump();
    EXPECT_TRUE(frame.ReportFrames().empty());
    EXPECT_TRUE(frame.Client()->subWindowList().isEmpty());

    // One left open when the main window goes leaves with it.
    services.Deliver(report(), toScreen);
    Pump();
    // The report is left open on purpose. `frame` was declared after `services` and `manager`, so
    // it is destroyed before them, with the report window still inside it.
    EXPECT_EQ(frame.ReportFrames().size(), 1u);
    SetProgramFileManager(nullptr);
}

// The export command's exporter: the options dialog, then one page per sample to the destination
// chosen there; what is not a sample is named, and a cancelled dialog stops the export.
TEST(ModelWiring, TheExporterRunsTheOptionsDialogAndExportsEachSample) {
    TestApp();
    CScratch dir;
    CSinkScope sinks;
    CFileManager manager{CStr(u"6573")};
    SetProgramFileManager(&manager);
    RegisterModelServices(dir.FileSpec("user"));
    {
        // The sample is written and let go inside this block, so its exclusive hold on a.SMP has
        // ended before the exporter needs the file.
        CGasAdsSample sample(&manager, CFileSpec(dir.FileSpec("a.SMP")), kAccessExclusive, nullptr,
                             kSubsetSample);
        ASSERT_NE(sample.Create(CFileSpec()), 0);
    }
    QFile junk(dir.File("junk.SMP"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a record file");
    junk.close();
    CShellReportServices services(manager);
    QStringList warnings;
    services.warn = [&](const QString& text) { warnings << text; };
    int shown = 0;
    services.Reports().show = [&](std::unique_ptr<CReportModel>) { ++shown; };
    FileExporter exporter = services.MakeExporter(5570);
    // The exporter is called twice below, so an empty one has to stop the test here.
    ASSERT_TRUE(exporter);
    const QStringList files{dir.File("a.SMP"), dir.File("junk.SMP")};

    int dialogs = 0;
    // The script takes the user's place: it is handed the options dialog and answers it. This
    // first one cancels, and the false result tells the caller to go no further.
    services.exportDialogScript = [&](CMMFormDialog& d) {
        ++dialogs;
        d.OnCancel();
    };
    EXPECT_FALSE(exporter(files, SReportDestination{})) << "cancelled: no further kinds";
    // Two files but one dialog: the options are asked once for the whole export, not per file.
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(shown, 0);
    // junk.SMP is in the list, yet nothing is said about it, because the cancel comes before any
    // file is complained of.
    EXPECT_TRUE(warnings.isEmpty());

    services.exportDialogScript = [&](CMMFormDialog& d) {
        ++dialogs;
        // Controls are found by object name, "ctl" followed by the control id. The ASSERT below
        // leaves only this lambda, so a missing button means that OnOK is not reached.
        auto* screen =
            d.GetWnd()->findChild<QAbstractButton*>(QString("ctl%1").arg(kCtlDestScreen));
        ASSERT_NE(screen, nullptr);
        screen->click();
        d.OnOK();
    };
    // The result is true although one of the two files is no sample: junk.SMP costs a warning, not
    // the export. `dialogs` carries on from the cancelled run, so 2 means one more dialog.
    EXPECT_TRUE(exporter(files, SReportDestination{}));
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(shown, 1) << "one page for the one sample";
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(dir.File("junk.SMP"))) << warnings[0].toStdString();
    SetProgramFileManager(nullptr);
}

// The list of files is the instrument side's file list: the main window's file types decide which
// files are documents and so carry the name of their state, for as long as the window exists.
TEST(ModelWiring, TheFileListNamesTheStateOfTheMainWindowsDocumentKinds) {
    TestApp();
    CScratch dir;
    CSinkScope sinks;
    CFileManager manager{CStr(u"6573")};
    SetProgramFileManager(&manager);
    const QStringList files = {dir.File("a.SMP"), dir.File("b.txt")};
    // The files hold just an "x" and are no records. What the list says about them has to come
    // from the attribute cache entries set below.
    for (const QString& f : files) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    // Attribute 3 carries the state number and attribute 4 the text that appears in column 4. Both
    // files get state "2", so an empty state cell for b.txt can come only from its file type, not
    // from a missing state.
    CFAttrGroup document;
    document.SetAttribute(3, CStr(u"2"));
    document.SetAttribute(4, CStr(u"quartz"));
    CFAttrGroup plain;
    plain.SetAttribute(3, CStr(u"2"));
    plain.SetAttribute(4, CStr(u"notes"));
    const CFileSpec first(CStr::FromQString(files[0]));
    manager.GetAttributeCache(first)->SetFileEntry(first, document, 1'700'000'000);
    const CFileSpec second(CStr::FromQString(files[1]));
    manager.GetAttributeCache(second)->SetFileEntry(second, plain, 1'700'000'000);
    // With an empty title the comparison of the first state cell below would pass on a blank cell
    // and prove nothing.
    ASSERT_FALSE(GetStatusTitle(2).isEmpty());

    CShellReportServices services(manager);
    std::unique_ptr<CReportModel> shown;
    services.Reports().show = [&](std::unique_ptr<CReportModel> model) {
        shown = std::move(model);
    };
    // Finds the first table of the report's first section, or null when there is no report,
    // section or table. The pointer belongs to the model in `shown`, so it is good only until
    // `shown` is replaced or reset.
    const auto table = [&shown]() -> CReportTableData* {
        CReportTypeData* section = shown ? shown->GetSection(0) : nullptr;
        for (size_t i = 0; section && i < section->GetItemCount(); ++i)
            if (auto* t = dynamic_cast<CReportTableData*>(section->GetItem(i))) return t;
        return nullptr;
    };
    {
        // The frame lives only in this block, because the second half of the test needs it gone.
        // It is not passed to the services: its existence and its registered types are enough for
        // the list to change.
        CMainFrameBase frame(201, nullptr);
        frame.InitFrame();
        // Only *.SMP is registered, which makes a.SMP a document and leaves b.txt a plain file.
        frame.RegisterFileType(300, 300, CStr(u"*.SMP"), true, true);
        services.ListFiles(QStringLiteral("List Files"), files, SReportDestination{});
        CReportTableData* t = table();
        ASSERT_NE(t, nullptr);
        // Columns count from 0, so six of them are needed before column 5, the state, may be read.
        ASSERT_EQ(t->GetColumnCount(), 6u);
        STableColumnInfo* state = t->GetColumn(5);
        EXPECT_TRUE(state->IsVisible());
        ASSERT_EQ(state->GetRowCount(), 2u);
        EXPECT_EQ(state->GetCellText(0).ToQString(), GetStatusTitle(2));
        EXPECT_TRUE(state->GetCellText(1).IsEmpty()) << "not one of the window's kinds";
        EXPECT_EQ(t->GetColumn(4)->GetCellText(1).ToQString(), QStringLiteral("notes"));
    }
    // Without the main window no file is a document: the state column goes.
    shown.reset();
    // `shown` was emptied first, so if this call showed nothing the ASSERT below would fail
    // instead of passing on the previous report.
    services.ListFiles(QStringLiteral("List Files"), files, SReportDestination{});
    ASSERT_NE(table(), nullptr);
    // The column is hidden, not removed, so it can still be fetched by the same index.
    EXPECT_FALSE(table()->GetColumn(5)->IsVisible());
    EXPECT_TRUE(sinks.Sink().m_asked.empty());
    SetProgramFileManager(nullptr);
}

// The command is run twice, cancelled and then accepted, with `shown` collecting titles across
// both runs: empty after the first, exactly one after the second.
TEST(ModelWiring, TheAuditTrailCommandRunsItsDialogAndItsReportReachesTheViewer) {
    TestApp();
    CScratch dir;
    CSinkScope sinks;
    CFileManager manager{CStr(u"6573")};
    SetProgramFileManager(&manager);
    RegisterModelServices(dir.FileSpec("user"));
    CLogMessage().Log(CStr(u"seals checked"));
    QStringList shown;
    {
        CShellReportServices services(manager);
        services.Reports().show = [&](std::unique_ptr<CReportModel> model) {
            shown << model->GetTitle().ToQString();
        };
        // Installs the services program-wide for the command to find. They are local to this
        // block, so the pointer is cleared again before the block ends.
        SetBatchReportServices(&services);
        CMainFrameBase frame(201, nullptr);
        frame.InitFrame();
        frame.RegisterFileType(300, 300, CStr(u"*.SMP"), true, true);
        // Clicks a button of the dialog once it is up; one that never comes up is closed, so
        // that the test fails instead of waiting.
        int missed = 0;
        // Has to be called before the command: OnCommand does not return until the dialog is
        // answered, so the click must come from a timer that fires while the dialog is up.
        auto answer = [&missed](const char* button) {
            auto* timer = new QTimer(qApp);
            timer->setInterval(10);
            // The counter is shared with the timer's lambda, which outlives this call of `answer`.
            // A plain local would be gone by the first tick.
            auto tries = std::make_shared<int>(0);
            QObject::connect(timer, &QTimer::timeout, [timer, button, tries, &missed]() {
                QDialog* dialog = nullptr;
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    // No break here: when several dialogs are visible, the last one in the list is
                    // taken.
                    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) dialog = d;
                }
                auto* b = dialog ? dialog->findChild<QAbstractButton*>(QString::fromLatin1(button))
                                 : nullptr;
                // Tries again every 10 ms while the button is missing. Ticks 1 to 499 return here
                // and the 500th falls through, so giving up takes about 5 seconds.
                if (b == nullptr && ++*tries < 500) return;
                // Stopped before the click, since the click may run events and a live timer could
                // then press the button again. deleteLater is used because the timer is still
                // inside its own signal.
                timer->stop();
                timer->deleteLater();
                if (b != nullptr) {
                    b->click();
                    return;
                }
                ++missed;
                // Closing the dialog lets OnCommand return, and `missed` then reports the failure
                // at the end.
                if (dialog) dialog->reject();
            });
            timer->start();
        };
        answer("ctl2");  // cancelled: no report
        frame.OnCommand(kCmdAuditTrail);
        EXPECT_TRUE(shown.isEmpty());
        answer("ctl1");
        frame.OnCommand(kCmdAuditTrail);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.front(), UiText(3674));
        EXPECT_TRUE(sinks.Sink().m_asked.empty());
        EXPECT_EQ(missed, 0) << "the dialog came up with its buttons";
        SetBatchReportServices(nullptr);
    }
    // Checked after the block, once the services object itself has been destroyed.
    EXPECT_FALSE(CInstLogView::GetReportDelivery()) << "the delivery goes with the services";
    ReleaseModelServices();
    SetProgramFileManager(nullptr);
}

// The same "Run $" is put into a sample and a method. For the sample the call returns true and the
// "$" is gone; for the method it returns false and the "$" stays, so that samples made from the
// method can still fill it.
TEST(ModelWiring, AnOpenedSampleFillsItsIdPlaceholderAndAMethodKeepsIt) {
    TestApp();
    CScratch dir;
    CSinkScope sinks;
    CFileManager manager{CStr(u"6573")};
    SetProgramFileManager(&manager);
    RegisterModelServices(dir.FileSpec("user"));
    struct SCase {
        uint16_t subsetId;
        const char* name;
        bool changes;
    };
    for (const SCase& c : {SCase{300, "s.SMP", true}, SCase{338, "m.MTH", false}}) {
        std::unique_ptr<CCoordSubset> record(CreateSubsetDocument(
            c.subsetId, CFileSpec(dir.FileSpec(c.name)), kAccessExclusive, true));
        auto* sample = dynamic_cast<CGasAdsSample*>(record.get());
        ASSERT_NE(sample, nullptr) << c.name;
        auto* info = dynamic_cast<CGasAdsSmpInfo*>(sample->GetPart(kSubsetSampleInformation));
        ASSERT_NE(info, nullptr) << c.name;
        info->SetDescription(1, CStr(u"Run $"));
        // The document is given a plain pointer and `record` remains the owner. Declared later,
        // the document is destroyed first.
        CRecordDocument document(record.get());
        EXPECT_EQ(PrepareOpenedSample(document, false), c.changes) << c.name;
        EXPECT_EQ(info->GetDescription(1).ToQString().contains('$'), !c.changes) << c.name;
    }
    EXPECT_TRUE(ProposeNewSampleFile(dir.Path()).isEmpty()) << "no default sample: no proposal";
    SetProgramFileManager(nullptr);
}

// Follows one sample through its owners: the test's shared pointer plays the rows, the window
// takes a share of its own, and a weak pointer shows when the last share is gone.
TEST(ModelWiring, APortsSampleOpensInAWindowThatSharesItWithTheRows) {
    TestApp();
    CScratch dir;
    CSinkScope sinks;
    CFileManager manager{CStr(u"6573")};
    SetProgramFileManager(&manager);
    RegisterModelServices(dir.FileSpec("user"));
    {
        CMainFrameBase frame(201, nullptr);
        frame.InitFrame();
        CFramePortSampleHost host(frame);
        auto sample = std::make_shared<CGasAdsSample>(&manager, CFileSpec(dir.FileSpec("port.SMP")),
                                                      kAccessExclusive, nullptr, kSubsetSample);
        ASSERT_NE(sample->Create(CFileSpec()), 0);
        // A weak pointer watches the sample without keeping it alive; a second shared pointer
        // would make the last check fail.
        std::weak_ptr<CGasAdsSample> watch = sample;
        ASSERT_TRUE(host.OpenSampleEditor(0, sample));
        ASSERT_EQ(frame.OpenContainers().size(), 1u);
        CContainer* shown = frame.OpenContainers().front();
        // Compares addresses, because a second record made from the same file would look the same
        // but would not show the rows' changes.
        EXPECT_EQ(StoreRecordOf(shown), sample.get())
            << "the rows' own sample, not a second copy of its file";
        EXPECT_TRUE(shown->GetRecord()->IsSample()) << "shown in the sample's own forms";
        EXPECT_TRUE(host.OpenSampleEditor(0, sample));
        EXPECT_EQ(frame.OpenContainers().size(), 1u) << "an open window is brought forward";
        // Drops the test's own share, so from here only the window can be keeping the sample
        // alive.
        sample.reset();
        EXPECT_FALSE(watch.expired()) << "the window keeps the sample while it shows it";
        EXPECT_TRUE(host.CloseEditor(CFileSpec(dir.FileSpec("port.SMP"))));
        Pump();
        // Checked after Pump, so that work queued by the close is done before the last share is
        // expected to be gone.
        EXPECT_TRUE(watch.expired());
    }
    SetProgramFileManager(nullptr);
}

TEST(ModelWiring, ReportHeadersNameTheProgramsUserAsItIsAtEachReport) {
    TestApp();
    CScratch dir;
    CSinkScope sinks;
    RegisterModelServices(dir.FileSpec("user"));
    CAccountInfo& account = CAccountInfo::Instance();
    // The account object is a singleton that later tests in this process also see, so its mode is
    // saved here and put back below.
    const int32_t mode = account.GetAccountMode();
    // The mode changes with no new registration in between, so a name remembered from the first
    // call would fail on a later one.
    for (int32_t m : {1, 0, 3}) {
        account.SetAccountMode(m);
        EXPECT_EQ(ReportHeaderFiller::CurrentUserDisplayName().ToQString(),
                  account.GetUserDisplayName())
            << m;
    }
    account.SetAccountMode(mode);
    ReleaseModelServices();
    EXPECT_EQ(ReportHeaderFiller::CurrentUserDisplayName().ToQString(),
              qEnvironmentVariable("USER"))
        << "the program's source goes with its services";
}

TEST(ModelWiring, ServiceModeReachesTheControlViewsWhileTheFollowerLives) {
    // The flag is set before the follower exists, so the first check can pass only if the
    // constructor reads the current state instead of waiting for a change.
    ClearOptionKey(kOptionServiceMode);
    SetOptionKey(kOptionServiceMode);
    {
        CServiceModeFollower follower;
        EXPECT_TRUE(IsServiceModeOn()) << "the state at construction is taken over";
        ClearOptionKey(kOptionServiceMode);
        EXPECT_FALSE(IsServiceModeOn());
        SetOptionKey(kOptionServiceMode);
        EXPECT_TRUE(IsServiceModeOn());
        SetOptionKey(kOptionServiceMode + 1);
        EXPECT_TRUE(IsServiceModeOn()) << "other flags leave it";
        ClearOptionKey(kOptionServiceMode + 1);
    }
    // The flag is still set at this point: service mode went off because the follower was
    // destroyed, not because the option changed.
    EXPECT_FALSE(IsServiceModeOn());
    ClearOptionKey(kOptionServiceMode);
}

// Sends the child's configuration folder into the scratch folder, so the autostart entry looked
// for at the end of the last test is the child's own and the user's settings are left alone.
QProcessEnvironment Env(const CScratch& home) {
    QProcessEnvironment env = ProgramProcessEnvironment();
    env.insert("XDG_CONFIG_HOME", home.File("config"));
    return env;
}

// Reads the program's output until it holds `text` (or the process ends, or 60 s pass).
bool ReadUntil(QProcess& p, QString& out, const QString& text) {
    // The search runs over everything read so far, so a text split between two reads is still
    // found. Each of the 600 rounds waits 100 ms at most and ends early when output arrives.
    for (int i = 0; i < 600 && !out.contains(text); ++i) {
        // A process that has ended sends nothing more, so what is left in its pipe is collected
        // once and the loop stops.
        if (p.state() == QProcess::NotRunning) {
            out += QString::fromLocal8Bit(p.readAllStandardOutput());
            break;
        }
        p.waitForReadyRead(100);
        out += QString::fromLocal8Bit(p.readAllStandardOutput());
    }
    return out.contains(text);
}

TEST(Program, StartsWithTheModelsFileTypes) {
    CScratch home;
    QProcess p;
    p.setProcessEnvironment(Env(home));
    // --quit makes the program end by itself after starting, so this test needs no signal. Both
    // folders point into the scratch folder.
    p.start(QStringLiteral(QVX_APP_PATH),
            {"--home", home.Path(), "--runtime", home.Path(), "--quit"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString() << p.readAllStandardError().toStdString();
    // Each string is a subset id and its pattern as the program prints them, and is looked for
    // anywhere in the output, so the order of the list does not matter.
    for (const char* type : {"300 *.SMP", "302 *.ANC", "304 *.RPO", "320 *.ADP", "338 *.MTH",
                             "339 *.PYRPT", "725 *.DEG"}) {
        EXPECT_TRUE(out.contains(type)) << type << "\n" << out.toStdString();
    }
    EXPECT_TRUE(out.contains("started: 6573")) << out.toStdString();
}

TEST(Program, AConfiguredAnalyzerComesUpWithItsPopupAndEndsInOrder) {
    CScratch home;
    // The analyzer's configuration has to be in place before the program starts, since this run
    // expects the analyzer to come up without further input.
    InstallDemoAnalyzer(home, home.File("6573.INI"));
    QProcess p;
    p.setProcessEnvironment(Env(home));
    p.start(QStringLiteral(QVX_APP_PATH), {"--home", home.Path(), "--runtime", home.Path()});
    ASSERT_TRUE(p.waitForStarted(10000));
    QString out;
    // The result is only stored here and asserted after the process has been stopped, so a failed
    // start does not leave the child running.
    const bool up = ReadUntil(p, out, "analyzer 1 up: Unit 1");
    // A program that already ended has no id: signalling 0 would end this test's own group.
    if (p.processId() > 0) ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(30000));
    out += QString::fromLocal8Bit(p.readAllStandardOutput());
    ASSERT_TRUE(up) << out.toStdString() << p.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains("starting 1 analyzer(s)")) << out.toStdString();
    EXPECT_TRUE(out.contains("analyzer 1 script log followed")) << out.toStdString();
    // The vacuum degas units' popup (with its Add command) follows the analyzers' menus.
    EXPECT_TRUE(out.contains("menu bar: File, Unit 1, Halvicon, Options, Window, Help"))
        << "the analyzer's popup follows the File menu: " << out.toStdString();
    // The instrument (4001), status (4002) and log (4004) windows answer their commands, and so
    // do the calibrations (the Po 4011, the zero 4033 to the volume 4039 with the reset 4036),
    // the service tests (4006 to 4010, 4012, 4019 to 4021).
    EXPECT_TRUE(
        out.contains("analyzer 1 commands: 4000 4001 4002 4003 4004 4006 4007 4008 4009 "
                     "4010 4011 4012 4019 4020 4021 4030 4031 4032 4033 4034 4035 4036 "
                     "4037 4038 4039 4043 4090 4091"))
        << out.toStdString();
    // The line break is part of the expected text: it ends the list after the second window, so a
    // third one open at the start would fail the check.
    EXPECT_TRUE(out.contains("windows: Unit 1 Instrument, Unit 1 Status\n"))
        << "the instrument and status windows open at once, the log window waits: "
        << out.toStdString();
    // Exit code 0 after SIGTERM means that the program took the signal as a request to close and
    // left by its normal way out; a process killed by the signal would not print "shut down" last.
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.endsWith("shut down\n")) << out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.File("config/autostart/6573.desktop")))
        << "the restart registration was given back";
}

}  // namespace
