// The analyzer end of the desktop link's physical layer: one TCP client at a time on the link
// port, frames with a u16 little-endian length in front (the frame's size plus 2), and the UDP
// socket on which the desktop program's discovery datagrams arrive. TaskUI drives it from its
// select() loop; it starts no thread and never blocks.
//
// Frames the data link sends are queued and written in batches: one send() per loop pass for all
// frames queued meanwhile (Flush), so a long message costs about what a plain socket copy does.
#pragma once

#include <sys/select.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "linklib/comphys.h"
#include "platform/board/unique_fd.h"

class CCommTCPBase {
public:
    // The discovery datagram: model id, serial id (text, NUL-padded to 4), and the IPv4 address
    // the addressed analyzer is to take, first octet first.
    struct SInstrumentIPAddr {
        static constexpr size_t kSize = 12;
        char acModel[4] = {};
        char acSerial[4] = {};
        uint8_t abAddress[4] = {};

        // False unless `size` is exactly the datagram's size.
        bool FromBytes(const uint8_t* bytes, size_t size);
        void ToBytes(uint8_t* bytes) const;
        std::string Model() const;
        std::string Serial() const;
        std::string AddressText() const;
    };
};

class CCommPhysicalTCP : public CCommPhysical {
public:
    // A sound frame holds at least its length word and at most a receive slot's worth of data.
    static constexpr unsigned kMinFrameLength = 2;
    static constexpr unsigned kMaxFrameLength = kRecieveBuffSize + 2;
    // Bytes queued for the client beyond which the data link is held back until they are out.
    static constexpr size_t kSendHighWater = 64 * 1024;

    using BroadcastHandler = std::function<void(const CCommTCPBase::SInstrumentIPAddr&)>;

    // Listens on the given ports (0 lets the system choose, for tests) of `listenAddress` (IPv4,
    // host byte order; 0 is every interface).
    CCommPhysicalTCP(uint16_t tcpPort, uint16_t udpPort, uint32_t listenAddress = 0);
    ~CCommPhysicalTCP() override = default;

    // (Re)opens the UDP and listening sockets. False when either could not be bound.
    bool InitListen();
    void SetBroadcastHandler(BroadcastHandler handler) { m_fnBroadcast = std::move(handler); }
    // Called after a client was dropped and the layer's own state reset: the owner resets the
    // data link, so that nothing of the old connection reaches the next one.
    void SetClientLostHandler(std::function<void()> handler) {
        m_fnClientLost = std::move(handler);
    }

    int MaxFD(int n) const;
    void InitFDSet(fd_set* read, fd_set* write, fd_set* except) const;
    void CheckFDActivity(fd_set* read, fd_set* write, fd_set* except);
    // Writes what is queued for the client with one system call; the rest waits for the socket
    // to be writable.
    void Flush();
    // Takes a connected socket as the client (the far end of a benchmark or test).
    void AttachClient(int fd);

    // What a second desktop program that connects while a client is held gets before its
    // connection is closed: a length word of 0, which no frame has (an older program drops the
    // connection on it and tries again later), the marker, a u16 length and the holder's address
    // text. The caller can then say who holds the analyzer instead of waiting unanswered.
    static constexpr char kHeldMarker[8] = {'Q', 'V', 'X', 'H', 'E', 'L', 'D', '\0'};
    static std::vector<char> HeldNotice(const std::string& holder);
    // The address of the client held now ("" when none).
    const std::string& ClientAddress() const { return m_ClientAddress; }
    unsigned long ClientsTurnedAway() const { return m_ulTurnedAway; }

    bool IsFast() const override { return true; }
    bool IsReliable() const override { return true; }
    bool IsLocal() const override { return false; }
    bool IsConnected() const override { return m_client.valid(); }
    void Send(const char* a, int na, const char* b, int nb, const char* c, int nc) override;
    void ResetSend() override;
    bool IsFatalComError() override { return false; }
    void FillDebugStatus(std::string& text) const override { text.clear(); }
    std::string GetInstAddr() const override { return {}; }

    // The ports actually bound (0 when not bound).
    uint16_t TcpPort() const;
    uint16_t UdpPort() const;
    // Counters for tests and the debug status.
    unsigned long ClientsDropped() const { return m_ulClientsDropped; }
    unsigned long BadFrameLengths() const { return m_ulBadLengths; }
    unsigned long DatagramsIgnored() const { return m_ulDatagramsIgnored; }
    size_t BytesQueued() const { return m_out.size() - m_outPos; }

private:
    void Accept();
    // A connection made while a client is held: told who holds the analyzer, then closed.
    void TurnAway();
    // The held client has closed its end (its close not yet read).
    bool ClientHasClosed() const;
    void ReadDatagrams();
    void Receive();
    // Takes bytes of the stream into the frame being received; false when the client was dropped.
    bool Consume(const char* bytes, size_t count);
    void DropClient();
    void ReportSentIfRoom();

    uint16_t m_usTcpPort;
    uint16_t m_usUdpPort;
    uint32_t m_ulListenAddress;
    qvx::board::CUniqueFd m_udp;
    qvx::board::CUniqueFd m_listen;
    qvx::board::CUniqueFd m_client;
    BroadcastHandler m_fnBroadcast;
    std::function<void()> m_fnClientLost;

    // Sending: frames queued and not yet written, and whether the data link still waits to hear
    // that the last frame it handed over is out.
    std::vector<char> m_out;
    size_t m_outPos = 0;
    bool m_fSentPending = false;

    // Receiving: the length word as it arrives, the bytes of the frame so far (length included),
    // and the receive slot lent for it. A slot lent and not filled when a client goes is kept
    // for the next frame (the base has no way to take it back).
    // Where each recv() lands: large enough that a whole long message (32 frames) is one call.
    static constexpr size_t kStageSize = 64 * 1024;
    std::unique_ptr<char[]> m_pStage;
    uint8_t m_abLength[2] = {};
    uint16_t m_usLength = 0;
    uint16_t m_usCount = 0;
    char* m_pRecv = nullptr;

    std::string m_ClientAddress;
    // Turned-away connections whose far end has not closed yet: what they send is read and
    // dropped (a close with unread bytes would reset the connection and could lose the notice on
    // its way), for a few seconds at most.
    struct SLeaving {
        qvx::board::CUniqueFd fd;
        std::chrono::steady_clock::time_point until;
    };
    std::vector<SLeaving> m_leaving;
    void ServeLeaving(fd_set* read);
    unsigned long m_ulClientsDropped = 0;
    unsigned long m_ulTurnedAway = 0;
    unsigned long m_ulBadLengths = 0;
    unsigned long m_ulDatagramsIgnored = 0;
};
