// The summary report of a service test: named statistics of the recorded signals (variables) and
// formula sub-reports over them, each judged against its limits; generated as a centred title
// followed by the result table of every sub-report shown for the run.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/scripts/report/scr_rpt.h"
#include "desktop/scripts/report/scr_summary_subrpt.h"
#include "desktop/scripts/report/scr_summary_var.h"

class CScrRptSummary : public CScrRpt {
public:
    using Variables = std::vector<std::unique_ptr<CScrRptSummaryVar>>;
    using SubReports = std::vector<std::unique_ptr<CScrSummarySubRpt>>;
    static constexpr unsigned kMsgDefaultTitle = 2667;
    static constexpr unsigned kMsgSelectedLabel = 2098;

    explicit CScrRptSummary(uint32_t kind);
    // A deep copy through the stored form: names and copy counters stay as they are.
    CScrRptSummary(const CScrRptSummary& source);
    CScrRptSummary& operator=(const CScrRptSummary&) = delete;
    ~CScrRptSummary() override;

    uint8_t GetVersion() const override { return 1; }
    bool IsEditable() const override { return true; }
    // The flag and the title; the lists stay as they are.
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    std::unique_ptr<CScrRpt> Clone() const override;
    // The summary's dialog; true on OK. Cancel undoes every command given in it.
    bool Edit(QWidget* parent, CScrRecTableList* tables) override;
    uint16_t GetKind() const override { return kSummary; }
    CStr GetTitle() const override { return m_title; }
    bool IsSelected() const override { return m_selected != 0; }
    void SetSelected(bool selected) override { m_selected = selected ? 1 : 0; }
    CReportDataItemBase* GenerateReport(CReportTypeData& section, CReportModel& model,
                                        CReportDataItemBase* last, const CScrRecTableList* tables,
                                        CScrCollectedData* data,
                                        const std::shared_ptr<CSampleLog>& log) override;
    std::unique_ptr<CScrRptView> CreateView(QWidget* parent, const QRect& rect,
                                            const CScrRecTableList* tables, CScrCollectedData* data,
                                            const std::shared_ptr<CSampleLog>& log) override;
    bool IsApplicable(const CScrCollectedData* data) const override;
    SScrRptStatus GetStatus(const CScrRecTableList* tables, CScrCollectedData* data) override;
    CReportDataItemBase* AddOptionSection(CReportTypeData& section, CReportModel& model,
                                          CReportDataItemBase* last) const override;

    uint32_t GetInstrumentKind() const { return m_kind; }
    void SetTitle(const CStr& title) { m_title = title; }
    Variables& GetVariables() { return m_variables; }
    const Variables& GetVariables() const { return m_variables; }
    SubReports& GetSubReports() { return m_subReports; }
    const SubReports& GetSubReports() const { return m_subReports; }
    // New elements owned by this summary, appended at the end.
    CScrRptSummaryVar& AddVariable(CScrRecTableList* tables = nullptr);
    CScrSummarySubRpt& AddSubReport(CScrRecTableList* tables = nullptr);

private:
    uint32_t m_kind;
    CStr m_title;
    uint8_t m_selected = 1;
    Variables m_variables;
    SubReports m_subReports;
};
