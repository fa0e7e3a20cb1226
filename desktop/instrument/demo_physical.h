// The demonstration analyzer: a physical layer that carries a whole simulated analyzer inside the
// desktop program. The desktop's data link, front ends, start-up exchange and poller talk to it
// exactly as to a controller; the analyzer side is a second data link on the peer of an
// in-process layer pair, with simulated ends of the start-up, init, manual and operation
// channels that answer with fixed records and simple evolving values.
//
// Frames cross on the Qt event loop (a posted pump after each send), never inside the sender's
// call. A frame waits until the receiving side has a free receive buffer (nothing is dropped),
// and the simulated ends refuse nothing silently: a reply that finds the send queue full waits
// and goes when the queue has room.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/instrument/wire_records.h"
#include "linklib/comdtlnk.h"
#include "linklib/comlocal.h"
#include "linklib/comtrns.h"
#include "linklib/tm1shot.h"

class QObject;
class CScrRecBlockSet;

// A channel end of the simulated analyzer: takes whole messages in, queues replies (keeping those
// the send queue cannot take yet).
class CDemoChannel : public CCommTransport {
public:
    CDemoChannel(CCommDataLink* link, int channel) : CCommTransport(link, channel) {}
    void Reply(unsigned char id, std::vector<char> body);
    size_t Waiting() const { return m_Waiting.size(); }

protected:
    virtual void OnRequest(unsigned char id, const char* data, unsigned long size) = 0;
    // Bodies larger than this are not taken in.
    virtual unsigned long MaxRequest() const { return 8128; }

    char* GetMemory(unsigned char id, unsigned long size) override;
    void MessageRecieved(unsigned char id, char* data, unsigned long size) override;
    void DiscardMemory(unsigned char id, char* data, unsigned long size) override;
    void MessageSent(unsigned char id, const char* data, unsigned long size) override;
    void MessageReset(unsigned char id, const char* data, unsigned long size) override;
    void ResetChannel() override;

private:
    void SendWaiting();
    std::vector<char> m_In;
    std::deque<std::vector<char>> m_Sending;  // bodies taken by the queue, oldest first
    std::deque<std::pair<unsigned char, std::vector<char>>> m_Waiting;
};

class CSimulateStartupArm : public CDemoChannel {
public:
    static constexpr uint32_t kChunk = 0x7C00;
    explicit CSimulateStartupArm(CCommDataLink* link);
    uint32_t ApplicationFlag() const;
    uint16_t Crc() const;

protected:
    void OnRequest(unsigned char id, const char* data, unsigned long size) override;
    unsigned long MaxRequest() const override { return kChunk; }

private:
    void RequestChunk();
    std::vector<char> m_Query;  // the 84-byte query block
    uint32_t m_uiFileSize = 0;
    uint32_t m_uiOffset = 0;
    uint32_t m_uiChunk = 0;
};

class CComInitDemo : public CDemoChannel {
public:
    explicit CComInitDemo(CCommDataLink* link);
    CComInitTypes::SInstConfig config;
    CComInitTypes::SCalibration calibration;

protected:
    void OnRequest(unsigned char id, const char* data, unsigned long size) override;
};

class CComManualDemo : public CDemoChannel {
public:
    static constexpr unsigned kValves = 8;
    explicit CComManualDemo(CCommDataLink* link);
    CComManualTypes::SFullHardwareState state;
    float pressureReference = 754.12f;
    uint32_t Valve(unsigned v) const { return state.U32At(76 + 4 * v); }

protected:
    void OnRequest(unsigned char id, const char* data, unsigned long size) override;
};

class CComOperDemo : public CDemoChannel, public CTimeOneShotEvH {
public:
    static constexpr uint32_t kStepMs = 1000;
    explicit CComOperDemo(CCommDataLink* link);
    ~CComOperDemo() override;
    CComOperTypes::SOperationState state;
    CComOperTypes::SAnalysisData data;
    uint32_t kind = 0;
    // The evacuation time (minutes) of the last volume calibration started.
    float evacuationMin = 0.0f;
    // Shared by every simulated analyzer of the program.
    static bool ms_fFirstTick;
    static float ms_fFreeSpaceTotal;

    void TimeExpired() override;

protected:
    void OnRequest(unsigned char id, const char* data, unsigned long size) override;

private:
    void StartKind(uint32_t k);
    uint32_t Status() const { return state.U32At(8); }
    void SetStatus(uint32_t s) { state.SetU32At(8, s); }
    uint16_t U16(size_t at) const;
    void SetU16(size_t at, uint16_t v);
    // The volume calibration's adsorption branch as a healthy analyzer measures it for the
    // reference volume of the last start.
    CComOperTypes::SVolumeCalData VolumeCalData() const;
    CTimeOneShot m_Timer;
    float m_fReferenceVolumeCm3 = 50.0f;
};

// The script channel of the simulated analyzer: keeps a status record, runs a script one record
// per second (step numbers, repeats, recording tables with made-up values) and answers status and
// table requests. The analyzer's own microsteps do nothing here beyond a status.
class CScrCommTransportSim : public CDemoChannel, public CTimeOneShotEvH {
public:
    static constexpr uint32_t kStartMs = 500;
    static constexpr uint32_t kStepMs = 1000;
    static constexpr size_t kHeadSize = 28;
    explicit CScrCommTransportSim(CCommDataLink* link, int channel = 4);
    ~CScrCommTransportSim() override;

    uint8_t RunState() const { return static_cast<uint8_t>(m_Head[4]); }
    bool Suspended() const { return m_Head[5] != 0; }
    uint16_t CurrentStep() const;
    CScrRecBlockSet& Tables() { return *m_pTables; }
    // The simulated instrument's script log: an entry (its u16 length first, at least the 16
    // header bytes) takes the next log number; the status reports the range held, and a log
    // request is answered with the entries from the number asked for. The ring keeps the newest
    // kLogEntries entries.
    static constexpr size_t kLogEntries = 256;
    void AppendLogEntry(std::vector<char> entry);
    // The simulated instrument's own byte code: each record that is not one of the script
    // engine's (opcode, payload length, payload).
    std::function<void(uint32_t, uint32_t, const char*)> stepSink;
    void TimeExpired() override;

protected:
    void OnRequest(unsigned char id, const char* data, unsigned long size) override;
    unsigned long MaxRequest() const override { return 1u << 20; }
    void MessageSent(unsigned char id, const char* data, unsigned long size) override;
    void ResetChannel() override;

private:
    void SendStatus();
    void SetStep(uint16_t step);

    std::unique_ptr<CScrRecBlockSet> m_pTables;
    std::vector<char> m_Head;
    bool m_fInFlight = false;
    bool m_fPending = false;
    std::vector<char> m_Script;
    std::deque<std::vector<char>> m_Log;
    uint16_t m_usNextLog = 0;
    bool m_fLoaded = false;
    size_t m_Pos = 0;
    uint16_t m_usRepeat = 0;
    size_t m_RepeatPos = 0;
    bool m_fSkip = false;
    CTimeOneShot m_Timer;
};

class CDemoPhysical6573 : public CCommPhysicalLocal {
public:
    CDemoPhysical6573();
    ~CDemoPhysical6573() override;

    // Moves waiting frames both ways now (tests; the event loop does it by itself).
    unsigned PumpNow();

    CCommPhysicalLocal& AnalyzerLayer() { return m_Peer; }
    CCommDataLink& AnalyzerLink() { return *m_pLink; }
    CSimulateStartupArm& StartupArm() { return *m_pStartup; }
    CComInitDemo& InitEnd() { return *m_pInit; }
    CComManualDemo& ManualEnd() { return *m_pManual; }
    CComOperDemo& OperEnd() { return *m_pOper; }
    CScrCommTransportSim& ScriptEnd() { return *m_pScript; }

private:
    void SchedulePump();

    CCommPhysicalLocal m_Peer;
    std::unique_ptr<CCommDataLink> m_pLink;
    std::unique_ptr<CSimulateStartupArm> m_pStartup;
    std::unique_ptr<CComInitDemo> m_pInit;
    std::unique_ptr<CComManualDemo> m_pManual;
    std::unique_ptr<CComOperDemo> m_pOper;
    std::unique_ptr<CScrCommTransportSim> m_pScript;
    std::unique_ptr<QObject> m_pContext;
    bool m_fPumpScheduled = false;
};
