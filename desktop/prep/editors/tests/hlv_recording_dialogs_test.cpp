// The degas unit's recording dialogs (record start, store, outgas/leak): OK needs a channel and a
// table name no other step records other channels into, and leaves the step holding one use of
// its table; Cancel leaves the step and the script's tables as they were.
#include <QAbstractButton>
#include <QLineEdit>
#include <QStatusBar>
#include <functional>
#include <memory>

#include "desktop/prep/editors/hlv_step_templates.h"
#include "desktop/prep/editors/tests/hlv_editors_test_util.h"
#include "desktop/prep/hlv_steps.h"
#include "desktop/ui/ui_env.h"

namespace {

using HLVRecordingDialogs = HLVEditorsTest;

// A missing table and a table without channels both come back as an empty list; tests that need to
// tell them apart also check the use count or the number of tables.
std::vector<uint16_t> HLVChannelsOf(const CScrRecTableList& tables, const char* name) {
    const CScrRecTable* t = tables.Find(CStr::FromUtf8(name));
    return t ? t->Channels() : std::vector<uint16_t>{};
}

// Counts the steps that hold the table; 0 when the list has no table of that name.
int HLVUsesOf(const CScrRecTableList& tables, const char* name) {
    const CScrRecTable* t = tables.Find(CStr::FromUtf8(name));
    return t ? t->GetUseCount() : 0;
}

// The script for the user is queued before Edit is called and runs inside the dialog's own event
// loop, so HLVOnOpenDialog has to come first. Its captures by reference stay valid because Edit
// returns only after the dialog has closed.
TEST_F(HLVRecordingDialogs, ARecordStartNeedsAChannel) {
    CScrHLVRecordStart step;
    bool stayedOpen = false;
    HLVOnOpenDialog([&](QWidget* w) {
        EXPECT_EQ(HLVEdit(w, kHLVCtlTableName)->text(), "Continuous");
        EXPECT_EQ(HLVEdit(w, kHLVCtlRecordInterval)->text(), "1.00");
        HLVButton(w, IDOK)->click();
        // Noted here, between the two clicks on OK, because a refusal shows only in the dialog
        // still being open. The first OK has no channel to accept.
        stayedOpen = w->isVisible();
        HLVButton(w, kHLVCtlFirstChannel + 3)->click();
        HLVButton(w, kHLVCtlFirstChannel + 10)->click();
        HLVType(w, kHLVCtlRecordInterval, "0.01");
        HLVButton(w, IDOK)->click();
    });
    // The arguments after the parent are: editable, the script's table list, and whether the step
    // is new.
    EXPECT_TRUE(step.Edit(nullptr, true, tables, true));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(Warnings(), std::vector<std::string>{Text(2065)});
    EXPECT_EQ(step.m_Data.SelectedChannels(), (std::vector<uint16_t>{3, 10}));
    // 0.01 is the lower limit of the interval, so this also shows that the limit itself is
    // accepted.
    EXPECT_EQ(step.m_dInterval, 0.01);
    EXPECT_EQ(HLVChannelsOf(tables, "Continuous"), (std::vector<uint16_t>{3, 10}));
    // One use, although OK was clicked twice: the refused click must not have registered the
    // table.
    EXPECT_EQ(HLVUsesOf(tables, "Continuous"), 1);
}

TEST_F(HLVRecordingDialogs, ARecordIntervalOutsideItsLimitsIsRefused) {
    CScrHLVRecordStart step;
    // With a channel already selected, the interval is the one thing left that can keep the dialog
    // open.
    step.m_Data.Select(0, true);
    HLVOnOpenDialog([&](QWidget* w) {
        HLVType(w, kHLVCtlRecordInterval, "1000");
        HLVButton(w, IDOK)->click();
        EXPECT_TRUE(w->isVisible());
        // HLVType leaves the focus on Cancel; going back to the field brings its range message to
        // the status bar.
        FindControl(w, kHLVCtlRecordInterval)->setFocus(Qt::OtherFocusReason);
        HLVPump();
        // The range, then the field it is about.
        const QString said = w->findChild<QStatusBar*>()->currentMessage();
        EXPECT_TRUE(said.startsWith(UiFormat(1703, {"0.01", "999.99"}))) << said.toStdString();
        EXPECT_TRUE(said.endsWith(QStringLiteral("]"))) << said.toStdString();
        // The upper limit itself must pass, where 1000 just above it did not.
        HLVType(w, kHLVCtlRecordInterval, "999.99");
        HLVButton(w, IDOK)->click();
    });
    EXPECT_TRUE(step.Edit(nullptr, true, tables, true));
    EXPECT_EQ(step.m_dInterval, 999.99);
}

// A name that another step records other channels into is refused until the channels agree.
TEST_F(HLVRecordingDialogs, ATableNameMustKeepItsChannels) {
    // The two actions run one after the other on the same open dialog, so the second starts from
    // the boxes the first has left.
    struct SCase {
        const char* name;
        std::function<std::unique_ptr<CScrAnlStep>()> make;
        std::function<void(QWidget*)> conflicting;  // the user's first choice
        std::function<void(QWidget*)> agreeing;     // and the one that matches the table
    };
    const auto click = [](std::initializer_list<unsigned> ids) {
        // The ids are copied into a vector that the returned function owns, because the array
        // behind an initializer_list is gone once this call ends.
        std::vector<unsigned> v(ids);
        return [v](QWidget* w) {
            for (unsigned id : v) HLVButton(w, id)->click();
        };
    };
    // The clicks toggle, and the goal is signal 3 alone. Record start checks 2, then unchecks 2
    // and checks 3. Store checks 3 and 4, then unchecks 4.
    const SCase cases[] = {
        {"record start",
         [] {
             auto s = std::make_unique<CScrHLVRecordStart>();
             s->m_Data.SetName(CStr(u"Shared"));
             return s;
         },
         click({kHLVCtlFirstChannel + 2}),
         click({kHLVCtlFirstChannel + 2, kHLVCtlFirstChannel + 3})},
        {"store",
         [] {
             auto s = std::make_unique<CScrHLVStoreRecording>();
             s->m_Data.SetName(CStr(u"Shared"));
             return s;
         },
         click({kHLVCtlFirstChannel + 3, kHLVCtlFirstChannel + 4}),
         click({kHLVCtlFirstChannel + 4})},
        {"outgas/leak",
         [] {
             // A new measurement records signal 2, so it conflicts without a click; checking the
             // port transducer box turns that into signal 3.
             auto s = std::make_unique<CScrHLVMeasureOutgasLeak>();
             s->m_TableName = CStr(u"Shared");
             return s;
         },
         [](QWidget*) {}, click({kHLVCtlOutgasSignal})},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CScrRecTableList list(1);
        // Another step records signal 3 alone into "Shared".
        CScrHLVMeasureOutgasLeak other;
        other.m_TableName = CStr(u"Shared");
        // Value 1 selects the port transducer, which is recorded as signal 3; the assertion below
        // makes sure of it before the dialog is tried.
        other.m_uiSignal = 1;
        other.AddRecTables(list);
        ASSERT_EQ(HLVChannelsOf(list, "Shared"), std::vector<uint16_t>{3});
        // The sink lives as long as the test and gathers warnings over all cases, so it is emptied
        // for the exact comparison below.
        sink->m_asked.clear();
        auto step = c.make();
        bool refused = false;
        HLVOnOpenDialog([&](QWidget* w) {
            c.conflicting(w);
            HLVButton(w, IDOK)->click();
            refused = w->isVisible();
            c.agreeing(w);
            HLVButton(w, IDOK)->click();
        });
        EXPECT_TRUE(step->Edit(nullptr, true, list, true));
        EXPECT_TRUE(refused);
        EXPECT_EQ(Warnings(), std::vector<std::string>{Text(2066)});
        // One table with two uses: the accepted step has joined the existing table and not added a
        // second one of the same name.
        EXPECT_EQ(list.GetCount(), 1);
        EXPECT_EQ(HLVUsesOf(list, "Shared"), 2) << "the table is shared";
    }
}

// Cancel puts back the step and the use it held of its table (none for a new step), whatever was
// edited; OK on a renamed step moves its use to the new name.
TEST_F(HLVRecordingDialogs, CancelKeepsTheStepAndItsTableUse) {
    // make is a factory because a case needs two equal steps, one already in the script and one
    // new. edit runs on four dialogs in turn.
    struct SCase {
        const char* name;
        std::function<std::unique_ptr<CScrAnlStep>()> make;  // records into "Rise"
        std::function<void(QWidget*)> edit;                  // renames it "Fall" and more
    };
    const SCase cases[] = {
        {"record start",
         [] {
             auto s = std::make_unique<CScrHLVRecordStart>();
             s->m_Data.SetName(CStr(u"Rise"));
             s->m_Data.Select(1, true);
             s->m_dInterval = 5;
             return s;
         },
         [](QWidget* w) {
             HLVType(w, kHLVCtlTableName, "Fall");
             HLVButton(w, kHLVCtlFirstChannel + 4)->click();
             HLVType(w, kHLVCtlRecordInterval, "2");
         }},
        {"store",
         [] {
             auto s = std::make_unique<CScrHLVStoreRecording>();
             s->m_Data.SetName(CStr(u"Rise"));
             s->m_Data.Select(18, true);
             // The text slots are not in signal order: slot 0 is signal 17, slot 1 is signal 19
             // and slot 2 is signal 18.
             s->m_Texts[2] = CStr(u"Gauge");  // signal 18
             return s;
         },
         [](QWidget* w) {
             HLVType(w, kHLVCtlTableName, "Fall");
             // Clearing first moves the selection from signal 18 to signal 19 alone, so name,
             // channels and texts all differ from the original.
             HLVButton(w, kHLVCtlClearChannels)->click();
             HLVButton(w, kHLVCtlChannel19)->click();
             HLVType(w, kHLVCtlText19, "Mantle");
         }},
        {"outgas/leak",
         [] {
             auto s = std::make_unique<CScrHLVMeasureOutgasLeak>();
             s->m_TableName = CStr(u"Rise");
             return s;
         },
         [](QWidget* w) {
             HLVType(w, kHLVCtlTableName, "Fall");
             HLVButton(w, kHLVCtlOutgasSignal)->click();
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CScrRecTableList list(1);
        auto step = c.make();
        // Gives the list the use that a step already in the script holds; the dialog is then
        // opened with newStep false and has to withdraw it.
        step->AddRecTables(list);
        const auto channels = HLVChannelsOf(list, "Rise");
        // The written record serves as the comparison, so a change in any member the step writes
        // would show.
        const auto before = HLVBytes(*step);
        HLVOnOpenDialog([&](QWidget* w) {
            // The step held the only use, so the table itself goes from the list and the count
            // falls to 0.
            EXPECT_EQ(list.GetCount(), 0) << "the step's use leaves while it is edited";
            c.edit(w);
            HLVButton(w, IDCANCEL)->click();
        });
        EXPECT_FALSE(step->Edit(nullptr, true, list, false));
        EXPECT_EQ(HLVBytes(*step), before);
        EXPECT_EQ(list.GetCount(), 1);
        EXPECT_EQ(HLVUsesOf(list, "Rise"), 1);
        // The channels are compared too: the table must return with those of the original step,
        // not with the edited ones.
        EXPECT_EQ(HLVChannelsOf(list, "Rise"), channels);

        // Read-only: nothing can be confirmed, the use stays.
        HLVOnOpenDialog([&](QWidget* w) {
            EXPECT_FALSE(HLVButton(w, IDOK)->isEnabled());
            // The edits are attempted here as well, so the byte comparison would reveal one that
            // stayed in the step after Cancel.
            c.edit(w);
            HLVButton(w, IDCANCEL)->click();
        });
        EXPECT_FALSE(step->Edit(nullptr, false, list, false));
        EXPECT_EQ(HLVBytes(*step), before);
        EXPECT_EQ(HLVUsesOf(list, "Rise"), 1);

        // A new step that is cancelled leaves no table behind.
        CScrRecTableList fresh(1);
        // A new step has no use in the list when its dialog opens, so Cancel must not register one
        // as it does for an existing step.
        auto added = c.make();
        HLVOnOpenDialog([&](QWidget* w) {
            c.edit(w);
            HLVButton(w, IDCANCEL)->click();
        });
        EXPECT_FALSE(added->Edit(nullptr, true, fresh, true));
        EXPECT_EQ(fresh.GetCount(), 0);

        // OK moves the use to the new name.
        HLVOnOpenDialog([&](QWidget* w) {
            // Cancel has restored the step twice by now, so these toggling clicks start from the
            // same boxes as in the first dialog.
            c.edit(w);
            HLVButton(w, IDOK)->click();
        });
        EXPECT_TRUE(step->Edit(nullptr, true, list, false));
        // A single table remains, which together with the use of "Fall" shows that "Rise" was
        // given up and not kept beside it.
        EXPECT_EQ(list.GetCount(), 1);
        EXPECT_EQ(HLVUsesOf(list, "Fall"), 1);
        EXPECT_EQ(step->GetRecTableName().ToUtf8(), "Fall");
    }
}

TEST_F(HLVRecordingDialogs, TheStoreTextsFollowTheirBoxesAndClearAllClearsEveryChannel) {
    CScrHLVStoreRecording step;
    // Selects all 20 channels, including 11 to 16, which the dialog does not show.
    for (uint32_t c = 0; c < 20; ++c) step.m_Data.Select(c, true);
    step.m_Texts[0] = CStr(u"Pressure?");     // signal 17
    step.m_Texts[1] = CStr(u"Temperature?");  // signal 19
    HLVOnOpenDialog([&](QWidget* w) {
        EXPECT_EQ(HLVEdit(w, kHLVCtlText17)->text(), "Pressure?");
        EXPECT_EQ(HLVEdit(w, kHLVCtlText19)->text(), "Temperature?");
        // Signal 18 has no text yet; its edit is enabled because its box is checked, whatever the
        // text holds.
        EXPECT_TRUE(HLVEnabled(w, kHLVCtlText18));
        HLVButton(w, kHLVCtlClearChannels)->click();
        for (unsigned id : {kHLVCtlText17, kHLVCtlText18, kHLVCtlText19})
            EXPECT_FALSE(HLVEnabled(w, id)) << id;
        EXPECT_FALSE(HLVButton(w, kHLVCtlFirstChannel)->isChecked());
        // Checking one box again enables that edit alone, and it gives OK the channel it requires.
        HLVButton(w, kHLVCtlChannel18)->click();
        EXPECT_TRUE(HLVEnabled(w, kHLVCtlText18));
        EXPECT_FALSE(HLVEnabled(w, kHLVCtlText17));
        HLVType(w, kHLVCtlText18, "Vacuum?");
        HLVButton(w, IDOK)->click();
    });
    EXPECT_TRUE(step.Edit(nullptr, true, tables, true));
    // Channels 11 to 16 have no box: only the button cleared them.
    EXPECT_EQ(step.m_Data.SelectedChannels(), std::vector<uint16_t>{18});
    // The prompts of 17 and 19 survive although their channels were cleared: clearing works on the
    // selection and leaves the texts alone.
    EXPECT_EQ(step.GetSignalPrompt(17).ToUtf8(), "Pressure?");
    EXPECT_EQ(step.GetSignalPrompt(18).ToUtf8(), "Vacuum?");
    EXPECT_EQ(step.GetSignalPrompt(19).ToUtf8(), "Temperature?");
    // "Store" is the name a new store step has by itself, as the test never types one.
    EXPECT_EQ(HLVChannelsOf(tables, "Store"), std::vector<uint16_t>{18});
}

}  // namespace
