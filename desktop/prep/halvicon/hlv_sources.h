// The degas unit's two status sources: each keeps the unit's latest polled record and tells every
// attached sink what changed, category by category. A sink may detach itself (or another sink)
// while it is being told; the fan-out then goes on with the right neighbour.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/prep/halvicon/hlv_wire.h"

class CComHLVManFE;
class CManualHLVSrc;
class COperHLVSrc;
class CScrLogMonitor;
class IScrPortSample;

struct SHLVServoState {
    float target = 0;  // 0 when the unit reports a negative target
    uint32_t regulating = 0;
};

class CManualHLVSnk : public CComHLVManTypes {
public:
    virtual ~CManualHLVSnk();
    virtual void OnVacuumGauge(float gauge, float transducer) { (void)gauge, (void)transducer; }
    virtual void OnPressure(float transducer) { (void)transducer; }
    virtual void OnServo(const SHLVServoState& servo) { (void)servo; }
    virtual void OnValve(int valve, bool open) { (void)valve, (void)open; }
    virtual void OnHeater(int port, bool on, double target, double ramp, double temperature) {
        (void)port, (void)on, (void)target, (void)ramp, (void)temperature;
    }
    virtual void OnStartRequest(const std::vector<int>& ports) { (void)ports; }
    virtual void OnStopRequest(const std::vector<int>& ports) { (void)ports; }
    virtual void OnAuxState(int index, bool on) { (void)index, (void)on; }
    virtual void OnUpdateEnd() {}
    virtual void OnFullStatus(const SHLVFullStatus& status) { (void)status; }

    // Joins the source (null: the one joined before) and is told every category once.
    void Attach(CManualHLVSrc* source);
    void Refresh();
    void Detach();

private:
    CManualHLVSrc* m_pSource = nullptr;
};

class CManualHLVSrc : public CComHLVManTypes {
public:
    static constexpr int kCategories = 23;
    explicit CManualHLVSrc(const SHLVFullStatus& initial, CComHLVManFE* fe = nullptr)
        : m_Status(initial), m_pFE(fe) {}
    ~CManualHLVSrc();

    // Manual commands: each sends one byte-code record; false when it could not be sent.
    bool OpenValve(int valve) { return SetValve(0, valve); }
    bool CloseValve(int valve) { return SetValve(1, valve); }
    bool PulseValve(int valve) { return SetValve(2, valve); }
    bool SetPortTemperature(int port, bool on, double target, double ramp);
    bool SetServo(bool on, double target);
    // The ports of a handled start or stop request, then 6 (start), 7 (stop) and 8.
    bool SendRequestReply(bool start, bool stop, const std::vector<int>& ports);

    const SHLVFullStatus& Status() const { return m_Status; }
    void StatusReceived(const SHLVFullStatus& status);
    // Tells one sink the categories of `mask` (all when null) from the stored record.
    void NotifyOne(CManualHLVSnk* sink, const std::array<bool, kCategories>* mask = nullptr);
    void AddSink(CManualHLVSnk* sink) { m_Sinks.push_back(sink); }
    void RemoveSink(CManualHLVSnk* sink);

private:
    void Tell(CManualHLVSnk& sink, int category) const;
    bool SetValve(int list, int valve);
    bool Send(uint32_t opcode, const std::vector<uint32_t>& words);

    SHLVFullStatus m_Status;
    CComHLVManFE* m_pFE;
    std::vector<CManualHLVSnk*> m_Sinks;
    CManualHLVSnk* m_pServing = nullptr;
    int m_iServing = -1;
};

class COperHLVSnk : public CComHLVOpTypes {
public:
    virtual ~COperHLVSnk();
    virtual void OnCalibrationCounter(uint32_t value) { (void)value; }
    virtual void OnPortState(int port, uint32_t code, const CStr& text) {
        (void)port, (void)code, (void)text;
    }
    virtual void OnPortName(int port, const CStr& name) { (void)port, (void)name; }
    virtual void OnOutgasRate(float rate) { (void)rate; }
    virtual void OnUpdateEnd() {}

    void Attach(COperHLVSrc* source);
    void Detach();

private:
    COperHLVSrc* m_pSource = nullptr;
};

class COperHLVSrc : public CComHLVOpTypes {
public:
    static constexpr int kCategories = 15;
    explicit COperHLVSrc(const SHLVPortStatus& initial) : m_Status(initial) {}
    ~COperHLVSrc();

    const SHLVPortStatus& Status() const { return m_Status; }
    void StatusReceived(const SHLVPortStatus& status);
    // A port's state as the status window shows it: its text with the port's values.
    static CStr PortStateText(const SHLVPortStatus& status, unsigned port);
    void SetPortName(int port, const CStr& name);
    void SetOutgasRate(float rate);
    // The unit's script-log monitor writes what the unit logs for a port into the sample that
    // runs there. The source keeps each port's sample and hands them on to the monitor, also when
    // the monitor comes after the samples (a run taken up again at connection).
    void SetLogMonitor(CScrLogMonitor* monitor);
    void SetPortLog(int port, std::weak_ptr<IScrPortSample> sample);
    void NotifyOne(COperHLVSnk* sink, const std::array<bool, kCategories>* mask = nullptr);
    void AddSink(COperHLVSnk* sink) { m_Sinks.push_back(sink); }
    void RemoveSink(COperHLVSnk* sink);

private:
    void Tell(COperHLVSnk& sink, int category) const;

    SHLVPortStatus m_Status;
    std::array<CStr, kPorts> m_Texts;
    std::array<CStr, kPorts> m_Names;
    std::array<bool, kPorts> m_NameChanged{};
    std::array<bool, kPorts> m_TextMade{};
    std::array<std::weak_ptr<IScrPortSample>, kPorts> m_PortLogs;
    CScrLogMonitor* m_pLogMonitor = nullptr;
    float m_fOutgasRate = 0;
    bool m_fOutgasChanged = false;
    std::vector<COperHLVSnk*> m_Sinks;
    COperHLVSnk* m_pServing = nullptr;
    int m_iServing = -1;
};
