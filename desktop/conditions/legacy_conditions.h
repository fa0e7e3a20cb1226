// Conversions of the analysis conditions held in the blocks of older sample formats: the
// record's groups, its Po and temperature group and its pressure table.
#pragma once

#include <cstdint>
#include <vector>

#include "desktop/conditions/analysis_cond.h"

namespace NLegacyConditions {

// Pressures of an old block: a signed 16-bit count at countAt, then f32 values from listAt.
// A negative count reads nothing; a count that runs past the block is refused (the block is
// damaged), as is a divisor that is not a positive finite number.
bool ReadPressureList(const std::vector<uint8_t>& block, size_t countAt, size_t listAt,
                      std::vector<double>& out);
bool DividePressures(std::vector<double>& pressures, double divisor);

// Keeps only a well-formed isotherm: from the lowest pressure up to the first highest, then
// down, skipping values out of order. `skipped` tells whether anything was left out (also the
// points before the lowest).
std::vector<double> WellFormedIsotherm(const std::vector<double>& p, bool& skipped);

// The first form (19,604-byte block). False, leaving the record as it was, when the block is
// too short or its counts run past it.
bool ConvertLegacyForm1(CGasAdsAnalysisCond& cond, const std::vector<uint8_t>& block);
// The third form: pressures divided by the saturation pressure (the given Po when the block
// says it was measured and a Po is given, else the block's own) unless `absolute` is set.
bool ConvertLegacyForm3(CGasAdsAnalysisCond& cond, const std::vector<uint8_t>& block, bool absolute,
                        double po);
// The fifth form: as the third, keeping only a well-formed isotherm; `skipped` as above. Kind 4
// blocks carry the free-space choice in `freeSpaceSwitch` and measure Po from the saturation
// pressure table (option 2).
bool ConvertLegacyForm5(CGasAdsAnalysisCond& cond, const std::vector<uint8_t>& block, bool absolute,
                        double po, bool& skipped, uint16_t kind = 0, uint16_t freeSpaceSwitch = 0);
// The second form (entered data from a property program): the free spaces, Po and bath
// temperature, as absolute pressures; the pressure table is not touched. False, changing
// nothing, when the block is shorter than 456 bytes.
bool ConvertLegacyForm2(CGasAdsAnalysisCond& cond, const std::vector<uint8_t>& block);
// The fourth form (the micropore layout): as the third with its own offsets, the first
// low-pressure dose with its limits, and the free-space type from the block.
bool ConvertLegacyForm4(CGasAdsAnalysisCond& cond, const std::vector<uint8_t>& block, bool absolute,
                        double po);

}  // namespace NLegacyConditions

namespace NLegacyConditions {

// What an old sample record says about its points: absolute pressures, its saturation pressure,
// a flag byte per point and its single-point mode (0 none, 1, 2).
struct SOldSamplePoints {
    std::vector<float> absolutePressures;
    float po = 0;
    std::vector<uint8_t> flags;
    uint8_t singlePointMode = 0;
};

// Sets the rows' report assignments from an old sample: BET and Langmuir, t-plot, BJH
// adsorption on the rising part and desorption after it, and the summary point of the
// single-point mode. Rows past the old record's points keep no assignment. False (nothing
// assigned) when the saturation pressure is not a positive number.
bool AssignFromOldSample(CPressureTable& table, const SOldSamplePoints& old);

}  // namespace NLegacyConditions
