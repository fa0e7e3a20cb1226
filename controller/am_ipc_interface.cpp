#include "controller/am_ipc_interface.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <iterator>

#include "controller/am_chain.h"
#include "controller/am_control.h"
#include "controller/timer.h"
#include "linklib/bytestream.h"
#include "linklib/semaphore.h"
#include "platform/board/held_lock.h"

long Filter(long previous, long reading) {
    int32_t diff =
        static_cast<int32_t>(static_cast<uint32_t>(reading) - static_cast<uint32_t>(previous));
    if (diff >= -499 && diff <= 499) {
        // Arithmetic shift of a negative step rounds towards minus infinity.
        int32_t step = diff >= 0 ? diff / 16 : -((-diff + 15) / 16);
        return static_cast<long>(
            static_cast<int32_t>(static_cast<uint32_t>(previous) + static_cast<uint32_t>(step)));
    }
    return reading;
}

CAMIPCInterface::CAMIPCInterface(int slot, int commandPipe, SAMStatus& status, CAMChain& chain)
    : m_iSlot(slot), m_iPipe(commandPipe), m_rStatus(status), m_rChain(chain) {
    // The segment is still locked since main created it: fill it without taking the semaphore,
    // and open it to the module process at the end, whatever the module answered.
    qvx::board::CHeldLock opened(m_rStatus.cSemaphore, std::adopt_lock);
    if (m_rChain.Query(m_iSlot)) {
        UpdateSHM();
        UpdateCalibrationSHM();
        UpdateReferenceOffsetsSHM();
        m_rStatus.d.ulPresence = ePresent;
    } else {
        m_rStatus.d.ulPresence = eAbsent;
    }
}

bool CAMIPCInterface::SegmentOpen() const {
    // Until the constructor has decided the presence, the segment is still main's (see there).
    return m_rStatus.d.ulPresence != ePresenceUnknown;
}

void CAMIPCInterface::InitFDSet(fd_set* read, fd_set*, fd_set*) const {
    if (m_iPipe >= 0) FD_SET(m_iPipe, read);
}

void CAMIPCInterface::WaitAfterCommand() {
    CTimer::SleepFor(0.01);
}
void CAMIPCInterface::WaitForFlash() {
    CTimer::SleepFor(0.1);
}

void CAMIPCInterface::UpdateSHM() {
    char serial[8] = {};
    CAMChain::EStatus st = CAMChain::eStatusNone;
    CComManualTypes::ELEDState led = CComManualTypes::eLEDOff;
    unsigned long hw = 0, spare = 0, sample = 0, po = 0, portDiff = 0, resDiff = 0, temp = 0;
    unsigned servo = 0, balance = 0;
    // The twelve exchanges of a round, in their order; the first two decide whether the module
    // answers at all.
    const std::function<bool()> queries[] = {
        [&] { return m_rChain.GetSerialNumber(m_iSlot, serial, 6); },
        [&] { return m_rChain.GetStatus(m_iSlot, st); },
        [&] { return m_rChain.GetLED(m_iSlot, led); },
        [&] { return m_rChain.GetHardwareState(m_iSlot, hw); },
        [&] { return m_rChain.GetSpareValvesState(m_iSlot, spare); },
        [&] { return m_rChain.GetSamplePortPressure(m_iSlot, sample); },
        [&] { return m_rChain.GetPoPortPressure(m_iSlot, po); },
        [&] { return m_rChain.GetDifferentialPressure(m_iSlot, portDiff); },
        [&] { return m_rChain.GetResDiffPressure(m_iSlot, resDiff); },
        [&] { return m_rChain.GetReservoirTemperature(m_iSlot, temp); },
        [&] { return m_rChain.GetSampleServoTarget(m_iSlot, servo); },
        [&] { return m_rChain.GetBalanceServoTarget(m_iSlot, balance); },
    };
    enum {
        eSerial,
        eStatus,
        eLED,
        eHW,
        eSpare,
        eSample,
        ePo,
        ePortDiff,
        eResDiff,
        eTemp,
        eServo,
        eBalance,
        eQueries
    };
    static_assert(std::size(queries) == eQueries);
    bool ok[eQueries];

    int anewRounds = 0;
    while (true) {
        const bool serving = anewRounds < kRoundsTakenAnew;
        std::fill(std::begin(ok), std::end(ok), false);
        std::memset(serial, 0, sizeof serial);
        bool taken = false;
        bool anew = false;
        // All queries first: the segment is never held while the chain is waited on.
        for (int i = 0; i < eQueries && !anew; ++i) {
            ok[i] = queries[i]();
            taken = taken || ok[i];
            if (i == eStatus && !ok[eSerial] && !ok[eStatus]) {
                // Ten more queries would each wait their whole time-out for nothing. (A command
                // sent after the serial number's query does not make this a round of readings:
                // the module answered nothing either side of it.)
                if (++m_iSilentRounds < kSilentRounds) return;
                if (m_iSilentRounds == kSilentRounds) {
                    qvx::board::CHeldLock held(m_rStatus.cSemaphore, SegmentOpen());
                    m_rStatus.d.ulSilent = 1;
                }
                m_rChain.ReopenLine();
                return;
            }
            // A command waits one exchange at most; what was read before it is out of date.
            if (serving && ServeWaitingCommands() && taken) anew = true;
        }
        if (anew) {
            ++anewRounds;
            continue;
        }

        qvx::board::CHeldLock held(m_rStatus.cSemaphore, SegmentOpen());
        // Looked at under the lock: the module process writes its command before it reads the
        // refresh count under this lock, so a command that is not in the pipe now cannot be
        // waiting on this refresh. One that is goes out first, and the round is taken anew.
        if (serving && held.Held() && MessageWaiting()) {
            held.Unlock();
            ServeWaitingCommands();
            ++anewRounds;
            continue;
        }
        const bool wasSilent = m_iSilentRounds >= kSilentRounds;
        m_iSilentRounds = 0;
        SAMStatusData& d = m_rStatus.d;
        if (ok[eSerial]) {
            std::memset(d.szSerial, 0, sizeof d.szSerial);
            std::memcpy(d.szSerial, serial, strnlen(serial, 5));
        }
        if (ok[eStatus]) d.ulStatus = static_cast<uint32_t>(st);
        if (ok[eLED]) d.ulLED = static_cast<uint32_t>(led);
        if (ok[eHW]) d.ulHardware = static_cast<uint32_t>(hw);
        if (ok[eSpare]) d.ulSpareValves = static_cast<uint32_t>(spare);
        auto filtered = [](uint32_t& raw, uint32_t& filt, unsigned long v) {
            raw = static_cast<uint32_t>(v);
            filt = static_cast<uint32_t>(Filter(static_cast<long>(filt), static_cast<long>(v)));
        };
        if (ok[eSample]) filtered(d.ulSampleRaw, d.ulSampleFiltered, sample);
        if (ok[ePo]) filtered(d.ulPoRaw, d.ulPoFiltered, po);
        if (ok[ePortDiff]) d.ulPortDiffRaw = static_cast<uint32_t>(portDiff);
        if (ok[eResDiff]) filtered(d.ulResDiffRaw, d.ulResDiffFiltered, resDiff);
        if (ok[eTemp]) filtered(d.ulResTempRaw, d.ulResTempFiltered, temp);
        if (ok[eServo]) d.ulSampleServoTarget = servo;
        if (ok[eBalance]) d.ulBalanceServoTarget = balance;
        d.ulSilent = 0;
        ++d.ulRefreshes;
        if (d.ulRefreshes == 0) d.ulRefreshes = 1;  // 0 stays "never"
        if (!wasSilent) return;
        // A module that answers again may have been started anew: its calibration is read again.
        held.Unlock();
        UpdateCalibrationSHM();
        UpdateReferenceOffsetsSHM();
        return;
    }
}

void CAMIPCInterface::UpdateCalibrationSHM() {
    SCalibrationARM c;
    if (!m_rChain.GetCalibrationData(m_iSlot, c)) return;
    qvx::board::CHeldLock held(m_rStatus.cSemaphore, SegmentOpen());
    m_rStatus.d.sCalibration = c;
}

void CAMIPCInterface::UpdateReferenceOffsetsSHM() {
    SReferenceCalibration r;
    if (!m_rChain.GetReferenceOffsets(m_iSlot, r)) return;
    qvx::board::CHeldLock held(m_rStatus.cSemaphore, SegmentOpen());
    m_rStatus.d.sReference = r;
}

bool CAMIPCInterface::MessageWaiting() const {
    if (m_iPipe < 0) return false;
    pollfd p{m_iPipe, POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, 0);
    } while (rc < 0 && errno == EINTR);
    return rc > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
}

CAMIPCInterface::EServed CAMIPCInterface::ServeOneMessage() {
    // One read takes one whole message (the command pipe keeps message boundaries); room for one
    // byte more than the largest message shows an oversized one.
    uint8_t buf[Command::kMaxMessage + 1];
    ssize_t n;
    do {
        n = ::read(m_iPipe, buf, sizeof buf);
    } while (n < 0 && errno == EINTR);
    if (n == 0) {
        // The module process has gone: stop serving its pipe.
        m_iPipe = -1;
        return eGone;
    }
    if (n < 0) return eNoMessage;
    return HandleMessage(buf, static_cast<size_t>(n)) ? eSent : eDropped;
}

bool CAMIPCInterface::ServeWaitingCommands() {
    bool sent = false;
    while (SegmentOpen() && MessageWaiting()) {
        const EServed served = ServeOneMessage();
        if (served == eSent) {
            sent = true;
        } else if (served != eDropped) {
            break;
        }
    }
    return sent;
}

bool CAMIPCInterface::CheckFDActivity(fd_set* read, fd_set*, fd_set*) {
    if (m_iPipe < 0 || !FD_ISSET(m_iPipe, read)) return true;
    // A valve action comes as several messages: all of them go out before the refresh, which
    // then holds readings taken after the last.
    const EServed first = ServeOneMessage();
    bool sent = first == eSent;
    if (first != eGone && ServeWaitingCommands()) sent = true;
    if (sent) UpdateSHM();
    return m_iPipe >= 0;
}

bool CAMIPCInterface::HandleMessage(const uint8_t* message, size_t size) {
    if (size < 4) return false;
    qvx::CByteReader r(message, size);
    uint32_t code = r.GetU32();
    int expected = Command::PayloadSize(code);
    if (expected < 0) return false;  // not a command: dropped, no refresh
    const uint8_t* payload = message + 4;
    bool complete = size - 4 == static_cast<size_t>(expected);
    auto u32 = [&]() {
        qvx::CByteReader p(payload, 4);
        return p.GetU32();
    };
    switch (code) {
        case Command::eSetSerialNumber:
            if (complete) {
                char serial[6] = {};
                std::memcpy(serial, payload, 5);
                m_rChain.SetSerialNumber(m_iSlot, serial);
                WaitForFlash();
            }
            break;
        case Command::eSetPowerLED:
            // A number that is no LED state is dropped rather than sent on as a raw byte.
            if (CComManualTypes::ELEDState led;
                complete && CComManualTypes::ToLEDState(u32(), led)) {
                m_rChain.SetLED(m_iSlot, led);
                WaitAfterCommand();
            }
            break;
        case Command::eSetHardwareState:
            if (complete) {
                m_rChain.SetHardwareState(m_iSlot, u32());
                WaitAfterCommand();
            }
            break;
        case Command::eSetSpareValves:
            if (complete) {
                m_rChain.SetSpareValvesState(m_iSlot, u32());
                WaitAfterCommand();
            }
            break;
        case Command::eSetSampleServoTarget:
            if (complete) {
                m_rChain.SetSampleServoTarget(m_iSlot, u32());
                WaitAfterCommand();
            }
            break;
        case Command::eSetBalanceServoTarget:
            if (complete) {
                m_rChain.SetBalanceServoTarget(m_iSlot, u32());
                WaitAfterCommand();
            }
            break;
        case Command::eDoOperation:
            if (complete) {
                SOperation op;
                op.FromBytes(payload, SOperation::kSize);
                // Active at once, so that the module process cannot take the old idle status
                // for the end of the operation it has just queued.
                {
                    qvx::board::CHeldLock held(m_rStatus.cSemaphore);
                    m_rStatus.d.ulStatus = kModuleStatusActive;
                }
                m_rChain.DoOperation(m_iSlot, op);
                WaitAfterCommand();
                qvx::board::CHeldLock held(m_rStatus.cSemaphore);
                m_rStatus.d.bOperationQueued = 0;
            }
            break;
        case Command::eCancelOperation:
            m_rChain.CancelOperation(m_iSlot);
            WaitAfterCommand();
            break;
        case Command::eAveragePressures:
            if (complete) {
                m_rChain.AveragePressures(m_iSlot, payload[0] != 0);
                WaitAfterCommand();
            }
            break;
        case Command::eSetCalibration:
            if (complete) {
                SCalibrationARM c;
                c.FromBytes(payload, SCalibrationARM::kSize);
                m_rChain.SetCalibrationData(m_iSlot, c);
                WaitForFlash();
            }
            UpdateCalibrationSHM();
            break;
        case Command::eSetReferenceOffsets:
            if (complete) {
                SReferenceCalibration ref;
                ref.FromBytes(payload, SReferenceCalibration::kSize);
                m_rChain.SetReferenceOffsets(m_iSlot, ref);
                WaitForFlash();
            }
            UpdateReferenceOffsetsSHM();
            break;
        default:
            return false;
    }
    return true;
}
