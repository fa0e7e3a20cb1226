/*
 * Builds report tables on top of columns taken from the report model. A builder first makes its
 * table, in the section or stand-alone, with a provisional height, then fills the columns, and
 * FitHeight finally sizes the table from the number of values. The option builder inserts its two
 * columns with the first row, while the tabular builder creates its columns at once but shows one
 * only after AddColumn. The ConstructAfter variants chain tables through lastItem, which they read
 * for the position and then replace with the new table.
 */
#include "desktop/report/table_builder.h"

#include <algorithm>

namespace {

// With a section the table belongs to it and owned stays null. Without one, owned keeps the table
// alive and the returned pointer merely refers to it.
CReportTableData* MakeTable(CReportTypeData* section, std::unique_ptr<CReportTableData>& owned) {
    if (section) return section->AddTable();
    owned = std::make_unique<CReportTableData>();
    return owned.get();
}

// A number shown with a fixed count of decimals and no range limits. The formatter is a base
// ahead of the value so that it exists before the value refers to it.
struct SPlainFormatter {
    explicit SPlainFormatter(int digits)
        : m_own(-1e308, 1e308, 0, FixedFormat(0, digits), FixedFormat(0, digits)) {}
    TFormatter<double> m_own;
};

// Lets a bare double go through the same row methods as a formatted value.
class CPlainNumber : private SPlainFormatter, public TFormattedNumeric<double> {
public:
    CPlainNumber(int digits, double value)
        : SPlainFormatter(digits), TFormattedNumeric<double>(m_own) {
        m_value = value;
    }
    // A copy would still refer to the formatter inside the original, so copying is ruled out.
    CPlainNumber(const CPlainNumber&) = delete;
    CPlainNumber& operator=(const CPlainNumber&) = delete;
};

// An empty unit means "use the number's own unit" here, unlike the range and error rows, where an
// empty text that is passed in is kept.
CStr UnitOr(const CStr& unit, const TFormattedNumeric<double>& n) {
    return unit.IsEmpty() ? n.GetUnitsText() : unit;
}

}  // namespace

// ---- COptionTableBuilder

COptionTableBuilder::COptionTableBuilder(CReportTypeData* section, const CStr& title, int32_t left,
                                         int32_t right, CReportModel& model) {
    m_table = MakeTable(section, m_owned);
    // The height of 50 is a placeholder until FitHeight is called.
    m_table->SetRect({left, 0, right, 50}, true);
    m_table->ClearAttachments();
    m_table->SetFlagBit1(false);
    m_table->SetShowColumnTitles(false);
    m_table->SetFlagBit2(false);
    m_table->SetTitle(title);
    m_width = right - left;
    // The columns are not in the table yet: AddRow inserts them, so that the width and alignment
    // setters can still be called after construction.
    m_labels = model.NewColumn();
    m_values = model.NewColumn();
}

COptionTableBuilder COptionTableBuilder::ConstructAfter(CReportTypeData* section,
                                                        CReportDataItemBase*& lastItem,
                                                        const CStr& title, int32_t left,
                                                        int32_t right, CReportModel& model) {
    COptionTableBuilder b(section, title, left, right, model);
    // The position must be taken before lastItem is overwritten, or the table would be placed
    // below itself. With a null lastItem it stays at top 0 and becomes the start of the chain.
    if (lastItem) b.m_table->PlaceBelow(lastItem, kGap);
    lastItem = b.m_table;
    return b;
}

// With show false the table keeps its place in the chain and its values, but its title is hidden
// and later rows get a substitute text for their labels.
COptionTableBuilder COptionTableBuilder::ConstructAfterFlagged(bool show, CReportTypeData* section,
                                                               CReportDataItemBase*& lastItem,
                                                               const CStr& title, int32_t left,
                                                               int32_t right, CReportModel& model) {
    COptionTableBuilder b = ConstructAfter(section, lastItem, title, left, right, model);
    b.m_hideLabels = !show;
    if (!show) b.m_table->SetShowTitle(false);
    return b;
}

void COptionTableBuilder::AddRow(const CStr& label, const CStr& value) {
    // Runs for the first row only. SetLabelShare, SetSplitBySixteenths and SetCenterValues
    // therefore have no effect once a row has been added, even after ClearRows.
    if (!m_columnsAdded) {
        int32_t labelWidth =
            m_splitSixteenths ? m_width / 16 : static_cast<int32_t>(m_width * m_labelShare);
        // In sixteenths a width of 480 gives 30 for the labels and 450 for the values. Both
        // divisions round down, so 500 gives 31 and 468, one unit short of the table. The share
        // split gives the remainder to the values instead.
        int32_t valueWidth = m_splitSixteenths ? m_width * 15 / 16 : m_width - labelWidth;
        auto* l = m_table->InsertColumn(static_cast<int32_t>(m_labels->GetId()), CStr(), m_labels);
        l->Get()->m_width = labelWidth;
        l->Get()->SetAlignment(STableColumnInfo::kAlignRight);
        auto* v = m_table->InsertColumn(static_cast<int32_t>(m_values->GetId()), CStr(), m_values);
        v->Get()->m_width = valueWidth;
        v->Get()->SetAlignment(m_centerValues ? STableColumnInfo::kAlignCenter
                                              : STableColumnInfo::kAlignLeft);
        m_columnsAdded = true;
    }
    // Both columns get exactly one string per call, which keeps labels and values on the same row.
    m_labels->AddString(m_hideLabels ? CStr::CStrFromResource(kMsgHiddenLabel) : label);
    m_values->AddString(value);
}

void COptionTableBuilder::AddBlankRow() {
    AddRow(CStr(u"  "), CStr(u"  "));
}

// Choosing the id first means the text of a hidden label is not looked up.
void COptionTableBuilder::AddRowRes(unsigned labelId, const CStr& value) {
    AddRow(CStr::CStrFromResource(m_hideLabels ? kMsgHiddenLabel : labelId), value);
}

void COptionTableBuilder::AddRowResRes(unsigned labelId, unsigned valueId) {
    AddRowRes(labelId, CStr::CStrFromResource(valueId));
}

// Adds three rows, the note standing in the value column and a blank row closing the group, and
// FitHeight counts all three.
void COptionTableBuilder::AddRowWithNote(const CStr& label, const CStr& value, const CStr& note) {
    AddRow(label, value);
    AddRow(CStr(u" "), note);
    AddBlankRow();
}

void COptionTableBuilder::AddYesNoRow(const CStr& label, bool flag) {
    AddRow(m_hideLabels ? CStr(u" ") : label, CStr::CStrFromResource(flag ? kMsgYes : kMsgNo));
}

void COptionTableBuilder::AddYesNoRowRes(unsigned labelId, bool flag) {
    AddRowRes(labelId, CStr::CStrFromResource(flag ? kMsgYes : kMsgNo));
}

// Uses the display text of the number, whereas the range and error rows use its edit text.
void COptionTableBuilder::AddFormattedRow(const CStr& label,
                                          const TFormattedNumeric<double>& number,
                                          const CStr& unit) {
    AddRow(label, number.FormatDisplay() + u" " + UnitOr(unit, number));
}

// The two values are written in the order given, the lower first even when it is the larger:
// the row shows what is stored.
void COptionTableBuilder::AddRangeRow(const CStr& label, const TFormattedNumeric<double>& low,
                                      const TFormattedNumeric<double>& high,
                                      const std::optional<CStr>& unit) {
    AddRow(label, low.FormatEdit() + u" to " + high.FormatEdit() + u" " +
                      unit.value_or(low.GetUnitsText()));
}

// The unit is written once, after the error, and falls back to that of the value; the unit of the
// error is not consulted.
void COptionTableBuilder::AddValueErrorRow(const CStr& label,
                                           const TFormattedNumeric<double>& value,
                                           const TFormattedNumeric<double>& error,
                                           const std::optional<CStr>& unit) {
    AddRow(label, value.FormatEdit() + u" \u00b1 " + error.FormatEdit() + u" " +
                      unit.value_or(value.GetUnitsText()));
}

// The temporary number lives until the call returns, which is enough because the row stores
// finished text and not the number.
void COptionTableBuilder::AddValueRow(const CStr& label, int digits, double value,
                                      const CStr& unit) {
    AddFormattedRow(label, CPlainNumber(digits, value), unit);
}

void COptionTableBuilder::AddValueRowRes(unsigned labelId, int digits, double value,
                                         const CStr& unit) {
    AddValueRow(CStr::CStrFromResource(labelId), digits, value, unit);
}

void COptionTableBuilder::AddValueErrorRowRes(unsigned labelId, int digits, double value,
                                              double error, const std::optional<CStr>& unit) {
    AddValueErrorRow(CStr::CStrFromResource(labelId), CPlainNumber(digits, value),
                     CPlainNumber(digits, error), unit);
}

// Call it after the last row. One line is added for the title, so 5 rows give 6 * 18 + 8 = 116
// units. A row whose text wraps still counts as one line.
void COptionTableBuilder::FitHeight() {
    const SReportRect r = m_table->GetRect();
    const auto lines = static_cast<int32_t>(m_values->GetValueCount()) + 1;
    m_table->SetSize(r.Width(), lines * kTableLineHeight + 8, true);
}

// Empties the data but leaves both columns in the table, so new rows can follow at once. The
// height stays as it was until FitHeight is called again.
void COptionTableBuilder::ClearRows() {
    m_labels->Clear();
    m_values->Clear();
}

// Changes the one bit and writes the other item flags back as they were.
void COptionTableBuilder::SetInteractive(bool on) {
    uint8_t f = m_table->GetItemFlags();
    m_table->SetItemFlags(on ? (f | CReportDataItemBase::kFlagInteractive)
                             : (f & ~CReportDataItemBase::kFlagInteractive));
}

// ---- CTabularTableBuilder

CTabularTableBuilder::CTabularTableBuilder(CReportTypeData* section, uint16_t columnCount,
                                           const CStr& title, int32_t left, int32_t right,
                                           CReportModel& model) {
    m_table = MakeTable(section, m_owned);
    m_table->SetRect({left, 0, right, 50}, true);
    m_table->ClearAttachments();
    m_table->SetFlagBit1(false);
    m_table->SetFlagBit2(false);
    m_table->SetShowColumnTitles(true);
    m_table->SetTitle(title);
    // The full number of columns is created up front because AddColumn divides the table width by
    // it. Values can be added to a column before it is shown.
    for (uint16_t i = 0; i < columnCount; ++i) m_columns.push_back(model.NewColumn());
    m_table->SetWidth(right - left);
}

CTabularTableBuilder CTabularTableBuilder::ConstructAfter(CReportTypeData* section,
                                                          CReportDataItemBase*& lastItem,
                                                          uint16_t columnCount, const CStr& title,
                                                          int32_t left, int32_t right,
                                                          CReportModel& model) {
    CTabularTableBuilder b(section, columnCount, title, left, right, model);
    if (lastItem) b.m_table->PlaceBelow(lastItem, kGap);
    lastItem = b.m_table;
    return b;
}

// With show false the title becomes a blank and the column titles are switched off. m_hideTitles
// also blanks the titles passed to AddColumn later. The table is not placed, which is left to the
// caller or to ConstructAfterFlagged.
CTabularTableBuilder CTabularTableBuilder::ConstructFlagged(bool show, CReportTypeData* section,
                                                            uint16_t columnCount, const CStr& title,
                                                            int32_t left, int32_t right,
                                                            CReportModel& model) {
    CTabularTableBuilder b(section, columnCount, title, left, right, model);
    if (!show) {
        b.m_table->SetTitle(CStr(u" "));
        b.m_hideTitles = true;
        b.m_table->SetShowColumnTitles(false);
    }
    return b;
}

CTabularTableBuilder CTabularTableBuilder::ConstructAfterFlagged(
    bool show, CReportTypeData* section, CReportDataItemBase*& lastItem, uint16_t columnCount,
    const CStr& title, int32_t left, int32_t right, CReportModel& model) {
    CTabularTableBuilder b =
        ConstructFlagged(show, section, columnCount, title, left, right, model);
    if (lastItem) b.m_table->PlaceBelow(lastItem, kGap);
    lastItem = b.m_table;
    return b;
}

// Shows the model column of that index, and returns its layout entry so the caller can adjust it.
// An index beyond the column count gives null and inserts nothing.
STableColumnInfo* CTabularTableBuilder::AddColumn(uint16_t index, const CStr& title) {
    CDataSetColumn* c = GetColumn(index);
    if (!c) return nullptr;
    auto* node = m_table->InsertColumn(static_cast<int32_t>(c->GetId()),
                                       m_hideTitles ? CStr(u" ") : title, c);
    // A column is only ever narrowed, to an equal share at most: 750 units and 4 columns allow 187
    // each. The divisor cannot be 0, since GetColumn has already found a column.
    const int32_t share = m_table->GetRect().Width() / static_cast<int32_t>(m_columns.size());
    node->Get()->m_width = std::min(node->Get()->m_width, share);
    return node->Get();
}

// An index out of range is ignored without a message, here as in AddNumber and ClearColumn.
// Columns grow independently, so the caller keeps the rows aligned.
void CTabularTableBuilder::AddText(uint16_t index, const CStr& text) {
    if (CDataSetColumn* c = GetColumn(index)) c->AddString(text);
}

void CTabularTableBuilder::AddNumber(uint16_t index, double value) {
    if (CDataSetColumn* c = GetColumn(index)) c->AddNumbers(&value, 1);
}

void CTabularTableBuilder::ClearColumn(uint16_t index) {
    if (CDataSetColumn* c = GetColumn(index)) c->Clear();
}

void CTabularTableBuilder::ClearAllColumns() {
    for (CDataSetColumn* c : m_columns) c->Clear();
}

// The table knows its columns by model id, not by index, so the index is translated first.
STableColumnInfo* CTabularTableBuilder::GetColumnInfo(uint16_t index) const {
    CDataSetColumn* c = GetColumn(index);
    return c ? m_table->FindColumn(static_cast<int32_t>(c->GetId())) : nullptr;
}

void CTabularTableBuilder::SetInteractive(bool on) {
    uint8_t f = m_table->GetItemFlags();
    m_table->SetItemFlags(on ? (f | CReportDataItemBase::kFlagInteractive)
                             : (f & ~CReportDataItemBase::kFlagInteractive));
}

void CTabularTableBuilder::FitHeight() {
    size_t rows = 0;
    for (const CDataSetColumn* c : m_columns)
        if (c) rows = std::max(rows, c->GetValueCount());
    const SReportRect r = m_table->GetRect();
    // Two lines are added, for the title and the column titles, also when these are hidden. A
    // longest column of 10 values gives 12 * 18 + 8 = 224 units.
    const auto lines = static_cast<int32_t>(rows) + 2;
    m_table->SetSize(r.Width(), lines * kTableLineHeight + 8, true);
}
