/*
 * Provides two editors for the same record of saturation pressure (Po) and bath temperature. The
 * combined form has one list whose index stands for the Po option and the temperature option
 * together, while the separate form has a list for each. In both, a click changes a choice number,
 * OnChoiceChanged turns it into record options, marks the record modified, sets the controls and
 * last notifies the observers of the collected data. The opening function picks the form by a
 * family option and shows a page that is already open instead of making a second one. It opens
 * nothing until the templates have been registered.
 */
#include "desktop/sample/editors/coll_po_t_editor.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QWidget>
#include <initializer_list>
#include <memory>

#include "desktop/core/base_units.h"
#include "desktop/core/formatted_value.h"
#include "desktop/core/log.h"
#include "desktop/gas/po_and_t_dc.h"
#include "desktop/gas/psat_table_editor.h"
#include "desktop/sample/editors/record_fields.h"
#include "desktop/sample/value_formats.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/container.h"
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
// Combined index of the entered Po. Its button is always enabled in the forms without the hidden
// interval table, and in entry-only mode its label gets a wording of its own.
constexpr int kEnterIndex = 5;
constexpr int kEachPointIndex = 8;

// Adds eleven items on four rows, from `row` to `row` + 3. ChoiceItems counts on the eleven when
// it reserves space.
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
    // Two items per choice plus the eleven of AddValues: 31 for ten choices, 23 for six.
    items.reserve(2 * static_cast<size_t>(count) + 11);
    for (int i = 0; i < count; ++i) {
        // The ids run on from the first without gaps, because ChoiceControl finds a button by
        // adding the index. The texts stay empty here and are written by OnUnitsChanged.
        items.push_back(
            DlgItem(kCtlPoTChoice0 + static_cast<unsigned>(i), ECtlKind::Radio, "", i, 0));
        items.push_back(
            DlgItem(kCtlPoTChoiceLabel0 + static_cast<unsigned>(i), ECtlKind::Static, "", i, 1, 2));
    }
    AddValues(items, count);
    return items;
}

// A temperature stored in kelvin, shown and typed in the user's unit of its value type (K or
// degrees Celsius) with its range and decimals; the units text beside it names that unit.
template <class D>
CMMNumericEditField<double>* TemperatureField(unsigned id, double* bound, unsigned labelId,
                                              unsigned unitsId) {
    // Format, limits and unit come from the same value type, so what is displayed and what is
    // accepted cannot drift apart.
    const TFormatter<double>& f = D::Formatter();
    return new CMMNumericEditField<double>(id, bound, labelId, unitsId, f.CopyDisplayFormat(),
                                           f.GetMinimum(), f.GetMaximum(), f.Units());
}

// The separate form: the Po choices, the values they need, the saturation-pressure gas and its
// table, the entered Po, then the two temperature choices with the entered temperature.
std::vector<SDlgItem> SeparateItems() {
    // Written with the pressure unit the program starts with; the form names the user's.
    static const char* const kPoChoices[8] = {"Po measured at each point (mmHg)",
                                              "Po measured over the sample (mmHg)",
                                              "Po measured at each point and adjusted (mmHg)",
                                              "Po measured over the source (mmHg)",
                                              "Po calculated from the Psat table (mmHg)",
                                              "Po calculated from the bath temperature (mmHg)",
                                              "Po entered (mmHg)",
                                              "Po measured at intervals (mmHg)"};
    std::vector<SDlgItem> items;
    items.reserve(40);
    int row = 0;
    // Button i stands for entry i of kSepPoOption, so the texts must keep the order of that array.
    for (unsigned i = 0; i < 8; ++i)
        items.push_back(DlgItem(kCtlSepPoChoice0 + i, ECtlKind::Radio, kPoChoices[i], row++, 0, 3));
    // The row number goes up only with the last control of each row. The eight choices fill rows 0
    // to 7, so the interval is on row 8 and the second temperature choice ends up on row 15.
    items.push_back(DlgItem(kCtlPoTInterval, ECtlKind::Edit, "", row, 1));
    items.push_back(DlgItem(kCtlPoTIntervalLabel, ECtlKind::Static, "Interval:", row, 0));
    items.push_back(DlgItem(kCtlPoTIntervalUnits, ECtlKind::Static, "min", row++, 2));
    items.push_back(DlgItem(kCtlSepPoSampleLabel, ECtlKind::Static, "Po over the sample:", row, 0));
    items.push_back(DlgItem(kCtlSepPoSample, ECtlKind::Edit, "", row, 1));
    items.push_back(DlgItem(kCtlSepPoSampleUnits, ECtlKind::Static, "mmHg", row++, 2));
    items.push_back(DlgItem(kCtlSepPsatText, ECtlKind::Static, "Saturation-pressure gas:", row, 0));
    items.push_back(DlgItem(kCtlSepPsatCombo, ECtlKind::Combo, "", row, 1));
    items.push_back(DlgItem(kCtlPoTPsatName, ECtlKind::Static, "", row, 2));
    items.push_back(DlgItem(kCtlSepEditPsat, ECtlKind::Button, "Edit...", row++, 3));
    items.push_back(
        DlgItem(kCtlPoTPsatTable, ECtlKind::Button, "Saturation-pressure table...", row, 1));
    items.push_back(DlgItem(kCtlSepPsatRange, ECtlKind::Static, "", row, 2));
    items.push_back(DlgItem(kCtlSepPsatTemperatureRange, ECtlKind::Static, "", row++, 3));
    items.push_back(DlgItem(kCtlPoTUnitName, ECtlKind::Static, "Entered Po:", row, 0));
    items.push_back(DlgItem(kCtlPoTEnteredPo, ECtlKind::Edit, "", row, 1));
    items.push_back(DlgItem(kCtlPoTPoUnits, ECtlKind::Static, "mmHg", row++, 2));
    items.push_back(
        DlgItem(kCtlSepTemperatureEntered, ECtlKind::Radio, "Temperature entered", row++, 0, 3));
    items.push_back(DlgItem(kCtlPoTTemperatureLabel, ECtlKind::Static, "Analysis bath:", row, 0));
    items.push_back(DlgItem(kCtlPoTTemperature, ECtlKind::Edit, "", row, 1));
    items.push_back(DlgItem(kCtlPoTTemperatureUnits, ECtlKind::Static, "K", row++, 2));
    items.push_back(DlgItem(kCtlSepTemperatureFromPo, ECtlKind::Radio,
                            "Temperature derived from Po", row++, 0, 3));
    return items;
}

}  // namespace

void RegisterCollPoAndTTemplates() {
    // The table editor opened from the separate form has a template of its own, which is
    // registered along with these.
    qvx::RegisterPsatTableTemplate();
    RegisterDialogTemplate(
        {static_cast<int>(kPoTTemplateSeparate), 0, "Po and temperature", SeparateItems()});
    // The counts given here, 10, 6 and 9, are repeated where the constructor sets m_choices.
    // Change both together, or buttons are left without a field or the field covers buttons that
    // do not exist.
    for (unsigned id : {kPoTTemplate, kPoTTemplatePort3})
        RegisterDialogTemplate({static_cast<int>(id), 0, "Po and temperature", ChoiceItems(10)});
    for (unsigned id : {kPoTTemplateInterval, kPoTTemplateInterval2})
        RegisterDialogTemplate({static_cast<int>(id), 0, "Po and temperature", ChoiceItems(6)});
    // This form has its own range of button ids and no labels beside them: the text goes on the
    // button itself, which therefore spans three columns.
    std::vector<SDlgItem> hidden;
    hidden.reserve(20);
    for (int i = 0; i < 9; ++i)
        hidden.push_back(
            DlgItem(kCtlPoTHiddenChoice0 + static_cast<unsigned>(i), ECtlKind::Radio, "", i, 0, 3));
    AddValues(hidden, 9);
    RegisterDialogTemplate(
        {static_cast<int>(kPoTTemplateHiddenInterval), 0, "Po and temperature", hidden});
}

// The radio field works on m_index, a number of the editor's own, and not on the record;
// OnChoiceChanged carries it over. The value fields are bound to the record's members, so the
// collected data must outlive the editor.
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
    // The last id is inclusive, hence the count minus one: ten choices cover ChoiceControl(0) to
    // ChoiceControl(9).
    m_choice = new CRecordRadio(ChoiceControl(0), ChoiceControl(m_choices - 1), &m_index);
    AddField(m_choice);
    RegisterLockField(m_choice, kLockChoice);
    m_choice->Subscribe(kEvClicked, this, &CGasCollPoAndTEditor::OnChoiceClicked);

    const TFormatter<double>& po = DPoPress::Formatter();
    auto* enteredPo = new CMMNumericEditField<double>(
        kCtlPoTEnteredPo, &m_record.m_enteredPo, kCtlPoTPoLabel, kCtlPoTPoUnits,
        po.CopyDisplayFormat(), po.GetMinimum(), po.GetMaximum(), po.Units());
    auto* temperature =
        TemperatureField<DBathTemp>(kCtlPoTTemperature, &m_record.m_enteredTemperature,
                                    kCtlPoTTemperatureLabel, kCtlPoTTemperatureUnits);
    for (auto* f : {enteredPo, temperature}) {
        AddField(f);
        f->Subscribe(kEvCommitted, this, &CGasCollPoAndTEditor::OnValueCommitted);
    }
    // Without the option no field is made at all, so the stored ambient temperature cannot be
    // changed from this form.
    const bool ambient = options.IsEnabled(kOptAmbientTemperature);
    if (ambient) {
        auto* f =
            TemperatureField<DAmbientTemperature>(kCtlPoTAmbient, &m_record.m_ambientTemperature,
                                                  kCtlPoTAmbientLabel, kCtlPoTAmbientUnits);
        AddField(f);
        f->Subscribe(kEvCommitted, this, &CGasCollPoAndTEditor::OnValueCommitted);
    } else {
        for (unsigned id : {kCtlPoTAmbient, kCtlPoTAmbientLabel, kCtlPoTAmbientUnits})
            if (QWidget* w = FindControl(wnd, static_cast<int>(id))) w->hide();
    }
    if (QWidget* w = FindControl(wnd, kCtlPoTPsatName))
        SetWindowText(w, m_record.m_psatGasName.ToQString());
    FinishConstruction();
    // Passing false only sets the controls to match the record: nothing is stored, marked or
    // notified. The labels are written next, so that FitCaptions works on the final texts.
    OnChoiceChanged(false);
    OnUnitsChanged();
    FitCaptions(wnd);
}

// Done in this destructor while the members of the class still exist.
CGasCollPoAndTEditor::~CGasCollPoAndTEditor() {
    DestroyParts();
}

// Hides the difference between the two ranges of button ids, so the rest of the editor can work
// with the combined index alone.
unsigned CGasCollPoAndTEditor::ChoiceControl(int index) const {
    return (m_hiddenInterval ? kCtlPoTHiddenChoice0 : kCtlPoTChoice0) +
           static_cast<unsigned>(index);
}

int CGasCollPoAndTEditor::OnChoiceClicked(zEvent*) {
    OnChoiceChanged(true);
    return 1;
}

// The edit field is bound to the record, so all that is left to do is to tell the observers.
int CGasCollPoAndTEditor::OnValueCommitted(zEvent*) {
    m_data.NotifyObservers();
    return 1;
}

// With `byUser` false this only brings the controls in line with the record; the constructor uses
// it that way.
void CGasCollPoAndTEditor::OnChoiceChanged(bool byUser) {
    const CSubsetOptions& options = m_data.GetPartOptions();
    QWidget* wnd = GetWnd();
    bool changed = false;
    // Clicking the choice the record already holds changes nothing and sets no modified mark. The
    // range test also keeps out the -1 that stands for no button.
    if (byUser && m_index >= 0 && m_index < CGasCollPoAndT::kCombinedChoices &&
        m_index != m_record.GetCombinedIndex()) {
        m_record.SetCombinedIndex(m_index);
        SetModified(true);
        changed = true;
    }
    // Read after SetCombinedIndex, which may change either option, so the controls below follow
    // the new choice and not the old one.
    const bool temperatureEntered = m_record.m_temperatureOption == 0;
    const bool poEntered = m_record.m_poOption == CGasCollPoAndT::kEnter;
    for (unsigned id : {kCtlPoTTemperatureLabel, kCtlPoTTemperatureUnits})
        if (QWidget* w = FindControl(wnd, static_cast<int>(id))) w->setVisible(temperatureEntered);
    EnableField(kCtlPoTTemperature, temperatureEntered);
    // Walks a range of ids and passes over those without a control. With the hidden-interval
    // option the controls stay in place and are greyed; otherwise they disappear.
    for (unsigned id = kCtlPoTPoLabel; id <= kCtlPoTPoNote; ++id)
        if (QWidget* w = FindControl(wnd, static_cast<int>(id))) {
            if (options.IsEnabled(kOptHiddenIntervalTable))
                w->setEnabled(poEntered);
            else
                w->setVisible(poEntered);
        }
    // Tests the index shown and not the stored option, so the gas name is also hidden while
    // entry-only mode shows no button (index -1).
    const bool psat = m_index == 0 || m_index == 10;
    for (unsigned id : {kCtlPoTPsatName, kCtlPoTPsatLabel})
        if (QWidget* w = FindControl(wnd, static_cast<int>(id))) w->setVisible(psat);
    if (m_hiddenInterval) {
        // Only two buttons depend on data in this form. Number 4 needs points measured one by one,
        // or whatever makes choice 1 available; number 8 has a test of its own. Entry-only mode
        // turns both off.
        m_choice->EnableButton(ChoiceControl(4),
                               !m_entryOnly && (m_record.m_eachPoint.GetCount() != 0 ||
                                                m_record.IsChoiceAvailable(1)));
        m_choice->EnableButton(ChoiceControl(kEachPointIndex),
                               !m_entryOnly && m_record.IsChoiceAvailable(8));
    } else {
        // Choices 2, 3 and 5 are always on. Choice 0 depends on its data alone, even in entry-only
        // mode, and the others need their data and are off in that mode. With ten choices,
        // entry-only therefore turns off 1, 4 and 6 to 9.
        for (int i = 0; i < m_choices; ++i) {
            bool on = true;
            if (i == 0)
                on = m_record.IsChoiceAvailable(0);
            else if (i != 2 && i != 3 && i != kEnterIndex)
                on = !m_entryOnly && m_record.IsChoiceAvailable(i);
            m_choice->EnableButton(ChoiceControl(i), on);
            // The text is a separate control in this form, so it has to be greyed along with its
            // button.
            if (QWidget* w = FindControl(wnd, static_cast<int>(kCtlPoTChoiceLabel0 + i)))
                w->setEnabled(on);
        }
    }
    // Comes last, so that observers find both the record and the form in their new state.
    if (changed) m_data.NotifyObservers();
}

void CGasCollPoAndTEditor::OnUnitsChanged() {
    CStr unitName;
    CBaseUnits::Instance().FormatUnitsText(
        unitName, CUnitsTypeList::CUnitsTypeListOf(GasPressure_T::Instance()), false);
    const QString unit = unitName.ToQString();
    SetTitle(UiFormatText(UiText(kTextCaption), {unit}));
    QWidget* wnd = GetWnd();
    // Runs over every combined choice; a form with fewer buttons has no control for the rest, and
    // those are skipped.
    for (int i = 0; i < CGasCollPoAndT::kCombinedChoices; ++i) {
        const unsigned label =
            m_hiddenInterval ? ChoiceControl(i) : kCtlPoTChoiceLabel0 + static_cast<unsigned>(i);
        // In this form the ids past the ninth button are not choices, so the loop must stop before
        // it writes a choice text on some other control.
        if (m_hiddenInterval && i >= m_choices) break;
        QWidget* w = FindControl(wnd, static_cast<int>(label));
        if (!w) continue;
        const bool entryOnlyLabel = m_entryOnly && i == kEnterIndex;
        SetWindowText(w, entryOnlyLabel ? UiText(kTextEntryOnly)
                                        : qvx::FormatCombinedPoOptionText(i).ToQString());
    }
}

// ---- the separate form

namespace {

constexpr int32_t kOptIntervalChoice = 1049;
constexpr int32_t kOptSeparateForm = 1044;
constexpr unsigned kTextOverSample = 8268;
constexpr unsigned kTextNewPsatTable = 3202;
// The position is the choice number of the separate form: choice n is button kCtlSepPoChoice0 + n
// and stores entry n. A change of order here without the same change in the button texts would
// make a click store a different option from the one it names.
constexpr uint16_t kSepPoOption[8] = {CGasCollPoAndT::kMeasureEach,
                                      CGasCollPoAndT::kMeasureSample,
                                      CGasCollPoAndT::kMeasureAndAdjust,
                                      CGasCollPoAndT::kMeasureOverSource,
                                      CGasCollPoAndT::kCalculateFromPsat,
                                      CGasCollPoAndT::kCalculateFromT,
                                      CGasCollPoAndT::kEnter,
                                      CGasCollPoAndT::kMeasureInterval};

// The separate choice that shows a Po option (measured on port 3 has none and shows as entered).
int SeparateChoiceOf(uint16_t poOption) {
    // The reverse of the array lookup in OnChoiceChanged. The fallback after the loop means an
    // option without a button still gives a usable choice number.
    for (int n = 0; n < 8; ++n)
        if (kSepPoOption[n] == poOption) return n;
    return CSeparateCollPoAndTEditor::kEnter;
}

// The caption, the swapped texts and the warning all take the name from here, so they always show
// the same unit.
QString PressureUnitName() {
    CStr name;
    CBaseUnits::Instance().FormatUnitsText(
        name, CUnitsTypeList::CUnitsTypeListOf(GasPressure_T::Instance()), false);
    return name.ToQString();
}

}  // namespace

// The two radio fields are bound differently. The Po buttons work on m_choice, a copy that
// OnChoiceChanged translates into the record, while the temperature buttons work directly on the
// record's option. Code that changes the Po option in the record must therefore bring m_choice up
// to date as well.
CSeparateCollPoAndTEditor::CSeparateCollPoAndTEditor(CContainer* container,
                                                     CGasAdsCollectedData& data, bool entryOnly,
                                                     Hub* hub, const QString& filePath)
    : CMMIEditor(kPoTTemplateSeparate, container, &data.GetPoAndT(), hub, filePath),
      m_data(data),
      m_record(data.GetPoAndT()),
      m_entryOnly(entryOnly),
      m_intervalButton(data.GetPartOptions().IsEnabled(kOptIntervalChoice)) {
    PushSnapshot();
    QWidget* wnd = GetWnd();
    m_choice = ChoiceOfRecord();
    // Without the interval option the range ends one button earlier, so the field does not know
    // the last button; ShowChoice has to leave it out too.
    m_poChoice = new CMMRadioField(
        kCtlSepPoChoice0, m_intervalButton ? kCtlSepPoChoiceInterval : kCtlSepPoChoiceInterval - 1,
        &m_choice);
    AddField(m_poChoice);
    RegisterLockField(m_poChoice, kLockChoice);
    m_poChoice->Subscribe(kEvClicked, this, &CSeparateCollPoAndTEditor::OnChoiceClicked);
    m_temperature = new CRecordRadio(kCtlSepTemperatureEntered, kCtlSepTemperatureFromPo,
                                     &m_record.m_temperatureOption);
    AddField(m_temperature);
    RegisterLockField(m_temperature, kLockChoice);
    m_temperature->Subscribe(kEvClicked, this, &CSeparateCollPoAndTEditor::OnChoiceClicked);

    const TFormatter<double>& po = DPoPress::Formatter();
    auto poField = [&](unsigned id, double* bound, unsigned label, unsigned units) {
        return new CMMNumericEditField<double>(id, bound, label, units, po.CopyDisplayFormat(),
                                               po.GetMinimum(), po.GetMaximum(), po.Units());
    };
    std::vector<CMMNumericEditField<double>*> values;
    // The field for the Po over the sample is made only if the template has its edit, and only
    // then does its choice get the other wording.
    if (FindControl(wnd, static_cast<int>(kCtlSepPoSample))) {
        values.push_back(poField(kCtlSepPoSample, &m_record.m_poOverSample, kCtlSepPoSampleLabel,
                                 kCtlSepPoSampleUnits));
        if (QWidget* w = FindControl(
                wnd, static_cast<int>(kCtlSepPoChoice0 + static_cast<unsigned>(kMeasureSample))))
            SetWindowText(w, UiText(kTextOverSample));
    }
    values.push_back(
        poField(kCtlPoTEnteredPo, &m_record.m_enteredPo, kCtlPoTUnitName, kCtlPoTPoUnits));
    values.push_back(TemperatureField<DBathTemp>(kCtlPoTTemperature, &m_record.m_enteredTemperature,
                                                 kCtlPoTTemperatureLabel, kCtlPoTTemperatureUnits));
    for (auto* f : values) {
        AddField(f);
        f->Subscribe(kEvCommitted, this, &CSeparateCollPoAndTEditor::OnValueCommitted);
    }
    // The saturation-pressure gas: its name, and the record's own table of it.
    if (auto* combo =
            qobject_cast<QComboBox*>(FindControl(wnd, static_cast<int>(kCtlSepPsatCombo)))) {
        // The combo gets a single item and is disabled: it displays the gas of the sample and
        // offers no other.
        combo->addItem(m_record.m_psatGasName.ToQString());
        combo->setEnabled(false);
    }
    if (QWidget* w = FindControl(wnd, kCtlPoTPsatName))
        SetWindowText(w, m_record.m_psatGasName.ToQString());
    if (FindControl(wnd, static_cast<int>(kCtlPoTPsatTable))) {
        auto* table = new CMMButtonField(kCtlPoTPsatTable);
        AddField(table);
        table->Subscribe(kEvClicked, this, &CSeparateCollPoAndTEditor::OnPsatTable);
    }
    // A sample keeps its saturation-pressure gas as a name and a table of its own: the form
    // shows the name and edits the table.
    for (unsigned id : std::initializer_list<unsigned>{
             kCtlSepPsatRange, kCtlSepPsatTemperatureRange, kCtlSepEditPsat, kCtlPoTInterval,
             kCtlPoTIntervalLabel, kCtlPoTIntervalUnits, kCtlPoTAmbient, kCtlPoTAmbientLabel,
             kCtlPoTAmbientUnits})
        ShowControl(id, false);
    // The template always contains the interval button, but without the option it belongs to no
    // field, so it must not be seen.
    if (!m_intervalButton) ShowControl(kCtlSepPoChoiceInterval, false);
    FinishConstruction();
    // The unit is swapped into the texts before FitCaptions, because another unit name can change
    // their width.
    OnUnitsChanged();
    OnChoiceChanged(false);
    FitCaptions(wnd);
}

CSeparateCollPoAndTEditor::~CSeparateCollPoAndTEditor() {
    DestroyParts();
}

int CSeparateCollPoAndTEditor::ChoiceOfRecord() const {
    // An entered isotherm has no measured Po: a stored measured option is shown by no button
    // (and kept) until the user picks one.
    const uint16_t option = m_record.m_poOption;
    // Not only measured options give -1 here: a Po calculated from the saturation-pressure table
    // does too. The two that remain are the same two that IsChoiceEnabled allows in entry-only
    // mode.
    if (m_entryOnly && option != CGasCollPoAndT::kEnter &&
        option != CGasCollPoAndT::kCalculateFromT)
        return -1;
    return SeparateChoiceOf(option);
}

// The record is left alone, so switching back restores the button. With a Po measured at each
// point stored, m_choice becomes -1 when the mode is turned on and 0 again when it is turned off.
void CSeparateCollPoAndTEditor::SetEntryOnly(bool on) {
    m_entryOnly = on;
    m_choice = ChoiceOfRecord();
    OnChoiceChanged(false);
}

// The base class works on the record, but m_choice is only a copy and has to be derived again.
// ShowChoice is called instead of OnChoiceChanged, so the restored values are neither validated
// nor marked as an edit.
void CSeparateCollPoAndTEditor::Revert() {
    CMMIEditor::Revert();
    m_choice = ChoiceOfRecord();
    ShowChoice();
    m_data.NotifyObservers();
}

void CSeparateCollPoAndTEditor::ShowControl(unsigned id, bool show) {
    // The window is tested first, so a call without a window does nothing, just like a call with
    // an unknown id.
    if (QWidget* w = GetWnd() ? FindControl(GetWnd(), static_cast<int>(id)) : nullptr)
        w->setVisible(show);
}

void CSeparateCollPoAndTEditor::EnableControl(unsigned id, bool on) {
    if (QWidget* w = GetWnd() ? FindControl(GetWnd(), static_cast<int>(id)) : nullptr)
        w->setEnabled(on);
}

int CSeparateCollPoAndTEditor::OnChoiceClicked(zEvent*) {
    OnChoiceChanged(true);
    return 1;
}

int CSeparateCollPoAndTEditor::OnValueCommitted(zEvent*) {
    // A newly typed value can push the derived Po or temperature to zero or below, so it is
    // checked before the observers compute with it.
    ValidatePoAndTemperature();
    m_data.NotifyObservers();
    return 1;
}

// The order of the tests matters. Entry-only mode is decided before the exception for the option
// now held, so a stored measured option stays disabled there although the record holds it.
bool CSeparateCollPoAndTEditor::IsChoiceEnabled(int choice) const {
    if (choice == kEnter || choice == kCalculateFromT) return true;
    if (m_entryOnly) return false;
    // A measured choice needs its data, unless it is what the record holds now.
    if (choice == SeparateChoiceOf(m_record.m_poOption)) return true;
    switch (choice) {
        // The adjusted Po is worked out from the points measured one by one, so both choices ask
        // for the same data.
        case kMeasureEach:
        case kMeasureAndAdjust:
            return m_record.m_eachPoint.GetCount() != 0;
        case kMeasureSample:
            return m_record.m_havePoOverSample != 0;
        case kMeasureOverSource:
            return m_record.m_overSource.GetCount() != 0;
        case kCalculateFromPsat:
            return m_record.m_psat.GetCount() != 0;
        case kMeasureInterval:
            return m_record.m_interval.GetCount() != 0;
        default:
            return false;
    }
}

void CSeparateCollPoAndTEditor::OnChoiceChanged(bool byUser) {
    QWidget* wnd = GetWnd();
    if (wnd) wnd->setUpdatesEnabled(false);
    // The options are compared as they were before and after all steps, not step by step. If Po
    // was entered, the user picks the saturation-pressure table and validation turns the choice
    // back to entered, the option ends as it began, and that Po click sets no mark.
    const uint16_t poBefore = m_record.m_poOption;
    const int16_t temperatureBefore = m_record.m_temperatureOption;
    // A choice of -1 means no button is shown; storing nothing for it keeps the option in the
    // record and the array index in range.
    if (byUser && m_choice >= 0 && m_choice < 8) {
        m_record.m_poOption = kSepPoOption[m_choice];
        // A Po calculated from the temperature needs an entered temperature.
        if (m_choice == kCalculateFromT) m_record.m_temperatureOption = 0;
    }
    // Runs before the comparison below, so that an option changed by validation counts as part of
    // the same change.
    if (byUser) ValidatePoAndTemperature();
    const bool changed =
        m_record.m_poOption != poBefore || m_record.m_temperatureOption != temperatureBefore;
    if (changed) SetModified(true);
    // Follows validation, which may have moved m_choice back to the entered Po.
    ShowChoice();
    if (wnd) {
        // Painting was switched off at the top so that the form is redrawn once, in its final
        // state. It is switched on again before the observers are called, as they may take a while
        // or draw on their own.
        wnd->setUpdatesEnabled(true);
        wnd->update();
    }
    if (changed) m_data.NotifyObservers();
}

// Brings both radio groups and all dependent controls in line with m_choice and the record. It
// does not change the record.
void CSeparateCollPoAndTEditor::ShowChoice() {
    m_poChoice->Refresh();
    m_temperature->Refresh();
    for (int n = 0; n < 8; ++n) {
        if (n == kMeasureInterval && !m_intervalButton) continue;
        m_poChoice->EnableButton(kCtlSepPoChoice0 + static_cast<unsigned>(n), IsChoiceEnabled(n));
    }
    // A Po calculated from the temperature and a temperature derived from Po would each need the
    // other first, so this pair cannot be chosen.
    m_temperature->EnableButton(kCtlSepTemperatureFromPo, m_choice != kCalculateFromT);
    m_temperature->EnableButton(kCtlSepTemperatureEntered, true);
    const bool temperatureEntered = m_record.m_temperatureOption == 0;
    EnableField(kCtlPoTTemperature, temperatureEntered);
    for (unsigned id : {kCtlPoTTemperatureLabel, kCtlPoTTemperatureUnits})
        EnableControl(id, temperatureEntered);
    const bool entered = m_choice == kEnter;
    EnableField(kCtlPoTEnteredPo, entered);
    for (unsigned id : {kCtlPoTUnitName, kCtlPoTPoUnits}) EnableControl(id, entered);
    const bool sample = m_choice == kMeasureSample;
    EnableField(kCtlSepPoSample, sample);
    for (unsigned id : {kCtlSepPoSampleLabel, kCtlSepPoSampleUnits}) EnableControl(id, sample);
    const bool psat = m_choice == kCalculateFromPsat;
    for (unsigned id : std::initializer_list<unsigned>{kCtlSepPsatText, kCtlPoTPsatName})
        EnableControl(id, psat);
    EnableField(kCtlPoTPsatTable, psat);
    // The lines above enable controls without regard to the lock, so the lock state has to be
    // asked for again at the end, or a locked record would be left with choices that can be
    // clicked.
    RequeryLockState();
}

// Checks derived values only. If one is not above zero, the option falls back to the entered value
// and a warning is shown, and for Po the copy in m_choice is changed with it.
void CSeparateCollPoAndTEditor::ValidatePoAndTemperature() {
    const bool fromPsat = m_record.m_poOption == CGasCollPoAndT::kCalculateFromPsat;
    const bool temperatureFromPo = m_record.m_temperatureOption == 1;
    // With Po not taken from the table and the temperature entered, nothing checked here is
    // derived, so no source has to be built.
    if (!fromPsat && !temperatureFromPo) return;
    const std::shared_ptr<qvx::CPoAndT> source = m_record.CreatePoSource();
    if (!source) return;
    if (fromPsat) {
        const CGasCollPressTable& points = m_data.GetPressureTable();
        for (uint16_t i = 0; i < points.GetRowCount(); ++i) {
            // Minutes are turned into milliseconds: 90 becomes 5,400,000. The product fits into 32
            // bits up to 71582 minutes.
            const uint32_t ms = static_cast<uint32_t>(points.Row(i).GetTime()) * 60000u;
            // Written so that a Po that is not a number counts as bad too, since it is not greater
            // than 0.
            if (source->GetPo(ms) > 0) continue;
            m_choice = kEnter;
            m_record.m_poOption = CGasCollPoAndT::kEnter;
            m_poChoice->Refresh();
            const DBathTemp temperature(source->GetAnalysisTemperature());
            CLogMessage().ShowWarning(
                CStr(LoadFormat(kTextPoNotAboveZero) % PressureUnitName().toStdWString() %
                     (temperature.FormatEdit().ToWide() + L" " +
                      temperature.GetUnitsText().ToWide())),
                GetWnd());
            // One bad point is enough to give up the choice, and stopping here keeps it to a
            // single warning however many points are affected.
            break;
        }
    }
    // Checked separately from Po, so one call can reset both options and show two warnings.
    if (m_record.m_temperatureOption == 1 && source->GetAnalysisTemperature() <= 0) {
        m_record.m_temperatureOption = 0;
        m_temperature->Refresh();
        const DPoPress mean(source->GetMeanPo());
        CLogMessage().ShowWarning(
            CStr(LoadFormat(kTextTemperatureNotAboveZero) %
                 (mean.FormatEdit().ToWide() + L" " + mean.GetUnitsText().ToWide())),
            GetWnd());
    }
}

// Opens the editor on the sample's own table, titled with the name of the gas, or with a general
// text if the name is empty. It gets the same hub and file path as this form.
int CSeparateCollPoAndTEditor::OnPsatTable(zEvent*) {
    const QString title = m_record.m_psatGasName.IsEmpty() ? UiText(kTextNewPsatTable)
                                                           : m_record.m_psatGasName.ToQString();
    qvx::PSatTableEditor::OpenBeside(m_container, this, m_record.m_ownPsat, title,
                                     HubMember()->GetHub(), Key().m_path.ToQString());
    return 0;
}

void CSeparateCollPoAndTEditor::OnUnitsChanged() {
    const QString unit = PressureUnitName();
    SetTitle(UiFormatText(UiText(kTextCaption), {unit}));
    QWidget* form = GetWnd();
    if (!form) return;
    // The form's texts were written with one unit's name; each change swaps the name shown for
    // the user's.
    const QString shown = m_shownUnit.isEmpty() ? QStringLiteral("mmHg") : m_shownUnit;
    m_shownUnit = unit;
    if (shown == unit) return;
    // The brackets belong to the search, so only a unit named as "(mmHg)" is swapped. A bare
    // "mmHg" beside an edit does not match.
    const QString from = QStringLiteral("(") + shown + QStringLiteral(")");
    const QString to = QStringLiteral("(") + unit + QStringLiteral(")");
    for (QWidget* w : form->findChildren<QWidget*>()) {
        // Only labels and buttons are touched, so text typed into an edit cannot be altered.
        if (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w)) continue;
        const QString text = GetWindowText(w);
        if (text.contains(from)) SetWindowText(w, QString(text).replace(from, to));
    }
}

// ---- opening

bool OpenCollPoAndTEditor(CContainer* container, Editor* owner, CGasAdsCollectedData& data,
                          bool entryOnly, bool optionFlag21, Hub* hub, const QString& filePath) {
    if (!container) return false;
    const bool separate = data.GetPartOptions().IsEnabled(kOptSeparateForm);
    // The page is looked up by the same template id its editor was built with. The id must
    // therefore be worked out here just as in the constructors, or an open page would not be found
    // and a second one would be made.
    const unsigned templateId = separate ? static_cast<unsigned>(kPoTTemplateSeparate)
                                         : data.GetPoAndT().GetEditorTemplateId(optionFlag21);
    const int open = container->FindChildWithView(templateId);
    if (open >= 0) {
        // An open page is only brought to the front: `entryOnly` and the other arguments have no
        // effect on it.
        container->ShowChild(open);
        return true;
    }
    // Tested before a child is opened, so that a template not yet registered does not leave an
    // empty page behind.
    if (!FindDialogTemplate(static_cast<int>(templateId))) return false;
    const int index = container->OpenChild(owner);
    CContainer* page = container->GetChild(index);
    if (!page) return false;
    if (separate)
        new CSeparateCollPoAndTEditor(page, data, entryOnly, hub, filePath);
    else
        new CGasCollPoAndTEditor(page, data, entryOnly, optionFlag21, hub, filePath);
    // Comes after the editor is built, because until then the page has no form to switch to or lay
    // out.
    page->SwitchView(0, false);
    container->RelayoutChild(index);
    return true;
}
