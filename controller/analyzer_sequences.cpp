// The analyzer's shared sequences: timed waits, the end of an operation (warm-up, reload,
// terminate), start-up, evacuation and the reservoirs, dosing and equilibration, and the Po tube.
// Every loop advances in Wait(0.2) steps on the scaled clock, and every step serves the keypad.
#include <cmath>
#include <cstring>
#include <ctime>

#include "controller/am_control.h"
#include "controller/analyzer.h"
#include "controller/analyzer_steps.h"
#include "controller/message.h"
#include "controller/timer.h"

using CComManualTypes::EValve;
using namespace CComManualTypes;

namespace {
using NAnalyzerSteps::Seconds;
using NAnalyzerSteps::SecondsText;
using NNamedValues::kCurrentLanguage;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Waits

bool CAnalyzer::ReadingsRefreshed(uint32_t before, std::chrono::steady_clock::time_point since) {
    // Without a control object, or when no round of readings had been counted as the wait began,
    // there is nothing to wait for. False therefore implies that the control object exists, and
    // Wait relies on this when it asks the module again.
    if (!m_pControl || before == 0) return true;
    if (!m_pControl->ModuleAnswers()) {
        // The readings stand where the module left them: a sequence must not go on judging
        // them (an evacuation would time out against a frozen pressure and blame the vacuum).
        if (!m_fSilenceShown) {
            m_fSilenceShown = true;
            const CMessage silence(NNamedValues::EValue(702), NNamedValues::EValue(4102));
            CMessageQueue::Instance().Add(CMessageQueue::eErrors, silence);
            if (m_pConsole) m_pConsole->SetMessageAndWait(silence, 5.0);
        }
        return false;
    }
    // Once the module answers again the flag is cleared, so a later silence is reported anew,
    // while one long silence is reported once.
    m_fSilenceShown = false;
    // Bounded in real time: a chain held up longer than this is no longer a busy machine.
    constexpr auto kLongestRound = std::chrono::seconds(5);
    return m_pControl->StatusRefreshes() != before ||
           std::chrono::steady_clock::now() - since > kLongestRound;
}

// The base of all the timed waits here. False means a confirmed cancel or a module that no longer
// answers, and the calling sequence must then stop. A zero or negative time returns true at once,
// without looking at the keypad.
bool CAnalyzer::Wait(double seconds) {
    if (!(seconds > 0.0)) return true;
    CTimer timer(seconds, 0.1, 0.0);
    // The readings after a wait are the module's after it: the wait ends once the chain has
    // brought a round of readings since it began. On a busy machine the chain process can be
    // held up while the clock runs on, and a loop that counts its waits would otherwise judge a
    // time-out on readings taken before them.
    const uint32_t before = m_pControl ? m_pControl->StatusRefreshes() : 0;
    const auto began = std::chrono::steady_clock::now();
    bool expired = false;
    while (true) {
        // The expiry is remembered, so while fresh readings are still awaited the loop goes on
        // serving the keypad and does not depend on the timer again.
        if (expired || timer.IsExpired()) {
            expired = true;
            if (ReadingsRefreshed(before, began)) return true;
            if (!m_pControl->ModuleAnswers()) {
                // The sequence stops on readings it can no longer trust: a run that collects
                // ends cut off, never as one that ran to its end.
                NoteRunCutOff(kRunCutOffModuleSilent);
                return false;
            }
        }
        int key = m_pConsole ? m_pConsole->GetKey() : KEY_NONE;
        switch (key) {
            case KEY_PRINT:
            case KEY_TRANSMIT:
                if (m_cData.NumberOfPoints() == 0) {
                    CError e(NNamedValues::EValue(3807), NNamedValues::EValue(3905), "", false);
                    m_pConsole->SetMessageForOperator(e, 5.0);
                } else {
                    // The sequence stands still while the report is printed or transmitted, so the
                    // servo is shut for that time and then put back to its former state, direction
                    // and target. Left open, it would go on moving gas with no step watching the
                    // pressure.
                    bool on = m_pControl->GetServoOn();
                    EServoDirection dir = m_pControl->GetServoDirection();
                    double target = m_pControl->GetServoTarget();
                    m_pControl->SetServo(false, eServoDirection1, 0.0, false);
                    if (key == KEY_TRANSMIT) {
                        Transmit(false, nullptr);
                    } else {
                        Print(nullptr);
                    }
                    m_pControl->SetServo(on, dir, target, false);
                }
                break;
            case KEY_ESCAPE:
                // WarmUp clears this flag, and the key then only beeps. Otherwise the operator
                // must confirm with ENTER; any other answer lets the wait go on where it was.
                if (!m_fWaitsCancellable) {
                    m_pConsole->Beep(1);
                    break;
                }
                if (m_pConsole->ConfirmCancelOperation(
                        NNamedValues::EValue(m_cRunStatus.Operation())) == KEY_ENTER) {
                    ShowError(4012);
                    ShowError(eLogOperatorCancelled);
                    return false;
                }
                break;
            case KEY_NONE:
                break;
            default:
                m_pConsole->Beep(1);
                break;
        }
        timer.Sleep();
    }
}

// Counts down in ticks of 0.2 s and shows whole seconds. For 15 s the count goes from 75 to 74
// before the first display, which gives 74 / 5 + 1 = 15; the last tick shows 1. A duration of zero
// succeeds without showing anything.
bool CAnalyzer::Wait(int label, const ISeconds& duration) {
    int n = 5 * duration.Value();
    if (n <= 0) return true;
    while (true) {
        --n;
        int remaining = n / 5 + 1;
        ShowReadings(Text(label) + SecondsText(remaining));
        SetSharedOperationStatus(label, ISeconds(remaining));
        if (!Wait(0.2)) return false;
        if (n == 0) return true;
    }
}

// The same countdown as the labelled Wait, but shown as minutes and seconds: 90 s starts at 1:30
// and ends at 0:01.
bool CAnalyzer::WaitEvacuationTime(int label, int seconds) {
    int n = 5 * seconds;
    if (n <= 0) return true;
    while (true) {
        --n;
        int remaining = n / 5 + 1;
        char t[16];
        std::snprintf(t, sizeof t, "%d:%02d", remaining / 60, remaining % 60);
        ShowReadings(Text(label) + t);
        SetSharedOperationStatus(label, ISeconds(remaining));
        if (!Wait(0.2)) return false;
        if (n == 0) return true;
    }
}

// Only watches the elevator; the caller must have sent the raise command before. State 4 is taken
// as fully up. On a timeout the elevator is stopped, so that it does not go on moving after the
// sequence has given up.
bool CAnalyzer::WaitForElevatorUp() {
    for (int i = 0;; ++i) {
        if (m_pControl->GetElevatorState() == 4) return true;
        int seconds = i / 5 + 1;
        if (seconds > ElevatorTimeout().Value()) {
            ShowError(4008, eLogElevatorTimeout);
            m_pControl->SetElevator(eElevatorStop);
            return false;
        }
        ShowReadings(Text(3419) + SecondsText(seconds));
        SetSharedOperationStatus(3419, ISeconds(seconds));
        if (!Wait(0.2)) return false;
    }
}

// The elapsed time is cut to whole seconds and must exceed the limit, so a limit of 3600 s trips
// at 3601. The error is shown here, and callers need only return false.
bool CAnalyzer::EquilibrationLimitPassed(const CTimeTimer& since) {
    if (since.Elapsed().Msec() / 1000u <= static_cast<uint32_t>(ms_iEquilibrationLimitS))
        return false;
    // A point that never settles (a leak, a stuck servo) ends the run instead of holding it.
    ShowError(4007, eLogDosingTimeout);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Terminate, reload, warm-up, initialise

void CAnalyzer::Terminate(bool normal) {
    uint32_t stage = m_cRunStatus.AnalysisStage();
    if (stage == 1 || stage == 2) m_cRunStatus.SetAnalysisStage(3);
    ResetPercentComplete(5);
    IncrementPercentComplete();
    // This task is what makes ReturnToReload run the warm-up, so it has to be set before that
    // call.
    m_cRunStatus.SetTask(CRunStatus::eDiagnostic);
    CloseAllValves();
    ReturnToReload();
    const int op = m_cRunStatus.Operation();
    // An analysis that a failure cut off ended abnormally, though its sequence ends it as it
    // ends every run: a linked desktop program is told so by the status word, as after a cancel.
    const bool cutOff =
        (op == Operation::kAnalyze || op == Operation::kQuickStart) && m_iRunCutOff != 0;
    if (op == Operation::kAnalyze || op == Operation::kQuickStart) {
        // The end and its cut-off reason go into the data before they are saved. The member can
        // then be cleared for the next run, since `cutOff` already holds what the status word
        // below needs.
        m_cData.SetEndOfAnalysis(m_iRunCutOff);
        m_iRunCutOff = 0;
        SaveData(false);
        // A desktop run ended after a restart is calculated with its own constants too.
        ApplyRunConstants();
        CalculateAnalysisData();
        QueueAnalysisResults();
        PrintHTMLReport(false, nullptr, "");
        const SRunSetup& g = SRunSetup::Current();
        if (g.eReportPrinter == Choice::kYes) Print(nullptr);
        if (g.eReportTransmit == Choice::kYes) Transmit(false, nullptr);
        if (g.eReportMail == Choice::kYes) SendEMailReport();
    }
    if (!normal || cutOff) PutState<uint32_t>(8, 3);
    // The operation may become idle only here: WarmUp decides on venting by it, and
    // SendMissedEnding waits for idle before it sends anything.
    m_cRunStatus.SetOperation(Operation::kIdle);
    if (m_pConsole) m_pConsole->Beep(3);
}

// Leaves the instrument with the gas valves closed, the first valve pair and the vacuum valve
// open, the balance servo at zero and the servo open towards 780 mmHg. Initialize checks three of
// these valves to see that the state was reached.
void CAnalyzer::ReturnToReload() {
    // A command sent while the module does not answer is lost with the chain's exchange: a
    // module silent at either end of the ending may have heard none of it, and is sent it anew
    // once it answers (SendMissedEnding), or it would keep the run's gas and valves.
    const bool heard = ModuleAnswers();
    const bool warmUp = m_cRunStatus.Task() == CRunStatus::eDiagnostic;
    // When a missed ending is sent again the run status is already idle, so the operation that
    // ended is taken from `m_iEndingFor` instead.
    const int ended = m_iEndingFor != 0 ? m_iEndingFor : m_cRunStatus.Operation();
    CloseAllValves();
    m_pControl->SetElevator(eElevatorLower);
    if (warmUp) WarmUp();
    // WarmUp may return with the adsorptive valve open after its backfill. Both gas valves are
    // closed before the vacuum valve opens, or the supply would be pumped away.
    CloseValve(eAdsorptive);
    m_pControl->SetValvePairState(eValve5b, eValve5s, eValveClosed);
    CloseValve(eHelium);
    m_pControl->SetValvePairState(eValve4b, eValve4s, eValveOpen);
    OpenValve(eVacuum);
    m_pControl->SetBalanceServoEnabled(true);
    m_pControl->SetBalanceServoTarget(0.0, false);
    m_pControl->SetServo(true, eServoDirection1, 780.0, false);
    if (!heard || !ModuleAnswers()) m_sMissedEnding = {true, warmUp, ended};
}

// Returns true when a missed ending was sent. It does nothing until the module answers and the
// operation is idle, so it cannot disturb a running sequence.
bool CAnalyzer::SendMissedEnding() {
    if (!m_sMissedEnding.missed || !ModuleAnswers() || m_cRunStatus.Operation() != Operation::kIdle)
        return false;
    // The record is copied and cleared before sending, because ReturnToReload sets it again if the
    // module falls silent once more. Clearing it afterwards would lose that second miss.
    const SMissedEnding missed = m_sMissedEnding;
    m_sMissedEnding = {};
    // The module may have kept the valves, the servo and the gas of the run, or have been
    // started anew: it is brought where the ending leaves it, venting as that operation's end
    // vents (a Po tube still over atmospheric would stop the next run at once).
    struct SSending {
        // The destructor restores the task and clears both members on every way out, exceptions
        // included. The task is read when the object is built, before the warm-up changes it to
        // diagnostic.
        CAnalyzer& a;
        CRunStatus::EAnalysisTask task;
        ~SSending() {
            a.m_fSendingMissedEnding = false;
            a.m_iEndingFor = 0;
            a.m_cRunStatus.SetTask(task);
        }
    } sending{*this, m_cRunStatus.Task()};
    if (missed.warmUp) m_cRunStatus.SetTask(CRunStatus::eDiagnostic);
    m_iEndingFor = missed.operation;
    m_fSendingMissedEnding = true;
    ReturnToReload();
    return true;
}

void CAnalyzer::WarmUpDisplay(int seconds) {
    ShowReadings(Text(3425) + SecondsText(seconds));
    SetSharedOperationStatus(3425, -1.0f, -1.0f, -1.0f, -1.0f);
}

// Waits for the dewar to come down, vents the sample and Po sides if needed, and waits for the
// elevator again. The results of the waits are dropped because there is no cancel here; every loop
// is bounded by its own count instead.
void CAnalyzer::WarmUp() {
    // Nothing here can be cancelled: the module must end vented with the dewar down, so the
    // operator is not offered a cancel.
    struct SNoCancel {
        bool& flag;
        ~SNoCancel() { flag = true; }
    } noCancel{m_fWaitsCancellable};
    m_fWaitsCancellable = false;
    // `S` is the number of seconds shown and runs on through all the phases. The last loop
    // compares it with the elevator timeout, so time spent venting counts towards that limit.
    int S = 1;
    const int timeout = ElevatorTimeout().Value();
    for (int i = 1;; ++i) {
        if (m_pControl->GetElevatorState() == 0) break;
        if (i % 5 == 0) ++S;
        WarmUpDisplay(S);
        (void)Wait(0.2);
        if (GetSamplePressure(false).Value() >= 760.0 ||
            (HasPoTube() && GetPoPressure(false).Value() >= 760.0))
            break;
        if (Seconds(i) > timeout) break;
    }
    IncrementPercentComplete();
    const int op = m_iEndingFor != 0 ? m_iEndingFor : m_cRunStatus.Operation();
    // Venting is needed when gas may be left: after a Po measurement, with a quantity above 20, or
    // with either pressure at 760 mmHg or more. An analysis that measured Po along the way always
    // vents.
    bool vent = op == Operation::kPoSampleTube || op == Operation::kPoTube ||
                GetQuantityAdsorbed(false).Value() > 20.0 ||
                GetSamplePressure(false).Value() >= 760.0 ||
                (HasPoTube() && GetPoPressure(false).Value() >= 760.0) ||
                ((op == Operation::kAnalyze || op == Operation::kQuickStart) &&
                 m_cData.SampleInformation().ePoChoice == Choice::kPoDuringAnalysis);
    if (vent) {
        m_pControl->SetServo(false, eServoDirection1, 0.0, false);
        m_pControl->SetValvePairState(eValve4b, eValve4s, eValveOpen);
        OpenValve(eVacuum);
        m_pControl->SetServo(true, eServoDirection1, 780.0, false);
        // Venting ends after thirty quiet passes of a second each. From S = 12 the end is 42; a
        // relief at S = 20 moves it to 50, so the pressures must stay down for a full thirty
        // seconds after the last relief.
        int L = S + 30;
        // Bounded: each relief restarts the count, but never more than this many times.
        for (int reliefs = 0; reliefs < 600;) {
            // Above 850 mmHg the vacuum path is closed before the second valve pair opens for a
            // second, and that pair is closed again before the vacuum path reopens. The order
            // keeps the two paths from being open together.
            if (GetSamplePressure(false).Value() > 850.0) {
                m_pControl->SetValvePairState(eValve4b, eValve4s, eValveClosed);
                CloseValve(eVacuum);
                m_pControl->SetValvePairState(eValve5b, eValve5s, eValveOpen);
                WarmUpDisplay(S);
                (void)Wait(1.0);
                m_pControl->SetValvePairState(eValve5b, eValve5s, eValveClosed);
                m_pControl->SetValvePairState(eValve4b, eValve4s, eValveOpen);
                OpenValve(eVacuum);
                L = S + 30;
                ++reliefs;
            } else if (HasPoTube() && GetPoPressure(false).Value() > 760.0) {
                m_pControl->SetValvePairState(eValve4b, eValve4s, eValveClosed);
                OpenValve(ePoValve);
                WarmUpDisplay(S);
                (void)Wait(1.0);
                CloseValve(ePoValve);
                m_pControl->SetValvePairState(eValve4b, eValve4s, eValveOpen);
                L = S + 30;
                ++reliefs;
            } else {
                WarmUpDisplay(S);
                ++S;
                (void)Wait(1.0);
                if (S >= L) break;
            }
        }
        IncrementPercentComplete();
        // A sample left below 760 mmHg is filled up with adsorptive. The vacuum valve closes
        // before the gas valve opens, and the servo stays shut until five seconds have gone. The
        // filling stops at 755 mmHg or after 19 seconds.
        if (GetSamplePressure(false).Value() < 760.0) {
            m_pControl->SetServo(false, eServoDirection1, 0.0, false);
            CloseValve(eVacuum);
            m_pControl->SetValvePairState(eValve4b, eValve4s, eValveOpen);
            OpenValve(eAdsorptive);
            for (int j = 1; Seconds(j) <= 19; ++j) {
                if (j % 5 == 0) ++S;
                WarmUpDisplay(S);
                (void)Wait(0.2);
                if (Seconds(j) == 5) m_pControl->SetServo(true, eServoDirection0, 760.0, false);
                if (GetSamplePressure(false).Value() >= 755.0) break;
            }
        }
    } else {
        // Both branches advance the progress once, so that the five steps set in Terminate come
        // out the same whether or not anything was vented.
        IncrementPercentComplete();
    }
    IncrementPercentComplete();
    // If the elevator is not down in time it is stopped and the error shown, but the ending goes
    // on: the caller still has to set the valves and the servo.
    for (int k = 1;; ++k) {
        if (m_pControl->GetElevatorState() == 0) {
            IncrementPercentComplete();
            return;
        }
        if (k % 5 == 0) {
            ++S;
            if (S > timeout) {
                ShowError(4008, eLogElevatorTimeout);
                m_pControl->SetElevator(eElevatorStop);
                return;
            }
        }
        WarmUpDisplay(S);
        (void)Wait(0.2);
    }
}

// Run at start-up. An idle instrument is brought to its reload state and leaves only when the
// valves report it; an interrupted operation is ended through Terminate, which does the same and
// closes the data.
void CAnalyzer::Initialize() {
    if (m_pConsole) m_pConsole->SetLine(CControllerConsole::LINE_CONTEXT, Text(3426));
    if (m_cRunStatus.Operation() != Operation::kIdle) {
        // Restarted during an operation: the interrupted run is reported and ended with its
        // data saved (the data set loaded at the start is the run's own, ended in its own file),
        // and the desktop program sees it as ended abnormally.
        // An analysis says how far it came; any other operation (a Po measurement, a
        // calibration, a diagnostic such as the Zero Test) is named: the points of the data set
        // are those of an earlier analysis, none of its own.
        const int op = m_cRunStatus.Operation();
        std::string what = op == Operation::kAnalyze || op == Operation::kQuickStart
                               ? GetProgressString() + " " + Text(3907)
                               : Text(op);
        while (!what.empty() && what.back() == ' ') what.pop_back();
        if (what.empty()) what = Text(Operation::kDiagnostic);
        CError e(NNamedValues::EValue(3804), NNamedValues::EValue(4014), what, false);
        CMessageQueue::Instance().Add(CMessageQueue::eErrors, e);
        ShowError(eLogPowerFailure);
        Terminate(false);
        return;
    }
    // The three valves get ten seconds to report open. If they do not, the operator is asked to
    // press ENTER, and the whole reload sequence is then sent again; there is no way out of the
    // loop except valves in the right state.
    while (true) {
        ReturnToReload();
        CTimer timer(10.0, 1.0, 0.0);
        while (true) {
            if (m_pControl->GetValveState(eVacuum) == eValveOpen &&
                m_pControl->GetValveState(eValve4s) == eValveOpen &&
                m_pControl->GetValveState(eValve4b) == eValveOpen)
                return;
            if (timer.IsExpired()) break;
            timer.Sleep();
        }
        if (m_pConsole)
            m_pConsole->SetMessage(
                CMessage(NNamedValues::EValue(4013), NNamedValues::EValue(4206)));
        ShowError(eLogValveFailure);
        while (m_pConsole) {
            m_pConsole->BeepAtInterval(CTimeInterval(10000), 1);
            if (m_pConsole->GetKey() == KEY_ENTER) break;
            CTimer::SleepFor(0.2);
        }
        if (m_pConsole) m_pConsole->SetLines("", "", false);
    }
}

// ---------------------------------------------------------------------------------------------
// Evacuation and reservoirs

bool CAnalyzer::Evacuate(double rate, int timeS, bool confirmVacuum, bool saveReference,
                         bool waitStable, bool withPoTube) {
    CTimeTimer limitWatch;  // each settling loop below is limited from its own start
    CloseAllValves();
    m_pControl->SetValvePairState(eValve4b, eValve4s, eValveOpen);
    if (withPoTube) OpenValve(ePoValve);
    OpenValve(eVacuum);
    if (!Wait(3416, ISeconds(15))) return false;

    m_pControl->SetBalanceServoEnabled(true);
    const double p0 = GetSamplePressure(false).Value();
    // The ramp starts at the pressure just read, so the servo has nothing to catch up with and the
    // sample is not exposed to a sudden drop.
    m_pControl->SetServo(true, eServoDirection1, p0, false);
    const double r = rate / 60.0;
    const double threshold = r <= 25.0 ? 10.0 : 50.0;
    // A rate of 2000 gives 33.3 mmHg a second and a threshold of 50. From 760 mmHg the ramp itself
    // needs 21 s, and 300 s of margin make the limit 321 s. A rate of zero is replaced by 1 to
    // keep the division valid.
    const int limit = m_cRunStatus.Operation() == Operation::kCalQuantity
                          ? 600
                          : static_cast<int>((p0 - threshold) / (r > 0.0 ? r : 1.0)) + 300;
    double t = p0;
    for (int j = 1;; ++j) {
        if (GetSamplePressure(false).Value() <= threshold) break;
        int seconds = Seconds(j);
        if (seconds > limit) {
            ShowError(4006, eLogEvacuationTimeout);
            return false;
        }
        // Once a second the target goes down by one second's share of the rate, and it stops at
        // zero.
        if (j % 5 == 0) {
            t = std::max(0.0, t - r);
            m_pControl->SetServoTarget(t, false);
        }
        ShowReadings(Text(3416) + SecondsText(seconds));
        SetSharedOperationStatus(3416, ISeconds(seconds));
        if (!Wait(0.2)) return false;
    }

    // The second valve pair opens only now that the pressure is low; opened at the start, it would
    // bypass the ramp. The servo is no longer needed and is switched off.
    m_pControl->SetValvePairState(eValve5b, eValve5s, eValveOpen);
    m_pControl->SetServoOn(false);
    m_pControl->SetElevator(eElevatorLower);
    for (int j = 0;; ++j) {
        if (GetSamplePressure(false).Value() <= 5.0) break;
        int seconds = j / 5 + 1;
        if (seconds > 180) {
            // A calibration goes on with whatever pressure it reached; any other operation fails
            // here.
            if (m_cRunStatus.OperationType() == Operation::kCalibration) break;
            ShowError(4006, eLogEvacuationTimeout);
            return false;
        }
        ShowReadings(Text(3416) + SecondsText(seconds));
        SetSharedOperationStatus(3416, ISeconds(seconds));
        if (!Wait(0.2)) return false;
    }

    if (waitStable) {
        limitWatch.Reset();
        double ring[30] = {};
        int stored = 0;
        for (int count = 0;;) {
            ring[stored % 30] = GetSamplePressure(false).Value();
            ++stored;
            ++count;
            while (count % 5 != 0) {
                ShowReadings(Text(3415) + SecondsText(Seconds(count)));
                if (!Wait(0.2)) return false;
                ++count;
            }
            SetSharedOperationStatus(3415, ISeconds(Seconds(count)));
            // Only a full ring can be judged, since unused slots hold zero. After `stored` has
            // been advanced, its slot is the oldest of the thirty readings and the one before it
            // the newest: at 30 these are slots 0 and 29. A fall of at most 0.1 mmHg between them
            // counts as stable, and so does a rise.
            if (stored >= 30) {
                double oldest = ring[stored % 30];
                double newest = ring[(stored - 1) % 30];
                if (oldest - newest <= 0.1) break;
            }
            if (EquilibrationLimitPassed(limitWatch)) return false;
        }
    }
    if (confirmVacuum && !ConfirmVacuumLevel()) {
        ShowError(eLogOperatorCancelled);
        return false;
    }
    if (!WaitEvacuationTime(3416, timeS)) return false;
    // Zeroing comes last, when the pressure is as low as this evacuation brings it, because the
    // readings at that moment become the zero. The Po transducer is included only if its tube was
    // evacuated too. A result other than 4 is taken as a failure.
    if (m_cRunStatus.OperationType() != Operation::kCalibration) {
        if (m_pControl->ZeroTransducers({true, withPoTube, true, false}, saveReference) != 4) {
            ShowError(4015, eLogZeroFailed);
            return false;
        }
    }
    CloseAllValves();
    return true;
}

// Fills the reservoirs with one gas, isolates them and zeroes the quantity reading. Anything
// measured since the last fill must have been added to the offset before, as CheckReservoirs does,
// or it would be lost.
bool CAnalyzer::FillReservoirs(EGas gas) {
    CloseAllValves();
    m_pControl->SetValvePairState(eValve4b, eValve4s, eValveOpen);
    EValve valve = gas == eGasHelium ? CComManualTypes::eHelium : CComManualTypes::eAdsorptive;
    int text = gas == eGasHelium ? 3421 : 3420;
    OpenValve(valve);
    // The fill is timed from when the module reports the valve open: a command that reaches the
    // module late must not shorten the fill.
    if (!WaitForValve(valve, eValveOpen)) return false;
    if (!Wait(text, ISeconds(15))) return false;
    // The gas valve closes first and the pair five seconds later, so the pressure can even out
    // while the reservoirs are still joined. The zero is taken after another five seconds at rest.
    CloseValve(valve);
    if (!Wait(3415, ISeconds(5))) return false;
    m_pControl->SetValvePairState(eValve4b, eValve4s, eValveClosed);
    if (!Wait(3415, ISeconds(5))) return false;
    if (m_pControl->ZeroTransducers({false, false, false, true}, false) != 4) {
        ShowError(4015, eLogZeroFailed);
        return false;
    }
    return true;
}

// A true result does not prove that the valve moved, since the time running out gives true as
// well. False comes only from the wait.
bool CAnalyzer::WaitForValve(CComManualTypes::EValve valve, EValveState state) {
    // At most ten seconds; a valve that never answers is left to the step's own checks.
    for (int i = 0; i < 50; ++i) {
        if (m_pControl->GetValveState(valve) == state) return true;
        if (!Wait(0.2)) return false;
    }
    return true;
}

// Empties the reservoirs so that they can take up gas coming off the sample, and zeroes the
// quantity once they are isolated. The thorough form pumps for 60 s instead of 30, waits for a
// stable reading and zeroes under vacuum as well.
bool CAnalyzer::EvacuateReservoirs(bool thorough) {
    CloseAllValves();
    m_pControl->SetValvePairState(eValve4b, eValve4s, eValveOpen);
    OpenValve(eVacuum);
    if (!WaitForValve(eVacuum, eValveOpen)) return false;
    if (!Wait(3416, ISeconds(thorough ? 60 : 30))) return false;
    if (thorough) {
        // Stable when the spread of the last eleven readings, one a second, is at most 0.0011;
        // after ten minutes the reservoirs are taken as empty as they will get.
        TCircularBuffer<double, 11> ring(0.0);
        int added = 0;
        for (int s = 1; s <= 600; ++s) {
            ShowReadings(Text(3415) + SecondsText(s));
            SetSharedOperationStatus(3415, ISeconds(s));
            if (!Wait(1.0)) return false;
            double mean = 0.0;
            const double q = m_pControl->GetQuantityAdsorbed(nullptr, nullptr, false);
            ring.AddPoint(q);
            // The ring starts filled with zeros, which would distort the mean and the spread, so
            // nothing is judged before eleven real readings are in it.
            if (++added < 11) {
                DiagnosticPrint("%9.5f\n", q);
                continue;
            }
            for (int i = 0; i < 11; ++i) mean += ring[i];
            mean /= 11.0;
            const double spread = TStandardDeviationFunctor<11>(mean)(ring);
            DiagnosticPrint("%9.5f av=%e dv=%e\n", q, mean, spread);
            if (spread <= 0.0011) break;
        }
        m_pControl->ZeroTransducers({false, false, false, true}, false);
    }
    CloseValve(eVacuum);
    if (!Wait(3415, ISeconds(5))) return false;
    m_pControl->SetValvePairState(eValve4b, eValve4s, eValveClosed);
    if (!Wait(3415, ISeconds(5))) return false;
    m_pControl->ZeroTransducers({false, false, false, true}, false);
    return true;
}

// Renews the reservoirs when the quantity leaves the range from -2.75 to 95, or at once when
// `force` is set. Desorption passes `evacuate` to get empty reservoirs, dosing gets full ones.
// True also covers the case where nothing had to be done; `refilled` tells the two apart.
bool CAnalyzer::CheckReservoirs(bool force, bool evacuate, bool* refilled) {
    if (refilled) *refilled = false;
    unsigned long counts = 0;
    double q = m_pControl->GetQuantityAdsorbed(&counts, nullptr, false);
    // Below 60000 counts the reading is not used. An ordinary check lets this pass and leaves it
    // to a later one, while a forced check must have a usable reading and fails.
    if (counts < 60000) {
        if (force) {
            ShowError(4004, eLogQuantityUnderrange);
            return false;
        }
        return true;
    }
    if (!force && q > -2.75 && q < 95.0) return true;
    bool on = m_pControl->GetServoOn();
    EServoDirection dir = m_pControl->GetServoDirection();
    double target = m_pControl->GetServoTarget();
    // The servo is shut before the quantity is read, so that no gas passes between the reading
    // that goes into the offset and the zeroing. Its settings come back only after a successful
    // renewal; on a failure it stays closed.
    m_pControl->SetServo(false, eServoDirection1, 0.0, false);
    if (!Wait(3415, ISeconds(5))) return false;
    unsigned long now = 0;
    const double before = m_cRunStatus.QuantityOffset();
    // The old reservoir's share is added to the running offset, because the renewal zeroes the
    // reading. With an offset of 120 and a reading of 96.5 the new offset is 216.5, and the next
    // charge counts on from there.
    m_cRunStatus.SetQuantityOffset(before + m_pControl->GetQuantityAdsorbed(&now, nullptr, false));
    DiagnosticPrint(" cts = %ld old cum ads = %8.4f  ", static_cast<long>(now), before);
    DiagnosticPrint(" new cum ads = %8.4f\n", m_cRunStatus.QuantityOffset());
    bool ok = evacuate
                  ? EvacuateReservoirs(force)
                  : FillReservoirs(m_cRunStatus.Task() == CRunStatus::eFreeSpace ? eGasHelium
                                                                                 : eGasAdsorptive);
    if (!ok) return false;
    if (refilled) *refilled = true;
    m_pControl->SetServo(on, dir, target, false);
    return true;
}

// Fails only when three checks in a row, one a second, lie more than `maxRise` above the starting
// pressure. A reading back within the limit clears the count, so a single disturbed reading does
// not end the run. A duration of zero passes without a test.
bool CAnalyzer::LeakTest(const ISeconds& duration, double maxRise) {
    const double p0 = GetSamplePressure(false).Value();
    int n = 5 * duration.Value();
    if (n <= 0) return true;
    int exceed = 0;
    while (true) {
        const bool check = n % 5 == 0;
        --n;
        ShowReadings(Text(3417) + SecondsText(n / 5 + 1));
        SetSharedOperationStatus(3417, ISeconds(n / 5 + 1));
        if (!Wait(0.2)) return false;
        if (check) {
            if (GetSamplePressure(false).Value() > p0 + maxRise) {
                if (++exceed > 2) {
                    ShowError(4010, eLogLeakTestFailed);
                    return false;
                }
            } else {
                exceed = 0;
            }
        }
        if (n == 0) return true;
    }
}

// ---------------------------------------------------------------------------------------------
// Dosing and equilibration

bool CAnalyzer::Dose(const DPressure& target, const ISeconds& settle, bool nominal) {
    const std::string text = Text(3414) + target.GetValueString(true, true, -1);
    const double t = target.Value();
    SetSharedOperationStatus(3414, static_cast<float>(t), -1.0f, -1.0f, -1.0f);
    const bool down = GetSamplePressure(false).Value() >= t;
    m_pControl->SetServo(true, down ? eServoDirection1 : eServoDirection0, t, nominal);
    for (int i = 0;; ++i) {
        double p = GetSamplePressure(false).Value();
        // The approach ends within 1 mmHg on the side it came from. For a target of 100, a falling
        // pressure is accepted at 101 and a rising one at 99.
        if (down ? p <= t + 1.0 : p >= t - 1.0) break;
        ShowReadings(text);
        int seconds = i / 5 + 1;
        if (nominal && seconds > 30) break;
        if (seconds > 300) {
            ShowError(4007, eLogDosingTimeout);
            return false;
        }
        if (!Wait(0.2)) return false;
    }
    return Wait(3415, settle);
}

namespace {
// The spread of the eleven buffered values about the smoothed value.
double Spread(const TCircularBuffer<double, 11>& ring, double centre) {
    return TStandardDeviationFunctor<11>(centre)(ring);
}
}  // namespace

// Doses up to the target and waits until the quantity adsorbed is steady, leaving the unbalanced
// and balanced quantities in `m_cQads`. On true the servo is closed. A cancel, a reservoir error
// or a timeout returns false with the servo as it was.
bool CAnalyzer::DoseAndEquilibrate(const DPressure& target, const ISeconds& interval) {
    CTimeTimer limitWatch;  // each settling loop below is limited from its own start
    const double t = target.Value();
    CloseAllValves();
    m_pControl->SetBalanceServoTarget(10.0, false);
    m_pControl->SetServo(true, eServoDirection0, t, false);
    int T = 1;
    for (int i = 1;;) {
        if (GetSamplePressure(false).Value() >= t - 5.0) break;
        ShowReadings(Text(3414) + target.GetValueString(true, false, 0));
        SetSharedOperationStatus(3414, static_cast<float>(t), -1.0f, -1.0f, -1.0f);
        if (!Wait(0.2)) return false;
        int seconds = Seconds(i);
        if (i % 5 == 0) {
            bool refilled = false;
            if (!CheckReservoirs(false, false, &refilled)) return false;
            if (refilled) {
                // A refill shuts the servo for a while, so the three minutes allowed for the
                // approach start again. `T` is not reset, because it counts the ticks of the whole
                // point for the display.
                i = 1;
                seconds = 1;
            }
        }
        if (seconds < 180) {
            ++i;
        } else {
            // After three minutes a quantity below 50 means that the reservoirs still hold plenty
            // of gas, so a refill would not help and the dose has failed. From 50 on they are
            // refilled by force and the approach gets another three minutes.
            if (m_pControl->GetQuantityAdsorbed(nullptr, nullptr, false) < 50.0) {
                ShowError(4007, eLogDosingTimeout);
                return false;
            }
            if (!CheckReservoirs(true, false, nullptr)) return false;
            i = 2;
        }
        ++T;
        if (EquilibrationLimitPassed(limitWatch)) return false;
    }

    // The short smoother tells early when the uptake is slowing, the long one judges the end. The
    // limit is reset so that the time spent dosing is not taken from the equilibration.
    CNumSmoothSG s11(11), s5(5);
    TCircularBuffer<double, 11> ring(0.0);
    int balance = 0;
    limitWatch.Reset();
    while (true) {
        for (int j = 1; Seconds(j) <= interval.Value(); ++j) {
            ShowEquilibration(s11, "", true, false);
            if (!Wait(0.2)) return false;
            if (j % 5 == 0) {
                SetSharedOperationStatus(3422, ISeconds(Seconds(T)));
                if (!CheckReservoirs(false, false, nullptr)) return false;
            }
            ++T;
        }
        if (EquilibrationLimitPassed(limitWatch)) return false;
        if (balance != 0) ++balance;
        const double q = GetQuantityAdsorbed(false).Value();
        ring.AddPoint(q);
        s11.AddPoint(q);
        s5.AddPoint(q);
        // Near equilibrium, with a slope of at most 0.02 % a reading (0.1 at 500), the quantity is
        // noted together with the port's pressure difference, and only then is the balance target
        // brought from 10 to 0. `balance` counts the readings from here on.
        if (balance == 0 && s5.IsInitialized() && s5.Smooth() != 0.0 &&
            s5.Deriv1() / s5.Smooth() <= 0.0002) {
            m_cQads.SetUnbalanced(q, GetPortDifferentialPressure().Value());
            m_pControl->SetBalanceServoTarget(0.0, false);
            balance = 1;
        }
        if (!s11.IsInitialized()) {
            if (g_fDiagnosticMode)
                DiagnosticPrint("%9.5f %9.5f rf=%d\n", GetSamplePressure(false).Value(), q,
                                balance);
            continue;
        }
        const double s = s11.Smooth(), a = std::fabs(s), sd = Spread(ring, s);
        const double d = s11.Deriv1();
        if (g_fDiagnosticMode)
            DiagnosticPrint("%9.5f %9.5f sm=%e ch=%e dv=%e rf=%d\n",
                            GetSamplePressure(false).Value(), q, a, d, sd, balance);
        if (!m_cQads.IsInitialized() && s != 0.0 && d / a <= 0.0001)
            m_cQads.SetBalanced(q, GetPortDifferentialPressure().Value());
        // Ten readings must follow the balance change, so that the ring of eleven holds nothing
        // from before it. Then a spread of at most 0.0011 is enough, or a slope below 0.01 % with
        // a spread below 0.1 % of the quantity: 0.05 and 0.5 at 500.
        if (balance > 10 && (sd <= 0.0011 || (s != 0.0 && d / a < 0.0001 && sd / a < 0.001))) {
            if (!m_cQads.IsInitialized())
                m_cQads.SetBalanced(q, GetPortDifferentialPressure().Value());
            m_pControl->SetServo(false, eServoDirection0, t, false);
            return true;
        }
    }
}

// The counterpart of DoseAndEquilibrate for a falling pressure: the servo works in the other
// direction and the reservoirs are evacuated instead of filled. It leaves the same results in
// `m_cQads`.
bool CAnalyzer::DoseAndEquilibrateDesorption(const DPressure& target, const ISeconds& interval) {
    CTimeTimer limitWatch;  // each settling loop below is limited from its own start
    const double t0 = target.Value();
    double t = t0;
    CloseAllValves();
    // With a Po of 760, targets up to 740 are approached with the balance target at -10. Closer to
    // saturation the balance servo is switched off, which is why it has to be enabled again when
    // the quantity slows down.
    if (m_cData.Po(-1) - t0 >= 20.0) {
        m_pControl->SetBalanceServoTarget(-10.0, false);
    } else {
        m_pControl->SetBalanceServoEnabled(false);
    }
    int T = 1;
    bool lowered = false;
    double shown = t0;
    double lastPressure = 0.0;  // the diagnostic lines show the last pressure read
    for (int i = 0;;) {
        ++i;
        SetSharedOperationStatus(3414, static_cast<float>(shown), -1.0f, -1.0f, -1.0f);
        m_pControl->SetServo(true, eServoDirection1, t, false);
        while (i % 5 != 0) {
            ShowEquilibration("R=", "", true, false);
            if (!Wait(0.2)) return false;
            ++i;
            ++T;
        }
        bool force = false;
        if (Seconds(i) >= 30) {
            if (!lowered) {
                // After 30 s without arriving, the servo target is lowered by the amount still
                // missing: for 700 with the pressure at 712 it becomes 688. If that does not help
                // in another 30 s, the target returns to 700 and the reservoirs are evacuated by
                // force. The two measures alternate.
                t = t - (GetSamplePressure(false).Value() - t0);
                lowered = true;
            } else {
                t = t0;
                force = true;
                lowered = false;
            }
            m_pControl->SetServo(true, eServoDirection1, t, false);
            i = 0;
        }
        bool refilled = false;
        if (!CheckReservoirs(force, true, &refilled)) return false;
        if (refilled) i = 0;
        lastPressure = GetSamplePressure(false).Value();
        // The arrival is judged by the requested pressure, not by the lowered servo target.
        if (lastPressure <= t0 + 1.0) break;
        shown = t;
        if (EquilibrationLimitPassed(limitWatch)) return false;
    }

    CNumSmoothSG s11(11), s5(5);
    TCircularBuffer<double, 11> ring(0.0);
    int balance = 0;
    limitWatch.Reset();
    while (true) {
        for (int j = 1; Seconds(j) <= interval.Value(); ++j) {
            ShowEquilibration(s11, "", true, false);
            if (!Wait(0.2)) return false;
            if (j % 5 == 0) {
                const double p = GetSamplePressure(false).Value();
                lastPressure = p;
                SetSharedOperationStatus(3422, ISeconds(Seconds(T)));
                // Gas coming off the sample can lift the pressure more than 2 mmHg above the servo
                // target. The reservoirs are then evacuated even within their range, and 26 more
                // ticks, about five seconds, pass before the interval goes on.
                const bool force = t + 2.0 < p;
                if (!CheckReservoirs(force, true, nullptr)) return false;
                if (force) {
                    for (int k = 0; k < 26; ++k) {
                        ShowEquilibration(s11, "", true, false);
                        if (!Wait(0.2)) return false;
                        SetSharedOperationStatus(3422, ISeconds(Seconds(T)));
                        ++T;
                    }
                }
            }
            ++T;
        }
        if (EquilibrationLimitPassed(limitWatch)) return false;
        if (balance != 0) ++balance;
        const double q = GetQuantityAdsorbed(false).Value();
        ring.AddPoint(q);
        s11.AddPoint(q);
        s5.AddPoint(q);
        // The quantity falls during desorption, so the slope is negated before it is compared;
        // otherwise any fall, however fast, would pass as settled.
        if (balance == 0 && s5.IsInitialized() && s5.Smooth() != 0.0 &&
            -s5.Deriv1() / s5.Smooth() <= 0.0002) {
            m_cQads.SetUnbalanced(q, GetPortDifferentialPressure().Value());
            m_pControl->SetBalanceServoEnabled(true);
            m_pControl->SetBalanceServoTarget(0.0, false);
            balance = 1;
        }
        if (!s11.IsInitialized()) {
            DiagnosticPrint("%9.5f %9.5f\n", lastPressure, q);
            continue;
        }
        const double s = s11.Smooth(), a = std::fabs(s), sd = Spread(ring, s);
        const double d = s11.Deriv1();
        DiagnosticPrint("%9.5f %9.5f sm=%e ch=%e dv=%e\n", lastPressure, q, a, -d, sd);
        if (!m_cQads.IsInitialized() && s != 0.0 && d / a <= 0.0002)
            m_cQads.SetBalanced(q, GetPortDifferentialPressure().Value());
        // As in adsorption, ten readings must follow the balance change, but here a spread of up
        // to 0.007 is accepted.
        if (balance > 10 && (sd <= 0.007 || (s != 0.0 && -d / a < 0.0001 && sd / a < 0.001))) {
            if (!m_cQads.IsInitialized())
                m_cQads.SetBalanced(q, GetPortDifferentialPressure().Value());
            m_pControl->SetServo(false, eServoDirection1, t, false);
            return true;
        }
    }
}

// Waits until the smoothed change of the Po pressure (transducer 1) or of the quantity (3) is slow
// enough. `rate` is in percent a reading, and its sign tells which way the value is expected to
// move. Any other transducer gives false without a message.
bool CAnalyzer::Equilibrate(const ISeconds& interval, double rate, int transducer) {
    CTimeTimer limitWatch;  // each settling loop below is limited from its own start
    if (transducer != 1 && transducer != 3) return false;
    // The starting value of 100 % up or down lies outside the limit, so nothing passes before a
    // real slope has been computed.
    double r = rate >= 0.0 ? 99.999 + 1.0 : -99.999 - 1.0;
    CNumSmoothSG smoother(11);
    // An interval of zero is taken as one second, which also keeps the remainder below from
    // dividing by zero.
    const int every = 5 * (interval.Value() > 0 ? interval.Value() : 1);
    for (int j = 1;; ++j) {
        if (smoother.IsInitialized() && (rate >= 0.0 ? r < rate : r > rate)) return true;
        ShowEquilibration(smoother, Text(3422) + SecondsText(Seconds(j)), true, false);
        SetSharedOperationStatus(3422, ISeconds(Seconds(j)));
        if (!Wait(0.2)) return false;
        if (j % every == 0)
            smoother.AddPoint(transducer == 1 ? GetPoPressure(false).Value()
                                              : GetQuantityAdsorbed(false).Value());
        if (smoother.IsInitialized()) {
            double s = smoother.Smooth();
            if (std::fabs(s) < 1e-6) s = 1e-6;
            // With a smoothed 760 mmHg and a slope of -0.05 the result is -0.0066 %, which is
            // above a limit of -0.01 and ends the wait.
            r = 100.0 * smoother.Deriv1() / s;
        }
        if (EquilibrationLimitPassed(limitWatch)) return false;
    }
}

// ---------------------------------------------------------------------------------------------
// The Po tube

bool CAnalyzer::MatchAndFillPo() {
    m_cRunStatus.SetTask(CRunStatus::ePoMatchAndFill);
    m_pControl->SetValvePairState(eValve5b, eValve5s, eValveOpen);
    OpenValve(ePoValve);
    if (!Wait(3415, ISeconds(5))) return false;
    // The offset is matched while the Po valve and the valve pair are open together and before any
    // gas is let in. The pair is then closed, so the pulses do not go past it.
    m_pControl->MatchPoOffset();
    m_pControl->SetValvePairState(eValve5b, eValve5s, eValveClosed);
    m_pControl->PulseValve(eAdsorptive, 600);
    double ref = GetPoPressure(false).Value();
    int c = 0;
    for (int k = 0;;) {
        if (GetPoPressure(false).Value() >= 1400.0) break;
        // Every ten pulses must bring at least 100 mmHg: from 300 the pressure has to have reached
        // 400, or the fill is given up. This catches an empty supply or a valve that does not open
        // long before 1400 could be reached.
        if (c > 9) {
            double p = GetPoPressure(false).Value();
            if (ref + 100.0 > p) {
                ShowError(4011, eLogPoFillTimeout);
                return false;
            }
            ref = p;
            c = 0;
        }
        m_pControl->PulseValve(eAdsorptive, 40);
        // Apart from the first pass, which does not wait, a pulse is given about every five
        // seconds so that its gas can spread before the next check.
        while (k % 25 != 0) {
            ShowReadings(Text(3424) + SecondsText(Seconds(k)));
            SetSharedOperationStatus(3424, ISeconds(Seconds(k)));
            if (!Wait(0.2)) return false;
            ++k;
        }
        ++k;
        ++c;
    }
    IncrementPercentComplete();
    CloseAllValves();
    return true;
}

// Adds adsorptive in pulses and lets the pressure settle after each. When more gas no longer
// changes the settled pressure, it is condensing, and that pressure is Po. Ten pulses are allowed.
bool CAnalyzer::ChargePo() {
    CloseAllValves();
    OpenValve(ePoValve);
    double current = 0.0, previous = 0.0;
    const double tolerance = 0.01;
    for (int attempts = 10;;) {
        m_pControl->PulseValve(eAdsorptive, 40);
        if (!Equilibrate(ISeconds(10), -0.01, 1)) return false;
        previous = current;
        current = GetPoPressure(false).Value();
        const double d = std::fabs(current - previous);
        // Two settled pressures agree within 0.01 mmHg or 0.15 %, which is 1.14 mmHg at 760. In
        // the first round `previous` is still zero, so the percentage is skipped to avoid a
        // division by zero.
        if (d <= tolerance || (previous != 0.0 && d * 100.0 / previous <= 0.15)) break;
        if (--attempts == 0) {
            ShowError(4011, eLogPoFillTimeout);
            return false;
        }
    }
    // Po and its charge time are stored only after an agreement, so a failed charge leaves the
    // earlier values in place.
    StorePo(GetPoPressure(false));
    m_cRunStatus.SetPoChargeTime(static_cast<int32_t>(std::time(nullptr)));
    m_ulPoChargeMs = m_cStopwatch.Elapsed().Msec();
    IncrementPercentComplete();
    return true;
}
