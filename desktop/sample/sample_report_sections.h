// What a sample adds to the options report and to exports: its parts' sections in order, each
// after its heading. The report model, which sits above the sample, turns each entry into its
// items: a heading, a part's own section, the sample log's table, or the list of the reports
// the report options select.
#pragma once

#include <cstdint>
#include <vector>

class CGasAdsSample;

// The flags of the export options the sample reads.
struct SSampleExportOptions {
    bool headings = false;
    bool sampleLog = false;
    bool setup = false;
    bool collectedData = false;  // the two collected-data flags
    bool collectedTables = false;
    // Option flag 8 of the program: the sample log's heading differs.
    bool optionFlag8 = false;
};

struct SSampleReportEntry {
    enum EKind : uint8_t { kHeading, kPart, kSampleLogTable, kReportList };
    EKind kind = kHeading;
    unsigned textId = 0;    // the heading, or the caption of the report list
    uint16_t partId = 0;    // the part whose section follows
    bool measured = false;  // the analysis conditions: the sample's isotherm was measured
    bool operator==(const SSampleReportEntry&) const = default;
};

// Heading and caption texts.
enum ESampleReportText : unsigned {
    kTextSampleInformationHeading = 1821,
    kTextSampleTubeHeading = 6961,
    kTextDegasHeading = 8323,
    kTextConditionsHeading = 1835,
    kTextAdsorptiveHeading = 3240,
    kTextReportOptionsHeading = 1898,
    kTextEnteredDataHeading = 1916,
    kTextMeasuredDataHeading = 1917,
    kTextReportListCaption = 6972,
    kTextReportListRow = 6715,
    kTextReportListLabel = 1455,
};

// The adsorptive is a part of the analysis conditions; its section has an id of its own.
constexpr uint16_t kSubsetAdsorptive = 320;
// Subset option of the file's model under which the options report lists the reports.
constexpr int32_t kOptReportListInOptionsReport = 7183;

// The sections of an export or of the sample tables: the set-up parts with the setup flag, the
// collected data in states 1, 2 and 4 when a collected-data flag is set, the sample log with
// its flag. Headings only with the headings flag.
std::vector<SSampleReportEntry> SampleReportSections(const CGasAdsSample& sample,
                                                     const SSampleExportOptions& options);
// The options report's own sections: every set-up part with its heading (the tube whatever the
// model's options), then, when the model lists them and the report options select reports, the
// reports under their heading.
std::vector<SSampleReportEntry> SampleOptionsReportSections(const CGasAdsSample& sample,
                                                            bool reportOptionsHaveReports);
// The sample tables of a report: the collected data with its heading, nothing else.
SSampleExportOptions SampleTablesExportOptions();
