// What the setup menus and the console write to, on the board's devices: setup listings through
// the print and transmission spoolers, the identify and screen-dump lines through the
// transmission spooler, the printer driver as the print-filter link, and the communications'
// line settings on the first serial port. A module process registers them at its start.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controller/controller_console.h"
#include "controller/setup_options.h"
#include "controller/spool.h"

class CIOSerial;

// A setup listing as one spool job of its kind (CPrinter or CSerialTransmit).
template <class Job>
class CSetupSpooler : public ISetupSpooler {
public:
    bool Open() override {
        m_pJob = std::make_unique<Job>();
        return static_cast<bool>(*m_pJob);
    }
    void Write(const std::string& text) override {
        if (m_pJob) m_pJob->OutputStream() << text;
    }
    void Cancel() override {
        if (m_pJob) m_pJob->Cancel();
    }
    bool Spool() override { return m_pJob && m_pJob->Spool(); }

private:
    std::unique_ptr<Job> m_pJob;
};

// The identify and screen-dump lines: gathered, then sent as one transmission.
class CSerialLineSink : public ISerialTransmitSink {
public:
    void Write(const std::string& text) override;
    void Spool() override;

private:
    std::string m_sText;
};

// The print filters of the board: "/var/opt/lib/print_filters/" holds one per driver (a "/" of
// the driver's name written as a backslash), the link "/var/opt/lib/print_filter" names the one
// in use.
class CPrintFilters : public IPrinterDrivers {
public:
    std::vector<std::string> GetDrivers() const override;
    std::string GetCurrentDriver() const override;
    void SetDriver(const std::string& name) override;
};

// The communications' line settings on a serial port.
class CSerialPortSettings : public ISerialPortSetter {
public:
    explicit CSerialPortSettings(CIOSerial& port) : m_rPort(port) {}
    void Apply(const SSerialSettings& settings) override;

private:
    CIOSerial& m_rPort;
};

// Registers the sinks above (the serial settings on the transmission port); they live as long as
// the process.
void RegisterOutputSinks();
