// The Po and temperature pages of the analysis-conditions editors. Both forms edit the
// conditions' Po and temperature group: the combined form (in the conditions editor's header)
// offers each pair of a Po option and a temperature option as one choice; the separate form here
// offers the Po choice and the temperature choice apart, with the saturation-pressure adsorptive
// that a Po calculated from the temperature uses.
#pragma once

#include "desktop/conditions/cond_forms.h"

#include <memory>

#include "desktop/core/base_units.h"
#include "desktop/gas/po_and_t_dc.h"
#include "desktop/ui/editor.h"

class CContainer;
class CSubsetOptions;
class CAdsorptiveComboBox;
class CMMRadioField;
class CAdsorptiveEditorLink;
struct zEvent;
namespace qvx {
class CLocalAdsorptiveCombo;
}

enum ESeparatePoTControls : unsigned {
    kSeparatePoTTemplate = CondForm(5510),
    kCtlPoSepFirst = 12600,  // 12600 + the separate choice
    kCtlPoSepInterval = 12607,
    kCtlTempEntered = 12610,
    kCtlTempFromPo = 12611,
    kCtlPoSample = 12613,
    kCtlPoSepEditPsat = 12615,
    kCtlPoSepPsatText = 12616,
    kCtlPoComputedT = 12618,
    kCtlPoSepEntered = 11741,
    kCtlPoSepBath = 11745,
    kCtlPoSepInterval2 = 11748,
    kCtlPsatCombo = 11751,
    kCtlPsatName = 11752,
    kCtlPsatTable = 11754,
    kCtlPsatRange = 11755,
    kCtlPsatTemperatureRange = 11756,
};

enum ECombinedPoTControls : unsigned {
    kCombinedPoTTemplate = CondForm(5217),
    // The same combined choice on the forms of other families.
    kCombinedPoTPlainTemplate = CondForm(5216),
    kCombinedPoTNoEachTemplate = CondForm(5219),  // no Po measured at each point
    kCombinedPoTPort3Template = CondForm(5222),
    kCombinedPoTMinuteTemplate = CondForm(5030),  // also carries the shorter run of choices
    kCtlPoChoiceFirst = 11710,
    kCtlPoChoiceLast = 11719,
    kCtlPoCaptionFirst = 11720,  // 11720 + index, beside its choice
    kCtlPoShortFirst = 11762,    // 11762-11770: indexes 0 to 8 (family option 1032)
    kCtlPoShortLast = 11770,
    kCtlPsatLabel = 11740,
    kCtlEnteredPo = 11741,
    kCtlPoUnitName = 11742,
    kCtlEnteredPoUnit = 11743,
    kCtlEnteredPoNote = 11744,
    kCtlBathTemperature = 11745,
    kCtlPoInterval = 11748,
    kCtlPsatNameLabel = 11753,
    kCtlPoTNote = 11757,
    kCtlAmbientTemperature = 11777,
};

// The separate choice of a Po option and back: measurePort3 has no button and shows as entered.
int PoOptionToSeparateChoice(int poOption);
int SeparateChoiceToPoOption(int choice);

// What both forms share: the group, the saturation-pressure adsorptive and its table as they
// were when the form opened (a return to the stored adsorptive in the combo puts them back).
class CPoAndTEditor : public CMMIEditor, public CBaseUnitsNotify {
public:
    CPoAndTEditor(unsigned templateId, CContainer* container, qvx::PoAndTDC& record, Hub* hub,
                  const QString& filePath);
    // The conditions' absolute-pressure switch changed (a user's commit).
    virtual void SetAbsolutePressure(bool on) = 0;

    int OnAdsorptiveSelected(zEvent*);
    int OnPsatTable(zEvent*);
    void ShowPsatRange();
    void ShowTemperatureRange();
    CAdsorptiveComboBox* PsatCombo() const { return m_combo; }

    // A change of the record announced on the hub redraws the range texts; the sample's lock
    // notice locks the fields.
    void OnRecordNotify(const SHubKey& key, CBaseRequest& request) override;
    // The user chose other units: the range texts and the captions that name a unit follow.
    void OnUnitChanged(CUnitsType type, int16_t code) override;
    void OnUnitsChanged() override;

protected:
    void TakeCopies();
    // The pressure-symbol unit changed: the page's title names it.
    virtual void ShowPressureSymbolUnit();

    qvx::PoAndTDC& m_poT;
    QString m_filePath;
    CAdsorptiveComboBox* m_combo = nullptr;

private:
    CStr m_savedName, m_savedDescription;
    qvx::CPsatVsTDC m_savedTable;
    double m_savedManifold = 0;
};

// The page with one combined choice of how Po and the bath temperature are obtained (index 0 to
// 9; 10 is a stored pair that no button offers). When nobody answers for the sample's lock state
// the page binds nothing.
class CCombinedPoAndTEditor : public CPoAndTEditor {
public:
    CCombinedPoAndTEditor(unsigned templateId, CContainer* container, qvx::PoAndTDC& record,
                          const CSubsetOptions& options, Hub* hub, const QString& filePath,
                          bool absolute);
    ~CCombinedPoAndTEditor() override;

    // The user's choice: stores the pair of options the index stands for.
    int OnChoiceChanged(zEvent*);
    void SetAbsolutePressure(bool on) override;
    void ShowPressureSymbolUnit() override;
    uint16_t GetIndex() const { return m_index; }
    uint16_t GetLockState() const { return m_lockState; }

private:
    // Shows the controls of the index and enables the choice; stores nothing.
    void ShowChoice();
    // The sample is analysed, running or taken over: the choice and the values stay as they are.
    bool IsLockedByState() const {
        return m_lockState == 1 || m_lockState == 2 || m_lockState == 4;
    }
    void DisableForLockState();
    // The caption beside index 5 names absolute pressures while the switch is on.
    void ShowCaptions();
    void ShowControl(unsigned id, bool show);

    uint16_t m_index = 5;
    uint16_t m_lockState = 0;
    bool m_absolute;
    bool m_option1029;
    bool m_shortRun;
    CMMRadioField* m_choice = nullptr;
    CMMField* m_entered = nullptr;
    CMMField* m_computedT = nullptr;
    CMMField* m_bath = nullptr;
    CMMField* m_unitName = nullptr;
    CMMField* m_note = nullptr;
    // The note's own text beside a Po the run takes as entered.
    QString m_enteredNote;
};

class CSeparatePoAndTEditor : public CPoAndTEditor {
public:
    CSeparatePoAndTEditor(unsigned templateId, CContainer* container, qvx::PoAndTDC& record,
                          const CSubsetOptions& options, bool optionFlag21, Hub* hub,
                          const QString& filePath, bool absolute);
    ~CSeparatePoAndTEditor() override;

    void Revert() override;
    void SetAbsolutePressure(bool on) override;
    void ShowPressureSymbolUnit() override;
    // The user's choice in either group: stores the Po option of the Po choice.
    int OnChoiceClicked(zEvent*);
    int GetChoice() const { return m_choice; }
    // Opens the saturation-pressure adsorptive's own editor beside the form.
    int OnEditPsatAdsorptive(zEvent* = nullptr);
    // That editor closed: the adsorptive files are listed afresh and may be chosen again.
    void OnPsatAdsorptiveEditorClosed();
    Editor* PsatAdsorptiveEditor() const;
    qvx::CLocalAdsorptiveCombo* LocalCombo() const { return m_localCombo; }

private:
    // Enables the buttons and fields of the choice shown; stores nothing.
    void ShowChoice();
    // The choice the stored options are shown as (under absolute pressures every Po option but
    // entered and calculated-from-temperature shows as entered).
    int ShownChoice() const;

    int32_t m_choice = 6;
    bool m_absolute;
    bool m_hasIntervalButton;
    bool m_noMeasureEach;
    CMMRadioField* m_poChoice = nullptr;
    CMMRadioField* m_temperature = nullptr;
    CMMField* m_bath = nullptr;
    CMMField* m_computedT = nullptr;
    qvx::CLocalAdsorptiveCombo* m_localCombo = nullptr;
    std::unique_ptr<CAdsorptiveEditorLink> m_psatEditor;
    // The unit name the form's texts show now.
    QString m_shownUnit;
};

void RegisterSeparatePoAndTTemplate();
void RegisterCombinedPoAndTTemplates();
