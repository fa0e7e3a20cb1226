// The container's tab strip: caption breaking, the common tab size, fitting the tabs to the
// strip, and the colours of selected and flagged tabs.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPalette>

#include "desktop/ui/tab_panel.h"
#include "test_support.h"

namespace {

QString ShownWithBars(QString s) {
    return s.replace(QLatin1Char('\n'), QLatin1String("|"));
}

}  // namespace

TEST(TabPanelTest, CaptionsBreakAtTheOnlyBlankOrFromTheFirstBlankPastTheMiddle) {
    struct Case {
        const char* caption;
        const char* broken;  // | for a line feed
    };
    const Case cases[] = {
        {"Pressure", "Pressure"},                                      // no blank
        {"Free space", "Free|space"},                                  // the only blank
        {"A B", "A|B"},                                                // short, one blank
        {"Sample tube and free space", "Sample tube and|free|space"},  // 15 is past 13
        {"Degas and analysis conditions", "Degas and analysis|conditions"},
        {"a b c dddddddddddd", "a b c dddddddddddd"},  // no blank past the middle
        {"abc d efgh", "abc d efgh"},                  // the blank at the middle is not past it
        {" Leading blank", " Leading blank"},          // first blank is the first character
        {"Already\nbroken text", "Already|broken text"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShownWithBars(CTabPanel::BreakTabText(QString::fromUtf8(c.caption))),
                  QString::fromUtf8(c.broken))
            << c.caption;
}

TEST(TabPanelTest, TabsShareTheWidthOfTheWidestCaptionLineAndAreThreeLinesHigh) {
    TestApp();
    QWidget host;
    host.resize(2000, 200);
    auto* panel = new CTabPanel(&host, QRect(0, 0, 2000, 100));
    const QFontMetrics fm(panel->font());
    const char* captions[] = {"Free space", "Sample tube and free space", "P", "Analysis"};
    int widest = 0;
    for (const char* caption : captions) {
        const QString broken = CTabPanel::BreakTabText(QString::fromUtf8(caption));
        for (const QString& line : broken.split(QLatin1Char('\n')))
            widest = std::max(widest, fm.horizontalAdvance(line));
        panel->AddPage(QString::fromUtf8(caption), false);
        EXPECT_EQ(panel->TabWidth(), widest) << caption;
        EXPECT_EQ(panel->TabHeight(), 3 * fm.height());
        for (int i = 0; i < panel->count(); ++i)
            EXPECT_EQ(panel->tabRect(i).size(), QSize(widest, 3 * fm.height()))
                << caption << " tab " << i;
    }
    // Two lines of text fit below the text offset.
    EXPECT_GE(panel->TextTop(), 0);
    EXPECT_LE(panel->TextTop() + 2 * fm.height(), panel->TabHeight());
    EXPECT_EQ(panel->tabText(1), QStringLiteral("Sample tube and\nfree\nspace"));
}

TEST(TabPanelTest, FittingRuleGrowsOrShrinksTheTabsUntilSpaceIsLeft) {
    struct Case {
        int client, count, width;
        int fitted, left;
    };
    const Case cases[] = {
        {300, 4, 100, 74, 1},                        // 300 - 4 x 74 = 4: 1 left per tab
        {300, 4, 50, 74, 1},                         // grows by 25, then one narrower
        {300, 4, 76, 74, 1},                         // within 2 of fitting: only shrinks
        {300, 4, 73, 73, 2},                         // within 2 with room left: kept
        {10, 3, 1, 1, 2},      {4, 4, 100, 100, 0},  // no more pixels than tabs: left alone
        {300, 0, 100, 100, 0},
    };
    for (const Case& c : cases) {
        int width = c.width;
        EXPECT_EQ(CTabPanel::FitWidth(c.client, c.count, width), c.left)
            << c.client << "/" << c.count << "/" << c.width;
        EXPECT_EQ(width, c.fitted) << c.client << "/" << c.count << "/" << c.width;
    }
}

TEST(TabPanelTest, FittedTabsFillTheStrip) {
    TestApp();
    QWidget host;
    host.resize(800, 200);
    CTabPanel panel(&host, QRect(0, 0, 300, 80));
    EXPECT_EQ(panel.FitTabWidths(), 0);  // no tabs
    for (const char* caption : {"Pressure", "Free space", "Analysis", "Degas"})
        panel.AddPage(QString::fromUtf8(caption), false);
    const int narrow = panel.TabWidth();
    const int left = panel.FitTabWidths();
    const int width = panel.contentsRect().width();
    EXPECT_GT(panel.TabWidth(), narrow);
    EXPECT_EQ(left, (width - 4 * panel.TabWidth()) / 4);
    EXPECT_GE(left, 1);
    EXPECT_LE(left, 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(panel.tabRect(i).width(), panel.TabWidth());
    EXPECT_LE(panel.tabRect(3).right(), width - 1);
    // A strip too narrow for its tabs shrinks them.
    panel.resize(120, 80);
    EXPECT_GE(panel.FitTabWidths(), 1);
    EXPECT_LT(4 * panel.TabWidth(), 120);
}

TEST(TabPanelTest, FlaggedTabIsRedEvenWhenSelectedAndTheSelectedTabIsShaded) {
    TestApp();
    QWidget host;
    host.resize(800, 200);
    CTabPanel panel(&host, QRect(0, 0, 600, 80));
    panel.AddPage(QStringLiteral("Pressure"), false);
    panel.AddPage(QStringLiteral("Free space"), true);
    panel.AddPage(QStringLiteral("Analysis"), false);
    panel.SetTabFlag(-1, true);  // ignored
    panel.SetTabFlag(7, true);   // ignored
    const QRgb face = panel.palette().color(QPalette::Button).rgb();
    const QRgb shadow = panel.palette().color(QPalette::Dark).rgb();
    const QRgb red = qRgb(255, 0, 0);
    ASSERT_NE(face, shadow);
    auto colourOf = [&panel](int index) {
        const QImage image = panel.grab().toImage();
        return image.pixel(panel.tabRect(index).topLeft() + QPoint(1, 1));
    };
    EXPECT_EQ(panel.currentIndex(), 0);
    EXPECT_EQ(colourOf(0), shadow);
    EXPECT_EQ(colourOf(1), red);
    EXPECT_EQ(colourOf(2), face);
    panel.setCurrentIndex(1);
    EXPECT_EQ(colourOf(1), red);
    EXPECT_EQ(colourOf(0), face);
    panel.SetTabFlag(1, false);
    EXPECT_FALSE(panel.TabFlag(1));
    EXPECT_EQ(colourOf(1), shadow);
    panel.SetTabFlag(2, true);
    EXPECT_EQ(colourOf(2), red);
}
