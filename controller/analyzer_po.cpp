// Stand-alone saturation-pressure measurements: in the Po tube, or in the sample tube by raising
// the pressure until the adsorptive condenses over the sample.
#include <cmath>

#include "controller/analyzer.h"
#include "controller/analyzer_steps.h"
#include "controller/date_and_time.h"
#include "controller/message.h"

using namespace CComManualTypes;

namespace {
using NAnalyzerSteps::Seconds;
using NAnalyzerSteps::SecondsText;
// The time of day of the diagnostic trace lines.
std::string TimeOfDay() {
    return CTime().GetValueString(true, true);
}
// The sample transducer reads up to 1,000 mmHg: a bath whose Po lies above it cannot be measured.
constexpr double kPoSearchTopMmHg = 1000.0;
// Two settled pressures this close are the pressure over the condensate.
constexpr double kPoSettledAgreeMmHg = 1.0;
// Each round of the search settles at least a little higher or agrees; a pressure that keeps
// wandering without either ends the search.
constexpr int kPoSearchRounds = 100;
}  // namespace

// Lets the pressure over the sample settle with the servo off: one reading every ten seconds
// until its smoothed fall is slower than 0.01 % a reading. False on a cancel, a reservoir error
// or the equilibration limit.
bool CAnalyzer::SettleSampleTubePo(double& settled) {
    CTimeTimer limitWatch;
    CNumSmoothSG smoother(11);
    for (int m = 0;;) {
        ++m;
        while (m % 50 != 0) {
            ShowEquilibration(smoother, Text(3422) + SecondsText(Seconds(m)), true, false);
            SetSharedOperationStatus(3422, ISeconds(Seconds(m)));
            if (!Wait(0.2)) return false;
            ++m;
        }
        if (!CheckReservoirs(false, false, nullptr)) return false;
        const double p = GetSamplePressure(false).Value();
        smoother.AddPoint(p);
        if (EquilibrationLimitPassed(limitWatch)) return false;
        if (!smoother.IsInitialized()) {
            DiagnosticPrint(" %-9s pressure =%9.5f\n", TimeOfDay().c_str(), p);
            continue;
        }
        double s = smoother.Smooth();
        if (std::fabs(s) < 1e-6) s = 1e-6;
        const double rate = 100.0 * smoother.Deriv1() / s;
        DiagnosticPrint("pressure =%9.5f psm=%e pch=%e\n", p, -smoother.Deriv1(), -rate);
        if (rate > -0.01) {
            settled = p;
            return true;
        }
    }
}

void CAnalyzer::MeasurePoInPoTube() {
    m_cRunStatus.SetOperation(Operation::kPoTube);
    m_cRunStatus.SetAnalysisStage(1);
    ResetPercentComplete(4);
    IncrementPercentComplete();
    m_cRunStatus.Selections()[CTransducerSelections::ePo] = true;
    if (!Evacuate(2000.0, 60, false, false, true, true)) return;
    IncrementPercentComplete();
    if (!MatchAndFillPo()) return;
    m_pControl->SetElevator(eElevatorRaise);
    if (!FillReservoirs(eGasAdsorptive)) return;
    if (!WaitForElevatorUp()) return;
    IncrementPercentComplete();
    m_cRunStatus.SetAnalysisStage(2);
    ResetPercentComplete(2);
    IncrementPercentComplete();
    (void)ChargePo();
}

void CAnalyzer::MeasurePoInSampleTube() {
    m_cRunStatus.SetOperation(Operation::kPoSampleTube);
    m_cRunStatus.SetAnalysisStage(1);
    ResetPercentComplete(4);
    IncrementPercentComplete();
    m_cRunStatus.Selections()[CTransducerSelections::eSample] = true;
    m_cRunStatus.Selections()[CTransducerSelections::eQuantity] = true;
    // In diagnostic mode every phase is stamped with the time of day.
    auto phase = [] { DiagnosticPrint("t=%-9s\n", TimeOfDay().c_str()); };
    phase();
    if (!Evacuate(2000.0, 60, false, false, true, false)) return;
    IncrementPercentComplete();
    phase();
    if (!FillReservoirs(eGasAdsorptive)) return;
    phase();

    // Pre-dose towards 900 mmHg; not reaching 880 within 30 s is no failure.
    m_pControl->SetServo(true, eServoDirection0, 900.0, false);
    if (!Wait(3415, ISeconds(5))) return;
    const DPressure preDose(900.0, -99.9, 1000.0);
    for (int i = 1; i < 150; ++i) {
        ShowReadings(Text(3414) + preDose.GetValueString(true, true, -1));
        SetSharedOperationStatus(3414, 900.0f, -1.0f, -1.0f, -1.0f);
        if (GetSamplePressure(false).Value() >= 880.0) break;
        if (!Wait(0.2)) return;
    }
    IncrementPercentComplete();
    phase();
    m_pControl->SetServo(false, eServoDirection0, 0.0, false);
    m_pControl->SetElevator(eElevatorRaise);
    if (!WaitForElevatorUp()) return;
    IncrementPercentComplete();
    m_cRunStatus.SetAnalysisStage(2);
    ResetPercentComplete(3);
    phase();

    const double po = m_cData.SampleInformation().dPoMmHg;
    m_pControl->SetServo(true, eServoDirection0, 0.95 * po, false);
    if (!Wait(3420, ISeconds(60))) return;
    IncrementPercentComplete();
    m_pControl->SetServo(false, eServoDirection0, 0.0, false);
    m_pControl->SetBalanceServoEnabled(false);
    phase();

    // Raise the target 10 mmHg at a time until the quantity taken up jumps, then let the pressure
    // settle. A jump does not prove condensation: a sample still taking up gas after the approach
    // jumps as well, and its pressure settles a little below the target, wherever that was. Only
    // condensing adsorptive holds its pressure: so the search goes on from just above each
    // settled pressure until two settled pressures agree. It may start anywhere below the bath's
    // Po (the Po known may be far off), and ends at the top of the transducer's range.
    const double startPressure = GetSamplePressure(false).Value();
    double t = po + 10.0 <= kPoSearchTopMmHg ? po + 10.0 : startPressure + 10.0;
    double previous = -1.0;  // the last settled pressure; none yet
    double settled = 0.0;
    for (int round = 0;; ++round) {
        if (round >= kPoSearchRounds) {
            ShowError(4011, eLogPoFillTimeout);
            return;
        }
        CTimeTimer limitWatch;
        double last = 0.0;  // the last quantity read, for the trace
        while (true) {
            if (t > kPoSearchTopMmHg + 10.0) {
                // No condensation up to the top of the range: there is no Po to store.
                ShowError(4011, eLogPoFillTimeout);
                return;
            }
            DiagnosticPrint(" %-9s tgt press=%9.5f\n", TimeOfDay().c_str(), t);
            CNumSmoothSG smoother(11);
            m_pControl->SetServo(true, eServoDirection0, t, false);
            if (!Wait(3415, ISeconds(15))) return;
            for (int k = 1; !smoother.IsInitialized(); ++k) {
                ShowEquilibration(smoother, Text(3422) + SecondsText(Seconds(k)), true, false);
                SetSharedOperationStatus(3422, ISeconds(Seconds(k)));
                if (!Wait(0.2)) return;
                if (k % 5 == 0) {
                    if (!CheckReservoirs(false, false, nullptr)) return;
                    last = GetQuantityAdsorbed(false).Value();
                    smoother.AddPoint(last);
                    DiagnosticPrint(" %-9s vol. ads =%9.5f\n", TimeOfDay().c_str(), last);
                }
            }
            const double d = smoother.Deriv1();
            DiagnosticPrint(" %-9s vol. ads =%9.5f  vch=%e\n", TimeOfDay().c_str(), last, d);
            t += 10.0;
            if (d >= 0.06) break;
            if (EquilibrationLimitPassed(limitWatch)) return;
        }
        if (round == 0) IncrementPercentComplete();
        phase();
        m_pControl->SetServo(false, eServoDirection0, t, false);
        if (!SettleSampleTubePo(settled)) return;
        DiagnosticPrint(" %-9s settled =%9.5f\n", TimeOfDay().c_str(), settled);
        if (previous >= 0.0 && std::fabs(settled - previous) <= kPoSettledAgreeMmHg) break;
        previous = settled;
        t = settled + 10.0;
    }
    IncrementPercentComplete();
    phase();
    StorePo(GetSamplePressure(false));
}

void CAnalyzer::StartFrontEndPoMeasurement(const CComOperTypes::SPoOptions& options) {
    RunCatchingRangeErrors([&] {
        if (options.ulPoTube != 0) {
            MeasurePoInPoTube();
        } else {
            MeasurePoInSampleTube();
        }
    });
    Terminate(true);
}
