/*
 * Turns a sample's state, parts and options into a flat, ordered list of entries, without
 * formatting any values. Both list builders share AddSetup for the set-up parts, while Add keeps
 * an optional heading directly in front of its part. The sample is only read, so the same sample
 * and options give the same list.
 */
#include "desktop/sample/sample_report_sections.h"

#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_log.h"

namespace {

// Subset option of the file's model under which a sample has a tube.
constexpr int32_t kOptSampleTube = 1036;

using Entries = std::vector<SSampleReportEntry>;

// The heading and the part are separate entries, so switching headings off drops the first and
// leaves the second unchanged. `measured` travels on the part entry only.
void Add(Entries& out, bool headings, unsigned heading, uint16_t part, bool measured = false) {
    if (headings) out.push_back({SSampleReportEntry::kHeading, heading, 0, false});
    out.push_back({SSampleReportEntry::kPart, 0, part, measured});
}

// False also when the information part is absent or of another type, so such a sample is treated
// as measured by both callers.
bool IsEntered(const CGasAdsSample& sample) {
    auto* info = dynamic_cast<const CGasAdsSmpInfo*>(sample.GetPart(kSubsetSampleInformation));
    return info && info->IsEnteredData();
}

// The set-up parts, each after its heading; the tube only when `tubeShown`.
void AddSetup(Entries& out, const CGasAdsSample& sample, bool headings, bool tubeShown) {
    Add(out, headings, kTextSampleInformationHeading, kSubsetSampleInformation);
    if (tubeShown && sample.GetPart(kSubsetSampleTube))
        Add(out, headings, kTextSampleTubeHeading, kSubsetSampleTube);
    if (sample.GetPart(kSubsetDegasConditions))
        Add(out, headings, kTextDegasHeading, kSubsetDegasConditions);
    // The conditions report differently for an isotherm that was measured.
    if (sample.GetPart(kSubsetAnalysisConditions)) {
        Add(out, headings, kTextConditionsHeading, kSubsetAnalysisConditions, !IsEntered(sample));
        // Shares the test of the analysis conditions because it has no part of its own to ask for.
        Add(out, headings, kTextAdsorptiveHeading, kSubsetAdsorptive);
    }
}

}  // namespace

Entries SampleReportSections(const CGasAdsSample& sample, const SSampleExportOptions& options) {
    Entries out;
    if (options.setup) {
        AddSetup(out, sample, options.headings, sample.GetOptionFlags().IsEnabled(kOptSampleTube));
        Add(out, options.headings, kTextReportOptionsHeading, kSubsetReportOptions);
    }
    const uint16_t state = sample.GetSampleState();
    // One of the three bits is enough. With none set, the collected data is left out even if the
    // part exists.
    const bool hasData = (state & (kStateComplete | kStateRunning | kStateEntered)) != 0;
    if (hasData && (options.collectedData || options.collectedTables) &&
        sample.GetPart(kSubsetCollectedData))
        Add(out, options.headings,
            IsEntered(sample) ? kTextEnteredDataHeading : kTextMeasuredDataHeading,
            kSubsetCollectedData);
    if (options.sampleLog) {
        // The title depends on an option flag and the entry after it is not a kPart, so Add cannot
        // be used here.
        if (options.headings)
            out.push_back({SSampleReportEntry::kHeading,
                           CSampleLog::GetSampleLogTitleId(options.optionFlag8), 0, false});
        if (sample.GetPart(kSubsetSampleLog))
            out.push_back({SSampleReportEntry::kSampleLogTable, 0, kSubsetSampleLog, false});
    }
    return out;
}

Entries SampleOptionsReportSections(const CGasAdsSample& sample, bool reportOptionsHaveReports) {
    Entries out;
    // Headings are always on here, and passing true for the tube skips the kOptSampleTube test;
    // the tube part must still exist to be listed.
    AddSetup(out, sample, true, true);
    if (sample.GetOptionFlags().IsEnabled(kOptReportListInOptionsReport) &&
        reportOptionsHaveReports) {
        out.push_back({SSampleReportEntry::kHeading, kTextReportOptionsHeading, 0, false});
        // Unlike a part entry, this one carries a text id as well, the caption of the list.
        out.push_back(
            {SSampleReportEntry::kReportList, kTextReportListCaption, kSubsetReportOptions, false});
    }
    return out;
}

// `setup` and `sampleLog` stay false, so SampleReportSections returns either two entries, heading
// and collected data, or an empty list when the state or the part is lacking.
SSampleExportOptions SampleTablesExportOptions() {
    SSampleExportOptions o;
    o.headings = true;
    o.collectedData = true;
    o.collectedTables = true;
    return o;
}
