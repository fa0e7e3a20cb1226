/*
 * Reads and writes the tube record with its nested system volumes, and adds those volumes up for
 * the ambient and immersed tube. Reading branches on the stored version and converts older layouts
 * to the current members, partly guided by the option flags. Writing knows only the newest layout,
 * so its field order must stay in step with the newest path through ReadData.
 */
#include "desktop/sample/sample_tube_data.h"

#include <algorithm>

#include "desktop/sample/coll_po_and_t.h"

namespace {
constexpr unsigned kTextTube = 6961;
constexpr int32_t kOptTubeType0Kept = 1041;
constexpr int32_t kOptBlankTubeOld = 1025;
// The port volume that older free spaces included beyond the standard one (cm3).
constexpr double kStandardPortVolume = 2.77;
}  // namespace

uint16_t CSampleTubeSystemData::ReadData(CInStream& in) {
    in.Get(m_ambientBase);
    for (auto& s : m_stems) {
        in.Get(s.ambientStem);
        // Version 1 holds three values per stem instead of four. The missing one is set to zero so
        // that no value from an earlier read survives.
        if (m_version >= 2)
            in.Get(s.immersedStem);
        else
            s.immersedStem = 0.0;
        in.Get(s.ambientOption);
        in.Get(s.immersedOption);
    }
    return in.Ok() ? 1 : 0;
}

// Must match the order ReadData uses for version 2 and later; another field here needs a new
// version and a branch there.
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
    m_description = CStr::CStrFromResource(kTextTube);
    m_stemSize = 1;
    m_tubeVolume = kTubeVolumeDefault;
    m_auxiliaryOption = 0;
    m_excludeOptionVolumes = 0;
    m_systemDataValid = 0;
    m_systemData.SetDefaults();
    m_tubeType = kBlankTubeEntered;
    m_ambientFreeSpace = kTubeVolumeDefault;
    m_analysisFreeSpace = kTubeVolumeDefault;
    m_nonIdealityFactor = kTubeNonIdealityDefault;
    m_sealType = 0;
}

uint16_t CSampleTubeData::ReadData(CInStream& in) {
    const uint8_t v = m_version;
    // Up to version 4 the description is a fixed 51-byte ANSI field; later versions store it as a
    // string record.
    if (v <= 4) {
        if (!ReadFixedAnsiText(in, 51, m_description)) return 0;
    } else if (!m_description.Read(in)) {
        return 0;
    }
    // Copied before the reads below overwrite both members.
    const uint16_t keptValid = m_systemDataValid;
    const CSampleTubeSystemData keptSystem = m_systemData;
    in.Get(m_stemSize);
    in.Get(m_tubeVolume);
    in.Get(m_auxiliaryOption);
    in.Get(m_excludeOptionVolumes);
    in.Get(m_systemDataValid);
    if (!in.Ok()) return 0;
    // A damaged system-data record resets only itself.
    m_systemData.Read(in);
    if (!in.Ok()) return 0;
    // System volumes once present are not replaced by a file that has none.
    if (keptValid && !m_systemDataValid) {
        // Flag and volumes are restored together so they stay consistent: with 1 before and 0 in
        // the file, the flag remains 1 and the old volumes stay.
        m_systemDataValid = keptValid;
        m_systemData = keptSystem;
    }
    // A version 1 record ends after the system data, so the remaining members come from options
    // and defaults. If neither option test holds, the tube type from before the read is the
    // starting point.
    if (v == 1) {
        if (IsOption(kOptPortVolumeExcess))
            m_tubeType = kFromGeometry;
        else if (IsOption(kOptBlankTubeOld) && !IsOption(kOptBlankTubeForm))
            m_tubeType = kBlankTube;
        m_ambientFreeSpace = kTubeVolumeDefault;
        m_analysisFreeSpace = kTubeVolumeDefault;
        m_nonIdealityFactor = kTubeNonIdealityDefault;
        m_sealType = 0;
    } else {
        in.Get(m_tubeType);
        // Older programs wrote 0 for a blank tube; the current record's 0 means a tube
        // described by its geometry and is kept as written.
        if (v < 5 && m_tubeType == kFromGeometry && !IsOption(kOptTubeType0Kept) &&
            !IsOption(kOptBlankTubeForm))
            m_tubeType = kBlankTube;
        in.Get(m_ambientFreeSpace);
        in.Get(m_analysisFreeSpace);
        // Only version 3 has this extra number, and it must be consumed even when unused or the
        // fields after it would be read from the wrong place.
        if (v == 3) {
            double portVolume = 0;
            in.Get(portVolume);
            if (IsOption(kOptPortVolumeExcess) && portVolume > 0) {
                // A port volume of 3.00 gives an excess of 0.23, so a free space of 28.00 becomes
                // 27.77. One below the standard gives a negative excess and raises both free
                // spaces.
                const double excess = portVolume - kStandardPortVolume;
                m_ambientFreeSpace -= excess;
                m_analysisFreeSpace -= excess;
            }
        }
        in.Get(m_nonIdealityFactor);
        in.Get(m_sealType);
    }
    // After this step no record older than version 5 leaves the tube type at kFromGeometry,
    // including those where an option kept the 0 above.
    if (v < 5 && m_tubeType == kFromGeometry) m_tubeType = kBlankTubeEntered;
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

// A stem size above 2 uses the last stem entry, which keeps the index in range. With base 10, stem
// 5 and option 2 the result is 17, or 15 when option volumes are excluded.
double CSampleTubeData::GetAmbientTubeVolume() const {
    const auto& s = m_systemData.m_stems[std::min<uint16_t>(m_stemSize, 2)];
    return m_systemData.m_ambientBase + s.ambientStem +
           (m_excludeOptionVolumes ? 0.0 : s.ambientOption);
}

// Starts from the tube's own volume instead of the system's ambient base; the stem limit and the
// exclusion work as for the ambient volume.
double CSampleTubeData::GetImmersedTubeVolume() const {
    const auto& s = m_systemData.m_stems[std::min<uint16_t>(m_stemSize, 2)];
    return m_tubeVolume + s.immersedStem + (m_excludeOptionVolumes ? 0.0 : s.immersedOption);
}
