/*
 * Builds two-line operator messages from named texts or plain strings, and steps a cursor through
 * three queues of them. The cursor is a queue and a position shared by the stepping, reading and
 * clearing methods; position -1 means there is no current message. A round takes errors, output
 * errors and results in that order, then rests at -1 before the next round.
 */
#include "controller/message.h"

CMessage::CMessage(NNamedValues::EValue id) {
    SplitMessage(NNamedValues::String(id, NNamedValues::kCurrentLanguage));
}

CMessage::CMessage(NNamedValues::EValue first, NNamedValues::EValue second) {
    SplitMessage(NNamedValues::String(first, NNamedValues::kCurrentLanguage) + "\n" +
                 NNamedValues::String(second, NNamedValues::kCurrentLanguage));
}

CMessage::CMessage(const std::string& first, const std::string& second) {
    if (first.empty() && second.empty()) return;
    SplitMessage(first + "\n" + second);
}

// The first newline parts the two lines, and the second ends before the last newline of the rest:
// "Hot\nOpen door\n" gives "Hot" and "Open door". Without a newline the second line is emptied, so
// no earlier text stays in it.
void CMessage::SplitMessage(const std::string& text) {
    size_t nl = text.find('\n');
    if (nl == std::string::npos) {
        m_sFirst = text;
        m_sSecond.clear();
        return;
    }
    m_sFirst = text.substr(0, nl);
    std::string rest = text.substr(nl + 1);
    size_t last = rest.rfind('\n');
    m_sSecond = last == std::string::npos ? rest : rest.substr(0, last);
}

CError::CError(NNamedValues::EValue first, NNamedValues::EValue second, const std::string& text,
               bool beep)
    : CMessage(NNamedValues::String(first, NNamedValues::kCurrentLanguage) +
                   NNamedValues::String(second, NNamedValues::kCurrentLanguage),
               text),
      m_fBeep(beep) {}

// The detail text is empty and the beep is off, so the operator gets a silent message with its
// second line blank.
CTransducerRangeError::CTransducerRangeError(ERangeErrorType type, NNamedValues::EValue first,
                                             NNamedValues::EValue second, int logMessage)
    : CError(first, second, std::string(), false), m_eType(type), m_iLog(logMessage) {}

CMessageQueue::EQueue& operator++(CMessageQueue::EQueue& q) {
    q = static_cast<CMessageQueue::EQueue>((q + 1) % 3);
    return q;
}

CMessageQueue& CMessageQueue::Instance() {
    static CMessageQueue queue;
    return queue;
}

void CMessageQueue::GoToFirstMessage() {
    m_iPosition = -1;
    m_eQueue = eErrors;
}

void CMessageQueue::GoToNextMessage() {
    while (true) {
        if (m_iPosition + 1 < static_cast<int>(m_aQueues[m_eQueue].size())) {
            ++m_iPosition;
            return;
        }
        // Resting at -1 instead of wrapping to the errors lets a loop on OffEnd() finish, and ends
        // this loop when all three queues are empty.
        if (m_eQueue == eResults) {
            GoToFirstMessage();
            return;
        }
        ++m_eQueue;
        m_iPosition = -1;
    }
}

// The pointer leads into the queue itself, so it must not be used after that message is erased or
// its queue cleared.
const CMessage* CMessageQueue::GetCurrentMessage() const {
    if (m_iPosition < 0 || m_iPosition >= static_cast<int>(m_aQueues[m_eQueue].size())) {
        return nullptr;
    }
    return &m_aQueues[m_eQueue][static_cast<size_t>(m_iPosition)];
}

void CMessageQueue::ClearCurrentMessage() {
    if (GetCurrentMessage() == nullptr) return;
    auto& q = m_aQueues[m_eQueue];
    q.erase(q.begin() + m_iPosition);
    // Stepping back first makes GoToNextMessage land on the message that closed the gap: clearing
    // position 2 of 0..3 goes to 1, then to 2, which was 3.
    --m_iPosition;
    GoToNextMessage();
}

void CMessageQueue::Clear(EQueue queue) {
    m_aQueues[queue].clear();
    // A position inside the emptied queue would point past its end: start again.
    if (queue == m_eQueue) GoToFirstMessage();
}

void CMessageQueue::Clear() {
    for (auto& q : m_aQueues) q.clear();
    GoToFirstMessage();
}

const CMessage* CMessageQueue::GetLastError() const {
    return m_aQueues[eErrors].empty() ? nullptr : &m_aQueues[eErrors].back();
}

bool CMessageQueue::HasMessage() const {
    return !m_aQueues[0].empty() || !m_aQueues[1].empty() || !m_aQueues[2].empty();
}
