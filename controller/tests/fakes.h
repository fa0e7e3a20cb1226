// Test doubles: a pseudo-terminal with a scripted far end (a module on the chain, a boot loader),
// a console base that records what the console model does, a temporary root.
#pragma once

#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "controller/console_base.h"
#include "platform/board/clock.h"
#include "platform/board/unique_fd.h"

// A pipe whose two ends the test owns: [0] reads, [1] writes. The command pipe variant keeps
// the writer's message boundaries, as the controller's command pipes do.
using OwnedPipe = qvx::board::CUniqueFd[2];
bool MakeOwnedPipe(OwnedPipe& ends);
bool MakeOwnedCommandPipe(OwnedPipe& ends);

// A temporary folder used as the board's root for one test; removed afterwards.
class CTempRoot {
public:
    CTempRoot();
    ~CTempRoot();
    const std::string& Dir() const { return m_sDir; }
    std::string Path(const std::string& boardPath) const;

private:
    std::string m_sDir;
};

// A pseudo-terminal: the code under test opens SlavePath(); the test's far end answers on the
// master side from a thread. `responder` gets every chunk the controller wrote so far (as the
// far end accumulates it) and returns how much of it it consumed and what to answer.
class CFarEnd {
public:
    using Responder = std::function<size_t(const std::string& pending, std::string& reply)>;
    explicit CFarEnd(Responder responder);
    ~CFarEnd();
    const std::string& SlavePath() const { return m_sSlave; }
    std::string Received();  // everything the controller wrote, in order
    void Send(const std::string& bytes);

private:
    void Run();
    qvx::board::CUniqueFd m_cMaster;
    qvx::board::CUniqueFd m_cSlaveKeep;
    std::string m_sSlave;
    Responder m_responder;
    std::atomic<bool> m_fStop{false};
    std::mutex m_mutex;
    std::string m_sReceived;
    std::thread m_thread;
};

// A module on the chain that answers in application mode: every line "0XXX...;" goes to `reply`,
// which gives the whole reply text ("" for none).
CFarEnd::Responder ChainResponder(std::function<std::string(const std::string& line)> reply,
                                  std::vector<std::string>* lines = nullptr,
                                  std::mutex* linesMutex = nullptr);

// The reply of a healthy module with the controller's reset calibration, for `line`.
std::string HealthyModuleReply(const std::string& line);

// Polls `cond` every few milliseconds until it holds or `ms` of real time pass (generous by
// default: a loaded machine may not run the far end's thread for a long while).
bool WaitUntil(const std::function<bool()>& cond, int ms = 10000);

class CFakeConsoleBase : public CConsoleBase {
public:
    std::vector<int> keys;  // delivered in order, then KEY_NONE
    std::string unit;
    std::string top;
    std::string lines[3];
    int beeps = 0;
    int updates = 0;
    int hides = 0;
    std::vector<std::pair<unsigned, unsigned>> cursors;

    void SetUnitString(const std::string& a, const std::string& b, const std::string& c,
                       const std::string& d) override {
        unit = a + "|" + b + "|" + c + "|" + d;
    }
    std::string GetUnitString() const override { return unit; }
    int GetKey() override {
        if (keys.empty()) return KEY_NONE;
        int k = keys.front();
        keys.erase(keys.begin());
        if (onKey) onKey(k);
        return k;
    }
    std::function<void(int)> onKey;  // told of every key delivered, as it is read
    std::string GetLine(unsigned n) const override { return n < 3 ? lines[n] : std::string(); }
    void SetLine(unsigned n, const std::string& text) override {
        if (n < 3) lines[n] = text;
        shown.push_back(text);
    }
    std::vector<std::string> shown;  // every line written, in order
    std::string GetTopLine() const override { return top; }
    void SetTopLine(const std::string& text) override { top = text; }
    bool ShowCursor(unsigned row, unsigned column) override {
        cursors.push_back({row, column});
        return true;
    }
    void HideCursor() override { ++hides; }
    void Beep(int n) override { beeps += n > 0 ? n : 0; }
    const std::vector<uint8_t>& GetFrontEndAnalysisParameters() const override { return start; }
    const std::vector<uint8_t>& GetFrontEndPoParameters() const override { return empty; }
    const std::vector<uint8_t>& GetFrontEndZeroTransducer() const override { return empty; }
    const std::vector<uint8_t>& GetFrontEndVolumeAdsorbedCal() const override { return empty; }
    const std::vector<uint8_t>& GetFrontEndScaleTransducersCal() const override { return empty; }
    const SCalibrationARM& GetFrontEndAMCalData() const override { return cal; }
    const SReferenceCalibration& GetFrontEndAMRefCalData() const override { return ref; }
    void UpdateDisplay() override { ++updates; }

    std::vector<uint8_t> empty;
    std::vector<uint8_t> start;  // the start record of the last start request
    SCalibrationARM cal;
    SReferenceCalibration ref;
};

// A console base that answers scripted keys and, once they are used up, leaves every editor
// with Escape (so a test that expects fewer keys than an editor reads cannot hang); `ranOut`
// tells the test it happened.
class CScriptedBase : public CFakeConsoleBase {
public:
    int GetKey() override {
        if (!keys.empty()) return CFakeConsoleBase::GetKey();
        ranOut = true;
        return KEY_ESCAPE;
    }
    bool ranOut = false;
};

// The board clock runs `scale` times faster than real time while this lives, as a simulated
// analyzer's does; the factor it had comes back however the test ends.
class CClockScaleScope {
public:
    explicit CClockScaleScope(double scale) : m_dWas(qvx::board::ClockScale()) {
        qvx::board::SetClockScale(scale);
    }
    ~CClockScaleScope() { qvx::board::SetClockScale(m_dWas); }
    CClockScaleScope(const CClockScaleScope&) = delete;
    CClockScaleScope& operator=(const CClockScaleScope&) = delete;

private:
    double m_dWas;
};

// Types `text` on the console's keys.
inline void Type(std::vector<int>& keys, const std::string& text) {
    for (char c : text) keys.push_back(c);
}

// The whole of a file ("" when it cannot be read).
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
