/*
 * Shows a sample's isotherm on a linear and a logarithmic graph and lets the user pick the
 * pressure of one of the summary report's single-point values on it. Changes come from the form, a
 * moved pick line, imported text, or the observed collected data. Where the points themselves may
 * change, Refill first rebuilds the first data set from its sample. Recalculate then has the
 * summary compute, places the pick line and redraws both graphs. The chosen pressure is kept in
 * the summary report, the axis choice in the isotherm report, and both are held by reference.
 */
#include "desktop/editors/isotherm/isotherm_interactive_editor.h"

#include <QResizeEvent>

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "desktop/conditions/analysis_cond_editor.h"
#include "desktop/core/base_units.h"
#include "desktop/core/formatted_value.h"
#include "desktop/core/log.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_options.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/isotherm/isotherm_graphs.h"
#include "desktop/reporttypes/isotherm/isotherm_report.h"
#include "desktop/reporttypes/surface_area/sa_values.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "desktop/sample/coll_press_table.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/editors/coll_freespace_editor.h"
#include "desktop/sample/editors/coll_po_t_editor.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/ui/container.h"
#include "platform/desktop/dialog_template.h"

namespace {

// Resource ids of texts, several of which serve twice. The pressure and single-point captions
// label a radio button and also a row of the results, and the open-file text is both the button's
// caption and the title of its dialog, so a changed id shows in both places.
enum EIsothermInteractiveText : unsigned {
    kTxtOpenFile = 1613,
    kTxtPoAndTemperature = 6803,
    kTxtRelativePressure = 6351,
    kTxtAbsolutePressure = 6352,
    kTxtSampleMass = 6872,
    kTxtAdsTotalVolume = 6050,
    kTxtDesTotalVolume = 6051,
    kTxtSurfaceArea = 6151,
    kTxtTemperatureBelowZero = 39102,
    kTxtSmoothingFailed = 39103,
    kTxtNoRelativePressures = 39104,
    kTxtPaste = 39105,
};

// Why the collected data gave no report data.
unsigned FillResultText(int result) {
    // Called only for a nonzero fill result. A code without a case of its own falls to the text
    // about missing relative pressures.
    switch (result) {
        case kRecalcTemperatureBelowZero:
            return kTxtTemperatureBelowZero;
        case kRecalcSmoothingFailed:
            return kTxtSmoothingFailed;
        default:
            return kTxtNoRelativePressures;
    }
}

QString IsoText(unsigned id) {
    return CStr::CStrFromResource(id).ToQString();
}

// Object name by which a control can be found among the form's children: the sample mass field,
// 241, becomes "ctl241".
QString ControlName(unsigned id) {
    return QStringLiteral("ctl%1").arg(id);
}

}  // namespace

// The data sets are moved into the base class, so the body reads them through DataSets() and no
// longer through the parameter. The collected data, the sample information and the data sets may
// each be null, and the parts that need them are then left out or disabled. Both report types are
// references and must outlive the editor.
CIsothermInteractiveEditor::CIsothermInteractiveEditor(
    QWidget* parent, CIsothermReportType& isotherm, CSummaryReportType& summary,
    CGasAdsCollectedData* collected, std::shared_ptr<GADList> dataSets, CGasAdsSmpInfo* sampleInfo)
    : CInteractiveReport(parent, isotherm, isotherm, std::move(dataSets), QSize(1000, 650)),
      m_isotherm(isotherm),
      m_summary(summary),
      m_collected(collected),
      m_sampleInfo(sampleInfo) {
    // A first point at relative pressure 0.01 gives a default of about 0.00637. With no data set
    // or no points it stays 0, which Recalculate treats as not set.
    if (const GAD* first = DataSets() ? DataSets()->GetAt(0) : nullptr)
        if (!first->m_points.empty())
            m_defaultPressure =
                first->m_points.front().ValueAt(GAD::kRelative) * kDefaultPressureFactor;
    BuildControls();
    if (DataSets()) m_summary.DoPlotReport(*DataSets(), m_summary.GetDataSetCount(*DataSets()));
    for (int position : {kLinear, kLogarithmic}) {
        const bool linear = position == kLinear;
        auto graph = MakeGraph(linear);
        auto* window = new CReportGraphPointWin(graph->GetName(), this, 0);
        window->setObjectName(linear ? QStringLiteral("linear") : QStringLiteral("logarithmic"));
        window->AttachItem(graph.get());
        window->AddContext(this);
        window->OnUpdate(kHintFullRefresh);
        (linear ? m_linearGraph : m_logGraph) = graph;
        (linear ? m_linearWindow : m_logWindow) = window;
    }
    CreateDefaultResultsPage(kResults, 0.4);
    // The table of single-point lines is placed after the results' table, so the results page has
    // to exist before it. Without a results builder m_lines stays null, and FillResults checks for
    // that.
    if (COptionTableBuilder* results = ResultsBuilder()) {
        CReportDataItemBase* last = results->GetTable();
        m_lines = std::make_unique<COptionTableBuilder>(COptionTableBuilder::ConstructAfter(
            FindSectionByName(CStr::CStrFromResource(kTextResults)), last, CStr(), 0, 450,
            Model()));
        m_lines->SetLabelShare(0.6);
        m_lines->HideTitle();
    }
    // Observing starts once the windows and tables exist, because a notification runs Refill and
    // Recalculate at once. The destructor removes the observer again.
    if (m_collected) m_collected->AddObserver(this);
    SetModified(true);
    // The fill comes before the calculation, here as in every other place that calls both:
    // Recalculate works on the points and the result code that Refill leaves behind.
    Refill();
    Recalculate();
    // Import and paste are offered for an entered sample only. For any other state the two buttons
    // exist but stay hidden.
    const bool entered = SampleState() == kStateEntered;
    m_importButton->setVisible(entered);
    m_pasteButton->setVisible(entered);
    // Points entered by hand were measured with no free space: only the types that need no
    // measurement are offered.
    if (entered && m_freeSpace) m_freeSpace->EnableTypesForIsothermEditor();
    resize(1000, 650);
}

// Gives a graph without curves when there are no data sets, so a window has something to attach in
// either case. Recalculate later refreshes this same object in place; a new one is made only when
// the data sets themselves change.
std::shared_ptr<CReportGraphData> CIsothermInteractiveEditor::MakeGraph(bool linear) {
    auto graph = std::make_shared<CReportGraphData>();
    MarkGraphInteractive(*graph);
    if (DataSets())
        isograph::BuildIsothermEditorGraph(m_isotherm, Model(), *graph, *DataSets(),
                                           m_isotherm.interactivePlotType, linear);
    graph->ResetAxisRanges();
    return graph;
}

void CIsothermInteractiveEditor::OnDataSetsChanged() {
    // A curve pair per data set: the graphs are made again over the sets there are now.
    for (int position : {kLinear, kLogarithmic}) {
        const bool linear = position == kLinear;
        CReportGraphPointWin* window = PointWindow(position);
        if (!window) continue;
        auto graph = MakeGraph(linear);
        // The window lets go of the old graph before it takes the new one. The assignment below
        // then drops the editor's reference to the old graph, when the window no longer points at
        // it.
        window->AttachItem(nullptr);
        window->AttachItem(graph.get());
        (linear ? m_linearGraph : m_logGraph) = graph;
        window->OnUpdate(kHintFullRefresh);
    }
    // A resize event with old and new size alike runs the resize handling again although the size
    // has not changed, so that the new contents are laid out.
    QResizeEvent again(size(), size());
    resizeEvent(&again);
}

// Qt would delete the child windows in the base class destructor, which runs after the members,
// and with them the shared graphs, are gone. Deleting the windows here keeps the graphs alive
// until nothing draws them. A QPointer is null if its window was destroyed earlier, and deleting
// null does nothing.
CIsothermInteractiveEditor::~CIsothermInteractiveEditor() {
    // The form watches the collected data and the sample's file: it goes first.
    m_freeSpace.reset();
    if (m_collected) m_collected->RemoveObserver(this);
    // The windows go before the graphs they draw.
    delete m_linearWindow.data();
    delete m_logWindow.data();
}

// The state of the first data set's sample, which stands for the whole editor; 0 when there is no
// data set or no sample.
uint16_t CIsothermInteractiveEditor::SampleState() const {
    const GAD* first = DataSets() ? DataSets()->GetAt(0) : nullptr;
    const CGasAdsSample* sample = first ? first->GetSample() : nullptr;
    return sample ? sample->GetSampleState() : 0;
}

void CIsothermInteractiveEditor::BuildControls() {
    m_controls = new QWidget(this);
    m_controls->setObjectName(QStringLiteral("form"));
    // The free space's form on the left, the editor's own controls on the right.
    auto* columns = new QHBoxLayout(m_controls);
    columns->setContentsMargins(0, 0, 0, 0);
    BuildFreeSpaceForm(*columns);
    auto* layout = new QVBoxLayout;
    columns->addLayout(layout, 1);
    // The index becomes the button's id in its group, and idClicked hands that id back. The ids
    // therefore carry meaning: in the axis group they are the values of interactivePlotType, in
    // the other group the values of m_singlePoint.
    auto radio = [&](QButtonGroup* group, unsigned id, int index, const QString& text) {
        auto* b = new QRadioButton(text, m_controls);
        b->setObjectName(ControlName(id));
        group->addButton(b, index);
        layout->addWidget(b);
        return b;
    };
    m_axisGroup = new QButtonGroup(m_controls);
    radio(m_axisGroup, kCtlRelative, 0, IsoText(kTxtRelativePressure));
    radio(m_axisGroup, kCtlAbsolute, 1, IsoText(kTxtAbsolutePressure));
    m_axisGroup->button(m_isotherm.interactivePlotType == 1 ? 1 : 0)->setChecked(true);
    // idClicked answers to clicks and not to setChecked, so checking a button from code, as
    // UpdateControls does inside Recalculate, does not start another calculation. A click on the
    // button already checked does arrive here, and the comparison drops it.
    QObject::connect(m_axisGroup, &QButtonGroup::idClicked, m_controls, [this](int id) {
        if (m_isotherm.interactivePlotType == id) return;
        m_isotherm.interactivePlotType = static_cast<uint16_t>(id);
        SetModified(true);
        Recalculate();
    });
    m_pointGroup = new QButtonGroup(m_controls);
    // The order is fixed by the summary report: the index is compared with its kAdsVolume and
    // kDesVolume and is passed to SetSinglePointPressure as the type. Control ids follow the same
    // index, so index 2 is control 12204.
    radio(m_pointGroup, kCtlFirstSinglePoint, 0, IsoText(kTxtAdsTotalVolume));
    radio(m_pointGroup, kCtlFirstSinglePoint + 1, 1, IsoText(kTxtDesTotalVolume));
    radio(m_pointGroup, kCtlFirstSinglePoint + 2, 2, IsoText(kTxtSurfaceArea));
    m_pointGroup->button(0)->setChecked(true);
    QObject::connect(m_pointGroup, &QButtonGroup::idClicked, m_controls,
                     [this](int id) { SetSinglePointIndex(id); });

    auto button = [&](unsigned id, const QString& text) {
        auto* b = new QPushButton(text, m_controls);
        b->setObjectName(ControlName(id));
        layout->addWidget(b);
        return b;
    };
    m_poButton = button(kCtlPoAndTemperature, QString());
    UpdatePoAndTemperatureCaption();
    // The Po and temperature form opens in the sample's window: enabled once the editor is shown
    // in one.
    m_poButton->setEnabled(false);
    QObject::connect(m_poButton, &QPushButton::clicked, m_controls,
                     [this] { OpenPoAndTemperature(); });
    m_importButton = button(kCtlImport, IsoText(kTxtOpenFile));
    QObject::connect(m_importButton, &QPushButton::clicked, m_controls, [this] {
        const QString file = QFileDialog::getOpenFileName(this, IsoText(kTxtOpenFile), QString(),
                                                          QStringLiteral("(*.TXT *.txt)"), nullptr,
                                                          QFileDialog::DontUseNativeDialog);
        // A cancelled dialog returns an empty name and changes nothing. The file is opened without
        // text mode, so its line ends also reach the reader unaltered.
        QFile f(file);
        if (file.isEmpty() || !f.open(QIODevice::ReadOnly)) return;
        // The bytes as they are: older files are Windows-1252, newer ones UTF-8, and the reader
        // knows the header's "cm³/g" in both; decoding one as the other would lose it.
        if (ImportText(f.readAll().toStdString(), CStr::FromQString(file))) AfterImport();
    });
    m_pasteButton = button(kCtlPaste, IsoText(kTxtPaste));
    QObject::connect(m_pasteButton, &QPushButton::clicked, m_controls, [this] {
        const QString text = QApplication::clipboard()->text();
        if (!text.isEmpty() && ImportText(text.toUtf8().toStdString(), CStr())) AfterImport();
    });

    auto* label = new QLabel(IsoText(kTxtSampleMass), m_controls);
    layout->addWidget(label);
    m_massEdit = new QLineEdit(m_controls);
    m_massEdit->setObjectName(ControlName(kCtlSampleMass));
    layout->addWidget(m_massEdit);
    if (m_sampleInfo)
        m_massEdit->setText(
            DSampleMass::Formatter().FormatEditText(m_sampleInfo->Mass.SampleMass).ToQString());
    m_massEdit->setEnabled(m_sampleInfo != nullptr);
    // Every change is applied as it is typed.
    QObject::connect(m_massEdit, &QLineEdit::textEdited, m_controls, [this](const QString& text) {
        // Text that is not a number, such as an emptied field, leaves the sample's mass as it was.
        // A number is taken in display units and converted to the unit the sample stores before it
        // is applied.
        bool ok = false;
        const double display = text.toDouble(&ok);
        if (ok) SetSampleMass(DSampleMass::Formatter().FromDisplayUnits(display));
    });
    layout->addStretch(1);
}

// Leaves m_freeSpace null, and the left column out, when there is no collected data, no dialog
// template for its options, or no window from the form. Users of m_freeSpace have to allow for
// that.
void CIsothermInteractiveEditor::BuildFreeSpaceForm(QHBoxLayout& columns) {
    if (!m_collected || !FindDialogTemplate(CollFreespaceTemplateId(m_collected->GetPartOptions())))
        return;
    const GAD* first = DataSets() ? DataSets()->GetAt(0) : nullptr;
    CGasAdsSample* sample = first ? first->GetSample() : nullptr;
    Hub* hub = sample ? sample->GetHub() : nullptr;
    const QString path = sample ? sample->GetFileSpec().GetFullPath().ToQString() : QString();
    m_freeSpace = std::make_unique<CGasCollFreespaceEditor>(nullptr, *m_collected, hub, path);
    QWidget* form = m_freeSpace->GetWnd();
    if (!form) {
        m_freeSpace.reset();
        return;
    }
    form->setParent(m_controls);
    form->setObjectName(QStringLiteral("freeSpace"));
    // Keeps the layout from squeezing the form below the size it asks for when the editor gets
    // small.
    form->setMinimumSize(form->sizeHint());
    columns.addWidget(form, 0, Qt::AlignTop);
    form->show();
    // An edit marks the editor (and the sample's window) modified as it is typed; a change
    // stored into the free space computes the isotherm anew.
    m_freeSpace->onModified = [this] { SetModified(true); };
    m_freeSpace->onChanged = [this] {
        SetModified(true);
        Refill();
        Recalculate();
    };
}

// The single-point values belong to relative pressures, so their buttons are disabled on the
// absolute axis. The chosen index is kept and is still checked when the relative axis returns.
void CIsothermInteractiveEditor::UpdateControls() {
    const bool relative = m_isotherm.interactivePlotType != 1;
    for (QAbstractButton* b : m_pointGroup->buttons()) b->setEnabled(relative);
    if (QAbstractButton* b = m_pointGroup->button(m_singlePoint)) b->setChecked(true);
}

CReportGraphPointWin* CIsothermInteractiveEditor::PointWindow(int position) const {
    if (position == kLinear) return m_linearWindow;
    if (position == kLogarithmic) return m_logWindow;
    return nullptr;
}

// An index outside 0 to 2 is ignored. Choosing another value changes only what is shown, not the
// reports, so the editor is not marked modified.
void CIsothermInteractiveEditor::SetSinglePointIndex(int index) {
    if (index < 0 || index > 2) return;
    m_singlePoint = index;
    Recalculate();
}

// Only the first data set is filled again; further sets keep their points. Without a sample
// nothing is filled and the previous result code stands.
void CIsothermInteractiveEditor::Refill() {
    GAD* first = DataSets() ? DataSets()->GetAt(0) : nullptr;
    if (first && first->GetSample()) m_fillResult = first->Fill();
}

void CIsothermInteractiveEditor::Recalculate() {
    // During a running analysis the pressure table can grow ahead of the data set. With 12 rows
    // against 10 points the set is filled again; with 12 against 12 the fill is skipped.
    const GAD* first = DataSets() ? DataSets()->GetAt(0) : nullptr;
    // Points measured since the data sets were made.
    if (first && m_collected && SampleState() == kStateRunning &&
        m_collected->GetPressureTable().GetRowCount() > first->m_points.size())
        Refill();
    if (DataSets()) {
        // The summary calculates before anything else is drawn: UsedPressure below and FillResults
        // read the values, pressures and valid flags it leaves. Run later, the pick line and the
        // results would show the previous calculation.
        m_summary.DoPlotReport(*DataSets(), m_summary.GetDataSetCount(*DataSets()));
        if (first) {
            m_summary.CalcTotalPoreVolumes(*DataSets());
            m_summary.CalcSinglePointSurfaceArea(*first);
        }
    }
    CInteractiveReport::Recalculate();
    const bool relative = m_isotherm.interactivePlotType != 1;
    // The pick line stands where the results are: at the pressure the summary's calculation
    // used (a total pore volume asked at 0.95 of an isotherm that ends at 0.30 is the last
    // point's, and the line stands there, not at 0.95), else at the stored pressure; the default
    // pressure only when neither is set.
    double pick = UsedPressure();
    // The test is written as a negation so that a NaN falls through to the next choice just as 0
    // or a negative pressure does.
    if (!(pick > 0)) pick = StoredPressure();
    if (!(pick > 0)) pick = m_defaultPressure;
    for (CReportGraphPointWin* window : {m_linearWindow.data(), m_logWindow.data()}) {
        if (!window) continue;
        // The pick is a relative pressure and has no place on an absolute axis, so there the
        // windows get no pick line at all.
        window->SetPickCount(relative ? 1 : 0);
        if (relative) window->SetPick(0, pick, this);
    }
    if (DataSets())
        for (int position : {kLinear, kLogarithmic}) {
            const bool linear = position == kLinear;
            CReportGraphData* graph = (linear ? m_linearGraph : m_logGraph).get();
            CReportGraphPointWin* window = PointWindow(position);
            if (!graph || !window) continue;
            // The graphs are refreshed after the calculations and for the axis type now chosen, so
            // a switch between relative and absolute pressure needs no new graph objects.
            isograph::RefreshIsothermEditorGraph(m_isotherm, *graph, *DataSets(),
                                                 m_isotherm.interactivePlotType, linear);
            window->OnUpdate(kHintFullRefresh);
            window->update();
        }
    if (m_pointGroup) UpdateControls();
}

double CIsothermInteractiveEditor::StoredPressure() const {
    // The pressure the summary keeps, not the one its last calculation fell back on: a stored 0
    // is "none chosen".
    switch (m_singlePoint) {
        case CSummaryReportType::kAdsVolume:
            return m_summary.adsTotalPoreVolumePressure;
        case CSummaryReportType::kDesVolume:
            return m_summary.desTotalPoreVolumePressure;
        default:
            return m_summary.spSurfaceAreaPressure;
    }
}

// A surface area that could not be calculated counts as no pressure used, so Recalculate goes on
// to the stored pressure and then to the default.
double CIsothermInteractiveEditor::UsedPressure() const {
    switch (m_singlePoint) {
        case CSummaryReportType::kAdsVolume:
            return m_summary.adsPressureUsed;
        case CSummaryReportType::kDesVolume:
            return m_summary.desPressureUsed;
        default:
            return m_summary.spSurfaceAreaValid ? m_summary.spSurfaceAreaPressureUsed : 0;
    }
}

// The flag for the end of a move is not looked at: each reported position is handled alike. There
// is a single pick line, so any index but 0 is ignored.
void CIsothermInteractiveEditor::OnPointMoved(int index, bool, double value) {
    if (index != 0) return;
    const GAD* first = DataSets() ? DataSets()->GetAt(0) : nullptr;
    if (!first) return;
    const auto type = static_cast<uint16_t>(m_singlePoint);
    const double current = StoredPressure();
    // The pressure goes into the call as the place picked and comes back as that of the measured
    // point found. The quantity is needed for the call only. The surface area is looked up on the
    // adsorption branch, as the adsorption volume is.
    double resolved = value, quantity = 0;
    const int branch =
        m_singlePoint == CSummaryReportType::kDesVolume ? GAD::kDesorption : GAD::kAdsorption;
    if (!first->GetQuantityAtPressure(resolved, quantity, kCodeIsotherm, CPressureRange(0, 1, 1),
                                      branch, false))
        return;
    // The nearest measured point, or the default pressure when the pick lies nearer to it.
    const double taken = std::fabs(value - resolved) <= std::fabs(value - m_defaultPressure)
                             ? resolved
                             : m_defaultPressure;
    // With a default of 0.20 and the nearest point at 0.25, a pick at 0.21 is 0.01 from the
    // default and 0.04 from the point, so 0.20 is stored; a pick at 0.24 stores 0.25. On a tie the
    // measured point wins. An unchanged pressure does not mark the editor modified.
    if (taken != current) {
        m_summary.SetSinglePointPressure(type, taken);
        SetModified(true);
    }
    // Runs even when the pressure stayed the same, because the line has to go back from where it
    // was dropped to the pressure in use.
    Recalculate();
}

// The message and the extra lines of the last run are removed first, so an early return below
// leaves neither standing. On the absolute axis the title is emptied and no rows are added.
void CIsothermInteractiveEditor::FillResults(COptionTableBuilder& builder) {
    HideMessagePage(kResults);
    if (m_lines) m_lines->ClearRows();
    if (m_isotherm.interactivePlotType == 1) {
        builder.SetTitle(CStr());
        return;
    }
    // Any result but 0 means the fill failed, and a message takes the place of the values.
    if (m_fillResult != 0) {
        ShowMessagePage(CStr::CStrFromResource(FillResultText(m_fillResult)), CStr(), kResults);
        return;
    }
    builder.SetTitle(CStr::CStrFromResource(kTextResults));
    const CStr volumeUnit = DVolumeAds::Formatter().GetUnitsText();
    switch (m_singlePoint) {
        case CSummaryReportType::kAdsVolume:
            builder.AddValueRowRes(kTxtRelativePressure, 4, m_summary.adsPressureUsed);
            // The pressure row is written in any case, the value row only when the summary holds a
            // valid value. The other two cases follow the same rule.
            if (m_summary.adsTotalPoreVolumeValid)
                builder.AddValueRowRes(kTxtAdsTotalVolume, 4, m_summary.adsTotalPoreVolumeValue);
            break;
        case CSummaryReportType::kDesVolume:
            builder.AddValueRowRes(kTxtRelativePressure, 4, m_summary.desPressureUsed);
            if (m_summary.desTotalPoreVolumeValid)
                builder.AddValueRowRes(kTxtDesTotalVolume, 4, m_summary.desTotalPoreVolumeValue);
            break;
        default:
            builder.AddValueRowRes(kTxtRelativePressure, 4, m_summary.spSurfaceAreaPressureUsed);
            if (m_summary.spSurfaceAreaValid)
                builder.AddValueRowRes(kTxtSurfaceArea, 4, m_summary.spSurfaceAreaValue);
            break;
    }
    // Below the picked value, every single-point value of the summary at once.
    if (m_lines && DataSets()) {
        m_summary.AddSinglePointLines(*m_lines, *DataSets());
        m_lines->FitHeight();
    }
}

// The change was made in the collected data itself, so the editor follows it without marking
// itself modified.
void CIsothermInteractiveEditor::OnCollectedDataChanged(CGasAdsCollectedData&) {
    Refill();
    Recalculate();
}

void CIsothermInteractiveEditor::AfterImport() {
    SetModified(true);
    Refill();
    Recalculate();
}

// Reports success as soon as one point was read, and shows the reader's messages either way. The
// graphs are not touched here: the caller runs AfterImport when this returns true.
bool CIsothermInteractiveEditor::ImportText(const std::string& text, const CStr& name) {
    if (!m_collected) return false;
    CStr messages;
    const size_t read = m_collected->ImportIsothermText(text, name, &messages);
    if (!messages.IsEmpty()) CLogMessage().ShowWarning(messages);
    return read > 0;
}

// The mass is limited to the permitted range, so a number still being typed cannot store one
// outside it; the field keeps the text as typed. The mass has to be set before the sample
// information is told of the change, and the data set is filled after both.
void CIsothermInteractiveEditor::SetSampleMass(double grams) {
    if (!m_sampleInfo) return;
    m_sampleInfo->Mass.SampleMass = std::clamp(grams, kSampleMassMin, kSampleMassMax);
    m_sampleInfo->Mass.OnSampleMassChanged();
    SetModified(true);
    Refill();
    Recalculate();
}

void CIsothermInteractiveEditor::UpdatePoAndTemperatureCaption() {
    if (!m_poButton) return;
    const CStr unit = CBaseUnits::Instance().GetUnitsText(
        CUnitsTypeList::CUnitsTypeListOf(GasPo_T::Instance()), false);
    m_poButton->setText(
        CStr(LoadFormat(kTxtPoAndTemperature) % unit.ToQString().toStdWString()).ToQString());
}

// The caption contains the pressure unit, so it is built again when that unit changes. Other unit
// types leave it alone.
void CIsothermInteractiveEditor::OnUnitChanged(CUnitsType type, int16_t code) {
    CInteractiveReport::OnUnitChanged(type, code);
    if (type.IsSameType(GasPressureSym_T::Instance())) UpdatePoAndTemperatureCaption();
}

// The search begins at the parent and climbs through all ancestors, since the scroll area lies
// between the editor and the view. It ends with null when the editor has a window of its own.
CInteractiveReportView* CIsothermInteractiveEditor::HostView() const {
    // The view that hosts the editor holds it in a scroll area of its own window.
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (CInteractiveReportView* view = CInteractiveReportView::FromWindow(w)) return view;
    return nullptr;
}

CContainer* CIsothermInteractiveEditor::HostContainer() const {
    const CInteractiveReportView* view = HostView();
    return view ? view->GetContainer() : nullptr;
}

// The constructor cannot decide this, because the editor may not yet be placed in its host then.
// Each showing looks for the container again.
void CIsothermInteractiveEditor::showEvent(QShowEvent* event) {
    CInteractiveReport::showEvent(event);
    if (m_poButton) m_poButton->setEnabled(m_collected && HostContainer());
}

bool CIsothermInteractiveEditor::OpenPoAndTemperature() {
    CContainer* container = HostContainer();
    if (!container || !m_collected) return false;
    const GAD* first = DataSets() ? DataSets()->GetAt(0) : nullptr;
    CGasAdsSample* sample = first ? first->GetSample() : nullptr;
    Hub* hub = sample ? sample->GetHub() : nullptr;
    const QString path = sample ? sample->GetFileSpec().GetFullPath().ToQString() : QString();
    // An isotherm that was not measured offers no measured Po or temperature. The child goes
    // with the form that opened it.
    const bool entryOnly = m_collected->GetPressureTable().m_layoutFlag != 0;
    // The hub and the path come from the first data set's sample and are null and empty without
    // one; the form is opened all the same.
    return OpenCollPoAndTEditor(container, HostView(), *m_collected, entryOnly,
                                IsConditionsOptionKeySet(21), hub, path);
}

std::array<QWidget*, 4> CIsothermInteractiveEditor::PlacedWindows() const {
    // The array index is the page position: the linear graph at 0, the form at 1, the logarithmic
    // graph at 2. Position 3 is null because the results page made in the constructor occupies it.
    return {m_linearWindow, m_controls, m_logWindow, nullptr};
}

void RegisterIsothermInteractiveEditor() {
    // The factory returns false, and opens nothing, for a report of another type, for missing or
    // empty data sets, and for a sample without a summary report.
    sa::SetInteractiveEditorFactory(
        kCodeIsotherm, [](CReportType& type, QWidget* parent, std::shared_ptr<GADList> sets) {
            auto* isotherm = dynamic_cast<CIsothermReportType*>(&type);
            const GAD* first = isotherm && sets ? sets->GetAt(0) : nullptr;
            const CReportOptionsBase* options = first ? first->GetReportOptions() : nullptr;
            // The single-point pressures belong to the summary report: without one, no editor.
            auto* summary =
                options ? dynamic_cast<CSummaryReportType*>(options->FindReportType(kCodeSummary))
                        : nullptr;
            if (!summary) return false;
            CGasAdsSample* sample = first->GetSample();
            CGasAdsCollectedData* collected = sample ? sample->GetCollectedData() : nullptr;
            auto* info =
                sample ? dynamic_cast<CGasAdsSmpInfo*>(sample->GetPart(kSubsetSampleInformation))
                       : nullptr;
            // The pointers taken from the first data set are read before the shared list is moved
            // into the editor, which holds it from then on. Collected data and sample information
            // may be null here, as the constructor allows.
            return CInteractiveReport::ShowEditorWindow(
                new CIsothermInteractiveEditor(parent, *isotherm, *summary, collected,
                                               std::move(sets), info),
                *isotherm);
        });
}
