/*
 * Keeps the report options of a service test, a title and an ordered list of script reports, and
 * turns them into sections of a report model. The record's own data carries the title and the id
 * of the segment that holds the list, so loading and saving work in two steps that must agree on
 * that id. Reports are made from their tag through one shared map of makers, which
 * RegisterScriptReports has to fill before a stored list is read. When reports are generated, the
 * selected and applicable ones are first asked for their status, which feeds a common results
 * section, and then each writes a section of its own.
 */
#include "desktop/scripts/report/scr_report_opt.h"

#include <map>

#include "desktop/records/file_attr.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/segment.h"
#include "desktop/records/subset_file.h"
#include "desktop/report/report_item.h"
#include "desktop/report/report_model.h"
#include "desktop/report/table_builder.h"
#include "desktop/scripts/report/scr_choose_reports.h"
#include "desktop/scripts/report/scr_report_opt_editor.h"
#include "desktop/scripts/report/scr_rpt_1dstat.h"
#include "desktop/scripts/report/scr_rpt_2dstat.h"
#include "desktop/scripts/report/scr_rpt_graph.h"
#include "desktop/scripts/report/scr_rpt_histogram.h"
#include "desktop/scripts/report/scr_rpt_summary.h"
#include "desktop/scripts/report/scr_rpt_table.h"
#include "desktop/scripts/sample/scr_options_report.h"

namespace {

constexpr int32_t kScrOptLeft = 75;
constexpr int32_t kScrOptRight = 775;
constexpr unsigned kMsgResultsTitle = 2710;
constexpr unsigned kMsgResultsTable = 2711;
constexpr unsigned kMsgResultPassed = 2712;
constexpr unsigned kMsgStatusPassed = 2713;
constexpr unsigned kMsgStatusFailed = 2714;
constexpr unsigned kMsgStatusInvestigate = 2715;
constexpr unsigned kMsgStatusFailedInvestigate = 2716;
constexpr unsigned kMsgStatusNotEvaluated = 2717;

// Anything but a pass: failed, investigate or not evaluated.
bool ScrStatusIsBad(const SScrRptStatusEntry& e) {
    return e.flags[1] || e.flags[2] || e.flags[3];
}

unsigned ScrStatusText(const SScrRptStatusEntry& e) {
    // The pair is tested before the single flags; the other way round, an entry that both failed
    // and needs investigation would show as a plain failure. Not evaluated shows only when neither
    // of those two is set.
    if (e.flags[1] && e.flags[2]) return kMsgStatusFailedInvestigate;
    if (e.flags[1]) return kMsgStatusFailed;
    if (e.flags[2]) return kMsgStatusInvestigate;
    if (e.flags[3]) return kMsgStatusNotEvaluated;
    return kMsgStatusPassed;
}

void AddScrPassedRow(COptionTableBuilder& table) {
    table.SetSplitBySixteenths(true);
    table.AddRow(CStr(), CStr::CStrFromResource(kMsgResultPassed));
}

std::map<uint16_t, CScrRptList::ReportMaker>& ScrReportMakers() {
    // The map is built on the first call, so a maker can be entered at any moment of start-up.
    static std::map<uint16_t, CScrRptList::ReportMaker> makers;
    return makers;
}

}  // namespace

// ---- report list ----

void CScrRptList::RegisterReportKind(uint16_t tag, ReportMaker maker) {
    // A second maker for the same tag replaces the first.
    ScrReportMakers()[tag] = std::move(maker);
}

std::unique_ptr<CScrRpt> CScrRptList::CreateReport(uint32_t instrumentKind, uint16_t tag) {
    // Looked up with find, since indexing would add an empty maker for an unknown tag, and calling
    // that would throw.
    auto it = ScrReportMakers().find(tag);
    return it == ScrReportMakers().end() ? nullptr : it->second(instrumentKind);
}

uint32_t CScrRptList::GetDataSize() const {
    uint32_t size = 3;
    // The 2 is the kind tag WriteData puts before each report, and two of the fixed three bytes
    // are the count. Two reports of 10 and 20 bytes give 3 + 12 + 22 = 37.
    for (const auto& r : m_reports) size += r->GetDataSize() + 2;
    return size;
}

uint16_t CScrRptList::ReadData(CInStream& in) {
    uint16_t count = 0;
    if (!in.Get(count)) return 0;
    // The old list goes only once the count has been read, so a stream that ends before it leaves
    // the list as it was.
    m_reports.clear();
    for (uint16_t n = 0; n < count; ++n) {
        uint16_t tag = 0;
        if (!in.Get(tag)) break;
        std::unique_ptr<CScrRpt> report = CreateReport(m_kind, tag);
        // An unknown tag ends the loop, because without a report object nothing can read past its
        // data. With three reports and the second unknown, one report is held against a count of
        // 3, so the list is emptied, while the result is still 1 if the stream is good.
        if (!report) break;
        const bool read = report->Read(in) != 0;
        m_reports.push_back(std::move(report));
        if (!read) break;
    }
    // A list read only in part is dropped whole; an unknown kind still leaves a sound stream.
    if (m_reports.size() != count) m_reports.clear();
    return in.Ok() ? 1 : 0;
}

uint16_t CScrRptList::WriteData(COutStream& out) const {
    out.PutU16(static_cast<uint16_t>(m_reports.size()));
    for (const auto& r : m_reports) {
        // The tag must come before the report's own data, as ReadData needs it to choose the
        // maker.
        out.PutU16(r->GetKind());
        if (r->Write(out) == 0) break;
    }
    return 1;
}

void CScrRptList::InsertAt(std::unique_ptr<CScrRpt> report, uint16_t index) {
    if (!report) return;
    // An iterator beyond the end would be undefined behaviour, so a large index is brought down to
    // the size and the report is appended.
    if (index > m_reports.size()) index = static_cast<uint16_t>(m_reports.size());
    m_reports.insert(m_reports.begin() + index, std::move(report));
}

void CScrRptList::RemoveAt(uint16_t index) {
    if (index < m_reports.size()) m_reports.erase(m_reports.begin() + index);
}

void CScrRptList::Swap(uint16_t a, uint16_t b) {
    // Only the owning pointers change places; the reports stay where they are in memory, so
    // pointers got from GetAt remain valid.
    if (a < m_reports.size() && b < m_reports.size()) std::swap(m_reports[a], m_reports[b]);
}

uint16_t CScrRptList::CountSelected() const {
    uint16_t n = 0;
    for (const auto& r : m_reports)
        if (r->IsSelected()) ++n;
    return n;
}

void CScrRptList::InsertCopies(const CScrRptList& other, uint16_t index) {
    // Inserting into the vector being walked would invalidate the loop's iterators, so copying a
    // list into itself does nothing.
    if (&other == this) return;
    // The index moves on with each copy to keep the order: three copies from index 2 land at 2, 3
    // and 4, and the report that was at 2 ends at 5.
    for (const auto& r : other.m_reports) InsertAt(r->Clone(), index++);
}

CReportDataItemBase* CScrRptList::AddOptionSection(CReportTypeData& section, CReportModel& model,
                                                   CReportDataItemBase* last) const {
    // The item each report answers is the one the next is placed below; an empty list hands back
    // the item it was given.
    for (const auto& r : m_reports) last = r->AddOptionSection(section, model, last);
    return last;
}

// ---- report options record ----

CScrReportOpt::CScrReportOpt(uint32_t kind, CCoordSubset* parent)
    : CCoordSubset(parent), m_kind(kind == 1 ? 1 : 0), m_list(m_kind) {
    // The list can be fetched only after this step, since the version and the segment id it
    // depends on come from the record.
    Initialize();
    ReadListAfterOpen();
}

CScrReportOpt::CScrReportOpt(uint32_t kind, Hub* hub, const CFileSpec& fileSpec, int32_t mode)
    : CCoordSubset(hub, fileSpec, mode, false), m_kind(kind == 1 ? 1 : 0), m_list(m_kind) {
    // Without a root file there is nothing to read from, and the title and the list stay empty.
    if (!GetRootFile()) return;
    Initialize();
    ReadListAfterOpen();
}

CScrReportOpt::~CScrReportOpt() = default;

// A record not yet stored in its file fails the HasSubset test and keeps its empty list. Version 1
// is left out because ReadData has already taken that list from the record's own stream.
void CScrReportOpt::ReadListAfterOpen() {
    // The record was read on attaching; since version 2 its list lies in a segment of its own.
    if (IsOpen() && !IsDamaged() && m_version >= 2 && GetRootFile() &&
        GetRootFile()->HasSubset(GetSubsetId()))
        ReadList(GetRootFile());
}

void CScrReportOpt::SetDefaults() {
    m_title = CStr(u"Script Test Report Options");
    m_list.Clear();
    // Zero stands for no list segment: ReadList then refuses, and WriteList and ReleaseListSegment
    // have nothing to delete.
    m_segmentId = 0;
}

uint16_t CScrReportOpt::ReadData(CInStream& in) {
    CStr title;
    // Versions 1 and 2 hold a limited ASCII title, version 3 the form that WriteData puts out.
    // Reading goes into a local, so a failed read keeps the present title.
    if (m_version <= 2 ? !title.ReadAscii(in, kTitleLimit) : !title.Read(in)) return 0;
    m_title = title;
    if (m_version >= 2) {
        uint16_t id = 0;
        in.Get(id);
        m_segmentId = id;
        return in.Ok() ? 1 : 0;
    }
    // The first version carried the list inline.
    m_segmentId = 0;
    return m_list.Read(in) != 0 && in.Ok() ? 1 : 0;
}

uint16_t CScrReportOpt::WriteData(COutStream& out) const {
    m_title.Write(out);
    // The id must already be that of the segment holding the current list, which is why SaveToFile
    // calls WriteList before the record is written.
    out.PutU16(m_segmentId);
    return 1;
}

bool CScrReportOpt::ReadList(CSubsetFile* file) {
    if (!file || m_segmentId == 0) return false;
    return ReadRecordFromSegment(*file, GetRoot(), m_segmentId, m_list);
}

bool CScrReportOpt::WriteList(CSubsetFile* file) {
    if (!file) return false;
    if (m_segmentId != 0) file->DeleteSubset(m_segmentId);
    // Cleared before the new segment is written, so a failed write cannot leave the record naming
    // the segment just deleted.
    m_segmentId = 0;
    uint16_t id = 0;
    if (!WriteRecordToSegment(*file, GetRoot(), kListSegmentBase, m_list, id)) return false;
    m_segmentId = id;
    return true;
}

void CScrReportOpt::ReleaseListSegment(CSubsetFile* file) {
    if (m_segmentId != 0 && file) file->DeleteSubset(m_segmentId);
    // The id is forgotten even when there is no file to delete the segment from.
    m_segmentId = 0;
}

uint16_t CScrReportOpt::LoadFromFile(CSubsetFile* file) {
    // Noted before the base class loads, because ReadData overwrites the id. With 3100 as the own
    // segment and 3105 in the other file, the list is read from 3105 and the id then returns to
    // 3100, so that the next save replaces the right segment.
    const uint16_t noted = m_segmentId;
    bool ok = CCoordSubset::LoadFromFile(file) != 0;
    if (ok && m_version >= 2) ok = ReadList(file);
    // Read from another file, the id still names the list of the own file.
    if (file != GetRootFile()) m_segmentId = noted;
    return ok ? 1 : 0;
}

uint16_t CScrReportOpt::SaveToFile(CSubsetFile* file) {
    if (!IsOpen() || !file) return 0;
    const uint16_t noted = m_segmentId;
    // In another file the own file's segment id names nothing of ours: nothing is deleted there.
    if (file != GetRootFile()) m_segmentId = 0;
    // The list goes first, since writing it sets the id that the record then stores. If it fails,
    // the record is not written.
    const bool ok = WriteList(file) && CCoordSubset::SaveToFile(file) != 0;
    if (file != GetRootFile()) m_segmentId = noted;
    // A record with a parent sets no file attributes and commits nothing here.
    if (!GetParent()) {
        // A report-options file of its own: its family, kind and title.
        if (auto* manager = dynamic_cast<CFileManager*>(m_hub))
            file->SetAttribute(kAttrFamily, manager->GetFamilyName(GetSubsetId()));
        file->SetAttribute(kAttrDocumentKind, CStr(u"ROpts"));
        file->SetAttribute(kAttrDescription, m_title);
        file->Commit();
    }
    return ok ? 1 : 0;
}

int32_t CScrReportOpt::ChooseReports(QWidget* parent) {
    // The list is not part of the record's own snapshot, so the flags are kept here.
    std::vector<bool> before;
    for (uint16_t n = 0; n < m_list.GetCount(); ++n)
        before.push_back(m_list.GetAt(n)->IsSelected());
    CScrChooseReportsDlg dialog(parent, m_list);
    if (dialog.RunModal()) return 1;
    // Flags go back by position, and the second bound keeps the index within the noted flags.
    for (uint16_t n = 0; n < m_list.GetCount() && n < before.size(); ++n)
        m_list.GetAt(n)->SetSelected(before[n]);
    return 0;
}

CReportDataItemBase* CScrReportOpt::AddOptionSection(CReportTypeData& section, CReportModel& model,
                                                     CReportDataItemBase* last) const {
    {
        // The table's life ends with this block, before `last` is handed on to the reports.
        auto table = COptionTableBuilder::ConstructAfter(&section, last,
                                                         CStr::CStrFromResource(kMsgSectionTitle),
                                                         kScrOptLeft, kScrOptRight, model);
        table.SetLabelShare(0.5);
        table.AddRowRes(kMsgTitleLabel, m_title);
    }
    return m_list.AddOptionSection(section, model, last);
}

void* CScrReportOpt::AddScrReportSection(void* section, void* model, void* item) {
    // The casts below check nothing, so the caller must pass pointers that were converted to void
    // from exactly these types.
    if (!section || !model) return item;
    return AddOptionSection(*static_cast<CReportTypeData*>(section),
                            *static_cast<CReportModel*>(model),
                            static_cast<CReportDataItemBase*>(item));
}

// ---- the service test's reports ----

void CScrReportOpt::AddResultsSection(CScrSample& sample, CReportModel& model) {
    CScrCollectedData* data = sample.GetCollectedData();
    std::vector<SScrRptStatus> raised;
    for (uint16_t n = 0; n < m_list.GetCount(); ++n) {
        CScrRpt* report = m_list.GetAt(n);
        // The same test as in GenerateReports, so the results cover just the reports that are up
        // for a section of their own.
        if (!report->IsSelected() || !report->IsApplicable(data)) continue;
        SScrRptStatus status = report->GetStatus(m_list.GetRecTables(), data);
        if (status.IsRaised()) raised.push_back(std::move(status));
    }
    if (raised.empty()) return;
    const CStr title = CStr::CStrFromResource(kMsgResultsTitle);
    CReportTypeData* section = model.AddReportType(title);
    if (!section) return;
    AddScrReportHeader(*section, sample, true);
    CReportTextData* heading = section->AddText();
    if (!heading) return;
    SReportFont font = heading->GetFont();
    font.m_size = 18;
    font.m_styleBits |= SReportFont::kBold;
    heading->SetFont(font);
    heading->SetText(title);
    heading->SetRect({30, 0, 775, 20}, true);
    heading->AlignCenter();
    CReportDataItemBase* last = heading;
    bool anyBad = false;
    for (const auto& status : raised)
        for (const auto& e : status.entries) anyBad = anyBad || ScrStatusIsBad(e);
    {
        auto table = COptionTableBuilder::ConstructAfter(section, last,
                                                         CStr::CStrFromResource(kMsgResultsTable),
                                                         kScrOptLeft, kScrOptRight, model);
        // If no entry of any raised status is bad, one passed row speaks for the whole test and
        // the tables per report are left out. Otherwise this table gets no row, and each raised
        // status follows with its own table.
        if (!anyBad) {
            AddScrPassedRow(table);
            return;
        }
    }
    for (const auto& status : raised) {
        auto table = COptionTableBuilder::ConstructAfter(section, last, status.title, kScrOptLeft,
                                                         kScrOptRight, model);
        bool bad = false;
        for (const auto& e : status.entries) bad = bad || ScrStatusIsBad(e);
        if (!bad) {
            AddScrPassedRow(table);
            continue;
        }
        for (const auto& e : status.entries) {
            // Within a status that has a bad entry, raised entries without a bad flag are listed
            // too, with the passed text.
            if (!e.IsRaised()) continue;
            CStr label = e.name;
            label += CStr(u":");
            table.AddRow(label, CStr::CStrFromResource(ScrStatusText(e)));
        }
    }
}

void CScrReportOpt::GenerateReports(CScrSample& sample, CReportModel& model) {
    AddResultsSection(sample, model);
    CScrCollectedData* data = sample.GetCollectedData();
    for (uint16_t n = 0; n < m_list.GetCount(); ++n) {
        CScrRpt* report = m_list.GetAt(n);
        if (!report->IsSelected() || !report->IsApplicable(data)) continue;
        // The number is the place in the list, not a running count: with the second of three
        // reports unselected, the titles end in 1 and 3.
        CReportTypeData* section = model.AddReportType(
            CStr(MakeFormat(u"%s - %d") % report->GetTitle().ToWide() % (n + 1)));
        if (!section) continue;
        AddScrReportHeader(*section, sample, n == 0);
        report->GenerateReport(*section, model, nullptr, m_list.GetRecTables(), data,
                               sample.GetSampleLog());
    }
}

bool BuildScrSampleReports(Hub* hub, const CFileSpec& file, CReportModel& model) {
    // Reading must never make a file that is not there.
    if (!file.FileExists()) return false;
    std::u16string name = file.GetFileName().Text();
    // Only ASCII letters are raised, which is enough to compare the extension without regard to
    // case.
    for (auto& c : name)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    // The length test comes first because size() - 8 would wrap round for a shorter name. For
    // "Pump.svt-941", 12 characters, the comparison starts at 4, matches, and gives kind 1.
    const uint32_t kind = name.size() >= 8 && name.compare(name.size() - 8, 8, u".SVT-941") == 0;
    std::shared_ptr<CScrSample> sample = MakeSharedScrSample(kind, hub, file);
    // Refused before anything is generated, so an incomplete sample adds no sections to the model.
    if (!sample || !sample->IsComplete()) return false;
    sample->GenerateReports(model);
    return true;
}

// ---- registration ----

void RegisterScriptReports() {
    CScrRptList::RegisterReportKind(CScrRpt::kLog,
                                    [](uint32_t) { return std::make_unique<CScrRptLog>(); });
    CScrRptList::RegisterReportKind(
        CScrRpt::kData, [](uint32_t kind) { return std::make_unique<CScrRptData>(kind); });
    CScrRptList::RegisterReportKind(
        CScrRpt::kSummary, [](uint32_t kind) { return std::make_unique<CScrRptSummary>(kind); });
    // Item kinds go into the registry of CScrRptItem, apart from the map of report kinds that
    // CreateReport searches.
    CScrRptItem::RegisterKind(CScrRptItem::kTable,
                              [](uint32_t kind) { return std::make_unique<CScrRptTable>(kind); });
    CScrRptItem::RegisterKind(CScrRptItem::kStat1D,
                              [](uint32_t kind) { return std::make_unique<CScrRpt1DStat>(kind); });
    CScrRptItem::RegisterKind(CScrRptItem::kGraph,
                              [](uint32_t kind) { return std::make_unique<CScrRptGraph>(kind); });
    CScrRptItem::RegisterKind(CScrRptItem::kHistogram, [](uint32_t kind) {
        return std::make_unique<CScrRptHistogram>(kind);
    });
    CScrRptItem::RegisterKind(CScrRptItem::kStat2D,
                              [](uint32_t kind) { return std::make_unique<CScrRpt2DStat>(kind); });
    // The given sample becomes the parent, so SaveToFile treats these options as a child record
    // and not as a file of their own.
    RegisterScrReportOptionsFactory([](uint32_t kind, CCoordSubset& sample) {
        return std::make_unique<CScrReportOpt>(kind, &sample);
    });
    RegisterScrSampleReportEditors();
}
