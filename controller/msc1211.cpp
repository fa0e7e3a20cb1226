/*
 * Programs a microcontroller through its serial boot loader: a command is written, then the reply
 * is checked for an expected text, with '>' as the prompt. Program writes and reads back three
 * settings, erases the flash, sends "L" and then streams the image. It does not call FlashMode
 * itself.
 */
#include "controller/msc1211.h"

#include <cstdio>

#include "controller/io_serial.h"
#include "controller/timer.h"

namespace {
constexpr char kPrompt = '>';
}

// The port and the image are kept by reference and pointer, so both must outlive this object.
CMSC1211::CMSC1211(CIOSerial& port, const char* image, unsigned length)
    : m_rPort(port), m_pImage(image), m_uLength(length) {
    m_rPort.SetupForEmbedded();
}

bool CMSC1211::FlashMode() {
    m_rPort.IFlush();
    m_rPort.WriteChar('\r');
    return m_rPort.ReplyContains("Ver", kPrompt);
}

bool CMSC1211::Command(const char* text, const char* expect) {
    m_rPort.WriteString(text);
    return m_rPort.ReplyContains(expect, kPrompt);
}

bool CMSC1211::EraseFlashPage(int address) {
    char cmd[16];
    // The mask keeps the address to four hex digits: 128 becomes "CP0080".
    std::snprintf(cmd, sizeof cmd, "CP%04X", static_cast<unsigned>(address) & 0xFFFF);
    m_rPort.WriteString(cmd);
    CTimer::BusyWaitMs(11);
    return m_rPort.ReplyContains("ok", kPrompt);
}

bool CMSC1211::EraseFlash() {
    // The steps of 128 make 248 pages, the last at 31616 (7B80 hex); at 11 ms each the waits alone
    // take about 2.7 seconds.
    for (int address = 0; address <= 31616; address += 128) {
        if (!EraseFlashPage(address)) return false;
    }
    return Command("M8000", "ok");
}

bool CMSC1211::SendHex() {
    if (m_pImage == nullptr || m_uLength == 0) return false;
    for (unsigned i = 0; i + 1 < m_uLength; ++i) {
        m_rPort.WriteChar(m_pImage[i]);
        // Looking one character ahead finds the end of a record, since the next one starts with
        // ':'. The last record has no successor, so its final character is sent after the loop and
        // must be answered with 'T' instead of '.'.
        if (m_pImage[i + 1] == ':') {
            // The loader acknowledges every record before the next one begins.
            CTimer::BusyWaitMs(10);
            char c = 0;
            if (!m_rPort.GetChar(c) || c != '.') return false;
        } else {
            CTimer::BusyWaitMs(1);
        }
    }
    m_rPort.WriteChar(m_pImage[m_uLength - 1]);
    CTimer::BusyWaitMs(10);
    char c = 0;
    return m_rPort.GetChar(c) && c == 'T';
}

bool CMSC1211::Program() {
    char fb[16], fc[16], fd[16];
    // The values go out in hex and are read back below: 21 is sent as 15, 101 as 65 and 86 as 56.
    std::snprintf(fb, sizeof fb, "RWFB%X", 21);
    std::snprintf(fc, sizeof fc, "RWFC%X", 101);
    std::snprintf(fd, sizeof fd, "RWFD%X", 86);
    // The fixed sequence after the echo test and FB; on the first failure the rest is written
    // without reading replies, so the loader always ends the attempt after "L".
    struct Step {
        const char* text;
        const char* expect;
    } const rest[] = {{fc, "\r\n"},   {fd, "\r\n"},   {"RRFB", "15"},
                      {"RRFC", "65"}, {"RRFD", "56"}, {"L", nullptr}};
    constexpr int kRest = sizeof rest / sizeof rest[0];

    bool echo = Command("E", "E\r\n");
    // Command stands before echo so that FB is written even when the echo test failed.
    bool ok = Command(fb, "\r\n") && echo;
    int next = 0;
    if (ok) {
        for (; next < kRest - 1; ++next) {
            if (!Command(rest[next].text, rest[next].expect)) {
                // The failed command was already sent, so the unread remainder starts with the one
                // after it.
                ++next;
                ok = false;
                break;
            }
        }
    }
    if (!ok) {
        for (; next < kRest; ++next) m_rPort.WriteString(rest[next].text);
        return false;
    }
    if (!EraseFlash()) {
        m_rPort.WriteString("L");
        return false;
    }
    m_rPort.WriteString("L");
    return SendHex();
}
