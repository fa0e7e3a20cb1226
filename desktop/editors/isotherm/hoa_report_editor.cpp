/*
 * Runs the dialog that sets up a heat of adsorption report from several sample files, and starts
 * its calculation. The listed samples live in three parallel lists (path, analysis temperature,
 * ticks per quantity) kept in order of rising temperature, and the grid is drawn from them.
 * Between redraws the grid holds the newest ticks, so code that changes the lists first calls
 * TakeGridTicks, then edits, then calls RefreshGrid. Logo and destination fields write straight
 * into the editor's members, and TakeFields must commit them before those are used. MakeInput
 * turns the form into a calculation's input; GetState and SetState carry the same content to and
 * from list files and the state file.
 */
#include "desktop/editors/isotherm/hoa_report_editor.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/editors/isotherm/hoa_volume_editor.h"
#include "desktop/records/file_spec.h"
#include "desktop/report/report_dest.h"
#include "desktop/report/report_model.h"
#include "desktop/reportdialogs/report_dest_dialog.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/editors/record_fields.h"
#include "desktop/sample/sample.h"
#include "desktop/ui/base_view.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/container.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/event_server.h"
#include "desktop/ui/ui_env.h"
#include "desktop/viewer/report_frame.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/windows.h"

namespace {

// Ids of string resources. Some texts hold a placeholder that the caller fills: the quantity note
// takes the unit of quantities adsorbed, the unreadable-list warning takes the path, and the
// temperature heading has its "%Unit" replaced by K.
constexpr unsigned kTxtEditorTitle = 7140;
constexpr unsigned kTxtButtonAdd = 7141;
constexpr unsigned kTxtButtonRemove = 7142;
constexpr unsigned kTxtButtonClear = 7143;
constexpr unsigned kTxtButtonQuantities = 7144;
constexpr unsigned kTxtButtonGenerate = 7145;
constexpr unsigned kTxtTitleCheck = 7147;
constexpr unsigned kTxtColSample = 7149;
constexpr unsigned kTxtColTemperature = 7150;
constexpr unsigned kTxtAddSamplesTitle = 7152;
constexpr unsigned kTxtQuantityNote = 7155;
constexpr unsigned kTxtClearQuestion = 7166;
constexpr unsigned kTxtListUnreadable = 7192;
constexpr unsigned kTxtLoadListTitle = 7203;
constexpr unsigned kTxtSaveListTitle = 7204;
constexpr unsigned kTxtButtonSaveList = 7207;
constexpr unsigned kTxtButtonLoadList = 7208;

QString HoaQ(unsigned id) {
    return CStr::CStrFromResource(id).ToQString();
}

// A quantity as the analyst reads it: in the unit chosen for quantities adsorbed.
QString QuantityText(double q) {
    return DVolumeAds(q).FormatEdit().ToQString();
}

// A sample file's analysis temperature; 0 when it cannot be read.
double ReadBathTemperature(Hub* hub, const std::string& path) {
    // Without a hub no sample can be opened, so the temperature is 0. AddSample sorts by this
    // value, so a file that could not be read lands ahead of the samples with real temperatures
    // and shows 0.00 in the grid.
    if (!hub) return 0;
    CGasAdsSample sample(hub, CFileSpec(CStr::FromUtf8(path)), kAccessSharedRead);
    const CGasAdsCollectedData* data = sample.IsOpen() ? sample.GetCollectedData() : nullptr;
    return data ? data->GetAnalysisTemperature() : 0;
}

// A logo size from a list, when its field would take it.
template <class TSize>
void TakeLogoSize(TSize& size, double inches) {
    // A refused value leaves the size as it was. The finite test comes first, so the range check
    // is not asked about a NaN or an infinity.
    if (std::isfinite(inches) && TSize::Formatter().IsInRange(inches)) size.SetValue(inches);
}

// The header and destination part of the form: the logo's fields and the report destination,
// laid out by their template so that the destination's shared rules apply to its controls.
void RegisterHOAHeaderTemplate() {
    // The template is registered once per program run; later editors find it and return here.
    if (FindDialogTemplate(CHOAReportEditor::kTemplate)) return;
    using E = CHOAReportEditor;
    // The trailing numbers are row, column and, where given, the columns spanned. The logo file
    // edit starts at column 1 and spans 2, which leaves column 3 for its Browse button.
    const std::vector<SDlgItem> items = {
        DlgItem(E::kLogoCheck, ECtlKind::Check, "Show the logo", 0, 0),
        DlgItem(E::kLogoFile, ECtlKind::Edit, "", 0, 1, 2),
        DlgItem(E::kBrowseLogo, ECtlKind::Button, "Browse...", 0, 3),
        DlgItem(E::kLogoHeightLabel, ECtlKind::Static, "Logo height:", 1, 0),
        DlgItem(E::kLogoHeight, ECtlKind::Edit, "", 1, 1),
        DlgItem(E::kLogoHeightUnits, ECtlKind::Static, "in", 1, 2),
        DlgItem(E::kLogoWidthLabel, ECtlKind::Static, "Logo width:", 2, 0),
        DlgItem(E::kLogoWidth, ECtlKind::Edit, "", 2, 1),
        DlgItem(E::kLogoWidthUnits, ECtlKind::Static, "in", 2, 2),
        DlgItem(kCtlDestScreen, ECtlKind::Radio, "Screen", 3, 0),
        DlgItem(kCtlDestScreen + 1, ECtlKind::Radio, "Printer", 3, 1),
        DlgItem(kCtlDestScreen + 2, ECtlKind::Radio, "File", 3, 2),
        DlgItem(kCtlDestPrinterLabel, ECtlKind::Static, "Copies:", 4, 0),
        DlgItem(kCtlDestCopies, ECtlKind::Edit, "", 4, 1),
        DlgItem(kCtlDestFileLabel, ECtlKind::Static, "Folder:", 5, 0),
        DlgItem(kCtlDestFolder, ECtlKind::Edit, "", 5, 1, 3),
        DlgItem(E::kDestNameLabel, ECtlKind::Static, "File name:", 6, 0),
        DlgItem(kCtlDestName, ECtlKind::Edit, "", 6, 1, 3),
        DlgItem(9406, ECtlKind::Static, "Format:", 7, 0),
        DlgItem(kCtlDestFormat, ECtlKind::Combo, "", 7, 1, 3),
    };
    RegisterDialogTemplate({E::kTemplate, kTxtEditorTitle, "Heat of Adsorption Report", items});
}

}  // namespace

// The fields' view over the part of the form built from the template.
class CHOAHeaderPanel : public CMMBaseView {
public:
    // The window is a child of the dialog, so Qt may delete it on its own account; the QPointer
    // then reads null instead of dangling.
    explicit CHOAHeaderPanel(QWidget* parent)
        : CMMBaseView(CHOAReportEditor::kTemplate),
          m_wnd(new CFormWindow(CHOAReportEditor::kTemplate, parent)) {}
    // The parts are destroyed in the destructor's body, while m_wnd is still a live member;
    // members go after the body has run.
    ~CHOAHeaderPanel() override { DestroyParts(); }
    CHOAHeaderPanel(const CHOAHeaderPanel&) = delete;
    CHOAHeaderPanel& operator=(const CHOAHeaderPanel&) = delete;
    QWidget* GetWnd() const override { return m_wnd.data(); }
    // What the user typed in the field that has the focus is taken before the form acts on
    // its values; false while a field holds what it cannot take.
    bool CommitCurrent() {
        // The checks run before the commit, so a value the field refuses never reaches the member
        // behind it. An error in another field also stops the commit, even when the current field
        // is fine.
        if (m_current && m_current->CheckValue() != 0) return false;
        if (HasErrorField()) return false;
        if (m_current && m_current->IsModified()) m_current->Commit();
        return true;
    }

private:
    QPointer<CFormWindow> m_wnd;
};

// Builds the form from top to bottom. Controls made here go into m_controls under their ids, where
// Button and Check look them up and GenerateReport disables them; those of the header panel are
// reached through Control instead.
CHOAReportEditor::CHOAReportEditor(QWidget* parent, Hub* hub, ReportSink sink)
    : QDialog(parent), m_hub(hub), m_sink(std::move(sink)) {
    setWindowTitle(HoaQ(kTxtEditorTitle));
    auto* layout = new QVBoxLayout(this);
    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("hoaSamples"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_controls.emplace_back(kGrid, m_grid);
    layout->addWidget(m_grid, 1);
    layout->addWidget(new QLabel(
        CStr(LoadFormat(kTxtQuantityNote) % DVolumeAds::Formatter().GetUnitsText().ToWide())
            .ToQString(),
        this));
    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](int id, unsigned text, void (CHOAReportEditor::*act)()) {
        auto* b = new QPushButton(HoaQ(text), this);
        // Push buttons in a QDialog are auto-default, so without this the Enter key could press
        // one of them, such as the one that clears the list.
        b->setAutoDefault(false);
        m_controls.emplace_back(id, b);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, act] { (this->*act)(); });
    };
    button(kAddSamples, kTxtButtonAdd, &CHOAReportEditor::OnAddSamples);
    button(kRemoveSample, kTxtButtonRemove, &CHOAReportEditor::RemoveSample);
    button(kClearSamples, kTxtButtonClear, &CHOAReportEditor::ClearSamples);
    button(kEditQuantities, kTxtButtonQuantities, &CHOAReportEditor::OnEditQuantities);
    layout->addLayout(buttons);
    auto* lists = new QHBoxLayout;
    for (auto [id, text] :
         {std::pair{kSaveList, kTxtButtonSaveList}, std::pair{kLoadList, kTxtButtonLoadList}}) {
        auto* b = new QPushButton(HoaQ(text), this);
        b->setAutoDefault(false);
        m_controls.emplace_back(id, b);
        lists->addWidget(b);
        // The handler captures a plain bool because a lambda cannot capture a structured binding
        // before C++20.
        const bool save = id == kSaveList;
        connect(b, &QPushButton::clicked, this, [this, save] {
            if (save)
                OnSaveList();
            else
                OnLoadList();
        });
    }
    lists->addStretch(1);
    layout->addLayout(lists);

    auto* options = new QGridLayout;
    auto* titleCheck = new QCheckBox(HoaQ(kTxtTitleCheck), this);
    titleCheck->setChecked(true);
    m_title = new QLineEdit(CStr::CStrFromResource(kTxtHoaReportTitle).ToQString(), this);
    m_title->setMaxLength(51);
    connect(titleCheck, &QCheckBox::toggled, m_title, &QLineEdit::setEnabled);
    m_controls.emplace_back(kTitleCheck, titleCheck);
    m_controls.emplace_back(kTitleEdit, m_title);
    options->addWidget(titleCheck, 0, 0);
    options->addWidget(m_title, 0, 1, 1, 2);
    const unsigned sectionTexts[] = {kTxtHoaTableTitle, kTxtHoaIsostereGraph, kTxtHoaHeatGraph};
    // The three section checks use consecutive ids from kTableCheck, in the order table, isostere
    // graph, heat graph. MakeInput, GetState and SetState index their section arrays with the same
    // k, so a change of order here must be made there too.
    for (int k = 0; k < 3; ++k) {
        auto* c = new QCheckBox(HoaQ(sectionTexts[k]), this);
        c->setChecked(true);
        m_controls.emplace_back(kTableCheck + k, c);
        options->addWidget(c, 1, k);
    }
    layout->addLayout(options);
    m_logoFile = CStr::FromUtf8(GetProgramFolder().ToUtf8() + "/" +
                                CReportOptionsBase::GetDefaultLogoFile().ToUtf8());
    // The default logo path is set before this call because the logo field is bound to m_logoFile
    // and shows its value when the fields are refreshed.
    CreateFields();
    layout->addWidget(m_panel->GetWnd());

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* generate = box->addButton(HoaQ(kTxtButtonGenerate), QDialogButtonBox::ActionRole);
    m_controls.emplace_back(kGenerate, generate);
    connect(generate, &QPushButton::clicked, this, [this] { GenerateReport(); });
    connect(box, &QDialogButtonBox::accepted, this, &CHOAReportEditor::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CHOAReportEditor::reject);
    layout->addWidget(box);
    resize(720, 640);
    // With no samples yet this still sets the headings and one column for each quantity.
    RefreshGrid();
}

// The fields go before the widgets they are attached to.
CHOAReportEditor::~CHOAReportEditor() {
    // m_destEditor was built over the panel, so the pointer is cleared before the panel and its
    // fields go. Resetting the panel here, in the destructor's body, is early enough: the dialog's
    // child widgets are deleted later, by the QWidget base destructor.
    m_destEditor = nullptr;
    m_panel.reset();
}

// Creates the logo and destination fields and ties them to members by address, so m_logoFlag,
// m_logoFile and the two sizes must stay in place as long as the panel exists. Fields are added
// first, attached to their controls together, and then refreshed from the members.
void CHOAReportEditor::CreateFields() {
    RegisterHOAHeaderTemplate();
    m_panel = std::make_unique<CHOAHeaderPanel>(this);
    auto* logoOn = new CRecordCheck(kLogoCheck, &m_logoFlag);
    m_panel->AddField(logoOn);
    auto* browse = new CMMButtonField(kBrowseLogo);
    const std::vector<CMMField*> logoFields = {
        new CStrEditField(kLogoFile, &m_logoFile, kMaxLogoFileLength), browse,
        new CMMNumericEditField<double>(kLogoHeight, &m_logoHeight, kLogoHeightLabel,
                                        kLogoHeightUnits),
        new CMMNumericEditField<double>(kLogoWidth, &m_logoWidth, kLogoWidthLabel,
                                        kLogoWidthUnits)};
    // The Browse button is in this list too, so the file, the button and both sizes are enabled by
    // the logo check as one group.
    for (CMMField* f : logoFields) {
        m_panel->AddField(f);
        logoOn->EnableWhenChecked(f);
    }
    browse->Subscribe(kEvClicked, this, [this](zEvent*) {
        OnBrowseLogo();
        return 1;
    });
    // A destination file named by a pattern gets the report's own name.
    m_savedDest = m_dest;
    CFileSpec file = m_dest.GetFile();
    if (file.GetFileName().ToUtf8().find_first_of("*?") != std::string::npos) {
        // Only the stem is replaced. m_savedDest was copied before this step, so Cancel puts the
        // pattern back.
        file.SetStem(CStr(u"HOAReport"));
        m_dest.SetFile(file);
    }
    m_destEditor = new CReportDestSubEditor(m_panel.get(), m_dest, true);
    m_destEditor->CreateFileNameField(false);
    if (CMMField* kind = m_panel->FindField(kCtlDestScreen))
        kind->Subscribe(kEvClicked, this, [this](zEvent*) {
            // A click on the destination choice changes which of the other destination controls
            // apply, so the rules and the file name label are worked out again.
            RefreshHeaderFields();
            return 0;
        });
    m_panel->AttachFields();
    RefreshHeaderFields();
}

// The values are shown first and the destination's rules applied after them. The file name label
// is handled here: it is enabled for the File destination alone.
void CHOAReportEditor::RefreshHeaderFields() {
    m_panel->RefreshFields();
    m_destEditor->ApplyRules();
    if (QWidget* label = Control(kDestNameLabel))
        label->setEnabled(m_dest.kind == CReportDest::kFile);
}

// Finds a control of the header panel by id; null before the panel exists. Grid, title and section
// checks are not found here but through Button and Check.
QWidget* CHOAReportEditor::Control(int id) const {
    return m_panel ? FindControl(m_panel->GetWnd(), id) : nullptr;
}

// Commits the focused field first, so that the file name is judged after the last typing has been
// taken. A NameError of 0 means the name is acceptable; when the commit fails the name is not
// looked at.
bool CHOAReportEditor::TakeFields() {
    return m_panel->CommitCurrent() && (!m_destEditor || m_destEditor->NameError() == 0);
}

void CHOAReportEditor::OnBrowseLogo() {
    QString file;
    // A chooser set by the caller takes the place of the file dialog. From either one an empty
    // name means cancelled and leaves the logo as it was.
    if (m_logoChooser) {
        file = m_logoChooser(this);
    } else {
        file = QFileDialog::getOpenFileName(this, QString(), GetProgramFolder().ToQString(),
                                            QStringLiteral("*.EMF"), nullptr,
                                            QFileDialog::DontUseNativeDialog);
    }
    if (file.isEmpty()) return;
    m_logoFile = CStr::FromQString(QFileInfo(file).absoluteFilePath());
    m_panel->RefreshFields();
}

// OK makes the report of the listed samples and sends it to the destination, as Generate does: a
// report dialog closed with OK on "Screen" shows its report. A calculation that fails says why
// and keeps the editor open. With no sample listed there is nothing to report, and OK keeps the
// editor's content for the next time.
void CHOAReportEditor::accept() {
    if (GetSampleCount() > 0) {
        // GenerateReport closes the dialog itself when it succeeds, so there must be no second
        // accept here.
        GenerateReport();
        return;
    }
    if (!TakeFields()) return;
    SaveState();
    QDialog::accept();
}

// Cancel undoes the destination alone and writes no state file. Kind and copies taken from a
// loaded list survive it, since SetState copies them into m_savedDest as well.
void CHOAReportEditor::reject() {
    m_dest = m_savedDest;
    QDialog::reject();
}

QPushButton* CHOAReportEditor::Button(int id) const {
    for (const auto& [cid, w] : m_controls)
        if (cid == id) return qobject_cast<QPushButton*>(w);
    return nullptr;
}

// Null for an unknown id and for a control that is not a check box. MakeInput, GetState and
// SetState use the result without testing it, so the title check and the three section checks must
// stay registered in m_controls.
QCheckBox* CHOAReportEditor::Check(int id) const {
    for (const auto& [cid, w] : m_controls)
        if (cid == id) return qobject_cast<QCheckBox*>(w);
    return nullptr;
}

// Removes the folder and the last extension, then shortens: a stem of 40 characters is shown
// whole, one of 41 becomes its first 30 and three dots.
QString CHOAReportEditor::ShownStem(const std::string& path) {
    const QString stem = QFileInfo(QString::fromStdString(path)).completeBaseName();
    return stem.size() > 40 ? stem.left(30) + QStringLiteral("...") : stem;
}

// Inserts one sample into the three lists at the same index, which keeps them parallel. The place
// is after the last of the leading temperatures that are not higher: with 77 and 87 listed,
// another 77 goes to index 1, so equal temperatures keep the order they were added in. A path
// already listed, compared as exact text, is ignored. Flags may be shorter than the quantities;
// the missing ones count as unticked. The grid is not redrawn here.
void CHOAReportEditor::AddSample(const std::string& path, double bathTemperatureK,
                                 const std::string& flags) {
    if (std::find(m_paths.begin(), m_paths.end(), path) != m_paths.end()) return;
    size_t at = 0;
    while (at < m_temps.size() && m_temps[at] <= bathTemperatureK) ++at;
    const auto offset = static_cast<std::ptrdiff_t>(at);
    m_paths.insert(m_paths.begin() + offset, path);
    m_temps.insert(m_temps.begin() + offset, bathTemperatureK);
    m_flags.insert(m_flags.begin() + offset, flags);
}

void CHOAReportEditor::OnAddSamples() {
    std::vector<std::string> files;
    if (m_chooser) {
        files = m_chooser(this);
    } else {
        for (const QString& f :
             QFileDialog::getOpenFileNames(this, HoaQ(kTxtAddSamplesTitle), QString(),
                                           QStringLiteral("Samples (*.SMP *.smp)"), nullptr,
                                           QFileDialog::DontUseNativeDialog))
            files.push_back(f.toStdString());
    }
    if (files.empty()) return;
    // Must come before the first insertion, because grid rows and lists are matched by index. With
    // 77 and 87 shown, adding an 80 moves the flags of 87 to index 2 while its ticks are still in
    // grid row 1.
    TakeGridTicks();
    for (const std::string& f : files) {
        // AddSample would refuse a duplicate as well, but testing here avoids opening the file to
        // read its temperature.
        if (std::find(m_paths.begin(), m_paths.end(), f) != m_paths.end()) continue;
        // A new sample starts with a '1' for each quantity, so it is ticked in all columns.
        AddSample(f, ReadBathTemperature(m_hub, f), std::string(m_quantities.size(), '1'));
    }
    RefreshGrid();
}

void CHOAReportEditor::RemoveSample() {
    const int row = m_grid->currentRow();
    // No current row gives -1, and then nothing is removed.
    if (row < 0 || static_cast<size_t>(row) >= m_paths.size()) return;
    // Ticks are saved while grid rows and lists still agree; after the erase they would be off by
    // one from this row on.
    TakeGridTicks();
    const auto at = static_cast<std::ptrdiff_t>(row);
    m_paths.erase(m_paths.begin() + at);
    m_temps.erase(m_temps.begin() + at);
    m_flags.erase(m_flags.begin() + at);
    RefreshGrid();
    // The selection stays at the same position, or moves to the new last row: after removing row 2
    // of three, row 1 is current. Repeated presses can thus remove one sample after another.
    if (m_grid->rowCount() > 0) m_grid->setCurrentCell(std::min(row, m_grid->rowCount() - 1), 0);
}

void CHOAReportEditor::ClearSamples() {
    if (m_paths.empty()) return;
    CLogMessage ask;
    ask.AskYesNo(CStr::CStrFromResource(kTxtClearQuestion), this);
    if (!ask.IsYes()) return;
    m_paths.clear();
    m_temps.clear();
    m_flags.clear();
    RefreshGrid();
}

void CHOAReportEditor::OnEditQuantities() {
    // The quantities are edited in a copy, so the member changes only through SetQuantities, which
    // brings the flags of the samples along.
    std::vector<double> q = m_quantities;
    if (EditHOAQuantities(this, q)) SetQuantities(q);
}

void CHOAReportEditor::SetQuantities(const std::vector<double>& quantities) {
    // Reads the ticks while the grid still has the columns of the old quantities.
    TakeGridTicks();
    const size_t before = m_quantities.size();
    m_quantities = quantities;
    // The list is never left empty: without quantities the default one is used.
    if (m_quantities.empty()) m_quantities.push_back(kDefaultQuantity);
    const size_t now = m_quantities.size();
    // Ticks follow the column position, not the quantity's value. Added columns start ticked, but
    // flags that were short are first filled with '0' up to the old count: going from 2 to 4
    // quantities, "1" becomes "10" and then "1011". With fewer quantities the tail is cut off, so
    // "101" with 2 left becomes "10".
    for (std::string& f : m_flags) {
        if (now > before) {
            if (f.size() < before) f.resize(before, '0');
            f.resize(now, '1');
        } else {
            f.resize(std::min(f.size(), now));
        }
    }
    RefreshGrid();
}

void CHOAReportEditor::TakeGridTicks() {
    // Ticks of the grid are the selection until the grid is rebuilt from the flags.
    for (int r = 0; r < m_grid->rowCount() && static_cast<size_t>(r) < m_flags.size(); ++r) {
        std::string& f = m_flags[static_cast<size_t>(r)];
        // The count comes from the grid, not from m_quantities, because the grid is what the ticks
        // were made on. The first two columns are sample and temperature.
        const int columns = m_grid->columnCount() - 2;
        if (columns <= 0) continue;
        if (f.size() < static_cast<size_t>(columns)) f.resize(static_cast<size_t>(columns), '0');
        for (int k = 0; k < columns; ++k)
            if (QTableWidgetItem* item = m_grid->item(r, k + 2))
                f[static_cast<size_t>(k)] = item->checkState() == Qt::Checked ? '1' : '0';
    }
}

// Rebuilds the grid from the lists. Clearing deletes the items together with their ticks, so a
// tick not yet taken by TakeGridTicks is lost here; SetState relies on that when it replaces the
// whole content.
void CHOAReportEditor::RefreshGrid() {
    m_grid->clear();
    m_grid->setColumnCount(2 + static_cast<int>(m_quantities.size()));
    m_grid->setRowCount(static_cast<int>(m_paths.size()));
    QStringList headers{
        HoaQ(kTxtColSample),
        HoaQ(kTxtColTemperature).replace(QStringLiteral("%Unit"), QStringLiteral("K"))};
    for (double q : m_quantities) headers << QuantityText(q);
    m_grid->setHorizontalHeaderLabels(headers);
    for (size_t n = 0; n < m_paths.size(); ++n) {
        const int r = static_cast<int>(n);
        m_grid->setItem(r, 0, new QTableWidgetItem(ShownStem(m_paths[n])));
        m_grid->setItem(r, 1, new QTableWidgetItem(QString::number(m_temps[n], 'f', 2)));
        for (size_t k = 0; k < m_quantities.size(); ++k) {
            auto* cell = new QTableWidgetItem;
            // The check box can be toggled although the grid has editing turned off: edit triggers
            // govern opening a cell editor, not the check state.
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            const bool used = k < m_flags[n].size() && m_flags[n][k] == '1';
            cell->setCheckState(used ? Qt::Checked : Qt::Unchecked);
            m_grid->setItem(r, static_cast<int>(k) + 2, cell);
        }
    }
    m_grid->resizeColumnsToContents();
}

// Asks the grid rather than m_flags, which may lag behind the user's latest clicks. A cell that
// does not exist counts as not selected.
bool CHOAReportEditor::IsPointSelected(size_t sample, size_t quantity) const {
    const QTableWidgetItem* item =
        m_grid->item(static_cast<int>(sample), static_cast<int>(quantity) + 2);
    return item && item->checkState() == Qt::Checked;
}

// True once a second ticked sample is found. An isostere's heat comes from the slope of pressure
// against temperature at one quantity, and one point gives no slope.
bool CHOAReportEditor::IsIsostereUsed(size_t quantity) const {
    int count = 0;
    for (size_t n = 0; n < m_paths.size(); ++n)
        if (IsPointSelected(n, quantity) && ++count == 2) return true;
    return false;
}

// Copies the form into a self-contained input, so later changes to the form do not affect it. Logo
// values come from the members, which hold only what has been committed; GenerateReport therefore
// calls TakeFields first.
SHOAReportInput CHOAReportEditor::MakeInput() const {
    SHOAReportInput in;
    in.quantities = m_quantities;
    for (size_t n = 0; n < m_paths.size(); ++n) {
        SHOAReportInput::SSample s;
        s.path = m_paths[n];
        s.bathTemperatureK = m_temps[n];
        for (size_t k = 0; k < m_quantities.size(); ++k)
            s.used.push_back(IsPointSelected(n, k) ? 1 : 0);
        in.samples.push_back(std::move(s));
    }
    for (int k = 0; k < 3; ++k)
        in.outputs[static_cast<size_t>(k)] = Check(kTableCheck + k)->isChecked() ? 1 : 0;
    in.titleFlag = Check(kTitleCheck)->isChecked() ? 1 : 0;
    in.title = CStr::FromQString(m_title->text());
    in.logoFlag = m_logoFlag;
    in.logoFile = m_logoFile;
    in.logoHeightInches = m_logoHeight.GetValue();
    in.logoWidthInches = m_logoWidth.GetValue();
    return in;
}

SHOAListState CHOAReportEditor::GetState() const {
    // Starts from the last state loaded, so whatever it holds that is not set below is passed on
    // unchanged when the list is written again.
    SHOAListState s = m_kept;
    s.samples.clear();
    s.quantities = m_quantities;
    for (size_t n = 0; n < m_paths.size(); ++n) {
        std::string flags;
        for (size_t k = 0; k < m_quantities.size(); ++k) flags += IsPointSelected(n, k) ? '1' : '0';
        s.samples.push_back({m_paths[n], m_temps[n], flags});
    }
    s.titleFlag = Check(kTitleCheck)->isChecked() ? 1 : 0;
    s.title = m_title->text().toStdString();
    for (int k = 0; k < 3; ++k)
        s.sections[static_cast<size_t>(k)] = Check(kTableCheck + k)->isChecked() ? 1 : 0;
    s.logoFlag = static_cast<int16_t>(m_logoFlag);
    s.logoFile = m_logoFile.ToUtf8();
    s.logoHeight = m_logoHeight.GetValue();
    s.logoWidth = m_logoWidth.GetValue();
    s.kind = m_dest.kind;
    s.copies = m_dest.copies;
    return s;
}

// Replaces the form's whole content. Samples go in through AddSample, so a list in another order
// ends up sorted by temperature and a repeated path is taken once.
void CHOAReportEditor::SetState(const SHOAListState& s) {
    m_kept = s;
    m_paths.clear();
    m_temps.clear();
    m_flags.clear();
    m_quantities = s.quantities;
    if (m_quantities.empty()) m_quantities.push_back(kDefaultQuantity);
    for (const SHOAListState::SSample& sample : s.samples)
        AddSample(sample.path, sample.bathTemperatureK, sample.flags);
    Check(kTitleCheck)->setChecked(s.titleFlag != 0);
    m_title->setText(QString::fromStdString(s.title));
    for (int k = 0; k < 3; ++k)
        Check(kTableCheck + k)->setChecked(s.sections[static_cast<size_t>(k)] != 0);
    // A list written by hand or damaged may hold values the fields would refuse: those keep
    // what the form had.
    m_logoFlag = s.logoFlag != 0 ? 1 : 0;
    if (!s.logoFile.empty()) m_logoFile = CStr::FromUtf8(s.logoFile);
    TakeLogoSize(m_logoHeight, s.logoHeight);
    TakeLogoSize(m_logoWidth, s.logoWidth);
    if (s.kind <= CReportDest::kFile) m_dest.kind = s.kind;
    if (s.copies >= CReportDest::kMinCopies && s.copies <= CReportDest::kMaxCopies)
        m_dest.copies = s.copies;
    // Makes the loaded kind and copies the ones that Cancel returns to.
    m_savedDest.kind = m_dest.kind;
    m_savedDest.copies = m_dest.copies;
    RefreshHeaderFields();
    RefreshGrid();
}

// Names the file that keeps the content from one use to the next, and loads it. Call it once the
// form is complete, since SetState works on the controls.
void CHOAReportEditor::UseStateFile(const std::string& path) {
    m_statePath = path;
    QFile file(QString::fromStdString(path));
    SHOAListState state;
    // A state that does not read leaves the editor at its defaults, without a message.
    if (file.size() < (1 << 24) && file.open(QIODevice::ReadOnly) &&
        ReadHOAList(file.readAll().toStdString(), state))
        SetState(state);
    // Writes at once, so a missing or unreadable state file is replaced by one holding the current
    // content.
    SaveState();
}

// Does nothing until UseStateFile has given a path. A file that cannot be opened is passed over
// without a message, as keeping the state is a side effect and not something the user asked for.
void CHOAReportEditor::SaveState() const {
    if (m_statePath.empty()) return;
    QFile file(QString::fromStdString(m_statePath));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    file.write(QByteArray::fromStdString(WriteHOAList(
        GetState(), CStr::CStrFromResource(kTxtHoaReportTitle).ToUtf8(), "qvxlogo.emf")));
}

bool CHOAReportEditor::OnSaveList() {
    std::string path;
    if (m_listChooser) {
        path = m_listChooser(this, true);
    } else {
        path = QFileDialog::getSaveFileName(this, HoaQ(kTxtSaveListTitle), QString(),
                                            QStringLiteral("*.HOA"), nullptr,
                                            QFileDialog::DontUseNativeDialog)
                   .toStdString();
    }
    if (path.empty()) return false;
    setWindowTitle(QString::fromStdString(path));
    TakeGridTicks();
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        CLogMessage().ShowWarning(
            CStr(LoadFormat(kTxtListUnreadable) % CStr::FromUtf8(path).ToWide()));
        return false;
    }
    const QByteArray bytes = QByteArray::fromStdString(WriteHOAList(
        GetState(), CStr::CStrFromResource(kTxtHoaReportTitle).ToUtf8(), "qvxlogo.emf"));
    // True only when the whole list was written; a failed write returns -1 and a short one fewer
    // bytes, and both give false.
    return file.write(bytes) == bytes.size();
}

// Files of 16,777,216 bytes (1 << 24) or more are refused before being read into memory. Returns
// false for cancel as well as for an unreadable list, but only the latter shows a warning.
bool CHOAReportEditor::OnLoadList() {
    std::string path;
    if (m_listChooser) {
        path = m_listChooser(this, false);
    } else {
        path = QFileDialog::getOpenFileName(this, HoaQ(kTxtLoadListTitle), QString(),
                                            QStringLiteral("*.HOA"), nullptr,
                                            QFileDialog::DontUseNativeDialog)
                   .toStdString();
    }
    if (path.empty()) return false;
    QFile file(QString::fromStdString(path));
    SHOAListState state;
    // The list is read whole before it replaces anything: a damaged one leaves the editor as
    // it was.
    if (file.size() >= (1 << 24) || !file.open(QIODevice::ReadOnly) ||
        !ReadHOAList(file.readAll().toStdString(), state)) {
        CLogMessage().ShowWarning(
            CStr(LoadFormat(kTxtListUnreadable) % CStr::FromUtf8(path).ToWide()));
        return false;
    }
    setWindowTitle(QString::fromStdString(path));
    SetState(state);
    return true;
}

// Runs the report from the fields to the sink. Returns true when the calculation succeeded, and
// then the dialog is closed; on false it stays open with its content.
bool CHOAReportEditor::GenerateReport() {
    // A file name that cannot be written, or a value out of range, stops here; its field says
    // why.
    if (!TakeFields()) return false;
    CHOAReport report;
    report.openWithChanges = [](const CStr& path) {
        const IContainerHost* host = ContainerHost();
        CContainer* window = host ? host->FindOpenWindow(path.ToQString()) : nullptr;
        return window && window->IsModified();
    };
    // The calculation chooses by overOptions whether a warning belongs to this dialog or is shown
    // without a parent.
    report.warn = [this](const CStr& text, bool overOptions) {
        CLogMessage().ShowWarning(text, overOptions ? this : nullptr);
    };
    // Taken before the controls are disabled; the calculation works on this copy.
    const SHOAReportInput input = MakeInput();
    for (const auto& [id, w] : m_controls) w->setEnabled(false);
    const bool ok = report.Calculate(input, m_hub);
    for (const auto& [id, w] : m_controls) w->setEnabled(true);
    // The loop above enabled the title edit along with the rest, so it is set to follow its check
    // box again.
    m_title->setEnabled(Check(kTitleCheck)->isChecked());
    if (!ok) {
        // Say why, with the samples that could not be used.
        CStr text = report.error;
        for (const CStr& s : report.skipped) text = text + CStr(u"\n") + s;
        m_lastError = text;
        CLogMessage().ShowWarning(text, this);
        return false;
    }
    m_lastError = CStr();
    SaveState();
    if (m_sink)
        m_sink(report.BuildModel(input, m_dest.kind == CReportDest::kScreen), m_dest,
               CHOAReport::GetReportFileSpec(input));
    // The base class is called by name: the editor's own accept would start GenerateReport again,
    // since samples are listed.
    QDialog::accept();
    return true;
}

bool EditHOAQuantities(QWidget* parent, std::vector<double>& quantities) {
    CHOAVolumeEditor editor(parent, quantities);
    return editor.exec() == QDialog::Accepted;
}

// Connects the menu command to the editor. The handler keeps the three pointers as they are, so
// window, hub and report owner must outlive the subscription.
void SetupHOAMenuProcessing(CEventServer& menuEvents, QWidget* mainWindow, Hub* hub,
                            IReportFrameOwner* reports) {
    // The address of this static serves as the subscriber's identity. Unsubscribing it first means
    // that a repeated call replaces the handler rather than adding a second one, which would open
    // the dialog twice.
    static const int owner = 0;
    menuEvents.Unsubscribe(&owner, kEvMenuCommand, CHOAReportEditor::kMenuCommand);
    menuEvents.Subscribe(
        kEvMenuCommand, &owner,
        [mainWindow, hub, reports](zEvent*) {
            CHOAReportEditor editor(mainWindow, hub,
                                    [reports](std::shared_ptr<CReportModel> m,
                                              const CReportDest& dest, const CFileSpec& file) {
                                        SendReportToDestination(reports, std::move(m), dest, file);
                                    });
            // Each command builds a new editor, so its content carries over to the next use
            // through this file alone. It is loaded before exec, and the sink runs inside exec,
            // while the editor still exists.
            editor.UseStateFile(GetProgramFolder().ToUtf8() + "/hoastate");
            editor.exec();
            return 1;
        },
        CHOAReportEditor::kMenuCommand, CHOAReportEditor::kMenuCommand);
}
