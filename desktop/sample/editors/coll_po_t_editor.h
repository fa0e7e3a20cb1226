// The collected Po and temperature editor of an analysed sample: the Po source and the
// temperature source as one combined choice, the entered Po and temperature, and the ambient
// temperature where the family has it.
#pragma once

#include "desktop/sample/collected_data.h"
#include "desktop/ui/editor.h"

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
    kCtlPoTPsatName = 11752,
    kCtlPoTPsatLabel = 11753,
    kCtlPoTPsatTable = 11754,
    kCtlPoTAmbientLabel = 11776,
    kCtlPoTAmbient = 11777,
    kCtlPoTAmbientUnits = 11778,
};

void RegisterCollPoAndTTemplates();

class CGasCollPoAndTEditor : public CMMIEditor {
public:
    // `entryOnly` keeps the measured choices out of reach (an isotherm entered by hand).
    CGasCollPoAndTEditor(CContainer* container, CGasAdsCollectedData& data, bool entryOnly,
                         bool optionFlag21 = false, Hub* hub = nullptr,
                         const QString& filePath = {});
    ~CGasCollPoAndTEditor() override;
    int ShownIndex() const { return m_index; }

private:
    int OnChoiceClicked(zEvent*);
    int OnValueCommitted(zEvent*);
    void OnChoiceChanged(bool byUser);
    void OnUnitsChanged();
    unsigned ChoiceControl(int index) const;

    CGasAdsCollectedData& m_data;
    CGasCollPoAndT& m_record;
    bool m_entryOnly;
    bool m_hiddenInterval;
    int m_index;
    int m_choices;
    CRecordRadio* m_choice = nullptr;
};
