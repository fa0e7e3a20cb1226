#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "controller/bootctrl.h"
#include "controller/cominitm.h"
#include "controller/comstrtm.h"
#include "controller/comtcpm.h"
#include "controller/discovery.h"
#include "controller/physicalkeypad.h"
#include "controller/physicalscreen.h"
#include "controller/scrtrnsm.h"
#include "controller/task_ui.h"
#include "controller/tasks.h"
#include "linklib/comdtlnk.h"
#include "linklib/tm1shot.h"
#include "platform/board/paths.h"
#include "platform/board/ports.h"
#include "platform/board/unique_fd.h"

volatile sig_atomic_t g_fCOMPortFree = 1;

void TaskCOMPort(int) {
    g_fCOMPortFree = !g_fCOMPortFree;
}

pid_t g_iMainPid = 0;

void ResetChildSignals() {
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    signal(SIGUSR1, SIG_DFL);
    signal(SIGCHLD, SIG_DFL);
    // A child must not outlive main, even when main itself is killed outright.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (g_iMainPid > 0 && getppid() != g_iMainPid) _exit(1);  // main is gone already
    // main forks with these signals blocked, so a SIGTERM sent to this child before its own
    // handlers were in place is still pending: unblocked now, it ends the child.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGHUP);
    sigaddset(&blocked, SIGUSR1);
    sigaddset(&blocked, SIGCHLD);
    sigprocmask(SIG_UNBLOCK, &blocked, nullptr);
}

CInputStream::CInputStream(int fd) : m_iFD(fd) {
    if (fd < 0) return;
    // The descriptor keeps the blocking mode its owner opened it with: the serial port is opened
    // non-blocking (OpenSerialInput), and standard input's mode is shared with whoever else holds
    // it, so it is not ours to change.
    termios t{};
    // On a descriptor that is no terminal these fail without effect, and it is read as it is.
    if (tcgetattr(fd, &t) == 0) {
        t.c_iflag &= ~(BRKINT | ISTRIP | INLCR | ICRNL | IXON);
#ifdef IUCLC
        t.c_iflag &= ~IUCLC;
#endif
        t.c_lflag &= ~(ISIG | ICANON | ECHO);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSAFLUSH, &t);
    }
}

void CInputStream::InitFDSet(fd_set* set) const {
    // While the CPU quality test holds the port, nothing is read here, so nothing is watched
    // either: its pending bytes would make every select() return at once.
    if (m_iFD >= 0 && g_fCOMPortFree) FD_SET(m_iFD, set);
}

size_t CInputStream::FilterKeys(char* bytes, size_t count) {
    size_t out = 0;
    for (size_t i = 0; i < count; ++i) {
        if (static_cast<unsigned char>(bytes[i]) < 128) bytes[out++] = bytes[i];
    }
    return out;
}

bool CInputStream::CheckFDActivity(fd_set* set, int keyPipe, bool remote) {
    if (m_iFD < 0 || !FD_ISSET(m_iFD, set) || !g_fCOMPortFree) return true;
    char buf[32];
    ssize_t n = read(m_iFD, buf, sizeof buf);
    if (n == 0) {
        // End of input (standard input closed): stop watching it instead of spinning.
        m_iFD = -1;
        return true;
    }
    if (n < 0) {
        // EAGAIN: another user of the port took what select() showed; nothing now, not a fault.
        // A port whose other end is gone (EIO) would stay ready for ever: stop watching it.
        if (errno != EAGAIN && errno != EINTR) m_iFD = -1;
        return true;
    }
    if (remote) return true;
    size_t keep = FilterKeys(buf, static_cast<size_t>(n));
    if (keyPipe >= 0 && keep > 0) {
        ssize_t w = write(keyPipe, buf, keep);
        (void)w;
    }
    return true;
}

qvx::board::CUniqueFd OpenSerialInput(const char* path) {
    return qvx::board::CUniqueFd(open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
}

namespace {
void CheckForNewClients(const STaskUIData* data, int count, CPhysicalScreen& screen,
                        CComOperBE& oper, CPhysicalKeyPad& keypad) {
    for (int i = 0; i < count; ++i) {
        STaskUIScreenData& s = data[i].pShared->sScreen;
        std::string name(s.szTopLine, strnlen(s.szTopLine, 20));
        if (screen.IsDisplayIndexValid(static_cast<unsigned>(i))) {
            screen.UpdateClient(static_cast<unsigned>(i), name);
        } else if (!name.empty()) {
            keypad.SetOutputPipe(i, data[i].iKeyPipeWrite);
            screen.AddClient(static_cast<unsigned>(i), name, &s);
            oper.SetLogMonitor(i, &data[i].pShared->cModuleLog);
        }
    }
}
}  // namespace

// The display's remote mode follows the link: on while a desktop program is connected, off
// while none is. An operation begun at the front panel keeps the panel, though, until it ends:
// its prompts wait for the operator there, and a desktop that links meanwhile is shown the
// operation but cannot answer them.
namespace {
void FollowTheLink(CCommPhysicalTCP& tcp, const CComOperBE& oper, CPhysicalScreen& screen) {
    const bool remote = tcp.IsConnected() && !oper.PanelOperationRunning();
    if (remote != screen.IsRemoteMode()) screen.SetRemoteMode(remote);
}
}  // namespace

void TaskUI(const STaskUIData* data, int count) {
    ResetChildSignals();
    signal(SIGPIPE, SIG_IGN);
    struct sigaction sa {};
    sa.sa_handler = TaskCOMPort;
    sigaction(SIGWINCH, &sa, nullptr);

    CPhysicalScreen screen(static_cast<unsigned>(count));
    CInputStream input(0);
    CPhysicalKeyPad keypad(screen, count);
    CCommPhysicalTCP tcp(qvx::board::LinkTcpPort(), qvx::board::DiscoveryUdpPort(),
                         qvx::board::ListenAddress());
    CCommDataLink link(&tcp);
    // Nothing of a client that went reaches the next one: queued packets, partial messages and
    // the channels' state all go with it.
    tcp.SetClientLostHandler([&link]() { link.Reset(true); });
    CDiscovery discovery;
    tcp.SetBroadcastHandler(
        [&discovery](const CCommTCPBase::SInstrumentIPAddr& d) { discovery.OnDatagram(d); });
    CCommStartupMass startup(&link, false);
    CComInitBE init(&link, keypad, data, count);
    CComOperBE oper(&link, keypad, data, count);
    CComManualBE manual(&link, keypad, data, count);
    CScrSystemArm& script0 = data[0].pShared->cScript;
    CScrCommTransportMass scriptChannel(&link, 4, script0, static_cast<char>(Request::eScript),
                                        data[0].iKeyPipeWrite);
    qvx::board::CUniqueFd serialOwner =
        OpenSerialInput(qvx::board::BoardPath(qvx::board::kPathConsoleSerial).c_str());
    CSerialStream serial(serialOwner.get());
    CBootControl::InitDone(true);

    for (unsigned long pass = 0;; ++pass) {
        CheckForNewClients(data, count, screen, oper, keypad);
        // The first serial port is left alone while its other user may be talking on it: a
        // script of module 0 (it may ask the reference gauges) or a pressure reference asked
        // for by the desktop program; the gauges have one owner, the module's reference monitor.
        const bool serialFree =
            !manual.IsPressureReferencePending() && script0.Process().State() == CScrProcess::eIdle;
        fd_set r, w, e;
        FD_ZERO(&r);
        FD_ZERO(&w);
        FD_ZERO(&e);
        int maxfd = -1;
        tcp.InitFDSet(&r, &w, &e);
        maxfd = tcp.MaxFD(maxfd);
        input.InitFDSet(&r);
        maxfd = input.FD() > maxfd ? input.FD() : maxfd;
        keypad.InitFDSet(&r);
        maxfd = keypad.MaxFD(maxfd);
        if (serialFree) {
            serial.InitFDSet(&r);
            maxfd = serial.FD() > maxfd ? serial.FD() : maxfd;
        }
        timeval tv{0, 10000};
        int rc = select(maxfd + 1, &r, &w, &e, &tv);
        if (rc > 0) {
            int target = screen.IsDisplayValid() ? keypad.PipeID(screen.GetCurrentIndex()) : -1;
            tcp.CheckFDActivity(&r, &w, &e);
            FollowTheLink(tcp, oper, screen);
            bool remote = screen.IsRemoteMode();
            input.CheckFDActivity(&r, target, remote);
            if (serialFree) serial.CheckFDActivity(&r, target, remote);
            keypad.ProcessChars(&r, remote);
        } else {
            // An operation of the panel's that ends hands the panel to a linked desktop.
            FollowTheLink(tcp, oper, screen);
        }
        for (int i = 0; i < count; ++i) {
            STaskUIShared& shared = *data[i].pShared;
            if (shared.bPressureReferenceReady) {
                shared.bPressureReferenceReady = 0;
                // The link serves slot 0 alone; another slot's reading has no one to go to.
                if (i == 0) manual.UploadPressureReference(shared.fPressureReference);
            }
        }
        CTimeOneShot::Tick();
        discovery.Poll();
        scriptChannel.WritePending();
        if (pass % 10 == 0) {
            screen.CheckUpdateScreen();
            if (tcp.IsConnected()) scriptChannel.CheckStatus();
        }
        // Everything the link queued in this pass goes out in one write.
        tcp.Flush();
    }
}
