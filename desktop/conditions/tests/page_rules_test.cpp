// The conditions' pages that keep a value open only under one choice, opened for a sample whose
// lock state leaves them editable: each page opens as a click on its stored choice leaves it,
// whatever the lock step enabled (the equilibration interval under the equilibration method
// only, the scan time under the scan only, the evacuation rate and pressure without the fast
// evacuation only, a dose only with its switch on), and a lock still has the last word.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "desktop/conditions/analysis_cond_editor.h"
#include "desktop/conditions/dose_opt_editor.h"
#include "desktop/conditions/free_space_editor.h"
#include "desktop/conditions/prep_editor.h"
#include "desktop/conditions/pressure_opt_editor.h"
#include "desktop/conditions/tests/cond_test_support.h"
#include "desktop/records/hub.h"

namespace {

using ctest::Control;

class PageRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctest::App();
        RegisterAnalysisCondTemplates();
    }
    CGasAdsAnalysisCond cond;
};

TEST_F(PageRulesTest, EachPageOpensOnItsStoredChoicesRule) {
    const QString file = QStringLiteral("/samples/rules.SMP");
    using SOpen = std::vector<std::pair<unsigned, bool>>;  // control, open to edit
    struct SCase {
        const char* what;
        std::function<std::unique_ptr<Editor>(Hub&)> open;
        SOpen expected;
        // The lock holds the values (a text that only names a switch follows it, locked or not).
        bool locked = true;
    };
    auto equil = [this, file](uint16_t method) {
        return [this, file, method](Hub& hub) -> std::unique_ptr<Editor> {
            cond.Equilibration.AnalysisMethod = method;
            return std::make_unique<CGasAdsAnalysisEquilEditor>(
                kEquilMethodTemplate, nullptr, cond.Equilibration, &hub, file, false, false);
        };
    };
    auto prep = [this, file](uint16_t fast) {
        return [this, file, fast](Hub& hub) -> std::unique_ptr<Editor> {
            cond.Preparation.FastEvacuation = fast;
            static const CSubsetOptions options;
            return std::make_unique<CGasAdsAnalysisPrepEditor>(
                kPrepTemplate, nullptr, cond.Preparation, cond.AdsorptivePart(334), options, &hub,
                file);
        };
    };
    auto doses = [this, file](int16_t on) {
        return [this, file, on](Hub& hub) -> std::unique_ptr<Editor> {
            cond.PressureOptions.SecondLowDoseSwitch = on;
            cond.PressureOptions.MaxVolumeIncrementSwitch = on;
            static const CSubsetOptions options;
            return std::make_unique<CGasAdsPressureOptEditor>(nullptr, cond.PressureOptions, &hub,
                                                              file, options, false, true);
        };
    };
    auto lowDose = [this, file](uint16_t on) {
        return [this, file, on](Hub& hub) -> std::unique_ptr<Editor> {
            cond.DoseOptions.LowDoseSwitch = on;
            static const CSubsetOptions options;
            return std::make_unique<CGasAdsDoseOptEditor>(
                kDoseLowDoseTemplate, nullptr, cond.DoseOptions, options, &hub, file, false);
        };
    };
    auto freeSpace = [this, file](unsigned form, uint16_t type) {
        return [this, file, form, type](Hub& hub) -> std::unique_ptr<Editor> {
            cond.FreeSpace.Type = type;
            return std::make_unique<CGasAdsFreespaceEditor>(form, nullptr, cond.FreeSpace, &hub,
                                                            file);
        };
    };
    auto backfill = [this, file](uint16_t terminal) {
        return [this, file, terminal](Hub& hub) -> std::unique_ptr<Editor> {
            cond.Backfill.TerminalBackfill = terminal;
            return std::make_unique<CGasAdsAnalysisBackfEditor>(
                kBackfillTemplate, nullptr, cond.Backfill, cond.AdsorptivePart(335), &hub, file);
        };
    };
    const SCase cases[] = {
        {"the equilibration method", equil(0), {{kCtlEquilInterval, true}, {kCtlEquilTime, false}}},
        {"the scan", equil(1), {{kCtlEquilInterval, false}, {kCtlEquilTime, true}}},
        {"fast evacuation", prep(1), {{kCtlPrepEvacRate, false}, {kCtlEvacPressure, false}}},
        {"no fast evacuation", prep(0), {{kCtlPrepEvacRate, true}, {kCtlEvacPressure, true}}},
        {"the dose switches off", doses(0), {{kCtlSecondDose, false}, {kCtlMaxInc, false}}},
        {"the dose switches on", doses(1), {{kCtlSecondDose, true}, {kCtlMaxInc, true}}},
        // The neighbours with the same kind of rule: a value open under one choice only.
        {"the low-pressure dose off",
         lowDose(0),
         {{kCtlLowDose, false}, {kCtlLowDoseRangeLow, false}}},
        {"the low-pressure dose on",
         lowDose(1),
         {{kCtlLowDose, true}, {kCtlLowDoseRangeLow, true}}},
        {"a measured free space",
         freeSpace(kFreeSpaceType1Template, 0),
         {{kCtlEnteredAnalysis, false}, {kCtlFreeSpaceEvacTime, true}, {kCtlType1Ambient, false}}},
        {"the second measured form",
         freeSpace(kFreeSpaceType1Template, 1),
         {{kCtlEnteredAnalysis, false}, {kCtlFreeSpaceEvacTime, false}, {kCtlType1Ambient, true}}},
        {"an entered free space",
         freeSpace(kFreeSpaceTemplate, 2),
         {{kCtlEnteredAnalysis, true}, {kCtlEnteredAmbient, true}, {kCtlFreeSpaceEvacTime, false}}},
        {"an entered plain free space",
         freeSpace(kFreeSpacePlainTemplate, 2),
         {{kCtlEnteredAnalysis, true}}},
        {"a calculated plain free space",
         freeSpace(kFreeSpacePlainTemplate, 4),
         {{kCtlEnteredAnalysis, false}}},
        {"no terminal backfill", backfill(0), {{kCtlTerminalText, false}}, false},
        {"a terminal backfill", backfill(1), {{kCtlTerminalText, true}}, false},
    };
    // Nothing locked (a sample not yet analysed), and a state that locks every value.
    for (const int32_t state : {0, 1}) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.what << ", lock state " << state);
            ctest::CLockStateHub hub(state);
            std::unique_ptr<Editor> page = c.open(hub);
            for (const auto& [id, open] : c.expected) {
                QWidget* control = Control<QWidget>(*page, id);
                ASSERT_NE(control, nullptr) << "control " << id;
                EXPECT_EQ(control->isEnabled(), open && (state == 0 || !c.locked))
                    << "control " << id;
            }
        }
    }
}

}  // namespace
