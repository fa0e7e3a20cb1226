// The start-up channel (0) of the analyzer link. CCommStartupFE is the channel's generic end:
// senders for the start-up requests, fixed receive areas for the replies, the download of a file
// in blocks that the controller asks for, and the wait for the link. CInstInitStartup runs the
// analyzer's start-up on it: the controller's state and versions, the check of its application
// image (version text or CRC-16), the download offer when it differs, the error block and the
// session id.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/instrument/inst_config.h"
#include "linklib/comtrns.h"
#include "linklib/tm1shot.h"

class CCommInstInitBase;
class CInstConfigBase;

class CCommStartupFE : public CCommTransport, public CCommMonitor, public CTimeOneShotEvH {
public:
    enum : unsigned char {
        eReset = 0,
        eResetAck = 1,
        eExecute = 2,
        eExecuteAck = 3,
        eQuery = 4,
        eLongQueryReply = 5,
        eDownload = 6,
        eBlockRequest = 7,
        eDownloadBlock = 8,
        eDownloadEnded = 9,
        eSetIPData = 10,
        eQueryError = 11,
        eErrorBlockReply = 12,
        eClearErrors = 13,
        eQueryReply = 14,
        eErrorWordReply = 15,
        eInventoryReply = 16,
        eSessionID = 17,
        eSessionIDReply = 18,
    };
    static constexpr size_t kLongQuerySize = 2137;
    static constexpr size_t kQuerySize = 84;
    static constexpr size_t kErrorBlockSize = 19;
    static constexpr size_t kInventorySize = 2140;
    // A download block is at most this large: the controller asks for flash pages.
    static constexpr uint32_t kMaxBlock = 64 * 1024;
    // Reported by OnDownloadDone when the controller asked for bytes the file does not have.
    static constexpr uint32_t kBadBlockRequest = 0xFFFFFFFFu;

    explicit CCommStartupFE(CCommDataLink* link);
    ~CCommStartupFE() override;

    bool Reset();
    bool Execute();
    bool Query();
    bool OfferDownload(const std::string& path, unsigned char type);
    // Both texts strict dotted quads; false (and nothing sent) otherwise.
    bool SendIPData(const std::string& address, const std::string& mask);
    bool QueryError();
    bool ClearErrors();
    bool SendSessionID();
    void WaitForLink();

    uint32_t GetSessionId() const { return m_uiSessionId; }
    void SetSessionId(uint32_t id) { m_uiSessionId = id; }
    bool IsDownloadOpen() const { return m_pFile != nullptr; }

    // Link monitor.
    void LinkConnected() override { OnLinkUp(); }
    bool LinkFailed(unsigned long retryCount) override { return OnCommFailed(retryCount); }
    void TimeExpired() override { OnWaitExpired(); }

    static constexpr uint32_t kWaitMs = 1000;

protected:
    virtual void OnLongQuery(const unsigned char* block) { (void)block; }
    virtual void OnQueryReply(const unsigned char* block) { (void)block; }
    virtual void OnInventory(const unsigned char* block) { (void)block; }
    virtual void OnDownloadStarted(const std::string& path, unsigned char type, uint32_t status) {
        (void)path;
        (void)type;
        (void)status;
    }
    virtual void OnDownloadProgress(uint32_t offset, uint32_t size) {
        (void)offset;
        (void)size;
    }
    virtual void OnDownloadDone(unsigned char type, uint32_t status) {
        (void)type;
        (void)status;
    }
    virtual void OnResetDone() {}
    virtual void OnExecuteDone() {}
    virtual void OnLinkReady() {}
    virtual void OnErrorBlock(const unsigned char* block) { (void)block; }
    virtual void OnQueryErrorReply(uint32_t word) { (void)word; }
    virtual void OnSessionID(uint32_t id) { (void)id; }
    virtual bool OnCommFailed(unsigned long count) {
        (void)count;
        return false;
    }

    void OnWaitExpired();
    void OnLinkUp();

    char* GetMemory(unsigned char id, unsigned long size) override;
    void MessageRecieved(unsigned char id, char* data, unsigned long size) override;
    void MessageSent(unsigned char id, const char* data, unsigned long size) override;
    void MessageReset(unsigned char id, const char* data, unsigned long size) override;

    CCommDataLink* m_pLink;

private:
    struct FileCloser {
        void operator()(std::FILE* f) const {
            if (f) std::fclose(f);
        }
    };
    bool SendBody(unsigned char id, std::vector<char> body);
    void OnBlockRequest();
    void CloseFile();

    CTimeOneShot m_WaitTimer;
    bool m_fResetPending = false;
    bool m_fExecutePending = false;
    bool m_fDone = false;
    unsigned char m_ubDownloadType = 0;
    uint32_t m_uiDownloadSize = 0;
    std::array<unsigned char, kLongQuerySize> m_LongQuery{};
    std::array<unsigned char, kQuerySize> m_Query{};
    std::array<unsigned char, kErrorBlockSize> m_ErrorBlock{};
    std::array<unsigned char, 4> m_ErrorWord{};
    std::array<unsigned char, 8> m_BlockRequest{};
    std::array<unsigned char, 4> m_DownloadStatus{};
    std::array<unsigned char, kInventorySize> m_Inventory{};
    std::array<unsigned char, 4> m_SessionEcho{};
    std::unique_ptr<std::FILE, FileCloser> m_pFile;
    std::string m_DownloadPath;
    uint32_t m_uiSessionId = 0;
    // Bodies of messages not yet sent (each freed when sent or reset).
    std::vector<std::unique_ptr<std::vector<char>>> m_Bodies;
};

// The controller's state as the query block reports it.
struct SControllerQuery {
    uint32_t initState = 0;
    uint32_t applicationFlag = 0;
    uint16_t crc = 0;
    std::string bootVersion;
    std::string appVersion;
    std::array<unsigned char, 4> address{};
    std::array<unsigned char, 4> mask{};
    static SControllerQuery FromBlock(const unsigned char* block);
};

// Also a holder of the analyzer's configuration: the configuration form shows the analyzer's
// address and offers the IP set-up through it.
class CInstInitStartup : public CCommStartupFE, public CInstConfigData {
public:
    enum : unsigned {
        eMsgDownloadRefused = 2350,  // 2350-2353: download ended with status 1-4
        eMsgImageUnreadable = 2351,
        eMsgDownloadOther = 2354,
        eMsgStillDiffers = 2355,
        eMsgErrorFlag1 = 2356,  // 2356-2360: error flags of the long query
        eMsgInitState2 = 2362,
        eMsgSerialMismatch = 2364,
        eStatusStarting = 2370,
        eStatusExecute = 2373,
        eStatusReset = 2372,
        eStatusDownload = 2374,
        eStatusQuery = 2375,
        eStatusChecked = 2376,
        eMsgErrorBlock1 = 2020,
        eMsgErrorBlock2 = 2021,
    };
    static constexpr uint32_t kImageBase = 0x3E00000;
    static constexpr uint32_t kUpdateDelayMs = 10;

    CInstInitStartup(CCommDataLink* link, CCommInstInitBase* owner, CInstConfigBase* config);
    ~CInstInitStartup() override;

    void Start(bool execute);

    // The image file to check against: the configured one, or its "-v2" twin for older boot
    // blocks.
    std::string GetAppImage(const std::string& bootVersion) const;
    // CRC-16 of a whole file; false when it cannot be read.
    static bool AppImageCRC(const std::string& path, uint16_t& crc);
    // The 32-byte version text of an image; false when the file or its version offset is bad.
    static bool ReadImageVersion(const std::string& path, std::string& version);
    static bool SameSerial(const std::string& a, const std::string& b);

    const SControllerQuery& GetReported() const { return m_Reported; }

    // The controls this start-up adds to the configuration form (0: none).
    struct SFormControls {
        unsigned address = 0;
        unsigned ipSetup = 0;
        unsigned boardInventory = 0;
    };
    void SetConfigFormControls(const SFormControls& controls) { m_FormControls = controls; }
    const SFormControls& GetConfigFormControls() const { return m_FormControls; }
    // The form's fields come from the dialogs library above this one, which registers the hook.
    using FormHook = std::function<void(CInstInitStartup&, CMMBaseView*)>;
    static void SetConfigFormHook(FormHook hook);
    void AddConfigFields(CMMBaseView* form) override;
    CInstConfigBase* GetConfig() const { return m_pConfig; }
    // The address the form shows: "TCPAddr" of the configuration, "192.168.77.101" without one.
    std::string GetConfiguredAddress() const;
    // The IP set-up dialog was confirmed: the address becomes the configured "TCPAddr" and both
    // go to the controller. False when the request could not be queued.
    bool ApplyIPData(const std::array<int, 4>& address, const std::array<int, 4>& mask);
    bool Downloaded() const { return m_fDownloaded; }

    // The controller's board inventory: the backplane (index 0) and 15 slots, 128 bytes each.
    struct SBoardRecord {
        bool slot = false;
        unsigned version = 0;
        std::string date, part, revision, appInfo;
        std::string model, serial;  // the backplane's
        uint32_t baseAddress = 0;   // a slot's
        uint8_t blockSize = 0;      // a slot's
    };
    static constexpr int kSlotCount = 15;
    static constexpr size_t kBoardRecordSize = 128;
    static SBoardRecord ParseBoardRecord(const unsigned char* record, bool slot);
    SBoardRecord GetBoardRecord(int index) const;
    // The inventory as text: verbose, one labelled line per field; otherwise one line per record
    // of quoted items (name, "PN", part number, "REV", revision, "DateCode", date code).
    static std::string FormatBoardInventory(const unsigned char* backplane,
                                            const unsigned char* slotRecords, bool verbose);
    std::string WriteBoardInventory(bool verbose) const {
        return FormatBoardInventory(m_Backplane.data(), m_Slots.data(), verbose);
    }

protected:
    void OnLongQuery(const unsigned char* block) override;
    void OnQueryReply(const unsigned char* block) override;
    void OnInventory(const unsigned char* block) override;
    void OnDownloadDone(unsigned char type, uint32_t status) override;
    void OnResetDone() override;
    void OnExecuteDone() override;
    void OnLinkReady() override;
    void OnErrorBlock(const unsigned char* block) override;
    void OnQueryErrorReply(uint32_t word) override;
    void OnSessionID(uint32_t id) override;
    bool OnCommFailed(unsigned long count) override;

private:
    struct AskTimer : CTimeOneShotEvH {
        CInstInitStartup* self = nullptr;
        void TimeExpired() override { self->AskForUpdate(); }
    };
    void HandleQuery(const SControllerQuery& query);
    void CheckedAndMatching(uint32_t initState);
    void ImageDiffers();
    void AskForUpdate();
    void Fail(unsigned messageId);

    CCommInstInitBase* m_pOwner;
    CInstConfigBase* m_pConfig;
    AskTimer m_AskHandler;
    CTimeOneShot m_AskTimer;
    std::string m_ImagePath;
    std::string m_ImageVersion;
    bool m_fDownloaded = false;
    bool m_fFinished = false;
    SFormControls m_FormControls;
    SControllerQuery m_Reported;
    std::array<unsigned char, 128> m_Backplane{};
    std::array<unsigned char, 15 * 128> m_Slots{};
};
