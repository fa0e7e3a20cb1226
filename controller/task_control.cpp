#include <signal.h>

#include <string>

#include "controller/am_control.h"
#include "controller/analyzer.h"
#include "controller/controller.h"
#include "controller/controller_console.h"
#include "controller/message.h"
#include "controller/named_values.h"
#include "controller/output_sinks.h"
#include "controller/scr6573m.h"
#include "controller/setup_options.h"
#include "controller/tasks.h"
#include "controller/timer.h"
#include "controller/units.h"
#include "controller/value_types.h"
#include "controller/virtualconsole.h"

void TaskControl(const STaskControlData& data, CExternalReference& reference, int uiPid) {
    ResetChildSignals();
    // The setup listings, printer driver, serial settings, identify and screen dump reach the
    // board's spoolers, print filters and serial port.
    RegisterOutputSinks();
    CAMControl::SetExternalReference(&reference);
    // A slot without a module waits here for good: its status segment is never opened.
    CAMControl control(data.iSlot, data.iCommandPipeWrite, *data.pStatus, *data.pShared);
    // The module's script runner: scripts from the link run in this process.
    CScr6573BE::SetAMControl(&control);
    CScr6573BE::SetExternalReference(&reference);
    CScrScript6573 script(data.pShared->cScript);
    AddModuleLogFirstEntry(data.pShared->cModuleLog);
    CVirtualConsole base(data.iKeyPipeRead, &data.pShared->sScreen, &script, &control);
    CControllerConsole console(&base);
    data.pShared->cEventGroup.SetWaitHandler(&base);
    // The sequences' log codes (failed calibrations, time-outs) reach the desktop program through
    // the script log.
    CFrontEndLogHandler log(data.pShared->cScript);
    CAnalyzer analyzer(&console, &control, &data.pShared->sInfo, &log);
    // The setups before anything runs: an operation that a power failure interrupted is ended
    // below with the report options of its own setup.
    analyzer.LoadDataSetsFromDisk();
    CController controller(&console, &analyzer, &log, uiPid, &control);
    // The start-up: an interrupted run is reported and ended, otherwise the module goes to its
    // idle state and its valves are checked ("Valve failure" until they answer and ENTER).
    controller.Initialize();
    controller.StartInputLoop();
}
