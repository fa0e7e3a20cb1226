// A script of the analyzer's steps, compiled and run on the in-process demonstration analyzer:
// the analyzer walks the byte code step by step, repeats, records into the script's tables and
// finishes; the steps themselves bring no simulation of their own.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <vector>

#include "desktop/instrument/demo_physical.h"
#include "desktop/instrument/scr_comm_transport.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/scr_library.h"
#include "desktop/scripts/steps/scr_anl_steps.h"
#include "desktop/scripts/steps/scr_script_base.h"
#include "linklib/comdtlnk.h"
#include "linklib/scrdata.h"
#include "linklib/tm1shot.h"
#include "linklib/tmtimer.h"
#include "steps_test_app.h"

namespace {

// What the desktop hears of the run: the step reached and each table's point count.
class DemoRunWatcher : public CScrStateNotify, public CScrDataNotify {
public:
    void OnStep(uint16_t, uint16_t highest) override { this->highest = highest; }
    void OnTableInfo(uint16_t table, uint16_t, uint16_t, uint16_t n) override {
        if (table >= points.size()) points.resize(table + 1u);
        points[table] = n;
    }
    uint16_t highest = 0;
    std::vector<uint16_t> points;
};

class DemoStepRun : public ::testing::Test {
protected:
    void SetUp() override {
        StepsTestApp();
        StringTable::EnsureLoaded();
        InitAnalyzerScriptLibrary();
        link.Init();
        Pump();
        ASSERT_TRUE(channel.ReqUploadStatus());
        Pump();
        ASSERT_TRUE(channel.HasStatus());
        watcher.CScrStateNotify::Subscribe(&channel);
        watcher.CScrDataNotify::Subscribe(&channel);
    }
    void TearDown() override {
        watcher.CScrStateNotify::Unsubscribe();
        watcher.CScrDataNotify::Unsubscribe();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    template <typename T>
    static std::unique_ptr<T> Make(uint16_t kind) {
        auto step = GetScriptLibrary(0).GetPrototype(kind)->Clone();
        return std::unique_ptr<T>(dynamic_cast<T*>(step.release()));
    }
    void Append(std::unique_ptr<CScrAnlStep> step) {
        step->AddRecTables(script.GetRecTables());
        script.InsertStep(std::move(step), script.GetStepCount());
    }
    void Pump() {
        while (demo.PumpNow() > 0) {
        }
    }
    // Moves the link clock on in tenths of a second, letting frames cross after each.
    void Run(uint32_t ms) {
        for (; ms > 0; ms -= 100) {
            clock.Advance(100);
            CTimeOneShot::Tick();
            Pump();
        }
    }

    CTimeManualClock clock{1000};
    CTimeScopedClock scopedClock{clock};
    CDemoPhysical6573 demo;
    CCommDataLink link{&demo};
    CScrCommTransport channel{&link};
    DemoRunWatcher watcher;
    CScrAnlScript script{0};
};

TEST_F(DemoStepRun, AScriptOfStepsRunsThroughItsRepeatsAndRecordsEachPass) {
    Append(std::make_unique<CScrAnlCommentStep>());
    auto repeat = Make<CScrAnlRepeatStart>(kScrRepeatStart);
    repeat->m_uiKind = 0;
    repeat->m_uiCount = 3;
    auto repeatStop = repeat->CreateStopStep();
    Append(std::move(repeat));
    auto valves = Make<CScrSetValvesStep>(kScrSetValves);
    valves->m_States[2] = CScrSetValvesStep::kOpen;
    Append(std::move(valves));
    auto store = Make<CScrAnlStoreRecording>(kScrStoreRecording);
    store->m_Data.SetName(CStr(u"Leak"));
    store->m_Data.Select(0, true);
    store->m_Data.Select(4, true);
    Append(std::move(store));
    auto wait = Make<CScrAnlWaitStep>(kScrWait);
    wait->m_uiKind = 0;
    Append(std::move(wait));
    Append(std::move(repeatStop));
    auto elevator = Make<CScrAnlMoveElevatorStep>(kScrMoveElevator);
    Append(std::move(elevator));
    ASSERT_EQ(script.GetStepCount(), 7);

    CScrScriptBase code(64 * 1024);
    ASSERT_EQ(script.WriteScript(code), 1);
    ASSERT_FALSE(code.IsBufferFull());
    ASSERT_TRUE(channel.ExecuteScript(code.TakeScript(), script.GetStepCount()));
    Pump();
    EXPECT_EQ(channel.GetScriptState(), CScrCommTransport::eRunning);

    for (int i = 0; i < 200 && channel.GetScriptState() == CScrCommTransport::eRunning; ++i)
        Run(500);
    EXPECT_EQ(channel.GetScriptState(), CScrCommTransport::eFinished);
    EXPECT_EQ(watcher.highest, 6) << "the last step was reached";
    // One point of the two recorded channels per pass of the repeat, in the analyzer and on
    // the desktop.
    ASSERT_EQ(demo.ScriptEnd().Tables().GetNumTables(), 1);
    EXPECT_EQ(demo.ScriptEnd().Tables().GetNumSignals(0), 2);
    EXPECT_EQ(demo.ScriptEnd().Tables().GetNumPoints(0), 3);
    ASSERT_EQ(watcher.points.size(), 1u);
    EXPECT_EQ(watcher.points[0], 3);
}

// A step kind that the demo analyzer simulates itself: it hands back an object of its own.
class SimulatedTestStep : public CScrAnlStep {
public:
    explicit SimulatedTestStep(std::shared_ptr<CScrStepSim> sim) : m_pSim(std::move(sim)) {}
    uint16_t GetStepKind() const override { return 0; }
    std::unique_ptr<CScrAnlStep> Clone() const override {
        return std::make_unique<SimulatedTestStep>(*this);
    }
    CStr GetStepName() const override { return CStr(u"simulated"); }
    std::shared_ptr<CScrStepSim> CreateSimulation(
        const std::shared_ptr<CScrContext>& context) const override {
        lastContext = context;
        return m_pSim;
    }
    void SetDefaults() override {}
    uint32_t GetDataSize() const override { return 1; }
    uint16_t ReadData(CInStream&) override { return 1; }
    uint16_t WriteData(COutStream&) const override { return 1; }

    mutable std::shared_ptr<CScrContext> lastContext;

private:
    std::shared_ptr<CScrStepSim> m_pSim;
};

TEST_F(DemoStepRun, StepSimulationsComeFromTheStepAndNoneFromTheAnalyzersKinds) {
    // Every kind of the analyzer library leaves its simulation to the analyzer's microsteps.
    const SScrLibrary& library = GetScriptLibrary(0);
    for (uint16_t kind = 0; kind < library.GetStepCount(); ++kind)
        Append(library.GetPrototype(kind)->Clone());
    const uint16_t kinds = script.GetStepCount();
    ASSERT_EQ(kinds, 11);
    for (uint16_t n = 0; n < kinds; ++n)
        EXPECT_EQ(script.CreateStepSimulation(n, nullptr), nullptr) << "kind " << n;

    // A step that has one hands it over for the context given; past the end there is none.
    // The object is only passed through, so a null deleter stands in for a real simulator.
    static int token = 0;
    const std::shared_ptr<CScrStepSim> sim(reinterpret_cast<CScrStepSim*>(&token),
                                           [](CScrStepSim*) {});
    const std::shared_ptr<CScrContext> context(reinterpret_cast<CScrContext*>(&token),
                                               [](CScrContext*) {});
    auto step = std::make_unique<SimulatedTestStep>(sim);
    SimulatedTestStep* raw = step.get();
    script.InsertStep(std::move(step), kinds);
    EXPECT_EQ(script.CreateStepSimulation(kinds, context), sim);
    EXPECT_EQ(raw->lastContext, context);
    EXPECT_EQ(script.CreateStepSimulation(static_cast<uint16_t>(kinds + 1), context), nullptr);
    EXPECT_EQ(script.CreateStepSimulation(0xFFFF, context), nullptr);
}

}  // namespace
