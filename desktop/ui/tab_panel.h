#pragma once
// The tab strip over a container's views: one tab per view with its caption and error state.
#include <QTabBar>
#include <functional>

class CTabPanel : public QTabBar {
public:
    explicit CTabPanel(QWidget* parent);
    int AddViewTab(const QString& text, bool error);
    void SetTabError(int index, bool error);
    bool TabError(int index) const;
    // Fits the tab widths to the panel width; answers the width left over (0 when it fits).
    int FitTabs();
    std::function<void(int)> onTabSelected;
};
