// The combo box of the Po and temperature pages that picks the adsorptive whose saturation
// pressure table the conditions use: the adsorptive files of the program's adsorptive folder by
// their description, with one extra entry for the adsorptive the conditions hold already when no
// file carries its description.
#pragma once

#include <memory>

#include "desktop/core/str.h"
#include "desktop/records/attr_cache.h"
#include "desktop/ui/list_fields.h"

class Hub;
namespace qvx {
class CGasAdsAdsorptiveData;
}

class CAdsorptiveComboBox : public CMMComboBoxField {
public:
    // Lists the adsorptive folder of the program's file subsystem.
    CAdsorptiveComboBox(unsigned id, const CStr& description);
    // Lists a given folder and opens its files through the hub.
    CAdsorptiveComboBox(unsigned id, const CStr& description, Hub* hub, const CStr& folder);
    ~CAdsorptiveComboBox() override;

    void FillList(const CStr& description);
    // The adsorptive of the selected file, opened once and kept by the combo; none for the
    // entry of the stored adsorptive, for no selection and for a file that cannot be opened.
    qvx::CGasAdsAdsorptiveData* GetSelectedAdsorptive();
    const SFileList& Entries() const { return m_entries; }

private:
    void ListFolder(const CStr& folder);

    Hub* m_hub = nullptr;
    SFileList m_entries;
    std::unique_ptr<qvx::CGasAdsAdsorptiveData> m_held;
    int m_heldSelection = -1;
};
