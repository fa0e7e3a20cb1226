/*
 * Checks the import of analysis conditions from five old binary forms, with blocks built by hand.
 * A typical test zeroes a block, writes fields at the form's fixed offsets with the Put helpers,
 * runs the converter on it and reads the resulting record. The steps the import relies on, reading
 * a counted list, dividing by the saturation pressure and reducing the points to one rise and one
 * fall, are also tested alone. Converters return false for a block that is too short or a divisor
 * that is missing, and several tests check that the record then stays as it was. The last test
 * covers carrying old per-point flags over to the rows of a pressure table.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "desktop/conditions/legacy_conditions.h"

namespace {

using namespace NLegacyConditions;

// Copying bytes lets a value sit at an odd offset such as 25 or 89, where the old layouts place
// them. The caller must keep all four bytes inside the block.
void PutF32(std::vector<uint8_t>& b, size_t at, float v) {
    std::memcpy(b.data() + at, &v, 4);  // little-endian host, as the blocks
}
// Writes the low byte first, so the result does not depend on the host's byte order.
void PutU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

TEST(LegacyConditions, WellFormedIsothermKeepsTheRiseAndTheFall) {
    bool skipped = false;
    // 0.1 is left out because the lower 0.05 follows it, and 0.6 because the fall has already
    // reached 0.5. The other five values keep their order.
    std::vector<double> rows = WellFormedIsotherm({0.1, 0.05, 0.2, 0.9, 0.5, 0.6, 0.3}, skipped);
    EXPECT_EQ(rows, (std::vector<double>{0.05, 0.2, 0.9, 0.5, 0.3}));
    EXPECT_TRUE(skipped);
    // The flag is still true from the call before, so this also shows that each call sets it
    // afresh.
    rows = WellFormedIsotherm({0.4}, skipped);
    EXPECT_EQ(rows, (std::vector<double>{0.4}));
    EXPECT_FALSE(skipped);
}

TEST(LegacyConditions, CountsAndDivisorsFromOldFilesAreChecked) {
    std::vector<uint8_t> block(200, 0);
    std::vector<double> p;
    // The count is a 16-bit number at 88 and the floats start right behind it, so five values fill
    // bytes 90 to 109.
    PutU16(block, 88, 5);
    for (int i = 0; i < 5; ++i) PutF32(block, 90 + 4 * i, 100.0f * (i + 1));
    ASSERT_TRUE(ReadPressureList(block, 88, 90, p));
    EXPECT_EQ(p.size(), 5u);
    // The count is taken as signed. A negative one is a valid empty list, and the five values of
    // the previous read must be gone from p.
    PutU16(block, 88, 0xFFFF);  // -1: nothing
    ASSERT_TRUE(ReadPressureList(block, 88, 90, p));
    EXPECT_TRUE(p.empty());
    // 30000 floats need 120000 bytes, while the block has 200.
    PutU16(block, 88, 30000);  // runs far past the block
    EXPECT_FALSE(ReadPressureList(block, 88, 90, p));
    // The two-byte count would start on the last byte of the block.
    EXPECT_FALSE(ReadPressureList(block, 199, 90, p)) << "count beyond the block";

    // Zero, NaN and a negative divisor are refused. The final 200 / 400 = 0.5 also shows that the
    // refused calls left the values undivided.
    std::vector<double> q = {100, 200};
    EXPECT_FALSE(DividePressures(q, 0.0));
    EXPECT_FALSE(DividePressures(q, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(DividePressures(q, -760));
    ASSERT_TRUE(DividePressures(q, 400));
    EXPECT_EQ(q[1], 0.5);
}

TEST(LegacyConditions, FormThreeDividesByThePoItWasMeasuredWith) {
    std::vector<uint8_t> block(200, 0);
    std::memcpy(block.data(), "Old method", 10);
    PutU16(block, 29, 15);
    PutF32(block, 42, 800.0f);  // the stored saturation pressure
    block[39] = 1;              // Po measured
    PutU16(block, 88, 2);
    PutF32(block, 90, 80.0f);
    PutF32(block, 94, 400.0f);
    CGasAdsAnalysisCond cond;
    // The last argument is a saturation pressure supplied by the caller, and 0 means none. The
    // stored 800 is then used, so 400 becomes 0.5.
    ASSERT_TRUE(ConvertLegacyForm3(cond, block, false, 0.0));
    ASSERT_EQ(cond.PressureTable.GetRowCount(), 2);
    EXPECT_DOUBLE_EQ(cond.PressureTable.GetAt(1).ValueAt(0), 0.5) << "no Po given: the stored one";
    EXPECT_EQ(cond.Equilibration.Entries[0].interval, 15);
    EXPECT_EQ(cond.Description, CStr(u"Old method"));
    // A supplied 400 takes precedence over the stored 800. Row 1 reading 1.0 after a second
    // conversion into the same record shows that the old rows were replaced, not added to.
    ASSERT_TRUE(ConvertLegacyForm3(cond, block, false, 400.0));
    EXPECT_DOUBLE_EQ(cond.PressureTable.GetAt(1).ValueAt(0), 1.0) << "the given Po";

    PutF32(block, 42, 0.0f);
    CGasAdsAnalysisCond untouched;
    // This row stands in for existing conditions, so that a refused conversion has something it
    // could damage.
    untouched.PressureTable.AppendSegment(0, 0.3, 0);
    EXPECT_FALSE(ConvertLegacyForm3(untouched, block, false, 0.0)) << "a zero saturation pressure";
    EXPECT_EQ(untouched.PressureTable.GetRowCount(), 1) << "the record is left as it was";
    // The same block with the same zero converts once the pressures are taken as absolute, because
    // nothing is divided.
    ASSERT_TRUE(ConvertLegacyForm3(untouched, block, true, 0.0))
        << "absolute pressures need no divisor";
}

TEST(LegacyConditions, FormOneDropsTheFirstDesorptionPressure) {
    // The rising list has its count at 274 and values from 278, the falling list its count at 4278
    // and values from 4280. The falling list begins with the top again, so 2 + 3 pressures make 4
    // rows: 0.1, 0.9, 0.5, 0.2.
    std::vector<uint8_t> block(19604, 0);
    PutF32(block, 256, 1.5f);
    PutU16(block, 274, 2);
    PutF32(block, 278, 0.1f);
    PutF32(block, 282, 0.9f);
    PutU16(block, 4278, 3);
    PutF32(block, 4280, 0.9f);
    PutF32(block, 4284, 0.5f);
    PutF32(block, 4288, 0.2f);
    CGasAdsAnalysisCond cond;
    ASSERT_TRUE(ConvertLegacyForm1(cond, block));
    ASSERT_EQ(cond.PressureTable.GetRowCount(), 4);
    // Row 2 would be 0.9 if the repeated top had been kept.
    EXPECT_FLOAT_EQ(static_cast<float>(cond.PressureTable.GetAt(2).ValueAt(0)), 0.5f);
    EXPECT_EQ(cond.Preparation.EvacuationTime, 1.5);
    // Shorter than the form needs, so the conversion must refuse it even though the lists
    // themselves still fit.
    block.resize(19000);
    EXPECT_FALSE(ConvertLegacyForm1(cond, block));
}

TEST(LegacyConditions, FormFiveReportsLeftOutPoints) {
    std::vector<uint8_t> block(200, 0);
    // A stored saturation pressure of 1 makes the division leave the pressures as they are.
    PutF32(block, 42, 1.0f);
    PutF32(block, 46, 0.02f);
    const float p[] = {0.1f, 0.05f, 0.2f, 0.9f, 0.5f, 0.6f, 0.3f};
    // Count and values start one byte earlier than in form three. Of the seven points 0.1 and 0.6
    // break the order, which leaves five rows and sets the flag.
    PutU16(block, 87, 7);
    for (int i = 0; i < 7; ++i) PutF32(block, 89 + 4 * i, p[i]);
    CGasAdsAnalysisCond cond;
    bool skipped = false;
    ASSERT_TRUE(ConvertLegacyForm5(cond, block, false, 0.0, skipped));
    EXPECT_TRUE(skipped);
    EXPECT_EQ(cond.PressureTable.GetRowCount(), 5);
    EXPECT_EQ(cond.PressureOptions.SecondLowDoseSwitch, 1);
}

}  // namespace

namespace {

// The same byte copy for the eight-byte values of form two.
void PutF64(std::vector<uint8_t>& b, size_t at, double v) {
    std::memcpy(b.data() + at, &v, 8);
}

TEST(LegacyConditions, FormTwoTakesEnteredFreeSpacesPoAndBathAsAbsolutePressures) {
    // The last value starts at 448 and takes eight bytes, so 456 is the shortest block that holds
    // it; 455 is refused below.
    std::vector<uint8_t> block(456, 0);
    PutF64(block, 416, 14.5);
    PutF64(block, 424, 41.25);
    PutF64(block, 432, 765.0);
    PutF64(block, 448, 87.3);
    CGasAdsAnalysisCond cond;
    // The record starts with a row and another Po option, to show which parts the conversion
    // overwrites and which it leaves alone. The option must end at 0 while the row count stays.
    cond.PressureTable.AppendSegment(0, 0.2, 0.1);
    cond.PoAndT.poOption = 5;
    const int rows = cond.PressureTable.GetRowCount();
    ASSERT_TRUE(ConvertLegacyForm2(cond, block));
    EXPECT_EQ(cond.FreeSpace.Type, 0);
    EXPECT_EQ(cond.FreeSpace.EnteredAmbient, 14.5);
    EXPECT_EQ(cond.FreeSpace.EnteredAnalysis, 41.25);
    EXPECT_EQ(cond.PoAndT.poOption, 0);
    EXPECT_EQ(cond.PoAndT.GetPoValue().GetValue(), 765.0);
    EXPECT_EQ(cond.PoAndT.bathTemperature.GetValue(), 87.3);
    EXPECT_EQ(cond.AbsolutePressure, 1);
    EXPECT_EQ(cond.PressureTable.GetMode(), 1);
    EXPECT_EQ(cond.PressureTable.GetRowCount(), rows) << "the rows are not touched";
    EXPECT_NE(cond.Description.ToUtf8().find("NIST REFPROP 8.0"), std::string::npos);

    block.resize(455);
    CGasAdsAnalysisCond other;
    EXPECT_FALSE(ConvertLegacyForm2(other, block));
    EXPECT_EQ(other.AbsolutePressure, 0) << "a short block changes nothing";
}

TEST(LegacyConditions, ABathTemperatureNoAnalysisCouldUseTakesTheDefaultOnce) {
    // 0 where the old program never stored one, NaN and infinity from a damaged block: the
    // default bath temperature is imported, and it survives the record's own write and read.
    const double bad[] = {0.0, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(), -5.0};
    for (double kelvin : bad) {
        std::vector<uint8_t> block(456, 0);
        // Po is valid in each block, which leaves the bath temperature as the one bad value.
        PutF64(block, 432, 765.0);
        PutF64(block, 448, kelvin);
        CGasAdsAnalysisCond cond;
        ASSERT_TRUE(ConvertLegacyForm2(cond, block));
        // Taken from the field's own formatter, so the test follows the default if it changes.
        const double expected = cond.PoAndT.bathTemperature.Formatter().GetDefault();
        EXPECT_EQ(cond.PoAndT.bathTemperature.GetValue(), expected) << kelvin;
        // Writing the group and reading it into a fresh object shows that the replacement is an
        // ordinary value that the record's own reader accepts unchanged.
        COutStream out;
        cond.PoAndT.Write(out);
        qvx::PoAndTDC back(nullptr, nullptr);
        CInStream in(out.Bytes());
        ASSERT_TRUE(back.Read(in));
        EXPECT_EQ(back.bathTemperature.GetValue(), expected) << kelvin;
    }
}

TEST(LegacyConditions, FormFourReadsItsOwnOffsetsAndPo) {
    std::vector<uint8_t> block(200, 0);
    std::memcpy(block.data(), "Micro", 5);
    PutF32(block, 25, 0.5f);   // evacuation time
    block[29] = 1;             // fast evacuation
    PutF32(block, 30, 7.0f);   // evacuation pressure
    PutU16(block, 35, 300);    // timed step duration
    PutU16(block, 37, 240);    // outgas duration
    PutF32(block, 39, 77.4f);  // bath temperature
    PutF32(block, 44, 2.5f);   // first low-pressure dose
    block[48] = 1;             // Po measured
    PutU16(block, 49, 120);    // Po interval
    PutF32(block, 51, 760.0f);
    PutU16(block, 55, 25);  // equilibration interval
    PutF32(block, 57, 4.0f);
    PutF32(block, 61, 3.0f);
    PutF32(block, 65, 0.5f);
    PutF32(block, 69, 50.0f);
    block[73] = 0;  // entered free space
    // Zero here means no value was entered, so the record's own 16.0 must survive.
    PutF32(block, 74, 0.0f);
    PutF32(block, 78, 33.0f);
    PutF32(block, 82, 0.2f);
    PutU16(block, 115, 2);
    PutF32(block, 117, 76.0f);
    PutF32(block, 121, 380.0f);
    struct Case {
        double po;
        bool absolute;
        uint16_t poOption;
        double firstRow;
    };
    // The first pressure is 76: divided by the supplied 800 it gives 0.095, by the stored 760 it
    // gives 0.1, and as an absolute pressure it stays 76. The Po option is 1 just in the case that
    // supplies a Po, although the block marks Po as measured throughout.
    const Case cases[] = {{800.0, false, 1, 0.095}, {0.0, false, 0, 0.1}, {0.0, true, 0, 76.0}};
    for (const Case& c : cases) {
        CGasAdsAnalysisCond cond;
        ASSERT_TRUE(ConvertLegacyForm4(cond, block, c.absolute, c.po));
        EXPECT_EQ(cond.Description, CStr(u"Micro"));
        EXPECT_EQ(cond.PoAndT.poOption, c.poOption);
        ASSERT_EQ(cond.PressureTable.GetRowCount(), 2);
        EXPECT_NEAR(cond.PressureTable.GetAt(0).ValueAt(0), c.firstRow, 1e-6);
        EXPECT_EQ(cond.Equilibration.Entries[0].interval, 25);
        EXPECT_EQ(cond.PressureOptions.FirstLowDoseSwitch, 1);
        EXPECT_FLOAT_EQ(cond.PressureOptions.FirstLowDose, 2.5f);
        EXPECT_FLOAT_EQ(cond.PressureOptions.UpperLimit, 50.0f);
        EXPECT_EQ(cond.FreeSpace.Type, 2);
        EXPECT_EQ(cond.FreeSpace.EnteredAmbient, 16.0) << "a zero leaves the value";
        EXPECT_EQ(cond.FreeSpace.EnteredAnalysis, 33.0);
        EXPECT_EQ(cond.FreeSpace.OutgasDuration, 240);
        EXPECT_FLOAT_EQ(cond.PoAndT.bathTemperature.GetValue(), 77.4f);
        // The stored Po is imported as it is, even where the rows were divided by the supplied
        // 800.
        EXPECT_EQ(cond.PoAndT.GetPoValue().GetValue(), 760.0);
        EXPECT_EQ(cond.Preparation.TimedStepDuration, 300);
    }
    // With the stored Po at zero and none supplied, relative pressures have no divisor.
    PutF32(block, 51, 0.0f);
    CGasAdsAnalysisCond cond;
    EXPECT_FALSE(ConvertLegacyForm4(cond, block, false, 0.0)) << "no Po to divide by";
}

TEST(LegacyConditions, FormFiveOfKindFourMeasuresPoFromTheTable) {
    std::vector<uint8_t> block(200, 0);
    std::memcpy(block.data(), "Kind four", 9);
    block[39] = 1;
    PutU16(block, 40, 90);
    PutF32(block, 42, 700.0f);
    PutU16(block, 87, 1);
    PutF32(block, 89, 70.0f);
    CGasAdsAnalysisCond cond;
    bool skipped = false;
    // The last two arguments, left to their defaults in the other calls, select kind four here.
    // The pressure is divided by the supplied 760, not the stored 700, giving about 0.0921.
    ASSERT_TRUE(ConvertLegacyForm5(cond, block, false, 760.0, skipped, 4, 1));
    EXPECT_EQ(cond.PoAndT.poOption, 2);
    EXPECT_EQ(cond.FreeSpace.MeasuredSwitch, 1);
    EXPECT_EQ(cond.FreeSpace.EvacuationTime, 0.25);
    EXPECT_EQ(cond.FreeSpace.OutgasDuration, 90);
    EXPECT_NEAR(cond.PressureTable.GetAt(0).ValueAt(0), 70.0 / 760.0, 1e-9);
    // The same block without the kind gives option 1, so the difference comes from the arguments
    // and not from the data.
    ASSERT_TRUE(ConvertLegacyForm5(cond, block, false, 760.0, skipped));
    EXPECT_EQ(cond.PoAndT.poOption, 1) << "other kinds measure Po at the interval";
}

}  // namespace

namespace {

TEST(LegacyConditions, OldSamplePointsAssignTheirReportsAndTheSummaryPoint) {
    // These codes are the columns a row can be flagged for; a flag is addressed by the code's
    // position in this list, not by the code itself.
    const CReportListBase reports({100, 103, 104, 105, 106, 107});
    struct Case {
        const char* name;
        std::vector<float> pressures;
        std::vector<uint8_t> flags;
        uint8_t mode;
        // Per row, the codes assigned.
        std::vector<std::vector<uint16_t>> codes;
    };
    // Po is 760 in each case. Rows up to the top get 106 and later ones 107, but a row above Po
    // gets neither. Flag 1 adds 103 and 104, flag 2 adds 105. The mode decides where 100 goes:
    // with 100, 300, 700, 800 in mode 1, the last is above Po, so 700 gets it and so does 100, two
    // rows before.
    const Case cases[] = {
        {"rising, flags", {50, 150, 300}, {1, 2, 0}, 0, {{103, 104, 106}, {105, 106}, {106}}},
        {"falling after the top",
         {100, 700, 400, 200},
         {0, 0, 0, 0},
         0,
         {{106}, {106}, {107}, {107}}},
        {"mode 1: below Po from the top down, and two before it when the last is above Po",
         {100, 300, 700, 800},
         {0, 0, 0, 0},
         1,
         {{100, 106}, {106}, {100, 106}, {}}},
        {"mode 1, last below Po: the one before",
         {100, 300, 700},
         {0, 0, 0},
         1,
         {{106}, {100, 106}, {100, 106}}},
        {"mode 2: below Po after the top",
         {100, 800, 700, 400},
         {0, 0, 0, 0},
         2,
         {{106}, {}, {100, 107}, {107}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPressureTable table(reports);
        // The table's own pressures simply rise. The codes must follow the old pressures by row
        // number, otherwise the falling cases would never give 107.
        for (size_t i = 0; i < c.pressures.size(); ++i) table.AppendSegment(0, 0.1 * (i + 1), 0);
        // Code 100 is set beforehand on row 0, where most cases do not expect it, so a leftover
        // assignment would show up.
        table.GetAt(0).SetFlag(0, true);  // cleared first
        SOldSamplePoints old{c.pressures, 760.0f, c.flags, c.mode};
        ASSERT_TRUE(AssignFromOldSample(table, old));
        for (size_t r = 0; r < c.codes.size(); ++r) {
            std::vector<uint16_t> got;
            // Codes are collected in ascending order, so the expected lists have to be written
            // that way too.
            for (uint16_t code : {100, 103, 104, 105, 106, 107})
                if (table.GetAt(static_cast<uint16_t>(r))
                        .HasFlag(static_cast<uint16_t>(reports.IndexOfCode(code))))
                    got.push_back(code);
            EXPECT_EQ(got, c.codes[r]) << "row " << r;
        }
    }
    CPressureTable table(reports);
    table.AppendSegment(0, 0.1, 0);
    // The refusal comes before any flag is set, so the row stays unassigned.
    EXPECT_FALSE(AssignFromOldSample(table, {{100}, 0.0f, {1}, 1})) << "no Po to divide by";
    EXPECT_FALSE(table.GetAt(0).HasFlag(0));
}

}  // namespace
