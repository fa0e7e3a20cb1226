/*
 * Imports pore distributions from text files or the clipboard into a sample's list, and removes
 * them again. The dialog works directly on the caller's list, so EditImportedData takes a snapshot
 * first and restores it unless the user confirms. Imports and removals in the dialog end in
 * Refresh, which refills the list box and sets the buttons to match. Files and pasted text go
 * through the same ImportPoreDataText, and whatever it reports is shown through a replaceable
 * warning function or the log message. The template has to be registered before the dialog runs.
 */
#include "desktop/reportdialogs/imported_data_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "desktop/core/log.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/form_dialog.h"
#include "desktop/ui/list_fields.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

void RegisterImportedDataTemplate() {
    std::vector<SDlgItem> items = {
        DlgItem(kCtlImportedList, ECtlKind::ListMulti, "", 0, 0, 1, 4),
        DlgItem(kCtlImportedImport, ECtlKind::Button, "Import...", 0, 1),
        DlgItem(kCtlImportedRemove, ECtlKind::Button, "Remove", 1, 1),
        DlgItem(1, ECtlKind::DefButton, "OK", 2, 1),
        DlgItem(2, ECtlKind::Button, "Cancel", 3, 1),
    };
    RegisterDialogTemplate({static_cast<int>(kImportedDataTemplate), 0, "Imported data", items});
}

// The list is held by reference and edited in place, so it has to outlive the dialog.
CImportedDataDialog::CImportedDataDialog(QWidget* parent, CImportedPoreDataSetList& list)
    : CMMFormDialog(parent, kImportedDataTemplate), m_list(list) {}

// The fields are added before the base class initialises the form, and Refresh comes after it
// because it looks up the controls in the window.
bool CImportedDataDialog::OnInitDialog() {
    m_box = new CMMListBoxField(kCtlImportedList);
    AddField(m_box);
    m_box->Subscribe(kEvSelChanged, this, &CImportedDataDialog::OnSelection);
    auto* import = new CMMButtonField(kCtlImportedImport);
    auto* remove = new CMMButtonField(kCtlImportedRemove);
    AddField(import);
    AddField(remove);
    import->Subscribe(kEvClicked, this, &CImportedDataDialog::OnImport);
    remove->Subscribe(kEvClicked, this, &CImportedDataDialog::OnRemove);
    const bool ok = CMMFormDialog::OnInitDialog();
    Refresh();
    return ok;
}

void CImportedDataDialog::Refresh() {
    // The box exists only from OnInitDialog on. An import made earlier still changes the list and
    // simply has nothing to redraw.
    if (!m_box) return;
    m_box->ResetContent();
    // Rows are added in list order without gaps, so a row's index is also its index in the list.
    // RemoveSelected depends on this.
    for (uint16_t i = 0; i < m_list.GetCount(); ++i)
        m_box->AddString(m_list.GetAt(i).GetName().ToQString());
    if (QWidget* w = FindControl(GetWnd(), kCtlImportedImport))
        w->setEnabled(m_list.GetCount() < CImportedPoreDataSetList::kMaxSets);
    // Refilling changes what is selected, so the Remove button is worked out again. The handler
    // ignores its event, which is why null will do.
    OnSelection(nullptr);
}

int CImportedDataDialog::OnSelection(zEvent*) {
    if (QWidget* w = FindControl(GetWnd(), kCtlImportedRemove))
        w->setEnabled(m_box && !m_box->GetSelectedIndices().empty());
    return 0;
}

// True means the import had nothing to report. The box is refreshed even after a report, so that
// any sets added all the same are shown.
bool CImportedDataDialog::ImportFile(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    if (!in) return false;
    CStr report;
    ImportPoreDataText(in, m_list, report, CStr::FromQString(path));
    if (!report.IsEmpty()) {
        if (warn)
            warn(report);
        else
            CLogMessage().ShowWarning(report);
    }
    Refresh();
    return report.IsEmpty();
}

void CImportedDataDialog::RemoveSelected() {
    if (!m_box) return;
    std::vector<int> selected = m_box->GetSelectedIndices();
    // From the last, so the indexes still to remove keep pointing at their entries.
    std::sort(selected.rbegin(), selected.rend());
    // With rows 1 and 3 selected, 3 goes first and 1 still names the same set. Going upwards,
    // removing 1 would move the old 3 to 2.
    for (int i : selected)
        if (i >= 0 && i < m_list.GetCount()) m_list.RemoveAt(static_cast<size_t>(i));
    Refresh();
}

int CImportedDataDialog::OnImport(zEvent*) {
    const QString file = chooseFile ? chooseFile()
                                    : QFileDialog::getOpenFileName(
                                          GetWnd(), QString(), QString(), QStringLiteral("*.TXT"),
                                          nullptr, QFileDialog::DontUseNativeDialog);
    if (!file.isEmpty()) ImportFile(file);
    return 0;
}

int CImportedDataDialog::OnRemove(zEvent*) {
    RemoveSelected();
    return 0;
}

bool EditImportedData(CImportedPoreDataSetList& list, QWidget* parent,
                      const std::function<void(CImportedDataDialog&)>& script) {
    // The snapshot is pushed before the dialog can change anything and popped on both ways out,
    // which keeps pushes and pops paired. Restoring has to come before the pop.
    list.PushSnapshot();
    CImportedDataDialog dlg(parent, list);
    // The zero timer delays the script until an event loop runs, which is the one inside RunModal.
    // The dialog it captures by reference is still alive then.
    if (script) QTimer::singleShot(0, qApp, [&] { script(dlg); });
    const bool ok = dlg.RunModal();
    if (!ok) list.RestoreSnapshot();
    list.PopSnapshot();
    return ok;
}

// ---- pasting distributions

namespace {

constexpr int kPasteNameTemplate = 1330;
constexpr int kCtlPasteName = 1331;
constexpr unsigned kMsgClipboardEmpty = 3130;
constexpr unsigned kMsgClipboardSource = 3066;

// The name is assigned only after OK, so a cancelled question leaves the caller's text as it was.
bool AskPasteName(QWidget* window, CStr& name) {
    RegisterDialogTemplate({kPasteNameTemplate,
                            0,
                            "Name of the pasted data",
                            {{kCtlPasteName, ECtlKind::Edit, 0, "", 0, 0, 2},
                             {1, ECtlKind::DefButton, 0, "OK", 1, 0},
                             {2, ECtlKind::Button, 0, "Cancel", 1, 1}}});
    QString text;
    CMessageFormDlg dlg(window, kPasteNameTemplate);
    dlg.AddField(new CMMTextEditField(kCtlPasteName, &text, 80));
    if (!dlg.RunModal()) return false;
    name = CStr::FromQString(text);
    return true;
}

}  // namespace

// The result tells whether any set was added, not whether the text was faultless: a report may be
// shown and the call still return true.
bool CImportedPoreDataSetList::PasteFromClipboard(QWidget* window,
                                                  const std::function<void(const CStr&)>& warn,
                                                  const std::function<bool(CStr&)>& askName) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    const QString text = clipboard->text();
    // New sets are taken to be appended, so this count is also the index of the first one pasted.
    const size_t before = m_sets.size();
    CStr report;
    if (text.isEmpty()) {
        report = CStr::CStrFromResource(kMsgClipboardEmpty);
        // The user must hear why nothing was pasted, worded or not.
        if (report.IsEmpty()) report = CStr(u"The clipboard holds no text.");
    } else {
        std::istringstream in(text.toStdString());
        ImportPoreDataText(in, *this, report, CStr::CStrFromResource(kMsgClipboardSource));
    }
    if (!report.IsEmpty()) {
        if (warn)
            warn(report);
        else
            CLogMessage().ShowWarning(report);
    }
    // This also guards the next line, which reads the first new set and would be out of range
    // without one.
    if (m_sets.size() == before) return false;
    // The fragment matches both "Intrusion for Cycle" and "Extrusion for Cycle". Only the first
    // new set is tested, and its name decides for the whole paste.
    if (m_sets[before].GetName().ToQString().contains(QLatin1String("trusion for Cycle"))) {
        CStr name;
        // Declining the question keeps the sets under their own names. Otherwise the name "A"
        // turns "Intrusion for Cycle 1" into "A : Intrusion for Cycle 1".
        if (askName ? askName(name) : AskPasteName(window, name))
            for (size_t i = before; i < m_sets.size(); ++i)
                m_sets[i].SetName(name + u" : " + m_sets[i].GetName());
    }
    return true;
}
