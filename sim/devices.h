// The board's small devices around the module chain: the interconnect device (one-character
// commands that reset the first module into its boot loader or its application, and sound the
// buzzer) and the external reference gauges on the first serial port. Pure engines: bytes in,
// bytes out.
#pragma once

#include <string>
#include <string_view>

#include "sim/module_board.h"

namespace qvx::sim {

class CInterconnectDevice {
public:
    explicit CInterconnectDevice(CModuleBoard& board) : m_board(board) {}
    // Command bytes written to the device at time `now`; returns the response bytes (one per
    // finished reset).
    std::string Receive(std::string_view bytes, double now);
    int BuzzerCount() const { return m_buzzer; }

private:
    CModuleBoard& m_board;
    int m_buzzer = 0;
};

// The reference pressure gauge (reads the sample port, in mmHg) and the vacuum gauge (reads the
// manifold, in Torr) on the first serial port. Other traffic on that port is ignored.
class CGauges {
public:
    explicit CGauges(CModuleBoard& board) : m_board(board) {}
    std::string Receive(std::string_view bytes, double now);
    void SetPresent(bool pressureGauge, bool vacuumGauge) {
        m_pressurePresent = pressureGauge;
        m_vacuumPresent = vacuumGauge;
    }

private:
    CModuleBoard& m_board;
    std::string m_buffer;
    bool m_pressurePresent = true;
    bool m_vacuumPresent = true;
};

// The technician's terminal on the first serial port, for the CPU test's loop-back: it reads
// what the controller writes and, at a line asking to "Enter the characters X and then press
// Enter", types X and Enter. Other lines are only shown; unplugged, it types nothing.
class CSerialTerminal {
public:
    std::string Receive(std::string_view bytes);
    void SetAttached(bool attached) { m_attached = attached; }
    bool Attached() const { return m_attached; }

private:
    std::string m_line;
    bool m_attached = true;
};

}  // namespace qvx::sim
