/*
 * Models six heated ports on a clock the caller supplies and turns text commands into state
 * changes or replies. Handle first brings the ports up to the given time through Advance and then
 * acts, so a status reply describes that moment. A run ramps and soaks step by step; EndStep moves
 * it to the next step or to cooling, and Advance takes it back to idle. Each port has a single
 * message slot on which the end of a run waits: 'F' is not posted until the slot is cleared, and
 * the port does not go idle until it is clear again.
 */
#include "sim/flowgas/flowgas_unit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qvx::sim {

namespace {

// The port digit of a command ("CAN3" -> 3), or -1.
int PortOf(const std::string& command, size_t at) {
    if (command.size() <= at) return -1;
    const char c = command[at];
    return c >= '0' && c <= '5' ? c - '0' : -1;
}

// Whole numbers separated by blanks, as the program writes a degas program.
std::vector<int> Numbers(const std::string& text) {
    std::vector<int> out;
    const char* p = text.c_str();
    while (*p != '\0') {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        // strtol skips leading blanks. Where no number follows, as after the trailing blank of
        // "100 10 2 ", end stays at p and the loop has to stop.
        if (end == p) break;
        out.push_back(static_cast<int>(v));
        p = end;
    }
    return out;
}

}  // namespace

CFlowGasUnit::CFlowGasUnit(std::string identificationText, std::string modelText)
    : identification(std::move(identificationText)), model(std::move(modelText)) {}

int CFlowGasUnit::Minute(const SPort& port, double nowSec) const {
    return std::max(0, static_cast<int>((nowSec - port.runStartSec) / 60.0));
}

// The slot holds one message, so a new one replaces whatever had not been cleared. The letter '0'
// stands for no message, and how many of the numbers are reported depends on the letter.
void CFlowGasUnit::SetMessage(SPort& port, char letter, int a, int b, int c) {
    port.message = letter;
    port.messageNumbers = {a, b, c};
}

void CFlowGasUnit::StartProgram(SPort& port, const std::vector<SFlowGasStep>& program,
                                double nowSec) {
    port.program = program;
    port.step = 0;
    port.runStartSec = nowSec;
    port.phaseStartSec = nowSec;
    port.phase = EPhase::kRamp;
    // front() needs at least one step, which the DEG branch of Handle has checked.
    port.setPoint = program.front().soakC;
    port.valveOpen = true;
}

void CFlowGasUnit::EndStep(SPort& port, double nowSec) {
    // The message carries the number of the step that ended, so it is set before the step count
    // moves on.
    SetMessage(port, 'S', port.step, Minute(port, nowSec), 0);
    port.step += 1;
    if (port.step >= static_cast<int>(port.program.size())) {
        // The program is done: 'F' is reported while the port cools (once 'S' is cleared).
        port.finishPending = true;
        port.phase = EPhase::kCool;
        // The valve is left open while the port cools; Advance closes it on going idle.
        port.setPoint = 0;
        return;
    }
    port.phase = EPhase::kRamp;
    port.setPoint = port.program[static_cast<size_t>(port.step)].soakC;
    port.phaseStartSec = nowSec;
}

bool CFlowGasUnit::Handle(const std::string& command, double nowSec, std::string& reply) {
    Advance(nowSec);
    // Unknown and rejected commands are recorded too, so CommandCount tells what was sent, not
    // what took effect.
    m_commands.push_back(command);
    reply.clear();
    const std::string name = command.substr(0, 3);
    if (name == "GSN") {
        reply = identification;
        return true;
    }
    if (name == "QRY") {
        reply = "A=1.20:B=" + ((needsExe && !m_executed) ? std::string() : model + " FlowPrep");
        return true;
    }
    if (name == "EXE") {
        m_executed = true;
        return false;
    }
    if (name == "STT") {
        reply = StatusPayload();
        return true;
    }
    const int p = PortOf(command, 3);
    if (p < 0) return false;
    SPort& port = m_ports[static_cast<size_t>(p)];
    if (name == "CAN") {
        if (port.phase != EPhase::kIdle) {
            SetMessage(port, 'K', port.step, Minute(port, nowSec), 0);
            // A cancelled run ends with 'K', so an 'F' still waiting from a finished program is
            // dropped.
            port.finishPending = false;
            port.phase = EPhase::kCool;
            port.setPoint = 0;
        }
    } else if (name == "CLR") {
        // Frees the slot; a waiting 'F' or a heater fault fills it again at the next Advance.
        SetMessage(port, '0', 0, 0, 0);
    } else if (name == "VAL" && command.size() >= 5) {
        port.valveOpen = command[4] == 'O';
    } else if (name == "SKP") {
        if (port.phase == EPhase::kRamp || port.phase == EPhase::kSoak) EndStep(port, nowSec);
    } else if (name == "TMP") {
        // PortOf has made sure of four characters, so the offset reaches at worst the terminating
        // NUL, and a bare "TMP3" sets 0.
        port.setPoint = std::atoi(command.c_str() + 4);
    } else if (name == "DEG" && command.size() >= 5) {
        // In "DEG01100 10 2 " the 0 is the port, the 1 the number of steps and the rest one
        // triple: 100 C, 10 C/min, 2 minutes. A count outside 1-5 or a wrong number of values
        // leaves the port as it was.
        const int n = command[4] - '0';
        const std::vector<int> v = Numbers(command.substr(5));
        if (n < 1 || n > 5 || static_cast<int>(v.size()) != 3 * n) return false;
        std::vector<SFlowGasStep> program;
        for (int i = 0; i < n; ++i) {
            const size_t at = static_cast<size_t>(i) * 3;
            program.push_back({v[at], v[at + 1], v[at + 2]});
        }
        StartProgram(port, program, nowSec);
    }
    return false;
}

// One call carries a port through at most one change of phase. A ramp that ends within a long
// interval starts its soak at nowSec, not at the moment the temperature was reached, so exact
// timing needs a call at that moment.
void CFlowGasUnit::Advance(double nowSec) {
    const double dtMin = std::max(0.0, nowSec - m_lastSec) / 60.0;
    m_lastSec = std::max(m_lastSec, nowSec);
    for (SPort& port : m_ports) {
        switch (port.phase) {
            case EPhase::kIdle: {
                // An idle heater holds its set point; without one the port cools to the room.
                const double target = port.setPoint > 0 ? port.setPoint : kAmbientC;
                const double change = kCoolRateCPerMin * dtMin;
                port.readingC = port.readingC < target ? std::min(target, port.readingC + change)
                                                       : std::max(target, port.readingC - change);
                break;
            }
            case EPhase::kRamp: {
                const SFlowGasStep& s = port.program[static_cast<size_t>(port.step)];
                // A rate below 1 is taken as 1, or the ramp might never end. Clamping to soakC
                // lets the comparison below recognise arrival, whether the port heats or cools
                // towards it.
                const double change = std::max(1, s.rateCPerMin) * dtMin;
                port.readingC = port.readingC < s.soakC
                                    ? std::min<double>(s.soakC, port.readingC + change)
                                    : std::max<double>(s.soakC, port.readingC - change);
                if (std::fabs(port.readingC - s.soakC) < 1e-9) {
                    port.phase = EPhase::kSoak;
                    port.phaseStartSec = nowSec;
                }
                break;
            }
            case EPhase::kSoak: {
                const SFlowGasStep& s = port.program[static_cast<size_t>(port.step)];
                if (nowSec - port.phaseStartSec >= s.soakMinutes * 60.0) EndStep(port, nowSec);
                break;
            }
            case EPhase::kCool:
                // The minute in 'F' is that of posting, so clearing 'S' late gives a larger
                // number.
                if (port.finishPending && port.message == '0') {
                    port.finishPending = false;
                    SetMessage(port, 'F', Minute(port, nowSec), 0, 0);
                }
                port.readingC = std::max(kAmbientC, port.readingC - kCoolRateCPerMin * dtMin);
                // Idle once cold and the messages are acknowledged.
                if (port.readingC <= kColdC && !port.finishPending && port.message == '0') {
                    port.phase = EPhase::kIdle;
                    port.valveOpen = false;
                }
                break;
        }
        // Stands after the phases, so an 'F' posted in this call keeps the slot and 'T' has to
        // wait until it is cleared.
        if (port.heaterFault && port.message == '0')
            SetMessage(port, 'T', static_cast<int>(port.readingC), port.setPoint,
                       Minute(port, nowSec));
    }
}

std::string CFlowGasUnit::StatusPayload() const {
    std::string out;
    char buf[64];
    for (const SPort& port : m_ports) {
        // A cooling port may read "100 0OCMS0 9:", that is reading 100, set point 0, valve open
        // (O), cooling (C), then message S with step 0 and minute 9.
        std::snprintf(buf, sizeof buf, "%d %d%c", static_cast<int>(std::lround(port.readingC)),
                      port.setPoint, port.valveOpen ? 'O' : 'C');
        out += buf;
        switch (port.phase) {
            case EPhase::kIdle:
                out += 'I';
                break;
            case EPhase::kCool:
                out += 'C';
                break;
            case EPhase::kRamp:
                out += 'D';
                out += std::to_string(port.step);
                out += 'R';
                break;
            case EPhase::kSoak: {
                // Counted up to the last Advance, as this method is given no time of its own.
                const int minutes = static_cast<int>((m_lastSec - port.phaseStartSec) / 60.0);
                out += 'D';
                out += std::to_string(port.step);
                out += 'S';
                out += std::to_string(minutes);
                break;
            }
        }
        const auto& n = port.messageNumbers;
        switch (port.message) {
            case 'S':
            case 'C':
            case 'K':
                std::snprintf(buf, sizeof buf, "M%c%d %d", port.message, n[0], n[1]);
                break;
            case 'F':
            case 'E':
                std::snprintf(buf, sizeof buf, "M%c%d", port.message, n[0]);
                break;
            case 'T':
                std::snprintf(buf, sizeof buf, "MT%d %d %d", n[0], n[1], n[2]);
                break;
            default:
                std::snprintf(buf, sizeof buf, "M0");
                break;
        }
        out += buf;
        out += ':';
    }
    return out;
}

int CFlowGasUnit::CommandCount(const std::string& prefix) const {
    return static_cast<int>(std::count_if(m_commands.begin(), m_commands.end(), [&](const auto& c) {
        return c.compare(0, prefix.size(), prefix) == 0;
    }));
}

}  // namespace qvx::sim
