// Shared fixture of the diagnostics tests: an operator at the keypad who acknowledges every prompt
// (or cancels where the test says), a module whose elevator travels on the clock and whose
// reference readings and valve history the test sees, and a manual clock.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "controller/analysis_setup.h"
#include "controller/analyzer.h"
#include "controller/message.h"
#include "controller/setup_options.h"
#include "fakes.h"
#include "linklib/tmtimer.h"
#include "platform/board/command_runner.h"
#include "platform/board/paths.h"
#include "scripted_module.h"

inline std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Answers the console as an operator would. Keys queued by the test come first; then a cancel
// question is confirmed, a prompt is acknowledged (or, at the prompt the test names, cancelled),
// and `hook` may press a key of its own anywhere else.
class CDiagOperator : public CFakeConsoleBase {
public:
    int GetKey() override {
        if (++polls > kPollLimit) throw std::runtime_error("the operator was never let go");
        if (!keys.empty()) return CFakeConsoleBase::GetKey();
        if (TrimRight(lines[1]) == "[ENTER] to Cancel") {
            ++confirmations;
            return KEY_ENTER;
        }
        if (hook) {
            const int k = hook(*this);
            if (k != KEY_NONE) return k;
        }
        if (TrimRight(lines[2]) == "[ENTER] to continue.") {
            prompts.push_back(TrimRight(lines[0]) + "|" + TrimRight(lines[1]));
            if (static_cast<int>(prompts.size()) == cancelAtPrompt) return KEY_ESCAPE;
            return KEY_ENTER;
        }
        return KEY_NONE;
    }
    static constexpr long kPollLimit = 20000000;
    long polls = 0;
    int confirmations = 0;
    int cancelAtPrompt = 0;  // 1-based; 0 never
    std::vector<std::string> prompts;
    std::function<int(CDiagOperator&)> hook;
};

class CRecordingLogHandler : public ILogHandler {
public:
    std::vector<int> codes;
    void SendLogMessage(ELogMessage c) override { codes.push_back(c); }
    void ClearMessages() override {}
};

// The scripted module with an elevator that travels 40 s from end to end, reference readings,
// and the valve masks of the valve steps.
class CDiagModule : public CScriptedModule {
public:
    double gold[4] = {0.0, 0.0, 0.0, 0.0};  // sample, balance, Po port, reservoir differential
    std::vector<int> masks;                 // all ten valves after every spare-valve-2 setting
    double position = 0.0;                  // elevator: 0 bottom, 40 top (seconds of travel)
    int moving = 0;                         // -1 lowering, 1 raising
    uint32_t since = 0;
    bool stuck = false;              // the elevator never moves
    std::function<void()> onValves;  // after every valve step

    double GetSamplePressureGold() override { return gold[0]; }
    double GetBalancePressureGold() override { return gold[1]; }
    double GetPoPortPressureGold() override { return gold[2]; }
    double GetReservoirDifferentialPressureGold() override { return gold[3]; }
    void SetValveState(CComManualTypes::EValve v, EValveState s) override {
        CScriptedModule::SetValveState(v, s);
        if (v != CComManualTypes::eSpare9) return;
        masks.push_back(Mask());
        if (onValves) onValves();
    }
    int Mask() const {
        int m = 0;
        for (int i = 0; i < 10; ++i)
            if (valves[i] == eValveOpen) m |= 1 << i;
        return m;
    }
    // Readings that come in rounds of `refreshMs` on the clock, as a chain held up on a busy
    // machine brings them: the elevator state reported is the one of the last round (0: every
    // reading is live).
    uint32_t refreshMs = 0;
    uint32_t rounds = 1;
    uint32_t lastRound = 0;
    int reported = 0;
    uint32_t StatusRefreshes() override {
        if (refreshMs == 0) return 0;  // live readings: no rounds to count
        CatchUp();
        return rounds;
    }
    void CatchUp() {
        if (refreshMs == 0) return;
        const uint32_t now = CTimeTimer::Unsafe_Now();
        while (now - lastRound >= refreshMs) {
            lastRound += refreshMs;
            Travel(lastRound);
            reported = LiveState();
            ++rounds;
        }
    }
    void Travel(uint32_t now = CTimeTimer::Unsafe_Now()) {
        position += moving * static_cast<double>(now - since) / 1000.0;
        since = now;
        if (position <= 0.0) {
            position = 0.0;
            if (moving < 0) moving = 0;
        }
        if (position >= 40.0) {
            position = 40.0;
            if (moving > 0) moving = 0;
        }
    }
    void SetElevator(CComManualTypes::EElevatorActuation a) override {
        CatchUp();
        // The chain takes its round anew after a command: the next refresh is a round away.
        if (refreshMs != 0) lastRound = CTimeTimer::Unsafe_Now();
        Travel();
        if (stuck) return;
        moving = a == CComManualTypes::eElevatorLower   ? -1
                 : a == CComManualTypes::eElevatorRaise ? 1
                                                        : 0;
    }
    int GetElevatorState() override {
        if (refreshMs != 0) {
            CatchUp();
            return reported;
        }
        Travel();
        return LiveState();
    }
    int LiveState() const {
        if (moving < 0) return 1;
        if (moving > 0) return 3;
        if (position <= 0.0) return 0;
        if (position >= 40.0) return 4;
        return 2;
    }
};

class DiagTest : public ::testing::Test {
protected:
    void SetUp() override {
        qvx::board::SetRoot(m_root.Dir());
        qvx::board::SetCommandMode(qvx::board::CommandMode::Record);
        qvx::board::ClearRecordedCommands();
        CMessageQueue::Instance().Clear();
        SRunSetup::Current() = SRunSetup::Defaults();
        SSetupOptions::ResetInstance();
        module.sample = 760.0;
        module.po = 760.0;
        module.since = clock.now;
    }
    void TearDown() override {
        qvx::board::SetRoot("/");
        CMessageQueue::Instance().Clear();
        SRunSetup::Current() = SRunSetup::Defaults();
        SSetupOptions::ResetInstance();
    }
    std::unique_ptr<CAnalyzer> Make() {
        return std::make_unique<CAnalyzer>(&console, &module, &shared.sInfo, &log);
    }
    // The report page the last diagnostic call wrote (the newest file of the report folder).
    std::string NewestReport() {
        std::ifstream recent(ModuleFolder("6573", module.serial, "html") + "recent");
        std::string path;
        std::getline(recent, path);
        std::ifstream page(path);
        std::stringstream ss;
        ss << page.rdbuf();
        return ss.str();
    }
    // Notes the clock when the closing prompt first shows (the frame's own end takes time of its
    // own: the module's warm-up).
    void TimeTheClosingPrompt() {
        completeAt = 0;
        op.hook = [this](CDiagOperator& o) {
            if (completeAt == 0 && TrimRight(o.lines[0]) == "Diagnostic Complete")
                completeAt = clock.now;
            return KEY_NONE;
        };
    }
    uint32_t completeAt = 0;
    std::string NewestReportPath() {
        std::ifstream recent(ModuleFolder("6573", module.serial, "html") + "recent");
        std::string path;
        std::getline(recent, path);
        return path;
    }

    CTempRoot m_root;
    CManualClock clock;
    CTimeScopedClock scoped{clock};
    CDiagModule module;
    CDiagOperator op;
    CControllerConsole console{&op};
    STaskUIShared shared;
    CRecordingLogHandler log;
};
