/*
 * Checks the table of pressure rows: how its rows expand into a list of target pressures, and how
 * it is stored at its current and older versions. SampleTable supplies a two-row table, and
 * TableBytes wraps that table's base data in the fields of a chosen version. Masks are not stored
 * but rebuilt from the codes through the report list of the table that reads, so that table needs
 * the same list in the same order. Start pressures stored as 0 are filled in on loading, and two
 * tests compare whole byte images to show that the filling does not reach the stored data.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/sample/pressure_table.h"

namespace {

struct Segment {
    double start, end, step;
};

struct ExpansionCase {
    const char* name;
    std::vector<Segment> rows;
    int decimals;
    std::vector<double> targets;
    // Number of leading targets that rise. Counting stops at the first one not above its
    // predecessor, so 0.5, 0.5, 0.7 gives 1 although 0.7 rises again.
    uint16_t adsorption;
};

TEST(TargetExpansion, TableOfTables) {
    // A positive step moves from the previous row's end towards this row's, up or down: 0.10 to
    // 0.30 by 0.1 gives 0.20 and 0.30, and 0.9 to 0.5 by 0.2 gives 0.7 and 0.5. With a step of
    // 0.0333 the third point, 0.0999, is so close to 0.1 that only 0.1 is given.
    const ExpansionCase cases[] = {
        {"empty table", {}, 2, {}, 0},
        {"steps up, then a desorption row",
         {{0, 0.10, 0.05}, {0, 0.30, 0.1}, {0, 0.20, 0}},
         2,
         {0.05, 0.10, 0.20, 0.30, 0.20},
         4},
        {"a start above 1e-9 is the first target", {{0.01, 0.03, 0.01}}, 2, {0.01, 0.02, 0.03}, 3},
        {"a start of 1e-9 is not", {{1e-9, 0.2, 0}}, 2, {0.2}, 1},
        {"a step that lands within the tolerance of the target is left out",
         {{0, 0.1, 0.0333}},
         2,
         {0.0333, 0.0666, 0.1},
         3},
        {"a repeated target counts as desorption",
         {{0, 0.5, 0}, {0, 0.5, 0}, {0, 0.7, 0}},
         2,
         {0.5, 0.5, 0.7},
         1},
        {"stepping down", {{0, 0.9, 0}, {0, 0.5, 0.2}}, 2, {0.9, 0.7, 0.5}, 1},
        {"a negative step is one target", {{0, 0.4, -0.1}}, 2, {0.4}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPressureTable table;
        for (const auto& s : c.rows) table.AppendSegment(s.start, s.end, s.step);
        std::vector<double> targets;
        // Starts at a value no case expects, so the 0 of the empty table has to be written by
        // ExpandTargets.
        uint16_t adsorption = 99;
        table.ExpandTargets(targets, adsorption, c.decimals);
        ASSERT_EQ(targets.size(), c.targets.size());
        for (size_t i = 0; i < targets.size(); ++i)
            EXPECT_NEAR(targets[i], c.targets[i], 1e-12) << i;
        EXPECT_EQ(adsorption, c.adsorption);
    }
}

CPressureTable SampleTable() {
    CPressureTable t(CReportListBase({103, 104, 105}));
    t.AppendSegment(0.01, 0.1, 0.02, 1.5, 10);
    t.AppendSegment(0.1, 0.3, 0);
    t.GetAt(1).SetFlag(2, true);  // t-plot
    t.SetAbsoluteOnly(true);
    return t;
}

TEST(PressureTable, RoundTripKeepsRowsFlagAndRebuildsMasks) {
    CPressureTable t = SampleTable();
    t.GetAt(0).SetFlag(1, true);  // Langmuir, by mask: the write stores it as a code
    COutStream out;
    t.Write(out);
    // The size has to include the two bytes of code 104, which row 0 has only through its mask.
    EXPECT_EQ(out.Size(), t.GetDataSize());
    CPressureTable back(CReportListBase({103, 104, 105}));
    CInStream in(out.Bytes());
    ASSERT_TRUE(back.Read(in));
    EXPECT_TRUE(in.AtEnd());
    EXPECT_TRUE(back.IsAbsoluteOnly());
    ASSERT_EQ(back.GetRowCount(), 2);
    EXPECT_EQ(back.GetAt(0).GetStep(), 0.02);
    EXPECT_EQ(back.GetAt(0).GetEquilibrationInterval(), 10);
    EXPECT_TRUE(back.GetAt(0).HasFlag(1));
    EXPECT_TRUE(back.GetAt(1).HasFlag(2));
}

// The table's data in version v: the base data as written today, then the old fields.
std::vector<uint8_t> TableBytes(uint8_t v, size_t extra, bool flag) {
    CPressureTable t = SampleTable();
    COutStream base;
    // The qualified call runs the base class function even if WriteData is virtual. The flag of
    // the derived table stays out, because it is placed by hand after the old fields.
    t.CPressureTableBase::WriteData(base);
    COutStream out;
    out.PutU8(v);
    out.PutBytes(base.Bytes().data(), base.Size());
    out.PutZeros(extra);
    if (flag) out.PutU16(1);
    return out.Take();
}

TEST(PressureTable, OlderVersionsSkipTheirOldFields) {
    struct Case {
        uint8_t version;
        size_t skipped;
        bool flag;
    };
    // The old fields do not simply grow with the version: 0, 20, 58, 36 and 0 bytes. A wrong skip
    // would misread the flag word or miss the end of the stream.
    const Case cases[] = {
        {1, 0, false}, {2, 20, false}, {5, 58, true}, {6, 36, true}, {7, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.version));
        std::vector<uint8_t> bytes = TableBytes(c.version, c.skipped, c.flag);
        CPressureTable t;
        CInStream in(bytes);
        ASSERT_TRUE(t.Read(in));
        EXPECT_TRUE(in.AtEnd());
        EXPECT_EQ(t.IsAbsoluteOnly(), c.flag);
        EXPECT_EQ(t.GetRowCount(), 2);
        EXPECT_EQ(t.ConvertOldPressureKind(), c.version <= 1);
    }
}

TEST(PressureTable, VersionThreeReadsOldRowsWithTheirFlagByte) {
    COutStream out;
    out.PutU8(3);
    // The base data is the row count, another 16-bit word, the default row and then the rows; here
    // one byte stands between the default row and the rows.
    out.PutU16(1);
    out.PutU16(0);
    CPressureData def;
    def.Write(out);
    out.PutU8(0);  // the byte before the rows
    CPressureData row(0.2, 0.4, 0, 0, 1);
    row.Write(out);
    // The row itself was never marked, so the preselection found after reading comes from this
    // byte behind it.
    out.PutU8(1);   // preselect
    out.PutU16(1);  // mode
    out.PutZeros(58);
    std::vector<uint8_t> bytes = out.Take();
    CPressureTable t;
    CInStream in(bytes);
    ASSERT_TRUE(t.Read(in));
    EXPECT_TRUE(in.AtEnd());
    EXPECT_TRUE(t.GetAt(0).IsPreselected());
    EXPECT_FALSE(t.IsAbsoluteOnly());
}

TEST(PressureTable, DefaultsAndStartPressuresAfterLoad) {
    CPressureTable t = SampleTable();
    for (int i = 0; i < 3; ++i) t.AppendSegment(0, 0.5 + i * 0.1, 0);
    // Resets the contents of the rows but keeps their number: five remain, and the last loses its
    // 0.7.
    t.SetDefaults();
    ASSERT_EQ(t.GetRowCount(), 5);
    EXPECT_EQ(t.GetAt(4).ValueAt(1), 1e-9);
    EXPECT_EQ(t.GetAt(4).ValueAt(3), 1e-5);
    EXPECT_EQ(t.GetAt(4).GetEquilibrationInterval(), 5);
    EXPECT_FALSE(t.IsAbsoluteOnly());

    CPressureTable z;
    z.AppendSegment(0, 0.1, 0);
    z.AppendSegment(0, 0.2, 0);
    z.AppendSegment(0, 0.3, 0);
    COutStream out;
    z.Write(out);
    CInStream in(out.Bytes());
    // Reads over the rows z already holds. The first has no row before it, so its 0 stays.
    ASSERT_TRUE(z.Read(in));
    EXPECT_EQ(z.GetAt(0).GetStartPressure(), 0.0);
    EXPECT_EQ(z.GetAt(1).GetStartPressure(), 0.1);
    EXPECT_EQ(z.GetAt(2).GetStartPressure(), 0.2);
}

TEST(PressureTable, ReadingAndWritingBackLeavesTheStoredStartPressures) {
    // Rows stored with a start of 0 take the previous row's pressure when read; written back
    // unchanged they must be the same bytes, while a start the user changed is kept.
    CPressureTable z;
    z.AppendSegment(0, 0.1, 0);
    z.AppendSegment(0, 0.2, 0);
    z.AppendSegment(0.15, 0.3, 0);
    COutStream first;
    z.Write(first);
    CPressureTable read;
    CInStream in(first.Bytes());
    ASSERT_TRUE(read.Read(in));
    COutStream second;
    read.Write(second);
    // In memory row 1 now starts at 0.1, yet 0 is written for it, so a filled-in start must remain
    // distinguishable from one that was set.
    EXPECT_EQ(second.Bytes(), first.Bytes());

    read.GetAt(1).SetStartPressure(0.05);
    COutStream edited;
    read.Write(edited);
    CPressureTable again;
    CInStream in2(edited.Bytes());
    ASSERT_TRUE(again.Read(in2));
    EXPECT_EQ(again.GetAt(1).GetStartPressure(), 0.05);
    EXPECT_EQ(again.GetAt(2).GetStartPressure(), 0.15);
}

TEST(PressureTable, ARowAfterOneWithoutARelativePressureKeepsItsStoredStart) {
    // A NaN relative pressure gives the next row nothing to start from: read, saved and read
    // again, the table keeps the bytes it was stored with.
    CPressureTable z;
    z.AppendSegment(0, 0.1, 0);
    z.AppendSegment(0, 0.2, 0);
    z.AppendSegment(0, 0.3, 0);
    z.GetAt(0).ValueAt(kColRelativePressure) = std::nan("");
    COutStream stored;
    z.Write(stored);
    CPressureTable read;
    CInStream in(stored.Bytes());
    ASSERT_TRUE(read.Read(in));
    EXPECT_EQ(read.GetAt(1).GetStartPressure(), 0.0);
    EXPECT_EQ(read.GetAt(2).GetStartPressure(), 0.2) << "a usable pressure still starts the next";
    COutStream saved;
    read.Write(saved);
    // Compared as bytes because a NaN does not equal itself.
    EXPECT_EQ(saved.Bytes(), stored.Bytes());
    CPressureTable again;
    CInStream in2(saved.Bytes());
    ASSERT_TRUE(again.Read(in2));
    COutStream savedAgain;
    again.Write(savedAgain);
    EXPECT_EQ(savedAgain.Bytes(), stored.Bytes());
}

TEST(PressureTable, DamagedRowCountIsRefusedWithoutAllocating) {
    std::vector<uint8_t> bytes = TableBytes(7, 0, true);
    // The row count follows the version byte, so these two bytes make it 65535.
    bytes[1] = 0xFF;
    bytes[2] = 0xFF;
    CPressureTable t = SampleTable();
    CInStream in(bytes);
    EXPECT_FALSE(t.Read(in));
    EXPECT_EQ(t.GetRowCount(), 2) << "defaults keep the row count";
}

TEST(PressureTable, OldFlagBytesAssignReports) {
    CPressureTable t(CReportListBase({103, 105, 106, 107, 100}));
    for (int i = 0; i < 3; ++i) t.AppendSegment(0, 0.1 * (i + 1), 0);
    std::vector<uint8_t> old(830, 0);
    // Rows 0 to 2 take bytes 827 to 829. Bit 0x01 adds nothing here because 104 is missing from
    // the list, which leaves row 0 with 105, entry 1.
    old[827] = 0x01 | 0x02;  // BET+Langmuir (list lacks Langmuir), t-plot
    old[828] = 0x04 | 0x10;  // BJH adsorption, summary
    old[829] = 0x08;
    EXPECT_EQ(t.AssignFromOldFlags(old), 3);
    EXPECT_EQ(t.GetAt(0).GetMask(), 0b10u);
    // 0x04 gives 106, entry 2, and 0x10 gives 100, entry 4. The mask bit follows the list
    // position, not the place of the old bit.
    EXPECT_EQ(t.GetAt(1).GetMask(), 0b10100u);
    EXPECT_EQ(t.GetAt(2).GetMask(), 0b1000u);
}

TEST(PressureTable, AssignBaseClearsTheFlagAssignTableKeepsIt) {
    CPressureTable src = SampleTable();
    CPressureTable a, b;
    // Takes over the rows alone, while AssignTable brings the absolute-only flag along.
    a.AssignBase(src);
    b.AssignTable(src);
    EXPECT_FALSE(a.IsAbsoluteOnly());
    EXPECT_TRUE(b.IsAbsoluteOnly());
    EXPECT_EQ(a.GetRowCount(), 2);
}

}  // namespace
