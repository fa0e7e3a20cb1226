/*
 * Ties one analysis mode to its command, window and wizard. The constructor builds the wizard and
 * hands it to the base class; creating the window later enters that wizard if it is not already
 * active.
 */
#include "desktop/control/analysis_controller.h"

#include "desktop/instrument/inst_config.h"

CInstrumentControllerDescriptor CAnalysisControllerBase::Descriptor(int32_t mode) {
    const SAnalysisModeInfo& m = AnalysisModeInfo(mode);
    return {static_cast<uint16_t>(m.command), 0, m.windowName, m.caption, kIcon, 0};
}

CAnalysisControllerBase::CAnalysisControllerBase(
    CInstConfigBase* config, int32_t mode, CAnalysisWizardNormal::SContext context,
    std::function<std::unique_ptr<CInstrumentSystemFrame>()> frames,
    std::function<bool()> serviceMode)
    : CInstrumentControllerBase(config, Descriptor(mode)),
      m_iMode(mode),
      m_Frames(std::move(frames)),
      m_ServiceMode(std::move(serviceMode)) {
    auto wizard = std::make_unique<CAnalysisWizardNormal>(mode, std::move(context));
    // Read before the move below, which leaves the local pointer null.
    const bool active = wizard->IsActive();
    AttachWizard(std::move(wizard), active);
}

std::unique_ptr<CInstrumentSystemFrame> CAnalysisControllerBase::CreateFrame() {
    auto frame = m_Maker    ? m_Maker(*this)
                 : m_Frames ? m_Frames()
                            : std::make_unique<CInstrumentSystemFrame>();
    // Leaving here keeps the wizard from being entered without a window.
    if (!frame) return frame;
    CAnalysisWizardNormal* w = Wizard();
    if (w && !w->IsActive()) w->Enter();
    return frame;
}

bool CAnalysisControllerBase::UpdateMenuItem() {
    const CAnalysisWizardNormal* w = Wizard();
    const bool active = w && w->IsActive();
    // A busy instrument disables the command unless this controller's own wizard is active, so its
    // window stays reachable during its run.
    bool enabled = !(m_pConfig && m_pConfig->GetManualControl()) &&
                   !(m_pConfig && m_pConfig->IsBusy() && !active);
    // A missing service-mode callback counts as service mode off.
    if (m_iMode == kModeReference) enabled = enabled && m_ServiceMode && m_ServiceMode();
    return enabled;
}

void CAnalysisControllerBase::SetFrameMaker(FrameMaker maker) {
    m_Maker = std::move(maker);
    DropFrame();
}
