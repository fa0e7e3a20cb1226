#include "desktop/spc/surface_area_values.h"

#include <cmath>

#include "desktop/report/gas_ads_data.h"
#include "desktop/reporttypes/isotherm/dft_report.h"
#include "desktop/reporttypes/surface_area/alpha_s_report.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/langmuir_report.h"
#include "desktop/reporttypes/surface_area/mp_report.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "desktop/reporttypes/surface_area/t_plot_report.h"
#include "desktop/sample/sample_information.h"
#include "desktop/spc/spc_data.h"

namespace {

template <class T>
T* Report(SSPCReportSet& reports, uint16_t code) {
    return dynamic_cast<T*>(reports.Find(code));
}

// The BET page's verdict on the sample's fit (see CBETReportType::AreaRefusal): 0 when it shows
// the area, else the text it shows instead. A report that did not calculate shows nothing.
unsigned BetRefusal(SSPCReportSet& r, const CBETReportType& bet) {
    if (!bet.IsCalculated() || !bet.GetResult(0).Succeeded()) return EBETText::kTxtNoResults;
    const GAD* first = r.dataSets ? r.dataSets->GetAt(0) : nullptr;
    return bet.AreaRefusal(first ? first->m_crossSectionNm2 : bet.GetResult(0).m_crossSectionNm2);
}

// The BET report where its page shows the area, else null: a refused fit lends its area to no
// other variable.
CBETReportType* ShownBet(SSPCReportSet& r) {
    auto* bet = Report<CBETReportType>(r, kCodeBet);
    return bet && BetRefusal(r, *bet) == 0 ? bet : nullptr;
}

bool TakeSummary(SSPCReportSet& r, int16_t code, double& value) {
    auto* summary = Report<CSummaryReportType>(r, kCodeSummary);
    const GAD* first = r.dataSets ? r.dataSets->GetAt(0) : nullptr;
    if (!summary || !first) return false;
    switch (code) {
        case 107:
            if (!summary->CalcSinglePointSurfaceArea(*first)) return false;
            value = summary->spSurfaceAreaValue;
            return true;
        case 114:
        case 115:
            if (!r.poreVolumesDone) {
                summary->CalcTotalPoreVolumes(*r.dataSets);
                r.poreVolumesDone = true;
            }
            value =
                code == 114 ? summary->adsTotalPoreVolumeValue : summary->desTotalPoreVolumeValue;
            return value > 0;
        case 153:
        case 154: {
            if (!r.poreWidthDone) {
                // The width is 4V/A with the BET area where the BET page shows it, else with the
                // single-point area where the summary shows one, as on the summary's page; the
                // BET report is computed here when no variable asked for it.
                auto* bet = Report<CBETReportType>(r, kCodeBet);
                if (bet && !r.IsMarked(kCodeBet))
                    CSummaryReportType::RunReportCalculation(bet, *r.dataSets);
                if (summary->spSurfaceArea != 0)
                    summary->CalcSinglePointSurfaceArea(*first);
                else
                    summary->spSurfaceAreaValid = false;
                summary->adsAverageWidthValid = summary->desAverageWidthValid = false;
                summary->CalcAveragePoreWidths(*r.dataSets, ShownBet(r));
                r.poreWidthDone = true;
            }
            const bool valid =
                code == 153 ? summary->adsAverageWidthValid : summary->desAverageWidthValid;
            value = code == 153 ? summary->adsAverageWidthValue : summary->desAverageWidthValue;
            return valid && value > 0;
        }
        case 146: {
            // The size is made from the BET area: none where the BET page refuses the fit.
            auto* bet = ShownBet(r);
            if (!bet || !r.info) return false;
            value = CSummaryReportType::CalcNanoparticleSize(r.info->GetSampleDensityGPerCm3(),
                                                             bet->GetSurfaceArea());
            return value > 0;
        }
        default:
            return false;
    }
}

bool TakeBet(SSPCReportSet& r, int16_t code, double& value) {
    auto* bet = Report<CBETReportType>(r, kCodeBet);
    if (!bet) return false;
    const qvx::CNumBETCalculation& result = bet->GetResult(0);
    if (!result.Succeeded()) return false;
    // The page shows no result of a fit it refuses (a negative BET constant, too few points),
    // and no area without the adsorptive's cross-section, though the constant and the monolayer
    // then stand.
    const unsigned refusal = BetRefusal(r, *bet);
    if (refusal != 0 && (code == 108 || refusal != EBETText::kTxtNoCrossSection)) return false;
    switch (code) {
        case 108:
            value = result.m_surfaceAreaM2PerG;
            return true;
        case 119:
            value = result.m_cB;
            return true;
        case 120:
            value = result.m_qmCm3PerG;
            return true;
        case 121:
            value = result.m_correlation;
            return true;
        default:
            return false;
    }
}

bool TakeLangmuir(SSPCReportSet& r, int16_t code, double& value) {
    auto* langmuir = Report<CLangmuirReportType>(r, 104);
    if (!langmuir || !langmuir->result.Succeeded()) return false;
    switch (code) {
        case 109:
            value = langmuir->GetSurfaceArea();
            return true;
        case 122:
            value = langmuir->result.m_b;
            return true;
        case 123:
            value = langmuir->result.m_qmCm3PerG;
            return true;
        case 124:
            value = langmuir->result.m_correlation;
            return true;
        default:
            return false;
    }
}

bool TakeTPlot(SSPCReportSet& r, int16_t code, double& value) {
    auto* tplot = Report<CTPlotReportType>(r, CTPlotReportType::kCode);
    if (!tplot || !tplot->HasUsableLine(0)) return false;
    // The micropore area and volume are missing where the t-plot page refuses them (no total
    // surface area, a negative intercept); the external area always stands.
    if ((code == 110 && tplot->MicroporeAreaRefusal()) ||
        (code == 116 && tplot->MicroporeVolumeRefusal()))
        return false;
    switch (code) {
        case 110:
            value = tplot->GetMicroporeArea();
            return true;
        case 111:
            value = tplot->GetExternalSurfaceArea();
            return true;
        case 116:
            value = tplot->GetMicroporeVolume();
            return true;
        default:
            return false;
    }
}

bool TakeAlphaS(SSPCReportSet& r, int16_t code, double& value) {
    auto* alphaS = Report<CAlphaSReportType>(r, CAlphaSReportType::kCode);
    if (!alphaS || !alphaS->HasUsableLine()) return false;
    if (code != 136 && code != 137) return false;
    value = code == 136 ? alphaS->GetLinearFit().m_slope : alphaS->GetLinearFit().m_intercept;
    return true;
}

bool TakeMp(SSPCReportSet& r, int16_t code, double& value) {
    auto* mp = Report<CMPMethodReportType>(r, CMPMethodReportType::kCode);
    // A table the MP pages refuse (too few intervals, the method does not apply) gives no value.
    if (!mp || !mp->HasTable(0) || mp->Refusal()) return false;
    switch (code) {
        case 131:
            value = mp->GetSurfaceArea();
            return true;
        case 132:
            value = mp->GetPoreVolume();
            return true;
        case 133:
            value = mp->GetMeanHydraulicRadius();
            return true;
        default:
            return false;
    }
}

// The three DFT reports give their totals of the sample's fit; a fit that failed gives none.
bool TakeDft(SSPCReportSet& r, uint16_t reportCode, int16_t code, double& value) {
    auto* dft = Report<CDFTReportType>(r, reportCode);
    if (!dft || dft->GetCalcCount() == 0 || dft->GetCalc(0)->m_error != qvx::CDFTCalc::eNoError)
        return false;
    const bool area = code == 138 || code == 140 || code == 155;
    const bool volume = code == 139 || code == 156;
    if (area) value = dft->GetTotalSurfaceArea();
    if (volume) value = dft->GetTotalPoreVolume();
    return (area || volume) && std::isfinite(value);
}

}  // namespace

bool TakeSurfaceAreaValue(SSPCReportSet& reports, uint16_t reportCode, int16_t code,
                          double& value) {
    switch (reportCode) {
        case kCodeSummary:
            return TakeSummary(reports, code, value);
        case kCodeBet:
            return TakeBet(reports, code, value);
        case 104:
            return TakeLangmuir(reports, code, value);
        case CTPlotReportType::kCode:
            return TakeTPlot(reports, code, value);
        case CAlphaSReportType::kCode:
            return TakeAlphaS(reports, code, value);
        case CMPMethodReportType::kCode:
            return TakeMp(reports, code, value);
        case CDFTPoreSizeReportType::kCode:
        case CDFTSurfaceEnergyReportType::kCode:
        case CDFTDualModelReportType::kCode:
            return TakeDft(reports, reportCode, code, value);
        default:
            return false;
    }
}

void RegisterSurfaceAreaSPCValueTakers() {
    RegisterSPCValueTaker(kCodeSummary, &TakeSummary);
    RegisterSPCValueTaker(CMPMethodReportType::kCode, &TakeMp);
    for (const uint16_t reportCode :
         {CDFTPoreSizeReportType::kCode, CDFTSurfaceEnergyReportType::kCode,
          CDFTDualModelReportType::kCode})
        RegisterSPCValueTaker(reportCode,
                              [reportCode](SSPCReportSet& reports, int16_t code, double& value) {
                                  return TakeDft(reports, reportCode, code, value);
                              });
    RegisterSPCValueTaker(kCodeBet, &TakeBet);
    RegisterSPCValueTaker(104, &TakeLangmuir);
    RegisterSPCValueTaker(CTPlotReportType::kCode, &TakeTPlot);
    RegisterSPCValueTaker(CAlphaSReportType::kCode, &TakeAlphaS);
}
