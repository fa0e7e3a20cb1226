/*
 * Registers the layout of a dialog with one check list above OK and Cancel, then ties the list to
 * the caller's reports. The constructor makes the template known, builds a field over the report
 * list and subscribes to its check events, so a click travels from the control through the field
 * into the caller's list.
 */
#include "desktop/scripts/report/scr_choose_reports.h"

#include "desktop/scripts/report/scr_report_opt.h"
#include "desktop/scripts/report/scr_report_opt_editor.h"
#include "platform/desktop/dialog_template.h"

namespace {

constexpr int kChooseCaptionText = 2073;

SDlgItem ChooseDlgCtl(int id, ECtlKind kind, const char* text, int row, int col, int span = 1,
                      int rowSpan = 1) {
    SDlgItem item;
    item.id = id;
    item.kind = kind;
    item.text = text;
    item.row = row;
    item.col = col;
    item.colSpan = span;
    item.rowSpan = rowSpan;
    return item;
}

void RegisterChooseReportsTemplate() {
    if (FindDialogTemplate(static_cast<int>(kScrChooseReportsTemplate))) return;
    // The list fills rows 0 to 7, so the buttons' row 8 has to move with its row span.
    std::vector<SDlgItem> items = {
        ChooseDlgCtl(static_cast<int>(kScrCtlChooseList), ECtlKind::CheckList, "", 0, 0, 3, 8),
        ChooseDlgCtl(IDOK, ECtlKind::DefButton, "OK", 8, 1),
        ChooseDlgCtl(IDCANCEL, ECtlKind::Button, "Cancel", 8, 2),
    };
    RegisterDialogTemplate(
        {static_cast<int>(kScrChooseReportsTemplate), kChooseCaptionText, "Reports", items});
}

}  // namespace

// The comma expression registers the template before the base constructor receives its number; the
// constructor's body would be too late.
CScrChooseReportsDlg::CScrChooseReportsDlg(QWidget* parent, CScrRptList& list)
    : CMessageFormDlg(parent, (RegisterChooseReportsTemplate(), kScrChooseReportsTemplate)),
      m_field(new CScrRptListField(list, kScrCtlChooseList, false)) {
    AddField(m_field);
    // The flag follows the check mark at once; Cancel is left to the caller, who put the flags
    // aside before the dialog opened.
    m_field->Subscribe(kEvItemChecked, this, [this](zEvent*) {
        m_field->ToggleCheck();
        return 0;
    });
}
