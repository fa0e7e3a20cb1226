// The report-pressures dialogs: the rules of the interpolation grid (new rows, accepted entries,
// presets), and the dialogs run through a report type on a sample: OK writes the report's point
// exclusions into the sample, Cancel puts range, table and switch back.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QStatusBar>
#include <QTimer>

#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_options.h"
#include "desktop/report/tests/report_test_support.h"
#include "desktop/reportdialogs/report_dialogs.h"
#include "desktop/reportdialogs/report_pressures_dialog.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_parts.h"
#include "desktop/ui/event_server.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/grid_ctrl.h"
#include "platform/desktop/windows.h"

namespace {

// Only the pressure column that belongs to the given kind is filled; the other values stay as a
// new row has them.
std::vector<CPressureData> Rows(std::initializer_list<double> pressures, int kind) {
    std::vector<CPressureData> rows;
    for (double p : pressures) {
        CPressureData row;
        row.ValueAt(CPTable::PressureIndex(kind)) = p;
        rows.push_back(row);
    }
    return rows;
}

// Column 1 holds the relative pressure, so this suits tables built with kRel. Absolute pressures
// are read from column 3 elsewhere in these tests.
std::vector<double> Pressures(const std::vector<CPressureData>& rows) {
    std::vector<double> out;
    for (const CPressureData& r : rows) out.push_back(r.ValueAt(1));
    return out;
}

// The sizes are compared with a fatal assertion so that the loop cannot index past the shorter
// list. The tolerance absorbs the rounding of decimal fractions.
void ExpectPressures(const std::vector<CPressureData>& rows, std::vector<double> expected) {
    const std::vector<double> got = Pressures(rows);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-12) << i;
}

constexpr int kRel = CPTable::kInterpRelative;

}  // namespace

TEST(ReportPressuresRules, NewRowsExtrapolateWithinTheLimits) {
    struct SCase {
        std::vector<double> table;
        int before;  // -1: appended
        double expected;
    } cases[] = {
        {{}, -1, 1.0},         {{0.1, 0.2}, -1, 0.3},
        {{0.9, 1.0}, -1, 0.9},  // 1.1 lies above the limit: the one before the last
        {{0.4}, -1, 0.8},       // one row: doubled
        {{0.7}, -1, 0.35},      // one row, doubled above the limit: halved
        {{0.1, 0.3}, 0, 0.05},  // -0.1 below the limit: half of the first
        {{0.2, 0.3}, 0, 0.1},   // within the limits: extrapolated
        {{0.1, 0.3}, 1, 0.2},   // between two rows: their mean
        {{0.4}, 0, 0.2},        // one row, wherever: half of it
        {{}, 0, 1.0},
    };
    for (const SCase& c : cases) {
        std::vector<CPressureData> rows;
        // Rows takes an initializer list, which cannot be made from a vector at run time, so the
        // table is built one row at a time.
        for (double p : c.table) rows.push_back(Rows({p}, kRel)[0]);
        const double got = c.before < 0 ? CPTable::AppendedPressure(rows, kRel)
                                        : CPTable::InsertedPressure(rows, c.before, kRel);
        EXPECT_NEAR(got, c.expected, 1e-12)
            << "table of " << c.table.size() << " before " << c.before;
    }
}

TEST(ReportPressuresRules, EntriesKeepTheTableRisingThenFalling) {
    // The peak is 0.5 in row 1, so from there on each row has to be lower than the one before. The
    // 0.4 stored in row 3 already breaks this, and the checks below propose a new value for one
    // row at a time.
    const auto rows = Rows({0.1, 0.5, 0.2, 0.4}, kRel);
    EXPECT_FALSE(CPTable::IsPressureAccepted(rows, 3, 0.4, kRel)) << "rises again after falling";
    // With 0.15 the rows read 0.1, 0.5, 0.2, 0.15: one rise, then one fall.
    EXPECT_TRUE(CPTable::IsPressureAccepted(rows, 3, 0.15, kRel));
    EXPECT_FALSE(CPTable::IsPressureAccepted(rows, 2, 0.05, kRel)) << "a dip below both neighbours";
    EXPECT_FALSE(CPTable::IsPressureAccepted(rows, 0, -0.001, kRel)) << "below the lower limit";
    // Accepted although rows 2 and 3 still hold 0.2 and 0.4, so a rise elsewhere in the table does
    // not block an entry that fits its own place.
    EXPECT_TRUE(CPTable::IsPressureAccepted(rows, 0, 0.05, kRel));
    const auto absolute = Rows({1.0, 2.0}, CPTable::kInterpAbsolute);
    // The value 1e-7 lies below the next row and would keep the table rising, so only the lower
    // limit for absolute pressures can reject it.
    EXPECT_FALSE(CPTable::IsPressureAccepted(absolute, 0, 1e-7, CPTable::kInterpAbsolute));
}

TEST(ReportPressuresRules, PresetsGoIntoTheRisingPartOnce) {
    using E = CReportInterpTableSubEditor;
    // A table holding just the 1e-9 row counts as not filled in: the presets replace that row
    // instead of being sorted in after it.
    auto defaultRow = Rows({1e-9}, kRel);
    E::InsertPresetPressures(defaultRow, 2, E::GetRisingEnd(defaultRow));
    ExpectPressures(defaultRow, {0.08, 0.14, 0.2});

    auto two = Rows({0.1, 0.2}, kRel);
    E::InsertPresetPressures(two, 3, E::GetRisingEnd(two));
    // The presets are merged in rising order with the rows already there, and 0.1 and 0.2 each
    // appear once.
    ExpectPressures(two, {0.06, 0.08, 0.1, 0.12, 0.16, 0.2});

    auto fallsBack = Rows({0.2, 0.3, 0.1}, kRel);
    // The rising end is the index of the highest row before the table falls, here 0.3 in row 1.
    // Presets go in up to that row, and the rows after it keep their place.
    EXPECT_EQ(E::GetRisingEnd(fallsBack), 1);
    E::InsertPresetPressures(fallsBack, 4, E::GetRisingEnd(fallsBack));
    // The value 0.1 appears twice on purpose: the one in the falling part does not count as a
    // duplicate of the one inserted into the rising part.
    ExpectPressures(fallsBack, {0.01, 0.03, 0.06, 0.08, 0.1, 0.2, 0.3, 0.1});

    auto untouched = Rows({0.2}, kRel);
    // Choice 0 inserts nothing, so the single row comes back unchanged.
    E::InsertPresetPressures(untouched, 0, 0);
    ExpectPressures(untouched, {0.2});
}

// ---- the dialogs through a report type of a sample

namespace {

// The same class serves as iso and bet, told apart by code alone. CreateInstance passes the code
// on together with the new parent, so an instance made from one of them can still be found by its
// code.
class CPressuresReportType : public CReportType {
public:
    explicit CPressuresReportType(uint16_t code, CCoordSubset* parent = nullptr)
        : CReportType(parent, 0), m_code(code) {}
    CStr GetClassName() const override { return CStr(u"CPressuresReportType"); }
    CStr GetTitle() const override { return CStr(u"BET"); }
    int GetSelectedOutputCount() const override { return 1; }
    int GetEditorTemplateId() const override { return 0; }
    uint16_t GetReportTypeCode() const override { return m_code; }
    CStr GetReportName() const override { return CStr(u"Report"); }
    std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset* parent) const override {
        return std::make_unique<CPressuresReportType>(m_code, parent);
    }
    bool DoPlotReport(GADList&, int) override { return true; }

private:
    uint16_t m_code;
};

// A null window gives a null control, so a lookup in a dialog that was not found does not crash by
// itself; callers still have to check the result before using it.
QWidget* PressuresCtl(QWidget* d, int id) {
    return d ? FindControl(d, id) : nullptr;
}
QWidget* PressuresCtl(CMMFormDialog* d, int id) {
    return d ? PressuresCtl(d->GetWnd(), id) : nullptr;
}

// The dialog of that form that is open now.
CDialogWindow* OpenDialog(int templateId) {
    // A dialog counts only while it is visible, so one that has been closed but not yet destroyed
    // is not mistaken for the open one. The template number tells the plain form from the BET
    // form.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<CDialogWindow*>(w);
            d && d->isVisible() && d->TemplateId() == templateId)
            return d;
    return nullptr;
}

// OK as the user gives it; a dialog that refuses it is closed so the test goes on.
bool PressOk(CDialogWindow* dlg) {
    // A dialog that accepts OK hides itself, so one still visible afterwards has refused. The
    // status bar text and each grid cell marked with an error are then reported, to show which
    // entry was the cause.
    dlg->onOkCommand();
    if (!dlg->isVisible()) return true;
    if (auto* bar = dlg->findChild<QStatusBar*>())
        ADD_FAILURE() << "OK refused: " << bar->currentMessage().toStdString();
    for (CGridCtrl* g : dlg->findChildren<CGridCtrl*>())
        for (int r = 0; r < g->GetRowCount(); ++r)
            for (int c = 0; c < g->GetColumnCount(); ++c)
                if (g->GetCell(r, c) && g->GetCell(r, c)->error)
                    ADD_FAILURE() << ControlId(g) << " cell " << r << "," << c << " '"
                                  << g->GetItemText(r, c).toStdString() << "'";
    // Without this the modal loop would keep running and the call that opened the dialog would
    // never return to the test.
    dlg->reject();
    return false;
}

void Click(QWidget* d, int id) {
    // The cast is unchecked, so the id must belong to a button. A missing control stays null
    // through the cast and is caught on the next line, though that assertion leaves only this
    // helper and not the caller.
    auto* b = static_cast<QAbstractButton*>(PressuresCtl(d, id));
    ASSERT_NE(b, nullptr) << id;
    b->click();
}

class ReportPressuresTest : public ::testing::Test {
protected:
    void SetUp() override {
        ReportTestApp();
        RegisterReportDialogs();
        // The registration has to come before the sample is created, since the options part looked
        // up below depends on it. The lambda keeps a pointer to this fixture and hands out its
        // members, so it must not outlive the fixture.
        RegisterReportOptionsSamplePart([this] {
            return std::vector<const CReportTypeBase*>{&iso, &bet};
        });
        sample = std::make_unique<CGasAdsSample>(&manager, CFileSpec(rtest::S(dir.File("p.smp"))),
                                                 kAccessExclusive);
        ASSERT_TRUE(sample->IsComplete());
        auto* cd = sample->GetCollectedData();
        // Four points, with 50, 100, 150 and 200 in one value and 10 to 40 in the other. Tests
        // that tick all points therefore expect exactly four exclusions.
        for (int i = 0; i < 4; ++i)
            cd->AddPoint(static_cast<uint16_t>(i), 50.0 * (i + 1), 10.0 * (i + 1),
                         static_cast<uint16_t>(i), true);
        cd->RecalculateWithReportOptions();
        options = dynamic_cast<CReportOptionsBase*>(sample->GetPart(kSubsetReportOptions));
        ASSERT_NE(options, nullptr);
        // The tests work on the report type found in the sample's own options, not on the bet
        // member that was registered.
        type = dynamic_cast<CReportType*>(options->GetReportList().FindByCode(103));
        ASSERT_NE(type, nullptr);
    }
    // Drops the factory that captured this fixture before its members are destroyed.
    void TearDown() override { ClearSamplePartFactories(); }

    // How many of the sample's points the BET report leaves out.
    int ExcludedInSample() {
        // A report's position in the options list is also its flag number in each point, and a set
        // flag means that the report leaves the point out. The position is looked up by code each
        // time instead of being assumed.
        const int bit = options->IndexOfCode(103);
        auto& table = sample->GetCollectedData()->GetPressureTable();
        int n = 0;
        for (uint16_t i = 0; i < table.GetRowCount(); ++i)
            n += table.Row(i).HasFlag(static_cast<uint16_t>(bit)) ? 1 : 0;
        return n;
    }

    rtest::CScratchDir dir;
    rtest::CRecordingSink sink;
    // Declared before the sample, so it is destroyed after it and is still there while the sample
    // closes its file.
    CFileManager manager{rtest::S("6573")};
    CPressuresReportType iso{102}, bet{103};
    std::unique_ptr<CGasAdsSample> sample;
    // Both pointers refer to objects reached through the sample; the fixture does not delete them.
    CReportOptionsBase* options = nullptr;
    CReportType* type = nullptr;
};

}  // namespace

TEST_F(ReportPressuresTest, OkWritesTheReportsExclusionsIntoTheSample) {
    zEvent event{kCtlSetAllPoints, nullptr, 0, 1, nullptr};
    int gridRows = -1, shownReportColumns = 0;
    // EditOwnPressures blocks until its dialog is closed, so the user's part is queued first and
    // runs inside the dialog's event loop. What it sees is kept in locals and checked after the
    // call has returned.
    QTimer::singleShot(0, qApp, [&] {
        CDialogWindow* dlg = OpenDialog(kReportPressuresTemplate);
        // If some other dialog has opened, it is closed so that the blocked call can return. The
        // assertion that follows then ends only this callback, with the failure recorded.
        if (!dlg) QApplication::activeModalWidget()->close();
        ASSERT_NE(dlg, nullptr);
        auto* grid = dynamic_cast<CGridCtrl*>(PressuresCtl(dlg, kCtlPointGrid));
        ASSERT_NE(grid, nullptr);
        // Row 0 holds the column titles, so it is taken off the count.
        gridRows = grid->GetRowCount() - 1;
        // Row number, three value columns, then one check box column per report type.
        for (int c = 4; c < grid->GetColumnCount(); ++c)
            if (grid->columnWidth(c) > 0) ++shownReportColumns;
        Click(dlg, kCtlSetAllPoints);
        EXPECT_TRUE(PressOk(dlg));
    });
    EXPECT_EQ(type->EditOwnPressures(&event), 1);
    EXPECT_EQ(gridRows, 4);
    EXPECT_EQ(shownReportColumns, 1) << "only this report's check boxes are shown";
    EXPECT_EQ(event.param, 1) << "a change is reported";
    EXPECT_EQ(ExcludedInSample(), 4);
    const int isoBit = options->IndexOfCode(102);
    EXPECT_FALSE(sample->GetCollectedData()->GetPressureTable().Row(0).HasFlag(
        static_cast<uint16_t>(isoBit)))
        << "another report's points are left alone";
}

TEST_F(ReportPressuresTest, CancelPutsRangeTableAndSwitchBack) {
    // The last argument marks the range as relative, which makes the dialog offer the presets; the
    // test on an absolute range passes 0 there.
    type->pressureRange.Set(0.05, 0.3, 1);
    CPressureTable table;
    table.Items() = Rows({0.1, 0.2}, kRel);
    int16_t useTable = 1;
    zEvent event{1, nullptr, 0, 1, nullptr};
    bool presetsShown = false;
    double highDuring = 0, firstRowDuring = 0;
    QTimer::singleShot(0, qApp, [&] {
        CDialogWindow* dlg = OpenDialog(kReportPressuresBetTemplate);
        if (!dlg) QApplication::activeModalWidget()->close();
        ASSERT_NE(dlg, nullptr);
        Click(dlg, kCtlSetAllPoints);
        auto* interp = dynamic_cast<CGridCtrl*>(PressuresCtl(dlg, kCtlInterpGrid));
        ASSERT_NE(interp, nullptr);
        interp->SetItemText(1, 1, "0.15");
        // Setting the text only changes what the cell shows. The validation call is what a
        // finished edit triggers, and it carries the value into the table. Grid row 1 is table row
        // 0 because of the title row.
        ASSERT_TRUE(interp->onValidateEdit(1, 1, "0.15"));
        // What the range fields write while the dialog is open.
        type->pressureRange.SetHigh(0.25);
        // These values are read before the cancel. They prove that the dialog really had changed
        // the range and the table, without which finding the old values afterwards would show
        // nothing.
        highDuring = type->pressureRange.GetHigh();
        firstRowDuring = table.GetAt(0).ValueAt(1);
        presetsShown = !PressuresCtl(dlg, kCtlInterpPresets)->isHidden();
        Click(dlg, kCtlUseInterpTable);
        dlg->onCancelCommand();
    });
    // The result is 1 even though the dialog is cancelled: it says that a dialog was shown and
    // answered. Whether anything changed is reported through the event.
    EXPECT_EQ(type->EditOwnPressures(&event, &table, &useTable), 1);
    EXPECT_TRUE(presetsShown) << "a relative range offers the presets";
    EXPECT_EQ(highDuring, 0.25) << "the dialog writes into the range while open";
    EXPECT_EQ(firstRowDuring, 0.15);
    EXPECT_EQ(type->pressureRange.GetHigh(), 0.3);
    ExpectPressures(table.Items(), {0.1, 0.2});
    EXPECT_EQ(useTable, 1);
    EXPECT_EQ(event.param, 0);
    EXPECT_EQ(ExcludedInSample(), 0) << "the ticked points are not applied";
}

TEST_F(ReportPressuresTest, AnAbsoluteRangeHidesThePresetsAndAZeroEventOpensNothing) {
    type->pressureRange.Set(10, 500, 0);
    CPressureTable table;
    int16_t useTable = 0;
    zEvent none{1, nullptr, 0, 0, nullptr};
    // This event differs from the one below only in its fourth value, 0 instead of 1. No callback
    // is queued at this point, so a dialog opened by mistake would block the test here.
    EXPECT_EQ(type->EditOwnPressures(&none, &table, &useTable), 0) << "no dialog to answer";

    zEvent event{1, nullptr, 0, 1, nullptr};
    bool presetsHidden = false, gridEnabled = true;
    int interpRows = 0;
    QTimer::singleShot(0, qApp, [&] {
        CDialogWindow* dlg = OpenDialog(kReportPressuresBetTemplate);
        if (!dlg) QApplication::activeModalWidget()->close();
        ASSERT_NE(dlg, nullptr);
        presetsHidden = PressuresCtl(dlg, kCtlInterpPresets)->isHidden();
        // The switch starts at 0, so the button for inserting rows has to be disabled from the
        // start.
        gridEnabled = PressuresCtl(dlg, kCtlInterpInsert)->isEnabled();
        interpRows = dynamic_cast<CGridCtrl*>(PressuresCtl(dlg, kCtlInterpGrid))->GetRowCount() - 1;
        EXPECT_TRUE(PressOk(dlg));
    });
    EXPECT_EQ(type->EditOwnPressures(&event, &table, &useTable), 1);
    EXPECT_TRUE(presetsHidden);
    EXPECT_FALSE(gridEnabled) << "the table follows its switch";
    EXPECT_EQ(interpRows, 1) << "an empty table shows its default row";
    ASSERT_EQ(table.GetRowCount(), 1);
    // The default row shown for an empty table is stored by OK, even though the table is switched
    // off. Its absolute pressure is 1e-6, held in column 3.
    EXPECT_EQ(table.GetAt(0).ValueAt(3), 1e-6);
}

TEST(ReportPressuresDialog, WithoutADataSetThePointGridIsDisabled) {
    ReportTestApp();
    RegisterReportPressuresTemplates();
    CPressureRange range;
    CReportPressuresDialog dlg(nullptr, kReportPressuresTemplate, nullptr, 103, CStr(u"BET"),
                               range);
    bool gridEnabled = true, setAllEnabled = true;
    // The dialog is a local object here, so the callback uses it directly and needs no search by
    // template. It still has to be queued before RunModal, which does not return until OnOK is
    // called.
    QTimer::singleShot(0, qApp, [&] {
        gridEnabled = PressuresCtl(&dlg, kCtlPointGrid)->isEnabled();
        setAllEnabled = PressuresCtl(&dlg, kCtlSetAllPoints)->isEnabled();
        dlg.OnOK();
    });
    EXPECT_TRUE(dlg.RunModal());
    EXPECT_FALSE(gridEnabled);
    EXPECT_FALSE(setAllEnabled);
}

TEST_F(ReportPressuresTest, AnAbsoluteOnlySampleHasNoRelativeColumnAndUnitsRetitleTheGrid) {
    sample->GetCollectedData()->GetPressureTable().Table().SetAbsoluteOnly(true);
    CBaseUnits& units = CBaseUnits::Instance();
    // The unit selection is shared by the whole process, so the old one is remembered and restored
    // once the dialog has closed.
    const int16_t was = units.GetSelectedUnit(GasAmountAdsorbed_T::Instance());
    // Whichever of the two units is not selected now is taken, so the switch is a real change
    // whatever the starting state: 26 becomes 27, anything else becomes 26.
    const int16_t other = was == 26 ? 27 : 26;
    zEvent event{kCtlSetAllPoints, nullptr, 0, 1, nullptr};
    QStringList titles;
    QString quantityBefore, quantityAfter, firstQuantity, firstAbsolute;
    QTimer::singleShot(0, qApp, [&] {
        CDialogWindow* dlg = OpenDialog(kReportPressuresTemplate);
        if (!dlg) QApplication::activeModalWidget()->close();
        ASSERT_NE(dlg, nullptr);
        auto* grid = dynamic_cast<CGridCtrl*>(PressuresCtl(dlg, kCtlPointGrid));
        ASSERT_NE(grid, nullptr);
        // Column 0 holds the row numbers and is skipped, and hidden columns have width 0, so only
        // the titles a user would see are collected.
        for (int c = 1; c < grid->GetColumnCount(); ++c)
            if (grid->columnWidth(c) > 0) titles << grid->GetItemText(0, c);
        quantityBefore = grid->GetItemText(0, 2);
        firstAbsolute = grid->GetItemText(1, 1).trimmed();
        // The unit changes while the dialog is open, so the title and the first row read next show
        // whether the grid has followed it. Column 2 is the quantity here because the absolute
        // pressure has moved up to column 1.
        units.SetUnit(GasAmountAdsorbed_T::Instance(), other);
        quantityAfter = grid->GetItemText(0, 2);
        firstQuantity = grid->GetItemText(1, 2);
        Click(dlg, kCtlSetAllPoints);
        EXPECT_TRUE(PressOk(dlg));
    });
    EXPECT_EQ(type->EditOwnPressures(&event), 1);
    // Restored before the fatal assertion below, which could otherwise leave the test with the
    // changed unit still selected.
    units.SetUnit(GasAmountAdsorbed_T::Instance(), was);
    // Absolute pressure, quantity, then this report's check boxes: no relative pressures.
    ASSERT_EQ(titles.size(), 3) << titles.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(titles[0], CStr::CStrFromResource(6352).ToQString());
    EXPECT_NE(quantityBefore, quantityAfter) << "the quantity's unit follows a change of units";
    // The expected text is built from the sample's own value with the pressure formatter. Both
    // sides are trimmed, so padding in the cell does not matter.
    const double absolute = sample->GetCollectedData()->GetPressureTable().Row(0).ValueAt(3);
    EXPECT_EQ(firstAbsolute, CPTable::PressureFormatter(CPTable::kPoints, false)
                                 .FormatDisplayText(absolute)
                                 .ToQString()
                                 .trimmed())
        << "the absolute pressures are shown in the pressure's own format";
    EXPECT_FALSE(firstQuantity.isEmpty()) << "the rows are shown again after the change";
    EXPECT_EQ(ExcludedInSample(), 4) << "the report's check boxes moved with the columns";
}
