// The sub-report dialog: what OK refuses (empty title, empty result label, formulas that cannot
// be computed, out-of-range numbers), limit fields that follow their boxes, and Cancel.
#include "desktop/scripts/report/scr_summary_subrpt_edit.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/scripts/report/scr_rpt_item_dlgs.h"
#include "desktop/scripts/report/scr_rpt_stat_dlgs.h"
#include "desktop/scripts/report/scr_rpt_summary.h"
#include "desktop/scripts/report/scr_rpt_summary_edit.h"
#include "desktop/scripts/report/scr_summary_var_edit.h"
#include "desktop/scripts/report/tests/scr_report_dlg_support.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/scr_library.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/windows.h"

namespace {

// Gives null for a missing control and also for one that is not a line edit, so a null result does
// not tell which of the two happened.
QLineEdit* SubRptEditText(QWidget* dialog, unsigned id) {
    return qobject_cast<QLineEdit*>(FindControl(dialog, static_cast<int>(id)));
}

// Types into a field as the user would: the field takes the focus first, so that the field left
// commits its text.
void SubRptEditType(QWidget* dialog, unsigned id, const char* text) {
    QLineEdit* edit = SubRptEditText(dialog, id);
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    QApplication::processEvents();
    edit->setText(QString::fromUtf8(text));
}

QAbstractButton* SubRptEditButton(QWidget* dialog, int id) {
    return qobject_cast<QAbstractButton*>(FindControl(dialog, id));
}

// The lists of the summary dialog have consecutive ids, so k counts from the list of variables at
// 0.
QListWidget* SummaryEditList(QWidget* dialog, int k) {
    return qobject_cast<QListWidget*>(
        FindControl(dialog, static_cast<int>(kCtlScrSummaryVariables) + k));
}

std::vector<std::string> SummaryVariableNames(const CScrRptSummary& summary) {
    std::vector<std::string> names;
    for (const auto& v : summary.GetVariables()) names.push_back(v->GetName().ToUtf8());
    return names;
}

// Clicks OK of the open message dialog (the duplicates warning) once it runs.
void CloseSummaryNotice(bool& seen, std::string& text) {
    // The timer fires inside the event loop that the message dialog runs, so this must be called
    // before the click that opens it. Both references are written at that later time and have to
    // outlive the dialog.
    QTimer::singleShot(0, qApp, [&seen, &text] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // FindControl also finds controls of child windows, hence the check that the box
            // belongs to w itself. The summary dialog is left out by its list of variables, so
            // only the message dialog gets the click.
            QWidget* box = FindControl(w, 1007);
            if (!w->isVisible() || !box || box->window() != w ||
                FindControl(w, kCtlScrSummaryVariables))
                continue;
            seen = true;
            // Only a text edit has this property; with any other kind of control the text comes
            // back empty while seen is still set.
            const QVariant shown = box->property("plainText");
            text = shown.isValid() ? shown.toString().toStdString() : std::string();
            if (QAbstractButton* ok = qobject_cast<QAbstractButton*>(FindControl(w, IDOK)))
                ok->click();
        }
    });
}

// Runs the code on the open dialog once its loop runs (looking again a few times while the
// dialog is still being built).
void OnOpenSubRptDialog(std::function<void(QWidget*)> f, int tries = 50) {
    // The first look comes as soon as the loop runs, the later ones 10 ms apart. Counting down
    // from 50 to 0 gives up after about half a second, and the assertion below then fails without
    // f being called.
    QTimer::singleShot(tries == 50 ? 0 : 10, qApp, [f, tries] {
        QWidget* open = nullptr;
        // A control of the window's own: a dialog opened over another is that one's child.
        const auto own = [](QWidget* w, int id) {
            QWidget* c = FindControl(w, id);
            return c && c->window() == w;
        };
        // The loop does not stop at the first match: if several windows qualify, the last one
        // listed is used.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && (own(w, kCtlScrSubRptFormula) ||
                                   own(w, kCtlScrSummaryVariables) || own(w, kCtlScrVarName)))
                open = w;
        if (!open && tries > 0) {
            // The function is passed on by value, so it survives this call. What it captures by
            // reference stays valid because the tests call Edit right afterwards, and Edit does
            // not return before the dialog is closed.
            OnOpenSubRptDialog(f, tries - 1);
            return;
        }
        ASSERT_NE(open, nullptr);
        f(open);
    });
}

// Gives each test a summary with one variable, a sink that records the questions asked and answers
// them, and a program path inside a temporary directory. The tests queue their clicks with
// OnOpenSubRptDialog first and then call Edit, which blocks while the queued code works the
// dialog.
class ScrSubRptEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        scrdlg::App();  // one application object for the whole test program
        StringTable::EnsureLoaded();
        m_oldProgram = GetProgramFilePath();
        // The logger is shut down before the path changes and opened only after both the path and
        // the sink are in place. TearDown goes the other way round, so the log is open only while
        // the path points into m_dir.
        CLogger::Instance().Shutdown();
        SetProgramFilePath(CStr::FromQString(m_dir.filePath("6573")));
        sink = std::make_shared<CScriptedMessageSink>();
        SetMessageSink(sink);
        CLogMessage::OpenLog();
        CScrRptSummaryVar& a = summary.AddVariable();
        // Formulas in the tests refer to this name, as in "a * 60". Tests that need a list of
        // their own clear it first.
        a.m_name = CStr(u"a");
    }
    void TearDown() override {
        CLogger::Instance().Shutdown();
        SetMessageSink(nullptr);
        SetProgramFilePath(m_oldProgram);
    }

    // Removed with the fixture, which happens after TearDown has shut the logger down.
    QTemporaryDir m_dir;
    CStr m_oldProgram;
    std::shared_ptr<CScriptedMessageSink> sink;
    CScrRptSummary summary{0};
};

TEST_F(ScrSubRptEditTest, OkRefusesEmptyTextsAndFormulasThatCannotBeComputed) {
    CScrSummarySubRpt& s = summary.AddSubReport();
    std::vector<bool> stayed;
    OnOpenSubRptDialog([&](QWidget* w) {
        // Records after each OK whether the dialog is still there: true stands for a refusal,
        // false for an accepted OK.
        const auto ok = [&] {
            SubRptEditButton(w, IDOK)->click();
            stayed.push_back(w->isVisible());
        };
        SubRptEditType(w, kCtlScrSubRptTitle, "");
        ok();
        SubRptEditType(w, kCtlScrSubRptTitle, "Drift");
        SubRptEditType(w, kCtlScrSubRptResultLabel, "");
        ok();
        SubRptEditType(w, kCtlScrSubRptResultLabel, "Drift per hour");
        SubRptEditType(w, kCtlScrSubRptFormula, "log(a)");
        ok();
        // The formula is put right in the same step, so the fourth refusal can only come from the
        // 10 decimals.
        SubRptEditType(w, kCtlScrSubRptDecimals, "10");
        SubRptEditType(w, kCtlScrSubRptFormula, "a * 60");
        ok();
        SubRptEditType(w, kCtlScrSubRptDecimals, "0");
        ok();
        // A dialog that refused the last OK must not keep the test waiting.
        if (w->isVisible()) SubRptEditButton(w, IDCANCEL)->click();
    });
    EXPECT_TRUE(s.Edit(nullptr, nullptr, 0));
    EXPECT_EQ(stayed, (std::vector<bool>{true, true, true, true, false}));
    // Only the first three refusals are checked by their text, so the count is a lower bound and
    // the one for the decimals is judged by the dialog staying open.
    ASSERT_GE(sink->m_asked.size(), 3u);
    EXPECT_EQ(sink->m_asked[0].text.ToUtf8(), CStr::CStrFromResource(2678).ToUtf8());
    EXPECT_EQ(sink->m_asked[1].text.ToUtf8(), CStr::CStrFromResource(2676).ToUtf8());
    const std::string formula = sink->m_asked[2].text.ToUtf8();
    // Searching backwards from position 0 is a prefix test: the message has to begin with this
    // text and contain the reason somewhere after it.
    EXPECT_EQ(formula.rfind(CStr::CStrFromResource(2670).ToUtf8(), 0), 0u) << formula;
    EXPECT_NE(formula.find(CStr::CStrFromResource(2686).ToUtf8()), std::string::npos);
    EXPECT_EQ(s.GetTitle().ToUtf8(), "Drift");
    EXPECT_EQ(s.m_resultLabel.ToUtf8(), "Drift per hour");
    EXPECT_EQ(s.m_formula.ToUtf8(), "a * 60");
    EXPECT_EQ(s.m_decimals, 0);
    EXPECT_FALSE(s.HasSnapshot());
}

TEST_F(ScrSubRptEditTest, ShowIfButtonIsGreyedUntilTheSubReportHasConditions) {
    for (const bool withConditions : {false, true}) {
        CScrSummarySubRpt& s = summary.AddSubReport();
        if (withConditions) s.ShowIf().m_entries = {0, 1};
        bool found = false;
        // Starts as the opposite of the expected value, so the check below also fails if the
        // button was never looked at.
        bool enabled = !withConditions;
        OnOpenSubRptDialog([&](QWidget* w) {
            QAbstractButton* button = SubRptEditButton(w, kScrCtlShowIf);
            found = button != nullptr;
            if (button) enabled = button->isEnabled();
            SubRptEditButton(w, IDCANCEL)->click();
        });
        EXPECT_FALSE(s.Edit(nullptr, nullptr, 0));
        EXPECT_TRUE(found);
        EXPECT_EQ(enabled, withConditions);
    }
}

TEST_F(ScrSubRptEditTest, LimitFieldsFollowTheirBoxesAndCancelKeepsTheSubReport) {
    CScrSummarySubRpt& s = summary.AddSubReport();
    s.m_limitUsed[CScrSummarySubRpt::kHigh1] = 1;
    s.m_limit[CScrSummarySubRpt::kHigh1] = 12.5;
    s.m_limitLabel[CScrSummarySubRpt::kHigh1] = CStr(u"Too fast");
    // The stored record serves as the picture of the whole sub-report: comparing the bytes after
    // Cancel covers every field that Write stores, not just the ones touched here.
    const std::vector<uint8_t> before = [&] {
        COutStream out;
        s.Write(out);
        return out.Take();
    }();
    OnOpenSubRptDialog([&](QWidget* w) {
        QLineEdit* value = SubRptEditText(w, kCtlScrSubRptLimit2Value);
        QLineEdit* label = SubRptEditText(w, kCtlScrSubRptLimit2Label);
        ASSERT_NE(value, nullptr);
        EXPECT_TRUE(value->isEnabled());
        // The controls numbered 2 show the kHigh1 limit set above, while limit 0 is unused in a
        // new sub-report and its field therefore starts greyed.
        EXPECT_FALSE(SubRptEditText(w, kCtlScrSubRptLimit0Value)->isEnabled());
        SubRptEditButton(w, kCtlScrSubRptLimit2Check)->click();
        EXPECT_FALSE(value->isEnabled());
        EXPECT_FALSE(label->isEnabled());
        // Checking the box makes limit 0 count, so its value is tested on OK; 1000000 is just past
        // the largest one accepted.
        SubRptEditButton(w, kCtlScrSubRptLimit0Check)->click();
        SubRptEditType(w, kCtlScrSubRptLimit0Value, "1000000");
        SubRptEditType(w, kCtlScrSubRptTitle, "Changed");
        SubRptEditButton(w, IDOK)->click();
        EXPECT_TRUE(w->isVisible()) << "a limit beyond 999999.9999 is refused";
        SubRptEditButton(w, IDCANCEL)->click();
    });
    EXPECT_FALSE(s.Edit(nullptr, nullptr, 0));
    COutStream out;
    s.Write(out);
    EXPECT_EQ(out.Take(), before);
    EXPECT_FALSE(s.HasSnapshot());

    // Unchecked on OK: the flag is cleared, the stored label and value stay.
    s.m_formula = CStr(u"1");
    // Cancel has put the used flag back to 1, so the box opens checked again and a single click
    // clears it.
    OnOpenSubRptDialog([&](QWidget* w) {
        SubRptEditButton(w, kCtlScrSubRptLimit2Check)->click();
        SubRptEditButton(w, IDOK)->click();
        if (w->isVisible()) SubRptEditButton(w, IDCANCEL)->click();
    });
    EXPECT_TRUE(s.Edit(nullptr, nullptr, 0));
    EXPECT_EQ(s.m_limitUsed[CScrSummarySubRpt::kHigh1], 0);
    EXPECT_EQ(s.m_limit[CScrSummarySubRpt::kHigh1], 12.5);
    EXPECT_EQ(s.m_limitLabel[CScrSummarySubRpt::kHigh1].ToUtf8(), "Too fast");
}

TEST_F(ScrSubRptEditTest, DuplicatesAreListedInKeyOrder) {
    summary.GetVariables().clear();
    for (const char* name : {"b", "a", "A", "a"})
        summary.AddVariable().m_name = CStr::FromUtf8(name);
    CStr names;
    CScrRptSummaryEdit::FindDuplicates(0, names, summary);
    // Each group of equal keys ends with an empty line. Of b, a, A, a only the two a's are equal,
    // which gives two lines and the closing one.
    EXPECT_EQ(names.ToUtf8(), "a\r\na\r\n\r\n") << "A differs from a";
    CStr labels;
    CScrRptSummaryEdit::FindDuplicates(1, labels, summary);
    // All four labels are empty and form one group; the names are listed for it, in the order in
    // which the variables were added.
    EXPECT_EQ(labels.ToUtf8(), "b\r\na\r\nA\r\na\r\n\r\n") << "empty labels are equal";
    CStr titles;
    CScrRptSummaryEdit::FindDuplicates(2, titles, summary);
    // Kind 2 compares the titles of sub-reports, and this summary has none.
    EXPECT_TRUE(titles.IsEmpty());
}

TEST_F(ScrSubRptEditTest, SummaryListCommandsAndCancel) {
    summary.GetVariables().clear();
    for (const char* name : {"a", "b", "c"}) summary.AddVariable().m_name = CStr::FromUtf8(name);
    // The answers are used up in order: No for deleting all variables, Yes for deleting all
    // sub-reports.
    sink->Script({kAnsNo, kAnsYes});
    OnOpenSubRptDialog([&](QWidget* w) {
        QListWidget* variables = SummaryEditList(w, 0);
        ASSERT_NE(variables, nullptr);
        EXPECT_EQ(variables->count(), 4) << "three names and the blank item";
        EXPECT_FALSE(SubRptEditButton(w, kCtlScrSummaryMoveUp)->isEnabled());
        variables->setCurrentRow(1);
        EXPECT_TRUE(SubRptEditButton(w, kCtlScrSummaryMoveUp)->isEnabled());
        SubRptEditButton(w, kCtlScrSummaryMoveUp)->click();
        // Commands change the summary at once and not on OK, which is why it can be read here with
        // the dialog still open, and why Cancel has something to undo.
        EXPECT_EQ(SummaryVariableNames(summary), (std::vector<std::string>{"b", "a", "c"}));
        EXPECT_EQ(variables->currentRow(), 0);
        variables->setCurrentRow(3);  // the blank item
        EXPECT_FALSE(SubRptEditButton(w, kCtlScrSummaryDelete)->isEnabled());
        // On the blank item neither command may touch a variable, so the size stays 3.
        SubRptEditButton(w, kCtlScrSummaryMoveDown)->click();
        SubRptEditButton(w, kCtlScrSummaryDelete)->click();
        EXPECT_EQ(summary.GetVariables().size(), 3u);
        variables->setCurrentRow(0);
        // The copy goes right behind its original, gets a name of its own and becomes the current
        // row.
        SubRptEditButton(w, kCtlScrSummaryCopy)->click();
        EXPECT_EQ(SummaryVariableNames(summary),
                  (std::vector<std::string>{"b", "b-Copy1", "a", "c"}));
        EXPECT_EQ(variables->currentRow(), 1);
        // Ctrl+Down in the list moves the item like the button does: b-Copy1 goes from row 1 to
        // row 2, past a, and the selection follows it.
        QKeyEvent ctrlDown(QEvent::KeyPress, Qt::Key_Down, Qt::ControlModifier);
        QApplication::sendEvent(variables, &ctrlDown);
        EXPECT_EQ(SummaryVariableNames(summary),
                  (std::vector<std::string>{"b", "a", "b-Copy1", "c"}));
        EXPECT_EQ(variables->currentRow(), 2);
        // Delete all asks first, even for the empty list of sub-reports: No, then Yes.
        SubRptEditButton(w, kCtlScrSummaryDeleteAll)->click();
        EXPECT_EQ(summary.GetVariables().size(), 4u);
        // The next id is the same command for the sub-reports. Yes on that empty list leaves the
        // four variables alone, and the second recorded question shows that it asked all the same.
        SubRptEditButton(w, kCtlScrSummaryDeleteAll + 1)->click();
        EXPECT_EQ(summary.GetVariables().size(), 4u);
        SubRptEditButton(w, IDCANCEL)->click();
    });
    EXPECT_FALSE(summary.Edit(nullptr, nullptr));
    ASSERT_EQ(sink->m_asked.size(), 2u);
    EXPECT_EQ(sink->m_asked[1].text.ToUtf8(), CStr::CStrFromResource(2388).ToUtf8());
    EXPECT_EQ(SummaryVariableNames(summary), (std::vector<std::string>{"a", "b", "c"}))
        << "Cancel undoes every command";
    EXPECT_FALSE(summary.HasSnapshot());
}

TEST_F(ScrSubRptEditTest, SummaryOkRefusesEqualNamesAndWarnsOfEqualLabels) {
    summary.GetVariables().clear();
    summary.AddVariable().m_name = CStr(u"x");
    summary.AddVariable().m_name = CStr(u"x");
    bool closed = false;
    bool noticed = false;
    std::string notice;
    OnOpenSubRptDialog([&](QWidget* w) {
        // This click returns with the error window still open, so the window can be looked for
        // directly, without a timer.
        SubRptEditButton(w, IDOK)->click();
        EXPECT_TRUE(w->isVisible());
        // The error text stands beside the dialog.
        bool shown = false;
        // Closes the error window as well, so that it is not left over for the second OK.
        for (QWidget* other : QApplication::topLevelWidgets())
            if (QWidget* box = FindControl(other, 1007);
                other != w && other->isVisible() && box && box->window() == other) {
                shown = true;
                if (auto* ok = qobject_cast<QAbstractButton*>(FindControl(other, IDOK)))
                    ok->click();
            }
        EXPECT_TRUE(shown);
        SubRptEditText(w, kCtlScrSummaryTitle)->setFocus();
        // The name is changed in the summary itself, past the controls; the next OK checks the
        // variables as they are then. Names are compared with case, so x and X pass.
        summary.GetVariables()[1]->m_name = CStr(u"X");
        // Equal (empty) labels only warn: the notice runs, then the dialog closes with OK.
        CloseSummaryNotice(noticed, notice);
        // Unlike the error, the notice runs a loop of its own inside this click, so the code that
        // closes it had to be queued before.
        SubRptEditButton(w, IDOK)->click();
        closed = !w->isVisible();
        if (!closed) SubRptEditButton(w, IDCANCEL)->click();
    });
    EXPECT_TRUE(summary.Edit(nullptr, nullptr));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(noticed);
    EXPECT_NE(notice.find(CStr::CStrFromResource(2681).ToUtf8()), std::string::npos) << notice;
}

QComboBox* VarEditCombo(QWidget* dialog, unsigned id) {
    return qobject_cast<QComboBox*>(FindControl(dialog, static_cast<int>(id)));
}

// Picks an item as the user would.
void VarEditPick(QWidget* dialog, unsigned id, int index) {
    QComboBox* combo = VarEditCombo(dialog, id);
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(index);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so handlers
    // that listen to it need this signal sent by hand.
    emit combo->activated(index);
}

TEST_F(ScrSubRptEditTest, VariableDialogChecksTheNameAndStoresTheChannelsOfItsTable) {
    SScrLibrary& library = GetScriptLibrary(0);
    // The library is shared by the whole test program, so its channels are filled in only if no
    // earlier test has done so.
    if (library.GetSignalCount() == 0) SetAnalyzerSignals(library);
    CScrRecTableList tables(0);
    tables.Add(CStr(u"Leak"))->Channels() = {0};
    // The channel numbers differ from their positions on purpose: position 1 of this table is
    // channel 3, so storing a position by mistake would show.
    tables.Add(CStr(u"Continuous"))->Channels() = {1, 3};
    CScrRptSummaryVar& v = summary.AddVariable(&tables);
    // A marker that no choice made below should overwrite.
    v.m_2d.xSignal = 5;
    std::vector<bool> stayed;
    OnOpenSubRptDialog([&](QWidget* w) {
        const auto ok = [&] {
            SubRptEditButton(w, IDOK)->click();
            stayed.push_back(w->isVisible());
        };
        // A new variable made with the list of tables starts on Continuous, although Leak was
        // added first, and the two choices below are its two channels.
        EXPECT_EQ(VarEditCombo(w, kCtlScrVarTable)->currentText().toStdString(), "Continuous");
        EXPECT_EQ(VarEditCombo(w, kScrCtlSignal1D)->count(), 2);
        EXPECT_TRUE(VarEditCombo(w, kScrCtlSignal1D)->isEnabled());
        EXPECT_FALSE(VarEditCombo(w, kScrCtlYChoice)->isEnabled());
        EXPECT_FALSE(VarEditCombo(w, kScrCtlStatList2D)->isEnabled());
        VarEditPick(w, kScrCtlSignal1D, 1);
        VarEditPick(w, kScrCtlStatList1D, 6);
        SubRptEditType(w, kScrCtlWindow, "15");
        SubRptEditType(w, kCtlScrVarName, "two words");
        SubRptEditButton(w, kCtlScrVarTwoDimensional)->click();
        EXPECT_TRUE(VarEditCombo(w, kScrCtlYChoice)->isEnabled());
        EXPECT_TRUE(VarEditCombo(w, kScrCtlStatList2D)->isEnabled());
        EXPECT_FALSE(VarEditCombo(w, kScrCtlSignal1D)->isEnabled());
        EXPECT_FALSE(VarEditCombo(w, kScrCtlStatList1D)->isEnabled());
        // The window length goes with the chosen one-dimensional statistic. It is greyed along
        // with that side and comes back with it, as item 6 is still selected.
        EXPECT_FALSE(SubRptEditText(w, kScrCtlWindow)->isEnabled());
        SubRptEditButton(w, kCtlScrVarOneDimensional)->click();
        EXPECT_TRUE(VarEditCombo(w, kScrCtlSignal1D)->isEnabled());
        EXPECT_TRUE(SubRptEditText(w, kScrCtlWindow)->isEnabled()) << "the spread is chosen";
        EXPECT_FALSE(VarEditCombo(w, kScrCtlXChoice)->isEnabled());
        SubRptEditButton(w, kCtlScrVarTwoDimensional)->click();
        // The x list begins with two time axes and the channels follow, so item 0 is a time axis
        // and the y list, which has channels only, is one position simpler to read.
        VarEditPick(w, kScrCtlXChoice, 0);
        VarEditPick(w, kScrCtlYChoice, 1);
        VarEditPick(w, kScrCtlStatList2D, 12);
        // Three clicks on OK follow from here: the name with a space is refused, then 10 decimals,
        // and 9 is accepted.
        ok();
        SubRptEditType(w, kCtlScrVarName, "rise");
        SubRptEditType(w, kCtlScrVarDecimals, "10");
        ok();
        SubRptEditType(w, kCtlScrVarDecimals, "9");
        ok();
        if (w->isVisible()) SubRptEditButton(w, IDCANCEL)->click();
    });
    EXPECT_TRUE(v.Edit(nullptr, &tables));
    EXPECT_EQ(stayed, (std::vector<bool>{true, true, false}));
    ASSERT_GE(sink->m_asked.size(), 1u);
    EXPECT_EQ(sink->m_asked[0].text.ToUtf8(), CStr::CStrFromResource(2669).ToUtf8());
    EXPECT_EQ(v.GetName().ToUtf8(), "rise");
    EXPECT_EQ(v.GetLabel().ToUtf8(), "rise") << "an empty label takes the name";
    EXPECT_EQ(v.m_statKind, CScrRptSummaryVar::kTwoDimensional);
    // Position 1 of Continuous was picked, and its channel number 3 is what gets stored.
    EXPECT_EQ(v.m_1d.signal, 3) << "both choices are stored whatever the kind";
    EXPECT_EQ(v.m_2d.ySignal, 3);
    EXPECT_EQ(v.m_2d.xKind, 0);
    EXPECT_EQ(v.m_2d.xSignal, 5) << "a time axis leaves the x channel";
    EXPECT_EQ(v.m_stat2D, 12);
    EXPECT_EQ(v.m_stat1D, 6);
    EXPECT_EQ(v.m_1d.windowMinutes, 15);
    EXPECT_FALSE(v.HasSnapshot());

    // A table the script no longer has comes first; positions are then channel numbers.
    v.m_tableName = CStr(u"Gone");
    OnOpenSubRptDialog([&](QWidget* w) {
        QComboBox* table = VarEditCombo(w, kCtlScrVarTable);
        EXPECT_EQ(table->count(), 3);
        EXPECT_EQ(table->itemText(0).toStdString(), "Gone");
        // With no table to limit the choice, every channel of the library is offered, so picking
        // item 7 stores channel 7.
        EXPECT_EQ(VarEditCombo(w, kScrCtlSignal1D)->count(), library.GetSignalCount());
        VarEditPick(w, kScrCtlSignal1D, 7);
        SubRptEditButton(w, IDOK)->click();
        if (w->isVisible()) SubRptEditButton(w, IDCANCEL)->click();
    });
    EXPECT_TRUE(v.Edit(nullptr, &tables));
    EXPECT_EQ(v.m_1d.signal, 7);
    EXPECT_EQ(v.GetTableName().ToUtf8(), "Gone");

    // Choosing a table refills both sub-editors' channels from it; Cancel puts the variable back
    // byte for byte, though the sub-editors changed its selections while it was open.
    COutStream before;
    // Taken before the dialog opens, with the missing table and channel 7 still in the variable.
    v.Write(before);
    OnOpenSubRptDialog([&](QWidget* w) {
        QComboBox* table = VarEditCombo(w, kCtlScrVarTable);
        ASSERT_EQ(table->count(), 3);
        EXPECT_EQ(table->currentIndex(), 0);
        VarEditPick(w, kCtlScrVarTable, table->findText("Leak"));
        EXPECT_EQ(VarEditCombo(w, kScrCtlSignal1D)->count(), 1);
        EXPECT_EQ(VarEditCombo(w, kScrCtlYChoice)->count(), 1);
        EXPECT_EQ(VarEditCombo(w, kScrCtlXChoice)->count(), 3) << "two time axes, one channel";
        // Item 2 is the first entry after the two time axes, here the only channel of Leak. It
        // changes the selection that Cancel has to restore.
        VarEditPick(w, kScrCtlXChoice, 2);
        SubRptEditButton(w, IDCANCEL)->click();
    });
    EXPECT_FALSE(v.Edit(nullptr, &tables));
    EXPECT_EQ(v.GetTableName().ToUtf8(), "Gone");
    COutStream after;
    v.Write(after);
    EXPECT_EQ(after.Take(), before.Take());

    // Back on a table of the script, OK stores the table's channel numbers, not the positions.
    OnOpenSubRptDialog([&](QWidget* w) {
        QComboBox* table = VarEditCombo(w, kCtlScrVarTable);
        VarEditPick(w, kCtlScrVarTable, table->findText("Continuous"));
        // Two time axes and the two channels of Continuous. Item 3 is therefore position 3 - 2 =
        // 1, which is channel 3 with x kind 2, while item 0 of the other two lists is channel 1.
        ASSERT_EQ(VarEditCombo(w, kScrCtlXChoice)->count(), 4);
        VarEditPick(w, kScrCtlSignal1D, 0);
        VarEditPick(w, kScrCtlXChoice, 3);
        VarEditPick(w, kScrCtlYChoice, 0);
        SubRptEditButton(w, IDOK)->click();
        if (w->isVisible()) SubRptEditButton(w, IDCANCEL)->click();
    });
    EXPECT_TRUE(v.Edit(nullptr, &tables));
    EXPECT_EQ(v.GetTableName().ToUtf8(), "Continuous");
    EXPECT_EQ(v.m_1d.signal, 1);
    EXPECT_EQ(v.m_2d.xKind, 2);
    EXPECT_EQ(v.m_2d.xSignal, 3);
    EXPECT_EQ(v.m_2d.ySignal, 1);
}

}  // namespace
