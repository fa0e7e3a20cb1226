/*
 * Checks CNumInterpolate, a table of x/y points that is queried by straight lines or by Akima's
 * cubic, against numbers worked out apart from the class. Vec turns plain lists into the vectors
 * the table takes, and Xs and Ys copy its points back out, so tests can compare what was stored as
 * well as what is computed. One group covers values, slopes and turning points, another how
 * unsorted, repeated or unusable points are treated, and the last the raw and text stream forms.
 * Several tests query or refill one table repeatedly on purpose, because results must not depend
 * on what it was asked or held before. A refused set or read must leave the table empty.
 */
#include "linklib/numintrp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using V = CNumVector<double>;

V Vec(const std::vector<double>& v) {
    return V(unsigned(v.size()), v.data());
}
// Copies the stored x into a std::vector, which EXPECT_EQ can compare whole and print when a test
// fails.
std::vector<double> Xs(const CNumInterpolate& t) {
    return {t.GetX().begin(), t.GetX().end()};
}
std::vector<double> Ys(const CNumInterpolate& t) {
    return {t.GetY().begin(), t.GetY().end()};
}

TEST(NumInterpolate, EndsExtrapolateLinearlyButHoldForAkima) {
    const double x[] = {0, 1, 2}, y[] = {0, 1, 4};
    CNumInterpolate lin(3, x, y, CNumInterpolate::eLinear);
    CNumInterpolate ak(3, x, y, CNumInterpolate::eAkima);
    // The last interval rises 3 per unit, so one unit past (2, 4) gives 7. Below the table the
    // first interval's slope of 1 gives -1. Akima instead keeps the end values 4 and 0.
    EXPECT_DOUBLE_EQ(lin.Interpolate(3), 7);
    EXPECT_DOUBLE_EQ(lin.Interpolate(-1), -1);
    EXPECT_DOUBLE_EQ(lin.Interpolate(1.5), 2.5);
    EXPECT_DOUBLE_EQ(ak.Interpolate(3), 4);
    EXPECT_DOUBLE_EQ(ak.Interpolate(-1), 0);
    // Slopes outside the table: the end interval's for linear, none for Akima.
    EXPECT_DOUBLE_EQ(lin.Slope(5), 3);
    EXPECT_DOUBLE_EQ(lin.Slope(-5), 1);
    EXPECT_DOUBLE_EQ(ak.Slope(5), 0);
    EXPECT_DOUBLE_EQ(ak.Slope(-5), 0);
    // A linear table has no inner turning point.
    EXPECT_DOUBLE_EQ(lin.NextExtreme(0.5), 2);
}

TEST(NumInterpolate, LinearMatchesHandComputedValues) {
    // At an inner point the slope is that of the interval ending there: x = 4 expects -10, from
    // (2, 20) to (4, 0), and not the 1 of the interval that follows. Past the end, x = 10
    // continues that last slope: 4 + 2 * 1 = 6.
    CNumInterpolate t(Vec({1, 2, 4, 8}), Vec({10, 20, 0, 4}), CNumInterpolate::eLinear);
    const struct {
        double x, value, slope;
    } cases[] = {
        {1.5, 15, 10}, {3, 10, -10}, {4, 0, -10}, {6, 2, 1}, {10, 6, 1}, {0, 0, 10}, {8, 4, 1},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(t.Interpolate(c.x), c.value) << "x = " << c.x;
        EXPECT_DOUBLE_EQ(t.Slope(c.x), c.slope) << "x = " << c.x;
    }
}

// Reference values computed independently, in exact rational arithmetic from the Hermite form
// of Akima's cubic (low end slopes extrapolated, high end repeating the last slope, the value held
// within the band of the interval's two points, the slope that of the unheld cubic).
struct AkimaCase {
    double x, value, slope;
};

void CheckAkima(const std::vector<double>& x, const std::vector<double>& y,
                const std::vector<AkimaCase>& cases) {
    // One table answers all the cases of a call, so later queries also run on whatever the earlier
    // ones left in it. The tolerance is absolute and allows only for rounding in the cubic.
    CNumInterpolate t(Vec(x), Vec(y), CNumInterpolate::eAkima);
    for (const AkimaCase& c : cases) {
        EXPECT_NEAR(t.Interpolate(c.x), c.value, 1e-12) << "value at x = " << c.x;
        EXPECT_NEAR(t.Slope(c.x), c.slope, 1e-12) << "slope at x = " << c.x;
    }
}

TEST(NumInterpolate, AkimaMatchesIndependentReference) {
    // The points at x = 3 and 4.5 share y = 3, which leaves the value no room to move. The slope
    // at 3.6 is still not zero, since it belongs to the cubic before holding.
    CheckAkima({0, 1, 2.5, 3, 4.5, 6}, {1, 2, 0.5, 3, 3, 4},
               {
                   {0.5, 1.6875, 0.875},
                   {1.75, 1.2098214285714286, -1.8035714285714286},
                   {2.2, 0.5428571428571427, -0.8714285714285707},
                   {2.75, 1.7633928571428572, 7.196428571428571},
                   {3.6, 3.0, -0.2733333333333334},  // between equal y: exactly that y
                   {5.25, 3.5, 0.6666666666666666},
               });
    // The ends need care here: at the last point, x = 18, the slope is still -9, while at 19 it is
    // 0 although the value stays 0. Below the table, x = 3 gives the first y with slope 0.
    CheckAkima({4, 7, 11, 14, 17, 18}, {9, 7, 9, 1, 9, 0},
               {
                   {3, 9, 0},
                   {5, 8.004273504273504, -0.7713675213675214},
                   {7.5, 7.0, 0.1492053952991453},  // the cubic dips below 7 here: held at 7
                   {8, 7.127003205128205, 0.5177617521367521},
                   {9.5, 8.28330328525641, 0.8241519764957265},
                   {12, 7.235112092789995, -3.0461922596754056},
                   {13.25, 2.88504753673293, -3.265149332565063},
                   {15, 4.3949230129005405, 6.555555555555555},
                   {17.5, 4.5, -9.0},
                   {18, 0.0, -9.0},
                   {19, 0.0, 0.0},
               });
}

TEST(NumInterpolate, AkimaNextExtremeWalksTheTurningPoints) {
    // A start below the table finds the first turning point inside it. With none left ahead, at 18
    // or beyond, the answer is the last x, even when that lies behind the start.
    CNumInterpolate t(Vec({4, 7, 11, 14, 17, 18}), Vec({9, 7, 9, 1, 9, 0}),
                      CNumInterpolate::eAkima);
    // Roots of the cubic's derivative, found independently by bisection.
    const struct {
        double from, extreme;
    } cases[] = {
        {0, 7.33672462790123},
        {6, 7.33672462790123},
        {9, 10.929942038765438},
        {12.6, 14.119977717473665},
        {18, 18},
        {25, 18},
    };
    for (const auto& c : cases) EXPECT_NEAR(t.NextExtreme(c.from), c.extreme, 1e-9) << c.from;
    // Feeding a turning point back in finds the next one, never the same one.
    const double first = t.NextExtreme(0);
    EXPECT_NEAR(t.NextExtreme(first), 10.929942038765438, 1e-9);

    // These points only rise, so there is no turning point and the search ends at the last x, 3.
    CNumInterpolate rising(Vec({0, 1, 2, 3}), Vec({0, 1, 3, 7}), CNumInterpolate::eAkima);
    EXPECT_DOUBLE_EQ(rising.NextExtreme(0.5), 3);
}

// A single point acts as a constant: its y everywhere, slope 0, and its own x as the extreme, even
// for a query beyond it. An empty table answers 0 to all three questions, so callers get a number
// without checking for points first.
TEST(NumInterpolate, OnePointAndNoPoint) {
    const double x[] = {2}, y[] = {5};
    for (auto type : {CNumInterpolate::eLinear, CNumInterpolate::eAkima}) {
        CNumInterpolate t(1, x, y, type);
        for (double q : {-10.0, 2.0, 10.0}) {
            EXPECT_EQ(t.Interpolate(q), 5);
            EXPECT_EQ(t.Slope(q), 0);
            EXPECT_EQ(t.NextExtreme(q), 2);
        }
        CNumInterpolate empty(type);
        EXPECT_EQ(empty.Interpolate(1), 0);
        EXPECT_EQ(empty.Slope(1), 0);
        EXPECT_EQ(empty.NextExtreme(1), 0);
    }
}

TEST(NumInterpolate, SetSortsAndMergesEqualX) {
    CNumInterpolate t;
    const double x1[] = {1, 0, 1}, y1[] = {2, 0, 4};
    ASSERT_TRUE(t.Set(3, x1, y1));
    EXPECT_EQ(Xs(t), (std::vector<double>{0, 1}));
    EXPECT_EQ(Ys(t), (std::vector<double>{0, 3}));

    // Points with equal x become one point with the mean of all their y. The three values at x = 3
    // tell this from averaging step by step: (1 + 2 + 6) / 3 = 3, whereas ((1 + 2) / 2 + 6) / 2
    // would be 3.75.
    const double x2[] = {3, 2, 3, 1, 3, 2}, y2[] = {1, 10, 2, 7, 6, 20};
    ASSERT_TRUE(t.Set(6, x2, y2));
    EXPECT_EQ(Xs(t), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Ys(t), (std::vector<double>{7, 15, 3}));

    // When all x are equal the set still succeeds and leaves a one-point table.
    const double x3[] = {5, 5, 5}, y3[] = {1, 2, 6};
    ASSERT_TRUE(t.Set(3, x3, y3));
    EXPECT_EQ(Xs(t), (std::vector<double>{5}));
    EXPECT_EQ(Ys(t), (std::vector<double>{3}));
}

TEST(NumInterpolate, SetAscendingAndDescendingDropPointsOutOfOrder) {
    CNumInterpolate t;
    // Unlike Set, this neither sorts nor averages. The second x = 1 and the 0.5 do not exceed the
    // last point kept, so both are dropped, and the call still returns true.
    const double x[] = {0, 1, 1, 0.5, 2}, y[] = {10, 11, 12, 13, 14};
    ASSERT_TRUE(t.SetAscending(5, x, y));
    EXPECT_EQ(Xs(t), (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(Ys(t), (std::vector<double>{10, 11, 14}));

    // The points are taken from the last one backwards: 1 and 2.5 are kept, both 2s fall below 2.5
    // and are dropped, then 3 is kept. Going from the front would have kept 3, 2 and 1 instead.
    const double dx[] = {3, 2, 2, 2.5, 1}, dy[] = {30, 20, 21, 25, 10};
    ASSERT_TRUE(t.SetDescending(5, dx, dy));
    EXPECT_EQ(Xs(t), (std::vector<double>{1, 2.5, 3}));
    EXPECT_EQ(Ys(t), (std::vector<double>{10, 25, 30}));
}

TEST(NumInterpolate, RefusesInputThatCannotMakeATable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double good[] = {0, 1, 2};
    // NaN compares false with every number, so such an x has no place in an ascending order.
    const double withNan[] = {0, nan, 2};
    struct Case {
        const char* what;
        std::function<bool(CNumInterpolate&)> set;
    };
    const Case cases[] = {
        {"Set, y shorter",
         [](CNumInterpolate& t) {
             return t.Set(Vec({0, 1, 2}), Vec({0, 1}));
         }},
        {"Set, y longer",
         [](CNumInterpolate& t) {
             return t.Set(Vec({0, 1}), Vec({0, 1, 2}));
         }},
        {"SetAscending, lengths differ",
         [](CNumInterpolate& t) {
             return t.SetAscending(Vec({0, 1, 2}), Vec({0}));
         }},
        {"SetDescending, lengths differ",
         [](CNumInterpolate& t) {
             return t.SetDescending(Vec({2, 1}), Vec({0, 1, 2}));
         }},
        {"Set, x not a number", [&](CNumInterpolate& t) { return t.Set(3, withNan, good); }},
        {"SetAscending, x not a number",
         [&](CNumInterpolate& t) { return t.SetAscending(3, withNan, good); }},
        {"Set, missing y", [&](CNumInterpolate& t) { return t.Set(3, good, nullptr); }},
    };
    for (const Case& c : cases) {
        // Each case starts from a filled table that demonstrably answers 5.5, so the zeros after
        // the refusal show that the old points were removed.
        CNumInterpolate t(Vec({0, 1}), Vec({5, 6}), CNumInterpolate::eAkima);
        EXPECT_EQ(t.Interpolate(0.5), 5.5);
        EXPECT_FALSE(c.set(t)) << c.what;
        // No table survives a refused set, so no stale values are served.
        EXPECT_EQ(t.GetNumPoints(), 0u) << c.what;
        EXPECT_EQ(t.Interpolate(0.5), 0) << c.what;
    }
}

TEST(NumInterpolate, ChangingPointsOrTypeDiscardsTheAkimaSetUp) {
    // The query at 3 tells the types apart, 4 for Akima and 7 for linear, so each switch of type
    // shows at once in the result.
    CNumInterpolate t(Vec({0, 1, 2}), Vec({0, 1, 4}), CNumInterpolate::eAkima);
    EXPECT_DOUBLE_EQ(t.Interpolate(3), 4);
    t.Set(CNumInterpolate::eLinear);
    EXPECT_DOUBLE_EQ(t.Interpolate(3), 7);
    t.Set(CNumInterpolate::eAkima);
    EXPECT_DOUBLE_EQ(t.Interpolate(3), 4);
    // More points than the slopes were computed for: stale slopes would be read past their end.
    ASSERT_TRUE(t.Set(Vec({0, 1, 2.5, 3, 4.5, 6}), Vec({1, 2, 0.5, 3, 3, 4})));
    // 5.25 lies in the fifth interval, which the earlier three-point table did not have. The
    // expected numbers are those of the reference test for the same points.
    EXPECT_NEAR(t.Interpolate(5.25), 3.5, 1e-12);
    EXPECT_NEAR(t.Interpolate(0.5), 1.6875, 1e-12);
}

TEST(NumInterpolate, SearchHintDoesNotChangeResults) {
    const std::vector<double> x = {0, 1, 2, 3, 5, 8, 13, 21}, y = {0, 2, 1, 3, 2, 5, 4, 8};
    // The order jumps between the ends, hits table points exactly, leaves the table on both sides
    // and repeats 2, so a remembered position is often wrong for the next query. The comparison
    // with a fresh table is exact, because the same interval must give the same arithmetic.
    const double queries[] = {20, 0.5, 13, 3, 1, -4, 30, 2, 7.5, 2, 0.1, 15};
    for (auto type : {CNumInterpolate::eLinear, CNumInterpolate::eAkima}) {
        CNumInterpolate shared(Vec(x), Vec(y), type);
        for (double q : queries) {
            CNumInterpolate fresh(Vec(x), Vec(y), type);
            EXPECT_EQ(shared.Interpolate(q), fresh.Interpolate(q)) << "x = " << q;
        }
    }
}

TEST(NumInterpolate, VectorOfValues) {
    CNumInterpolate t(Vec({0, 1, 2}), Vec({0, 1, 4}), CNumInterpolate::eLinear);
    // Each element is treated like a single query, in the same order, including those outside the
    // table.
    CNumVector<double> out = t.Interpolate(Vec({1.5, -1, 3}));
    EXPECT_EQ(std::vector<double>(out.begin(), out.end()), (std::vector<double>{2.5, -1, 7}));
}

// Takes ints so that bytes such as 0xF0 can be listed without a narrowing error, and appends them
// singly so that zero bytes do not end the string.
std::string Raw(std::initializer_list<int> b) {
    std::string s;
    for (int v : b) s.push_back(char(v));
    return s;
}

TEST(NumInterpolate, RawFormIsByteExactAndRoundTrips) {
    CNumInterpolate t(Vec({0, 1}), Vec({2, -2}), CNumInterpolate::eAkima);
    std::ostringstream os;
    t.Write(os);
    // Numbers are stored low byte first, counts and type in 4 bytes and values in 8, which makes 4
    // + 4 + 16 + 4 + 16 = 44 bytes. GetComputeDataSize must announce exactly that length.
    const std::string expected = Raw({1, 0, 0, 0,                      // type
                                      2, 0, 0, 0,                      // x count
                                      0, 0, 0, 0, 0, 0, 0,    0,       // 0.0
                                      0, 0, 0, 0, 0, 0, 0xF0, 0x3F,    // 1.0
                                      2, 0, 0, 0,                      // y count
                                      0, 0, 0, 0, 0, 0, 0,    0x40,    // 2.0
                                      0, 0, 0, 0, 0, 0, 0,    0xC0});  // -2.0
    EXPECT_EQ(os.str(), expected);
    EXPECT_EQ(t.GetComputeDataSize(), expected.size());

    CNumInterpolate back;
    // Reads the handwritten bytes, not the output of Write, so an error made alike in both
    // directions cannot cancel out.
    std::istringstream is(expected);
    ASSERT_TRUE(back.Read(is));
    EXPECT_EQ(back.GetType(), CNumInterpolate::eAkima);
    EXPECT_EQ(Xs(back), (std::vector<double>{0, 1}));
    EXPECT_EQ(Ys(back), (std::vector<double>{2, -2}));
}

TEST(NumInterpolate, DamagedRawFormFailsAndLeavesNoTable) {
    const std::string d1 = Raw({0, 0, 0, 0, 0, 0, 0xF0, 0x3F});  // 1.0
    // The length is given explicitly, since a literal of zero bytes would convert to an empty
    // string.
    const std::string d0 = std::string(8, '\0');                 // 0.0
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"x count above the limit", Raw({0, 0, 0, 0, 0x81, 0x96, 0x98, 0})},
        {"counts differ", Raw({0, 0, 0, 0, 2, 0, 0, 0}) + d0 + d1 + Raw({1, 0, 0, 0}) + d0},
        {"x not ascending", Raw({0, 0, 0, 0, 2, 0, 0, 0}) + d1 + d0 + Raw({2, 0, 0, 0}) + d0 + d1},
        {"x repeated", Raw({0, 0, 0, 0, 2, 0, 0, 0}) + d1 + d1 + Raw({2, 0, 0, 0}) + d0 + d1},
        {"y cut short", Raw({0, 0, 0, 0, 1, 0, 0, 0}) + d0 + Raw({1, 0, 0, 0}) + "\1\2"},
        {"y count above the limit",
         Raw({0, 0, 0, 0, 1, 0, 0, 0}) + d0 + Raw({0x81, 0x96, 0x98, 0})},
    };
    for (const auto& c : cases) {
        // Starting with points in the table shows that a failed read clears them. The stream must
        // also be left failed, so callers that test only the stream notice.
        CNumInterpolate t(Vec({0, 1}), Vec({5, 6}), CNumInterpolate::eLinear);
        std::istringstream is(c.bytes);
        EXPECT_FALSE(t.Read(is)) << c.what;
        EXPECT_TRUE(is.fail()) << c.what;
        EXPECT_EQ(t.GetNumPoints(), 0u) << c.what;
    }
}

TEST(NumInterpolate, TextFormRoundTripsAndRefusesDisorder) {
    CNumInterpolate t(Vec({0.5, 1, 2}), Vec({3, -1.25, 4}), CNumInterpolate::eAkima);
    std::ostringstream os;
    os << t;
    // The text holds the type, the number of points, then one x and y pair per line. These values
    // have short decimal forms, so the default stream precision brings them back exactly.
    EXPECT_EQ(os.str(), "1\n3\n0.5 3\n1 -1.25\n2 4\n");
    CNumInterpolate back;
    std::istringstream is(os.str());
    ASSERT_TRUE(is >> back);
    EXPECT_EQ(back.GetType(), CNumInterpolate::eAkima);
    EXPECT_EQ(Xs(back), Xs(t));
    EXPECT_EQ(Ys(back), Ys(t));

    // In turn: x falling from 1 to 0, three points announced but two given, and a count of
    // 20,000,000 with a single point behind it.
    for (const char* bad : {"0\n2\n1 0\n0 1\n", "0\n3\n0 0\n1 1\n", "0\n20000000\n0 0\n"}) {
        CNumInterpolate r(Vec({0, 1}), Vec({5, 6}), CNumInterpolate::eLinear);
        std::istringstream in(bad);
        in >> r;
        EXPECT_TRUE(in.fail()) << bad;
        EXPECT_EQ(r.GetNumPoints(), 0u) << bad;
    }
}

}  // namespace
