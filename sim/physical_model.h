// The physics behind the simulated analysis module: gas volumes joined by valves and two
// proportional servos, the Dewar elevator and bath, condensation in the cold zones, the sample's
// uptake, and the transducers that report all of it as raw converter counts (the inverse of the
// controller's conversions). Time only moves through AdvanceTo, in steps of at most 50 ms, so a
// test drives it with any clock it likes and hours of analysis cost milliseconds.
#pragma once

#include <cstdint>
#include <random>

#include "sim/isotherm.h"
#include "sim/scenario.h"

namespace qvx::sim {

// Nominal transducer constants of the module (the controller's conversions use the same).
constexpr double kSampleZeroCounts = 887000.0;
constexpr double kPressureScale = 0.0001252;  // mmHg per count, sample and Po ports
constexpr double kPortDiffZeroCounts = 9469000.0;
constexpr double kPortDiffScale = 1.478e-6;
constexpr double kResDiffZeroCounts = 3200000.0;
constexpr double kResDiffScale = 6.16e-5;
// The reservoir differential transducer reads from -150 mmHg (balance below sample) upward; the
// converter's zero leaves room to about -197, which the transducer never reaches.
constexpr double kResDiffFloorMmHg = -150.0;
constexpr double kTemperatureZeroCounts = 3372700.0;
constexpr double kTemperatureScale = 9.574e-5;  // deg C per count
constexpr double kServoFactor = 132.2;          // sample counts per dosing-servo count
constexpr double kServoOffset = -4700.0;        // dosing-servo counts
constexpr double kBalanceZeroCounts = 33600.0;
constexpr double kBalanceScale = 0.0003784;  // mmHg per balance-servo count
constexpr uint32_t kMaxCounts = 0xFFFFFF;

enum ENode {
    kManifold,
    kSampleReservoir,
    kBalanceReservoir,
    kSamplePort,
    kBalancePort,
    kPoTube,
    kAdsorptiveLine,  // gas line between the supply's shut-off valve and the adsorptive valve
    kHeliumLine,
    kNodeCount
};

class CPhysicalModel {
public:
    explicit CPhysicalModel(const SScenario& scenario);

    double Now() const { return m_now; }
    // Moves the model forward to time t (seconds); earlier times are ignored.
    void AdvanceTo(double t);

    // Valves 0-9 as commanded; a stuck valve keeps its stuck state.
    void SetValve(int valve, bool open);
    bool ValveOpen(int valve) const;
    // Dosing servo: direction 0 raises the sample pressure, 1 lowers it; counts as sent.
    void SetDosingServo(bool on, int direction, unsigned counts);
    void SetBalanceServo(bool on, unsigned counts);
    // Elevator motor: +1 raise, -1 lower, 0 stop.
    void SetElevatorMotor(int direction);
    int ElevatorMotion() const { return m_elevatorMotion; }
    bool ElevatorAtTop() const { return m_elevatorPosition >= 1.0; }
    bool ElevatorAtBottom() const { return m_elevatorPosition <= 0.0; }
    double ElevatorPosition() const { return m_elevatorPosition; }
    double Immersion() const { return m_immersion; }
    void SetAveraging(bool on) { m_averaging = on; }
    // Takes the fault switches (leak, stuck valve, stuck servo, transducer fault) of a scenario.
    void SetFaults(const SScenario& faults);
    // The operator takes the sample tube off (the port then stands open to the room) or puts a
    // tube full of room air back on.
    void SetSampleTubeRemoved(bool removed);
    // The operator puts a reference volume on the sample port instead of the sample tube, as for
    // the quantity-adsorbed calibration: an empty tube like the balance tube carrying a chamber
    // of the stated volume (cm3 STP of gas per 760 mmHg); 0 puts the sample tube back. Either way
    // the port then holds room air.
    void SetReferenceVolume(double cm3);
    double ReferenceVolume() const { return m_referenceVolume; }
    bool SampleTubeRemoved() const { return m_tubeRemoved; }
    // The operator opens or closes the shut-off valve of a gas supply (1 adsorptive, 2 helium):
    // closed, the gas line behind it holds what it has and can be evacuated through its valve.
    void SetSupplyOpen(int gasValve, bool open);
    bool SupplyOpen(int gasValve) const {
        return gasValve == 2 ? m_heliumSupply : m_adsorptiveSupply;
    }
    // The operator fills or empties the dewar.
    void SetDewarFilled(bool filled) { m_s.dewarFilled = filled; }

    // True state.
    double Pressure(ENode node) const;
    double InertFraction(ENode node) const;
    double Amount(ENode node) const { return m_gas[node]; }
    double AdsorbedCm3Stp() const { return m_adsorbed; }
    double Liquid(ENode node) const { return m_liquid[node]; }
    double TargetPressureOfServoCounts(unsigned counts) const;
    // Sets a node's gas directly (test set-ups).
    void SetGas(ENode node, double pressure, double inertFraction);

    // Raw converter readings with the module's noise, 0 to 0xFFFFFF.
    uint32_t SampleCounts();
    uint32_t PoCounts();
    uint32_t PortDifferentialCounts();
    uint32_t ReservoirDifferentialCounts();
    uint32_t TemperatureCounts();

    const SScenario& Scenario() const { return m_s; }
    CIsotherm& Isotherm() { return m_isotherm; }

private:
    void Step(double dt);
    // Gas (cm3 STP) per mmHg of a node at its present pressure: the warm part ideal, the cold
    // part denser by the adsorptive's non-ideality.
    double Capacity(ENode node) const;
    // The node's warm and cold parts as an ideal gas fills them (cm3 STP per mmHg).
    void IdealCapacities(ENode node, double& warm, double& cold) const;
    // The non-ideality (per mmHg) of gas in a cold zone holding that fraction of helium or air.
    double ColdNonIdeality(double inertFraction) const;
    double ColdTemperature() const;
    void Exchange(ENode a, ENode b, double g, double dt);
    void Regulate(ENode reservoir, ENode port, double target, double g, double dt);
    void ExchangeSource(double sourcePressure, double sourceInert, ENode b, double g, double dt);
    void Move(ENode from, ENode to, double amount);
    void CondenseOrEvaporate(ENode node, double dt);
    uint32_t Counts(double value, double sigma, ETransducer which);

    SScenario m_s;
    CIsotherm m_isotherm;
    std::mt19937_64 m_rng;
    double m_now = 0.0;
    double m_gas[kNodeCount] = {};    // cm3 STP
    double m_inert[kNodeCount] = {};  // cm3 STP of helium or air within m_gas
    double m_liquid[kNodeCount] = {};
    double m_adsorbed = 0.0;  // cm3 STP held by the sample
    bool m_valve[10] = {};
    bool m_servoOn = false;
    int m_servoDirection = 1;
    unsigned m_servoCounts = 0;
    bool m_servoUnseated = false;  // a new target or direction waits to move the valve
    bool m_balanceOn = false;
    unsigned m_balanceCounts = 33600;
    int m_elevatorMotion = 0;
    double m_elevatorPosition = 0.0;
    double m_immersion = 0.0;
    bool m_averaging = false;
    bool m_tubeRemoved = false;
    double m_referenceVolume = 0.0;
    bool m_adsorptiveSupply = true;
    bool m_heliumSupply = true;
};

}  // namespace qvx::sim
