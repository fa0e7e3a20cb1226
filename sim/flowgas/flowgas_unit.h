// A simulated flowing-gas degas unit: six ports, each with a heater, a gas valve and a degas
// program of up to five steps (ramp to a soak temperature at a rate, hold it for minutes), driven
// by a model clock in seconds. It answers the unit's text commands (the text after the unit
// digit, without the framing) and builds the six-port status reply.
//
// What the unit does with a program is ours to choose; only the replies and the status grammar
// are what the desktop program relies on: ramp, then soak, then message 'S' at the end of every
// step; after the last step the port cools ('C'), reports message 'F' and goes idle once cold and
// its messages are cleared. Cancel ends a run with message 'K', skip ends the current step early.
// Messages stay until cleared ("CLR").
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qvx::sim {

struct SFlowGasStep {
    int soakC = 0;
    int rateCPerMin = 0;
    int soakMinutes = 0;
};

class CFlowGasUnit {
public:
    static constexpr int kPorts = 6;
    static constexpr double kAmbientC = 25;
    // Cooling after the last step, and the temperature at which the port counts as cold.
    static constexpr double kCoolRateCPerMin = 20;
    static constexpr double kColdC = 50;

    enum class EPhase { kIdle, kRamp, kSoak, kCool };

    struct SPort {
        double readingC = kAmbientC;
        int setPoint = 0;
        bool valveOpen = false;
        EPhase phase = EPhase::kIdle;
        int step = 0;
        double phaseStartSec = 0;  // start of the soak
        double runStartSec = 0;
        std::vector<SFlowGasStep> program;
        char message = '0';
        std::array<int, 3> messageNumbers{0, 0, 0};
        bool heaterFault = false;    // reports message 'T' at the next status
        bool finishPending = false;  // the program ended: 'F' follows
    };

    explicit CFlowGasUnit(std::string identification = "4711", std::string model = "947");

    // Handles one command (the text after the unit digit). True when the command has a reply,
    // which is then in `reply` (without unit digit and terminator). Unknown commands have none.
    bool Handle(const std::string& command, double nowSec, std::string& reply);
    // Moves the ports' temperatures and programs on to `nowSec`.
    void Advance(double nowSec);
    std::string StatusPayload() const;

    const SPort& Port(int port) const { return m_ports.at(static_cast<size_t>(port)); }
    SPort& MutablePort(int port) { return m_ports.at(static_cast<size_t>(port)); }
    int CommandCount(const std::string& prefix) const;
    const std::vector<std::string>& Commands() const { return m_commands; }

    // The unit answers its first "QRY" without a model text and gives it after "EXE".
    bool needsExe = false;
    std::string identification;
    std::string model;

private:
    void StartProgram(SPort& port, const std::vector<SFlowGasStep>& program, double nowSec);
    void EndStep(SPort& port, double nowSec);
    static void SetMessage(SPort& port, char letter, int a, int b, int c);
    int Minute(const SPort& port, double nowSec) const;

    std::array<SPort, kPorts> m_ports;
    std::vector<std::string> m_commands;
    bool m_executed = false;
    double m_lastSec = 0;
};

}  // namespace qvx::sim
