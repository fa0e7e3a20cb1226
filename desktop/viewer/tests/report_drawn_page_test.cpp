// What a user sees of a report page, checked on the drawn pixels and the texts the windows drew:
// the header on the screen and on paper, tables in their columns' formats, rows whole, the page
// scrolling to its last row and a single item filling its pane.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "desktop/core/app_paths.h"
#include "desktop/core/str.h"
#include "desktop/report/report_gen.h"
#include "desktop/report/report_header.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_options.h"
#include "desktop/viewer/report_fonts.h"
#include "desktop/viewer/report_frame.h"
#include "desktop/viewer/report_type_win.h"
#include "desktop/viewer/tests/viewer_test_support.h"

namespace {

void UseHeaderTexts() {
    StringTable::Set(2545, CStr(u"Page %d"));
    StringTable::Set(2546, CStr(u"Page %d of %d"));
    StringTable::Set(3138, CStr(u"x10"));
}

// Pixels darker than mid-grey inside a rectangle of an image.
int Ink(const QImage& image, const QRect& r) {
    int n = 0;
    const QRect in = r.intersected(image.rect());
    for (int y = in.top(); y <= in.bottom(); ++y)
        for (int x = in.left(); x <= in.right(); ++x) n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return n;
}

QStringList Trimmed(const QStringList& texts) {
    QStringList out;
    for (const QString& t : texts) out << t.trimmed();
    return out;
}

CReportTableData* AddNumberTable(CReportModel& model, CReportTypeData& s,
                                 std::vector<double> values, int digits, uint8_t alignment,
                                 const SReportRect& rect) {
    CReportTableData* t = s.AddTable();
    CDataSetColumn* col = model.NewColumn();
    col->SetNumbers(values);
    STableColumnInfo* c = t->InsertColumn(0, CStr(u"Quantity"), col)->Get();
    c->m_numberFormat = STableColumnInfo::kFixed;
    c->m_digits = digits;
    c->m_width = 150;
    c->SetAlignment(alignment);
    t->SetRect(rect, false);
    return t;
}

// A section as the report generator makes it: a header with its title, identification and file
// lines and the page number cell, then a table below it.
CReportHeaderData* AddSampleHeader(CReportTypeData& s) {
    CReportHeaderData* h = s.AddHeader();
    h->m_showLogo = false;
    h->SetTitle(CStr(u"Quorvane Adsorption Report"));
    h->SetProgramText(CStr(u"6573 Version 1.0"));
    h->SetIdentification(CStr(u"Sample: alumina 42"), CStr(), 0, 0);
    h->SetNumberCell(1);
    h->SetFileLine(CFileSpec(CStr(u"/data/alumina42.SMP")), CStr(u"File:"));
    h->AddInfoPair(CStr(u"Adsorptive:"), CStr(u"N2"));
    h->AddInfoPair(CStr(u"Started:"), CStr(u"2026-12-15 09:00"));
    return h;
}

}  // namespace

// Each column draws its numbers with its own digits and alignment: a right-aligned column of
// nine decimals leaves its left part blank, and no number falls back to a general format.
TEST(ReportDrawnPage, TableCellsAreDrawnInTheirColumnsFormats) {
    ViewerTestApp();
    CReportModel model;
    CReportTypeData* s = model.AddReportType(CStr(u"S"));
    s->AddText()->SetText(CStr(u"Isotherm"));
    CReportTableData* t = AddNumberTable(model, *s, {1e-9, 2.5e-9}, 9,
                                         STableColumnInfo::kAlignRight, {75, 100, 774, 300});
    STableColumnInfo* second = t->InsertColumn(1, CStr(u"Pressure"), model.NewColumn())->Get();
    second->m_column->SetNumbers(std::vector<double>{100, 250.5});
    second->m_numberFormat = STableColumnInfo::kFixed;
    second->m_digits = 4;
    second->m_width = 150;

    CReportTypeWin page(CReportTypeWin::kBodyPane, "b", nullptr);
    page.resize(900, 600);
    page.AttachSection(s);
    page.show();
    const QImage image = page.grab().toImage();
    auto* w = static_cast<CReportTableWin*>(page.FindItemWindow(t->GetName()));
    ASSERT_NE(w, nullptr);
    const QStringList drawn = Trimmed(w->DrawnTexts());
    EXPECT_TRUE(drawn.contains("0.000000001")) << drawn.join('|').toStdString();
    EXPECT_TRUE(drawn.contains("100.0000")) << drawn.join('|').toStdString();
    EXPECT_TRUE(drawn.contains("250.5000"));
    EXPECT_FALSE(drawn.contains("1e-09")) << "no general format";

    // The first row of the right-aligned column: ink in its right part, none in its left third.
    const STableLayout l = w->Layout(w->ResolutionX(), w->ResolutionY());
    const QRect table = w->geometry();
    const int cellTop = table.top() + l.titleHeight + l.columnTitleHeight;
    const int cellLeft = table.left() + l.tableLeft;
    const int cellWidth = 144 * w->ResolutionX() / 100;
    const QRect leftThird(cellLeft, cellTop, cellWidth / 3, l.rowHeight);
    const QRect rightHalf(cellLeft + cellWidth / 2, cellTop, cellWidth / 2, l.rowHeight);
    EXPECT_GT(Ink(image, rightHalf), 0);
    EXPECT_EQ(Ink(image, leftThird), 0) << "a right-aligned number starts right";
}

// A long table makes the page as tall as its rows: every row is drawn whole, and scrolled to
// the end the page shows the last row.
TEST(ReportDrawnPage, ALongTableScrollsToItsLastRowWithRowsWhole) {
    ViewerTestApp();
    CReportModel model;
    CReportTypeData* s = model.AddReportType(CStr(u"S"));
    s->AddText()->SetText(CStr(u"Isotherm"));
    std::vector<double> v(200);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<double>(i);
    CReportTableData* t =
        AddNumberTable(model, *s, v, 1, STableColumnInfo::kAlignLeft, {75, 100, 774, 300});

    CReportTypeWin page(CReportTypeWin::kBodyPane, "b", nullptr);
    page.resize(700, 400);
    page.AttachSection(s);
    page.show();
    auto* w = static_cast<CReportTableWin*>(page.FindItemWindow(t->GetName()));
    ASSERT_NE(w, nullptr);
    const STableLayout l = w->Layout(w->ResolutionX(), w->ResolutionY());
    const QFontMetrics fm(ToQFont(t->GetCellFont(), w->ResolutionY()));
    EXPECT_GE(l.rowHeight, fm.height()) << "a row holds a whole line of text";
    EXPECT_GE(w->height(), l.titleHeight + l.columnTitleHeight + 200 * l.rowHeight);

    QScrollBar* bar = page.verticalScrollBar();
    EXPECT_GE(bar->maximum(), w->geometry().bottom() - page.viewport()->height());
    bar->setValue(bar->maximum());
    (void)page.grab();
    EXPECT_TRUE(Trimmed(w->DrawnTexts()).contains("199.0"))
        << Trimmed(w->DrawnTexts()).join('|').toStdString();
}

// A pane of one item: the item fills the pane, also after the pane is resized.
TEST(ReportDrawnPage, ASingleItemFillsItsPaneAfterAResize) {
    ViewerTestApp();
    CReportModel model;
    CReportTypeData* s = model.AddReportType(CStr(u"S"));
    AddNumberTable(model, *s, {1, 2}, 2, STableColumnInfo::kAlignLeft, {300, 300, 500, 400});
    CReportTypeWin page(CReportTypeWin::kBodyPane, "b", nullptr);
    page.resize(400, 300);
    page.AttachSection(s);
    page.show();
    page.resize(900, 700);
    QApplication::processEvents();
    ASSERT_EQ(page.GetItemWindowCount(), 1u);
    const QRect r = page.GetItemWindow(0)->geometry();
    EXPECT_EQ(r.topLeft(), QPoint(0, 0));
    EXPECT_EQ(r.width(), page.viewport()->width());
    EXPECT_EQ(r.height(), page.viewport()->height());
}

// A single table in a pane narrower than the table keeps its width: the pane scrolls sideways
// instead of cutting off the first columns.
TEST(ReportDrawnPage, ASingleTableInANarrowPaneScrollsSideways) {
    ViewerTestApp();
    CReportModel model;
    CReportTypeData* s = model.AddReportType(CStr(u"S"));
    CReportTableData* t =
        AddNumberTable(model, *s, {1, 2}, 2, STableColumnInfo::kAlignLeft, {75, 100, 774, 300});
    CReportTypeWin page(CReportTypeWin::kBodyPane, "b", nullptr);
    page.resize(100, 300);
    page.AttachSection(s);
    page.show();
    page.resize(200, 300);
    QApplication::processEvents();
    auto* w = static_cast<CReportTableWin*>(page.FindItemWindow(t->GetName()));
    ASSERT_NE(w, nullptr);
    EXPECT_GE(w->width(), LayoutToPixels(774, w->ResolutionX()));
    EXPECT_GE(w->Layout(w->ResolutionX(), w->ResolutionY()).tableLeft, 0) << "no column cut";
    EXPECT_GT(page.horizontalScrollBar()->maximum(), 0);
}

// The report frame shows the header in its pane: title, sample and file drawn, the other items
// below it in the body pane.
TEST(ReportDrawnPage, TheHeaderIsDrawnOnTheScreen) {
    ViewerTestApp();
    UseHeaderTexts();
    auto model = std::make_shared<CReportModel>();
    CReportTypeData* s = model->AddReportType(CStr(u"BET"));
    CReportHeaderData* h = AddSampleHeader(*s);
    CReportTableData* t =
        AddNumberTable(*model, *s, {1, 2, 3}, 2, STableColumnInfo::kAlignLeft, {75, 100, 774, 300});
    t->PlaceBelow(h, 6);
    CReportFrame frame;
    ASSERT_TRUE(frame.OpenReport(nullptr, model, false));
    frame.resize(1000, 900);
    frame.show();
    frame.ShowSection(s);
    frame.View()->ShowSection(s);
    QApplication::processEvents();
    CReportTypeWin* pane = frame.View()->Splitter()->HeaderPane();
    ASSERT_NE(pane, nullptr);
    auto* header = dynamic_cast<CReportHeaderWin*>(pane->GetHeaderWindow());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->geometry().width(), pane->viewport()->width()) << "it fills its pane";
    EXPECT_GT(header->GetItemRect().Height(), 50) << "the header is as tall as its children";

    const QImage image = pane->grab().toImage();
    EXPECT_GT(Ink(image, image.rect()), 200) << "the header is drawn";
    auto* id = dynamic_cast<CReportTableWin*>(header->ChildFor(h->GetIdentificationTable()));
    ASSERT_NE(id, nullptr);
    EXPECT_TRUE(id->isVisible());
    EXPECT_TRUE(id->DrawnTexts().contains("Sample: alumina 42"))
        << id->DrawnTexts().join('|').toStdString();
    auto* files = dynamic_cast<CReportTableWin*>(header->ChildFor(h->GetFileTable()));
    ASSERT_NE(files, nullptr);
    EXPECT_GT(files->geometry().top(), id->geometry().bottom()) << "children stacked";

    // The body pane shows the table, not the header.
    CReportTypeWin* body = frame.View()->Splitter()->BodyPane();
    ASSERT_NE(body->FindItemWindow(t->GetName()), nullptr);
    EXPECT_EQ(body->GetHeaderWindow(), nullptr);
}

// On paper the header is drawn at the top of every page with "Page n of N" in its number cell,
// the table continues below it, and the cell shows its own text again afterwards.
TEST(ReportDrawnPage, TheHeaderIsPrintedOnEveryPageWithItsNumbering) {
    ViewerTestApp();
    UseHeaderTexts();
    CReportModel model;
    CReportTypeData* s = model.AddReportType(CStr(u"BET"));
    CReportHeaderData* h = AddSampleHeader(*s);
    std::vector<double> v(120);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<double>(i);
    CReportTableData* t =
        AddNumberTable(model, *s, v, 1, STableColumnInfo::kAlignLeft, {75, 100, 774, 300});
    t->PlaceBelow(h, 6);

    CReportTypeWin page(CReportTypeWin::kWholePage, "p", nullptr);
    page.AttachSection(s);
    constexpr int kDpi = 100;
    const QRect paper(0, 0, 850, 1100);
    page.SetPrintArea(paper, kDpi, kDpi);
    const int pages = page.CountPages();
    ASSERT_GE(pages, 2) << "120 rows take more than a page";
    auto* header = dynamic_cast<CReportHeaderWin*>(page.GetHeaderWindow());
    ASSERT_NE(header, nullptr);
    auto* id = dynamic_cast<CReportTableWin*>(header->ChildFor(h->GetIdentificationTable()));
    ASSERT_NE(id, nullptr);
    const int headerBottom = page.ItemArea().top();
    EXPECT_GT(headerBottom, 100) << "the header takes its height on paper";

    for (int p = 0; p < pages; ++p) {
        QImage image(paper.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            page.PrintPage(painter, p, p, pages);
        }
        EXPECT_GT(Ink(image, QRect(0, 0, paper.width(), headerBottom)), 500)
            << "header ink on page " << p + 1;
        EXPECT_TRUE(id->DrawnTexts().contains(QString("Page %1 of %2").arg(p + 1).arg(pages)))
            << id->DrawnTexts().join('|').toStdString();
        EXPECT_GT(Ink(image, QRect(0, headerBottom + 1, paper.width(), 200)), 100)
            << "table rows below the header on page " << p + 1;
    }
    EXPECT_EQ(header->GetPageText(), "Page 1") << "the cell's own text is back";
}

// On the screen the header of the second page in a window says "Page 2" while its stored cell
// keeps "Page 1"; a page printed from that window is numbered n of N, and the screen shows
// "Page 2" again afterwards. A header without a number cell gets none.
TEST(ReportDrawnPage, AShownHeaderCarriesItsPlaceInTheWindowAndPrintsItsPageNumbering) {
    ViewerTestApp();
    UseHeaderTexts();
    CReportModel model;
    CReportTypeData* s = model.AddReportType(CStr(u"BET"));
    CReportHeaderData* h = AddSampleHeader(*s);
    const auto stored = [&] { return h->GetHeaderColumn(0xFF0003)->GetTexts().at(0); };

    CReportTypeWin pane(CReportTypeWin::kHeaderPane, "h", nullptr);
    pane.resize(900, 400);
    pane.AttachSection(s);
    pane.SetShownPageNumber(2);
    pane.show();
    const auto numberTable = [&] {
        auto* header = dynamic_cast<CReportHeaderWin*>(pane.GetHeaderWindow());
        return header
                   ? dynamic_cast<CReportTableWin*>(header->ChildFor(h->GetIdentificationTable()))
                   : nullptr;
    };
    const auto drawnOnScreen = [&] {
        CReportTableWin* id = numberTable();
        if (!id) return QStringList{};
        id->grab();
        return Trimmed(id->DrawnTexts());
    };
    QStringList drawn = drawnOnScreen();
    EXPECT_TRUE(drawn.contains("Page 2")) << drawn.join('|').toStdString();
    EXPECT_FALSE(drawn.contains("Page 1"));
    EXPECT_EQ(stored(), CStr(u"Page 1")) << "the report data keep their text";

    // The header copied from the screen says what the screen shows.
    auto* header = dynamic_cast<CReportHeaderWin*>(pane.GetHeaderWindow());
    ASSERT_NE(header, nullptr);
    std::u16string copied;
    header->WriteText(copied);
    EXPECT_NE(copied.find(u"Page 2"), std::u16string::npos);
    EXPECT_EQ(copied.find(u"Page 1"), std::u16string::npos);

    // Item windows built again (an update of the section) keep the number.
    pane.AttachSection(s);
    drawn = drawnOnScreen();
    EXPECT_TRUE(drawn.contains("Page 2")) << drawn.join('|').toStdString();

    // Printed from this window: page 3 of 7 on paper, then "Page 2" on the screen again.
    pane.SetPrintArea(QRect(0, 0, 850, 1100), 100, 100);
    QImage paper(850, 1100, QImage::Format_RGB32);
    paper.fill(Qt::white);
    CReportTableWin* id = numberTable();
    ASSERT_NE(id, nullptr);
    {
        QPainter painter(&paper);
        pane.PrintPage(painter, 0, 2, 7);
    }
    EXPECT_TRUE(Trimmed(id->DrawnTexts()).contains("Page 3 of 7"))
        << id->DrawnTexts().join('|').toStdString();
    EXPECT_FALSE(Trimmed(id->DrawnTexts()).contains("Page 2"));
    drawn = drawnOnScreen();
    EXPECT_TRUE(drawn.contains("Page 2")) << drawn.join('|').toStdString();
    EXPECT_EQ(stored(), CStr(u"Page 1"));
    header = dynamic_cast<CReportHeaderWin*>(pane.GetHeaderWindow());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetPageText(), "Page 1");

    // A header whose report gave it no number shows none.
    CReportTypeData* plain = model.AddReportType(CStr(u"Plain"));
    CReportHeaderData* ph = plain->AddHeader();
    ph->m_showLogo = false;
    ph->SetTitle(CStr(u"Quorvane Adsorption Report"));
    ph->SetIdentification(CStr(u"Sample: alumina 42"), CStr(), 0, 0);
    h = ph;
    pane.AttachSection(plain);
    drawn = drawnOnScreen();
    EXPECT_TRUE(drawn.contains("Sample: alumina 42")) << drawn.join('|').toStdString();
    EXPECT_FALSE(drawn.join('|').contains("Page")) << drawn.join('|').toStdString();
}

namespace {

void PutU32(QByteArray& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The smallest enhanced metafile that draws: a header, the stock black brush selected, one
// rectangle over the whole frame, and the end record.
QByteArray BlackRectangleMetafile() {
    QByteArray body;
    PutU32(body, 37);  // select object
    PutU32(body, 12);
    PutU32(body, 0x80000004);  // stock black brush
    PutU32(body, 43);          // rectangle
    PutU32(body, 24);
    for (uint32_t v : {0u, 0u, 99u, 49u}) PutU32(body, v);
    PutU32(body, 14);  // end of file
    PutU32(body, 20);
    PutU32(body, 0);
    PutU32(body, 16);
    PutU32(body, 20);
    QByteArray head;
    PutU32(head, 1);
    PutU32(head, 88);
    for (uint32_t v : {0u, 0u, 99u, 49u}) PutU32(head, v);      // bounds, device units
    for (uint32_t v : {0u, 0u, 2645u, 1322u}) PutU32(head, v);  // frame, 0.01 mm
    PutU32(head, 0x464D4520);
    PutU32(head, 0x10000);
    PutU32(head, static_cast<uint32_t>(88 + body.size()));
    PutU32(head, 4);  // records
    PutU32(head, 1);  // handles, reserved
    PutU32(head, 0);  // description
    PutU32(head, 0);
    PutU32(head, 0);  // palette entries
    PutU32(head, 1024);
    PutU32(head, 768);
    PutU32(head, 270);
    PutU32(head, 203);
    return head + body;
}

}  // namespace

// The header's logo is drawn whatever kind of picture its file holds: a bitmap, an SVG drawing
// or an enhanced metafile.
TEST(ReportDrawnPage, TheHeaderDrawsItsLogoOfEachKind) {
    ViewerTestApp();
    UseHeaderTexts();
    QTemporaryDir dir;
    QImage png(100, 50, QImage::Format_RGB32);
    png.fill(Qt::black);
    ASSERT_TRUE(png.save(dir.filePath("logo.png")));
    QFile svg(dir.filePath("logo.svg"));
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write(
        "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" "
        "height=\"50\"><rect width=\"100\" height=\"50\" fill=\"black\"/></svg>");
    svg.close();
    QFile emf(dir.filePath("logo.emf"));
    ASSERT_TRUE(emf.open(QIODevice::WriteOnly));
    emf.write(BlackRectangleMetafile());
    emf.close();

    for (const char* name : {"logo.png", "logo.svg", "logo.emf"}) {
        SCOPED_TRACE(name);
        CReportModel model;
        CReportTypeData* s = model.AddReportType(CStr(u"S"));
        CReportHeaderData* h = AddSampleHeader(*s);
        h->m_showLogo = true;
        ASSERT_TRUE(h->SetLogoFile(CStr::FromQString(dir.filePath(name))));
        h->SetLogoSize(0.5, 2.0);
        CReportTypeWin page(CReportTypeWin::kWholePage, "p", nullptr);
        page.AttachSection(s);
        page.SetPrintArea(QRect(0, 0, 850, 1100), 100, 100);
        ASSERT_EQ(page.CountPages(), 1);
        auto* header = dynamic_cast<CReportHeaderWin*>(page.GetHeaderWindow());
        ASSERT_NE(header, nullptr);
        CReportItemWin* logo = header->ChildFor(h->GetLogo());
        ASSERT_NE(logo, nullptr);
        EXPECT_TRUE(header->IsChildShown(logo));
        QImage image(850, 1100, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            page.PrintPage(painter, 0, 0, 1);
        }
        const QRect r = logo->GetDeviceRect(100, 100);
        EXPECT_NEAR(r.width(), 200, 4) << "two inches wide";
        EXPECT_NEAR(r.center().x(), 425, 4) << "centred at 4.25 inches";
        const QRect middle(r.center().x() - 20, r.center().y() - 5, 40, 10);
        EXPECT_GT(Ink(image, middle), 300) << "the logo's black fills its middle";
    }
}

// A report made with the report options' defaults shows the program's own logo, "qvxlogo.emf"
// found beside the program: a header of a new sample's report is not left without its logo.
TEST(ReportDrawnPage, TheDefaultLogoIsFoundBesideTheProgramAndDrawn) {
    ViewerTestApp();
    UseHeaderTexts();
    ASSERT_TRUE(QFile::exists(GetProgramFolder().ToQString() + "/qvxlogo.emf"))
        << "the build puts the logo beside the program";
    CReportOptionsBase options;
    ASSERT_EQ(options.GetLogoFile(), CStr(u"qvxlogo.emf"));
    CReportModel model;
    CReportTypeData* s = model.AddReportType(CStr(u"S"));
    CReportHeaderData* h = AddSampleHeader(*s);
    ReportHeaderFiller filler;
    filler.SetSample(nullptr, &options);
    filler.FillHeader(*h);
    EXPECT_TRUE(h->m_showLogo);
    EXPECT_EQ(h->GetLogo()->GetImageKind(), CReportImageData::kMetafile);

    CReportTypeWin page(CReportTypeWin::kWholePage, "p", nullptr);
    page.AttachSection(s);
    page.SetPrintArea(QRect(0, 0, 850, 1100), 100, 100);
    ASSERT_EQ(page.CountPages(), 1);
    auto* header = dynamic_cast<CReportHeaderWin*>(page.GetHeaderWindow());
    ASSERT_NE(header, nullptr);
    CReportItemWin* logo = header->ChildFor(h->GetLogo());
    ASSERT_NE(logo, nullptr);
    QImage image(850, 1100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        page.PrintPage(painter, 0, 0, 1);
    }
    // Two inches by a quarter inch, centred at 4.25 inches: its discs and bar are coloured.
    const QRect r = logo->GetDeviceRect(100, 100);
    EXPECT_NEAR(r.width(), 200, 4);
    EXPECT_NEAR(r.height(), 25, 3);
    int coloured = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            coloured += QColor(image.pixel(x, y)).saturation() > 100 ? 1 : 0;
    EXPECT_GT(coloured, 800) << "the logo is drawn";
}
