// The physical layer of the analyzer link: it moves whole frames. Received frames land in a ring
// of eight receive buffers that the data link frees in arrival order; events go up to the one
// registered handler by direct calls, in the one thread that runs the link.
#pragma once

#include <string>

class CCommPhysical;

// Receives the physical layer's events (the data link).
class CCommPhysicalEvH {
public:
    explicit CCommPhysicalEvH(CCommPhysical* physical) : m_pPhysical(physical) {}
    virtual ~CCommPhysicalEvH();
    CCommPhysicalEvH(const CCommPhysicalEvH&) = delete;
    CCommPhysicalEvH& operator=(const CCommPhysicalEvH&) = delete;

    void Register();

    virtual void DataSent() = 0;
    virtual void DataAvailable() = 0;
    virtual void Connected() = 0;
    virtual void Disconnected() = 0;

protected:
    bool m_fRegistered = false;
    CCommPhysical* m_pPhysical;

private:
    friend class CCommPhysical;
};

class CCommPhysical {
public:
    static constexpr unsigned kNumRecieveBuffers = 8;
    static constexpr unsigned kRecieveBuffSize = 1036;
    // The largest frame the data link sends: header, compression count and 1,029 payload bytes.
    static constexpr unsigned kMaxSendFrame = 1034;

    CCommPhysical() = default;
    virtual ~CCommPhysical();
    CCommPhysical(const CCommPhysical&) = delete;
    CCommPhysical& operator=(const CCommPhysical&) = delete;

    // Asked by the data link when it starts link initialisation.
    virtual void Reconnect() {}
    // Fast: packets are never compressed.
    virtual bool IsFast() const { return false; }
    // Reliable: frames are never lost, damaged or reordered; no CRC, and a written frame counts as
    // acknowledged.
    virtual bool IsReliable() const { return false; }
    // An in-process layer.
    virtual bool IsLocal() const { return false; }
    virtual bool IsConnected() const { return true; }
    // Sends one frame made of three parts, in order; a null part has size 0. At most one frame is
    // outstanding; the parts stay valid until NotifyDataSent or ResetSend.
    virtual void Send(const char* part0, int size0, const char* part1, int size1, const char* part2,
                      int size2) = 0;
    // Abandons the frame being sent, if any.
    virtual void ResetSend() = 0;
    // The data link has handed over every frame it has for now: a layer that collects frames
    // writes them here, in one go. Never calls back into the data link.
    virtual void FlushSend() {}
    // A layer that uses SetFatalComError overrides this to return that flag.
    virtual bool IsFatalComError() { return false; }
    // Appends a readable state dump.
    virtual void FillDebugStatus(std::string& text) const;
    virtual std::string GetInstAddr() const { return {}; }

    void Register(CCommPhysicalEvH* handler) { m_pHandler = handler; }
    void UnRegister(CCommPhysicalEvH*) { m_pHandler = nullptr; }

    // For the layer: a buffer of kRecieveBuffSize bytes to receive the next frame into, or null
    // when all eight hold frames that have not been freed yet.
    char* GetRecieveBuff();
    // For the layer: the lent buffer now holds a complete frame of `size` bytes.
    void NotifyDataAvailable(int size);
    // For the layer: the whole frame given to Send has been written.
    void NotifyDataSent();
    // For the layer: a complete frame of `size` bytes handed over where the layer read it, without
    // a copy; the bytes stay as they are until the frame is freed. False (nothing handed over)
    // when the next receive buffer is not free.
    bool NotifyFrameInPlace(const char* data, int size);
    // For the layer, before it reuses the memory it handed frames over in: the frames not freed
    // yet move into their receive buffers.
    void CopyFramesInPlace() {
        if (m_uiInPlace > 0) MoveFramesInPlace();
    }

    // For the handler: the oldest complete frame.
    const char* GetPacketBuff() const {
        const SRecieveBuff& buff = m_aRecieve[m_uiReadIndex];
        return buff.inPlace ? buff.inPlace : buff.data;
    }
    int GetPacketSize() const { return static_cast<int>(m_aRecieve[m_uiReadIndex].size); }
    void FreePacket();

    void SetFatalComError(int error) { m_iFatalError = error; }

protected:
    enum : unsigned { eBuffFree = 0, eBuffLent = 1, eBuffFull = 2 };
    struct SRecieveBuff {
        unsigned state = eBuffFree;
        unsigned size = 0;
        const char* inPlace = nullptr;  // the frame is in the layer's memory, not in data
        char data[kRecieveBuffSize] = {};
    };

    friend class CCommPhysicalEvH;

    void MoveFramesInPlace();

    CCommPhysicalEvH* m_pHandler = nullptr;
    SRecieveBuff m_aRecieve[kNumRecieveBuffers];
    unsigned m_uiReadIndex = 0;
    unsigned m_uiWriteIndex = 0;
    unsigned m_uiInPlace = 0;
    int m_iFatalError = 0;
};
