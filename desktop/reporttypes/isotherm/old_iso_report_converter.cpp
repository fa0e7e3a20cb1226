// The isotherm report's options taken from the report settings of sample files of earlier
// programs. Members the old layouts do not name keep what they held.
#include "desktop/reporttypes/isotherm/isotherm_report.h"
#include "desktop/sample/legacy_record.h"

namespace {

// One-byte flags of the old records were signed: widened with their sign into the u16 flags.
uint16_t OldIsoFlag(const CLegacyRecord& r, size_t at) {
    return static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(r.U8(at))));
}

// An old plot-style byte: 0 draws both curves, 1 only the second, 2 only the first.
void OldIsoCurveStyle(qvx::CPlotData& plot, uint8_t style) {
    plot.m_showFirst = (style == 0 || style == 2) ? 1 : 0;
    plot.m_showSecond = (style == 0 || style == 1) ? 1 : 0;
}

// Four floats: x minimum, x maximum, y minimum, y maximum; a pair of zeros scales that axis.
void OldIsoRanges(qvx::CPlotData& plot, const CLegacyRecord& r, size_t at) {
    plot.ImportOldRanges(r.F32(at), r.F32(at + 4), r.F32(at + 8), r.F32(at + 12));
}

class COldIsoReportConverter : public COldReportConverter {
public:
    explicit COldIsoReportConverter(CIsothermReportType* report)
        : COldReportConverter(report), m_iso(report) {}

    void ConvertLayout1(CStr&, const CLegacyRecord& record) override {
        using T = CIsothermReportType;
        m_iso->reportOutputs[T::kTabular] = 1;
        m_iso->reportOutputs[T::kLinearRelative] = record.U16(8464) != 0 ? 1 : 0;
        m_iso->reportOutputs[T::kLogRelative] = 0;
        m_iso->isothermBranches = {1, 1};
        qvx::CPlotData& plot = m_iso->plotOptions[0];
        plot.m_showFirst = plot.m_showSecond = 1;
        plot.m_xAuto = plot.m_yAuto = 1;
        plot.m_fifth = 0;
    }

    void ConvertLayout2(CStr&, const CLegacyRecord& block, const CStr&) override {
        using T = CIsothermReportType;
        m_iso->reportOutputs[T::kTabular] = OldIsoFlag(block, 36);
        m_iso->reportOutputs[T::kLinearRelative] = OldIsoFlag(block, 37);
        m_iso->reportOutputs[T::kLogRelative] = block.U8(47) == 0 ? 1 : 0;
        m_iso->reportOutputs[T::kLinearAbsolute] = 0;
        m_iso->reportOutputs[T::kLogAbsolute] = 0;
        m_iso->reportOutputs[T::kPressureComposition] = 0;
        m_iso->isothermBranches = {1, 0};
        OldIsoCurveStyle(m_iso->plotOptions[0], block.U8(64));
        // The old file had one pair of axes for its linear and its logarithmic plot.
        OldIsoRanges(m_iso->plotOptions[0], block, 48);
        OldIsoRanges(m_iso->plotOptions[1], block, 48);
        m_iso->plotOptions[0].m_fifth = 0;
    }

    void ConvertLayout3(CStr&, const CLegacyRecord& block, const CStr&) override {
        using T = CIsothermReportType;
        m_iso->reportOutputs[T::kTabular] = OldIsoFlag(block, 25);
        m_iso->reportOutputs[T::kLinearRelative] = OldIsoFlag(block, 26);
        for (int output :
             {T::kLogRelative, T::kLinearAbsolute, T::kLogAbsolute, T::kPressureComposition})
            m_iso->reportOutputs[static_cast<size_t>(output)] = 0;
        const uint8_t branches = block.U8(50);
        m_iso->isothermBranches[T::kAdsorptionBranch] = (branches == 0 || branches == 2) ? 1 : 0;
        m_iso->isothermBranches[T::kDesorptionBranch] = (branches == 1 || branches == 2) ? 1 : 0;
        OldIsoCurveStyle(m_iso->plotOptions[0], block.U8(51));
        OldIsoRanges(m_iso->plotOptions[0], block, 34);
        m_iso->plotOptions[0].m_fifth = 0;
    }

private:
    CIsothermReportType* m_iso;
};

}  // namespace

std::unique_ptr<COldReportConverter> CIsothermReportType::CreateOldConverter() {
    return std::make_unique<COldIsoReportConverter>(this);
}
