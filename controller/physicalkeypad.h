// The front-panel keypad ("/dev/kpd"): decodes its characters in three modes (standard, function
// after "A", module select after "A" "C") into key codes for the selected module's key pipe, and
// forwards the desktop program's requests to a module's key pipe.
#pragma once

#include <sys/select.h>

#include <vector>

#include "controller/am_control_base.h"
#include "controller/console_base.h"
#include "controller/physicalscreen.h"
#include "platform/board/unique_fd.h"

class CPhysicalKeyPad {
public:
    enum EMode { eStandard = 0, eFunction = 1, eSelect = 2 };

    // Opens the keypad path of the root (or `keypadPath` when given, for tests).
    CPhysicalKeyPad(CPhysicalScreen& screen, int count, const char* keypadPath = nullptr);
    ~CPhysicalKeyPad();
    CPhysicalKeyPad(const CPhysicalKeyPad&) = delete;
    CPhysicalKeyPad& operator=(const CPhysicalKeyPad&) = delete;

    void SetOutputPipe(int index, int pipe);
    int PipeID(int index) const;
    int MaxFD(int highest) const { return m_cFD.get() > highest ? m_cFD.get() : highest; }
    void InitFDSet(fd_set* set) const;
    void ProcessChars(fd_set* ready, bool remote);
    // Decodes characters as read from the keypad (the read itself is ProcessChars's).
    void Decode(const char* chars, size_t count);
    void PressKey(int index, int key);
    void ResetShiftMode() { m_eMode = eStandard; }
    EMode Mode() const { return m_eMode; }
    int Target() const { return m_iTarget; }

    bool StartFrontEndAnalysis(int index, const uint8_t* record, size_t size);
    bool StartFrontEndPo(int index, const uint8_t* record, size_t size);
    bool StartFrontEndReset(int index);
    bool StartFrontEndZeroTransducer(int index, const uint8_t* record, size_t size);
    bool StartFrontEndMatchTransducers(int index);
    bool StartFrontEndDosingServoCal(int index);
    bool StartFrontEndBalanceServoCal(int index);
    bool StartFrontEndVolumeAdsorbedCal(int index, const uint8_t* record, size_t size);
    bool StartFrontEndScaleTransducersCal(int index, const uint8_t* record, size_t size);
    bool StartFrontEndResetPressureCalibrations(int index);
    bool StartFrontEndInitDataStorage(int index);
    void SetAMCalibration(int index, const SCalibrationARM& calibration);
    void SetAMReferenceCalibration(int index, const SReferenceCalibration& reference);
    void SetAMReferenceCalibrationByOptions(int index, const uint8_t* record, size_t size);
    void ClearMessageQueue(int index);

private:
    // Writes a request code and its record at once (records of the wrong size are refused).
    bool Forward(int index, int code, const uint8_t* record, size_t size);
    void Send(int key);

    CPhysicalScreen& m_rScreen;
    EMode m_eMode = eStandard;
    qvx::board::CUniqueFd m_cFD;
    std::vector<int> m_pipes;
    int m_iTarget = 0;
};
