/*
 * Offers the adsorptive files of one folder by description and opens the chosen one on request.
 * The constructors fetch the listing into m_entries before FillList builds the items, and a file's
 * item carries its index in that vector. The item for an adsorptive without a file carries -1,
 * which GetSelectedAdsorptive answers with null. The opened record belongs to the combo and is
 * replaced when another one is asked for.
 */
#include "desktop/conditions/adsorptive_combo_box.h"

#include "desktop/gas/gas_ads_adsorptive.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/records/hub.h"

namespace {
const char16_t* const kPattern = u"*.ADP";
const char16_t* const kStoredEntry = u"**default**";
}  // namespace

CAdsorptiveComboBox::CAdsorptiveComboBox(unsigned id, const CStr& description)
    : CMMComboBoxField(id) {
    // Without a file subsystem the hub stays null and the list holds just the given description.
    if (CFileSubsystem* files = GetFileSubsystem()) {
        m_hub = &files->GetFileManager();
        ListFolder(files->GetTypeDirectoryInfo(0).GetBrowseLocation());
    }
    FillList(description);
}

CAdsorptiveComboBox::CAdsorptiveComboBox(unsigned id, const CStr& description, Hub* hub,
                                         const CStr& folder)
    : CMMComboBoxField(id), m_hub(hub) {
    ListFolder(folder);
    FillList(description);
}

CAdsorptiveComboBox::~CAdsorptiveComboBox() = default;

void CAdsorptiveComboBox::ListFolder(const CStr& folder) {
    auto* manager = dynamic_cast<CFileManager*>(m_hub);
    if (!manager || folder.IsEmpty()) return;
    // A folder is named by a specification that ends in the separator.
    std::u16string slashed = folder.Text();
    if (slashed.back() != u'/') slashed.push_back(u'/');
    manager->ListFiles(CFileSpec(CStr(slashed)), m_entries, {}, {});
}

void CAdsorptiveComboBox::FillList(const CStr& description) {
    ResetContent();
    auto isAdsorptiveFile = [](const SFileListEntry& e) {
        CFileSpec fileSpec;
        fileSpec.SetFileName(e.m_fileName);
        return fileSpec.MatchesExtension(CStr(kPattern));
    };
    // The search runs to the end, so of several files with the same description the last is
    // selected. An empty description matches none.
    int match = -1;
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (isAdsorptiveFile(m_entries[i]) && !description.IsEmpty() &&
            m_entries[i].m_description.Text() == description.Text())
            match = static_cast<int>(i);
    if (match < 0) {
        // The entry that stands for the adsorptive the conditions hold; it is no file.
        SFileListEntry stored;
        stored.m_fileName = CStr(kStoredEntry);
        stored.m_description = description;
        // Appending keeps the indices of the files unchanged. The entry's name does not match the
        // file pattern, so the loop below does not list it a second time.
        m_entries.push_back(stored);
        AddItem(description.ToQString(), -1, true);
    }
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (isAdsorptiveFile(m_entries[i]))
            AddItem(m_entries[i].m_description.ToQString(), static_cast<int>(i),
                    static_cast<int>(i) == match);
}

qvx::CGasAdsAdsorptiveData* CAdsorptiveComboBox::GetSelectedAdsorptive() {
    const int selection = GetCurSel();
    if (selection < 0) return nullptr;
    const int index = GetItemData(selection);
    if (index < 0 || index == kNoItemData) return nullptr;
    // The held record is recognised by its description, so asking again for the same selection
    // does not open the file again.
    if (m_held && m_held->GetDescription().ToQString() == GetItemText(selection)) {
        m_heldSelection = selection;
        return m_held.get();
    }
    // This destroys the record returned earlier, so callers must not keep that pointer across a
    // change of selection.
    m_held.reset();
    m_heldSelection = selection;
    if (static_cast<size_t>(index) >= m_entries.size() || !m_hub) return nullptr;
    const SFileListEntry& entry = m_entries[static_cast<size_t>(index)];
    CFileSpec fileSpec;
    fileSpec.SetDirectory(entry.m_folder);
    fileSpec.SetFileName(entry.m_fileName);
    auto data = std::make_unique<qvx::CGasAdsAdsorptiveData>(m_hub, fileSpec, kAccessSharedRead,
                                                             320, CStr(u"N2"));
    // A record that did not open is dropped here and null is returned; the next call tries the
    // file again.
    if (data->IsOpen()) m_held = std::move(data);
    return m_held.get();
}
