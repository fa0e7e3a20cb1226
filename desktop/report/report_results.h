// The named results and at most one series of one report for one data set, as the user-defined
// Python report hands them to its script.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "desktop/core/str.h"
#include "linklib/numvector.h"

struct SReportResults {
    explicit SReportResults(const CStr& recordName) : name(recordName) {}
    // A series record: x and y one entry per x value (the caller passes vectors of one length).
    static SReportResults SReportResultsSeries(const CStr& recordName, const CStr& seriesTitle,
                                               const CNumVector<double>& xs,
                                               const CNumVector<double>& ys);
    SReportResults(SReportResults&&) = default;
    SReportResults(const SReportResults&) = delete;
    SReportResults& operator=(const SReportResults&) = delete;

    CStr name;
    std::map<std::string, double> values;  // ordered by the keys' bytes
    CStr title;
    std::vector<double> x;
    std::vector<double> y;
};
