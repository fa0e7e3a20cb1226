// The editor of a pore-size report's adsorbate table: eight rows, each an adsorptive chosen by
// its mnemonic with one or two values. The BJH and Dollimore-Heal form shows its first values as
// a small length in the user's unit.
#pragma once

#include <QString>
#include <array>
#include <vector>

#include "desktop/core/formatter.h"
#include "desktop/gas/adsorptive_combos.h"
#include "desktop/ui/editor.h"

class AdsParameters;
class CUnitsType;
class CUnitText;
template <typename T>
class CMMNumericEditField;

enum EAdsParamEditorId : unsigned {
    kTmplBjhAds = 5125,
    kTmplDhAds = 5326,
    // The Dollimore-Heal template's caption has a text of its own: text 5326 is a pore-area
    // column title of the pore-size reports.
    kTxtDhAdsCaption = 5329,
    kCtlAdsCombo = 11070,
    kCtlAdsFirst = 11110,
    kCtlAdsSecond = 11120,
    kCtlAdsUnit = 11147,
    kTxtAdsNameUsed = 5052,
};

class CAdsMnemonicCombo;

class AdsParamEditor : public CMMIEditor {
public:
    static constexpr int kRows = 8;
    // The item data of the two-blank entry every combo holds.
    static constexpr int kBlankItem = 8;

    // `firstUnit` is the unit type of the first values, null for plain numbers.
    AdsParamEditor(unsigned templateId, AdsParameters& record, CContainer* container, Hub* hub,
                   const QString& filePath, CMMIEditor* owner, const SNumberFormat& first,
                   const SNumberFormat& second, const CUnitsType* firstUnit = nullptr);
    ~AdsParamEditor() override;

    void Revert() override;
    void RefreshFields() override;
    // The accepted range of every first-value (column 0) or second-value (column 1) field.
    void SetColumnRange(int column, double min, double max);
    void NotifyOwner();
    // A row's combo chose another entry: the name is taken unless another row holds it.
    void OnAdsorptiveChanged(unsigned control);

    CAdsMnemonicCombo* Combo(int row) const;
    CMMNumericEditField<double>* ValueField(int column, int row) const;
    // The message line's text as the editor last set it.
    const QString& Message() const { return m_message; }
    AdsParameters& Record() const { return m_params; }

protected:
    void SelectStoredNames();

    AdsParameters& m_params;
    CMMIEditor* m_owner;
    std::vector<CAdsMnemonicCombo*> m_combos;
    std::vector<CMMNumericEditField<double>*> m_first;
    std::vector<CMMNumericEditField<double>*> m_second;
    QString m_message;

private:
    int OnValueCommitted(zEvent*);
};

// A row's mnemonic combo: the adsorptives' mnemonics the first row gathered, the names the
// record holds, and the two-blank entry that frees the row.
class CAdsMnemonicCombo : public qvx::CGasMnemonicComboBox {
public:
    CAdsMnemonicCombo(AdsParamEditor& editor, unsigned id, const std::set<QString>& texts)
        : CGasMnemonicComboBox(id, texts, QString()), m_editor(editor) {}
    void Refill(bool force) override {
        CGasMnemonicComboBox::Refill(force);
        AddItem(QStringLiteral("  "), AdsParamEditor::kBlankItem, false);
    }
    bool OnSelectionChanged() override {
        m_editor.OnAdsorptiveChanged(GetId());
        return true;
    }
    // Selects the text, adding it (with the row as its item data) when the list lacks it.
    void ShowName(const QString& name, int row) {
        for (int i = 0; i < GetCount(); ++i)
            if (GetItemText(i).compare(name, Qt::CaseInsensitive) == 0) {
                SetCurSel(i);
                return;
            }
        SetCurSel(AddItem(name, row, true));
    }
    void ShowBlank() {
        for (int i = 0; i < GetCount(); ++i)
            if (GetItemData(i) == AdsParamEditor::kBlankItem) {
                SetCurSel(i);
                return;
            }
    }
    QString SelectedText() {
        const int i = GetCurSel();
        return i >= 0 ? GetItemText(i) : QString();
    }

private:
    AdsParamEditor& m_editor;
};

class BJHAdsEditor : public AdsParamEditor {
public:
    // Template 5125 for the BJH report types, 5326 for the Dollimore-Heal ones.
    BJHAdsEditor(unsigned templateId, AdsParameters& record, CContainer* container, Hub* hub,
                 const QString& filePath, CMMIEditor* owner);
};

// Opens the adsorbate editor of a BJH (or, with `dollimoreHeal`, a Dollimore-Heal) report's
// options in the owner's container, or shows the one already open; the editor or null.
CMMIEditor* OpenBJHAdsEditor(CMMIEditor& owner, AdsParameters& record, bool dollimoreHeal);

void RegisterAdsParamTemplates();
