// The schedule editor (offscreen): where added files go, removing, the prompt option, switching
// the shown frequency, and what OK stores.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTimeEdit>
#include <QTreeWidget>

#include "desktop/scripts/sched_diag_dlg.h"

// Fontconfig keeps its caches until the process ends; that is not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this function up by its plain C name; the leak: prefix drops reports
    // whose stack passes through a matching module.
    return "leak:libfontconfig\n";
}

#include "test_app.h"

namespace {

// Matches both the object name and the type W: Control<QComboBox>(&dlg, 5) finds a combo box named
// "ctl5" and yields null when only the name fits.
template <typename W>
W* Control(QWidget* root, int id) {
    return root->findChild<W*>(QString("ctl%1").arg(id));
}

class SchedEditorTest : public ::testing::Test {
protected:
    SchedEditorTest() {
        // Qt needs the application object before the first widget, and each test builds its dialog
        // after this constructor.
        App();
        hooks.templates = [] { return std::vector<CStr>{CStr(u"/t/new.SVT")}; };
        hooks.row = [](const CFileSpec& f, CStr& description, CStr& count, bool& prompt) {
            description = f.GetFileName();
            count = CStr(u"1");
            prompt = f.GetFileName() == CStr(u"p.SVT");
        };
        // The hook reads answer when it is called, so a test can change the reply after the dialog
        // is built.
        hooks.askYesNo = [this](unsigned) {
            ++asked;
            return answer;
        };
        record.GetEntry(2).files = {CFileSpec(CStr(u"/t/a.SVT")), CFileSpec(CStr(u"/t/p.SVT"))};
        record.SetSelectedFreq(2);
    }
    // Reads the record, not the list widget, so these checks show that adding and removing change
    // the entry at once, before OK.
    std::vector<std::string> Files(int n) {
        std::vector<std::string> out;
        for (const CFileSpec& f : record.GetEntry(n).files) out.push_back(f.GetFileName().ToUtf8());
        return out;
    }

    CScrScheduleDiagnosticData record{"", ""};
    CScrSchedDiagDlg::SHooks hooks;
    int asked = 0;
    bool answer = true;
};

TEST_F(SchedEditorTest, AddingGoesBeforeTheSelectedRowTheBlankRowAppends) {
    CScrSchedDiagDlg dlg(record, hooks);
    auto* list = Control<QTreeWidget>(&dlg, CScrSchedDiagDlg::kList);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->topLevelItemCount(), 3) << "two files and the blank row";
    EXPECT_EQ(list->topLevelItem(1)->text(2), QString(QChar(0x2714)));
    Control<QComboBox>(&dlg, CScrSchedDiagDlg::kChooser)->setCurrentIndex(0);

    // Rows 0 and 1 are files and row 2 is the blank one; after the insertion the blank row is 3
    // and is the selected one.
    dlg.SelectRow(2);
    dlg.OnAdd();
    EXPECT_EQ(Files(2), (std::vector<std::string>{"a.SVT", "p.SVT", "new.SVT"}));
    EXPECT_EQ(dlg.SelectedRow(), 3);
    list->clearSelection();
    dlg.OnAdd();
    EXPECT_EQ(Files(2).front(), "new.SVT") << "no row selected: at the top";

    // The files are now new, a, p, new, so row 1 is a.SVT.
    dlg.SelectRow(1);
    dlg.OnRemove();
    EXPECT_EQ(Files(2), (std::vector<std::string>{"new.SVT", "p.SVT", "new.SVT"}));
    // Three files fill rows 0 to 2; row 3 is the blank row, which holds nothing to remove.
    dlg.SelectRow(3);
    dlg.UpdateButtons();
    EXPECT_FALSE(Control<QPushButton>(&dlg, CScrSchedDiagDlg::kRemove)->isEnabled());

    answer = false;
    dlg.OnRemoveAll();
    EXPECT_EQ(Files(2).size(), 3u) << "No keeps the files";
    answer = true;
    dlg.OnRemoveAll();
    EXPECT_TRUE(Files(2).empty());
    EXPECT_FALSE(Control<QPushButton>(&dlg, CScrSchedDiagDlg::kRemoveAll)->isEnabled());
    dlg.OnRemoveAll();
    EXPECT_EQ(asked, 2) << "an empty entry asks nothing";
}

TEST_F(SchedEditorTest, SwitchingKeepsTheShownEntrysEditsAndOkClearsEveryRunFlag) {
    // 45 minutes here against 30 entered below for entry 2 tells the two entries apart after the
    // switch.
    record.GetEntry(0).promptEnabled = 1;
    record.GetEntry(0).promptMinutes = 45;
    for (int n = 0; n < 4; ++n) record.SetRunFlag(n, true);
    CScrSchedDiagDlg dlg(record, hooks);
    auto* prompt = Control<QCheckBox>(&dlg, CScrSchedDiagDlg::kPrompt);
    auto* minutes = Control<QComboBox>(&dlg, CScrSchedDiagDlg::kMinutes);
    auto* start = Control<QTimeEdit>(&dlg, CScrSchedDiagDlg::kStart);
    EXPECT_FALSE(minutes->isEnabled()) << "the minutes follow the prompt check";
    EXPECT_FALSE(Control<QComboBox>(&dlg, CScrSchedDiagDlg::kWeekDay)->isEnabled());

    start->setTime(QTime(7, 15, 0));
    prompt->setChecked(true);
    minutes->setCurrentIndex(minutes->findData(30));
    // The controls must be stored into entry 2 before entry 0 is loaded into them, or the edits
    // above would be lost.
    dlg.OnFrequencyChanged(0);
    EXPECT_EQ(CScrScheduleDiagnosticData::TimeOfDay(record.GetEntry(2).start), 7 * 3600 + 900);
    EXPECT_EQ(record.GetEntry(2).promptMinutes, 30);
    EXPECT_EQ(record.GetEntry(2).promptEnabled, 1);
    EXPECT_TRUE(prompt->isChecked()) << "the monthly entry's own option";
    EXPECT_EQ(minutes->currentData().toInt(), 45);
    EXPECT_TRUE(Control<QComboBox>(&dlg, CScrSchedDiagDlg::kMonthDay)->isEnabled());
    EXPECT_EQ(record.GetSelectedFreq(), 0);

    prompt->setChecked(false);
    EXPECT_FALSE(minutes->isEnabled());
    EXPECT_EQ(minutes->currentData().toInt(), 45) << "its value stays";
    Control<QTimeEdit>(&dlg, CScrSchedDiagDlg::kEnd)->setTime(QTime(23, 0, 0));
    // The index itself is stored: 14 comes back as 14.
    Control<QComboBox>(&dlg, CScrSchedDiagDlg::kMonthDay)->setCurrentIndex(14);
    dlg.accept();
    EXPECT_EQ(CScrScheduleDiagnosticData::TimeOfDay(record.GetEntry(0).end), 23 * 3600);
    EXPECT_EQ(record.GetEntry(0).promptEnabled, 0);
    EXPECT_EQ(record.GetMonthDay(), 14);
    // All four flags were set at the start, so this also covers the entries the dialog did not
    // show.
    for (int n = 0; n < 4; ++n) EXPECT_FALSE(record.GetRunFlag(n)) << n;
}

}  // namespace
