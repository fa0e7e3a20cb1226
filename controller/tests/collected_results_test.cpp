// The results a data set keeps: their validity, their pass/fail ranges and the per-branch records.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "controller/analysis_setup.h"
#include "controller/setup_values.h"
#include "controller/units.h"

namespace {

// Drives CCollectedData through its setters and checks what its results, ranges and formatted
// values then hold. Options flow one way: a test edits the shared SRunSetup::Current(),
// SetPassFailRanges copies the limits into the data set, and the accessors hand out values judged
// by those copies. Because that setup is shared by the whole process, the fixture saves it before
// each test and puts it back afterwards. The validity flags live apart from the numbers, so
// several tests check one while the other stays as it was.
class CollectedResults : public ::testing::Test {
protected:
    // Current() gives a reference, so the member has to be a full copy; a saved reference would
    // follow the test's own edits and restore nothing.
    void SetUp() override { m_sSaved = SRunSetup::Current(); }
    void TearDown() override { SRunSetup::Current() = m_sSaved; }

private:
    SRunSetup m_sSaved;
};

TEST_F(CollectedResults, AnEmptyDataSetIsStampedWhenItIsMade) {
    // The clock is read on both sides of the construction because a second can tick over in
    // between; comparing with a single reading would fail now and then.
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    const CCollectedData data("6573", "T1");
    const int64_t after = static_cast<int64_t>(std::time(nullptr));
    EXPECT_GE(data.StartTime(), before);
    EXPECT_LE(data.StartTime(), after);
    EXPECT_EQ(data.EndTime(), data.StartTime());
    EXPECT_EQ(data.FreeSpace(), 0.0);
    EXPECT_EQ(data.NumberOfPoints(), 0u);
    EXPECT_FALSE(data.Results().sBet.fValid);
}

TEST_F(CollectedResults, InvalidatingClearsEveryValidFlagAndKeepsTheValues) {
    CCollectedData data("6573", "T1");
    SAnalysisResults& r = data.Results();
    // The three area results share one type, so pointers let one loop fill them in place. The
    // braces give the valid flag first, then the area.
    for (SAreaResult* a : {&r.sBetSingle, &r.sBet, &r.sLangmuir}) *a = {true, 12.5};
    r.sTMethod.fValid = true;
    r.sTMethod.dExternalAreaM2PerG = 3.25;
    r.sAdsorptionVolume = {true, 0.125, 0.95};
    r.sDesorptionVolume = {true, 0.25, 0.9};
    r.sBJHAdsorption.fValid = true;
    r.sBJHDesorption.fValid = true;
    r.sBJHDesorption.adCumulativeVolume = {0.5};
    r.sHK.fValid = true;
    r.sHK.dMedianWidth = 7.5;
    data.InvalidateResults();
    const SAnalysisResults& after = data.Results();
    struct SFlag {
        const char* name;
        bool valid;
    };
    // The flags are copied into the table as plain bools, so it has to be built after
    // InvalidateResults; built earlier, it would hold the old true values.
    const SFlag flags[] = {{"BET 1-point", after.sBetSingle.fValid},
                           {"BET", after.sBet.fValid},
                           {"Langmuir", after.sLangmuir.fValid},
                           {"t-method", after.sTMethod.fValid},
                           {"adsorption volume", after.sAdsorptionVolume.fValid},
                           {"desorption volume", after.sDesorptionVolume.fValid},
                           {"BJH adsorption", after.sBJHAdsorption.fValid},
                           {"BJH desorption", after.sBJHDesorption.fValid},
                           {"H-K", after.sHK.fValid}};
    for (const SFlag& f : flags) EXPECT_FALSE(f.valid) << f.name;
    // The old numbers stay readable after invalidation, so code that uses a result has to look at
    // fValid and cannot tell from the value.
    EXPECT_EQ(after.sBet.dAreaM2PerG, 12.5);
    EXPECT_EQ(after.sTMethod.dExternalAreaM2PerG, 3.25);
    EXPECT_EQ(after.sDesorptionVolume.dVolumeCm3PerG, 0.25);
    EXPECT_EQ(after.sBJHDesorption.CumulativeVolume(), 0.5);
    EXPECT_EQ(after.sHK.dMedianWidth, 7.5);
}

TEST_F(CollectedResults, BranchRecordsAreChosenByTheirTypeAndAnyOtherTypeIsDesorption) {
    CCollectedData data("6573", "T1");
    struct SCase {
        int type;
        bool desorption;
    };
    // Type 0 reaches the adsorption records, while 1 and 7 both reach the desorption ones, so the
    // third pass overwrites what the second stored.
    const SCase cases[] = {{0, false}, {1, true}, {7, true}};
    double volume = 0.0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.type);
        // The passes store 0.25, 0.5 and 0.75, so a value left from an earlier pass or read from
        // the other branch shows up. Quarters are exact in binary, which makes the plain equality
        // checks sound.
        volume += 0.25;
        const EIsothermType type = static_cast<EIsothermType>(c.type);
        SBJHResult bjh;
        bjh.fValid = true;
        bjh.adCumulativeVolume = {volume};
        data.SetBJHResults(type, bjh);
        data.SetTotalPoreVolumeResults(type, {true, volume, 0.95});
        const SAnalysisResults& r = data.Results();
        // The record is read directly first and through the getters afterwards; the getters alone
        // would also agree if setter and getter both picked the wrong branch.
        EXPECT_EQ((c.desorption ? r.sBJHDesorption : r.sBJHAdsorption).CumulativeVolume(), volume);
        EXPECT_EQ((c.desorption ? r.sDesorptionVolume : r.sAdsorptionVolume).dVolumeCm3PerG,
                  volume);
        EXPECT_EQ(data.GetBJHResults(type).CumulativeVolume(), volume);
        EXPECT_EQ(data.GetTotalPoreVolumeResults(type).dVolumeCm3PerG, volume);
    }
    // The adsorption records kept the first value.
    EXPECT_EQ(data.GetBJHResults(eAdsorptionIsotherm).CumulativeVolume(), 0.25);
    EXPECT_EQ(data.GetTotalPoreVolumeResults(eAdsorptionIsotherm).dVolumeCm3PerG, 0.25);
}

TEST_F(CollectedResults, PassFailRangesAreThoseOfTheOptionsWhenTheyWereSet) {
    CCollectedData data("6573", "T1");
    // Before any calculation each value has its own range.
    EXPECT_EQ(data.Results().sRanges.sBet.dMaximum, 9999.9999);
    EXPECT_EQ(data.Results().sRanges.sHKWidth.dMaximum, 99999.999);
    SRunSetup& g = SRunSetup::Current();
    struct SCase {
        const char* name;
        SRunSetup::SResultChoice* option;
        const SResultRange* range;
    };
    // The table points into both the options and the data set's own ranges, so it can be built
    // before SetPassFailRanges and still see what that call writes.
    const SAnalysisResults::SRanges& r = data.Results().sRanges;
    const SCase cases[] = {{"BET 1-point", &g.sBetSingle, &r.sBetSingle},
                           {"BET", &g.sBetMultiLimits, &r.sBet},
                           {"Langmuir", &g.sLangmuir, &r.sLangmuir},
                           {"t external area", &g.sTExternalArea, &r.sTExternalArea},
                           {"t micropore area", &g.sTMicroporeArea, &r.sTMicroporeArea},
                           {"t micropore volume", &g.sTMicroporeVolume, &r.sTMicroporeVolume},
                           {"adsorption volume", &g.sAdsorptionVolume, &r.sAdsorptionVolume},
                           {"desorption volume", &g.sDesorptionVolume, &r.sDesorptionVolume},
                           {"BJH adsorption", &g.sBJHAdsorption, &r.sBJHAdsorption},
                           {"BJH desorption", &g.sBJHDesorption, &r.sBJHDesorption},
                           {"H-K volume", &g.sHKVolume, &r.sHKVolume},
                           {"H-K width", &g.sHKWidth, &r.sHKWidth}};
    // Each option gets its own pair, from 1.0 to 1.5 for the first up to 12.0 to 12.5 for the
    // last, so a range filled from a neighbour's option is caught.
    double limit = 1.0;
    for (const SCase& c : cases) {
        c.option->dMinimum = limit;
        c.option->dMaximum = limit + 0.5;
        limit += 1.0;
    }
    data.SetPassFailRanges();
    // Options edited afterwards do not move the ranges of the results already judged.
    for (const SCase& c : cases) c.option->dMaximum = 5000.0;
    // Restarting at 1.0 replays the same sequence, which works only while both loops walk the
    // table in the same order.
    limit = 1.0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.range->dMinimum, limit);
        EXPECT_EQ(c.range->dMaximum, limit + 0.5);
        // The upper limit belongs to the range: with 1.0 to 1.5, the value 1.5 is inside and 1.75
        // is outside. The second check would also fail if the later 5000.0 had reached the range.
        EXPECT_TRUE(c.range->Contains(limit + 0.5));
        EXPECT_FALSE(c.range->Contains(limit + 0.75));
        limit += 1.0;
    }
}

// Each result is shown as its kind of quantity and judged by the range the options gave it:
// outside the range it fails, whatever its own display range.
TEST_F(CollectedResults, ResultsShowAsTheirKindOfQuantityAndAreJudgedByTheirRange) {
    CCollectedData data("6573", "T1");
    // Before a pore volume was taken its relative pressure is the lowest of its range.
    EXPECT_EQ(data.Results().PoreVolumeRelativePressure(eDesorptionIsotherm).Value(), 0.0001);
    SAnalysisResults& r = data.Results();
    r.sBet.dAreaM2PerG = 12.5;
    r.sTMethod.dMicroporeVolumeCm3PerG = 0.0123;
    r.sAdsorptionVolume = {true, 0.25, 0.95};
    // With two entries the pore volume shown below is 0.5, not their sum of 0.6: the list is
    // already cumulative.
    r.sBJHDesorption.adCumulativeVolume = {0.1, 0.5};
    r.sHK.dMedianWidth = 7.5;
    r.sHK.dMaximumVolume = 0.2;
    r.sHK.dMaximumVolumeRelativePressure = 0.15;
    SRunSetup& g = SRunSetup::Current();
    // The limits are chosen around the results: the area 12.5 lies above 12.0, the adsorption
    // volume 0.25 below 0.3 and the H-K volume 0.2 below 0.25, so these three fail. The BJH volume
    // sits exactly on its limit of 0.5 and passes.
    g.sBetMultiLimits = {Choice::kPassFail, 10.0, 12.0};
    g.sTMicroporeVolume = {Choice::kPassFail, 0.01, 0.02};
    g.sAdsorptionVolume = {Choice::kPassFail, 0.3, 0.4};
    g.sBJHDesorption = {Choice::kPassFail, 0.0, 0.5};
    g.sHKVolume = {Choice::kPassFail, 0.25, 1.0};
    g.sHKWidth = {Choice::kPassFail, 7.0, 8.0};
    // This has to run before the table below is filled, since each formatted value is made there
    // and stored with its limits.
    data.SetPassFailRanges();
    const SAnalysisResults& c = data.Results();
    struct SCase {
        const char* name;
        TFormattedValue<double> value;
        const char* text;
        // The relative pressures have no option among those set above, so they are expected to
        // keep 0.0001 to 1.0.
        double minimum, maximum;
        bool passes;
    };
    const SCase cases[] = {
        {"BET area", c.BetSurfaceArea(), "  12.5000 m2/g", 10.0, 12.0, false},
        {"micropore volume", c.MicroporeVolume(), "  0.012300 cm3/g", 0.01, 0.02, true},
        {"adsorption pore volume", c.PoreVolume(eAdsorptionIsotherm), "   0.2500 cm3/g", 0.3, 0.4,
         false},
        {"its relative pressure", c.PoreVolumeRelativePressure(eAdsorptionIsotherm), "0.9500 P/Po",
         0.0001, 1.0, true},
        {"BJH desorption volume on its upper limit", c.BJHPoreVolume(eDesorptionIsotherm),
         "  0.500000 cm3/g", 0.0, 0.5, true},
        {"H-K maximum volume", c.HKMaximumVolume(), "  0.200000 cm3/g", 0.25, 1.0, false},
        {"its relative pressure", c.HKMaximumVolumeRelativePressure(), "0.1500 P/Po", 0.0001, 1.0,
         true},
        {"H-K median width", c.HKMedianWidth(), "    7.500 A", 7.0, 8.0, true},
    };
    for (const SCase& k : cases) {
        SCOPED_TRACE(k.name);
        // The text is compared with its leading blanks, so the field width and the number of
        // decimals are checked as well as the unit.
        EXPECT_EQ(k.value.GetValueString(true, false, 0), k.text);
        EXPECT_EQ(k.value.Minimum(), k.minimum);
        EXPECT_EQ(k.value.Maximum(), k.maximum);
        EXPECT_EQ(k.value.IsInRange(), k.passes);
    }
    // The median width follows the length unit; its verdict does not change with it.
    SUnits::Instance().eLength = NNamedValues::EValue(3003);
    // The accessor is called again because the values in the table were made under the earlier
    // unit. 7.5 A becomes 0.7500 nm; if only the value were converted and not its limits, 0.75
    // would fall below the minimum of 7.0 and fail.
    EXPECT_EQ(c.HKMedianWidth().GetValueString(true, false, 0), "   0.7500 nm");
    EXPECT_TRUE(c.HKMedianWidth().IsInRange());
    // TearDown restores only SRunSetup, so the shared length unit is set back here; otherwise
    // later tests would see widths in nm.
    SUnits::Instance().eLength = NNamedValues::EValue(3002);
}

TEST_F(CollectedResults, ANewRunStartsWithoutTheLastRunsFreeSpaceOnlyWhenItHasNone) {
    struct SCase {
        int freeSpace;
        const char* serial;
        double wantFreeSpace;
        const char* wantSerial;
    };
    // The stored 0.0125 is dropped to 0.0 only for the first choice; measuring and reusing the
    // previous value both keep it. In the second row the serial T2 replaces the T1 given at
    // construction.
    const SCase cases[] = {{Choice::kFreeSpaceNone, "", 0.0, "T1"},
                           {Choice::kFreeSpaceMeasure, "T2", 0.0125, "T2"},
                           {Choice::kFreeSpacePrevious, "", 0.0125, "T1"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.freeSpace);
        CCollectedData data("6573", "T1");
        SSampleInformation s;
        s.eFreeSpace = c.freeSpace;
        // The choice has to be in the data set before SetStartOfAnalysis, which decides by it
        // whether the free space survives.
        data.SetSampleInformation(s);
        data.SetFreeSpace(0.0125);
        data.Results().sBet.fValid = true;
        // One default point gives the start something to clear; without it the count of zero below
        // would prove nothing.
        data.AddDataPoint(SDataPoint{});
        data.SetStartOfAnalysis(c.serial);
        EXPECT_EQ(data.FreeSpace(), c.wantFreeSpace);
        EXPECT_EQ(data.Serial(), c.wantSerial);
        EXPECT_EQ(data.NumberOfPoints(), 0u);
        // Starting a run removes the points but leaves the validity flags alone; withdrawing
        // earlier results takes a call to InvalidateResults.
        EXPECT_TRUE(data.Results().sBet.fValid);
    }
}

}  // namespace
