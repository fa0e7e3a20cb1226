// Test doubles of the controller's tests: a clock that moves only when somebody sleeps, and a
// module whose readings the test sets.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controller/am_control_base.h"
#include "controller/analyzer.h"
#include "linklib/tmtimer.h"

// Time moves only when somebody sleeps.
class CManualClock : public CTimeClock {
public:
    uint32_t NowMsec() override { return now; }
    // A sleep of zero or less still moves the clock by 1 ms, say from 1000 to 1001, so a loop that
    // polls with empty sleeps reaches its timeout instead of spinning forever at one instant.
    void Sleep(CTimeInterval i) override { now += i.Msec() > 0 ? i.Msec() : 1; }
    uint32_t now = 1000;
};

// A module whose readings the test sets; commands are recorded in the valve and servo state.
class CScriptedModule : public CAMControlBase {
public:
    std::string serial = "T1";
    bool poTube = true, tall = false;
    double sample = 0.0, po = 0.0, qads = 0.0, portDiff = 0.0;
    // The raw counts are independent of the values above: setting sample or po does not move them,
    // so a test that needs a matching pair sets both.
    unsigned long sampleCounts = 1000000, poCounts = 1000000, qCounts = 3200000,
                  tempCounts = 3372700;
    // Indexed directly by EValve, so a valve's number must stay below 10. SetAllValves writes only
    // entries 0 to 7; the last two change through the single and pair setters.
    EValveState valves[10] = {};
    bool servoOn = false, balance = false;
    EServoDirection direction = eServoDirection1;
    double target = 0.0;
    int elevator = 0;
    int zeroResult = 4;
    SCalibrationARM calibration;  // what the module holds; the desktop's records replace it
    // One entry per ZeroTransducers call, in call order, so the size is also the number of calls.
    std::vector<std::vector<bool>> zeroed;
    std::function<void()> onRead;      // called on every sample reading (drives the scenario)
    std::function<void()> onQuantity;  // called on every quantity reading
    std::function<void()> onServoOn;   // called as the sample servo is switched on
    std::function<void(CComManualTypes::EValve, EValveState)> onValve;  // one valve set
    // A module that stops answering: its readings stand where they were and come no more.
    bool answers = true;

    // Clearing answers shows only here and in ModuleAnswers. The reading methods do not look at
    // it: they go on returning the stored fields and calling their hooks.
    uint32_t StatusRefreshes() override { return answers ? 0u : 1u; }
    bool ModuleAnswers() override { return answers; }

    std::string GetSerialNumber() const override { return serial; }
    std::string GetModelName() const override { return "p"; }
    bool HasPoTube() const override { return poTube; }
    bool HasTallElevator() const override { return tall; }
    void SetSerialNumber(const std::string& s) override { serial = s; }
    // The hook runs before the fields are read, so what it assigns to sample or sampleCounts is
    // returned by this same reading. A hook must not call this method itself, or it recurses.
    double GetSamplePressure(unsigned long* c, bool) override {
        if (onRead) onRead();
        if (c) *c = sampleCounts;
        return sample;
    }
    double GetPoPressure(unsigned long* c, bool) override {
        if (c) *c = poCounts;
        return po;
    }
    // The counts are fixed and do not follow portDiff.
    double GetPortDifferentialPressure(unsigned long* c) override {
        if (c) *c = 9469000;
        return portDiff;
    }
    // As with the sample pressure, the hook runs first and can change the values this call hands
    // out. Either count pointer may be null.
    double GetQuantityAdsorbed(unsigned long* r, unsigned long* t, bool) override {
        if (onQuantity) onQuantity();
        if (r) *r = qCounts;
        if (t) *t = tempCounts;
        return qads;
    }
    double GetReservoirDifferentialPressure(unsigned long*, bool) override { return 0.0; }
    EValveState GetValveState(CComManualTypes::EValve v) override { return valves[v]; }
    CComManualTypes::ELEDState GetPowerLEDState() override { return CComManualTypes::eLEDOn; }
    double GetServoTarget() override { return target; }
    EServoDirection GetServoDirection() override { return direction; }
    bool GetServoOn() override { return servoOn; }
    bool GetBalanceServoEnabled() override { return balance; }
    double GetBalanceServoTarget() override { return 0.0; }
    double GetReservoirDifferentialPressureGold() override { return 0.0; }
    double GetSamplePressureGold() override { return 0.0; }
    double GetBalancePressureGold() override { return 0.0; }
    double GetPoPortPressureGold() override { return 0.0; }
    int GetElevatorState() override { return elevator; }
    // The state is stored before the hook runs, so a hook that asks GetValveState sees the new
    // one.
    void SetValveState(CComManualTypes::EValve v, EValveState s) override {
        valves[v] = s;
        if (onValve) onValve(v, s);
    }
    // Does not call onValve; a scenario that waits for that hook misses valves moved in pairs or
    // all together.
    void SetValvePairState(CComManualTypes::EValve a, CComManualTypes::EValve b,
                           EValveState s) override {
        valves[a] = valves[b] = s;
    }
    void SetAllValves(const EValveState s[8]) override {
        for (int i = 0; i < 8; ++i) valves[i] = s[i];
    }
    // Pulses leave no trace: valves keeps its states and no hook runs.
    void PulseValvePair(CComManualTypes::EValve, CComManualTypes::EValve, unsigned long) override {}
    void PulseValve(CComManualTypes::EValve, unsigned long) override {}
    // Switches the servo without calling onServoOn, unlike SetServoOn.
    void SetServo(bool on, EServoDirection d, double t, bool) override {
        servoOn = on;
        direction = d;
        target = t;
    }
    void SetServoTarget(double t, bool) override { target = t; }
    void SetServoDirection(EServoDirection d) override { direction = d; }
    // The hook runs only on the change from off to on, and before servoOn is updated, so it still
    // sees the servo off. A repeated switch-on does not call it again.
    void SetServoOn(bool on) override {
        if (on && !servoOn && onServoOn) onServoOn();
        servoOn = on;
    }
    void SetBalanceServoEnabled(bool e) override { balance = e; }
    void SetBalanceServoTarget(double, bool) override {}
    void SetPowerLEDState(CComManualTypes::ELEDState) override {}
    // Nothing is carried out, and IsOperationFinished is true from the start, so a wait for the
    // end passes at its first poll.
    void DoOperation(const SOperation&, bool) override {}
    void AveragePressures(bool) override {}
    bool IsIdle() override { return true; }
    bool IsActive() override { return true; }
    bool IsOperationFinished() override { return true; }
    SCalibrationARM GetCalibrationData() override { return calibration; }
    void CancelOperation() override {}
    // Leaves calibration untouched; only SetCalibrationData or the test itself replaces it.
    void ResetPressureCalibrations() override {}
    void SetCalibrationData(const SCalibrationARM& c) override { calibration = c; }
    void SetReferenceCalibrationData(const SReferenceCalibration&) override {}
    void SetReferenceCalibrationByOptions(const std::vector<bool>&) override {}
    void SetElevator(CComManualTypes::EElevatorActuation a) override {
        // Lowering gives 0 and raising gives 4 at once, with no travel in between; another
        // actuation keeps the present state.
        elevator = a == CComManualTypes::eElevatorLower   ? 0
                   : a == CComManualTypes::eElevatorRaise ? 4
                                                          : elevator;
    }
    int ZeroTransducers(const std::vector<bool>& s, bool) override {
        // The selection is recorded whatever zeroResult says, so refused or failed attempts are
        // counted too.
        zeroed.push_back(s);
        return zeroResult;
    }
    int ScaleTransducers(const std::vector<bool>&, double) override { return 4; }
    int SetFirstServoCalibrationPoint() override { return 0; }
    int SetSecondServoCalibrationPoint() override { return 0; }
    int SetBalanceServoOffset() override { return 0; }
    int SetQuantityAdsorbedCalibration(double, double) override { return 0; }
    int MatchPoOffset() override { return 0; }
};

// A desktop program's start record of one adsorption point for a sample of `mass` grams.
inline SStartAnalysis DesktopStartRecord(float mass) {
    // Fields not assigned below stay as SStartAnalysis initialises them.
    SStartAnalysis r;
    r.fMass = mass;
    r.fDensity = 1.0f;
    r.sSampleId = "desktop";
    r.fEvacuationRate = 500.0f;
    r.fEvacuationTimeMin = 0.1f;
    r.ulFreeSpaceMode = 4;
    r.fEnteredPo = 760.0f;
    r.fBathTemperature = 77.35f;
    r.afTargets = {0.1f};
    // Both counts match the single entry of afTargets, which leaves no desorption targets. They
    // are not derived from the vector, so a test that adds a target has to adjust them as well.
    r.uTargets = r.uAdsorptionTargets = 1;
    r.fNonideality = 5.0f;
    r.fDensityConversion = 0.0015468f;
    r.fMolecularArea = 0.162f;
    return r;
}
