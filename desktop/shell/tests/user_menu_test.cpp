/*
 * Checks ParseUserMenu on texts held in memory, with a set of paths standing in for the disk. The
 * first test follows one text through to the entries it gives. The second runs a table of line
 * rules and flattens each entry to a short string, so that a failure shows the whole list at once.
 */
#include <gtest/gtest.h>

#include <set>

#include "desktop/shell/user_menu.h"

namespace {

// ParseUserMenu calls `exists` only while it runs, so the lambda may hold `present` by reference.
std::vector<SUserMenuEntry> Parse(const QByteArray& text, std::set<QString> present) {
    return ParseUserMenu(text, "/opt/6573",
                         [&](const QString& path) { return present.count(path) != 0; });
}

TEST(UserMenu, CommentsItemsSubMenusAndFolders) {
    const auto e = Parse(
        "# site documents\r\n"
        "Calibration Guide , docs\\cal.pdf\r\n"
        "Brochures\r\n"
        "Flyer A,flyer_a.pdf\r\n"
        "\r\n",
        {"/opt/6573/docs/cal.pdf", "/opt/6573/flyer_a.pdf"});
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].text, "Calibration Guide");
    EXPECT_EQ(e[0].path, "/opt/6573/docs/cal.pdf");
    EXPECT_EQ(e[0].command, 1400);
    EXPECT_EQ(e[0].subMenu, -1);
    // A sub-menu fills a place in the list but takes no command: Flyer A is the second item, hence
    // 1401, and its subMenu 1 is the index of Brochures among all entries.
    EXPECT_EQ(e[1].kind, SUserMenuEntry::kSubMenu);
    EXPECT_EQ(e[1].text, "Brochures");
    EXPECT_EQ(e[2].text, "Flyer A");
    EXPECT_EQ(e[2].command, 1401);
    EXPECT_EQ(e[2].subMenu, 1);
}

TEST(UserMenu, LineRules) {
    struct SCase {
        const char* name;
        QByteArray text;
        std::vector<QString> expect;  // "text|command|subMenu" or "[sub]"
    } cases[] = {
        {"missing file takes no command", "Gone,gone.pdf\nHere,here.pdf\n", {"Here|1400|-1"}},
        {"blank line ends the sub-menu",
         "Sub\nHere,here.pdf\n   \nMore,more.pdf\n",
         {"[Sub]", "Here|1400|0", "More|1401|-1"}},
        {"a blank before # is no comment", " #word\nHere,here.pdf\n", {"[#word]", "Here|1400|0"}},
        {"leading backslash: the program folder", "Lead,\\here.pdf\n", {"Lead|1400|-1"}},
        {"an over-long line ends the reading",
         "Here,here.pdf\n" + QByteArray(5000, 'x') + "\nMore,more.pdf\n",
         {"Here|1400|-1"}},
        {"a line of the limit is read", QByteArray(4084, ' ') + "H,here.pdf\n", {"H|1400|-1"}},
        {"one character more is not", QByteArray(4085, ' ') + "H,here.pdf\n", {}},
    };
    // gone.pdf is the one file not present. For the limit rows, "H,here.pdf" has 10 characters:
    // 4084 blanks make 4094, which is still read, and 4085 make 4095, which ends the reading.
    for (const auto& c : cases) {
        const auto e = Parse(c.text, {"/opt/6573/here.pdf", "/opt/6573/more.pdf"});
        std::vector<QString> got;
        for (const auto& x : e) {
            got.push_back(x.kind == SUserMenuEntry::kSubMenu
                              ? "[" + x.text + "]"
                              : QString("%1|%2|%3").arg(x.text).arg(x.command).arg(x.subMenu));
        }
        EXPECT_EQ(got, c.expect) << c.name;
    }
}

}  // namespace
