// The analyst's commands on report items: the table's context menu (rename, resize, align, hide,
// title), the keys that scroll the page and walk the columns, editing a text in place, and the
// header dialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include "desktop/core/str.h"
#include "desktop/report/report_header.h"
#include "desktop/report/report_model.h"
#include "desktop/viewer/report_header_dlg.h"
#include "desktop/viewer/report_type_win.h"
#include "desktop/viewer/tests/viewer_test_support.h"

namespace {

// A page with a text and, below it, a table of two columns, shown in a real window. Each test
// builds its own, so a command's effect on the model never reaches another test.
struct SPage {
    CReportModel model;
    CReportTypeData* section = nullptr;
    CReportTableData* table = nullptr;
    CReportTextData* text = nullptr;
    // Declared last and so destroyed first: the page goes while the section and the items it shows
    // still exist in the model.
    std::unique_ptr<CReportTypeWin> page;

    explicit SPage(int rows = 3) {
        section = model.AddReportType(CStr(u"S"));
        text = section->AddText();
        text->SetText(CStr(u"Remarks"));
        text->SetRect({75, 10, 774, 60}, false);
        table = section->AddTable();
        table->SetTitle(CStr(u"Isotherm"));
        std::vector<double> v(static_cast<size_t>(rows));
        // Values 0.25, 1.25, 2.25 and so on, one per row; the same numbers fill both columns.
        for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<double>(i) + 0.25;
        for (const char16_t* name : {u"Pressure (mmHg)", u"Quantity (cm3/g)"}) {
            CDataSetColumn* col = model.NewColumn();
            col->SetNumbers(v);
            // The current count is the index after the last column, so the columns keep the order
            // of the list: Pressure is 0 and Quantity is 1.
            table->InsertColumn(static_cast<int32_t>(table->GetColumnCount()), CStr(name), col);
        }
        table->SetRect({75, 100, 774, 300}, false);
        // The rectangle gives the table its size, and this ties its position to the text, with a
        // gap of 6 below it.
        table->PlaceBelow(text, 6);
        page = std::make_unique<CReportTypeWin>(CReportTypeWin::kBodyPane, "b", nullptr);
        page->resize(800, 400);
        page->AttachSection(section);
        page->show();
    }
    CReportTableWin* TableWin() const {
        // Finds the window by the item's name. A null result passes through the cast unchanged, so
        // the callers test for null before using it; the type itself is not checked.
        return static_cast<CReportTableWin*>(page->FindItemWindow(table->GetName()));
    }
    CReportTextWin* TextWin() const {
        return static_cast<CReportTextWin*>(page->FindItemWindow(text->GetName()));
    }
};

}  // namespace

TEST(ReportTableCommands, EachCommandChangesTheSelectedColumnOrTheTable) {
    ViewerTestApp();
    // Each case runs one command with column 1 selected and inspects the model afterwards. The
    // answer matters only to the commands that ask for a text.
    struct SCase {
        const char* what;
        int command;
        QString answer;  // what the text dialog is given back
        std::function<bool(const CReportTableData&)> check;
    } cases[] = {
        {"rename", CReportTableWin::kCmdColumnName, "Amount",
         [](const CReportTableData& t) { return t.GetColumn(1)->m_title == CStr(u"Amount"); }},
        {"width in inches", CReportTableWin::kCmdColumnWidth, "1.5",
         [](const CReportTableData& t) { return t.GetColumn(1)->m_width == 150; }},
        {"a width that is no number changes nothing", CReportTableWin::kCmdColumnWidth, "wide",
         [](const CReportTableData& t) { return t.GetColumn(1)->m_width == 100; }},
        {"right", CReportTableWin::kCmdAlignRight, "",
         [](const CReportTableData& t) {
             return (t.GetColumn(1)->m_flags & STableColumnInfo::kAlignMask) ==
                    STableColumnInfo::kAlignRight;
         }},
        {"move left", CReportTableWin::kCmdColumnLeft, "",
         [](const CReportTableData& t) {
             return t.GetColumn(0)->m_title == CStr(u"Quantity (cm3/g)");
         }},
        {"hide", CReportTableWin::kCmdHideColumn + 1, "",
         [](const CReportTableData& t) { return !t.GetColumn(1)->IsVisible(); }},
        {"title", CReportTableWin::kCmdTitle, "Adsorption",
         [](const CReportTableData& t) { return t.GetTitle() == CStr(u"Adsorption"); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new page for each case, since a column renamed, moved or hidden by one case would
        // spoil the check of the next.
        SPage p;
        CReportTableWin* w = p.TableWin();
        ASSERT_NE(w, nullptr);
        // Takes the place of the input dialog: it fills in the answer and returns true, as if the
        // user had pressed OK.
        w->askText = [&](int, QString& text) {
            text = c.answer;
            return true;
        };
        w->SelectColumn(1);
        EXPECT_TRUE(w->OnCommand(c.command));
        EXPECT_TRUE(c.check(*p.table));
    }
}

// What the menu offers and what a hidden column does to the drawn table and the selection.
TEST(ReportTableCommands, TheMenuOpensOnTheRightButtonAndShiftF9) {
    ViewerTestApp();
    SPage p;
    CReportTableWin* w = p.TableWin();
    ASSERT_NE(w, nullptr);
    QStringList offered;
    int opened = 0;
    QAction* hide = nullptr;
    // Receives the finished menu instead of opening it. It collects the texts of the top level and
    // searches the submenus for the entry whose data is the bare base number, which is the one for
    // column 0.
    w->runMenu = [&](QMenu& menu) {
        ++opened;
        for (QAction* a : menu.actions()) {
            offered << a->text();
            if (a->menu())
                for (QAction* sub : a->menu()->actions())
                    if (sub->data().toInt() == CReportTableWin::kCmdHideColumn) hide = sub;
        }
    };
    QTest::mouseClick(w, Qt::RightButton, {}, QPoint(w->width() / 2, 20));
    EXPECT_EQ(opened, 1);
    EXPECT_GE(offered.size(), 8);
    ASSERT_NE(hide, nullptr) << "a visible column offers to be hidden";
    EXPECT_TRUE(hide->isChecked());
    QTest::keyClick(w, Qt::Key_F9, Qt::ShiftModifier);
    EXPECT_EQ(opened, 2);

    w->SelectColumn(0);
    // Hides the very column that is selected. Commands act on the selected column, so the
    // selection may not stay on one that is no longer drawn.
    ASSERT_TRUE(w->OnCommand(CReportTableWin::kCmdHideColumn + 0));
    EXPECT_EQ(w->SelectedColumn(), 1) << "the selection moves to the next visible column";
    (void)p.page->grab();
    // The grab before this forces a repaint, so the list of drawn texts comes from the table as it
    // is after the hiding.
    EXPECT_FALSE(w->DrawnTexts().contains("Pressure (mmHg)")) << "a hidden column is not drawn";
    EXPECT_TRUE(w->DrawnTexts().contains("Quantity (cm3/g)"));
}

// Page Down scrolls the page by a page; Right walks the columns.
TEST(ReportItemKeys, PageKeysScrollThePageAndArrowsWalkTheColumns) {
    ViewerTestApp();
    // 300 rows make the page much taller than its window of 400, so there is something to scroll.
    SPage p(300);
    CReportTableWin* w = p.TableWin();
    ASSERT_NE(w, nullptr);
    QScrollBar* bar = p.page->verticalScrollBar();
    // There must be more than one page step to go; otherwise Page Down would stop at the end and
    // the next check would compare the wrong values.
    ASSERT_GT(bar->maximum(), bar->pageStep());
    bar->setValue(0);
    // The key goes to the table window, although the scroll bar belongs to the page around it, so
    // the item has to pass the key on.
    QTest::keyClick(w, Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), bar->pageStep());
    QTest::keyClick(w, Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::keyClick(w, Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);

    w->SelectColumn(0);
    QTest::keyClick(w, Qt::Key_Right);
    EXPECT_EQ(w->SelectedColumn(), 1);
    QTest::keyClick(w, Qt::Key_Right);
    EXPECT_EQ(w->SelectedColumn(), 0) << "past the last column, the first again";
}

// Typing into a text item changes the item's text; Ctrl+B makes the word at the caret bold and
// Ctrl+E centres its paragraph.
TEST(ReportTextEditing, TypedTextAndFormatKeysReachTheItem) {
    ViewerTestApp();
    SPage p;
    CReportTextWin* w = p.TextWin();
    ASSERT_NE(w, nullptr);
    QTextEdit* edit = w->Editor();
    EXPECT_EQ(edit->toPlainText(), "Remarks");
    EXPECT_FALSE(edit->isReadOnly());
    // The typing must start after the existing word, and the caret it leaves at the end of
    // "checked" is what Ctrl+B goes by.
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, " checked");
    EXPECT_EQ(p.text->GetReadableText(), CStr(u"Remarks checked"));
    QTest::keyClick(edit, Qt::Key_B, Qt::ControlModifier);
    QTextCursor word(edit->document());
    // A cursor reports the format of the character before it. Position 10 therefore looks at the
    // "h" of "checked", and position 3 at the "m" of "Remarks".
    word.setPosition(10);
    EXPECT_EQ(word.charFormat().fontWeight(), QFont::Bold);
    word.setPosition(3);
    EXPECT_EQ(word.charFormat().fontWeight(), QFont::Normal) << "the other word stays regular";
    QTest::keyClick(edit, Qt::Key_E, Qt::ControlModifier);
    // The alignment can carry vertical flags too, so only its horizontal part is compared.
    EXPECT_EQ(edit->document()->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    // In RTF, \qc marks a centred paragraph. Finding it shows that the format reached the stored
    // text and not just the editor.
    EXPECT_TRUE(p.text->GetText().ToQString().contains("\\qc")) << "kept in the item";
    EXPECT_EQ(edit->toPlainText(), "Remarks checked") << "the typed text stays";
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(edit->toPlainText(), "Remarks checked") << "a tab is not typed into the text";

    // A text kept as rich text shows its words.
    p.text->SetText(CStr(u"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Line one\\par Line two}"));
    // The open editor follows a change made to the item from outside. The font table and control
    // words are not shown, and \par becomes a line break.
    EXPECT_EQ(edit->toPlainText(), "Line one\nLine two");
}

// The header dialog: a logo 3 inches wide is centred at 4.25 inches; a hidden title leaves the
// page and the logo moves up to the header's top.
TEST(ReportHeaderDialog, TheLogoSizeAndTheTitleSwitchReachThePage) {
    ViewerTestApp();
    CReportModel model;
    CReportTypeData* s = model.AddReportType(CStr(u"S"));
    CReportHeaderData* h = s->AddHeader();
    h->SetTitle(CStr(u"Title"));
    h->SetIdentification(CStr(u"Sample"), CStr(), 0, 0);
    CReportTypeWin page(CReportTypeWin::kWholePage, "p", nullptr);
    page.AttachSection(s);
    auto* header = dynamic_cast<CReportHeaderWin*>(page.GetHeaderWindow());
    ASSERT_NE(header, nullptr);
    // Stands in for the user: takes the title off, types the size of the logo in inches and
    // confirms.
    header->runHeaderDialog = [](CRSHeaderDialog& dlg) {
        EXPECT_TRUE(dlg.ShowTitleBox()->isChecked());
        dlg.ShowTitleBox()->setChecked(false);
        dlg.LogoWidthEdit()->setValue(3.0);
        dlg.LogoHeightEdit()->setValue(0.5);
        dlg.accept();
        return true;
    };
    ASSERT_TRUE(header->OnCommand(CReportHeaderWin::kCmdEditHeader));
    EXPECT_FALSE(h->m_showTitle);
    // Centred at 4.25 inches, or 425 hundredths, with a width of 300: 425 - 150 = 275 on the left
    // and 425 + 150 = 575 on the right.
    EXPECT_EQ(h->GetLogo()->GetRect().left, 275);
    EXPECT_EQ(h->GetLogo()->GetRect().right, 575);
    CReportItemWin* logo = header->ChildFor(h->GetLogo());
    ASSERT_NE(logo, nullptr);
    // With the title gone, the logo is the first child and starts 2 units below the header's top
    // edge.
    EXPECT_EQ(logo->GetItemRect().top, header->GetItemRect().top + 2) << "first at the top";
    // The title keeps its child window and is only not shown, so it can still be looked up.
    EXPECT_FALSE(header->IsChildShown(header->ChildFor(h->GetTitleItem())));
    std::u16string text;
    header->WriteText(text);
    // The text export follows what is shown: the title is left out while the identification stays.
    EXPECT_EQ(text.find(u"Title"), std::u16string::npos) << "a hidden title is not exported";
    EXPECT_NE(text.find(u"Sample"), std::u16string::npos);
}

// The right button on a picture picks another one, for every image item.
TEST(ReportImageWindow, TheRightButtonPicksAnotherPicture) {
    ViewerTestApp();
    QTemporaryDir dir;
    const QString svg = dir.filePath("other.svg");
    QFile f(svg);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>");
    f.close();
    CReportImageData item;
    item.SetRect({0, 0, 200, 100}, false);
    CReportImageWin w(CStr(u"logo"), nullptr);
    w.AttachItem(&item);
    w.resize(200, 100);
    QString answer;
    // Captures the answer by reference, so changing the variable later changes what the next
    // request gets. Left empty, it acts as a file dialog that was cancelled.
    w.chooseFile = [&] { return answer; };
    QTest::mouseClick(&w, Qt::RightButton);
    EXPECT_EQ(item.GetImageKind(), CReportImageData::kNone) << "nothing chosen, nothing changed";
    answer = svg;
    // The keyboard's way to the same command as the right button, this time with a file to take.
    QTest::keyClick(&w, Qt::Key_F9, Qt::ShiftModifier);
    EXPECT_EQ(item.GetFileName().ToQString(), svg);
    // An SVG file is kept under the metafile kind, not as a kind of its own.
    EXPECT_EQ(item.GetImageKind(), CReportImageData::kMetafile);
}
