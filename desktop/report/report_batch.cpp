/*
 * Turns report files, sample files and file lists into report models and hands them to a screen,
 * printer or file destination. A model is built first and then passes through Deliver, which gives
 * it to a registered callback or has it written in the format its extension names. The export path
 * fills one page per sample from the sample's parts: the local helpers append tables one after
 * another, sharing a pointer to the last item so that the next table knows where to follow.
 * Callbacks such as show, print and optionsOf have to be set before the calls that depend on them;
 * an unset one gives an error result or a default path.
 */
#include "desktop/report/report_batch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>

#include <pugixml.hpp>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/gas/gas_report.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/export_options.h"
#include "desktop/report/header_content.h"
#include "desktop/report/report_gen.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_pdf.h"
#include "desktop/report/table_builder.h"
#include "desktop/sample/collected_report.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_tube.h"

namespace {

// Samples are opened for reading only; a batch never changes them.
constexpr int32_t kAccessReadShared = 3;

// QSaveFile writes to a temporary file and puts it in place of the target only on commit.
// Returning early on a failed or short write therefore leaves a file already at the path as it
// was.
bool SaveBytes(const QString& path, const QByteArray& bytes) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(bytes) != bytes.size()) return false;
    return f.commit();
}

// The title of the sample tube's table.
constexpr unsigned kMsgSampleTube = 6961;
// The title of a sample's report model, before the sample's path; the second when the report is
// made from unsaved data.
constexpr unsigned kMsgSampleReportTitle = 2656;
constexpr unsigned kMsgUnsavedSampleReportTitle = 2657;

void AddRowsTable(CReportTypeData& page, CReportModel& model, CReportDataItemBase*& last,
                  bool headings, const CStr& title,
                  const std::vector<std::pair<CStr, CStr>>& rows) {
    // Without rows no table is made and the last pointer stays put, so the next table follows the
    // same item this one would have followed.
    if (rows.empty()) return;
    COptionTableBuilder table =
        COptionTableBuilder::ConstructAfterFlagged(headings, &page, last, title, 75, 775, model);
    for (const auto& r : rows) table.AddRow(r.first, r.second);
}

// One table of the conditions' report: label/value rows, or titled columns when it has them.
void AddConditionsTable(CReportTypeData& page, CReportModel& model, CReportDataItemBase*& last,
                        const CGasAdsAnalysisCond::SSectionTable& t) {
    // The presence of column titles decides the shape: with none, the rows member is used and the
    // grid is ignored; otherwise the grid is used and the rows are ignored.
    if (t.columns.empty()) {
        AddRowsTable(page, model, last, t.shown, t.title, t.rows);
        return;
    }
    const auto columns = static_cast<uint16_t>(t.columns.size());
    CTabularTableBuilder table = CTabularTableBuilder::ConstructAfterFlagged(
        t.shown, &page, last, columns, t.title, 75, 775, model);
    // The columns are declared before their cells are added. A grid row shorter than the titles
    // adds nothing to its missing columns, and cells beyond the last title are dropped.
    for (uint16_t c = 0; c < columns; ++c) table.AddColumn(c, t.columns[c]);
    for (const auto& row : t.grid)
        for (uint16_t c = 0; c < columns && c < row.size(); ++c) table.AddText(c, row[c]);
}

// The conditions' sections after their header rows, in the order the conditions give. The
// pressure table's rows are not part of an export page.
void AddConditionsSections(CReportTypeData& page, CReportModel& model, CReportDataItemBase*& last,
                           bool headings, const CGasAdsAnalysisCond& conditions) {
    using C = CGasAdsAnalysisCond;
    // Adds a list of tables in its own order; the captured last pointer carries the position from
    // one table to the next and on into the following section.
    auto tables = [&](const std::vector<C::SSectionTable>& list) {
        for (const C::SSectionTable& t : list) AddConditionsTable(page, model, last, t);
    };
    for (const C::EReportSection section : conditions.ReportSections(false)) {
        switch (section) {
            case C::kSectionPreparation:
                tables(conditions.PreparationTables(headings));
                break;
            case C::kSectionFreeSpace:
                AddConditionsTable(page, model, last, conditions.FreeSpaceTable(headings));
                break;
            case C::kSectionPoAndT: {
                qvx::TGasReportPageOver<COptionTableBuilder, CTabularTableBuilder, CReportTypeData,
                                        CReportModel, CReportDataItemBase>
                    gasPage(&page, model);
                // The options table takes its position as a void pointer by reference, which the
                // typed pointer cannot bind to. A local copy goes in and is written back
                // afterwards, so the next section follows whatever the call left there.
                void* after = last;
                conditions.PoAndT.AddOptionsTable(gasPage, after, headings);
                last = static_cast<CReportDataItemBase*>(after);
                break;
            }
            case C::kSectionDosing:
                tables(conditions.DosingTables(headings));
                break;
            case C::kSectionPressureOptions:
                AddConditionsTable(page, model, last, conditions.PressureOptionsTable(headings));
                break;
            case C::kSectionEquilibration:
                tables(conditions.EquilibrationTables(headings));
                break;
            case C::kSectionBackfill:
                AddConditionsTable(page, model, last, conditions.BackfillTable(headings));
                break;
            case C::kSectionPressureTable:
                break;
        }
    }
}

// The decimals of column `c` when each of its cells is its number written with one fixed count
// of decimals (as "%.*f" writes it); nothing otherwise.
std::optional<int> FixedDecimalsOfColumn(const SCollectedReportTable& t, uint16_t c) {
    // The numbers can stand in for the texts only if there is a row of values for every row of
    // cells. An empty grid gives nothing as well, as there is no cell to take the decimals from.
    if (t.grid.empty() || t.values.size() != t.grid.size()) return std::nullopt;
    std::optional<int> decimals;
    for (size_t r = 0; r < t.grid.size(); ++r) {
        if (c >= t.grid[r].size() || c >= t.values[r].size()) return std::nullopt;
        const double value = t.values[r][c];
        // An infinity or NaN anywhere keeps the whole column as text.
        if (!std::isfinite(value)) return std::nullopt;
        const std::string text = t.grid[r][c].ToQString().trimmed().toStdString();
        // The decimals are the characters after the point: "12.345" has 6 characters with the
        // point at index 2, so 6 - 2 - 1 = 3. A text without a point counts as 0.
        const size_t point = text.find('.');
        const int places =
            point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
        // One count must fit the whole column: "1.50" and "2.25" agree on 2, while "1.5" followed
        // by "2.25" gives nothing.
        if (decimals && *decimals != places) return std::nullopt;
        decimals = places;
        char written[64];
        // Formatting the number again and comparing proves that the text is nothing but that
        // number. A cell "1e-5" has no point, so 0.00001 is written as "0", which differs, and the
        // column stays text. A number too long for the buffer is cut by snprintf and so fails to
        // match a longer text.
        std::snprintf(written, sizeof written, "%.*f", places, value);
        if (text != written) return std::nullopt;
    }
    return decimals;
}

// One section of the collected data: label/value rows, or titled columns when it has them.
void AddCollectedTable(CReportTypeData& page, CReportModel& model, CReportDataItemBase*& last,
                       const SCollectedReportTable& t) {
    // As with the conditions' tables, a table without column titles is a plain list of labels and
    // values.
    if (t.columns.empty()) {
        AddRowsTable(page, model, last, t.shown, t.title, t.rows);
        return;
    }
    const auto columns = static_cast<uint16_t>(t.columns.size());
    CTabularTableBuilder table = CTabularTableBuilder::ConstructAfterFlagged(
        t.shown, &page, last, columns, t.title, 75, 775, model);
    for (uint16_t c = 0; c < columns; ++c) {
        STableColumnInfo* info = table.AddColumn(c, t.columns[c]);
        // A column whose every cell is a number shown with fixed decimals holds the numbers
        // themselves, drawn with those decimals: the page reads as before and a sheet made of
        // it keeps every digit. Any other column keeps its texts.
        const auto decimals = info ? FixedDecimalsOfColumn(t, c) : std::nullopt;
        // The check has already shown that each row has a number at this column, so the values are
        // indexed here without a bounds test. The text branch has no such guarantee and tests each
        // row. A column for which AddColumn returned null also goes there, since there is no info
        // to hold a format.
        if (decimals) {
            info->m_numberFormat = STableColumnInfo::kFixed;
            info->m_formatWidth = 0;
            info->m_digits = *decimals;
            for (const auto& numbers : t.values) table.AddNumber(c, numbers[c]);
        } else {
            for (const auto& row : t.grid)
                if (c < row.size()) table.AddText(c, row[c]);
        }
    }
}

// A nonzero id takes its text from the resources and the given text is ignored; id 0 falls back on
// the text, which is empty for the callers that pass {}.
CStr LabelText(unsigned id, const CStr& text) {
    return id ? CStr::CStrFromResource(id) : text;
}

}  // namespace

// Reads the whole file into memory before parsing it, and accepts the model only if it parses and
// has at least one section. The result goes to the screen in every case, so no output name is
// needed.
CReportBatchServices::EResult CReportBatchServices::OpenReportFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return kUnreadable;
    const QByteArray bytes = f.readAll();
    auto model = std::make_unique<CReportModel>();
    // The reader works on the array's own memory, so the bytes have to stay alive and unchanged
    // until ReadFile has returned.
    qvx::CByteReader in(reinterpret_cast<const uint8_t*>(bytes.constData()),
                        static_cast<size_t>(bytes.size()));
    if (model->ReadFile(in) != EReportFileStatus::kOk || model->GetSectionCount() == 0)
        return kUnreadable;
    return Deliver(std::move(model), kScreen, QString());
}

// The checks run from the file inwards, and the first to fail decides the result: the sample must
// open and be complete, then options must be found, then a report must be selected if the caller
// insists on one. No model is created until they have passed. The sample stays open until the
// function returns, so it outlasts both the generator and the delivery.
CReportBatchServices::EResult CReportBatchServices::GenerateSampleReports(
    const QString& sampleFile, int destination, const QString& outputFile) {
    CGasAdsSample sample(&m_manager, CFileSpec(CStr::FromQString(sampleFile)), kAccessReadShared);
    if (!sample.IsOpen() || !sample.IsComplete()) return kNotASample;
    // An unset callback and one that returns null are treated alike: both end as kNoOptions.
    const CReportOptionsBase* options = optionsOf ? optionsOf(sample) : nullptr;
    if (!options) return kNoOptions;
    if (refuseWithoutReports && options->GetSelectedCount() < 1) return kNoReports;
    auto model = std::make_unique<CReportModel>();
    // The report window is titled with the sample's path, shortened for the title bar.
    const bool unsaved = madeFromUnsavedData && madeFromUnsavedData(sampleFile);
    model->SetTitle(
        CStr::CStrFromResource(unsaved ? kMsgUnsavedSampleReportTitle : kMsgSampleReportTitle) +
        sample.GetFileSpec().GetCompactPath(54));
    if (unsaved) model->SetSaveNote(true);
    { CGasAdsReportGen generator(&sample, options, model.get(), &m_manager); }
    // The generator holds a bare pointer to the model and lives in a block of its own, so it is
    // gone before ownership of the model moves on.
    return Deliver(std::move(model), destination, outputFile);
}

// The title serves three times: for the model, for its single page and for the table. The table
// has one column and gets one cell per file, in the order given; an empty list still delivers a
// page with the column heading.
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

// Takes ownership of the model, so it is destroyed here if no callback receives it. A registered
// writeFile takes precedence over the extension: the target's format is then up to the callback,
// and kUnknownFormat cannot arise.
CReportBatchServices::EResult CReportBatchServices::Deliver(std::unique_ptr<CReportModel> model,
                                                            int destination,
                                                            const QString& outputFile) {
    // Any value other than kFile or kPrinter is treated as the screen.
    if (destination != kFile) {
        // A report sent to the printer is printed, never shown in its place.
        auto& output = destination == kPrinter ? print : show;
        if (!output) return kNoViewer;
        output(std::move(model));
        return kDone;
    }
    if (writeFile) return writeFile(std::move(model), outputFile) ? kDone : kWriteFailed;
    return WriteModelFile(*model, outputFile);
}

// The part after the last dot chooses the format regardless of case, so "Run.PDF" is written as
// pdf. An unknown or absent extension is refused before anything is written. The model is only
// borrowed, which lets the export pass a page it shares with others.
CReportBatchServices::EResult CReportBatchServices::WriteModelFile(CReportModel& model,
                                                                   const QString& outputFile) {
    const QString ext = QFileInfo(outputFile).suffix().toLower();
    if (ext == "pdf") return WriteReportPdf(model, outputFile) ? kDone : kWriteFailed;
    if (ext == "rep") {
        qvx::CByteWriter out;
        model.WriteFile(out);
        const std::vector<uint8_t> bytes = out.Take();
        return SaveBytes(outputFile, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<qsizetype>(bytes.size())))
                   ? kDone
                   : kWriteFailed;
    }
    if (ext == "xml") {
        pugi::xml_document doc;
        model.WriteXml(doc);
        // The XML is produced in memory first so that it goes through the same all-or-nothing save
        // as the binary form.
        std::ostringstream os;
        doc.save(os);
        return SaveBytes(outputFile, QByteArray::fromStdString(os.str())) ? kDone : kWriteFailed;
    }
    return kUnknownFormat;
}

// Appends to the page in a fixed order: sample information, tube, degas conditions, analysis
// conditions, then the Po table and the collected data. The false result comes before the page is
// touched; true means only that the sample opened, even if the switches or missing parts left
// nothing to add.
bool CReportBatchServices::AddSampleFileSections(const CFileSpec& file, CReportModel& model,
                                                 CReportTypeData& page,
                                                 const CExportOptions& options) {
    CGasAdsSample sample(&m_manager, file, kAccessReadShared);
    if (!sample.IsOpen() || !sample.IsComplete()) return false;
    const bool headings = options.headings != 0;
    // Null marks the start of the page, as no table has been added yet. The same variable is
    // handed by reference to every table below, so the order of these blocks is the order on the
    // page.
    CReportDataItemBase* last = nullptr;
    if (options.parameters) {
        // The cast gives null for a missing part as well as for one of another type, and the
        // section is then left out without failing the export. The parts below are handled the
        // same way.
        if (auto* info = dynamic_cast<const CSampleInformationBase*>(
                sample.GetPart(kSubsetSampleInformation))) {
            std::vector<std::pair<CStr, CStr>> rows;
            // Without a root file the two family attributes are passed as empty texts and the
            // information is still described.
            CSubsetFile* f = sample.GetRootFile();
            const CStr family = f ? f->GetAttribute(kAttrFamily) : CStr();
            const CStr origin = f ? f->GetAttribute(kAttrOriginFamily) : CStr();
            for (const auto& r : info->DescribeAsTable(family, origin))
                rows.emplace_back(LabelText(r.labelId, r.label), r.value);
            AddRowsTable(page, model, last, headings, CStr(), rows);
        }
        if (auto* tube = dynamic_cast<const CSampleTube*>(sample.GetPart(kSubsetSampleTube))) {
            std::vector<std::pair<CStr, CStr>> rows;
            for (const auto& r : tube->ReportRows())
                rows.emplace_back(LabelText(r.labelId, {}), r.value);
            AddRowsTable(page, model, last, headings, CStr::CStrFromResource(kMsgSampleTube), rows);
        }
        if (auto* degas = dynamic_cast<const CDegasCond*>(sample.GetPart(kSubsetDegasConditions))) {
            for (const CDegasCond::SReportTable& t : degas->DescribeAsTable(headings)) {
                const CStr title = LabelText(t.titleId, {});
                // A tabular table spreads each row over its titled columns. The other kind uses
                // the first cell as the label and the second as the value: a missing cell becomes
                // an empty text and cells after the second are not used.
                if (t.tabular) {
                    const auto columns = static_cast<uint16_t>(t.columns.size());
                    CTabularTableBuilder table = CTabularTableBuilder::ConstructAfterFlagged(
                        t.shown, &page, last, columns, title, 75, 775, model);
                    for (uint16_t c = 0; c < columns; ++c) table.AddColumn(c, t.columns[c]);
                    for (const auto& row : t.rows)
                        for (uint16_t c = 0; c < columns && c < row.size(); ++c)
                            table.AddText(c, row[c]);
                } else {
                    std::vector<std::pair<CStr, CStr>> rows;
                    for (const auto& row : t.rows)
                        rows.emplace_back(row.empty() ? CStr() : row[0],
                                          row.size() > 1 ? row[1] : CStr());
                    AddRowsTable(page, model, last, t.shown, title, rows);
                }
            }
        }
        if (auto* conditions = dynamic_cast<const CGasAdsAnalysisCond*>(
                sample.GetPart(kSubsetAnalysisConditions))) {
            std::vector<std::pair<CStr, CStr>> rows;
            for (const auto& r : conditions->ReportHeaderRows(headings))
                rows.emplace_back(LabelText(r.labelId, {}), r.value);
            // The header rows have to be added before the sections, which continue from the last
            // item they leave behind.
            AddRowsTable(page, model, last, headings, CStr(), rows);
            AddConditionsSections(page, model, last, headings, *conditions);
        }
    }
    const uint16_t state = sample.GetSampleState();
    // Only these three states count as holding data; in any other state both data switches are
    // without effect, while the parameter parts above are still exported.
    const bool hasData =
        state == kStateComplete || state == kStateRunning || state == kStateEntered;
    CGasAdsCollectedData* cd = sample.GetCollectedData();
    if ((options.dataTablesA || options.dataTablesB) && hasData && cd) {
        // The Po values of the option in effect, with their times.
        std::vector<double> values;
        std::vector<uint32_t> timesMs;
        const size_t count = cd->GetPoAndT().GetPoPoints(values, timesMs);
        if (count > 0) {
            PoTable po;
            // The index is held below the reported count and both array sizes, so a shorter array
            // ends the loop early. Times are stored in whole minutes with the rest cut off: 90000
            // ms / 60000 gives 1.
            for (size_t i = 0; i < count && i < values.size() && i < timesMs.size(); ++i)
                po.SetAt(static_cast<uint16_t>(i), values[i],
                         static_cast<uint16_t>(timesMs[i] / 60000u));
            AddPoReportTable(po, &page, model, last, headings);
        }
        // The collected data's own sections: with the second switch its header, Po and
        // temperature and free space (with the reference points and the blank tube of the quasi
        // kind); the isotherm with the first.
        SCollectedReportOptions collected;
        // Either switch brings the Po table above, but here they part: with only dataTablesA on,
        // the header and parts are off and the isotherm is on; with only dataTablesB it is the
        // reverse.
        collected.shown = headings;
        collected.header = options.dataTablesB != 0;
        collected.parts = options.dataTablesB != 0;
        collected.isotherm = options.dataTablesA != 0;
        for (const SCollectedReportTable& t : CollectedReportTables(*cd, collected))
            AddCollectedTable(page, model, last, t);
    }
    return true;
}

// Supplies ExportFiles with two callbacks, one that fills a page from a sample and one that sends
// a finished page out, and collects the outcome. Both callbacks and the services object are local,
// and the send callback captures locals by reference, so they must not be called after this method
// returns.
CReportBatchServices::EResult CReportBatchServices::ExportSamples(const QStringList& files,
                                                                  const CExportOptions& options,
                                                                  int destination,
                                                                  const QString& outputFile,
                                                                  QStringList* skipped) {
    std::vector<CFileSpec> specs;
    for (const QString& f : files) specs.emplace_back(CStr::FromQString(f));
    SExportServices services;
    services.addFileSections = [this](const CFileSpec& file, CReportModel& model,
                                      CReportTypeData& page, const CExportOptions& o) {
        return AddSampleFileSections(file, model, page, o);
    };
    // The send callback returns nothing, so failures are noted here. A later success does not
    // clear an earlier failure, and of several failures the last one is returned.
    EResult result = kDone;
    services.send = [&](const std::shared_ptr<CReportModel>& model, const CReportDest&,
                        const CFileSpec& file) {
        QString target;
        if (destination == kFile) {
            // Only the folder and the extension of the output name are used: "out/all.pdf" with a
            // sample whose stem is "S1" gives "out/S1.pdf". For the screen and the printer the
            // target stays empty.
            const QFileInfo out(outputFile);
            target =
                out.dir().filePath(file.GetStem().ToQString() + QStringLiteral(".") + out.suffix());
        }
        // Without a writer of its own, a file is written in the formats known by extension;
        // with one (the viewer's exports), the copy below goes to it.
        if (destination == kFile && !writeFile) {
            const EResult r = WriteModelFile(*model, target);
            if (r != kDone) result = r;
            return;
        }
        // The viewer takes a model of its own: a copy of the shared page.
        auto own = std::make_unique<CReportModel>();
        // Deliver wants sole ownership, which a shared pointer cannot give up, so the copy is made
        // by writing the page in the report file form and reading it back. The byte vector has to
        // outlive the reader that points into it.
        qvx::CByteWriter bytes;
        model->WriteFile(bytes);
        const std::vector<uint8_t> data = bytes.Take();
        qvx::CByteReader in(data.data(), data.size());
        if (own->ReadFile(in) != EReportFileStatus::kOk) {
            result = kWriteFailed;
            return;
        }
        const EResult r = Deliver(std::move(own), destination, target);
        if (r != kDone) result = r;
    };
    std::vector<CFileSpec> left;
    // The destination passed here is a default one, because the send callback ignores that
    // argument and goes by the destination captured from this call.
    ExportFiles(specs, CReportDest(), options, services, &left);
    if (skipped) {
        // The caller's list is replaced, not extended, so it ends up empty when no file was left
        // out. A null pointer means that the caller does not want the list.
        skipped->clear();
        for (const CFileSpec& f : left) skipped->push_back(f.GetFullPath().ToQString());
    }
    return result;
}
