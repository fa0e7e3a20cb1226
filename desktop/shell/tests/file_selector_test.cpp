/*
 * Drives the file selection dialogs and the rules behind them without a user at the screen. A test
 * builds settings for a numbered kind, hands them to a selector or form, and acts as the user
 * either through the onShow and onShowForm hooks, which run while Select is still waiting for its
 * dialog, or by calling the form's methods directly. Messages the code puts to the user land in
 * the sink of a CSinkScope, which can also be scripted with answers. The option key, account
 * folder, program file manager and file subsystem are shared by the whole process, so a test that
 * sets one also withdraws it. Expected messages are looked up by number through UiText and
 * UiFormat.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>

#include "desktop/shell/file_selector.h"
#include "shell_test_support.h"

namespace {

// Runs Select three times: an open that accepts the proposed name, a save that has to complete its
// name, and a cancelled open. The file is created first because the open run names an existing
// sample.
TEST(FileSelector, ChoosesFromTheFolderAndAddsTheExtensionOnSave) {
    TestApp();
    CScratch dir;
    QFile f(dir.File("a.SMP"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    SFileSelectorSettings open;
    open.title = "Open File";
    open.filters = {"Samples (*.SMP)", "All files (*)"};
    CFileSelector selector(open, dir.Path(), "a.SMP");
    selector.onShow = [](QFileDialog& d) {
        EXPECT_TRUE(d.testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(d.nameFilters().size(), 2);
        // QFileDialog makes accept() protected while QDialog has it public, so the cast is what
        // lets a test press OK. The call is virtual and still runs the file dialog's own checks.
        static_cast<QDialog&>(d).accept();
    };
    EXPECT_EQ(selector.Select(nullptr), QStringList{dir.File("a.SMP")});

    SFileSelectorSettings save(2);
    save.save = true;
    save.filters = {"Methods (*.MTH)"};
    CFileSelector saver(save, dir.Path(), "new");
    saver.onShow = [](QFileDialog& d) { static_cast<QDialog&>(d).accept(); };
    // The proposed name "new" has no extension, so the pattern of the only filter, "*.MTH",
    // completes it to "new.MTH". The file does not exist before or after: Select returns a path
    // and leaves the writing to its caller.
    EXPECT_EQ(saver.Select(nullptr), QStringList{dir.File("new.MTH")});

    CFileSelector cancelled(open, dir.Path());
    cancelled.onShow = [](QFileDialog& d) { d.reject(); };
    // A cancelled dialog gives an empty list, which is how a caller tells a cancel from a choice.
    EXPECT_TRUE(cancelled.Select(nullptr).isEmpty());
}

// A fast user on a busy machine: the name is typed the moment the dialog shows, before it has
// been activated and before its folder's listing has arrived. Whatever the dialog does as it
// settles, the typed name is the one taken, not the one the program proposed.
TEST(FileSelector, ANameTypedAsTheDialogShowsIsTheOneTaken) {
    TestApp();
    CScratch dir;
    for (const char* name : {"a.TXT", "b.TXT", "proposed.TXT"}) {
        // Opening for writing creates an empty file, and the QFile closes it when it leaves the
        // scope at the end of each round.
        QFile f(dir.File(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    SFileSelectorSettings save(2);
    save.save = true;
    save.allowOverwrite = true;
    save.filters = {"Text (*.TXT)"};
    CFileSelector saver(save, dir.Path(), "proposed.TXT");
    QString typedShown;
    saver.onShow = [&](QFileDialog& d) {
        // "fileNameEdit" is the object name Qt gives the name field of its own, non-native file
        // dialog. A native dialog would have no such child.
        auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->selectAll();
        name->insert(QStringLiteral("typed.TXT"));
        // The dialog settles: it is activated (its name field takes the focus) and its folder's
        // listing arrives; bounded, whatever comes first.
        QElapsedTimer settling;
        settling.start();
        // Runs for at least 300 ms even if the focus comes at once, and for 3000 ms at most if it
        // never comes. With the focus at 50 ms, say, the loop ends just after 300 ms, which leaves
        // the folder listing time to arrive. Running into the limit is no failure in itself; the
        // checks on the name decide.
        while (settling.elapsed() < 3000 && !(name->hasFocus() && settling.elapsed() > 300))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The text is read back from the field, not repeated as a literal, and the same text is
        // then submitted. Had the dialog put the proposed name back while settling, both the field
        // check and the returned path would show it.
        typedShown = name->text();
        EXPECT_TRUE(TypeInFileDialog(&d, name->text()));
    };
    EXPECT_EQ(saver.Select(nullptr), QStringList{dir.File("typed.TXT")});
    EXPECT_EQ(typedShown, QStringLiteral("typed.TXT")) << "the name field kept what was typed";
}

// A name without an extension takes the first pattern of the filter, so "*.SMP *.MTH" gives
// ".SMP". A name that has one keeps it even when the filter does not list it, and the pattern "*"
// has no extension to add.
TEST(FileSelector, ExtensionRule) {
    EXPECT_EQ(CFileSelector::WithExtension("/d/x", "Samples (*.SMP *.MTH)"), "/d/x.SMP");
    EXPECT_EQ(CFileSelector::WithExtension("/d/x.abc", "Samples (*.SMP)"), "/d/x.abc");
    EXPECT_EQ(CFileSelector::WithExtension("/d/x", "All files (*)"), "/d/x");
}

}  // namespace

// ----- presets, filters and states

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "desktop/shell/file_list_selector.h"
#include "desktop/shell/option_keys.h"
#include "desktop/ui/ui_env.h"

namespace {

// The number given to the constructor selects a preset that fills in the other fields. A number
// without a preset, such as 14, falls back to kind 1, and the kind field then says 1 as well, so
// the number asked for is not kept.
TEST(SelectorSettings, KindsTakeTheirPresetAndUnknownKindsTheFirst) {
    TestApp();
    const SFileSelectorSettings unknown(14);
    EXPECT_EQ(unknown.kind, 1);
    EXPECT_TRUE(unknown.multipleSelection);
    EXPECT_EQ(unknown.buttonText, UiText(2421));
    EXPECT_EQ(unknown.filter.ToQString(), "*.*");
    const SFileSelectorSettings reports(5);
    EXPECT_TRUE(reports.showDestination && reports.showStatusFilter && reports.mustExist);
    EXPECT_EQ(reports.title, UiText(1618));
    EXPECT_EQ(SFileSelectorSettings(10).destinationFile.ToQString(), "*.MGD");
    EXPECT_TRUE(SFileSelectorSettings(11).UsesForm());
    EXPECT_FALSE(SFileSelectorSettings(3).UsesForm());
}

// The rights are looked at when the settings are constructed. The three objects built while the
// key is set keep allowOverwrite off after it is cleared, whereas the kind 16 built afterwards has
// it on. Settings must therefore be built after the mode is known.
TEST(SelectorSettings, WithoutFullRightsNothingIsReplaced) {
    TestApp();
    SetOptionKey(kOptionAccountMode);
    const SFileSelectorSettings s16(16), s3(3), s15(15);
    ClearOptionKey(kOptionAccountMode);
    EXPECT_FALSE(s16.allowOverwrite);
    EXPECT_FALSE(s15.allowOverwrite);
    EXPECT_FALSE(s3.allowOverwrite);
    EXPECT_FALSE(s3.mustExist) << "kind 3 keeps its own";
    EXPECT_TRUE(SFileSelectorSettings(16).allowOverwrite) << "with full rights";
}

// Follows one list through its rules: a type enters once, numbers out of range are ignored without
// an error, and a filter equal to an existing one except for case counts as a duplicate. Six
// attempts therefore leave two entries.
TEST(FileFilterList, AddsOnceCombinesAndMatches) {
    TestApp();
    SFileSelectorSettings s(3);
    CFileFilterList list(s);  // the preset's "*.SMP"
    list.Clear();
    list.AddFileType(1);                              // *.SMP
    list.AddFileType(2);                              // *.MTH
    list.AddFileType(1);                              // again: not added
    list.AddFileType(0);                              // out of range
    list.AddFileType(58);                             // out of range
    list.AddFilter(UiText(1331).toLower(), "*.smp");  // equal ignoring case
    ASSERT_EQ(list.Count(), 2u);
    // The combined filter is put at index 0, ahead of the filters it joins, so it is also the
    // first one the dialog offers. Its pattern is made of theirs in order: "*.SMP" and "*.MTH"
    // become "*.SMP; *.MTH".
    list.AddCombinedFilter("All");
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.GetFilterText(0, 0), "All");
    EXPECT_EQ(list.GetFilterText(0, 1), "*.SMP; *.MTH");
    // An index out of range, be it the part (7) or the filter (9), gives an empty text and not an
    // error.
    EXPECT_EQ(list.GetFilterText(0, 7), "");
    EXPECT_EQ(list.GetFilterText(9, 0), "");
    EXPECT_TRUE(list.Matches(CStr(u"/d/a.mth")));
    EXPECT_FALSE(list.Matches(CStr(u"/d/a.DEG")));
    EXPECT_EQ(list.FindTitleFor(CStr(u"/d/b.MTH")), UiText(1349));
    // Qt separates the patterns of a filter by spaces inside brackets, so the "; " of the list's
    // own form is turned into a space here.
    EXPECT_EQ(list.DialogFilters().front(), "All (*.SMP *.MTH)");

    // A new list starts with the preset's single filter. Joining one filter would only repeat it,
    // so the count stays at 1.
    CFileFilterList one(s);
    one.AddCombinedFilter("All");
    EXPECT_EQ(one.Count(), 1u) << "one filter gets no combined one";
}

// The state titles are held in a shared list that is filled from a table given to it. A state
// number the table does not hold, here 16, has an empty title.
TEST(StatusList, TitlesComeFromTheProgramsTable) {
    TestApp();
    ReloadStatusList(ProgramStatusTable());
    EXPECT_EQ(StatusList().size(), 7u);
    EXPECT_EQ(GetStatusTitle(64), UiText(1511));
    EXPECT_EQ(GetStatusTitle(16), "") << "not in the program's table";
}

// A folder of three sample files.
class SelectorFormTest : public ::testing::Test {
protected:
    // The names are created out of alphabetical order so that a sorted list can be told from one
    // in creation order, and x.MTH is there to be left out by the "*.SMP" pattern. The status list
    // is loaded because the forms build their state choice from it.
    void SetUp() override {
        TestApp();
        ReloadStatusList(ProgramStatusTable());
        for (const char* name : {"b.SMP", "a.SMP", "c.SMP", "x.MTH"}) {
            QFile f(dir.File(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    // Reads the first column from top to bottom, so a comparison with the result checks the
    // display order as well as the content.
    static QStringList Rows(QTreeWidget* list) {
        QStringList rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            rows << list->topLevelItem(i)->text(0);
        }
        return rows;
    }
    // Replaces the selection. The rows are walked in list order, so the order of `names` has no
    // influence, and a name that is not listed is passed over.
    static void SelectRows(QTreeWidget* list, const QStringList& names) {
        list->clearSelection();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            if (names.contains(list->topLevelItem(i)->text(0))) {
                list->topLevelItem(i)->setSelected(true);
            }
        }
    }
    CScratch dir;
    CSinkScope sinks;
};

TEST_F(SelectorFormTest, ListsTheFolderByPatternAndStateMask) {
    SFileSelectorSettings s(11);
    s.showExtraColumn1640 = true;
    CFileFilterList filters(s);
    CFileSelectorForm form(s, filters, dir.Path(), "*.SMP", 2);
    EXPECT_EQ(Rows(form.List()), (QStringList{"a.SMP", "b.SMP", "c.SMP"}));
    // Name, description, date, state, family.
    EXPECT_EQ(form.List()->columnCount(), 5);
    // Mask 2: "all" and state 2 are offered, the other states' files are left out.
    ASSERT_NE(form.StatusCombo(), nullptr);
    // Two entries for mask 2: the one for all states and the one for state 2. The files of the
    // remaining states are kept out through the exclusions checked next.
    EXPECT_EQ(form.StatusCombo()->count(), 2);
    QStringList excluded;
    for (const SFileAttrFilter& f : form.ExcludedFamilies()) {
        EXPECT_EQ(f.m_number, 3);
        excluded << f.m_text.ToQString();
    }
    // The numbers are compared as texts and in order, which is why "8" comes after "64".
    EXPECT_EQ(excluded, (QStringList{"1", "4", "32", "64", "8"}));
}

// The button follows the selection: disabled while no row is selected, enabled as soon as one is.
// The rows are asked for as c, a, but the paths come back as a, c because the form collects them
// from the top of the list down.
TEST_F(SelectorFormTest, ConfirmsTheSelectedFilesInListOrder) {
    SFileSelectorSettings s(11);
    CFileFilterList filters(s);
    CFileSelectorForm form(s, filters, dir.Path(), "*.SMP", 0);
    EXPECT_FALSE(form.ActionButton()->isEnabled()) << "nothing chosen yet";
    SelectRows(form.List(), {"c.SMP", "a.SMP"});
    EXPECT_TRUE(form.ActionButton()->isEnabled());
    ASSERT_TRUE(form.OnOkRequested());
    EXPECT_EQ(form.SelectedPaths(), (QStringList{dir.File("a.SMP"), dir.File("c.SMP")}));
    // Sorted by name descending, the list order follows.
    form.List()->sortByColumn(0, Qt::DescendingOrder);
    EXPECT_EQ(Rows(form.List()), (QStringList{"c.SMP", "b.SMP", "a.SMP"}));
}

TEST_F(SelectorFormTest, ATypedNameMustExistWhenTheKindSaysSo) {
    SFileSelectorSettings s(11);
    s.showFileNameField = true;
    s.mustExist = true;
    CFileFilterList filters(s);
    CFileSelectorForm form(s, filters, dir.Path(), "*.SMP", 0);
    // The typed "none" is first completed from the current pattern to "none.SMP" and placed in the
    // form's folder. The message therefore names the full path that was looked for, not the bare
    // word typed.
    form.FileNameField()->setText("none");
    EXPECT_FALSE(form.OnOkRequested());
    ASSERT_EQ(sinks.Sink().m_asked.size(), 1u);
    EXPECT_EQ(sinks.Sink().m_asked.front().text.ToQString(),
              UiFormat(1504, {dir.File("none.SMP")}));
    form.FileNameField()->setText("b");
    EXPECT_TRUE(form.OnOkRequested());
    EXPECT_EQ(form.SelectedPaths(), QStringList{dir.File("b.SMP")});
    // A typed pattern filters the list instead of confirming.
    form.FileNameField()->setText("*.MTH");
    // A typed wildcard makes OnOkRequested return false although nothing is wrong, so false means
    // "do not close" and is not always an error. The list is filled again with the new pattern,
    // which is why only x.MTH is left.
    EXPECT_FALSE(form.OnOkRequested());
    EXPECT_EQ(Rows(form.List()), QStringList{"x.MTH"});
}

// The number passed in counts columns from 1 and its sign gives the direction, unlike the list
// widget's columns, which count from 0. Column 1 puts "a" before "b", and -1 turns that round. For
// the date (-1 against 5) and the state (1 against 8) b is the smaller, so b comes first in
// columns 3 and 4. A column that does not exist, such as 9, orders nothing and gives false.
TEST(CompareFileEntries, ColumnsAndDirection) {
    SFileListEntry a, b;
    a.m_fileName = CStr(u"a");
    b.m_fileName = CStr(u"b");
    a.m_lastWriteTime = 5;
    b.m_lastWriteTime = -1;
    a.m_status = 8;
    b.m_status = 1;
    EXPECT_TRUE(CFileSelectorForm::CompareFileEntries(a, b, 1));
    EXPECT_FALSE(CFileSelectorForm::CompareFileEntries(a, b, -1));
    EXPECT_FALSE(CFileSelectorForm::CompareFileEntries(a, b, 3));
    EXPECT_TRUE(CFileSelectorForm::CompareFileEntries(b, a, 3));
    EXPECT_TRUE(CFileSelectorForm::CompareFileEntries(b, a, 4));
    EXPECT_FALSE(CFileSelectorForm::CompareFileEntries(a, b, 9));
}

// ----- the file-list selector

TEST_F(SelectorFormTest, AMaximumStopsTheGatheringAndSaysSo) {
    SFileSelectorSettings s(11);
    CFileFilterList filters(s);
    // With two files chosen and a maximum of 3 there is room for one more. Of the three selected,
    // a.SMP takes the free place ahead of the others, b.SMP is already chosen and does not count
    // again, and c.SMP is the one too many that brings up the message.
    QStringList chosen = {dir.File("x.MTH"), dir.File("b.SMP")};
    CFileListSelectorForm form(s, filters, dir.Path(), "*.SMP", 0, chosen, nullptr, 3);
    EXPECT_TRUE(form.CheckBox()->isHidden()) << "a maximum hides the check box";
    form.List()->setSortingEnabled(false);
    SelectRows(form.List(), {"a.SMP", "b.SMP", "c.SMP"});
    form.AddSelected();
    EXPECT_EQ(form.ChosenPaths(),
              (QStringList{dir.File("a.SMP"), dir.File("x.MTH"), dir.File("b.SMP")}));
    ASSERT_EQ(sinks.Sink().m_asked.size(), 1u);
    EXPECT_EQ(sinks.Sink().m_asked.front().text.ToQString(), UiFormat(2722, {"3"}));
    EXPECT_FALSE(form.AddButton()->isEnabled());
    // The form works on its own copy of the list. The caller's list still has 2 entries after the
    // adding and gets the third only through accept(), so a cancelled form leaves it as it was.
    EXPECT_EQ(chosen.size(), 2) << "the caller's list changes only on OK";
    form.accept();
    EXPECT_EQ(chosen.size(), 3);
}

// Zero is a real maximum, not a way to say "no limit"; that is -1, as in the next test. With room
// for nothing, adding is disabled from the start.
TEST_F(SelectorFormTest, AMaximumOfZeroAllowsNothing) {
    SFileSelectorSettings s(11);
    CFileFilterList filters(s);
    QStringList chosen;
    CFileListSelectorForm form(s, filters, dir.Path(), "*.SMP", 0, chosen, nullptr, 0);
    EXPECT_FALSE(form.AddButton()->isEnabled());
    EXPECT_FALSE(form.RemoveButton()->isEnabled());
}

TEST_F(SelectorFormTest, EntriesMoveWithTheArrowsAndGoWithRemove) {
    SFileSelectorSettings s(11);
    CFileFilterList filters(s);
    QStringList chosen = {"/d/1", "/d/2", "/d/3"};
    bool flag = false;
    CFileListSelectorForm form(s, filters, dir.Path(), "*.SMP", 0, chosen, &flag, -1);
    form.show();
    CSelectedFilesCtrl* list = form.ChosenList();
    list->setCurrentRow(2);
    // The arrow keys move the chosen entry itself, not just the selection. Down on the last row
    // has nowhere to go and changes nothing; Up from row 2 swaps "/d/3" with "/d/2", and the
    // selection goes along to row 1, so that repeated presses keep moving the same entry.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(form.ChosenPaths(), (QStringList{"/d/1", "/d/2", "/d/3"})) << "the last stays";
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(form.ChosenPaths(), (QStringList{"/d/1", "/d/3", "/d/2"}));
    EXPECT_TRUE(list->item(1)->isSelected());
    // The pictures go to a "screenshots" folder next to the directory of the test program. The
    // result of saving is not checked, so a folder that cannot be written to does not fail the
    // test.
    const QString folder = QCoreApplication::applicationDirPath() + "/../screenshots";
    QDir().mkpath(folder);
    form.grab().save(folder + "/file_list_selector.png");
    // Every entry is selected and removed, which also disables the Remove button since nothing is
    // left for it to act on.
    list->selectAll();
    form.RemoveSelected();
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(form.RemoveButton()->isEnabled());
    // Without a maximum the check box (every file of the folder) switches the lists off.
    EXPECT_TRUE(form.List()->isEnabled());
    form.CheckBox()->setChecked(true);
    EXPECT_FALSE(form.List()->isEnabled());
    EXPECT_FALSE(form.AddButton()->isEnabled());
    EXPECT_FALSE(form.ChosenList()->isEnabled());
    form.accept();
    // accept() writes both results back: the check box into the flag and the now empty list into
    // `chosen`. A caller has to look at the flag first, because an empty list with the flag set
    // stands for the whole folder.
    EXPECT_TRUE(flag);
    EXPECT_TRUE(chosen.isEmpty());
}

// The folder field's browse button opens the folder selector; the folder chosen there becomes the
// field's and the list shows its files.
TEST_F(SelectorFormTest, TheFolderFieldsBrowseButtonChoosesTheFolderWhoseFilesAreListed) {
    // The second folder holds a file of its own, so the rows listed at the end show which folder
    // the form is really reading.
    ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("other")));
    {
        QFile f(dir.File("other/o.SMP"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    SFileSelectorSettings s(3);
    CFileFilterList filters(s);
    CFileSelectorForm form(s, filters, dir.Path(), "*.SMP", 0);
    form.show();
    auto* browse = form.findChild<QToolButton*>(QStringLiteral("c1437browse"));
    ASSERT_NE(browse, nullptr) << "the folder field has its browse button";
    EXPECT_TRUE(browse->isVisible());
    EXPECT_TRUE(Rows(form.List()).contains("a.SMP"));
    bool folderDialog = false;
    QTimer chooser;
    // The click on the browse button does not return until the modal folder dialog is closed, so
    // the choice must be made from a timer that fires inside the dialog's event loop. The timer is
    // started before the click and tries every 20 ms until a file dialog is the active modal
    // window.
    QObject::connect(&chooser, &QTimer::timeout, [&]() {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        // Stopped before the name is typed, because typing and confirming may process events and a
        // further tick would act on the same dialog again.
        chooser.stop();
        folderDialog = d->fileMode() == QFileDialog::Directory;
        TypeInFileDialog(d, dir.File("other"));
    });
    chooser.start(20);
    browse->click();
    // Ends the timer in the case that no dialog came up. Its function refers to local variables
    // and must not run once they are gone.
    chooser.stop();
    EXPECT_TRUE(folderDialog) << "a folder is chosen, not a file";
    EXPECT_EQ(QDir::cleanPath(form.CurrentFolder()), QDir::cleanPath(dir.File("other")));
    EXPECT_EQ(Rows(form.List()), QStringList{"o.SMP"});
}

// The folder line is checked as it is typed: red with its reason while the folder cannot be used,
// white again once mended without leaving the line; OK with a bad folder says why and stays.
TEST_F(SelectorFormTest, TheFolderLineIsCheckedAsTypedAndOkWithABadFolderSaysWhy) {
    // This scope hides the fixture's member of the same name, so the messages checked in this test
    // are read from this one.
    CSinkScope sinks;
    ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("other")));
    {
        QFile f(dir.File("other/o.SMP"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    SFileSelectorSettings s(3);
    CFileFilterList filters(s);
    CFileSelectorForm form(s, filters, dir.Path(), "*.SMP", 0);
    form.show();
    QLineEdit* line = form.DirectoryField();
    ASSERT_NE(line, nullptr);
    const QColor red(255, 0, 0), white(255, 255, 255);
    EXPECT_EQ(line->palette().color(QPalette::Base), white) << "the start folder is usable";
    line->setFocus();
    // Selecting first makes the typed text replace the old one. The keys are sent one by one, so
    // the line is checked on each intermediate text as it would be for a user, and not once for a
    // finished text as with setText.
    auto retype = [&](const QString& text) {
        line->selectAll();
        QTest::keyClicks(line, text);
    };
    retype(dir.File("missin"));
    EXPECT_EQ(line->palette().color(QPalette::Base), red) << "red as soon as it is typed";
    EXPECT_EQ(line->toolTip(), QStringLiteral("The folder does not exist."));
    retype(dir.File("other"));
    EXPECT_EQ(line->palette().color(QPalette::Base), white) << "mended without leaving the line";
    EXPECT_TRUE(line->toolTip().isEmpty());
    retype(dir.File("gone/deeper"));
    EXPECT_EQ(line->palette().color(QPalette::Base), red);

    // Empties the sink so that the count of one below covers the message of this accept() alone.
    sinks.Sink().m_asked.clear();
    form.accept();
    EXPECT_TRUE(form.isVisible()) << "OK with a bad folder keeps the form open";
    ASSERT_EQ(sinks.Sink().m_asked.size(), 1u) << "and says why";
    EXPECT_EQ(sinks.Sink().m_asked[0].text.ToQString(),
              QStringLiteral("The folder does not exist."));
    // The line held the usable folder "other" for a moment, yet the current folder is still the
    // one the form started in. Typing only checks the line; the folder is taken over on
    // confirmation.
    EXPECT_EQ(QDir::cleanPath(form.CurrentFolder()), QDir::cleanPath(dir.Path()));

    // Mended and confirmed at once: the typed folder is the one the choice is made in.
    retype(dir.File("other"));
    sinks.Sink().m_asked.clear();
    form.accept();
    EXPECT_TRUE(sinks.Sink().m_asked.empty());
    EXPECT_EQ(QDir::cleanPath(form.CurrentFolder()), QDir::cleanPath(dir.File("other")));
}

TEST_F(SelectorFormTest, TheSelectorRunsItsFormAndAScreenshotIsTaken) {
    QStringList chosen;
    bool flag = false;
    CFileListSelector selector(chosen, &flag, SFileSelectorSettings(12), dir.Path(), -1);
    // The hook gets the form by its base type. The cast down holds because CFileListSelector is
    // the selector that runs the list form, and accept() inside the hook is what lets Select
    // return.
    selector.onShowForm = [this](CFileSelectorForm& form) {
        const QString folder = QCoreApplication::applicationDirPath() + "/../screenshots";
        QDir().mkpath(folder);
        form.grab().save(folder + "/file_selector_form.png");
        SelectRows(form.List(), {"a.SMP"});
        static_cast<CFileListSelectorForm&>(form).AddSelected();
        form.accept();
    };
    selector.Select(nullptr);
    EXPECT_EQ(chosen, QStringList{dir.File("a.SMP")});
}

}  // namespace

// ----- locations, places, the item filter and restricted folders

#include <QHeaderView>
#include <QUrl>

#include "desktop/core/app_paths.h"
#include "desktop/core/profile.h"
#include "desktop/records/coord_subset.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/shell/account_info.h"

namespace {

// The saved location supplies the state and the sort order, although the form itself is built with
// mask 0. On the way back the state is stored as soon as it is changed, while the sort order and
// the folder are stored when the form is confirmed.
TEST_F(SelectorFormTest, TheFormStartsFromItsLocationAndWritesTheUsersStateBack) {
    SFileSelectorSettings s(11);
    CFileFilterList filters(s);
    CFileSelectorInfo location(CStr(u"SampleDirectoryInfo"), CStr(u"/elsewhere"), CStr(u"*.SMP"), 2,
                               0);
    location.m_sortColumn = 0;
    location.m_sortAscending = 0;
    CFileSelectorForm form(s, filters, dir.Path(), "*.SMP", 0);
    form.AttachLocation(&location);
    EXPECT_EQ(form.StatusCombo()->currentData().toInt(), 2) << "the state last chosen there";
    EXPECT_EQ(form.SelectedStatus(), 2);
    EXPECT_EQ(form.List()->header()->sortIndicatorOrder(), Qt::DescendingOrder);

    // Choosing another state is remembered at once.
    form.StatusCombo()->setCurrentIndex(form.StatusCombo()->findData(0));
    EXPECT_EQ(location.m_status, 0);
    form.List()->sortByColumn(2, Qt::AscendingOrder);
    SelectRows(form.List(), {"b.SMP"});
    ASSERT_TRUE(form.OnOkRequested());
    EXPECT_EQ(location.m_sortColumn, 2);
    EXPECT_EQ(location.m_sortAscending, 1);
    // The folder written back is the one the files were chosen in, replacing "/elsewhere". The
    // form was opened on its own folder argument and not on the location's.
    EXPECT_EQ(QDir::cleanPath(location.GetBrowseLocation().ToQString()), dir.Path())
        << "the confirmed folder";
    EXPECT_EQ(location.m_spec.GetFileName().ToQString(), "*.SMP") << "the pattern stays";
}

TEST_F(SelectorFormTest, ARefusedConfirmationStillKeepsTheSortOrder) {
    SFileSelectorSettings s(11);
    s.showFileNameField = true;
    s.mustExist = true;
    CFileFilterList filters(s);
    CFileSelectorInfo location(CStr(u"SampleDirectoryInfo"), CStr(u"/elsewhere"), CStr(u"*.SMP"), 0,
                               0);
    CFileSelectorForm form(s, filters, dir.Path(), "*.SMP", 0);
    form.AttachLocation(&location);
    form.List()->sortByColumn(1, Qt::AscendingOrder);
    form.FileNameField()->setText("missing");
    EXPECT_FALSE(form.OnOkRequested());
    // The sort order is stored before the typed name is checked, so it survives the refusal of
    // "missing.SMP". The folder is stored after the check and stays as it was.
    EXPECT_EQ(location.m_sortColumn, 1);
    EXPECT_EQ(location.m_sortAscending, 1);
    // The browse location ends with a separator, which chopped(1) takes off before the comparison.
    EXPECT_EQ(location.GetBrowseLocation().ToQString().chopped(1), "/elsewhere")
        << "the folder changes only with a confirmed choice";
}

TEST(SelectorLocation, TheSharedEmptyLocationNeverChanges) {
    CFileSelectorInfo empty;
    SetLocationDirectory(empty, "/data");
    EXPECT_TRUE(empty.GetBrowseLocation().IsEmpty());
    CFileSelectorInfo plain(CStr(u"K"), CStr(u"/a"), CStr(u"*.MTH"), 0, 0);
    SetLocationDirectory(plain, "/b/c");
    EXPECT_EQ(plain.m_spec.GetFullPath().ToQString(), "/b/c/*.MTH");
}

TEST_F(SelectorFormTest, Combo1449IsTheCallersChoiceAndStartsUnchosen) {
    SFileSelectorSettings s(10);
    CFileFilterList filters(s);
    CFileSelectorForm form(s, filters, dir.Path(), "*.SMP", 0);
    ASSERT_NE(form.Combo1449(), nullptr);
    // Each item pairs a text with the caller's own value. The value is what comes back, not the
    // index: index 1 gives 7, and -1 stands for no choice yet.
    form.SetCombo1449Items({{"Text", 4}, {"Spreadsheet", 7}});
    EXPECT_EQ(form.Combo1449Value(), -1);
    form.Combo1449()->setCurrentIndex(1);
    EXPECT_EQ(form.Combo1449Value(), 7);

    SFileSelectorSettings without(11);
    CFileFilterList other(without);
    CFileSelectorForm plain(without, other, dir.Path(), "*.SMP", 0);
    // Kind 11 has no such combo box. Its pointer is null, setting items does nothing and the value
    // stays -1, so a caller needs no check of the kind before using these two methods.
    EXPECT_EQ(plain.Combo1449(), nullptr);
    plain.SetCombo1449Items({{"Text", 4}});
    EXPECT_EQ(plain.Combo1449Value(), -1);
}

TEST(SelectorItemFilter, OnlyTheOpenDialogsOfTheDataKindsAskIt) {
    TestApp();
    struct SCase {
        int32_t kind;
        bool save;
        bool asks;
    };
    // Kinds 3, 9 and 13 ask the item filter when opening. The same kind 3 does not when saving,
    // and the other kinds listed do not even when opening.
    const SCase cases[] = {{1, false, false},  {3, false, true},  {9, false, true},
                           {10, false, false}, {13, false, true}, {11, false, false},
                           {3, true, false},   {15, false, false}};
    for (const SCase& c : cases) {
        SFileSelectorSettings s(c.kind);
        // Set once more because the constructor replaces an unknown number by 1. This way the
        // number in the table is the one asked about.
        s.kind = c.kind;
        s.save = c.save;
        EXPECT_EQ(CFileSelector(s, "/").UsesItemFilter(), c.asks) << c.kind << " " << c.save;
    }
}

TEST(SelectorItemFilter, TheSelectorsPatternsMaskAndFamiliesDecide) {
    TestApp();
    CFileManager manager(CStr(u"6573"));
    manager.SetFamilyFilters({SFileAttrFilter(kAttrFamily, u"6573", 1)});
    SetProgramFileManager(&manager);
    CFileSelector selector(SFileSelectorSettings(3), "/", QString(), 2);
    selector.AcceptFamily(CStr(u"OLDER"));
    selector.ExcludeFamily(CStr(u"BLOCKED"));
    selector.ExcludeFamilyKind(1);
    // Built while the manager is registered, since the manager's accepted families go into the
    // decision along with the selector's own lists. The manager is withdrawn directly afterwards,
    // as it is a local object that the program must not go on pointing to.
    const SItemFilter filter = selector.MakeItemFilter();
    SetProgramFileManager(nullptr);
    EXPECT_EQ(filter.statusMask, 2u);
    // The pattern "*.SMP" also takes "a.smp": case does not matter in the match.
    EXPECT_TRUE(filter.matchesPattern("/d/a.smp"));
    EXPECT_FALSE(filter.matchesPattern("/d/a.MTH")) << "the preset's pattern only";
    struct SCase {
        uint32_t status;
        const char16_t* family;
        bool shown;
    };
    const SCase cases[] = {
        {2, u"OLDER", true},     // accepted by the selector
        {2, u"", true},          // no family: shown
        {2, u"BLOCKED", false},  // excluded by name
        {2, u"6573", false},     // excluded with its kind, although the manager accepts it
        {2, u"OTHER", false},    // nobody accepts it
        {4, u"OLDER", false},    // a state outside the mask
    };
    // The decision is made on facts filled in by hand, so no files are needed. Both conditions
    // must hold: the state has to be in the mask and the family has to be let through, with
    // exclusions going before acceptance.
    for (const SCase& c : cases) {
        SItemFacts facts;
        facts.status = c.status;
        facts.family = CStr(c.family);
        EXPECT_EQ(IncludeFileFacts(facts, filter), c.shown)
            << c.status << " " << CStr(c.family).ToUtf8();
    }
}

TEST(SelectorItemFilter, TheOpenDialogViewsTheFolderThroughIt) {
    TestApp();
    CScratch dir;
    CFileSelector open(SFileSelectorSettings(3), dir.Path());
    bool filtered = false;
    open.onShow = [&filtered](QFileDialog& d) {
        // Qt's file dialog has no proxy model unless one is installed, so its presence shows that
        // the item filter is in place.
        filtered = d.proxyModel() != nullptr;
        d.reject();
    };
    open.Select(nullptr);
    EXPECT_TRUE(filtered);
    SFileSelectorSettings save(2);
    save.save = true;
    CFileSelector saver(save, dir.Path());
    // `filtered` is still true from the open dialog, so the false expected at the end also proves
    // that this hook has run.
    saver.onShow = [&filtered](QFileDialog& d) {
        filtered = d.proxyModel() != nullptr;
        d.reject();
    };
    saver.Select(nullptr);
    EXPECT_FALSE(filtered);
}

TEST(RestrictedFolders, OnlyTheProgramsAndTheAccountsFoldersInRestrictedMode) {
    TestApp();
    // The program path, the account folder and the option key belong to the whole process. The old
    // path is kept here and everything is put back at the end, otherwise later tests would run in
    // restricted mode.
    const CStr oldProgram = GetProgramFilePath();
    SetProgramFilePath(CStr(u"/opt/qvx/6573"));
    CAccountInfo::Instance().SetUserDataDirectory("/home/ann/qvx");
    struct SCase {
        const char* path;
        bool restricted;
        bool allowed;
    };
    const SCase cases[] = {
        {"/tmp/x", false, true},
        {"/opt/qvx/data/a.SMP", true, true},
        {"/home/ann/qvx/param", true, true},
        {"/tmp/x", true, false},
        {"/home/bob/qvx", true, false},
    };
    for (const SCase& c : cases) {
        // Sets the mode anew for each case. "/tmp/x" is in the table twice and is allowed or not
        // depending on the mode alone; in restricted mode a path must lie below the program's
        // folder "/opt/qvx" or the account's data folder.
        c.restricted ? SetOptionKey(kOptionAccountMode) : ClearOptionKey(kOptionAccountMode);
        EXPECT_EQ(IsFolderAllowed(c.path), c.allowed) << c.path << " " << c.restricted;
    }
    ClearOptionKey(kOptionAccountMode);
    CAccountInfo::Instance().SetUserDataDirectory(QString());
    SetProgramFilePath(oldProgram);
}

TEST(RestrictedFolders, TheDialogRefusesAStepOutsideAndStaysWhereItWas) {
    TestApp();
    CSinkScope sinks;
    CScratch home;
    CScratch outside;
    CAccountInfo::Instance().SetUserDataDirectory(home.Path());
    SetOptionKey(kOptionAccountMode);
    CFileSelector selector(SFileSelectorSettings(1), home.Path());
    QString after;
    selector.onShow = [&](QFileDialog& d) {
        d.setDirectory(outside.Path());
        // Qt emits this signal when the user enters a folder, not when code sets one, so the test
        // emits it itself. The handler runs during the emit, and the directory read next already
        // shows the step taken back.
        emit d.directoryEntered(outside.Path());
        after = d.directory().absolutePath();
        d.reject();
    };
    selector.Select(nullptr);
    ClearOptionKey(kOptionAccountMode);
    CAccountInfo::Instance().SetUserDataDirectory(QString());
    EXPECT_EQ(after, home.Path());
    ASSERT_FALSE(sinks.Sink().m_asked.empty());
    // The number of messages is left open; at least one has to come, and whatever comes has to be
    // this refusal.
    for (const auto& asked : sinks.Sink().m_asked) {
        EXPECT_EQ(asked.text.ToQString(), UiText(3690));
    }
}

// The program's file subsystem over a scratch program folder.
class CPlacesHost : public CFileSubsystemHost {
public:
    // The settings file lies in the given folder too, so these tests neither read nor change the
    // settings of the person running them.
    explicit CPlacesHost(const QString& folder)
        : m_folder(folder), m_settings(CStr::FromQString(folder + "/6573.ini")) {}
    // Hands out a reference to the host's own member, so the host has to outlive the subsystem
    // that uses it. The tests declare the host first, which makes it go last.
    CProfileFile& GetSettings() override { return m_settings; }
    CStr GetProgramFolder() override { return CStr::FromQString(m_folder); }
    CStr GetDefaultSampleSpec() override { return CStr::FromQString(m_folder + "/default.SMP"); }

private:
    QString m_folder;
    CProfileFile m_settings;
};

TEST(SelectorPlaces, TheSampleFolderFirstThenTheParameterFolderEachOnce) {
    TestApp();
    CSinkScope sinks;
    CScratch program;
    for (const char* sub : {"data", "param"}) {
        QDir(program.Path()).mkpath(sub);
    }
    // Places() is static and finds the file subsystem by itself. Before one is constructed the
    // list is empty, so this check has to come ahead of the lines that build it.
    EXPECT_TRUE(CFileSelector::Places().isEmpty()) << "no file subsystem, no places";
    CPlacesHost host(program.Path());
    CFileSubsystem files(CStr(u"6573"), &host);
    files.BuildDirectoryTable();
    // The start folder (category 10) is the sample folder as well.
    const QStringList expected = {program.File("data"), program.File("param")};
    EXPECT_EQ(CFileSelector::Places(), expected);
    QStringList shown;
    CFileSelector selector(SFileSelectorSettings(3), program.Path());
    selector.onShow = [&shown](QFileDialog& d) {
        // The dialog's side bar shows these places and nothing else; Qt's usual entries would make
        // the comparison fail.
        for (const QUrl& url : d.sidebarUrls()) {
            shown << url.toLocalFile();
        }
        d.reject();
    };
    selector.Select(nullptr);
    EXPECT_EQ(shown, expected);
}

// The selector starts at the samples' location but the file taken is of type 2. It changes over to
// the location of that type and records the folder "other" there, leaving the samples' own folder
// alone.
TEST(SelectorPlaces, AChosenFileMovesTheLocationOfItsType) {
    TestApp();
    CSinkScope sinks;
    CScratch program;
    for (const char* sub : {"data", "param", "other"}) {
        QDir(program.Path()).mkpath(sub);
    }
    QFile method(program.File("other/m.MTH"));
    ASSERT_TRUE(method.open(QIODevice::WriteOnly));
    method.close();
    CPlacesHost host(program.Path());
    CFileSubsystem files(CStr(u"6573"), &host);
    files.BuildDirectoryTable();
    SFileSelectorSettings settings(1);
    settings.mustExist = false;
    CFileSelector selector(settings, program.File("other"), "m.MTH");
    selector.AddFileType(1);
    selector.AddFileType(2);
    selector.SetLocation(&files.GetDirectoryInfo(1));
    selector.onShow = [](QFileDialog& d) { static_cast<QDialog&>(d).accept(); };
    ASSERT_EQ(selector.Select(nullptr), QStringList{program.File("other/m.MTH")});
    // Compares addresses: the selector points into the subsystem's directory table and holds no
    // copy, so what it records is seen by later users of the table.
    EXPECT_EQ(selector.Location(), &files.GetDirectoryInfo(CFileSubsystem::CategoryOfType(2)));
    EXPECT_EQ(QDir::cleanPath(selector.Location()->GetBrowseLocation().ToQString()),
              program.File("other"));
    EXPECT_EQ(QDir::cleanPath(files.GetDirectoryInfo(1).GetBrowseLocation().ToQString()),
              program.File("data"))
        << "the sample location stays where it was";
}

}  // namespace

// ----- the checks of a name taken in the file dialog

#include "desktop/records/attr_cache.h"

namespace {

// Attributes of files that do not exist, as the main frame answers them to the folder caches.
std::map<QString, std::map<uint16_t, QString>>& FrameAttributes() {
    // Kept in a function so that both the tests and the plain function handed over as attribute
    // source can reach it; that function has no object to carry data in.
    static std::map<QString, std::map<uint16_t, QString>> attributes;
    return attributes;
}

CStr FrameAttribute(const CStr& path, uint16_t number) {
    // Looking up an unknown path or number adds an empty entry, so a file without prepared
    // attributes answers with an empty text.
    return CStr::FromQString(FrameAttributes()[path.ToQString()][number]);
}

// Calls the checks of a chosen name directly, without showing a dialog. The fixture registers a
// manager that accepts the family "6573" and a source that answers attributes, so files can have a
// family and a state without existing on disk.
class FileOkTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        QFile f(dir.File("a.SMP"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        manager.SetFamilyFilters({SFileAttrFilter(kAttrFamily, u"6573", 1)});
        SetProgramFileManager(&manager);
        CFAttrCache::SetFrameAttributeSource(&FrameAttribute);
    }
    void TearDown() override {
        // The registrations point to a member of this fixture and to shared data, so they are
        // withdrawn before the fixture goes. Clearing the attributes keeps one test's files from
        // turning up in the next.
        CFAttrCache::SetFrameAttributeSource(nullptr);
        SetProgramFileManager(nullptr);
        FrameAttributes().clear();
    }
    // Returns the texts in the order they were put to the user. They add up over the whole test
    // unless it clears the sink.
    QStringList Told() {
        QStringList texts;
        for (const auto& a : sinks.Sink().m_asked) {
            texts << a.text.ToQString();
        }
        return texts;
    }
    CScratch dir;
    CSinkScope sinks;
    CFileManager manager{CStr(u"6573")};
};

TEST_F(FileOkTest, ANameGetsTheCurrentTypesExtensionUnlessItHasAKnownOne) {
    SFileSelectorSettings s(3);
    s.filters = {"Samples (*.SMP)", "Methods (*.MTH)"};
    CFileSelector selector(s, dir.Path());
    struct SCase {
        const char* typed;
        const char* type;
        const char* taken;
    };
    const SCase cases[] = {
        {"report", "", "report.SMP"},                 // the preset's pattern
        {"report", "Methods (*.MTH)", "report.MTH"},  // the type chosen in the dialog
        {"report.old", "", "report.old.SMP"},         // no type of the program
        {"m.MTH", "Samples (*.SMP)", "m.MTH"},        // a type offered
        {"d.DEG", "Samples (*.SMP)", "d.DEG.SMP"},    // a program type not offered here
    };
    for (const SCase& c : cases) {
        sinks.Sink().Script({0});  // create it: yes
        // OnFileOk takes the path by reference and writes the completed name back, which is why
        // each case starts from a fresh variable. An empty type means that none was chosen in the
        // dialog.
        QString path = dir.File(c.typed);
        EXPECT_TRUE(selector.OnFileOk(path, c.type)) << c.typed;
        EXPECT_EQ(path, dir.File(c.taken)) << c.typed;
    }
    EXPECT_EQ(Told().size(), 5) << "each new name is asked about once";
    EXPECT_EQ(Told().front(), UiFormat(1501, {"report.SMP"}));
}

TEST_F(FileOkTest, RefusalsKeepTheDialogOpen) {
    SFileSelectorSettings must(5);  // existing files only
    CFileSelector existing(must, dir.Path());
    QString wrongType = dir.File("a.TXT");
    EXPECT_FALSE(existing.OnFileOk(wrongType));
    QString noFolder = dir.File("none/a.SMP");
    EXPECT_FALSE(existing.OnFileOk(noFolder));

    SFileSelectorSettings open(3);
    CFileSelector asking(open, dir.Path());
    sinks.Sink().Script({2});  // create it: cancel
    QString fresh = dir.File("fresh.SMP");
    EXPECT_FALSE(asking.OnFileOk(fresh));
    // Three refusals with three reasons, in order: a type the kind does not take, a folder that
    // does not exist, and a new file the user does not want created after all.
    EXPECT_EQ(Told(), (QStringList{UiText(1423), UiFormat(1932, {dir.File("none")}),
                                   UiFormat(1501, {"fresh.SMP"})}));
}

TEST_F(FileOkTest, FoldersAndTheSaveKindsPassWithoutChecks) {
    QString folder = dir.Path();
    // A folder passes even for a kind that wants existing files of certain types, since choosing
    // one in the dialog is a step into it and not a final choice.
    EXPECT_TRUE(CFileSelector(SFileSelectorSettings(5), dir.Path()).OnFileOk(folder));
    QString anything = dir.File("none/x.TXT");
    EXPECT_TRUE(CFileSelector(SFileSelectorSettings(16), dir.Path()).OnFileOk(anything));
    // For kind 16 the path comes back unchanged, although neither its folder nor its file exists
    // and its type is unknown.
    EXPECT_EQ(anything, dir.File("none/x.TXT"));
    SFileSelectorSettings save(2);
    save.save = true;
    QString fresh = dir.File("new");
    EXPECT_TRUE(CFileSelector(save, dir.Path()).OnFileOk(fresh)) << "a save never asks";
    EXPECT_TRUE(Told().isEmpty());
}

TEST_F(FileOkTest, TheFileMustBeOfAnAcceptedFamilyAndState) {
    const QString other = dir.File("other.SMP");
    const QString state2 = dir.File("state2.SMP");
    const QString stateless = dir.File("stateless.SMP");
    FrameAttributes()[other] = {{kAttrFamily, "OTHER"}, {kAttrState, "8"}};
    FrameAttributes()[state2] = {{kAttrFamily, "6573"}, {kAttrState, "2"}};
    FrameAttributes()[stateless] = {{kAttrFamily, "6573"}};
    SFileSelectorSettings s(3);
    // The files do not exist, so each one that gets past the family check leads to the question
    // whether to create it, and each 0 answers one such question with yes.
    sinks.Sink().Script({0, 0, 0, 0, 0});
    CFileSelector selector(s, dir.Path(), QString(), 8);
    QString path = other;
    EXPECT_FALSE(selector.OnFileOk(path));
    path = state2;
    EXPECT_FALSE(selector.OnFileOk(path));
    path = stateless;
    EXPECT_TRUE(selector.OnFileOk(path));
    // The texts show the order of the checks. The wrong family is refused before any question
    // (1418); state2.SMP is asked about first (1501) and then refused for state 2 against the mask
    // 8 (1523); a file without a state is asked about and taken.
    EXPECT_EQ(Told(),
              (QStringList{UiFormat(1418, {"other.SMP", "OTHER"}), UiFormat(1501, {"state2.SMP"}),
                           UiText(1523), UiFormat(1501, {"stateless.SMP"})}));

    // The family is given in small letters and still matches "OTHER". The state check is switched
    // off as well, so only the family decides in the next two calls.
    selector.AcceptFamily(CStr(u"other"));
    selector.SetIgnoreStatus();
    path = other;
    EXPECT_TRUE(selector.OnFileOk(path)) << "accepted by the selector, state not looked at";
    selector.ExcludeFamily(CStr(u"OTHER"));
    path = other;
    EXPECT_FALSE(selector.OnFileOk(path)) << "an exclusion wins";
    // Accepting all families goes before everything else: the same exclusion that refused the file
    // a moment ago has no effect here. The file's state 8 is within the mask.
    s.acceptAllFamilies = 1;
    CFileSelector all(s, dir.Path(), QString(), 8);
    all.ExcludeFamily(CStr(u"OTHER"));
    path = other;
    EXPECT_TRUE(all.OnFileOk(path)) << "every family";
}

TEST_F(FileOkTest, AnExistingFileIsReplacedOnlyWhenTheKindAllowsItAndTheUserSaysSo) {
    SFileSelectorSettings keep(2);
    keep.allowOverwrite = false;
    // With overwriting off the user is only told (1503) and has no say. With it on, as kind 2 has
    // it by default, the question 1502 is put on each call and its answer is the result.
    EXPECT_FALSE(CFileSelector(keep, dir.Path()).OnOverwrite(dir.File("a.SMP")));
    EXPECT_EQ(Told(), QStringList{UiFormat(1503, {"a.SMP"})});
    sinks.Sink().m_asked.clear();
    sinks.Sink().Script({kAnsNo, kAnsYes});
    CFileSelector replacing(SFileSelectorSettings(2), dir.Path());
    EXPECT_FALSE(replacing.OnOverwrite(dir.File("a.SMP")));
    EXPECT_TRUE(replacing.OnOverwrite(dir.File("a.SMP")));
    EXPECT_EQ(Told(), QStringList(2, UiFormat(1502, {"a.SMP"})));
}

}  // namespace

namespace {

TEST(FileSelector, Kind13ChoosesAFolder) {
    TestApp();
    CScratch dir;
    QDir(dir.Path()).mkpath("sub");
    // The proposed name is relative to the start folder, and the result is the full path of that
    // folder.
    CFileSelector selector(SFileSelectorSettings(13), dir.Path(), "sub");
    selector.onShow = [](QFileDialog& d) {
        EXPECT_EQ(d.fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(d.testOption(QFileDialog::ShowDirsOnly));
        static_cast<QDialog&>(d).accept();
    };
    EXPECT_EQ(selector.Select(nullptr), QStringList{dir.File("sub")});
}

}  // namespace

namespace {

TEST(SelectorStartFolder, AMissingOrForbiddenFolderGivesWayToTheSampleFolder) {
    TestApp();
    CSinkScope sinks;
    CScratch program;
    QDir(program.Path()).mkpath("data");
    CPlacesHost host(program.Path());
    CFileSubsystem files(CStr(u"6573"), &host);
    files.BuildDirectoryTable();
    // Drops anything asked while the directory table was built, so that only the messages of
    // EnsureStartFolder are counted.
    sinks.Sink().m_asked.clear();
    // A usable folder is returned unchanged and without a message.
    EXPECT_EQ(EnsureStartFolder(program.Path()), program.Path());
    EXPECT_TRUE(sinks.Sink().m_asked.empty());
    const QString missing = program.File("gone");
    EXPECT_EQ(EnsureStartFolder(missing), program.File("data"));
    CScratch outside;
    SetOptionKey(kOptionAccountMode);
    CAccountInfo::Instance().SetUserDataDirectory(program.Path());
    // This folder exists, but in restricted mode it lies outside the allowed ones, so it is
    // replaced just like a missing one and with the same message, 1566. The sample folder counts
    // as allowed because the account folder is set to its parent.
    EXPECT_EQ(EnsureStartFolder(outside.Path()), program.File("data"));
    ClearOptionKey(kOptionAccountMode);
    CAccountInfo::Instance().SetUserDataDirectory(QString());
    QStringList told;
    for (const auto& a : sinks.Sink().m_asked) {
        told << a.text.ToQString();
    }
    EXPECT_EQ(told, (QStringList{UiFormat(1566, {missing}), UiFormat(1566, {outside.Path()})}));
}

}  // namespace

namespace {

TEST_F(SelectorFormTest, ATypedFileOfAStateOutsideTheMaskIsRefusedWithItsReason) {
    CFileManager manager(CStr(u"6573"));
    SetProgramFileManager(&manager);
    SFileSelectorSettings s(11);
    s.showFileNameField = true;
    CFileFilterList filters(s);
    CFileSelectorForm form(s, filters, dir.Path(), "*.SMP", 4);
    struct SCase {
        const char* state;
        int message;  // 0: taken
    };
    // The state is taken as bits and compared with the mask 4. State 6 is 4 + 2 and shares the bit
    // 4, so it is taken; 2, 8 and 0 share none and are refused, 8 with a message of its own.
    const SCase cases[] = {{"2", 1518}, {"8", 1519}, {"0", 1518}, {"6", 0}};
    for (const SCase& c : cases) {
        // The state is put into the manager's cache because b.SMP is an empty file that holds none
        // itself.
        ASSERT_TRUE(manager.SetCachedAttribute(CFileSpec(CStr::FromQString(dir.File("b.SMP"))),
                                               kAttrState, CStr::FromUtf8(c.state)));
        sinks.Sink().m_asked.clear();
        form.FileNameField()->setText("b.SMP");
        // With no row selected the typed name is the one that gets confirmed.
        form.List()->clearSelection();
        EXPECT_EQ(form.OnOkRequested(), c.message == 0) << c.state;
        if (c.message != 0) {
            ASSERT_EQ(sinks.Sink().m_asked.size(), 1u) << c.state;
            EXPECT_EQ(sinks.Sink().m_asked.front().text.ToQString(),
                      UiFormat(c.message, {"b.SMP"}));
        }
    }
    SetProgramFileManager(nullptr);
}

}  // namespace

namespace {

TEST(SelectorTypes, AnotherTypeRenamesTheTypedFileAndMovesTheLocation) {
    TestApp();
    CSinkScope sinks;
    CScratch program;
    for (const char* sub : {"data", "param"}) {
        QDir(program.Path()).mkpath(sub);
    }
    CPlacesHost host(program.Path());
    CFileSubsystem files(CStr(u"6573"), &host);
    files.BuildDirectoryTable();
    SFileSelectorSettings settings(3);
    settings.filters = {"Samples (*.SMP)", "Methods (*.MTH)", "All files (*)"};
    CFileSelector selector(settings, program.File("data"), "report.SMP");
    selector.AddFileType(1);
    selector.AddFileType(2);
    selector.SetLocation(&files.GetDirectoryInfo(1));
    QStringList names;
    selector.onShow = [&](QFileDialog& d) {
        auto* name = d.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        // Emitted by hand to stand for the user picking another type in the list. The renaming and
        // the change of location happen during the emit, so the next lines can read their result.
        emit d.filterSelected("Methods (*.MTH)");
        names << name->text();
        EXPECT_EQ(selector.Location(), &files.GetDirectoryInfo(2)) << "the methods' location";
        // "*" has no extension to give, so the name goes back to that of the default pattern:
        // report.SMP, report.MTH, report.SMP again. The location returns to the samples in the
        // same way.
        emit d.filterSelected("All files (*)");
        names << name->text();
        d.reject();
    };
    selector.Select(nullptr);
    EXPECT_EQ(names, (QStringList{"report.MTH", "report.SMP"}));
    EXPECT_EQ(selector.Filters().defaultPattern, "*.SMP");
    EXPECT_EQ(selector.Location(), &files.GetDirectoryInfo(1)) << "back with the samples";
}

}  // namespace
