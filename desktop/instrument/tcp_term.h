// A terminal connection of one link channel: a TCP connection to the analyzer's port 51000 plus
// the channel number, beside the link. Messages on it are a one-byte id, a u32 size and the data;
// the channel's message layer reads and writes that framing, this class only moves bytes.
//
// A connect that fails is tried again after a pause that doubles up to kMaxRetryMs (the analyzer
// may not serve terminals at all), and observers hear OnConnected only for a connection that was
// really made.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "linklib/comtrns.h"
#include "linklib/tm1shot.h"

class QTcpSocket;

class CTCPTermFE : public CCommTerminal, public CTimeOneShotEvH {
public:
    static constexpr uint32_t kFirstRetryMs = 1000;
    static constexpr uint32_t kMaxRetryMs = 30000;
    static constexpr uint32_t kSendRetryMs = 100;

    CTCPTermFE(const std::string& address, uint16_t port);
    ~CTCPTermFE() override;

    void AddObserver(CObserver* observer) override;
    void RemoveObserver(CObserver* observer) override;
    bool IsConnected() const override { return m_fConnected; }
    void StartConnect() override;
    void Close() override;
    void ClearSendBuffer() override { m_Queue.clear(); }
    bool Send(const char* data, int count) override;

    void TimeExpired() override;
    uint32_t NextRetryMs() const { return m_uiRetryMs; }
    unsigned long ConnectAttempts() const { return m_ulAttempts; }

    // Makes every non-local channel of the program open its terminal through this class.
    static void Install();

private:
    void OnConnected();
    void OnFailed(const std::string& text);
    void SendPump();
    void Receive();
    void ScheduleRetry();
    template <class F>
    void ForObservers(F&& f);
    template <class F>
    void Guarded(F&& f);
    int m_iDepth = 0;

    std::string m_Address;
    uint16_t m_uiPort;
    std::unique_ptr<QTcpSocket> m_pSocket;
    std::vector<CObserver*> m_Observers;
    std::deque<std::vector<char>> m_Queue;
    bool m_fConnected = false;
    bool m_fRetryPending = false;
    bool m_fClosing = false;
    uint32_t m_uiRetryMs = kFirstRetryMs;
    unsigned long m_ulAttempts = 0;
    CTimeOneShot m_Timer;
    std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
};
