// A data set whose isotherm the shipped slit kernel makes from known pore areas: nitrogen at
// 77.35 K, the quantity at each pressure the sum of area x kernel value of each width class.
#pragma once

#include <initializer_list>
#include <utility>

#include "desktop/report/gas_ads_data.h"
#include "desktop/reporttypes/isotherm/slit_kernel.h"

namespace dfttest {

// `areas`: (m2/g, width index of the kernel); `points`: how many of the kernel's pressures,
// evenly spaced (0 for all of them).
inline void FillFromSlitKernel(GAD& set, std::initializer_list<std::pair<double, unsigned>> areas,
                               size_t points = 0) {
    const qvx::SSlitKernel k = qvx::MakeSlitKernel();
    const size_t count = points == 0 ? k.pressures.size() : points;
    const size_t step = k.pressures.size() / count;
    set.m_adsorptiveName = CStr(u"N2");
    set.m_analysisTemperatureK = 77.35;
    for (size_t n = 0; n < count; ++n) {
        const size_t i = n * step;
        CPressureData row;
        row.ValueAt(GAD::kRelative) = k.pressures[i];
        row.ValueAt(GAD::kAbsolute) = k.pressures[i] * 760;
        for (const auto& [area, width] : areas)
            row.ValueAt(GAD::kQuantity) += area * k.kernel(static_cast<unsigned>(i), width);
        set.m_points.push_back(row);
    }
    set.SetCounts(static_cast<uint16_t>(count), 0);
}

}  // namespace dfttest
