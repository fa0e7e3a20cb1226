#include "desktop/conditions/method_wizard_window.h"
#include "desktop/conditions/cond_forms.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "desktop/core/formatted_value.h"
#include "desktop/core/units.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/list_fields.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/event_loop.h"
#include "platform/desktop/windows.h"
#include "platform/desktop/wnd.h"

namespace {

constexpr int kTextTitle = 3083;
constexpr int kTextNoMethodFolder = 3084;
constexpr int kTextFirstMaterial = 8270;
constexpr int kTextFirstDescription = 8279;
constexpr int kTextFirstResult = 8287;
constexpr int kMessageNoNitrogen = 8296;
constexpr int kMessageNoAdsorptive = 8298;
constexpr int kAttributeAdsorptiveName = 6;
constexpr int kAttributeDescription = 4;

}  // namespace

void RegisterMethodWizardTemplates() {
    RegisterDialogTemplate({kWizardPage1Template,
                            0,
                            "New method",
                            {{kCtlMorphologyFirst, ECtlKind::Radio, 0, "Powder", 0, 0},
                             {kCtlMorphologyFirst + 1, ECtlKind::Radio, 0, "Pellets", 0, 1},
                             {kCtlMorphologyFirst + 2, ECtlKind::Radio, 0, "Monolith", 0, 2},
                             {16801, ECtlKind::Static, 0, "Material", 1, 0, 3},
                             {kCtlMaterialList, ECtlKind::List, 0, "", 2, 0, 3, 4},
                             {kCtlWizardClose, ECtlKind::Button, 0, "Cancel", 6, 0},
                             {kCtlWizardNext, ECtlKind::DefButton, 0, "Next >", 6, 2}}});
    RegisterDialogTemplate({kWizardPage2Template,
                            0,
                            "New method",
                            {{kCtlMaterialText, ECtlKind::Static, 0, "", 0, 0, 3},
                             {16811, ECtlKind::Static, 0, "Degas temperature", 1, 0},
                             {kCtlWizardSoakTemperature, ECtlKind::Edit, 0, "", 1, 1},
                             {16812, ECtlKind::Static, 0, "", 1, 2},
                             {16821, ECtlKind::Static, 0, "Adsorptive", 2, 0},
                             {kCtlWizardAdsorptive, ECtlKind::Combo, 0, "", 2, 1, 2},
                             {16831, ECtlKind::Static, 0, "Results", 3, 0, 3},
                             {kCtlResultChoices, ECtlKind::CheckList, 0, "", 4, 0, 3, 4},
                             {kCtlWizardBack, ECtlKind::Button, 0, "< Back", 8, 0},
                             {kCtlWizardClose, ECtlKind::Button, 0, "Cancel", 8, 1},
                             {kCtlWizardNext, ECtlKind::DefButton, 0, "Finish", 8, 2}}});
}

// ---- a page ----

CMethodView::CMethodView(CMethodWizard* wizard, unsigned templateId)
    : CMMFormView(wizard, templateId), m_wizard(wizard) {}

CMethodView::~CMethodView() {
    DestroyParts();
}

void CMethodView::AddButtons() {
    auto* close = new CMMButtonField(kCtlWizardClose);
    AddField(close);
    close->Subscribe(kEvClicked, this, [this](zEvent*) {
        // Leaving creates nothing.
        PostUiCall([wizard = m_wizard] { wizard->CloseFrame(); });
        return 0;
    });
    auto* next = new CMMButtonField(kCtlWizardNext);
    AddField(next);
    next->Subscribe(kEvClicked, this, [this](zEvent*) {
        m_wizard->OnNext();
        return 0;
    });
    if (GetWnd() && FindControl(GetWnd(), kCtlWizardBack)) {
        auto* back = new CMMButtonField(kCtlWizardBack);
        AddField(back);
        back->Subscribe(kEvClicked, this, [this](zEvent*) {
            m_wizard->OnBack();
            return 0;
        });
    }
}

// ---- the frame ----

CMethodWizard::~CMethodWizard() {
    for (CMethodView* page : m_pages) delete page;
}

void CMethodWizard::OnDestroying() {
    PostUiCall([this] { delete this; });
}

void CMethodWizard::AddPage(CMethodView* page) {
    m_pages.push_back(page);
    AttachView(page);
}

void CMethodWizard::OnSized(int, int width, int height) {
    // The frame has no layout of its own: without this a page keeps the size it was shown at, and
    // a window the user makes larger shows the page in its corner beside an empty area.
    for (CMethodView* page : m_pages)
        if (QWidget* w = page ? page->GetWnd() : nullptr) w->setGeometry(0, 0, width, height);
}

void CMethodWizard::ShowPage(int index) {
    for (int i = 0; i < PageCount(); ++i)
        if (QWidget* w = Page(i)->GetWnd()) w->setVisible(i == index);
    m_current = index;
    SetActiveView(Page(index));
    SizeToPage();
}

void CMethodWizard::SizeToPage() {
    if (!Wnd() || m_pages.empty()) return;
    if (QWidget* w = Page(m_current)->GetWnd()) {
        w->adjustSize();
        // The sub-window adds its own title bar and borders around the page.
        const QSize page = w->size().expandedTo(w->sizeHint());
        Wnd()->SetPreferredSize(page);
        Wnd()->resize(page);
        Wnd()->FitOuterToPreferredSize();
        // A window grown by the program (not by the user's drag) was left drawn only where it
        // had been before on a display without a compositor: every part of it is drawn again
        // once the new size has settled.
        QPointer<QWidget> outer = Wnd()->Outer();
        QTimer::singleShot(0, outer, [outer] {
            if (!outer) return;
            outer->update();
            for (QWidget* child : outer->findChildren<QWidget*>()) child->update();
        });
    }
}

void CMethodWizard::OnNext() {
    // The next page that holds fields; none left: the wizard is done.
    for (int i = m_current + 1; i < PageCount(); ++i)
        if (Page(i)->HasFields()) {
            ShowPage(i);
            return;
        }
    if (Validate() && Finish()) PostUiCall([this] { CloseFrame(); });
}

void CMethodWizard::OnBack() {
    for (int i = m_current - 1; i >= 0; --i)
        if (Page(i)->HasFields()) {
            ShowPage(i);
            return;
        }
}

// ---- the adsorptive combo ----

CMethodAdsorptiveCombo::CMethodAdsorptiveCombo(unsigned id, std::vector<QString> folders,
                                               QString* boundName, const QString& family,
                                               IFilePickSource* source)
    : CFileSelectComboField(id, std::move(folders), boundName, QStringLiteral("*.ADP"), false,
                            family, source),
      m_pick(source ? source : &DefaultFilePickSource()) {
    SetShowBrowseEntry(false);
}

bool CMethodAdsorptiveCombo::AcceptFile(const QString& path) {
    if (!m_gasFilter) return true;
    const QString name = m_pick->CachedAttribute(path, kAttributeAdsorptiveName);
    return name == "N2" || name == "Kr";
}

void CMethodAdsorptiveCombo::SelectFile(const QString& path) {
    if (GetCount() <= 0) return;
    QString listed;
    for (int i = 0; i < GetCount(); ++i) {
        SetCurSel(i);
        if (TrySelectedFile(listed) && QFileInfo(listed) == QFileInfo(path)) {
            Commit();
            return;
        }
    }
    SetCurSel(0);
    Commit();
}

// ---- the wizard ----

CGasMethodWizard::CGasMethodWizard(std::unique_ptr<CMethodFileSide> side, SMethodWizardFiles files,
                                   IFilePickSource* source)
    : m_side(std::move(side)),
      m_files(std::move(files)),
      m_source(source ? source : &DefaultFilePickSource()) {}

CGasMethodWizard::CGasMethodWizard(std::unique_ptr<CMethodFileSide> side, SMethodWizardFiles files,
                                   std::unique_ptr<IFilePickSource> source)
    : CGasMethodWizard(std::move(side), std::move(files), source.get()) {
    m_ownedSource = std::move(source);
}

CGasMethodWizard::~CGasMethodWizard() = default;

bool CGasMethodWizard::FindDefaultAdsorptive(QString& path, QString& name) {
    for (const SListedFile& f : m_source->ListFiles(m_files.adsorptiveFolder, "*.ADP")) {
        if (!f.path.endsWith(".ADP", Qt::CaseInsensitive)) continue;
        if (m_source->CachedAttribute(f.path, kAttributeAdsorptiveName) != "N2") continue;
        path = f.path;
        name = m_source->CachedAttribute(f.path, kAttributeDescription);
        return true;
    }
    UiMessages().ShowWarning(kMessageNoNitrogen, QString(), nullptr);
    return false;
}

bool CGasMethodWizard::Initialize() {
    if (!m_side->ChooseNewMethodFile()) {
        UiMessages().ShowWarning(kTextNoMethodFolder, QString(), nullptr);
        return false;
    }
    QString name;
    if (!FindDefaultAdsorptive(m_defaultAdsorptive, name)) return false;
    if (Wnd()) Wnd()->setWindowTitle(UiText(kTextTitle));
    for (unsigned t : {kWizardPage1Template, kWizardPage2Template})
        if (!FindDialogTemplate(static_cast<int>(t))) {
            UiMessages().ShowWarning(kMessageNoForm, QString(), nullptr);
            return false;
        }

    auto* first = new CMethodView(this, kWizardPage1Template);
    first->AddField(new CMMRadioField(kCtlMorphologyFirst, kCtlMorphologyLast, &m_morphology));
    m_materials = new CMMListBoxField(kCtlMaterialList);
    for (int m = 0; m < CGasMethodWizardModel::kMaterialCount; ++m)
        m_materials->AddItem(UiText(kTextFirstMaterial + m), m, false);
    first->AddField(m_materials);
    m_materials->Subscribe(kEvSelChanged, this, &CGasMethodWizard::OnMaterialSelected);
    first->AddButtons();
    first->AttachFields();
    AddPage(first);

    auto* second = new CMethodView(this, kWizardPage2Template);
    const auto& soak = DSoakTemp::Formatter();
    m_soak = new CMMNumericEditField<double>(kCtlWizardSoakTemperature, &m_model.SoakTemperature,
                                             16811, 16812, FixedFormat(4, 0), soak.GetMinimum(),
                                             soak.GetMaximum(), &AbsTempInternalC_T::Instance());
    second->AddField(m_soak);
    second->AddField(new CMMStaticField(kCtlMaterialText));
    m_combo = new CMethodAdsorptiveCombo(kCtlWizardAdsorptive, {m_files.adsorptiveFolder},
                                         &m_adsorptiveFile, m_files.family, m_source);
    second->AddField(m_combo);
    m_combo->Subscribe(kEvSelChanged, this, &CGasMethodWizard::RefreshResultChoices);
    m_results = new CMMCheckListBoxField(kCtlResultChoices);
    second->AddField(m_results);
    second->AddButtons();
    second->AttachFields();
    AddPage(second);

    m_materials->SetCurSel(0);
    OnMaterialSelected();
    ShowPage(0);
    if (Wnd()) {
        Wnd()->Outer()->show();
        Wnd()->Outer()->raise();
    }
    return true;
}

int CGasMethodWizard::GetMaterialIndex() const {
    if (!m_materials) return CGasMethodWizardModel::kNoMaterial;
    const int sel = m_materials->GetCurSel();
    return sel >= 0 && sel < CGasMethodWizardModel::kMaterialCount
               ? sel
               : CGasMethodWizardModel::kNoMaterial;
}

int CGasMethodWizard::OnMaterialSelected(zEvent*) {
    if (!m_combo) return 0;
    const int m = GetMaterialIndex();
    if (QWidget* w =
            m_pages.size() > 1 ? FindControl(Page(1)->GetWnd(), kCtlMaterialText) : nullptr)
        SetWindowText(w, m < CGasMethodWizardModel::kMaterialCount
                             ? UiText(kTextFirstDescription + m)
                             : QString());
    m_combo->SetGasFilter(m == 0 || m == 6);
    m_combo->Refill(true);
    m_model.SelectMaterial(m);
    m_soak->Refresh();
    QString path, name;
    if (FindDefaultAdsorptive(path, name)) m_combo->SelectFile(path);
    RefreshResultChoices();
    return 0;
}

QString CGasMethodWizard::GetSelectedAdsorptiveFile() {
    if (!m_combo) return QString();
    QString path;
    if (!m_combo->TrySelectedFile(path) || path.isEmpty()) path = m_defaultAdsorptive;
    if (!QFileInfo::exists(path)) {
        UiMessages().ShowWarning(kMessageNoAdsorptive, QString(), nullptr);
        return QString();
    }
    return path;
}

int CGasMethodWizard::GetAdsorptiveKind() {
    QString path;
    if (!m_combo || !m_combo->TrySelectedFile(path) || path.isEmpty()) return kAdsorptiveOther;
    const QString name = m_source->CachedAttribute(path, kAttributeAdsorptiveName);
    return name == "N2" ? kAdsorptiveN2 : name == "Kr" ? kAdsorptiveKr : kAdsorptiveOther;
}

void CGasMethodWizard::StoreChecks() {
    if (!m_results) return;
    for (int i = 0; i < m_results->GetCount(); ++i) {
        const int n = m_results->GetItemData(i);
        if (n >= 0 && n < CGasMethodWizardModel::kChoiceCount)
            m_model.SetChoiceChecked(n, m_results->IsItemChecked(i));
    }
}

int CGasMethodWizard::RefreshResultChoices(zEvent*) {
    if (!m_results) return 0;
    StoreChecks();
    m_results->ResetContent();
    m_model.SetAdsorptiveKind(GetAdsorptiveKind());
    for (int n : m_model.OfferedChoices())
        m_results->AddItem(UiText(kTextFirstResult + n), n, m_model.IsChoiceChecked(n));
    return 0;
}

bool CGasMethodWizard::IsResultChecked(int n) const {
    if (!m_results) return false;
    for (int i = 0; i < m_results->GetCount(); ++i)
        if (m_results->GetItemData(i) == n) return m_results->IsItemChecked(i);
    return false;
}

bool CGasMethodWizard::Validate() {
    StoreChecks();
    return m_model.Validate(*m_side);
}

bool CGasMethodWizard::Finish() {
    StoreChecks();
    m_model.Morphology = m_morphology;
    const QString adsorptive = GetSelectedAdsorptiveFile();
    if (adsorptive.isEmpty()) return false;
    QString nitrogen, name;
    if (!FindDefaultAdsorptive(nitrogen, name)) return false;
    m_side->analysisAdsorptive = CFileSpec(CStr::FromQString(adsorptive));
    m_side->nitrogen = CFileSpec(CStr::FromQString(nitrogen));
    return m_model.Finish(*m_side);
}

bool OpenNewMethodWizard(std::function<bool(CGasAdsSample&)> openInEditor,
                         std::function<void()> advanceSampleId) {
    CFileSubsystem* files = GetFileSubsystem();
    if (!files) return false;
    CFileManager& manager = files->GetFileManager();
    auto side =
        std::make_unique<CMethodFileSide>(manager, files->GetDirectoryInfo(1).GetBrowseLocation());
    side->openInEditor = std::move(openInEditor);
    side->advanceSampleId = std::move(advanceSampleId);
    RegisterMethodWizardTemplates();
    SMethodWizardFiles where{files->GetTypeDirectory(0).ToQString(),
                             files->GetDefaultFamily(300).ToQString()};
    // The frame deletes itself when its window goes, also when it could not open.
    auto* wizard = new CGasMethodWizard(std::move(side), std::move(where),
                                        std::make_unique<CFileManagerPickSource>(manager));
    return wizard->Create();
}
