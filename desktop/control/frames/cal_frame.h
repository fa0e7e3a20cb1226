// The windows of the calibrations: the wizard frame over a calibration's state machine, with one
// page whose fields follow the machine's state (the zero options, the reference pressure, the
// volume inputs, the Po option; the controller's status text while it runs; the results).
#pragma once

#include <map>

#include "desktop/control/calibration/cal_controllers.h"
#include "desktop/control/frames/wizard_frame.h"
#include "desktop/core/base_units.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The texts of the pressure zero that carry the saturation pressure's name as the user chose it.
constexpr unsigned kPressureZeroMinimizedCaption = 30060;  // unit number, Po name
constexpr unsigned kPressureZeroCaption = 30072;           // Po name, instrument title
constexpr unsigned kPressureZeroPoTubeChoice = 30073;      // Po name
// The pressure zero's window caption: it carries the Po name, so it is made anew when that changes.
CStr PressureZeroCaption(const CInstConfigBase* config, bool minimized);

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
        // The pressure zero's ready view: the Po name, the choice of tube (the Po tube, or the
        // sample tube with its note) and the choice's label.
        kPoName = 101,
        kPoTubeChoice = 102,
        kSampleTubeChoice = 103,
        kSampleTubeNote = 104,
        kTubeChoiceLabel = 105,
    };

    CCalPage(CCalWizardHandler& wizard, QWidget* parent);
    // Follows the machine: new fields when its state changed, the status text always.
    void Sync();
    uint16_t ShownState() const { return m_uShownState; }
    // Builds the fields anew, for texts that changed with a unit (the values are the machine's).
    void RefreshTexts() { Rebuild(); }

private:
    void Rebuild();
    void Clear();
    QCheckBox* AddCheck(int id, const QString& text, bool on);
    QLineEdit* AddEdit(int id, const QString& label, const QString& text);
    QLabel* AddText(int id, const QString& text);
    QRadioButton* AddRadio(int id, const QString& text, bool on);
    // Applies a change of a field to the machine and mirrors its buttons.
    void Changed();

    CCalWizardHandler& m_rWizard;
    QWidget* m_pFields = nullptr;
    QLabel* m_pMonitor = nullptr;
    uint16_t m_uShownState = 0xFFFF;
    bool m_fBuilding = false;
};

// The window of a calibration. The pressure zero's caption and ready view name the saturation
// pressure as the user chose it ("Po" or "p°"): they follow a change of that choice while the
// window is open.
class CCalFrame : public CWizardFrameBase, public CBaseUnitsNotify {
public:
    explicit CCalFrame(CCalController& controller);
    QWidget* CreateHeader(QWidget* parent) override;
    CWizardPage* CreateStatePage(QWidget* parent) override;
    void OnWizardChanged() override;
    CCalPage* Page() const;
    void OnUnitChanged(CUnitsType type, int16_t code) override;

private:
    bool IsPressureZero() const;
    void ShowCaption();

    CCalController& m_rCal;
};

// The entry the program's menu calls for a calibration: opens (or brings to the top) its window.
bool OpenCalibration(CCalController& controller);
