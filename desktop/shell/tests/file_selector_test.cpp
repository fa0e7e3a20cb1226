#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>

#include "desktop/shell/file_selector.h"
#include "shell_test_support.h"

namespace {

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
        static_cast<QDialog&>(d).accept();
    };
    EXPECT_EQ(selector.Select(nullptr), QStringList{dir.File("a.SMP")});

    SFileSelectorSettings save;
    save.save = true;
    save.filters = {"Methods (*.MTH)"};
    CFileSelector saver(save, dir.Path(), "new");
    saver.onShow = [](QFileDialog& d) { static_cast<QDialog&>(d).accept(); };
    EXPECT_EQ(saver.Select(nullptr), QStringList{dir.File("new.MTH")});

    CFileSelector cancelled(open, dir.Path());
    cancelled.onShow = [](QFileDialog& d) { d.reject(); };
    EXPECT_TRUE(cancelled.Select(nullptr).isEmpty());
}

TEST(FileSelector, ExtensionRule) {
    EXPECT_EQ(CFileSelector::WithExtension("/d/x", "Samples (*.SMP *.MTH)"), "/d/x.SMP");
    EXPECT_EQ(CFileSelector::WithExtension("/d/x.abc", "Samples (*.SMP)"), "/d/x.abc");
    EXPECT_EQ(CFileSelector::WithExtension("/d/x", "All files (*)"), "/d/x");
}

}  // namespace

// ----- presets, filters and states

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "desktop/shell/file_list_selector.h"
#include "desktop/shell/option_keys.h"
#include "desktop/ui/ui_env.h"

namespace {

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
    list.AddCombinedFilter("All");
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.GetFilterText(0, 0), "All");
    EXPECT_EQ(list.GetFilterText(0, 1), "*.SMP; *.MTH");
    EXPECT_EQ(list.GetFilterText(0, 7), "");
    EXPECT_EQ(list.GetFilterText(9, 0), "");
    EXPECT_TRUE(list.Matches(CStr(u"/d/a.mth")));
    EXPECT_FALSE(list.Matches(CStr(u"/d/a.DEG")));
    EXPECT_EQ(list.FindTitleFor(CStr(u"/d/b.MTH")), UiText(1349));
    EXPECT_EQ(list.DialogFilters().front(), "All (*.SMP *.MTH)");

    CFileFilterList one(s);
    one.AddCombinedFilter("All");
    EXPECT_EQ(one.Count(), 1u) << "one filter gets no combined one";
}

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
    void SetUp() override {
        TestApp();
        ReloadStatusList(ProgramStatusTable());
        for (const char* name : {"b.SMP", "a.SMP", "c.SMP", "x.MTH"}) {
            QFile f(dir.File(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    static QStringList Rows(QTreeWidget* list) {
        QStringList rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            rows << list->topLevelItem(i)->text(0);
        }
        return rows;
    }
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
    EXPECT_EQ(form.StatusCombo()->count(), 2);
    QStringList excluded;
    for (const SFileAttrFilter& f : form.ExcludedFamilies()) {
        EXPECT_EQ(f.m_number, 3);
        excluded << f.m_text.ToQString();
    }
    EXPECT_EQ(excluded, (QStringList{"1", "4", "32", "64", "8"}));
}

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
    EXPECT_FALSE(form.OnOkRequested());
    EXPECT_EQ(Rows(form.List()), QStringList{"x.MTH"});
}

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
    EXPECT_EQ(chosen.size(), 2) << "the caller's list changes only on OK";
    form.accept();
    EXPECT_EQ(chosen.size(), 3);
}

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
    bool flag = true;
    CFileListSelectorForm form(s, filters, dir.Path(), "*.SMP", 0, chosen, &flag, -1);
    form.show();
    CSelectedFilesCtrl* list = form.ChosenList();
    list->setCurrentRow(2);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(form.ChosenPaths(), (QStringList{"/d/1", "/d/2", "/d/3"})) << "the last stays";
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(form.ChosenPaths(), (QStringList{"/d/1", "/d/3", "/d/2"}));
    EXPECT_TRUE(list->item(1)->isSelected());
    const QString folder = QCoreApplication::applicationDirPath() + "/../screenshots";
    QDir().mkpath(folder);
    form.grab().save(folder + "/file_list_selector.png");
    list->selectAll();
    form.RemoveSelected();
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(form.RemoveButton()->isEnabled());
    // Without a maximum the check box switches the lists off.
    form.CheckBox()->setChecked(false);
    EXPECT_FALSE(form.List()->isEnabled());
    EXPECT_FALSE(form.AddButton()->isEnabled());
    form.accept();
    EXPECT_FALSE(flag);
    EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(SelectorFormTest, TheSelectorRunsItsFormAndAScreenshotIsTaken) {
    QStringList chosen;
    bool flag = true;
    CFileListSelector selector(chosen, &flag, SFileSelectorSettings(12), dir.Path(), -1);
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
