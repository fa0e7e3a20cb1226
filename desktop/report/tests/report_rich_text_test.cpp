// Rich text of report text items: what the reader takes from RTF as word processors and edit
// controls write it, what the writer stores, and that a stored text reads back the same.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include "desktop/report/report_item.h"
#include "desktop/report/report_rich_text.h"

namespace {

// Fonts need a GUI application.
void UseGui() {
    static int argc = 1;
    static char name[] = "report_rich_text_test";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
}

// Each run of a document: its text, face, size, style and colour, paragraph by paragraph.
struct SRunSeen {
    QString text;
    QString face;
    double points;
    bool bold, italic, underline, strike;
    QColor colour;
    bool operator==(const SRunSeen&) const = default;
};

void PrintTo(const SRunSeen& r, std::ostream* os) {
    *os << '"' << r.text.toStdString() << "\" " << r.face.toStdString() << ' ' << r.points
        << (r.bold ? " bold" : "") << (r.italic ? " italic" : "")
        << (r.underline ? " underline" : "") << (r.strike ? " strike" : "") << ' '
        << (r.colour.isValid() ? r.colour.name().toStdString() : "auto");
}

std::vector<std::vector<SRunSeen>> Runs(const QTextDocument& doc) {
    std::vector<std::vector<SRunSeen>> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        std::vector<SRunSeen> runs;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            runs.push_back(
                {it.fragment().text(), f.fontFamilies().toStringList().value(0), f.fontPointSize(),
                 f.fontWeight() >= QFont::Bold, f.fontItalic(), f.fontUnderline(),
                 f.fontStrikeOut(),
                 f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor()});
        }
        out.push_back(runs);
    }
    return out;
}

// What a rich edit control writes for two paragraphs: a centred one in 10-point Arial with a bold
// and a red word, and a left one in 14-point italic Times.
constexpr const char* kEditControlRtf =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
    "{\\f1\\froman\\fprq2\\fcharset0 Times New Roman;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
    "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
    "\\pard\\qc\\f0\\fs20 Plain \\b bold\\b0  \\cf1 red\\cf0\\par\r\n"
    "\\pard\\f1\\fs28\\i Second\\i0\\par\r\n"
    "}\r\n";

}  // namespace

// The formats a user sees: face, size (half-points), bold, colour, italic and each paragraph's
// alignment; the generator group is not text and the mark after the last paragraph adds none.
TEST(ReportRichText, ReadsWhatAnEditControlWrites) {
    UseGui();
    QTextDocument doc;
    ASSERT_TRUE(ReadReportRtf(QString::fromLatin1(kEditControlRtf), doc));
    EXPECT_EQ(doc.toPlainText(), "Plain bold red\nSecond");
    ASSERT_EQ(doc.blockCount(), 2);
    EXPECT_EQ(doc.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(doc.begin().next().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignLeft);
    const auto runs = Runs(doc);
    const QColor none;
    const std::vector<SRunSeen> first = {
        {"Plain ", "Arial", 10, false, false, false, false, none},
        {"bold", "Arial", 10, true, false, false, false, none},
        {" ", "Arial", 10, false, false, false, false, none},
        {"red", "Arial", 10, false, false, false, false, QColor(255, 0, 0)},
    };
    EXPECT_EQ(runs[0], first);
    const std::vector<SRunSeen> second = {
        {"Second", "Times New Roman", 14, false, true, false, false, none}};
    EXPECT_EQ(runs[1], second);
}

// What the writer stores reads back run for run, paragraph for paragraph.
TEST(ReportRichText, AStoredTextReadsBackTheSame) {
    UseGui();
    QTextDocument doc;
    ASSERT_TRUE(ReadReportRtf(QString::fromLatin1(kEditControlRtf), doc));
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);
    QTextCharFormat struck;
    struck.setFontStrikeOut(true);
    struck.setFontUnderline(true);
    struck.setFontPointSize(7.5);
    struck.setFontFamilies(QStringList{QStringLiteral("Arial")});
    c.insertText(QStringLiteral(" gone"), struck);
    const QString stored = WriteReportRtf(doc, 96);
    EXPECT_TRUE(stored.startsWith("{\\rtf1")) << stored.toStdString();
    QTextDocument back;
    ASSERT_TRUE(ReadReportRtf(stored, back));
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
    EXPECT_EQ(Runs(back), Runs(doc)) << stored.toStdString();
    EXPECT_EQ(back.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(WriteReportRtf(back, 96), stored) << "a second store writes the same bytes";
}

// Characters RTF must escape or encode come back as they were typed: braces and backslashes,
// tabs and line breaks, Latin letters and characters beyond the code page.
TEST(ReportRichText, SpecialCharactersSurviveStoring) {
    UseGui();
    const QString typed = QString::fromUtf8("a{b}c\\d\te\u00e9 \u20ac 25 \u00b0C") +
                          QChar(QChar::LineSeparator) + QStringLiteral("next");
    QTextDocument doc;
    doc.setPlainText(typed);
    const QString stored = WriteReportRtf(doc, 96);
    for (QChar c : stored) ASSERT_LT(c.unicode(), 128) << "RTF is seven-bit text";
    QTextDocument back;
    ASSERT_TRUE(ReadReportRtf(stored, back));
    EXPECT_EQ(back.toRawText(), typed);

    // Code-page escapes and Unicode with its fallback character, as other writers store them.
    QTextDocument other;
    ASSERT_TRUE(ReadReportRtf(
        QStringLiteral("{\\rtf1\\ansi\\uc1 caf\\'e9 \\u8364? \\'80 \\{x\\} \\lquote q\\rquote}"),
        other));
    EXPECT_EQ(other.toPlainText(), QString::fromUtf8("caf\u00e9 \u20ac \u20ac {x} \u2018q\u2019"));
}

// Damaged or hostile RTF ends without a crash and keeps the text it holds.
TEST(ReportRichText, DamagedTextIsReadAsFarAsItGoes) {
    UseGui();
    struct SCase {
        QString rtf;
        QString plain;
    };
    const QString deep = QString(100000, '{') + "deep" + QString(100000, '}');
    const SCase cases[] = {
        {"{\\rtf1 open group {\\b bold", "open group bold"},
        {"{\\rtf1 extra}}} after", "extra"},
        {"{\\rtf1 cut \\'", "cut "},
        {"{\\rtf1 cut \\'4", "cut "},
        {"{\\rtf1 big \\fs99999999999999999999 size}", "big size"},
        {"{\\rtf1 \\u-3?neg}", QString(QChar(0xFFFD)) + "neg"},
        {"{\\rtf1 " + deep + "}", "deep"},
        {"{\\rtf1{\\info{\\title Hidden}}{\\*\\unknown Hidden}Shown}", "Shown"},
    };
    for (const SCase& c : cases) {
        QTextDocument doc;
        ASSERT_TRUE(ReadReportRtf(c.rtf, doc)) << c.rtf.left(40).toStdString();
        EXPECT_EQ(doc.toPlainText(), c.plain) << c.rtf.left(40).toStdString();
    }
    QTextDocument doc;
    doc.setPlainText("kept");
    EXPECT_FALSE(ReadReportRtf(QStringLiteral("plain words"), doc));
    EXPECT_EQ(doc.toPlainText(), "kept") << "a plain text leaves the document alone";
}

// A size given in pixels (a plain text shown in the item's font) is stored in points at the
// screen's resolution: 16 pixels at 96 dots per inch are 12 points.
TEST(ReportRichText, PixelSizesAreStoredInPoints) {
    UseGui();
    QTextDocument doc;
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(16);
    doc.setDefaultFont(f);
    doc.setPlainText(QStringLiteral("sized"));
    const QString stored = WriteReportRtf(doc, 96);
    EXPECT_TRUE(stored.contains("\\fs24 sized")) << stored.toStdString();
    QTextDocument back;
    ASSERT_TRUE(ReadReportRtf(stored, back));
    ScaleReportDocument(back, 300);
    const QTextCharFormat printed = back.begin().begin().fragment().charFormat();
    EXPECT_EQ(printed.intProperty(QTextFormat::FontPixelSize), 50) << "12 points at 300 dpi";
}

// Exports of a text item carry its words, not its control words.
TEST(ReportRichText, TextItemsExportTheirWords) {
    UseGui();
    CReportTextData text;
    text.StoreRichText(
        CStr(u"{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 Line \\b one\\b0\\par Two\\par}"));
    EXPECT_FALSE(text.IsPlainText());
    EXPECT_EQ(text.GetReadableText(), CStr(u"Line one\nTwo"));
    pugi::xml_document xml;
    text.WriteXml(xml.append_child("item"));
    EXPECT_STREQ(xml.child("item").child("text").text().get(), "Line one\nTwo");
}
