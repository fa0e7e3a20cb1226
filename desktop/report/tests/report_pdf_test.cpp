// The PDF destination: a real PDF file whose pages are the report's sections, a long table
// running on to a further page, a file that cannot be written reported as such, and the writer
// the viewer registers taking over.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "desktop/report/report_batch.h"
#include "desktop/report/report_pdf.h"
#include "desktop/report/table_builder.h"
#include "desktop/report/tests/report_test_support.h"

namespace {

// Pages of a PDF as Qt writes it: one "/Type /Page" object per page (the tree is "/Pages").
int PageCount(const QByteArray& pdf) {
    return static_cast<int>(
        pdf.count(QByteArray("/Type /Page\n")) + pdf.count(QByteArray("/Type /Page ")) +
        pdf.count(QByteArray("/Type /Page/")) + pdf.count(QByteArray("/Type /Page>")));
}

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(ReportPdf, EverySectionStartsAPageAndLongTablesRunOn) {
    ReportTestApp();
    QTemporaryDir dir;
    auto pagesOf = [&](int sections, int rowsOnLast) {
        CReportModel model;
        model.SetTitle(CStr(u"Sample"));
        for (int s = 0; s < sections; ++s) {
            CReportTypeData* page =
                model.AddReportType(CStr(u"Page ") + CStr::FromUtf8(std::to_string(s)));
            page->AddText()->SetText(CStr(u"first line"));
            const int rows = s + 1 == sections ? rowsOnLast : 3;
            CTabularTableBuilder table(page, 2, CStr(u"Table"), 75, 775, model);
            table.AddColumn(0, CStr(u"p/p0"));
            table.AddColumn(1, CStr(u"Quantity"));
            for (int r = 0; r < rows; ++r) {
                table.AddNumber(0, r * 0.001);
                table.AddNumber(1, r * 2.0);
            }
        }
        const QString path = dir.filePath("r.pdf");
        QString error;
        EXPECT_TRUE(WriteReportPdf(model, path, &error)) << error.toStdString();
        const QByteArray pdf = Read(path);
        EXPECT_TRUE(pdf.startsWith("%PDF-")) << "not a PDF";
        EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
        return PageCount(pdf);
    };
    EXPECT_EQ(pagesOf(1, 3), 1);
    EXPECT_EQ(pagesOf(3, 3), 3);
    // A table longer than a page runs on: more pages than sections, none of them lost.
    const int longRun = pagesOf(2, 400);
    EXPECT_GT(longRun, 2);
    EXPECT_LT(longRun, 2 + 400 / 10) << "rows are not one to a page";
}

TEST(ReportPdf, AFullModelWithAGraphWritesAndAnUnwritablePathFails) {
    ReportTestApp();
    QTemporaryDir dir;
    CReportModel model;
    BuildFullModel(model);
    EXPECT_TRUE(WriteReportPdf(model, dir.filePath("full.pdf")));
    EXPECT_TRUE(Read(dir.filePath("full.pdf")).startsWith("%PDF-"));
    QString error;
    EXPECT_FALSE(WriteReportPdf(model, dir.filePath("no/such/folder/r.pdf"), &error));
    EXPECT_FALSE(error.isEmpty());
}

// The viewer registers a writer of its own: every PDF of a model, the batch commands' file
// destinations too, goes through it while it is set, and the pages are drawn here again once it
// is cleared.
TEST(ReportPdf, ARegisteredWriterTakesEveryPdfUntilCleared) {
    ReportTestApp();
    QTemporaryDir dir;
    CReportModel model;
    BuildFullModel(model);
    std::vector<QString> asked;
    bool succeed = true;
    SetReportPdfWriter([&](CReportModel& m, const QString& path, QString* error) {
        EXPECT_EQ(&m, &model);
        asked.push_back(path);
        if (!succeed && error) *error = QStringLiteral("refused");
        return succeed;
    });
    EXPECT_TRUE(HasReportPdfWriter());
    EXPECT_TRUE(WriteReportPdf(model, dir.filePath("a.pdf")));
    EXPECT_EQ(CReportBatchServices::WriteModelFile(model, dir.filePath("b.PDF")),
              CReportBatchServices::kDone);
    succeed = false;
    QString error;
    EXPECT_FALSE(WriteReportPdf(model, dir.filePath("c.pdf"), &error));
    EXPECT_EQ(error, "refused");
    EXPECT_EQ(CReportBatchServices::WriteModelFile(model, dir.filePath("d.pdf")),
              CReportBatchServices::kWriteFailed);
    EXPECT_EQ(asked, (std::vector<QString>{dir.filePath("a.pdf"), dir.filePath("b.PDF"),
                                           dir.filePath("c.pdf"), dir.filePath("d.pdf")}));
    EXPECT_FALSE(QFile::exists(dir.filePath("a.pdf"))) << "nothing drawn here while it is set";

    SetReportPdfWriter(nullptr);
    EXPECT_FALSE(HasReportPdfWriter());
    EXPECT_EQ(CReportBatchServices::WriteModelFile(model, dir.filePath("e.pdf")),
              CReportBatchServices::kDone);
    EXPECT_TRUE(Read(dir.filePath("e.pdf")).startsWith("%PDF-"));
    EXPECT_EQ(asked.size(), 4u);
}
