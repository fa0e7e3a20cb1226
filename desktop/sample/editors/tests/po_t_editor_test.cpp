// The collected Po and temperature form: the combined choice stores its Po and temperature
// options only when the user picks it, the measured choices need their data and are out of
// reach for an entered isotherm, and the entered values follow the choice.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <set>

#include "desktop/calc/psat_vs_t.h"
#include "desktop/core/log.h"
#include "desktop/core/subset_options.h"
#include "desktop/core/tests/unit_choice.h"
#include "desktop/sample/editors/coll_po_t_editor.h"
#include "desktop/sample/editors/tests/editor_test_support.h"
#include "desktop/sample/tests/message_capture.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/wnd.h"

using namespace etest;

namespace {

class PoTEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        RegisterCollPoAndTTemplates();
        UiSettings().logDlgSizeError = 1;
        UiSettings().programFolder = fitFolder.path();
    }
    void TearDown() override { UiSettings().logDlgSizeError = 0; }
    QTemporaryDir fitFolder;
};

QAbstractButton* Choice(CMMBaseView& view, int index) {
    return Control<QAbstractButton>(view, kCtlPoTChoice0 + static_cast<unsigned>(index));
}

}  // namespace

TEST_F(PoTEditorTest, AChoiceStoresItsOptionsWhenPicked) {
    CGasAdsCollectedData data(nullptr, nullptr);
    CGasCollPoAndT& r = data.GetPoAndT();
    r.m_poOption = CGasCollPoAndT::kEnter;
    r.m_temperatureOption = 0;
    r.m_interval.SetAt(0, 755, 0);
    CGasCollPoAndTEditor ed(nullptr, data, false);
    EXPECT_EQ(ed.GetDialogId(), kPoTTemplate);
    EXPECT_TRUE(Choice(ed, 5)->isChecked());
    EXPECT_TRUE(Control<QLineEdit>(ed, kCtlPoTEnteredPo)->isVisible() || !ed.GetWnd()->isVisible());
    EXPECT_FALSE(Choice(ed, 0)->isEnabled()) << "no Psat table";
    EXPECT_TRUE(Choice(ed, 4)->isEnabled()) << "the interval table has a point";
    EXPECT_FALSE(Choice(ed, 6)->isEnabled()) << "no Po over the sample";

    Choice(ed, 4)->click();
    EXPECT_EQ(r.m_poOption, CGasCollPoAndT::kMeasureInterval);
    EXPECT_EQ(r.m_temperatureOption, 0);
    EXPECT_TRUE(ed.IsModified());
    EXPECT_FALSE(Control<QLineEdit>(ed, kCtlPoTEnteredPo)->isVisibleTo(ed.GetWnd()))
        << "the entered Po only for an entered Po";
    Choice(ed, 2)->click();
    EXPECT_EQ(r.m_poOption, CGasCollPoAndT::kEnter);
    EXPECT_EQ(r.m_temperatureOption, 1) << "temperature calculated from Po";
    EXPECT_FALSE(Control<QLineEdit>(ed, kCtlPoTTemperature)->isEnabled());
    Screenshot(ed, "collected_po_and_temperature_editor", fitFolder);
}

// An entered isotherm shows the measured choices out of reach; a record holding one is shown
// by no button and kept as it is until the user picks.
TEST_F(PoTEditorTest, EntryOnlyKeepsMeasuredChoicesOutOfReachAndRewritesNothing) {
    CGasAdsCollectedData data(nullptr, nullptr);
    CGasCollPoAndT& r = data.GetPoAndT();
    r.m_eachPoint.SetAt(0, 760, 0);
    r.m_poOption = CGasCollPoAndT::kMeasureEach;
    r.m_temperatureOption = 0;
    const auto before = Bytes(r);
    {
        CGasCollPoAndTEditor ed(nullptr, data, true);
        EXPECT_EQ(ed.ShownIndex(), -1);
        for (int i = 0; i < 10; ++i) EXPECT_FALSE(Choice(ed, i)->isChecked()) << i;
        EXPECT_FALSE(Choice(ed, 8)->isEnabled()) << "measured at each point";
        EXPECT_TRUE(Choice(ed, 5)->isEnabled());
        EXPECT_EQ(Bytes(r), before);
        Choice(ed, 5)->click();
        EXPECT_EQ(r.m_poOption, CGasCollPoAndT::kEnter);
    }
    // A pair outside the combined table opens on the enter choice and stays as stored.
    r.m_poOption = CGasCollPoAndT::kMeasureOverSource;
    r.m_temperatureOption = 1;
    const auto odd = Bytes(r);
    {
        CGasCollPoAndTEditor ed(nullptr, data, false);
        EXPECT_TRUE(Choice(ed, 5)->isChecked());
    }
    EXPECT_EQ(Bytes(r), odd);
}

// Indexes 1 and 4 both measure Po at intervals, 2 and 5 both take an entered Po: only where
// the temperature comes from tells them apart, and the captions must say so.
TEST_F(PoTEditorTest, NoTwoChoicesReadTheSame) {
    CGasAdsCollectedData data(nullptr, nullptr);
    CGasCollPoAndTEditor ed(nullptr, data, false);
    std::set<QString> captions;
    for (unsigned i = 0; i < 10; ++i) {
        QWidget* label = Control<QWidget>(ed, kCtlPoTChoiceLabel0 + i);
        ASSERT_NE(label, nullptr) << i;
        const QString caption = GetWindowText(label);
        EXPECT_FALSE(caption.isEmpty()) << i;
        EXPECT_TRUE(captions.insert(caption).second) << i << ": " << caption.toStdString();
    }
}

namespace {

// A family's feature table for the collected data: the listed options set.
void UseOptions(CGasAdsCollectedData& data, const char16_t* family,
                std::initializer_list<int32_t> on) {
    auto options = std::make_shared<CSubsetOptions>();
    for (int32_t id : on) options->SetFlag(id, true);
    RegisterSubsetOptions(CStr(family), options);
    data.SetOptionFlags(CStr(family));
}

QString Shown(CMMBaseView& view, unsigned id) {
    auto* edit = Control<QLineEdit>(view, id);
    return edit ? edit->text().trimmed() : QStringLiteral("(none)");
}

QString LabelText(CMMBaseView& view, unsigned id) {
    QWidget* w = Control<QWidget>(view, id);
    return w ? GetWindowText(w) : QStringLiteral("(none)");
}

}  // namespace

// The bath and ambient temperatures are stored in kelvin and shown and typed in the analyst's
// temperature unit, with the unit named beside them; a value not typed is not changed.
TEST_F(PoTEditorTest, TemperaturesAreShownAndTakenInTheUsersUnit) {
    struct SCase {
        const char* what;
        int16_t analysis, ambient;  // unit codes of the analysis and the ambient temperature
        const char* bath;
        const char* bathUnit;
        const char* room;
        const char* roomUnit;
        const char* typed;  // a bath temperature of 77.35 K as the user types it
    };
    // By hand: 77.3 K = 77.3 - 273.15 = -195.85 degrees C; 295.15 K = 22.00 degrees C.
    const SCase cases[] = {
        {"kelvin", 57, 54, "77.300", "K", "295.15", "K", "77.350"},
        {"Celsius", 56, 53, "-195.850", "\u00b0C", "22.00", "\u00b0C", "-195.80"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CScopedUnitChoice analysis(AbsAnlTemp_T::Instance(), c.analysis);
        CScopedUnitChoice ambient(AbsTemp_T::Instance(), c.ambient);
        CGasAdsCollectedData data(nullptr, nullptr);
        UseOptions(data, u"po-t-ambient", {1051});
        CGasCollPoAndT& r = data.GetPoAndT();
        r.m_poOption = CGasCollPoAndT::kEnter;
        r.m_temperatureOption = 0;
        {
            CGasCollPoAndTEditor ed(nullptr, data, false);
            EXPECT_EQ(Shown(ed, kCtlPoTTemperature).toStdString(), c.bath);
            EXPECT_EQ(LabelText(ed, kCtlPoTTemperatureUnits).toStdString(), c.bathUnit);
            EXPECT_EQ(Shown(ed, kCtlPoTAmbient).toStdString(), c.room);
            EXPECT_EQ(LabelText(ed, kCtlPoTAmbientUnits).toStdString(), c.roomUnit);
            // Typed into the bath field only: the ambient temperature keeps every digit.
            Type(ed, kCtlPoTTemperature, QString::fromUtf8(c.typed), kCtlPoTAmbient);
            Type(ed, kCtlPoTEnteredPo, QStringLiteral("760"), kCtlPoTTemperature);
        }
        EXPECT_NEAR(r.m_enteredTemperature, 77.35, 1e-9);
        EXPECT_EQ(r.m_ambientTemperature, CGasCollPoAndT::kDefaultAmbientK);
    }
}

// The separate form: eight Po choices and two temperature choices, each Po choice offered when
// the data hold what it needs (or it is the stored one), the values each needs enabled with it.
TEST_F(PoTEditorTest, TheSeparateFormOffersEachChoiceItsDataAllow) {
    CGasAdsCollectedData data(nullptr, nullptr);
    UseOptions(data, u"po-t-separate", {1044, 1049});
    CGasCollPoAndT& r = data.GetPoAndT();
    r.m_poOption = CGasCollPoAndT::kMeasureSample;
    r.m_temperatureOption = 0;
    r.m_interval.SetAt(0, 755, 0);
    r.m_havePoOverSample = 1;
    const auto before = Bytes(r);
    CSeparateCollPoAndTEditor ed(nullptr, data, false);
    EXPECT_EQ(ed.GetDialogId(), kPoTTemplateSeparate);
    EXPECT_EQ(Bytes(r), before) << "opening changes nothing";
    EXPECT_EQ(ed.ShownChoice(), CSeparateCollPoAndTEditor::kMeasureSample);
    auto choice = [&ed](int n) {
        return Control<QAbstractButton>(ed, kCtlSepPoChoice0 + static_cast<unsigned>(n));
    };
    struct SCase {
        int choice;
        bool enabled;
    };
    // No each-point, over-source or Psat table; a Po over the sample and an interval table.
    for (const SCase& c : {SCase{0, false}, SCase{1, true}, SCase{2, false}, SCase{3, false},
                           SCase{4, false}, SCase{5, true}, SCase{6, true}, SCase{7, true}}) {
        ASSERT_NE(choice(c.choice), nullptr) << c.choice;
        EXPECT_EQ(choice(c.choice)->isEnabled(), c.enabled) << c.choice;
    }
    EXPECT_TRUE(choice(1)->isChecked());
    EXPECT_TRUE(Control<QLineEdit>(ed, kCtlSepPoSample)->isEnabled());
    EXPECT_FALSE(Control<QLineEdit>(ed, kCtlPoTEnteredPo)->isEnabled());
    for (unsigned hidden : {kCtlPoTInterval, kCtlPoTIntervalLabel, kCtlPoTIntervalUnits})
        EXPECT_FALSE(Visible(ed, hidden)) << hidden;

    // Po entered: its field opens; the Po-over-sample field closes.
    choice(6)->click();
    EXPECT_EQ(r.m_poOption, CGasCollPoAndT::kEnter);
    EXPECT_TRUE(ed.IsModified());
    EXPECT_TRUE(Control<QLineEdit>(ed, kCtlPoTEnteredPo)->isEnabled());
    EXPECT_FALSE(Control<QLineEdit>(ed, kCtlSepPoSample)->isEnabled());
    // Measured over the sample is no longer the stored choice but its data are there.
    EXPECT_TRUE(choice(1)->isEnabled());
    // Po from the bath temperature needs an entered temperature: deriving it from Po is out.
    auto temperature = [&ed](unsigned id) { return Control<QAbstractButton>(ed, id); };
    temperature(kCtlSepTemperatureFromPo)->click();
    EXPECT_EQ(r.m_temperatureOption, 1);
    EXPECT_FALSE(Control<QLineEdit>(ed, kCtlPoTTemperature)->isEnabled());
    choice(5)->click();
    EXPECT_EQ(r.m_poOption, CGasCollPoAndT::kCalculateFromT);
    EXPECT_EQ(r.m_temperatureOption, 0);
    EXPECT_FALSE(temperature(kCtlSepTemperatureFromPo)->isEnabled());
    EXPECT_TRUE(Control<QLineEdit>(ed, kCtlPoTTemperature)->isEnabled());
    // Cancel puts back what was stored.
    ed.Revert();
    EXPECT_EQ(Bytes(r), before);
    EXPECT_TRUE(choice(1)->isChecked());
}

// An entered isotherm: only an entered Po or one from the bath temperature; a stored measured
// choice is shown by no button and kept until the user picks.
TEST_F(PoTEditorTest, TheSeparateFormOfAnEnteredIsothermOffersOnlyEnteredValues) {
    CGasAdsCollectedData data(nullptr, nullptr);
    UseOptions(data, u"po-t-separate-entry", {1044});
    CGasCollPoAndT& r = data.GetPoAndT();
    r.m_eachPoint.SetAt(0, 760, 0);
    r.m_poOption = CGasCollPoAndT::kMeasureEach;
    const auto before = Bytes(r);
    CSeparateCollPoAndTEditor ed(nullptr, data, false);
    auto choice = [&ed](int n) {
        return Control<QAbstractButton>(ed, kCtlSepPoChoice0 + static_cast<unsigned>(n));
    };
    EXPECT_TRUE(choice(0)->isChecked());
    EXPECT_TRUE(choice(2)->isEnabled());
    EXPECT_FALSE(Visible(ed, kCtlSepPoChoiceInterval)) << "without option 1049";
    ed.SetEntryOnly(true);
    EXPECT_EQ(ed.ShownChoice(), -1);
    for (int n = 0; n < 7; ++n) {
        EXPECT_FALSE(choice(n)->isChecked()) << n;
        EXPECT_EQ(choice(n)->isEnabled(), n == 5 || n == 6) << n;
    }
    EXPECT_EQ(Bytes(r), before);
    choice(6)->click();
    EXPECT_EQ(r.m_poOption, CGasCollPoAndT::kEnter);
}

// A Po from the saturation-pressure table that is not above zero at a point of the analysis
// goes back to an entered Po, and a temperature derived from a Po that gives none goes back to
// an entered temperature; each time the user is told.
TEST_F(PoTEditorTest, TheSeparateFormTakesBackAChoiceThatGivesNoPoOrTemperature) {
    CGasAdsCollectedData data(nullptr, nullptr);
    UseOptions(data, u"po-t-separate-check", {1044});
    CGasCollPoAndT& r = data.GetPoAndT();
    // The Psat tube measured 760 mmHg at minute 0, and the analysis has a point at minute 0;
    // but the analysis adsorptive's table gives no saturation pressure at any temperature.
    r.m_psat.SetAt(0, 760, 0);
    data.GetPressureTable().SetPoint(0, 100, 10, 0, true);
    qvx::CPsatVsT none;
    none.AddPoint(0, 70);
    none.AddPoint(0, 90);
    r.SetAnalysisPsatTable(&none);
    stest::CMessageCapture capture;
    const std::shared_ptr<CScriptedMessageSink>& sink = capture.sink;
    {
        CSeparateCollPoAndTEditor ed(nullptr, data, false);
        ASSERT_NE(r.CreatePoSource(), nullptr) << "the test needs a source to check";
        Control<QAbstractButton>(ed, kCtlSepPoChoice0 + 4)->click();
        EXPECT_EQ(r.m_poOption, CGasCollPoAndT::kEnter);
        EXPECT_EQ(ed.ShownChoice(), CSeparateCollPoAndTEditor::kEnter);
        EXPECT_TRUE(Control<QAbstractButton>(ed, kCtlSepPoChoice0 + 6)->isChecked());
        ASSERT_FALSE(sink->m_asked.empty());
        EXPECT_NE(sink->m_asked[0].text.ToUtf8().find("not above 0 mmHg"), std::string::npos)
            << sink->m_asked[0].text.ToUtf8();
    }
}
