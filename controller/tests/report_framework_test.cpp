// The page framework every printed report shares: where a page breaks, what each new page
// repeats, and that continuous text never breaks. A small report of numbered rows under a
// three-line column heading shows it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "controller/report.h"

namespace {

class CRowsReport : public CReport {
public:
    explicit CRowsReport(int rows) : m_iRows(rows) {}
    bool HasData() const override { return true; }
    std::string Title() const override { return "T"; }
    std::string SerialNumber() const override { return "S"; }

private:
    void PrintTitleBlock(std::ostream& out) override { Write(out, "TITLE\n"); }
    void PrintHeader(std::ostream& out) override { Write(out, "HEADER"); }
    void PrintBody(std::ostream& out) override {
        PrintDataTable(out);
        Write(out, "END\n");
    }
    std::string ColumnHeading() const override { return "H1\nH2\nH3"; }
    void PrintTabularData(std::ostream& out) override {
        for (int i = 0; i < m_iRows; ++i) {
            Write(out, "row " + std::to_string(i) + "\n");
            CheckForPageBreak(out, m_iRows - 1 - i);
        }
    }
    void SendSerialHeader(std::ostream&) override {}
    void SendSerialData(std::ostream&) override {}

    int m_iRows;
};

std::vector<std::vector<std::string>> Pages(const std::string& text) {
    std::vector<std::vector<std::string>> pages(1);
    std::string line;
    for (char c : text) {
        if (c == '\f') {
            if (!line.empty()) pages.back().push_back(line);
            line.clear();
            pages.emplace_back();
        } else if (c == '\n') {
            pages.back().push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) pages.back().push_back(line);
    return pages;
}

// The first page: four blank lines, the page number on line 5, the title block with its blank
// line, the header and two blank lines, the three heading lines; the first row on line 13. So
// row 43 ends on line 56: past it, a page breaks when more than three rows follow.
TEST(ReportFramework, APageBreaksPastLine56OnlyWhenMoreThanThreeItemsFollow) {
    const struct {
        int rows;
        size_t pages;
        int lastRowOnPage1;
    } cases[] = {{47, 1, 46}, {48, 2, 43}, {100, 3, 43}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        CRowsReport report(c.rows);
        std::ostringstream out;
        report.Print(out, false);
        std::vector<std::vector<std::string>> pages = Pages(out.str());
        // The form feed that ends the report leaves an empty last piece.
        ASSERT_EQ(pages.size(), c.pages + 1) << out.str();
        EXPECT_TRUE(pages.back().empty());
        for (size_t n = 0; n < c.pages; ++n) {
            SCOPED_TRACE("page " + std::to_string(n + 1));
            const std::vector<std::string>& p = pages[n];
            ASSERT_GT(p.size(), 13u);
            for (int i = 0; i < 4; ++i) EXPECT_EQ(p[static_cast<size_t>(i)], "");
            EXPECT_EQ(p[4], std::string(70, ' ') + "Page " + std::to_string(n + 1));
            EXPECT_EQ(p[5], "TITLE");
            EXPECT_EQ(p[6], "");
            EXPECT_EQ(p[7], "HEADER");
            // After a break the header is followed by three line ends, on the first page by two;
            // the column heading comes again under it.
            const size_t heading = n == 0 ? 9 : 10;
            EXPECT_EQ(p[heading], "H1");
            EXPECT_EQ(p[heading + 2], "H3");
            if (n == 0) {
                EXPECT_EQ(p[12], "row 0");
                EXPECT_EQ(p.back() == "END" ? p[p.size() - 2] : p.back(),
                          "row " + std::to_string(c.lastRowOnPage1));
            } else {
                // Every later page fills to line 56 the same way (its first row on line 14).
                EXPECT_EQ(p[13], "row " + std::to_string(c.lastRowOnPage1 + 1 + 43 * (n - 1)));
            }
        }
        EXPECT_EQ(pages[c.pages - 1].back(), "END");
    }
}

TEST(ReportFramework, ContinuousTextNeverBreaksNorNumbersItsPages) {
    CRowsReport report(200);
    std::ostringstream out;
    report.Print(out, true);
    const std::string text = out.str();
    EXPECT_EQ(text.find('\f'), std::string::npos);
    EXPECT_EQ(text.find("Page"), std::string::npos);
    // No margin: the title block opens the text, and the heading stands once.
    EXPECT_EQ(text.rfind("TITLE\n\nHEADER\n\nH1\nH2\nH3\nrow 0\n", 0), 0u) << text.substr(0, 80);
    EXPECT_EQ(text.find("H1", 20), std::string::npos);
    EXPECT_NE(text.find("row 199\nEND\n"), std::string::npos);
    // Asked again, the same object writes the same text.
    std::ostringstream again;
    report.Print(again, true);
    EXPECT_EQ(again.str(), text);
}

}  // namespace
