/*
 * Simulates a degas unit in memory, so that the link layer can talk to it without hardware.
 * CDemoPhysical941 joins itself to a peer end, puts the script, manual and operation channels on
 * the peer's link, and pumps frames between both ends from the Qt event loop. Byte code changes
 * the status and calibration records directly, while start commands become a list of steps per
 * port, whose front step a timer tick publishes as the port's status. The steps also read and
 * write the manual channel's status record through a raw pointer, which is cut before that channel
 * is destroyed.
 */
#include "desktop/prep/halvicon/hlv_demo_physical.h"

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <ctime>

#include "linklib/bytestream.h"

namespace {

// Reads four bytes without knowing where the buffer ends, so the caller must have checked the
// length.
uint32_t U32(const char* p) {
    return qvx::CByteReader::Decode<uint32_t>(reinterpret_cast<const uint8_t*>(p));
}

float F32(const char* p) {
    // The word is decoded first and its bits copied afterwards, so that floats get the same byte
    // order handling as integers.
    const uint32_t bits = U32(p);
    float value = 0;
    std::memcpy(&value, &bits, 4);
    return value;
}

template <class R>
std::vector<char> Body(const R& r) {
    return std::vector<char>(r.bytes.begin(), r.bytes.end());
}

std::vector<char> U32Body(uint32_t v) {
    std::vector<char> b(4);
    qvx::CByteWriter::Encode(v, reinterpret_cast<uint8_t*>(b.data()));
    return b;
}

std::vector<char> F32Body(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    return U32Body(bits);
}

uint32_t WallNow() {
    return static_cast<uint32_t>(std::time(nullptr));
}

// The exact body size of each operation command (the ones without a body carry 0).
constexpr unsigned long kOpSize[] = {0, 4, 72, 0, 8, 8, 8, 0, 0, 0, 704, 48, 32, 4, 4, 4, 4};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Byte code

void CScrSimHLV::SimulateSteps(const char* data, size_t size) {
    size_t at = 0;
    // Asking for a whole 8-byte header also keeps size - at - 8 from wrapping below zero. With 20
    // bytes and a first payload of 4, the second record starts at 12 and runs only if its length
    // is 0. A tail shorter than a header is ignored.
    while (at + 8 <= size) {
        const uint32_t opcode = U32(data + at);
        const uint32_t length = U32(data + at + 4);
        if (length > size - at - 8) return;  // a record cut short: nothing of it is run
        SimulateStep(opcode, length, data + at + 8);
        at += 8 + static_cast<size_t>(length);
    }
}

// A plain CScrSimHLV walks through the records and runs none of them; the effects come from the
// CDemoPhysical941 version.
void CScrSimHLV::SimulateStep(uint32_t, uint32_t, const char*) {}

void CDemoPhysical941::SimulateStep(uint32_t opcode, uint32_t length, const char* payload) {
    using SFull = CComHLVManTypes::SHLVFullStatus;
    SFull& full = m_pManual->status;
    auto& cal = m_pOperation->calibration;
    switch (opcode) {
        case OpSetValves: {
            if (length < 120) return;
            // Open list (words 0-9), then close list (10-19); the pulse list does nothing here.
            for (unsigned list = 0; list < 2; ++list) {
                const uint32_t open = list == 0 ? 1 : 0;
                // The close list is applied second, so a valve named in both ends closed: opening
                // 2 and 8 and closing 2 leaves valve 8 open and port valve 2 shut. A number that
                // matches no branch changes nothing.
                for (unsigned i = 0; i < 9; ++i) {
                    const uint32_t valve = U32(payload + 4 * (10 * list + i));
                    if (valve == kEndOfList) break;
                    if (valve == 8)
                        full.SetU32At(0, open);
                    else if (valve == 7)
                        full.SetU32At(4, open);
                    else if (valve == 6)
                        full.SetU32At(8, open);
                    else if (valve < CComHLVOpTypes::kPorts)
                        full.SetU32At(SFull::Port(valve, SFull::PortValve), open);
                }
            }
            break;
        }
        case OpSetServo: {
            if (length < 8) return;
            const float target = F32(payload);
            full.SetU32At(12, U32(payload + 4));
            HLVSetF32At(full, SFull::kServoTarget, target);
            // The measured pressure jumps to the target whatever the state word says, so no time
            // passes between setting the servo and reaching its pressure.
            HLVSetF32At(full, SFull::kTransducer, target);
            break;
        }
        case OpSetPortTemperature: {
            if (length < 16) return;
            const uint32_t port = U32(payload + 12);
            if (port >= CComHLVOpTypes::kPorts) return;
            const uint32_t on = U32(payload + 8);
            full.SetU32At(SFull::Port(port, SFull::HeaterOn), on);
            // Switching on puts the temperature at its target at once; the ramp rate is only
            // shown. Switching off leaves the last three values in the status.
            if (on) {
                HLVSetF32At(full, SFull::Port(port, SFull::TargetTemperature), F32(payload));
                HLVSetF32At(full, SFull::Port(port, SFull::Temperature), F32(payload));
                HLVSetF32At(full, SFull::Port(port, SFull::RampRate), F32(payload + 4));
            }
            break;
        }
        case OpZeroCal:
            cal.SetU32At(0, 0xFFFFFFFFu);
            HLVSetF32At(cal, 8, 64424508.0f);
            break;
        case OpServoCal:
            // Only the two times are new here: the four values below are the ones the operation
            // channel's constructor sets.
            cal.SetU32At(40, m_Now());
            cal.SetU32At(44, m_Now());
            HLVSetF32At(cal, 48, 982.0f);
            HLVSetF32At(cal, 52, 4095.0f);
            HLVSetF32At(cal, 56, 64424508.0f);
            HLVSetF32At(cal, 60, 268435456.0f);
            break;
        case OpRequestReply:
            // The operator's start or stop request is answered: the unit drops its flags.
            full.SetU32At(16, 0);
            full.SetU32At(20, 0);
            for (unsigned p = 0; p < CComHLVOpTypes::kPorts; ++p)
                full.SetU32At(SFull::Port(p, SFull::RequestFlag), 0);
            break;
        default:
            break;  // waits and the rest are accepted and do nothing
    }
}

// ---------------------------------------------------------------------------------------------
// Manual channel

CSimulateHLVManual::CSimulateHLVManual(CCommDataLink* link, CScrSimHLV* steps)
    : CDemoChannel(link, kChannel), m_pSteps(steps) {
    using S = SHLVFullStatus;
    status.SetU32At(0, 1);   // valve 8 open
    status.SetU32At(12, 1);  // servo regulating
    HLVSetF32At(status, S::kTransducer, 759.12f);
    HLVSetF32At(status, S::kVacuumGauge, 759.1234f);
    HLVSetF32At(status, S::kServoTarget, 760.0f);
    for (unsigned p = 0; p < CComHLVOpTypes::kPorts; ++p) {
        status.SetU32At(S::Port(p, S::HeaterOn), 1);
        HLVSetF32At(status, S::Port(p, S::Temperature), 280.0f);
        HLVSetF32At(status, S::Port(p, S::TargetTemperature), 280.0f);
        HLVSetF32At(status, S::Port(p, S::RampRate), 10.0f);
    }
}

void CSimulateHLVManual::OnRequest(unsigned char id, const char* data, unsigned long size) {
    // The silent flag holds back status replies only; byte code is still run while it is set.
    if (id == ReqFullStatus) {
        if (size == 0 && !silent) Reply(FullStatus, Body(status));
    } else if (id == ExecuteSteps) {
        if (m_pSteps && data) m_pSteps->SimulateSteps(data, size);
    }
}

// ---------------------------------------------------------------------------------------------
// Operation channel

CSimulateHLVOperation::CSimulateHLVOperation(CCommDataLink* link, HLVSimNow now)
    : CDemoChannel(link, kChannel),
      m_Now(std::move(now)),
      m_Random(static_cast<std::minstd_rand::result_type>(m_Now())) {
    HLVSetF32At(calibration, 8, 64424508.0f);
    HLVSetF32At(calibration, 12, 4.901698e-6f);
    HLVSetF32At(calibration, 24, 252329328.0f);
    HLVSetF32At(calibration, 28, 7717519.5f);
    HLVSetF32At(calibration, 32, 0.001f);
    HLVSetF32At(calibration, 36, 760.0f);
    HLVSetF32At(calibration, 48, 982.0f);
    HLVSetF32At(calibration, 52, 4095.0f);
    HLVSetF32At(calibration, 56, 64424508.0f);
    HLVSetF32At(calibration, 60, 268435456.0f);
    m_Timer.SetHandler(this);
    // The first tick is run by hand: it fills the port status before any request can ask for it
    // and starts the timer.
    TimeExpired();
}

CSimulateHLVOperation::~CSimulateHLVOperation() {
    // The timer calls back into this object, so it stops before the lists go.
    m_Timer.Stop();
    for (auto& list : m_Steps) list.clear();
}

void CSimulateHLVOperation::Push(unsigned port, uint32_t code, float p1, float p2, float p3,
                                 float p4) {
    m_Steps[port].push_back(SStep{code, {p1, p2, p3, p4}});
}

// Shows each port's front step for one tick and then drops it, so the list 7, 10, 11, 1 reports
// those codes on four ticks and 1 from then on. Port status replies carry what the last tick
// wrote, so a start or a cancel is visible only after the next tick.
void CSimulateHLVOperation::TimeExpired() {
    for (unsigned port = 0; port < kPorts; ++port) {
        const size_t at = port * SHLVPortStatus::kEntry;
        for (unsigned i = 0; i < 4; ++i) HLVSetF32At(portStatus, at + 4 * i, 0.0f);
        auto& list = m_Steps[port];
        if (list.empty()) {
            portStatus.SetU32At(at + 16, 0);
            continue;
        }
        // A copy, because the step is still read after pop_front has removed it from the list.
        const SStep step = list.front();
        FollowPressures(port, step);
        portStatus.SetU32At(at + 16, step.code);
        for (unsigned i = 0; i < 4; ++i) HLVSetF32At(portStatus, at + 4 * i, step.param[i]);
        // These codes stay in front until a command removes them: ClearPort, CancelPort or a new
        // evacuation or backfill empties the list, and AdvancePort moves on if another step
        // follows.
        const bool sticky = step.code == 1 || step.code == 2 || step.code == 3 || step.code == 16;
        if (!sticky) list.pop_front();
        // A hold renews itself at the back of the list. Its first value counts ticks; its second
        // drifts by a random amount between about -1 and +1, as r runs from 0 to 32767 and 16383
        // means no change.
        if (step.code == 19) {
            const auto r = static_cast<int>(m_Random() % 32768u);
            Push(port, 19, step.param[0] + 1.0f,
                 step.param[1] + static_cast<float>(r - 16383) * 6.1037019e-5f);
        }
    }
    m_Timer.Start(kTickMs);
}

void CSimulateHLVOperation::FollowPressures(unsigned port, const SStep& step) {
    // Without the manual channel's status, the steps run on and no pressure moves.
    if (!pressures) return;
    using S = CComHLVManTypes::SHLVFullStatus;
    float to = 0;
    switch (step.code) {
        case 9:  // rough evacuation
            to = 100.0f;
            break;
        case 10:  // slowly, down to the unrestricted-evacuation pressure
            to = step.param[1];
            break;
        case 11:  // down to the vacuum level
            to = step.param[0];
            break;
        case 17:  // the degas program's backfill, to the servo's target
            to = HLVF32At(*pressures, S::kServoTarget);
            break;
        case 20:  // a backfill, to its target
            to = m_BackfillTarget[port] > 0 ? m_BackfillTarget[port]
                                            : HLVF32At(*pressures, S::kServoTarget);
            break;
        default:
            return;  // holding, heating, waiting: the pressures stay
    }
    // The negated test also turns away a value that is not a number. Zero, negative and above 1000
    // leave both gauges as they were.
    if (!(to > 0) || to > 1000.0f) return;
    HLVSetF32At(*pressures, S::kTransducer, to);
    HLVSetF32At(*pressures, S::kVacuumGauge, to);
}

// Adds each listed port's program behind the steps it still holds, without clearing them. A port
// resting on a finished or cancelled run therefore needs ClearPort before the start. With one
// stage and no option the codes are 7, 9, 10, 11, 12, 13, 14, 15, 1.
void CSimulateHLVOperation::AppendDegas(const char* body) {
    const uint32_t count = std::min<uint32_t>(U32(body), kPorts);
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t port = U32(body + 8 + 4 * k);
        if (port >= kPorts) continue;
        const char* e = body + SHLVStartDegas::kFirstEntry + k * SHLVStartDegas::kPortEntry;
        const bool option = U32(e + 32) != 0;
        Push(port, 7);
        Push(port, option ? 20 : 9);
        Push(port, 10, F32(e + 4), F32(e + 12));
        Push(port, 11, F32(e + 16));
        // The entry's whole number is scaled by 60, so 2 is reported as 120.
        Push(port, 12, static_cast<float>(U32(e + 20)) * 60.0f);
        // The entry has room for six stages; a larger count reads no further.
        const uint32_t n = std::min<uint32_t>(U32(e + 24), 6);
        for (uint32_t i = 1; i <= n; ++i) {
            const float ramp = F32(e + 40 + 4 * (i - 1));
            const auto soak = static_cast<float>(U32(e + 64 + 4 * (i - 1)));
            Push(port, 13, static_cast<float>(i), static_cast<float>(n), ramp, soak);
            Push(port, 14, static_cast<float>(i), static_cast<float>(n), soak);
        }
        Push(port, 15);
        if (option) {
            // Step 16 stays in front, so the backfill behind it waits until AdvancePort removes
            // it.
            if (U32(e + 36) != 0) Push(port, 16);
            Push(port, 17);
        }
        Push(port, 1);
    }
}

// The count is at byte 0, the port numbers start at 8 and one set of conditions from 32 serves all
// listed ports. Unlike a degas start, this replaces what a port was doing. The leading step 0
// reports an empty port's code for one tick.
void CSimulateHLVOperation::LoadEvacuation(const char* body) {
    const uint32_t count = std::min<uint32_t>(U32(body), kPorts);
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t port = U32(body + 8 + 4 * k);
        if (port >= kPorts) continue;
        m_Steps[port].clear();
        Push(port, 0);
        Push(port, 7);
        Push(port, 10, F32(body + 32), F32(body + 36));
        Push(port, 11, F32(body + 40));
        Push(port, 1);
    }
}

// Here the target pressure comes first and the count is at byte 4. The target is kept per port
// because step 20 carries no parameters and FollowPressures looks it up later.
void CSimulateHLVOperation::LoadBackfill(const char* body) {
    const uint32_t count = std::min<uint32_t>(U32(body + 4), kPorts);
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t port = U32(body + 8 + 4 * k);
        if (port >= kPorts) continue;
        m_Steps[port].clear();
        m_BackfillTarget[port] = F32(body);
        Push(port, 0);
        Push(port, 7);
        Push(port, 20);
        Push(port, 1);
    }
}

void CSimulateHLVOperation::OnRequest(unsigned char id, const char* data, unsigned long size) {
    // The exact size match lets the handlers read fixed offsets unchecked: the furthest evacuation
    // read ends at byte 44, the furthest backfill read at 32.
    if (id >= std::size(kOpSize) || size != kOpSize[id]) return;  // refused without a reply
    // Bodies of other sizes give kPorts, which fails the range check of the port commands.
    const uint32_t port = size == 4 ? U32(data) : kPorts;
    switch (id) {
        case ReqOperState:
            Reply(OperState, Body(operState));
            break;
        case ReqCalibration:
            // The requested mode is written into the record, so the reply carries it back.
            calibration.SetU32At(SHLVCalibrationMsg::kMode, U32(data));
            Reply(Calibration, Body(calibration));
            break;
        case SendCalibration:
            Reply(CalibrationSaved, {});
            break;
        case ReqInitConfirm:
            Reply(InitConfirmed, {});
            break;
        case CalPressureScale:
            calibration.SetU32At(4, m_Now());
            HLVSetF32At(calibration, 12, 4.901698e-6f);
            Reply(CalResult, U32Body(1));
            break;
        case CalVacuumGauge: {
            // Value and time both come from the request, not from m_Now. A value of 0.5 stores
            // 0.4999 at 24 and 28.
            const float value = F32(data);
            const uint32_t time = U32(data + 4);
            calibration.SetU32At(16, time);
            calibration.SetU32At(20, time);
            HLVSetF32At(calibration, 32, value);
            HLVSetF32At(calibration, 36, value);
            HLVSetF32At(calibration, 24, value - 0.0001f);
            HLVSetF32At(calibration, 28, value - 0.0001f);
            Reply(CalResult, U32Body(1));
            break;
        }
        case CalReserved:
            Reply(CalResult, U32Body(1));
            break;
        case ReqVacuumGauge:
            Reply(VacuumGaugeReading, F32Body(0.001f));
            break;
        case ReqPressure:
            Reply(PressureReading, F32Body(800.0f));
            break;
        case ReqPortStatus:
            Reply(PortStatus, Body(portStatus));
            break;
        case StartDegas:
            AppendDegas(data);
            break;
        case StartEvacuation:
            LoadEvacuation(data);
            break;
        case StartBackfill:
            LoadBackfill(data);
            break;
        case HoldPort:
            if (port < kPorts) Push(port, 19);
            break;
        case CancelPort:
            if (port < kPorts) {
                // Clearing first puts step 2 in front, where it stays until the port is cleared or
                // restarted.
                m_Steps[port].clear();
                Push(port, 2);
            }
            break;
        case ClearPort:
            if (port < kPorts) m_Steps[port].clear();
            break;
        case AdvancePort:
            // The last step is never skipped, so a finished port keeps reporting its end.
            if (port < kPorts && m_Steps[port].size() > 1) m_Steps[port].pop_front();
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// The physical layer pair

CDemoPhysical941::CDemoPhysical941(HLVSimNow now)
    : m_Now(now ? std::move(now) : HLVSimNow(WallNow)), m_pContext(std::make_unique<QObject>()) {
    m_pLink = std::make_unique<CCommDataLink>(&m_Peer);
    m_pStartup = std::make_shared<CSimulateStartupArm>(m_pLink.get());
    m_pScript = std::make_shared<CScrCommTransportSim>(m_pLink.get(), kScriptChannel);
    m_pManual = std::make_shared<CSimulateHLVManual>(m_pLink.get(), this);
    m_pOperation = std::make_shared<CSimulateHLVOperation>(m_pLink.get(), m_Now);
    // The qualified names reach the base class's raw pointers, which this class's owning members
    // of the same names hide.
    CScrSimHLV::m_pManual = m_pManual.get();
    CScrSimHLV::m_pOperation = m_pOperation.get();
    m_pOperation->pressures = &m_pManual->status;
    // Byte code sent on the script channel runs on the simulated unit as the manual channel's.
    m_pScript->stepSink = [this](uint32_t opcode, uint32_t length, const char* payload) {
        SimulateStep(opcode, length, payload);
    };
    SetWakeup([this] { SchedulePump(); });
    m_Peer.SetWakeup([this] { SchedulePump(); });
    Join(*this, m_Peer);
}

CDemoPhysical941::~CDemoPhysical941() {
    // Destroying the context object also drops a zero timer already queued, whose lambda would
    // otherwise use this object after its end.
    m_pContext.reset();  // no pump after this
    m_pScript->stepSink = nullptr;
    SetWakeup(nullptr);
    m_Peer.SetWakeup(nullptr);
    CScrSimHLV::m_pManual = nullptr;
    CScrSimHLV::m_pOperation = nullptr;
    m_pOperation->pressures = nullptr;
    // The channels were built with the link's raw pointer, so they go before the link.
    m_pOperation.reset();
    m_pManual.reset();
    m_pScript.reset();
    m_pStartup.reset();
    Disconnect();
    m_pLink.reset();
}

void CDemoPhysical941::SchedulePump() {
    // Many wakeups before the next turn of the event loop share one pump.
    if (m_fPumpScheduled || !m_pContext) return;
    m_fPumpScheduled = true;
    QTimer::singleShot(0, m_pContext.get(), [this] {
        // Cleared before pumping, so that a wakeup raised by the pump itself schedules another
        // one.
        m_fPumpScheduled = false;
        PumpNow();
    });
}

// The link is reset while the channel objects are kept, not rebuilt. Old frames are freed before
// the two ends are joined again, so that the new connection does not read them.
void CDemoPhysical941::BeginConnection() {
    Disconnect();
    // Frames of the last connection that its link did not read any more.
    while (m_aRecieve[m_uiReadIndex].state == eBuffFull) FreePacket();
    m_pLink->Reset(true);
    Join(*this, m_Peer);
}

// Moves frames at once, without waiting for the event loop; SchedulePump ends here too.
unsigned CDemoPhysical941::PumpNow() {
    return Pump(*this, m_Peer);
}
