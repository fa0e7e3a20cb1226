// The controller's end of the analysis modules' ASCII chain protocol on "/dev/ttyAM1": one text
// line per command, addressed to a chain position ("0STH1A2B3;"); set commands get no reply, get
// commands one reply line. Also switches a module between its application and its boot loader.
#pragma once

#include <string>

#include "controller/am_control_base.h"

class CMSC1211;

class CAMChain {
public:
    enum EStatus { eStatusNone = 0, eIdle = 'I', eActive = 'A' };

    CAMChain(CMSC1211& programmer, int devices);

    int GetNumDevices() const { return m_iDevices; }
    void SetNumDevices(int n) { m_iDevices = n; }
    bool NoReply() const { return m_fNoReply; }
    const std::string& ModelName() const { return m_sModelName; }

    void SendCommand(int position, const char* command);
    bool SendGet(int position, const char* command, char* value, unsigned max);
    bool DeviceReplies(int position, const char* command);

    void SetSerialNumber(int position, const char* serial);
    void SetHardwareState(int position, unsigned long word);
    void SetSpareValvesState(int position, unsigned long word);
    void SetLED(int position, CComManualTypes::ELEDState state);
    void SetSampleServoTarget(int position, unsigned counts);
    void SetBalanceServoTarget(int position, unsigned counts);
    void SetCalibrationData(int position, const SCalibrationARM& calibration);
    void SetReferenceOffsets(int position, const SReferenceCalibration& reference);
    void DoOperation(int position, const SOperation& operation);
    void AveragePressures(int position, bool on);
    void CancelOperation(int position);
    void SetLEDOn() { SetLED(0, CComManualTypes::eLEDOn); }
    void SetLEDBlink() { SetLED(0, CComManualTypes::eLEDBlink); }
    void SetLEDOff() { SetLED(0, CComManualTypes::eLEDOff); }
    void ResetChain();
    // Opens the chain's line again (a module that was started anew, as a simulator is, comes up
    // on a new line at the same path); the line's settings are kept.
    void ReopenLine();

    bool Query(int position);
    bool GetSerialNumber(int position, char* serial, unsigned max);
    bool GetStatus(int position, EStatus& status);
    bool GetLED(int position, CComManualTypes::ELEDState& state);
    bool GetHardwareState(int position, unsigned long& word);
    bool GetSpareValvesState(int position, unsigned long& word);
    bool GetSamplePortPressure(int position, unsigned long& counts);
    bool GetPoPortPressure(int position, unsigned long& counts);
    bool GetDifferentialPressure(int position, unsigned long& counts);
    bool GetResDiffPressure(int position, unsigned long& counts);
    bool GetReservoirTemperature(int position, unsigned long& counts);
    bool GetSampleServoTarget(int position, unsigned& counts);
    bool GetBalanceServoTarget(int position, unsigned& counts);
    bool GetCalibrationData(int position, SCalibrationARM& calibration);
    bool GetReferenceOffsets(int position, SReferenceCalibration& reference);

    bool AppMode(int position);
    bool FlashMode(int position);
    bool Program(int position);
    void DWNChain(int position);

    // Text forms of the calibration commands (also what a module reports for GCD and GRF).
    static std::string FormatCalibration(const SCalibrationARM& c);
    static bool ParseCalibration(const char* text, SCalibrationARM& c);
    static bool ParseCalibration23(const char* text, SCalibrationARM& c);
    static std::string FormatReference(const SReferenceCalibration& r);
    static bool ParseReference(const char* text, SReferenceCalibration& r);
    // Reads `digits` hex digits from the start of `text`; false when one is missing or invalid.
    static bool ParseHex(const char* text, int digits, unsigned long& value);

private:
    bool GetHex(int position, const char* command, int digits, unsigned long& value);

    CMSC1211& m_rProgrammer;
    int m_iDevices;
    bool m_fNoReply = false;
    std::string m_sModelName;
};
