// The Dubinin report's options taken from the report settings of "SM" files of earlier programs
// (the second old layout; the others carry no Dubinin settings). Members the old block does not
// name keep what they held.
#include <cmath>

#include "desktop/reporttypes/pore_size/dubinin_report.h"
#include "desktop/reporttypes/pore_size/psd_options.h"
#include "desktop/sample/legacy_record.h"

namespace {

// One-byte switches of the old block were signed: widened with their sign.
uint16_t OldDubFlag(const CLegacyRecord& r, size_t at) {
    return static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(r.U8(at))));
}

class COldDubininReportConverter : public COldReportConverter {
public:
    explicit COldDubininReportConverter(CDubininReportType* report)
        : COldReportConverter(report), m_dub(report) {}

    void ConvertLayout1(CStr&, const CLegacyRecord&) override {}
    void ConvertLayout3(CStr&, const CLegacyRecord&, const CStr&) override {}

    void ConvertLayout2(CStr&, const CLegacyRecord& b, const CStr& adsorptive) override {
        m_dub->Reports[DUB_SUMMARY] = OldDubFlag(b, 43);
        // The old block kept the inverse of the affinity coefficient, in single precision.
        const float inverse = 1.0f / b.F32(232);
        SetAffinity(adsorptive.ToUtf8(), std::isfinite(inverse) ? inverse : 0.0);
        const uint8_t method = b.U8(236);
        m_dub->Flags[DUB_ASTAKHOV] = (method == 0 || method == 2) ? 1 : 0;
        m_dub->Flags[DUB_RADUSHKEVICH] = (method == 1 || method == 2) ? 1 : 0;
        m_dub->Flags[DUB_OPTIMISE_EXPONENT] = OldDubFlag(b, 237);
        // A damaged exponent keeps the one the options had, as a damaged stored record does.
        const double exponent = b.F32(238);
        if (std::isfinite(exponent) && exponent > 0 && exponent <= 10)
            m_dub->Doubles[DUB_EXPONENT] = exponent;
        m_dub->Reports[DUB_TABULAR] = OldDubFlag(b, 242);
        for (size_t c = 0; c < CDUBColumnArray::kCount; ++c) {
            const uint16_t code = OldDubFlag(b, 243 + c);
            m_dub->Columns.codes[c] = code <= 10 ? code : 0;
        }
        m_dub->Reports[DUB_ISO_PLOT] = OldDubFlag(b, 249);
        m_dub->Reports[DUB_PORE_DIST_PLOT] = OldDubFlag(b, 269);
        // The distribution plot's old options begin at its switch.
        if (b.Size() > 269)
            m_dub->PoreDistPlot.ImportOldPlotOptions(b.Bytes().data() + 269, b.Size() - 269);
    }

private:
    // The entry of the adsorptive is replaced, or the first free one taken; a full table is
    // left as it is.
    void SetAffinity(const std::string& name, double value) {
        if (name.empty()) return;
        m_dub->AdsParams.SetEntry(CStr::FromUtf8(name), value, 0);
    }

    CDubininReportType* m_dub;
};

}  // namespace

std::unique_ptr<COldReportConverter> CDubininReportType::CreateOldConverter() {
    return std::make_unique<COldDubininReportConverter>(this);
}
