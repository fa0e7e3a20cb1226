#include "controller/output_sinks.h"

#include <climits>
#include <cstdio>

#include <dirent.h>
#include <unistd.h>

#include "controller/io_serial.h"
#include "platform/board/paths.h"

namespace {
const char* const kFilterDir = "/var/opt/lib/print_filters/";
const char* const kFilterLink = "/var/opt/lib/print_filter";

std::string Replace(std::string s, char from, char to) {
    for (char& c : s)
        if (c == from) c = to;
    return s;
}
}  // namespace

void CSerialLineSink::Write(const std::string& text) {
    m_sText += text;
}

void CSerialLineSink::Spool() {
    CSerialTransmit job;
    job.OutputStream() << m_sText;
    m_sText.clear();
    job.Spool();
}

std::vector<std::string> CPrintFilters::GetDrivers() const {
    std::vector<std::string> drivers;
    if (DIR* d = opendir(qvx::board::BoardPath(kFilterDir).c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            drivers.push_back(Replace(name, '\\', '/'));
        }
        closedir(d);
    }
    return drivers;
}

std::string CPrintFilters::GetCurrentDriver() const {
    // Under a root prefix the target is as long as the prefix makes it, not just the board's path.
    char target[PATH_MAX];
    const ssize_t n = readlink(qvx::board::BoardPath(kFilterLink).c_str(), target, sizeof target);
    // A target that fills the room may be cut: no driver name is taken from it.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof target) return "";
    std::string t(target, static_cast<size_t>(n));
    const size_t slash = t.rfind('/');
    return Replace(slash == std::string::npos ? t : t.substr(slash + 1), '\\', '/');
}

void CPrintFilters::SetDriver(const std::string& name) {
    const std::string link = qvx::board::BoardPath(kFilterLink);
    // The link names the filter on the board; under a root prefix it points into the prefix.
    const std::string target = qvx::board::BoardPath(kFilterDir) + Replace(name, '/', '\\');
    unlink(link.c_str());
    qvx::board::MakeParentDirs(kFilterLink);
    (void)symlink(target.c_str(), link.c_str());
}

void CSerialPortSettings::Apply(const SSerialSettings& s) {
    if (!m_rPort.IsOpen()) {
        // The operator set them for a reason: say that the line does not run with them.
        std::fprintf(stderr,
                     "qvx_app: serial port not open: %d baud, %d data bits, %d stop bits, "
                     "parity %d, Xon/Xoff %d not applied\n",
                     s.iBaud, s.iDataBits, s.iStopBits, s.iParity, s.iXonXoff);
        return;
    }
    static const std::pair<int, speed_t> kSpeeds[] = {{110, B110},   {150, B150},    {300, B300},
                                                      {600, B600},   {1200, B1200},  {4800, B4800},
                                                      {9600, B9600}, {19200, B19200}};
    for (const auto& [baud, speed] : kSpeeds)
        if (baud == s.iBaud) m_rPort.SetBaud(speed);
    if (s.iDataBits == 7 || s.iDataBits == 8) m_rPort.SetDataBits(s.iDataBits);
    if (s.iStopBits == 1 || s.iStopBits == 2) m_rPort.SetStopBits(s.iStopBits);
    if (s.iParity >= 0 && s.iParity <= 2)
        m_rPort.SetParity(static_cast<CIOSerial::EParity>(s.iParity));
    if (s.iXonXoff == 0 || s.iXonXoff == 1) m_rPort.SetFlowControl(s.iXonXoff == 1);
}

void RegisterOutputSinks() {
    static CSetupSpooler<CPrinter> printer;
    static CSetupSpooler<CSerialTransmit> transmitter;
    static CSerialLineSink lines;
    static CPrintFilters filters;
    static CSerialPortSettings serial(CIOSerial::GetDevice(0));
    SSetupOptions::SetSpoolers(&printer, &transmitter);
    CControllerConsole::SetSerialTransmitSink(&lines);
    CControllerConsole::SetPrinterDrivers(&filters);
    SSetupOptions::SetSerialPortSetter(&serial);
}
