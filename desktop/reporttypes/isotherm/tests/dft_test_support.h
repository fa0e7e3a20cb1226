// The shipped slit kernel as the program's one DFT model, and nitrogen isotherms made from it,
// for the tests and benchmarks of the DFT reports.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/report/gas_ads_data.h"
#include "desktop/reporttypes/isotherm/dft_model_list.h"
#include "desktop/reporttypes/isotherm/slit_kernel.h"

namespace dfttest {

// Writes the kernel's model file into a folder of its own under `base` and loads the model list
// from it; the list is emptied again when this goes, so no test sees another's models. The folder
// carries the process id, as test programs of several builds may run at once.
class CSlitKernelModels {
public:
    CSlitKernelModels(const std::filesystem::path& base, const std::string& tag)
        : m_folder(base / (tag + "-" + std::to_string(getpid()))) {
        qvx::WriteSlitKernelFile(m_folder.string());
        CDFTModelList::GetInstance().Clear();
        CDFTModelList::GetInstance().Load(m_folder.string());
    }
    ~CSlitKernelModels() { CDFTModelList::GetInstance().Clear(); }
    CSlitKernelModels(const CSlitKernelModels&) = delete;
    CSlitKernelModels& operator=(const CSlitKernelModels&) = delete;

    const std::filesystem::path& Folder() const { return m_folder; }

private:
    std::filesystem::path m_folder;
};

// The kernel's columns of 12 A and of 60 A slits.
constexpr unsigned kSlit12A = 10;
constexpr unsigned kSlit60A = 24;

// The uptake (cm3/g STP) at the kernel's pressure `i` of a solid with `area12` m2/g in 12 A slits
// and `area60` m2/g in 60 A slits: the kernel's own isotherms weighted by area, so a fit must
// give those areas back.
inline double SlitUptake(const qvx::SSlitKernel& k, size_t i, double area12, double area60) {
    return area12 * k.kernel(static_cast<unsigned>(i), kSlit12A) +
           area60 * k.kernel(static_cast<unsigned>(i), kSlit60A);
}

// Makes `data` nitrogen at 77.35 K with that solid's isotherm at `count` of the kernel's pressures
// taken evenly from the first (all of them when `count` is 0).
inline void FillSlitIsotherm(GAD& data, double area12, double area60, size_t count = 0) {
    const qvx::SSlitKernel k = qvx::MakeSlitKernel();
    const size_t all = k.pressures.size();
    const size_t n = count == 0 ? all : count;
    const size_t step = count == 0 ? 1 : all / count;
    data.m_adsorptiveName = CStr(u"N2");
    data.m_analysisTemperatureK = 77.35;
    for (size_t m = 0; m < n; ++m) {
        const size_t i = m * step;
        CPressureData row;
        row.ValueAt(GAD::kRelative) = k.pressures[i];
        row.ValueAt(GAD::kAbsolute) = k.pressures[i] * 760;
        row.ValueAt(GAD::kQuantity) = SlitUptake(k, i, area12, area60);
        data.m_points.push_back(row);
    }
    data.SetCounts(static_cast<uint16_t>(n), 0);
}

}  // namespace dfttest
