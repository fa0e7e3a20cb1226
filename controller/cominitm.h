// The link process's ends of the init (1), manual (2) and operation (3) channels. They own no
// hardware: they answer from slot 0's shared segments and pass every command to slot 0's module
// process on its key pipe (request codes with their records, keys, manual-control messages).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controller/comui.h"
#include "linklib/tmtimer.h"

class CPhysicalKeyPad;
class CScrLogMonitor;

class CComInitBE : public CLinkChannel {
public:
    enum ERequest : unsigned char {
        eReqInstConfig = 0,
        eReqSendCalibration = 1,
        eReqCalibration = 2,
        eReqInitDataStorage = 3,
        eReqResetPressureCal = 4
    };
    enum EReply : unsigned char { eRepInstConfig = 100, eRepCalibration = 101 };

    CComInitBE(CCommDataLink* link, CPhysicalKeyPad& keypad, const STaskUIData* data, int count);

protected:
    unsigned long MaxPayload(unsigned char id) const override;
    void OnRequest(unsigned char id, const uint8_t* data, unsigned long size) override;

private:
    void ReqCalibration();

    CPhysicalKeyPad& m_rKeyPad;
    SAMLink m_cLink;
};

class CComManualBE : public CLinkChannel {
public:
    enum EReply : unsigned char { eRepFullStatus = 100, eRepPressureReference = 101 };

    CComManualBE(CCommDataLink* link, CPhysicalKeyPad& keypad, const STaskUIData* data, int count);

    // The module's reference reading has come (-1.0: not valid): reply 101, then a full status
    // that was asked for meanwhile.
    void UploadPressureReference(float value);
    bool IsPressureReferencePending() const { return m_fPressureReferencePending; }

protected:
    unsigned long MaxPayload(unsigned char id) const override;
    void OnRequest(unsigned char id, const uint8_t* data, unsigned long size) override;
    void ResetChannel() override;

private:
    void ReqFullStatus();

    CPhysicalKeyPad& m_rKeyPad;
    SAMLink m_cLink;
    bool m_fPressureReferencePending = false;
    bool m_fFullStatusDeferred = false;
};

class CComOperBE : public CLinkChannel {
public:
    enum EReply : unsigned char {
        eRepOperState = 100,
        eRepLogData = 101,
        eRepVolumeCal = 102,
        eRepAnalysisData = 103,
        eRepFreespace = 104,
        eRepPo = 105
    };
    enum ELinkState : uint32_t { eLinkStarted = 0, eLinkCancel = 1, eLinkDone = 2 };

    CComOperBE(CCommDataLink* link, CPhysicalKeyPad& keypad, const STaskUIData* data, int count);

    void SetLogMonitor(int slot, CScrLogMonitor* monitor);
    // Brings slot 0's operation state up to date for a reply, and returns the record.
    void UpdateOperationState(uint8_t* record);
    // Whether module 0 runs an operation the link did not start (begun at the front panel).
    bool PanelOperationRunning() const;
    uint32_t LinkState() const { return m_aulLinkState[0]; }

protected:
    unsigned long MaxPayload(unsigned char id) const override;
    void OnRequest(unsigned char id, const uint8_t* data, unsigned long size) override;

private:
    void Start(uint32_t operation);
    // After a start request has been passed on: whether the module's pipe took it.
    void Started(bool forwarded);
    // Whether module 0 answers its chain; a start asked of a module that does not is refused
    // (true: refused, the operation before it stays the current one).
    bool ModuleAnswers() const;
    bool RefusedForSilence();
    // A run the desktop program started and has not yet sent back to idle outlives a restart of
    // the controller: a file names its module's serial number until the desktop program takes
    // the run, and a restarted link reports that run from its data set (ended, or cut off when
    // the data set says so or never ended) until then.
    void KeepDesktopRun(bool kept);
    // Reads that file once, at the first request after the start.
    void TakeOverKeptRun();
    void RestoredRunState(uint8_t* record);
    static std::string RunFile();

    CPhysicalKeyPad& m_rKeyPad;
    SAMLink m_cLink;
    uint32_t m_uiOperationBefore = 0;  // the current operation before the last start request
    // The current operation is one the link started (until the module is seen idle again).
    bool m_fLinkOperation = false;
    CScrLogMonitor* m_apLogMonitor[kModuleSlots] = {};
    CTimeTimer m_cStopwatch;
    uint32_t m_aulLinkState[kModuleSlots];
    bool m_fKeptRunRead = false;     // that file has been read since the start
    std::string m_sRestoredSerial;   // the module of the run a restart took over ("" for none)
    bool m_fRestoredLoaded = false;  // its data set is read for good (it ended or did not read)
    uint32_t m_ulRestoredStatus = 0;
    uint16_t m_uRestoredPoints = 0;
    bool m_fRestoredFreeSpace = false;
    std::vector<uint8_t> m_abRestoredData;
    std::vector<uint8_t> m_abRestoredFreespace;
};
