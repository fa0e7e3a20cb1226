#include "desktop/report/report_batch.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <sstream>

#include <pugixml.hpp>

#include "desktop/records/file_manager.h"
#include "desktop/report/report_gen.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_pdf.h"
#include "desktop/report/table_builder.h"
#include "desktop/sample/sample.h"

namespace {

// Samples are opened for reading only; a batch never changes them.
constexpr int32_t kAccessReadShared = 3;

bool SaveBytes(const QString& path, const QByteArray& bytes) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(bytes) != bytes.size()) return false;
    return f.commit();
}

}  // namespace

CReportBatchServices::EResult CReportBatchServices::OpenReportFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return kUnreadable;
    const QByteArray bytes = f.readAll();
    auto model = std::make_unique<CReportModel>();
    qvx::CByteReader in(reinterpret_cast<const uint8_t*>(bytes.constData()),
                        static_cast<size_t>(bytes.size()));
    if (model->ReadFile(in) != EReportFileStatus::kOk || model->GetSectionCount() == 0)
        return kUnreadable;
    return Deliver(std::move(model), kScreen, QString());
}

CReportBatchServices::EResult CReportBatchServices::GenerateSampleReports(
    const QString& sampleFile, int destination, const QString& outputFile) {
    CGasAdsSample sample(&m_manager, CFileSpec(CStr::FromQString(sampleFile)), kAccessReadShared);
    if (!sample.IsOpen() || !sample.IsComplete()) return kNotASample;
    const CReportOptionsBase* options = optionsOf ? optionsOf(sample) : nullptr;
    if (!options) return kNoOptions;
    auto model = std::make_unique<CReportModel>();
    model->SetTitle(sample.GetFileSpec().GetStem());
    { CGasAdsReportGen generator(&sample, options, model.get(), &m_manager); }
    return Deliver(std::move(model), destination, outputFile);
}

CReportBatchServices::EResult CReportBatchServices::ListFiles(const QString& title,
                                                              const QStringList& files,
                                                              int destination,
                                                              const QString& outputFile) {
    auto model = std::make_unique<CReportModel>();
    model->SetTitle(CStr::FromQString(title));
    CReportTypeData* page = model->AddReportType(CStr::FromQString(title));
    CTabularTableBuilder table(page, 1, CStr::FromQString(title), 75, 775, *model);
    table.AddColumn(0, CStr::CStrFromResource(2183));
    for (const QString& f : files) table.AddText(0, CStr::FromQString(f));
    return Deliver(std::move(model), destination, outputFile);
}

CReportBatchServices::EResult CReportBatchServices::Deliver(std::unique_ptr<CReportModel> model,
                                                            int destination,
                                                            const QString& outputFile) {
    if (destination != kFile) {
        if (!show) return kNoViewer;
        show(std::move(model));
        return kDone;
    }
    const QString ext = QFileInfo(outputFile).suffix().toLower();
    if (ext == "pdf") return WriteReportPdf(*model, outputFile) ? kDone : kWriteFailed;
    if (ext == "rep") {
        qvx::CByteWriter out;
        model->WriteFile(out);
        const std::vector<uint8_t> bytes = out.Take();
        return SaveBytes(outputFile, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<qsizetype>(bytes.size())))
                   ? kDone
                   : kWriteFailed;
    }
    if (ext == "xml") {
        pugi::xml_document doc;
        model->WriteXml(doc);
        std::ostringstream os;
        doc.save(os);
        return SaveBytes(outputFile, QByteArray::fromStdString(os.str())) ? kDone : kWriteFailed;
    }
    return kUnknownFormat;
}
