// The controllers of an instrument's functions: one menu command, one window opened on demand and
// at most one wizard that outlives the window. The window itself (a Qt frame in the program) is
// made by a factory; the rules of the command, the caption and the closing live here.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "desktop/control/wizard.h"
#include "desktop/core/str.h"

class CInstConfigBase;

struct CInstrumentControllerDescriptor {
    uint16_t commandId;
    uint16_t initiallyOpen;
    const char* windowName;
    unsigned caption;
    unsigned icon;
    unsigned minimizedCaption;  // 0: the normal caption
};

// The window of a controller as the controller sees it.
class CInstrumentSystemFrame {
public:
    virtual ~CInstrumentSystemFrame() = default;
    virtual void BringToTop() {}
    virtual bool IsMinimized() const { return false; }
    // Takes the wizard's button bar (the frame owns what it shows).
    void PlaceButtonBar(std::unique_ptr<CWizzardButtonView> bar) {
        m_pOwnedBar = std::move(bar);
        m_pButtonBar = m_pOwnedBar.get();
        OnButtonBarPlaced();
    }
    // A frame that draws the bar binds to it here.
    virtual void OnButtonBarPlaced() {}
    // The bar of the wizard whose buttons a close is routed through (none for plain windows).
    CWizzardButtonView* m_pButtonBar = nullptr;

private:
    std::unique_ptr<CWizzardButtonView> m_pOwnedBar;
};

class CInstrumentControllerBase {
public:
    static constexpr unsigned kMsgNotAvailable = 1994;

    CInstrumentControllerBase(CInstConfigBase* config, const CInstrumentControllerDescriptor& d,
                              bool fileCommand = false);
    virtual ~CInstrumentControllerBase();
    CInstrumentControllerBase(const CInstrumentControllerBase&) = delete;
    CInstrumentControllerBase& operator=(const CInstrumentControllerBase&) = delete;

    void AttachWizard(std::unique_ptr<CWizzardHandler> wizard, bool open);
    CWizzardHandler* GetWizard() const { return m_pWizard.get(); }
    int32_t GetCommandId() const { return m_iCommandId; }
    CInstrumentSystemFrame* GetFrame() const { return m_pFrame.get(); }
    bool IsOpenFlag() const { return m_fOpen; }
    CInstConfigBase* Config() const { return m_pConfig; }

    virtual void ReportNotAvailable();
    virtual std::unique_ptr<CInstrumentSystemFrame> CreateFrame() = 0;
    // Whether the command may be chosen now.
    virtual bool UpdateMenuItem() { return true; }
    virtual void OnWindowShown(bool restored) { (void)restored; }
    virtual void OnMenuCommand();
    void ShowFrame();
    // The window's close: a running function closes through its wizard's buttons 2 or 3.
    bool CanClose();
    void OnFrameClosed(bool byUser);
    // The caption: "%d" takes the unit number, anything else the instrument's display name.
    CStr GetCaption(bool minimized) const;
    // What a failed command showed (message ids), for the program's note sink and tests.
    std::function<void(unsigned)> m_ShowWarning;

    // The window's saved placement: eleven integers in the instrument's section of the settings
    // file under the window's name (open flag, flags, show state, minimised x and y, maximised
    // x and y, normal left, top, right, bottom). The open flag is set when the window is shown,
    // cleared when the user closes it and kept when the program ends.
    enum EPlacement : size_t {
        kOpen = 0,
        kShow = 2,
        kLeft = 7,
        kTop = 8,
        kRight = 9,
        kBottom = 10
    };
    using SPlacement = std::array<int32_t, 11>;
    const SPlacement& GetPlacement() const { return m_aPlacement; }
    // The open flag the settings file holds (the descriptor's when nothing is saved).
    bool SavedOpenFlag() const { return m_aPlacement[kOpen] != 0; }
    // The window's normal rectangle and show state (1 normal, 2 minimised, 3 maximised), saved.
    void StorePlacement(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t show);

    // The data-file command of a controller made with the file-command flag: a "*.DB3" file
    // chosen in the instrument's folder goes to the instrument kind's data-file handler, and the
    // instrument's view is refreshed. Nothing happens when the user cancels.
    void OpenDataFile();
    bool IsFileCommand() const { return m_fFileCommand; }
    // The handler the instrument kind provides for a chosen data file; the refresh of the
    // instrument system's view.
    std::function<void(const std::string& path)> m_DataFileHandler;
    std::function<void()> m_RefreshView;

protected:
    // Destroys the window (a derived controller calls it first in its destructor, so that the
    // window never outlives what it shows).
    void DropFrame();
    void SavePlacement();

    CInstConfigBase* m_pConfig;
    CInstrumentControllerDescriptor m_Desc;
    bool m_fFileCommand;
    int32_t m_iCommandId;
    bool m_fOpen = false;
    std::unique_ptr<CInstrumentSystemFrame> m_pFrame;
    std::unique_ptr<CWizzardHandler> m_pWizard;
    SPlacement m_aPlacement{0, 0, 1, -1, -1, -1, -1, 0, 0, 0, 0};
};
