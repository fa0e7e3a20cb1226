// The print dialog of a report frame: the system's print dialog (printer, copies, page range)
// with a page of its own that chooses which sections to print, with buttons that choose all,
// none, the sections shown as tabs, or the section displayed.
#pragma once

#include <QPrintDialog>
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
    kCaptionSections = 3067,
};

class CRSPrintDlg : public QPrintDialog {
public:
    CRSPrintDlg(CReportFrame& frame, QPrinter* printer);

    void SelectAll();
    void SelectNone();
    void SelectShown();
    void SelectDisplayed();
    // OK: with no section chosen a warning, and the dialog stays open.
    void accept() override;

    QListWidget* List() const { return m_list; }
    // The page of the dialog that holds the list and its buttons.
    QWidget* SectionsPage() const { return m_page; }
    // The names chosen, in list order.
    const std::vector<CStr>& Chosen() const { return m_chosen; }

private:
    CReportFrame& m_frame;
    QWidget* m_page;
    QListWidget* m_list;
    std::vector<CStr> m_chosen;
};
