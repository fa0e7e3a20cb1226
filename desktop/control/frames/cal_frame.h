// The windows of the calibrations: the wizard frame over a calibration's state machine, with one
// page whose fields follow the machine's state (the zero options, the reference pressure, the
// volume inputs, the Po option; the controller's status text while it runs; the results).
#pragma once

#include <map>

#include "desktop/control/calibration/cal_controllers.h"
#include "desktop/control/frames/wizard_frame.h"

class QCheckBox;
class QLabel;
class QLineEdit;

class CCalPage : public CWizardPage {
public:
    enum EControl : int {
        kMonitor = 200,
        kFirstOption = 300,  // the zero transducer's four options, the Po option
        kReference = 320,
        kSampleFlag = 321,
        kPoFlag = 322,
        kFirstInput = 330,
        kSecondInput = 331,
        kResult = 340,
    };

    CCalPage(CCalWizardHandler& wizard, QWidget* parent);
    // Follows the machine: new fields when its state changed, the status text always.
    void Sync();
    uint16_t ShownState() const { return m_uShownState; }

private:
    void Rebuild();
    void Clear();
    QCheckBox* AddCheck(int id, const QString& text, bool on);
    QLineEdit* AddEdit(int id, const QString& label, const QString& text);
    QLabel* AddText(int id, const QString& text);
    // Applies a change of a field to the machine and mirrors its buttons.
    void Changed();

    CCalWizardHandler& m_rWizard;
    QWidget* m_pFields = nullptr;
    QLabel* m_pMonitor = nullptr;
    uint16_t m_uShownState = 0xFFFF;
    bool m_fBuilding = false;
};

class CCalFrame : public CWizardFrameBase {
public:
    explicit CCalFrame(CCalController& controller);
    QWidget* CreateHeader(QWidget* parent) override;
    CWizardPage* CreateStatePage(QWidget* parent) override;
    void OnWizardChanged() override;
    CCalPage* Page() const;

private:
    CCalController& m_rCal;
};

// The entry the program's menu calls for a calibration: opens (or brings to the top) its window.
bool OpenCalibration(CCalController& controller);
