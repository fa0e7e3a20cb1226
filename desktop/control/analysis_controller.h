// The controller of one of the four analysis windows of an analyzer: its command, its frame and
// the start-analysis wizard that it owns.
#pragma once

#include <functional>
#include <memory>

#include "desktop/control/analysis_wizard.h"
#include "desktop/control/instrument_controller.h"

class CAnalysisControllerBase : public CInstrumentControllerBase {
public:
    static constexpr unsigned kIcon = 3052;

    // `frames` makes the window (none in a program without a display); `serviceMode` tells
    // whether service mode is on (the reference-analysis window needs it).
    CAnalysisControllerBase(CInstConfigBase* config, int32_t mode,
                            CAnalysisWizardNormal::SContext context,
                            std::function<std::unique_ptr<CInstrumentSystemFrame>()> frames = {},
                            std::function<bool()> serviceMode = {});

    ~CAnalysisControllerBase() override { DropFrame(); }

    static CInstrumentControllerDescriptor Descriptor(int32_t mode);
    std::unique_ptr<CInstrumentSystemFrame> CreateFrame() override;
    bool UpdateMenuItem() override;
    CAnalysisWizardNormal* Wizard() const {
        return static_cast<CAnalysisWizardNormal*>(GetWizard());
    }
    int32_t GetMode() const { return m_iMode; }

    // The program's window maker (a Qt frame); it takes over from the frames given at
    // construction. A window made before it was set (a stand-in, when the wizard was picked up
    // at start) is let go, so the next command opens the real one.
    using FrameMaker =
        std::function<std::unique_ptr<CInstrumentSystemFrame>(CAnalysisControllerBase&)>;
    void SetFrameMaker(FrameMaker maker);
    bool HasFrameMaker() const { return static_cast<bool>(m_Maker); }

private:
    FrameMaker m_Maker;
    int32_t m_iMode;
    std::function<std::unique_ptr<CInstrumentSystemFrame>()> m_Frames;
    std::function<bool()> m_ServiceMode;
};
