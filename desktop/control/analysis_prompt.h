// The prompt of the analysis header's actions: the analyst confirms cancel, suspend, resume or
// skip and, where the action applies per port, ticks the ports. The rules of which ports may be
// ticked and what the OK does live here; the dialog (template 1261 or 1132) only shows them.
#pragma once

#include <array>
#include <cstdint>

#include "desktop/control/analysis_samples.h"
#include "desktop/control/analysis_state.h"

class CAnalysisStatePromptBase {
public:
    enum EKind : int32_t { kCancel = 0, kSuspend = 1, kResume = 2, kSkip = 3 };
    static constexpr int kMaxBoxes = 6;  // check boxes 100 to 105
    static constexpr unsigned kTemplatePorts = 1261;
    static constexpr unsigned kTemplatePlain = 1132;

    struct SBox {
        bool shown = false;
        bool enabled = false;
        bool ticked = false;
    };

    CAnalysisStatePromptBase(CAnalysisStateInterface* iface, CGasAnalysisSamplesData& samples,
                             int32_t kind, uint16_t currentPort = 0);

    bool UsesPortSelection() const;
    unsigned GetTemplate() const { return UsesPortSelection() ? kTemplatePorts : kTemplatePlain; }
    const SBox& Box(int n) const { return m_aBoxes.at(static_cast<size_t>(n)); }
    void Tick(int n, bool on);
    // Runs the action; false (nothing done) when ports are chosen and none is ticked.
    bool OnOK();
    // The ports the action applies to (after OnOK).
    const std::array<bool, kMaxBoxes>& Chosen() const { return m_aChosen; }

private:
    CAnalysisStateInterface* m_pIface;
    CGasAnalysisSamplesData& m_Samples;
    int32_t m_iKind;
    uint16_t m_uiCurrentPort;
    std::array<SBox, kMaxBoxes> m_aBoxes{};
    std::array<bool, kMaxBoxes> m_aChosen{};
};
