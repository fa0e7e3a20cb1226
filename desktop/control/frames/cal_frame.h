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
        // The live readings of a running calibration and their captions.
        kSamplePressure = 210,
        kSamplePressureCaption = 220,
        kPoPressure = 230,
        kPoPressureCaption = 240,
        kPortDifferential = 241,
        kPortDifferentialCaption = 242,
        kQuantityAdsorbed = 243,
        kQuantityAdsorbedCaption = 244,
        // The scale calibration: the transducers to scale (its first page), then the reference
        // pressure and the button that reads it from the analyzer; the sample and Po pressures
        // while it runs and at its end.
        kSampleFlag = 110,
        kPoFlag = 120,
        kReference = 102,
        kReadReference = 500,
        kScaleSample = 110,
        kScalePo = 120,
        // The volume calibration: its two inputs; the sample pressure, the servo's target and
        // the fitted percentages of nominal while it runs; the old and new percentages at its
        // end.
        kFirstInput = 161,
        kSecondInput = 162,
        kVolumeSample = 163,
        kVolumeTarget = 164,
        kAdsorptionPercent = 165,
        kNewAdsorptionPercent = 166,
        kDesorptionPercent = 167,
        kNewDesorptionPercent = 168,
        kInputError = 171,  // the range of an input out of it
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
    // A value shown beside its caption.
    QLabel* AddValue(int captionId, const QString& caption, int id);
    // The running pages' live values, from the machine's latest readings and results.
    void ShowValues();
    void SetValue(int id, const QString& text);
    // Applies a change of a field to the machine and mirrors its buttons.
    void Changed();

    CCalWizardHandler& m_rWizard;
    QWidget* m_pFields = nullptr;
    QLabel* m_pMonitor = nullptr;
    uint16_t m_uShownState = 0xFFFF;
    uint32_t m_ulShownReads = 0;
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
