// The flowing-gas degas unit's commands on its channel, the status poll and the parsing of the
// six-port status reply, which goes to the unit's model through CBrennixSnk.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "desktop/prep/flowgas/simple_com.h"

// What the channel tells the unit. Every slot of the base does nothing.
class CBrennixSnk {
public:
    virtual ~CBrennixSnk() = default;
    virtual int OnIdentified(const CStr& text2, const CStr& text1, const CStr& identification) {
        (void)text2;
        (void)text1;
        (void)identification;
        return 0;
    }
    virtual void OnLost() {}
    virtual void OnPortReading(uint16_t, uint16_t, uint16_t, uint16_t) {}
    virtual void OnPortIdle(uint16_t) {}
    virtual void OnPortRamp(uint16_t, uint16_t) {}
    virtual void OnPortSoak(uint16_t, uint16_t, uint16_t) {}
    virtual void OnPortPhaseC(uint16_t) {}
    virtual void OnPortNoMessage(uint16_t) {}
    virtual void OnPortMessageS(uint16_t, uint16_t, uint16_t) {}
    virtual void OnPortMessageF(uint16_t, uint16_t) {}
    // (port, minute, temperature1, temperature2)
    virtual void OnPortMessageT(uint16_t, uint16_t, uint16_t, uint16_t) {}
    virtual void OnPortMessageE(uint16_t, uint16_t) {}
    virtual void OnPortMessageK(uint16_t, uint16_t) {}
    virtual void OnPortMessageC(uint16_t, uint16_t) {}
    virtual void OnPortRecordEnd(uint16_t) {}
};

// One port's record of a status reply.
struct SBrennixPortStatus {
    uint16_t reading = 0;
    uint16_t setPoint = 0;
    uint16_t valveOpen = 0;
    int phase = 0;  // 0 'I', 1 'D'..'R', 2 'D'..'S', 3 'C'
    uint16_t step = 0;
    uint16_t minutes = 0;
    char message = '0';
    std::array<uint16_t, 3> numbers{0, 0, 0};  // as they stand in the record
};

// The six records of a status reply (the unit digit already removed), or nothing when the
// reply does not follow the grammar exactly.
std::optional<std::array<SBrennixPortStatus, 6>> ParseBrennixStatus(const std::string& text);

class CBrennixCom : public CSimpleComChannel {
public:
    static constexpr uint32_t kPortCommandDelayMs = 10;
    static constexpr size_t kMaxProgramSteps = 5;

    struct STriple {
        int soakTemperature;
        int rampRate;
        int soakTime;
    };

    CBrennixCom(CSimpleCom* line, int unitIndex) : CSimpleComChannel(line, unitIndex) {}

    void SetOwner(CBrennixSnk* owner) { m_owner = owner; }
    void ClearOwner() { m_owner = nullptr; }

    void OnIdle() override;
    int OnIdentified(const CStr& text2, const CStr& text1, const CStr& identification) override;
    void OnStatus(const std::string& reply) override;
    void OnLost() override;

    // Each queues one command for a port 0-5; false (nothing queued) for another port or when
    // the queue does not take it.
    bool Cancel(int port);
    bool ClearMessage(int port);
    bool CloseValve(int port);
    bool OpenValve(int port);
    bool Skip(int port);
    // t below 1,000.
    bool SetTemperature(int port, unsigned t);
    // One to five steps.
    bool SendProgram(int port, const std::vector<STriple>& triples);

private:
    bool PortCommand(const char* name, int port, const std::string& tail = std::string());

    CBrennixSnk* m_owner = nullptr;
};
