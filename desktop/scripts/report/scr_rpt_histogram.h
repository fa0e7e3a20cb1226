// The histogram item of a data report: how often the recorded values of up to six channels fall
// into equal bins over a range (linear or logarithmic), drawn as bars over the bin centres.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "desktop/scripts/report/scr_rpt_item.h"

class CReportGraphData;

// The counts of one series: bins over low..high, and the values below and above the range.
class CHistogramBins {
public:
    void SetUp(uint32_t bins, double low, double high, bool logarithmic);
    // The count that x falls into (a bin, the underflow or the overflow).
    double& FindCell(double x);
    std::vector<double> GetCentres() const;
    const std::vector<double>& GetBins() const { return m_bins; }
    double GetUnderflow() const { return m_underflow; }
    double GetOverflow() const { return m_overflow; }

private:
    bool m_log = false;
    double m_low = 0;
    double m_high = 0;
    double m_overflow = 0;
    double m_underflow = 0;
    std::vector<double> m_bins;
    double m_tLow = 0;
    double m_tHigh = 0;
};

class CScrRptHistogram : public CScrRptItem {
public:
    static constexpr unsigned kMsgDefaultTitle = 2167;
    static constexpr uint16_t kSeriesCount = 6;
    static constexpr uint16_t kNoChannel = 0xFFFF;
    static constexpr int kOldTitleWidth = 64;
    // Points beyond this many are not counted.
    static constexpr uint32_t kPointLimit = 65535;

    explicit CScrRptHistogram(uint32_t kind);

    uint8_t GetVersion() const override { return 4; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override {
        return m_showIf.GetDataSize() + m_title.GetStreamSize() + 45;
    }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint16_t GetKind() const override { return kHistogram; }
    std::unique_ptr<CScrRptPageView> CreateView(QWidget* parent, QWidget* host, const QRect& rect,
                                                const CScrRecTable& table, CScrCollTableData& data,
                                                std::shared_ptr<CSampleLog> log) override;
    bool Edit(QWidget* parent, const CScrRecTable* table, int32_t unused) override;
    CReportDataItemBase* AddToReport(CReportTypeData& section, CReportModel& model,
                                     CReportDataItemBase* last, const CScrRecTable& table,
                                     CScrCollTableData& data,
                                     const std::shared_ptr<CSampleLog>& log,
                                     const CStr& reportTitle) override;
    CReportDataItemBase* AddOptionSection(CReportTypeData& section, CReportModel& model,
                                          CReportDataItemBase* last) const override;

    void BuildGraph(CReportGraphData& graph, CReportModel& model) const;
    void FillHistogram(CReportGraphData& graph, const CScrRecTable& table,
                       CScrCollTableData& data) const;

    std::array<uint16_t, kSeriesCount> m_channels{};
    std::array<uint16_t, kSeriesCount> m_enabled{};
    uint16_t m_scale = 1;  // 1 linear, 0 logarithmic
    double m_min = 0;
    double m_max = 1.0;
    uint16_t m_binCount = 128;
};
