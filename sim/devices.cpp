/*
 * Simulates the devices on the controller's serial lines: each Receive consumes bytes, possibly a
 * partial command, and returns the reply. Incomplete input stays buffered between calls, and the
 * gauges read their pressures from the shared module board.
 */
#include "sim/devices.h"

#include <cstdio>

namespace qvx::sim {

std::string CInterconnectDevice::Receive(std::string_view bytes, double now) {
    std::string out;
    for (char c : bytes) {
        if (c == '1') {
            m_board.ResetIntoLoader(now);
            out.push_back(c);
        } else if (c == '2') {
            m_board.ResetIntoApplication(now);
            out.push_back(c);
        } else if (c == '3') {
            // Counted only; unlike the two resets it is not echoed.
            ++m_buzzer;
        }
    }
    return out;
}

std::string CGauges::Receive(std::string_view bytes, double now) {
    std::string out;
    for (char c : bytes) {
        m_buffer.push_back(c);
        // Keeps the newest 256 bytes, so input without a line end cannot grow the buffer.
        if (m_buffer.size() > 256) m_buffer.erase(0, m_buffer.size() - 256);
        char buf[64];
        // Only the end of the buffer is compared, so stray bytes ahead of a command do no harm.
        if (c == '\n' && m_buffer.size() >= 8 &&
            m_buffer.compare(m_buffer.size() - 8, 8, "*0100P3\n") == 0) {
            m_buffer.clear();
            // An absent gauge consumes the request and stays silent.
            if (!m_pressurePresent) continue;
            m_board.AdvanceTo(now);
            std::snprintf(buf, sizeof buf, "*0001%.3f\r\n", m_board.Model().Pressure(kSamplePort));
            out += buf;
        } else if (c == '\r' && m_buffer.size() >= 6 &&
                   m_buffer.compare(m_buffer.size() - 6, 6, "#01RD\r") == 0) {
            m_buffer.clear();
            if (!m_vacuumPresent) continue;
            m_board.AdvanceTo(now);
            // A pressure of 0.005 is sent as "*01 5.00E-03".
            std::snprintf(buf, sizeof buf, "*01 %.2E\r", m_board.Model().Pressure(kManifold));
            out += buf;
        } else if (c == '\n' || c == '\r') {
            m_buffer.clear();
        }
    }
    return out;
}

std::string CSerialTerminal::Receive(std::string_view bytes) {
    static constexpr std::string_view kAsk = "Enter the characters ";
    static constexpr std::string_view kThen = " and then press Enter";
    std::string out;
    for (char c : bytes) {
        if (c != '\r' && c != '\n') {
            // No prompt is this long: a runaway line is dropped rather than kept growing.
            if (m_line.size() < 256) m_line.push_back(c);
            continue;
        }
        const std::string line = std::move(m_line);
        m_line.clear();
        // "Enter the characters 42 and then press Enter" is answered with "42" and a carriage
        // return. The length check keeps the two fixed parts from overlapping and also drops the
        // empty line between CR and LF.
        if (!m_attached || line.size() < kAsk.size() + kThen.size() ||
            line.compare(0, kAsk.size(), kAsk) != 0 ||
            line.compare(line.size() - kThen.size(), kThen.size(), kThen) != 0)
            continue;
        out += line.substr(kAsk.size(), line.size() - kAsk.size() - kThen.size());
        out += '\r';
    }
    return out;
}

}  // namespace qvx::sim
