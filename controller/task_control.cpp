#include <signal.h>

#include <string>

#include "controller/am_control.h"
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

// The module's input loop until the menus and the analyzer join it: shows the module's identity
// and its sample pressure, pages through the operator messages and takes keys.
class CModuleIdleLoop {
public:
    CModuleIdleLoop(CControllerConsole& console, CAMControl& control)
        : m_rConsole(console), m_rControl(control) {}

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
                    // Keys and requests the menus will take: refused with one beep for now.
                    m_rConsole.Beep(1);
                    break;
            }
            ShowCurrentPressure();
            CTimer::SleepFor(0.2);
        }
    }

private:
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
    CModuleIdleLoop loop(console, control);
    loop.Run();
}
