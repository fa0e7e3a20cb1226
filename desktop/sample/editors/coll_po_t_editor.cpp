#include "desktop/sample/editors/coll_po_t_editor.h"

#include <QWidget>

#include "desktop/core/base_units.h"
#include "desktop/core/formatted_value.h"
#include "desktop/gas/po_and_t_dc.h"
#include "desktop/sample/editors/record_fields.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

namespace {

constexpr int32_t kOptHiddenIntervalTable = 1032;
constexpr int32_t kOptAmbientTemperature = 1051;
constexpr unsigned short kLockChoice = 4;
constexpr unsigned kTextCaption = 6247;
constexpr unsigned kTextEntryOnly = 6270;
constexpr int kEnterIndex = 5;
constexpr int kEachPointIndex = 8;

void AddValues(std::vector<SDlgItem>& items, int row) {
    items.push_back(DlgItem(kCtlPoTPoLabel, ECtlKind::Static, "Entered Po:", row, 0));
    items.push_back(DlgItem(kCtlPoTEnteredPo, ECtlKind::Edit, "", row, 1));
    items.push_back(DlgItem(kCtlPoTPoUnits, ECtlKind::Static, "mmHg", row, 2));
    items.push_back(
        DlgItem(kCtlPoTTemperatureLabel, ECtlKind::Static, "Analysis bath:", row + 1, 0));
    items.push_back(DlgItem(kCtlPoTTemperature, ECtlKind::Edit, "", row + 1, 1));
    items.push_back(DlgItem(kCtlPoTTemperatureUnits, ECtlKind::Static, "K", row + 1, 2));
    items.push_back(DlgItem(kCtlPoTAmbientLabel, ECtlKind::Static, "Ambient:", row + 2, 0));
    items.push_back(DlgItem(kCtlPoTAmbient, ECtlKind::Edit, "", row + 2, 1));
    items.push_back(DlgItem(kCtlPoTAmbientUnits, ECtlKind::Static, "K", row + 2, 2));
    items.push_back(DlgItem(kCtlPoTPsatLabel, ECtlKind::Static, "Psat gas:", row + 3, 0));
    items.push_back(DlgItem(kCtlPoTPsatName, ECtlKind::Static, "", row + 3, 1, 2));
}

// A radio button per choice with its text beside it (the texts carry the user's Po unit).
std::vector<SDlgItem> ChoiceItems(int count) {
    std::vector<SDlgItem> items;
    items.reserve(2 * static_cast<size_t>(count) + 11);
    for (int i = 0; i < count; ++i) {
        items.push_back(
            DlgItem(kCtlPoTChoice0 + static_cast<unsigned>(i), ECtlKind::Radio, "", i, 0));
        items.push_back(
            DlgItem(kCtlPoTChoiceLabel0 + static_cast<unsigned>(i), ECtlKind::Static, "", i, 1, 2));
    }
    AddValues(items, count);
    return items;
}

}  // namespace

void RegisterCollPoAndTTemplates() {
    for (unsigned id : {kPoTTemplate, kPoTTemplatePort3, kPoTTemplateSeparate})
        RegisterDialogTemplate({static_cast<int>(id), 0, "Po and temperature", ChoiceItems(10)});
    for (unsigned id : {kPoTTemplateInterval, kPoTTemplateInterval2})
        RegisterDialogTemplate({static_cast<int>(id), 0, "Po and temperature", ChoiceItems(6)});
    std::vector<SDlgItem> hidden;
    hidden.reserve(20);
    for (int i = 0; i < 9; ++i)
        hidden.push_back(
            DlgItem(kCtlPoTHiddenChoice0 + static_cast<unsigned>(i), ECtlKind::Radio, "", i, 0, 3));
    AddValues(hidden, 9);
    RegisterDialogTemplate(
        {static_cast<int>(kPoTTemplateHiddenInterval), 0, "Po and temperature", hidden});
}

CGasCollPoAndTEditor::CGasCollPoAndTEditor(CContainer* container, CGasAdsCollectedData& data,
                                           bool entryOnly, bool optionFlag21, Hub* hub,
                                           const QString& filePath)
    : CMMIEditor(data.GetPoAndT().GetEditorTemplateId(optionFlag21), container, &data.GetPoAndT(),
                 hub, filePath),
      m_data(data),
      m_record(data.GetPoAndT()),
      m_entryOnly(entryOnly),
      m_hiddenInterval(GetDialogId() == kPoTTemplateHiddenInterval),
      m_index(m_record.GetCombinedIndex()) {
    PushSnapshot();
    const CSubsetOptions& options = m_data.GetPartOptions();
    QWidget* wnd = GetWnd();
    // Opening the form never changes the record: a measured choice in entry-only mode is shown
    // by no button until the user picks one.
    if (m_entryOnly && m_record.m_poOption != CGasCollPoAndT::kEnter) m_index = -1;
    m_choices = m_hiddenInterval ? 9
                : (GetDialogId() == kPoTTemplateInterval || GetDialogId() == kPoTTemplateInterval2)
                    ? 6
                    : 10;
    m_choice = new CRecordRadio(ChoiceControl(0), ChoiceControl(m_choices - 1), &m_index);
    AddField(m_choice);
    RegisterLockField(m_choice, kLockChoice);
    m_choice->Subscribe(kEvClicked, this, &CGasCollPoAndTEditor::OnChoiceClicked);

    const TFormatter<double>& po = DPoPress::Formatter();
    auto* enteredPo = new CMMNumericEditField<double>(
        kCtlPoTEnteredPo, &m_record.m_enteredPo, kCtlPoTPoLabel, kCtlPoTPoUnits,
        po.GetDisplayFormat(), po.GetMinimum(), po.GetMaximum(), &GasPressure_T::Instance());
    const TFormatter<double>& bath = DBathTemp::Formatter();
    auto* temperature = new CMMNumericEditField<double>(
        kCtlPoTTemperature, &m_record.m_enteredTemperature, kCtlPoTTemperatureLabel,
        kCtlPoTTemperatureUnits, bath.GetDisplayFormat(), bath.GetMinimum(), bath.GetMaximum());
    for (auto* f : {enteredPo, temperature}) {
        AddField(f);
        f->Subscribe(kEvCommitted, this, &CGasCollPoAndTEditor::OnValueCommitted);
    }
    const bool ambient = options.IsEnabled(kOptAmbientTemperature);
    if (ambient) {
        auto* f = new CMMNumericEditField<double>(
            kCtlPoTAmbient, &m_record.m_ambientTemperature, kCtlPoTAmbientLabel,
            kCtlPoTAmbientUnits, bath.GetDisplayFormat(), bath.GetMinimum(), bath.GetMaximum());
        AddField(f);
        f->Subscribe(kEvCommitted, this, &CGasCollPoAndTEditor::OnValueCommitted);
    } else {
        for (unsigned id : {kCtlPoTAmbient, kCtlPoTAmbientLabel, kCtlPoTAmbientUnits})
            if (QWidget* w = FindControl(wnd, static_cast<int>(id))) w->hide();
    }
    if (QWidget* w = FindControl(wnd, kCtlPoTPsatName))
        SetWindowText(w, m_record.m_psatGasName.ToQString());
    FinishConstruction();
    OnChoiceChanged(false);
    OnUnitsChanged();
    FitCaptions(wnd);
}

CGasCollPoAndTEditor::~CGasCollPoAndTEditor() {
    DestroyParts();
}

unsigned CGasCollPoAndTEditor::ChoiceControl(int index) const {
    return (m_hiddenInterval ? kCtlPoTHiddenChoice0 : kCtlPoTChoice0) +
           static_cast<unsigned>(index);
}

int CGasCollPoAndTEditor::OnChoiceClicked(zEvent*) {
    OnChoiceChanged(true);
    return 1;
}

int CGasCollPoAndTEditor::OnValueCommitted(zEvent*) {
    m_data.NotifyObservers();
    return 1;
}

void CGasCollPoAndTEditor::OnChoiceChanged(bool byUser) {
    const CSubsetOptions& options = m_data.GetPartOptions();
    QWidget* wnd = GetWnd();
    bool changed = false;
    if (byUser && m_index >= 0 && m_index < CGasCollPoAndT::kCombinedChoices &&
        m_index != m_record.GetCombinedIndex()) {
        m_record.SetCombinedIndex(m_index);
        SetModified(true);
        changed = true;
    }
    const bool temperatureEntered = m_record.m_temperatureOption == 0;
    const bool poEntered = m_record.m_poOption == CGasCollPoAndT::kEnter;
    for (unsigned id : {kCtlPoTTemperatureLabel, kCtlPoTTemperatureUnits})
        if (QWidget* w = FindControl(wnd, static_cast<int>(id))) w->setVisible(temperatureEntered);
    EnableField(kCtlPoTTemperature, temperatureEntered);
    for (unsigned id = kCtlPoTPoLabel; id <= kCtlPoTPoNote; ++id)
        if (QWidget* w = FindControl(wnd, static_cast<int>(id))) {
            if (options.IsEnabled(kOptHiddenIntervalTable))
                w->setEnabled(poEntered);
            else
                w->setVisible(poEntered);
        }
    const bool psat = m_index == 0 || m_index == 10;
    for (unsigned id : {kCtlPoTPsatName, kCtlPoTPsatLabel})
        if (QWidget* w = FindControl(wnd, static_cast<int>(id))) w->setVisible(psat);
    if (m_hiddenInterval) {
        m_choice->EnableButton(ChoiceControl(4),
                               !m_entryOnly && (m_record.m_eachPoint.GetCount() != 0 ||
                                                m_record.IsChoiceAvailable(1)));
        m_choice->EnableButton(ChoiceControl(kEachPointIndex),
                               !m_entryOnly && m_record.IsChoiceAvailable(8));
    } else {
        for (int i = 0; i < m_choices; ++i) {
            bool on = true;
            if (i == 0)
                on = m_record.IsChoiceAvailable(0);
            else if (i != 2 && i != 3 && i != kEnterIndex)
                on = !m_entryOnly && m_record.IsChoiceAvailable(i);
            m_choice->EnableButton(ChoiceControl(i), on);
            if (QWidget* w = FindControl(wnd, static_cast<int>(kCtlPoTChoiceLabel0 + i)))
                w->setEnabled(on);
        }
    }
    if (changed) m_data.NotifyObservers();
}

void CGasCollPoAndTEditor::OnUnitsChanged() {
    CStr unitName;
    CBaseUnits::Instance().FormatUnitsText(
        unitName, CUnitsTypeList::CUnitsTypeListOf(GasPressure_T::Instance()), false);
    const QString unit = unitName.ToQString();
    SetTitle(UiFormatText(UiText(kTextCaption), {unit}));
    QWidget* wnd = GetWnd();
    for (int i = 0; i < CGasCollPoAndT::kCombinedChoices; ++i) {
        const unsigned label =
            m_hiddenInterval ? ChoiceControl(i) : kCtlPoTChoiceLabel0 + static_cast<unsigned>(i);
        if (m_hiddenInterval && i >= m_choices) break;
        QWidget* w = FindControl(wnd, static_cast<int>(label));
        if (!w) continue;
        const bool entryOnlyLabel = m_entryOnly && i == kEnterIndex;
        SetWindowText(w, entryOnlyLabel ? UiText(kTextEntryOnly)
                                        : qvx::FormatCombinedPoOptionText(i).ToQString());
    }
}
