/*
 * Adds a page with a list of report sections to the system print dialog and turns the selection
 * made there into a list of names. The constructor fills the list from the frame's model and
 * preselects the sections the frame shows; the four buttons then replace that selection. Accepting
 * copies the selected names into m_chosen, so the result is ready only once the dialog has been
 * accepted.
 */
#include "desktop/viewer/report_print_dlg.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "desktop/core/log.h"
#include "desktop/viewer/report_frame.h"
#include "platform/desktop/dialog_template.h"

CRSPrintDlg::CRSPrintDlg(CReportFrame& frame, QPrinter* printer)
    : QPrintDialog(printer, &frame),
      m_frame(frame),
      m_page(new QWidget),
      m_list(new QListWidget(m_page)) {
    setWindowTitle(QStringLiteral("Print"));
    // Pages are numbered over all printed sections, up to the most a print job can have.
    setOption(QAbstractPrintDialog::PrintPageRange, true);
    setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    setOption(QAbstractPrintDialog::PrintToFile, true);
    setMinMax(1, 65535);
    m_page->setWindowTitle(DialogText(kCaptionSections, "Reports"));
    SetControlId(m_list, kCtlPrintList);
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    auto* grid = new QGridLayout(m_page);
    grid->addWidget(m_list, 0, 0, 5, 1);
    struct SButton {
        int id;
        const char* text;
        void (CRSPrintDlg::*action)();
    } buttons[] = {
        {kCtlPrintAll, "Select all", &CRSPrintDlg::SelectAll},
        {kCtlPrintNone, "Select none", &CRSPrintDlg::SelectNone},
        {kCtlPrintShown, "Shown reports", &CRSPrintDlg::SelectShown},
        {kCtlPrintDisplayed, "Displayed report", &CRSPrintDlg::SelectDisplayed},
    };
    int row = 0;
    for (const SButton& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.text), m_page);
        SetControlId(button, b.id);
        grid->addWidget(button, row++, 1);
        // The action is copied into the lambda because b and the array are gone by the time a
        // button is clicked.
        connect(button, &QPushButton::clicked, this,
                [this, action = b.action] { (this->*action)(); });
    }
    // The dialog takes ownership of its option tabs, so the page, made without a parent, is
    // deleted with it. The page's window title labels the tab.
    setOptionTabs({m_page});
    // The file a report is printed to (beside its sample) has a long path: its field is wide
    // enough to show it, and the dialog grows with it.
    for (QLineEdit* path : findChildren<QLineEdit*>(QStringLiteral("filename")))
        path->setMinimumWidth(60 * fontMetrics().averageCharWidth());
    if (CReportModel* model = frame.GetModel()) {
        for (size_t i = 0; i < model->GetSectionCount(); ++i) {
            CReportTypeData* s = model->GetSection(i);
            auto* item = new QListWidgetItem(s->GetName().ToQString(), m_list);
            // The entry borrows the section pointer, so the model's sections must stay alive while
            // the list is in use. SelectShown and SelectDisplayed cast it back to this same type.
            item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(s)));
        }
    }
    SelectShown();
}

void CRSPrintDlg::SelectAll() {
    for (int i = 0; i < m_list->count(); ++i) m_list->item(i)->setSelected(true);
}

void CRSPrintDlg::SelectNone() {
    m_list->clearSelection();
}

void CRSPrintDlg::SelectShown() {
    // In multi-selection mode setSelected only adds to the selection, so the old one has to be
    // cleared first.
    SelectNone();
    for (int i = 0; i < m_list->count(); ++i) {
        auto* s = static_cast<CReportTypeData*>(m_list->item(i)->data(Qt::UserRole).value<void*>());
        if (m_frame.IsSectionShown(s)) m_list->item(i)->setSelected(true);
    }
}

void CRSPrintDlg::SelectDisplayed() {
    SelectNone();
    // Without a view the selection stays empty; with one, the loop stops at the first displayed
    // section, so at most one is selected.
    if (!m_frame.View()) return;
    for (int i = 0; i < m_list->count(); ++i) {
        auto* s = static_cast<CReportTypeData*>(m_list->item(i)->data(Qt::UserRole).value<void*>());
        if (m_frame.View()->IsSectionDisplayed(s)) {
            m_list->item(i)->setSelected(true);
            break;
        }
    }
}

void CRSPrintDlg::accept() {
    std::vector<CStr> chosen;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->isSelected())
            chosen.push_back(CStr::FromQString(m_list->item(i)->text()));
    if (chosen.empty()) {
        CLogMessage().ShowWarningId(kMsgNothingToPrint, this);
        return;
    }
    // Assigned after the check, so a refused OK leaves the earlier names in place, and before the
    // base call, so they are ready when the dialog reports its acceptance.
    m_chosen = std::move(chosen);
    QPrintDialog::accept();
}
