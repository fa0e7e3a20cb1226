/*
 * Gives the controller tests a board root of their own, pipes, and a serial line whose far end is
 * a thread behind a pseudo-terminal. That thread reads what the code under test writes, keeps it
 * for Received() and offers it to a responder until nothing more is consumed. ChainResponder cuts
 * the stream at semicolons, and HealthyModuleReply can supply its answers. Responders run on the
 * far end's thread, so data they share with a test needs a lock.
 */
#include "fakes.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "controller/am_chain.h"
#include "controller/am_control.h"
#include "platform/board/command_runner.h"
#include "platform/board/paths.h"

CTempRoot::CTempRoot() {
    // In the test program's temporary folder, which goes with the program whatever a test left.
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvx_ctrl_test_XXXXXX";
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer.
    m_sDir = mkdtemp(templ.data());
    qvx::board::SetRoot(m_sDir);
}

CTempRoot::~CTempRoot() {
    qvx::board::CommandMode old = qvx::board::GetCommandMode();
    // The removal goes through in Run mode whichever mode the test chose; that mode is put back
    // afterwards.
    qvx::board::SetCommandMode(qvx::board::CommandMode::Run);
    qvx::board::RunCommand({"rm", "-rf", m_sDir});
    qvx::board::SetCommandMode(old);
    qvx::board::SetRoot("/");
}

std::string CTempRoot::Path(const std::string& boardPath) const {
    return qvx::board::BoardPath(boardPath);
}

bool MakeOwnedPipe(OwnedPipe& ends) {
    return qvx::board::MakePipe(ends[0], ends[1], 0);
}

bool MakeOwnedCommandPipe(OwnedPipe& ends) {
    int fds[2];
    if (!CreateCommandPipe(fds)) return false;
    ends[0].reset(fds[0]);
    ends[1].reset(fds[1]);
    return true;
}

CFarEnd::CFarEnd(Responder responder) : m_responder(std::move(responder)) {
    m_cMaster.reset(posix_openpt(O_RDWR | O_NOCTTY));
    grantpt(m_cMaster.get());
    unlockpt(m_cMaster.get());
    m_sSlave = ptsname(m_cMaster.get());
    // Keep a slave descriptor open so the line never hangs up between the controller's opens.
    m_cSlaveKeep.reset(open(m_sSlave.c_str(), O_RDWR | O_NOCTTY));
    // Without raw mode the line would echo replies back to the far end and turn carriage returns
    // into newlines.
    termios t{};
    tcgetattr(m_cSlaveKeep.get(), &t);
    cfmakeraw(&t);
    tcsetattr(m_cSlaveKeep.get(), TCSANOW, &t);
    // Started last, because Run() uses the master descriptor and the responder at once.
    m_thread = std::thread([this] { Run(); });
}

CFarEnd::~CFarEnd() {
    m_fStop = true;
    // The thread must end before the members it uses are destroyed; an idle Run() sees the flag
    // within one 20 ms poll.
    m_thread.join();
}

std::string CFarEnd::Received() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sReceived;
}

void CFarEnd::Send(const std::string& bytes) {
    ssize_t n = write(m_cMaster.get(), bytes.data(), bytes.size());
    (void)n;
}

void CFarEnd::Run() {
    std::string pending;
    while (!m_fStop) {
        pollfd p{m_cMaster.get(), POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        char buf[4096];
        ssize_t n = read(m_cMaster.get(), buf, sizeof buf);
        if (n <= 0) continue;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_sReceived.append(buf, static_cast<size_t>(n));
        }
        pending.append(buf, static_cast<size_t>(n));
        // One read may hold several messages or part of one: "0QRY;0G" gives one reply and leaves
        // "0G" pending.
        while (!pending.empty()) {
            std::string reply;
            size_t used = m_responder(pending, reply);
            if (!reply.empty()) Send(reply);
            if (used == 0) break;
            pending.erase(0, used);
        }
    }
}

// `lines` and `linesMutex` are kept as pointers: they must outlive the far end, and a list needs a
// mutex with it.
CFarEnd::Responder ChainResponder(std::function<std::string(const std::string&)> reply,
                                  std::vector<std::string>* lines, std::mutex* linesMutex) {
    return [reply, lines, linesMutex](const std::string& pending, std::string& out) -> size_t {
        size_t end = pending.find(';');
        if (end == std::string::npos) return 0;
        std::string line = pending.substr(0, end + 1);
        if (lines) {
            std::lock_guard<std::mutex> lock(*linesMutex);
            lines->push_back(line);
        }
        out = reply(line);
        return end + 1;
    };
}

std::string HealthyModuleReply(const std::string& line) {
    // The shortest line is an address, three letters and a semicolon; only address 0 is answered.
    if (line.size() < 5 || line[0] != '0') return "";
    std::string cmd = line.substr(1, 3);
    if (cmd == "QRY") return "0QRY6573,1.0;";
    if (cmd == "GSN") return "0GSN1234;";
    if (cmd == "GTS") return "0GTSI;";
    if (cmd == "GTL") return std::string("0GTL") + '\x01' + ";";
    if (cmd == "GTH") return "0GTH1F000;";  // Po tube, not tall, servo bits
    if (cmd == "GSV") return "0GSV0;";
    if (cmd == "GTP") return "0GTP0F0F58;";  // 986,968 counts: 12.52 mmHg
    if (cmd == "GTO") return "0GTO0D88B8;";
    if (cmd == "GTD") return "0GTD907D48;";
    if (cmd == "GRP") return "0GRP30D400;";
    if (cmd == "GRT") return "0GRT33769C;";
    if (cmd == "GTT") return "0GTT1234;";
    if (cmd == "GTB") return "0GTB8340;";
    if (cmd == "GCD") return "0GCD" + CAMChain::FormatCalibration(SCalibrationARM()) + ";";
    if (cmd == "GRF") return "0GRF1,2,3,4,5,6,7,8;";
    return "";
}

bool WaitUntil(const std::function<bool()>& cond, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!cond()) {
        // The last check counts a condition that came true during the final sleep.
        if (std::chrono::steady_clock::now() >= end) return cond();
        usleep(2000);
    }
    return true;
}
