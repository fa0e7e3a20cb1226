// Channel 0, the start-up channel: what the desktop program asks right after it connects (init
// state, versions, the application's CRC, the address), the session id, and the restart into
// the boot loader or the application, which takes effect at the next link reset so that its
// acknowledgement leaves first. The application controller refuses downloads; with downloads
// enabled an offered image is taken in blocks into a temporary file and replaces the
// application image only once it is whole and checked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "controller/comui.h"
#include "platform/board/unique_fd.h"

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
    static constexpr uint8_t kDownloadAccepted = 0;
    static constexpr uint8_t kDownloadRefused = 1;
    static constexpr uint8_t kDownloadWriteFailed = 3;
    static constexpr uint32_t kFlashBlockSize = 65536;
    static constexpr uint32_t kComBlockSize = 32768;
    // The one image kind the desktop program offers: the controller's application.
    static constexpr uint8_t kImageApplication = 1;
    // Larger offers are refused before anything is written (the image is a few MB).
    static constexpr uint32_t kMaxImageSize = 64u << 20;
    // The image locates its own version text: the u32 at offset 8, less this base, is the file
    // offset of a 32-byte text that ends in a NUL.
    static constexpr uint32_t kVersionOffsetBase = 0x3E00000;
    static constexpr uint32_t kVersionTextSize = 32;

    CCommStartupMass(CCommDataLink* link, bool downloadsEnabled);
    ~CCommStartupMass() override;

    void ResetChannel() override;
    // What a restart does; replaced in tests (the default ends the process through the boot
    // control).
    using RebootFn = void (*)(bool app);
    void SetRebootHandler(RebootFn fn) { m_fnReboot = fn; }

    uint32_t SessionID() const { return m_ulSessionID; }
    bool IsResetPending() const { return m_fResetPending; }
    bool IsExecutePending() const { return m_fExecutePending; }
    // The query block as sent in reply 14.
    static void FillQuery(uint8_t* block, bool downloadsEnabled = false);
    bool IsDownloadRunning() const { return m_pBlock != nullptr; }
    // Where a download is written until it is whole and checked (a board path).
    static std::string DownloadPath();

protected:
    unsigned long MaxPayload(unsigned char id) const override;
    void OnRequest(unsigned char id, const uint8_t* data, unsigned long size) override;
    void MessageReset(unsigned char id, const char* data, unsigned long size) override;

private:
    void CheckPendingRestart();
    void StartDownload(const uint8_t* offer);
    void DownloadStep(const uint8_t* data, unsigned long size);
    // Ends a running download: the temporary file is removed unless it was renamed into place.
    void EndDownload();
    void ReplyStatus(uint8_t status);
    void ReplyNext();
    bool WriteBlock();
    uint8_t CheckDownload();

    bool m_fResetPending = false;
    bool m_fExecutePending = false;
    uint32_t m_ulSessionID = 0;
    bool m_fDownloadsEnabled;
    RebootFn m_fnReboot;
    uint8_t m_bImageKind = 0;
    uint32_t m_ulImageSize = 0;
    uint32_t m_ulPosition = 0;
    uint32_t m_ulChunk = 0;
    std::unique_ptr<uint8_t[]> m_pBlock;  // FlashBlockSize bytes while a download runs
    uint32_t m_ulFill = 0;
    qvx::board::CUniqueFd m_cFile;  // the temporary image file while a download runs
    unsigned short m_usCRC = 0;     // of the bytes received, carried from chunk to chunk
};
