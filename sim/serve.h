// Where the simulator takes control lines (faults on demand, the operator's sample tube); under
// the board root, but no path of the board itself.
inline constexpr const char* kPathSimControl = "/var/sim/control";

// Serves the simulated hardware where the controller's path table expects it: pseudo-terminals
// for the module chain ("/dev/ttyAM1") and the first serial port with the gauges and a terminal
// ("/dev/ttyAM0"), the interconnect device's two FIFOs, and the replies that the controller's
// recorded ping and mount get from the network and the USB port, all under the board root. The
// controller opens the terminal links as if they were the board's serial ports.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/board/unique_fd.h"
#include "sim/devices.h"
#include "sim/front_panel.h"
#include "sim/module_board.h"

namespace qvx::sim {

class CAnalyzerServer {
public:
    explicit CAnalyzerServer(const SScenario& scenario);
    ~CAnalyzerServer();
    CAnalyzerServer(const CAnalyzerServer&) = delete;
    CAnalyzerServer& operator=(const CAnalyzerServer&) = delete;

    // Creates the terminals and FIFOs under the current board root. On failure returns false
    // with a message.
    bool Open(std::string& error);
    // Waits up to `timeoutMs` real milliseconds for input and serves what came; `now` gives the
    // simulated time in seconds at which it arrived.
    void ServeOnce(int timeoutMs, const std::function<double()>& now);
    // Removes the links and FIFOs it created.
    void Close();

    CModuleBoard& Board() { return m_board; }
    CInterconnectDevice& Interconnect() { return m_interconnect; }
    // Called for each buzzer sound (the simulator prints it) and for each control line, with
    // its outcome.
    std::function<void()> onBuzzer;
    std::function<void(const std::string& line, bool ok, const std::string& error)> onControl;
    // Sees every control line first; sets `handled` when the line was its own, and returns false
    // with a message when it refused it. sim_analyzer uses it for the front panel's lines ("key
    // ...", its faults) when it serves the panel too.
    std::function<bool(const std::string& line, bool& handled, std::string& error)>
        controlExtension;
    // One control line for the hardware around the module ("serial_terminal yes|no", "network
    // up|down|unplugged", "usb_stick yes|no"; "clear_faults" also plugs the terminal and the stick
    // in and brings the network up), else for the module (CModuleBoard::Control).
    bool Control(const std::string& line, double now, std::string& error);

private:
    bool OpenTerminal(const char* boardPath, board::CUniqueFd& master, board::CUniqueFd& slave,
                      std::string& error);
    // The network and the USB port as the controller's recorded commands see them: the
    // replies its ping and mount get.
    bool WriteReplies(std::string& error) const;

    SScenario m_surroundings;  // the terminal, the network and the stick, as switched last
    CModuleBoard m_board;
    CInterconnectDevice m_interconnect;
    CGauges m_gauges;
    CSerialTerminal m_terminal;
    board::CUniqueFd m_chainMaster;
    board::CUniqueFd m_chainSlave;
    board::CUniqueFd m_gaugeMaster;
    board::CUniqueFd m_gaugeSlave;
    board::CUniqueFd m_interconnectIn;
    board::CUniqueFd m_interconnectOut;
    board::CUniqueFd m_control;
    std::string m_controlLine;
    bool m_open = false;
};

// The front panel's two devices: the display FIFO ("/dev/lcd") that the controller writes its
// display protocol into, and the keypad FIFO ("/dev/kpd") it reads key characters from. Also
// creates the marker file that tells the controller a display is fitted.
class CPanelServer {
public:
    CPanelServer() = default;
    ~CPanelServer();
    CPanelServer(const CPanelServer&) = delete;
    CPanelServer& operator=(const CPanelServer&) = delete;

    bool Open(std::string& error);
    // Waits up to `timeoutMs` for display bytes (and for `extraFd`, when not -1, which the
    // caller serves itself); returns true when the screen changed.
    bool ServeOnce(int timeoutMs, int extraFd = -1, bool* extraReady = nullptr);
    // A key typed at the simulator: its keypad characters go to the controller.
    void Type(char typed);
    // Keypad characters as they are ("A", "E", digits...).
    void SendKeypadChars(const std::string& chars);
    // The panel's faults of a scenario: its dead keys never reach the controller, its dead
    // display cell never lights. Returns true when the screen as seen changed.
    bool SetFaults(const SScenario& faults);
    void Close();

    const CDisplayModel& Display() const { return m_display; }

private:
    CDisplayModel m_display;
    std::string m_deadKeys;
    board::CUniqueFd m_lcd;
    board::CUniqueFd m_kpd;
    bool m_open = false;
};

}  // namespace qvx::sim
