/*
 * Builds the summary part of a script's report: a bold title followed by the sub-reports that
 * apply to the collected data. The object owns two ordered lists, variables and sub-reports, whose
 * elements are created with a pointer back to it. Reports and status take the first available
 * recording table, and each placed item becomes the anchor for the next. Saving and loading go
 * through one stream layout, which copying uses as well, so a change to the layout affects copies
 * too.
 */
#include "desktop/scripts/report/scr_rpt_summary.h"

#include "desktop/report/report_item.h"
#include "desktop/report/report_model.h"
#include "desktop/report/table_builder.h"
#include "desktop/scripts/sample/scr_collected_data.h"
#include "desktop/scripts/scr_anl_script.h"

namespace {

// The heading and the option table share the right edge 775 but not the left: the table is 775 -
// 75 = 700 wide, the heading 775 - 30 = 745.
constexpr int32_t kSummaryLeft = 75;
constexpr int32_t kSummaryRight = 775;
constexpr int32_t kSummaryHeadingLeft = 30;
constexpr int32_t kSummaryHeadingBottom = 20;
constexpr int32_t kSummaryHeadingSize = 18;
constexpr int32_t kSummaryItemGap = 6;

// The first table of the script's list and what was recorded for it; null when either is
// missing.
CScrCollTableData* SummaryFirstTable(const CScrRecTableList* tables, CScrCollectedData* data,
                                     const CScrRecTable** table) {
    *table = nullptr;
    if (!tables || !data) return nullptr;
    // One index serves both the list and the recorded data, so a null slot is skipped without
    // shifting the pairing: with slot 0 null and slot 1 set, the data of table 1 is returned.
    for (uint16_t i = 0; i < tables->GetCount() && i < CScrCollectedData::kTableCount; ++i) {
        if (const CScrRecTable* t = tables->At(i)) {
            *table = t;
            return &data->GetTable(i);
        }
    }
    return nullptr;
}

}  // namespace

// Any kind other than 1 becomes 0, and the elements created later receive this normalised value.
CScrRptSummary::CScrRptSummary(uint32_t kind) : m_kind(kind == 1 ? 1 : 0) {
    CScrRptSummary::SetDefaults();
}

CScrRptSummary::CScrRptSummary(const CScrRptSummary& source)
    : CScrRpt(source), m_kind(source.m_kind) {
    // The lists hold unique pointers and their elements point to their owner, so they can't be
    // copied member by member. Writing the source and reading it back creates new elements that
    // belong to this object.
    CScrRptSummary::SetDefaults();
    COutStream out(source.GetDataSize());
    source.Write(out);
    const std::vector<uint8_t> bytes = out.Take();
    CInStream in(bytes);
    Read(in);
}

CScrRptSummary::~CScrRptSummary() = default;

// Resets the title and the selected flag only; variables and sub-reports stay.
void CScrRptSummary::SetDefaults() {
    m_selected = 1;
    m_title = CStr::CStrFromResource(kMsgDefaultTitle);
}

// Sizes the output stream in the copy constructor, so it has to follow what WriteData puts out.
uint32_t CScrRptSummary::GetDataSize() const {
    uint32_t size = m_title.GetStreamSize() + 10;
    for (const auto& v : m_variables) size += v->GetDataSize();
    for (const auto& s : m_subReports) size += s->GetDataSize();
    return size;
}

uint16_t CScrRptSummary::ReadData(CInStream& in) {
    m_title.Read(in);
    uint32_t variables = 0;
    uint32_t subReports = 0;
    in.Get(m_selected);
    in.Get(variables);
    in.Get(subReports);
    // Checked before the lists are cleared: a header cut short keeps the old elements, though the
    // title may already have been replaced.
    if (!in.Ok()) return 0;
    m_variables.clear();
    m_subReports.clear();
    // A failed element stays with its defaults; after it the stream has nothing more to give,
    // so a damaged count does not go on making elements.
    for (uint32_t n = 0; n < variables && in.Ok(); ++n) {
        // Elements loaded from a stream start without a table list, unlike those made by
        // AddVariable and AddSubReport.
        auto v = std::make_unique<CScrRptSummaryVar>(m_kind, this, nullptr);
        v->Read(in);
        m_variables.push_back(std::move(v));
    }
    for (uint32_t n = 0; n < subReports && in.Ok(); ++n) {
        auto s = std::make_unique<CScrSummarySubRpt>(m_kind, this, nullptr);
        s->Read(in);
        m_subReports.push_back(std::move(s));
    }
    return in.Ok() ? 1 : 0;
}

// Both counts come before the first element, and variables before sub-reports; ReadData relies on
// exactly this order.
uint16_t CScrRptSummary::WriteData(COutStream& out) const {
    m_title.Write(out);
    out.PutU8(m_selected);
    out.PutU32(static_cast<uint32_t>(m_variables.size()));
    out.PutU32(static_cast<uint32_t>(m_subReports.size()));
    for (const auto& v : m_variables) v->Write(out);
    for (const auto& s : m_subReports) s->Write(out);
    return 1;
}

std::unique_ptr<CScrRpt> CScrRptSummary::Clone() const {
    return std::make_unique<CScrRptSummary>(*this);
}

CScrRptSummaryVar& CScrRptSummary::AddVariable(CScrRecTableList* tables) {
    m_variables.push_back(std::make_unique<CScrRptSummaryVar>(m_kind, this, tables));
    // The reference survives later additions, since the vector moves only the pointers; it ends
    // when ReadData clears the list.
    return *m_variables.back();
}

CScrSummarySubRpt& CScrRptSummary::AddSubReport(CScrRecTableList* tables) {
    m_subReports.push_back(std::make_unique<CScrSummarySubRpt>(m_kind, this, tables));
    return *m_subReports.back();
}

CReportDataItemBase* CScrRptSummary::GenerateReport(CReportTypeData& section, CReportModel& model,
                                                    CReportDataItemBase* last,
                                                    const CScrRecTableList* tables,
                                                    CScrCollectedData* data,
                                                    const std::shared_ptr<CSampleLog>& log) {
    const CScrRecTable* table = nullptr;
    CScrCollTableData* recorded = SummaryFirstTable(tables, data, &table);
    // Null tells the caller that nothing was placed. Once the heading exists it is returned even
    // if no sub-report is shown.
    if (!recorded) return nullptr;

    CReportTextData* heading = section.AddText();
    if (!heading) return nullptr;
    SReportFont font = heading->GetFont();
    font.m_size = kSummaryHeadingSize;
    font.m_styleBits |= SReportFont::kBold;
    font.m_usesDefaultStyle = false;
    heading->SetFont(font);
    if (last)
        heading->PlaceBelow(last, kSummaryItemGap);
    else
        heading->ClearAttachments();
    heading->SetText(m_title);
    heading->SetRect({kSummaryHeadingLeft, 0, kSummaryRight, kSummaryHeadingBottom}, true);
    heading->AlignCenter();

    CReportDataItemBase* current = heading;
    for (const auto& s : m_subReports) {
        if (!s->IsShown(data)) continue;
        current = s->AddToReport(section, model, current, *table, *recorded, log, s->GetName());
    }
    return current;
}

// Variables don't count here: a summary without a shown sub-report is not applicable.
bool CScrRptSummary::IsApplicable(const CScrCollectedData* data) const {
    for (const auto& s : m_subReports)
        if (s->IsShown(data)) return true;
    return false;
}

SScrRptStatus CScrRptSummary::GetStatus(const CScrRecTableList* tables, CScrCollectedData* data) {
    SScrRptStatus status;
    status.title = m_title;
    const CScrRecTable* table = nullptr;
    CScrCollTableData* recorded = SummaryFirstTable(tables, data, &table);
    if (!recorded) {
        // Without a recording, this single entry under the summary's own title is reported without
        // the IsRaised test used below.
        status.entries.emplace_back(m_title, 0, 0, 0, 1);
        return status;
    }
    for (const auto& s : m_subReports) {
        if (!s || !s->IsShown(data)) continue;
        SScrRptStatusEntry entry = s->GetStatus(*table, *recorded);
        if (entry.IsRaised()) status.entries.push_back(entry);
    }
    return status;
}

CReportDataItemBase* CScrRptSummary::AddOptionSection(CReportTypeData& section, CReportModel& model,
                                                      CReportDataItemBase* last) const {
    {
        CStr caption(u"Name: ");
        caption += m_title;
        // The inner braces end the builder's life before the first sub-report adds its options.
        auto table = COptionTableBuilder::ConstructAfter(&section, last, caption, kSummaryLeft,
                                                         kSummaryRight, model);
        table.SetLabelShare(0.5);
        table.AddYesNoRowRes(kMsgSelectedLabel, m_selected != 0);
    }
    // Hidden sub-reports are listed too, because options don't depend on collected data.
    for (const auto& s : m_subReports) last = s->AddOptionSection(section, model, last);
    return last;
}
