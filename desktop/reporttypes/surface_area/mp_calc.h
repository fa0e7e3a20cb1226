// The MP method's micropore table: from the thickness plot of a data set (quantity adsorbed
// against statistical thickness) the envelope of steepest slopes, a grid of thickness intervals
// 0.2 wide, and per interval the surface area and pore volume of the pores that fill in it.
// Plain numbers in, a table with its status out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sa {

// One data set's MP table. Every array has one entry per interval; entry 0 of the incremental,
// cumulative and distribution arrays is always 0 (the first interval stands for the surface
// that is left, reported as the first-interval area).
struct SMPTable {
    uint16_t computed = 0;
    uint16_t capacity = 0;  // grid points n; intervals c = n - 1
    std::vector<double> incrementalAreaM2PerG, cumulativeAreaM2PerG, areaDistribution;
    std::vector<double> incrementalVolumeCm3PerG, cumulativeVolumeCm3PerG, volumeDistribution;
    std::vector<double> upperThicknessAngstrom, meanThicknessAngstrom;
    uint16_t intervalCount = 0;
    double firstIntervalAreaM2PerG = 0;
    double totalAreaM2PerG = 0, totalVolumeCm3PerG = 0;
    double largestThicknessAngstrom = 0, smallestThicknessAngstrom = 0;
    double meanHydraulicRadiusAngstrom = 0;
};

struct SMPCalcResult {
    enum EStatus {
        eComputed = 0,
        // No positive slope from the origin: a table of capacity 0.
        eNoVertex = 1,
        // The grid would need more entries than the working tables hold: no table.
        eOverrun = 2,
        // Measured points lie well below the envelope: the thickness plot bends upward (as
        // capillary condensation in mesopores makes it), which the envelope bridges and would
        // count as micropores. The method does not apply: a table of capacity 0.
        eBendsUpward = 3,
    };
    EStatus status = eNoVertex;
    SMPTable table;
    // For the overrun message: the first and last vertex thickness and the entries needed.
    double firstThickness = 0, lastThickness = 0;
    unsigned entriesNeeded = 0;
    // The envelope's vertices (thickness, quantity), in order.
    std::vector<double> vertexThickness, vertexQuantity;
    // For eBendsUpward: the envelope segment that bridges the bend (from the origin or a vertex
    // to the next vertex), in angstrom.
    double bendFromAngstrom = 0, bendToAngstrom = 0;
};

// The working tables hold the origin and this many points; points beyond are not taken.
constexpr size_t kMPMaxPoints = 1000;
// The thickness grid's step, in angstrom.
constexpr double kMPGridStep = 0.2;
// How far below the envelope a measured point may lie, as a share of the envelope's quantity
// there, before the plot counts as bending upward. Micropores filling and a film growing keep
// the points on the envelope or a few percent below it (a BET film against the Harkins-Jura
// thickness); capillary condensation leaves the points before it tens of percent below.
constexpr double kMPEnvelopeTolerance = 0.10;
// Points thinner than a statistical monolayer of nitrogen are not checked: there the thickness
// is no film at all, and micropores that fill at the lowest pressures make the plot rise steeply
// from below the envelope, as the method expects of a microporous sample.
constexpr double kMPMonolayerAngstrom = 3.54;

// `thickness` and `quantity` are the points' statistical thickness (angstrom) and quantity
// adsorbed (cm3/g STP), in the order of rising pressure; `densityFactor` is the liquid volume per
// volume of gas at standard conditions.
SMPCalcResult CalcMicroporeTable(const std::vector<double>& thicknessAngstrom,
                                 const std::vector<double>& quantityCm3PerG, double densityFactor);

}  // namespace sa
