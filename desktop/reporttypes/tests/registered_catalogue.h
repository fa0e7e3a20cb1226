#pragma once

#include "desktop/reporttypes/report_catalogue.h"
#include "desktop/sample/sample.h"

// The report-type catalogue registered for the samples a test makes, and the sample parts'
// factories cleared when the test ends.
struct SRegisteredCatalogue {
    SRegisteredCatalogue() { RegisterReportTypeCatalogue(false); }
    ~SRegisteredCatalogue() { ClearSamplePartFactories(); }
    SRegisteredCatalogue(const SRegisteredCatalogue&) = delete;
    SRegisteredCatalogue& operator=(const SRegisteredCatalogue&) = delete;
};
