/*
 * Checks the adsorptive record from its byte stream up to whole files and the library folder. The
 * stream tests build bytes by hand with OldRecord, which lays the fields out as a chosen version
 * did, and read them into a fresh record whose options decide which stored values survive. The
 * file tests share a fixture with a scratch folder and write either through the record itself or,
 * for older layouts, as raw subsets that bypass its writer. The rest work on a record in memory:
 * mixtures, a fake property source, dosing limits, XML, report rows and reflection.
 */
#include "desktop/gas/adsorptive_data.h"

#include <cmath>

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "desktop/gas/gas_ads_adsorptive.h"
#include "desktop/gas/standard_adsorptives.h"
#include "desktop/records/meta.h"
#include "desktop/records/subset_file.h"
#include "gas_test_support.h"

using namespace qvx;
using namespace gtest_gas;

namespace {

// The fields of an older record, written the way that version laid them out.
struct SOld {
    // The newest layout written here. A test that lowers it gets a shorter stream, since OldRecord
    // leaves out the fields that version did not have.
    uint8_t version = 15;
    std::string description = "Nitrogen";
    std::string name = "N2";
    // Bytes the name takes in versions below 8, where it is a fixed field. From version 8 on the
    // name is written as a string and this is ignored.
    size_t nameWidth = 4;
    uint16_t dosingMode = 0;
    double manifold = 900.0;
    uint16_t nonCondensable = 0;
    double area = 0.1620;
    // Differs from the default of 28.01, so a test can tell a weight that was read from one that
    // was left alone.
    double molecularWeight = 40.0;
    double mfc = 1.5;
    // Counts from version 6 on. Switching it off gives the layout in which the file name is
    // followed directly by the next block.
    bool writeCorrection = true;
    uint16_t correction = 1;
    bool legacyFpi = false;
    std::string fpi = "n2.fpi";
    // Two values, while the record holds five after a read, so the older streams also test a short
    // list.
    std::vector<double> massSpecValues = {1, 2};
    uint16_t flags[3] = {1, 1, 1};
    double vaporTemperature = 30.0;
    double conductivity = 2.5;
};

// Writes the marker, the length and then the text in a field one byte wider than that length. For
// "n2.fpi" the length says 6 and 7 bytes follow, so a reader that skips only 6 is off by one for
// the rest of the record.
void PutLegacyString(COutStream& out, const std::string& text) {
    out.PutU32(CStr::kLegacyMarker);
    out.PutU32(static_cast<uint32_t>(text.size()));
    out.PutFixedText(text, text.size() + 1);
}

// Writes the record in stream order, with each version test standing where its field sits. Nothing
// in the stream names a field, so one wrong condition here or in the reader shifts whatever
// follows. The numbers put in as literals are what the tests later look for, such as -3.0 for the
// third vapour parameter.
std::vector<uint8_t> OldRecord(const SOld& f) {
    const uint8_t v = f.version;
    COutStream out;
    out.PutU8(v);
    if (v >= 8) {
        S(f.description).Write(out);
        S(f.name).Write(out);
    } else {
        // The description field grew by one byte after version 1: 40 bytes there, 41 in versions 2
        // to 7.
        WriteFixedAnsiText(out, S(f.description), v == 1 ? 40 : 41);
        WriteFixedAnsiText(out, S(f.name), f.nameWidth);
    }
    out.PutU16(f.dosingMode);
    out.PutF64(f.manifold);
    if (v >= 4) out.PutU16(f.nonCondensable);
    out.PutF64(7e-5);
    out.PutF64(0.0016);
    out.PutF64(3.5);
    out.PutF64(f.area);
    // True from version 11 on. Version 10 has no weight although it has the dosing flags further
    // down, and version 11 is the reverse.
    if (v == 11 || v >= 12) out.PutF64(f.molecularWeight);
    if (v >= 13) out.PutF64(f.mfc);
    CPsatVsTDC psat;
    // Leaves nine points where a default table has ten, so a count of 9 after reading proves that
    // the table came from the stream.
    psat.RemovePoint(0);
    psat.Write(out);
    if (v >= 5) {
        if (f.legacyFpi)
            PutLegacyString(out, f.fpi);
        else
            S(f.fpi).Write(out);
    }
    if (v >= 6 && f.writeCorrection) out.PutU16(f.correction);
    if (v >= 15) {
        out.PutU16(1);
        for (double x : {1.0, 2.0, -3.0, 70.0, 90.0}) out.PutF64(x);
    }
    if (v >= 7) {
        // The component list is empty but the values after it carry a count of their own, so the
        // two need not agree in length.
        CMassSpecList list;
        list.Write(out);
        out.PutU32(static_cast<uint32_t>(f.massSpecValues.size()));
        for (double x : f.massSpecValues) out.PutF64(x);
    }
    if (v >= 9) {
        CCompressibilityDataContainer data;
        data.m_useFSCorrection = 1;
        data.Write(out);
    }
    // Version 11 is left out on purpose of the layout: it goes straight from the compressibility
    // data to the end of the record.
    if (v == 10 || v >= 12) {
        for (uint16_t flag : f.flags) out.PutU16(flag);
        out.PutF64(f.vaporTemperature);
    }
    if (v >= 14) {
        out.PutF64(f.conductivity);
        out.PutU16(1);
        out.PutF64(25.0);
        S("balance.adp").Write(out);
        S("active.adp").Write(out);
    }
    return out.Take();
}

// Passes on the result of Read, which is 0 when the stream was refused.
uint16_t ReadInto(CAdsorptiveDataSubset& record, const std::vector<uint8_t>& bytes) {
    CInStream in(bytes);
    return record.Read(in);
}

// Turned on where a test wants the stored values kept. A value whose option is off is replaced
// during the read, which would spoil a byte-for-byte comparison.
const std::vector<int32_t> kAllOptions = {7173, 7174, 7181, 7184};

}  // namespace

TEST(AdsorptiveData, NewRecordHoldsTheValueTypeDefaults) {
    auto record = FreeRecord();
    const auto& d = record->Data();
    EXPECT_EQ(d.manifoldPressure, 925.0);
    EXPECT_EQ(d.crossSectionalArea, 0.162);
    EXPECT_EQ(d.mfcGasConstant, 1.0);
    EXPECT_EQ(d.vaporTemperature, 43.0);
    EXPECT_EQ(d.molecularWeight, 28.01);
    EXPECT_EQ(d.massSpecValues.size(), 5u);
    EXPECT_EQ(d.compressibilityCorrection, 0);
    // The range of C takes in -400 but not 1, while A does not accept -1, so the two formatters
    // cannot be swapped unnoticed.
    EXPECT_FALSE(DVaporParamC::Formatter().IsInRange(1.0));
    EXPECT_TRUE(DVaporParamC::Formatter().IsInRange(-400.0));
    EXPECT_FALSE(DVaporParamA::Formatter().IsInRange(-1.0));

    auto high = FreeRecord();
    GiveOptions(*high, {7182, 7181});
    // The record was built before it had these options, so the defaults have to be set again for
    // the options to show in them: the manifold pressure goes from 925 to 1050 and the correction
    // from 0 to 1.
    high->SetDefaults();
    EXPECT_EQ(high->Data().manifoldPressure, 1050.0);
    EXPECT_EQ(high->Data().compressibilityCorrection, 1);
}

TEST(AdsorptiveData, CurrentVersionRoundTripsByteForByte) {
    auto record = FreeRecord();
    GiveOptions(*record, kAllOptions);
    SOld f;
    f.dosingMode = 2;
    // Five values, the number the record keeps. With the usual two the record would be padded on
    // reading and write back more bytes than it was given.
    f.massSpecValues = {1, 2, 3, 4, 5};
    const std::vector<uint8_t> bytes = OldRecord(f);
    ASSERT_NE(ReadInto(*record, bytes), 0);
    const auto& d = record->Data();
    EXPECT_EQ(d.adsorptiveName.ToUtf8(), "N2");
    EXPECT_EQ(d.dosingMode, 2);
    EXPECT_EQ(d.vaporPressureRelation, 1);
    EXPECT_EQ(d.vaporParamC, -3.0);
    EXPECT_EQ(d.activeGasFile.ToUtf8(), "active.adp");
    EXPECT_EQ(d.compressibilityData.m_useFSCorrection, 1);
    // The size is compared with the whole stream, so it has to count the leading version byte too.
    EXPECT_EQ(record->GetDataSize(), bytes.size());
    COutStream out;
    record->Write(out);
    EXPECT_EQ(out.Bytes(), bytes);
}

// Reads one stream per quirk and compares the same set of fields each time. A misread width or a
// skipped field usually shows in a later field, which is why values from different places in the
// stream are checked.
TEST(AdsorptiveData, OlderVersionsReadWithTheirQuirks) {
    struct Case {
        const char* what;
        SOld fields;
        std::vector<int32_t> options;
        // Expected afterwards.
        uint16_t dosingMode;
        double molecularWeight;
        uint16_t flagA;
        uint16_t correction;
        std::string name;
    };
    // Starts from the default fields and lets the case change just what matters to it; the version
    // is set first, so the change may still override it.
    auto with = [](uint8_t v, auto change) {
        SOld f;
        f.version = v;
        change(f);
        return f;
    };
    // The dosing mode is translated by version: a stored 5 becomes 1 in version 2, and a stored 2
    // becomes 3 in version 9. Version 7 comes with and without a correction. Without one the
    // result is 1 even with no options, while a stored 1 without option 7181 ends as 0.
    const Case cases[] = {
        {"v2 non-zero dosing flag is mode 1 whatever the options",
         with(2, [](SOld& f) { f.dosingMode = 5; }),
         {},
         1,
         28.01,
         0,
         0,
         "N2"},
        {"v9 mode 2 is vapour dosing",
         with(9, [](SOld& f) { f.dosingMode = 2; }),
         {},
         3,
         28.01,
         0,
         0,
         "N2"},
        {"v9 mode 1 without its option is the default mode",
         with(9, [](SOld& f) { f.dosingMode = 1; }),
         {7181},
         0,
         28.01,
         0,
         1,
         "N2"},
        {"v10 has the dosing flags but no molecular weight", with(10, [](SOld&) {}), kAllOptions, 0,
         28.01, 1, 1, "N2"},
        {"v11 has the molecular weight but no dosing flags", with(11, [](SOld&) {}), kAllOptions, 0,
         40.0, 0, 1, "N2"},
        {"v12 has both", with(12, [](SOld&) {}), kAllOptions, 0, 40.0, 1, 1, "N2"},
        {"v6 with a 4-character name",
         with(6,
              [](SOld& f) {
                  // Two letters in a field of four. The width is not stored anywhere, so the
                  // reader has to work it out from the bytes, and taking six instead would swallow
                  // two bytes of the dosing mode.
                  f.name = "Ar";
                  f.nameWidth = 4;
                  f.legacyFpi = true;
              }),
         kAllOptions, 0, 28.01, 0, 1, "Ar"},
        {"v6 with a 6-character name",
         with(6,
              [](SOld& f) {
                  // Fills the six bytes completely, which leaves no room for a terminating zero. A
                  // reader that expects one, or that settles for four bytes, would not return the
                  // full name.
                  f.name = "CO2xyz";
                  f.nameWidth = 6;
                  f.legacyFpi = true;
              }),
         kAllOptions, 0, 28.01, 0, 1, "CO2xyz"},
        {"v7 without a stored correction",
         with(7, [](SOld& f) { f.writeCorrection = false; }),
         {},
         0,
         28.01,
         0,
         1,
         "N2xx"},
        {"v7 with a stored correction but no correction option",
         with(7, [](SOld& f) { f.correction = 1; }),
         {},
         0,
         28.01,
         0,
         0,
         "N2xx"},
        {"v5 takes the correction from the option",
         with(5, [](SOld&) {}),
         {7181},
         0,
         28.01,
         0,
         1,
         "N2"},
    };
    // Taken by copy because the version 7 cases are altered below, while the table itself is
    // const.
    for (Case c : cases) {
        // Version 7 is tested with the six-byte field only. Four letters in six bytes would look
        // complete to a reader that stops after four, and the two padding bytes would then be
        // taken for the next field.
        if (c.fields.version == 7) {
            c.fields.name = "N2xx";
            c.fields.nameWidth = 6;
        }
        auto record = FreeRecord();
        GiveOptions(*record, c.options);
        ASSERT_NE(ReadInto(*record, OldRecord(c.fields)), 0) << c.what;
        const auto& d = record->Data();
        EXPECT_EQ(d.dosingMode, c.dosingMode) << c.what;
        EXPECT_EQ(d.molecularWeight, c.molecularWeight) << c.what;
        EXPECT_EQ(d.dosingOptionA, c.flagA) << c.what;
        EXPECT_EQ(d.compressibilityCorrection, c.correction) << c.what;
        EXPECT_EQ(d.adsorptiveName.ToUtf8(), c.name) << c.what;
        // The streams hold two values or, before version 7, none at all; either way the record
        // must end up with five.
        EXPECT_EQ(d.massSpecValues.size(), 5u) << c.what;
        EXPECT_EQ(d.description.ToUtf8(), "Nitrogen") << c.what;
        // The table stands behind the fixed-width texts and the numbers, so nine points here also
        // mean that the earlier fields were read at their right widths.
        EXPECT_EQ(d.psatVsT.GetCount(), 9u) << c.what << ": the saturation table follows";
        // The stored 1.5 exists from version 13 on; below that the record must keep its default of
        // 1.0.
        EXPECT_EQ(d.mfcGasConstant, c.fields.version >= 13 ? 1.5 : 1.0) << c.what;
        // These values come after the file name and the optional correction, so a mistake about
        // either one would show up here as nonsense numbers.
        if (c.fields.version >= 7) {
            EXPECT_EQ(d.massSpecValues[0], 1.0) << c.what << ": no field lost after";
            EXPECT_EQ(d.massSpecValues[1], 2.0) << c.what;
        }
    }
}

// The stream stores 1 in each of its three flags. Without its option the temperature flag is
// forced to 0, while the neighbouring dosing flag is still read as 1, so the bytes are consumed
// even when the value is dropped.
TEST(AdsorptiveData, VaporTemperatureFlagNeedsItsOption) {
    SOld f;
    auto record = FreeRecord();
    GiveOptions(*record, {7181});
    ASSERT_NE(ReadInto(*record, OldRecord(f)), 0);
    EXPECT_EQ(record->Data().vaporTempControlled, 0);
    EXPECT_EQ(record->Data().dosingOptionB, 1);
}

TEST(AdsorptiveData, DamagedOrUnknownStreamsFailToDefaults) {
    SOld f;
    std::vector<uint8_t> bytes = OldRecord(f);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> newer = bytes;
    // The version is the first byte of the stream. 16 is one above the newest layout written here
    // and 0 is below the oldest, so both ends of the accepted range are tried.
    newer[0] = 16;
    std::vector<uint8_t> zero = bytes;
    zero[0] = 0;
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
    SOld many;
    many.massSpecValues.assign(3, 1.0);
    std::vector<uint8_t> claim = OldRecord(many);
    // The count of the percentages sits right after the empty component list.
    const size_t countAt = claim.size() - (3 * 8 + 4) -
                           (CCompressibilityDataContainer().GetDataSize()) - 6 - 8 - 8 - 2 - 8 -
                           S("balance.adp").GetStreamSize() - S("active.adp").GetStreamSize();
    // With three of its four bytes at 0xFF the count claims at least 16,777,215 values in either
    // byte order, while the stream holds three. The read has to compare the count with the bytes
    // that are left.
    claim[countAt] = 0xFF;
    claim[countAt + 1] = 0xFF;
    claim[countAt + 2] = 0xFF;
    const Case cases[] = {{"version 16", newer},
                          {"version 0", zero},
                          {"cut in half", cut},
                          {"percentage count beyond the bytes", claim}};
    for (const Case& c : cases) {
        auto record = FreeRecord();
        // Gives the record something to lose, so that the empty name below shows a real reset and
        // not just a record nobody touched.
        record->SetAdsorptiveName(S("changed"));
        EXPECT_EQ(ReadInto(*record, c.bytes), 0) << c.what;
        EXPECT_TRUE(record->GetAdsorptiveName().IsEmpty()) << c.what;
        EXPECT_EQ(record->Data().manifoldPressure, 925.0) << c.what;
    }
    // Every truncation fails cleanly (the sanitizers watch the reads).
    for (size_t n = 0; n < bytes.size(); ++n) {
        // A fresh record for each length, from the empty stream up to one byte short of complete.
        // The complete stream is left out because it loads.
        auto record = FreeRecord();
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(n));
        EXPECT_EQ(ReadInto(*record, part), 0) << n;
    }
}

// Takes the two pure gases at their ends and in the middle, then the case where the conductivity
// cannot be worked out. The values of the two gases lie far apart, so a mix-up of active and
// balance gas would be noticed.
TEST(AdsorptiveData, MixturePropertiesFollowTheActiveGasShare) {
    auto active = FreeRecord();
    auto balance = FreeRecord();
    active->Data().mfcGasConstant = 0.7;
    active->Data().thermalConductivity = 1.6;
    active->Data().hardSphereDiameter = 3.3;
    active->Data().molecularWeight = 44.0;
    balance->Data().mfcGasConstant = 1.4;
    balance->Data().thermalConductivity = 14.0;
    balance->Data().hardSphereDiameter = 2.6;
    balance->Data().molecularWeight = 4.0;
    struct Case {
        double percent;
        double gasConstant;
        double conductivity;
    };
    // 50 %: k = kA kB / (kA/2 + kB/2); r = 1 and x = 0.5 in both conductivity terms.
    const double sB = (3.3 + 2.6) / (2 * 2.6), sA = (3.3 + 2.6) / (2 * 3.3);
    // The mass ratios are (44 + 4) / (2 * 4) = 6 and (44 + 4) / (2 * 44), about 0.545. With them
    // the active gas adds about 0.54 and the balance gas about 7.18, so the mixture conducts about
    // 7.72, well below the plain average of 7.8.
    const double mixed =
        1.6 / (1 + sA * sA * std::sqrt(48.0 / 8.0)) + 14.0 / (1 + sB * sB * std::sqrt(48.0 / 88.0));
    // Shares outside 0 to 100 count as the nearest end: 150 gives the active gas alone and -5 the
    // balance gas alone. At 50 the gas constant is 0.98 / 1.05, about 0.933.
    const Case cases[] = {
        {150, 0.7, 1.6},
        {100, 0.7, 1.6},
        {-5, 1.4, 14.0},
        {0, 1.4, 14.0},
        {50, 0.7 * 1.4 / (0.35 + 0.7), mixed},
    };
    for (const Case& c : cases) {
        auto mixture = FreeRecord();
        mixture->Data().activeGasPercent = c.percent;
        mixture->ComputeMixtureProperties(*active, *balance);
        EXPECT_NEAR(mixture->Data().mfcGasConstant, c.gasConstant, 1e-12) << c.percent;
        EXPECT_NEAR(mixture->Data().thermalConductivity, c.conductivity, 1e-12) << c.percent;
    }
    // The mass is a divisor in the conductivity formula. With a mass of 0 the formula is not
    // applied and the mixture keeps the 1.0 it was created with.
    balance->Data().molecularWeight = 0;
    auto mixture = FreeRecord();
    mixture->Data().activeGasPercent = 50;
    mixture->ComputeMixtureProperties(*active, *balance);
    EXPECT_EQ(mixture->Data().thermalConductivity, 1.0) << "unchanged without a mass";
}

namespace {

// A property source with one saturation pressure and one liquid volume.
class CFakeSource : public CGasCompressibilityBase {
public:
    double GetCompressibility(double, double) override { return 1.0; }
    // Fills in the pressure even when it answers false, so a caller has to go by the return value.
    // The answer is true below 90 K only.
    bool GetSaturationPressure(double& p, double t, bool) override {
        p = 760.0;
        return t < 90.0;
    }
    bool GetSaturationTemperature(double&, double, bool) override { return false; }
    double GetLiquidMolarVolume(double) override { return volume; }
    int GetNumberOfAtoms() override { return 2; }
    double GetMolarMass() override { return 28.0; }
    double GetCriticalTemperature() override { return 126.0; }
    double GetCriticalPressure() override { return 25000.0; }
    double GetTriplePointTemperature() override { return 63.0; }
    // Public and changeable, so that a test can make the same source return a volume that makes no
    // physical sense.
    double volume = 34.6;
};

}  // namespace

TEST(AdsorptiveData, PropertySourceDecidesDensityAndCondensability) {
    CFakeSource source;
    auto record = FreeRecord();
    // Passing a source is not enough to have it used. Until ApplyPropertySource has been called,
    // the factor stored in the record wins.
    EXPECT_EQ(record->GetDensityConversionFactor(77.0, source), 0.0015468) << "stored factor";
    record->ApplyPropertySource(source, 77.0);
    EXPECT_TRUE(record->UsesPropertyLibrary());
    EXPECT_FALSE(record->IsNonCondensable());
    // Liquid volume over the molar gas volume in cm3: 34.6 / 22414 is about 0.0015437, close to
    // the stored factor but different enough to tell the two apart.
    EXPECT_DOUBLE_EQ(record->GetDensityConversionFactor(77.0, source), 34.6 / 22414.0);
    // The source is asked again on each call, so the changed volume takes effect without applying
    // the source a second time.
    source.volume = -3;
    EXPECT_EQ(record->GetDensityConversionFactor(77.0, source), 0.0) << "never negative";
    // 130 K is above the critical temperature of 126 K and also above the 90 K up to which the
    // fake reports a saturation pressure; the 77 K used before is below both.
    record->ApplyPropertySource(source, 130.0);
    EXPECT_TRUE(record->IsNonCondensable()) << "above the critical temperature";
    // Going back to the defaults also drops the property source.
    record->SetDefaults();
    EXPECT_FALSE(record->UsesPropertyLibrary());
}

TEST(AdsorptiveData, DosingLimitStaysBelowTheTableSaturationPressure) {
    auto record = FreeRecord();
    EXPECT_EQ(record->GetDosingPressureLimit(77.0).GetValue(), 925.0) << "empty table";
    // A reference to the record's own table, so filling it changes what the next call for the
    // limit sees.
    CGasCompressibilityTable& table = record->GetCompressibilityTable();
    ASSERT_TRUE(table.SetData({0, 100, 1000}, {70, 80, 90}, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
                              {300, 800, 2000}, {0, 0, 0}, {1, 1, 1}, {34, 35, 36}));
    table.m_criticalTemperatureK = 126.0;
    double psat = 0;
    // The expected limit is built from the pressure the table itself reports, not from a number
    // copied out of the data. The table lists 800 mmHg at 80 K, and 0.975 * 800 = 780 stays below
    // the manifold pressure of 925, so it is the saturation pressure that sets the limit.
    ASSERT_TRUE(table.GetSaturationPressure(psat, 80.0, false));
    EXPECT_NEAR(record->GetDosingPressureLimit(80.0).GetValue(), std::min(0.975 * psat, 925.0),
                1e-9);
    EXPECT_EQ(record->GetDosingPressureLimit(0.0).GetValue(), 925.0) << "no temperature";
    // The table is still filled, but with the correction set to 1 it no longer takes part and the
    // limit returns to the manifold pressure.
    record->Data().compressibilityCorrection = 1;
    EXPECT_EQ(record->GetDosingPressureLimit(80.0).GetValue(), 925.0) << "entered factors";
}

TEST(AdsorptiveData, XmlElementsOfTheSampleExport) {
    auto record = FreeRecord();
    record->SetAdsorptiveName(S("N2"));
    // The export is expected to hold the bare name, so both the folder and the extension have to
    // be cut off.
    record->Data().fpiFileName = S("/data/fpi/nitrogen.FPI");
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("sample");
    record->WriteXml(root);
    pugi::xml_node info = root.child("sampleInformation");
    EXPECT_STREQ(info.child("adsorptive").child("value").text().get(), "N2");
    EXPECT_STREQ(info.child("fpiFileName").child("value").text().get(), "nitrogen");
    // The volume is derived from the stored density factor: 0.0015468 * 22414 is about 34.67.
    EXPECT_DOUBLE_EQ(info.child("liquidMolarVolume").child("value").text().as_double(),
                     0.0015468 * 22414);
    EXPECT_TRUE(info.find_child_by_attribute("data", "id", "adsorptivePsatVsT"));

    auto fromSource = FreeRecord();
    // With this option the element must be absent altogether, not present with an empty or zero
    // value.
    GiveOptions(*fromSource, {7179});
    pugi::xml_document doc2;
    fromSource->WriteXml(doc2.append_child("sample"));
    EXPECT_FALSE(doc2.first_child().child("sampleInformation").child("liquidMolarVolume"));
}

TEST(AdsorptiveData, ReportRowsFollowTheOptions) {
    auto record = FreeRecord();
    // Reduces the rows to their label numbers, so the comparisons cover which rows appear and in
    // what order, but not their texts.
    auto labels = [](const std::vector<SAdsReportRow>& rows) {
        std::vector<uint32_t> out;
        for (const auto& r : rows) out.push_back(r.label);
        return out;
    };
    EXPECT_EQ(labels(record->GetReportRows()),
              (std::vector<uint32_t>{3203, 3225, 3206, 3210, 3226, 3331, 3207, 3208}));
    // The options turn the eight rows into sixteen. The first six stay as they were, 3207 and 3208
    // drop out, and the new rows follow in a fixed order.
    GiveOptions(*record, {7172, 7181, 7168, 7170, 7177, 7176, 7174});
    // These three are set directly because the row list depends on the record's values as well as
    // on its options.
    record->Data().compressibilityCorrection = 0;
    record->Data().dosingMode = 2;
    record->Data().isMixture = 1;
    EXPECT_EQ(labels(record->GetReportRows()),
              (std::vector<uint32_t>{3203, 3225, 3206, 3210, 3226, 3331, 3332, 3333, 3334, 3235,
                                     3228, 3230, 3231, 3212, 3220, 3221}));
}

// ---- files ----

class AdsorptiveFiles : public ::testing::Test {
protected:
    // The test framework builds a new fixture object for each test, so files written by one test
    // are not seen by the next.
    CScratch dir;
    CQuietSink sink;
};

TEST_F(AdsorptiveFiles, SaveSetsTheFileAttributesAndLoadsBack) {
    CProgram program(dir.Path());
    const std::string path = program.AdsorptiveFolder() + "Argon.ADP";
    {
        // Lives in a block of its own, so the record with its exclusive access is gone before the
        // file is opened again below. The name "none" matches no stored gas, which keeps the
        // lookup by name from filling the record.
        CAdsorptiveDataSubset record(&program.Manager(), CFileSpec(S(path)), kAccessExclusive, 320,
                                     S("none"));
        record.SetAdsorptiveName(S("Ar"));
        record.SetDescription(S("Argon at 87 K"));
        record.Data().dosingMode = 3;
        record.Data().isMixture = 1;
        ASSERT_NE(record.SaveToFile(record.GetRootFile()), 0);
    }
    Hub plain;
    // Opens the file without the record class, to see the attributes as they are stored and not as
    // the record would report them.
    CSubsetFile file(&plain, CFileSpec(S(path)), SHubKey{}, kOpenReadOnlyShared);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetAttribute(1).ToUtf8(), "V01.00");
    EXPECT_EQ(file.GetAttribute(2).ToUtf8(), "AdsProp");
    EXPECT_EQ(file.GetAttribute(4).ToUtf8(), "Argon at 87 K");
    EXPECT_EQ(file.GetAttribute(6).ToUtf8(), "Ar");
    // Attributes are texts, so the mixture flag and the dosing mode are expected as "1" and "3".
    EXPECT_EQ(file.GetAttribute(10).ToUtf8(), "1");
    EXPECT_EQ(file.GetAttribute(11).ToUtf8(), "3");

    // Asks for N2 by name but opens the argon file. What the file holds must win over the name
    // given here.
    CAdsorptiveDataSubset back(&program.Manager(), CFileSpec(S(path)), kAccessSharedRead, 320,
                               S("N2"));
    EXPECT_EQ(back.GetAdsorptiveName().ToUtf8(), "Ar");
    EXPECT_EQ(back.GetDescription().ToUtf8(), "Argon at 87 K");
}

TEST_F(AdsorptiveFiles, LoadByNameFindsTheFileInAPlainFolder) {
    CProgram program(dir.Path());
    const std::string folder = program.AdsorptiveFolder();
    // The file names have nothing to do with the gases in them, so a lookup that finds one must
    // have read the name inside the file.
    SaveAdsorptive(program.Manager(), folder + "a.ADP", "Ar", 0.142);
    SaveAdsorptive(program.Manager(), folder + "b.adp", "Kr", 0.202);
    // A record of defaults named Kr takes the Kr file's properties.
    auto child = std::make_unique<CAdsorptiveDataSubset>(nullptr, CFileSpec(), 0, 320, S("Kr"));
    EXPECT_EQ(child->GetAdsorptiveName().ToUtf8(), "Kr");
    EXPECT_EQ(child->GetCrossSectionalArea(), 0.202);
    // A record that holds its own values is left alone; an unknown name changes nothing.
    child->LoadByName(S("Ar"));
    EXPECT_EQ(child->GetAdsorptiveName().ToUtf8(), "Kr");
    auto unknown = std::make_unique<CAdsorptiveDataSubset>(nullptr, CFileSpec(), 0, 320, S("Xe"));
    EXPECT_TRUE(unknown->GetAdsorptiveName().IsEmpty());

    // A file whose own default name is its own name opens without looking for itself for ever.
    SaveAdsorptive(program.Manager(), folder + "n2.ADP", "N2", 0.162);
    CAdsorptiveDataSubset n2(&program.Manager(), CFileSpec(S(folder + "n2.ADP")), kAccessSharedRead,
                             320, S("N2"));
    EXPECT_EQ(n2.GetAdsorptiveName().ToUtf8(), "N2");
}

TEST_F(AdsorptiveFiles, LibraryListsThePlainFolderWithoutRegardToCase) {
    // Upper-case and lower-case extensions both have to be found. The file with valid contents but
    // another extension is ignored, and the one with the right extension but broken contents is
    // skipped without ending the search.
    CProgram program(dir.Path());
    const std::string folder = program.AdsorptiveFolder();
    SaveAdsorptive(program.Manager(), folder + "upper.ADP", "Ar", 0.142);
    SaveAdsorptive(program.Manager(), folder + "lower.adp", "Kr", 0.202);
    SaveAdsorptive(program.Manager(), folder + "other.txt", "Xe", 0.17);
    dir.Write("param/broken.ADP", "not a subset file");
    auto library = LoadAdsorptiveLibrary(&program.Manager(), kAccessNoCache);
    std::vector<std::string> names;
    for (const auto& entry : library) names.push_back(entry->GetAdsorptiveName().ToUtf8());
    EXPECT_EQ(names, (std::vector<std::string>{"Kr", "Ar"})) << "file-name order, .txt ignored";
    EXPECT_TRUE(LoadAdsorptiveLibrary(&program.Manager(), kAccessNoCache, CStr()).empty());
}

namespace {

// A subset written as raw bytes (version byte included), as an older program left it.
class CRawSubset : public CFileMMI {
public:
    CRawSubset(uint16_t id, std::vector<uint8_t> bytes)
        : CFileMMI(nullptr), m_id(id), m_bytes(std::move(bytes)) {}
    uint16_t GetSubsetId() const override { return m_id; }
    void SetDefaults() override {}
    // Counts the whole byte string, because the version byte is already part of it.
    uint32_t GetDataSize() const override { return static_cast<uint32_t>(m_bytes.size()); }
    uint16_t ReadData(CInStream&) override { return 1; }
    // Replaces the complete write and not just WriteData, so the version stored in the file is the
    // first byte of m_bytes and no other version byte is put in front.
    uint16_t Write(COutStream& out) const override {
        out.PutBytes(m_bytes.data(), m_bytes.size());
        return 1;
    }
    uint16_t WriteData(COutStream&) const override { return 1; }

private:
    uint16_t m_id;
    std::vector<uint8_t> m_bytes;
};

// A 4-byte count and then the values, the form shared by the root's columns and the rows of the
// segments.
void PutReals(COutStream& out, const std::vector<double>& values) {
    out.PutU32(static_cast<uint32_t>(values.size()));
    for (double v : values) out.PutF64(v);
}

// The root of the older gas-table layout at a version, over `rows` pressures and 3 temperatures.
std::vector<uint8_t> LegacyRoot(uint8_t version, size_t rows, bool withString) {
    COutStream out;
    out.PutU8(version);
    // A root without the string is a layout of its own that the version number does not reveal:
    // version 2 is written both ways.
    if (withString) S("nitrogen").Write(out);
    std::vector<double> pressures;
    for (size_t i = 0; i < rows; ++i) pressures.push_back(static_cast<double>(i) * 10.0);
    PutReals(out, pressures);
    PutReals(out, {70, 80, 90});
    // The three columns belong to version 3 and later, and also to the version 2 root that has no
    // string. A version 2 root with the string ends after the temperatures.
    if (version >= 3 || !withString) {
        PutReals(out, {300, 800, 2000});
        PutReals(out, {1, 1, 1});
        PutReals(out, {34, 35, 36});
    }
    // One byte in version 4, two bytes from version 5 on, nothing before that. The 7 checks that a
    // value other than 0 counts as set, since the record is expected to show 1.
    if (version == 4) out.PutU8(7);
    if (version >= 5) out.PutU16(1);
    return out.Take();
}

// Segment k of a grid of `rows` rows of 3 values (value = row + column / 10).
std::vector<uint8_t> LegacySegment(int k, size_t rows) {
    // Eight segments hold rows / 9 rows each and the last takes what remains. For 20 rows that is
    // 2 each, so segment 3 starts at row 6, and segment 8 starts at row 16 with 20 - 16 = 4 rows.
    const size_t per = rows / 9;
    const size_t first = static_cast<size_t>(k) * per;
    const size_t count = k == 8 ? rows - 8 * per : per;
    COutStream out;
    out.PutU8(1);
    // Only the first segment states the size of the whole grid, so a reader has to see it before
    // it can place the rows of the others.
    if (k == 0) {
        out.PutU16(static_cast<uint16_t>(rows));
        out.PutU16(3);
    }
    out.PutU16(static_cast<uint16_t>(count));
    out.PutU16(static_cast<uint16_t>(first));
    // Every row carries its own count of values, and each value names its place: 19.1 is row 19,
    // column 1.
    for (size_t r = first; r < first + count; ++r) PutReals(out, {r + 0.0, r + 0.1, r + 0.2});
    return out.Take();
}

void WriteLegacyFile(const std::string& path, uint8_t recordVersion, uint8_t rootVersion,
                     size_t rows, int segments, bool withString = true) {
    Hub plain;
    CSubsetFile file(&plain, CFileSpec(S(path)), SHubKey{}, kOpenOrCreate);
    SOld f;
    f.version = recordVersion;
    // Version 7 streams are written with the six-byte name throughout these tests.
    if (recordVersion == 7) f.nameWidth = 6;
    CRawSubset record(320, OldRecord(f));
    ASSERT_NE(file.WriteSubset(&record), 0);
    // The record goes in as subset 320, the root as 1090 and the segments from 1091 upwards. With
    // fewer than nine segments the later ones are simply not there.
    CRawSubset root(1090, LegacyRoot(rootVersion, rows, withString));
    ASSERT_NE(file.WriteSubset(&root), 0);
    for (int k = 0; k < segments; ++k) {
        CRawSubset segment(static_cast<uint16_t>(1091 + k), LegacySegment(k, rows));
        ASSERT_NE(file.WriteSubset(&segment), 0);
    }
}

}  // namespace

TEST_F(AdsorptiveFiles, OlderFilesKeepTheGasTableInSubsetsOfTheirOwn) {
    CProgram program(dir.Path());
    struct Case {
        const char* what;
        uint8_t recordVersion, rootVersion;
        int segments;
        bool withString;
        bool loads;
        uint16_t useFS;
    };
    // Four segments are enough for a load and two are not, so the first four are required and the
    // last five optional. The version 2 root stores no flag, which is why 0 is expected for it.
    const Case cases[] = {
        {"all nine segments", 8, 6, 9, true, true, 1},
        {"the last five segments missing", 8, 5, 4, true, true, 1},
        {"a one-byte flag", 7, 4, 9, true, true, 1},
        {"a version-2 root without its string", 8, 2, 9, false, true, 0},
        {"a segment of the first four missing", 8, 6, 2, true, false, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new file for each case, since adding subsets to the file of the case before would
        // leave its segments in place.
        const std::string path = dir.File("old" + std::to_string(++n) + ".ADP");
        WriteLegacyFile(path, c.recordVersion, c.rootVersion, 20, c.segments, c.withString);
        CAdsorptiveDataSubset record(&program.Manager(), CFileSpec(S(path)), kAccessSharedRead, 320,
                                     S("none"));
        // Loads again explicitly, because the constructor does not return whether it could read
        // the file.
        const uint16_t loaded = record.LoadFromFile(record.GetRootFile());
        EXPECT_EQ(loaded != 0, c.loads) << c.what;
        if (!c.loads) continue;  // a damaged table is not read as one with rows of zeros
        const auto& table = record.GetCompressibilityTable();
        ASSERT_EQ(table.m_pressuresMmHg.size(), 20u) << c.what;
        EXPECT_EQ(table.m_temperaturesK.size(), 3u) << c.what;
        EXPECT_EQ(table.m_psatMmHg.size(), 3u) << c.what;
        EXPECT_EQ(record.GetCompressibilityData().m_useFSCorrection, c.useFS) << c.what;
        ASSERT_EQ(table.m_z.size(), 20u) << c.what;
        // Rows 0-1 come from segment 0, 16-19 from segment 8 (20 rows: 2 each, the rest last).
        EXPECT_EQ(table.m_z[1][2], 1.2) << c.what;
        if (c.segments == 9) {
            EXPECT_EQ(table.m_z[19][1], 19.1) << c.what;
        }
        // Segments 0 to 3 cover rows 0 to 7. The grid still has its 20 rows, and those nobody
        // filled keep the zeros they were sized with.
        if (c.segments == 4) {
            EXPECT_EQ(table.m_z[19][1], 0.0) << c.what << ": left as sized";
        }
    }

    // Version 8 without the table subsets fails the load; version 4 never looks for them.
    const std::string bare = dir.File("bare.ADP");
    {
        // The block closes the file before the record below opens it.
        Hub plain;
        CSubsetFile file(&plain, CFileSpec(S(bare)), SHubKey{}, kOpenOrCreate);
        SOld f;
        f.version = 8;
        CRawSubset record(320, OldRecord(f));
        ASSERT_NE(file.WriteSubset(&record), 0);
    }
    CAdsorptiveDataSubset record(&program.Manager(), CFileSpec(S(bare)), kAccessSharedRead, 320,
                                 S("none"));
    EXPECT_EQ(record.LoadFromFile(record.GetRootFile()), 0);
}

// A segment claiming a grid of billions of values is damage: refused before anything is sized.
TEST_F(AdsorptiveFiles, OlderGasTableGridIsBounded) {
    CProgram program(dir.Path());
    const std::string path = dir.File("huge.ADP");
    {
        Hub plain;
        CSubsetFile file(&plain, CFileSpec(S(path)), SHubKey{}, kOpenOrCreate);
        SOld f;
        f.version = 8;
        CRawSubset record(320, OldRecord(f));
        ASSERT_NE(file.WriteSubset(&record), 0);
        CRawSubset root(1090, LegacyRoot(6, 20, true));
        ASSERT_NE(file.WriteSubset(&root), 0);
        COutStream huge;
        huge.PutU8(1);
        // Claims 60000 by 60000, which is 3.6 billion values or 28.8 billion bytes as doubles, and
        // then supplies a single row of three.
        huge.PutU16(60000);
        huge.PutU16(60000);
        huge.PutU16(1);
        huge.PutU16(0);
        PutReals(huge, {1, 2, 3});
        CRawSubset segment(1091, huge.Take());
        ASSERT_NE(file.WriteSubset(&segment), 0);
    }
    CAdsorptiveDataSubset record(&program.Manager(), CFileSpec(S(path)), kAccessSharedRead, 320,
                                 S("none"));
    // The result is not compared; what counts is that the call returns without having sized the
    // grid.
    record.LoadFromFile(record.GetRootFile());
    EXPECT_LT(record.GetCompressibilityTable().m_z.size(), 60000u) << "the grid was not sized";
}

TEST_F(AdsorptiveFiles, PsatAdsorptiveReadsTheAdsorptivePartOfAnAdsorptiveFile) {
    CProgram program(dir.Path());
    const std::string path = dir.File("krypton.adp");
    SaveAdsorptive(program.Manager(), path, "Kr", 0.202);
    // Stands in for the file the object belongs to. Its subset number 302 and its path differ from
    // those of the krypton file, so the name read below cannot come from here.
    CAdsorptiveDataSubset holder(&program.Manager(), CFileSpec(S(dir.File("cond.ANC"))),
                                 kAccessExclusive, 302, S("none"));
    CPsatAdsorptiveData psat(&holder);
    EXPECT_EQ(psat.GetSubsetId(), 336);
    CFileManager& manager = program.Manager();
    CSubsetFile* file = manager.OpenFile(nullptr, CFileSpec(S(path)), kAccessSharedRead, false,
                                         kOpenReadOnlyShared);
    ASSERT_NE(file, nullptr);
    // The object must find the adsorptive's own part in a file of another kind, although it
    // normally goes by subset number 336.
    EXPECT_NE(psat.LoadFromFile(file), 0);
    EXPECT_EQ(psat.GetAdsorptiveName().ToUtf8(), "Kr");
    EXPECT_EQ(psat.GetSubsetId(), 336) << "the flag is cleared after the load";
    // Gives back the file opened through the manager above; unlike the local file objects in other
    // tests it is not released by leaving the scope.
    manager.CloseFile(nullptr, file);
}

TEST(GasAdsAdsorptive, EditorTemplateFollowsTheOptions) {
    struct Case {
        std::vector<int32_t> options;
        bool key12;
        int32_t templateId;
    };
    // The first two cases differ only in the key, which turns 5369 into 5390. 7172 and 7175 give
    // 5176 only together: 7175 alone, or 7172 with 7169, leads to 5177.
    const Case cases[] = {
        {{1029, 7169}, true, 5390},  {{1029, 7169}, false, 5369}, {{7169, 7172}, false, 5177},
        {{7172, 7175}, false, 5176}, {{7175}, false, 5177},       {{1053}, false, 5181},
        {{}, false, 5178},
    };
    for (const Case& c : cases) {
        // The check is shared by the whole program and refers to the loop variable, so it is
        // replaced on every pass.
        SetProgramOptionKeyCheck([&c](int n) { return c.key12 && n == 12; });
        CGasAdsAdsorptiveData record(nullptr, CFileSpec(), 0, 320, S("N2"));
        GiveOptions(record, c.options);
        EXPECT_EQ(record.GetEditorTemplateId(), c.templateId) << c.templateId;
    }
    // Removes the last check, which would otherwise still refer to a case that no longer exists
    // when a later test asks for a key.
    SetProgramOptionKeyCheck(nullptr);
}

TEST_F(AdsorptiveFiles, StandardAdsorptivesAreFoundByName) {
    CProgram program(dir.Path());
    ASSERT_TRUE(WriteStandardAdsorptives(program.AdsorptiveFolder()));
    struct Case {
        const char* name;
        double area;
    };
    // Repeats the areas of the built-in table as literals, so a change to the table has to be made
    // here too. The lookup goes by gas name, not by file name.
    for (const Case& c :
         {Case{"N2", 0.162}, Case{"Ar", 0.142}, Case{"CO2", 0.170}, Case{"Kr", 0.210}}) {
        auto record =
            std::make_unique<CAdsorptiveDataSubset>(nullptr, CFileSpec(), 0, 320, S(c.name));
        EXPECT_EQ(record->GetAdsorptiveName().ToUtf8(), c.name);
        EXPECT_EQ(record->GetCrossSectionalArea(), c.area) << c.name;
        // The standard files keep the default saturation table with its ten points.
        EXPECT_EQ(record->Data().psatVsT.GetCount(), 10u) << c.name;
    }
    // The folder must hold the four standard files and nothing else that reads as an adsorptive.
    EXPECT_EQ(LoadAdsorptiveLibrary(&program.Manager(), kAccessNoCache).size(), 4u);
}

TEST(AdsorptiveData, ReflectionListsTheMembersAndTellsAChange) {
    auto record = FreeRecord();
    record->SetAdsorptiveName(S("Ar"));
    NMeta::STypeValue before = NMeta::Describe<CAdsorptiveDataSubset>(record.get());
    // Members are spread over two lists, so only the sum is fixed. A member added to the record
    // without being described, or the reverse, has to be settled together with this number.
    ASSERT_EQ(before.m_first.size() + before.m_second.size(), 32u) << "every member listed";
    record->Data().crossSectionalArea = 0.142;
    NMeta::STypeValue after = NMeta::Describe<CAdsorptiveDataSubset>(record.get());
    int differing = 0;
    // Compares the texts position by position, which works because both descriptions list the same
    // members in the same order. One changed field must give exactly one difference.
    for (size_t i = 0; i < before.m_first.size(); ++i)
        if (before.m_first[i]->m_value.Text() != after.m_first[i]->m_value.Text()) ++differing;
    EXPECT_EQ(differing, 1);
    // Describes a derived record through the base type; it is enough that one of the two lists has
    // an entry.
    CGasAdsAdsorptiveData gas(nullptr, CFileSpec(), 0, 320, S("N2"));
    NMeta::STypeValue wrapped = NMeta::Describe<CAdsorptiveDataSubset>(&gas);
    EXPECT_FALSE(wrapped.m_second.empty() && wrapped.m_first.empty());
}
