// Saturating the sample (an adsorption target of exactly 1.0) and bringing it back down from
// saturation before the desorption branch.
#include <algorithm>
#include <cmath>

#include "controller/am_control.h"
#include "controller/analyzer.h"
#include "controller/analyzer_steps.h"
#include "controller/message.h"

using namespace CComManualTypes;

namespace {
using NAnalyzerSteps::Seconds;

// The last two values of a series: adding one replaces the older.
class CLastTwo {
public:
    // The older value sits in slot 0, which the first Add overwrites. Starting from (1.0, 10.0),
    // adding 760 leaves 10.0 as the older value and 760 as the newer.
    CLastTwo(double older, double newer) : m_d{older, newer} {}
    void Add(double v) {
        m_d[m_i] = v;
        m_i = 1 - m_i;
    }
    double Older() const { return m_d[m_i]; }
    double Newer() const { return m_d[1 - m_i]; }

private:
    double m_d[2];
    int m_i = 0;  // the slot of the older value
};

// Saturation points are dosed 7.5 mmHg apart at most; far more than any bath's Po needs.
constexpr int kMaxSaturationPoints = 200;
}  // namespace

// Brings the sample to `target` with the servo and waits for the quantity to settle, reading it
// every `k` seconds. On true the servo is closed and the balance servo is on again. A cancel, a
// reservoir error or a dosing timeout returns false and leaves the servo as it was.
bool CAnalyzer::EquilibrateSaturationPoint(double target, int k) {
    if (k < 1) k = 1;
    CloseAllValves();
    const double q0 = GetQuantityAdsorbed(false).Value();
    DiagnosticPrint("vlast = %9.5f\n", q0);
    m_pControl->SetServo(false, eServoDirection0, 0.0, false);
    m_pControl->SetBalanceServoEnabled(false);
    m_pControl->SetServo(true, eServoDirection0, target, false);
    int j = 1;
    bool reached = false;
    // The pressure has to come within 5 mmHg below the target in 600 passes of 0.2 s, about two
    // minutes. The reservoir check at 60 s is forced, so a slow approach gets fresh gas even when
    // the quantity is still within its range.
    for (;; ++j) {
        if (GetSamplePressure(false).Value() >= target - 5.0) {
            reached = true;
            break;
        }
        if (j >= 600) break;
        ShowEquilibration("R=", "", true, false);
        if (!Wait(0.2)) return false;
        SetSharedOperationStatus(3422, ISeconds(Seconds(j)));
        if (j % 5 == 0 && !CheckReservoirs(Seconds(j) == 60, false, nullptr)) return false;
    }
    if (!reached) {
        ShowError(4007, eLogDosingTimeout);
        return false;
    }
    CNumSmoothSG smoother(11);
    TCircularBuffer<double, 11> ring(0.0);
    for (int n = 1;; ++n) {
        // Five ticks make a second, so k = 30 gives one reading in 150 ticks; the ticks between
        // serve the display, the waits and the reservoirs.
        if (n % (5 * k) != 0) {
            ShowEquilibration(smoother, "", true, false);
            if (!Wait(0.2)) return false;
            SetSharedOperationStatus(3422, ISeconds(Seconds(n)));
            if (n % 5 == 0 && !CheckReservoirs(false, false, nullptr)) return false;
            continue;
        }
        const double q = GetQuantityAdsorbed(false).Value();
        ring.AddPoint(q);
        smoother.AddPoint(q);
        if (!smoother.IsInitialized()) {
            if (g_fDiagnosticMode)
                DiagnosticPrint("%9.5f %9.5f\n", GetSamplePressure(false).Value(), q);
            continue;
        }
        const double qs = smoother.Smooth();
        const double d = smoother.Deriv1();
        // The spread is taken about the smoothed value, not the mean. Besides the ten minutes, a
        // point ends when the quantity has grown by more than 10 since the start, when its slope
        // is under 0.01 % of its value a reading (0.05 at 500), or when the spread is at most
        // 0.0011.
        const double deviation = TStandardDeviationFunctor<11>(qs)(ring);
        if (g_fDiagnosticMode)
            DiagnosticPrint("%9.5f %9.5f sm=%e ch=%e dv=%e\n", GetSamplePressure(false).Value(), q,
                            qs, d, deviation);
        // A quantity that keeps drifting is accepted after ten minutes.
        if (Seconds(n) > 600 || qs > q0 + 10.0 || (qs != 0.0 && d / qs < 0.0001) ||
            deviation <= 0.0011)
            break;
    }
    m_pControl->SetServo(false, eServoDirection0, target, false);
    m_pControl->SetBalanceServoEnabled(true);
    return true;
}

// Doses point after point until the relaxed pressure stops rising, which shows that the gas
// condenses instead of raising the pressure. Agreement has to be found with the full equilibration
// interval before it counts.
bool CAnalyzer::SaturateSample() {
    const int eq = std::max(1, SRunSetup::Current().iEquilibrationTimeS);
    const double po = m_cData.SampleInformation().dPoMmHg;
    // With a Po of 760 a sample below 733.4 mmHg is first dosed to 737.2, so that the small steps
    // below start close to saturation.
    if (m_pControl->GetSamplePressure(nullptr, false) < 0.965 * po)
        (void)DoseAndEquilibrate(DPressure(0.97 * po, -99.9, 1000.0), ISeconds(eq));
    double S = m_pControl->GetSamplePressure(nullptr, false) + 5.0;
    // `ticks` ticks with the sample servo as it is set, checking the reservoirs every second.
    auto hold = [&](int ticks) {
        for (int t = 1; t <= ticks; ++t) {
            ShowEquilibration("R=", "", true, false);
            if (!Wait(0.2)) return false;
            if (t % 5 == 0 && !CheckReservoirs(false, false, nullptr)) return false;
        }
        return true;
    };
    m_pControl->SetServo(true, eServoDirection0, S, false);
    if (!hold(49)) return false;
    m_pControl->SetServo(false, eServoDirection0, S, false);
    const double q0 = GetQuantityAdsorbed(false).Value();
    CLastTwo quantities(q0, q0);
    // These starting values differ by 9, so the first round cannot pass for saturation. The second
    // compares a real pressure with 10.0, and only from the third are two relaxed pressures
    // compared.
    CLastTwo pressures(1.0, 10.0);
    int k = 1;
    const int relaxSeconds = std::max(eq, 10);
    for (int point = 0;; ++point) {
        // The first agreement within 1 mmHg, say 758.2 and then 758.9, only switches to the long
        // interval, and another point must confirm it. A quantity jump of more than 9 switches as
        // well. Once `k` is `eq` it stays so, and the next agreement ends the saturation.
        if (pressures.Newer() - pressures.Older() <= 1.0) {
            if (k == eq) return true;
            k = eq;
        } else if (quantities.Newer() > quantities.Older() + 9.0) {
            k = eq;
        }
        if (point >= kMaxSaturationPoints) {
            // The pressure over the sample keeps rising: no condensation where it should be.
            ShowError(4007, eLogDosingTimeout);
            return false;
        }
        DiagnosticPrint("\n%3d %9.5f %9.5f %9.5f %9.5f\n", k, pressures.Newer(), pressures.Older(),
                        quantities.Newer(), quantities.Older());
        if (!EquilibrateSaturationPoint(S, k)) return false;
        quantities.Add(GetQuantityAdsorbed(false).Value());
        // Let the pressure relax: one reading per `relaxSeconds` until its smoothed fall is slow.
        CTimeTimer limitWatch;
        CNumSmoothSG smoother(11);
        double ps = 0.0;
        while (true) {
            for (int t = 1; Seconds(t) <= relaxSeconds; ++t) {
                ShowEquilibration(smoother, "", true, false);
                if (!Wait(0.2)) return false;
                if (t % 5 == 0 && !CheckReservoirs(false, false, nullptr)) return false;
            }
            const double p = GetSamplePressure(false).Value();
            smoother.AddPoint(p);
            if (smoother.IsInitialized()) {
                ps = smoother.Smooth();
                DiagnosticPrint("pressure =%9.5f psm=%e pch=%e\n", p, ps, -smoother.Deriv1());
                // The fall must be below 0.01 % of the pressure a reading, 0.076 mmHg at 760. A
                // rising pressure passes too.
                if (ps != 0.0 && -smoother.Deriv1() / ps < 0.0001) break;
            } else {
                DiagnosticPrint("%9.5f\n", p);
            }
            if (EquilibrationLimitPassed(limitWatch)) return false;
        }
        pressures.Add(ps);
        m_pControl->SetServo(true, eServoDirection0, ps, false);
        if (!hold(50)) return false;
        m_pControl->SetServo(false, eServoDirection0, ps, false);
        // The target goes up only when the pressure relaxed to less than 5 mmHg below it. With S
        // at 760, a relaxed 757 raises it to 767.5, while 754 doses the same target again.
        if (S - ps < 5.0) S += 7.5;
    }
}

bool CAnalyzer::ReleaseSaturation(double po, double firstTarget) {
    const double t = firstTarget;
    // Both limits are fractions of Po. A first target of 0.95 gives 0.975 for both; 0.995 gives a
    // release limit of 0.99625 and a settle limit of 0.9975.
    const double release = t < 0.99 ? 1.0 - (1.0 - t) * 0.5 : 1.0 - (1.0 - t) * 0.75;
    const double settle = 0.5 + 0.5 * t;
    auto ticks = [&](int n) {
        for (int i = 0; i < n; ++i) {
            if (!Wait(0.2)) return false;
            ShowEquilibration("R=", "", true, false);
        }
        return true;
    };
    CTimeTimer limitWatch;
    while (true) {
        m_pControl->SetBalanceServoEnabled(false);
        unsigned long counts = 0;
        m_pControl->GetQuantityAdsorbed(&counts, nullptr, false);
        // A forced reservoir check fails below 60000 counts, so the servo is first opened towards
        // the target for about five seconds.
        if (counts <= 59999) {
            m_pControl->SetServo(true, eServoDirection1, po * t, false);
            if (!ticks(24)) return false;
            m_pControl->SetServo(false, eServoDirection1, 0.0, false);
            if (!CheckReservoirs(true, true, nullptr)) return false;
        }
        if (m_pControl->GetQuantityAdsorbed(nullptr, nullptr, false) < -2.75 &&
            !CheckReservoirs(true, true, nullptr))
            return false;
        m_pControl->SetServo(true, eServoDirection1, po - 20.0, false);
        if (!ticks(4)) return false;
        m_pControl->SetBalanceServoEnabled(true);
        m_pControl->SetBalanceServoTarget(0.0, false);
        m_pControl->SetServo(true, eServoDirection1, po * t, false);
        if (!ticks(24)) return false;
        m_pControl->SetServo(false, eServoDirection1, 0.0, false);
        if (!CheckReservoirs(false, true, nullptr)) return false;
        CNumSmoothSG smoother(11);
        double r = 0.0;
        for (int s = 0;;) {
            for (int i = 0; i < 4; ++i) {
                if (!Wait(0.2)) return false;
                ShowEquilibration("R=", "", true, false);
                SetSharedOperationStatus(3422, ISeconds(Seconds(s)));
                ++s;
            }
            const double p = GetSamplePressure(false).Value();
            smoother.AddPoint(p);
            if (EquilibrationLimitPassed(limitWatch)) return false;
            if (!smoother.IsInitialized()) {
                DiagnosticPrint("%9.5f\n", p);
                continue;
            }
            const double ps = smoother.Smooth();
            DiagnosticPrint("pressure =%9.5f psm=%e pch=%e\n", p, ps, smoother.Deriv1());
            if (ps == 0.0) continue;
            r = ps / po;
            // Still rising from the condensate: watch on.
            if (r < settle && smoother.Deriv1() / ps > 0.0001) continue;
            break;
        }
        // With a Po of 760 and a target of 0.95, a relaxed 740 mmHg (0.974) ends the release,
        // while 745 (0.980) starts another round of lowering.
        if (r < release) return true;
        // The whole release is limited too: a pressure that never falls below the release
        // limit (a servo that does not open) ends the run.
        if (EquilibrationLimitPassed(limitWatch)) return false;
    }
}
