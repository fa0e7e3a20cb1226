/*
 * Edits the five report configurations and the script list directly in the report type's state,
 * with a snapshot to go back to on Cancel. A handler that removes or replaces a script first
 * corrects the configurations that refer to it by id, then calls Changed, which rebuilds the list
 * and the five combos from the state. Script id 0 stands for no script throughout. Choosing files
 * and editing a script's text go through two callbacks that can be exchanged, so the handlers do
 * not depend on the dialogs themselves.
 */
#include "desktop/python/editors/udr_editor.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/python/editors/udr_interactive_edit.h"
#include "desktop/python/py_manager.h"
#include "desktop/python/udr_register.h"
#include "desktop/python/udr_script_files.h"
#include "desktop/python/udr_type.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/ui/container.h"
#include "desktop/ui/event_server.h"

namespace {

// The user's Python script folder: the location the file subsystem keeps for scripts (the
// "scripts" folder of the program's home unless the user chose another), where the program
// puts its example report and the description of the qvx module.
CStr UserScriptFolder() {
    // The category number under which the file subsystem is asked for the script folder. Without a
    // subsystem, without an entry for the category or with an empty location, the folder "scripts"
    // beside the program file is used.
    constexpr int32_t kPythonScriptCategory = 16;
    if (CFileSubsystem* files = GetFileSubsystem();
        files && files->HasDirectoryInfo(kPythonScriptCategory)) {
        const CStr folder = files->GetDirectoryInfo(kPythonScriptCategory).GetBrowseLocation();
        if (!folder.IsEmpty()) return folder;
    }
    return CStr::FromQString(QFileInfo(GetProgramFilePath().ToQString()).path() +
                             QStringLiteral("/scripts"));
}

// The characters of a script's name the chooser of each report shows.
constexpr int kScriptNameChars = 28;

// Several files can be picked only when more than one place is free; with 1 or 0 the dialog takes
// a single file, and the limit itself is applied when the files are read. Cancel gives an empty
// vector, which ImportScripts treats as nothing chosen.
std::vector<CStr> ChooseScriptFiles(QWidget* parent, const CStr& title, int freePlaces) {
    QFileDialog dialog(parent, title.ToQString(), UserScriptFolder().ToQString());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(freePlaces > 1 ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Python scripts (*.PY *.PYW *.py *.pyw)"),
                           QStringLiteral("*.PY (*.PY *.py)"),
                           QStringLiteral("*.PYW (*.PYW *.pyw)")});
    if (dialog.exec() != QDialog::Accepted) return {};
    std::vector<CStr> paths;
    for (const QString& f : dialog.selectedFiles()) paths.push_back(CStr::FromQString(f));
    return paths;
}

}  // namespace

// The caller's name and text are held by reference and written only in accept(), so both must
// outlive the dialog and stay unchanged on Cancel.
CUDRScriptEditor::CUDRScriptEditor(QWidget* parent, CStr& name, CStr& text)
    : QDialog(parent), m_nameOut(name), m_textOut(text) {
    auto* layout = new QVBoxLayout(this);
    m_name = new QLineEdit(name.ToQString(), this);
    m_name->setObjectName(QStringLiteral("name"));
    m_text = new QPlainTextEdit(text.ToQString(), this);
    m_text->setObjectName(QStringLiteral("text"));
    // Scripts are read in a fixed-pitch font, where indentation lines up.
    QFont font = m_text->font();
    font.setFamily(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    m_text->setFont(font);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_name);
    layout->addWidget(m_text);
    layout->addWidget(buttons);
    // OK follows the name as it is typed. The direct call below sets the button for the name the
    // dialog opens with, since textChanged has not fired for it.
    auto update = [this] { m_ok->setEnabled(!m_name->text().trimmed().isEmpty()); };
    connect(m_name, &QLineEdit::textChanged, this, update);
    update();
    // Taken back from the fields rather than from the arguments, because the text field turns CR
    // LF into a single line break; comparing with the stored text would report a change the user
    // never made.
    m_shownName = m_name->text();
    m_shownText = m_text->toPlainText();
    resize(700, 500);
}

// The blank test is repeated here because accept() can be called without the OK button. The name
// is stored as typed; trimming serves only the test.
void CUDRScriptEditor::accept() {
    if (m_name->text().trimmed().isEmpty()) return;
    // What the user did not change stays as stored, byte for byte.
    if (m_name->text() != m_shownName) m_nameOut = CStr::FromQString(m_name->text());
    const QString text = m_text->toPlainText();
    if (text != m_shownText) {
        // Stored as imported scripts are: every line ends in CR LF.
        QString lines = text;
        // toPlainText() separates lines with a bare LF, so no CR can be doubled: "a", LF, "b"
        // becomes "a", CR LF, "b".
        lines.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        m_textOut = CStr::FromQString(lines);
    }
    QDialog::accept();
}

CUDREditor::CUDREditor(QWidget* parent, ZEveZad::CUDRType& type) : QDialog(parent), m_type(type) {
    // Cancel restores the options as they are now.
    m_type.PushSnapshot();
    setWindowTitle(m_type.GetTitle().ToQString());
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout();
    // Used only to give the fields their first values. The handlers below fetch the state again
    // each time they run.
    const auto configs = m_type.GetGasAdsState()->Configs;
    for (int i = 0; i < 5; ++i) {
        SRow& row = m_rows[static_cast<size_t>(i)];
        CWideFormat f = LoadFormat(kMsgUDRSlotTitle);
        f % (i + 1);
        grid->addWidget(new QLabel(CStr(f).ToQString(), this), i, 0);
        row.combo = new QComboBox(this);
        // Each kind of control has a base id to which the row is added, so the combo of row 2
        // carries 2565 + 2 = 2567.
        row.combo->setProperty("controlId", kCtlUDRScriptCombo + i);
        // Wide enough for a script's name from the start: the list is often empty when the
        // form opens, and a combo sized to no names stays too narrow to show one.
        row.combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        row.combo->setMinimumContentsLength(kScriptNameChars);
        row.title = new QLineEdit(configs[static_cast<size_t>(i)]->Title.ToQString(), this);
        row.title->setProperty("controlId", kCtlUDRTitle + i);
        row.overlays = new QCheckBox(CStr::CStrFromResource(kMsgUDRUseOverlays).ToQString(), this);
        row.overlays->setProperty("controlId", kCtlUDROverlays + i);
        row.overlays->setChecked(configs[static_cast<size_t>(i)]->UseOverlays != 0);
        row.pressures = new QPushButton(QStringLiteral("..."), this);
        row.pressures->setProperty("controlId", kCtlUDRPressures + i);
        grid->addWidget(row.combo, i, 1);
        grid->addWidget(row.title, i, 2);
        grid->addWidget(row.overlays, i, 3);
        grid->addWidget(row.pressures, i, 4);
        // The combo is still empty at this point; FillCombo fills it at the end of the constructor
        // with m_filling set, so this handler does not take the filling for a choice.
        connect(row.combo, &QComboBox::currentIndexChanged, this, [this, i] { OnScriptChosen(i); });
        // Connected after the field has received its stored title, so that opening the form does
        // not count as a modification. The same order holds for the overlay box.
        connect(row.title, &QLineEdit::textChanged, this, [this, i](const QString& t) {
            m_type.GetGasAdsState()->Configs[static_cast<size_t>(i)]->Title = CStr::FromQString(t);
            m_modified = true;
        });
        connect(row.overlays, &QCheckBox::toggled, this, [this, i](bool on) {
            m_type.GetGasAdsState()->Configs[static_cast<size_t>(i)]->UseOverlays = on ? 1 : 0;
            m_modified = true;
        });
        connect(row.pressures, &QPushButton::clicked, this, [this, i] {
            // The event starts zeroed and is handed to the pressure editor; a nonzero param
            // afterwards is what marks the options as modified.
            zEvent event{};
            event.value = 1;
            m_type.EditPressures(
                &event, m_type.GetGasAdsState()->Configs[static_cast<size_t>(i)]->PressureRange,
                nullptr, nullptr, this);
            if (event.param) m_modified = true;
        });
    }
    layout->addLayout(grid);
    m_list = new QListWidget(this);
    m_list->setProperty("controlId", kCtlUDRScriptList);
    layout->addWidget(m_list);
    auto* row = new QHBoxLayout();
    m_add = new QPushButton(QStringLiteral("Add..."), this);
    m_replace = new QPushButton(QStringLiteral("Replace..."), this);
    m_edit = new QPushButton(QStringLiteral("Edit..."), this);
    m_delete = new QPushButton(QStringLiteral("Delete"), this);
    for (QPushButton* b : {m_add, m_replace, m_edit, m_delete}) row->addWidget(b);
    layout->addLayout(row);
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_replace, &QPushButton::clicked, this, [this] { OnReplace(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OnEdit(); });
    // How long one script may run before it is stopped: a setting of the program, not of the
    // sample.
    auto* limitRow = new QHBoxLayout();
    limitRow->addWidget(new QLabel(QStringLiteral("Stop a script after (s):"), this));
    m_timeLimit = new QDoubleSpinBox(this);
    m_timeLimit->setRange(1, 86400);
    m_timeLimit->setDecimals(0);
    // Kept so that accept() writes the program's setting only when the value in the field differs
    // from it.
    m_timeLimitBefore = CPyManager::GetTimeLimit();
    m_timeLimit->setValue(m_timeLimitBefore);
    limitRow->addWidget(m_timeLimit);
    limitRow->addStretch();
    layout->addLayout(limitRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The default callbacks, which open the real dialogs. SetFileChooser and SetScriptEditorRunner
    // replace them after construction.
    m_chooser = [this](const CStr& title, int free) {
        return ChooseScriptFiles(this, title, free);
    };
    m_runner = [](QWidget* p, CStr& name, CStr& text) {
        CUDRScriptEditor dialog(p, name, text);
        return dialog.exec() == QDialog::Accepted;
    };
    // Done after the snapshot was pushed, because FillCombo may reset a stale choice in the state
    // and Cancel has to undo that as well.
    for (int i = 0; i < 5; ++i) {
        FillCombo(i);
        UpdateRow(i);
    }
    RefreshList();
}

// Balances the push in the constructor after OK and Cancel alike; reject() restores the snapshot
// but leaves it on the stack for this call.
CUDREditor::~CUDREditor() {
    m_type.PopSnapshot();
}

// The options are already in the state, so only the time limit is left to write. It does not touch
// m_modified, as it is not part of the sample.
void CUDREditor::accept() {
    if (m_timeLimit->value() != m_timeLimitBefore) SetPythonTimeLimitByUser(m_timeLimit->value());
    QDialog::accept();
}

// Escape and the window's close button end here too. Clearing m_modified keeps the caller from
// marking the container as changed after the options were restored.
void CUDREditor::reject() {
    m_type.RestoreSnapshot();
    m_modified = false;
    QDialog::reject();
}

// Answers only for the four list buttons; the ids of the rows' controls give null.
QPushButton* CUDREditor::Button(unsigned id) const {
    switch (id) {
        case kCtlUDRAdd:
            return m_add;
        case kCtlUDRReplace:
            return m_replace;
        case kCtlUDREdit:
            return m_edit;
        case kCtlUDRDelete:
            return m_delete;
        default:
            return nullptr;
    }
}

// Rebuilds one row's combo from the script list and selects the configured script. Each item
// carries its script's id as data, so OnScriptChosen can read the id back without relying on list
// positions.
void CUDREditor::FillCombo(int row) {
    auto state = m_type.GetGasAdsState();
    ZEveZad::SUDRConfig& config = *state->Configs[static_cast<size_t>(row)];
    const CUDRScripts& scripts = *state->Scripts;
    // A stored choice that names no script, or a script without the report in use, is no choice.
    const bool exists = scripts.Contains(config.ScriptId);
    if ((!config.Enabled && exists) || (config.Enabled && !exists)) {
        config.Enabled = 0;
        config.ScriptId = 0;
    }
    QComboBox* combo = m_rows[static_cast<size_t>(row)].combo;
    // clear(), addItem() and setCurrentIndex() can all emit currentIndexChanged. Without this flag
    // OnScriptChosen would overwrite the stored choice with "no script" during the rebuild and
    // mark the options as modified.
    m_filling = true;
    combo->clear();
    combo->addItem(CStr::CStrFromResource(kMsgUDRNoScript).ToQString(), 0u);
    int selected = 0;
    for (const auto& s : scripts.Scripts()) {
        combo->addItem(s.name.ToQString(), s.id);
        // Item 0 is the "no script" entry, so scripts start at 1: with ids 7 and 9 and a stored id
        // of 9, the second script is item 2, which is count() - 1 just after it was added.
        if (s.id == config.ScriptId && config.ScriptId != 0) selected = combo->count() - 1;
    }
    combo->setCurrentIndex(selected);
    m_filling = false;
}

// Enabled and ScriptId are always set together here, which keeps the pair consistent for the check
// in FillCombo. An index of -1, a combo without a current item, counts as item 0.
void CUDREditor::OnScriptChosen(int row) {
    if (m_filling) return;
    auto& config = *m_type.GetGasAdsState()->Configs[static_cast<size_t>(row)];
    QComboBox* combo = m_rows[static_cast<size_t>(row)].combo;
    const int index = combo->currentIndex() < 0 ? 0 : combo->currentIndex();
    config.Enabled = index != 0 ? 1 : 0;
    config.ScriptId = index != 0 ? combo->itemData(index).toUInt() : 0;
    UpdateRow(row);
    m_modified = true;
}

// Pressures, overlays and title can be edited only while the row has a script. Call it after
// FillCombo, which may have reset ScriptId.
void CUDREditor::UpdateRow(int row) {
    const SRow& r = m_rows[static_cast<size_t>(row)];
    const bool on = m_type.GetGasAdsState()->Configs[static_cast<size_t>(row)]->ScriptId != 0;
    r.pressures->setEnabled(on);
    r.overlays->setEnabled(on);
    r.title->setEnabled(on);
}

void CUDREditor::RefreshList() {
    const CUDRScripts& scripts = *m_type.GetGasAdsState()->Scripts;
    // clear() loses the current row, so it is remembered and limited to the new length: after
    // deleting the last of three scripts, row 2 becomes row 1. If nothing was selected, nothing is
    // selected afterwards.
    const int before = m_list->currentRow();
    m_list->clear();
    for (const auto& s : scripts.Scripts()) {
        auto* item = new QListWidgetItem(s.name.ToQString(), m_list);
        item->setData(Qt::UserRole, s.id);
    }
    if (before >= 0 && m_list->count() > 0)
        m_list->setCurrentRow(std::min(before, m_list->count() - 1));
    const bool any = m_list->count() > 0;
    m_replace->setEnabled(any);
    m_edit->setEnabled(any);
    m_delete->setEnabled(any);
    m_add->setEnabled(static_cast<uint32_t>(m_list->count()) < scripts.GetMaxCount());
}

// Refreshes all five rows whatever the id, since any of them may use the script that changed.
int CUDREditor::OnScriptsChanged(uint32_t) {
    for (int i = 0; i < 5; ++i) {
        FillCombo(i);
        UpdateRow(i);
    }
    return 0;
}

// The last step of every handler that alters a script. The configurations must already name valid
// ids, because FillCombo resets a row whose script is no longer found.
void CUDREditor::Changed(uint32_t id) {
    RefreshList();
    m_modified = true;
    OnScriptsChanged(id);
}

// Gives 0 when no row is current, which can happen even while the buttons are enabled; the
// handlers then return without doing anything.
uint32_t CUDREditor::SelectedId() const {
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->data(Qt::UserRole).toUInt() : 0;
}

// Shared by Add and Replace. Returns one id per script read, in the order of the files, or nothing
// when the import is refused. An id of 0 means the script was not added, so callers test for it.
std::vector<uint32_t> CUDREditor::ImportScripts(const CStr& title, uint32_t replace,
                                                bool replaceFlag) {
    CUDRScripts& scripts = *m_type.GetGasAdsState()->Scripts;
    // A replacement needs no free place, because the old script is removed before the new one is
    // added. Otherwise the full list is tested first, so that the subtraction cannot go below
    // zero: with 8 of 10 places taken, 2 remain.
    const int free = replaceFlag ? 1
                     : scripts.GetCount() >= scripts.GetMaxCount()
                         ? 0
                         : static_cast<int>(scripts.GetMaxCount() - scripts.GetCount());
    const std::vector<CStr> paths = m_chooser ? m_chooser(title, free) : std::vector<CStr>{};
    SScriptFileImport read;
    if (paths.empty())
        read.code = 5;
    else
        read = ReadScriptFiles(paths, free);
    // A warning and a refusal are separate answers to the same code, so an import can warn and
    // still go on.
    if (const unsigned warning = ScriptImportWarning(read.code))
        CLogMessage().ShowWarningId(warning, this);
    if (ScriptImportRefused(read.code)) return {};
    // Runs only after the files were read and accepted, so a cancelled or refused replacement
    // leaves the old script in place. Removing it before Add also frees its place in a full list.
    if (replace) scripts.Remove(replace);
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < read.names.size(); ++i)
        ids.push_back(scripts.Add(read.names[i], read.texts[i]));
    return ids;
}

// One call to Changed is enough for several new scripts, because it rebuilds the list and the
// combos from the whole state; the loop only looks for the first script that was really added.
void CUDREditor::OnAdd() {
    const CUDRScripts& scripts = *m_type.GetGasAdsState()->Scripts;
    if (scripts.GetCount() >= scripts.GetMaxCount()) return;
    for (uint32_t id : ImportScripts(CStr::CStrFromResource(kMsgUDRImportAddTitle), 0, false))
        if (id) {
            Changed(id);
            return;
        }
}

void CUDREditor::OnReplace() {
    const uint32_t r = SelectedId();
    if (!r) return;
    auto state = m_type.GetGasAdsState();
    // Copied before the import, which removes the script and its name with it. The new text then
    // appears under the name the user already knows, not under the file's.
    const CStr name = state->Scripts->GetName(r);
    const std::vector<uint32_t> ids =
        ImportScripts(CStr::CStrFromResource(kMsgUDRImportReplaceTitle), r, true);
    if (ids.size() != 1 || ids[0] == 0) return;
    state->Scripts->Find(ids[0])->name = name;
    // The new script has a new id. The rows that used the old one must be moved over before
    // Changed runs, or FillCombo would find their id missing and switch them off.
    for (auto& config : state->Configs)
        if (config->ScriptId == r) config->ScriptId = ids[0];
    Changed(ids[0]);
}

void CUDREditor::OnEdit() {
    const uint32_t id = SelectedId();
    CUDRScripts::SScript* script = id ? m_type.GetGasAdsState()->Scripts->Find(id) : nullptr;
    if (!script) return;
    // The editor works on copies, so Cancel leaves the stored script untouched; comparing them
    // afterwards shows whether OK really changed anything.
    CStr name = script->name, text = script->text;
    if (!m_runner || !m_runner(this, name, text)) return;
    bool stored = false;
    if (name != script->name) {
        script->name = name;
        stored = true;
    }
    if (text != script->text) {
        script->text = text;
        stored = true;
    }
    if (stored) Changed(id);
}

void CUDREditor::OnDelete() {
    const uint32_t d = SelectedId();
    auto state = m_type.GetGasAdsState();
    // Remove comes first and its result decides: if nothing was removed, the rows keep their
    // choice and the options are not marked as modified.
    if (!d || !state->Scripts->Remove(d)) return;
    // Several rows may run the same script, so all of them are searched. Title, overlay switch and
    // pressure range stay in the configuration.
    for (auto& config : state->Configs)
        if (config->ScriptId == d) {
            config->Enabled = 0;
            config->ScriptId = 0;
        }
    Changed(0);
}

// The factory receives the type and its container at each opening, and the dialog lives only for
// that call. The container is marked as modified only after OK with a real change; the factory
// returns true after Cancel as well.
void RegisterUDREditors() {
    RegisterUDRInteractiveEditor();
    ZEveZad::CUDRType::SetOptionsEditorFactory([](ZEveZad::CUDRType& type, CContainer& container) {
        CUDREditor editor(QApplication::activeWindow(), type);
        if (editor.exec() == QDialog::Accepted && editor.IsModified()) {
            container.SetModified(true);
            // The sample's window offers to save the change.
            container.UpdateButtons(nullptr);
        }
        return true;
    });
}
