// A fixed y range of a plot of a volume per length of pore size (dV/dD, dV/dw) is kept per
// angstrom and drawn per the analyst's length unit, as the curve under it: a range of 0.01 to
// 0.05 cm3/g per A is 0.1 to 0.5 per nm and 100 to 500 per um (1 nm = 10 A, 1 um = 10^4 A), on
// the BJH, Horvath-Kawazoe, MP and Dubinin plots and the DFT result graph alike.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/isotherm/dft_subreports.h"
#include "desktop/reporttypes/pore_size/bjh_report.h"
#include "desktop/reporttypes/pore_size/dubinin_report.h"
#include "desktop/reporttypes/pore_size/hk_report.h"
#include "desktop/reporttypes/report_catalogue.h"
#include "desktop/reporttypes/surface_area/mp_report.h"
#include "desktop/reporttypes/tests/every_report_type.h"
#include "desktop/reporttypes/tests/registered_catalogue.h"

namespace {

class PerLengthRange : public ::testing::Test {
protected:
    PerLengthRange() {
        AddEveryRegisteredReportType(options);
        data = AddNitrogenDataSet(list, options);
        // A type IV isotherm: Langmuir micropores, a BET multilayer and a condensation step at
        // 0.65 that the desorption branch closes at 0.45 (cm3/g STP; Po 760 mmHg).
        auto q = [](double x, bool desorption) {
            const double xb = std::min(x, 0.5);
            return 40 * 500 * x / (1 + 500 * x) + 80 * 120 * xb / ((1 - xb) * (1 - xb + 120 * xb)) +
                   60 * std::max(0.0, x - 0.5) +
                   250 / (1 + std::exp(-(x - (desorption ? 0.45 : 0.65)) / 0.02));
        };
        const std::vector<double> ads = {0.0001, 0.0005, 0.001, 0.005, 0.01, 0.03, 0.05, 0.08,
                                         0.1,    0.15,   0.2,   0.25,  0.3,  0.35, 0.4,  0.45,
                                         0.5,    0.55,   0.6,   0.63,  0.65, 0.67, 0.7,  0.75,
                                         0.8,    0.85,   0.9,   0.95,  0.99};
        const std::vector<double> des = {0.95, 0.9,  0.8, 0.7,  0.6, 0.5, 0.47,
                                         0.45, 0.43, 0.4, 0.35, 0.3, 0.2, 0.15};
        for (const auto* branch : {&ads, &des})
            for (double x : *branch) {
                CPressureData row;
                row.ValueAt(GAD::kRelative) = x;
                row.ValueAt(GAD::kAbsolute) = x * 760;
                row.ValueAt(GAD::kQuantity) = q(x, branch == &des);
                data->m_points.push_back(row);
            }
        data->SetCounts(static_cast<uint16_t>(ads.size()), static_cast<uint16_t>(des.size()));
        lengthWas = CBaseUnits::Instance().GetSelectedUnit(SmallLength_T::Instance());
        poreWas = CBaseUnits::Instance().GetSelectedUnit(BJHPoreDim_T::Instance());
    }
    ~PerLengthRange() override {
        CBaseUnits::Instance().SetUnit(SmallLength_T::Instance(), lengthWas);
        CBaseUnits::Instance().SetUnit(BJHPoreDim_T::Instance(), poreWas);
    }

    // The fixed ranges (low, high) of every axis the report type draws now.
    std::vector<std::pair<double, double>> FixedRanges(CReportType& type) {
        std::vector<std::pair<double, double>> out;
        type.DoPlotReport(list, type.GetDataSetCount(list));
        for (int k = 0; k < type.GetSelectedOutputCount(); ++k) {
            CReportModel model;
            CReportTypeData* section = model.AddReportType(type.GetTitle());
            type.GenerateReport(k, model, *section, list, nullptr);
            for (size_t i = 0; i < section->GetItemCount(); ++i)
                if (auto* graph = dynamic_cast<CReportGraphData*>(section->GetItem(i)))
                    for (size_t a = 0; a < graph->GetAxisCount(); ++a) {
                        const CRSGraphAxisData* axis = graph->GetAxis(a);
                        if (axis->m_options[1] == 0 && axis->m_options[2] == 0)
                            out.emplace_back(axis->m_storedMin, axis->m_storedMax);
                    }
        }
        return out;
    }

    const SRegisteredCatalogue catalogue;
    CReportOptionsBase options;
    GADList list;
    GAD* data = nullptr;
    int16_t lengthWas = 0, poreWas = 0;
};

TEST_F(PerLengthRange, AFixedPerLengthRangeIsDrawnPerTheLengthUnit) {
    struct SPlot {
        const char* name;
        uint16_t code;
        std::function<void(CReportType&)> set;  // a plot of dV/dw from 0.01 to 0.05 per A
    };
    const SPlot plots[] = {
        {"BJH dV/dD", kCodeBjhDesorption,
         [](CReportType& t) {
             auto& bjh = dynamic_cast<CBJHBaseReportType&>(t);
             bjh.outputs.fill(0);
             bjh.outputs[1] = 1;
             bjh.plots[0].plotType = 3;
             bjh.plots[0].yAuto = 0;
             bjh.plots[0].yLow = 0.01;
             bjh.plots[0].yHigh = 0.05;
         }},
        {"Horvath-Kawazoe dV/dw", CHKReportType::kCode,
         [](CReportType& t) {
             auto& hk = dynamic_cast<CHKReportType&>(t);
             hk.reportOutputs = {0, 1, 0, 0};
             hk.plotQuantity[0] = 3;
             hk.plotOptions[0].m_yAuto = 0;
             hk.plotOptions[0].m_yMin = 0.01;
             hk.plotOptions[0].m_yMax = 0.05;
         }},
        {"MP dV/dw", CMPMethodReportType::kCode,
         [](CReportType& t) {
             auto& mp = dynamic_cast<CMPMethodReportType&>(t);
             mp.outputs.fill(0);
             mp.outputs[1] = 1;
             mp.plots[0].kind = MPPlotData::kVolumeDist;
             mp.plots[0].plot.m_yAuto = 0;
             mp.plots[0].plot.m_yMin = 0.01;
             mp.plots[0].plot.m_yMax = 0.05;
             // Below the condensation step, where the MP method applies.
             mp.pressureRange.Set(0, 0.45, 1);
         }},
        {"Dubinin distribution", CDubininReportType::kCode,
         [](CReportType& t) {
             auto& dub = dynamic_cast<CDubininReportType&>(t);
             dub.Reports = {0, 0, 1, 0};
             dub.PoreDistPlot.m_yAuto = 0;
             dub.PoreDistPlot.m_yMin = 0.01;
             dub.PoreDistPlot.m_yMax = 0.05;
         }},
    };
    struct SUnit {
        int16_t code;
        const char* name;
        double perAngstrom;  // the shown number of 1 cm3/g per A
    };
    const SUnit lengths[] = {{1, "A", 1.0}, {0, "nm", 10.0}, {18, "um", 1e4}};
    CBaseUnits::Instance().SetUnit(BJHPoreDim_T::Instance(), 29);
    for (const SPlot& p : plots) {
        auto* type = dynamic_cast<CReportType*>(options.FindReportType(p.code));
        ASSERT_NE(type, nullptr) << p.name;
        p.set(*type);
        for (const SUnit& u : lengths) {
            SCOPED_TRACE(std::string(p.name) + " in " + u.name);
            CBaseUnits::Instance().SetUnit(SmallLength_T::Instance(), u.code);
            bool drawn = false;
            std::string seen;
            for (auto [low, high] : FixedRanges(*type)) {
                seen += std::to_string(low) + ".." + std::to_string(high) + " ";
                if (std::fabs(low - 0.01 * u.perAngstrom) < 1e-9 * u.perAngstrom &&
                    std::fabs(high - 0.05 * u.perAngstrom) < 1e-9 * u.perAngstrom)
                    drawn = true;
            }
            EXPECT_TRUE(drawn) << "fixed ranges drawn: " << seen;
        }
    }
}

// The DFT result graph keeps its limits in the base unit of its values: a dV/dw range per A is
// drawn per the length unit and per the pore dimension (per A of radius twice per A of width),
// and a width range as the pore dimension in the length unit.
TEST_F(PerLengthRange, TheDftGraphDrawsItsRangesInTheUnitsItsAxesName) {
    struct SCase {
        int16_t length, pore;
        double perWidth;  // 0.01 cm3/g per A of width as drawn
        double width;     // 30 A of width as drawn
    } cases[] = {
        {1, 29, 0.01, 30}, {0, 29, 0.1, 3}, {18, 29, 100, 0.003},
        {0, 30, 0.2, 1.5}, {0, 31, 0.1, 3}, {1, 30, 0.02, 15},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " " + std::to_string(c.pore));
        CBaseUnits::Instance().SetUnit(SmallLength_T::Instance(), c.length);
        CBaseUnits::Instance().SetUnit(BJHPoreDim_T::Instance(), c.pore);
        EXPECT_NEAR(CDFTResultGraph::ShownLimit(0.01, false, 0, CDFTResultGraph::kVolumePerWidth),
                    c.perWidth, 1e-12 * c.perWidth);
        EXPECT_NEAR(CDFTResultGraph::ShownLimit(30, true, 0, CDFTResultGraph::kVolumePerWidth),
                    c.width, 1e-12 * c.width);
        // A cumulative volume has no length in its unit.
        EXPECT_DOUBLE_EQ(CDFTResultGraph::ShownLimit(0.3, false, 0, CDFTResultGraph::kCumVolume),
                         0.3);
    }
}

}  // namespace
