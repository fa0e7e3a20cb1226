// The report side of the main frame's batch commands: opening report files, generating the
// selected reports of sample files and the list-files report, each delivered to a destination
// (the screen through the viewer, or a file whose extension names its format).
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class CExportOptions;
class CFileManager;
class CFileSpec;
class CReportTypeData;
class CGasAdsSample;
class CReportModel;
class CReportOptionsBase;

class CReportBatchServices {
public:
    enum EDestination { kScreen = 0, kPrinter = 1, kFile = 2 };
    enum EResult {
        kDone = 0,
        kUnreadable,    // not a report file, damaged, or without a section
        kNotASample,    // the file does not open as a complete sample
        kNoOptions,     // nobody said which reports the sample selects
        kNoReports,     // the sample selects no report
        kNoViewer,      // the screen or the printer was asked for and none is registered
        kWriteFailed,   // the destination file could not be written
        kUnknownFormat  // the destination file's extension names no report format
    };

    explicit CReportBatchServices(CFileManager& manager) : m_manager(manager) {}

    // Reads a ".REP" file and hands it to the viewer.
    EResult OpenReportFile(const QString& path);
    // Opens the sample (shared, read only), generates its selected reports and delivers them.
    EResult GenerateSampleReports(const QString& sampleFile, int destination,
                                  const QString& outputFile);
    // A report of one table listing the files under a title.
    EResult ListFiles(const QString& title, const QStringList& files, int destination,
                      const QString& outputFile);
    // The export command over sample files: one report page per sample that opens, with the
    // parts the switches ask for, each delivered to the destination; with a file destination
    // the page goes beside the destination file, named after the sample with the destination's
    // extension. Files that do not open as samples are listed in `skipped`.
    EResult ExportSamples(const QStringList& files, const CExportOptions& options, int destination,
                          const QString& outputFile, QStringList* skipped);
    // The sections of one sample file on an export page: its parameter parts with `parameters`
    // (headings shown with `headings`), its Po and dosing tables with either data switch when
    // the sample holds data (states 1, 2 and 4). False when the file does not open as a sample.
    bool AddSampleFileSections(const CFileSpec& file, CReportModel& model, CReportTypeData& page,
                               const CExportOptions& options);
    // Writes the model to the destination: the viewer, the printer, or a file as ".REP", ".XML" or
    // ".PDF".
    EResult Deliver(std::unique_ptr<CReportModel> model, int destination,
                    const QString& outputFile);

    // The report viewer: shows a model (the shell registers it).
    std::function<void(std::unique_ptr<CReportModel>)> show;
    // The printer: prints a model (the shell registers it).
    std::function<void(std::unique_ptr<CReportModel>)> print;
    // A file destination of a chosen format (the shell sets it for an export): writes the model
    // to the target file as the destination's format says; false when the file could not be
    // written (the result is then kWriteFailed). Unset, the file's extension decides.
    std::function<bool(std::unique_ptr<CReportModel>, const QString& target)> writeFile;
    // The report options a sample's reports follow (the sample's own record once it holds one).
    std::function<const CReportOptionsBase*(CGasAdsSample&)> optionsOf;
    // Whether a sample's report is made from data the analyst has changed but not saved (a
    // window of the program edits the file): the report is then titled so and saving it as a
    // report file first says that it keeps the report as it is now.
    std::function<bool(const QString& sampleFile)> madeFromUnsavedData;
    // A sample that selects no report gives kNoReports instead of a model of its collected data
    // alone: the program's own report commands say so to the user.
    bool refuseWithoutReports = false;

    // Writes the model as the file's extension says (".REP", ".XML" or ".PDF").
    static EResult WriteModelFile(CReportModel& model, const QString& outputFile);

private:
    CFileManager& m_manager;
};
