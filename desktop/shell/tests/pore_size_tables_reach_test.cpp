// The pore-size tables and plots as a user reaches them: 6573's own application object and main
// window started as main() starts them, a sample opened from its file, the Dubinin table's
// columns chosen from its options form, and the report window drawing the saved sample's pages.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/editors/pore_size/bjh_tabular_editor.h"
#include "desktop/editors/pore_size/dubinin_editor.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_options.h"
#include "desktop/report/report_table.h"
#include "desktop/reporttypes/pore_size/bjh_report.h"
#include "desktop/reporttypes/pore_size/dubinin_report.h"
#include "desktop/reporttypes/pore_size/tests/psd_test_support.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/viewer/report_frame.h"
#include "desktop/viewer/report_item_win.h"
#include "program_fixture.h"

namespace {

// The Dubinin-Radushkevich equation the sample's isotherm is generated from:
// log10 q = log10 100 - 0.15 log10^2(Po/P), q in cm3/g STP.
double PoreTablesDrQuantity(double x) {
    const double l = std::log10(1 / x);
    return 100 * std::pow(10.0, -0.15 * l * l);
}

class PoreSizeTablesReachTest : public ProgramTest {
protected:
    void SetUp() override { StartProgram(1400, 1000); }
    // A sample with its isotherm, N2 at 77 K, whose report options select the report `code`;
    // `prepare` sets the report type's options before the sample is saved.
    QString WriteSample(const QString& name, uint16_t code, const std::vector<double>& xs,
                        const std::vector<double>& qs,
                        const std::function<void(CReportType&)>& prepare) {
        return WriteNewSample(name, [&](CGasAdsSample& sample) {
            // Only the report under test, not those of the default method the sample starts from.
            if (auto* options = PartOf<CReportOptionsBase>(sample, kSubsetReportOptions))
                options->ClearSelection();
            auto* type = SelectReportType(sample, code);
            if (!type) return false;
            prepare(*type);
            if (!UseNitrogen(sample, psdtest::kDensity)) return false;
            EXPECT_TRUE(sample.GetCollectedData()->ReplaceIsotherm(true, xs, qs));
            return true;
        });
    }
    // The report window of the saved sample, drawn at its size.
    CReportFrame* DrawnReport(const QString& path) {
        CReportFrame* report = OpenSampleReport(path);
        if (!report) return nullptr;
        const QImage shot = report->grab().toImage();
        EXPECT_EQ(shot.size(), report->size());
        EXPECT_GT(shot.width(), 0);
        return report;
    }
};

// The data tables of a report model whose first column has the title.
std::vector<const CReportTableData*> PoreTablesWithFirstColumn(const CReportModel& model,
                                                               const CStr& title) {
    std::vector<const CReportTableData*> found;
    for (size_t s = 0; s < model.GetSectionCount(); ++s) {
        const CReportTypeData* section = model.GetSection(s);
        for (size_t i = 0; i < section->GetItemCount(); ++i) {
            const auto* table = dynamic_cast<const CReportTableData*>(section->GetItem(i));
            if (table && table->GetColumnCount() > 0 && table->GetColumn(0)->m_title == title)
                found.push_back(table);
        }
    }
    return found;
}

TEST_F(PoreSizeTablesReachTest, TheDubininTablesColumnsAreChosenInItsOptionsForm) {
    const std::vector<double> xs = {2e-4, 5e-4, 1e-3, 2e-3, 5e-3, 1e-2, 2e-2, 4e-2, 0.1};
    std::vector<double> qs;
    for (double x : xs) qs.push_back(PoreTablesDrQuantity(x));
    const QString path = WriteSample("dubinin.SMP", kCodeDubinin, xs, qs, [](CReportType& t) {
        auto& dub = dynamic_cast<CDubininReportType&>(t);
        dub.Flags = {1, 0, 1};  // Astakhov, exponent fitted
        dub.Reports = {1, 0, 0, 0};
    });
    ASSERT_FALSE(path.isEmpty());
    CDubininReportType names;
    const CStr width = names.GetColumnTitle(DUB_COL_PORE_WIDTH, false);
    {
        CReportFrame* report = DrawnReport(path);
        ASSERT_NE(report, nullptr);
        EXPECT_TRUE(PoreTablesWithFirstColumn(*report->GetModel(), width).empty())
            << "as saved the table starts with the absolute pressure";
    }

    // The sample's report options page, the Dubinin form beside the sample's window.
    CContainer* sample = nullptr;
    CContainer* child = nullptr;
    ASSERT_NO_FATAL_FAILURE(
        OpenOptionsForm(path, names.GetReportName().ToQString(), sample, child));
    auto* form = dynamic_cast<DubininEditor*>(child->ViewAt(0));
    ASSERT_NE(form, nullptr);
    auto* outputs = Control<QListWidget>(form->GetWnd(), kCtlDubOutputs);
    auto* editOutput = Control<QAbstractButton>(form->GetWnd(), kCtlDubEditOutput);
    ASSERT_TRUE(outputs && editOutput);
    ASSERT_GT(outputs->count(), 0);
    QTest::mouseClick(outputs->viewport(), Qt::LeftButton, {},
                      outputs->visualItemRect(outputs->item(0)).center());
    Pump();

    // The tabular entry's Edit opens the column chooser: the first column becomes the pore
    // width, the last of the eight choices, and OK.
    int offered = 0;
    OnNextWindow([](QWidget* w) { return HoldsControl(w, kCtlColumnChoice); },
                 [&](QWidget* chooser) {
                     auto* first = Control<QComboBox>(chooser, kCtlColumnChoice);
                     offered = first->count();
                     EXPECT_GT(first->width(), 0);
                     first->setFocus();
                     QTest::keyClick(first, Qt::Key_End);
                     auto* ok = Control<QAbstractButton>(chooser, IDOK);
                     if (!ok) {
                         ADD_FAILURE() << "the chooser has no OK button";
                         QTest::keyClick(chooser, Qt::Key_Escape);
                         return;
                     }
                     QTest::mouseClick(ok, Qt::LeftButton);
                 },
                 [&] { QTest::mouseClick(editOutput, Qt::LeftButton); });
    EXPECT_EQ(offered, 8);
    EXPECT_TRUE(sample->IsModified());
    ASSERT_NO_FATAL_FAILURE(ClickSave(sample));

    // Saved, the Astakhov table of the report starts with the pore widths, one row a point.
    CReportFrame* report = DrawnReport(path);
    ASSERT_NE(report, nullptr);
    const auto tables = PoreTablesWithFirstColumn(*report->GetModel(), width);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables.front()->GetColumn(0)->GetRowCount(), xs.size());
    EXPECT_EQ(tables.front()->GetColumnCount(), 6u);
    sample->Close(true);
    Pump();
}

TEST_F(PoreSizeTablesReachTest, TheDubininReportShowsARadushkevichAndAnAstakhovPage) {
    // The Dubinin-Radushkevich isotherm above, q0 = 100 cm3/g STP and D = 0.15, with both
    // methods and the Astakhov exponent entered as 2: by hand both lines have slope -0.15 and
    // the capacity 100, the micropore volume 100 x 0.0015468 = 0.15468 cm3/g.
    const std::vector<double> xs = {2e-4, 5e-4, 1e-3, 2e-3, 5e-3, 1e-2, 2e-2, 4e-2, 0.1};
    std::vector<double> qs;
    for (double x : xs) qs.push_back(PoreTablesDrQuantity(x));
    const QString path = WriteSample("methods.SMP", kCodeDubinin, xs, qs, [](CReportType& t) {
        auto& dub = dynamic_cast<CDubininReportType&>(t);
        dub.Flags = {1, 1, 0};
        dub.Doubles[DUB_EXPONENT] = 2;
        dub.Reports = {1, 0, 0, 0};
    });
    ASSERT_FALSE(path.isEmpty());
    CReportFrame* report = DrawnReport(path);
    ASSERT_NE(report, nullptr);
    const auto text = [](unsigned id) { return CStr::CStrFromResource(id).ToQString(); };
    // The number drawn in the value cell after a row label.
    const auto valueAfter = [](const QStringList& drawn, const QString& label) {
        const qsizetype at = drawn.indexOf(label);
        return at >= 0 && at + 1 < drawn.size() ? drawn[at + 1].section(' ', 0, 0).toDouble()
                                                : -1.0;
    };
    const QStringList radushkevich = PageTexts(*report, text(kTxtDubRadushkevichTitle));
    ASSERT_FALSE(radushkevich.isEmpty());
    EXPECT_TRUE(radushkevich.contains(text(kTxtDubRadushkevichTitle)));
    EXPECT_NEAR(valueAfter(radushkevich, text(kTxtDubSlope)), -0.15, 1e-4)
        << radushkevich.join('|').toStdString();
    EXPECT_NEAR(valueAfter(radushkevich, text(kTxtDubCapacity)), 100, 0.05);
    EXPECT_NEAR(valueAfter(radushkevich, text(kTxtDubMicroporeVolume)), 0.15468, 1e-4);
    EXPECT_FALSE(radushkevich.contains(text(kTxtDubExponent))) << "the exponent is Astakhov's";

    const QStringList astakhov = PageTexts(*report, text(kTxtDubAstakhovTitle));
    ASSERT_FALSE(astakhov.isEmpty());
    EXPECT_NEAR(valueAfter(astakhov, text(kTxtDubSlope)), -0.15, 1e-4)
        << astakhov.join('|').toStdString();
    EXPECT_NEAR(valueAfter(astakhov, text(kTxtDubExponent)), 2, 1e-9);
    EXPECT_NEAR(valueAfter(astakhov, text(kTxtDubMicroporeVolume)), 0.15468, 1e-4);
    EXPECT_TRUE(astakhov.contains(text(kTxtDubModeWidth)));
}

TEST_F(PoreSizeTablesReachTest, TheBjhPlotDrawsASecondDistributionOnItsOwnAxis) {
    const psdtest::SGenerated gen;
    const std::vector<double> falling = gen.Pressures(40, 2000, 15);
    std::vector<double> xs(falling.rbegin(), falling.rend()), qs;
    xs.insert(xs.end(), falling.begin() + 1, falling.end());
    for (double x : xs) qs.push_back(gen.Quantity(x));
    const QString path = WriteSample("overlay.SMP", kCodeBjhDesorption, xs, qs, [](CReportType& t) {
        auto& bjh = dynamic_cast<CBJHBaseReportType&>(t);
        bjh.outputs = {};
        bjh.outputs[1] = 1;
        bjh.plots[0].plotType = 4;  // dV/dlog(D)
        bjh.plots[0].overlay = 2;   // with the cumulative pore volume
    });
    ASSERT_FALSE(path.isEmpty());
    CBJHDesReportType names;
    CReportFrame* report = DrawnReport(path);
    ASSERT_NE(report, nullptr);
    const QStringList pages = PageTitles(*report);
    ASSERT_TRUE(pages.contains(names.GetOutputTitle(3).ToQString()))
        << pages.join(" | ").toStdString();
    const CReportGraphData* graph = nullptr;
    const CReportModel& model = *report->GetModel();
    for (size_t s = 0; s < model.GetSectionCount() && !graph; ++s)
        for (size_t i = 0; i < model.GetSection(s)->GetItemCount() && !graph; ++i)
            graph = dynamic_cast<const CReportGraphData*>(model.GetSection(s)->GetItem(i));
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->GetCurveCount(), 2u);
    const CRSGraphAxisData* second = graph->FindAxis(3);
    ASSERT_NE(second, nullptr) << "the cumulative volume has its own axis";
    EXPECT_EQ(second->m_title, names.GetYAxisTitle(0));
    const CRSGraphCurveData* cumulative = graph->GetCurve(1);
    EXPECT_EQ(cumulative->GetAxis(1), 3);
    EXPECT_EQ(cumulative->GetTitle(), names.GetOutputTitle(1));
    // The generated sample holds 0.40 cm3/g in its pores: the cumulative curve climbs to it.
    const std::vector<double>& volumes = cumulative->GetColumn(1)->GetNumbers();
    ASSERT_FALSE(volumes.empty());
    EXPECT_NEAR(*std::max_element(volumes.begin(), volumes.end()), psdtest::kTotalVolume, 0.03);
}

// In nanometres and the radius, the summary's rows and the BJH table carry those units, and the
// summary lists only the report types the sample selected. The BJH range 17 to 3,000 A of
// diameter is 0.85 to 150 nm of radius; the unit "Width" of the width dimension never appears
// after a number.
TEST_F(PoreSizeTablesReachTest, TheSummaryAndTheBjhPagesReadTheUsersPoreUnits) {
    CBaseUnits& units = CBaseUnits::Instance();
    struct SRestore {
        int16_t length, dimension;
        ~SRestore() {
            CBaseUnits::Instance().SetUnit(SmallLength_T::Instance(), length);
            CBaseUnits::Instance().SetUnit(BJHPoreDim_T::Instance(), dimension);
        }
    } restore{units.GetSelectedUnit(SmallLength_T::Instance()),
              units.GetSelectedUnit(BJHPoreDim_T::Instance())};
    units.SetUnit(SmallLength_T::Instance(), 0);  // nm
    units.SetUnit(BJHPoreDim_T::Instance(), 30);  // radius

    const psdtest::SGenerated gen;
    const std::vector<double> falling = gen.Pressures(40, 2000, 15);
    std::vector<double> xs(falling.rbegin(), falling.rend()), qs;
    xs.insert(xs.end(), falling.begin() + 1, falling.end());
    for (double x : xs) qs.push_back(gen.Quantity(x));
    const QString path = WriteNewSample("units.SMP", [&](CGasAdsSample& sample) {
        auto* bjh = SelectReportType<CBJHBaseReportType>(sample, kCodeBjhDesorption);
        auto* summary = SelectReportType<CSummaryReportType>(sample, kCodeSummary);
        if (!bjh || !summary) return false;
        bjh->outputs = {};
        bjh->outputs[0] = 1;
        bjh->columns = {CBJHBaseReportType::kColAverage, CBJHBaseReportType::kColDvDd, 0, 0, 0, 0};
        if (!UseNitrogen(sample, psdtest::kDensity)) return false;
        EXPECT_TRUE(sample.GetCollectedData()->ReplaceIsotherm(true, xs, qs));
        return true;
    });
    ASSERT_FALSE(path.isEmpty());
    CReportFrame* report = DrawnReport(path);
    ASSERT_NE(report, nullptr);
    const auto text = [](unsigned id) { return CStr::CStrFromResource(id).ToQString(); };

    const QStringList summary = PageTexts(*report, text(kTxtSummaryTitle));
    ASSERT_FALSE(summary.isEmpty());
    const QString all = summary.join('|');
    EXPECT_TRUE(summary.contains(text(kTxtSummaryBjhDesArea))) << all.toStdString();
    EXPECT_TRUE(
        all.contains(QRegularExpression(QStringLiteral("0\\.850* nm and +150\\.0+ nm radius:"))))
        << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral(" Width"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("cm\u00B3/g"))) << "pore volumes per gram";
    for (unsigned unselected :
         {static_cast<unsigned>(kTxtSummaryDhDesArea),
          static_cast<unsigned>(kTxtSummaryDhDesVolume),
          static_cast<unsigned>(kTxtSummaryFreundlich), static_cast<unsigned>(kTxtSummaryTemkin)})
        EXPECT_FALSE(summary.contains(text(unselected))) << text(unselected).toStdString();

    CBJHDesReportType names;
    const QStringList table = PageTexts(*report, names.GetOutputTitle(0).ToQString());
    ASSERT_FALSE(table.isEmpty());
    const QString columns = table.join('|');
    EXPECT_TRUE(columns.contains(QStringLiteral("Radius (nm)"))) << columns.toStdString();
    EXPECT_TRUE(columns.contains(QStringLiteral("dV/d(Radius)"))) << columns.toStdString();
    EXPECT_TRUE(columns.contains(QStringLiteral("cm\u00B3/g\u00B7nm"))) << columns.toStdString();
}

}  // namespace
