// The pages added to the conditions editors (preparation, dosing, the separate Po and
// temperature form) opened from their buttons, and the compact editor on the target table with
// its buttons, pages and lock notice.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include "desktop/conditions/analysis_cond_editor.h"
#include "desktop/conditions/dose_opt_editor.h"
#include "desktop/conditions/free_space_editor.h"
#include "desktop/conditions/prep_editor.h"
#include "desktop/conditions/pt_cond_editor.h"

#include "desktop/conditions/tests/cond_test_support.h"
#include "desktop/core/base_units.h"
#include "desktop/core/subset_options.h"
#include "desktop/ui/container.h"
#include "desktop/ui/coord_record.h"
#include "desktop/ui/ui_env.h"
#include "desktop/ui/ui_number.h"

namespace {

using ctest::Bytes;
using ctest::Control;

// Opens the full and the compact conditions editor in a frame, clicks their buttons and checks
// which pages appear and what the record holds afterwards. The editors work on the fixture's own
// record, so a test sets it up before Open and reads it directly after a click. GiveOptions comes
// before Open where a family matters. A test that opens several editors calls TearDown between
// them and sets container to null, so that a closed container is not touched again.
class EditorPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs its application object before the first widget is built.
        ctest::App();
        RegisterConditionsCompactEditor();
    }
    void TearDown() override {
        // Nothing was opened, or the test has closed its editor and cleared the pointer itself.
        if (!container) return;
        for (int i = 0; i < container->ChildCount(); ++i) {
            CContainer* page = container->GetChild(i);
            // A changed page makes the editor ask the user before it closes, so the marks are
            // cleared on the pages, their views, the container's views and the container before
            // the frame is closed.
            page->SetModified(false);
            for (int v = 0; v < page->ViewCount(); ++v) page->ViewAt(v)->SetModified(false);
        }
        for (int i = 0; i < container->ViewCount(); ++i) container->ViewAt(i)->SetModified(false);
        container->SetModified(false);
        container->CloseFrame();
        // Lets queued events run, so that work left over from closing does not reach into the next
        // editor.
        ctest::Pump();
    }
    void GiveOptions(std::initializer_list<int32_t> on) {
        // Static, because registered tables stay for the whole run: the first call gives
        // "cond-pages-family-1", and no later call of any test in this program meets a name
        // already used.
        static int serial = 0;
        auto table = std::make_shared<CSubsetOptions>();
        for (int32_t id : on) table->SetFlag(id, true);
        const CStr name = CStr::FromUtf8("cond-pages-family-" + std::to_string(++serial));
        RegisterSubsetOptions(name, table);
        cond.SetOptionFlags(name);
    }
    template <typename E>
    E& Open(unsigned templateId) {
        // The record holds the fixture's conditions and a function that builds the view. The view
        // attaches itself to the container it is given, so the pointer from new is not kept, and
        // the cast is valid because the document passed in is cond.
        auto* record = new CCoordSubsetRecord(cond, [templateId](CCoordSubset& doc, CContainer* c) {
            new E(templateId, c, static_cast<CGasAdsAnalysisCond&>(doc), nullptr, QString());
            return true;
        });
        container = new CContainer(record, true);
        EXPECT_TRUE(container->CreateFrame(QRect(0, 0, 640, 480)));
        // The builder made an E as the container's first view, so the template argument must name
        // the editor that belongs to the template number.
        return *static_cast<E*>(container->ViewAt(0));
    }
    QAbstractButton* Button(unsigned id) {
        auto* b = Control<QAbstractButton>(*container->ViewAt(0), id);
        EXPECT_NE(b, nullptr) << id;
        return b;
    }

    ctest::CScriptedMessages messages;
    // Shared by reference with the open editor and its pages; TearDown closes them before this
    // member is destroyed.
    CGasAdsAnalysisCond cond;
    CContainer* container = nullptr;
};

TEST_F(EditorPagesTest, FullEditorOpensPreparationAndDosingPages) {
    GiveOptions({1028, 1042, 1041});
    // Set before the editor opens, so that the dosing button is enabled from the start.
    cond.AnalysisMode = CGasAdsAnalysisCond::kDosing;
    auto& ed = Open<CGasAdsAnalysisCondEditor>(kCondEditorTemplate);
    Button(kCtlPrepButton)->click();
    EXPECT_NE(dynamic_cast<CGasAdsAnalysisPrepEditor*>(ed.FindPage(kPrepHeatingTemplate)), nullptr)
        << "heating analyzers get the heating form";
    EXPECT_TRUE(Button(kCtlDosingButton)->isEnabled());
    Button(kCtlDosingButton)->click();
    auto* dose = dynamic_cast<CGasAdsDoseOptEditor*>(ed.FindPage(kDosePageTemplate));
    ASSERT_NE(dose, nullptr);
    // The preparation page is child 0 and the dosing page child 1, in the order they were opened;
    // the next step relies on this index.
    EXPECT_EQ(container->ChildCount(), 2);

    // Back to target pressures: the dosing page holds changes, so the user is asked; Cancel
    // keeps the mode and the page.
    container->GetChild(1)->SetModified(true);
    // The answer has to be in place before the click, since the question is put while the mode
    // change is being handled.
    messages.sink->Script({kAnsCancel});
    Button(kCtlModeTargets)->click();
    ctest::Pump();
    ASSERT_EQ(messages.sink->m_asked.size(), 1u);
    EXPECT_EQ(cond.AnalysisMode, CGasAdsAnalysisCond::kDosing);
    EXPECT_NE(ed.FindPage(kDosePageTemplate), nullptr);
    // With Yes the same click goes through: the page closes, the mode changes and the dosing
    // button is disabled.
    messages.sink->Script({kAnsYes});
    Button(kCtlModeTargets)->click();
    ctest::Pump();
    EXPECT_EQ(cond.AnalysisMode, CGasAdsAnalysisCond::kTargetPressures);
    EXPECT_EQ(ed.FindPage(kDosePageTemplate), nullptr);
    EXPECT_FALSE(Button(kCtlDosingButton)->isEnabled());
}

TEST_F(EditorPagesTest, FullEditorTellsTheDosingPageAboutAbsolutePressures) {
    GiveOptions({1028});
    cond.AnalysisMode = CGasAdsAnalysisCond::kDosing;
    // One entry is enough to give the page's list a row 0 to read.
    cond.DoseOptions.Entries.assign(1, CGasAdsDoseOptEntry());
    cond.DoseOptions.Entries[0].RelativePressure = 0.5;
    auto& ed = Open<CGasAdsAnalysisCondEditor>(kCondEditorTemplate);
    Button(kCtlDosingButton)->click();
    Editor* page = ed.FindPage(kDosePageTemplate);
    ASSERT_NE(page, nullptr);
    auto* list = Control<QListWidget>(*page, kCtlDoseList);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->item(0)->text().startsWith("0.5"));
    // The page is already open, so the switch has to reach it and redraw its rows. The relative
    // pressure 0.5 then reads 500, a factor of 1000; just the start of the text is compared
    // because the row goes on after the pressure.
    Button(kCtlAbsoluteSwitch)->click();
    EXPECT_TRUE(list->item(0)->text().startsWith("500")) << list->item(0)->text().toStdString();
}

// Where the family keeps a plain number from -10 to 10 in the entered analysis free space, the
// free-space page edits that number: no volume, no cm3, no ambient free space, and a volume
// stored before (45 cm3) is set to 0 as the page opens while a number in range stays.
TEST_F(EditorPagesTest, ThePlainFreeSpaceNumberIsEditedFromMinusTenToTen) {
    struct Case {
        double stored, opened;
    };
    // Both sides of the range: 10 is its end and stays, -10.5 is just outside and becomes 0 like
    // 45, and -3.5 shows that negative numbers are valid.
    for (const Case& c : {Case{45.0, 0.0}, Case{-3.5, -3.5}, Case{10.0, 10.0}, Case{-10.5, 0.0}}) {
        SCOPED_TRACE(c.stored);
        // Closes the editor of the case before; in the first pass there is none and the call
        // returns at once. As closing happens at the start of a pass, the last editor stays open
        // for the typing below.
        TearDown();
        container = nullptr;
        GiveOptions({kOptPlainFreeSpace});
        cond.FreeSpace.Type = 2;
        cond.FreeSpace.EnteredAnalysis = c.stored;
        auto& ed = Open<CGasAdsAnalysisCondEditor>(kCondEditorTemplate);
        Button(kCtlFreeSpaceButton)->click();
        ctest::Pump();
        Editor* page = ed.FindPage(kFreeSpacePlainTemplate);
        ASSERT_NE(dynamic_cast<CGasAdsFreespaceEditor*>(page), nullptr) << "the plain page";
        // The record itself is changed by opening the page, not merely the text shown in the
        // field.
        EXPECT_DOUBLE_EQ(cond.FreeSpace.EnteredAnalysis, c.opened);
        auto* number = Control<QLineEdit>(*page, kCtlEnteredAnalysis);
        ASSERT_NE(number, nullptr);
        EXPECT_TRUE(number->isEnabled()) << "type 2 is entered";
        EXPECT_DOUBLE_EQ(number->text().trimmed().toDouble(), c.opened);
        EXPECT_EQ(Control(*page, kCtlEnteredAmbient), nullptr) << "no ambient free space";
        for (unsigned id : {kCtlEnteredAnalysisLabel, kCtlEnteredAnalysisUnits}) {
            auto* label = Control<QLabel>(*page, id);
            ASSERT_NE(label, nullptr) << id;
            EXPECT_FALSE(label->text().contains("cm")) << label->text().toStdString();
        }
    }

    // Typed: a number of the range is kept, a volume beyond it is refused.
    Editor* page = static_cast<CGasAdsAnalysisCondEditor*>(container->ViewAt(0))
                       ->FindPage(kFreeSpacePlainTemplate);
    ASSERT_NE(page, nullptr);
    // A fatal failure inside a helper ends just the helper, so the macro is needed to stop the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(
        ctest::Type(*page, kCtlEnteredAnalysis, "-7.25", kCtlFreeSpaceTypeFirst + 2));
    EXPECT_DOUBLE_EQ(cond.FreeSpace.EnteredAnalysis, -7.25);
    ASSERT_NO_FATAL_FAILURE(
        ctest::Type(*page, kCtlEnteredAnalysis, "500", kCtlFreeSpaceTypeFirst + 2));
    EXPECT_DOUBLE_EQ(cond.FreeSpace.EnteredAnalysis, -7.25) << "500 is no number of the range";
}

// Without the option the page keeps the volumes in cm3 and a stored 45 stays.
TEST_F(EditorPagesTest, WithoutThePlainNumberTheFreeSpacesAreVolumes) {
    // No family is given here, so the record has no plain-number option.
    cond.FreeSpace.EnteredAnalysis = 45.0;
    auto& ed = Open<CGasAdsAnalysisCondEditor>(kCondEditorTemplate);
    Button(kCtlFreeSpaceButton)->click();
    ctest::Pump();
    Editor* page = ed.FindPage(kFreeSpaceTemplate);
    ASSERT_NE(page, nullptr);
    EXPECT_DOUBLE_EQ(cond.FreeSpace.EnteredAnalysis, 45.0);
    EXPECT_NE(Control(*page, kCtlEnteredAmbient), nullptr);
}

TEST_F(EditorPagesTest, FullEditorLockNoticeClosesPagesAndLocksTheMode) {
    auto& ed = Open<CGasAdsAnalysisCondEditor>(kCondEditorTemplate);
    Button(kCtlEquilButton)->click();
    Button(kCtlPoTButton)->click();
    Button(kCtlFreeSpaceButton)->click();
    ASSERT_EQ(container->ChildCount(), 3);
    // Values other than 0, so that the reset made by the notice can be seen.
    cond.PoAndT.poOption = 5;
    cond.PoAndT.temperatureOption = 1;
    CodeRequest notice(0, 10);
    // Value 4 tells the editor that the analysis runs with entered data: free space becomes type
    // 2, the Po and temperature options go back to 0, and the equilibration and Po pages close.
    notice.m_value = 4;
    ed.OnRecordNotify(ed.Key(), notice);
    ctest::Pump();
    EXPECT_EQ(container->ChildCount(), 1) << "the free-space page stays";
    EXPECT_EQ(cond.FreeSpace.Type, 2);
    EXPECT_EQ(cond.PoAndT.poOption, 0);
    EXPECT_EQ(cond.PoAndT.temperatureOption, 0);
    EXPECT_FALSE(Button(kCtlModeTargets)->isEnabled());
    EXPECT_FALSE(Button(kCtlPrepButton)->isEnabled()) << "buttons lock with entered data";

    // Value 8 lifts the lock; the mode and the preparation button can be used again.
    notice.m_value = 8;
    ed.OnRecordNotify(ed.Key(), notice);
    EXPECT_TRUE(Button(kCtlModeTargets)->isEnabled());
    EXPECT_TRUE(Button(kCtlPrepButton)->isEnabled());
}

TEST_F(EditorPagesTest, PoButtonsNameThePoUnit) {
    Open<CPTAnalysisCondEditor>(kPTCondTemplate);
    const QString unit = UiUnitLabel(GasPo_T::Instance());
    // Every string contains the empty one, so an empty label would let the checks below pass
    // without proving anything.
    ASSERT_FALSE(unit.isEmpty());
    EXPECT_TRUE(Button(kCtlPoTButton)->text().contains(unit))
        << Button(kCtlPoTButton)->text().toStdString();
    TearDown();
    container = nullptr;
    Open<CGasAdsAnalysisCondEditor>(kCondEditorTemplate);
    EXPECT_TRUE(Button(kCtlPoTButton)->text().contains(unit));
}

// Captions that name a unit follow the user's choice while the editors are open.
TEST_F(EditorPagesTest, UnitCaptionsFollowTheUnitsWhileOpen) {
    // The units belong to the whole program. A destructor puts them back even when an ASSERT
    // leaves the test early, so later tests do not start with unit 38.
    struct Restore {
        ~Restore() { CBaseUnits::Instance().ResetToDefaults(); }
    } restore;
    GiveOptions({1044});
    for (bool compact : {false, true}) {
        // The pass before ended with unit 38, so the starting unit is set again for the second
        // editor.
        CBaseUnits::Instance().SetUnit(GasPressureSym_T::Instance(), 39);
        CMMIEditor* ed = nullptr;
        if (compact)
            ed = &Open<CPTAnalysisCondEditor>(kPTCondTemplate);
        else
            ed = &Open<CGasAdsAnalysisCondEditor>(kCondEditorTemplate);
        const QString before = UiUnitLabel(GasPo_T::Instance());
        // Opened before the unit changes, so its title has to be renewed in place. Option 1044
        // gives the compact editor the separate form looked for next; the full editor has no such
        // page here and skips the title checks.
        if (compact) static_cast<CPTAnalysisCondEditor*>(ed)->OpenPoAndTemperaturePage();
        Editor* poT = compact
                          ? static_cast<CPTAnalysisCondEditor*>(ed)->FindPage(kSeparatePoTTemplate)
                          : nullptr;

        CBaseUnits::Instance().SetUnit(GasPressureSym_T::Instance(), 38);
        const QString after = UiUnitLabel(GasPo_T::Instance());
        // With equal labels the caption could not both contain the new one and lack the old one.
        ASSERT_NE(after, before) << "the two pressure units have different labels";
        const QString caption = Button(kCtlPoTButton)->text();
        EXPECT_TRUE(caption.contains(after)) << caption.toStdString();
        EXPECT_FALSE(caption.contains(before)) << caption.toStdString();
        if (poT) {
            const QString title = UiFormat(6247, {UiUnitLabel(GasPressureSym_T::Instance())});
            EXPECT_EQ(poT->GetTitle(), title);
            EXPECT_EQ(poT->GetContainer()->Title(), title);
        }
        TearDown();
        container = nullptr;
    }
}

TEST_F(EditorPagesTest, CompactEditorButtonsFollowTheFamily) {
    struct Case {
        std::initializer_list<int32_t> options;
        bool backfill, dosing;
    };
    // 1027 brings the backfill button and 7177 the choice between pressures and dosing. The
    // template is the same in all cases, so the difference comes from the family alone.
    const Case cases[] = {{{}, false, false}, {{1027}, true, false}, {{1027, 7177}, true, true}};
    for (const Case& c : cases) {
        GiveOptions(c.options);
        Open<CPTAnalysisCondEditor>(kPTCondDoseTemplate);
        const Editor& ed = *container->ViewAt(0);
        EXPECT_EQ(ed.FindField(kCtlBackfillButton) != nullptr, c.backfill);
        EXPECT_EQ(ed.FindField(kCtlPTPressureOrDosing) != nullptr, c.dosing);
        EXPECT_NE(ed.FindField(kCtlPrepButton), nullptr);
        TearDown();
        container = nullptr;
    }
}

TEST_F(EditorPagesTest, CompactEditorChoosesItsPageForms) {
    struct Case {
        std::initializer_list<int32_t> options;
        unsigned poT, backfill;
        bool separate;
    };
    const Case cases[] = {
        {{1027}, kCombinedPoTPlainTemplate, kBackfillTemplate, false},
        {{1027, 1044, 1048}, kSeparatePoTTemplate, kBackfillTableTemplate, true},
        // 1047 chooses the full editor's backfill form, not the compact one's
        {{1027, 1047}, kCombinedPoTPlainTemplate, kBackfillTemplate, false},
    };
    for (const Case& c : cases) {
        GiveOptions(c.options);
        auto& ed = Open<CPTAnalysisCondEditor>(kPTCondTemplate);
        // Taken after the editor is open and before a page is, so that any value a page writes
        // back while it fills its fields changes the bytes.
        const auto before = Bytes(cond);
        Button(kCtlPoTButton)->click();
        Editor* poT = ed.FindPage(c.poT);
        ASSERT_NE(poT, nullptr) << c.poT;
        EXPECT_EQ(dynamic_cast<CSeparatePoAndTEditor*>(poT) != nullptr, c.separate);
        Button(kCtlBackfillButton)->click();
        EXPECT_NE(ed.FindPage(c.backfill), nullptr) << c.backfill;
        EXPECT_EQ(Bytes(cond), before) << "opening pages stores nothing";
        TearDown();
        container = nullptr;
    }
}

// Each family's Po and temperature form, in the full and in the compact editor, opened from the
// Po button; both editors find the page again and close it on a lock notice.
TEST_F(EditorPagesTest, PoPageFormFollowsTheFamily) {
    struct Case {
        bool compact;
        std::initializer_list<int32_t> options;
        unsigned form;
    };
    // Options combine by precedence. In the full editor 1054 alone gives the form without "each",
    // but together with 1029 the minute form. In the compact editor 1049 with 1054 decides over
    // 1032, 1032 over 1024, and 1044 over 1049.
    const Case cases[] = {
        {false, {}, kCombinedPoTTemplate},
        {false, {1024, 1029}, kCombinedPoTPort3Template},
        {false, {1029, 1054}, kCombinedPoTMinuteTemplate},
        {false, {1054}, kCombinedPoTNoEachTemplate},
        {true, {}, kCombinedPoTPlainTemplate},
        {true, {1049}, kCombinedPoTTemplate},
        {true, {1049, 1054, 1032}, kCombinedPoTNoEachTemplate},
        {true, {1032, 1024}, kCombinedPoTMinuteTemplate},
        {true, {1024}, kCombinedPoTPort3Template},
        {true, {1044, 1049}, kSeparatePoTTemplate},
    };
    for (const Case& c : cases) {
        GiveOptions(c.options);
        CMMIEditor* ed = nullptr;
        if (c.compact)
            ed = &Open<CPTAnalysisCondEditor>(kPTCondTemplate);
        else
            ed = &Open<CGasAdsAnalysisCondEditor>(kCondEditorTemplate);
        Button(kCtlPoTButton)->click();
        Editor* page = c.compact ? static_cast<CPTAnalysisCondEditor*>(ed)->FindPage(c.form)
                                 : static_cast<CGasAdsAnalysisCondEditor*>(ed)->FindPage(c.form);
        ASSERT_NE(page, nullptr) << FormNumber(c.form) << (c.compact ? " compact" : " full");
        EXPECT_EQ(container->ChildCount(), 1);
        // The notice for entered data closes the Po page whichever form the family chose, so the
        // editor must look for all its forms and not just the usual one.
        CodeRequest notice(0, 10);
        notice.m_value = 4;
        ed->OnRecordNotify(ed->Key(), notice);
        ctest::Pump();
        EXPECT_EQ(container->ChildCount(), 0) << FormNumber(c.form);
        TearDown();
        container = nullptr;
    }
}

TEST_F(EditorPagesTest, CompactEditorAbsoluteSwitchScalesItsGridAndLeavesPoAlone) {
    // Must still be 5 after the switch; with no Po page open there is nothing that could convert
    // it.
    cond.PoAndT.poOption = 5;
    auto& ed = Open<CPTAnalysisCondEditor>(kPTCondTemplate);
    ASSERT_FALSE(ed.Grid()->IsAbsoluteEntry());
    Button(kCtlAbsoluteSwitch)->click();
    EXPECT_EQ(cond.AbsolutePressure, 1);
    EXPECT_TRUE(ed.Grid()->IsAbsoluteEntry());
    EXPECT_EQ(cond.PoAndT.poOption, 5) << "no Po page open: the compact editor keeps the option";
    // The second click takes the grid back to relative entry.
    Button(kCtlAbsoluteSwitch)->click();
    EXPECT_FALSE(ed.Grid()->IsAbsoluteEntry());
}

TEST_F(EditorPagesTest, CompactEditorLockNoticeForEnteredDataClosesPages) {
    GiveOptions({1027});
    auto& ed = Open<CPTAnalysisCondEditor>(kPTCondTemplate);
    Button(kCtlEquilButton)->click();
    Button(kCtlPoTButton)->click();
    Button(kCtlPrepButton)->click();
    // The count is checked first so that the single page left below proves that two were closed.
    ASSERT_EQ(container->ChildCount(), 3);
    cond.PoAndT.poOption = 5;
    cond.PoAndT.temperatureOption = 1;
    CodeRequest notice(0, 10);
    notice.m_value = 4;
    ed.OnRecordNotify(ed.Key(), notice);
    ctest::Pump();
    EXPECT_EQ(container->ChildCount(), 1) << "the preparation page stays";
    EXPECT_EQ(cond.FreeSpace.Type, 2);
    EXPECT_EQ(cond.PoAndT.poOption, 0);
    EXPECT_EQ(cond.PoAndT.temperatureOption, 0);
    // The compact editor has its targets in the grid, so locking also makes the grid read-only.
    EXPECT_TRUE(ed.Grid()->IsReadOnly());
}

}  // namespace
