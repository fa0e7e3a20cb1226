// The combined Po and temperature page: which controls each choice shows, what a choice stores,
// the absolute-pressure switch and its caption, the sample's lock state (and no fields when the
// lock request is refused), the shorter run of choices, the unit texts and the values written
// back.
#include <gtest/gtest.h>

#include <QLabel>
#include <set>

#include "desktop/conditions/analysis_cond_editor.h"
#include "desktop/conditions/po_t_editor.h"
#include "desktop/conditions/tests/cond_test_support.h"
#include "desktop/core/base_units.h"
#include "desktop/core/subset_options.h"
#include "desktop/core/units.h"
#include "desktop/gas/po_and_t_dc.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/wnd.h"

namespace {

using ctest::Bytes;
using ctest::Control;

// The controls whose showing the choice decides.
enum EShown : unsigned {
    kEntered = 1,
    kUnitName = 2,
    kInterval = 4,
    kBath = 8,
    kPsat = 16,
    kComputed = 32,
    kNote = 64,
};

class CombinedPoTTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctest::App();
        RegisterAnalysisCondTemplates();
    }
    void TearDown() override { CBaseUnits::Instance().ResetToDefaults(); }
    std::unique_ptr<CCombinedPoAndTEditor> Open(bool absolute = false, Hub* hub = nullptr,
                                                unsigned form = kCombinedPoTTemplate) {
        return std::make_unique<CCombinedPoAndTEditor>(
            form, nullptr, cond.PoAndT, options, hub,
            hub ? QStringLiteral("/samples/combined.SMP") : QString(), absolute);
    }
    static bool Visible(const CMMBaseView& page, unsigned id) {
        QWidget* w = Control(page, id);
        EXPECT_NE(w, nullptr) << id;
        return w && w->isVisibleTo(page.GetWnd());
    }
    static bool Enabled(const CMMBaseView& page, unsigned id) {
        QWidget* w = Control(page, id);
        EXPECT_NE(w, nullptr) << id;
        return w && w->isEnabled();
    }
    static unsigned ShownSet(const CMMBaseView& page) {
        unsigned s = 0;
        if (Visible(page, kCtlEnteredPo)) s |= kEntered;
        if (Visible(page, kCtlPoUnitName)) s |= kUnitName;
        if (Visible(page, kCtlPoInterval)) s |= kInterval;
        if (Visible(page, kCtlBathTemperature)) s |= kBath;
        if (Visible(page, kCtlPsatCombo) && Visible(page, kCtlPsatTable)) s |= kPsat;
        if (Visible(page, kCtlPoComputedT) && Visible(page, 12617)) s |= kComputed;
        if (Visible(page, kCtlPoTNote)) s |= kNote;
        return s;
    }
    void GiveOptions(std::initializer_list<int32_t> on) {
        options = CSubsetOptions();
        for (int32_t id : on) options.SetFlag(id, true);
    }

    CGasAdsAnalysisCond cond;
    CSubsetOptions options;
};

TEST_F(CombinedPoTTest, EachChoiceStoresItsPairAndShowsItsControls) {
    struct Case {
        bool option1029;
        unsigned index;
        uint16_t po, temperature;
        unsigned shown;
    };
    const Case cases[] = {
        {false, 0, 2, 1, kPsat | kComputed},
        {false, 1, 1, 1, kInterval | kComputed},
        {false, 2, 0, 1, kEntered | kUnitName | kNote},  // Po as entered: no alternate Po
        {false, 3, 7, 0, kBath | kNote},
        {false, 4, 1, 0, kInterval | kBath},
        // The family whose analyzer takes no interval shows its entered Po in its place.
        {true, 4, 1, 0, kEntered | kUnitName | kBath},
        {false, 5, 0, 0, kEntered | kUnitName | kBath},
        {false, 6, 4, 0, kEntered | kUnitName | kBath},
        {false, 7, 3, 0, kBath},
        {false, 8, 5, 0, kBath},
        {true, 8, 5, 0, kEntered | kUnitName | kBath},
        {false, 9, 6, 0, kBath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << " 1029 " << c.option1029);
        GiveOptions(c.option1029 ? std::initializer_list<int32_t>{1029}
                                 : std::initializer_list<int32_t>{});
        cond.PoAndT.poOption = 8;  // a pair of no choice, so that every click changes it
        cond.PoAndT.temperatureOption = 1;
        auto page = Open();
        Control<QAbstractButton>(*page, kCtlPoChoiceFirst + c.index)->click();
        EXPECT_EQ(cond.PoAndT.poOption, c.po);
        EXPECT_EQ(cond.PoAndT.temperatureOption, c.temperature);
        EXPECT_EQ(ShownSet(*page), c.shown);
        EXPECT_TRUE(page->IsModified());
        // Reopened, the page shows the stored pair as the same choice.
        page.reset();
        page = Open();
        EXPECT_EQ(page->GetIndex(), c.index);
        EXPECT_EQ(ShownSet(*page), c.shown);
    }
}

TEST_F(CombinedPoTTest, AStoredPairWithoutAButtonShowsNothingUntilChosen) {
    cond.PoAndT.poOption = 2;
    cond.PoAndT.temperatureOption = 0;
    const auto before = Bytes(cond.PoAndT);
    auto page = Open();
    EXPECT_EQ(page->GetIndex(), 10);
    for (unsigned i = 0; i < 10; ++i)
        EXPECT_FALSE(Control<QAbstractButton>(*page, kCtlPoChoiceFirst + i)->isChecked()) << i;
    EXPECT_EQ(ShownSet(*page), 0u);
    EXPECT_EQ(Bytes(cond.PoAndT), before);
    EXPECT_FALSE(page->IsModified());
}

TEST_F(CombinedPoTTest, AbsolutePressuresShowEnteredPoAndTemperatureAndTheirCaption) {
    cond.PoAndT.poOption = 4;
    const auto before = Bytes(cond.PoAndT);
    auto page = Open(true);
    EXPECT_EQ(Bytes(cond.PoAndT), before) << "opening stores nothing";
    EXPECT_EQ(page->GetIndex(), 5);
    EXPECT_FALSE(Enabled(*page, kCtlPoChoiceFirst + 5));
    EXPECT_EQ(GetWindowText(Control(*page, kCtlPoCaptionFirst + 5)), UiText(6270));
    EXPECT_EQ(ShownSet(*page), unsigned{kBath}) << "absolute targets need no Po";

    page->SetAbsolutePressure(false);
    EXPECT_EQ(page->GetIndex(), 6);
    EXPECT_TRUE(Enabled(*page, kCtlPoChoiceFirst + 5));
    EXPECT_EQ(GetWindowText(Control(*page, kCtlPoCaptionFirst + 5)),
              qvx::FormatPoOptionText(0, false).ToQString());
    EXPECT_EQ(ShownSet(*page), kEntered | kUnitName | kBath);

    page->SetAbsolutePressure(true);  // the user's switch
    EXPECT_EQ(cond.PoAndT.poOption, 0);
    EXPECT_EQ(cond.PoAndT.temperatureOption, 0);
    EXPECT_EQ(GetWindowText(Control(*page, kCtlPoCaptionFirst + 5)), UiText(6270));
    EXPECT_FALSE(Visible(*page, kCtlEnteredPo));
}

TEST_F(CombinedPoTTest, TheSamplesLockStateDecidesWhatMayChange) {
    struct Case {
        const char* name;
        int32_t answer, state;
        std::initializer_list<int32_t> options;
        bool shortRun, choice, entered, interval, psat;
    };
    const Case cases[] = {
        {"nobody concerned", kHubNotConcerned, 0, {}, false, true, true, true, true},
        {"not locked", kHubAccept, 8, {}, false, true, true, true, true},
        {"analysed", kHubAccept, 1, {}, false, false, false, false, false},
        // Families whose running samples keep some values open: the choice and the values that
        // go with it still lock, the interval does not.
        {"running, mask 5", kHubAccept, 2, {7178}, false, false, false, true, false},
        {"taken over, mask 5", kHubAccept, 4, {7178}, false, false, false, false, false},
        {"running, shorter run", kHubAccept, 2, {7178, 1032}, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options = CSubsetOptions();
        for (int32_t id : c.options) options.SetFlag(id, true);
        cond.PoAndT.poOption = 0;
        cond.PoAndT.temperatureOption = 0;
        ctest::CLockStateHub hub(c.answer, c.state);
        auto page = Open(false, &hub, kCombinedPoTMinuteTemplate);
        ASSERT_TRUE(page->HasFields());
        const unsigned first = c.shortRun ? kCtlPoShortFirst : kCtlPoChoiceFirst;
        EXPECT_EQ(Enabled(*page, first + 5), c.choice);
        EXPECT_EQ(Enabled(*page, first), c.choice);
        EXPECT_EQ(Enabled(*page, kCtlEnteredPo), c.entered);
        EXPECT_EQ(Enabled(*page, kCtlBathTemperature), c.entered);
        EXPECT_EQ(Enabled(*page, kCtlPoInterval), c.interval);
        EXPECT_EQ(Enabled(*page, kCtlPsatCombo), c.psat);
        EXPECT_EQ(Enabled(*page, kCtlPsatName), c.psat);
        EXPECT_EQ(Enabled(*page, kCtlPoCaptionFirst + 5), c.choice);
    }
}

TEST_F(CombinedPoTTest, ARefusedLockRequestLeavesThePageWithoutFields) {
    cond.PoAndT.poOption = 1;
    const auto before = Bytes(cond.PoAndT);
    ctest::CLockStateHub hub(kHubRefuse, 0);
    auto page = Open(false, &hub);
    EXPECT_FALSE(page->HasFields());
    for (unsigned id : {unsigned{kCtlPoChoiceFirst}, unsigned{kCtlEnteredPo},
                        unsigned{kCtlBathTemperature}, unsigned{kCtlPsatCombo}})
        EXPECT_FALSE(Visible(*page, id)) << id;
    page->SetAbsolutePressure(true);
    page->OnChoiceChanged(nullptr);
    CBaseUnits::Instance().SetUnit(GasPressureSym_T::Instance(), 39);
    EXPECT_EQ(Bytes(cond.PoAndT), before);
    EXPECT_FALSE(page->IsModified());
}

TEST_F(CombinedPoTTest, TheShorterRunOfChoicesAndItsEnteredPo) {
    GiveOptions({1032, 7178});
    cond.PoAndT.poOption = 0;
    cond.PoAndT.temperatureOption = 0;
    auto page = Open(false, nullptr, kCombinedPoTMinuteTemplate);
    EXPECT_TRUE(Visible(*page, kCtlPoShortFirst));
    EXPECT_FALSE(Visible(*page, kCtlPoChoiceFirst)) << "one run of choices on the form";
    EXPECT_FALSE(Visible(*page, kCtlPoCaptionFirst + 5));
    EXPECT_TRUE(Control<QAbstractButton>(*page, kCtlPoShortFirst + 5)->isChecked());
    EXPECT_TRUE(Enabled(*page, kCtlEnteredPo));

    // The measured choices read as on the collected sample's Po form.
    EXPECT_EQ(Control<QAbstractButton>(*page, kCtlPoShortFirst + 6)->text(),
              QStringLiteral("Po measured over the sample"));
    EXPECT_EQ(Control<QAbstractButton>(*page, kCtlPoShortFirst + 7)->text(),
              QStringLiteral("Po measured in the Po tube"));

    // Po measured over the sample shows the entered Po but only "entered" edits it.
    Control<QAbstractButton>(*page, kCtlPoShortFirst + 6)->click();
    EXPECT_EQ(cond.PoAndT.poOption, 4);
    EXPECT_TRUE(Visible(*page, kCtlEnteredPo));
    EXPECT_FALSE(Enabled(*page, kCtlEnteredPo));
    Control<QAbstractButton>(*page, kCtlPoShortFirst + 3)->click();
    EXPECT_EQ(cond.PoAndT.poOption, 7);
    EXPECT_EQ(cond.PoAndT.temperatureOption, 0);

    // Without the option the same form uses the full run.
    GiveOptions({});
    auto full = Open(false, nullptr, kCombinedPoTMinuteTemplate);
    EXPECT_TRUE(Visible(*full, kCtlPoChoiceFirst));
    EXPECT_FALSE(Visible(*full, kCtlPoShortFirst));
    EXPECT_TRUE(Control<QAbstractButton>(*full, kCtlPoChoiceFirst + 3)->isChecked());
}

// "Po measured at intervals" on each run of choices, without the family option that keeps an
// entered Po in the interval's place: the form shows the interval with its label and its unit
// (minutes), and what is typed there is the interval the run's Po readings are kept at.
TEST_F(CombinedPoTTest, PoMeasuredAtIntervalsShowsAndTakesItsIntervalInMinutes) {
    struct Case {
        std::initializer_list<int32_t> options;
        unsigned button;
    };
    for (const Case& c : {Case{{}, kCtlPoChoiceFirst + 4}, Case{{1032}, kCtlPoShortFirst + 1},
                          Case{{1029, 1032}, kCtlPoShortFirst + 1}}) {
        SCOPED_TRACE(testing::Message()
                     << "button " << c.button << ", options " << c.options.size());
        GiveOptions(c.options);
        cond.PoAndT.poOption = 0;
        cond.PoAndT.temperatureOption = 0;
        cond.PoAndT.poInterval.SetValue(120.0);
        auto page = Open(false, nullptr, kCombinedPoTMinuteTemplate);
        Control<QAbstractButton>(*page, c.button)->click();
        EXPECT_EQ(cond.PoAndT.poOption, 1);
        ASSERT_TRUE(Visible(*page, kCtlPoInterval));
        EXPECT_TRUE(Enabled(*page, kCtlPoInterval));
        EXPECT_TRUE(Visible(*page, 11749));
        ASSERT_TRUE(Visible(*page, 11750));
        EXPECT_EQ(GetWindowText(Control(*page, 11750)),
                  cond.PoAndT.poInterval.GetUnitsText().ToQString());
        EXPECT_TRUE(GetWindowText(Control(*page, 11750)).startsWith(QStringLiteral("min")))
            << GetWindowText(Control(*page, 11750)).toStdString();
        ctest::Type(*page, kCtlPoInterval, "30", c.button);
        EXPECT_DOUBLE_EQ(cond.PoAndT.poInterval.GetValue(), 30.0);
    }
}

// A run whose Po the analyzer measures (in its Po tube, with each point) is sent no Po: where
// the form shows the entered Po beside such a choice, the value is greyed and the note beside it
// says it is not used and what the analyzer does instead; a choice that takes Po as entered
// keeps it open with its own note. On each run of choices, with and without the family option
// that shows the entered Po in place of the interval.
TEST_F(CombinedPoTTest, AnEnteredPoShownBesideAMeasuredPoIsGreyedAndSaysItIsNotUsed) {
    const QString notUsed = QStringLiteral("not used: the analyzer measures Po with each point");
    struct Case {
        std::initializer_list<int32_t> options;
        unsigned button;
        uint16_t po;
        bool open;  // the entered Po is open to edit
        // What the note beside a greyed Po says (none: that the analyzer measures Po instead).
        const char* greyedNote = nullptr;
    };
    const Case cases[] = {
        {{1029, 1032}, kCtlPoShortFirst + 4, 1, false},  // at intervals
        {{1029, 1032}, kCtlPoShortFirst + 6, 4, false},  // over the sample
        {{1029, 1032}, kCtlPoShortFirst + 8, 5, false},  // for each point
        {{1029, 1032}, kCtlPoShortFirst + 5, 0, true},   // entered
        // Entered, temperature from Po: the short run opens the Po at the start alone.
        {{1032}, kCtlPoShortFirst + 2, 0, false, "typed at Start Analysis"},
        {{1029}, kCtlPoChoiceFirst + 4, 1, false},
        {{1029}, kCtlPoChoiceFirst + 8, 5, false},
        {{}, kCtlPoChoiceFirst + 6, 4, false},
        {{}, kCtlPoChoiceFirst + 5, 0, true},
        {{}, kCtlPoChoiceFirst + 2, 0, true},  // entered, temperature from Po
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "button " << c.button << ", options " << c.options.size());
        GiveOptions(c.options);
        cond.PoAndT.poOption = 7;  // another choice, so that the click changes it
        cond.PoAndT.temperatureOption = 0;
        auto page = Open(false, nullptr, kCombinedPoTMinuteTemplate);
        Control<QAbstractButton>(*page, c.button)->click();
        EXPECT_EQ(cond.PoAndT.poOption, c.po);
        ASSERT_TRUE(Visible(*page, kCtlEnteredPo));
        EXPECT_EQ(Enabled(*page, kCtlEnteredPo), c.open);
        EXPECT_FALSE(Visible(*page, kCtlPoInterval)) << "no interval beside an entered Po";
        if (c.open) {
            EXPECT_NE(GetWindowText(Control(*page, kCtlEnteredPoNote)), notUsed);
        } else {
            ASSERT_TRUE(Visible(*page, kCtlEnteredPoNote));
            EXPECT_EQ(GetWindowText(Control(*page, kCtlEnteredPoNote)),
                      c.greyedNote ? QString::fromUtf8(c.greyedNote) : notUsed);
        }
    }
}

TEST_F(CombinedPoTTest, UnitTextsFollowTheUsersPressureSymbol) {
    CBaseUnits::Instance().SetUnit(GasPressureSym_T::Instance(), 38);
    auto page = Open();
    EXPECT_EQ(GetWindowText(Control(*page, kCtlPoUnitName)), UiText(1177));
    const QString before = GetWindowText(Control(*page, kCtlPoCaptionFirst + 4));
    EXPECT_EQ(before, qvx::FormatPoOptionText(1, false).ToQString());
    EXPECT_EQ(page->GetTitle(), UiFormat(6247, {UiUnitLabel(GasPressureSym_T::Instance())}));

    CBaseUnits::Instance().SetUnit(GasPressureSym_T::Instance(), 39);
    EXPECT_EQ(GetWindowText(Control(*page, kCtlPoUnitName)), UiText(1181));
    const QString after = GetWindowText(Control(*page, kCtlPoCaptionFirst + 4));
    EXPECT_NE(after, before);
    EXPECT_EQ(after, qvx::FormatPoOptionText(1, false).ToQString());
    EXPECT_EQ(page->GetTitle(), UiFormat(6247, {UiUnitLabel(GasPressureSym_T::Instance())}));
}

TEST_F(CombinedPoTTest, NoTwoChoicesReadTheSame) {
    // Indexes 1 and 4 both measure Po at intervals and 2 and 5 both take an entered Po: only
    // the temperature tells them apart (the first three carry their text on the button).
    auto page = Open();
    std::set<QString> captions;
    for (unsigned i = 0; i < 10; ++i) {
        const unsigned id = i < 3 ? kCtlPoChoiceFirst + i : kCtlPoCaptionFirst + i;
        const QString caption = GetWindowText(Control(*page, id));
        EXPECT_FALSE(caption.isEmpty()) << "index " << i;
        EXPECT_TRUE(captions.insert(caption).second)
            << "index " << i << ": " << caption.toStdString();
    }
}

TEST_F(CombinedPoTTest, ValuesAreWrittenBackAndTheAmbientTemperatureNeedsItsOption) {
    cond.PoAndT.poOption = 2;
    cond.PoAndT.temperatureOption = 1;
    {
        auto page = Open();
        EXPECT_FALSE(Visible(*page, kCtlAmbientTemperature));
    }
    GiveOptions({1051});
    auto page = Open();
    ASSERT_TRUE(Visible(*page, kCtlAmbientTemperature));
    // The Po used for the calculated temperature is taken while it is typed.
    auto* computed = Control<QLineEdit>(*page, kCtlPoComputedT);
    ASSERT_NE(computed, nullptr);
    ctest::FocusOn(computed);
    computed->selectAll();
    QTest::keyClicks(computed, "700");
    EXPECT_DOUBLE_EQ(cond.PoAndT.poComputedT.GetValue(), 700);
    ctest::Type(*page, kCtlAmbientTemperature, "300", kCtlPoComputedT);
    EXPECT_DOUBLE_EQ(cond.PoAndT.ambientTemperature.GetValue(), 300);
    EXPECT_TRUE(page->IsModified());
}

TEST_F(CombinedPoTTest, ARecordChangeOnTheHubRedrawsTheRangeTexts) {
    cond.PoAndT.poOption = 2;
    cond.PoAndT.temperatureOption = 1;
    cond.PoAndT.psatVsT.Clear();
    auto page = Open();
    const QString empty = GetWindowText(Control(*page, kCtlPsatRange));
    EXPECT_FALSE(empty.isEmpty());
    cond.PoAndT.psatVsT.AddPoint(760, 77.35);
    cond.PoAndT.psatVsT.AddPoint(800, 78.0);
    CodeRequest changed(0, 6);
    page->OnRecordNotify(page->Key(), changed);
    const QString filled = GetWindowText(Control(*page, kCtlPsatRange));
    EXPECT_NE(filled, empty);
    EXPECT_TRUE(filled.contains("800")) << filled.toStdString();
}

}  // namespace
