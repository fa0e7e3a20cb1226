// The sample-tube record: the tube's volumes by stem size, its type and its blank-tube free
// spaces. The sample's tube part and the collected free space each hold one.
#pragma once

#include <array>
#include <cstdint>

#include "desktop/core/str.h"
#include "desktop/core/subset_options.h"
#include "desktop/records/data_container.h"

// Value limits of the tube's volumes (cm3) and of its non-ideality factor.
constexpr double kTubeVolumeDefault = 1.0;
constexpr double kTubeVolumeMin = 0.0;
constexpr double kTubeVolumeMax = 9999.0;
constexpr double kTubeNonIdealityDefault = 6.2e-05;
constexpr double kTubeNonIdealityMin = -1.0;
constexpr double kTubeNonIdealityMax = 1.0;

class CSampleTubeSystemData : public CDataContainer {
public:
    struct SStem {
        double ambientStem = 0, immersedStem = 0, ambientOption = 0, immersedOption = 0;
    };
    uint8_t GetVersion() const override { return 2; }
    CSampleTubeSystemData() { SetDefaults(); }
    // Every system volume is the tube-volume default.
    void SetDefaults() override {
        m_ambientBase = kTubeVolumeDefault;
        m_stems.fill(
            {kTubeVolumeDefault, kTubeVolumeDefault, kTubeVolumeDefault, kTubeVolumeDefault});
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

    // The feature option of a family whose blank tube has a form of its own.
    static constexpr int32_t kOptBlankTubeForm = 7180;

    CSampleTubeData() { SetDefaults(); }
    // The feature options of the file's family that the reader consults (none: all off).
    void SetOptions(const CSubsetOptions* options) { m_options = options; }
    const CSubsetOptions* GetOptions() const { return m_options; }
    bool IsOption(int32_t id) const { return m_options && m_options->IsEnabled(id); }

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

private:
    const CSubsetOptions* m_options = nullptr;
};
