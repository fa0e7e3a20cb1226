// A small POSIX TCP physical layer for the demo: frames travel with a u16 little-endian count in
// front (the frame's size plus 2), as both programs' TCP layers send them. Non-blocking; the
// demo's poll loop tells it when its socket is readable or writable.
#pragma once

#include <string>
#include <vector>

#include "linklib/comphys.h"

class CDemoTcpPhysical : public CCommPhysical {
public:
    explicit CDemoTcpPhysical(std::string name) : m_Name(std::move(name)) {}
    ~CDemoTcpPhysical() override;

    // Takes over a connected socket and reports the connection.
    void Attach(int fd);
    void Close(const char* why);
    int Fd() const { return m_iFd; }
    bool WantsWrite() const { return m_iFd >= 0 && m_OutPos < m_Out.size(); }

    void OnReadable();
    void OnWritable() { Flush(); }
    // Hands on frames that waited for a free receive buffer.
    void DeliverBuffered();

    bool IsFast() const override { return true; }
    bool IsReliable() const override { return true; }
    bool IsConnected() const override { return m_iFd >= 0; }
    void Send(const char* part0, int size0, const char* part1, int size1, const char* part2,
              int size2) override;
    void ResetSend() override;
    std::string GetInstAddr() const override { return "127.0.0.1"; }

    unsigned long FramesSent() const { return m_ulFramesSent; }
    unsigned long FramesReceived() const { return m_ulFramesReceived; }

private:
    void Flush();

    std::string m_Name;
    int m_iFd = -1;
    std::vector<char> m_Out;
    size_t m_OutPos = 0;
    bool m_fReportSent = false;  // the frame being written is still wanted by the data link
    std::vector<char> m_In;
    unsigned long m_ulFramesSent = 0;
    unsigned long m_ulFramesReceived = 0;
};
