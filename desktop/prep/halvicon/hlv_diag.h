// The diagnostics of a vacuum degas unit: when its roughing pump is next due for service (the
// cycle and the last service kept in the unit's settings section) and the last manifold outgas
// rate the unit measured. The record is kept in the unit's status file (subset 1616); the
// window draws it with the analyzer's diagnostics tiles.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/control/views/diag_views.h"
#include "desktop/prep/halvicon/hlv_sources.h"
#include "desktop/records/coord_subset.h"

class CInstConfig941;
class CInstrumentHLV;

class CDiagDataHLV : public COperHLVSnk {
public:
    enum : unsigned { kMsgServiceTitle = 2931, kMsgServiceOverdue = 2932, kMsgOutgasTitle = 2933 };
    static constexpr int32_t kServiceCycleDays = 365;
    // The limit of the manifold outgas rate: the gas of 1/6000 mmHg in 50 cm3 at 300 K, in cm3
    // STP (p V / T x 273.15 / 760, an ideal gas), about 9.98e-6.
    static float OutgasLimit();

    // `statusRecord`: the record that holds the unit's status file (the degas samples record).
    CDiagDataHLV(CInstConfig941& config, CInstrumentHLV& unit, CCoordSubset& statusRecord);
    ~CDiagDataHLV() override;
    CDiagDataHLV(const CDiagDataHLV&) = delete;
    CDiagDataHLV& operator=(const CDiagDataHLV&) = delete;

    std::shared_ptr<CDiagData> Data() const { return m_pData; }
    CServiceDueDiag* ServiceDue() const;
    CManifoldOutgasRateDiag* OutgasRate() const;

    void OnOutgasRate(float rate) override;

private:
    class CRecord;
    std::shared_ptr<CDiagData> m_pData;
    std::unique_ptr<CRecord> m_pRecord;
};

// The diagnostics window of a unit.
class CHLVDiagWindow : public QWidget {
public:
    CHLVDiagWindow(const CInstConfig941& config, const std::shared_ptr<CDiagData>& data,
                   QWidget* parent);
    ~CHLVDiagWindow() override = default;
    CDiagViewBase* View() const { return m_pView.get(); }

private:
    std::unique_ptr<CDiagViewBase> m_pView;
};
