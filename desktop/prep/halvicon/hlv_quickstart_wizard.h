// The port-table functions of a vacuum degas unit on the confirm-and-monitor framework: one row
// per port. Degas takes a sample or degas-conditions file per port and starts the runs. The
// quick-start setup's row button opens the port's quick-start conditions in their editor window;
// a working copy of each port's conditions, taken when the page is built or last accepted, is
// what leaving without accepting goes back to.
#pragma once

#include <QPointer>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "desktop/control/confirm_monitor.h"
#include "desktop/control/frames/wizard_frame.h"
#include "desktop/records/file_spec.h"
#include "desktop/ui/container.h"

class CDegasCond;
class CDegasSystem941;
class CInstConfig941;
class QLineEdit;
class QPushButton;
namespace NHLV {
class CQuickStartData;
}

// The base of the unit's port-table functions: the framework's confirm-only flow, with Start as
// `Execute` and Close as `QueryClose`.
class CWizTypeSelect : public CWizConfMonType {
public:
    static constexpr int kPorts = 6;
    static constexpr int kTextLimit = 51;

    // The page: per port a label, the port's text and its button (and a second one).
    class CView : public CWizardPage {
    public:
        CView(CWizTypeSelect& type, QWidget* parent);
        ~CView() override;
        // The row's text, shown as the type shortens it for the field (the whole text is the
        // field's tool tip); the labels and buttons follow `enabled` (the text field does not).
        void SetPortText(int port, const CStr& text, bool enabled);
        QLineEdit* Text(int port) const { return m_Texts.at(static_cast<size_t>(port)); }
        QPushButton* Button(int port) const { return m_Buttons.at(static_cast<size_t>(port)); }
        QPushButton* SecondButton(int port) const { return m_Second.at(static_cast<size_t>(port)); }

    private:
        CWizTypeSelect& m_rType;
        std::array<QWidget*, kPorts> m_Labels{};
        std::array<QLineEdit*, kPorts> m_Texts{};
        std::array<QPushButton*, kPorts> m_Buttons{};
        std::array<QPushButton*, kPorts> m_Second{};
    };

    CWizTypeSelect(const SWizConfMonSettings& settings, CInstConfigBase* config, CInstLog* log,
                   bool hasClearButtons);

    std::unique_ptr<CWizConfMonOp> CreateOp(CWizConfMonWizard* wizard) override;
    bool NeedsMonitoring() override { return false; }
    CStr GetCancelLogText() const override { return {}; }
    std::unique_ptr<CWizzardContent> CreateMonitorView() override { return nullptr; }
    // Entering and leaving the function.
    void MarkBusy() override;
    void ClearBusy() override;
    bool Prepare() override { return Execute(); }
    bool ConfirmAbort() override { return QueryClose(nullptr); }

    virtual void RefreshPorts() = 0;
    virtual void OnRowButton(int port) = 0;
    virtual void OnRowSecondButton(int port) { (void)port; }
    virtual bool Execute() = 0;
    virtual bool QueryClose(void* window) = 0;
    virtual void OnBegin() {}
    virtual void OnEnd() {}
    // Puts the buttons as the function wants them (the framework sets its own as it opens).
    virtual void ApplyButtons() {}
    // How a row's whole text is shown in its field of kTextLimit characters; the text itself is
    // kept whole in `portTexts`.
    virtual CStr ShownText(int port, const CStr& text) const;

    bool HasClearButtons() const { return m_fClearButtons; }
    bool IsInactive() const { return m_fInactive; }
    CView* View() const { return m_pView.data(); }
    void SetView(CView* view) { m_pView = view; }
    CWizConfMonWizard* Wizard() const { return m_pWizard; }
    std::array<CStr, kPorts> portTexts;

protected:
    void SetPortText(int port, const CStr& text, bool enabled);
    void EnableButton(int n, bool on);

    CWizConfMonWizard* m_pWizard = nullptr;
    QPointer<CView> m_pView;
    bool m_fClearButtons;
    bool m_fInactive = true;
};

// The quick-start setup: the row button edits the port's conditions in their editor window.
class CWizTypeQuickStart : public CWizTypeSelect, public CContainer::CObserver {
public:
    static constexpr unsigned kMsgCaption = 8551;
    static constexpr unsigned kTextAccept = 2034;
    static constexpr unsigned kTextClose = 2028;
    // Whether the saved edits stay (Yes), go back (No) or the function stays open (Cancel).
    static constexpr unsigned kMsgKeepEdits = 8621;
    static SWizConfMonSettings Settings();

    CWizTypeQuickStart(NHLV::CQuickStartData& quickStart, CInstConfig941& config, CInstLog* log);
    ~CWizTypeQuickStart() override;

    bool IsAvailable() const override { return true; }
    bool CanStart() override { return true; }
    int GetPreferredWidth() const override { return 90; }
    int GetPreferredHeight() const override { return 22; }

    void RefreshPorts() override;
    void OnRowButton(int port) override;
    bool Execute() override;
    bool QueryClose(void* window) override;
    void ApplyButtons() override;

    void OnContainerSaved(CContainer*) override { m_fSavedInEditor = true; }
    void OnContainerClosing(CContainer* container) override;

    CContainer* Editor() const { return m_pEditor; }
    bool HasWorkingCopy(int port) const {
        return m_WorkingCopies.at(static_cast<size_t>(port)) != nullptr;
    }
    const CDegasCond* WorkingCopy(int port) const {
        return m_WorkingCopies.at(static_cast<size_t>(port)).get();
    }
    // The name of port's working copy: "QSTEMP%d.DEG" beside the unit's status file, the first
    // of 100 x port to 100 x port + 99 that does not exist; empty when every one exists.
    std::string WorkingCopyName(int port) const;

private:
    NHLV::CQuickStartData& m_rQuickStart;
    const CInstConfig941& m_rConfig;
    std::array<std::shared_ptr<CDegasCond>, kPorts> m_WorkingCopies;
    CContainer* m_pEditor = nullptr;
    bool m_fSavedInEditor = false;
    bool m_fAcceptWanted = false;
};

// Starts degas runs: a sample or degas-conditions file chosen for each port that should run. A
// running port shows its sample and cannot be chosen. Every file is checked as it is chosen and
// again at Start: a sample that is being degassed or has been analysed is refused, and so is a
// sample chosen for two ports, so a sample's state and log are never overwritten by a second
// run. A degas-conditions file only supplies conditions: it may serve several ports.
class CWizTypeDegas : public CWizTypeSelect {
public:
    static constexpr unsigned kMsgCaption = 8540;
    static constexpr unsigned kMsgTooManyFiles = 2606;
    static constexpr unsigned kMsgSameFile = 8419;
    static constexpr unsigned kMsgCannotOpen = 8420;
    static constexpr unsigned kMsgSampleState = 8421;
    static constexpr unsigned kMsgPortTaken = 8422;
    static SWizConfMonSettings Settings();
    // The file selector of a row's button (several files from the first row's): the chosen
    // paths, empty when cancelled. Tests replace it.
    using Selector = std::function<QStringList(QWidget* owner, bool several)>;
    static Selector& FileSelector();

    CWizTypeDegas(CDegasSystem941& degas, CInstConfig941& config, CInstLog* log);

    // The menu command: a free port and none of the unit's run functions open.
    bool IsAvailable() const override;
    int GetPreferredWidth() const override { return 115; }
    int GetPreferredHeight() const override { return 22; }

    // Every free row is offered empty; a running port shows its sample, disabled.
    void RefreshPorts() override;
    void OnRowButton(int port) override;
    void OnRowSecondButton(int port) override;
    // Start: every chosen file is checked again and the runs start only when all pass.
    bool Execute() override;
    bool QueryClose(void*) override { return true; }
    // The unit's other run functions wait while this one is open.
    void OnBegin() override;
    void OnEnd() override;
    void ApplyButtons() override;
    // A chosen file's path is shortened in its middle, so that its file name stays in sight.
    CStr ShownText(int port, const CStr& text) const override;

    // Files chosen from a row's button go to the free ports from that row on, in order; none is
    // taken when one fails its checks. False when nothing was taken.
    bool ChooseFiles(int port, const QStringList& files);
    const CFileSpec& Chosen(int port) const;

private:
    bool AnyChosen() const;
    CDegasSystem941& m_rDegas;
    const CInstConfig941& m_rConfig;
    std::array<CFileSpec, kPorts> m_Chosen;
    bool m_fHoldsBusy = false;
};

// The window of a port-table function.
class CPortTableWizardFrame : public CWizardFrameBase {
public:
    CPortTableWizardFrame(CWizConfMon& controller, CWizTypeSelect& type,
                          const QString& captionName);
    QWidget* CreateHeader(QWidget* parent) override;
    CWizardPage* CreateStatePage(QWidget* parent) override;
    void OnWizardChanged() override;

private:
    CWizConfMon& m_Controller;
    CWizTypeSelect& m_Type;
    QString m_CaptionName;
};

// The window of the quick-start setup.
class CQuickStartWizardFrame : public CPortTableWizardFrame {
public:
    CQuickStartWizardFrame(CWizConfMon& controller, CWizTypeSelect& type)
        : CPortTableWizardFrame(controller, type, QStringLiteral("HalviconQuickStartCaption")) {}
};

// The window of the degas function.
class CDegasWizardFrame : public CPortTableWizardFrame {
public:
    CDegasWizardFrame(CWizConfMon& controller, CWizTypeSelect& type)
        : CPortTableWizardFrame(controller, type, QStringLiteral("HalviconDegasCaption")) {}
};
