// The windows of the vacuum degas units: the add and remove dialogs of the chain, the unit's
// status window (one row per port with its sample and run state, the unit's pressures) and the
// degas dialog that starts samples on free ports.
#pragma once

#include <QDialog>
#include <QWidget>
#include <array>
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
class QTableWidget;

// A pressure the unit reported, as the status window shows it: a value that is not a number
// is refused (shown as dashes), one outside the pressure's range is shown at the range's limit.
QString HLVPressureText(float value);

class CHLVAddDialog : public QDialog {
public:
    CHLVAddDialog(CHalviconChain& chain, QWidget* parent);
    QLineEdit* SerialEdit() const { return m_pSerial; }

private:
    void OnOk();
    CHalviconChain& m_Chain;
    QLineEdit* m_pSerial = nullptr;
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

class CHLVStatusView : public QWidget, public COperHLVSnk, public CManualHLVSnk {
public:
    enum EColumn { kPort = 0, kSample = 1, kState = 2 };
    CHLVStatusView(const CInstConfig941& config, CInstrumentHLV& unit, QWidget* parent);
    ~CHLVStatusView() override;
    QTableWidget* Table() const { return m_pTable; }
    QLabel* Pressures() const { return m_pPressures; }

    void OnPortState(int port, uint32_t code, const CStr& text) override;
    void OnPortName(int port, const CStr& name) override;
    void OnVacuumGauge(float gauge, float transducer) override;

private:
    QTableWidget* m_pTable = nullptr;
    QLabel* m_pPressures = nullptr;
};

// Reads the degas conditions of a sample file ("*.SMP") or a degas-conditions file into
// `conditions`; false when the file holds none.
bool LoadHLVConditions(const CFileSpec& file, CDegasCond& conditions);

class CHLVDegasDialog : public QDialog {
public:
    // The unit's other run dialogs are held off while it is open.
    CHLVDegasDialog(CDegasSystem941& degas, QWidget* parent);
    ~CHLVDegasDialog() override;
    QCheckBox* PortBox(int port) const { return m_Use[static_cast<size_t>(port)]; }
    QLineEdit* FileEdit(int port) const { return m_Files[static_cast<size_t>(port)]; }
    // Checks the chosen files and starts them; false (with the problems shown) when nothing
    // was started.
    bool Start();

private:
    void Refresh();
    CDegasSystem941& m_Degas;
    std::array<QCheckBox*, 6> m_Use{};
    std::array<QLineEdit*, 6> m_Files{};
};

// Evacuates or backfills chosen ports with no degas program. While it is open the unit's other
// run dialogs are held off (the degas control is busy).
class CHLVEvacBackfillDialog : public QDialog {
public:
    CHLVEvacBackfillDialog(CDegasSystem941& degas, bool evacuate, QWidget* parent);
    ~CHLVEvacBackfillDialog() override;
    QCheckBox* PortBox(int port) const { return m_Use[static_cast<size_t>(port)]; }
    // The value fields: evacuation rate, unrestricted evacuation and vacuum level, or the
    // backfill pressure.
    const std::vector<QDoubleSpinBox*>& Fields() const { return m_Fields; }
    QPushButton* StartButton() const { return m_pStart; }
    bool Start();

private:
    void Refresh();
    CDegasSystem941& m_Degas;
    bool m_fEvacuate;
    std::array<QCheckBox*, 6> m_Use{};
    std::vector<QDoubleSpinBox*> m_Fields;
    QPushButton* m_pStart = nullptr;
};

// The conditions each port starts with when the operator asks for a start at the unit, taken
// from sample or degas-conditions files and kept in the unit's settings file.
class CHLVQuickStartDialog : public QDialog {
public:
    CHLVQuickStartDialog(CDegasSystem941& degas, QWidget* parent);
    QLineEdit* FileEdit(int port) const { return m_Files[static_cast<size_t>(port)]; }
    bool Save();

private:
    CDegasSystem941& m_Degas;
    std::array<QLineEdit*, 6> m_Files{};
};
