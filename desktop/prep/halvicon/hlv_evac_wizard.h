// The evacuate and backfill functions of a vacuum degas unit: confirm-only functions of the
// confirm-and-monitor framework. Their one page takes the conditions (in the user's pressure
// unit) and the ports; Start hands them to the unit's degas control, which sends them to the
// unit, and the function ends. The conditions and the port choice are the function's saved
// record, so the next opening offers the conditions last used.
#pragma once

#include <QPointer>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/control/confirm_monitor.h"
#include "desktop/control/frames/wizard_frame.h"
#include "desktop/prep/halvicon/hlv_degas.h"

class CInstrumentHLV;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;

namespace NEvacBackfill {

class CConfirmView;

// What one function works on: its mode (1 evacuate, 0 backfill), its conditions and its ports.
class CConfig {
public:
    enum EMode : uint8_t { kBackfill = 0, kEvacuate = 1 };
    CConfig(uint8_t mode, CCond& cond) : m_uMode(mode), m_rCond(cond) {}
    virtual ~CConfig() = default;
    CConfig(const CConfig&) = delete;
    CConfig& operator=(const CConfig&) = delete;

    virtual uint16_t& GetPortSelected(int port) = 0;
    virtual int GetPortCount() const = 0;
    virtual bool HasGasList() const = 0;
    virtual std::vector<CStr> GetGasList() const = 0;
    virtual bool IsPortExcluded(int port) const = 0;
    virtual bool IsPortInUse(int port) const = 0;

    uint8_t GetMode() const { return m_uMode; }
    bool IsEvacuation() const { return m_uMode == kEvacuate; }
    CCond& Cond() const { return m_rCond; }

private:
    uint8_t m_uMode;
    // The unit's kept conditions of this mode (they outlive the function's windows).
    CCond& m_rCond;
};

// The function type: its saved record (version 1: the conditions, then one u16 selection flag per
// port), its page and its window size. Start is the derived type's.
class CWizType : public CWizConfMonType {
public:
    static constexpr unsigned kMsgPortTaken = 8422;

    CWizType(const SWizConfMonSettings& settings, std::shared_ptr<CConfig> config,
             CInstConfigBase* instConfig, CInstLog* log);
    ~CWizType() override;

    CConfig& Config() const { return *m_pConfig; }
    // The port flags go back to none; the conditions stay as the unit keeps them.
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    std::unique_ptr<CWizConfMonOp> CreateOp(CWizConfMonWizard* wizard) override;
    bool NeedsMonitoring() override { return false; }
    CStr GetCancelLogText() const override { return {}; }
    std::unique_ptr<CWizzardContent> CreateMonitorView() override { return nullptr; }
    int GetPreferredWidth() const override { return 67; }
    int GetPreferredHeight() const override { return m_pConfig->IsEvacuation() ? 23 : 20; }

    // At least one port is chosen (the fields cannot hold a value beyond their range).
    bool IsComplete() const;
    // Ports that came into use are unchosen; then Start follows completeness.
    void RefreshPorts();
    void EnableStart();
    void SetView(CConfirmView* view) { m_pView = view; }
    CConfirmView* View() const { return m_pView.data(); }
    CWizConfMonWizard* Wizard() const { return m_pWizard; }

protected:
    std::shared_ptr<CConfig> m_pConfig;
    CWizConfMonWizard* m_pWizard = nullptr;
    QPointer<CConfirmView> m_pView;
};

// The page: the mode's value fields, the gas choice when the configuration has gases, and one
// check box per port.
class CConfirmView : public CWizardPage {
public:
    CConfirmView(CWizType& type, QWidget* parent);
    ~CConfirmView() override;
    void Refresh() override;

    QCheckBox* PortBox(int port) const { return m_Ports.at(static_cast<size_t>(port)); }
    // Evacuation rate, unrestricted evacuation and vacuum level, or the backfill pressure.
    const std::vector<QDoubleSpinBox*>& Fields() const { return m_Fields; }
    QComboBox* Gases() const { return m_pGases; }
    QLabel* GasLabel() const { return m_pGasLabel; }

private:
    // One field's value into the conditions (0 to 2 evacuation rate, unrestricted evacuation,
    // vacuum level; 0 the backfill pressure).
    void TakeField(size_t field);

    CWizType& m_rType;
    std::array<QCheckBox*, 6> m_Ports{};
    std::vector<QDoubleSpinBox*> m_Fields;
    QComboBox* m_pGases = nullptr;
    QLabel* m_pGasLabel = nullptr;
};

}  // namespace NEvacBackfill

// The vacuum degas unit's six ports, none excluded, no gas choice; a port is in use while the
// unit's configuration says so.
class CEvacBackfillConfig941 : public NEvacBackfill::CConfig {
public:
    CEvacBackfillConfig941(uint8_t mode, CDegasSystem941& degas,
                           std::shared_ptr<CInstrumentHLV> instrument);
    uint16_t& GetPortSelected(int port) override;
    int GetPortCount() const override { return 6; }
    bool HasGasList() const override { return false; }
    std::vector<CStr> GetGasList() const override { return {}; }
    bool IsPortExcluded(int) const override { return false; }
    bool IsPortInUse(int port) const override;
    CDegasSystem941& Degas() const { return m_rDegas; }

private:
    CDegasSystem941& m_rDegas;
    std::shared_ptr<CInstrumentHLV> m_pInstrument;
    std::array<uint16_t, 6> m_Selected{};
    uint16_t m_uOutside = 0;
};

class CWizTypeEvacBackfill941 : public NEvacBackfill::CWizType {
public:
    static constexpr unsigned kMsgEvacCaption = 8549;
    static constexpr unsigned kMsgBackfillCaption = 8550;
    static SWizConfMonSettings Settings(bool evacuate);

    CWizTypeEvacBackfill941(CDegasSystem941& degas,
                            const std::shared_ptr<CEvacBackfillConfig941>& config,
                            CInstConfigBase* instConfig, CInstLog* log);
    ~CWizTypeEvacBackfill941() override;

    // The menu command: a free port and none of the unit's run functions open.
    bool IsAvailable() const override;
    // Start itself checks the ports; the function is open, so the unit counts as busy.
    bool CanStart() override { return true; }
    // While the page is open the unit's other run functions wait.
    void MarkBusy() override;
    void ClearBusy() override;
    // Start: the chosen ports that are still free get the conditions; a port taken meanwhile
    // stops everything and is named. True ends the function.
    bool Prepare() override;

private:
    CDegasSystem941& m_rDegas;
    bool m_fHoldsBusy = false;
};

// The window of an evacuate or backfill function.
class CEvacBackfillWizardFrame : public CWizardFrameBase {
public:
    CEvacBackfillWizardFrame(CWizConfMon& controller, NEvacBackfill::CWizType& type);
    QWidget* CreateHeader(QWidget* parent) override;
    CWizardPage* CreateStatePage(QWidget* parent) override;
    void OnWizardChanged() override;

private:
    CWizConfMon& m_Controller;
    NEvacBackfill::CWizType& m_Type;
};
