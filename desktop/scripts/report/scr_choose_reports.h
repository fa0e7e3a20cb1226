// The dialog in which the user picks the reports of a service test: the list's reports as a check
// list (no blank line), each check mark the report's selected flag, changed the moment it is
// toggled; the status bar shows the fields' messages.
#pragma once

#include "desktop/ui/form_dialog.h"

class CScrRptList;
class CScrRptListField;

enum : unsigned {
    kScrChooseReportsTemplate = 1254,
    kScrCtlChooseList = 2233,
};

class CScrChooseReportsDlg : public CMessageFormDlg {
public:
    CScrChooseReportsDlg(QWidget* parent, CScrRptList& list);
    CScrRptListField* ListField() const { return m_field; }

private:
    CScrRptListField* m_field;
};
