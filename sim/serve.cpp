/*
 * Plays the hardware around a controller by creating the serial ports, FIFOs and files it uses and
 * answering on them from the simulation. CAnalyzerServer covers the serial lines, the
 * interconnect, the simulation's control FIFO and the recorded replies of commands, while
 * CPanelServer covers the display and the keypad. Both follow the same order: Open creates the
 * paths, the caller then runs ServeOnce again and again, and Close removes them. Each ServeOnce
 * call waits in one poll and handles what has arrived, so reads and writes must not block. Nothing
 * here starts a thread.
 */
#include "sim/serve.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/board/command_runner.h"
#include "platform/board/paths.h"

namespace qvx::sim {
namespace {

// Continues after a partial write or a signal until all is written. The descriptors are
// non-blocking, so a full port returns an error instead of stalling the serving loop.
void WriteSome(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a full port drops the rest, as a line with nobody listening
        done += static_cast<size_t>(n);
    }
}

// Reads until the descriptor has nothing left, so it must be non-blocking; a blocking one would
// hang here once drained. End of file and errors end the loop too, and the bytes gathered so far
// are returned, possibly none.
std::string ReadAvailable(int fd) {
    std::string bytes;
    char buf[4096];
    while (true) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    return bytes;
}

// An old entry is removed first, because mkfifo fails on an existing path and a run that ended
// without Close leaves its FIFOs behind. Only the owner may open the new one.
bool MakeFifo(const char* boardPath, std::string& error) {
    std::string path = qvx::board::BoardPath(boardPath);
    unlink(path.c_str());
    if (mkfifo(path.c_str(), 0600) != 0) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// The replies of the board's commands that the simulated hardware around it decides, each its
// exit status on the first line and then what it prints. "ping -c 4 HOST" on a
// board whose network answers, and on one whose hosts stay silent; the board reads the
// statistics line.
const char* const kPingAnswered =
    "0\n"
    "PING host 56(84) bytes of data.\n"
    "64 bytes from host: icmp_seq=1 ttl=64 time=0.41 ms\n"
    "64 bytes from host: icmp_seq=2 ttl=64 time=0.38 ms\n"
    "64 bytes from host: icmp_seq=3 ttl=64 time=0.40 ms\n"
    "64 bytes from host: icmp_seq=4 ttl=64 time=0.39 ms\n"
    "\n"
    "--- host ping statistics ---\n"
    "4 packets transmitted, 4 received, 0% packet loss, time 3004ms\n"
    "rtt min/avg/max/mdev = 0.380/0.395/0.410/0.011 ms\n";
// Ping exits with 1 when it sent packets but heard nothing, and with 2 when it could not send at
// all, so the two network faults differ in status as well as in text.
const char* const kPingUnanswered =
    "1\n"
    "PING host 56(84) bytes of data.\n"
    "\n"
    "--- host ping statistics ---\n"
    "4 packets transmitted, 0 received, 100% packet loss, time 3062ms\n";
// Without a cable there is no route: ping gives up before sending anything.
const char* const kPingUnplugged =
    "2\n"
    "ping: connect: Network is unreachable\n";

// The board's mount of a USB stick's partition when no stick is in.
const char* const kMountNoStick = "32\nmount: special device /dev/sda1 does not exist\n";

// The file is named after the program alone, so there is one current reply per program.
// WriteReplies and Close both rely on this name.
std::string ReplyPath(const char* program) {
    return qvx::board::BoardPath(qvx::board::kPathRecordedReplies) + "/" + program;
}

bool WriteReply(const char* program, const std::string& text, std::string& error) {
    const std::string path = ReplyPath(program);
    // The temporary file sits in the same folder as the reply, since a rename replaces a file in
    // one step only within one file system.
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "w");
    bool ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose comes first in the condition so that the file is closed even after a failed write.
    // Its result counts because buffered bytes may reach the disk only then.
    if (f != nullptr) ok = std::fclose(f) == 0 && ok;
    // Renamed into place: a command run meanwhile reads the old reply or the new one, never half.
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

// m_interconnect and m_gauges are built from m_board, so the class must declare m_board before
// them: members are initialised in the order of declaration. No path is created until Open.
CAnalyzerServer::CAnalyzerServer(const SScenario& scenario)
    : m_surroundings(scenario), m_board(scenario), m_interconnect(m_board), m_gauges(m_board) {
    m_terminal.SetAttached(scenario.serialTerminal);
}

// Brings the reply files in line with m_surroundings. Open calls it once and Control calls it
// after each change, so a change takes effect without reopening anything.
bool CAnalyzerServer::WriteReplies(std::string& error) const {
    const char* ping = m_surroundings.network == ENetwork::Up     ? kPingAnswered
                       : m_surroundings.network == ENetwork::Down ? kPingUnanswered
                                                                  : kPingUnplugged;
    if (!WriteReply("ping", ping, error)) return false;
    // With a stick in, the mount answers as a recorded command does: done, nothing said.
    if (m_surroundings.usbStick) {
        unlink(ReplyPath("mount").c_str());
        return true;
    }
    return WriteReply("mount", kMountNoStick, error);
}

// Settings of the board's surroundings are handled here and everything else goes to the simulated
// board. "clear_faults" concerns both: it resets the surroundings and then continues to the board.
bool CAnalyzerServer::Control(const std::string& line, double now, std::string& error) {
    std::string key = line.substr(0, line.find_first_of(" \t"));
    if (key == "serial_terminal" || key == "network" || key == "usb_stick" ||
        key == "clear_faults") {
        SScenario updated = m_surroundings;
        // This is not a scenario key and ParseScenario would refuse it, so its values are set by
        // hand. They are the healthy ones, whatever the starting scenario said: a server started
        // with the network down has it up afterwards.
        if (key == "clear_faults") {
            updated.serialTerminal = true;
            updated.network = ENetwork::Up;
            updated.usbStick = true;
        } else if (!ParseScenario(line, updated, error)) {
            return false;
        }
        m_surroundings = updated;
        m_terminal.SetAttached(updated.serialTerminal);
        if (!WriteReplies(error)) return false;
        // The surroundings' own keys end here; only "clear_faults" is passed on, and only once the
        // replies have been written.
        if (key != "clear_faults") return true;
    }
    return m_board.Control(line, now, error);
}

CAnalyzerServer::~CAnalyzerServer() {
    Close();
}

// Makes a pseudo-terminal look like one of the board's serial ports. The server talks through the
// master, and the controller opens the other end through a link at the board's path.
bool CAnalyzerServer::OpenTerminal(const char* boardPath, board::CUniqueFd& master,
                                   board::CUniqueFd& slave, std::string& error) {
    // Non-blocking, because ReadAvailable reads until nothing is left. O_NOCTTY keeps the line
    // from becoming this process's controlling terminal, and O_CLOEXEC keeps it out of programs
    // started from here. The grant and unlock below must come before the other end is opened.
    master.reset(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!master || grantpt(master.get()) != 0 || unlockpt(master.get()) != 0) {
        error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    const char* name = ptsname(master.get());
    if (name == nullptr) {
        error = "cannot name the pseudo-terminal";
        return false;
    }
    // Keep the terminal open here too, so that the controller closing and reopening its port
    // does not hang up the line; and start it raw, as the board's ports are.
    slave.reset(open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!slave) {
        error = std::string("cannot open ") + name + ": " + std::strerror(errno);
        return false;
    }
    termios t{};
    // In its default mode a terminal echoes input and translates line ends, which would send the
    // server's own replies back to it and alter binary data. A failure to set the mode is
    // tolerated.
    if (tcgetattr(slave.get(), &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(slave.get(), TCSANOW, &t);
    }
    // The terminal's name can differ from run to run, so the fixed board path is a link to it. A
    // link left by an earlier run is removed first, since symlink does not replace one.
    std::string link = qvx::board::BoardPath(boardPath);
    unlink(link.c_str());
    if (symlink(name, link.c_str()) != 0) {
        error = "cannot link " + link + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool CAnalyzerServer::Open(std::string& error) {
    for (const char* p :
         {qvx::board::kPathChainSerial, qvx::board::kPathInterconnectIn, kPathSimControl}) {
        if (!qvx::board::MakeParentDirs(p)) {
            error = "cannot create the folder of " + qvx::board::BoardPath(p);
            return false;
        }
    }
    // Set before the first port or FIFO is created, so that Close also clears up after an Open
    // that fails halfway.
    m_open = true;
    // The file name is added because MakeParentDirs creates the folder above the path it is given,
    // here the replies folder itself.
    if (!qvx::board::MakeParentDirs(std::string(qvx::board::kPathRecordedReplies) + "/ping")) {
        error = "cannot create " + qvx::board::BoardPath(qvx::board::kPathRecordedReplies);
        return false;
    }
    // The chain stops at the first failure, whose `error` is then the one reported. The FIFOs must
    // exist before the opens below.
    if (!OpenTerminal(qvx::board::kPathChainSerial, m_chainMaster, m_chainSlave, error) ||
        !OpenTerminal(qvx::board::kPathConsoleSerial, m_gaugeMaster, m_gaugeSlave, error) ||
        !MakeFifo(qvx::board::kPathInterconnectIn, error) ||
        !MakeFifo(qvx::board::kPathInterconnectOut, error) || !MakeFifo(kPathSimControl, error) ||
        !WriteReplies(error))
        return false;
    // Read-write opens never block and never see end of file when the controller closes.
    m_interconnectIn.reset(open(qvx::board::BoardPath(qvx::board::kPathInterconnectIn).c_str(),
                                O_RDWR | O_NONBLOCK | O_CLOEXEC));
    // Holding the read end as well means that a write with no controller connected waits in the
    // FIFO instead of failing with a broken pipe.
    m_interconnectOut.reset(open(qvx::board::BoardPath(qvx::board::kPathInterconnectOut).c_str(),
                                 O_RDWR | O_NONBLOCK | O_CLOEXEC));
    m_control.reset(
        open(qvx::board::BoardPath(kPathSimControl).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (!m_interconnectIn || !m_interconnectOut || !m_control) {
        error = std::string("cannot open the interconnect FIFOs: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// Waits up to `timeoutMs` for input and then serves each source that has some. A timeout or an
// interrupting signal returns without doing anything, so the caller simply calls again. `now` is
// asked anew for each piece of input, so time spent on one source shows in the next.
void CAnalyzerServer::ServeOnce(int timeoutMs, const std::function<double()>& now) {
    pollfd fds[4] = {{m_chainMaster.get(), POLLIN, 0},
                     {m_gaugeMaster.get(), POLLIN, 0},
                     {m_interconnectIn.get(), POLLIN, 0},
                     {m_control.get(), POLLIN, 0}};
    int ready = poll(fds, 4, timeoutMs);
    if (ready <= 0) return;
    if (fds[0].revents & POLLIN) {
        std::string in = ReadAvailable(m_chainMaster.get());
        if (!in.empty()) WriteSome(m_chainMaster.get(), m_board.Receive(in, now()));
    }
    if (fds[1].revents & POLLIN) {
        // The gauges and the terminal both listen; each answers only what is meant for it.
        std::string in = ReadAvailable(m_gaugeMaster.get());
        if (!in.empty())
            WriteSome(m_gaugeMaster.get(), m_gauges.Receive(in, now()) + m_terminal.Receive(in));
    }
    if (fds[2].revents & POLLIN) {
        std::string in = ReadAvailable(m_interconnectIn.get());
        // The count is taken before Receive so that the buzzes this input caused can be told from
        // earlier ones: from 3 to 5 means two calls of onBuzzer. The reply goes out before those
        // calls.
        int before = m_interconnect.BuzzerCount();
        std::string out = m_interconnect.Receive(in, now());
        WriteSome(m_interconnectOut.get(), out);
        for (int i = before; i < m_interconnect.BuzzerCount(); ++i)
            if (onBuzzer) onBuzzer();
    }
    if (fds[3].revents & POLLIN) {
        // A read may end in the middle of a line, so the remainder is kept for the next call. From
        // "leak 0.5\nnetw" the first line is carried out now and "netw" waits for its end.
        m_controlLine += ReadAvailable(m_control.get());
        size_t end;
        while ((end = m_controlLine.find('\n')) != std::string::npos) {
            std::string line = m_controlLine.substr(0, end);
            m_controlLine.erase(0, end + 1);
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            std::string error;
            bool handled = false;
            // The extension, if set, sees the line first. It can refuse it by returning false, or
            // take it by setting `handled`; in both cases Control is skipped. onControl hears the
            // outcome either way.
            bool ok = !controlExtension || controlExtension(line, handled, error);
            if (ok && !handled) ok = Control(line, now(), error);
            if (onControl) onControl(line, ok, error);
        }
        // Checked after the complete lines have been taken out, so it limits only an unfinished
        // line and a long batch of short commands is unaffected.
        if (m_controlLine.size() > 4096) m_controlLine.clear();
    }
}

// May be called repeatedly, as the destructor calls it again. The m_open guard also keeps a server
// that never opened from deleting paths another one is using. After a partly failed Open some
// paths do not exist, so the results of unlink are ignored.
void CAnalyzerServer::Close() {
    if (!m_open) return;
    m_open = false;
    for (board::CUniqueFd* fd : {&m_chainMaster, &m_chainSlave, &m_gaugeMaster, &m_gaugeSlave,
                                 &m_interconnectIn, &m_interconnectOut, &m_control}) {
        fd->reset();
    }
    for (const char* p :
         {qvx::board::kPathChainSerial, qvx::board::kPathConsoleSerial,
          qvx::board::kPathInterconnectIn, qvx::board::kPathInterconnectOut, kPathSimControl})
        unlink(qvx::board::BoardPath(p).c_str());
    for (const char* program : {"ping", "mount"}) unlink(ReplyPath(program).c_str());
    // rmdir removes only an empty folder, so one that holds other programs' replies stays.
    rmdir(qvx::board::BoardPath(qvx::board::kPathRecordedReplies).c_str());
}

CPanelServer::~CPanelServer() {
    Close();
}

// The marker file is created last, so whoever sees it finds both FIFOs already open at this end.
bool CPanelServer::Open(std::string& error) {
    if (!qvx::board::MakeParentDirs(qvx::board::kPathDisplay) ||
        !qvx::board::MakeParentDirs(qvx::board::kPathKeypadMarker)) {
        error = "cannot create the folders under " + qvx::board::Root();
        return false;
    }
    m_open = true;
    if (!MakeFifo(qvx::board::kPathDisplay, error) || !MakeFifo(qvx::board::kPathKeypad, error))
        return false;
    m_lcd.reset(open(qvx::board::BoardPath(qvx::board::kPathDisplay).c_str(),
                     O_RDWR | O_NONBLOCK | O_CLOEXEC));
    m_kpd.reset(open(qvx::board::BoardPath(qvx::board::kPathKeypad).c_str(),
                     O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (!m_lcd || !m_kpd) {
        error = std::string("cannot open the display FIFOs: ") + std::strerror(errno);
        return false;
    }
    std::string marker = qvx::board::BoardPath(qvx::board::kPathKeypadMarker);
    // Only the marker's existence matters: nothing is written, and the descriptor closes when the
    // function returns while the file stays.
    board::CUniqueFd fd(open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    if (!fd) {
        error = "cannot create " + marker + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Returns what the display model reports for the new bytes, or false if none came. `extraFd` lets
// the caller wait for a descriptor of its own in the same poll; it is not read here, and a
// negative value leaves it out.
bool CPanelServer::ServeOnce(int timeoutMs, int extraFd, bool* extraReady) {
    pollfd fds[2] = {{m_lcd.get(), POLLIN, 0}, {extraFd, POLLIN, 0}};
    int ready = poll(fds, extraFd >= 0 ? 2 : 1, timeoutMs);
    // Set before the early return below, so the caller gets a valid answer after a timeout and
    // when only its own descriptor is ready.
    if (extraReady) *extraReady = ready > 0 && extraFd >= 0 && (fds[1].revents & POLLIN);
    if (ready <= 0 || !(fds[0].revents & POLLIN)) return false;
    return m_display.Feed(ReadAvailable(m_lcd.get()));
}

void CPanelServer::Type(char typed) {
    SendKeypadChars(KeypadCharsForTypedKey(typed));
}

// Dead keys are dropped here, on the way to the controller: with "5" dead, "1523" arrives as
// "123". Type passes through here too, so its characters are filtered in the same way.
void CPanelServer::SendKeypadChars(const std::string& chars) {
    std::string sent;
    for (char c : chars)
        if (m_deadKeys.find(c) == std::string::npos) sent.push_back(c);
    if (!sent.empty()) WriteSome(m_kpd.get(), sent);
}

// Takes only the dead keys and the dead cell from the scenario. The display is copied before the
// cell changes and compared row by row afterwards, so true means that the visible text differs and
// needs drawing again.
bool CPanelServer::SetFaults(const SScenario& faults) {
    m_deadKeys = faults.deadKeys;
    const CDisplayModel before = m_display;
    m_display.SetDeadCell(faults.deadCellRow, faults.deadCellColumn);
    for (int r = 0; r < CDisplayModel::kRows; ++r)
        if (m_display.Row(r) != before.Row(r)) return true;
    return false;
}

// Does nothing unless Open got as far as setting m_open, so a second call is harmless and a panel
// that never opened removes no files.
void CPanelServer::Close() {
    if (!m_open) return;
    m_open = false;
    m_lcd.reset();
    m_kpd.reset();
    unlink(qvx::board::BoardPath(qvx::board::kPathDisplay).c_str());
    unlink(qvx::board::BoardPath(qvx::board::kPathKeypad).c_str());
    unlink(qvx::board::BoardPath(qvx::board::kPathKeypadMarker).c_str());
}

}  // namespace qvx::sim
