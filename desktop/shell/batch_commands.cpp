/*
 * Turns lists of files and folder names into work done by functions that other code supplies.
 * Conversion runs in two steps: PairConversions first settles the targets and the questions about
 * them, then ConvertFiles runs the converter over the pairs and gathers one result text.
 * ExportByFamilyKind sorts report files by kind and makes one exporter call per kind. The
 * registered converter and report services sit in function-local statics that start empty, so
 * callers must expect an empty function or a null pointer. The folder dialog hands its two lines
 * to CreateDirectoryCommand, which makes the folder and reports the outcome.
 */
#include "desktop/shell/batch_commands.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "desktop/core/log.h"
#include "desktop/core/str.h"
#include "desktop/records/file_spec.h"
#include "desktop/ui/dir_select_edit_field.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"

namespace {
// Returns a reference to the pointer itself so that the setter can assign through it. The static
// is made on first use, so registering does not depend on the initialisation order of other files.
// The object pointed to is not deleted here.
CBatchReportServices*& Services() {
    static CBatchReportServices* services = nullptr;
    return services;
}

FileConverter& Converter() {
    static FileConverter converter;
    return converter;
}

// Only for text shown to the user; the converter gets the full paths.
QString Compact(const QString& path) {
    return CFileSpec(CStr::FromQString(path)).GetCompactPath(54).ToQString();
}
}  // namespace

// cleanPath folds doubled separators and drops a trailing one, so one slash is added back:
// "/data/" and "New" go through "/data//New" to "/data/New/". An empty name gives the parent
// itself.
QString JoinDirectory(const QString& parent, const QString& name) {
    // Joined as path components: "/data" and "New" give "/data/New/", never "/dataNew/".
    return QDir::cleanPath(parent + QLatin1Char('/') + name) + QLatin1Char('/');
}

bool CreateDirectoryCommand(const QString& parent, const QString& name, QString* made) {
    const QString path = JoinDirectory(parent, name);
    // Filled in before the attempt, so the caller has the path after a failure too; only the
    // return value tells the outcome.
    if (made) {
        *made = path;
    }
    // The blank name is refused first because it would join to the parent, and mkpath answers true
    // for a folder that already exists. mkpath also makes missing parent folders.
    const bool ok = !name.trimmed().isEmpty() && QDir().mkpath(path);
    CLogMessage().ShowWarning(CStr::FromQString(UiFormat(ok ? 3660 : 3692, {path})));
    return ok;
}

void SetFileConverter(FileConverter converter) {
    Converter() = std::move(converter);
}

const FileConverter& GetFileConverter() {
    return Converter();
}

std::vector<SConvertPair> PairConversions(const QStringList& sources, const QString& targetFolder,
                                          const std::function<bool(const QString&)>& targetBusy,
                                          const std::function<int(const QString&)>& ask) {
    std::vector<SConvertPair> pairs;
    for (const QString& source : sources) {
        // completeBaseName drops only the last suffix: "run.1.dat" becomes "run.1.SMP".
        const QString target =
            targetFolder + QLatin1Char('/') + QFileInfo(source).completeBaseName() + ".SMP";
        // Tested before the overwrite question, so the user is not asked about a target that would
        // be skipped anyway. Without the function no target counts as busy.
        if (targetBusy && targetBusy(target)) {
            continue;
        }
        if (QFileInfo::exists(target)) {
            // Without `ask` an existing target counts as cancel, so it is never paired for
            // overwriting without a yes.
            const int answer = ask ? ask(target) : 3;
            if (answer == 3) {
                break;  // the pairs made so far are still converted
            }
            if (answer != 1) {
                continue;
            }
        }
        pairs.push_back({source, target});
    }
    return pairs;
}

QString ConvertFiles(const std::vector<SConvertPair>& pairs, int setting,
                     const FileConverter& converter) {
    QString result;
    for (const SConvertPair& p : pairs) {
        // Fresh for each pair, so the text of one file cannot show up under the next.
        QString error;
        // The first test guards against calling an empty std::function, which would throw; without
        // a converter each pair is reported as failed.
        const bool ok = converter && converter(p.source, p.target, setting, error);
        if (!ok) {
            // Every file that was not converted is named, with the reason when there is one.
            result += UiFormat(1794, {Compact(p.source)});
            if (!error.isEmpty()) {
                result += QStringLiteral(" ") + error;
            }
            result += QStringLiteral("\r\n");
            continue;
        }
        // A converter may succeed and still leave a text; message 1793 then replaces 1790 and the
        // text follows it.
        if (error.isEmpty()) {
            result += UiFormat(1790, {Compact(p.source), Compact(p.target)});
        } else {
            result += UiFormat(1793, {Compact(p.source), Compact(p.target)}) + error;
        }
        result += QStringLiteral("\r\n");
    }
    return result;
}

void SetBatchReportServices(CBatchReportServices* services) {
    Services() = services;
}

CBatchReportServices* GetBatchReportServices() {
    return Services();
}

void ExportByFamilyKind(const QStringList& files, const std::function<int(const QString&)>& kindOf,
                        const std::map<int, FileExporter>& exporters,
                        const SReportDestination& destination) {
    // The map's order gives the order of the calls. Files a, b, c of kinds 2, 1, 2 lead to
    // exporter 1 with b, then exporter 2 with a and c.
    std::map<int, QStringList> groups;
    for (const QString& file : files) {
        // Without `kindOf` every file has kind 0 and is exported only if an exporter is registered
        // for 0.
        const int kind = kindOf ? kindOf(file) : 0;
        auto it = exporters.find(kind);
        if (it != exporters.end() && it->second) {
            groups[kind] << file;
        }
    }
    for (const auto& [kind, group] : groups) {
        // at() cannot throw here: a group exists only for a kind whose exporter was found and
        // callable above.
        if (!exporters.at(kind)(group, destination)) {
            break;
        }
    }
}

namespace {
void RegisterCreateDirectoryTemplate() {
    // The initialiser of a static runs once, so opening the dialog again does not register the
    // template twice.
    static const bool done = [] {
        RegisterDialogTemplate({static_cast<int>(kCreateDirectoryTemplate),
                                0,
                                "Create Directory",
                                {DlgItem(0, ECtlKind::Static, "Parent folder:", 0, 0),
                                 DlgItem(kCtlParentFolder, ECtlKind::Edit, "", 0, 1, 2),
                                 DlgItem(0, ECtlKind::Static, "New folder:", 1, 0),
                                 DlgItem(kCtlNewFolderName, ECtlKind::Edit, "", 1, 1, 2),
                                 DlgItem(IDOK, ECtlKind::DefButton, "OK", 2, 1),
                                 DlgItem(IDCANCEL, ECtlKind::Button, "Cancel", 2, 2)}});
        return true;
    }();
    (void)done;
}
}  // namespace

CreateDirectoryDlg::CreateDirectoryDlg(const QString& parentFolder, QWidget* parent)
    : CMMFormDialog(parent, kCreateDirectoryTemplate), m_parentFolder(parentFolder) {
    RegisterCreateDirectoryTemplate();
    m_parentField = new CMMDirSelectEditField(kCtlParentFolder, m_parentFolder);
    AddField(m_parentField);
    // Any name: one that cannot be made is reported when OK tries it.
    m_nameField = new CMMTextEditField(kCtlNewFolderName, &m_name, 0, 0, 0, 0);
    AddField(m_nameField);
}

// Null when the field's control is not a line edit; the same holds for NameField.
QLineEdit* CreateDirectoryDlg::ParentField() const {
    return qobject_cast<QLineEdit*>(m_parentField->GetControl());
}

QLineEdit* CreateDirectoryDlg::NameField() const {
    return qobject_cast<QLineEdit*>(m_nameField->GetControl());
}

bool CreateDirectoryDlg::OnApply() {
    // What the two lines show now, taken or not yet taken when OK was pressed.
    m_created = CreateDirectoryCommand(m_parentField->GetText().trimmed(),
                                       m_nameField->GetText().trimmed(), &m_made);
    // True even when the folder was not made: the command has already told the user, and Created()
    // and Made() keep the result.
    return true;
}

CLibraryManagerDlg::CLibraryManagerDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CLibraryManagerDlg"));
    setWindowTitle(UiText(2921));
    auto* layout = new QHBoxLayout(this);
    m_libraries = new QComboBox(this);
    m_libraries->setObjectName(QStringLiteral("c2195"));
    m_manage = new QPushButton(QStringLiteral("Manage..."), this);
    m_manage->setObjectName(QStringLiteral("c2194"));
    // The list has just been made and is empty, so the button starts disabled.
    m_manage->setEnabled(m_libraries->count() > 0);
    layout->addWidget(m_libraries, 1);
    layout->addWidget(m_manage);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close);
}
