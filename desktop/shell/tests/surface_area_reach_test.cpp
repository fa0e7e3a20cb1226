// The MP options form as a user reaches it: 6573's own application object and main window
// started as main() starts them, a sample with a measured isotherm opened from its file, its MP
// options edited from the report options page (a plot ticked in the outputs list), and the
// report of the saved sample drawn in the report window with the new page.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QListWidget>
#include <QTabBar>
#include <QTest>
#include <cmath>
#include <functional>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/editors/surface_area/mp_editor.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/report_options.h"
#include "desktop/reportdialogs/report_options_editor.h"
#include "desktop/reporttypes/pore_size/bjh_report.h"
#include "desktop/reporttypes/pore_size/dubinin_report.h"
#include "desktop/reporttypes/pore_size/tests/psd_test_support.h"
#include "desktop/reporttypes/surface_area/mp_report.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/shell/main_frame.h"
#include "desktop/ui/container.h"
#include "desktop/viewer/report_frame.h"
#include "desktop/viewer/report_item_win.h"
#include "program_fixture.h"

namespace {

class SurfaceAreaReachTest : public ProgramTest {
protected:
    void SetUp() override { StartProgram(1400, 1000); }
    // A sample whose thickness plot bends once (the Harkins-Jura curve's thickness at each
    // pressure, quantity 10 per angstrom up to 4.1 A, then 3 per angstrom), with its MP table only.
    QString WriteSample() {
        return WriteNewSample("micropores.SMP", [](CGasAdsSample& sample) {
            auto* options = PartOf<CReportOptionsBase>(sample, kSubsetReportOptions);
            if (!options) return false;
            options->SelectReport(CMPMethodReportType::kCode);
            auto* mp = dynamic_cast<CMPMethodReportType*>(
                options->FindReportType(CMPMethodReportType::kCode));
            EXPECT_NE(mp, nullptr);
            if (!mp) return false;
            mp->outputs = {1, 0, 0, 0, 0, 0};
            std::vector<double> xs, qs;
            for (double t : {4.1, 5.0, 6.0}) {
                xs.push_back(std::pow(10.0, 0.034 - 13.99 / (t * t)));
                qs.push_back(t <= 4.1 ? 10 * t : 41 + 3 * (t - 4.1));
            }
            EXPECT_TRUE(sample.GetCollectedData()->ReplaceIsotherm(true, xs, qs));
            return true;
        });
    }
    // A new sample file of nitrogen with the summary and the report types of the codes selected;
    // `configure` sets their options before the isotherm (relative pressures) is stored.
    void WriteSummarySample(const QString& path, std::initializer_list<uint16_t> codes,
                            const std::function<void(CReportOptionsBase&)>& configure,
                            const std::vector<double>& xs, const std::vector<double>& qs) {
        CGasAdsSample sample(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                             kAccessExclusive);
        ASSERT_TRUE(sample.IsComplete());
        auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
        ASSERT_NE(options, nullptr);
        options->SelectReport(kCodeSummary);
        for (uint16_t code : codes) options->SelectReport(code);
        configure(*options);
        auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(sample.GetPart(kSubsetAnalysisConditions));
        ASSERT_NE(cond, nullptr);
        cond->AdsorptivePart(320).Data().adsorptiveName = CStr(u"N2");
        cond->AdsorptivePart(320).Data().crossSectionalArea = 0.162;
        cond->AdsorptivePart(320).Data().densityConversionFactor = 0.0015468;
        ASSERT_TRUE(sample.GetCollectedData()->ReplaceIsotherm(true, xs, qs));
        ASSERT_NE(sample.Create(CFileSpec()), 0);
    }
    // File > Reports of Samples: the texts drawn on the summary's page, in drawing order; empty
    // when the report has no summary page.
    QStringList SummaryTexts(const QString& path) {
        CReportFrame* report = OpenSampleReport(path);
        if (!report) return {};
        report->resize(1100, 900);
        const QString summaryTitle = CStr::CStrFromResource(kTxtSummaryTitle).ToQString();
        const QStringList pages = PageTitles(*report);
        EXPECT_TRUE(pages.contains(summaryTitle)) << pages.join(" | ").toStdString();
        auto* tabs = report->View()->findChild<QTabBar*>();
        if (!tabs || !pages.contains(summaryTitle)) return {};
        tabs->setCurrentIndex(static_cast<int>(pages.indexOf(summaryTitle)));
        Pump();
        return DrawnTableTexts(report);
    }
};

TEST_F(SurfaceAreaReachTest, TheMpOptionsFormAddsAPlotToTheReportWindow) {
    const QString path = WriteSample();
    ASSERT_FALSE(path.isEmpty());
    const QString plotTitle = CMPMethodReportType::GetPlotTitle(1).ToQString();
    const QString tableTitle = CMPMethodReportType::GetPlotTitle(0).ToQString();
    QStringList pages = ReportPages(path);
    EXPECT_TRUE(pages.contains(tableTitle)) << pages.join(" | ").toStdString();
    EXPECT_FALSE(pages.contains(plotTitle));

    // The sample's window, its full form, its report options page, the MP row edited.
    CMPMethodReportType names;
    CContainer* sample = nullptr;
    CContainer* child = nullptr;
    // The MP form in its own window beside the sample's: tick the first plot.
    ASSERT_NO_FATAL_FAILURE(
        OpenOptionsForm(path, names.GetReportName().ToQString(), sample, child));
    auto* mp = dynamic_cast<CMPEditor*>(child->ViewAt(0));
    ASSERT_NE(mp, nullptr);
    EXPECT_TRUE(child->Wnd()->isVisible());
    auto* outputs = Control<QListWidget>(mp->GetWnd(), kCtlMpOutputs);
    ASSERT_NE(outputs, nullptr);
    ASSERT_EQ(outputs->count(), 5);
    EXPECT_GT(outputs->visualItemRect(outputs->item(1)).height(), 0) << "the plot row is drawn";
    outputs->setCurrentRow(1);
    outputs->item(1)->setCheckState(Qt::Checked);
    Pump();
    EXPECT_TRUE(sample->IsModified());

    // Saved, the report of the sample has the plot page too.
    ASSERT_NO_FATAL_FAILURE(ClickSave(sample));
    pages = ReportPages(path);
    EXPECT_TRUE(pages.contains(plotTitle)) << pages.join(" | ").toStdString();
    EXPECT_TRUE(pages.contains(tableTitle));
    sample->Close(true);
    Pump();
}

// The MP page of a sample without overlays, where the method does not apply (its thickness plot
// steps up at 9.5 A, as condensation in mesopores makes it): the page lists the notes of the
// calculation, and none of them says an overlay was calculated.
TEST_F(SurfaceAreaReachTest, TheMpPageNotesNoOverlayWhereThereIsNone) {
    const QString path = WriteNewSample("step.SMP", [](CGasAdsSample& sample) {
        auto* options = PartOf<CReportOptionsBase>(sample, kSubsetReportOptions);
        if (!options) return false;
        options->SelectReport(CMPMethodReportType::kCode);
        std::vector<double> xs, qs;
        for (double t = 3.0; t <= 15.0; t += 0.5) {
            xs.push_back(std::pow(10.0, 0.034 - 13.99 / (t * t)));
            qs.push_back((0.05 + 330e-4 * t + (t >= 9.5 ? 0.6 : 0)) / 0.0015468);
        }
        return sample.GetCollectedData()->ReplaceIsotherm(true, xs, qs);
    });
    ASSERT_FALSE(path.isEmpty());
    CReportFrame* report = OpenSampleReport(path);
    ASSERT_NE(report, nullptr);
    QStringList drawn;
    for (const QString& title : PageTitles(*report)) drawn += PageTexts(*report, title);
    const auto text = [](unsigned id) { return CStr::CStrFromResource(id).ToQString(); };
    EXPECT_TRUE(drawn.contains(text(kTxtMPNotApplicable))) << drawn.join('|').toStdString();
    EXPECT_TRUE(drawn.contains(text(kTxtMPPrimaryNote))) << drawn.join('|').toStdString();
    EXPECT_FALSE(drawn.contains(text(kTxtMPOverlayDone))) << drawn.join('|').toStdString();
}

TEST_F(SurfaceAreaReachTest, TheSummaryPageShowsTheMpAndDubininResults) {
    // The bent thickness plot of the MP fixture above 0.1 P/Po, and below 0.05 a
    // Dubinin-Radushkevich isotherm, log10 q = log10 10 - 0.15 log10^2(Po/P). By hand: the MP
    // method finds 108.2760 m2/g and 0.044935 cm3/g of micropores between 4.1 and 6.0 A (its
    // own test); the Radushkevich capacity is 10 cm3/g STP, its area
    // 10 x 6.02214e23 x 0.162e-18 / 22414 = 43.5258 m2/g.
    const QString path = home.File("summary.SMP");
    std::vector<double> xs = {2e-4, 5e-4, 1e-3, 2e-3, 5e-3, 1e-2, 2e-2, 4e-2}, qs;
    for (double x : xs) qs.push_back(10 * std::pow(10.0, -0.15 * std::pow(std::log10(x), 2)));
    for (double t : {4.1, 5.0, 6.0}) {
        xs.push_back(std::pow(10.0, 0.034 - 13.99 / (t * t)));
        qs.push_back(t <= 4.1 ? 10 * t : 41 + 3 * (t - 4.1));
    }
    ASSERT_NO_FATAL_FAILURE(WriteSummarySample(
        path, {CMPMethodReportType::kCode, CDubininReportType::kCode},
        [](CReportOptionsBase& options) {
            auto* mp = dynamic_cast<CMPMethodReportType*>(
                options.FindReportType(CMPMethodReportType::kCode));
            auto* dub = dynamic_cast<CDubininReportType*>(
                options.FindReportType(CDubininReportType::kCode));
            ASSERT_TRUE(mp && dub);
            mp->pressureRange.Set(0.1, 1.0, 1);
            dub->Flags = {0, 1, 0};
        },
        xs, qs));

    const QStringList drawn = SummaryTexts(path);
    ASSERT_FALSE(drawn.isEmpty());
    const auto text = [](unsigned id) { return CStr::CStrFromResource(id).ToQString(); };
    // The number drawn in the value cell after the label (the first one from `from` on).
    const auto valueAfter = [&drawn](const QString& label, qsizetype from = 0) {
        const qsizetype at = drawn.indexOf(label, from);
        return at >= 0 && at + 1 < drawn.size() ? drawn[at + 1].section(' ', 0, 0).toDouble()
                                                : -1.0;
    };
    for (const QString& expected :
         {text(kTxtSummaryMp), text(kTxtSummaryMpArea), text(kTxtSummaryMpVolume),
          text(kTxtSummaryMpRadius), text(kTxtSummaryRadushkevich), text(kTxtSummaryDubininArea)})
        EXPECT_TRUE(drawn.contains(expected))
            << expected.toStdString() << " not in: " << drawn.join('|').toStdString();
    // The stored isotherm keeps its pressures to the file's precision, which moves the
    // thicknesses a little: the areas agree with the hand values to 0.1 %.
    const qsizetype mpTable = drawn.indexOf(text(kTxtSummaryMp));
    ASSERT_GE(mpTable, 0);
    const qsizetype areaRow = drawn.indexOf(text(kTxtSummaryMpArea), mpTable) + 2;
    const qsizetype volumeRow = drawn.indexOf(text(kTxtSummaryMpVolume), mpTable) + 2;
    ASSERT_TRUE(areaRow > 1 && volumeRow > 1 && volumeRow < drawn.size());
    EXPECT_TRUE(drawn[areaRow].startsWith(QStringLiteral("Pores from"))) << "the range row";
    EXPECT_NEAR(valueAfter(drawn[areaRow], areaRow), 108.276, 0.11);
    EXPECT_NEAR(valueAfter(drawn[volumeRow], volumeRow), 0.044935, 0.00005);
    EXPECT_NEAR(valueAfter(text(kTxtSummaryMpRadius), mpTable), 0.415, 0.0005) << "in nm";
    EXPECT_NEAR(valueAfter(text(kTxtSummaryDubininArea)), 43.5258, 0.044);
    EXPECT_FALSE(drawn.contains(text(kTxtSummaryAstakhov))) << "the report runs no Astakhov fit";
    EXPECT_FALSE(drawn.contains(text(6161)));
}

TEST_F(SurfaceAreaReachTest, TheSummaryPageShowsTheBjhAndDollimoreHealResults) {
    // The adsorption branch of open cylinders whose volume follows a Gaussian around 60 A
    // (0.40 cm3/g; the pore-size reports' generated sample): its wall area is the sum of 4 V / D
    // over the sizes, and its 4V/A close to 60 A.
    const psdtest::SGenerated gen;
    double modelArea = 0;
    for (size_t j = 0; j < gen.d.size(); ++j) modelArea += 4 * gen.v[j] / gen.d[j] * 1e4;
    const QString path = home.File("mesopores.SMP");
    std::vector<double> xs, qs;
    for (int i = 60; i >= 0; --i) {
        xs.push_back(gen.PressureFor(2000 * std::pow(15.0 / 2000, i / 60.0)));
        qs.push_back(gen.Quantity(xs.back()));
    }
    ASSERT_NO_FATAL_FAILURE(WriteSummarySample(
        path, {106, 120},
        [](CReportOptionsBase& options) {
            for (uint16_t code : {106, 120}) {
                auto* type = dynamic_cast<CBJHBaseReportType*>(options.FindReportType(code));
                ASSERT_NE(type, nullptr);
                type->correction = qvx::CBJHCalc::eStandard;
            }
        },
        xs, qs));
    ASSERT_DOUBLE_EQ(psdtest::kDensity, 0.0015468) << "the sample's nitrogen";

    const QStringList drawn = SummaryTexts(path);
    ASSERT_FALSE(drawn.isEmpty());
    const auto text = [](unsigned id) { return CStr::CStrFromResource(id).ToQString(); };
    // The value drawn in the cell after the first range row below a heading.
    const auto rangeValue = [&drawn](const QString& heading) {
        const qsizetype at = drawn.indexOf(heading);
        if (at < 0 || at + 3 >= drawn.size()) return -1.0;
        EXPECT_TRUE(drawn[at + 2].startsWith(QStringLiteral("between"))) << "the range row";
        return drawn[at + 3].section(' ', 0, 0).toDouble();
    };
    const std::string all = drawn.join('|').toStdString();
    for (unsigned heading : {kTxtSummaryBjhAdsArea, kTxtSummaryDhAdsArea})
        EXPECT_NEAR(rangeValue(text(heading)), modelArea, 0.1 * modelArea) << all;
    for (unsigned heading : {kTxtSummaryBjhAdsVolume, kTxtSummaryDhAdsVolume})
        EXPECT_NEAR(rangeValue(text(heading)), psdtest::kTotalVolume, 0.03) << all;
    // The average width row names the default unit's word and the cylinder's 4V/A.
    CWideFormat label = LoadFormat(kTxtSummaryBjhAdsWidth);
    label % std::wstring(L"width") % text(kTxtSummaryDiameterBasis).toStdWString();
    const qsizetype width = drawn.indexOf(CStr(label).ToQString());
    ASSERT_GE(width, 0) << all;
    ASSERT_LT(width + 1, drawn.size());
    // The width reads in the user's length unit (nanometres by default: 0.1 per angstrom).
    const CUnitsType& length = SmallLength_T::Instance();
    const double perAngstrom = length.GetUnitFactor(CBaseUnits::Instance().GetSelectedUnit(length));
    EXPECT_NEAR(drawn[width + 1].section(' ', 0, 0).toDouble(), psdtest::kPeak * perAngstrom,
                6 * perAngstrom)
        << all;
    EXPECT_TRUE(
        drawn[width + 1].endsWith(CBaseUnits::Instance()
                                      .GetUnitsText(CUnitsTypeList::CUnitsTypeListOf(length), true)
                                      .ToQString()))
        << all;
    // Desorption reports are not in the sample: none of their rows.
    EXPECT_FALSE(drawn.contains(text(kTxtSummaryBjhDesArea)));
    EXPECT_FALSE(drawn.contains(text(6161)));
}

}  // namespace
