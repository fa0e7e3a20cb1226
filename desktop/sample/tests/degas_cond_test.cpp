// The degas table and the degas conditions: the stored forms of every version, the row
// operations, the display modes by option and the report tables, and the attributes of a
// degas-condition file of its own.
#include <gtest/gtest.h>

#include "desktop/records/file_attr.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/subset_file.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_parts.h"
#include "desktop/sample/tests/sample_test_support.h"

using namespace stest;
using rtest::S;

namespace {

// One rate goes into all three ramp rate fields, so a step built here reads the same whichever
// rate a degas type selects. Tests that care about the selection overwrite single rates
// afterwards.
CDegasTableEntry Step(double soak, double rate, uint16_t minutes) {
    CDegasTableEntry e;
    e.SoakTemp = soak;
    e.BXRampRate = e.HLRampRate = e.MantleRampRate = rate;
    e.StepSoakTime = minutes;
    return e;
}

// Reads the rows through GetEntry up to GetCount, so a comparison with the result checks the order
// and the number of steps at once.
std::vector<double> SoakTemps(const CDegasTable& t) {
    std::vector<double> out;
    for (uint16_t i = 0; i < t.GetCount(); ++i) out.push_back(t.GetEntry(i)->SoakTemp);
    return out;
}

// The fields after the table of a version 3 or later record, with chosen vacuum level and
// soak temperature.
CBytes& Settings(CBytes& b, double vacuumLevel, double soakTemperature) {
    // The first word is the degas type and the fifth double the vacuum level. In the second line
    // come the ramp rate, the soak temperature and the soak time of the single heating step, and
    // the closing word is Backfill. That makes 78 bytes. The buffer is returned so that a caller
    // can append what its version adds, such as the backfill type.
    b.U16(kDegasVacuumTable).F64(5).F64(200).F64(10).F64(8).F64(vacuumLevel).F64(60);
    b.F64(2.5).F64(soakTemperature).U16(45).F64(300).U16(0);
    return b;
}

// Builds a stored table of 5 + 35 * count bytes: a version byte, the count, the steps and the
// degas type. A step is a layout byte, four doubles and a word, 35 bytes in all. Soak temperatures
// run 100, 101 and so on, so a test can tell which step it got back.
CBytes DegasTableBytes(uint16_t count) {
    CBytes b;
    b.U8(2).U16(count);
    for (uint16_t i = 0; i < count; ++i) b.U8(4).F64(100 + i).F64(10).F64(5).F64(10).U16(30);
    b.U16(kDegasVacuumTable);
    return b;
}

}  // namespace

TEST(DegasTable, StoredSizeAndRowOperations) {
    CDegasTable t(kDegasVacuumTable);
    // A newly built table already holds one step. Without this call the three insertions would
    // give four rows and the sizes below would not match.
    t.Clear();
    // Inserting at the current count appends. The count is read anew for each call, so the
    // positions are 0, 1 and 2.
    for (double soak : {100.0, 200.0, 300.0}) ASSERT_TRUE(t.Insert(Step(soak, 5, 10), t.Count));
    // 5 bytes around the rows plus 3 * 35 for the rows gives 110, and GetDataSize has to predict
    // what the writer really produces.
    EXPECT_EQ(WriteRecord(t).size(), 110u);
    EXPECT_EQ(t.GetDataSize(), 110u);

    ASSERT_TRUE(t.Insert(Step(150, 5, 10), 1));
    EXPECT_EQ(SoakTemps(t), (std::vector<double>{100, 150, 200, 300}));
    // The source lies in the very rows that the insertion shifts, so the step must arrive with the
    // value it had at the call. This also fills the table to its limit of five.
    ASSERT_TRUE(t.Insert(t.Entries[0], 0)) << "a step may be inserted from a slot of the table";
    EXPECT_EQ(SoakTemps(t), (std::vector<double>{100, 100, 150, 200, 300}));
    // Position 2 is valid here, so the refusal comes from the full table, and the count has to
    // stay at five.
    EXPECT_FALSE(t.Insert(Step(400, 5, 10), 2)) << "a sixth step";
    EXPECT_EQ(t.Count, 5);

    ASSERT_TRUE(t.Remove(0));
    EXPECT_EQ(SoakTemps(t), (std::vector<double>{100, 150, 200, 300}));
    // Four steps are left at 0 to 3, so 4 is the first position past the end. Remove reports it
    // with false and GetEntry with null.
    EXPECT_FALSE(t.Remove(4));
    EXPECT_EQ(t.GetEntry(4), nullptr);
    // There is room for a fifth step now, so the position alone causes this refusal: with four
    // steps the append position is 4.
    EXPECT_FALSE(t.Insert(Step(400, 5, 10), 6)) << "beyond the last step";
}

TEST(DegasTable, ReportRowsFollowTheDegasType) {
    CDegasTable t(kDegasFlowing);
    t.Entries[0] = Step(120, 0, 30);
    // The two rates differ so that the third column reveals its source: BXRampRate for the flowing
    // type, HLRampRate for the vacuum table.
    t.Entries[0].BXRampRate = 15;
    t.Entries[0].HLRampRate = 2.5;
    CDegasTable::SReportTable r = t.DescribeAsTable(CStr(u"Steps"));
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].ToUtf8(), "1");
    EXPECT_EQ(r.rows[0][1].ToUtf8(), "120");
    EXPECT_EQ(r.rows[0][2].ToUtf8(), "15");
    EXPECT_EQ(r.rows[0][3].ToUtf8(), "30");
    t.DegasType = kDegasVacuumTable;
    EXPECT_EQ(t.DescribeAsTable(CStr()).rows[0][2].ToUtf8(), "2.5");
    t.DegasType = 9;
    EXPECT_TRUE(t.DescribeAsTable(CStr()).rows[0][2].IsEmpty()) << "no ramp rate for type 9";
}

TEST(DegasCond, CurrentFormRoundTripsByteExactAtItsSize) {
    CDegasCond d;
    d.Description = CStr(u"Zeolite 13X");
    // Position 1 appends behind the default step, so the record carries two steps.
    d.DegasTable->Insert(Step(350, 2, 240), 1);
    SetStoredValue(d.EvacTargetTemp, 90);
    SetStoredValue(d.VacuumLevel, 0.02);
    d.BackfillType = 1;
    const auto bytes = WriteRecord(d);
    EXPECT_EQ(bytes.size(), d.GetDataSize());
    // The 81 is the version byte plus 78 bytes of settings and 2 for the backfill type. The table
    // adds its 5 bytes of framing and 35 for each of the two steps.
    EXPECT_EQ(bytes.size(), 81u + d.Description.GetStreamSize() + 5 + 2 * 35);
    EXPECT_EQ(bytes[0], 7);
    CDegasCond back;
    size_t consumed = 0;
    ASSERT_NE(ReadRecord(back, bytes, &consumed), 0);
    EXPECT_EQ(consumed, bytes.size());
    // Comparing the rewritten bytes also covers the fields that have no check of their own.
    EXPECT_EQ(WriteRecord(back), bytes);
}

// A stored value outside its range is kept as it is: reading and writing never moves it.
TEST(DegasCond, OutOfRangeStoredValuesSurviveAReadAndWrite) {
    CBytes b;
    b.U8(7).Str(u"odd");
    b.Raw(DegasTableBytes(1).Get());
    b.U16(kDegasVacuumTable).F64(10.04).F64(5).F64(60).F64(0.3).F64(2000).F64(60);
    // The soak temperature of 500 stays as stored because the table has a step of its own. It is
    // limited to 450 when a step has to be made from it.
    b.F64(25).F64(500).U16(45).F64(0.5).U16(7).U16(3);
    CDegasCond d;
    ASSERT_NE(ReadRecord(d, b.Get()), 0);
    EXPECT_EQ(d.EvacRampRate.GetValue(), 10.04);
    EXPECT_EQ(d.Backfill, 7);
    EXPECT_EQ(WriteRecord(d), b.Get());
}

TEST(DegasCond, OlderVersionsRead) {
    {
        CDegasCond d;
        // Set before the read so that the check below proves the read put the default text back. A
        // version 1 record is nothing but its version byte.
        d.Description = CStr(u"changed");
        const auto v1 = CBytes().U8(1).Get();
        ASSERT_NE(ReadRecord(d, v1), 0);
        EXPECT_EQ(d.DegasType, kDegasFlowing);
        EXPECT_EQ(d.DegasTable->Count, 1);
        EXPECT_EQ(d.Description.Text(), CStr::CStrFromResource(8323).Text());
    }
    {
        CBytes b;
        // Version 2 holds the description in a fixed field of 51 bytes and the table, with no
        // settings after it.
        b.U8(2).Ascii("Alumina", 51).Raw(DegasTableBytes(2).Get());
        CDegasCond d;
        // These three values differ from the defaults, so the checks below show that fields absent
        // from the record are reset and do not keep their former content.
        d.DegasType = kDegasVacuumTable;
        d.Backfill = 0;
        SetStoredValue(d.EvacRate, 40);
        size_t consumed = 0;
        ASSERT_NE(ReadRecord(d, b.Get(), &consumed), 0);
        EXPECT_EQ(consumed, b.Size());
        EXPECT_EQ(d.Description.ToUtf8(), "Alumina");
        EXPECT_EQ(d.DegasTable->Count, 2);
        EXPECT_EQ(d.DegasTable->Entries[1].SoakTemp, 101);
        // The stored table carries the vacuum table type, yet the conditions end up with their own
        // default type.
        EXPECT_EQ(d.DegasType, kDegasFlowing);
        EXPECT_EQ(d.Backfill, 1);
        EXPECT_EQ(d.BackfillType, 0);
        EXPECT_EQ(d.EvacRate.GetValue(), 5.0);
    }
    struct Case {
        uint8_t version;
        double level, expectedLevel;
        uint16_t expectedBackfillType;
    };
    // Before version 6 the vacuum level was stored in thousandths; version 3 has no backfill
    // type; version 6 carries two more words that are skipped.
    const Case cases[] = {{3, 10, 0.01, 0}, {4, 10, 0.01, 1}, {5, 10, 0.01, 1}, {6, 0.02, 0.02, 1}};
    for (const Case& c : cases) {
        CBytes b;
        b.U8(c.version);
        // The description changes from a fixed 51 byte field to a string of variable length with
        // version 5.
        if (c.version < 5)
            b.Ascii("Carbon", 51);
        else
            b.Str(u"Carbon");
        b.Raw(DegasTableBytes(1).Get());
        Settings(b, c.level, 150);
        if (c.version >= 4) b.U16(1);
        if (c.version == 6) b.U16(0xAAAA).U16(0xBBBB);
        CDegasCond d;
        size_t consumed = 0;
        ASSERT_NE(ReadRecord(d, b.Get(), &consumed), 0) << int(c.version);
        EXPECT_EQ(consumed, b.Size()) << int(c.version);
        EXPECT_EQ(d.Description.ToUtf8(), "Carbon");
        // A level of 10 becomes 10 / 1000 = 0.01 for versions 3 to 5. The scaling need not give
        // the exact double, hence the tolerance.
        EXPECT_NEAR(d.VacuumLevel.GetValue(), c.expectedLevel, 1e-12) << int(c.version);
        EXPECT_EQ(d.BackfillType, c.expectedBackfillType) << int(c.version);
        EXPECT_EQ(d.DegasType, kDegasVacuumTable);
        EXPECT_EQ(d.SoakTime.GetValue(), 45);
    }
}

TEST(DegasCond, AnEmptyStoredTableTakesTheSingleHeatingStep) {
    CBytes b;
    b.U8(7).Str(u"single");
    b.Raw(DegasTableBytes(0).Get());
    // 120.9 shows that the temperature is cut to whole degrees, not rounded: the step gets 120.
    Settings(b, 0.01, 120.9).U16(0);
    CDegasCond d;
    ASSERT_NE(ReadRecord(d, b.Get()), 0);
    ASSERT_EQ(d.DegasTable->Count, 1);
    const CDegasTableEntry& e = d.DegasTable->Entries[0];
    EXPECT_EQ(e.SoakTemp, 120);
    EXPECT_EQ(e.BXRampRate, 2.5);
    EXPECT_EQ(e.HLRampRate, 2.5);
    EXPECT_EQ(e.MantleRampRate, 10) << "the mantle keeps its default";
    EXPECT_EQ(e.StepSoakTime, 45);
}

// A soak temperature outside 20-450 deg C that an older form carries as stored (a step of the
// table's first layout, or the conditions' own soak temperature of a table stored without a step)
// is settled once, where it is read: saved and read again, it stays what the first read made it.
TEST(DegasCond, AnOutOfRangeSoakTemperatureIsSettledOnceWhereItIsRead) {
    struct SCase {
        const char* what;
        bool firstLayoutStep;
        uint16_t stored;
        double settled;
    };
    for (const SCase& c :
         {SCase{"first layout, 500", true, 500, 450}, SCase{"first layout, 0", true, 0, 20},
          SCase{"no step, 500", false, 500, 450}, SCase{"no step, 0", false, 0, 20}}) {
        SCOPED_TRACE(c.what);
        CBytes b;
        b.U8(7).Str(u"range");
        if (c.firstLayoutStep) {
            // Layout byte 1 marks a step of three words in place of four doubles and a word, with
            // the soak temperature first.
            b.U8(2).U16(1).U8(1).U16(c.stored).U16(10).U16(30).U16(kDegasVacuumTable);
            Settings(b, 0.01, 120).U16(0);
        } else {
            b.Raw(DegasTableBytes(0).Get());
            Settings(b, 0.01, c.stored).U16(0);
        }
        CDegasCond d;
        ASSERT_NE(ReadRecord(d, b.Get()), 0);
        ASSERT_EQ(d.DegasTable->Count, 1);
        EXPECT_EQ(d.DegasTable->Entries[0].SoakTemp, c.settled);
        const std::vector<uint8_t> saved = WriteRecord(d);
        CDegasCond again;
        ASSERT_NE(ReadRecord(again, saved), 0);
        EXPECT_EQ(again.DegasTable->Entries[0].SoakTemp, c.settled);
        // Equal bytes mean that settling has come to rest: a value limited to 450 or 20 is within
        // range at the second read and is not moved again.
        EXPECT_EQ(WriteRecord(again), saved) << "the second save writes what the first did";
    }
}

TEST(DegasCond, DamagedRecordsFailAndReset) {
    CDegasCond good;
    good.Description = CStr(u"kept?");
    const auto bytes = WriteRecord(good);
    // Tries each proper prefix of the record, from the version byte alone to one byte short of the
    // end, so the data runs out inside every field in turn.
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        CDegasCond d;
        // The default is 1, so a 0 left after the failed read would mean that no reset took place.
        d.Backfill = 0;
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        EXPECT_EQ(ReadRecord(d, part), 0) << cut;
        EXPECT_EQ(d.Backfill, 1) << "reset to the defaults at cut " << cut;
    }
    // 0 and 8 are the neighbours of the accepted versions 1 to 7.
    for (uint8_t version : {0, 8}) {
        auto other = bytes;
        other[0] = version;
        CDegasCond d;
        EXPECT_EQ(ReadRecord(d, other), 0) << int(version);
    }
    auto tooMany = DegasTableBytes(1).Get();
    // Byte 0 is the table version and byte 1 the low half of the count.
    tooMany[1] = 6;  // six steps
    CDegasCond d;
    EXPECT_EQ(ReadRecord(d, CBytes().U8(7).Str(u"x").Raw(tooMany).Get()), 0);
}

TEST(DegasCond, DisplayModeDegasTypeAndBackfillTextFollowTheOptions) {
    // Without the table option the mode is 0 and the vacuum option just selects the degas type.
    // With it, vacuum prep gives mode 1, and otherwise the hide option decides between 2 and 3.
    // The backfill type changes the text in the table modes alone, while Backfill 0 gives 1481 in
    // each case.
    struct Case {
        bool table, vacuum, hide;
        int mode;
        uint16_t templateId, degasType;
        unsigned backfillOn, backfillType1;
    };
    const Case cases[] = {
        {false, false, false, 0, 5051, kDegasFlowing, 1480, 1480},
        {false, true, false, 0, 5051, kDegasVacuumSingle, 1480, 1480},
        {true, true, false, 1, 5052, kDegasVacuumTable, 8354, 8355},
        {true, false, false, 2, 5050, kDegasFlowing, 8354, 8355},
        {true, false, true, 3, 5053, kDegasFlowing, 8354, 8355},
    };
    for (const Case& c : cases) {
        CSubsetOptions o;
        o.SetFlag(kOptDegasTable, c.table);
        o.SetFlag(kOptVacuumPrep, c.vacuum);
        o.SetFlag(kOptHideEvacuation, c.hide);
        CDegasCond d(&o);
        EXPECT_EQ(d.GetDisplayMode(), c.mode);
        EXPECT_EQ(d.GetFormTemplateId(), c.templateId);
        EXPECT_EQ(d.DegasType, c.degasType) << c.mode;
        // The table keeps a copy of the degas type for choosing its ramp rate column, so the two
        // must agree.
        EXPECT_EQ(d.DegasTable->DegasType, c.degasType);
        EXPECT_EQ(d.GetBackfillTextId(), c.backfillOn);
        d.BackfillType = 1;
        EXPECT_EQ(d.GetBackfillTextId(), c.backfillType1);
        d.Backfill = 0;
        EXPECT_EQ(d.GetBackfillTextId(), 1481u);
    }
}

TEST(DegasCond, ReportTablesByMode) {
    struct Case {
        bool table, vacuum, hide;
        std::vector<unsigned> titles;
    };
    const Case cases[] = {
        {false, false, false, {0, 8349, 8350, 8351, 8473}},
        {true, true, false, {0, 8349, 8350, 8351, 8473}},
        {true, false, false, {0, 8337, 8350}},
        {true, false, true, {0, 8350}},
    };
    for (const Case& c : cases) {
        CSubsetOptions o;
        o.SetFlag(kOptDegasTable, c.table);
        o.SetFlag(kOptVacuumPrep, c.vacuum);
        o.SetFlag(kOptHideEvacuation, c.hide);
        CDegasCond d(&o);
        d.Description = CStr(u"Report me");
        const auto tables = d.DescribeAsTable(false);
        std::vector<unsigned> titles;
        for (const auto& t : tables) titles.push_back(t.titleId);
        // Compares the order as well as the selection, since the report shows the tables in
        // sequence. Modes 0 and 1 share their titles although 8350 is a single heating table in
        // one and a steps table in the other.
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(tables[0].rows[0][1].ToUtf8(), "Report me");
        for (const auto& t : tables) {
            // Only the heating and hold-pressure tables ignore the caller's show flag.
            const bool always = (t.titleId == 8350 && !t.tabular) || t.titleId == 8351;
            EXPECT_EQ(t.shown, always) << t.titleId;
            if (t.tabular) {
                EXPECT_EQ(t.columns.size(), 4u);
                EXPECT_EQ(t.rows.size(), d.DegasTable->Count);
            }
        }
    }
    // The steps table of a vacuum prep unit shows its ramp rate.
    CSubsetOptions o;
    o.SetFlag(kOptDegasTable, true);
    o.SetFlag(kOptVacuumPrep, true);
    CDegasCond d(&o);
    d.DegasTable->Entries[0].HLRampRate = 2.5;
    d.DegasTable->Entries[0].BXRampRate = 15;
    // Index 2 is the table titled 8350, and its third column is the ramp rate. The value 2.5 comes
    // from HLRampRate, not from the 15 in BXRampRate.
    EXPECT_EQ(d.DescribeAsTable(true)[2].rows[0][2].ToUtf8(), "2.5");
}

class DegasCondFiles : public ::testing::Test {
protected:
    // The part factories are shared state outside the fixture, so they are registered before each
    // test and cleared after it.
    void SetUp() override { RegisterSampleParts(), RegisterDegasCondPart(); }
    void TearDown() override { ClearSamplePartFactories(); }
    CFileSpec At(const std::string& name) { return CFileSpec(S(dir.File(name))); }
    // Declared before the manager, so the manager is destroyed first, while the directory object
    // still exists.
    rtest::CScratchDir dir;
    CFileManager manager{S("6573")};
};

TEST_F(DegasCondFiles, ADegasFileNamesItselfAndASampleKeepsItsOwnAttributes) {
    {
        CDegasCond d(&manager, At("prep.DEG"), kAccessExclusive);
        ASSERT_TRUE(d.IsOpen());
        d.Description = CStr(u"Overnight at 300 C");
        // Create with an empty file spec stores the record under the path the object was opened
        // with, as the next block finds when it reads that path. The enclosing scope ends the
        // exclusive access before then.
        ASSERT_NE(d.Create(CFileSpec()), 0);
    }
    {
        CDegasCond d(&manager, At("prep.DEG"), kAccessSharedRead);
        ASSERT_TRUE(d.IsOpen());
        EXPECT_EQ(d.Description.ToUtf8(), "Overnight at 300 C");
        CSubsetFile* file = d.GetRootFile();
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->GetAttribute(kAttrFormatVersion).ToUtf8(), "V01.00");
        EXPECT_EQ(file->GetAttribute(kAttrDocumentKind).ToUtf8(), "DgCond");
        EXPECT_EQ(file->GetAttribute(kAttrDescription).ToUtf8(), "Overnight at 300 C");
    }
    {
        CGasAdsSample s(&manager, At("s.SMP"), kAccessExclusive);
        ASSERT_TRUE(s.IsComplete());
        auto* part = dynamic_cast<CDegasCond*>(s.GetPart(kSubsetDegasConditions));
        ASSERT_NE(part, nullptr) << "the sample holds its degas conditions as a record";
        part->Description = CStr(u"in the sample");
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }
    CGasAdsSample s(&manager, At("s.SMP"), kAccessSharedRead);
    auto* part = dynamic_cast<CDegasCond*>(s.GetPart(kSubsetDegasConditions));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->Description.ToUtf8(), "in the sample");
    // The sample owns the root file here, so its conditions must not put their kind or description
    // into the attributes of that file, as they do in a file of their own.
    EXPECT_NE(s.GetRootFile()->GetAttribute(kAttrDocumentKind).ToUtf8(), "DgCond");
    EXPECT_NE(s.GetRootFile()->GetAttribute(kAttrDescription).ToUtf8(), "in the sample");
}
