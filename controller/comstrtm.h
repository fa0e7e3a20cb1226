// Channel 0, the start-up channel: what the desktop program asks right after it connects (init
// state, versions, the application's CRC, the address), the session id, and the restart into
// the boot loader or the application, which takes effect at the next link reset so that its
// acknowledgement leaves first. Application downloads are refused in this controller.
#pragma once

#include <cstdint>

#include "controller/comui.h"

class CCommStartupMass : public CLinkChannel {
public:
    enum ERequest : unsigned char {
        eReqReset = 0,
        eReqExecute = 2,
        eReqQuery = 4,
        eReqDownloadOffer = 6,
        eReqDownloadChunk = 8,
        eReqIPData = 10,
        eReqQueryError = 11,
        eReqClearErrors = 13,
        eReqSessionID = 17
    };
    enum EReply : unsigned char {
        eRepReset = 1,
        eRepExecute = 3,
        eRepDownloadNext = 7,
        eRepDownloadStatus = 9,
        eRepQuery = 14,
        eRepQueryError = 15,
        eRepSessionID = 18
    };
    static constexpr size_t kQuerySize = 84;
    static constexpr uint8_t kDownloadRefused = 1;

    CCommStartupMass(CCommDataLink* link, bool downloadsEnabled);

    void ResetChannel() override;
    // What a restart does; replaced in tests (the default ends the process through the boot
    // control).
    using RebootFn = void (*)(bool app);
    void SetRebootHandler(RebootFn fn) { m_fnReboot = fn; }

    uint32_t SessionID() const { return m_ulSessionID; }
    bool IsResetPending() const { return m_fResetPending; }
    bool IsExecutePending() const { return m_fExecutePending; }
    // The query block as sent in reply 14.
    static void FillQuery(uint8_t* block);

protected:
    unsigned long MaxPayload(unsigned char id) const override;
    void OnRequest(unsigned char id, const uint8_t* data, unsigned long size) override;
    void MessageReset(unsigned char id, const char* data, unsigned long size) override;

private:
    void CheckPendingRestart();

    bool m_fResetPending = false;
    bool m_fExecutePending = false;
    uint32_t m_ulSessionID = 0;
    bool m_fDownloadsEnabled;
    RebootFn m_fnReboot;
};
