// The analyzer's configuration form: identity and versions, the volume correction, the fields its
// holders add (calibration dates, the start-up exchange's address and buttons) and the button that
// asks the analyzer to initialise its data storage.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "desktop/instrument/startup_fe.h"
#include "desktop/ui/form_dialog.h"

class CInstConfig6573;

enum EInstConfigControls : unsigned {
    kInstConfigTemplate = 30000,
    kCtlConfigSerial = 102,
    kCtlConfigBootVersion = 103,
    kCtlConfigAppVersion = 104,
    kCtlConfigProgram = 105,
    kCtlConfigPoPressure = 106,
    kCtlConfigPoUnit = 107,
    kCtlConfigInitStorage = 108,
    kCtlConfigVolCorr = 130,
    kCtlConfigModel = 131,
    kCtlConfigAddress = 100,
    kCtlConfigIpSetup = 101,
    kIpSetupTemplate = 1161,
    kCtlIpUnit = 1257,
    kMsgIpSent = 2346,
    kBoardIdTemplate = 1160,
    kCtlBoardChoice = 1284,
    kCtlBoardVersion = 1300,
    kCtlBoardDate = 1304,
    kCtlBoardPart = 1307,
    kCtlBoardRevision = 1311,
    kCtlBoardLabel1 = 1213,
    kCtlBoardValue1 = 1312,
    kCtlBoardLabel2 = 1315,
    kCtlBoardValue2 = 1314,
    kCtlBoardAppInfo = 1316,
    kMsgBoardModel = 2340,
    kMsgBoardSerial = 2341,
    kMsgBoardBaseAddress = 2342,
    kMsgBoardBlockSize = 2343,
    kMsgBoardSlot = 2344,
    kMsgBoardBackplane = 2345,
};

// The analyzer's address and mask as the controller reported them, edited and sent back.
class CIpSetupDlg : public CMessageFormDlg {
public:
    CIpSetupDlg(QWidget* parent, CInstInitStartup& startup);
    // The control ids of the four address fields, then the four mask fields.
    static const unsigned kAddressIds[4];
    static const unsigned kMaskIds[4];
    std::array<uint16_t, 4> address{};
    std::array<uint16_t, 4> mask{};

protected:
    bool OnInitDialog() override;

private:
    CInstInitStartup& m_startup;
    uint16_t m_unit = 1;
};

// Runs the IP set-up dialog; on OK the address is configured and sent with a warning that the
// analyzer must be restarted. Answers whether it was sent.
bool RunIpSetupDialog(CInstInitStartup& startup, QWidget* parent);
void RegisterIpSetupTemplate();

void RegisterInstConfigTemplate();

// The controller's board inventory, one board at a time: the backplane first, then slots 1-15
// chosen in the combo box.
class CConfigBoardID : public CMessageFormDlg {
public:
    CConfigBoardID(QWidget* parent, std::vector<CInstInitStartup::SBoardRecord> boards);
    // Fills the fields with board `index` (0 the backplane).
    void ShowBoard(int index);

protected:
    bool OnInitDialog() override;

private:
    std::vector<CInstInitStartup::SBoardRecord> m_boards;
};
void RegisterBoardIdTemplate();
void RunBoardIdDialog(const CInstInitStartup& startup, QWidget* parent);

class CInstConfig6573Dlg : public CMessageFormDlg {
public:
    CInstConfig6573Dlg(QWidget* parent, CInstConfig6573& config);
    // The volume correction as the form holds it (the configuration takes it on OK).
    double VolumeCorrection() const { return m_volCorr; }
    // Run once the form's window and fields are up (holders that fill in their controls).
    void AfterInit(std::function<void(QWidget*)> action) {
        m_afterInit.push_back(std::move(action));
    }

protected:
    bool OnInitDialog() override;

private:
    int OnInitDataStorage(zEvent*);

    CInstConfig6573& m_config;
    double m_volCorr;
    std::vector<std::function<void(QWidget*)>> m_afterInit;
};

// The whole command: runs the dialog modally, then writes and logs a changed volume correction
// and tells the holders (accepted), or puts the value back and tells them (cancelled). Answers
// whether the dialog was accepted.
bool RunInstConfig6573Dialog(CInstConfig6573& config, QWidget* parent = nullptr);
