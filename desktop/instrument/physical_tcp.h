// The desktop's physical layer of the analyzer link over TCP. It makes the analyzer take its
// configured address with a UDP discovery datagram, connects to the analyzer's link port and then
// carries frames (a u16 little-endian length that counts itself, then one data-link packet) in
// both directions. A lost or closed connection leads back to discovery by itself; once connected,
// a failed attempt to connect again (the analyzer being restarted) is tried again too.
//
// Everything runs on the UI thread: socket events come from the Qt event loop (socket notifiers
// on the connection's own descriptor), all timing from one one-shot timer of the link library (so
// tests drive time with the link clock).
//
// Frames handed to Send are collected and written as one batch: when the data link says it has
// handed over all it has for now, or else when control returns to the event loop. The data link
// offers its next frame as soon as one is taken, so a long message goes out in one write instead
// of one write per frame. Back-pressure: while more than kHighWater bytes wait for the socket,
// the frame just taken is reported sent only when the socket has drained.
//
// Received bytes go from the socket straight into one reused buffer, and from there into the
// data link's receive buffers: no other copy. While every receive buffer is taken, the layer stops
// reading, so the stream waits in the socket.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "linklib/comphys.h"
#include "linklib/tm1shot.h"

class QObject;
class QSocketNotifier;
class QTimer;
class CCommPhysicalTCP;

// Events of the layer for its owner; each body does nothing.
class CCommPhysicalTCPNotify {
public:
    virtual ~CCommPhysicalTCPNotify() = default;
    virtual void OnConnected(CCommPhysicalTCP* layer) { (void)layer; }
    virtual void OnConnectFailed(CCommPhysicalTCP* layer, int reason) {
        (void)layer;
        (void)reason;
    }
    virtual void OnDisconnected(CCommPhysicalTCP* layer) { (void)layer; }
    // The analyzer is held by another program (at `holder`, its address as the analyzer saw it,
    // empty when it did not say): the connection is closed and tried again after kHeldRetryMs,
    // so the analyzer is taken once the other program lets it go.
    virtual void OnAnalyzerHeld(CCommPhysicalTCP* layer, const std::string& holder) {
        (void)layer;
        (void)holder;
    }
};

class CCommPhysicalTCP : public CCommPhysical, public CTimeOneShotEvH {
public:
    enum EState : int {
        eIdle = 0,
        eDiscovering = 1,
        eConnecting = 2,
        eConnected = 3,
        eReconnect = 5,
        eDatagramFailed = 6,
    };
    // Reasons of OnConnectFailed.
    static constexpr int kReasonFailed = 0;
    static constexpr int kReasonBadAddress = 4;

    static constexpr uint32_t kDiscoveryWaitMs = 3000;
    static constexpr uint32_t kConnectWaitMs = 10000;
    static constexpr uint32_t kPollMs = 4000;
    static constexpr uint32_t kHeldRetryMs = 3000;
    static constexpr int kMaxDatagramFailures = 5;
    static constexpr unsigned kMinFrame = 2;
    static constexpr unsigned kMaxFrame = kRecieveBuffSize + 2;
    static constexpr size_t kHighWater = 64 * 1024;
    // Where each read lands: a whole long message (32 frames) in one call.
    static constexpr size_t kStageSize = 64 * 1024;

    // Where discovery datagrams go from and to. The defaults are the analyzer's (local port 1234,
    // 255.255.255.255 port 7); tests and the demo choose their own.
    struct SDiscoveryTarget {
        uint16_t localPort = 1234;
        std::string destination = "255.255.255.255";
        uint16_t destinationPort = 7;
    };
    static void SetDiscoveryTarget(const SDiscoveryTarget& target);
    static SDiscoveryTarget GetDiscoveryTarget();

    explicit CCommPhysicalTCP(CCommPhysicalTCPNotify* handler);
    ~CCommPhysicalTCP() override;

    void SetHandler(CCommPhysicalTCPNotify* handler) { m_pNotify = handler; }
    // Model and serial keep their first four bytes; the texts are 8-bit.
    void SetInstAddr(const std::string& model, const std::string& serial,
                     const std::string& address, int port, const std::string& localAddress);
    void Discover();
    void Close();

    void Reconnect() override;
    bool IsFast() const override { return true; }
    bool IsReliable() const override { return true; }
    bool IsLocal() const override { return false; }
    bool IsConnected() const override { return true; }
    void Send(const char* part0, int size0, const char* part1, int size1, const char* part2,
              int size2) override;
    void ResetSend() override;
    void FlushSend() override;
    bool IsFatalComError() override { return m_iFatalError != 0; }
    void FillDebugStatus(std::string& text) const override;
    std::string GetInstAddr() const override { return m_Address; }

    void TimeExpired() override;

    EState GetState() const { return m_eState; }
    // The 12 bytes of the last discovery datagram built.
    const std::vector<char>& LastDatagram() const { return m_LastDatagram; }
    unsigned long WritesIssued() const { return m_ulWrites; }
    unsigned long FramesDropped() const { return m_ulBadFrames; }
    // The holder named by the last notice that another program holds the analyzer, and how many
    // such notices came.
    const std::string& HeldBy() const { return m_HeldBy; }
    unsigned long HeldNotices() const { return m_ulHeldNotices; }

private:
    void Connect();
    void CloseSocket();
    void Receive();
    void DeliverFrames();
    void Flush();
    // One write of what is queued. False on a failure other than a full socket.
    bool WriteQueued();
    size_t PendingBytes() const { return m_Out.size() - m_OutPos; }
    void ScheduleFlush();
    void OnWritable();
    void OnSocketConnected();
    void OnSocketError(int error);
    void ReportFailed(int reason);
    void DropConnection(const char* why);
    // The bytes after a length word of 0 at m_StageBegin: true when they are the analyzer's
    // notice that another program holds it (then handled: closed, told, tried again later).
    bool TakeHeldNotice();

    template <class F>
    void Guarded(F&& f);

    CCommPhysicalTCPNotify* m_pNotify;
    std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
    bool m_fDeliverScheduled = false;
    bool m_fFlushing = false;
    bool m_fDelivering = false;  // frames of one read being handed to the data link
    char m_abModel[4] = {};
    char m_abSerial[4] = {};
    std::string m_Address;
    int m_iPort = 1040;
    std::string m_LocalAddress;

    int m_iSocket = -1;
    // The Qt objects of the connection: its notifiers and the layer's zero timers. Deleted with
    // the layer, or later when the layer is deleted from inside one of their signals.
    QObject* m_pHost = nullptr;
    QSocketNotifier* m_pReadable = nullptr;
    QSocketNotifier* m_pWritable = nullptr;
    // Writes the batch when control is back in the event loop, when the data link did not ask
    // for it first: a zero timer of its own, which the loop checks on every pass without a
    // wake-up through the event queue.
    QTimer* m_pFlushTimer = nullptr;
    std::vector<char> m_Out;  // whole frames; those before m_OutPos are written
    size_t m_OutPos = 0;
    bool m_fFlushScheduled = false;
    bool m_fReportSent = false;  // a frame taken but not yet reported sent
    size_t m_HeldAt = 0;         // where that frame starts in m_Out
    // Receiving: the bytes read and not yet taken into frames, the frame's length word as it
    // arrives and its bytes so far (length included), and the receive buffer lent for it. A buffer
    // lent and not filled when the connection goes is kept for the next frame (the base has no
    // way to take it back).
    std::unique_ptr<char[]> m_pStage;
    size_t m_StageBegin = 0;
    size_t m_StageEnd = 0;
    unsigned char m_abLength[2] = {};
    unsigned m_uiLength = 0;
    unsigned m_uiCount = 0;
    char* m_pRecv = nullptr;
    bool m_fClosing = false;
    bool m_fWasConnected = false;  // reached the analyzer once: failures are retried
    int m_iCallbackDepth = 0;

    CTimeOneShot m_Timer;
    int m_iDiscoveryFailures = 0;
    EState m_eState = eIdle;
    int m_iSendError = 0;
    int m_iRecvError = 0;
    std::vector<char> m_LastDatagram;
    unsigned long m_ulWrites = 0;
    unsigned long m_ulBadFrames = 0;
    std::string m_HeldBy;
    unsigned long m_ulHeldNotices = 0;
};
