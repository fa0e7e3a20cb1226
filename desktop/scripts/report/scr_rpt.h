// The script reports of a service test: the abstract report that the report list stores behind a
// kind tag (0 log, 1 data, 2 summary), the data report over one recording table with its items,
// and the log report over the sample log.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/records/data_container.h"
#include "desktop/scripts/report/scr_rpt_item.h"

class CScrRecTableList;
class CScrRptView;
class QRect;

// A report's status lines for the service test's overall result.
struct SScrRptStatus {
    CStr title;
    std::vector<SScrRptStatusEntry> entries;
    bool IsRaised() const {
        for (const auto& e : entries)
            if (e.IsRaised()) return true;
        return false;
    }
};

class CScrRpt : public CDataContainer {
public:
    enum EKind : uint16_t { kLog = 0, kData = 1, kSummary = 2 };

    bool IsEditable() const override { return false; }
    virtual std::unique_ptr<CScrRpt> Clone() const = 0;
    virtual uint16_t GetKind() const = 0;
    virtual CStr GetTitle() const = 0;
    virtual bool IsSelected() const = 0;
    virtual void SetSelected(bool selected) = 0;
    // The report's dialog; true on OK.
    virtual bool Edit(QWidget* parent, CScrRecTableList* tables) {
        (void)parent;
        (void)tables;
        return false;
    }
    // Writes the report below `last` (may be null); answers the last item added.
    virtual CReportDataItemBase* GenerateReport(CReportTypeData& section, CReportModel& model,
                                                CReportDataItemBase* last,
                                                const CScrRecTableList* tables,
                                                CScrCollectedData* data,
                                                const std::shared_ptr<CSampleLog>& log) = 0;
    virtual bool IsApplicable(const CScrCollectedData* data) const = 0;
    virtual SScrRptStatus GetStatus(const CScrRecTableList* tables, CScrCollectedData* data) = 0;
    // The report's view on screen, in `parent` at `rect`; none for a kind without one.
    virtual std::unique_ptr<CScrRptView> CreateView(QWidget* parent, const QRect& rect,
                                                    const CScrRecTableList* tables,
                                                    CScrCollectedData* data,
                                                    const std::shared_ptr<CSampleLog>& log);
    // The report's options as option tables below `last`; answers the last one.
    virtual CReportDataItemBase* AddOptionSection(CReportTypeData& section, CReportModel& model,
                                                  CReportDataItemBase* last) const = 0;
    void* AddScrReportSection(void* section, void* model, void* item) override;
};

class CScrRptData : public CScrRpt {
public:
    static constexpr unsigned kMsgTitleLabel = 2096;
    static constexpr unsigned kMsgTableLabel = 2097;
    static constexpr unsigned kMsgSelectedLabel = 2098;
    static constexpr unsigned kMsgNoSuchTable = 2204;
    static constexpr unsigned kMsgNoRows = 2210;
    // Version 1 kept the two names as 64 narrow characters.
    static constexpr int kOldTextWidth = 64;

    explicit CScrRptData(uint32_t kind);
    ~CScrRptData() override;
    CScrRptData(const CScrRptData&) = delete;
    CScrRptData& operator=(const CScrRptData&) = delete;

    uint8_t GetVersion() const override { return 2; }
    bool IsEditable() const override { return true; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    std::unique_ptr<CScrRpt> Clone() const override;
    uint16_t GetKind() const override { return kData; }
    CStr GetTitle() const override { return m_title; }
    bool IsSelected() const override { return m_selected != 0; }
    void SetSelected(bool selected) override { m_selected = selected ? 1 : 0; }
    CReportDataItemBase* GenerateReport(CReportTypeData& section, CReportModel& model,
                                        CReportDataItemBase* last, const CScrRecTableList* tables,
                                        CScrCollectedData* data,
                                        const std::shared_ptr<CSampleLog>& log) override;
    bool IsApplicable(const CScrCollectedData* data) const override;
    SScrRptStatus GetStatus(const CScrRecTableList* tables, CScrCollectedData* data) override;
    std::unique_ptr<CScrRptView> CreateView(QWidget* parent, const QRect& rect,
                                            const CScrRecTableList* tables, CScrCollectedData* data,
                                            const std::shared_ptr<CSampleLog>& log) override;
    CReportDataItemBase* AddOptionSection(CReportTypeData& section, CReportModel& model,
                                          CReportDataItemBase* last) const override;
    bool Edit(QWidget* parent, CScrRecTableList* tables) override;

    // Takes the item; an index past the end appends.
    void InsertItem(std::unique_ptr<CScrRptItem> item, uint16_t index);
    // Deletes the item; an index at or past the end does nothing.
    void RemoveItem(uint16_t index);
    void SwapItems(uint16_t a, uint16_t b);
    uint16_t GetItemCount() const { return static_cast<uint16_t>(m_items.size()); }
    CScrRptItem* GetItem(uint16_t n) const {
        return n < m_items.size() ? m_items[n].get() : nullptr;
    }

    uint32_t GetInstrumentKind() const { return m_kind; }
    void SetTitle(const CStr& title) { m_title = title; }
    const CStr& GetTableName() const { return m_tableName; }
    void SetTableName(const CStr& name) { m_tableName = name; }

private:
    // The recorded table of the report's recording table, or null when the script has no such
    // table or nothing was recorded in it.
    CScrCollTableData* FindRecorded(const CScrRecTableList* tables, CScrCollectedData* data,
                                    const CScrRecTable** table) const;

    uint32_t m_kind;
    CStr m_title;
    CStr m_tableName;
    uint16_t m_selected = 1;
    std::vector<std::unique_ptr<CScrRptItem>> m_items;
};

class CScrRptLog : public CScrRpt {
public:
    static constexpr unsigned kMsgDefaultTitle = 3313;
    static constexpr int kOldTextWidth = 64;

    CScrRptLog();

    uint8_t GetVersion() const override { return 2; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override { return m_title.GetStreamSize() + 3; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    std::unique_ptr<CScrRpt> Clone() const override;
    uint16_t GetKind() const override { return kLog; }
    CStr GetTitle() const override { return m_title; }
    bool IsSelected() const override { return m_selected != 0; }
    void SetSelected(bool selected) override { m_selected = selected ? 1 : 0; }
    CReportDataItemBase* GenerateReport(CReportTypeData& section, CReportModel& model,
                                        CReportDataItemBase* last, const CScrRecTableList* tables,
                                        CScrCollectedData* data,
                                        const std::shared_ptr<CSampleLog>& log) override;
    bool IsApplicable(const CScrCollectedData* data) const override {
        (void)data;
        return true;
    }
    SScrRptStatus GetStatus(const CScrRecTableList* tables, CScrCollectedData* data) override {
        (void)tables;
        (void)data;
        return {};
    }
    std::unique_ptr<CScrRptView> CreateView(QWidget* parent, const QRect& rect,
                                            const CScrRecTableList* tables, CScrCollectedData* data,
                                            const std::shared_ptr<CSampleLog>& log) override;
    CReportDataItemBase* AddOptionSection(CReportTypeData& section, CReportModel& model,
                                          CReportDataItemBase* last) const override;

    void SetTitle(const CStr& title) { m_title = title; }

private:
    CStr m_title;
    uint16_t m_selected = 1;
};
