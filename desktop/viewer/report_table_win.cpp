// The table and header windows: tables draw each column in its own number format, width and
// alignment (raised exponents, decimal points lined up in centred number columns), fold narrow
// tables into blocks and repeat their titles on every printed piece; the header stacks its
// children and carries the page numbering while it is printed.
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "desktop/core/str.h"
#include "desktop/viewer/default_style_dlg.h"
#include "desktop/viewer/report_fonts.h"
#include "desktop/viewer/report_header_dlg.h"
#include "desktop/viewer/report_item_win.h"
#include "desktop/viewer/report_table_text.h"
#include "desktop/viewer/report_type_win.h"
#include "platform/desktop/dialog_template.h"

namespace {

// Tables fold into side-by-side blocks while this display flag is set.
constexpr uint8_t kFoldIntoBlocks = 0x10;
// What follows the mantissa of a number drawn with a raised exponent ("x10").
constexpr unsigned kMsgExponentMark = 3138;
// "Page %d" when the total is not known, "Page %d of %d" otherwise.
constexpr unsigned kMsgPageNumber = 2545;
constexpr unsigned kMsgPageOfPages = 2546;
// A cell is narrower than its column by this many layout units, the gap between columns.
constexpr int kCellGap = 6;
// Window frame and edge sizes, as the table window's border and the header's margins take them.
constexpr int kFramePx = 4;
constexpr int32_t kEdge = 2;
// Children of the header stand this many layout units apart.
constexpr int32_t kChildGap = 6;

// A column entry with no data column behind it counts as empty, so layout and drawing skip it
// through the row comparisons and need no null test of their own.
size_t ValueCount(const STableColumnInfo& c) {
    return c.m_column ? c.m_column->GetValueCount() : 0;
}

bool IsNumberColumn(const STableColumnInfo& c) {
    return c.m_column && c.m_column->GetKind() == CDataSetColumn::kNumbers;
}

// A row past the end of the values is not NaN but simply absent. DrawLines tests for both, and
// leaves the place blank in either case.
bool IsNaNCell(const STableColumnInfo& c, size_t row) {
    if (!IsNumberColumn(c)) return false;
    const auto& n = c.m_column->GetNumbers();
    return row < n.size() && std::isnan(n[row]);
}

// The exponent form: always for format 0, outside the thresholds for format 4.
bool IsExponentCell(const STableColumnInfo& c, size_t row) {
    // The row check comes before the format check, so a row past the values is no exponent cell
    // even in a column set to the exponential format.
    if (!IsNumberColumn(c) || row >= c.m_column->GetNumbers().size()) return false;
    if (c.m_numberFormat == STableColumnInfo::kExponential) return true;
    return c.m_numberFormat == STableColumnInfo::kAuto && c.IsExponential(row);
}

// The exponential format answers from the format alone, without looking at the values. The
// automatic format has to search them, and stops at the first value that needs an exponent. A
// column with no values in the automatic format therefore reserves no room for raised digits.
bool HasExponentCells(const STableColumnInfo& c) {
    if (c.m_numberFormat == STableColumnInfo::kExponential) return true;
    if (c.m_numberFormat != STableColumnInfo::kAuto) return false;
    for (size_t r = 0; r < ValueCount(c); ++r)
        if (IsExponentCell(c, r)) return true;
    return false;
}

enum class EAlign { kLeft, kCenter, kRight };

// The centre bit is tested first and wins when both bits are set; with neither bit set the column
// is left-aligned.
EAlign AlignOf(const STableColumnInfo& c) {
    if (c.m_flags & 0x02) return EAlign::kCenter;
    if (c.m_flags & 0x04) return EAlign::kRight;
    return EAlign::kLeft;
}

Qt::Alignment QtAlign(EAlign a) {
    switch (a) {
        case EAlign::kCenter:
            return Qt::AlignHCenter;
        case EAlign::kRight:
            return Qt::AlignRight;
        default:
            return Qt::AlignLeft;
    }
}

// Column titles mark their line breaks with the character 8.
QString ColumnTitle(const STableColumnInfo& c) {
    // The column name command does the opposite replacement before it stores an edited title, so
    // the two must stay in step.
    QString t = c.m_title.ToQString();
    t.replace(QChar(8), QChar('\n'));
    return t;
}

// A cell wraps only between words: a number, or any single word, wider than its column stands
// on one line (running into the gap beside it) rather than broken at its decimal point.
int CellWrap(const QString& text) {
    // Layout measures with this flag and DrawLines draws with it. If the two used different flags,
    // the text would no longer fit the height reserved for it.
    return text.contains(QChar(' ')) ? Qt::TextWordWrap : 0;
}

// Widths are stored in hundredths of an inch. A width of 106 at 96 dpi gives (106 - 6) * 96 / 100
// = 96 pixels. The lower limit of 1 keeps the measuring rectangles valid for columns no wider than
// the gap.
int CellWidth(const STableLayout& l, const STableColumnInfo& c) {
    return std::max(1, (c.m_width - kCellGap) * l.dpiX / 100);
}

struct SLineMetrics {
    int height = 0;   // h + e
    int measure = 0;  // raise of an exponent cell
};

// The line height is the font height plus its leading; a font that reports a negative leading does
// not make the lines closer. The raise of exponent cells is not worked out here: Layout and
// DrawLines both take half of this height.
SLineMetrics CellMetrics(const QFont& font) {
    const QFontMetrics fm(font);
    return {fm.height() + std::max(0, fm.leading()), 0};
}

// The exponent text of "1.5E+010": "10"; of "2e-05": "-5"; "0" when no digit remains.
QString ExponentDigits(const QString& rest) {
    // Takes the text after the "e", not the whole number: "+010" loses its plus and leading zero
    // and gives "10", "-05" gives "-5". The sign is set aside first so that the zeros behind it
    // can be stripped, and it is dropped when nothing but zeros followed it.
    QString e = rest;
    e.remove(QChar('+'));
    QString sign;
    if (e.startsWith('-')) {
        sign = QStringLiteral("-");
        e.remove(0, 1);
    }
    while (e.startsWith('0')) e.remove(0, 1);
    if (e.isEmpty()) return QStringLiteral("0");
    return sign + e;
}

}  // namespace

// ---- table

CReportTableData* CReportTableWin::Table() const {
    // Null when the window has no item or an item of another kind, which is why the methods below
    // test the result before they use it.
    return dynamic_cast<CReportTableData*>(GetItem());
}

// Works out the whole geometry for one resolution: title, column titles, folding into blocks, then
// row heights. Screen painting, printing and hit testing all take their positions from here, which
// keeps them in agreement. Nothing is cached in the shown calls: each one measures the text cells
// again, so the cost grows with the number of rows.
STableLayout CReportTableWin::Layout(int dpiX, int dpiY) const {
    STableLayout l;
    l.dpiX = dpiX;
    l.dpiY = dpiY;
    const CReportTableData* t = Table();
    // Without a table or a usable resolution the result keeps its defaults apart from the two
    // resolutions, so callers get a layout with no visible columns.
    if (!t || dpiX <= 0 || dpiY <= 0) return l;
    const SReportRect r = GetItemRect();
    l.itemWidth = r.Width() * dpiX / 100;
    const uint8_t flags = t->GetTableFlags();
    for (size_t i = 0; i < t->GetColumnCount(); ++i)
        if (const STableColumnInfo* c = t->GetColumn(i); c && c->IsVisible())
            l.visible.push_back(i);

    // The title is wrapped to the item's width in a rectangle of practically unlimited height, so
    // the measured box gives the height of all its lines.
    if ((flags & CReportTableData::kShowTitle) && !t->GetTitle().IsEmpty()) {
        const QFontMetrics fm(ToQFont(t->GetTitleFont(), dpiY));
        const QRect b =
            fm.boundingRect(QRect(0, 0, std::max(1, l.itemWidth), 1 << 20),
                            Qt::AlignHCenter | Qt::TextWordWrap, t->GetTitle().ToQString());
        // A quarter of the measured height is added as space below the title: 20 pixels of text
        // reserve 25.
        l.titleHeight = b.height() * 5 / 4;
    }
    // All titles share the height of the tallest one, so the rules under them line up across the
    // table.
    if (flags & CReportTableData::kShowColumnTitles) {
        const QFontMetrics fm(ToQFont(t->GetColumnTitleFont(), dpiY));
        int tallest = 0;
        for (size_t i : l.visible) {
            const STableColumnInfo& c = *t->GetColumn(i);
            const QRect b = fm.boundingRect(QRect(0, 0, CellWidth(l, c), 1 << 20),
                                            Qt::AlignHCenter | Qt::TextWordWrap, ColumnTitle(c));
            tallest = std::max(tallest, b.height());
        }
        // The extra height holds the rule and the space around it. At 96 dpi it is 12 + 2 = 14
        // pixels, and DrawLines puts the rule 8 pixels above the bottom edge of this band, clear
        // of the tallest title.
        l.columnTitleHeight = tallest + dpiY / 8 + 2;
    }
    // The sum is the width of one block, with the gaps between columns included. The row count is
    // that of the longest visible column; shorter columns leave blanks at the end.
    int sum = 0;
    size_t rows = 0;
    for (size_t i : l.visible) {
        sum += l.ColumnWidth(*t->GetColumn(i));
        rows = std::max(rows, ValueCount(*t->GetColumn(i)));
    }
    // As many whole blocks as fit stand side by side, and the leftover width is shared among the
    // gaps between them. An item 720 pixels wide with a block of 200 gives 3 blocks and gaps of
    // (720 % 200) / 2 = 60. The test on the sum also prevents a division by zero when no column is
    // visible.
    if ((flags & kFoldIntoBlocks) && sum > 0) {
        l.blocks = l.itemWidth / sum;
        if (l.blocks < 2)
            l.blocks = 1;
        else
            l.blockGap = (l.itemWidth % sum) / (l.blocks - 1);
    }
    // The lines are the rows divided by the blocks, rounded up, and the blocks are then counted
    // again, because filling whole lines can need fewer of them. With 5 rows and room for 4
    // blocks, there are 8 / 4 = 2 lines, which fill (5 + 1) / 2 = 3 blocks.
    const int m = static_cast<int>(rows);
    l.lines = (m + l.blocks - 1) / l.blocks;
    l.blocks = l.lines < 1 ? 1 : (m + l.lines - 1) / l.lines;
    // The blocks and their gaps are centred as one group. A table wider than its item gets a
    // negative left edge and runs over on both sides alike.
    l.tableLeft = (l.itemWidth - (l.blocks - 1) * l.blockGap - sum * l.blocks) / 2;

    const QFont cellFont = ToQFont(t->GetCellFont(), dpiY);
    const QFontMetrics fm(cellFont);
    const int he = CellMetrics(cellFont).height;
    // Rows get their own heights only in a table of one block with no visible column in the
    // automatic format. Side-by-side blocks share their lines, so rows there keep a common height.
    l.variableRows =
        l.blocks == 1 && std::none_of(l.visible.begin(), l.visible.end(), [&](size_t i) {
            return t->GetColumn(i)->m_numberFormat == STableColumnInfo::kAuto;
        });
    if (l.variableRows) {
        // Each row as high as its tallest cell, with room above for its raised exponents.
        const auto rowCount = static_cast<size_t>(std::max(0, m));
        // Until the running sum below, entry row + 1 holds just the height of that row without its
        // raise. The extra entry at the end becomes the bottom of the last row.
        l.rowTops.assign(rowCount + 1, 0);
        l.rowRaises.assign(rowCount, 0);
        for (size_t i : l.visible) {
            const STableColumnInfo& c = *t->GetColumn(i);
            for (size_t row = 0; row < rowCount && row < ValueCount(c); ++row) {
                // The raise is the space above the normal text line that the exponent digits need.
                // It is kept apart from the rest of the height so that plain cells in the same row
                // can be moved down by it.
                const int raised = IsNaNCell(c, row) ? 0 : IsExponentCell(c, row) ? he / 2 : 0;
                int height = 0;
                if (IsNaNCell(c, row)) {
                    // A NaN cell draws nothing and so claims no height; the other columns decide
                    // how high the row is.
                    height = 0;
                } else if (IsExponentCell(c, row)) {
                    // With a line height of 16 this is 24, of which 8 is raise, so exactly one
                    // normal line remains below the raise.
                    height = he * 3 / 2;
                } else if (AlignOf(c) == EAlign::kCenter && IsNumberColumn(c)) {
                    // These numbers are drawn in two halves around the decimal point, on a single
                    // line, so there is nothing to measure.
                    height = he;
                } else {
                    const QString text = CellText(c, i, row).ToQString();
                    height = fm.boundingRect(QRect(0, 0, CellWidth(l, c), 1 << 20),
                                             QtAlign(AlignOf(c)) | CellWrap(text), text)
                                 .height();
                }
                // The two maxima are taken separately, since the highest raise and the tallest
                // body can come from different columns. Taking the maximum of the full heights
                // would leave too little room for a wrapped text next to an exponent.
                l.rowRaises[row] = std::max(l.rowRaises[row], raised);
                l.rowTops[row + 1] = std::max(l.rowTops[row + 1], height - raised);
            }
        }
        // Turns the heights into positions from the top of the body. Bodies of 15 and 30 with
        // raises of 7 and 0 become tops 0, 22 and 52. The rows must be taken in rising order, as
        // each sum uses the finished top of the row before it.
        for (size_t row = 0; row < rowCount; ++row)
            l.rowTops[row + 1] += l.rowRaises[row] + l.rowTops[row];
    }
    // The common row height, worked out for both kinds of table. It again keeps the body and the
    // raise apart: a column with exponents (body 16, raise 8) beside a text of 32 pixels gives 32
    // + 8 = 40, where the plain maximum of 32 would be too small.
    int body = he, raise = 0;
    for (size_t i : l.visible) {
        const STableColumnInfo& c = *t->GetColumn(i);
        int height = he, r2 = 0;
        if (HasExponentCells(c)) {
            r2 = he / 2;
            height = he * 3 / 2;
        } else if (!IsNumberColumn(c)) {
            // Text cells may wrap onto more lines within their column.
            for (size_t row = 0; row < ValueCount(c); ++row) {
                const QString text = CellText(c, i, row).ToQString();
                const QRect b = fm.boundingRect(QRect(0, 0, CellWidth(l, c), 1 << 20),
                                                QtAlign(AlignOf(c)) | CellWrap(text), text);
                height = std::max(height, b.height());
            }
        }
        body = std::max(body, height - r2);
        raise = std::max(raise, r2);
    }
    // The body below the raise holds the tallest cell, so the whole row is the sum of both.
    l.rowHeight = body + raise;
    l.raise = raise;
    return l;
}

// The lower limit of 1 keeps Layout from taking its early return at a zero resolution, which would
// lose the real number of lines.
int CReportTableWin::LineCount() const {
    return Layout(std::max(1, ResolutionX()), std::max(1, ResolutionY())).lines;
}

// Gives one more entry than there are lines: the last is the bottom of the last line, so the
// height of a run of lines is the difference of two entries. The positions count from the top of
// the body, below the titles.
std::vector<int> CReportTableWin::LineTops(int dpiX, int dpiY) const {
    const STableLayout l = Layout(dpiX, dpiY);
    std::vector<int> tops;
    tops.reserve(static_cast<size_t>(l.lines) + 1);
    for (int line = 0; line <= l.lines; ++line) tops.push_back(l.LineTop(line));
    return tops;
}

int CReportTableWin::KeepTogetherLines() const {
    const CReportTableData* t = Table();
    return t ? std::max(0, t->GetKeepTogetherLines()) : 0;
}

// PaintLines repeats the title and the column titles on each piece it paints, so a piece needs
// this height besides its lines. The two must change together.
int CReportTableWin::PieceHeadHeight(int dpiX, int dpiY) const {
    const STableLayout l = Layout(dpiX, dpiY);
    return l.titleHeight + l.columnTitleHeight;
}

// The height is the measured content plus the frame at the top and bottom and 4 pixels to spare, 2
// * 4 + 4 = 12 in all. A window without a table keeps its height.
void CReportTableWin::FitToContent() {
    if (!Table()) return;
    const STableLayout l = Layout(ResolutionX(), ResolutionY());
    SetHeightPx(l.ContentHeight() + 2 * kFramePx + 4, false);
}

// Draws column titles, rows or both: a count of 0 with titles on draws the titles alone, and
// titles off draws just rows. It adds what it draws to m_drawn without clearing it, and it changes
// the painter's font and pen, so the caller looks after both.
void CReportTableWin::DrawLines(QPainter& painter, const STableLayout& l, int x0, int y, int first,
                                int count, bool titles) const {
    const CReportTableData* t = Table();
    if (!t) return;
    // The width of one block, summed as in Layout. Blocks must start at this distance plus the
    // gap, or the table would not match the left edge that was centred for it.
    const int sum = [&] {
        int s = 0;
        for (size_t i : l.visible) s += l.ColumnWidth(*t->GetColumn(i));
        return s;
    }();
    if (titles && l.columnTitleHeight > 0) {
        const SReportFont font = t->GetColumnTitleFont();
        painter.setFont(ToQFont(font, l.dpiY));
        const QColor colour = ReportFontColor(font);
        painter.setPen(colour);
        // The rule keeps its thickness on paper: 1 pixel at 96 dpi, 6 at 600, and at least 1 on
        // coarser devices.
        const int rule = std::max(1, l.dpiY / 96);
        for (int b = 0; b < l.blocks; ++b) {
            int x = x0 + b * (sum + l.blockGap);
            // The row that this piece starts with in this block. The column title is left out
            // where the column has no value there: with 2 lines per block, the third block starts
            // at row 4, so a column of 4 values gets no title in it. The position still moves on
            // past it, so the columns after it stay in place.
            const auto firstRow =
                static_cast<size_t>(b) * static_cast<size_t>(l.lines) + static_cast<size_t>(first);
            for (size_t i : l.visible) {
                const STableColumnInfo& c = *t->GetColumn(i);
                if (ValueCount(c) > firstRow) {
                    const QRect k(x, y, CellWidth(l, c), l.columnTitleHeight);
                    const QString title = ColumnTitle(c);
                    // A column appears once in each block, so the block has to match as well, or
                    // the title would light up in all of them. paintEvent turns m_active on just
                    // for its title pass.
                    const bool selected =
                        m_active && static_cast<int>(i) == m_selected && b == m_selectedBlock;
                    painter.fillRect(
                        k, selected ? palette().color(QPalette::Highlight) : QColor(Qt::white));
                    painter.setPen(selected ? palette().color(QPalette::HighlightedText) : colour);
                    painter.drawText(k, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, title);
                    m_drawn << title;
                    // The rule uses the font's colour even under a selected title and stops 1
                    // pixel short of the cell at both sides.
                    painter.fillRect(QRect(k.left() + 1, k.bottom() - l.dpiY / 16 - 2,
                                           std::max(1, k.width() - 2), rule),
                                     colour);
                }
                x += l.ColumnWidth(c);
            }
        }
        // Moves down only when the titles were drawn; a caller that leaves them out passes a
        // position that is already below them.
        y += l.columnTitleHeight;
    }
    const SReportFont cellFont = t->GetCellFont();
    const QFont font = ToQFont(cellFont, l.dpiY);
    painter.setFont(font);
    painter.setPen(ReportFontColor(cellFont));
    const QFontMetrics fm(font);
    const int he = CellMetrics(font).height;
    // The line is also checked against the total, so a caller may pass a count that reaches past
    // the last line.
    for (int line = first; line < first + count && line < l.lines; ++line) {
        for (int b = 0; b < l.blocks; ++b) {
            int x = x0 + b * (sum + l.blockGap);
            const auto row =
                static_cast<size_t>(b) * static_cast<size_t>(l.lines) + static_cast<size_t>(line);
            for (size_t i : l.visible) {
                const STableColumnInfo& c = *t->GetColumn(i);
                const int width = l.ColumnWidth(c);
                if (row < ValueCount(c) && !IsNaNCell(c, row)) {
                    QRect k(x, y, CellWidth(l, c), l.LineHeightAt(line));
                    const bool exponent = IsExponentCell(c, row);
                    // Plain cells move down by the full raise of the line, exponent cells by half
                    // a text line less, so mantissas and plain numbers share one line of text.
                    // With a raise of 8 and a line height of 16, a plain cell starts 8 lower and
                    // an exponent cell at the top. Setting the top keeps the bottom, so the
                    // rectangle gets shorter and stays inside the line.
                    k.setTop(k.top() + l.RaiseAt(line) - (exponent ? he / 2 : 0));
                    const QString text = CellText(c, i, row).ToQString();
                    const EAlign align = AlignOf(c);
                    if (exponent) {
                        // Takes whichever of "e" and "E" comes first. A cell text without either,
                        // such as one given to SetShownCellText, counts as all mantissa and gets
                        // the power "0".
                        qsizetype e = text.indexOf('e');
                        if (const qsizetype upper = text.indexOf('E');
                            upper >= 0 && (e < 0 || upper < e))
                            e = upper;
                        const QString mantissa =
                            (e < 0 ? text : text.left(e)) +
                            CStr::CStrFromResource(kMsgExponentMark).ToQString();
                        const QString power =
                            e < 0 ? QStringLiteral("0") : ExponentDigits(text.mid(e + 1));
                        // The power uses the same font as the mantissa and is set half a line
                        // higher, so the pair is one and a half text lines high and is placed as a
                        // single box.
                        const int w1 = fm.horizontalAdvance(mantissa), h1 = fm.height();
                        const int w2 = fm.horizontalAdvance(power), h2 = fm.height();
                        const int uw = w1 + w2, uh = h2 / 2 + h1;
                        const int uy = k.top() + (k.height() - uh) / 2;
                        // QRect::right() is the last pixel inside, one less than the left edge
                        // plus the width, hence the added 1 for right alignment.
                        const int ux = align == EAlign::kLeft    ? k.left()
                                       : align == EAlign::kRight ? k.right() + 1 - uw
                                                                 : k.left() + (k.width() - uw) / 2;
                        // The mantissa sits half a text line below the power. Clipping is off, so
                        // a number wider than its column runs on instead of being cut.
                        painter.drawText(QRect(ux, uy + h2 / 2, w1, h1),
                                         Qt::AlignLeft | Qt::TextDontClip, mantissa);
                        painter.drawText(QRect(ux + w1, uy, w2, h2),
                                         Qt::AlignLeft | Qt::TextDontClip, power);
                        m_drawn << mantissa + power;
                    } else if (align == EAlign::kCenter && IsNumberColumn(c)) {
                        // Numbers of a centred column line up on their decimal points.
                        const qsizetype dot = text.indexOf('.');
                        const QString whole = dot < 0 ? text : text.left(dot);
                        const QString rest = dot < 0 ? QString() : text.mid(dot);
                        const int middle = k.left() + k.width() / 2;
                        painter.drawText(QRect(k.left(), k.top(), middle - k.left(), he),
                                         Qt::AlignRight | Qt::TextDontClip, whole);
                        painter.drawText(QRect(middle, k.top(), k.right() + 1 - middle, he),
                                         Qt::AlignLeft | Qt::TextDontClip, rest);
                        m_drawn << text;
                    } else {
                        // The wrap and alignment flags are the ones Layout measured with, which is
                        // what makes the reserved height fit.
                        painter.drawText(
                            k, QtAlign(align) | Qt::AlignTop | CellWrap(text) | Qt::TextDontClip,
                            text);
                        m_drawn << text;
                    }
                }
                x += width;
            }
        }
        y += l.LineHeightAt(line);
    }
}

void CReportTableWin::Paint(QPainter& painter, const QRect& area, int dpiX, int dpiY) const {
    PaintLines(painter, area, dpiX, dpiY, 0, Layout(dpiX, dpiY).lines);
}

// Paints one printed piece: the title, the column titles and the lines from first up to but not
// including end. Just the top left corner of the area is used; the caller has to pick a range of
// lines that fits its height. An invalid range draws nothing, but still empties m_drawn.
void CReportTableWin::PaintLines(QPainter& painter, const QRect& area, int dpiX, int dpiY,
                                 int first, int end) const {
    const CReportTableData* t = Table();
    m_drawn.clear();
    if (!t || first < 0 || end < first) return;
    const STableLayout l = Layout(dpiX, dpiY);
    // Fonts and pens change below, so the painter's state is kept for whoever goes on drawing with
    // it.
    painter.save();
    int y = area.top();
    if (l.titleHeight > 0) {
        const SReportFont font = t->GetTitleFont();
        painter.setFont(ToQFont(font, dpiY));
        painter.setPen(ReportFontColor(font));
        const QString title = t->GetTitle().ToQString();
        painter.drawText(QRect(area.left(), y, std::max(1, l.itemWidth), l.titleHeight),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, title);
        m_drawn << title;
        y += l.titleHeight;
    }
    const QStringList title = m_drawn;
    DrawLines(painter, l, area.left() + l.tableLeft, y, first, end - first, true);
    m_drawn = title + m_drawn;
    painter.restore();
}

void CReportTableWin::paintEvent(QPaintEvent* e) {
    QPainter painter(this);
    painter.fillRect(e->rect(), Qt::white);
    const CReportTableData* t = Table();
    m_drawn.clear();
    if (!t) return;
    // LineTop counts from the top of the body, so the height of both titles is taken off the
    // window positions before they are compared with it.
    const STableLayout l = Layout(ResolutionX(), ResolutionY());
    // Only the lines inside the part being painted are drawn.
    const int body = l.titleHeight + l.columnTitleHeight;
    int first = 0, count = l.lines;
    if (l.variableRows) {
        while (first < l.lines && l.LineTop(first + 1) <= e->rect().top() - body) ++first;
        int end = first;
        while (end < l.lines && l.LineTop(end) <= e->rect().bottom() - body) ++end;
        // At least one line is asked for, even when the painted part lies outside the rows;
        // DrawLines drops it if it is past the last line.
        count = std::max(1, end - first);
    } else if (l.rowHeight > 0) {
        first = std::max(0, (e->rect().top() - body) / l.rowHeight);
        count = (e->rect().bottom() - body) / l.rowHeight + 1 - first;
    }
    QStringList drawn;
    if (l.titleHeight > 0 && e->rect().top() < l.titleHeight) {
        const SReportFont font = t->GetTitleFont();
        painter.setFont(ToQFont(font, l.dpiY));
        painter.setPen(ReportFontColor(font));
        painter.drawText(QRect(0, 0, width(), l.titleHeight),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                         t->GetTitle().ToQString());
        drawn << t->GetTitle().ToQString();
    }
    // The column titles are drawn with the first drawn line's blocks, always at their place; on
    // the screen the selected column's title is highlighted.
    m_active = true;
    DrawLines(painter, l, l.tableLeft, l.titleHeight, first, 0, true);
    m_active = false;
    // The column titles are moved aside and m_drawn is emptied before the rows are drawn, so that
    // the two lists can be joined in reading order without repeating a title.
    drawn += m_drawn;
    m_drawn.clear();
    DrawLines(painter, l, l.tableLeft, body + l.LineTop(first), first, count, false);
    m_drawn = drawn + m_drawn;
    // The border comes last so that the white title cells and the rows cannot cover it.
    PaintBorder(painter);
}

// Reads the stored text of text columns. Number columns, missing columns and bad indexes give an
// empty text, and a text set by SetShownCellText is not seen here.
CStr CReportTableWin::GetCellText(size_t row, size_t column) const {
    const CReportTableData* t = Table();
    if (!t || column >= t->GetColumnCount()) return CStr();
    const STableColumnInfo* c = t->GetColumn(column);
    if (!c || !c->m_column || c->m_column->GetKind() != CDataSetColumn::kText) return CStr();
    return c->GetCellText(row);
}

// Writes into the report's data, and just for text columns. For a change on the screen alone, use
// SetShownCellText.
void CReportTableWin::SetCellText(size_t row, size_t column, const CStr& text) {
    CReportTableData* t = Table();
    if (!t || column >= t->GetColumnCount()) return;
    STableColumnInfo* c = t->GetColumn(column);
    if (!c || !c->m_column || c->m_column->GetKind() != CDataSetColumn::kText) return;
    c->SetText(row, text);
    update();
}

// Lays a text over one cell without touching the data. There is a single such cell, so a new one
// replaces the old one, and an empty text takes it away. The first test avoids a repaint when
// there was nothing to take away.
void CReportTableWin::SetShownCellText(size_t row, size_t column, const CStr& text) {
    if (text.IsEmpty() && m_shownCell.text.IsEmpty()) return;
    m_shownCell = {row, column, text};
    update();
}

// Without a laid-over text this falls back to GetCellText and is therefore empty for number
// columns, whereas CellText gives their formatted value.
CStr CReportTableWin::ShownCellText(size_t row, size_t column) const {
    if (!m_shownCell.text.IsEmpty() && m_shownCell.row == row && m_shownCell.column == column)
        return m_shownCell.text;
    return GetCellText(row, column);
}

// Both measuring and drawing read cells through this method, so a text laid over a cell also gets
// the height it needs.
CStr CReportTableWin::CellText(const STableColumnInfo& c, size_t column, size_t row) const {
    if (!m_shownCell.text.IsEmpty() && m_shownCell.row == row && m_shownCell.column == column)
        return m_shownCell.text;
    return c.GetCellText(row);
}

// Works from the data item, so a text laid over a cell does not appear in it. The window's own
// m_pump, if one is set, takes the place of PumpMessages.
void CReportTableWin::WriteText(std::u16string& out) const {
    if (const auto* table = dynamic_cast<const CReportTableData*>(GetItem()))
        WriteTableText(*table, out, m_pump ? m_pump : std::function<void()>(PumpMessages));
}

void CReportTableWin::WriteTabbed(std::string& out) const {
    if (const auto* table = dynamic_cast<const CReportTableData*>(GetItem()))
        WriteTableTabbed(*table, out);
}

void CReportTableWin::CopyToClipboard() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return;
    std::u16string text;
    WriteText(text);
    clipboard->setText(QString::fromStdU16String(text));
}

// ---- header

CReportHeaderWin::CReportHeaderWin(const CStr& name, QWidget* parent)
    : CReportItemWin(name, parent) {}

CReportHeaderWin::~CReportHeaderWin() = default;

CReportHeaderData* CReportHeaderWin::Header() const {
    return dynamic_cast<CReportHeaderData*>(GetItem());
}

// Finds the view by the address of its item, not by name. The header owns the view; the pointer
// returned is valid until OnUpdate drops the entry.
CReportItemWin* CReportHeaderWin::ChildFor(const CReportDataItemBase* item) const {
    for (const auto& entry : m_children)
        if (entry.first->GetItem() == item) return entry.first.get();
    return nullptr;
}

// Placing, painting and text output all ask this one method, so a part hidden on the screen is
// also missing from the printed page and the copied text. Kinds of item not named here are shown.
bool CReportHeaderWin::IsChildShown(const CReportItemWin* child) const {
    const CReportHeaderData* h = Header();
    const CReportDataItemBase* item = child ? child->GetItem() : nullptr;
    if (!h || !item) return false;
    if (item == h->GetTitleItem()) return h->m_showTitle;
    if (item == h->GetLogo()) return h->m_showLogo;
    if (item == h->GetRemark()) return !h->GetRemark()->GetText().IsEmpty();
    // An empty table (no notes, no preparation columns) takes no room either.
    if (const auto* t = dynamic_cast<const CReportTableData*>(item)) {
        for (size_t i = 0; i < t->GetColumnCount(); ++i)
            if (t->GetColumn(i)->IsVisible() && ValueCount(*t->GetColumn(i)) > 0) return true;
        return false;
    }
    return true;
}

// A change of position or size just places the children again. Any other hint brings the list of
// views in line with the header's items, and leaves the placing to FitToContent.
void CReportHeaderWin::OnUpdate(unsigned long hint) {
    CReportItemWin::OnUpdate(hint);
    CReportHeaderData* h = Header();
    if (!h) return;
    if (hint == kHintMoved || hint == kHintResized || hint == kHintRect) {
        ArrangeChildren();
        return;
    }
    // Views whose item is gone are removed first, so that the search for existing views below
    // meets live items only.
    std::erase_if(m_children, [](const auto& e) { return e.first->GetItem() == nullptr; });
    for (CReportDataItemBase* child : h->GetChildren()) {
        // An item that already has a view keeps it, which makes repeated updates harmless.
        if (!child || ChildFor(child)) continue;
        // The new view is a Qt child of the header and is also held by a unique_ptr. Deleting it
        // removes it from its Qt parent, so it is not destroyed twice.
        std::unique_ptr<CReportItemWin> made =
            CreateReportItemView(child->GetKind(), child->GetName(), this);
        if (!made) continue;
        made->AttachItem(child);
        // The children keep their own rectangles: the header arranges them.
        made->StoreItemRect();
        made->SetParentOrigin(GetPixelRect().topLeft());
        made->OnUpdate(kHintItemsChanged);
        made->show();
        m_children.emplace_back(std::move(made), child->GetName());
    }
    // The number table may have just been created, and a new view knows nothing of the page number
    // shown on the screen.
    ApplyShownPage();
}

// Stacks the shown children from top to bottom, in the coordinates of the header's own rectangle,
// and returns the height the header needs for them. It does not resize the header; FitToContent
// does.
int32_t CReportHeaderWin::ArrangeChildren() {
    const SReportRect hr = GetItemRect();
    int32_t y = hr.top + kEdge;
    const CReportHeaderData* h = Header();
    for (const auto& entry : m_children) {
        CReportItemWin* child = entry.first.get();
        const CReportDataItemBase* item = child->GetItem();
        if (!h || !IsChildShown(child)) {
            // A hidden child is moved far to the right with no extent, besides being hidden, so
            // its old rectangle no longer takes up a place in the header.
            child->PlaceWindow({32767, 0, 0, 0}, true);
            child->hide();
            continue;
        }
        // The child settles its own height before the rectangles are read; reading them first
        // would stack it by an outdated height.
        child->FitToContent();
        SReportRect r;
        const SReportRect ir = item->GetRect();
        if (item == h->GetLogo()) {
            // The logo is centred.
            const int32_t w = ir.right - ir.left;
            // A logo 150 wide in a header 750 wide starts 300 from the left edge.
            const int32_t f = hr.left + (hr.right - hr.left - w) / 2;
            r = {f, y, f + w + 1, y + (ir.bottom - ir.top) + 1};
        } else if (item == h->GetTitleItem()) {
            r = {hr.left + kEdge, y, hr.right - kEdge, y + (ir.bottom - ir.top) + 1};
        } else {
            // Tables and texts take the full width between the edges and the height they have just
            // been fitted to.
            const SReportRect cr = child->GetItemRect();
            r = {hr.left + kEdge, y, hr.right - kEdge, y + (cr.bottom - cr.top)};
        }
        child->PlaceWindow(r, true);
        child->show();
        y = r.bottom + kChildGap;
    }
    // The gap after the last child is part of the height. Two children of 50 in a header at 0 end
    // at 52 and 108, which leaves y at 114 and gives 116. With nothing shown the result is 4.
    return kEdge + y - hr.top;
}

void CReportHeaderWin::FitToContent() {
    if (!Header()) return;
    SReportRect r = GetItemRect();
    // Placing the children depends on the header's left, top and right sides but not on its
    // bottom, so it can run before the new height is set.
    r.bottom = r.top + ArrangeChildren();
    PlaceWindow(r, false);
    // The children have to learn the header's final pixel origin, as their own rectangles are not
    // relative to it.
    OnGeometryChanged();
}

void CReportHeaderWin::OnGeometryChanged() {
    CReportItemWin::OnGeometryChanged();
    const QPoint origin = GetPixelRect().topLeft();
    for (const auto& entry : m_children) entry.first->SetParentOrigin(origin);
}

void CReportHeaderWin::paintEvent(QPaintEvent* e) {
    QPainter painter(this);
    painter.fillRect(e->rect(), Qt::white);
}

// The children are painted at their device rectangles, moved by the distance between the target
// area and the header's own place. A header at (100, 50) painted into an area at (100, 0) moves
// them all up by 50.
void CReportHeaderWin::Paint(QPainter& painter, const QRect& area, int dpiX, int dpiY) const {
    // Each shown child at its place within the header, at the device's resolution.
    const QPoint shift = area.topLeft() - GetDeviceRect(dpiX, dpiY).topLeft();
    for (const auto& entry : m_children) {
        const CReportItemWin* child = entry.first.get();
        if (!IsChildShown(child)) continue;
        painter.save();
        child->Paint(painter, child->GetDeviceRect(dpiX, dpiY).translated(shift), dpiX, dpiY);
        painter.restore();
    }
}

// Joins the texts of the shown children with line breaks. A child with no text is passed over
// together with its line break, so it leaves no blank line.
void CReportHeaderWin::WriteText(std::u16string& out) const {
    bool first = true;
    for (const auto& entry : m_children) {
        const CReportItemWin* child = entry.first.get();
        if (!IsChildShown(child)) continue;
        std::u16string text;
        if (const auto* table = dynamic_cast<const CReportTableWin*>(child)) {
            // Header tables have no column titles: their rows, cells apart by tabs.
            auto rows = ItemCells(*table->GetItem());
            // The number cell as it is shown.
            if (table == NumberTable() && !rows.empty() && rows[0].size() > 2 &&
                rows[0][2] == table->GetCellText(0, 2).ToQString())
                rows[0][2] = table->ShownCellText(0, 2).ToQString();
            for (size_t r = 0; r < rows.size(); ++r) {
                if (r > 0) text += u"\r\n";
                for (size_t c = 0; c < rows[r].size(); ++c) {
                    if (c > 0) text += u'\t';
                    text += rows[r][c].toStdU16String();
                }
            }
        } else {
            child->WriteText(text);
        }
        if (text.empty()) continue;
        if (!first) out += u"\r\n";
        out += text;
        first = false;
    }
}

// Null when there is no header or the identification table has no view. The methods below use the
// third cell of its first row for the page number.
CReportTableWin* CReportHeaderWin::NumberTable() const {
    const CReportHeaderData* h = Header();
    return h ? dynamic_cast<CReportTableWin*>(ChildFor(h->GetIdentificationTable())) : nullptr;
}

// Returns the stored text, not the number laid over it on the screen. Kept before SetPageNumber
// and handed to SetPageText afterwards, it undoes the numbering of the printed pages.
QString CReportHeaderWin::GetPageText() const {
    const CReportTableWin* t = NumberTable();
    return t ? t->GetCellText(0, 2).ToQString() : QString();
}

// A total of 0 means that the number of pages is not known. The second value is then not supplied,
// as that format has just one place for a number.
void CReportHeaderWin::SetPageNumber(int page, int total) {
    CReportTableWin* t = NumberTable();
    if (!t) return;
    CWideFormat f = LoadFormat(total == 0 ? kMsgPageNumber : kMsgPageOfPages);
    f % page;
    if (total != 0) f % total;
    // The printed page's numbering, not the number shown on the screen.
    t->SetShownCellText(0, 2, CStr());
    t->SetCellText(0, 2, CStr(f));
}

// Puts the text back into the data and then the screen's number over it, which SetPageNumber had
// removed. An empty text also switches the screen's number off.
void CReportHeaderWin::SetPageText(const QString& text) {
    if (CReportTableWin* t = NumberTable()) t->SetCellText(0, 2, CStr::FromQString(text));
    ApplyShownPage();
}

// Zero or a negative page turns the number on the screen off and lets the stored text show again.
void CReportHeaderWin::ShowPageNumber(int page) {
    m_shownPage = std::max(0, page);
    ApplyShownPage();
}

// Can be repeated at any time, as it derives the laid-over text from m_shownPage and the stored
// cell. It has to run after each change to either of them or to the view.
void CReportHeaderWin::ApplyShownPage() {
    CReportTableWin* t = NumberTable();
    if (!t) return;
    // A header whose report put no number in the cell gets none.
    if (m_shownPage <= 0 || t->GetCellText(0, 2).IsEmpty()) {
        t->SetShownCellText(0, 2, CStr());
        return;
    }
    CWideFormat f = LoadFormat(kMsgPageNumber);
    f % m_shownPage;
    t->SetShownCellText(0, 2, CStr(f));
}

// ---- table commands

namespace {

// Dialog templates of the table's text dialogs.
constexpr int kTitleDialog = 1053;
constexpr int kColumnResizeDialog = 1058;
constexpr int kColumnNameDialog = 1059;

// The text goes in as the starting value and is changed only when the dialog is accepted, so a
// caller can rely on it after a cancel. The controls belong to the dialog and go with it at the
// end of the function.
bool RunTextDialog(QWidget* parent, int templateId, QString& text) {
    const char* caption = templateId == kTitleDialog          ? "Table title"
                          : templateId == kColumnResizeDialog ? "Column width (inches)"
                                                              : "Column name";
    QDialog dlg(parent);
    dlg.setWindowTitle(DialogText(templateId, caption));
    auto* layout = new QVBoxLayout(&dlg);
    auto* edit = new QLineEdit(text, &dlg);
    SetControlId(edit, templateId == kTitleDialog          ? 1513
                       : templateId == kColumnResizeDialog ? 1538
                                                           : 1544);
    layout->addWidget(edit);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    layout->addWidget(box);
    QObject::connect(box, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    if (dlg.exec() != QDialog::Accepted) return false;
    text = edit->text();
    return true;
}

// A column title as a menu entry: one line, cut before its unit.
QString MenuTitle(const STableColumnInfo& c) {
    // "Conc.", a line break and "(mg/L)" become "Conc. (mg/L)" and then "Conc.": the line breaks
    // turn into blanks, the part from the first bracket is cut off and the blank left at the end
    // is trimmed.
    QString t = c.m_title.ToQString();
    t.replace(QChar(8), QChar(' ')).replace(QChar('\n'), QChar(' ')).replace(QChar('\r'), ' ');
    const qsizetype unit = t.indexOf('(');
    if (unit >= 0) t = t.left(unit);
    return t.trimmed();
}

}  // namespace

// If askText is set it answers in place of the dialog, and its result is treated in the same way:
// false means that nothing is to change.
bool CReportTableWin::AskText(int templateId, QString& text) {
    return askText ? askText(templateId, text) : RunTextDialog(this, templateId, text);
}

bool CReportTableWin::AskFont(SReportFont& font) {
    return askFont ? askFont(font) : EditReportFont(font, this);
}

// The table sets its new height first, because the page places the items below by it; the other
// order would use the old height.
void CReportTableWin::Refit() {
    FitToContent();
    OnUpdate(kHintItemsChanged);
    // The page places its items again below a table that changed its height.
    if (auto* page = dynamic_cast<CReportTypeWin*>(Page())) page->OnUpdate(kHintItemsChanged);
    update();
}

// The early return spares a repaint when the selection stays where it is. A column of -1 means
// that none is selected.
void CReportTableWin::SelectColumn(int column, int block) {
    if (column == m_selected && block == m_selectedBlock) return;
    m_selected = column;
    m_selectedBlock = block;
    update();
}

// Returns the index among all columns, hidden ones included, which is what GetColumn and the
// column commands expect, not the place among the visible ones. The gaps between blocks and the
// margins give -1.
int CReportTableWin::ColumnAt(int x) const {
    const CReportTableData* t = Table();
    if (!t) return -1;
    const STableLayout l = Layout(ResolutionX(), ResolutionY());
    int left = l.tableLeft;
    for (int b = 0; b < l.blocks; ++b) {
        for (size_t i : l.visible) {
            const int w = l.ColumnWidth(*t->GetColumn(i));
            if (x >= left && x < left + w) return static_cast<int>(i);
            left += w;
        }
        left += l.blockGap;
    }
    return -1;
}

// Returns true for a command of this table even when it could do nothing, for example without a
// selected column, and false for an unknown id or a window without a table.
bool CReportTableWin::OnCommand(int id) {
    CReportTableData* t = Table();
    if (!t) return false;
    const int n = static_cast<int>(t->GetColumnCount());
    STableColumnInfo* selected =
        m_selected >= 0 && m_selected < n ? t->GetColumn(static_cast<size_t>(m_selected)) : nullptr;
    // The column's index is coded into the command id: kCmdHideColumn + 2 hides the third column.
    // FillContextMenu makes the ids in the same way.
    if (id >= kCmdHideColumn && id < kCmdHideColumn + n) {
        STableColumnInfo* c = t->GetColumn(static_cast<size_t>(id - kCmdHideColumn));
        c->m_flags = static_cast<uint8_t>(c->m_flags & ~STableColumnInfo::kVisible);
        if (id - kCmdHideColumn == m_selected) {
            // The selection moves on to the next visible column.
            for (int k = 1; k < n; ++k) {
                const int next = (m_selected + k) % n;
                if (t->GetColumn(static_cast<size_t>(next))->IsVisible()) {
                    SelectColumn(next, m_selectedBlock);
                    break;
                }
            }
        }
        Refit();
        return true;
    }
    if (id >= kCmdShowColumn && id < kCmdShowColumn + n) {
        STableColumnInfo* c = t->GetColumn(static_cast<size_t>(id - kCmdShowColumn));
        c->m_flags |= STableColumnInfo::kVisible;
        Refit();
        return true;
    }
    switch (id) {
        case kCmdColumnName: {
            if (!selected) return true;
            QString text = ColumnTitle(*selected);
            if (AskText(kColumnNameDialog, text)) {
                // Turns line breaks back into the stored mark, the reverse of ColumnTitle.
                text.replace(QChar('\n'), QChar(8));
                selected->m_title = CStr::FromQString(text);
                Refit();
            }
            return true;
        }
        // The selection follows the moved column, so the command can be repeated. Moving the left
        // neighbour one place to the right has the same effect as moving the selected column to
        // the left.
        case kCmdColumnLeft:
            if (m_selected > 0) {
                t->MoveColumn(static_cast<size_t>(m_selected) - 1, static_cast<size_t>(m_selected));
                SelectColumn(m_selected - 1, m_selectedBlock);
                // The order of the columns changes neither the block width nor the row heights, so
                // a repaint is enough and the page need not be arranged again.
                update();
            }
            return true;
        case kCmdColumnRight:
            if (m_selected >= 0 && m_selected + 1 < n) {
                t->MoveColumn(static_cast<size_t>(m_selected), static_cast<size_t>(m_selected) + 1);
                SelectColumn(m_selected + 1, m_selectedBlock);
                update();
            }
            return true;
        case kCmdAlignLeft:
        case kCmdAlignRight:
        case kCmdAlignCenter:
            if (selected) {
                selected->SetAlignment(id == kCmdAlignLeft    ? STableColumnInfo::kAlignLeft
                                       : id == kCmdAlignRight ? STableColumnInfo::kAlignRight
                                                              : STableColumnInfo::kAlignCenter);
                update();
            }
            return true;
        case kCmdCellFont:
        case kCmdColumnTitleFont: {
            SReportFont font = id == kCmdCellFont ? t->GetCellFont() : t->GetColumnTitleFont();
            if (AskFont(font)) {
                if (id == kCmdCellFont)
                    t->SetCellFont(font);
                else
                    t->SetColumnTitleFont(font);
                Refit();
            }
            return true;
        }
        case kCmdCopy:
            CopyToClipboard();
            return true;
        case kCmdColumnWidth: {
            if (!selected) return true;
            // Stored widths are hundredths of an inch, so 85 is offered as 0.85.
            QString text = QString::number(selected->m_width / 100.0);
            bool ok = false;
            if (AskText(kColumnResizeDialog, text)) {
                const double inches = text.toDouble(&ok);
                // Widths outside a page are not column widths.
                if (ok && inches > 0 && inches <= 100) {
                    // Digits beyond hundredths are cut off: 1.256 inches become 125.
                    t->SetColumnWidth(static_cast<size_t>(m_selected),
                                      static_cast<int32_t>(inches * 100));
                    Refit();
                }
            }
            return true;
        }
        case kCmdTitle: {
            QString text = t->GetTitle().ToQString();
            if (AskText(kTitleDialog, text)) {
                t->SetTitle(CStr::FromQString(text));
                Refit();
            }
            return true;
        }
        default:
            return false;
    }
}

// The actions carry the ids that OnCommand takes as their data. Column entries are enabled only
// while column titles are shown and a column is selected, since the highlighted title is what
// shows the selection.
void CReportTableWin::FillContextMenu(QMenu& menu) {
    const CReportTableData* t = Table();
    if (!t) return;
    const bool titles = (t->GetTableFlags() & CReportTableData::kShowColumnTitles) != 0;
    const bool column = titles && m_selected >= 0;
    const int n = static_cast<int>(t->GetColumnCount());
    auto add = [&](QMenu& m, int id, const char* text, bool enabled) {
        QAction* a = m.addAction(DialogText(id, text));
        a->setData(id);
        a->setEnabled(enabled);
    };
    add(menu, kCmdColumnName, "Column name...", column);
    add(menu, kCmdColumnWidth, "Column width...", column);
    QMenu* move = menu.addMenu(QStringLiteral("Move column"));
    add(*move, kCmdColumnLeft, "Left", column && m_selected > 0);
    add(*move, kCmdColumnRight, "Right", column && m_selected + 1 < n);
    QMenu* align = menu.addMenu(QStringLiteral("Align column"));
    add(*align, kCmdAlignLeft, "Left", column);
    add(*align, kCmdAlignCenter, "Centre", column);
    add(*align, kCmdAlignRight, "Right", column);
    menu.addSeparator();
    add(menu, kCmdCellFont, "Cell font...", true);
    add(menu, kCmdColumnTitleFont, "Column title font...", titles);
    add(menu, kCmdTitle, "Title...", (t->GetTableFlags() & CReportTableData::kShowTitle) != 0);
    QMenu* columns = menu.addMenu(QStringLiteral("Columns"));
    for (int i = 0; i < n; ++i) {
        const STableColumnInfo& c = *t->GetColumn(static_cast<size_t>(i));
        QAction* a = columns->addAction(MenuTitle(c));
        a->setCheckable(true);
        a->setChecked(c.IsVisible());
        // The entry carries the command that reverses the present state: a visible third column
        // gets kCmdHideColumn + 2, a hidden one kCmdShowColumn + 2.
        a->setData(c.IsVisible() ? kCmdHideColumn + i : kCmdShowColumn + i);
    }
    menu.addSeparator();
    add(menu, kCmdCopy, "Copy", true);
}

void CReportTableWin::keyPressEvent(QKeyEvent* e) {
    const CReportTableData* t = Table();
    const int n = t ? static_cast<int>(t->GetColumnCount()) : 0;
    if (n > 0 && (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right)) {
        // The selection walks the visible columns, on into the next or previous block.
        const STableLayout l = Layout(ResolutionX(), ResolutionY());
        const int step = e->key() == Qt::Key_Right ? 1 : -1;
        int column = m_selected < 0 ? 0 : m_selected;
        int block = m_selectedBlock;
        // The limit of columns times blocks ends the walk when no column is visible. With 3
        // visible columns in 2 blocks, Right from column 2 of block 0 leads to column 0 of block
        // 1.
        for (int k = 0; k < n * l.blocks; ++k) {
            column += step;
            if (column >= n) {
                column = 0;
                block = (block + 1) % l.blocks;
            } else if (column < 0) {
                column = n - 1;
                // The block count is added before the remainder is taken, so a step back from
                // block 0 gives the last block and not a negative number.
                block = (block + l.blocks - 1) % l.blocks;
            }
            if (t->GetColumn(static_cast<size_t>(column))->IsVisible()) break;
        }
        SelectColumn(column, block);
        return;
    }
    CReportItemWin::keyPressEvent(e);
}

void CReportTableWin::mouseReleaseEvent(QMouseEvent* e) {
    const int column = ColumnAt(static_cast<int>(e->position().x()));
    // A click beside the columns leaves the selection as it is.
    if (column >= 0) SelectColumn(column, 0);
    CReportItemWin::mouseReleaseEvent(e);
}

void CReportTableWin::focusInEvent(QFocusEvent* e) {
    if (m_selected < 0) SelectColumn(0, 0);
    CReportItemWin::focusInEvent(e);
}

void CReportTableWin::focusOutEvent(QFocusEvent* e) {
    // Clears the selection, so a table that has lost the focus shows no highlighted title.
    SelectColumn(-1, 0);
    CReportItemWin::focusOutEvent(e);
}

// ---- header commands

bool CReportHeaderWin::OnCommand(int id) {
    if (id == kCmdCopy) {
        CopyToClipboard();
        return true;
    }
    // Passes on the dialog's result, so a cancelled dialog returns false, as an unknown command
    // does.
    if (id == kCmdEditHeader) return EditHeader();
    return false;
}

void CReportHeaderWin::FillContextMenu(QMenu& menu) {
    for (auto [id, text] : {std::pair<int, const char*>{kCmdEditHeader, "Header..."},
                            std::pair<int, const char*>{kCmdCopy, "Copy"}}) {
        QAction* a = menu.addAction(DialogText(id, text));
        a->setData(id);
    }
}

void CReportHeaderWin::CopyToClipboard() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return;
    std::u16string text;
    WriteText(text);
    clipboard->setText(QString::fromStdU16String(text));
}

// Fills the dialog from the header and writes back only after it is accepted; a cancel leaves the
// report as it was. Returns whether it was accepted.
bool CReportHeaderWin::EditHeader() {
    CReportHeaderData* h = Header();
    if (!h) return false;
    CReportItemWin* titleWin = ChildFor(h->GetTitleItem());
    CReportItemWin* logoWin = ChildFor(h->GetLogo());
    // A hidden title starts from the default title style at 13 points.
    SReportFont font = SReportFont::WithSlot(1);
    font.m_size = 13;
    // A shown title brings its own font and replaces the default set up above.
    if (h->m_showTitle) font = h->GetTitleItem()->GetFont();
    CRSHeaderDialog dlg(font, this);
    dlg.showTitle = h->m_showTitle;
    dlg.showLogo = h->m_showLogo;
    dlg.title = titleWin && titleWin->GetItem() ? h->GetTitleItem()->GetText().ToQString()
                                                : CStr::CStrFromResource(3068).ToQString();
    dlg.logoFile = h->GetLogo()->GetFileName().ToQString();
    if (h->m_showLogo && logoWin) {
        const SReportRect g = h->GetLogo()->GetRect();
        // The rectangle is in hundredths of an inch and the dialog takes inches: a height of 150
        // becomes 1.5. A rectangle turned upside down counts as 0.
        dlg.logoHeight = std::max(0.0, (g.bottom - g.top) / 100.0);
        dlg.logoWidth = std::max(0.0, (g.right - g.left) / 100.0);
    }
    // The fields above must be filled before this call, as the dialog is loaded once and then run.
    dlg.Load();
    const bool ok = runHeaderDialog ? runHeaderDialog(dlg) : dlg.exec() == QDialog::Accepted;
    if (ok) {
        h->m_showTitle = dlg.showTitle;
        // Switching the title off leaves its text and font alone, so they are not lost with it.
        if (dlg.showTitle) {
            h->GetTitleItem()->SetText(CStr::FromQString(dlg.title));
            h->GetTitleItem()->SetFont(font);
        }
        h->m_showLogo = dlg.showLogo;
        if (dlg.showLogo) {
            // An empty file name keeps the present logo file, while the size is still applied.
            if (!dlg.logoFile.isEmpty()) h->SetLogoFile(CStr::FromQString(dlg.logoFile));
            // The logo is centred at 4.25 inches.
            h->SetLogoSize(dlg.logoHeight, dlg.logoWidth);
            if (logoWin) logoWin->update();
        }
        // The order matters: views are brought up to date first, then the header takes its new
        // height, and then the page places its items by that height.
        OnUpdate(kHintItemsChanged);
        FitToContent();
        if (auto* page = dynamic_cast<CReportTypeWin*>(Page())) page->OnUpdate(kHintItemsChanged);
        update();
    }
    // The focus returns to the header after a cancel as well.
    setFocus(Qt::OtherFocusReason);
    return ok;
}
