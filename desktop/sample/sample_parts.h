// Makes the sample's own parts (information, ID generator, log, tube) through the part registry,
// so every sample, method and default sample holds them as records rather than stored bytes.
#pragma once

void RegisterSampleParts();
