// Results as the analyst reads them in the report window (6573's own application object and main
// window, File > Reports of Samples on a saved sample): a fit kept where only part of it is
// refused, no verdict or number built on a value its own page refuses, and every number from the
// sample's own adsorptive.
#include <gtest/gtest.h>

#include <QTabBar>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/records/hub.h"
#include "desktop/records/subset_file.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/isotherm/isotherm_report.h"
#include "desktop/reporttypes/surface_area/alpha_s_report.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "desktop/reporttypes/surface_area/t_plot_report.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/viewer/report_frame.h"
#include "program_fixture.h"

namespace {

QString Text(unsigned id) {
    return CStr::CStrFromResource(id).ToQString();
}

class ReportResultsProgram : public ProgramTest {
protected:
    void SetUp() override { StartProgram(1400, 1000); }
    // A saved nitrogen sample (0.162 nm2, density factor 0.0015468) holding the isotherm, with the
    // summary and the report types of the codes selected; `configure` sets their options.
    QString WriteSample(
        const QString& name, std::initializer_list<uint16_t> codes, const std::vector<double>& xs,
        const std::vector<double>& qs,
        const std::function<void(CReportOptionsBase&, CGasAdsAnalysisCond&)>& configure) {
        return WriteNewSample(name, [&](CGasAdsSample& sample) {
            auto* options = PartOf<CReportOptionsBase>(sample, kSubsetReportOptions);
            auto* cond = PartOf<CGasAdsAnalysisCond>(sample, kSubsetAnalysisConditions);
            if (!options || !cond) return false;
            for (uint16_t code : codes) options->SelectReport(code);
            auto& gas = cond->AdsorptivePart(320).Data();
            gas.adsorptiveName = CStr(u"N2");
            gas.crossSectionalArea = 0.162;
            gas.densityConversionFactor = 0.0015468;
            configure(*options, *cond);
            sample.SetSampleState(kStateComplete);
            return sample.GetCollectedData()->ReplaceIsotherm(true, xs, qs);
        });
    }
    // The texts drawn on the report page of the title, in drawing order.
    QStringList Page(const QString& path, const QString& title) {
        CReportFrame* report = OpenSampleReport(path);
        return report ? PageTexts(*report, title) : QStringList{};
    }
    // The text drawn after the first `label` (from `from` on): the value cell of its row.
    static QString After(const QStringList& drawn, const QString& label, qsizetype from = 0) {
        const qsizetype at = drawn.indexOf(label, from);
        return at >= 0 && at + 1 < drawn.size() ? drawn[at + 1] : QString();
    }
    static double NumberAfter(const QStringList& drawn, const QString& label, qsizetype from = 0) {
        bool ok = false;
        const double v = After(drawn, label, from).section(' ', 0, 0).toDouble(&ok);
        return ok ? v : std::nan("");
    }
};

// A reference whose alpha-s is P/Po / 0.4 (1 at 0.4), from 0.05 to 0.9: straight, so the
// spline through it is that line and every alpha-s is exact by hand.
std::vector<CMMPoint> StraightReference() {
    std::vector<CMMPoint> table;
    for (int i = 1; i <= 18; ++i) table.emplace_back(0.05 * i, 0.05 * i / 0.4);
    return table;
}

TEST_F(ReportResultsProgram, AnAlphaSLineKeepsItsResultsWhateverTheSignOfItsIntercept) {
    // q = b + 25 alpha-s on the straight reference, base area 100 m2/g. By hand: slope 25,
    // intercept b; the quantity at P/Po 0.4 (alpha-s 1) is 25 + b, so the area is
    // 100 x 25 / 24.7 = 101.2146 m2/g for b = -0.3 and 100 x 25 / 25.3 = 98.8142 for b = +0.3.
    // Only the micropore volume, b x 0.0015468, needs a positive intercept.
    struct SCase {
        double intercept;
        double area;
        bool volume;
    };
    for (const SCase& c : {SCase{-0.3, 101.2146, false}, SCase{0.3, 98.8142, true}}) {
        SCOPED_TRACE(c.intercept);
        std::vector<double> xs, qs;
        for (int i = 1; i <= 10; ++i) {
            xs.push_back(0.05 * i);
            qs.push_back(c.intercept + 25 * xs.back() / 0.4);
        }
        const QString path = WriteSample(QStringLiteral("alpha%1.SMP").arg(c.volume ? 1 : 0),
                                         {kCodeSummary, CAlphaSReportType::kCode}, xs, qs,
                                         [](CReportOptionsBase& options, CGasAdsAnalysisCond&) {
                                             auto* alpha = dynamic_cast<CAlphaSReportType*>(
                                                 options.FindReportType(CAlphaSReportType::kCode));
                                             auto* summary = dynamic_cast<CSummaryReportType*>(
                                                 options.FindReportType(kCodeSummary));
                                             ASSERT_TRUE(alpha && summary);
                                             alpha->reference = StraightReference();
                                             alpha->fitLow = 0.2;
                                             alpha->fitHigh = 1.2;
                                             alpha->baseSurfaceArea = 100;
                                             summary->alphaS = 1;
                                         });
        ASSERT_FALSE(path.isEmpty());
        CReportFrame* report = OpenSampleReport(path);
        ASSERT_NE(report, nullptr);
        const QStringList pages = PageTitles(*report);
        const QString base = Text(kTxtAlphaSAxis);
        EXPECT_FALSE(pages.contains(base + Text(kTxtPageErrors))) << pages.join('|').toStdString();
        EXPECT_TRUE(pages.contains(base + Text(kTxtPageGraph))) << pages.join('|').toStdString();
        const QStringList tables = PageTexts(*report, base + Text(kTxtPageTables));
        // The report takes the quantities back from the stored pressures: each within 0.05 %,
        // the intercept within 0.005 cm3/g STP.
        EXPECT_NEAR(NumberAfter(tables, Text(kTxtAlphaSSlope)), 25, 0.0125)
            << tables.join('|').toStdString();
        EXPECT_NEAR(NumberAfter(tables, Text(kTxtAlphaSIntercept)), c.intercept, 0.005);
        EXPECT_NEAR(NumberAfter(tables, Text(kTxtAlphaSCorrelation)), 1, 1e-5);
        EXPECT_NEAR(NumberAfter(tables, Text(kTxtAlphaSArea)), c.area, 0.05);
        if (c.volume)
            EXPECT_NEAR(NumberAfter(tables, Text(kTxtAlphaSMicroporeVolume)), 0.3 * 0.0015468,
                        0.00001);
        else
            EXPECT_EQ(After(tables, Text(kTxtAlphaSMicroporeVolume)),
                      Text(kTxtAlphaSNegativeIntercept));
        // The summary keeps its alpha-S table, with the same area.
        const QStringList summary = PageTexts(*report, Text(kTxtSummaryTitle));
        const qsizetype table = summary.indexOf(Text(kTxtSummaryAlphaS));
        ASSERT_GE(table, 0) << summary.join('|').toStdString();
        EXPECT_NEAR(NumberAfter(summary, Text(kTxtAlphaSArea), table), c.area, 0.05);
    }
}

// A new alpha-S report type holds no reference isotherm yet: its failure page names the empty
// reference table, not only the too few points fitted.
TEST_F(ReportResultsProgram, AnAlphaSPageWithoutAReferenceSaysSo) {
    std::vector<double> xs, qs;
    for (double x : {0.05, 0.1, 0.2, 0.3, 0.4}) {
        xs.push_back(x);
        qs.push_back(5 + 25 * x / 0.4);
    }
    const QString path = WriteSample(QStringLiteral("noref.SMP"), {CAlphaSReportType::kCode}, xs,
                                     qs, [](CReportOptionsBase&, CGasAdsAnalysisCond&) {});
    ASSERT_FALSE(path.isEmpty());
    CReportFrame* report = OpenSampleReport(path);
    ASSERT_NE(report, nullptr);
    // The alpha-S report's one page, its failure page.
    const QStringList pages = PageTitles(*report);
    const int at = PageWith(pages, Text(kTxtAlphaSName));
    ASSERT_GE(at, 0) << pages.join('|').toStdString();
    const QStringList page = PageTexts(*report, pages[at]);
    EXPECT_TRUE(page.contains(Text(kTxtAlphaSNoReference))) << page.join('|').toStdString();
    EXPECT_TRUE(page.contains(Text(kTxtAlphaSTooFewPoints))) << page.join('|').toStdString();
}

TEST_F(ReportResultsProgram, NothingIsJudgedOrComputedFromABetAreaItsPageRefuses) {
    // A BET transform x / (q (1 - x)) = -0.0001 + 0.0095 x: a negative intercept, so a negative
    // BET constant. The line would give 0.162e-18 x 6.02214e23 / (0.0094 x 22414) = 463.04
    // m2/g, which the BET page refuses.
    std::vector<double> xs, qs;
    for (double x : {0.05, 0.1, 0.15, 0.2, 0.25, 0.3}) {
        xs.push_back(x);
        qs.push_back(x / ((1 - x) * (-0.0001 + 0.0095 * x)));
    }
    const QString path = WriteSample(
        QStringLiteral("negative.SMP"), {kCodeSummary, kCodeBet, CTPlotReportType::kCode}, xs, qs,
        [](CReportOptionsBase& options, CGasAdsAnalysisCond&) {
            auto* summary = dynamic_cast<CSummaryReportType*>(options.FindReportType(kCodeSummary));
            ASSERT_NE(summary, nullptr);
            summary->spSurfaceArea = 0;
            summary->betSurfaceArea = 1;
            summary->tplotMicroporeArea = 1;
            summary->averagePoreWidth = 1;
            // The BET area within 100 to 1000 m2/g, and the particle size made from it (the
            // sample's density 1 g/cm3: 6 / 463.04 x 10000 = 129.6 A) within 1 to 1000 A.
            for (size_t i = 0; i < 2; ++i) {
                CSummaryPassFail& t = summary->passFail[i];
                t.enabled = 1;
                t.resultType =
                    i == 0 ? CSummaryPassFail::kBetArea : CSummaryPassFail::kNanoparticleSize;
                t.useMinimum = t.useMaximum = 1;
                t.minimum = i == 0 ? 100 : 1;
                t.maximum = 1000;
            }
        });
    ASSERT_FALSE(path.isEmpty());
    CReportFrame* report = OpenSampleReport(path);
    ASSERT_NE(report, nullptr);
    const QString refused = Text(kTxtNegativeConstant);
    const QStringList summary = PageTexts(*report, Text(kTxtSummaryTitle));
    const auto noVerdict = [&refused](const CStr& format) {
        CWideFormat f = MakeFormat(format);
        f % refused.toStdWString();
        return CStr(f).ToQString();
    };
    const QString expected = noVerdict(CStr::CStrFromResource(kTxtPassFailRefused));
    CSummaryPassFail area, size;
    area.resultType = CSummaryPassFail::kBetArea;
    size.resultType = CSummaryPassFail::kNanoparticleSize;
    EXPECT_EQ(After(summary, area.GetResultTypeName().ToQString()), expected)
        << summary.join('|').toStdString();
    EXPECT_EQ(After(summary, size.GetResultTypeName().ToQString()), expected);
    EXPECT_FALSE(summary.contains(Text(6167))) << "no test passes";
    EXPECT_FALSE(summary.join('|').contains(QStringLiteral("463."))) << "the area is used nowhere";
    // No micropore area without a total area: the t-plot page and the summary say why.
    const QString noArea = Text(kTxtTPlotNoBetArea);
    EXPECT_EQ(After(summary, Text(kTxtSummaryTPlotMicroporeArea)), noArea);
    const QString tplotTables = CStr::CStrFromResource(kTxtTPlotName).ToQString();
    const QStringList tplot = PageTexts(*report, tplotTables + Text(kTxtPageTables));
    ASSERT_FALSE(tplot.isEmpty());
    EXPECT_TRUE(tplot.contains(noArea)) << tplot.join('|').toStdString();
    EXPECT_FALSE(tplot.join('|').contains(QStringLiteral("463."))) << tplot.join('|').toStdString();
}

TEST_F(ReportResultsProgram, TheWeightPercentTakesTheSamplesOwnAdsorptive) {
    // About 33.33 cm3/g STP at P/Po 0.3. By hand, weight % = q / 22414 x M x 100: for argon
    // (M 39.948) 5.940 %, for nitrogen (M 28.0134) 4.166 %; the option's 28.01 would give
    // 4.165 % for both.
    struct SCase {
        const char* gas;
        double weight;
    };
    for (const SCase& c : {SCase{"Ar", 39.948}, SCase{"N2", 28.0134}}) {
        SCOPED_TRACE(c.gas);
        const QString path = WriteSample(
            QStringLiteral("%1.SMP").arg(QLatin1String(c.gas)), {kCodeIsotherm}, {0.1, 0.3},
            {20, 33.33}, [&c](CReportOptionsBase& options, CGasAdsAnalysisCond& cond) {
                auto* iso =
                    dynamic_cast<CIsothermReportType*>(options.FindReportType(kCodeIsotherm));
                ASSERT_NE(iso, nullptr);
                iso->tabularOptions[CIsothermReportType::kWeightPercent] = 1;
                cond.AdsorptivePart(320).Data().adsorptiveName = CStr::FromUtf8(c.gas);
                cond.AdsorptivePart(320).Data().molecularWeight = c.weight;
            });
        ASSERT_FALSE(path.isEmpty());
        const QStringList table = Page(path, Text(kTxtIsoTableTitle));
        // The row of the second point: its quantity as the report takes it back from the stored
        // pressures, then its weight percent.
        qsizetype at = -1;
        for (qsizetype i = 0; i < table.size() && at < 0; ++i)
            if (table[i].startsWith(QStringLiteral("33.3"))) at = i;
        ASSERT_GE(at, 0) << table.join('|').toStdString();
        ASSERT_LT(at + 1, table.size());
        const double q = table[at].toDouble();
        EXPECT_NEAR(q, 33.33, 0.02);
        EXPECT_NEAR(table[at + 1].toDouble(), q / 22414 * c.weight * 100, 0.0006)
            << table.join('|').toStdString();
        // The column names the molecular weight it used.
        const QString column = table.filter(QStringLiteral("M = ")).value(0);
        EXPECT_TRUE(column.contains(QString::number(c.weight, 'f', 1))) << column.toStdString();
        EXPECT_FALSE(column.contains(QStringLiteral("%s"))) << column.toStdString();
    }
}

// An isotherm report record as a program of an older version stored it: version 5, its old
// report header (168 bytes, read and dropped) and then the fields of today's record.
class COlderIsothermRecord : public CFileMMI {
public:
    explicit COlderIsothermRecord(const CIsothermReportType& type)
        : CFileMMI(nullptr), m_id(type.GetSubsetId()) {
        COutStream body;
        type.WriteData(body);
        m_bytes.assign(168, 0);
        m_bytes.insert(m_bytes.end(), body.Bytes().begin(), body.Bytes().end());
    }
    uint16_t GetSubsetId() const override { return m_id; }
    uint8_t GetVersion() const override { return 5; }
    void SetDefaults() override {}
    uint32_t GetDataSize() const override { return static_cast<uint32_t>(1 + m_bytes.size()); }
    uint16_t ReadData(CInStream&) override { return 1; }
    uint16_t WriteData(COutStream& out) const override {
        out.PutBytes(m_bytes.data(), m_bytes.size());
        return 1;
    }

private:
    uint16_t m_id;
    std::vector<uint8_t> m_bytes;
};

TEST_F(ReportResultsProgram, AnOlderArgonSamplesWeightPercentTakesItsOwnMolecularWeight) {
    // The older file: its adsorptive record has no molecular weight and reads as 28.01, its
    // isotherm report record (version 5) keeps argon's 39.948. By hand, at about 33.33 cm3/g
    // STP: 33.33 / 22414 x 39.948 x 100 = 5.940 %, where 28.01 would give 4.165 %.
    std::unique_ptr<COlderIsothermRecord> older;
    const QString path = WriteSample(
        QStringLiteral("older-argon.SMP"), {kCodeIsotherm}, {0.1, 0.3}, {20, 33.33},
        [&](CReportOptionsBase& options, CGasAdsAnalysisCond& cond) {
            auto* iso = dynamic_cast<CIsothermReportType*>(options.FindReportType(kCodeIsotherm));
            ASSERT_NE(iso, nullptr);
            iso->tabularOptions[CIsothermReportType::kWeightPercent] = 1;
            iso->molecularWeight = 39.948;
            older = std::make_unique<COlderIsothermRecord>(*iso);
            cond.AdsorptivePart(320).Data().adsorptiveName = CStr(u"Ar");
            cond.AdsorptivePart(320).Data().molecularWeight = 28.01;
        });
    ASSERT_FALSE(path.isEmpty());
    ASSERT_NE(older, nullptr);
    {
        Hub plain;
        CSubsetFile file(&plain, CFileSpec(CStr::FromQString(path)), SHubKey{}, kOpenOrCreate);
        ASSERT_NE(file.WriteSubset(older.get()), 0);
        file.Commit();
    }
    const QStringList table = Page(path, Text(kTxtIsoTableTitle));
    qsizetype at = -1;
    for (qsizetype i = 0; i < table.size() && at < 0; ++i)
        if (table[i].startsWith(QStringLiteral("33.3"))) at = i;
    ASSERT_GE(at, 0) << table.join('|').toStdString();
    ASSERT_LT(at + 1, table.size());
    const double q = table[at].toDouble();
    EXPECT_NEAR(table[at + 1].toDouble(), q / 22414 * 39.948 * 100, 0.0006)
        << table.join('|').toStdString();
    EXPECT_NEAR(table[at + 1].toDouble(), 5.940, 0.002);
    const QString column = table.filter(QStringLiteral("M = ")).value(0);
    EXPECT_TRUE(column.contains(QStringLiteral("39.9"))) << column.toStdString();
}

}  // namespace
