// Table items and the data-set columns they show. A data-set column holds texts or numbers and
// lives in the report model's pool, so one column can feed several tables and graphs; a column
// entry of a table decides how its numbers are formatted.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "desktop/report/report_item.h"

class CDataSetColumn : public CReportVersionCtrl {
public:
    enum EKind : int32_t { kNone = 0, kText = 1, kNumbers = 2 };
    static constexpr uint16_t kTag = 0x1D07;

    explicit CDataSetColumn(uint32_t id = 0) : CReportVersionCtrl(kTag, 16), m_id(id) {}
    virtual ~CDataSetColumn() = default;

    virtual void Clear();
    virtual uint32_t GetId() const { return m_id; }
    virtual void SetTitle(const CStr& text) { m_title = text; }
    virtual const CStr& GetTitle() const { return m_title; }

    void AddString(const CStr& text);
    void AddNumbers(const double* values, size_t count);
    void SetNumbers(const double* values, size_t count);
    void SetNumbers(const std::vector<double>& v) { SetNumbers(v.data(), v.size()); }
    double GetMax() const;
    double GetMin() const;
    int32_t GetKind() const { return m_kind; }
    const std::vector<CStr>& GetTexts() const { return m_texts; }
    std::vector<CStr>& Texts() { return m_texts; }
    const std::vector<double>& GetNumbers() const { return m_numbers; }
    size_t GetValueCount() const { return m_kind == kText ? m_texts.size() : m_numbers.size(); }

    void Write(qvx::CByteWriter& out) const;
    // False when the record is cut short; counts are checked against the bytes present.
    bool Read(qvx::CByteReader& in);

private:
    uint32_t m_id;
    CStr m_title;
    int32_t m_kind = kNone;
    std::vector<CStr> m_texts;
    std::vector<double> m_numbers;
};

using CDataSetColumnList = CPtrDList<CDataSetColumn, uint32_t>;

struct STableColumnInfo {
    enum EFlag : uint8_t {
        kVisible = 0x01,
        kAlignMask = 0x06,
        kAlignLeft = 0,
        kAlignCenter = 2,
        kAlignRight = 4,
        kResizable = 0x08,
    };
    enum EFormat : int32_t { kExponential = 0, kFixed = 1, kGeneral = 2, kPlain = 3, kAuto = 4 };

    explicit STableColumnInfo(int32_t position = 0) : m_position(position) {}
    virtual ~STableColumnInfo() = default;

    virtual void Write(qvx::CByteWriter& out) const;
    virtual bool Read(qvx::CByteReader& in);

    const CStr& FormatValue(double x) const;
    CStr GetCellText(size_t row) const;
    bool IsExponential(size_t row) const;
    void SetAutoFormat(int32_t digits, double upper, double lower, int32_t exponentialDigits);
    void SetText(size_t row, const CStr& text);
    size_t GetRowCount() const;
    bool IsVisible() const { return (m_flags & kVisible) != 0; }
    void SetAlignment(uint8_t alignment) {
        m_flags = static_cast<uint8_t>((m_flags & ~kAlignMask) | alignment);
    }

    CStr m_title;
    int32_t m_formatWidth = 5;
    int32_t m_width = 100;
    int32_t m_position;
    uint8_t m_flags = kVisible | kResizable;
    int32_t m_numberFormat = kFixed;
    int32_t m_digits = 2;
    int32_t m_expDigits = 0;
    double m_upperLimit = 0;
    double m_lowerLimit = 0;
    int32_t m_columnId = -1;
    CStr m_boundTitle;
    CDataSetColumn* m_column = nullptr;
    mutable CStr m_scratch;
};

class CReportTableData : public CReportDataItemBase, public CReportVersionCtrl {
public:
    enum ETableViewUpdateFlag { kUpdateBound = 7, kUpdateLayout = 8, kUpdateWidth = 9 };
    enum ETableFlag : uint8_t {
        kShowColumnTitles = 0x01,
        kTableBit1 = 0x02,
        kTableBit2 = 0x04,
        kShowTitle = 0x08,
    };
    struct SUpdateColumn {
        std::vector<STableColumnInfo*> entries;
    };
    using EntryList = CPtrDList<STableColumnInfo, int32_t>;
    static constexpr uint16_t kTag = 0x1D04;

    CReportTableData();

    EntryList::Node* InsertColumn(int32_t position, const CStr& title, CDataSetColumn* column);
    void MoveColumn(size_t from, size_t to);
    void ClearColumns();
    void SetColumnsFromList(CDataSetColumnList* columns);
    void BindColumns(CDataSetColumnList* columns);
    STableColumnInfo* FindColumn(int32_t id) const;
    void QueueColumnUpdate(STableColumnInfo* entry, ETableViewUpdateFlag flag);
    const std::map<int, SUpdateColumn>& GetPendingUpdates() const { return m_pending; }
    bool IsOptionTable() const;

    void SetTitle(const CStr& text) {
        m_titleSet = true;
        m_title = text;
    }
    const CStr& GetTitle() const { return m_title; }
    bool IsTitleSet() const { return m_titleSet; }
    void SetShowColumnTitles(bool on) { SetFlag(kShowColumnTitles, on); }
    void SetFlagBit1(bool on) { SetFlag(kTableBit1, on); }
    void SetFlagBit2(bool on) { SetFlag(kTableBit2, on); }
    void SetShowTitle(bool on) { SetFlag(kShowTitle, on); }
    uint8_t GetTableFlags() const { return m_tableFlags; }
    void SetCellFont(const SReportFont& f);
    void SetColumnTitleFont(const SReportFont& f);
    void SetTitleFont(const SReportFont& f);
    void SetCellFontFace(const CStr& face, int32_t size, int32_t spare);
    const SReportFont& GetCellFont() const { return m_cellFont; }
    const SReportFont& GetColumnTitleFont() const { return m_columnTitleFont; }
    const SReportFont& GetTitleFont() const { return m_titleFont; }
    void SetWidth(int32_t width);
    int32_t GetWidth() const { return m_width; }
    // The lines of the table that a printed page must hold together with its titles before the
    // table may start on it (the stored layout value).
    int32_t GetKeepTogetherLines() const { return m_layoutValue; }
    void SetKeepTogetherLines(int32_t lines) { m_layoutValue = lines; }
    void SetColumnWidth(size_t index, int32_t width);

    size_t GetColumnCount() const { return m_entries.GetCount(); }
    STableColumnInfo* GetColumn(size_t i) const { return m_entries.GetAt(i); }
    const EntryList& GetEntries() const { return m_entries; }

    void WriteBinary(qvx::CByteWriter& out) const override;
    bool ReadBinary(qvx::CByteReader& in) override;
    void WriteXml(pugi::xml_node parent) const override;
    virtual void WriteOptionTableXml(pugi::xml_node parent) const;
    virtual void WriteTableXml(pugi::xml_node parent) const;
    void ExportCells(CReportSheet& sheet, int row, int column, int& rowsOut,
                     int& columnsOut) const override;

private:
    void SetFlag(uint8_t bit, bool on);
    void Renumber();

    std::map<int, SUpdateColumn> m_pending;
    SReportFont m_cellFont = SReportFont::WithSlot(4);
    SReportFont m_columnTitleFont = SReportFont::WithSlot(3);
    SReportFont m_titleFont = SReportFont::WithSlot(2);
    bool m_titleSet = false;
    CStr m_title;
    int32_t m_width = 700;
    int32_t m_layoutValue = 2;
    uint8_t m_tableFlags = kShowColumnTitles | kTableBit1 | kShowTitle;
    CDataSetColumnList* m_columns = nullptr;
    EntryList m_entries;
};

// A cell text that holds a number, alone or followed by its unit ("77.300 K"): the number and
// the unit (empty when there is none); nothing for any other text.
struct SCellNumber {
    double number;
    CStr unit;
    // The spreadsheet number format that shows the number as the text does: its decimals, and
    // an exponent when the text has one ("0.000", "0.00E+00"; "0" for a whole number).
    std::u16string format;
};
std::optional<SCellNumber> SplitCellNumber(const CStr& text);

// Writes before-count blanks, the text and after-count blanks, taking the blank runs from a cache
// keyed by length (the text export of tables pads every cell).
void WritePaddedCell(std::map<int, std::u16string>& cache, std::u16string& out, const CStr& text,
                     int before, int after);
