#include "desktop/reportdialogs/report_options_editor.h"

#include <QFileDialog>
#include <QFileInfo>

#include "desktop/core/log.h"
#include "desktop/sample/editors/record_fields.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/container.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/file_pick_combo.h"
#include "desktop/ui/list_fields.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

namespace {

constexpr int kMaxTitleLength = 51;
constexpr int kMaxLogoFileLength = 41;
// Option flags of the installation that shape the summary page.
constexpr unsigned kFlagSingleValueReports = 1;
constexpr unsigned kFlagNoUserDefinedReports = 14;

QWidget* OptionControl(CMMBaseView* view, unsigned id) {
    return FindControl(view->GetWnd(), static_cast<int>(id));
}

void EnableOptionControl(CMMBaseView* view, unsigned id, bool on) {
    if (QWidget* w = OptionControl(view, id)) w->setEnabled(on);
}

// The summary's check boxes and the switch each stores, in the page's order.
struct SSwitchControl {
    unsigned id;
    int switchNumber;
};
constexpr SSwitchControl kSummarySwitches[] = {
    {11501, 2},  {11502, 3},  {11503, 4},  {11504, 5},  {11505, 6},  {11506, 7},  {11507, 8},
    {11526, 32}, {11527, 33}, {11508, 9},  {11509, 10}, {11510, 11}, {11511, 12}, {11512, 13},
    {11528, 34}, {11529, 35}, {11513, 14}, {11514, 15}, {11515, 16}, {11530, 36}, {11531, 37},
    {11538, 17}, {11539, 18}, {11540, 19}, {11541, 20}, {11649, 21}, {11516, 22},
};
// Group G: the single-value reports, offered with option flag 1.
constexpr SSwitchControl kSingleValueSwitches[] = {
    {11524, 23}, {11525, 24}, {11519, 25}, {11520, 26}, {11517, 27},
    {11518, 28}, {11521, 29}, {11522, 30}, {11523, 31},
};
constexpr unsigned kSingleValueLabels[] = {11542, 11543, 11545, 11546};
constexpr unsigned kPoreUnitLabels[] = {11536, 11537, 11550, 11551};

}  // namespace

void RegisterReportOptionsTemplates() {
    std::vector<SDlgItem> ro = {
        DlgItem(9300, ECtlKind::Static, "Options file:", 0, 0),
        DlgItem(kCtlOptionsFile, ECtlKind::Combo, "", 0, 1, 3),
        DlgItem(9301, ECtlKind::Static, "Reports:", 1, 0),
        DlgItem(kCtlReportList, ECtlKind::CheckList, "", 1, 1, 2, 4),
        DlgItem(kCtlEditReport, ECtlKind::Button, "Edit...", 1, 3),
        DlgItem(kCtlOverlays, ECtlKind::Button, "Overlays...", 2, 3),
        DlgItem(kCtlShowTitle, ECtlKind::Check, "Show the header title", 5, 0, 2),
        DlgItem(kCtlTitle, ECtlKind::Edit, "", 5, 2, 2),
        DlgItem(kCtlShowLogo, ECtlKind::Check, "Show the logo", 6, 0, 2),
        DlgItem(kCtlLogoFile, ECtlKind::Edit, "", 6, 2),
        DlgItem(kCtlBrowseLogo, ECtlKind::Button, "Browse...", 6, 3),
        DlgItem(kCtlLogoHeightLabel, ECtlKind::Static, "Logo height:", 7, 0),
        DlgItem(kCtlLogoHeight, ECtlKind::Edit, "", 7, 1),
        DlgItem(kCtlLogoHeightUnits, ECtlKind::Static, "in", 7, 2),
        DlgItem(kCtlLogoWidthLabel, ECtlKind::Static, "Logo width:", 8, 0),
        DlgItem(kCtlLogoWidth, ECtlKind::Edit, "", 8, 1),
        DlgItem(kCtlLogoWidthUnits, ECtlKind::Static, "in", 8, 2),
        DlgItem(kCtlLogoExtra, ECtlKind::Button, "Logo options...", 8, 3),
    };
    RegisterDialogTemplate({static_cast<int>(kReportOptionsTemplate), 0, "Report options", ro});

    std::vector<SDlgItem> s = {
        DlgItem(11501, ECtlKind::Check, "Sample information", 0, 0),
        DlgItem(11502, ECtlKind::Check, "Analysis conditions", 1, 0),
        DlgItem(11503, ECtlKind::Check, "Adsorptive", 2, 0),
        DlgItem(11504, ECtlKind::Check, "Free space", 3, 0),
        DlgItem(11505, ECtlKind::Check, "Equilibration", 4, 0),
        DlgItem(11506, ECtlKind::Check, "Sample mass", 5, 0),
        DlgItem(11507, ECtlKind::Check, "Density", 6, 0),
        DlgItem(11526, ECtlKind::Check, "Warm free space", 7, 0),
        DlgItem(11527, ECtlKind::Check, "Cold free space", 8, 0),
        DlgItem(11508, ECtlKind::Check, "Single point surface area at p/p\u00b0", 9, 0),
        DlgItem(kCtlSummaryPressureA, ECtlKind::Edit, "", 9, 1),
        DlgItem(kCtlSummaryPressureAUnits, ECtlKind::Static, "p/p\u00b0", 9, 2),
        DlgItem(11509, ECtlKind::Check, "Total pore volume at p/p\u00b0", 10, 0),
        DlgItem(kCtlSummaryPressureB, ECtlKind::Edit, "", 10, 1),
        DlgItem(kCtlSummaryPressureBUnits, ECtlKind::Static, "p/p\u00b0", 10, 2),
        DlgItem(11510, ECtlKind::Check, "BET surface area", 11, 0),
        DlgItem(11511, ECtlKind::Check, "Langmuir surface area", 12, 0),
        DlgItem(11512, ECtlKind::Check, "t-Plot areas", 13, 0),
        DlgItem(11528, ECtlKind::Check, "t-Plot micropore volume", 14, 0),
        DlgItem(11529, ECtlKind::Check, "t-Plot external area", 15, 0),
        DlgItem(11513, ECtlKind::Check, "BJH adsorption area", 0, 3),
        DlgItem(11514, ECtlKind::Check, "BJH desorption area", 1, 3),
        DlgItem(11536, ECtlKind::Static, "nm", 1, 4),
        DlgItem(11515, ECtlKind::Check, "BJH adsorption volume", 2, 3),
        DlgItem(11537, ECtlKind::Static, "nm", 2, 4),
        DlgItem(11530, ECtlKind::Check, "BJH desorption volume", 3, 3),
        DlgItem(11550, ECtlKind::Static, "nm", 3, 4),
        DlgItem(11531, ECtlKind::Check, "BJH average pore width", 4, 3),
        DlgItem(11551, ECtlKind::Static, "nm", 4, 4),
        DlgItem(11538, ECtlKind::Check, "Horvath-Kawazoe volume", 5, 3),
        DlgItem(11539, ECtlKind::Check, "Horvath-Kawazoe median width", 6, 3),
        DlgItem(11540, ECtlKind::Check, "Dubinin micropore volume", 7, 3),
        DlgItem(11541, ECtlKind::Check, "Dubinin micropore area", 8, 3),
        DlgItem(11649, ECtlKind::Check, "MP micropore volume", 9, 3),
        DlgItem(11516, ECtlKind::Check, "Average pore width", 10, 3),
        DlgItem(kCtlSummaryUserDefined, ECtlKind::Check, "User-defined reports", 11, 3),
        DlgItem(11542, ECtlKind::Static, "Single values:", 12, 3),
        DlgItem(11524, ECtlKind::Check, "Area A", 13, 3),
        DlgItem(11525, ECtlKind::Check, "Area B", 13, 4),
        DlgItem(11543, ECtlKind::Static, "Volumes:", 14, 3),
        DlgItem(11519, ECtlKind::Check, "Volume A", 15, 3),
        DlgItem(11520, ECtlKind::Check, "Volume B", 15, 4),
        DlgItem(11545, ECtlKind::Static, "Pore widths:", 16, 3),
        DlgItem(11517, ECtlKind::Check, "Width A", 17, 3),
        DlgItem(11518, ECtlKind::Check, "Width B", 17, 4),
        DlgItem(11546, ECtlKind::Static, "Other values:", 18, 3),
        DlgItem(11521, ECtlKind::Check, "Value A", 19, 3),
        DlgItem(11522, ECtlKind::Check, "Value B", 19, 4),
        DlgItem(11523, ECtlKind::Check, "Value C", 20, 3),
        DlgItem(kCtlSummarySelectAll, ECtlKind::Button, "Select all", 16, 0),
        DlgItem(kCtlSummaryClearAll, ECtlKind::Button, "Clear all", 17, 0),
    };
    for (unsigned k = 0; k < 4; ++k) {
        const int row = 18 + static_cast<int>(k);
        s.push_back(
            DlgItem(kCtlSummaryPassFailCheck + k, ECtlKind::Check, "Pass/fail test", row, 0));
        s.push_back(DlgItem(kCtlSummaryPassFailButton + k, ECtlKind::Button, "Edit...", row, 1));
    }
    RegisterDialogTemplate({static_cast<int>(kSummaryEditorTemplate), 0, "Summary report", s});
}

// ---- CROBaseEditor

CROBaseEditor::CROBaseEditor(unsigned templateId, CContainer* container,
                             CReportOptionsBase& options, Hub* hub, const QString& filePath,
                             const QString& optionsFolder, IFilePickSource* source)
    : CMMIEditor(templateId, container, &options, hub, filePath),
      m_options(options),
      m_optionsName(options.GetDescription().ToQString()) {
    PushSnapshot();
    if (OptionControl(this, kCtlOptionsFile)) {
        m_combo = new CFileSelectComboField(kCtlOptionsFile, {optionsFolder}, &m_optionsName,
                                            QStringLiteral("*.RPO"), true,
                                            m_options.GetFileFamily().ToQString(), source);
        AddField(m_combo);
        m_combo->Subscribe(kEvSelChanged, this, &CROBaseEditor::OnOptionsFileSelected);
    }
    if (OptionControl(this, kCtlOverlays)) {
        auto* overlays = new CMMButtonField(kCtlOverlays);
        AddField(overlays);
        overlays->Subscribe(kEvClicked, this, &CROBaseEditor::OnOverlays);
    }
    m_editButton = new CMMButtonField(kCtlEditReport);
    AddField(m_editButton);
    m_editButton->Subscribe(kEvClicked, this, &CROBaseEditor::OnEditReport);
    m_list = new CMMCheckListBoxField(kCtlReportList);
    AddField(m_list);
    m_list->Subscribe(kEvItemChecked, this, &CROBaseEditor::OnReportToggled);
    m_list->Subscribe(kEvSelChanged, this, &CROBaseEditor::OnReportSelChanged);
    m_list->Subscribe(kEvDblClick, this, &CROBaseEditor::OnEditReport);

    CRecordCheck* showTitle = nullptr;
    if (OptionControl(this, kCtlShowTitle)) {
        showTitle = new CRecordCheck(kCtlShowTitle, &m_options.m_showHeaderTitle);
        AddField(showTitle);
    }
    if (OptionControl(this, kCtlTitle)) {
        auto* title = new CStrEditField(kCtlTitle, &m_options.m_headerTitle, kMaxTitleLength);
        AddField(title);
        if (showTitle) showTitle->EnableWhenChecked(title);
    }
    CRecordCheck* showLogo = nullptr;
    if (OptionControl(this, kCtlShowLogo)) {
        showLogo = new CRecordCheck(kCtlShowLogo, &m_options.m_showLogo);
        AddField(showLogo);
    }
    std::vector<CMMField*> logoFields;
    if (OptionControl(this, kCtlLogoFile))
        logoFields.push_back(
            new CStrEditField(kCtlLogoFile, &m_options.m_logoFile, kMaxLogoFileLength));
    CMMButtonField* browse = nullptr;
    if (OptionControl(this, kCtlBrowseLogo)) {
        browse = new CMMButtonField(kCtlBrowseLogo);
        logoFields.push_back(browse);
    }
    if (OptionControl(this, kCtlLogoHeight))
        logoFields.push_back(new CMMNumericEditField<double>(
            kCtlLogoHeight, &m_options.m_logoHeight, kCtlLogoHeightLabel, kCtlLogoHeightUnits));
    if (OptionControl(this, kCtlLogoWidth))
        logoFields.push_back(new CMMNumericEditField<double>(
            kCtlLogoWidth, &m_options.m_logoWidth, kCtlLogoWidthLabel, kCtlLogoWidthUnits));
    if (OptionControl(this, kCtlLogoExtra)) logoFields.push_back(new CMMButtonField(kCtlLogoExtra));
    for (CMMField* f : logoFields) {
        AddField(f);
        if (showLogo) showLogo->EnableWhenChecked(f);
    }
    if (browse) browse->Subscribe(kEvClicked, this, &CROBaseEditor::OnBrowseLogo);

    FinishConstruction();
    ApplyHeaderRules();
    FillReportList();
    OnReportSelChanged(nullptr);
    FitCaptions(GetWnd());
}

CROBaseEditor::~CROBaseEditor() = default;

void CROBaseEditor::ApplyHeaderRules() {
    const bool title = m_options.m_showHeaderTitle != 0;
    const bool logo = m_options.m_showLogo != 0;
    EnableOptionControl(this, kCtlTitle, title);
    for (unsigned id : {kCtlLogoFile, kCtlBrowseLogo, kCtlLogoHeight, kCtlLogoWidth, kCtlLogoExtra})
        EnableOptionControl(this, id, logo);
}

void CROBaseEditor::FillReportList() {
    if (!m_list) return;
    // Making the entries and setting their ticks is no choice of the user's.
    const bool was = m_filling;
    m_filling = true;
    m_list->ResetContent();
    const CReportTypeList& list = m_options.GetReportList();
    for (int i = 0; i < list.GetCount(); ++i) {
        const CReportTypeBase* t = list.GetTypeAt(i);
        if (!t || !t->IsAvailable()) continue;
        // The entry's data is the report type's index in the list, so the handlers find the
        // right report type also when unavailable ones are left out before it.
        const int entry = m_list->AddItem(t->GetReportName().ToQString(), i, false);
        m_list->SelectItem(entry, m_options.IsSelectedAt(i));
    }
    m_filling = was;
}

CReportTypeBase* CROBaseEditor::Highlighted() const {
    if (!m_list) return nullptr;
    const int entry = m_list->GetCurSel();
    if (entry < 0 || entry >= m_list->GetCount()) return nullptr;
    return m_options.GetReportList().GetTypeAt(m_list->GetItemData(entry));
}

int CROBaseEditor::OnReportToggled(zEvent*) {
    if (m_filling) return 1;
    CReportTypeBase* t = Highlighted();
    if (!t) return 1;
    const bool ticked = m_list->IsItemChecked(m_list->GetCurSel());
    const uint16_t code = t->GetReportTypeCode();
    if (ticked == m_options.IsSelected(code)) return 1;
    if (ticked)
        m_options.SelectReport(code);
    else
        m_options.DeselectReport(code);
    // A refused selection (the 31st) shows as it stays.
    if (m_options.IsSelected(code) != ticked) m_list->SelectItem(m_list->GetCurSel(), !ticked);
    SetModified(true);
    return 1;
}

int CROBaseEditor::OnReportSelChanged(zEvent*) {
    const CReportTypeBase* t = Highlighted();
    EnableOptionControl(this, kCtlEditReport, t && t->HasOptionsEditor());
    return 1;
}

int CROBaseEditor::OnEditReport(zEvent*) {
    CReportTypeBase* t = Highlighted();
    if (!t || !t->HasOptionsEditor() || t->GetEditorTemplateId() == 0 || !m_container) return 1;
    const unsigned templateId = static_cast<unsigned>(t->GetEditorTemplateId());
    const int existing = m_container->FindChildWithView(templateId);
    if (existing >= 0) {
        m_container->ShowChild(existing, true);
        return 1;
    }
    const int child = m_container->OpenChild(this);
    if (child < 0) return 1;
    if (CContainer* c = m_container->GetChild(child)) t->OpenOptionsEditor(*c);
    m_container->RelayoutChild(child);
    return 1;
}

int CROBaseEditor::OnOptionsFileSelected(zEvent*) {
    QString path;
    if (m_combo && m_combo->TrySelectedFile(path) && !path.isEmpty()) OnOptionsFileChosen(path);
    return 1;
}

bool CROBaseEditor::OnOptionsFileChosen(const QString& path) {
    // Options put back after a file that cannot be read are shown again: that is no edit.
    const bool wasModified = IsModified();
    const CFileSpec fileSpec(CStr::FromQString(path));
    const bool ok = m_options.OpenChosenFile(fileSpec);
    if (!ok) {
        CLogMessage().ShowFileError(m_options.GetFileError(), fileSpec.GetFullPath());
        Refresh();
        SetModified(wasModified);
        return false;
    }
    m_optionsName = m_options.GetDescription().ToQString();
    if (m_container)
        m_container->RefreshAll();
    else
        Refresh();
    SetModified(true);
    return true;
}

int CROBaseEditor::OnBrowseLogo(zEvent*) {
    QString file;
    if (chooseLogoFile) {
        file = chooseLogoFile();
    } else {
        file = QFileDialog::getOpenFileName(GetWnd(), QString(), UiSettings().programFolder,
                                            QStringLiteral("*.EMF"), nullptr,
                                            QFileDialog::DontUseNativeDialog);
    }
    if (file.isEmpty()) return 1;
    m_options.m_logoFile = CStr::FromQString(file);
    RefreshFields();
    SetModified(true);
    return 1;
}

int CROBaseEditor::OnOverlays(zEvent*) {
    OverlayList& list = m_options.GetOverlayList();
    const bool chosen =
        selectOverlays
            ? selectOverlays(list)
            : list.SelectFiles([this](const auto& request, auto& out) {
                  const QString first =
                      request.preselected.empty() ? QString() : request.preselected[0].ToQString();
                  const QStringList files = QFileDialog::getOpenFileNames(
                      GetWnd(), request.title.ToQString(), QFileInfo(first).absolutePath(),
                      QStringLiteral("(%1)").arg(request.pattern.ToQString()), nullptr,
                      QFileDialog::DontUseNativeDialog);
                  // An empty answer is the selector cancelled.
                  if (files.isEmpty()) return false;
                  for (const QString& f : files) out.push_back(CStr::FromQString(f));
                  return true;
              });
    if (chosen) SetModified(true);
    return 1;
}

void CROBaseEditor::Refresh() {
    const int was = m_list ? m_list->GetCurSel() : -1;
    RefreshFields();
    FillReportList();
    if (m_list && was >= 0 && was < m_list->GetCount()) m_list->SetCurSel(was);
    ApplyHeaderRules();
    OnReportSelChanged(nullptr);
}

void CROBaseEditor::OnRecordNotify(const SHubKey& key, CBaseRequest& request) {
    CMMIEditor::OnRecordNotify(key, request);
    if (m_options.m_showHeaderTitle == 0) EnableOptionControl(this, kCtlTitle, false);
    if (m_options.m_showLogo == 0)
        for (unsigned id :
             {kCtlLogoFile, kCtlBrowseLogo, kCtlLogoHeight, kCtlLogoWidth, kCtlLogoExtra})
            EnableOptionControl(this, id, false);
}

// ---- CSummaryOptions

const TFormatter<double>& DSinglePointPressure::Formatter() {
    static const TFormatter<double>* formatter =
        new TFormatter<double>(1e-9, 0.9998, 0.3, FixedFormat(11, 9), FixedFormat(0, 9),
                               CUnitsTypeList::CUnitsTypeListOf(GasRelativePressure_T::Instance()));
    return *formatter;
}
DSinglePointPressure::DSinglePointPressure() : TFormattedNumeric<double>(Formatter()) {}

CSummaryOptions::CSummaryOptions() {
    SetDefaults();
}

void CSummaryOptions::SetDefaults() {
    m_switches.fill(1);
    m_real = 0;
    m_pressureA.SetValue(0.3);
    m_pressureB.SetValue(0.98);
    for (auto& t : m_passFail) t = SSummaryPassFail();
}

uint32_t CSummaryOptions::GetDataSize() const {
    uint32_t n = 1 + kSwitches * 2 + 3 * 8;
    for (const auto& t : m_passFail) n += 2 + t.caption.GetStreamSize() + 16;
    return n;
}

uint16_t CSummaryOptions::ReadData(CInStream& in) {
    CSummaryOptions r;
    auto sw = [&](int first, int last) {
        for (int n = first; n <= last; ++n)
            if (!in.Get(r.Switch(n))) return false;
        return true;
    };
    double a = 0, b = 0;
    if (!sw(1, 2) || !in.Get(r.m_real) || !sw(3, 9) || !in.Get(a) || !sw(10, 10) || !in.Get(b) ||
        !sw(11, 31))
        return 0;
    for (auto& t : r.m_passFail)
        if (!in.Get(t.enabled) || !t.caption.Read(in) || !in.Get(t.low) || !in.Get(t.high))
            return 0;
    if (!sw(32, 38) || !in.Ok()) return 0;
    r.m_pressureA.SetValue(a);
    r.m_pressureB.SetValue(b);
    m_switches = r.m_switches;
    m_real = r.m_real;
    m_pressureA = r.m_pressureA;
    m_pressureB = r.m_pressureB;
    m_passFail = r.m_passFail;
    return 1;
}

uint16_t CSummaryOptions::WriteData(COutStream& out) const {
    auto sw = [&](int first, int last) {
        for (int n = first; n <= last; ++n) out.PutU16(Switch(n));
    };
    sw(1, 2);
    out.Put(m_real);
    sw(3, 9);
    out.Put(m_pressureA.GetValue());
    sw(10, 10);
    out.Put(m_pressureB.GetValue());
    sw(11, 31);
    for (const auto& t : m_passFail) {
        out.PutU16(t.enabled);
        t.caption.Write(out);
        out.Put(t.low);
        out.Put(t.high);
    }
    sw(32, 38);
    return 1;
}

void CSummaryOptions::SelectAll(bool on) {
    m_switches.fill(on ? 1 : 0);
}

// ---- CSummaryEditor

CSummaryEditor::CSummaryEditor(CContainer* container, CSummaryOptions& options, Hub* hub,
                               const QString& filePath)
    : CMMIEditor(kSummaryEditorTemplate, container, &options, hub, filePath), m_summary(options) {
    PushSnapshot();
    CRecordCheck* pointA = nullptr;
    CRecordCheck* pointB = nullptr;
    for (const SSwitchControl& c : kSummarySwitches) {
        if (!OptionControl(this, c.id)) continue;
        auto* check = new CRecordCheck(c.id, &m_summary.Switch(c.switchNumber));
        AddField(check);
        if (c.switchNumber == 9) pointA = check;
        if (c.switchNumber == 10) pointB = check;
    }
    auto* pressureA = new CMMNumericEditField<double>(kCtlSummaryPressureA, &m_summary.m_pressureA,
                                                      0, kCtlSummaryPressureAUnits);
    AddField(pressureA);
    if (pointA) pointA->EnableWhenChecked(pressureA);
    auto* pressureB = new CMMNumericEditField<double>(kCtlSummaryPressureB, &m_summary.m_pressureB,
                                                      0, kCtlSummaryPressureBUnits);
    AddField(pressureB);
    if (pointB) pointB->EnableWhenChecked(pressureB);

    static const TFormatter<double> poreWidth(
        0.0, 1e9, 0.0, FixedFormat(0, 2), FixedFormat(0, 2),
        CUnitsTypeList::CUnitsTypeListOf(BJHPoreDim_T::Instance()));
    for (unsigned id : kPoreUnitLabels)
        if (QWidget* w = OptionControl(this, id))
            SetWindowText(w, poreWidth.GetUnitsText().ToQString());

    if (CReportOptionFlags::IsSet(kFlagNoUserDefinedReports)) {
        if (QWidget* w = OptionControl(this, kCtlSummaryUserDefined)) w->hide();
    } else if (OptionControl(this, kCtlSummaryUserDefined)) {
        AddField(new CRecordCheck(kCtlSummaryUserDefined, &m_summary.Switch(38)));
    }
    CreateSingleValueFields();

    if (OptionControl(this, kCtlSummarySelectAll) && OptionControl(this, kCtlSummaryClearAll)) {
        auto* all = new CMMButtonField(kCtlSummarySelectAll);
        auto* none = new CMMButtonField(kCtlSummaryClearAll);
        AddField(all);
        AddField(none);
        all->Subscribe(kEvClicked, this, &CSummaryEditor::OnSelectAll);
        none->Subscribe(kEvClicked, this, &CSummaryEditor::OnClearAll);
    }
    for (unsigned k = 0; k < CSummaryOptions::kPassFailTests; ++k) {
        const unsigned checkId = kCtlSummaryPassFailCheck + k;
        if (!OptionControl(this, checkId)) continue;
        SSummaryPassFail& test = m_summary.m_passFail[k];
        auto* check = new CRecordCheck(checkId, &test.enabled);
        auto* button = new CMMButtonField(kCtlSummaryPassFailButton + k);
        AddField(check);
        AddField(button);
        check->EnableWhenChecked(button);
        button->Subscribe(kEvClicked, this, &CSummaryEditor::OnEditPassFail);
        if (!test.caption.IsEmpty())
            SetWindowText(OptionControl(this, checkId), test.caption.ToQString());
    }
    FinishConstruction();
    FitCaptions(GetWnd());
}

CSummaryEditor::~CSummaryEditor() = default;

void CSummaryEditor::CreateSingleValueFields() {
    const bool offered = CReportOptionFlags::IsSet(kFlagSingleValueReports);
    for (const SSwitchControl& c : kSingleValueSwitches) {
        if (!OptionControl(this, c.id)) continue;
        auto* check = new CRecordCheck(c.id, &m_summary.Switch(c.switchNumber));
        AddField(check);
        // Attach now so the rule of the option flag is not undone by the attach.
        check->Attach(this);
        check->Enable(offered);
    }
    for (unsigned id : kSingleValueLabels) EnableOptionControl(this, id, offered);
}

int CSummaryEditor::OnSelectAll(zEvent*) {
    m_summary.SelectAll(true);
    RefreshFields();
    SetModified(true);
    return 1;
}

int CSummaryEditor::OnClearAll(zEvent*) {
    m_summary.SelectAll(false);
    RefreshFields();
    SetModified(true);
    return 1;
}

int CSummaryEditor::OnEditPassFail(zEvent* e) {
    if (!e) return 1;
    const int k = e->id - static_cast<int>(kCtlSummaryPassFailButton);
    if (k < 0 || k >= CSummaryOptions::kPassFailTests) return 1;
    m_summary.PushSnapshot();
    const bool ok = editPassFail && editPassFail(m_summary, k);
    if (!ok)
        m_summary.RestoreSnapshot();
    else
        SetModified(true);
    m_summary.PopSnapshot();
    const unsigned checkId = kCtlSummaryPassFailCheck + static_cast<unsigned>(k);
    if (QWidget* w = OptionControl(this, checkId))
        SetWindowText(w, m_summary.m_passFail[static_cast<size_t>(k)].caption.ToQString());
    RefreshFields();
    return 1;
}
