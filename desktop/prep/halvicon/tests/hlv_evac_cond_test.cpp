// The evacuate/backfill conditions record as it is stored: four reals and the gas name, an older
// record without the name, and records it cannot read.
#include <gtest/gtest.h>

#include "desktop/prep/halvicon/hlv_degas.h"

namespace {

std::vector<uint8_t> EvacCondBytes(uint8_t version, const std::vector<double>& values) {
    COutStream out(64);
    out.PutU8(version);
    for (double v : values) out.PutF64(v);
    return out.Bytes();
}

TEST(HLVEvacCond, StartsFromTheValueTypesDefaultsAndSurvivesItsOwnWrite) {
    NEvacBackfill::CCond cond;
    EXPECT_EQ(cond.evacRate, 5.0);
    EXPECT_EQ(cond.unrestrictedEvac, 5.0);
    EXPECT_EQ(cond.vacuumLevel, 0.01);
    EXPECT_EQ(cond.backfillPressure, 760.0);
    EXPECT_TRUE(cond.gasName.IsEmpty());
    cond.SetDefaults();
    EXPECT_EQ(cond.gasName.ToUtf8(), "N2");

    cond.evacRate = 12.5;
    cond.backfillPressure = 500;
    cond.gasName = CStr(u"Ar");
    COutStream out(cond.GetDataSize());
    ASSERT_NE(cond.Write(out), 0);
    // One version byte, four f64, then the name.
    EXPECT_EQ(out.Bytes().size(), cond.GetDataSize());
    EXPECT_EQ(out.Bytes()[0], 2);
    NEvacBackfill::CCond back;
    CInStream in(out.Bytes().data(), out.Bytes().size());
    ASSERT_NE(back.Read(in), 0);
    EXPECT_EQ(back.evacRate, 12.5);
    EXPECT_EQ(back.backfillPressure, 500.0);
    EXPECT_EQ(back.gasName.ToUtf8(), "Ar");
}

TEST(HLVEvacCond, AFirstVersionRecordKeepsTheGasNameItHasNone) {
    const std::vector<uint8_t> bytes = EvacCondBytes(1, {7, 8, 0.5, 600});
    NEvacBackfill::CCond cond;
    cond.gasName = CStr(u"He");
    CInStream in(bytes.data(), bytes.size());
    ASSERT_NE(cond.Read(in), 0);
    EXPECT_EQ(cond.evacRate, 7.0);
    EXPECT_EQ(cond.unrestrictedEvac, 8.0);
    EXPECT_EQ(cond.vacuumLevel, 0.5);
    EXPECT_EQ(cond.backfillPressure, 600.0);
    EXPECT_EQ(cond.gasName.ToUtf8(), "He");
}

TEST(HLVEvacCond, AnUnknownVersionOrACutRecordResetsToTheDefaults) {
    struct SCase {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> cut = EvacCondBytes(2, {7, 8, 0.5, 600});
    const SCase cases[] = {{"version 0", EvacCondBytes(0, {7, 8, 0.5, 600})},
                           {"version 3", EvacCondBytes(3, {7, 8, 0.5, 600})},
                           {"no gas name", cut},
                           {"values cut", EvacCondBytes(1, {7, 8})}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        NEvacBackfill::CCond cond;
        cond.evacRate = 40;
        CInStream in(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(cond.Read(in), 0);
        EXPECT_EQ(cond.evacRate, 5.0);
        EXPECT_EQ(cond.gasName.ToUtf8(), "N2");
    }
}

}  // namespace
