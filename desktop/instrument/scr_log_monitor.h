// The script log monitor of an instrument: it fetches the entries the instrument writes into its
// own log ring while a script runs, each exactly once, also across restarts of the program (the
// read position is kept in a record of the instrument's settings file after every reply), and
// hands each to the instrument system's entry handler. It also keeps the start time of the
// running script, so that the instrument's relative times (milliseconds since the start) become
// dates.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "desktop/core/datetime.h"
#include "desktop/core/str.h"
#include "desktop/instrument/scr_comm_transport.h"

class CInstLog;
class CScrLogMonitor;

// The sample on one port as the monitor writes to it: its log gets the entry and its file is
// saved. The analysis run that holds the sample gives the monitor a weak reference.
class IScrPortSample {
public:
    virtual ~IScrPortSample() = default;
    virtual void AddLogEntry(const CDateTime& time, const CStr& text) = 0;
};

// The stored part of the monitor (container version 1, 27 bytes with the version byte).
struct SScrLogMonitorRecord {
    static constexpr uint8_t kVersion = 1;
    static constexpr size_t kSize = 27;
    uint16_t oldest = 0;
    uint16_t next = 0;
    uint16_t readPosition = 0;
    bool startKnown = false;
    CDateTime startTime;

    SScrLogMonitorRecord() { startTime.Clear(); }
    std::vector<uint8_t> Write() const;
    // False (and the defaults) for a record of another version or fewer bytes.
    bool Read(const std::vector<uint8_t>& bytes);
};

class CScrLogMonitor : public CScrRunClock {
public:
    static constexpr uint16_t kPorts = 12;
    static constexpr unsigned kMsgPostFormat = 2185;
    static constexpr unsigned kTextScriptBase = 30318;

    using EntryHandler = std::function<void(const SScriptLogRecord&, CScrLogMonitor&)>;

    // `settingsFile` holds the record under `subsetId`; it is loaded now. Nothing is requested
    // before Start.
    CScrLogMonitor(CScrCommTransport* transport, uint16_t subsetId, std::string settingsFile,
                   std::string instrumentName, std::shared_ptr<CInstLog> log, EntryHandler handler);
    ~CScrLogMonitor() override;
    CScrLogMonitor(const CScrLogMonitor&) = delete;
    CScrLogMonitor& operator=(const CScrLogMonitor&) = delete;
    CScrCommTransport* GetTransport() const { return m_pTransport; }

    // The caption of a step of the script the channel runs: the script library registers it
    // (the script model lives above this library). Without one, or without a script, a step
    // entry has no text.
    using StepCaptionProvider = std::function<CStr(const CScrAnlScript* script, uint32_t step)>;
    static void SetStepCaptionProvider(StepCaptionProvider provider);
    static CStr StepCaption(const CScrCommTransport* transport, uint32_t step);

    // Subscribes to the channel's data (the current range arrives at once) / unsubscribes.
    void Start();
    void Stop();

    // The run clock of the channel: a script sent for execution, a script done.
    void OnScriptStart(int64_t startTime) override;
    void OnScriptDone() override;
    void SetStartTime(const CDateTime& time);
    CDateTime GetTimeStamp(uint32_t milliseconds) const;

    void SetPortSample(uint16_t port, std::weak_ptr<IScrPortSample> sample);
    void AddPortLogEntry(uint16_t port, uint32_t milliseconds, const CStr& text);
    void LogInstrumentMessage(uint32_t milliseconds, const CStr& text);
    // Text 2185 with the instrument's name and the text, to the program's message log as a note
    // that is not shown twice.
    void PostMessage(const CStr& text);

    // The instrument object's restart flag: set when the instrument itself started anew, so that
    // a first range report reads its log from the beginning.
    void SetInstrumentRestarted(bool restarted) { m_fInstrumentRestarted = restarted; }

    uint16_t GetSubsetId() const { return m_uiSubsetId; }
    const SScrLogMonitorRecord& Record() const { return m_Record; }
    bool IsRequestPending() const { return m_fPending; }
    const std::string& GetInstrumentName() const { return m_Name; }

    // The channel observer (public for the tests that drive it).
    class CScriptCom : public CScrDataNotify {
    public:
        explicit CScriptCom(CScrLogMonitor& owner) : m_owner(owner) {}
        void OnLogRange(uint16_t oldest, uint16_t next) override;
        void OnLogEntry(const SScriptLogRecord& entry) override;
        void OnLogEnd() override;

    private:
        CScrLogMonitor& m_owner;
    };
    CScriptCom& Observer() { return m_Com; }

private:
    void RequestIfNeeded();
    bool SaveRecord();

    CScrCommTransport* m_pTransport;
    uint16_t m_uiSubsetId;
    std::string m_SettingsFile;
    std::string m_Name;
    std::shared_ptr<CInstLog> m_pLog;
    EntryHandler m_Handler;
    SScrLogMonitorRecord m_Record;
    std::array<std::weak_ptr<IScrPortSample>, kPorts> m_Ports;
    bool m_fRequested = false;
    bool m_fPending = false;
    bool m_fInstrumentRestarted = false;
    CScriptCom m_Com;
};

// The text of an analyzer's script log entry: kind 0 is text 30318 + the entry's number; kind 1
// uses that text as a format for the entry's arguments, or with number 0 the caption of the step
// in the low half of the first argument.
CStr ComposeScriptLogText(const SScriptLogRecord& entry,
                          const std::function<CStr(uint32_t step)>& stepCaption);
// The analyzer's entry handler: bit 1 of the entry's flags to the message log, bit 2 to the
// instrument log, bit 0 to the sample on port 0, in that order. Without `stepCaption` a step's
// caption comes from the script that the monitor's channel runs.
CScrLogMonitor::EntryHandler MakeAnalyzerLogEntryHandler(
    std::function<CStr(uint32_t step)> stepCaption = {});
