/*
 * Shows a list of analysis ports as window rows and keeps each row in step with the port's sample
 * file and with the editor windows the host opens on it. Values travel from the sample to the
 * row's own copies and then to the fields on refresh, and back through the fields and copies to
 * the sample and its file on commit. Two pending file names per row record a sample still being
 * made and a file renamed while open; either one locks the row until the editor's closing is
 * handled. The view builds the rows, attaches the fields and then refreshes them, in that order.
 */
#include "desktop/sample/editors/port_samples_editor.h"

#include <QFileInfo>
#include <QTimer>
#include <QWidget>
#include <initializer_list>

#include "desktop/core/log.h"
#include "desktop/sample/editors/sample_info_editors.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_parts.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/file_pick_combo.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

namespace {

// Sizes the port name table and the row loops of both templates. Control ids are a base plus the
// row index, so a larger value needs more names and wider gaps between the id bases.
constexpr uint32_t kMaxRows = 6;
constexpr int kShortPath = 54;
constexpr int kDescriptionLength = 51;
constexpr unsigned kWarnTooManyFiles = 2605;

// Keeps the end of the path, where the file name is. A path of 54 characters is unchanged; one of
// 60 becomes three dots and its last 51 characters, 54 again.
QString Shortened(const QString& path) {
    if (path.size() <= kShortPath) return path;
    return QStringLiteral("...") + path.right(kShortPath - 3);
}

// Gives null when the sample has no information part of this type, so callers test the result
// before they use it.
CGasAdsSmpInfo* InfoOf(CGasAdsSample& sample) {
    return dynamic_cast<CGasAdsSmpInfo*>(sample.GetPart(kSubsetSampleInformation));
}

// Copies member by member; a mass member added later has to be added here too, or it will not pass
// between row and sample.
void CopyMass(CSampleMass& to, const CSampleMass& from) {
    to.MassType = from.MassType;
    to.SampleMass = from.SampleMass;
    to.EmptyTubeMass = from.EmptyTubeMass;
    to.TubePlusSampleMass = from.TubePlusSampleMass;
    to.Density = from.Density;
}

// Compares the written form of both masses, so the rows count as changed exactly when WriteData
// would write different bytes.
bool SameMass(const CSampleMass& a, const CSampleMass& b) {
    COutStream x, y;
    a.WriteData(x);
    b.WriteData(y);
    return x.Bytes() == y.Bytes();
}

constexpr unsigned kTextChooseMethod = 1834;
constexpr unsigned kTextEnteredMark = 2168;

bool IsEmpty(const CFileSpec& f) {
    return f.GetFullPath().IsEmpty();
}

// One file under two spellings of its path is the same file.
bool SameFile(const CFileSpec& a, const CFileSpec& b) {
    // Two empty names do not match: otherwise a row with nothing pending, or a port without a
    // file, would answer to an event that carries an empty name.
    return !IsEmpty(a) && a.GetFullPath().ToQString().compare(b.GetFullPath().ToQString(),
                                                              Qt::CaseInsensitive) == 0;
}

// The suffix is the text after the last dot, with case ignored: "run.2.smp" gives "SMP" and
// passes.
bool IsSampleOrMethodFile(const CFileSpec& f) {
    const QString suffix = QFileInfo(f.GetFullPath().ToQString()).suffix().toUpper();
    return suffix == QLatin1String("SMP") || suffix == QLatin1String("MTH");
}

}  // namespace

// Registers two layouts from one loop. Without mass the headings are in row 0 and the ports in
// rows 1 to 6; with mass the method choice takes row 0 and the rest moves down by one. Both have
// all six port rows, and the sub-editor hides those the list does not need.
void RegisterPortSamplesTemplate() {
    static const char* const kPortNames[kMaxRows] = {"1", "2", "3", "4", "5", "6"};
    for (const bool withMass : {false, true}) {
        std::vector<SDlgItem> items;
        const int top = withMass ? 1 : 0;
        if (withMass) {
            items.push_back(DlgItem(19169, ECtlKind::Static, "Method:", 0, 0, 2));
            items.push_back(DlgItem(kCtlPortMethod, ECtlKind::Combo, "", 0, 2, 5));
        }
        items.push_back(DlgItem(9600, ECtlKind::Static, "", top, 0));
        items.push_back(DlgItem(9601, ECtlKind::Static, "Sample file", top, 1, 4));
        items.push_back(DlgItem(9602, ECtlKind::Static, "Description", top, 5, 2));
        if (withMass) {
            items.push_back(DlgItem(9603, ECtlKind::Static, "Mass (g)", top, 11));
            items.push_back(DlgItem(9604, ECtlKind::Static, "Density", top, 12));
            items.push_back(DlgItem(9605, ECtlKind::Static, "Empty tube (g)", top, 13));
            items.push_back(DlgItem(9606, ECtlKind::Static, "Tube + sample (g)", top, 14));
        }
        for (unsigned n = 0; n < kMaxRows; ++n) {
            // Port index 2 is in row 3 of the plain layout and row 4 of the mass layout. Its
            // control ids are the bases plus 2 in both, which is how the constructor finds them.
            const int row = static_cast<int>(n) + 1 + top;
            items.push_back(DlgItem(9610 + n, ECtlKind::Static, kPortNames[n], row, 0));
            items.push_back(DlgItem(kCtlPortFile + n, ECtlKind::Edit, "", row, 1, 4));
            items.push_back(DlgItem(kCtlPortDescription + n, ECtlKind::Edit, "", row, 5, 2));
            items.push_back(DlgItem(kCtlPortNew + n, ECtlKind::Button, "New...", row, 7));
            items.push_back(DlgItem(kCtlPortBrowse + n, ECtlKind::Button, "Browse...", row, 8));
            items.push_back(DlgItem(kCtlPortEdit + n, ECtlKind::Button, "Edit...", row, 9));
            items.push_back(DlgItem(kCtlPortRemove + n, ECtlKind::Button, "Remove", row, 10));
            if (withMass) {
                items.push_back(DlgItem(kCtlPortMass + n, ECtlKind::Edit, "", row, 11));
                items.push_back(DlgItem(kCtlPortDensity + n, ECtlKind::Edit, "", row, 12));
                items.push_back(DlgItem(kCtlPortEmptyTube + n, ECtlKind::Edit, "", row, 13));
                items.push_back(DlgItem(kCtlPortTubePlusSample + n, ECtlKind::Edit, "", row, 14));
            }
        }
        RegisterDialogTemplate(
            {static_cast<int>(withMass ? kPortSamplesMassTemplate : kPortSamplesTemplate), 0,
             "Analysis samples", items});
    }
}

// The list must exist, since it is used at once, while the host may be null: the methods that need
// it test for it. Fields are made to suit the controls the window really has, so one class serves
// both templates.
CAnalysisSamplesSubEditor::CAnalysisSamplesSubEditor(CMMBaseView* view,
                                                     std::shared_ptr<CAnalysisSamplesData> list,
                                                     IPortSampleHost* host,
                                                     const SPortRowsOptions& options)
    : CSubEditor(view), m_list(std::move(list)), m_host(host) {
    const uint32_t ports = m_list->GetPortCount();
    // The fields made below are given the addresses of strings inside these rows, so the rows must
    // not be resized or moved once the loop has begun.
    m_rows.resize(ports);
    QWidget* wnd = m_view ? m_view->GetWnd() : nullptr;
    for (uint32_t n = 0; n < ports; ++n) {
        SRow& row = m_rows[n];
        // A row without a file control, such as one past the template's six, gets no fields. For
        // this reason the other methods test the field pointers before using them.
        if (!wnd || !FindControl(wnd, static_cast<int>(kCtlPortFile + n))) continue;
        row.fileField = new CMMTextEditField(kCtlPortFile + n, &row.file, kShortPath);
        AddField(row.fileField);
        row.descriptionField =
            new CMMTextEditField(kCtlPortDescription + n, &row.description, kDescriptionLength);
        AddField(row.descriptionField);
        // The order is a contract: EnablePortControls and OnButton use index 0 for New, 1 for
        // Browse, 2 for Edit and 3 for Remove.
        const unsigned ids[4] = {kCtlPortNew, kCtlPortBrowse, kCtlPortEdit, kCtlPortRemove};
        for (int b = 0; b < 4; ++b) {
            row.buttons[b] = new CMMButtonField(ids[b] + n);
            AddField(row.buttons[b]);
            row.buttons[b]->Subscribe(kEvClicked, this, &CAnalysisSamplesSubEditor::OnButton);
        }
        if (options.massFields) {
            SMassControlIds ids;
            ids.sampleMass = kCtlPortMass + n;
            ids.density = kCtlPortDensity + n;
            ids.emptyTube = kCtlPortEmptyTube + n;
            ids.tubePlusSample = kCtlPortTubePlusSample + n;
            ids.display = 0;
            ids.firstRadio = 0;
            row.massFields = new CMassFieldsSubEditor(m_view, row.mass, ids);
        }
    }
    // Of the two layouts registered above, just the one with mass has this control; without it
    // m_method is not created here.
    if (wnd && FindControl(wnd, static_cast<int>(kCtlPortMethod))) {
        m_method = new CMethodCombo(kCtlPortMethod, &m_methodName, options.methodFolders,
                                    options.defaultMethodPath, options.family, options.source);
        m_method->SetEmptyEntry(UiText(kTextChooseMethod));
        AddField(m_method);
        m_method->Subscribe(kEvSelChanged, this, &CAnalysisSamplesSubEditor::OnMethodSelected);
    }
    // The rows past the list's ports are not shown.
    if (wnd)
        for (uint32_t n = ports; n < kMaxRows; ++n)
            for (unsigned id : std::initializer_list<unsigned>{
                     9610u, kCtlPortFile, kCtlPortDescription, kCtlPortNew, kCtlPortBrowse,
                     kCtlPortEdit, kCtlPortRemove, kCtlPortMass, kCtlPortDensity, kCtlPortEmptyTube,
                     kCtlPortTubePlusSample})
                if (QWidget* w = FindControl(wnd, static_cast<int>(id + n))) w->hide();
    // Opens the samples of the selectable ports with exclusive access. The rows are not filled
    // yet; that waits for Refresh.
    for (uint32_t n = 0; n < ports; ++n)
        if (m_list->IsSelectable(n))
            m_list->LoadSample(n, m_list->GetPortFileSpec(n), kAccessExclusive, true);
    // Registered last, so that an event cannot arrive while the rows are half built.
    AddSampleEventListener(this);
}

// The registration was made with a plain pointer to this object, so it has to be withdrawn before
// the object goes.
CAnalysisSamplesSubEditor::~CAnalysisSamplesSubEditor() {
    RemoveSampleEventListener(this);
}

// A row is locked while a new sample is being made for it, while a renamed file waits for its
// editor to close, or while the host has an editor open on the port's file. The index is not
// checked here, so the caller must pass an existing row.
bool CAnalysisSamplesSubEditor::Locked(uint32_t n) const {
    if (!IsEmpty(m_rows[n].pendingNew) || !IsEmpty(m_rows[n].pendingOpen)) return true;
    const CFileSpec& file = m_list->GetPortFileSpec(n);
    return m_host && !file.GetFullPath().IsEmpty() && m_host->IsEditorOpen(file);
}

void CAnalysisSamplesSubEditor::Refresh() {
    for (uint32_t n = 0; n < m_rows.size(); ++n) RefreshPortRow(n);
}

// Overwrites the row's copies with the sample's values, so an edit that was not committed is
// replaced. A port without a sample gets empty texts and default masses, which leaves nothing of
// the previous sample in the row.
void CAnalysisSamplesSubEditor::RefreshPortRow(uint32_t n) {
    if (n >= m_rows.size()) return;
    SRow& row = m_rows[n];
    const std::shared_ptr<CGasAdsSample> sample = m_list->GetSample(n);
    if (sample) {
        row.file = Shortened(sample->GetFileSpec().GetFullPath().ToQString());
        CGasAdsSmpInfo* info = InfoOf(*sample);
        row.description = info ? info->GetDescription(1).ToQString() : QString();
        if (info)
            CopyMass(row.mass, info->Mass);
        else
            row.mass.SetDefaults();
    } else {
        row.file.clear();
        row.description.clear();
        row.mass.SetDefaults();
    }
    if (row.fileField) row.fileField->Refresh();
    if (row.descriptionField) row.descriptionField->Refresh();
    if (row.massFields)
        for (CMMField* f : row.massFields->Fields()) f->Refresh();
    EnablePortControls(n, sample != nullptr, Locked(n));
}

// Works out the state from three facts. A selectable port without a sample and not locked offers
// New and Browse; with a sample it also offers Edit, Remove and the input fields; once locked it
// keeps Edit alone. The file name is for display and stays disabled throughout.
void CAnalysisSamplesSubEditor::EnablePortControls(uint32_t n, bool hasSample, bool locked) {
    if (n >= m_rows.size()) return;
    SRow& row = m_rows[n];
    const bool selectable = m_list->IsSelectable(n);
    if (row.fileField) row.fileField->Enable(false);
    if (row.descriptionField) row.descriptionField->Enable(selectable && hasSample && !locked);
    if (row.buttons[0]) row.buttons[0]->Enable(selectable && !locked);
    if (row.buttons[1]) row.buttons[1]->Enable(selectable && !locked);
    // Edit does not depend on the lock, so it can still be pressed while the sample's editor is
    // open.
    if (row.buttons[2]) row.buttons[2]->Enable(selectable && hasSample);
    if (row.buttons[3]) row.buttons[3]->Enable(selectable && hasSample && !locked);
    if (row.massFields) row.massFields->EnableByMode(selectable && hasSample && !locked);
}

void CAnalysisSamplesSubEditor::EnablePort(uint32_t n, bool enable) {
    if (n >= m_rows.size()) return;
    SRow& row = m_rows[n];
    for (CMMButtonField* b : row.buttons)
        if (b) b->Enable(enable);
    if (row.descriptionField) row.descriptionField->Enable(enable);
    if (row.massFields) row.massFields->EnableByMode(enable);
    // Switching on first enables everything and then narrows it to what the port's state permits.
    // Switching off needs no such step, as nothing is permitted then.
    if (enable) EnablePortControls(n, m_list->GetSample(n) != nullptr, Locked(n));
}

// Prepares a row for its editor: a mass error refuses before anything is written, otherwise the
// row goes to the sample and its controls are locked.
bool CAnalysisSamplesSubEditor::AcceptPort(uint32_t n) {
    if (n >= m_rows.size()) return false;
    SRow& row = m_rows[n];
    if (row.massFields && row.massFields->HasError()) return false;
    CommitPortRow(n);
    // The lock is passed as true because the editor is not open yet, so Locked could still answer
    // false at this point.
    EnablePortControls(n, true, true);
    return true;
}

// Moves the input in three stages: field to row copy, row copy to the sample's information, sample
// to file. The file is written just when the description or the masses differ.
void CAnalysisSamplesSubEditor::CommitPortRow(uint32_t n) {
    if (n >= m_rows.size()) return;
    SRow& row = m_rows[n];
    const std::shared_ptr<CGasAdsSample> sample = m_list->GetSample(n);
    if (!sample) return;
    // Commit comes before the comparison below, which reads the row's copies and would otherwise
    // miss text still standing in the field.
    if (row.descriptionField) row.descriptionField->Commit();
    if (row.massFields)
        for (CMMField* f : row.massFields->Fields()) f->Commit();
    CGasAdsSmpInfo* info = InfoOf(*sample);
    if (!info) return;
    bool changed = false;
    if (info->GetDescription(1).ToQString() != row.description) {
        info->SetDescription(1, CStr::FromQString(row.description));
        changed = true;
    }
    if (row.massFields && !SameMass(info->Mass, row.mass)) {
        CopyMass(info->Mass, row.mass);
        changed = true;
    }
    // An untouched row leaves the sample's file as it is.
    if (changed && !sample->Create(CFileSpec()))
        CLogMessage().ShowFileError(sample->GetFileError(), sample->GetFileSpec().GetFullPath());
}

void CAnalysisSamplesSubEditor::CommitAllRows() {
    for (uint32_t n = 0; n < m_rows.size(); ++n) CommitPortRow(n);
}

// Closes the editors open on the ports' files first, then commits the rows and saves the samples.
// Committing earlier would be undone for such a port, because OnEditorClosed loads its sample
// again and refills the row.
bool CAnalysisSamplesSubEditor::SaveAll() {
    for (uint32_t n = 0; n < m_rows.size(); ++n) {
        const CFileSpec& file = m_list->GetPortFileSpec(n);
        if (!m_list->IsSelectable(n) || IsEmpty(file) || !m_host || !m_host->IsEditorOpen(file))
            continue;
        // An editor that refuses to close stops the save before CommitAllRows has run, and the
        // caller gets false.
        if (!m_host->CloseEditor(file)) return false;
        // The row reads the sample again as the editor left its file.
        OnEditorClosed(file);
    }
    CommitAllRows();
    m_list->SaveAllSamples();
    return true;
}

bool CAnalysisSamplesSubEditor::BrowseSamples(uint32_t n, bool several) {
    if (!m_host || !m_list->IsSelectable(n)) return false;
    // Several files fill the ports from this one on, unless a new sample is being made.
    for (const SRow& row : m_rows)
        if (!row.pendingNew.GetFullPath().IsEmpty()) several = false;
    // Choosing several files is offered from the first port of a list with more than one port;
    // elsewhere the host is asked for a single file.
    several = several && n == 0 && m_list->GetPortCount() > 1;
    std::vector<CFileSpec> chosen;
    if (!m_host->ChooseSampleFiles(n, several, chosen) || chosen.empty()) return false;
    // Checked before any port is changed. With 3 ports, 4 files from port 0 are refused as a
    // whole, while 1 file for port 2 gives 2 + 1 = 3 and fits.
    if (n + chosen.size() > m_list->GetPortCount()) {
        QString text = UiText(kWarnTooManyFiles);
        const QString count = QString::number(m_list->GetPortCount());
        // A message with a %s placeholder gets the port count in its place; one without it gets
        // the count added at the end.
        text = text.contains(QStringLiteral("%s")) ? text.replace(QStringLiteral("%s"), count)
                                                   : text + QLatin1Char(' ') + count;
        CLogMessage().ShowWarning(CStr::FromQString(text.trimmed()));
        return false;
    }
    for (size_t i = 0; i < chosen.size(); ++i) {
        // File i belongs to port n + i. When one is skipped, its port keeps what it had and the
        // later files do not move up.
        const uint32_t port = n + static_cast<uint32_t>(i);
        // A file open in an editor that will not close stays out of the ports.
        if (Locked(port) || (m_host->IsEditorOpen(chosen[i]) && !m_host->CloseEditor(chosen[i])))
            continue;
        m_list->SetSampleFile(port, chosen[i]);
    }
    for (uint32_t port = 0; port < m_list->GetPortCount(); ++port)
        if (const std::shared_ptr<CGasAdsSample> sample = m_list->GetSample(port))
            ShowSampleInfo(*sample);
    Refresh();
    m_host->PortSelectionChanged();
    return true;
}

void CAnalysisSamplesSubEditor::RemovePortSample(uint32_t n) {
    if (!m_list->IsSelectable(n)) return;
    // The list deletes only a file of its own making that holds no data.
    m_list->RemovePortSample(n);
    RefreshPortRow(n);
    if (m_host) m_host->PortSelectionChanged();
}

// The port is emptied before the editor opens, so it stays empty if the host returns no file name.
// Otherwise the new name is kept as pending, and the list receives the file after the editor has
// gone and the file exists.
void CAnalysisSamplesSubEditor::NewPortSample(uint32_t n) {
    if (!m_host || !m_list->IsSelectable(n)) return;
    RemovePortSample(n);
    const CFileSpec made = m_host->OpenNewSampleEditor(n);
    if (made.GetFullPath().IsEmpty()) return;
    m_rows[n].pendingNew = made;
    // Sample absent and row locked: together these switch off all four buttons and the input
    // fields until the new sample is settled.
    EnablePortControls(n, false, true);
    WatchPendingNew();
}

// Polls the host every 250 ms for the windows of pending new samples. One timer serves all rows;
// it is made on first use, stops when no row is waiting, and is started again by the next new
// sample.
void CAnalysisSamplesSubEditor::WatchPendingNew() {
    if (!m_pendingWatch) {
        m_pendingWatch = std::make_unique<QTimer>();
        m_pendingWatch->setInterval(250);
        // The lambda uses this object directly. The timer belongs to the object and the connection
        // ends with the timer, so neither may be handed to a longer-lived owner.
        QObject::connect(m_pendingWatch.get(), &QTimer::timeout, [this] {
            bool waiting = false;
            for (uint32_t n = 0; n < m_rows.size(); ++n) {
                const CFileSpec pending = m_rows[n].pendingNew;
                if (IsEmpty(pending)) continue;
                // The window went (saved under the name the row followed, or not saved).
                if (m_host && !m_host->IsEditorOpen(pending))
                    OnNewSampleEditorClosed(n);
                else
                    waiting = true;
            }
            if (!waiting && m_pendingWatch) m_pendingWatch->stop();
        });
    }
    m_pendingWatch->start();
}

// The file's existence tells whether the sample was saved: if it is there the port takes it, if
// not the port is left without it.
void CAnalysisSamplesSubEditor::OnNewSampleEditorClosed(uint32_t n) {
    if (n >= m_rows.size()) return;
    SRow& row = m_rows[n];
    const CFileSpec made = row.pendingNew;
    // Cleared before RefreshPortRow, because Locked would otherwise still see a pending sample and
    // keep the row disabled.
    row.pendingNew = CFileSpec();
    if (!made.GetFullPath().IsEmpty() && made.FileExists()) m_list->SetSampleFile(n, made);
    RefreshPortRow(n);
    if (const std::shared_ptr<CGasAdsSample> sample = m_list->GetSample(n)) ShowSampleInfo(*sample);
    if (m_host) m_host->PortSelectionChanged();
}

// The row's input is committed before the editor opens, so the editor starts from the values shown
// in the row.
void CAnalysisSamplesSubEditor::EditPortSample(uint32_t n) {
    if (!m_host || !m_list->IsSelectable(n)) return;
    const std::shared_ptr<CGasAdsSample> sample = m_list->GetSample(n);
    if (!sample || !AcceptPort(n)) return;
    // AcceptPort has already locked the row; if the editor does not open, the refresh works out
    // the lock afresh and gives the controls back.
    if (!m_host->OpenSampleEditor(n, sample)) RefreshPortRow(n);
}

int CAnalysisSamplesSubEditor::OnMethodSelected(zEvent*) {
    QString path;
    // The list's empty entry, which asks for a method, names no file and therefore starts nothing.
    if (m_method && m_method->TrySelectedFile(path) && !path.isEmpty()) OnMethodChosen(path);
    return 1;
}

// Needs the host's sample id generator, without which nothing changes. The list makes its samples
// from the method, and then the whole set of rows is redrawn, since more than one port may have
// changed.
void CAnalysisSamplesSubEditor::OnMethodChosen(const QString& methodPath) {
    NewSampleIDControl* generator = m_host ? m_host->SampleIdGenerator() : nullptr;
    if (!generator) return;
    m_list->StartFromMethod(CFileSpec(CStr::FromQString(methodPath)), *generator,
                            m_host->NewSampleFolder());
    Refresh();
    m_host->PortSelectionChanged();
}

// Settles the rows after an editor has closed. If A.SMP was saved as B.SMP while open,
// OnSampleRenamed left B.SMP in pendingOpen, and the port takes B.SMP now. That case is tested
// first because the list still names A.SMP for the port, and the last case would load the old file
// again.
void CAnalysisSamplesSubEditor::OnEditorClosed(const CFileSpec& file) {
    for (uint32_t n = 0; n < m_rows.size(); ++n) {
        SRow& row = m_rows[n];
        if (!IsEmpty(row.pendingOpen)) {
            const CFileSpec renamed = row.pendingOpen;
            // Both pending names go before the row is refreshed, as either of them would keep it
            // locked.
            row.pendingNew = row.pendingOpen = CFileSpec();
            m_list->SetSampleFile(n, renamed);
        } else if (SameFile(file, row.pendingNew)) {
            row.pendingNew = row.pendingOpen = CFileSpec();
        } else if (SameFile(file, m_list->GetPortFileSpec(n))) {
            // The editor may have changed the file under the port's sample.
            m_list->ClearSample(n);
            m_list->LoadSample(n, m_list->GetPortFileSpec(n), kAccessExclusive, true);
        } else {
            // Rows that have nothing to do with the closed file are not refreshed, so input not
            // yet committed in them is kept.
            continue;
        }
        RefreshPortRow(n);
    }
    ShowFirstSampleInfo();
}

// Picks the lowest port that holds a sample, so the information shown does not depend on which
// editor closed.
void CAnalysisSamplesSubEditor::ShowFirstSampleInfo() {
    for (uint32_t n = 0; n < m_list->GetPortCount(); ++n)
        if (const std::shared_ptr<CGasAdsSample> sample = m_list->GetSample(n)) {
            ShowSampleInfo(*sample);
            return;
        }
}

// Writes straight into the window's controls, not through fields, so these texts are for display
// and take no part in a commit. A control the window lacks is passed over, which lets templates
// without them use the same code.
void CAnalysisSamplesSubEditor::ShowSampleInfo(const CGasAdsSample& sample) {
    QWidget* wnd = m_view ? m_view->GetWnd() : nullptr;
    const auto* info =
        dynamic_cast<const CGasAdsSmpInfo*>(sample.GetPart(kSubsetSampleInformation));
    if (!wnd || !info) return;
    auto show = [&](unsigned id, const QString& text) {
        if (QWidget* w = FindControl(wnd, static_cast<int>(id))) SetWindowText(w, text);
    };
    show(kCtlPortInfoComment, info->Comment.ToQString());
    show(kCtlPortInfoDescription2, info->GetDescription(2).ToQString());
    show(kCtlPortInfoNumber, QString::number(info->ReservedWord));
    show(kCtlPortInfoMark, info->EnteredData ? UiText(kTextEnteredMark) : QStringLiteral(" "));
}

// Redraws the row from the sample the list already holds; loading the file again is left to
// OnEditorClosed.
void CAnalysisSamplesSubEditor::OnEditorSaved(const CFileSpec& file) {
    for (uint32_t n = 0; n < m_rows.size(); ++n)
        if (SameFile(file, m_list->GetPortFileSpec(n))) RefreshPortRow(n);
}

// Follows a file saved under another name while its editor is open. Names other than SMP or MTH
// are ignored, and so is a change of letter case alone, which SameFile treats as the same file.
void CAnalysisSamplesSubEditor::OnSampleRenamed(const CFileSpec& oldFile,
                                                const CFileSpec& newFile) {
    if (!IsSampleOrMethodFile(newFile) || SameFile(oldFile, newFile)) return;
    for (uint32_t n = 0; n < m_rows.size(); ++n) {
        SRow& row = m_rows[n];
        if (SameFile(oldFile, m_list->GetPortFileSpec(n)) && m_host &&
            m_host->IsEditorOpen(oldFile)) {
            // The list keeps the old name for now: the new one is put aside, which also locks the
            // row, and OnEditorClosed hands it to the port.
            row.pendingOpen = newFile;
        } else if (SameFile(oldFile, row.pendingNew)) {
            // The watch timer asks the host about this name, so it must follow the rename; with
            // the old name the editor would seem to have closed.
            row.pendingNew = newFile;
        } else {
            continue;
        }
        RefreshPortRow(n);
        if (m_host) m_host->PortSelectionChanged();
    }
}

// Finds the row by comparing the event's source with the row's buttons. It returns 1 when a button
// matched and 0 when the event came from elsewhere.
int CAnalysisSamplesSubEditor::OnButton(zEvent* e) {
    for (uint32_t n = 0; n < m_rows.size(); ++n) {
        const SRow& row = m_rows[n];
        if (e->source == row.buttons[0])
            NewPortSample(n);
        else if (e->source == row.buttons[1])
            BrowseSamples(n, true);
        else if (e->source == row.buttons[2])
            EditPortSample(n);
        else if (e->source == row.buttons[3])
            RemovePortSample(n);
        else
            continue;
        return 1;
    }
    return 0;
}

// The base class is constructed before m_rows, so the sub-editor's constructor can already ask
// this view for its window.
CAnalysisSamplesView::CAnalysisSamplesView(std::shared_ptr<CAnalysisSamplesData> list,
                                           IPortSampleHost* host, unsigned templateId,
                                           const SPortRowsOptions& options)
    : CMMFormView(nullptr, templateId),
      m_rows(new CAnalysisSamplesSubEditor(this, std::move(list), host, options)) {
    // The fields must exist before they are attached, and the first Refresh comes after that so
    // that it fills and enables attached controls.
    AttachFields();
    m_rows->Refresh();
}

CAnalysisSamplesView::~CAnalysisSamplesView() {
    // Called in this destructor, while the view's own members still exist, and not left to the
    // base class, which runs after they are gone.
    DestroyParts();
}
