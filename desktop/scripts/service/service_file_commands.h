// The service-test commands of an instrument's menu that need the service-test document: open
// chosen service-test files for editing (offset 6), send the reports of chosen files (8) and their
// options reports (9). Each asks for files with the program's file selector; with two or more
// files the report destination is asked for once, and every file is sent whether or not the
// destination dialog was confirmed.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "desktop/records/file_spec.h"
#include "desktop/report/report_dest.h"

// Sends the options report of one service-test file of a kind to a destination (the document
// machinery registers it; without one nothing is sent).
using ServiceOptionsReportSender =
    std::function<void(uint32_t kind, const CFileSpec& file, const CReportDest& dest)>;
void SetServiceOptionsReportSender(ServiceOptionsReportSender sender);

// The destination of a batch of reports: the screen for one file; for two or more the folder of
// the first with "*.*", as the destination dialog leaves it.
CReportDest PrepareServiceReportDest(const std::vector<CStr>& files);

void ReportServiceTestOptions(uint32_t kind);
void ReportServiceTestDocuments(uint32_t kind);

// Registers commands 6, 8 and 9 with the instrument systems and the service-test files as the
// documents the wizards open. The shell calls it once at start-up, after RegisterScriptLibrary.
void RegisterServiceTests();
