// The collected free space's form: the type buttons and the entered values, the gas-property
// file loaded and saved through its buttons, and a form opened on a stored type it does not
// offer that changes nothing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <array>
#include <fstream>

#include "desktop/core/log.h"
#include "desktop/core/subset_options.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/sample/editors/coll_freespace_editor.h"
#include "desktop/sample/editors/tests/editor_test_support.h"
#include "desktop/sample/tests/message_capture.h"
#include "desktop/ui/ui_env.h"

using namespace rtest;
using namespace etest;

namespace {

const std::string kFpiHeader =
    "FPIv7\nnumber_of_atoms\t2\nmw\t28\nMFC\t1\nKalrez\t0\nHSD\t3.6\nTC\t0.02\n"
    "specific_heat_capacity\t1.1\nTcrit\t126\nPcrit\t25000\nTtrip\t63\nPtrip\t94\n"
    "temperature\t70\t80\npsat\t300\t760\npsub\t0\t0\ngamma\t0\t0\nvliquid\t34\t35\n";

class FreespaceEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        RegisterCollFreespaceTemplates();
        UiSettings().logDlgSizeError = 1;
        UiSettings().programFolder = fitFolder.path();
    }
    void TearDown() override { UiSettings().logDlgSizeError = 0; }
    QString Write(const std::string& name, const std::string& text) {
        const std::string path = dir.File(name);
        std::ofstream(path, std::ios::binary) << text;
        return QString::fromStdString(path);
    }
    stest::CMessageCapture capture;
    std::shared_ptr<CScriptedMessageSink>& messages = capture.sink;
    QTemporaryDir fitFolder;
    CScratchDir dir;
};

}  // namespace

TEST_F(FreespaceEditorTest, TheButtonsLoadAndSaveTheGasPropertyFile) {
    CGasAdsCollectedData data(nullptr, nullptr);
    CGasCollFreespaceEditor ed(nullptr, data);
    EXPECT_EQ(ed.GetDialogId(), kFreespaceTemplate);
    int saveAsked = 0;
    ed.chooseFpiToSave = [&] {
        ++saveAsked;
        return QString::fromStdString(dir.File("copy.FPI"));
    };
    Control<QAbstractButton>(ed, kCtlFsSaveFpi)->click();
    EXPECT_EQ(saveAsked, 0) << "nothing to save while the table is empty";

    QString next = Write("good.FPI", kFpiHeader + "100\t0.99\t0.995\n");
    ed.chooseFpiToLoad = [&] { return next; };
    Control<QAbstractButton>(ed, kCtlFsLoadFpi)->click();
    EXPECT_FALSE(data.GetGasPropertyData().m_table.IsEmpty());
    EXPECT_EQ(Control<QLabel>(ed, kCtlFsFpiFile)->text(), "good.FPI");
    EXPECT_TRUE(ed.IsModified());
    EXPECT_TRUE(messages->m_asked.empty());

    // A refused file shows its message and leaves the loaded table and its name.
    const auto z = data.GetGasPropertyData().m_table.m_z;
    next = Write("bad.FPI", kFpiHeader + "100\t0.5\t0.5\n50\t0.9\t0.9\n");
    Control<QAbstractButton>(ed, kCtlFsLoadFpi)->click();
    EXPECT_EQ(messages->m_asked.size(), 1u);
    EXPECT_EQ(data.GetGasPropertyData().m_table.m_z, z);
    EXPECT_EQ(Control<QLabel>(ed, kCtlFsFpiFile)->text(), "good.FPI");

    Control<QAbstractButton>(ed, kCtlFsSaveFpi)->click();
    EXPECT_EQ(saveAsked, 1);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(dir.File("copy.FPI"))));
}

TEST_F(FreespaceEditorTest, TheEnteredTypeEnablesItsValues) {
    CGasAdsCollectedData data(nullptr, nullptr);
    CGasCollFreespace& fs = data.GetFreespace();
    fs.m_type = CGasCollFreespace::kQuasi;
    fs.m_haveMeasuredAnalysis = fs.m_haveMeasuredAmbient = 1;
    fs.m_measuredAnalysis = 12.5;
    CGasCollFreespaceEditor ed(nullptr, data);
    EXPECT_FALSE(Control<QLineEdit>(ed, kCtlFsAmbient)->isEnabled());
    EXPECT_TRUE(Control<QLabel>(ed, kCtlFsMeasuredAnalysis)->text().contains("12.5000"));
    Control<QAbstractButton>(ed, kCtlFsType0 + 2)->click();
    EXPECT_EQ(fs.m_type, CGasCollFreespace::kEntered);
    EXPECT_TRUE(Control<QLineEdit>(ed, kCtlFsAmbient)->isEnabled());
    Type(ed, kCtlFsAmbient, "20.5", kCtlFsAnalysis);
    EXPECT_EQ(fs.m_enteredAmbient, 20.5);
    Screenshot(ed, "collected_free_space_editor", fitFolder);
}

// The form offers no measured type when the free spaces were not both measured; a stored
// measured type stays what it is until the user picks another.
TEST_F(FreespaceEditorTest, OpeningOnATypeItDoesNotOfferChangesNothing) {
    for (uint16_t type : {uint16_t(1), uint16_t(9)}) {
        CGasAdsCollectedData data(nullptr, nullptr);
        CGasCollFreespace& fs = data.GetFreespace();
        fs.m_type = type;
        fs.m_haveMeasuredAnalysis = 1;
        fs.m_enteredAmbient = 99999;  // beyond the field's range
        const auto before = Bytes(fs);
        {
            CGasCollFreespaceEditor ed(nullptr, data);
            ed.GetWnd()->show();
            Pump();
            EXPECT_FALSE(Control<QAbstractButton>(ed, kCtlFsType0 + 1)->isEnabled());
        }
        EXPECT_EQ(Bytes(fs), before) << type;
    }
}

// The free space calculated from the tube is shown beside its choice whatever type is chosen,
// so that it can be set against the measured one: 0.5 g at 2.2 g/cm3 in an empty tube of free
// space 0 at a 77.35 K bath gives -0.5 / 2.2 x 273.15 / 77.35 = -0.8026 cm3 STP cold and
// -0.5 / 2.2 x 273.15 / 298 = -0.2083 warm (hand calculation).
TEST_F(FreespaceEditorTest, TheFormShowsTheFreeSpaceCalculatedFromTheTube) {
    struct SInfo : ISampleInformationLink {
        double GetSampleMassG() const override { return 0.5; }
        double GetSampleDensityGPerCm3() const override { return 2.2; }
    } info;
    CSampleTubeData tube;
    tube.m_tubeType = CSampleTubeData::kBlankTube;
    tube.m_ambientFreeSpace = tube.m_analysisFreeSpace = 0;
    CGasAdsCollectedData data(nullptr, nullptr);
    data.SetSampleInformation(&info);
    data.SetSampleTube(&tube);
    data.GetPoAndT().m_enteredTemperature = 77.35;
    CGasCollFreespace& fs = data.GetFreespace();
    fs.m_type = CGasCollFreespace::kMeasured;
    fs.m_haveMeasuredAnalysis = fs.m_haveMeasuredAmbient = 1;
    fs.m_measuredAnalysis = -0.8026;
    fs.m_measuredAmbient = 0;
    CGasCollFreespaceEditor ed(nullptr, data);
    auto* shown = Control<QLabel>(ed, kCtlFsCalculated);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), "Cold: -0.8026 cm3, Warm: -0.2083 cm3");
    EXPECT_EQ(fs.m_type, CGasCollFreespace::kMeasured) << "showing it chooses nothing";
    // A tube of another free space shows its value once the form is refreshed.
    tube.m_analysisFreeSpace = 1.0;
    ed.RefreshMeasuredTexts();
    EXPECT_EQ(shown->text(), "Cold: 0.1974 cm3, Warm: -0.2083 cm3");
    Screenshot(ed, "collected_free_space_calculated", fitFolder);
}

// A reopened sample shows the free-space choice its run used: the second measured form by its
// own button, checked, with the measured values; a quasi-equilibrium free space by its button,
// checked but not to be chosen again.
TEST_F(FreespaceEditorTest, AReopenedSampleShowsTheChoiceItsRunUsed) {
    struct Case {
        uint16_t type;
        unsigned button;
    };
    for (const Case c : {Case{CGasCollFreespace::kMeasuredSecond, kCtlFsType0 + 1},
                         Case{CGasCollFreespace::kQuasi, kCtlFsType0 + 3}}) {
        SCOPED_TRACE(c.type);
        CGasAdsCollectedData data(nullptr, nullptr);
        CGasCollFreespace& fs = data.GetFreespace();
        fs.m_type = c.type;
        fs.m_conditionsChoseType1 = 0;  // not stored: a reopened sample does not have it
        fs.m_haveMeasuredAnalysis = fs.m_haveMeasuredAmbient = 1;
        fs.m_measuredAnalysis = -0.781;
        CGasCollFreespaceEditor ed(nullptr, data);
        ed.GetWnd()->show();
        Pump();
        auto* button = Control<QAbstractButton>(ed, c.button);
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(button->isChecked());
        EXPECT_TRUE(Control<QLabel>(ed, kCtlFsMeasuredAnalysis)->text().contains("-0.7810"));
        if (c.type == CGasCollFreespace::kMeasuredSecond)
            EXPECT_FALSE(Control<QAbstractButton>(ed, kCtlFsType0)->isVisible());
        else
            EXPECT_FALSE(button->isEnabled());
    }
}

// A run's measured free space stays to be chosen again after another type was tried, on every
// form and whichever measured form the run used: its own button (the first measured form's, or
// the second's once the conditions chose it or the sample is reopened on it) stays shown and
// enabled, and choosing it stores that form's type again with the measured values shown.
TEST_F(FreespaceEditorTest, TheMeasuredFreeSpaceIsChosenAgainAfterEveryOtherType) {
    auto single = std::make_shared<CSubsetOptions>();
    single->SetFlag(1031, true);
    RegisterSubsetOptions(S("fs-single"), single);
    auto optionRow = std::make_shared<CSubsetOptions>();
    optionRow->SetFlag(7182, true);
    RegisterSubsetOptions(S("fs-option-row"), optionRow);
    RegisterSubsetOptions(S("fs-plain"), std::make_shared<CSubsetOptions>());
    struct SRun {
        const char* what;
        uint16_t type;
        bool conditionsChoseSecond;
        unsigned measured;
    };
    const SRun runs[] = {
        {"the first measured form", CGasCollFreespace::kMeasured, false, kCtlFsType0},
        {"the second, reopened", CGasCollFreespace::kMeasuredSecond, false, kCtlFsType0 + 1},
        {"the second, as the conditions chose it", CGasCollFreespace::kMeasuredSecond, true,
         kCtlFsType0 + 1},
    };
    for (const char* family : {"fs-plain", "fs-option-row", "fs-single"}) {
        for (const SRun& run : runs) {
            CGasAdsCollectedData data(nullptr, nullptr);
            data.SetOptionFlags(S(family));
            CGasCollFreespace& fs = data.GetFreespace();
            fs.m_type = run.type;
            fs.m_conditionsChoseType1 = run.conditionsChoseSecond ? 1 : 0;
            fs.m_haveMeasuredAnalysis = fs.m_haveMeasuredAmbient = 1;
            fs.m_measuredAnalysis = -0.781;
            CGasCollFreespaceEditor ed(nullptr, data);
            ed.GetWnd()->show();
            Pump();
            const unsigned last =
                kCtlFsType0 + (ed.GetDialogId() == kFreespaceTemplateSingle ? 7 : 4);
            int tried = 0;
            for (unsigned other = kCtlFsType0 + 2; other <= last; ++other) {
                auto* button = Control<QAbstractButton>(ed, other);
                if (!button || !button->isVisible() || !button->isEnabled()) continue;
                SCOPED_TRACE(::testing::Message() << family << ", " << run.what << ", tried "
                                                  << button->text().toStdString());
                ++tried;
                QTest::mouseClick(button, Qt::LeftButton, {},
                                  QPoint(button->height() / 2, button->height() / 2));
                Pump();
                ASSERT_EQ(fs.m_type, other - kCtlFsType0);
                auto* measured = Control<QAbstractButton>(ed, run.measured);
                ASSERT_TRUE(measured->isVisible()) << "the run's measured button is still offered";
                ASSERT_TRUE(measured->isEnabled());
                EXPECT_FALSE(Control<QAbstractButton>(
                                 ed, run.measured == kCtlFsType0 ? kCtlFsType0 + 1 : kCtlFsType0)
                                 ->isVisible())
                    << "only the run's own measured form is offered";
                QTest::mouseClick(measured, Qt::LeftButton, {},
                                  QPoint(measured->height() / 2, measured->height() / 2));
                Pump();
                EXPECT_EQ(fs.m_type, run.type) << "the run's measured form is chosen again";
                EXPECT_TRUE(measured->isChecked());
                auto* text = Control<QLabel>(ed, kCtlFsMeasuredAnalysis);
                // The single-value form greys the second form's value, which it does not use.
                const bool singleSecond = ed.GetDialogId() == kFreespaceTemplateSingle &&
                                          run.type == CGasCollFreespace::kMeasuredSecond;
                EXPECT_EQ(text->isEnabled(), !singleSecond);
                EXPECT_TRUE(text->text().contains("-0.7810")) << text->text().toStdString();
            }
            EXPECT_GE(tried, 1) << family << ", " << run.what << ": the form offers another type";
        }
    }
}

// The type buttons keep the form's rules through what else enables them: a change of the
// sample's lock state that opens the locked fields again, and, on the isotherm editor's form for
// points entered by hand, each other type tried. Only what the rules offer can be chosen then.
TEST_F(FreespaceEditorTest, TheTypeButtonsKeepTheirRulesThroughALockNoticeAndEachTypeTried) {
    RegisterSubsetOptions(S("fs-plain"), std::make_shared<CSubsetOptions>());
    struct SCase {
        const char* what;
        bool bothMeasured, isothermTypes;
        // Buttons 100 to 103 open to be chosen.
        std::array<bool, 4> open;
    };
    const SCase cases[] = {
        {"both measured", true, false, {true, false, true, false}},
        // Only the cold free space was measured: no measured type can be chosen.
        {"one measured", false, false, {false, false, true, false}},
        // Points entered by hand: the isotherm editor's choice.
        {"entered points", false, true, {false, false, true, false}},
    };
    Hub hub;
    for (const SCase& c : cases) {
        CGasAdsCollectedData data(nullptr, nullptr);
        data.SetOptionFlags(S("fs-plain"));
        CGasCollFreespace& fs = data.GetFreespace();
        fs.m_type = c.bothMeasured ? CGasCollFreespace::kMeasured : CGasCollFreespace::kEntered;
        fs.m_haveMeasuredAnalysis = 1;
        fs.m_haveMeasuredAmbient = c.bothMeasured ? 1 : 0;
        CGasCollFreespaceEditor ed(nullptr, data, &hub, QStringLiteral("/samples/fs.SMP"));
        if (c.isothermTypes) ed.EnableTypesForIsothermEditor();
        ed.GetWnd()->show();
        Pump();
        auto expectOpen = [&](const char* when) {
            for (unsigned i = 0; i < 4; ++i) {
                auto* button = Control<QAbstractButton>(ed, kCtlFsType0 + i);
                ASSERT_NE(button, nullptr);
                EXPECT_EQ(button->isEnabled(), c.open[i])
                    << c.what << ", " << when << ": button " << kCtlFsType0 + i;
            }
        };
        expectOpen("opened");
        // The sample's state changed to one that locks nothing.
        CodeRequest notice(1, 10);
        notice.m_value = 0;
        ed.OnRecordNotify(ed.Key(), notice);
        Pump();
        expectOpen("after a lock notice");
        auto* entered = Control<QAbstractButton>(ed, kCtlFsType0 + 2);
        QTest::mouseClick(entered, Qt::LeftButton, {},
                          QPoint(entered->height() / 2, entered->height() / 2));
        Pump();
        ASSERT_EQ(fs.m_type, CGasCollFreespace::kEntered);
        expectOpen("after Entered was chosen");
    }
}
