// Print and serial-transmission jobs. The writer puts the text into a temporary file and the
// finished file goes to the board's line-printer spooler ("lpr -r", which removes the file once
// it is queued) through the command runner; in simulation the command is only recorded and the
// file stays as the record of what was sent.
//
// Use:
//     CSerialTransmit job;
//     if (!job) ...;                       // the port is not there
//     job.OutputStream() << text;
//     if (!job.Spool()) ...;               // queue full, or the spooler refused the job
#pragma once

#include <fstream>
#include <string>

class CLPD {
public:
    CLPD(const CLPD&) = delete;
    CLPD& operator=(const CLPD&) = delete;
    virtual ~CLPD();

    std::ostream& OutputStream() { return m_cOut; }
    const std::string& FilePath() const { return m_sPath; }
    // Whether the queue folder holds too many jobs (a missing folder is not full).
    bool QueueFull() const;
    // Hands the finished file to the queue and starts a new one; false when the queue was full
    // or the spooler could not take the job (the file then stays until Cancel or the end).
    bool Spool();
    // Throws the text away and starts a new file.
    void Cancel();

protected:
    CLPD();
    virtual const char* QueueDirectory() const = 0;  // board path
    virtual const char* QueueName() const = 0;       // the spooler's queue

private:
    bool Open();
    void Remove();
    std::ofstream m_cOut;
    std::string m_sPath;
};

class CPrinter : public CLPD {
public:
    CPrinter() = default;
    // Whether the printer device is there.
    explicit operator bool() const;
    // Writes the text unchanged straight to the printer device, past the spooler: the
    // diagnostic-mode trace lines. Nothing is written for a null text; a printer that is not
    // there is not an error.
    static void RawPrint(const char* text);

protected:
    const char* QueueDirectory() const override { return "/var/spool/lpd/lp"; }
    const char* QueueName() const override { return "Print"; }
};

class CSerialTransmit : public CLPD {
public:
    CSerialTransmit() = default;
    // Whether the transmission port can be opened.
    explicit operator bool() const;

protected:
    const char* QueueDirectory() const override { return "/var/spool/lpd/serial"; }
    const char* QueueName() const override { return "Serial_Transmission"; }
};
