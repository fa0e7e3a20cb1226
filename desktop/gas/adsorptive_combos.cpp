/*
 * Keeps one shared list of the adsorptive files in a folder and offers it in two kinds of combo
 * field. A request for the list compares write times with those of the last request and reopens
 * the files when something changed. The record combo keeps its own copy of the list, so its
 * positions hold until its next fill, and a choice copies the file's values into the edited
 * record. The mnemonic combo works from a set of distinct texts, passed in or gathered once in its
 * constructor.
 */
#include "desktop/gas/adsorptive_combos.h"

#include <filesystem>

#include "desktop/records/file_manager.h"
#include "desktop/records/subset_file.h"

namespace qvx {

namespace {

// A path that cannot be read gives 0 instead of an exception, so a missing folder compares equal
// on the next request and forces no rebuild.
int64_t WriteTime(const std::filesystem::path& path) {
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    return ec ? 0 : static_cast<int64_t>(time.time_since_epoch().count());
}

}  // namespace

// ---- the known list ----

CKnownAdsorptives& CKnownAdsorptives::Instance() {
    static CKnownAdsorptives* list = new CKnownAdsorptives();
    return *list;
}

// The reference is to the shared vector, which a later rebuild refills, so a caller that keeps
// entries needs its own copy.
const std::vector<SKnownAdsorptive>& CKnownAdsorptives::Entries(const CStr& folder) {
    const std::string path = folder.ToUtf8();
    const std::vector<CFileSpec> files = ListAdsorptiveFiles(folder);
    // A file rewritten in place leaves the folder's time alone: the newest file time is the
    // second time that tells a change.
    STimes now;
    now.folderTime = WriteTime(path);
    for (const CFileSpec& itemSpec : files)
        now.contentTime = std::max(now.contentTime, WriteTime(itemSpec.GetFullPath().ToUtf8()));
    auto it = m_times.find(path);
    // The entries hold one folder at a time while times are kept per folder, so the folder itself
    // is compared too. Asking for A, then B, then A again rebuilds three times even when no file
    // changed.
    const bool changed = it == m_times.end() || it->second.folderTime != now.folderTime ||
                         it->second.contentTime != now.contentTime || m_folder != path;
    m_times[path] = now;
    if (!changed) return m_entries;
    m_folder = path;
    ++m_rebuilds;
    m_entries.clear();
    for (const CFileSpec& itemSpec : files) {
        Hub plain;
        CSubsetFile file(&plain, itemSpec, SHubKey{}, kOpenReadOnlyShared);
        if (!file.IsOpen()) continue;
        SKnownAdsorptive entry;
        entry.fileSpec = itemSpec;
        entry.displayName = itemSpec.GetStem().ToQString();
        entry.mnemonic = file.GetAttribute(6).ToQString();
        m_entries.push_back(entry);
    }
    return m_entries;
}

// ---- the adsorptive combo ----

CLocalAdsorptiveCombo::CLocalAdsorptiveCombo(unsigned id, CAdsorptiveDataSubset& record,
                                             bool clearTableOnChoice)
    : CComboAddBrowseCtrl(id, &m_text, {GetAdsorptiveFolder().ToQString()}, "*.ADP"),
      m_record(record),
      m_clearTable(clearTableOnChoice) {
    // Pairs with the pop in the destructor, so the record must outlive the combo.
    m_record.PushSnapshot();
}

CLocalAdsorptiveCombo::~CLocalAdsorptiveCombo() {
    m_record.PopSnapshot();
}

void CLocalAdsorptiveCombo::FillList() {
    ResetContent();
    m_text = m_record.GetDescription().ToQString();
    // Position 0 is the record's own description, with item data -1. The file at m_listed[i]
    // belongs at position i + 1, which is why Choose subtracts 1.
    AddItem(m_text, -1, true);
    m_listed = CKnownAdsorptives::Instance().Entries(GetAdsorptiveFolder());
    for (size_t i = 0; i < m_listed.size(); ++i)
        AddItem(m_listed[i].displayName, static_cast<int>(i), false);
}

bool CLocalAdsorptiveCombo::Choose(int index) {
    if (index <= 0 || static_cast<size_t>(index - 1) >= m_listed.size()) return false;
    const CFileSpec itemSpec = m_listed[static_cast<size_t>(index - 1)].fileSpec;
    Hub* hub = dynamic_cast<CFileManager*>(m_record.GetHub()) ? m_record.GetHub()
                                                              : GetProgramFileManager();
    CAdsorptiveDataSubset chosen(hub, itemSpec, kAccessSharedRead, CAdsorptiveDataSubset::kSubsetId,
                                 CStr(u"N2"));
    if (!chosen.IsOpen()) return false;
    m_record.CopyValues(chosen);
    if (m_clearTable) m_record.ClearCompressibilityTable();
    FillList();
    return true;
}

bool CLocalAdsorptiveCombo::OnSelectionChanged() {
    const int selection = GetCurSel();
    if (selection > 0) Choose(selection);
    return true;
}

bool CLocalAdsorptiveCombo::Commit() {
    const bool result = CComboAddBrowseCtrl::Commit();
    // With position 0 or no selection the text may have been typed, so it becomes the description.
    // A listed file was already copied in by OnSelectionChanged.
    if (GetCurSel() <= 0) m_record.SetDescription(CStr::FromQString(GetText()));
    return result;
}

void CLocalAdsorptiveCombo::RevertAdsorptive() {
    if (m_record.HasSnapshot()) m_record.RestoreSnapshot();
}

// ---- the mnemonic combo ----

CGasMnemonicComboBox::CGasMnemonicComboBox(unsigned id, const std::set<QString>& texts,
                                           const QString& current)
    : CComboAddBrowseCtrl(id, &m_current, {}, "*.ADP"), m_texts(texts), m_current(current) {}

CGasMnemonicComboBox::CGasMnemonicComboBox(unsigned id, const QString& current)
    : CComboAddBrowseCtrl(id, &m_current, {}, "*.ADP"), m_current(current) {
    for (const SKnownAdsorptive& entry :
         CKnownAdsorptives::Instance().Entries(GetAdsorptiveFolder()))
        if (!entry.mnemonic.isEmpty()) m_texts.insert(entry.mnemonic);
}

bool CGasMnemonicComboBox::Attach(CMMBaseView* view) {
    const bool attached = CComboAddBrowseCtrl::Attach(view);
    Refill(true);
    return attached;
}

void CGasMnemonicComboBox::Refill(bool) {
    ResetContent();
    // The match ignores case, so a current text "n2" marks "N2", though the set itself tells the
    // two apart.
    for (const QString& text : m_texts)
        AddItem(text, kNoItemData, text.compare(m_current, Qt::CaseInsensitive) == 0);
}

int CGasMnemonicComboBox::AddText(const QString& text) {
    if (!m_texts.insert(text).second) return -1;
    return AddItem(text, kNoItemData, false);
}

}  // namespace qvx
