// Functions that follow one pattern: a form shows what will happen (confirm), button 0 starts an
// operation on the instrument, a view follows it while it runs (monitor), and button 3 cancels it
// after a confirmation. The concrete functions (the degas units' types) describe themselves with
// a CWizConfMonType; the wizard here runs any of them through four phases instead of a
// transition table, and keeps its phase in the instrument's settings file so that an operation
// still running on the instrument is picked up again when the program starts anew.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/control/instrument_controller.h"
#include "desktop/control/wizard.h"
#include "desktop/core/str.h"
#include "desktop/instrument/scr_comm_transport.h"
#include "desktop/records/data_container.h"

class CInstConfigBase;
class CInstLog;
class CWizConfMonWizard;
class CWizConfMon;

namespace NWizConfMon {
// Resource texts of the buttons and of the cancel confirmation.
constexpr unsigned kTextStart = 2030;
constexpr unsigned kTextClose = 2027;
constexpr unsigned kTextFailedClose = 2032;
constexpr unsigned kTextCancelTitle = 2283;
// The confirmation dialog's template and the field that shows the question.
constexpr unsigned kCancelDialogTemplate = 1145;
constexpr unsigned kCancelQuestionField = 100;
}  // namespace NWizConfMon

// The two-step confirmation of a cancel: the first press of the owner's button 3 opens a
// modeless dialog; its OK confirms and presses button 3 again, which then passes (and logs the
// cancel). The flag stays set for the object's lifetime.
class CCalibConfirmCancel {
public:
    // Shows or closes the dialog in the program (none: only this model).
    struct SDialogHooks {
        std::function<void(CCalibConfirmCancel&, void* parentWindow)> open;
        std::function<void(CCalibConfirmCancel&)> close;
    };

    // `owner`: the wizard whose button 3 the dialog's OK presses again. `log` may be null. An
    // empty `title` takes text 2283.
    CCalibConfirmCancel(CWizzardState* owner, void* parentWindow, CInstLog* log, CStr logText,
                        CStr question, CStr title, SDialogHooks hooks = {});
    ~CCalibConfirmCancel();
    CCalibConfirmCancel(const CCalibConfirmCancel&) = delete;
    CCalibConfirmCancel& operator=(const CCalibConfirmCancel&) = delete;

    // True when the cancel may go ahead.
    bool ConfirmCancel();
    // The dialog's buttons.
    void OnOK();
    void OnCancel();

    // The window the dialog opens over from now on (the function's window can be closed and
    // opened again while it runs).
    void SetParentWindow(void* parentWindow) { m_pParent = parentWindow; }
    bool IsConfirmed() const { return m_fConfirmed; }
    bool IsDialogOpen() const { return m_fDialogOpen; }
    const CStr& GetTitle() const { return m_Title; }
    const CStr& GetQuestion() const { return m_Question; }
    const CStr& GetLogText() const { return m_LogText; }

private:
    void CloseDialog();

    CWizzardState* m_pOwner;
    void* m_pParent;
    bool m_fConfirmed = false;
    CInstLog* m_pLog;
    CStr m_LogText, m_Question, m_Title;
    SDialogHooks m_Hooks;
    bool m_fDialogOpen = false;
};

// The operation a function runs on the instrument.
class CWizConfMonOp {
public:
    explicit CWizConfMonOp(CWizConfMonWizard* wizard) : m_pWizard(wizard) {}
    virtual ~CWizConfMonOp() = default;
    CWizConfMonOp(const CWizConfMonOp&) = delete;
    CWizConfMonOp& operator=(const CWizConfMonOp&) = delete;

    virtual bool IsRunning() const = 0;
    virtual bool Start() = 0;
    virtual void Attach() = 0;
    virtual void Abort() = 0;
    virtual void Answer(int32_t answer) = 0;
    virtual void Detach() = 0;

protected:
    CWizConfMonWizard* m_pWizard;
};

// The script channel as the operations use it. Its listeners are the channel's own state
// observers (CScrStateNotify of the instrument library).
class IScriptChannel {
public:
    static constexpr uint8_t kRequestAbort = 9;
    static constexpr uint8_t kRequestAnswer = 10;
    static constexpr size_t kScriptSize = 2048;
    static constexpr int32_t kStateEnded = 0;
    static constexpr int32_t kStateQuestion3 = 3;
    static constexpr int32_t kStateQuestion4 = 4;

    virtual ~IScriptChannel() = default;
    virtual bool IsScriptRunning() const = 0;
    // Sends the execute request with the script's byte code.
    virtual bool Execute(const std::vector<uint8_t>& script) = 0;
    // A request without data (9 abort, 10 answer).
    virtual bool Request(uint8_t id) = 0;
    virtual void AddStateListener(CScrStateNotify* listener) = 0;
    virtual void RemoveStateListener(CScrStateNotify* listener) = 0;
};

// The script channel of the analyzer as the wizard uses it: the transport's execute, cancel (9)
// and done (10) requests, and its state observers.
class CScriptTransportChannel : public IScriptChannel {
public:
    explicit CScriptTransportChannel(CScrCommTransport& transport) : m_rTransport(transport) {}
    bool IsScriptRunning() const override { return m_rTransport.IsRunning(); }
    bool Execute(const std::vector<uint8_t>& script) override;
    // Other requests than 9 and 10 are not the wizard's: refused.
    bool Request(uint8_t id) override;
    void AddStateListener(CScrStateNotify* listener) override;
    void RemoveStateListener(CScrStateNotify* listener) override;

private:
    CScrCommTransport& m_rTransport;
};

namespace NWizConfMon {

// An operation that does nothing: the function ends after its confirmation.
class CWizOpConfirmOnly : public CWizConfMonOp {
public:
    using CWizConfMonOp::CWizConfMonOp;
    bool IsRunning() const override { return false; }
    bool Start() override { return true; }
    void Attach() override {}
    void Abort() override {}
    void Answer(int32_t) override {}
    void Detach() override {}
};

// An operation that runs an instrument script and follows the script channel's state.
class CWizOpScriptCal : public CWizConfMonOp, public CScrStateNotify {
public:
    CWizOpScriptCal(CWizConfMonWizard* wizard, IScriptChannel* channel)
        : CWizConfMonOp(wizard), m_pChannel(channel) {}
    ~CWizOpScriptCal() override;

    bool IsRunning() const override;
    bool Start() override;
    void Attach() override;
    void Abort() override;
    // The argument is not used: the script's question is answered by the request alone.
    void Answer(int32_t answer) override;
    void Detach() override;
    void OnScriptState(uint8_t state) override;
    bool IsAttached() const { return m_fAttached; }

protected:
    // Writes the script's byte code into the buffer (2,048 bytes); false sends nothing.
    virtual bool FillScript(std::vector<uint8_t>& script) = 0;

    IScriptChannel* m_pChannel;
    bool m_fAttached = false;
};

}  // namespace NWizConfMon

// The script-running operation of a type: the type writes the script.
template <typename TType>
class TWizConfMonOp : public NWizConfMon::CWizOpScriptCal {
public:
    TWizConfMonOp(CWizConfMonWizard* wizard, IScriptChannel* channel, TType* type)
        : CWizOpScriptCal(wizard, channel), m_pType(type) {}

protected:
    bool FillScript(std::vector<uint8_t>& script) override { return m_pType->FillScript(script); }

private:
    TType* m_pType;
};

// The settings a type is made with.
struct SWizConfMonSettings {
    uint16_t subsetId = 0;  // the wizard's saved record
    CInstrumentControllerDescriptor descriptor{0, 0, "", 0, 0, 0};
    uint32_t formTemplate = 0;  // the confirm view's form
};

// The confirm view: the type's form over the type's record.
class CWizConfMonConfirmView : public CWizzardContent {
public:
    CWizConfMonConfirmView(uint32_t formTemplate, CDataContainer* record)
        : m_uTemplate(formTemplate), m_pRecord(record) {}
    uint32_t GetTemplate() const { return m_uTemplate; }
    CDataContainer* GetRecord() const { return m_pRecord; }

private:
    uint32_t m_uTemplate;
    CDataContainer* m_pRecord;
};

// The description of one function: its form, views, texts, checks and reactions. Its own data is
// stored behind the wizard's phase in the saved record.
class CWizConfMonType : public CDataContainer {
public:
    CWizConfMonType(const SWizConfMonSettings& settings, CInstConfigBase* config, CInstLog* log);
    ~CWizConfMonType() override;

    virtual std::unique_ptr<CWizConfMonOp> CreateOp(CWizConfMonWizard* wizard) = 0;
    // Whether the function may be started now.
    virtual bool IsAvailable() const = 0;
    virtual CStr GetCancelLogText() const = 0;
    virtual CStr GetCancelQuestion() const { return {}; }
    virtual CStr GetCancelTitle() const { return {}; }
    virtual bool NeedsMonitoring() { return true; }
    // Before the operation starts; a function without monitoring does its work here. False
    // keeps the confirmation open.
    virtual bool Prepare() { return true; }
    virtual void MarkBusy();
    virtual void ClearBusy();
    virtual bool ConfirmAbort() { return true; }
    virtual bool CanStart() { return true; }
    virtual void OnAborted() {}
    // True when a running operation may be cancelled now (the confirmation is asked first when
    // the type logs its cancels).
    virtual bool ConfirmCancel(CWizzardState* wizard, void* parentWindow);
    virtual void OnScriptState3() {}
    virtual void OnScriptState4() {}
    virtual void OnFailed() {}
    virtual bool Succeeded() { return true; }
    virtual void OnFinished() {}
    virtual std::unique_ptr<CWizzardContent> CreateConfirmView();
    virtual std::unique_ptr<CWizzardContent> CreateMonitorView() = 0;
    // In average character widths and line heights of the dialog font.
    virtual int GetPreferredWidth() const { return 65; }
    virtual int GetPreferredHeight() const { return 22; }

    // A type without data of its own: the version byte alone.
    void SetDefaults() override {}
    uint32_t GetDataSize() const override { return 1; }
    uint16_t ReadData(CInStream&) override { return 1; }
    uint16_t WriteData(COutStream&) const override { return 1; }

    const SWizConfMonSettings& GetSettings() const { return m_Settings; }
    CInstConfigBase* GetConfig() const { return m_pConfig; }
    CInstLog* GetLog() const { return m_pLog; }
    CCalibConfirmCancel* GetCancelConfirmation() const { return m_pConfirmCancel.get(); }
    void DeleteCancelConfirmation() { m_pConfirmCancel.reset(); }
    // How the program shows the cancel confirmation's dialog.
    CCalibConfirmCancel::SDialogHooks m_CancelDialog;

protected:
    SWizConfMonSettings m_Settings;
    CInstConfigBase* m_pConfig;
    CInstLog* m_pLog;
    std::unique_ptr<CCalibConfirmCancel> m_pConfirmCancel;
    bool m_fBusy = false;
};

class CWizConfMonWizard : public CWizzardHandler {
public:
    enum EPhase : int32_t {
        ePhaseIdle = 0,
        ePhaseConfirm = 1,
        ePhaseRunning = 2,
        ePhaseFailed = 3
    };
    static constexpr uint8_t kVersion = 1;

    CWizConfMonWizard(CWizConfMon* controller, CInstConfigBase* config,
                      std::shared_ptr<CWizConfMonType> type);
    ~CWizConfMonWizard() override;

    void Enter() override;
    void Leave() override;
    void OnButton0() override;
    void OnButton3() override;
    CWizzardContent* CreateView() override;
    void SaveState() override;

    // A report of the script channel's state (through the operation).
    void OnScriptState(int32_t state);

    int32_t GetPhase() const { return m_iPhase; }
    bool IsResumed() const { return m_fResumed; }
    CWizConfMonType& GetType() const { return *m_pType; }
    CWizConfMonOp* GetOp() const { return m_pOp.get(); }
    CWizConfMon* GetController() const { return m_pController; }
    // The window the cancel confirmation opens over (the wizard view's window in the program).
    void* m_pViewWindow = nullptr;

    // The saved record: version byte, phase (u32), the type's record.
    std::vector<uint8_t> WriteRecord() const;
    bool SaveFailed() const { return m_fSaveFailed; }

private:
    friend class CWizConfMon;
    void ReadSaved();
    // The window shows the resumed run: refresh, save, attach.
    void ShowResumed();

    CWizConfMon* m_pController;
    std::shared_ptr<CWizConfMonType> m_pType;
    std::unique_ptr<CWizConfMonOp> m_pOp;
    int32_t m_iPhase = ePhaseIdle;
    bool m_fResumed = false;
    bool m_fHoldsRunOnce = false;
    std::string m_SettingsFile;
    bool m_fSavingSuppressed = true;
    bool m_fSaveFailed = false;
    bool m_fSaveErrorShown = false;
    int32_t m_iViewPhase = -1;
    std::unique_ptr<CWizzardContent> m_pView;
};

// The controller of one confirm-and-monitor function.
class CWizConfMon : public CInstrumentControllerBase {
public:
    // Makes the window with its preferred client size (character widths, line heights).
    using FrameFactory =
        std::function<std::unique_ptr<CInstrumentSystemFrame>(int widthChars, int heightLines)>;

    CWizConfMon(CInstConfigBase* config, std::shared_ptr<CWizConfMonType> type,
                FrameFactory frames = {});

    std::unique_ptr<CInstrumentSystemFrame> CreateFrame() override;
    bool UpdateMenuItem() override;
    CWizConfMonWizard* Wizard() const { return static_cast<CWizConfMonWizard*>(GetWizard()); }
    // The preferred client size of the window (a 0 from the type takes 65 by 22).
    int PreferredWidth() const;
    int PreferredHeight() const;

private:
    std::shared_ptr<CWizConfMonType> m_pType;
    FrameFactory m_Frames;
};
