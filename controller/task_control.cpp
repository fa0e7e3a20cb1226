#include <signal.h>

#include <string>

#include "controller/am_control.h"
#include "controller/analyzer.h"
#include "controller/controller.h"
#include "controller/controller_console.h"
#include "controller/message.h"
#include "controller/named_values.h"
#include "controller/scr6573m.h"
#include "controller/setup_options.h"
#include "controller/tasks.h"
#include "controller/timer.h"
#include "controller/units.h"
#include "controller/value_types.h"
#include "controller/virtualconsole.h"

void TaskControl(const STaskControlData& data, CExternalReference& reference, int uiPid) {
    ResetChildSignals();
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
    // The setup: loaded and saved again at once, so that the file always exists in the current
    // form (a damaged one is kept aside by the load).
    SSetupOptions* setup = SSetupOptions::Instance();
    setup->Load(NNamedValues::ModelNumber(lang), control.GetSerialNumber());
    setup->Save(NNamedValues::ModelNumber(lang), control.GetSerialNumber());
    setup->ApplyToRunSetup();
    CController controller(&console, &analyzer, &log, uiPid, &control);
    controller.StartInputLoop();
}
