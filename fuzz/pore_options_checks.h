// What a read of the BJH, Dollimore-Heal and Horvath-Kawazoe options promises about the values
// it keeps, and a text of those values to compare a record with its own saved copy. Shared by
// the targets that read the options alone and inside a report-options file.
#pragma once

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "desktop/reporttypes/pore_size/bjh_report.h"
#include "desktop/reporttypes/pore_size/hk_report.h"
#include "fuzz_support.h"

namespace qvxfuzz {

// A relative range lies within 0-1, an absolute one within 0-1000 mmHg, low end first.
inline void CheckStoredRange(const CPressureRange& r) {
    const double top = r.IsAbsolute() ? 1000.0 : 1.0;
    Check(std::isfinite(r.GetLow()) && std::isfinite(r.GetHigh()) && r.GetLow() >= 0 &&
              r.GetLow() <= r.GetHigh() && r.GetHigh() <= top,
          "pore-size options keep a pressure range no reader takes");
}

// Every real in hexadecimal, so that two texts are equal only for the same values.
class CValueText {
public:
    CValueText& operator<<(double v) {
        char text[40];
        std::snprintf(text, sizeof text, "%a ", v);
        m_out << text;
        return *this;
    }
    CValueText& operator<<(unsigned v) {
        m_out << v << ' ';
        return *this;
    }
    CValueText& operator<<(const std::string& s) {
        m_out << '"' << s << "\" ";
        return *this;
    }
    CValueText& operator<<(const CPressureRange& r) {
        return *this << r.GetLow() << r.GetHigh() << unsigned{r.GetFlag()};
    }
    std::string Str() const { return m_out.str(); }

private:
    std::ostringstream m_out;
};

inline void AddPlot(CValueText& t, const qvx::CPlotData& p) {
    for (unsigned v : {unsigned{p.m_showFirst}, unsigned{p.m_showSecond}, unsigned{p.m_xAuto},
                       unsigned{p.m_yAuto}, unsigned{p.m_fifth}})
        t << v;
    t << p.m_xMin << p.m_yMin << p.m_xMax << p.m_yMax;
}

// The values of a BJH or Dollimore-Heal record, checked on the way.
inline std::string BjhValues(const CBJHBaseReportType& b) {
    CheckStoredRange(b.pressureRange);
    Check(b.cumulativeOrder <= 1, "BJH options keep a cumulative order other than 0 or 1");
    CValueText t;
    t << unsigned{b.thicknessCurve} << b.minDiameter << b.maxDiameter << b.poreFraction;
    for (uint16_t f : b.outputs) t << unsigned{f};
    t << unsigned{b.tabularIntervals} << unsigned{b.smooth} << unsigned{b.correction}
      << unsigned{b.cumulativeOrder};
    for (double d : b.fixedPoreSizes) t << d;
    for (const AdsData& a : b.adsorbates.Entries()) {
        Check(std::isfinite(a.m_value0) && std::isfinite(a.m_value1),
              "BJH options keep an adsorbate value that is no number");
        t << a.m_name.ToUtf8() << a.m_value0 << a.m_value1;
    }
    for (uint16_t c : b.columns) t << unsigned{c};
    for (const SBJHPlot& p : b.plots)
        for (double v : {double(p.showFirst), double(p.showSecond), double(p.overlaysFlag),
                         double(p.xAuto), double(p.yAuto), double(p.linearX), double(p.overlay),
                         double(p.plotType), p.xLow, p.xHigh, p.yLow, p.yHigh})
            t << v;
    return (t << b.pressureRange).Str();
}

inline void AddSet(CValueText& t, const SPhysParameter& p) {
    const qvx::SHKParamValues& v = p.values;
    t << p.mnemonic << v.diameterAngstrom << v.zeroEnergyDiameterAngstrom << v.densityPerCm2
      << v.polarizabilityCm3 << v.susceptibilityCm3;
}

// The values of a Horvath-Kawazoe record, checked on the way.
inline std::string HkValues(const CHKReportType& h) {
    CheckStoredRange(h.pressureRange);
    Check(std::isfinite(h.enteredIPValue) && h.enteredIPValue > 0,
          "Horvath-Kawazoe options keep an interaction parameter the reader refuses");
    CValueText t;
    for (uint16_t o : h.reportOutputs) t << unsigned{o};
    t << unsigned{h.enteredIP} << h.enteredIPValue << unsigned(h.poreGeometry)
      << unsigned{h.applyChenYang};
    const CHKPhysicalParams& p = h.physParams;
    t << p.adsorptiveName << unsigned{p.selectedAdsorbent};
    for (const auto* table : {&p.adsorbents, &p.adsorptives})
        for (const SPhysParameter& row : *table) AddSet(t, row);
    AddSet(t, p.adsorbentDefault);
    AddSet(t, p.adsorptiveDefault);
    for (uint16_t c : h.columns) t << unsigned{c};
    for (size_t k = 0; k < h.plotOptions.size(); ++k) {
        AddPlot(t, h.plotOptions[k]);
        t << unsigned{h.plotOverlay[k]} << unsigned{h.plotQuantity[k]};
    }
    return (t << h.pressureRange << unsigned{h.smoothDerivative}).Str();
}

// The values of any of these report types, or empty for another type.
inline std::string PoreOptionValues(const CReportTypeBase& type) {
    if (const auto* b = dynamic_cast<const CBJHBaseReportType*>(&type)) return BjhValues(*b);
    if (const auto* h = dynamic_cast<const CHKReportType*>(&type)) return HkValues(*h);
    return std::string();
}

}  // namespace qvxfuzz
