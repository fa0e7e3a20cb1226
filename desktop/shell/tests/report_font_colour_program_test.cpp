// A colour given to a report font through the program's dialogs is the colour the report page is
// drawn in: a default style made red in the default-style dialog, and an item's own font made
// red in its font dialog.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QImage>
#include <QListView>
#include <QListWidget>
#include <QTabBar>
#include <algorithm>
#include <vector>

#include "desktop/report/report_table.h"
#include "desktop/viewer/default_style_dlg.h"
#include "desktop/viewer/graph_win.h"
#include "desktop/viewer/report_fonts.h"
#include "desktop/viewer/report_item_win.h"
#include "program_fixture.h"

namespace {

class ReportFontColourTest : public ProgramTest {
protected:
    void TearDown() override {
        ProgramTest::TearDown();
        ResetReportStyleDefaults();  // the styles are the program's, not this test's
    }
    // The pixels of the page inside `item`'s window that are plainly red.
    static int RedPixelsOf(QWidget* page, QWidget* item) {
        Pump();
        const QImage shot = page->grab().toImage();
        const QRect area(item->mapTo(page, QPoint(0, 0)), item->size());
        int red = 0;
        for (int y = std::max(0, area.top()); y <= std::min(shot.height() - 1, area.bottom()); ++y)
            for (int x = std::max(0, area.left()); x <= std::min(shot.width() - 1, area.right());
                 ++x) {
                const QColor c = shot.pixelColor(x, y);
                red += c.red() > 180 && c.green() < 80 && c.blue() < 80;
            }
        return red;
    }
    // The table windows of the shown page that show in its visible part, with their tables.
    static std::vector<CReportTableWin*> TableWindows(CReportFrame& report) {
        std::vector<CReportTableWin*> tables;
        QWidget* page = report.View();
        for (QWidget* child : report.findChildren<QWidget*>()) {
            // By the C++ type: item windows share one meta-object.
            auto* w = dynamic_cast<CReportTableWin*>(child);
            if (!w || !w->isVisible() || !dynamic_cast<CReportTableData*>(w->GetItem())) continue;
            const QRect area(w->mapTo(page, QPoint(0, 0)), w->size());
            if (page->rect().intersects(area)) tables.push_back(w);
        }
        return tables;
    }
    // Chooses the colour in the font dialog open over the program and presses OK.
    static void ChooseColour(QWidget* dialog, const QString& colour) {
        auto* fonts = dynamic_cast<CFontColorDialog*>(dialog);
        ASSERT_NE(fonts, nullptr) << "a font dialog opens";
        auto* own = Control<QCheckBox>(fonts, CRptFontDialog::kCtlUseDefault);
        if (own && own->isChecked()) {
            own->click();  // the item's own font, not its style
            ASSERT_FALSE(own->isChecked());
        }
        auto* list = Control<QComboBox>(fonts, CFontColorDialog::kCtlColour);
        ASSERT_NE(list, nullptr) << "the font dialog offers a colour";
        ASSERT_TRUE(list->isEnabled());
        ASSERT_NO_FATAL_FAILURE(Choose(list, colour));
        auto* ok = fonts->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        QTest::mouseClick(ok, Qt::LeftButton);
    }
};

// Default styles..., "Large title", Modify..., only the colour made red: the style keeps its
// face, size and weight, and the graph's title, drawn in that style, is drawn red.
TEST_F(ReportFontColourTest, AColourOnlyChangeKeepsTheStylesFontAndColoursTheGraphTitle) {
    StartProgram();
    const QString path = WriteNewSample(QStringLiteral("bet.SMP"), [](CGasAdsSample& sample) {
        return MakeBetReportSample(sample, false);
    });
    ASSERT_FALSE(path.isEmpty());
    CReportFrame* report = OpenSampleReport(path);
    ASSERT_NE(report, nullptr);
    report->resize(1100, 900);
    Pump();
    QWidget* page = report->View();
    // The isotherm's page: its graph, titled in style 5.
    const QStringList pages = PageTitles(*report);
    const int plot = PageWith(pages, QStringLiteral("Isotherm Linear Plot"));
    ASSERT_GE(plot, 0) << pages.join(" | ").toStdString();
    page->findChild<QTabBar*>()->setCurrentIndex(plot);
    Pump();
    // The page's graph window (made anew when the styles change).
    auto graphOf = [&]() -> CReportGraphWin* {
        Pump();
        for (QWidget* child : report->findChildren<QWidget*>())
            if (auto* w = dynamic_cast<CReportGraphWin*>(child); w && w->isVisible()) return w;
        return nullptr;
    };
    CReportGraphWin* graph = graphOf();
    ASSERT_NE(graph, nullptr) << "the page draws a graph";
    const int redBefore = RedPixelsOf(page, graph);
    const SDefaultStyle before = GetDefaultStyle(5);
    ASSERT_TRUE(before.styleFlags & SReportFont::kBold);

    bool modified = false;
    OnNextModal(
        [&](QWidget* dialog) {
            auto* list = Control<QListWidget>(dialog, kCtlStyleList);
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->item(4)->text(), QStringLiteral("Large title"));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(4)).center());
            auto* modify = Control<QAbstractButton>(dialog, kCtlStyleModify);
            ASSERT_NE(modify, nullptr);
            OnNextModal(
                dialog,
                [&](QWidget* fonts) {
                    ChooseColour(fonts, QStringLiteral("Red"));
                    modified = true;
                },
                [&] { QTest::mouseClick(modify, Qt::LeftButton); });
            QTest::mouseClick(Control<QAbstractButton>(dialog, kCtlStyleSave), Qt::LeftButton);
        },
        [&] {
            QTest::mouseClick(Control<QAbstractButton>(report, kCtlSelectorStyles), Qt::LeftButton);
        });
    ASSERT_TRUE(modified) << "Modify opens the font dialog";
    const SDefaultStyle after = GetDefaultStyle(5);
    EXPECT_EQ(after.face, before.face);
    EXPECT_EQ(after.size, before.size);
    EXPECT_TRUE(after.styleFlags & SReportFont::kBold) << "the title stays bold";
    EXPECT_EQ(QColor(after.red, after.green, after.blue), QColor(Qt::red));
    graph = graphOf();
    ASSERT_NE(graph, nullptr);
    EXPECT_GT(RedPixelsOf(page, graph), redBefore + 20) << "the graph's title is drawn red";
}

TEST_F(ReportFontColourTest, ARedStyleAndARedItemFontAreDrawnRed) {
    StartProgram();
    const QString path = WriteNewSample(QStringLiteral("bet.SMP"), [](CGasAdsSample& sample) {
        return MakeBetReportSample(sample, false);
    });
    ASSERT_FALSE(path.isEmpty());
    CReportFrame* report = OpenSampleReport(path);
    ASSERT_NE(report, nullptr);
    report->resize(1100, 900);
    Pump();
    QWidget* page = report->View();
    ASSERT_NE(page, nullptr);

    // The BET results page: its table's title follows style 2, its cells style 4, all black.
    const QStringList pages = PageTitles(*report);
    const int results = PageWith(pages, QStringLiteral("BET Report - Results"));
    ASSERT_GE(results, 0) << pages.join(" | ").toStdString();
    report->View()->findChild<QTabBar*>()->setCurrentIndex(results);
    Pump();
    auto tableOf = [&]() -> CReportTableWin* {
        for (CReportTableWin* w : TableWindows(*report)) {
            const auto* table = static_cast<CReportTableData*>(w->GetItem());
            const SReportFont title = table->GetTitleFont();
            const SReportFont cells = table->GetCellFont();
            if (!table->GetTitle().IsEmpty() && title.m_usesDefaultStyle &&
                title.m_defaultStyleSlot == 2 && cells.m_usesDefaultStyle &&
                cells.m_defaultStyleSlot == 4)
                return w;
        }
        return nullptr;
    };
    CReportTableWin* table = tableOf();
    ASSERT_NE(table, nullptr) << "the page has a titled table in the default styles";
    EXPECT_EQ(RedPixelsOf(page, table), 0);

    // Styles..., the second style, Modify..., red, OK, Save.
    auto* styles = Control<QAbstractButton>(report, kCtlSelectorStyles);
    ASSERT_NE(styles, nullptr);
    bool modified = false;
    OnNextModal(
        [&](QWidget* dialog) {
            auto* list = Control<QListWidget>(dialog, kCtlStyleList);
            ASSERT_NE(list, nullptr);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(1)).center());
            auto* modify = Control<QAbstractButton>(dialog, kCtlStyleModify);
            ASSERT_NE(modify, nullptr);
            OnNextModal(
                dialog,
                [&](QWidget* fonts) {
                    ChooseColour(fonts, QStringLiteral("Red"));
                    modified = true;
                },
                [&] { QTest::mouseClick(modify, Qt::LeftButton); });
            QTest::mouseClick(Control<QAbstractButton>(dialog, kCtlStyleSave), Qt::LeftButton);
        },
        [&] { QTest::mouseClick(styles, Qt::LeftButton); });
    ASSERT_TRUE(modified) << "Modify opens the font dialog";
    Pump();
    table = tableOf();
    ASSERT_NE(table, nullptr);
    const int titleRed = RedPixelsOf(page, table);
    EXPECT_GT(titleRed, 20) << "the table's title is drawn in the red style";

    // The table's cells, their font made red through its Cell font... command.
    bool chosen = false;
    OnNextModal(
        [&](QWidget* fonts) {
            ChooseColour(fonts, QStringLiteral("Red"));
            chosen = true;
        },
        [&] { table->OnCommand(CReportTableWin::kCmdCellFont); });
    ASSERT_TRUE(chosen) << "Cell font... opens the font dialog";
    table = tableOf() ? tableOf() : table;
    EXPECT_GT(RedPixelsOf(page, table), titleRed + 50) << "the cells are drawn in their red font";
    EXPECT_EQ(ReportFontColor(static_cast<CReportTableData*>(table->GetItem())->GetCellFont()),
              QColor(Qt::red));
}

// The chooser's current face and style (its first two lists, left to right).
QStringList ChooserShows(QFontDialog* chooser) {
    std::vector<QListView*> lists;
    for (QListView* view : chooser->findChildren<QListView*>())
        if (view->isVisible()) lists.push_back(view);
    std::sort(lists.begin(), lists.end(), [chooser](QListView* a, QListView* b) {
        return a->mapTo(chooser, QPoint()).x() < b->mapTo(chooser, QPoint()).x();
    });
    if (lists.size() != 3) return {};
    return {lists[0]->currentIndex().data().toString(), lists[1]->currentIndex().data().toString()};
}
// The face's style of the weight and slant, of the shortest name ("Book", not "Condensed"); for
// one the face has no file of (fonts-dejavu-core has no slanted style) the name the chooser lists
// it by all the same.
QString StyleOf(const QString& family, bool bold, bool italic) {
    QString best;
    for (const QString& style : QFontDatabase::styles(family))
        if ((QFontDatabase::weight(family, style) >= QFont::Bold) == bold &&
            QFontDatabase::weight(family, style) >= QFont::Normal &&
            (QFontDatabase::font(family, style, 12).style() != QFont::StyleNormal) == italic &&
            (best.isEmpty() || style.size() < best.size()))
            best = style;
    if (best.isEmpty() && (bold || italic))
        best = QStringLiteral("%1%2%3").arg(bold ? "Bold" : "", bold && italic ? " " : "",
                                            italic ? "Italic" : "");
    return best;
}
// Clicks the style in the chooser's list of styles, as the user picks it.
bool PickChooserStyle(QFontDialog* chooser, const QString& style) {
    for (QListView* view : chooser->findChildren<QListView*>()) {
        const QModelIndexList found = view->model()->match(
            view->model()->index(0, 0), Qt::DisplayRole, style, 1, Qt::MatchFixedString);
        if (found.isEmpty() || !view->isVisible()) continue;
        view->scrollTo(found.front());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(found.front()).center());
        return ChooserShows(chooser).value(1) == style;
    }
    return false;
}

// Report window, Default styles..., "Text", Modify...: the regular style opens upright (on the
// installed stand-in face, whose upright style may be called "Book"), the face's bold italic
// ("Bold Oblique") picked there makes it bold and italic, and Modify... again opens on it.
TEST_F(ReportFontColourTest, TheTextStyleOpensUprightAndTakesBoldItalicOnADisplay) {
    StartProgram();
    const QString path = WriteNewSample(QStringLiteral("bet.SMP"), [](CGasAdsSample& sample) {
        return MakeBetReportSample(sample, false);
    });
    ASSERT_FALSE(path.isEmpty());
    CReportFrame* report = OpenSampleReport(path);
    ASSERT_NE(report, nullptr);
    const SDefaultStyle before = GetDefaultStyle(1);
    ASSERT_EQ(before.styleFlags & (SReportFont::kBold | SReportFont::kItalic), 0)
        << "\"Text\" is regular";
    QString family, opened, picked, reopened;
    OnNextModal(
        [&](QWidget* dialog) {
            auto* list = Control<QListWidget>(dialog, kCtlStyleList);
            ASSERT_NE(list, nullptr);
            const auto rows = list->findItems(QStringLiteral("Text"), Qt::MatchExactly);
            ASSERT_EQ(rows.size(), 1);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(rows.front()).center());
            auto* modify = Control<QAbstractButton>(dialog, kCtlStyleModify);
            ASSERT_NE(modify, nullptr);
            OnNextModal(
                dialog,
                [&](QWidget* modal) {
                    auto* fonts = dynamic_cast<CFontColorDialog*>(modal);
                    ASSERT_NE(fonts, nullptr) << "Modify opens the font dialog";
                    const QStringList shows = ChooserShows(fonts->Chooser());
                    ASSERT_EQ(shows.size(), 2);
                    family = shows[0];
                    opened = shows[1];
                    if (PickChooserStyle(fonts->Chooser(), StyleOf(family, true, true)))
                        picked = ChooserShows(fonts->Chooser()).value(1);
                    fonts->accept();
                },
                [&] { QTest::mouseClick(modify, Qt::LeftButton); });
            OnNextModal(
                dialog,
                [&](QWidget* modal) {
                    auto* fonts = dynamic_cast<CFontColorDialog*>(modal);
                    ASSERT_NE(fonts, nullptr) << "Modify opens the font dialog again";
                    reopened = ChooserShows(fonts->Chooser()).value(1);
                    fonts->reject();
                },
                [&] { QTest::mouseClick(modify, Qt::LeftButton); });
            QTest::mouseClick(Control<QAbstractButton>(dialog, kCtlStyleSave), Qt::LeftButton);
        },
        [&] {
            QTest::mouseClick(Control<QAbstractButton>(report, kCtlSelectorStyles), Qt::LeftButton);
        });
    ASSERT_TRUE(QFontDatabase::families().contains(family)) << family.toStdString();
    // On the fonts the program is tested with, as the analyst saw it: "DejaVu Sans | Book".
    EXPECT_EQ(opened.toStdString(), StyleOf(family, false, false).toStdString())
        << "the regular style opens upright";
    EXPECT_FALSE(picked.isEmpty()) << "the face's bold italic is picked";
    const SDefaultStyle after = GetDefaultStyle(1);
    EXPECT_NE(after.styleFlags & SReportFont::kBold, 0);
    EXPECT_NE(after.styleFlags & SReportFont::kItalic, 0) << "italic is taken";
    EXPECT_EQ(after.face, before.face);
    EXPECT_EQ(after.size, before.size);
    EXPECT_EQ(reopened.toStdString(), picked.toStdString());
}

}  // namespace
