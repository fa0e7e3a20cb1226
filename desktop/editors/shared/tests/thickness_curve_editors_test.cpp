// The thickness-curve editors: the constant fields' ranges, the owner told of changes, the
// reference-table grid's row rules and the ".THK" files it loads and saves.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/editors/shared/thickness_curve_editors.h"
#include "desktop/reporttypes/shared/thickness_equation.h"
#include "desktop/reporttypes/shared/value_formats.h"
#include "desktop/ui/edit_field.h"
#include "platform/desktop/dialog_template.h"

namespace {

// Shares an application that is already running; otherwise it creates one that lasts until the
// process ends.
QApplication& CurveApp() {
    static int argc = 1;
    static char name[] = "desktop_editors_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qApp ? qApp : new QApplication(argc, argv);
    return *app;
}

// An options editor standing in for the t-plot or BJH page that owns the curves.
struct SOwnerRecord {
    HalseyEquation record;
};
// SOwnerRecord is listed first among the bases because bases are built in that order: the record
// must exist before CMMIEditor receives its address, and it is destroyed after the editor part. As
// a plain member it would be built too late.
class COwnerEditor : private SOwnerRecord, public CMMIEditor {
public:
    COwnerEditor() : CMMIEditor(kTmplHalsey, nullptr, &record, nullptr, QString()) {}
    ~COwnerEditor() override { DestroyParts(); }
    // Counting the calls lets a test see that a curve form reported a change without needing a
    // real options page.
    void OnOptionsChanged() override { ++changes; }
    int changes = 0;
};

class ThicknessCurveEditors : public ::testing::Test {
protected:
    void SetUp() override {
        CurveApp();
        // The forms are built from registered templates, so this comes before any editor. Repeated
        // calls return at once.
        RegisterThicknessCurveTemplates();
    }
};

void FocusOnControl(QWidget* w) {
    QWidget* top = w->window();
    if (!top->isVisible()) top->show();
    top->activateWindow();
    (void)QTest::qWaitForWindowActive(top, 200);
    w->setFocus(Qt::OtherFocusReason);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Types the text into the field as a user does and moves on to the next field; true when the
// field took it.
bool TypeInto(CMMField* field, CMMField* next, const QString& text) {
    // A false result can also mean that one of the two controls is missing, not only that the text
    // was refused.
    auto* edit = qobject_cast<QLineEdit*>(field->GetControl());
    if (!edit || !next->GetControl()) return false;
    FocusOnControl(edit);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    // The text is taken when the focus leaves, so the next field must be a different one that can
    // hold the focus.
    FocusOnControl(next->GetControl());
    return field->GetCode() == kFieldValid;
}

TEST_F(ThicknessCurveEditors, HalseyConstantRangesAndTheOwnerHearsOfChanges) {
    // Declared before the editor, which keeps a bare pointer to it, so the owner is destroyed
    // last.
    COwnerEditor owner;
    HalseyEquation halsey;
    HalseyEditor editor(halsey, nullptr, nullptr, QString(), &owner);
    CMMField* a = editor.ParamField(11261);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->GetControl(), nullptr);
    CMMField* factor = editor.ParamField(11260);
    ASSERT_NE(factor, nullptr);
    EXPECT_TRUE(TypeInto(a, factor, "-50"));
    // The field writes straight into the caller's record; there is no separate apply step.
    EXPECT_EQ(halsey.m_param0, -50.0);
    EXPECT_GE(owner.changes, 1);
    // The accepted range is -100 to -0.01. -0.001 is nearer to zero, which makes it the larger
    // number, so it fails the upper limit.
    EXPECT_FALSE(TypeInto(a, factor, "-0.001")) << "above the largest constant A, -0.01";
    // The formula line names the relative-pressure unit.
    QWidget* formula = FindControl(editor.GetWnd(), 11263);
    ASSERT_NE(formula, nullptr);
    auto* label = qobject_cast<QLabel*>(formula);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().contains(DPressureRel::Formatter().GetUnitsText().ToQString()))
        << label->text().toStdString();
}

TEST_F(ThicknessCurveEditors, EveryEquationFormBindsItsThreeConstants) {
    struct {
        // Each equation has its own editor class, so a small factory per case lets one loop drive
        // them all.
        std::function<std::unique_ptr<EquationEditor>(Equation&)> make;
        Equation* record;
        // Control numbers in the order of m_param0, m_param1 and m_param2, which differs from
        // their numerical order in some forms.
        unsigned controls[3];
    } cases[] = {
        {[](Equation& e) {
             return std::make_unique<HarkinsEditor>(e, nullptr, nullptr, QString(), nullptr);
         },
         new HarkinsEquation,
         {11270, 11272, 11271}},
        {[](Equation& e) {
             return std::make_unique<KrukJaroniecSayariEditor>(e, nullptr, nullptr, QString(),
                                                               nullptr);
         },
         new KrukJaroniecSayariEquation,
         {11270, 11272, 11271}},
        {[](Equation& e) {
             return std::make_unique<CarbonEditor>(e, nullptr, nullptr, QString(), nullptr);
         },
         new CCarbonEquation,
         {11202, 11201, 11200}},
        {[](Equation& e) {
             return std::make_unique<BroekhoffEditor>(e, nullptr, nullptr, QString(), nullptr);
         },
         new BroekhoffDeBoerEquation,
         {100, 101, 102}},
    };
    for (auto& c : cases) {
        // Takes over the case's raw record. It is declared before the editor, so the editor goes
        // first and never refers to a deleted record.
        std::unique_ptr<Equation> record(c.record);
        auto editor = c.make(*record);
        double* params[] = {&record->m_param0, &record->m_param1, &record->m_param2};
        for (int i = 0; i < 3; ++i) {
            CMMField* f = editor->ParamField(c.controls[i]);
            ASSERT_NE(f, nullptr) << c.controls[i];
            auto* edit = qobject_cast<QLineEdit*>(f->GetControl());
            ASSERT_NE(edit, nullptr);
            // The field shows the record's constant.
            EXPECT_NEAR(edit->text().toDouble(), *params[i], 1e-4) << record->m_type << " " << i;
        }
    }
}

TEST_F(ThicknessCurveEditors, ReferenceGridRowRules) {
    UserDefinedEquation table;
    COwnerEditor owner;
    // Building the form loads the grid, and that is what puts the first point into the empty
    // table.
    CTCurveFileEditor editor(table, nullptr, "Reference", nullptr, QString(), &owner);
    CTCurveTable* grid = editor.Grid();
    ASSERT_NE(grid, nullptr);
    // An empty table shows the starting point.
    ASSERT_EQ(table.GetPointCount(), 1u);
    EXPECT_EQ(table.m_referencePressures[0], 1e-9);
    EXPECT_EQ(table.m_referenceThicknesses[0], 0.001);
    EXPECT_FALSE(grid->DeleteRow(0)) << "the last row stays";
    // A row can be inserted only above a point that exceeds the starting values in both columns;
    // this one equals them.
    EXPECT_FALSE(grid->InsertRow(0)) << "nothing lies below the starting point";

    table.ClearPoints();
    table.AppendPoint(0.1, 3);
    // The points were changed directly in the record, so the grid has to be told to rebuild its
    // rows.
    grid->LoadRows();
    ASSERT_TRUE(grid->AppendRow());
    EXPECT_DOUBLE_EQ(table.m_referencePressures[1], 0.2) << "twice the single point";
    EXPECT_DOUBLE_EQ(table.m_referenceThicknesses[1], 6);
    // Changing the last thickness from 6 to 4 makes the next step differ from doubling: 2 x 4 - 3
    // = 5, while the pressure goes on to 2 x 0.2 - 0.1 = 0.3.
    table.SetPointThickness(4, 1);
    ASSERT_TRUE(grid->AppendRow());
    EXPECT_DOUBLE_EQ(table.m_referencePressures[2], 0.3) << "2 x last - previous";
    EXPECT_DOUBLE_EQ(table.m_referenceThicknesses[2], 5);
    ASSERT_TRUE(grid->InsertRow(0));
    // With no row above, the new point is halfway to the starting point: (0.1 + 1e-9) / 2 for the
    // pressure and (3 + 0.001) / 2 = 1.5005 for the thickness.
    EXPECT_DOUBLE_EQ(table.m_referencePressures[0], 0.05 + 5e-10);
    EXPECT_DOUBLE_EQ(table.m_referenceThicknesses[0], 1.5005);
    EXPECT_EQ(grid->DataRowCount(), 4);
    // Two appended rows and one inserted row each notify the owner.
    EXPECT_GE(owner.changes, 3);
    // Each data row carries its own number, the first one 1.
    CGridCtrl* cells = grid->Grid();
    ASSERT_NE(cells, nullptr);
    ASSERT_GT(cells->GetFixedColumnCount(), 0);
    // The grid's row 0 is its heading, so data row 0 sits in grid row 1 and shows the number 1.
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(cells->GetItemText(row + 1, 0).trimmed(), QString::number(row + 1)) << row;

    // Pressures rise from row to row: row 2 (0.2) must lie between 0.1 and 0.3.
    EXPECT_TRUE(grid->ValidateCellText(2, 0, "0.25"));
    EXPECT_FALSE(grid->ValidateCellText(2, 0, "0.35"));
    // Equal to the row above is refused too: between two neighbours the limits are strict.
    EXPECT_FALSE(grid->ValidateCellText(2, 0, "0.1"));
    // Validation leaves the table as it was; this call is what stores the value.
    grid->OnCellChanged(2, 0, "0.25");
    EXPECT_EQ(table.m_referencePressures[2], 0.25);

    // Clearing never leaves the grid empty: the reload adds the starting point again.
    grid->Clear();
    EXPECT_EQ(table.GetPointCount(), 1u);
    EXPECT_EQ(grid->DataRowCount(), 1);
    EXPECT_EQ(table.m_referencePressures[0], 1e-9);
}

TEST_F(ThicknessCurveEditors, ReferenceFileKeepsOnlyUsableLines) {
    // Two of the six lines survive. 1.2 is not below 1, "abc" is no number, 0.3 has no thickness
    // beside it and 120 is not below the largest thickness. Comma, space and tab all separate, and
    // the carriage return after 3.5 does no harm.
    const auto points = ParseThicknessTable("0.1,3.5\r\n0.2 4.1\n1.2 5\nabc def\n0.3\n0.4\t120\n");
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].pressure, 0.1);
    EXPECT_EQ(points[0].thickness, 3.5);
    EXPECT_EQ(points[1].pressure, 0.2);
    EXPECT_EQ(points[1].thickness, 4.1);
    // The file is in the stored units whatever the display shows: angstrom, not nanometres.
    ASSERT_EQ(DThickness::Formatter().GetUnitsText(), CStr(u"nm"));
    // A line longer than 999 characters ends the reading.
    const std::string longLine = "0.5 6" + std::string(1200, ' ') + "\n0.6 7\n";
    EXPECT_EQ(ParseThicknessTable(longLine).size(), 1u);
}

// A written table reads back to the same values: a pressure just below 1 stays below it (at six
// significant digits it was written "1" and dropped) and no value loses digits.
TEST_F(ThicknessCurveEditors, AWrittenReferenceFileReadsBackTheSameValues) {
    UserDefinedEquation table;
    const std::vector<std::pair<double, double>> points = {
        {1e-9, 0.001}, {0.123456789012, 3.4567890123}, {0.5, 7.25}, {0.9999996, 45.000000001}};
    for (const auto& [p, t] : points) table.AppendPoint(p, t);
    const std::vector<SThicknessPoint> back = ParseThicknessTable(FormatThicknessTable(table));
    ASSERT_EQ(back.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        // Exact equality is intended: the writer promises the same double, not a near one.
        EXPECT_EQ(back[i].pressure, points[i].first) << i;
        EXPECT_EQ(back[i].thickness, points[i].second) << i;
    }
}

TEST_F(ThicknessCurveEditors, ReferenceFileWrittenAndLoadedThroughTheButtons) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UserDefinedEquation table;
    // The table already has points, so opening the form adds no starting row and the saved text
    // matches the one checked here.
    table.AppendPoint(1e-9, 0.001);
    table.AppendPoint(0.5, 7.25);
    EXPECT_EQ(FormatThicknessTable(table), "1e-09\t0.001\r\n0.5\t7.25\r\n");

    const QString path = dir.filePath("silica.THK");
    CTCurveFileEditor editor(table, nullptr, "Reference", nullptr, QString(), nullptr);
    // The chooser is shared by the whole process, so the original is kept and put back once both
    // buttons have been exercised.
    auto saved = CTCurveTable::Chooser();
    CTCurveTable::Chooser() = [&](const QString&, bool) { return path; };
    editor.Grid()->SaveToFile();
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().toStdString(), "1e-09\t0.001\r\n0.5\t7.25\r\n");

    QFile other(dir.filePath("other.THK"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("0.1 3.5\n0.2 4.1\n");
    // Closing flushes the text to disk before the grid opens the same file.
    other.close();
    CTCurveTable::Chooser() = [&](const QString&, bool) { return other.fileName(); };
    editor.Grid()->LoadFromFile();
    CTCurveTable::Chooser() = saved;
    EXPECT_EQ(table.m_referencePressures, (std::vector<double>{0.1, 0.2}));
    EXPECT_EQ(editor.Grid()->DataRowCount(), 2);
    // The table's text becomes the end of the path, at most 54 characters, so the full name must
    // end with it.
    EXPECT_TRUE(other.fileName().endsWith(table.GetFormulaText().ToQString()));
    EXPECT_LE(table.GetFormulaText().GetLength(), 54);
}

TEST_F(ThicknessCurveEditors, AnUnreadableFileWarnsAndChangesNothing) {
    UserDefinedEquation table;
    table.AppendPoint(0.1, 3);
    table.AppendPoint(0.2, 4);
    CTCurveFileEditor editor(table, nullptr, "Reference", nullptr, QString(), nullptr);
    // The warning reaches the user through the application log, opened in a scratch folder.
    QTemporaryDir logDir;
    auto sink = std::make_shared<CScriptedMessageSink>();
    const CStr oldProgram = GetProgramFilePath();
    // The log is closed before the program path changes, so that OpenLog starts a new one in the
    // scratch folder.
    CLogger::Instance().Shutdown();
    SetProgramFilePath(CStr::FromQString(logDir.filePath(QStringLiteral("6573"))));
    SetMessageSink(sink);
    ASSERT_TRUE(CLogMessage::OpenLog());
    EXPECT_FALSE(editor.Grid()->LoadFromPath("/no/such/folder/x.THK"));
    // Closed again while the scratch folder still exists, and before the sink and the path are put
    // back.
    CLogger::Instance().Shutdown();
    SetMessageSink(nullptr);
    SetProgramFilePath(oldProgram);
    EXPECT_EQ(table.GetPointCount(), 2u);
    // One failed load gives exactly one message, and it names the file.
    ASSERT_EQ(sink->m_asked.size(), 1u);
    EXPECT_NE(sink->m_asked[0].text.ToUtf8().find("/no/such/folder/x.THK"), std::string::npos);
}

}  // namespace
