// The external reference gauges on the first serial port: a shared record and a monitor process
// that polls the requested gauge while a request byte is set.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

struct SExternalReferenceRecord {
    volatile uint8_t bPressureRequest;
    volatile uint8_t bVacuumRequest;
    volatile uint8_t bPressureValid;
    volatile double dPressure;  // as the gauge sent it
    volatile uint8_t bVacuumValid;
    volatile double dVacuum;  // the gauge's value times 1,000
};

class CExternalReference {
public:
    // Creates the record; with `startMonitor` forks the monitor process.
    explicit CExternalReference(bool startMonitor = true);
    ~CExternalReference();
    CExternalReference(const CExternalReference&) = delete;
    CExternalReference& operator=(const CExternalReference&) = delete;

    SExternalReferenceRecord* Record() { return m_pRecord; }
    pid_t MonitorPid() const { return m_iMonitor; }

    [[noreturn]] void MonitorExternalReference();
    void ReadPressure();
    void ReadVacuum();

    // The gauges' replies: true with the value when the reply is valid.
    static bool ParsePressureReply(const std::string& reply, double& value);
    static bool ParseVacuumReply(const std::string& reply, double& value);

    // One poll's outcome on a valid flag: a good value resets the failure count; from the fifth
    // failure in a row on, the value is no longer valid.
    static void Account(bool good, double value, volatile uint8_t& valid, volatile double& stored,
                        int& failures);

private:
    SExternalReferenceRecord* m_pRecord = nullptr;
    int m_iSegment = -1;
    pid_t m_iMonitor = -1;
};
