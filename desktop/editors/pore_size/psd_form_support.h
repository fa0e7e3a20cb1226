// What the pore-size option forms share: finding a form's control and titling a form after its
// report.
#pragma once

#include <QString>
#include <QWidget>

#include "desktop/core/str.h"
#include "desktop/ui/base_view.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

namespace psdform {

inline QWidget* Control(const CMMBaseView* view, unsigned id) {
    return FindControl(view->GetWnd(), static_cast<int>(id));
}

// The template's caption is a format with the report's name as its argument.
inline void TitleAfterReport(CMMBaseView& view, const CStr& reportName) {
    const QString format = GetWindowText(view.GetWnd());
    if (!format.contains(QStringLiteral("%s"))) return;
    CWideFormat f = MakeFormat(CStr::FromQString(format));
    f % reportName.ToWide();
    const QString title = CStr(f).ToQString();
    view.SetTitle(title);
    SetWindowText(view.GetWnd(), title);
}

}  // namespace psdform
