// The separate Po and temperature page: the choice it shows for each stored option, what a
// user's choice stores, the absolute-pressure switch, and opening without storing.
#include <gtest/gtest.h>

#include "desktop/conditions/analysis_cond_editor.h"
#include "desktop/conditions/po_t_editor.h"
#include "desktop/conditions/tests/cond_test_support.h"
#include "desktop/core/subset_options.h"

namespace {

using ctest::Bytes;
using ctest::Control;

// Besides the round trip over the eight choices, this pins both fallbacks. Several stored options
// may show as one choice, so only the way from choice to option and back is exact.
TEST(SeparatePoChoice, ChoicesAndOptionsMapBothWays) {
    // Each choice stands for one option, and that option shows as the same choice.
    for (int choice = 0; choice < 8; ++choice)
        EXPECT_EQ(PoOptionToSeparateChoice(SeparateChoiceToPoOption(choice)), choice) << choice;
    EXPECT_EQ(PoOptionToSeparateChoice(3), 6) << "measurePort3 has no button";
    // An option that no choice stands for, such as 42, shows as choice 6. A choice past the last,
    // such as 9, stores option 0, which is also what choice 6 stores.
    EXPECT_EQ(PoOptionToSeparateChoice(42), 6);
    EXPECT_EQ(SeparateChoiceToPoOption(9), 0);
}

// The page edits cond.PoAndT in place. A test therefore sets the stored options first, opens the
// page, clicks its buttons and reads the result straight from cond.
class SeparatePoTTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctest::App();
        RegisterAnalysisCondTemplates();
    }
    std::unique_ptr<CSeparatePoAndTEditor> Open(bool absolute = false, bool flag21 = false) {
        return std::make_unique<CSeparatePoAndTEditor>(kSeparatePoTTemplate, nullptr, cond.PoAndT,
                                                       options, flag21, nullptr, QString(),
                                                       absolute);
    }
    // A missing button is reported here but the test goes on, so a caller that dereferences the
    // result relies on the id being on the page.
    QAbstractButton* Button(CMMBaseView& page, unsigned id) {
        auto* b = Control<QAbstractButton>(page, id);
        EXPECT_NE(b, nullptr) << id;
        return b;
    }
    CGasAdsAnalysisCond cond;
    CSubsetOptions options;
};

TEST_F(SeparatePoTTest, OpeningShowsTheStoredOptionWithoutStoring) {
    struct Case {
        uint16_t po;
        bool absolute;
        bool flag21;
        int shown;
    };
    const Case cases[] = {
        {3, false, false, 6},  // measurePort3 shows as entered
        {4, true, false, 6},   // absolute pressures show a measured Po as entered
        {7, true, false, 5},   // ... but not a Po calculated from the temperature
        {5, false, true, 0},   // measure-each on an analyzer without it: shown, not converted
    };
    // Each round opens a fresh page on the same conditions and closes it at the end of the round,
    // so only poOption and the two flags differ between cases.
    for (const Case& c : cases) {
        cond.PoAndT.poOption = c.po;
        // The whole record is compared byte by byte, so a change to a member other than poOption
        // is caught as well.
        const auto before = Bytes(cond.PoAndT);
        auto page = Open(c.absolute, c.flag21);
        EXPECT_EQ(page->GetChoice(), c.shown) << c.po;
        // The choice buttons have consecutive ids, so choice n is the button kCtlPoSepFirst + n.
        EXPECT_TRUE(Button(*page, kCtlPoSepFirst + static_cast<unsigned>(c.shown))->isChecked());
        EXPECT_EQ(Bytes(cond.PoAndT), before) << "option " << c.po << " rewritten on opening";
        EXPECT_FALSE(page->IsModified());
    }
}

TEST_F(SeparatePoTTest, AUsersChoiceStoresItsOption) {
    cond.PoAndT.poOption = 3;
    cond.PoAndT.temperatureOption = 1;
    auto page = Open();
    // Option 3 already shows as choice 6, so this click lands on a button that is checked. It must
    // still store option 0, because now the user has made the choice.
    Button(*page, kCtlPoSepFirst + 6)->click();
    EXPECT_EQ(cond.PoAndT.poOption, 0);
    Button(*page, kCtlPoSepFirst + 1)->click();
    EXPECT_EQ(cond.PoAndT.poOption, 4);
    EXPECT_TRUE(Control(*page, kCtlPoSample)->isEnabled());
    EXPECT_FALSE(Control(*page, kCtlPoSepEntered)->isEnabled());
    // A Po calculated from the temperature needs the temperature entered.
    Button(*page, kCtlPoSepFirst + 5)->click();
    EXPECT_EQ(cond.PoAndT.poOption, 7);
    // The temperature option began as 1, temperature from Po. Left so, each value would be derived
    // from the other; choice 5 sets it back to 0 and disables the button that could bring the loop
    // back.
    EXPECT_EQ(cond.PoAndT.temperatureOption, 0);
    EXPECT_FALSE(Button(*page, kCtlTempFromPo)->isEnabled());
    EXPECT_TRUE(Control(*page, kCtlPoSepBath)->isEnabled());
    EXPECT_TRUE(page->IsModified());
}

TEST_F(SeparatePoTTest, TemperatureFromPoDisablesTheBathTemperature) {
    // Option 2 does not derive Po from the temperature, so the button that derives the temperature
    // from Po stays available, unlike under option 7.
    cond.PoAndT.poOption = 2;
    cond.PoAndT.temperatureOption = 0;
    auto page = Open();
    EXPECT_TRUE(Control(*page, kCtlPoSepBath)->isEnabled());
    EXPECT_FALSE(Control(*page, kCtlPoComputedT)->isEnabled());
    Button(*page, kCtlTempFromPo)->click();
    EXPECT_EQ(cond.PoAndT.temperatureOption, 1);
    EXPECT_FALSE(Control(*page, kCtlPoSepBath)->isEnabled());
    EXPECT_TRUE(Control(*page, kCtlPoComputedT)->isEnabled()) << "Po from the table, T from Po";
}

TEST_F(SeparatePoTTest, AbsoluteSwitchKeepsOnlyEnteredChoices) {
    struct Case {
        uint16_t before, after;
    };
    // Opening with absolute pressures only shows another choice, but turning the switch on an open
    // page stores one: measured option 4 becomes 0, while 7, calculated from the temperature,
    // stays 7.
    for (const Case c : {Case{4, 0}, Case{7, 7}, Case{0, 0}, Case{5, 0}}) {
        cond.PoAndT.poOption = c.before;
        auto page = Open();
        page->SetAbsolutePressure(true);
        EXPECT_EQ(cond.PoAndT.poOption, c.after) << c.before;
        for (unsigned n : {0u, 1u, 2u, 3u, 4u})
            EXPECT_FALSE(Button(*page, kCtlPoSepFirst + n)->isEnabled()) << n;
        EXPECT_TRUE(Button(*page, kCtlPoSepFirst + 5)->isEnabled());
        EXPECT_TRUE(Button(*page, kCtlPoSepFirst + 6)->isEnabled());
        // Turning the switch back must enable the measured choices again; button 1 stands for them
        // here.
        page->SetAbsolutePressure(false);
        EXPECT_TRUE(Button(*page, kCtlPoSepFirst + 1)->isEnabled());
    }
}

TEST_F(SeparatePoTTest, MeasureEachStaysOffWithoutItsAnalyzer) {
    options.SetFlag(1054, true);
    cond.PoAndT.poOption = 1;
    auto page = Open();
    EXPECT_FALSE(Button(*page, kCtlPoSepFirst)->isEnabled());
    // Making a choice updates which controls are enabled. The first button must come through that
    // update still disabled, not just start out so.
    Button(*page, kCtlPoSepFirst + 6)->click();
    EXPECT_FALSE(Button(*page, kCtlPoSepFirst)->isEnabled()) << "a choice does not enable it";
}

}  // namespace
