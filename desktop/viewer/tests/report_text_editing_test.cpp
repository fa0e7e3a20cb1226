// Editing a report text in place, as the analyst does in an open report: what is typed and
// formatted is kept as rich text, saved in the report file, shown again when the file is opened
// and drawn on the page as it was formatted.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include "desktop/core/str.h"
#include "desktop/report/report_header.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_rich_text.h"
#include "desktop/viewer/report_frame.h"
#include "desktop/viewer/report_type_win.h"
#include "desktop/viewer/tests/viewer_test_support.h"

namespace {

class CTextOwner : public IReportFrameOwner {
public:
    QWidget* ReportFrameParent() override { return nullptr; }
    void AddReportFrame(QWidget*) override {}
    void RemoveReportFrame(QWidget*) override {}
    void ShowReportFrame(QWidget*) override {}
};

std::shared_ptr<CReportModel> RemarksReport() {
    auto model = std::make_shared<CReportModel>();
    CReportTypeData* s = model->AddReportType(CStr(u"Remarks"));
    CReportHeaderData* h = s->AddHeader();
    h->SetTitle(CStr(u"Remarks"));
    h->m_showLogo = false;
    CReportTextData* text = s->AddText();
    text->SetText(CStr(u"Outgassed overnight"));
    text->SetRect({75, 10, 774, 80}, false);
    return model;
}

CReportTextWin* TextWindow(CReportFrame& frame) {
    CReportTypeWin* body = frame.View()->Splitter()->BodyPane();
    for (size_t i = 0; i < body->GetItemWindowCount(); ++i)
        if (auto* w = dynamic_cast<CReportTextWin*>(body->GetItemWindow(i))) return w;
    return nullptr;
}

// Selects the characters [from, to) of the editor.
void Select(QTextEdit* edit, int from, int to) {
    QTextCursor c = edit->textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
}

QTextCharFormat FormatAt(QTextEdit* edit, int position) {
    QTextCursor c(edit->document());
    c.setPosition(position + 1);
    return c.charFormat();
}

// Pixels darker than mid-grey.
int Ink(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return n;
}

QImage Drawn(const CReportTextWin& w, int dpi) {
    const QRect area = w.GetDeviceRect(dpi, dpi).translated(-w.GetDeviceRect(dpi, dpi).topLeft());
    QImage image(area.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    w.Paint(painter, area, dpi, dpi);
    return image;
}

}  // namespace

// The analyst makes one word bold and centres the paragraph: the report saved and opened again
// shows that word bold, the others regular, the paragraph centred, and draws the bold word with
// more ink than the same text drawn plain.
TEST(ReportTextEditing, AFormattedWordIsSavedAndOpenedAsFormatted) {
    ViewerTestApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CTextOwner owner;
    auto model = RemarksReport();
    auto frame = std::make_unique<CReportFrame>();
    ASSERT_TRUE(frame->OpenReport(&owner, model, false));
    frame->resize(900, 700);
    frame->show();
    CReportTextWin* w = TextWindow(*frame);
    ASSERT_NE(w, nullptr);
    QTextEdit* edit = w->Editor();
    ASSERT_EQ(edit->toPlainText(), "Outgassed overnight");

    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, " at 300 C");
    Select(edit, 10, 19);  // "overnight"
    QTest::keyClick(edit, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_E, Qt::ControlModifier);
    auto* item = dynamic_cast<CReportTextData*>(w->GetItem());
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->IsPlainText()) << "what the analyst formats is kept as rich text";
    EXPECT_EQ(item->GetReadableText(), CStr(u"Outgassed overnight at 300 C"));

    const QString path = dir.filePath("remarks.REP");
    frame->View()->chooseFile = [&](const QString&, const QStringList&) { return path; };
    frame->View()->SaveAs();
    frame.reset();

    auto reopened = std::make_shared<CReportModel>();
    ASSERT_EQ(reopened->LoadFromPath(path.toStdString()), EReportFileStatus::kOk);
    auto again = std::make_unique<CReportFrame>();
    ASSERT_TRUE(again->OpenReport(&owner, reopened, false));
    again->resize(900, 700);
    again->show();
    CReportTextWin* shown = TextWindow(*again);
    ASSERT_NE(shown, nullptr);
    QTextEdit* e2 = shown->Editor();
    EXPECT_EQ(e2->toPlainText(), "Outgassed overnight at 300 C");
    EXPECT_EQ(FormatAt(e2, 0).fontWeight(), QFont::Normal) << "\"Outgassed\" stays regular";
    EXPECT_EQ(FormatAt(e2, 12).fontWeight(), QFont::Bold) << "\"overnight\" is bold";
    EXPECT_EQ(FormatAt(e2, 22).fontWeight(), QFont::Normal) << "\"300\" stays regular";
    EXPECT_EQ(e2->document()->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);

    // On paper: the saved text draws more ink than the same words drawn plain.
    const int rich = Ink(Drawn(*shown, 300));
    auto* text = dynamic_cast<CReportTextData*>(shown->GetItem());
    ASSERT_NE(text, nullptr);
    const CStr stored = text->GetText();
    text->SetText(text->GetReadableText());
    const int plain = Ink(Drawn(*shown, 300));
    EXPECT_GT(plain, 100) << "the words are drawn";
    EXPECT_GT(rich, plain + plain / 20) << "the bold word is drawn bold";
    EXPECT_TRUE(IsReportRtf(stored.ToQString()));
}

// A rich text keeps its own formats when the page updates it; the item's font and alignment,
// changed from the context menu, apply to the whole text and are kept with it.
TEST(ReportTextEditing, TheItemsFontAndAlignmentCommandsRestyleARichText) {
    ViewerTestApp();
    CReportModel model;
    CReportTypeData* s = model.AddReportType(CStr(u"S"));
    CReportTextData* text = s->AddText();
    text->SetRect({75, 10, 774, 80}, false);
    text->SetText(
        CStr(u"{\\rtf1{\\fonttbl{\\f0 Arial;}}\\pard\\qr\\f0\\fs20 Left \\b Bold\\b0\\par}"));
    CReportTypeWin page(CReportTypeWin::kBodyPane, "b", nullptr);
    page.resize(800, 300);
    page.AttachSection(s);
    page.show();
    auto* w = dynamic_cast<CReportTextWin*>(page.FindItemWindow(text->GetName()));
    ASSERT_NE(w, nullptr);
    QTextEdit* edit = w->Editor();
    EXPECT_EQ(FormatAt(edit, 6).fontWeight(), QFont::Bold);
    EXPECT_EQ(edit->document()->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight)
        << "the text's own alignment, not the item's left";
    text->SetRect({75, 10, 774, 90}, true);
    EXPECT_EQ(FormatAt(edit, 6).fontWeight(), QFont::Bold) << "a move keeps the formats";

    ASSERT_TRUE(w->OnCommand(CReportTextWin::kCmdAlignCenter));
    EXPECT_EQ(edit->document()->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    QTextDocument stored;
    ASSERT_TRUE(ReadReportRtf(text->GetText().ToQString(), stored));
    EXPECT_EQ(stored.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter)
        << "the centring is kept in the item";

    w->askFont = [](SReportFont& f) {
        f.m_usesDefaultStyle = false;
        f.m_faceName = CStr(u"Courier New");
        f.m_size = 20;
        f.m_styleBits = SReportFont::kItalic;
        return true;
    };
    ASSERT_TRUE(w->OnCommand(CReportTextWin::kCmdFont));
    EXPECT_TRUE(FormatAt(edit, 0).fontItalic());
    EXPECT_TRUE(FormatAt(edit, 6).fontItalic()) << "the whole text takes the item's font";
    ASSERT_TRUE(ReadReportRtf(text->GetText().ToQString(), stored));
    QTextCursor c(&stored);
    c.setPosition(1);
    EXPECT_TRUE(c.charFormat().fontItalic()) << "and keeps it";
}
