// The stored records of the collected data: each written at its current version and read back
// unchanged, and each older layout, built by hand, read into the values it stands for.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "desktop/sample/coll_freespace.h"
#include "desktop/sample/coll_po_and_t.h"
#include "desktop/sample/coll_press_table.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/mm_point.h"
#include "desktop/sample/sample_tube_data.h"
#include "sample_test_support.h"

using namespace stest;

namespace {

// Writes, reads into a fresh record and writes again: the two images must be identical and the
// reader must consume exactly what the writer produced.
template <typename T, typename Make>
void ExpectRoundTrip(const T& record, Make make) {
    // Comparing images needs no comparison operator for each record type and copes with NaN. A
    // field that both the writer and the reader leave out goes unnoticed, so single values still
    // need checks of their own.
    std::vector<uint8_t> first = WriteRecord(record);
    EXPECT_EQ(first.size(), record.GetDataSize()) << "GetDataSize matches the written bytes";
    // The caller supplies the empty record because some types need constructor arguments, such as
    // the report list from which CPressureTable rebuilds its masks.
    auto copy = make();
    size_t consumed = 0;
    // ReadRecord returns 0 on failure. The assertion leaves only this helper, so the calling test
    // carries on after it.
    ASSERT_NE(ReadRecord(*copy, first, &consumed), 0);
    EXPECT_EQ(consumed, first.size());
    EXPECT_EQ(WriteRecord(*copy), first);
}

// The arguments are not in the order of the values: ads goes to value 4, which is not stored, and
// dosed to value 2, which is.
CPressureData Row(double p, double rel, double ads, double dosed, uint16_t t) {
    return CPressureData(p, rel, ads, dosed, t);
}

}  // namespace

TEST(PressureData, CurrentLayoutRoundTripsAndIs66BytesWithoutCodes) {
    CPressureData row = Row(100.5, 0.13, 7.0, 20.25, 12);
    row.m_startPressure = 0.05;
    row.m_step = 0.01;
    row.m_doseIncrement = 3.5;
    row.m_equilibration = 10;
    row.m_preselect = 1;
    // 11 header bytes, 24 for three doubles, 2 each for time and code count, 1 for preselect, 24
    // for start, step and dose, 2 for the interval. Each code adds 2, so two codes give 70.
    EXPECT_EQ(WriteRecord(row).size(), 66u);
    row.SetReportCode(103, 1);
    row.SetReportCode(105, 1);
    auto bytes = WriteRecord(row);
    EXPECT_EQ(bytes.size(), 70u);
    EXPECT_EQ(bytes[0], 0xE0);
    // The NaN fills bytes 1 to 8 with the low byte first, so its two top bytes, 7F and F8, land at
    // 8 and 7.
    EXPECT_EQ(bytes[8], 0x7F);
    EXPECT_EQ(bytes[7], 0xF8) << "the marker NaN is 00..00 F8 7F";
    CPressureData back;
    ASSERT_NE(ReadRecord(back, bytes), 0);
    EXPECT_EQ(back.ValueAt(0), 100.5);
    EXPECT_EQ(back.ValueAt(1), 0.13);
    EXPECT_EQ(back.ValueAt(2), 20.25);
    EXPECT_EQ(back.ValueAt(4), 0.0) << "values 3 to 10 are not stored";
    EXPECT_EQ(back.m_time, 12);
    EXPECT_EQ(back.GetCodeCount(), 2);
    EXPECT_EQ(back.GetCode(1), 105);
    EXPECT_EQ(back.m_startPressure, 0.05);
    EXPECT_EQ(back.m_equilibration, 10);
    EXPECT_TRUE(back.IsPreselected());
}

TEST(PressureData, OlderLayoutsReadIntoTheirValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct SCase {
        const char* name;
        std::vector<uint8_t> bytes;
        double v0;
        uint16_t codes;
        uint8_t preselect;
        double start;
    };
    // The common order is three doubles, time, code count, codes and preselect, followed from
    // version 3 by step, dose and interval, with start ahead of them from version 5. Versions 1
    // and 2 have one more byte before the count. The headerless row has a one-byte count and then
    // a byte, here 9, that must not reach a field.
    std::vector<SCase> cases = {
        {"headerless", CBytes().F64(1).F64(2).F64(3).U16(4).U8(1).U8(9).U16(103).Get(), 1, 1, 0, 0},
        {"version 1",
         CBytes().U8(0xE0).U16(1).F64(5).F64(0.5).F64(0).U16(4).U8(0).U16(1).U16(103).U8(1).Get(),
         5, 1, 1, 0},
        {"version 2",
         CBytes().U8(0xE0).F64(nan).U16(2).F64(6).F64(0.6).F64(1).U16(4).U8(0).U16(0).U8(1).Get(),
         6, 0, 1, 0},
        {"version 4",
         CBytes()
             .U8(0xE0)
             .F64(nan)
             .U16(4)
             .F64(7)
             .F64(0.7)
             .F64(1)
             .U16(4)
             .U16(0)
             .U8(0)
             .F64(0.1)
             .F64(2)
             .U16(5)
             .Get(),
         7, 0, 0, 0},
        {"version 7 read as 5",
         CBytes()
             .U8(0xE0)
             .F64(nan)
             .U16(7)
             .F64(8)
             .F64(0.8)
             .F64(1)
             .U16(4)
             .U16(0)
             .U8(0)
             .F64(0.25)
             .F64(0.1)
             .F64(2)
             .U16(5)
             .Get(),
         8, 0, 0, 0.25},
        // A version-1 header whose first value is implausible is a headerless row after all.
        {"implausible version 1",
         CBytes().U8(0xE0).U16(1).F64(2e10).F64(0).F64(0).U16(0).U8(0).U16(0).U8(0).Zeros(8).Get(),
         0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        CPressureData row;
        size_t consumed = 0;
        ReadRecord(row, c.bytes, &consumed);
        // The implausible image has 41 bytes, but a headerless row without codes takes 28, so its
        // length is not compared. Value 1 then begins at byte 8, on the last three bytes of 2e10,
        // and is a tiny nonzero number; read as version 1 it would be 0.
        if (std::string(c.name) != "implausible version 1") {
            EXPECT_EQ(consumed, c.bytes.size()) << c.name;
            EXPECT_EQ(row.ValueAt(0), c.v0) << c.name;
        } else {
            // Read from the first byte as three doubles: the first begins with E0 01 00.
            EXPECT_NE(row.ValueAt(1), 0.0) << c.name;
        }
        EXPECT_EQ(row.GetCodeCount(), c.codes) << c.name;
        EXPECT_EQ(row.m_preselect, c.preselect) << c.name;
        EXPECT_EQ(row.m_startPressure, c.start) << c.name;
    }
}

TEST(PressureData, StoredCodeCountAbove31KeepsTheFirst31) {
    CBytes b;
    b.U8(0xE0).F64(std::numeric_limits<double>::quiet_NaN()).U16(5).F64(1).F64(0).F64(0).U16(0);
    // The stored count stays 40 although a row holds 31. The nine surplus codes, 18 bytes, must be
    // stepped over to reach the preselect byte and the fields after it.
    b.U16(40);
    for (uint16_t i = 0; i < 40; ++i) b.U16(static_cast<uint16_t>(200 + i));
    b.U8(0).F64(0).F64(0).F64(0).U16(5);
    CPressureData row;
    size_t consumed = 0;
    ASSERT_NE(ReadRecord(row, b.Get(), &consumed), 0);
    // 66 bytes without codes and 80 for the codes make 146.
    EXPECT_EQ(consumed, b.Size());
    EXPECT_EQ(row.GetCodeCount(), 31);
    EXPECT_EQ(row.GetCode(30), 230);
}

TEST(PressureData, FlagsAndCodes) {
    CPressureData row;
    row.SetFlag(31, true);
    EXPECT_FALSE(row.HasFlag(31));
    row.SetAllFlags(true);
    EXPECT_TRUE(row.HasFlag(30));
    EXPECT_EQ(&row.ValueAt(11), &row.ValueAt(10));
    // Clears the mask, so that the flags checked at the end come from the codes alone.
    row.SetAllFlags(false);
    for (uint16_t c = 0; c < 31; ++c) row.SetReportCode(static_cast<uint16_t>(300 + c), 1);
    row.SetReportCode(999, 1);
    EXPECT_EQ(row.GetCodeCount(), 31) << "a 32nd code is not added";
    row.SetReportCode(305, 0);
    EXPECT_EQ(row.GetCode(5), 306) << "later codes move down";
    CReportListBase list({103, 300});
    // Bits are numbered by the list and not by the row: 300 is the row's first code but entry 1 of
    // the list, so flag 1 is set.
    row.FlagsFromReportCodes(list);
    EXPECT_TRUE(row.HasFlag(1));
    EXPECT_FALSE(row.HasFlag(0));
}

TEST(PressureTable, RoundTripRebuildsMasksAndFillsStartPressures) {
    CReportListBase reports({100, 103, 105});
    CPressureTable table(&reports);
    table.Append(Row(10, 0.1, 0, 1, 1));
    table.Append(Row(20, 0.2, 0, 2, 2));
    table.Append(Row(30, 0.3, 0, 3, 3));
    // Only masks are set. Writing stores them as codes, 103 for flag 1 and 105 for flag 2, and
    // reading finds the flags again through the same list.
    table.GetAt(1).SetFlag(1, true);
    table.GetAt(2).SetFlag(2, true);
    table.m_absoluteOnly = 1;
    // Starts other than 0 are stored as they are, so this first trip does not touch the filling
    // checked further down.
    table.GetAt(1).m_startPressure = 0.15;
    table.GetAt(2).m_startPressure = 0.25;
    ExpectRoundTrip(table, [&] { return std::make_unique<CPressureTable>(&reports); });
    table.GetAt(1).m_startPressure = 0;
    table.GetAt(2).m_startPressure = 0;
    CPressureTable back(&reports);
    ASSERT_NE(ReadRecord(back, WriteRecord(table)), 0);
    EXPECT_TRUE(back.GetAt(1).HasFlag(1));
    EXPECT_TRUE(back.GetAt(2).HasFlag(2));
    EXPECT_FALSE(back.GetAt(2).HasFlag(1));
    // The first row has no row before it to take a start from.
    EXPECT_EQ(back.GetAt(0).m_startPressure, 0.0);
    EXPECT_EQ(back.GetAt(1).m_startPressure, 0.1) << "a zero start takes the row before's end";
    EXPECT_EQ(back.GetAt(2).m_startPressure, 0.2);
    EXPECT_EQ(back.m_absoluteOnly, 1);
    // GetAt hands out the default row itself and not a copy, so a write through an index past the
    // end changes that default.
    EXPECT_EQ(&back.GetAt(3), &back.GetDefault()) << "out of range gives the default row";
}

TEST(PressureTable, CountBeyondTheRecordFailsWithoutAllocating) {
    // Version, row count, a 16-bit word, the default row, then the flag word. Only 2 bytes follow
    // the default row, while 60000 rows need at least 28 bytes each, or 1.68 million, even without
    // header and codes.
    auto bytes = CBytes().U8(7).U16(60000).U16(0).Raw(WriteRecord(CPressureData())).U16(1).Get();
    CReportListBase reports;
    CPressureTable table(&reports);
    EXPECT_EQ(ReadRecord(table, bytes), 0);
    EXPECT_EQ(table.GetRowCount(), 0);
}

TEST(PressureTable, ExpandTargets) {
    CPressureTable table(nullptr);
    // Sets only the end and the step. The start stays 0, so a row goes on from the end of the one
    // before.
    auto seg = [&](double rel, double step) {
        CPressureData r;
        r.ValueAt(1) = rel;
        r.m_step = step;
        table.Append(r);
    };
    seg(0.10, 0.05);
    seg(0.30, 0.1);
    seg(0.20, 0);
    std::vector<double> targets;
    uint16_t count = 0;
    // Row 0 steps from 0 to 0.05 and 0.10, row 1 goes on to 0.20 and 0.30, and row 2 has no step
    // and gives 0.20 alone. The count covers the four rising targets and stops at the drop.
    ASSERT_TRUE(table.ExpandTargets(targets, count));
    ASSERT_EQ(targets.size(), 5u);
    const double expected[] = {0.05, 0.10, 0.20, 0.30, 0.20};
    for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(targets[i], expected[i], 1e-12) << i;
    EXPECT_EQ(count, 4);

    table.GetAt(0).m_startPressure = 0.02;
    // Now the targets are 0.02, 0.07, 0.10, 0.20, 0.30 and 0.20. Stepping begins at the start
    // pressure, and since 0.12 would pass 0.10 the row closes with its own end.
    ASSERT_TRUE(table.ExpandTargets(targets, count));
    EXPECT_NEAR(targets[0], 0.02, 1e-12);
    EXPECT_EQ(count, 5) << "a start above 1e-9 is the first target";

    table.GetAt(1).m_step = -0.1;
    // False does not mean an empty result: targets and count are still written, so a caller that
    // ignores the return value gets a list without the steps of this row.
    EXPECT_FALSE(table.ExpandTargets(targets, count)) << "a negative increment is reported";
    const double withoutSteps[] = {0.02, 0.07, 0.10, 0.30, 0.20};
    ASSERT_EQ(targets.size(), 5u) << "and its row gives its target alone";
    for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(targets[i], withoutSteps[i], 1e-12) << i;
    EXPECT_EQ(count, 4);
    table.GetAt(1).m_step = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(table.ExpandTargets(targets, count)) << "so is one that is not a number";
    EXPECT_EQ(targets.size(), 5u);
    table.GetAt(1).m_step = 1e-300;
    // 0.10 + 1e-300 rounds back to 0.10, so adding the step never gets any nearer to 0.30. Only a
    // limit such as kMaxTargets can end the row.
    ASSERT_TRUE(table.ExpandTargets(targets, count)) << "a tiny increment still ends";
    EXPECT_LE(targets.size(), CPressureTableBase::kMaxTargets + 4);
}

TEST(CollPressTable, PointsAndDesorptionStart) {
    CGasCollPressTable t;
    t.m_desorptionStart = 10;
    // After each of these calls the desorption start is one past the point set. With false a later
    // start is pulled down, 10 to 4 and 6 to 2; with true an earlier one is pushed up, 3 to 6.
    t.SetPoint(3, 100, 5, 2, false);
    EXPECT_EQ(t.m_desorptionStart, 4);
    t.m_desorptionStart = 3;
    t.SetPoint(5, 100, 5, 2, true);
    EXPECT_EQ(t.m_desorptionStart, 6);
    t.SetPoint(1, 100, 5, 2, false);
    EXPECT_EQ(t.m_desorptionStart, 2);
    t.m_desorptionStart = 5;
    t.m_calculatedFreeSpace = 1;
    // With a calculated free space the end is the desorption start itself, 5, and without one it
    // is one less, 4. A start of 0 gives 0 and does not go below it.
    EXPECT_EQ(t.GetAdsorptionEnd(), 5);
    t.m_calculatedFreeSpace = 0;
    EXPECT_EQ(t.GetAdsorptionEnd(), 4);
    t.m_desorptionStart = 0;
    EXPECT_EQ(t.GetAdsorptionEnd(), 0);
    // The fourth list has one entry and the others two. The part they have in common is not taken
    // over either.
    t.BuildFromLists({1, 2}, {0.1, 0.2}, {3, 4}, {5}, 1);
    EXPECT_EQ(t.GetRowCount(), 0) << "lists of different lengths give an empty table";
    EXPECT_EQ(t.m_desorptionStart, 0);
}

TEST(CollPressTable, Version2CarriesTheAutoAssignFlagVersion3DoesNot) {
    CPressureTable inner(nullptr);
    // The collected table embeds a whole pressure table record with its own version byte, then
    // adds three 16-bit words. The middle one, 1, becomes m_layoutFlag.
    auto v2 = CBytes().U8(2).Raw(WriteRecord(inner)).U16(0).U16(1).U16(0).Get();
    CGasCollPressTable t;
    ASSERT_NE(ReadRecord(t, v2), 0);
    // A fresh table has this flag at 1, so the 0 must come from the stored words.
    EXPECT_EQ(t.m_autoAssign, 0);
    EXPECT_EQ(t.m_layoutFlag, 1);
    CGasCollPressTable fresh;
    ExpectRoundTrip(fresh, [] { return std::make_unique<CGasCollPressTable>(); });
    CGasCollPressTable t3;
    ASSERT_NE(ReadRecord(t3, WriteRecord(fresh)), 0);
    EXPECT_EQ(t3.m_autoAssign, 1) << "version 3 keeps the flag it had";
}

TEST(CollPoAndT, RoundTripAndVersion1Layout) {
    CGasCollPoAndT p;
    EXPECT_EQ(p.m_ownPsat.GetCount(), 0u) << "the own Psat table starts empty";
    p.m_poOption = CGasCollPoAndT::kMeasureEach;
    // The four tables get different contents. If the reader took two of them in the wrong order,
    // the second image would differ from the first.
    p.m_interval.SetAt(0, 758.2, 0);
    p.m_eachPoint.SetAt(2, 759.0, 30);
    p.m_overSource.SetAt(0, 761, 4);
    p.m_ownPsat.AddPoint(760, 77.3);
    p.m_ambientTemperature = 300;
    ExpectRoundTrip(p, [] { return std::make_unique<CGasCollPoAndT>(); });

    PoTable psat;
    psat.SetAt(0, 700, 5);
    PoTable empty;
    // Version 1 holds three Po tables where version 4 holds four. The missing over-source table is
    // filled from the third one here, the Psat points. There is no ambient temperature either,
    // hence the 295.15 expected below.
    auto v1 = CBytes()
                  .U8(1)
                  .F64(755)
                  .F64(756)
                  .F64(-5)
                  .Raw(WriteRecord(empty))
                  .Raw(WriteRecord(empty))
                  .Raw(WriteRecord(psat))
                  .U16(1)
                  .I16(0)
                  .I16(0)
                  .Get();
    CGasCollPoAndT old;
    // Puts a point into the record before reading, to show that the empty stored table replaces
    // it.
    old.m_eachPoint.SetAt(0, 1, 1);
    ASSERT_NE(ReadRecord(old, v1), 0);
    EXPECT_EQ(old.m_enteredPo, 755);
    EXPECT_EQ(old.m_enteredTemperature, 0) << "a negative temperature is raised to 0";
    EXPECT_EQ(old.m_poOverSampleMinutes, 0);
    EXPECT_EQ(old.m_eachPoint.GetCount(), 0u);
    EXPECT_EQ(old.m_ambientTemperature, 295.15);
    EXPECT_EQ(old.m_ownPsat.GetCount(), 0u);
    ASSERT_EQ(old.m_overSource.GetCount(), 1u) << "over-source is a copy of the Psat points";
    EXPECT_EQ(old.m_overSource[0].m_po, 700);
}

TEST(CollPoAndT, Version4PsatWithEnteredTemperatureBecomesFromT) {
    PoTable empty;
    auto make = [&](int16_t tempOption) {
        return CBytes()
            .U8(4)
            .F64(760)
            .F64(760)
            .F64(77.3)
            .Raw(WriteRecord(empty))
            .Raw(WriteRecord(empty))
            .Raw(WriteRecord(empty))
            .Raw(WriteRecord(empty))
            .U16(2)
            .I16(0)
            .U16(0)
            .I16(tempOption)
            .F64(296)
            .Get();
    };
    CGasCollPoAndT a, b;
    // Both images store Po option 2 and differ only in the temperature option: 0 turns the result
    // into kCalculateFromT, 1 leaves it at kCalculateFromPsat.
    ASSERT_NE(ReadRecord(a, make(0)), 0);
    EXPECT_EQ(a.m_poOption, CGasCollPoAndT::kCalculateFromT);
    ASSERT_NE(ReadRecord(b, make(1)), 0);
    EXPECT_EQ(b.m_poOption, CGasCollPoAndT::kCalculateFromPsat);
}

TEST(CollPoAndT, PoPointsAndInterpolation) {
    CGasCollPoAndT p;
    std::vector<double> v;
    std::vector<uint32_t> t;
    p.m_poOption = CGasCollPoAndT::kMeasureAndAdjust;  // without a Po over sample: measure each
    EXPECT_EQ(p.GetPoPoints(v, t), 1u);
    EXPECT_EQ(v[0], 760.0) << "both tables empty: the entered Po at 0";
    p.m_interval.SetAt(0, 750, 1);
    p.m_interval.SetAt(1, 770, 3);
    EXPECT_EQ(p.GetPoPoints(v, t), 2u);
    // The tables count in minutes and the returned times are in milliseconds, so minute 3 becomes
    // 180000.
    EXPECT_EQ(t[1], 180000u);
    p.m_poOption = CGasCollPoAndT::kCalculateFromT;
    // A Po calculated from the temperature has no measured points, even though the interval table
    // still holds two.
    EXPECT_EQ(p.GetPoPoints(v, t), 0u);

    PoTable table;
    table.SetAt(0, 750, 1);
    table.SetAt(1, 760, 2);
    table.SetAt(2, 765, 2);
    table.SetAt(3, 775, 4);
    // Outside the table its end values hold: 750 before minute 1 and 775 after minute 4.
    EXPECT_EQ(InterpolatePoAtTime(0, table), 750);
    EXPECT_EQ(InterpolatePoAtTime(2, table), 765) << "several points at the time: the last";
    // Runs from the later of the two points at minute 2: 765 + 10 * (3 - 2) / (4 - 2) = 770. From
    // 760 it would be 767.5.
    EXPECT_EQ(InterpolatePoAtTime(3, table), 770);
    EXPECT_EQ(InterpolatePoAtTime(9, table), 775);
}

TEST(CollFreespace, RoundTripAndOlderVersions) {
    CGasCollFreespace f;
    f.m_type = CGasCollFreespace::kMeasured;
    f.m_portVolume = 0.5;
    // The port volume is taken off, 10.0 - 0.5 = 9.5, so it has to be set before this call.
    f.SetMeasuredAnalysis(10.0, 3);
    EXPECT_EQ(f.m_measuredAnalysis, 9.5);
    f.m_tube.m_description = CStr(u"tube");
    CQuasiKestrinPoint q;
    q.m_quantity = 2;
    f.m_reference.Append(q);
    ExpectRoundTrip(f, [] { return std::make_unique<CGasCollFreespace>(); });

    // Version 6 with type 1 ("entered" then) reads as type 2.
    CSampleTubeData tube;
    CQuasiKestrinTable ref;
    // The 12 bytes after the type lie ahead of the reference analysis, the port volume and the
    // flag. A wrong skip would show in the 0.25 checked below.
    auto v6 = [&](uint16_t type) {
        return CBytes()
            .U8(6)
            .F64(2)
            .F64(3)
            .F64(1e-4)
            .F64(4)
            .F64(5)
            .Raw(WriteRecord(tube))
            .Raw(WriteRecord(ref))
            .U16(type)
            .Zeros(12)
            .F64(7)
            .F64(0.25)
            .U16(1)
            .Get();
    };
    CGasCollFreespace a, b;
    ASSERT_NE(ReadRecord(a, v6(1)), 0);
    EXPECT_EQ(a.m_type, 2);
    EXPECT_EQ(a.m_portVolume, 0.25);
    EXPECT_EQ(a.m_useNonIdealityFactor, 1);
    ASSERT_NE(ReadRecord(b, v6(0)), 0);
    // Type 0 keeps its number, while the older types 1 and 2 move up by one, the latter in the
    // version 3 record below.
    EXPECT_EQ(b.m_type, 0);

    // Version 3: no reference free space before 2, no port volume, no flag.
    auto v3 = CBytes()
                  .U8(3)
                  .F64(2)
                  .F64(3)
                  .F64(1e-4)
                  .F64(4)
                  .F64(5)
                  .Raw(WriteRecord(tube))
                  .Raw(WriteRecord(ref))
                  .U16(2)
                  .Zeros(12)
                  .F64(7)
                  .Get();
    CGasCollFreespace c;
    size_t consumed = 0;
    ASSERT_NE(ReadRecord(c, v3, &consumed), 0);
    // The record ends with the reference analysis, so the exact length shows that the reader does
    // not look for a port volume or a flag.
    EXPECT_EQ(consumed, v3.size());
    EXPECT_EQ(c.m_portVolume, 0);
    EXPECT_EQ(c.m_type, 3);
    EXPECT_EQ(c.m_referenceAnalysis, 7);
}

// The quasi mode: each quantity dosed less the reference quantity of its time scaled to the
// pressure, with the free-space gas of sample and reference. With entered free spaces and no
// non-ideality both free-space terms cancel: V = (Q - Qr P / Pr) / m.
TEST(CollFreespace, QuasiQuantitiesFollowTheReferencePointOfTheirTime) {
    CGasCollFreespace f;
    f.m_type = CGasCollFreespace::kQuasi;
    f.m_enteredAmbient = 10;
    f.m_enteredAnalysis = 20;
    CGasCollPoAndT po;
    const auto source = po.CreatePoSource();
    ASSERT_NE(source, nullptr);
    const std::vector<double> q = {30, 30, 30}, p = {100, 150, 150};
    const std::vector<uint32_t> t = {0, 0, 5 * 60000};
    // Starts with one value, so that an empty result shows the output being cleared and not merely
    // left alone.
    std::vector<double> v = {1};
    f.CorrectQuasiQuantities(v, q, p, t, 2.0, 1.0, 0.0, source.get(), 0.0, 0.0);
    EXPECT_TRUE(v.empty()) << "no reference points: nothing";
    CQuasiKestrinPoint first, last;
    // The two points differ in quantity and pressure, so each result tells which of them was used.
    first.m_quantity = 5, first.m_pressure = 100, first.m_minutes = 0;
    last.m_quantity = 8, last.m_pressure = 200, last.m_minutes = 10;
    f.m_reference.Append(first);
    f.m_reference.Append(last);
    f.CorrectQuasiQuantities(v, q, p, t, 2.0, 1.0, 0.0, source.get(), 0.0, 0.0);
    // By hand the results are 12.5, 11.25 and 12. Blending the two points at minute 5 would give a
    // reference of 6.5 at 150 and a result of 11.75, so the third value shows that they are not
    // interpolated.
    ASSERT_EQ(v.size(), 3u);
    EXPECT_NEAR(v[0], (30 - 5.0) / 2, 1e-12);
    EXPECT_NEAR(v[1], (30 - 5.0 * 150 / 100) / 2, 1e-12);
    // Minute 5: no point before the last is that late, so the last one serves.
    EXPECT_NEAR(v[2], (30 - 8.0 * 150 / 200) / 2, 1e-12);
    // v still holds the three results at this point, and the call has to clear them.
    f.m_type = CGasCollFreespace::kEntered;
    f.CorrectQuasiQuantities(v, q, p, t, 2.0, 1.0, 0.0, source.get(), 0.0, 0.0);
    EXPECT_TRUE(v.empty()) << "only the quasi type corrects";
}

TEST(SampleTubeData, RoundTripAndVersion1) {
    CSampleTubeData t;
    t.m_description = CStr(u"9 mm");
    t.m_stemSize = 2;
    t.m_tubeVolume = 10;
    // The stem size picks the entry, so the index has to match the 2 set above.
    t.m_systemData.m_stems[2].immersedStem = 1.5;
    t.m_systemData.m_stems[2].immersedOption = 0.5;
    // 10 for the tube, 1.5 for the stem and 0.5 for the option. Excluding option volumes leaves
    // 11.5.
    EXPECT_EQ(t.GetImmersedTubeVolume(), 12);
    t.m_excludeOptionVolumes = 1;
    EXPECT_EQ(t.GetImmersedTubeVolume(), 11.5);
    ExpectRoundTrip(t, [] { return std::make_unique<CSampleTubeData>(); });

    CBytes v1;
    // In version 1 the description takes a fixed 51 bytes, whatever its length.
    v1.U8(1).Ascii("old tube", 51).U16(1).F64(3).U16(0).U16(0).U16(1).U8(1).F64(0.5);
    // Three doubles for each of three stem sizes. The third becomes immersedOption; version 1 has
    // no value for immersedStem, which reads as 0.
    for (int s = 0; s < 3; ++s) v1.F64(1).F64(2).F64(3);
    CSampleTubeData old;
    size_t consumed = 0;
    ASSERT_NE(ReadRecord(old, v1.Get(), &consumed), 0);
    EXPECT_EQ(consumed, v1.Size());
    EXPECT_EQ(old.m_description.ToUtf8(), "old tube");
    EXPECT_EQ(old.m_systemData.m_stems[1].immersedStem, 0.0);
    EXPECT_EQ(old.m_systemData.m_stems[1].immersedOption, 3.0);
}

TEST(CollectedDataBase, LetterAndSize) {
    CGasAdsCollectedData d(nullptr, nullptr);
    // Small numbers count from A, so 0 shows as A and 20 as U. A space (32) and a letter such as Q
    // pass unchanged, and 200, beyond the letters, shows as Z.
    struct {
        uint8_t stored;
        char shown;
    } cases[] = {{0, 'A'}, {20, 'U'}, {32, ' '}, {200, 'Z'}, {'Q', 'Q'}};
    for (auto c : cases) {
        d.SetInstrumentLetter(c.stored);
        EXPECT_EQ(d.GetInstrumentLetter(), c.shown) << int(c.stored);
    }
}

TEST(MMPoint, StreamFormAndAxes) {
    CMMPoint p(1.5, -2);
    auto bytes = WriteRecord(p);
    // A 16-bit version, here 2, and two doubles.
    ASSERT_EQ(bytes.size(), 18u);
    EXPECT_EQ(bytes[0], 2);
    bytes[0] = 9;  // the point's version word is ignored
    CMMPoint back;
    ASSERT_NE(ReadRecord(back, bytes), 0);
    EXPECT_EQ(back.m_x, 1.5);
    // Axis 3 selects the y value, and axis 2 gives a reference to m_x itself, so writing through
    // Coord changes the point.
    EXPECT_EQ(back.Coord(3), -2);
    EXPECT_EQ(&back.Coord(2), &back.m_x);
}

// Po from the saturation pressure turns each reading into a temperature through the gas's table
// and that into the adsorptive's Po through its own. A reading the tables do not reach has no
// temperature of theirs: the run is reduced with the Po measured, never with a table's end
// value beside the reading. The tables: a vapour-pressure curve through 760 mmHg at 77.355 K and
// 967 mmHg at 79.5 K (Clausius-Clapeyron, ln P linear in 1/T), sampled from 76.0 to 78.5 K, so
// that its last point is 865.7 mmHg; the same gas in both tables gives Po = the reading inside it.
TEST(CollPoAndT, AReadingOutsideTheSaturationTablesIsThePoMeasured) {
    // Solves ln(967 / 760) = b * (1/77.355 - 1/79.5) for b, about 690.6 K, so that psatAt returns
    // 760 at 77.355 K and 967 at 79.5 K.
    const double b = std::log(967.0 / 760.0) / (1 / 77.355 - 1 / 79.5);
    auto psatAt = [b](double t) { return 760.0 * std::exp(b * (1 / 77.355 - 1 / t)); };
    qvx::CPsatVsT adsorptive;
    CGasCollPoAndT po;
    for (int k = 0; k < 6; ++k) {
        const double t = 76.0 + 0.5 * k;
        adsorptive.AddPoint(psatAt(t), t);
        po.m_ownPsat.AddPoint(psatAt(t), t);
    }
    // Pins down where the tables end, because 800 has to lie inside them and 1072 outside for the
    // loop to reach both paths.
    ASSERT_NEAR(psatAt(78.5), 865.7, 0.1);
    po.SetAnalysisPsatTable(&adsorptive);
    po.m_poOption = CGasCollPoAndT::kCalculateFromPsat;
    po.m_temperatureOption = 1;
    for (double reading : {800.0, 1072.0}) {
        SCOPED_TRACE(reading);
        po.m_psat.Clear();
        // Two equal readings at minutes 0 and 10 make Po constant, so the value at minute 5 and
        // the mean both have to equal the reading.
        po.m_psat.SetAt(0, reading, 0);
        po.m_psat.SetAt(1, reading, 10);
        const bool outside = reading > psatAt(78.5);
        EXPECT_EQ(po.PsatReadingsOutsideTables(), outside);
        const auto source = po.CreatePoSource();
        ASSERT_NE(source, nullptr);
        // For the reading of 1072, a Po held at the end of the tables would be 865.7 and fail
        // here.
        EXPECT_NEAR(source->GetPo(5 * 60000), reading, 0.01);
        EXPECT_NEAR(source->GetMeanPo(), reading, 0.01);
    }
    // Po entered has no readings to be outside of.
    po.m_poOption = CGasCollPoAndT::kEnter;
    EXPECT_FALSE(po.PsatReadingsOutsideTables());
}
