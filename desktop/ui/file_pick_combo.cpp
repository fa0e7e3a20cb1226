/*
 * Fills a combo box with the files of a set of folders and turns the chosen row back into a file
 * path. A file row carries an index into m_paths as its item data and the browse row carries -1,
 * so a refill clears the rows and m_paths together. It then asks the source for files, filters
 * them, adds them and ends with the browse row. Picking that row opens the file selector, and the
 * file chosen there joins the list and becomes the selection. The record's bound name follows the
 * selection and typed text.
 */
#include "desktop/ui/file_pick_combo.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "desktop/records/file_manager.h"
#include "desktop/ui/ui_env.h"

// Marks the browse entry in the list. GetItemText strips it again, so the entry is recognised by
// its bare caption.
static const QChar kBullet(0x2022);

std::vector<SListedFile> IFilePickSource::ListFiles(const QString& folder, const QString& pattern) {
    std::vector<SListedFile> out;
    const QDir dir(folder);
    for (const QFileInfo& fi : dir.entryInfoList({pattern}, QDir::Files, QDir::Name))
        out.push_back({fi.absoluteFilePath(), fi.completeBaseName(), QString()});
    return out;
}

QString IFilePickSource::CachedAttribute(const QString&, int) {
    return {};
}

// A missing folder gives 0, the value each folder starts with in m_folders, so it does not count
// as a change until it appears.
qint64 IFilePickSource::FolderWriteTime(const QString& folder) {
    const QFileInfo fi(folder);
    return fi.exists() ? fi.lastModified().toMSecsSinceEpoch() : 0;
}

QString IFilePickSource::BrowseForFile(const QString& startFolder, const QString& pattern, bool) {
    return QFileDialog::getOpenFileName(nullptr, UiText(1613), startFolder, pattern, nullptr,
                                        QFileDialog::DontUseNativeDialog);
}

IFilePickSource& DefaultFilePickSource() {
    static IFilePickSource s;
    return s;
}

std::vector<SListedFile> CFileManagerPickSource::ListFiles(const QString& folder,
                                                           const QString& pattern) {
    std::vector<SListedFile> out;
    SFileList files;
    const QString slashed = folder.endsWith('/') ? folder : folder + '/';
    // A nonzero result is a failure and gives an empty list. The pattern is not handed to the
    // manager, so it is matched on the names below.
    if (m_manager.ListFiles(CFileSpec(CStr::FromQString(slashed)), files, {}, {}) != 0) return out;
    const QDir dir(folder);
    for (const SFileListEntry& f : files) {
        const QString name = f.m_fileName.ToQString();
        if (!QDir::match(pattern, name)) continue;
        const QString display = f.m_description.IsEmpty() ? QFileInfo(name).completeBaseName()
                                                          : f.m_description.ToQString();
        out.push_back({dir.absoluteFilePath(name), display, f.m_family.ToQString()});
    }
    return out;
}

QString CFileManagerPickSource::CachedAttribute(const QString& path, int attributeId) {
    return m_manager
        .GetCachedAttribute(CFileSpec(CStr::FromQString(path)), static_cast<uint16_t>(attributeId))
        .ToQString();
}

// The comparison ignores case: "*.MTH" accepts "a.mth", and a pattern ending in ".*" accepts any
// extension.
static bool SameExtension(const QString& path, const QString& pattern) {
    const QString ext = QFileInfo(pattern).suffix();
    return ext == QLatin1String("*") ||
           QFileInfo(path).suffix().compare(ext, Qt::CaseInsensitive) == 0;
}

CComboAddBrowseCtrl::CComboAddBrowseCtrl(unsigned id, QString* boundName,
                                         const std::vector<QString>& folders,
                                         const QString& pattern, IFilePickSource* source)
    : CMMComboBoxField(id),
      m_bound(boundName),
      m_browseCaption(UiText(2840)),
      m_pattern(pattern),
      m_source(source ? source : &DefaultFilePickSource()) {
    // Time 0 makes an existing folder count as changed at the first check. The map drops repeated
    // folders and sorts them, so files are listed by folder path and not in the caller's order.
    for (const QString& f : folders) m_folders[f] = 0;
}

bool CComboAddBrowseCtrl::Attach(CMMBaseView* view) {
    if (!CMMComboBoxField::Attach(view)) return false;
    m_remembered = GetCurSel();
    return true;
}

bool CComboAddBrowseCtrl::FoldersChanged() {
    bool changed = false;
    // The loop goes on after the first change so that every folder's time is brought up to date;
    // stopping early would report the remaining folders again at the next call.
    for (auto& [folder, time] : m_folders) {
        const qint64 now = m_source->FolderWriteTime(folder);
        if (now != time) {
            changed = true;
            time = now;
        }
    }
    return changed;
}

int CComboAddBrowseCtrl::AddFileItem(const QString& text, const QString& path, bool select) {
    // The path is stored even when it is empty, because the item data is its index: the first item
    // gets 0, the second 1.
    m_paths.push_back(path);
    if (m_onItem && m_onItem(text)) select = true;
    return AddItem(text, static_cast<int>(m_paths.size()) - 1, select);
}

void CComboAddBrowseCtrl::Refill(bool force) {
    // FoldersChanged stands first so that a forced refill records the new times too; otherwise the
    // next unforced call could rebuild an unchanged list.
    if (!FoldersChanged() && !force) return;
    ResetContent();
    m_paths.clear();
    FillFiles();
    AddBrowseEntry();
}

void CComboAddBrowseCtrl::AddBrowseEntry() {
    if (!m_showBrowse) return;
    AddItem(QString(kBullet) + QLatin1Char(' ') + m_browseCaption, -1, false);
    // Rows may have moved in the refill, so the row a cancelled browse returns to is taken afresh.
    if (GetControl()) m_remembered = GetCurSel();
}

QString CComboAddBrowseCtrl::GetItemText(int index) {
    QString t = CMMListBoxBase::GetItemText(index);
    if (t.startsWith(kBullet) && t.size() >= 2 && t[1] == QLatin1Char(' ')) t.remove(0, 2);
    return t;
}

void CComboAddBrowseCtrl::OnEditChange() {
    if (m_bound) *m_bound = GetText();
}

bool CComboAddBrowseCtrl::PassesFilters(const QString& path) {
    for (const SFilter& f : m_filters) {
        const QString attr = m_source->CachedAttribute(path, f.attributeId);
        if (attr.isEmpty()) continue;  // unknown attributes never hide a file
        // With value "3", an attribute "5" fails when mustEqual is true (false != true), and an
        // attribute "3" fails when it is false.
        if ((attr == f.value) != f.mustEqual) return false;
    }
    return true;
}

void CComboAddBrowseCtrl::AddAttributeFilter(int attributeId, const QString& value,
                                             bool mustEqual) {
    m_filters.push_back({mustEqual, value, attributeId});
}

void CComboAddBrowseCtrl::SetFileName(const QString& name) {
    // The name is stored before the refill because a derived Refill reads it to decide which row
    // to select.
    if (m_bound) *m_bound = name;
    Refill(true);
}

// Only runs the browse step if the browse entry is selected. The argument stays untouched and the
// result is false even after a file was chosen.
bool CComboAddBrowseCtrl::TrySelectedFile(QString&) {
    HandleBrowseEntry(4);
    return false;
}

void CComboAddBrowseCtrl::HandleBrowseEntry(int attributeId) {
    const int sel = GetCurSel();
    // m_inBrowse covers the selector and the selection changes made below, so a nested call cannot
    // open a second selector.
    if (m_inBrowse || sel < 0) return;
    if (GetItemText(sel) != m_browseCaption) {
        m_remembered = sel;  // what a cancelled browse goes back to
        return;
    }
    m_inBrowse = true;
    const QString start = m_folders.empty() ? QString() : m_folders.begin()->first;
    const QString chosen =
        m_source->BrowseForFile(start, m_pattern, !(m_create && m_create->CanCreate()));
    if (chosen.isEmpty()) {
        SetCurSel(m_remembered, true);
        m_inBrowse = false;
        return;
    }
    // The browse entry is taken out and added again after the chosen file, which keeps it behind
    // that file.
    const int last = GetCount() - 1;
    if (last >= 0 && GetItemText(last) == m_browseCaption) {
        if (auto* c = qobject_cast<QComboBox*>(GetControl())) c->removeItem(last);
    }
    if (!QFileInfo::exists(chosen) && m_create && m_create->CanCreate()) m_create->Create(chosen);
    QString text = m_source->CachedAttribute(chosen, attributeId);
    if (text.isEmpty()) text = QFileInfo(chosen).completeBaseName();
    const int index = AddFileItem(text, chosen, false);
    if (m_showBrowse) AddItem(m_browseCaption, -1, false);
    SetCurSel(index, true);
    if (m_bound) *m_bound = text;
    m_remembered = GetCurSel();
    m_inBrowse = false;
}

// True means that a row stands for a file name, not that fileSpec was written: a row with an empty
// path leaves it unchanged. Without such a row, fallback looks for a listed file whose attribute 4
// equals the bound name.
bool CComboAddBrowseCtrl::SelectedFile(QString& fileSpec, bool fallback) {
    const int sel = GetCurSel();
    int pathIndex = sel >= 0 ? GetItemData(sel) : -1;
    if (pathIndex == kNoItemData) pathIndex = -1;
    if (pathIndex < 0) {
        if (!fallback || !m_bound) return false;
        for (size_t i = 0; i < m_paths.size(); ++i)
            if (!m_paths[i].isEmpty() &&
                QString::localeAwareCompare(m_source->CachedAttribute(m_paths[i], 4), *m_bound) ==
                    0) {
                fileSpec = m_paths[i];
                return true;
            }
        return false;
    }
    if (m_bound) *m_bound = GetItemText(sel);
    if (pathIndex < static_cast<int>(m_paths.size()) && !m_paths[pathIndex].isEmpty())
        fileSpec = m_paths[pathIndex];
    return true;
}

bool CComboAddBrowseCtrl::OnSelectionChanged() {
    HandleBrowseEntry(4);
    // The selection is read again because browsing may have moved it to a new file or back to the
    // remembered row.
    const int sel = GetCurSel();
    const int data = sel >= 0 ? GetItemData(sel) : -1;
    return sel >= 0 && data != -1;
}

// ---- file select combo

void CFileSelectComboField::Refill(bool force) {
    // With an empty entry and an unlisted bound name, m_paths holds the empty entry at 0, the
    // bound name at 1 and files from 2 on. Reserving slot 1 now lets the bound row be inserted
    // last without shifting the indexes already given to file rows.
    if (!FoldersChanged() && !force) return;
    ResetContent();
    m_paths.clear();
    if (m_emptyEntry) AddFileItem(m_emptyText, QString(), false);
    const int boundAt = m_emptyEntry ? 1 : 0;
    bool boundShown = !(m_listBound && m_bound && !m_bound->isEmpty());
    // The bound name's path (none) keeps its place among the paths whether or not it is listed.
    const int boundPath = static_cast<int>(m_paths.size());
    if (!boundShown) m_paths.emplace_back();
    // The bound name heads the list, unless a listed file already shows it ("(Default)" for a
    // sample on the default method): that entry is selected instead, so no name shows twice.
    m_onItem = [&](const QString& text) {
        if (boundShown || text != *m_bound) return false;
        boundShown = true;
        return true;
    };
    FillFiles();
    // The callback refers to local variables of this function, so it must be cleared before
    // returning.
    m_onItem = nullptr;
    if (!boundShown) InsertItem(boundAt, *m_bound, boundPath, true);
    AddBrowseEntry();
}

void CFileSelectComboField::FillFiles() {
    bool first = true;
    for (const auto& [folder, time] : m_folders) {
        (void)time;
        for (const SListedFile& f : m_source->ListFiles(folder, m_pattern)) {
            // Taken before the filters: with an empty bound name only the very first listed file
            // can be selected, and none is if that file is filtered out.
            const bool isFirst = first;
            first = false;
            if (!m_family.isEmpty() && f.family != m_family) continue;
            if (!SameExtension(f.path, m_pattern)) continue;
            if (!PassesFilters(f.path) || !AcceptFile(f.path)) continue;
            if (acceptFile && !acceptFile(f.path)) continue;
            AddFileItem(m_listFileNames ? QFileInfo(f.path).completeBaseName() : f.display, f.path,
                        isFirst && m_bound && m_bound->isEmpty());
        }
    }
}

void CMethodCombo::FillFiles() {
    // Added through AddFileItem, so a bound name equal to this text selects the default method
    // instead of getting a row of its own.
    AddFileItem(UiText(1833), m_defaultPath, false);
    CFileSelectComboField::FillFiles();
}
