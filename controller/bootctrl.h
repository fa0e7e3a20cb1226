// The controller's boot arrangement and system files: which program starts next, the version
// texts, the CRC of the application image and the identity that discovery datagrams carry.
// Static operations over per-process state (what main sets before forking every child inherits).
#pragma once

#include <cstdint>
#include <string>

#include "controller/comtcpm.h"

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
    // The analyzer's address through the network settings (DHCP off, a static address; the mask
    // changed only when one is given); the interface restarts only when something changed.
    static bool SetIP(const char* address, const char* mask);
    static bool IsIP(const char* address, const char* mask);
    // The current address and mask, four bytes each, first octet first.
    static void GetIP(uint8_t* address, uint8_t* mask);
    // Dotted-decimal text into four bytes (each part a decimal number and one separator).
    static void AddressBytes(const char* text, uint8_t* bytes);

    // Discovery: whether a datagram is addressed to this analyzer (its two ids equal the words of
    // the broadcast-id file, exactly and whole).
    static bool AcceptBroadcast(const CCommTCPBase::SInstrumentIPAddr& datagram);
    // The address a datagram asks this analyzer to take, or "" when it asks nothing of it. Only a
    // datagram that carries this analyzer's ids can re-address it; the change itself is made by
    // the caller (TaskUI, out of its loop).
    static std::string HandleBroadcast(const CCommTCPBase::SInstrumentIPAddr& datagram);

    static bool GetBroadcastID(std::string* model, std::string* serial);
    static bool SetBroadcastID(const std::string& model, const std::string& serial);

    // Forgets the cached boot version and CRC (tests; a new image after a download).
    static void ResetCaches();
};
