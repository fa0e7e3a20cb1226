// The line that up to ten simulated flowing-gas degas units share, and its two transports: a
// pseudo-terminal (the program opens its slave side as a serial port) and a TCP listener. The
// line takes the program's frames (";" + unit digit + command + ";"), hands each command to the
// unit with that digit and sends its reply (unit digit + payload + ";").
//
// Faults per unit, to test the program's side: no reply at all, a garbled status reply, a reply
// that arrives in two pieces some time apart, a reply longer than any the program accepts, a
// reply without its terminator, a reply holding bytes that are not text, and a reply that starts
// with another unit's digit.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "linklib/unique_fd.h"
#include "sim/flowgas/flowgas_unit.h"

namespace qvx::sim {

struct SFlowGasFaults {
    bool silent = false;
    bool garbled = false;
    bool split = false;
    bool overlong = false;
    bool noTerminator = false;
    bool binary = false;
    bool wrongDigit = false;
};

class CFlowGasLine {
public:
    static constexpr int kUnits = 10;
    // The second piece of a split reply comes this long after the first.
    static constexpr double kSplitGapSec = 0.7;
    static constexpr size_t kOverlongBytes = 3000;

    // The unit at a digit (0-9); null where none is fitted.
    CFlowGasUnit* Unit(int index);
    CFlowGasUnit& AddUnit(int index, std::string identification = "4711");
    SFlowGasFaults& Faults(int index) { return m_faults.at(static_cast<size_t>(index)); }

    // Bytes from the program.
    void Feed(const char* data, size_t count, double nowSec);
    // Bytes for the program that are due by `nowSec`.
    std::string TakeOutput(double nowSec);
    void Advance(double nowSec);
    uint64_t FramesSeen() const { return m_frames; }

private:
    void Answer(const std::string& frame, double nowSec);

    std::array<std::unique_ptr<CFlowGasUnit>, kUnits> m_units;
    std::array<SFlowGasFaults, kUnits> m_faults{};
    std::string m_frame;
    bool m_inFrame = false;
    struct SPending {
        double dueSec;
        std::string bytes;
    };
    std::deque<SPending> m_output;
    uint64_t m_frames = 0;
};

// Serves a line over a pseudo-terminal or over TCP on the loopback interface.
class CFlowGasServer {
public:
    explicit CFlowGasServer(CFlowGasLine& line) : m_line(line) {}
    CFlowGasServer(const CFlowGasServer&) = delete;
    CFlowGasServer& operator=(const CFlowGasServer&) = delete;

    // A raw pseudo-terminal; `slavePath` names the side the program opens.
    bool OpenPty(std::string& slavePath, std::string& error);
    // Listens on 127.0.0.1 at `port` (0: any free port, see Port()).
    bool OpenTcp(uint16_t port, std::string& error);
    uint16_t Port() const { return m_port; }

    // Waits up to `timeoutMs` real milliseconds for bytes from the program (0: only looks),
    // takes what came and writes the replies due at `nowSec`. True when anything moved.
    bool ServeOnce(int timeoutMs, double nowSec);
    uint64_t BytesWritten() const { return m_written; }
    uint64_t BytesRead() const { return m_read; }
    // Drops the program's TCP connection (a broken cable).
    void DropClient() { m_client.Reset(); }

private:
    int DataFd() const;
    bool WriteOut(double nowSec);

    CFlowGasLine& m_line;
    CUniqueFd m_master;
    CUniqueFd m_slave;
    CUniqueFd m_listen;
    CUniqueFd m_client;
    uint16_t m_port = 0;
    std::string m_unsent;
    uint64_t m_written = 0;
    uint64_t m_read = 0;
};

}  // namespace qvx::sim
