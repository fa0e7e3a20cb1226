// What the analyzer runs that the desktop did not start: an operation begun at its front panel,
// before or while the desktop is linked (a diagnostic, an analysis, a Po or a calibration). The
// desktop names it, logs its start and its end in the analyzer's log as it does for its own runs,
// and offers the operator prompts it raises, so that they can be answered here as well as at the
// panel. The operation stays the panel's: the desktop neither starts nor cancels it.
#pragma once

#include <cstdint>
#include <functional>

#include "desktop/core/str.h"
#include "desktop/instrument/status_sinks.h"

class CPanelOperationWatch : public CStatusSnk {
public:
    struct SHooks {
        std::function<void(const CStr& line)> log;  // a line of the analyzer's log
        // The prompt stands (its text names the operation); hidden once answered here or at the
        // panel, or when the operation ends.
        std::function<void(const CStr& text)> showPrompt;
        std::function<void()> hidePrompt;
        // The operator's Enter, sent to the analyzer; false when it could not be sent.
        std::function<bool()> sendEnter;
    };

    // Log lines and the prompt's text.
    static constexpr unsigned kMsgStarted = 30128;
    static constexpr unsigned kMsgEnded = 30129;
    static constexpr unsigned kMsgPrompt = 30130;
    static constexpr unsigned kMsgAnswered = 30131;

    CPanelOperationWatch(CStatusSource* source, SHooks hooks);
    ~CPanelOperationWatch() override;

    void OnPanelOperation(uint32_t operation, uint16_t prompt) override;

    // The operator's answer to the standing prompt, given in the desktop: false (and nothing
    // sent) when no prompt stands.
    bool Answer();

    uint32_t Operation() const { return m_uOperation; }
    bool PromptShown() const { return m_uPrompt != 0; }
    // A prompt stands that the desktop has not answered yet.
    bool PromptOpen() const { return m_uPrompt != 0 && m_uPrompt != m_uAnswered; }

private:
    void Log(unsigned id, uint32_t operation);
    void SetPrompt(uint16_t prompt);

    SHooks m_Hooks;
    uint32_t m_uOperation = 0;
    uint16_t m_uPrompt = 0;    // the number of the prompt shown, 0 for none
    uint16_t m_uAnswered = 0;  // the prompt answered from here: one Enter for one prompt
};

// Whether the analyzer's analysis module answers it. The analyzer says at once when its module
// stops answering (the panel shows "not responding"); the desktop says it too, idle or during a
// run: a line in the analyzer's log and a note when it stops, a line when it answers again.
// A program started while the module is silent says so at its start.
class CModuleAnswerWatch : public CStatusSnk {
public:
    struct SHooks {
        std::function<void(const CStr& line)> log;   // a line of the analyzer's log
        std::function<void(const CStr& text)> note;  // a note to the user
    };
    static constexpr unsigned kMsgSilent = 2554;
    static constexpr unsigned kMsgAnswersAgain = 2555;

    CModuleAnswerWatch(CStatusSource* source, CStr analyzerName, SHooks hooks);
    ~CModuleAnswerWatch() override;

    void OnModuleAnswers(bool answers) override;
    bool Answers() const { return m_fAnswers; }

private:
    CStr m_Name;
    SHooks m_Hooks;
    bool m_fAnswers = true;
};
