// The options report of a service-test file: what the file is set up to do (its information, its
// conditions, its recorded run's identification and times), one section in a report model.
#pragma once

#include "desktop/report/report_model.h"

class CScrSample;
class CScrSampleInfo;
class CScrAnalysisCond;
class CScrCollectedData;
class CReportDataItemBase;
class CSampleLog;

// Each appends its option table below `previous` and answers the table.
CReportDataItemBase* AddScrInfoTable(const CScrSampleInfo& info, CReportTypeData* section,
                                     CReportModel& model, CReportDataItemBase* previous);
CReportDataItemBase* AddScrConditionsSection(const CScrAnalysisCond& conditions,
                                             CReportTypeData* section, CReportModel& model,
                                             CReportDataItemBase* previous);
CReportDataItemBase* AddScrCollectedDataSection(CScrCollectedData& data, CReportTypeData* section,
                                                CReportModel& model, CReportDataItemBase* previous);

// The header of a section of the service test's reports: title 2202, the run's identification,
// the prompted descriptions, the run's start and end and the present time, the file, and on the
// first section the comment.
void AddScrReportHeader(CReportTypeData& section, CScrSample& sample, bool first);

// The sample log's table (its last 2,000 entries, oldest first) below `last`; answers the table.
CReportDataItemBase* AddScrSampleLogTable(CReportTypeData& section, CReportModel& model,
                                          CReportDataItemBase* last, const CSampleLog* log);

// The section titled "<text 2092>  :  <file name>" with its header and the tables above; the
// recorded run is left out of a file without data (states 8, 32 and 64). Null when the sample
// is not complete.
CReportTypeData* BuildScrOptionsReport(CScrSample& sample, CReportModel& model);
