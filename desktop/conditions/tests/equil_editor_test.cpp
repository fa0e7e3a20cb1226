// The equilibration page and the sample's lock state: no fields when the request is refused, a
// read-only interval table when the state locks it, and the delay's texts with absolute
// pressures and the user's relative-pressure unit.
#include <gtest/gtest.h>

#include "desktop/conditions/analysis_cond_editor.h"
#include "desktop/conditions/tests/cond_test_support.h"
#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/wnd.h"

namespace {

using ctest::Control;

class EquilPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctest::App();
        RegisterAnalysisCondTemplates();
    }
    void TearDown() override { CBaseUnits::Instance().ResetToDefaults(); }
    std::unique_ptr<CGasAdsAnalysisEquilEditor> Open(Hub* hub, bool absolute = false,
                                                     bool option7178 = false) {
        return std::make_unique<CGasAdsAnalysisEquilEditor>(
            kEquilTemplate, nullptr, cond.Equilibration, hub,
            hub ? QStringLiteral("/samples/equil.SMP") : QString(), absolute, option7178);
    }
    CGasAdsAnalysisCond cond;
};

TEST_F(EquilPageTest, TheLockStateDecidesTheFieldsAndTheTable) {
    struct Case {
        const char* name;
        int32_t answer, state;
        bool option7178;
        bool fields, tableReadOnly, delayEnabled;
    };
    const Case cases[] = {
        {"refused", kHubRefuse, 0, false, false, false, false},
        {"nobody concerned", kHubNotConcerned, 0, false, true, false, true},
        {"no data", kHubAccept, 8, false, true, false, true},
        {"analysed", kHubAccept, 1, false, true, true, false},
        {"running", kHubAccept, 2, false, true, true, false},
        {"running, values kept open", kHubAccept, 2, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COutStream before;
        cond.Equilibration.Write(before);
        ctest::CLockStateHub hub(c.answer, c.state);
        auto page = Open(&hub, false, c.option7178);
        COutStream after;
        cond.Equilibration.Write(after);
        EXPECT_EQ(after.Bytes(), before.Bytes()) << "opening stores nothing";
        ASSERT_EQ(page->Grid() != nullptr, c.fields);
        QWidget* delay = Control(*page, kCtlEquilTime);
        ASSERT_NE(delay, nullptr);
        if (!c.fields) {
            EXPECT_FALSE(delay->isVisibleTo(page->GetWnd()));
            continue;
        }
        EXPECT_EQ(page->Grid()->IsReadOnly(), c.tableReadOnly);
        EXPECT_EQ(delay->isEnabled(), c.delayEnabled);
    }
}

TEST_F(EquilPageTest, TheDelayNamesTheRelativePressureUnitAndHidesWhenAbsolute) {
    CBaseUnits::Instance().SetUnit(GasRelativePressure_T::Instance(), 38);
    auto page = Open(nullptr);
    QWidget* unit = Control(*page, kCtlEquilTimeUnit);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(GetWindowText(unit), UiText(6208));
    CBaseUnits::Instance().SetUnit(GasRelativePressure_T::Instance(), 39);
    EXPECT_EQ(GetWindowText(unit), UiText(6209));
    page->SetAbsolutePressure(true);
    for (unsigned id : {kCtlEquilTime, kCtlEquilTimeUnit, kCtlEquilTimeLabel})
        EXPECT_FALSE(Control(*page, id)->isVisibleTo(page->GetWnd())) << id;
    page->SetAbsolutePressure(false);
    EXPECT_TRUE(unit->isVisibleTo(page->GetWnd()));
}

}  // namespace
