// The destination dialog as a real window: the controls follow the kind and the switch, a file
// name in a folder that does not exist refuses OK, the format sets the extension, and Cancel
// leaves the destination exactly as it was.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "desktop/report/export_options.h"
#include "desktop/report/tests/report_test_support.h"
#include "desktop/reportdialogs/report_dest_dialog.h"
#include "desktop/ui/dir_select_edit_field.h"
#include "desktop/ui/list_fields.h"
#include "desktop/ui/ui_env.h"

namespace {

// Finds a control by its object name, "ctl" and the id. Tests that only look at the enabled state
// ask for a plain QWidget, which fits whatever kind of control it is.
template <typename W>
W* DestCtl(CMMFormDialog& dlg, unsigned id) {
    return dlg.GetWnd()->findChild<W*>(QString("ctl%1").arg(id));
}

// Runs the dialog modally with a script acting once its loop runs, as the user would.
bool RunScripted(CReportDestDlg& dlg, const std::function<void(CReportDestDlg&)>& script) {
    // A zero timer fires only when an event loop runs, so the script starts inside RunModal, once
    // the dialog is up. Capturing by reference is fine because RunModal does not return before the
    // script has closed the dialog.
    QTimer::singleShot(0, qApp, [&] { script(dlg); });
    return dlg.RunModal();
}

// Each test gets a fresh fixture and so its own temporary folder, which is deleted afterwards. The
// application and the templates have to be in place before a test makes a dialog.
class ReportDestDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ReportTestApp();
        RegisterReportDestTemplates();
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(ReportDestDialog, CancelLeavesTheDestinationAsItWas) {
    CReportDest dest;
    dest.CReportDestInit(CReportDest::kPrinter, CFileSpec(CStr::FromQString(dir.filePath("a.rep"))),
                         false, 3, CReportDest::kReportFile, false);
    // The whole record is compared as bytes, so a change in any recorded field shows, not just in
    // the ones the script touches.
    const auto before = RecordBytes(dest);
    CReportDestDlg dlg(nullptr, &dest, true, false);
    EXPECT_FALSE(RunScripted(dlg, [](CReportDestDlg& d) {
        DestCtl<QAbstractButton>(d, kCtlDestReportOutput)->click();
        DestCtl<QAbstractButton>(d, kCtlDestScreen + 2)->click();
        // In Qt, setCurrentIndex does not emit activated, which is sent only for a user's choice,
        // so the test emits it itself to act as the user would.
        DestCtl<QComboBox>(d, kCtlDestFormat)->setCurrentIndex(3);
        emit DestCtl<QComboBox>(d, kCtlDestFormat)->activated(3);
        d.OnCancel();
    }));
    EXPECT_EQ(RecordBytes(dest), before);
}

TEST_F(ReportDestDialog, ControlsFollowTheSwitchAndTheKind) {
    CReportDest dest;
    // Starts as a screen destination with its output switch off, so the first check finds the kind
    // buttons disabled.
    dest.CReportDestInit(CReportDest::kScreen, CFileSpec(CStr::FromQString(dir.filePath("a.rep"))),
                         false, 1, CReportDest::kReportFile, false);
    CReportDestDlg dlg(nullptr, &dest, true, false);
    EXPECT_TRUE(RunScripted(dlg, [this](CReportDestDlg& d) {
        auto enabled = [&](unsigned id) { return DestCtl<QWidget>(d, id)->isEnabled(); };
        EXPECT_FALSE(enabled(kCtlDestScreen + 1)) << "the kinds wait for the switch";
        DestCtl<QAbstractButton>(d, kCtlDestReportOutput)->click();
        EXPECT_TRUE(enabled(kCtlDestScreen + 1));
        EXPECT_FALSE(enabled(kCtlDestCopies));
        // The kind buttons follow kCtlDestScreen in order: plus 1 is the printer, which needs
        // copies, and plus 2 is the file, which needs folder, format and name.
        DestCtl<QAbstractButton>(d, kCtlDestScreen + 1)->click();
        EXPECT_TRUE(enabled(kCtlDestCopies));
        EXPECT_FALSE(enabled(kCtlDestFolder));
        DestCtl<QAbstractButton>(d, kCtlDestScreen + 2)->click();
        EXPECT_FALSE(enabled(kCtlDestCopies));
        EXPECT_TRUE(enabled(kCtlDestFolder));
        EXPECT_TRUE(enabled(kCtlDestFormat));
        EXPECT_TRUE(enabled(kCtlDestName));

        // A folder that does not exist: the name is in error and OK is refused.
        DestCtl<QLineEdit>(d, kCtlDestFolder)->setText(dir.filePath("missing"));
        // OnOK gives no result to test here, so a refusal is recognised by the window still being
        // visible.
        d.OnOK();
        ASSERT_TRUE(d.GetWnd() && d.GetWnd()->isVisible()) << "OK was refused";
        DestCtl<QLineEdit>(d, kCtlDestFolder)->setText(dir.path());
        DestCtl<QLineEdit>(d, kCtlDestName)->setText("isotherm");
        // PDF: the file takes its extension.
        auto* format = DestCtl<QComboBox>(d, kCtlDestFormat);
        // The entry is looked up by its text, so the test does not depend on the order of the
        // formats.
        const int pdf = format->findText("PDF");
        format->setCurrentIndex(pdf);
        emit format->activated(pdf);  // as the user's pick
        d.OnOK();
    }));
    EXPECT_EQ(dest.kind, CReportDest::kFile);
    EXPECT_EQ(dest.reportOutput, 1);
    EXPECT_EQ(dest.fileFormat, CReportDest::kPdf);
    // The name was typed without an extension and the destination began as a.rep; the PDF format
    // alone accounts for the .pdf ending.
    EXPECT_EQ(dest.GetFile().GetFullPath().ToQString(), dir.filePath("isotherm.pdf"));
}

TEST_F(ReportDestDialog, ExportOptionsFollowTheChosenFilesAndAreSavedOnlyOnOk) {
    // The settings file does not exist yet, so its absence after Cancel proves that nothing was
    // written.
    const QString iniPath = dir.filePath("6573.ini");
    CProfileFile ini(CStr::FromQString(iniPath));
    CReportDest dest;
    dest.CReportDestInit(CReportDest::kScreen, CFileSpec(CStr::FromQString(dir.filePath("x.rpt"))),
                         false, 1, CReportDest::kSpreadsheet, false);

    // Only analysis-condition files: the sample parts cannot be chosen; the fixed switches.
    {
        CExportOptions options(&ini);
        // Only anyKnown is set, with no sample among the files, so the four controls checked below
        // have to be disabled.
        SExportFileClasses classes;
        classes.anyKnown = true;
        EXPECT_FALSE(RunExportOptionsDialog(
            dest, options, classes, kExportOptionsTemplate, "Export", [](CMMFormDialog& d) {
                auto* w = d.GetWnd();
                for (unsigned id : {120u, 122u, 123u, 124u})
                    EXPECT_FALSE(w->findChild<QWidget*>(QString("ctl%1").arg(id))->isEnabled())
                        << id;
                EXPECT_EQ(w->windowTitle(), "Export");
                d.OnCancel();
            }));
        EXPECT_EQ(options.dataTablesA, 0) << "the fixed switches";
        EXPECT_EQ(options.parameterOption, 1);
    }
    EXPECT_FALSE(QFile::exists(iniPath)) << "Cancel saves nothing";

    // A sample: the boxes edit the switches, OK saves them with the destination.
    CExportOptions options(&ini);
    SExportFileClasses classes;
    classes.anyKnown = classes.sample = classes.sampleOrMethod = true;
    ASSERT_TRUE(RunExportOptionsDialog(
        dest, options, classes, kExportOptionsTemplate, QString(), [](CMMFormDialog& d) {
            auto box = [&](unsigned id) {
                return d.GetWnd()->findChild<QAbstractButton*>(QString("ctl%1").arg(id));
            };
            EXPECT_TRUE(box(kCtlExportDataTablesA)->isEnabled());
            box(kCtlExportSampleLog)->click();
            // The parameters start switched on, so this click turns them off. That must disable
            // the dependent option and is saved as 0.
            box(kCtlExportParameters)->click();
            EXPECT_FALSE(box(kCtlExportParameterOption)->isEnabled())
                << "the option needs the parameters";
            box(kCtlDestScreen + 1)->click();
            d.OnOK();
        }));
    EXPECT_EQ(options.sampleLog, 1);
    EXPECT_EQ(options.parameters, 0);
    EXPECT_EQ(dest.kind, CReportDest::kPrinter);
    // Fresh objects read the settings file again, which shows that OK wrote the values out and did
    // not just change them in memory. LoadSettings restores the switches and the destination
    // together.
    CExportOptions reread(&ini);
    CReportDest again;
    reread.LoadSettings(again);
    EXPECT_EQ(reread.sampleLog, 1);
    EXPECT_EQ(again.kind, CReportDest::kPrinter);
}

TEST_F(ReportDestDialog, TwoDestinationsEachWithTheirOwnSwitchAndFields) {
    CReportDest report, exported;
    // The report's switch starts on and the export's off, so the first checks can tell the two
    // groups of controls apart.
    report.CReportDestInit(CReportDest::kScreen,
                           CFileSpec(CStr::FromQString(dir.filePath("a.rep"))), true, 1,
                           CReportDest::kReportFile, false);
    exported.CReportDestInit(CReportDest::kScreen,
                             CFileSpec(CStr::FromQString(dir.filePath("b.xls"))), false, 1,
                             CReportDest::kReportFile, false);
    const auto reportBefore = RecordBytes(report);
    CReportDestDlg dlg(nullptr, &report, &exported);
    // The caller fills the variant combo before the dialog runs.
    ASSERT_NE(dlg.GetExportVariantField(), nullptr);
    // The second argument is the value stored for the entry, not its row. Choosing row 1 must
    // therefore give an exportVariant of 7.
    dlg.GetExportVariantField()->AddItem("Summary", 0, false);
    dlg.GetExportVariantField()->AddItem("Everything", 7, false);
    EXPECT_TRUE(RunScripted(dlg, [](CReportDestDlg& d) {
        auto enabled = [&](unsigned id) { return DestCtl<QWidget>(d, id)->isEnabled(); };
        EXPECT_TRUE(enabled(kCtlDestScreen + 1)) << "the report switch is on";
        EXPECT_FALSE(enabled(kCtlListScreen + 1)) << "the export waits for its own switch";
        // The list set offers no report file.
        auto* format = DestCtl<QComboBox>(d, kCtlListFormat);
        // The report-file format must be missing from the export's list, which leaves four
        // formats. The export destination was set up with that very format, so the dialog has to
        // settle on another one.
        EXPECT_EQ(format->findText(CStr::CStrFromResource(1805).ToQString()), -1);
        EXPECT_EQ(format->count(), 4);
        DestCtl<QAbstractButton>(d, kCtlExportOutput)->click();
        // Only the export becomes a file. The report is still a screen destination, so its folder
        // must stay disabled although both groups share one dialog.
        DestCtl<QAbstractButton>(d, kCtlListScreen + 2)->click();
        EXPECT_TRUE(enabled(kCtlListFolder));
        EXPECT_FALSE(enabled(kCtlListCopies));
        EXPECT_FALSE(enabled(kCtlDestFolder)) << "the report's fields keep their own kind";
        auto* variant = DestCtl<QComboBox>(d, kCtlExportVariant);
        variant->setCurrentIndex(1);
        emit variant->activated(1);
        d.OnOK();
    }));
    // The script touched only the export's controls, so OK must leave the report record the same
    // byte for byte.
    EXPECT_EQ(RecordBytes(report), reportBefore);
    EXPECT_EQ(exported.exportOutput, 1);
    EXPECT_EQ(exported.kind, CReportDest::kFile);
    EXPECT_EQ(exported.fileFormat, CReportDest::kSpreadsheet) << "a stored 0 becomes 1";
    EXPECT_EQ(exported.exportVariant, 7);
}

TEST_F(ReportDestDialog, CancellingTheTwoDestinationDialogRestoresBoth) {
    CReportDest report, exported;
    exported.CReportDestInit(CReportDest::kPrinter,
                             CFileSpec(CStr::FromQString(dir.filePath("b.xls"))), false, 2,
                             CReportDest::kSpreadsheet, true);
    // Both records are captured, since Cancel has to restore each of them and not only the one
    // edited last.
    const auto reportBefore = RecordBytes(report), exportBefore = RecordBytes(exported);
    CReportDestDlg dlg(nullptr, &report, &exported);
    EXPECT_FALSE(RunScripted(dlg, [](CReportDestDlg& d) {
        // Changes are made in both groups before cancelling, so that there is something to undo on
        // each side.
        DestCtl<QAbstractButton>(d, kCtlDestReportOutput)->click();
        DestCtl<QAbstractButton>(d, kCtlDestScreen + 2)->click();
        DestCtl<QAbstractButton>(d, kCtlListScreen)->click();
        d.OnCancel();
    }));
    EXPECT_EQ(RecordBytes(report), reportBefore);
    EXPECT_EQ(RecordBytes(exported), exportBefore);
}

TEST_F(ReportDestDialog, TheExportDestinationAloneRefusesABadFolderAndCancelRestoresIt) {
    CReportDest dest;
    dest.CReportDestInit(CReportDest::kFile, CFileSpec(CStr::FromQString(dir.filePath("c.xls"))),
                         false, 1, CReportDest::kSpreadsheet, true);
    const auto before = RecordBytes(dest);
    CExportDestDlg dlg(nullptr, &dest, false);
    ASSERT_NE(dlg.GetExportVariantField(), nullptr) << "the caller fills the variants first";
    // The refusal is noted while the dialog is open and checked after RunModal returns, since by
    // then the window no longer shows it.
    bool refused = false;
    // The timer is set here directly because RunScripted takes a CReportDestDlg and this is a
    // CExportDestDlg.
    QTimer::singleShot(0, qApp, [&] {
        DestCtl<QLineEdit>(dlg, kCtlListFolder)->setText(dir.filePath("missing"));
        dlg.OnOK();
        refused = dlg.GetWnd() && dlg.GetWnd()->isVisible();
        // Changes the kind as well before cancelling, so the final comparison covers more than the
        // refused folder.
        DestCtl<QAbstractButton>(dlg, kCtlListScreen + 1)->click();
        dlg.OnCancel();
    });
    EXPECT_FALSE(dlg.RunModal());
    EXPECT_TRUE(refused) << "a folder that does not exist keeps the dialog open";
    EXPECT_EQ(RecordBytes(dest), before);
}

// A folder that does not exist is the folder line's fault: it turns red with its reason as it is
// typed while the name keeps no error of its own; once the destination is no longer a file the
// folder cannot be wrong and OK is taken.
TEST_F(ReportDestDialog, AMissingFolderMarksTheFolderLineNotTheNameAndOnlyForAFile) {
    CReportDest dest;
    dest.CReportDestInit(CReportDest::kFile, CFileSpec(CStr::FromQString(dir.filePath("a.rep"))),
                         false, 1, CReportDest::kReportFile, false);
    CReportDestDlg dlg(nullptr, &dest, false, false);
    EXPECT_TRUE(RunScripted(dlg, [this](CReportDestDlg& d) {
        CMMDirSelectEditField* folder = d.SubEditor()->FolderField();
        CMMField* name = d.SubEditor()->FindField(kCtlDestName);
        ASSERT_TRUE(folder && name);
        auto* line = DestCtl<QLineEdit>(d, kCtlDestFolder);
        // Id 1 is the OK button.
        auto* ok = DestCtl<QWidget>(d, 1);
        EXPECT_FALSE(folder->HasError());
        // With all the text selected, the typed path replaces the old folder. Real key clicks are
        // used here instead of setText, so the error has to appear from typing alone.
        line->selectAll();
        QTest::keyClicks(line, dir.filePath("missing"));
        EXPECT_EQ(folder->GetCode(), CMMDirSelectEditField::kMissingFolder);
        EXPECT_EQ(line->toolTip(), UiText(1709));
        EXPECT_FALSE(name->HasError()) << "the name is not blamed for the folder";
        // The folder error must both disable the button and make a direct OnOK call fail, so the
        // two are checked separately.
        EXPECT_FALSE(ok->isEnabled());
        d.OnOK();
        ASSERT_TRUE(d.GetWnd()->isVisible()) << "OK was refused";

        // The missing folder is still in the line. Only the kind changes, and that alone must
        // clear the error and enable OK again.
        DestCtl<QAbstractButton>(d, kCtlDestScreen)->click();
        EXPECT_FALSE(folder->HasError()) << "a screen destination has no folder to get wrong";
        EXPECT_TRUE(ok->isEnabled());
        d.OnOK();
    }));
    EXPECT_EQ(dest.kind, CReportDest::kScreen);
}
