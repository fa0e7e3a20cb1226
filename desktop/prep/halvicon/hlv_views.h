// The windows of the vacuum degas units: the add and remove dialogs of the chain, the unit's
// status window (one row per port with its sample and run state, the unit's pressures) and the
// degas dialog that starts samples on free ports.
#pragma once

#include <QDialog>
#include <QWidget>
#include <array>

#include "desktop/prep/halvicon/hlv_sources.h"

class CDegasSystem941;
class CHalviconChain;
class CInstConfig941;
class CInstrumentHLV;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;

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

class CHLVDegasDialog : public QDialog {
public:
    CHLVDegasDialog(CDegasSystem941& degas, QWidget* parent);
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
