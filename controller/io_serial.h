// The board's two serial ports over the POSIX terminal interface ("/dev/ttyAM0": serial
// transmission, gauges, a terminal; "/dev/ttyAM1": the analysis-module chain), with reads that end
// at a terminator character or after a time-out.
#pragma once

#include <termios.h>

#include <string>

#include "platform/board/unique_fd.h"

class CIOSerial {
public:
    enum EParity { eNone = 0, eOdd = 1, eEven = 2 };

    // Opens the two ports under the root prefix. main calls it once, after the root is known and
    // before the first fork, so every process inherits the open descriptors.
    static void OpenDevices();
    static void CloseDevices();
    // Port 0 or 1; any other number is an internal error and yields port 0.
    static CIOSerial& GetDevice(int n);

    CIOSerial() = default;
    // Opens a port by host path (tests open a pseudo-terminal this way).
    explicit CIOSerial(const char* path);
    ~CIOSerial();
    CIOSerial(const CIOSerial&) = delete;
    CIOSerial& operator=(const CIOSerial&) = delete;

    bool Open(const char* path);
    void Close();
    // Opens the path opened last again, with the settings the port has now; false (the port then
    // closed) when it cannot be opened.
    bool Reopen();
    bool IsOpen() const { return m_cFD.valid(); }
    int FD() const { return m_cFD.get(); }

    void WriteChar(char c);
    void WriteString(const char* text);
    void WriteBytes(const char* data, size_t size);

    bool SetBaud(speed_t speed);
    bool SetDataBits(int bits);
    bool SetStopBits(int bits);
    bool SetParity(EParity parity);
    bool SetFlowControl(bool xonXoff);
    bool GetAttributes(termios& t) const;
    bool SetAttributes(const termios& t);
    void SetupForEmbedded();
    void IFlush();
    void OFlush();
    void IOFlush();
    void SetEOL(char eol) { m_cEOL = eol; }

    // Raw input: one character within 5 s.
    bool GetChar(char& c);
    // Reads up to `max` characters until the terminator arrives or the time-out passes;
    // terminators before the first other character are skipped. Returns the count stored (the
    // buffer is not terminated).
    unsigned Read(char* buffer, unsigned max, float timeout, char terminator);
    unsigned Read(char* buffer, unsigned max, char terminator);
    // Reads up to 127 characters with the default time-out and tells whether `text` occurs.
    bool ReplyContains(const char* text, char terminator);

    // Default time-out for `max` characters: ten bits each at 19,200 baud, times 8.
    static double DefaultTimeout(unsigned max) { return 80.0 * max / 19200.0; }
    // The real time to wait for a device time-out given in the controller's (scaled) seconds. A
    // simulated device answers in real time, so the wait is never cut below a fifth of a second
    // (or the time-out itself when that is shorter).
    static long RealWaitUs(double seconds);
    // The floor of those waits (tests that run the clock fast lower it).
    static void SetMinimumWaitUs(long us);
    // Waits until `fd` is readable, up to `realUs`; false on time-out.
    static bool WaitReadable(int fd, long realUs);

private:
    bool Apply(termios& t);

    qvx::board::CUniqueFd m_cFD;
    std::string m_sPath;
    termios m_sSaved{};
    bool m_fHaveSaved = false;
    char m_cEOL = 0;
};

// The interconnect device: puts the first module into its boot loader or its application and
// sounds the buzzer.
class CInterconnect {
public:
    CInterconnect();

    void FlushFIFO();
    bool FlashMode();
    bool AppMode();
    // Waits up to 5 s for the device's answer that the reset is done; true when it came.
    bool WaitAfterReset();
    void Buzzer();

private:
    qvx::board::CUniqueFd m_cCommand;
    qvx::board::CUniqueFd m_cResponse;
};
