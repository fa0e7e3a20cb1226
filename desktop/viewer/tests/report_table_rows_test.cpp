// How a table's rows lie on the page: each row of a one-block table as high as its tallest cell,
// and a table that starts on the next page when the lines it keeps together do not fit.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "desktop/core/str.h"
#include "desktop/report/report_model.h"
#include "desktop/viewer/report_fonts.h"
#include "desktop/viewer/report_type_win.h"
#include "desktop/viewer/tests/viewer_test_support.h"

namespace {

// Rows of an image (from `top`, before `bottom`) holding any pixel darker than mid-grey.
bool HasInk(const QImage& image, int top, int bottom) {
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) return true;
    return false;
}

CReportTableData* AddTextTable(CReportModel& model, CReportTypeData& s,
                               const std::vector<CStr>& texts, int32_t width) {
    CReportTableData* t = s.AddTable();
    t->SetShowTitle(false);
    t->SetShowColumnTitles(false);
    CDataSetColumn* col = model.NewColumn();
    for (const CStr& text : texts) col->AddString(text);
    t->InsertColumn(0, CStr(u"Remark"), col)->Get()->m_width = width;
    t->SetRect({75, 100, 775, 300}, false);
    return t;
}

}  // namespace

// A one-block table whose middle remark wraps onto three lines: the first and last rows stay
// one line high, so the table is one line, three lines and one line high, and the last remark
// is drawn right below the wrapped one.
TEST(ReportTableRows, EachRowIsAsHighAsItsTallestCell) {
    ViewerTestApp();
    CReportModel model;
    CReportTypeData* s = model.AddReportType(CStr(u"S"));
    const CStr wrapped(u"degassed at 300 C under vacuum for twelve hours before the analysis");
    CReportTableData* t = AddTextTable(model, *s, {CStr(u"first"), wrapped, CStr(u"last")}, 150);
    CReportTypeWin page(CReportTypeWin::kWholePage, "p", nullptr);
    page.AttachSection(s);
    auto* w = static_cast<CReportTableWin*>(page.FindItemWindow(t->GetName()));
    ASSERT_NE(w, nullptr);

    constexpr int kDpi = 100;
    const STableLayout l = w->Layout(kDpi, kDpi);
    ASSERT_TRUE(l.variableRows);
    // The heights the text takes in the cell font at the cell's width (1.5 inches less the gap).
    const QFontMetrics fm(ToQFont(t->GetCellFont(), kDpi));
    const int cell = (150 - 6) * kDpi / 100;
    const int one = fm.boundingRect(QRect(0, 0, cell, 1 << 20), Qt::TextWordWrap, "first").height();
    const int three =
        fm.boundingRect(QRect(0, 0, cell, 1 << 20), Qt::TextWordWrap, wrapped.ToQString()).height();
    ASSERT_GE(three, 3 * fm.lineSpacing() - 1) << "the remark wraps onto three lines or more";
    EXPECT_EQ(l.LineHeightAt(0), one);
    EXPECT_EQ(l.LineHeightAt(1), three);
    EXPECT_EQ(l.LineHeightAt(2), one);
    EXPECT_EQ(l.ContentHeight(), one + three + one);

    // Drawn: ink in the last row's band, none below it where equal rows would have put it.
    const QRect area(0, 0, 700, 3 * three + 20);
    QImage image(area.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        w->Paint(painter, area, kDpi, kDpi);
    }
    EXPECT_TRUE(HasInk(image, one + three, one + three + one)) << "the last row";
    EXPECT_FALSE(HasInk(image, one + three + one + 1, area.height())) << "nothing further down";
    EXPECT_TRUE(w->DrawnTexts().contains("last"));

    // A column with automatic exponents gives every row the same height again.
    CDataSetColumn* numbers = model.NewColumn();
    numbers->SetNumbers({1.0, 2.0, 3.0});
    t->InsertColumn(1, CStr(u"n"), numbers)->Get()->m_numberFormat = STableColumnInfo::kAuto;
    const STableLayout fixed = w->Layout(kDpi, kDpi);
    EXPECT_FALSE(fixed.variableRows);
    EXPECT_EQ(fixed.LineHeightAt(0), fixed.LineHeightAt(2));
    EXPECT_GE(fixed.LineHeightAt(0), three);
}

// A relative pressure of nine decimals in a column too narrow for it stays one line: a number
// broken at its decimal point reads as two numbers.
TEST(ReportTableRows, ANumberWiderThanItsColumnIsNotBroken) {
    ViewerTestApp();
    CReportModel model;
    CReportTypeData* s = model.AddReportType(CStr(u"S"));
    CReportTableData* t =
        AddTextTable(model, *s, {CStr(u"0.099992461"), CStr(u"a b c d e f g h i j k l")}, 40);
    CReportTypeWin page(CReportTypeWin::kWholePage, "p", nullptr);
    page.AttachSection(s);
    auto* w = static_cast<CReportTableWin*>(page.FindItemWindow(t->GetName()));
    ASSERT_NE(w, nullptr);
    constexpr int kDpi = 100;
    const QFontMetrics fm(ToQFont(t->GetCellFont(), kDpi));
    const int cell = (40 - 6) * kDpi / 100;
    ASSERT_GT(fm.horizontalAdvance("0.099992461"), cell) << "the number is wider than its cell";
    const STableLayout l = w->Layout(kDpi, kDpi);
    EXPECT_LT(l.LineHeightAt(0), 2 * fm.lineSpacing() - 1) << "one line";
    EXPECT_GE(l.LineHeightAt(1), 2 * fm.lineSpacing() - 1) << "words still wrap";
}

// With column titles shown and three lines to keep together, a table with room for only two
// lines below its titles starts on the next page; with two to keep it starts where it is, and
// each piece is as high as its titles and its lines.
TEST(ReportTableRows, TheLinesKeptTogetherDecideWhereATableStarts) {
    ViewerTestApp();
    constexpr int kDpi = 100;
    const QRect paper(0, 0, 850, 1100);
    for (const int kept : {2, 3}) {
        CReportModel model;
        CReportTypeData* s = model.AddReportType(CStr(u"S"));
        CReportTableData* t = s->AddTable();
        t->SetTitle(CStr(u"Isotherm"));
        CDataSetColumn* col = model.NewColumn();
        std::vector<double> v(40);
        for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<double>(i);
        col->SetNumbers(v);
        t->InsertColumn(0, CStr(u"Pressure"), col)->Get()->m_width = 200;
        t->SetKeepTogetherLines(kept);
        CReportTypeWin page(CReportTypeWin::kWholePage, "p", nullptr);
        page.AttachSection(s);
        auto* w = static_cast<CReportTableWin*>(page.FindItemWindow(t->GetName()));
        ASSERT_NE(w, nullptr);
        const int head = w->PieceHeadHeight(kDpi, kDpi);
        const std::vector<int> tops = w->LineTops(kDpi, kDpi);
        ASSERT_EQ(tops.size(), 41u);
        ASSERT_GT(head, 0) << "title and column titles";
        // Room below the table's top for the titles and two and a half lines (1 unit = 1 px).
        const int room = head + tops[2] + (tops[3] - tops[2]) / 2;
        const int top = paper.bottom() - room;
        t->SetRect({75, top, 775, top + 200}, false);
        page.SetPrintArea(paper, kDpi, kDpi);
        const int pages = page.CountPages();
        ASSERT_FALSE(w->Pieces().empty());
        const SPagePiece& first = w->Pieces().front();
        if (kept == 3) {
            EXPECT_EQ(first.page, 1u) << "three lines do not fit: the next page";
            EXPECT_EQ(first.rect.top(), 0);
            EXPECT_EQ(first.firstLine, 0);
            EXPECT_EQ(first.endLine, 40) << "the whole table on the new page";
            EXPECT_EQ(pages, 2);
        } else {
            EXPECT_EQ(first.page, 0u) << "two lines fit: the table starts here";
            EXPECT_EQ(first.endLine, 2);
            EXPECT_EQ(first.rect.bottom() - first.rect.top(), head + tops[2]);
            ASSERT_EQ(w->Pieces().size(), 2u);
            const SPagePiece& next = w->Pieces()[1];
            EXPECT_EQ(next.page, 1u);
            EXPECT_EQ(next.firstLine, 2);
            EXPECT_EQ(next.endLine, 40);
            EXPECT_EQ(next.rect.bottom() - next.rect.top(), head + tops[40] - tops[2])
                << "the continuation repeats the titles";
        }
    }
}
