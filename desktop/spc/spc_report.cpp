/*
 * Takes a process-control report from stored settings to finished output in small steps. Run hands
 * the report to CSPCPrint, which gathers the files, drives CSPCBuildTable to fill one row per
 * file, and lets the report kind add its charts before the optional data table and the output. The
 * sample list is the shared state: rows stay in file order, and order maps a sorted position to a
 * row. Header dates, values and x positions are ready only after the build has sorted. Jobs delete
 * themselves at their last step, so a caller keeps just the pointer that Step returns.
 */
#include "desktop/spc/spc_report.h"

#include <QCheckBox>
#include <QDir>
#include <QMessageBox>
#include <QString>
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "desktop/core/app_paths.h"
#include "desktop/core/datetime.h"
#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/report/report_header.h"
#include "desktop/report/report_table.h"
#include "desktop/report/report_type.h"
#include "desktop/spc/spc_charts.h"
#include "desktop/viewer/report_frame.h"

namespace {

// The one host record of the process, built on first use. Only SetSPCRunHost changes it; the rest
// of the code reads it through the const accessor.
SSPCRunHost& RunHost() {
    static SSPCRunHost host;
    return host;
}

// Null while no file subsystem exists, so callers test the result before using it.
CFileManager* SpcReportFiles() {
    CFileSubsystem* files = GetFileSubsystem();
    return files ? &files->GetFileManager() : nullptr;
}

CStr SpcReportText(unsigned id) {
    return CStr::CStrFromResource(id);
}

CStr SpcDateTimeText(int64_t seconds) {
    CDateTime t;
    t.SetTime(seconds);
    return t.GetDateTimeText();
}

// The question before a recalculating run, when the program gives none of its own.
bool AskSaveRecalculatedBox(bool& dontAskAgain) {
    QMessageBox box(QMessageBox::Question, SpcReportText(kTextSPCControlName).ToQString(),
                    SpcReportText(kTextSPCSaveQuestion).ToQString(),
                    QMessageBox::Ok | QMessageBox::Cancel, GetSPCRunHost().mainWindow);
    // The message box takes ownership of the check box, so it is not deleted here and can still be
    // read after exec as long as the box lives.
    auto* check = new QCheckBox(SpcReportText(kTextSPCDontAskAgain).ToQString());
    box.setCheckBox(check);
    const bool write = box.exec() == QMessageBox::Ok;
    // Read after either button, so a user can also make "do not save" the lasting answer.
    dontAskAgain = check->isChecked();
    return write;
}

CStr SpcSettingsFile() {
    // Without a file named by the host, the settings lie beside the program under its own name
    // with the extension INI.
    const CStr& file = GetSPCRunHost().settingsFile;
    return file.IsEmpty() ? ReplaceExtension(GetProgramFilePath(), CStr(u"INI")) : file;
}

}  // namespace

void SetSPCRunHost(SSPCRunHost host) {
    // Replaces the whole record in place, so a reference taken earlier from GetSPCRunHost sees the
    // new contents.
    RunHost() = std::move(host);
}

const SSPCRunHost& GetSPCRunHost() {
    return RunHost();
}

// ---- sample list ----

CSPCSampleList::CSPCSampleList(CMakeSPCData* maker) : dataMaker(maker) {
    CFileSubsystem* subsystem = GetFileSubsystem();
    if (subsystem && subsystem->HasDirectoryInfo(1))
        dataFolder = subsystem->GetDirectoryInfo(1).GetBrowseLocation();
}

CSPCSampleList::~CSPCSampleList() = default;

// Clears the files together with everything a run derived from them, so no row outlives its file.
// The data folder and the maker stay, since they come from the construction and not from the
// stored settings.
void CSPCSampleList::SetDefaults() {
    varTable.reset();
    order.clear();
    rows.clear();
    unlisted.clear();
    files.Clear();
    useAllSamples = 0;
}

uint16_t CSPCSampleList::ReadData(CInStream& in) {
    SetDefaults();
    if (!in.Get(useAllSamples)) return 0;
    // Version 1 holds a string between the flag and the file table. It is read and dropped only to
    // bring the stream to the start of the table.
    if (GetVersionByte() == 1) {
        CStr discarded;
        if (!discarded.Read(in)) return 0;
    }
    return files.Read(in);
}

uint16_t CSPCSampleList::WriteData(COutStream& out) const {
    out.PutI16(useAllSamples);
    return files.Write(out);
}

const CBaseSPCVariable& CSPCSampleList::GetVariable(size_t v) const {
    // A shared empty variable stands in for a missing table or an index past its end, so callers
    // can use the reference without a test.
    static const CBaseSPCVariable none;
    const CBaseSPCVariable* p = varTable ? varTable->GetAt(v) : nullptr;
    return p ? *p : none;
}

SFileAttrFilterList CSPCSampleList::FamilyFilters() const {
    SFileAttrFilterList out;
    CFileManager* manager = SpcReportFiles();
    if (!manager) return out;
    // Without a maker the kind is 0, which matches none of 1 to 5, so the filters of all five
    // families are returned.
    const int16_t skip = dataMaker ? dataMaker->GetFilterKind() : 0;
    for (const SFileAttrFilter& f : manager->GetFamilyFilters())
        if (f.m_kind >= 1 && f.m_kind <= 5 && f.m_kind != skip) out.push_back(f);
    return out;
}

bool CSPCSampleList::ChooseSamples(const CStr& title) {
    const auto& choose = GetSPCRunHost().chooseSamples;
    if (!choose) return false;
    // The selector works on copies of the paths and the flag. A cancelled dialog therefore leaves
    // the list as it was.
    std::vector<CStr> paths;
    for (const CFileSpec& f : files.Items()) paths.push_back(f.GetFullPath());
    int16_t useAll = useAllSamples;
    // Files of the other families of samples are not offered.
    std::vector<int32_t> excluded;
    // With an own kind of 2, the excluded kinds are 1, 3, 4 and 5.
    const int16_t own = dataMaker ? dataMaker->GetFilterKind() : 0;
    for (int32_t kind = 1; kind <= 5; ++kind)
        if (kind != own) excluded.push_back(kind);
    if (!choose(title, dataFolder, excluded, paths, useAll)) return false;
    useAllSamples = useAll;
    files.Clear();
    for (const CStr& path : paths) files.Append(CFileSpec(path));
    return true;
}

void CSPCSampleList::CollectAllSamples() {
    // Without the flag the files picked by hand stand untouched.
    if (useAllSamples == 0) return;
    CFileManager* manager = SpcReportFiles();
    CFileSpec search;
    search.SetDirectory(dataFolder);
    search.SetFileName(CStr(u"*.SMP"));
    SFileAttrFilterList filters;
    filters.emplace_back(kAttrState, CStr(u"8"), 0);
    for (const SFileAttrFilter& f : FamilyFilters()) filters.push_back(f);
    SFileList found;
    if (manager) manager->ListFiles(search, found, SFileAttrFilterList(), filters);
    // The found files replace the old ones, so a saved report run again follows the present
    // contents of the folder.
    files.Clear();
    for (const SFileListEntry& entry : found) {
        CFileSpec file;
        file.SetDirectory(dataFolder);
        file.SetFileName(entry.m_fileName);
        files.Append(file);
    }
    // The sample files the listing drops because they do not read are named with the results
    // instead of vanishing from them: one it could not open at all (empty, cut short, not ours)
    // is not in the folder's attribute cache; a damaged one that opens is, but without even the
    // family every file of the program carries, so the listing cannot tell what it is. A file
    // of another family, or one the state filter leaves out, is not taken and not named.
    unlisted.clear();
    if (!manager) return;
    std::set<std::u16string> taken;
    for (const SFileListEntry& entry : found) taken.insert(entry.m_fileName.Text());
    // The folder is read a second time, directly from the disk, because the manager's listing
    // gives no sign of the files it dropped. Sorting by name fixes the order in which they appear
    // in the note.
    const QStringList names =
        QDir(dataFolder.ToQString())
            .entryList({QStringLiteral("*.SMP")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        CFileSpec file;
        file.SetDirectory(dataFolder);
        file.SetFileName(CStr::FromQString(name));
        if (taken.count(file.GetFileName().Text()) != 0) continue;
        const SFAttrCacheEntry& cached = manager->GetCachedEntry(file);
        if (cached.m_fileName.IsEmpty())
            unlisted.emplace_back(file.GetFileName(), ESPCLeftOut::Unreadable);
        else if (cached.m_group.GetAttribute(kAttrFamily).IsEmpty())
            unlisted.emplace_back(file.GetFileName(), ESPCLeftOut::Damaged);
    }
}

std::unique_ptr<CSPCBuildTable> CSPCSampleList::StartBuild(std::unique_ptr<CSPCVarTable> table,
                                                           uint16_t sortOrder, uint16_t recalculate,
                                                           uint16_t writeRecalculated,
                                                           const CBaseSPCVarList* variables) {
    varTable = std::move(table);
    // The value table has room for four variables; more would write past a row.
    if (varTable && varTable->GetCount() > kMaxRunVariables) varTable->Resize(kMaxRunVariables);
    // Both tables get one entry per file, so the file list must be final before this call. Until
    // the job has sorted, order holds only zeros and GetRow would answer row 0 for every position.
    // The job keeps a reference to this list, which must outlive it.
    rows.assign(files.GetCount(), SSampleRecord());
    order.assign(files.GetCount(), 0);
    return std::make_unique<CSPCBuildTable>(*this, sortOrder, recalculate, writeRecalculated,
                                            variables);
}

void CSPCSampleList::OpenSample(SFileResult& result, size_t i,
                                std::unique_ptr<CBaseSPCData>& data) const {
    // An old sample is released first, so after a failure data is null instead of still holding
    // the previous file.
    data.reset();
    if (!dataMaker) {
        result.Set(0, 2);
        return;
    }
    // Here i is a position in the file list, not in sorted order; a caller that has a sorted
    // position must map it through order first.
    if (i >= files.GetCount()) {
        result.Set(0, 1);
        return;
    }
    result = dataMaker->Open(GetFileSpec(i), data);
}

int16_t CSPCSampleList::GetStatus(size_t i, size_t v) const {
    // Status 0 means that the row has no value for this variable. A position out of range gives
    // the same answer, so callers need only one test.
    if (i >= order.size() || v >= kMaxRunVariables) return 0;
    return GetRow(i).status[v];
}

TFormattedNumeric<double> CSPCSampleList::GetValue(size_t i, size_t v) const {
    const CBaseSPCVariable& variable = GetVariable(v);
    // The variable supplies the format and MakeValue puts the number in. A missing value comes out
    // as a formatted 0, so GetStatus must be asked to tell it from a measured 0.
    TFormattedNumeric<double> out = variable.GetValueType();
    const double value = i < order.size() && v < kMaxRunVariables ? GetRow(i).value[v] : 0;
    variable.MakeValue(out, value);
    return out;
}

double CSPCSampleList::GetXValue(uint16_t sortOrder, size_t i) const {
    if (i >= order.size()) return 0;
    const double t = static_cast<double>(GetRow(i).analysisTime);
    // Elapsed times count from the row at sorted position 0, so they depend on the sort having
    // run.
    const double t0 = static_cast<double>(GetRow(0).analysisTime);
    switch (sortOrder) {
        case ByDate:
        case ByName:
            // The points are evenly spaced at 1, 2, 3 and so on, whatever time lies between the
            // samples.
            return static_cast<double>(i) + 1;
        case DecimalYear:
            // 63072000 seconds are 730 days, the span from the start of 1970 to the start of 1972.
            // A time of 94629600 lies 31557600 seconds, or 365.25 days, later and gives 1973.0.
            return (t - 63072000.0) / 86400.0 / 365.25 + 1972.0;
        case ElapsedMinutes:
            // The scale starts at 1, not 0: a sample 120 seconds after the first row gets 3. The
            // day scale works alike, where 129600 seconds give 2.5.
            return (t - t0) / 60.0 + 1;
        case ElapsedDays:
            return (t - t0) / 86400.0 + 1;
        default:
            return 0;
    }
}

void CSPCSampleList::AddHeader(CReportTypeData* section, int16_t titleOn, const CStr& title,
                               int16_t logoOn, const CStr& logoFileIn, double height,
                               double width) const {
    // Must run after the build, because the first and last analysis times shown here are gathered
    // while the samples are read.
    CReportHeaderData* header = section->AddHeader();
    CFileSpec logo(logoFileIn);
    if (!logo.FileExists()) {
        // A logo named without its folder lies beside the program.
        CFileSpec beside;
        beside.SetDirectory(GetProgramFolder() + CStr(u"/"));
        beside.SetFileName(logo.GetFileName());
        logo = beside;
    }
    header->m_showTitle = titleOn != 0;
    header->SetTitle(title);
    header->m_showLogo = logoOn != 0;
    header->SetLogoFile(logo.GetFullPath());
    header->SetLogoSize(height, width);
    header->SetProgramText(GetProgramName());
    header->SetIdentification(CStr(), CStr(), 0, 0);
    header->SetNumberCell(1);
    auto timeText = [](int64_t t) {
        // A time of 0 stands for "no dated sample" and prints as the no-date text instead of as a
        // calendar date.
        return t != 0 ? SpcDateTimeText(t) : SpcReportText(kTextSPCNoDate);
    };
    header->AddInfoPair(SpcReportText(kTextSPCFirstAnalysis), timeText(firstTime));
    header->AddInfoPair(SpcReportText(kTextSPCLastAnalysis), timeText(lastTime));
    header->AddInfoPair(SpcReportText(kTextSPCReportDate), SpcDateTimeText(CDateTime::Now()));
}

void CSPCSampleList::AddDataTable(CReportTypeData* section, CReportModel& model,
                                  CReportDataItemBase* above, const CStr& title) const {
    CReportTableData* table = section->AddTable();
    table->SetTitle(title);
    table->SetRect(SReportRect{30, 0, 775, 14}, false);
    if (above)
        table->PlaceBelow(above, 6);
    else
        table->ClearAttachments();
    table->SetFlagBit1(false);
    table->SetShowColumnTitles(true);
    table->SetFlagBit2(false);

    const size_t n = order.size();
    const size_t variableCount = GetVariableCount();
    int32_t position = 0;
    auto addColumn = [&](const CStr& heading, int32_t width, bool bit2) {
        CDataSetColumn* column = model.NewColumn();
        // InsertColumn may yield no node, in which case the column still takes its data but keeps
        // the default layout. Hence info can be null for every user of this helper.
        auto* node = table->InsertColumn(position++, heading, column);
        STableColumnInfo* info = node ? node->Get() : nullptr;
        if (info) {
            info->m_width = width;
            info->m_flags = static_cast<uint8_t>(info->m_flags & ~0x06);
            if (bit2) info->m_flags |= 0x04;
        }
        return std::make_pair(column, info);
    };
    auto [numbers, numberInfo] = addColumn(SpcReportText(kTextSPCColumnNumber), 35, true);
    auto [fileNames, fileInfo] = addColumn(SpcReportText(kTextSPCColumnFile), 100, false);
    auto [names, nameInfo] = addColumn(SpcReportText(kTextSPCColumnName), 185, false);
    auto [dates, dateInfo] = addColumn(SpcReportText(kTextSPCColumnDate), 80, true);
    // Each pass adds one string to all four columns, also for a left-out file, so that the cells
    // of a row stay level with each other and with the values below.
    for (size_t i = 0; i < n; ++i) {
        const SSampleRecord& row = GetRow(i);
        numbers->AddString(CStr(MakeFormat(u"%d") % (i + 1)));
        // order[i] turns the sorted position into the file index. GetRow has already done the same
        // mapping for the other cells.
        fileNames->AddString(GetFileSpec(order[i]).GetFileName());
        names->AddString(row.name);
        if (row.analysisTime > 0) {
            CDateTime t;
            t.SetTime(row.analysisTime);
            dates->AddString(t.GetDateText());
        } else {
            dates->AddString(SpcReportText(kTextSPCNoDate));
        }
    }
    // Guards the division that follows.
    if (variableCount == 0) return;
    // The four fixed columns take 35 + 100 + 185 + 80 = 400 of the 745 units between 30 and 775,
    // which leaves 345 for the variables. Three variables get 115 each and four get 86, the
    // remainder being dropped.
    const auto width = static_cast<int32_t>(345 / variableCount);
    for (size_t v = 0; v < variableCount; ++v) {
        CStr heading;
        GetVariable(v).GetColumnTitle(heading);
        auto [column, info] = addColumn(heading, width, true);
        std::vector<double> values;
        for (size_t i = 0; i < n; ++i) {
            if (GetStatus(i, v) == 0) {
                // A missing value becomes NaN instead of being skipped; a shorter column would
                // shift later values up beside the wrong samples.
                values.push_back(std::numeric_limits<double>::quiet_NaN());
                continue;
            }
            const TFormattedNumeric<double> value = GetValue(i, v);
            // The table stores plain numbers, so the conversion to display units has to happen
            // before they go in.
            values.push_back(value.Formatter().ToDisplayUnits(value.GetValue()));
        }
        column->AddNumbers(values.data(), values.size());
        if (info && n > 0) {
            // One format serves the whole column and is taken from the text of the first row's
            // value in display units.
            const TFormattedNumeric<double> first = GetValue(0, v);
            CReportType::ApplyColumnFormat(*info,
                                           first.Formatter().FormatEditValue(
                                               first.Formatter().ToDisplayUnits(first.GetValue())));
        }
    }
}

std::vector<std::pair<CStr, ESPCLeftOut>> CSPCSampleList::GetLeftOut() const {
    // Files dropped by the folder listing never got a row, so they come from their own list; the
    // rows of the run follow in sorted order.
    std::vector<std::pair<CStr, ESPCLeftOut>> out = unlisted;
    for (size_t i = 0; i < order.size(); ++i)
        if (GetRow(i).leftOut != ESPCLeftOut::None)
            out.emplace_back(GetFileSpec(order[i]).GetFileName(), GetRow(i).leftOut);
    return out;
}

void CSPCSampleList::AddLeftOutNote(CReportTypeData* section, CReportModel& model) const {
    const auto leftOut = GetLeftOut();
    if (leftOut.empty()) return;
    // Fetched before the note's table is added, so that the note is placed below the section's
    // earlier content and not below itself.
    CReportDataItemBase* last =
        section->GetItemCount() > 0 ? section->GetItem(section->GetItemCount() - 1) : nullptr;
    CReportTableData* table = section->AddTable();
    table->SetTitle(SpcReportText(kTextSPCLeftOutTitle));
    table->SetRect(SReportRect{75, 0, 775, 14}, false);
    if (last)
        table->PlaceBelow(last, 18);
    else
        table->ClearAttachments();
    table->SetFlagBit1(false);
    table->SetShowColumnTitles(true);
    table->SetFlagBit2(false);
    table->SetShowTitle(false);
    CDataSetColumn* column = model.NewColumn();
    for (const auto& [name, why] : leftOut)
        column->AddString(CStr(LoadFormat(why == ESPCLeftOut::Damaged ? kTextSPCLeftOutDamaged
                                                                      : kTextSPCLeftOutUnreadable) %
                               name));
    auto* node = table->InsertColumn(0, SpcReportText(kTextSPCLeftOutTitle), column);
    if (STableColumnInfo* info = node ? node->Get() : nullptr) {
        info->m_width = 700;
        info->m_flags = static_cast<uint8_t>(info->m_flags & ~0x06);
    }
}

// ---- the build job ----

CSPCBuildTable::CSPCBuildTable(CSPCSampleList& l, uint16_t sort, uint16_t recalc, uint16_t write,
                               const CBaseSPCVarList* vars)
    : list(l), sortOrder(sort), recalculate(recalc), writeRecalculated(write), variables(vars) {}

// The states run 0, 2, 1. Three files take five calls: one to reset, three to read and one to
// sort.
CInteruptFunc* CSPCBuildTable::Step() {
    switch (step) {
        case 0:
            list.firstTime = 0;
            list.lastTime = 0;
            count = 0;
            step = 2;
            return this;
        case 2:
            // Tested before reading as well as after, so an empty file list passes straight on to
            // the sort.
            if (count < list.GetSampleCount()) {
                ReadSample(count);
                ++count;
            }
            if (count < list.GetSampleCount()) return this;
            step = 1;
            return this;
        case 1:
        default:
            Sort();
            // The job is gone after this call, and the null return is the caller's sign to drop
            // its pointer.
            delete this;
            return nullptr;
    }
}

void CSPCBuildTable::ReadSample(size_t i) {
    // Rows are addressed by file index here, since order is not filled until the sort. A file left
    // out by an early return keeps status 0 and time 0 in its row, which is what keeps its values
    // out of the tables.
    SSampleRecord& row = list.rows[i];
    if (CFileManager* manager = SpcReportFiles())
        row.name = manager->GetCachedAttribute(list.GetFileSpec(i), 4);
    // A file gone since it was chosen would be opened as a new, empty sample.
    if (!list.GetFileSpec(i).FileExists()) {
        row.leftOut = ESPCLeftOut::Unreadable;
        return;
    }
    SFileResult result;
    std::unique_ptr<CBaseSPCData> data;
    bool complained = false;
    {
        // What the file says while it opens is told once, with the results.
        CSPCReadWatch watch;
        list.OpenSample(result, i, data);
        complained = watch.Complained();
    }
    if (!result.IsOk() || !data) {
        row.leftOut = ESPCLeftOut::Unreadable;
        return;
    }
    // Comes before the values are fetched, because it is where the recalculation choices reach the
    // sample.
    if (variables) data->Load(*variables, recalculate, writeRecalculated);
    if (complained || !data->ReadWhole()) {
        // A file that does not read whole takes no part in any statistic.
        row.leftOut = ESPCLeftOut::Damaged;
        return;
    }
    row.analysisTime = data->GetAnalysisTime();
    for (size_t v = 0; v < list.GetVariableCount(); ++v) {
        double value = 0;
        row.status[v] = static_cast<int16_t>(data->GetValue(list.GetVariable(v), value));
        // The value is stored only with a nonzero status, so a row never carries a number that its
        // status denies.
        row.value[v] = row.status[v] != 0 ? value : 0;
    }
    // Undated samples are passed over, as 0 also means "not set yet" in firstTime. Times of 500, 0
    // and 300 give a first time of 300 and a last time of 500.
    if (row.analysisTime != 0) {
        list.lastTime = std::max(list.lastTime, row.analysisTime);
        if (list.firstTime == 0 || row.analysisTime < list.firstTime)
            list.firstTime = row.analysisTime;
    }
}

void CSPCBuildTable::Sort() {
    auto& order = list.order;
    // Starts from the file order and then sorts only these indices; rows and files are never
    // moved, so an index stays valid for both.
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint16_t>(i);
    const auto& rows = list.rows;
    if (sortOrder == CSPCSampleList::ByName) {
        // The paths are converted once, ahead of the sort, and not anew in every comparison. They
        // are indexed by file, as a and b are file indices.
        std::vector<QString> paths;
        for (size_t i = 0; i < order.size(); ++i)
            paths.push_back(list.GetFileSpec(i).GetFullPath().ToQString());
        std::sort(order.begin(), order.end(), [&](uint16_t a, uint16_t b) {
            return QString::localeAwareCompare(paths[a], paths[b]) < 0;
        });
    } else {
        // Every order other than by name sorts by time, including the decimal year and elapsed
        // scales. Samples with equal times may come out in either order.
        std::sort(order.begin(), order.end(), [&](uint16_t a, uint16_t b) {
            return rows[a].analysisTime < rows[b].analysisTime;
        });
    }
}

// ---- the report ----

CSPCReport::CSPCReport(const CFileSpec& fileSpec, std::unique_ptr<CBaseSPCVarList> vars,
                       CMakeSPCData* maker)
    : CCoordSubset(SpcReportFiles(), fileSpec, kAccessSharedRead, false),
      variables(std::move(vars)),
      samples(maker) {
    destination.CReportDestInit(CReportDest::kScreen, CFileSpec(), true, 1, 0, true);
    // Gives CancelEditDestination something valid to restore even before the first edit.
    savedDestination = destination;
}

CSPCReport::~CSPCReport() {
    model.reset();
}

void CSPCReport::SetDefaults() {
    titleOn = 1;
    title = SpcReportText(kTextSPCDefaultTitle);
    logoOn = 1;
    logoFile = CStr(u"qvxlogo.emf");
    logoHeight = 0.25;
    logoWidth = 2.0;
    destination.SetDefaults();
    printTable = 0;
    recalculate = 0;
    samples.SetDefaults();
}

uint32_t CSPCReport::GetDataSize() const {
    // The 25 bytes are four 16-bit fields and two doubles, 24 together, plus one for the version
    // byte. A field added to WriteData must be counted here too.
    return destination.GetDataSize() + title.GetStreamSize() + logoFile.GetStreamSize() +
           static_cast<uint32_t>(samples.GetDataSize()) + 25;
}

uint16_t CSPCReport::ReadData(CInStream& in) {
    // The fields are read in exactly the order WriteData puts them. The first one that fails ends
    // the read with 0.
    if (!destination.Read(in)) return 0;
    if (!in.Get(titleOn) || !title.Read(in) || !in.Get(logoOn) || !logoFile.Read(in)) return 0;
    if (!in.Get(printTable) || !in.Get(recalculate)) return 0;
    double h = 0, w = 0;
    if (!in.Get(h) || !in.Get(w)) return 0;
    // Sizes out of range (or not numbers) come from damage: the defaults stand.
    logoHeight = h >= kMinLogoInches && h <= kMaxLogoInches ? h : 0.25;
    // A NaN fails both comparisons and so takes the default. A stored width of 9.0 exceeds 7.5 and
    // becomes 2.0, while the limits themselves are accepted.
    logoWidth = w >= kMinLogoInches && w <= kMaxLogoInches ? w : 2.0;
    return samples.Read(in);
}

uint16_t CSPCReport::WriteData(COutStream& out) const {
    if (!destination.Write(out)) return 0;
    out.PutI16(titleOn);
    title.Write(out);
    out.PutI16(logoOn);
    logoFile.Write(out);
    out.PutI16(printTable);
    out.PutI16(recalculate);
    out.PutF64(logoHeight);
    out.PutF64(logoWidth);
    return samples.Write(out);
}

uint16_t CSPCReport::Create(const CFileSpec& fileSpec) {
    if (!IsOpen()) return 0;
    CSubsetFile* root = GetRootFile();
    // An empty name means the report's own file. That one is already open through this subset, so
    // it is written through its root and not opened a second time.
    const bool own = fileSpec.IsEmpty() || (root && fileSpec.IsEqual(root->GetFileSpec()));
    CFileManager* manager = SpcReportFiles();
    if (own) {
        if (!root || root->IsReadOnly()) return 0;
        const uint16_t written = root->WriteSubset(this);
        if (written) root->Commit();
        return written;
    }
    if (!manager) return 0;
    // The other file must already exist, since the open does not create one. It is closed again
    // whether or not the write succeeds, but committed only on success.
    CSubsetFile* file = manager->OpenFile(this, fileSpec, kAccessExclusive, false, 0);  // no create
    if (!file) return 0;
    const uint16_t written = file->WriteSubset(this);
    if (written) file->Commit();
    manager->CloseFile(this, file);
    return written;
}

const CBaseSPCVariable* CSPCReport::FindListEntry(const CBaseSPCVariable& stored) const {
    if (!variables) return nullptr;
    for (uint16_t i = 0; i < variables->GetCount(); ++i) {
        const CBaseSPCVariable& entry = variables->GetVariable(i);
        // Matches alone is not enough: entries may differ only in param1, so that is compared as
        // well. The first hit wins, and the pointer stays good only while the variable list does.
        if (stored.Matches(entry) && stored.param1 == entry.param1) return &entry;
    }
    return nullptr;
}

void CSPCReport::BeginEditDestination() {
    CFileSpec file = destination.GetFile();
    // The report goes beside its samples: the folder of the first one.
    if (samples.GetSampleCount() > 0) file.SetDirectory(samples.GetFileSpec(0).GetFolder());
    destination.SetFile(file);
    // Saved after the folder is set but before a wildcard stem is replaced. Cancel therefore
    // brings back a stem such as "*" but keeps the samples' folder.
    savedDestination = destination;
    if (file.GetStem().Text().find(u'*') != std::u16string::npos ||
        file.GetStem().Text().find(u'?') != std::u16string::npos) {
        file.SetStem(CStr(u"SPCReport"));
        destination.SetFile(file);
    }
}

// The report must live on the heap with no other owner, because the print job takes it over and
// deletes it. Nothing may touch it after this call returns.
int CSPCReport::Run() {
    const SSPCRunHost& host = GetSPCRunHost();
    if (recalculate != 0) {
        CProfileFile profile(SpcSettingsFile());
        int32_t ask = 1, stored = 1;
        profile.ReadIntIn(CProfileFile::kPublic, CStr(u"AskAboutSPCWrite"), ask, 1);
        profile.ReadIntIn(CProfileFile::kPublic, CStr(u"WriteSPCRecalc"), stored, 1);
        bool write = stored != 0;
        // When the question is switched off, the stored answer decides. Ticking the box and
        // choosing Cancel stores "0" twice, so later runs recalculate without saving and without
        // asking. Cancel declines only the saving; the run goes on.
        if (ask != 0) {
            bool dontAsk = false;
            write = host.askSaveRecalculated ? host.askSaveRecalculated(dontAsk)
                                             : AskSaveRecalculatedBox(dontAsk);
            profile.WriteStringIn(CProfileFile::kPublic, CStr(u"AskAboutSPCWrite"),
                                  CStr(dontAsk ? u"0" : u"1"));
            profile.WriteStringIn(CProfileFile::kPublic, CStr(u"WriteSPCRecalc"),
                                  CStr(write ? u"1" : u"0"));
        }
        writeRecalculated = write ? 1 : 0;
    }
    model = std::make_shared<CReportModel>();
    // The model is shared between the report and the job, so it can live on in the output after
    // both are deleted.
    auto* job = new CSPCPrint(std::unique_ptr<CSPCReport>(this), model);
    if (host.addJob) return host.addJob(job);
    // Without a queue the run goes through at once.
    for (CInteruptFunc* next = job; next;) next = next->Step();
    return 1;
}

// ---- the print job ----

CSPCPrint::CSPCPrint(std::unique_ptr<CSPCReport> r, std::shared_ptr<CReportModel> m)
    : report(std::move(r)), model(std::move(m)) {
    if (report->destination.kind != CReportDest::kScreen)
        model->SetTitle(SpcReportText(kTextSPCSectionName));
    else
        model->SetTitle(CStr(LoadFormat(kTextSPCScreenTitle) % report->GetReportName()));
}

CSPCPrint::~CSPCPrint() {
    // Covers a run dropped halfway. The inner job may refer to the report's sample list, so it is
    // discarded here, before the members are destroyed.
    if (job) job->Discard();
    job = nullptr;
}

CInteruptFunc* CSPCPrint::Step() {
    CSPCSampleList& samples = report->samples;
    switch (step) {
        case 0: {
            // Has to come before StartBuild, which sizes the rows by the number of files.
            samples.CollectAllSamples();
            auto table = report->variables ? report->variables->GetTable().Clone()
                                           : std::make_unique<CSPCVarTable>();
            // Works on an emptied copy, so filling in this run's variables leaves the report's own
            // list unchanged.
            table->Clear();
            uint16_t sortOrder = 0;
            report->FillVarTable(*table, sortOrder);
            // The ownership is released to a plain pointer because the build job deletes itself at
            // its last step.
            job = samples
                      .StartBuild(
                          std::move(table), sortOrder, static_cast<uint16_t>(report->recalculate),
                          static_cast<uint16_t>(report->writeRecalculated), report->variables.get())
                      .release();
            step = 1;
            return this;
        }
        case 1:
            // Advances the inner job by one step per call, so the queue gets control back between
            // samples.
            if (job) job = job->Step();
            if (!job) step = 2;
            return this;
        case 2:
            chartSection = model->AddReportType(SpcReportText(kTextSPCSectionName));
            samples.AddHeader(chartSection, report->titleOn, report->title, report->logoOn,
                              report->logoFile, report->logoHeight, report->logoWidth);
            // May return null when the kind has no work left to do in steps; the next state then
            // goes straight on.
            job = report->Generate(chartSection, *model);
            step = 3;
            return this;
        case 3:
            if (job) job = job->Step();
            if (job) return this;
            // Waits until the charts are finished, so that the note lands below them.
            samples.AddLeftOutNote(chartSection, *model);
            if (report->printTable == 0) break;
            step = 4;
            return this;
        case 4:
            tableSection = model->AddReportType(report->GetReportName());
            samples.AddHeader(tableSection, report->titleOn, report->title, report->logoOn,
                              report->logoFile, report->logoHeight, report->logoWidth);
            samples.AddDataTable(tableSection, *model, nullptr, report->title);
            step = 5;
            return this;
        // Reached from state 5 after the data table. Any inner job still there is finished before
        // the output.
        default:
            if (job) job = job->Step();
            if (job) return this;
            break;
    }
    step = 6;
    Output();
    // Also deletes the report, which this job owns, so Output must come first.
    delete this;
    return nullptr;
}

void CSPCPrint::Output() {
    const CSPCSampleList& samples = report->samples;
    // The first file in list order, not in sorted order, decides the output folder.
    CFileSpec output = samples.GetSampleCount() > 0 ? samples.GetFileSpec(0) : CFileSpec();
    if (samples.GetSampleCount() == 0 || output.GetFolder().IsEmpty() ||
        !output.DirectoryExists()) {
        CLogMessage().ShowWarning(CStr(LoadFormat(kTextSPCNoOutputFolder) % output.GetFolder()));
        // Without a usable folder nothing is sent to any destination, the screen included; the
        // warning is the only result.
        return;
    }
    output.SetStem(CStr(u"SPCReport"));
    const SSPCRunHost& host = GetSPCRunHost();
    if (host.send)
        host.send(model, report->destination, output);
    else
        SendReportToDestination(host.frames, model, report->destination, output);
}

// ---- creation ----

std::unique_ptr<CSPCReport> MakeSPCReport(const CFileSpec& optionsFile, int kind,
                                          std::unique_ptr<CBaseSPCVarList> variables,
                                          CMakeSPCData* maker) {
    if (kind == 0) return std::make_unique<CSPCControl>(optionsFile, std::move(variables), maker);
    if (kind == 1)
        return std::make_unique<CSPCRegression>(optionsFile, std::move(variables), maker);
    // An unknown kind gives null, which CreateSPCReport answers with 0.
    return nullptr;
}

int CreateSPCReport(const CFileSpec& optionsFile, QWidget* parent, int kind,
                    std::unique_ptr<CBaseSPCVarList> variables, CMakeSPCData* maker) {
    std::unique_ptr<CSPCReport> report =
        MakeSPCReport(optionsFile, kind, std::move(variables), maker);
    // On a cancelled dialog the report is still held by the unique pointer and is deleted on
    // return.
    if (!report || !report->EditSettings(parent)) return 0;
    // Released first because Run makes its own owner for the same object; holding on to it here
    // would delete it twice.
    return report.release()->Run();
}
