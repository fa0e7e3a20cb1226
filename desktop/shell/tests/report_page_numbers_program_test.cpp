// The pages of a report window as the analyst reads them: 6573's own application object and main
// window started as main() starts them, a sample's report of several report types opened with
// File > Reports of Samples, and each page's header read as drawn. Each page is headed with its
// own place in the window, also after pages are hidden, shown again or removed with the
// selector; the report itself keeps the text it was made with.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QListWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <vector>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/report/report_header.h"
#include "desktop/report/report_options.h"
#include "desktop/report/report_type.h"
#include "desktop/sample/sample.h"
#include "desktop/viewer/report_frame.h"
#include "desktop/viewer/report_item_win.h"
#include "desktop/viewer/report_print_dlg.h"
#include "desktop/viewer/report_type_win.h"
#include "desktop/viewer/tests/xls_readback.h"
#include "program_fixture.h"

namespace {

class ReportPageNumbersTest : public ProgramTest {
protected:
    // A nitrogen sample with a BET isotherm (monolayer 22.97 cm3/g STP, C = 100) whose report
    // has the summary, the isotherm and the BET pages.
    QString WriteSample() {
        return WriteNewSample(QStringLiteral("pages.SMP"), [](CGasAdsSample& sample) {
            return MakeBetReportSample(sample, false);
        });
    }
    // File > Reports of Samples from the menu, the sample chosen in its selector.
    CReportFrame* OpenReportFromMenu(const QString& path) {
        frame->selectFiles = [path](const QString&, const QString&, const QStringList&, bool) {
            return QStringList{path};
        };
        const size_t before = frame->ReportFrames().size();
        Menu(kCmdReports);
        EXPECT_EQ(frame->ReportFrames().size(), before + 1) << "the report window opens";
        if (frame->ReportFrames().size() != before + 1) return nullptr;
        auto* report = dynamic_cast<CReportFrame*>(frame->ReportFrames().back());
        if (report) {
            report->resize(1100, 900);
            Pump();
        }
        return report;
    }
    // The page numbers ("Page n") drawn in the header pane, the page chosen by clicking its tab.
    static QStringList NumbersDrawnOnPage(CReportFrame& report, int tab) {
        auto* tabs = report.View()->Tabs();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
        Pump();
        EXPECT_EQ(tabs->currentIndex(), tab);
        CRSysSplitterWnd* splitter = report.View()->Splitter();
        if (!splitter || !splitter->HeaderPane()) return {QStringLiteral("no header pane")};
        QStringList numbers;
        for (const QString& t : DrawnTableTexts(splitter->HeaderPane()))
            if (t.startsWith(QStringLiteral("Page"))) numbers << t;
        return numbers;
    }
    // What each page of the window shows, tab by tab; the expected "Page 1", "Page 2", ...
    static void ExpectPagesNumberedInOrder(CReportFrame& report, const char* when) {
        const int count = report.View()->Tabs()->count();
        for (int t = 0; t < count; ++t)
            EXPECT_EQ(NumbersDrawnOnPage(report, t).join(" | ").toStdString(),
                      QStringLiteral("Page %1").arg(t + 1).toStdString())
                << when << ": page " << t + 1 << " ("
                << report.View()->Tabs()->tabText(t).toStdString() << ")";
    }
    // Clicks a page's row in the selector, then one of its buttons.
    static void UseSelector(CReportFrame& report, int row, int button) {
        QListWidget* list = report.Selector()->List();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
        Pump();
        QTest::mouseClick(report.Selector()->Button(button), Qt::LeftButton);
        Pump();
    }
    // The number cell each section of the report holds.
    static QStringList StoredNumbers(CReportFrame& report) {
        QStringList stored;
        CReportModel* model = report.GetModel();
        for (size_t i = 0; model && i < model->GetSectionCount(); ++i)
            if (CReportHeaderData* h = model->GetSection(i)->GetHeader())
                stored << h->GetHeaderColumn(0xFF0003)->GetTexts().at(0).ToQString();
        return stored;
    }
};

TEST_F(ReportPageNumbersTest, EachPageOfTheReportWindowIsHeadedWithItsOwnNumber) {
    StartProgram();
    const QString path = WriteSample();
    ASSERT_FALSE(path.isEmpty());
    CReportFrame* report = OpenReportFromMenu(path);
    ASSERT_NE(report, nullptr);
    const int pages = report->View()->Tabs()->count();
    ASSERT_GE(pages, 3) << PageTitles(*report).join(" | ").toStdString();
    ASSERT_EQ(report->Selector()->List()->count(), pages);
    ExpectPagesNumberedInOrder(*report, "opened");
    EXPECT_EQ(StoredNumbers(*report), QStringList(pages, QStringLiteral("Page 1")))
        << "the report keeps the text it was made with";

    // The first page hidden: the others move up and are numbered from 1.
    const QString first = report->View()->Tabs()->tabText(0);
    UseSelector(*report, 0, kCtlSelectorHide);
    ASSERT_EQ(report->View()->Tabs()->count(), pages - 1);
    EXPECT_NE(report->View()->Tabs()->tabText(0), first);
    ExpectPagesNumberedInOrder(*report, "first page hidden");
    // Shown again, it is the first page again.
    UseSelector(*report, 0, kCtlSelectorShow);
    ASSERT_EQ(report->View()->Tabs()->count(), pages);
    ExpectPagesNumberedInOrder(*report, "shown again");
    // The second page removed from the report.
    report->Selector()->confirmRemove = [] { return true; };
    UseSelector(*report, 1, kCtlSelectorRemove);
    ASSERT_EQ(report->View()->Tabs()->count(), pages - 1);
    ExpectPagesNumberedInOrder(*report, "second page removed");

    // Printed, every page says "n of N" on paper; the window shows its own numbers afterwards
    // and the report still holds "Page 1" in every header.
    const QString pdf = home.File(QStringLiteral("pages.pdf"));
    SetReportPrinterFactory([pdf] {
        auto printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return printer;
    });
    report->View()->runPrintDialog = [](CRSPrintDlg& dlg) {
        dlg.SelectAll();
        dlg.accept();
        return true;
    };
    QTest::mouseClick(report->Selector()->Button(kCtlSelectorPrint), Qt::LeftButton);
    Pump();
    SetReportPrinterFactory(nullptr);
    EXPECT_TRUE(QFile::exists(pdf)) << "the pages were printed";
    ExpectPagesNumberedInOrder(*report, "after printing");
    EXPECT_EQ(StoredNumbers(*report), QStringList(pages - 1, QStringLiteral("Page 1")));

    // The text file heads each page with its place in the file, as the window does, and each
    // header once, whole; the report itself keeps its "Page 1".
    const QString txt = home.File(QStringLiteral("pages.TXT"));
    ASSERT_TRUE(report->View()->SaveToFile(CFileSpec(CStr::FromQString(txt))));
    QFile file(txt);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    QStringList numbers;
    const QRegularExpression page(QStringLiteral("Page \\d+"));
    for (auto it = page.globalMatch(text); it.hasNext();) numbers << it.next().captured();
    QStringList expected;
    for (int n = 1; n < pages; ++n) expected << QStringLiteral("Page %1").arg(n);
    EXPECT_EQ(numbers.join(" | ").toStdString(), expected.join(" | ").toStdString());
    EXPECT_EQ(StoredNumbers(*report), QStringList(pages - 1, QStringLiteral("Page 1")));
    // Every page's header: the lines from the page number's line to the page's title, the same
    // on every page but for the number, and none of its lines written twice.
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    std::vector<int> at;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].contains(page)) at.push_back(i);
    ASSERT_EQ(at.size(), static_cast<size_t>(pages - 1));
    for (size_t p = 0; p + 1 < at.size(); ++p) {
        const int next = at[p + 1];
        for (int i = at[p] + 1; i < next; ++i)
            EXPECT_FALSE(!lines[i].trimmed().isEmpty() && lines[i] == lines[i - 1])
                << "page " << p + 1 << " writes \"" << lines[i].toStdString() << "\" twice";
    }
    for (int i = at.back() + 1; i < lines.size(); ++i)
        EXPECT_FALSE(!lines[i].trimmed().isEmpty() && lines[i] == lines[i - 1])
            << "the last page writes \"" << lines[i].toStdString() << "\" twice";
}

// The report window's own Save As to a spreadsheet: each page is a block of the sheet, side by
// side, headed with its own place in the file as the text file heads it; the report keeps its
// "Page 1" in every header.
TEST_F(ReportPageNumbersTest, EachPageBlockOfTheSpreadsheetIsHeadedWithItsOwnNumber) {
    StartProgram();
    const QString path = WriteSample();
    ASSERT_FALSE(path.isEmpty());
    CReportFrame* report = OpenReportFromMenu(path);
    ASSERT_NE(report, nullptr);
    const int pages = static_cast<int>(report->GetModel()->GetSectionCount());
    ASSERT_GE(pages, 3) << PageTitles(*report).join(" | ").toStdString();
    const QString xls = home.File(QStringLiteral("pages.XLS"));
    report->View()->chooseFile = [xls](const QString&, const QStringList&) { return xls; };
    QTest::mouseClick(report->Selector()->Button(kCtlSelectorSaveAs), Qt::LeftButton);
    Pump();
    const SXlsReadBack back = ReadXlsBack(xls);
    ASSERT_TRUE(back.error.isEmpty()) << back.error.toStdString();
    // The page cells from left to right (the blocks stand side by side, each from row 0).
    std::map<std::pair<int, int>, QString> found;
    const QRegularExpression page(QStringLiteral("^Page \\d+$"));
    for (const auto& [cell, value] : back.cells)
        if (const auto* t = std::get_if<QString>(&value); t && page.match(*t).hasMatch())
            found[{cell.second, cell.first}] = *t;
    QStringList numbers, expected;
    for (const auto& [at, text] : found) numbers << text;
    for (int n = 1; n <= pages; ++n) expected << QStringLiteral("Page %1").arg(n);
    EXPECT_EQ(numbers.join(" | ").toStdString(), expected.join(" | ").toStdString());
    EXPECT_EQ(StoredNumbers(*report), QStringList(pages, QStringLiteral("Page 1")))
        << "the report keeps the text it was made with";
}

}  // namespace
