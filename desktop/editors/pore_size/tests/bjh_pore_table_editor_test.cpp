// The fixed pore-size table of the BJH and Dollimore-Heal reports, edited in its own grid form
// opened from the tabular form, and the adsorbate button of the options form: the table is
// topped up to two sizes, every row command keeps the sizes falling, and the forms edit the very
// records the report's calculation reads.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/editors/pore_size/bjh_editor.h"
#include "desktop/editors/pore_size/bjh_pore_table_editor.h"
#include "desktop/editors/pore_size/bjh_tabular_editor.h"
#include "desktop/editors/shared/ads_param_editor.h"
#include "desktop/ui/container.h"
#include "desktop/ui/edit_field.h"
#include "platform/desktop/grid_ctrl.h"

namespace {

// Drives the pore-size grid form in three ways: through calls on its table object, through typed
// keys and through the buttons of the forms that open it. What happened is read from the sizes
// vector, the grid's text and the error marks on its cells. SPoreTableForm gives the editor a bare
// vector, while SPoreTableOptionsRecord puts an options form into a container for the tests where
// one form opens another. The selected units are shared by the whole process, so tests whose
// numbers depend on them hold an SPoreUnits for as long as the form is in use.
void PoreTableApp() {
    // QApplication takes argc by reference and goes on using argv, so these must live as long as
    // the application does, hence static.
    static int argc = 1;
    static char name[] = "desktop_editors_tests";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process, so later tests reuse the one made first.
    if (!qApp) new QApplication(argc, argv);
    // The registrations run again for each test and so must bear being repeated.
    RegisterBJHEditorTemplates();
    RegisterBJHTabularTemplates();
    RegisterBJHPoreTableTemplates();
}

void PumpPoreTable() {
    // Several short passes, because handling one event can post another; each pass ends when the
    // queue is empty or after about 5 ms.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Controls are found by the object name "ctl" plus their id and by widget type. The result is null
// when no child matches both, so callers check it before use.
template <typename W>
W* PoreTableControl(const CMMBaseView& view, unsigned id) {
    return view.GetWnd()->findChild<W*>(QString("ctl%1").arg(id));
}

// The sizes the grid shows, read back through the column's own parser.
std::vector<double> GridSizes(CFPTable& table) {
    std::vector<double> sizes;
    for (int r = 0; r < table.DataRowCount(); ++r) {
        double v = 0;
        // A cell that does not parse fails the test but still adds an entry, so that indexes in
        // the result go on matching the grid's rows.
        EXPECT_TRUE(CFPTable::SizeFormatter().ParseText(CStr::FromQString(table.GetCellText(r, 0)),
                                                        nullptr, v));
        sizes.push_back(v);
    }
    return sizes;
}

bool CellInError(CFPTable& table, int row) {
    // Row 0 of the grid holds the headers and column 0 the row numbers, so the size in data row 2
    // is cell (3, 1). A missing cell reads as not in error.
    CGridCell* cell = table.Grid()->GetCell(row + 1, 1);
    return cell && cell->error;
}

// A container whose own form is the options form of a report type.
struct SPoreTableOptionsRecord : IContainerRecord {
    explicit SPoreTableOptionsRecord(CBJHBaseReportType& t) : type(t) {}
    // Held by reference: the report type must outlive both the record and the container opened on
    // it.
    CBJHBaseReportType& type;
    // Null until the container calls Edit, which happens while its frame is created.
    CBJHEditor* editor = nullptr;
    int GetSubsetId() const override { return 316; }
    QString GetFilePath() const override { return {}; }
    bool Edit(CContainer* c) override {
        editor = new CBJHEditor(static_cast<unsigned>(type.GetEditorTemplateId()), c, type);
        return true;
    }
    bool Create() override { return true; }
};

// Callers clear the modified flags of the open forms first; this clears the container's own and
// closes it. The events are pumped while the report type and the record, which the forms refer to,
// are still alive in the calling test.
void ClosePoreTableContainer(CContainer* c) {
    c->SetModified(false);
    c->CloseFrame();
    PumpPoreTable();
}

// The form on a table of its own, without a container.
struct SPoreTableForm {
    explicit SPoreTableForm(std::vector<double> start) : sizes(std::move(start)) {
        editor = std::make_unique<BJHPoreTableEditor>(kBjhPoreTableTemplate, nullptr, sizes,
                                                      kTxtBjhDesBranch);
    }
    CFPTable& Table() { return *editor->Table(); }
    // The editor works on this very vector, so a test can read a change here without any apply
    // step. It is declared before the editor and is therefore destroyed after it.
    std::vector<double> sizes;
    std::unique_ptr<BJHPoreTableEditor> editor;
};

// The length and pore-dimension units chosen while it lives.
struct SPoreUnits {
    // The old units are read in the initialiser list, before the body selects the new ones. By the
    // cases further down, length 0 is nm, 1 is angstrom and 18 is micrometre; pore dimension 29 is
    // width, 30 radius and 31 diameter.
    SPoreUnits(int16_t length, int16_t pore)
        : lengthWas(CBaseUnits::Instance().GetSelectedUnit(SmallLength_T::Instance())),
          poreWas(CBaseUnits::Instance().GetSelectedUnit(BJHPoreDim_T::Instance())) {
        CBaseUnits::Instance().SetUnit(SmallLength_T::Instance(), length);
        CBaseUnits::Instance().SetUnit(BJHPoreDim_T::Instance(), pore);
    }
    // Puts the earlier units back even when a failed assertion leaves the test early, so that
    // later tests do not inherit them.
    ~SPoreUnits() {
        CBaseUnits::Instance().SetUnit(SmallLength_T::Instance(), lengthWas);
        CBaseUnits::Instance().SetUnit(BJHPoreDim_T::Instance(), poreWas);
    }
    int16_t lengthWas, poreWas;
};

// Types a text into a size cell as the user does.
void TypeSize(CFPTable& table, int row, const char* text) {
    CGridCtrl* grid = table.Grid();
    grid->EditCell(row + 1, 1);
    auto* inplace = qobject_cast<QLineEdit*>(grid->OpenEditor());
    // A fatal assertion returns from this helper alone; the calling test runs on and its own
    // checks then fail too.
    ASSERT_NE(inplace, nullptr);
    // With the old text selected, the typed keys replace it instead of being inserted into it.
    inplace->selectAll();
    QTest::keyClicks(inplace, text);
    // Ending the edit is what carries the text from the line edit into the cell and on to the
    // stored sizes.
    grid->EndEditing();
}

}  // namespace

// The topping up happens while the form is built and changes the stored vector itself. An empty
// table becomes 10 and 5, a single size gains its half (40 gives 20), and a table that already has
// two or more is left as it is.
TEST(BjhPoreTable, AShortTableIsToppedUpToTwoFallingSizes) {
    PoreTableApp();
    struct SCase {
        std::vector<double> stored, shown;
    } cases[] = {
        {{}, {10, 5}},
        {{40}, {40, 20}},
        {{300, 100, 17}, {300, 100, 17}},
    };
    for (const SCase& c : cases) {
        SPoreTableForm form(c.stored);
        EXPECT_EQ(form.sizes, c.shown);
        EXPECT_EQ(GridSizes(form.Table()), c.shown);
        EXPECT_EQ(form.Table().Grid()->GetItemText(2, 0).trimmed(), "2") << "rows are numbered";
    }
}

// New sizes are worked out from their neighbours. Appending repeats the last step: 100, 60 falls
// by 40 and gives 20. Inserting between two rows takes the mean: (50 + 20) / 2 = 35. Inserting on
// top repeats the first step upwards: 300 + 200 = 500. For 60000 and 10000 that would be 110000,
// above the largest size, and the new row becomes 1 instead.
TEST(BjhPoreTable, RowCommandsContinueTheTableAndRefuseWhatWouldBreakIt) {
    PoreTableApp();
    enum EOp { kAppend, kInsert, kDelete, kClear };
    struct SCase {
        const char* name;
        std::vector<double> start;
        EOp op;
        // Counted in data rows from 0; append and clear do not use it.
        int row;
        bool accepted;
        std::vector<double> after;
    } cases[] = {
        {"append continues the last step", {100, 60}, kAppend, 0, true, {100, 60, 20}},
        {"append past zero is kept", {100, 50}, kAppend, 0, true, {100, 50, 0}},
        {"insert takes the mean", {100, 50, 20}, kInsert, 2, true, {100, 50, 35, 20}},
        {"insert on top continues upwards", {300, 100}, kInsert, 0, true, {500, 300, 100}},
        {"insert on top past the largest", {60000, 10000}, kInsert, 0, true, {1, 60000, 10000}},
        {"delete one of three", {100, 50, 20}, kDelete, 1, true, {100, 20}},
        {"two sizes stay", {100, 50}, kDelete, 0, false, {100, 50}},
        {"clear keeps the first two", {500, 100, 50, 20, 17}, kClear, 0, true, {500, 100}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SPoreTableForm form(c.start);
        CFPTable& table = form.Table();
        // Clear returns no result, so its case keeps this initial value.
        bool accepted = true;
        switch (c.op) {
            case kAppend:
                accepted = table.AppendRow();
                break;
            case kInsert:
                accepted = table.InsertRow(c.row);
                break;
            case kDelete:
                accepted = table.DeleteRow(c.row);
                break;
            case kClear:
                table.Clear();
                break;
        }
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(form.sizes, c.after);
        EXPECT_EQ(GridSizes(table), c.after) << "the grid shows the table";
        // A refused command must leave the form unmodified as well as the sizes unchanged. Each
        // case builds its own form, so the flag cannot carry over from an earlier one.
        EXPECT_EQ(form.editor->IsModified(), c.accepted);
    }
}

TEST(BjhPoreTable, AppendingPastZeroShowsTheNewRowOutOfRange) {
    PoreTableApp();
    SPoreTableForm form({100, 50});
    // The step from 100 to 50 continues to 0. The row is stored and marked rather than refused,
    // which leaves the user free to correct it.
    form.Table().OnAppend();
    ASSERT_EQ(form.sizes.size(), 3u);
    EXPECT_TRUE(CellInError(form.Table(), 2)) << "0 lies below the smallest pore size";
    // The row above stays clean: 50 still lies between 100 and 0.
    EXPECT_FALSE(CellInError(form.Table(), 1));
}

TEST(BjhPoreTable, NoMoreThanAThousandSizes) {
    PoreTableApp();
    std::vector<double> many;
    // The sizes run from 2000 down to 1001 in steps of 1. They are falling and within range, and
    // the next one, 1000, would be too, so the row limit is the one reason left to refuse.
    for (int i = 0; i < CFPTable::kMaxRows; ++i) many.push_back(2000.0 - i);
    SPoreTableForm form(many);
    EXPECT_FALSE(form.Table().AppendRow());
    EXPECT_FALSE(form.Table().InsertRow(5));
    EXPECT_EQ(form.sizes.size(), 1000u);
}

TEST(BjhPoreTable, ASizeTypedIntoTheGridMustLieBetweenItsNeighbours) {
    PoreTableApp();
    // In angstrom of width the number typed equals the number stored, so the cases can compare the
    // two without converting.
    const SPoreUnits angstromOfWidth(1, 29);
    SPoreTableForm form({100, 50, 20});
    CGridCtrl* grid = form.Table().Grid();
    form.editor->GetWnd()->show();
    struct SCase {
        int row;
        const char* text;
        // The bounds are strict: in the middle row 100 and 20 are refused because they equal a
        // neighbour. The top row has a neighbour only below it (50) and the last row only above it
        // (50), so 5000 and 10 pass.
        bool valid;
    } cases[] = {
        {1, "70", true},   {1, "120", false}, {1, "100", false}, {1, "20", false},
        {0, "5000", true}, {0, "40", false},  {2, "10", true},   {2, "70", false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in row " + std::to_string(c.row));
        form.sizes = {100, 50, 20};
        // The vector was just assigned directly, which the grid does not notice; Reset loads it
        // again so that each case starts from the same three sizes.
        form.Table().Reset();
        PumpPoreTable();
        grid->EditCell(c.row + 1, 1);
        auto* inplace = qobject_cast<QLineEdit*>(grid->OpenEditor());
        ASSERT_NE(inplace, nullptr);
        inplace->selectAll();
        QTest::keyClicks(inplace, c.text);
        grid->EndEditing();
        EXPECT_EQ(CellInError(form.Table(), c.row), !c.valid);
        EXPECT_DOUBLE_EQ(form.sizes[static_cast<size_t>(c.row)], std::atof(c.text))
            << "the typed size is stored; out of order it stays marked";
    }
}

TEST(BjhPoreTable, RevertPutsTheTableBack) {
    PoreTableApp();
    SPoreTableForm form({100, 50, 20});
    ASSERT_TRUE(form.Table().AppendRow());
    // With two commands done, Revert has to return to the table as it was when the form opened,
    // not just undo the last step.
    ASSERT_TRUE(form.Table().DeleteRow(0));
    form.editor->Revert();
    EXPECT_EQ(form.sizes, (std::vector<double>{100, 50, 20}));
    EXPECT_EQ(GridSizes(form.Table()), form.sizes);
}

TEST(BjhPoreTable, TheTabularFormOpensTheReportsOwnTableOnlyAtFixedSizes) {
    PoreTableApp();
    CDHDesReportType type;
    // Starts at the calculated intervals, so that the table button is first seen disabled.
    type.tabularIntervals = 1;
    // Three sizes need no topping up, so the single append further down must make exactly four.
    type.fixedPoreSizes = {200, 100, 50};
    SPoreTableOptionsRecord record(type);
    auto* c = new CContainer(&record, false);
    // Creating the frame calls the record's Edit, which sets record.editor; it must not be used
    // before this.
    ASSERT_TRUE(c->CreateFrame(QRect(0, 0, 900, 700)));
    CBJHEditor& ed = *record.editor;
    ASSERT_TRUE(ed.OpenOutputEditor(0));
    auto* tabular = dynamic_cast<BJHTabularEditor*>(c->GetChild(0)->ViewAt(0));
    ASSERT_NE(tabular, nullptr);
    // The table form opens as a child of the tabular form's container, not of the options form's,
    // so its children are counted here.
    CContainer* tabularFrame = c->GetChild(0);
    auto* button = PoreTableControl<QAbstractButton>(*tabular, kCtlTabularPoreTable);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled()) << "at the calculated intervals the sizes do not matter";
    PoreTableControl<QAbstractButton>(*tabular, kCtlTabularFixed)->click();
    EXPECT_TRUE(button->isEnabled());

    button->click();
    PumpPoreTable();
    ASSERT_EQ(tabularFrame->ChildCount(), 1);
    auto* form = dynamic_cast<BJHPoreTableEditor*>(tabularFrame->GetChild(0)->ViewAt(0));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->GetTitle().contains(CStr::CStrFromResource(kTxtDhDesBranch).ToQString()))
        << form->GetTitle().toStdString();
    EXPECT_EQ(GridSizes(*form->Table()), type.fixedPoreSizes);
    ASSERT_TRUE(form->Table()->AppendRow());
    EXPECT_EQ(type.fixedPoreSizes.size(), 4u) << "the form edits the report's own table";
    button->click();
    PumpPoreTable();
    EXPECT_EQ(tabularFrame->ChildCount(), 1) << "the open table comes to the top";

    // Going back to the calculated intervals disables the button even while the table form is
    // still open.
    PoreTableControl<QAbstractButton>(*tabular, kCtlTabularIntervals)->click();
    EXPECT_FALSE(button->isEnabled());
    form->SetModified(false);
    tabular->SetModified(false);
    ed.SetModified(false);
    ClosePoreTableContainer(c);
}

TEST(BjhPoreTable, TheAdsorbateButtonEditsTheFactorTheCalculationUses) {
    PoreTableApp();
    // Both report families share the button but open different templates, so the template id shows
    // which form was built.
    struct SCase {
        bool bjh;
        unsigned templateId;
    } cases[] = {{true, kTmplBjhAds}, {false, kTmplDhAds}};
    for (const SCase& k : cases) {
        std::unique_ptr<CBJHBaseReportType> type;
        if (k.bjh)
            type = std::make_unique<CBJHAdReportType>();
        else
            type = std::make_unique<CDHAdReportType>();
        SPoreTableOptionsRecord record(*type);
        auto* c = new CContainer(&record, false);
        ASSERT_TRUE(c->CreateFrame(QRect(0, 0, 900, 700)));
        CBJHEditor& ed = *record.editor;
        auto* button = PoreTableControl<QAbstractButton>(ed, kCtlBjhAdsorbate);
        ASSERT_NE(button, nullptr);
        button->click();
        PumpPoreTable();
        ASSERT_EQ(c->ChildCount(), 1);
        auto* ads = dynamic_cast<BJHAdsEditor*>(c->GetChild(0)->ViewAt(0));
        ASSERT_NE(ads, nullptr);
        EXPECT_EQ(ads->GetDialogId(), k.templateId);
        // Compares addresses, not contents: the form has to work on the report's own records, as a
        // copy would not reach the calculation.
        EXPECT_EQ(&ads->Record(), &type->adsorbates);
        // The nitrogen row's factor as the user enters it, in the selected length unit.
        auto* first = PoreTableControl<QLineEdit>(*ads, kCtlAdsFirst + 0);
        ASSERT_NE(first, nullptr);
        first->setFocus();
        first->selectAll();
        QTest::keyClicks(first, "8.5");
        // Commit takes the typed text over into the record; the factor is read after it.
        ads->ValueField(0, 0)->Commit();
        const int16_t unit = CBaseUnits::Instance().GetSelectedUnit(SmallLength_T::Instance());
        // The 8.5 is in the selected length unit and the factor is in stored units, so the
        // expected value is converted. The check therefore holds whichever unit is selected.
        EXPECT_NEAR(type->GetAdsorbateFactor(CStr(u"N2")),
                    SmallLength_T::Instance().ConvertFromUnit(8.5, unit), 1e-9);
        button->click();
        PumpPoreTable();
        EXPECT_EQ(c->ChildCount(), 1) << "the open form comes to the top";
        ads->SetModified(false);
        ed.SetModified(false);
        ClosePoreTableContainer(c);
    }
}

// The sizes are shown and typed as the report prints its pore sizes: in the length unit, as a
// radius, diameter or width, and the column names both. 3000 A of diameter
// is 300 nm, a radius of 150 nm, 0.3 um.
TEST(BjhPoreTable, SizesAreShownAndTypedInTheLengthUnitAndPoreDimension) {
    PoreTableApp();
    struct SCase {
        int16_t length, pore;
        const char* unit;
        const char* dimension;
        double shown;  // 3000 A as shown
        const char* typed;
        // Typed text is turned back into a diameter in angstrom: 60 nm of radius is 120 nm of
        // diameter, so 1200, while 0.06 um of diameter is 60 nm, so 600.
        double stored;  // what the typed text means, in A of diameter
    } cases[] = {
        {0, 31, "nm", "Diameter", 300.0, "60", 600.0},
        {0, 30, "nm", "Radius", 150.0, "60", 1200.0},
        {1, 29, "\u00c5", "Width", 3000.0, "600", 600.0},
        {18, 31, "\u00b5m", "Diameter", 0.3, "0.06", 600.0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + c.dimension);
        // Selected before the form is built and, being destroyed in reverse order, put back after
        // the form is gone.
        const SPoreUnits units(c.length, c.pore);
        // The second size is 100, so the typed 600 and 1200 both keep the table falling.
        SPoreTableForm form({3000, 100, 20});
        form.editor->GetWnd()->show();
        CFPTable& table = form.Table();
        const QString header = table.Grid()->GetItemText(0, 1);
        EXPECT_TRUE(header.contains(QString::fromUtf8(c.unit))) << header.toStdString();
        EXPECT_TRUE(header.contains(c.dimension)) << header.toStdString();
        const QString cell = table.GetCellText(0, 0).trimmed();
        bool number = false;
        const double shown = QString(cell).remove(',').toDouble(&number);
        EXPECT_TRUE(number) << cell.toStdString();
        EXPECT_NEAR(shown, c.shown, 1e-9) << cell.toStdString();
        EXPECT_EQ(cell, DPoreSize(3000).FormatDisplay().ToQString().trimmed())
            << "as the report prints it";
        TypeSize(table, 0, c.typed);
        EXPECT_NEAR(form.sizes[0], c.stored, 1e-9);
    }
}

// The pore-size formatter: 1 to 99999.999 angstrom with three decimals, one more in nm (a tenth
// of the unit), so that a size keeps its digits in every unit.
TEST(BjhPoreTable, ThePoreSizeFormatterKeepsItsDecimalsAndRefusesZero) {
    // The same formatter object serves the whole test; its text follows the units selected at the
    // time of the call.
    const TFormatter<double>& f = DPoreSize::Formatter();
    EXPECT_FALSE(f.IsInRange(0.0));
    EXPECT_FALSE(f.IsInRange(100000.5));
    EXPECT_TRUE(f.IsInRange(1.0));
    EXPECT_TRUE(f.IsInRange(99999.999));
    // The two unit guards nest: the later one puts nm back first, then this one restores the units
    // from before the test.
    const SPoreUnits nanometres(0, 31);
    // 123.456 angstrom is 12.3456 nm; with three decimals the last digit would be lost.
    EXPECT_EQ(f.FormatDisplayText(123.456).ToQString().trimmed(), QStringLiteral("12.3456"));
    const SPoreUnits angstrom(1, 31);
    EXPECT_EQ(f.FormatDisplayText(123.456).ToQString().trimmed(), QStringLiteral("123.456"));
}
