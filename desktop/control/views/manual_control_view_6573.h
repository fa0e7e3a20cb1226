// The analyzer's manual-control view: a live schematic of the gas manifold. Its controls send
// requests on the manual channel and never change their own pictures; the full hardware status,
// handed out by the poller's distributor, sets every picture and value.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "desktop/control/views/manual_control_view.h"
#include "desktop/control/views/mc_controls.h"
#include "desktop/core/base_units.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/status_sinks.h"
#include "linklib/tmtimer.h"

class CComManualFE;
class CManualControlView6573;

class CMCCtrlValveKn : public CMCCtrlValve {
public:
    static constexpr uint32_t kPulseGapMs = 2000;
    static constexpr uint32_t kPulseLength = 8;
    CMCCtrlValveKn(CComManualFE* manual, char layoutChar);
    CMCControl* CreateInstance(QPoint position, char parameter) override;
    void Open() override;
    void Close() override;
    void Pulse() override;

protected:
    CComManualFE* m_pManual;
    CTimeTimer m_PulseWatch;
};

class CMCCtrlValveKnTandem : public CMCCtrlBitmap {
public:
    CMCCtrlValveKnTandem(CComManualFE* manual, uint8_t pairVariant, char layoutChar);
    CMCControl* CreateInstance(QPoint position, char parameter) override;
    void Draw(CDC& dc) override;
    QColor GetColor() const override;
    void Activate(CManualControlViewBase* view) override;
    void OnKey(int key, Qt::KeyboardModifiers modifiers) override;
    void PrepareMenu(CMCMenu& menu) override;
    void OnCommand(uint16_t command, CManualControlViewBase* view) override;
    void SetLabel(const CStr& label) { m_label = label; }
    CStr ShownLabel() const;

private:
    uint8_t m_pairVariant;
    CStr m_label;
    CComManualFE* m_pManual;
    CTimeTimer m_PulseWatch;
};

class CMCCtrlBalanceServoKn : public CMCCtrlServoBase {
public:
    CMCCtrlBalanceServoKn(CComManualFE* manual, char layoutChar);
    CMCControl* CreateInstance(QPoint position, char parameter) override;
    void Activate(CManualControlViewBase* view) override;
    void PrepareMenu(CMCMenu& menu) override;
    void OnCommand(uint16_t command, CManualControlViewBase* view) override;

private:
    CComManualFE* m_pManual;
};

class CMCCtrlSampleServoKn : public CMCCtrlServoBase {
public:
    CMCCtrlSampleServoKn(CComManualFE* manual, char layoutChar);
    CMCControl* CreateInstance(QPoint position, char parameter) override;
    void Draw(CDC& dc) override;
    QRect PaintRect() const override { return Rect().united(TargetBox()); }
    void Activate(CManualControlViewBase* view) override;
    void PrepareMenu(CMCMenu& menu) override;
    void OnCommand(uint16_t command, CManualControlViewBase* view) override;
    void SetTarget(double target) { m_target = target; }
    // The box left of the picture that shows the target in the user's pressure unit.
    QRect TargetBox() const { return QRect(QPoint(m_x - 59, m_y), QPoint(m_x + 2, m_y + 31)); }
    double GetTarget() const { return m_target; }
    // The target dialog: starts at a value in mmHg, answers false when cancelled.
    using TargetDialog = std::function<bool(double& target, QWidget* owner)>;
    static TargetDialog& Dialog();

private:
    CComManualFE* m_pManual;
    double m_target = 0.0;
};

class CMCCtrlXDucerKn : public CMCCtrlBitmap {
public:
    CMCCtrlXDucerKn(CManualControlView6573* view, CComManualFE* manual, char layoutChar);
    CMCControl* CreateInstance(QPoint position, char parameter) override;
    void PrepareMenu(CMCMenu& menu) override;
    void OnCommand(uint16_t command, CManualControlViewBase* view) override;

private:
    CManualControlView6573* m_pView;
    CComManualFE* m_pManual;
};

class CMCCtrlDifferentialXDucerKn : public CMCCtrlBitmap {
public:
    CMCCtrlDifferentialXDucerKn(CComManualFE* manual, char layoutChar);
    CMCControl* CreateInstance(QPoint position, char parameter) override;

private:
    CComManualFE* m_pManual;
};

class CMCCtrlElevatorKn : public CMCCtrlElevator {
public:
    CMCCtrlElevatorKn(CComManualFE* manual, bool tall, char layoutChar);
    CMCControl* CreateInstance(QPoint position, char parameter) override;
    void Draw(CDC& dc) override;
    void Raise() override;
    void Lower() override;
    void Stop() override;
    // Where it draws: its rails, platform and outline reach far beyond its position.
    QRect DrawnRect() const;

private:
    CComManualFE* m_pManual;
    bool m_fTall;
};

class CManualControlView6573 : public CManualControlViewGraph,
                               public CManualSnk,
                               public CBaseUnitsNotify,
                               public CInstConfigNotify {
public:
    // `hasPoTube` chooses the layout with the Po branch (valve 6, the Po box and its unit).
    CManualControlView6573(QWidget* parent, CManualStatusSource* source, CInstConfigBase* config,
                           bool hasPoTube, const QRect& rect);
    ~CManualControlView6573() override;
    // The size the schematic needs to be drawn whole (every control and the elevator, with a
    // margin for the labels beside them).
    QSize ContentSize() const;

    void SetShowUnits(bool on);
    bool GetShowUnits() const { return m_fShowUnits; }
    // Service mode (option flag 6) switched on or off.
    void OnServiceModeChanged(bool on);
    static bool IsServiceMode();
    static void SetServiceMode(bool on);

    void OnValve(int index, bool open) override;
    void OnElevator(const uint8_t* flags) override;
    void OnSampleServo(const uint8_t* group) override;
    void OnBalanceServo(const uint8_t* group) override;
    void OnSamplePressure(float value, uint32_t raw) override;
    void OnQuantityAdsorbed(float value, uint32_t raw) override;
    void OnPortDifferentialPressure(float value, uint32_t raw) override;
    void OnPoPressure(float value, uint32_t raw) override;
    void OnReservoirTemperature(float value, uint32_t raw) override;
    void OnUpdateEnd() override;
    void OnUnitChanged(CUnitsType type, int16_t code) override;
    void OnUnitsChanged() override;
    void OnManualControlChanged(bool manual) override;

    // The control the status handlers would change (null when the layout has none).
    CMCControl* FindValve(int index);
    CMCControl* FindNamed(char layoutChar, uint16_t parameter);
    bool HasPoTube() const { return m_fPoTube; }

    static const char* const* PoTubeLayout();
    static const char* const* PlainLayout();
    // The text of a differential pressure: its value, or "---"/"+++" beyond the range.
    static CStr DifferentialText(float value);

private:
    void ApplyManualControl(bool manual);
    void ShowValue(char box, uint16_t parameter, const CStr& text);
    CStr ValueText(double value, uint32_t raw, int kind) const;
    void RefreshUnitsLabel();

    CInstConfigBase* m_pConfig;
    bool m_fPoTube;
    bool m_fShowUnits = true;
    // The kept prototypes, through which the handlers find their controls.
    std::unique_ptr<CMCCtrlValveKnTandem> m_pTandemH, m_pTandemN;
    std::unique_ptr<CMCCtrlValveKn> m_pValve;
    std::unique_ptr<CMCCtrlBalanceServoKn> m_pBalance;
    std::unique_ptr<CMCCtrlSampleServoKn> m_pSample;
    std::unique_ptr<CMCCtrlXDucerKn> m_pXDucer;
    std::unique_ptr<CMCCtrlDifferentialXDucerKn> m_pDiff;
    std::unique_ptr<CMCCtrlBorderText> m_pTextE, m_pTextS, m_pTextU, m_pTextD, m_pTextO;
    std::unique_ptr<CMCCtrlBorderText> m_pLabelX;
    std::unique_ptr<CMCCtrlElevatorKn> m_pElevator;
};
