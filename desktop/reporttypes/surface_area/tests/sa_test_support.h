// Shared pieces of the surface-area report tests: isotherms generated from their models and a
// sheet that gathers the texts a page exports.
#pragma once

#include <string>
#include <vector>

#include "desktop/report/report_item.h"

namespace satest {

// The BET equation itself: q = Qm C x / ((1 - x)(1 - x + C x)).
inline double BetQuantity(double qm, double c, double x) {
    return qm * c * x / ((1 - x) * (1 - x + c * x));
}

struct SCells : CReportSheet {
    std::vector<std::u16string> texts;
    std::u16string all;
    void SetCellText(int, int, const CStr& text) override {
        texts.push_back(text.Text());
        all += text.Text() + u"|";
    }
    void SetCellNumber(int, int, double) override {}
    bool Has(const CStr& t) const { return all.find(t.Text()) != std::u16string::npos; }
    bool HasText(const CStr& t) const { return Has(t); }
};

}  // namespace satest
