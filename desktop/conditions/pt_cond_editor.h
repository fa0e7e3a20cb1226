// The compact editor of the analysis conditions, for analyzer families that measure at target
// pressures only: the target pressure table's grid with the conditions' header (file chooser,
// adsorptive, absolute-pressure switch) and one button for each other group, whose pages open in
// child containers.
#pragma once

#include "desktop/conditions/cond_forms.h"

#include <functional>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/conditions/analysis_cond_editor.h"
#include "desktop/conditions/pressure_table_editor.h"
#include "desktop/ui/file_pick_combo.h"

class CMMCheckField;
class CFileSelectComboField;
namespace qvx {
class CLocalAdsorptiveCombo;
}

enum EPTCondControls : unsigned {
    kPTCondTemplate = CondForm(5466),
    kPTCondTableRowsTemplate = CondForm(5459),  // option 1047
    kPTCondDoseTemplate = CondForm(5032),       // option 7177: the pressure-or-dosing button
    kCtlPTConditionsFile = 11478,
    kCtlPTNote = 11551,
    kCtlPTPressureOrDosing = 11507,
};

// Registers the compact editor's forms: from then on conditions of families without the full
// editor open in the compact one. `optionKeySet` answers whether one of the program's option
// flags is set (the Po page asks for flag 21).
void RegisterConditionsCompactEditor(std::function<bool(int)> optionKeySet = {});

class CPTAnalysisCondEditor : public CGasAdsPressTableEditor, public CBaseUnitsNotify {
public:
    CPTAnalysisCondEditor(unsigned templateId, CContainer* container, CGasAdsAnalysisCond& cond,
                          Hub* hub, const QString& filePath);
    ~CPTAnalysisCondEditor() override;

    bool OpenPreparationPage();
    bool OpenFreeSpacePage();
    bool OpenEquilibrationPage();
    bool OpenPoAndTemperaturePage();
    bool OpenBackfillPage();
    bool OpenPressureOrDosingPage();
    // Opens the analysis adsorptive's own editor beside the conditions.
    bool OpenAdsorptiveEditor();
    Editor* AdsorptiveEditor() const { return m_adsorptiveEditor.GetEditor(); }
    qvx::CLocalAdsorptiveCombo* AdsorptiveCombo() const { return m_adsorptive; }
    Editor* FindPage(unsigned templateId) const;
    // The form of each page for the conditions' family.
    unsigned PoAndTemperatureTemplate() const;
    unsigned BackfillTemplate() const;

    int OnAbsolutePressureChanged(zEvent*);
    int OnConditionsFileChosen(zEvent*);
    void OnRecordNotify(const SHubKey& key, CBaseRequest& request) override;
    // The Po button names the user's Po unit while the editor is open.
    void OnUnitChanged(CUnitsType type, int16_t code) override;
    void OnUnitsChanged() override;

private:
    bool OpenPage(unsigned templateId, const std::function<void(CContainer*)>& make);

    CGasAdsAnalysisCond& m_cond;
    CFileSelectComboField* m_file = nullptr;
    qvx::CLocalAdsorptiveCombo* m_adsorptive = nullptr;
    QString m_fileName;
    bool m_adsorptiveEnabled = false;
    CAdsorptiveEditorLink m_adsorptiveEditor;
};
