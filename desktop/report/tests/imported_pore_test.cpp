// Imported pore distributions: the text format and the stored list.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/report/imported_pore_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_table.h"

namespace {

// 1 nm is 10 angstrom, so the rising widths 1, 2, 4 are stored as 40, 20, 10. Three boundaries
// enclose two intervals, hence two values from three cumulative rows.
TEST(ImportedPoreData, Form1RisingNanometresBecomeFallingAngstrom) {
    std::istringstream text(
        "Sample A (nm, cm3/g, Cumulative)\n"
        "1.0 0.00\n2.0 0.10\n4.0 0.25\n");
    CImportedPoreDataSetList list;
    CStr report;
    EXPECT_EQ(ImportPoreDataText(text, list, report, CStr(u"src")), 1);
    EXPECT_TRUE(report.IsEmpty());
    ASSERT_EQ(list.GetCount(), 1u);
    const auto& s = list.GetAt(0);
    EXPECT_EQ(s.GetName(), CStr(u"Sample A"));
    EXPECT_EQ(s.GetBoundaries(), (std::vector<double>{40, 20, 10}));
    EXPECT_EQ(s.GetValues().size(), 2u);
}

// Two blocks in one text. In the first, the name stands on a line of its own and the column
// heading says radius, so 100, 50, 20 become diameters 200, 100, 40. Its first volume, 5 mm3/g,
// belongs to no interval and goes to m_firstValue as 0.005; the other two, 10 and 20, become the
// interval values 0.01 and 0.02.
TEST(ImportedPoreData, Form2RadiusIncrementalAndUnits) {
    std::istringstream text(
        "My data\n"
        "Pore radius (A)   Incremental volume (mm3/g)\n"
        "100 5\n50 10\n20 20\n"
        "radius first (A) (ml/g)\n"
        "100 5\n50 10\n");
    CImportedPoreDataSetList list;
    CStr report;
    ImportPoreDataText(text, list, report, CStr(u"src"));
    ASSERT_GE(list.GetCount(), 1u);
    const auto& s = list.GetAt(0);
    EXPECT_EQ(s.GetName(), CStr(u"My data"));
    EXPECT_EQ(s.GetBoundaries(), (std::vector<double>{200, 100, 40}));  // radii doubled
    EXPECT_DOUBLE_EQ(s.m_firstValue, 0.005);                            // mm3/g / 1000
    EXPECT_EQ(s.GetValues(), (std::vector<double>{0.01, 0.02}));
    ASSERT_EQ(list.GetCount(), 2u);
    // A header that begins with "radius" keeps its widths as diameters.
    EXPECT_EQ(list.GetAt(1).GetBoundaries(), (std::vector<double>{100, 50}));
}

// Each text breaks one rule: a single data row, an unknown width unit, an unknown volume unit, an
// unknown kind of value, widths that rise and then fall (1, 3, 2), and no header with units. The
// block reader must return the matching code and add nothing to the list; the text reader must
// also leave a message in the report.
TEST(ImportedPoreData, FaultyBlocksAreReported) {
    struct {
        const char* text;
        int result;
    } cases[] = {
        {"A (nm, cm3/g, cumulative)\n1 2\n", kPoreImportTooFew},
        {"A (km, cm3/g, cumulative)\n1 2\n2 3\n", kPoreImportBadXUnit},
        {"A (nm, l/kg, cumulative)\n1 2\n2 3\n", kPoreImportBadYUnit},
        {"A (nm, cm3/g, differential)\n1 2\n2 3\n", kPoreImportBadKind},
        {"A (nm, cm3/g, incremental)\n1 2\n3 3\n2 4\n", kPoreImportNotMonotonic},
        {"no header at all\n1 2\n", kPoreImportNoHeader},
    };
    for (auto c : cases) {
        std::istringstream in(c.text);
        CImportedPoreDataSetList list;
        EXPECT_EQ(ImportPoreDataBlock(in, list), c.result) << c.text;
        EXPECT_EQ(list.GetCount(), 0u);
        // The block reader has already consumed the first stream, so the text reader needs a fresh
        // one.
        std::istringstream again(c.text);
        CStr report;
        ImportPoreDataText(again, list, report, CStr(u"src"));
        EXPECT_FALSE(report.IsEmpty()) << c.text;
    }
}

TEST(ImportedPoreData, ALongBlockIsCutAndTheNextStillRead) {
    std::string text = "Big (nm, cm3/g, incremental)\n";
    // Widths fall from 20000 to 10000, which makes 10001 rows, one more than a set keeps.
    for (int i = 0; i < 10001; ++i) text += std::to_string(20000 - i) + " 1\n";
    text += "Small (nm, cm3/g, incremental)\n3 1\n2 1\n";
    std::istringstream in(text);
    CImportedPoreDataSetList list;
    CStr report;
    // The cut block still counts as imported. The second is found only if the surplus row is
    // passed over and not taken for the end of the text.
    EXPECT_EQ(ImportPoreDataText(in, list, report, CStr(u"src")), 2);
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.GetAt(0).GetBoundaries().size(), 10000u);
    EXPECT_FALSE(report.IsEmpty());
}

TEST(ImportedPoreData, StoredListAndOlderSets) {
    CImportedPoreDataSetList list;
    list.Add(CImportedPoreDataSet(CStr(u"a"), {30, 20, 10}, {1, 2}, 0.5, 0.25));
    qvx::CByteWriter w;
    list.Write(w);
    // The announced size must match the bytes really written, or a caller relying on it would
    // misplace what follows.
    EXPECT_EQ(w.Size(), list.GetDataSize());
    CImportedPoreDataSetList back;
    qvx::CByteReader in(w.Bytes());
    ASSERT_NE(back.Read(in), 0);
    EXPECT_DOUBLE_EQ(back.GetAt(0).m_lastValue, 0.25);

    // Version 1: as many values as boundaries; the first value comes off the front.
    qvx::CByteWriter v1;
    // The record is built by hand: version, name, a count with five boundaries, a count with five
    // values. Five boundaries make four intervals, so 9 moves to m_firstValue and 1 to 4 remain.
    v1.PutU8(1);
    CStr(u"old").Write(v1);
    v1.PutU32(5);
    for (double b : {50, 40, 30, 20, 10}) v1.PutF64(b);
    v1.PutU32(5);
    for (double v : {9, 1, 2, 3, 4}) v1.PutF64(v);
    CImportedPoreDataSet old;
    qvx::CByteReader in1(v1.Bytes());
    ASSERT_NE(old.Read(in1), 0);
    EXPECT_EQ(old.GetBoundaries().size(), 5u);
    EXPECT_EQ(old.GetValues(), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_DOUBLE_EQ(old.m_firstValue, 9);

    // More than 25 sets, or counts beyond the bytes present, read as damage.
    qvx::CByteWriter many;
    many.PutU8(1);
    many.PutU32(26);
    CImportedPoreDataSetList l26;
    qvx::CByteReader in26(many.Bytes());
    EXPECT_EQ(l26.Read(in26), 0);
    qvx::CByteWriter huge;
    huge.PutU8(2);
    CStr(u"x").Write(huge);
    // The count promises over two thousand million boundaries with no bytes behind it, and the
    // read has to fail on that.
    huge.PutU32(0x7FFFFFFF);
    CImportedPoreDataSet h;
    qvx::CByteReader inHuge(huge.Bytes());
    EXPECT_EQ(h.Read(inHuge), 0);
}

}  // namespace

// Compares the filled columns with what the distribution's own getters return. The flag means the
// direction for the cumulative curve and smoothing for the logarithmic density, so the expected
// values below are asked for with the same flag.
TEST(ImportedPoreData, CurveColumnsForEachPlotType) {
    const qvx::CImportedPoreDistribution dist({100, 50, 20}, {0.1, 0.3}, 0, 0);
    const CUnitsTypeList noUnits;
    CDataSetColumn x, y;
    struct SCase {
        int type;
        bool flag;
    };
    for (SCase c : {SCase{kPorePlotCumulative, true}, SCase{kPorePlotIncremental, false},
                    SCase{kPorePlotDensity, false}, SCase{kPorePlotLogDensity, true}}) {
        SCOPED_TRACE(c.type);
        FillCurveColumns(dist, c.type, c.flag, x, y, noUnits);
        std::vector<double> ex, ey;
        switch (c.type) {
            case kPorePlotCumulative:
                ASSERT_TRUE(dist.GetCumulativeCurve(ex, ey, true));
                break;
            case kPorePlotIncremental:
                dist.GetEdgeValues(ex, ey);
                break;
            default:
                // (100 + 50) / 2 = 75 and (50 + 20) / 2 = 35.
                ex = {75, 35};  // the interval midpoints
                if (c.type == kPorePlotDensity)
                    dist.GetDensity(ey, false);
                else
                    dist.GetLogDensity(ey, true);
        }
        // Two empty columns would also compare equal, so the expected curve must hold points
        // first.
        ASSERT_FALSE(ex.empty());
        // The getters may give lists of different length; the curve is expected to hold only
        // complete pairs.
        const size_t n = std::min(ex.size(), ey.size());
        ex.resize(n);
        ey.resize(n);
        EXPECT_EQ(x.GetNumbers(), ex);
        EXPECT_EQ(y.GetNumbers(), ey);
    }
    // Another plot type, or a distribution without intervals, leaves the curve empty.
    FillCurveColumns(dist, 4, false, x, y, noUnits);
    // The columns still held the last curve of the loop, so a count of zero shows that the call
    // clears them and does not merely return. Counts are unsigned, so a zero sum means both are
    // empty.
    EXPECT_EQ(x.GetValueCount() + y.GetValueCount(), 0u);
    FillCurveColumns(qvx::CImportedPoreDistribution(), kPorePlotDensity, false, x, y, noUnits);
    EXPECT_EQ(x.GetValueCount() + y.GetValueCount(), 0u);
}

// The report types' form: the direction decides the cumulative curve, the smoothing the
// densities, each into the curve's own columns.
TEST(ImportedPoreData, CurveFormTakesEachFlagForItsPlotType) {
    const qvx::CImportedPoreDistribution dist({300, 200, 100, 50, 20}, {0.1, 0.4, 0.2, 0.3}, 0, 0);
    const CUnitsTypeList noUnits;
    CReportModel model;
    CReportGraphData graph;
    CRSGraphCurveData* curve =
        graph.AddCurve(CStr(u"imported"), model.NewColumn(), 1, model.NewColumn(), 2);
    CDataSetColumn x, y;
    // The two flags are passed as opposites, so a curve that took the smoothing flag for its
    // direction would differ from the expected one in both passes.
    for (bool forward : {false, true}) {
        ASSERT_TRUE(
            FillCurveColumns(dist, *curve, kPorePlotCumulative, noUnits, forward, !forward));
        FillCurveColumns(dist, kPorePlotCumulative, forward, x, y, noUnits);
        EXPECT_EQ(curve->GetColumn(1)->GetNumbers(), y.GetNumbers()) << "forward " << forward;
    }
    for (bool smooth : {false, true}) {
        // Here the last flag is the one that counts; the direction is again its opposite, to
        // expose a mix-up.
        ASSERT_TRUE(FillCurveColumns(dist, *curve, kPorePlotLogDensity, noUnits, !smooth, smooth));
        FillCurveColumns(dist, kPorePlotLogDensity, smooth, x, y, noUnits);
        EXPECT_EQ(curve->GetColumn(0)->GetNumbers(), x.GetNumbers());
        EXPECT_EQ(curve->GetColumn(1)->GetNumbers(), y.GetNumbers()) << "smooth " << smooth;
    }
    // A curve without columns has nowhere to put the values, so the call must report failure.
    CRSGraphCurveData* bare = graph.AddCurve(CStr(u"bare"), nullptr, 0, nullptr, 0);
    EXPECT_FALSE(FillCurveColumns(dist, *bare, kPorePlotDensity, noUnits, false, false));
}

// A density drawn against widths in a display unit is per that unit, as the sample's own curve
// beside it: per nm ten times, per um ten thousand times the value per angstrom. By hand: 0.1
// cm3/g over 100 to 50 A is 0.002 cm3/g per A, 0.3 over 50 to 20 A is 0.01 per A.
TEST(ImportedPoreData, ADensityIsPerTheUnitOfItsWidths) {
    const qvx::CImportedPoreDistribution dist({100, 50, 20}, {0.1, 0.3}, 0, 0);
    CBaseUnits& units = CBaseUnits::Instance();
    const CUnitsType& length = SmallLength_T::Instance();
    const CUnitsType& pore = BJHPoreDim_T::Instance();
    // The selected units belong to a shared instance that other tests use too, so the codes in
    // force are noted here and set again at the end.
    const int16_t lengthWas = units.GetSelectedUnit(length), poreWas = units.GetSelectedUnit(pore);
    struct Case {
        int16_t lengthCode, poreCode;
        bool withPore;
        std::vector<double> x, y;
    };
    // Going from angstrom to nm divides 75 by 10 and multiplies 0.002 by 10. For radius the width
    // halves again, 7.5 to 3.75, and the density doubles, 0.02 to 0.04, because the same volume is
    // spread over half the width. Widths and densities must move in opposite directions by the
    // same factor, which keeps the area under the curve.
    const Case cases[] = {
        {1, 29, false, {75, 35}, {0.002, 0.01}},       // angstrom
        {0, 29, false, {7.5, 3.5}, {0.02, 0.1}},       // nm
        {18, 29, false, {0.0075, 0.0035}, {20, 100}},  // um
        {0, 30, true, {3.75, 1.75}, {0.04, 0.2}},      // nm of radius
        {0, 31, true, {7.5, 3.5}, {0.02, 0.1}},        // nm of diameter
    };
    CDataSetColumn x, y;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lengthCode) + " " + std::to_string(c.poreCode));
        units.SetUnit(length, c.lengthCode);
        units.SetUnit(pore, c.poreCode);
        // The pore unit counts only when it is combined into the list; otherwise the widths follow
        // the length unit alone.
        const CUnitsTypeList xUnits = c.withPore ? CUnitsTypeList::Combine(length, pore)
                                                 : CUnitsTypeList::CUnitsTypeListOf(length);
        FillCurveColumns(dist, kPorePlotDensity, false, x, y, xUnits);
        ASSERT_EQ(x.GetNumbers().size(), 2u);
        ASSERT_EQ(y.GetNumbers().size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            // The tolerance is relative, since the expected values run from 0.0035 to 100 and unit
            // conversion may round the last digits.
            EXPECT_NEAR(x.GetNumbers()[i], c.x[i], 1e-12 * c.x[i]);
            EXPECT_NEAR(y.GetNumbers()[i], c.y[i], 1e-12 * c.y[i]);
        }
        // The logarithmic density has no unit of width: it does not move.
        FillCurveColumns(dist, kPorePlotLogDensity, false, x, y, xUnits);
        std::vector<double> log;
        dist.GetLogDensity(log, false);
        EXPECT_EQ(y.GetNumbers(), log);
    }
    units.SetUnit(length, lengthWas);
    units.SetUnit(pore, poreWas);
}
