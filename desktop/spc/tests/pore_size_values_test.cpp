// The pore-size SPC variables a chart reads from a sample file: the program's maker registers the
// pore-size report types' values, and a sample whose isotherm comes from a known distribution
// gives its BJH desorption totals.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "desktop/reporttypes/pore_size/bjh_report.h"
#include "desktop/reporttypes/pore_size/tests/psd_test_support.h"
#include "desktop/spc/spc_data.h"
#include "desktop/spc/spc_var_list.h"
#include "spc_test_support.h"

using namespace spctest;

namespace {

class PoreSizeSpcValues : public SpcTest {};

TEST_F(PoreSizeSpcValues, AChartOfTheBjhDesorptionVolumeReadsItFromTheSample) {
    catalogue.push_back(std::make_unique<CBJHDesReportType>());
    {
        // Open cylinders of a Gaussian 0.40 cm3/g around 60 A, desorbed (psd_test_support.h
        // builds the isotherm from the Kelvin and Harkins-Jura equations, not from the
        // calculation).
        const psdtest::SGenerated gen;
        CGasAdsSample s(&Manager(), Data("pores.smp"), kAccessExclusive);
        ASSERT_TRUE(s.IsComplete());
        Cond(s).AdsorptivePart(320).Data().adsorptiveName = CStr(u"N2");
        Cond(s).AdsorptivePart(320).Data().densityConversionFactor = psdtest::kDensity;
        const std::vector<double> falling = gen.Pressures(40, 2000, 15);
        std::vector<double> xs(falling.rbegin(), falling.rend()), qs;
        xs.insert(xs.end(), falling.begin() + 1, falling.end());
        for (double x : xs) qs.push_back(gen.Quantity(x));
        ASSERT_TRUE(s.GetCollectedData()->ReplaceIsotherm(true, xs, qs));
        s.SetStartTime(1700000000);
        s.SetSampleState(kStateComplete);
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }
    // The program's maker, as the SPC manager makes it.
    CGasLibSPCDataMaker maker;
    // 118: BJH desorption cumulative pore volume; 126: its average pore size; 117: the
    // adsorption branch's volume, a report the sample does not hold.
    CGasLibSPCVarList list(&Manager(), Data("list.dat"));
    for (int16_t code : {118, 126, 117}) list.AddVariable(CGasLibSPCVariable(code, 760, 0));
    std::unique_ptr<CBaseSPCData> data;
    ASSERT_TRUE(maker.Open(Data("pores.smp"), data).IsOk());
    ASSERT_NE(data, nullptr);
    data->Load(list, 1, 0);
    double volume = 0, width = 0, other = 0;
    ASSERT_NE(data->GetValue(CGasLibSPCVariable(118, 760, 0), volume), 0);
    EXPECT_NEAR(volume, psdtest::kTotalVolume, 0.02) << "the generated 0.40 cm3/g";
    ASSERT_NE(data->GetValue(CGasLibSPCVariable(126, 760, 0), width), 0);
    EXPECT_NEAR(width, psdtest::kPeak, 6) << "4 V / A of cylinders around 60 A";
    EXPECT_EQ(data->GetValue(CGasLibSPCVariable(117, 760, 0), other), 0)
        << "no BJH adsorption report: no value";
}

}  // namespace
