// The two-dimensional statistics item: a straight-line fit of one recorded signal against the
// time or another signal, and up to fifteen values of it (slope, intercepts, correlation, spreads,
// ranges, deviation from the line, the 10-90 % rise), each optionally judged against limits.
#pragma once

#include <array>
#include <cstdint>

#include "desktop/scripts/report/scr_rpt_1dstat.h"
#include "linklib/numlnfit.h"

// The fit choice: x kind (0 recorded minutes, 1 minutes since the first point, 2 a signal),
// x and y signals, an optional x range, and the x and y unit choices.
class CScr2DComboBoxData : public CDataContainer {
public:
    CScr2DComboBoxData() { CScr2DComboBoxData::SetDefaults(); }
    void SetDefaults() override;
    uint32_t GetDataSize() const override { return 29; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint16_t xKind = 1;
    uint16_t xSignal = 0;
    uint16_t ySignal = 0;
    uint16_t xRangeUsed = 0;
    double xMin = 0;
    double xMax = 1.0;
    uint16_t xUnit = 0;
    uint16_t yUnit = 0;
};

// What the second pass over the points gives.
struct SScrFitExtras {
    double largestRelativeDeviation = 0;
    double largestDifference = 0;
    double y10 = 0;
    double y90 = 0;
};

class CScrRpt2DStat : public CScrRptItem {
public:
    static constexpr uint16_t kValueCount = 15;
    static constexpr unsigned kMsgDefaultName = 2154;
    // Values 12 and 13 take this when the second fit has too few points.
    static constexpr double kNotAvailable = 2.2250738585072014e-308;
    // Versions 1 to 6 kept the name as 64 narrow characters.
    static constexpr int kOldNameWidth = 64;

    explicit CScrRpt2DStat(uint32_t kind);

    uint8_t GetVersion() const override { return 10; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint16_t GetKind() const override { return kStat2D; }
    std::unique_ptr<CScrRptPageView> CreateView(QWidget* parent, QWidget* host, const QRect& rect,
                                                const CScrRecTable& table, CScrCollTableData& data,
                                                std::shared_ptr<CSampleLog> log) override;
    CReportDataItemBase* AddToReport(CReportTypeData& section, CReportModel& model,
                                     CReportDataItemBase* last, const CScrRecTable& table,
                                     CScrCollTableData& data,
                                     const std::shared_ptr<CSampleLog>& log,
                                     const CStr& reportTitle) override;
    SScrRptStatusEntry GetStatus(const CScrRecTable& table, CScrCollTableData& data) override;
    bool Edit(QWidget* parent, const CScrRecTable* table, int32_t unused) override;
    CReportDataItemBase* AddOptionSection(CReportTypeData& section, CReportModel& model,
                                          CReportDataItemBase* last) const override;

    SScrStatResult Evaluate(uint16_t n, double value) const;
    CStr FormatValue(double value, uint16_t n) const;
    CStr GetUnitText(uint16_t n) const;
    void FillReportTable(COptionTableBuilder& table, const CScrRecTable& recTable,
                         CScrCollTableData& data) const;

    CScr2DComboBoxData m_choice;
    std::array<CScrRpt1DStat::SStatistic, kValueCount> m_values;
};

// x and y of every counted point into the fit and the two accumulators.
void FitTable2D(const CScrRecTable& table, CScrCollTableData& data, CNumLineFit& fit,
                CRunningStatistics& xStats, CRunningStatistics& yStats,
                const CScr2DComboBoxData& choice);
// The second pass: the fit of the points between 10 % and 90 % of the y span, the largest
// relative deviation from the first line and the largest x-y difference.
void RefitTable2D(const CScrRecTable& table, CScrCollTableData& data, const CNumLineFit& first,
                  const CRunningStatistics& yStats, CNumLineFit& second, SScrFitExtras& extras,
                  const CScr2DComboBoxData& choice);
// Value n; ok false and 0 outside 0 to 14; needsFit when it comes from the first fit.
double ComputeFitValue(uint16_t n, const CNumLineFit& first, const CNumLineFit& second,
                       const CRunningStatistics& xStats, const CRunningStatistics& yStats,
                       const SScrFitExtras& extras, bool& ok, bool& needsFit);
double ScaleFitValue(uint32_t kind, uint16_t n, double value, const CScr2DComboBoxData& choice);
