// Channel 4, the script channel, in the link process: answers status, log and table requests from
// slot 0's script pipe object and passes script commands to slot 0's module process on its key
// pipe. A script is written to the pipe only once the pipe has room for all of it, so a long
// script never blocks the loop that serves the display, the keypad and the link.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "controller/comui.h"
#include "controller/scrsysarm.h"

class CScrCommTransportMass : public CLinkChannel {
public:
    enum ERequest : unsigned char {
        eReqStatus = 0,
        eReqLog = 1,
        eReqTableBlock = 2,
        eReqExecute = 3,
        eReqContinue = 4,
        eReqContinueData = 5,
        eReqSkip = 6,
        eReqSuspend = 7,
        eReqResume = 8,
        eReqCancel = 9,
        eReqDone = 10
    };
    enum EReply : unsigned char { eRepStatus = 11, eRepLog = 12, eRepTableBlock = 13 };
    static constexpr size_t kStatusHeaderSize = 28;
    static constexpr uint16_t kMaxStatusTables = 128;

    CScrCommTransportMass(CCommDataLink* link, unsigned short channel, CScrSystemArm& script,
                          char code, int fd);

    void UploadStatus();
    // Sends the status when something changed and no upload is still queued.
    void CheckStatus();
    // Writes a script waiting for room in the key pipe (called on every loop pass).
    void WritePending();
    bool HasPendingScript() const { return m_pPending != nullptr; }
    uint32_t ScriptsRefused() const { return m_ulRefused; }
    // The status record as it would be sent now.
    std::vector<uint8_t> BuildStatus();

protected:
    unsigned long MaxPayload(unsigned char id) const override;
    void OnRequest(unsigned char id, const uint8_t* data, unsigned long size) override;
    void MessageSent(unsigned char id, const char* data, unsigned long size) override;
    void MessageReset(unsigned char id, const char* data, unsigned long size) override;
    void ResetChannel() override;

private:
    size_t PipeRoom() const;
    // Writes a short command, behind a script still waiting for room when there is one.
    void Command(uint8_t sub, const float* value = nullptr);

    CScrSystemArm& m_rScript;
    char m_cCode;
    int m_iFD;
    uint16_t m_usUploadsQueued = 0;
    std::unique_ptr<char[]> m_pPending;
    uint32_t m_ulPendingSize = 0;
    std::vector<char> m_afterPending;
    uint32_t m_ulRefused = 0;
};
