// A report as a PDF file. The report viewer, when it is part of the program, writes it page for
// page as it prints the report (its page windows, its pagination and page numbers) through the
// writer it registers here. Without one, the pages are drawn here: every section starts a page
// with its caption; its items follow in their order on the page, tables and the header as rows
// of cell texts, graphs as axes with their curves; what does not fit continues on the next page.
#pragma once

#include <QString>
#include <functional>

class CReportModel;

// Writes the model to the file; false with a reason when the file cannot be written.
using ReportPdfWriter =
    std::function<bool(CReportModel& model, const QString& path, QString* error)>;

// The writer every PDF of a model goes through (none: the pages drawn here).
void SetReportPdfWriter(ReportPdfWriter writer);
bool HasReportPdfWriter();

// False with a reason when the file cannot be written.
bool WriteReportPdf(CReportModel& model, const QString& path, QString* error = nullptr);
