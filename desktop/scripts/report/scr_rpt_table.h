// The table item of a data report: selected recorded points of one recording table as rows of up
// to eight columns, each the recorded time, the time since the first point or one channel.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "desktop/scripts/report/scr_point_window.h"
#include "desktop/scripts/report/scr_rpt_item.h"

class CTabularTableBuilder;

class CScrRptTable : public CScrRptItem {
public:
    static constexpr unsigned kMsgDefaultTitle = 2150;
    static constexpr uint16_t kColumnCount = 8;
    static constexpr uint16_t kNoChannel = 0xFFFF;
    enum EColumnKind : uint16_t { kNone = 0, kRecordedTime = 1, kChannel = 2, kElapsedTime = 3 };
    // Versions 1 and 2 kept the title as 64 narrow characters.
    static constexpr int kOldTitleWidth = 64;

    struct SActiveColumn {
        uint16_t kind;
        uint16_t channel;
        uint16_t position;  // of a channel column in the recorded points
    };

    explicit CScrRptTable(uint32_t kind);

    uint8_t GetVersion() const override { return 5; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override {
        return m_showIf.GetDataSize() + m_title.GetStreamSize() + 63;
    }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    uint16_t GetKind() const override { return kTable; }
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

    std::vector<SActiveColumn> GetColumns(const CScrRecTable& table) const;
    // The empty tabular table of the active columns with their headers, below `last` (none:
    // unplaced); without an active column it has one untitled column.
    CTabularTableBuilder BuildTable(CReportTypeData& section, CReportModel& model,
                                    CReportDataItemBase*& last, const CScrRecTable& table) const;
    // Empties the active columns and appends one text cell per selected point to each.
    void FillRows(CTabularTableBuilder& builder, const CScrRecTable& table,
                  CScrCollTableData& data) const;
    // "h:mm:ss.hh" of a time in milliseconds; the hours are not wrapped.
    static CStr FormatTime(uint32_t ms);

    SScrPointWindow m_window;
    std::array<uint16_t, kColumnCount> m_columnKinds{};
    std::array<uint16_t, kColumnCount> m_columnChannels{};
};

// The position of a channel in a recording table; its channel count when it is not recorded.
uint16_t ScrFindChannel(const CScrRecTable& table, uint16_t channel);
// "<name> (<units>)" of a library channel, with U+0008 between the name and the units.
CStr ScrChannelHeader(uint32_t kind, uint16_t channel);
