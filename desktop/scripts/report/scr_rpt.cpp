/*
 * Implements the data report and the log report that a script's report list holds. A data report
 * names one recording table, finds that table and its recorded rows, writes a heading and lets
 * each shown item append itself below the one before; the same lookup feeds the status lines.
 * Functions that lay out a report take the last item placed and answer the new last one, so
 * reports and items chain downwards. The log report ignores the recording tables and prints the
 * sample log.
 */
#include "desktop/scripts/report/scr_rpt.h"

#include "desktop/report/report_item.h"
#include "desktop/report/report_model.h"
#include "desktop/report/table_builder.h"
#include "desktop/sample/sample_log.h"
#include "desktop/scripts/sample/scr_collected_data.h"
#include "desktop/scripts/sample/scr_options_report.h"
#include "desktop/scripts/scr_anl_script.h"

namespace {

constexpr int32_t kScrRptLeft = 75;
constexpr int32_t kScrRptRight = 775;
constexpr int32_t kScrRptHeadingLeft = 30;
constexpr int32_t kScrRptHeadingBottom = 20;
constexpr int32_t kScrRptHeadingSize = 18;
constexpr int32_t kScrRptItemGap = 6;

// "Error:<text> :  <table name>", appended without attachments.
CReportDataItemBase* AddScrRptError(CReportTypeData& section, unsigned textId,
                                    const CStr& tableName) {
    CReportTextData* text = section.AddText();
    if (!text) return nullptr;
    text->SetText(CStr(MakeFormat(u"Error:%s :  %s") % CStr::CStrFromResource(textId).ToWide() %
                       tableName.ToWide()));
    text->ClearAttachments();
    return text;
}

}  // namespace

// The pointers must be of exactly the types cast to here, since static_cast makes no check at run
// time. Without a section or model the item comes back unchanged, so the caller's chain of last
// items stays intact.
void* CScrRpt::AddScrReportSection(void* section, void* model, void* item) {
    if (!section || !model) return item;
    return AddOptionSection(*static_cast<CReportTypeData*>(section),
                            *static_cast<CReportModel*>(model),
                            static_cast<CReportDataItemBase*>(item));
}

// ---- data report ----

CScrRptData::CScrRptData(uint32_t kind) : m_kind(kind == 1 ? 1 : 0) {
    SetDefaults();
}

CScrRptData::~CScrRptData() = default;

void CScrRptData::SetDefaults() {
    m_title = CStr(u"Report");
    m_tableName = CStr(u"Continuous");
    m_selected = 1;
    m_items.clear();
}

// Must match what is written, as Clone sizes its stream with it. The 5 holds two bytes each for
// the selected flag and the item count, plus one byte that WriteData does not put itself; each
// item adds 2 for its tag.
uint32_t CScrRptData::GetDataSize() const {
    uint32_t size = m_title.GetStreamSize() + m_tableName.GetStreamSize() + 5;
    for (const auto& item : m_items) size += item->GetDataSize() + 2;
    return size;
}

uint16_t CScrRptData::ReadData(CInStream& in) {
    CStr title;
    CStr table;
    if (m_version == 1) {
        title.ReadAscii(in, kOldTextWidth);
        table.ReadAscii(in, kOldTextWidth);
    } else {
        title.Read(in);
        table.Read(in);
    }
    uint16_t selected = 0;
    uint16_t count = 0;
    in.Get(selected);
    in.Get(count);
    // Up to here only locals were filled, so a stream that ends early leaves title, table, flag
    // and items as they were.
    if (!in.Ok()) return 0;
    m_title = title;
    m_tableName = table;
    m_selected = selected;
    m_items.clear();
    for (uint16_t n = 0; n < count; ++n) {
        std::unique_ptr<CScrRptItem> item;
        const bool ok = CScrRptItem::ReadTagged(m_kind, in, item);
        if (!ok) {
            // Half a list is no list: a bad tag or an unreadable item drops every item.
            m_items.clear();
            // A bad tag on a stream that is still readable counts as success: the report keeps its
            // new title, table and flag but has no items.
            return in.Ok() ? 1 : 0;
        }
        m_items.push_back(std::move(item));
    }
    return in.Ok() ? 1 : 0;
}

uint16_t CScrRptData::WriteData(COutStream& out) const {
    m_title.Write(out);
    m_tableName.Write(out);
    out.PutU16(m_selected);
    out.PutU16(static_cast<uint16_t>(m_items.size()));
    for (const auto& item : m_items)
        if (!CScrRptItem::WriteTagged(out, item.get())) break;
    return 1;
}

// Copies through the stream, because the items are owned through base pointers and cannot be
// copied member by member. The kind goes to the constructor, as WriteData does not put it and
// ReadData needs it to create the items. A field left out of WriteData is missing from copies too.
std::unique_ptr<CScrRpt> CScrRptData::Clone() const {
    auto copy = std::make_unique<CScrRptData>(m_kind);
    COutStream out(GetDataSize());
    Write(out);
    const std::vector<uint8_t> bytes = out.Take();
    CInStream in(bytes);
    copy->Read(in);
    return copy;
}

// With 3 items an index of 9 becomes 3 and so appends. Null is refused because the loops over
// m_items dereference each entry without a test.
void CScrRptData::InsertItem(std::unique_ptr<CScrRptItem> item, uint16_t index) {
    if (!item) return;
    if (index > m_items.size()) index = static_cast<uint16_t>(m_items.size());
    m_items.insert(m_items.begin() + index, std::move(item));
}

void CScrRptData::RemoveItem(uint16_t index) {
    if (index < m_items.size()) m_items.erase(m_items.begin() + index);
}

// Swaps the owning pointers, not the items, so pointers obtained from GetItem stay valid. If
// either index is out of range nothing moves.
void CScrRptData::SwapItems(uint16_t a, uint16_t b) {
    if (a < m_items.size() && b < m_items.size()) std::swap(m_items[a], m_items[b]);
}

// Gives two answers so that callers can tell the failures apart: *table is null when the script
// has no such table, while a null result with *table set means no collected data or no rows. The
// table's position in the list is also its index in the collected data, so both must keep the same
// order.
CScrCollTableData* CScrRptData::FindRecorded(const CScrRecTableList* tables,
                                             CScrCollectedData* data,
                                             const CScrRecTable** table) const {
    *table = tables ? tables->Find(m_tableName) : nullptr;
    if (!*table || !data) return nullptr;
    CScrCollTableData& recorded = data->GetTable(tables->IndexOf(m_tableName));
    return recorded.GetRowCount() == 0 ? nullptr : &recorded;
}

CReportDataItemBase* CScrRptData::GenerateReport(CReportTypeData& section, CReportModel& model,
                                                 CReportDataItemBase* last,
                                                 const CScrRecTableList* tables,
                                                 CScrCollectedData* data,
                                                 const std::shared_ptr<CSampleLog>& log) {
    const CScrRecTable* table = nullptr;
    CScrCollTableData* recorded = FindRecorded(tables, data, &table);
    if (!table) return AddScrRptError(section, kMsgNoSuchTable, m_tableName);
    if (!recorded) return AddScrRptError(section, kMsgNoRows, m_tableName);

    CReportTextData* heading = section.AddText();
    if (!heading) return last;
    SReportFont font = heading->GetFont();
    font.m_size = kScrRptHeadingSize;
    font.m_styleBits |= SReportFont::kBold;
    font.m_usesDefaultStyle = false;
    heading->SetFont(font);
    // The first report of a section has nothing to hang below, so its heading is left unattached.
    if (last)
        heading->PlaceBelow(last, kScrRptItemGap);
    else
        heading->ClearAttachments();
    heading->SetText(m_title);
    heading->SetRect({kScrRptHeadingLeft, 0, kScrRptRight, kScrRptHeadingBottom}, true);
    heading->AlignCenter();

    CReportDataItemBase* current = heading;
    // Each item receives the one placed before it, so the order of m_items is the order in the
    // report. Hidden items are passed over without breaking the chain.
    for (const auto& item : m_items) {
        if (!item->IsShown(data)) continue;
        current = item->AddToReport(section, model, current, *table, *recorded, log, m_title);
    }
    return current;
}

// A report without items, or with every condition unmet, is not applicable. GenerateReport does
// not ask this itself and would then write a bare heading.
bool CScrRptData::IsApplicable(const CScrCollectedData* data) const {
    for (const auto& item : m_items)
        if (item->IsShown(data)) return true;
    return false;
}

SScrRptStatus CScrRptData::GetStatus(const CScrRecTableList* tables, CScrCollectedData* data) {
    SScrRptStatus status;
    status.title = m_title;
    const CScrRecTable* table = nullptr;
    CScrCollTableData* recorded = FindRecorded(tables, data, &table);
    // A missing table and a table without rows look the same here: one entry under the table name
    // with only its last flag set.
    if (!recorded) {
        status.entries.emplace_back(m_tableName, 0, 0, 0, 1);
        return status;
    }
    for (const auto& item : m_items) {
        if (!item->IsShown(data)) continue;
        SScrRptStatusEntry entry = item->GetStatus(*table, *recorded);
        if (entry.IsRaised()) status.entries.push_back(entry);
    }
    return status;
}

CReportDataItemBase* CScrRptData::AddOptionSection(CReportTypeData& section, CReportModel& model,
                                                   CReportDataItemBase* last) const {
    {
        // The inner block ends this builder's life before the items append tables of their own.
        auto table = COptionTableBuilder::ConstructAfter(&section, last, CStr(), kScrRptLeft,
                                                         kScrRptRight, model);
        table.SetLabelShare(0.5);
        table.AddRowRes(kMsgTitleLabel, m_title);
        table.AddRowRes(kMsgTableLabel, m_tableName);
        table.AddYesNoRowRes(kMsgSelectedLabel, m_selected != 0);
    }
    for (const auto& item : m_items) last = item->AddOptionSection(section, model, last);
    return last;
}

// ---- log report ----

CScrRptLog::CScrRptLog() {
    SetDefaults();
}

void CScrRptLog::SetDefaults() {
    m_title = CStr::CStrFromResource(kMsgDefaultTitle);
    m_selected = 1;
}

uint16_t CScrRptLog::ReadData(CInStream& in) {
    CStr title;
    if (m_version == 1)
        title.ReadAscii(in, kOldTextWidth);
    else
        title.Read(in);
    uint16_t selected = 0;
    in.Get(selected);
    if (!in.Ok()) return 0;
    m_title = title;
    m_selected = selected;
    return 1;
}

uint16_t CScrRptLog::WriteData(COutStream& out) const {
    m_title.Write(out);
    out.PutU16(m_selected);
    return 1;
}

// Copies field by field, which is enough because this report owns no items; a new field must be
// added here as well as to the stream methods.
std::unique_ptr<CScrRpt> CScrRptLog::Clone() const {
    auto copy = std::make_unique<CScrRptLog>();
    copy->m_title = m_title;
    copy->m_selected = m_selected;
    copy->m_version = m_version;
    return copy;
}

CReportDataItemBase* CScrRptLog::GenerateReport(CReportTypeData& section, CReportModel& model,
                                                CReportDataItemBase* last,
                                                const CScrRecTableList* tables,
                                                CScrCollectedData* data,
                                                const std::shared_ptr<CSampleLog>& log) {
    (void)tables;
    (void)data;
    return AddScrSampleLogTable(section, model, last, log.get());
}

CReportDataItemBase* CScrRptLog::AddOptionSection(CReportTypeData& section, CReportModel& model,
                                                  CReportDataItemBase* last) const {
    auto table = COptionTableBuilder::ConstructAfter(&section, last, CStr(), kScrRptLeft,
                                                     kScrRptRight, model);
    table.SetLabelShare(0.5);
    table.AddRowRes(CScrRptData::kMsgTitleLabel, m_title);
    table.AddYesNoRowRes(CScrRptData::kMsgSelectedLabel, m_selected != 0);
    return last;
}
