/*
 * Answers the desktop program's requests on three link channels: configuration and calibration,
 * direct control of valves and servos, and whole operations such as an analysis. Each OnRequest
 * drops a request whose payload does not fit its size table, then replies from the shared records
 * or passes the request on through the key pad or the key pipe. On the operation channel,
 * UpdateOperationState combines the link's own state with the module's current operation to tell
 * running, ended, cancelled and idle apart. A small marker file lets an analysis started over the
 * link still be answered after a restart, from the stored data set.
 */
#include "controller/cominitm.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "controller/am_control.h"
#include "controller/analysis_setup.h"
#include "controller/console_base.h"
#include "controller/named_values.h"
#include "controller/physicalkeypad.h"
#include "controller/scrlogm.h"
#include "controller/wire_records.h"
#include "linklib/bytestream.h"
#include "platform/board/paths.h"

namespace {
// An id past the table and an entry of -1 both give 0, so a request handled whatever its size
// announces no payload. With kOperSizes, id 5 gives 8128 and id 0 gives 0.
unsigned long Largest(const int* sizes, size_t count, unsigned char id) {
    if (id >= count) return 0;
    return sizes[id] > 0 ? static_cast<unsigned long>(sizes[id]) : 0;
}

// An entry of -1 accepts any payload, even null data. Any other entry demands the exact size, so 7
// bytes for an entry of 8 fail, and the handlers then drop the request without a reply. The cases
// that read fixed words rely on this check having passed.
bool SizeOk(const int* sizes, size_t count, unsigned char id, const uint8_t* data,
            unsigned long size) {
    if (id >= count) return false;
    if (sizes[id] < 0) return true;
    return static_cast<unsigned long>(sizes[id]) == size && (size == 0 || data != nullptr);
}

// The payload each request must have exactly (-1: handled whatever its size), by request id.
class CStatusLock {
public:
    // Holds the status semaphore for the enclosing scope, on every way out of it. A copy would
    // release it twice, hence the deleted copy operations.
    explicit CStatusLock(SAMStatus& s) : m_r(s) { m_r.cSemaphore.Obtain(); }
    ~CStatusLock() { m_r.cSemaphore.Release(); }
    CStatusLock(const CStatusLock&) = delete;
    CStatusLock& operator=(const CStatusLock&) = delete;

private:
    SAMStatus& m_r;
};

// A field of the analysis data block, as the module writes it (in place, in the host's order).
template <class T>
void PutField(std::vector<uint8_t>& block, size_t offset, T v) {
    // A field that would run past the end of the block is left out rather than written partly. The
    // memcpy allows any offset, aligned or not.
    if (offset + sizeof v <= block.size()) std::memcpy(block.data() + offset, &v, sizeof v);
}

// In these three tables the position is the request id, so an entry inserted in the middle shifts
// the size check of every request after it.
constexpr int kInitSizes[] = {-1, 192, -1, -1, -1};
constexpr int kManualSizes[] = {-1, 8, 8, 8, 4, 4, 4, 4, 4, 4, -1};
constexpr int kOperSizes[] = {-1, 2,  -1, -1, -1, 8128, 4,  12, 16, -1, 4,
                              16, -1, -1, -1, 8,  -1,   -1, -1, -1, -1};
constexpr size_t kInitCount = sizeof kInitSizes / sizeof kInitSizes[0];
constexpr size_t kManualCount = sizeof kManualSizes / sizeof kManualSizes[0];
constexpr size_t kOperCount = sizeof kOperSizes / sizeof kOperSizes[0];
}  // namespace

// ---------------------------------------------------------------------------------------------
// Init channel

CComInitBE::CComInitBE(CCommDataLink* link, CPhysicalKeyPad& keypad, const STaskUIData* data,
                       int count)
    : CLinkChannel(link, 1), m_rKeyPad(keypad), m_cLink(data, count) {}

unsigned long CComInitBE::MaxPayload(unsigned char id) const {
    return Largest(kInitSizes, kInitCount, id);
}

void CComInitBE::ReqCalibration() {
    // One copy under the status semaphore: the chain process rewrites the record at any time.
    SAMStatusData d = CAMStatus(m_cLink.Status(0)).Snapshot();
    std::string model = CAMStatus(m_cLink.Status(0)).GetModelName();
    // strnlen stops at the end of the array, so a serial number that fills szSerial without a
    // terminating zero is still read within bounds.
    std::string serial(d.szSerial, strnlen(d.szSerial, sizeof d.szSerial));
    auto record = WireRecords::BuildCalibration(serial, model, d.sCalibration, d.sReference);
    Reply(eRepCalibration, record.data(), record.size());
}

void CComInitBE::OnRequest(unsigned char id, const uint8_t* data, unsigned long size) {
    if (!SizeOk(kInitSizes, kInitCount, id, data, size)) return;
    switch (id) {
        case eReqInstConfig: {
            std::vector<uint8_t> record;
            // Before the initialisation is done the request is still answered, with the flag false
            // and both texts empty, so the desktop program can tell a module that is starting from
            // a link that is dead.
            if (!m_cLink.IsInitDone()) {
                record = WireRecords::BuildInstConfig(false, {}, {});
            } else {
                CAMStatus status(m_cLink.Status(0));
                record = WireRecords::BuildInstConfig(true, status.GetSerialNumber(),
                                                      status.GetModelName());
            }
            Reply(eRepInstConfig, record.data(), record.size());
            break;
        }
        case eReqSendCalibration: {
            SCalibrationARM c;
            SReferenceCalibration r;
            // Both records must parse before either is passed on: a payload that fails changes
            // neither calibration.
            if (!WireRecords::ParseCalibration(data, size, c, r)) return;
            m_rKeyPad.SetAMCalibration(0, c);
            m_rKeyPad.SetAMReferenceCalibration(0, r);
            break;
        }
        case eReqCalibration:
            ReqCalibration();
            break;
        case eReqInitDataStorage:
            m_rKeyPad.StartFrontEndInitDataStorage(0);
            break;
        case eReqResetPressureCal: {
            {
                // The inner block gives the semaphore back before ReqCalibration takes its
                // snapshot under the same one. The shared record is reset here directly, so the
                // reply need not wait for the module to act on the key pad's request.
                CStatusLock lock(m_cLink.Status(0));
                m_cLink.Status(0).d.sCalibration = SCalibrationARM();
            }
            m_rKeyPad.StartFrontEndResetPressureCalibrations(0);
            ReqCalibration();
            break;
        }
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Manual channel

CComManualBE::CComManualBE(CCommDataLink* link, CPhysicalKeyPad& keypad, const STaskUIData* data,
                           int count)
    : CLinkChannel(link, 2), m_rKeyPad(keypad), m_cLink(data, count) {}

unsigned long CComManualBE::MaxPayload(unsigned char id) const {
    return Largest(kManualSizes, kManualCount, id);
}

// m_fPressureReferencePending is left as it is: a full status asked for on the new connection is
// still held back until UploadPressureReference brings the value.
void CComManualBE::ResetChannel() {
    CLinkChannel::ResetChannel();
    // A full status deferred for the old connection is not owed to the next one.
    m_fFullStatusDeferred = false;
}

// While a pressure reference is outstanding the request is only noted. The note is a single flag,
// so several requests in that time are answered by one status.
void CComManualBE::ReqFullStatus() {
    if (m_fPressureReferencePending) {
        m_fFullStatusDeferred = true;
        return;
    }
    CAMStatus status(m_cLink.Status(0));
    auto record = WireRecords::BuildFullHardwareState(WireRecords::ReadFullHardwareState(status));
    Reply(eRepFullStatus, record.data(), record.size());
}

// The pending flag must fall before ReqFullStatus is called, or that call would defer itself
// again. The reference goes out first, then the status that waited for it.
void CComManualBE::UploadPressureReference(float value) {
    m_fPressureReferencePending = false;
    uint8_t bytes[4];
    qvx::CByteWriter::Encode(value, bytes);
    Reply(eRepPressureReference, bytes, sizeof bytes);
    if (m_fFullStatusDeferred) {
        m_fFullStatusDeferred = false;
        ReqFullStatus();
    }
}

void CComManualBE::OnRequest(unsigned char id, const uint8_t* data, unsigned long size) {
    if (!SizeOk(kManualSizes, kManualCount, id, data, size)) return;
    const int pipe = m_cLink.KeyPipe(0);
    qvx::CByteReader in(data, data ? size : 0);
    switch (id) {
        case 0:
            ReqFullStatus();
            break;
        case 1:
        case 2: {
            CComManualTypes::EValve valve;
            // A number that is no valve ends the request here, before anything is sent down the
            // pipe. The valve is the first word and must be read first, since each read moves the
            // reader on.
            if (!CComManualTypes::ToValve(in.GetU32(), valve)) return;
            uint32_t pair = in.GetU32();
            // Requests 1 and 2 have the same two words; the last argument is what tells them apart
            // for the module.
            CAMControl::PipeSetValve(pipe, valve, pair != 0, id == 1);
            break;
        }
        case 3: {
            CComManualTypes::EValve valve;
            if (!CComManualTypes::ToValve(in.GetU32(), valve)) return;
            uint32_t ms = in.GetU32();
            CAMControl::PipePulseValve(pipe, valve, ms);
            break;
        }
        case 4:
            CAMControl::PipeServoBalanceEnable(pipe, in.GetU32() != 0);
            break;
        case 5:
            CAMControl::PipeServoSampleOn(pipe, in.GetU32() != 0);
            break;
        case 6:
            CAMControl::PipeServoDir(pipe, in.GetU32());
            break;
        case 7:
            CAMControl::PipeServoSampleTarget(pipe, in.GetF32());
            break;
        case 8:
            CAMControl::PipeServoBalanceTarget(pipe, in.GetF32());
            break;
        case 9:
            CAMControl::PipeElevator(pipe, in.GetU32());
            break;
        case 10:
            // Set before the request goes out, so that full status requests from here on wait for
            // the answer.
            m_fPressureReferencePending = true;
            CAMControl::PipeReqPressureReference(pipe);
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Operation channel

CComOperBE::CComOperBE(CCommDataLink* link, CPhysicalKeyPad& keypad, const STaskUIData* data,
                       int count)
    : CLinkChannel(link, 3), m_rKeyPad(keypad), m_cLink(data, count) {
    // With every slot done, an operation already running when the link comes up is reported as one
    // begun at the panel.
    for (uint32_t& s : m_aulLinkState) s = eLinkDone;
    m_cStopwatch.Reset();
}

// The marker file lies under the model's own folder. It holds one word: the serial number of the
// module whose analysis the desktop program started, or "-" if it had none.
std::string CComOperBE::RunFile() {
    return qvx::board::BoardPath(std::string(qvx::board::kPathSystemFiles) +
                                 NNamedValues::ModelNumber(NNamedValues::kCurrentLanguage) +
                                 "/status/desktop-run");
}

// Reads the marker once per process. Without the flag, the marker that KeepDesktopRun writes for a
// run of this process would be read back by the next request and taken for a run from before a
// restart. A missing or empty file leaves m_sRestoredSerial empty, which is how the other methods
// know there is no restored run.
void CComOperBE::TakeOverKeptRun() {
    if (m_fKeptRunRead) return;
    m_fKeptRunRead = true;
    std::ifstream in(RunFile());
    if (in >> m_sRestoredSerial) m_aulLinkState[0] = eLinkStarted;
}

// Either way the restored run is forgotten: a new marker belongs to a run of this process, which
// is answered from the shared records.
void CComOperBE::KeepDesktopRun(bool kept) {
    m_sRestoredSerial.clear();
    m_fRestoredLoaded = false;
    const std::string file = RunFile();
    if (!kept) {
        std::remove(file.c_str());
        return;
    }
    const std::string serial = CAMStatus(m_cLink.Status(0)).GetSerialNumber();
    qvx::board::MakeParentDirs(std::string(qvx::board::kPathSystemFiles) +
                               NNamedValues::ModelNumber(NNamedValues::kCurrentLanguage) +
                               "/status/desktop-run");
    const std::string tmp = file + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        // An empty line would not read back as a word, and the run would be lost at the restart;
        // "-" stands in for the missing serial number, and RestoredRunState turns it back into an
        // empty one.
        out << (serial.empty() ? "-" : serial) << "\n";
        if (!out.flush()) return;
    }
    // The rename puts the finished file in place in one step, so a reader does not find a
    // half-written serial number.
    std::rename(tmp.c_str(), file.c_str());
}

// Fills the reply from the stored data set while the module is idle. The data set is turned into
// the analysis and free space blocks once and kept for requests 18 and 19; the fields at the end
// are written on every call. Only the caller's record is changed, not the shared one.
void CComOperBE::RestoredRunState(uint8_t* record) {
    using namespace WireRecords;
    if (!m_fRestoredLoaded) {
        // The data set is the run's own: the link took no other start since it began. A data
        // set that never ended is the run a power failure cut off (the module ends it so at its
        // start, and it is read again until then); one that does not read leaves the run cut
        // off with no point, and is not read again (it has been put aside, and the newest file
        // now is an older run's).
        CCollectedData data(NNamedValues::ModelNumber(NNamedValues::kCurrentLanguage),
                            m_sRestoredSerial == "-" ? std::string() : m_sRestoredSerial);
        const bool read = data.Load();
        m_fRestoredLoaded = !read || data.Ended();
        // Ended needs all three: the file read, the run marked as ended, and no cut-off code. An
        // ended run with cut-off code 7 reads as cancelled, and so does one not yet marked as
        // ended, until a later read finds it so.
        m_ulRestoredStatus =
            read && data.Ended() && data.CutOff() == 0 ? eStatusEnded : eStatusCancelled;
        m_abRestoredData.assign(SSharedAnalysisInfo::kAnalysisDataSize, 0);
        m_abRestoredFreespace.assign(SSharedAnalysisInfo::kFreespaceSize, 0);
        const auto& points = data.Points();
        // Each array of the block has room for 2000 points, and the offsets follow from that:
        // pressures start at 12, quantities at 12 + 4 * 2000 = 8012, minutes at 8012 + 8000 =
        // 16012, assignments at 16012 + 2 * 2000 = 20012 and Po at 24012. A higher limit would
        // write one array into the next.
        const size_t n = std::min<size_t>(points.size(), 2000);
        uint16_t adsorption = 0;
        for (size_t i = 0; i < n; ++i) {
            const SDataPoint& p = points[i];
            // Whole minutes, cut to 16 bits: 90000 ms gives 1, and the largest 32-bit count, 71582
            // minutes, wraps to 6046.
            const uint16_t minutes = static_cast<uint16_t>((p.ulElapsedMs / 60000u) % 65536u);
            PutField<float>(m_abRestoredData, 12 + 4 * i, static_cast<float>(p.dPressureMmHg));
            PutField<float>(m_abRestoredData, 8012 + 4 * i, static_cast<float>(p.dQuantityCm3Stp));
            PutField<uint16_t>(m_abRestoredData, 16012 + 2 * i, minutes);
            PutField<uint16_t>(m_abRestoredData, 20012 + 2 * i,
                               static_cast<uint16_t>(p.ulAssignment));
            PutField<float>(m_abRestoredData, 24012 + 4 * i, static_cast<float>(p.dPoMmHg));
            // The two fields at the head of the block are overwritten for each point, so they end
            // with the last point's Po and minutes, or stay 0 without points.
            PutField<float>(m_abRestoredData, 0, static_cast<float>(p.dPoMmHg));
            PutField<uint16_t>(m_abRestoredData, 4, minutes);
            // Holds the position just after the last adsorption point, not a count of them. With
            // 10 points of which the last 3 are desorption it ends at 7, and the desorption count
            // written below is 10 - 7 = 3.
            if (!p.fDesorption) adsorption = static_cast<uint16_t>(i + 1);
        }
        m_uRestoredPoints = static_cast<uint16_t>(n);
        PutField<uint16_t>(m_abRestoredData, 8, m_uRestoredPoints);
        PutField<uint16_t>(m_abRestoredData, 10, static_cast<uint16_t>(n - adsorption));
        // A free space of exactly 0 counts as none.
        m_fRestoredFreeSpace = data.FreeSpace() != 0.0;
        PutField<float>(m_abRestoredFreespace, 4, static_cast<float>(data.FreeSpace()));
    }
    PutU32(record, OperationState::kStatus, m_ulRestoredStatus);
    PutU16(record, 12, m_uRestoredPoints);
    PutU16(record, 14, m_uRestoredPoints);
    PutU16(record, 16, m_uRestoredPoints);
    PutU32(record, 28, m_fRestoredFreeSpace ? 1 : 0);
    PutU16(record, 64, m_uRestoredPoints);
}

// A slot outside the range is ignored. A slot without a monitor is allowed: the operation state
// then shows both log numbers as 0, and a log request gets no reply.
void CComOperBE::SetLogMonitor(int slot, CScrLogMonitor* monitor) {
    if (slot >= 0 && slot < kModuleSlots) m_apLogMonitor[slot] = monitor;
}

unsigned long CComOperBE::MaxPayload(unsigned char id) const {
    return Largest(kOperSizes, kOperCount, id);
}

// Builds the state reply, taking the cases in a fixed order: a run restored after a restart, an
// operation the link did not start, then the link's own operation. It also moves the state on, so
// the result depends on what earlier calls stored.
void CComOperBE::UpdateOperationState(uint8_t* record) {
    using namespace WireRecords;
    TakeOverKeptRun();
    SSharedAnalysisInfo& info = m_cLink.Shared(0).sInfo;
    const uint32_t op = info.ulCurrentOperation;
    std::memcpy(record, info.abOperationState, kOperationStateSize);
    uint32_t status = GetU32(record, OperationState::kStatus);
    uint32_t minutes = GetU32(record, OperationState::kElapsedMinutes);
    // Status and minutes go into the shared record as well as the reply, because the next call
    // starts from them. That is what makes a cancelled status last until the state is cleared.
    auto writeBack = [&]() {
        PutU32(record, OperationState::kStatus, status);
        PutU32(record, OperationState::kElapsedMinutes, minutes);
        PutU32(info.abOperationState, OperationState::kStatus, status);
        PutU32(info.abOperationState, OperationState::kElapsedMinutes, minutes);
    };
    auto clear = [&]() {
        info.ClearOperationState();
        std::memcpy(record, info.abOperationState, kOperationStateSize);
        status = eStatusIdle;
        minutes = 0;
        writeBack();
    };
    // Once the module is seen idle the link's operation is over, and the next one counts as the
    // panel's unless Start sets the flag again.
    if (op == kOperationIdle) m_fLinkOperation = false;
    if (!m_sRestoredSerial.empty() && m_aulLinkState[0] == eLinkStarted) {
        if (op == kOperationIdle) {
            RestoredRunState(record);
            return;
        }
        // An operation begun after the restart (at the panel) has replaced the run's data set.
        KeepDesktopRun(false);
        m_aulLinkState[0] = eLinkDone;
    }
    // Read only after the block above, which may just have set the state to done; an older copy
    // would hide the panel's operation from the test below.
    const uint32_t s = m_aulLinkState[0];
    // m_fLinkOperation covers the case where request 4 sets the state to done while the link's
    // operation still runs: that operation must not be shown as the panel's. Only the reply is
    // changed here, so nothing of a panel operation stays in the shared status.
    if (op != kOperationIdle && s == eLinkDone && !m_fLinkOperation) {
        // An operation the link did not start (begun at the front panel, or before the desktop
        // program linked): the desktop program is shown what the module does, from the module's
        // own record, and never sees it as idle.
        status = eStatusRunning;
        PutU32(record, OperationState::kStatus, status);
        PutU32(record, OperationState::kPanelOperation, op);
        return;
    }
    if (op == kOperationIdle) {
        // A cancel request only sets the link state; the status becomes cancelled here, when the
        // module has gone idle. Until then the operation still reads as running.
        if (s == eLinkCancel) {
            status = eStatusCancelled;
            writeBack();
            return;
        }
        if (s == eLinkDone) {
            clear();
            return;
        }
        // The link started something and the module is idle again, so it has ended, unless a
        // refused start or a cancel already left the status cancelled. The minutes keep the last
        // value written while it ran.
        if (status != eStatusCancelled) status = eStatusEnded;
    } else {
        if (status != eStatusCancelled) status = eStatusRunning;
        minutes = (m_cStopwatch.Elapsed().Msec() / 60000u) % 65536u;
    }
    if (s == eLinkDone) {
        clear();
    } else {
        writeBack();
    }
}

// The flag falls in UpdateOperationState, so the answer is as recent as the last state update that
// saw the module idle.
bool CComOperBE::PanelOperationRunning() const {
    return m_cLink.Shared(0).sInfo.ulCurrentOperation != kOperationIdle && !m_fLinkOperation;
}

// Records the operation before the module is asked to run it, and keeps the one it replaces so
// that a failed start can put it back. Every start therefore goes in this order: Start,
// RefusedForSilence, the key pad call, Started.
void CComOperBE::Start(uint32_t operation) {
    // A new operation of the link: the run kept before it is the desktop program's no more.
    KeepDesktopRun(false);
    SSharedAnalysisInfo& info = m_cLink.Shared(0).sInfo;
    m_uiOperationBefore = info.ulCurrentOperation;
    info.ulCurrentOperation = operation;
    m_fLinkOperation = true;
    m_aulLinkState[0] = eLinkStarted;
}

void CComOperBE::Started(bool forwarded) {
    if (forwarded) return;
    // The module never got the request (its process is not up, or its pipe refused it): the
    // operation it runs stays the current one, and the requested one reads as cancelled, so the
    // desktop program ends its run instead of waiting for an operation that never comes.
    std::fprintf(stderr, "qvx_app: an operation request of the link could not reach module 0\n");
    SSharedAnalysisInfo& info = m_cLink.Shared(0).sInfo;
    // The link state stays started. If the module was idle before, the next update finds idle,
    // started and cancelled, and keeps reporting cancelled until request 4 clears it.
    info.ulCurrentOperation = m_uiOperationBefore;
    WireRecords::PutU32(info.abOperationState, WireRecords::OperationState::kStatus,
                        WireRecords::eStatusCancelled);
}

bool CComOperBE::ModuleAnswers() const {
    return CAMStatus(m_cLink.Status(0)).Answering();
}

// Call it only after Start, which sets the m_uiOperationBefore restored here. On true the caller
// must stop without passing the request on.
bool CComOperBE::RefusedForSilence() {
    if (ModuleAnswers()) return false;
    // An operation started on a module that does not answer would wait on readings that never
    // come: it is refused at once, and the desktop program ends its run (the module state of
    // the operation record says why).
    SSharedAnalysisInfo& info = m_cLink.Shared(0).sInfo;
    info.ulCurrentOperation = m_uiOperationBefore;
    WireRecords::PutU32(info.abOperationState, WireRecords::OperationState::kStatus,
                        WireRecords::eStatusCancelled);
    return true;
}

void CComOperBE::OnRequest(unsigned char id, const uint8_t* data, unsigned long size) {
    using namespace WireRecords;
    if (!SizeOk(kOperSizes, kOperCount, id, data, size)) return;
    TakeOverKeptRun();
    SSharedAnalysisInfo& info = m_cLink.Shared(0).sInfo;
    switch (id) {
        case 0: {
            uint8_t record[kOperationStateSize];
            UpdateOperationState(record);
            PutU16(record, OperationState::kModuleState,
                   ModuleAnswers() ? 0 : OperationState::kModuleSilent);
            CScrLogMonitor* log = m_apLogMonitor[0];
            PutU32(record, OperationState::kOldestLog, log ? log->OldestLogNumber() : 0);
            PutU32(record, OperationState::kNextLog, log ? log->NextLogNumber() : 0);
            Reply(eRepOperState, record, sizeof record);
            break;
        }
        case 1: {
            CScrLogMonitor* log = m_apLogMonitor[0];
            if (!log) return;
            // SizeOk has already made sure of the two bytes read here, the number from which
            // CopyData is asked to copy.
            auto bytes = log->CopyData(qvx::CByteReader(data, 2).GetU16());
            Reply(eRepLogData, bytes.data(), bytes.size());
            m_rKeyPad.ClearMessageQueue(0);
            break;
        }
        case 2:
        case 9:
            m_rKeyPad.PressKey(0, KEY_ENTER);
            break;
        case 3:
            // Escape goes before Enter. The link state then makes the operation read as cancelled,
            // not ended, when the module stops.
            m_rKeyPad.PressKey(0, KEY_ESCAPE);
            m_rKeyPad.PressKey(0, KEY_ENTER);
            m_aulLinkState[0] = eLinkCancel;
            break;
        case 4:
            // The desktop program is finished with the operation: the next state update clears the
            // shared record, and without the marker a restart no longer brings the run back.
            m_aulLinkState[0] = eLinkDone;
            KeepDesktopRun(false);
            break;
        case 5: {
            Start(3404);
            if (RefusedForSilence()) break;
            m_cStopwatch.Reset();
            const bool forwarded = m_rKeyPad.StartFrontEndAnalysis(0, data, size);
            Started(forwarded);
            // The marker is written only for an analysis the module really received; otherwise a
            // restart would present an older data set as the result of a run that never began.
            if (forwarded) KeepDesktopRun(true);
            break;
        }
        case 6:
            Start(3401);
            if (RefusedForSilence()) break;
            Started(m_rKeyPad.StartFrontEndPo(0, data, size));
            break;
        case 7:
            Start(3411);
            if (RefusedForSilence()) break;
            Started(m_rKeyPad.StartFrontEndScaleTransducersCal(0, data, size));
            break;
        case 8:
            Start(3410);
            if (RefusedForSilence()) break;
            Started(m_rKeyPad.StartFrontEndZeroTransducer(0, data, size));
            break;
        case 10:
            // A nonzero word moves to the next choice before Enter confirms it; zero confirms the
            // current one.
            if (qvx::CByteReader(data, 4).GetU32() != 0) m_rKeyPad.PressKey(0, KEY_NEXT);
            m_rKeyPad.PressKey(0, KEY_ENTER);
            break;
        case 11:
            // No operation code is set, here or in request 16. While the module stays idle, the
            // next state update sees a started link state and reports ended, which tells the
            // desktop program that the request was taken.
            m_aulLinkState[0] = eLinkStarted;
            m_rKeyPad.SetAMReferenceCalibrationByOptions(0, data, size);
            break;
        case 12:
            Start(3406);
            if (RefusedForSilence()) break;
            Started(m_rKeyPad.StartFrontEndMatchTransducers(0));
            break;
        case 13:
            Start(3407);
            if (RefusedForSilence()) break;
            Started(m_rKeyPad.StartFrontEndDosingServoCal(0));
            break;
        case 14:
            Start(3408);
            if (RefusedForSilence()) break;
            Started(m_rKeyPad.StartFrontEndBalanceServoCal(0));
            break;
        case 15:
            Start(3409);
            if (RefusedForSilence()) break;
            Started(m_rKeyPad.StartFrontEndVolumeAdsorbedCal(0, data, size));
            break;
        case 16:
            m_aulLinkState[0] = eLinkStarted;
            m_rKeyPad.StartFrontEndReset(0);
            break;
        case 17:
            Reply(eRepVolumeCal, info.abVolumeCal, kVolumeCalSize);
            // The calibration has been handed over, so the state record stops announcing it as
            // new.
            PutU32(info.abOperationState, OperationState::kNewVolumeCalData, 0);
            break;
        case 18:
            // The restored block is filled by RestoredRunState, that is, by a state or Po request.
            // Until one has come, or once the restored run is dropped, the shared block is sent
            // instead; the free space below follows the same rule.
            if (!m_sRestoredSerial.empty() && !m_abRestoredData.empty())
                Reply(eRepAnalysisData, m_abRestoredData.data(), m_abRestoredData.size());
            else
                Reply(eRepAnalysisData, info.abAnalysisData, kAnalysisDataSize);
            break;
        case 19:
            if (!m_sRestoredSerial.empty() && !m_abRestoredFreespace.empty())
                Reply(eRepFreespace, m_abRestoredFreespace.data(), m_abRestoredFreespace.size());
            else
                Reply(eRepFreespace, info.abFreespace, kFreespaceSize);
            break;
        case 20: {
            uint8_t record[kOperationStateSize];
            // Po is taken from a freshly updated record, so this request moves the link's state on
            // just as request 0 does.
            UpdateOperationState(record);
            Reply(eRepPo, record + OperationState::kPo, 4);
            break;
        }
        default:
            break;
    }
}
