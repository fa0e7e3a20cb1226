// The grid that edits a saturation-pressure table (two to ten rows of pressure and temperature,
// pressures rising) and the form that holds it.
#pragma once

#include "desktop/gas/psat_vs_t_dc.h"
#include "desktop/ui/editor.h"
#include "desktop/ui/grid_field.h"

namespace qvx {

class CPSatVTTable : public CMMGridSubEditor {
public:
    static constexpr int kMinRows = 2;
    static constexpr int kMaxRows = 10;

    CPSatVTTable(CMMBaseView* view, unsigned id, CPsatVsTDC& table);

    void SetupColumns() override;
    void Refresh() override;
    bool AppendRow() override;
    bool InsertRow(int row) override;
    bool DeleteRow(int row) override;
    void Clear() override;
    bool ValidateCellText(int row, int col, const QString& text) override;
    void OnCellChanged(int row, int col, const QString& text) override;

    CPsatVsTDC& Table() { return m_table; }

private:
    void FillRow(int row);

    CPsatVsTDC& m_table;
};

class PSatTableEditor : public CMMIEditor {
public:
    static constexpr unsigned kTemplateId = 1379;
    enum : unsigned { kGrid = 100, kAppend = 2160, kInsert = 2162, kDelete = 2164 };

    // `owner` holds the record (its file path names the hub key); `name` goes into the caption.
    PSatTableEditor(CPsatVsTDC& table, CContainer* container, const QString& name, Hub* hub,
                    const QString& filePath);
    ~PSatTableEditor() override;

    CPSatVTTable* Grid() const { return m_grid; }

    // The table's page beside `owner` in its container: brought forward when one is open, else
    // opened there with the editor in it.
    static void OpenBeside(CContainer* container, Editor* owner, CPsatVsTDC& table,
                           const QString& name, Hub* hub, const QString& filePath);

private:
    CPSatVTTable* m_grid;
};

void RegisterPsatTableTemplate();

}  // namespace qvx
