// The sample-tube record: the tube's volumes by stem size, its type and its blank-tube free
// spaces. The sample's tube part and the collected free space each hold one.
#pragma once

#include <array>
#include <cstdint>

#include "desktop/core/str.h"
#include "desktop/records/data_container.h"

class CSampleTubeSystemData : public CDataContainer {
public:
    struct SStem {
        double ambientStem = 0, immersedStem = 0, ambientOption = 0, immersedOption = 0;
    };
    uint8_t GetVersion() const override { return 2; }
    void SetDefaults() override {
        m_ambientBase = 0;
        m_stems = {};
    }
    uint32_t GetDataSize() const override { return 105; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    double m_ambientBase = 0;
    std::array<SStem, 3> m_stems{};
};

class CSampleTubeData : public CDataContainer {
public:
    enum ESampleTubeType : uint16_t { kFromGeometry = 0, kBlankTube = 1, kBlankTubeEntered = 2 };

    uint8_t GetVersion() const override { return 5; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override { return m_description.GetStreamSize() + 105 + 45; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    double GetAmbientTubeVolume() const;
    double GetImmersedTubeVolume() const;

    CStr m_description;
    uint16_t m_stemSize = 0;
    double m_tubeVolume = 0;
    uint16_t m_auxiliaryOption = 0;
    uint16_t m_excludeOptionVolumes = 0;
    uint16_t m_systemDataValid = 0;
    CSampleTubeSystemData m_systemData;
    uint16_t m_tubeType = 0;
    double m_ambientFreeSpace = 0;
    double m_analysisFreeSpace = 0;
    double m_nonIdealityFactor = 0;
    uint16_t m_sealType = 0;
};
