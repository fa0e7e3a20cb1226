// The print dialog of a report frame: which sections to print, with buttons that choose all,
// none, the sections shown as tabs, or the section displayed.
#pragma once

#include <QDialog>
#include <vector>

#include "desktop/core/str.h"

class CReportFrame;
class QListWidget;

enum EPrintDialogIds : int {
    kPrintDialogTemplate = 1022,
    kCtlPrintList = 1008,
    kCtlPrintAll = 1009,
    kCtlPrintNone = 1010,
    kCtlPrintShown = 1011,
    kCtlPrintDisplayed = 1013,
    kMsgNothingToPrint = 3075,
};

class CRSPrintDlg : public QDialog {
public:
    explicit CRSPrintDlg(CReportFrame& frame);

    void SelectAll();
    void SelectNone();
    void SelectShown();
    void SelectDisplayed();
    // OK: with no section chosen a warning, and the dialog stays open.
    void accept() override;

    QListWidget* List() const { return m_list; }
    // The names chosen, in list order.
    const std::vector<CStr>& Chosen() const { return m_chosen; }

private:
    CReportFrame& m_frame;
    QListWidget* m_list;
    std::vector<CStr> m_chosen;
};
