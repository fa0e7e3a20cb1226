// The calibration wizards driven through their transitions against a scripted analyzer: what
// each step sends, the buttons it leaves, the console's questions recognised by their status
// codes, cancels confirmed and declined, the resume at program start and the saved records.
#include <gtest/gtest.h>

#include "cal_fakes.h"
#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "linklib/bytestream.h"
#include "linklib/tmtimer.h"

using namespace caltest;

namespace {

using Sent = std::vector<std::string>;

// Unlike the status tests, these call the wizard's handlers directly. Wizards built in one test
// share the host, the link and the store, so counters, log entries and saved records carry over
// from one wizard to the next.
class CalWizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        system = std::make_unique<CCalSystem>(
            &manager, CFileSpec(CStr::FromUtf8(dir.File("calS1.dat"))), host, link, true);
    }
    std::unique_ptr<CCalExtendedWizard> Ext(CCalExtendedWizard::EType t, uint32_t last = 0) {
        // The last argument is the analyzer's operation state at program start. It decides whether
        // a saved running state is resumed.
        return std::make_unique<CCalExtendedWizard>(*system, store, t, last);
    }
    void ExpectButton(const CCalWizardBase& w, int i, int caption, bool enabled,
                      bool visible = true) {
        // Compares caption, enabled and visible in one go; the message then spells out the actual
        // values.
        SWizardButton want{caption, enabled, visible};
        EXPECT_EQ(w.Button(i), want)
            << "button " << i << ": caption " << w.Button(i).caption << " enabled "
            << w.Button(i).enabled << " visible " << w.Button(i).visible;
    }

    CQuietSink quiet;
    CScratch dir;
    CFileManager manager{CStr::FromUtf8("6573")};
    CFakeHost host;
    CFakeLink link;
    CMemoryStore store;
    std::unique_ptr<CCalSystem> system;
};

// ---- the four calibrations that run by themselves --------------------------------------------

TEST_F(CalWizardTest, ServoCalibrationRunsFromReadyToItsRecordAndCloses) {
    struct SStep {
        const char* what;
        std::function<void(CCalExtendedWizard&)> act;
        // The state expected after the step. The requests beside it are those of this step alone,
        // since Take() empties the list each time.
        uint16_t state;
        Sent sent;
    };
    auto w = Ext(CCalExtendedWizard::eDosingServo);
    // The idle status right after the start must not end the run, because the analyzer may not
    // have begun yet. Idle closes the wizard only after it was seen running and finished. The
    // repeated finished status must not ask for the record again.
    const SStep steps[] = {
        {"enter", [](auto& w) { w.Enter(); }, 1, {}},
        {"start", [](auto& w) { w.OnButton(0); }, 2, {"dosing"}},
        {"still idle", [](auto& w) { w.OnOperationState(0); }, 2, {}},
        {"running", [](auto& w) { w.OnOperationState(1); }, 2, {}},
        {"finished", [](auto& w) { w.OnOperationState(2); }, 2, {"reqcal", "done"}},
        {"finished again", [](auto& w) { w.OnOperationState(2); }, 2, {}},
        {"idle", [](auto& w) { w.OnOperationState(0); }, 0, {}},
    };
    for (const auto& s : steps) {
        s.act(*w);
        EXPECT_EQ(w->State(), s.state) << s.what;
        EXPECT_EQ(link.Take(), s.sent) << s.what;
        // While running, the start button is disabled and run-once is held exactly once, however
        // many statuses arrive.
        if (s.state == 2) {
            EXPECT_FALSE(w->Button(0).enabled) << s.what;
            EXPECT_EQ(host.runOnce, 1) << s.what;
        }
    }
    EXPECT_FALSE(w->IsOpen());
    // Both counters back at 0 show that each acquire in the run had its release.
    EXPECT_EQ(host.busy, 0);
    EXPECT_EQ(host.runOnce, 0);
    // The record asked for at the end is logged and dated as this calibration's.
    system->RcvCalibration(CCalRecord());
    ASSERT_EQ(host.calLog.size(), 1u);
    EXPECT_EQ(host.calLog[0].first, 30234);
    EXPECT_EQ(system->Data().Record().U32(CCalRecord::eServoDate), static_cast<uint32_t>(host.now));
}

// A confirmed cancel sends "cancel" at once, but the wizard stays open until the analyzer reports
// idle.
TEST_F(CalWizardTest, CancelledCalibrationAsksForNoRecordAndClosesAtTheNextStatus) {
    auto w = Ext(CCalExtendedWizard::eBalanceServo);
    w->Enter();
    w->OnButton(0);
    link.Take();
    host.confirmCancel = false;
    w->OnButton(3);
    EXPECT_TRUE(link.Take().empty()) << "declined";
    host.confirmCancel = true;
    w->OnButton(3);
    EXPECT_EQ(link.Take(), Sent({"cancel"}));
    EXPECT_EQ(host.asked.back(), 30015);
    w->OnOperationState(1);
    // State 3 ends the cancelled run: it is acknowledged with "done", without the "reqcal" that a
    // finished run sends first.
    w->OnOperationState(3);
    EXPECT_EQ(link.Take(), Sent({"done"}));
    EXPECT_EQ(w->State(), CCalExtendedWizard::eCancelled);
    // With nothing pending, a record received later is not attributed to this calibration.
    EXPECT_EQ(system->Pending(), CCalSystem::eNone);
    w->OnOperationState(0);
    EXPECT_EQ(w->State(), 0);
    EXPECT_EQ(host.runOnce, 0);
    // A record that comes later is no result of the cancelled run.
    system->RcvCalibration(CCalRecord());
    EXPECT_TRUE(host.calLog.empty());
}

TEST_F(CalWizardTest, ConsoleQuestionsAreKnownByTheirStatusCodeNotTheirText) {
    auto w = Ext(CCalExtendedWizard::eZeroTransducer);
    w->Enter();
    w->OnButton(0);
    link.Take();
    // The English wording of the question under another code is just a status text.
    w->OnStatusText(0, "Save as Reference?");
    // Code 0 carries the exact words of the question, yet no question is opened and the words only
    // reach the monitor.
    EXPECT_FALSE(w->SaveQuestionPending());
    EXPECT_EQ(w->MonitorText(), "Save as Reference?");
    // The vacuum confirmation, in whatever language.
    w->OnStatusText(CalStatusCode::kConfirmVacuum, "Vakuum bestätigen");
    EXPECT_TRUE(w->ConfirmationPending());
    ExpectButton(*w, 0, 30245, true);
    // The same question arrives again, as it does while the analyzer keeps waiting. It must still
    // lead to a single confirmation.
    w->OnStatusText(CalStatusCode::kConfirmVacuum, "Vakuum bestätigen");
    w->OnButton(0);
    EXPECT_EQ(link.Take(), Sent({"confirm"}));
    EXPECT_FALSE(w->Button(0).enabled);
    w->OnButton(0);
    EXPECT_TRUE(link.Take().empty()) << "one confirmation per question";
}

TEST_F(CalWizardTest, SaveQuestionIsOfferedInServiceModeAndAnsweredNoOtherwise) {
    struct SCase {
        bool service;
        int button;  // pressed to answer (-1: none)
        Sent sent;
    };
    // In service mode button 0 answers yes (1) and button 1 answers no (0). Without service mode
    // the wizard answers no by itself as soon as the question arrives, so no button is pressed.
    const SCase cases[] = {
        {true, 0, {"saveref 1"}}, {true, 1, {"saveref 0"}}, {false, -1, {"saveref 0"}}};
    for (const auto& c : cases) {
        host.service = c.service;
        auto w = Ext(CCalExtendedWizard::eZeroTransducer);
        w->Enter();
        w->OnButton(0);
        link.Take();
        w->OnStatusText(CalStatusCode::kSaveAsReference, "Als Referenz?");
        if (c.service) {
            ExpectButton(*w, 0, 1480, true);
            ExpectButton(*w, 1, 1481, true);
            EXPECT_EQ(w->MonitorText(), "Als Referenz?");
            w->OnButton(c.button);
        } else {
            EXPECT_EQ(w->MonitorText(), "") << "the question is not shown";
        }
        EXPECT_EQ(link.Take(), c.sent);
        // All three ways end alike: the start caption is back but disabled, the second button is
        // hidden and cancel is disabled.
        ExpectButton(*w, 0, 2026, false);
        // The button's own caption is passed as the expected one, so only its disabled and hidden
        // state is really checked.
        ExpectButton(*w, 1, w->Button(1).caption, false, false);
        EXPECT_FALSE(w->Button(3).enabled);
        // Running and then idle ends this run before the next case builds its wizard on the same
        // host and store.
        w->OnOperationState(1);
        w->OnOperationState(0);
    }
}

TEST_F(CalWizardTest, DeclinedCancelGivesBackTheButtonsAndTheQuestion) {
    host.service = true;
    auto w = Ext(CCalExtendedWizard::eZeroTransducer);
    w->Enter();
    w->OnButton(0);
    w->OnStatusText(CalStatusCode::kSaveAsReference, "Save as Reference?");
    link.Take();
    // Copies taken before the cancel, to prove that declining it restores the captions and states
    // exactly.
    const SWizardButton b0 = w->Button(0), b1 = w->Button(1), b3 = w->Button(3);
    host.confirmCancel = false;
    w->OnButton(3);
    EXPECT_TRUE(w->SaveQuestionPending());
    EXPECT_EQ(w->Button(0), b0);
    EXPECT_EQ(w->Button(1), b1);
    EXPECT_EQ(w->Button(3), b3);
    // The question can still be answered.
    w->OnButton(0);
    EXPECT_EQ(link.Take(), Sent({"saveref 1"}));
    // A confirmed cancel drops the question and sends the cancel.
    auto v = Ext(CCalExtendedWizard::eMatchTransducers);
    v->Enter();
    v->OnButton(0);
    // This time the vacuum question is open. Its text is empty, as the code alone is enough to
    // raise it.
    v->OnStatusText(CalStatusCode::kConfirmVacuum, "");
    link.Take();
    host.confirmCancel = true;
    v->OnButton(3);
    EXPECT_FALSE(v->ConfirmationPending());
    EXPECT_FALSE(v->Button(0).enabled);
    EXPECT_EQ(link.Take(), Sent({"cancel"}));
}

// Without the tube the Po option reads 0 and control 230 leaves the monitor list, while the other
// three controls keep their order.
TEST_F(CalWizardTest, ZeroWithoutAPoTubeLeavesPoOutOfTheRequestAndTheMonitor) {
    for (bool po : {true, false}) {
        host.poTube = po;
        auto w = Ext(CCalExtendedWizard::eZeroTransducer);
        w->Enter();
        EXPECT_EQ(w->Option(CCalExtendedWizard::ePo), po ? 1 : 0);
        const std::vector<int> all = {210, 230, 241, 243}, noPo = {210, 241, 243};
        EXPECT_EQ(w->MonitorControls(), po ? all : noPo);
        w->OnButton(0);
        // Po is the second of the four values in the request, so leaving it out turns 1111 into
        // 1011.
        EXPECT_EQ(link.Take(), Sent({po ? "zero 1111" : "zero 1011"}));
        w->OnOperationState(1);
        w->OnOperationState(0);
    }
    // Match transducers needs a Po tube even on an idle analyzer.
    EXPECT_FALSE(Ext(CCalExtendedWizard::eMatchTransducers)->MenuEnabled());
    // The loop ended with the tube absent, so it has to be put back before the menu entry can be
    // enabled.
    host.poTube = true;
    EXPECT_TRUE(Ext(CCalExtendedWizard::eMatchTransducers)->MenuEnabled());
    host.busy = 1;
    EXPECT_FALSE(Ext(CCalExtendedWizard::eDosingServo)->MenuEnabled());
}

TEST_F(CalWizardTest, RunningCalibrationResumesAfterARestartWhileTheAnalyzerRuns) {
    {
        auto w = Ext(CCalExtendedWizard::eZeroTransducer);
        w->Enter();
        // One option is changed from its default, so the check after the restart can tell a
        // restored value from a fresh one.
        w->SetOption(CCalExtendedWizard::eQuantity, false);
        w->OnButton(0);
        // Saved: version 1, state 2, the type's record (version 1; balance, quantity, sample,
        // Po).
        EXPECT_EQ(store.records[1530], std::vector<uint8_t>({1, 2, 0, 1, 1, 0, 0, 0, 1, 0, 1, 0}));
    }
    // The first wizard went out of scope while still running. Resetting the counters stands for a
    // new program, in which the resumed wizard must take busy and run-once itself.
    host.busy = 0;
    host.runOnce = 0;
    auto resumed = Ext(CCalExtendedWizard::eZeroTransducer, 1);
    EXPECT_EQ(resumed->State(), 2);
    EXPECT_TRUE(resumed->IsOpen());
    EXPECT_EQ(host.busy, 1);
    EXPECT_EQ(host.runOnce, 1);
    EXPECT_EQ(resumed->Option(CCalExtendedWizard::eQuantity), 0);
    // With the analyzer idle the saved run is over.
    auto over = Ext(CCalExtendedWizard::eZeroTransducer, 0);
    // The store still holds state 2. The idle analyzer alone makes the wizard start closed.
    EXPECT_EQ(over->State(), 0);
    EXPECT_FALSE(over->IsOpen());
}

// ---- scale pressure ----------------------------------------------------------------------------

TEST_F(CalWizardTest, ScaleCalibrationStepsThroughChoiceReferenceRunAndResult) {
    host.service = true;
    CCalScalePressureWizard w(*system, store, 0);
    ASSERT_TRUE(w.MenuEnabled());
    w.Enter();
    EXPECT_EQ(w.State(), CCalScalePressureWizard::eChoice);
    w.OnButton(0);
    // The resting state: all eight valves closed in order, then both servos off. It is sent before
    // the reference step and again when the result is left.
    const Sent safe = {"close 0 0", "close 1 0", "close 2 0", "close 3 0", "close 4 0",
                       "close 5 0", "close 6 0", "close 7 0", "servo 0",   "balanceservo 0"};
    Sent expected = safe;
    // The two valves are opened only after everything was closed, valve 7 before valve 6. The
    // comparison of the whole list checks this order.
    expected.push_back("open 7 0");
    expected.push_back("open 6 1");
    EXPECT_EQ(link.Take(), expected);
    EXPECT_EQ(w.State(), CCalScalePressureWizard::eReference);
    // Read from the analyzer: brought to two decimals, kept only within 500 to 1000.
    w.OnPressureReference(759.996f);
    EXPECT_DOUBLE_EQ(w.ReferencePressure(), 760.0);
    // The raw value is above the limit, but rounding comes before the range check: 1000.004
    // becomes 1000.00 and is accepted.
    w.OnPressureReference(1000.004f);
    EXPECT_DOUBLE_EQ(w.ReferencePressure(), 1000.0);
    // 1000.02 is still too high after rounding, so the previous reference stays and a note is
    // posted.
    w.OnPressureReference(1000.02f);
    EXPECT_DOUBLE_EQ(w.ReferencePressure(), 1000.0);
    EXPECT_EQ(host.notes.back().first, 30180);
    // A refused value also disables the start button until a valid one is set.
    EXPECT_FALSE(w.SetReferencePressure(499.0));
    EXPECT_FALSE(w.Button(0).enabled);
    EXPECT_TRUE(w.SetReferencePressure(760.0));
    EXPECT_TRUE(w.Button(0).enabled);
    w.OnButton(0);
    EXPECT_EQ(link.Take(), Sent({"scale 1 1"}));
    EXPECT_EQ(link.floats, std::vector<float>({760.0f}));
    EXPECT_EQ(w.State(), CCalScalePressureWizard::eRunning);
    w.OnOperationState(1);
    // The pressures reported during the run are kept, and the result step shows the last of each.
    w.OnSamplePressure(759.9f);
    w.OnPoPressure(760.1f);
    w.OnOperationState(2);
    EXPECT_EQ(link.Take(), Sent({"reqcal", "done"}));
    // Unlike the servo calibrations, idle leads to the result step here and does not close the
    // wizard.
    w.OnOperationState(0);
    EXPECT_EQ(w.State(), CCalScalePressureWizard::eResult);
    EXPECT_FLOAT_EQ(w.LastSample(), 759.9f);
    EXPECT_FLOAT_EQ(w.LastPo(), 760.1f);
    ExpectButton(w, 0, 2026, false);
    // Leaving the result closes the valves and switches the servos off again before busy and
    // run-once are given back.
    w.OnButton(3);
    EXPECT_EQ(link.Take(), safe);
    EXPECT_EQ(w.State(), 0);
    EXPECT_EQ(host.busy, 0);
    EXPECT_EQ(host.runOnce, 0);
}

TEST_F(CalWizardTest, ScaleWithoutAPoTubeScalesTheSampleTransducerAlone) {
    host.poTube = false;
    CCalScalePressureWizard w(*system, store, 0);
    w.Enter();
    // Both transducers are asked for, but without the tube the Po flag is forced to 0.
    w.SetFlags(true, true);
    EXPECT_EQ(w.PoFlag(), 0);
    w.OnButton(0);
    // rfind with position 0 matches only at the start of the text, so this checks that no request
    // begins with "open".
    for (const auto& s : link.Take()) EXPECT_EQ(s.rfind("open", 0), std::string::npos) << s;
    // No reference was entered, so the start uses the wizard's initial value, which the saved
    // record below shows to be 760.0.
    w.OnButton(0);
    EXPECT_EQ(link.Take(), Sent({"scale 1 0"}));
    // Saved: version 1, state 3, 760.0 as a double, the flags.
    qvx::CByteWriter want;
    want.PutU8(1);
    want.PutU16(3);
    want.PutF64(760.0);
    want.PutU16(1);
    want.PutU16(0);
    EXPECT_EQ(store.records[CCalScalePressureWizard::kSubsetId], want.Bytes());
}

// ---- volume ------------------------------------------------------------------------------------

std::vector<uint8_t> VolumeData(int ads, int des, float slopeAds, float slopeDes) {
    qvx::CByteWriter w;
    // A branch is a 16-bit count, a 16-bit zero, ten x and ten y values: 4 + 40 + 40 = 84 bytes.
    // All ten slots are filled whatever the count says, so a reader has to go by the count.
    auto branch = [&](int n, float slope) {
        w.PutU16(static_cast<uint16_t>(n));
        w.PutU16(0);
        for (int i = 0; i < 10; ++i) w.PutF32(static_cast<float>(i + 1));
        // The constant 3 gives the line an intercept. With slope 30 the points are (1, 33), (2,
        // 63) and so on; a fit forced through the origin would miss the slope.
        for (int i = 0; i < 10; ++i) w.PutF32(slope * static_cast<float>(i + 1) + 3.0f);
    };
    branch(ads, slopeAds);
    branch(des, slopeDes);
    return w.Bytes();
}

// Follows a run whose result is accepted. Data may arrive several times during the run, and each
// packet updates the new scales only as far as its points allow.
TEST_F(CalWizardTest, VolumeCalibrationFitsTheBranchesTheControllerSends) {
    host.service = true;
    host.tall = true;
    system->Data().Record().SetF32(CCalRecord::eAdsorptionScale, 31.0f);
    system->Data().Record().SetF32(CCalRecord::eDesorptionScale, 34.0f);
    CCalVolumeWizard w(*system, store, 0);
    w.Enter();
    EXPECT_DOUBLE_EQ(w.OldAdsorptionScale(), 31.0);
    EXPECT_DOUBLE_EQ(w.OldDesorptionScale(), 34.0);
    // The first input is out of range, so both are refused and the start stays disabled until a
    // valid pair is set.
    EXPECT_FALSE(w.SetInputs(0.5, 30.0));
    EXPECT_FALSE(w.Button(0).enabled);
    EXPECT_TRUE(w.SetInputs(50.0, 30.0));
    w.OnButton(0);
    EXPECT_EQ(link.Take(), Sent({"volume"}));
    EXPECT_EQ(link.floats, std::vector<float>({50.0f, 30.0f}));
    w.OnDataReady(true);
    EXPECT_EQ(link.Take(), Sent({"voldata"}));
    // Desorption points win over adsorption points; fewer than two desorption points fall back.
    auto d = VolumeData(5, 5, 30.0f, 35.0f);
    w.RcvVolumeCalData(d.data(), d.size());
    EXPECT_NEAR(w.NewDesorptionScale(), 35.0, 1e-4);
    // The adsorption branch's own slope is 30, but it is not used here, because the desorption
    // branch has enough points.
    EXPECT_DOUBLE_EQ(w.NewAdsorptionScale(), 32.5);
    // The single desorption point would stand for slope 99. It is ignored, and the six adsorption
    // points give 33.
    d = VolumeData(6, 1, 33.0f, 99.0f);
    w.RcvVolumeCalData(d.data(), d.size());
    EXPECT_NEAR(w.NewAdsorptionScale(), 33.0, 1e-4);
    EXPECT_NEAR(w.NewDesorptionScale(), 35.0, 1e-4);
    d = VolumeData(1, 0, 1.0f, 1.0f);
    w.RcvVolumeCalData(d.data(), d.size());
    EXPECT_NEAR(w.NewAdsorptionScale(), 33.0, 1e-4) << "too few points change nothing";
    w.OnOperationState(1);
    // Finishing only acknowledges the run. The record is requested by the press of button 0 in the
    // result step, which accepts the new scales.
    w.OnOperationState(2);
    EXPECT_EQ(link.Take(), Sent({"done"})) << "no record asked before the result is accepted";
    w.OnOperationState(0);
    EXPECT_EQ(w.State(), CCalVolumeWizard::eResult);
    ExpectButton(w, 0, 2032, true);
    w.OnButton(0);
    EXPECT_EQ(link.Take(), Sent({"reqcal"}));
    system->RcvCalibration(CCalRecord());
    EXPECT_EQ(host.calLog.back().first, 30242);
}

// The rejected run must leave the analyzer with the calibration it had before, so the stored
// record is sent back whole.
TEST_F(CalWizardTest, RejectedVolumeResultSendsTheStoredRecordBack) {
    host.service = true;
    host.tall = false;
    // Copied before the run, so that a change made to the system's record by the wizard would show
    // in the comparison.
    const CCalRecord stored = system->Data().Record();
    CCalVolumeWizard w(*system, store, 0);
    w.Enter();
    w.OnButton(0);
    auto d = VolumeData(10, 0, 30.0f, 0.0f);
    w.RcvVolumeCalData(d.data(), d.size());
    w.OnOperationState(1);
    // The run goes from running straight to idle, without a finished status, and still reaches the
    // result step.
    w.OnOperationState(0);
    // Without the tall elevator there is one scale for both directions, here fitted from the ten
    // adsorption points.
    EXPECT_DOUBLE_EQ(w.NewDesorptionScale(), w.NewAdsorptionScale()) << "no tall elevator";
    // Drops the requests of the run, so that the next check sees only what the rejection sends.
    link.Take();
    w.OnButton(3);
    EXPECT_EQ(link.Take(), Sent({"sendcal"}));
    EXPECT_EQ(link.lastSent, stored);
    EXPECT_EQ(w.State(), 0);
    EXPECT_EQ(host.runOnce, 0);
}

TEST_F(CalWizardTest, VolumeRecordOfAnOlderVersionHasNoDesorptionScales) {
    qvx::CByteWriter w;
    w.PutU8(2);
    w.PutU16(3);
    // Written in the layout of version 2. The third value, 31.0, is read as the old adsorption
    // scale, while the desorption scales stay 0 and none of the other numbers is taken for them.
    for (double v : {50.0, 30.0, 31.0, 34.0, 33.0, 36.0}) w.PutF64(v);
    store.records[CCalVolumeWizard::kSubsetId] = w.Bytes();
    CCalVolumeWizard v(*system, store, 0);
    EXPECT_DOUBLE_EQ(v.OldAdsorptionScale(), 31.0);
    EXPECT_DOUBLE_EQ(v.OldDesorptionScale(), 0.0);
    EXPECT_DOUBLE_EQ(v.NewDesorptionScale(), 0.0);
    EXPECT_EQ(v.State(), 0) << "a saved result state is not resumed";
}

// The points lie on y = 2x + 3. By least squares the products of the deviations sum to 10 and the
// squares of x to 5, so the slope is 2. With all x equal that divisor would be 0, and the function
// returns 0.
TEST(CalLineSlope, IsTheSlopeWithInterceptAndZeroWithoutSpread) {
    const float x[] = {1, 2, 3, 4}, y[] = {5, 7, 9, 11}, same[] = {2, 2, 2, 2};
    EXPECT_DOUBLE_EQ(CalLineSlope(4, x, y), 2.0);
    EXPECT_DOUBLE_EQ(CalLineSlope(4, same, y), 0.0);
}

// ---- pressure zero -----------------------------------------------------------------------------

TEST_F(CalWizardTest, PoMeasurementLogsEachValueAndClosesWhenTheAnalyzerIsIdle) {
    CPressZeroWizard w(*system, store);
    w.Enter();
    // The option is inverted in the request: false sends "po 1", while the default true sends "po
    // 0".
    w.SetOption(false);
    w.OnButton(0);
    EXPECT_EQ(link.Take(), Sent({"po 1"}));
    EXPECT_EQ(host.msgLog.back().first, 30069);
    w.OnOperationState(1);
    // The first argument says whether the value is shown yet. While it is false, nothing is
    // logged.
    w.OnPo(false, 700.0);
    EXPECT_EQ(host.msgLog.size(), 1u) << "not shown yet";
    w.OnPo(true, 758.25);
    w.OnPo(true, 759.5);
    // One entry from the start and one for each of the two shown values.
    EXPECT_EQ(host.msgLog.size(), 3u);
    // The Po's name, the value as a Po pressure, its unit.
    EXPECT_EQ(host.msgLog.back().second.at(1), "759.500");
    EXPECT_EQ(host.msgLog.back().second.at(2), "mmHg");
    EXPECT_DOUBLE_EQ(host.po, 759.5);
    w.OnOperationState(2);
    // A repeated finished status must not send a second "done".
    w.OnOperationState(2);
    EXPECT_EQ(link.Take(), Sent({"done"}));
    w.OnOperationState(0);
    EXPECT_FALSE(w.IsOpen());
    EXPECT_EQ(host.busy, 0);
    EXPECT_EQ(host.runOnce, 0);
    // The saved Po is the configuration's at the next start.
    host.po = 0.0;
    // Building the wizard is enough to load the saved value and pass it to the host; it is not
    // entered.
    CPressZeroWizard again(*system, store);
    EXPECT_DOUBLE_EQ(host.po, 759.5);
}

// The measured Po's log entry names the Po and gives the value in the user's pressure unit: 760
// mmHg is 101.325 kPa.
TEST_F(CalWizardTest, TheMeasuredPoIsLoggedInTheChosenUnit) {
    // The unit table is one object for the whole program. The destructor puts unit 34 back even
    // when an ASSERT leaves the test early, so that later tests do not run in kPa.
    struct SUnitBack {
        ~SUnitBack() { CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), 34); }
    } back;
    CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), 32);  // kPa
    host.msgLog.clear();
    host.poTube = false;
    CPressZeroWizard w(*system, store);
    w.Enter();
    w.OnButton(0);
    link.Take();
    w.OnOperationState(1);
    w.OnPo(true, 760.0);
    ASSERT_FALSE(host.msgLog.empty());
    EXPECT_EQ(host.msgLog.back().first, 30070);
    const std::vector<std::string>& args = host.msgLog.back().second;
    // An ASSERT, because the lines below index the arguments and must not run on a shorter list.
    ASSERT_EQ(args.size(), 3u);
    EXPECT_FALSE(args[0].empty()) << "the Po's name";
    // The text is parsed and compared with a tolerance, so the check does not depend on the number
    // of decimals logged.
    EXPECT_NEAR(std::stod(args[1]), 101.325, 0.001) << args[1];
    EXPECT_EQ(args[2], "kPa");
    EXPECT_DOUBLE_EQ(w.MeasuredPo(), 760.0) << "kept in mmHg";
}

// The cancel itself is logged only if no value was measured. Either way the wizard stays open
// until the analyzer has acknowledged it and gone idle.
TEST_F(CalWizardTest, CancelStopsTheMeasurementAndWaitsForIdleEvenAfterAValue) {
    struct SCase {
        bool value;
        size_t logs;  // message entries after the cancel
    };
    // Both cases end with two entries, for different reasons: the start plus the cancel (30071),
    // or the start plus the measured value (30070) with nothing added by the cancel.
    for (const SCase c : {SCase{false, 2}, SCase{true, 2}}) {
        host.msgLog.clear();
        host.poTube = false;
        CPressZeroWizard w(*system, store);
        w.Enter();
        EXPECT_TRUE(w.Option());
        w.OnButton(0);
        EXPECT_EQ(link.Take(), Sent({"po 0"}));
        w.OnOperationState(1);
        if (c.value) w.OnPo(true, 760.0);
        w.OnButton(3);
        EXPECT_EQ(link.Take(), Sent({"cancel"})) << c.value;
        EXPECT_EQ(host.msgLog.size(), c.logs);
        EXPECT_EQ(host.msgLog.back().first, c.value ? 30070 : 30071);
        EXPECT_TRUE(w.IsOpen()) << "open until the analyzer is idle";
        // A second press while waiting for idle must not send another cancel.
        w.OnButton(3);
        EXPECT_TRUE(link.Take().empty()) << "one cancel";
        w.OnOperationState(3);
        EXPECT_EQ(link.Take(), Sent({"done"}));
        w.OnOperationState(0);
        EXPECT_FALSE(w.IsOpen());
        EXPECT_EQ(host.runOnce, 0);
    }
    // Before the start, cancel just closes.
    CPressZeroWizard w(*system, store);
    w.Enter();
    // No measurement is running yet, so there is nothing to send and no idle status to wait for.
    w.OnButton(3);
    EXPECT_FALSE(w.IsOpen());
    EXPECT_TRUE(link.Take().empty());
}

}  // namespace
