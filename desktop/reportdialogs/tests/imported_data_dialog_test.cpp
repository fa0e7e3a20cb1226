// The imported-data dialog as a real window: importing a text file, removing the selected
// entries, the buttons' enables, and Cancel that undoes all of it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QListWidget>
#include <QTemporaryDir>

#include "desktop/report/tests/report_test_support.h"
#include "desktop/reportdialogs/imported_data_dialog.h"

namespace {

// The file is closed, and so flushed, when f goes out of scope, which means the text is on disk
// before a caller uses the returned path.
QString WriteText(const QTemporaryDir& dir, const char* name, const char* text) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
}

// The dialog's widgets are found by object name, "ctl" followed by the control id.
QListWidget* List(CImportedDataDialog& d) {
    return d.GetWnd()->findChild<QListWidget*>(QString("ctl%1").arg(kCtlImportedList));
}
QAbstractButton* Button(CImportedDataDialog& d, unsigned id) {
    return d.GetWnd()->findChild<QAbstractButton*>(QString("ctl%1").arg(id));
}

}  // namespace

// One list goes through two dialog runs: the first ends in OK and must keep its changes, the
// second in Cancel and must leave the list as the first run left it.
TEST(ImportedDataDialog, ImportRemoveAndCancelUndoesAll) {
    ReportTestApp();
    RegisterImportedDataTemplate();
    QTemporaryDir dir;
    // One file with two data sets, each starting with its own heading line, so a single import has
    // to add two entries.
    const QString two = WriteText(dir, "two.txt",
                                  "First (nm, cm3/g, Cumulative)\n1.0 0.00\n2.0 0.10\n4.0 0.25\n"
                                  "Second (nm, cm3/g, Cumulative)\n1.0 0.00\n3.0 0.20\n5.0 0.30\n");
    const QString bad = WriteText(dir, "bad.txt", "nothing a reader can use\n");
    CImportedPoreDataSetList list;

    std::vector<CStr> warnings;
    // The script acts on the live dialog, and the call returns true only because it ends with
    // OnOK.
    ASSERT_TRUE(EditImportedData(list, nullptr, [&](CImportedDataDialog& d) {
        d.warn = [&](const CStr& t) { warnings.push_back(t); };
        EXPECT_TRUE(Button(d, kCtlImportedImport)->isEnabled());
        EXPECT_FALSE(Button(d, kCtlImportedRemove)->isEnabled()) << "nothing selected";
        d.chooseFile = [&] { return two; };
        Button(d, kCtlImportedImport)->click();
        EXPECT_EQ(List(d)->count(), 2);
        EXPECT_EQ(List(d)->item(1)->text(), "Second");
        // The faulty file must give exactly one warning and add nothing. The count of 2 is checked
        // after the cancelled choice below, so it covers both cases.
        d.chooseFile = [&] { return bad; };
        Button(d, kCtlImportedImport)->click();
        EXPECT_EQ(warnings.size(), 1u) << "a faulty file is reported";
        d.chooseFile = [] { return QString(); };  // the selector cancelled
        Button(d, kCtlImportedImport)->click();
        EXPECT_EQ(List(d)->count(), 2);
        List(d)->setCurrentRow(0);  // as the user's click
        EXPECT_TRUE(Button(d, kCtlImportedRemove)->isEnabled());
        // Removing row 0 takes out "First", which is why "Second" is the one entry left after OK.
        Button(d, kCtlImportedRemove)->click();
        EXPECT_EQ(List(d)->count(), 1);
        EXPECT_FALSE(Button(d, kCtlImportedRemove)->isEnabled()) << "the selection went";
        d.OnOK();
    }));
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetAt(0).GetName(), CStr(u"Second"));
    // The state kept for undoing must be gone once the dialog has closed, after OK here and after
    // Cancel at the end.
    EXPECT_FALSE(list.HasSnapshot());

    // The list starts with one entry; the import makes three and the removal of the first leaves
    // two. Cancel then has to undo both kinds of change at once.
    EXPECT_FALSE(EditImportedData(list, nullptr, [&](CImportedDataDialog& d) {
        d.ImportFile(two);
        List(d)->item(0)->setSelected(true);
        d.RemoveSelected();
        EXPECT_EQ(List(d)->count(), 2);
        d.OnCancel();
    }));
    ASSERT_EQ(list.GetCount(), 1u) << "Cancel undid the import and the removal";
    EXPECT_EQ(list.GetAt(0).GetName(), CStr(u"Second"));
    EXPECT_FALSE(list.HasSnapshot());
}

TEST(ImportedPoreDataPaste, ClipboardBlocksAreAddedAndIntrusionCyclesNamed) {
    ReportTestApp();
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_NE(clipboard, nullptr);
    CImportedPoreDataSetList list;
    std::vector<CStr> warnings;
    auto warn = [&](const CStr& t) { warnings.push_back(t); };
    // Counts how often a name is asked for, so the test can tell a single question for a whole
    // paste from one per data set.
    int asked = 0;
    auto name = [&](CStr& n) {
        ++asked;
        n = CStr(u"Run 7");
        return true;
    };

    clipboard->setText(QString());
    EXPECT_FALSE(list.PasteFromClipboard(nullptr, warn, name));
    EXPECT_EQ(warnings.size(), 1u) << "an empty clipboard is said";

    // An ordinary heading keeps its own name, so the name callback must not run.
    clipboard->setText("Sample A (nm, cm3/g, Cumulative)\n1.0 0.00\n2.0 0.10\n4.0 0.25\n");
    EXPECT_TRUE(list.PasteFromClipboard(nullptr, warn, name));
    EXPECT_EQ(asked, 0) << "only intrusion cycles are renamed";
    ASSERT_EQ(list.GetCount(), 1u);

    // Two cycle sets arrive in one paste. The name is asked for once and put in front of both
    // headings, giving "Run 7 : Intrusion for Cycle 1" and the same for the extrusion, while the
    // count goes from 1 to 3.
    clipboard->setText(
        "Intrusion for Cycle 1 (nm, cm3/g, Cumulative)\n1.0 0.00\n2.0 0.10\n4.0 0.25\n"
        "Extrusion for Cycle 1 (nm, cm3/g, Cumulative)\n1.0 0.00\n2.0 0.05\n4.0 0.20\n");
    EXPECT_TRUE(list.PasteFromClipboard(nullptr, warn, name));
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.GetAt(0).GetName(), CStr(u"Sample A")) << "earlier sets keep their names";
    EXPECT_EQ(list.GetAt(1).GetName(), CStr(u"Run 7 : Intrusion for Cycle 1"));
    EXPECT_EQ(list.GetAt(2).GetName(), CStr(u"Run 7 : Extrusion for Cycle 1"));
}
