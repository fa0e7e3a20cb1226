// The analyzer's configuration form: identity and versions, the volume correction, the fields its
// holders add (calibration dates, the start-up exchange's address and buttons) and the button that
// asks the analyzer to initialise its data storage.
#pragma once

#include <array>
#include <functional>
#include <vector>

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
};

class CInstInitStartup;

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
