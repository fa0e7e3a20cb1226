/*
 * Exercises sparse polynomials, curves that replace a polynomial by straight lines beyond given
 * limits, and the stream forms of both and of the numeric matrix. Expected values are worked out
 * by hand or taken from the object that was written. Stream tests write with CByteWriter and read
 * back with CByteReader, then feed damaged input that must make Read return false. A curve's
 * limits are set first and UpdateExtensions is called before it is evaluated or written.
 */
#include "desktop/calc/num_polynomial.h"

#include <gtest/gtest.h>

#include "desktop/calc/num_matrix.h"

using namespace qvx;

TEST(NumPolynomial, LinearPolynomialEvaluatesDifferentiatesAndAnswersCoefficients) {
    const CNumPolynomial p = CNumPolynomial::CNumPolynomialLinear(2, 3);
    for (double x : {-2.0, 0.0, 1.5, 10.0}) {
        EXPECT_DOUBLE_EQ(p.Evaluate(x), 2 + 3 * x);
        EXPECT_DOUBLE_EQ(p.Derivative(x), 3);
    }
    EXPECT_EQ(p.GetDegree(), 1);
    EXPECT_EQ(p.GetCoefficient(1), 3);
    // A power without a term has coefficient 0.
    EXPECT_EQ(p.GetCoefficient(5), 0);
    // A polynomial without terms acts as the constant 0, with degree 0.
    EXPECT_EQ(CNumPolynomial().Evaluate(4), 0);
    EXPECT_EQ(CNumPolynomial().GetDegree(), 0);
}

TEST(NumPolynomial, UnsortedAndRepeatedPowersAllCount) {
    CNumPolynomial p;
    p.AddTerm(2, 1);
    p.AddTerm(0, 5);
    p.AddTerm(2, 2);  // x^2 twice: 3 x^2 + 5
    // 3 * 4 + 5 = 17, and the derivative 6x gives 12. Evaluation adds up both terms of power 2,
    // while GetCoefficient below stops at the first.
    EXPECT_DOUBLE_EQ(p.Evaluate(2), 17);
    EXPECT_DOUBLE_EQ(p.Derivative(2), 12);
    EXPECT_EQ(p.GetCoefficient(2), 1);  // the first term of that power
}

TEST(NumPolyCurve, ExtensionsFollowTheirModes) {
    CNumPolynomial square;
    square.AddTerm(2, 1);
    CNumPolyCurve tangent(square);
    tangent.SetLow(CNumPolyCurve::eTangent, 1);
    tangent.UpdateExtensions();
    // The tangent of x^2 at 1 has slope 2 and value 1. At 0 it gives -1 where the polynomial would
    // give 0.
    EXPECT_DOUBLE_EQ(tangent.Evaluate(0), -1);  // 2x - 1
    // Above the low limit the polynomial itself still applies.
    EXPECT_DOUBLE_EQ(tangent.Evaluate(3), 9);

    CNumPolyCurve level(square);
    level.SetLow(CNumPolyCurve::eLevel, 1);
    level.UpdateExtensions();
    // Below the limit the level line holds the value at the limit, 1.
    EXPECT_DOUBLE_EQ(level.Evaluate(0), 1);

    // Overlapping ranges: the low line wins.
    CNumPolyCurve both(square);
    both.SetLow(CNumPolyCurve::eLevel, 5);
    both.SetHigh(CNumPolyCurve::eLevel, 3);
    both.UpdateExtensions();
    // 4 lies below the low limit 5 and above the high limit 3. The low line gives 5^2 = 25, the
    // high one would give 9.
    EXPECT_DOUBLE_EQ(both.Evaluate(4), 25);
}

TEST(NumPolyCurve, StreamFormsRoundTripAndFormOneReadsAsPlainCurve) {
    CNumPolynomial p = CNumPolynomial::CNumPolynomialFromCoefs({1, -2, 0.5});
    CByteWriter w1;
    p.Write(w1);
    CByteReader r1(w1.Bytes());
    CNumPolyCurve asCurve;
    // A polynomial writes the form without extensions, and a curve has to accept it as a curve
    // without limits.
    ASSERT_TRUE(asCurve.Read(r1));
    for (double x : {-3.0, 0.0, 2.5}) EXPECT_DOUBLE_EQ(asCurve.Evaluate(x), p.Evaluate(x));

    CNumPolyCurve curve(p);
    curve.SetLow(CNumPolyCurve::eTangent, 0.5);
    curve.SetHigh(CNumPolyCurve::eLevel, 4);
    curve.UpdateExtensions();
    CByteWriter w2;
    curve.Write(w2);
    // The first byte names the form: 2 is a curve with extensions, 1 a plain polynomial.
    EXPECT_EQ(w2.Bytes()[0], 2);
    CByteReader r2(w2.Bytes());
    CNumPolyCurve back;
    ASSERT_TRUE(back.Read(r2));
    EXPECT_TRUE(r2.AtEnd());
    // The points cover both extensions, the two limits themselves and the stretch between them.
    for (double x : {-1.0, 0.5, 2.0, 4.0, 9.0})
        EXPECT_DOUBLE_EQ(back.Evaluate(x), curve.Evaluate(x));
}

TEST(NumPolyCurve, DamagedStreamsFailWithoutAllocating) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    CByteWriter huge;
    huge.PutU8(1);
    huge.PutU32(10000001);  // powers announced beyond the limit
    CByteWriter shortPowers;
    shortPowers.PutU8(1);
    shortPowers.PutU32(1000);  // within the limit, but the stream ends
    // One 16-bit power follows where 1000 are announced.
    shortPowers.PutU16(1);
    const Case cases[] = {
        {"too many powers", huge.Take()},
        {"truncated powers", shortPowers.Take()},
        {"unknown form byte", {3, 0, 0, 0, 0}},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        CByteReader r(c.bytes);
        CNumPolyCurve curve;
        EXPECT_FALSE(curve.Read(r)) << c.what;
        // The reader is left in its failed state too, so a caller that goes on reading from it can
        // notice.
        EXPECT_FALSE(r.Ok()) << c.what;
    }
    // A curve may start with 2, a polynomial may not.
    const std::vector<uint8_t> formTwo{2, 0};
    CByteReader r(formTwo);
    CNumPolynomial p;
    EXPECT_FALSE(p.Read(r));  // a polynomial must start with form byte 1
}

TEST(NumMatrix, StreamRoundTripAndLimits) {
    CNumMatrix<double> m(2, 3);
    // The cells all get different values, so swapped rows and columns would show.
    for (unsigned r = 0; r < 2; ++r)
        for (unsigned c = 0; c < 3; ++c) m(r, c) = r * 10 + c;
    CByteWriter w;
    m.Write(w);
    CByteReader in(w.Bytes());
    CNumMatrix<double> back;
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(back.GetRows(), 2u);
    EXPECT_EQ(back(1, 2), 12);

    CByteWriter tooMany;
    // One row more than the count the next test reads successfully.
    tooMany.PutU32(357913942);
    tooMany.PutU32(1);
    CByteReader r1(tooMany.Bytes());
    EXPECT_FALSE(back.Read(r1));
    EXPECT_EQ(back.GetRows(), 2u);  // unchanged by a failed read

    CByteWriter truncated;
    // A million values are announced but only one follows.
    truncated.PutU32(1000);
    truncated.PutU32(1000);
    truncated.PutF64(1);
    CByteReader r2(truncated.Bytes());
    EXPECT_FALSE(back.Read(r2));
    // The cell still has its value from the first read, so a truncated stream leaves the contents
    // alone as well as the size.
    EXPECT_EQ(back(0, 1), 1);
}

// Rows without columns carry no values: the 13 bytes that once asked for gigabytes of row
// objects read as the empty matrix.
TEST(NumMatrix, RowsWithoutColumnsReadAsTheEmptyMatrix) {
    CByteWriter w;
    w.PutU32(357913941);
    w.PutU32(0);
    w.PutZeros(5);
    CByteReader in(w.Bytes());
    // Starts as 2 by 2 to show that a successful read replaces the old size.
    CNumMatrix<double> m(2, 2);
    ASSERT_TRUE(m.Read(in));
    EXPECT_EQ(m.GetRows(), 0u);
    EXPECT_EQ(m.GetCols(), 0u);
    // Only the two 4-byte sizes are consumed; the five zero bytes stay for whoever reads next.
    EXPECT_EQ(in.Pos(), 8u);
}

TEST(NumMatrix, AssignmentResizesAndCopies) {
    // Six cells go into a matrix that held five, so the target has to take over the size as well
    // as the values.
    CNumMatrix<double> a(3, 2), b(1, 5);
    a(2, 1) = 7;
    b = a;
    EXPECT_EQ(b.GetRows(), 3u);
    EXPECT_EQ(b.GetCols(), 2u);
    EXPECT_EQ(b(2, 1), 7);
}
