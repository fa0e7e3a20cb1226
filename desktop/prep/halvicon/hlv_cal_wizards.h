// The degas unit's zero and servo-valve calibrations: scripts the unit runs by itself, offered as
// confirm-and-monitor functions. The confirm page says what will happen; Start sends the unit a
// one-instruction script on its script channel; the monitor page follows the unit's pressure
// while it runs; on success the calibration is logged and announced, and the unit is asked for
// its new record, which the calibration controller merges (stamping the dates the unit left
// open).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/control/confirm_monitor.h"
#include "desktop/control/frames/wizard_frame.h"
#include "desktop/prep/halvicon/hlv_sources.h"

class CCalSystemHLV;
class CInstConfig941;
class CInstrumentHLV;
class QLabel;

// The script channel of the unit: a script goes with the bytes written, not the whole buffer.
class CHLVScriptChannel : public CScriptTransportChannel {
public:
    using CScriptTransportChannel::CScriptTransportChannel;
    bool Execute(const std::vector<uint8_t>& script) override;
    void SetLength(size_t length) { m_Length = length; }

private:
    size_t m_Length = 0;
};

class CCalTypeHLV : public CWizConfMonType {
public:
    enum EKind { kZero, kServo };
    enum : unsigned {
        kMsgZeroCaption = 8431,
        kMsgServoCaption = 8433,
        kMsgZeroNote = 8435,
        kMsgServoNote = 8436,
        kMsgZeroLog = 8437,
        kMsgServoLog = 8438,
        kMsgZeroCancel = 8517,
        kMsgServoCancel = 8518,
    };
    static SWizConfMonSettings Settings(EKind kind);

    CCalTypeHLV(EKind kind, CCalSystemHLV& calibration, std::shared_ptr<CInstConfig941> config,
                std::shared_ptr<CInstrumentHLV> instrument, CInstLog* log);
    ~CCalTypeHLV() override;

    EKind Kind() const { return m_eKind; }
    std::unique_ptr<CWizConfMonOp> CreateOp(CWizConfMonWizard* wizard) override;
    // One record: the opcode and a payload length of 0.
    bool FillScript(std::vector<uint8_t>& script);
    // Not while a run holds the unit or any of its ports.
    bool IsAvailable() const override;
    bool CanStart() override;
    // A cancel is asked first (8517, 8518) and what was cancelled goes into the unit's log.
    CStr GetCancelLogText() const override;
    CStr GetCancelQuestion() const override;
    void OnScriptState3() override;
    std::unique_ptr<CWizzardContent> CreateMonitorView() override;
    CManualHLVSrc* ManualSource() const;

private:
    EKind m_eKind;
    CCalSystemHLV& m_Calibration;
    std::shared_ptr<CInstConfig941> m_pConfig941;
    std::shared_ptr<CInstrumentHLV> m_pInstrument;
    std::unique_ptr<CHLVScriptChannel> m_pChannel;
};

// The window of a calibration: what will happen, then the unit's pressure while it runs.
class CHLVCalWizardFrame : public CWizardFrameBase {
public:
    CHLVCalWizardFrame(CWizConfMon& controller, CCalTypeHLV& type);
    ~CHLVCalWizardFrame() override;
    // The cancel question opens over this window while it is the function's.
    void ShowQuestionsHere();
    QWidget* CreateHeader(QWidget* parent) override;
    CWizardPage* CreateStatePage(QWidget* parent) override;
    void OnWizardChanged() override;

private:
    CWizConfMon& m_Controller;
    CCalTypeHLV& m_Type;
    QWidget* m_pQuestionsOn = nullptr;
};

// The page: the confirmation text, and the unit's pressure (as DMC1000Torr) while it runs.
class CHLVCalWizardPage : public CWizardPage, public CManualHLVSnk {
public:
    CHLVCalWizardPage(CCalTypeHLV& type, QWidget* parent);
    ~CHLVCalWizardPage() override;
    void ShowPhase(int32_t phase);
    void OnPressure(float transducer) override;
    QLabel* Pressure() const { return m_pPressure; }

private:
    QLabel* m_pText;
    QLabel* m_pPressure;
    CCalTypeHLV& m_Type;
};
