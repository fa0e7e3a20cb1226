// The analysis run: free space, evacuation, Po, and the adsorption and desorption branches, each
// point published in the shared analysis data and saved as it is measured.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "controller/am_control.h"
#include "controller/analyzer.h"
#include "controller/analyzer_steps.h"
#include "controller/message.h"

using namespace CComManualTypes;

namespace {
using NAnalyzerSteps::Seconds;
using NAnalyzerSteps::SecondsText;
// Offsets in the operation state and the analysis data.
constexpr size_t kStateFirstCounter = 12, kStateAdsCounter = 14, kStateThirdCounter = 16;
// The sample's mass (f32), in a field the record leaves free: a desktop that watches a run it did
// not start knows no mass to give the quantity adsorbed of the last point per gram.
constexpr size_t kStateSampleMass = 20;
constexpr size_t kStateFreeSpaceKnown = 28, kStateStarted = 56, kStateCollected = 64,
                 kStatePlanned = 66, kStateLastPoint = 72, kStateLastP = 76, kStateLastRel = 80,
                 kStateLastQ = 84, kStatePoKnown = 88, kStatePo = 92, kStatePoMinutes = 96;
constexpr size_t kDataPo = 0, kDataPoMinutes = 4, kDataCount = 8, kDataDesCount = 10, kDataP = 12,
                 kDataQ = 8012, kDataMinutes = 16012, kDataFlags = 20012, kDataPoi = 24012;
constexpr size_t kMaxAnalysisPoints = 2000;
}  // namespace

void CAnalyzer::Analyze() {
    m_cStopwatch.Reset();
    m_iRunCutOff = 0;
    m_ulPoChargeMs = 0;
    m_cData.SetStartOfAnalysis(GetSerialNumber());
    SaveData(true);
    PrintHTMLReport(true, nullptr, "");
    if (m_pShared) m_pShared->ClearOperationState();
    m_cData.SetStartOfAnalysis(GetSerialNumber());
    m_cRunStatus.SetOperation(Operation::kAnalyze);
    m_cRunStatus.SetAnalysisStage(1);
    const bool poDuring = m_cData.SampleInformation().ePoChoice == Choice::kPoDuringAnalysis;
    m_cRunStatus.Selections()[CTransducerSelections::eSample] = true;
    if (HasPoTube() && poDuring) m_cRunStatus.Selections()[CTransducerSelections::ePo] = true;
    m_cRunStatus.Selections()[CTransducerSelections::eQuantity] = true;
    RunCatchingRangeErrors([this] { RunAnalysis(); });
    m_dPoTube = poDuring && m_cData.NumberOfPoints() > 0 ? m_cData.Po(-1) : 0.0;
    Terminate(true);
}

void CAnalyzer::RunCatchingRangeErrors(const std::function<void()>& measurement) {
    try {
        measurement();
    } catch (const CTransducerRangeError& e) {
        CMessageQueue::Instance().Add(CMessageQueue::eErrors, e);
        if (m_pConsole) {
            m_pConsole->SetMessageAndWait(e, 5.0);
            m_pConsole->Beep(1);
        }
        ShowError(static_cast<ELogMessage>(e.LogMessage()));
    }
}

void CAnalyzer::RunAnalysis() {
    const SRunSetup& g = SRunSetup::Current();
    const SSampleInformation s = m_cData.SampleInformation();
    if (g.ePoChoice == Choice::kPoPreviouslyMeasured || g.ePoChoice == Choice::kPoEntered) {
        PutState<uint32_t>(kStatePoKnown, 1);
        PutState<float>(kStatePo, static_cast<float>(s.dPoMmHg));
    }
    PutState<float>(kStateSampleMass, static_cast<float>(s.dMassG));
    PutState<uint32_t>(kStateStarted, 1);
    PutState<uint16_t>(kStateCollected, 0);
    PutState<uint16_t>(kStatePlanned,
                       static_cast<uint16_t>(g.adAdsorption.size() + g.adDesorption.size()));
    ResetPercentComplete(NumberOfPreliminaryAnalysisSteps());
    IncrementPercentComplete();
    if (!FreeSpace()) return;
    const bool poDuring = s.ePoChoice == Choice::kPoDuringAnalysis;
    if (!Evacuate(s.dEvacuationRateMmHgPerMin, g.iEvacuationTimeS, false, false, true,
                  HasPoTube() && poDuring))
        return;
    IncrementPercentComplete();
    if (poDuring && !MatchAndFillPo()) return;
    m_pControl->SetElevator(eElevatorRaise);
    if (!FillReservoirs(eGasAdsorptive)) return;
    if (!WaitForElevatorUp()) return;
    IncrementPercentComplete();
    if (poDuring && !ChargePo()) return;
    if (!CollectAdsorptionData()) return;
    if (!g.adDesorption.empty()) (void)CollectDesorptionData();
}

int CAnalyzer::NumberOfPreliminaryAnalysisSteps() const {
    int n = SRunSetup::Current().eFreeSpace == Choice::kFreeSpaceMeasure ? 7 : 3;
    if (m_cData.SampleInformation().ePoChoice == Choice::kPoDuringAnalysis) n += 2;
    return n;
}

bool CAnalyzer::SettlingEnds(double q, const TCircularBuffer<double, 11>& ring, int added) {
    if (added < 11) {
        DiagnosticPrint("%9.5f\n", q);
        return false;
    }
    double mean = 0.0;
    for (int i = 0; i < 11; ++i) mean += ring[i];
    mean /= 11.0;
    const double spread = TStandardDeviationFunctor<11>(mean)(ring);
    DiagnosticPrint("%9.5f av=%e dv=%e\n", q, mean, spread);
    return spread <= 0.0011;
}

bool CAnalyzer::IsPressureStable(int n) {
    const bool on = m_pControl->GetServoOn();
    const EServoDirection dir = m_pControl->GetServoDirection();
    const double target = m_pControl->GetServoTarget();
    m_pControl->SetServo(false, eServoDirection1, 0.0, false);
    const double p0 = GetSamplePressure(false).Value();
    const int perPass = 5 * (n > 0 ? n : 1);
    int k = 0;
    for (int pass = 0; pass < 10; ++pass) {
        for (int i = 1; i % perPass != 0; ++i) {
            ShowEquilibration("R=", "", true, false);
            if (!Wait(0.2)) return false;
            ++k;
            if (i % 5 == 0 && !CheckReservoirs(false, true, nullptr)) return false;
            SetSharedOperationStatus(3422, ISeconds(Seconds(k)));
        }
        const double p1 = GetSamplePressure(false).Value();
        DiagnosticPrint("%9.5f %9.5f\n", p1, p0);
        // Only a rise ends the check. From a start at or below zero the same 0.2 % is taken of
        // the start's size, so that any rise from 0 counts and a reading below zero that climbs
        // is not taken for a steady one (a ratio there would flag a fall instead).
        const bool rose = p0 > 0.0 ? p1 / p0 > 1.002 : p1 - p0 > 0.002 * -p0;
        if (rose) {
            m_pControl->SetServo(on, dir, target, false);
            return false;
        }
    }
    m_pControl->SetServo(on, dir, target, false);
    return true;
}

bool CAnalyzer::FreeSpace() {
    const SRunSetup& g = SRunSetup::Current();
    switch (g.eFreeSpace) {
        case Choice::kFreeSpaceNone:
            return true;
        case Choice::kFreeSpacePrevious: {
            uint16_t minutes = 0;
            float f = static_cast<float>(m_cData.FreeSpace());
            if (m_pShared) {
                std::memcpy(m_pShared->abFreespace, &minutes, 2);
                std::memcpy(m_pShared->abFreespace + 4, &f, 4);
            }
            PutState<uint32_t>(kStateFreeSpaceKnown, 1);
            return true;
        }
        case Choice::kFreeSpaceMeasure:
            return MeasureFreeSpace();
        case Choice::kFreeSpaceCalculate:
            m_cData.ApplyFreeSpaceAdjustment(g.dVolumeCorrection,
                                             m_cData.SampleInformation().dMassG, g.dDensity);
            return true;
        default:
            return false;
    }
}

bool CAnalyzer::MeasureFreeSpace() {
    CTimeTimer limitWatch;  // each settling loop below is limited from its own start
    const SRunSetup& g = SRunSetup::Current();
    m_cRunStatus.SetTask(CRunStatus::eFreeSpace);
    if (!Evacuate(m_cData.SampleInformation().dEvacuationRateMmHgPerMin, g.iEvacuationTimeS, false,
                  false, true, false))
        return false;
    IncrementPercentComplete();
    m_pControl->SetElevator(eElevatorRaise);
    if (!FillReservoirs(eGasHelium)) return false;
    if (!WaitForElevatorUp()) return false;
    IncrementPercentComplete();
    // Settling of the quantity reading: a value every 20 ticks until eleven agree.
    limitWatch.Reset();
    TCircularBuffer<double, 11> ring(0.0);
    int added = 0;
    for (int s = 1, sample = 1;; ++s) {
        ShowEquilibration("R=", "", true, false);
        if (s % 5 == 0) SetSharedOperationStatus(3422, ISeconds(Seconds(s)));
        if (!Wait(0.2)) return false;
        if (++sample == 20) {
            sample = 1;
            const double q = m_pControl->GetQuantityAdsorbed(nullptr, nullptr, false);
            ring.AddPoint(q);
            if (SettlingEnds(q, ring, ++added)) break;
        }
        if (EquilibrationLimitPassed(limitWatch)) return false;
    }
    m_pControl->ZeroTransducers({false, false, false, true}, false);
    IncrementPercentComplete();
    if (!DoseAndEquilibrate(DPressure(760.0, -99.9, 1000.0), ISeconds(4))) return false;
    IncrementPercentComplete();
    const double p = GetSamplePressure(true).Value();
    const double q =
        m_cQads.Correct(GetQuantityAdsorbed(true).Value(), GetPortDifferentialPressure().Value());
    m_cData.SetFreeSpace(p != 0.0 ? q / p : 0.0);
    // Minutes since the start of the data set, from the analysis stopwatch: a clock set back or
    // forward during the run does not change them.
    uint16_t minutes = ElapsedMinutes();
    float f = static_cast<float>(m_cData.FreeSpace());
    if (m_pShared) {
        std::memcpy(m_pShared->abFreespace, &minutes, 2);
        std::memcpy(m_pShared->abFreespace + 4, &f, 4);
    }
    PutState<uint32_t>(kStateFreeSpaceKnown, 1);
    SaveData(false);
    PrintHTMLReport(false, nullptr, "");
    return true;
}

double CAnalyzer::GetAdjustedQuantityAdsorbed(double pressure) {
    double q = GetQuantityAdsorbed(true).Value();
    if (SRunSetup::Current().eFreeSpace != Choice::kFreeSpaceNone)
        q -= m_cData.GetFreeSpaceAdjustment(pressure, 0.0);
    if (m_cData.SampleInformation().eAnalysisMode == Choice::kModeScan) return q;
    return m_cQads.Correct(q, GetPortDifferentialPressure().Value());
}

void CAnalyzer::PublishPoint(size_t i, const SDataPoint& p, uint16_t minutes, bool desorption) {
    if (i >= kMaxAnalysisPoints) return;
    const float P = static_cast<float>(p.dPressureMmHg);
    const float Q = static_cast<float>(p.dQuantityCm3Stp);
    const float Po = static_cast<float>(p.dPoMmHg);
    PutData<float>(kDataP + 4 * i, P);
    PutData<float>(kDataQ + 4 * i, Q);
    PutData<uint16_t>(kDataMinutes + 2 * i, minutes);
    PutData<uint16_t>(kDataFlags + 2 * i, static_cast<uint16_t>(p.ulAssignment));
    PutData<float>(kDataPoi + 4 * i, Po);
    PutData<float>(kDataPo, Po);
    PutData<uint16_t>(kDataPoMinutes, minutes);
    const uint16_t n = static_cast<uint16_t>(i + 1);
    if (desorption) {
        uint16_t d = 0;
        if (m_pShared) std::memcpy(&d, m_pShared->abAnalysisData + kDataDesCount, 2);
        PutData<uint16_t>(kDataDesCount, static_cast<uint16_t>(d + 1));
    } else {
        PutState<uint16_t>(kStateAdsCounter, n);
    }
    PutState<uint16_t>(kStateFirstCounter, n);
    PutState<uint16_t>(kStateThirdCounter, n);
    PutState<uint16_t>(kStateCollected, n);
    PutState<uint32_t>(kStateLastPoint, 1);
    PutState<float>(kStateLastP, P);
    PutState<float>(kStateLastRel, Po != 0.0f ? P / Po : 0.0f);
    PutState<float>(kStateLastQ, Q);
    PutState<uint16_t>(kStatePoMinutes, minutes);
    PutState<uint32_t>(kStatePoKnown, 1);
    PutState<float>(kStatePo, Po);
    // The count last: a reader that sees it grow finds the point's fields already there.
    PutData<uint16_t>(kDataCount, n);
}

bool CAnalyzer::CollectAdsorptionData() {
    CTimeTimer limitWatch;  // each settling loop below is limited from its own start
    const SRunSetup& g = SRunSetup::Current();
    m_cRunStatus.SetTask(CRunStatus::eAdsorption);
    m_cRunStatus.SetAnalysisStage(2);
    const int planned = static_cast<int>(g.adAdsorption.size() + g.adDesorption.size());
    ResetPercentComplete(planned);
    const SSampleInformation s0 = m_cData.SampleInformation();
    const bool scan = s0.eAnalysisMode == Choice::kModeScan;
    double step = 0.0;
    if (scan && !g.adAdsorption.empty()) {
        double T = s0.iScanTimeMin * 60.0 - 0.8 * static_cast<double>(g.adAdsorption.size());
        // A zero or negative budget would make the ramp step infinite.
        if (T < 1.0) T = 1.0;
        step = g.adAdsorption.back() * s0.dPoMmHg / T;
    }
    TCircularBuffer<double, 11> ring(0.0);
    int added = 0;
    limitWatch.Reset();
    for (int c = 1;; ++c) {
        if (c % 20 != 0) {
            ShowReadings(Text(3422) + SecondsText(Seconds(c)));
            SetSharedOperationStatus(3422, ISeconds(Seconds(c)));
            if (!Wait(0.2)) return false;
            if (c % 5 == 0 && !CheckReservoirs(false, false, nullptr)) return false;
        } else {
            const double q = GetQuantityAdsorbed(false).Value();
            ring.AddPoint(q);
            if (SettlingEnds(q, ring, ++added)) break;
        }
        if (EquilibrationLimitPassed(limitWatch)) return false;
    }
    m_pControl->ZeroTransducers({false, false, false, true}, false);
    PutData<uint16_t>(kDataCount, 0);
    PutData<uint16_t>(kDataDesCount, 0);
    // Until the first point the record's Po is the analysis's own, not the last run's.
    PutData<float>(kDataPo, static_cast<float>(s0.dPoMmHg));
    PutState<uint16_t>(kStatePlanned, static_cast<uint16_t>(planned));

    const bool poDuring = s0.ePoChoice == Choice::kPoDuringAnalysis;
    for (size_t i = 0; i < g.adAdsorption.size(); ++i) {
        const double t = g.adAdsorption[i];
        const SSampleInformation s = m_cData.SampleInformation();
        // The Po measured with the previous target's point; when targets were passed over
        // without a point, the last point's.
        const int points = static_cast<int>(m_cData.NumberOfPoints());
        const double poTarget = poDuring && points > 0
                                    ? m_cData.Po(std::min(static_cast<int>(i) - 1, points - 1))
                                    : s.dPoMmHg;
        const DPressure target(t * poTarget, -99.9, 1000.0);
        if (t == 1.0) {
            if (!SaturateSample()) return false;
        } else if (scan) {
            if (!Scan(target, step)) return false;
        } else if (!DoseAndEquilibrate(target, ISeconds(g.iEquilibrationTimeS))) {
            return false;
        }
        if (i == 0 && poDuring) {
            // The freshly charged Po tube settles for four minutes before its reading counts.
            const uint32_t since = m_cStopwatch.Elapsed().Msec() - m_ulPoChargeMs;
            int n = since >= 240000u ? 0 : static_cast<int>((240000u - since) / 200u);
            for (; n > 0; --n) {
                ShowReadings(Text(3403) + SecondsText(n / 5 + 1));
                if (!Wait(0.2)) return false;
            }
        }
        SDataPoint p;
        const double poReading = HasPoTube() ? GetPoPressure(true).Value() : 0.0;
        p.dPressureMmHg = GetSamplePressure(true).Value();
        p.dQuantityCm3Stp = GetAdjustedQuantityAdsorbed(p.dPressureMmHg);
        p.dPoMmHg = poDuring ? poReading : m_cData.SampleInformation().dPoMmHg;
        // The ranges are tested on the point's own P/Po, the one every report and the desktop
        // compute: with Po measured for each point, the Po the target was dosed with is the
        // previous point's, and a point a few tenths of a mmHg of Po apart would be counted in a
        // range that its printed P/Po lies outside.
        const double poOfPoint = p.dPoMmHg != 0.0 ? p.dPoMmHg : poTarget;
        const double rel = poOfPoint != 0.0 ? p.dPressureMmHg / poOfPoint : 0.0;
        if (rel >= g.dSurfaceAreaLow && rel <= g.dSurfaceAreaHigh) p.ulAssignment |= 1;
        if (rel >= g.dTMethodLow && rel <= g.dTMethodHigh) p.ulAssignment |= 2;
        p.dPortDifferential = GetPortDifferentialPressure().Value();
        p.ulElapsedMs = m_cStopwatch.Elapsed().Msec();
        m_cData.AddDataPoint(p);
        if (t == 1.0 && !poDuring) m_cData.SetPsatOverSample(p.dPressureMmHg);
        SaveData(false);
        PrintHTMLReport(false, nullptr, "");
        PublishPoint(m_cData.NumberOfPoints() - 1, p, ElapsedMinutes(), false);
        IncrementPercentComplete();
    }
    m_pControl->SetServo(false, eServoDirection0, 0.0, false);
    return true;
}

bool CAnalyzer::Scan(const DPressure& target, double step) {
    CTimeTimer limitWatch;  // each settling loop below is limited from its own start
    const double start = GetSamplePressure(false).Value();
    double S = start;
    m_pControl->SetServo(true, eServoDirection0, S, false);
    CNumSmoothSG smoother(11);
    // `step` is the rise per second of the scan time. The set point follows the clock, one step
    // ahead as the first pass sets it, not the count of passes: a pass lasts a second only while
    // every wait ends on time, and on a busy module or machine the waits stretch, which would
    // stretch the scan with them.
    const CTimeTimer rampWatch;
    while (S < target.Value()) {
        smoother.AddPoint(GetSamplePressure(false).Value());
        const double seconds = rampWatch.Elapsed().Msec() / 1000.0;
        S = std::min(std::max(S, start + step * (1.0 + seconds)), target.Value());
        m_pControl->SetServo(true, eServoDirection0, S, false);
        for (int k = 0; k < 4; ++k) {
            ShowEquilibration(smoother, "", true, true);
            if (!Wait(0.2)) return false;
        }
        if (!CheckReservoirs(false, false, nullptr)) return false;
        if (EquilibrationLimitPassed(limitWatch)) return false;
    }
    int i = 0;
    while (true) {
        const double p = GetSamplePressure(false).Value();
        if (p >= target.Value() - 5.0 || Seconds(i) > 180) break;
        for (int k = 0; k < 4; ++k) {
            ShowEquilibration(smoother, "", true, true);
            if (!Wait(0.2)) return false;
            ++i;
            SetSharedOperationStatus(3422, ISeconds(Seconds(i)));
        }
        ++i;
        if (!CheckReservoirs(false, false, nullptr)) return false;
    }
    if (Seconds(i) > 180) {
        ShowError(4007, eLogDosingTimeout);
        return false;
    }
    return true;
}

bool CAnalyzer::CollectDesorptionData() {
    const SRunSetup& g = SRunSetup::Current();
    if (g.adDesorption.empty()) return true;
    if (!CheckReservoirs(true, true, nullptr)) return false;
    const bool poDuring = m_cData.SampleInformation().ePoChoice == Choice::kPoDuringAnalysis;
    auto currentPo = [&] {
        return poDuring ? m_cData.Po(-1) : m_cData.SampleInformation().dPoMmHg;
    };
    if (currentPo() == 0.0) return false;
    if (!g.adAdsorption.empty() && g.adAdsorption.back() == 1.0) {
        DiagnosticPrint("des 0 p0=%f p=%f t=%f\n", currentPo(), 1.0, g.adDesorption.front());
        if (!ReleaseSaturation(currentPo(), g.adDesorption.front())) return false;
    } else {
        DiagnosticPrint("des 0a p0=%f num=%d\n", currentPo(),
                        static_cast<int>(g.adAdsorption.size()));
    }
    for (size_t j = 0; j < g.adDesorption.size(); ++j) {
        const DPressure target(g.adDesorption[j] * currentPo(), -99.9, 1000.0);
        DiagnosticPrint("des 1 p0=%f t=%f\r\n", currentPo(), target.Value());
        for (int tries = 0;; ++tries) {
            if (!DoseAndEquilibrateDesorption(target, ISeconds(g.iEquilibrationTimeS)))
                return false;
            if (j != 0 || IsPressureStable(g.iEquilibrationTimeS)) break;
            // The pressure over the sample still rises: the same point again, a bounded number
            // of times.
            if (tries >= 20) {
                ShowError(4007, eLogDosingTimeout);
                return false;
            }
        }
        unsigned long counts = 0;
        m_pControl->GetQuantityAdsorbed(&counts, nullptr, false);
        if (counts <= 59999) {
            ShowError(4004, eLogQuantityUnderrange);
            return false;
        }
        SDataPoint p;
        p.dPressureMmHg = GetSamplePressure(true).Value();
        p.dPoMmHg = poDuring ? GetPoPressure(true).Value() : m_cData.SampleInformation().dPoMmHg;
        p.dQuantityCm3Stp = GetAdjustedQuantityAdsorbed(p.dPressureMmHg);
        p.dPortDifferential = GetPortDifferentialPressure().Value();
        p.ulElapsedMs = m_cStopwatch.Elapsed().Msec();
        p.fDesorption = true;
        m_cData.AddDataPoint(p);
        DiagnosticPrint("des 2 i=%d\n", static_cast<int>(j));
        SaveData(false);
        PrintHTMLReport(false, nullptr, "");
        PublishPoint(m_cData.NumberOfPoints() - 1, p, ElapsedMinutes(), true);
        IncrementPercentComplete();
    }
    m_pControl->SetServo(false, eServoDirection1, 0.0, false);
    return true;
}
