// The module's calibrations: the three transducer calibrations, the two servo calibrations with
// the balance page, the quantity-adsorbed calibration, and their starters for the desktop
// program. Each is a blocking sequence of the analyzer's operations that ends by asking the
// module control to compute and store the new values; the arithmetic on the counts is the
// module control's.
#include "controller/calibration.h"

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <iostream>

#include "controller/analyzer.h"
#include "controller/console_base.h"
#include "controller/message.h"
#include "controller/named_values.h"
#include "controller/timer.h"
#include "controller/wire_records.h"
#include "linklib/bytestream.h"

using namespace CComManualTypes;

namespace {

constexpr double kCalEvacuationRate = 3000.0;  // mmHg/min
constexpr int kGasInlet0 = 0;                  // the reservoirs are filled from the first inlet
// The module control's answer that a zero or scale was accepted and stored; 0-3 name the
// transducer whose reading was refused.
constexpr int kModuleAccepted = 4;
// The temperature counts at which the module's quantity reading is zero; a transducer value is
// taken relative to it.
constexpr long kTemperatureOffsetCounts = 520000;

DPressure Pressure(double mmHg) {
    return DPressure(mmHg, -99.9, 1000.0);
}

// The valves 0-7 as one call wants them: `open` lists the open ones.
void OpenOnlyValves(CAMControlBase* control, std::initializer_list<EValve> open) {
    // The entries start at zero and only the listed valves are changed, so every call sets all
    // eight: a valve open before and not listed now is closed. Values in the list must lie below
    // 8.
    EValveState states[8] = {};
    for (EValve v : open) states[v] = eValveOpen;
    control->SetAllValves(states);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Records of the key pipe

namespace CComOperTypes {

// The size must match exactly; on a mismatch nothing is written to the record and the caller drops
// the request.
bool SZeroTransducerOptions::FromBytes(const uint8_t* data, size_t size) {
    if (data == nullptr || size != kSize) return false;
    qvx::CByteReader r(data, size);
    for (uint32_t& w : aulSelected) w = r.GetU32();
    return true;
}

bool SScalePressure::FromBytes(const uint8_t* data, size_t size) {
    if (data == nullptr || size != kSize) return false;
    qvx::CByteReader r(data, size);
    ulSample = r.GetU32();
    ulPo = r.GetU32();
    fPressureMmHg = r.GetF32();
    return true;
}

bool SPoOptions::FromBytes(const uint8_t* data, size_t size) {
    if (data == nullptr || size != kSize) return false;
    qvx::CByteReader r(data, size);
    ulPoTube = r.GetU32();
    return true;
}

bool SQuantityAdsorbedCalData::FromBytes(const uint8_t* data, size_t size) {
    if (data == nullptr || size != kSize) return false;
    qvx::CByteReader r(data, size);
    fReferenceVolumeCm3 = r.GetF32();
    fEvacuationTimeMin = r.GetF32();
    return true;
}

// Writes the count, two bytes of padding that put the floats at offset 4, then all transducer
// values followed by all reference values. The buffer must have room for kSize bytes, and
// FromBytes must keep the same order.
void SVolumeCalBranch::ToBytes(uint8_t* out) const {
    qvx::CByteWriter w;
    w.PutU16(uPoints);
    w.PutU16(0);
    for (float f : afTransducer) w.PutF32(f);
    for (float f : afReference) w.PutF32(f);
    std::memcpy(out, w.Bytes().data(), kSize);
}

bool SVolumeCalBranch::FromBytes(const uint8_t* data, size_t size) {
    // A longer buffer is accepted here, unlike in the key records above, and only its first kSize
    // bytes are read.
    if (data == nullptr || size < kSize) return false;
    qvx::CByteReader r(data, kSize);
    uPoints = r.GetU16();
    r.GetU16();
    for (float& f : afTransducer) f = r.GetF32();
    for (float& f : afReference) f = r.GetF32();
    return true;
}

}  // namespace CComOperTypes

// Fits a line with a free intercept and returns its slope only, so a constant offset in x or y
// does not change the result. For x = 1, 2, 3 and y = 2, 4, 6 the means are 2 and 4, sxx is 2, sxy
// is 4 and the slope is 2. Surplus values in the longer vector are ignored.
double LeastSquaresSlope(const std::vector<double>& x, const std::vector<double>& y) {
    const size_t n = std::min(x.size(), y.size());
    if (n < 2) return 0.0;
    double mx = 0.0, my = 0.0;
    for (size_t i = 0; i < n; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= static_cast<double>(n);
    my /= static_cast<double>(n);
    double sxx = 0.0, sxy = 0.0;
    for (size_t i = 0; i < n; ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        sxy += (x[i] - mx) * (y[i] - my);
    }
    // With all x equal sxx is zero and there is no slope; 0 is returned instead of dividing by it.
    return sxx > 0.0 ? sxy / sxx : 0.0;
}

// ---------------------------------------------------------------------------------------------
// Balance-calibration page

std::string MakeUniqueFilePath(const std::string& folder, const std::string& name,
                               const std::string& extension) {
    // Any failure of stat counts as "does not exist", so an unreachable folder ends the search at
    // once and the trouble shows only when the caller opens the path.
    auto exists = [](const std::string& p) {
        struct stat st {};
        return stat(p.c_str(), &st) == 0;
    };
    std::string path = folder + name + extension;
    // The first name carries no number and the next is 2: balance-calibration.html, then
    // balance-calibration-2.html. The folder is joined as it stands and must end with its
    // separator. Nothing is created here, so the name is not reserved until the caller opens it.
    for (int n = 2; exists(path); ++n) {
        path = folder;
        path += name;
        path += "-";
        path += std::to_string(n);
        path += extension;
    }
    return path;
}

// Opens the page and leaves its table unclosed: AddLine adds the rows, and either AddResult or the
// destructor ends the table.
CZeroBalanceReport::CZeroBalanceReport(const std::string& serial) {
    const std::string folder =
        ModuleFolder(NNamedValues::String(401, NNamedValues::kCurrentLanguage), serial, "html");
    m_sPath = MakeUniqueFilePath(folder, "balance-calibration", ".html");
    open(m_sPath, std::ios::out | std::ios::trunc);
    *this << "<p>Tolerance = " << kTolerance << " mmHg</p>";
    Newline();
    *this << "<table>";
    Newline();
    *this << "<tr>"
          << "<th>Try</th>"
          << "<th>Sample Target (mmHg)</th>"
          << "<th>Sample Pressure (mmHg)</th>"
          << "<th>Balance Target (mmHg)</th>"
          << "<th>Balance Pressure (mmHg)</th>"
          << "<th>Pass?</th>"
          << "</tr>";
    Newline();
}

CZeroBalanceReport::~CZeroBalanceReport() {
    // No result means that the calibration returned early. The page is then ended with the last
    // error in the queue, so a broken-off run still leaves a complete table and a reason.
    if (!m_fResultWritten) {
        const CMessage* last = CMessageQueue::Instance().GetLastError();
        *this << "</table>"
              << "<dl><dt><b>Error:</b></dt><dd>"
              << (last ? last->FirstLine() : std::string("Unknown")) << " "
              << (last ? last->SecondLine() : std::string()) << "</dd></dl>";
        Newline();
    }
    close();
}

void CZeroBalanceReport::Newline() {
    *this << "\n";
    // Flushed at every line, so the tries made so far are in the file while the calibration is
    // still running.
    flush();
}

void CZeroBalanceReport::AddLine(double sampleTarget, double samplePressure, double balanceTarget,
                                 double balancePressure) {
    ++m_iTries;
    bool pass = false;
    // Tries at or below kVerifyAbove appear in the table but count neither as a pass nor as a
    // fail, because ZeroBalanceServo is still moving the offset there.
    if (sampleTarget > kVerifyAbove) {
        // The sign of the difference does not matter, and a value exactly at the tolerance passes.
        const double a = std::fabs(balancePressure);
        pass = a <= kTolerance;
        if (pass) {
            ++m_iPasses;
        } else {
            ++m_iFails;
            if (a > kLargeOutlier) ++m_iLargeOutliers;
        }
    }
    // The last try decides the offset that AddResult prints. It is the setting under which the
    // balance was verified, since the offset no longer changes in those tries.
    m_dOffset = balanceTarget;
    *this << "<tr>"
          << "<td>" << m_iTries << "</td>"
          << "<td>" << sampleTarget << "</td>"
          << "<td>" << samplePressure << "</td>"
          << "<td>" << balanceTarget << "</td>"
          << "<td>" << balancePressure << "</td>"
          << "<td>" << (pass ? "*" : "") << "</td></tr>";
    Newline();
}

void CZeroBalanceReport::AddResult() {
    *this << "</table>"
          << "<dl><dt>";
    if (!Passed()) {
        *this << "<b>Fail:</b></dt>";
        // A large outlier is named ahead of the number of passes, so the page gives one reason
        // even if both apply.
        if (m_iLargeOutliers > 0) {
            *this << "<dd>Large outlier</dd></dl>";
        } else {
            *this << "<dd>" << m_iPasses << " passes, " << kPassesNeeded << " needed</dd></dl>";
        }
    } else {
        *this << "<b>Pass:</b></dt>"
              << "<dd>New offset = " << m_dOffset << " mmHg</dd></dl>";
    }
    Newline();
    // Keeps the destructor from ending the table a second time and adding an error entry.
    m_fResultWritten = true;
}

// ---------------------------------------------------------------------------------------------
// Transducer calibrations

bool CAnalyzer::ChooseYes(int prompt) {
    // Without a console nobody can be asked, and the answer is no.
    if (m_pConsole == nullptr) return false;
    // No is offered first, so pressing Enter straight away declines.
    bool yes = false;
    while (true) {
        m_pConsole->SetLine(CControllerConsole::LINE_PROMPT, Text(prompt));
        m_pConsole->SetLine(CControllerConsole::LINE_ENTRY, Text(yes ? 101 : 100));
        int key = m_pConsole->GetKey();
        if (key == KEY_ENTER) return yes;
        if (key == KEY_NEXT) {
            yes = !yes;
            // Skips the pause, so the changed answer is shown at once; otherwise the keys are
            // polled with 0.2 s between.
            continue;
        }
        if (key != KEY_NONE) m_pConsole->Beep(1);
        CTimer::SleepFor(0.2);
    }
}

bool CAnalyzer::ZeroTransducers(const CTransducerSelections& selection) {
    m_cRunStatus.SetOperation(3410);
    m_cRunStatus.Selections() = selection;
    // Decides both whether Po takes part in the evacuation and whether its valve is then opened to
    // vacuum; a transducer not selected is left out of both.
    const bool po = selection[CTransducerSelections::ePo];
    if (!Evacuate(kCalEvacuationRate, 180, true, true, true, po)) return false;
    if (po) {
        OpenOnlyValves(m_pControl, {eVacuum, eValve4b, eValve4s, eValve5b, eValve5s, ePoValve});
    } else {
        OpenOnlyValves(m_pControl, {eVacuum, eValve4b, eValve4s, eValve5b, eValve5s});
    }
    SetSharedOperationStatus(3413, -1.0f, -1.0f, -1.0f, -1.0f);
    if (m_pConsole) m_pConsole->SetLine(CControllerConsole::LINE_CONTEXT, Text(3410));
    // Asked only after the valves are set, so the operator's thinking time is spent with the
    // system open to vacuum.
    const bool reference = ChooseYes(4306);
    if (m_pControl->ZeroTransducers(selection.ToVector(), reference) == kModuleAccepted) {
        return true;
    }
    ShowError(4015);
    return false;
}

// Moves no gas and opens no valve: the caller states the pressure, which must already stand at the
// selected transducers.
bool CAnalyzer::ScaleTransducers(const CTransducerSelections& selection, const DPressure& p) {
    m_cRunStatus.SetOperation(3411);
    m_cRunStatus.Selections() = selection;
    if (m_pControl->ScaleTransducers(selection.ToVector(), p.Value()) == kModuleAccepted) {
        return true;
    }
    ShowError(4016);
    return false;
}

bool CAnalyzer::MatchTransducers() {
    m_cRunStatus.SetOperation(3406);
    if (!Evacuate(kCalEvacuationRate, 180, true, false, true, true)) return false;
    // Zeroing comes before scaling, because the scale found below is only valid for the zero in
    // force when it is made.
    if (m_pControl->ZeroTransducers(m_cRunStatus.Selections().ToVector(), false) !=
        kModuleAccepted) {
        return false;
    }
    if (!FillReservoirs(static_cast<EGas>(kGasInlet0))) return false;
    OpenOnlyValves(m_pControl, {eVacuum});
    if (!Wait(3416, ISeconds(5))) return false;
    // Vacuum is not in the list, so this call also closes it before gas is dosed into the sample
    // and Po sides joined by these valves.
    OpenOnlyValves(m_pControl, {eValve5b, eValve5s, ePoValve});
    if (!Dose(Pressure(760.0), ISeconds(5), false)) return false;
    const double sample = GetSamplePressure(false).Value();
    // The second flag selects Po, which is scaled to what the sample transducer reads and not to
    // the nominal 760. If the sample reads 758.3 mmHg, Po is made to read 758.3 too.
    if (m_pControl->ScaleTransducers({false, true, false, false}, sample) == kModuleAccepted) {
        return true;
    }
    ShowError(4017);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Servo calibrations

bool CAnalyzer::CalibrateDosingServo() {
    m_cRunStatus.SetOperation(3407);
    if (!Evacuate(kCalEvacuationRate, 0, false, false, false, false)) return false;
    if (!FillReservoirs(static_cast<EGas>(kGasInlet0))) return false;
    if (!Dose(Pressure(50.0), ISeconds(10), true)) return false;
    m_pControl->SetFirstServoCalibrationPoint();
    if (!Dose(Pressure(760.0), ISeconds(10), true)) return false;
    CloseValve(eAdsorptive);
    if (!m_pControl->SetSecondServoCalibrationPoint()) {
        ShowError(4018);
        return false;
    }
    // The reservoirs still hold the gas used for the rising pair; they are emptied before the
    // pressure is taken down.
    if (!EvacuateReservoirs(false)) return false;
    if (!Dose(Pressure(700.0), ISeconds(10), true)) return false;
    m_pControl->SetFirstServoCalibrationPoint();
    if (!Dose(Pressure(100.0), ISeconds(10), true)) return false;
    if (m_pControl->SetSecondServoCalibrationPoint()) return true;
    ShowError(4018);
    return false;
}

bool CAnalyzer::ZeroBalanceServo() {
    // Built before anything can fail, so that every return below runs its destructor and finishes
    // the page.
    CZeroBalanceReport page(GetSerialNumber());
    m_cRunStatus.SetOperation(3408);
    if (!Evacuate(kCalEvacuationRate, 0, false, false, true, false)) return false;
    if (!FillReservoirs(static_cast<EGas>(kGasInlet0))) return false;
    m_pControl->SetBalanceServoEnabled(true);
    double offset = 0.0;
    // Fifteen tries from 50 to 750 mmHg. The lower ones adjust the offset and the ones above
    // kVerifyAbove test it.
    for (int i = 1; i <= 15; ++i) {
        const double target = 50.0 * i;
        m_pControl->SetBalanceServoTarget(offset, true);
        m_pControl->SetBalanceServoEnabled(false);
        m_pControl->SetServo(true, eServoDirection0, target, false);
        // At least about nine seconds of dosing for every try, at most a minute.
        for (int j = 0;; ++j) {
            // Each pass waits 0.2 s, so five passes make a second. The count first exceeds 9 at j
            // = 45, after nine seconds of waiting, and exceeds 60 at j = 300, after sixty.
            const int seconds = j / 5 + 1;
            const double p = GetSamplePressure(false).Value();
            // Both conditions are needed: a pressure reached early still waits out the minimum
            // time, and 1 mmHg below the target is near enough.
            if (p >= target - 1.0 && seconds > 9) break;
            ShowReadings(Text(3414) + Pressure(target).GetValueString(true, false, 0));
            SetSharedOperationStatus(3414, static_cast<float>(target), -1.0f, -1.0f, -1.0f);
            if (seconds > 60) {
                ShowError(4007, eLogDosingTimeout);
                return false;
            }
            if (!Wait(0.2)) return false;
        }
        m_pControl->SetServo(true, eServoDirection0, 0.0, false);
        m_pControl->SetBalanceServoEnabled(true);
        // The pressures are read only after 30 s with the dosing target at zero and the balance
        // servo on again, so that the line on the page describes a settled state.
        if (!Wait(3415, ISeconds(30))) return false;
        const double dP = GetPortDifferentialPressure().Value();
        const double p = GetSamplePressure(false).Value();
        page.AddLine(target, p, offset, dP);
        // Takes out half of the remaining difference each time, which damps the correction: from
        // offset 0 a difference of 0.8 mmHg gives -0.4 for the next try. Above kVerifyAbove the
        // offset is frozen, so that the verifying tries all judge one setting.
        if (target < CZeroBalanceReport::kVerifyAbove) offset -= 0.5 * dP;
    }
    page.AddResult();
    // The setting of the last try is stored before the target moves: the module control takes
    // the setting from the module's reported state, which follows the commands.
    const bool stored = page.Passed() && m_pControl->SetBalanceServoOffset() != 0;
    m_pControl->SetBalanceServoTarget(0.0, false);
    if (stored) return true;
    ShowError(4019);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Quantity-adsorbed calibration

void CAnalyzer::PublishVolumeCal() {
    if (m_pShared == nullptr) return;
    m_asVolumeCal[0].ToBytes(m_pShared->abVolumeCal);
    m_asVolumeCal[1].ToBytes(m_pShared->abVolumeCal + CComOperTypes::SVolumeCalBranch::kSize);
    // The flag is raised after both branches are in the shared record, so whoever sees it finds
    // the points already there.
    PutState<uint32_t>(WireRecords::OperationState::kNewVolumeCalData, 1);
}

// Measures the adsorption factor and, with a tall elevator, the desorption factor as well. Each
// step must succeed before the next, and a failure in the desorption part leaves the pair stored
// for adsorption in force.
bool CAnalyzer::CalibrateQuantityAdsorbed(const DReferenceVolume& volume,
                                          unsigned short evacuationS) {
    m_cRunStatus.SetOperation(3409);
    m_cRunStatus.Selections()[CTransducerSelections::eSample] = true;
    m_cRunStatus.Selections()[CTransducerSelections::eQuantity] = true;
    if (!Evacuate(kCalEvacuationRate, evacuationS, false, false, true, false)) return false;
    if (!Wait(3415, ISeconds(5))) return false;
    if (!LeakTest(ISeconds(120), 0.04)) return false;
    // The old points stay in the record; only the counts say how many belong to this run.
    if (m_pShared) {
        m_asVolumeCal[0].FromBytes(m_pShared->abVolumeCal, CComOperTypes::SVolumeCalBranch::kSize);
        m_asVolumeCal[1].FromBytes(m_pShared->abVolumeCal + CComOperTypes::SVolumeCalBranch::kSize,
                                   CComOperTypes::SVolumeCalBranch::kSize);
    }
    m_asVolumeCal[0].uPoints = 0;
    m_asVolumeCal[1].uPoints = 0;
    // Publishes the zero counts before the first dose, so the points of an earlier run are no
    // longer counted as current.
    PublishVolumeCal();
    double sA = 0.0;
    if (!CalibrateAdsorptionBranch(volume, &m_asVolumeCal[0], &sA)) return false;
    // The adsorption factor is stored for both directions. Without a tall elevator that is the
    // final result; otherwise the second value is replaced after the desorption branch.
    if (!m_pControl->SetQuantityAdsorbedCalibration(sA, sA)) {
        ShowError(4020);
        return false;
    }
    if (!HasTallElevator()) return true;
    double sD = 0.0;
    if (!CalibrateDesorptionBranch(volume, sA, &m_asVolumeCal[1], &sD)) return false;
    if (m_pControl->SetQuantityAdsorbedCalibration(sA, sD)) return true;
    ShowError(4020);
    return false;
}

bool CAnalyzer::CalibrateAdsorptionBranch(const DReferenceVolume& volume,
                                          CComOperTypes::SVolumeCalBranch* branch, double* factor) {
    if (!FillReservoirs(static_cast<EGas>(kGasInlet0))) return false;
    unsigned long c0 = 0;
    // The count before any dose is the baseline that each point subtracts, so the readings are
    // relative to the start.
    m_pControl->GetQuantityAdsorbed(&c0, nullptr, false);
    std::vector<double> t, v;
    // Ten points at 76, 152 and so on up to 760 mmHg. Both arrays of the branch must hold ten
    // values.
    for (int k = 1; k <= 10; ++k) {
        if (!Dose(Pressure(k * 760.0 / 10.0), ISeconds(30), false)) return false;
        const double p = GetSamplePressure(false).Value();
        // The gas that the reference volume would hold at the measured pressure, scaled to 760
        // mmHg: 20 cm3 at 380 mmHg counts as 10. The measured pressure is used, so a dose that
        // misses its target does no harm.
        const double reference = p * volume.Value() / 760.0;
        unsigned long c = 0, r = 0;
        m_pControl->GetQuantityAdsorbed(&c, &r, false);
        // The cast comes before the subtraction, as an unsigned difference would wrap for readings
        // below the offset. A reading of 620000 gives 100000, and a rise of 50000 counts then
        // gives a transducer value of 0.5.
        const long temperature = static_cast<long>(r) - kTemperatureOffsetCounts;
        // A temperature reading at the module's own zero gives no transducer value: the
        // calibration cannot be made from it and fails rather than store an infinite factor.
        if (temperature == 0) {
            ShowError(4020);
            return false;
        }
        const double transducer =
            static_cast<double>(static_cast<long>(c) - static_cast<long>(c0)) / temperature;
        const size_t i = static_cast<size_t>(k - 1);
        branch->uPoints = static_cast<uint16_t>(branch->uPoints + 1);
        branch->afTransducer[i] = static_cast<float>(transducer);
        branch->afReference[i] = static_cast<float>(reference);
        // Count and values are published together after each point, so the desktop program can
        // follow the run; the slope is taken once, at the end.
        PublishVolumeCal();
        t.push_back(transducer);
        v.push_back(reference);
    }
    *factor = LeastSquaresSlope(t, v);
    return true;
}

bool CAnalyzer::CalibrateDesorptionBranch(const DReferenceVolume& volume, double adsorptionFactor,
                                          CComOperTypes::SVolumeCalBranch* branch, double* factor) {
    if (!EvacuateReservoirs(true)) return false;
    std::vector<double> q, y;
    // Nine points downwards, from 684 to 76 mmHg in steps of 76.
    for (int k = 1; k <= 9; ++k) {
        // Each point lies below the last: the gas is let out to the target, as a desorption
        // point of an analysis is, not dosed in (dosing stops at once above its target).
        if (!DoseAndEquilibrateDesorption(Pressure((1.0 - k / 10.0) * 760.0), ISeconds(2)))
            return false;
        const double p = GetSamplePressure(false).Value();
        // The adsorption factor is multiplied in because the other axis is a quantity and not a
        // raw transducer value. If the quantity agrees with p * volume / 760 at every point, the
        // slope is the adsorption factor itself.
        const double reference = p * volume.Value() / 760.0 * adsorptionFactor;
        const double quantity = GetQuantityAdsorbed(false).Value();
        const size_t i = static_cast<size_t>(k - 1);
        branch->uPoints = static_cast<uint16_t>(branch->uPoints + 1);
        branch->afTransducer[i] = static_cast<float>(quantity);
        branch->afReference[i] = static_cast<float>(reference);
        PublishVolumeCal();
        q.push_back(quantity);
        y.push_back(reference);
    }
    *factor = LeastSquaresSlope(q, y);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Starters for the desktop program

void CAnalyzer::DoFrontEndCal(const std::function<bool()>& calibration, ELogMessage code) {
    bool ok = false;
    try {
        ok = calibration();
    } catch (const CTransducerRangeError&) {
        std::cerr << "DoFrontEndCal range exception\n";
        ok = false;
    }
    if (!ok) ShowError(code);
    Terminate(ok);
}

namespace {
// Any nonzero word selects its transducer; the words are in the order of the selection's
// constructor.
CTransducerSelections SelectionOf(const CComOperTypes::SZeroTransducerOptions& o) {
    return CTransducerSelections(o.aulSelected[0] != 0, o.aulSelected[1] != 0,
                                 o.aulSelected[2] != 0, o.aulSelected[3] != 0);
}
}  // namespace

void CAnalyzer::StartFrontEndZeroTransducer(const CComOperTypes::SZeroTransducerOptions& o) {
    const CTransducerSelections selection = SelectionOf(o);
    DoFrontEndCal([this, selection] { return ZeroTransducers(selection); }, eLogZeroFailed);
}

void CAnalyzer::SetAMReferenceCalibrationByOptions(const CComOperTypes::SZeroTransducerOptions& o) {
    // Only hands the choice to the module control. No operation is started, so it does not go
    // through DoFrontEndCal and nothing is terminated.
    m_pControl->SetReferenceCalibrationByOptions(SelectionOf(o).ToVector());
}

void CAnalyzer::StartFrontEndScaleTransducersCal(const CComOperTypes::SScalePressure& s) {
    const CTransducerSelections selection(s.ulSample != 0, s.ulPo != 0, false, false);
    // Run as the other requests are: a reading out of range fails the scale and ends the
    // operation instead of leaving the module process with the error.
    DoFrontEndCal(
        [this, selection, p = s.fPressureMmHg] { return ScaleTransducers(selection, Pressure(p)); },
        eLogScaleFailed);
}

void CAnalyzer::StartFrontEndMatchTransducers() {
    DoFrontEndCal([this] { return MatchTransducers(); }, eLogMatchFailed);
}

void CAnalyzer::StartFrontEndDosingServoCal() {
    DoFrontEndCal([this] { return CalibrateDosingServo(); }, eLogDosingServoFailed);
}

void CAnalyzer::StartFrontEndBalanceServoCal() {
    DoFrontEndCal([this] { return ZeroBalanceServo(); }, eLogBalanceServoFailed);
}

void CAnalyzer::StartFrontEndVolumeAdsorbedCal(const CComOperTypes::SQuantityAdsorbedCalData& d) {
    const DReferenceVolume volume(d.fReferenceVolumeCm3);
    // Minutes times 60 in single precision, truncated: 0.0166 min is no evacuation at all.
    const float seconds = d.fEvacuationTimeMin * 60.0f;
    // The range is tested before the cast, because converting a float that does not fit is
    // undefined. 2.5 min gives 150 s, while 1093 min would be 65580 s and becomes 0; NaN fails
    // both tests and gives 0 as well.
    const unsigned short evacuationS =
        seconds > 0.0f && seconds < 65536.0f ? static_cast<unsigned short>(seconds) : 0;
    DoFrontEndCal(
        [this, volume, evacuationS] { return CalibrateQuantityAdsorbed(volume, evacuationS); },
        eLogQuantityCalFailed);
}

void CAnalyzer::SetAMCalibration(const SCalibrationARM& calibration) {
    m_pControl->SetCalibrationData(calibration);
}

void CAnalyzer::SetAMReferenceCalibration(const SReferenceCalibration& reference) {
    m_pControl->SetReferenceCalibrationData(reference);
}

void CAnalyzer::StartFrontEndResetPressureCalibrations() {
    m_pControl->ResetPressureCalibrations();
}

// ---------------------------------------------------------------------------------------------
// Key dispatcher

bool DispatchCalibrationRequest(CAnalyzer& analyzer, const CConsoleBase& console, int key) {
    switch (key) {
        case Request::eZeroTransducers:
        // Both keys carry the same record and differ only in what is done with the selection.
        case Request::eReferenceOffsetsByOptions: {
            const std::vector<uint8_t>& b = console.GetFrontEndZeroTransducer();
            CComOperTypes::SZeroTransducerOptions o;
            // A record of the wrong size is dropped without a message, but the key still counts as
            // handled.
            if (!o.FromBytes(b.data(), b.size())) return true;
            if (key == Request::eZeroTransducers) {
                analyzer.StartFrontEndZeroTransducer(o);
            } else {
                analyzer.SetAMReferenceCalibrationByOptions(o);
            }
            return true;
        }
        case Request::eScaleTransducers: {
            const std::vector<uint8_t>& b = console.GetFrontEndScaleTransducersCal();
            CComOperTypes::SScalePressure s;
            if (s.FromBytes(b.data(), b.size())) analyzer.StartFrontEndScaleTransducersCal(s);
            return true;
        }
        case Request::eStartPo: {
            const std::vector<uint8_t>& b = console.GetFrontEndPoParameters();
            CComOperTypes::SPoOptions o;
            if (o.FromBytes(b.data(), b.size())) analyzer.StartFrontEndPoMeasurement(o);
            return true;
        }
        case Request::eMatchTransducers:
            analyzer.StartFrontEndMatchTransducers();
            return true;
        case Request::eDosingServoCal:
            analyzer.StartFrontEndDosingServoCal();
            return true;
        case Request::eBalanceServoCal:
            analyzer.StartFrontEndBalanceServoCal();
            return true;
        case Request::eQuantityAdsorbedCal: {
            const std::vector<uint8_t>& b = console.GetFrontEndVolumeAdsorbedCal();
            CComOperTypes::SQuantityAdsorbedCalData d;
            if (!d.FromBytes(b.data(), b.size())) return true;
            analyzer.StartFrontEndVolumeAdsorbedCal(d);
            return true;
        }
        case Request::eResetPressureCalibrations:
            analyzer.StartFrontEndResetPressureCalibrations();
            return true;
        case Request::eSetCalibration:
            analyzer.SetAMCalibration(console.GetFrontEndAMCalData());
            return true;
        case Request::eSetReferenceOffsets:
            analyzer.SetAMReferenceCalibration(console.GetFrontEndAMRefCalData());
            return true;
        default:
            return false;
    }
}
