/*
 * Lets the user pick files or a folder through one of two dialogs. CFileSelector::Select settles
 * the start folder, then runs either the program's own CFileSelectorForm or a CSelectorFileDialog
 * built on Qt's, and returns the chosen paths, none when cancelled. The form reads the folder into
 * m_entries and filters that by pattern and state; the Qt dialog passes its names through OnFileOk
 * and, when saving, OnOverwrite before it closes. Both end by storing the folder in the attached
 * location. File types, families and the location must be set before Select, which builds the
 * dialogs from them.
 */
#include "desktop/shell/file_selector.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCollator>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/records/coord_subset.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_spec.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/records/file_type.h"
#include "desktop/reportdialogs/report_dest_dialog.h"
#include "desktop/shell/account_info.h"
#include "desktop/shell/option_keys.h"
#include "desktop/ui/base_view.h"
#include "desktop/ui/dir_select_edit_field.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"

namespace {
// Role under which each row of the form's list keeps the index of its entry in m_entries.
constexpr int kEntryRole = Qt::UserRole + 1;

int CollatedCompare(const CStr& a, const CStr& b) {
    // Built on the first call and shared by all later comparisons; names sort by the locale's
    // rules rather than by character code.
    static const QCollator collator;
    return collator.compare(a.ToQString(), b.ToQString());
}

bool HasWildcards(const QString& s) {
    return s.contains('*') || s.contains('?');
}

// Lists the folder: through the file manager's attribute cache when the program has one,
// otherwise the plain files with their times.
void ListFolder(const QString& folder, SFileList& entries, const SFileAttrFilterList& excluded) {
    entries.clear();
    if (CFileManager* manager = GetProgramFileManager()) {
        SFileAttrFilterList accepted;
        manager->ListFiles(CFileSpec(CStr::FromQString(folder + '/')), entries, accepted, excluded);
        return;
    }
    // Without a file manager only the name, folder and time are filled in. State, family and
    // description keep their defaults, and the excluded filters are not consulted.
    const QFileInfoList infos = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& info : infos) {
        SFileListEntry e;
        e.m_fileName = CStr::FromQString(info.fileName());
        e.m_folder = CStr::FromQString(folder + '/');
        e.m_lastWriteTime = info.lastModified().toSecsSinceEpoch();
        entries.push_back(e);
    }
}

// A list row that sorts by the values of its entry instead of its cell texts, so that dates order
// by time and not by their local spelling. It points into the form's m_entries: the rows have to
// be cleared before that list is refilled.
class CEntryItem : public QTreeWidgetItem {
public:
    CEntryItem(const SFileListEntry* entry,
               std::function<bool(const SFileListEntry&, const SFileListEntry&, int)> less,
               std::function<int(int)> key)
        : m_entry(entry), m_less(std::move(less)), m_key(std::move(key)) {}
    bool operator<(const QTreeWidgetItem& other) const override {
        const auto& o = static_cast<const CEntryItem&>(other);
        // The view sorts ascending by this order and reverses it itself.
        return m_less(*m_entry, *o.m_entry, m_key(treeWidget()->sortColumn()));
    }
    const SFileListEntry* m_entry;

private:
    std::function<bool(const SFileListEntry&, const SFileListEntry&, int)> m_less;
    std::function<int(int)> m_key;
};

// The open dialog's view of a folder through the item filter: folders and links show, other
// files only when their pattern, state and family are accepted.
class CItemFilterProxy : public QSortFilterProxyModel {
public:
    CItemFilterProxy(SItemFilter filter, QObject* parent)
        : QSortFilterProxyModel(parent), m_filter(std::move(filter)) {}

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files == nullptr) {
            // With any other source model there is no file path to test, so the row shows.
            return true;
        }
        return IncludeItem(files->filePath(files->index(row, 0, parent)), m_filter);
    }

private:
    SItemFilter m_filter;
};

// The columns of the file dialog's detail list, each known by the shell property it shows: the
// property's format identifier (as GUID text in braces) and property identifier.
struct SColumnKey {
    const char* uid;
    int32_t pid;
    int column;  // the dialog's list column
};
// The four columns share this identifier and differ by pid alone. It is still compared on reading,
// because a profile can name properties of another set under the same number.
constexpr const char* kStorageProperties = "{B725F130-47EF-101A-A5F1-02608C9EEBAC}";
constexpr SColumnKey kColumnKeys[] = {
    {kStorageProperties, 10, 0},  // System.ItemNameDisplay: the name
    {kStorageProperties, 12, 1},  // System.Size
    {kStorageProperties, 4, 2},   // System.ItemTypeText
    {kStorageProperties, 14, 3},  // System.DateModified
};
// The default set: the name and the time of the last change (the program's own file number and
// state columns are properties this dialog cannot show).
const std::vector<int> kDefaultColumns = {0, 3};
// Limits how many numbered keys are read or written, whatever count the profile states.
constexpr int32_t kMaxColumnKeys = 20;
constexpr int kNameColumn = 0;
const CStr kColumnSection(u"FileSelector");

// The user's profile of the program, which outlives every home: "<program name>.ini" in the
// folder "Quorvane" of the user's config folder ($XDG_CONFIG_HOME, else ~/.config).
QString ApplicationProfilePath() {
    QString base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        base = QString::fromLocal8Bit(xdg);
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = QString::fromLocal8Bit(home) + QStringLiteral("/.config");
    } else {
        // Neither variable gives a folder: callers take the empty path as having no profile, so
        // nothing is read or kept.
        return {};
    }
    return base + QStringLiteral("/Quorvane/") + GetProgramName().ToQString() +
           QStringLiteral(".ini");
}

QHeaderView* DetailHeader(QFileDialog& dialog) {
    // "treeView" is the object name of the detail view inside Qt's own dialog. A dialog without
    // such a view gives null, which both callers check for.
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    return tree ? tree->header() : nullptr;
}

CStr NumberedKey(const char* key, int index) {
    // "ColumnPID" with index 3 gives "ColumnPID3".
    return CStr::FromQString(QString::fromLatin1(key) + QString::number(index));
}

// The dialog shows the details of its files with the user's column set, or the default set when
// none was kept.
void RestoreColumnSet(QFileDialog& dialog) {
    dialog.setViewMode(QFileDialog::Detail);
    QHeaderView* header = DetailHeader(dialog);
    const QString path = ApplicationProfilePath();
    if (header == nullptr || path.isEmpty()) {
        // The detail view stays switched on, with Qt's own columns.
        return;
    }
    const CProfileFile profile(CStr::FromQString(path));
    int32_t count = 0;
    profile.ReadInt(kColumnSection, CStr(u"ColumnCount"), count, 0);
    std::vector<int> columns;
    // A missing count reads as 0 and a negative one ends the loop at once; both lead to the
    // default set below.
    for (int32_t i = 0; i < std::min(count, kMaxColumnKeys); ++i) {
        CStr uid;
        int32_t pid = 0;
        profile.ReadString(kColumnSection, NumberedKey("ColumnUID", i), uid, 40, CStr());
        profile.ReadInt(kColumnSection, NumberedKey("ColumnPID", i), pid, 0);
        // Pairs matching no column are skipped and repeats are dropped, which the placing below
        // relies on: pids 14, 10, 14 of the known set give the columns {3, 0}.
        for (const SColumnKey& key : kColumnKeys) {
            if (key.pid == pid &&
                uid.ToQString().compare(QLatin1String(key.uid), Qt::CaseInsensitive) == 0 &&
                std::find(columns.begin(), columns.end(), key.column) == columns.end()) {
                columns.push_back(key.column);
            }
        }
    }
    // A kept set of properties this dialog cannot show gives the default set too.
    if (columns.empty()) {
        columns = kDefaultColumns;
    }
    // The names are what the dialog is for, and its header's menu offers no way to show them
    // again: a kept set without them (a hand-edited or foreign profile) shows them first.
    if (std::find(columns.begin(), columns.end(), kNameColumn) == columns.end()) {
        columns.insert(columns.begin(), kNameColumn);
    }
    for (const SColumnKey& key : kColumnKeys) {
        // Columns the header does not have are passed over here and in the loops below.
        if (key.column < header->count()) {
            header->setSectionHidden(
                key.column, std::find(columns.begin(), columns.end(), key.column) == columns.end());
        }
    }
    // Places the columns from the left. As no column occurs twice, the one being moved stands at
    // or right of its place, so those already placed stay put: for {3, 0} the order 0 1 2 3
    // becomes 3 0 1 2, and column 0 is then already at place 1.
    for (int place = 0; place < static_cast<int>(columns.size()); ++place) {
        if (columns[place] < header->count()) {
            header->moveSection(header->visualIndex(columns[place]), place);
        }
    }
    // The header's menu ticks the columns shown (its entries are those after the name).
    const QList<QAction*> entries = header->actions();
    // Menu entry i stands for column i + 1.
    for (int i = 0; i < entries.size() && i + 1 < header->count(); ++i) {
        entries[i]->setChecked(!header->isSectionHidden(i + 1));
    }
}

// Keeps the dialog's visible columns, in their order, as the user's column set.
void SaveColumnSet(QFileDialog& dialog) {
    QHeaderView* header = DetailHeader(dialog);
    const QString path = ApplicationProfilePath();
    if (header == nullptr || path.isEmpty()) {
        return;
    }
    std::vector<const SColumnKey*> shown;
    for (int place = 0; place < header->count(); ++place) {
        // The walk follows the places on screen, so the keys are written in the order in which
        // RestoreColumnSet will place them.
        const int column = header->logicalIndex(place);
        // The name column is kept whatever the header shows: a set without it is never written.
        if (header->isSectionHidden(column) && column != kNameColumn) {
            continue;
        }
        for (const SColumnKey& key : kColumnKeys) {
            if (key.column == column && static_cast<int32_t>(shown.size()) < kMaxColumnKeys) {
                shown.push_back(&key);
            }
        }
    }
    QDir().mkpath(QFileInfo(path).path());
    CProfileFile profile(CStr::FromQString(path));
    // Numbered keys beyond this count, left by a longer set, do no harm: reading stops at the
    // count.
    profile.WriteInt(kColumnSection, CStr(u"ColumnCount"), static_cast<int32_t>(shown.size()));
    for (int i = 0; i < static_cast<int>(shown.size()); ++i) {
        profile.WriteString(kColumnSection, NumberedKey("ColumnUID", i),
                            CStr::FromUtf8(shown[static_cast<size_t>(i)]->uid));
        profile.WriteInt(kColumnSection, NumberedKey("ColumnPID", i),
                         shown[static_cast<size_t>(i)]->pid);
    }
}

// Qt's file dialog with the selector's checks before it takes a name.
class CSelectorFileDialog : public QFileDialog {
public:
    CSelectorFileDialog(QWidget* parent, const QString& title, const QString& folder,
                        std::function<bool(QString&, const QString&)> check)
        : QFileDialog(parent, title, folder), m_check(std::move(check)) {}

    // The name the checks took, with the extension they added (empty: several or none).
    const QString& TakenName() const { return m_taken; }

    void accept() override {
        const QStringList chosen = selectedFiles();
        // Cleared on every attempt, so a refused name does not leave an earlier one behind.
        m_taken.clear();
        if (chosen.size() == 1) {
            QString path = chosen.front();
            // The check may complete the path with an extension; when it refuses, returning here
            // keeps the dialog open.
            if (!m_check(path, selectedNameFilter())) {
                return;
            }
            // Qt's accept reads the choice again by itself, so a completed path that stayed in
            // this variable would be lost.
            if (path != chosen.front()) {
                // The completed name goes back into the name box, then on as if typed so. The
                // box is set directly: the dialog leaves a box that has the focus alone.
                for (QAbstractItemView* view : findChildren<QAbstractItemView*>()) {
                    // Qt takes a selected row ahead of the text in the name box, so the old row
                    // must not stay selected.
                    if (view->selectionModel()) view->selectionModel()->clearSelection();
                }
                if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                    const QFileInfo completed(path);
                    if (completed.absolutePath() != directory().absolutePath()) {
                        setDirectory(completed.absolutePath());  // a name typed with its folder
                    }
                    name->setText(completed.fileName());
                } else {
                    selectFile(path);
                }
            }
            m_taken = path;
        } else {
            // With several names the check can refuse but not complete: each path is a copy, so
            // nothing appended to it goes back to the dialog. One refused name holds back the
            // whole choice.
            for (QString path : chosen) {
                if (!m_check(path, selectedNameFilter())) {
                    return;
                }
            }
        }
        SaveColumnSet(*this);
        QFileDialog::accept();
    }

private:
    std::function<bool(QString&, const QString&)> m_check;
    QString m_taken;
};

QString ExtensionOf(const QString& pattern) {
    // "*.smp" gives "smp", "*.*" gives "*", and text without a dot gives an empty string.
    const int dot = pattern.lastIndexOf('.');
    return dot < 0 ? QString() : pattern.mid(dot + 1);
}

// The location every unset location compares equal to; it is never changed.
bool IsSharedEmptyLocation(const CFileSelectorInfo& location) {
    static const CFileSelectorInfo empty;
    // Compared by value, so any location with these four members at their defaults counts as the
    // empty one. Its sort order is not looked at.
    return location.m_key == empty.m_key && location.m_spec.IsEqual(empty.m_spec) &&
           location.m_status == empty.m_status &&
           location.m_missingMessage == empty.m_missingMessage;
}
}  // namespace

bool IsFolderAllowed(const QString& path) {
    if (!IsOptionKeySet(kOptionAccountMode)) {
        return true;
    }
    const QString program = GetProgramFolder().ToQString();
    const QString data = CAccountInfo::Instance().GetUserDataDirectory();
    // The empty checks are needed because contains() is true for an empty string: an unset folder
    // would otherwise admit every path.
    return (!program.isEmpty() && path.contains(program)) ||
           (!data.isEmpty() && path.contains(data));
}

QString EnsureStartFolder(const QString& folder) {
    // An empty folder goes through without a warning; each dialog then starts from its own
    // default.
    if (folder.isEmpty() || (QFileInfo(folder).isDir() && IsFolderAllowed(folder))) {
        return folder;
    }
    CLogMessage().ShowWarning(CStr::FromQString(UiFormat(1566, {folder})));
    // The sample folder, else the program's "data" folder, else the program's folder.
    const QString program = GetProgramFolder().ToQString();
    CFileSubsystem* files = GetFileSubsystem();
    // Directory category 1 is used when the file subsystem has it. Otherwise a program folder
    // "/opt/app" gives "/opt/app/data", and "/opt/app" itself when that is not a folder.
    QString data = files && files->HasDirectoryInfo(1)
                       ? files->GetDirectoryInfo(1).GetBrowseLocation().ToQString()
                       : program + QStringLiteral("/data");
    return QFileInfo(data).isDir() ? QDir::cleanPath(data) : program;
}

void SetLocationDirectory(CFileSelectorInfo& location, const QString& folder) {
    // The shared empty location stands for every unset one, so writing a folder into it would set
    // them all.
    if (IsSharedEmptyLocation(location)) {
        return;
    }
    location.SetDirectory(CStr::FromQString(folder));
}

QString BrowseForFolder(const QString& from, QWidget* parent) {
    // Kind 13 makes Select show folders only. A cancelled dialog gives an empty string, which the
    // folder field's browse contract reads as no choice.
    CFileSelector browse(SFileSelectorSettings(13), QDir::cleanPath(from.trimmed()));
    const QStringList chosen = browse.Select(parent);
    return chosen.isEmpty() ? QString() : QDir::toNativeSeparators(chosen.front());
}

// ----- the form

namespace {
// The form is a plain dialog; its form fields live in this view of it. Nothing here disables the
// action button: a field in error refuses the confirmation itself (ConfirmChoice says why).
class CFormFieldView : public CMMBaseView {
public:
    explicit CFormFieldView(QWidget* form) : m_form(form) {}
    QWidget* GetWnd() const override { return m_form; }

private:
    QWidget* m_form;
};
}  // namespace

// The order of construction matters. Folder, name and pattern are settled first because the fields
// show them; the state box comes before the list because it decides the columns; and the list is
// filled last, when the action button that UpdateOkButton switches exists.
CFileSelectorForm::CFileSelectorForm(SFileSelectorSettings& settings, CFileFilterList& filters,
                                     const QString& folder, const QString& proposed,
                                     uint32_t statusMask, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_filters(filters), m_statusMask(statusMask) {
    setObjectName(QStringLiteral("CFileSelector"));
    setWindowTitle(settings.title.isEmpty() ? QStringLiteral("6573") : settings.title);
    m_folder = QDir::cleanPath(folder.isEmpty() ? QDir::currentPath() : folder);
    // A proposal "plan.smp" gives the name "plan.smp", the extension "smp" and the pattern
    // "*.smp". Without a proposal, a preset filter "*.smp" becomes both the pattern and the name.
    const QFileInfo choice(proposed);
    m_fileName = proposed.isEmpty() ? QString() : choice.fileName();
    m_choiceExt = choice.suffix();
    // The pattern: the proposed file's extension, else the preset's filter.
    if (!m_choiceExt.isEmpty()) {
        m_pattern = QStringLiteral("*.") + m_choiceExt;
    } else if (!settings.filter.IsEmpty()) {
        m_pattern = settings.filter.ToQString();
    } else {
        m_pattern = QStringLiteral("*.*");
    }
    if (m_fileName.isEmpty()) {
        // A name holding wildcards stands for no file chosen yet; UpdateOkButton and ConfirmChoice
        // test for that.
        m_fileName = m_pattern;
    }
    // Written to the selector's own filter list, which is passed in by reference.
    filters.defaultPattern = m_pattern;

    m_layout = new QVBoxLayout(this);
    auto* fields = new QFormLayout();
    m_layout->addLayout(fields);
    if (settings.showDirectoryField) {
        // The folder can be typed, checked as it is typed, or browsed for with the program's
        // folder selector.
        m_dirText = m_folder;
        m_dirField = new QLineEdit(this);
        // The same number goes to the field object created below; the two belong together.
        SetControlId(m_dirField, 1437);
        fields->addRow(QStringLiteral("Folder:"), m_dirField);
        m_fieldView = std::make_unique<CFormFieldView>(this);
        m_dirSelect = new CMMDirSelectEditField(1437, m_dirText);
        m_fieldView->AddField(m_dirSelect);
        m_dirSelect->SetBrowser(&BrowseForFolder);
        m_dirSelect->Attach(m_fieldView.get());
        if (QToolButton* browse = m_dirSelect->BrowseButton()) {
            browse->setObjectName(QStringLiteral("c1437browse"));
        }
        // A folder taken by the field, typed or browsed for, comes back through this event and
        // makes the form list it.
        m_dirSelect->Subscribe(kEvCommitted, this, [this](zEvent*) {
            OnDirectoryFieldChanged();
            return 0;
        });
    }
    if (settings.showFileNameField) {
        m_fileNameField = new QLineEdit(m_fileName, this);
        m_fileNameField->setObjectName(QStringLiteral("c1430"));
        fields->addRow(QStringLiteral("File name:"), m_fileNameField);
        connect(m_fileNameField, &QLineEdit::editingFinished, this,
                [this]() { OnFileNameFieldChanged(); });
    }
    if (settings.showNameField && settings.kind != 3 && settings.kind != 4) {
        m_nameField = new QLineEdit(this);
        m_nameField->setObjectName(QStringLiteral("c1456"));
        m_nameField->setMaxLength(51);
        fields->addRow(QStringLiteral("Name:"), m_nameField);
        connect(m_nameField, &QLineEdit::textChanged, this,
                [this](const QString& t) { m_nameText = t; });
    }
    if (settings.showStatusFilter) {
        m_status = new QComboBox(this);
        m_status->setObjectName(QStringLiteral("c1433"));
        // Counted before any item is added, because the entry of value 0, which shows all states,
        // is offered only when at least one state passes the mask.
        int passing = 0;
        for (const auto& [value, title] : StatusList()) {
            (void)title;
            if (m_statusMask == 0 || (static_cast<uint32_t>(value) & m_statusMask) != 0) {
                ++passing;
            }
        }
        // A mask of 0 lets every state through. With mask 6, a state of value 2 is offered since 2
        // & 6 is not 0, while one of value 8 goes to m_excluded.
        for (const auto& [value, title] : StatusList()) {
            if (value == 0) {
                if (passing > 0) {
                    m_status->addItem(title, value);
                }
            } else if (m_statusMask == 0 || (static_cast<uint32_t>(value) & m_statusMask) != 0) {
                m_status->addItem(title, value);
            } else {
                // Files of a state the caller does not take are not listed at all.
                m_excluded.emplace_back(kAttrState, CStr::FromQString(QString::number(value)));
            }
        }
        const int all = m_status->findData(0);
        // Without an entry for all states the first one is taken. In an empty box currentData() is
        // invalid and reads as 0, which filters nothing.
        m_status->setCurrentIndex(all >= 0 ? all : 0);
        m_selectedStatus = m_status->currentData().toInt();
        fields->addRow(QStringLiteral("State:"), m_status);
        // Connected only after the index is set: OnStatusChanged fills m_list, which does not
        // exist yet at this point.
        connect(m_status, &QComboBox::currentIndexChanged, this, [this]() { OnStatusChanged(); });
    }
    if (settings.showCombo1449) {
        m_combo1449 = new QComboBox(this);
        m_combo1449->setObjectName(QStringLiteral("c1449"));
        m_combo1449Label = new QLabel(this);
        m_combo1449Label->setObjectName(QStringLiteral("c1455"));
        fields->addRow(m_combo1449Label, m_combo1449);
        connect(m_combo1449, &QComboBox::currentIndexChanged, this, [this]() {
            // -1 stands for no choice, which is also how SetCombo1449Items leaves it.
            m_combo1449Value =
                m_combo1449->currentIndex() < 0 ? -1 : m_combo1449->currentData().toInt();
        });
    }
    if (settings.showDestination) {
        m_destination = new QLineEdit(settings.destinationFile.ToQString(), this);
        m_destination->setObjectName(QStringLiteral("destination"));
        fields->addRow(QStringLiteral("Destination:"), m_destination);
    }

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("c1435"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(settings.multipleSelection ? QAbstractItemView::ExtendedSelection
                                                        : QAbstractItemView::SingleSelection);
    QStringList headers = {UiText(1636), UiText(1637), UiText(1638)};
    // Grows in step with the headers. The numbers are the cases of CompareFileEntries, not
    // positions: with only the last optional column shown the keys are {1, 2, 3, 6}, so list
    // column 3 sorts by m_attribute9.
    m_columnKeys = {1, 2, 3};
    if (m_status) {
        headers << UiText(1639);
        m_columnKeys.push_back(4);
    }
    if (settings.showExtraColumn1640) {
        headers << UiText(1640);
        m_columnKeys.push_back(5);
    }
    if (settings.showExtraColumn1641) {
        headers << UiText(1641);
        m_columnKeys.push_back(6);
    }
    m_list->setHeaderLabels(headers);
    const int h = m_list->fontMetrics().horizontalAdvance('H');
    // Widths in letters, looked up by key - 1, so a column keeps its width wherever it stands: key
    // 6 takes the last value, 25.
    const int widths[] = {13, 25, 15, 8, 10, 25};
    for (int c = 0; c < static_cast<int>(m_columnKeys.size()); ++c) {
        m_list->setColumnWidth(c, h * widths[m_columnKeys[static_cast<size_t>(c)] - 1]);
    }
    m_list->setSortingEnabled(true);
    m_list->sortByColumn(0, Qt::AscendingOrder);
    m_list->setMinimumSize(560, 260);
    m_layout->addWidget(m_list);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            [this]() { OnListSelectionChanged(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this]() { OnListDoubleClick(); });

    auto* buttons = new QDialogButtonBox(this);
    m_action = buttons->addButton(
        settings.buttonText.isEmpty() ? QStringLiteral("OK") : settings.buttonText,
        QDialogButtonBox::AcceptRole);
    m_action->setObjectName(QStringLiteral("c2124"));
    buttons->addButton(QDialogButtonBox::Cancel);
    // accept is virtual, so the connection runs this form's checks, or those of a derived form,
    // before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_layout->addWidget(buttons);

    RefreshFileList();
    // A proposed name is a definite choice: the call drops m_listActsOnAll and sets the button. A
    // pattern leaves the flag as it was.
    if (!HasWildcards(m_fileName)) {
        OnListSelectionChanged();
    }
}

void CFileSelectorForm::SetCombo1449Items(const std::vector<std::pair<QString, int>>& items) {
    if (m_combo1449 == nullptr) {
        return;
    }
    // Adding to an empty box makes its first item current, which would pass for a choice by the
    // user. With signals blocked the handler does not run, so the value is set by hand below.
    const QSignalBlocker quiet(m_combo1449);
    m_combo1449->clear();
    for (const auto& [text, value] : items) {
        m_combo1449->addItem(text, value);
    }
    // Nothing is chosen until the user chooses.
    m_combo1449->setCurrentIndex(-1);
    m_combo1449Value = -1;
}

void CFileSelectorForm::AttachLocation(CFileSelectorInfo* location) {
    m_location = location;
    if (location == nullptr) {
        return;
    }
    if (m_status) {
        // The state filter last used here, else all.
        int index = m_status->findData(location->m_status);
        // The stored state may not be offered in this form.
        if (index < 0) {
            index = m_status->findData(0);
        }
        // The handler would write the state back to the location and fill the list, which happens
        // once at the end anyway.
        const QSignalBlocker quiet(m_status);
        m_status->setCurrentIndex(index);
        m_selectedStatus = index >= 0 ? m_status->itemData(index).toInt() : 0;
    }
    int column = location->m_sortColumn;
    // The stored column may come from a form with more optional columns; one that does not exist
    // here falls back to the name.
    if (column < 0 || column >= m_list->columnCount()) {
        column = 0;
    }
    m_list->sortByColumn(column,
                         location->m_sortAscending != 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    // The entries read by the constructor still hold, so the folder is not read again.
    FillFileList();
}

QString CFileSelectorForm::DestinationFile() const {
    return m_destination ? m_destination->text() : QString();
}

int CFileSelectorForm::ColumnKey(int column) const {
    // Key 0 for a position outside the list makes CompareFileEntries answer false for every pair.
    return column >= 0 && column < static_cast<int>(m_columnKeys.size())
               ? m_columnKeys[static_cast<size_t>(column)]
               : 0;
}

bool CFileSelectorForm::CompareFileEntries(const SFileListEntry& a, const SFileListEntry& b,
                                           int column) {
    bool less = false;
    // The column is a key from m_columnKeys; its sign gives the direction and its absolute value
    // the property compared.
    switch (column < 0 ? -column : column) {
        case 1:
            less = CollatedCompare(a.m_fileName, b.m_fileName) < 0;
            break;
        case 2:
            less = CollatedCompare(a.m_description, b.m_description) < 0;
            break;
        case 3:
            less = a.m_lastWriteTime < b.m_lastWriteTime;
            break;
        case 4:
            less = a.m_status < b.m_status;
            break;
        case 5:
            less = CollatedCompare(a.m_family, b.m_family) < 0;
            break;
        case 6:
            less = CollatedCompare(a.m_attribute9, b.m_attribute9) < 0;
            break;
        default:
            return false;
    }
    return column > 0 ? less : !less;
}

void CFileSelectorForm::RefreshFileList() {
    // The rows point into m_entries, so they go before ListFolder refills it.
    m_list->clear();
    ListFolder(m_folder, m_entries, m_excluded);
    for (SFileListEntry& e : m_entries) {
        e.m_statusTitle = CStr::FromQString(m_status ? GetStatusTitle(e.m_status) : QString());
    }
    FillFileList();
}

void CFileSelectorForm::FillFileList() {
    // Sorting is off while rows go in, so that they are not reordered one by one; switching it on
    // again sorts them once by the current column.
    m_list->setSortingEnabled(false);
    m_list->clear();
    // The expression is anchored and ignores case: "*.smp" matches "Plan.SMP" but not
    // "plan.smp.bak".
    const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(
                                         m_pattern.isEmpty() ? QStringLiteral("*") : m_pattern),
                                     QRegularExpression::CaseInsensitiveOption);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const SFileListEntry& e = m_entries[i];
        // States are bits: with 2 selected, an entry of state 4 is left out because 4 & 2 is 0,
        // and one of state 6 stays. A selected value of 0 shows all.
        if (m_status && m_selectedStatus != 0 && (e.m_status & m_selectedStatus) == 0) {
            continue;
        }
        // "*.*" means every file. As an expression it would demand a dot and hide a name such as
        // "README".
        if (m_pattern != QStringLiteral("*.*") &&
            !pattern.match(e.m_fileName.ToQString()).hasMatch()) {
            continue;
        }
        AddFileListItem(e, static_cast<int>(i));
    }
    m_list->setSortingEnabled(true);
    // Filtering can remove the selected row or all rows, so the button is judged again.
    UpdateOkButton();
}

void CFileSelectorForm::AddFileListItem(const SFileListEntry& entry, int index) {
    auto* item = new CEntryItem(&entry, &CFileSelectorForm::CompareFileEntries,
                                [this](int c) { return ColumnKey(c); });
    item->setText(0, entry.m_fileName.ToQString());
    item->setText(1, entry.m_description.ToQString());
    const QDateTime when = QDateTime::fromSecsSinceEpoch(entry.m_lastWriteTime);
    item->setText(2, QLocale().toString(when.date(), QLocale::ShortFormat) + ' ' +
                         QLocale().toString(when.time(), QLocale::ShortFormat));
    // The optional cells must follow the order in which the constructor adds their headers.
    int column = 3;
    if (m_status) {
        item->setText(column++, entry.m_statusTitle.ToQString());
    }
    if (m_settings.showExtraColumn1640) {
        item->setText(column++, entry.m_family.ToQString());
    }
    if (m_settings.showExtraColumn1641) {
        item->setText(column++, entry.m_attribute9.ToQString());
    }
    item->setData(0, kEntryRole, index);
    m_list->addTopLevelItem(item);
    // Refilling drops the selection, so the row of the current name is selected again. This
    // follows addTopLevelItem because an item has no selection state outside a list.
    if (entry.m_fileName.ToQString() == m_fileName) {
        item->setSelected(true);
        m_list->scrollToItem(item);
    }
}

void CFileSelectorForm::UpdateOkButton() {
    const bool rows = m_list->topLevelItemCount() > 0;
    bool enable = !m_list->selectedItems().isEmpty() || (rows && m_listActsOnAll);
    if (!enable) {
        QString name = m_fileName.trimmed();
        // Completes the name as ConfirmChoice will, so that the button judges the same text:
        // "plan" with the extension "smp" is judged as "plan.smp".
        if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty() && !m_choiceExt.isEmpty()) {
            name += '.' + m_choiceExt;
        }
        // Without a usable selection, a definite name in an absolute folder is enough, while a
        // pattern such as "*.smp" is not. Kinds 3 and 4 keep the button on in any case.
        enable = (!name.isEmpty() && QDir::isAbsolutePath(m_folder) && !HasWildcards(name)) ||
                 m_settings.kind == 3 || m_settings.kind == 4;
    }
    m_action->setEnabled(enable);
}

CFileSelectorForm::~CFileSelectorForm() = default;

void CFileSelectorForm::OnListSelectionChanged() {
    // Once a row has been picked or dropped, the list as a whole is no longer the answer.
    m_listActsOnAll = false;
    const auto selected = m_list->selectedItems();
    if (!selected.isEmpty()) {
        // Several rows have no single name, so the pattern stands in for it, and ConfirmChoice
        // then lets the selection decide. With no row selected, the typed name is kept.
        m_fileName = selected.size() == 1 ? selected.front()->text(0) : m_pattern;
        if (m_fileNameField) {
            // setText does not emit editingFinished, so OnFileNameFieldChanged does not run in
            // answer to it.
            m_fileNameField->setText(m_fileName);
        }
    }
    UpdateOkButton();
}

void CFileSelectorForm::OnListDoubleClick() {
    if (!m_list->selectedItems().isEmpty()) {
        accept();
    } else {
        OnListSelectionChanged();
    }
}

void CFileSelectorForm::OnStatusChanged() {
    m_selectedStatus = m_status ? m_status->currentData().toInt() : 0;
    FillFileList();
    if (m_location) {
        // Stored at once, so the state is remembered even when the form is cancelled.
        m_location->m_status = m_selectedStatus;
    }
}

void CFileSelectorForm::OnDirectoryFieldChanged() {
    if (!m_dirSelect || m_dirSelect->ValidateDirectory() != kFieldValid) return;
    const QString folder = m_dirSelect->TypedFolder();
    // The field can report a folder that is already listed; reading it again would lose the user's
    // selection.
    if (folder == m_folder) return;
    m_folder = folder;
    RefreshFileList();
}

void CFileSelectorForm::OnFileNameFieldChanged() {
    QString typed = m_fileNameField ? m_fileNameField->text().trimmed() : m_fileName;
    // The search starts at the second character: "/a/plan.smp" and "sub/plan.smp" count as paths,
    // while "/plan.smp", with its one slash in front, goes on as a name.
    if (typed.indexOf('/', 1) > 0) {
        // A path: its folder becomes the current one.
        const QFileInfo path(typed);
        if (QFileInfo(path.path()).isDir()) {
            m_folder = QDir::cleanPath(path.path());
            if (m_dirSelect) {
                m_dirSelect->SetDirectoryText(m_folder);
                // The folder came from the name box and is already listed below, so the folder
                // field has no edit of its own left to commit.
                m_dirSelect->SetModified(false);
            }
            RefreshFileList();
        }
        typed = path.fileName();
        if (m_fileNameField) {
            m_fileNameField->setText(typed);
        }
    }
    m_fileName = typed;
    for (const SFileListEntry& e : m_entries) {
        if (e.m_fileName.ToQString() == typed) {
            return;
        }
    }
    // Where several files may be chosen, ConfirmChoice puts selected rows ahead of the name, so an
    // old selection would override what was just typed.
    m_list->clearSelection();
    if (HasWildcards(typed) && typed != m_pattern) {
        // A typed pattern filters the list.
        m_pattern = typed;
        FillFileList();
        // FillFileList has already updated the button.
        return;
    }
    UpdateOkButton();
}

bool CFileSelectorForm::OnOkRequested() {
    if (m_location) {
        // The sort order the user left is kept, whatever the outcome.
        m_location->m_sortColumn = m_list->sortColumn() < 0 ? 0 : m_list->sortColumn();
        m_location->m_sortAscending =
            m_list->header()->sortIndicatorOrder() == Qt::AscendingOrder ? 1 : 0;
    }
    if (!ConfirmChoice()) {
        return false;
    }
    // Unlike the sort order, the folder is kept only for a confirmed choice.
    if (m_location) {
        SetLocationDirectory(*m_location, m_folder);
    }
    return true;
}

// Settles the folder, then the name, then the paths, in that order, because each path is built on
// m_folder. The paths come from the selected rows, from the whole list or from the typed name,
// whichever applies first. When it returns true, m_selected holds at least one path; false keeps
// the form open.
bool CFileSelectorForm::ConfirmChoice() {
    if (m_dirSelect) {
        // A folder that cannot be used is said, and the user mends it where it was typed.
        if (m_dirSelect->ValidateDirectory() != kFieldValid) {
            CLogMessage().ShowWarning(CStr::FromQString(m_dirSelect->GetMessage()));
            m_dirField->setFocus();
            return false;
        }
        // A usable folder typed and not yet taken is the one the choice is made in.
        if (m_dirSelect->TypedFolder() != m_folder) {
            m_dirSelect->SetDirectoryText(m_dirField->text());
            m_dirSelect->SetModified(false);
            // Lists the new folder and moves m_folder, which has to happen before any path is put
            // together.
            OnDirectoryFieldChanged();
        }
    }
    // Text in the box that no editingFinished has delivered yet is taken now.
    if (m_fileNameField && m_fileNameField->text().trimmed() != m_fileName) {
        OnFileNameFieldChanged();
        if (HasWildcards(m_fileName)) {
            return false;  // the pattern was applied to the list instead
        }
    }
    m_fileName = m_fileName.trimmed();
    m_nameText = m_nameText.trimmed();
    m_selected.clear();
    QString name = m_fileName;
    // An extension already typed stays, whatever it is; "plan" becomes "plan.smp" when the
    // proposed file had the extension "smp".
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty() && !m_choiceExt.isEmpty()) {
        name += '.' + m_choiceExt;
    }
    const QString typed = m_folder + '/' + name;
    auto rowPath = [this](QTreeWidgetItem* item) { return m_folder + '/' + item->text(0); };
    const auto selected = m_list->selectedItems();
    // In a form for a single file, a definite name outranks the selected row, which decides only
    // while the name is a pattern. Where several files may be chosen, the selected rows win.
    if (!selected.isEmpty() && (HasWildcards(name) || m_settings.multipleSelection)) {
        // The selection decides, in list order.
        for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = m_list->topLevelItem(i);
            if (item->isSelected()) {
                m_selected << rowPath(item);
                if (!m_settings.multipleSelection) {
                    break;
                }
            }
        }
    } else if (m_listActsOnAll && m_list->topLevelItemCount() > 0) {
        for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
            m_selected << rowPath(m_list->topLevelItem(i));
        }
    } else {
        // Covers an empty name, a pattern with no row selected and a form whose folder is not
        // absolute.
        if (name.isEmpty() || HasWildcards(name) || !QDir::isAbsolutePath(typed)) {
            return false;
        }
        // A derived form can refuse a name here; the list selector refuses files it has already
        // gathered.
        if (!AcceptTypedName(typed)) {
            return false;
        }
        // Only a typed name needs this test: files whose state is outside the mask are excluded
        // from the list, so a selected row has passed it already.
        if (m_status && m_statusMask != 0 && QFileInfo::exists(typed)) {
            CFileManager* manager = GetProgramFileManager();
            const uint16_t state =
                manager
                    ? static_cast<uint16_t>(
                          manager
                              ->GetCachedAttribute(CFileSpec(CStr::FromQString(typed)), kAttrState)
                              .ToQString()
                              .toInt())
                    : 0;
            if (manager && (state & m_statusMask) == 0) {
                CLogMessage().ShowWarning(
                    CStr::FromQString(UiFormat(state == 8 ? 1519 : 1518, {name})));
                return false;
            }
        }
        m_selected << typed;
    }
    // Each branch above has added at least one path or returned. Of several paths, only the first
    // is tested from here on.
    const QString first = m_selected.front();
    if (QFileInfo::exists(first)) {
        // Kinds above 14 treat an existing file as one to be replaced: it is refused without
        // allowOverwrite and otherwise needs a yes. For the other kinds an existing file needs no
        // question.
        if (m_settings.kind > 14) {
            if (!m_settings.allowOverwrite) {
                return false;
            }
            CLogMessage ask;
            ask.AskYesNo(CStr::FromQString(UiFormat(1502, {first})));
            if (!ask.IsYes()) {
                return false;
            }
        }
    } else if (m_settings.mustExist) {
        CLogMessage().ShowWarning(CStr::FromQString(UiFormat(1504, {first})));
        return false;
    } else if (m_settings.kind == 3 || m_settings.kind == 4) {
        // Kinds 3 and 4 may go on with a file that does not exist, once the user agrees; the
        // remaining kinds take such a name without asking.
        CLogMessage ask;
        ask.AskYesNo(CStr::FromQString(UiFormat(1501, {QFileInfo(first).fileName()})));
        if (!ask.IsYes()) {
            return false;
        }
    }
    return true;
}

void CFileSelectorForm::accept() {
    if (OnOkRequested()) {
        QDialog::accept();
    }
}

// ----- the selector

CFileSelector::CFileSelector(SFileSelectorSettings settings, QString folder, QString proposed,
                             uint32_t statusMask)
    : m_settings(std::move(settings)),
      m_folder(std::move(folder)),
      m_proposed(std::move(proposed)),
      m_statusMask(statusMask),
      m_filterList(m_settings),
      m_destination(m_settings.destinationFile.ToQString()) {}

void CFileSelector::AddFileType(int32_t type) {
    // The first type added replaces the preset's list and later ones join it. Clearing the flag
    // also makes Select offer these types as name filters.
    if (m_filterListIsDefault) {
        m_filterList.Clear();
        m_filterListIsDefault = false;
    }
    m_filterList.AddFileType(type);
}

void CFileSelector::AddCombinedFilter(const QString& title) {
    m_filterList.AddCombinedFilter(title);
}

void CFileSelector::AcceptFamily(const CStr& family) {
    m_accepted.emplace_back(kAttrFamily, family);
}

void CFileSelector::ExcludeFamily(const CStr& family) {
    m_excluded.emplace_back(kAttrFamily, family);
}

void CFileSelector::ExcludeFamilyKind(int32_t kind) {
    CFileManager* manager = GetProgramFileManager();
    if (kind == 0 || manager == nullptr) {
        return;
    }
    // The matching filters are taken as they are at this call, so families the manager learns
    // later are not excluded.
    for (const SFileAttrFilter& f : manager->GetFamilyFilters()) {
        if (f.m_kind == kind) {
            m_excluded.push_back(f);
        }
    }
}

bool CFileSelector::UsesItemFilter() const {
    const int32_t kind = m_settings.kind;
    // These kinds, when opening, show their files through CItemFilterProxy; the others and every
    // save dialog keep Qt's own listing.
    return !m_settings.save && ((kind >= 3 && kind <= 9) || kind == 13);
}

SItemFilter CFileSelector::MakeItemFilter() const {
    SItemFilter filter;
    filter.statusMask = m_statusMask;
    // The callback refers to this selector, so the filter must not outlive it. Select keeps to
    // that by giving the proxy to its local dialog.
    filter.matchesPattern = [this](const QString& path) { return MatchesOfferedTypes(path); };
    filter.accepted = m_accepted;
    filter.excluded = m_excluded;
    filter.manager = GetProgramFileManager();
    return filter;
}

QStringList CFileSelector::Places() {
    QStringList places;
    CFileSubsystem* files = GetFileSubsystem();
    if (files == nullptr) {
        return places;
    }
    // The sample folder at the top, then the parameter and start folders.
    for (const int32_t category : {1, 7, 10}) {
        if (!files->HasDirectoryInfo(category)) {
            continue;
        }
        const QString folder =
            QDir::cleanPath(files->GetDirectoryInfo(category).GetBrowseLocation().ToQString());
        // Paths are compared after cleaning, so "/a/b/" and "/a/b" make one place.
        if (!folder.isEmpty() && !places.contains(folder)) {
            places << folder;
        }
    }
    return places;
}

// Repoints m_location to the directory entry for the type of the given path. The filter list gives
// the type's title, the table row with that title gives the type, and the type gives the directory
// category. The path need not exist: OnTypeChange passes a made-up name with just the right
// extension.
void CFileSelector::FollowFileType(const QString& path) {
    CFileSubsystem* files = GetFileSubsystem();
    if (m_location == nullptr || m_settings.kind == 10 || files == nullptr) {
        return;
    }
    const QString title = m_filterList.FindTitleFor(CStr::FromQString(path));
    if (title.isEmpty()) {
        return;
    }
    for (size_t i = 0; i < CFileTypeData::RowCount(); ++i) {
        const SFileTypeInfo& row = CFileTypeData::Row(i);
        // A negative title number marks a row without a title, which must not reach UiText.
        if (row.title >= 0 && UiText(row.title) == title) {
            if (row.type != 0) {
                const int32_t category = CFileSubsystem::CategoryOfType(row.type);
                if (files->HasDirectoryInfo(category)) {
                    m_location = &files->GetDirectoryInfo(category);
                }
            }
            // The first row with the title decides, even when its type is 0 or its category has no
            // directory and the location stays as it was.
            return;
        }
    }
}

QString CFileSelector::WithExtension(const QString& file, const QString& filter) {
    if (!QFileInfo(file).suffix().isEmpty()) {
        return file;
    }
    // Takes the first definite extension of the filter: "plan" with "Samples (*.smp *.old)"
    // becomes "plan.smp". "All files (*.*)" has none, so the name stays as it is.
    const QRegularExpression first(QStringLiteral("\\*\\.([A-Za-z0-9_]+)"));
    const QRegularExpressionMatch m = first.match(filter);
    return m.hasMatch() ? file + '.' + m.captured(1) : file;
}

bool CFileSelector::MatchesOfferedTypes(const QString& path) const {
    if (m_settings.filters.isEmpty()) {
        return m_filterList.Matches(CStr::FromQString(path));
    }
    // The caller's own filters: the patterns in their brackets, "Title (*.A *.B)".
    const QString ext = QFileInfo(path).suffix();
    static const QRegularExpression bracket(QStringLiteral("\\(([^)]*)\\)"));
    for (const QString& filter : m_settings.filters) {
        const QRegularExpressionMatch m = bracket.match(filter);
        // "Plans (*.A;*.B)" yields "*.A;*.B", which is split at blanks and semicolons; a filter
        // without brackets is taken whole as patterns.
        const QString patterns = m.hasMatch() ? m.captured(1) : filter;
        for (const QString& p :
             patterns.split(QRegularExpression(QStringLiteral("[ ;]+")), Qt::SkipEmptyParts)) {
            // A lone "*" has no dot, so ExtensionOf would give an empty string for it; it is kept
            // and, like the "*" from "*.*", accepts every file.
            const QString want = p == QStringLiteral("*") ? p : ExtensionOf(p);
            if (want == QStringLiteral("*") || want.compare(ext, Qt::CaseInsensitive) == 0) {
                return true;
            }
        }
    }
    return false;
}

// Judges one name before the Qt dialog takes it, and may append an extension to it. It tests the
// folder, then the type, then the family, then the file's existence and last its state, stopping
// at the first refusal after telling the user why. The extension is settled early because the
// later tests look up the file under its final name.
bool CFileSelector::OnFileOk(QString& path, const QString& currentFilter) {
    if (m_settings.kind >= 14) {
        return true;
    }
    const QFileInfo info(path);
    if (path.isEmpty() || info.isDir()) {
        // A folder is not a choice to judge here; the dialog handles it itself.
        return true;
    }
    if (!QFileInfo(info.path()).isDir()) {
        CLogMessage().ShowWarning(CStr::FromQString(UiFormat(1932, {info.path()})));
        return false;
    }
    const bool matched = MatchesOfferedTypes(path);
    if (!m_settings.mustExist) {
        // A name without extension, or with one that is no type of the program or none offered
        // here, gets the current type's extension.
        QString current = ExtensionOf(WithExtension(QStringLiteral("x"), currentFilter));
        if (current.isEmpty()) {
            current =
                ExtensionOf(m_filterList.defaultPattern.isEmpty() ? m_settings.filter.ToQString()
                                                                  : m_filterList.defaultPattern);
        }
        // With "*" there is no particular extension to add, so the name stays as typed.
        if (!current.isEmpty() && current != QStringLiteral("*")) {
            const QString ext = info.suffix();
            // With the current extension "smp", "plan" becomes "plan.smp", and "plan.v2" becomes
            // "plan.v2.smp" when "v2" is no type of the program. A name with a known and offered
            // extension is left alone.
            const bool known = !ext.isEmpty() &&
                               CFileTypeData().FindByPattern(CStr::FromQString(path)).type != 0 &&
                               matched;
            if (!known) {
                path += '.' + current;
            }
        }
    } else if (!matched) {
        CLogMessage().ShowWarning(CStr::FromQString(UiText(1423)));
        return false;
    }
    // Built anew from the path, which may have gained an extension since the first QFileInfo.
    const QFileInfo file(path);
    CFileManager* manager = GetProgramFileManager();
    const CFileSpec fileSpec(CStr::FromQString(path));
    const CStr family = manager ? manager->GetCachedAttribute(fileSpec, kAttrFamily) : CStr();
    // A file without a family passes, as does any file when all families are accepted. Otherwise
    // the manager's families or the selector's own accepted ones must admit it, with m_excluded
    // applied in both tests.
    const bool familyAccepted =
        family.IsEmpty() || m_settings.acceptAllFamilies != 0 ||
        (manager && IsFamilyListedAndAllowed(m_excluded, manager->GetFamilyFilters(), family)) ||
        IsFamilyListedAndAllowed(m_excluded, m_accepted, family);
    if (!familyAccepted) {
        QString description = family.ToQString();
        if (manager && !manager->GetFamilyName(300).IsEmpty() &&
            !manager->GetFamilyName(501).IsEmpty() && IsFileOfFamilyKind2(fileSpec)) {
            description += QStringLiteral(" ") + UiText(1383);
        }
        CLogMessage().ShowWarning(
            CStr::FromQString(UiFormat(1418, {file.fileName(), description})));
        return false;
    }
    // A missing file can still be chosen when the user confirms it. Saving skips the question,
    // since a new name is normal there.
    if (m_settings.kind != 2 && !m_settings.save && !file.exists()) {
        CLogMessage ask;
        ask.AskOkCancel(CStr::FromQString(UiFormat(1501, {file.fileName()})));
        if (ask.IsCancel()) {
            return false;
        }
    }
    if (!m_ignoreStatus && manager) {
        const CStr state = manager->GetCachedAttribute(fileSpec, kAttrState);
        const uint16_t value = static_cast<uint16_t>(state.ToQString().toInt());
        // A file without a state passes. Otherwise the state must share a bit with the mask: with
        // mask 6, state 4 passes and state 8 is refused.
        if (!state.IsEmpty() && m_statusMask != 0 && (value & m_statusMask) == 0) {
            CLogMessage().ShowWarning(CStr::FromQString(UiText(1523)));
            return false;
        }
    }
    return true;
}

void CFileSelector::OnTypeChange(QFileDialog& dialog, const QString& type) {
    QString ext = ExtensionOf(WithExtension(QStringLiteral("x"), type));
    if (ext.isEmpty()) {
        ext = QStringLiteral("SMP");  // all files: the program's own type
    }
    // OnFileOk falls back to this pattern when the dialog's filter names no definite extension.
    m_filterList.defaultPattern = QStringLiteral("*.") + ext;
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name != nullptr) {
        const QString typed = name->text().trimmed();
        // Quotes mean that the box holds several names, which cannot be renamed as one; patterns
        // are left alone too.
        if (!typed.isEmpty() && !HasWildcards(typed) && !typed.contains('"')) {
            const QFileInfo info(typed);
            // Only the last extension is exchanged: "a.b.old" becomes "a.b.smp" for the type
            // "smp".
            const QString stem = info.suffix().isEmpty() ? typed : info.completeBaseName();
            name->setText(stem + '.' + ext);
        }
    }
    FollowFileType(QStringLiteral("x.") + ext);
}

// Decides about a name that already exists when saving. Without allowOverwrite the file is refused
// outright; otherwise the user's answer counts. A false result leaves the dialog open for another
// name.
bool CFileSelector::OnOverwrite(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    if (m_settings.allowOverwrite) {
        CLogMessage ask;
        ask.AskYesNo(CStr::FromQString(UiFormat(1502, {name})));
        return ask.IsYes();
    }
    CLogMessage().ShowWarning(CStr::FromQString(UiFormat(1503, {name})));
    return false;
}

// Virtual step of Select: a derived selector supplies its own form here. The settings and the
// filter list go in by reference, and the form writes its pattern into the latter.
std::unique_ptr<CFileSelectorForm> CFileSelector::MakeForm(QWidget* parent) {
    return std::make_unique<CFileSelectorForm>(m_settings, m_filterList, m_folder, m_proposed,
                                               m_statusMask, parent);
}

QStringList CFileSelector::Select(QWidget* parent) {
    // The attached location gives the start folder only when the caller named none.
    if (m_folder.isEmpty() && m_location) {
        m_folder = m_location->GetBrowseLocation().ToQString();
    }
    m_folder = EnsureStartFolder(m_folder);
    // Stays false on every way out except an accepted dialog, so an earlier success does not show
    // after a cancel.
    m_confirmed = false;
    if (m_settings.UsesForm() || m_useForm) {
        std::unique_ptr<CFileSelectorForm> form = MakeForm(parent);
        // Both calls come before exec(): the form opens with its items, and with the state and
        // sort order last used at this location.
        form->SetCombo1449Items(m_combo1449Items);
        form->AttachLocation(m_location);
        if (onShowForm) {
            CFileSelectorForm* raw = form.get();
            // A delay of 0 runs the callback once exec() has started the event loop. The form is
            // the timer's context, so nothing is called after it is gone.
            QTimer::singleShot(0, raw, [this, raw]() { onShowForm(*raw); });
        }
        if (form->exec() != QDialog::Accepted) {
            return {};
        }
        m_confirmed = true;
        // Read now because the form is destroyed on return.
        m_destination = form->DestinationFile();
        m_combo1449Value = form->Combo1449Value();
        return form->SelectedPaths();
    }
    const QString folder = m_folder;
    const bool saving = m_settings.save;
    CSelectorFileDialog dialog(
        parent, m_settings.title, folder, [this, saving](QString& path, const QString& type) {
            if (!OnFileOk(path, type)) {
                return false;
            }
            // The name as it will be saved, with the extension the
            // check added: a file of that name is replaced only when
            // the kind allows it and the user says so.
            const QFileInfo target(path);
            // Opening does not ask about replacing, and neither does a folder or a name that is
            // still free.
            return !saving || !target.exists() || target.isDir() || OnOverwrite(path);
        });
    // Qt's own dialog: the same everywhere, and the program's checks apply. The program asks
    // about replacing a file itself, of the name completed with its extension.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    QStringList filters = m_settings.filters;
    // The caller's own filters come first, then the types added to the filter list; with neither,
    // the dialog gets no name filters from here.
    if (filters.isEmpty() && !m_filterListIsDefault) {
        filters = m_filterList.DialogFilters();
    }
    if (!filters.isEmpty() && m_settings.kind != 13) {
        dialog.setNameFilters(filters);
        // The proposed file's type is the current one: a name typed without an extension gets
        // the proposed file's.
        const QString proposedExt = QFileInfo(m_proposed).suffix();
        if (!proposedExt.isEmpty()) {
            // The word boundary keeps the match exact: for "smp" the mask finds "*.smp" but not
            // "*.smpx". The first filter that matches becomes the current one.
            const QRegularExpression mask(
                QStringLiteral("\\*\\.%1\\b").arg(QRegularExpression::escape(proposedExt)),
                QRegularExpression::CaseInsensitiveOption);
            for (const QString& filter : filters) {
                if (mask.match(filter).hasMatch()) {
                    dialog.selectNameFilter(filter);
                    break;
                }
            }
        }
    }
    if (m_settings.kind == 13) {
        // A folder is chosen: no file types, folders only.
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else if (m_settings.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else if (m_settings.multipleSelection) {
        // AnyFile lets the user type a name that does not exist yet, but takes one file at a time.
        dialog.setFileMode(m_settings.mustExist ? QFileDialog::ExistingFiles
                                                : QFileDialog::AnyFile);
    } else {
        dialog.setFileMode(m_settings.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    if (!m_settings.buttonText.isEmpty()) {
        dialog.setLabelText(QFileDialog::Accept, m_settings.buttonText);
    }
    if (!m_proposed.isEmpty()) {
        dialog.selectFile(m_proposed);
    }
    QList<QUrl> places;
    for (const QString& place : Places()) {
        places << QUrl::fromLocalFile(place);
    }
    // Replaces Qt's standard places, so the sidebar shows just the program's folders.
    dialog.setSidebarUrls(places);
    if (UsesItemFilter()) {
        // The dialog is the proxy's parent and deletes it.
        dialog.setProxyModel(new CItemFilterProxy(MakeItemFilter(), &dialog));
    }
    // Another type: the name typed so far takes its extension, and the location follows it.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [this, &dialog](const QString& type) { OnTypeChange(dialog, type); });
    if (m_settings.save) {
        // A name typed without an extension is the file of the chosen type's: the dialog adds
        // it before anything looks at the name, so the checks and the question about a file
        // that exists see the name that will be written.
        const auto suffixOf = [](const QString& type) {
            return ExtensionOf(WithExtension(QStringLiteral("x"), type));
        };
        // Set once by hand, because filterSelected reports a change by the user and not the filter
        // the dialog starts with.
        dialog.setDefaultSuffix(suffixOf(dialog.selectedNameFilter()));
        QObject::connect(
            &dialog, &QFileDialog::filterSelected, &dialog,
            [&dialog, suffixOf](const QString& type) { dialog.setDefaultSuffix(suffixOf(type)); });
    }
    // A restricted user stays inside the program's and the account's folders: a step outside
    // is refused and the dialog goes back where it was.
    QString lastAllowed = dialog.directory().absolutePath();
    QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog,
                     [&dialog, &lastAllowed](const QString& entered) {
                         // The folder the dialog starts in is allowed, whatever it is.
                         if (entered == lastAllowed || IsFolderAllowed(entered)) {
                             lastAllowed = entered;
                             RestoreColumnSet(dialog);
                             return;
                         }
                         CLogMessage().ShowWarning(CStr::FromQString(UiText(3690)));
                         dialog.setDirectory(lastAllowed);
                     });
    // The user's columns, kept by the last dialog closed with OK.
    RestoreColumnSet(dialog);
    if (onShow) {
        // Delayed like the form's callback, so that it runs while the dialog is open.
        QTimer::singleShot(0, &dialog, [this, &dialog]() { onShow(dialog); });
    }
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    m_confirmed = true;
    QStringList chosen;
    if (m_settings.save && !dialog.TakenName().isEmpty()) {
        // The name the checks saw, asked about and took.
        chosen << QFileInfo(dialog.TakenName()).absoluteFilePath();
    } else {
        for (const QString& f : dialog.selectedFiles()) {
            const QString path = QFileInfo(f).absoluteFilePath();
            // Names that do not exist are left out, so the result can be shorter than the
            // selection.
            if (m_settings.mustExist && !m_settings.save && !QFileInfo::exists(path)) {
                continue;
            }
            chosen << (m_settings.save ? WithExtension(path, dialog.selectedNameFilter()) : path);
        }
    }
    if (!chosen.isEmpty()) {
        // This comes before the folder is stored because it may switch m_location to the directory
        // entry of the chosen file's type, which is the one that should remember the folder.
        FollowFileType(chosen.front());
        if (m_location) {
            SetLocationDirectory(*m_location, QFileInfo(chosen.front()).path());
        }
        if (!ConfirmDestination(chosen, parent)) {
            // Cancelling the destination cancels the whole choice, although the file dialog was
            // accepted.
            m_confirmed = false;
            return {};
        }
    }
    return chosen;
}

// Sets the report destination from the choice and, where the settings ask for it, lets the user
// edit it. The list must not be empty, since its first file provides the folder and extension;
// Select calls it under that condition.
bool CFileSelector::ConfirmDestination(const QStringList& chosen, QWidget* parent) {
    // The destination's file stands for the choice. A listing of several files is one report
    // under a name of its own; the other kinds give one report per file, each named after it.
    const bool listing = m_settings.kind == 7 || m_settings.kind == 8;
    const bool several = chosen.size() > 1 && !listing;
    CFileSpec file(CStr::FromQString(chosen.front()));
    if (chosen.size() > 1) file.SetStem(listing ? CStr::FromQString(UiText(1642)) : CStr(u"*"));
    // Copied before the file is set, so that cancelling brings back the destination as it was
    // before this choice.
    const CReportDest saved = m_reportDest;
    m_reportDest.SetFile(file);
    if (!m_settings.showDestination) {
        // Without the dialog the destination still carries the chosen file.
        return true;
    }
    // The dialog edits a copy, and m_reportDest changes only when it is confirmed.
    CReportDest working = m_reportDest;
    CReportDestDlg dialog(parent, &working, false, several);
    if (!dialog.RunModal()) {
        m_reportDest = saved;
        return false;
    }
    if (several) {
        CFileSpec named = working.GetFile();
        // The user may have put in a fixed name; the star is restored so that several reports do
        // not share one file.
        named.SetStem(CStr(u"*"));
        working.SetFile(named);
    }
    m_reportDest = working;
    return true;
}
