// A workbook of one worksheet in the binary spreadsheet format of Excel 97 to 2003 (BIFF8 records
// in a compound file's "Workbook" stream), with cells that hold a number or a text.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class CXlsWorkbook {
public:
    static constexpr int kMaxRow = 65535;
    static constexpr int kMaxColumn = 255;
    // The longest text a cell holds; longer texts are cut.
    static constexpr size_t kMaxTextLength = 32767;

    // Empty (a number that is not finite), a number or a text.
    using Value = std::variant<std::monostate, double, std::u16string>;

    explicit CXlsWorkbook(std::u16string sheetName = u"Sheet1")
        : m_sheetName(std::move(sheetName)) {}

    // The cell at (row, column) receives the value; false, and nothing stored, for a cell outside
    // the sheet. A number that is not finite has no form in the file: its cell stays empty.
    // `format` is the number format the cell shows its value with, in the spreadsheet's own codes
    // ("0.000", "0.00E+00"); empty for the general format. The value itself is kept whole.
    bool SetNumber(int row, int column, double value, std::u16string_view format = {});
    bool SetText(int row, int column, std::u16string_view text);
    // The cell's value, or nullptr when the sheet has no value there.
    const Value* Cell(int row, int column) const;
    // The number format of the cell (empty for the general format).
    std::u16string CellFormat(int row, int column) const;

    // The records of the "Workbook" stream: the workbook's globals, then the sheet.
    std::vector<uint8_t> WorkbookStream() const;
    // The whole file: the stream inside a compound file.
    std::vector<uint8_t> Save() const;

private:
    static bool Inside(int row, int column) {
        return row >= 0 && row <= kMaxRow && column >= 0 && column <= kMaxColumn;
    }
    static uint32_t Key(int row, int column) {
        return static_cast<uint32_t>(row) << 8 | static_cast<uint32_t>(column);
    }

    std::u16string m_sheetName;
    // By row, then column: the order the sheet's records take.
    std::map<uint32_t, Value> m_cells;
    // The number formats the cells use, each once; a cell's entry is its position + 1 (0, or
    // no entry, for the general format).
    std::vector<std::u16string> m_formats;
    std::map<uint32_t, uint16_t> m_cellFormats;
};
