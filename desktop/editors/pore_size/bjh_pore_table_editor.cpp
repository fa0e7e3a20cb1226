/*
 * Edits a list of pore sizes in a one-column grid and checks that they fall strictly from row to
 * row. A typed value is compared with its neighbours by ValidateCellText and stored by
 * OnCellChanged, while the row operations change the vector and then rebuild the grid through
 * LoadRows. Both paths mark the editor and its container as modified. Revert restores the record
 * first and resets the grid afterwards, so that the grid shows the restored sizes.
 */
#include "desktop/editors/pore_size/bjh_pore_table_editor.h"

#include <memory>

#include "desktop/core/base_units.h"
#include "desktop/core/str.h"
#include "desktop/core/units.h"
#include "desktop/editors/pore_size/psd_form_support.h"
#include "desktop/reporttypes/pore_size/bjh_report.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/container.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dialog_template.h"

void RegisterBJHPoreTableTemplates() {
    std::vector<SDlgItem> items = {
        DlgItem(kCtlPoreTableGrid, ECtlKind::Grid, "", 0, 0, 4),
        DlgItem(kCtlPoreTableInsert, ECtlKind::Button, "&Insert", 1, 0),
        DlgItem(kCtlPoreTableDelete, ECtlKind::Button, "&Delete", 1, 1),
        DlgItem(kCtlPoreTableClear, ECtlKind::Button, "C&lear", 1, 2),
        DlgItem(kCtlPoreTableAppend, ECtlKind::Button, "&Append", 1, 3),
    };
    RegisterDialogTemplate(
        {static_cast<int>(kBjhPoreTableTemplate), 0, "%s: fixed pore sizes", items});
}

// ---- the grid

// The sizes are pore sizes of the report: shown and typed as the report prints them, in the
// length unit as a radius, diameter or width by the pore dimension.
const TFormatter<double>& CFPTable::SizeFormatter() {
    return DPoreSize::Formatter();
}

// No method copies sizes back, so the vector passed in is the one being edited and must outlive
// the table.
CFPTable::CFPTable(BJHPoreTableEditor& editor, unsigned id, std::vector<double>& sizes)
    : CMMGridSubEditor(&editor, id), m_editor(editor), m_sizes(sizes) {}

void CFPTable::SetupColumns() {
    SetRowLimits(kMinRows, kMaxRows);
    AddColumn(UiText(kTxtPoreTableColumn), 12, UiText(kTxtPoreTablePrompt));
    m_field->SetColumnInfo(
        1, std::make_unique<CMMColumnInfo<double>>(
               1, UiText(kTxtPoreTableColumn), UiText(kTxtPoreTablePrompt), SizeFormatter(), true));
    LoadRows();
}

void CFPTable::LoadRows() {
    while (m_sizes.size() < 2) m_sizes.push_back(m_sizes.empty() ? kFirstSize : m_sizes.back() / 2);
    // The vector has been filled up to two sizes by now, even without a grid; a lone 50 gets 25
    // after it.
    if (!Grid()) return;
    DeleteAllRows();
    SetDataRowCount(static_cast<int>(m_sizes.size()));
    for (size_t r = 0; r < m_sizes.size() && static_cast<int>(r) < DataRowCount(); ++r) {
        auto cell = std::make_unique<CMMNumericGridCell<double>>();
        cell->SetFormatter(m_field->GetColumnFormatter(1));
        cell->value = m_sizes[r];
        cell->RefreshText();
        m_field->ReplaceCell(static_cast<int>(r) + 1, 1, std::move(cell));
    }
    // A stored table out of order or out of range shows its faults at once.
    for (int r = 0; r < DataRowCount(); ++r) ValidateRow(r);
}

// For a number, true means it lies strictly between its neighbours in m_sizes: with 100, 60 and
// 20, the middle row takes 99 or 21 but not 100 or 20. The first and last rows have one neighbour
// to meet.
bool CFPTable::ValidateCellText(int row, int, const QString& text) {
    double v = 0;
    // Text that is no number is reported by the cell itself.
    if (!SizeFormatter().ParseText(CStr::FromQString(text), nullptr, v)) return true;
    const int n = static_cast<int>(m_sizes.size());
    if (n == 1) return true;
    if (row < 0 || row >= n) return false;
    const auto at = [this](int r) { return m_sizes[static_cast<size_t>(r)]; };
    if (row == 0) return v > at(1);
    if (row == n - 1) return at(row - 1) > v;
    return at(row - 1) > v && v > at(row + 1);
}

// Stores the parsed number without checking its order, which is left to ValidateCellText; text
// that does not parse leaves the old size in place.
void CFPTable::OnCellChanged(int row, int, const QString& text) {
    double v = 0;
    if (row < 0 || static_cast<size_t>(row) >= m_sizes.size()) return;
    if (!SizeFormatter().ParseText(CStr::FromQString(text), nullptr, v)) return;
    m_sizes[static_cast<size_t>(row)] = v;
    MarkModified();
}

// Extends the list by its last step: 100 and 60 give 20, while 100 and 40 give -20. The whole grid
// is reloaded so that each row is checked against its new neighbours.
bool CFPTable::AppendRow() {
    if (static_cast<int>(m_sizes.size()) >= kMaxRows) return false;
    double next = kNewSize;
    if (m_sizes.size() == 1) {
        next = m_sizes[0] / 2;
    } else if (m_sizes.size() > 1) {
        // Continues the last step; a step past zero is left for the cell to show out of range.
        next = 2 * m_sizes.back() - m_sizes[m_sizes.size() - 2];
        if (next > kLargestSize) next = kNewSize;
    }
    m_sizes.push_back(next);
    LoadRows();
    MarkModified();
    return true;
}

// The new size goes in before `row`. Between 100 and 60 it is their mean, 80; before the first row
// it carries the step upwards to 140, or becomes kNewSize if that exceeds kLargestSize. With two
// or more sizes, a position after the last row is refused.
bool CFPTable::InsertRow(int row) {
    if (static_cast<int>(m_sizes.size()) >= kMaxRows) return false;
    if (row < 0 || static_cast<size_t>(row) > m_sizes.size()) return false;
    double value = kNewSize;
    const auto at = [this](int r) { return m_sizes[static_cast<size_t>(r)]; };
    if (m_sizes.size() == 1) {
        value = at(0) / 2;
    } else if (m_sizes.size() > 1) {
        if (row > 0 && static_cast<size_t>(row) < m_sizes.size()) {
            value = (at(row - 1) + at(row)) / 2;
        } else if (row == 0) {
            value = 2 * at(0) - at(1);
            if (value > kLargestSize) value = kNewSize;
        } else {
            return false;
        }
    }
    m_sizes.insert(m_sizes.begin() + row, value);
    LoadRows();
    MarkModified();
    return true;
}

bool CFPTable::DeleteRow(int row) {
    if (m_sizes.size() <= static_cast<size_t>(kMinRows)) return false;
    if (row < 0 || static_cast<size_t>(row) >= m_sizes.size()) return false;
    m_sizes.erase(m_sizes.begin() + row);
    LoadRows();
    MarkModified();
    return true;
}

// Keeps the first two sizes, the fewest that LoadRows accepts without adding more.
void CFPTable::Clear() {
    if (m_sizes.size() > 2) m_sizes.resize(2);
    LoadRows();
    MarkModified();
}

void CFPTable::MarkModified() {
    m_editor.SetModified(true);
    if (CContainer* c = m_editor.GetContainer()) c->SetModified(true);
}

// ---- the form

BJHPoreTableEditor::BJHPoreTableEditor(unsigned templateId, CContainer* container,
                                       std::vector<double>& sizes, unsigned nameTextId, Hub* hub,
                                       const QString& filePath)
    : SBJHFixedPoreRecordHolder(sizes),
      CMMIEditor(templateId, container, &m_poreRecord, hub, filePath) {
    // Taken before the table exists, because LoadRows may add sizes to the vector and the snapshot
    // has to hold the list as it was opened.
    PushSnapshot();
    m_table = new CFPTable(*this, kCtlPoreTableGrid, m_poreRecord.Sizes());
    psdform::TitleAfterReport(*this, CStr::CStrFromResource(nameTextId));
    FinishConstruction();
    m_table->SetRowButtons(
        new CMMButtonField(kCtlPoreTableInsert), new CMMButtonField(kCtlPoreTableDelete),
        new CMMButtonField(kCtlPoreTableClear), new CMMButtonField(kCtlPoreTableAppend));
    if (UiSettings().restrictUser) DisableAllFields();
}

// The parts are destroyed while the record and this class's members still exist, since the table
// refers to both the editor and the sizes.
BJHPoreTableEditor::~BJHPoreTableEditor() {
    DestroyParts();
}

void BJHPoreTableEditor::Revert() {
    CMMIEditor::Revert();
    if (m_table) m_table->Reset();
}
