// The saturation-pressure check of the isotherm report against the limits of the adsorptive's own
// saturation-pressure table: a steady Po the gas cannot have fails it.
#include <gtest/gtest.h>

#include <memory>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/gas/adsorptive_data.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/isotherm/isotherm_report.h"
#include "desktop/reporttypes/report_catalogue.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_parts.h"

namespace {

TEST(IsothermPoCheck, APoOutsideTheAdsorptivesSaturationTableFails) {
    rtest::CScratchDir dir;
    CFileManager manager{CStr(u"6573")};
    RegisterSampleParts();
    RegisterAnalysisCondSamplePart();
    RegisterReportTypeCatalogue(false);
    struct SClearParts {
        ~SClearParts() { ClearSamplePartFactories(); }
    } clearParts;
    CGasAdsSample sample(&manager, CFileSpec(CStr::FromUtf8(dir.File("po.smp"))), kAccessExclusive);
    ASSERT_TRUE(sample.IsComplete());
    auto* conditions =
        dynamic_cast<CGasAdsAnalysisCond*>(sample.GetPart(kSubsetAnalysisConditions));
    ASSERT_NE(conditions, nullptr);
    // The nitrogen table by default: 600.193 mmHg at 75.4 K to 903.122 mmHg at 78.85 K.
    qvx::CPsatVsTDC& psat = conditions->AdsorptivePart(0).Data().psatVsT;
    ASSERT_GE(psat.GetCount(), 2u);
    const double low = psat.GetPsatAt(0), high = psat.GetPsatAt(psat.GetCount() - 1);
    ASSERT_LT(low, high);

    CGasAdsCollectedData& cd = *sample.GetCollectedData();
    CGasCollPoAndT& poAndT = cd.GetPoAndT();
    poAndT.m_poOption = CGasCollPoAndT::kMeasureEach;
    CIsothermReportType iso;
    CReportOptionsBase options;
    GADList list;
    list.InsertAt(0, std::make_unique<GAD>(&sample, &options));
    struct SCase {
        double po;
        bool fails;
        const char* what;
    } cases[] = {
        {760.0, false, "a steady Po inside the table"},
        {high * 1.2, true, "a steady Po above the table's last point"},
        {low * 0.8, true, "a steady Po below the table's first point"},
        {high, false, "the table's last point itself"},
    };
    for (const SCase& c : cases) {
        for (uint16_t i = 0; i < 3; ++i) poAndT.SetEachPoint(i, c.po, static_cast<uint16_t>(i));
        EXPECT_EQ(iso.CheckPo(list, nullptr), c.fails) << c.what;
    }
    // An emptied table covers no pressure: any logged Po is out of its range.
    psat.Clear();
    for (uint16_t i = 0; i < 3; ++i) poAndT.SetEachPoint(i, 760.0, i);
    EXPECT_TRUE(iso.CheckPo(list, nullptr));
}

}  // namespace
