// Older stored forms of the BJH, Dollimore-Heal and Horvath-Kawazoe options: every version of
// the published layouts reads to the values it holds, the layouts this program wrote before it
// wrote the published form keep reading, and damaged records are refused.
//
// The records are built here byte by byte from the published layouts; only the embedded
// records that have their own readers (thickness equations, adsorbate table, fixed pore sizes,
// pressure range) are written through their own classes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "desktop/reporttypes/pore_size/bjh_report.h"
#include "desktop/reporttypes/pore_size/hk_report.h"
#include "desktop/reporttypes/shared/ads_parameters.h"
#include "desktop/reporttypes/shared/fixed_pore_table.h"

namespace {

// The header older report records start with: two 80-character titles, then 4, 2 and 2 bytes.
void PutOldHeader(COutStream& out) {
    out.PutFixedText("BJH title", 80);
    out.PutFixedText("", 80);
    out.PutU32(7);
    out.PutU16(1);
    out.PutU16(2);
}

// A plot options record: version, five flags, the two corners (each a dimension word and
// x, y), the overlay, then what the plot type takes.
void PutPlotCore(COutStream& out, uint8_t version, uint16_t xAuto, double xLow, uint16_t overlay) {
    out.PutU8(version);
    for (uint16_t f : {uint16_t{1}, uint16_t{0}, xAuto, uint16_t{1}, uint16_t{0}}) out.PutU16(f);
    out.PutU16(2);
    out.PutF64(xLow);
    out.PutF64(0);
    out.PutU16(2);
    out.PutF64(900);
    out.PutF64(2.5);
    out.PutU16(overlay);
}

// Which members a stored version holds.
struct SBjhCase {
    uint16_t code;
    uint8_t version;
    bool moreCurves;  // carbon black, Broekhoff-de Boer and user-defined
    bool kruk, fraction, smooth, correction, cumulative, range, oldTypes;
};

// From the reading table: BJH grew its members in versions 2-6, Dollimore-Heal in 2 and 7.
const SBjhCase kBjhCases[] = {
    {106, 1, false, false, true, false, false, false, false, false},
    {107, 2, false, false, true, true, false, false, false, false},
    {106, 3, false, false, true, true, false, false, true, true},
    {106, 4, true, false, true, true, false, false, true, true},
    {107, 5, true, true, true, true, true, false, true, true},
    {106, 6, true, true, true, true, true, true, true, true},
    {106, 7, true, true, true, true, true, true, true, false},
    {107, 8, true, true, true, true, true, true, true, false},
    {120, 1, true, true, false, true, false, false, true, true},
    {121, 2, true, true, false, true, false, true, true, true},
    {120, 3, true, true, false, true, false, true, true, false},
    {121, 6, true, true, false, true, false, true, true, false},
    {120, 7, true, true, true, true, true, true, true, false},
    {121, 8, true, true, true, true, true, true, true, false},
};

// Stored values a test changes; the defaults are those the reading test expects.
struct SBjhStored {
    double rangeLow = 0.05, rangeHigh = 0.9;
    uint16_t cumulative = 1;
    double nitrogenFactor = 9.0;
};

std::vector<uint8_t> MakeBjhRecord(const SBjhCase& c, const SBjhStored& stored = {}) {
    COutStream out;
    out.PutU8(c.version);
    if (c.version < 8) PutOldHeader(out);
    out.PutU16(qvx::CThicknessFunction::eHalsey);
    HalseyEquation halsey;
    halsey.m_param0 = 4.25;
    halsey.Write(out);
    HarkinsEquation().Write(out);
    if (c.moreCurves) {
        CCarbonEquation carbon;
        carbon.m_param0 = 7.75;
        carbon.Write(out);
        BroekhoffDeBoerEquation().Write(out);
        UserDefinedEquation().Write(out);
    }
    if (c.kruk) {
        KrukJaroniecSayariEquation kruk;
        kruk.m_param0 = 0.625;
        kruk.Write(out);
    }
    out.PutF64(20);
    out.PutF64(1500);
    if (c.fraction) out.PutF64(0.25);
    for (int f : {1, 0, 1, 0, 0, 0, 1, 1}) out.PutU16(static_cast<uint16_t>(f));
    out.PutU16(0);  // tabular report at the fixed pore sizes
    if (c.smooth) out.PutU16(0);
    if (c.correction) out.PutU16(qvx::CBJHCalc::eKrukJaroniecSayari);
    if (c.cumulative) out.PutU16(stored.cumulative);
    CFixedPoreTable sizes;
    sizes.Clear();
    for (double d : {300.0, 100.0, 20.0}) sizes.Append(CFixedPoreData(d));
    sizes.Write(out);
    AdsParameters ads;
    ads.SetDefaults();
    ads.At(0) = AdsData(CStr(u"N2"), stored.nitrogenFactor, 0);
    ads.At(2) = AdsData(CStr(u"Kr"), 12.5, 1);
    ads.Write(out);
    out.PutU8(1);
    for (int col : {1, 2, 3, 4, 5, 10}) out.PutU16(static_cast<uint16_t>(col));
    const uint16_t types[6] = {7, 6, 5, 4, 3, 2};
    for (size_t p = 0; p < 6; ++p) {
        PutPlotCore(out, 2, p == 0 ? 0 : 1, p == 0 ? 25 : 0, p == 1 ? 1 : 0);
        out.PutU16(p == 3 ? 1 : 0);  // linear x axis
        out.PutU16(types[p]);
    }
    if (c.range) CPressureRange(stored.rangeLow, stored.rangeHigh, 1).Write(out);
    if (c.oldTypes)
        for (int t : {0, 3, 1, 6, 2, 5, 4, 0}) out.PutU16(static_cast<uint16_t>(t));
    return out.Take();
}

std::unique_ptr<CBJHBaseReportType> MakeBjhType(uint16_t code) {
    switch (code) {
        case 106:
            return std::make_unique<CBJHAdReportType>();
        case 107:
            return std::make_unique<CBJHDesReportType>();
        case 120:
            return std::make_unique<CDHAdReportType>();
        default:
            return std::make_unique<CDHDesReportType>();
    }
}

TEST(StoredBjhOptions, EveryOlderVersionReadsToItsValues) {
    for (const SBjhCase& c : kBjhCases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + " version " + std::to_string(c.version));
        const std::vector<uint8_t> bytes = MakeBjhRecord(c);
        auto t = MakeBjhType(c.code);
        // Values a version does not hold are either left as they were or reset: start from
        // values that differ from both the stored ones and the defaults.
        t->poreFraction = 0.75;
        t->smooth = 1;
        t->correction = qvx::CBJHCalc::eStandard;
        t->cumulativeOrder = 1;
        t->carbon.m_param0 = 99;
        t->pressureRange.Set(0.2, 0.5, 1);
        CInStream in(bytes);
        ASSERT_NE(t->Read(in), 0);
        EXPECT_TRUE(in.AtEnd());

        EXPECT_EQ(t->thicknessCurve, qvx::CThicknessFunction::eHalsey);
        EXPECT_EQ(t->halsey.m_param0, 4.25);
        EXPECT_EQ(t->carbon.m_param0, c.moreCurves ? 7.75 : CCarbonEquation().m_param0);
        EXPECT_EQ(t->kruk.m_param0, c.kruk ? 0.625 : KrukJaroniecSayariEquation().m_param0);
        EXPECT_EQ(t->minDiameter, 20);
        EXPECT_EQ(t->maxDiameter, 1500);
        EXPECT_EQ(t->poreFraction, c.fraction ? 0.25 : 0.75);
        EXPECT_EQ(t->outputs, (std::array<uint16_t, 8>{1, 0, 1, 0, 0, 0, 1, 1}));
        EXPECT_EQ(t->tabularIntervals, 0);
        EXPECT_EQ(t->smooth, c.smooth ? 0 : 1);
        EXPECT_EQ(t->correction,
                  c.correction ? qvx::CBJHCalc::eKrukJaroniecSayari : qvx::CBJHCalc::eFaas);
        EXPECT_EQ(t->cumulativeOrder, c.cumulative ? 1 : 0);
        EXPECT_EQ(t->fixedPoreSizes, (std::vector<double>{300, 100, 20}));
        EXPECT_EQ(t->GetAdsorbateFactor(CStr(u"kr")), 12.5);
        EXPECT_EQ(t->GetAdsorbateFactor(CStr(u"N2")), 9.0);
        EXPECT_EQ(t->columns, (std::array<uint16_t, 6>{1, 2, 3, 4, 5, 10}));
        EXPECT_EQ(t->plots[0].xAuto, 0);
        EXPECT_EQ(t->plots[0].xLow, 25);
        EXPECT_EQ(t->plots[0].xHigh, 900);
        EXPECT_EQ(t->plots[0].yHigh, 2.5);
        EXPECT_EQ(t->plots[0].showSecond, 0);
        EXPECT_EQ(t->plots[1].overlay, 1);
        EXPECT_EQ(t->plots[3].linearX, 1);
        const std::array<uint16_t, 6> types = c.oldTypes
                                                  ? std::array<uint16_t, 6>{4, 2, 7, 3, 6, 5}
                                                  : std::array<uint16_t, 6>{7, 6, 5, 4, 3, 2};
        for (size_t p = 0; p < 6; ++p) EXPECT_EQ(t->plots[p].plotType, types[p]) << "plot " << p;
        EXPECT_EQ(t->pressureRange.GetLow(), c.range ? 0.05 : 0.1);
        EXPECT_EQ(t->pressureRange.GetHigh(), c.range ? 0.9 : 0.995);
    }
}

TEST(StoredBjhOptions, WritesTheCurrentFormAndReadsItBack) {
    CDHAdReportType t;
    t.poreFraction = 0.4;
    t.plots[2].plotType = 9;  // no distribution: becomes the plot's own, 4
    t.plots[4].showFirst = 0;
    t.plots[4].overlaysFlag = 1;
    t.fixedPoreSizes = {50, 25};
    COutStream out;
    t.Write(out);
    EXPECT_EQ(out.Bytes().size(), t.GetDataSize());
    EXPECT_EQ(out.Bytes()[0], 8);
    CDHAdReportType back;
    CInStream in(out.Bytes());
    ASSERT_NE(back.Read(in), 0);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(back.poreFraction, 0.4);
    EXPECT_EQ(back.plots[2].plotType, 4);
    EXPECT_EQ(back.plots[4], t.plots[4]);
    EXPECT_EQ(back.fixedPoreSizes, t.fixedPoreSizes);
    // Written again, the record is the same bytes.
    back.plots[2].plotType = 9;
    COutStream again;
    back.Write(again);
    EXPECT_EQ(again.Bytes(), out.Bytes());
}

// The layout this program wrote as version 9 before it wrote the published form.
std::vector<uint8_t> MakeOwnBjhRecord(uint16_t cumulative = 1, double rangeHigh = 0.95) {
    COutStream out;
    out.PutU8(9);
    out.PutU16(qvx::CThicknessFunction::eCarbonBlack);
    CBJHAdReportType fresh;
    for (size_t e = 0; e < 6; ++e) fresh.EquationAt(e).Write(out);
    for (double v : {30.0, 2000.0, 0.5}) out.PutF64(v);
    for (int i = 0; i < 8; ++i) out.PutU16(static_cast<uint16_t>(i == 4 ? 1 : 0));
    for (int v : {1, 1, 0}) out.PutU16(static_cast<uint16_t>(v));
    out.PutU16(cumulative);
    out.PutU16(2);
    out.PutF64(400);
    out.PutF64(40);
    for (int e = 0; e < 8; ++e) {
        out.PutFixedText(e == 0 ? "Ar" : "", 16);
        out.PutF64(e == 0 ? 10.5 : 0);
        out.PutF64(0);
    }
    for (int col : {11, 1, 3, 0, 0, 0}) out.PutU16(static_cast<uint16_t>(col));
    for (int p = 0; p < 6; ++p) {
        for (int v : {1, 1, p == 5 ? 8 : 0, 0, 2 + p}) out.PutU16(static_cast<uint16_t>(v));
        for (double v : {17.0, 3000.0, 0.0, 1.0}) out.PutF64(v);
    }
    CPressureRange(0.2, rangeHigh, 1).Write(out);
    return out.Take();
}

TEST(StoredBjhOptions, TheProgramsOwnEarlierLayoutKeepsReading) {
    const std::vector<uint8_t> bytes = MakeOwnBjhRecord();
    CBJHAdReportType t;
    CInStream in(bytes);
    ASSERT_NE(t.Read(in), 0);
    EXPECT_EQ(t.thicknessCurve, qvx::CThicknessFunction::eCarbonBlack);
    EXPECT_EQ(t.minDiameter, 30);
    EXPECT_EQ(t.poreFraction, 0.5);
    EXPECT_EQ(t.outputs[4], 1);
    EXPECT_EQ(t.correction, qvx::CBJHCalc::eStandard);
    EXPECT_EQ(t.cumulativeOrder, 1);
    EXPECT_EQ(t.fixedPoreSizes, (std::vector<double>{400, 40}));
    EXPECT_EQ(t.GetAdsorbateFactor(CStr(u"Ar")), 10.5);
    EXPECT_EQ(t.plots[5].overlay, CBJHBaseReportType::kOverlayImported);
    EXPECT_EQ(t.pressureRange.GetHigh(), 0.95);
    // Saved again, it is in the published form.
    COutStream saved;
    t.Write(saved);
    EXPECT_EQ(saved.Bytes()[0], CBJHBaseReportType::kVersion);
}

TEST(StoredBjhOptions, DamagedRecordsAreRefused) {
    const std::vector<uint8_t> good = MakeBjhRecord(kBjhCases[4]);
    struct SDamage {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<SDamage> cases;
    cases.push_back({"version 0", good});
    cases.back().bytes[0] = 0;
    cases.push_back({"version 10", good});
    cases.back().bytes[0] = 10;
    cases.push_back({"cut before the pressure range", good});
    cases.back().bytes.resize(good.size() - 16 - 19 + 5);
    cases.push_back({"cut in the old plot types", good});
    cases.back().bytes.resize(good.size() - 3);
    for (const SDamage& d : cases) {
        SCOPED_TRACE(d.what);
        CBJHDesReportType t;
        t.minDiameter = 44;
        CInStream in(d.bytes);
        EXPECT_EQ(t.Read(in), 0);
        EXPECT_EQ(t.minDiameter, 17) << "a refused record returns to the defaults";
    }
}

// Written back, a record gives the bytes it was read from or, for a value the reader settled,
// the bytes of the settled value; read again, it writes the same bytes.
// `again` is a record of the same type to read the save into.
std::vector<uint8_t> SavedTwice(const CBaseDataContainer& t, CBaseDataContainer& again) {
    COutStream once;
    t.Write(once);
    CInStream in(once.Bytes());
    EXPECT_NE(again.Read(in), 0);
    COutStream twice;
    again.Write(twice);
    EXPECT_EQ(twice.Bytes(), once.Bytes()) << "a second save changes the record";
    return once.Take();
}

// Values no reader should keep: a relative range past 1 or below 0, a factor that is no number,
// a cumulative-order word other than 0 or 1. The range is refused (the record keeps its
// default), the factor reads as none and the order as "from the smallest up".
TEST(StoredBjhOptions, ValuesOutsideTheirRangesAreSettledAtRead) {
    struct SCase {
        const char* what;
        std::vector<uint8_t> bytes;
        uint16_t code;
    };
    const SBjhStored wide{0.2, 9e135, 512, std::nan("")};
    const SBjhStored negative{-0.5, 0.5, 98, std::numeric_limits<double>::infinity()};
    const SCase cases[] = {
        {"BJH version 8", MakeBjhRecord(kBjhCases[7], wide), 107},
        {"BJH version 6", MakeBjhRecord(kBjhCases[5], negative), 106},
        {"Dollimore-Heal version 2", MakeBjhRecord(kBjhCases[9], wide), 121},
        {"Dollimore-Heal version 8", MakeBjhRecord(kBjhCases[13], negative), 121},
        {"own version 9", MakeOwnBjhRecord(512, 9e135), 106},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = MakeBjhType(c.code);
        CInStream in(c.bytes);
        ASSERT_NE(t->Read(in), 0);
        EXPECT_EQ(t->pressureRange.GetLow(), 0.1) << "the default range stays";
        EXPECT_EQ(t->pressureRange.GetHigh(), 0.995);
        EXPECT_EQ(t->cumulativeOrder, 1);
        for (const AdsData& a : t->adsorbates.Entries()) {
            EXPECT_TRUE(std::isfinite(a.m_value0)) << a.m_name.ToUtf8();
            EXPECT_TRUE(std::isfinite(a.m_value1)) << a.m_name.ToUtf8();
        }
        const std::vector<uint8_t> saved = SavedTwice(*t, *MakeBjhType(c.code));
        auto back = MakeBjhType(c.code);
        CInStream again(saved);
        ASSERT_NE(back->Read(again), 0);
        EXPECT_EQ(back->pressureRange.GetHigh(), 0.995);
        EXPECT_EQ(back->cumulativeOrder, 1);
    }
    // A stored absolute range keeps its bounds up to the largest absolute pressure.
    auto t = MakeBjhType(106);
    const std::vector<uint8_t> past = MakeBjhRecord(kBjhCases[7], {5, 1000});
    CInStream in(past);
    ASSERT_NE(t->Read(in), 0);
    EXPECT_EQ(t->pressureRange.GetHigh(), 0.995) << "a relative range past 1 is refused";
    COutStream out;
    t->pressureRange.Set(5, 1000, 0);
    t->Write(out);
    auto back = MakeBjhType(106);
    CInStream absolute(out.Bytes());
    ASSERT_NE(back->Read(absolute), 0);
    EXPECT_EQ(back->pressureRange.GetHigh(), 1000);
    EXPECT_TRUE(back->pressureRange.IsAbsolute());
}

// ---- Horvath-Kawazoe

std::vector<uint8_t> SavedTwice(const CHKReportType& t) {
    CHKReportType again;
    return SavedTwice(t, again);
}

void PutNarrowName(COutStream& out, const std::string& name) {
    out.PutFixedText(name, 41);
}

// A physical-parameter set of version 1 (narrow name) or 2 (tagged name).
void PutPhysSet(COutStream& out, uint8_t version, const std::string& name, double diameter) {
    out.PutU8(version);
    if (version >= 2)
        CStr::FromUtf8(name).Write(out);
    else
        PutNarrowName(out, name);
    for (double v : {diameter, diameter * 0.85, 1e15, 2e-24, 3e-29}) out.PutF64(v);
}

void PutPhysTable(COutStream& out, uint8_t rowVersion, const std::vector<std::string>& names,
                  double diameter) {
    out.PutU8(1);
    out.PutU16(8);
    out.PutU16(0);
    PutPhysSet(out, rowVersion, "", 2.0);
    for (size_t i = 0; i < 8; ++i)
        PutPhysSet(out, rowVersion, i < names.size() ? names[i] : "", diameter + 0.01 * i);
}

// The physical parameters in a stored version: 3 tagged name; 2 narrow name; 1 narrow name and
// one adsorbent set in place of the adsorbent table.
void PutPhysParams(COutStream& out, uint8_t version, const std::string& name = "Ar") {
    out.PutU8(version);
    if (version >= 3)
        CStr::FromUtf8(name).Write(out);
    else
        PutNarrowName(out, name);
    if (version >= 2) {
        out.PutU16(4);
        PutPhysTable(out, version >= 3 ? 2 : 1, {"Solid A", "Solid B", "Solid C", "Solid D", "Z"},
                     4.0);
    } else {
        PutPhysSet(out, 1, "Lone", 9.0);
    }
    PutPhysTable(out, version >= 3 ? 2 : 1, {"N2", "Ar", "Kr"}, 3.5);
}

struct SHkCase {
    uint8_t version;
    uint8_t physVersion;  // 0: the first layout's diameters instead
    bool oldKinds, range, smooth;
};

const SHkCase kHkCases[] = {
    {1, 0, false, false, false}, {2, 1, false, false, false}, {3, 2, true, true, false},
    {4, 2, true, true, true},    {5, 2, false, true, true},   {6, 3, false, true, true},
};

std::vector<uint8_t> MakeHkRecord(const SHkCase& c, const std::string& adsorptive = "Ar",
                                  double ip = 2.5) {
    COutStream out;
    out.PutU8(c.version);
    if (c.version < 6) PutOldHeader(out);
    if (c.version == 1) {
        for (double v : {3.3, 2.8, ip}) out.PutF64(v);
        for (int o : {1, 0, 1, 1}) out.PutU16(static_cast<uint16_t>(o));
        out.PutU16(0);
    } else {
        for (int o : {1, 0, 1, 1}) out.PutU16(static_cast<uint16_t>(o));
        out.PutU16(0);
        out.PutU16(1);
        out.PutF64(4.5e-43);
        out.PutU16(qvx::CHKCalc::eCylinder);
        out.PutU16(1);
        PutPhysParams(out, c.physVersion, adsorptive);
    }
    out.PutU8(1);
    for (int col : {1, 2, 4, 6, 0, 3}) out.PutU16(static_cast<uint16_t>(col));
    if (c.version == 1) {
        AdsParameters diameters;
        diameters.SetDefaults();
        diameters.At(1) = AdsData(CStr(u"ar"), 3.1, 2.6);
        diameters.At(2) = AdsData(CStr(u"Xe"), 4.0, 3.0);  // no row of that name
        diameters.Write(out);
    }
    PutPlotCore(out, 2, 0, 4, 5);
    out.PutU32(2);
    PutPlotCore(out, 2, 1, 0, 0);
    out.PutU32(3);
    if (c.oldKinds)
        for (int k : {0, 2, 0, 0}) out.PutU16(static_cast<uint16_t>(k));
    if (c.range) CPressureRange(1e-6, 0.15, 1).Write(out);
    if (c.smooth) out.PutU16(1);
    return out.Take();
}

TEST(StoredHkOptions, EveryOlderVersionReadsToItsValues) {
    for (const SHkCase& c : kHkCases) {
        SCOPED_TRACE("version " + std::to_string(c.version));
        const std::vector<uint8_t> bytes = MakeHkRecord(c);
        CHKReportType t;
        t.smoothDerivative = 1;
        t.pressureRange.Set(0.01, 0.02, 1);
        CInStream in(bytes);
        ASSERT_NE(t.Read(in), 0);
        EXPECT_TRUE(in.AtEnd());
        EXPECT_EQ(t.reportOutputs, (std::array<uint16_t, 4>{1, 0, 1, 1}));
        EXPECT_EQ(t.columns, (std::array<uint16_t, 6>{1, 2, 4, 6, 0, 3}));
        EXPECT_EQ(t.plotOptions[0].m_xAuto, 0);
        EXPECT_EQ(t.plotOptions[0].m_xMin, 4);
        EXPECT_EQ(t.plotOptions[0].m_showSecond, 0);
        EXPECT_EQ(t.plotOverlay[0], CHKReportType::CylinderModel);
        // The older coding of versions 3 and 4 (kinds 0 and 2) wins over the stored quantities.
        EXPECT_EQ(t.plotQuantity[0], c.oldKinds ? 3 : 2);
        EXPECT_EQ(t.plotQuantity[1], c.oldKinds ? 2 : 3);
        const CHKPhysicalParams& p = t.physParams;
        if (c.version == 1) {
            EXPECT_EQ(t.enteredIP, 1);
            EXPECT_DOUBLE_EQ(t.enteredIPValue, 2.5e-43);
            EXPECT_EQ(t.poreGeometry, qvx::CHKCalc::eSlit);
            EXPECT_EQ(t.applyChenYang, 0);
            EXPECT_EQ(p.selectedAdsorbent, 5);
            EXPECT_EQ(p.GetAdsorbent().mnemonic, "Other");
            EXPECT_EQ(p.GetAdsorbent().values.diameterAngstrom, 3.3);
            EXPECT_EQ(p.GetAdsorbent().values.zeroEnergyDiameterAngstrom, 2.8);
            EXPECT_EQ(p.FindAdsorptive(CStr(u"Ar")).values.diameterAngstrom, 3.1);
            EXPECT_EQ(p.FindAdsorptive(CStr(u"Ar")).values.zeroEnergyDiameterAngstrom, 2.6);
            EXPECT_EQ(p.FindAdsorptiveRow("Xe"), -1);
        } else {
            EXPECT_EQ(t.enteredIP, 1);
            EXPECT_EQ(t.enteredIPValue, 4.5e-43);
            EXPECT_EQ(t.poreGeometry, qvx::CHKCalc::eCylinder);
            EXPECT_EQ(t.applyChenYang, 1);
            EXPECT_EQ(p.adsorptiveName, "Ar");
            EXPECT_EQ(p.FindAdsorptive(CStr(u"kr")).values.diameterAngstrom, 3.52);
            if (c.physVersion == 1) {
                // The one adsorbent set of that layout is dropped.
                EXPECT_EQ(p.selectedAdsorbent, 2);
                EXPECT_EQ(p.GetAdsorbent().mnemonic, "Carbon-Graphite (Ross/Olivier)");
            } else {
                EXPECT_EQ(p.selectedAdsorbent, 4);
                EXPECT_EQ(p.GetAdsorbent().mnemonic, "Z");
                EXPECT_EQ(p.GetAdsorbent().values.diameterAngstrom, 4.04);
            }
        }
        EXPECT_EQ(t.pressureRange.GetLow(), c.range ? 1e-6 : 0);
        EXPECT_EQ(t.pressureRange.GetHigh(), c.range ? 0.15 : 1.0);
        EXPECT_EQ(t.smoothDerivative, 1) << "stored 1, or kept from before the read";
    }
}

// Physical parameters of version 1 or 2 whose adsorptive name is empty start with the version
// byte and a zero byte, as a short name of this program's own earlier layout does: the record
// still reads as the published layout it is.
TEST(StoredHkOptions, AnEmptyAdsorptiveNameInOlderParametersReadsAsPublished) {
    for (const SHkCase& c : {SHkCase{6, 1, false, true, true}, SHkCase{6, 2, false, true, true},
                             SHkCase{5, 2, false, true, true}}) {
        SCOPED_TRACE("version " + std::to_string(c.version) + ", parameters " +
                     std::to_string(c.physVersion));
        const std::vector<uint8_t> bytes = MakeHkRecord(c, "");
        CHKReportType t;
        CInStream in(bytes);
        ASSERT_NE(t.Read(in), 0);
        EXPECT_TRUE(in.AtEnd());
        EXPECT_EQ(t.physParams.adsorptiveName, "");
        EXPECT_EQ(t.poreGeometry, qvx::CHKCalc::eCylinder);
        EXPECT_EQ(t.enteredIPValue, 4.5e-43);
        EXPECT_EQ(t.physParams.FindAdsorptive(CStr(u"kr")).values.diameterAngstrom, 3.52);
        EXPECT_EQ(t.physParams.GetAdsorbent().mnemonic,
                  c.physVersion == 1 ? "Carbon-Graphite (Ross/Olivier)" : "Z");
        EXPECT_EQ(t.pressureRange.GetHigh(), 0.15);
    }
}

// A stored adsorbent selection past the table's eight rows chooses the table's default row,
// and is saved as it was read.
TEST(StoredHkOptions, ASelectionPastTheTableChoosesTheDefaultRow) {
    std::vector<uint8_t> bytes = MakeHkRecord(kHkCases[5]);
    // The selection follows the version byte and the tagged name "Ar" of the parameters.
    const size_t selection = 1 + 24 + 1 + CStr(u"Ar").GetStreamSize();
    ASSERT_EQ(bytes[selection], 4);
    bytes[selection] = 9;
    CHKReportType t;
    CInStream in(bytes);
    ASSERT_NE(t.Read(in), 0);
    EXPECT_EQ(t.physParams.selectedAdsorbent, 9);
    // The default row as the table stores it.
    EXPECT_EQ(t.physParams.GetAdsorbent().mnemonic, "");
    EXPECT_EQ(t.physParams.GetAdsorbent().values.diameterAngstrom, 2.0);
    EXPECT_EQ(t.physParams.GetAdsorbent().values.zeroEnergyDiameterAngstrom, 1.7);
    const std::vector<uint8_t> saved = SavedTwice(t);
    EXPECT_EQ(saved[selection], 9);
}

// A relative range outside 0-1 is refused; an entered parameter of the first layout that comes
// to 0 once in units of 1 is no parameter: both keep the defaults, and are saved so.
TEST(StoredHkOptions, ValuesNoReaderTakesAreNotKept) {
    struct SCase {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<SCase> cases;
    cases.push_back({"negative low end", MakeHkRecord(kHkCases[5])});
    cases.push_back({"high end past 1", MakeHkRecord(kHkCases[4])});
    const size_t range = cases[0].bytes.size() - 19 - 2;
    COutStream negative;
    CPressureRange(-0.25, 0.15, 1).Write(negative);
    std::copy(negative.Bytes().begin(), negative.Bytes().end(), cases[0].bytes.begin() + range);
    COutStream wide;
    CPressureRange(1e-6, 9e135, 1).Write(wide);
    std::copy(wide.Bytes().begin(), wide.Bytes().end(), cases[1].bytes.end() - 19 - 2);
    cases.push_back({"parameter underflowing", MakeHkRecord(kHkCases[0], "Ar", 1e-300)});
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CHKReportType t;
        CInStream in(c.bytes);
        ASSERT_NE(t.Read(in), 0);
        const CHKReportType defaults;
        if (c.bytes[0] >= 3) {
            EXPECT_EQ(t.pressureRange.GetLow(), defaults.pressureRange.GetLow());
            EXPECT_EQ(t.pressureRange.GetHigh(), defaults.pressureRange.GetHigh());
        } else {
            EXPECT_EQ(t.enteredIP, 1);
            EXPECT_EQ(t.enteredIPValue, defaults.enteredIPValue);
        }
        const std::vector<uint8_t> saved = SavedTwice(t);
        CHKReportType back;
        CInStream again(saved);
        ASSERT_NE(back.Read(again), 0);
        EXPECT_EQ(back.enteredIPValue, t.enteredIPValue);
        EXPECT_EQ(back.pressureRange.GetLow(), t.pressureRange.GetLow());
    }
}

TEST(StoredHkOptions, OldPlotKindsAndQuantitiesOutOfRange) {
    // Kinds 2 and 1 give dV/dw and the cumulative volume; a kind of 0 the cumulative volume.
    for (auto [k0, k1, q0, q1] : {std::array<uint16_t, 4>{2, 1, 3, 2}, {0, 2, 2, 3}}) {
        std::vector<uint8_t> bytes = MakeHkRecord(kHkCases[2]);
        const size_t kinds = bytes.size() - 19 - 8;
        bytes[kinds + 2] = static_cast<uint8_t>(k0);
        bytes[kinds + 4] = static_cast<uint8_t>(k1);
        CHKReportType t;
        CInStream in(bytes);
        ASSERT_NE(t.Read(in), 0);
        EXPECT_EQ(t.plotQuantity[0], q0);
        EXPECT_EQ(t.plotQuantity[1], q1);
    }
    CHKReportType t;
    t.plotQuantity = {7, 9};
    COutStream out;
    t.Write(out);
    CHKReportType back;
    CInStream in(out.Bytes());
    ASSERT_NE(back.Read(in), 0);
    EXPECT_EQ(back.plotQuantity[0], 7);
    EXPECT_EQ(back.plotQuantity[1], 3);
}

TEST(StoredHkOptions, WritesTheCurrentFormAndReadsItBack) {
    CHKReportType t;
    t.poreGeometry = qvx::CHKCalc::eSphere;
    t.physParams.selectedAdsorbent = 4;
    t.physParams.adsorptives[5] = CHKPhysicalParams::DefaultSet("Kr");
    t.physParams.adsorptiveName = "Kr";
    t.plotOverlay[1] = CHKReportType::ImportedData;
    t.plotOptions[1].m_yMax = 0.25;
    t.smoothDerivative = 1;
    COutStream out;
    t.Write(out);
    EXPECT_EQ(out.Bytes().size(), t.GetDataSize());
    EXPECT_EQ(out.Bytes()[0], 6);
    CHKReportType back;
    CInStream in(out.Bytes());
    ASSERT_NE(back.Read(in), 0);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(back.poreGeometry, qvx::CHKCalc::eSphere);
    EXPECT_EQ(back.physParams.GetAdsorbent().mnemonic, "Zeolite");
    EXPECT_EQ(back.physParams.adsorptives, t.physParams.adsorptives);
    EXPECT_EQ(back.physParams.adsorptiveName, "Kr");
    EXPECT_EQ(back.plotOverlay[1], CHKReportType::ImportedData);
    EXPECT_EQ(back.plotOptions[1].m_yMax, 0.25);
    EXPECT_EQ(back.smoothDerivative, 1);
    COutStream again;
    back.Write(again);
    EXPECT_EQ(again.Bytes(), out.Bytes());
}

// The two layouts this program wrote before the published form: version 7 with the plot options
// after the smoothing switch, and version 6 without them; names as a length and narrow bytes.
std::vector<uint8_t> MakeOwnHkRecord(uint8_t version, const std::string& adsorptive = "CO2") {
    COutStream out;
    out.PutU8(version);
    for (int o : {1, 1, 0, 1}) out.PutU16(static_cast<uint16_t>(o));
    out.PutU16(0);
    out.PutU16(0);
    out.PutF64(3.49e-43);
    out.PutU16(qvx::CHKCalc::eCylinder);
    out.PutU16(0);
    auto name = [&out](const std::string& n) {
        out.PutU16(static_cast<uint16_t>(n.size()));
        for (char ch : n) out.PutU8(static_cast<uint8_t>(ch));
    };
    name(adsorptive);
    out.PutU16(1);
    CHKPhysicalParams defaults;
    for (const auto* table : {&defaults.adsorbents, &defaults.adsorptives})
        for (const SPhysParameter& p : *table) {
            name(p.mnemonic);
            const auto& v = p.values;
            for (double x : {v.diameterAngstrom, v.zeroEnergyDiameterAngstrom, v.densityPerCm2,
                             v.polarizabilityCm3, v.susceptibilityCm3})
                out.PutF64(x);
        }
    for (int col : {2, 1, 3, 4, 5, 6}) out.PutU16(static_cast<uint16_t>(col));
    out.PutU16(3);
    out.PutU16(2);
    CPressureRange(1e-7, 0.1, 1).Write(out);
    out.PutU16(1);
    if (version == 7)
        for (int k = 0; k < 2; ++k) {
            qvx::CPlotData plot;
            plot.m_yMax = 5 + k;
            out.PutU8(1);
            plot.WriteData(out);
            out.PutU16(k == 0 ? CHKReportType::SlitModel : 0);
        }
    return out.Take();
}

TEST(StoredHkOptions, TheProgramsOwnEarlierLayoutsKeepReading) {
    for (uint8_t version : {6, 7}) {
        SCOPED_TRACE("own version " + std::to_string(version));
        const std::vector<uint8_t> bytes = MakeOwnHkRecord(version);
        CHKReportType t;
        CInStream in(bytes);
        ASSERT_NE(t.Read(in), 0);
        EXPECT_TRUE(in.AtEnd());
        EXPECT_EQ(t.reportOutputs, (std::array<uint16_t, 4>{1, 1, 0, 1}));
        EXPECT_EQ(t.poreGeometry, qvx::CHKCalc::eCylinder);
        EXPECT_EQ(t.physParams.adsorptiveName, "CO2");
        EXPECT_EQ(t.physParams.selectedAdsorbent, 1);
        EXPECT_EQ(t.plotQuantity, (std::array<uint16_t, 2>{3, 2}));
        EXPECT_EQ(t.pressureRange.GetHigh(), 0.1);
        EXPECT_EQ(t.smoothDerivative, 1);
        EXPECT_EQ(t.plotOptions[0].m_yMax,
                  version == 7 ? 5 : CHKReportType().plotOptions[0].m_yMax);
        EXPECT_EQ(t.plotOverlay[0], version == 7 ? CHKReportType::SlitModel : 0);
    }
}

// Names of that layout are narrow bytes: one that is not UTF-8 is read in the narrow code page,
// one that holds a zero byte ends there, so that the first save writes the name as read and
// the second the same bytes (a name of one zero byte once came back 4 bytes shorter).
TEST(StoredHkOptions, OwnLayoutNamesAreSavedAsRead) {
    struct SCase {
        std::string stored, read;
    };
    for (const SCase& c : {SCase{"Kr\xC5", "Kr\xC3\x85"}, SCase{std::string(1, '\0'), ""},
                           SCase{std::string("Xe\0Q", 4), "Xe"}}) {
        SCOPED_TRACE(c.read);
        const std::vector<uint8_t> bytes = MakeOwnHkRecord(7, c.stored);
        CHKReportType t;
        CInStream in(bytes);
        ASSERT_NE(t.Read(in), 0);
        EXPECT_EQ(t.physParams.adsorptiveName, c.read);
        SavedTwice(t);
    }
}

TEST(StoredHkOptions, DamagedRecordsAreRefused) {
    const std::vector<uint8_t> good = MakeHkRecord(kHkCases[5]);
    std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
    cases.push_back({"version 0", good});
    cases.back().second[0] = 0;
    cases.push_back({"version 8", good});
    cases.back().second[0] = 8;
    cases.push_back({"cut in the pressure range", good});
    cases.back().second.resize(good.size() - 10);
    cases.push_back({"cut in the physical parameters", good});
    cases.back().second.resize(60);
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        CHKReportType t;
        t.poreGeometry = qvx::CHKCalc::eSphere;
        CInStream in(bytes);
        EXPECT_EQ(t.Read(in), 0);
        EXPECT_EQ(t.poreGeometry, qvx::CHKCalc::eSlit) << "a refused record returns to defaults";
    }
}

}  // namespace
