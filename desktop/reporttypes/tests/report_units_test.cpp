// Every page of every report type in the catalogue, generated once in the default units and once
// per unit the Units dialog offers: a value that the unit does not concern stays as it was; a value
// shown in the unit moves by the unit's factor (by the logarithm of the factor for a logarithm)
// and its label names the new unit. Two isotherms: a type IV with micropores and a hysteresis
// loop, and a type I.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_item.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/report_catalogue.h"
#include "desktop/reporttypes/surface_area/alpha_s_report.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "desktop/reporttypes/surface_area/temkin_report.h"
#include "desktop/reporttypes/tests/every_report_type.h"
#include "desktop/reporttypes/tests/registered_catalogue.h"

namespace {

// One exported cell: a text or a number (a number given as such is the value behind the cell).
struct SCell {
    bool isNumber = false;
    double number = 0;
    std::string text;
};
using CGrid = std::map<std::pair<int, int>, SCell>;

struct SGridSheet : CReportSheet {
    CGrid cells;
    void SetCellText(int row, int column, const CStr& text) override {
        cells[{row, column}] = SCell{false, 0, text.ToUtf8()};
    }
    void SetCellNumber(int row, int column, double value) override {
        cells[{row, column}] = SCell{true, value, {}};
    }
};

// A number shown in a text, with the decimals it is shown with.
struct SShown {
    double value;
    int decimals;
    std::string after;     // the text up to the next number: the number's unit, when it has one
    bool error = false;    // the error of the value before it ("± 0.4")
    bool inLabel = false;  // the number is part of a label's text ("Log(1/(p/p°))^2.615")
};

std::vector<SShown> NumbersIn(const std::string& text) {
    static const std::regex number(
        R"((^|[^0-9A-Za-z.:_])(-?[0-9][0-9,]*(\.[0-9]+)?([eE][-+]?[0-9]+)?)(?![0-9A-Za-z]))");
    std::vector<SShown> out;
    // Times ("00:34") and identifiers are not values.
    if (std::regex_search(text, std::regex(R"([0-9]:[0-9])"))) return out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number);
         it != std::sregex_iterator(); ++it) {
        std::string digits = (*it)[2].str();
        std::string plain;
        for (char c : digits)
            if (c != ',') plain += c;
        const auto dot = plain.find('.');
        const auto exp = plain.find_first_of("eE");
        int decimals = 0;
        if (dot != std::string::npos)
            decimals = static_cast<int>((exp == std::string::npos ? plain.size() : exp) - dot - 1);
        out.push_back({std::stod(plain), exp == std::string::npos ? decimals : 12, {}});
        const size_t end = static_cast<size_t>(it->position(2) + it->length(2));
        auto next = std::next(it);
        const size_t stop =
            next == std::sregex_iterator() ? text.size() : static_cast<size_t>(next->position(2));
        out.back().after = text.substr(end, stop - end);
        std::string before = text.substr(0, static_cast<size_t>(it->position(2)));
        while (!before.empty() && std::isspace(static_cast<unsigned char>(before.back())))
            before.pop_back();
        out.back().error =
            before.size() >= 2 && before.compare(before.size() - 2, 2, "\u00b1") == 0;
        const size_t first = text.find_first_not_of(' ');
        out.back().inLabel =
            first != std::string::npos && std::isalpha(static_cast<unsigned char>(text[first]));
    }
    // A value with its error ("12.3 ± 0.4 unit") or a range ("1 to 2 unit", "1 and 2 unit") has
    // its unit after the last number.
    for (size_t i = out.size(); i-- > 1;) {
        std::string own = out[i - 1].after;
        while (!own.empty() && std::isspace(static_cast<unsigned char>(own.back()))) own.pop_back();
        auto endsWith = [&](const std::string& w) {
            return own.size() >= w.size() && own.compare(own.size() - w.size(), w.size(), w) == 0;
        };
        if (own.empty() || endsWith("\u00b1") || endsWith(" to") || endsWith(" and") ||
            endsWith(" at") || endsWith("-") || own == "to" || own == "and")
            out[i - 1].after += out[i].after;
    }
    return out;
}

bool HasLetters(const std::string& text) {
    for (unsigned char c : text)
        if (std::isalpha(c) || c >= 0x80) return true;
    return false;
}

// Whether the text names the unit label as a word of its own ("mmHg" in "1/mmHg" or "(mmHg)",
// not "m" in "mmol/g").
bool Names(const std::string& text, const std::string& label, bool ignoreCase) {
    if (label.empty()) return false;
    std::string t = text, l = label;
    if (ignoreCase) {
        for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (size_t at = t.find(l); at != std::string::npos; at = t.find(l, at + 1)) {
        const bool before = at == 0 || !std::isalpha(static_cast<unsigned char>(t[at - 1]));
        const size_t end = at + l.size();
        const bool after = end >= t.size() || !std::isalpha(static_cast<unsigned char>(t[end]));
        if (before && after) return true;
    }
    return false;
}

// The texts that say what a value is: the unit written after it, when it has one, with the row's
// labels (its texts that hold no number); in a row without labels the heading above it in its
// column.
std::string Context(const CGrid& grid, int row, int column, const SShown& shown) {
    const std::string& unit = shown.after;
    if (shown.inLabel) return unit;
    std::string labels;
    for (const auto& [at, cell] : grid)
        if (at.first == row && !cell.isNumber && at.second != column && HasLetters(cell.text) &&
            NumbersIn(cell.text).empty())
            labels += cell.text + " | ";
    if (!labels.empty()) return unit + " | " + labels;
    if (HasLetters(unit)) return unit;
    for (int r = row - 1; r >= 0 && r > row - 2000; --r) {
        auto it = grid.find({r, column});
        if (it == grid.end() || it->second.isNumber) continue;
        if (HasLetters(it->second.text)) return it->second.text;
    }
    return std::string();
}

struct SPage {
    std::string name;
    CGrid grid;
};

// A unit choice of the Units dialog, and the words that say a value is of its kind.
struct SUnitChoice {
    const CUnitsType* type;
    int16_t code;
};

std::string Label(const CUnitsType& type, int16_t code) {
    CStr out;
    type.GetUnitName(out, code, true);
    return out.ToUtf8();
}

// The labels that name the unit: its label, its name, and that of its inverse (a value per gram of
// gas).
std::vector<std::string> NamesOf(const CUnitsType& type, int16_t code) {
    CStr name;
    type.GetUnitName(name, code, false);
    std::vector<std::string> out{Label(type, code), name.ToUtf8()};
    if (type.IsSameType(GasAmountAdsorbed_T::Instance()))
        out.push_back(Label(GasAmountAdsorbedInv_T::Instance(), code));
    return out;
}

// Words of a heading that make a value one of the unit's kind, so that it must name its unit.
std::vector<std::string> KindWords(const CUnitsType& type) {
    if (type.IsSameType(GasAmountAdsorbed_T::Instance())) return {"Quantity Adsorbed"};
    if (type.IsSameType(GasPressure_T::Instance())) return {"Absolute Pressure"};
    return {};
}

class ReportUnits : public ::testing::Test {
protected:
    ReportUnits() {
        AddEveryRegisteredReportType(options);
        if (auto* alpha = dynamic_cast<CAlphaSReportType*>(
                options.FindReportType(CAlphaSReportType::kCode))) {
            // A reference whose alpha-s is (p/p°)/0.4, and a base area of 100 m2/g.
            alpha->reference.clear();
            for (double x = 0.001; x <= 0.99; x += 0.01) alpha->reference.push_back({x, x / 0.4});
            alpha->baseSurfaceArea = 100;
        }
        data = AddNitrogenDataSet(list, options);
    }
    ~ReportUnits() override {
        CBaseUnits& units = CBaseUnits::Instance();
        for (const SUnitSelGroup& g : CBaseUnits::StandardSelectionGroups())
            units.SetUnit(*g.type, defaults[g.type->GetTypeId()]);
    }

    // Points as (relative pressure, quantity cm3/g STP); Po 760 mmHg.
    void SetIsotherm(const std::vector<std::pair<double, double>>& adsorption,
                     const std::vector<std::pair<double, double>>& desorption) {
        data->m_points.clear();
        for (const auto* branch : {&adsorption, &desorption})
            for (auto [x, q] : *branch) {
                CPressureData row;
                row.ValueAt(GAD::kRelative) = x;
                row.ValueAt(GAD::kAbsolute) = x * 760;
                row.ValueAt(GAD::kQuantity) = q;
                data->m_points.push_back(row);
            }
        data->SetCounts(static_cast<uint16_t>(adsorption.size()),
                        static_cast<uint16_t>(desorption.size()));
    }

    std::vector<SPage> AllPages() {
        std::vector<SPage> pages;
        const CReportTypeList& types = options.GetReportList();
        for (int t = 0; t < types.GetCount(); ++t) {
            auto* type = dynamic_cast<CReportType*>(types.GetTypeAt(t));
            if (!type) continue;
            type->DoPlotReport(list, type->GetDataSetCount(list));
            const int count = type->GetSelectedOutputCount();
            for (int k = 0; k < count; ++k) {
                CReportModel model;
                CReportTypeData* section = model.AddReportType(type->GetTitle());
                type->GenerateReport(k, model, *section, list, nullptr);
                SGridSheet sheet;
                int rows = 0, columns = 0;
                section->ExportCells(sheet, rows, columns);
                pages.push_back({type->GetClassName().ToUtf8() + " page " + std::to_string(k),
                                 std::move(sheet.cells)});
            }
        }
        return pages;
    }

    // Compares a page in the changed unit with the same page in the default units.
    void Compare(const SPage& before, const SPage& after, const CUnitsType& type, int16_t from,
                 int16_t to) {
        const std::string fromLabel = Label(type, from), toLabel = Label(type, to);
        const bool words = type.IsSameType(BJHPoreDim_T::Instance());
        const double ratio = type.GetUnitFactor(to) / type.GetUnitFactor(from);
        auto convert = [&](double v) {
            return type.ConvertToUnit(type.ConvertFromUnit(v, from), to);
        };
        for (const auto& [at, was] : before.grid) {
            auto it = after.grid.find(at);
            const std::string where = after.name + " row " + std::to_string(at.first) + " column " +
                                      std::to_string(at.second) + " in " + toLabel;
            if (it == after.grid.end()) {
                ADD_FAILURE() << where << ": the cell is gone";
                continue;
            }
            const SCell& now = it->second;
            std::vector<SShown> a, b;
            if (was.isNumber && now.isNumber) {
                a.push_back({was.number, -1, {}});
                b.push_back({now.number, -1, {}});
            } else if (!was.isNumber && !now.isNumber) {
                a = NumbersIn(was.text);
                b = NumbersIn(now.text);
            } else {
                ADD_FAILURE() << where << ": a number became a text or back";
                continue;
            }
            if (a.empty()) continue;
            if (a.size() != b.size()) {
                ADD_FAILURE() << where << ": '" << was.text << "' became '" << now.text << "'";
                continue;
            }
            for (size_t i = 0; i < a.size(); ++i) {
                const std::string context = Context(after.grid, at.first, at.second, b[i]);
                // A hydraulic radius is a name, not the pore dimension.
                const bool hydraulic =
                    words && context.find("hydraulic radius") != std::string::npos;
                bool named = false;
                for (const std::string& l : NamesOf(type, to))
                    named =
                        named || (Names(context, l, words) && toLabel != fromLabel && !hydraulic);
                bool kind = false;
                for (const std::string& w : KindWords(type))
                    if (context.find(w) != std::string::npos) kind = true;
                if (kind && !named && ratio != 1)
                    ADD_FAILURE() << where
                                  << ": a value of the unit's kind does not name its unit: "
                                  << context;
                const double d = a[i].value, n = b[i].value;
                auto tolerance = [&](double expected) {
                    if (a[i].decimals < 0) return 1e-9 * std::max(std::fabs(expected), 1e-300);
                    return 0.5 * std::pow(10.0, -b[i].decimals) +
                           0.5 * std::pow(10.0, -a[i].decimals) *
                               std::max({1.0, std::fabs(ratio), 1 / std::fabs(ratio)}) +
                           1e-12 * std::fabs(expected);
                };
                auto near = [&](double expected) {
                    return std::fabs(n - expected) <= tolerance(expected);
                };
                if (!named) {
                    EXPECT_TRUE(near(d))
                        << where << ": " << d << " moved to " << n
                        << " but its label does not name " << toLabel << ": " << context;
                    continue;
                }
                // The unit's own conversion, its inverse (a value per unit), a logarithm, or a
                // value given at one unit of pressure (Freundlich's K, which moves by a power of
                // the factor).
                // The error of a logarithm does not move with the unit.
                const bool ok = near(convert(d)) || (b[i].error && near(d)) || near(d / ratio) ||
                                near(d + std::log10(ratio)) || near(d + std::log(ratio)) ||
                                context.find(" at ") != std::string::npos || (d == 0 && n == 0);
                EXPECT_TRUE(ok) << where << ": " << d << " became " << n << ", not converted to "
                                << toLabel << ": " << context;
            }
        }
    }

    void CheckEveryUnit() {
        CBaseUnits& units = CBaseUnits::Instance();
        for (const SUnitSelGroup& g : CBaseUnits::StandardSelectionGroups())
            defaults[g.type->GetTypeId()] = units.GetSelectedUnit(*g.type);
        const std::vector<SPage> base = AllPages();
        ASSERT_GT(base.size(), 20u);
        for (const SUnitSelGroup& g : CBaseUnits::StandardSelectionGroups()) {
            const int16_t from = defaults[g.type->GetTypeId()];
            for (uint16_t k = 0; k < g.count; ++k) {
                const int16_t to = g.codes[k];
                if (to == from) continue;
                SCOPED_TRACE(Label(*g.type, to));
                units.SetUnit(*g.type, to);
                const std::vector<SPage> now = AllPages();
                units.SetUnit(*g.type, from);
                ASSERT_EQ(now.size(), base.size());
                for (size_t p = 0; p < base.size(); ++p)
                    Compare(base[p], now[p], *g.type, from, to);
            }
        }
    }

    const SRegisteredCatalogue catalogue;
    CReportOptionsBase options;
    GADList list;
    GAD* data = nullptr;
    std::map<uint16_t, int16_t> defaults;
};

// A type IV isotherm: a micropore filling (Langmuir, 40 cm3/g STP), a BET multilayer
// (Qm 80, C 120) and a capillary condensation step at 0.65 on adsorption that the desorption
// branch closes at 0.45.
double TypeIV(double x, bool desorption) {
    const double micro = 40 * 500 * x / (1 + 500 * x);
    const double xb = std::min(x, 0.5);
    const double bet =
        80 * 120 * xb / ((1 - xb) * (1 - xb + 120 * xb)) + 60 * std::max(0.0, x - 0.5);
    const double centre = desorption ? 0.45 : 0.65;
    const double condensation = 250 / (1 + std::exp(-(x - centre) / 0.02));
    return micro + bet + condensation;
}

TEST_F(ReportUnits, EveryPageOfATypeFourIsothermAgreesWithItsLabelsInEveryUnit) {
    std::vector<std::pair<double, double>> ads, des;
    for (double x : {0.0001, 0.0005, 0.001, 0.005, 0.01, 0.03, 0.05, 0.08, 0.1,  0.12,
                     0.15,   0.2,    0.25,  0.3,   0.35, 0.4,  0.45, 0.5,  0.55, 0.6,
                     0.63,   0.65,   0.67,  0.7,   0.75, 0.8,  0.85, 0.9,  0.95, 0.99})
        ads.push_back({x, TypeIV(x, false)});
    for (double x : {0.95, 0.9, 0.8, 0.7, 0.6, 0.5, 0.47, 0.45, 0.43, 0.4, 0.35, 0.3, 0.2, 0.15})
        des.push_back({x, TypeIV(x, true)});
    SetIsotherm(ads, des);
    CheckEveryUnit();
}

TEST_F(ReportUnits, EveryPageOfATypeOneIsothermAgreesWithItsLabelsInEveryUnit) {
    // Langmuir, Qm 150 cm3/g STP, b 800.
    std::vector<std::pair<double, double>> ads, des;
    for (double x : {0.00005, 0.0001, 0.0005, 0.001, 0.003, 0.005, 0.01, 0.02, 0.05, 0.08, 0.1,
                     0.15,    0.2,    0.25,   0.3,   0.4,   0.5,   0.6,  0.7,  0.8,  0.9,  0.95})
        ads.push_back({x, 150 * 800 * x / (1 + 800 * x)});
    for (double x : {0.9, 0.7, 0.5, 0.3, 0.1}) des.push_back({x, 150 * 800 * x / (1 + 800 * x)});
    SetIsotherm(ads, des);
    CheckEveryUnit();
}

}  // namespace
