// The saturation-pressure check of the isotherm report against the limits of the adsorptive's own
// saturation-pressure table: a steady Po the gas cannot have fails it. The Po readings the table
// shows as rows of their own.
#include <gtest/gtest.h>

#include <memory>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/gas/adsorptive_data.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_options.h"
#include "desktop/report/report_table.h"
#include "desktop/reporttypes/isotherm/isotherm_report.h"
#include "desktop/reporttypes/report_catalogue.h"
#include "desktop/reporttypes/surface_area/tests/sa_test_support.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_parts.h"

namespace {

// A scratch folder, a file manager and the sample's parts and report types registered for a
// test's life.
struct SSampleSetting {
    SSampleSetting() {
        RegisterSampleParts();
        RegisterAnalysisCondSamplePart();
        RegisterReportTypeCatalogue(false);
    }
    ~SSampleSetting() { ClearSamplePartFactories(); }
    CFileSpec File(const char* name) const { return CFileSpec(CStr::FromUtf8(dir.File(name))); }

    rtest::CScratchDir dir;
    CFileManager manager{CStr(u"6573")};
};

TEST(IsothermPoCheck, APoOutsideTheAdsorptivesSaturationTableFails) {
    SSampleSetting setting;
    CGasAdsSample sample(&setting.manager, setting.File("po.smp"), kAccessExclusive);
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

namespace {

// The texts of a table's rows, column by column, as the page draws them.
std::vector<std::vector<std::string>> TableTexts(const CReportTypeData& section) {
    std::vector<std::vector<std::string>> out;
    for (size_t i = 0; i < section.GetItemCount(); ++i)
        if (auto* table = dynamic_cast<CReportTableData*>(section.GetItem(i)))
            for (size_t c = 0; c < table->GetColumnCount(); ++c) {
                const STableColumnInfo& column = *table->GetColumn(c);
                std::vector<std::string> cells{column.m_title.ToUtf8()};
                for (size_t r = 0; r < column.m_column->GetValueCount(); ++r)
                    cells.push_back(CStr(column.GetCellText(r)).Trim().ToUtf8());
                out.push_back(cells);
            }
    return out;
}

// A Po logged between two points is a row of its own, before the point after it: its elapsed
// time and the Po in the saturation pressure's own format and the analyst's pressure unit, the
// point's columns empty. 765 mmHg as the analyzer logs it in single precision is 764.999695;
// in kPa it is 764.999695 x 101.325 / 760 = 101.99157 (hand calculation).
TEST(IsothermPoRows, ALoggedPoIsARowOfItsOwnInTheUsersPressureUnit) {
    SSampleSetting setting;
    struct SKeepUnit {
        int16_t unit = CBaseUnits::Instance().GetSelectedUnit(GasPressure_T::Instance());
        ~SKeepUnit() { CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), unit); }
    } keepUnit;
    CGasAdsSample sample(&setting.manager, setting.File("po.smp"), kAccessExclusive);
    CGasCollPoAndT& poAndT = sample.GetCollectedData()->GetPoAndT();
    poAndT.m_poOption = CGasCollPoAndT::kMeasureEach;
    poAndT.SetEachPoint(0, static_cast<double>(764.9997f), 34);
    CReportOptionsBase options;
    auto* iso = static_cast<CIsothermReportType*>(
        options.AddReportType(std::make_unique<CIsothermReportType>(), true));
    GADList list;
    list.InsertAt(0, std::make_unique<GAD>(&sample, &options));
    GAD& d = *list.GetAt(0);
    d.m_points.assign(2, CPressureData());
    const double pressure[] = {76, 152}, quantity[] = {50, 60};
    const uint16_t minute[] = {20, 50};
    for (size_t i = 0; i < 2; ++i) {
        d.m_points[i].ValueAt(GAD::kAbsolute) = pressure[i];
        d.m_points[i].ValueAt(GAD::kRelative) = pressure[i] / 765;
        d.m_points[i].ValueAt(GAD::kQuantity) = quantity[i];
        d.m_points[i].SetTime(minute[i]);
    }
    d.SetCounts(2, 0);
    ASSERT_TRUE(iso->DoPlotReport(list, 1));

    struct SCase {
        int16_t unit;
        const char* name;
        const char* po;
    } cases[] = {{34, "mmHg", "765.000"}, {32, "kPa", "101.9916"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), c.unit);
        CReportModel model;
        CReportTypeData* section = model.AddReportType(CStr(u"Isotherm"));
        for (int k = 0; k < iso->GetSelectedOutputCount(); ++k)
            if (iso->GetDefaultTitle(k) == CStr::CStrFromResource(kTxtIsoTableTitle))
                iso->GenerateReport(k, model, *section, list, nullptr);
        const auto columns = TableTexts(*section);
        // Relative, absolute, quantity, elapsed time, Po: three rows each.
        ASSERT_EQ(columns.size(), 5u);
        for (const auto& column : columns) ASSERT_EQ(column.size(), 4u) << column[0];
        EXPECT_NE(columns[4][0].find(c.name), std::string::npos) << columns[4][0];
        EXPECT_EQ(columns[3][1], "00:20");
        EXPECT_EQ(columns[3][2], "00:34") << "the Po row comes between the points";
        EXPECT_EQ(columns[3][3], "00:50");
        EXPECT_EQ(columns[4][2], c.po);
        for (size_t col = 0; col < 3; ++col)
            EXPECT_EQ(columns[col][2], "") << "a Po row has no point values: " << columns[col][0];
        EXPECT_EQ(columns[4][1], "") << "no Po was logged in the first point's minute";
        EXPECT_EQ(columns[4][3], "");
    }
}

}  // namespace
