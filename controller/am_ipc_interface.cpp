#include "controller/am_ipc_interface.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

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
    // All queries first: the segment is never held while the chain is waited on.
    bool okSerial = m_rChain.GetSerialNumber(m_iSlot, serial, 6);
    bool okStatus = m_rChain.GetStatus(m_iSlot, st);
    if (!okSerial && !okStatus) {
        // Ten more queries would each wait their whole time-out for nothing.
        if (++m_iSilentRounds < kSilentRounds) return;
        if (m_iSilentRounds == kSilentRounds) {
            qvx::board::CHeldLock held(m_rStatus.cSemaphore, SegmentOpen());
            m_rStatus.d.ulSilent = 1;
        }
        m_rChain.ReopenLine();
        return;
    }
    const bool wasSilent = m_iSilentRounds >= kSilentRounds;
    m_iSilentRounds = 0;
    bool okLED = m_rChain.GetLED(m_iSlot, led);
    bool okHW = m_rChain.GetHardwareState(m_iSlot, hw);
    bool okSpare = m_rChain.GetSpareValvesState(m_iSlot, spare);
    bool okSample = m_rChain.GetSamplePortPressure(m_iSlot, sample);
    bool okPo = m_rChain.GetPoPortPressure(m_iSlot, po);
    bool okPortDiff = m_rChain.GetDifferentialPressure(m_iSlot, portDiff);
    bool okResDiff = m_rChain.GetResDiffPressure(m_iSlot, resDiff);
    bool okTemp = m_rChain.GetReservoirTemperature(m_iSlot, temp);
    bool okServo = m_rChain.GetSampleServoTarget(m_iSlot, servo);
    bool okBalance = m_rChain.GetBalanceServoTarget(m_iSlot, balance);

    qvx::board::CHeldLock held(m_rStatus.cSemaphore, SegmentOpen());
    SAMStatusData& d = m_rStatus.d;
    if (okSerial) {
        std::memset(d.szSerial, 0, sizeof d.szSerial);
        std::memcpy(d.szSerial, serial, strnlen(serial, 5));
    }
    if (okStatus) d.ulStatus = static_cast<uint32_t>(st);
    if (okLED) d.ulLED = static_cast<uint32_t>(led);
    if (okHW) d.ulHardware = static_cast<uint32_t>(hw);
    if (okSpare) d.ulSpareValves = static_cast<uint32_t>(spare);
    auto filtered = [](uint32_t& raw, uint32_t& filt, unsigned long v) {
        raw = static_cast<uint32_t>(v);
        filt = static_cast<uint32_t>(Filter(static_cast<long>(filt), static_cast<long>(v)));
    };
    if (okSample) filtered(d.ulSampleRaw, d.ulSampleFiltered, sample);
    if (okPo) filtered(d.ulPoRaw, d.ulPoFiltered, po);
    if (okPortDiff) d.ulPortDiffRaw = static_cast<uint32_t>(portDiff);
    if (okResDiff) filtered(d.ulResDiffRaw, d.ulResDiffFiltered, resDiff);
    if (okTemp) filtered(d.ulResTempRaw, d.ulResTempFiltered, temp);
    if (okServo) d.ulSampleServoTarget = servo;
    if (okBalance) d.ulBalanceServoTarget = balance;
    d.ulSilent = 0;
    ++d.ulRefreshes;
    if (d.ulRefreshes == 0) d.ulRefreshes = 1;  // 0 stays "never"
    if (!wasSilent) return;
    // A module that answers again may have been started anew: its calibration is read again.
    held.Unlock();
    UpdateCalibrationSHM();
    UpdateReferenceOffsetsSHM();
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

bool CAMIPCInterface::CheckFDActivity(fd_set* read, fd_set*, fd_set*) {
    if (m_iPipe < 0 || !FD_ISSET(m_iPipe, read)) return true;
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
        return false;
    }
    if (n < 0) return true;
    if (HandleMessage(buf, static_cast<size_t>(n))) UpdateSHM();
    return true;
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
