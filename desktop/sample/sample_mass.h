// How the sample mass was obtained: typed in, or the difference of weighing the empty tube and
// the tube with the sample; with the sample density. A member of the sample information.
#pragma once

#include <cstdint>

#include "desktop/records/data_container.h"

// Limits of the mass and density values (grams, g/cm3).
constexpr double kSampleMassMin = 0.0001;
constexpr double kSampleMassMax = 999.9999;
constexpr double kSampleMassDefault = 1.0;
constexpr double kSampleDensityMin = 0.0;
constexpr double kSampleDensityMax = 99.999;
constexpr double kSampleDensityDefault = 1.0;

class CSampleMass : public CDataContainer {
public:
    enum EMassType : uint32_t { kMassEntered = 0, kMassByWeighing = 1 };

    CSampleMass() { SetDefaults(); }
    void SetDefaults() override;
    uint8_t GetVersion() const override { return 1; }
    uint32_t GetDataSize() const override { return 37; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    // Weighing arithmetic: the mass follows the two weighings, the tube plus sample follows a
    // typed mass.
    void OnSampleMassChanged() { TubePlusSampleMass = EmptyTubeMass + SampleMass; }
    void OnWeighingChanged() { SampleMass = TubePlusSampleMass - EmptyTubeMass; }
    // The report text of the mode: 3093 entered, 3094 by weighing, 3433 any other value.
    unsigned GetModeTextId() const;

    uint32_t MassType = kMassEntered;
    double SampleMass = kSampleMassDefault;  // g
    double EmptyTubeMass = kSampleMassDefault;
    double TubePlusSampleMass = 2 * kSampleMassDefault;
    double Density = kSampleDensityDefault;  // g/cm3
};
