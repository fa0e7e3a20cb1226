// The backfill page: the gas-name list of the form without the adsorptive selector, what a
// choice and undo store, and the terminal adsorptive's selector under the sample's lock state.
#include <gtest/gtest.h>

#include "desktop/conditions/analysis_cond_editor.h"
#include "desktop/conditions/tests/cond_test_support.h"
#include "desktop/gas/adsorptive_combos.h"
#include "desktop/gas/tests/gas_test_support.h"

namespace {

using gtest_gas::S;

// Every test starts from its own scratch folder, program and conditions record. Open builds the
// page directly over cond.Backfill, so a test drives the page's controls and then reads the stored
// result from cond, with no save step in between.
class BackfillPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctest::App();
        RegisterAnalysisCondTemplates();
        program.Manager().AddFamilyName(qvx::CAdsorptiveDataSubset::kSubsetId, S("6573"));
        program.Manager().SetFamilyFilters({SFileAttrFilter(kAttrFamily, S("6573"), 1)});
    }
    std::unique_ptr<CGasAdsAnalysisBackfEditor> Open(unsigned form, Hub* hub = nullptr,
                                                     bool option7178 = false) {
        // A hub and a sample path go together: a call without a hub passes an empty path.
        return std::make_unique<CGasAdsAnalysisBackfEditor>(
            form, nullptr, cond.Backfill, cond.AdsorptivePart(335), hub,
            hub ? QStringLiteral("/samples/backfill.SMP") : QString(), option7178);
    }

    gtest_gas::CScratch dir;
    gtest_gas::CQuietSink quiet;
    // Built from dir.Path(), and members are built in declaration order, so dir must stay declared
    // above program.
    gtest_gas::CProgram program{dir.Path()};
    CGasAdsAnalysisCond cond;
};

TEST_F(BackfillPageTest, GasNamesListEachNameOnceAndAChoiceStoresIt) {
    const std::string folder = program.AdsorptiveFolder();
    gtest_gas::SaveAdsorptive(program.Manager(), folder + "he.ADP", "he", 0.1);
    gtest_gas::SaveAdsorptive(program.Manager(), folder + "ar.ADP", "Ar", 0.142);
    gtest_gas::SaveAdsorptive(program.Manager(), folder + "n2.ADP", "n2", 0.162);
    gtest_gas::SaveAdsorptive(program.Manager(), folder + "ar2.ADP", "Ar", 0.142);
    cond.Backfill.BackfillGas = S("N2");
    auto page = Open(kBackfillTemplate);
    CMMComboBoxField* list = page->GasList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ctest::Control(*page, kCtlTerminalAdsorptive), nullptr);
    std::vector<QString> names;
    for (int i = 0; i < list->GetCount(); ++i) names.push_back(list->GetItemText(i));
    // Four files give three entries: both "Ar" files fold into one, and "he" and "n2" are listed
    // as "He" and "N2". The order is checked too; it is neither the order of saving nor
    // alphabetical.
    EXPECT_EQ(names, (std::vector<QString>{"He", "N2", "Ar"}));
    ASSERT_GE(list->GetCurSel(), 0);
    EXPECT_EQ(list->GetItemText(list->GetCurSel()), "N2");
    EXPECT_FALSE(page->IsModified()) << "opening stores nothing";

    // Index 2 is "Ar" in the list checked above.
    list->UserSelect(2);
    EXPECT_EQ(cond.Backfill.BackfillGas, S("Ar"));
    EXPECT_TRUE(page->IsModified());
    page->Revert();
    EXPECT_EQ(cond.Backfill.BackfillGas, S("N2"));
    // Revert must bring back the list's selection as well as the record's value.
    EXPECT_EQ(list->GetItemText(list->GetCurSel()), "N2");
}

TEST_F(BackfillPageTest, TheSelectorFollowsTheSwitchOnlyWhereTheSampleAllows) {
    struct Case {
        const char* name;
        int32_t state;
        bool option7178;
        // selector is the state expected on opening, afterClicks the state once the switch has
        // gone off and on again.
        bool selector, afterClicks;
    };
    const Case cases[] = {
        {"no data", 8, false, true, true},
        {"analysed", 1, false, false, false},
        // A running sample of a family that keeps the switches open: the switch may change,
        // the adsorptive may not.
        {"running, mask 5", 2, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each case, so that the page opens with the switch on and the first click
        // turns it off.
        cond.Backfill.TerminalBackfill = 1;
        ctest::CLockStateHub hub(c.state);
        auto page = Open(kBackfillTableTemplate, &hub, c.option7178);
        QWidget* selector = ctest::Control(*page, kCtlTerminalAdsorptive);
        ASSERT_NE(selector, nullptr);
        EXPECT_EQ(selector->isEnabled(), c.selector);
        auto* terminal = ctest::Control<QAbstractButton>(*page, kCtlTerminalBackfill);
        // Where the lock state closes the switch itself there is nothing to click, so such a case
        // ends with the check of the opening state.
        if (!terminal->isEnabled()) continue;
        terminal->click();
        EXPECT_FALSE(selector->isEnabled());
        terminal->click();
        // Switching on again is not enough by itself: in the "running, mask 5" case the selector
        // stays closed because the sample's state still forbids it.
        EXPECT_EQ(selector->isEnabled(), c.afterClicks);
    }
}

}  // namespace
