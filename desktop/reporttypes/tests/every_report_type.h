// The report options and data set the unit sweeps start from: every registered report type,
// selected, and one nitrogen data set at 77.35 K over them.
#pragma once

#include <memory>

#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_options.h"
#include "desktop/report/report_type.h"
#include "desktop/reporttypes/report_catalogue.h"

inline void AddEveryRegisteredReportType(CReportOptionsBase& options) {
    for (const CReportTypeBase* p : RegisteredReportTypes()) {
        auto made = p->CreateInstance(nullptr);
        auto* type = dynamic_cast<CReportType*>(made.get());
        if (!type) continue;
        made.release();
        options.AddReportType(std::unique_ptr<CReportType>(type), true);
    }
}

// The data set, first in `list`, with nitrogen's cross-section, density conversion and hard
// sphere diameter.
inline GAD* AddNitrogenDataSet(GADList& list, CReportOptionsBase& options) {
    auto set = std::make_unique<GAD>(nullptr, &options);
    GAD* data = set.get();
    list.InsertAt(0, std::move(set));
    data->m_analysisTemperatureK = 77.35;
    data->m_crossSectionNm2 = 0.162;
    data->m_densityConversionFactor = 0.0015468;
    data->m_hardSphereDiameter = 3.0;
    return data;
}
