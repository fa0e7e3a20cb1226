// CInstrument: the desktop's picture of one connected analyzer. Every 500 ms it asks for the full
// hardware status (manual channel) and, once that has come, for the operation state (operation
// channel), and hands both to its observers. Ticks without an answer are counted; every seventh
// one without any answer is a silence, reported to the owner, which decides when the analyzer is
// lost.
//
// A reply can be lost (a reset link, a controller that dropped the request): a request unanswered
// for kReaskTicks is asked again. An answer of either kind is a sign of life: late answers reset
// the count, so an analyzer that is slow is never given up while it still answers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/instrument/channel_front_ends.h"
#include "linklib/tm1shot.h"

class CCommInstInitBase;
class CInstConfigBase;
class CStatusSource;
class CManualStatusSource;
class CScrCommTransport;

class CInstrument : public CTimeOneShotEvH, public CComManualFENotify, public CComOperFENotify {
public:
    static constexpr uint32_t kPollMs = 500;
    static constexpr uint32_t kTicksPerSilence = 6;  // the seventh tick counts a silence
    // Asked again after 2 s, well before a silence is counted.
    static constexpr uint32_t kReaskTicks = 4;

    // Told of every state that arrives, in arrival order.
    class CObserver {
    public:
        virtual ~CObserver() = default;
        virtual void OnManualStatus(const CComManualTypes::SFullHardwareState& state) {
            (void)state;
        }
        virtual void OnOperationState(const CComOperTypes::SOperationState& state) { (void)state; }
    };

    CInstrument(CCommInstInitBase* owner, const CComManualTypes::SFullHardwareState& fullState,
                CComManualFE* manual, const CComOperTypes::SOperationState& operState,
                CComOperFE* oper, CInstConfigBase* config);
    ~CInstrument() override;

    void AddObserver(CObserver* observer);
    void RemoveObserver(CObserver* observer);

    CComManualFE* GetManualFE() const { return m_pManual; }
    CComOperFE* GetOperFE() const { return m_pOper; }
    CInstConfigBase* GetConfig() const { return m_pConfig; }
    // The analyzer's script channel, owned from the end of the init sequence on.
    void SetScriptChannel(std::unique_ptr<CScrCommTransport> channel);
    CScrCommTransport* GetScriptChannel() const { return m_pScript.get(); }
    const CComManualTypes::SFullHardwareState& GetFullState() const { return m_FullState; }
    const CComOperTypes::SOperationState& GetOperState() const { return m_OperState; }
    // The distributors of this analyzer's states: every reply is handed to them before the
    // observers hear of it.
    CStatusSource* GetStatusSource() const { return m_pStatusSource.get(); }
    CManualStatusSource* GetManualStatusSource() const { return m_pManualSource.get(); }

    bool IsPollOutstanding() const { return m_eStep != eIdle; }
    uint32_t GetUnansweredTicks() const { return m_uiUnanswered; }
    uint32_t GetSilences() const { return m_uiSilences; }
    bool IsPolling() const { return m_fPolling; }

    void TimeExpired() override;
    void FullStatus(const CComManualTypes::SFullHardwareState& state) override;
    void RcvOperState(const CComOperTypes::SOperationState& state) override;

private:
    enum EStep { eIdle, eWaitFull, eWaitOper };
    bool AskStep(EStep step);

    CCommInstInitBase* m_pOwner;
    CComManualFE* m_pManual;
    CComOperFE* m_pOper;
    CInstConfigBase* m_pConfig;
    std::unique_ptr<CScrCommTransport> m_pScript;
    CComManualTypes::SFullHardwareState m_FullState;
    CComOperTypes::SOperationState m_OperState;
    CTimeOneShot m_Timer;
    EStep m_eStep = eIdle;
    uint32_t m_uiWaited = 0;
    uint32_t m_uiUnanswered = 0;
    uint32_t m_uiSilences = 0;
    bool m_fPolling = true;
    std::vector<CObserver*> m_Observers;
    std::unique_ptr<CManualStatusSource> m_pManualSource;
    std::unique_ptr<CStatusSource> m_pStatusSource;
};
