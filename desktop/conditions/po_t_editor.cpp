/*
 * Builds and runs two dialog pages on which the user picks where the saturation pressure Po and
 * the bath temperature of an analysis come from. One page merges both decisions into a single run
 * of buttons, the other keeps two radio groups; a shared base handles the adsorptive, its pressure
 * table and the unit texts of the PoAndTDC record. The templates have to be registered first,
 * because the editor constructors look them up to see which controls exist. A click changes a
 * button index, the handler turns it into the record's poOption and temperatureOption, and
 * ShowChoice then shows or enables the fields that fit. Opening a page derives the index from the
 * record without storing options back.
 */
#include "desktop/conditions/po_t_editor.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include "desktop/conditions/adsorptive_combo_box.h"
#include "desktop/conditions/analysis_cond_editor.h"
#include "desktop/conditions/cond_forms.h"
#include "desktop/conditions/form_controls.h"
#include "desktop/core/formatted_value.h"
#include "desktop/core/subset_options.h"
#include "desktop/core/units.h"
#include "desktop/gas/adsorptive_combos.h"
#include "desktop/gas/gas_ads_adsorptive.h"
#include "desktop/gas/psat_table_editor.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/container.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/windows.h"
#include "platform/desktop/wnd.h"

namespace {

constexpr int32_t kOptIntervalButton = 1049;
// Makes the combined form show the entered Po under indexes 4 and 8; under 4 it takes the place of
// the interval.
constexpr int32_t kOptEnteredPoInterval = 1029;
// Swaps the ten long buttons of the combined form for the nine short ones. Both runs are bound to
// the same m_index, so an index means the same in either; the short run just has no button for
// index 9.
constexpr int32_t kOptShortChoiceRun = 1032;
constexpr int32_t kOptAmbientTemperature = 1051;
constexpr int kTextAbsoluteEntered = 6270;
// Kind of the CodeRequest that OnRecordNotify answers by redrawing the two range texts.
constexpr int32_t kNoticeRecordChanged = 6;
constexpr int kTextPsatRange = 6250;
constexpr int kTextTemperatureRange = 6251;
constexpr int kTextPsatTableTitle = 3202;
constexpr int kTextPsatAdsorptiveEditor = 8247;
constexpr int kTextPoTitle = 6247;
constexpr int kTextUnitTorr = 1177;
constexpr int kTextUnitMmHg = 1181;
constexpr int kTextPoMeasuredNotEntered = 38741;
constexpr int kTextPoTypedAtStart = 38742;

// Po option of each separate choice, by choice.
constexpr int kChoicePo[8] = {5, 4, 6, 8, 2, 7, 0, 1};

// Fills columns 1 to 3 of one row with caption, edit and unit, and leaves column 0 free. The
// editors later pass the same ids to a CMMNumericEditField, so an id changed in a template must be
// changed in the constructor too.
void AddPoValueRow(std::vector<SDlgItem>& items, unsigned edit, unsigned label, unsigned unit,
                   const char* caption, int row) {
    items.push_back({static_cast<int>(label), ECtlKind::Static, 0, caption, row, 1});
    items.push_back({static_cast<int>(edit), ECtlKind::Edit, 0, "", row, 2});
    items.push_back({static_cast<int>(unit), ECtlKind::Static, 0, "", row, 3});
}

// The Po and temperature options each combined index stands for.
struct SPoPair {
    uint16_t po, temperature;
};
// Position is the button index, so the order must match the captions and the case labels in
// ShowChoice. The three entries with temperature 1 must stay in front, because other code tests
// for them with m_index <= 2, and entry 5, {0, 0}, is the one that absolute pressure selects.
// Example: index 6 stores poOption 4 and temperatureOption 0.
constexpr SPoPair kCombined[10] = {{2, 1}, {1, 1}, {0, 1}, {7, 0}, {1, 0},
                                   {0, 0}, {4, 0}, {3, 0}, {5, 0}, {6, 0}};

// The caption of a combined index with the user's Po unit.
QString CombinedCaption(int index) {
    return qvx::FormatCombinedPoOptionText(index).ToQString();
}

// Enables a field while the choice stands for a temperature calculated from Po.
struct STemperatureFromPo : NMMActionField::SEnableIf {
    // Keeps a reference to the editor's index, not a copy, so a later evaluation sees the button
    // chosen since. The index must therefore outlive the rule.
    explicit STemperatureFromPo(const uint16_t& index) : m_index(index) {}
    // The answer 0 is the one that leaves the field open: indexes 0 to 2 give 0, higher ones give
    // 1.
    int Evaluate() override { return m_index <= 2 ? 0 : 1; }
    const uint16_t& m_index;
};

// The Po options the analyzer measures in its Po tube, with each point: a run of one of these
// is sent no Po, so an entered Po is not what it uses.
bool PoMeasuredByAnalyzer(uint16_t po) {
    // Among the options 0 to 8, just 0 (entered) and 7 (from the entered temperature) answer
    // false.
    return po == 1 || po == 2 || po == 3 || po == 4 || po == 5 || po == 6 || po == 8;
}

// Enables the entered Po while the choice stands for a Po the run takes as entered.
struct SPoTakenAsEntered : NMMActionField::SEnableIf {
    explicit SPoTakenAsEntered(const uint16_t& index) : m_index(index) {}
    // Follows the same convention, 0 for open. Indexes 2, 3 and 5 give 0, while index 4 maps to
    // option 1 and gives 1. The bound check keeps an index outside the table from reading past its
    // end.
    int Evaluate() override { return m_index < 10 && PoMeasuredByAnalyzer(kCombined[m_index].po); }
    const uint16_t& m_index;
};

// Trims the formatted number so that padding does not end up inside the range sentence.
QString Shown(const TFormatter<double>& f, double v) {
    return f.FormatDisplayText(v).ToQString().trimmed();
}

}  // namespace

// Turns a stored option into a button index; a value outside 0 to 8 falls back to 6, the entered
// Po. Option 3 has no button on the separate page and also shows as 6, so converting back gives 0
// and not 3. The other eight options survive the round trip, for example 5 to button 0 and back to
// 5.
int PoOptionToSeparateChoice(int poOption) {
    static constexpr int kChoice[9] = {6, 7, 4, 6, 1, 0, 2, 5, 3};
    return poOption >= 0 && poOption < 9 ? kChoice[poOption] : 6;
}

// An index outside 0 to 7, such as a radio group with nothing chosen, yields option 0, the entered
// Po.
int SeparateChoiceToPoOption(int choice) {
    return choice >= 0 && choice < 8 ? kChoicePo[choice] : 0;
}

void RegisterSeparatePoAndTTemplate() {
    // Caption i belongs to button kCtlPoSepFirst + i. Reordering the captions means reordering
    // kChoicePo and the table in PoOptionToSeparateChoice as well, and the fixed offsets 1, 4, 5
    // and 6 that the editor uses for its enable rules.
    static const char* const kPoChoices[8] = {"Po measured for each point",
                                              "Po measured over the sample",
                                              "Po measured and adjusted",
                                              "Po measured over the source",
                                              "Po from the saturation-pressure table",
                                              "Po from the entered temperature",
                                              "Po entered",
                                              "Po measured at intervals"};
    std::vector<SDlgItem> items;
    items.reserve(16);
    // The row advances with the last item of a line; items that share a line pass the plain value
    // first.
    int row = 0;
    for (int i = 0; i < 8; ++i)
        items.push_back(
            {static_cast<int>(kCtlPoSepFirst) + i, ECtlKind::Radio, 0, kPoChoices[i], row++, 0, 4});
    // The edit has its own id, kCtlPoSepInterval2, apart from kCtlPoSepInterval, which is the
    // radio button that opens it.
    AddPoValueRow(items, kCtlPoSepInterval2, 11749, 11750, "Interval", row++);
    AddPoValueRow(items, kCtlPoSample, 12612, 12614, "Po of the sample", row++);
    items.push_back({kCtlPsatName, ECtlKind::Static, 0, "", row, 1});
    items.push_back({kCtlPsatCombo, ECtlKind::Combo, 0, "", row++, 2, 2});
    items.push_back({kCtlPsatTable, ECtlKind::Button, 0, "Saturation-pressure table...", row, 1});
    items.push_back({kCtlPsatRange, ECtlKind::Static, 0, "", row, 2});
    items.push_back({kCtlPsatTemperatureRange, ECtlKind::Static, 0, "", row++, 3});
    items.push_back(
        {kCtlPoSepPsatText, ECtlKind::Static, 0, "Saturation-pressure adsorptive", row, 1, 2});
    items.push_back({kCtlPoSepEditPsat, ECtlKind::Button, 0, "Edit...", row++, 3});
    AddPoValueRow(items, kCtlPoSepEntered, 11742, 11743, "Po", row++);
    // The two temperature buttons need neighbouring ids in this order: their group is bound
    // straight to temperatureOption, where 0 means entered and 1 means from Po.
    items.push_back({kCtlTempEntered, ECtlKind::Radio, 0, "Temperature entered", row++, 0, 4});
    AddPoValueRow(items, kCtlPoSepBath, 11746, 11747, "Bath temperature", row++);
    items.push_back({kCtlTempFromPo, ECtlKind::Radio, 0, "Temperature from Po", row++, 0, 4});
    AddPoValueRow(items, kCtlPoComputedT, 12617, 12619, "Po", row++);
    RegisterDialogTemplate({kSeparatePoTTemplate, 0, "Po and temperature", items});
}

void RegisterCombinedPoAndTTemplates() {
    // The three choices with a temperature calculated from Po carry their own text; the others
    // have a caption beside them that names the user's Po unit.
    static const char* const kFromPo[3] = {
        "Po from the saturation-pressure table, temperature from Po",
        "Po measured at intervals, temperature from Po", "Po entered, temperature from Po"};
    static const char* const kShort[9] = {
        "Po from the saturation-pressure table, temperature from Po",
        "Po measured at intervals, temperature from Po",
        "Po entered, temperature from Po",
        "Po from the entered temperature",
        "Po measured at intervals",
        "Po and temperature entered",
        "Po measured over the sample",
        "Po measured in the Po tube",
        "Po measured for each point"};
    // The five forms get the same items under different template ids, except that the minute form
    // also carries the short run.
    for (unsigned form :
         {kCombinedPoTTemplate, kCombinedPoTPlainTemplate, kCombinedPoTNoEachTemplate,
          kCombinedPoTPort3Template, kCombinedPoTMinuteTemplate}) {
        std::vector<SDlgItem> items;
        items.reserve(64);
        int row = 0;
        for (int i = 0; i < 10; ++i) {
            const int id = static_cast<int>(kCtlPoChoiceFirst) + i;
            if (i < 3) {
                items.push_back({id, ECtlKind::Radio, 0, kFromPo[i], row++, 0, 4});
                continue;
            }
            // The button itself has no text. ShowCaptions writes the static beside it, and does so
            // again whenever the Po unit changes.
            items.push_back({id, ECtlKind::Radio, 0, "", row, 0});
            items.push_back(
                {static_cast<int>(kCtlPoCaptionFirst) + i, ECtlKind::Static, 0, "", row++, 1, 3});
        }
        // The form with both runs shows one of them: the short run takes the rows of the long
        // one, so that the form is measured (and its window sized) for the rows it shows, not for
        // both runs one below the other.
        if (form == kCombinedPoTMinuteTemplate)
            for (int i = 0; i < 9; ++i)
                items.push_back({static_cast<int>(kCtlPoShortFirst) + i, ECtlKind::Radio, 0,
                                 kShort[i], i, 0, 4});
        // The row is 10 here for the minute form too, since the short run sits on fixed rows 0 to
        // 8 and does not advance it. The value rows thus start at the same height in all five
        // forms.
        items.push_back({kCtlPsatLabel, ECtlKind::Static, 0, "Saturation pressure from", row, 0});
        items.push_back({kCtlPsatCombo, ECtlKind::Combo, 0, "", row++, 1, 3});
        items.push_back({kCtlPsatNameLabel, ECtlKind::Static, 0, "Adsorptive", row, 0});
        items.push_back({kCtlPsatName, ECtlKind::Static, 0, "", row, 1});
        items.push_back(
            {kCtlPsatTable, ECtlKind::Button, 0, "Saturation-pressure table...", row++, 2, 2});
        items.push_back({kCtlPsatRange, ECtlKind::Static, 0, "", row, 0, 2});
        items.push_back({kCtlPsatTemperatureRange, ECtlKind::Static, 0, "", row++, 2, 2});
        AddPoValueRow(items, kCtlPoInterval, 11749, 11750, "Interval", row++);
        items.push_back({kCtlPoUnitName, ECtlKind::Static, 0, "", row, 0});
        items.push_back({kCtlEnteredPo, ECtlKind::Edit, 0, "", row, 1});
        items.push_back({kCtlEnteredPoUnit, ECtlKind::Static, 0, "", row, 2});
        // The editor reads this text back as m_enteredNote and restores it after it has shown
        // another note, so the wording lives here alone.
        items.push_back({kCtlEnteredPoNote, ECtlKind::Static, 0, "as entered", row++, 3});
        AddPoValueRow(items, kCtlPoComputedT, 12617, 12619, "Po for the temperature", row++);
        AddPoValueRow(items, kCtlBathTemperature, 11746, 11747, "Bath temperature", row++);
        // Present in each of the five forms; the editor hides the field when the ambient
        // temperature option is off.
        AddPoValueRow(items, kCtlAmbientTemperature, 11776, 11778, "Ambient temperature", row++);
        items.push_back({kCtlPoTNote, ECtlKind::Static, 0,
                         "Po and the analysis temperature are derived from each other.", row++, 0,
                         4});
        RegisterDialogTemplate({static_cast<int>(form), 0, "Po and temperature", items});
    }
}

// ---- what both forms share ----

CPoAndTEditor::CPoAndTEditor(unsigned templateId, CContainer* container, qvx::PoAndTDC& record,
                             Hub* hub, const QString& filePath)
    : CMMIEditor(templateId, container, &record, hub, filePath),
      m_poT(record),
      m_filePath(filePath) {
    TakeCopies();
}

// Keeps the four adsorptive values that the record holds now, so that OnAdsorptiveSelected can put
// them back. The four belong together: a name restored without its table would describe the wrong
// gas.
void CPoAndTEditor::TakeCopies() {
    m_savedName = m_poT.psatGasName;
    m_savedDescription = m_poT.psatGasDescription;
    m_savedTable = m_poT.psatVsT;
    m_savedManifold = m_poT.psatManifoldPressure;
}

// Copies the chosen adsorptive's name, description, pressure table and manifold pressure into the
// record, so later edits to the table work on the record's own values. An entry without an
// adsorptive but with negative item data stands for the one held at opening and brings the copies
// back. With neither, the record stays as it is and the texts are just redrawn.
int CPoAndTEditor::OnAdsorptiveSelected(zEvent*) {
    if (!m_combo) return 0;
    if (qvx::CGasAdsAdsorptiveData* chosen = m_combo->GetSelectedAdsorptive()) {
        m_poT.psatGasName = chosen->GetAdsorptiveName();
        m_poT.psatGasDescription = chosen->GetDescription();
        m_poT.psatVsT = chosen->Data().psatVsT;
        m_poT.psatManifoldPressure = chosen->Data().manifoldPressure;
        SetModified(true);
    } else if (const int sel = m_combo->GetCurSel(); sel >= 0 && m_combo->GetItemData(sel) < 0) {
        // Back to the adsorptive the conditions held when the form opened.
        m_poT.psatGasName = m_savedName;
        m_poT.psatGasDescription = m_savedDescription;
        m_poT.psatVsT = m_savedTable;
        m_poT.psatManifoldPressure = m_savedManifold;
    }
    // The name is a plain static without a bound value, so it has to be written by hand after each
    // selection.
    if (QWidget* w = GetWnd() ? FindControl(GetWnd(), kCtlPsatName) : nullptr)
        SetWindowText(w, m_poT.psatGasName.ToQString());
    ShowPsatRange();
    ShowTemperatureRange();
    return 0;
}

// Writes the pressures of the first and last table rows, with the unit, into the range text. These
// are the ends of the table and not a searched minimum and maximum. Forms without the control are
// left alone.
void CPoAndTEditor::ShowPsatRange() {
    QWidget* w = GetWnd() ? FindControl(GetWnd(), kCtlPsatRange) : nullptr;
    if (!w) return;
    const auto& t = m_poT.psatVsT;
    const size_t n = t.GetCount();
    const auto& f = DPoPress::Formatter();
    // An empty table shows 0 at both ends. The test on n is needed because n - 1 is unsigned and
    // would wrap to a huge index.
    SetWindowText(w, UiFormat(kTextPsatRange, {Shown(f, n ? t.GetPsatAt(0) : 0.0),
                                               Shown(f, n ? t.GetPsatAt(n - 1) : 0.0),
                                               f.GetUnitsText().ToQString()}));
}

// Works like ShowPsatRange, but on the temperature column and with the bath temperature formatter.
void CPoAndTEditor::ShowTemperatureRange() {
    QWidget* w = GetWnd() ? FindControl(GetWnd(), kCtlPsatTemperatureRange) : nullptr;
    if (!w) return;
    const auto& t = m_poT.psatVsT;
    const size_t n = t.GetCount();
    const auto& f = DBathTemp::Formatter();
    SetWindowText(w, UiFormat(kTextTemperatureRange, {Shown(f, n ? t.GetTemperatureAt(0) : 0.0),
                                                      Shown(f, n ? t.GetTemperatureAt(n - 1) : 0.0),
                                                      f.GetUnitsText().ToQString()}));
}

// The pressure table can change while this page is open, for instance through the table editor
// that works on the same record. A record change is handled here completely and does not reach the
// base; other requests are passed on.
void CPoAndTEditor::OnRecordNotify(const SHubKey& key, CBaseRequest& request) {
    if (request.m_tag == CodeRequest::kTag && request.m_kind == kNoticeRecordChanged) {
        ShowPsatRange();
        ShowTemperatureRange();
        return;
    }
    CMMIEditor::OnRecordNotify(key, request);
}

// Redraws just the text that depends on the changed unit type. Gas pressure and the pressure
// symbol are separate types: the first concerns the table range, the second the title and the
// texts that name the Po unit.
void CPoAndTEditor::OnUnitChanged(CUnitsType type, int16_t) {
    if (type.IsSameType(GasPressure_T::Instance())) ShowPsatRange();
    if (type.IsSameType(AbsAnlTemp_T::Instance())) ShowTemperatureRange();
    if (type.IsSameType(GasPressureSym_T::Instance())) ShowPressureSymbolUnit();
}

void CPoAndTEditor::OnUnitsChanged() {
    ShowPsatRange();
    ShowTemperatureRange();
    ShowPressureSymbolUnit();
}

// Puts the unit into the title of both the editor and its container. The two forms extend this
// step with the texts of their own that name the unit.
void CPoAndTEditor::ShowPressureSymbolUnit() {
    const QString title = UiFormat(kTextPoTitle, {UiUnitLabel(GasPressureSym_T::Instance())});
    SetTitle(title);
    if (m_container) m_container->SetTitle(title);
}

// The table editor is titled with the selected combo entry, or with a general title when there is
// no combo or no selection. It gets the record's table itself, so what is edited is the table that
// the range texts read.
int CPoAndTEditor::OnPsatTable(zEvent*) {
    const int sel = m_combo ? m_combo->GetCurSel() : -1;
    const QString title = sel >= 0 ? m_combo->GetItemText(sel) : UiText(kTextPsatTableTitle);
    qvx::PSatTableEditor::OpenBeside(m_container, this, m_poT.psatVsT, title, HubMember()->GetHub(),
                                     m_filePath);
    return 0;
}

// ---- the combined form ----

CCombinedPoAndTEditor::CCombinedPoAndTEditor(unsigned templateId, CContainer* container,
                                             qvx::PoAndTDC& record, const CSubsetOptions& options,
                                             Hub* hub, const QString& filePath, bool absolute)
    : CPoAndTEditor(templateId, container, record, hub, filePath),
      m_absolute(absolute),
      m_option1029(options.IsEnabled(kOptEnteredPoInterval)),
      m_shortRun(options.IsEnabled(kOptShortChoiceRun)) {
    PushSnapshot();
    // Opening shows the options; it does not store them. Under absolute pressures the choice
    // shows "entered" until the user commits something.
    m_index = absolute ? 5
                       : static_cast<uint16_t>(qvx::GetCombinedPoOptionIndex(
                             m_poT.temperatureOption, m_poT.poOption));

    // The sample's lock state decides what may change. A refusal leaves the page without
    // fields: nothing on it edits the record. With nobody to ask (a page of its own) nothing is
    // locked.
    m_lockState = 8;
    // Asks the hub about the record's key. There are three outcomes: a refusal, an answer that
    // replaces the state 8, or no concern, which leaves the 8 in place.
    if (Hub* h = HubMember()->GetHub(); h && !Key().IsEmpty()) {
        CodeRequest r(0, 4);
        const int32_t answer = h->Request(HubMember(), Key(), r);
        if (answer == kHubRefuse) {
            if (QWidget* form = GetWnd())
                for (QWidget* w : form->findChildren<QWidget*>()) w->hide();
            // Leaves before m_choice is created. The other methods test m_choice and return at
            // once, which keeps them off fields that were never made; a new method that touches a
            // field needs the same test.
            return;
        }
        if (answer != kHubNotConcerned) m_lockState = static_cast<uint16_t>(r.m_value);
    }
    // The short run uses mask 7 whatever the option says; the long run uses 5 when the option is
    // on and 7 otherwise.
    const unsigned short mask = m_shortRun ? 7 : (options.IsEnabled(kOptLockMask5) ? 5 : 7);
    const SDlgTemplate* form = FindDialogTemplate(static_cast<int>(templateId));
    // Adds a field and registers its lock mask in one step. Fields added through plain AddField
    // below, the adsorptive name and combo, have no mask, which is why DisableForLockState treats
    // them by hand.
    auto add = [&](CMMField* f) {
        AddField(f);
        RegisterLockField(f, mask);
        return f;
    };

    // Both runs write the same m_index, counted from the first button of the run in use.
    m_choice = new CMMRadioField(m_shortRun ? kCtlPoShortFirst : kCtlPoChoiceFirst,
                                 m_shortRun ? kCtlPoShortLast : kCtlPoChoiceLast, &m_index);
    add(m_choice);
    m_choice->Subscribe(kEvClicked, this, &CCombinedPoAndTEditor::OnChoiceChanged);

    m_entered =
        add(new CMMNumericEditField<double>(kCtlEnteredPo, &m_poT.po, 0, kCtlEnteredPoUnit));
    // The short run's entered Po is open under its entered choice alone; elsewhere it is open
    // wherever the run takes Po as entered.
    if (m_shortRun)
        m_choice->EnableWhenSelected(m_entered, kCtlPoShortFirst + 5);
    else
        m_choice->AddEnableRule(m_entered, std::make_shared<SPoTakenAsEntered>(m_index));
    auto* computed =
        new CMMNumericEditField<double>(kCtlPoComputedT, &m_poT.poComputedT, 12617, 12619);
    computed->SetLiveUpdate(true);
    m_computedT = add(computed);
    m_choice->AddEnableRule(m_computedT, std::make_shared<STemperatureFromPo>(m_index));
    m_unitName = add(new CUnitText(
        kCtlPoUnitName, GasPressureSym_T::Instance(),
        {{kUnitCodePo, UiText(kTextUnitTorr)}, {kUnitCodePZero, UiText(kTextUnitMmHg)}}, {}, {}));
    m_note = add(new CMMStaticField(kCtlEnteredPoNote));
    add(new CMMNumericEditField<double>(kCtlPoInterval, &m_poT.poInterval, 11749, 11750));
    m_bath = add(
        new CMMNumericEditField<double>(kCtlBathTemperature, &m_poT.bathTemperature, 11746, 11747));
    CMMField* ambient = add(new CMMNumericEditField<double>(
        kCtlAmbientTemperature, &m_poT.ambientTemperature, 11776, 11778));
    // Optional controls get a field just where the template has them, so one constructor serves
    // the different combined forms.
    if (FormHasControl(form, kCtlPsatName)) AddField(new CMMStaticField(kCtlPsatName));
    if (FormHasControl(form, kCtlPsatTable)) {
        auto* table = new CMMButtonField(kCtlPsatTable);
        add(table);
        table->Subscribe(kEvClicked, static_cast<CPoAndTEditor*>(this),
                         &CPoAndTEditor::OnPsatTable);
    }
    if (FormHasControl(form, kCtlPsatCombo)) {
        m_combo = new CAdsorptiveComboBox(kCtlPsatCombo, m_poT.psatGasDescription);
        AddField(m_combo);
        m_combo->Subscribe(kEvSelChanged, static_cast<CPoAndTEditor*>(this),
                           &CPoAndTEditor::OnAdsorptiveSelected);
    }
    FinishConstruction();
    // Has to be read before the first ShowChoice, which may replace the text with another note.
    if (QWidget* note = GetWnd() ? FindControl(GetWnd(), kCtlEnteredPoNote) : nullptr)
        m_enteredNote = GetWindowText(note);
    if (!options.IsEnabled(kOptAmbientTemperature)) ambient->Hide();
    // A form with both runs of choices shows only the run in use.
    const unsigned unusedFirst = m_shortRun ? kCtlPoChoiceFirst : kCtlPoShortFirst;
    // The long run is hidden together with its captions, which relies on the caption ids following
    // the button ids. Ids without a control are skipped by ShowControl.
    const unsigned unusedLast = m_shortRun ? kCtlPoCaptionFirst + 10 : kCtlPoShortLast;
    for (unsigned id = unusedFirst; id <= unusedLast; ++id) ShowControl(id, false);

    // The stored adsorptive is shown as it is: choosing in the combo is what changes it.
    if (QWidget* w = GetWnd() ? FindControl(GetWnd(), kCtlPsatName) : nullptr)
        SetWindowText(w, m_poT.psatGasName.ToQString());
    // Locks come first, then the button that m_index names, then the rows for it.
    // DisableForLockState follows ShowChoice because ShowChoice calls Enable on the choice itself.
    // The units come last and fill in the captions and ranges.
    LockFields(m_lockState, false);
    m_choice->Refresh();
    ShowChoice();
    DisableForLockState();
    OnUnitsChanged();
}

// Runs in the destructor's body, while m_index still exists: the choice field and its enable rules
// point to it.
CCombinedPoAndTEditor::~CCombinedPoAndTEditor() {
    DestroyParts();
}

void CCombinedPoAndTEditor::ShowControl(unsigned id, bool show) {
    if (QWidget* w = GetWnd() ? FindControl(GetWnd(), static_cast<int>(id)) : nullptr)
        w->setVisible(show);
}

// Splits the combined index into the record's two options, for example index 3 into poOption 7 and
// temperatureOption 0. An index outside the table changes nothing in the record, but the rows are
// still redrawn.
int CCombinedPoAndTEditor::OnChoiceChanged(zEvent*) {
    if (!m_choice) return 1;
    if (m_index < 10) {
        m_poT.poOption = kCombined[m_index].po;
        m_poT.temperatureOption = kCombined[m_index].temperature;
        SetModified(true);
    }
    ShowChoice();
    return 1;
}

// Hides the value rows first and then shows those of the current index, so nothing remains from
// the choice before. It reads m_index and not the record, which lets absolute pressure display
// entry 5 while the record still holds something else.
void CCombinedPoAndTEditor::ShowChoice() {
    if (!m_choice) return;
    // Clears by id range, so a new value row needs ids within these ranges or a line of its own
    // here; otherwise it stays visible under other choices.
    for (unsigned id = kCtlPsatLabel; id <= kCtlPoTNote; ++id) ShowControl(id, false);
    for (unsigned id = 12617; id <= 12619; ++id) ShowControl(id, false);
    // Under absolute pressure the buttons are closed altogether, since just the entered Po
    // applies.
    m_choice->Enable(!IsLockedByState() && !m_absolute);

    std::vector<unsigned> shown;
    const std::vector<unsigned> entered = {kCtlPoUnitName, kCtlEnteredPoNote, kCtlEnteredPo,
                                           kCtlEnteredPoUnit};
    const std::vector<unsigned> interval = {kCtlPoInterval, 11749, 11750};
    const std::vector<unsigned> bath = {kCtlBathTemperature, 11746, 11747};
    auto show = [&shown](const std::vector<unsigned>& ids) {
        shown.insert(shown.end(), ids.begin(), ids.end());
    };
    switch (m_index) {
        case 0:
            show({kCtlPsatCombo, kCtlPsatName, kCtlPsatNameLabel, kCtlPsatTable, kCtlPsatRange,
                  kCtlPsatTemperatureRange, kCtlPsatLabel});
            break;
        case 1:
            show(interval);
            break;
        case 2:
            show(entered);
            show({kCtlPoTNote});
            break;
        case 3:
            show(bath);
            show({kCtlPoTNote});
            break;
        case 4:
            // The family whose collected data keep this choice as an entered Po shows that Po in
            // place of the interval: its analyzer measures Po with each point and takes no
            // interval. The Po shown is greyed and says so (below).
            show(m_option1029 ? entered : interval);
            show(bath);
            break;
        case 5:
        case 6:
            show(entered);
            show(bath);
            break;
        case 8:
            show(bath);
            if (m_option1029) show(entered);
            break;
        case 7:
        case 9:
            show(bath);
            break;
        default:
            break;
    }
    for (unsigned id : shown) ShowControl(id, true);
    // An entered Po shown beside a choice whose Po the analyzer measures is not what the run
    // uses: the note beside it says what the analyzer does instead.
    if (QWidget* note = GetWnd() ? FindControl(GetWnd(), kCtlEnteredPoNote) : nullptr) {
        // Measured wins over the other notes. With the short run, index 4 (option 1) gets the
        // measured note, index 2 the typed-at-start note, and index 5 the form's own text.
        const bool measured = m_index < 10 && PoMeasuredByAnalyzer(kCombined[m_index].po);
        // The short run opens the entered Po under "Po and temperature entered" alone: Po
        // entered with the temperature taken from it is typed when the analysis is started, and
        // the greyed value here says so rather than that it is entered here.
        const bool typedAtStart = m_shortRun && m_index == 2;
        SetWindowText(note, measured       ? UiText(kTextPoMeasuredNotEntered)
                            : typedAtStart ? UiText(kTextPoTypedAtStart)
                                           : m_enteredNote);
    }
    // Comes after the rows are hidden, which also hid this field. With temperature from Po, the
    // record decides whether its separate Po value is in use.
    if (m_index <= 2) m_computedT->Show(m_poT.UsesComputedTemperaturePo());
    // Absolute pressures need no Po: the entered Po stays hidden while the switch is on.
    if (m_absolute)
        for (unsigned id : entered) ShowControl(id, false);
}

// Closes the controls that the lock masks do not reach, such as the adsorptive combo, name and
// label and the captions beside the buttons. The presence of kCtlPsatName tells whether the form
// has the adsorptive block. Without a lock it does nothing, and it does not enable anything again.
void CCombinedPoAndTEditor::DisableForLockState() {
    if (!m_choice || !IsLockedByState()) return;
    m_choice->Disable();
    m_entered->Disable();
    m_bath->Disable();
    if (GetWnd() && FindControl(GetWnd(), kCtlPsatName)) {
        if (m_combo) m_combo->Disable();
        for (unsigned id : {unsigned{kCtlPsatLabel}, unsigned{kCtlPsatName}})
            if (QWidget* w = FindControl(GetWnd(), static_cast<int>(id))) w->setEnabled(false);
    }
    for (unsigned id = kCtlPoChoiceFirst; id <= kCtlPoCaptionFirst + 9; ++id)
        if (QWidget* w = GetWnd() ? FindControl(GetWnd(), static_cast<int>(id)) : nullptr)
            w->setEnabled(false);
}

// Switching on overwrites both stored options with 0, unlike opening a page with absolute pressure
// already on, which leaves them as stored. Switching off reads the index from the record, so the
// options that were replaced do not come back.
void CCombinedPoAndTEditor::SetAbsolutePressure(bool on) {
    if (!m_choice) return;
    m_absolute = on;
    // The user turned the switch on: absolute targets take Po as entered with an entered bath
    // temperature.
    if (on) {
        m_poT.poOption = 0;
        m_poT.temperatureOption = 0;
    }
    m_index = on ? 5
                 : static_cast<uint16_t>(
                       qvx::GetCombinedPoOptionIndex(m_poT.temperatureOption, m_poT.poOption));
    // The index was set from code and not by a click, so the buttons, the rows and the caption of
    // entry 5 have to be brought into line with it.
    m_choice->Refresh();
    ShowChoice();
    ShowCaptions();
}

// Entry 5 has a special caption under absolute pressure; the others name the user's Po unit.
// Entries without a caption control, such as the first three, whose text is on the button, are
// skipped.
void CCombinedPoAndTEditor::ShowCaptions() {
    QWidget* form = GetWnd();
    if (!form) return;
    for (int i = 0; i <= 10; ++i)
        if (QWidget* w = FindControl(form, static_cast<int>(kCtlPoCaptionFirst) + i))
            SetWindowText(w,
                          i == 5 && m_absolute ? UiText(kTextAbsoluteEntered) : CombinedCaption(i));
}

void CCombinedPoAndTEditor::ShowPressureSymbolUnit() {
    CPoAndTEditor::ShowPressureSymbolUnit();
    ShowCaptions();
}

// ---- the separate form ----

CSeparatePoAndTEditor::CSeparatePoAndTEditor(unsigned templateId, CContainer* container,
                                             qvx::PoAndTDC& record, const CSubsetOptions& options,
                                             bool optionFlag21, Hub* hub, const QString& filePath,
                                             bool absolute)
    : CPoAndTEditor(templateId, container, record, hub, filePath),
      m_absolute(absolute),
      m_hasIntervalButton(options.IsEnabled(kOptIntervalButton)),
      m_noMeasureEach(options.IsEnabled(kOptNoMeasureEach) || optionFlag21) {
    PushSnapshot();
    const unsigned short mask = options.IsEnabled(kOptLockMask5) ? 5 : 7;
    // May differ from what poOption stands for, as absolute pressure shows 6 for a measured Po.
    // The record is changed by a click or by SetAbsolutePressure, not here.
    m_choice = ShownChoice();
    // Without the option, the group ends one button earlier, so the interval button is not part of
    // it; it is hidden once the form is complete.
    m_poChoice = new CMMRadioField(
        kCtlPoSepFirst, m_hasIntervalButton ? kCtlPoSepInterval : kCtlPoSepInterval - 1, &m_choice);
    AddField(m_poChoice);
    RegisterLockField(m_poChoice, 7);
    m_poChoice->Subscribe(kEvClicked, this, &CSeparatePoAndTEditor::OnChoiceClicked);
    // Analyzers without a Po measurement at each point: the button stays off. A stored
    // measure-each is shown as it is; it becomes measure-at-intervals only when the user
    // chooses (opening the page rewrites nothing).

    const SDlgTemplate* form = FindDialogTemplate(static_cast<int>(templateId));
    auto has = [form](unsigned id) { return FormHasControl(form, id); };
    auto add = [&](CMMField* f, unsigned short m) {
        AddField(f);
        RegisterLockField(f, m);
        return f;
    };
    auto* interval =
        new CMMNumericEditField<double>(kCtlPoSepInterval2, &m_poT.poInterval, 11749, 11750);
    add(interval, 7);
    m_poChoice->EnableWhenSelected(interval, kCtlPoSepInterval);

    // Bound directly to the record's option, unlike the Po group, which goes through m_choice
    // because its button order differs from the stored numbers.
    m_temperature = new CMMRadioField(kCtlTempEntered, kCtlTempFromPo, &m_poT.temperatureOption);
    add(m_temperature, mask);
    m_temperature->Subscribe(kEvClicked, this, &CSeparatePoAndTEditor::OnChoiceClicked);

    auto* sample = new CMMNumericEditField<double>(kCtlPoSample, &m_poT.poOption4, 12612, 12614);
    sample->SetLiveUpdate(true);
    add(sample, mask);
    m_poChoice->EnableWhenSelected(sample, kCtlPoSepFirst + 1);
    auto* computed =
        new CMMNumericEditField<double>(kCtlPoComputedT, &m_poT.poComputedT, 12617, 12619);
    computed->SetLiveUpdate(true);
    // Gets no rule on the Po choice, nor does the bath field below: ShowChoice opens these two
    // from the temperature side.
    m_computedT = add(computed, mask);

    const unsigned fromTable = kCtlPoSepFirst + 4;
    // A form with a table button edits the pressure table held in the record, through the shared
    // adsorptive handler. Otherwise the local combo works on the record's own Psat adsorptive, if
    // it has one. At most one of m_combo and m_localCombo is set, so code that uses either must
    // test it.
    if (has(kCtlPsatTable)) {
        m_combo = new CAdsorptiveComboBox(kCtlPsatCombo, m_poT.psatGasDescription);
        add(m_combo, 7);
        m_poChoice->EnableWhenSelected(m_combo, fromTable);
        m_combo->Subscribe(kEvSelChanged, static_cast<CPoAndTEditor*>(this),
                           &CPoAndTEditor::OnAdsorptiveSelected);
        auto* name = new CMMStaticField(kCtlPsatName);
        add(name, 7);
        m_poChoice->EnableWhenSelected(name, fromTable);
        auto* table = new CMMButtonField(kCtlPsatTable);
        add(table, 7);
        m_poChoice->EnableWhenSelected(table, fromTable);
        table->Subscribe(kEvClicked, static_cast<CPoAndTEditor*>(this),
                         &CPoAndTEditor::OnPsatTable);
        for (unsigned id : {kCtlPsatRange, kCtlPsatTemperatureRange}) {
            auto* text = new CMMStaticField(id);
            add(text, 7);
            m_poChoice->EnableWhenSelected(text, fromTable);
        }
        TakeCopies();
    } else if (qvx::CPsatAdsorptiveData* psat = m_poT.GetPsatAdsorptive()) {
        m_localCombo = new qvx::CLocalAdsorptiveCombo(kCtlPsatCombo, *psat);
        add(m_localCombo, mask);
        m_poChoice->EnableWhenSelected(m_localCombo, fromTable);
    }
    auto* psatText = new CMMStaticField(kCtlPoSepPsatText);
    add(psatText, 7);
    m_poChoice->EnableWhenSelected(psatText, fromTable);
    if (has(kCtlPoSepEditPsat)) {
        auto* edit = new CMMButtonField(kCtlPoSepEditPsat);
        add(edit, mask);
        m_poChoice->EnableWhenSelected(edit, fromTable);
        edit->Subscribe(kEvClicked, this, &CSeparatePoAndTEditor::OnEditPsatAdsorptive);
    }

    auto* entered = new CMMNumericEditField<double>(kCtlPoSepEntered, &m_poT.po, 11742, 11743);
    entered->SetLiveUpdate(true);
    add(entered, mask);
    m_poChoice->EnableWhenSelected(entered, kCtlPoSepFirst + 6);
    auto* bath =
        new CMMNumericEditField<double>(kCtlPoSepBath, &m_poT.bathTemperature, 11746, 11747);
    bath->SetLiveUpdate(true);
    m_bath = add(bath, mask);

    FinishConstruction();
    if (!m_hasIntervalButton)
        if (QWidget* w = GetWnd() ? FindControl(GetWnd(), kCtlPoSepInterval) : nullptr) w->hide();
    if (QWidget* w = GetWnd() ? FindControl(GetWnd(), kCtlPsatName) : nullptr)
        SetWindowText(w, m_poT.psatGasName.ToQString());
    OnUnitsChanged();
    ShowChoice();
}

// Replaces the unit name in the finished texts of labels and buttons, as these have no placeholder
// for it. m_shownUnit remembers which name they carry now.
void CSeparatePoAndTEditor::ShowPressureSymbolUnit() {
    CPoAndTEditor::ShowPressureSymbolUnit();
    QWidget* form = GetWnd();
    if (!form) return;
    // The form's texts were written with one unit name; each change swaps the name shown for
    // the user's.
    const QString current = UiUnitLabel(GasPressureSym_T::Instance());
    QString shown = m_shownUnit;
    // On the first call the name in the texts is taken to be mmHg or, if that is what the user
    // has, Torr. Example: with the user on mmHg, Torr is searched for and replaced by mmHg; a
    // later change then searches for mmHg.
    if (shown.isEmpty()) {
        shown = UiText(kTextUnitMmHg);
        if (shown == current) shown = UiText(kTextUnitTorr);
    }
    // Stored before the early return, so that the next change searches for the right name even if
    // nothing is replaced now.
    m_shownUnit = current;
    if (shown.isEmpty() || shown == current) return;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w)) continue;
        const QString text = GetWindowText(w);
        if (text.contains(shown)) SetWindowText(w, QString(text).replace(shown, current));
    }
}

// The editor link goes first, because its closing callback holds this object and it was opened
// with m_localCombo; both must still exist when it is destroyed.
CSeparatePoAndTEditor::~CSeparatePoAndTEditor() {
    m_psatEditor.reset();
    DestroyParts();
}

Editor* CSeparatePoAndTEditor::PsatAdsorptiveEditor() const {
    return m_psatEditor ? m_psatEditor->GetEditor() : nullptr;
}

// Does nothing for a record without a Psat adsorptive. The link is made on first use and kept, so
// later clicks open through the same one. m_localCombo may be null here.
int CSeparatePoAndTEditor::OnEditPsatAdsorptive(zEvent*) {
    qvx::CPsatAdsorptiveData* psat = m_poT.GetPsatAdsorptive();
    if (!psat) return 0;
    if (!m_psatEditor) m_psatEditor = std::make_unique<CAdsorptiveEditorLink>();
    m_psatEditor->Open(m_container, *this, *psat, kTextPsatAdsorptiveEditor, m_localCombo,
                       [this] { OnPsatAdsorptiveEditorClosed(); });
    return 0;
}

// Runs from the editor link's callback and may find no window left. The list is refilled because
// the adsorptives may have been edited, and painting is held back until the end so the steps in
// between do not flicker.
void CSeparatePoAndTEditor::OnPsatAdsorptiveEditorClosed() {
    if (!GetWnd()) return;
    GetWnd()->setUpdatesEnabled(false);
    if (m_localCombo) {
        m_localCombo->FillList();
        m_localCombo->Enable(true);
    }
    // The choice's rules and the sample's locks decide again what is enabled.
    ShowChoice();
    GetWnd()->setUpdatesEnabled(true);
}

// The base reverts first; the local combo then reverts its adsorptive in a step of its own.
void CSeparatePoAndTEditor::Revert() {
    Editor::Revert();
    if (m_localCombo) m_localCombo->RevertAdsorptive();
}

// Under absolute pressure, options other than 0 and 7 show as 6, the entered Po. Example: a stored
// 5 shows as 6 with the switch on and as 0 with it off.
int CSeparatePoAndTEditor::ShownChoice() const {
    if (m_absolute && m_poT.poOption != 0 && m_poT.poOption != 7) return 6;
    return PoOptionToSeparateChoice(m_poT.poOption);
}

// Both radio groups report here, so a click on a temperature button also stores the Po option that
// is shown.
int CSeparatePoAndTEditor::OnChoiceClicked(zEvent*) {
    m_poT.poOption = static_cast<uint16_t>(SeparateChoiceToPoOption(m_choice));
    // A Po calculated from the temperature needs an entered temperature.
    if (m_choice == 5) m_poT.temperatureOption = 0;
    SetModified(true);
    ShowChoice();
    return 0;
}

// Options 0 and 7 survive because neither needs a measurement; others become 0. The temperature
// option is left alone, unlike on the combined form. Switching off does not bring a replaced
// option back.
void CSeparatePoAndTEditor::SetAbsolutePressure(bool on) {
    m_absolute = on;
    // The user turned the switch on: absolute targets need no measured or calculated Po.
    if (on && m_poT.poOption != 0 && m_poT.poOption != 7) m_poT.poOption = 0;
    m_choice = ShownChoice();
    ShowChoice();
}

// Brings buttons and fields into line with m_choice and the record, and is called after each
// change to them.
void CSeparatePoAndTEditor::ShowChoice() {
    m_poChoice->Refresh();
    m_temperature->Refresh();
    for (unsigned id : {0u, 1u, 2u, 3u, 4u, 7u}) {
        // The interval button is outside the group when the option is off, so it must not be
        // addressed through it.
        if (id == 7u && !m_hasIntervalButton) continue;
        m_poChoice->EnableButton(kCtlPoSepFirst + id, !m_absolute && !(id == 0 && m_noMeasureEach));
    }
    m_poChoice->EnableButton(kCtlPoSepFirst + 5, true);
    m_poChoice->EnableButton(kCtlPoSepFirst + 6, true);
    m_poChoice->ApplyRules();
    // A Po calculated from the temperature cannot also supply the temperature, so choice 5 closes
    // this button; OnChoiceClicked has by then set the option to entered.
    m_temperature->EnableButton(kCtlTempFromPo, m_choice != 5);
    m_temperature->EnableButton(kCtlTempEntered, true);
    m_bath->Enable(m_poT.temperatureOption == 0);
    m_computedT->Enable(m_poT.UsesComputedTemperaturePo());
    // Must stay last: the Enable calls above follow the choice alone, and the lock state then has
    // the final say.
    RequeryLockState();
}
