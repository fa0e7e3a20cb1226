/*
 * Describes nine valves to the generic set-valves step: their layout numbers and names, their
 * stored states and the words the unit's script gets. The states are kept as one 16-bit word per
 * valve, in valve order, and WriteScript sorts them into a list to open and a list to close.
 */
#include "desktop/prep/hlv_set_valves.h"

#include <array>
#include <string>

#include "desktop/prep/scr_script_hlv.h"

CScrHLVSetValvesConfig::CScrHLVSetValvesConfig() {
    for (uint32_t n = 0; n < kValves; ++n) {
        NScrSetValves::SValve v;
        v.number = static_cast<int32_t>(n);
        // Three consecutive numbers per valve: valve 0 has 202 to 204 and valve 8 has 226 to 228,
        // just below the 229 set after the loop.
        v.first = static_cast<int32_t>(202 + 3 * n);
        v.middle = static_cast<int32_t>(203 + 3 * n);
        v.last = static_cast<int32_t>(204 + 3 * n);
        m_Layout.valves.push_back(v);
    }
    m_Layout.templateId = kTemplate;
    m_Layout.allOpen = 229;
    m_Layout.allClosed = 230;
    m_Layout.allUnchanged = 231;
    m_Layout.previous = 232;
}

CStr CScrHLVSetValvesConfig::GetValveName(uint32_t valve) const {
    static const std::array<CStr, kValves> names = [] {
        std::array<CStr, kValves> built;
        for (uint32_t n = 0; n < kValves; ++n)
            built[n] = CStr(std::u16string(1, static_cast<char16_t>(u'1' + n)));
        return built;
    }();
    return valve < kValves ? names[valve] : CStr();
}

uint32_t CScrHLVSetValvesConfig::GetDataSize(const NScrSetValves::SScrState&) const {
    return 2 * kValves;
}

bool CScrHLVSetValvesConfig::ReadData(CInStream& in, uint8_t,
                                      NScrSetValves::SScrState& state) const {
    // Overwrites the caller's state before reading, so after a failed read the valves not reached
    // stand at kUnchanged.
    state.valves.assign(kValves, NScrSetValves::kUnchanged);
    for (uint16_t& s : state.valves)
        if (!in.Get(s)) return false;
    return true;
}

bool CScrHLVSetValvesConfig::WriteData(COutStream& out,
                                       const NScrSetValves::SScrState& state) const {
    // Writes nine words whatever the state holds, matching the 18 bytes of GetDataSize.
    for (uint32_t n = 0; n < kValves; ++n)
        out.PutU16(n < state.valves.size() ? state.valves[n] : uint16_t{NScrSetValves::kUnchanged});
    return true;
}

void CScrHLVSetValvesConfig::WriteScript(CScrScriptBase& script,
                                         const std::vector<uint32_t>& valves,
                                         const NScrSetValves::SScrState& state, uint16_t) const {
    auto* unit = dynamic_cast<CScrScriptHLV*>(&script);
    if (!unit) return;
    std::array<uint32_t, CScrScriptHLV::kValveListWords> words{};
    uint32_t open = 0;
    // Valves to open fill the words from 0, those to close the words from 10, and 255 ends either
    // list. Valves 0, 1 and 2 set to open, close and unchanged give 0, 255 from word 0 and 1, 255
    // from word 10. The limits 9 and 19 leave room for the end marks.
    uint32_t close = 10;
    for (size_t i = 0; i < valves.size() && i < state.valves.size(); ++i) {
        if (state.valves[i] == NScrSetValves::kOpen && open < 9) words[open++] = valves[i];
        if (state.valves[i] == NScrSetValves::kClose && close < 19) words[close++] = valves[i];
    }
    words[open] = 255;
    words[close] = 255;
    words[20] = 255;
    unit->AddSetValves(words);
}
