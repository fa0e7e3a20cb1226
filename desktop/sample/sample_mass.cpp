/*
 * Sets, reads and writes a mass record; ReadData and WriteData must keep the same field order,
 * since the stream carries no field names.
 */
#include "desktop/sample/sample_mass.h"

void CSampleMass::SetDefaults() {
    MassType = kMassEntered;
    SampleMass = kSampleMassDefault;
    EmptyTubeMass = kSampleMassDefault;
    // Keeps the weighing sum true from the start: 1.0 + 1.0 = 2.0.
    TubePlusSampleMass = 2 * kSampleMassDefault;
    Density = kSampleDensityDefault;
}

uint16_t CSampleMass::ReadData(CInStream& in) {
    in.Get(MassType);
    in.Get(SampleMass);
    in.Get(EmptyTubeMass);
    in.Get(TubePlusSampleMass);
    in.Get(Density);
    return in.Ok() ? 1 : 0;
}

uint16_t CSampleMass::WriteData(COutStream& out) const {
    out.PutU32(MassType);
    out.PutF64(SampleMass);
    out.PutF64(EmptyTubeMass);
    out.PutF64(TubePlusSampleMass);
    out.PutF64(Density);
    return 1;
}

unsigned CSampleMass::GetModeTextId() const {
    return MassType == kMassEntered ? 3093 : MassType == kMassByWeighing ? 3094 : 3433;
}
