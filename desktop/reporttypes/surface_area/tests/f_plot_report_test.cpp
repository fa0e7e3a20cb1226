// The f-plot report type: the ratio of the isotherm to a reference isotherm on a hand-worked
// pair, the causes of failure, its pages and its stored options.
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/report/report_graph.h"
#include "desktop/reporttypes/surface_area/alpha_s_report.h"
#include "desktop/reporttypes/surface_area/f_plot_report.h"
#include "desktop/reporttypes/surface_area/tests/sa_test_support.h"

namespace {

using satest::SCells;
using satest::T;

// A straight reference isotherm q = 100 P/Po from 0.05 to 0.8: the cubic through a straight
// table is that line, so the reference quantity at any P/Po inside is 100 P/Po by hand.
std::vector<CMMPoint> StraightReferenceIsotherm() {
    std::vector<CMMPoint> table;
    for (int i = 1; i <= 16; ++i) table.emplace_back(0.05 * i, 5.0 * i);
    return table;
}

class FPlotReport : public satest::TReportFixture<CFPlotReportType> {
protected:
    FPlotReport() {
        fplot = report;
        fplot->reference = StraightReferenceIsotherm();
        fplot->referenceSample = CFileSpec(CStr(u"/data/reference.smp"));
    }
    // The sample adsorbs q = 100 P/Po + 20, so f = 1 + 0.2 / (P/Po).
    void SetSample(const std::vector<double>& pressures) {
        std::vector<std::pair<double, double>> points;
        for (double x : pressures) points.push_back({x * 760, 100 * x + 20});
        SetPoints(points);
    }
    std::vector<double> Ratios() {
        CReportModel model;
        CReportGraphData graph;
        CRSGraphCurveData* curve = fplot->AddRatioCurve(model, graph, 0, 1, 2);
        return curve->GetColumn(1)->GetNumbers();
    }
    CFPlotReportType* fplot = nullptr;
};

TEST_F(FPlotReport, TheRatioToTheReferenceIsWorkedOutPointByPoint) {
    // P/Po 0.02 and 0.9 lie outside the reference's 0.05 to 0.8 and are dropped; 0.05 and 0.8,
    // its ends, stay.
    SetSample({0.02, 0.05, 0.1, 0.2, 0.4, 0.8, 0.9});
    ASSERT_TRUE(fplot->DoPlotReport(list, 1));
    ASSERT_EQ(fplot->selected.size(), 5u);
    EXPECT_EQ(fplot->selected.front().m_x, 0.05);
    EXPECT_EQ(fplot->selected.back().m_x, 0.8);
    const std::vector<double> f = Ratios();
    const double want[] = {5.0, 3.0, 2.0, 1.5, 1.25};  // 1 + 0.2 / x
    ASSERT_EQ(f.size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(f[i], want[i], 1e-9) << i;

    SCells table = Page(0);
    EXPECT_TRUE(table.Has(CStr(u"/data/reference.smp")));
    EXPECT_TRUE(table.Has(T(kTxtFPlotColumnRatio)));
    EXPECT_EQ(fplot->GetDefaultTitle(0), T(kTxtFPlotPageBase) + T(kTxtPageTables));
    EXPECT_EQ(fplot->GetDefaultTitle(1), T(kTxtFPlotPageBase) + T(kTxtPageGraph));
    EXPECT_EQ(fplot->GetDefaultTitle(2), CStr());
}

TEST_F(FPlotReport, EachCauseOfFailureHasItsMessageAndTheErrorPage) {
    struct SCase {
        const char* what;
        bool noFile, noReference;
        double rangeLow, rangeHigh;
        unsigned message;
    };
    for (const SCase& c :
         {SCase{"no reference file", true, false, 0, 1, kTxtFPlotNoReferenceFile},
          SCase{"no reference points", false, true, 0, 1, kTxtFPlotNoReferencePoints},
          SCase{"no point in the range", false, false, 0.95, 1, kTxtFPlotNoPoints},
          SCase{"none inside the reference", false, false, 0.85, 1, kTxtFPlotNoneInReference}}) {
        SCOPED_TRACE(c.what);
        fplot->errors.clear();
        fplot->reference = c.noReference ? std::vector<CMMPoint>{} : StraightReferenceIsotherm();
        fplot->referenceSample = c.noFile ? CFileSpec() : CFileSpec(CStr(u"/data/r.smp"));
        fplot->pressureRange.Set(c.rangeLow, c.rangeHigh, 1);
        SetSample({0.1, 0.4, 0.9});
        EXPECT_FALSE(fplot->DoPlotReport(list, 1));
        EXPECT_NE(std::find(fplot->errors.begin(), fplot->errors.end(), T(c.message)),
                  fplot->errors.end());
        EXPECT_EQ(fplot->GetSelectedOutputCount(), 3);
        EXPECT_EQ(fplot->GetDefaultTitle(0), T(kTxtFPlotPageBase) + T(kTxtPageErrors));
        EXPECT_TRUE(Page(0).Has(T(c.message)));
        EXPECT_TRUE(Ratios().empty()) << "a failed calculation keeps no points";
    }
}

TEST_F(FPlotReport, AnUnorderedReferenceRunsFromItsFirstPointToItsLargest) {
    // The range starts at the first point, 0.3, and ends at the largest, 0.8, whatever lies
    // between; the point at 0.2 stays out of it.
    fplot->reference = {CMMPoint(0.3, 30), CMMPoint(0.1, 10), CMMPoint(0.8, 80)};
    SetSample({0.2, 0.5, 0.7});
    fplot->Calculate(*data, fplot->reference);
    ASSERT_EQ(fplot->selected.size(), 2u);
    EXPECT_EQ(fplot->selected[0].m_x, 0.5);
}

TEST_F(FPlotReport, AZeroReferenceQuantityGivesNoRatio) {
    fplot->reference = {CMMPoint(0.05, 0), CMMPoint(0.5, 50), CMMPoint(0.8, 80)};
    SetSample({0.05, 0.5});
    ASSERT_TRUE(fplot->DoPlotReport(list, 1));
    EXPECT_EQ(Ratios().size(), 1u) << "the graph skips the point whose reference is 0";
}

TEST(FPlotRecord, RoundTripsAndReadsItsOlderVersions) {
    CFPlotReportType f;
    f.reference = {CMMPoint(0.1, 12), CMMPoint(0.5, 40)};
    f.referenceSample = CFileSpec(CStr(u"/data/silica.smp"));
    f.referenceText = CStr(u"silica");
    f.tableSelected = 0;
    f.plot.m_fifth = 1;
    f.pressureRange.Set(0.05, 0.7, 1);
    COutStream out;
    f.Write(out);
    EXPECT_EQ(out.Bytes().size(), f.GetDataSize());
    CFPlotReportType back;
    CInStream in(out.Bytes());
    ASSERT_NE(back.Read(in), 0);
    EXPECT_EQ(back.reference.size(), 2u);
    EXPECT_EQ(back.reference[1].m_y, 40);
    EXPECT_EQ(back.referenceSample.GetFullPath(), CStr(u"/data/silica.smp"));
    EXPECT_EQ(back.referenceText, CStr(u"silica"));
    EXPECT_EQ(back.tableSelected, 0);
    EXPECT_EQ(back.plot.m_fifth, 1);
    EXPECT_EQ(back.pressureRange.GetHigh(), 0.7);

    // Version 1: the old header, no reference text (it becomes the file's path), the range as
    // two reals with the relative flag.
    COutStream o;
    o.PutU8(1);
    CStr().Write(o);
    CStr().Write(o);
    for (int i = 0; i < 8; ++i) o.PutU8(0);
    o.PutU16(1);
    CMMPoint(0.2, 20).WriteData(o);
    CFileSpec(CStr(u"/data/old.smp")).Write(o);
    o.PutU16(1);
    o.PutU16(1);
    sa::WritePlot(o, qvx::CPlotData());
    o.PutF64(0.1);
    o.PutF64(0.6);
    CFPlotReportType old;
    CInStream oi(o.Bytes());
    ASSERT_NE(old.Read(oi), 0);
    EXPECT_EQ(old.referenceText, CStr(u"/data/old.smp"));
    EXPECT_EQ(old.pressureRange.GetLow(), 0.1);
    EXPECT_EQ(old.pressureRange.GetHigh(), 0.6);
    EXPECT_EQ(old.pressureRange.GetFlag(), 1);

    // Damaged values read as the defaults.
    CFPlotReportType damaged;
    damaged.reference = {CMMPoint(std::nan(""), 3)};
    damaged.pressureRange.Set(-4, 9, 1);
    COutStream d;
    damaged.Write(d);
    CFPlotReportType dr;
    CInStream di(d.Bytes());
    ASSERT_NE(dr.Read(di), 0);
    ASSERT_EQ(dr.reference.size(), 1u);
    EXPECT_EQ(dr.reference[0].m_x, 0);
    EXPECT_EQ(dr.pressureRange.GetLow(), 0);
    EXPECT_EQ(dr.pressureRange.GetHigh(), 1.0);
}

}  // namespace
