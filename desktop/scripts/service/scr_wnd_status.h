// The strip at the bottom of a service test's window: the run's name, the current step of the
// script (during a timed wait the elapsed and total wait time) and a progress bar with the share
// of steps done. The observer keeps the texts and numbers; the view draws them.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>

#include "desktop/core/str.h"
#include "desktop/instrument/scr_comm_transport.h"
#include "linklib/tm1shot.h"
#include "linklib/tmtimer.h"

class CScrAnlScript;
class CScrWndStatus;

class CScrStatusView : public QWidget {
public:
    CScrStatusView(CScrWndStatus& status, QWidget* parent, uint32_t background, uint32_t text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CScrWndStatus& m_rStatus;
    uint32_t m_uiBack;
    uint32_t m_uiText;
};

class CScrWndStatus : public CScrStateNotify, public CTimeOneShotEvH {
public:
    static constexpr unsigned kCaptionName = 2183;
    static constexpr unsigned kCaptionStep = 2184;
    static constexpr unsigned kMsgWaitSeconds = 2750;
    static constexpr unsigned kMsgWaitMinutes = 2751;
    static constexpr uint32_t kRefreshMs = 500;

    CScrWndStatus(CScrCommTransport* channel, uint32_t background, uint32_t text);
    ~CScrWndStatus() override;

    void OnScriptState(uint8_t state) override;
    void OnSuspendChanged(bool suspended) override;
    void OnStep(uint16_t current, uint16_t highest) override;
    void OnStepCount(uint16_t count) override;
    void OnExternalWait(bool waiting, uint8_t kind, uint16_t textLine) override;
    void OnStatusEnd() override;
    void OnScriptName(const CStr& name, const CScrAnlScript* script) override;
    void TimeExpired() override;

    // The view over the frame's client area; owned by its parent widget.
    CScrStatusView* CreateView(QWidget* parent);
    CScrStatusView* GetView() const { return m_pView.data(); }

    const CStr& GetProgressText() const { return m_ProgressText; }
    uint16_t GetPercentage() const { return m_uiPercent; }
    CStr GetCaption(int row) const;
    CStr GetValue(int row) const;
    bool IsSuspended() const { return m_fSuspended; }
    uint8_t GetState() const { return m_uiState; }
    uint32_t GetWaitLengthMs() const { return m_uiWaitMs; }
    bool IsRefreshing() const { return m_Refresh.IsRunning(); }

private:
    void ComputeWaitLength(uint16_t step);
    // The wait-time text of the current step; empty when it has no wait in seconds or minutes.
    CStr MakeWaitText() const;
    void Invalidate();

    CScrCommTransport* m_pChannel;
    CStr m_ProgressText;
    uint16_t m_uiPercent = 0;
    std::array<CStr, 2> m_aValues;
    uint16_t m_uiStep = 0;
    uint16_t m_uiStepCount = CScrCommTransport::kNoStepCount;
    bool m_fSuspended = false;
    uint8_t m_uiState = 0;
    CStr m_StepText;
    CTimeOneShot m_Refresh;
    CTimeTimer m_StepWatch;
    uint32_t m_uiWaitMs = 0;
    const CScrAnlScript* m_pScript = nullptr;
    uint32_t m_uiBack;
    uint32_t m_uiText;
    QPointer<CScrStatusView> m_pView;
};
