// The desktop's ends of the init (1), manual (2) and operation (3) channels. A front end turns
// each request into one message with a fixed body and each reply into one call on the reply
// interface of the object that asked.
//
// Replies carry no address. Each request that expects a reply queues its requester together with
// the reply it waits for; a reply goes to the oldest requester waiting for that kind of reply.
// At most 32 requesters wait per front end. A request that cannot be sent (full send queue) or
// queued (32 waiting) answers false and queues nobody; the waiting requesters are forgotten when
// the channel is reset (a link reset or a lost connection: no reply to them can come any more),
// and a requester that is destroyed while it waits is forgotten.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "desktop/instrument/requester_ring.h"
#include "desktop/instrument/wire_records.h"
#include "linklib/comtrns.h"

template <class TNotify>
class CComFrontEnd;

class CComInitFENotify : public CComRequester {
public:
    ~CComInitFENotify() override;
    virtual void RcvInstConfig(const CComInitTypes::SInstConfig& config) { (void)config; }
    virtual void RcvCalibration(const CComInitTypes::SCalibration& cal) { (void)cal; }

private:
    template <class>
    friend class CComFrontEnd;
    CComFrontEnd<CComInitFENotify>* m_pRegisteredWith = nullptr;
};

class CComManualFENotify : public CComRequester {
public:
    ~CComManualFENotify() override;
    virtual void FullStatus(const CComManualTypes::SFullHardwareState& state) { (void)state; }
    virtual void RcvPressureReference(float reference) { (void)reference; }

private:
    template <class>
    friend class CComFrontEnd;
    CComFrontEnd<CComManualFENotify>* m_pRegisteredWith = nullptr;
};

class CComOperFENotify : public CComRequester {
public:
    ~CComOperFENotify() override;
    virtual void RcvOperState(const CComOperTypes::SOperationState& state) { (void)state; }
    virtual void RcvLogData(unsigned long size, const char* data) {
        (void)size;
        (void)data;
    }
    virtual void RcvVolumeCalData(const CComOperTypes::SVolumeCalData& data) { (void)data; }
    virtual void RcvAnalysisData(const CComOperTypes::SAnalysisData& data) { (void)data; }
    virtual void RcvFreespaceData(const CComOperTypes::SFreespaceData& data) { (void)data; }
    virtual void RcvPo(float po) { (void)po; }
    // A start request (an analysis, a Po measurement, a calibration) that a reset of the link
    // dropped before the analyzer had it whole: the analyzer never starts it, and never says so.
    virtual void StartLost(unsigned char request) { (void)request; }
    // The channel was reset (the link was made again after a lost connection or a restart of
    // the controller): what the analyzer had taken before stays there, unless it was restarted.
    virtual void ChannelReset() {}

private:
    template <class>
    friend class CComFrontEnd;
    CComFrontEnd<CComOperFENotify>* m_pRegisteredWith = nullptr;
};

template <class TNotify>
class CComFrontEnd : public CCommTransport {
public:
    static constexpr unsigned kNumSinks = 32;
    // No reply on these channels is longer than the analysis data; log data is bounded here.
    static constexpr unsigned long kMaxReply = 64 * 1024;

    CComFrontEnd(CCommDataLink* link, int channel);
    ~CComFrontEnd() override;

    // Registration bookkeeping only: replies never go through it.
    void AddNotify(TNotify* sink);
    // The slot that held the sink, or kNumSinks when it was not registered.
    unsigned RemoveNotify(TNotify* sink);
    // Requesters waiting for a reply.
    size_t Outstanding() const { return m_Ring.Size(); }
    // Forgets every request of this requester still waiting (one that asks again after a time-out
    // does not want two answers).
    void CancelRequests(TNotify* requester) { m_Ring.Forget(requester); }

    void ResetChannel() override;

protected:
    // Sends one message with a copy of `body`; with a requester, queues it for `replyId` first.
    bool Request(unsigned char id, const void* body, size_t size, TNotify* requester = nullptr,
                 int replyId = -1);
    // True when a reply of this id and size is one of the channel's.
    virtual bool AcceptsReply(unsigned char id, unsigned long size) const = 0;
    virtual void Deliver(TNotify& requester, unsigned char id, const char* data,
                         unsigned long size) = 0;

    void MessageSent(unsigned char id, const char* data, unsigned long size) override;
    void MessageReset(unsigned char id, const char* data, unsigned long size) override;
    // Calls `f` on every registered sink (a copy of the list: a sink may leave while called).
    template <class F>
    void ForEachSink(F f) {
        TNotify* sinks[kNumSinks];
        std::copy(std::begin(m_apSinks), std::end(m_apSinks), std::begin(sinks));
        for (TNotify* sink : sinks) {
            if (sink &&
                std::find(std::begin(m_apSinks), std::end(m_apSinks), sink) != std::end(m_apSinks))
                f(*sink);
        }
    }
    const char* GetNextPacket(unsigned char, unsigned long) override { return nullptr; }
    void DiscardPacket(unsigned char, const char*) override {}
    char* GetMemory(unsigned char id, unsigned long size) override;
    void MessageRecieved(unsigned char id, char* data, unsigned long size) override;
    void DiscardMemory(unsigned char id, char* data, unsigned long size) override;
    void NextPacketRecieved(unsigned char, const char*, unsigned long) override {}

private:
    void Release(const char* data);

    std::vector<std::unique_ptr<char[]>> m_Blocks;  // request bodies not yet sent or reset
    std::unique_ptr<char[]> m_pRcv;
    CComRequesterRing m_Ring;
    TNotify* m_apSinks[kNumSinks] = {};
};

class CComInitFE : public CComFrontEnd<CComInitFENotify>, public CComInitTypes {
public:
    enum : unsigned char {
        eReqInstConfig = 0,
        eReqSendCalibration = 1,
        eReqCalibration = 2,
        eReqInitDataStorage = 3,
        eReqResetPressureCal = 4,
        eRcvInstConfig = 100,
        eRcvCalibration = 101,
    };
    explicit CComInitFE(CCommDataLink* link);

    bool ReqInstConfig(CComInitFENotify* requester);
    bool ReqSendCalibration(const SCalibration& cal);
    bool ReqCalibration(CComInitFENotify* requester);
    bool ReqInitDataStorage();
    // The controller answers with its calibration record (reply 101), which goes to the
    // requester.
    bool ReqResetPressureCal(CComInitFENotify* requester);

protected:
    bool AcceptsReply(unsigned char id, unsigned long size) const override;
    void Deliver(CComInitFENotify& requester, unsigned char id, const char* data,
                 unsigned long size) override;
};

class CComManualFE : public CComFrontEnd<CComManualFENotify>, public CComManualTypes {
public:
    enum : unsigned char {
        eReqFullStatus = 0,
        eReqOpenValve = 1,
        eReqCloseValve = 2,
        eReqPulseValve = 3,
        eReqServoBalanceEnable = 4,
        eReqServoSampleOn = 5,
        eReqServoSetServoDir = 6,
        eReqServoSampleTarget = 7,
        eReqServoBalanceTarget = 8,
        eReqElevator = 9,
        eReqPressureReference = 10,
        eFullStatus = 100,
        eRcvPressureReference = 101,
    };
    explicit CComManualFE(CCommDataLink* link);

    bool ReqFullStatus(CComManualFENotify* requester);
    bool ReqOpenValve(uint32_t valve, uint32_t flag);
    bool ReqCloseValve(uint32_t valve, uint32_t flag);
    bool ReqPulseValve(uint32_t valve, uint32_t pulseTime);
    bool ReqServoBalanceEnable(uint32_t flag);
    bool ReqServoSampleOn(uint32_t flag);
    bool ReqServoSetServoDir(uint32_t direction);
    bool ReqServoSampleTarget(float target);
    bool ReqElevator(uint32_t action);
    bool ReqPressureReference(CComManualFENotify* requester);

protected:
    bool AcceptsReply(unsigned char id, unsigned long size) const override;
    void Deliver(CComManualFENotify& requester, unsigned char id, const char* data,
                 unsigned long size) override;
};

class CComOperFE : public CComFrontEnd<CComOperFENotify>, public CComOperTypes {
public:
    enum : unsigned char {
        eReqOperState = 0,
        eReqLogData = 1,
        eContinue = 2,
        eCancel = 3,
        eDoneToIdle = 4,
        eStartAnalysis = 5,
        eStartPo = 6,
        eStartScaleTransducer = 7,
        eStartZeroTransducer = 8,
        eStartConfirmTransducerEnter = 9,
        eStartZeroPressSaveAsRef = 10,
        eSaveReferenceOffsets = 11,
        eStartMatchTransducers = 12,
        eStartDosingServoCal = 13,
        eStartBalanceServoCal = 14,
        eStartVolumeAdsorbedCal = 15,
        eStartReset = 16,
        eReqVolumeCalData = 17,
        eReqAnalysisData = 18,
        eReqFreespaceData = 19,
        eReqPo = 20,
        eRcvOperState = 100,
        eRcvLogData = 101,
        eRcvVolumeCalData = 102,
        eRcvAnalysisData = 103,
        eRcvFreespaceData = 104,
        eRcvPo = 105,
    };
    explicit CComOperFE(CCommDataLink* link);

    bool ReqOperState(CComOperFENotify* requester);
    bool Cancel();
    bool DoneToIdle();
    bool StartAnalysis(const CAnalysisDataTypes::SStartAnalysis& start);
    bool StartPo(const SPoOptions& options);
    bool StartScaleTransducer(const SScalePressure& scale);
    bool StartZeroTransducer(const SZeroTransducerOptions& options);
    bool StartConfirmTransducerEnter();
    bool StartZeroPressSaveAsRef(uint32_t flag);
    bool StartMatchTransducers();
    bool StartDosingServoCal();
    bool StartBalanceServoCal();
    bool StartVolumeAdsorbedCal(float first, float second);
    bool ReqVolumeCalData(CComOperFENotify* requester);
    bool ReqAnalysisData(CComOperFENotify* requester);
    bool ReqFreespaceData(CComOperFENotify* requester);

    // Whether a request of this id starts an operation on the analyzer.
    static bool IsStartRequest(unsigned char id);

    // Forgets the waiting requesters, then tells the sinks that the channel was reset.
    void ResetChannel() override;

protected:
    bool AcceptsReply(unsigned char id, unsigned long size) const override;
    void Deliver(CComOperFENotify& requester, unsigned char id, const char* data,
                 unsigned long size) override;
    // A start request dropped with the link is told to the sinks: nobody waits for it.
    void MessageReset(unsigned char id, const char* data, unsigned long size) override;
};
