/*
 * Checks that analysis conditions survive being stored and read back, that records of versions 1
 * to 11 still load, and that bad records are refused. Edit puts recognizable values into every
 * group, and the two layout builders write the outer record field by field, so the expected byte
 * order is spelled out here and not taken from the code under test. The Po and temperature bytes
 * are built once and shared by these records, then compared as a block. The last tests cover the
 * interval and dose lookups and the filling of the record sent to the analyzer.
 */
#include <gtest/gtest.h>

#include "desktop/conditions/analysis_cond.h"

namespace {

// A Po and temperature record as a file holds it: Po measured for each point, bath temperature
// entered, a saturation-pressure gas of its own.
std::vector<uint8_t> PoAndTBytes() {
    CGasAdsAnalysisCond c;
    c.PoAndT.poOption = 5;
    c.PoAndT.temperatureOption = 1;
    c.PoAndT.SetPoValue(755.5);
    c.PoAndT.psatGasName = CStr(u"Ar");
    COutStream out;
    c.PoAndT.Write(out);
    return out.Take();
}
// Built during static initialization, so it is ready before the first test runs.
const std::vector<uint8_t> kPoAndT = PoAndTBytes();

// Writes the group again for a byte comparison, which covers each field it stores without naming
// them.
std::vector<uint8_t> PoAndTOf(const CGasAdsAnalysisCond& c) {
    COutStream out;
    c.PoAndT.Write(out);
    return out.Take();
}

// Changes something in each group, so a group that is skipped or read from the wrong place shows
// up. The description is long on purpose: versions before 9 can keep only 41 characters of it.
void Edit(CGasAdsAnalysisCond& c) {
    c.Description = CStr(u"Micropore N2 with a description longer than forty-one characters");
    c.AnalysisMode = 1;
    c.Preparation.EvacuationTime = 2.5;
    c.Preparation.DegasTable.Count = 2;
    c.Preparation.DegasTable.Entries[1].SoakTemp = 350;
    c.FreeSpace.Type = 2;
    c.FreeSpace.EnteredAnalysis = 12.25;
    c.Equilibration.Count = 2;
    c.Equilibration.Entries[1] = {20, 0.5};
    c.Equilibration.AnalysisMethod = CGasAdsAnalysisEquil::kScan;
    c.Equilibration.ScanTime = 30;
    c.Backfill.BackfillGas = CStr(u"Ar");
    c.PressureTable.AppendSegment(0.01, 0.3, 0.05, 0, 9);
    c.PressureOptions.RelativeTolerance = 2.5;
    c.DoseOptions.Entries.resize(2);
    c.DoseOptions.Entries[1].DoseValue = 42;
    // Loading the group from the shared bytes, not setting its fields, lets later checks compare
    // its output directly with those bytes.
    CInStream po(kPoAndT);
    c.PoAndT.Read(po);
    c.AbsolutePressure = 1;
    c.ReportOnly = 1;
}

TEST(AnalysisCond, RoundTripAtTheCurrentVersion) {
    CGasAdsAnalysisCond c;
    Edit(c);
    COutStream out;
    c.Write(out);
    // The announced size has to agree with what Write really produces.
    EXPECT_EQ(out.Size(), c.GetDataSize());
    EXPECT_EQ(out.Bytes()[0], 11);
    CGasAdsAnalysisCond back;
    CInStream in(out.Bytes());
    ASSERT_TRUE(back.Read(in));
    // Ending exactly at the last byte shows that reader and writer agree on the length of each
    // part.
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(back.Description, c.Description);
    EXPECT_EQ(back.AnalysisMode, 1);
    EXPECT_EQ(back.Preparation.EvacuationTime, 2.5);
    EXPECT_EQ(back.Preparation.DegasTable.Count, 2);
    EXPECT_EQ(back.Preparation.DegasTable.Entries[1].SoakTemp, 350);
    EXPECT_EQ(back.FreeSpace.EnteredAnalysis, 12.25);
    EXPECT_EQ(back.Equilibration.Count, 2);
    EXPECT_EQ(back.Equilibration.Entries[1].interval, 20);
    EXPECT_EQ(back.Equilibration.AnalysisMethod, 1);
    EXPECT_EQ(back.Backfill.BackfillGas, CStr(u"Ar"));
    EXPECT_EQ(back.PressureTable.GetRowCount(), 1);
    EXPECT_EQ(back.PressureTable.GetMode(), 0);
    EXPECT_EQ(back.PressureOptions.RelativeTolerance, 2.5);
    ASSERT_EQ(back.DoseOptions.Entries.size(), 2u);
    EXPECT_EQ(back.DoseOptions.Entries[1].DoseValue, 42);
    EXPECT_EQ(PoAndTOf(back), kPoAndT) << "the Po and temperature bytes come back as they were";
    EXPECT_EQ(back.PoAndT.poOption, 5);
    EXPECT_EQ(back.PoAndT.psatGasName, CStr(u"Ar"));
    EXPECT_EQ(back.AbsolutePressure, 1);
    EXPECT_EQ(back.ReportOnly, 1);

    // Writing the loaded record again and comparing all bytes also covers fields that have no
    // check of their own above.
    COutStream again;
    back.Write(again);
    EXPECT_EQ(again.Bytes(), out.Bytes());
}

// The record in the new layout (versions 5 to 10) as older programs wrote it.
std::vector<uint8_t> NewLayoutBytes(const CGasAdsAnalysisCond& c, uint8_t v) {
    COutStream out;
    // The version decides only the outer layout: the form of the description and what follows the
    // Po and temperature bytes. The groups are written by their present code whatever v is.
    out.PutU8(v);
    if (v >= 9)
        c.Description.Write(out);
    else
        WriteFixedAnsiText(out, c.Description, 41);
    out.PutU16(c.AnalysisMode);
    c.Preparation.Write(out);
    c.FreeSpace.Write(out);
    c.Equilibration.Write(out);
    c.Backfill.Write(out);
    c.PressureTable.Write(out);
    c.PressureOptions.Write(out);
    c.DoseOptions.Write(out);
    out.PutBytes(kPoAndT.data(), kPoAndT.size());
    // Version 6 alone carries these 14 bytes. Their 123.0 and 45 differ from the 77.0 and 30
    // inside the groups, so the test can tell which source won.
    if (v == 6) {
        out.PutU16(1);       // scan
        out.PutF64(123.0);   // evacuation rate per minute
        out.PutU16(45);      // scan time
        out.PutU16(0xBEEF);  // read and ignored
    }
    if (v >= 8) out.PutU16(1);
    // With version 11 the record ends in two 16-bit switches, four bytes in all; the truncation
    // test counts on that.
    if (v >= 11) out.PutU16(1);
    return out.Take();
}

TEST(AnalysisCond, ReadsEveryNewLayoutVersion) {
    struct Case {
        uint8_t v;
        bool fullDescription;
        uint16_t method, scan;
        double ratePerMinute;
        uint16_t absolute, reportOnly;
    };
    CGasAdsAnalysisCond src;
    Edit(src);
    // 77.0 differs from both 300.0 and 123.0, so each row of the table below shows where its rate
    // came from.
    const double edited = src.Preparation.EvacuationRatePerMinute = 77.0;
    // The groups always say scan, 30 and 77.0. Version 5 must nevertheless end with 0, 10 and
    // 300.0, version 6 takes its trailing block, and from version 7 the groups' own values stand.
    // The absolute switch arrives with version 8 and the report-only switch with 11; earlier
    // records must leave them at 0.
    const Case cases[] = {
        {5, false, 0, 10, 300.0, 0, 0},  {6, false, 1, 45, 123.0, 0, 0},
        {7, false, 1, 30, edited, 0, 0}, {8, false, 1, 30, edited, 1, 0},
        {9, true, 1, 30, edited, 1, 0},  {10, true, 1, 30, edited, 1, 0},
        {11, true, 1, 30, edited, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.v));
        std::vector<uint8_t> bytes = NewLayoutBytes(src, c.v);
        CGasAdsAnalysisCond r;
        CInStream in(bytes);
        ASSERT_TRUE(r.Read(in));
        EXPECT_TRUE(in.AtEnd());
        EXPECT_EQ(r.Description.Text().size(),
                  c.fullDescription ? src.Description.Text().size() : 41u);
        EXPECT_EQ(r.Equilibration.AnalysisMethod, c.method);
        EXPECT_EQ(r.Equilibration.ScanTime, c.scan);
        EXPECT_EQ(r.Preparation.EvacuationRatePerMinute, c.ratePerMinute);
        EXPECT_EQ(r.AbsolutePressure, c.absolute);
        EXPECT_EQ(r.ReportOnly, c.reportOnly);
        EXPECT_EQ(PoAndTOf(r), kPoAndT);
        EXPECT_EQ(r.FreeSpace.EnteredAnalysis, 12.25);
        EXPECT_EQ(r.PressureTable.GetMode(), 0);
    }
}

// The old layout (versions 1 to 4).
std::vector<uint8_t> OldLayoutBytes(uint8_t v, uint16_t gas) {
    CGasAdsAnalysisCond src;
    Edit(src);
    COutStream out;
    out.PutU8(v);
    // The description field is 60 wide in version 1 and 41 afterwards. Reading it with the wrong
    // width would shift every field that follows.
    WriteFixedAnsiText(out, CStr(u"Old\0ignored after the zero"), v == 1 ? 60 : 41);
    out.PutU16(17);    // equilibration interval
    out.PutU16(1);     // maximum-volume-increment switch
    out.PutF64(33.0);  // maximum volume increment
    out.PutF64(4.0);   // relative tolerance
    out.PutF64(6.0);   // absolute tolerance
    out.PutU16(900);   // high-pressure delay
    out.PutU16(1);     // fast evacuation
    out.PutF64(7.5);   // evacuation pressure
    out.PutU16(1);     // timed step
    out.PutU16(240);   // timed step duration
    out.PutF64(1.5);   // evacuation time
    // No check looks at this byte, but the reader has to step over it; otherwise the gas number
    // would be read one byte off.
    if (v >= 3) out.PutU8(0xAA);
    out.PutU16(gas);
    // Versions 1 and 2 have neither of these words, and the backfill switch must then come out as
    // 1. From version 3 the zeros here must give 0.
    if (v >= 3) {
        out.PutU16(0);
        out.PutU16(0);
    }
    CPressureTable table;
    table.AppendSegment(0, 0.2, 0);
    table.Write(out);
    src.FreeSpace.Write(out);
    // This record still holds Edit's relative tolerance of 2.5 while the inline field above says
    // 4.0. The reader has to apply the inline values after the record, or 2.5 would win.
    src.PressureOptions.Write(out);
    out.PutBytes(kPoAndT.data(), kPoAndT.size());
    return out.Take();
}

TEST(AnalysisCond, ReadsTheOldLayouts) {
    for (uint8_t v = 1; v <= 4; ++v) {
        for (uint16_t gas : {0, 1}) {
            SCOPED_TRACE("version " + std::to_string(v) + " gas " + std::to_string(gas));
            std::vector<uint8_t> bytes = OldLayoutBytes(v, gas);
            CGasAdsAnalysisCond r;
            // The old layout has no analysis mode. Starting from 1 proves that reading resets it
            // to 0 and does not leave the previous value.
            r.AnalysisMode = 1;
            CInStream in(bytes);
            ASSERT_TRUE(r.Read(in));
            EXPECT_TRUE(in.AtEnd());
            EXPECT_EQ(r.Description, CStr(u"Old"));
            EXPECT_EQ(r.AnalysisMode, 0);
            // The single old interval becomes a table with one entry, so 17 must land in the first
            // place with a count of 1.
            EXPECT_EQ(r.Equilibration.Count, 1);
            EXPECT_EQ(r.Equilibration.Entries[0].interval, 17);
            EXPECT_EQ(r.Equilibration.HighPressureDelay, 900);
            EXPECT_EQ(r.PressureOptions.MaxVolumeIncrement, 33.0)
                << "inline values override the record";
            EXPECT_EQ(r.PressureOptions.RelativeTolerance, 4.0);
            EXPECT_EQ(r.Preparation.EvacuationPressure, 7.5);
            EXPECT_EQ(r.Preparation.EvacuationRate, 5.0) << "not part of the old layout";
            EXPECT_EQ(r.Preparation.EvacuationTime, 1.5);
            EXPECT_EQ(r.Preparation.TimedStepDuration, 240);
            // The old layout stores the gas as a number, and the reader turns it into a name: 0
            // gives He and 1 gives N2.
            EXPECT_EQ(r.Backfill.BackfillGas, CStr(gas == 0 ? u"He" : u"N2"));
            EXPECT_EQ(r.Backfill.BackfillSwitch, v >= 3 ? 0 : 1);
            EXPECT_EQ(r.PressureTable.GetRowCount(), 1);
            EXPECT_EQ(r.PressureTable.GetMode(), 0);
            EXPECT_EQ(PoAndTOf(r), kPoAndT);
            EXPECT_EQ(r.Preparation.EvacuationRatePerMinute, 300.0);
        }
    }
}

TEST(AnalysisCond, ANewerVersionIsRejectedAndDefaultsHeld) {
    CGasAdsAnalysisCond src;
    Edit(src);
    std::vector<uint8_t> bytes = NewLayoutBytes(src, 11);
    // One above the current version. The remaining bytes stay valid, so only the version can cause
    // the refusal.
    bytes[0] = 12;
    CGasAdsAnalysisCond r;
    // The target is filled beforehand, so the defaults checked below can come only from a reset
    // during the failed read. The Po option, for example, has to go from 5 back to 0.
    Edit(r);
    CInStream in(bytes);
    EXPECT_FALSE(r.Read(in));
    EXPECT_EQ(r.AnalysisMode, 0);
    EXPECT_EQ(r.Description, CGasAdsAnalysisCond::DefaultDescription());
    EXPECT_EQ(r.PoAndT.poOption, 0);
}

TEST(AnalysisCond, AFailedGroupFailsTheWholeRecord) {
    // The free-space record claims a version it does not know. Reading on from there would take
    // its 62 bytes for the equilibration and everything after: the record must not be accepted.
    CGasAdsAnalysisCond src;
    Edit(src);
    std::vector<uint8_t> bytes = NewLayoutBytes(src, 11);
    // Writes again everything that precedes the free-space record, so that the size of this stream
    // is the record's offset. The check below confirms that its version byte really lies there
    // before it is overwritten.
    COutStream head;
    head.PutU8(11);
    src.Description.Write(head);
    head.PutU16(src.AnalysisMode);
    src.Preparation.Write(head);
    ASSERT_EQ(bytes[head.Size()], 5) << "free-space version byte";
    bytes[head.Size()] = 9;
    CGasAdsAnalysisCond r;
    CInStream in(bytes);
    EXPECT_FALSE(r.Read(in));
    EXPECT_EQ(r.Equilibration.AnalysisMethod, 0);
    EXPECT_EQ(r.AbsolutePressure, 0);
    // Neither the source's 12.25 nor a half-read number may remain; the group is back at its
    // default.
    EXPECT_EQ(r.FreeSpace.EnteredAnalysis, 45.0);
}

TEST(AnalysisCond, TruncationInsideTheGroupsFails) {
    CGasAdsAnalysisCond src;
    Edit(src);
    std::vector<uint8_t> bytes = NewLayoutBytes(src, 11);
    // Takes off the Po and temperature bytes and the two closing switches of two bytes each,
    // leaving the end of the dosing options. The loop tries every shorter length from zero, and
    // each must fail because some group is then incomplete.
    const size_t groupsEnd = bytes.size() - kPoAndT.size() - 4;
    for (size_t n = 0; n < groupsEnd; ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        CGasAdsAnalysisCond r;
        CInStream in(cut);
        ASSERT_FALSE(r.Read(in)) << n;
    }
}

TEST(AnalysisCond, EquilibrationRangeAndLowPressureDose) {
    CGasAdsAnalysisCond c;
    uint16_t lo = 0, hi = 0;
    c.Equilibration.SetSingleInterval(8);
    c.GetEquilibrationIntervalRange(lo, hi, true);
    // The table is still empty, so even with the flag set the range falls back on the single
    // interval of 8.
    EXPECT_EQ(lo, 8);
    EXPECT_EQ(hi, 8);
    c.PressureTable.AppendSegment(0, 0.1, 0, 0.5, 12);
    c.PressureTable.AppendSegment(0, 0.2, 0, 0.5, 3);
    c.GetEquilibrationIntervalRange(lo, hi, true);
    // Once there are rows, the range spans their own intervals, 12 and 3, and the 8 no longer
    // counts. Passing false below ignores the rows and brings the 8 back.
    EXPECT_EQ(lo, 3);
    EXPECT_EQ(hi, 12);
    c.GetEquilibrationIntervalRange(lo, hi, false);
    EXPECT_EQ(lo, 8);
    // 0.5 is the dose given with both rows; passing false leaves the rows out and gives 0.
    EXPECT_EQ(c.GetLowPressureDose(true), 0.5);
    EXPECT_EQ(c.GetLowPressureDose(false), 0.0);
    c.PressureOptions.SecondLowDoseSwitch = 1;
    // With the second low dose switched on, its amount replaces the rows' 0.5. The test does not
    // set 0.01, so this is the value that the options start with.
    EXPECT_EQ(c.GetLowPressureDose(true), 0.01);
}

}  // namespace

namespace {

TEST(StartAnalysis, ConditionsFillTheirFieldsInTheControllerUnits) {
    CGasAdsAnalysisCond c;
    c.Preparation.EvacuationTime = 0.5;  // hours
    c.Equilibration.SetSingleInterval(12);
    c.Equilibration.ScanTime = 25;
    c.Equilibration.AnalysisMethod = 3;  // the scan button's position, as older files hold it
    c.PressureTable.AppendSegment(0, 0.2, 0.1);
    // Starting from zeros means that each nonzero number found below was put there by the fill.
    std::vector<uint8_t> rec(NStartAnalysis::kRecordSize, 0);
    ASSERT_TRUE(NStartAnalysis::FillFromConditions(c, rec));
    qvx::CByteReader in(rec);
    in.Seek(76);
    // The conditions hold hours and the record minutes: 0.5 times 60 is 30.
    EXPECT_EQ(in.GetF32(), 30.0f) << "minutes on the wire";
    in.Seek(100);
    // The stored method is 3, but it must not go out as it is; the record knows only 1 for scan
    // and 0 for no scan.
    EXPECT_EQ(in.GetU32(), 1u) << "scan goes to the analyzer as 1";
    // Each read moves on by its own size, so the four 16-bit fields lie at 104, 106, 108 and 110,
    // straight after the 32-bit scan field.
    EXPECT_EQ(in.GetU16(), 12);
    EXPECT_EQ(in.GetU16(), 25);
    EXPECT_EQ(in.GetU16(), 2);
    EXPECT_EQ(in.GetU16(), 2);

    c.Equilibration.SetScan(false);
    // Fills the same buffer again. The reader made earlier sees the new bytes only because it
    // looks into rec and the fill leaves the vector's storage in place.
    ASSERT_TRUE(NStartAnalysis::FillFromConditions(c, rec));
    in.Seek(100);
    EXPECT_EQ(in.GetU32(), 0u);
    c.Equilibration.SetScan(true);
    // Switching scan off and on again replaces the older 3 with 1, so the old number is accepted
    // but not produced.
    EXPECT_EQ(c.Equilibration.AnalysisMethod, 1) << "the scan choice stores 1";
}

}  // namespace
