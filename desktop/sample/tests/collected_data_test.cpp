// The collected data record: the current version round trip, the older versions read from
// hand-made bytes, the settings of the free-space factor, the points of an analysis and the
// observers, the report data and its branches, and the isotherm replacement.
#include "desktop/sample/collected_data.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "desktop/core/base_units.h"
#include "desktop/core/formatted_value.h"
#include "desktop/sample/collected_report.h"

#include "desktop/records/file_attr.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/subset_file.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/sample/sample.h"
#include "sample_test_support.h"

using namespace stest;

namespace {

// SCollectedDataSettings is shared by the whole process. It is set back to its defaults before and
// after each test, as a switch left on by one test would change the factors another one reads.
class CollectedDataTest : public ::testing::Test {
protected:
    void SetUp() override { SCollectedDataSettings::Set(SCollectedDataSettings{}); }
    void TearDown() override { SCollectedDataSettings::Set(SCollectedDataSettings{}); }

    // Both constructor arguments are null, so the tests work on the record alone.
    static std::unique_ptr<CGasAdsCollectedData> Make() {
        return std::make_unique<CGasAdsCollectedData>(nullptr, nullptr);
    }
    // The base fields as the current writer stores them (version byte 1, tag, version 4).
    static CBytes& BaseV4(CBytes& b) {
        // Appends to the given builder and returns it, so calls can be chained. "SN1" is the
        // serial number that the test of the older versions looks for.
        return b.U8(1)
            .U8(0xE0)
            .U16(4)
            .U8(3)
            .U16(7)
            .U16(2)
            .Str(u"model")
            .Str(u"app")
            .Str(u"SN1")
            .Str(u"user")
            .U16(1)
            .Time()
            .Time()
            .I64(42)
            .Time();
    }
    // The three parts at their defaults, each with its version byte.
    static CBytes& Parts(CBytes& b) {
        // The bytes come from the parts' current writers. In the tests built on this, only the
        // record around the parts is of an older version.
        CGasCollPressTable t;
        CGasCollPoAndT p;
        CGasCollFreespace f;
        return b.Raw(WriteRecord(t)).Raw(WriteRecord(p)).Raw(WriteRecord(f));
    }
};

// Counts the notices and looks at nothing in the record.
class CCountingView : public CCollDataView {
public:
    void OnCollectedDataChanged(CGasAdsCollectedData&) override { ++calls; }
    int calls = 0;
};

}  // namespace

TEST_F(CollectedDataTest, Version13RoundTripsWithEmptySpectra) {
    auto d = Make();
    d->m_serialNumber = CStr(u"1234");
    d->m_modelId = CStr(u"Q-2020");
    d->SetFpiFileName(CStr(u"N2.FPI"));
    d->m_fsFactorStored = 0.0042;
    d->AddPoint(0, 10, 5, 1, true);
    d->AddPoint(1, 50, 9, 2, true);
    d->GetGasPropertyData().m_useFSCorrection = 1;
    auto bytes = WriteRecord(*d);
    // The announced size has to match the bytes written, here without spectra and further down
    // with a matrix of 2 by 3.
    EXPECT_EQ(bytes.size(), d->GetDataSize());
    EXPECT_EQ(bytes[0], 13);
    auto back = Make();
    size_t consumed = 0;
    ASSERT_NE(ReadRecord(*back, bytes, &consumed), 0);
    EXPECT_EQ(consumed, bytes.size());
    // Writing the read record again must give the same bytes, which also covers the fields not
    // checked one by one.
    EXPECT_EQ(WriteRecord(*back), bytes);
    EXPECT_EQ(back->GetPointCount(), 2);
    EXPECT_EQ(back->m_fsFactorStored, 0.0042);
    EXPECT_EQ(back->GetFpiFileName().ToUtf8(), "N2.FPI");
    EXPECT_EQ(back->m_spectra.GetRows(), 0u);
    EXPECT_EQ(back->GetGasPropertyData().m_useFSCorrection, 1);

    d->m_spectra.SetDim(2, 3);
    // The last cell of the 2 by 3 matrix, so a matrix stored or read short would lose it.
    d->m_spectra(1, 2) = 7.5;
    d->m_channels = {28, 32, 44};
    bytes = WriteRecord(*d);
    EXPECT_EQ(bytes.size(), d->GetDataSize());
    // Read into the object already filled above, so the values of the first read have to be
    // replaced.
    ASSERT_NE(ReadRecord(*back, bytes), 0);
    EXPECT_EQ(back->m_spectra(1, 2), 7.5);
    EXPECT_EQ(back->m_channels.size(), 3u);
}

TEST_F(CollectedDataTest, OlderVersionsReadIntoTheirValues) {
    SCollectedDataSettings s;
    // The settings supply what an old version does not store. Version 3 has neither value and gets
    // 0.005 and 0.25; version 6 stores the factor 0.002 and takes only the correction 0.25; the
    // version 9 and 11 records carry both.
    s.fsFactor = 0.005;
    s.nonidealityCorrection = 0.25;
    SCollectedDataSettings::Set(s);
    struct SCase {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* model;
        double factor;
        double correction;
        const char* fpi;
        unsigned spectraRows;
    };
    // Puts together what the versions have in common, that is the version byte, the base fields
    // and the three parts; tail adds what differs.
    auto build = [&](uint8_t v, auto tail) {
        CBytes b;
        b.U8(v);
        BaseV4(b);
        Parts(b);
        tail(b);
        return b.Get();
    };
    // Up to version 9 the model name is a fixed field of 62 bytes; in version 11 it is a counted
    // string.
    std::vector<SCase> cases = {
        {"version 3", build(3, [](CBytes& b) { b.Ascii("OldModel", 62).U16(1); }), "OldModel",
         0.005, 0.25, "", 0},
        {"version 6", build(6, [](CBytes& b) { b.Ascii("M6", 62).U16(1).F64(0.002).Str(u"x"); }),
         "M6", 0.002, 0.25, "", 0},
        {"version 9 with FPI name",
         build(9,
               [](CBytes& b) {
                   // Both version 9 cases begin alike and differ in what follows, an FPI name here
                   // and spectra in the next one. The version byte is the same, so the reader has
                   // to tell them apart by the bytes.
                   b.Ascii("M9", 62).U16(1).F64(0.002).F64(0.1).Str(u"x");
                   // The FPI name in the legacy narrow string form.
                   b.U32(0x05765768).U32(6).Ascii("AR.FPI", 7);  // the length and a NUL
               }),
         "M9", 0.002, 0.1, "AR.FPI", 0},
        {"version 9 with spectra",
         build(9,
               [](CBytes& b) {
                   b.Ascii("M9", 62).U16(1).F64(0.002).F64(0.1).Str(u"x");
                   // One row and one column with the value 3.0, then one channel, 28.0.
                   b.U32(1).U32(1).F64(3.0).U32(1).F64(28.0);
               }),
         "M9", 0.002, 0.1, "", 1},
        {"version 11",
         build(11,
               [](CBytes& b) {
                   b.Str(u"M11").U16(1).F64(0.002).F64(0.1).Str(u"x").Str(u"N2.FPI");
                   // Empty spectra: no rows, no columns and no channels.
                   b.U32(0).U32(0).U32(0);
               }),
         "M11", 0.002, 0.1, "N2.FPI", 0},
    };
    for (const auto& c : cases) {
        auto d = Make();
        size_t consumed = 0;
        ASSERT_NE(ReadRecord(*d, c.bytes, &consumed), 0) << c.name;
        // Reading to the last byte shows that the tail was taken in the right layout and not just
        // skipped.
        EXPECT_EQ(consumed, c.bytes.size()) << c.name;
        EXPECT_EQ(d->m_modelId.ToUtf8(), c.model) << c.name;
        EXPECT_EQ(d->m_fsFactorStored, c.factor) << c.name;
        EXPECT_EQ(d->m_nonIdealityCorrectionStored, c.correction) << c.name;
        EXPECT_EQ(d->GetFpiFileName().ToUtf8(), c.fpi) << c.name;
        EXPECT_EQ(d->m_spectra.GetRows(), c.spectraRows) << c.name;
        EXPECT_EQ(d->m_serialNumber.ToUtf8(), "SN1") << c.name;
    }
}

TEST_F(CollectedDataTest, Versions1And2) {
    CGasCollPressTable table;
    // The highest pressure, 600, stands in rows 1 and 2. That tells the last occurrence from the
    // first: the derived desorption start is 2 + 1 = 3, where the first occurrence would give 2.
    table.SetPoint(0, 100, 1, 0, true);
    table.SetPoint(1, 600, 1, 0, true);
    table.SetPoint(2, 600, 1, 0, true);
    table.SetPoint(3, 300, 1, 0, false);
    PoTable po;
    po.SetAt(0, 759, 0);
    // The bytes versions 1 and 2 share. Version 2 adds the desorption start at the end; version 1
    // has none, so it is derived from the pressures.
    auto head = [&](uint8_t v) {
        CBytes b;
        b.U8(v)
            .U16(0)
            .U16(1)
            .F64(2.5)
            .F64(7.5)
            .U8(5)
            .U16(9)
            .Ascii("SER-7", 24)
            .U16(1)
            .Time()
            .Time()
            .Raw(WriteRecord(po))
            .Raw(WriteRecord(table));
        return b;
    };
    auto d = Make();
    auto v1 = head(1).Get();
    size_t consumed = 0;
    ASSERT_NE(ReadRecord(*d, v1, &consumed), 0);
    EXPECT_EQ(consumed, v1.size());
    EXPECT_EQ(d->GetDesorptionStart(), 3) << "one past the last occurrence of the highest pressure";
    EXPECT_EQ(d->m_serialNumber.ToUtf8(), "SER-7");
    // The second of the two reals near the start of the bytes.
    EXPECT_EQ(d->GetFreespace().m_measuredAnalysis, 7.5);
    EXPECT_EQ(d->GetPoAndT().m_interval.GetCount(), 1u);
    // These versions store no factor, so the default of the settings is used.
    EXPECT_EQ(d->m_fsFactorStored, 0.003);
    auto v2 = head(2).U16(4).Get();
    ASSERT_NE(ReadRecord(*d, v2), 0);
    // The stored 4 is taken as it is, although the pressures alone would give 3.
    EXPECT_EQ(d->GetDesorptionStart(), 4);
    // Cut short: fails and resets.
    v2.resize(v2.size() - 3);
    // The three missing bytes are the two of the desorption start and the last one of the pressure
    // table. The points of the successful read before must be gone too.
    EXPECT_EQ(ReadRecord(*d, v2), 0);
    EXPECT_EQ(d->GetPointCount(), 0);
}

TEST_F(CollectedDataTest, CountsBeyondTheRecordFail) {
    auto d = Make();
    auto good = WriteRecord(*d);
    // The spectra's row count sits after the FPI name: find it by writing a marked record.
    d->m_spectra.SetDim(1, 1);
    d->m_spectra(0, 0) = 1;
    auto marked = WriteRecord(*d);
    size_t at = 0;
    // Looks for two neighbouring 32-bit values of 1, low byte first, which are the row and column
    // counts of the 1 by 1 matrix. The lowest three bytes of each are compared.
    for (size_t i = 0; i + 8 < marked.size(); ++i)
        if (marked[i] == 1 && marked[i + 4] == 1 && marked[i + 1] == 0 && marked[i + 5] == 0 &&
            marked[i + 2] == 0 && marked[i + 6] == 0) {
            at = i;
            break;
        }
    // 0 means not found. It cannot be a real match, because byte 0 holds the version, 13.
    ASSERT_NE(at, 0u);
    // The record holds a single row. A count of 2 asks for one row more than there is, and
    // 0xFFFFFFFF is the largest the field can state; every count in the list must fail the read.
    for (uint32_t rows : {2u, 357913942u, 0xFFFFFFFFu}) {
        auto bytes = marked;
        // The count is overwritten low byte first, as it is stored; the column count and the data
        // stay as they were.
        bytes[at] = static_cast<uint8_t>(rows);
        bytes[at + 1] = static_cast<uint8_t>(rows >> 8);
        bytes[at + 2] = static_cast<uint8_t>(rows >> 16);
        bytes[at + 3] = static_cast<uint8_t>(rows >> 24);
        auto back = Make();
        EXPECT_EQ(ReadRecord(*back, bytes), 0) << rows;
    }
    (void)good;
}

TEST_F(CollectedDataTest, OverrideSwitchReplacesStoredFactorsEverywhere) {
    auto d = Make();
    d->m_fsFactorStored = 0.0075;
    d->m_nonIdealityCorrectionStored = 0.5;
    // With the switches off the getter passes on the stored factor.
    EXPECT_EQ(d->GetFreeSpaceFactor(), 0.0075);
    SCollectedDataSettings s;
    s.overrideFSFactor = true;
    SCollectedDataSettings::Set(s);
    // The override puts the default 0.003 in place of the stored 0.0075 and sets the correction to
    // 0. It acts in the getters only, so writing the record keeps the file's own values.
    EXPECT_EQ(d->GetFreeSpaceFactor(), 0.003);
    EXPECT_EQ(d->GetNonIdealityCorrection(), 0);
    EXPECT_EQ(d->m_fsFactorStored, 0.0075) << "the file keeps its own";
    CReportDataSet data;
    d->FillReportData(data);
    EXPECT_EQ(data.m_headerNotes.size(), 1u) << "the report header shows the switch";
    // With both switches on, disabling wins over the override and the factor is 0.
    s.disableFSFactor = true;
    SCollectedDataSettings::Set(s);
    EXPECT_EQ(d->GetFreeSpaceFactor(), 0);
}

TEST_F(CollectedDataTest, PointsAndObservers) {
    auto d = Make();
    CCountingView view;
    d->AddObserver(&view);
    // Holds the notices back: the two points added before EndUpdate lead to one call and not two.
    d->BeginUpdate();
    d->AddPoint(0, 10, 1, 0, true);
    d->AddPoint(5, 20, 2, 1, true);
    EXPECT_EQ(view.calls, 0) << "no notice inside an update";
    d->EndUpdate();
    EXPECT_EQ(view.calls, 1);
    // The last adsorption point went into row 5, so desorption starts at row 6, even though rows 1
    // to 4 were skipped.
    EXPECT_EQ(d->GetDesorptionStart(), 6);
    // A desorption point in row 1 pulls the start back from 6 to 2, one past that row. Outside an
    // update the notice comes at once.
    d->AddPoint(1, 30, 3, 2, false);
    EXPECT_EQ(d->GetDesorptionStart(), 2);
    EXPECT_EQ(view.calls, 2);
    // There is room for five observers. With view already in, others[0] to others[3] take the
    // remaining four places and others[4] gets none.
    CCountingView others[5];
    for (auto& v : others) d->AddObserver(&v);
    d->NotifyObservers();
    EXPECT_EQ(others[3].calls, 1);
    EXPECT_EQ(others[4].calls, 0) << "a sixth observer is ignored";
    EXPECT_EQ(view.calls, 3);
    d->RemoveObserver(&view);
    // The count stays at 3, as a removed observer is no longer called.
    d->NotifyObservers();
    EXPECT_EQ(view.calls, 3);
    d->EndUpdate();  // at 0: nothing
}

TEST(IsothermBranches, PeakAndTroughWithTolerance) {
    size_t peak = 99, trough = 99;
    // The dip from 0.5 to 0.49 and the rise from 0.2 to 0.21 lie within the tolerance and end no
    // branch. The peak is therefore 0.9 at index 3 and the trough the final 0.1 at index 6.
    FindIsothermBranches({0.1, 0.5, 0.49, 0.9, 0.2, 0.21, 0.1}, 0, true, peak, trough);
    EXPECT_EQ(peak, 3u);
    EXPECT_EQ(trough, 6u);
    // Preset to a value no result could have, to show that empty input leaves the peak untouched.
    peak = trough = 99;
    FindIsothermBranches({}, 0, true, peak, trough);
    EXPECT_EQ(peak, 99u);
}

TEST_F(CollectedDataTest, ReportDataKeepsTheFirstDesorptionBranch) {
    auto d = Make();
    // Relative pressures (entered Po 760) rise to 0.99 at row 20, fall to 0.05 at row 40 and
    // rise again to 0.3 by row 45.
    std::vector<double> rel;
    for (int i = 0; i <= 20; ++i) rel.push_back(0.05 + 0.94 * i / 20.0);
    for (int i = 1; i <= 20; ++i) rel.push_back(0.99 - 0.94 * i / 20.0);
    for (int i = 1; i <= 5; ++i) rel.push_back(0.05 + 0.05 * i);
    for (size_t i = 0; i < rel.size(); ++i)
        d->AddPoint(static_cast<uint16_t>(i), rel[i] * 760.0, 0, 0, i <= 20);
    // Row 20 is the last one added as adsorption.
    ASSERT_EQ(d->GetDesorptionStart(), 21);
    CReportDataSet data;
    d->FillReportData(data);
    // Rows 0 to 40 are kept, from the start to the first trough. The five rows of the second rise
    // are left out.
    EXPECT_EQ(data.m_points.size(), 41u);
    EXPECT_EQ(data.m_desorptionCount, 21) << "20, and 1 without a Po over the sample";
    EXPECT_NEAR(data.m_points[20].ValueAt(kColRelativePressure), 0.99, 1e-12);
    // The test sets no temperature, so this is the default.
    EXPECT_EQ(data.m_analysisTemperatureK, 77.3);
    d->GetPoAndT().m_havePoOverSample = 1;
    d->FillReportData(data);
    EXPECT_EQ(data.m_desorptionCount, 20);

    auto empty = Make();
    // Filling a data set used before from an empty record must leave none of the 41 old points.
    // The count of 1 is again the one added without a Po over the sample.
    empty->FillReportData(data);
    EXPECT_EQ(data.m_points.size(), 0u);
    EXPECT_EQ(data.m_desorptionCount, 1);
}

TEST_F(CollectedDataTest, RecalculationKeepsEarlierValuesWhereNothingCanBeComputed) {
    auto d = Make();
    d->AddPoint(0, 76, 5, 0, true);
    // Set by hand as the results of an earlier calculation, to see which of them survive.
    d->GetPressureTable().Row(0).ValueAt(kColVolumeAdsorbed) = 42;
    d->GetPressureTable().Row(0).ValueAt(kColRelativePressure) = 0.5;
    d->GetPoAndT().m_poOption = 99;  // no Po source
    // Having no Po source is not an error: the result is kRecalcDone and both earlier values stay.
    EXPECT_EQ(d->RecalculateIsotherm(false), kRecalcDone);
    EXPECT_EQ(d->GetPressureTable().Row(0).ValueAt(kColVolumeAdsorbed), 42);
    EXPECT_EQ(d->GetPressureTable().Row(0).ValueAt(kColRelativePressure), 0.5);
    d->GetPoAndT().m_poOption = CGasCollPoAndT::kEnter;
    d->GetPoAndT().m_enteredPo = 0;  // Po not above 0
    // An entered Po of 0 is reported, unlike a missing source. The table marks its relative
    // pressures as not valid but keeps the old number.
    EXPECT_EQ(d->RecalculateIsotherm(false), kRecalcNoRelativePressures);
    EXPECT_FALSE(d->GetPressureTable().m_relativeValid);
    EXPECT_EQ(d->GetPressureTable().Row(0).ValueAt(kColRelativePressure), 0.5);
    d->GetPoAndT().m_enteredPo = 760;
    EXPECT_EQ(d->RecalculateIsotherm(false), kRecalcDone);
    // 76 / 760 = 0.1 now replaces the earlier 0.5.
    EXPECT_DOUBLE_EQ(d->GetPressureTable().Row(0).ValueAt(kColRelativePressure), 0.1);
    EXPECT_EQ(d->GetPressureTable().Row(0).ValueAt(kColAbsolutePressure), 76);
}

TEST_F(CollectedDataTest, ReplaceIsothermChecksItsInputsFirst) {
    auto d = Make();
    d->AddPoint(0, 76, 5, 0, true);
    // The rejected inputs are two pressures with one quantity, empty lists, and a pressure that is
    // not a number. The point added above must outlive all three.
    EXPECT_FALSE(d->ReplaceIsotherm(true, {0.1, 0.2}, {1}));
    EXPECT_FALSE(d->ReplaceIsotherm(true, {}, {}));
    EXPECT_FALSE(d->ReplaceIsotherm(true, {0.1, std::nan("")}, {1, 2}));
    EXPECT_EQ(d->GetPointCount(), 1) << "rejected inputs drop no rows";
    ASSERT_TRUE(d->ReplaceIsotherm(true, {0.1, 0.2, 0.3, 0.2}, {10, 12, 14, 13}));
    EXPECT_EQ(d->GetPointCount(), 4);
    // The peak is 0.3 at index 2, so desorption starts at 3.
    EXPECT_EQ(d->GetDesorptionStart(), 3);
    // The pressures are given relative and stored as measured ones: 0.2 times the default Po of
    // 760 mmHg is 152 mmHg.
    EXPECT_DOUBLE_EQ(d->GetPressureTable().Row(1).ValueAt(kColMeasuredPressure), 0.2 * 760);
}

TEST_F(CollectedDataTest, IsothermTextImport) {
    // Comma, tab and space all separate a pair, the header may be in any case, and a line with one
    // number, such as 0.15, makes no pair. A relative header followed by the word Absolute, or a
    // header with two pressure units, refuses the whole text.
    struct SCase {
        const char* text;
        size_t pairs;
        uint16_t rows;
    } cases[] = {
        {"Relative Pressure, Quantity Adsorbed (cm3/g)\n0.05, 10.2\n0.10\t12.7\n0.15\n", 2, 2},
        {"relative pressure, CM3/G\n0.05 1\n0.1 2\n", 2, 2},
        {"Relative Pressure, Quantity Adsorbed (cm3/g)\n0.05 1\nAbsolute\n", 0, 0},
        {"mmHg mbar cm3/g\n1 2\n", 0, 0},
        {"Absolute Pressure (mmHg)  Quantity (cm3/g)\n76 1\n152 2\n", 2, 2},
    };
    for (const auto& c : cases) {
        auto d = Make();
        CStr messages;
        EXPECT_EQ(d->ImportIsothermText(c.text, CStr(u"iso.txt"), &messages), c.pairs) << c.text;
        EXPECT_EQ(d->GetPointCount(), c.rows) << c.text;
        // Messages appear exactly when nothing was imported. The single number 0.15 in the first
        // case is passed over without one.
        EXPECT_EQ(messages.IsEmpty(), c.rows != 0) << c.text;
    }
}

// Values the isotherm cannot hold refuse the whole text: the points stay as they were, no pair
// counts as imported, and the warning says why, counting no point of the old isotherm as kept.
TEST_F(CollectedDataTest, AnIsothermTextWithValuesItCannotHoldChangesNothing) {
    const std::string header = "Relative Pressure, Quantity Adsorbed (cm3/g)\n";
    std::string many = header;
    // 65,536 pairs are one more than a 16-bit count can hold, whose largest value is 65,535.
    for (int i = 0; i < 65536; ++i) many += "0.5 10\n";
    struct SCase {
        const char* name;
        std::string text;
        long long pairs;
    };
    // The number in each case is how many pairs the text contains. The warning has to name it,
    // although the import returns 0.
    for (const SCase& c : {SCase{"negative pressure", header + "0.05 10\n-0.1 12\n0.2 14\n", 3},
                           SCase{"65,536 points", many, 65536},
                           SCase{"negative mmHg", "Absolute mmHg cm3/g\n-5 1\n", 1},
                           // Finite as written, infinite once multiplied by Po (760 mmHg).
                           SCase{"relative pressure 1e307", header + "0.05 10\n1e307 12\n", 2},
                           SCase{"1e307 kPa", "Absolute kPa cm3/g\n1e307 1\n", 1}}) {
        SCOPED_TRACE(c.name);
        auto d = Make();
        // Five points are in place beforehand, so a warning that counted them as kept would show a
        // 5, which the last check rules out.
        for (uint16_t i = 0; i < 5; ++i) d->AddPoint(i, 76.0 * (i + 1), 5.0 * (i + 1), i, true);
        // The whole record is compared and not just the number of points, so a change to any
        // stored value would show.
        const auto before = WriteRecord(*d);
        CStr messages;
        EXPECT_EQ(d->ImportIsothermText(c.text, CStr(u"iso.txt"), &messages), 0u);
        EXPECT_EQ(WriteRecord(*d), before) << "the points stay as they were";
        const std::string said = messages.ToUtf8();
        EXPECT_NE(said.find(CStr::CStrFromResource(39150).ToUtf8()), std::string::npos) << said;
        // Text 8141 carries the number of pairs found and text 8142 the number kept, which must be
        // 0.
        EXPECT_NE(said.find(CStr(LoadFormat(8141) % c.pairs).ToUtf8()), std::string::npos) << said;
        EXPECT_NE(said.find(CStr(LoadFormat(8142) % 0).ToUtf8()), std::string::npos) << said;
        EXPECT_EQ(said.find(CStr(LoadFormat(8142) % 5).ToUtf8()), std::string::npos)
            << "no stale count: " << said;
    }
}

// The header's "cm³/g" reads the same as the single Windows-1252 byte of older files and as
// UTF-8; the warnings say what went wrong in the language file's texts.
TEST_F(CollectedDataTest, IsothermTextHeaderInEitherEncodingAndTheWarningsTexts) {
    struct SCase {
        const char* name;
        std::string header;
    } cases[] = {
        {"Windows-1252", "Relative pressure\tQuantity adsorbed (cm\xb3/g STP)\n"},
        {"UTF-8", "Relative pressure\tQuantity adsorbed (cm\xc2\xb3/g STP)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = Make();
        CStr messages;
        EXPECT_EQ(d->ImportIsothermText(c.header + "0.05\t10\n0.10\t12\n0.20\t14\n",
                                        CStr(u"iso.txt"), &messages),
                  3u);
        EXPECT_EQ(d->GetPointCount(), 3);
        EXPECT_TRUE(messages.IsEmpty()) << messages.ToUtf8();
    }
    // The expected texts come from the same resources as the messages, so a change of wording does
    // not break the checks.
    auto text = [](unsigned id) { return CStr::CStrFromResource(id).ToUtf8(); };
    {
        // No header: the name, then the description of the expected form.
        auto d = Make();
        CStr messages;
        // The file name is empty here, so text 8128 takes its place in the first line of the
        // warning.
        EXPECT_EQ(d->ImportIsothermText("0.05 10\n", CStr(), &messages), 0u);
        const std::string said = messages.ToUtf8();
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the message begins with the name line.
        EXPECT_EQ(
            said.rfind(CStr(LoadFormat(8129) % CStr::CStrFromResource(8128).ToWide()).ToUtf8(), 0),
            0u)
            << said;
        for (unsigned id = 8132; id <= 8140; ++id)
            EXPECT_NE(said.find(text(id)), std::string::npos) << id << ": " << said;
    }
    {
        // A header and no numbers: the name, the counts and what to check.
        auto d = Make();
        CStr messages;
        // The header is accepted and no numbers follow, so the warning gives a count of 0 and
        // leaves out the description of the expected form.
        EXPECT_EQ(d->ImportIsothermText("Relative pressure, cm3/g\nnothing here\n",
                                        CStr(u"empty.txt"), &messages),
                  0u);
        const std::string said = messages.ToUtf8();
        EXPECT_EQ(said.rfind(CStr(LoadFormat(8129) % L"empty.txt").ToUtf8(), 0), 0u) << said;
        for (unsigned id : {8131u, 8146u})
            EXPECT_NE(said.find(text(id)), std::string::npos) << id << ": " << said;
        EXPECT_NE(said.find(CStr(LoadFormat(8141) % 0).ToUtf8()), std::string::npos) << said;
        EXPECT_EQ(said.find(text(8132)), std::string::npos) << "the header was valid";
    }
}

// The report page lists how Po and the temperature were obtained, with the mean Po in the
// analyst's unit, then the Po points of the option. Po measured at 750 and 770 mmHg: the mean is
// 760 mmHg, one standard atmosphere, 101.325 kPa by definition.
TEST_F(CollectedDataTest, TheReportPageDescribesPoAndTemperatureAsATable) {
    auto d = Make();
    CGasCollPoAndT& po = d->GetPoAndT();
    // Po comes from the interval points, so both the mean and the table of points are taken from
    // m_interval.
    po.m_poOption = CGasCollPoAndT::kMeasureInterval;
    po.m_interval.SetAt(0, 750.0, 0);
    po.m_interval.SetAt(1, 770.0, 12);
    po.m_temperatureOption = 0;
    po.m_enteredTemperature = 77.35;
    SCollectedReportOptions options;
    options.parts = true;
    auto text = [](unsigned id) { return CStr::CStrFromResource(id).ToUtf8(); };
    struct Case {
        int16_t unit;
        const char* unitName;
        const char* meanPo;
    } cases[] = {{34, "mmHg", "760.000"}, {32, "kPa", "101.325"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unitName);
        // The unit is set for the whole process, and the report is built again in each round to
        // pick it up.
        CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), c.unit);
        const auto tables = CollectedReportTables(*d, options);
        // The table is found by the first ten bytes of its title, because the title also contains
        // the unit and so changes from case to case.
        const auto found = std::find_if(tables.begin(), tables.end(), [](const auto& t) {
            return t.title.ToUtf8().rfind(CStr::CStrFromResource(6230).ToUtf8().substr(0, 10), 0) ==
                   0;
        });
        ASSERT_NE(found, tables.end());
        EXPECT_NE(found->title.ToUtf8().find(c.unitName), std::string::npos)
            << found->title.ToUtf8();
        ASSERT_GE(found->rows.size(), 4u);
        EXPECT_EQ(found->rows[0].second.ToUtf8(), text(6330)) << "measured at intervals";
        // Compares the start only, since the unit follows the number in the same cell.
        EXPECT_EQ(found->rows[1].second.ToUtf8().rfind(c.meanPo, 0), 0u)
            << found->rows[1].second.ToUtf8();
        EXPECT_NE(found->rows[1].second.ToUtf8().find(c.unitName), std::string::npos);
        EXPECT_EQ(found->rows[2].first.ToUtf8(), text(8263));
        EXPECT_EQ(found->rows[2].second.ToUtf8(), text(6232));
        EXPECT_EQ(found->rows[3].first.ToUtf8(), text(6335));
        EXPECT_EQ(found->rows[3].second.ToUtf8().rfind("77.350", 0), 0u)
            << found->rows[3].second.ToUtf8();
        // The interval points follow, in the same unit.
        const auto points = std::next(found);
        ASSERT_NE(points, tables.end());
        ASSERT_EQ(points->grid.size(), 2u);
        // The second point was set with 12 as its last argument; that time stands in column 1.
        EXPECT_EQ(points->grid[1][1].ToUtf8(), "12");
        EXPECT_NE(points->columns[2].ToUtf8().find(c.unitName), std::string::npos);
    }
    // Puts the shared unit back, as other tests would otherwise get kPa.
    CBaseUnits::Instance().ResetToDefaults();

    // An option without a source adds nothing.
    po.m_poOption = 42;
    EXPECT_TRUE(po.DescribeAsTable(true).empty());
}

TEST_F(CollectedDataTest, PressureTitlesAndTheGasPropertySourceText) {
    auto d = Make();
    // Titles exist for the numbers 1 to 3; 0 and 4, just outside, give an empty text.
    EXPECT_TRUE(d->FormatPressureTitle(4).IsEmpty());
    EXPECT_TRUE(d->FormatPressureTitle(0).IsEmpty());
    // This title is a fixed text. Titles 1 and 2 contain a unit and have to follow the setting,
    // which the loop checks.
    EXPECT_EQ(d->FormatPressureTitle(3), CStr::CStrFromResource(6453));
    for (int16_t unit : {34, 32}) {  // mmHg, kPa
        CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), unit);
        const std::string label = DPressureAbs::Formatter().GetUnitsText().ToUtf8();
        EXPECT_NE(d->FormatPressureTitle(2).ToUtf8().find(label), std::string::npos)
            << d->FormatPressureTitle(2).ToUtf8();
        // The relative-pressure heading names Po in the same unit.
        EXPECT_NE(d->FormatPressureTitle(1).ToUtf8().find(label), std::string::npos)
            << d->FormatPressureTitle(1).ToUtf8();
    }
    CBaseUnits::Instance().ResetToDefaults();
    EXPECT_EQ(d->FormatCompressibilitySourceText(), CStr::CStrFromResource(6637))
        << "no REFPROP source";
    EXPECT_FALSE(d->UseRefPropSource(nullptr)) << "no adsorptive to name the fluid";
}

TEST(OldDates, ParseAndValidate) {
    std::tm tm{};
    // The last argument tells whether the day comes first. With false, "12/25/97" is read as
    // month, day, year.
    int64_t t = ParseOldDateTime("12/25/97", "14:30:00", false);
    ASSERT_GT(t, 0);
    time_t tt = static_cast<time_t>(t);
    // The parser takes the text as local time, so converting back with localtime_r makes the
    // checks independent of the machine's time zone.
    localtime_r(&tt, &tm);
    // tm_year counts from 1900 and tm_mon from 0, so 97 and 11 stand for December 1997.
    EXPECT_EQ(tm.tm_year, 97);
    EXPECT_EQ(tm.tm_mon, 11);
    EXPECT_EQ(tm.tm_mday, 25);
    EXPECT_EQ(tm.tm_hour, 14);
    t = ParseOldDateTime("Dec 25 05", "08:00:00", false);
    tt = static_cast<time_t>(t);
    localtime_r(&tt, &tm);
    // The two-digit year 05 is taken as 2005, which is 105 years after 1900, while 97 above stayed
    // in the last century.
    EXPECT_EQ(tm.tm_year, 105);
    EXPECT_EQ(tm.tm_mday, 25);
    // The same day written day first must give the same time.
    EXPECT_EQ(ParseOldDateTime("25/12/97", "14:30:00", true),
              ParseOldDateTime("12/25/97", "14:30:00", false));
    // Too few fields, letters for digits, a month 13 with a day 45, and an unknown month name all
    // give 0, the value for a date that cannot be read.
    for (const char* bad : {"", "1", "ab/cd/ef", "13/45/97", "Xyz 25 05"})
        EXPECT_EQ(ParseOldDateTime(bad, "14:30:00", false), 0) << bad;
    // A valid date does not rescue a bad time: the result is 0 and not midnight of that day.
    EXPECT_EQ(ParseOldDateTime("12/25/97", "1x:30", false), 0);
}

namespace {

// Two components with peaks at masses 28 and 32, and 28 and 44.
class CMixture : public IAdsorptiveLink {
public:
    CStr GetName() const override { return CStr(u"mix"); }
    // Six names, one more than the five composition columns, so the test can show that the number
    // of columns stays at five.
    std::vector<CStr> GetComponentNames() const override {
        return {CStr(u"A"), CStr(u"B"), CStr(u"C"), CStr(u"D"), CStr(u"E"), CStr(u"F")};
    }
    double GetRelativeIntensity(size_t component, double mass) const override {
        if (component == 0) return mass == 28 ? 0.5 : mass == 32 ? 0.5 : 0;
        if (component == 1) return mass == 28 ? 0.25 : mass == 44 ? 0.75 : 0;
        return mass == 50 ? 1 : 0;  // the rest only at a channel that measured nothing
    }
};

}  // namespace

TEST_F(CollectedDataTest, GasCompositionFromTheSpectra) {
    auto d = Make();
    CMixture mixture;
    d->SetAdsorptive(&mixture);
    d->AddPoint(0, 76, 5, 0, true);
    d->m_channels = {28, 32, 44, 50};
    // One row for the one point, with a column for each of the four channels.
    d->m_spectra.SetDim(1, 4);
    // 2 parts of A and 1 of B: 28 -> 1.25, 32 -> 1, 44 -> 0.75, 50 -> 0.
    const double s[] = {1.25, 1.0, 0.75, 0.0};
    for (unsigned j = 0; j < 4; ++j) d->m_spectra(0, j) = s[j];
    d->RecalculateIsotherm(false);
    const CPressureData& row = d->GetPressureTable().Row(0);
    // The parts are scaled to percent: 2 of 3 is 66.67 and 1 of 3 is 33.33.
    EXPECT_NEAR(row.ValueAt(kColFirstComponent), 200.0 / 3, 1e-6);
    EXPECT_NEAR(row.ValueAt(kColFirstComponent + 1), 100.0 / 3, 1e-6);
    double sum = 0;
    // The five columns together make 100. As A and B already add up to that, nothing is left over
    // for the other three.
    for (unsigned c = 0; c < 5; ++c) sum += row.ValueAt(kColFirstComponent + c);
    EXPECT_NEAR(sum, 100, 1e-6);
    EXPECT_NEAR(row.ValueAt(kColFitValue), 0, 1e-9) << "a zero channel does not divide the fit";
    EXPECT_EQ(d->GetPressureTable().Table().GetComponents().size(), 5u)
        << "the composition has five columns";
}

TEST_F(CollectedDataTest, AnalysisConditionsAreTakenOver) {
    auto d = Make();
    SCollectedConditions c;
    c.poOption = CGasCollPoAndT::kCalculateFromPsat;
    c.temperatureOption = 1;
    // Given as an interval point although the Po option is calculation from Psat, to see which of
    // the two lists it ends up in.
    c.interval.SetAt(0, 750, 0);
    c.freeSpaceType = CGasCollFreespace::kCalculated;
    c.enteredAnalysisFreeSpace = 12;
    c.fpiFileName = CStr(u"N2.FPI");
    qvx::CCompressibilityDataContainer gas;
    gas.m_useFSCorrection = 1;
    // The conditions hold only a pointer, so gas has to live until both calls below are done.
    c.gasData = &gas;
    // The flag is true for the start of an analysis; the second call passes false and does take
    // over the FPI name.
    d->ApplyAnalysisConditions(c, true);
    EXPECT_EQ(d->GetPoAndT().m_psat.GetCount(), 1u) << "the Psat points come from the interval";
    EXPECT_EQ(d->GetPoAndT().m_interval.GetCount(), 0u);
    // The test gives no ambient temperature, so this is a default.
    EXPECT_EQ(d->GetPoAndT().m_ambientTemperature, 298.0);
    EXPECT_EQ(d->GetFreespace().m_enteredAnalysis, 12);
    // Choosing the calculated free space also sets a flag in the pressure table, so the two parts
    // agree.
    EXPECT_EQ(d->GetPressureTable().m_calculatedFreeSpace, 1);
    EXPECT_TRUE(d->GetFpiFileName().IsEmpty()) << "the start of an analysis keeps the FPI name";
    d->ApplyAnalysisConditions(c, false);
    EXPECT_EQ(d->GetFpiFileName().ToUtf8(), "N2.FPI");
    EXPECT_EQ(d->GetGasPropertyData().m_useFSCorrection, 1);
}

// The Po editors' choices read from and written to the record's two options.
TEST(CollPoAndTChoices, CombinedIndexTableAndAvailability) {
    CGasCollPoAndT p;
    // Every index must read back as itself, which can hold only if no two indexes share the same
    // pair of options.
    for (int i = 0; i < CGasCollPoAndT::kCombinedChoices; ++i) {
        p.SetCombinedIndex(i);
        EXPECT_EQ(p.GetCombinedIndex(), i) << "index " << i << " does not read back";
    }
    p.SetCombinedIndex(0);
    EXPECT_EQ(p.m_poOption, CGasCollPoAndT::kCalculateFromPsat);
    EXPECT_EQ(p.m_temperatureOption, 1);
    p.m_poOption = CGasCollPoAndT::kMeasureOverSource;  // no combined choice has it
    // A Po option that no combined choice covers reads back as index 5, so index 5 alone does not
    // prove what is stored.
    EXPECT_EQ(p.GetCombinedIndex(), 5);
    p.SetCombinedIndex(11);
    EXPECT_EQ(p.m_poOption, CGasCollPoAndT::kMeasureOverSource)
        << "an unknown index changes nothing";

    CGasCollPoAndT empty;
    // With nothing collected, only the choices 2, 3 and 5 can be used.
    const bool emptyAvailable[] = {false, false, true,  true,  false, true,
                                   false, false, false, false, false};
    for (int i = 0; i < CGasCollPoAndT::kCombinedChoices; ++i)
        EXPECT_EQ(empty.IsChoiceAvailable(i), emptyAvailable[i]) << i;
    // The interval points, the Po of each point and the Po over the sample open the choices 1, 4,
    // 6 and 9. Choice 7 stays closed, and a negative index is refused without an error.
    empty.m_interval.SetAt(0, 760, 0);
    empty.m_eachPoint.SetAt(0, 760, 0);
    empty.m_havePoOverSample = 1;
    EXPECT_TRUE(empty.IsChoiceAvailable(1));
    EXPECT_TRUE(empty.IsChoiceAvailable(4));
    EXPECT_TRUE(empty.IsChoiceAvailable(6));
    EXPECT_TRUE(empty.IsChoiceAvailable(9));
    EXPECT_FALSE(empty.IsChoiceAvailable(7));
    EXPECT_FALSE(empty.IsChoiceAvailable(-1));
}

namespace {

// A stored record of any id and version byte with bytes made by hand.
class CHandMadeRecord : public CFileMMI {
public:
    // Writes a subset with whatever id, version and content a test needs, such as the forms of
    // older versions. Only the writing side does any work; ReadData takes nothing and reports
    // success.
    CHandMadeRecord(uint16_t id, uint8_t version, std::vector<uint8_t> bytes)
        : CFileMMI(nullptr), m_id(id), m_ownVersion(version), m_bytes(std::move(bytes)) {}
    uint16_t GetSubsetId() const override { return m_id; }
    uint8_t GetVersion() const override { return m_ownVersion; }
    void SetDefaults() override {}
    // One byte more than WriteData puts out, for the version byte that goes ahead of the data.
    uint32_t GetDataSize() const override { return static_cast<uint32_t>(1 + m_bytes.size()); }
    uint16_t ReadData(CInStream&) override { return 1; }
    uint16_t WriteData(COutStream& out) const override {
        out.PutBytes(m_bytes.data(), m_bytes.size());
        return 1;
    }

private:
    uint16_t m_id;
    uint8_t m_ownVersion;
    std::vector<uint8_t> m_bytes;
};

// The stored form of a list of reals: a 32-bit count, then the values.
std::vector<uint8_t> Reals(std::initializer_list<double> values) {
    CBytes b;
    b.U32(static_cast<uint32_t>(values.size()));
    for (double v : values) b.F64(v);
    return b.Get();
}

}  // namespace

// Versions 9 to 11 kept the gas properties in subsets of their own beside the record: a root
// (1600) with the axes and columns and segments (1601...) with the rows of the Z grid. Up to 8
// there were none, and a missing root fails the load.
TEST_F(CollectedDataTest, Versions9To11TakeTheGasPropertiesFromTheirOwnSubsets) {
    // Builds the main record with the tail that belongs to version 8 or 11. Any other version
    // would end after the three parts.
    auto record = [&](uint8_t v) {
        CBytes b;
        BaseV4(b);
        Parts(b);
        if (v == 8) b.Ascii("M8", 62).U16(1).F64(0.002).F64(0.1).Str(u"x");
        if (v == 11) b.Str(u"M11").U16(1).F64(0.002).F64(0.1).Str(u"x").Str(u"N2.FPI").U32(0);
        if (v == 11) b.U32(0).U32(0);
        return CHandMadeRecord(303, v, b.Get());
    };
    // The axes come first, pressures 0 and 200 and temperatures 77 and 87, so the Z grid has two
    // rows of two values.
    const auto root = CBytes()
                          .Str(u"old")
                          .Raw(Reals({0, 200}))
                          .Raw(Reals({77, 87}))
                          .Raw(Reals({760}))
                          .Raw(Reals({0.1}))
                          .Raw(Reals({34.7}))
                          .U16(1)
                          .Get();
    // Each of the first two segments holds one row of the grid, so the table is complete only when
    // both are read. The other two hold no rows.
    const auto rows0 = CBytes().U16(2).U16(2).U16(1).U16(0).Raw(Reals({0.99, 0.98})).Get();
    const auto rows1 = CBytes().U16(1).U16(1).Raw(Reals({0.97, 0.96})).Get();
    const auto none = CBytes().U16(0).U16(0).Get();
    struct SCase {
        const char* name;
        uint8_t version;
        bool withRoot;
        bool loads;
        bool tableRead;
    } cases[] = {
        {"version 11 with its subsets", 11, true, true, true},
        {"version 11 without them", 11, false, false, false},
        {"version 8 ignores them", 8, true, true, false},
    };
    rtest::CScratchDir dir;
    rtest::CRecordingSink sink;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a file of its own; with a shared one, the subsets of an earlier case
        // would still be there for the case that must lack them.
        const CFileSpec fileSpec(CStr::FromUtf8(dir.File("gas" + std::to_string(++n) + ".smp")));
        {
            // This object is gone at the end of the block, before the same file is opened for
            // reading.
            CSubsetFile file(nullptr, fileSpec, SHubKey{}, kOpenOrCreate);
            auto r = record(c.version);
            ASSERT_NE(file.WriteSubset(&r), 0);
            if (c.withRoot) {
                CHandMadeRecord r0(1600, 6, root), s0(1601, 1, rows0), s1(1602, 1, rows1),
                    s2(1603, 1, none), s3(1604, 1, none);
                for (CHandMadeRecord* part : {&r0, &s0, &s1, &s2, &s3})
                    ASSERT_NE(file.WriteSubset(part), 0);
            }
            file.Commit();
        }
        CSubsetFile file(nullptr, fileSpec, SHubKey{}, kOpenReadOnly);
        auto d = Make();
        d->GetGasPropertyData().m_useFSCorrection = 7;  // stale values are replaced
        COutStream recordBytes;
        // The main record is read from bytes of its own; the file then serves only as the source
        // of the gas properties.
        record(c.version).Write(recordBytes);
        ASSERT_NE(ReadRecord(*d, recordBytes.Take()), 0);
        EXPECT_EQ(d->LoadOlderGasProperties(&file), c.loads);
        const auto& gas = d->GetGasPropertyData();
        if (c.tableRead) {
            // The axes come from the root and the rows of Z from the segments, so these checks
            // need both kinds of subset.
            EXPECT_EQ(gas.m_table.m_pressuresMmHg, (std::vector<double>{0, 200}));
            EXPECT_EQ(gas.m_table.m_temperaturesK, (std::vector<double>{77, 87}));
            ASSERT_EQ(gas.m_table.m_z.size(), 2u);
            EXPECT_EQ(gas.m_table.m_z[1], (std::vector<double>{0.97, 0.96}));
            EXPECT_EQ(gas.m_useFSCorrection, 1);
        } else if (c.loads) {
            // Version 8 loads without taking the table although the file has one, and the stale 7
            // set above goes back to 0.
            EXPECT_TRUE(gas.m_table.IsEmpty()) << "defaults";
            EXPECT_EQ(gas.m_useFSCorrection, 0);
        }
    }
}

// A quasi-equilibrium free space without reference points corrects nothing: the report names
// what the quantities were computed with, the entered free space, and shows its values.
TEST_F(CollectedDataTest, AQuasiFreeSpaceWithoutReferenceNamesTheEnteredOneItUses) {
    auto d = Make();
    d->GetPoAndT().m_poOption = CGasCollPoAndT::kEnter;
    CGasCollFreespace& fs = d->GetFreespace();
    // The type is set but no reference point is added, which leaves the entered values as the ones
    // the quantities were computed with.
    fs.m_type = CGasCollFreespace::kQuasi;
    fs.m_enteredAnalysis = 30.5;
    fs.m_enteredAmbient = 12.25;
    const SCollectedReportTable t = CollectedFreeSpaceTable(*d, true);
    std::string shown;
    // Labels and values are joined into one text, so the checks do not depend on the order or
    // number of the rows.
    for (const auto& [label, value] : t.rows) shown += label.ToUtf8() + "=" + value.ToUtf8() + ";";
    EXPECT_NE(shown.find(CStr::CStrFromResource(kTextQuasiWithoutReference).ToUtf8()),
              std::string::npos)
        << shown;
    // The table shows four decimals, so 30.5 appears as 30.5000 and 12.25 as 12.2500.
    EXPECT_NE(shown.find("30.5000"), std::string::npos) << shown;
    EXPECT_NE(shown.find("12.2500"), std::string::npos) << shown;
}
