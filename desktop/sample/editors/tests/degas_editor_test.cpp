// The degas conditions' form in each display mode, driven through its controls: the table's
// grid and its row commands, the vacuum level typed in the prep unit's unit, the backfill
// choice, a degas-condition file chosen into the record, the prep units' ports, and a form
// opened on stored values it cannot show that changes nothing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include "desktop/core/log.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/sample/editors/degas_cond_editor.h"
#include "desktop/sample/editors/record_fields.h"
#include "desktop/sample/editors/tests/editor_test_support.h"
#include "desktop/sample/tests/message_capture.h"
#include "desktop/ui/grid_field.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/grid_ctrl.h"

using namespace rtest;
using namespace etest;

namespace {

// The flags select the form: table with vacuum gives mode 1, no table gives mode 0, a table alone
// gives mode 2, and a table with hide gives mode 3.
CSubsetOptions Options(bool table, bool vacuum, bool hide = false) {
    CSubsetOptions o;
    o.SetFlag(kOptDegasTable, table);
    o.SetFlag(kOptVacuumPrep, vacuum);
    o.SetFlag(kOptHideEvacuation, hide);
    return o;
}

// Types into a grid cell as the user does and ends the edit as Return does.
void TypeCell(CDegasTableEditor& grid, int row, int col, const QString& text) {
    // A failed ASSERT in this helper leaves just the helper; the calling test goes on and fails at
    // its next check.
    CGridCtrl* ctrl = grid.Grid();
    ASSERT_NE(ctrl, nullptr);
    FocusOn(ctrl);
    ctrl->EditCell(row + 1, col + 1);
    // Takes the first line edit found under the grid. An editor left over from an earlier call
    // could be picked up instead, which is why the deferred deletions are run before returning.
    auto* edit = ctrl->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    ctrl->EndEditing();
    // The closed editor goes only when deferred deletions run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Pump();
}

// Picks an item as the user does (the form listens to the user's choices only).
void Pick(QComboBox* box, int index) {
    // Setting the index in code does not make Qt emit activated, so the signal is sent by hand
    // afterwards.
    box->setCurrentIndex(index);
    emit box->activated(index);
    Pump();
}

// Two prep units whose ports count from 0. Unit 1 with port 2 gives the text "unit 2 port 3" and
// an evacuation time of 102, so a test can tell from the record which pair was asked for.
class FakeUnits : public IDegasPrepUnitSource {
public:
    std::vector<int> Units() const override { return {0, 1}; }
    bool ConditionsFor(int unit, int port, CDegasCond& into) const override {
        // Answers before writing to the record, so this port stands for one without conditions.
        if (port == 5) return false;
        into.Description = CStr::FromUtf8("unit " + std::to_string(unit + 1) + " port " +
                                          std::to_string(port + 1));
        into.EvacTime.SetValue(100 + port);
        return true;
    }
};

class DegasEditorTest : public ::testing::Test {
protected:
    // The application object comes first, since Qt widgets cannot exist without it, and the
    // templates have to be registered before a test builds an editor.
    void SetUp() override {
        App();
        RegisterDegasCondTemplates();
        SetProgramFileManager(&manager);
        UiSettings().logDlgSizeError = 1;
        UiSettings().programFolder = fitFolder.path();
    }
    void TearDown() override {
        // The prep unit source and the file manager are program-wide, so they are taken back here.
        // Otherwise a later test would see this one's units, or a pointer to a manager that died
        // with the fixture.
        SetDegasPrepUnitSource(nullptr);
        SetProgramFileManager(nullptr);
        UiSettings().logDlgSizeError = 0;
    }
    stest::CMessageCapture capture;
    // A reference into capture, so it has to be declared after it.
    std::shared_ptr<CScriptedMessageSink>& messages = capture.sink;
    QTemporaryDir fitFolder;
    CScratchDir dir;
    CFileManager manager{S("6573")};
};

}  // namespace

TEST_F(DegasEditorTest, TheVacuumPrepUnitFormEditsTheTableAndTheSettings) {
    const CSubsetOptions o = Options(true, true);
    CDegasCond record(&o);
    CDegasCondEditor ed(nullptr, record);
    EXPECT_EQ(ed.GetDialogId(), kDegasTemplateMode1);
    CDegasTableEditor* grid = ed.TableEditor();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->DataRowCount(), 1);
    EXPECT_FALSE(Visible(ed, kCtlPrepRampRate)) << "no single heating step with a table";

    // Rows: at most five, at least one.
    while (record.DegasTable->Count < CDegasTable::kMaxSteps) ASSERT_TRUE(grid->AppendRow());
    // At five steps both ways of adding a row refuse, wherever the row would go.
    EXPECT_FALSE(grid->AppendRow());
    EXPECT_FALSE(grid->InsertRow(0));
    EXPECT_EQ(grid->DataRowCount(), 5);
    ASSERT_TRUE(grid->DeleteRow(4));
    grid->Clear();
    EXPECT_EQ(record.DegasTable->Count, 1) << "clearing leaves one default step";
    // The last remaining step cannot be deleted, so the table keeps at least one row.
    EXPECT_FALSE(grid->DeleteRow(0));

    // The ramp column is the vacuum unit's: at most 10 deg C/min.
    TypeCell(*grid, 0, 1, "2.5");
    // Column 1 edits one of two ramp rates kept in the same step; the next check shows that the
    // other still holds its 10.
    EXPECT_EQ(record.DegasTable->Entries[0].HLRampRate, 2.5);
    EXPECT_EQ(record.DegasTable->Entries[0].BXRampRate, 10) << "the flowing-gas rate untouched";
    TypeCell(*grid, 0, 1, "15");
    EXPECT_EQ(record.DegasTable->Entries[0].HLRampRate, 2.5) << "15 is beyond the vacuum unit";
    // The soak temperature is typed in the user's temperature unit.
    TypeCell(*grid, 0, 0, DSoakTemp::Formatter().FormatDisplayText(250).ToQString().trimmed());
    // The columns typed into here are 0 for the soak temperature, 1 for the ramp and 2 for the
    // soak time.
    TypeCell(*grid, 0, 2, "120");
    // The temperature went through display text in the user's unit, so rounding there may move it
    // slightly; the time is a whole number and has to match exactly.
    EXPECT_NEAR(record.DegasTable->Entries[0].SoakTemp, 250, 0.5);
    EXPECT_EQ(record.DegasTable->Entries[0].StepSoakTime, 120);

    // The vacuum level is typed in the prep unit's unit, a thousandth of the stored one.
    Type(ed, kCtlVacuumLevel, "50", kCtlEvacTime);
    // 50 typed is stored as 50 / 1000 = 0.05; the tolerance covers just the floating-point
    // division.
    EXPECT_NEAR(record.VacuumLevel.GetValue(), 0.05, 1e-12);

    // The backfill type can be chosen only while backfill is on.
    auto* type1 = Control<QAbstractButton>(ed, kCtlBackfillType1);
    ASSERT_NE(type1, nullptr);
    EXPECT_TRUE(type1->isEnabled());
    // The record starts with backfill on, so this click turns it off and the next one turns it on
    // again, which frees the type buttons for the choice that follows.
    Control<QAbstractButton>(ed, kCtlBackfill)->click();
    EXPECT_EQ(record.Backfill, 0);
    EXPECT_FALSE(type1->isEnabled());
    Control<QAbstractButton>(ed, kCtlBackfill)->click();
    type1->click();
    EXPECT_EQ(record.BackfillType, 1);
    EXPECT_TRUE(ed.IsModified());
    Screenshot(ed, "degas_conditions_vacuum_prep", fitFolder);
}

TEST_F(DegasEditorTest, EachModeShowsItsOwnFields) {
    // The first three flags are the options that go in; the template and the next three flags are
    // what the form should show, and the last entry names the picture and the failing case.
    struct Case {
        bool table, vacuum, hide;
        unsigned templateId;
        bool grid, single, evacuation;
        const char* shot;
    };
    // Without a table the vacuum flag decides whether the single heating step is shown; with one,
    // hide decides whether the evacuation fields are. A table with vacuum is covered by the test
    // before this one.
    const Case cases[] = {
        {false, true, false, kDegasTemplateMode0, false, true, true, "degas_conditions_single"},
        {false, false, false, kDegasTemplateMode0, false, false, false, "degas_conditions_none"},
        {true, false, false, kDegasTemplateMode2, true, false, true, "degas_conditions_ports"},
        {true, false, true, kDegasTemplateMode3, true, false, false, "degas_conditions_table"},
    };
    for (const Case& c : cases) {
        const CSubsetOptions o = Options(c.table, c.vacuum, c.hide);
        CDegasCond record(&o);
        CDegasCondEditor ed(nullptr, record);
        EXPECT_EQ(ed.GetDialogId(), c.templateId);
        // The table editor is null in the modes without a table, so callers have to test it before
        // use.
        EXPECT_EQ(ed.TableEditor() != nullptr, c.grid) << c.shot;
        EXPECT_EQ(Visible(ed, kCtlSoakTemperature), c.single) << c.shot;
        EXPECT_EQ(Visible(ed, kCtlEvacRate), c.evacuation) << c.shot;
        Screenshot(ed, c.shot, fitFolder);
    }
}

TEST_F(DegasEditorTest, APortOfAPrepUnitFillsTheRecordAndNoPortPutsItBack) {
    const CSubsetOptions o = Options(true, false);
    {
        // The first editor lives in its own block so that it is gone before a unit source is
        // installed. With no source the combo is disabled and shows one fixed text.
        CDegasCond record(&o);
        CDegasCondEditor ed(nullptr, record);
        auto* unit = Control<QComboBox>(ed, kCtlPrepUnit);
        ASSERT_NE(unit, nullptr);
        EXPECT_FALSE(unit->isEnabled()) << "no prep unit in this program";
        EXPECT_EQ(unit->itemText(0), UiText(2841));
    }
    // Installed before the second editor is built, which then finds two units and enables the
    // combo.
    SetDegasPrepUnitSource(std::make_shared<FakeUnits>());
    CDegasCond record(&o);
    record.Description = CStr(u"mine");
    CDegasCondEditor ed(nullptr, record);
    auto* unit = Control<QComboBox>(ed, kCtlPrepUnit);
    auto* port = Control<QComboBox>(ed, kCtlPrepPort);
    ASSERT_TRUE(unit && port);
    EXPECT_TRUE(unit->isEnabled());
    // Six ports plus the "no port" entry at index 0, so the combo's index is one above the port
    // number the source is asked for.
    EXPECT_EQ(port->count(), 7);
    // The unit combo has no such extra entry: index 1 is unit 1. Index 3 of the port combo is port
    // 2, hence "unit 2 port 3" and 100 + 2 = 102.
    Pick(unit, 1);
    Pick(port, 3);
    EXPECT_EQ(record.Description.ToUtf8(), "unit 2 port 3");
    EXPECT_EQ(record.EvacTime.GetValue(), 102);
    Pick(port, 6);  // a port without conditions changes nothing
    EXPECT_EQ(record.Description.ToUtf8(), "unit 2 port 3");
    // The failed port in between must not disturb the saved values: what comes back is the record
    // from before the first port, not from before the last choice.
    Pick(port, 0);
    EXPECT_EQ(record.Description.ToUtf8(), "mine") << "back to the values before the first port";
    // 10 is the evacuation time a new record starts with; the test had changed just the
    // description.
    EXPECT_EQ(record.EvacTime.GetValue(), 10);
}

TEST_F(DegasEditorTest, AChosenFileIsCopiedInAndABadOneChangesNothing) {
    const CSubsetOptions o = Options(true, true);
    const std::string path = dir.File("overnight.DEG");
    {
        // The file is opened for exclusive access, so the block has to close it before the editor
        // reads the same path.
        CDegasCond file(&manager, CFileSpec(S(path)), kAccessExclusive);
        ASSERT_TRUE(file.IsOpen());
        file.Description = CStr(u"Overnight");
        file.HoldPressure.SetValue(250);
        // A new record already has one step, so this makes two, a count the grid can only show
        // once it has read the file.
        file.DegasTable->Insert(CDegasTableEntry(), 0);
        ASSERT_NE(file.Create(CFileSpec()), 0);
    }
    CDegasCond record(&o);
    CDegasCondEditor ed(nullptr, record);
    ASSERT_TRUE(ed.OnFileChosen(QString::fromStdString(path)));
    EXPECT_EQ(record.Description.ToUtf8(), "Overnight");
    EXPECT_EQ(record.HoldPressure.GetValue(), 250);
    EXPECT_EQ(ed.TableEditor()->DataRowCount(), 2) << "the grid shows the file's steps";
    EXPECT_EQ(Control<QLineEdit>(ed, kCtlHoldPressure)->text().trimmed(), "250");
    EXPECT_TRUE(ed.IsModified());

    // The whole record is compared as bytes, so a failed load that changed even one field would be
    // noticed.
    const auto before = Bytes(record);
    // Emptied so that a message found afterwards must come from the missing file.
    messages->m_asked.clear();
    EXPECT_FALSE(ed.OnFileChosen(QString::fromStdString(dir.File("missing.DEG"))));
    EXPECT_EQ(Bytes(record), before);
    EXPECT_FALSE(messages->m_asked.empty()) << "the file's error is shown";

    // The novice form's selector does the same into its view's record.
    CDegasCond novice(&o);
    // The novice editor needs a view to belong to; this one is built on the same record that the
    // chosen file goes into.
    CDegasCondEditor host(nullptr, novice);
    CNoviceDegasCondEditor* sub = CreateNoviceDegasCondEditor(&host, novice, 7777, 0);
    ASSERT_TRUE(sub->OnFileChosen(QString::fromStdString(path)));
    EXPECT_EQ(novice.Description.ToUtf8(), "Overnight");
}

TEST_F(DegasEditorTest, OpeningOnValuesItCannotShowChangesNothing) {
    for (bool vacuum : {true, false}) {
        const CSubsetOptions o = Options(true, vacuum);
        CDegasCond record(&o);
        // The values are put straight into the record, because typing them into the form would be
        // refused.
        SetStoredValue(record.EvacRampRate, 50);   // beyond 10
        SetStoredValue(record.VacuumLevel, 5000);  // beyond 1000
        record.Backfill = 7;
        record.BackfillType = 4;
        record.DegasTable->Entries[0].SoakTemp = 900;
        const auto before = Bytes(record);
        {
            CDegasCondEditor ed(nullptr, record);
            ed.GetWnd()->show();
            Pump();
            // At least one field has to be marked as wrong; the form reports a value it cannot
            // show instead of correcting it.
            EXPECT_TRUE(ed.HasErrorField());
            // Typing a valid value and leaving the field makes the form store an edit while the
            // bad values are still there. That edit must not carry corrections to the other fields
            // with it.
            Type(ed, kCtlEvacTime, "60", kCtlHoldPressure);
        }
        // Undoes the one intended change, 60 back to the starting 10, so that the comparison
        // covers the rest of the record. The editor is closed by then, so writes on closing would
        // show as well.
        record.EvacTime.SetValue(10);
        EXPECT_EQ(Bytes(record), before) << vacuum;
    }
}

TEST_F(DegasEditorTest, TheStepsAreReadOnlyWhileTheSampleIsInAnalysisOrDone) {
    // Another holder of the file answers the editor's question for the sample's state.
    struct Holder : CBaseMMI {
        explicit Holder(Hub* hub) : CBaseMMI(hub) {}
        void OnHubNotify(const SHubKey&, CBaseRequest&) override {}
        int32_t OnHubRequest(const SHubKey&, CBaseRequest& r) override {
            // Other requests are passed over; the tag has to be tested before the cast on the next
            // line.
            if (r.m_tag != CodeRequest::kTag || r.m_kind != 4) return kHubNotConcerned;
            // The state is filled in even when the answer is not an acceptance. The cases with
            // state 1 or 2 and another answer therefore show that the editor ignores a value
            // nobody vouched for.
            static_cast<CodeRequest&>(r).m_value = state;
            return answer;
        }
        int32_t state = 0;
        int32_t answer = kHubAccept;
    };
    struct Case {
        int32_t state, answer;
        bool readOnly;
    };
    // With an accepted answer, states 1, 2 and 32 lock the steps while 4, 8 and 0 leave them open.
    // An answer of not concerned or refused leaves them open whatever the state.
    const Case cases[] = {
        {1, kHubAccept, true},        {2, kHubAccept, true},  {32, kHubAccept, true},
        {4, kHubAccept, false},       {8, kHubAccept, false}, {0, kHubAccept, false},
        {1, kHubNotConcerned, false}, {2, kHubRefuse, false},
    };
    const CSubsetOptions o = Options(true, false);
    const QString path = QString::fromStdString(dir.File("s.SMP"));
    for (const Case& c : cases) {
        // A new hub for each case, so no holder from an earlier case can answer.
        Hub hub;
        Holder holder(&hub);
        holder.state = c.state;
        holder.answer = c.answer;
        // Attached under the same path the editor is given, and before the editor is built, since
        // the check right after construction expects the state to be known.
        hub.Attach(&holder, 0, CStr::FromQString(path), kAccessSharedRead);
        CDegasCond record(&o);
        {
            CDegasCondEditor ed(nullptr, record, &hub, path);
            ASSERT_NE(ed.TableEditor(), nullptr);
            EXPECT_EQ(ed.TableEditor()->IsReadOnly(), c.readOnly) << c.state << " " << c.answer;
            // The lock has to reach the grid control itself and not just the flag of the table
            // editor.
            EXPECT_EQ(ed.TableEditor()->Grid()->IsEditable(), !c.readOnly) << c.state;
        }
        // The holder leaves the hub after the editor has closed and while both objects still
        // exist.
        hub.DetachAll(&holder);
    }
}
