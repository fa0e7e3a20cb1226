// The status display of one analyzer: port 0 of the analysis status view, fed by the analyzer's
// operation-state distributor.
#pragma once

#include <functional>

#include <QPointer>

#include "desktop/control/views/gas_ads_status_view.h"
#include "desktop/instrument/status_sinks.h"

class QObject;

class CStatusView : public CGasAdsStatusView, public CStatusSnk {
public:
    // Connects at once, so the display shows the analyzer's current picture from the start.
    CStatusView(CStatusSource* source, QWidget* parent, QColor text, QColor background);
    ~CStatusView() override;

    void OnSampleInfo(const CStr& name, const CStr& description, uint8_t relHidden) override;
    void OnStage(uint32_t stage, uint32_t second, uint16_t percent) override;
    void OnPointCount(bool shown, uint16_t point, uint16_t total) override;
    void OnPressure(bool shown, double value) override;
    void OnRelativePressure(bool shown, double value) override;
    void OnQuantityAdsorbed(bool shown, double value) override;
    void OnPo(bool shown, double value) override;
    void OnElapsedTime(bool shown, uint16_t minutes) override;
    void OnStatusText(const CStr& text) override;
    // An operation begun at the analyzer's front panel is named in the title row, and in the step
    // cell while it is in no analysis stage (a diagnostic, a Po, a calibration); its message row
    // says it runs there, or that its operator prompt waits (an analysis keeps its status).
    void OnPanelOperation(uint32_t operation, uint16_t prompt) override;
    // A module that does not answer is said in the step cell and the message row, whatever runs.
    void OnModuleAnswers(bool answers) override;

    // What brings an analyzer's standing operator prompt back into view in the desktop (its
    // prompt window, closed by the operator while the prompt still stands), given by its owner;
    // an empty function removes the owner's. While a prompt stands, a click on any status view of
    // that analyzer calls it.
    static void SetPromptOpener(CStatusSource* source, const void* owner,
                                std::function<void()> open);
    // The click's work: false, and nothing done, unless a prompt stands and can be opened here.
    bool OpenPrompt();

    static constexpr unsigned kMsgPanelRunning = 30151;
    static constexpr unsigned kMsgPanelPrompt = 30152;
    static constexpr unsigned kMsgPanelPromptHere = 30153;
    static constexpr unsigned kMsgNotResponding = 30160;
    static constexpr unsigned kMsgModuleSilent = 30161;

    // The display phase of a controller stage: 1, 2 and 3 show as phases 1, 2 and 5.
    static int32_t PhaseOfStage(uint32_t stage);

private:
    void ShowTitle();
    void ShowMessage();
    void ShowStep();
    bool CanOpenPrompt() const;

    uint8_t m_uRelHidden = 0;
    CStr m_SampleName;
    CStr m_StatusText;
    uint32_t m_uPanelOperation = 0;
    bool m_fPanelPrompt = false;
    bool m_fModuleSilent = false;
    uint32_t m_uStage = 0;
    uint16_t m_uPercent = 0;
    bool m_fStageError = false;
    QPointer<QObject> m_pClicks;  // the window's click filter
};
