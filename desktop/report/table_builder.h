// Short-lived helpers that build the tables of a report page: a two-column label/value table
// (an option table in XML) and a table of N data-set columns. Both take their columns from the
// report model and hang tables one below the other with a gap of 12 layout units. They never
// own the table: the section does, or for a stand-alone table the caller.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "desktop/core/formatted_value.h"
#include "desktop/report/report_model.h"

enum ETableBuilderMessage : unsigned {
    kMsgYes = 1480,
    kMsgNo = 1481,
    kMsgHiddenLabel = 1926,
};

// The height of one line of a table in layout units (hundredths of an inch) at the default
// cell font, with its spacing.
constexpr int32_t kTableLineHeight = 18;

class COptionTableBuilder {
public:
    static constexpr int32_t kGap = 12;

    // With no section the table is stand-alone and handed to the caller through TakeTable.
    COptionTableBuilder(CReportTypeData* section, const CStr& title, int32_t left, int32_t right,
                        CReportModel& model);
    static COptionTableBuilder ConstructAfter(CReportTypeData* section,
                                              CReportDataItemBase*& lastItem, const CStr& title,
                                              int32_t left, int32_t right, CReportModel& model);
    static COptionTableBuilder ConstructAfterFlagged(bool show, CReportTypeData* section,
                                                     CReportDataItemBase*& lastItem,
                                                     const CStr& title, int32_t left, int32_t right,
                                                     CReportModel& model);
    COptionTableBuilder(COptionTableBuilder&&) noexcept = default;

    void AddRow(const CStr& label, const CStr& value);
    void AddBlankRow();
    void AddRowRes(unsigned labelId, const CStr& value);
    void AddRowResRes(unsigned labelId, unsigned valueId);
    void AddRowWithNote(const CStr& label, const CStr& value, const CStr& note);
    void AddYesNoRow(const CStr& label, bool flag);
    void AddYesNoRowRes(unsigned labelId, bool flag);
    void AddFormattedRow(const CStr& label, const TFormattedNumeric<double>& number,
                         const CStr& unit = CStr());
    // "low to high unit" and "value ± error unit", each number in its edit text. Without a unit
    // text the row takes the (lower) value's own unit; a unit text given empty leaves the row
    // ending in a blank.
    void AddRangeRow(const CStr& label, const TFormattedNumeric<double>& low,
                     const TFormattedNumeric<double>& high,
                     const std::optional<CStr>& unit = std::nullopt);
    void AddValueErrorRow(const CStr& label, const TFormattedNumeric<double>& value,
                          const TFormattedNumeric<double>& error,
                          const std::optional<CStr>& unit = std::nullopt);
    void AddValueRow(const CStr& label, int digits, double value, const CStr& unit = CStr());
    void AddValueRowRes(unsigned labelId, int digits, double value, const CStr& unit = CStr());
    void AddValueErrorRowRes(unsigned labelId, int digits, double value, double error,
                             const std::optional<CStr>& unit = std::nullopt);
    void ClearRows();

    void SetLabelShare(double share) { m_labelShare = share; }
    void SetSplitBySixteenths(bool on) { m_splitSixteenths = on; }
    void SetCenterValues(bool on) { m_centerValues = on; }
    void SetTitle(const CStr& text) { m_table->SetTitle(text); }
    void HideTitle() { m_table->SetShowTitle(false); }
    void ShowTitle() { m_table->SetShowTitle(true); }
    void SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
        m_table->SetRect({left, top, right, bottom}, true);
    }
    void SetInteractive(bool on);
    // Makes the table as tall as its title and rows, so that the viewer and the printed page
    // show every row and the items below it follow it.
    void FitHeight();

    CReportTableData* GetTable() const { return m_table; }
    // The stand-alone table (no section); null when the section owns it.
    std::unique_ptr<CReportTableData> TakeTable() { return std::move(m_owned); }
    CDataSetColumn* GetLabelColumn() const { return m_labels; }
    CDataSetColumn* GetValueColumn() const { return m_values; }

private:
    CReportTableData* m_table = nullptr;
    std::unique_ptr<CReportTableData> m_owned;
    CDataSetColumn* m_labels = nullptr;
    CDataSetColumn* m_values = nullptr;
    int32_t m_width = 0;
    bool m_splitSixteenths = false;
    bool m_centerValues = false;
    double m_labelShare = 0.5;
    bool m_columnsAdded = false;
    bool m_hideLabels = false;
};

class CTabularTableBuilder {
public:
    static constexpr int32_t kGap = 12;

    CTabularTableBuilder(CReportTypeData* section, uint16_t columnCount, const CStr& title,
                         int32_t left, int32_t right, CReportModel& model);
    static CTabularTableBuilder ConstructAfter(CReportTypeData* section,
                                               CReportDataItemBase*& lastItem, uint16_t columnCount,
                                               const CStr& title, int32_t left, int32_t right,
                                               CReportModel& model);
    static CTabularTableBuilder ConstructFlagged(bool show, CReportTypeData* section,
                                                 uint16_t columnCount, const CStr& title,
                                                 int32_t left, int32_t right, CReportModel& model);
    static CTabularTableBuilder ConstructAfterFlagged(bool show, CReportTypeData* section,
                                                      CReportDataItemBase*& lastItem,
                                                      uint16_t columnCount, const CStr& title,
                                                      int32_t left, int32_t right,
                                                      CReportModel& model);
    CTabularTableBuilder(CTabularTableBuilder&&) noexcept = default;

    STableColumnInfo* AddColumn(uint16_t index, const CStr& title);
    void AddText(uint16_t index, const CStr& text);
    void AddNumber(uint16_t index, double value);
    void ClearColumn(uint16_t index);
    void ClearAllColumns();
    STableColumnInfo* GetColumnInfo(uint16_t index) const;
    void HideColumnTitles() { m_table->SetShowColumnTitles(false); }
    void SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
        m_table->SetRect({left, top, right, bottom}, true);
    }
    void SetInteractive(bool on);
    // Makes the table as tall as its title, its column titles and its longest column.
    void FitHeight();

    CReportTableData* GetTable() const { return m_table; }
    std::unique_ptr<CReportTableData> TakeTable() { return std::move(m_owned); }
    CDataSetColumn* GetColumn(uint16_t index) const {
        return index < m_columns.size() ? m_columns[index] : nullptr;
    }

private:
    CReportTableData* m_table = nullptr;
    std::unique_ptr<CReportTableData> m_owned;
    std::vector<CDataSetColumn*> m_columns;
    bool m_hideTitles = false;
};
