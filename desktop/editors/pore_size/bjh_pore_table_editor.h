// The form of the fixed pore-size table of the BJH and Dollimore-Heal reports: a grid of pore
// sizes that falls strictly from the first row to the last, at least two rows and at most 1,000.
#pragma once

#include <QString>
#include <vector>

#include "desktop/records/data_container.h"
#include "desktop/ui/editor.h"
#include "desktop/ui/grid_field.h"

enum EBJHPoreTableIds : unsigned {
    kBjhPoreTableTemplate = 5119,
    kCtlPoreTableGrid = 11162,
    kCtlPoreTableAppend = 2160,
    kCtlPoreTableInsert = 2162,
    kCtlPoreTableClear = 2163,
    kCtlPoreTableDelete = 2164,
    kTxtPoreTablePrompt = 5410,
    kTxtPoreTableColumn = 5414,
};

void RegisterBJHPoreTableTemplates();

// The report's fixed pore sizes as a record of their own, so that the form's snapshot and revert
// touch the table only.
class CBJHFixedPoreRecord : public CDataContainer {
public:
    explicit CBJHFixedPoreRecord(std::vector<double>& sizes) : m_sizes(sizes) {}
    void SetDefaults() override {}
    uint32_t GetDataSize() const override { return 0; }
    uint16_t ReadData(CInStream&) override { return 1; }
    uint16_t WriteData(COutStream&) const override { return 1; }
    void PushSnapshot() override { m_snapshots.push_back(m_sizes); }
    void RestoreSnapshot() override {
        if (!m_snapshots.empty()) m_sizes = m_snapshots.back();
    }
    bool HasSnapshot() const override { return !m_snapshots.empty(); }
    void ClearSnapshots() override { m_snapshots.clear(); }
    void PopSnapshot() override {
        if (!m_snapshots.empty()) m_snapshots.pop_back();
    }
    std::vector<double>& Sizes() { return m_sizes; }

private:
    std::vector<double>& m_sizes;
    std::vector<std::vector<double>> m_snapshots;
};

class BJHPoreTableEditor;

// The grid of the fixed pore sizes; every row command keeps the table and the grid in step.
class CFPTable : public CMMGridSubEditor {
public:
    static constexpr int kMaxRows = 1000;
    static constexpr int kMinRows = 2;
    // Pore sizes in the internal pore-dimension unit (angstrom).
    static constexpr double kFirstSize = 10.0;
    static constexpr double kNewSize = 1.0;
    static constexpr double kLargestSize = 99999.999;

    CFPTable(BJHPoreTableEditor& editor, unsigned id, std::vector<double>& sizes);

    void SetupColumns() override;
    void Reset() { LoadRows(); }
    bool ValidateCellText(int row, int col, const QString& text) override;
    void OnCellChanged(int row, int col, const QString& text) override;
    bool InsertRow(int row) override;
    bool DeleteRow(int row) override;
    void Clear() override;
    bool AppendRow() override;

    // Tops the table up to two sizes and shows one row per size.
    void LoadRows();
    // The pore-size column: 1 to 99999.999 in the pore-dimension unit, three decimals.
    static const TFormatter<double>& SizeFormatter();

private:
    void MarkModified();

    BJHPoreTableEditor& m_editor;
    std::vector<double>& m_sizes;
};

// Made before the editor that is given the record.
struct SBJHFixedPoreRecordHolder {
    explicit SBJHFixedPoreRecordHolder(std::vector<double>& sizes) : m_poreRecord(sizes) {}
    CBJHFixedPoreRecord m_poreRecord;
};

class BJHPoreTableEditor : private SBJHFixedPoreRecordHolder, public CMMIEditor {
public:
    // `nameTextId` names the report in the title (the template's caption is its format).
    BJHPoreTableEditor(unsigned templateId, CContainer* container, std::vector<double>& sizes,
                       unsigned nameTextId, Hub* hub = nullptr, const QString& filePath = {});
    ~BJHPoreTableEditor() override;

    void Revert() override;
    CFPTable* Table() const { return m_table; }

private:
    CFPTable* m_table = nullptr;
};
