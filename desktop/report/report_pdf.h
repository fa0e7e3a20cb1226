// A report as a PDF file: every section starts a page with its caption; its items follow in
// their order on the page, tables and the header as rows of cell texts, graphs as axes with their
// curves; what does not fit continues on the next page.
#pragma once

#include <QString>

class CReportModel;

// False with a reason when the file cannot be written.
bool WriteReportPdf(CReportModel& model, const QString& path, QString* error = nullptr);
