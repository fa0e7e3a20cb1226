/*
 * Turns a service-test sample into report content. BuildScrOptionsReport opens a titled section,
 * fills its header and stacks the tables below it: information, conditions, report options, the
 * recorded run where the state allows it, and the log. The tables form a chain: each step is given
 * the item above it and answers the one it added, so the calls have to follow the order on the
 * page, with each answer handed to the next. AddScrReportHeader stands apart from that path and
 * fills a fuller header for a section its caller already has. Nothing is kept here between calls.
 */
#include "desktop/scripts/sample/scr_options_report.h"

#include <QCoreApplication>

#include "desktop/core/datetime.h"
#include "desktop/report/report_header.h"
#include "desktop/report/report_table.h"
#include "desktop/report/table_builder.h"
#include "desktop/sample/sample_log.h"
#include "desktop/scripts/sample/scr_sample.h"

namespace {

constexpr unsigned kMsgScrOptionsTitle = 2092;
constexpr unsigned kMsgScrOptionsHeader = 2070;
constexpr unsigned kMsgScrFileLabel = 2183;
constexpr unsigned kMsgScrNowLabel = 2209;
constexpr unsigned kMsgScrReportsHeader = 2202;
constexpr unsigned kMsgScrStartLabel = 2207;
constexpr unsigned kMsgScrEndLabel = 2208;
constexpr unsigned kMsgScrInfoTitle = 1821;
constexpr unsigned kMsgScrRunTitle = 2160;
constexpr unsigned kMsgScrRunIdentification = 2161;
constexpr unsigned kMsgScrRunStart = 2162;
constexpr unsigned kMsgScrRunEnd = 2163;
// Every table here uses the same two edges, so they line up below each other, each 775 - 75 = 700
// units wide.
constexpr int32_t kScrTableLeft = 75;
constexpr int32_t kScrTableRight = 775;

CStr ScrText(unsigned id) {
    return CStr::CStrFromResource(id);
}

}  // namespace

CReportDataItemBase* AddScrInfoTable(const CScrSampleInfo& info, CReportTypeData* section,
                                     CReportModel& model, CReportDataItemBase* previous) {
    CReportDataItemBase* last = previous;
    // ConstructAfter gets last as the item to build below and moves it on to the new table, which
    // is how the return value comes to name this table and not previous. The other table functions
    // rely on the same thing.
    auto table = COptionTableBuilder::ConstructAfter(section, last, ScrText(kMsgScrInfoTitle),
                                                     kScrTableLeft, kScrTableRight, model);
    table.SetLabelShare(0.5);
    for (const auto& row : info.GetInfoTableRows()) table.AddRow(row.label, row.value);
    return last;
}

CReportDataItemBase* AddScrConditionsSection(const CScrAnalysisCond& conditions,
                                             CReportTypeData* section, CReportModel& model,
                                             CReportDataItemBase* previous) {
    CReportDataItemBase* last = previous;
    auto table = COptionTableBuilder::ConstructAfter(section, last,
                                                     ScrText(CScrAnalysisCond::kMsgSectionTitle),
                                                     kScrTableLeft, kScrTableRight, model);
    table.SetLabelShare(0.5);
    table.AddRowRes(CScrAnalysisCond::kMsgDescriptionLabel, conditions.GetDescription());
    return last;
}

CReportDataItemBase* AddScrCollectedDataSection(CScrCollectedData& data, CReportTypeData* section,
                                                CReportModel& model,
                                                CReportDataItemBase* previous) {
    CReportDataItemBase* last = previous;
    auto table = COptionTableBuilder::ConstructAfter(section, last, ScrText(kMsgScrRunTitle),
                                                     kScrTableLeft, kScrTableRight, model);
    table.SetLabelShare(0.5);
    table.AddRowRes(kMsgScrRunIdentification, data.GetIdentification());
    table.AddRowRes(kMsgScrRunStart, data.GetStartTimeText());
    table.AddRowRes(kMsgScrRunEnd, data.GetEndTimeText());
    return last;
}

void AddScrReportHeader(CReportTypeData& section, CScrSample& sample, bool first) {
    CReportHeaderData* header = section.AddHeader();
    // Without a header there is nothing to fill, and the section is left as it was.
    if (!header) return;
    header->SetTitle(ScrText(kMsgScrReportsHeader));
    header->SetProgramText(CStr::FromQString(QCoreApplication::applicationName()));
    // The collected data and the information are used without a null check, so the caller has to
    // pass a complete sample, as BuildScrOptionsReport makes sure of for itself.
    CScrCollectedData& data = *sample.GetCollectedData();
    header->SetIdentification(data.GetIdentification(), CStr(), 0, 0);
    header->SetNumberCell(1);
    const CScrSampleInfo& info = *sample.GetSampleInformation();
    header->AddLabelValueRow(info.GetPrompt(1), info.GetDescription(1));
    // The first prompt always gets a row, the other two only when in use. With prompt 2 unused and
    // prompt 3 used, the header shows rows 1 and 3 with no gap between them.
    for (int n = 2; n <= 3; ++n)
        if (!info.IsPromptUnused(n))
            header->AddLabelValueRow(info.GetPrompt(n), info.GetDescription(n));
    header->AddInfoPair(ScrText(kMsgScrStartLabel), data.GetStartTimeText());
    header->AddInfoPair(ScrText(kMsgScrEndLabel), data.GetEndTimeText());
    // This is the time at which the header is built, not a time of the run.
    CDateTime now;
    now.SetTime(CDateTime::Now());
    header->AddInfoPair(ScrText(kMsgScrNowLabel), now.GetDateTimeText());
    header->SetFileLine(sample.GetFileSpec(), ScrText(kMsgScrFileLabel));
    // The comment belongs to the whole file, so later sections do not repeat it; an empty one
    // leaves no remark.
    if (first && !info.Comment.IsEmpty()) header->SetRemark(info.Comment);
}

CReportDataItemBase* AddScrSampleLogTable(CReportTypeData& section, CReportModel& model,
                                          CReportDataItemBase* last, const CSampleLog* log) {
    // A null log still yields a table with a title but no rows. The empty SSampleLogTable has no
    // title to offer, so the next line asks the class for it.
    const SSampleLogTable rows = log ? log->MakeSampleLogTable(false) : SSampleLogTable{};
    const unsigned titleId = log ? rows.titleId : CSampleLog::GetSampleLogTitleId(false);
    auto table = CTabularTableBuilder::ConstructAfter(
        &section, last, 3, CStr::CStrFromResource(titleId), kScrTableLeft, kScrTableRight, model);
    // The count has to match the 3 columns given to ConstructAfter and the three cells, date, time
    // and text, that each row fills below.
    for (uint16_t c = 0; c < 3; ++c) {
        STableColumnInfo* info = table.AddColumn(c, CStr::CStrFromResource(rows.headingIds[c]));
        // AddColumn may answer null; that column then simply gets no width from here.
        if (info) info->m_width = rows.widths[c];
    }
    for (const auto& row : rows.rows) {
        table.AddText(0, row.date);
        table.AddText(1, row.time);
        table.AddText(2, row.text);
    }
    return last;
}

CReportTypeData* BuildScrOptionsReport(CScrSample& sample, CReportModel& model) {
    // Everything below dereferences the sample's parts directly and depends on this check.
    if (!sample.IsComplete()) return nullptr;
    const CStr title(MakeFormat(u"%s  :  %s") % ScrText(kMsgScrOptionsTitle).ToWide() %
                     sample.GetFileSpec().GetFileName().ToWide());
    model.SetTitle(title);
    CReportTypeData* section = model.AddReportType(title);
    if (!section) return nullptr;
    // A missing header does not stop the report: the tables are still added. Only the first prompt
    // is shown here, since the information table follows.
    if (CReportHeaderData* header = section->AddHeader()) {
        header->SetTitle(ScrText(kMsgScrOptionsHeader));
        header->SetIdentification(sample.GetCollectedData()->GetIdentification(), CStr(), 0, 0);
        header->SetNumberCell(1);
        const CScrSampleInfo& info = *sample.GetSampleInformation();
        header->AddLabelValueRow(info.GetPrompt(1), info.GetDescription(1));
        header->SetFileLine(sample.GetFileSpec(), ScrText(kMsgScrFileLabel));
        CDateTime now;
        now.SetTime(CDateTime::Now());
        header->AddInfoPair(ScrText(kMsgScrNowLabel), now.GetDateTimeText());
    }
    // Null because the first table has no item above it.
    CReportDataItemBase* last =
        AddScrInfoTable(*sample.GetSampleInformation(), section, model, nullptr);
    last = AddScrConditionsSection(*sample.GetAnalysisConditions(), section, model, last);
    // The report options describe themselves when the script-report library made them.
    last = static_cast<CReportDataItemBase*>(
        sample.GetReportOptions()->AddScrReportSection(section, &model, last));
    const uint16_t state = sample.GetSampleState();
    // For state 8, 32 or 64 the run's table is skipped and last still names the end of the report
    // options, so the log moves up directly below them. Any other state puts the run in between.
    if (state != 8 && state != 32 && state != 64)
        last = AddScrCollectedDataSection(*sample.GetCollectedData(), section, model, last);
    // A sample without a log gets no table at all here, not the empty one that
    // AddScrSampleLogTable makes for null. Its answer is dropped because nothing follows the log.
    if (sample.GetSampleLog())
        AddScrSampleLogTable(*section, model, last, sample.GetSampleLog().get());
    return section;
}
