#include "desktop/viewer/report_export.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <charconv>
#include <cmath>
#include <pugixml.hpp>
#include <sstream>
#include <system_error>
#include <variant>

#include "desktop/core/log.h"
#include "desktop/report/report_pdf.h"
#include "desktop/viewer/report_frame.h"
#include "desktop/viewer/report_type_win.h"

namespace {

std::function<std::unique_ptr<QPrinter>()>& PrinterFactory() {
    static std::function<std::unique_ptr<QPrinter>()> factory;
    return factory;
}

constexpr unsigned kMsgPdfWritten = 3004;
constexpr unsigned kMsgFileNotWritten = 2647;

bool WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() &&
           f.flush();
}

}  // namespace

// ---- CSpreadsheetWriter

bool CSpreadsheetWriter::Place(int& row, int& column) {
    row += m_originRow;
    column += m_originColumn;
    m_greatestRow = std::max(m_greatestRow, row);
    m_greatestColumn = std::max(m_greatestColumn, column);
    // The sheet has no cell past its limits.
    return row >= 0 && column >= 0 && row <= kMaxRow && column <= kMaxColumn;
}

namespace {
// A value measured or stored in single precision, widened to double, carries digits that were
// never measured (7.637826 becomes 7.637825965881348): the cell gets the shortest decimal that
// reads back as the same single-precision value. Any other value is kept whole.
double WithoutWideningNoise(double value) {
    if (!std::isfinite(value) || value == 0) return value;
    const float single = static_cast<float>(value);
    if (static_cast<double>(single) != value) return value;
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, single);
    double shortest = value;
    if (written.ec != std::errc() || std::from_chars(text, written.ptr, shortest).ec != std::errc())
        return value;
    return shortest;
}
}  // namespace

void CSpreadsheetWriter::SetCellNumber(int row, int column, double value) {
    if (!Place(row, column)) return;
    m_book.SetNumber(row, column, WithoutWideningNoise(value));
}

void CSpreadsheetWriter::SetCellNumberFormatted(int row, int column, double value,
                                                std::u16string_view format) {
    if (!Place(row, column)) return;
    m_book.SetNumber(row, column, WithoutWideningNoise(value), format);
}

QString CSpreadsheetWriter::CellFormat(int row, int column) const {
    const std::u16string format = m_book.CellFormat(row, column);
    return QString::fromUtf16(format.data(), static_cast<qsizetype>(format.size()));
}

void CSpreadsheetWriter::SetCellText(int row, int column, const CStr& text) {
    if (!Place(row, column)) return;
    m_book.SetText(row, column, text.View());
}

QString CSpreadsheetWriter::CellText(int row, int column) const {
    const CXlsWorkbook::Value* v = m_book.Cell(row, column);
    if (!v) return QString();
    if (const auto* number = std::get_if<double>(v)) return QString::number(*number, 'g', 15);
    if (const auto* text = std::get_if<std::u16string>(v))
        return QString::fromUtf16(text->data(), static_cast<qsizetype>(text->size()));
    return QString();
}

bool CSpreadsheetWriter::Finish(QString* warning) {
    QString text;
    if (m_greatestColumn > kMaxColumn || m_greatestRow > kMaxRow) {
        CWideFormat f = LoadFormat(kMsgTooLarge);
        f % m_greatestRow % m_greatestColumn % kMaxRow % kMaxColumn;
        text = CStr(f).ToQString();
    }
    if (m_greatestColumn > kMaxColumn) {
        m_greatestRow += 2;
        if (m_greatestRow < kMaxRow) m_book.SetText(m_greatestRow, 0, text.toStdU16String());
    }
    if (!text.isEmpty()) {
        if (warning) *warning = text;
        CLogMessage().ShowWarning(CStr::FromQString(text));
    }
    const std::vector<uint8_t> file = m_book.Save();
    if (file.empty()) return false;
    return WriteFileBytes(m_fileName, QByteArray(reinterpret_cast<const char*>(file.data()),
                                                 static_cast<qsizetype>(file.size())));
}

// ---- printing

void SetReportPrinterFactory(std::function<std::unique_ptr<QPrinter>()> factory) {
    PrinterFactory() = std::move(factory);
}

QString ReportPdfPath(const QString& besideFile) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QFileInfo beside(besideFile);
    // Beside the report's own file (the sample's folder), named after it; a file printed before
    // is kept.
    if (!besideFile.isEmpty() && QFileInfo(beside.absolutePath()).isWritable()) {
        const QString stem = beside.absolutePath() + QLatin1Char('/') + beside.completeBaseName();
        const QString plain = stem + QStringLiteral(".pdf");
        return QFileInfo::exists(plain) ? stem + QLatin1Char('-') + stamp + QStringLiteral(".pdf")
                                        : plain;
    }
    return QDir::temp().filePath(QStringLiteral("report-%1.pdf").arg(stamp));
}

std::unique_ptr<QPrinter> MakeReportPrinter() {
    return MakeReportPrinterBeside(QString());
}

std::unique_ptr<QPrinter> MakeReportPrinterBeside(const QString& besideFile) {
    if (PrinterFactory()) return PrinterFactory()();
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        // No printer on this system: Qt's printer writes the pages as a PDF file instead.
        const QString path = ReportPdfPath(besideFile);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
    }
    return printer;
}

int PrintReportSections(QPagedPaintDevice& device, const std::vector<CReportTypeData*>& sections,
                        int copies, QWidget* parent, int firstPage, int lastPage) {
    if (sections.empty() || copies <= 0) return 0;
    const int dpiX = device.logicalDpiX();
    const int dpiY = device.logicalDpiY();
    const QRect page(0, 0, device.width(), device.height());
    std::vector<std::unique_ptr<CReportTypeWin>> windows;
    int total = 0;
    for (CReportTypeData* s : sections) {
        auto w = std::make_unique<CReportTypeWin>(CReportTypeWin::kWholePage,
                                                  QStringLiteral("Temp Printing Report"), parent);
        w->hide();
        w->AttachSection(s);
        w->SetPrintArea(page, dpiX, dpiY);
        total += w->CountPages();
        windows.push_back(std::move(w));
    }
    QPainter painter;
    // A file device that cannot be opened does not start.
    if (!painter.begin(&device)) return -1;
    int drawn = 0;
    for (int copy = 0; copy < copies; ++copy) {
        int printed = 0;
        for (const auto& w : windows) {
            for (int p = 0; p < w->GetPageCount(); ++p) {
                const int number = ++printed;
                if (firstPage > 0 && (number < firstPage || (lastPage > 0 && number > lastPage)))
                    continue;
                if (drawn > 0) device.newPage();
                w->PrintPage(painter, p, number - 1, total);
                ++drawn;
            }
        }
    }
    if (!painter.end()) return -1;
    return drawn;
}

bool WriteReportSectionsPdf(const QString& path, const std::vector<CReportTypeData*>& sections,
                            const CStr& title, QWidget* parent, QString* error) {
    if (sections.empty()) return true;
    // A4 at the screen's resolution, as the pages are laid out on the screen.
    QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? static_cast<int>(screen->logicalDotsPerInchX()) : 96;
    bool written = false;
    {
        QPdfWriter writer(path);
        writer.setResolution(dpi);
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        writer.setTitle(title.ToQString());
        writer.setCreator(QStringLiteral("6573"));
        written = PrintReportSections(writer, sections, 1, parent) > 0;
    }
    if (written && QFile::exists(path)) {
        CLogMessage().Log(FormatMessage(kMsgPdfWritten, CStr::FromQString(path)));
        return true;
    }
    // The writer's failure goes to the log only; whoever asked for the file decides what the
    // user is shown.
    const CStr text = FormatMessage(kMsgFileNotWritten, CStr::FromQString(path));
    CLogMessage().Log(text);
    if (error) *error = text.ToQString();
    return false;
}

bool WriteReportModelPdf(CReportModel& model, const QString& path, QString* error) {
    std::vector<CReportTypeData*> sections;
    for (size_t i = 0; i < model.GetSectionCount(); ++i)
        if (CReportTypeData* s = model.GetSection(i)) sections.push_back(s);
    return WriteReportSectionsPdf(path, sections, model.GetTitle(), nullptr, error);
}

void UseViewerPagesForReportPdf() {
    SetReportPdfWriter(&WriteReportModelPdf);
}

int CRSysView::PrintSections(QPagedPaintDevice& device, const std::vector<CStr>& names, int copies,
                             int firstPage, int lastPage) {
    if (m_printing) return 0;
    m_printing = true;
    const int drawn =
        PrintReportSections(device, SectionsByName(names), copies, this, firstPage, lastPage);
    m_printing = false;
    return std::max(drawn, 0);
}

bool CRSysView::PrintAll(QPrinter& printer, int copies) {
    return PrintSections(printer, AllSectionNames(), copies) > 0;
}

bool CRSysView::ExportPdf(const QString& path, const std::vector<CStr>& names) {
    const std::vector<CReportTypeData*> sections = SectionsByName(names);
    if (sections.empty()) return false;
    if (m_printing) return false;
    m_printing = true;
    const bool written =
        WriteReportSectionsPdf(path, sections, GetReportModel().GetTitle(), this, nullptr);
    m_printing = false;
    return written;
}

// ---- exports

bool CRSysView::ExportText(const QString& path, const std::vector<CStr>& names) {
    CReportTypeWin window(CReportTypeWin::kWholePage, QStringLiteral("AsciiOutTempReportWin"),
                          this);
    window.hide();
    std::u16string text(1, u'\xFEFF');
    // Each page headed with its own place in the file, as the window heads its pages; the
    // report keeps the number it was made with.
    int page = 0;
    for (CReportTypeData* s : SectionsByName(names)) {
        window.AttachSection(s);
        window.SetShownPageNumber(++page);
        window.WriteText(text);
    }
    window.SetShownPageNumber(0);
    window.AttachSection(nullptr);
    // Every line ends in CR LF, also the lines of an item's own text broken by a bare LF or CR:
    // editors that meet both kinds in one file show it as broken.
    std::u16string lines;
    lines.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines += u"\r\n";
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            lines += c;
        }
    }
    text.swap(lines);
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(text.size()) * 2);
    for (char16_t c : text) {
        bytes.append(static_cast<char>(c & 0xFF));
        bytes.append(static_cast<char>(c >> 8));
    }
    return WriteFileBytes(path, bytes);
}

bool CRSysView::ExportTabbed(const QString& path, const std::vector<CStr>& names) {
    CReportTypeWin window(CReportTypeWin::kWholePage, QStringLiteral("ECDOutTempReportWin"), this);
    window.hide();
    std::string text;
    for (CReportTypeData* s : SectionsByName(names)) {
        window.AttachSection(s);
        window.WriteTabbed(text);
    }
    window.AttachSection(nullptr);
    // The file is a text file of this program: its lines end in CR LF.
    QByteArray bytes = QByteArray::fromStdString(text);
    bytes.replace("\n", "\r\n");
    return WriteFileBytes(path, bytes);
}

bool CRSysView::ExportXml(const QString& path) {
    pugi::xml_document doc;
    GetReportModel().WriteXml(doc);
    std::ostringstream os;
    doc.save(os, "", pugi::format_write_bom, pugi::encoding_utf8);
    // One element a line, each line ended as the program's text files are.
    QByteArray bytes = QByteArray::fromStdString(os.str());
    bytes.replace("\n", "\r\n");
    return WriteFileBytes(path, bytes);
}

bool CRSysView::ExportSpreadsheet(const QString& path, const std::vector<CStr>& names) {
    CSpreadsheetWriter writer(path);
    WriteSpreadsheet(writer, names);
    return writer.Finish();
}

namespace {
// A sheet that keeps nothing: what a section's items would use of a spreadsheet, measured
// before they are placed.
class CMeasuringSheet : public CReportSheet {
public:
    void SetCellText(int, int, const CStr&) override {}
    void SetCellNumber(int, int, double) override {}
    bool ComputesWithCells() const override { return true; }
};

// Every section's header keeps "Page 1" in its number cell, the number a page shows until it is
// printed. In a spreadsheet each section is one block: while a block is written its header is
// numbered with the block's place in the file, as the text export heads its pages, and the report
// keeps the number it was made with. A header whose report put no number in the cell gets none.
class CExportedPageNumber {
public:
    CExportedPageNumber(const CReportTypeData& section, int page)
        : m_cell(section.GetHeader() ? section.GetHeader()->GetHeaderColumn(kNumberCellId)
                                     : nullptr) {
        if (!m_cell || m_cell->GetKind() != CDataSetColumn::kText || m_cell->GetTexts().empty() ||
            m_cell->GetTexts()[0].IsEmpty()) {
            m_cell = nullptr;
            return;
        }
        m_kept = m_cell->GetTexts()[0];
        CWideFormat f = LoadFormat(kMsgPageNumber);
        f % page;
        m_cell->Texts()[0] = CStr(f);
    }
    ~CExportedPageNumber() {
        if (m_cell) m_cell->Texts()[0] = m_kept;
    }
    CExportedPageNumber(const CExportedPageNumber&) = delete;
    CExportedPageNumber& operator=(const CExportedPageNumber&) = delete;

private:
    static constexpr uint32_t kNumberCellId = 0xFF0003;
    static constexpr unsigned kMsgPageNumber = 2545;
    CDataSetColumn* m_cell;
    CStr m_kept;
};
}  // namespace

void CRSysView::WriteSpreadsheet(CSpreadsheetWriter& writer, const std::vector<CStr>& names) {
    // The sections stand side by side from row 0. A section that would reach past the sheet's
    // last column starts a new band of sections below the tallest of the band before, one empty
    // row between them, so that a whole report fits the format's 256 columns.
    int top = 0;
    int bandRows = 0;
    int d = 0;
    int previous = 0;
    writer.SetOrigin(0, 0);
    const std::vector<CReportTypeData*> sections = SectionsByName(names);
    int page = 0;
    for (CReportTypeData* s : sections) {
        const CExportedPageNumber numbered(*s, ++page);
        CMeasuringSheet measure;
        int rows = 0, columns = 0;
        s->ExportCells(measure, rows, columns);
        if (d > 0 && d + columns - 1 > CSpreadsheetWriter::kMaxColumn) {
            top += bandRows + 1;
            bandRows = 0;
            d = 0;
            previous = 0;
            writer.SetOrigin(top, 0);
        }
        s->ExportCells(writer, rows, columns);
        if (previous > 0) {
            // One column of "|" between two sections, down to the longer of them.
            writer.SetOrigin(top, 0);
            const int m = std::max(previous, rows);
            for (int r = 0; r < m; ++r) writer.SetCellText(r, d - 1, CStr(u"|"));
        }
        d += columns + 1;
        writer.SetOrigin(top, d);
        previous = rows;
        bandRows = std::max(bandRows, rows);
    }
}
