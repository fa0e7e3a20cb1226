// The vacuum degas unit's valves for the generic set-valves step: nine valves numbered 0 to 8,
// shown as "1" to "9", each opened (state 0), closed (1) or left as it is (2).
#pragma once

#include <cstdint>
#include <vector>

#include "desktop/scripts/steps/scr_set_valves.h"

class CScrHLVSetValvesConfig : public NScrSetValves::CConfig {
public:
    static constexpr unsigned kMsgStepName = 8562;
    static constexpr uint16_t kStepKind = 7;
    static constexpr uint32_t kValves = 9;
    static constexpr int32_t kTemplate = 5097;

    CScrHLVSetValvesConfig();
    CStr GetStepName() const override { return CStr::CStrFromResource(kMsgStepName); }
    uint16_t GetStepKind() const override { return kStepKind; }
    const NScrSetValves::SLayout& GetLayout() const override { return m_Layout; }
    CStr GetValveName(uint32_t valve) const override;
    uint8_t GetVersion() const override { return 1; }
    uint32_t GetDataSize(const NScrSetValves::SScrState& state) const override;
    bool ReadData(CInStream& in, uint8_t version, NScrSetValves::SScrState& state) const override;
    bool WriteData(COutStream& out, const NScrSetValves::SScrState& state) const override;
    // The script must be the unit's buffer; any other gets nothing.
    void WriteScript(CScrScriptBase& script, const std::vector<uint32_t>& valves,
                     const NScrSetValves::SScrState& state, uint16_t extra) const override;

private:
    NScrSetValves::SLayout m_Layout;
};
