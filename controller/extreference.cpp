/*
 * Keeps gauge readings in a shared memory record that a forked monitor process fills. The user of
 * the record sets a request byte; the monitor sees it on its next pass and stays in Poll, updating
 * value and valid flag, until the byte is cleared. Parsing and failure counting are static
 * functions that need neither the port nor the record. The record has to exist before the fork, so
 * that both processes share the same memory.
 */
#include "controller/extreference.h"

#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <termios.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "controller/io_serial.h"
#include "controller/tasks.h"
#include "controller/timer.h"

CExternalReference::CExternalReference(bool startMonitor) {
    m_iSegment = shmget(IPC_PRIVATE, sizeof(SExternalReferenceRecord), IPC_CREAT | IPC_EXCL | 0600);
    if (m_iSegment >= 0) {
        void* at = shmat(m_iSegment, nullptr, 0);
        if (at != reinterpret_cast<void*>(-1)) {
            // The empty braces zero the record, so no request is set and no value is valid at the
            // start.
            m_pRecord = new (at) SExternalReferenceRecord{};
        }
        // Removed when the last process detaches, however the controller ends.
        shmctl(m_iSegment, IPC_RMID, nullptr);
    }
    if (m_pRecord == nullptr) {
        if (m_iSegment >= 0) shmctl(m_iSegment, IPC_RMID, nullptr);
        m_iSegment = -1;
        // Without shared memory the record is private: requests then simply get no reading.
        m_pRecord = new SExternalReferenceRecord{};
        return;
    }
    if (startMonitor) {
        pid_t pid = fork();
        // The child never comes back from this call, so the lines below run in the parent alone. A
        // failed fork leaves -1 as the monitor's id.
        if (pid == 0) MonitorExternalReference();
        m_iMonitor = pid;
    }
}

CExternalReference::~CExternalReference() {
    if (m_iSegment >= 0 && m_pRecord != nullptr) {
        shmdt(const_cast<SExternalReferenceRecord*>(m_pRecord));
    } else {
        delete m_pRecord;
    }
}

void CExternalReference::MonitorExternalReference() {
    ResetChildSignals();
    while (true) {
        // Pressure goes first when both are requested, and vacuum then waits until the pressure
        // request is cleared.
        if (m_pRecord->bPressureRequest) {
            ReadPressure();
        } else if (m_pRecord->bVacuumRequest) {
            ReadVacuum();
        }
        CTimer::SleepFor(0.5);
    }
}

// The number follows the five-character prefix directly: "*000114.7" gives 14.7. Text behind the
// number is ignored, and value is left alone when the reply is refused.
bool CExternalReference::ParsePressureReply(const std::string& reply, double& value) {
    if (reply.compare(0, 5, "*0001") != 0 || reply.size() < 6) return false;
    char* end = nullptr;
    double v = std::strtod(reply.c_str() + 5, &end);
    if (end == reply.c_str() + 5 || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// "*01 0.25" gives 250, because the reading is stored times 1,000.
bool CExternalReference::ParseVacuumReply(const std::string& reply, double& value) {
    if (reply.compare(0, 4, "*01 ") != 0 || reply.size() < 5) return false;
    char* end = nullptr;
    double v = std::strtod(reply.c_str() + 4, &end);
    if (end == reply.c_str() + 4 || !std::isfinite(v)) return false;
    value = v * 1000.0;
    return true;
}

void CExternalReference::Account(bool good, double value, volatile uint8_t& valid,
                                 volatile double& stored, int& failures) {
    if (good) {
        stored = value;
        valid = 1;
        failures = 0;
        return;
    }
    if (++failures >= 5) valid = 0;
}

namespace {
void Poll(CIOSerial& port, speed_t speed, const char* request, double pause, double timeout,
          char terminator, bool (*parse)(const std::string&, double&),
          volatile uint8_t& requestByte, volatile uint8_t& valid, volatile double& value) {
    // Both gauges use device 0 but at different speeds, so the port is set up anew each time
    // polling starts.
    port.SetBaud(speed);
    port.SetDataBits(8);
    port.SetStopBits(1);
    port.SetParity(CIOSerial::eNone);
    port.IOFlush();
    CTimer::SleepFor(0.1);
    int failures = 0;
    while (requestByte) {
        port.WriteString(request);
        CTimer::SleepFor(pause);
        char buf[256];
        // At most 255 characters are read, which leaves room for the closing zero at buf[n].
        unsigned n = port.Read(buf, 255, static_cast<float>(timeout), terminator);
        buf[n] = 0;
        double v = 0;
        bool good = parse(buf, v);
        CExternalReference::Account(good, v, valid, value, failures);
    }
    // Once the request ends the stored value grows old, so it must not stay marked as valid.
    valid = 0;
}
}  // namespace

void CExternalReference::ReadPressure() {
    Poll(CIOSerial::GetDevice(0), B9600, "*0100P3\n", 0.5, 5.0, '\n', ParsePressureReply,
         m_pRecord->bPressureRequest, m_pRecord->bPressureValid, m_pRecord->dPressure);
}

void CExternalReference::ReadVacuum() {
    Poll(CIOSerial::GetDevice(0), B19200, "#01RD\r", 0.1, 1.0, '\r', ParseVacuumReply,
         m_pRecord->bVacuumRequest, m_pRecord->bVacuumValid, m_pRecord->dVacuum);
}
