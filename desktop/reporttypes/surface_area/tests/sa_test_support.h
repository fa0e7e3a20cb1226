// Shared pieces of the surface-area report tests: isotherms generated from their models and a
// sheet that gathers the texts a page exports.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desktop/records/meta.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_item.h"
#include "desktop/report/report_options.h"

namespace satest {

inline CStr T(unsigned id) {
    return CStr::CStrFromResource(id);
}

// A caption of the reflected descriptions written out: the main texts joined by ", ", then the
// qualifiers, joined the same way, in parentheses after a blank ("m (n, o)").
inline CStr MetaCaption(std::initializer_list<unsigned> main,
                        std::initializer_list<unsigned> qual = {}) {
    CStr out;
    for (unsigned id : main) out += (out.IsEmpty() ? CStr() : CStr(u", ")) + T(id);
    if (qual.size() == 0) return out;
    CStr inner;
    for (unsigned id : qual) inner += (inner.IsEmpty() ? CStr() : CStr(u", ")) + T(id);
    return out + u" (" + inner + u")";
}

// The names of a description node's member nodes, for failure messages.
inline std::string MetaNames(const NMeta::STypeValue& node) {
    std::string out;
    for (const auto& c : node.m_first) out += c->m_name.ToUtf8() + " | ";
    return out;
}

// The Temkin isotherm itself: Q = B ln P + A.
inline double TemkinQuantity(double b, double a, double p) {
    return b * std::log(p) + a;
}

// The header that report options of the old layout begin with: two texts and eight bytes.
inline std::vector<uint8_t> OldReportHeader() {
    COutStream out;
    CStr().Write(out);
    CStr().Write(out);
    for (int i = 0; i < 8; ++i) out.PutU8(0);
    return out.Bytes();
}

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

// One report type of type T in a sample's report options, with one data set whose points the
// test sets, and the texts of a page it generates.
template <class T>
class TReportFixture : public ::testing::Test {
protected:
    TReportFixture() {
        report = static_cast<T*>(options.AddReportType(std::make_unique<T>(), true));
        auto set = std::make_unique<GAD>(nullptr, &options);
        data = set.get();
        list.InsertAt(0, std::move(set));
    }
    // Points as (absolute pressure mmHg, quantity); the relative pressure takes Po 760 mmHg.
    void SetPoints(const std::vector<std::pair<double, double>>& points) {
        data->m_points.clear();
        for (auto [p, q] : points) {
            CPressureData row;
            row.ValueAt(GAD::kAbsolute) = p;
            row.ValueAt(GAD::kRelative) = p / 760;
            row.ValueAt(GAD::kQuantity) = q;
            data->m_points.push_back(row);
        }
        data->SetCounts(static_cast<uint16_t>(points.size()), 0);
    }
    SCells Page(int output) {
        CReportModel model;
        CReportTypeData* section = model.AddReportType(report->GetTitle());
        report->GenerateReport(output, model, *section, list, nullptr);
        SCells cells;
        int rows = 0, columns = 0;
        section->ExportCells(cells, rows, columns);
        return cells;
    }

    CReportOptionsBase options;
    T* report = nullptr;
    GADList list;
    GAD* data = nullptr;
};

}  // namespace satest
