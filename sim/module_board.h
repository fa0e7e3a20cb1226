// The analysis-module board at chain position 0: its application's ASCII chain protocol (set
// commands without reply, get commands with one reply line), its boot loader's dialogue (with
// Intel HEX checking of the image it is sent), and the hardware word that drives the physical
// model. Positions beyond 0 are absent: lines addressed to them get no answer, as on a chain
// with a single module. Pure: bytes in, bytes out, time passed in by the caller.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "sim/intel_hex.h"
#include "sim/physical_model.h"
#include "sim/scenario.h"

namespace qvx::sim {

// Bit of the hardware word that reports valve n (0-7).
constexpr int kValveBit[8] = {5, 6, 7, 3, 2, 1, 0, 4};

class CModuleBoard {
public:
    explicit CModuleBoard(const SScenario& scenario);

    // Bytes that arrive on the chain port at time `now` (seconds); returns what the chain sends
    // back.
    std::string Receive(std::string_view bytes, double now);
    // The interconnect device's resets of the first module.
    void ResetIntoLoader(double now);
    void ResetIntoApplication(double now);
    // Runs the module (operation ends, physics) up to `now`.
    void AdvanceTo(double now);

    // A control line of the simulator (not of the chain): a fault key of the scenario format
    // ("leak 0.5", "stuck_valve 4 closed", "servo_stuck yes", "transducer_fault po over",
    // "silent_after 0"), "clear_faults", "sample_tube off|on" for the operator taking the tube
    // off and putting one back, or "sample_tube reference V" for an empty reference volume of V
    // cm3 in its place. Returns false with a message for anything else.
    bool Control(const std::string& line, double now, std::string& error);

    bool InLoader() const { return m_inLoader; }
    bool HasApplication() const { return !m_application.empty(); }
    const std::string& Application() const { return m_application; }
    bool PassingThrough() const { return m_passThrough; }
    bool OperationActive() const { return m_operationActive; }
    uint32_t CommandedWord() const { return m_word; }
    uint32_t ReportedWord() const;
    uint32_t ReportedSpareWord() const;
    const std::string& Serial() const { return m_serial; }
    int Led() const { return m_led; }
    bool Averaging() const { return m_averaging; }
    unsigned SampleServoCounts() const { return m_servoCounts; }
    unsigned BalanceServoCounts() const { return m_balanceCounts; }
    // The stored calibration values in the order of their text form.
    const std::array<double, 24>& Calibration() const { return m_calibration; }
    const std::array<long, 8>& ReferenceOffsets() const { return m_reference; }
    int CancelCount() const { return m_cancels; }

    CPhysicalModel& Model() { return m_model; }
    // Told of the module's notable events (resets, programming), for the simulator's log.
    std::function<void(const std::string&)> onEvent;

private:
    void HandleChainChar(char c, double now, std::string& out);
    void HandleLine(const std::string& line, double now, std::string& out);
    void HandleLoaderChar(char c, std::string& out);
    void ApplyWord(uint32_t word);
    void Event(const std::string& text) {
        if (onEvent) onEvent(text);
    }
    void ApplySpare(uint32_t word);
    void ApplyServos();
    bool Silent(double now) const;
    std::string CalibrationText(bool old) const;

    SScenario m_s;
    CPhysicalModel m_model;
    std::string m_application;
    bool m_inLoader = false;
    bool m_passThrough = false;
    std::string m_line;

    uint32_t m_word = 0;
    uint32_t m_spare = 0;
    int m_led = 0;
    unsigned m_servoCounts = 0;
    unsigned m_balanceCounts = 33600;
    bool m_averaging = false;
    std::string m_serial;
    std::array<double, 24> m_calibration{};
    bool m_calibrationInOldFormat = false;
    std::array<long, 8> m_reference{};
    bool m_operationActive = false;
    double m_operationEnd = 0.0;
    uint32_t m_operationAfter = 0;
    int m_cancels = 0;

    // Boot loader.
    std::string m_loaderCommand;
    std::map<int, int> m_registers;
    std::set<int> m_erasedPages;
    bool m_loading = false;
    bool m_inRecord = false;
    bool m_loadFailed = false;
    bool m_afterLoad = false;
    CHexRecordReader m_record;
};

}  // namespace qvx::sim
