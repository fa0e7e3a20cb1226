// The collected Po and temperature editor of an analysed sample: the Po source and the
// temperature source as one combined choice, the entered Po and temperature, and the ambient
// temperature where the family has it.
#pragma once

#include <QString>

#include "desktop/core/base_units.h"
#include "desktop/sample/collected_data.h"
#include "desktop/ui/editor.h"

class CMMRadioField;
class CRecordRadio;

enum ECollPoTControls : unsigned {
    kPoTTemplate = 5216,
    kPoTTemplateInterval = 5217,   // option 1049
    kPoTTemplateInterval2 = 5219,  // option 1049 with 1054 or program flag 21
    kPoTTemplateHiddenInterval = 5030,
    kPoTTemplatePort3 = 5222,
    kPoTTemplateSeparate = 5510,   // option 1044: Po and temperature kept apart
    kCtlPoTChoice0 = 11710,        // 11710-11719, one per combined index
    kCtlPoTChoiceLabel0 = 11720,   // 11720-11730
    kCtlPoTHiddenChoice0 = 11762,  // 11762-11770 on the form without the interval table
    kCtlPoTPoLabel = 11740,
    kCtlPoTEnteredPo = 11741,
    kCtlPoTUnitName = 11742,
    kCtlPoTPoUnits = 11743,
    kCtlPoTPoNote = 11744,
    kCtlPoTTemperature = 11745,
    kCtlPoTTemperatureLabel = 11746,
    kCtlPoTTemperatureUnits = 11747,
    kCtlPoTInterval = 11748,
    kCtlPoTIntervalLabel = 11749,
    kCtlPoTIntervalUnits = 11750,
    kCtlPoTPsatName = 11752,
    kCtlPoTPsatLabel = 11753,
    kCtlPoTPsatTable = 11754,
    kCtlPoTAmbientLabel = 11776,
    kCtlPoTAmbient = 11777,
    kCtlPoTAmbientUnits = 11778,
};

// The controls of the separate form (option 1044): a Po choice and a temperature choice.
enum ESeparateCollPoTControls : unsigned {
    kCtlSepPoChoice0 = 12600,  // 12600 + the separate choice (12607 with option 1049)
    kCtlSepPoChoiceInterval = 12607,
    kCtlSepTemperatureEntered = 12610,
    kCtlSepTemperatureFromPo = 12611,
    kCtlSepPoSampleLabel = 12612,
    kCtlSepPoSample = 12613,
    kCtlSepPoSampleUnits = 12614,
    kCtlSepEditPsat = 12615,
    kCtlSepPsatText = 12616,
    kCtlSepPsatCombo = 11751,
    kCtlSepPsatRange = 11755,
    kCtlSepPsatTemperatureRange = 11756,
};

void RegisterCollPoAndTTemplates();

class CContainer;
class CSeparateCollPoAndTEditor;

// Opens the collected Po and temperature form that the data's family uses (the separate form
// with option 1044, else the combined one) in a child of the container opened for `owner`, or
// brings forward the child that already shows it. False when no form could be made.
bool OpenCollPoAndTEditor(CContainer* container, Editor* owner, CGasAdsCollectedData& data,
                          bool entryOnly, bool optionFlag21 = false, Hub* hub = nullptr,
                          const QString& filePath = {});

class CGasCollPoAndTEditor : public CMMIEditor, public CBaseUnitsNotify {
public:
    // `entryOnly` keeps the measured choices out of reach (an isotherm entered by hand).
    CGasCollPoAndTEditor(CContainer* container, CGasAdsCollectedData& data, bool entryOnly,
                         bool optionFlag21 = false, Hub* hub = nullptr,
                         const QString& filePath = {});
    ~CGasCollPoAndTEditor() override;
    int ShownIndex() const { return m_index; }
    // The user chose other units: the caption and the choices' texts name the new Po unit.
    void OnUnitsChanged() override;

private:
    int OnChoiceClicked(zEvent*);
    int OnValueCommitted(zEvent*);
    void OnChoiceChanged(bool byUser);
    unsigned ChoiceControl(int index) const;

    CGasAdsCollectedData& m_data;
    CGasCollPoAndT& m_record;
    bool m_entryOnly;
    bool m_hiddenInterval;
    int m_index;
    int m_choices;
    CRecordRadio* m_choice = nullptr;
};

// The separate form: how Po is obtained (eight choices) and how the bath temperature is (entered
// or derived from Po) chosen apart. A Po or temperature that the choice cannot give above zero is
// taken back to an entered one, with a warning that says why.
class CSeparateCollPoAndTEditor : public CMMIEditor, public CBaseUnitsNotify {
public:
    // The separate choices (Po options 5, 4, 6, 8, 2, 7, 0, 1).
    enum EPoOption : int {
        kMeasureEach = 0,
        kMeasureSample = 1,
        kMeasureAndAdjust = 2,
        kMeasureOverSource = 3,
        kCalculateFromPsat = 4,
        kCalculateFromT = 5,
        kEnter = 6,
        kMeasureInterval = 7,
    };
    static constexpr unsigned kTextPoNotAboveZero = 6254;
    static constexpr unsigned kTextTemperatureNotAboveZero = 6255;

    CSeparateCollPoAndTEditor(CContainer* container, CGasAdsCollectedData& data, bool entryOnly,
                              Hub* hub = nullptr, const QString& filePath = {});
    ~CSeparateCollPoAndTEditor() override;

    // An entered isotherm offers only an entered Po or one calculated from the temperature.
    virtual void SetEntryOnly(bool on);
    void Revert() override;
    void OnUnitsChanged() override;
    // The choice shown (-1: the stored option is one the form does not offer here).
    int ShownChoice() const { return m_choice; }
    // Opens the editor of the record's own saturation-pressure table, or brings it forward.
    int OnPsatTable(zEvent* = nullptr);

private:
    int OnChoiceClicked(zEvent*);
    int OnValueCommitted(zEvent*);
    // Stores the choice the user made, checks it and shows what it enables.
    void OnChoiceChanged(bool byUser);
    // A Po calculated from the saturation-pressure table must be above zero at every point, and
    // a temperature derived from Po above absolute zero; otherwise the choice goes back to an
    // entered value and the user is told.
    void ValidatePoAndTemperature();
    // Enables the buttons and fields of the choice; stores nothing.
    void ShowChoice();
    bool IsChoiceEnabled(int choice) const;
    void ShowControl(unsigned id, bool show);
    void EnableControl(unsigned id, bool on);
    int ChoiceOfRecord() const;

    CGasAdsCollectedData& m_data;
    CGasCollPoAndT& m_record;
    bool m_entryOnly;
    bool m_intervalButton;
    int m_choice = kEnter;
    CMMRadioField* m_poChoice = nullptr;
    CRecordRadio* m_temperature = nullptr;
    // The pressure unit name the form's texts show now.
    QString m_shownUnit;
};
