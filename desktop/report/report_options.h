// What a report run needs of a sample's report options: the catalogue of report types (their
// codes give the point-exclusion flags their indexes), which of them are selected, the overlay
// samples and the header title.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "desktop/report/report_type.h"
#include "desktop/sample/report_list.h"

class CReportOptionsBase : public CReportListBase {
public:
    static constexpr int kOverlayCount = 25;

    CReportOptionsBase() = default;

    // Adds a report type to the catalogue; its code joins the report list.
    CReportType* AddReportType(std::unique_ptr<CReportType> type, bool selected);
    CReportType* FindReportType(uint16_t code) const;
    void SelectReport(uint16_t code, bool on);

    int CountSelectedReports() const;
    CReportType* GetSelectedReport(int j) const;

    const CStr& GetOverlayFile(int i) const;
    void SetOverlayFile(int i, const CStr& path);

    bool IsHeaderTitleShown() const { return m_showHeaderTitle; }
    void SetHeaderTitleShown(bool on) { m_showHeaderTitle = on; }
    const CStr& GetHeaderTitle() const { return m_headerTitle; }
    void SetHeaderTitle(const CStr& t) { m_headerTitle = t; }

private:
    struct SEntry {
        std::unique_ptr<CReportType> type;
        bool selected;
    };
    std::vector<SEntry> m_types;
    std::array<CStr, kOverlayCount> m_overlays;
    bool m_showHeaderTitle = true;
    CStr m_headerTitle{u"Quorvane"};
};
