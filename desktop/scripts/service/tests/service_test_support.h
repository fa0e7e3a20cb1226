// Shared pieces of the service-test tests: the Qt application, a hand-moved link clock, the
// script channel on an in-process link pair with a peer that records what the desktop sends and
// pushes status records, and a service-test document kept in memory.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/instrument/scr_comm_transport.h"
#include "desktop/instrument/scr_log_monitor.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/service/service_document.h"
#include "linklib/comdtlnk.h"
#include "linklib/comlocal.h"
#include "linklib/comtrns.h"
#include "linklib/scrdata.h"
#include "linklib/tm1shot.h"
#include "linklib/tmtimer.h"

namespace svctest {

using Bytes = std::vector<char>;

// A script's byte code for the demo analyzer: one table of two signals (channels 1 and 2), three
// points recorded in a repeat, two step markers.
Bytes RecordingScript();

QApplication& App();

class Clock {
public:
    Clock() : m_Scoped(m_Clock) {}
    void Advance(uint32_t ms) {
        while (ms > 0) {
            const uint32_t step = ms < 100 ? ms : 100;
            m_Clock.Advance(step);
            ms -= step;
            CTimeOneShot::Tick();
        }
    }

private:
    CTimeManualClock m_Clock{1000};
    CTimeScopedClock m_Scoped;
};

// The instrument's end of the script channel: records every message, queues replies.
class PeerChannel : public CCommTransport {
public:
    PeerChannel(CCommDataLink* link, int channel) : CCommTransport(link, channel) {}
    std::vector<std::pair<unsigned char, Bytes>> received;
    bool Queue(unsigned char id, Bytes body);
    // The ids received, in order.
    std::vector<int> Ids() const;
    int Count(unsigned char id) const;

protected:
    void MessageSent(unsigned char, const char*, unsigned long) override { m_Out.pop_front(); }
    void MessageReset(unsigned char, const char*, unsigned long) override { m_Out.pop_front(); }
    char* GetMemory(unsigned char, unsigned long size) override {
        m_In.assign(size, 0);
        return m_In.data();
    }
    void MessageRecieved(unsigned char id, char* data, unsigned long size) override {
        received.emplace_back(id, data ? Bytes(data, data + size) : Bytes{});
    }

private:
    std::deque<Bytes> m_Out;
    Bytes m_In;
};

struct Status {
    uint8_t state = 0, suspended = 0;
    uint16_t step = 0, highest = 0, waitSeq = 0;
    uint8_t waiting = 0, waitKind = 0;
    uint16_t waitText = 0, dataSeq = 0;
    uint8_t dataWaiting = 0;
    uint16_t signal = 0, oldestLog = 0, nextLog = 0;
    std::vector<std::array<uint16_t, 3>> tables;  // oldest, newest, points
};
Bytes StatusRecord(const Status& s);
// A table block reply: table, block number, points (of one signal), closed.
Bytes BlockReply(uint16_t table, uint16_t block, uint16_t points, bool closed);

// The desktop's script channel joined to a recording peer.
class ChannelPair {
public:
    ChannelPair();
    ~ChannelPair();
    void Pump();
    void PushStatus(const Status& s);
    void PushBlock(uint16_t table, uint16_t block, uint16_t points, bool closed);

    CCommPhysicalLocal desk, inst;
    CCommDataLink deskLink{&desk};
    CCommDataLink instLink{&inst};
    CScrCommTransport channel{&deskLink};
    PeerChannel peer{&instLink, 4};
};

// A service-test document in memory: what the wizards did to it.
class MemoryDocument : public CServiceTestDocument {
public:
    explicit MemoryDocument(CFileSpec file) : m_File(std::move(file)), script(0) {}

    CFileSpec GetFileSpec() const override { return m_File; }
    CScrAnlScript* GetScript() override { return hasScript ? &script : nullptr; }
    SScrWrittenScript WriteScript(uint32_t capacity, const CStr& bootVersion) override;
    void SetStartTime(const CDateTime& t) override { start = t.GetTime(); }
    void SetEndTime(const CDateTime& t) override { end = t.GetTime(); }
    void SetIdentification(const CStr& text) override { identification = text.ToUtf8(); }
    void AddBlock(const CScrRecBlock& block) override;
    void ResetCollectedData() override {
        storedPoints.clear();
        ++resets;
    }
    void InsertShowIfAnswers(const std::map<uint32_t, uint16_t>& a) override { answers = a; }
    void AddLogEntry(const CDateTime&, const CStr& text) override { log.push_back(text.ToUtf8()); }
    std::shared_ptr<IScrPortSample> GetPortLog() override;
    uint16_t GetSampleState() const override { return state; }
    void SetSampleState(uint16_t s) override { state = s; }
    bool Save() override;
    bool SaveAs(const CFileSpec& f) override;
    bool ImportFrom(const CFileSpec& templ) override;
    CStr GetDescription2() const override { return CStr::FromUtf8(description2); }
    void SetDescription2(const CStr& t) override { description2 = t.ToUtf8(); }
    void SetDescription3(const CStr& t) override { description3 = t.ToUtf8(); }
    CStr GetComment() const override { return CStr::FromUtf8(comment); }
    int32_t GetCount() const override { return count; }
    bool GetYesNo() const override { return yesNo; }
    CFileSpec MakeDefaultFileSpec(uint16_t& sequence, const CStr& serial,
                                  const CStr& folder) override;

    CFileSpec m_File;
    CScrAnlScript script;
    bool hasScript = true;
    // The byte code WriteScript answers (empty: one step marker per step).
    Bytes code;
    bool full = false, tooManyTables = false;
    std::string bootVersion;
    int64_t start = 0, end = 0;
    std::string identification;
    std::map<uint16_t, uint32_t> storedPoints;          // table -> points stored
    std::vector<std::pair<uint16_t, uint16_t>> blocks;  // (table, block) stored
    std::map<std::pair<uint16_t, uint16_t>, uint16_t> blockPoints;
    int resets = 0;
    std::map<uint32_t, uint16_t> answers;
    std::vector<std::string> log;
    std::vector<std::string> portLog;
    uint16_t state = 8;
    int saves = 0;
    std::string description2, description3, comment;
    int32_t count = 0;
    bool yesNo = false;
    std::vector<std::string> imported;
    bool importFails = false;
    // The store whose documents an import reads.
    class DocumentStore* store = nullptr;

private:
    std::shared_ptr<IScrPortSample> m_pPortLog;
};

// A step of the test scripts: a plain step, or a timed wait.
class TestStep : public CScrAnlStep {
public:
    explicit TestStep(std::string name, double waitSeconds = 0, double waitMinutes = 0)
        : m_Name(std::move(name)), m_dSeconds(waitSeconds), m_dMinutes(waitMinutes) {}
    uint16_t GetStepKind() const override { return 0; }
    std::unique_ptr<CScrAnlStep> Clone() const override {
        return std::make_unique<TestStep>(*this);
    }
    CStr GetStepName() const override { return CStr::FromUtf8(m_Name); }
    uint16_t GetTextLineCount() const override { return 1; }
    CStr GetTextLine(uint16_t) const override { return CStr::FromUtf8(m_Name + " text"); }
    bool GetWaitSeconds(double* s) const override {
        if (m_dSeconds <= 0) return false;
        *s = m_dSeconds;
        return true;
    }
    bool GetWaitMinutes(double* m) const override {
        if (m_dMinutes <= 0) return false;
        *m = m_dMinutes;
        return true;
    }
    void SetDefaults() override {}
    uint32_t GetDataSize() const override { return 1; }
    uint16_t ReadData(CInStream&) override { return 1; }
    uint16_t WriteData(COutStream&) const override { return 1; }

private:
    std::string m_Name;
    double m_dSeconds, m_dMinutes;
};

// Fills a script with plain steps of these names.
void AddSteps(CScrAnlScript& script, const std::vector<std::string>& names);

// Documents opened by the registered opener: by path, made on first open.
class DocumentStore {
public:
    DocumentStore();
    ~DocumentStore();
    std::shared_ptr<MemoryDocument> Add(const std::string& path);
    std::shared_ptr<MemoryDocument> Get(const std::string& path) const;
    std::map<std::string, std::shared_ptr<MemoryDocument>> docs;
    std::vector<std::pair<std::string, int32_t>> opens;  // path, mode
    // Paths that fail to open.
    std::vector<std::string> broken;
};

}  // namespace svctest
