#include "desktop/report/report_options.h"

CReportType* CReportOptionsBase::AddReportType(std::unique_ptr<CReportType> type, bool selected) {
    CReportType* p = type.get();
    Add(p->GetReportTypeCode());
    m_types.push_back({std::move(type), selected});
    return p;
}

CReportType* CReportOptionsBase::FindReportType(uint16_t code) const {
    for (const auto& e : m_types)
        if (e.type->GetReportTypeCode() == code) return e.type.get();
    return nullptr;
}

void CReportOptionsBase::SelectReport(uint16_t code, bool on) {
    for (auto& e : m_types)
        if (e.type->GetReportTypeCode() == code) e.selected = on;
}

int CReportOptionsBase::CountSelectedReports() const {
    int n = 0;
    for (const auto& e : m_types) n += e.selected ? 1 : 0;
    return n;
}

CReportType* CReportOptionsBase::GetSelectedReport(int j) const {
    for (const auto& e : m_types) {
        if (!e.selected) continue;
        if (j-- == 0) return e.type.get();
    }
    return nullptr;
}

const CStr& CReportOptionsBase::GetOverlayFile(int i) const {
    static const CStr kNone;
    return i >= 0 && i < kOverlayCount ? m_overlays[static_cast<size_t>(i)] : kNone;
}

void CReportOptionsBase::SetOverlayFile(int i, const CStr& path) {
    if (i >= 0 && i < kOverlayCount) m_overlays[static_cast<size_t>(i)] = path;
}
