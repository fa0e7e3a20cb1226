/*
 * Builds the options dialog for DFT reports, plus two small dialogs for a pore table's columns and
 * a result graph's plot and axes. Edits are written straight into the report as they are made, so
 * a stand-alone dialog takes a snapshot on opening and restores it on cancel, while an embedded
 * form leaves that to its host. A change of model, second sample or pressure range drops the
 * stored calculations; choosing another smoothing value keeps them. Each change also raises a
 * modified flag, which the code that opened the dialog reads after it closes. The registration
 * function at the end ties report codes to these editors.
 */
#include "desktop/editors/isotherm/dft_report_editor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

#include "desktop/core/log.h"
#include "desktop/editors/isotherm/dft_interactive_editor.h"
#include "desktop/editors/isotherm/isotherm_editor.h"
#include "desktop/editors/isotherm/isotherm_interactive_editor.h"
#include "desktop/editors/report_editors.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/reporttypes/isotherm/dft_model_list.h"
#include "desktop/reporttypes/isotherm/dft_report.h"
#include "desktop/reporttypes/shared/value_formats.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/ui/container.h"
#include "desktop/ui/event_server.h"
#include "desktop/ui/ui_env.h"

namespace {

// String resource numbers, turned into text by DftQ or passed to the log's warning call. They must
// match the resource table, and their order here carries no meaning.
constexpr unsigned kTxtNoModels = 3351;
constexpr unsigned kTxtNoModelChoice = 3352;
constexpr unsigned kTxtNoSecondSample = 7389;
constexpr unsigned kTxtModelGroup = 7410;
constexpr unsigned kTxtMethod = 7411;
constexpr unsigned kTxtGeometry = 7412;
constexpr unsigned kTxtReferenceModel = 7413;
constexpr unsigned kTxtReferenceSample = 7414;
constexpr unsigned kTxtSmoothing = 7409;
constexpr unsigned kTxtChooseSample = 1613;
constexpr unsigned kTxtPages = 7450;
constexpr unsigned kTxtEditPage = 7451;
constexpr unsigned kTxtUserValue = 7452;
constexpr unsigned kTxtSmoothingFlag = 7446;
constexpr unsigned kTxtBrowse = 7454;
constexpr unsigned kTxtClear = 7455;
constexpr unsigned kTxtColumnsTitle = 7456;
constexpr unsigned kTxtPlotLines = 7457;
constexpr unsigned kTxtPlotBars = 7458;
constexpr unsigned kTxtSecondCurve = 7459;
constexpr unsigned kTxtPressures = 7447;
constexpr unsigned kTxtOpenSample = 7453;
constexpr unsigned kTxtSample = 1678;

QString DftQ(unsigned id) {
    return CStr::CStrFromResource(id).ToQString();
}

// A function-local static is built on first use, so it is ready even when another file's start-up
// code sets it. It starts out empty, and callers must test it before calling it.
SampleWindowOpener& DftSampleWindowOpener() {
    static SampleWindowOpener opener;
    return opener;
}

// The sample whose report options hold the report type; null for a report of no sample.
CGasAdsSample* DftSampleOf(CCoordSubset* record) {
    // The walk begins at the record itself and climbs parent by parent, so the nearest enclosing
    // sample is returned.
    for (CCoordSubset* p = record; p; p = p->GetParent())
        if (auto* sample = dynamic_cast<CGasAdsSample*>(p)) return sample;
    return nullptr;
}

// The sample's description of user prompt 1; empty when it has no sample information.
QString DftDescriptionOf(CGasAdsSample& sample) {
    const auto* info =
        dynamic_cast<const CSampleInformationBase*>(sample.GetPart(kSubsetSampleInformation));
    return info ? info->GetDescription(1).ToQString() : QString();
}

// The models offered for a sample are those of its gas at its analysis temperature.
void DftOfferModelsFor(CDFTModelSpecEdit& edit, CGasAdsSample& sample) {
    // The set has to be filled before the next statement reads its temperature and gas name.
    GAD set(&sample, nullptr);
    set.Fill();
    edit.SetGasAndTemperature(sample.GetSampleState(), set.m_analysisTemperatureK,
                              set.m_adsorptiveName.ToUtf8());
}

}  // namespace

// Links a model spec to its combo boxes and writes choices straight into that spec, which must
// therefore outlive this object. The type box may be null, which leaves the stored model type
// alone; the geometry and model boxes are used without a check and must exist. With onlyKind2 set,
// the list is limited to entries of kind 2.
CDFTModelSpecEdit::CDFTModelSpecEdit(CDFTModelSpec& identity, QComboBox* type, QComboBox* geometry,
                                     QComboBox* model, bool onlyKind2)
    : m_identity(identity),
      m_type(type),
      m_geometry(geometry),
      m_model(model),
      m_onlyKind2(onlyKind2) {
    if (CDFTModelList::GetInstance().GetCount() == 0) CLogMessage().ShowWarningId(kTxtNoModels);
    if (m_type) {
        m_type->addItems({DftQ(3343), DftQ(3342)});
        // The combo index doubles as the stored model type, so the order of the two items matters.
        // A stored value other than 1 is shown as the first item.
        m_type->setCurrentIndex(m_identity.modelType == 1 ? 1 : 0);
        // The activated signal fires for a user's choice and not for setCurrentIndex, so filling
        // the boxes from code does not count as an edit. The geometry and model boxes rely on the
        // same thing.
        QObject::connect(m_type, &QComboBox::activated, [this](int) { OnKindChanged(); });
    }
    m_geometry->addItems({DftQ(3344), DftQ(3345)});
    m_geometry->setCurrentIndex(m_identity.geometry == 1 ? 1 : 0);
    QObject::connect(m_geometry, &QComboBox::activated, [this](int) { OnKindChanged(); });
    FillModelChoices();
    QObject::connect(m_model, &QComboBox::activated, [this](int) { OnModelChosen(); });
}

// Narrows the offered models to a gas and temperature and refills the list. The spec itself is not
// touched, so a stored model that no longer fits keeps its name in the report until the user picks
// another.
void CDFTModelSpecEdit::SetGasAndTemperature(int sampleState, double temperatureK,
                                             const std::string& gas) {
    // In state 8 the given temperature is ignored and the earlier filter value stays in force.
    if (sampleState != 8) m_temperature = temperatureK;
    m_gas = gas;
    FillModelChoices();
}

// Returns a position in the complete model list, not in the combo box, or -1 when the stored name
// is unknown for this model kind. Names are compared without regard to case. The loop runs to the
// end, so among duplicates the last one wins.
int CDFTModelSpecEdit::FindCurrentModel() const {
    const std::vector<SDFTModelEntry> models = CDFTModelList::GetInstance().GetModels();
    int found = -1;
    for (size_t i = 0; i < models.size(); ++i) {
        const qvx::SDFTModelHeader& h = models[i].header;
        if (h.SameKind(m_identity) &&
            QString::fromStdString(h.identifier)
                    .compare(QString::fromStdString(m_identity.identifier), Qt::CaseInsensitive) ==
                0)
            found = static_cast<int>(i);
    }
    return found;
}

// Rebuilds the combo from the models that pass every filter and selects the stored one if it is
// among them. It changes the display alone: neither the spec nor onChanged is touched, so it can
// be called freely while the form is being set up.
void CDFTModelSpecEdit::FillModelChoices() {
    m_model->clear();
    const int current = FindCurrentModel();
    const std::vector<SDFTModelEntry> models = CDFTModelList::GetInstance().GetModels();
    for (size_t i = 0; i < models.size(); ++i) {
        const qvx::SDFTModelHeader& h = models[i].header;
        if (m_onlyKind2 && models[i].kind != 2) continue;
        if (!h.SameKind(m_identity)) continue;
        // A temperature of zero or below means that none is known, and then models of every
        // temperature are offered. An empty gas name lifts the gas filter in the same way.
        if (m_temperature > 0 && !h.MatchesTemperature(m_temperature)) continue;
        if (!m_gas.empty() && !h.MatchesGas(m_gas)) continue;
        m_model->addItem(QString::fromStdString(h.identifier));
        // The combo holds a filtered subset, so its index differs from the list index. If only
        // list entries 2 and 5 pass and entry 5 is current, it is added as the second item and
        // index 1 is selected.
        if (static_cast<int>(i) == current) m_model->setCurrentIndex(m_model->count() - 1);
    }
    // The placeholder keeps the box from looking broken when nothing fits. It is an ordinary item,
    // so choosing it runs OnModelChosen, which finds no model of that text and clears the
    // identifier.
    if (m_model->count() == 0) {
        m_model->addItem(DftQ(kTxtNoModelChoice));
        m_model->setCurrentIndex(0);
    } else if (current < 0) {
        // A named model that is not in the list stays unselected.
        m_model->setCurrentIndex(m_showFallback && m_identity.identifier.empty() ? 0 : -1);
    }
}

// Stores the new kind before refilling, because both the filter and the search compare against the
// spec. After a switch from type 0 to 1, a model name that exists only under type 0 is no longer
// found, the box shows no selection, and OnModelChosen then clears the name.
void CDFTModelSpecEdit::OnKindChanged() {
    if (m_type && m_type->currentIndex() >= 0) m_identity.modelType = m_type->currentIndex();
    if (m_geometry->currentIndex() >= 0) m_identity.geometry = m_geometry->currentIndex();
    FillModelChoices();
    OnModelChosen();
}

// Copies the chosen model from the list into the spec and reports the change. The match needs the
// same kind as well as the same name, since the name alone may occur under several kinds.
void CDFTModelSpecEdit::OnModelChosen() {
    const QString chosen = m_model->currentIndex() >= 0 ? m_model->currentText() : QString();
    bool taken = false;
    for (const SDFTModelEntry& e : CDFTModelList::GetInstance().GetModels())
        if (e.header.SameKind(m_identity) &&
            QString::fromStdString(e.header.identifier) == chosen) {
            // Gas and bath temperature are copied along with the name, so that the three describe
            // the same list entry.
            m_identity.identifier = e.header.identifier;
            m_identity.gas = e.header.gas;
            m_identity.bathTemperatureK = e.header.bathTemperatureK;
            taken = true;
        }
    // Without a match just the name is emptied; an empty name is what marks the spec as having no
    // model. The listener is told in either case.
    if (!taken) m_identity.identifier.clear();
    if (onChanged) onChanged();
}

// Builds the form from the report's current state. Controls are registered by id as they are
// created, because later steps and outside callers find them through Control. The order matters:
// the second sample and the page list are loaded only after the widgets they update exist.
CDFTReportEditor::CDFTReportEditor(QWidget* parent, CDFTReportType& report, bool embedded)
    : QDialog(parent), m_report(report), m_embedded(embedded), m_sample(DftSampleOf(&report)) {
    setWindowTitle(report.GetTitle().ToQString());
    if (m_embedded)
        setWindowFlags(Qt::Widget);
    else
        m_report.PushSnapshot();
    auto* layout = new QVBoxLayout(this);
    // Returns the widget it registers, so that a control can be registered and placed in a layout
    // in one expression.
    auto add = [this](int id, QWidget* w) {
        m_controls.emplace_back(id, w);
        return w;
    };
    // The analysed sample's description heads the form.
    auto* first = new QLabel(m_sample ? DftDescriptionOf(*m_sample) : QString(), this);
    add(kFirstDescription, first);
    auto* firstRow = new QHBoxLayout();
    firstRow->addWidget(new QLabel(DftQ(kTxtSample), this));
    firstRow->addWidget(first, 1);
    layout->addLayout(firstRow);

    auto* modelBox = new QGroupBox(DftQ(kTxtModelGroup), this);
    auto* modelForm = new QFormLayout(modelBox);
    QComboBox* type = nullptr;
    // A dual model report has no type choice, so the pointer stays null and the model edit leaves
    // the stored type as it is.
    if (!report.IsDualModel()) {
        type = new QComboBox(modelBox);
        modelForm->addRow(DftQ(kTxtMethod), add(kTypeChoice, type));
    }
    auto* geometry = new QComboBox(modelBox);
    auto* geometryLabel = new QLabel(DftQ(kTxtGeometry), modelBox);
    add(kGeometryLabel, geometryLabel);
    modelForm->addRow(geometryLabel, add(kGeometryChoice, geometry));
    auto* model = new QComboBox(modelBox);
    modelForm->addRow(DftQ(kTxtModelGroup), add(kModelChoice, model));
    m_model = std::make_unique<CDFTModelSpecEdit>(report.modelSpec, type, geometry, model,
                                                  report.IsDualModel());
    if (m_sample) DftOfferModelsFor(*m_model, *m_sample);
    if (!report.IsDualModel()) m_model->ShowFallbackWhenUnnamed();
    m_model->onChanged = [this] { ModelSpecChanged(); };
    // The geometry is a choice of the pore-size report only.
    geometry->setVisible(report.HasPoreDistribution() && !report.IsDualModel());
    // Before the dialog is on screen isVisible would return false for everything. Asking for
    // visibility relative to the group box tells whether the combo was hidden on purpose, and the
    // label follows it.
    geometryLabel->setVisible(geometry->isVisibleTo(modelBox));
    layout->addWidget(modelBox);

    if (report.IsDualModel()) {
        auto* dual = new QGroupBox(DftQ(kTxtReferenceSample), this);
        auto* grid = new QGridLayout(dual);
        m_second = new QLabel(dual);
        add(kSecondDescription, m_second);
        auto* browse = new QPushButton(DftQ(kTxtBrowse), dual);
        auto* clear = new QPushButton(DftQ(kTxtClear), dual);
        auto* open = new QPushButton(DftQ(kTxtOpenSample), dual);
        add(kSecondBrowse, browse);
        add(kSecondClear, clear);
        add(kSecondOpen, open);
        // The reference model is always of the dual kind: its geometry is not a choice.
        auto* secondType = new QComboBox(dual);
        secondType->hide();
        auto* secondGeometryLabel = new QLabel(DftQ(kTxtGeometry), dual);
        add(kSecondGeometryLabel, secondGeometryLabel);
        secondGeometryLabel->hide();
        auto* secondModel = new QComboBox(dual);
        add(kSecondModel, secondModel);
        auto* secondModelLabel = new QLabel(DftQ(kTxtReferenceModel), dual);
        add(kSecondModelLabel, secondModelLabel);
        grid->addWidget(m_second, 0, 0, 1, 4);
        grid->addWidget(browse, 1, 1);
        grid->addWidget(clear, 1, 2);
        grid->addWidget(open, 1, 3);
        grid->addWidget(secondModelLabel, 2, 0);
        grid->addWidget(secondModel, 2, 1, 1, 3);
        m_secondModel = std::make_unique<CDFTModelSpecEdit>(report.dualModelSpec, nullptr,
                                                            secondType, secondModel, true);
        // Copies the callback, so a change to either model goes through ModelSpecChanged and drops
        // the calculations.
        m_secondModel->onChanged = m_model->onChanged;
        connect(browse, &QPushButton::clicked, this, [this] {
            std::string path;
            // A chooser that has been set replaces the file dialog, so a path can be supplied
            // without showing one.
            if (m_chooser) {
                path = m_chooser(this);
            } else {
                path = QFileDialog::getOpenFileName(this, DftQ(kTxtChooseSample), QString(),
                                                    QStringLiteral("Samples (*.SMP *.smp)"),
                                                    nullptr, QFileDialog::DontUseNativeDialog)
                           .toStdString();
            }
            // An empty path here means that the user cancelled, so the present sample is kept.
            // Removing the sample is done by the clear button, which passes an empty path on
            // purpose.
            if (!path.empty()) SetSecondSample(path);
        });
        connect(clear, &QPushButton::clicked, this, [this] { SetSecondSample(std::string()); });
        connect(open, &QPushButton::clicked, this, [this] { OnOpenSecondSample(); });
        layout->addWidget(dual);
        // Loading the stored path takes the same route as a user's choice, which raises the
        // modified flag. The flag is lowered again right after, or merely opening the dialog would
        // count as an edit.
        SetSecondSample(report.dualSamplePath.ToUtf8());
        m_modified = false;
    }

    auto* smoothingBox = new QGroupBox(DftQ(kTxtSmoothing), this);
    auto* smoothingForm = new QFormLayout(smoothingBox);
    m_smoothing = new QComboBox(smoothingBox);
    smoothingForm->addRow(DftQ(kTxtSmoothing), add(kSmoothingChoice, m_smoothing));
    m_user = new QLineEdit(smoothingBox);
    smoothingForm->addRow(DftQ(kTxtUserValue), add(kUserSmoothing, m_user));
    auto* flag = new QCheckBox(DftQ(kTxtSmoothingFlag), smoothingBox);
    add(kSmoothingFlag, flag);
    // The box is set before its signal is connected; the other way round, showing a stored flag
    // would run ModelSpecChanged and drop the calculations.
    flag->setChecked(report.regularization.flag != 0);
    flag->setVisible(report.HasPoreDistribution() && !report.IsDualModel());
    smoothingForm->addRow(flag);
    connect(flag, &QCheckBox::toggled, this, [this](bool on) {
        m_report.regularization.flag = on ? 1 : 0;
        ModelSpecChanged();
    });
    FillValueChoices();
    connect(m_smoothing, &QComboBox::activated, this, [this](int i) { OnValueChosen(i); });
    connect(m_user, &QLineEdit::editingFinished, this, [this] { OnUserValueChanged(); });
    layout->addWidget(smoothingBox);

    auto* pagesBox = new QGroupBox(DftQ(kTxtPages), this);
    auto* pagesLayout = new QGridLayout(pagesBox);
    m_pages = new QListWidget(pagesBox);
    add(kPages, m_pages);
    auto* edit = new QPushButton(DftQ(kTxtEditPage), pagesBox);
    add(kEditPage, edit);
    auto* pressures = new QPushButton(DftQ(kTxtPressures), pagesBox);
    // OnSubReportSelected uses the edit button without a null check, so that button has to be
    // registered before the page list is filled below.
    add(kPressures, pressures);
    pagesLayout->addWidget(m_pages, 0, 0, 3, 1);
    pagesLayout->addWidget(edit, 0, 1);
    pagesLayout->addWidget(pressures, 1, 1);
    connect(pressures, &QPushButton::clicked, this, [this] { OnEditPressures(); });
    connect(m_pages, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { OnSubReportChecked(m_pages->row(item)); });
    connect(m_pages, &QListWidget::currentRowChanged, this, [this](int) { OnSubReportSelected(); });
    connect(m_pages, &QListWidget::itemDoubleClicked, this, [this] { OnEditSubReport(); });
    connect(edit, &QPushButton::clicked, this, [this] { OnEditSubReport(); });
    layout->addWidget(pagesBox, 1);
    FillSubReportList();

    if (!m_embedded) {
        auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(box);
    }
    // A user restricted to looking sees the options but changes none.
    if (UiSettings().restrictUser)
        for (const auto& [id, w] : m_controls) w->setEnabled(false);
    if (!m_embedded) resize(560, 640);
}

CDFTReportEditor::~CDFTReportEditor() = default;

// Every stored calculation depends on the model, so all are dropped before the change is
// announced; a listener that recalculates then starts from a clean state. The same route serves
// the second sample, the smoothing flag and the pressure range.
int CDFTReportEditor::ModelSpecChanged() {
    m_report.ClearCalcs();
    Changed();
    OnModelSpecChanged();
    return 1;
}

int CDFTReportEditor::RegularizationChanged() {
    // Only the analyst's own value changed: the fixed values' calculations still hold.
    m_report.DropLastSmoothingCalc();
    Changed();
    OnRegularizationChanged();
    return 1;
}

// Picking another of the listed values selects a different result and invalidates none, so no
// calculation is dropped. The return value 0 sets this apart from the two changes above, which
// return 1.
int CDFTReportEditor::SmoothingChoiceChanged() {
    Changed();
    OnSmoothingChoiceChanged();
    return 0;
}

// Selects a smoothing value from code. Setting the combo index does not fire activated, so the
// choice is stored here by hand, and OnSmoothingChoiceChanged is not called. An index outside 0 to
// kCount - 1 is ignored.
void CDFTReportEditor::SelectIndex(int index) {
    if (index < 0 || index >= static_cast<int>(CDFTRegularization::kCount)) return;
    m_report.regularization.chosen = static_cast<uint16_t>(index);
    m_smoothing->setCurrentIndex(index);
    m_user->setEnabled(index == CDFTRegularization::kUserIndex);
    Changed();
}

// Position 1 puts the filter directly below the description row and above the model group.
void CDFTReportEditor::AddRangeFilter(QWidget* filter) {
    if (auto* column = qobject_cast<QVBoxLayout*>(layout())) column->insertWidget(1, filter);
}

// Returns null for an id that was not registered, which happens for the second sample's controls
// in a report that is not of the dual model kind.
QWidget* CDFTReportEditor::Control(int id) const {
    for (const auto& [cid, w] : m_controls)
        if (cid == id) return w;
    return nullptr;
}

void CDFTReportEditor::Changed() {
    m_modified = true;
}

// Rebuilds the page list with one row for each sub-report. A missing sub-report still gets a blank
// row, because row numbers are used directly as sub-report indexes elsewhere.
void CDFTReportEditor::FillSubReportList() {
    // Setting flags and check states fires itemChanged, and without this guard OnSubReportChecked
    // would take the filling for user edits.
    m_filling = true;
    // The row is read before clear discards it. It is -1 for an empty list, which becomes 0, and
    // it is capped again below: if row 4 was selected and three pages remain, row 2 is selected.
    const int selected = std::max(0, m_pages->currentRow());
    m_pages->clear();
    for (size_t i = 0; i < m_report.subReports.GetCount(); ++i) {
        const CBaseReport* s = m_report.subReports.GetAt(i);
        auto* item = new QListWidgetItem(s ? s->GetTitle().ToQString() : QString(), m_pages);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(s && s->selected ? Qt::Checked : Qt::Unchecked);
    }
    if (m_pages->count() > 0) m_pages->setCurrentRow(std::min(selected, m_pages->count() - 1));
    m_filling = false;
    OnSubReportSelected();
}

// Stores a tick in the matching sub-report. It returns early while the list is being filled and
// for an item that is no longer in the list, whose row is -1.
void CDFTReportEditor::OnSubReportChecked(int row) {
    if (m_filling || row < 0) return;
    CBaseReport* s = m_report.subReports.GetAt(static_cast<size_t>(row));
    if (!s) return;
    s->selected = m_pages->item(row)->checkState() == Qt::Checked ? 1 : 0;
    Changed();
}

// With no row selected the pointer is null, both casts give null, and the edit button is disabled.
void CDFTReportEditor::OnSubReportSelected() {
    const int row = m_pages->currentRow();
    const CDFTSubReport* s = row >= 0 ? m_report.GetSubReport(static_cast<size_t>(row)) : nullptr;
    // Only the pore result table and the result graphs have options of their own.
    const bool own = dynamic_cast<const CDFTPoreResultTable*>(s) != nullptr ||
                     dynamic_cast<const CDFTResultGraph*>(s) != nullptr;
    Control(kEditPage)->setEnabled(own);
}

// A double click arrives here whatever the state of the edit button, so the kind of page is tested
// again. A page without options of its own matches neither cast and nothing happens.
void CDFTReportEditor::OnEditSubReport() {
    const int row = m_pages->currentRow();
    CDFTSubReport* s = row >= 0 ? m_report.GetSubReport(static_cast<size_t>(row)) : nullptr;
    bool changed = false;
    if (auto* table = dynamic_cast<CDFTPoreResultTable*>(s))
        changed = EditPoreColumns(this, *table);
    else if (auto* graph = dynamic_cast<CDFTResultGraph*>(s))
        changed = EditResultGraph(this, *graph);
    if (changed) Changed();
}

// Fills the combo and the user field from the report. Item positions equal indexes into the value
// array, which OnValueChosen relies on.
void CDFTReportEditor::FillValueChoices() {
    m_smoothing->clear();
    const CDFTRegularization& r = m_report.regularization;
    for (size_t i = 0; i < CDFTRegularization::kCount; ++i) {
        QString text = CDFTRegularization::EditText(r.values[i]).ToQString();
        if (i == CDFTRegularization::kUserIndex) text += QStringLiteral(" (user)");
        m_smoothing->addItem(text);
    }
    // A stored choice beyond the array shows the first value but is not corrected in the report.
    m_smoothing->setCurrentIndex(r.chosen < CDFTRegularization::kCount ? r.chosen : 0);
    m_user->setText(
        CDFTRegularization::EditText(r.values[CDFTRegularization::kUserIndex]).ToQString());
    m_user->setEnabled(r.chosen == CDFTRegularization::kUserIndex);
}

// Choosing the value that is already selected is no change, so it leaves the modified flag alone
// and notifies no one.
void CDFTReportEditor::OnValueChosen(int index) {
    if (index < 0 || index >= static_cast<int>(CDFTRegularization::kCount) ||
        index == m_report.regularization.chosen)
        return;
    m_report.regularization.chosen = static_cast<uint16_t>(index);
    m_user->setEnabled(index == CDFTRegularization::kUserIndex);
    SmoothingChoiceChanged();
}

void CDFTReportEditor::OnUserValueChanged() {
    double v = 0;
    const TFormatter<double>& format = CDFTRegularization::DRegParam::Formatter();
    // Smoothing values lie between 0 and 10; anything else is refused as typed.
    if (!format.ParseText(CStr::FromQString(m_user->text().trimmed()), nullptr, v) ||
        !std::isfinite(v) || !format.IsInRange(v)) {
        // A refused entry is replaced by the stored value, so the field does not go on showing a
        // number that the report does not use.
        m_user->setText(CDFTRegularization::EditText(
                            m_report.regularization.values[CDFTRegularization::kUserIndex])
                            .ToQString());
        return;
    }
    m_report.regularization.values[CDFTRegularization::kUserIndex] = v;
    // The combo lists the user value as well, so its text must be rebuilt. This also rewrites the
    // field in the standard number format.
    FillValueChoices();
    RegularizationChanged();
}

// Stores the path, tries to open the sample behind it and brings the controls into line. The path
// is kept even if the file is missing or does not open; the form then shows the text for no second
// sample. An empty path removes the sample.
void CDFTReportEditor::SetSecondSample(const std::string& path) {
    m_report.dualSamplePath = CStr::FromUtf8(path);
    // The earlier sample is released first, so it is closed before the new file is opened, which
    // may be the same one.
    m_secondSample.reset();
    if (!path.empty()) {
        CFileSpec file(CStr::FromUtf8(path));
        // A relative path is taken from the analysed sample's own file. OnOpenSecondSample follows
        // the same rule, and the two must agree or they would reach different files.
        if (!file.IsFullPath() && m_sample) file.ResolveRelative(m_sample->GetFileSpec());
        // The analysed sample's hub is preferred, then that of the user interface, then the
        // program's file manager. If none exists the file is not opened.
        Hub* hub = m_sample ? m_sample->GetHub() : nullptr;
        if (!hub) hub = UiHub();
        if (!hub) hub = GetProgramFileManager();
        if (hub && file.FileExists()) {
            auto sample = std::make_unique<CGasAdsSample>(hub, file, kAccessEditShared);
            if (sample->IsOpen()) m_secondSample = std::move(sample);
        }
    }
    // The reference model is filtered by the second sample's gas and temperature, not by those of
    // the analysed sample. Without an open sample the earlier filter stays.
    if (m_secondModel && m_secondSample) DftOfferModelsFor(*m_secondModel, *m_secondSample);
    if (m_second)
        m_second->setText(m_secondSample ? DftDescriptionOf(*m_secondSample)
                                         : DftQ(kTxtNoSecondSample));
    EnableSecondModel(m_secondSample != nullptr);
    // Results depend on the reference sample, so they are dropped even when the new path could not
    // be opened.
    ModelSpecChanged();
}

// The browse button is left out of this list on purpose: it is the way to choose a sample when
// there is none.
void CDFTReportEditor::EnableSecondModel(bool enabled) {
    if (!m_secondModel) return;
    for (int id :
         {kSecondModel, kSecondClear, kSecondOpen, kSecondGeometryLabel, kSecondModelLabel})
        if (QWidget* w = Control(id)) w->setEnabled(enabled);
}

// Returns false when no path is stored, the file does not exist, no opener has been set or the
// opener itself reports failure.
bool CDFTReportEditor::OnOpenSecondSample() {
    if (m_report.dualSamplePath.IsEmpty()) return false;
    CFileSpec file(m_report.dualSamplePath);
    if (!file.IsFullPath() && m_sample) file.ResolveRelative(m_sample->GetFileSpec());
    if (!file.FileExists()) return false;
    // The main window brings forward the window the file is open in, or opens one.
    const SampleWindowOpener& opener = DftSampleWindowOpener();
    return opener && opener(file.GetFullPath().ToQString());
}

void CDFTReportEditor::OnEditPressures() {
    zEvent event{};
    event.value = 1;
    // Two conditions must hold: the call has to succeed and the event has to come back with param
    // 1. Otherwise the calculations are kept.
    if (m_report.EditOwnPressures(&event, nullptr, nullptr, this) && event.param == 1) {
        // Results fitted over the old range no longer hold.
        ModelSpecChanged();
    }
}

// The edits are already in the report, so accepting just discards the snapshot. An embedded form
// took none and must not pop one, and closing is up to its host.
void CDFTReportEditor::accept() {
    if (m_embedded) return;
    m_report.PopSnapshot();
    QDialog::accept();
}

void CDFTReportEditor::reject() {
    // Escape in a form inside another window closes nothing.
    if (m_embedded) return;
    // Restoring must come before popping, since popping gives up the copy that is being restored.
    m_report.RestoreSnapshot();
    m_report.PopSnapshot();
    m_modified = false;
    QDialog::reject();
}

// Lets the user assign a column to each of the six places of the pore table. The table is written
// after OK alone, and true means that OK was pressed, even if every choice stayed the same.
bool EditPoreColumns(QWidget* parent, CDFTPoreResultTable& table) {
    QDialog dialog(parent);
    dialog.setWindowTitle(DftQ(kTxtColumnsTitle));
    auto* form = new QFormLayout(&dialog);
    const std::vector<CStr> names = CPoreColumns::GetColumnNames();
    std::vector<QComboBox*> combos;
    for (int i = 0; i < 6; ++i) {
        auto* c = new QComboBox(&dialog);
        // The six boxes are named column2610 to column2615, so that each can be found by its
        // number.
        c->setObjectName(QStringLiteral("column%1").arg(2610 + i));
        for (const CStr& n : names) c->addItem(n.ToQString());
        // The combo index is the column number itself, so the names must be listed in that order.
        // A stored number above kLastColumn is shown as kLastColumn, and OK then stores that
        // value.
        c->setCurrentIndex(std::min<int>(table.columns.GetColumn(i), CPoreColumns::kLastColumn));
        form->addRow(QString::number(i + 1), c);
        combos.push_back(c);
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(box);
    if (dialog.exec() != QDialog::Accepted) return false;
    for (int i = 0; i < 6; ++i)
        table.columns.SetColumn(i, combos[static_cast<size_t>(i)]->currentIndex());
    return true;
}

namespace {

constexpr unsigned kTxtAxisX = 3596;
constexpr unsigned kTxtAxisY = 3677;
constexpr unsigned kTxtAxisAutomatic = 3680;
constexpr unsigned kTxtAxisMinimum = 3681;
constexpr unsigned kTxtAxisMaximum = 3682;

// The fields of one axis range on a result graph's form: the automatic box at F, the limits at
// F+2 and F+3 labelled by F+1 and F+4, shown in the display unit of the axis's values and kept in
// their base unit.
class CDFTAxisRangeEdit {
public:
    // Keeps references to the range and the format, so both must outlive the form. With a first id
    // of 110, the automatic box becomes ctl110, the minimum's label and field ctl111 and ctl112,
    // the maximum's field ctl113 and its label ctl114.
    CDFTAxisRangeEdit(QDialog& dialog, QFormLayout& form, int firstId, unsigned name,
                      CDFTAxisRange& range, const TFormatter<double>& format)
        : m_range(range), m_format(format) {
        auto* group = new QGroupBox(DftQ(name), &dialog);
        auto* grid = new QGridLayout(group);
        m_automatic = new QCheckBox(DftQ(kTxtAxisAutomatic), group);
        m_automatic->setObjectName(QStringLiteral("ctl%1").arg(firstId));
        m_automatic->setChecked(range.automatic != 0);
        grid->addWidget(m_automatic, 0, 0, 1, 3);
        const unsigned labels[] = {kTxtAxisMinimum, kTxtAxisMaximum};
        const double values[] = {range.minimum, range.maximum};
        for (int i = 0; i < 2; ++i) {
            auto* label = new QLabel(DftQ(labels[i]), group);
            label->setObjectName(QStringLiteral("ctl%1").arg(firstId + (i == 0 ? 1 : 4)));
            grid->addWidget(label, i + 1, 0);
            // The shown text is remembered in trimmed form, because Check compares it with the
            // trimmed field text to tell whether the user typed anything.
            m_shown[i] = format.FormatEditText(values[i]).ToQString().trimmed();
            m_limits[i] = new QLineEdit(m_shown[i], group);
            m_limits[i]->setObjectName(QStringLiteral("ctl%1").arg(firstId + 2 + i));
            grid->addWidget(m_limits[i], i + 1, 1);
            grid->addWidget(new QLabel(format.GetUnitsText().ToQString(), group), i + 1, 2);
        }
        // Fixed limits are typed only while the axis does not scale itself.
        auto enable = [this] {
            // The handler captures this object, so the object must stay in place for as long as
            // the dialog can send the signal.
            for (QLineEdit* e : m_limits) e->setEnabled(!m_automatic->isChecked());
        };
        QObject::connect(m_automatic, &QCheckBox::toggled, group, enable);
        // Called once by hand, as the box was set before the signal was connected and the fields
        // would otherwise start out enabled on an automatic axis.
        enable();
        form.addRow(group);
    }
    // Reads the fields; a limit that is no number, lies outside the values' range or does not
    // keep the minimum below the maximum is marked and nothing is taken.
    bool Check(double& minimum, double& maximum) {
        bool ok[2] = {true, true};
        // Starting from the stored limits lets an untouched one take part in the order test with
        // its exact value.
        double v[2] = {m_range.minimum, m_range.maximum};
        for (int i = 0; i < 2; ++i) {
            const QString text = m_limits[i]->text().trimmed();
            // A limit left as it was shown keeps its stored value, unrounded.
            if (text == m_shown[i]) continue;
            ok[i] = m_format.ParseText(CStr::FromQString(text), nullptr, v[i]) &&
                    m_format.IsInRange(v[i]);
        }
        const bool fixed = !m_automatic->isChecked();
        // With an untouched minimum of 10 and a typed maximum of 5, both numbers are valid but 10
        // < 5 fails, so both fields are marked. Equal limits fail too. An automatic axis is not
        // tested for order.
        if (fixed && ok[0] && ok[1] && !(v[0] < v[1])) ok[0] = ok[1] = false;
        // Clearing the style of good fields removes marks left by an earlier attempt.
        for (int i = 0; i < 2; ++i)
            m_limits[i]->setStyleSheet(
                fixed && !ok[i] ? QStringLiteral("background-color: #ffc0c0;") : QString());
        // Limits of an automatic axis are kept as stored unless they were typed well.
        minimum = ok[0] ? v[0] : m_range.minimum;
        maximum = ok[1] ? v[1] : m_range.maximum;
        // An automatic axis passes whatever its fields hold, because a bad entry has already been
        // replaced by the stored limit.
        return !fixed || (ok[0] && ok[1]);
    }
    // Meant to be called after Check has returned true, with the limits which that call delivered.
    void Take(double minimum, double maximum) {
        m_range.automatic = m_automatic->isChecked() ? 1 : 0;
        m_range.minimum = minimum;
        m_range.maximum = maximum;
    }

private:
    CDFTAxisRange& m_range;
    const TFormatter<double>& m_format;
    QCheckBox* m_automatic = nullptr;
    QLineEdit* m_limits[2] = {};
    QString m_shown[2];
};

}  // namespace

// Edits a graph's plot type, second curve and both axis ranges. All of them are written after the
// dialog is accepted, so cancelling needs no undo.
bool EditResultGraph(QWidget* parent, CDFTResultGraph& graph) {
    QDialog dialog(parent);
    dialog.setWindowTitle(graph.GetTitle().ToQString());
    auto* form = new QFormLayout(&dialog);
    // Both buttons share the dialog as parent, which makes Qt treat them as one exclusive group.
    auto* lines = new QRadioButton(DftQ(kTxtPlotLines), &dialog);
    auto* bars = new QRadioButton(DftQ(kTxtPlotBars), &dialog);
    lines->setObjectName(QStringLiteral("ctl101"));
    bars->setObjectName(QStringLiteral("ctl102"));
    (graph.plotType == 1 ? bars : lines)->setChecked(true);
    form->addRow(lines);
    form->addRow(bars);
    auto* second = new QComboBox(&dialog);
    second->setObjectName(QStringLiteral("secondCurve"));
    // Each item carries the curve's type number as its data, because the list offers a selection
    // and an item's position says nothing about the type. When the stored curve is not offered, Qt
    // leaves the first item selected.
    for (uint16_t v : graph.GetSecondCurveChoices()) {
        second->addItem(CDFTResultGraph::GetTypeCaption(v, false, graph.GetModelKind()).ToQString(),
                        v);
        if (v == graph.secondCurve) second->setCurrentIndex(second->count() - 1);
    }
    form->addRow(DftQ(kTxtSecondCurve), second);
    // The x axis carries pore sizes as the pore dimension (energies for the surface-energy
    // model); the y axis the values of the graph's type; both as the graph draws them.
    CDFTAxisRangeEdit x(dialog, *form, 110, kTxtAxisX, graph.xAxis,
                        CDFTResultGraph::XValueType(graph.GetModelKind()));
    // The ids start at 120, clear of the x axis fields, which take 110 to 114.
    CDFTAxisRangeEdit y(dialog, *form, 120, kTxtAxisY, graph.yAxis,
                        CDFTResultGraph::YValueType(graph.GetGraphType(), graph.GetModelKind()));
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // Holds x minimum, x maximum, y minimum and y maximum, filled by the OK handler and read again
    // once the dialog has closed.
    double limits[4] = {};
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, [&] {
        // Both checks run before their results are combined, so bad fields on both axes are marked
        // in one go. The dialog stays open until both pass.
        const bool xOk = x.Check(limits[0], limits[1]);
        const bool yOk = y.Check(limits[2], limits[3]);
        if (xOk && yOk) dialog.accept();
    });
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(box);
    if (dialog.exec() != QDialog::Accepted) return false;
    graph.plotType = bars->isChecked() ? 1 : 0;
    // An empty list has index -1, and then the stored second curve is kept.
    if (second->currentIndex() >= 0)
        graph.secondCurve = static_cast<uint16_t>(second->currentData().toUInt());
    x.Take(limits[0], limits[1]);
    y.Take(limits[2], limits[3]);
    return true;
}

// Replaces any opener set earlier. Passing an empty one makes OnOpenSecondSample return false.
void SetSampleWindowOpener(SampleWindowOpener opener) {
    DftSampleWindowOpener() = std::move(opener);
}

// Must run before a report's options are opened through these registrations. An editor function
// returns false when the report is not of the class it expects, and does so before building
// anything.
void RegisterIsothermEditors() {
    RegisterIsothermEditorTemplates();
    RegisterDFTInteractiveEditors();
    RegisterIsothermInteractiveEditor();
    RegisterReportOptionsEditor(kCodeIsotherm, [](CReportTypeBase& type, CContainer& container) {
        auto* iso = dynamic_cast<CIsothermReportType*>(&type);
        if (!iso) return false;
        // The sample's hub and file, so that the form follows the sample's locks.
        const QString file =
            type.GetRootFile() ? type.GetFileSpec().GetFullPath().ToQString() : QString();
        // An empty file name goes together with a null hub, so a report type without a root file
        // gets neither.
        new IsothermEditor(static_cast<unsigned>(iso->GetEditorTemplateId()), &container, *iso,
                           file.isEmpty() ? nullptr : UiHub(), file);
        return true;
    });
    // One function serves all three DFT report kinds, since the editor itself adapts its form to
    // the report. It runs as a modal dialog over the active window, whereas the isotherm editor is
    // given the container to work in.
    auto open = [](CReportTypeBase& type, CContainer& container) {
        auto* report = dynamic_cast<CDFTReportType*>(&type);
        if (!report) return false;
        CDFTReportEditor editor(QApplication::activeWindow(), *report);
        // The container is marked as modified only if the user pressed OK and something was
        // edited. After a cancel the report has been restored, so there is nothing to save.
        if (editor.exec() == QDialog::Accepted && editor.IsModified()) container.SetModified(true);
        return true;
    };
    for (uint16_t code : {CDFTPoreSizeReportType::kCode, CDFTSurfaceEnergyReportType::kCode,
                          CDFTDualModelReportType::kCode})
        RegisterReportOptionsEditor(code, open);
}
