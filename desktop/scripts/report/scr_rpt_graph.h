// The graph item of a data report: one mandatory and up to five further channels of a recording
// table plotted against the recorded time, the time since the first point or another channel,
// each curve on a y axis of its own.
#pragma once

#include <array>
#include <cstdint>

#include "desktop/scripts/report/scr_point_window.h"
#include "desktop/scripts/report/scr_rpt_item.h"

class CReportGraphData;

class CScrRptGraph : public CScrRptItem {
public:
    static constexpr unsigned kMsgDefaultTitle = 2151;
    static constexpr uint16_t kAxisCount = 7;
    static constexpr uint16_t kNoChannel = 0xFFFF;
    static constexpr int kOldTitleWidth = 64;
    enum EXMode : uint16_t { kRecordedTime = 0, kElapsedTime = 1, kChannelX = 2 };

    explicit CScrRptGraph(uint32_t kind);

    uint8_t GetVersion() const override { return 6; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override {
        return m_showIf.GetDataSize() + m_title.GetStreamSize() + 205;
    }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint16_t GetKind() const override { return kGraph; }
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

    // Axes and curves (with their data-set columns in the model); no points.
    void BuildGraph(CReportGraphData& graph, CReportModel& model) const;
    // Empties the curves' columns and fills them with the selected points.
    void FillGraph(CReportGraphData& graph, const CScrRecTable& table,
                   CScrCollTableData& data) const;

    SScrPointWindow m_window;
    uint16_t m_points = 0;
    uint16_t m_lines = 1;
    std::array<uint16_t, kAxisCount> m_channels{};
    std::array<uint16_t, kAxisCount> m_scale{};
    std::array<uint16_t, kAxisCount> m_autoRange{};
    std::array<double, kAxisCount> m_min{};
    std::array<double, kAxisCount> m_max{};
    std::array<uint16_t, kAxisCount> m_enabled{};
    uint16_t m_xMode = kElapsedTime;
};
