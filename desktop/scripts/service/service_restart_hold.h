// A service-test window holds the restart registration from its opening to its close, so that a
// restart of the computer brings it back; but while it shows its choice of file, or a run that
// has ended (and was saved), it only waits on the analyst: nothing runs on the instrument.
#pragma once

#include <cstdint>
#include <vector>

#include "desktop/scripts/service/service_controller.h"
#include "desktop/scripts/service/service_wizard.h"

inline bool IsWaitingOnTheAnalyst(const CServiceTestWizard& wizard) {
    // The scheduled series never holds the registration.
    if (wizard.GetMode() == kServiceScheduled || wizard.IsSuspended()) return false;
    if (wizard.GetStateId() == 1) return true;
    const CServiceTestAnalysisState* run = wizard.RunState();
    return wizard.IsInAnalysis() && run && run->IsFinished();
}

inline int32_t CountWaitingRestartHolds(const std::vector<CServiceTestController*>& controllers) {
    int32_t waiting = 0;
    for (const CServiceTestController* controller : controllers) {
        const CServiceTestWizard* wizard = controller ? controller->GetServiceWizard() : nullptr;
        if (wizard && IsWaitingOnTheAnalyst(*wizard)) ++waiting;
    }
    return waiting;
}
