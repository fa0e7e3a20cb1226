/*
 * Checks how the groups of analysis conditions are read from old and current streams, and how
 * their tables may be edited. The stream tests build a version byte and its fields by hand, read
 * them into a group and look at what was converted, replaced by a default, kept or refused.
 * Several of them read into the same object again and again, so a value left from one read can
 * matter to the next check. The table tests cover the order of pressures, the values given to new
 * rows and the limits of a degas cell.
 */
#include <gtest/gtest.h>

#include <functional>

#include "desktop/conditions/condition_groups.h"

namespace {

// Builds a stream in the layout that all groups here share: one version byte, then whatever `body`
// writes for that version.
std::vector<uint8_t> Bytes(uint8_t version, const std::function<void(COutStream&)>& body) {
    COutStream out;
    out.PutU8(version);
    body(out);
    return out.Take();
}

// Succeeds only if the group accepts the stream and uses it up. A reader that skips a field of
// some version would leave bytes behind and fail here, even with the other values right.
template <typename R>
bool ReadAll(R& r, const std::vector<uint8_t>& bytes) {
    CInStream in(bytes);
    return r.Read(in) && in.AtEnd();
}

// The announced size, the written size and the expected one must agree. The copy is then compared
// by writing it again, so a member lost in reading shows up as different bytes as long as it does
// not hold its default.
template <typename R>
void ExpectRoundTrip(R& r, uint32_t size) {
    COutStream out;
    r.Write(out);
    EXPECT_EQ(out.Size(), size);
    EXPECT_EQ(r.GetDataSize(), size);
    R back;
    ASSERT_TRUE(ReadAll(back, out.Bytes()));
    COutStream again;
    back.Write(again);
    EXPECT_EQ(again.Bytes(), out.Bytes());
}

TEST(ConditionGroups, CurrentFormsRoundTripAtTheirSizes) {
    CGasAdsAnalysisPrep prep;
    // Each degas step takes 35 bytes, so three of them give 89 + 5 + 105 = 199. Dose points take
    // 27 each, 29 + 81 = 110 for three.
    prep.DegasTable.Count = 3;
    ExpectRoundTrip(prep, 89 + 5 + 3 * 35);
    CGasAdsFreespace fs;
    ExpectRoundTrip(fs, 63);
    CGasAdsAnalysisEquil eq;
    ExpectRoundTrip(eq, 109);
    CGasAdsAnalysisBackf bf;
    ExpectRoundTrip(bf, 5 + bf.BackfillGas.GetStreamSize());
    CGasAdsPressureOpt po;
    ExpectRoundTrip(po, 79);
    CGasAdsDoseOpt dose;
    dose.Entries.resize(3);
    ExpectRoundTrip(dose, 29 + 27 * 3);
}

// The gas was a number in version 1 (0 for He, 1 for N2), a fixed text of 16 bytes in version 2
// and a string of its own length in version 3. The two words in front of it are the same in all
// three.
TEST(ConditionGroups, BackfillVersions) {
    struct Case {
        uint8_t v;
        std::function<void(COutStream&)> gas;
        const char16_t* expected;
    };
    const Case cases[] = {
        {1, [](COutStream& o) { o.PutU16(0); }, u"He"},
        {1, [](COutStream& o) { o.PutU16(1); }, u"N2"},
        {2, [](COutStream& o) { WriteFixedAnsiText(o, CStr(u"Ar"), 16); }, u"Ar"},
        {3, [](COutStream& o) { CStr(u"Kr").Write(o); }, u"Kr"},
    };
    for (const auto& c : cases) {
        CGasAdsAnalysisBackf r;
        ASSERT_TRUE(ReadAll(r, Bytes(c.v, [&](COutStream& o) {
                                o.PutU16(0);
                                o.PutU16(1);
                                c.gas(o);
                            })));
        EXPECT_EQ(r.BackfillGas, CStr(c.expected));
        // The first word is 0 and the second 1, so a reader that took them in the wrong order
        // would fail here.
        EXPECT_EQ(r.BackfillSwitch, 0);
    }
}

TEST(ConditionGroups, FreeSpaceOldVersionsShiftTheTypeAndCheckVersionOneValues) {
    // Writes the layout of versions 1 to 3, which differ only in one more word at the end of
    // version 3.
    auto old = [](uint8_t v, uint16_t type, double evac) {
        return Bytes(v, [&](COutStream& o) {
            o.PutU16(type);
            o.PutU16(1);
            o.PutF64(evac);
            o.PutF64(20.0);
            o.PutF64(50.0);
            o.PutU16(1);
            o.PutU16(300);
            if (v == 3) o.PutU16(0);
        });
    };
    CGasAdsFreespace r;
    ASSERT_TRUE(ReadAll(r, old(3, 1, 2.0)));
    EXPECT_EQ(r.Type, 2) << "type 1 was inserted in version 4";
    EXPECT_EQ(r.OutgasDuration, 300);
    EXPECT_EQ(r.EvacuationTime, 2.0);
    // Type 0 lies before the inserted type, so it is not shifted: 0 stays 0, while the 1 above
    // became 2.
    ASSERT_TRUE(ReadAll(r, old(2, 0, 2000.0)));
    EXPECT_EQ(r.Type, 0);
    EXPECT_EQ(r.EvacuationTime, 2000.0) << "only version 1 is checked";
    // The same 2000 that version 2 kept is out of range for version 1 and is replaced by 0.1.
    ASSERT_TRUE(ReadAll(r, old(1, 0, 2000.0)));
    EXPECT_EQ(r.EvacuationTime, 0.1);
    // Version 4 has the current fields and one more word, which the reader must consume for
    // ReadAll to succeed. Its type 1 already has the new meaning and is not shifted.
    ASSERT_TRUE(ReadAll(r, Bytes(4, [](COutStream& o) {
                            CGasAdsFreespace f;
                            f.Type = 1;
                            f.WriteData(o);
                            o.PutU16(0xFFFF);
                        })));
    EXPECT_EQ(r.Type, 1);
    const std::vector<uint8_t> newer = Bytes(6, [](COutStream&) {});
    CInStream bad(newer);
    EXPECT_FALSE(r.Read(bad));
}

TEST(ConditionGroups, EquilibrationVersions) {
    CGasAdsAnalysisEquil r;
    // Version 1 carries neither this nor the scan time, so both are set beforehand to show that
    // reading leaves them alone. Version 2 does carry them and overwrites both.
    r.AnalysisMethod = 1;
    r.ScanTime = 40;
    ASSERT_TRUE(ReadAll(r, Bytes(1, [](COutStream& o) {
                            o.PutU16(12);
                            o.PutU16(700);
                        })));
    // The old forms had a single interval. It becomes a table of one entry, interval 12 at
    // pressure 1.0.
    EXPECT_EQ(r.Count, 1);
    EXPECT_EQ(r.Entries[0].interval, 12);
    EXPECT_EQ(r.Entries[0].pressure, 1.0);
    EXPECT_EQ(r.AnalysisMethod, 1) << "version 1 keeps the method and scan time";
    EXPECT_EQ(r.ScanTime, 40);
    ASSERT_TRUE(ReadAll(r, Bytes(2, [](COutStream& o) {
                            o.PutU16(12);
                            o.PutU16(700);
                            o.PutU16(0);
                            o.PutU16(15);
                        })));
    EXPECT_EQ(r.AnalysisMethod, 0);
    EXPECT_EQ(r.ScanTime, 15);
    // A count beyond the ten entries is damage.
    CGasAdsAnalysisEquil src;
    COutStream out;
    src.Write(out);
    std::vector<uint8_t> bytes = out.Take();
    // Byte 0 is the version, so the count starts at byte 1.
    bytes[1] = 11;
    EXPECT_FALSE(ReadAll(r, bytes));
    EXPECT_EQ(r.Count, 1);
}

TEST(ConditionGroups, PressureOptionVersions) {
    // Each version has the fields of the one before it and some of its own; the conditions below
    // add them in the order of the stream.
    auto fields = [](uint8_t v) {
        return Bytes(v, [v](COutStream& o) {
            o.PutU16(1);
            o.PutF64(0.5);
            o.PutF64(1.0);
            o.PutF64(2.0);
            if (v >= 2) {
                o.PutU16(1);
                o.PutF64(0.0);  // a zero dose reads as 0.01
            }
            if (v >= 3) {
                o.PutU16(1);
                o.PutF64(30.0);
                o.PutF64(4.0);
                o.PutF64(3.0);
            }
            // These two lines must stay in this order: version 5 puts its field in front of the
            // delay that version 4 added. Swapped, version 5 would read 900 as the decants and 8
            // as the delay.
            if (v >= 5) o.PutF64(8.0);
            if (v >= 4) o.PutF64(900.0);
        });
    };
    for (uint8_t v = 1; v <= 5; ++v) {
        SCOPED_TRACE(int(v));
        CGasAdsPressureOpt r;
        ASSERT_TRUE(ReadAll(r, fields(v)));
        EXPECT_EQ(r.FirstLowDose, 0.5);
        EXPECT_EQ(r.SecondLowDoseSwitch, v >= 2 ? 1 : 0);
        // Holds for each version in two ways: version 1 has no second dose and gets the default,
        // and later ones store the zero that reads as 0.01.
        EXPECT_EQ(r.SecondLowDose, 0.01);
        EXPECT_EQ(r.MaxVolumeIncrement, v >= 3 ? 30.0 : 25.0);
        EXPECT_EQ(r.MaxDecants, v >= 5 ? 8.0 : 6.0);
        EXPECT_EQ(r.HighPressureDelay, v >= 4 ? 900.0 : 600.0);
    }
}

TEST(ConditionGroups, DosingVersionsAndCount) {
    CGasAdsDoseOpt r;
    ASSERT_TRUE(ReadAll(r, Bytes(1, [](COutStream& o) {
                            o.PutU16(1);
                            CGasAdsDoseOptEntry e;
                            e.DoseValue = 20;
                            e.Write(o);
                        })));
    ASSERT_EQ(r.Entries.size(), 1u);
    EXPECT_EQ(r.Entries[0].DoseValue, 20);
    EXPECT_EQ(r.RangeHigh, 999.0);
    // A count of 11 is refused, and the point left from the read above is cleared as well.
    EXPECT_FALSE(ReadAll(r, Bytes(2, [](COutStream& o) { o.PutU16(11); })));
    EXPECT_TRUE(r.Entries.empty());
}

TEST(ConditionGroups, DegasStepVersionsAndTableCount) {
    struct Case {
        uint8_t v;
        std::function<void(COutStream&)> body;
        double soak, bx, mantle;
        uint16_t minutes;
    };
    // Temperatures are brought into the range 20 to 450: 500 becomes 450 and 10 becomes 20. These
    // versions have no mantle rate of their own, so it copies the first ramp; in version 3 that is
    // 7, not the 3 that follows it.
    const Case cases[] = {
        {1,
         [](COutStream& o) {
             o.PutU16(120);
             o.PutU16(10);
             o.PutU16(30);
         },
         120, 10, 10, 30},
        {2,
         [](COutStream& o) {
             o.PutF64(500);
             o.PutU16(15);
             o.PutU16(30);
         },
         450, 15, 15, 30},
        {3,
         [](COutStream& o) {
             o.PutF64(10);
             o.PutF64(7);
             o.PutF64(3);
             o.PutU16(5);
         },
         20, 7, 7, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.v));
        CDegasTableEntry e;
        ASSERT_TRUE(ReadAll(e, Bytes(c.v, c.body)));
        EXPECT_EQ(e.SoakTemp, c.soak);
        EXPECT_EQ(e.BXRampRate, c.bx);
        EXPECT_EQ(e.MantleRampRate, c.mantle);
        EXPECT_EQ(e.StepSoakTime, c.minutes);
    }
    CDegasTable t;
    // Six steps are too many. The refused table is left with one step, not with the count from the
    // stream.
    EXPECT_FALSE(ReadAll(t, Bytes(2, [](COutStream& o) { o.PutU16(6); })));
    EXPECT_EQ(t.Count, 1);
}

TEST(ConditionGroups, PreparationOldVersionsKeepOrDefaultTheirNewerMembers) {
    CGasAdsAnalysisPrep r;
    // Both members are newer than version 3 but are treated differently: the rate per minute keeps
    // its 55, while the heating switch goes back to 0.
    r.EvacuationRatePerMinute = 55;
    r.PrepHeating = 1;
    ASSERT_TRUE(ReadAll(r, Bytes(3, [](COutStream& o) {
                            o.PutU16(1);
                            o.PutF64(6);
                            o.PutF64(7);
                            o.PutF64(8);
                            o.PutU16(1);
                            o.PutU16(9);
                            o.PutU16(1);
                            o.PutF64(20);
                        })));
    EXPECT_EQ(r.EvacuationTime, 8);
    EXPECT_EQ(r.PrepOptionFlag, 1);
    EXPECT_EQ(r.VacuumSetpoint, 20);
    EXPECT_EQ(r.EvacuationRatePerMinute, 55) << "versions before 4 keep it";
    EXPECT_EQ(r.PrepHeating, 0);
    EXPECT_EQ(r.VacuumLevel, 0.05);
}

}  // namespace

namespace {

// Gives each row an interval of 5. Pass at most ten pressures, which is all the table holds.
CGasAdsAnalysisEquil Table(std::vector<double> pressures) {
    CGasAdsAnalysisEquil e;
    e.Count = static_cast<uint16_t>(pressures.size());
    for (size_t i = 0; i < pressures.size(); ++i) e.Entries[i] = {5, pressures[i]};
    return e;
}

// A pressure is judged as if it already stood in its row. The pressures may rise, then fall, but
// not rise again, and neighbours may not be equal.
TEST(EquilibrationTable, PressuresRiseThenFall) {
    struct Case {
        std::vector<double> table;
        uint16_t row;
        double p;
        bool accepted;
    };
    // With 0.3 in row 2 the first table reads 0.2, 0.5, 0.3, which turns once and is accepted.
    // With 0.3 in row 1, {0.9, 0.2, 0.5} reads 0.9, 0.3, 0.5, which falls and then rises.
    const Case cases[] = {
        {{0.2, 0.5, 0.9}, 1, 0.6, true},
        {{0.2, 0.5, 0.9}, 2, 0.3, true},        // rises, then falls once
        {{0.2, 0.5, 0.9}, 1, 0.2, false},       // repeats a neighbour
        {{0.2, 0.9, 0.5}, 2, 0.95, true},       // still rising
        {{0.2, 0.9, 0.5, 0.3}, 3, 0.6, false},  // rises again after the fall
        {{0.2, 0.9, 0.5}, 0, 0.95, true},       // falling from the start is allowed
        {{0.9, 0.2, 0.5}, 1, 0.3, false},       // falls, then rises
        {{0.5}, 0, 0.1, true},
    };
    for (const auto& c : cases) {
        CGasAdsAnalysisEquil e = Table(c.table);
        EXPECT_EQ(e.AcceptsPressureAt(c.row, c.p), c.accepted) << "row " << c.row << " p " << c.p;
    }
}

TEST(EquilibrationTable, AppendInsertDelete) {
    struct Case {
        std::vector<double> table;
        double appended;
    };
    // A rising table continues halfway to 1.0, so 0.5 gives 0.75. A falling one, or a single row
    // at 1.0, halves the last pressure: 0.5 gives 0.25 and 1.0 gives 0.5.
    for (const Case& c : {Case{{1.0}, 0.5}, Case{{0.2, 0.5}, 0.75}, Case{{0.2, 0.9, 0.5}, 0.25}}) {
        CGasAdsAnalysisEquil e = Table(c.table);
        ASSERT_TRUE(e.AppendEntry());
        EXPECT_EQ(e.Entries[e.Count - 1].pressure, c.appended);
        EXPECT_EQ(e.Entries[e.Count - 1].interval, 5);
    }
    CGasAdsAnalysisEquil e = Table({0.4, 0.8});
    // A row inserted at the front takes half of the first pressure, 0.2 before 0.4. Between two
    // rows it takes their middle, 0.6 between 0.4 and 0.8, and the later rows move down.
    ASSERT_TRUE(e.InsertEntry(0));
    EXPECT_EQ(e.Entries[0].pressure, 0.2);
    e = Table({0.4, 0.8});
    ASSERT_TRUE(e.InsertEntry(1));
    EXPECT_DOUBLE_EQ(e.Entries[1].pressure, 0.6);
    EXPECT_EQ(e.Entries[2].pressure, 0.8);

    // Ten rows fill the table, so neither append nor insert has room for another.
    e = Table({0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.95});
    EXPECT_FALSE(e.AppendEntry());
    EXPECT_FALSE(e.InsertEntry(3));
    e = Table({0.5});
    // The last row cannot be deleted, so the table is never left empty.
    EXPECT_FALSE(e.DeleteEntry(0));
}

}  // namespace

namespace {

// Column 0 is the temperature, column 1 the ramp rate and column 2 the soak time. Which member and
// limits stand behind column 1 depends on the degas type: a rate of 15 is accepted for flowing gas
// and the mantle but refused for the vacuum unit.
TEST(DegasTableGrid, EachColumnTakesTheLimitsOfItsOwnMember) {
    struct Case {
        uint16_t type;
        int column;
        double value;
        bool accepted;
    };
    const Case cases[] = {
        {kDegasFlowing, 1, 2.0, false},  // the flowing-gas unit ramps at 5 to 20
        {kDegasFlowing, 1, 15.0, true},
        {kDegasVacuumTable, 1, 15.0, false},  // the vacuum unit ramps at most 10
        {kDegasVacuumTable, 1, 0.5, true},
        {kDegasMantle, 1, 15.0, true},
        {kDegasMantle, 0, 460, false},
        {kDegasMantle, 0, 450.4, true},  // within the range as the whole degrees show it
        {kDegasMantle, 2, 10001, false},
        {99, 1, 10, false},  // no ramp column for an unknown type
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " col " + std::to_string(c.column) + " " +
                     std::to_string(c.value));
        CDegasTable t(c.type);
        EXPECT_EQ(t.CommitCell(0, c.column, c.value), c.accepted);
    }
    CDegasTable t(kDegasVacuumTable);
    ASSERT_TRUE(t.CommitCell(0, 1, 2.5));
    EXPECT_EQ(t.Entries[0].HLRampRate, 2.5);
    EXPECT_EQ(t.Entries[0].BXRampRate, 10) << "only the member of the degas type changes";
    // A new table has one step, so row 1 is refused although 100 is a valid temperature.
    EXPECT_FALSE(t.CommitCell(1, 0, 100)) << "row not in use";
}

}  // namespace
