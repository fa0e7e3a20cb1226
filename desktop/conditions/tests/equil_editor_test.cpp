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

namespace {

// Absolute pressures in the interval table are shown and typed in the analyst's pressure unit:
// 0.76 stored is 760 mmHg, which is 101.325 kPa (1 atm, by definition of both units).
TEST_F(EquilPageTest, AbsolutePressuresAreShownAndTakenInTheAnalystsUnit) {
    constexpr int16_t kKilopascal = 32;
    cond.Equilibration.Count = 3;
    cond.Equilibration.Entries[0] = {10, 0.76};
    cond.Equilibration.Entries[1] = {20, 0.5};
    cond.Equilibration.Entries[2] = {20, 0.3};
    CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), kKilopascal);
    auto page = Open(nullptr, true);
    CEquilIntTableEditor* grid = page->Grid();
    ASSERT_NE(grid, nullptr);
    const QString shown = grid->GetCellText(0, 0);
    EXPECT_TRUE(shown.startsWith("101.32")) << shown.toStdString();
    EXPECT_TRUE(grid->GetCellText(-1, 0).contains("kPa")) << grid->GetCellText(-1, 0).toStdString();
    grid->OnCellChanged(1, 0, "100");
    EXPECT_NEAR(cond.Equilibration.Entries[1].pressure, 100.0 * 760.0 / 101.325 / 1000.0, 1e-6)
        << "100 kPa, stored in mmHg divided by 1000";
    // The order check reads the typed text in the same unit: the last row falls from 100 kPa, so
    // 120 kPa would rise again (read as mmHg it would fall).
    EXPECT_FALSE(grid->ValidateCellText(2, 0, "120"));
    EXPECT_TRUE(grid->ValidateCellText(2, 0, "10"));

    CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), 34);  // mmHg
    page->SetAbsolutePressure(true);
    EXPECT_TRUE(grid->GetCellText(0, 0).startsWith("760.0"))
        << grid->GetCellText(0, 0).toStdString();
    EXPECT_TRUE(grid->GetCellText(-1, 0).contains("mmHg"))
        << grid->GetCellText(-1, 0).toStdString();
}

}  // namespace
