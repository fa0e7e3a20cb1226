/*
 * Ties a degas unit's diagnostics to its status file and shows them in a window. The constructor
 * builds two items, the service date and the outgas rate, and wraps their bytes in a nested record
 * below the status record. Outgas rates come in through the operation source and go into item 1;
 * when the data calls onSave, the record is written. Data() shares the items, so they can outlive
 * this object.
 */
#include "desktop/prep/halvicon/hlv_diag.h"

#include <QFontMetrics>
#include <QVBoxLayout>

#include "desktop/core/str.h"
#include "desktop/prep/halvicon/hlv_degas.h"
#include "desktop/prep/halvicon/hlv_instrument.h"

namespace {
constexpr unsigned kMsgDiagTitle = 8552;
}  // namespace

// The record's bytes as subset 1616 of the unit's status file, a part of the record that holds
// the file.
class CDiagDataHLV::CRecord : public CCoordSubset {
public:
    CRecord(CCoordSubset& statusRecord, CDiagData& data)
        : CCoordSubset(&statusRecord), m_Data(data) {
        // With no file behind the status record nothing is created, and the data keeps the
        // defaults it was given before.
        if (GetRootFile() == nullptr) return;
        Initialize();
        Save();
    }
    uint16_t GetSubsetId() const override { return CDiagData::kSubsetId; }
    void SetDefaults() override { m_Data.SetDefaults(); }
    uint32_t GetDataSize() const override { return m_Data.GetDataSize(); }
    uint16_t ReadData(CInStream& in) override {
        // All bytes are collected before the data sees them, so a record cut short changes nothing
        // here; Read then sets the defaults.
        std::vector<uint8_t> bytes(m_Data.GetDataSize());
        for (uint8_t& b : bytes)
            if (!in.Get(b)) return 0;
        return m_Data.ReadData(bytes) ? 1 : 0;
    }
    uint16_t WriteData(COutStream& out) const override {
        for (uint8_t b : m_Data.WriteData()) out.PutU8(b);
        return 1;
    }
    // The record's version byte is the diagnostics data's own first byte.
    uint16_t Read(CInStream& in) override {
        if (ReadData(in) == 0) {
            SetDefaults();
            return 0;
        }
        return 1;
    }
    uint16_t Write(COutStream& out) const override { return WriteData(out); }
    void Save() {
        if (!IsOpen()) return;
        Create(CFileSpec());
        Flush();
    }

private:
    CDiagData& m_Data;
};

float CDiagDataHLV::OutgasLimit() {
    // About 2.78e-5 for p V / T; the gas constant is left out because it cancels in the change to
    // STP.
    const double moles = (1.0 / 6000.0) * 50.0 / 300.0;  // mmHg cm3 / K
    return static_cast<float>(moles * 273.15 / 760.0);
}

CDiagDataHLV::CDiagDataHLV(CInstConfig941& config, CInstrumentHLV& unit, CCoordSubset& statusRecord)
    : m_pData(std::make_shared<CDiagData>(CStr::FromUtf8(config.GetTitle()))) {
    // The order of the two AddDiag calls fixes the item numbers, 0 for service and 1 for outgas,
    // which the getters and OnOutgasRate use.
    m_pData->AddDiag(new CServiceDueDiag(m_pData.get(), &config, kServiceCycleDays,
                                         StringTable::Visible(kMsgServiceTitle),
                                         StringTable::Visible(kMsgServiceOverdue),
                                         "RoughingPumpServiceCycle", "PumpServiceResetTime"));
    m_pData->AddDiag(new CManifoldOutgasRateDiag(m_pData.get(), OutgasLimit(),
                                                 StringTable::Visible(kMsgOutgasTitle)));
    m_pData->SetDefaults();
    // Built after the defaults, since its constructor may save the data at once, and before
    // onSave, whose handler uses it.
    m_pRecord = std::make_unique<CRecord>(statusRecord, *m_pData);
    m_pData->onSave = [this](const std::vector<uint8_t>&) { m_pRecord->Save(); };
    Attach(&unit.OperationSource());
}

CDiagDataHLV::~CDiagDataHLV() {
    // Detached first so that no rate arrives during teardown; onSave is emptied because the shared
    // data may live on and would call into a deleted object.
    Detach();
    m_pData->onSave = nullptr;
    m_pRecord.reset();
}

CServiceDueDiag* CDiagDataHLV::ServiceDue() const {
    return dynamic_cast<CServiceDueDiag*>(m_pData->GetItem(0));
}

CManifoldOutgasRateDiag* CDiagDataHLV::OutgasRate() const {
    return dynamic_cast<CManifoldOutgasRateDiag*>(m_pData->GetItem(1));
}

void CDiagDataHLV::OnOutgasRate(float rate) {
    if (rate == 0.0f) return;  // no measurement yet
    m_pData->SetItemData(1, {static_cast<double>(rate)});
}

CHLVDiagWindow::CHLVDiagWindow(const CInstConfig941& config, const std::shared_ptr<CDiagData>& data,
                               QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HLVDiagViewWindow"));
    setWindowTitle(CStr(LoadFormat(kMsgDiagTitle) % CStr::FromUtf8(config.GetName())).ToQString());
    const QFontMetrics fm(font());
    const QSize size(fm.averageCharWidth() * 64, (fm.height() + fm.leading()) * 9);
    m_pView =
        std::make_unique<CDiagViewBase>(data, this, QRect(QPoint(0, 0), size), QColor(Qt::white));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (QWidget* view = m_pView->GetWnd()) layout->addWidget(view);
    resize(size);
}
