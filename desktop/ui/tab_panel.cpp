#include "desktop/ui/tab_panel.h"

#include "platform/desktop/dialog_template.h"

CTabPanel::CTabPanel(QWidget* parent) : QTabBar(parent) {
    SetControlId(this, 100);
    setExpanding(false);
    setDrawBase(true);
    connect(this, &QTabBar::currentChanged, this, [this](int i) {
        if (onTabSelected && i >= 0) onTabSelected(i);
    });
}

int CTabPanel::AddViewTab(const QString& text, bool error) {
    const bool blocked = blockSignals(true);
    const int i = addTab(text);
    blockSignals(blocked);
    SetTabError(i, error);
    return i;
}

void CTabPanel::SetTabError(int index, bool error) {
    if (index < 0 || index >= count()) return;
    setTabData(index, error);
    setTabTextColor(index, error ? QColor(255, 0, 0) : QColor(0, 0, 0));
}

bool CTabPanel::TabError(int index) const {
    return tabData(index).toBool();
}

int CTabPanel::FitTabs() {
    int total = 0;
    for (int i = 0; i < count(); ++i) total += tabSizeHint(i).width();
    return std::max(0, width() - total);
}
