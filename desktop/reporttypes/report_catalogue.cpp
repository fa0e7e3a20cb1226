#include "desktop/reporttypes/report_catalogue.h"

#include <cstring>
#include <mutex>

#include "desktop/conditions/report_options.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/pore_size/bjh_report.h"
#include "desktop/reporttypes/pore_size/dubinin_report.h"
#include "desktop/reporttypes/pore_size/hk_report.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/langmuir_report.h"
#include "desktop/reporttypes/surface_area/summary_report.h"

namespace {

using Maker = std::unique_ptr<CReportTypeBase> (*)();

template <class T>
std::unique_ptr<CReportTypeBase> Make() {
    return std::make_unique<T>();
}

// The report types of this program by their class names in the catalogue. A group of report
// types adds its own here.
struct SMaker {
    const char* typeName;
    Maker make;
};
const SMaker kMakers[] = {
    {"CSummaryReportType", Make<CSummaryReportType>},
    {"CBETReportType", Make<CBETReportType>},
    {"CLangmuirReportType", Make<CLangmuirReportType>},
    {"CBJHAdReportType", Make<CBJHAdReportType>},
    {"CBJHDesReportType", Make<CBJHDesReportType>},
    {"CDHAdReportType", Make<CDHAdReportType>},
    {"CDHDesReportType", Make<CDHDesReportType>},
    {"CHKReportType", Make<CHKReportType>},
    {"CDubininReportType", Make<CDubininReportType>},
};

class CPrototypeMaker : public IReportTypeMaker {
public:
    explicit CPrototypeMaker(std::vector<std::unique_ptr<CReportTypeBase>>& out) : m_out(out) {}
    // Each sample's own instance reads its options from its own file; the prototype only gives
    // the kind, so it keeps its built-in defaults.
    bool AppendFromDefaultSample(const SReportCatalogueEntry& entry) override {
        AppendWithBuiltInDefaults(entry);
        return true;
    }
    void AppendWithBuiltInDefaults(const SReportCatalogueEntry& entry) override {
        if (auto type = MakeCatalogueReportType(entry)) m_out.push_back(std::move(type));
    }

private:
    std::vector<std::unique_ptr<CReportTypeBase>>& m_out;
};

struct SRegistered {
    std::mutex lock;
    std::vector<std::unique_ptr<CReportTypeBase>> prototypes;
};
SRegistered& Registered() {
    static SRegistered registered;
    return registered;
}

}  // namespace

std::unique_ptr<CReportTypeBase> MakeCatalogueReportType(const SReportCatalogueEntry& entry) {
    for (const SMaker& m : kMakers)
        if (m.make && std::strcmp(m.typeName, entry.typeName) == 0) return m.make();
    return nullptr;
}

std::vector<std::unique_ptr<CReportTypeBase>> BuildReportTypePrototypes(bool basicReportsOnly) {
    std::vector<std::unique_ptr<CReportTypeBase>> prototypes;
    CPrototypeMaker maker(prototypes);
    BuildSampleReportCatalogue(maker, basicReportsOnly, nullptr);
    return prototypes;
}

void RegisterReportTypeCatalogue(bool basicReportsOnly) {
    {
        SRegistered& r = Registered();
        std::lock_guard<std::mutex> g(r.lock);
        r.prototypes = BuildReportTypePrototypes(basicReportsOnly);
    }
    RegisterReportOptionsSamplePart([] { return RegisteredReportTypes(); });
}

std::vector<const CReportTypeBase*> RegisteredReportTypes() {
    SRegistered& r = Registered();
    std::lock_guard<std::mutex> g(r.lock);
    std::vector<const CReportTypeBase*> out;
    out.reserve(r.prototypes.size());
    for (const auto& p : r.prototypes) out.push_back(p.get());
    return out;
}
