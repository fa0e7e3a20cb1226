/*
 * Gives the rest of the controller a view of one analysis module and a way to command it.
 * CAMStatus copies the shared status record under its semaphore and converts counts with the
 * calibration in that same copy. CAMControl keeps shadow words of the outputs, changes bits in
 * them and writes each command as one packet to the command pipe; calibrations are also stored in
 * the shared record at once. Manual control travels over a separate key pipe: the Pipe functions
 * encode a request, and ReadManualControl decodes it and calls the same setters. The servo
 * calibration needs its first point before its second.
 */
#include "controller/am_control.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "controller/bootctrl.h"
#include "controller/extreference.h"
#include "controller/spool.h"
#include "controller/timer.h"
#include "linklib/bytestream.h"
#include "linklib/semaphore.h"
#include "platform/board/held_lock.h"

// When set, ZeroTransducers prints the old and new counts of the reservoir difference zero.
bool g_fDiagnosticMode = false;
// May be null: RequestPressureReference then reports -1 without waiting.
CExternalReference* CAMControl::ms_pReference = nullptr;

namespace {
// Fixed factors from counts to units. A reading first has its zero subtracted, then is multiplied
// by one of these where the calibration holds no scale of its own.
constexpr double kPortDiffScale = 1.478e-6;
constexpr double kResDiffScale = 6.16e-5;
constexpr double kTempScale = 9.574e-5;
constexpr uint32_t kTempZero = 3372700;
// Used for the sample and Po readings against the reference zeros. ScaleTransducers accepts scales
// from half to twice this value.
constexpr double kNominalScale = 0.0001252;
constexpr double kBalanceScale = 0.0003784;
constexpr int32_t kNominalBalanceZero = 33600;

// Continues after a partial write or an interrupting signal. Any other error ends the call without
// a report, and a negative descriptor writes nothing, so callers cannot tell whether the data went
// out.
void WritePipe(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0 && fd >= 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
}

// Reads exactly `size` bytes from a key pipe (the writer puts a request and its data in at once).
bool ReadPipe(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        // End of file counts as a failure like an error does; `data` may then be partly filled and
        // must not be used.
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int32_t WallClockSeconds() {
    return static_cast<int32_t>(std::time(nullptr));
}
}  // namespace

// Number of bytes that follow the four-byte code. 0 is a valid size, a command without data, while
// -1 marks an unknown code. The sizes must agree with what the CAMControl setters write.
int Command::PayloadSize(uint32_t code) {
    switch (code) {
        case eSetSerialNumber:
            return 5;
        case eSetPowerLED:
        case eSetHardwareState:
        case eSetSpareValves:
        case eSetSampleServoTarget:
        case eSetBalanceServoTarget:
            return 4;
        case eDoOperation:
            return 16;
        case eCancelOperation:
            return 0;
        case eAveragePressures:
            return 1;
        case eSetCalibration:
            return 144;
        case eSetReferenceOffsets:
            return 32;
        default:
            return -1;
    }
}

bool CreateCommandPipe(int fds[2]) {
    // O_DIRECT puts the pipe in packet mode: each write of up to PIPE_BUF bytes is read back as
    // one packet, so messages of different lengths do not run together. A reader must offer room
    // for a whole message, as the rest of a packet is discarded.
    return pipe2(fds, O_DIRECT) == 0;
}

// ---- CAMStatus ----

SAMStatusData CAMStatus::Snapshot() const {
    qvx::board::CHeldLock held(m_rStatus.cSemaphore);
    return m_rStatus.d;
}

std::string CAMStatus::GetSerialNumber() const {
    SAMStatusData s = Snapshot();
    // The field may be filled to its last byte, so it is closed here in the copy before it is
    // turned into a string.
    s.szSerial[sizeof s.szSerial - 1] = 0;
    return s.szSerial;
}

std::string CAMStatus::GetModelName() const {
    SAMStatusData s = Snapshot();
    return CAMControlBase::GetModelNameFromOptions(
        (s.ulHardware & HardwareBits::kPoTube) != 0,
        (s.ulHardware & HardwareBits::kNotTallElevator) == 0);
}

bool CAMStatus::HasPoTube() const {
    return (Snapshot().ulHardware & HardwareBits::kPoTube) != 0;
}
bool CAMStatus::HasTallElevator() const {
    return (Snapshot().ulHardware & HardwareBits::kNotTallElevator) == 0;
}

double CAMStatus::GetSamplePressure(unsigned long* counts, bool filtered) const {
    SAMStatusData s = Snapshot();
    uint32_t c = filtered ? s.ulSampleFiltered : s.ulSampleRaw;
    if (counts) *counts = c;
    // Counts become a double before the zero is subtracted, so a reading below the zero gives a
    // negative pressure instead of wrapping. With a zero of 1000000 and a scale of 0.0001252,
    // 6000000 counts give 626.
    return (static_cast<double>(c) - s.sCalibration.lSampleZero) * s.sCalibration.dSampleScale;
}

double CAMStatus::GetPoPressure(unsigned long* counts, bool filtered) const {
    SAMStatusData s = Snapshot();
    // Without the Po tube the result is 0.0 and `counts` keeps what the caller had in it.
    if ((s.ulHardware & HardwareBits::kPoTube) == 0) return 0.0;
    uint32_t c = filtered ? s.ulPoFiltered : s.ulPoRaw;
    if (counts) *counts = c;
    return (static_cast<double>(c) - s.sCalibration.lPoZero) * s.sCalibration.dPoScale;
}

double CAMStatus::GetPortDifferentialPressure(unsigned long* counts) const {
    SAMStatusData s = Snapshot();
    if (counts) *counts = s.ulPortDiffRaw;
    return (static_cast<double>(s.ulPortDiffRaw) - s.sCalibration.lPortDiffZero) * kPortDiffScale;
}

double CAMStatus::GetReservoirDifferentialPressure(unsigned long* counts, bool filtered) const {
    SAMStatusData s = Snapshot();
    uint32_t c = filtered ? s.ulResDiffFiltered : s.ulResDiffRaw;
    if (counts) *counts = c;
    return (static_cast<double>(c) - s.sCalibration.lResDiffZero) * kResDiffScale;
}

double CAMStatus::GetReservoirTemperature(unsigned long* counts, bool filtered) const {
    SAMStatusData s = Snapshot();
    uint32_t c = filtered ? s.ulResTempFiltered : s.ulResTempRaw;
    if (counts) *counts = c;
    return (static_cast<double>(c) - kTempZero) * kTempScale;
}

double CAMStatus::GetQuantityAdsorbed(unsigned long* resDiff, unsigned long* temp,
                                      bool filtered) const {
    SAMStatusData s = Snapshot();
    uint32_t r = filtered ? s.ulResDiffFiltered : s.ulResDiffRaw;
    uint32_t t = filtered ? s.ulResTempFiltered : s.ulResTempRaw;
    if (resDiff) *resDiff = r;
    if (temp) *temp = t;
    // The response differs on the two sides of the zero, so the reading picks the factor: with a
    // zero of 8000000, a reading of 8000000 uses the one above and 7999999 the one below.
    uint32_t zero = static_cast<uint32_t>(s.sCalibration.lResDiffZero);
    double factor =
        zero <= r ? s.sCalibration.dQuantityFactorAbove : s.sCalibration.dQuantityFactorBelow;
    return CountsToQuantityAdsorbed(static_cast<long>(r), static_cast<long>(t), factor,
                                    s.sCalibration.lResDiffZero);
}

// Valves 0 to 7 are looked up through kValveBit in the hardware word; 8 and 9 are bits 0 and 1 of
// the spare word. Another number reads as closed.
EValveState CAMStatus::GetValveState(CComManualTypes::EValve valve) const {
    SAMStatusData s = Snapshot();
    if (valve >= 0 && valve <= 7) {
        return (s.ulHardware >> HardwareBits::kValveBit[valve]) & 1 ? eValveOpen : eValveClosed;
    }
    if (valve == 8) return (s.ulSpareValves & 1) ? eValveOpen : eValveClosed;
    if (valve == 9) return (s.ulSpareValves & 2) ? eValveOpen : eValveClosed;
    return eValveClosed;
}

CComManualTypes::ELEDState CAMStatus::GetPowerLEDState() const {
    // Off is the starting value, so the result is defined even when the reported byte is not a
    // known LED state.
    CComManualTypes::ELEDState state = CComManualTypes::eLEDOff;
    CComManualTypes::ToLEDState(Snapshot().ulLED, state);
    return state;
}

// Undoes the conversion in SetServoTarget: servo counts back to sample counts, then to pressure.
// With an offset of -4700 and a factor of 132.2, a target of 5301 gives 10001 * 132.2, cut to
// 1322132 sample counts. Factor and offset follow the direction that the module reports.
double CAMStatus::GetServoTarget() const {
    SAMStatusData s = Snapshot();
    const SCalibrationARM& c = s.sCalibration;
    bool dir0 = (s.ulHardware & HardwareBits::kServoDirection0) != 0;
    double factor = dir0 ? c.dServoRiseFactor : c.dServoFallFactor;
    int32_t offset = dir0 ? c.lServoRiseOffset : c.lServoFallOffset;
    double sample = std::trunc((static_cast<double>(s.ulSampleServoTarget) - offset) * factor);
    return (sample - c.lSampleZero) * c.dSampleScale;
}

EServoDirection CAMStatus::GetServoDirection() const {
    return (Snapshot().ulHardware & HardwareBits::kServoDirection0) ? eServoDirection0
                                                                    : eServoDirection1;
}

bool CAMStatus::GetServoOn() const {
    return (Snapshot().ulHardware & HardwareBits::kSampleServoOn) != 0;
}

bool CAMStatus::GetBalanceServoEnabled() const {
    return Snapshot().bBalanceServoEnabled != 0;
}

double CAMStatus::GetBalanceServoTarget() const {
    SAMStatusData s = Snapshot();
    return (static_cast<double>(s.ulBalanceServoTarget) - s.sCalibration.lBalanceZero) *
           kBalanceScale;
}

// The Gold readings use the raw counts, the zeros of the reference record and fixed scales, so a
// change to the working calibration does not move them.
double CAMStatus::GetReservoirDifferentialPressureGold() const {
    SAMStatusData s = Snapshot();
    return (static_cast<double>(s.ulResDiffRaw) -
            s.sReference.alZero[SReferenceCalibration::eResDiff]) *
           kResDiffScale;
}

double CAMStatus::GetSamplePressureGold() const {
    SAMStatusData s = Snapshot();
    return (static_cast<double>(s.ulSampleRaw) -
            s.sReference.alZero[SReferenceCalibration::eSample]) *
           kNominalScale;
}

double CAMStatus::GetBalancePressureGold() const {
    SAMStatusData s = Snapshot();
    return (static_cast<double>(s.ulPortDiffRaw) -
            s.sReference.alZero[SReferenceCalibration::ePortDiff]) *
           kPortDiffScale;
}

double CAMStatus::GetPoPortPressureGold() const {
    SAMStatusData s = Snapshot();
    return (static_cast<double>(s.ulPoRaw) - s.sReference.alZero[SReferenceCalibration::ePo]) *
           kNominalScale;
}

// The order of the tests is the priority: a raise or lower command in progress hides the two
// position bits. With the raise bit and status bit 10 both set the result is 3; with none of the
// four set it is 2.
int CAMStatus::GetElevatorState() const {
    uint32_t w = Snapshot().ulHardware;
    if (w & HardwareBits::kElevatorRaise) return 3;
    if (w & HardwareBits::kElevatorLower) return 1;
    if (w & HardwareBits::kElevatorStatus10) return 4;
    if (w & HardwareBits::kElevatorStatus11) return 0;
    return 2;
}

bool CAMStatus::IsIdle() const {
    return Snapshot().ulStatus == kModuleStatusIdle;
}
bool CAMStatus::IsActive() const {
    return Snapshot().ulStatus == kModuleStatusActive;
}
uint32_t CAMStatus::Refreshes() const {
    return Snapshot().ulRefreshes;
}
// A silent count of 0 means that the module answers.
bool CAMStatus::Answering() const {
    return Snapshot().ulSilent == 0;
}
// Both conditions are needed. An idle status alone could still date from before a queued operation
// began.
bool CAMStatus::IsOperationFinished() const {
    SAMStatusData s = Snapshot();
    return s.bOperationQueued == 0 && s.ulStatus == kModuleStatusIdle;
}

// ---- CAMControl ----

CAMControl::CAMControl(int slot, int commandPipe, SAMStatus& status, STaskUIShared& shared,
                       bool checkBroadcastSerial)
    : m_iSlot(slot),
      m_iCommandPipe(commandPipe),
      m_cStatus(status),
      m_rStatus(status),
      m_rShared(shared) {
    std::string model, serial;
    if (checkBroadcastSerial && CBootControl::GetBroadcastID(&model, &serial) &&
        m_cStatus.GetSerialNumber() != serial) {
        SetSerialNumber(serial);
        // SetSerialNumber sends four characters, so the wait compares with the first four. It
        // polls once a second and gives up after ten tries, so a module that does not take the
        // number cannot block the start for good.
        for (int i = 0; i < 10 && m_cStatus.GetSerialNumber() != serial.substr(0, 4); ++i) {
            CTimer::SleepFor(1.0);
        }
    }
    // Taken only after the wait above: GetSerialNumber locks the same semaphore, and the new
    // number could not arrive in the record while it was held.
    qvx::board::CHeldLock held(m_rStatus.cSemaphore);
    m_rStatus.d.bBalanceServoEnabled = 1;
}

void CAMControl::Write(Command::ECommand code) {
    Write(code, nullptr, 0);
}

void CAMControl::Write(Command::ECommand code, const void* payload, unsigned size) {
    // One write per message: the command pipe keeps it as one packet.
    uint8_t buf[Command::kMaxMessage];
    // A message is the four-byte code plus its data. One that would not fit is dropped without a
    // report.
    if (size > Command::kMaxMessage - 4) return;
    qvx::CByteWriter w(4 + size);
    w.PutU32(code);
    if (size) w.PutBytes(payload, size);
    std::memcpy(buf, w.Bytes().data(), w.Size());
    WritePipe(m_iCommandPipe, buf, w.Size());
}

void CAMControl::Wait() {
    CTimer::SleepFor(0.01);
}

void CAMControl::SetSerialNumber(const std::string& serial) {
    // Serial numbers are four characters: the chain process takes exactly five bytes.
    char text[5] = {0, 0, 0, 0, 0};
    // strncpy takes at most four characters and the array starts as zeros, so the fifth byte stays
    // the closing zero and a shorter number is filled up with zeros.
    std::strncpy(text, serial.c_str(), 4);
    Write(Command::eSetSerialNumber, text, 5);
}

// The command carries the whole hardware word: valves, servo bits, direction and elevator. Setters
// must therefore change their bits in the shadow and keep the others, or one call would undo
// another.
void CAMControl::SendShadow() {
    uint8_t b[4];
    qvx::CByteWriter w;
    w.PutU32(m_ulShadow);
    std::memcpy(b, w.Bytes().data(), 4);
    Write(Command::eSetHardwareState, b, 4);
}

void CAMControl::SendSpare() {
    qvx::CByteWriter w;
    w.PutU32(m_ulSpareShadow);
    Write(Command::eSetSpareValves, w.Bytes().data(), 4);
}

// Valves 0 to 7 share the hardware word with the servo and elevator bits, while 8 and 9 have a
// word and a command of their own. Other numbers are ignored.
void CAMControl::SetValveState(CComManualTypes::EValve valve, EValveState state) {
    if (valve >= 0 && valve <= 7) {
        m_ulShadow = SetValveBit(m_ulShadow, valve, state);
        SendShadow();
    } else if (valve == 8 || valve == 9) {
        uint32_t bit = valve == 8 ? 1u : 2u;
        m_ulSpareShadow = state == eValveOpen ? (m_ulSpareShadow | bit) : (m_ulSpareShadow & ~bit);
        SendSpare();
    }
}

// Both bits change in one word and one command, so the two valves are switched together. Both
// numbers must lie in 0 to 7, since the spare word is not touched here.
void CAMControl::SetValvePairState(CComManualTypes::EValve a, CComManualTypes::EValve b,
                                   EValveState state) {
    m_ulShadow = SetValveBit(SetValveBit(m_ulShadow, a, state), b, state);
    SendShadow();
}

void CAMControl::SetAllValves(const EValveState states[8]) {
    for (int v = 0; v < 8; ++v) {
        m_ulShadow = SetValveBit(m_ulShadow, static_cast<CComManualTypes::EValve>(v), states[v]);
    }
    SendShadow();
}

// The first word holds the outputs during the operation, the second those after `ms` milliseconds.
// With `queued` the call goes through DoOperation, which raises the queued flag; otherwise the
// flag is left alone and the pulse shows up in IsOperationFinished only through the module's
// status.
void CAMControl::SendOperation(uint32_t first, uint32_t second, unsigned long ms, bool queued) {
    SOperation op;
    op.ulFirstWord = first;
    op.ulKind = '1';
    op.ulDurationMs = static_cast<uint32_t>(ms);
    op.ulSecondWord = second;
    if (queued) {
        DoOperation(op, false);
        return;
    }
    auto bytes = op.ToBytes();
    Write(Command::eDoOperation, bytes.data(), static_cast<unsigned>(bytes.size()));
}

void CAMControl::PulseValve(CComManualTypes::EValve valve, unsigned long ms) {
    // The operation carries hardware words alone, so the spare valves 8 and 9 cannot be pulsed.
    if (valve < 0 || valve > 7) return;
    // The pulse toggles the state that the module reports, not the one in the shadow: a valve
    // reported open closes for `ms` and opens again.
    bool open = m_cStatus.GetValveState(valve) == eValveOpen;
    uint32_t first = SetValveBit(m_ulShadow, valve, open ? eValveClosed : eValveOpen);
    uint32_t second = SetValveBit(m_ulShadow, valve, open ? eValveOpen : eValveClosed);
    // The shadow takes the end state, so a later command built from it does not put the valve back
    // into its pulse state.
    m_ulShadow = second;
    SendOperation(first, second, ms, false);
}

void CAMControl::PulseValvePair(CComManualTypes::EValve a, CComManualTypes::EValve b,
                                unsigned long ms) {
    EValveState sa = m_cStatus.GetValveState(a);
    // Two valves in different states have no common pulse state, so nothing is sent.
    if (sa != m_cStatus.GetValveState(b)) return;
    bool open = sa == eValveOpen;
    EValveState during = open ? eValveClosed : eValveOpen;
    EValveState after = open ? eValveOpen : eValveClosed;
    uint32_t first = SetValveBit(SetValveBit(m_ulShadow, a, during), b, during);
    uint32_t second = SetValveBit(SetValveBit(m_ulShadow, a, after), b, after);
    m_ulShadow = second;
    SendOperation(first, second, ms, false);
}

// Reads the shadow, not the module's report, so a direction set just before counts at once.
// SetServoTarget depends on this.
EServoDirection CAMControl::GetServoDirection() {
    return (m_ulShadow & HardwareBits::kServoDirection0) ? eServoDirection0 : eServoDirection1;
}

void CAMControl::SetServoOn(bool on) {
    if (on) {
        m_ulShadow |= HardwareBits::kSampleServoOn;
        // The balance servo runs only along with the sample servo, and only while it is enabled.
        // Switching off clears both bits.
        if (m_cStatus.GetBalanceServoEnabled()) m_ulShadow |= HardwareBits::kBalanceServoOn;
    } else {
        m_ulShadow &= ~(HardwareBits::kSampleServoOn | HardwareBits::kBalanceServoOn);
    }
    SendShadow();
}

void CAMControl::SetBalanceServoEnabled(bool enabled) {
    {
        // The lock covers just the flag and is released before the command is written to the pipe.
        // SetServoOn reads this flag when the servo is next switched on.
        qvx::board::CHeldLock held(m_rStatus.cSemaphore);
        m_rStatus.d.bBalanceServoEnabled = enabled ? 1 : 0;
    }
    // Enabling while the sample servo is off sends no balance bit; the stored flag brings it in
    // when SetServoOn is called.
    if (enabled && (m_ulShadow & HardwareBits::kSampleServoOn)) {
        m_ulShadow |= HardwareBits::kBalanceServoOn;
    } else {
        m_ulShadow &= ~HardwareBits::kBalanceServoOn;
    }
    SendShadow();
}

void CAMControl::SetServoDirection(EServoDirection direction) {
    if (direction == eServoDirection0) {
        m_ulShadow |= HardwareBits::kServoDirection0;
    } else {
        m_ulShadow &= ~HardwareBits::kServoDirection0;
    }
    SendShadow();
}

void CAMControl::SetElevator(CComManualTypes::EElevatorActuation actuation) {
    // Both bits are cleared first, so raise and lower are never set together, and a stop is simply
    // neither bit.
    m_ulShadow &= ~(HardwareBits::kElevatorRaise | HardwareBits::kElevatorLower);
    if (actuation == CComManualTypes::eElevatorRaise) m_ulShadow |= HardwareBits::kElevatorRaise;
    if (actuation == CComManualTypes::eElevatorLower) m_ulShadow |= HardwareBits::kElevatorLower;
    SendShadow();
}

// Converts a pressure to sample counts and then to servo counts with the factor and offset of the
// current direction, so the direction must be set first. In nominal mode, 1322100 sample counts
// give 10000 after the division by 132.2, and a target of 5300 in direction 0 or 4500 in direction
// 1.
void CAMControl::SetServoTarget(double pressure, bool nominal) {
    if (!std::isfinite(pressure)) return;  // a target from the link is checked before use
    m_dServoTarget = pressure;
    SCalibrationARM c = GetCalibrationData();
    double sample = std::trunc(pressure / c.dSampleScale) + c.lSampleZero;
    EServoDirection dir = GetServoDirection();
    // A sample scale of 0 makes the quotient infinite or not a number. Such a target is dropped
    // here and the module keeps the one it has.
    if (!std::isfinite(sample) || std::fabs(sample) > 1e12) return;
    double servo;
    if (nominal) {
        servo = std::trunc(sample / 132.2) + (dir == eServoDirection0 ? -4700 : -5500);
    } else if (dir == eServoDirection1) {
        servo = std::trunc(sample / c.dServoFallFactor) + c.lServoFallOffset;
    } else {
        servo = std::trunc(sample / c.dServoRiseFactor) + c.lServoRiseOffset;
    }
    // A factor the calibration reply could not have held (the reply parser refuses 0) must still
    // not turn into an integer that does not exist.
    if (!std::isfinite(servo) || std::fabs(servo) > 1e12) return;
    qvx::CByteWriter w;
    // Offsets can make the result negative, and converting a negative double straight to an
    // unsigned type is undefined. Going through int64_t gives a defined wrap: -1 becomes
    // 0xFFFFFFFF.
    w.PutU32(static_cast<uint32_t>(static_cast<int64_t>(servo)));
    Write(Command::eSetSampleServoTarget, w.Bytes().data(), 4);
}

void CAMControl::SetBalanceServoTarget(double value, bool nominal) {
    // The limit also keeps the division below well inside the range of int64_t.
    if (!std::isfinite(value) || std::fabs(value) > 1e6) return;
    int32_t zero = nominal ? kNominalBalanceZero : GetCalibrationData().lBalanceZero;
    // In nominal mode a value of 1.0 gives 2642 counts after truncation, plus the zero of 33600,
    // thus 36242.
    int64_t counts = static_cast<int64_t>(std::trunc(value / kBalanceScale)) + zero;
    qvx::CByteWriter w;
    w.PutU32(static_cast<uint32_t>(counts));
    Write(Command::eSetBalanceServoTarget, w.Bytes().data(), 4);
}

void CAMControl::SetServo(bool on, EServoDirection direction, double target, bool nominal) {
    // When switching on, the direction comes first because the target is computed from it, and the
    // servo starts last so that it does not run towards an old target. When switching off, the
    // servo stops first, so the new direction and target do not move it.
    if (on) {
        SetServoDirection(direction);
        SetServoTarget(target, nominal);
        SetServoOn(true);
    } else {
        SetServoOn(false);
        SetServoDirection(direction);
        SetServoTarget(target, nominal);
    }
}

void CAMControl::SetPowerLEDState(CComManualTypes::ELEDState state) {
    // Compares with the state the module last reported, so repeated calls with the same state put
    // no traffic on the pipe.
    if (m_cStatus.GetPowerLEDState() == state) return;
    qvx::CByteWriter w;
    w.PutU32(static_cast<uint32_t>(state));
    Write(Command::eSetPowerLED, w.Bytes().data(), 4);
}

// With `wait` the call returns only once the queued flag is clear and the module is idle, polling
// every 10 ms.
void CAMControl::DoOperation(const SOperation& operation, bool wait) {
    {
        qvx::board::CHeldLock held(m_rStatus.cSemaphore);
        // Raised before the command is written. In the other order a caller could see the idle
        // status from before the operation and take it for finished.
        m_rStatus.d.bOperationQueued = 1;
    }
    auto bytes = operation.ToBytes();
    Write(Command::eDoOperation, bytes.data(), static_cast<unsigned>(bytes.size()));
    if (wait) {
        while (!IsOperationFinished()) Wait();
    }
}

void CAMControl::AveragePressures(bool on) {
    uint8_t b = on ? 1 : 0;
    Write(Command::eAveragePressures, &b, 1);
}

SCalibrationARM CAMControl::GetCalibrationData() {
    return m_cStatus.Snapshot().sCalibration;
}

void CAMControl::CancelOperation() {
    Write(Command::eCancelOperation);
}

void CAMControl::ResetPressureCalibrations() {
    SetCalibrationData(SCalibrationARM());
}

void CAMControl::SetCalibrationData(const SCalibrationARM& calibration) {
    {
        qvx::board::CHeldLock held(m_rStatus.cSemaphore);
        // The shared copy changes before the command goes out, so pressures computed from the next
        // snapshot already use the new values. The lock is released before the pipe is written.
        m_rStatus.d.sCalibration = calibration;
    }
    auto bytes = calibration.ToBytes();
    Write(Command::eSetCalibration, bytes.data(), static_cast<unsigned>(bytes.size()));
}

void CAMControl::SetReferenceCalibrationData(const SReferenceCalibration& reference) {
    {
        qvx::board::CHeldLock held(m_rStatus.cSemaphore);
        m_rStatus.d.sReference = reference;
    }
    auto bytes = reference.ToBytes();
    Write(Command::eSetReferenceOffsets, bytes.data(), static_cast<unsigned>(bytes.size()));
}

// Copies the selected zeros and their times from `c` into the reference record; the others keep
// their stored values. The selection order is sample, Po, port difference, reservoir difference,
// and a vector that is too short counts as not selected.
void CAMControl::SaveReferenceOffsets(const std::vector<bool>& selection,
                                      const SCalibrationARM& c) {
    SReferenceCalibration r = m_cStatus.Snapshot().sReference;
    auto sel = [&](size_t i) { return i < selection.size() && selection[i]; };
    if (sel(0)) {
        r.alZero[SReferenceCalibration::eSample] = c.lSampleZero;
        r.alTime[SReferenceCalibration::eSample] = c.lSampleZeroTime;
    }
    if (sel(1)) {
        r.alZero[SReferenceCalibration::ePo] = c.lPoZero;
        r.alTime[SReferenceCalibration::ePo] = c.lPoZeroTime;
    }
    if (sel(2)) {
        r.alZero[SReferenceCalibration::ePortDiff] = c.lPortDiffZero;
        r.alTime[SReferenceCalibration::ePortDiff] = c.lPortDiffZeroTime;
    }
    if (sel(3)) {
        r.alZero[SReferenceCalibration::eResDiff] = c.lResDiffZero;
        r.alTime[SReferenceCalibration::eResDiff] = c.lResDiffZeroTime;
    }
    SetReferenceCalibrationData(r);
}

void CAMControl::SetReferenceCalibrationByOptions(const std::vector<bool>& selection) {
    SaveReferenceOffsets(selection, GetCalibrationData());
}

// Makes the present readings the new zeros. The result is 4 on success, otherwise the selection
// index (0 to 3) of the reading that was refused. With sample and reservoir difference selected
// and a reservoir reading of 50000 it returns 3, and the sample zero stays unchanged too.
int CAMControl::ZeroTransducers(const std::vector<bool>& selection, bool saveAsReference) {
    SAMStatusData s = m_cStatus.Snapshot();
    SCalibrationARM c = s.sCalibration;
    auto sel = [&](size_t i) { return i < selection.size() && selection[i]; };
    int32_t now = WallClockSeconds();
    // Every selected zero is checked before anything is sent: one bad reading changes nothing.
    if (sel(0)) {
        if (s.ulSampleFiltered <= 99999) return 0;
        c.lSampleZero = static_cast<int32_t>(s.ulSampleFiltered);
        c.lSampleZeroTime = now;
    }
    if (sel(1)) {
        if (s.ulPoFiltered <= 99999) return 1;
        c.lPoZero = static_cast<int32_t>(s.ulPoFiltered);
        c.lPoZeroTime = now;
    }
    if (sel(2)) {
        // The port difference is taken from the raw counts, while the other three zeros use the
        // filtered ones.
        if (s.ulPortDiffRaw < 6600000) return 2;
        c.lPortDiffZero = static_cast<int32_t>(s.ulPortDiffRaw);
        c.lPortDiffZeroTime = now;
    }
    if (sel(3)) {
        if (g_fDiagnosticMode) {
            char line[48];
            std::snprintf(line, sizeof line, " old counts = %lu\n",
                          static_cast<unsigned long>(static_cast<uint32_t>(c.lResDiffZero)));
            CPrinter::RawPrint(line);
        }
        if (s.ulResDiffFiltered < 60000) return 3;
        c.lResDiffZero = static_cast<int32_t>(s.ulResDiffFiltered);
        c.lResDiffZeroTime = now;
        if (g_fDiagnosticMode) {
            char line[48];
            std::snprintf(line, sizeof line, " new counts = %lu\n",
                          static_cast<unsigned long>(s.ulResDiffFiltered));
            CPrinter::RawPrint(line);
        }
    }
    SetCalibrationData(c);
    // Uses the new calibration in `c`, so the reference receives the zeros just taken.
    if (saveAsReference) SaveReferenceOffsets(selection, c);
    return 4;
}

// Derives a scale from a known pressure: 760 at 7000000 counts with a zero of 1000000 gives 760 /
// 6000000, about 0.0001267. Only the sample (0) and Po (1) can be selected. The result is 4 on
// success or the index that failed, in which case nothing is stored.
int CAMControl::ScaleTransducers(const std::vector<bool>& selection, double pressure) {
    SAMStatusData s = m_cStatus.Snapshot();
    SCalibrationARM c = s.sCalibration;
    auto sel = [&](size_t i) { return i < selection.size() && selection[i]; };
    auto scaleOf = [&](uint32_t counts, int32_t zero, double& scale) {
        // A reading below the zero wraps to a huge difference, so the scale comes out far too
        // small and the range check below refuses it.
        uint32_t diff = counts - static_cast<uint32_t>(zero);  // unsigned, as the module counts
        if (diff == 0) return false;
        scale = pressure / static_cast<double>(diff);
        return scale >= 6.26e-5 && scale <= 2.504e-4;
    };
    int32_t now = WallClockSeconds();
    if (sel(0)) {
        if (!scaleOf(s.ulSampleRaw, c.lSampleZero, c.dSampleScale)) return 0;
        c.lSampleScaleTime = now;
    }
    if (sel(1)) {
        if (!scaleOf(s.ulPoRaw, c.lPoZero, c.dPoScale)) return 1;
        c.lPoScaleTime = now;
    }
    SetCalibrationData(c);
    return 4;
}

// Moves the Po zero so that the Po pressure equals the present sample pressure. A Po reading of
// 7000000 counts and a sample pressure worth 6000000.4 Po counts give a zero of 1000000. Returns 1
// on success, 0 when nothing was changed.
int CAMControl::MatchPoOffset() {
    SAMStatusData s = m_cStatus.Snapshot();
    SCalibrationARM c = s.sCalibration;
    if (c.dPoScale == 0.0) return 0;
    double sample = (static_cast<double>(s.ulSampleRaw) - c.lSampleZero) * c.dSampleScale;
    // In doubles first: a tiny Po scale from the module would make the quotient too large for
    // any integer.
    double zeroCounts = static_cast<double>(s.ulPoRaw) - std::trunc(sample / c.dPoScale);
    // Written as a negated range, so a quotient that is not a number is refused as well.
    if (!(zeroCounts > 99999 && zeroCounts <= INT32_MAX)) return 0;
    int64_t zero = static_cast<int64_t>(zeroCounts);
    c.lPoZero = static_cast<int32_t>(zero);
    c.lPoZeroTime = WallClockSeconds();
    SetCalibrationData(c);
    return 1;
}

int CAMControl::SetQuantityAdsorbedCalibration(double above, double below) {
    // The negated form also refuses a factor that is not a number, for which each comparison is
    // false.
    if (!(above >= 16.25 && above <= 65.0 && below >= 16.25 && below <= 65.0)) return 0;
    SCalibrationARM c = GetCalibrationData();
    c.dQuantityFactorAbove = above;
    c.dQuantityFactorBelow = below;
    c.lQuantityTime = WallClockSeconds();
    SetCalibrationData(c);
    return 1;
}

int CAMControl::SetBalanceServoOffset() {
    SAMStatusData s = m_cStatus.Snapshot();
    // The window is 4096 counts to either side of the nominal zero of 33600. A target outside it
    // is not accepted as a balance zero.
    if (s.ulBalanceServoTarget < 29504 || s.ulBalanceServoTarget > 37696) return 0;
    SCalibrationARM c = s.sCalibration;
    c.lBalanceZero = static_cast<int32_t>(s.ulBalanceServoTarget);
    c.lBalanceZeroTime = WallClockSeconds();
    SetCalibrationData(c);
    return 1;
}

// Keeps the first point in members until SetSecondServoCalibrationPoint uses it; calling this
// again replaces it.
int CAMControl::SetFirstServoCalibrationPoint() {
    SAMStatusData s = m_cStatus.Snapshot();
    m_ulFirstServoCounts = s.ulSampleServoTarget;
    m_ulFirstSampleCounts = s.ulSampleRaw;
    m_dFirstPressure = (static_cast<double>(s.ulSampleRaw) - s.sCalibration.lSampleZero) *
                       s.sCalibration.dSampleScale;
    return 1;
}

// Puts a line through the two points. With 10000 servo and 2000000 sample counts first, then 20000
// and 3320000, the factor is 1320000 / 10000 = 132 and the offset 10000 - 2000000 / 132, cut to
// -5151. A second point above the first sets the rise values, one below it the fall values.
// Returns 0 when refused.
int CAMControl::SetSecondServoCalibrationPoint() {
    // A zero in one of these means that there is no usable first point.
    if (m_ulFirstServoCounts == 0 || m_ulFirstSampleCounts == 0 || m_dFirstPressure == 0.0) {
        return 0;
    }
    SAMStatusData s = m_cStatus.Snapshot();
    SCalibrationARM c = s.sCalibration;
    uint32_t sample = s.ulSampleRaw;
    uint32_t servo = s.ulSampleServoTarget;
    double pressure = (static_cast<double>(sample) - c.lSampleZero) * c.dSampleScale;
    // Servo target and pressure must have moved the same way as the sample counts. The strict
    // comparison also rules out a servo difference of 0, by which the factor is divided.
    bool rising = sample > m_ulFirstSampleCounts;
    if (rising) {
        if (!(servo > m_ulFirstServoCounts && pressure > m_dFirstPressure)) return 0;
    } else {
        if (!(servo < m_ulFirstServoCounts && pressure < m_dFirstPressure)) return 0;
    }
    // Signed 64-bit differences keep the sign for a falling pair; both are then negative and the
    // factor is positive.
    double sampleDiff = static_cast<double>(static_cast<int64_t>(sample) - m_ulFirstSampleCounts);
    double servoDiff = static_cast<double>(static_cast<int64_t>(servo) - m_ulFirstServoCounts);
    double factor = sampleDiff / servoDiff;
    // Accepts from half to twice the nominal factor of 132.2. A refused second point keeps the
    // first one, so another second point can be tried.
    if (!(factor >= 66.1 && factor <= 264.4)) return 0;
    double offset = std::trunc(static_cast<double>(m_ulFirstServoCounts) -
                               static_cast<double>(m_ulFirstSampleCounts) / factor);
    // The limits lie 32768 to either side of -4700, the nominal offset for direction 0.
    if (offset < -37468 || offset > 28068) return 0;
    if (rising) {
        c.dServoLowPressure = m_dFirstPressure;
        c.dServoHighPressure = pressure;
        c.dServoRiseFactor = factor;
        c.lServoRiseOffset = static_cast<int32_t>(offset);
    } else {
        c.dServoFallFactor = factor;
        c.lServoFallOffset = static_cast<int32_t>(offset);
    }
    c.lServoTime = WallClockSeconds();
    SetCalibrationData(c);
    // Clears the first point after use, so the next calibration must begin with a new one.
    m_ulFirstServoCounts = 0;
    m_dFirstPressure = 0.0;
    return 1;
}

// ---- manual control over the key pipe ----

void CAMControl::RequestPressureReference() {
    float value = -1.0f;
    if (ms_pReference != nullptr) {
        SExternalReferenceRecord* r = ms_pReference->Record();
        // Both requests are withdrawn before the pressure request is raised, so the record never
        // asks for pressure and vacuum together here.
        r->bPressureRequest = 0;
        r->bVacuumRequest = 0;
        r->bPressureRequest = 1;
        CTimer::SleepFor(2.0);
        if (r->bPressureValid) value = static_cast<float>(r->dPressure);
        r->bPressureRequest = 0;
        r->bVacuumRequest = 0;
    }
    m_rShared.fPressureReference = value;
    // Set after the value, so that whoever waits for the flag finds the new value and not the
    // previous one.
    m_rShared.bPressureReferenceReady = 1;
}

// The lead byte 130 must already have been taken from the pipe; the first byte read here is the
// sub-code. Each case reads its full data before it checks a value, so a refused request still
// leaves the pipe at the start of the next one.
void CAMControl::ReadManualControl(int pipe) {
    uint8_t sub = 0;
    if (!ReadPipe(pipe, &sub, 1)) return;
    uint8_t data[9];
    auto u32 = [&](const uint8_t* p) {
        qvx::CByteReader r(p, 4);
        return r.GetU32();
    };
    auto f32 = [&](const uint8_t* p) {
        qvx::CByteReader r(p, 4);
        return r.GetF32();
    };
    // Numbers 3 and 4 stand for one pair, 5 and 6 for the other, so either number of a pair moves
    // both valves.
    auto pairOf = [](uint32_t v, CComManualTypes::EValve& a, CComManualTypes::EValve& b) {
        if (v == 3 || v == 4) {
            a = CComManualTypes::eValve4b;
            b = CComManualTypes::eValve4s;
            return true;
        }
        if (v == 5 || v == 6) {
            a = CComManualTypes::eValve5b;
            b = CComManualTypes::eValve5s;
            return true;
        }
        return false;
    };
    switch (sub) {
        case 0: {
            if (!ReadPipe(pipe, data, 6)) return;
            uint32_t v = u32(data);
            if (v > 9) return;  // a valve number from the link is checked before use
            EValveState st = data[5] ? eValveOpen : eValveClosed;
            CComManualTypes::EValve a, b;
            // The pair byte matters only for numbers 3 to 6. Without it the single valve is
            // switched, whereas a pulse (sub-code 1) takes the pair for those numbers in each
            // case.
            if (data[4] && pairOf(v, a, b)) {
                SetValvePairState(a, b, st);
            } else {
                SetValveState(static_cast<CComManualTypes::EValve>(v), st);
            }
            break;
        }
        case 1: {
            if (!ReadPipe(pipe, data, 8)) return;
            uint32_t v = u32(data);
            uint32_t ms = u32(data + 4);
            if (v > 9) return;
            CComManualTypes::EValve a, b;
            if (pairOf(v, a, b)) {
                PulseValvePair(a, b, ms);
            } else {
                PulseValve(static_cast<CComManualTypes::EValve>(v), ms);
            }
            break;
        }
        case 2:
            if (!ReadPipe(pipe, data, 1)) return;
            SetBalanceServoEnabled(data[0] != 0);
            break;
        case 3:
            if (!ReadPipe(pipe, data, 1)) return;
            SetServoOn(data[0] != 0);
            break;
        case 4:
            if (!ReadPipe(pipe, data, 4)) return;
            // A nonzero word selects eServoDirection0 and zero selects eServoDirection1.
            SetServoDirection(u32(data) ? eServoDirection0 : eServoDirection1);
            break;
        case 5:
            if (!ReadPipe(pipe, data, 4)) return;
            SetServoTarget(f32(data), false);
            break;
        case 6:
            if (!ReadPipe(pipe, data, 4)) return;
            SetBalanceServoTarget(f32(data), false);
            break;
        case 7: {
            if (!ReadPipe(pipe, data, 4)) return;
            // Any value but lower or raise stops the elevator (both command bits clear); it is
            // not loaded into the enumeration as it stands.
            uint32_t v = u32(data);
            SetElevator(v == CComManualTypes::eElevatorLower   ? CComManualTypes::eElevatorLower
                        : v == CComManualTypes::eElevatorRaise ? CComManualTypes::eElevatorRaise
                                                               : CComManualTypes::eElevatorStop);
            break;
        }
        case 8:
            RequestPressureReference();
            break;
        default:
            break;  // sub-codes 9 and above are ignored
    }
}

int CAMControl::ManualControlDataSize(uint8_t sub) {
    // Indexed by sub-code, and must match the byte counts in ReadManualControl. If the two
    // differed, skipping a request would leave the pipe in the middle of a message.
    static const int sizes[9] = {6, 8, 1, 1, 4, 4, 4, 4, 0};
    return sub < 9 ? sizes[sub] : 0;
}

// Takes one request off the pipe without carrying it out, so that the next read begins at a lead
// byte. As in ReadManualControl, the lead byte must already be gone.
void CAMControl::SkipManualControl(int pipe) {
    uint8_t sub = 0;
    if (!ReadPipe(pipe, &sub, 1)) return;
    uint8_t data[8];
    int size = ManualControlDataSize(sub);
    if (size > 0) ReadPipe(pipe, data, static_cast<size_t>(size));
}

namespace {
void PipeWrite(int pipe, const qvx::CByteWriter& w) {
    WritePipe(pipe, w.Bytes().data(), w.Size());
}
// Starts a request with the lead byte 130 and the sub-code. The longest request built on it, a
// valve pulse, is ten bytes.
qvx::CByteWriter Head(uint8_t sub) {
    qvx::CByteWriter w(16);
    w.PutU8(130);
    w.PutU8(sub);
    return w;
}
}  // namespace

// Eight bytes in all: the head, the valve number in four bytes, the pair byte and the open byte.
// ReadManualControl finds the last two at data[4] and data[5].
void CAMControl::PipeSetValve(int pipe, CComManualTypes::EValve valve, bool pair, bool open) {
    auto w = Head(0);
    w.PutU32(static_cast<uint32_t>(valve));
    w.PutU8(pair ? 1 : 0);
    w.PutU8(open ? 1 : 0);
    PipeWrite(pipe, w);
}
void CAMControl::PipePulseValve(int pipe, CComManualTypes::EValve valve, unsigned long ms) {
    auto w = Head(1);
    w.PutU32(static_cast<uint32_t>(valve));
    w.PutU32(static_cast<uint32_t>(ms));
    PipeWrite(pipe, w);
}
void CAMControl::PipeServoBalanceEnable(int pipe, bool on) {
    auto w = Head(2);
    w.PutU8(on ? 1 : 0);
    PipeWrite(pipe, w);
}
void CAMControl::PipeServoSampleOn(int pipe, bool on) {
    auto w = Head(3);
    w.PutU8(on ? 1 : 0);
    PipeWrite(pipe, w);
}
// The reader tests just for zero, so `direction` works as a flag here: nonzero means
// eServoDirection0.
void CAMControl::PipeServoDir(int pipe, uint32_t direction) {
    auto w = Head(4);
    w.PutU32(direction);
    PipeWrite(pipe, w);
}
void CAMControl::PipeServoSampleTarget(int pipe, float target) {
    auto w = Head(5);
    w.PutF32(target);
    PipeWrite(pipe, w);
}
void CAMControl::PipeServoBalanceTarget(int pipe, float target) {
    auto w = Head(6);
    w.PutF32(target);
    PipeWrite(pipe, w);
}
// A value that is neither lower nor raise arrives as a stop.
void CAMControl::PipeElevator(int pipe, uint32_t actuation) {
    auto w = Head(7);
    w.PutU32(actuation);
    PipeWrite(pipe, w);
}
// Carries no data. The answer does not return over the pipe: it appears in the shared fields
// fPressureReference and bPressureReferenceReady.
void CAMControl::PipeReqPressureReference(int pipe) {
    PipeWrite(pipe, Head(8));
}
