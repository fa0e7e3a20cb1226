// A small POSIX TCP physical layer for the demo: frames travel with a u16 little-endian count in
// front (the frame's size plus 2), as both programs' TCP layers send them. Non-blocking; the
// demo's poll loop tells it when its socket is readable or writable.
//
// Frames the data link hands over are queued and reported written at once, so that the data link
// hands over the next; the queue goes out with one system call when the poll loop finds the
// socket writable. A 32,012-byte message is then a few writes, not one per frame.
#pragma once

#include <string>
#include <vector>

#include "linklib/comphys.h"
#include "linklib/unique_fd.h"

class CDemoTcpPhysical : public CCommPhysical {
public:
    // Queued bytes beyond which a frame is reported written only once the queue has gone out.
    static constexpr size_t kMaxQueuedBytes = 64 * 1024;

    explicit CDemoTcpPhysical(std::string name) : m_Name(std::move(name)) {}
    ~CDemoTcpPhysical() override = default;

    // Takes over a connected socket and reports the connection.
    void Attach(CUniqueFd fd);
    void Close(const char* why);
    int Fd() const { return m_Fd.Get(); }
    bool WantsWrite() const { return m_Fd.IsValid() && m_OutPos < m_Out.size(); }

    void OnReadable();
    void OnWritable() { Flush(); }
    // Hands on frames that waited for a free receive buffer.
    void DeliverBuffered();

    bool IsFast() const override { return true; }
    bool IsReliable() const override { return true; }
    bool IsConnected() const override { return m_Fd.IsValid(); }
    void Send(const char* part0, int size0, const char* part1, int size1, const char* part2,
              int size2) override;
    void ResetSend() override;
    std::string GetInstAddr() const override { return "127.0.0.1"; }

    unsigned long FramesSent() const { return m_ulFramesSent; }
    unsigned long FramesReceived() const { return m_ulFramesReceived; }
    unsigned long Writes() const { return m_ulWrites; }

private:
    void Flush();

    std::string m_Name;
    CUniqueFd m_Fd;
    std::vector<char> m_Out;  // queued frames, written from m_OutPos on
    size_t m_OutPos = 0;
    // The last queued frame is not yet reported written (the queue was full); it starts at
    // m_HeldFrame in m_Out.
    bool m_fReportSent = false;
    size_t m_HeldFrame = 0;
    std::vector<char> m_In;
    unsigned long m_ulFramesSent = 0;
    unsigned long m_ulFramesReceived = 0;
    unsigned long m_ulWrites = 0;
};
