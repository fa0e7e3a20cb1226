// The main frame's commands over many files: export, reports, report files, listings, the audit
// trail, folder creation and the library manager. The work itself is the report side's.
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <memory>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/python/editors/udr_file_form.h"
#include "desktop/records/coord_subset.h"
#include "desktop/records/file_attr.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_spec.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/records/file_type.h"
#include "desktop/report/report_dest.h"
#include "desktop/report/report_options.h"
#include "desktop/sample/sample.h"
#include "desktop/scripts/service_commands.h"
#include "desktop/shell/file_selector.h"
#include "desktop/shell/main_frame.h"
#include "desktop/shell/shell_container.h"
#include "desktop/shell/shell_document.h"
#include "desktop/ui/ui_env.h"

namespace {

// Where the sample files are: their directory entry's location (the data folder until the user
// chooses files elsewhere), the program's home only when no entry is known.
QString SampleFolder(const CStr& documentFolder) {
    // Entry 1 is fetched only after HasDirectoryInfo has confirmed it. An empty location, or one
    // that is not an existing folder, also falls through to documentFolder.
    if (CFileSubsystem* files = GetFileSubsystem(); files && files->HasDirectoryInfo(1)) {
        QString location = files->GetDirectoryInfo(1).GetBrowseLocation().ToQString();
        if (!location.isEmpty() && QFileInfo(location).isDir()) return location;
    }
    return documentFolder.ToQString();
}
}  // namespace

void CMainFrameBase::AddExporter(int kind, int textId) {
    // Made by the report side when it is there; looked up at export time otherwise, so the order
    // in which the folders register does not matter.
    if (CBatchReportServices* services = GetBatchReportServices()) {
        m_exporters[kind] = services->MakeExporter(textId);
    } else {
        m_exporters[kind] = [textId](const QStringList& files, const SReportDestination& dest) {
            CBatchReportServices* later = GetBatchReportServices();
            FileExporter exporter = later ? later->MakeExporter(textId) : FileExporter();
            return exporter ? exporter(files, dest) : false;
        };
    }
    Subscribe(kCmdExport, [this](zEvent*) {
        OnExport();
        return 1;
    });
}

void CMainFrameBase::SetFamilyStateBits(uint16_t family, uint32_t mask) {
    // The emptiness test has to come before the insertion below: it makes the first registered
    // family subscribe the reports command, and later families add no second subscription.
    if (m_stateBits.empty()) {
        Subscribe(kCmdReports, [this](zEvent*) {
            OnReports();
            return 1;
        });
    }
    // The union gathers the bits of all families while the map keeps each family's own: masks 2
    // and 4 for two families give 6 here.
    m_allStateBits |= mask;
    m_stateBits[family] = mask;
}

uint32_t CMainFrameBase::GetFamilyStateBits(uint16_t family) const {
    auto it = m_stateBits.find(family);
    return it == m_stateBits.end() ? 0 : it->second;
}

// Matches the file's cached family text against the file manager's family table and returns the
// kind of the first equal entry. The result is 0 without a manager, without a cached family or
// without a match, so callers can't tell these cases apart.
int CMainFrameBase::GetFileFamilyKind(const CStr& path) const {
    CFileManager* manager = GetProgramFileManager();
    if (manager == nullptr) {
        return 0;
    }
    const CStr family = manager->GetCachedAttribute(CFileSpec(path), kAttrFamily);
    if (family.IsEmpty()) {
        return 0;
    }
    for (const SFileAttrFilter& f : manager->GetFamilyFilters()) {
        if (f.m_text == family) {
            return f.m_kind;
        }
    }
    return 0;
}

// Looks up the pattern of each registered type in the file-type table and collects the row's type
// number. The numbers follow the order of m_fileTypes, which thus sets the order of the dialog
// filters built from them.
std::vector<int32_t> CMainFrameBase::RegisteredTypeNumbers(bool userReports) const {
    std::vector<int32_t> numbers;
    CFileTypeData table;
    const SFileTypeInfo& userReport = table.FindByPattern(CStr(u"*.PYRPT"));
    for (const auto& [id, type] : m_fileTypes) {
        (void)id;
        const SFileTypeInfo& row = table.FindByPattern(type.pattern);
        // Rows of kind 9 are left out, with one exception: the type of *.PYRPT passes when the
        // caller asks for user reports.
        if (row.kind != 9 || (userReports && row.type == userReport.type)) {
            numbers.push_back(row.type);
        }
    }
    return numbers;
}

// The first AddFileType call replaces the selector's preset filter, so a caller's own filters must
// be added after this, as SelectServiceFiles does.
void CMainFrameBase::AddFileTypesTo(CFileSelector& selector) const {
    for (int32_t type : RegisteredTypeNumbers()) {
        selector.AddFileType(type);
    }
}

// Translates a service's request into selector settings and filters, then runs the common
// selector. Text ids of 0 leave the preset title and button text in place. A cancelled selection
// comes back as an empty list.
std::vector<CStr> CMainFrameBase::SelectServiceFiles(const SServiceFileSelection& selection) {
    SFileSelectorSettings settings(selection.selectorKind);
    if (selection.title) settings.title = UiText(selection.title);
    if (selection.button) settings.buttonText = UiText(selection.button);
    settings.filter = selection.pattern;
    settings.multipleSelection = selection.several;
    settings.mustExist = selection.mustExist;
    settings.save = selection.save;
    const QString pattern = selection.pattern.ToQString();
    // A proposed name is no filter: its file type is.
    const bool proposedName = !pattern.contains(QLatin1Char('*')) &&
                              !pattern.contains(QLatin1Char('?')) && selection.fileType > 0;
    const QString proposed =
        selection.folder.IsEmpty() ? pattern : QDir(selection.folder.ToQString()).filePath(pattern);
    if (selection.allRegisteredTypes) {
        // This selector is never run. It only builds the filter list, which is copied into the
        // settings for the real selection below.
        CFileSelector selector(settings, QFileInfo(proposed).path());
        AddFileTypesTo(selector);
        selector.AddCombinedFilter(UiText(1330));
        selector.Filters().AddAllFilesFilter();
        settings.filters = selector.Filters().DialogFilters();
    } else {
        // The selection's pattern first, then the further patterns and file types it names.
        CFileFilterList list(settings);
        list.Clear();
        if (proposedName)
            list.AddFileType(selection.fileType);
        else
            list.AddFilter(pattern, pattern);
        for (const CStr& more : selection.morePatterns) {
            list.AddFilter(more.ToQString(), more.ToQString());
        }
        for (int32_t type : selection.fileTypes) list.AddFileType(type);
        settings.filters = list.DialogFilters();
    }
    std::vector<CStr> files;
    for (const QString& f : RunKindSelector(settings, proposed)) {
        files.push_back(CStr::FromQString(f));
    }
    return files;
}

// Builds the dialog filters for the registered document types, one for each type. With combined
// set, the joint filter and the all-files filter follow them, so they stand last in the list.
QStringList CMainFrameBase::DocumentTypeFilters(bool combined, bool userReports) const {
    SFileSelectorSettings settings(3);
    CFileFilterList list(settings);
    // The list is built from settings of kind 3, so it is emptied first to let the result hold the
    // registered types alone.
    list.Clear();
    for (int32_t type : RegisteredTypeNumbers(userReports)) {
        list.AddFileType(type);
    }
    if (combined) {
        list.AddCombinedFilter(UiText(1330));
        list.AddAllFilesFilter();
    }
    return list.DialogFilters();
}

QStringList CMainFrameBase::RunKindSelector(const SFileSelectorSettings& settings,
                                            const QString& proposed, QString* destination,
                                            CFileSelectorInfo* location,
                                            std::optional<CReportDest>* reportDest) {
    // A proposed path decides the start folder and outranks the location. Only with no proposed
    // path does the location's folder apply, and without a location the document folder.
    QString folder = proposed.isEmpty() ? m_documentFolder.ToQString() : QFileInfo(proposed).path();
    if (proposed.isEmpty() && location) {
        folder = location->GetBrowseLocation().ToQString();
    }
    if (destination) {
        *destination = settings.destinationFile.ToQString();
    }
    // When selectFiles is set it takes the place of the dialog. It gets the folder but not the
    // proposed name, the destination keeps the value from the settings, and reportDest stays
    // unset.
    if (selectFiles) {
        return selectFiles(settings.title, folder, settings.filters, false);
    }
    CFileSelector selector(settings, folder, QFileInfo(proposed).fileName());
    selector.SetLocation(location);
    QStringList chosen = selector.Select(this);
    if (destination) {
        *destination = selector.DestinationFile();
    }
    // A cancelled selection leaves reportDest untouched, so callers test it before using it.
    if (reportDest && !chosen.isEmpty()) {
        *reportDest = selector.ReportDestination();
    }
    return chosen;
}

void CMainFrameBase::OnExport() {
    if (m_exporters.empty()) {
        return;
    }
    QString start = SampleFolder(m_documentFolder) + QStringLiteral("/*.SMP");
    // An active sample window replaces the general pattern, so the dialog proposes that window's
    // file; otherwise it opens on *.SMP in the sample folder.
    if (const IContainerRecord* w =
            GetActiveContainer() ? GetActiveContainer()->GetRecord() : nullptr;
        w && w->GetSubsetId() == kSubsetSample) {
        start = w->GetFilePath();
    }
    SFileSelectorSettings settings(3);
    settings.buttonText = UiText(2427);
    settings.title = UiText(1602);
    settings.showDestination = false;
    settings.destinationFile = CStr::FromQString(start);
    settings.showExtraColumn1640 = true;
    settings.mustExist = true;
    settings.filters = DocumentTypeFilters(true);
    const QStringList files = RunKindSelector(settings, start);
    if (files.isEmpty()) {
        return;
    }
    // The family kind of each file picks its exporter from m_exporters. Files whose family is
    // unknown arrive with kind 0.
    ExportByFamilyKind(
        files, [this](const QString& f) { return GetFileFamilyKind(CStr::FromQString(f)); },
        m_exporters, SReportDestination{});
}

void CMainFrameBase::OnReports() {
    QString start = SampleFolder(m_documentFolder) + QStringLiteral("/*.SMP");
    if (const IContainerRecord* w =
            GetActiveContainer() ? GetActiveContainer()->GetRecord() : nullptr;
        w && w->GetSubsetId() == kSubsetSample) {
        const uint32_t bits = GetFamilyStateBits(kSubsetSample);
        // The state is cached as text and read as a number; a missing manager or text that is no
        // number gives 0, which matches no mask.
        const uint32_t state =
            GetProgramFileManager()
                ? static_cast<uint32_t>(
                      GetProgramFileManager()
                          ->GetCachedAttribute(CFileSpec(CStr::FromQString(w->GetFilePath())),
                                               kAttrState)
                          .ToQString()
                          .toInt())
                : 0;
        // The open sample is proposed only when its state is among those registered for reports.
        // With mask 6, state 4 gives 4 and the file is proposed; state 1 gives 0 and the *.SMP
        // pattern stays.
        if ((bits & state) != 0) {
            start = w->GetFilePath();
        }
    }
    SFileSelectorSettings settings(5);
    settings.title = UiText(1618);
    settings.buttonText = UiText(2245);
    settings.destinationFile =
        CStr::FromQString(QFileInfo(start).path() + QStringLiteral("/*.RPT"));
    settings.showExtraColumn1640 = true;
    settings.showExtraColumn1641 = true;
    settings.multipleSelection = true;
    // Only one filter is set, from the first family with state bits that also has a registered
    // file type. Families without a type are passed over, and if none has one the preset filter
    // stays.
    for (const auto& [family, bits] : m_stateBits) {
        (void)bits;
        if (auto it = m_fileTypes.find(family); it != m_fileTypes.end()) {
            settings.filter = it->second.pattern;
            settings.filters = {it->second.pattern.ToQString()};
            break;
        }
    }
    QString destinationFile;
    std::optional<CReportDest> chosenDest;
    const QStringList files =
        RunKindSelector(settings, start, &destinationFile, nullptr, &chosenDest);
    if (files.isEmpty()) {
        return;
    }
    SReportDestination destination;
    destination.file = destinationFile;
    // The destination dialog's choice goes along in addition to the file name; without one, chosen
    // stays empty and only the file is given.
    if (chosenDest) {
        destination.chosen = std::make_shared<CReportDest>(*chosenDest);
    }
    if (CBatchReportServices* services = GetBatchReportServices()) {
        for (const QString& file : files) {
            // The last argument is true only for a single file, the same value OpenReport passes
            // for its one record.
            services->GenerateSampleReports(file, destination, files.size() == 1);
        }
    }
}

void CMainFrameBase::OpenReportFile(const QString& path) {
    CBatchReportServices* services = GetBatchReportServices();
    // The order of the tests matters: the services are called only once the pointer is known to be
    // set. An empty path, absent services and a failed opening all end in the same warning.
    if (path.isEmpty() || services == nullptr || !services->OpenReportFile(path)) {
        CLogMessage().ShowWarning(CStr::FromQString(UiFormat(1568, {path})));
    }
}

void CMainFrameBase::OpenReport(CContainer* container) {
    const IContainerRecord* record = container ? container->GetRecord() : nullptr;
    if (record == nullptr || record->GetFilePath().isEmpty()) {
        return;
    }
    // A user report file shows the reports its scripts declare.
    if (record->IsUserReportType()) {
        // This branch returns before the report services are fetched, so user reports can be shown
        // without them. If the container yields no store record, nothing happens.
        if (CCoordSubset* store = StoreRecordOf(container)) {
            ShowUDRFileReports(*store, this);
        }
        return;
    }
    CBatchReportServices* services = GetBatchReportServices();
    if (services == nullptr) {
        return;
    }
    // The screen, told which file the report is of.
    auto screen = std::make_shared<CReportDest>();
    screen->kind = CReportDest::kScreen;
    screen->SetFilePath(CStr::FromQString(record->GetFilePath()));
    SReportDestination destination;
    destination.chosen = std::move(screen);
    // A window with unsaved changes is reported as it shows them; an unchanged one as its file
    // holds it now (an analysis may have written the file since the window read it).
    const CReportOptionsBase::CTakeOpenWindowsScope fromWindow(container->IsModified());
    services->GenerateSampleReports(record->GetFilePath(), destination, true);
}

void CMainFrameBase::OnOpenReports() {
    SFileSelectorSettings settings(1);
    settings.title = UiText(1590);
    settings.filter = CStr(u"*.REP");
    settings.filters = {QStringLiteral("%1 (*.REP)").arg(UiText(1341))};
    settings.mustExist = true;
    // The empty proposed path makes the selection start in the document folder. Each chosen file
    // is then opened by itself, so one that fails brings its own warning and the rest still open.
    const QStringList files = RunKindSelector(settings, QString());
    for (const QString& file : files) {
        OpenReportFile(file);
    }
}

void CMainFrameBase::OnListFiles() {
    QString start = SampleFolder(m_documentFolder) + QStringLiteral("/*.SMP");
    // Here the file extension decides, not the record's subset id, and it is compared in upper
    // case so that "a.smp" counts too. The sample's state plays no part, unlike in OnReports.
    if (const IContainerRecord* w =
            GetActiveContainer() ? GetActiveContainer()->GetRecord() : nullptr;
        w && QFileInfo(w->GetFilePath()).suffix().toUpper() == QStringLiteral("SMP")) {
        start = w->GetFilePath();
    }
    SFileSelectorSettings settings(7);
    settings.title = UiText(1603);
    settings.buttonText = UiText(2425);
    settings.showExtraColumn1640 = true;
    settings.showExtraColumn1641 = true;
    // The proposed listing file lies in the start folder: C:/data/A.SMP leads to C:/data/LIST.LST.
    settings.destinationFile =
        CStr::FromQString(QFileInfo(start).path() + QStringLiteral("/LIST.LST"));
    // Each document type is offered on its own, without the joint and all-files filters that the
    // export adds.
    settings.filters = DocumentTypeFilters(false);
    QString destinationFile;
    std::optional<CReportDest> chosenDest;
    const QStringList files =
        RunKindSelector(settings, start, &destinationFile, nullptr, &chosenDest);
    if (files.isEmpty()) {
        return;
    }
    SReportDestination destination;
    destination.file = destinationFile;
    if (chosenDest) {
        destination.chosen = std::make_shared<CReportDest>(*chosenDest);
    }
    if (CBatchReportServices* services = GetBatchReportServices()) {
        services->ListFiles(QStringLiteral("List Files"), files, destination);
    }
}

// Asks for no files and no destination: the output name is fixed in the program's folder, and
// without report services the command does nothing.
void CMainFrameBase::OnAuditTrail() {
    SReportDestination destination;
    destination.file = GetProgramFolder().ToQString() + QStringLiteral("/audit-trail");
    if (CBatchReportServices* services = GetBatchReportServices()) {
        services->RunAuditTrail(destination);
    }
}

void CMainFrameBase::OnCreateDirectory() {
    CreateDirectoryDlg dialog(GetProgramFolder().ToQString(), this);
    if (onCreateDirectoryDialog) {
        // The call is queued before RunModal, so it is delivered by the event loop running there.
        // The lambda holds the dialog by reference and therefore must run while this function is
        // still active.
        QTimer::singleShot(0, this, [this, &dialog]() { onCreateDirectoryDialog(dialog); });
    }
    dialog.RunModal();
}

void CMainFrameBase::OnLibraryManager() {
    CLibraryManagerDlg dialog(this);
    // The exec call keeps control until the dialog closes, so the local object outlives its use;
    // its result is not needed here.
    dialog.exec();
}
