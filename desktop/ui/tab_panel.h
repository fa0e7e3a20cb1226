#pragma once
// The tab strip over a container's views: one owner-drawn tab per view with the view's caption on
// two lines, every tab as wide as the widest caption and fitted to the strip, a red tab for a view
// holding a field error.
#include <QColor>
#include <QRect>
#include <QTabBar>
#include <functional>

#include "desktop/ui/views.h"

class CMMBaseView;
class QPainter;

class CTabPanel : public QTabBar, public CMMFrameInterface {
public:
    static constexpr unsigned kControlId = 100;
    static constexpr int kMaxTabText = 500;

    explicit CTabPanel(QWidget* container, const QRect& rect = {});

    // A tab for the page, captioned with its window text and flagged when a field is in error.
    int AddPage(CMMBaseView* page);
    int AddPage(const QString& caption, bool flag);
    // A negative index does nothing.
    void SetTabFlag(int index, bool flag);
    bool TabFlag(int index) const;
    // Fits the common tab width to the strip; answers the space left per tab.
    int FitTabWidths();
    // The fitting rule on its own: adjusts `tabWidth` for `count` tabs in `clientWidth` pixels
    // and answers the space left per tab.
    static int FitWidth(int clientWidth, int count, int& tabWidth);
    // Puts the caption on two lines: at its only blank, or at every blank from the first one
    // past its middle.
    static QString BreakTabText(const QString& text);

    int TabWidth() const { return m_tabWidth; }
    int TabHeight() const { return m_tabHeight; }
    int TextTop() const { return m_textTop; }
    int CurrentPage() const { return m_current; }
    QColor FlaggedColour() const { return m_flagged; }

    // Called with the tab the user selects.
    std::function<void(int)> onTabSelected;

    QWidget* GetFrameWnd() const override;
    bool CanActivate() override;
    // Activation by the frame: the strip takes the focus on the current page's tab.
    void SetFocus() override;

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void DrawItem(QPainter& painter, int index, QRect rect) const;

private:
    void MeasureTab(int index, const QString& text);
    void SizeTabs();

    int m_tabWidth = 0;
    int m_tabHeight = 0;
    int m_textTop = 0;
    int m_current = 0;
    QColor m_flagged{255, 0, 0};
};
