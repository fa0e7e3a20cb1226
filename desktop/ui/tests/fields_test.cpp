// Fields on real controls: event server, edit and numeric fields, check boxes, radio groups,
// minimum/maximum pairs and the OK/Cancel protocol of form dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/event_server.h"
#include "desktop/ui/form_dialog.h"
#include "desktop/ui/grid_field.h"
#include "desktop/ui/sub_editor.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"
#include "test_support.h"

namespace {

// The radio identifiers must stay consecutive. A radio group is given just its first and last
// identifier, tests loop from kRadio1 to kRadio4, and the stored choice is the offset from the
// first: 1004 stores 3.
enum {
    kTmpl = 9100,
    kNum = 101,
    kLabel = 102,
    kUnits = 103,
    kTextEd = 104,
    kNum2 = 105,
    kCheck = 106,
    kDep = 107,
    kDep2 = 108,
    kOther = 110,
    kRadio1 = 1001,
    kRadio4 = 1004,
};

// A pressure type of the tests' own (mmHg inside, kPa offered), chosen through core's units.
const CUnitsType& TestPressure() {
    // A row starts with the unit number that SetUnit takes, 34 for mmHg and 32 for kPa, followed
    // by its text identifiers and the factor from the inner unit. 760 mmHg times 0.133322368 is
    // 101.325 kPa. The kEndOfUnitTable row closes the table.
    static const SUnitConversion rows[] = {{34, 64001, 64001, 1.0, 0.0},
                                           {32, 64002, 64002, 0.133322368, 0.0},
                                           {kEndOfUnitTable, 0, 0, 1.0, 0.0}};
    // Runs once, on the first call, so the unit names are in the string table before the type is
    // handed to a caller. The type is not deleted, which keeps the returned reference good for the
    // whole run.
    static const CUnitsType* type = [] {
        StringTable::Set(64001, CStr::FromUtf8("mmHg"));
        StringTable::Set(64002, CStr::FromUtf8("kPa"));
        return new CUnitsType(901, rows, CStr::FromUtf8("TestPressure"), true, false);
    }();
    return *type;
}

// A type that follows the test pressure's choice.
const CUnitsType& TestDerivedPressure() {
    // Uses the text identifiers 64001 and 64002 again without setting their texts. Those come from
    // TestPressure(), which SetUp calls before the test body runs.
    static const SUnitConversion rows[] = {{34, 64001, 64001, 1.0, 0.0},
                                           {32, 64002, 64002, 0.133322368, 0.0},
                                           {kEndOfUnitTable, 0, 0, 1.0, 0.0}};
    static const CUnitsType* type =
        new CUnitsType(902, rows, CStr::FromUtf8("TestDerivedPressure"), true, false);
    return *type;
}

// The title carries %s for the dialog's title argument, and the ampersand in "&Pressure" is a
// mnemonic that error messages are expected to drop. The literal radio identifiers 1001 to 1004
// must match kRadio1 to kRadio4.
void RegisterTestTemplate() {
    RegisterDialogTemplate({kTmpl,
                            0,
                            "Test %s",
                            {{kLabel, ECtlKind::Static, 0, "&Pressure", 0, 0},
                             {kNum, ECtlKind::Edit, 0, "", 0, 1},
                             {kUnits, ECtlKind::Static, 0, "", 0, 2},
                             {kTextEd, ECtlKind::Edit, 0, "", 1, 1},
                             {kNum2, ECtlKind::Edit, 0, "", 2, 1},
                             {kCheck, ECtlKind::Check, 0, "Check", 3, 0},
                             {kDep, ECtlKind::Edit, 0, "", 3, 1},
                             {kDep2, ECtlKind::Edit, 0, "", 3, 2},
                             {1001, ECtlKind::Radio, 0, "A", 4, 0},
                             {1002, ECtlKind::Radio, 0, "B", 4, 1},
                             {1003, ECtlKind::Radio, 0, "C", 4, 2},
                             {1004, ECtlKind::Radio, 0, "D", 4, 3},
                             {kOther, ECtlKind::Button, 0, "Other", 5, 0},
                             {IDOK, ECtlKind::DefButton, 0, "OK", 6, 0},
                             {IDCANCEL, ECtlKind::Button, 0, "Cancel", 6, 1}}});
}

// A modeless test dialog that reports when it is gone (it deletes itself then).
class CTestDlg : public CMMFormDialog, public CMMFormDialog::IObserver {
public:
    // The dialog observes itself, which is how OnDialogGone gets to set the flag.
    explicit CTestDlg(unsigned tmpl = kTmpl) : CMMFormDialog(nullptr, tmpl) { AddObserver(this); }
    void OnDialogGone(CMMFormDialog*) override { *goneFlag = true; }
    bool Open() { return CreateModeless(nullptr); }
    QWidget* Ctl(int id) { return FindControl(GetWnd(), id); }
    QLineEdit* Edit(int id) { return qobject_cast<QLineEdit*>(Ctl(id)); }
    // Held through a shared pointer because the dialog deletes itself on closing: a copy taken
    // while it is open can still be read afterwards, a plain member could not.
    std::shared_ptr<bool> goneFlag = std::make_shared<bool>(false);
};

// Closes a still open test dialog at the end of a test.
struct CDlgGuard {
    CTestDlg* dlg;
    std::shared_ptr<bool> gone;
    // The flag is copied while the dialog is certainly alive; later it is the one thing that may
    // be looked at without knowing whether the dialog still exists.
    explicit CDlgGuard(CTestDlg* d) : dlg(d), gone(d->goneFlag) {}
    ~CDlgGuard() {
        // Once the flag is set dlg points at a deleted object, so the flag has to be tested before
        // the pointer is used.
        if (!*gone) dlg->OnCancel();
        Pump();
    }
};

// A test dialog with one numeric field (0..100, two decimals) bound to `value`, added first;
// further fields and subscriptions go in before Open(). The value outlives the dialog.
struct CNumericDlg {
    // Sets up the dialog, the guard and the field but opens nothing, so a test can still add
    // fields, subscribe or switch on live updates before the controls exist.
    explicit CNumericDlg(double initial)
        : value(initial),
          dlg(new CTestDlg()),
          guard(dlg),
          num(new CMMNumericEditField<double>(kNum, &value, 0, 0, {10, 2, 0}, 0, 100)) {
        dlg->AddField(num);
    }
    bool Open() {
        if (!dlg->Open()) return false;
        // The line edit can be looked up only after opening; until then edit stays null.
        edit = dlg->Edit(kNum);
        return true;
    }
    // The order of these members matters. Members are destroyed in reverse, so guard cancels a
    // dialog that is still open while value exists and can take back its old number. Moving value
    // below guard would let Cancel write into a dead variable. The field also needs value and dlg
    // to be initialised before it.
    double value;
    CTestDlg* dlg;
    CDlgGuard guard;
    CMMNumericEditField<double>* num;
    QLineEdit* edit = nullptr;
};

class FieldsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        QLocale::setDefault(QLocale::c());  // the texts below carry no digit grouping
        RegisterTestTemplate();
        // The expected texts, such as 760.00 and mmHg, assume that the test pressure is shown in
        // unit 34.
        CBaseUnits::Instance().SetDefaultUnit(TestPressure(), 34);
    }
    CScopedSink sink;
};

// Presses a button through Qt's click(), which does nothing on a disabled button and does not move
// the keyboard focus. Tests that want a field to commit by losing focus therefore call FocusOn
// instead. The widget must be a button, since the cast yields null for anything else.
void Click(QWidget* w) {
    qobject_cast<QAbstractButton*>(w)->click();
}

// Logs the tag and hands back the result, so a handler fits in one expression. The default of 0
// lets the event travel on to older subscriptions; a non-zero result stops it there.
int Record(std::vector<int>& log, int tag, int result = 0) {
    log.push_back(tag);
    return result;
}

}  // namespace

TEST_F(FieldsTest, EventServerMatchingAndOrder) {
    CEventServer s;
    std::vector<int> log;
    int owner = 0;
    // The thousands tell which subscription answered and the rest is the identifier it saw. This
    // one has no range and so hears each identifier; firing 105 logs 2105 and then 1105, the newer
    // subscription first.
    s.Subscribe(kEvClicked, &owner, [&](zEvent* e) { return Record(log, 1000 + e->id); });
    s.Subscribe(
        kEvClicked, &owner, [&](zEvent* e) { return Record(log, 2000 + e->id); }, 100, 110);
    // Logs the param and not the id, so that the case of id 0 can show the high bound: it arrives
    // as 9 and is logged as 3009. For id 5 the param is the fired 0, which gives 3000.
    s.Subscribe(
        kEvClicked, &owner, [&](zEvent* e) { return Record(log, 3000 + e->param); }, 5, 9);

    struct Case {
        int id;
        std::vector<int> expect;
    };
    const Case cases[] = {
        {100, {2100, 1100}},      // low identifier itself
        {105, {2105, 1105}},      // inside (low, high]
        {110, {2110, 1110}},      // high identifier
        {111, {1111}},            // above the range
        {5, {3000, 1005}},        // low identifier of the third subscription
        {0, {3009, 2100, 1000}},  // id 0: each sees its own low as id and high as param
    };
    for (const Case& c : cases) {
        log.clear();
        s.FireEvent(nullptr, kEvClicked, c.id, 0);
        EXPECT_EQ(log, c.expect) << "fired id " << c.id;
    }

    // A handler answering non-zero hides the event from older subscriptions.
    s.Subscribe(kEvClicked, &owner, [&](zEvent*) { return Record(log, 9, 7); });
    log.clear();
    // The newest handler logs 9 and answers 7. FireEvent passes that 7 back, and neither 2105 nor
    // 1105 appears in the log.
    EXPECT_EQ(s.FireEvent(nullptr, kEvClicked, 105), 7);
    EXPECT_EQ(log, std::vector<int>{9});

    // A server switched off calls no handler and answers 0, the same answer as when nobody
    // objects.
    s.m_eventsEnabled = false;
    log.clear();
    EXPECT_EQ(s.FireEvent(nullptr, kEvClicked, 105), 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(FieldsTest, UnsubscribeCode11KeepsOtherIdentifiers) {
    CEventServer s;
    int owner = 0, other = 0;
    std::vector<int> log;
    s.Subscribe(
        kEvFrameClose, &owner, [&](zEvent* e) { return Record(log, e->id); }, kFrameClosing);
    s.Subscribe(
        kEvFrameClose, &owner, [&](zEvent* e) { return Record(log, 100 + e->id); },
        kFrameDestroyed);
    s.Subscribe(
        kEvFrameClose, &other, [&](zEvent* e) { return Record(log, 200 + e->id); }, kFrameClosing);
    s.Subscribe(kEvClicked, &owner, [&](zEvent*) { return Record(log, 1); });
    // Subscriptions are removed by owner, event and identifier together. The owner's
    // kFrameDestroyed handler and the other owner's kFrameClosing handler must both survive, which
    // the log shows as 102 and 216.
    s.Unsubscribe(&owner, kEvFrameClose, kFrameClosing);
    s.FireEvent(nullptr, kEvFrameClose, kFrameClosing);
    s.FireEvent(nullptr, kEvFrameClose, kFrameDestroyed);
    EXPECT_EQ(log, (std::vector<int>{216, 102}));
    // Without an identifier the owner's click subscription goes as well, so firing id 3 reaches
    // nobody.
    s.Unsubscribe(&owner, kEvClicked);
    log.clear();
    s.FireEvent(nullptr, kEvClicked, 3);
    EXPECT_TRUE(log.empty());
}

TEST_F(FieldsTest, PendingStatesBeforeAttachAndCommitGuard) {
    auto* dlg = new CTestDlg();
    CDlgGuard guard(dlg);
    QString s;
    auto* ed = new CMMTextEditField(kTextEd, &s, 20);
    // No control exists yet. The field has to remember both states, answer from them at once, and
    // apply them to the control when the dialog opens.
    ed->Hide();
    ed->Disable();
    EXPECT_FALSE(ed->IsVisible());
    EXPECT_FALSE(ed->IsEnabled());
    dlg->AddField(ed);
    ASSERT_TRUE(dlg->Open());
    EXPECT_TRUE(dlg->Ctl(kTextEd)->isHidden());
    EXPECT_FALSE(dlg->Ctl(kTextEd)->isEnabled());

    ed->SetModified(true);
    ed->SetReadOnlyFlag(false);
    // Commit must answer false here and leave the modified mark standing, so that a refused change
    // is not mistaken for one that was taken.
    EXPECT_FALSE(ed->Commit());
    EXPECT_TRUE(ed->IsModified());

    ed->LoadErrorText(6);
    const QString six = ed->GetMessage();
    // Code 99 has no text of its own. The message loaded for code 6 must stay, rather than being
    // blanked.
    ed->LoadErrorText(99);
    EXPECT_EQ(ed->GetMessage(), six);
    EXPECT_EQ(six, UiText(1700));
}

TEST_F(FieldsTest, FieldWithMissingControlStaysUnattached) {
    auto* dlg = new CTestDlg();
    CDlgGuard guard(dlg);
    QString s = "kept";
    // The template has no control 4444. The dialog must open all the same, the field keeps a null
    // control, and its text is answered from the bound string.
    auto* ghost = new CMMTextEditField(4444, &s, 20);
    dlg->AddField(ghost);
    ASSERT_TRUE(dlg->Open());
    EXPECT_EQ(ghost->GetControl(), nullptr);
    EXPECT_EQ(ghost->GetText(), "kept");
}

// Typing into a real numeric field with a range of 0 to 100: what the control shows, the code
// and whether the value reached the variable once the focus left.
TEST_F(FieldsTest, NumericFieldTypingTable) {
    struct Case {
        const char* typed;
        const char* shown;
        int code;
        double stored;
    };
    const Case cases[] = {
        {"100", "100", 0, 100.0},
        {"100.0001", "100.0001", kFieldRange, 50.0},
        {"-1", "-1", kFieldRange, 50.0},
        {"", "", kFieldMissing, 50.0},
        {"4a2", "42", 0, 42.0},             // the letter never reaches the control
        {"1e3", "1e3", kFieldRange, 50.0},  // the number set allows an exponent: 1000
        {"+7", "+7", 0, 7.0},
        {"--5", "--5", kFieldRange, 50.0},
    };
    for (const Case& c : cases) {
        auto* dlg = new CTestDlg();
        CDlgGuard guard(dlg);
        // 50 is none of the typed numbers, so finding it afterwards proves that the typed text was
        // not written.
        double value = 50.0;
        auto* num =
            new CMMNumericEditField<double>(kNum, &value, kLabel, kUnits, {10, 4, 0}, 0, 100);
        dlg->AddField(num);
        ASSERT_TRUE(dlg->Open());
        QLineEdit* e = dlg->Edit(kNum);
        // The line needs the focus first, because it is the later loss of focus that makes the
        // field commit.
        FocusOn(e);
        e->selectAll();
        if (*c.typed)
            QTest::keyClicks(e, c.typed);  // the first character replaces the selection
        else
            QTest::keyClick(e, Qt::Key_Backspace);
        EXPECT_EQ(e->text(), c.shown) << c.typed;
        FocusOn(dlg->Ctl(kOther));
        EXPECT_EQ(num->GetCode(), c.code) << c.typed;
        EXPECT_DOUBLE_EQ(value, c.stored) << c.typed;
        // The bounds appear with the field's own four decimals, 0.0000 and 100.0000, because the
        // format is {10, 4, 0}.
        if (c.code == kFieldRange) {
            // Named by its label: the status bar shows it while another field may be red.
            EXPECT_EQ(num->GetMessage(),
                      UiFormat(CMMEditField::kFieldMessageText,
                               {"Pressure", UiFormat(1703, {"0.0000", "100.0000"})}))
                << c.typed;
        }
        // Red must go with a non-zero code in both directions: an accepted value may not stay red,
        // and a refused one may not look normal.
        EXPECT_EQ(num->StateColour() == QColor(255, 0, 0), c.code != 0) << c.typed;
    }
}

TEST_F(FieldsTest, NumericFieldPasteAndDeleteMarkRejectedCharacters) {
    CNumericDlg t(1);
    ASSERT_TRUE(t.Open());
    auto* dlg = t.dlg;
    auto* num = t.num;
    double& value = t.value;
    QLineEdit* e = t.edit;
    FocusOn(e);
    e->selectAll();
    // A paste does not go through the per-key filter that drops the letter in "4a2", so the bad
    // character lands in the line and has to be reported by a code instead.
    QApplication::clipboard()->setText("12x");
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e->text(), "12x");  // pasted in any case
    EXPECT_EQ(num->GetCode(), kFieldRejectedChar);
    // Backspace at position 3 removes the x and leaves "12"; Delete at position 0 then removes the
    // 1 and leaves "2". The code returns to 0 because the remaining characters are looked at
    // again.
    e->setCursorPosition(3);
    QTest::keyClick(e, Qt::Key_Backspace);
    e->setCursorPosition(0);
    QTest::keyClick(e, Qt::Key_Delete);  // deleting re-checks the characters
    EXPECT_EQ(e->text(), "2");
    EXPECT_EQ(num->GetCode(), 0);
    FocusOn(dlg->Ctl(kOther));
    EXPECT_DOUBLE_EQ(value, 2.0);
}

TEST_F(FieldsTest, NumericFieldFollowsUnitChangesAndRangeInDisplayedUnits) {
    TFormatter<double> fmt(0, 1000, 0, FixedFormat(10, 2), FixedFormat(0, 2),
                           CUnitsTypeList::CUnitsTypeListOf(TestPressure()));
    TFormattedNumeric<double> pressure(fmt);  // outlives the dialog, which may restore it
    pressure.SetValue(760);                   // mmHg inside
    auto* dlg = new CTestDlg();
    CDlgGuard guard(dlg);
    // The field is given neither format nor range. Both come from the formatter of the bound
    // value, and so does the unit it displays.
    auto* num = new CMMNumericEditField<double>(kNum, &pressure, kLabel, kUnits);
    dlg->AddField(num);
    ASSERT_TRUE(dlg->Open());
    QLineEdit* e = dlg->Edit(kNum);
    EXPECT_EQ(e->text(), "760.00");
    EXPECT_EQ(GetWindowText(dlg->Ctl(kUnits)), "mmHg");

    CBaseUnits::Instance().SetUnit(TestPressure(), 32);
    EXPECT_EQ(e->text(), "101.325");  // a unit about 7 times smaller shows one decimal more
    EXPECT_EQ(GetWindowText(dlg->Ctl(kUnits)), "kPa");
    // The bounds in the message are converted as well: 1000 mmHg times 0.133322368 gives 133.322
    // kPa.
    EXPECT_EQ(num->GetMessage(), UiFormat(CMMEditField::kFieldMessageText,
                                          {"Pressure", UiFormat(1707, {"0.000", "133.322"})}));

    FocusOn(e);
    e->selectAll();
    // 140 kPa is about 1050 mmHg. Compared without conversion it would pass as being below 1000,
    // so this catches a range check made in the wrong unit.
    QTest::keyClicks(e, "140");  // above 1000 mmHg in kPa
    EXPECT_EQ(num->GetCode(), kFieldRange);
    e->selectAll();
    QTest::keyClicks(e, "50");
    EXPECT_EQ(num->GetCode(), 0);
    FocusOn(dlg->Ctl(kOther));
    // The variable stays in mmHg whatever is displayed: 50 kPa is stored as about 375.031, which
    // is why the line reads 375.03 after switching back.
    EXPECT_NEAR(pressure.GetValue(), 50 / 0.133322368, 1e-9);
    CBaseUnits::Instance().SetUnit(TestPressure(), 34);
    EXPECT_EQ(e->text(), "375.03");
}

// A field whose type follows another type is re-shown when the user changes the other type,
// although core's notice names only that one.
TEST_F(FieldsTest, NumericFieldOfAFollowingTypeFollowsItsBaseType) {
    // Ties the derived type to its base. The test then changes the unit of the base alone, and the
    // field, which knows just the derived type, must still show 101.325 kPa.
    CBaseUnits::Instance().AddDerivedType(TestDerivedPressure(), TestPressure());
    TFormatter<double> fmt(0, 1000, 0, FixedFormat(10, 2), FixedFormat(0, 2),
                           CUnitsTypeList::CUnitsTypeListOf(TestDerivedPressure()));
    TFormattedNumeric<double> pressure(fmt);
    pressure.SetValue(760);
    auto* dlg = new CTestDlg();
    CDlgGuard guard(dlg);
    auto* num = new CMMNumericEditField<double>(kNum, &pressure, kLabel, kUnits);
    dlg->AddField(num);
    ASSERT_TRUE(dlg->Open());
    QLineEdit* e = dlg->Edit(kNum);
    EXPECT_EQ(e->text(), "760.00");
    CBaseUnits::Instance().SetUnit(TestPressure(), 32);
    EXPECT_EQ(e->text(), "101.325");
    EXPECT_EQ(GetWindowText(dlg->Ctl(kUnits)), "kPa");
    CBaseUnits::Instance().SetUnit(TestPressure(), 34);
    EXPECT_EQ(e->text(), "760.00");
}

// Fields and grid cells show a value as core's formatter writes it: decimals that follow the
// chosen unit, significant digits and automatic notation.
struct SShownCase {
    // The table holds bare pointers, so the formatters must outlive it.
    const TFormatter<double>* fmt;
    int16_t unit;  // of GasPressure_T
    double value;
    const char* shown;
};

std::vector<SShownCase> ShownCases() {
    // Static, because the returned cases keep pointers to these two formatters after the function
    // has ended.
    static const TFormatter<double> significant(0, 1e9, 0, {10, 4, SNumberFormat::kSignificant},
                                                {10, 4, SNumberFormat::kSignificant});
    // The automatic format changes notation by size. 5 lies between 0.001 and 1000 and gets three
    // fixed decimals, 5.000; 12345 and 0.0001 lie outside and become 1.23e+04 and 1.00e-04, with
    // two decimals.
    static const TFormatter<double> automatic(0, 1e9, 0,
                                              {10, 3, SNumberFormat::kAutomatic, 1000, 0.001, 2},
                                              {10, 3, SNumberFormat::kAutomatic, 1000, 0.001, 2});
    const TFormatter<double>* abs = &DPressureAbs::Formatter();
    // Decimals move with the unit. DPressure2 shows 760.00 in mmHg, 101.325 in kPa and five
    // decimals in units 35 and 36; DPressure0 goes from 760 to 101.3.
    const TFormatter<double>* p2 = &DPressure2::Formatter();
    const TFormatter<double>* p0 = &DPressure0::Formatter();
    return {
        {abs, 34, 760, "760.000000"},
        {abs, 32, 760, "101.3250240"},
        {p2, 34, 760, "760.00"},
        {p2, 32, 760, "101.325"},
        {p2, 35, 760, "1.00000"},
        {p2, 36, 760, "1.01325"},
        {p0, 32, 760, "101.3"},
        {p0, 34, 760, "760"},
        {&significant, 34, 12.3456, "12.35"},
        {&significant, 34, 0.5, "0.5"},
        {&significant, 34, 12345.6, "1.235e+04"},
        {&automatic, 34, 5, "5.000"},
        {&automatic, 34, 12345, "1.23e+04"},
        {&automatic, 34, 0.0001, "1.00e-04"},
    };
}

TEST_F(FieldsTest, NumericFieldAndGridCellShowTheCoreFormattersText) {
    for (const SShownCase& c : ShownCases()) {
        // The unit is chosen before the field and the cell are made, so both start out in it. The
        // last two formatters name no unit type, and their cases simply use 34.
        CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), c.unit);
        const QString where = QString("%1 in unit %2").arg(c.value).arg(c.unit);

        TFormattedNumeric<double> number(*c.fmt);
        number.SetValue(c.value);
        auto* dlg = new CTestDlg();
        CDlgGuard guard(dlg);
        dlg->AddField(new CMMNumericEditField<double>(kNum, &number));
        ASSERT_TRUE(dlg->Open());
        EXPECT_EQ(dlg->Edit(kNum)->text(), c.shown) << qPrintable(where);

        CMMNumericGridCell<double> cell;
        cell.SetFormatter(c.fmt);
        cell.value = c.value;
        cell.RefreshText();
        EXPECT_EQ(cell.text, c.shown) << qPrintable(where);
        // The shown text parses back to a value that shows the same.
        ASSERT_TRUE(cell.ValidateEdit(cell.text)) << qPrintable(where);
        // The number may lose digits on the way: 12.3456 is shown as 12.35, and parsing that text
        // cannot restore the rest. What has to hold is that the text does not change a second
        // time.
        cell.RefreshText();
        EXPECT_EQ(cell.text, c.shown) << qPrintable(where);
    }
    // The chosen unit is shared by the whole program, so it is put back to 34 for the tests that
    // run after this one.
    CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), 34);
}

// Unsigned whole-number fields and cells refuse both signs; signed ones take them.
TEST_F(FieldsTest, UnsignedInputRefusesSigns) {
    auto* dlg = new CTestDlg();
    CDlgGuard guard(dlg);
    uint16_t count = 7;
    int16_t offset = 7;
    auto* unsignedField = new CMMNumericEditField<uint16_t>(kNum, &count, 0, 0, {5, 0, 0}, 0, 1000);
    auto* signedField =
        new CMMNumericEditField<int16_t>(kNum2, &offset, 0, 0, {5, 0, 0}, -100, 100);
    dlg->AddField(unsignedField);
    dlg->AddField(signedField);
    ASSERT_TRUE(dlg->Open());
    for (const char* typed : {"-5", "+5"}) {
        QLineEdit* e = dlg->Edit(kNum);
        FocusOn(e);
        e->selectAll();
        // Emptying the line first makes the sign the very first character, the place where a
        // signed number would accept it.
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, typed);
        EXPECT_EQ(e->text(), "5") << typed;
    }
    // The refusal follows the number type and not the range. The double field of the typing table
    // also starts at 0, yet "-1" can be typed there and is then refused by its range.
    EXPECT_FALSE(unsignedField->IsValidChar(u'-'));
    EXPECT_FALSE(unsignedField->IsValidChar(u'+'));
    QLineEdit* e = dlg->Edit(kNum2);
    FocusOn(e);
    e->selectAll();
    QTest::keyClicks(e, "-5");
    EXPECT_EQ(e->text(), "-5");
    FocusOn(dlg->Ctl(kOther));
    EXPECT_EQ(offset, -5);
    // The first field committed its 5 when the focus moved to the second one.
    EXPECT_EQ(count, 5);

    TFormatter<uint16_t> whole(0, 100, 0, FixedFormat(5, 0), FixedFormat(5, 0));
    CMMNumericGridCell<uint16_t> cell;
    cell.SetFormatter(&whole);
    EXPECT_FALSE(cell.IsCharValid(u'-'));
    EXPECT_FALSE(cell.IsCharValid(u'+'));
    EXPECT_TRUE(cell.IsCharValid(u'5'));
    CMMNumericGridCell<int16_t> signedCell;
    // The same whole-number format in a signed type, with a range reaching below zero, has to let
    // the minus through.
    TFormatter<int16_t> signedWhole(-10, 10, 0, FixedFormat(5, 0), FixedFormat(5, 0));
    signedCell.SetFormatter(&signedWhole);
    EXPECT_TRUE(signedCell.IsCharValid(u'-'));
}

// A cell's in-place text limit is its display width in the chosen unit plus one; a format
// without a width sets no limit instead of a limit of one character.
TEST_F(FieldsTest, GridCellTextLimitFollowsTheChosenUnit) {
    CMMNumericGridCell<double> cell;
    cell.SetFormatter(&DPressureAbs::Formatter());
    EXPECT_EQ(cell.textLimit, 12);  // mmHg: width 11
    CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), 32);
    // The formatter is handed over again after the unit change, and the cell is expected to work
    // out its limit afresh from it.
    cell.SetFormatter(&DPressureAbs::Formatter());
    EXPECT_EQ(cell.textLimit, 13);  // kPa: width 12
    CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), 34);
    // Width 0 means that no width is given. Adding one to it would allow a single character, so
    // the limit has to stay 0, meaning none.
    TFormatter<double> noWidth(0, 10, 0, FixedFormat(0, 2), FixedFormat(0, 2));
    cell.SetFormatter(&noWidth);
    EXPECT_EQ(cell.textLimit, 0);
}

// A stored value just above the limit, which the range rule of formatted values snaps to the
// limit when millimetres of mercury are chosen, is kept as it is through opening, OK and Cancel.
TEST_F(FieldsTest, StoredValueNextToTheLimitIsNeverClampedByTheField) {
    const double stored = 1000.0000004;
    for (bool ok : {true, false}) {
        DPressureAbs pressure;
        CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), 32);
        // The value has to be set while kPa is chosen. In mmHg it is written as 1000.000000, the
        // same text as the limit, and would be snapped; kPa shows one decimal more and the excess
        // remains visible.
        ASSERT_EQ(pressure.SetValue(stored), stored);  // visibly outside in kPa: kept
        CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), 34);
        auto* dlg = new CTestDlg();
        CDlgGuard guard(dlg);
        auto* num = new CMMNumericEditField<double>(kNum, &pressure);
        dlg->AddField(num);
        ASSERT_TRUE(dlg->Open());
        EXPECT_EQ(dlg->Edit(kNum)->text(), "1000.000000");
        EXPECT_EQ(pressure.GetValue(), stored);  // opening never writes
        // Both ways of closing are tried because either could write: OK by committing the shown,
        // rounded text, Cancel by putting a value back through the snapping SetValue.
        if (ok)
            Click(dlg->OkField()->GetControl());
        else
            dlg->OnCancel();
        Pump();
        EXPECT_TRUE(*guard.gone);
        EXPECT_EQ(pressure.GetValue(), stored) << (ok ? "OK" : "Cancel");
    }
}

TEST_F(FieldsTest, NumericFieldStoredValueOutOfRangeIsShownNotWritten) {
    // 150 is above the upper bound of 100 before anything is typed. The field shows it and reports
    // the range code, and OK is off, so the number can neither be confirmed nor be silently
    // changed.
    CNumericDlg t(150);
    ASSERT_TRUE(t.Open());
    auto* dlg = t.dlg;
    auto* num = t.num;
    double& value = t.value;
    EXPECT_DOUBLE_EQ(value, 150.0);  // opening never writes
    EXPECT_EQ(num->GetCode(), kFieldRange);
    EXPECT_EQ(dlg->Edit(kNum)->text(), "150.00");
    EXPECT_FALSE(dlg->OkField()->IsEnabled());
}

TEST_F(FieldsTest, NumericFieldReformattedTextCommitsNothing) {
    CNumericDlg t(1.5);
    ASSERT_TRUE(t.Open());
    auto* dlg = t.dlg;
    auto* num = t.num;
    QLineEdit* e = t.edit;
    EXPECT_EQ(e->text(), "1.50");
    FocusOn(e);
    e->selectAll();
    // The text "1.5" differs from the shown "1.50" but means the same number. Commit succeeds and
    // clears the field's mark, yet it must not mark the dialog, because the comparison is made on
    // the value.
    QTest::keyClicks(e, "1.5");
    // Cleared just before Commit, so that a mark seen afterwards can come from Commit alone.
    dlg->SetModified(false);
    EXPECT_TRUE(num->Commit());
    EXPECT_FALSE(num->IsModified());
    EXPECT_FALSE(dlg->IsModified());  // nothing was written
}

TEST_F(FieldsTest, LiveUpdateWritesEveryValidKeystroke) {
    CNumericDlg t(0);
    auto* num = t.num;
    double& value = t.value;
    // With live updates the variable follows the typing: it is 4 after the first key and 42 after
    // the second, with no change of focus.
    num->SetLiveUpdate(true);
    std::vector<int> codes;
    int owner = 0;
    num->Subscribe(kEvTextChanged, &owner, [&](zEvent*) {
        codes.push_back(12);
        return 0;
    });
    num->Subscribe(kEvCommitted, &owner, [&](zEvent*) {
        codes.push_back(4);
        return 0;
    });
    ASSERT_TRUE(t.Open());
    QLineEdit* e = t.edit;
    FocusOn(e);
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    // Drops what emptying the line has logged, so that the two digits are looked at alone.
    codes.clear();
    QTest::keyClicks(e, "42");
    EXPECT_DOUBLE_EQ(value, 42.0);
    // 4 stands for kEvCommitted and 12 for kEvTextChanged. The commit comes first for both keys,
    // so a listener to the text change already finds the new value in the variable.
    EXPECT_EQ(codes, (std::vector<int>{4, 12, 4, 12}));
}

TEST_F(FieldsTest, NumericSetRangeOwnFormatterVersusSharedValue) {
    TFormatter<double> fmt(0, 100, 0, FixedFormat(10, 2), FixedFormat(10, 2));
    TFormattedNumeric<double> shared(fmt);
    shared.SetValue(80);
    CMMNumericEditField<double> onShared(kNum, &shared);
    // The formatter may serve other values, so a field bound to a formatted value keeps the
    // narrower range for itself. A field over a plain double has its own formatter and changes
    // that directly.
    onShared.SetRange(0, 50);
    EXPECT_TRUE(onShared.HasCustomRange());
    EXPECT_DOUBLE_EQ(fmt.GetMaximum(), 100.0);  // the shared formatter is untouched
    double own = 80;
    CMMNumericEditField<double> owning(kNum2, &own, 0, 0, {10, 2, 0}, 0, 100);
    owning.SetRange(0, 50);
    EXPECT_FALSE(owning.HasCustomRange());
    EXPECT_DOUBLE_EQ(owning.Formatter().GetMaximum(), 50.0);
    // SetRange checks the present value again: 80 was fine up to 100 and is out of range up to 50.
    // Neither field is in a dialog here, so this works without a control.
    EXPECT_EQ(owning.GetCode(), kFieldRange);
    owning.SetRange(60, 10);  // inverted: bounds kept
    EXPECT_DOUBLE_EQ(owning.Formatter().GetMaximum(), 50.0);
}

TEST_F(FieldsTest, RequiredTextEmptiedTwiceIsNeverCommittedEmpty) {
    auto* dlg = new CTestDlg();
    CDlgGuard guard(dlg);
    QString name = "abc";
    auto* ed = new CMMTextEditField(kTextEd, &name, 20, 0, 0, kInputFileName);  // required
    dlg->AddField(ed);
    ASSERT_TRUE(dlg->Open());
    QLineEdit* e = dlg->Edit(kTextEd);
    FocusOn(e);
    // The cursor goes behind "abc", so three backspaces remove c, b and a in turn.
    e->setCursorPosition(3);
    QTest::keyClick(e, Qt::Key_Backspace);  // "ab": modified
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClick(e, Qt::Key_Backspace);  // emptied: code 1
    EXPECT_EQ(ed->GetCode(), kFieldMissing);
    // Typing again after the first refusal is what makes the second emptying a separate case: the
    // code must be raised anew and not be left cleared by the x.
    QTest::keyClicks(e, "x");
    QTest::keyClick(e, Qt::Key_Backspace);  // emptied a second time
    EXPECT_EQ(ed->GetCode(), kFieldMissing);
    FocusOn(dlg->Ctl(kOther));
    EXPECT_EQ(ed->GetCode(), kFieldMissing);
    // Even the valid "ab" on the way was not taken, since the focus had not left the line at that
    // point.
    EXPECT_EQ(name, "abc");
}

// Leaving a text field, or committing it again (a menu opened over the window), marks the
// document changed only when the text differs from the bound one.
TEST_F(FieldsTest, TextFieldMarksItsViewOnlyWhenTheTextChanged) {
    struct SCase {
        const char* typed;
        bool viewMarked;
        const char* bound;
    };
    const SCase cases[] = {
        {"abc", false, "abc"},  // typed over with the same text
        {"abd", true, "abd"},   // a real edit
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.typed);
        QString name = "abc";  // outlives the dialog, which puts it back when cancelled
        auto* dlg = new CTestDlg();
        CDlgGuard guard(dlg);
        auto* ed = new CMMTextEditField(kTextEd, &name, 20);
        dlg->AddField(ed);
        int commits = 0;
        // The comma expression counts the commit and still answers 0, so the event is not held
        // back. The address of commits also serves as the subscriber's identity.
        ed->Subscribe(kEvCommitted, &commits, [&commits](zEvent*) { return ++commits, 0; });
        ASSERT_TRUE(dlg->Open());
        QLineEdit* e = dlg->Edit(kTextEd);
        FocusOn(e);
        e->selectAll();
        QTest::keyClicks(e, QString::fromLatin1(c.typed));
        ASSERT_TRUE(ed->IsModified());
        dlg->SetModified(false);  // as a save leaves it
        FocusOn(dlg->Ctl(kOther));
        EXPECT_FALSE(ed->IsModified());
        // The commit event is sent in both cases, for the same text as well; just the mark on the
        // dialog depends on whether the text differs.
        EXPECT_EQ(commits, 1);
        EXPECT_EQ(name, QString::fromLatin1(c.bound));
        EXPECT_EQ(dlg->IsModified(), c.viewMarked);
        // A second commit of the same text, with the view saved again, marks nothing.
        dlg->SetModified(false);
        EXPECT_TRUE(ed->Commit());
        EXPECT_FALSE(dlg->IsModified());
    }
}

TEST_F(FieldsTest, TextFieldFixedBufferKeepsRoomForTheTerminator) {
    char16_t buffer[10];
    QString text = "0123456789ABC";
    // The size of 10 includes the terminator, so of the 13 characters the first nine, 0 to 8, are
    // copied.
    EXPECT_TRUE(CopyToBuffer(buffer, &text, 10));
    EXPECT_EQ(std::u16string(buffer), u"012345678");
    // A null text is answered with false.
    EXPECT_FALSE(CopyToBuffer(buffer, nullptr, 10));
    double d = 1;
    // The bounds belong to the range: 5 is refused for 0 to 4, while 4 itself is stored.
    EXPECT_FALSE(StoreInRange(d, 5, 0, 4));
    EXPECT_TRUE(StoreInRange(d, 4, 0, 4));
    EXPECT_DOUBLE_EQ(d, 4.0);
}

TEST_F(FieldsTest, MinMaxPairWithGapMarksYellowAndClears) {
    auto* dlg = new CTestDlg();
    CDlgGuard guard(dlg);
    double lo = 1, hi = 5.5;
    auto* minF = new CMMNumericEditField<double>(kNum, &lo, 0, 0, {10, 2, 0}, 0, 100);
    auto* maxF = new CMMNumericEditField<double>(kNum2, &hi, 0, 0, {10, 2, 0}, 0, 100);
    // The pair is handed to the dialog through the sub-editor, with no AddField calls. The last
    // argument is the least distance the maximum must keep above the minimum.
    new CMMMinMaxSubEditor(dlg, minF, maxF, 1.0);
    ASSERT_TRUE(dlg->Open());
    QLineEdit* eMin = dlg->Edit(kNum);
    FocusOn(eMin);
    eMin->selectAll();
    // 5 is fine in the field's own range and below the maximum of 5.5, but the distance of 0.5 is
    // less than the required 1.0. Such a conflict is shown in yellow, where a field that is wrong
    // by itself is red.
    QTest::keyClicks(eMin, "5");
    EXPECT_EQ(minF->GetCode(), kFieldMinMax);
    EXPECT_EQ(minF->StateColour(), QColor(255, 255, 0));
    dlg->OnOK();  // refused while code 5 stands
    EXPECT_FALSE(*guard.gone);
    EXPECT_DOUBLE_EQ(lo, 1.0);

    QLineEdit* eMax = dlg->Edit(kNum2);
    FocusOn(eMax);
    eMax->selectAll();
    // 6 minus 5 is exactly 1.0, which is enough. The correction is made in the other field, so the
    // pair has to be checked as a whole for the code on the minimum to clear.
    QTest::keyClicks(eMax, "6");
    EXPECT_EQ(minF->GetCode(), 0);
    EXPECT_EQ(maxF->GetCode(), 0);
}

TEST_F(FieldsTest, OkRefusedWhileFocusedFieldIsInvalid) {
    CNumericDlg t(5);
    ASSERT_TRUE(t.Open());
    auto* dlg = t.dlg;
    double& value = t.value;
    QLineEdit* e = t.edit;
    FocusOn(e);
    e->selectAll();
    QTest::keyClicks(e, "500");
    // 500 is still just text in the focused line. OK has to take that pending text into account,
    // otherwise the dialog would close with the old 5 and lose the mistake unnoticed.
    dlg->OkField()->Click();
    EXPECT_FALSE(*t.guard.gone);
    EXPECT_DOUBLE_EQ(value, 5.0);
    e->selectAll();
    QTest::keyClicks(e, "50");
    QTest::keyClick(e, Qt::Key_Return);  // the default button
    // Only the guard's flag and the bound value are read from here on, because the dialog may
    // already have deleted itself.
    EXPECT_TRUE(*t.guard.gone);
    EXPECT_DOUBLE_EQ(value, 50.0);
}

TEST_F(FieldsTest, CancelRevertsEverythingRadioGroupsIncluded) {
    CNumericDlg t(5);
    auto* dlg = t.dlg;
    double& value = t.value;
    bool flag = false;
    int16_t choice = 1;
    auto* check = new CMMCheckField(kCheck, &flag);
    auto* radio = new CMMRadioField(kRadio1, kRadio4, &choice);
    dlg->AddField(check);
    dlg->AddField(radio);
    ASSERT_TRUE(t.Open());
    QLineEdit* e = t.edit;
    FocusOn(e);
    e->selectAll();
    QTest::keyClicks(e, "7");
    // The 7 must really reach the variable, as must the box and the radio choice below. Cancel
    // then has written values to undo and not just unsaved text.
    FocusOn(dlg->Ctl(kOther));  // the focus change commits
    EXPECT_DOUBLE_EQ(value, 7.0);
    Click(dlg->Ctl(kCheck));
    Click(dlg->Ctl(1004));
    EXPECT_TRUE(flag);
    EXPECT_EQ(choice, 3);
    FocusOn(e);
    e->selectAll();
    // The 9 is typed but not committed. Escape must bring back 5, the number found on opening, and
    // neither the pending 9 nor the committed 7.
    QTest::keyClicks(e, "9");
    QTest::keyClick(e, Qt::Key_Escape);
    EXPECT_TRUE(*t.guard.gone);
    EXPECT_DOUBLE_EQ(value, 5.0);
    EXPECT_FALSE(flag);
    EXPECT_EQ(choice, 1);
}

TEST_F(FieldsTest, AlternativeOkIsWrappedInsteadOfTheDialogsOk) {
    RegisterDialogTemplate({9101,
                            0,
                            "",
                            {{kAltOkId, ECtlKind::Button, 0, "Go", 0, 0},
                             {IDOK, ECtlKind::DefButton, 0, "OK", 0, 1},
                             {IDCANCEL, ECtlKind::Button, 0, "Cancel", 0, 2}}});
    // The template holds both kAltOkId and IDOK. The dialog must take the alternative as its OK
    // field and make no field for IDOK, and pressing the alternative has to close the dialog as OK
    // does.
    auto* dlg = new CTestDlg(9101);
    CDlgGuard guard(dlg);
    ASSERT_TRUE(dlg->Open());
    EXPECT_EQ(dlg->OkField()->GetId(), static_cast<unsigned>(kAltOkId));
    EXPECT_EQ(dlg->FindField(IDOK), nullptr);
    dlg->OkField()->Click();
    EXPECT_TRUE(*guard.gone);
}

TEST_F(FieldsTest, RunModalWithUnknownTemplateWarns) {
    CMMFormDialog dlg(nullptr, 31337);
    // No template has this number, so RunModal must return false at once and not wait in an event
    // loop. The reason goes out as message 1403, which the sink records.
    EXPECT_FALSE(dlg.RunModal());
    ASSERT_EQ(sink.sink.Ids(), std::vector<int>{1403});
    // Accepts either a text naming the template or the bare "[text 1403]" form.
    EXPECT_TRUE(sink.sink.asked[0].text.contains("31337") ||
                sink.sink.asked[0].text == "[text 1403]");
}

TEST_F(FieldsTest, RunModalEndsWithOkAndTitleTakesArgument) {
    CMMFormDialog dlg(nullptr, kTmpl, "Name");
    QString title;
    // RunModal does not return until the dialog closes, so the work is queued beforehand and runs
    // once the modal loop turns. The title is read there, while the window is certain to exist,
    // and OnOK then ends the loop.
    QTimer::singleShot(0, [&] {
        title = dlg.GetWnd()->windowTitle();
        dlg.OnOK();
    });
    EXPECT_TRUE(dlg.RunModal());
    EXPECT_EQ(title, "Test Name");
    EXPECT_FALSE(dlg.ClosedWithoutOk());
}

TEST_F(FieldsTest, PostErrorDialogWithOneButton) {
    CMMPostErrorDlg dlg(nullptr, "Something failed", true, false, "Close");
    // The widgets are looked at from inside the modal loop, and the findings are kept in locals to
    // be checked after RunModal has returned.
    bool cancelHidden = false, shown = false;
    QString okText;
    QTimer::singleShot(0, [&] {
        QWidget* w = dlg.GetWnd();
        cancelHidden = FindControl(w, IDCANCEL)->isHidden();
        // The caption passed to the constructor replaces the text of the OK button, and Cancel is
        // hidden, so one button remains.
        okText = GetWindowText(FindControl(w, IDOK));
        shown = qobject_cast<QPlainTextEdit*>(FindControl(w, 1007))->toPlainText() ==
                "Something failed";
        dlg.OnOK();
    });
    EXPECT_TRUE(dlg.RunModal());
    EXPECT_TRUE(cancelHidden);
    EXPECT_TRUE(shown);
    EXPECT_EQ(okText, "Close");
}

TEST_F(FieldsTest, ModelessOwnerClosesOpenDialogAndIgnoresClosedOne) {
    {
        auto* dlg = new CTestDlg();
        // The flag is copied before the owner can close the dialog, since the dialog cannot be
        // asked for it afterwards.
        auto gone = dlg->goneFlag;
        {
            // The inner scope ends while the dialog is still open; the owner's destructor is what
            // has to close it.
            CModelessOwner owner(dlg);
            ASSERT_TRUE(owner.Create(nullptr));
        }
        EXPECT_TRUE(*gone);
    }
    {
        auto* dlg = new CTestDlg();
        auto gone = dlg->goneFlag;
        CModelessOwner owner(dlg);
        ASSERT_TRUE(owner.Create(nullptr));
        // Here the dialog closes on its own while the owner lives on. The owner must drop its
        // pointer, seen as a null Dialog(), so that its destructor does not reach for a deleted
        // dialog.
        dlg->OnOK();
        EXPECT_TRUE(*gone);
        EXPECT_EQ(owner.Dialog(), nullptr);
    }
    Pump();
}

TEST_F(FieldsTest, CheckBoxRulesFollowEnableAndDisable) {
    auto* dlg = new CTestDlg();
    CDlgGuard guard(dlg);
    int16_t flag = 0;
    QString a, b;
    auto* check = new CMMCheckField(kCheck, &flag);
    auto* dep = new CMMTextEditField(kDep, &a, 20);
    auto* dep2 = new CMMTextEditField(kDep2, &b, 20);
    // With the flag true, dep is also switched off whenever the box itself is disabled; dep2 is
    // added without that. The box starts at 0, so on opening dep is off and dep2 is on.
    check->EnableWhenChecked(dep, true);
    check->EnableWhenUnchecked(dep2, false);
    dlg->AddField(check);
    dlg->AddField(dep);
    dlg->AddField(dep2);
    ASSERT_TRUE(dlg->Open());
    EXPECT_FALSE(dep->IsEnabled());
    EXPECT_TRUE(dep2->IsEnabled());
    Click(dlg->Ctl(kCheck));
    EXPECT_EQ(flag, 1);
    EXPECT_TRUE(dep->IsEnabled());
    EXPECT_FALSE(dep2->IsEnabled());

    check->Disable();  // exactly the dependents added with the disable-with-box flag
    EXPECT_FALSE(dep->IsEnabled());
    EXPECT_FALSE(dep2->IsEnabled());
    // Unchecking would normally switch dep2 on. While the box is disabled the rule has to wait,
    // and it takes effect when the box is enabled again.
    check->SetChecked(false);  // a disabled box changes no dependent
    EXPECT_FALSE(dep2->IsEnabled());
    check->Enable(true);  // re-enabling applies the rules at once
    EXPECT_FALSE(dep->IsEnabled());
    EXPECT_TRUE(dep2->IsEnabled());
}

TEST_F(FieldsTest, RadioGroupChecksValueAndFiresTwice) {
    auto* dlg = new CTestDlg();
    CDlgGuard guard(dlg);
    // The stored number counts from the first button, so 2 means 1003.
    int16_t choice = 2;
    auto* radio = new CMMRadioField(kRadio1, kRadio4, &choice);
    std::vector<int> fired;
    int owner = 0;
    radio->Subscribe(kEvClicked, &owner, [&](zEvent* e) {
        fired.push_back(e->id);
        return 0;
    });
    dlg->AddField(radio);
    ASSERT_TRUE(dlg->Open());
    EXPECT_TRUE(qobject_cast<QRadioButton*>(dlg->Ctl(1003))->isChecked());
    EXPECT_FALSE(qobject_cast<QRadioButton*>(dlg->Ctl(1001))->isChecked());
    // Listens at the single button as well as at the group, and logs the negative identifier to
    // tell the two apart. One click must reach both, the group first: 1001, then -1001.
    radio->Button(kRadio1)->Subscribe(kEvClicked, &owner, [&](zEvent* e) {
        fired.push_back(-e->id);
        return 0;
    });
    Click(dlg->Ctl(kRadio1));
    EXPECT_EQ(choice, 0);
    EXPECT_EQ(fired, (std::vector<int>{kRadio1, -kRadio1}));
    EXPECT_FALSE(qobject_cast<QRadioButton*>(dlg->Ctl(1003))->isChecked());
}

// A stored value a button group or a check box cannot show as it is survives opening and
// confirming the form; only the user's own click replaces it.
TEST_F(FieldsTest, ButtonFieldsNeverRewriteAStoredValueTheUserDidNotTouch) {
    for (const bool click : {false, true}) {
        auto* dlg = new CTestDlg();
        CDlgGuard guard(dlg);
        // Four buttons can show 0 to 3, so 9 leaves the group with nothing checked. The flag of 2
        // is non-zero and shows as checked, although checking the box by hand stores 1.
        int16_t choice = 9;
        int16_t flag = 2;
        auto* radio = new CMMRadioField(kRadio1, kRadio4, &choice);
        auto* check = new CMMCheckField(kCheck, &flag);
        dlg->AddField(radio);
        dlg->AddField(check);
        ASSERT_TRUE(dlg->Open());
        EXPECT_EQ(choice, 9);
        EXPECT_EQ(flag, 2);
        for (int id = kRadio1; id <= kRadio4; ++id) {
            EXPECT_FALSE(qobject_cast<QRadioButton*>(dlg->Ctl(id))->isChecked()) << id;
        }
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(dlg->Ctl(kCheck))->isChecked());
        if (click) {
            // The second button stores 1 in place of 9, and the box, shown as checked, is toggled
            // off and stores 0 in place of 2.
            Click(dlg->Ctl(kRadio1 + 1));
            Click(dlg->Ctl(kCheck));
        }
        dlg->OnOK();
        EXPECT_TRUE(*guard.gone) << "OK was refused";
        EXPECT_EQ(choice, click ? 1 : 9) << "clicked: " << click;
        EXPECT_EQ(flag, click ? 0 : 2) << "clicked: " << click;
    }
}

// Committing a check box or a button group that shows what is stored (a button clicked again,
// a commit when a menu opens) leaves the form unmarked; a real change marks it.
TEST_F(FieldsTest, ButtonFieldsMarkTheirViewOnlyWhenTheValueChanged) {
    struct SCase {
        const char* what;
        int clicked;  // the control clicked, 0 for a plain commit of both fields
        bool marked;
    };
    const SCase cases[] = {
        {"commit of both, nothing changed", 0, false},
        {"the stored choice clicked again", kRadio1 + 2, false},
        {"another choice", kRadio1, true},
        {"the box clicked", kCheck, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto* dlg = new CTestDlg();
        CDlgGuard guard(dlg);
        int16_t choice = 2;
        int16_t flag = 1;
        auto* radio = new CMMRadioField(kRadio1, kRadio4, &choice);
        auto* check = new CMMCheckField(kCheck, &flag);
        dlg->AddField(radio);
        dlg->AddField(check);
        ASSERT_TRUE(dlg->Open());
        // Clears whatever opening may have marked, so that just the click or the commit below can
        // set the mark.
        dlg->SetModified(false);
        if (c.clicked != 0) {
            Click(dlg->Ctl(c.clicked));
        } else {
            // Commit answers true though there is nothing to write; a false here would mean a
            // refused field and not an unchanged one.
            EXPECT_TRUE(radio->Commit());
            EXPECT_TRUE(check->Commit());
        }
        EXPECT_EQ(dlg->IsModified(), c.marked);
        EXPECT_FALSE(radio->IsModified());
        EXPECT_FALSE(check->IsModified());
    }
}

TEST_F(FieldsTest, RadioRulesSatisfiedEnableWins) {
    auto* dlg = new CTestDlg();
    CDlgGuard guard(dlg);
    int16_t choice = 0;
    QString a;
    auto* radio = new CMMRadioField(kRadio1, kRadio4, &choice);
    auto* dep = new CMMTextEditField(kDep, &a, 20);
    radio->EnableWhenSelected(dep, 1001);
    radio->EnableWhenNotSelected(dep, 1001);  // says disable while 1001 is selected
    dlg->AddField(radio);
    dlg->AddField(dep);
    ASSERT_TRUE(dlg->Open());
    EXPECT_TRUE(dep->IsEnabled());
    Click(dlg->Ctl(1002));
    EXPECT_FALSE(dep->IsEnabled());  // a disabling result (1) outweighs an enabling 3
    radio->EnableButton(1001, false);
    EXPECT_FALSE(dlg->Ctl(1001)->isEnabled());
}

TEST_F(FieldsTest, ButtonWithIconShowsCaptionAsTooltip) {
    auto* dlg = new CTestDlg();
    CDlgGuard guard(dlg);
    ASSERT_TRUE(dlg->Open());
    // This button is built from a rectangle, not from a template control: 777 is not in the
    // template.
    auto* b = new CMMButtonField(dlg, QRect(0, 0, 60, 20), "&Save", 777, 5);
    dlg->AddField(b);
    // The dialog was already open when the field was added, so attaching has to be asked for again
    // before the field has a control.
    dlg->AttachFields();
    ASSERT_NE(b->GetControl(), nullptr);
    EXPECT_EQ(b->GetControl()->toolTip(), "Save");
}

TEST_F(FieldsTest, UnitTextFollowsUnitChanges) {
    auto* dlg = new CTestDlg();
    CDlgGuard guard(dlg);
    // The unit name is put between the given prefix and suffix, and the whole text is rebuilt when
    // the unit changes: "(mmHg)" becomes "(kPa)".
    auto* ut = new CUnitText(kUnits, TestPressure(), "(", ")");
    dlg->AddField(ut);
    ASSERT_TRUE(dlg->Open());
    EXPECT_EQ(GetWindowText(dlg->Ctl(kUnits)), "(mmHg)");
    CBaseUnits::Instance().SetUnit(TestPressure(), 32);
    EXPECT_EQ(GetWindowText(dlg->Ctl(kUnits)), "(kPa)");
    CBaseUnits::Instance().SetUnit(TestPressure(), 34);
}

TEST_F(FieldsTest, CaptionFitLogWritesOnlyWhenAskedFor) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // The log goes to the program folder, so pointing that at a temporary folder keeps the test
    // from writing elsewhere.
    UiSettings().programFolder = tmp.path();
    auto* dlg = new CTestDlg();
    CDlgGuard guard(dlg);
    ASSERT_TRUE(dlg->Open());
    QWidget* box = dlg->Ctl(kCheck);
    SetWindowText(box, "A caption far too long for forty pixels");
    box->setFixedWidth(40);
    const QString file = tmp.filePath("FieldSizes.txt");
    UiSettings().logDlgSizeError = 0;
    dlg->CheckFieldTextFits(box);
    EXPECT_FALSE(QFile::exists(file));
    UiSettings().logDlgSizeError = 1;
    dlg->CheckFieldTextFits(box);
    // Restores the shared settings before the assertions below, which leave the test at once when
    // they fail.
    UiSettings() = SUiSettings{};
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QString(69, '-'));
    EXPECT_TRUE(lines[1].startsWith("Start:"));
    // The needed width is the caption's width plus 18 pixels; the available 40 is the fixed width
    // given to the box above.
    const int need = TextWidth(box, "A caption far too long for forty pixels") + 18;
    EXPECT_EQ(
        lines[2],
        QString("Dialog %1: Control %2: need %3  avail 40 ").arg(kTmpl).arg(kCheck).arg(need));
}

TEST_F(FieldsTest, UnmodifiedFieldLosingFocusIsNotChecked) {
    CNumericDlg t(500);  // out of range, shown as code 2
    ASSERT_TRUE(t.Open());
    auto* dlg = t.dlg;
    auto* num = t.num;
    double& value = t.value;
    num->SetCode(0);  // pretend valid: a check on focus loss would set 2 again
    FocusOn(dlg->Edit(kNum));
    // The focus came and went with nothing typed. 500 is still above 100, so a check here would
    // bring the range code back.
    FocusOn(dlg->Ctl(kOther));
    EXPECT_EQ(num->GetCode(), 0);
    EXPECT_DOUBLE_EQ(value, 500.0);
}
