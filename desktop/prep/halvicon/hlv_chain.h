// The vacuum degas units of the program: which are configured (the "Halvicon %d" sections of the
// settings file), the "Halvicon" popup of the menu bar with its Add and Remove commands, a
// connect menu for every configured unit that is not connected, and the start of the units one
// after another once the main window's loop runs.
//
// The program makes the chain at frame set-up (StartHalviconChain) and releases it at exit
// (StopHalviconChain), after the units' systems went.
#pragma once

#include <QMenu>
#include <QPointer>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "desktop/prep/halvicon/hlv_demo_physical.h"

class CInstInit941;
class CProfileFile;
class QAction;
class QDialog;
class QMenu;
class QMenuBar;
class QWidget;

struct SHalviconHost {
    QMenuBar* menuBar = nullptr;    // the popup goes in at position 1
    QWidget* mainWindow = nullptr;  // parent of the dialogs and windows
    CProfileFile* settings = nullptr;
    std::string programFolder;  // the units' files lie in "Halvicon" below it
    HLVSimNow demoClock;        // the simulated units' clock (the wall clock when empty)
    // Each unit's menu goes into the menu bar itself, and there is no Halvicon popup (also set
    // by feature option 3075 of the default document, StartHalviconChain).
    bool topLevelMenus = false;
};

class CHalviconChain {
public:
    static constexpr int kMaxUnits = 4;
    enum : unsigned {
        kMsgPopup = 8410,
        kMsgAdd = 8411,
        kMsgRemove = 8412,
        kMsgNoAddress = 8415,
        kMsgNoFreeSlot = 8416,
        kMsgUnitMenu = 8619,
    };

    static constexpr int32_t kOptTopLevelMenus = 3075;
    // The product family of the unit's service-test files ("*.SVT-941", subset 1620).
    static constexpr const char16_t* kFamilyName = u"Halvicon";
    static constexpr uint16_t kServiceTestSubset = 1620;
    static constexpr uint16_t kDefaultDocumentSubset = 300;
    // Feature option 3075 of the file subsystem's default document.
    static bool UsesTopLevelMenus();

    static CHalviconChain* Create(const SHalviconHost& host);
    static CHalviconChain* Get();
    static void Release();
    ~CHalviconChain();
    CHalviconChain(const CHalviconChain&) = delete;
    CHalviconChain& operator=(const CHalviconChain&) = delete;
    // Makes the unit's service-test files known to the file manager by their family name.
    static void RegisterServiceTestFamily();

    const SHalviconHost& Host() const { return m_Host; }
    int Renumber(bool compact);
    std::vector<int> GetConfiguredSlots() const;
    int UnitCount() const { return m_iUnitCount; }
    // The settings files of this program and of the other installations on this computer (the
    // list of installed programs, and the program entered under the unit's registry key), this
    // program's own first, each once.
    std::vector<std::string> InstallationFiles() const;
    // The registry stand-in (an INI file of the user's config folder) and the value a unit's
    // addition writes there: this program's file, so other installations find its units.
    static std::string RegistryFile();
    static constexpr const char* kRegistryKey = "SOFTWARE\\Classes\\Quorvane\\941\\path";
    void WriteRegistryValue() const;
    // Adds a unit with the trimmed serial text and starts it; false (after a warning) when it
    // could not be added.
    bool AddUnit(const std::string& serial);
    void RemoveUnit(int index);
    bool IsBusy() const;
    void SetConnecting(int unit, bool connecting);

    // The start of the configured units (the posted start runs it), and of one unit.
    void StartHalvicons();
    void StartHalvicon(int unit);

    // The unit menus sit in the popup in unit order, before Add and Remove.
    void InsertUnitMenu(int unit, QMenu* menu);
    void RemoveUnitMenu(int unit);
    void ShowConnectMenu(int unit);
    bool IsConnectMenuShown(int unit) const;

    QMenu* Popup() const { return m_pPopup.data(); }
    QAction* AddAction() const { return m_pAdd.data(); }
    QAction* RemoveAction() const { return m_pRemove.data(); }
    QDialog* AddDialog() const { return m_pAddDialog.data(); }
    QDialog* RemoveDialog() const { return m_pRemoveDialog.data(); }
    void OnAdd();
    void OnRemove();
    void UpdateAddRemove();
    // The unit being brought up (tests reach its simulated unit); null when none.
    CInstInit941* Starting(int unit) const;

private:
    explicit CHalviconChain(const SHalviconHost& host);
    void StartInSequence(int unit);
    void StartUnit(int unit, bool single);
    void Finished(int unit, bool single, bool up);
    std::string FreeAddress() const;

    SHalviconHost m_Host;
    QPointer<QMenu> m_pPopup;
    QPointer<QAction> m_pAdd;
    QPointer<QAction> m_pRemove;
    QPointer<QDialog> m_pAddDialog;
    QPointer<QDialog> m_pRemoveDialog;
    std::array<QPointer<QMenu>, 6> m_UnitMenus;
    std::array<bool, 6> m_Connect{};
    std::array<bool, 6> m_Connecting{};
    std::array<std::shared_ptr<CInstInit941>, 6> m_Starting;
    int m_iUnitCount = 0;
    std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
};

// The program's chain.
CHalviconChain* StartHalviconChain(const SHalviconHost& host);
void StopHalviconChain();
