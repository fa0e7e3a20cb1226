// The form that edits an adsorptive property record, adapted to the controls its template holds
// and to the feature options of the file's instrument family; and the editor of the
// gas-adsorption program, which adds the gas-mixture button of dosing mode 4.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/gas/adsorptive_data.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/editor.h"
#include "desktop/ui/file_pick_combo.h"

class CContainer;

namespace qvx {

class CGasAdsAdsorptiveData;

class CAdsorptiveDataEditor : public CMMIEditor {
public:
    // Control ids of the adsorptive forms.
    enum : unsigned {
        kDensity = 105,
        kGasConstant = 107,
        kUseFSCorrection = 109,
        kBrowseFpi = 110,
        kManifold = 111,
        kName = 114,
        kNonCondensable = 116,
        kNonIdeality = 117,
        kPsatButton = 119,
        kSaveTable = 121,
        kHardSphere = 122,
        kArea = 102,
        kVaporTemperature = 125,
        kTableLabel = 128,
        kTableName = 129,
        kAdsorptiveCombo = 130,
        kMolecularWeight = 132,
        kDosingGroup = 135,
        kDosingFirst = 140,
        kVaporButton = 143,
        kMixtureModeButton = 144,
        kCorrectionFirst = 150,
        kConductivity = 153,
        kMixture = 160,
        kActivePercent = 162,
        kBalanceCombo = 165,
        kActiveCombo = 167,
        kVaporCheck = 169,
        kRelationFirst = 172,
        kRelationSecond = 173,
        kRelationText = 175,
        kParamA = 177,
        kParamB = 179,
        kParamC = 181,
        kTempLow = 183,
        kTempHigh = 186,
        kOptionA = 100,
        kVaporTempControl = 101,
        kOptionB = 120,
    };

    CAdsorptiveDataEditor(unsigned templateId, CAdsorptiveDataSubset& record, CContainer* container,
                          bool withMixtureMode);
    ~CAdsorptiveDataEditor() override;

    void RefreshFields() override;

    void SetupDosingButtons();
    void OnDosingModeChanged();
    void ApplyVaporMode();
    void UpdateVaporButton();
    void UpdateVaporTemperatureRange();
    void OnNonCondensableChanged();
    void UpdateTableState();
    void OnVaporRelationChanged();
    // Reads a gas property table file into the record; returns whether it was accepted.
    bool LoadTableFile(const QString& path);
    void OnBrowseFpi();
    void OnSaveTableAs();
    void OnActiveGasFileChanged(int argument);
    void OnBalanceGasFileChanged(int argument);
    void OnGasValueChanged();

    CAdsorptiveDataSubset& Record() { return m_record; }
    CMMRadioField* DosingRadio() const { return m_dosing; }
    CMMNumericEditField<double>* ManifoldField() const { return m_manifold; }
    CMMNumericEditField<double>* VaporTemperatureField() const { return m_vaporTemperature; }
    bool VaporFlag() const { return m_vaporFlag; }
    const CAdsorptiveDataSubset* ActiveGas() const { return m_activeGas.get(); }
    // Shown or hidden state of a control of the form.
    bool IsControlShown(unsigned id) const;
    bool IsControlEnabled(unsigned id) const;

    // The file choosers of the form (the tests replace them); they answer an empty text when the
    // user cancels.
    static std::function<QString(const QString& folder, bool save)>& FpiChooser();

protected:
    bool Option(int32_t id) const { return m_record.Option(id); }
    bool HasControl(unsigned id) const;
    CMMNumericEditField<double>* AddNumeric(unsigned id, double* value,
                                            const TFormatter<double>& formatter, unsigned label,
                                            unsigned units, const CUnitsType* unitType);
    CMMCheckField* AddCheck(unsigned id, uint16_t* flag);
    void Lock(CMMField* field, unsigned short mask = 7) { RegisterLockField(field, mask); }
    void SetControlText(unsigned id, const QString& text);
    int AskRecordCode();
    // The hub on which the mixture's gas files are opened.
    Hub* FileHub() const;

    CAdsorptiveDataSubset& m_record;
    CMMRadioField* m_dosing = nullptr;
    CMMRadioField* m_correction = nullptr;
    CMMRadioField* m_relation = nullptr;
    CMMCheckField* m_optionA = nullptr;
    CMMCheckField* m_optionB = nullptr;
    CMMCheckField* m_vaporTempControl = nullptr;
    CMMCheckField* m_mixture = nullptr;
    CMMCheckField* m_vaporCheck = nullptr;
    CMMNumericEditField<double>* m_manifold = nullptr;
    CMMNumericEditField<double>* m_vaporTemperature = nullptr;
    CMMNumericEditField<double>* m_nonIdeality = nullptr;
    CMMNumericEditField<double>* m_density = nullptr;
    CMMNumericEditField<double>* m_hardSphere = nullptr;
    CMMNumericEditField<double>* m_area = nullptr;
    CMMNumericEditField<double>* m_molecularWeight = nullptr;
    CMMNumericEditField<double>* m_gasConstant = nullptr;
    CMMNumericEditField<double>* m_conductivity = nullptr;
    CMMNumericEditField<double>* m_activePercent = nullptr;
    CComboAddBrowseCtrl* m_activeCombo = nullptr;
    CComboAddBrowseCtrl* m_balanceCombo = nullptr;
    bool m_vaporFlag = false;
    // Controls hidden once the fields are attached (attaching shows the fields it binds).
    std::vector<unsigned> m_hideAfterAttach;
    QString m_nameText, m_descriptionText, m_balanceText, m_activeText;
    std::unique_ptr<CAdsorptiveDataSubset> m_activeGas;
};

class CGasAdsAdsorptiveDataEditor : public CAdsorptiveDataEditor {
public:
    static constexpr unsigned kMixtureButton = 11439;

    CGasAdsAdsorptiveDataEditor(unsigned templateId, CGasAdsAdsorptiveData& record,
                                CContainer* container, bool withMixtureMode);

    int OnGasMixture(zEvent* = nullptr);
    void UpdateMixtureWarning();
    CMMButtonField* MixtureButton() const { return m_mixtureButton; }
    bool MixtureWarningRaised() const { return m_mixtureWarningRaised; }
    QString StatusText() const { return m_status; }
    void SetStatusText(const QString& text) override;

    // How the mixture dialog is run; the default runs it modally.
    static std::function<bool(class CGasMixtureEditor&)>& MixtureRunner();

private:
    bool m_mixtureWarningRaised = false;
    CMMButtonField* m_mixtureButton = nullptr;
    QString m_status;
};

// Registers the form templates of the adsorptive editors (1380, 5176-5181, 5369, 5390).
void RegisterAdsorptiveTemplates();

}  // namespace qvx
