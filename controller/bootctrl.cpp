/*
 * Keeps the boot choice and identity of the analyzer in small files on the board, and caches what
 * it reads of them in globals private to the process. The application version is pushed in by its
 * owner and written out, while the boot version and the image CRC are read on first request and
 * then served from memory until ResetCaches. The choice of the next program is the mere existence
 * of a marker file, so SetBootSelect has to run before Reboot ends the process. Network addresses
 * go through CNetworkInterface and are not cached here.
 */
#include "controller/bootctrl.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "controller/network_interface.h"
#include "linklib/comcrc.h"
#include "platform/board/paths.h"
#include "platform/board/unique_fd.h"

namespace {
int g_iInitState = CBootControl::eNotSet;
char g_szAppVersion[32] = {};
char g_szBootVersion[32] = {};
uint16_t g_usAppCRC = 0;

// Copies at most len - 1 characters, so the result is terminated even when cut: "12345" into a
// field of 4 gives "123" and a zero.
void CopyOut(const char* text, char* buf, unsigned len) {
    if (buf == nullptr || len == 0) return;
    // The text, then zero bytes to the end of the field.
    std::memset(buf, 0, len);
    std::memcpy(buf, text, strnlen(text, len - 1));
}

std::string Host(const char* boardPath) {
    return qvx::board::BoardPath(boardPath);
}
}  // namespace

void CBootControl::SetAppVersion(const char* text) {
    CopyOut(text ? text : "", g_szAppVersion, sizeof g_szAppVersion);
    qvx::board::MakeParentDirs(qvx::board::kPathAppVersion);
    // Truncated: a longer text from an earlier version must not leave its tail behind the line.
    qvx::board::CUniqueFd fd(open(Host(qvx::board::kPathAppVersion).c_str(),
                                  O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    // The cached text is already set by now, so GetAppVer answers correctly in this process even
    // when the file cannot be opened.
    if (!fd) return;
    std::string line = std::string(g_szAppVersion) + "\n";
    ssize_t n = pwrite(fd.get(), line.data(), line.size(), 0);
    (void)n;
}

void CBootControl::GetAppVer(char* buf, unsigned len) {
    CopyOut(g_szAppVersion, buf, len);
}

void CBootControl::GetBootVer(char* buf, unsigned len) {
    // An empty first byte means "not read yet". A missing or empty file leaves it so, and the next
    // call tries again.
    if (g_szBootVersion[0] == 0) {
        qvx::board::CUniqueFd fd(
            open(Host(qvx::board::kPathBootVersion).c_str(), O_RDONLY | O_CLOEXEC));
        if (fd) {
            char tmp[32] = {};
            ssize_t n = read(fd.get(), tmp, 32);
            fd.reset();
            if (n > 0) {
                // A read of all 32 bytes leaves no terminator, and strcspn would run past the
                // array without this one.
                tmp[31] = 0;
                tmp[strcspn(tmp, "\r\n")] = 0;
                std::memcpy(g_szBootVersion, tmp, sizeof tmp);
            }
        }
    }
    CopyOut(g_szBootVersion, buf, len);
}

const char* CBootControl::AppFilename() {
    return qvx::board::kPathAppImage;
}

uint16_t CBootControl::GetAppCRC() {
    // Zero stands for "not computed", which is also the answer when the image cannot be opened;
    // neither is cached.
    if (g_usAppCRC != 0) return g_usAppCRC;
    qvx::board::CUniqueFd fd(open(Host(qvx::board::kPathAppImage).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return 0;
    CCommCRC crc;
    unsigned short value = 0;
    char buf[1024];
    while (true) {
        ssize_t n = read(fd.get(), buf, sizeof buf);
        if (n <= 0) break;
        // The running value is fed back in, so the 1024-byte pieces give one CRC over the whole
        // image.
        value = crc(buf, static_cast<unsigned>(n), value);
    }
    g_usAppCRC = value;
    return g_usAppCRC;
}

void CBootControl::InitDone(bool ok) {
    g_iInitState = ok ? eInitDone : eInitFailed;
}
int CBootControl::InitState() {
    return g_iInitState;
}

void CBootControl::SetBootSelect(bool app) {
    std::string path = Host(qvx::board::kPathRunAppMarker);
    if (app) {
        qvx::board::MakeParentDirs(qvx::board::kPathRunAppMarker);
        qvx::board::CUniqueFd marker(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    } else {
        unlink(path.c_str());
    }
}

bool CBootControl::IsAppSelected() {
    qvx::board::CUniqueFd marker(
        open(Host(qvx::board::kPathRunAppMarker).c_str(), O_RDONLY | O_CLOEXEC));
    return marker.valid();
}

void CBootControl::Reboot() {
    // Without the static destructors: they would put the shared serial ports' settings back
    // under the other processes' feet before main has ended them.
    std::fflush(nullptr);
    // _exit skips the flushing of stdio buffers too, hence the fflush just before.
    _exit(255);
}

void CBootControl::Reboot(bool app) {
    SetBootSelect(app);
    Reboot();
}

bool CBootControl::SetIP(const char* address, const char* mask) {
    CNetworkInterface net;
    net.UseDHCP(false);
    net.SetIPAddress(address);
    if (mask && *mask) net.SetSubnetMask(mask);
    return net.RestartIfChanged();
}

bool CBootControl::IsIP(const char* address, const char* mask) {
    CNetworkInterface net;
    if (std::strcmp(net.GetIPAddress(), address ? address : "") != 0) return false;
    return !(mask && *mask) || std::strcmp(net.GetSubnetMask(), mask) == 0;
}

void CBootControl::AddressBytes(const char* text, uint8_t* bytes) {
    std::memset(bytes, 0, 4);
    const char* p = text ? text : "";
    for (int i = 0; i < 4 && *p; ++i) {
        char* end = nullptr;
        unsigned long v = std::strtoul(p, &end, 10);
        if (end == p) break;
        bytes[i] = static_cast<uint8_t>(v);
        // Steps over one separator, whatever it is, but stays on the terminator so that the loop
        // ends. "10.5" gives 10, 5, 0, 0, the rest coming from the memset.
        p = *end ? end + 1 : end;
    }
}

void CBootControl::GetIP(uint8_t* address, uint8_t* mask) {
    CNetworkInterface net;
    if (address) AddressBytes(net.GetIPAddress(), address);
    if (mask) AddressBytes(net.GetSubnetMask(), mask);
}

bool CBootControl::AcceptBroadcast(const CCommTCPBase::SInstrumentIPAddr& datagram) {
    std::string model, serial;
    GetBroadcastID(&model, &serial);
    return model == datagram.Model() && serial == datagram.Serial();
}

std::string CBootControl::HandleBroadcast(const CCommTCPBase::SInstrumentIPAddr& datagram) {
    if (!AcceptBroadcast(datagram)) return {};
    return datagram.AddressText();
}

bool CBootControl::GetBroadcastID(std::string* model, std::string* serial) {
    if (model) model->clear();
    if (serial) serial->clear();
    std::ifstream in(Host(qvx::board::kPathBroadcastId));
    if (!in) return false;
    std::string m, s;
    in >> m >> s;
    if (model) *model = m;
    if (serial) *serial = s;
    // A file with a single word fails here although *model has been filled; callers must go by the
    // result.
    return !m.empty() && !s.empty();
}

bool CBootControl::SetBroadcastID(const std::string& model, const std::string& serial) {
    qvx::board::MakeParentDirs(qvx::board::kPathBroadcastId);
    FILE* f = std::fopen(Host(qvx::board::kPathBroadcastId).c_str(), "w");
    if (!f) return false;
    bool ok = std::fprintf(f, "%s\n%s\n", model.c_str(), serial.c_str()) > 0;
    // The call stands left of && so that it runs even after an earlier failure; the same order
    // below makes sure the file is closed.
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    sync();
    return ok;
}

void CBootControl::ResetCaches() {
    // Clearing one byte is enough, as GetBootVer tests only the first. The application version
    // stays, since it is never read back from its file.
    g_szBootVersion[0] = 0;
    g_usAppCRC = 0;
}
