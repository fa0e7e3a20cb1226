// Shared pieces of the flowing-gas tests: a manual clock that ticks the program's one-shot
// timers, a line whose bytes the test scripts, a sink that records what the channel reports,
// and a pump that runs the program's line against the simulated units.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "desktop/prep/flowgas/brennix_com.h"
#include "desktop/prep/flowgas/simple_com.h"
#include "linklib/tm1shot.h"
#include "linklib/tmtimer.h"
#include "sim/flowgas/flowgas_line.h"

// Moves the manual clock in 100 ms steps, ticking the timers as the program's 100 ms timer does.
class CClockFixture : public ::testing::Test {
protected:
    void Run(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 100) Step(100);
    }
    virtual void Step(uint32_t ms) {
        m_clock.Advance(ms);
        CTimeOneShot::Tick();
    }
    double NowSec() { return m_clock.NowMsec() / 1000.0; }

    CTimeManualClock m_clock{1000};
    CTimeScopedClock m_scoped{m_clock};
};

// A line whose input the test queues and whose output it reads. A responder, when set, answers
// each frame written (unit digit and command) with the bytes it returns.
class CScriptedLine : public CSimpleCom {
public:
    CStr GetName() const override { return CStr(u"scripted"); }
    void Arrive(const std::string& bytes) { m_input.push_back(bytes); }
    std::vector<std::string> written;
    std::vector<uint32_t> writtenAt;
    bool outputPending = false;
    std::function<std::string(const std::string& frame)> responder;

    int CountWritten(const std::string& frame) const {
        return static_cast<int>(std::count(written.begin(), written.end(), frame));
    }

protected:
    void WriteText(const std::string& text) override {
        written.push_back(text);
        writtenAt.push_back(CTimeTimer::Unsafe_Now());
        if (responder && text.size() >= 3) {
            const std::string reply = responder(text.substr(1, text.size() - 2));
            if (!reply.empty()) Arrive(reply);
        }
    }
    bool OutputPending() const override { return outputPending; }
    size_t ReadBlock(char* buffer, size_t size) override {
        if (m_input.empty()) return 0;
        std::string& front = m_input.front();
        const size_t n = std::min(size, front.size());
        front.copy(buffer, n);
        front.erase(0, n);
        if (front.empty()) m_input.pop_front();
        return n;
    }
    size_t ReadBlockSize() const override { return 256; }

private:
    std::deque<std::string> m_input;
};

// Records every report of the channel as a short text.
class CRecordingSink : public CBrennixSnk {
public:
    int OnIdentified(const CStr& text2, const CStr& text1, const CStr& identification) override {
        events.push_back("identified " + text1.ToUtf8() + "|" + text2.ToUtf8() + "|" +
                         identification.ToUtf8());
        return answer;
    }
    void OnLost() override { events.push_back("lost"); }
    void OnPortReading(uint16_t p, uint16_t r, uint16_t s, uint16_t v) override {
        readings.push_back({p, r, s, v});
    }
    void OnPortIdle(uint16_t p) override { Add("idle", p); }
    void OnPortRamp(uint16_t p, uint16_t step) override { Add("ramp", p, step); }
    void OnPortSoak(uint16_t p, uint16_t step, uint16_t m) override { Add("soak", p, step, m); }
    void OnPortPhaseC(uint16_t p) override { Add("phaseC", p); }
    void OnPortNoMessage(uint16_t) override {}
    void OnPortMessageS(uint16_t p, uint16_t s, uint16_t m) override { Add("msgS", p, s, m); }
    void OnPortMessageF(uint16_t p, uint16_t m) override { Add("msgF", p, m); }
    void OnPortMessageT(uint16_t p, uint16_t m, uint16_t t1, uint16_t t2) override {
        Add("msgT", p, m, t1, t2);
    }
    void OnPortMessageE(uint16_t p, uint16_t m) override { Add("msgE", p, m); }
    void OnPortMessageK(uint16_t p, uint16_t m) override { Add("msgK", p, m); }
    void OnPortMessageC(uint16_t p, uint16_t m) override { Add("msgC", p, m); }
    void OnPortRecordEnd(uint16_t p) override {
        if (p == 5) ++statusCount;
    }

    void Add(const char* what, int a, int b = -1, int c = -1, int d = -1) {
        std::string e = std::string(what) + " " + std::to_string(a);
        for (int v : {b, c, d})
            if (v >= 0) e += " " + std::to_string(v);
        events.push_back(e);
    }

    struct SReading {
        uint16_t port, reading, setPoint, valve;
    };
    std::vector<std::string> events;
    std::vector<SReading> readings;
    int statusCount = 0;
    int answer = 1;
};

// Runs the program's line against a simulated line served over a real descriptor. Before time
// moves on, the bytes each side wrote are waited for on their descriptors (never a sleep), so
// the model clock decides every time-out.
class CSimPump {
public:
    CSimPump(qvx::sim::CFlowGasServer& server, CTimeManualClock& clock)
        : m_server(server), m_clock(clock) {}

    void Step(CSimpleCom* line) {
        const double now = m_clock.NowMsec() / 1000.0;
        // What the program wrote reaches the units before they are asked to answer.
        for (int i = 0; i < 200; ++i) {
            const bool waiting = line != nullptr && line->BytesSent() > m_server.BytesRead();
            m_server.ServeOnce(waiting ? 20 : 0, now);
            if (line == nullptr || line->BytesSent() <= m_server.BytesRead()) break;
        }
        if (line != nullptr && line->GetFd() >= 0 && m_server.BytesWritten() > m_lastWritten) {
            pollfd p{line->GetFd(), POLLIN, 0};
            ::poll(&p, 1, 2000);
        }
        m_lastWritten = m_server.BytesWritten();
    }

private:
    qvx::sim::CFlowGasServer& m_server;
    CTimeManualClock& m_clock;
    uint64_t m_lastWritten = 0;
};
