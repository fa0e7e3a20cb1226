// The degas unit's manual-control schematic: its valves, the servo valve, the six port heaters
// and the two pressure readouts, laid out on the schematic framework's 8-pixel grid, kept in step
// with the unit's full status and sending the user's actions as the unit's byte code through its
// manual source.
#pragma once

#include <QRect>
#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/control/views/manual_control_view.h"
#include "desktop/control/views/mc_controls.h"
#include "desktop/core/base_units.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/prep/halvicon/hlv_sources.h"

class QWidget;

// Valve n (1-9) of the map is the unit's valve n - 1.
class CMCCtrlValve941 : public CMCCtrlValve {
public:
    CMCCtrlValve941(CManualHLVSrc* source, char layoutChar);
    CMCControl* CreateInstance(QPoint position, char parameter) override;
    void Open() override;
    void Close() override;
    void Pulse() override;
    // The unit's report: the picture follows it.
    void Show(bool open) { m_frame = open ? 1 : 0; }

private:
    CManualHLVSrc* m_pSource;
};

// Heater n (1-6) of the map is port n - 1's heater: a double-click switches an on heater off and
// asks for the target and ramp of an off one, as its popup menu's two commands do. Its boxes
// below show the temperature ("---" from 900 on), and while on the target and the ramp; heater 1
// names the three boxes on their left.
class CMCCtrlHLVHeater : public CMCCtrlBitmap {
public:
    static constexpr double kNoTemperature = 900.0;
    enum : uint16_t { kMenu = 3569, kCmdSwitchOn = 3570, kCmdSwitchOff = 3571, kCursor = 1064 };
    enum : unsigned {
        kMsgTemperatureLabel = 8519,
        kMsgTargetLabel = 8520,
        kMsgRampLabel = 8521,
        kMsgDialogUnits = 8522,
        kMsgDialogTitle = 8523,
    };
    // The heater's on-dialog: answers false when cancelled.
    using OnDialog = std::function<bool(int port, double& target, double& ramp, QWidget* owner)>;
    static OnDialog& Dialog();

    CMCCtrlHLVHeater(CManualHLVSrc* source, char layoutChar);
    CMCControl* CreateInstance(QPoint position, char parameter) override;
    void Activate(CManualControlViewBase* view) override;
    void PrepareMenu(CMCMenu& menu) override;
    void OnCommand(uint16_t command, CManualControlViewBase* view) override;
    void Draw(CDC& dc) override;
    QColor GetColor() const override;
    void Show(bool on, double target, double ramp, double temperature);
    // Asks for the target and ramp and switches the heater on with them.
    void SwitchOn(CManualControlViewBase* view);
    void SwitchOff();
    bool IsOn() const { return m_fOn; }
    // The texts of the three boxes.
    CStr TemperatureText() const;
    CStr TargetText() const;
    CStr RampText() const;
    // The boxes' names, drawn beside heater 1 only (empty for the others).
    std::vector<CStr> LabelTexts() const;

private:
    CManualHLVSrc* m_pSource;
    bool m_fOn = false;
    uint16_t m_uTarget = 10;
    double m_dRamp = 10.0;
    uint16_t m_uTemperature = 0;
};

class CMCCtrlServoValve941 : public CMCCtrlStdServoValve {
public:
    CMCCtrlServoValve941(CManualHLVSrc* source, char layoutChar);
    CMCControl* CreateInstance(QPoint position, char parameter) override;
    void ApplyTarget(bool on, double target) override;
    void SwitchOff() override;
    // Fully open: the unit takes a negative target for it.
    void ThirdAction() override;
    void Show(bool on, uint16_t target);

private:
    CManualHLVSrc* m_pSource;
};

// Operable only while the unit's configuration has manual control on (the unit's menu toggles
// it): a run must never have its valves and heaters worked from here. The view follows that
// flag, the unit changes of the user and the always-show-gauge option (option flag 6).
class CManualControlViewHLV : public CManualControlViewGraph,
                              public CManualHLVSnk,
                              public CInstConfigNotify,
                              public CBaseUnitsNotify {
public:
    static constexpr int kColumns = 78;
    static constexpr int kRows = 39;
    enum : unsigned { kMsgCaptionLeft = 8474, kMsgCaptionRight = 8473 };
    // The gauge shows below this, and only while the transducer reads below kGaugeTransducer.
    static constexpr double kGaugeLimit = 950.0;
    static constexpr double kGaugeTransducer = 2.0;
    // The program's option flag that always shows the vacuum gauge.
    static constexpr int kOptionAlwaysShowGauge = 6;
    static bool AlwaysShowGauge();

    CManualControlViewHLV(QWidget* parent, CManualHLVSrc& source, CInstConfigBase& config);
    ~CManualControlViewHLV() override;

    CMCCtrlValve941* Valve(int number) const;
    CMCCtrlHLVHeater* Heater(int number) const;
    CMCCtrlServoValve941* Servo() const;
    CMCCtrlBorderText* Text(char code, int number) const;

    void OnVacuumGauge(float gauge, float transducer) override;
    void OnPressure(float transducer) override;
    void OnServo(const SHLVServoState& servo) override;
    void OnValve(int valve, bool open) override;
    void OnHeater(int port, bool on, double target, double ramp, double temperature) override;
    void OnUpdateEnd() override;
    void OnFullStatus(const SHLVFullStatus& status) override;
    void OnManualControlChanged(bool manual) override;
    void OnUnitsChanged() override;
    void OnUnitChanged(CUnitsType type, int16_t code) override;
    // Option flag 6 changed (also read again with every report of the unit).
    void OnAlwaysShowGaugeChanged(bool on);

private:
    void ApplyManualControl(bool manual);
    void ShowGauge(bool checkTransducer);

    bool m_fAlwaysShowGauge;
    float m_fGauge = 0.0f;
    float m_fTransducer = 0.0f;
    std::unique_ptr<CMCCtrlValve941> m_pValve;
    std::unique_ptr<CMCCtrlHLVHeater> m_pHeater;
    std::unique_ptr<CMCCtrlServoValve941> m_pServo;
    std::unique_ptr<CMCCtrlBorderText> m_pTextB;
    std::unique_ptr<CMCCtrlBorderText> m_pTextO;
};
