/*
 * Turns typed calls for three instrument channels into messages with a fixed body, and turns the
 * replies back into typed calls on the object that asked. A request method packs its arguments and
 * hands them to Request together with the reply id to wait for, or with no requester when no
 * answer is expected. On the way back, AcceptsReply checks id and size before Deliver decodes, and
 * the decoding relies on that check. The operation channel also tells its registered sinks about
 * lost start requests and channel resets, which have no waiting requester to go to.
 */
#include "desktop/instrument/channel_front_ends.h"

#include "desktop/instrument/channel_front_end_impl.h"

#include <cstring>

namespace {

// Copies kSize bytes without looking at the length received, so the caller must already have
// matched the size against the same record type, as AcceptsReply does. The result is a copy and
// outlives the receive block.
template <class TRecord>
TRecord RecordFrom(const char* data) {
    TRecord record;
    std::memcpy(record.data(), data, TRecord::kSize);
    return record;
}

// Reads four bytes through the wire decoder, not by a cast, so neither the alignment of the block
// nor the byte order of the host matters to the callers.
float FloatFrom(const char* data) {
    return qvx::CByteReader::Decode<float>(reinterpret_cast<const uint8_t*>(data));
}

// Builds a small request body in call order; size is both the next write offset and the final
// length. Put(valve).Put(flag) writes at offsets 0 and 4 and leaves size at 8, which fills the
// array. Put does not check for room, so a body longer than two 32-bit values needs a larger
// array.
struct SBody {
    uint8_t bytes[8] = {};
    size_t size = 0;
    template <class T>
    SBody& Put(T value) {
        qvx::CByteWriter::Encode(value, bytes + size);
        size += sizeof(T);
        return *this;
    }
};

}  // namespace

// Leaves the sink list so that the front end keeps no pointer to a dead object. The front end's
// destructor sets m_pRegisteredWith to null, so either of the two may be destroyed first.
CComInitFENotify::~CComInitFENotify() {
    if (m_pRegisteredWith) m_pRegisteredWith->RemoveNotify(this);
}
CComManualFENotify::~CComManualFENotify() {
    if (m_pRegisteredWith) m_pRegisteredWith->RemoveNotify(this);
}
CComOperFENotify::~CComOperFENotify() {
    if (m_pRegisteredWith) m_pRegisteredWith->RemoveNotify(this);
}

// ---------------------------------------------------------------------------------------------
// The common part (its definitions: channel_front_end_impl.h)

template class CComFrontEnd<CComInitFENotify>;
// Explicit instantiation emits the template's members here, so sources that include just the class
// header can link against them.
template class CComFrontEnd<CComManualFENotify>;
template class CComFrontEnd<CComOperFENotify>;

// ---------------------------------------------------------------------------------------------
// Init channel

CComInitFE::CComInitFE(CCommDataLink* link) : CComFrontEnd(link, 1) {}

bool CComInitFE::ReqInstConfig(CComInitFENotify* requester) {
    return Request(eReqInstConfig, nullptr, 0, requester, eRcvInstConfig);
}
// True means the message was accepted for sending, not that the analyzer applied it. Request
// copies the record, so cal need not outlive the call.
bool CComInitFE::ReqSendCalibration(const SCalibration& cal) {
    return Request(eReqSendCalibration, cal.data(), SCalibration::kSize);
}
bool CComInitFE::ReqCalibration(CComInitFENotify* requester) {
    return Request(eReqCalibration, nullptr, 0, requester, eRcvCalibration);
}
bool CComInitFE::ReqInitDataStorage() {
    return Request(eReqInitDataStorage, nullptr, 0);
}
// Shares reply 101 with ReqCalibration, so the two are matched by age alone: if A calls
// ReqCalibration and B then calls this, the first 101 goes to A and the second to B.
bool CComInitFE::ReqResetPressureCal(CComInitFENotify* requester) {
    // The analyzer answers a reset with its calibration record, which goes to the requester.
    return Request(eReqResetPressureCal, nullptr, 0, requester, eRcvCalibration);
}

// Asked twice for a reply: by GetMemory before a block is allocated, and by MessageRecieved before
// Deliver. The exact size match is what lets Deliver copy a whole record.
bool CComInitFE::AcceptsReply(unsigned char id, unsigned long size) const {
    return (id == eRcvInstConfig && size == SInstConfig::kSize) ||
           (id == eRcvCalibration && size == SCalibration::kSize);
}

// The else branch can assume a calibration because AcceptsReply lets just two ids through. A new
// reply id must be added in both methods, or it would be decoded as a calibration.
void CComInitFE::Deliver(CComInitFENotify& requester, unsigned char id, const char* data,
                         unsigned long) {
    if (id == eRcvInstConfig)
        requester.RcvInstConfig(RecordFrom<SInstConfig>(data));
    else
        requester.RcvCalibration(RecordFrom<SCalibration>(data));
}

// ---------------------------------------------------------------------------------------------
// Manual channel

CComManualFE::CComManualFE(CCommDataLink* link) : CComFrontEnd(link, 2) {}

bool CComManualFE::ReqFullStatus(CComManualFENotify* requester) {
    return Request(eReqFullStatus, nullptr, 0, requester, eFullStatus);
}
// The order of the Put calls is the layout on the wire: valve in bytes 0 to 3, flag in bytes 4 to
// 7.
bool CComManualFE::ReqOpenValve(uint32_t valve, uint32_t flag) {
    SBody b;
    b.Put(valve).Put(flag);
    return Request(eReqOpenValve, b.bytes, b.size);
}
bool CComManualFE::ReqCloseValve(uint32_t valve, uint32_t flag) {
    SBody b;
    b.Put(valve).Put(flag);
    return Request(eReqCloseValve, b.bytes, b.size);
}
bool CComManualFE::ReqPulseValve(uint32_t valve, uint32_t pulseTime) {
    SBody b;
    b.Put(valve).Put(pulseTime);
    return Request(eReqPulseValve, b.bytes, b.size);
}
bool CComManualFE::ReqServoBalanceEnable(uint32_t flag) {
    SBody b;
    b.Put(flag);
    return Request(eReqServoBalanceEnable, b.bytes, b.size);
}
bool CComManualFE::ReqServoSampleOn(uint32_t flag) {
    SBody b;
    b.Put(flag);
    return Request(eReqServoSampleOn, b.bytes, b.size);
}
bool CComManualFE::ReqServoSetServoDir(uint32_t direction) {
    SBody b;
    b.Put(direction);
    return Request(eReqServoSetServoDir, b.bytes, b.size);
}
bool CComManualFE::ReqServoSampleTarget(float target) {
    SBody b;
    b.Put(target);
    return Request(eReqServoSampleTarget, b.bytes, b.size);
}
bool CComManualFE::ReqElevator(uint32_t action) {
    SBody b;
    b.Put(action);
    return Request(eReqElevator, b.bytes, b.size);
}
bool CComManualFE::ReqPressureReference(CComManualFENotify* requester) {
    return Request(eReqPressureReference, nullptr, 0, requester, eRcvPressureReference);
}

// The pressure reference is a bare float, hence the literal 4 in place of a record size.
bool CComManualFE::AcceptsReply(unsigned char id, unsigned long size) const {
    return (id == eFullStatus && size == SFullHardwareState::kSize) ||
           (id == eRcvPressureReference && size == 4);
}

void CComManualFE::Deliver(CComManualFENotify& requester, unsigned char id, const char* data,
                           unsigned long) {
    if (id == eFullStatus)
        requester.FullStatus(RecordFrom<SFullHardwareState>(data));
    else
        requester.RcvPressureReference(FloatFrom(data));
}

// ---------------------------------------------------------------------------------------------
// Operation channel

CComOperFE::CComOperFE(CCommDataLink* link) : CComFrontEnd(link, 3) {}

bool CComOperFE::ReqOperState(CComOperFENotify* requester) {
    return Request(eReqOperState, nullptr, 0, requester, eRcvOperState);
}
bool CComOperFE::Cancel() {
    return Request(eCancel, nullptr, 0);
}
bool CComOperFE::DoneToIdle() {
    return Request(eDoneToIdle, nullptr, 0);
}
// If a link reset drops this message, the loss is reported through StartLost, since no requester
// is queued for it.
bool CComOperFE::StartAnalysis(const CAnalysisDataTypes::SStartAnalysis& start) {
    return Request(eStartAnalysis, start.data(), CAnalysisDataTypes::SStartAnalysis::kSize);
}
bool CComOperFE::StartPo(const SPoOptions& options) {
    return Request(eStartPo, options.data(), SPoOptions::kSize);
}
bool CComOperFE::StartScaleTransducer(const SScalePressure& scale) {
    return Request(eStartScaleTransducer, scale.data(), SScalePressure::kSize);
}
bool CComOperFE::StartZeroTransducer(const SZeroTransducerOptions& options) {
    return Request(eStartZeroTransducer, options.data(), SZeroTransducerOptions::kSize);
}
// Not counted by IsStartRequest, so a reset that drops this message does not cause a StartLost
// call.
bool CComOperFE::StartConfirmTransducerEnter() {
    return Request(eStartConfirmTransducerEnter, nullptr, 0);
}
bool CComOperFE::StartZeroPressSaveAsRef(uint32_t flag) {
    SBody b;
    b.Put(flag);
    return Request(eStartZeroPressSaveAsRef, b.bytes, b.size);
}
bool CComOperFE::StartMatchTransducers() {
    return Request(eStartMatchTransducers, nullptr, 0);
}
bool CComOperFE::StartDosingServoCal() {
    return Request(eStartDosingServoCal, nullptr, 0);
}
bool CComOperFE::StartBalanceServoCal() {
    return Request(eStartBalanceServoCal, nullptr, 0);
}
bool CComOperFE::StartVolumeAdsorbedCal(float first, float second) {
    SBody b;
    b.Put(first).Put(second);
    return Request(eStartVolumeAdsorbedCal, b.bytes, b.size);
}
bool CComOperFE::ReqVolumeCalData(CComOperFENotify* requester) {
    return Request(eReqVolumeCalData, nullptr, 0, requester, eRcvVolumeCalData);
}
bool CComOperFE::ReqAnalysisData(CComOperFENotify* requester) {
    return Request(eReqAnalysisData, nullptr, 0, requester, eRcvAnalysisData);
}
bool CComOperFE::ReqFreespaceData(CComOperFENotify* requester) {
    return Request(eReqFreespaceData, nullptr, 0, requester, eRcvFreespaceData);
}

// Decides which dropped requests are reported as StartLost. An id missing from the list is dropped
// silently, so a new request that begins an operation has to be added here.
bool CComOperFE::IsStartRequest(unsigned char id) {
    switch (id) {
        case eStartAnalysis:
        case eStartPo:
        case eStartScaleTransducer:
        case eStartZeroTransducer:
        case eStartMatchTransducers:
        case eStartDosingServoCal:
        case eStartBalanceServoCal:
        case eStartVolumeAdsorbedCal:
            return true;
        default:
            return false;
    }
}

// The base call frees the request body, so data must not be read after it; the sinks get just the
// id.
void CComOperFE::MessageReset(unsigned char id, const char* data, unsigned long size) {
    CComFrontEnd<CComOperFENotify>::MessageReset(id, data, size);
    if (IsStartRequest(id)) ForEachSink([id](CComOperFENotify& sink) { sink.StartLost(id); });
}

// The base clears the waiting requesters before the sinks are told. In the reverse order, a
// request that a sink made from ChannelReset would be forgotten at once and its reply dropped.
void CComOperFE::ResetChannel() {
    CComFrontEnd<CComOperFENotify>::ResetChannel();
    ForEachSink([](CComOperFENotify& sink) { sink.ChannelReset(); });
}

bool CComOperFE::AcceptsReply(unsigned char id, unsigned long size) const {
    switch (id) {
        case eRcvOperState:
            return size == SOperationState::kSize;
        // Log data is the one reply of variable length, so it has an upper bound where the others
        // have an exact size.
        case eRcvLogData:
            return size <= kMaxReply;
        case eRcvVolumeCalData:
            return size == SVolumeCalData::kSize;
        case eRcvAnalysisData:
            return size == SAnalysisData::kSize;
        case eRcvFreespaceData:
            return size == SFreespaceData::kSize;
        case eRcvPo:
            return size == 4;
        default:
            return false;
    }
}

// Log data is passed as a pointer into the block that MessageRecieved frees on return, so a
// requester that keeps it must copy it; for a length of 0 the pointer is null. A requester may
// delete this front end from its handler, so no member may be touched after the call.
void CComOperFE::Deliver(CComOperFENotify& requester, unsigned char id, const char* data,
                         unsigned long size) {
    switch (id) {
        case eRcvOperState:
            requester.RcvOperState(RecordFrom<SOperationState>(data));
            break;
        case eRcvLogData:
            requester.RcvLogData(size, data);
            break;
        case eRcvVolumeCalData:
            requester.RcvVolumeCalData(RecordFrom<SVolumeCalData>(data));
            break;
        case eRcvAnalysisData:
            requester.RcvAnalysisData(RecordFrom<SAnalysisData>(data));
            break;
        case eRcvFreespaceData:
            requester.RcvFreespaceData(RecordFrom<SFreespaceData>(data));
            break;
        case eRcvPo:
            requester.RcvPo(FloatFrom(data));
            break;
        default:
            break;
    }
}
