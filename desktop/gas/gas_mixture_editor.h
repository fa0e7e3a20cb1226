// The dialog that edits the gas-mixture components of an adsorptive: up to five rows, each a
// component chosen from the mass-spectrum table (or kept from the record) with its percentage.
// Nothing is written to the record before OK (or Yes to the question on Cancel) stores the rows.
#pragma once

#include <array>
#include <vector>

#include "desktop/gas/adsorptive_values.h"
#include "desktop/gas/mass_spec.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/form_dialog.h"
#include "desktop/ui/list_fields.h"

namespace qvx {

class CGasMixtureEditor : public CMessageFormDlg {
public:
    static constexpr unsigned kTemplateId = 5395;
    static constexpr int kRows = 5;
    enum : unsigned {
        kFirstCombo = 100,
        kFirstPercent = 105,
        kFirstUnits = 110,
        kSumWarning = 115,
        kMissingMark = 116,
        kDifferentMark = 117,
        kMissingText = 118,
        kDifferentText = 119,
    };

    // `parentEditor` is marked modified when the rows are stored.
    CGasMixtureEditor(CMMBaseView* parentEditor, QWidget* parentWindow, CMassSpecList& components,
                      std::vector<double>& percentages);
    ~CGasMixtureEditor() override;

    // Fills the combos and applies the row rules once the fields are attached.
    bool AttachFields() override;
    bool IsModified() override;
    bool OnApply() override;
    bool CanCancel() override;
    void Store();

    int OnComponentChanged(zEvent* = nullptr);
    int OnPercentChanged(zEvent* = nullptr);

    CMMComboBoxField* Combo(int row) const { return m_combos[static_cast<size_t>(row)]; }
    CMMNumericEditField<double>* Percent(int row) const {
        return m_edits[static_cast<size_t>(row)];
    }
    bool HasDuplicate() const { return m_duplicateWarning; }
    const CMassSpecList& ExtraComponents() const { return m_extraComponents; }

private:
    const SMassSpecTableEntry& ComponentOf(int selection) const;

    std::array<DGasMixturePercent, kRows> m_percent;
    bool m_duplicateWarning = false;
    CMassSpecList m_extraComponents;
    CMMBaseView* m_parentEditor;
    CMassSpecList& m_components;
    std::vector<double>& m_percentages;
    std::array<int, kRows> m_selection{};
    std::array<double, kRows> m_storedPercent{};
    std::array<int, kRows> m_duplicateMark{};
    std::array<CMMComboBoxField*, kRows> m_combos{};
    std::array<CMMNumericEditField<double>*, kRows> m_edits{};
};

// Registers the dialog's form template (called once at start-up and by the tests).
void RegisterGasMixtureTemplate();

}  // namespace qvx
