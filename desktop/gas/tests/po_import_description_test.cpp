/*
 * Tests the Po and temperature settings, the imports that fill an adsorptive record from older
 * samples, and the gas description record. The stream tests assemble bytes by hand in the layout
 * of a given version, pass them to Read and compare the resulting fields. The import tests run
 * against a scratch program folder: an import receives a record and a message text, fills the
 * record, from a saved adsorptive file where one matches, and appends its notes to the text.
 */
#include <gtest/gtest.h>

#include "desktop/gas/adsorptive_import.h"
#include "desktop/gas/gas_ads_adsorptive.h"
#include "desktop/gas/gas_description.h"
#include "desktop/gas/po_and_t_dc.h"
#include "gas_test_support.h"

using namespace qvx;
using namespace gtest_gas;

// ---- Po and temperature options ----

namespace {

struct SOldPo {
    uint8_t version = 9;
    uint16_t poOption = 0;
    uint16_t temperatureOption = 0;
    double bath = 77.35;
    double manifold = 850.0;
    double ambient = 300.0;
};

// Writes the record as the given version stored it. Fields come and go with the version, so a
// changed width or order here shifts everything after it.
std::vector<uint8_t> OldPo(const SOldPo& f) {
    const uint8_t v = f.version;
    COutStream out;
    out.PutU8(v);
    out.PutU16(f.poOption);
    out.PutU16(f.temperatureOption);
    if (v >= 7) {
        for (double x : {240.0, 755.0, f.bath, 700.0, f.ambient}) out.PutF64(x);
    } else {
        // Before version 7 the interval is a 16-bit whole number, here 45, and no option-4 Po is
        // stored, which is why those cases expect the default 760.
        out.PutU16(45);
        out.PutF64(755.0);
        out.PutF64(f.bath);
    }
    if (v <= 4) {
        // The name has a fixed width of 4 up to version 4 and of 6 in version 5. Version 1 has no
        // description at all, so its case expects Old Sample File.
        WriteFixedAnsiText(out, S("Ar"), 4);
        if (v >= 2) WriteFixedAnsiText(out, S("Argon"), 41);
    } else if (v == 5) {
        WriteFixedAnsiText(out, S("Ar"), 6);
        WriteFixedAnsiText(out, S("Argon"), 41);
    } else {
        S("Ar").Write(out);
        S("Argon").Write(out);
    }
    CPsatVsTDC psat;
    psat.Write(out);
    if (v >= 3) out.PutF64(f.manifold);
    // Versions 4 to 6 keep the ambient temperature here, after the manifold pressure; from 7 on it
    // is already in the block of doubles above, and versions 1 to 3 have none.
    if (v >= 4 && v <= 6) out.PutF64(f.ambient);
    if (v >= 9) out.PutF64(650.0);
    return out.Take();
}

}  // namespace

// Reads each layout and expects defaults for what the version lacks and corrected values where a
// number is too small. Po option 2 of version 7 becomes 7 only with temperature option 0; with
// temperature option 1, or in version 8, it stays 2. A manifold pressure of 0.5 becomes 900 and a
// bath temperature of 0.2 is raised to 1.
TEST(PoAndT, OlderVersionsConvert) {
    struct Case {
        const char* what;
        SOldPo fields;
        uint16_t poOption;
        double interval, poOption4, poComputedT, bath, manifold, ambient;
        std::string description;
    };
    auto with = [](uint8_t v, auto change) {
        SOldPo f;
        f.version = v;
        change(f);
        return f;
    };
    // A float widened to double is not the same number as the double 295.15, and the comparison
    // below is exact.
    const double defaultAmbient = static_cast<double>(295.15f);
    const Case cases[] = {
        {"v7 option 2 at the entered temperature is option 7",
         with(7, [](SOldPo& f) { f.poOption = 2; }), 7, 240, 700, 760, 77.35, 850, 300, "Argon"},
        {"v8 option 2 stays", with(8, [](SOldPo& f) { f.poOption = 2; }), 2, 240, 700, 760, 77.35,
         850, 300, "Argon"},
        {"v7 option 2 with the computed temperature stays",
         with(7,
              [](SOldPo& f) {
                  f.poOption = 2;
                  f.temperatureOption = 1;
              }),
         2, 240, 700, 760, 77.35, 850, 300, "Argon"},
        {"v6 whole minutes, default option-4 Po", with(6, [](SOldPo&) {}), 0, 45, 760, 760, 77.35,
         850, 300, "Argon"},
        {"v9 computed-temperature Po", with(9, [](SOldPo&) {}), 0, 240, 700, 650, 77.35, 850, 300,
         "Argon"},
        {"v3 default ambient", with(3, [](SOldPo&) {}), 0, 45, 760, 760, 77.35, 850, defaultAmbient,
         "Argon"},
        {"v2 default manifold", with(2, [](SOldPo&) {}), 0, 45, 760, 760, 77.35, 900,
         defaultAmbient, "Argon"},
        {"v1 old description", with(1, [](SOldPo&) {}), 0, 45, 760, 760, 77.35, 900, defaultAmbient,
         "Old Sample File"},
        {"manifold below 1 and bath below 1 K",
         with(9,
              [](SOldPo& f) {
                  f.manifold = 0.5;
                  f.bath = 0.2;
              }),
         0, 240, 700, 650, 1.0, 900, 300, "Argon"},
    };
    for (const Case& c : cases) {
        PoAndTDC po(nullptr, nullptr);
        const std::vector<uint8_t> bytes = OldPo(c.fields);
        CInStream in(bytes);
        ASSERT_NE(po.Read(in), 0) << c.what;
        EXPECT_EQ(po.poOption, c.poOption) << c.what;
        EXPECT_EQ(po.poInterval.GetValue(), c.interval) << c.what;
        EXPECT_EQ(po.poOption4.GetValue(), c.poOption4) << c.what;
        EXPECT_EQ(po.poComputedT.GetValue(), c.poComputedT) << c.what;
        EXPECT_EQ(po.bathTemperature.GetValue(), c.bath) << c.what;
        EXPECT_EQ(po.psatManifoldPressure, c.manifold) << c.what;
        EXPECT_EQ(po.ambientTemperature.GetValue(), c.ambient) << c.what;
        EXPECT_EQ(po.psatGasName.ToUtf8(), "Ar") << c.what;
        EXPECT_EQ(po.psatGasDescription.ToUtf8(), c.description) << c.what;
        EXPECT_TRUE(in.AtEnd()) << c.what;
    }
    PoAndTDC po(nullptr, nullptr);
    std::vector<uint8_t> current = OldPo(SOldPo{});
    CInStream in(current);
    ASSERT_NE(po.Read(in), 0);
    COutStream out;
    po.Write(out);
    EXPECT_EQ(out.Bytes(), current);
    EXPECT_EQ(po.GetDataSize(), current.size());
    std::vector<uint8_t> newer = current;
    // The first byte is the version. Version 10 is refused, and po, which held Ar from the read
    // above, must go back to its defaults instead of keeping the old values.
    newer[0] = 10;
    CInStream newerIn(newer);
    EXPECT_EQ(po.Read(newerIn), 0);
    EXPECT_EQ(po.psatGasName.ToUtf8(), "N2") << "defaults after a refused version";
}

// GetPoValue returns a reference to the field the two options select, hence the address
// comparisons. With temperature option 1, Po option 4 selects poOption4 and 8 selects poComputedT;
// with temperature option 0, option 8 selects po. SetPoValue follows the same choice, so the
// options must be set before the value.
TEST(PoAndT, PoValueAndAmbientFollowTheOptions) {
    PoAndTDC po(nullptr, nullptr);
    po.temperatureOption = 1;
    po.poOption = 4;
    EXPECT_EQ(&po.GetPoValue(), &po.poOption4);
    EXPECT_FALSE(po.UsesComputedTemperaturePo());
    po.poOption = 8;
    EXPECT_EQ(&po.GetPoValue(), &po.poComputedT);
    po.SetPoValue(712.5);
    EXPECT_EQ(po.poComputedT.GetValue(), 712.5);
    po.temperatureOption = 0;
    EXPECT_EQ(&po.GetPoValue(), &po.po);
    po.ResetPoOption(false);
    EXPECT_EQ(po.poOption, 8);
    po.ResetPoOption(true);
    EXPECT_EQ(po.poOption, 0);

    po.ambientTemperature.SetValue(300.0);
    EXPECT_EQ(po.GetAmbientTemperature(), 298.0) << "no owner, no option 1051";
    auto owner = FreeRecord();
    PoAndTDC linked(owner.get(), nullptr);
    linked.ambientTemperature.SetValue(300.0);
    EXPECT_EQ(linked.GetAmbientTemperature(), 298.0);
    // The option arrives after linked was built and asked once, so it has to be looked up at each
    // call. Only with it does the stored 300 count; otherwise the answer is 298.
    GiveOptions(*owner, {1051});
    EXPECT_EQ(linked.GetAmbientTemperature(), 300.0);
}

// Rows are the temperature option, columns the Po option. 5 is the answer for 0,0 but also for 1,3
// and for 2,1 outside the table, so it does not identify a pair.
TEST(PoAndT, CombinedIndexTable) {
    const int expected[2][10] = {{5, 4, 10, 7, 6, 8, 9, 3, 5, 5}, {2, 1, 0, 5, 5, 5, 5, 5, 5, 5}};
    for (int t = 0; t < 2; ++t)
        for (int p = 0; p < 10; ++p)
            EXPECT_EQ(GetCombinedPoOptionIndex(t, p), expected[t][p]) << t << "," << p;
    EXPECT_EQ(GetCombinedPoOptionIndex(2, 1), 5);
}

TEST(PoAndT, OptionsRows) {
    PoAndTDC po(nullptr, nullptr);
    auto labels = [&po] {
        std::vector<uint32_t> out;
        for (const auto& row : po.GetOptionsRows()) out.push_back(row.label);
        return out;
    };
    EXPECT_EQ(labels(), (std::vector<uint32_t>{6231, 6237, 8263, 6335}));
    po.poOption = 4;
    po.temperatureOption = 1;
    EXPECT_EQ(labels(), (std::vector<uint32_t>{6231, 8262, 8263}));
    po.poOption = 3;
    EXPECT_EQ(labels(), (std::vector<uint32_t>{6231, 8263}));
}

// ---- imports of older samples ----

class Imports : public ::testing::Test {
protected:
    // The adsorptive folder can be asked for only once the program exists. Tests append file names
    // to folder directly, so its text has to end in a separator.
    void SetUp() override {
        program = std::make_unique<CProgram>(dir.Path());
        folder = program->AdsorptiveFolder();
    }
    // The program goes first, while sink still takes its messages and the scratch folder still
    // exists.
    void TearDown() override { program.reset(); }
    CScratch dir;
    CQuietSink sink;
    std::unique_ptr<CProgram> program;
    std::string folder;
};

// With a plain adsorptive folder the imports find the adsorptive file of the name.
TEST_F(Imports, PlainFolderLibraryIsSearched) {
    SaveAdsorptive(program->Manager(), folder + "ar.ADP", "Ar", 0.142, "Argon file");
    SaveAdsorptive(program->Manager(), folder + "n2.ADP", "n2", 0.163, "lower-case nitrogen");
    SaveAdsorptive(program->Manager(), folder + "oth.ADP", "OTH", 0.5, "other file");
    // One record serves the cases in turn and keeps what an earlier import left in it. An empty
    // expected description means that the description is not checked.
    auto record = FreeRecord();
    struct Case {
        const char* what;
        std::function<void(CStr&)> run;
        std::string name;
        std::string description;
        std::string message;  // the notes the import appends
    };
    const std::string noGas = "The file names no particular gas. ";
    auto noFile = [](const char* name) {
        return std::string("No adsorptive file named ") + name + " was found. ";
    };
    const Case cases[] = {
        {"A code 2 finds Ar", [&](CStr& m) { ImportAdsorptiveFromCodeA(m, 2, *record); }, "Ar",
         "Argon file", ""},
        {"A code 0 is case-sensitive: n2 is not N2",
         [&](CStr& m) { ImportAdsorptiveFromCodeA(m, 0, *record); }, "??", "", noFile("N2")},
        {"B code 3 ignores case: n2 is N2",
         [&](CStr& m) { ImportAdsorptiveFromCodeB(m, 3, 3.0, *record); }, "n2",
         "lower-case nitrogen", ""},
        {"A code 1 is the placeholder even with an OTH file",
         [&](CStr& m) { ImportAdsorptiveFromCodeA(m, 1, *record); }, "??", "", noGas},
        {"B code 0 searches for ?? and adds no missing-file note",
         [&](CStr& m) { ImportAdsorptiveFromCodeB(m, 0, 3.0, *record); }, "??", "", noGas},
        {"by name ignores case", [&](CStr& m) { ImportAdsorptiveByName(m, S("AR"), *record); },
         "Ar", "Argon file", ""},
        {"by name without a file", [&](CStr& m) { ImportAdsorptiveByName(m, S("Xe"), *record); },
         "??", "", noFile("Xe")},
    };
    for (const Case& c : cases) {
        CStr message;
        c.run(message);
        EXPECT_EQ(record->GetAdsorptiveName().ToUtf8(), c.name) << c.what;
        if (!c.description.empty()) {
            EXPECT_EQ(record->GetDescription().ToUtf8(), c.description) << c.what;
        }
        EXPECT_EQ(message.ToUtf8(), c.message) << c.what;
    }
    CStr message;
    ImportAdsorptiveFromCodeB(message, 1, 3.3, *record);
    EXPECT_EQ(record->GetCrossSectionalArea(), 0.142) << "the Ar file's properties";
    EXPECT_EQ(record->GetHardSphereDiameter(), 3.3) << "the given diameter wins";
}

TEST_F(Imports, EmptyFolderGivesThePlaceholder) {
    auto record = FreeRecord();
    // Code 1 is left out because it names no gas and gives a different note, as the test above
    // shows.
    for (uint16_t code : {0, 2, 3, 4, 5}) {
        CStr message;
        ImportAdsorptiveFromCodeA(message, code, *record);
        EXPECT_EQ(record->GetAdsorptiveName().ToUtf8(), "??") << code;
        EXPECT_EQ(message.ToUtf8().rfind("No adsorptive file named ", 0), 0u) << code;
    }
}

TEST_F(Imports, FactorsComeFromTheOldImage) {
    std::vector<uint8_t> image(kOldSampleImageSize, 0);
    // Stores a 32-bit float at a byte offset without a bounds check; the highest offset used,
    // 8344, needs an image of at least 8348 bytes.
    auto put = [&image](size_t at, float v) {
        COutStream out;
        out.PutF32(v);
        std::copy(out.Bytes().begin(), out.Bytes().end(), image.begin() + static_cast<long>(at));
    };
    put(8344, 4.712f);
    put(8336, 0.162f);
    put(8340, 0.0015f);
    auto record = FreeRecord();
    CStr message;
    EXPECT_TRUE(ImportAdsorptiveFactors(message, image, *record));
    // The stored factor is divided by 76000, so 4.712 becomes about 0.000062, while the area is
    // taken over unscaled.
    EXPECT_DOUBLE_EQ(record->GetNonIdealityFactor(), static_cast<double>(4.712f) / 76000.0);
    EXPECT_DOUBLE_EQ(record->GetCrossSectionalArea(), static_cast<double>(0.162f));
    EXPECT_TRUE(message.IsEmpty());
    image.resize(100);
    EXPECT_FALSE(ImportAdsorptiveFactors(message, image, *record)) << "a short image is refused";
}

// A saved file of the same name wins, so CO2 gets its description and area from there. Without an
// H2 file the record takes the given name as description and 2.016 as weight, and becomes
// non-condensable. Unlike the import by name, a missing file adds no note to message.
TEST_F(Imports, ForeignFileUsesItsOwnValuesWithoutAnAdsorptiveFile) {
    SaveAdsorptive(program->Manager(), folder + "co2.ADP", "CO2", 0.21, "Carbon dioxide");
    auto record = FreeRecord();
    CStr message;
    ImportAdsorptiveFromForeignFile(message, {S("CO2"), 44.0, true}, *record);
    EXPECT_EQ(record->GetDescription().ToUtf8(), "Carbon dioxide");
    EXPECT_EQ(record->GetCrossSectionalArea(), 0.21);
    ImportAdsorptiveFromForeignFile(message, {S("H2"), 2.016, false}, *record);
    EXPECT_EQ(record->GetDescription().ToUtf8(), "H2");
    EXPECT_EQ(record->GetMolecularWeight().GetValue(), 2.016);
    EXPECT_TRUE(record->IsNonCondensable());
    EXPECT_EQ(record->GetCompressibilityData().m_useFSCorrection, 1);
    EXPECT_EQ(record->Data().compressibilityCorrection, 0);
    EXPECT_TRUE(message.IsEmpty());
}

// ---- gas descriptions ----

TEST(GasDescriptionRecord, RoundTripAndOlderVersions) {
    GasDescription gas(S("Hydrogen"), S("H2"), 1.01, 800.0, 1);
    gas.activeGasPercent.SetValue(12.5);
    gas.text1 = S("one");
    COutStream out;
    gas.Write(out);
    EXPECT_EQ(out.Size(), gas.GetDataSize());
    GasDescription back;
    CInStream in(out.Bytes());
    ASSERT_NE(back.Read(in), 0);
    EXPECT_EQ(back.name.ToUtf8(), "Hydrogen");
    EXPECT_EQ(back.mnemonic.ToUtf8(), "H2");
    EXPECT_EQ(back.manifoldPressure.GetValue(), 800.0);
    EXPECT_EQ(back.flag, 1);
    EXPECT_EQ(back.GetActiveGasPercent().GetValue(), 12.5);
    EXPECT_EQ(back.text1.ToUtf8(), "one");

    // Version 3 stops after the flag.
    COutStream v3;
    v3.PutU8(0xE0);
    v3.PutU8(3);
    S("Oxygen").Write(v3);
    S("O2").Write(v3);
    v3.PutF64(0.99);
    v3.PutF64(3.4);
    v3.PutF64(700.0);
    v3.PutU16(1);
    CInStream in3(v3.Bytes());
    // back still holds the values of the round trip, so 0 percent and an empty text1 show that
    // Read resets what version 3 does not store.
    ASSERT_NE(back.Read(in3), 0);
    EXPECT_EQ(back.name.ToUtf8(), "Oxygen");
    EXPECT_EQ(back.flag, 1);
    EXPECT_EQ(back.activeGasPercent.GetValue(), 0.0);
    EXPECT_TRUE(back.compressibilityData.m_table.IsEmpty());
    EXPECT_TRUE(back.text1.IsEmpty());

    // The oldest form: fixed texts trimmed.
    COutStream oldest;
    // This form has neither the 0xE0 byte nor a version; it begins with the name itself, at width
    // 41, followed by the mnemonic at width 4.
    WriteFixedAnsiText(oldest, S("  Argon  "), 41);
    WriteFixedAnsiText(oldest, S("Ar "), 4);
    CInStream in0(oldest.Bytes());
    ASSERT_NE(back.Read(in0), 0);
    EXPECT_EQ(back.name.ToUtf8(), "Argon");
    EXPECT_EQ(back.mnemonic.ToUtf8(), "Ar");
}

// The table has 12 items, so 11 is the last valid index. Past it the non-const operator hands out
// a spare item that is back at factor 1 on the next access: writing 9 through index 40 neither
// changes an item nor grows the table.
TEST(GasDescriptionRecord, ItemsBeyondTheTableAnswerTheDefault) {
    StoichiometryTable table;
    table[3].factor = 2.0;
    const StoichiometryTable& constTable = table;
    EXPECT_EQ(constTable[3].factor, 2.0);
    EXPECT_EQ(constTable[12].factor, 1.0);
    EXPECT_EQ(table[40].factor, 1.0);
    table[40].factor = 9.0;
    EXPECT_EQ(table[12].factor, 1.0) << "writing the spare does not stick";
    EXPECT_EQ(table.GetCount(), 12u);
    StoichiometryItem item;
    item.factor = 0.5;
    COutStream out;
    item.Write(out);
    EXPECT_EQ(out.Size(), item.GetDataSize());
}
