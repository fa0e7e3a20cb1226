// The status distributors: which changes raise which notifications, in which order, and passes that
// stay valid while receivers come and go from inside a notification.
#include "desktop/instrument/status_sinks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "desktop/core/base_units.h"
#include "desktop/instrument/inst_init_base.h"
#include "desktop/instrument/status_poller.h"
#include "linklib/comlocal.h"
#include "test_support.h"

namespace {

using Oper = CComOperTypes::SOperationState;
using Full = CComManualTypes::SFullHardwareState;
using Log = std::vector<std::string>;

// Writes at a byte offset of the state as it is transferred, so the tests pin down the layout
// itself and not just the names of accessors. The caller has to keep offset plus two bytes inside
// the state.
void PutStateU16(Oper& s, size_t offset, uint16_t v) {
    qvx::CByteWriter::Encode(v, reinterpret_cast<uint8_t*>(s.data() + offset));
}
// Works on both the operation state and the full hardware state, as both offer SetU32At.
template <class R>
void PutStateU32(R& s, size_t offset, uint32_t v) {
    s.SetU32At(offset, v);
}
template <class R>
void PutStateF32(R& s, size_t offset, float v) {
    qvx::CByteWriter::Encode(v, reinterpret_cast<uint8_t*>(s.data() + offset));
}

// Six significant digits without trailing zeros keep the expected lines short: 25.0 gives "25",
// 0.25 gives "0.25". Comparisons that need more digits than that have to allow a tolerance.
std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Records every notification as a short line, and can run an action inside one.
struct RecordingSnk : CStatusSnk {
    // The log belongs to this receiver alone; the shared one, if given, takes the same lines with
    // the name in front, which is the only way to see the order between receivers.
    RecordingSnk(CStatusSource* source, std::string name, Log* shared = nullptr)
        : CStatusSnk(source), name(std::move(name)), shared(shared) {}
    std::string name;
    Log log;
    Log* shared;
    // Runs once, inside the first notification whose line starts with `trigger`.
    std::string trigger;
    std::function<void()> action;

    void Note(const std::string& line) {
        log.push_back(line);
        if (shared) shared->push_back(name + ":" + line);
        // rfind with position 0 is a test for a prefix, so "Stage" matches "Stage(0,0,0)" whatever
        // the values are.
        if (action && !trigger.empty() && line.rfind(trigger, 0) == 0) {
            // Taken out of the member before it runs, for two reasons: it may raise further
            // notifications here, which must not start it again, and it may destroy this receiver,
            // along with the member. Nothing after the call may touch the object.
            auto a = std::move(action);
            action = nullptr;
            a();
        }
    }
    void OnSampleInfo(const CStr& n, const CStr&, uint8_t h) override {
        Note("SampleInfo(" + n.ToUtf8() + "," + std::to_string(h) + ")");
    }
    void OnStage(uint32_t stage, uint32_t second, uint16_t percent) override {
        Note("Stage(" + std::to_string(stage) + "," + std::to_string(second) + "," +
             std::to_string(percent) + ")");
    }
    void OnPointCount(bool shown, uint16_t point, uint16_t total) override {
        Note("PointCount(" + std::to_string(shown) + "," + std::to_string(point) + "," +
             std::to_string(total) + ")");
    }
    void OnPressure(bool shown, double v) override {
        Note("Pressure(" + std::to_string(shown) + "," + Num(v) + ")");
    }
    void OnRelativePressure(bool shown, double v) override {
        Note("RelPressure(" + std::to_string(shown) + "," + Num(v) + ")");
    }
    void OnDataReady(bool f) override { Note("DataReady(" + std::to_string(f) + ")"); }
    void OnQuantityAdsorbed(bool shown, double v) override {
        Note("Quantity(" + std::to_string(shown) + "," + Num(v) + ")");
    }
    void OnPo(bool shown, double v) override {
        Note("Po(" + std::to_string(shown) + "," + Num(v) + ")");
    }
    void OnElapsedTime(bool shown, uint16_t m) override {
        Note("Elapsed(" + std::to_string(shown) + "," + std::to_string(m) + ")");
    }
    void OnStatusText(const CStr& t) override { Note("StatusText(" + t.ToUtf8() + ")"); }
    void OnOperationState(uint32_t s) override {
        Note("OperationState(" + std::to_string(s) + ")");
    }
    void OnDataAvailable() override { Note("DataAvailable"); }
    void OnLeadingValues(uint16_t a, uint16_t b) override {
        Note("Leading(" + std::to_string(a) + "," + std::to_string(b) + ")");
    }
    void OnModuleAnswers(bool answers) override { Note("Module(" + std::to_string(answers) + ")"); }
};

// Names of the lines only, for order checks.
Log Names(const Log& log) {
    Log out;
    // A line without a bracket, such as DataAvailable, gives npos here and is kept whole.
    for (const std::string& l : log) out.push_back(l.substr(0, l.find('(')));
    return out;
}

// What a newly connected receiver gets, in order. Tests also pick lines from a fresh log by
// position, such as 1 for OperationState, 4 for PointCount, 6 for RelPressure, 8 for Quantity and
// 9 for Po, so a new entry in the middle moves those indexes.
const Log kPrimingOrder = {
    "SampleInfo", "OperationState", "DataAvailable", "Stage",    "PointCount",
    "Pressure",   "RelPressure",    "DataReady",     "Quantity", "Po",
    "Elapsed",    "StatusText",     "Leading",       "Module"};

// One row of the change table: the receivers must hear exactly the expected lines, so both a
// missing notification and one too many fail.
struct ChangeCase {
    const char* what;
    std::function<void(Oper&)> change;
    Log expected;
    // The state the distributor holds before the change (all zero when empty).
    std::function<void(Oper&)> base = nullptr;
};

class StatusSourceTest : public ::testing::Test {
protected:
    // Declared before source, which is built from it. Tests change this copy, and the distributor
    // learns of it only through Update.
    Oper state;
    CStatusSource source{state, nullptr};
};

// One changed field can raise several lines, because values travel with the flags that say whether
// they are shown: the running flag at 56 alone repeats point count, both pressures, quantity and
// elapsed time. The order is fixed by kind and does not follow the offsets in the state.
TEST_F(StatusSourceTest, EachChangeRaisesItsNotificationsInKindOrder) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<ChangeCase> cases = {
        {"nothing", [](Oper&) {}, {}},
        {"current point only",
         [](Oper& s) { PutStateU16(s, 64, 3); },
         {"Stage(0,0,0)", "PointCount(0,3,0)"}},
        {"point total only",
         [](Oper& s) { PutStateU16(s, 66, 9); },
         {"Stage(0,0,0)", "PointCount(0,0,9)"}},
        {"running flag on, no value changed",
         [](Oper& s) { PutStateU32(s, 56, 7); },
         {"PointCount(1,0,0)", "Pressure(0,0)", "RelPressure(0,0)", "Quantity(0,0)",
          "Elapsed(1,0)"}},
        {"running flag from one non-zero value to another",
         [](Oper& s) { PutStateU32(s, 56, 0); },
         {}},
        {"pressure valid on",
         [](Oper& s) { PutStateU32(s, 72, 1); },
         {"Pressure(1,0)", "RelPressure(1,0)", "Quantity(1,0)"}},
        {"pressure value", [](Oper& s) { PutStateF32(s, 76, 12.5f); }, {"Pressure(0,12.5)"}},
        {"relative pressure value",
         [](Oper& s) { PutStateF32(s, 80, 0.25f); },
         {"RelPressure(0,0.25)"}},
        {"quantity value", [](Oper& s) { PutStateF32(s, 84, 4.0f); }, {"Quantity(0,4)"}},
        {"stage", [](Oper& s) { PutStateU32(s, 32, 2); }, {"Stage(2,0,0)"}},
        {"percent", [](Oper& s) { PutStateU16(s, 36, 40); }, {"Stage(0,0,40)"}},
        {"data ready", [](Oper& s) { PutStateU32(s, 68, 1); }, {"DataReady(1)"}},
        {"Po valid", [](Oper& s) { PutStateU32(s, 88, 1); }, {"Po(1,0)"}},
        {"Po value", [](Oper& s) { PutStateF32(s, 92, 760.0f); }, {"Po(0,760)"}},
        {"elapsed minutes", [](Oper& s) { PutStateU16(s, 60, 5); }, {"Elapsed(0,5)"}},
        // The elapsed time is compared as 32 bits but only its low 16 are passed on.
        {"elapsed high half", [](Oper& s) { PutStateU32(s, 60, 0x10000u); }, {"Elapsed(0,0)"}},
        {"operation state", [](Oper& s) { PutStateU32(s, 8, 2); }, {"OperationState(2)"}},
        {"points available", [](Oper& s) { PutStateU16(s, 12, 4); }, {"DataAvailable"}},
        {"second count", [](Oper& s) { PutStateU16(s, 16, 4); }, {"DataAvailable"}},
        {"free space available", [](Oper& s) { PutStateU32(s, 28, 1); }, {"DataAvailable"}},
        {"leading values", [](Oper& s) { PutStateU32(s, 4, 0x10005u); }, {"Leading(0,5)"}},
        {"status code", [](Oper& s) { PutStateU16(s, 38, 99); }, {"StatusText()"}},
        // The analyzer's module flags (byte 98): bit 0, its module does not answer.
        {"module silent", [](Oper& s) { PutStateU16(s, 98, 1); }, {"Module(0)"}},
        {"module answers again",
         [](Oper& s) { PutStateU16(s, 98, 0); },
         {"Module(1)"},
         [](Oper& s) { PutStateU16(s, 98, 1); }},
        {"another module flag", [](Oper& s) { PutStateU16(s, 98, 2); }, {}},
        // A NaN never equals itself: it is raised again with every poll.
        {"pressure NaN", [&](Oper& s) { PutStateF32(s, 76, nan); }, {"Pressure(0,nan)"}},
        {"pressure still NaN",
         [&](Oper& s) { PutStateF32(s, 76, nan); },
         {"Pressure(0,nan)"},
         [&](Oper& s) { PutStateF32(s, 76, nan); }},
        {"several at once: state, status and leading",
         [](Oper& s) {
             // Written in a different order from the one expected: pressure is set first, yet
             // OperationState is raised first. The status code falls from 5 to 0 and still raises
             // its text, now empty.
             PutStateF32(s, 76, 1.0f);
             PutStateU16(s, 38, 0);
             PutStateU32(s, 8, 1);
             PutStateU32(s, 0, 1);
         },
         {"OperationState(1)", "Pressure(0,1)", "StatusText()", "Leading(1,0)"},
         [](Oper& s) { PutStateU16(s, 38, 5); }},
    };
    // Each row gets its own distributor, so no change leaks into the next row, and two receivers,
    // so that a change is not used up by the first one told.
    for (const ChangeCase& c : cases) {
        Oper s;
        // Goes in before the distributor is made, so it counts as the known state and not as a
        // change.
        if (c.base) c.base(s);
        CStatusSource src(s, nullptr);
        RecordingSnk first(&src, "a"), second(&src, "b");
        first.Connect();
        second.Connect();
        // Connecting has already delivered the full picture; it is dropped so that only the effect
        // of the change remains.
        first.log.clear();
        second.log.clear();
        c.change(s);
        src.Update(s);
        EXPECT_EQ(first.log, c.expected) << c.what;
        EXPECT_EQ(second.log, c.expected) << c.what;
    }
}

TEST_F(StatusSourceTest, ConnectingDeliversTheWholePictureOnce) {
    PutStateU32(state, 8, 1);
    PutStateU32(state, 56, 1);
    PutStateU16(state, 64, 2);
    PutStateU16(state, 66, 10);
    // No receiver is connected yet. The state has to be stored all the same, since the later
    // Connect is served from it.
    source.Update(state);
    RecordingSnk sink(&source, "a");
    sink.Connect();
    EXPECT_EQ(Names(sink.log), kPrimingOrder);
    EXPECT_EQ(sink.log[1], "OperationState(1)");
    EXPECT_EQ(sink.log[4], "PointCount(1,2,10)");
    // A second Connect must not list the receiver twice.
    sink.log.clear();
    sink.Connect();
    EXPECT_TRUE(sink.log.empty());
    PutStateU32(state, 8, 2);
    source.Update(state);
    // The whole log is compared: a receiver listed twice would show the line twice.
    EXPECT_EQ(sink.log, Log{"OperationState(2)"});
}

// Pins the interleaving of three things: the running pass, the priming nested inside it, and the
// list growing while it is being walked.
TEST_F(StatusSourceTest, AReceiverConnectedMidPassIsPrimedThenJoinsTheRestOfThePass) {
    Log order;
    RecordingSnk a(&source, "a", &order);
    auto b = std::make_unique<RecordingSnk>(&source, "b", &order);
    RecordingSnk late(&source, "late", &order);
    a.Connect();
    b->Connect();
    order.clear();
    a.trigger = "Stage";
    // Runs inside the Stage notification of a, before b has heard of it, so the whole priming of
    // late falls between the two.
    a.action = [&] { late.Connect(); };
    PutStateU16(state, 64, 1);  // raises Stage then PointCount
    source.Update(state);

    Log expected = {"a:Stage(0,0,0)"};
    for (const std::string& k : kPrimingOrder) expected.push_back("late:" + k);
    // The late receiver was appended, so the pass that primed it reaches it as well.
    expected.insert(expected.end(), {"b:Stage(0,0,0)", "late:Stage(0,0,0)", "a:PointCount(0,1,0)",
                                     "b:PointCount(0,1,0)", "late:PointCount(0,1,0)"});
    Log got;
    for (const std::string& l : order) got.push_back(l.substr(0, l.find('(')));
    Log want;
    for (const std::string& l : expected) want.push_back(l.substr(0, l.find('(')));
    // Only names are compared, as the priming entries above carry no values. The two lines that
    // matter are checked with their values below.
    EXPECT_EQ(got, want);
    EXPECT_EQ(late.log[3], "Stage(0,0,0)");  // primed with the new state already stored
    EXPECT_EQ(late.log[4], "PointCount(0,1,0)");
}

// Removing an entry moves the later ones forward, so a pass that simply goes on to the next index
// would miss one. In each row the receivers that remain must still hear both Stage and PointCount.
TEST_F(StatusSourceTest, AReceiverLeavingDuringAPassSkipsNoOther) {
    struct Case {
        const char* what;
        int leaver;   // index of the receiver that acts
        int leaving;  // index of the receiver it disconnects (or destroys)
        bool destroy;
        Log expectedOrder;
    };
    // A receiver that has already had Stage when it leaves loses only PointCount; the later one,
    // removed by receiver 0 before its turn, hears nothing at all.
    const std::vector<Case> cases = {
        {"itself", 1, 1, false, {"0:Stage", "1:Stage", "2:Stage", "0:PointCount", "2:PointCount"}},
        {"itself, destroyed",
         1,
         1,
         true,
         {"0:Stage", "1:Stage", "2:Stage", "0:PointCount", "2:PointCount"}},
        {"an earlier one",
         1,
         0,
         false,
         {"0:Stage", "1:Stage", "2:Stage", "1:PointCount", "2:PointCount"}},
        {"a later one", 0, 2, false, {"0:Stage", "1:Stage", "0:PointCount", "1:PointCount"}},
        {"the first, itself",
         0,
         0,
         false,
         {"0:Stage", "1:Stage", "2:Stage", "1:PointCount", "2:PointCount"}},
    };
    for (const Case& c : cases) {
        Oper s;
        CStatusSource src(s, nullptr);
        Log order;
        std::vector<std::unique_ptr<RecordingSnk>> sinks;
        for (int i = 0; i < 3; ++i) {
            sinks.push_back(std::make_unique<RecordingSnk>(&src, std::to_string(i), &order));
            sinks.back()->Connect();
        }
        order.clear();
        // Set after all three have connected, since the priming contains a Stage line too and
        // would set the action off early.
        sinks[c.leaver]->trigger = "Stage";
        sinks[c.leaver]->action = [&] {
            // Destroying has to have the same effect as Disconnect, including when a receiver
            // destroys itself inside its own notification. That is why the action runs from a
            // local copy in Note.
            if (c.destroy)
                sinks[c.leaving].reset();
            else
                sinks[c.leaving]->Disconnect();
        };
        PutStateU16(s, 64, 1);
        src.Update(s);
        Log got;
        for (const std::string& l : order) got.push_back(l.substr(0, l.find('(')));
        EXPECT_EQ(got, c.expectedOrder) << c.what;
        EXPECT_EQ(src.GetSinkCount(), 2u) << c.what;
    }
}

// Priming must look after every line whether its receiver is still connected: the action runs in
// the second of fourteen lines and the other twelve must not come.
TEST_F(StatusSourceTest, AReceiverLeavingWhileBeingPrimedGetsNothingMore) {
    RecordingSnk other(&source, "other");
    other.Connect();
    RecordingSnk sink(&source, "a");
    sink.trigger = "OperationState";
    sink.action = [&] { sink.Disconnect(); };
    sink.Connect();
    EXPECT_EQ(Names(sink.log), (Log{"SampleInfo", "OperationState"}));
    // Only the other receiver is left, so the Connect under way must not put the leaver back on
    // the list when it returns.
    EXPECT_EQ(source.GetSinkCount(), 1u);
    // The priming of one receiver reaches nobody else.
    EXPECT_EQ(other.log.size(), kPrimingOrder.size());
}

// Two primings are nested here. Each has to keep its own progress: inner gets all fourteen lines
// within the Stage line of outer, and outer then carries on with PointCount.
TEST_F(StatusSourceTest, AReceiverConnectedDuringAnotherPrimingLeavesTheOuterPrimingWhole) {
    RecordingSnk inner(&source, "inner");
    RecordingSnk outer(&source, "outer");
    outer.trigger = "Stage";
    outer.action = [&] { inner.Connect(); };
    outer.Connect();
    EXPECT_EQ(Names(outer.log), kPrimingOrder);
    EXPECT_EQ(Names(inner.log), kPrimingOrder);
}

// The quantity is divided by the mass if that is above 0: 12.5 / 0.5 gives 25 and 12.5 / 2 gives
// 6.25. For 0, a negative mass or NaN it stays 12.5. Hiding relative values clears only the shown
// flag of relative pressure and Po; the numbers are still passed on.
TEST_F(StatusSourceTest, MassAndHiddenRelativeValuesShapeTheValuesDelivered) {
    // Both valid flags are on, so a 0 in the shown place can come only from the hidden setting.
    PutStateU32(state, 72, 1);
    PutStateU32(state, 88, 1);
    PutStateF32(state, 80, 0.5f);
    PutStateF32(state, 84, 12.5f);
    PutStateF32(state, 92, 760.0f);
    source.Update(state);
    struct Case {
        double mass;
        uint8_t hidden;
        const char* quantity;
        const char* rel;
        const char* po;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        {0.5, 0, "Quantity(1,25)", "RelPressure(1,0.5)", "Po(1,760)"},
        {0.0, 0, "Quantity(1,12.5)", "RelPressure(1,0.5)", "Po(1,760)"},
        {-2.0, 0, "Quantity(1,12.5)", "RelPressure(1,0.5)", "Po(1,760)"},
        {nan, 0, "Quantity(1,12.5)", "RelPressure(1,0.5)", "Po(1,760)"},
        {2.0, 1, "Quantity(1,6.25)", "RelPressure(0,0.5)", "Po(0,760)"},
    };
    for (const Case& c : cases) {
        source.SetSampleInfo(CStr(u"S1"), CStr(u"d"), c.hidden, c.mass);
        // A new receiver for each row is primed with the shaped values and leaves again at the end
        // of the row.
        RecordingSnk sink(&source, "a");
        sink.Connect();
        EXPECT_EQ(sink.log[0], "SampleInfo(S1," + std::to_string(c.hidden) + ")");
        EXPECT_EQ(sink.log[8], c.quantity) << c.mass;
        EXPECT_EQ(sink.log[6], c.rel) << c.mass;
        EXPECT_EQ(sink.log[9], c.po) << c.mass;
    }
}

// A run started at the analyzer's front panel has no sample on the desktop: its quantity per gram
// is taken with the mass the analyzer reports for its run (a 0.2-g sample's 27.6677 cm³ STP is
// 138.3385 cm³/g, as the analyzer's own report has it). A sample the desktop runs keeps its own
// mass; a mass the analyzer does not report (0, below 0, not a number) leaves the whole sample's
// quantity as it is.
TEST_F(StatusSourceTest, ARunTheDesktopDidNotStartIsShownPerGramOfTheMassTheAnalyzerReports) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float reported;   // the mass in the operation state
        const char* own;  // the sample the desktop set, or none
        double ownMass;
        double perGram;
    };
    // The expected figures are quantity over mass: 27.6677 / 0.2 is 138.3385 and 27.6677 / 0.5 is
    // 55.3354. In the last row the reported 0.2 counts again, although 1.0 was passed with the
    // sample.
    const std::vector<Case> cases = {
        {"panel run of 0.2 g", 0.2f, nullptr, 0.0, 27.6677 / 0.2},
        {"desktop run keeps its mass", 0.2f, "S1", 0.5, 27.6677 / 0.5},
        {"no mass reported", 0.0f, nullptr, 0.0, 27.6677},
        {"negative mass reported", -1.0f, nullptr, 0.0, 27.6677},
        {"no number reported", nan, nullptr, 0.0, 27.6677},
        {"desktop run ended", 0.2f, "", 1.0, 27.6677 / 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each row, so a sample set in one row cannot lend its mass to the next.
        CStatusSource fresh(Oper{}, nullptr);
        if (c.own) fresh.SetSampleInfo(CStr::FromUtf8(c.own), CStr(), 0, c.ownMass);
        Oper s{};
        PutStateU32(s, 72, 1);
        PutStateF32(s, 84, 27.6677f);
        PutStateF32(s, 20, c.reported);
        fresh.Update(s);
        RecordingSnk sink(&fresh, "a");
        sink.Connect();
        // Mass times quantity per gram must give back the whole quantity, so where no mass is
        // usable QuantityMass has to return 1 and not 0.
        EXPECT_NEAR(fresh.QuantityMass() * c.perGram, 27.6677, 1e-4);
        const std::string shown = sink.log.at(8);
        ASSERT_EQ(shown.rfind("Quantity(1,", 0), 0u) << shown;
        // The prefix "Quantity(1," is 11 characters long, and stod stops at the closing bracket.
        // Num keeps six digits, so 138.3385 can be off by 0.0005, hence the wider tolerance.
        EXPECT_NEAR(std::stod(shown.substr(11)), c.perGram, 1e-3) << shown;
    }
}

// The mass arrives with the run's first record and the quantity follows it at once.
TEST_F(StatusSourceTest, AChangedReportedMassGivesTheQuantityAgain) {
    RecordingSnk sink(&source, "a");
    sink.Connect();
    PutStateU32(state, 72, 1);
    PutStateF32(state, 84, 10.0f);
    source.Update(state);
    sink.log.clear();
    // Only the mass changes; the quantity stays 10. The line must come all the same, as 10 / 0.25
    // is 40, and nothing else may come with it.
    PutStateF32(state, 20, 0.25f);
    source.Update(state);
    EXPECT_EQ(sink.log, Log{"Quantity(1,40)"});
}

TEST_F(StatusSourceTest, SampleInfoReachesEveryReceiver) {
    RecordingSnk a(&source, "a"), b(&source, "b");
    a.Connect();
    b.Connect();
    a.log.clear();
    b.log.clear();
    // Reaches connected receivers at once, without an Update. The recorder leaves out the second
    // text, so only the name and the hidden flag are compared.
    source.SetSampleInfo(CStr(u"Alumina"), CStr(u"lot 4"), 0, 1.0);
    EXPECT_EQ(a.log, Log{"SampleInfo(Alumina,0)"});
    EXPECT_EQ(b.log, Log{"SampleInfo(Alumina,0)"});
}

TEST(StatusText, EachCodeGivesItsMessageFilledWithItsValue) {
    // Code n takes its text from resource 30136 + n. The test sets its own texts for all fourteen,
    // each with both placeholders, so the result shows which of them were filled and with what.
    for (unsigned id = 30137; id <= 30150; ++id)
        StringTable::Set(id, CStr::FromUtf8("m" + std::to_string(id) + " [%1%|%2%]"));
    // The units object is shared by the whole process, so the choice has to be undone at the end.
    // The checks in between are of the kind that lets the test run on to the reset.
    CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), 32);  // kPa
    struct Case {
        uint16_t code;
        float value;
        std::string expected;
    };
    const std::string kPa = CStr::CStrFromResource(1138).ToUtf8();
    // Codes 1 and 14 leave the placeholders alone. Codes 4 and 12 cut towards zero, 12.9 to 12 and
    // -3.7 to -3, with nothing for the second placeholder. NaN and 1e30 do not fit an integer and
    // give 0. Codes 0 and 15 lie outside the range and give no text.
    const std::vector<Case> cases = {
        {1, 3.0f, "m30137 [%1%|%2%]"},
        {14, 3.0f, "m30150 [%1%|%2%]"},
        // 0.5 mmHg is 0.0667 kPa: the user's unit, with the decimals the formatter adapts to it.
        {3, 0.5f, "m30139 [0.0667|" + kPa + "]"},
        {4, 12.9f, "m30140 [12|]"},
        {12, -3.7f, "m30148 [-3|]"},
        {5, std::numeric_limits<float>::quiet_NaN(), "m30141 [0|]"},
        {6, 1e30f, "m30142 [0|]"},
        {0, 5.0f, ""},
        {15, 5.0f, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CStatusSource::BuildStatusText(c.code, c.value).ToUtf8(), c.expected)
            << "code " << c.code;
    const std::string po =
        CBaseUnits::Instance()
            .GetUnitsText(CUnitsTypeList::CUnitsTypeListOf(GasPo_T::Instance()), true)
            .ToUtf8();
    // Code 13 puts the unit first and the number second. The number is cut to 16 bits: 70000 -
    // 65536 leaves 4464.
    EXPECT_EQ(CStatusSource::BuildStatusText(13, 70000.4f).ToUtf8(),
              "m30149 [" + po + "|" + std::to_string(static_cast<int16_t>(70000)) + "]");
    CBaseUnits::Instance().ResetToDefaults();
}

// ---- the manual distributor ----

struct ManualRec : CManualSnk {
    explicit ManualRec(CManualStatusSource* s) : CManualSnk(s) {}
    Log log;
    std::function<void(const std::string&)> onLine;
    // After the handler has run nothing here may use the receiver, since it may be gone; the line
    // itself belongs to the caller and outlives the call.
    void Note(const std::string& l) {
        log.push_back(l);
        auto f = onLine;  // a copy: the handler may destroy this receiver
        if (f) f(l);
    }
    void OnValve(int i, bool open) override {
        Note("Valve(" + std::to_string(i) + "," + std::to_string(open) + ")");
    }
    // The pointers lead into the state's bytes: the elevator's starts at byte 0, the sample
    // servo's at byte 4, so its g[15] is byte 19, and the balance servo's at byte 20. Logging the
    // edge bytes shows a group that is shifted or cut short.
    void OnElevator(const uint8_t* f) override {
        Note("Elevator(" + std::to_string(f[0]) + "," + std::to_string(f[3]) + ")");
    }
    void OnSampleServo(const uint8_t* g) override {
        Note("SampleServo(" + std::to_string(g[15]) + ")");
    }
    void OnBalanceServo(const uint8_t* g) override {
        Note("BalanceServo(" + std::to_string(g[0]) + ")");
    }
    void OnSamplePressure(float v, uint32_t raw) override {
        Note("SamplePressure(" + Num(v) + "," + std::to_string(raw) + ")");
    }
    void OnQuantityAdsorbed(float v, uint32_t raw) override {
        Note("Quantity(" + Num(v) + "," + std::to_string(raw) + ")");
    }
    void OnPortDifferentialPressure(float v, uint32_t raw) override {
        Note("PortDiff(" + Num(v) + "," + std::to_string(raw) + ")");
    }
    void OnPoPressure(float v, uint32_t raw) override {
        Note("PoPressure(" + Num(v) + "," + std::to_string(raw) + ")");
    }
    void OnReservoirTemperature(float v, uint32_t raw) override {
        Note("Reservoir(" + Num(v) + "," + std::to_string(raw) + ")");
    }
    void OnUpdateEnd() override { Note("End"); }
};

TEST(ManualStatusSource, EachChangeRaisesItsNotificationsThenTheEnd) {
    Full s;
    CManualStatusSource source(s, nullptr);
    ManualRec sink(&source);
    sink.Connect();
    ASSERT_EQ(sink.log.size(), 19u);  // ten valves, nine groups, the end
    EXPECT_EQ(sink.log.back(), "End");
    struct Case {
        const char* what;
        std::function<void(Full&)> change;
        Log expected;
    };
    // Unlike the table for the operation state, these rows build on each other: s and the
    // distributor are kept, so a row is a change against all rows before it. Moving or removing
    // one can alter what later rows expect.
    const std::vector<Case> cases = {
        {"nothing", [](Full&) {}, {}},
        {"valve 3 opens", [](Full& f) { PutStateU32(f, 76 + 12, 1); }, {"Valve(3,1)", "End"}},
        {"valve 3 open another way", [](Full& f) { PutStateU32(f, 76 + 12, 0x100); }, {}},
        {"valves 9 and 0 change",
         [](Full& f) {
             // Valve i is the 32-bit word at 76 + 4 * i. Valve 9 is written first, but the lines
             // come in the order of the valve numbers.
             PutStateU32(f, 76 + 36, 5);
             PutStateU32(f, 76, 1);
         },
         {"Valve(0,1)", "Valve(9,1)", "End"}},
        {"elevator byte 3", [](Full& f) { f.bytes[3] = 2; }, {"Elevator(0,2)", "End"}},
        {"last sample servo byte", [](Full& f) { f.bytes[19] = 7; }, {"SampleServo(7)", "End"}},
        {"first balance servo byte", [](Full& f) { f.bytes[20] = 9; }, {"BalanceServo(9)", "End"}},
        {"sample pressure raw only",
         [](Full& f) { PutStateU32(f, 36, 100); },
         {"SamplePressure(0,100)", "End"}},
        {"quantity value", [](Full& f) { PutStateF32(f, 48, 2.5f); }, {"Quantity(2.5,0)", "End"}},
        {"port differential",
         [](Full& f) { PutStateF32(f, 56, 1.5f); },
         {"PortDiff(1.5,0)", "End"}},
        // The reservoir pair lies before the Po pair but is raised after it.
        {"reservoir and Po",
         [](Full& f) {
             PutStateF32(f, 64, 30.0f);
             PutStateF32(f, 72, 760.0f);
         },
         {"PoPressure(760,0)", "Reservoir(30,0)", "End"}},
    };
    for (const Case& c : cases) {
        sink.log.clear();
        c.change(s);
        source.Update(s);
        EXPECT_EQ(sink.log, c.expected) << c.what;
    }
    // Valve 3 was last set to 0x100 and still counts as open: any value but zero does, which is
    // why that row raised nothing, not even the end.
    EXPECT_TRUE(CManualStatusSource::ValveOpen(source.GetLastState(), 3));
    EXPECT_FALSE(CManualStatusSource::ValveOpen(source.GetLastState(), 4));
}

TEST(ManualStatusSource, MoreReceiversThanTheOldTableHeldAllHearEveryUpdate) {
    Full s;
    CManualStatusSource source(s, nullptr);
    std::vector<std::unique_ptr<ManualRec>> sinks;
    for (int i = 0; i < 14; ++i) {
        sinks.push_back(std::make_unique<ManualRec>(&source));
        sinks.back()->Connect();
    }
    EXPECT_EQ(source.GetSinkCount(), 14u);
    // 76 + 8 is the word of valve 2.
    PutStateU32(s, 76 + 8, 1);
    source.Update(s);
    for (auto& sink : sinks) EXPECT_EQ(sink->log.back(), "End");
    // The line before the last, so the valve must come directly before the end and nothing may
    // come between them.
    for (auto& sink : sinks) EXPECT_EQ(sink->log[sink->log.size() - 2], "Valve(2,1)");
}

TEST(ManualStatusSource, ReceiversLeavingMidPassAndRefreshing) {
    Full s;
    CManualStatusSource source(s, nullptr);
    auto a = std::make_unique<ManualRec>(&source);
    ManualRec b(&source);
    a->Connect();
    b.Connect();
    // Set after Connect, because the priming has Valve lines as well and would destroy the
    // receiver there. The reset happens inside the receiver's own notification, with the pass
    // still holding its place in the list.
    a->onLine = [&](const std::string& l) {
        if (l.rfind("Valve", 0) == 0) a.reset();
    };
    PutStateU32(s, 76, 1);
    PutStateU32(s, 76 + 4, 1);
    b.log.clear();
    source.Update(s);
    // Both valves changed in one update; a is gone after the first, yet b must hear both valves
    // and a single end.
    EXPECT_EQ(b.log, (Log{"Valve(0,1)", "Valve(1,1)", "End"}));
    EXPECT_EQ(source.GetSinkCount(), 1u);

    b.log.clear();
    // Sends the full picture to this receiver again without any change of state, 19 lines as on
    // connecting, now with valve 0 open.
    b.Refresh();
    EXPECT_EQ(b.log.size(), 19u);
    EXPECT_EQ(b.log[0], "Valve(0,1)");
    ManualRec idle(&source);
    idle.Refresh();  // not connected: nothing
    EXPECT_TRUE(idle.log.empty());
}

TEST(ManualStatusSource, ReceiversOutlivingTheirDistributorAreLetGo) {
    auto source = std::make_unique<CManualStatusSource>(Full{}, nullptr);
    auto opers = std::make_unique<CStatusSource>(Oper{}, nullptr);
    ManualRec m(source.get());
    RecordingSnk o(opers.get(), "o");
    m.Connect();
    o.Connect();
    // The distributors go first here, the reverse of the usual order. Each has to tell its
    // receivers to drop their pointer, or their own destructors would later sign off from freed
    // memory.
    source.reset();
    opers.reset();
    EXPECT_FALSE(m.IsConnected());
    EXPECT_FALSE(o.IsConnected());
    m.Connect();  // nothing to join any more
    EXPECT_FALSE(m.IsConnected());
}  // the receivers' destruction must not touch the freed distributors (ASan)

// ---- the poller hands every reply to its distributors ----

struct SinksOwner : CCommInstInitBase {
    std::string GetInstName() const override { return "Unit 1"; }
    void OnStartupDone(bool) override {}
    void Abort() override {}
    void ShowMessage(unsigned) override {}
    bool OnNoResponse(unsigned long) override { return false; }
};

// Calls the poller's reply functions directly, with no controller attached and nothing pumped, so
// only the handing over is tested.
TEST(StatusPollerHandOver, RepliesReachTheConnectedReceiversBeforeTheObservers) {
    instrtest::LinkClock clock;
    CCommPhysicalLocal desktopPhys, controllerPhys;
    CCommPhysicalLocal::Join(desktopPhys, controllerPhys);
    CCommDataLink link{&desktopPhys};
    CComManualFE manual{&link};
    CComOperFE oper{&link};
    SinksOwner owner;
    Full full;
    Oper op;
    // Set before the poller is made, which passes this state to its distributor; the receiver
    // connected later is primed with the 1.
    PutStateU32(op, 8, 1);
    CInstrument poller(&owner, full, &manual, op, &oper, nullptr);
    ASSERT_NE(poller.GetStatusSource(), nullptr);
    ASSERT_NE(poller.GetManualStatusSource(), nullptr);
    EXPECT_EQ(poller.GetStatusSource()->GetOperFE(), &oper);
    EXPECT_EQ(poller.GetManualStatusSource()->GetManualFE(), &manual);

    Log order;
    struct Obs : CInstrument::CObserver {
        Log* order;
        void OnManualStatus(const Full&) override { order->push_back("observer:manual"); }
        void OnOperationState(const Oper&) override { order->push_back("observer:oper"); }
    } obs;
    // Has to be set before the first reply is handed over, as both callbacks write through it.
    obs.order = &order;
    poller.AddObserver(&obs);
    RecordingSnk sink(poller.GetStatusSource(), "snk", &order);
    ManualRec msink(poller.GetManualStatusSource());
    sink.Connect();
    msink.Connect();
    EXPECT_EQ(sink.log[1], "OperationState(1)");  // primed with the state the poller began with
    order.clear();
    // Set after connecting and after the shared log was cleared, so the manual receiver's priming
    // does not show up in the order.
    msink.onLine = [&](const std::string& l) { order.push_back("manual:" + l); };

    PutStateU32(full, 76 + 20, 1);
    poller.FullStatus(full);
    PutStateU32(op, 8, 2);
    poller.RcvOperState(op);
    // Receivers come before observers for both kinds of reply, and the manual pass is complete,
    // its end included, before the observer hears of it. An observer may thus rely on the
    // distributors already being up to date.
    EXPECT_EQ(order, (Log{"manual:Valve(5,1)", "manual:End", "observer:manual",
                          "snk:OperationState(2)", "observer:oper"}));
}

}  // namespace
