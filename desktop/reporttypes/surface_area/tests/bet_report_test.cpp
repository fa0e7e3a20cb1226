// The BET report type: its calculation over a data set's points, its stored options old and new,
// and the pages it writes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "desktop/report/gas_ads_data.h"
#include "desktop/report/param_xml_doc.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_options.h"
#include "desktop/report/report_table.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/tests/sa_test_support.h"
#include "desktop/sample/legacy_record.h"

namespace {

using satest::BetQuantity;
using satest::SCells;

// A sample's report options holding a BET report type, and a data set of its adsorption points.
class BetReport : public ::testing::Test {
protected:
    // The options take over the report and the list takes over the data set, so bet and data are
    // plain pointers into them and need no deletion here. The data set is also handed the address
    // of options.
    BetReport() {
        bet = static_cast<CBETReportType*>(
            options.AddReportType(std::make_unique<CBETReportType>(), true));
        auto set = std::make_unique<GAD>(nullptr, &options);
        // The pointer is taken before the move, since set is null afterwards.
        data = set.get();
        list.InsertAt(0, std::move(set));
        // The area of one adsorbed molecule, which scales every area expected below; it is the
        // 0.162e-18 m2 of the hand calculations.
        data->m_crossSectionNm2 = 0.162;
    }
    void SetPoints(const std::vector<std::pair<double, double>>& points) {
        data->m_points.clear();
        for (auto [x, q] : points) {
            CPressureData row;
            row.ValueAt(GAD::kRelative) = x;
            row.ValueAt(GAD::kQuantity) = q;
            data->m_points.push_back(row);
        }
        // The data set keeps its counts apart from m_points, so they are set again each time the
        // points are replaced.
        data->SetCounts(static_cast<uint16_t>(points.size()), 0);
    }
    // An exact BET isotherm of monolayer 100 cm3/g STP and constant 100.
    void SetExactIsotherm() {
        // The pressures run past both ends of the default fit range 0.05-0.30: 0.02 lies below it,
        // 0.40 and 0.60 above. A fit that ignored the range would therefore take ten points
        // instead of seven.
        std::vector<std::pair<double, double>> points;
        for (double x : {0.02, 0.06, 0.10, 0.14, 0.18, 0.22, 0.26, 0.30, 0.40, 0.60})
            points.push_back({x, BetQuantity(100, 100, x)});
        SetPoints(points);
    }

    // Declared before list so that it is destroyed after it: the data set in the list was given a
    // pointer to these options.
    CReportOptionsBase options;
    CBETReportType* bet = nullptr;
    GADList list;
    GAD* data = nullptr;
};

TEST_F(BetReport, AnExactBetIsothermGivesItsMonolayerConstantAndArea) {
    SetExactIsotherm();
    // Asserted rather than expected, because the result read next has meaning only after a
    // calculation that succeeded.
    ASSERT_TRUE(bet->DoPlotReport(list, 1));
    const auto& r = bet->GetResult(0);
    // Hand calculation from the generating parameters: the transform is the straight line
    // 1/(Qm C) + (C - 1)/(Qm C) x, so slope 0.0099 and intercept 0.0001 (g/cm3 STP); the area is
    // Qm N_A sigma / 22414 cm3 = 100 x 6.02214e23 x 0.162e-18 / 22414 = 435.26 m2/g.
    EXPECT_NEAR(r.m_slope, 0.0099, 1e-9);
    EXPECT_NEAR(r.m_intercept, 0.0001, 1e-9);
    // C is 1 + slope / intercept = 1 + 0.0099 / 0.0001 = 100, and the monolayer is 1 / (slope +
    // intercept) = 1 / 0.01 = 100. Dividing by so small an intercept magnifies rounding, hence a
    // wider tolerance than for the line itself.
    EXPECT_NEAR(r.m_cB, 100, 1e-4);
    EXPECT_NEAR(r.m_qmCm3PerG, 100, 1e-4);
    EXPECT_NEAR(r.m_surfaceAreaM2PerG, 435.26, 0.01);
    EXPECT_NEAR(r.m_correlation, 1, 1e-9);
    // The default fit range 0.05-0.30 takes the six points from 0.06 to 0.26 and 0.30.
    EXPECT_EQ(r.m_fitX.size(), 7u);
    // The area can also be had straight from a data set, without going through the stored results,
    // and both ways must agree.
    EXPECT_NEAR(bet->CalcSurfaceArea(*data), 435.26, 0.01);
    SReportResults values(CStr(u"bet"));
    bet->GetResultValues(values, 0);
    EXPECT_NEAR(values.values["surface area"], 435.26, 0.01);
    SReportResults none(CStr(u"bet"));
    // The list holds a single data set, so index 26 has no result; the call must then add no
    // value, not even a zero.
    bet->GetResultValues(none, 26);
    EXPECT_TRUE(none.values.empty());
}

TEST_F(BetReport, PointFlagsFollowTheRangesAndTheExcludedPoints) {
    SetPoints({{0.10, 50}, {0.20, 60}, {0.25, 65}, {1.0, 500}});
    // The report range is opened up to 1.0 so that the last point lies inside it and is turned
    // down for its own pressure, not by the range.
    bet->pressureRange.Set(0, 1.0, 1);
    // The second point is excluded from the BET report by the user.
    data->m_points[1].SetFlag(static_cast<uint16_t>(options.IndexOfCode(kCodeBet)), true);
    qvx::SBETInput in;
    bet->SelectPoints(in, *data);
    ASSERT_EQ(in.flags.size(), 4u);
    // The flags are bits added together: 2 marks a selected point and 4 one in the fit range. So 7
    // = 1 + 2 + 4 has both, 5 = 1 + 4 lacks the selection, and 1 lacks both.
    EXPECT_EQ(in.flags[0], 7);
    EXPECT_EQ(in.flags[1], 5) << "excluded: in the fit range but not selected";
    EXPECT_EQ(in.flags[2], 7);
    EXPECT_EQ(in.flags[3], 1) << "a point at P/Po 1 is never selected nor fitted";
}

TEST_F(BetReport, UnusableReportPressuresAreReportedAndTheFitFails) {
    SetExactIsotherm();
    bet->useReportPressures = 1;
    // Empties the table of its default pressures, so that the four added below are the whole list.
    bet->reportPressures.SetSize(0);
    // 0.08 after 0.10 breaks the rising order, although each value by itself is a possible
    // relative pressure.
    for (double p : {0.05, 0.10, 0.08, 0.20}) {
        // The row count before growing is also the index of the row that is added.
        const uint16_t n = bet->reportPressures.GetRowCount();
        bet->reportPressures.SetSize(static_cast<uint16_t>(n + 1));
        bet->reportPressures.GetAt(n).ValueAt(GAD::kRelative) = p;
    }
    EXPECT_FALSE(bet->DoPlotReport(list, 1));
    // Errors are kept as finished texts, not as ids, so an id is looked up by comparing its
    // resource text with each entry.
    auto has = [&](unsigned id) {
        for (const CStr& e : bet->errors)
            if (e == CStr::CStrFromResource(id)) return true;
        return false;
    };
    EXPECT_TRUE(has(kTxtReportPressuresUnusable));
    // Both messages are expected: the first gives the cause, the second its consequence, a fit
    // left without enough points.
    EXPECT_TRUE(has(kTxtFitTooFewPoints));
    EXPECT_TRUE(bet->errorPage);
}

TEST_F(BetReport, ReportPressuresInterpolateTheIsotherm) {
    SetExactIsotherm();
    bet->useReportPressures = 1;  // the defaults 0.05 ... 0.35
    qvx::SBETInput in;
    bet->SelectPoints(in, *data);
    ASSERT_EQ(in.x.size(), 5u);
    // 15 is the 7 of a selected and fitted point plus 8, which the points at report pressures
    // carry. The last one has 11 = 1 + 2 + 8: selected, but without the 4 of the fit range.
    EXPECT_EQ(in.flags[0], 15);
    EXPECT_EQ(in.flags[4], 11) << "0.35 lies outside the fit range";
    // The isotherm is smooth: Akima interpolation lands close to the BET value itself.
    EXPECT_NEAR(in.y[2], BetQuantity(100, 100, 0.2), 0.5);
}

TEST_F(BetReport, TheOptionsRoundTripAndOlderVersionsReadAsDefined) {
    // Ones and zeros are mixed, and the values below differ from the defaults, so that a field
    // that is skipped or read from the wrong place shows up.
    bet->outputs = {1, 0, 1, 0};
    bet->plotSwitches = {0, 1, 1, 0, 0, 1};
    bet->plotCorners[1] = CMMPoint(0.4, 0.02);
    bet->SetFitRange(0.07, 0.28);
    bet->useReportPressures = 1;
    COutStream out;
    bet->Write(out);
    // GetDataSize must foretell exactly what Write produces, so a field added to one has to be
    // added to the other.
    EXPECT_EQ(out.Bytes().size(), bet->GetDataSize());
    CBETReportType back;
    CInStream in(out.Bytes());
    // Read returns 0 for failure, as the cut record in the next test shows.
    ASSERT_NE(back.Read(in), 0);
    EXPECT_EQ(back.outputs, bet->outputs);
    EXPECT_EQ(back.plotSwitches, bet->plotSwitches);
    EXPECT_EQ(back.plotCorners[1].m_x, 0.4);
    EXPECT_EQ(back.fitLow, 0.07);
    EXPECT_EQ(back.fitHigh, 0.28);
    EXPECT_EQ(back.useReportPressures, 1);
    // The switch belongs to the class and not to one object, so reading any report's options
    // changes it for all of them.
    EXPECT_EQ(CBETReportType::BETSummarySwitch, 0) << "every read sets the summary switch";

    // Version 3: an old report header, three switches, three outputs, two corners, the table.
    COutStream v3;
    // The record opens with its version number, which decides how the rest is read. The fields
    // below must keep this order and these widths, as nothing in the bytes names them.
    v3.PutU8(3);
    for (int i = 0; i < 168; ++i) v3.PutU8(0);  // the old header: two texts of 80, then 8 bytes
    for (uint16_t s : {0, 1, 0}) v3.PutU16(s);
    for (uint16_t o : {1, 1, 1}) v3.PutU16(o);
    for (auto [x, y] : {std::pair{0.0, 0.0}, std::pair{0.5, 20.0}}) {
        v3.PutU16(2);
        v3.PutF64(x);
        v3.PutF64(y);
    }
    // A table without rows, which is why the report pressures come back empty and not as the
    // defaults.
    CPressureTable table;
    table.Write(v3);
    CBETReportType old;
    CInStream oldIn(v3.Bytes());
    ASSERT_NE(old.Read(oldIn), 0);
    // The first three switches are 0, 1, 0 as stored; the other three are not in this version's
    // record and are filled in by the read.
    EXPECT_EQ(old.plotSwitches, (std::array<uint16_t, 6>{0, 1, 0, 0, 1, 1}));
    EXPECT_EQ(old.outputs, (std::array<uint16_t, 4>{1, 1, 0, 1}))
        << "the isotherm plot off and the summary on";
    EXPECT_EQ(old.plotCorners[1].m_x, 0.5);
    // Only two corners are stored, so the fourth gets its value from the read.
    EXPECT_EQ(old.plotCorners[3].m_y, 9999.9999);
    // This version stores no fit range. It reads as the full 0 to 1.0 and not as the 0.05 to 0.30
    // of a new report.
    EXPECT_EQ(old.fitLow, 0);
    EXPECT_EQ(old.fitHigh, 1.0);
    EXPECT_EQ(old.pressureRange.GetLow(), 0);
    EXPECT_EQ(old.pressureRange.GetHigh(), 1.0);
    EXPECT_EQ(old.reportPressures.GetRowCount(), 0);
}

TEST_F(BetReport, DamagedOptionValuesLoadAsTheirDefaults) {
    struct SCase {
        const char* what;
        double fitLow, fitHigh, expectLow, expectHigh;
    };
    const SCase cases[] = {
        {"in range", 0.1, 0.2, 0.1, 0.2},
        {"above one", 7.0, 0.2, 0.05, 0.2},
        {"negative", 0.1, -3, 0.1, 0.30},
        {"not a number", std::nan(""), INFINITY, 0.05, 0.30},
    };
    // Each limit is judged by itself: with 7.0 and 0.2 stored, the low limit falls back to 0.05
    // while the high one keeps its 0.2.
    for (const SCase& c : cases) {
        CBETReportType source;
        source.fitLow = c.fitLow;
        source.fitHigh = c.fitHigh;
        COutStream out;
        source.Write(out);
        CBETReportType back;
        // 0.11 is neither a stored value nor the default, so a limit that Read left untouched
        // would be noticed.
        back.fitLow = 0.11;
        CInStream in(out.Bytes());
        ASSERT_NE(back.Read(in), 0) << c.what;
        EXPECT_EQ(back.fitLow, c.expectLow) << c.what;
        EXPECT_EQ(back.fitHigh, c.expectHigh) << c.what;
    }
    // A cut record is no record: every option takes its default.
    CBETReportType source;
    // Three different values tell the outcomes apart: 0.2 would mean the cut record was used, 0.11
    // that the object was left alone, and 0.05 that the defaults were set.
    source.fitLow = 0.2;
    COutStream out;
    source.Write(out);
    std::vector<uint8_t> cut(out.Bytes().begin(), out.Bytes().end() - 5);
    CBETReportType back;
    back.fitLow = 0.11;
    CInStream in(cut);
    EXPECT_EQ(back.Read(in), 0);
    EXPECT_EQ(back.fitLow, 0.05);
}

TEST_F(BetReport, TheOptionsXmlHoldsTheReportAndFitRanges) {
    CParamXmlDoc doc("sample", "1");
    // The parent element is made first, because the report element is looked for beneath it.
    doc.GetRoot().append_child("reportOptions");
    bet->WriteOptionsXml(doc);
    pugi::xml_node report = doc.GetRoot().child("reportOptions").child("report");
    ASSERT_TRUE(report);
    EXPECT_STREQ(report.attribute("id").value(), "bet");
    std::vector<std::string> scopes;
    for (pugi::xml_node r : report.children("range"))
        scopes.push_back(r.attribute("scope").value());
    // The comparison covers the order as well: the report's range comes first, then the range of
    // the line fit.
    EXPECT_EQ(scopes, (std::vector<std::string>{"global", "lineFit"}));
}

TEST_F(BetReport, AnOldLayoutBlockWithZeroAxesTurnsAutoscaleOn) {
    std::vector<uint8_t> block(91, 0);
    block[66] = 1;     // results
    block[68] = 0xFF;  // transform plot (a signed byte)
    block[43] = 1;     // summary
    // Switched off beforehand, so that the 1 found afterwards can only come from the conversion.
    bet->plotSwitches[CBETReportType::kTransformAutoX] = 0;
    auto converter = bet->CreateOldConverter();
    ASSERT_TRUE(converter);
    CStr messages;
    converter->ConvertLayout2(messages, CLegacyRecord(block), CStr(u"N2"));
    EXPECT_EQ(bet->outputs[CBETReportType::kOutResults], 1);
    // Tested against 0 and not 1, since the byte 0xFF read as signed is -1 and any nonzero value
    // means on.
    EXPECT_NE(bet->outputs[CBETReportType::kOutTransformPlot], 0);
    EXPECT_EQ(bet->outputs[CBETReportType::kOutIsothermPlot], 0);
    EXPECT_EQ(bet->plotSwitches[CBETReportType::kTransformAutoX], 1);
    EXPECT_EQ(bet->plotSwitches[CBETReportType::kTransformAutoY], 1);
    // The block's zeros do not give an empty fit range: the converted report fits from 0 to 1.0,
    // as after reading a version 3 record.
    EXPECT_EQ(bet->fitLow, 0);
    EXPECT_EQ(bet->fitHigh, 1.0);
}

TEST_F(BetReport, AllOutputsComeInOrderWithTheirTitlesAndTheFitLine) {
    SetExactIsotherm();
    bet->outputs = {1, 1, 1, 1};
    ASSERT_TRUE(bet->DoPlotReport(list, 1));
    // Four outputs are on but only three make pages; the summary switch adds none of its own.
    ASSERT_EQ(bet->GetSelectedOutputCount(), 3);
    const unsigned suffixes[] = {kTxtResultsSuffix, kTxtTransformSuffix, kTxtIsothermSuffix};
    CReportModel model;
    CReportTypeData* section = model.AddReportType(CStr(u"BET"));
    CReportDataItemBase* last = nullptr;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(bet->GetDefaultTitle(k),
                  CStr::CStrFromResource(kTxtBetPageTitle) + CStr::CStrFromResource(suffixes[k]));
        // Each page is given the last item of the page before it, so the return value must be
        // carried from call to call.
        last = bet->GenerateReport(k, model, *section, list, last);
        ASSERT_NE(last, nullptr);
    }
    // Results table, fit-point table, transform plot, isotherm plot.
    std::vector<CReportDataItemBase*> items;
    for (size_t i = 0; i < section->GetItems().GetCount(); ++i)
        items.push_back(section->GetItems().GetAt(i));
    // The results page alone makes two items, hence four from three pages.
    ASSERT_EQ(items.size(), 4u);
    auto* fitPoints = dynamic_cast<CReportTableData*>(items[1]);
    ASSERT_NE(fitPoints, nullptr);
    EXPECT_EQ(fitPoints->GetColumnCount(), 3u);
    auto* transform = dynamic_cast<CReportGraphData*>(items[2]);
    ASSERT_NE(transform, nullptr);
    ASSERT_EQ(transform->GetCurveCount(), 1u);
    const CRSGraphOverlayData* fit = transform->GetCurve(0)->GetFitLine();
    ASSERT_NE(fit, nullptr);
    // At x = 0 the line gives its intercept, 1 / (Qm C) = 1 / (100 x 100) = 0.0001.
    EXPECT_NEAR(fit->m_curve.Evaluate(0), 0.0001, 1e-9) << "the fit line is the BET line";
    EXPECT_NE(dynamic_cast<CReportGraphData*>(items[3]), nullptr);

    SCells cells;
    int rows = 0, columns = 0;
    section->ExportCells(cells, rows, columns);
    EXPECT_TRUE(cells.HasText(CStr::CStrFromResource(kTxtBetSurfaceArea)));
    // These are the leading digits of 435.26, not its value rounded to one decimal, which would be
    // 435.3.
    EXPECT_TRUE(cells.HasText(CStr(u"435.2")));
}

TEST_F(BetReport, TheSameOptionsGenerateTheSamePagesAgain) {
    // A report window refreshed, or Print after Screen: the same options make every page again,
    // each with its own items (results and fit-point tables, then the two plots).
    SetExactIsotherm();
    bet->outputs = {1, 1, 1, 1};
    // Nothing in the report is reset between the runs, so results or items left over from the
    // first would show in the second.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(bet->DoPlotReport(list, 1));
        std::vector<size_t> itemCounts;
        for (int k = 0; k < bet->GetSelectedOutputCount(); ++k) {
            // A new model for each page, so that the count is that page's own and not a running
            // total.
            CReportModel model;
            CReportTypeData* section = model.AddReportType(CStr(u"BET"));
            bet->GenerateReport(k, model, *section, list, nullptr);
            itemCounts.push_back(section->GetItems().GetCount());
            if (k == 0) {
                SCells cells;
                int rows = 0, columns = 0;
                section->ExportCells(cells, rows, columns);
                EXPECT_TRUE(cells.HasText(CStr(u"435.2")));
            } else {
                ASSERT_EQ(section->GetItems().GetCount(), 1u);
                EXPECT_NE(dynamic_cast<CReportGraphData*>(section->GetItems().GetAt(0)), nullptr);
            }
        }
        EXPECT_EQ(itemCounts, (std::vector<size_t>{2, 1, 1}));
    }
}

TEST_F(BetReport, TooFewFitPointsGiveTheNoticeInsteadOfEveryOutput) {
    // Only 0.1 lies in the fit range 0.05-0.30, and a single point gives no line.
    SetPoints({{0.1, 50}, {0.6, 120}});
    EXPECT_FALSE(bet->DoPlotReport(list, 1));
    ASSERT_TRUE(bet->errorPage);
    EXPECT_EQ(bet->GetDefaultTitle(0),
              CStr::CStrFromResource(kTxtBetPageTitle) + CStr::CStrFromResource(kTxtErrorSuffix));
    CReportModel model;
    CReportTypeData* section = model.AddReportType(CStr(u"BET"));
    ASSERT_NE(bet->GenerateReport(0, model, *section, list, nullptr), nullptr);
    CReportDataItemBase* notice = bet->GenerateReport(1, model, *section, list, nullptr);
    // The cast gives null both for a missing item and for one of another kind, so the check below
    // covers the two.
    auto* text = dynamic_cast<CReportTextData*>(notice);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), CStr::CStrFromResource(kTxtTooFewFitPoints));
}

TEST_F(BetReport, EachFitRangeIsTakenOrTheRangeThatEmptiesItIsNamed) {
    // An exact BET isotherm of monolayer 100 cm3/g STP and constant 200 measured from p/p° 0.005:
    // by hand its area is 100 x 6.02214e23 x 0.162e-18 / 22414 = 435.26 m2/g, whatever part of
    // it a fit takes, while the fit points are those inside both the fit range and the report's
    // pressure range.
    std::vector<std::pair<double, double>> points;
    for (double x : {0.005, 0.01, 0.02, 0.03, 0.04, 0.07, 0.15, 0.20, 0.25, 0.30})
        points.push_back({x, BetQuantity(100, 200, x)});
    SetPoints(points);
    struct SCase {
        double fitLow, fitHigh, rangeLow, rangeHigh;
        size_t fitted;       // 0: refused
        const char* detail;  // the numbers the refusal's message names
    };
    // Counting by hand: 0.015-0.10 holds 0.02, 0.03, 0.04 and 0.07, but a report range from 0.05
    // leaves only 0.07. In the same way 0.005-0.05 holds five points and keeps none. Points on a
    // limit count, such as 0.005 and 0.30.
    for (const SCase& c : {
             SCase{0.05, 0.30, 0.05, 0.30, 5, ""},
             SCase{0.005, 0.05, 0.005, 0.30, 5, ""},
             SCase{0.015, 0.10, 0.005, 0.30, 4, ""},
             SCase{0.005, 0.05, 0.05, 0.30, 0, "holds 5 points, but only 0 of them"},
             SCase{0.015, 0.10, 0.05, 0.30, 0, "holds 4 points, but only 1 of them"},
         }) {
        SCOPED_TRACE(testing::Message()
                     << c.fitLow << "-" << c.fitHigh << " in " << c.rangeLow << "-" << c.rangeHigh);
        // One report serves all the cases, so messages of an earlier case must not be found in a
        // later one.
        bet->errors.clear();
        bet->SetFitRange(c.fitLow, c.fitHigh);
        bet->pressureRange.Set(c.rangeLow, c.rangeHigh, 1);
        const bool done = bet->DoPlotReport(list, 1);
        CReportModel model;
        CReportTypeData* section = model.AddReportType(CStr(u"BET"));
        // The pages are generated after a failed calculation too, since the refusal is printed on
        // them.
        for (int output = 0; output < bet->GetSelectedOutputCount(); ++output)
            bet->GenerateReport(output, model, *section, list, nullptr);
        SCells cells;
        int rows = 0, columns = 0;
        section->ExportCells(cells, rows, columns);
        if (c.fitted) {
            ASSERT_TRUE(done);
            EXPECT_EQ(bet->GetResult(0).m_fitX.size(), c.fitted);
            EXPECT_NEAR(bet->GetResult(0).m_surfaceAreaM2PerG, 435.26, 0.01);
            EXPECT_NEAR(bet->GetResult(0).m_cB, 200, 1e-3);
            // 0 means no refusal; otherwise the return value is the id of the text that explains
            // it.
            EXPECT_EQ(bet->AreaRefusal(0.162), 0u);
            EXPECT_TRUE(cells.HasText(CStr(u"435.2"))) << CStr(cells.all).ToUtf8();
            continue;
        }
        EXPECT_FALSE(done);
        // The page and the summary name the report's range, which the analyst must widen.
        EXPECT_EQ(bet->AreaRefusal(0.162), unsigned{kTxtFitRangeClipped});
        EXPECT_TRUE(cells.HasText(CStr::CStrFromResource(kTxtFitRangeClipped)))
            << CStr(cells.all).ToUtf8();
        // The fit range by itself holds enough points here, so the notice about too few would
        // point the analyst to the wrong cause.
        EXPECT_FALSE(cells.HasText(CStr::CStrFromResource(kTxtTooFewFitPoints)));
        // The messages give both ranges and the points each holds.
        std::string messages;
        for (const CStr& e : bet->errors) messages += e.ToUtf8() + "\n";
        EXPECT_NE(messages.find(c.detail), std::string::npos) << messages;
        // The expected limits are formatted by the same class as pressures in the program, so the
        // test does not depend on a number of decimals.
        EXPECT_NE(messages.find(DPressureRel(c.rangeLow).FormatEdit().ToUtf8() + " to " +
                                DPressureRel(c.rangeHigh).FormatEdit().ToUtf8()),
                  std::string::npos)
            << messages;
    }
}

TEST_F(BetReport, ANegativeBetConstantNamesTheCauseInsteadOfAnArea) {
    // Points whose transform is exactly 0.01 x - 0.0005 (q = x / ((1 - x) t)): intercept
    // -0.0005, C = (0.01 - 0.0005) / -0.0005 = -19 by hand.
    std::vector<std::pair<double, double>> points;
    // The transform is zero at x = 0.05, so all three points above it have positive quantities: at
    // 0.1 it is 0.0005 and q = 0.1 / (0.9 x 0.0005) = 222.2.
    for (double x : {0.1, 0.2, 0.3}) points.push_back({x, x / ((1 - x) * (0.01 * x - 0.0005))});
    SetPoints(points);
    // The line fit itself succeeds; the negative constant is dealt with only when the page is
    // written.
    ASSERT_TRUE(bet->DoPlotReport(list, 1));
    ASSERT_NEAR(bet->GetResult(0).m_intercept, -0.0005, 1e-12);
    EXPECT_NEAR(bet->GetResult(0).m_cB, -19, 1e-6);
    CReportModel model;
    CReportTypeData* section = model.AddReportType(CStr(u"BET"));
    bet->GenerateReport(0, model, *section, list, nullptr);
    SCells cells;
    int rows = 0, columns = 0;
    section->ExportCells(cells, rows, columns);
    // The monolayer would be 1 / (0.01 - 0.0005) = 105.3, a believable figure, so the page has to
    // name the cause and leave the area out.
    EXPECT_TRUE(cells.HasText(CStr::CStrFromResource(kTxtNegativeConstant)));
    EXPECT_FALSE(cells.HasText(CStr::CStrFromResource(kTxtBetSurfaceArea)));
    EXPECT_TRUE(bet->CheckBETConstant(nullptr));
}

}  // namespace
