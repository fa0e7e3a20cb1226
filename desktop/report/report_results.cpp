#include "desktop/report/report_results.h"

SReportResults SReportResults::SReportResultsSeries(const CStr& recordName, const CStr& seriesTitle,
                                                    const CNumVector<double>& xs,
                                                    const CNumVector<double>& ys) {
    SReportResults r(recordName);
    r.title = seriesTitle;
    const size_t n = xs.GetDim();
    // A y source shorter than x would be read past its end: pair only what both hold.
    for (size_t i = 0; i < n && i < ys.GetDim(); ++i) {
        r.x.push_back(xs[static_cast<unsigned>(i)]);
        r.y.push_back(ys[static_cast<unsigned>(i)]);
    }
    return r;
}
