// The windows of the vacuum degas units: the add and remove dialogs of the chain, the unit's
// status window (one row per port with its sample and run state, the unit's pressures) and the
// degas dialog that starts samples on free ports.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "desktop/core/formatter.h"
#include "desktop/prep/halvicon/hlv_calibration.h"
#include "desktop/prep/halvicon/hlv_sources.h"
#include "desktop/ui/base_view.h"

class CDegasCond;
class CDegasSystem941;
class CFileSpec;
class CHalviconChain;
class CInstConfig941;
class CInstrumentHLV;
class QCheckBox;
class QDoubleSpinBox;
class QPushButton;
class QRadioButton;
class QLabel;
class QLineEdit;
class QListWidget;
class QMessageBox;
class QTableWidget;

// A pressure the unit reported, as the status window shows it: a value that is not a number
// is refused (shown as dashes), one outside the pressure's range is shown at the range's limit.
QString HLVPressureText(float value);

class CHLVAddDialog : public QDialog {
public:
    static constexpr unsigned kMsgNoInstallationList = 8413;

    CHLVAddDialog(CHalviconChain& chain, QWidget* parent);
    QLineEdit* SerialEdit() const { return m_pSerial; }
    // What the dialog does as it opens: collects the serial numbers the units of this computer's
    // installations already have, and warns (8413) when the list of installations cannot be read.
    void ShowAndCollect();

private:
    // False when the list of installations is not there; the serial numbers of this program's
    // own units (and of the program registered for the unit family) are collected all the same.
    bool CollectUsedSerials();
    void OnOk();
    struct SUsedSerial {
        long number;
        std::string iniFile;
    };
    CHalviconChain& m_Chain;
    QLineEdit* m_pSerial = nullptr;
    std::vector<SUsedSerial> m_Used;
};

class CHLVRemoveDialog : public QDialog {
public:
    CHLVRemoveDialog(CHalviconChain& chain, QWidget* parent);
    QListWidget* Units() const { return m_pList; }

private:
    void Fill();
    void OnRemove();
    CHalviconChain& m_Chain;
    QListWidget* m_pList = nullptr;
};

// The unit's configuration: its title, the three description texts of the configuration (the
// third is the program's name), its serial number, and a button that removes the unit (closing
// the dialog as accepted). The button is off while a run holds the unit.
class CHLVConfigDialog : public QDialog, public CMMBaseView {
public:
    enum : unsigned { kMsgTitle = 8409 };
    // The holders registered with `config` (the unit's calibration among them) fill in their
    // fields while the dialog is built.
    CHLVConfigDialog(CInstConfig941& config, QWidget* parent);
    ~CHLVConfigDialog() override;
    QWidget* GetWnd() const override { return const_cast<CHLVConfigDialog*>(this); }
    bool RemoveRequested() const { return m_fRemove; }
    QPushButton* RemoveButton() const { return m_pRemove; }

private:
    bool m_fRemove = false;
    QPushButton* m_pRemove = nullptr;
};

// The two calibrations the unit's controller runs itself, each from its own dialog: the pressure
// scale (reset to the nominal transducer, or scale it to a pressure) and the vacuum level. "Read"
// fills the field with the unit's own reading when that lies in the field's range; OK sends the
// calibration and asks the unit for its new record, which completes it.
class CHLVCalDialog : public QDialog, public CComHLVOpFENotify {
public:
    enum EKind { kPressureScale, kVacuumLevel };
    enum : unsigned {
        kMsgVacuumOutOfRange = 8439,
        kMsgPressureOutOfRange = 8440,
        kMsgVacuumTitle = 8441,
        kMsgPressureTitle = 8442,
    };
    CHLVCalDialog(EKind kind, CCalSystemHLV& calibration, const CInstConfig941& config,
                  CComHLVOpFE* fe, QWidget* parent);
    QLineEdit* Field() const { return m_pField; }
    QRadioButton* ResetChoice() const { return m_pReset; }
    QPushButton* ReadButton() const { return m_pRead; }

    void OnPressureReading(float pressure) override;
    void OnVacuumGaugeReading(float vacuum) override;

private:
    const TFormatter<double>& Format() const;
    void TakeReading(float value);
    void OnOk();

    EKind m_eKind;
    CCalSystemHLV& m_Calibration;
    CComHLVOpFE* m_pFE;
    QLineEdit* m_pField = nullptr;
    QRadioButton* m_pReset = nullptr;
    QRadioButton* m_pScale = nullptr;
    QPushButton* m_pRead = nullptr;
};

// One row per port: its sample, its state, and the buttons that hold or continue, skip the
// current step of, and cancel the port's run. Which buttons are offered follows the state the
// unit reports for the port.
class CHLVStatusView : public QWidget, public COperHLVSnk, public CManualHLVSnk {
public:
    enum EColumn { kPort = 0, kSample = 1, kState = 2, kHold = 3, kSkip = 4, kCancel = 5 };
    // Control ids of a port's buttons: the base plus the port (0-5).
    enum : int { kIdCancel = 100, kIdSkip = 200, kIdHold = 300 };
    enum : unsigned {
        kMsgSkipQuestion = 8369,
        kMsgCancelQuestion = 8370,
        kMsgBackfill = 8473,
        kMsgHold = 8524,
        kMsgContinue = 8525,
        kMsgSkip = 8526,
        kMsgCancel = 8527,
    };
    CHLVStatusView(const CInstConfig941& config, CInstrumentHLV& unit, QWidget* parent);
    ~CHLVStatusView() override;
    QTableWidget* Table() const { return m_pTable; }
    QLabel* Pressures() const { return m_pPressures; }
    QPushButton* HoldButton(int port) const { return m_Hold.at(static_cast<size_t>(port)); }
    QPushButton* SkipButton(int port) const { return m_Skip.at(static_cast<size_t>(port)); }
    QPushButton* CancelButton(int port) const { return m_Cancel.at(static_cast<size_t>(port)); }
    // The open question of a port's skip or cancel (null when none): it belongs to its port's
    // step, and is closed, as declined, once the port no longer offers what it asks.
    QMessageBox* Question() const;

    void OnPortState(int port, uint32_t code, const CStr& text) override;
    void OnPortName(int port, const CStr& name) override;
    void OnVacuumGauge(float gauge, float transducer) override;

private:
    void OnCancel(int port);
    void OnSkip(int port);
    void OnHold(int port);
    // Asks the question of a port's skip or cancel (`kIdSkip`, `kIdCancel`) over this window;
    // Yes sends the command while the port still offers it.
    void Ask(int port, int action, const CStr& text);
    void CloseQuestion();

    CInstrumentHLV& m_Unit;
    QTableWidget* m_pTable = nullptr;
    QLabel* m_pPressures = nullptr;
    std::array<QPushButton*, 6> m_Hold{};
    std::array<QPushButton*, 6> m_Skip{};
    std::array<QPushButton*, 6> m_Cancel{};
    std::array<uint32_t, 6> m_Codes{};
    QPointer<QWidget> m_pQuestion;
    int m_iQuestionPort = -1;
    int m_iQuestionAction = 0;
};

// Reads the degas conditions of a sample file ("*.SMP") or a degas-conditions file into
// `conditions`; false when the file holds none.
bool LoadHLVConditions(const CFileSpec& file, CDegasCond& conditions);
