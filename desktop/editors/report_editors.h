// The editors of the report types: each report code's option editor (the page the report
// options show for it) is made by a factory registered here at start-up, so that a report type
// never includes an editor.
#pragma once

#include <cstdint>
#include <functional>

class CContainer;
class CReportTypeBase;

// Builds the editor of a report type's options in the container; false when it cannot.
using ReportOptionsEditorFactory = std::function<bool(CReportTypeBase&, CContainer&)>;
void RegisterReportOptionsEditor(uint16_t code, ReportOptionsEditorFactory factory);
// The editor of the report type's code in the container; false when none is registered.
bool OpenReportOptionsEditor(CReportTypeBase& type, CContainer& container);
// Whether an editor is registered for the report code.
bool HasReportOptionsEditor(uint16_t code);
// Registers every group's editors and lets the report types open them (at start-up).
void RegisterReportEditors();
