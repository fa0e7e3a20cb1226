#include "desktop/control/frames/analysis_frame.h"
#include "desktop/control/frames/inst_log_page.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/control/analysis_state.h"
#include "desktop/control/sample_selection.h"
#include "desktop/control/views/manual_control_view_6573.h"
#include "desktop/control/views/status_view.h"
#include "desktop/core/base_units.h"
#include "desktop/core/defaults.h"
#include "desktop/core/formatted_value.h"
#include "desktop/core/log.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/instrument/inst_system.h"
#include "desktop/records/subset_file.h"
#include "desktop/report/report_options.h"
#include "desktop/reportdialogs/report_dest_dialog.h"
#include "desktop/reporttypes/surface_area/acceptance_band_report.h"
#include "desktop/sample/analysis_samples.h"
#include "desktop/sample/editors/port_samples_editor.h"
#include "desktop/sample/editors/sample_tube_editor.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_tube.h"
#include "desktop/ui/base_view.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/list_fields.h"
#include "platform/desktop/dialog_template.h"

namespace {

QString AnalysisQs(const CStr& s) {
    return QString::fromStdU16String(s.Text());
}

CStr Cs(const QString& s) {
    return CStr(s.toStdU16String());
}

QString Number(double v) {
    return QString::number(v, 'f', 2);
}

// A number typed into a field; false when the text is not one or lies outside the range.
bool ParseNumber(const QLineEdit* edit, double low, double high, double& out) {
    bool ok = false;
    const double v = edit->text().trimmed().toDouble(&ok);
    if (!ok || v < low || v > high) return false;
    out = v;
    return true;
}

// Po is kept in mmHg and shown in the pressure unit the analyst chose, with Po's own format.
QString PoText(double mmHg) {
    return AnalysisQs(DPoPress::Formatter().FormatEditText(mmHg));
}

// The typed Po in mmHg; false when it is not a number or lies outside Po's range.
bool ParsePo(const QLineEdit* edit, double& mmHg) {
    const TFormatter<double>& f = DPoPress::Formatter();
    double v = 0;
    if (!f.ParseText(Cs(edit->text().trimmed()), nullptr, v) || !f.IsInRange(v)) return false;
    mmHg = v;
    return true;
}

SDlgItem Item(int id, ECtlKind kind, const char* text, int row, int col, int span = 1,
              int textId = 0) {
    SDlgItem i;
    i.id = id;
    i.kind = kind;
    i.text = text;
    i.textId = textId;
    i.row = row;
    i.col = col;
    i.colSpan = span;
    return i;
}

using P = CSelectSamplesPage;

}  // namespace

void RegisterAnalysisTemplates() {
    static const bool registered = [] {
        for (int32_t mode = 0; mode < 4; ++mode) {
            const SAnalysisModeInfo& m = AnalysisModeInfo(mode);
            std::vector<SDlgItem> items = {
                Item(9701, ECtlKind::Static, "Sample file", 0, 0),
                Item(P::kFile, ECtlKind::Edit, "", 0, 1, 3),
                Item(P::kBrowse, ECtlKind::Button, "Browse...", 0, 4),
                Item(9702, ECtlKind::Static, "Description", 1, 0),
                Item(P::kDescription, ECtlKind::Edit, "", 1, 1, 3),
                Item(9703, ECtlKind::Static, "Po", 2, 0),
                Item(P::kPo, ECtlKind::Edit, "", 2, 1),
                Item(P::kPoUnit, ECtlKind::Static, ":", 2, 2),
                Item(P::kPoUnits, ECtlKind::Static, "mmHg", 2, 3),
                Item(P::kBathLabel, ECtlKind::Static, "Bath temperature", 3, 0),
                Item(P::kBath, ECtlKind::Edit, "", 3, 1),
                Item(P::kBathUnits, ECtlKind::Static, "K", 3, 3),
                Item(P::kReportDestinations, ECtlKind::Button, "Report Destinations...", 3, 4),
            };
            if (mode == kModeReference) {
                const char* kinds[5] = {"2B", "9B", "NB", "VB", "NR"};
                for (int k = 0; k < 5; ++k)
                    items.push_back(Item(P::kFirstKind + k, ECtlKind::Radio, kinds[k], 4, k));
                items.push_back(Item(P::kSerialLabel, ECtlKind::Static, "Serial number", 5, 0));
                items.push_back(Item(P::kSerial, ECtlKind::Edit, "", 5, 1, 2));
                items.push_back(Item(P::kVolumeLabel, ECtlKind::Static, "Volume", 6, 0));
                items.push_back(Item(P::kVolume, ECtlKind::Edit, "", 6, 1));
                items.push_back(Item(P::kVolumeUnits, ECtlKind::Static, "cm3", 6, 2));
                items.push_back(Item(9704, ECtlKind::Static, "Description", 7, 0));
                items.push_back(Item(P::kUserDescription, ECtlKind::Edit, "", 7, 1, 3));
            }
            SDlgTemplate t;
            if (mode == kModeQuickStart) {
                // The new sample's tube, on a form of its own below the page's fields.
                SDlgTemplate tube;
                tube.templateId = static_cast<int>(P::kTubeTemplate);
                tube.items = {
                    Item(9705, ECtlKind::Static, "Sample tube", 0, 0),
                    Item(static_cast<int>(P::kTubeControl), ECtlKind::Combo, "", 0, 1, 3)};
                RegisterDialogTemplate(tube);
            }
            t.templateId = static_cast<int>(m.selectCaption);
            t.captionTextId = static_cast<int>(m.selectCaption);
            t.items = std::move(items);
            RegisterDialogTemplate(t);
        }
        return true;
    }();
    (void)registered;
}

// ---- the samples of the live graph

CAnalysisGraphSamples::CAnalysisGraphSamples(std::shared_ptr<CGasAnalysisSamplesData> samples,
                                             CStatusSource* status)
    : CStatusSnk(status), m_pSamples(std::move(samples)) {
    if (status) Connect();
}

CAnalysisGraphSamples::~CAnalysisGraphSamples() {
    Disconnect();
}

int CAnalysisGraphSamples::GetPortCount() const {
    return m_pSamples->GetPortCount();
}

bool CAnalysisGraphSamples::HasSample(int port) const {
    // A port holds its sample while its file is chosen, also while the run has closed the
    // sample to open it again in another mode (as the run's and the review's pages start): the
    // graph follows the port and plots what the sample holds once it is open.
    if (port < 0 || port >= m_pSamples->GetPortCount()) return false;
    const auto p = static_cast<uint16_t>(port);
    return m_pSamples->GetSample(p) != nullptr || !m_pSamples->GetFileSpec(p).IsEmpty();
}

CLiveGraphSamples::SIsotherm CAnalysisGraphSamples::GetIsothermColumns(
    int port, bool thermalTranspiration) const {
    SIsotherm out;
    auto sample = port >= 0 ? m_pSamples->GetSample(static_cast<uint16_t>(port)) : nullptr;
    CGasAdsCollectedData* cd = sample ? sample->GetCollectedData() : nullptr;
    if (cd) cd->GetIsothermVectors(out.absolute, out.relative, out.quantity, thermalTranspiration);
    return out;
}

CStr CAnalysisGraphSamples::GetFileStem(int port) const {
    return port >= 0 ? m_pSamples->GetFileSpec(static_cast<uint16_t>(port)).GetStem() : CStr();
}

void CAnalysisGraphSamples::AddObserver(int port, CCollDataView* view) {
    RemoveObserver(port, view);
    m_Views.push_back({port, view});
}

void CAnalysisGraphSamples::RemoveObserver(int port, CCollDataView* view) {
    m_Views.erase(std::remove(m_Views.begin(), m_Views.end(), std::make_pair(port, view)),
                  m_Views.end());
}

void CAnalysisGraphSamples::NotifyChanged() {
    const auto views = m_Views;
    for (const auto& [port, view] : views) {
        auto sample = port >= 0 ? m_pSamples->GetSample(static_cast<uint16_t>(port)) : nullptr;
        if (CGasAdsCollectedData* cd = sample ? sample->GetCollectedData() : nullptr)
            view->OnCollectedDataChanged(*cd);
    }
}

void CAnalysisGraphSamples::OnPointCount(bool, uint16_t, uint16_t) {
    NotifyChanged();
}

int CAnalysisGraphSamples::PointTotal() const {
    int total = 0;
    for (uint16_t p = 0; p < m_pSamples->GetPortCount(); ++p) {
        auto sample = m_pSamples->GetSample(p);
        if (CGasAdsCollectedData* cd = sample ? sample->GetCollectedData() : nullptr)
            total += cd->GetPointCount();
    }
    return total;
}

void CAnalysisGraphSamples::OnOperationState(uint32_t) {
    NotifyChanged();
}

// ---- the page of state 1

namespace {
IPortSampleHost* g_pPortHost = nullptr;
}  // namespace

void SetAnalysisPortSampleHost(IPortSampleHost* host) {
    g_pPortHost = host;
}

IPortSampleHost* GetAnalysisPortSampleHost() {
    return g_pPortHost;
}

namespace {
// What File > Open says of a file that holds no record at all (the program's own texts).
constexpr unsigned kMsgFileEmpty = 39004;
constexpr unsigned kMsgFileDamaged = 39005;

// A chosen file that holds no record at all (empty, or its header cut off or damaged) is named
// with its cause, as File > Open names it, before a port tries to open it: false for such a file.
bool ReadableOrExplained(const CFileSpec& file) {
    const QFileInfo info(file.GetFullPath().ToQString());
    if (!info.isFile()) return true;
    const bool empty = info.size() == 0;
    if (!empty && SSubsetFileAttributes(file).m_loaded != 0) return true;
    CLogMessage().ShowWarning(
        FormatMessageId(empty ? kMsgFileEmpty : kMsgFileDamaged, {file.GetCompactPath(54)}));
    return false;
}
}  // namespace

// The main window's host as the page's rows see it: everything goes to the main window, and a
// change of the ports' samples reaches the page too.
class CSelectSamplesPage::CRowsHost : public IPortSampleHost {
public:
    CRowsHost(IPortSampleHost& host, CSelectSamplesPage& page) : m_rHost(host), m_rPage(page) {}
    bool ChooseSampleFiles(uint32_t port, bool several, std::vector<CFileSpec>& chosen) override {
        if (!m_rHost.ChooseSampleFiles(port, several, chosen)) return false;
        chosen.erase(std::remove_if(chosen.begin(), chosen.end(),
                                    [](const CFileSpec& f) { return !ReadableOrExplained(f); }),
                     chosen.end());
        return !chosen.empty();
    }
    bool OpenSampleEditor(uint32_t port, const std::shared_ptr<CGasAdsSample>& sample) override {
        return m_rHost.OpenSampleEditor(port, sample);
    }
    CFileSpec OpenNewSampleEditor(uint32_t port) override {
        return m_rHost.OpenNewSampleEditor(port);
    }
    bool IsEditorOpen(const CFileSpec& file) const override { return m_rHost.IsEditorOpen(file); }
    bool CloseEditor(const CFileSpec& file) override { return m_rHost.CloseEditor(file); }
    void PortSelectionChanged() override {
        m_rPage.OnRowsChanged();
        m_rHost.PortSelectionChanged();
    }
    NewSampleIDControl* SampleIdGenerator() override { return m_rHost.SampleIdGenerator(); }
    CStr NewSampleFolder() override { return m_rHost.NewSampleFolder(); }

private:
    IPortSampleHost& m_rHost;
    CSelectSamplesPage& m_rPage;
};

// The page's number fields as the program's forms have them: a character that cannot belong to
// the number is refused as it is typed, a value that is not a number or lies outside the range is
// marked red and the window's status line says which values are taken.
class CSelectSamplesPage::CFieldView : public CMMBaseView {
public:
    explicit CFieldView(CSelectSamplesPage& page) : m_rPage(page) {}
    ~CFieldView() override {
        DetachAllFields();
        DestroyParts();
    }
    CFieldView(const CFieldView&) = delete;
    CFieldView& operator=(const CFieldView&) = delete;

    QWidget* GetWnd() const override { return &m_rPage; }
    void SetStatusText(const QString& text) override {
        if (m_rPage.showStatus) m_rPage.showStatus(text);
    }
    void OnFieldInvalid(CMMField*) override { m_rPage.UpdateButton1(); }
    void OnFieldValid(CMMField*) override { m_rPage.UpdateButton1(); }

private:
    CSelectSamplesPage& m_rPage;
};

CSelectSamplesPage::CSelectSamplesPage(CAnalysisWizardNormal& wizard,
                                       CAnalysisSelectSamplesState& state,
                                       const SAnalysisFrameServices& services, QWidget* parent)
    : CWizardPage(parent), m_rWizard(wizard), m_rState(state), m_Services(services) {
    RegisterAnalysisTemplates();
    const SDlgTemplate* t = FindDialogTemplate(static_cast<int>(state.GetFormTemplate()));
    if (t) BuildTemplateControls(*t, this);
    // The fields keep to the top of the page.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) grid->setRowStretch(grid->rowCount(), 1);
    auto edit = [this](int id) { return qobject_cast<QLineEdit*>(FindControl(this, id)); };
    m_pFile = edit(kFile);
    m_pDescription = edit(kDescription);
    m_pPo = edit(kPo);
    m_pBath = edit(kBath);
    if (m_pFile) m_pFile->setReadOnly(true);
    if (m_pDescription) m_pDescription->setReadOnly(true);
    if (auto* b = qobject_cast<QPushButton*>(FindControl(this, kBrowse))) {
        // A reference sample is made by the page from its template, not chosen.
        b->setVisible(wizard.GetMode() != kModeReference && wizard.GetMode() != kModeBlank &&
                      wizard.GetMode() != kModeQuickStart);
        QObject::connect(b, &QPushButton::clicked, this, [this] { OnBrowse(); });
    }
    for (QLineEdit* e : {m_pPo, m_pBath})
        if (e) QObject::connect(e, &QLineEdit::textEdited, this, [this] { UpdateButton1(); });
    m_pFields = std::make_unique<CFieldView>(*this);
    if (m_pPo) m_pFields->AddField(new CMMNumericEditField<double>(kPo, &m_Po));
    if (m_pBath)
        m_pFields->AddField(new CMMNumericEditField<double>(kBath, &m_dBathEntry, 0, 0,
                                                            FixedFormat(10, 2), 0.0, 1000.0));
    if (auto* b = qobject_cast<QPushButton*>(FindControl(this, kReportDestinations)))
        QObject::connect(b, &QPushButton::clicked, this, [this] { EditReportDestinations(); });
    if (wizard.GetMode() == kModeReference) {
        m_pSerial = edit(kSerial);
        m_pVolume = edit(kVolume);
        m_pUserDescription = edit(kUserDescription);
        if (m_pSerial) m_pSerial->setMaxLength(kSerialLength);
        if (m_pUserDescription) m_pUserDescription->setMaxLength(kUserDescriptionLength);
        if (m_pVolume) {
            QObject::connect(m_pVolume, &QLineEdit::textEdited, this, [this] { UpdateButton1(); });
            m_pFields->AddField(new CMMNumericEditField<double>(kVolume, &m_dVolumeEntry, 0, 0,
                                                                FixedFormat(10, 2), 1.0, 100.0));
        }
        auto* group = new QButtonGroup(this);
        for (int k = 0; k < 5; ++k) {
            m_aKinds[static_cast<size_t>(k)] =
                qobject_cast<QRadioButton*>(FindControl(this, kFirstKind + k));
            if (m_aKinds[static_cast<size_t>(k)]) group->addButton(m_aKinds[k], k);
        }
        QObject::connect(group, &QButtonGroup::idClicked, this, [this](int k) { OnKindChosen(k); });
    }
    // With the main window's host the ports are the sample rows of the program's editors (the
    // reference sample is made by the page, the blank and quick-start samples by the wizard:
    // those windows show their own file).
    IPortSampleHost* host = services.portHost ? services.portHost : GetAnalysisPortSampleHost();
    if (host && wizard.GetMode() == kModeNormal) {
        RegisterPortSamplesTemplate();
        m_pRowsHost = std::make_unique<CRowsHost>(*host, *this);
        // Sample files (subset 300), chosen in selector mode 72 (the selector of samples that
        // await a run: new or degassed), as the degas units choose theirs. The port takes any
        // sample but one that is being analysed or is still on a degas unit: a degassed sample is
        // the everyday one (degas, then analyse); an analysed or entered one may be run again,
        // after a question.
        constexpr uint32_t kAnalysableStates =
            kStateComplete | kStateEntered | kStateNoData | kStatePrepDone;
        constexpr int32_t kSampleSelectorMode = 72;
        m_pRowsList = std::make_shared<CAnalysisSamplesData>(
            CGasAnalysisSamplesData::kSubsetId, wizard.Samples().GetPortCount(), kAnalysableStates,
            kSampleSelectorMode, wizard.Samples().GetHub());
        FillRows();
        m_pRows = std::make_unique<CAnalysisSamplesView>(m_pRowsList, m_pRowsHost.get());
        for (int id : {static_cast<int>(kFile), static_cast<int>(kBrowse),
                       static_cast<int>(kDescription), 9701, 9702})
            if (QWidget* w = FindControl(this, id)) w->hide();
        m_pFile = m_pDescription = nullptr;
        if (auto* grid = qobject_cast<QGridLayout*>(layout()))
            grid->addWidget(m_pRows->GetWnd(), grid->rowCount(), 0, 1, -1);
        m_pRows->GetWnd()->show();
    }
    // The quick start's new sample: its tube is chosen on the page.
    if (wizard.GetMode() == kModeQuickStart) {
        auto sample = wizard.Samples().GetSample(0);
        auto* tube =
            sample ? dynamic_cast<CSampleTube*>(sample->GetPart(kSubsetSampleTube)) : nullptr;
        if (tube) {
            m_pTube = std::make_unique<CMMFormView>(nullptr, kTubeTemplate);
            CreateNoviceSampleTubeEditor(m_pTube.get(), *tube, kTubeControl);
            m_pTube->AttachFields();
            if (auto* grid = qobject_cast<QGridLayout*>(layout()))
                grid->addWidget(m_pTube->GetWnd(), grid->rowCount(), 0, 1, -1);
            m_pTube->GetWnd()->show();
        }
    }
    QPointer<CSelectSamplesPage> self(this);
    m_rWizard.m_StartRefused = [self] {
        if (self && self->m_rWizard.GetStateId() == 1) self->Refresh();
    };
    m_rState.m_ApplyView = [self] { return !self || self->Apply(); };
    // Nothing of the samples is written before the analyst has answered every question of the
    // start: the page's share comes after them.
    m_rWizard.m_CommitPage = [self] { return !self || self->Commit(); };
    m_rState.m_RefreshView = [self] {
        if (self) self->Refresh();
    };
    // The sample's own window is a window of the program's beside this one (activating a window
    // inside the main window changes no window's activation): the focus coming back into this
    // window from elsewhere is what says the analyst may have changed the sample there.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        QWidget* own = this;
        while (own->parentWidget() && !qobject_cast<QMdiSubWindow*>(own)) own = own->parentWidget();
        if (now && own->isAncestorOf(now) && !(old && own->isAncestorOf(old))) OnFocusBack();
    });
    m_pFields->AttachFields();
    // The reference window makes the sample of the current kind as the page opens.
    if (wizard.GetMode() == kModeReference) m_rState.CreateReferenceSample(wizard.m_iReferenceKind);
    Refresh();
}

CSelectSamplesPage::~CSelectSamplesPage() {
    // The forms go before the host and the sample they edit; the fields before their controls.
    m_pRows.reset();
    m_pTube.reset();
    m_pFields.reset();
}

CAnalysisSamplesView* CSelectSamplesPage::PortRows() const {
    return m_pRows.get();
}

void CSelectSamplesPage::FillRows() {
    if (!m_pRowsList) return;
    CGasAnalysisSamplesData& samples = m_rWizard.Samples();
    for (uint16_t p = 0; p < samples.GetPortCount(); ++p)
        m_pRowsList->SetSample(p, samples.GetSample(p));
}

void CSelectSamplesPage::OnRowsChanged() {
    CGasAnalysisSamplesData& samples = m_rWizard.Samples();
    const auto before = samples.GetSample(0);
    for (uint16_t p = 0; p < samples.GetPortCount(); ++p) {
        if (auto sample = m_pRowsList->GetSample(p)) {
            if (sample != samples.GetSample(p)) samples.SetSample(p, sample);
        } else {
            samples.RemoveSample(p);
            samples.SetFileSpec(p, CFileSpec());
        }
    }
    // A new sample in port 0: the run starts from its Po and bath temperature.
    auto sample = samples.GetSample(0);
    const QString said = sample && sample != before ? TakeSampleConditions(*sample) : QString();
    Refresh();
    if (!said.isEmpty() && showStatus) showStatus(said);
}

QString CSelectSamplesPage::TakeSampleConditions(const CGasAdsSample& sample) {
    CGasAdsAnalysisCond cond;
    if (!ReadSampleConditions(sample, cond)) return {};
    // What the analyst typed and has not yet started with.
    double typedPo = 0, typedBath = 0;
    const bool poTyped = m_pPo && !m_pPo->isHidden() &&
                         m_pPo->text() != PoText(m_rWizard.m_dPoPressure) &&
                         ParsePo(m_pPo, typedPo);
    const bool bathTyped = BathTyped() && m_pBath->text() != Number(m_rWizard.m_dBathTemperature) &&
                           ParseNumber(m_pBath, 0.0, 1000.0, typedBath);
    m_pTaken = &sample;
    m_sTaken = PoAndBathOf(sample);
    m_rWizard.m_dPoPressure = cond.PoAndT.GetPoValue().GetValue();
    m_rWizard.m_dBathTemperature = cond.PoAndT.bathTemperature.GetValue();
    // The sample's own values take the place of typed ones, and the analyst is told so.
    const bool poReplaced = poTyped && PoText(typedPo) != PoText(m_rWizard.m_dPoPressure);
    const bool bathReplaced =
        bathTyped && Number(typedBath) != Number(m_rWizard.m_dBathTemperature);
    if (!poReplaced && !bathReplaced) return {};
    const CStr po = Cs(PoText(m_rWizard.m_dPoPressure) + QLatin1Char(' ') +
                       AnalysisQs(DPoPress::Formatter().GetUnitsText()));
    const CStr bath = Cs(Number(m_rWizard.m_dBathTemperature) + QStringLiteral(" K"));
    return AnalysisQs(FormatMessageId(kMsgTypedReplaced, {po, bath}));
}

void CSelectSamplesPage::Refresh() {
    m_fFilling = true;
    CGasAnalysisSamplesData& samples = m_rWizard.Samples();
    if (m_pRows) {
        FillRows();
        m_pRows->Rows().Refresh();
    }
    auto sample = samples.GetSample(0);
    // However the port's sample came (chosen here, by the rows, made by the wizard or kept from
    // before), the run starts from its Po and bath temperature, never from a default beside it.
    // Its own window may have changed them since (Edit...): the rows show them as they are now.
    if (sample && (sample.get() != m_pTaken || PoAndBathOf(*sample) != m_sTaken))
        TakeSampleConditions(*sample);
    if (m_pFile) m_pFile->setText(AnalysisQs(samples.GetFileSpec(0).GetFullPath()));
    if (m_pDescription)
        m_pDescription->setText(sample ? AnalysisQs(sample->GetSampleDescription()) : "");
    m_Po.SetValue(m_rWizard.m_dPoPressure);
    m_dBathEntry = m_rWizard.m_dBathTemperature;
    m_dVolumeEntry = m_rWizard.m_dReferenceVolume;
    if (m_pPo) m_pPo->setText(PoText(m_rWizard.m_dPoPressure));
    if (QWidget* units = FindControl(this, kPoUnits))
        if (auto* label = qobject_cast<QLabel*>(units))
            label->setText(AnalysisQs(DPoPress::Formatter().GetUnitsText()));
    if (m_pBath) m_pBath->setText(Number(m_rWizard.m_dBathTemperature));
    // One Po serves only ports that share the adsorptive.
    const bool samePo = SameAdsorptive(samples);
    for (int id :
         {9703, static_cast<int>(kPo), static_cast<int>(kPoUnit), static_cast<int>(kPoUnits)})
        if (QWidget* w = FindControl(this, id)) w->setVisible(samePo);
    ShowValueSources(samePo ? sample.get() : nullptr);
    if (m_rWizard.GetMode() == kModeReference) {
        const int32_t kind = m_rWizard.m_iReferenceKind;
        for (int k = 0; k < 5; ++k)
            if (m_aKinds[static_cast<size_t>(k)]) m_aKinds[k]->setChecked(k == kind);
        if (m_pSerial) m_pSerial->setText(AnalysisQs(m_rWizard.m_ReferenceSerial));
        if (m_pVolume) m_pVolume->setText(Number(m_rWizard.m_dReferenceVolume));
        // The serial number and volume belong to the kind with its own reference cell.
        if (m_pSerial) m_pSerial->setEnabled(kind == 3);
        if (m_pVolume) m_pVolume->setEnabled(kind == 3);
    }
    m_fFilling = false;
    UpdateButton1();
}

std::string CSelectSamplesPage::PoAndBathOf(const CGasAdsSample& sample) {
    CGasAdsAnalysisCond cond;
    if (!ReadSampleConditions(sample, cond)) return {};
    qvx::PoAndTDC& poT = cond.PoAndT;
    return std::to_string(poT.poOption) + ' ' + std::to_string(poT.temperatureOption) + ' ' +
           std::to_string(poT.GetPoValue().GetValue()) + ' ' +
           std::to_string(poT.bathTemperature.GetValue());
}

void CSelectSamplesPage::OnFocusBack() {
    if (m_rWizard.GetStateId() != 1) return;
    // Only a change of the sample's own: what is typed here and not yet started with stays.
    auto sample = m_rWizard.Samples().GetSample(0);
    if (!sample || sample.get() != m_pTaken || PoAndBathOf(*sample) == m_sTaken) return;
    const QString said = TakeSampleConditions(*sample);
    Refresh();
    if (!said.isEmpty() && showStatus) showStatus(said);
}

bool CSelectSamplesPage::PoTyped() const {
    return m_pPo && !m_pPo->isHidden();
}

bool CSelectSamplesPage::BathTyped() const {
    return m_pBath && !m_pBath->isHidden();
}

void CSelectSamplesPage::ShowValueSources(const CGasAdsSample* sample) {
    unsigned poText = kTextPoEntered, bathText = kTextBathEntered;
    bool poField = true, bathField = true;
    CGasAdsAnalysisCond cond;
    if (sample && ReadSampleConditions(*sample, cond)) {
        const qvx::PoAndTDC& poT = cond.PoAndT;
        const bool temperatureFromPo =
            poT.temperatureOption == 1 &&
            (poT.poOption == CGasCollPoAndT::kEnter || poT.UsesComputedTemperaturePo());
        if (temperatureFromPo) {
            // The Po typed gives the temperature (and, entered, is Po itself).
            bathField = false;
            bathText = kTextBathFromPo;
            if (poT.poOption != CGasCollPoAndT::kEnter) poText = kTextPoForTemperature;
        } else if (poT.poOption == CGasCollPoAndT::kCalculateFromT) {
            poField = false;
            poText = kTextPoFromBath;
        } else if (CGasCollPoAndT::IsMeasuredByAnalyzer(poT.poOption)) {
            poField = false;
            poText = kTextPoMeasured;
        }
    }
    if (auto* label = qobject_cast<QLabel*>(FindControl(this, 9703)))
        label->setText(AnalysisQs(CStr::CStrFromResource(poText)));
    if (auto* label = qobject_cast<QLabel*>(FindControl(this, kBathLabel)))
        label->setText(AnalysisQs(CStr::CStrFromResource(bathText)));
    // The Po row itself is hidden where the ports hold different gases.
    const QWidget* poLabel = FindControl(this, 9703);
    if (!poLabel || !poLabel->isHidden())
        for (int id :
             {static_cast<int>(kPo), static_cast<int>(kPoUnit), static_cast<int>(kPoUnits)})
            if (QWidget* w = FindControl(this, id)) w->setVisible(poField);
    for (int id : {static_cast<int>(kBath), static_cast<int>(kBathUnits)})
        if (QWidget* w = FindControl(this, id)) w->setVisible(bathField);
}

bool CSelectSamplesPage::HasFieldError() const {
    double v = 0;
    if (PoTyped() && !ParsePo(m_pPo, v)) return true;
    if (BathTyped() && !ParseNumber(m_pBath, 0.0, 1000.0, v)) return true;
    if (m_pVolume && m_pVolume->isEnabled() && !ParseNumber(m_pVolume, 1.0, 100.0, v)) return true;
    return false;
}

void CSelectSamplesPage::UpdateButton1() {
    if (m_fFilling) return;
    m_rState.SetButtonEnabled(1, !HasFieldError() && m_rWizard.Samples().AnyPortHoldsSample());
}

void CSelectSamplesPage::OnBrowse() {
    // The page goes with its window while the choice is open (an analyzer that is lost closes
    // it): then nothing is chosen.
    QPointer<CSelectSamplesPage> self(this);
    CFileSpec chosen;
    if (m_Services.chooseSample) {
        if (!m_Services.chooseSample(chosen) || !self) return;
    } else {
        QPointer<QFileDialog> dialog = new QFileDialog(this);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setNameFilter(QStringLiteral("Sample files (*.smp *.SMP)"));
        dialog->setFileMode(QFileDialog::ExistingFile);
        const bool ok = dialog->exec() == QDialog::Accepted && dialog && self &&
                        !dialog->selectedFiles().isEmpty();
        if (ok) chosen = CFileSpec(Cs(dialog->selectedFiles().front()));
        delete dialog.data();
        if (!ok) return;
    }
    ChooseFile(chosen);
}

void CSelectSamplesPage::ChooseFile(const CFileSpec& file) {
    // A sample open in its own window is closed first (the window asks about unsaved changes):
    // the port then opens the file as the user left it, where the window's hold on the file
    // would leave the port without its sample. A window that stays open keeps the port as it was.
    if (!ReadableOrExplained(file)) return;
    const auto& closeEditor = m_rWizard.Context().closeSampleEditor;
    if (closeEditor && !closeEditor(file)) return;
    CGasAnalysisSamplesData& samples = m_rWizard.Samples();
    samples.RemoveSample(0);
    samples.SetFileSpec(0, file);
    samples.ReloadSample(0, kAccessExclusive);
    // The run starts from the Po and bath temperature of the chosen sample's conditions.
    QString said;
    if (auto sample = samples.GetSample(0)) said = TakeSampleConditions(*sample);
    Refresh();
    if (!said.isEmpty() && showStatus) showStatus(said);
}

namespace {
// The entry the destination dialog's list offers beside the report set.
constexpr unsigned kListOfReportsText = 8112;
}  // namespace

bool CSelectSamplesPage::EditReportDestinations() {
    CReportDest first = m_rWizard.m_ReportDest1;
    CReportDest second = m_rWizard.m_ReportDest2;
    bool ok = false;
    // The page goes with its window while the dialog is open (an analyzer that is lost closes
    // it): then nothing is kept.
    QPointer<CSelectSamplesPage> self(this);
    if (m_Services.editReportDestinations) {
        ok = m_Services.editReportDestinations(first, second);
    } else {
        RegisterReportDestTemplates();
        // Over the main window, not the page: the dialog must not be deleted under its own run.
        CReportDestDlg dialog(nullptr, &first, &second);
        // The second destination may also take the list of the analysis's reports.
        if (CMMComboBoxField* list = dialog.GetExportVariantField())
            list->AddItem(CStr::CStrFromResource(kListOfReportsText).ToQString(), 0, false);
        ok = dialog.RunModal();
    }
    if (!ok || !self) return false;
    m_rWizard.m_ReportDest1 = first;
    m_rWizard.m_ReportDest2 = second;
    m_rWizard.SaveState();
    return true;
}

void CSelectSamplesPage::OnKindChosen(int kind) {
    if (m_fFilling) return;
    if (m_pSerial) m_rWizard.m_ReferenceSerial = Cs(m_pSerial->text());
    m_rState.CreateReferenceSample(kind);
    Refresh();
}

bool CSelectSamplesPage::Apply() {
    if (HasFieldError()) {
        UpdateButton1();
        return false;
    }
    // The sample's own window changed its Po or bath temperature since the rows took them: the
    // run starts from the sample's values, never from the rows' older ones. Values typed here
    // since then give way to the sample's, and the start waits for the analyst to see them.
    if (auto sample = m_rWizard.Samples().GetSample(0);
        sample && sample.get() == m_pTaken && PoAndBathOf(*sample) != m_sTaken) {
        const QString said = TakeSampleConditions(*sample);
        Refresh();
        if (!said.isEmpty()) {
            if (showStatus) showStatus(said);
            return false;
        }
    }
    double v = 0;
    // Unchanged text keeps the exact value (the field shows it rounded).
    if (PoTyped() && m_pPo->text() != PoText(m_rWizard.m_dPoPressure) && ParsePo(m_pPo, v))
        m_rWizard.m_dPoPressure = v;
    if (BathTyped() && m_pBath->text() != Number(m_rWizard.m_dBathTemperature) &&
        ParseNumber(m_pBath, 0.0, 1000.0, v))
        m_rWizard.m_dBathTemperature = v;
    if (m_rWizard.GetMode() != kModeReference) return true;
    if (m_pSerial) m_rWizard.m_ReferenceSerial = Cs(m_pSerial->text());
    if (m_pVolume && ParseNumber(m_pVolume, 1.0, 100.0, v)) m_rWizard.m_dReferenceVolume = v;
    const CStr userText = m_pUserDescription ? Cs(m_pUserDescription->text()) : CStr();
    CGasAnalysisSamplesData& samples = m_rWizard.Samples();
    for (uint16_t p = 0; p < samples.GetPortCount(); ++p) {
        auto sample = samples.GetSample(p);
        auto* info =
            sample
                ? dynamic_cast<CSampleInformationBase*>(sample->GetPart(kSubsetSampleInformation))
                : nullptr;
        if (!info) continue;
        if (!userText.IsEmpty()) info->SetDescription(2, userText);
        CStr cell;
        if (m_rWizard.m_iReferenceKind == 3)
            cell = CStr(u"S/N ") + m_rWizard.m_ReferenceSerial + CStr(u"  ") +
                   Cs(Number(m_rWizard.m_dReferenceVolume)) + CStr(u" cm3");
        info->SetDescription(3, cell);
        if (p == 0 && m_rWizard.m_iReferenceKind == 3) TakeReferenceVolume(*sample);
    }
    return true;
}

void CSelectSamplesPage::TakeReferenceVolume(CGasAdsSample& sample) const {
    // The volume reference's acceptance band is drawn around the volume the analyst entered;
    // the report is part of the run's reports (service work only, as the window itself is).
    IInstrumentHost* host = GetInstrumentHost();
    if (!host || !host->IsOptionKeySet(CDefaults::kServiceOptionFlag)) return;
    auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
    auto* band = options ? dynamic_cast<CManuIsothermReport*>(
                               options->FindReportType(CManuIsothermReport::kCode))
                         : nullptr;
    if (!band) return;
    band->referenceValue = m_rWizard.m_dReferenceVolume;
    options->SelectReport(CManuIsothermReport::kCode);
}

bool CSelectSamplesPage::Commit() {
    // The editors open on the ports' files close first (one that refuses stops the start); the
    // rows' descriptions then go into the samples.
    if (m_pRows) {
        if (!m_pRows->Rows().SaveAll()) return false;
        // The run opens the files anew for itself: the rows let go of the samples, and take
        // them back when the start does not go ahead after all (the wizard says so).
        m_pRowsList->ClearAllSamples();
    }
    // What the analyst typed belongs to the samples' conditions, saved with them at the start;
    // a hidden Po field (the ports name different gases) leaves each sample's own Po.
    // A value the run measures or derives is not typed here: the sample keeps its own.
    ApplyPoAndBathTemperature(m_rWizard.Samples(), PoTyped() ? &m_rWizard.m_dPoPressure : nullptr,
                              BathTyped() ? &m_rWizard.m_dBathTemperature : nullptr);
    return true;
}

// ---- the page of states 2 and 3

namespace {
constexpr int kFollowPointsMs = 500;
}  // namespace

CAnalysisLivePage::CAnalysisLivePage(std::shared_ptr<CGasAnalysisSamplesData> samples,
                                     CStatusSource* status, CProfileFile* settings, QWidget* parent)
    : CWizardPage(parent),
      m_pSamples(std::make_unique<CAnalysisGraphSamples>(std::move(samples), status)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pView = std::make_unique<CGasAnalysisStateView>(this, m_pSamples.get(), settings);
    if (m_pView->GetWnd()) layout->addWidget(m_pView->GetWnd());
    auto* follow = new QTimer(this);
    follow->setInterval(kFollowPointsMs);
    connect(follow, &QTimer::timeout, this, [this] { FollowPoints(); });
    follow->start();
}

void CAnalysisLivePage::FollowPoints() {
    const int total = m_pSamples->PointTotal();
    if (total == m_iPointsShown) return;
    m_iPointsShown = total;
    m_pSamples->NotifyChanged();
}

CAnalysisLivePage::~CAnalysisLivePage() {
    m_pView.reset();
    m_pSamples.reset();
}

void CAnalysisLivePage::Refresh() {
    m_pSamples->NotifyChanged();
}

CGasAnalysisStateGraphView* CAnalysisLivePage::Graph() const {
    return m_pView ? m_pView->GetGraph() : nullptr;
}

// ---- the instrument log's page (header choice 1)

CInstLogPage::CInstLogPage(CInstLog* log, QWidget* parent)
    : CWizardPage(parent), m_pLog(log), m_pList(new QListWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pList);
    Refresh();
}

void CInstLogPage::Refresh() {
    m_pList->clear();
    if (!m_pLog) return;
    NInstLog::SFilter filter;
    filter.anyCategory = true;
    auto it = m_pLog->CreateIterator(filter, 200);
    for (; it && !it->AtEnd(); it->Next()) {
        NInstLog::SEntry e = it->Current();
        m_pList->addItem(AnalysisQs(e.time.GetDateTimeText()) + QStringLiteral("  ") +
                         AnalysisQs(e.text));
    }
}

namespace {

// The analyzer's schematic (header choice 2).
class CSchematicPage : public CWizardPage {
public:
    CSchematicPage(CManualStatusSource* source, CInstConfigBase* config, bool poTube,
                   QWidget* parent)
        : CWizardPage(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        if (!source) return;
        m_pView = std::make_unique<CManualControlView6573>(this, source, config, poTube,
                                                           QRect(0, 0, 640, 400));
        if (m_pView->GetWnd()) layout->addWidget(m_pView->GetWnd());
    }
    ~CSchematicPage() override { m_pView.reset(); }

private:
    std::unique_ptr<CManualControlView6573> m_pView;
};

}  // namespace

// ---- the frame

CAnalysisFrame::CAnalysisFrame(CAnalysisControllerBase& controller, SAnalysisFrameServices services)
    : CWizardFrameBase(controller, controller.Wizard()),
      m_rController(controller),
      m_Services(std::move(services)) {
    AddHeaderEntry(CStr::CStrFromResource(kNameWizard), kKeyWizard, true);
    AddHeaderEntry(CStr::CStrFromResource(kNameLog), kKeyLog, false);
    AddHeaderEntry(CStr::CStrFromResource(kNameSchematic), kKeySchematic, false);
    CAnalysisWizardNormal* w = controller.Wizard();
    w->ClearCloseRequest();
    PlaceButtonBar(w->CreateButtonView());
    // The size a window opens at where none was saved; a saved place is restored in Build.
    if (Window()) {
        const QFontMetrics fm(GetDialogFont());
        Window()->Outer()->resize(130 * fm.averageCharWidth() + 80, 44 * fm.lineSpacing());
    }
    Build();
    if (Window()) Window()->setWindowTitle(AnalysisQs(controller.GetCaption(false)));
}

CAnalysisFrame::~CAnalysisFrame() {
    // The run goes on without its window: a cancel then no longer asks.
    if (CAnlysisState* run = AnalysisWizard().RunState()) run->m_PromptStop = nullptr;
    if (m_pAnalysisHeader) m_pAnalysisHeader->Clear();
    m_pStatus.reset();
}

QWidget* CAnalysisFrame::CreateHeader(QWidget* parent) {
    CInstConfigBase* config = m_rController.Config();
    const CStr name = CStr::FromUtf8(config ? config->GetName() : std::string());
    m_pAnalysisHeader = new CWizardHeader(this, parent, name, AnalysisWizard().Context().links.log);
    m_pAnalysisHeader->m_OpenSample = m_Services.openSample;
    return m_pAnalysisHeader;
}

CWizardPage* CAnalysisFrame::CreateHeaderView(int32_t key, QWidget* parent) {
    // What the status line said belongs to the view that goes (a field's range on the sample
    // page stays no hint for the run that follows).
    SetStatusText(CStr());
    switch (key) {
        case kKeyLog:
            return new CInstLogPage(AnalysisWizard().Context().links.log, parent);
        case kKeySchematic:
            return new CSchematicPage(m_Services.manual, m_rController.Config(),
                                      m_Services.hasPoTube, parent);
        default:
            return CreateStatePage(parent);
    }
}

CWizardPage* CAnalysisFrame::CreateStatePage(QWidget* parent) {
    CAnalysisWizardNormal& w = AnalysisWizard();
    switch (w.GetStateId()) {
        case 1:
            if (auto* state = dynamic_cast<CAnalysisSelectSamplesState*>(w.GetState())) {
                auto* page = new CSelectSamplesPage(w, *state, m_Services, parent);
                // A page on its way out (its fields lose the focus as it goes) no longer
                // speaks on the status line.
                page->showStatus = [this, state](const QString& text) {
                    if (AnalysisWizard().GetState() == state)
                        SetStatusText(CStr(text.toStdU16String()));
                };
                return page;
            }
            return nullptr;
        case 2:
        case 3:
            return new CAnalysisLivePage(w.SharedSamples(), w.Context().links.status,
                                         m_Services.settings, parent);
        default:
            return nullptr;
    }
}

QWidget* CAnalysisFrame::CreateStatusView(QWidget* parent) {
    CStatusSource* status = AnalysisWizard().Context().links.status;
    if (!status) return nullptr;
    // The frame keeps the view (it leaves the distributor before the window goes).
    m_pStatus = std::make_unique<CStatusView>(status, parent, Qt::black, QColor(0xF0, 0xF0, 0xF0));
    QWidget* wnd = m_pStatus->GetWnd();
    if (wnd) wnd->setMinimumHeight(m_pStatus->GetPreferredHeight());
    return wnd;
}

void CAnalysisFrame::OnWizardChanged() {
    CWizardHeader* header = m_pAnalysisHeader;
    if (!header) return;
    CAnalysisWizardNormal& w = AnalysisWizard();
    const int32_t key = CurrentKey();
    // The wizard's table of buttons offers Start on the sample page; the page withholds it
    // while no port holds a sample or a field is in error.
    if (auto* page = dynamic_cast<CSelectSamplesPage*>(View() ? View()->Content() : nullptr))
        page->UpdateButton1();
    if (key == kKeyLog || key == kKeySchematic) {
        // Another view than the wizard's: only the way out of the function is offered.
        if (w.IsButtonVisible(0)) w.SetButtonVisible(0, false);
        if (w.IsButtonVisible(1)) w.SetButtonVisible(1, false);
        if (w.IsButtonVisible(3) == w.IsRunning()) w.SetButtonVisible(3, !w.IsRunning());
        if (w.IsButtonVisible(2) != w.IsRunning()) w.SetButtonVisible(2, w.IsRunning());
    }
    const CWizzardState* state = w.GetState();
    if (state == m_pHeaderState) return;
    m_pHeaderState = state;
    // What the status line said belongs to the state that went.
    SetStatusText(CStr());
    auto* review = dynamic_cast<const CGasReviewState*>(state);
    if (!review) {
        header->Clear();
        return;
    }
    auto* run = const_cast<CAnlysisState*>(dynamic_cast<const CAnlysisState*>(state));
    auto* iface = dynamic_cast<CAnalysisStateInterface*>(const_cast<CWizzardState*>(state));
    header->Setup(iface, w.SharedSamples());
    if (run) {
        QPointer<CWizardHeader> guard(header);
        run->m_PromptStop = [guard] { return guard && guard->PromptStopAction(); };
        // A running analysis offers only the cancel prompt of wizard button 2.
        for (int id : {CWizardHeader::kSkip, CWizardHeader::kSuspend, CWizardHeader::kResume})
            if (QPushButton* b = header->ActionButton(id)) b->hide();
    }
    if (auto* page = dynamic_cast<CAnalysisLivePage*>(View() ? View()->Content() : nullptr)) {
        CInstConfigBase* config = m_rController.Config();
        header->SetLiveGraph(page->Graph(), config ? config->GetUnitNumber() : 0);
    }
}

namespace {

void DrawAnalysisWindows(CAnalysisControllerBase& controller,
                         const SAnalysisFrameServices& services) {
    if (controller.HasFrameMaker()) return;
    controller.SetFrameMaker([services](CAnalysisControllerBase& c) {
        return std::unique_ptr<CInstrumentSystemFrame>(new CAnalysisFrame(c, services));
    });
}

}  // namespace

bool OpenStartAnalysis(CAnalysisControllerBase& controller,
                       const SAnalysisFrameServices& services) {
    DrawAnalysisWindows(controller, services);
    controller.OnMenuCommand();
    return controller.GetFrame() != nullptr;
}

bool ReopenStartAnalysis(CAnalysisControllerBase& controller,
                         const SAnalysisFrameServices& services) {
    DrawAnalysisWindows(controller, services);
    controller.ShowFrame();
    return controller.GetFrame() != nullptr;
}
