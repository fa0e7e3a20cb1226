#include "sim/physical_model.h"

#include <algorithm>
#include <cmath>

namespace qvx::sim {
namespace {

constexpr double kMaxStepS = 0.05;
constexpr double kStpK = 273.15;
constexpr double kAtmosphere = 760.0;

// Valve and servo conductances, as cm3 per second of room-temperature gas. The inlet, reservoir
// and port valves are wide: with 4-b and 4-s open the two reservoirs even out within a second and
// empty with the manifold, a second of open inlet charges the sample reservoir to several
// hundred mmHg, and the open sample port fills manifold and Po tube to the room within its
// ten seconds. The reservoir valves are as wide as the port valves, so that an open reservoir
// fills with the port beside it: an inlet closed once the port reads a pressure leaves the
// reservoir not far below it, however long the window was (a window timed on a sped-up clock
// is a few tenths of a second off whenever the commands reach the module late). The Po valve
// is narrow.
constexpr double kValveCm3PerS[8] = {300.0, 200.0, 200.0, 300.0, 300.0, 300.0, 300.0, 20.0};
constexpr double kServoCm3PerS = 8.0;
// A new target unseats the dosing servo's valve, which snaps open before it throttles: the snap
// passes this much room-temperature gas (cm3) per mmHg across the valve. Holding a standing
// target it throttles smoothly. A ramp that raises the target by a few mmHg every second so
// gains more than each step, and more the fuller the reservoir behind the servo.
constexpr double kServoSnapCm3PerMmHg = 0.13;
// The gas lines from the supplies' shut-off valves to the inlet valves.
constexpr double kGasLineCm3 = 20.0;
// A port without its tube: air comes in through the open fitting.
constexpr double kOpenPortCm3PerS = 1000.0;
constexpr double kServoBandMmHg = 2.0;
constexpr double kBalanceBandMmHg = 0.5;
constexpr double kCondensationTauS = 3.0;
constexpr double kWarmDesorptionTauS = 10.0;
constexpr double kImmersionRatePerS = 0.2;

// Which node each valve joins to the manifold (valves 0-2 join gas sources instead).
constexpr ENode kValveNode[8] = {kManifold,        kManifold,    kManifold,   kBalanceReservoir,
                                 kSampleReservoir, kBalancePort, kSamplePort, kPoTube};

}  // namespace

CPhysicalModel::CPhysicalModel(const SScenario& scenario)
    : m_s(scenario), m_isotherm(scenario), m_rng(scenario.seed) {
    // A sample tube just put on: ports and Po tube hold air, everything behind the valves is
    // under vacuum as the idle state leaves it.
    SetGas(kSamplePort, kAtmosphere, 1.0);
    SetGas(kBalancePort, kAtmosphere, 1.0);
    SetGas(kPoTube, m_s.poTube ? kAtmosphere : 0.0, 1.0);
    SetGas(kAdsorptiveLine, m_s.supplyPressureMmHg, 0.0);
    SetGas(kHeliumLine, m_s.supplyPressureMmHg, 1.0);
    if (m_s.stuckValve >= 0) m_valve[m_s.stuckValve] = m_s.stuckValveOpen;
}

double CPhysicalModel::ColdTemperature() const {
    double room = m_s.roomTemperatureC + kStpK;
    if (!m_s.dewarFilled) return room;
    return room - (room - m_s.bathTemperatureK) * m_immersion;
}

void CPhysicalModel::IdealCapacities(ENode node, double& warmPart, double& coldPart) const {
    double room = m_s.roomTemperatureC + kStpK;
    double warm = 0.0;
    double cold = 0.0;
    switch (node) {
        case kManifold:
            warm = m_s.manifoldVolumeCm3;
            break;
        case kAdsorptiveLine:
        case kHeliumLine:
            warm = kGasLineCm3;
            break;
        case kSampleReservoir:
        case kBalanceReservoir:
            warm = m_s.reservoirVolumeCm3;
            break;
        case kSamplePort:
            if (m_referenceVolume > 0.0) {
                // An empty tube like the balance tube, with the reference chamber on it. A
                // reference volume is stated as the gas it holds per 760 mmHg in cm3 STP (its
                // geometric volume brought to 0 deg C), so the chamber is that much larger at
                // room temperature.
                warm = m_s.sampleWarmVolumeCm3 + m_referenceVolume * room / kStpK;
                cold = m_s.sampleColdVolumeCm3;
                break;
            }
            warm = m_s.sampleWarmVolumeCm3;
            cold = std::max(0.05, m_s.sampleColdVolumeCm3 - SampleVolumeCm3(m_s));
            break;
        case kBalancePort:
            warm = m_s.balanceWarmVolumeCm3;
            cold = m_s.balanceColdVolumeCm3;
            break;
        case kPoTube:
            warm = m_s.poWarmVolumeCm3;
            cold = m_s.poColdVolumeCm3;
            break;
        default:
            break;
    }
    warmPart = kStpK / kAtmosphere * warm / room;
    coldPart = kStpK / kAtmosphere * cold / ColdTemperature();
}

double CPhysicalModel::ColdNonIdeality(double inertFraction) const {
    // The adsorptive is non-ideal only as cold as the bath makes it; helium stays ideal.
    if (!m_s.dewarFilled) return 0.0;
    return m_s.nonIdealityPerMmHg * m_immersion * (1.0 - std::clamp(inertFraction, 0.0, 1.0));
}

double CPhysicalModel::Capacity(ENode node) const {
    double warm = 0.0;
    double cold = 0.0;
    IdealCapacities(node, warm, cold);
    const double a = cold > 0.0 ? ColdNonIdeality(InertFraction(node)) : 0.0;
    const double n = m_gas[node];
    if (a <= 0.0 || n <= 0.0) return warm + cold;
    // The gas in the node at pressure P is P x (warm + cold x (1 + a P)): the pressure is the
    // positive root, and the capacity the gas per mmHg at that pressure.
    const double b = warm + cold;
    const double p = 2.0 * n / (b + std::sqrt(b * b + 4.0 * cold * a * n));
    return n / p;
}

double CPhysicalModel::Pressure(ENode node) const {
    return m_gas[node] / Capacity(node);
}

double CPhysicalModel::InertFraction(ENode node) const {
    return m_gas[node] > 1e-15 ? std::clamp(m_inert[node] / m_gas[node], 0.0, 1.0) : 0.0;
}

void CPhysicalModel::SetGas(ENode node, double pressure, double inertFraction) {
    double warm = 0.0;
    double cold = 0.0;
    IdealCapacities(node, warm, cold);
    pressure = std::max(0.0, pressure);
    m_gas[node] = pressure * (warm + cold * (1.0 + ColdNonIdeality(inertFraction) * pressure));
    m_inert[node] = m_gas[node] * std::clamp(inertFraction, 0.0, 1.0);
}

void CPhysicalModel::SetValve(int valve, bool open) {
    if (valve < 0 || valve > 9 || valve == m_s.stuckValve) return;
    m_valve[valve] = open;
}

bool CPhysicalModel::ValveOpen(int valve) const {
    return valve >= 0 && valve <= 9 && m_valve[valve];
}

void CPhysicalModel::SetDosingServo(bool on, int direction, unsigned counts) {
    if (on && (!m_servoOn || direction != m_servoDirection || counts != m_servoCounts))
        m_servoUnseated = true;
    m_servoOn = on;
    m_servoDirection = direction;
    m_servoCounts = counts;
}

void CPhysicalModel::SetBalanceServo(bool on, unsigned counts) {
    m_balanceOn = on;
    m_balanceCounts = counts;
}

void CPhysicalModel::SetElevatorMotor(int direction) {
    if (direction > 0 && ElevatorAtTop()) direction = 0;
    if (direction < 0 && ElevatorAtBottom()) direction = 0;
    m_elevatorMotion = direction;
}

void CPhysicalModel::SetFaults(const SScenario& f) {
    m_s.leakCm3StpPerMin = f.leakCm3StpPerMin;
    m_s.servoStuck = f.servoStuck;
    m_s.transducerFault = f.transducerFault;
    m_s.faultTransducer = f.faultTransducer;
    m_s.faultOverRange = f.faultOverRange;
    m_s.stuckValve = f.stuckValve;
    m_s.stuckValveOpen = f.stuckValveOpen;
    if (m_s.stuckValve >= 0) m_valve[m_s.stuckValve] = m_s.stuckValveOpen;
}

void CPhysicalModel::SetSupplyOpen(int gasValve, bool open) {
    if (gasValve == 2)
        m_heliumSupply = open;
    else
        m_adsorptiveSupply = open;
}

void CPhysicalModel::SetReferenceVolume(double cm3) {
    m_referenceVolume = std::max(0.0, cm3);
    m_tubeRemoved = false;
    SetGas(kSamplePort, kAtmosphere, 1.0);
}

void CPhysicalModel::SetSampleTubeRemoved(bool removed) {
    if (m_tubeRemoved && !removed) SetGas(kSamplePort, kAtmosphere, 1.0);
    m_tubeRemoved = removed;
}

double CPhysicalModel::TargetPressureOfServoCounts(unsigned counts) const {
    double sampleCounts = (static_cast<double>(counts) - m_s.servoOffset) * m_s.servoFactor;
    // The servo regulates on the sample transducer's counts, so its target follows that
    // transducer's true constants.
    return (sampleCounts - m_s.sampleZeroCounts) * m_s.sampleScale;
}

void CPhysicalModel::Move(ENode from, ENode to, double amount) {
    if (amount < 0.0) {
        std::swap(from, to);
        amount = -amount;
    }
    amount = std::min(amount, m_gas[from]);
    double inert = amount * InertFraction(from);
    m_gas[from] -= amount;
    m_inert[from] = std::max(0.0, m_inert[from] - inert);
    m_gas[to] += amount;
    m_inert[to] += inert;
}

// Relaxes the pressure difference of two volumes joined by conductance g exactly over dt (so
// the step is stable whatever the volumes), conserving the gas.
void CPhysicalModel::Exchange(ENode a, ENode b, double g, double dt) {
    if (g <= 0.0) return;
    double ka = Capacity(a);
    double kb = Capacity(b);
    double inv = 1.0 / ka + 1.0 / kb;
    double dp = m_gas[a] / ka - m_gas[b] / kb;
    double amount = dp * (1.0 - std::exp(-g * inv * dt)) / inv;
    Move(a, b, amount);
}

// A servo's flow: the exchange through its opening, but never past the pressure it regulates the
// port to (the servo closes as the port reaches its target).
void CPhysicalModel::Regulate(ENode reservoir, ENode port, double target, double g, double dt) {
    double ka = Capacity(reservoir);
    double kb = Capacity(port);
    double inv = 1.0 / ka + 1.0 / kb;
    double dp = m_gas[reservoir] / ka - m_gas[port] / kb;
    double amount = dp * (1.0 - std::exp(-g * inv * dt)) / inv;
    double limit = (target - m_gas[port] / kb) * kb;  // gas that brings the port to target
    if (amount > 0.0) amount = std::min(amount, std::max(0.0, limit));
    if (amount < 0.0) amount = std::max(amount, std::min(0.0, limit));
    Move(reservoir, port, amount);
}

void CPhysicalModel::ExchangeSource(double sourcePressure, double sourceInert, ENode b, double g,
                                    double dt) {
    if (g <= 0.0) return;
    double kb = Capacity(b);
    double amount = (sourcePressure - m_gas[b] / kb) * (1.0 - std::exp(-g / kb * dt)) * kb;
    if (amount >= 0.0) {
        m_gas[b] += amount;
        m_inert[b] += amount * sourceInert;
    } else {
        double out = std::min(-amount, m_gas[b]);
        double inert = out * InertFraction(b);
        m_gas[b] -= out;
        m_inert[b] = std::max(0.0, m_inert[b] - inert);
    }
}

void CPhysicalModel::CondenseOrEvaporate(ENode node, double dt) {
    double k = Capacity(node);
    double adsorptive = m_gas[node] - m_inert[node];
    double partial = adsorptive / k;
    double f = 1.0 - std::exp(-dt / kCondensationTauS);
    if (m_immersion >= 0.999 && m_s.dewarFilled) {
        if (partial > m_s.bathPoMmHg) {
            double dn = (partial - m_s.bathPoMmHg) * k * f;
            m_gas[node] -= dn;
            m_liquid[node] += dn;
        } else if (m_liquid[node] > 0.0) {
            double dn = std::min(m_liquid[node], (m_s.bathPoMmHg - partial) * k * f);
            m_gas[node] += dn;
            m_liquid[node] -= dn;
        }
    } else if (m_liquid[node] > 0.0) {
        double dn = m_liquid[node] * (1.0 - std::exp(-dt / 2.0));
        m_gas[node] += dn;
        m_liquid[node] -= dn;
    }
}

void CPhysicalModel::Step(double dt) {
    const double room = m_s.roomTemperatureC + kStpK;
    const double perCm3 = kStpK / (kAtmosphere * room);  // cm3 STP per (cm3 mmHg) at room

    // Elevator and the bath around the cold zones.
    if (m_elevatorMotion != 0) {
        double travel = m_s.tallElevator ? m_s.tallElevatorTravelS : m_s.elevatorTravelS;
        m_elevatorPosition += m_elevatorMotion * dt / travel;
        if (m_elevatorPosition >= 1.0 || m_elevatorPosition <= 0.0) {
            m_elevatorPosition = std::clamp(m_elevatorPosition, 0.0, 1.0);
            m_elevatorMotion = 0;
        }
    }
    double immersionTarget =
        ElevatorAtTop() ? 1.0 : std::clamp((m_elevatorPosition - 0.7) / 0.3, 0.0, 1.0) * 0.9;
    if (m_immersion < immersionTarget)
        m_immersion = std::min(immersionTarget, m_immersion + kImmersionRatePerS * dt);
    else
        m_immersion = std::max(immersionTarget, m_immersion - kImmersionRatePerS * dt);

    // The regulators hold the gas lines at the supply pressure while their shut-off is open.
    if (m_adsorptiveSupply) SetGas(kAdsorptiveLine, m_s.supplyPressureMmHg, 0.0);
    if (m_heliumSupply) SetGas(kHeliumLine, m_s.supplyPressureMmHg, 1.0);

    // Valves.
    for (int v = 0; v < 8; ++v) {
        if (!m_valve[v]) continue;
        double g = kValveCm3PerS[v] * perCm3;
        if (v == 0)
            ExchangeSource(0.0, 0.0, kManifold, g, dt);
        else if (v == 1)
            Exchange(kAdsorptiveLine, kManifold, g, dt);
        else if (v == 2)
            Exchange(kHeliumLine, kManifold, g, dt);
        else if (v == 7 && !m_s.poTube)
            continue;
        else
            Exchange(kManifold, kValveNode[v], g, dt);
    }

    // Dosing servo between the sample reservoir and the sample port. It opens in proportion to
    // the error, and only when the flow would move the pressure towards its target.
    if (m_servoOn && !m_s.servoStuck) {
        double ps = Pressure(kSamplePort);
        const double pr = Pressure(kSampleReservoir);
        const double target = TargetPressureOfServoCounts(m_servoCounts);
        double err = m_servoDirection == 0 ? target - ps : ps - target;
        const bool helps = m_servoDirection == 0 ? pr > ps : pr < ps;
        if (err > 0.0 && helps) {
            if (m_servoUnseated) {
                // The valve leaves its seat with a snap: a burst of gas passes before it throttles.
                // The burst is the gas of its minimum opening for a moment, in proportion to the
                // pressure across it, and never more than evens out reservoir and port.
                const double kr = Capacity(kSampleReservoir);
                const double kp = Capacity(kSamplePort);
                const double even = (pr - ps) / (1.0 / kr + 1.0 / kp);
                const double burst = kServoSnapCm3PerMmHg * perCm3 * (pr - ps);
                Move(kSampleReservoir, kSamplePort,
                     even > 0.0 ? std::min(burst, even) : std::max(burst, even));
                ps = Pressure(kSamplePort);
                err = m_servoDirection == 0 ? target - ps : ps - target;
            }
            if (err > 0.0)
                Regulate(kSampleReservoir, kSamplePort, target,
                         kServoCm3PerS * perCm3 * std::min(1.0, err / kServoBandMmHg), dt);
        }
        m_servoUnseated = false;
    }
    // Balance servo between the balance reservoir and the balance port: holds the port
    // differential (sample minus balance) at its target.
    if (m_balanceOn) {
        double ps = Pressure(kSamplePort);
        double pb = Pressure(kBalancePort);
        double pr = Pressure(kBalanceReservoir);
        double wanted =
            ps - (static_cast<double>(m_balanceCounts) - m_s.balanceZeroCounts) * kBalanceScale;
        double err = wanted - pb;
        bool helps = err > 0.0 ? pr > pb : pr < pb;
        if (err != 0.0 && helps)
            Regulate(kBalanceReservoir, kBalancePort, wanted,
                     kServoCm3PerS * perCm3 * std::min(1.0, std::fabs(err) / kBalanceBandMmHg), dt);
    }

    // An open port (no tube on it) is the room.
    if (m_tubeRemoved) ExchangeSource(kAtmosphere, 1.0, kSamplePort, kOpenPortCm3PerS * perCm3, dt);
    // A leak lets room air into the sample port.
    if (m_s.leakCm3StpPerMin > 0.0)
        ExchangeSource(kAtmosphere, 1.0, kSamplePort, m_s.leakCm3StpPerMin / 60.0 / kAtmosphere,
                       dt);

    CondenseOrEvaporate(kSamplePort, dt);
    CondenseOrEvaporate(kBalancePort, dt);
    if (m_s.poTube) CondenseOrEvaporate(kPoTube, dt);

    // The sample's uptake approaches its equilibrium with a time constant; a warm sample gives
    // its gas back.
    double adsorptive = m_gas[kSamplePort] - m_inert[kSamplePort];
    double partial = std::max(0.0, adsorptive) / Capacity(kSamplePort);
    double equilibrium = 0.0;
    double tau = kWarmDesorptionTauS;
    if (m_immersion >= 0.999 && m_s.dewarFilled && m_referenceVolume <= 0.0) {
        equilibrium = m_s.sampleMassG * m_isotherm.Uptake(partial / m_s.bathPoMmHg);
        tau = m_s.adsorptionTauS;
    } else {
        m_isotherm.Uptake(0.0);
    }
    double delta = (equilibrium - m_adsorbed) * (1.0 - std::exp(-dt / tau));
    if (delta > 0.0) delta = std::min(delta, 0.5 * std::max(0.0, adsorptive));
    m_adsorbed += delta;
    m_gas[kSamplePort] -= delta;
    if (m_gas[kSamplePort] < m_inert[kSamplePort]) m_gas[kSamplePort] = m_inert[kSamplePort];
}

void CPhysicalModel::AdvanceTo(double t) {
    while (m_now < t) {
        double dt = std::min(kMaxStepS, t - m_now);
        Step(dt);
        m_now += dt;
        if (t - m_now < 1e-9) m_now = t;
    }
}

uint32_t CPhysicalModel::Counts(double value, double sigma, ETransducer which) {
    if (m_s.transducerFault && m_s.faultTransducer == which)
        return m_s.faultOverRange ? kMaxCounts : 0;
    sigma *= m_s.noiseScale;
    if (m_averaging) sigma /= std::sqrt(8.0);
    if (sigma > 0.0) value += std::normal_distribution<double>(0.0, sigma)(m_rng);
    value = std::clamp(std::round(value), 0.0, static_cast<double>(kMaxCounts));
    return static_cast<uint32_t>(value);
}

uint32_t CPhysicalModel::SampleCounts() {
    return Counts(m_s.sampleZeroCounts + Pressure(kSamplePort) / m_s.sampleScale, 12.0,
                  ETransducer::Sample);
}

uint32_t CPhysicalModel::PoCounts() {
    double p = m_s.poTube ? Pressure(kPoTube) : 0.0;
    return Counts(m_s.poZeroCounts + p / m_s.poScale, 12.0, ETransducer::Po);
}

uint32_t CPhysicalModel::PortDifferentialCounts() {
    double dp = Pressure(kSamplePort) - Pressure(kBalancePort);
    return Counts(kPortDiffZeroCounts + dp / kPortDiffScale, 200.0, ETransducer::PortDifferential);
}

uint32_t CPhysicalModel::ReservoirDifferentialCounts() {
    // The transducer's output bottoms out at its rated negative range, above the converter's.
    double dp =
        std::max(kResDiffFloorMmHg, Pressure(kBalanceReservoir) - Pressure(kSampleReservoir));
    return Counts(kResDiffZeroCounts + dp / kResDiffScale, 8.0, ETransducer::ReservoirDifferential);
}

uint32_t CPhysicalModel::TemperatureCounts() {
    return Counts(kTemperatureZeroCounts + m_s.roomTemperatureC / kTemperatureScale, 4.0,
                  ETransducer::Temperature);
}

}  // namespace qvx::sim
