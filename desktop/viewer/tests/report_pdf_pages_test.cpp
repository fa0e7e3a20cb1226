// A batch PDF of a report model comes out as the viewer prints the report: the same pages, the
// same pagination across sections, the same page numbers in every header; a file that cannot be
// written is logged and fails the batch.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/report/report_batch.h"
#include "desktop/report/report_pdf.h"
#include "desktop/viewer/report_frame.h"
#include "desktop/viewer/tests/viewer_test_support.h"

namespace {

class CPdfPagesMessages : public CMessageSink {
public:
    int32_t ShowMessage(const CStr& text, int32_t kind, void*, bool) override {
        shown.push_back({text, kind});
        return 0;
    }
    void AddLine(const CStr& line) override { lines.push_back(line.ToQString()); }
    std::vector<std::pair<CStr, int32_t>> shown;
    QStringList lines;
};

QByteArray PdfPagesBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int PdfPageCount(const QByteArray& pdf) {
    return static_cast<int>(pdf.count("/Type /Page\n"));
}

// The streams of a PDF in order (page drawings, fonts), without the metadata, which holds the
// date and the document's id.
QList<QByteArray> PdfPageStreams(const QByteArray& pdf) {
    QList<QByteArray> streams;
    qsizetype at = 0;
    while ((at = pdf.indexOf("stream\n", at)) >= 0) {
        const qsizetype end = pdf.indexOf("endstream", at);
        if (end < 0) break;
        const QByteArray stream = pdf.mid(at, end - at);
        if ((at == 0 || pdf[at - 1] != 'd') && !stream.contains("<?xpacket"))
            streams.push_back(stream);
        at = end + 9;
    }
    return streams;
}

CDataSetColumn* PdfPagesColumn(CReportModel& model, int rows, double step) {
    CDataSetColumn* c = model.NewColumn();
    std::vector<double> v;
    for (int r = 0; r < rows; ++r) v.push_back(0.01 + r * step);
    c->SetNumbers(v);
    return c;
}

// A section with a header, a table of `rows` rows below it and an isotherm graph below that.
void AddPdfPagesSection(CReportModel& model, const char16_t* name, int rows) {
    CReportTypeData* s = model.AddReportType(CStr(name));
    CReportHeaderData* h = s->AddHeader();
    h->SetTitle(CStr(name));
    h->m_showLogo = false;
    CDataSetColumn* x = PdfPagesColumn(model, rows, 0.9 / rows);
    CDataSetColumn* y = PdfPagesColumn(model, rows, 2.5);
    CReportTableData* t = s->AddTable();
    t->SetTitle(CStr(u"Isotherm Tabular Report"));
    t->InsertColumn(0, CStr(u"Relative Pressure"), x);
    t->InsertColumn(1, CStr(u"Quantity Adsorbed"), y);
    t->SetRect({75, 130, 774, 300}, false);
    t->PlaceBelow(h, 6);
    CReportGraphData* g = s->AddGraph();
    g->SetTitle(CStr(u"Isotherm Linear Plot"));
    g->AddAxis(0, 1, CStr(u"Relative Pressure"));
    g->AddAxis(2, 2, CStr(u"Quantity Adsorbed"));
    g->AddCurve(CStr(u"Adsorption"), x, 1, y, 2)->SetMarker(3);
    g->SetRect({75, 310, 774, 700}, false);
    g->PlaceBelow(t, 6);
}

class ViewerPdfPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ViewerTestApp();
        ASSERT_TRUE(dir.isValid());
        saved = GetProgramFilePath();
        SetProgramFilePath(CStr::FromQString(dir.filePath("6573")));
        SetMessageSink(messages);
        CLogMessage::OpenLog();
        messages->shown.clear();
        messages->lines.clear();
        // The program's own text, which the viewer's texts do not repeat.
        StringTable::Set(2647, CStr(u"The file \"%s\" cannot be written."));
        model->SetTitle(CStr(u"Sample S1"));
        AddPdfPagesSection(*model, u"Isotherm", 160);
        AddPdfPagesSection(*model, u"BET", 5);
    }
    void TearDown() override {
        SetReportPdfWriter(nullptr);
        CLogger::Instance().Shutdown();
        SetMessageSink(nullptr);
        SetProgramFilePath(saved);
    }
    // The PDF the viewer writes with Save As.
    QByteArray SavedByTheViewer() {
        CReportFrame frame;
        EXPECT_TRUE(frame.OpenReport(nullptr, model, true));
        const QString path = dir.filePath("viewer.pdf");
        EXPECT_TRUE(frame.View()->SaveToFile(CFileSpec(CStr::FromQString(path))));
        return PdfPagesBytes(path);
    }

    QTemporaryDir dir;
    CStr saved;
    std::shared_ptr<CPdfPagesMessages> messages = std::make_shared<CPdfPagesMessages>();
    std::shared_ptr<CReportModel> model = std::make_shared<CReportModel>();
};

}  // namespace

TEST_F(ViewerPdfPagesTest, ABatchPdfHasTheViewersPagesDrawnAlike) {
    const QByteArray viewer = SavedByTheViewer();
    const int pages = PdfPageCount(viewer);
    EXPECT_GT(pages, 2) << "the long table runs on past its section's first page";

    UseViewerPagesForReportPdf();
    const QString path = dir.filePath("batch.pdf");
    ASSERT_EQ(CReportBatchServices::WriteModelFile(*model, path), CReportBatchServices::kDone);
    const QByteArray batch = PdfPagesBytes(path);
    EXPECT_TRUE(batch.startsWith("%PDF-"));
    EXPECT_EQ(PdfPageCount(batch), pages);
    // Page for page the same drawing, "Page n of N" in each header included.
    const QList<QByteArray> drawn = PdfPageStreams(batch);
    EXPECT_GE(drawn.size(), pages);
    EXPECT_EQ(drawn, PdfPageStreams(viewer));
    EXPECT_TRUE(messages->lines.join('\n').contains(path)) << "the log names the file written";

    // The report library's own pages differ: one more reason the batch goes through the viewer.
    SetReportPdfWriter(nullptr);
    const QString own = dir.filePath("own.pdf");
    ASSERT_EQ(CReportBatchServices::WriteModelFile(*model, own), CReportBatchServices::kDone);
    EXPECT_NE(PdfPageStreams(PdfPagesBytes(own)), drawn);
}

TEST_F(ViewerPdfPagesTest, AFileThatCannotBeWrittenIsLoggedAndFailsTheBatch) {
    UseViewerPagesForReportPdf();
    const QString path = dir.filePath("no/such/folder/r.pdf");
    QString error;
    EXPECT_FALSE(WriteReportPdf(*model, path, &error));
    EXPECT_TRUE(error.contains("no/such/folder/r.pdf")) << error.toStdString();
    EXPECT_EQ(CReportBatchServices::WriteModelFile(*model, path),
              CReportBatchServices::kWriteFailed);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(messages->lines.join('\n').contains(error)) << "the failure is logged";
    EXPECT_TRUE(messages->shown.empty()) << "and shown in no box";
}

TEST_F(ViewerPdfPagesTest, AModelWithoutSectionsWritesNothingAndIsNoFailure) {
    UseViewerPagesForReportPdf();
    CReportModel empty;
    const QString path = dir.filePath("empty.pdf");
    QString error;
    EXPECT_TRUE(WriteReportPdf(empty, path, &error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(messages->shown.empty());
}
