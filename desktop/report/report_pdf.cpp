/*
 * Turns a report model into a PDF, either through a registered writer or by painting the pages
 * itself. For its own pages DrawOwnPdfPages walks the sections and their items: a graph is painted
 * from its curves, other items export their cells into a CCellGrid whose rows are then drawn.
 * CPdfPages keeps the vertical position m_y that its drawing methods move down and a new page sets
 * back to 0. The painter must have begun before CPdfPages is built, because the constructor
 * measures page and font through it.
 */
#include "desktop/report/report_pdf.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "desktop/report/report_model.h"

namespace {

// The cells of one item, row by row.
class CCellGrid : public CReportSheet {
public:
    void SetCellText(int row, int column, const CStr& text) override {
        m_cells[row][column] = text.ToQString();
    }
    // Eight significant digits, so 1234.56789 becomes 1234.5679. A value that is not finite gives
    // an empty text, but its cell still holds its place in the row.
    void SetCellNumber(int row, int column, double value) override {
        m_cells[row][column] = std::isfinite(value) ? QString::number(value, 'g', 8) : QString();
    }
    const std::map<int, std::map<int, QString>>& Rows() const { return m_cells; }

private:
    // Ordered maps give ascending rows and columns whatever order the cells were set in; setting a
    // cell again replaces it.
    std::map<int, std::map<int, QString>> m_cells;
};

class CPdfPages {
public:
    CPdfPages(QPdfWriter& writer, QPainter& painter) : m_writer(writer), m_painter(painter) {
        const QRect page = m_painter.viewport();
        m_width = page.width();
        m_height = page.height();
        m_line = m_painter.fontMetrics().height() * 5 / 4;
    }

    void StartSection(const QString& caption, bool first) {
        // The painter starts on a page of its own, so a break before the first section would leave
        // a blank sheet.
        if (!first) NewPage();
        QFont bold = m_painter.font();
        bold.setBold(true);
        m_painter.save();
        m_painter.setFont(bold);
        DrawLine({caption});
        m_painter.restore();
        m_y += m_line / 2;
    }

    void DrawRows(const CCellGrid& grid) {
        for (const auto& [row, cells] : grid.Rows()) {
            QStringList texts;
            // Fills column gaps with empty texts: cells in columns 0 and 3 give text, two blanks,
            // text. A row number without cells draws no line.
            int last = -1;
            for (const auto& [column, text] : cells) {
                while (++last < column) texts << QString();
                texts << text;
            }
            DrawLine(texts);
        }
        m_y += m_line / 2;
    }

    void DrawGraph(const CReportGraphData& graph) {
        const int h = m_height / 3;
        // The box, a third of the page high, is kept whole: when it would cross the bottom edge it
        // moves to the next page.
        if (m_y + h > m_height) NewPage();
        const QRect box(m_width / 10, m_y, m_width * 8 / 10, h);
        m_painter.drawRect(box);
        if (const CReportTextData* t = graph.GetTitleItem())
            m_painter.drawText(box.adjusted(0, -m_line, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                               t->GetText().ToQString());
        // One scale for every curve of the graph, from the columns' own ranges.
        double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
        auto range = [](const CDataSetColumn* c, double& lo, double& hi) {
            for (double v : c->GetNumbers())
                if (std::isfinite(v)) lo = std::min(lo, v), hi = std::max(hi, v);
        };
        std::vector<const CRSGraphCurveData*> curves;
        for (size_t i = 0; i < graph.GetCurveCount(); ++i) {
            const CRSGraphCurveData* c = graph.GetCurve(i);
            if (!c || !c->GetColumn(0) || !c->GetColumn(1)) continue;
            curves.push_back(c);
            range(c->GetColumn(0), x0, x1);
            range(c->GetColumn(1), y0, y1);
        }
        // Equal values would give a range of zero width: with every x at 5 the axis runs from 5 to
        // 6.
        if (!(x1 > x0)) x1 = x0 + 1;
        if (!(y1 > y0)) y1 = y0 + 1;
        for (const CRSGraphCurveData* c : curves) {
            std::vector<QPointF> points;
            const QPainterPath path = CurvePathInBox(*c, box, x0, x1, y0, y1, &points);
            for (const QPointF& p : points) m_painter.drawEllipse(p, 8, 8);
            m_painter.drawPath(path);
        }
        m_y += h + m_line;
    }

private:
    void DrawLine(const QStringList& texts) {
        if (m_y + m_line > m_height) NewPage();
        // The page width is shared by the texts of this row alone: 2400 units and 4 texts give 600
        // each. The minimum of 1 avoids dividing by zero for an empty list.
        const int columns = std::max<int>(1, static_cast<int>(texts.size()));
        const int w = m_width / columns;
        for (int i = 0; i < texts.size(); ++i)
            m_painter.drawText(QRect(i * w, m_y, w, m_line), Qt::AlignLeft | Qt::AlignVCenter,
                               texts[i]);
        m_y += m_line;
    }
    void NewPage() {
        m_writer.newPage();
        m_y = 0;
    }

    QPdfWriter& m_writer;
    QPainter& m_painter;
    int m_width = 0, m_height = 0, m_line = 0, m_y = 0;
};

ReportPdfWriter& RegisteredPdfWriter() {
    // Built on first use, so registering works even from another file's static initialisation.
    static ReportPdfWriter writer;
    return writer;
}

bool DrawOwnPdfPages(CReportModel& model, const QString& path, QString* error) {
    // Opening the path first yields a system reason to report before any painting; it also creates
    // the file or empties the one already there.
    QFile probe(path);
    if (!probe.open(QIODevice::WriteOnly)) {
        if (error) *error = probe.errorString();
        return false;
    }
    probe.close();
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setResolution(300);
    writer.setTitle(model.GetTitle().ToQString());
    writer.setCreator(QStringLiteral("6573"));
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error) *error = QStringLiteral("the PDF writer did not start");
        return false;
    }
    CPdfPages pages(writer, painter);
    for (size_t s = 0; s < model.GetSectionCount(); ++s) {
        CReportTypeData* section = model.GetSection(s);
        if (!section) continue;
        section->SortItems();
        pages.StartSection(section->GetCaption().ToQString(), s == 0);
        for (size_t i = 0; i < section->GetItemCount(); ++i) {
            CReportDataItemBase* item = section->GetItem(i);
            if (!item) continue;
            if (auto* graph = dynamic_cast<CReportGraphData*>(item)) {
                pages.DrawGraph(*graph);
                continue;
            }
            CCellGrid grid;
            int rows = 0, columns = 0;
            item->ExportCells(grid, 0, 0, rows, columns);
            pages.DrawRows(grid);
        }
    }
    if (!painter.end()) {
        if (error) *error = QStringLiteral("the PDF could not be finished");
        return false;
    }
    return true;
}

}  // namespace

void SetReportPdfWriter(ReportPdfWriter writer) {
    RegisteredPdfWriter() = std::move(writer);
}

bool HasReportPdfWriter() {
    return static_cast<bool>(RegisteredPdfWriter());
}

bool WriteReportPdf(CReportModel& model, const QString& path, QString* error) {
    // An empty std::function tests false and falls through to the own pages. The error pointer is
    // passed on as given and may be null.
    if (const ReportPdfWriter& writer = RegisteredPdfWriter()) return writer(model, path, error);
    return DrawOwnPdfPages(model, path, error);
}
