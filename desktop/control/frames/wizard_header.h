// The header of the analysis frame: besides the view choices, a button per sample port (opens the
// port's sample file), a live-graph button (the graph's settings) and three action buttons (skip,
// suspend, resume) that open the action prompt. The analysis state binds its actions to it.
#pragma once

#include <QImage>

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/control/analysis_prompt.h"
#include "desktop/control/frames/wizard_frame.h"

class CInstLog;
class CLiveGraphBase;
class QPushButton;
class QCheckBox;
class CWizardHeader;

// The modeless prompt of an action: the analyst confirms it and, where the action applies per
// port, ticks the ports (template 1261: boxes 100 to 105; else template 1132: the text, 2017).
class CAnalysisStatePromptDialog : public QDialog {
public:
    static constexpr int kText = 2017;
    static constexpr int kFirstBox = 100;
    // Messages written to the logs by kind (cancel, suspend, resume, skip).
    static constexpr unsigned kLogCancel = 2635, kLogSuspend = 2525, kLogResume = 2527,
                              kLogSkip = 2523;

    CAnalysisStatePromptDialog(QWidget* parent, const CStr& text, int32_t kind,
                               CAnalysisStateInterface* iface, CGasAnalysisSamplesData& samples,
                               CInstLog* log);

    CAnalysisStatePromptBase& Model() { return m_Model; }
    QCheckBox* Box(int n) const { return m_aBoxes.at(static_cast<size_t>(n)); }
    QPushButton* OkButton() const { return m_pOk; }
    // The OK: the ticked ports, the action, the log lines; the prompt closes. A prompt whose
    // analysis has let go of the header does nothing but close.
    void OnOK();
    // The analysis the prompt acts on has gone: the prompt forgets it and closes.
    void Detach();
    bool IsDetached() const { return m_fDetached; }
    // The lines the last OK logged.
    const std::vector<CStr>& Logged() const { return m_Logged; }

private:
    CAnalysisStatePromptBase m_Model;
    CGasAnalysisSamplesData& m_rSamples;
    CInstLog* m_pLog;
    int32_t m_iKind;
    std::array<QCheckBox*, CAnalysisStatePromptBase::kMaxBoxes> m_aBoxes{};
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    std::vector<CStr> m_Logged;
    bool m_fDetached = false;
};

class CWizardHeader : public CWizardHeaderViewBase {
public:
    enum EControl : int {
        kSkip = 500,
        kSuspend = 501,
        kResume = 502,
        kSpacer = 503,
        kFirstPort = 520,
        kGraphSpacer = 550,
        kLiveGraph = 551,
    };
    // Messages of the prompts and texts of the buttons.
    static constexpr unsigned kMsgCancel = 2178, kMsgSkip = 2179, kMsgSuspend = 2180,
                              kMsgResume = 2181;
    static constexpr unsigned kTextSkip = 2175, kTextSuspend = 2176, kTextResume = 2177;
    static constexpr unsigned kTextOnePort = 2245, kFormatPort = 2631, kTextLiveGraph = 2741;

    // `displayName` names the instrument in the prompts; `log` takes the actions' lines.
    CWizardHeader(CWizardFrameBase* frame, QWidget* parent, CStr displayName, CInstLog* log);
    ~CWizardHeader() override;

    void Setup(CAnalysisStateInterface* iface, std::shared_ptr<CGasAnalysisSamplesData> samples,
               unsigned textSuspend = kTextSuspend, unsigned textResume = kTextResume,
               unsigned textSkip = kTextSkip);
    void Clear();
    void SetSamples(std::shared_ptr<CGasAnalysisSamplesData> samples);
    void SetLiveGraph(CLiveGraphBase* graph, int32_t unit);
    void EnableButton500(bool on) { EnableAction(kSkip, on); }
    void EnableButton501(bool on) { EnableAction(kSuspend, on); }
    void EnableButton502(bool on) { EnableAction(kResume, on); }
    // Opens the prompt of an action; false (nothing shown) without an analysis.
    bool PromptAction(int32_t kind, unsigned messageId);
    bool PromptStopAction() { return PromptAction(CAnalysisStatePromptBase::kCancel, kMsgCancel); }

    CAnalysisStateInterface* Interface() const { return m_pIface; }
    CAnalysisStatePromptDialog* Prompt() const { return m_pPrompt.data(); }
    QPushButton* ActionButton(int id) const;
    QPushButton* PortButton(uint16_t port) const;
    QPushButton* LiveGraphButton() const { return m_pLiveGraph; }
    // A port button was pressed: the program opens the file (screen report destination).
    std::function<void(const CFileSpec&)> m_OpenSample;

private:
    void EnableAction(int id, bool on);
    void BuildPortButtons();
    // Closes the open prompt for good: it no longer reaches the analysis it was opened for.
    void DropPrompt();
    QPushButton* MakeButton(int id, const CStr& text);

    CStr m_DisplayName;
    CInstLog* m_pLog;
    CAnalysisStateInterface* m_pIface = nullptr;
    std::shared_ptr<CGasAnalysisSamplesData> m_pSamples;
    CLiveGraphBase* m_pGraph = nullptr;
    QPointer<CAnalysisStatePromptDialog> m_pPrompt;
    // Puts the row's buttons in their order: 501, 502, 500, the ports, the live graph.
    void ArrangeRow();
    QPushButton* m_aActions[3] = {};  // 500, 501, 502
    QPushButton* m_pLiveGraph = nullptr;
    std::vector<QPushButton*> m_Ports;
};

// The images of the header's buttons, drawn here (the program ships no bitmaps): 2051 suspend,
// 2052 resume, 2053 skip, 2061 onward a port (its number in a sample tube), and the live graph
// (kLiveGraphIcon). A null image for any other id.
constexpr unsigned kLiveGraphIcon = 2060;
QImage MakeHeaderIcon(unsigned iconId, int side);
