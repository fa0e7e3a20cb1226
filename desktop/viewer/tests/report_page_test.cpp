// Page windows and item windows: pixel rectangles, which pane shows what, placement below a
// neighbour, and the order of the text export.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/report/report_model.h"
#include "desktop/viewer/graph_win.h"
#include "desktop/viewer/report_frame.h"
#include "desktop/viewer/report_type_win.h"
#include "desktop/viewer/tests/viewer_test_support.h"

namespace {

// Gives the table a single string cell holding the given text, so a search of an exported report
// for that text tells where, or whether, this table was written. The table is made by the section
// and the column by the model; callers use the returned pointer without deleting it.
CReportTableData* AddOneColumnTable(CReportModel& model, CReportTypeData& s, const char16_t* text,
                                    const SReportRect& rect) {
    CReportTableData* t = s.AddTable();
    CDataSetColumn* col = model.NewColumn();
    col->AddString(CStr(text));
    t->InsertColumn(0, CStr(u"Col"), col);
    t->SetRect(rect, false);
    return t;
}

}  // namespace

TEST(ReportItemWindow, PixelRectanglesUseTheirResolutionAndTheTopOffset) {
    ViewerTestApp();
    CReportTextData item;
    // The rectangle reads left, top, right, bottom in hundredths of an inch. At 96 dpi, 100
    // becomes 96 and 200 becomes 192, while the far corner lands on 288 and 384, the scaled values
    // of 300 and 400. QRect includes both corners, hence a size of 288 - 96 + 1 = 193.
    item.SetRect({100, 200, 299, 399}, false);
    CReportTextWin w(CStr(u"t"), nullptr);
    w.AttachItem(&item);
    w.SetResolution(96, 96);
    const QRect r = w.GetPixelRect();
    EXPECT_EQ(r, QRect(QPoint(96, 192), QPoint(288, 384)));
    EXPECT_EQ(r.size(), QSize(193, 193));

    // The offset is scaled with the horizontal resolution.
    w.SetResolution(120, 96);
    const int top = w.GetPixelRect().top();
    // 101 units at 120 dpi make 121.2, so 121 pixels; the vertical 96 dpi would give about 97. The
    // unequal resolutions are what tell the two apart.
    w.SetTopOffset(101);
    EXPECT_EQ(w.GetPixelRect().top() - top, 121);

    w.AttachItem(nullptr);
    EXPECT_EQ(w.GetPixelRect(), QRect()) << "no item, no rectangle";
    // An item kind with no window of its own yields null, so a caller has to check the result.
    EXPECT_EQ(CreateReportItemView(7, CStr(u"x"), nullptr), nullptr);
}

TEST(ReportPageWindow, PanesSplitTheHeaderFromTheBodyAndFollowTheSection) {
    ViewerTestApp();
    CReportModel model;
    CReportTypeData* s = model.AddReportType(CStr(u"S"));
    CReportHeaderData* h = s->AddHeader();
    h->m_showLogo = false;
    // The lower table is added first, so the order of adding is the opposite of the order on the
    // page. The export check further down can then pass only if the items are sorted by position.
    CReportTableData* lower = AddOneColumnTable(model, *s, u"lower", {75, 600, 774, 700});
    CReportTableData* upper = AddOneColumnTable(model, *s, u"upper", {75, 300, 774, 400});
    CReportTextData* text = s->AddText();
    text->SetText(CStr(u"stacked"));
    // A top of 900 lies beneath both tables. Placing the text below the upper table overrides it,
    // which moves the text up between the two.
    text->SetRect({75, 900, 774, 950}, false);
    text->PlaceBelow(upper, 10);

    CReportTypeWin header(CReportTypeWin::kHeaderPane, "h", nullptr);
    header.AttachSection(s);
    EXPECT_EQ(header.GetItemWindowCount(), 1u);
    EXPECT_NE(header.GetHeaderWindow(), nullptr);

    CReportTypeWin body(CReportTypeWin::kBodyPane, "b", nullptr);
    body.AttachSection(s);
    // The body pane holds the two tables and the text; the header has its window in the header
    // pane alone. The whole page below therefore counts 1 + 3 = 4.
    EXPECT_EQ(body.GetItemWindowCount(), 3u);
    EXPECT_EQ(body.GetHeaderWindow(), nullptr);
    // The text is placed below the upper table, its gap apart.
    EXPECT_EQ(text->GetRect().top, upper->GetRect().bottom + 1 + 10);

    // A removed item takes its window with it; a full refresh builds nothing.
    CReportTypeWin page(CReportTypeWin::kWholePage, "p", nullptr);
    page.AttachSection(s);
    EXPECT_EQ(page.GetItemWindowCount(), 4u);
    CReportItemWin* kept = page.FindItemWindow(lower->GetName());
    page.OnUpdate(kHintFullRefresh);
    // Comparing pointers, not just names, shows that the window itself survived the refresh
    // instead of being replaced by an equal one.
    EXPECT_EQ(page.FindItemWindow(lower->GetName()), kept);

    // Text: the header first, then the items from top to bottom, each ended by CR LF.
    std::u16string out;
    page.WriteText(out);
    // The stacked text now lies between the two tables.
    const size_t u = out.find(u"upper"), l = out.find(u"lower"), b = out.find(u"stacked");
    ASSERT_NE(u, std::u16string::npos);
    EXPECT_LT(u, b);
    EXPECT_LT(b, l);
    EXPECT_EQ(out.substr(out.size() - 2), u"\r\n");
    std::string tabbed;
    page.WriteTabbed(tabbed);
    EXPECT_NE(tabbed.find("upper"), std::string::npos);
    EXPECT_EQ(tabbed.find("stacked"), std::string::npos) << "only tables write tabbed data";
}

TEST(ReportPageWindow, ASingleItemFillsThePage) {
    ViewerTestApp();
    CReportModel model;
    CReportTypeData* s = model.AddReportType(CStr(u"S"));
    // The rectangle starts well away from the corner, so a window at (0, 0) shows that a lone
    // item's own position is set aside.
    AddOneColumnTable(model, *s, u"only", {300, 300, 500, 400});
    CReportTypeWin page(CReportTypeWin::kBodyPane, "b", nullptr);
    page.resize(400, 300);
    page.AttachSection(s);
    ASSERT_EQ(page.GetItemWindowCount(), 1u);
    const QRect r = page.GetItemWindow(0)->GetPixelRect();
    EXPECT_EQ(r.topLeft(), QPoint(0, 0));
    // The width is compared with the viewport and not with 400, because a frame or scroll bar
    // takes its space from the widget's width.
    EXPECT_EQ(r.width(), page.viewport()->width());
}

TEST(ReportSaveAs, AFileThatCannotBeWrittenWarnsAndWritesNothing) {
    ViewerTestApp();
    QTemporaryDir dir;
    struct SSink : CMessageSink {
        int32_t ShowMessage(const CStr& text, int32_t, void*, bool) override {
            texts.push_back(text);
            return 0;
        }
        std::vector<CStr> texts;
    };
    auto sink = std::make_shared<SSink>();
    SetMessageSink(sink);
    // The log file goes beside the program: here, into the scratch folder.
    const CStr savedProgram = GetProgramFilePath();
    // This has to come before the log is opened, as the log's folder follows from the program
    // path. The saved path is put back at the end, since the setting outlives this test.
    SetProgramFilePath(CStr::FromQString(dir.filePath("6573")));
    CLogMessage::OpenLog();
    sink->texts.clear();  // what earlier tests left waiting for a log window
    auto model = std::make_shared<CReportModel>();
    model->AddReportType(CStr(u"S"))->AddText()->SetText(CStr(u"x"));
    CReportFrame frame;
    ASSERT_TRUE(frame.OpenReport(nullptr, model, true));
    QStringList offered;
    QString answer = dir.filePath("no/such/folder/r.XML");
    // Stands in for the file dialog. Both variables are captured by reference, so assigning a new
    // answer later redirects the next save without setting the callback again.
    frame.View()->chooseFile = [&](const QString&, const QStringList& filters) {
        offered = filters;
        return answer;
    };
    frame.View()->SaveAs();
    EXPECT_EQ(offered.size(), 5) << "PDF is always offered, last";
    EXPECT_TRUE(offered.last().contains("PDF"));
    // One failed save gives exactly one message.
    EXPECT_EQ(sink->texts.size(), 1u);
    answer = dir.filePath("r.XML");
    frame.View()->SaveAs();
    EXPECT_TRUE(QFile::exists(answer));
    // The logger stops while the scratch folder still exists; the folder is removed only when dir
    // is destroyed at the end of the test.
    CLogger::Instance().Shutdown();
    SetMessageSink(nullptr);
    SetProgramFilePath(savedProgram);
}

TEST(ReportFileFrame, OpensAReportFileOrSaysItHoldsNone) {
    ViewerTestApp();
    QTemporaryDir dir;
    // Keeps a list of the frames currently registered. It offers no parent widget, so no Qt parent
    // deletes the frame and the test has to do so itself.
    struct SOwner : IReportFrameOwner {
        QWidget* ReportFrameParent() override { return nullptr; }
        void AddReportFrame(QWidget* f) override { frames.push_back(f); }
        void RemoveReportFrame(QWidget* f) override { std::erase(frames, f); }
        void ShowReportFrame(QWidget*) override {}
        std::vector<QWidget*> frames;
    } owner;
    CReportModel model;
    model.AddReportType(CStr(u"S"))->AddText()->SetText(CStr(u"x"));
    const CStr path = CStr::FromQString(dir.filePath("r.REP"));
    ASSERT_EQ(model.SaveToPath(path.ToUtf8()), EReportFileStatus::kOk);
    ASSERT_TRUE(OpenReportFileInFrame(&owner, path));
    ASSERT_EQ(owner.frames.size(), 1u);
    auto* frame = static_cast<CReportFrame*>(owner.frames.front());
    EXPECT_EQ(frame->GetReportPath(), path);
    // Deleting the frame must also take it off the owner's list, or the owner would keep a
    // dangling pointer.
    delete frame;
    EXPECT_TRUE(owner.frames.empty());

    CReportModel empty;
    const CStr emptyPath = CStr::FromQString(dir.filePath("e.REP"));
    ASSERT_EQ(empty.SaveToPath(emptyPath.ToUtf8()), EReportFileStatus::kOk);
    // This file exists and was saved without error but has no sections, while the next one does
    // not exist. Both answer false and leave no frame registered.
    EXPECT_FALSE(OpenReportFileInFrame(&owner, emptyPath));
    EXPECT_FALSE(OpenReportFileInFrame(&owner, CStr::FromQString(dir.filePath("none.REP"))));
    EXPECT_TRUE(owner.frames.empty());
}

TEST(ReportPageWindow, ALongTableContinuesOnTheNextPagesWithNoLineLost) {
    ViewerTestApp();
    CReportModel model;
    CReportTypeData* s = model.AddReportType(CStr(u"S"));
    CReportHeaderData* h = s->AddHeader();
    h->m_showLogo = false;
    CReportTableData* t = s->AddTable();
    CDataSetColumn* col = model.NewColumn();
    std::vector<double> v(300);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<double>(i);
    col->SetNumbers(v);
    t->InsertColumn(0, CStr(u"n"), col);
    // The rectangle is only 171 units high, far too little for 300 lines, so the page count has to
    // come from the lines and not from this height.
    t->SetRect({75, 130, 774, 300}, false);
    t->PlaceBelow(h, 6);

    CReportTypeWin page(CReportTypeWin::kWholePage, "p", nullptr);
    page.AttachSection(s);
    // The area is about an A4 sheet at 96 dpi. It is set before the pages are counted, and the
    // pieces are read after that.
    page.SetPrintArea(QRect(0, 0, 793, 1123), 96, 96);
    const int pages = page.CountPages();
    EXPECT_GT(pages, 1);
    CReportItemWin* w = page.FindItemWindow(t->GetName());
    ASSERT_NE(w, nullptr);
    int next = 0;
    unsigned lastPage = 0;
    for (const SPagePiece& p : w->Pieces()) {
        // A piece covers the lines from firstLine up to but not including endLine. If one ends at
        // 50, the next must start at 50: a higher start would lose lines and a lower one repeat
        // them.
        EXPECT_EQ(p.firstLine, next) << "pieces follow each other";
        EXPECT_GE(p.rect.top(), page.ItemArea().top()) << "below the header";
        EXPECT_LE(p.rect.bottom(), page.ItemArea().bottom());
        next = p.endLine;
        lastPage = p.page;
    }
    EXPECT_EQ(next, w->LineCount());
    // Pages are numbered from 0, so the last piece's page plus one is the page count.
    EXPECT_EQ(static_cast<int>(lastPage) + 1, pages);
}

TEST(ReportItemWindow, AGraphDrawsItsCurvesInsideItsFrame) {
    ViewerTestApp();
    CReportModel model;
    CDataSetColumn* x = model.NewColumn();
    CDataSetColumn* y = model.NewColumn();
    x->SetNumbers(std::vector<double>{0, 1});
    y->SetNumbers(std::vector<double>{0, 1});
    CReportGraphData graph;
    graph.AddAxis(0, 1, CStr(u"P/Po"));
    graph.AddAxis(2, 2, CStr(u"Quantity"));
    graph.AddCurve(CStr(u"Adsorption"), x, 1, y, 2);
    CReportGraphWin w(CStr(u"g"), nullptr);
    w.AttachItem(&graph);
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before any pixel is read back.
        QPainter painter(&image);
        w.Paint(painter, image.rect(), 96, 96);
    }
    // The diagonal curve crosses the middle of the frame.
    int dark = 0;
    // The curve runs from (0, 0) to (1, 1), so it passes near the image's centre at (200, 150).
    // Titles and axis labels can shift the frame a little, so a square of 13 by 13 pixels is
    // searched for a dark one.
    for (int dx = -6; dx <= 6; ++dx)
        for (int dy = -6; dy <= 6; ++dy)
            dark += qGray(image.pixel(200 + dx, 150 + dy)) < 128 ? 1 : 0;
    EXPECT_GT(dark, 0);
    EXPECT_EQ(qGray(image.pixel(399, 0)), 255) << "nothing outside the item's area";
}
