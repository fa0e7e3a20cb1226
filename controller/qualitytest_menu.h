// The quality-test menu (a restricted mode): the interconnect test (keypad, display characters,
// display pixels) and the CPU test (serial loop-back, Ethernet ping, USB stick).
#pragma once

#include <memory>
#include <string>

#include "controller/controller_console.h"

class CAnalyzer;
class CIOSerial;

class CQualityTestEditor {
public:
    virtual ~CQualityTestEditor() = default;
    virtual NNamedValues::EValue GetFirstOption() const = 0;
    virtual NNamedValues::EValue GetLastOption() const = 0;
    virtual void IncrementOption(TFormattedValue<NNamedValues::EValue>& option);
    virtual EKeyCode EditOption(const TFormattedValue<NNamedValues::EValue>& option,
                                CControllerConsole* console) = 0;
    virtual std::string Title() const = 0;
};

// Walks a quality test's screens; returns the key that left it.
EKeyCode EditQltyTestGroup(CControllerConsole* console, CQualityTestEditor& editor);

// The analysis-hardware test: live transducer readings and each valve opened, closed or cycled.
class SQTAnalysisTest : public CQualityTestEditor {
public:
    explicit SQTAnalysisTest(CAnalyzer* analyzer) : m_pAnalyzer(analyzer) {}
    NNamedValues::EValue GetFirstOption() const override { return NNamedValues::EValue(4800); }
    NNamedValues::EValue GetLastOption() const override { return NNamedValues::EValue(4811); }
    EKeyCode EditOption(const TFormattedValue<NNamedValues::EValue>& option,
                        CControllerConsole* console) override;
    std::string Title() const override;

    TFormattedValue<NNamedValues::EValue> cOption{
        NNamedValues::EValue(4800), NNamedValues::EValue(4800), NNamedValues::EValue(4811)};

private:
    EKeyCode ReadingScreen(int id, CControllerConsole* console);
    EKeyCode ValveScreen(int id, CControllerConsole* console);
    CAnalyzer* m_pAnalyzer;
};

class SQTInterconnectTest : public CQualityTestEditor {
public:
    explicit SQTInterconnectTest(CAnalyzer* analyzer) : m_pAnalyzer(analyzer) {}
    NNamedValues::EValue GetFirstOption() const override { return NNamedValues::EValue(5200); }
    NNamedValues::EValue GetLastOption() const override { return NNamedValues::EValue(5202); }
    EKeyCode EditOption(const TFormattedValue<NNamedValues::EValue>& option,
                        CControllerConsole* console) override;
    std::string Title() const override;

    static EKeyCode DoTestKeypad(CControllerConsole* console, const std::string& label);
    static EKeyCode DoTestDisplay(CControllerConsole* console, const std::string& label);
    static EKeyCode DoTestPixel(CControllerConsole* console);

    TFormattedValue<NNamedValues::EValue> cOption{
        NNamedValues::EValue(5200), NNamedValues::EValue(5200), NNamedValues::EValue(5202)};

private:
    CAnalyzer* m_pAnalyzer;
};

class SQTCPUTest : public CQualityTestEditor {
public:
    SQTCPUTest(CAnalyzer* analyzer, int frontPanelPid)
        : m_pAnalyzer(analyzer), m_iFrontPanelPid(frontPanelPid) {}
    NNamedValues::EValue GetFirstOption() const override { return NNamedValues::EValue(5300); }
    NNamedValues::EValue GetLastOption() const override { return NNamedValues::EValue(5302); }
    EKeyCode EditOption(const TFormattedValue<NNamedValues::EValue>& option,
                        CControllerConsole* console) override;
    std::string Title() const override;

    // The serial loop-back: the pattern out, the terminal's answer back. The answer is awaited
    // for at most `kSerialAnswerLimitS` seconds or until Escape, so a silent port cannot hold the
    // test (and the link process gets its port back either way).
    EKeyCode DoTestSerial(CControllerConsole* console);
    EKeyCode DoTestEthernet(CControllerConsole* console);
    EKeyCode DoTestUSB(CControllerConsole* console);
    EKeyCode EditRemoteAddress(CControllerConsole* console);
    // The packet loss of a ping output; -1 when it has no " packet loss" line.
    static int PacketLoss(const std::string& output);

    static constexpr double kSerialAnswerLimitS = 60.0;
    // How long the USB test waits for the stick, and for its mount or unmount command.
    static constexpr double kUsbInsertLimitS = 120.0;
    static constexpr double kUsbCommandLimitS = 15.0;
    static constexpr const char* kPattern = "9Fd~[!";
    // The port the test uses (the first serial port by default).
    void SetPort(CIOSerial* port) { m_pPort = port; }

    TFormattedValue<NNamedValues::EValue> cOption{
        NNamedValues::EValue(5300), NNamedValues::EValue(5300), NNamedValues::EValue(5302)};
    std::string sRemoteAddress;

private:
    EKeyCode WaitForEnter(CControllerConsole* console);
    CAnalyzer* m_pAnalyzer;
    int m_iFrontPanelPid;
    CIOSerial* m_pPort = nullptr;
};

class SQualityTestMenu {
public:
    static SQualityTestMenu* Instance(CAnalyzer* analyzer, int frontPanelPid);
    bool Edit(CControllerConsole* console);
    EKeyCode EditSetupType(NNamedValues::EValue test, CControllerConsole* console);
    void SetDefaults();

    SQTAnalysisTest cAnalysis;
    SQTInterconnectTest cInterconnect;
    SQTCPUTest cCPU;
    TFormattedValue<NNamedValues::EValue> cTest{
        NNamedValues::EValue(4701), NNamedValues::EValue(4701), NNamedValues::EValue(4703)};

private:
    SQualityTestMenu(CAnalyzer* analyzer, int frontPanelPid)
        : cAnalysis(analyzer), cInterconnect(analyzer), cCPU(analyzer, frontPanelPid) {}
};
