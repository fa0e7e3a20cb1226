/*
 * Builds the compact conditions editor: the inherited pressure grid, fields for the conditions
 * file, the adsorptive and the switches, and buttons that open the other conditions as pages of
 * the same container. The options of the conditions and the option keys decide which buttons are
 * active and which form a page uses. The pages work on parts of the same conditions record, and a
 * change of the absolute-pressure switch is passed on to open pages, found by their form number.
 * RegisterConditionsCompactEditor has to run before an editor is made, since it supplies both the
 * forms and the key check.
 */
#include "desktop/conditions/pt_cond_editor.h"

#include <QWidget>

#include "desktop/conditions/analysis_cond_editor.h"
#include "desktop/conditions/cond_forms.h"
#include "desktop/conditions/dose_opt_editor.h"
#include "desktop/conditions/form_controls.h"
#include "desktop/conditions/free_space_editor.h"
#include "desktop/conditions/prep_editor.h"
#include "desktop/conditions/pressure_opt_editor.h"
#include "desktop/gas/adsorptive_combos.h"
#include "desktop/gas/gas_ads_adsorptive.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/container.h"
#include "desktop/ui/ui_env.h"
#include "desktop/ui/ui_number.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/windows.h"
#include "platform/desktop/wnd.h"

namespace {

constexpr int32_t kOptBackfillButton = 1027;
constexpr int32_t kOptSeparatePoT = 1044;
constexpr int32_t kOptBackfillTable = 1048;
// The same option number as kOptPressTableHighRange of the pressure table editor, so the dose
// table and the high range of the grid are switched together.
constexpr int32_t kOptDoseTable = 7180;
constexpr int32_t kOptIntervalPoForm = 1049;
constexpr int32_t kOptHiddenIntervalForm = 1032;
constexpr int kTextPoLabel = 8171;

// The ids 2162, 2164, 2163 and 2160 must equal the row-button ids in the pressure table editor,
// whose constructor attaches its buttons by these numbers. With pressureOrDosing the form also
// gets the button for the pressure options or dosing page.
void RegisterCompactTemplate(int templateId, bool pressureOrDosing) {
    std::vector<SDlgItem> items = {
        {kCtlPTConditionsFile, ECtlKind::Combo, 0, "", 0, 0, 3},
        {kCtlAdsorptiveCombo, ECtlKind::Combo, 0, "", 0, 3},
        {kCtlAdsorptiveEditorButton, ECtlKind::Button, 0, "Adsorptive...", 0, 4},
        {kCtlAbsoluteSwitch, ECtlKind::Check, 0, "Absolute pressures", 1, 0},
        {kCtlReportOnly, ECtlKind::Check, 0, "Report only", 1, 1},
        {kCtlPTNote, ECtlKind::Static, 0, "", 1, 2, 2},
        {kCtlPressureGrid, ECtlKind::Grid, 0, "", 2, 0, 4, 3},
        {2162, ECtlKind::Button, 0, "Insert", 5, 0},
        {2164, ECtlKind::Button, 0, "Delete", 5, 1},
        {2163, ECtlKind::Button, 0, "Clear", 5, 2},
        {2160, ECtlKind::Button, 0, "Append", 5, 3},
        {kCtlPrepButton, ECtlKind::Button, 0, "Preparation...", 6, 0},
        {kCtlFreeSpaceButton, ECtlKind::Button, 0, "Free space...", 6, 1},
        {kCtlPoTButton, ECtlKind::Button, 0, "Po and temperature...", 6, 2},
        {kCtlEquilButton, ECtlKind::Button, 0, "Equilibration...", 7, 0},
        {kCtlBackfillButton, ECtlKind::Button, 0, "Backfill...", 7, 1},
    };
    if (pressureOrDosing)
        items.push_back({kCtlPTPressureOrDosing, ECtlKind::Button, 0, "Dosing...", 7, 2});
    RegisterDialogTemplate({templateId, 0, "Analysis conditions", items});
}

// Held inside a function so that it is constructed at first use, whatever the start-up order.
// Until RegisterConditionsCompactEditor fills it, it is empty and every key reads as not set.
std::function<bool(int)>& OptionKeyCheck() {
    static std::function<bool(int)> check;
    return check;
}

bool IsOptionKeySet(int n) {
    return OptionKeyCheck() && OptionKeyCheck()(n);
}

}  // namespace

bool IsConditionsOptionKeySet(int n) {
    return IsOptionKeySet(n);
}

void RegisterConditionsCompactEditor(std::function<bool(int)> optionKeySet) {
    OptionKeyCheck() = std::move(optionKeySet);
    RegisterAnalysisCondTemplates();
    RegisterCompactTemplate(kPTCondTemplate, false);
    RegisterCompactTemplate(kPTCondTableRowsTemplate, true);
    RegisterCompactTemplate(kPTCondDoseTemplate, true);
}

CPTAnalysisCondEditor::CPTAnalysisCondEditor(unsigned templateId, CContainer* container,
                                             CGasAdsAnalysisCond& cond, Hub* hub,
                                             const QString& filePath)
    : CGasAdsPressTableEditor(templateId, container, cond.PressureTable, &cond, hub, filePath),
      m_cond(cond) {
    const CSubsetOptions& options = m_cond.GetOptionFlags();
    const SDlgTemplate* form = FindDialogTemplate(static_cast<int>(templateId));
    // The note, the report-only switch and the equilibration button get a field only if the form
    // carries their control.
    auto has = [form](unsigned id) { return FormHasControl(form, id); };
    m_fileName = m_cond.Description.ToQString();
    m_file =
        new CFileSelectComboField(kCtlPTConditionsFile, NCondPages::ConditionFolders(), &m_fileName,
                                  "*.ANC", true, m_cond.GetFileFamily().ToQString());
    AddField(m_file);
    RegisterLockField(m_file, 3);
    m_file->Subscribe(kEvSelChanged, this, &CPTAnalysisCondEditor::OnConditionsFileChosen);
    m_adsorptive = new qvx::CLocalAdsorptiveCombo(kCtlAdsorptiveCombo, m_cond.AdsorptivePart(320));
    AddField(m_adsorptive);
    RegisterLockField(m_adsorptive, 7);
    auto* adsorptiveButton = new CMMButtonField(kCtlAdsorptiveEditorButton);
    AddField(adsorptiveButton);
    adsorptiveButton->Subscribe(kEvClicked, this, [this](zEvent*) {
        OpenAdsorptiveEditor();
        return 0;
    });
    if (has(kCtlPTNote)) {
        auto* note = new CMMStaticField(kCtlPTNote);
        AddField(note);
        RegisterLockField(note, 7);
    }
    // The switches are stored as unsigned words; a check box uses the same bits signed.
    auto* absolute =
        new CMMCheckField(kCtlAbsoluteSwitch, reinterpret_cast<int16_t*>(&m_cond.AbsolutePressure));
    AddField(absolute);
    RegisterLockField(absolute, 7);
    absolute->Subscribe(kEvClicked, this, &CPTAnalysisCondEditor::OnAbsolutePressureChanged);
    if (has(kCtlReportOnly)) {
        auto* reportOnly =
            new CMMCheckField(kCtlReportOnly, reinterpret_cast<int16_t*>(&m_cond.ReportOnly));
        AddField(reportOnly);
        RegisterLockField(reportOnly, 7);
    }
    struct SButton {
        unsigned id;
        bool (CPTAnalysisCondEditor::*open)();
        bool present;
    };
    // The `present` column covers two cases: the form has the control, or an option turns the
    // feature on. Where it is false no field is made, and a control the form does have is hidden,
    // so that no button without a handler is shown.
    const SButton buttons[] = {
        {kCtlPrepButton, &CPTAnalysisCondEditor::OpenPreparationPage, true},
        {kCtlFreeSpaceButton, &CPTAnalysisCondEditor::OpenFreeSpacePage, true},
        {kCtlPoTButton, &CPTAnalysisCondEditor::OpenPoAndTemperaturePage, true},
        {kCtlEquilButton, &CPTAnalysisCondEditor::OpenEquilibrationPage, has(kCtlEquilButton)},
        {kCtlBackfillButton, &CPTAnalysisCondEditor::OpenBackfillPage,
         options.IsEnabled(kOptBackfillButton)},
        {kCtlPTPressureOrDosing, &CPTAnalysisCondEditor::OpenPressureOrDosingPage,
         options.IsEnabled(kOptPressureOrDosing)},
    };
    for (const SButton& b : buttons) {
        if (!b.present) {
            if (QWidget* w = GetWnd() ? FindControl(GetWnd(), static_cast<int>(b.id)) : nullptr)
                w->hide();
            continue;
        }
        auto* button = new CMMButtonField(b.id);
        AddField(button);
        // Copied by value because the handler runs after this constructor has returned, when the
        // `buttons` array no longer exists.
        auto open = b.open;
        button->Subscribe(kEvClicked, this, [this, open](zEvent*) {
            (this->*open)();
            return 0;
        });
    }
    // Attaches the header's fields; the lock state of the sample applies to them as to the grid.
    FinishConstruction();
    ShowPoButtonCaption(*this);
    // Read only after FinishConstruction, which applies the lock state. OpenAdsorptiveEditor
    // relies on it later, so moving it up would record the combo as it was before locking.
    m_adsorptiveEnabled = m_adsorptive->IsEnabled();
}

void CPTAnalysisCondEditor::OnUnitChanged(CUnitsType type, int16_t) {
    if (ConcernsPoButton(type)) ShowPoButtonCaption(*this);
}

void CPTAnalysisCondEditor::OnUnitsChanged() {
    ShowPoButtonCaption(*this);
}

// The callback refills the combo, as the adsorptives may have been edited, and enables it. Both
// are skipped for a combo that was disabled at construction, which would otherwise become editable
// in a locked sample.
bool CPTAnalysisCondEditor::OpenAdsorptiveEditor() {
    return m_adsorptiveEditor.Open(m_container, *this, m_cond.AdsorptivePart(320),
                                   kTextAdsorptiveEditor, m_adsorptive, [this] {
                                       if (!m_adsorptiveEnabled) return;
                                       m_adsorptive->FillList();
                                       m_adsorptive->Enable(true);
                                   });
}

CPTAnalysisCondEditor::~CPTAnalysisCondEditor() {
    DestroyParts();
}

Editor* CPTAnalysisCondEditor::FindPage(unsigned templateId) const {
    return NCondPages::Find(m_container, templateId);
}

bool CPTAnalysisCondEditor::OpenPage(unsigned templateId,
                                     const std::function<void(CContainer*)>& make) {
    return NCondPages::Open(m_container, *this, templateId, make);
}

bool CPTAnalysisCondEditor::OpenPreparationPage() {
    return NCondPages::Preparation(m_container, *this, m_cond);
}

bool CPTAnalysisCondEditor::OpenFreeSpacePage() {
    return NCondPages::FreeSpace(m_container, *this, m_cond);
}

bool CPTAnalysisCondEditor::OpenEquilibrationPage() {
    // Either form can be the open one later, which is why OnAbsolutePressureChanged and
    // OnRecordNotify go through both numbers.
    const unsigned templateId =
        m_cond.GetOptionFlags().IsEnabled(kOptMinutePrep) ? kEquilMethodTemplate : kEquilTemplate;
    return NCondPages::Equilibration(m_container, *this, m_cond, templateId);
}

// The first matching option wins, so the order of the tests matters: with 1044 and 1049 both on,
// the separate form is used; with 1049 but not 1044, key 21 is enough to pick
// kCombinedPoTNoEachTemplate. The result also serves to find the open page again, so it must not
// change while that page is open.
unsigned CPTAnalysisCondEditor::PoAndTemperatureTemplate() const {
    const CSubsetOptions& options = m_cond.GetOptionFlags();
    // The separate choice has a form of its own: the combined forms do not carry its controls.
    if (options.IsEnabled(kOptSeparatePoT)) return kSeparatePoTTemplate;
    if (options.IsEnabled(kOptIntervalPoForm))
        return options.IsEnabled(kOptNoMeasureEach) || IsOptionKeySet(21)
                   ? kCombinedPoTNoEachTemplate
                   : kCombinedPoTTemplate;
    if (options.IsEnabled(kOptHiddenIntervalForm)) return kCombinedPoTMinuteTemplate;
    if (options.IsEnabled(kOptPort3PoForm)) return kCombinedPoTPort3Template;
    return kCombinedPoTPlainTemplate;
}

bool CPTAnalysisCondEditor::OpenPoAndTemperaturePage() {
    // Conditions of an analyzer this program cannot run keep their Po page closed.
    if (m_cond.IsIncompatibleModelFile()) return false;
    const CSubsetOptions& options = m_cond.GetOptionFlags();
    const unsigned templateId = PoAndTemperatureTemplate();
    // The editor class has to match the form. The separate editor is handed key 21 directly, while
    // for the combined forms the key has already had its say in the choice of the form.
    const bool opened = OpenPage(templateId, [&](CContainer* page) {
        if (templateId == kSeparatePoTTemplate)
            new CSeparatePoAndTEditor(templateId, page, m_cond.PoAndT, options, IsOptionKeySet(21),
                                      m_cond.GetHub(), NCondPages::FilePathOf(m_cond),
                                      m_cond.AbsolutePressure != 0);
        else
            new CCombinedPoAndTEditor(templateId, page, m_cond.PoAndT, options, m_cond.GetHub(),
                                      NCondPages::FilePathOf(m_cond), m_cond.AbsolutePressure != 0);
    });
    // The label can be set only once the page exists. It carries the current Po unit; a page
    // without a window or without control 11770 is left as it is.
    if (Editor* page = opened ? FindPage(templateId) : nullptr)
        if (QWidget* w = page->GetWnd() ? FindControl(page->GetWnd(), 11770) : nullptr)
            SetWindowText(w, UiFormat(kTextPoLabel, {UiUnitLabel(GasPo_T::Instance()), "p", "t"}));
    return opened;
}

unsigned CPTAnalysisCondEditor::BackfillTemplate() const {
    return m_cond.GetOptionFlags().IsEnabled(kOptBackfillTable)
               ? static_cast<unsigned>(kBackfillTableTemplate)
               : static_cast<unsigned>(kBackfillTemplate);
}

bool CPTAnalysisCondEditor::OpenBackfillPage() {
    return NCondPages::Backfill(m_container, *this, m_cond, BackfillTemplate());
}

bool CPTAnalysisCondEditor::OpenPressureOrDosingPage() {
    const CSubsetOptions& options = m_cond.GetOptionFlags();
    // Table rows take precedence: with kOptTableRows on, the pressure options open even if a dose
    // option is set. Otherwise either dose option leads to a dosing page, and the dose table form
    // wins when both are on.
    const bool dosing = !options.IsEnabled(kOptTableRows) &&
                        (options.IsEnabled(kOptDoseEditor) || options.IsEnabled(kOptDoseTable));
    if (!dosing)
        return OpenPage(kPressureOptTemplate, [&](CContainer* page) {
            new CGasAdsPressureOptEditor(page, m_cond.PressureOptions, m_cond.GetHub(),
                                         NCondPages::FilePathOf(m_cond), options,
                                         m_cond.AbsolutePressure != 0, IsOptionKeySet(1));
        });
    const unsigned templateId = options.IsEnabled(kOptDoseTable)
                                    ? static_cast<unsigned>(kDoseTableTemplate)
                                    : static_cast<unsigned>(kDosePageTemplate);
    return OpenPage(templateId, [&](CContainer* page) {
        new CGasAdsDoseOptEditor(templateId, page, m_cond.DoseOptions, options, m_cond.GetHub(),
                                 NCondPages::FilePathOf(m_cond), m_cond.AbsolutePressure != 0);
    });
}

// The check box is bound to AbsolutePressure, so the new value is taken from the record and must
// be stored there before this handler runs. Open pages got the switch as a constructor argument
// and would keep the old value if they were not told. For a page that is not found the cast gives
// null and the page is passed over.
int CPTAnalysisCondEditor::OnAbsolutePressureChanged(zEvent*) {
    const bool on = m_cond.AbsolutePressure != 0;
    UpdateScale(on);
    for (unsigned t : {kEquilTemplate, kEquilMethodTemplate})
        if (auto* equil = dynamic_cast<CGasAdsAnalysisEquilEditor*>(FindPage(t)))
            equil->SetAbsolutePressure(on);
    // The compact editor leaves the Po option to the Po page: it changes it only when open.
    if (auto* poT = dynamic_cast<CPoAndTEditor*>(FindPage(PoAndTemperatureTemplate())))
        poT->SetAbsolutePressure(on);
    for (unsigned t : {kDoseTableTemplate, kDosePageTemplate})
        if (auto* dose = dynamic_cast<CGasAdsDoseOptEditor*>(FindPage(t)))
            dose->SetAbsolutePressure(on);
    if (auto* opt = dynamic_cast<CGasAdsPressureOptEditor*>(FindPage(kPressureOptTemplate)))
        opt->ShowHighPressureDelay(on);
    return 0;
}

// Without a selection, or when the load fails, nothing is refreshed and the modified state stays
// as it was. After a load the container is refreshed and then this editor, whose RefreshFields
// also sets the grid's scale for the loaded AbsolutePressure. The loaded values count as an edit,
// hence the modified mark.
int CPTAnalysisCondEditor::OnConditionsFileChosen(zEvent*) {
    QString path;
    if (!m_file->TrySelectedFile(path) || path.isEmpty()) return 0;
    if (!LoadConditionsFile(m_cond, path)) return 0;
    if (m_container) m_container->RefreshAll();
    RefreshFields();
    SetModified(true);
    return 0;
}

// Acts on a code request of kind 10 for this editor's own key and hands everything else straight
// to the base class. The tag has to be tested before the cast to CodeRequest below, which checks
// nothing itself. The base class sees the request on both paths.
void CPTAnalysisCondEditor::OnRecordNotify(const SHubKey& key, CBaseRequest& request) {
    if (key != Key() || request.m_tag != CodeRequest::kTag || request.m_kind != 10) {
        CGasAdsPressTableEditor::OnRecordNotify(key, request);
        return;
    }
    const int32_t state = static_cast<CodeRequest&>(request).m_value;
    // The pages that edit what the new state locks are closed (their changes stay).
    if (m_container)
        for (unsigned t : std::initializer_list<unsigned>{
                 kEquilTemplate, kEquilMethodTemplate, kDoseTableTemplate, kDosePageTemplate,
                 kPressureOptTemplate, PoAndTemperatureTemplate()})
            if (CContainer* page = m_container->GetChild(m_container->FindChildWithView(t)))
                page->Close(false);
    // Placed after the closing of the pages, so that the Po page is not left open on the options
    // replaced here.
    if (state == 4) {
        // Data entered by hand: the free space and Po are entered as well.
        m_cond.FreeSpace.Type = 2;
        m_cond.PoAndT.poOption = 0;
        m_cond.PoAndT.temperatureOption = 0;
    }
    // States other than 4 ask for an editable grid, and this happens before the base class handles
    // the same notice. Under kOptLockMask5 SetReadOnly asks the hub again and may still drop the
    // lock.
    SetReadOnly(state == 4);
    CGasAdsPressTableEditor::OnRecordNotify(key, request);
}
