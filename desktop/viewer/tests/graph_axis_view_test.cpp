// Axis ranges, tick choice, value-to-pixel conversion and tick labels on hand-checked ranges:
// linear, logarithmic, reversed and zero-width.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "desktop/viewer/graph_axis_view.h"
#include "desktop/viewer/tests/viewer_test_support.h"

namespace {

struct SAxisFixture {
    CRSGraphAxisData record;
    CRSGraphAxisView view{&record};

    explicit SAxisFixture(uint8_t kind = 0) : record(kind, 1) {}
    // A manual range, no autoscaling.
    void Manual(double low, double high) {
        record.m_options[1] = record.m_options[2] = 0;
        record.m_storedMin = low;
        record.m_storedMax = high;
    }
    void Log() { record.m_options[0] = 0; }
    void Reverse() { record.m_furtherBytes[0] = 1; }
};

}  // namespace

TEST(GraphAxisView, RangesOfNoWidthAreWidenedAndLogRangesStayPositive) {
    struct SCase {
        bool log;
        double low, high;
        double wantLow, wantHigh;
    } cases[] = {
        {false, 0, 0, 0, 1},
        {false, 5, 5, 5 - 2.5e-6, 5 + 2.5e-6},  // eps = 10 x 0.5e-6, half on each side
        {false, 3, 1, 3 - 1.5e-6, 3 + 1.5e-6},  // high below low: high = low first
        {false, 2, 4, 2, 4},
        {true, -1, 100, 1e-30, 100},
        {true, 0, 0, 1e-30 - 5e-37, 1e-30 + 5e-37},
    };
    for (const auto& c : cases) {
        SAxisFixture f;
        f.Manual(c.low, c.high);
        if (c.log) f.Log();
        double low = 0, high = 0;
        f.view.GetRange(low, high);
        EXPECT_NEAR(low, c.wantLow, std::fabs(c.wantLow) * 1e-12) << c.low << " " << c.high;
        EXPECT_NEAR(high, c.wantHigh, std::fabs(c.wantHigh) * 1e-12) << c.low << " " << c.high;
    }
    // The autoscaled range comes from the data, not the manual limits.
    SAxisFixture f;
    f.view.SetAutoRange(2, 3);
    double low = 0, high = 0;
    f.view.GetRange(low, high);
    EXPECT_EQ(low, 2);
    EXPECT_EQ(high, 3);
}

TEST(GraphAxisView, LinearTicksTakeTheSmallestStepThatFits) {
    struct SCase {
        double low, high;
        int room;
        double major, minor, min, max, first;
    } cases[] = {
        // Steps 5, 2, 1, 0.5 give 2, 4, 8 and 15 ticks: 1 is the last that fits 10.
        {0, 7.3, 10, 1, 0.2, 0, 7.4, 0},
        // The ends lie on minor ticks; the ticks are counted from the minimum.
        {0.3, 7.3, 10, 1, 0.2, 0.2, 7.4, 0.2},
        {0, 7.3, 4, 2, 0.5, 0, 7.5, 0},
        {-3, 12, 6, 5, 1, -3, 12, -3},
        {0.0012, 0.0047, 8, 0.0005, 0.0001, 0.0012, 0.0047, 0.0012},
    };
    for (const auto& c : cases) {
        SAxisFixture f;
        f.view.SetAutoRange(c.low, c.high);
        f.view.ChooseTicks(c.room);
        const double eps = c.major * 1e-9;
        EXPECT_NEAR(f.view.MajorStep(), c.major, eps) << c.low << ".." << c.high;
        EXPECT_NEAR(f.view.MinorStep(), c.minor, eps) << c.low << ".." << c.high;
        EXPECT_NEAR(f.view.Minimum(), c.min, eps) << c.low << ".." << c.high;
        EXPECT_NEAR(f.view.Maximum(), c.max, eps) << c.low << ".." << c.high;
        EXPECT_NEAR(f.view.FirstTick(), c.first, eps) << c.low << ".." << c.high;
        EXPECT_LE(static_cast<int>(f.view.MajorTicks().size()), c.room);
    }
    // A manual range keeps its ends; the first tick is the first major step inside.
    SAxisFixture f;
    f.Manual(0.3, 7.3);
    f.view.ChooseTicks(10);
    EXPECT_EQ(f.view.Minimum(), 0.3);
    EXPECT_EQ(f.view.Maximum(), 7.3);
    const std::vector<double> want = {1, 2, 3, 4, 5, 6, 7};
    const std::vector<double> got = f.view.MajorTicks();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-12);
}

TEST(GraphAxisView, TickLabelsNameTheValuesAtTheirTicks) {
    // Autoscaled from 0.0499915 (an isotherm's first p/p0), the minimum rounds down to the minor
    // step 0.02, but the labelled ticks lie on whole major steps, 0.1, 0.2, ..., never 0.04,
    // 0.14, ...; from 0.3 (minimum 0.2) they are 1, 2, ... 7.
    struct SCase {
        double low, high;
        std::vector<QString> labels;
    } cases[] = {
        {0.0499915, 0.95, {"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9"}},
        {0.3, 7.3, {"1", "2", "3", "4", "5", "6", "7"}},
        {0, 7.3, {"0", "1", "2", "3", "4", "5", "6", "7"}},
    };
    for (const auto& c : cases) {
        SAxisFixture f;
        f.view.SetAutoRange(c.low, c.high);
        f.view.ChooseTicks(10);
        std::vector<QString> got;
        for (double v : f.view.MajorTicks())
            got.push_back(f.view.TickLabel(v, f.view.LabelStep()).text);
        EXPECT_EQ(got, c.labels) << c.low << ".." << c.high;
    }
}

TEST(GraphAxisView, LogTicksStepInsideDecadesOrOverWholeDecades) {
    // Four decades, little room: whole decades, labelled "10" with exponents.
    SAxisFixture f;
    f.Log();
    f.view.SetAutoRange(1e-7, 1e-3);
    f.view.ChooseTicks(4);
    EXPECT_GE(f.view.MajorStep(), 10);
    EXPECT_FALSE(f.view.MantissaLabels());
    EXPECT_TRUE(f.view.ScientificLabels());
    EXPECT_NEAR(f.view.Minimum(), 1e-7, 1e-20);
    EXPECT_NEAR(f.view.Maximum(), 1e-3, 1e-16);
    const STickLabel label = f.view.TickLabel(1e-7, f.view.MajorStep());
    EXPECT_EQ(label.text, "10");
    EXPECT_EQ(label.exponent, "-7");

    // Mantissa steps inside each decade.
    struct SCase {
        double step;
        std::vector<double> ticks;
    } cases[] = {
        {2, {1, 2, 4, 6, 8, 10, 20, 40}},
        {5, {1, 5, 10, 50}},
        {10, {1, 10}},
    };
    for (const auto& c : cases) {
        std::vector<double> got;
        f.view.VisitTicks(1, 50, c.step, true, [&](double v) { got.push_back(v); });
        ASSERT_EQ(got.size(), c.ticks.size()) << c.step;
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.ticks[i], 1e-9) << c.step;
    }

    // The ends snap down and up to the minor step within their decades.
    SAxisFixture g;
    g.Log();
    g.view.SetAutoRange(0.15, 7.3);
    g.view.ChooseTicks(15);
    EXPECT_LT(g.view.MajorStep(), 10);
    EXPECT_LE(g.view.Minimum(), 0.15);
    EXPECT_GE(g.view.Maximum(), 7.3);
    EXPECT_LE(g.view.Maximum(), 10);
    EXPECT_TRUE(g.view.MantissaLabels());
}

TEST(GraphAxisView, ValuesBecomePixelsAlongTheAxisAndBack) {
    struct SCase {
        uint8_t kind;
        bool log, reversed;
        double low, high, value;
        int pixel;
    } cases[] = {
        // Horizontal axes run left to right over 100..300, vertical ones bottom 400 to top 200.
        {0, false, false, 0, 10, 0, 100},   {0, false, false, 0, 10, 10, 300},
        {0, false, false, 0, 10, 2.5, 150}, {0, false, true, 0, 10, 0, 300},
        {0, false, true, 0, 10, 2.5, 250},  {2, false, false, 0, 10, 0, 400},
        {2, false, false, 0, 10, 7.5, 250}, {3, false, true, 0, 10, 7.5, 350},
        {0, true, false, 1, 100, 10, 200},  {2, true, false, 1, 100, 10, 300},
        {0, true, true, 1, 100, 1, 300},
    };
    for (const auto& c : cases) {
        SAxisFixture f(c.kind);
        f.Manual(c.low, c.high);
        if (c.log) f.Log();
        if (c.reversed) f.Reverse();
        f.view.SetPlotRect(100, 400, 300, 200, false);
        bool inside = false;
        EXPECT_EQ(f.view.ValueToPixelChecked(c.value, inside), c.pixel) << int(c.kind) << c.value;
        EXPECT_TRUE(inside);
        EXPECT_NEAR(f.view.PixelToValue(c.pixel), c.value, 1e-9);
    }
    // Outside the range, and non-positive on a log axis, there is no pixel.
    SAxisFixture f;
    f.Manual(1, 100);
    f.Log();
    f.view.SetPlotRect(100, 400, 300, 200, false);
    for (double v : {0.0, -5.0, 0.5, 101.0}) {
        bool inside = true;
        EXPECT_EQ(f.view.ValueToPixelChecked(v, inside), 0);
        EXPECT_FALSE(inside) << v;
    }
    // A range of no width still has a middle.
    SAxisFixture z;
    z.Manual(5, 5);
    z.view.SetPlotRect(100, 400, 300, 200, false);
    bool inside = false;
    EXPECT_EQ(z.view.ValueToPixelChecked(5, inside), 200);
    EXPECT_TRUE(inside);
}

TEST(GraphAxisView, DepthValuesAreDisplacedUpAndToTheRight) {
    ViewerTestApp();
    SAxisFixture f(4);
    f.Manual(0, 10);
    f.view.Measure(96, 400, 200);
    f.view.SetPlotRect(0, 0, 0, 0, false);
    EXPECT_EQ(f.view.DepthExtentX(), 100);
    EXPECT_EQ(f.view.DepthExtentY(), 50);
    EXPECT_EQ(f.view.DepthOffsetX(0), 0);
    EXPECT_EQ(f.view.DepthOffsetX(5), 50);
    EXPECT_EQ(f.view.DepthOffsetY(10), -50);
    f.Reverse();
    EXPECT_EQ(f.view.DepthOffsetX(10), 0);
}

TEST(GraphAxisView, TickLabelsArePlainNumbersOrMantissaAndExponent) {
    EXPECT_EQ(CRSGraphAxisView::PlainNumber(1234567.891, 2), "1,234,567.89");
    EXPECT_EQ(CRSGraphAxisView::PlainNumber(-0.5, 1), "-0.5");
    EXPECT_EQ(CRSGraphAxisView::PlainNumber(1000, 0), "1,000");
    EXPECT_EQ(CRSGraphAxisView::PlainNumber(999.96, 1), "1,000.0");
    EXPECT_EQ(CRSGraphAxisView::PlainNumber(0, 0), "0");
    struct SCase {
        double value, step;
        bool log, scientific, mantissa;
        const char* text;
        const char* exponent;
    } cases[] = {
        {0.003, 0.001, false, false, true, "0.003", ""},  // 0.001 steps: 3 decimals
        {0.5, 0.1, false, false, true, "0.5", ""},
        {20, 5, false, false, true, "20", ""},
        {2.5e-7, 1e-8, false, true, true, "2.5 x 10", "-7"},
        {-2.5e-7, 1e-8, false, true, true, "-2.5 x 10", "-7"},
        {3e9, 1e9, false, true, true, "3 x 10", "9"},
        {0, 1e-7, false, true, true, "0 x 10", "-7"},  // zero takes the step's exponent
        {1e-6, 10, true, true, false, "10", "-6"},
        {0.02, 2, true, false, true, "0.02", ""},  // log step inside the decade of 0.01
        {1, 0, false, false, true, "????", ""},
    };
    for (const auto& c : cases) {
        const STickLabel l =
            CRSGraphAxisView::FormatTickLabel(c.value, c.step, c.log, c.scientific, c.mantissa);
        EXPECT_EQ(l.text, c.text) << c.value;
        EXPECT_EQ(l.exponent, c.exponent) << c.value;
    }
    // Ends with exponents outside -5..8 switch the axis to scientific labels; a zero end counts
    // with the step's exponent.
    struct SRange {
        double low, high;
        bool scientific;
    } ranges[] = {{0, 7.3, false}, {0, 2e-6, true}, {1e8, 9e8, false}, {1e8, 2e9, true}};
    for (const auto& r : ranges) {
        SAxisFixture f;
        f.view.SetAutoRange(r.low, r.high);
        f.view.ChooseTicks(10);
        EXPECT_EQ(f.view.ScientificLabels(), r.scientific) << r.low << ".." << r.high;
    }
}

TEST(GraphAxisView, TheMinimumSpanWidensAnAutoscaledRange) {
    struct SCase {
        double span, manualMin, low, high, wantLow, wantHigh;
    } cases[] = {
        {0, 0.1, 2, 2.5, 2, 2.5},    // no span: the data range
        {1, 0, 2, 2.5, 1.75, 2.75},  // widened around the middle
        {1, 2, 2, 2.5, 2, 3},        // may not pass the manual minimum: grows upwards
        {0.2, 0, 2, 2.5, 2, 2.5},    // already wider
    };
    for (const auto& c : cases) {
        SAxisFixture f;
        f.record.m_furtherValue = c.span;
        f.record.m_storedMin = c.manualMin;
        f.view.SetAutoRange(c.low, c.high);
        EXPECT_DOUBLE_EQ(f.view.AutoLow(), c.wantLow) << c.span << " " << c.manualMin;
        EXPECT_DOUBLE_EQ(f.view.AutoHigh(), c.wantHigh) << c.span << " " << c.manualMin;
    }
}

TEST(GraphAxisView, GridLinesSkipTheFrameAndHiddenAxesDrawNothing) {
    ViewerTestApp();
    SAxisFixture f;
    f.Manual(0, 10);
    f.record.m_furtherBytes[1] = 1;       // solid major grid
    f.record.m_furtherNumber = 0x0000FF;  // red
    f.view.SetPlotRect(10, 90, 110, 10, true);
    f.view.ChooseTicks(6);  // 0, 2, ..., 10: 20 pixels apart
    ASSERT_DOUBLE_EQ(f.view.MajorStep(), 2);
    QImage image(120, 100, QImage::Format_RGB32);
    auto draw = [&] {
        image.fill(Qt::white);
        QPainter p(&image);
        f.view.DrawGrid(p);
    };
    draw();
    EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::red)) << "a line at 4";
    EXPECT_EQ(image.pixelColor(10, 50), QColor(Qt::white)) << "none on the left edge";
    EXPECT_EQ(image.pixelColor(110, 50), QColor(Qt::white)) << "none on the right edge";
    f.view.SetVisible(false);
    draw();
    EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::white));
}

TEST(GraphAxisView, TheReadoutShowsTheValueUnderTheCursorBesideTheAxis) {
    ViewerTestApp();
    SAxisFixture f;
    f.Manual(0, 10);
    f.view.Measure(96, 400, 400);
    f.view.SetPlotRect(100, 400, 300, 200, false);
    f.view.UpdateReadout(nullptr, 0, true, 200, 0, 96);
    EXPECT_EQ(f.view.ReadoutText(0).toDouble(), 5.0);
    const QRect r = f.view.ReadoutRect(0);
    EXPECT_NEAR(r.center().x(), 200, 1);
    EXPECT_GT(r.top(), 400);
    f.view.UpdateReadout(nullptr, 0, false, 0, 0, 96);
    EXPECT_TRUE(f.view.ReadoutText(0).isEmpty());
}

TEST(GraphAxisRecord, RestoreReturnsToTheRangeAndAutoscaleFlagsTheReportOpenedWith) {
    CRSGraphAxisData a(0, 7);
    a.m_storedMin = 2;
    a.m_storedMax = 9;
    a.m_options[1] = 0;
    qvx::CByteWriter out;
    a.Write(out);
    CRSGraphAxisData b;
    qvx::CByteReader in(out.Bytes());
    ASSERT_TRUE(b.Read(in));
    // What a report frame does with every graph it opens.
    axisrec::SaveRange(b);
    // The user zooms: a manual range and autoscaling switched on.
    b.m_storedMin = 4;
    b.m_storedMax = 5;
    b.m_options[1] = b.m_options[2] = 1;
    axisrec::RestoreRange(b);
    EXPECT_EQ(b.m_storedMin, 2);
    EXPECT_EQ(b.m_storedMax, 9);
    EXPECT_EQ(b.m_options[1], 0);
    EXPECT_EQ(b.m_options[2], 1);
    // Saving takes the current state as the one to return to.
    b.m_storedMax = 20;
    axisrec::SaveRange(b);
    b.m_storedMax = 30;
    axisrec::RestoreRange(b);
    EXPECT_EQ(b.m_storedMax, 20);
}
