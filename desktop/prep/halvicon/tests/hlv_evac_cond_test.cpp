// The evacuate/backfill conditions record as it is stored: four reals and the gas name, an older
// record without the name, and records it cannot read.
#include <gtest/gtest.h>

#include <limits>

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

// The values a field of the evacuation or backfill function or the unit would not take are
// refused as an unknown version is: the record goes to its defaults and nothing of it is kept to
// be written again. The first two are what a reader once kept and wrote back.
TEST(HLVEvacCond, AValueOutsideItsRangeResetsTheRecordToItsDefaults) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct SCase {
        const char* what;
        uint8_t version;
        std::vector<double> values;
    };
    const SCase cases[] = {
        {"evacuation rate 7e-308", 2, {7e-308, 5, 0.01, 760}},
        {"vacuum level not a number, version 1", 1, {5, 5, nan, 760}},
        {"evacuation rate above 50", 2, {50.5, 5, 0.01, 760}},
        {"unrestricted evacuation below 0.5", 2, {5, 0.4, 0.01, 760}},
        {"unrestricted evacuation above 30", 1, {5, 31, 0.01, 760}},
        {"vacuum level 0", 2, {5, 5, 0, 760}},
        {"vacuum level above 1000", 2, {5, 5, 1001, 760}},
        {"backfill below 0", 2, {5, 5, 0.01, -1}},
        {"backfill above 925", 1, {5, 5, 0.01, 926}},
        {"backfill infinite", 2, {5, 5, 0.01, inf}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = EvacCondBytes(c.version, c.values);
        if (c.version >= 2) {
            COutStream name(8);
            CStr(u"Ar").Write(name);
            bytes.insert(bytes.end(), name.Bytes().begin(), name.Bytes().end());
        }
        NEvacBackfill::CCond cond;
        cond.evacRate = 40;
        CInStream in(bytes.data(), bytes.size());
        EXPECT_EQ(cond.Read(in), 0);
        EXPECT_EQ(cond.evacRate, 5.0);
        EXPECT_EQ(cond.vacuumLevel, 0.01);
        EXPECT_EQ(cond.backfillPressure, 760.0);
        EXPECT_EQ(cond.gasName.ToUtf8(), "N2");
    }
}

// The ends of every range are values the fields take: read, they are kept and written back as
// they were stored.
TEST(HLVEvacCond, TheEndsOfEveryRangeAreKeptAndWrittenBackAsStored) {
    for (const std::vector<double>& values :
         {std::vector<double>{1, 0.5, 1e-7, 0}, std::vector<double>{50, 30, 1000, 925}}) {
        std::vector<uint8_t> bytes = EvacCondBytes(2, values);
        COutStream name(8);
        CStr(u"He").Write(name);
        bytes.insert(bytes.end(), name.Bytes().begin(), name.Bytes().end());
        NEvacBackfill::CCond cond;
        CInStream in(bytes.data(), bytes.size());
        ASSERT_NE(cond.Read(in), 0) << values[0];
        COutStream out(cond.GetDataSize());
        ASSERT_NE(cond.Write(out), 0);
        EXPECT_EQ(out.Bytes(), bytes) << values[0];
    }
}

}  // namespace
