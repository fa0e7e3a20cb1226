/*
 * Builds an eight-row form whose controls work straight on the caller's AdsParameters record. A
 * row pairs a mnemonic combo with one number field, or with two when the dialog template has an
 * item for the second value. An accepted mnemonic and a committed number both end in NotifyOwner,
 * which lets the owning editor react to the changed options. The templates have to be registered
 * before an editor is constructed, because the constructor looks its own one up; OpenBJHAdsEditor
 * keeps that order.
 */
#include "desktop/editors/shared/ads_param_editor.h"

#include <string>

#include "desktop/core/units.h"
#include "desktop/gas/adsorptive_combos.h"
#include "desktop/reporttypes/shared/ads_parameters.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/container.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"

void RegisterAdsParamTemplates() {
    // The flag makes later calls return at once, so opening the editor again registers nothing
    // twice.
    static bool registered = false;
    if (registered) return;
    registered = true;
    for (unsigned templateId :
         {static_cast<unsigned>(kTmplBjhAds), static_cast<unsigned>(kTmplDhAds)}) {
        SDlgTemplate t;
        t.templateId = static_cast<int>(templateId);
        t.captionTextId =
            static_cast<int>(templateId == kTmplDhAds ? kTxtDhAdsCaption : templateId);
        SDlgItem unit;
        unit.id = kCtlAdsUnit;
        unit.kind = ECtlKind::Static;
        unit.row = 0;
        unit.col = 1;
        t.items.push_back(unit);
        // Ids count up from a base and layout row 0 is taken by the unit text: i = 3 gives combo
        // 11073 and edit 11113 in layout row 4. No kCtlAdsSecond item is added, so both forms have
        // a single value column.
        for (int i = 0; i < AdsParamEditor::kRows; ++i) {
            t.items.push_back(
                DlgItem(static_cast<int>(kCtlAdsCombo) + i, ECtlKind::Combo, "", i + 1, 0));
            t.items.push_back(
                DlgItem(static_cast<int>(kCtlAdsFirst) + i, ECtlKind::Edit, "", i + 1, 1));
        }
        RegisterDialogTemplate(t);
    }
}

AdsParamEditor::AdsParamEditor(unsigned templateId, AdsParameters& record, CContainer* container,
                               Hub* hub, const QString& filePath, CMMIEditor* owner,
                               const SNumberFormat& first, const SNumberFormat& second,
                               const CUnitsType* firstUnit)
    : CMMIEditor(templateId, container, &record, hub, filePath), m_params(record), m_owner(owner) {
    const SDlgTemplate* form = FindDialogTemplate(static_cast<int>(templateId));
    bool hasSecond = false;
    if (form)
        for (const SDlgItem& item : form->items)
            if (item.id == static_cast<int>(kCtlAdsSecond)) hasSecond = true;
    // The first row gathers the mnemonics of the known adsorptives; the others share its list.
    std::set<QString> mnemonics = qvx::CGasMnemonicComboBox(kCtlAdsCombo, QString()).Texts();
    // The number fields keep pointers into the record's entries, so the record must outlive the
    // editor and its entries must not move in memory.
    for (int i = 0; i < kRows; ++i) {
        const auto row = static_cast<unsigned>(i);
        AdsData& entry = m_params.At(row);
        auto* combo = new CAdsMnemonicCombo(*this, kCtlAdsCombo + row, mnemonics);
        AddField(combo);
        m_combos.push_back(combo);
        auto* v0 = new CMMNumericEditField<double>(kCtlAdsFirst + row, &entry.m_value0, 0, 0, first,
                                                   0, 100, firstUnit);
        v0->Subscribe(kEvCommitted, this, &AdsParamEditor::OnValueCommitted);
        AddField(v0);
        m_first.push_back(v0);
        if (hasSecond) {
            auto* v1 =
                new CMMNumericEditField<double>(kCtlAdsSecond + row, &entry.m_value1, 0, 0, second);
            v1->Subscribe(kEvCommitted, this, &AdsParamEditor::OnValueCommitted);
            AddField(v1);
            m_second.push_back(v1);
        }
    }
    FinishConstruction();
    // Needs all eight combos in m_combos, so it has to follow the loop.
    SelectStoredNames();
}

AdsParamEditor::~AdsParamEditor() {
    // Called here while this class's members still exist; in the base destructor they would
    // already be gone.
    DestroyParts();
}

CAdsMnemonicCombo* AdsParamEditor::Combo(int row) const {
    return row >= 0 && row < static_cast<int>(m_combos.size()) ? m_combos[static_cast<size_t>(row)]
                                                               : nullptr;
}

// A column other than 0 means the second values. On a form without them m_second is empty and the
// result is null for every row.
CMMNumericEditField<double>* AdsParamEditor::ValueField(int column, int row) const {
    const auto& fields = column == 0 ? m_first : m_second;
    return row >= 0 && row < static_cast<int>(fields.size()) ? fields[static_cast<size_t>(row)]
                                                             : nullptr;
}

void AdsParamEditor::SelectStoredNames() {
    for (int i = 0; i < kRows; ++i) {
        const CStr& name = m_params.At(static_cast<size_t>(i)).m_name;
        // A name the list lacks is added with its row, 0 to 7, as item data, which cannot be
        // mistaken for kBlankItem, 8.
        if (!name.IsEmpty()) m_combos[static_cast<size_t>(i)]->ShowName(name.ToQString(), i);
    }
}

// The combos are not bound to the record as the number fields are, so the stored names are
// selected again separately.
void AdsParamEditor::RefreshFields() {
    CMMIEditor::RefreshFields();
    SelectStoredNames();
}

void AdsParamEditor::SetColumnRange(int column, double min, double max) {
    for (CMMNumericEditField<double>* f : column == 0 ? m_first : m_second) f->SetRange(min, max);
}

int AdsParamEditor::OnValueCommitted(zEvent*) {
    NotifyOwner();
    return 0;
}

void AdsParamEditor::NotifyOwner() {
    if (m_owner && m_owner != this) m_owner->OnOptionsChanged();
}

void AdsParamEditor::Revert() {
    Editor::Revert();
    // Told after the base has reverted, so the owner works from the restored values.
    NotifyOwner();
}

void AdsParamEditor::OnAdsorptiveChanged(unsigned control) {
    // The control id gives the row: 11073 - 11070 = 3. Ids outside 11070 to 11077 are ignored.
    const int row = static_cast<int>(control) - static_cast<int>(kCtlAdsCombo);
    if (row < 0 || row >= kRows) return;
    m_message.clear();
    SetStatusText(QString());
    CAdsMnemonicCombo* combo = m_combos[static_cast<size_t>(row)];
    AdsData& entry = m_params.At(static_cast<size_t>(row));
    const QString text = combo->SelectedText();
    if (text.isEmpty()) {
        entry = AdsData::Empty();
        m_first[static_cast<size_t>(row)]->Refresh();
        if (!m_second.empty()) m_second[static_cast<size_t>(row)]->Refresh();
        return;
    }
    const size_t k = m_params.IndexOf(CStr::FromQString(text));
    // Choosing the row's own name again is no clash. If row 2 picks a name held by row 5, k is 5
    // and the choice is refused below, with the record untouched.
    if (k == AdsParameters::kNotFound || k == static_cast<size_t>(row)) {
        entry.m_name = CStr::FromQString(text);
        SetModified(true);
        NotifyOwner();
        return;
    }
    // The mnemonic belongs to another row: this row keeps its name.
    const bool events = combo->m_eventsEnabled;
    // Keeps ShowBlank's selection from coming back here as a user's choice. The earlier state is
    // restored afterwards, not simply true, so events a caller had switched off stay off.
    combo->m_eventsEnabled = false;
    combo->ShowBlank();
    combo->m_eventsEnabled = events;
    m_message = UiText(kTxtAdsNameUsed);
    SetStatusText(m_message);
}

BJHAdsEditor::BJHAdsEditor(unsigned templateId, AdsParameters& record, CContainer* container,
                           Hub* hub, const QString& filePath, CMMIEditor* owner)
    : AdsParamEditor(templateId, record, container, hub, filePath, owner, FixedFormat(9, 5),
                     FixedFormat(9, 5), &SmallLength_T::Instance()) {
    auto* unit = new CUnitText(kCtlAdsUnit, SmallLength_T::Instance());
    AddField(unit);
    // The base constructor has already called FinishConstruction, so this later field is attached
    // on its own.
    unit->Attach(this);
    SetColumnRange(0, 0, 100);
}

CMMIEditor* OpenBJHAdsEditor(CMMIEditor& owner, AdsParameters& record, bool dollimoreHeal) {
    RegisterAdsParamTemplates();
    const unsigned templateId = dollimoreHeal ? kTmplDhAds : kTmplBjhAds;
    CContainer* container = owner.GetContainer();
    CContainer* page = nullptr;
    int index = -1;
    if (container) {
        // Searched by template id, so an open BJH form does not count as the Dollimore-Heal one.
        const int open = container->FindChildWithView(templateId);
        if (open >= 0) {
            container->ShowChild(open);
            // Null here means that the existing form was brought up, not that opening failed.
            return nullptr;
        }
        index = container->OpenChild(&owner);
        page = container->GetChild(index);
    }
    auto* editor = new BJHAdsEditor(templateId, record, page, owner.HubMember()->GetHub(),
                                    owner.Key().m_path.ToQString(), &owner);
    // Without a container the editor is made with a null page, and there is nothing to switch or
    // lay out.
    if (page) {
        page->SwitchView(0, false);
        container->RelayoutChild(index);
    }
    return editor;
}
