#include "desktop/shell/file_selector.h"

#include <QCollator>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "desktop/core/log.h"
#include "desktop/records/coord_subset.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_spec.h"
#include "desktop/ui/ui_env.h"

namespace {
constexpr int kEntryRole = Qt::UserRole + 1;

int CollatedCompare(const CStr& a, const CStr& b) {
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
    const QFileInfoList infos = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& info : infos) {
        SFileListEntry e;
        e.m_fileName = CStr::FromQString(info.fileName());
        e.m_folder = CStr::FromQString(folder + '/');
        e.m_lastWriteTime = info.lastModified().toSecsSinceEpoch();
        entries.push_back(e);
    }
}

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
}  // namespace

// ----- the form

CFileSelectorForm::CFileSelectorForm(SFileSelectorSettings& settings, CFileFilterList& filters,
                                     const QString& folder, const QString& proposed,
                                     uint32_t statusMask, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_filters(filters), m_statusMask(statusMask) {
    setObjectName(QStringLiteral("CFileSelector"));
    setWindowTitle(settings.title.isEmpty() ? QStringLiteral("6573") : settings.title);
    m_folder = QDir::cleanPath(folder.isEmpty() ? QDir::currentPath() : folder);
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
        m_fileName = m_pattern;
    }
    filters.defaultPattern = m_pattern;

    m_layout = new QVBoxLayout(this);
    auto* fields = new QFormLayout();
    m_layout->addLayout(fields);
    if (settings.showDirectoryField) {
        m_dirField = new QLineEdit(m_folder, this);
        m_dirField->setObjectName(QStringLiteral("c1437"));
        fields->addRow(QStringLiteral("Folder:"), m_dirField);
        connect(m_dirField, &QLineEdit::editingFinished, this,
                [this]() { OnDirectoryFieldChanged(); });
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
        int passing = 0;
        for (const auto& [value, title] : StatusList()) {
            (void)title;
            if (m_statusMask == 0 || (static_cast<uint32_t>(value) & m_statusMask) != 0) {
                ++passing;
            }
        }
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
        m_status->setCurrentIndex(all >= 0 ? all : 0);
        m_selectedStatus = m_status->currentData().toInt();
        fields->addRow(QStringLiteral("State:"), m_status);
        connect(m_status, &QComboBox::currentIndexChanged, this, [this]() { OnStatusChanged(); });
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
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_layout->addWidget(buttons);

    RefreshFileList();
    if (!HasWildcards(m_fileName)) {
        OnListSelectionChanged();
    }
}

QString CFileSelectorForm::DestinationFile() const {
    return m_destination ? m_destination->text() : QString();
}

int CFileSelectorForm::ColumnKey(int column) const {
    return column >= 0 && column < static_cast<int>(m_columnKeys.size())
               ? m_columnKeys[static_cast<size_t>(column)]
               : 0;
}

bool CFileSelectorForm::CompareFileEntries(const SFileListEntry& a, const SFileListEntry& b,
                                           int column) {
    bool less = false;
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
    m_list->clear();
    ListFolder(m_folder, m_entries, m_excluded);
    for (SFileListEntry& e : m_entries) {
        e.m_statusTitle = CStr::FromQString(m_status ? GetStatusTitle(e.m_status) : QString());
    }
    FillFileList();
}

void CFileSelectorForm::FillFileList() {
    m_list->setSortingEnabled(false);
    m_list->clear();
    const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(
                                         m_pattern.isEmpty() ? QStringLiteral("*") : m_pattern),
                                     QRegularExpression::CaseInsensitiveOption);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const SFileListEntry& e = m_entries[i];
        if (m_status && m_selectedStatus != 0 && (e.m_status & m_selectedStatus) == 0) {
            continue;
        }
        if (m_pattern != QStringLiteral("*.*") &&
            !pattern.match(e.m_fileName.ToQString()).hasMatch()) {
            continue;
        }
        AddFileListItem(e, static_cast<int>(i));
    }
    m_list->setSortingEnabled(true);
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
        if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty() && !m_choiceExt.isEmpty()) {
            name += '.' + m_choiceExt;
        }
        enable = (!name.isEmpty() && QDir::isAbsolutePath(m_folder) && !HasWildcards(name)) ||
                 m_settings.kind == 3 || m_settings.kind == 4;
    }
    m_action->setEnabled(enable);
}

void CFileSelectorForm::OnListSelectionChanged() {
    m_listActsOnAll = false;
    const auto selected = m_list->selectedItems();
    if (!selected.isEmpty()) {
        m_fileName = selected.size() == 1 ? selected.front()->text(0) : m_pattern;
        if (m_fileNameField) {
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
}

void CFileSelectorForm::OnDirectoryFieldChanged() {
    const QString folder = QDir::cleanPath(m_dirField->text().trimmed());
    const bool usable = QFileInfo(folder).isDir();
    // A folder that cannot be used shows red until it is mended.
    m_dirField->setStyleSheet(usable ? QString() : QStringLiteral("background: #ff8080;"));
    if (!usable || folder == m_folder) {
        return;
    }
    m_folder = folder;
    RefreshFileList();
}

void CFileSelectorForm::OnFileNameFieldChanged() {
    QString typed = m_fileNameField ? m_fileNameField->text().trimmed() : m_fileName;
    if (typed.indexOf('/', 1) > 0) {
        // A path: its folder becomes the current one.
        const QFileInfo path(typed);
        if (QFileInfo(path.path()).isDir()) {
            m_folder = QDir::cleanPath(path.path());
            if (m_dirField) {
                m_dirField->setText(m_folder);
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
    m_list->clearSelection();
    if (HasWildcards(typed) && typed != m_pattern) {
        // A typed pattern filters the list.
        m_pattern = typed;
        FillFileList();
        return;
    }
    UpdateOkButton();
}

bool CFileSelectorForm::OnOkRequested() {
    if (m_dirField && !QFileInfo(QDir::cleanPath(m_dirField->text().trimmed())).isDir()) {
        return false;
    }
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
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty() && !m_choiceExt.isEmpty()) {
        name += '.' + m_choiceExt;
    }
    const QString typed = m_folder + '/' + name;
    auto rowPath = [this](QTreeWidgetItem* item) { return m_folder + '/' + item->text(0); };
    const auto selected = m_list->selectedItems();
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
        if (name.isEmpty() || HasWildcards(name) || !QDir::isAbsolutePath(typed)) {
            return false;
        }
        if (!AcceptTypedName(typed)) {
            return false;
        }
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
                CLogMessage().ShowWarning(CStr::FromQString(UiFormat(1519, {name})));
                return false;
            }
        }
        m_selected << typed;
    }
    const QString first = m_selected.front();
    if (QFileInfo::exists(first)) {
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
    if (m_filterListIsDefault) {
        m_filterList.Clear();
        m_filterListIsDefault = false;
    }
    m_filterList.AddFileType(type);
}

void CFileSelector::AddCombinedFilter(const QString& title) {
    m_filterList.AddCombinedFilter(title);
}

QString CFileSelector::WithExtension(const QString& file, const QString& filter) {
    if (!QFileInfo(file).suffix().isEmpty()) {
        return file;
    }
    const QRegularExpression first(QStringLiteral("\\*\\.([A-Za-z0-9_]+)"));
    const QRegularExpressionMatch m = first.match(filter);
    return m.hasMatch() ? file + '.' + m.captured(1) : file;
}

std::unique_ptr<CFileSelectorForm> CFileSelector::MakeForm(QWidget* parent) {
    return std::make_unique<CFileSelectorForm>(m_settings, m_filterList, m_folder, m_proposed,
                                               m_statusMask, parent);
}

QStringList CFileSelector::Select(QWidget* parent) {
    if (m_settings.UsesForm() || m_useForm) {
        std::unique_ptr<CFileSelectorForm> form = MakeForm(parent);
        if (onShowForm) {
            CFileSelectorForm* raw = form.get();
            QTimer::singleShot(0, raw, [this, raw]() { onShowForm(*raw); });
        }
        if (form->exec() != QDialog::Accepted) {
            return {};
        }
        m_destination = form->DestinationFile();
        return form->SelectedPaths();
    }
    QFileDialog dialog(parent, m_settings.title, m_folder);
    // Qt's own dialog: the same everywhere, and the program's checks apply.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    QStringList filters = m_settings.filters;
    if (filters.isEmpty() && !m_filterListIsDefault) {
        filters = m_filterList.DialogFilters();
    }
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
    }
    if (m_settings.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else if (m_settings.multipleSelection) {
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
    if (onShow) {
        QTimer::singleShot(0, &dialog, [this, &dialog]() { onShow(dialog); });
    }
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    QStringList chosen;
    for (const QString& f : dialog.selectedFiles()) {
        const QString path = QFileInfo(f).absoluteFilePath();
        if (m_settings.mustExist && !m_settings.save && !QFileInfo::exists(path)) {
            continue;
        }
        chosen << (m_settings.save ? WithExtension(path, dialog.selectedNameFilter()) : path);
    }
    return chosen;
}
