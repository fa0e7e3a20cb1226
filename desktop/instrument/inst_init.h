// Bringing up one analyzer: the initialisation object builds the link (the TCP layer, or the
// demonstration analyzer for a serial number beginning "DEM"), runs the start-up exchange and
// then the init sequence on the init, manual and operation channels, and at its end creates the
// status poller. Analyzers start one after another (CAnalyzerStarter): the next one starts when
// the current one is up or has been given up. A running analyzer that stops answering is lost:
// its system goes, but it stays configured and its link keeps looking for it; when it answers
// again it is started again as at the program's start.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/instrument/channel_front_ends.h"
#include "desktop/instrument/inst_init_base.h"
#include "desktop/instrument/physical_tcp.h"
#include "desktop/instrument/scr_comm_transport.h"
#include "linklib/tm1shot.h"

class CCommDataLink;
class CInstConfigBase;
class CInstInitStartup;
class CInstrument;
class CInstInit6573;

// What merging the controller's calibration record into the desktop's gave.
struct SCalibrationMerge {
    // The controller's record is older: the desktop's record (below) is sent back to it.
    bool instrumentOlder = false;
    // The desktop's record took values from the controller's (or was made from it): the user is
    // told.
    bool updated = false;
    // The note that says so (0: the usual one), and the calibration file it names: a file that
    // was not found, could not be read or could not be written has a note of its own.
    unsigned updatedNote = 0;
    std::string file;
    // The calibrations whose values changed, named and joined with ", " (empty when the record
    // took only newer dates of the same values: then the user is told nothing).
    std::string changed;
    CComInitTypes::SCalibration record;
};

// What the program around an analyzer's start does with its events.
struct SInstInitHooks {
    std::function<void(unsigned messageId, const std::string& name)> showMessage;
    std::function<bool(unsigned messageId, const std::string& name)> askYesNo;
    // The start's progress window: the step the start is at and the controller's versions.
    std::function<void(CInstInit6573&, unsigned textId)> progress;
    // A step told in a text of its own (who holds the analyzer); without it, `progress` gets the
    // step's text id.
    std::function<void(CInstInit6573&, unsigned textId, const CStr& text)> progressText;
    std::function<void(CInstInit6573&, const std::string& boot, const std::string& app)> versions;
    // The init sequence is complete: the poller runs.
    std::function<void(CInstInit6573&)> started;
    // The start was given up (the object may be deleted from here on).
    std::function<void(CInstInit6573&)> ended;
    // The running analyzer stopped answering and is lost.
    std::function<void(CInstInit6573&)> lost;
    // The controller's calibration record arrived during the init sequence: merge it into the
    // desktop's calibration record of this analyzer (nothing happens without the hook).
    std::function<SCalibrationMerge(CInstInit6573&, const CComInitTypes::SCalibration&)>
        mergeCalibration;
};

// The init sequence on channels 1-4: configuration, calibration, script status, full status,
// operation state.
class CInstInitInit6573 : public CComInitFENotify,
                          public CComManualFENotify,
                          public CComOperFENotify,
                          public CInitItemNotify,
                          public CTimeOneShotEvH {
public:
    // A configuration record with a zero first word means the controller is not ready: it is asked
    // again after kRetryMs, at most kMaxConfigRetries times.
    static constexpr uint32_t kRetryMs = 1000;
    static constexpr int kMaxConfigRetries = 60;
    static constexpr unsigned kMsgInstrumentCalibrationOlder = 2705;
    static constexpr unsigned kMsgDesktopCalibrationUpdated = 2706;
    // The same, naming the calibrations whose values changed.
    static constexpr unsigned kMsgDesktopCalibrationChanged = 2558;

    CInstInitInit6573(CCommDataLink* link, CInstInit6573* owner, CInstConfigBase* config);
    ~CInstInitInit6573() override;

    void Start();
    CComInitFE& InitFE() { return m_Init; }
    CComManualFE& ManualFE() { return m_Manual; }
    CComOperFE& OperFE() { return m_Oper; }
    // The script channel until the status poller takes it over at the end of the sequence.
    CScrCommTransport* ScriptChannel() const { return m_pScript.get(); }
    std::unique_ptr<CScrCommTransport> TakeScriptChannel() { return std::move(m_pScript); }
    const std::string& ModelLetters() const { return m_ModelLetters; }
    const CComInitTypes::SCalibration& Calibration() const { return m_Calibration; }
    int ConfigRetries() const { return m_iConfigRetries; }

    void RcvInstConfig(const CComInitTypes::SInstConfig& config) override;
    void RcvCalibration(const CComInitTypes::SCalibration& cal) override;
    void OnScriptStatus() override;
    void FullStatus(const CComManualTypes::SFullHardwareState& state) override;
    void RcvOperState(const CComOperTypes::SOperationState& state) override;
    void TimeExpired() override;

private:
    void NoteCalibration(unsigned messageId, const std::string& file = {});

    CComInitFE m_Init;
    CComManualFE m_Manual;
    CComOperFE m_Oper;
    std::unique_ptr<CScrCommTransport> m_pScript;
    CInstInit6573* m_pOwner;
    CInstConfigBase* m_pConfig;
    CComManualTypes::SFullHardwareState m_FullState;
    CComInitTypes::SCalibration m_Calibration;
    std::string m_ModelLetters;
    CTimeOneShot m_RetryTimer;
    int m_iConfigRetries = 0;
};

class CInstInit6573 : public CCommInstInitBase,
                      public CTimeOneShotEvH,
                      public CCommPhysicalTCPNotify {
public:
    enum EState { eRunning = 0, eWaitConnect = 1, eEnding = 2 };
    static constexpr uint32_t kConnectNoteMs = 30000;
    // The whole start (connection, start-up exchange, init sequence) is given up after this, so
    // that an analyzer that never connects or never answers does not hold back the next one.
    static constexpr uint32_t kStartLimitMs = 180000;
    static constexpr uint32_t kEndDelayMs = 10;
    static constexpr unsigned long kLostAfterSilences = 12;
    static constexpr unsigned kMsgAbort = 2017;
    static constexpr unsigned kMsgConnectSlow = 2371;
    static constexpr unsigned kMsgStarting = 2370;
    static constexpr unsigned kMsgStarted = 2532;
    static constexpr unsigned kMsgLinkDown = 2377;
    // Another program holds the analyzer: on another computer (its address), on this one, or
    // where the analyzer did not say; and the note of a start given up while it held it.
    static constexpr unsigned kMsgHeldAt = 2550;
    static constexpr unsigned kMsgHeldHere = 2551;
    static constexpr unsigned kMsgHeld = 2552;
    static constexpr unsigned kMsgNotStartedHeld = 2553;

    // The link port of analyzers; tests choose their own.
    static void SetLinkPort(int port);
    static int GetLinkPort();

    CInstInit6573(uint16_t index, std::unique_ptr<CInstConfigBase> config, SInstInitHooks hooks);
    ~CInstInit6573() override;

    uint16_t GetIndex() const { return m_uiIndex; }
    EState GetState() const { return m_eState; }
    bool IsDone() const { return m_fDone; }
    // Lost (no answer for kLostAfterSilences silences): the layer keeps looking for the analyzer
    // and the analyzer is started again when it answers.
    bool IsLost() const { return m_fLost; }
    // Another program holds the analyzer: the layer tries again until it lets the analyzer go.
    bool IsHeldElsewhere() const { return m_fHeld; }
    // What the progress window says of the other program ("" until one held the analyzer).
    const CStr& HeldText() const { return m_HeldText; }
    // The start was given up while another program held the analyzer: the analyzer is there and
    // answered, so it stays configured.
    bool GaveUpWhileHeld() const { return m_fGaveUpHeld; }
    CInstConfigBase& Config() { return *m_pConfig; }
    CInstrument* GetInstrument() const { return m_pInstrument.get(); }
    CInstInitInit6573* GetInitSequence() const { return m_pInitSeq.get(); }
    CCommPhysical* GetPhysical() const { return m_pPhysical.get(); }
    // Whether the analyzer answers: its connection is made and the data link is through its
    // initialisation. A simulated analyzer always answers.
    bool IsLinkUp() const;
    // For the analyzer's commands: true when it answers; otherwise a note says that it does not
    // and the command should not go on.
    bool CheckLinkUp();

    // CCommInstInitBase
    std::string GetInstName() const override;
    void OnStartupDone(bool ok) override;
    void Abort() override;
    bool OnNoResponse(unsigned long count) override;
    void ShowMessage(unsigned id) override;
    void SetProgressStatus(unsigned id) override;
    void SetProgressVersions(const std::string& boot, const std::string& app) override;
    bool AskYesNo(unsigned id) override;
    SCalibrationMerge MergeCalibration(const CComInitTypes::SCalibration& received);

    // The init sequence's end.
    void OnInitDone(bool ok, const CComManualTypes::SFullHardwareState& full,
                    const CComOperTypes::SOperationState& oper);

    // CCommPhysicalTCPNotify
    void OnConnected(CCommPhysicalTCP* layer) override;
    void OnAnalyzerHeld(CCommPhysicalTCP* layer, const std::string& holder) override;
    void OnConnectFailed(CCommPhysicalTCP* layer, int reason) override;

    void TimeExpired() override;

private:
    struct LimitTimer : CTimeOneShotEvH {
        CInstInit6573* self = nullptr;
        void TimeExpired() override {
            if (!self->m_fDone && self->m_eState != eEnding) self->Abort();
        }
    };
    // Told when the layer has made the connection again after losing it. The controller starts
    // its data link afresh with every client, so this end starts afresh too: sequence numbers,
    // queued packets and the requests waiting on the channels of the old connection go. An
    // analyzer that was lost meanwhile is started again on the new connection.
    struct ReconnectWatch : CCommPhysicalTCPNotify {
        CInstInit6573* self = nullptr;
        void OnConnected(CCommPhysicalTCP* layer) override;
        void OnAnalyzerHeld(CCommPhysicalTCP* layer, const std::string& holder) override;
    };
    // The analyzer turned this program away: what was built on the connection goes, the user is
    // told who holds it, and the start waits (without its time limit) for the next connection.
    void OnHeld(const std::string& holder);
    // Closes the layer's connection and stops its retries: nothing of the analyzer stays held.
    void ReleaseLayer();
    void StartLink();
    // The start-up exchange and the init sequence on the layer's (new) connection.
    void StartOnConnection(CCommPhysicalTCP* layer);
    // A lost analyzer answers again: what was built on the old connection goes and the analyzer
    // is started again, as at the program's start.
    void Relink(CCommPhysicalTCP* layer);
    void DropLinkObjects();

    uint16_t m_uiIndex;
    std::unique_ptr<CInstConfigBase> m_pConfig;
    SInstInitHooks m_Hooks;
    EState m_eState = eRunning;
    bool m_fDone = false;
    bool m_fLost = false;
    // Started again after a loss (until it is up again, or given up).
    bool m_fRelinking = false;
    bool m_fHeld = false;
    bool m_fGaveUpHeld = false;
    CStr m_HeldText;
    CTimeOneShot m_Timer;
    LimitTimer m_LimitHandler;
    CTimeOneShot m_LimitTimer;
    ReconnectWatch m_Reconnect;  // outlives the layer that calls it
    std::unique_ptr<CCommPhysical> m_pPhysical;
    std::unique_ptr<CCommDataLink> m_pLink;
    std::unique_ptr<CInstInitStartup> m_pStartup;
    std::unique_ptr<CInstInitInit6573> m_pInitSeq;
    std::unique_ptr<CInstrument> m_pInstrument;
};

// Starts the configured analyzers one after another, at most kMaxUnits.
class CAnalyzerStarter {
public:
    static constexpr uint16_t kMaxUnits = 4;
    using ConfigFactory = std::function<std::unique_ptr<CInstConfigBase>(uint16_t index)>;

    CAnalyzerStarter(ConfigFactory factory, SInstInitHooks hooks);
    ~CAnalyzerStarter();
    CAnalyzerStarter(const CAnalyzerStarter&) = delete;
    CAnalyzerStarter& operator=(const CAnalyzerStarter&) = delete;

    void Start(uint16_t units);
    // Starts unit `index`, an analyzer added while the program runs, and counts up to it; while
    // another unit is being started it follows that one.
    void StartAdded(uint16_t index);
    bool IsStarting() const { return m_pCurrent != nullptr; }
    const std::vector<std::unique_ptr<CInstInit6573>>& Running() const { return m_Running; }
    // Index of the analyzer being started (0 when none).
    uint16_t CurrentIndex() const;
    CInstInit6573* Current() const { return m_pCurrent.get(); }

private:
    void StartAnalyzer(uint16_t index);
    void Next(CInstInit6573& init, bool up);

    ConfigFactory m_Factory;
    SInstInitHooks m_Hooks;
    uint16_t m_uiUnits = 0;
    std::unique_ptr<CInstInit6573> m_pCurrent;
    std::vector<std::unique_ptr<CInstInit6573>> m_Running;
    std::unique_ptr<CInstInit6573> m_pEnded;  // kept until the next start, outside its own calls
};
