// The foreign data-file reader: its layout, the statuses, and the refusal without REFPROP.
#include <gtest/gtest.h>

#include "desktop/gas/nist_refprop.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/report/foreign_data_file.h"

namespace {

// A file of the layout with the given points (first of each group) and helium volumes.
std::vector<uint8_t> MakeFile(const std::vector<std::array<double, 13>>& points, char version,
                              float volume1, float stored1, float stored2) {
    // Fields are written back to back with no offsets, so changing one width shifts everything
    // after it.
    qvx::CByteWriter w;
    w.PutU16(0);
    w.PutFixedText("first", 32);
    w.PutFixedText("second", 32);
    w.PutFixedText(std::string(1, version), 10);
    // The four fields above take 2 + 32 + 32 + 10 = 76 bytes; the zeros fill up the rest of the
    // header.
    w.PutZeros(CForeignDataFile::kHeaderSize - 76);
    w.PutZeros(4 * 132 + 15 * 12 + 15 * 8 + 2);
    // From here to the point count the fields must add up to kConditionsSize, 762 bytes as
    // written, because the damaged-count test finds the count by that offset.
    w.PutI16(-196);  // temperature 1 in Celsius
    w.PutZeros(4 * 2 + 3 * 4 + 400 + 2 * 4 + 10);
    w.PutFixedText("N2", 40);
    w.PutU8(1);
    w.PutZeros(1 + 204);
    w.PutI16(25);
    w.PutZeros(3 * 2 + 4 + 2 * 2);
    w.PutF32(stored1);
    w.PutZeros(12);
    w.PutF32(stored2);
    w.PutZeros(12);
    w.PutF32(2.0f);
    w.PutF32(volume1);
    w.PutZeros(2 * 4 + 12);
    w.PutU32(static_cast<uint32_t>(points.size()));
    for (const auto& p : points) {
        // Each point becomes four records of 2 + 2 + 13 x 8 = 108 bytes. Only the first holds the
        // values; the others hold -1, so reading the wrong record shows.
        for (int g = 0; g < 4; ++g) {
            w.PutU16(0);
            w.PutU16(0);
            for (double v : p) w.PutF64(g == 0 ? v : -1);
        }
    }
    return w.Take();
}

TEST(ForeignDataFile, StatusesOfMissingAndDamagedFiles) {
    rtest::CScratchDir dir;
    std::string path = dir.File("run.HIsh");
    EXPECT_EQ(CForeignDataFile(path).GetStatus(), kForeignFileMissing);
    std::array<double, 13> p{};
    p[3] = 20;  // Celsius: raised by 273.15
    p[1] = 2;
    p[10] = 1;
    p[9] = 25;
    auto good = MakeFile({p, p}, '7', 10.0f, 5.0f, 6.0f);
    rtest::WriteAll(path, good);
    // The placeholder is needed because the error text is searched for the companion's name.
    StringTable::Set(kMsgForeignUnreadable, CStr(u"Cannot read %s"));
    CForeignDataFile noCompanion(path);
    EXPECT_EQ(noCompanion.GetStatus(), kForeignCompanionMissing);
    EXPECT_NE(noCompanion.GetErrorText().ToUtf8().find("run.HIHe"), std::string::npos);

    // A companion cut short: its version decides the status.
    auto cut = good;
    // Ten bytes less breaks the last record but leaves the header whole, so the version can still
    // be read.
    cut.resize(cut.size() - 10);
    rtest::WriteAll(dir.File("run.HIHe"), cut);
    EXPECT_EQ(CForeignDataFile(path).GetStatus(), kForeignCompanionUnreadable);
    auto old = MakeFile({p, p}, '5', 10.0f, 5.0f, 6.0f);
    old.resize(old.size() - 10);
    rtest::WriteAll(dir.File("run.HIHe"), old);
    EXPECT_EQ(CForeignDataFile(path).GetStatus(), kForeignCompanionUnreadableOld);

    // A group count beyond the bytes present fails before anything is kept.
    auto lying = good;
    // The count claims 268,435,456 groups of 432 bytes. That product is exactly 27 x 2^32, so a
    // size check done in 32 bits would wrap to zero and let it pass.
    qvx::CByteWriter::Encode<uint32_t>(0x10000000u, lying.data() + CForeignDataFile::kHeaderSize +
                                                        4 * 132 + 15 * 12 + 15 * 8 + 2 +
                                                        CForeignDataFile::kConditionsSize);
    // The companion is made whole again, so the status can only come from the main file.
    rtest::WriteAll(dir.File("run.HIHe"), good);
    rtest::WriteAll(path, lying);
    EXPECT_EQ(CForeignDataFile(path).GetStatus(), kForeignFileUnreadable);
}

TEST(ForeignDataFile, ReadsTheLayoutAndRefusesDosesWithoutRefProp) {
    // The expected status depends on the library being absent, so the test cannot run where it is
    // installed.
    if (qvx::IsRefPropInstalled()) GTEST_SKIP() << "a REFPROP library is installed here";
    rtest::CScratchDir dir;
    std::array<double, 13> p{};
    p[3] = 20;
    p[1] = 2;
    p[10] = 1;
    p[9] = 25;
    // The helium steps give a negative free space (final above dose): the stored values serve.
    std::array<double, 13> he = p;
    // Entry 1 is the dose and entry 10 the final value: 1 against 2 here, where the sample's
    // points have 2 against 1.
    he[1] = 1;
    he[10] = 2;
    rtest::WriteAll(dir.File("run.HIHe"), MakeFile({he, he}, '7', 10.0f, 5.0f, 6.0f));
    rtest::WriteAll(dir.File("run.HIsh"), MakeFile({p, p, p}, '7', 10.0f, 5.0f, 6.0f));
    CForeignDataFile f(dir.File("run.HIsh"));
    EXPECT_EQ(f.GetStatus(), kForeignNoRefProp);
    EXPECT_FALSE(f.IsValid());
    // The refusal comes after parsing: version, gas name, free space and points are filled in
    // while the pressures stay empty.
    EXPECT_TRUE(f.m_pressures.empty());
    EXPECT_EQ(f.GetVersion(), 7);
    EXPECT_EQ(f.m_gasName, CStr(u"N2"));
    EXPECT_DOUBLE_EQ(f.m_freeSpace1, 5.0);
    EXPECT_DOUBLE_EQ(f.m_freeSpace2, 6.0);
    ASSERT_EQ(f.m_points.size(), 3u);
    // 20 + 273.15 = 293.15; the tolerance leaves room for a single-precision offset.
    EXPECT_NEAR(f.m_points[0].r[3], 293.15, 1e-4);
    EXPECT_NEAR(f.m_temperature1K, 77.15, 1e-4);
}

}  // namespace
