// The windows of wizard-driven instrument functions: the frame with its header strip, the slot in
// which the current step's page is shown, the status line, the bar of the wizard's four buttons
// and an optional status view at the bottom. The wizard engine keeps the rules (which button is
// usable, what a press does, which state is current); these widgets show them and forward clicks.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

#include "desktop/control/instrument_controller.h"
#include "desktop/control/wizard.h"
#include "desktop/core/str.h"
#include "platform/desktop/windows.h"

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class CWizardFrameBase;

// A page shown in the wizard view. Refresh re-reads what the page shows from its model.
class CWizardPage : public QWidget {
public:
    using QWidget::QWidget;
    virtual void Refresh() {}
};

// The bar of the wizard's four buttons (control ids 500 to 503), drawn from the engine's model.
class CWizardButtonBar : public QWidget {
public:
    CWizardButtonBar(CWizzardButtonView* model, QWidget* parent);
    // Shows the model: captions, shown and enabled states, the default button.
    void Mirror();
    QPushButton* Button(int n) const { return m_aButtons.at(static_cast<size_t>(n)); }
    CWizzardButtonView* Model() const { return m_pModel; }
    void Forget() { m_pModel = nullptr; }

private:
    CWizzardButtonView* m_pModel;
    std::array<QPushButton*, 4> m_aButtons{};
};

// The slot of the frame that shows a page: the current state's page while it follows the state,
// else the page of the header's choice.
class CWizzardView : public QWidget {
public:
    explicit CWizzardView(QWidget* parent);
    void SetContent(CWizardPage* page);
    void DropContentNow();
    CWizardPage* Content() const { return m_pContent; }
    bool CanActivate() const { return m_pContent != nullptr; }
    bool m_fFollowsState = true;

private:
    QVBoxLayout* m_pLayout;
    QPointer<CWizardPage> m_pContent;
};

// The header strip: a caption and the list of view choices (control id 1441).
class CWizardHeaderViewBase : public QWidget {
public:
    static constexpr int kChoiceList = 1441;
    static constexpr unsigned kCaption = 2029;

    CWizardHeaderViewBase(CWizardFrameBase* frame, QWidget* parent);
    // Fills the list from the frame's entries.
    void FillChoices();
    void ShowChoice(int32_t key);
    QComboBox* Choices() const { return m_pList; }

protected:
    QWidget* Row() const { return m_pRow; }

private:
    void OnChosen(int index);

    CWizardFrameBase* m_pFrame;
    QWidget* m_pRow;
    QComboBox* m_pList;
    int32_t m_iLastKey = -1;
};

class CWizardFrameBase : public CInstrumentSystemFrame {
public:
    struct SHeaderEntry {
        int32_t key;
        CStr name;
        bool followsState;
    };

    CWizardFrameBase(CInstrumentControllerBase& controller, CWizzardHandler* wizard);
    ~CWizardFrameBase() override;

    // Builds the window's parts (call once the derived frame is whole).
    void Build();
    // The client size the window opens at, in average characters and lines of the dialog font,
    // where no place was saved for it (a saved place is restored in Build). Call before Build.
    void SetDefaultClientSize(int averageChars, int lines);
    bool AddHeaderEntry(const CStr& name, int32_t key, bool followsState);
    const std::vector<SHeaderEntry>& HeaderEntries() const { return m_Entries; }
    void SelectView(int32_t key);
    int32_t CurrentKey() const { return m_iCurrentKey; }

    virtual QWidget* CreateHeader(QWidget* parent) = 0;
    // The page of a header choice; key 0 (and none by default) is the current state's page.
    virtual CWizardPage* CreateHeaderView(int32_t key, QWidget* parent) {
        (void)key;
        (void)parent;
        return nullptr;
    }
    // The page of the wizard's current state; none by default.
    virtual CWizardPage* CreateStatePage(QWidget* parent) {
        (void)parent;
        return nullptr;
    }
    virtual QWidget* CreateStatusView(QWidget* parent) {
        (void)parent;
        return nullptr;
    }
    // After every change the wizard reports (its buttons, its state).
    virtual void OnWizardChanged() {}

    void BringToTop() override;
    bool IsMinimized() const override;
    void OnButtonBarPlaced() override;

    CMdiChildFrame* Window() const { return m_pWnd.data(); }
    CWizardButtonBar* Bar() const { return m_pBar; }
    CWizzardView* View() const { return m_pView; }
    QWidget* Header() const { return m_pHeader; }
    CWizzardHandler* Wizard() const { return m_pWizard; }
    CInstrumentControllerBase& Controller() const { return m_rController; }
    void SetStatusText(const CStr& text);
    QString StatusText() const;

    // Mirrors the bar and, while the view follows the state, shows the page of a new state.
    void Refresh();

private:
    CInstrumentControllerBase& m_rController;
    CWizzardHandler* m_pWizard;
    QPointer<CMdiChildFrame> m_pWnd;
    QVBoxLayout* m_pLayout = nullptr;
    QWidget* m_pHeader = nullptr;
    CWizzardView* m_pView = nullptr;
    QLabel* m_pStatusLine = nullptr;
    CWizardButtonBar* m_pBar = nullptr;
    QWidget* m_pStatusView = nullptr;
    std::vector<SHeaderEntry> m_Entries;
    int32_t m_iCurrentKey = 0;
    // The state the page shows (a new state object gets a new page).
    const CWizzardState* m_pShownState = nullptr;
    int16_t m_iShownId = -1;
    bool m_fRefreshing = false;
    bool m_fWindowGone = false;
    bool m_fDefaultSize = false;  // SetDefaultClientSize was called
};

// The size of the wizard's buttons: the text "HHHHHHHH" in the dialog font with 8 pixels each side.
QSize WizardButtonSize();
