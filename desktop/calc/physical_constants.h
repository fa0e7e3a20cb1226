// Constants the calculations share, so that every method converts with the same figures.
#pragma once

namespace qvx {

// Molecules per mole.
inline constexpr double kAvogadro = 6.02214129e23;
// 22414 cm3 STP per mole times 1e-18 m2 per nm2: molecules per cm3 STP to m2 of surface for a
// cross-section in nm2.
inline constexpr double kStpMolarVolumeScaled = 2.2414e22;

}  // namespace qvx
