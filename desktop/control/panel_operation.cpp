#include "desktop/control/panel_operation.h"

#include <utility>

#include "desktop/control/analysis_state.h"

CPanelOperationWatch::CPanelOperationWatch(CStatusSource* source, SHooks hooks)
    : CStatusSnk(source), m_Hooks(std::move(hooks)) {
    Connect();
}

CPanelOperationWatch::~CPanelOperationWatch() {
    Disconnect();
    if (m_uPrompt != 0 && m_Hooks.hidePrompt) m_Hooks.hidePrompt();
}

void CPanelOperationWatch::Log(unsigned id, uint32_t operation) {
    if (m_Hooks.log)
        m_Hooks.log(FormatMessageId(id, {CStatusSource::PanelOperationName(operation)}));
}

void CPanelOperationWatch::SetPrompt(uint16_t prompt) {
    if (prompt == m_uPrompt) return;
    if (m_uPrompt != 0 && m_Hooks.hidePrompt) m_Hooks.hidePrompt();
    m_uPrompt = prompt;
    if (prompt != 0 && m_Hooks.showPrompt)
        m_Hooks.showPrompt(
            FormatMessageId(kMsgPrompt, {CStatusSource::PanelOperationName(m_uOperation)}));
}

void CPanelOperationWatch::OnPanelOperation(uint32_t operation, uint16_t prompt) {
    if (operation != m_uOperation) {
        // One operation's end comes before the next one's start, and its prompt goes with it.
        SetPrompt(0);
        if (m_uOperation != 0) Log(kMsgEnded, m_uOperation);
        m_uOperation = operation;
        if (operation != 0) Log(kMsgStarted, operation);
    }
    SetPrompt(operation != 0 ? prompt : 0);
}

bool CPanelOperationWatch::Answer() {
    // A second Enter would answer the panel's next prompt unseen.
    if (m_uPrompt == 0 || m_uPrompt == m_uAnswered) return false;
    const bool sent = m_Hooks.sendEnter && m_Hooks.sendEnter();
    if (sent) {
        m_uAnswered = m_uPrompt;
        Log(kMsgAnswered, m_uOperation);
    }
    return sent;
}

CModuleAnswerWatch::CModuleAnswerWatch(CStatusSource* source, CStr analyzerName, SHooks hooks)
    : CStatusSnk(source), m_Name(std::move(analyzerName)), m_Hooks(std::move(hooks)) {
    Connect();
}

CModuleAnswerWatch::~CModuleAnswerWatch() {
    Disconnect();
}

void CModuleAnswerWatch::OnModuleAnswers(bool answers) {
    // The first picture of an answering module says nothing: only a change, or a module that
    // is silent when the desktop links, is told.
    if (answers == m_fAnswers) return;
    m_fAnswers = answers;
    const CStr text(LoadFormat(answers ? kMsgAnswersAgain : kMsgSilent) % m_Name.ToWide());
    if (m_Hooks.log) m_Hooks.log(text);
    if (!answers && m_Hooks.note) m_Hooks.note(text);
}
