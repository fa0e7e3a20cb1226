// Reflected descriptions of the adsorptive records (member captions, value kinds, accessors), so
// that generic code can list an adsorptive's contents and compare two states of it.
#pragma once

namespace qvx {

// Registers the descriptions once; later calls do nothing.
void RegisterGasDescriptions();

}  // namespace qvx
