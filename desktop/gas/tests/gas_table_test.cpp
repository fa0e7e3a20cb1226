/*
 * Checks the compressibility table from two sides: how it is stored and what it computes. The
 * storage tests write a table as text or as bytes, read it into a second object and compare, then
 * feed damaged, older and oversized input and expect a status or a refusal. The other tests
 * interpolate factors, saturation pressure and temperature, and liquid volume, mostly on one small
 * nitrogen table. Its rows are pressures in mmHg, its columns temperatures in K, and -1 stands for
 * a missing factor.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "desktop/gas/gas_compressibility_table.h"

using namespace qvx;

namespace {

// The shared table, with its gaps placed on purpose. The factor at 800 mmHg and 70 K is missing,
// the sublimation list is zero throughout, and the last column has neither saturation pressure nor
// liquid volume because 298.15 K lies above the critical temperature.
CGasCompressibilityTable Nitrogen() {
    CGasCompressibilityTable t;
    t.m_molarMass = 28.0134;
    t.m_numberOfAtoms = 2;
    t.m_hardSphereDiameter = 3.681;
    t.m_thermalConductivity = 0.0258;
    t.m_specificHeatCapacity = 1.04;
    t.m_kalrez = 1;
    t.m_criticalTemperatureK = 126.19;
    t.m_criticalPressureMmHg = 25470;
    t.m_triplePointTemperatureK = 63.15;
    t.m_triplePointPressureMmHg = 94.0;
    // A function that returns a value cannot use ASSERT_TRUE, so a refused table is reported with
    // EXPECT_TRUE.
    EXPECT_TRUE(t.SetData({0, 100, 400, 800}, {70, 77.35, 90, 298.15},
                          {{1, 1, 1, 1},
                           {0.99, 0.995, 0.997, 0.99999},
                           {0.96, 0.98, 0.99, 0.9996},
                           {-1, 0.96, 0.98, 0.9992}},
                          {287.6, 760.0, 2694.2, 0}, {0, 0, 0, 0}, {0.1, 0.2, 0.3, 0.4},
                          {33.0, 34.68, 37.0, 0}));
    return t;
}

// Per process, so that two test runs at once do not share files.
std::string TempPath(const std::string& name) {
    return testing::TempDir() + "/gas-" + std::to_string(getpid()) + "-" + name;
}

}  // namespace

// Compares with exact equality, so the text must carry enough digits to restore each double, and
// the -1 of the missing factor must survive as well.
TEST(GasCompressibilityTable, SaveAndLoadRoundTrip) {
    CGasCompressibilityTable t = Nitrogen();
    const std::string path = TempPath("n2.FPI");
    ASSERT_EQ(t.SaveToFile(path), CGasCompressibilityTable::kOk);
    const std::string text = t.SaveToText();
    EXPECT_EQ(text.substr(0, 7), "FPIv7\r\n");
    CGasCompressibilityTable back;
    ASSERT_EQ(back.LoadFromFile(path), CGasCompressibilityTable::kOk);
    // Loading from a file also records where the table came from.
    EXPECT_EQ(back.m_path, path);
    EXPECT_EQ(back.m_numberOfAtoms, 2);
    EXPECT_EQ(back.m_kalrez, 1);
    EXPECT_EQ(back.m_molarMass, 28.0134);
    EXPECT_EQ(back.m_specificHeatCapacity, 1.04);
    EXPECT_EQ(back.m_triplePointPressureMmHg, 94.0);
    EXPECT_EQ(back.m_pressuresMmHg, t.m_pressuresMmHg);
    EXPECT_EQ(back.m_temperaturesK, t.m_temperaturesK);
    EXPECT_EQ(back.m_z, t.m_z);
    EXPECT_EQ(back.m_psatMmHg, t.m_psatMmHg);
    EXPECT_EQ(back.m_vliquidCm3PerMol, t.m_vliquidCm3PerMol);
    EXPECT_EQ(back.m_gamma, t.m_gamma);
}

TEST(GasCompressibilityTable, PressuresThatDifferPastFifteenDigitsStayDistinct) {
    // 100 and its next representable neighbour print alike to 15 significant digits.
    CGasCompressibilityTable t = Nitrogen();
    // If both were written with 15 digits, the file would hold two equal pressures, and pressures
    // that do not rise are refused on loading.
    const double close = std::nextafter(100.0, 200.0);
    ASSERT_TRUE(t.SetData({0, 100, close, 800}, t.m_temperaturesK, t.m_z, t.m_psatMmHg,
                          t.m_psubMmHg, t.m_gamma, t.m_vliquidCm3PerMol));
    CGasCompressibilityTable back;
    ASSERT_EQ(back.LoadFromText(t.SaveToText()), CGasCompressibilityTable::kOk);
    EXPECT_EQ(back.m_pressuresMmHg, t.m_pressuresMmHg);
    EXPECT_EQ(back.SaveToText(), t.SaveToText());
}

// Runs one text per status. The code built first is shared by several cases, so each case differs
// from a good file in one place.
TEST(GasCompressibilityTable, StatusOfDamagedAndOlderFiles) {
    const std::string header7 =
        "FPIv7\nnumber_of_atoms\t2\nmw\t28\nMFC\t1\nKalrez\t0\nHSD\t3.6\nTC\t0.02\n"
        "specific_heat_capacity\t1.1\nTcrit\t126\nPcrit\t25000\nTtrip\t63\nPtrip\t94\n";
    const std::string arrays = "psat\t300\t760\npsub\t0\t0\ngamma\t0\t0\nvliquid\t34\t35\n";
    struct Case {
        const char* what;
        std::string text;
        int status;
    };
    // Forty temperatures and 3600 rows, with lines that are otherwise invalid. The expected status
    // is the one for size, so the size is judged before the lines are read.
    std::string big =
        "FPIv7\nnumber_of_atoms\t1\nMW\t1\nMFC\t1\nKalrez\t0\nHSD\t0\nTC\t0\nspecific_heat_"
        "capacity\t1\nTcrit\t1\nPcrit\t1\nTtrip\t0\nPtrip\t0\ntemperature";
    for (int j = 0; j < 40; ++j) big += "\t" + std::to_string(70 + j);
    big += "\n";
    for (int i = 0; i < 3600; ++i) big += "x\n";
    // A first pressure of 0 is refused because the table adds a row for pressure 0 itself, and the
    // file's first row has to lie above it.
    const Case cases[] = {
        {"complete, lower-case key accepted",
         header7 + "temperature\t70\t80\n" + arrays + "100\t0.99\t0.995\n", 0},
        {"missing factor", header7 + "temperature\t70\t80\n" + arrays + "100\t0.99\n", 1},
        {"extra factor", header7 + "temperature\t70\t80\n" + arrays + "100\t0.99\t0.995\t0.5\n", 1},
        {"older version",
         "FPIv6\nMW\t28\nMFC\t1\nKalrez\t0\nHSD\t3.6\nTC\t0."
         "02\nTcrit\t126\nPcrit\t25000\nTtrip\t63\nPtrip\t94\n"
         "temperature\t70\t80\n" +
             arrays + "100\t0.99\t0.995\n",
         2},
        {"no version line",
         "temps\t70\t80\npsat\t300\t760\ngamma\t0\t0\nvliquid\t34\t35\n100\t0.99\t0.995\n", 2},
        {"wrong key", "FPIv7\nnumber_of_atoms\t2\nMX\t28\n", 3},
        {"array line one value short",
         header7 + "temperature\t70\t80\npsat\t300\n" +
             "psub\t0\t0\ngamma\t0\t0\nvliquid\t34\t35\n",
         3},
        {"too few lines", header7 + "temperature\t70\t80\npsat\t300\t760\n", 3},
        {"equal temperatures", header7 + "temperature\t77.3\t77.3\n" + arrays, 4},
        {"first pressure 0", header7 + "temperature\t70\t80\n" + arrays + "0\t0.99\t0.995\n", 5},
        {"pressures fall",
         header7 + "temperature\t70\t80\n" + arrays + "100\t0.99\t0.995\n50\t0.9\t0.9\n", 5},
        {"not a number", header7 + "temperature\t70\t80\n" + arrays + "abc\t0.99\t0.995\n", 6},
        {"too large", big, 10},
    };
    for (const auto& c : cases) {
        CGasCompressibilityTable t;
        EXPECT_EQ(t.LoadFromText(c.text), c.status) << c.what;
    }
}

TEST(GasCompressibilityTable, OlderFilesKeepDefaultsAndMissingFactorsAreMinusOne) {
    CGasCompressibilityTable t;
    // The last row lacks a factor, yet the status names the older version: that status takes
    // precedence over the one for a missing factor.
    ASSERT_EQ(
        t.LoadFromText(
            "FPIv6\r\n# a comment\r\nMW\t28\r\nMFC\t1\r\nKalrez\t0\r\nHSD\t3.6\r\nTC\t0.02\r\n"
            "Tcrit\t126\r\nPcrit\t25000\r\nTtrip\t63\r\nPtrip\t94\r\n"
            "temperature\t70\t80\r\npsat\t300\t760\r\npsub\t0\t0\r\ngamma\t0\t0\r\nvliquid\t34\t35"
            "\r\n"
            "100\t0.99\t0.995\r\n200\t0.98\r\n"),
        CGasCompressibilityTable::kOlderVersion);
    // Version 6 has no line for atoms or heat capacity, so both keep their default of 1.
    EXPECT_EQ(t.m_numberOfAtoms, 1);
    EXPECT_EQ(t.m_specificHeatCapacity, 1.0);
    EXPECT_EQ(t.m_molarMass, 28);
    // Two rows in the file make three in the table, because a row of ones for pressure 0 comes
    // first.
    ASSERT_EQ(t.m_z.size(), 3u);
    EXPECT_EQ(t.m_z[0], (std::vector<double>{1, 1}));
    EXPECT_EQ(t.m_z[2][1], -1);
    // Z at the missing cell's corner comes from its other neighbour.
    EXPECT_NEAR(t.GetCompressibility(200, 80), 0.98, 1e-12);

    CGasCompressibilityTable v1;
    // Without a version line the temperature key may be "T", and the sublimation line may be
    // absent; it is then filled with zeros.
    ASSERT_EQ(v1.LoadFromText(
                  "T\t70\t80\npsat\t300\t760\ngamma\t0\t0\nvliquid\t34\t35\n100\t0.99\t0.995\n"),
              CGasCompressibilityTable::kOlderVersion);
    EXPECT_EQ(v1.m_temperaturesK, (std::vector<double>{70, 80}));
    EXPECT_EQ(v1.m_pressuresMmHg, (std::vector<double>{0, 100}));
    EXPECT_EQ(v1.m_psubMmHg, (std::vector<double>{0, 0}));
}

TEST(GasCompressibilityTable, CompressibilityIsBilinearAndClampsToEndSegments) {
    CGasCompressibilityTable t = Nitrogen();
    // Midway in both directions between (100, 77.35) .. (400, 90).
    const double zLow = 0.995 + (0.997 - 0.995) * 0.5, zHigh = 0.98 + (0.99 - 0.98) * 0.5;
    // zLow is 0.996 and zHigh 0.985, so the point in the middle is 0.9905.
    EXPECT_NEAR(t.GetCompressibility(250, (77.35 + 90) / 2), (zLow + zHigh) / 2, 1e-12);
    // The row for pressure 0 holds ones, so the temperature has no influence there.
    EXPECT_NEAR(t.GetCompressibility(0, 80), 1.0, 1e-12);
    // Beyond the last pressure: extrapolated from the last segment.
    EXPECT_NEAR(t.GetCompressibility(1200, 298.15), 0.9996 + (0.9992 - 0.9996) * 2, 1e-12);
    // The missing value at (800, 70) is replaced by its neighbour along the row.
    EXPECT_NEAR(t.GetCompressibility(800, 70), 0.96, 1e-12);
    CGasCompressibilityTable empty;
    // An empty table answers as an ideal gas, whereas the saturation functions report failure.
    EXPECT_EQ(empty.GetCompressibility(100, 77), 1.0);
    double p = 0;
    EXPECT_FALSE(empty.GetSaturationPressure(p, 77, false));
}

TEST(GasCompressibilityTable, SaturationCurveFollowsClausiusClapeyron) {
    CGasCompressibilityTable t = Nitrogen();
    double p = 0, temperature = 0;
    ASSERT_TRUE(t.GetSaturationPressure(p, 77.35, false));
    EXPECT_NEAR(p, 760, 1e-9);
    // Between table points ln P is linear in 1/T.
    ASSERT_TRUE(t.GetSaturationPressure(p, 80, false));
    // The slope of ln P over 1/T in the segment from 77.35 to 90 K, which contains 80 K.
    const double b = std::log(2694.2 / 760.0) / (1 / 90.0 - 1 / 77.35);
    EXPECT_NEAR(std::log(p), std::log(760.0) + b * (1 / 80.0 - 1 / 77.35), 1e-12);
    // Inverts the pressure just computed, so both directions must use the same segment.
    ASSERT_TRUE(t.GetSaturationTemperature(temperature, p, false));
    EXPECT_NEAR(temperature, 80, 1e-9);
    // Below the first temperature: the first segment extrapolates.
    EXPECT_TRUE(t.GetSaturationPressure(p, 65, false));
    EXPECT_LT(p, 287.6);
    EXPECT_FALSE(t.GetSaturationPressure(p, 130, false));  // above the critical temperature
    // 30000 exceeds the critical pressure of 25470, just as 130 exceeds 126.19 above.
    EXPECT_FALSE(t.GetSaturationTemperature(temperature, 30000, false));
    // No sublimation column: the sublimation flag falls back to the liquid curve.
    ASSERT_TRUE(t.GetSaturationTemperature(temperature, 760, true));
    EXPECT_NEAR(temperature, 77.35, 1e-9);

    // Zero means that the critical value is unknown, and then even a temperature listed in the
    // table gets no answer.
    t.m_criticalTemperatureK = 0;
    EXPECT_FALSE(t.GetSaturationPressure(p, 77.35, false));
    t.m_criticalPressureMmHg = 0;
    EXPECT_FALSE(t.GetSaturationTemperature(temperature, 760, false));
}

// Where ln P equals the curve's constant the inversion has no finite temperature: it fails
// instead of answering a made-up one.
TEST(GasCompressibilityTable, SaturationTemperatureWithoutASolutionFails) {
    // One segment of the curve, so every pressure is inverted on it.
    CGasCompressibilityTable t;
    t.m_criticalTemperatureK = 126.19;
    // Set far out of reach, so that the check against the critical pressure cannot be what refuses
    // the calls below.
    t.m_criticalPressureMmHg = 1e30;
    ASSERT_TRUE(
        t.SetData({0, 760}, {70, 77.35}, {{1, 1}, {1, 1}}, {287.6, 760.0}, {0, 0}, {0, 0}, {0, 0}));
    // The curve's constant a, as the table computes it: ln P = a + b / T.
    const double b = (std::log(760.0) - std::log(287.6)) / (1.0 / 77.35 - 1.0 / 70);
    const double a = std::log(287.6) - b / 70;
    double p = std::exp(a);
    // Moves p by one representable value at a time towards the point where its logarithm equals a
    // exactly. Rounding makes exp(a) miss it by a little, so 64 steps are the bound.
    for (int i = 0; i < 64 && std::log(p) != a; ++i)
        p = std::nextafter(p, std::log(p) < a ? HUGE_VAL : 0.0);
    ASSERT_EQ(std::log(p) - a, 0.0);
    // A value no valid answer can have, to show that a failed call leaves it alone.
    double temperature = -1;
    EXPECT_FALSE(t.GetSaturationTemperature(temperature, p, false));
    EXPECT_EQ(temperature, -1);  // untouched
    // Above it the formula gives a negative temperature: no answer either.
    EXPECT_FALSE(t.GetSaturationTemperature(temperature, 2 * p, false));
    EXPECT_TRUE(t.GetSaturationTemperature(temperature, 760, false));
    EXPECT_NEAR(temperature, 77.35, 1e-9);
}

TEST(GasCompressibilityTable, LiquidVolumeAndClampedCompressibility) {
    CGasCompressibilityTable t = Nitrogen();
    EXPECT_NEAR(t.GetLiquidMolarVolume(77.35), 34.68, 1e-12);
    EXPECT_NEAR(t.GetLiquidMolarVolume(80), 34.68 + (37.0 - 34.68) * (80 - 77.35) / (90 - 77.35),
                1e-12);
    // 100 K lies between 90 K and a column whose volume is 0, and a zero ends the usable values.
    EXPECT_EQ(t.GetLiquidMolarVolume(100), 0);  // beyond the run of values

    // A table that has no gas value below 80 K: the saturation temperature within 5 K serves.
    CGasCompressibilityTable g;
    g.m_criticalTemperatureK = 126;
    g.m_criticalPressureMmHg = 25000;
    ASSERT_TRUE(g.SetData({0, 760}, {77.35, 80}, {{1, 1}, {-1, 0.97}}, {760, 1000}, {0, 0}, {0, 0},
                          {0, 0}));
    double used = 0;
    // The factor at 760 mmHg and 77.35 K is missing, so the answer is the 0.97 of the 80 K column.
    EXPECT_NEAR(g.GetCompressibilityClamped(760, 77.35, &used), 0.97, 1e-12);
}

TEST(GasCompressibilityTable, StreamFormRoundTripAndDamage) {
    const CGasCompressibilityTable t = Nitrogen();
    CByteWriter w;
    t.WriteData(w);
    // The size announced beforehand must match the bytes written exactly.
    EXPECT_EQ(w.Size(), t.GetDataSize());
    CGasCompressibilityTable back;
    CByteReader r(w.Bytes());
    ASSERT_TRUE(back.ReadData(r));
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(back.m_z, t.m_z);
    EXPECT_EQ(back.m_criticalPressureMmHg, t.m_criticalPressureMmHg);
    EXPECT_EQ(back.m_numberOfAtoms, 2);

    // Cuts before the first byte, early in the record, in its middle and one byte before its end.
    for (size_t cut : {size_t{0}, size_t{10}, w.Size() / 2, w.Size() - 1}) {
        std::vector<uint8_t> truncated(w.Bytes().begin(),
                                       w.Bytes().begin() + static_cast<ptrdiff_t>(cut));
        CGasCompressibilityTable keep = Nitrogen();
        // A marker that differs from the stored 28.0134, so a value taken over before the failure
        // would be noticed.
        keep.m_molarMass = 99;
        CByteReader rt(truncated);
        EXPECT_FALSE(keep.ReadData(rt)) << cut;
        EXPECT_EQ(keep.m_molarMass, 99) << cut;  // unchanged by a failed read
    }
    // A grid whose size disagrees with the axes is refused.
    std::vector<uint8_t> bytes = w.Bytes();
    // The last term covers the four pressures and four temperatures at 8 bytes each.
    const size_t gridRows = 113 - 16 - 8 + 8 * (4 + 4);  // offset of the grid's row count
    // The count becomes 3 while the pressure axis still has 4 entries.
    bytes[gridRows] = 3;
    CByteReader rb(bytes);
    EXPECT_FALSE(back.ReadData(rb));

    // An older (version 3) record: no atoms, MFC, Kalrez, TC or heat capacity; four columns.
    CByteWriter old;
    old.PutU8(3);
    old.PutF64(28);   // molar mass
    old.PutF64(3.6);  // hard-sphere diameter
    for (double v : {126.0, 25000.0, 63.0, 94.0}) old.PutF64(v);
    // Two pressures, then one temperature, each list preceded by its length. The grid that follows
    // states 2 rows and 1 column to match.
    old.PutU32(2);
    old.PutF64(0);
    old.PutF64(100);
    old.PutU32(1);
    old.PutF64(77);
    old.PutU32(2);
    old.PutU32(1);
    old.PutF64(1);
    old.PutF64(0.99);
    // Each list holds one value, 1 to 4 in order. The liquid volume is the last, which is why 4 is
    // expected below.
    for (int c = 0; c < 4; ++c) {
        old.PutU32(1);
        old.PutF64(c + 1.0);
    }
    CGasCompressibilityTable v3;
    CByteReader r3(old.Bytes());
    ASSERT_TRUE(v3.ReadData(r3));
    EXPECT_EQ(v3.m_numberOfAtoms, 1);
    EXPECT_EQ(v3.m_mfcFactor, 1.0);
    EXPECT_EQ(v3.m_molarMass, 28);
    EXPECT_EQ(v3.m_vliquidCm3PerMol, std::vector<double>{4});
}

// An empty grid with a column count that nothing backs: refused before anything is sized (it
// once built one row of that many values, gigabytes from a few bytes).
TEST(GasCompressibilityTable, EmptyGridWithAHugeColumnCountIsRefused) {
    // Builds a record that is valid up to the grid's column count, with the number of temperatures
    // free to agree or disagree with it.
    auto record = [](uint32_t temperatures, uint32_t cols) {
        CByteWriter w;
        w.PutU8(1);   // version 1: the axes and the grid only
        w.PutU32(0);  // no pressures
        w.PutU32(temperatures);
        for (uint32_t i = 0; i < temperatures; ++i) w.PutF64(77.35 + i);
        w.PutU32(0);  // rows
        w.PutU32(cols);
        return w.Take();
    };
    // An empty grid may state 0 columns or as many as there are temperatures. 0x1FFFFFFF columns
    // of 8 bytes would need about 4 GiB for one row.
    struct Case {
        uint32_t temperatures, cols;
        bool ok;
    } cases[] = {{0, 0, true},           {2, 0, true},           {2, 2, true},
                 {0, 0x1FFFFFFF, false}, {2, 0x1FFFFFFF, false}, {2, 3, false}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = record(c.temperatures, c.cols);
        CGasCompressibilityTable t;
        CByteReader in(bytes);
        EXPECT_EQ(t.ReadData(in), c.ok) << c.temperatures << " " << c.cols;
        // Holds for accepted and refused records alike: no rows are ever made up.
        EXPECT_TRUE(t.m_z.empty());
    }
}

TEST(GasCompressibilityTable, MissingFilesReportTheirStatus) {
    CGasCompressibilityTable t;
    // The folder itself does not exist, so the same path fails for reading and for writing, each
    // with its own status.
    EXPECT_EQ(t.LoadFromFile(TempPath("no-such-dir/none.FPI")),
              CGasCompressibilityTable::kCannotOpenForReading);
    EXPECT_EQ(t.SaveToFile(TempPath("no-such-dir/none.FPI")),
              CGasCompressibilityTable::kCannotCreateForWriting);
}
