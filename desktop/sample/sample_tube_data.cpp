#include "desktop/sample/sample_tube_data.h"

#include <algorithm>

uint16_t CSampleTubeSystemData::ReadData(CInStream& in) {
    in.Get(m_ambientBase);
    for (auto& s : m_stems) {
        in.Get(s.ambientStem);
        if (m_version >= 2)
            in.Get(s.immersedStem);
        else
            s.immersedStem = 0.0;
        in.Get(s.ambientOption);
        in.Get(s.immersedOption);
    }
    return in.Ok() ? 1 : 0;
}

uint16_t CSampleTubeSystemData::WriteData(COutStream& out) const {
    out.PutF64(m_ambientBase);
    for (const auto& s : m_stems) {
        out.PutF64(s.ambientStem);
        out.PutF64(s.immersedStem);
        out.PutF64(s.ambientOption);
        out.PutF64(s.immersedOption);
    }
    return 1;
}

void CSampleTubeData::SetDefaults() {
    m_description.Empty();
    m_stemSize = 0;
    m_tubeVolume = 0;
    m_auxiliaryOption = 0;
    m_excludeOptionVolumes = 0;
    m_systemDataValid = 0;
    m_systemData.SetDefaults();
    m_tubeType = 0;
    m_ambientFreeSpace = 0;
    m_analysisFreeSpace = 0;
    m_nonIdealityFactor = 0;
    m_sealType = 0;
}

uint16_t CSampleTubeData::ReadData(CInStream& in) {
    const uint8_t v = m_version;
    if (v <= 4) {
        if (!ReadFixedAnsiText(in, 51, m_description)) return 0;
    } else if (!m_description.Read(in)) {
        return 0;
    }
    in.Get(m_stemSize);
    in.Get(m_tubeVolume);
    in.Get(m_auxiliaryOption);
    in.Get(m_excludeOptionVolumes);
    in.Get(m_systemDataValid);
    if (!in.Ok() || !m_systemData.Read(in)) return 0;
    if (v == 1) return in.Ok() ? 1 : 0;
    in.Get(m_tubeType);
    in.Get(m_ambientFreeSpace);
    in.Get(m_analysisFreeSpace);
    if (v == 3) in.Skip(8);  // the port volume of that version, kept elsewhere since
    in.Get(m_nonIdealityFactor);
    in.Get(m_sealType);
    return in.Ok() ? 1 : 0;
}

uint16_t CSampleTubeData::WriteData(COutStream& out) const {
    m_description.Write(out);
    out.PutU16(m_stemSize);
    out.PutF64(m_tubeVolume);
    out.PutU16(m_auxiliaryOption);
    out.PutU16(m_excludeOptionVolumes);
    out.PutU16(m_systemDataValid);
    if (!m_systemData.Write(out)) return 0;
    out.PutU16(m_tubeType);
    out.PutF64(m_ambientFreeSpace);
    out.PutF64(m_analysisFreeSpace);
    out.PutF64(m_nonIdealityFactor);
    out.PutU16(m_sealType);
    return 1;
}

double CSampleTubeData::GetAmbientTubeVolume() const {
    const auto& s = m_systemData.m_stems[std::min<uint16_t>(m_stemSize, 2)];
    return m_systemData.m_ambientBase + s.ambientStem +
           (m_excludeOptionVolumes ? 0.0 : s.ambientOption);
}

double CSampleTubeData::GetImmersedTubeVolume() const {
    const auto& s = m_systemData.m_stems[std::min<uint16_t>(m_stemSize, 2)];
    return m_tubeVolume + s.immersedStem + (m_excludeOptionVolumes ? 0.0 : s.immersedOption);
}
