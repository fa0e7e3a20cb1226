// One worksheet of a spreadsheet export with a movable origin, through which report items write
// their cells; and its limits of 256 columns and 65,536 rows.
#pragma once

#include <QString>
#include <memory>

#include "desktop/report/report_item.h"
#include "desktop/viewer/xls_workbook.h"

class CSpreadsheetWriter : public CReportSheet {
public:
    static constexpr int kMaxColumn = CXlsWorkbook::kMaxColumn;
    static constexpr int kMaxRow = CXlsWorkbook::kMaxRow;
    static constexpr unsigned kMsgTooLarge = 3329;

    explicit CSpreadsheetWriter(const QString& fileName) : m_fileName(fileName) {}

    void SetCellNumber(int row, int column, double value) override;
    void SetCellNumberFormatted(int row, int column, double value,
                                std::u16string_view format) override;
    void SetCellText(int row, int column, const CStr& text) override;
    bool ComputesWithCells() const override { return true; }
    void SetOrigin(int row, int column) {
        m_originRow = row;
        m_originColumn = column;
    }
    int GreatestRow() const { return m_greatestRow; }
    int GreatestColumn() const { return m_greatestColumn; }
    // The warning when cells went past the limits (also put below the data when there is
    // room), then the workbook saved as an Excel 97-2003 binary file; false when the file could
    // not be written.
    bool Finish(QString* warning = nullptr);
    // A cell as stored (empty when none): what the sheet holds.
    QString CellText(int row, int column) const;
    // The number format of a cell (empty for the general format).
    QString CellFormat(int row, int column) const;

private:
    bool Place(int& row, int& column);

    QString m_fileName;
    int m_originRow = 0, m_originColumn = 0;
    int m_greatestRow = 0, m_greatestColumn = 0;
    CXlsWorkbook m_book;
};

class QPrinter;

// Where a report printed without a printer goes: beside `besideFile` (the report's or the
// sample's file) under its name, ".pdf"; a dated name when that file exists; the temporary
// folder when there is no such file or its folder cannot be written.
QString ReportPdfPath(const QString& besideFile);
// The report printer, whose PDF (on a system without a printer) goes to ReportPdfPath.
std::unique_ptr<QPrinter> MakeReportPrinterBeside(const QString& besideFile);
