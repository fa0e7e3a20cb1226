/*
 * Puts a sample's report options behind an interface that lists the reports and changes their
 * ranges. The registered factory wraps the options in a view, the view looks report types up by
 * code, and the targets it hands out write straight into those types. View and targets hold plain
 * references, so the options must outlive both.
 */
#include "desktop/reporttypes/report_assignments.h"

#include <cmath>
#include <map>
#include <memory>

#include "desktop/report/report_options.h"
#include "desktop/reporttypes/isotherm/isotherm_report.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "desktop/sample/sample_links.h"

namespace {

class CReportRangeTarget : public IReportRangeTarget {
public:
    explicit CReportRangeTarget(CReportType& type) : m_type(type) {}
    bool IsRangeRelative() const override { return !m_type.pressureRange.IsAbsolute(); }
    void SetRangeBounds(double low, double high) override {
        // The range's present flag is passed back in, so new bounds do not switch it between
        // absolute and relative.
        m_type.pressureRange.Set(low, high, m_type.pressureRange.GetFlag());
    }
    void SetSinglePointPressure(uint16_t which, double relativePressure) override {
        // For a report type other than the summary the call does nothing.
        if (auto* summary = dynamic_cast<CSummaryReportType*>(&m_type))
            summary->SetSinglePointPressure(which, relativePressure);
    }

private:
    CReportType& m_type;
};

class CReportAssignmentView : public IReportAssignmentOptions {
public:
    explicit CReportAssignmentView(const CReportOptionsBase& options) : m_options(options) {}
    const CReportListBase* GetReportList() const override { return &m_options.GetReportList(); }
    IReportRangeTarget* FindReportType(uint16_t code) override {
        CReportType* type = m_options.FindReportType(code);
        if (!type) return nullptr;
        // The view owns one target per code, so asking again for a code gives the same pointer,
        // valid until the view is destroyed.
        auto& target = m_targets[code];
        if (!target) target = std::make_unique<CReportRangeTarget>(*type);
        return target.get();
    }
    void SettleStoredValues() override {
        const CReportListBase& list = *GetReportList();
        for (int i = 0; i < list.GetCount(); ++i) {
            CReportType* type = m_options.FindReportType(list.GetAt(i));
            if (!type) continue;
            // Writing a type and reading back its own bytes leaves it with the values a stored
            // copy would give.
            COutStream out;
            type->Write(out);
            CInStream in(out.Bytes());
            type->Read(in);
        }
    }

    double OlderIsothermMolecularWeight() const override {
        const auto* isotherm =
            dynamic_cast<const CIsothermReportType*>(m_options.FindReportType(kCodeIsotherm));
        // Zero means no usable weight: a missing isotherm report, one not read from an old
        // version, or a stored value such as -3 or NaN.
        if (!isotherm || !isotherm->readFromOldVersion) return 0;
        const double m = isotherm->molecularWeight;
        return std::isfinite(m) && m > 0 ? m : 0;
    }

private:
    const CReportOptionsBase& m_options;
    std::map<uint16_t, std::unique_ptr<CReportRangeTarget>> m_targets;
};

}  // namespace

void RegisterReportAssignmentView() {
    RegisterReportAssignmentOptions(
        [](const IReportOptionsLink& link) -> std::unique_ptr<IReportAssignmentOptions> {
            const auto* options = dynamic_cast<const CReportOptionsBase*>(&link);
            if (!options) return nullptr;
            return std::make_unique<CReportAssignmentView>(*options);
        });
}
