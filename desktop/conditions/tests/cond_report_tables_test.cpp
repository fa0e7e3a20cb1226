// The pressure-options and backfill tables of the conditions report: which rows each family
// shows, the delay row left out with absolute pressures, and the backfill gas by family.
#include <gtest/gtest.h>

#include <cstring>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/core/subset_options.h"
#include "desktop/sample/degas_table.h"

namespace {

// Registers a new option table holding just the flags in `on` and points the condition at it by
// name. The running number makes each name new (cond-report-family-1, then -2), so a second call
// on the same condition swaps its whole family for another instead of adding flags to the old one.
void GiveOptions(CGasAdsAnalysisCond& cond, std::initializer_list<int32_t> on) {
    static int serial = 0;
    auto table = std::make_shared<CSubsetOptions>();
    for (int32_t id : on) table->SetFlag(id, true);
    const CStr name = CStr::FromUtf8("cond-report-family-" + std::to_string(++serial));
    RegisterSubsetOptions(name, table);
    cond.SetOptionFlags(name);
}

// The rows as text ids; 0 stands for the delay row (its label names the user's unit).
std::vector<unsigned> RowIds(const CGasAdsAnalysisCond::SSectionTable& t) {
    std::vector<unsigned> ids;
    for (const auto& [label, value] : t.rows) {
        // Stays 0 when no listed text equals the label, so a row whose id is missing from the list
        // below looks the same as the delay row. A new report row needs its id added there. The
        // scan does not stop at a match: if two listed resources had the same text, the later id
        // would win.
        unsigned found = 0;
        for (unsigned id :
             {6652u, 6653u, 6654u, 6655u, 6656u, 6661u, 6662u, 6663u, 6664u, 6668u, 6712u,
              6713u, 6714u, 6687u, 6695u, 6671u, 6696u, 6697u, 8249u, 8250u, 8251u, 6692u,
              6720u, 6693u, 6721u, 6694u, 6690u, 6691u, 6700u, 6701u, 6666u, 8253u, 6667u,
              6670u, 6716u, 6717u, 8254u, 8339u, 8338u, 8347u, 6680u, 6681u, 8255u, 6718u})
            if (label == CStr::CStrFromResource(id)) found = id;
        // Ids are kept in row order, so comparing the vectors checks the order of the rows as well
        // as their presence.
        ids.push_back(found);
    }
    return ids;
}

// Each case sets a family and its switches, then compares the complete row list, so an extra row
// fails as surely as a lost one.
TEST(CondReportTables, PressureOptionRowsByFamilyAndSwitches) {
    struct Case {
        const char* name;
        std::initializer_list<int32_t> options;
        bool absolute, first, second;
        std::vector<unsigned> rows;
    };
    // Without 1047, the second switch inserts 6653 after 6652, option 1034 adds 6661, and the
    // first switch then adds 6662, 6663, 6664 and 6668. With 1047 the second switch is on in one
    // case and 6653 still stays away; the two cases differ by the delay row alone.
    const Case cases[] = {
        {"plain", {}, false, false, false, {6652, 6654, 6656}},
        {"second dose on", {}, false, false, true, {6652, 6653, 6654, 6656}},
        {"first dose reported, off", {1034}, false, false, false, {6652, 6654, 6656, 6661}},
        {"first dose reported, on",
         {1034},
         false,
         true,
         false,
         {6652, 6654, 6656, 6661, 6662, 6663, 6664, 6668}},
        // Table-row families: no dose switches, the delay, and the limits whatever the switch.
        {"table rows", {1034, 1047}, false, false, true, {6656, 0, 6663, 6664}},
        {"table rows, absolute", {1034, 1047}, true, false, false, {6656, 6663, 6664}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGasAdsAnalysisCond cond;
        GiveOptions(cond, c.options);
        cond.AbsolutePressure = c.absolute ? 1 : 0;
        cond.PressureOptions.FirstLowDoseSwitch = c.first ? 1 : 0;
        cond.PressureOptions.SecondLowDoseSwitch = c.second ? 1 : 0;
        // Passing false shows that the flag only lands in `shown`: the rows of a hidden section
        // are still built and compared below.
        const auto t = cond.PressureOptionsTable(false);
        EXPECT_EQ(t.title, CStr::CStrFromResource(6651));
        EXPECT_FALSE(t.shown);
        EXPECT_EQ(RowIds(t), c.rows);
    }
}

// Uses the table-row family because its row list is short and fixed: tolerance at 0, delay at 1,
// limits at 2 and 3.
TEST(CondReportTables, PressureOptionValuesCarryTheirUnits) {
    CGasAdsAnalysisCond cond;
    GiveOptions(cond, {1034, 1047});
    cond.PressureOptions.RelativeTolerance = 2.5;
    cond.PressureOptions.AbsoluteTolerance = 7.25;
    cond.PressureOptions.HighPressureDelay = 900;
    cond.PressureOptions.LowerLimit = 1.5;
    const auto t = cond.PressureOptionsTable(true);
    // Must stop the test, since the indexes below rely on it. Four rows also means the new
    // condition has relative pressures; with absolute ones the delay row would be gone and the
    // limits would move up by one.
    ASSERT_EQ(t.rows.size(), 4u);
    const std::string tolerance = t.rows[0].second.ToUtf8();
    // Both tolerances share one value: 2.5 prints as 2.5% and 7.25 with three decimals as 7.250.
    // Only the start is compared, because the text of the pressure unit follows.
    EXPECT_EQ(tolerance.rfind("2.5% or 7.250", 0), 0u) << tolerance;
    EXPECT_GT(tolerance.size(), std::string("2.5% or 7.250").size()) << "the pressure unit";
    EXPECT_NE(t.rows[1].second.ToUtf8().find("900"), std::string::npos);
    // The limit prints with two decimals, 1.5 as 1.50, followed by the hours text 1450.
    EXPECT_EQ(t.rows[2].second.ToUtf8(), "1.50 " + CStr::CStrFromResource(1450).ToUtf8());
}

// Option 1047 changes the title from 6711 to 8264, drops row 6712 and takes the gas from another
// place. In both families the terminal switch decides whether the gas row 6714 is there.
TEST(CondReportTables, BackfillNamesItsGasByFamily) {
    struct Case {
        const char* name;
        std::initializer_list<int32_t> options;
        bool terminal;
        unsigned title;
        std::vector<unsigned> rows;
        const char* gas;
    };
    const Case cases[] = {
        {"gas by name", {}, true, 6711, {6712, 6713, 6714}, "Ar"},
        {"no terminal backfill", {}, false, 6711, {6712, 6713}, nullptr},
        {"terminal adsorptive", {1047}, true, 8264, {6713, 6714}, "Helium, ours"},
        {"terminal adsorptive off", {1047}, false, 8264, {6713}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGasAdsAnalysisCond cond;
        GiveOptions(cond, c.options);
        cond.Backfill.TerminalBackfill = c.terminal ? 1 : 0;
        // Both possible sources of the gas are filled with different texts, so a table that reads
        // the wrong one shows it by its value: the stored name without 1047, the description of
        // adsorptive part 335 with it.
        cond.Backfill.BackfillGas = CStr(u"Ar");
        cond.AdsorptivePart(335).SetDescription(CStr(u"Helium, ours"));
        const auto t = cond.BackfillTable(true);
        EXPECT_EQ(t.title, CStr::CStrFromResource(c.title));
        EXPECT_EQ(RowIds(t), c.rows);
        // The gas is the last row whenever it is shown. Cases with no gas have no such row, and
        // the id comparison above already covers them.
        if (c.gas) {
            EXPECT_EQ(t.rows.back().second.ToUtf8(), c.gas);
        }
    }
}

// The stored type picks the form, and the options then add, swap or remove rows inside it. The
// title 6730 is the same for each type, even for one that yields no rows.
TEST(CondReportTables, FreeSpaceRowsByType) {
    struct Case {
        const char* name;
        std::initializer_list<int32_t> options;
        uint16_t type;
        bool outgas;
        std::vector<unsigned> rows;
    };
    // Option 1031 cuts a form down: measured keeps only 6687 and loses the outgas row 6697
    // although the test is on, and entered goes from 6692, 6693, 6694 to 6692, 6694. Option 7180
    // keeps both entered values but puts labels 6720 and 6721 in place of 6693 and 6694.
    const Case cases[] = {
        {"measured", {}, 0, false, {6687, 6695, 6671, 6696}},
        {"measured with outgas test", {}, 0, true, {6687, 6695, 6671, 6696, 6697}},
        {"measured, plain family", {1031}, 0, true, {6687}},
        {"second set", {1043}, 1, false, {8249, 6671, 8250, 8251}},
        // A form without the second set (no option for it, or the plain family's form): its
        // stored evacuation time and volumes were never offered nor carried out.
        {"second form, family without the second set", {}, 1, false, {8249}},
        {"second form, plain family", {1031, 1043}, 1, false, {8249}},
        {"entered", {}, 2, false, {6692, 6693, 6694}},
        {"entered, other labels", {7180}, 2, false, {6692, 6720, 6721}},
        {"entered, plain family", {1031}, 2, false, {6692, 6694}},
        {"not entered", {}, 3, false, {6690}},
        {"calculated", {}, 5, false, {6691}},
        {"from the tube", {}, 6, false, {6700}},
        {"none", {}, 7, false, {6701}},
        {"unknown type", {}, 8, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGasAdsAnalysisCond cond;
        GiveOptions(cond, c.options);
        cond.FreeSpace.Type = c.type;
        cond.FreeSpace.OutgasTest = c.outgas ? 1 : 0;
        const auto t = cond.FreeSpaceTable(true);
        EXPECT_EQ(t.title, CStr::CStrFromResource(6730));
        EXPECT_EQ(RowIds(t), c.rows);
    }
    // The plain family's entered analysis value is a number without a unit.
    CGasAdsAnalysisCond cond;
    GiveOptions(cond, {1031});
    cond.FreeSpace.Type = 2;
    cond.FreeSpace.EnteredAnalysis = -2.5;
    // The entered analysis value is the last row of the form, and a negative one is printed as it
    // stands, with four decimals.
    EXPECT_EQ(cond.FreeSpaceTable(true).rows.back().second.ToUtf8(), "-2.5000");
    // Moves the same condition to a family without options. The type stays 2, so the entered form
    // is still the one reported.
    GiveOptions(cond, {});
    cond.FreeSpace.EnteredAnalysis = 45;
    // Asks only that the text is more than the bare number, so the check does not depend on which
    // unit is set.
    EXPECT_NE(cond.FreeSpaceTable(true).rows.back().second.ToUtf8(), "45.0000") << "with its unit";
}

// Two forms are covered. With option 1029 there is one table of two rows, the method and its
// value; otherwise the first table is a grid of intervals and a second one may carry the delay.
TEST(CondReportTables, EquilibrationByFamilyAndPressureKind) {
    // The method form's families: the method and its one value.
    CGasAdsAnalysisCond method;
    GiveOptions(method, {1029});
    method.Equilibration.AnalysisMethod = 1;
    method.Equilibration.ScanTime = 12;
    auto tables = method.EquilibrationTables(true);
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_EQ(tables[0].rows.size(), 2u);
    EXPECT_EQ(tables[0].rows[0].second, CStr::CStrFromResource(6927));
    EXPECT_EQ(tables[0].rows[1].second.ToUtf8(), "12 " + CStr::CStrFromResource(1452).ToUtf8());
    // The method also selects the member behind the second row: with 1 it is the scan time, 12
    // with its unit, and with 0 the interval of the first entry, 7 as a plain number.
    method.Equilibration.AnalysisMethod = 0;
    method.Equilibration.Entries[0].interval = 7;
    tables = method.EquilibrationTables(true);
    EXPECT_EQ(tables[0].rows[0].second, CStr::CStrFromResource(6925));
    EXPECT_EQ(tables[0].rows[1].second.ToUtf8(), "7");

    // The interval table, with the delay only for relative pressures outside table-row families.
    struct Case {
        const char* name;
        std::initializer_list<int32_t> options;
        bool absolute;
        size_t tables;
    };
    // A second table appears only in the first case. Absolute pressures remove it in the second
    // and option 1047 in the third, although the pressures there are relative.
    const Case cases[] = {
        {"relative", {}, false, 2},
        {"absolute", {}, true, 1},
        {"table rows", {1047}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGasAdsAnalysisCond cond;
        GiveOptions(cond, c.options);
        cond.AbsolutePressure = c.absolute ? 1 : 0;
        cond.Equilibration.Count = 2;
        // An entry holds the interval first and the pressure second, while the grid prints row
        // number, pressure, interval. The second entry {30, 0.4} is therefore expected as 2, 0.4,
        // 30.
        cond.Equilibration.Entries[0] = {5, 0.2};
        cond.Equilibration.Entries[1] = {30, 0.4};
        tables = cond.EquilibrationTables(false);
        ASSERT_EQ(tables.size(), c.tables);
        const auto& grid = tables[0];
        EXPECT_EQ(grid.title, CStr::CStrFromResource(6702));
        ASSERT_EQ(grid.columns.size(), 3u);
        ASSERT_EQ(grid.grid.size(), 2u);
        EXPECT_EQ(grid.grid[1][0].ToUtf8(), "2");
        EXPECT_EQ(grid.grid[1][2].ToUtf8(), "30");
        // The same stored 0.4 must read 400 for absolute pressures and 0.4 for relative ones.
        // Matching just the start leaves the decimals and the unit open.
        const std::string p = grid.grid[1][1].ToUtf8();
        // Absolute pressures are stored divided by 1000.
        EXPECT_EQ(p.rfind(c.absolute ? "400" : "0.4", 0), 0u) << p;
        if (c.tables == 2) {
            ASSERT_EQ(tables[1].rows.size(), 1u);
            // No delay is set in this test, so 600 is the value a new condition starts with.
            EXPECT_NE(tables[1].rows[0].second.ToUtf8().find("600"), std::string::npos);
        }
    }
}

// The dose type decides which column of a point is filled: type 0 prints the increment in column
// 1, type 1 the dose value in column 2. The unused cell holds a single space, not an empty text.
TEST(CondReportTables, DosingPointsAndTheLowPressureDose) {
    CGasAdsAnalysisCond cond;
    GiveOptions(cond, {1034});
    CGasAdsDoseOptEntry increment;
    increment.RelativePressure = 0.05;
    increment.DoseType = 0;
    increment.DoseIncrement = 2.5;
    CGasAdsDoseOptEntry value;
    value.RelativePressure = 0.3;
    value.DoseType = 1;
    value.DoseValue = 12.346;
    cond.DoseOptions.Entries = {increment, value};
    cond.DoseOptions.LowDoseSwitch = 0;
    auto tables = cond.DosingTables(true);
    ASSERT_EQ(tables.size(), 2u);
    ASSERT_EQ(tables[0].columns.size(), 3u);
    ASSERT_EQ(tables[0].grid.size(), 2u);
    EXPECT_EQ(tables[0].grid[0][0].ToUtf8().rfind("0.05", 0), 0u);
    EXPECT_EQ(tables[0].grid[0][1].ToUtf8(), "2.5000");
    EXPECT_EQ(tables[0].grid[0][2].ToUtf8(), " ") << "an increment point has no dose value";
    EXPECT_EQ(tables[0].grid[1][1].ToUtf8(), " ");
    // Dose values round to two decimals, 12.346 to 12.35, whereas increments print with four, 2.5
    // as 2.5000.
    EXPECT_EQ(tables[0].grid[1][2].ToUtf8(), "12.35");
    // With the switch off the second table remains and shows the switch row 6661 alone; turning it
    // on adds the three rows of details. Without option 1034 the table itself is gone.
    EXPECT_EQ(RowIds(tables[1]), (std::vector<unsigned>{6661}));
    cond.DoseOptions.LowDoseSwitch = 1;
    EXPECT_EQ(RowIds(cond.DosingTables(true)[1]), (std::vector<unsigned>{6661, 6662, 6663, 6664}));
    GiveOptions(cond, {});
    EXPECT_EQ(cond.DosingTables(true).size(), 1u) << "the low-pressure dose needs option 1034";
}

// A preparation is reported in one to three tables: the main rows, the degas steps while heating
// is on, and a last one for the elevator or the timed step.
TEST(CondReportTables, PreparationRowsByFamilyAndSwitches) {
    struct Case {
        const char* name;
        std::initializer_list<int32_t> options;
        bool fast, heating, timed;
        std::vector<unsigned> first;
        bool steps;  // the degas steps follow the first table
        std::vector<unsigned> second;
    };
    // Option 1042 replaces row 6666 by 8253 and 6714, shows the vacuum as 6717 instead of 6716,
    // adds 8254 and brings the last table with 8255. Option 1033 brings that table with 6680, and
    // the timed step adds 6681. Option 1038 adds 6718 there, but with 1042 the elevator row 8255
    // takes its place.
    const Case cases[] = {
        {"plain", {}, false, false, false, {6666, 6671}, false, {}},
        {"rate and pressure",
         {1037, 1040},
         false,
         false,
         false,
         {6666, 6667, 6670, 6716, 6671},
         false,
         {}},
        // Fast evacuation drops the rate and the pressure, not the vacuum or the time.
        {"fast", {1037, 1040}, true, false, false, {6666, 6716, 6671}, false, {}},
        // Where the flag is not offered it removes nothing.
        {"per minute, flag set",
         {1030, 1040},
         true,
         false,
         false,
         {6667, 6670, 6716, 6671},
         false,
         {}},
        {"heating family, heating off",
         {1040, 1042},
         true,
         false,
         false,
         {8253, 6714, 6670, 6717, 6671, 8254},
         false,
         {8255}},
        {"heating on",
         {1042},
         false,
         true,
         false,
         {8253, 6714, 6717, 6671, 8254, 8339, 8338, 8347},
         true,
         {8255}},
        {"timed step off", {1033}, false, false, false, {6666, 6671}, false, {6680}},
        {"timed step on, flag",
         {1033, 1038},
         false,
         false,
         true,
         {6666, 6671},
         false,
         {6680, 6681, 6718}},
        {"elevator before the flag",
         {1038, 1042},
         false,
         false,
         false,
         {8253, 6714, 6717, 6671, 8254},
         false,
         {8255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGasAdsAnalysisCond cond;
        GiveOptions(cond, c.options);
        cond.Preparation.FastEvacuation = c.fast ? 1 : 0;
        cond.Preparation.PrepHeating = c.heating ? 1 : 0;
        cond.Preparation.TimedStepEnabled = c.timed ? 1 : 0;
        const auto tables = cond.PreparationTables(false);
        // The first table is always expected and each optional one adds one: 1 for plain, 3 for
        // heating on. The test has to stop on a mismatch because tables[1] is read below.
        ASSERT_EQ(tables.size(), 1u + (c.steps ? 1u : 0u) + (c.second.empty() ? 0u : 1u));
        EXPECT_EQ(tables[0].title, CStr::CStrFromResource(6665));
        EXPECT_FALSE(tables[0].shown) << "the show flag goes to the first table";
        EXPECT_EQ(RowIds(tables[0]), c.first);
        if (c.steps) {
            EXPECT_TRUE(tables[1].title.IsEmpty());
            EXPECT_EQ(tables[1].columns.size(), 4u);
        }
        if (!c.second.empty()) {
            // Only the first table has a title; the ones after it continue the same section. Empty
            // columns mark this one as label and value rows, unlike the grid of degas steps.
            EXPECT_TRUE(tables.back().title.IsEmpty());
            EXPECT_TRUE(tables.back().columns.empty());
            EXPECT_EQ(RowIds(tables.back()), c.second);
        }
    }
}

// Moves one condition through several families, so a changed text comes from the family's options
// or from a member set just before.
TEST(CondReportTables, PreparationValuesTakeTheirFamilysUnits) {
    const std::string hours = CStr::CStrFromResource(1450).ToUtf8();
    // Looks a value up by its label, since the position of a row changes with the family. A
    // missing row is reported as a failure and returns an empty text, which keeps it apart from a
    // row that is there with an empty value, as elevator value 5 expects.
    auto valueOf = [](const CGasAdsAnalysisCond::SSectionTable& t, unsigned id) {
        for (const auto& [label, value] : t.rows)
            if (label == CStr::CStrFromResource(id)) return value.ToUtf8();
        ADD_FAILURE() << "no row " << id;
        return std::string();
    };
    CGasAdsAnalysisCond cond;
    cond.Preparation.EvacuationTime = 1.5;
    cond.Preparation.EvacuationRate = 12.5;
    // The two rates are kept in separate members. With 12.5 in one and 640 in the other, the
    // printed number tells which of them the family used.
    cond.Preparation.EvacuationRatePerMinute = 640;
    GiveOptions(cond, {1037});
    auto tables = cond.PreparationTables(true);
    EXPECT_EQ(valueOf(tables[0], 6671), "1.50 " + hours);
    EXPECT_EQ(valueOf(tables[0], 6667).rfind("12.5 ", 0), 0u) << "the rate per second";
    // The per-minute families report the per-minute rate (above the per-second limit of 50);
    // the time stays in the hours it is kept and edited in (0.25 h is the 15 minutes the
    // analyzer is sent, not 0.25 min).
    GiveOptions(cond, {1030, 1037});
    cond.Preparation.EvacuationTime = 0.25;
    tables = cond.PreparationTables(true);
    EXPECT_EQ(valueOf(tables[0], 6671), "0.25 " + hours);
    // The record must have its full size before it is filled; the time is then copied out of its
    // bytes, where it lies as a float at a fixed offset. 0.25 h times 60 gives the 15 minutes
    // expected.
    std::vector<uint8_t> record(NStartAnalysis::kRecordSize, 0);
    ASSERT_TRUE(NStartAnalysis::FillFromConditions(cond, record));
    float sentMinutes = 0;
    std::memcpy(&sentMinutes, record.data() + NStartAnalysis::kEvacuationTimeOffset,
                sizeof sentMinutes);
    EXPECT_FLOAT_EQ(sentMinutes, 15.0f) << "the analyzer is sent minutes";
    cond.Preparation.EvacuationTime = 1.5;
    EXPECT_EQ(valueOf(tables[0], 6667).rfind("640.0 ", 0), 0u);

    // With both options the last table holds the elevator row and the timed step rows together, so
    // both are looked up in tables.back().
    GiveOptions(cond, {1033, 1042});
    cond.Preparation.TimedStepEnabled = 1;
    cond.Preparation.TimedStepDuration = 300;
    cond.Preparation.VacuumLevel = 0.002;
    cond.Preparation.PrepBackfill = 0;
    // The preparation takes its gas from part 334, while the terminal backfill in the test above
    // uses part 335.
    cond.AdsorptivePart(334).SetDescription(CStr(u"Argon, dry"));
    struct Elevator {
        uint32_t value;
        unsigned text;  // 0: no text
    };
    // Values 0 and 2 have texts. 5 has none, and its row must still be there with an empty value.
    for (const Elevator e : {Elevator{0, 8256}, Elevator{2, 8258}, Elevator{5, 0}}) {
        SCOPED_TRACE(e.value);
        cond.Preparation.ElevatorOperation = e.value;
        tables = cond.PreparationTables(true);
        EXPECT_EQ(valueOf(tables.back(), 8255),
                  e.text ? CStr::CStrFromResource(e.text).ToUtf8() : std::string());
    }
    EXPECT_EQ(valueOf(tables.back(), 6681), "300 " + CStr::CStrFromResource(1451).ToUtf8());
    EXPECT_EQ(valueOf(tables[0], 8253), CStr::CStrFromResource(1481).ToUtf8());
    EXPECT_EQ(valueOf(tables[0], 6714), "Argon, dry") << "the preparation's own backfill gas";
    const std::string vacuum = valueOf(tables[0], 6717);
    // 0.002 needs a negative exponent, so the text must contain a part such as e-03. The digits
    // and the unit are left open.
    EXPECT_NE(vacuum.find("e-0"), std::string::npos) << "scientific notation: " << vacuum;
}

// The step grid has four columns: step number from 1, soak temperature, ramp rate and soak time.
// It is the second table, after the main rows.
TEST(CondReportTables, PreparationDegasStepsAreTheMantleSteps) {
    CGasAdsAnalysisCond cond;
    GiveOptions(cond, {1042});
    cond.Preparation.PrepHeating = 1;
    CDegasTable& steps = cond.Preparation.DegasTable;
    // A new table already has one step in use. Emptying it makes the two steps inserted at 0 and 1
    // the only ones, which the row count below relies on.
    steps.Clear();
    CDegasTableEntry step;
    step.SoakTemp = 120;
    step.MantleRampRate = 2.5;
    // Differs from the mantle rate of 2.5, so a grid that printed this member would show 7 and
    // fail.
    step.HLRampRate = 7;
    step.StepSoakTime = 45;
    ASSERT_TRUE(steps.Insert(step, 0));
    // The same entry is inserted again, so the second step differs from the first in temperature
    // only.
    step.SoakTemp = 300;
    ASSERT_TRUE(steps.Insert(step, 1));
    const auto tables = cond.PreparationTables(true);
    ASSERT_GE(tables.size(), 2u);
    const auto& grid = tables[1];
    ASSERT_EQ(grid.grid.size(), 2u);
    ASSERT_EQ(grid.grid[0].size(), 4u);
    EXPECT_EQ(grid.grid[0][0].ToUtf8(), "1");
    EXPECT_EQ(grid.grid[1][1].ToUtf8(), "300");
    EXPECT_EQ(grid.grid[0][2].ToUtf8(), "2.5") << "the heating mantle's ramp rate";
    EXPECT_EQ(grid.grid[0][3].ToUtf8(), "45");
    cond.Preparation.PrepHeating = 0;
    // Checks each table instead of an index, because the number of tables drops when heating goes
    // off.
    for (const auto& t : cond.PreparationTables(true))
        EXPECT_TRUE(t.columns.empty()) << "no steps while heating is off";
}

}  // namespace
