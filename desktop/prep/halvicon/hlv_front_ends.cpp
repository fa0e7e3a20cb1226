/*
 * Turns typed calls into requests on the operation and manual channels, and reply bodies back into
 * typed calls on a notify object. Each request that wants an answer passes its notify object and
 * the id of the reply. AcceptsReply checks the id and length of a reply, and Deliver decodes it
 * without checking the length again, so a body must pass the first before it reaches the second. A
 * new reply id needs a case in both.
 */
#include "desktop/prep/halvicon/hlv_front_ends.h"

#include "desktop/instrument/channel_front_end_impl.h"

#include "linklib/bytestream.h"

namespace {

template <class R>
R RecordFrom(const char* data) {
    // The caller must have made sure that kSize bytes are there; AcceptsReply does so for the
    // replies.
    R r;
    std::memcpy(r.bytes.data(), data, R::kSize);
    return r;
}

uint32_t U32From(const char* data) {
    return qvx::CByteReader::Decode<uint32_t>(reinterpret_cast<const uint8_t*>(data));
}

float F32From(const char* data) {
    const uint32_t bits = U32From(data);
    float v = 0;
    // The bits are copied, not converted: 0x3F800000 becomes 1.0. A cast of the number would give
    // 1065353216.
    std::memcpy(&v, &bits, 4);
    return v;
}

// Holds one encoded word, so that a mode or port number can be passed as a four-byte body.
struct SWord {
    explicit SWord(uint32_t v) { qvx::CByteWriter::Encode(v, bytes); }
    uint8_t bytes[4]{};
};

}  // namespace

CComHLVOpFENotify::~CComHLVOpFENotify() {
    // A notify object destroyed while still registered would leave the front end with a dangling
    // pointer.
    if (m_pRegisteredWith) m_pRegisteredWith->RemoveNotify(this);
}

CComHLVManFENotify::~CComHLVManFENotify() {
    if (m_pRegisteredWith) m_pRegisteredWith->RemoveNotify(this);
}

// Operation channel ---------------------------------------------------------------------------

bool CComHLVOpFE::ReqCalibration(uint32_t mode, CComHLVOpFENotify* r) {
    const SWord body(mode);
    return Request(CComHLVOpTypes::ReqCalibration, body.bytes, 4, r, Calibration);
}
bool CComHLVOpFE::SendCalibration(const SHLVCalibrationMsg& cal, CComHLVOpFENotify* r) {
    return Request(CComHLVOpTypes::SendCalibration, cal.bytes.data(), cal.kSize, r,
                   CalibrationSaved);
}
bool CComHLVOpFE::ReqInitConfirm(CComHLVOpFENotify* r) {
    return Request(CComHLVOpTypes::ReqInitConfirm, nullptr, 0, r, InitConfirmed);
}
bool CComHLVOpFE::CalPressureScale(const SHLVCalValue& v, CComHLVOpFENotify* r) {
    // Shares its reply id with CalVacuumGauge, and OnCalResult gets only the result word. A notify
    // object that uses both must remember which one it asked for.
    return Request(CComHLVOpTypes::CalPressureScale, v.bytes.data(), v.kSize, r, CalResult);
}
bool CComHLVOpFE::CalVacuumGauge(const SHLVCalValue& v, CComHLVOpFENotify* r) {
    return Request(CComHLVOpTypes::CalVacuumGauge, v.bytes.data(), v.kSize, r, CalResult);
}
bool CComHLVOpFE::ReqVacuumGauge(CComHLVOpFENotify* r) {
    return Request(CComHLVOpTypes::ReqVacuumGauge, nullptr, 0, r, VacuumGaugeReading);
}
bool CComHLVOpFE::ReqPressure(CComHLVOpFENotify* r) {
    return Request(CComHLVOpTypes::ReqPressure, nullptr, 0, r, PressureReading);
}
bool CComHLVOpFE::ReqPortStatus(CComHLVOpFENotify* r) {
    return Request(CComHLVOpTypes::ReqPortStatus, nullptr, 0, r, PortStatus);
}
bool CComHLVOpFE::StartDegas(const SHLVStartDegas& s) {
    // The start and port commands pass no notify object and no reply id, so the return value is
    // all the caller gets from them; the ports' progress is asked for with ReqPortStatus.
    return Request(CComHLVOpTypes::StartDegas, s.bytes.data(), s.kSize);
}
bool CComHLVOpFE::StartEvacuation(const SHLVStartEvacuation& s) {
    return Request(CComHLVOpTypes::StartEvacuation, s.bytes.data(), s.kSize);
}
bool CComHLVOpFE::StartBackfill(const SHLVStartBackfill& s) {
    return Request(CComHLVOpTypes::StartBackfill, s.bytes.data(), s.kSize);
}
bool CComHLVOpFE::PortCommand(unsigned char id, uint32_t port) {
    // The port number goes out as given, with no range check or shift, so the caller must already
    // use the unit's numbering.
    const SWord body(port);
    return Request(id, body.bytes, 4);
}
bool CComHLVOpFE::HoldPort(uint32_t port) {
    return PortCommand(CComHLVOpTypes::HoldPort, port);
}
bool CComHLVOpFE::CancelPort(uint32_t port) {
    return PortCommand(CComHLVOpTypes::CancelPort, port);
}
bool CComHLVOpFE::ClearPort(uint32_t port) {
    return PortCommand(CComHLVOpTypes::ClearPort, port);
}
bool CComHLVOpFE::AdvancePort(uint32_t port) {
    return PortCommand(CComHLVOpTypes::AdvancePort, port);
}

bool CComHLVOpFE::AcceptsReply(unsigned char id, unsigned long size) const {
    switch (id) {
        case OperState:
            // Lengths must match exactly, since RecordFrom copies a full record whatever has
            // arrived.
            return size == SOperState::kSize;
        case Calibration:
            return size == SHLVCalibrationMsg::kSize;
        case CalibrationSaved:
        case InitConfirmed:
            // These two carry nothing that Deliver reads, so their length does not matter.
            return true;
        case CalResult:
        case VacuumGaugeReading:
        case PressureReading:
            // One word each: Deliver reads the calibration result as an integer and the two
            // readings as floats.
            return size == 4;
        case PortStatus:
            return size == SHLVPortStatus::kSize;
        default:
            return false;
    }
}

void CComHLVOpFE::Deliver(CComHLVOpFENotify& r, unsigned char id, const char* data, unsigned long) {
    switch (id) {
        case OperState:
            r.OnOperState(RecordFrom<SOperState>(data));
            break;
        case Calibration:
            r.OnCalibration(RecordFrom<SHLVCalibrationMsg>(data));
            break;
        case CalibrationSaved:
            r.OnCalibrationSaved();
            break;
        case InitConfirmed:
            r.OnInitConfirmed();
            break;
        case CalResult:
            r.OnCalResult(U32From(data));
            break;
        case VacuumGaugeReading:
            r.OnVacuumGaugeReading(F32From(data));
            break;
        case PressureReading:
            r.OnPressureReading(F32From(data));
            break;
        case PortStatus:
            r.OnPortStatus(RecordFrom<SHLVPortStatus>(data));
            break;
        default:
            break;
    }
}

// Manual channel ------------------------------------------------------------------------------

bool CComHLVManFE::ReqFullStatus(CComHLVManFENotify* r) {
    return Request(CComHLVManTypes::ReqFullStatus, nullptr, 0, r, FullStatus);
}

bool CComHLVManFE::ExecuteSteps(size_t size, const void* code) {
    // The steps go out as one body of byte code, with no reply asked for. Note that the size comes
    // first here but second in Request.
    return Request(CComHLVManTypes::ExecuteSteps, code, size);
}

bool CComHLVManFE::AcceptsReply(unsigned char id, unsigned long size) const {
    return id == FullStatus && size == SHLVFullStatus::kSize;
}

void CComHLVManFE::Deliver(CComHLVManFENotify& r, unsigned char id, const char* data,
                           unsigned long) {
    if (id == FullStatus) r.OnFullStatus(RecordFrom<SHLVFullStatus>(data));
}

bool CComHLVOpFE::ReqOperState(CComHLVOpFENotify* r) {
    return Request(CComHLVOpTypes::ReqOperState, nullptr, 0, r, OperState);
}

// The template's member functions come from channel_front_end_impl.h. Instantiating both front
// ends here gives other source files something to link against without including that header.
template class CComFrontEnd<CComHLVOpFENotify>;
template class CComFrontEnd<CComHLVManFENotify>;
