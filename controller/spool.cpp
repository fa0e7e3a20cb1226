#include "controller/spool.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/board/command_runner.h"
#include "platform/board/paths.h"

namespace {
constexpr const char* kTemporaryDirectory = "/tmp/lpd/";
// A queue holds "." and ".." and the spooler's own files besides the jobs.
constexpr int kQueueOverhead = 4;
constexpr int kQueueLimit = 80;
}  // namespace

CLPD::CLPD() {
    Open();
}

CLPD::~CLPD() {
    Remove();
}

bool CLPD::Open() {
    // Every module process prints through the same folder: the process id keeps the names apart.
    static unsigned s_counter = 0;
    const std::string board = std::string(kTemporaryDirectory) + std::to_string(getpid()) + "-" +
                              std::to_string(s_counter);
    s_counter = (s_counter + 1) % 100;
    qvx::board::MakeParentDirs(board);
    m_sPath = qvx::board::BoardPath(board);
    m_cOut.clear();
    m_cOut.open(m_sPath, std::ios::out | std::ios::trunc);
    return m_cOut.good();
}

void CLPD::Remove() {
    if (m_cOut.is_open()) m_cOut.close();
    if (!m_sPath.empty()) std::remove(m_sPath.c_str());
    m_sPath.clear();
}

bool CLPD::QueueFull() const {
    DIR* d = opendir(qvx::board::BoardPath(QueueDirectory()).c_str());
    if (!d) return false;
    int n = 0;
    while (readdir(d)) ++n;
    closedir(d);
    return n - kQueueOverhead > kQueueLimit;
}

bool CLPD::Spool() {
    m_cOut.close();
    if (QueueFull()) return false;
    // An argument vector, never a shell line: the path cannot add a command.
    const auto r =
        qvx::board::RunCommand({"/usr/bin/lpr", "-r", std::string("-P") + QueueName(), m_sPath});
    if (!r.started || r.exitStatus != 0) return false;
    // The spooler owns the file now.
    m_sPath.clear();
    Open();
    return true;
}

void CLPD::Cancel() {
    Remove();
    Open();
}

CPrinter::operator bool() const {
    struct stat st {};
    const std::string path =
        qvx::board::BoardPath(std::string(qvx::board::kPathUsbPrinterDir) + "/lp0");
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void CPrinter::RawPrint(const char* text) {
    const std::string path =
        qvx::board::BoardPath(std::string(qvx::board::kPathUsbPrinterDir) + "/lp0");
    // The device node is opened, never made: without a printer there is nothing to write to.
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    if (text != nullptr) {
        const size_t size = std::strlen(text);
        size_t done = 0;
        while (done < size) {
            const ssize_t n = write(fd, text + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
    }
    close(fd);
}

CSerialTransmit::operator bool() const {
    const int fd = open(qvx::board::BoardPath(qvx::board::kPathConsoleSerial).c_str(),
                        O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}
