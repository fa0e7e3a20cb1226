#include <signal.h>

#include <string>

#include "controller/am_control.h"
#include "controller/analyzer.h"
#include "controller/calibration.h"
#include "controller/controller_console.h"
#include "controller/message.h"
#include "controller/named_values.h"
#include "controller/scr6573m.h"
#include "controller/tasks.h"
#include "controller/timer.h"
#include "controller/units.h"
#include "controller/value_types.h"
#include "controller/virtualconsole.h"

namespace {

// Log codes for the desktop program's log: the module log ring joins them with the script
// engine's log monitor; until then they are dropped.
class CDroppedLogHandler : public ILogHandler {
public:
    void SendLogMessage(ELogMessage) override {}
    void ClearMessages() override {}
};

// The module's input loop until the operator menus join it: shows the module's identity and its
// sample pressure, pages through the operator messages, and starts an analysis from the front
// panel's Analyze key (with the module's current sample and setup) or from the desktop program's
// start-analysis record.
class CModuleIdleLoop {
public:
    CModuleIdleLoop(CControllerConsole& console, CAMControl& control, CAnalyzer& analyzer)
        : m_rConsole(console), m_rControl(control), m_rAnalyzer(analyzer) {}

    [[noreturn]] void Run() {
        const int lang = NNamedValues::kCurrentLanguage;
        m_rConsole.SetUnitString(NNamedValues::ModelNumber(lang),
                                 NNamedValues::SoftwareVersion(lang), m_rControl.GetSerialNumber(),
                                 m_rControl.GetModelName());
        while (true) {
            int key = m_rConsole.GetKey();
            switch (key) {
                case KEY_NONE:
                    break;
                case KEY_ANALYZE:
                    RunAnalysis();
                    break;
                case Request::eStartAnalysis: {
                    const std::vector<uint8_t>& bytes =
                        m_rConsole.Base()->GetFrontEndAnalysisParameters();
                    SStartAnalysis record;
                    std::string error;
                    if (SStartAnalysis::Parse(bytes.data(), bytes.size(), record, error)) {
                        m_rAnalyzer.SetFrontEndAnalysisParameters(record);
                        RunAnalysis();
                    } else {
                        // A record with impossible counts starts nothing.
                        m_rConsole.Beep(1);
                    }
                    break;
                }
                case KEY_NEXT:
                case KEY_CLEAR: {
                    CMessageQueue& q = CMessageQueue::Instance();
                    if (key == KEY_CLEAR) {
                        q.ClearCurrentMessage();
                    } else {
                        q.GoToNextMessage();
                    }
                    break;
                }
                default:
                    // Calibration requests of the desktop program run here; keys and requests
                    // the menus will take are refused with one beep for now.
                    if (DispatchCalibrationRequest(m_rAnalyzer, *m_rConsole.Base(), key)) {
                        m_rConsole.Clear();
                    } else {
                        m_rConsole.Beep(1);
                    }
                    break;
            }
            ShowCurrentPressure();
            CTimer::SleepFor(0.2);
        }
    }

private:
    void RunAnalysis() {
        m_rAnalyzer.Analyze();
        m_rConsole.Clear();
    }

    void ShowCurrentPressure() {
        const int lang = NNamedValues::kCurrentLanguage;
        unsigned long counts = 0;
        double p = m_rControl.GetSamplePressure(&counts, false);
        std::string text;
        if (counts == 0) {
            text = " ---";
        } else if (counts > 16777214) {
            text = " +++";
        } else {
            text = DPressure(p, -99.9, 1000.0).GetValueString(false, false, 0);
        }
        std::string symbol = SUnits::Instance().ePressureSymbol == 3012 ? "p" : "P";
        CMessageQueue& q = CMessageQueue::Instance();
        bool mark =
            !q.Queue(CMessageQueue::eErrors).empty() || !q.Queue(CMessageQueue::eOutput).empty();
        m_rConsole.SetTwoColumnLine(CControllerConsole::LINE_CONTEXT,
                                    NNamedValues::String(500, lang), symbol + "=" + text, mark);
        if (const CMessage* m = q.GetCurrentMessage()) {
            m_rConsole.SetLines(m->FirstLine(), m->SecondLine(), false);
        } else {
            m_rConsole.SetLines(CControllerConsole::s_szBlankLine,
                                CControllerConsole::s_szBlankLine, false);
        }
    }

    CControllerConsole& m_rConsole;
    CAMControl& m_rControl;
    CAnalyzer& m_rAnalyzer;
};

}  // namespace

void TaskControl(const STaskControlData& data, CExternalReference& reference, int /*uiPid*/) {
    ResetChildSignals();
    CAMControl::SetExternalReference(&reference);
    // A slot without a module waits here for good: its status segment is never opened.
    CAMControl control(data.iSlot, data.iCommandPipeWrite, *data.pStatus, *data.pShared);
    // The module's script runner: scripts from the link run in this process.
    CScr6573BE::SetAMControl(&control);
    CScr6573BE::SetExternalReference(&reference);
    CScrScript6573 script(data.pShared->cScript);
    CVirtualConsole base(data.iKeyPipeRead, &data.pShared->sScreen, &script, &control);
    CControllerConsole console(&base);
    data.pShared->cEventGroup.SetWaitHandler(&base);
    CDroppedLogHandler log;
    CAnalyzer analyzer(&console, &control, &data.pShared->sInfo, &log);
    // The module's title first, so that a start-up message (valve failure) is seen under it.
    const int lang = NNamedValues::kCurrentLanguage;
    console.SetUnitString(NNamedValues::ModelNumber(lang), NNamedValues::SoftwareVersion(lang),
                          control.GetSerialNumber(), control.GetModelName());
    // A run that a power failure interrupted is reported and ended (its data saved) at once;
    // otherwise the module only goes to its idle state here. The start-up valve check that waits
    // for the operator belongs to the operator menus' start, which call Initialize() whole.
    if (analyzer.RunStatus().Operation() != Operation::kIdle) {
        analyzer.Initialize();
    } else {
        analyzer.ReturnToReload();
    }
    CModuleIdleLoop loop(console, control, analyzer);
    loop.Run();
}
