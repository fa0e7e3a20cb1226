// A controller without a wizard: its window stacks up to three views that the instrument system's
// factories make (a main view, a middle view and a bottom view of given heights).
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "desktop/control/instrument_controller.h"
#include "platform/desktop/windows.h"

class QVBoxLayout;

class CInstrumentSimpleController;

class CInstrumentSimpleFrame : public CInstrumentSystemFrame {
public:
    explicit CInstrumentSimpleFrame(CInstrumentSimpleController& controller);
    ~CInstrumentSimpleFrame() override;

    void BringToTop() override;
    bool IsMinimized() const override;
    // A new height of the bottom view lays the window out again.
    void SetBottomHeight(int height);

    CMdiChildFrame* Window() const { return m_pWnd.data(); }
    QWidget* MainView() const { return m_pMain; }
    QWidget* MiddleView() const { return m_pMiddle; }
    QWidget* BottomView() const { return m_pBottom; }
    int PreferredClientHeight() const { return m_iPreferredHeight; }
    int PreferredClientWidth() const { return m_iPreferredWidth; }

private:
    // The windows of the simple frames open now, with their analyzer's configuration.
    struct SSibling {
        const CInstConfigBase* config;
        QPointer<QWidget> window;
    };
    static std::vector<SSibling>& Siblings();
    // The other open windows of this frame's analyzer.
    std::vector<QWidget*> SiblingWindows(const QWidget* except) const;

    CInstrumentSimpleController& m_rController;
    QPointer<CMdiChildFrame> m_pWnd;
    QWidget* m_pMain = nullptr;
    QWidget* m_pMiddle = nullptr;
    QWidget* m_pBottom = nullptr;
    int m_iPreferredHeight = 0, m_iPreferredWidth = 0;
    bool m_fWindowGone = false;
};

class CInstrumentSimpleController : public CInstrumentControllerBase {
public:
    using ViewFactory = std::function<QWidget*(QWidget* parent)>;
    struct SViews {
        ViewFactory main;
        int preferredHeight = 0;
        int preferredWidth = 0;
        ViewFactory middle;
        int middleHeight = 0;
        ViewFactory bottom;
        int bottomHeight = 0;
    };

    // `open`: the window was open when the program ended last (it opens again at once).
    CInstrumentSimpleController(CInstConfigBase* config, const CInstrumentControllerDescriptor& d,
                                SViews views, bool open);

    std::unique_ptr<CInstrumentSystemFrame> CreateFrame() override;
    const SViews& Views() const { return m_Views; }

private:
    SViews m_Views;
};

// Gives the instrument system its maker of the three simple windows (instrument, status, log):
// the system passes the instrument and status windows' views as a shared
// `CInstrumentSimpleController::SViews`; the log window's views are `logViews`. A window without
// a main view gets no controller.
void RegisterSimpleWindowMaker(CInstrumentSimpleController::SViews logViews);
