// Operator messages: two display lines, and each module process's three queues of them
// (0 operation errors, 1 output errors, 2 analysis results).
#pragma once

#include <deque>
#include <string>

#include "controller/named_values.h"

class CMessage {
public:
    CMessage() = default;
    explicit CMessage(NNamedValues::EValue id);
    CMessage(NNamedValues::EValue first, NNamedValues::EValue second);
    CMessage(const std::string& first, const std::string& second);
    virtual ~CMessage() = default;
    CMessage(const CMessage&) = default;
    CMessage& operator=(const CMessage&) = default;

    virtual bool Beep() const { return false; }
    void SplitMessage(const std::string& text);
    const std::string& FirstLine() const { return m_sFirst; }
    const std::string& SecondLine() const { return m_sSecond; }

private:
    std::string m_sFirst;
    std::string m_sSecond;
};

// An operator error: a category text (3800 "USR_ERR:" ...) directly followed by the specific text
// on the first line, and a detail text.
class CError : public CMessage {
public:
    CError(NNamedValues::EValue first, NNamedValues::EValue second, const std::string& text,
           bool beep);
    bool Beep() const override { return m_fBeep; }

private:
    bool m_fBeep;
};

// Thrown for a transducer reading out of range.
class CTransducerRangeError : public CError {
public:
    enum ERangeErrorType { eOverRange = 0, eUnderRange = 1 };
    CTransducerRangeError(ERangeErrorType type, NNamedValues::EValue first,
                          NNamedValues::EValue second, int logMessage);
    ERangeErrorType Type() const { return m_eType; }
    int LogMessage() const { return m_iLog; }

private:
    ERangeErrorType m_eType;
    int m_iLog;
};

class CMessageQueue {
public:
    enum EQueue { eErrors = 0, eOutput = 1, eResults = 2 };

    static CMessageQueue& Instance();

    // Appends a copy of the message's two lines.
    void Add(EQueue queue, const CMessage& message) {
        m_aQueues[queue].push_back(CMessage(message.FirstLine(), message.SecondLine()));
    }
    std::deque<CMessage>& Queue(EQueue queue) { return m_aQueues[queue]; }

    void GoToFirstMessage();
    // The first message of one queue (none when it is empty).
    void GoToFirstMessageOf(EQueue queue) {
        m_eQueue = queue;
        m_iPosition = m_aQueues[queue].empty() ? -1 : 0;
    }
    void GoToNextMessage();
    bool OffEnd() const { return m_iPosition == -1; }
    const CMessage* GetCurrentMessage() const;
    void ClearCurrentMessage();
    void Clear(EQueue queue);
    void Clear();
    const CMessage* GetLastError() const;
    bool HasMessage() const;

private:
    int m_iPosition = -1;
    EQueue m_eQueue = eErrors;
    std::deque<CMessage> m_aQueues[3];
};

CMessageQueue::EQueue& operator++(CMessageQueue::EQueue& q);
