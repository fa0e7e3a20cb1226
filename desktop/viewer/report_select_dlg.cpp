/*
 * Offers one check-list entry for each available report type and passes a changed tick straight to
 * the options instead of gathering the ticks until OK. The constructor fills the list and collects
 * the names, AttachFields measures those names to widen the list, and OnCheckChanged maps an entry
 * back to its report type. The options are held by reference and must outlive the dialog.
 */
#include "desktop/viewer/report_select_dlg.h"

#include <QFontMetrics>
#include <QListWidget>
#include <algorithm>

#include "desktop/report/report_options.h"
#include "desktop/ui/list_fields.h"
#include "desktop/ui/views.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/windows.h"

void RegisterReportSelectTemplate() {
    std::vector<SDlgItem> items = {
        {static_cast<int>(kCtlReportSelectList), ECtlKind::CheckList, 0, "", 0, 0, 2, 1},
        {IDOK, ECtlKind::DefButton, 0, "OK", 1, 0, 1, 1},
        {IDCANCEL, ECtlKind::Button, 0, "Cancel", 1, 1, 1, 1},
    };
    RegisterDialogTemplate({static_cast<int>(kReportSelectTemplate), 0, "Select reports", items});
}

CReportSelectDlg::CReportSelectDlg(QWidget* parent, CReportOptionsBase& options)
    : CMMFormDialog(parent, kReportSelectTemplate), m_options(options) {
    m_list = new CMMCheckListBoxField(kCtlReportSelectList);
    AddField(m_list);
    m_list->Subscribe(kEvItemChecked, this, &CReportSelectDlg::OnCheckChanged);
    const CReportTypeList& list = m_options.GetReportList();
    for (int i = 0; i < list.GetCount(); ++i) {
        const CReportTypeBase* type = list.GetTypeAt(i);
        if (!type || !type->IsAvailable()) continue;
        const QString name = type->GetReportName().ToQString();
        // The entry keeps the report type's index: entries and report types part ways as soon as
        // one report type is not offered.
        m_list->AddItem(name, i, m_options.IsSelectedAt(i));
        m_names << name;
    }
}

// With a list from 0 to 199, a text of 250 pixels gives 250 - 199 + 30 = 81, one of 150 gives -19
// and so 0, and one of 1000 gives 831, cut to 600.
int CReportSelectDlg::Growth(int listLeft, int listRight, int textWidth) {
    const int extra = listLeft + textWidth - listRight + 30;
    return extra > 0 ? std::min(extra, kMaxGrowth) : 0;
}

bool CReportSelectDlg::AttachFields() {
    const bool attached = CMMFormDialog::AttachFields();
    QWidget* list = FindControl(GetWnd(), static_cast<int>(kCtlReportSelectList));
    if (!list || !GetWnd()) return attached;
    const QFontMetrics metrics(GetDialogFont());
    int widest = 0;
    for (const QString& name : m_names) widest = std::max(widest, metrics.horizontalAdvance(name));
    // The list's own width as the dialog lays it out; the dialog follows the list's growth.
    const int width = list->sizeHint().width();
    // A list that starts at 0 has its last pixel at width - 1.
    const int extra = Growth(0, width - 1, widest);
    if (extra > 0) {
        // The new minimum must be set before adjustSize, which sizes the window from what its
        // layout then asks for.
        list->setMinimumWidth(width + extra);
        GetWnd()->adjustSize();
    }
    return attached;
}

int CReportSelectDlg::OnCheckChanged(zEvent*) {
    const int entry = m_list->GetCurSel();
    if (entry < 0 || entry >= m_list->GetCount()) return 1;
    // With report types 0, 1 and 2 and type 1 not available, entry 1 carries index 2.
    const int index = m_list->GetItemData(entry);
    const CReportTypeBase* type = m_options.GetReportList().GetTypeAt(index);
    if (!type) return 1;
    const bool ticked = m_list->IsItemChecked(entry);
    // An event that only repeats what the options already hold must not select or deselect again.
    if (ticked == m_options.IsSelectedAt(index)) return 1;
    // A selection the options refuse (it is full) leaves them as they are; the tick stays as set.
    if (ticked)
        m_options.SelectReport(type->GetReportTypeCode());
    else
        m_options.DeselectReport(type->GetReportTypeCode());
    return 1;
}

bool EditReportSelection(CReportOptionsBase& options, QWidget* parent) {
    // The template has to be registered before the dialog is built, since the constructor refers
    // to it by its id.
    RegisterReportSelectTemplate();
    CReportSelectDlg dlg(parent, options);
    return dlg.RunModal();
}
