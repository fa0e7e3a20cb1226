// The sample information of an analysis: its defaults, each field as a formatted value with its
// range and display, the options of its setup group, its text form, and the mass that the data set
// derives from the group's "Request Sample Mass?" choice.
#include <gtest/gtest.h>

#include <sstream>

#include "controller/analysis_setup.h"
#include "controller/setup_options.h"
#include "controller/units.h"

namespace {

// Each test starts from and leaves behind a reset setup-options singleton, so a tube mass, current
// group or request choice set in one test cannot leak into the next.
class SampleInformation : public ::testing::Test {
protected:
    void SetUp() override { SSetupOptions::ResetInstance(); }
    void TearDown() override { SSetupOptions::ResetInstance(); }
};

// Goes through the record's own stream operator, so the tests compare exactly what it writes, line
// ends included.
std::string SampleText(const SSampleInformation& s) {
    std::ostringstream os;
    os << s;
    return os.str();
}

// Reads `text` over `s`; true when the stream is still good.
bool ReadSample(const std::string& text, SSampleInformation& s) {
    std::istringstream is(text);
    SVersionedIStream in(is, 3, 1);
    in >> s;
    // The state is taken after the whole record has been read, so one field that fails to read
    // makes the result false, while the fields read before it have already changed `s`.
    return in.Good();
}

TEST_F(SampleInformation, DefaultsTakeTheEmptyTubeMassOfTheSelectedGroup) {
    SSetupOptions& setup = *SSetupOptions::Instance();
    // The tube mass and the current group have to be set before the record is constructed, because
    // the constructor takes its defaults from the selected group. Group 2 gets a value of its own
    // so that the 12.5 can only have come from there.
    setup.Group(2).cConditions.cEmptyTubeMass.SetValue(12.5);
    setup.SetCurrentGroup(2);
    const SSampleInformation s;
    EXPECT_EQ(s.dMassG, 10.0);
    EXPECT_EQ(s.dEmptyTubeMassG, 12.5);
    EXPECT_EQ(s.dTubeAndSampleMassG, 13.5);
    EXPECT_FALSE(s.fPoOverSample);
    // The text form of the defaults: the empty sample ID, then 10, the group's tube mass, that
    // mass plus 1, 900, 760, 3100, 77.15, 500, 60, 1100, 5, 10, 0 and the empty identification.
    EXPECT_EQ(SampleText(s),
              "# == Sample Information ==\n\n\"\"\n10\n12.5\n13.5\n900\n760\n3100\n77.15\n500\n60\n"
              "1100\n5\n10\n0\n\"\"\n\n");
}

TEST_F(SampleInformation, FieldsShowWithTheirRangeUnitAndWidth) {
    SSampleInformation s;
    s.dMassG = 0.5;
    s.dPoMmHg = 760.0;
    s.dEvacuationRateMmHgPerMin = 500.0;
    s.dBathTemperatureK = 77.35;
    s.iEquilibrationTimeS = 5;
    s.iScanTimeMin = 10;
    // The width leaves room for the largest value: 999.9999 takes eight characters, so 0.5 with
    // four decimals is padded to "  0.5000". The times work the same way, four characters for a
    // maximum of 1000 and five for 10000.
    EXPECT_EQ(s.SampleMass().GetValueString(true, false, 0), "  0.5000 g");
    EXPECT_EQ(s.SampleMass().Minimum(), 0.0001);
    EXPECT_EQ(s.SampleMass().Maximum(), 999.9999);
    EXPECT_EQ(s.TubeAndSampleMass().Maximum(), 999.9999);
    EXPECT_EQ(s.BathTemperature().GetValueString(true, false, 0), " 77.350 K");
    EXPECT_EQ(s.BathTemperature().Minimum(), 0.001);
    EXPECT_EQ(s.EquilibrationTime().GetValueString(true, false, 0), "   5 s");
    EXPECT_EQ(s.EquilibrationTime().Maximum(), 1000);
    EXPECT_EQ(s.ScanTime().GetValueString(true, false, 0), "   10 min/analysis");
    EXPECT_EQ(s.ScanTime().Maximum(), 10000);
    EXPECT_EQ(s.SaturationPressure().Minimum(), 0.1);
    EXPECT_EQ(s.SaturationPressure().Maximum(), 999999.0);
    EXPECT_EQ(s.EvacuationRate().Minimum(), 1.0);
    EXPECT_EQ(s.EvacuationRate().Maximum(), 1000.0);
    // The pressures follow the pressure unit: 760 mmHg x 0.13332239 = 101.325 kPa, x 1.3332239
    // = 1013.25 mbar; 500 mmHg/min = 66.66 kPa/min = 666.6 mbar/min (worked by hand).
    struct SUnitCase {
        int unit;
        const char* po;
        const char* rate;
    };
    // The number of decimals changes with the unit as well as the value: 66.66 kPa/min shows as
    // 66.7, and 666.6 mbar/min is rounded to 667, both padded to six characters.
    const SUnitCase cases[] = {{3008, "   760.000 mmHg", " 500.0 mmHg/min"},
                               {3009, "   101.325 kPa", "  66.7 kPa/min"},
                               {3010, "1013.25 mbar", "   667 mbar/min"}};
    for (const SUnitCase& c : cases) {
        SCOPED_TRACE(c.unit);
        // The record keeps its pressures in mmHg; only the shared unit setting changes here, and
        // the same `s` must then format differently.
        SUnits::Instance().ePressure = NNamedValues::EValue(c.unit);
        EXPECT_EQ(s.SaturationPressure().GetValueString(true, false, 0), c.po);
        EXPECT_EQ(s.EvacuationRate().GetValueString(true, false, 0), c.rate);
    }
    // The unit belongs to the SUnits singleton, not to the setup options that the fixture resets,
    // so it is put back to mmHg here for whatever runs next.
    SUnits::Instance().ePressure = NNamedValues::EValue(3008);
    // The choices and their ranges of named values.
    struct SChoiceCase {
        const char* name;
        TFormattedValue<NNamedValues::EValue> value;
        int first, last;
    };
    const SChoiceCase choices[] = {{"free space", s.FreeSpaceMode(), 900, 903},
                                   {"Po mode", s.PoMode(), 3100, 3102},
                                   {"analysis mode", s.AnalysisMode(), 1100, 1101},
                                   {"setup group", s.SetupGroupNumber(), 0, 9}};
    for (const SChoiceCase& c : choices) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.First(), c.first);
        EXPECT_EQ(c.value.Last(), c.last);
    }
    // These two fields were not assigned above, so the names are those of the defaults 900 and
    // 3100.
    EXPECT_EQ(s.FreeSpaceMode().GetValueString(), "None");
    EXPECT_EQ(s.PoMode().GetValueString(), "Previously measured");
    EXPECT_EQ(s.SampleId().Format().iWidth, 20);
    EXPECT_EQ(s.SampleId().Format().cDecimalPoint, '-');
    EXPECT_EQ(s.SetupIdentification().Format().iWidth, 20);
}

TEST_F(SampleInformation, GroupOptionsAreThoseOfTheSamplesGroupAsTheyNowStand) {
    SSetupOptions& setup = *SSetupOptions::Instance();
    SSampleInformation s;
    s.iSetupGroup = 4;
    // Addresses are compared, not values: the record must hand out the group's own options, since
    // a copy would miss later edits.
    EXPECT_EQ(&s.AnalysisConditions(), &setup.Group(4).cConditions);
    EXPECT_EQ(&s.ReportOptions(), &setup.Group(4).cReport);
    EXPECT_EQ(&s.SystemOptions(), &setup.Group(4).cSystem);
    // An edit of the group after the record was made shows through.
    setup.Group(4).cReport.cNonideality.SetValue(6.6);
    EXPECT_EQ(s.ReportOptions().cNonideality.Value(), 6.6);
    // The group and the record get different tube masses, which shows that the record keeps its
    // own once made, unlike the options it looks up in the group.
    setup.Group(4).cConditions.cEmptyTubeMass.SetValue(11.0);
    s.dEmptyTubeMassG = 12.25;
    EXPECT_EQ(s.EmptyTubeMass().Value(), 12.25);
    EXPECT_EQ(s.EmptyTubeMass().GetUnit(), "g");
}

TEST_F(SampleInformation, TextFormKeepsLeadingBlanksAndLineEndsOfTheIdentification) {
    struct SCase {
        const char* id;
        const char* written;  // the quoted line
        const char* read;
    };
    // Trailing blanks are dropped on writing and leading ones kept. The line end inside the third
    // ID spans two lines of text, so the reader has to go by the quotes, not by lines.
    const SCase cases[] = {{"  Silica 12  ", "\"  Silica 12\"", "  Silica 12"},
                           {"", "\"\"", ""},
                           {"two\nlines", "\"two\nlines\"", "two\nlines"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.id);
        SSampleInformation s;
        s.sSampleId = c.id;
        s.sGroupId = "N2 BET  ";
        s.iSetupGroup = 3;
        const std::string text = SampleText(s);
        // The search is anchored by the blank line after the heading and by the default mass of
        // 10, so the ID must stand in its own place with nothing around it.
        EXPECT_NE(text.find(std::string("\n\n") + c.written + "\n10\n"), std::string::npos) << text;
        SSampleInformation t;
        // A non-empty start value makes the empty case meaningful: reading "" must overwrite the
        // old ID.
        t.sSampleId = "old";
        ASSERT_TRUE(ReadSample(text, t));
        EXPECT_EQ(t.sSampleId, c.read);
        EXPECT_EQ(t.sGroupId, "N2 BET");
        EXPECT_EQ(t.iSetupGroup, 3);
        EXPECT_EQ(SampleText(t), text);
    }
}

TEST_F(SampleInformation, AValueThatDoesNotReadBecomesZeroAndTheRestStay) {
    SSampleInformation s;
    s.dMassG = 0.75;
    std::string text = SampleText(s);
    // The empty tube mass's line (the second value) is damaged.
    const size_t at = text.find("\n0.75\n") + 6;
    // `at` lies just past the six characters of "\n0.75\n", on the first character of the tube
    // mass. The replacement stops before the line end, so the number of lines stays the same.
    text.replace(at, text.find('\n', at) - at, "tube");
    SSampleInformation t;
    // These differ from the values in the text, so a field that was still read after the failure
    // would show up.
    t.dEmptyTubeMassG = 3.0;
    t.dTubeAndSampleMassG = 4.0;
    t.dPoMmHg = 700.0;
    t.iSetupGroup = 7;
    EXPECT_FALSE(ReadSample(text, t));
    EXPECT_EQ(t.dMassG, 0.75);
    // The field that fails is itself set to zero instead of keeping its 3.0; those after it are
    // left untouched.
    EXPECT_EQ(t.dEmptyTubeMassG, 0.0);
    EXPECT_EQ(t.dTubeAndSampleMassG, 4.0);
    EXPECT_EQ(t.dPoMmHg, 700.0);
    EXPECT_EQ(t.iSetupGroup, 7);
}

// "Request Sample Mass?": 201 the sample mass is entered, 202 the two tube masses are, 200
// neither.
TEST_F(SampleInformation, TheDataSetDerivesTheMassTheGroupDoesNotAskFor) {
    struct SCase {
        int request;
        double mass, tube, tubeAndSample;
        double wantMass, wantTubeAndSample;
    };
    // For 202 the mass becomes 13.0 - 12.5 = 0.5 and the entered 9.0 is discarded. For 201 the sum
    // becomes 12.5 + 0.5 = 13.0 in place of 20.0. For 200 both stay as entered, even though they
    // disagree.
    const SCase cases[] = {{202, 9.0, 12.5, 13.0, 0.5, 13.0},
                           {201, 0.5, 12.5, 20.0, 0.5, 13.0},
                           {200, 0.5, 12.5, 20.0, 0.5, 20.0}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.request);
        // The choice must be in the group before SetSampleInformation is called, as the derivation
        // depends on it.
        SSetupOptions::Instance()->Group().cSystem.cRequestMass.SetValue(
            NNamedValues::EValue(c.request));
        SSampleInformation s;
        s.dMassG = c.mass;
        s.dEmptyTubeMassG = c.tube;
        s.dTubeAndSampleMassG = c.tubeAndSample;
        CCollectedData data("6573", "T1");
        data.SetSampleInformation(s);
        // The result is read from the data set, not from `s`, which still holds the entered
        // values.
        EXPECT_DOUBLE_EQ(data.SampleInformation().dMassG, c.wantMass);
        EXPECT_DOUBLE_EQ(data.SampleInformation().dTubeAndSampleMassG, c.wantTubeAndSample);
    }
}

}  // namespace
