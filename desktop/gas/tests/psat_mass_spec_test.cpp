/*
 * Tests the saturation pressure table and the mass spectrum lists: their stored form, their answer
 * to damaged bytes, the points proposed for insertion and the files spectra are read from. Objects
 * are written to memory and read back, or fed bytes assembled by hand. The last test follows a
 * whole path, from a defaults file beside the program through the shared table to the saved file
 * in the user's folder and back into a new instance.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <pugixml.hpp>

#include "desktop/core/app_paths.h"
#include "desktop/gas/mass_spec.h"
#include "desktop/gas/psat_vs_t_dc.h"
#include "desktop/records/subset_file.h"
#include "gas_test_support.h"

using namespace qvx;
using namespace gtest_gas;

namespace {

std::vector<uint8_t> Bytes(const CDataContainer& record) {
    COutStream out;
    record.Write(out);
    return out.Take();
}

}  // namespace

// ---- saturation table ----

TEST(PsatVsTDC, DefaultsAndStoredSize) {
    CPsatVsTDC table;
    ASSERT_EQ(table.GetCount(), 10u);
    EXPECT_DOUBLE_EQ(table.GetPsatAt(0), 600.193);
    EXPECT_DOUBLE_EQ(table.GetTemperatureAt(9), 78.85);
    // One version byte, a 32-bit count and two doubles per point: 1 + 4 + 10 x 16 = 165.
    EXPECT_EQ(table.GetDataSize(), 165u);
    EXPECT_EQ(Bytes(table).size(), 165u);
}

TEST(PsatVsTDC, RoundTripAndOlderTableForm) {
    CPsatVsTDC table;
    table.Clear();
    table.AddPoint(100.5, 70.0);
    table.AddPoint(200.25, 71.5);
    std::vector<uint8_t> bytes = Bytes(table);
    CPsatVsTDC back;
    CInStream in(bytes);
    ASSERT_NE(back.Read(in), 0);
    EXPECT_TRUE(back == table);

    // Version 1: u16 count, u16, the default element, then the elements (u16 2, x, y).
    COutStream old;
    old.PutU8(1);
    old.PutU16(3);
    old.PutU16(0);
    old.PutU16(2);
    old.PutF64(0);
    old.PutF64(0);
    for (int i = 0; i < 3; ++i) {
        old.PutU16(2);
        old.PutF64(500.0 + i);
        old.PutF64(75.0 + i);
    }
    CInStream oldIn(old.Bytes());
    // back holds two points by now, so a count of 3 shows that Read replaces the points instead of
    // appending to them.
    ASSERT_NE(back.Read(oldIn), 0);
    ASSERT_EQ(back.GetCount(), 3u);
    EXPECT_DOUBLE_EQ(back.GetPsatAt(2), 502.0) << "x is the pressure";
    EXPECT_DOUBLE_EQ(back.GetTemperatureAt(2), 77.0) << "y is the temperature";
}

TEST(PsatVsTDC, DamagedStreamsFailAndLeaveDefaults) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    COutStream huge;
    // Claims 4294967295 points with only 8 bytes left, half of one point, so the count has to be
    // checked against the rest of the stream before it is used.
    huge.PutU8(2);
    huge.PutU32(0xFFFFFFFF);
    huge.PutF64(1.0);
    COutStream oldHuge;
    oldHuge.PutU8(1);
    oldHuge.PutU16(60000);
    oldHuge.PutU16(0);
    COutStream newer;
    newer.PutU8(3);
    newer.PutU32(0);
    const Case cases[] = {
        {"count beyond the bytes", huge.Take()},
        {"old count beyond the bytes", oldHuge.Take()},
        {"newer version", newer.Take()},
        {"version 0", {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        CPsatVsTDC table;
        // The table is emptied first, so ten points afterwards can only come from Read restoring
        // the defaults.
        table.Clear();
        CInStream in(c.bytes);
        EXPECT_EQ(table.Read(in), 0) << c.what;
        EXPECT_EQ(table.GetCount(), 10u) << c.what << ": back to the defaults";
    }
}

// The index is the place the new point would take. Inside the table the point is the midpoint of
// its two neighbours; at 0 or at the count it continues the step between the two outermost points.
TEST(PsatVsTDC, NewPointsExtrapolateAtTheEndsAndSplitInside) {
    CPsatVsTDC five;
    while (five.GetCount() > 5) five.RemovePoint(five.GetCount() - 1);
    struct Case {
        size_t index;
        double p, t;
    };
    const Case cases[] = {
        {5, 763.818, 77.4},     // 2 x (742.119, 77.15) - (720.42, 76.9)
        {1, 617.3525, 75.625},  // midpoint of the first two
        {0, 565.874, 74.95},    // 2 x (600.193, 75.4) - (634.512, 75.85)
    };
    for (const Case& c : cases) {
        CPsatVsTDC::SPoint p = NewPsatPoint(five, c.index);
        EXPECT_NEAR(p.psat, c.p, 1e-9) << c.index;
        EXPECT_NEAR(p.temperatureK, c.t, 1e-9) << c.index;
    }

    CPsatVsTDC steep;
    steep.Clear();
    // Extrapolation gives 2 x 10 - 50 = -30 for the pressure, which is held at 0.1, and 2 x 2 - 10
    // = -6 for the temperature, which is replaced by 2 / 2 = 1.
    steep.AddPoint(10.0, 2.0);
    steep.AddPoint(50.0, 10.0);
    CPsatVsTDC::SPoint first = NewPsatPoint(steep, 0);
    EXPECT_DOUBLE_EQ(first.psat, 0.1) << "never below the smallest pressure";
    EXPECT_DOUBLE_EQ(first.temperatureK, 1.0) << "a negative temperature becomes half the first";
    steep.Clear();
    // Here extrapolation gives 1000980 and 1006, which are cut to the upper limits 999999 and 999.
    steep.AddPoint(999000.0, 990.0);
    steep.AddPoint(999990.0, 998.0);
    CPsatVsTDC::SPoint last = NewPsatPoint(steep, 2);
    EXPECT_DOUBLE_EQ(last.psat, 999999.0);
    EXPECT_DOUBLE_EQ(last.temperatureK, 999.0);
    steep.Clear();
    EXPECT_DOUBLE_EQ(NewPsatPoint(steep, 0).psat, 0.1);
    // A single point gives no step to continue, so the new one keeps its temperature and adds 0.1
    // to its pressure.
    steep.AddPoint(5.0, 7.0);
    EXPECT_DOUBLE_EQ(NewPsatPoint(steep, 1).psat, 5.1);
    EXPECT_DOUBLE_EQ(NewPsatPoint(steep, 1).temperatureK, 7.0);
}

TEST(PsatVsTDC, XmlHasOnePointElementPerPoint) {
    CPsatVsTDC table;
    pugi::xml_document doc;
    pugi::xml_node data = doc.append_child("data");
    table.WriteXml(data);
    int count = 0;
    for (pugi::xml_node p : data.children("point")) {
        (void)p;
        ++count;
    }
    EXPECT_EQ(count, 10);
    pugi::xml_node first = data.child("point");
    EXPECT_STREQ(first.child("saturationPressure").text().get(), "600.193");
    EXPECT_STREQ(first.child("temperature").text().get(), "75.4");
}

// ---- mass spectra ----

namespace {

// Pads both lists with zeros to ten peaks, so a case states only the peaks it needs, and an entry
// with empty lists can serve as a search key by name.
SMassSpecTableEntry Entry(const std::string& name, std::vector<double> masses,
                          std::vector<double> intensities) {
    SMassSpecTableEntry e;
    e.name = S(name);
    masses.resize(10, 0.0);
    intensities.resize(10, 0.0);
    e.masses = masses;
    e.intensities = intensities;
    return e;
}

// Builds one line of a defaults file with tabs between the fields. With an empty first text no tab
// comes before the first value, which is the form of an intensity line.
std::string Line(const std::string& first, const std::vector<double>& values) {
    std::string line = first;
    for (double v : values) line += (line.empty() ? "" : "\t") + std::to_string(v);
    return line;
}

}  // namespace

TEST(MassSpec, RelativeIntensityStopsAtTheFirstZeroIntensity) {
    // The sum stops at the zero intensity as well: it is 100 + 50 = 150 and not 170, so mass 14
    // gets 50 / 150.
    SMassSpecTableEntry e = Entry("N2", {28, 14, 0, 29}, {100, 50, 0, 20});
    EXPECT_DOUBLE_EQ(e.GetRelativeIntensity(14), 50.0 / 150.0);
    EXPECT_DOUBLE_EQ(e.GetRelativeIntensity(29), 0.0) << "beyond the zero intensity";
    SMassSpecTableEntry none;
    none.masses.clear();
    EXPECT_EQ(none.GetRelativeIntensity(28), 0.0);
}

// The bad entry is refused because it has intensity 5 at mass 0. An index out of range answers an
// entry with an empty name, which is how a caller recognises a miss.
TEST(MassSpec, ListRefusesInvalidComponentsAndFindsNothingAsEmpty) {
    CMassSpecList list;
    EXPECT_FALSE(list.Append(Entry("bad", {28, 0}, {100, 5})));
    EXPECT_FALSE(list.InsertOrReplace(Entry("bad", {28, 0}, {100, 5})));
    EXPECT_FALSE(list.Append(Entry("", {28}, {100})));
    EXPECT_TRUE(list.Append(Entry("N2", {28}, {100})));
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_TRUE(list.Find(5).name.IsEmpty());
    EXPECT_TRUE(list.Find(-1).name.IsEmpty());
    EXPECT_EQ(list.IndexOf(Entry("Ar", {40}, {100})), -1);
    EXPECT_TRUE(list.RemoveByName(Entry("N2", {}, {})));
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(list.Append(Entry("Ar", {40}, {100}))) << "the tail was reset with the removal";
    EXPECT_EQ(list.Find(0).name.ToUtf8(), "Ar");
}

TEST(MassSpec, InsertOrReplaceSortsPeaksAndReplacesOnlyTheFirst) {
    CMassSpecList list;
    // By falling intensity, 28 (100) and 12 (50) come first, then 44 and 16 with 20 each in the
    // order given, so the sort has to be stable.
    list.InsertOrReplace(Entry("CO2", {44, 28, 16, 12}, {20, 100, 20, 50}));
    const SMassSpecTableEntry& co2 = list.Find(0);
    EXPECT_EQ(co2.intensities[0], 100);
    EXPECT_EQ(co2.masses[0], 28);
    EXPECT_EQ(co2.masses[1], 12);
    EXPECT_EQ(co2.masses[2], 44) << "equal intensities keep their order";
    EXPECT_EQ(co2.masses[3], 16);
    list.InsertOrReplace(Entry("CO2", {44}, {7}));
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.Find(0).intensities[0], 7);
}

TEST(MassSpec, ListRoundTripAndBoundedRead) {
    CMassSpecList list;
    list.Append(Entry("N2", {28, 14}, {100, 7}));
    list.Append(Entry("Ar", {40, 20}, {100, 10}));
    std::vector<uint8_t> bytes = Bytes(list);
    EXPECT_EQ(bytes.size(), list.GetDataSize());
    CMassSpecList back;
    CInStream in(bytes);
    ASSERT_NE(back.Read(in), 0);
    EXPECT_TRUE(back == list);

    // Announces 60000 entries with one byte left. back held two entries, so a count of 0 shows
    // that a failed read empties the list.
    COutStream damaged;
    damaged.PutU8(1);
    damaged.PutU16(60000);
    damaged.PutU8(0);
    CInStream din(damaged.Bytes());
    EXPECT_EQ(back.Read(din), 0);
    EXPECT_EQ(back.GetCount(), 0);

    // A component claiming a billion peaks is damage, not a reason to allocate.
    COutStream peaks;
    peaks.PutU8(1);
    peaks.PutU16(1);
    CStr(u"X").Write(peaks);
    peaks.PutU32(1000000000);
    peaks.PutZeros(16);
    CInStream pin(peaks.Bytes());
    EXPECT_EQ(back.Read(pin), 0);
}

// A component takes two lines, the name with ten masses and then ten intensities; the line
// starting with # is skipped. Each component goes to the front and replaces the front entry only
// when the names match. The second Ar therefore replaces the first, but the second carbon monoxide
// finds Ar in front and is added, which makes three entries.
TEST(MassSpec, DefaultsFileRules) {
    CScratch dir;
    const std::vector<double> m1 = {28, 14, 29, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<double> i1 = {50, 100, 1, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<double> m2 = {40, 20, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<double> i2 = {100, 10, 0, 0, 0, 0, 0, 0, 0, 0};
    std::string text;
    text += "# reference gases\n";
    text += Line("Carbon monoxide", m1) + "\n" + Line("", i1) + "\n";
    text += Line("Ar", m2) + "\n" + Line("", i2) + "\n";
    text += Line("Ar", m2) + "\n" + Line("", {100, 20, 0, 0, 0, 0, 0, 0, 0, 0}) + "\n";
    text += Line("Carbon monoxide", m1) + "\n" + Line("", {1, 2, 3, 0, 0, 0, 0, 0, 0, 0}) + "\n";
    text += "\n";
    text += Line("Kr", m2) + "\n" + Line("", i2) + "\n";
    dir.Write("MS-GAS.DEF", text);

    CMassSpecList list;
    ReadMassSpecDefaults(dir.File("MS-GAS.DEF"), list);
    ASSERT_EQ(list.GetCount(), 3) << "the blank line ends the reading; Kr is not read";
    EXPECT_EQ(list.Find(0).name.ToUtf8(), "Carbon monoxide") << "last read comes first";
    EXPECT_EQ(list.Find(0).masses[0], 29) << "peaks sorted by falling intensity";
    EXPECT_EQ(list.Find(1).name.ToUtf8(), "Ar");
    EXPECT_EQ(list.Find(1).intensities[1], 20) << "a repeat right after replaces";
    EXPECT_EQ(list.Find(2).name.ToUtf8(), "Carbon monoxide") << "a repeat further on is kept";
    EXPECT_EQ(list.Find(2).masses[0], 14);

    // N2 has two masses instead of ten, so the reading stops there and never reaches the complete
    // Ar lines. list still held three entries, so the count of 0 also shows that a new reading
    // drops the old content.
    dir.Write("bad.DEF", Line("N2", {28, 14}) + "\n" + Line("", i1) + "\n" + Line("Ar", m2) + "\n" +
                             Line("", i2) + "\n");
    ReadMassSpecDefaults(dir.File("bad.DEF"), list);
    EXPECT_EQ(list.GetCount(), 0) << "a short masses line ends the reading";
    ReadMassSpecDefaults(dir.File("missing.DEF"), list);
    EXPECT_EQ(list.GetCount(), 0);
}

// The table is the user's data: it is kept in the user's data folder, written there once from the
// defaults, and never written beside the program or rewritten when unchanged.
TEST(MassSpec, TableLivesInTheUserDataFolderAndIsWrittenOnlyWhenNew) {
    CScratch dir;
    CQuietSink sink;
    const std::string program = dir.File("program");
    // Only the program folder is created here; the user folder has to come into being when the
    // table is saved.
    const std::string user = dir.File("user");
    std::filesystem::create_directories(program);
    SetProgramFilePath(S(program + "/6573"));
    SetUserDataFolder(S(user));
    dir.Write("program/MS-GAS.DEF", Line("N2", {28, 14, 0, 0, 0, 0, 0, 0, 0, 0}) + "\n" +
                                        Line("", {100, 7, 0, 0, 0, 0, 0, 0, 0, 0}) + "\n");
    // The instance is shared by the whole process. Dropping it makes the next GetInstance build a
    // new one from the paths set above.
    CMassSpecTable::ResetInstance();
    {
        CMassSpecTable& table = CMassSpecTable::GetInstance();
        EXPECT_EQ(table.GetCount(), 1);
        EXPECT_EQ(table.FindByEntry(Entry("N2", {}, {})).masses[0], 28);
        EXPECT_TRUE(table.FindByEntry(Entry("Xe", {}, {})).name.IsEmpty());
    }
    EXPECT_FALSE(std::filesystem::exists(program + "/MS-GAS.DAT"));
    ASSERT_TRUE(std::filesystem::exists(user + "/MS-GAS.DAT"));
    const auto written = std::filesystem::last_write_time(user + "/MS-GAS.DAT");
    const auto size = std::filesystem::file_size(user + "/MS-GAS.DAT");

    // The next run reads the user's table, even when the defaults have changed since.
    dir.Write("program/MS-GAS.DEF", "");
    CMassSpecTable::ResetInstance();
    // The defaults file is empty by now, so the one entry can only come from the saved table.
    EXPECT_EQ(CMassSpecTable::GetInstance().GetCount(), 1);
    EXPECT_EQ(std::filesystem::last_write_time(user + "/MS-GAS.DAT"), written);
    EXPECT_EQ(std::filesystem::file_size(user + "/MS-GAS.DAT"), size);
    // Without this reset the shared instance would carry the entry of this test into a later one.
    CMassSpecTable::ResetInstance();
    SetUserDataFolder(CStr());
}
