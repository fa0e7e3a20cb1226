// The controller's boot arrangement and system files: which program starts next, the version
// texts, the CRC of the application image and the identity that discovery datagrams carry.
// Static operations over per-process state (what main sets before forking every child inherits).
#pragma once

#include <cstdint>
#include <string>

class CBootControl {
public:
    enum EInitState { eNotSet = 0, eInitDone = 1, eInitFailed = 2 };

    static void SetAppVersion(const char* text);
    static void GetAppVer(char* buf, unsigned len);
    static void GetBootVer(char* buf, unsigned len);
    static const char* AppFilename();
    static uint16_t GetAppCRC();
    static void InitDone(bool ok);
    static int InitState();
    static void SetBootSelect(bool app);
    static bool IsAppSelected();
    [[noreturn]] static void Reboot();
    [[noreturn]] static void Reboot(bool app);
    static bool GetBroadcastID(std::string* model, std::string* serial);
    static bool SetBroadcastID(const std::string& model, const std::string& serial);

    // Forgets the cached boot version and CRC (tests; a new image after a download).
    static void ResetCaches();
};
