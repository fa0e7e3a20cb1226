/*
 * Builds the pages of three report types that list results or settings, and reads and writes their
 * small versioned records. DoPlotReport refuses a run without data sets. GenerateReport then
 * stacks tables and texts down the page: each new item is placed after the one held in last, and
 * the final item is returned so that whatever follows can go below it. The sample, its report
 * options and its log are taken from the first data set, while validation hands the whole list to
 * the report types it checks. Validation flags are indexed by report code minus 100, and
 * kValidatable decides which codes count.
 */
#include "desktop/reporttypes/surface_area/listing_reports.h"

#include <algorithm>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/gas/gas_ads_adsorptive.h"
#include "desktop/gas/gas_report.h"
#include "desktop/report/base_report.h"
#include "desktop/report/export_options.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_options.h"
#include "desktop/report/table_builder.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_links.h"
#include "desktop/sample/sample_log.h"

using sa::kLeft;
using sa::kRight;
using sa::Text;

namespace {

// The option of the instrument model that corrects pressures for thermal transpiration.
constexpr int32_t kOptionThermalTranspiration = 7183;

// The report names of the validatable codes, in the order the options list them.
struct SValidatable {
    uint16_t code;
    unsigned label;
};
constexpr SValidatable kValidatable[] = {
    {102, 5488}, {103, 5201}, {104, 5131}, {113, 7211}, {114, 7241}, {105, 5607},
    {117, 7322}, {106, 5221}, {107, 5223}, {120, 7831}, {121, 7833}, {108, 5791},
    {118, 7392}, {119, 7393}, {109, 5626}, {110, 5951},
};

// Sixteen of the codes from 102 to 121 pass. The gaps, such as 111, 112, 115 and 116, fail here,
// so a flag stored for one of them has no effect.
bool IsValidatable(uint16_t code) {
    return std::any_of(std::begin(kValidatable), std::end(kValidatable),
                       [code](const SValidatable& v) { return v.code == code; });
}

// The block of report settings that the oldest records kept after their header: a byte, a count
// n, a word and n + 1 texts, each tagged or 80 narrow characters.
bool SkipOldBlock(CInStream& in) {
    // The first byte and the word after the count are read only to move the stream past them; n
    // alone steers the loop.
    in.GetU8();
    const uint16_t n = in.GetU16();
    in.GetU16();
    // The counter is wider than n on purpose: with n = 65535 a 16-bit counter would wrap to 0 and
    // i <= n would hold for ever. The Ok test ends the loop early when the stream runs out, and n
    // = 0 still skips one text.
    for (uint32_t i = 0; i <= n && in.Ok(); ++i) {
        CStr text;
        // The form is decided anew for each text, so tagged and fixed 80-byte texts may be mixed
        // in one block.
        if (!(IsTaggedRecordNext(in) ? text.Read(in) : in.Skip(80))) return false;
    }
    return in.Ok();
}

// Null when there is no first data set or it has no sample; callers then return the item they were
// given and add nothing.
CGasAdsSample* FirstSample(const GADList& dataSets) {
    const GAD* first = dataSets.GetAt(0);
    return first ? first->GetSample() : nullptr;
}

}  // namespace

// ---- validation

const std::array<uint16_t, 16>& CValidationReportType::ValidatableCodes() {
    // Built once, on the first call, from kValidatable, so the two orders cannot drift apart. The
    // array size is fixed separately at 16 and has to match the number of table rows, because the
    // loop runs over the array and not the table.
    static const std::array<uint16_t, 16> codes = [] {
        std::array<uint16_t, 16> c{};
        for (size_t i = 0; i < c.size(); ++i) c[i] = kValidatable[i].code;
        return c;
    }();
    return codes;
}

unsigned CValidationReportType::ValidatableNameId(uint16_t code) {
    for (const SValidatable& v : kValidatable)
        if (v.code == code) return v.label;
    return 0;
}

CValidationReportType::CValidationReportType()
    : TReportType(kTxtValidationTitle, kTxtValidationName) {
    // Called from a constructor, the virtual SetDefaults resolves to this class's version, even
    // when a derived object is being built.
    SetDefaults();
}

CValidationReportType::CValidationReportType(CCoordSubset* parent)
    : TReportType(parent, kTxtValidationTitle, kTxtValidationName) {
    SetDefaults();
}

void CValidationReportType::SetDefaults() {
    flags.fill(0);
    // Only the isotherm and BET checks start switched on.
    flags[kCodeIsotherm - 100] = 1;
    flags[kCodeBet - 100] = 1;
}

// Writes 22 words, 44 bytes, in code order with no count, so a reader must know the number of
// flags from the version.
uint16_t CValidationReportType::WriteData(COutStream& out) const {
    for (uint16_t f : flags) out.PutU16(f);
    return 1;
}

uint16_t CValidationReportType::ReadData(CInStream& in) {
    // Version 3 holds just the flags, version 2 has the old header before them, and version 1 has
    // that header and only 20 flags. Version 0 and versions newer than kVersion are refused before
    // the stream is touched.
    const uint8_t v = GetVersionByte();
    if (v == 0 || v > kVersion) return 0;
    if (v < 3 && !SkipOldReportHeader(in)) return 0;
    const size_t count = v < 2 ? 20 : kFlags;
    // Clearing first matters for version 1: its 20 words fill codes 100 to 119, and 120 and 121
    // stay off. The former flags are gone even if the read then fails.
    flags.fill(0);
    for (size_t k = 0; k < count; ++k) flags[k] = in.GetU16() != 0 ? 1 : 0;
    return in.Ok() ? 1 : 0;
}

bool CValidationReportType::IsValidatedCode(uint16_t code) const {
    // The range test comes first so that the index is within the array: code 121 reads element 21,
    // while 122 stops before the lookup.
    return code >= 100 && code < 100 + kFlags && IsValidatable(code) && flags[code - 100] != 0;
}

bool CValidationReportType::DoPlotReport(GADList& dataSets, int count) {
    if (count <= 0 || dataSets.GetCount() == 0) {
        AddNoDataError();
        return false;
    }
    return true;
}

CReportDataItemBase* CValidationReportType::GenerateReport(int, CReportModel& model,
                                                           CReportTypeData& section,
                                                           GADList& dataSets,
                                                           CReportDataItemBase* after) {
    CReportTableData* heading = section.AddTable();
    heading->SetTitle(Text(kTxtValidationTitle));
    heading->SetRect({kLeft, 0, kRight, 50}, true);
    heading->SetFlagBit1(true);
    heading->SetShowColumnTitles(false);
    heading->SetFlagBit2(false);
    sa::PlaceBelow(heading, after, 6);
    CReportDataItemBase* last = heading;
    // This one table collects a pass or fail row per report type; the builder stays open while
    // check tables are added after it.
    COptionTableBuilder t = COptionTableBuilder::ConstructAfter(
        &section, last, Text(kTxtValidationChecks), kLeft, kRight, model);
    last = t.GetTable();
    const GAD* first = dataSets.GetAt(0);
    // The report types are looked up in the first data set's options. Without options every lookup
    // gives null, and the table gets no rows.
    const CReportOptionsBase* options = first ? first->GetReportOptions() : nullptr;
    int counted = 0;
    // In code order: a report type that fails its checks is followed by its check table.
    for (uint16_t k = 0; k < kFlags; ++k) {
        const uint16_t code = static_cast<uint16_t>(100 + k);
        if (!flags[k] || !IsValidatable(code)) continue;
        // Counted before the type is looked up, so the closing text means that no check was
        // chosen, not that no chosen type could be checked.
        ++counted;
        CReportType* type = options ? options->FindReportType(code) : nullptr;
        if (!type || !type->SupportsValidation()) continue;
        // A true answer means failure, despite the neutral name.
        const bool failed = type->CalculateAndCheck(dataSets);
        t.AddRow(type->GetReportName() + CStr(u":"),
                 Text(failed ? kTxtValidationFailed : kTxtValidationPassed));
        // Fitted after each row, before a check table is handed this table as its predecessor.
        // After the first failure, last is the newest check table, so later ones follow that
        // instead.
        t.FitHeight();
        if (failed) last = type->AddValidationTable(section, model, dataSets, last);
    }
    t.FitHeight();
    if (counted == 0) {
        CReportTextData* none = section.AddText();
        none->SetText(Text(kTxtValidationNone));
        none->SetRect({kLeft, 0, kRight, 25}, true);
        none->AlignCenter();
        sa::PlaceBelow(none, last, 0);
        last = none;
    }
    return last;
}

CReportDataItemBase* CValidationReportType::AddOptionsSection(CReportTypeData& page,
                                                              CReportModel& model,
                                                              const CExportOptions&,
                                                              CReportDataItemBase* after) {
    CReportDataItemBase* last = after;
    COptionTableBuilder t = COptionTableBuilder::ConstructAfterFlagged(
        true, &page, last, GetTitle(), kLeft, kRight, model);
    // Rows come in kValidatable order, not code order: code 113 is the fourth row and reads
    // element 13. Codes outside the table are not shown even if their flag is set.
    for (const SValidatable& v : kValidatable) t.AddYesNoRowRes(v.label, flags[v.code - 100u] != 0);
    t.FitHeight();
    return t.GetTable();
}

// ---- options

COptionsReportType::COptionsReportType() : TReportType(kTxtOptionsTitle, kTxtOptionsName) {
    SetDefaults();
}

COptionsReportType::COptionsReportType(CCoordSubset* parent)
    : TReportType(parent, kTxtOptionsTitle, kTxtOptionsName) {
    SetDefaults();
}

uint16_t COptionsReportType::WriteData(COutStream& out) const {
    out.PutU16(selected);
    return 1;
}

uint16_t COptionsReportType::ReadData(CInStream& in) {
    // Version 1 carries the old header and the old block before the flag, version 2 only the
    // header, and version 3 the flag alone.
    const uint8_t v = GetVersionByte();
    if (v == 0 || v > kVersion) return 0;
    if (v < 3 && !SkipOldReportHeader(in)) return 0;
    if (v >= 2 || SkipOldBlock(in)) {
        const uint16_t s = in.GetU16();
        // Assigned only after a good read, so a short record leaves the previous choice in place.
        // Nonzero values become 1.
        if (in.Ok()) selected = s != 0 ? 1 : 0;
    }
    return in.Ok() ? 1 : 0;
}

bool COptionsReportType::DoPlotReport(GADList& dataSets, int) {
    if (dataSets.GetCount() > 0) return true;
    AddNoDataError();
    return false;
}

CReportDataItemBase* COptionsReportType::GenerateReport(int, CReportModel& model,
                                                        CReportTypeData& section, GADList& dataSets,
                                                        CReportDataItemBase* after) {
    CGasAdsSample* sample = FirstSample(dataSets);
    if (!sample) return after;
    CExportOptions exportOptions;
    CReportDataItemBase* last = after;
    // Each part the sample has: its heading, then the section the part itself writes.
    auto heading = [&](unsigned text) {
        // The lambda captures last by reference and moves it to the heading, so the next item goes
        // below without the caller passing anything on.
        COptionTableBuilder h =
            COptionTableBuilder::ConstructAfter(&section, last, Text(text), kLeft, kRight, model);
        h.FitHeight();
        last = h.GetTable();
    };
    auto part = [&](unsigned text, CDataContainer* record) {
        // Tested before the heading is written, so a part the sample lacks leaves no empty heading
        // on the page.
        if (!record) return;
        heading(text);
        // A part that writes nothing may answer no item: the page goes on below the heading.
        if (void* item = record->AddReportSection(&section, &model, &exportOptions, last))
            last = static_cast<CReportDataItemBase*>(item);
    };
    part(kTxtOptionsSampleInfo, sample->GetPart(kSubsetSampleInformation));
    part(kTxtOptionsTube, sample->GetPart(kSubsetSampleTube));
    part(kTxtOptionsDegas, sample->GetPart(kSubsetDegasConditions));
    CCoordSubset* analysis = sample->GetPart(kSubsetAnalysisConditions);
    part(kTxtOptionsAnalysis, analysis);
    // A dynamic_cast of null gives null, so this also covers a sample without analysis conditions.
    if (auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(analysis)) {
        heading(kTxtOptionsAdsorptive);
        // The adsorptive writes its rows through the page of this report's own builders.
        qvx::TGasReportPageOver<COptionTableBuilder, CTabularTableBuilder, CReportTypeData,
                                CReportModel, CReportDataItemBase>
            page(&section, model);
        // The item travels as void* through the gas code. The cast back is valid only for a
        // pointer that went in as CReportDataItemBase*, so it must not be stored as a derived type
        // on the way.
        void* item = last;
        item = cond->AdsorptivePart(320).AddReportSection(page, item);
        last = static_cast<CReportDataItemBase*>(item);
    }
    // The tube's inside diameter, on models that correct for thermal transpiration and only
    // when the report options apply the correction.
    const auto* link =
        dynamic_cast<const IReportOptionsLink*>(sample->GetPart(kSubsetReportOptions));
    // All three conditions are needed: the model option, an options part that implements the link
    // interface, and the correction being in use. The link test has to precede the call through
    // it.
    if (sample->GetOptionFlags().IsEnabled(kOptionThermalTranspiration) && link &&
        link->GetUseThermTransCorrection()) {
        heading(kTxtOptionsTranspiration);
        COptionTableBuilder t = COptionTableBuilder::ConstructAfter(
            &section, last, Text(kTxtOptionsTranspirationTable), kLeft, kRight, model);
        t.HideTitle();
        t.AddValueRowRes(kTxtOptionsTubeDiameter, 2, link->GetTubeInsideDiameter(),
                         Text(kTxtOptionsMillimetres));
        t.FitHeight();
        last = t.GetTable();
    }
    // Then the settings of each report type the sample's report options select, in the order of
    // their list.
    if (auto* reports = dynamic_cast<CReportOptionsBase*>(sample->GetPart(kSubsetReportOptions))) {
        const CReportTypeList& list = reports->GetReportList();
        for (int i = 0; i < list.GetCount(); ++i) {
            CReportTypeBase* t = list.GetTypeAt(i);
            // Skipping this object keeps the options page from listing itself when it is in the
            // sample's own report list.
            if (t && t != this && reports->IsSelected(t->GetReportTypeCode()))
                last = t->AddOptionsSection(section, model, exportOptions, last);
        }
    }
    return last;
}

// ---- sample log

CSmpLogReportType::CSmpLogReportType() : CReportType(0) {
    // This class derives from CReportType directly, so its constructors make the registration call
    // themselves.
    sa::RegisterSurfaceAreaDescriptions();
    SetDefaults();
}

CSmpLogReportType::CSmpLogReportType(CCoordSubset* parent) : CReportType(parent, 0) {
    sa::RegisterSurfaceAreaDescriptions();
    SetDefaults();
}

CStr CSmpLogReportType::GetTitle() const {
    // Option flag 8 is read at each call, so the title follows the flag rather than being fixed at
    // construction.
    return Text(CSampleLog::GetSampleLogTitleId(CReportOptionFlags::IsSet(8)));
}

uint16_t CSmpLogReportType::WriteData(COutStream& out) const {
    out.PutU16(selected);
    return 1;
}

uint16_t CSmpLogReportType::ReadData(CInStream& in) {
    // Version 1 has the old header before the flag; version 2 is the flag alone.
    const uint8_t v = GetVersionByte();
    if (v == 0 || v > kVersion) return 0;
    if (v < 2 && !SkipOldReportHeader(in)) return 0;
    selected = in.GetU16() != 0 ? 1 : 0;
    return in.Ok() ? 1 : 0;
}

bool CSmpLogReportType::DoPlotReport(GADList& dataSets, int) {
    if (dataSets.GetCount() > 0) return true;
    AddNoDataError();
    return false;
}

CReportDataItemBase* CSmpLogReportType::GenerateReport(int, CReportModel& model,
                                                       CReportTypeData& section, GADList& dataSets,
                                                       CReportDataItemBase* after) {
    CGasAdsSample* sample = FirstSample(dataSets);
    // Sample, information part and log may each be absent. Every step passes null along, and the
    // single test of log below covers them all.
    const auto* info =
        sample ? dynamic_cast<CGasAdsSmpInfo*>(sample->GetPart(kSubsetSampleInformation)) : nullptr;
    const CSampleLog* log = info ? info->GetSampleLog() : nullptr;
    if (!log) return after;
    const SSampleLogTable rows = log->MakeSampleLogTable(CReportOptionFlags::IsSet(8));
    CReportDataItemBase* last = after;
    CTabularTableBuilder t = CTabularTableBuilder::ConstructAfter(
        &section, last, 3,
        Text(rows.titleId ? rows.titleId : CSampleLog::GetSampleLogTitleId(false)), kLeft, kRight,
        model);
    for (uint16_t c = 0; c < 3; ++c)
        if (STableColumnInfo* info = t.AddColumn(c, Text(rows.headingIds[c])))
            info->m_width = rows.widths[c];
    // A log without entries still yields a table, with its title and column headings but no rows.
    for (const SSampleLogTable::SRow& row : rows.rows) {
        t.AddText(0, row.date);
        t.AddText(1, row.time);
        t.AddText(2, row.text);
    }
    t.FitHeight();
    return t.GetTable();
}
