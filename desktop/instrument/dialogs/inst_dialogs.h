// The entry of the instrument windows: the shell calls RegisterInstrumentDialogs() once at
// start-up, after the language texts are loaded and before the instruments start.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "desktop/core/datetime.h"
#include "desktop/report/report_dest.h"

class CReportModel;
class QWidget;

// Registers the dialog templates, the analyzer's configuration dialog and the instrument log
// window with the instrument systems.
void RegisterInstrumentDialogs();
// Closes every open instrument log window (program end).
void CloseInstrumentLogWindows();
size_t OpenInstrumentLogWindowCount();

// The audit trail from the local midnight `start` on, as a report document: paged by 800 rows
// for the screen, one table otherwise.
std::unique_ptr<CReportModel> BuildAuditTrailReport(const std::string& logPath, int64_t start,
                                                    uint16_t destinationKind);
// Builds the audit trail and hands it to the report delivery.
void AuditTrailReport(const CReportDest& destination, const CDateTime& start);
// The main window's audit-trail command: the report-log dialog (title 3674) over a screen
// destination named "audit-trail" in the program's folder, then the report. False when cancelled.
bool RunAuditTrailCommand(QWidget* parent, const std::string& programFolder);
