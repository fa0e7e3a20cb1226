// The report selection dialog over a set of report options: what it lists, that a tick selects at
// once, and how far a long name widens it.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTimer>

#include "desktop/report/report_options.h"
#include "desktop/ui/list_fields.h"
#include "desktop/viewer/report_select_dlg.h"
#include "desktop/viewer/tests/viewer_test_support.h"
#include "platform/desktop/dialog_template.h"

namespace {

class ReportSelectDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        ViewerTestApp();
        RegisterReportSelectTemplate();
        CReportOptionFlags::Set(25, false);
        // Summary, one not offered here, Isotherm, BET (selected).
        options.AddReportType(std::make_unique<CViewerTestReportType>(100, u"Summary"), false);
        options.AddReportType(std::make_unique<CViewerTestReportType>(120, u"Hidden", 25), true);
        options.AddReportType(std::make_unique<CViewerTestReportType>(102, u"Isotherm"), false);
        options.AddReportType(std::make_unique<CViewerTestReportType>(103, u"BET"), true);
    }
    void TearDown() override { CReportOptionFlags::Set(25, true); }

    QListWidget* List(CReportSelectDlg& dlg) {
        return qobject_cast<QListWidget*>(
            FindControl(dlg.GetWnd(), static_cast<int>(kCtlReportSelectList)));
    }

    CReportOptionsBase options;
};

}  // namespace

TEST_F(ReportSelectDlgTest, ListsOfferedTypesAndTickingSelectsTheRightOneAtOnce) {
    CReportSelectDlg dlg(nullptr, options);
    EXPECT_EQ(dlg.Names(), (QStringList{"Summary", "Isotherm", "BET"}));
    QTimer::singleShot(0, qApp, [&] {
        QListWidget* list = List(dlg);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 3);
        EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
        EXPECT_EQ(list->item(2)->checkState(), Qt::Checked);
        // The third entry is the fourth report type: the entry's data, not its row, names it.
        list->item(1)->setCheckState(Qt::Checked);
        EXPECT_TRUE(options.IsSelected(102));
        list->item(2)->setCheckState(Qt::Unchecked);
        EXPECT_FALSE(options.IsSelected(103));
        EXPECT_TRUE(options.IsSelected(120)) << "the type not offered keeps its selection";
        dlg.OnOK();
    });
    EXPECT_TRUE(dlg.RunModal());
    EXPECT_TRUE(options.IsSelected(102));
}

TEST_F(ReportSelectDlgTest, CancelAnswersFalseAndAFullSelectionRefusesQuietly) {
    // Fill the selection to its 30 codes with report types of the list.
    options.ClearSelection();
    for (uint16_t code = 200; code < 230; ++code) {
        options.AddReportType(std::make_unique<CViewerTestReportType>(code, u"Other"), true);
    }
    ASSERT_EQ(options.GetSelectedCount(), CReportOptionsBase::kMaxSelected);
    CReportSelectDlg dlg(nullptr, options);
    QTimer::singleShot(0, qApp, [&] {
        QListWidget* list = List(dlg);
        ASSERT_NE(list, nullptr);
        list->item(0)->setCheckState(Qt::Checked);
        EXPECT_FALSE(options.IsSelected(100));
        EXPECT_EQ(list->item(0)->checkState(), Qt::Checked) << "the tick stays as the user set it";
        dlg.OnCancel();
    });
    EXPECT_FALSE(dlg.RunModal());
    EXPECT_EQ(options.GetSelectedCount(), CReportOptionsBase::kMaxSelected);
}

TEST(ReportSelectDlgGrowth, LongNamesWidenByTheirExcessAndAtMost600) {
    struct SCase {
        int left, right, text, growth;
    } cases[] = {
        {10, 200, 100, 0},    // fits with room to spare
        {10, 200, 160, 0},    // exactly the 30 pixels of margin
        {10, 200, 161, 1},    // one pixel over
        {10, 200, 890, 600},  // 700 wider than the list: clamped
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(CReportSelectDlg::Growth(c.left, c.right, c.text), c.growth) << c.text;
    }
}

TEST_F(ReportSelectDlgTest, AVeryLongNameWidensTheDialogBy600Only) {
    options.AddReportType(
        std::make_unique<CViewerTestReportType>(300, std::u16string(400, u'W').c_str()), false);
    CReportSelectDlg wide(nullptr, options);
    int grownWidth = 0;
    QTimer::singleShot(0, qApp, [&] {
        grownWidth = wide.GetWnd()->width();
        wide.OnCancel();
    });
    wide.RunModal();
    options.GetReportList().RemoveAt(4);
    CReportSelectDlg plain(nullptr, options);
    int plainWidth = 0;
    QTimer::singleShot(0, qApp, [&] {
        plainWidth = plain.GetWnd()->width();
        plain.OnCancel();
    });
    plain.RunModal();
    EXPECT_GE(grownWidth - plainWidth, 550);
    EXPECT_LE(grownWidth - plainWidth, CReportSelectDlg::kMaxGrowth);
}
