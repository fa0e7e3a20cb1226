// The controller board's file-system layout behind one root prefix.
//
// Every device node and system file that the controller or a simulator opens goes through
// BoardPath(), so the same code runs on the board (root "/") and on a development machine or in a
// test (root = a temporary folder where the simulators create FIFOs and pseudo-terminal links).
//
// Use:
//     qvx::board::InitRootFromEnvironment();       // QVX_ROOT, or "/" when unset
//     qvx::board::SetRoot(argValue);               // a "--root DIR" command-line option wins
//     int fd = open(qvx::board::BoardPath(qvx::board::kPathChainSerial).c_str(), O_RDWR);
//     qvx::board::MakeParentDirs(qvx::board::kPathRunAppMarker);   // before creating a file
//
// The root is per process; child processes forked after SetRoot inherit it, and programs started
// later (simulators, qvx_app) should be given the same QVX_ROOT or --root.
#pragma once

#include <string>
#include <string_view>

namespace qvx::board {

// Board paths, as the controller names them on the board.
inline constexpr const char* kPathConsoleSerial = "/dev/ttyAM0";  // first serial port, gauges
inline constexpr const char* kPathChainSerial = "/dev/ttyAM1";    // analysis-module chain
inline constexpr const char* kPathDisplay = "/dev/lcd";
inline constexpr const char* kPathKeypad = "/dev/kpd";
inline constexpr const char* kPathInterconnectIn = "/dev/interconnect_in";
inline constexpr const char* kPathInterconnectOut = "/dev/interconnect_out";
inline constexpr const char* kPathUsbDevice = "/dev/sda1";
inline constexpr const char* kPathUsbMount = "/mnt/usb";
inline constexpr const char* kPathSystemFiles = "/var/opt/lib/";
inline constexpr const char* kPathRunAppMarker = "/var/opt/lib/qvx_runapp";
inline constexpr const char* kPathAppVersion = "/var/opt/lib/qvx_appversion";
inline constexpr const char* kPathBootVersion = "/var/opt/lib/qvx_bootversion";
inline constexpr const char* kPathBroadcastId = "/var/opt/lib/qvx_broadcast_id";
inline constexpr const char* kPathResetMarker = "/var/opt/lib/qvx_reset";
// Present when the front-panel display is fitted; without it nothing is written to the display.
inline constexpr const char* kPathKeypadMarker = "/var/opt/lib/qvx_keypad";
inline constexpr const char* kPathUsbPrinterDir = "/dev/usb";
inline constexpr const char* kPathAppImage = "/opt/bin/qvx_app.bin";
inline constexpr const char* kPathNetworkInterfaces = "/etc/network/interfaces";
inline constexpr const char* kPathMailRelayConf = "/etc/ssmtp/ssmtp.conf";
// Where the command runner logs the commands it records instead of running (simulation only).
inline constexpr const char* kPathCommandLog = "/var/log/qvx_commands.log";

// Sets the root from QVX_ROOT ("/" when unset or empty). Called once at start-up by each program.
void InitRootFromEnvironment();
// Sets the root explicitly (command line, tests). An empty text means "/". A relative root is
// made absolute against the current folder so that forked processes agree after a chdir.
void SetRoot(const std::string& root);
// The current root, always ending in "/".
const std::string& Root();
// True when the root is the real "/" (running on the board).
bool IsBoardRoot();

// The host path of a board path: the root prefix joined to it. A board path that is already
// relative is joined as it stands.
std::string BoardPath(std::string_view boardPath);

// Creates the folders above a board path (under the root) as needed. Returns false when one
// could not be created.
bool MakeParentDirs(std::string_view boardPath);

}  // namespace qvx::board
