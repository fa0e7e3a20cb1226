// The printed analysis report: the layout helpers worked by hand from their rules, and a whole
// report of a run with BJH and Horvath-Kawazoe sections, paged and continuous.
#include "controller/analysis_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "controller/setup_options.h"
#include "controller/units.h"
#include "fakes.h"
#include "scripted_module.h"

namespace {

TEST(ReportLayout, ColumnsAreCentredUnderTheirDashGroups) {
    // Groups 8, 8, 13, 12, 6 with gaps 0, 3, 2, 2, 2; each value centred under its group, the odd
    // blank on the left: (E - floor((L - w) / 2) - w - used) blanks.
    const std::string heading =
        "Relative   Pressure\n"
        "--------   --------  -------------  ------------  ------";
    EXPECT_EQ(ParseColumnHeading({7, 10, 9, 12, 2}, heading),
              (std::vector<std::string>{" ", "  ", "   ", "    ", "    "}));
    // A first column as wide as its group gets no blank; a wider value than its group still
    // one.
    EXPECT_EQ(ParseColumnHeading({8, 12}, "--------   --------"),
              (std::vector<std::string>{"", " "}));
}

TEST(ReportLayout, UnitsGoIntoTheHeadingAndValuesLineUpAfterTheColon) {
    // "[P]" (3 wide) replaced by "(mmHg)": shifted one to the left, over the blanks around it.
    EXPECT_EQ(FillInUnits("Pressure     [P]"), "Pressure    (mmHg)");
    EXPECT_EQ(ReportAlignStrings("Surface Area: 1\nCorrelation Coefficient: 2\nno colon\n", ':'),
              "Surface Area:            1\n"
              "Correlation Coefficient: 2\n"
              "                         no colon\n");
    EXPECT_EQ(ReportAlignStrings("no newline", ':'), "");
    EXPECT_EQ(ReportTwoColumn("Sample ID: x", "Started:"),
              "Sample ID: x" + std::string(28, ' ') + "Started:");
    EXPECT_EQ(ReportCenter("Title"), std::string(35, ' ') + "Title");
}

// The start, the last point and the end of a run stand on the instrument's clock that times its
// points: on a simulated analyzer whose clock runs faster than the wall's, a run of 40 minutes of
// points ends 40 minutes after it started, not the few seconds of the wall clock. A data set read
// from a file keeps the times written in it.
TEST(CollectedData, ARunEndsWhereItsClockSays) {
    CTempRoot root;
    CManualClock clock;  // the wall clock stands still meanwhile
    CTimeScopedClock scoped{clock};
    CCollectedData data{"6573", "T1"};
    data.SetStartOfAnalysis("T1");
    clock.now += 25u * 60000u;
    SDataPoint p;
    p.ulElapsedMs = 25u * 60000u;
    data.AddDataPoint(p);
    EXPECT_NEAR(static_cast<double>(data.EndTime() - data.StartTime()), 1500.0, 1.0);
    clock.now += 15u * 60000u;
    data.SetEndOfAnalysis();
    EXPECT_NEAR(static_cast<double>(data.EndTime() - data.StartTime()), 2400.0, 1.0);
    ASSERT_TRUE(data.Save(true)) << data.LastSaveError();
    CCollectedData read{"6573", "T1"};
    ASSERT_TRUE(read.Load());
    // The file keeps its times to the minute at least.
    EXPECT_NEAR(static_cast<double>(read.EndTime() - read.StartTime()), 2400.0, 60.0);
    read.SetEndOfAnalysis();
    EXPECT_LE(std::llabs(read.EndTime() - static_cast<int64_t>(std::time(nullptr))), 5)
        << "a data set this process did not start ends on the wall clock";
}

// The data set's point accessors: -1 the last point, any other index outside the points 0; the
// relative pressure with the Po the sample's Po mode names; the select letters without the BJH
// mark.
TEST(CollectedData, PointAccessorsFollowTheSampleInformation) {
    CTempRoot root;
    CCollectedData data{"6573", "T1"};
    SSampleInformation s;
    s.dMassG = 0.25;
    s.dPoMmHg = 750.0;
    s.ePoChoice = Choice::kPoEntered;
    s.iSetupGroup = 3;
    s.sGroupId = "Micro  ";
    data.SetSampleInformation(s);
    int none = -1;
    EXPECT_EQ(data.ElapsedTime(-1).Msec(), 0u);
    EXPECT_FALSE(data.FixIndex(none));
    EXPECT_EQ(none, -1);
    EXPECT_EQ(data.Pressure(-1), 0.0);
    EXPECT_EQ(data.CalculationAssignmentString(-1), "   ");
    const struct {
        double pressure, quantity, po;
        uint32_t bits;
    } points[] = {{75.0, 2.5, 760.0, 1}, {150.0, 5.0, 600.0, 2 | 4}};
    for (const auto& p : points) {
        SDataPoint d;
        d.dPressureMmHg = p.pressure;
        d.dQuantityCm3Stp = p.quantity;
        d.dPoMmHg = p.po;
        d.ulAssignment = p.bits;
        d.ulElapsedMs = static_cast<uint32_t>(p.pressure * 1000.0);
        data.AddDataPoint(d);
    }
    EXPECT_EQ(data.ElapsedTime(-1).Msec(), 150000u);
    EXPECT_EQ(data.ElapsedTime(0).Msec(), 75000u);
    EXPECT_EQ(data.ElapsedTime(2).Msec(), 0u);
    int last = -1;
    EXPECT_TRUE(data.FixIndex(last));
    EXPECT_EQ(last, 1);
    EXPECT_EQ(data.Pressure(-1), 150.0);
    EXPECT_EQ(data.Pressure(2), 0.0);
    EXPECT_EQ(data.QuantityAdsorbed(-2), 0.0);
    EXPECT_EQ(data.SpecificQuantityAdsorbed(1), 20.0);  // 5 / 0.25
    // Entered Po: 150 / 750; measured during the analysis: each point's own, 150 / 600.
    EXPECT_DOUBLE_EQ(data.RelativePressure(1), 0.2);
    // The Po that holds for a point: the entered one for every index, also past the points.
    for (int i : {-1, 0, 1, 2, -2}) EXPECT_EQ(data.Po(i), 750.0) << i;
    s.ePoChoice = Choice::kPoDuringAnalysis;
    data.SetSampleInformation(s);
    EXPECT_DOUBLE_EQ(data.RelativePressure(1), 0.25);
    EXPECT_DOUBLE_EQ(data.RelativePressure(-1), 0.25);
    EXPECT_EQ(data.RelativePressure(5), 0.0);
    // Measured during the run: each point's own; no point, no Po (not the last point's).
    EXPECT_EQ(data.Po(0), 760.0);
    EXPECT_EQ(data.Po(-1), 600.0);
    EXPECT_EQ(data.Po(2), 0.0);
    EXPECT_EQ(data.Po(-2), 0.0);
    EXPECT_EQ(data.CalculationAssignmentString(0), "s  ");
    EXPECT_EQ(data.CalculationAssignmentString(1), " t ");
    EXPECT_EQ(data.SetupGroup(), "3 - Micro");
    // Po measured over the sample is marked until the next run starts.
    EXPECT_FALSE(data.SampleInformation().fPoOverSample);
    data.SetPsatOverSample(745.5);
    EXPECT_TRUE(data.SampleInformation().fPoOverSample);
    EXPECT_EQ(data.SampleInformation().dPoMmHg, 745.5);
    data.SetStartOfAnalysis("T1");
    EXPECT_FALSE(data.SampleInformation().fPoOverSample);
}

class AnalysisReport : public ::testing::Test {
protected:
    void SetUp() override {
        SSetupOptions::ResetInstance();
        g = SRunSetup::Defaults();
        g.eReportBet = Choice::kPassFail;
        g.sBetMultiLimits = {Choice::kPassFail, 0.0, 10.0};
        g.eReportBJH = Choice::kYes;
        g.sBJHAdsorption.eReport = Choice::kYes;
        g.sBJHDesorption.eReport = Choice::kYes;
        g.eReportHK = Choice::kYes;
        g.eHKVolumeGate = Choice::kYes;
        g.eHKWidthGate = Choice::kYes;
        g.sHK.eGeometry = PoreGeometry::kSlit;
        SSampleInformation s;
        s.sSampleId = "  Alumina 7  ";
        s.dMassG = 0.25;
        s.dPoMmHg = 760;
        s.ePoChoice = Choice::kPoEntered;
        s.eFreeSpace = Choice::kFreeSpaceMeasure;
        s.iSetupGroup = 2;
        s.sGroupId = "Micro";
        data.SetSampleInformation(s);
        data.SetStartOfAnalysis("T1");
        data.SetFreeSpace(0.05 / 760.0);
        for (int i = 0; i < 60; ++i) {
            SDataPoint p;
            p.dPressureMmHg = 7.6 * (i + 1);
            p.dPoMmHg = 760;
            p.dQuantityCm3Stp = 2.0 + i;
            p.ulElapsedMs = 61000u * static_cast<uint32_t>(i);
            p.ulAssignment = i < 10 ? 1 : 0;
            data.AddDataPoint(p);
        }
        data.SetEndOfAnalysis();
        results.sBet = {true, 123.4567, 0.0433, 0.000435, 0.9999, 23.0, 100.0};
        // The limits that the calculation copied from the options judge the area.
        results.sRanges.sBet = {0.0, 10.0};
        SBJHResult b;
        b.fValid = true;
        b.iGroups = 3;
        b.iFirst = 0;
        b.iEnd = 2;
        b.adBoundary = {300.0, 150.0, 50.0};
        b.adDiameter = {225.0, 100.0};
        b.adVolume = {0.01, 0.02};
        b.adCumulativeVolume = {0.01, 0.03};
        b.adArea = {1.5, 2.5};
        b.adCumulativeArea = {1.5, 4.0};
        results.sBJHAdsorption = b;
        results.sBJHDesorption = b;
        SHKResult h;
        h.fValid = true;
        h.dMaximumVolume = 0.12;
        h.dMaximumVolumeRelativePressure = 0.18;
        h.dMedianWidth = 6.5;
        h.adWidth = {4.0, 5.0};
        h.adVolume = {0.05, 0.1};
        h.adDerivative = {0.01, 0.02};
        h.auIndex = {0, 1};
        results.sHK = h;
    }
    void TearDown() override { SSetupOptions::ResetInstance(); }

    std::string Print(bool continuous) {
        std::ostringstream os;
        CAnalysisReport(data, results, g).Print(os, continuous);
        return os.str();
    }

    CTempRoot root;
    SRunSetup g;
    CCollectedData data{"6573", "T1"};
    SAnalysisResults results;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST_F(AnalysisReport, PagedReportHasTitleBlockHeaderSectionsAndTables) {
    const std::string text = Print(false);
    const std::vector<std::string> lines = Lines(text);
    // Top margin, the page number ending in column 76, the centred title block.
    ASSERT_GT(lines.size(), 20u);
    EXPECT_EQ(lines[4], std::string(70, ' ') + "Page 1");
    auto centred = [](const std::string& t) { return std::string(37 - t.size() / 2, ' ') + t; };
    EXPECT_EQ(lines[6], centred("Serial Number: T1"));
    EXPECT_EQ(lines[8], centred("Setup Group: 2 - Micro"));
    // The header: two columns, the right one from column 41.
    const auto header = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("Sample ID: Alumina 7", 0) == 0;
    });
    ASSERT_NE(header, lines.end()) << text;
    EXPECT_EQ(header->substr(40, 11), "Started:   ");
    EXPECT_EQ((header + 3)->substr(0, 29), "Free Space: +0.05  cm3 STP (M");
    // The BET section with its values aligned and the area failing its limits.
    EXPECT_NE(text.find("Surface Area:            123.4567 m2/g * Fail * \n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("C:                       100.000000\n"), std::string::npos) << text;
    // The isotherm table breaks onto a new page with the header and the heading again.
    EXPECT_NE(text.find(std::string(70, ' ') + "Page 2\n"), std::string::npos);
    // BJH adsorption, BJH desorption and Horvath-Kawazoe each open a page of their own, titled.
    for (const char* title :
         {"BJH Adsorption Pore Distribution Report", "BJH Desorption Pore Distribution Report",
          "Horvath-Kawazoe Report", "Slit Pore Geometry (Original H-K)"}) {
        const std::string t = title;
        EXPECT_NE(text.find("\n" + std::string(37 - t.size() / 2, ' ') + t + "\n"),
                  std::string::npos)
            << title;
    }
    EXPECT_NE(text.find("BJH Pore Volume:    0.030000 cm3/g\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Median Pore Width:    6.500 A"), std::string::npos) << text;
    // The BJH rows: the diameter range with its second boundary aligned on the right.
    EXPECT_NE(text.find("300.0 - 150.0"), std::string::npos) << text;
    EXPECT_GE(std::count(text.begin(), text.end(), '\f'), 4);
    EXPECT_EQ(text.back(), '\f');
}

// The Horvath-Kawazoe table says "Smoothed" over its derivative column exactly when the
// derivatives were smoothed: the option alone does not make them so.
TEST_F(AnalysisReport, TheHorvathKawazoeTableIsLabelledSmoothedOnlyWhenItIs) {
    const struct { bool option, smoothed; } cases[] = {{false, false}, {true, false}, {true, true}};
    for (const auto& c : cases) {
        g.sHK.fSmooth = c.option;
        results.sHK.fSmoothed = c.smoothed;
        const std::string text = Print(true);
        const size_t hk = text.find("Horvath-Kawazoe Report");
        ASSERT_NE(hk, std::string::npos);
        EXPECT_EQ(text.find(std::string(65, ' ') + "Smoothed\nRelative", hk) != std::string::npos,
                  c.smoothed)
            << c.option << c.smoothed;
    }
}

// The header's free space: the stored free space (per mmHg) as the gas it holds at 760 mmHg, in
// the unit its label names (1 mmol = 22.4141 cm3 STP), signed. A desktop run that gave the
// analyzer no free space (the desktop calculates it, or takes it from its own data) is reduced by
// the desktop program: its page prints no zero nobody chose, and says that its results take
// none.
TEST_F(AnalysisReport, TheHeaderShowsTheFreeSpaceInTheUnitItsLabelNames) {
    const std::string note = "Results without the free space: the desktop program reduces\n";
    const struct {
        int unit;
        double perMmHg;
        int choice;
        bool desktop;
        const char* text;
    } cases[] = {
        {3000, 1.12 / 760.0, Choice::kFreeSpaceMeasure, false,
         "Free Space: +1.12  cm3 STP (Measure)"},
        {3001, 1.12 / 760.0, Choice::kFreeSpaceMeasure, false,
         "Free Space: +0.050 mmol (Measure)"},  // 1.12 / 22.4141
        {3000, -0.000929, Choice::kFreeSpaceMeasure, false,
         "Free Space: -0.71  cm3 STP (Measure)"},  // -0.70604
        {3000, 0.0, Choice::kFreeSpaceMeasure, false, "Free Space: +0.00  cm3 STP (Measure)"},
        {3000, 0.0, Choice::kFreeSpaceNone, false, "Free Space: +0.00  cm3 STP (None)"},
        {3001, 1.12 / 760.0, Choice::kFreeSpaceMeasure, true, "Free Space: +0.050 mmol (Measure)"},
        {3000, 0.0, Choice::kFreeSpaceNone, true, "Free Space: reduced by desktop program"},
        {3001, 0.0, Choice::kFreeSpaceNone, true, "Free Space: reduced by desktop program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SUnits::Instance().eQuantity = NNamedValues::EValue(c.unit);
        SSampleInformation s = data.SampleInformation();
        s.eFreeSpace = c.choice;
        s.fFromDesktop = c.desktop;
        data.SetSampleInformation(s);
        data.SetFreeSpace(c.perMmHg);
        const std::string text = Print(true);
        const size_t line = text.find(std::string("\n") + c.text);
        ASSERT_NE(line, std::string::npos) << text;
        // The right column (the saturation pressure) still stands in its place.
        EXPECT_EQ(text.substr(line + 1 + 40, 20), "Saturation pressure:") << text;
        const bool reduced = c.desktop && c.choice == Choice::kFreeSpaceNone;
        EXPECT_EQ(text.find(note) != std::string::npos, reduced) << text;
        // Ahead of the results it speaks for.
        if (reduced) {
            EXPECT_LT(text.find(note), text.find("BET Multipoint")) << text;
        }
    }
    SUnits::Instance().eQuantity = NNamedValues::EValue(3000);
}

// The header gives the evacuation time as it is entered (minutes, a colon and two-digit
// seconds) and, by the analysis mode, the equilibration time or the scan time in their units.
TEST_F(AnalysisReport, TheHeaderShowsTheTimesAsTheyAreEntered) {
    const struct {
        int evacuationS, mode;
        const char *evacuation, *right;
    } cases[] = {
        {60, Choice::kModeEquilibrate, "Evacuation time: 1:00\n", "Equilibration time: 5 s\n"},
        {5430, Choice::kModeScan, "Evacuation time: 90:30\n", "Scan Time: 10 min/analysis\n"},
        {5, Choice::kModeEquilibrate, "Evacuation time: 0:05\n", "Equilibration time: 5 s\n"},
    };
    for (const auto& c : cases) {
        SSampleInformation s = data.SampleInformation();
        s.iEvacuationTimeS = c.evacuationS;
        s.eAnalysisMode = c.mode;
        data.SetSampleInformation(s);
        const std::string text = Print(true);
        EXPECT_NE(text.find(c.evacuation), std::string::npos) << c.evacuation << text;
        EXPECT_NE(text.find(c.right), std::string::npos) << c.right << text;
    }
}

// The header names where Po came from; a Po measured over the sample says so.
TEST_F(AnalysisReport, TheHeaderSaysWhenPoWasMeasuredOverTheSample) {
    EXPECT_NE(Print(true).find("Saturation pressure: 760.000 mmHg (Entered)"), std::string::npos)
        << Print(true);
    data.SetPsatOverSample(758.5);
    EXPECT_NE(Print(true).find("Saturation pressure: 758.500 mmHg (Over sample)"),
              std::string::npos)
        << Print(true);
}

TEST_F(AnalysisReport, ContinuousReportHasNoPagesAndAnEmptySetOnlyItsText) {
    const std::string text = Print(true);
    EXPECT_EQ(text.find('\f'), std::string::npos);
    EXPECT_EQ(text.find("Page "), std::string::npos);
    EXPECT_NE(text.find("\n\n" + std::string(37 - 39 / 2, ' ') +
                        "BJH Adsorption Pore Distribution Report\n\n\n"),
              std::string::npos);
    data.SetStartOfAnalysis("T1");
    EXPECT_EQ(Print(true), "No collected data to report.\n");
    EXPECT_EQ(Print(false), "No collected data to report.\n\f");
}

}  // namespace

// The surface-area lines follow the unit settings: with mmol and kPa chosen, slope and intercept
// are per mmol (x 22.4141), Langmuir's b per kPa (/ 0.13332239), Qm in mmol/g; the BET C, a pure
// number, stays as it is and carries no unit. Worked by hand from the fixture's 0.0433, 0.000435,
// 100, 23 and a b of 0.05 per mmHg.
TEST_F(AnalysisReport, SurfaceAreaLinesFollowTheUnitSettings) {
    struct SUnitsBack {
        ~SUnitsBack() { SUnits::Instance().SetDefaults(); }
    } back;
    g.sLangmuir.eReport = Choice::kYes;
    results.sLangmuir = {true, 150.0, 0.0433, 0.000435, 0.9999, 23.0, 0.05};
    const std::string base = Print(true);
    for (const char* line :
         {"Slope:                   0.043300 g/cm3 STP\n",
          "Y-Intercept:             0.000435 g/cm3 STP\n", "C:                       100.000000\n",
          "b:                       0.050000 1/mmHg\n",
          "Qm:                      23.000000 cm3/g STP\n",
          "Correlation Coefficient: 9.9990e-01\n"})
        EXPECT_NE(base.find(line), std::string::npos) << line << base;

    SUnits::Instance().eQuantity = NNamedValues::EValue(3001);
    SUnits::Instance().ePressure = NNamedValues::EValue(3009);
    const std::string text = Print(true);
    for (const char* line :
         {"Slope:                   0.97053 g/mmol\n", "Y-Intercept:             0.00975 g/mmol\n",
          "C:                       100.000000\n", "b:                       0.375031 1/kPa\n",
          "Qm:                      1.0261 mmol/g\n", "Correlation Coefficient: 9.9990e-01\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
}

// Each t-method line carries a pass/fail mark only when the report asks for pass/fail and that
// result's own switch is Yes. The three results here all lie outside their ranges (a volume and
// an area below 0, as a non-porous sample gives, and an external area above its maximum), so a
// marked line always says Fail.
TEST_F(AnalysisReport, TMethodLinesAreJudgedOnlyWhenTheirOwnCheckIsOn) {
    results.sTMethod = {true, 2.5, -0.05, 0.999, 120.0, -0.00077, -1.5};
    results.sRanges.sTMicroporeVolume = {0.0, 999.999999};
    results.sRanges.sTMicroporeArea = {0.0, 9999.9999};
    results.sRanges.sTExternalArea = {0.0, 100.0};
    const int no = Choice::kNo, yes = Choice::kYes, pf = Choice::kPassFail;
    struct Case {
        int report, volume, area, external;
    } cases[] = {{pf, no, no, no},  {pf, yes, no, no},   {pf, no, yes, no},
                 {pf, no, no, yes}, {pf, yes, yes, yes}, {yes, yes, yes, yes}};
    for (const Case& c : cases) {
        g.eReportTMethod = c.report;
        g.eTMicroVolumeCheck = c.volume;
        g.eTMicroAreaCheck = c.area;
        g.eTExternalCheck = c.external;
        const std::string text = Print(true);
        const struct {
            const char* label;
            int check;
        } lines[] = {{"Micropore Volume:", c.volume},
                     {"Micropore Area:", c.area},
                     {"External Surface Area:", c.external}};
        for (const auto& l : lines) {
            const size_t at = text.find(std::string("\n") + l.label);
            ASSERT_NE(at, std::string::npos) << l.label << text;
            const std::string line = text.substr(at + 1, text.find('\n', at + 1) - at - 1);
            const bool marked = c.report == pf && l.check == yes;
            EXPECT_EQ(line.find(" * Fail * ") != std::string::npos, marked)
                << line << " / report " << c.report << " check " << l.check;
            EXPECT_EQ(line.find("Pass"), std::string::npos) << line;
        }
    }
}

// The Horvath-Kawazoe table's differential pore volume is per unit of the length its heading
// names. Worked by hand from the two rows (widths 4 and 5 A, cumulative volumes 0.05 and 0.10
// cm3/g): dV/dw is 0.05 / 4 = 0.0125 cm3/g per A for the first row and (0.10 - 0.05) / (5 - 4) =
// 0.05 for the second; per nm (10 A) ten times as much, 0.125 and 0.500.
TEST_F(AnalysisReport, TheHorvathKawazoeDerivativeIsPerTheLengthItsHeadingNames) {
    struct SUnitsBack {
        ~SUnitsBack() { SUnits::Instance().SetDefaults(); }
    } back;
    results.sHK.adDerivative = {0.0125, 0.05};
    const struct {
        int length;
        const char* label;
        const char* first;
        const char* second;
    } cases[] = {{3002, "(cm3/g-A)", "  0.0125", "  0.0500"},
                 {3003, "(cm3/g-nm)", "   0.125", "   0.500"}};
    for (const auto& c : cases) {
        SUnits::Instance().eLength = NNamedValues::EValue(c.length);
        const std::string text = Print(true);
        const size_t hk = text.find("Horvath-Kawazoe Report");
        ASSERT_NE(hk, std::string::npos);
        const size_t heading = text.find(c.label, hk);
        ASSERT_NE(heading, std::string::npos) << c.label << text.substr(hk);
        const std::vector<std::string> rows = Lines(text.substr(text.find("\n---", heading) + 1));
        ASSERT_GE(rows.size(), 3u);
        // Each row ends with its derivative, right-aligned under the last dash group.
        const std::string dashes = rows[0];
        EXPECT_EQ(rows[1].substr(rows[1].size() - 8), c.first) << rows[1];
        EXPECT_EQ(rows[2].substr(rows[2].size() - 8), c.second) << rows[2];
        EXPECT_LE(rows[1].size(), dashes.size()) << rows[1] << "\n" << dashes;
    }
}
