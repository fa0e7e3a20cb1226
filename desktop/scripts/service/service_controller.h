// The controllers of an instrument's scripted service functions (service test, degas service
// test, user diagnostics, scheduled diagnostics): each owns one wizard, opens the script window
// when its menu command is chosen, and reopens it at start-up when its wizard was interrupted in a
// run.
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>

#include "desktop/control/frames/wizard_frame.h"
#include "desktop/control/instrument_controller.h"
#include "desktop/instrument/sched_start_dlg.h"
#include "desktop/scripts/service/service_wizard.h"

class CInstrumentSystemBase;
class CScrWndStatus;
class CScrWindowFrame;
class CWizardHeader;
class IInstrumentHost;

// Makes the schematic of the manual-control page: given the configuration and the page, answers
// the view's widget (owned by the page) or none.
using ServiceManualViewFactory = std::function<QWidget*(CInstConfigBase* config, QWidget* page)>;

class CServiceTestController : public CInstrumentControllerBase {
public:
    static constexpr int32_t kScheduleCommandOffset = 20;

    // `descriptor` replaces the mode's default when given.
    CServiceTestController(CInstrumentSystemBase& system, SServiceContext context,
                           ServiceManualViewFactory manualViews, int32_t mode,
                           const CInstrumentControllerDescriptor* descriptor = nullptr);
    ~CServiceTestController() override;

    // The default descriptor of a mode (any mode other than 0, 2 and 3 takes that of mode 1).
    static CInstrumentControllerDescriptor DefaultDescriptor(int32_t mode);

    std::unique_ptr<CInstrumentSystemFrame> CreateFrame() override;
    bool UpdateMenuItem() override;
    // The command whose state UpdateMenuItem decides (mode 3: the schedule's command).
    int32_t GetMenuCommandId() const;
    void SetSelectedControl(int32_t control) {
        if (control >= 0) m_iSelectedControl = control;
    }
    int32_t GetSelectedControl() const { return m_iSelectedControl; }

    CServiceTestWizard* GetServiceWizard() const {
        return static_cast<CServiceTestWizard*>(GetWizard());
    }
    int32_t GetMode() const { return m_iMode; }
    bool TemplatesPresent() const { return m_fTemplates; }
    const SServiceContext& Context() const { return m_Ctx; }
    const ServiceManualViewFactory& ManualViews() const { return m_ManualViews; }
    CScrWindowFrame* GetScriptFrame() const;

private:
    CInstrumentSystemBase& m_rSystem;
    SServiceContext m_Ctx;
    ServiceManualViewFactory m_ManualViews;
    int32_t m_iSelectedControl = 0;
    int32_t m_iMode;
    bool m_fTemplates = false;
};

// The script window: header, the page of the current state (or the instrument log, or the
// schematic), the wizard's buttons and the script status strip.
class CScrWindowFrame : public CWizardFrameBase {
public:
    enum EPage : int32_t { kPageWizard = 0, kPageLog = 1, kPageManual = 2 };
    static constexpr unsigned kNameWizard = 2171, kNameLog = 2172, kNameManual = 2173;
    static constexpr int kClientWidth = 800, kClientHeight = 565;

    CScrWindowFrame(CServiceTestController& controller, CScrCommTransport* channel);
    ~CScrWindowFrame() override;

    QWidget* CreateHeader(QWidget* parent) override;
    CWizardPage* CreateHeaderView(int32_t key, QWidget* parent) override;
    CWizardPage* CreateStatePage(QWidget* parent) override;
    QWidget* CreateStatusView(QWidget* parent) override;
    // Page 0 shows buttons 0-3, pages 1 and 2 hide buttons 0 and 1.
    CWizardPage* CreatePage(int32_t page, QWidget* parent);
    int GetClientWidth() const { return kClientWidth; }
    int GetClientHeight() const { return kClientHeight; }

    CScrWndStatus& Status() { return *m_pStatus; }
    CWizardHeader* ScriptHeader() const { return m_pScriptHeader; }

private:
    CServiceTestController& m_rController;
    std::unique_ptr<CScrWndStatus> m_pStatus;
    CWizardHeader* m_pScriptHeader = nullptr;
};

// Makes the controller of a mode for an instrument system and hands it to the system's list of
// controllers (which owns it). The mode-3 controller also becomes the system's starter of
// scheduled runs. Answers the controller (owned by the system).
CServiceTestController* CreateServiceTestController(CInstrumentSystemBase& system,
                                                    SServiceContext context,
                                                    ServiceManualViewFactory manualViews,
                                                    int32_t mode);
// Binds the controller's menu command and its update to the program's menus.
void BindServiceTestController(IInstrumentHost& host, CServiceTestController& controller);

// The starter of scheduled runs: makes the run's files from the entry's templates in the
// schedule's folder, hands them to the scheduled-diagnostics wizard and opens its window.
class CSchedDiagStarter : public ISchedDiagRunner {
public:
    explicit CSchedDiagStarter(CServiceTestController& controller) : m_rController(controller) {}
    void StartScheduledRun(CInstrumentSystemBase& system, CScrScheduleDiagnosticData& schedule,
                           int entry) override;

private:
    CServiceTestController& m_rController;
};
