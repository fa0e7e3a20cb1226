// Combo fields over the known adsorptive files: one that shows the edited record's adsorptive
// and copies a chosen file's properties into it, one that offers the distinct gas mnemonics.
// Both draw on one program-wide list of the adsorptive folder's files, rebuilt only when the
// folder changes.
#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "desktop/gas/adsorptive_data.h"
#include "desktop/ui/file_pick_combo.h"

namespace qvx {

struct SKnownAdsorptive {
    CFileSpec fileSpec;
    QString displayName;
    QString mnemonic;  // attribute 6
};

// The program-wide list of known adsorptive files.
class CKnownAdsorptives {
public:
    static CKnownAdsorptives& Instance();
    // The entries of the folder, rebuilt when it or a file in it changed since the last request.
    const std::vector<SKnownAdsorptive>& Entries(const CStr& folder);
    int RebuildCount() const { return m_rebuilds; }

private:
    struct STimes {
        int64_t folderTime = 0;
        int64_t contentTime = 0;
    };
    std::map<std::string, STimes> m_times;
    std::string m_folder;
    std::vector<SKnownAdsorptive> m_entries;
    int m_rebuilds = 0;
};

class CLocalAdsorptiveCombo : public CComboAddBrowseCtrl {
public:
    // Takes an undo snapshot of the record, dropped again with the combo.
    CLocalAdsorptiveCombo(unsigned id, CAdsorptiveDataSubset& record,
                          bool clearTableOnChoice = false);
    ~CLocalAdsorptiveCombo() override;

    void FillList();
    void Refill(bool) override { FillList(); }
    bool OnSelectionChanged() override;
    bool Commit() override;
    void RevertAdsorptive();
    // Chooses the listed adsorptive at the index (0 is the record's own entry).
    bool Choose(int index);

private:
    CAdsorptiveDataSubset& m_record;
    QString m_text;
    bool m_clearTable;
    std::vector<SKnownAdsorptive> m_listed;
};

class CGasMnemonicComboBox : public CComboAddBrowseCtrl {
public:
    CGasMnemonicComboBox(unsigned id, const std::set<QString>& texts, const QString& current);
    // Every non-empty mnemonic of the known adsorptives.
    CGasMnemonicComboBox(unsigned id, const QString& current);

    bool Attach(CMMBaseView* view) override;
    void Refill(bool) override;
    // Adds a text to the set; -1 when it was listed already.
    int AddText(const QString& text);
    const std::set<QString>& Texts() const { return m_texts; }

private:
    std::set<QString> m_texts;
    QString m_current;
};

}  // namespace qvx
