// The calibration record and its file, the merge with the controller's copy, the values and
// summary shown from it, and the calibration system that dates and logs the records the
// controller sends back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "cal_fakes.h"
#include "desktop/control/calibration/cal_front_ends.h"
#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/records/subset_file.h"
#include "linklib/tmtimer.h"
#include "refusing_file_layer.h"

using namespace caltest;

namespace {

CStr S(const std::string& s) {
    return CStr::FromUtf8(s);
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A record with every field set to something of its own.
CCalRecord Sample() {
    CCalRecord r;
    for (size_t i = 0; i < 64; ++i) r.Bytes()[i] = static_cast<uint8_t>('A' + i % 26);
    for (size_t o = 64; o < CCalRecord::kSize; o += 4)
        r.SetU32(o, 0x01020304u + static_cast<uint32_t>(o));
    r.SetF32(CCalRecord::eSampleScale, 1.26e-4f);
    r.SetF32(CCalRecord::eAdsorptionScale, 31.0f);
    r.SetF32(CCalRecord::eDesorptionScale, 33.0f);
    return r;
}

// An older calibration subset: the version byte and the bytes as that version laid them out.
class COldCal : public CFileMMI {
public:
    COldCal(uint8_t version, std::vector<uint8_t> bytes)
        : CFileMMI(nullptr), m_version(version), m_bytes(std::move(bytes)) {}
    uint16_t GetSubsetId() const override { return CCalDat::kSubsetId; }
    uint8_t GetVersion() const override { return m_version; }
    void SetDefaults() override {}
    uint32_t GetDataSize() const override { return 1 + static_cast<uint32_t>(m_bytes.size()); }
    uint16_t ReadData(CInStream&) override { return 1; }
    uint16_t WriteData(COutStream& out) const override {
        out.PutBytes(m_bytes.data(), m_bytes.size());
        return 1;
    }

private:
    uint8_t m_version;
    std::vector<uint8_t> m_bytes;
};

class CalDataTest : public ::testing::Test {
protected:
    CFileSpec CalFileSpec() { return CFileSpec(S(dir.File("calS1.dat"))); }
    std::unique_ptr<CCalDat> Make(bool demo = false) {
        return std::make_unique<CCalDat>(&manager, CalFileSpec(), host.poTube, demo,
                                         [this](int id, const CStr&) { warnings.push_back(id); });
    }

    CQuietSink quiet;
    CScratch dir;
    CFileManager manager{S("6573")};
    CFakeHost host;
    std::vector<int> warnings;
};

TEST_F(CalDataTest, RecordSurvivesTheFileByteForByte) {
    const CCalRecord r = Sample();
    {
        auto d = Make();
        EXPECT_EQ(warnings, std::vector<int>({2275})) << "no file yet";
        d->StoreFromInstrument(r);
    }
    const std::vector<uint8_t> file = ReadAll(dir.File("calS1.dat"));
    // The subset is the version byte 3 and the 192 bytes as they stand.
    std::vector<uint8_t> stored{3};
    stored.insert(stored.end(), r.Bytes().begin(), r.Bytes().end());
    EXPECT_NE(std::search(file.begin(), file.end(), stored.begin(), stored.end()), file.end());

    warnings.clear();
    auto again = Make();
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(again->Record(), r);
    // Saving what was read writes the same subset again.
    ASSERT_TRUE(again->Save());
    const std::vector<uint8_t> file2 = ReadAll(dir.File("calS1.dat"));
    EXPECT_NE(std::search(file2.begin(), file2.end(), stored.begin(), stored.end()), file2.end());
}

TEST_F(CalDataTest, OlderVersionsFillTheFieldsTheyLacked) {
    const CCalRecord r = Sample();
    const auto& b = r.Bytes();
    auto part = [&](size_t from, size_t to) {
        return std::vector<uint8_t>(b.begin() + from, b.begin() + to);
    };
    auto join = [](std::vector<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> all;
        for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // Version 2: one quantity scale (16-byte group). Version 1: also one servo pair.
    const std::vector<uint8_t> v2 = join({part(0, 88), part(92, 192)});
    const std::vector<uint8_t> v1 = join({part(0, 88), part(92, 124), part(132, 192)});
    ASSERT_EQ(v2.size(), 188u);
    ASSERT_EQ(v1.size(), 180u);
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        {
            Hub plain;
            CSubsetFile f(&plain, CalFileSpec(), SHubKey{}, kOpenOrCreate);
            COldCal old(static_cast<uint8_t>(version), version == 1 ? v1 : v2);
            ASSERT_NE(f.WriteSubset(&old), 0);
        }
        auto d = Make();
        const CCalRecord& got = d->Record();
        EXPECT_EQ(got.F32(CCalRecord::eDesorptionScale), 31.0f) << "the adsorption scale";
        EXPECT_EQ(got.U32(CCalRecord::eQuantityScaleDate), r.U32(CCalRecord::eQuantityScaleDate));
        EXPECT_EQ(got.U32(CCalRecord::eBalanceReferenceDate),
                  r.U32(CCalRecord::eBalanceReferenceDate));
        const size_t from = version == 1 ? CCalRecord::eServoParam1 : CCalRecord::eServoParam3;
        EXPECT_EQ(got.U32(CCalRecord::eServoParam3), r.U32(from));
        EXPECT_EQ(got.U32(CCalRecord::eServoParam4), r.U32(from + 4));
        std::remove(dir.File("calS1.dat").c_str());
    }
}

TEST_F(CalDataTest, MissingFileGivesTheDefaultsAndWarnsExceptForTheDemo) {
    auto demo = Make(true);
    EXPECT_TRUE(warnings.empty());
    auto d = Make();
    EXPECT_EQ(warnings, std::vector<int>({2275}));
    EXPECT_EQ(d->Record().U32(CCalRecord::eSampleOffset), 887000u);
    EXPECT_EQ(d->Record().F32(CCalRecord::eServoParam2), 132.2f);
    EXPECT_EQ(d->Record().I32(CCalRecord::eServoParam3), -5500);
    EXPECT_FALSE(d->IsFullyCalibrated());
}

TEST_F(CalDataTest, MergeTakesNewerGroupsAndReportsOlderOnes) {
    struct SCase {
        const char* name;
        std::function<void(CCalRecord&)> change;
        bool older, updated;
        size_t checked;  // a value that must be the received one (0: none)
        // What the user is told changed: a newer date of the same value, and the zero offsets the
        // analyzer takes again in every run, are taken silently.
        std::vector<std::string> changed;
    };
    const SCase cases[] = {
        {"newer sample offset",
         [](CCalRecord& r) {
             r.SetU32(CCalRecord::eSampleOffsetDate, 200);
             r.SetU32(CCalRecord::eSampleOffset, 887123);
         },
         false,
         true,
         CCalRecord::eSampleOffset,
         {}},
        {"older in one, newer in another",
         [](CCalRecord& r) {
             r.SetU32(CCalRecord::eServoDate, 50);
             r.SetU32(CCalRecord::ePoScaleDate, 300);
         },
         true,
         true,
         CCalRecord::ePoScaleDate,
         {}},
        {"equal dates, other values",
         [](CCalRecord& r) { r.SetU32(CCalRecord::eBalanceServoOffset, 33700); },
         false,
         true,
         CCalRecord::eBalanceServoOffset,
         {"balance servo"}},
        {"newer dates, same values",
         [](CCalRecord& r) {
             r.SetU32(CCalRecord::eQuantityReferenceDate, 200);
             r.SetU32(CCalRecord::eSampleScaleDate, 200);
         },
         false,
         true,
         CCalRecord::eQuantityReferenceDate,
         {}},
        {"two calibrations changed, with the zeros the analyzer takes in its runs",
         [](CCalRecord& r) {
             r.SetU32(CCalRecord::ePoScaleDate, 200);
             r.SetF32(CCalRecord::ePoScale, 1.3e-4f);
             r.SetF32(CCalRecord::eSampleScale, 2.0e-4f);
             r.SetU32(CCalRecord::eQuantityOffsetDate, 200);
             r.SetU32(CCalRecord::eQuantityOffset, 3200417);
             r.SetU32(CCalRecord::eBalanceOffset, 9469001);
         },
         false,
         true,
         CCalRecord::ePoScale,
         {"sample pressure scale", "Po scale"}},
        {"same record", [](CCalRecord&) {}, false, false, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(dir.File("calS1.dat").c_str());
        auto d = Make();
        for (int i = 0; i < 9; ++i)
            d->Record().SetU32(static_cast<size_t>(CCalRecord::DateOffset(i)), 100);
        CCalRecord received = d->Record();
        for (size_t i = 0; i < 64; ++i) received.Bytes()[i] = 'x';
        c.change(received);
        const CCalRecord before = d->Record();
        auto result = d->MergeFromInstrument(received);
        EXPECT_EQ(result.instrumentOlder, c.older);
        EXPECT_EQ(result.updated, c.updated);
        EXPECT_EQ(result.changed, c.changed);
        if (c.checked) {
            EXPECT_EQ(d->Record().U32(c.checked), received.U32(c.checked));
        }
        // The identification is never merged; an older group stays as stored.
        EXPECT_EQ(d->Record().Bytes()[0], before.Bytes()[0]);
        if (c.older) {
            EXPECT_EQ(d->Record().U32(CCalRecord::eServoDate), 100u);
        }
        // An update is saved at once.
        EXPECT_EQ(!ReadAll(dir.File("calS1.dat")).empty(), c.updated);
    }
}

// A record the desktop sent (a restore, a value changed) comes back from the analyzer's module
// with its real values rounded to six significant digits: at the same dates that is the same
// calibration, and the start says nothing; a value that differs within six digits, or a whole
// number that differs at all, is taken.
TEST_F(CalDataTest, MergeComparesRealValuesAtTheSixDigitsTheAnalyzerKeeps) {
    struct SCase {
        const char* name;
        size_t offset;
        float stored, received;
        bool updated;
    };
    const SCase cases[] = {
        {"sample scale rounded", CCalRecord::eSampleScale, 0.000125234567f, 0.000125235f, false},
        {"Po scale rounded", CCalRecord::ePoScale, 1.00012345f, 1.00012f, false},
        {"adsorption scale rounded", CCalRecord::eAdsorptionScale, 32.4876543f, 32.4877f, false},
        {"servo factor rounded", CCalRecord::eServoParam2, 0.123456789f, 0.123457f, false},
        {"sample scale changed", CCalRecord::eSampleScale, 0.000125234567f, 0.000125334f, true},
        {"desorption scale changed", CCalRecord::eDesorptionScale, 32.4876f, 32.4886f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(dir.File("calS1.dat").c_str());
        auto d = Make();
        for (int i = 0; i < 9; ++i)
            d->Record().SetU32(static_cast<size_t>(CCalRecord::DateOffset(i)), 100);
        d->Record().SetF32(c.offset, c.stored);
        CCalRecord received = d->Record();
        received.SetF32(c.offset, c.received);
        const auto result = d->MergeFromInstrument(received);
        EXPECT_EQ(result.updated, c.updated);
        EXPECT_FALSE(result.instrumentOlder);
        EXPECT_EQ(d->Record().F32(c.offset), c.updated ? c.received : c.stored);
    }
    // A whole number (a zero offset in counts) that differs by one is a change.
    auto d = Make();
    for (int i = 0; i < 9; ++i)
        d->Record().SetU32(static_cast<size_t>(CCalRecord::DateOffset(i)), 100);
    d->Record().SetU32(CCalRecord::eSampleOffset, 887400);
    CCalRecord received = d->Record();
    received.SetU32(CCalRecord::eSampleOffset, 887401);
    EXPECT_TRUE(d->MergeFromInstrument(received).updated);
}

TEST_F(CalDataTest, AnalyzerStartSendsBackTheMergedRecordWhenTheControllersIsOlder) {
    auto d = Make();
    for (int i = 0; i < 9; ++i)
        d->Record().SetU32(static_cast<size_t>(CCalRecord::DateOffset(i)), 100);
    CCalRecord received = d->Record();
    received.SetU32(CCalRecord::eServoDate, 50);     // the controller's servo group is older
    received.SetU32(CCalRecord::ePoScaleDate, 300);  // its Po scale is newer
    received.SetU32(CCalRecord::ePoScale, 0x3f800000u);
    CComInitTypes::SCalibration wire;
    std::copy(received.Bytes().begin(), received.Bytes().end(), wire.data());

    const SCalibrationMerge merge = MergeInstrumentCalibration(*d, wire);
    EXPECT_TRUE(merge.instrumentOlder);
    EXPECT_TRUE(merge.updated);
    // What goes back is the desktop's record after the merge: its servo group, the new Po scale.
    const CCalRecord sent(reinterpret_cast<const uint8_t*>(merge.record.data()));
    EXPECT_EQ(sent.U32(CCalRecord::eServoDate), 100u);
    EXPECT_EQ(sent.U32(CCalRecord::ePoScaleDate), 300u);
    EXPECT_EQ(sent.U32(CCalRecord::ePoScale), 0x3f800000u);
    EXPECT_TRUE(std::equal(sent.Bytes().begin(), sent.Bytes().end(), d->Record().Bytes().begin()));
}

// At the analyzer's start a missing calibration file is written with the controller's record,
// even one that holds nothing newer than the defaults, and the merge says so in its own note,
// naming the file (no separate warning about the file): the next start finds the file and says
// nothing.
TEST_F(CalDataTest, AStartWithoutACalibrationFileWritesItOnce) {
    CComInitTypes::SCalibration wire{};
    {
        CCalDat defaults(&manager, CFileSpec(S(dir.File("defaults.dat"))), true, true);
        std::copy(defaults.Record().Bytes().begin(), defaults.Record().Bytes().end(), wire.data());
    }
    const auto warn = [this](int id, const CStr&) { warnings.push_back(id); };
    for (const char* start : {"first", "second"}) {
        SCOPED_TRACE(start);
        warnings.clear();
        const SCalibrationMerge merge =
            MergeInstrumentCalibrationFile(&manager, CalFileSpec(), true, false, warn, wire);
        const bool first = std::string(start) == "first";
        EXPECT_FALSE(merge.instrumentOlder);
        EXPECT_EQ(merge.updated, first);
        EXPECT_EQ(merge.updatedNote, first ? kMsgCalFileNotFound : 0u);
        EXPECT_TRUE(std::filesystem::exists(dir.File("calS1.dat")));
        EXPECT_TRUE(warnings.empty()) << "the merge's note says it";
    }
}

// The note of a start's merge says which of the three it was, and names the file.
TEST_F(CalDataTest, TheMergeNoteSaysWhetherTheFileWasMissingUnreadableOrNotWritable) {
    CComInitTypes::SCalibration wire{};
    const CCalRecord sample = Sample();
    std::copy(sample.Bytes().begin(), sample.Bytes().end(), wire.data());
    {
        std::ofstream(dir.File("damaged.dat")) << "not a calibration file";
        std::ofstream(dir.File("plain")) << "a file where a folder should be";
    }
    struct SCase {
        const char* file;
        unsigned note;
    };
    for (const SCase& c : {SCase{"missing.dat", kMsgCalFileNotFound},
                           SCase{"damaged.dat", kMsgCalFileUnreadableNote},
                           SCase{"plain/cal.dat", kMsgCalFileNotWritable}}) {
        SCOPED_TRACE(c.file);
        warnings.clear();
        const CFileSpec file(S(dir.File(c.file)));
        const SCalibrationMerge merge = MergeInstrumentCalibrationFile(
            &manager, file, true, false, [this](int id, const CStr&) { warnings.push_back(id); },
            wire);
        EXPECT_TRUE(merge.updated);
        EXPECT_EQ(merge.updatedNote, c.note);
        EXPECT_NE(merge.file.find(std::filesystem::path(c.file).filename().string()),
                  std::string::npos)
            << merge.file;
        EXPECT_TRUE(warnings.empty());
        // A demonstration analyzer's user hears nothing about its file.
        const SCalibrationMerge demo =
            MergeInstrumentCalibrationFile(&manager, file, true, true, {}, wire);
        EXPECT_EQ(demo.updatedNote, 0u);
    }
}

TEST_F(CalDataTest, FullyCalibratedNeedsThePoDatesOnlyWithAPoTube) {
    for (bool po : {true, false}) {
        host.poTube = po;
        auto d = Make();
        for (int i = 0; i < 7; ++i)
            d->Record().SetU32(static_cast<size_t>(CCalRecord::DateOffset(i)), 5);
        EXPECT_EQ(d->IsFullyCalibrated(), !po);
        d->Record().SetU32(CCalRecord::ePoOffsetDate, 5);
        d->Record().SetU32(CCalRecord::ePoScaleDate, 5);
        EXPECT_TRUE(d->IsFullyCalibrated());
        EXPECT_FALSE(d->IsUncalibrated(9));
        EXPECT_EQ(d->GetDateTime(9).GetTime(), 0);
        // Without a Po tube its form fields are hidden.
        for (const auto& f : d->ConfigFields())
            if (f.id >= 142 && f.id <= 150) {
                EXPECT_EQ(f.visible, po) << f.id;
            }
    }
}

TEST_F(CalDataTest, SummaryOfAnUncalibratedRecordIsMadeOfNoneLines) {
    auto d = Make();
    EXPECT_EQ(d->WriteQuantityAdsorbedSummary(),
              "Quantity Adsorbed Transducer:\r\n    Offset:        None\r\n    Offset Date:   "
              "None\r\n    % of Nominal:  None\r\n\r\n");
    EXPECT_EQ(d->WritePoTransducerSummary(),
              "Po Transducer:\r\n    Offset:        None\r\n    % of Nominal:  None\r\n\r\n");
    EXPECT_EQ(d->WriteBalanceServoSummary(), "Balance Servo:\r\n    None\r\n\r\n");
    for (const auto& f : d->ConfigFields()) {
        if (f.id == 132 || f.id == 133 || f.id == 154) {
            EXPECT_EQ(f.text, "UNCALIBRATED");
        }
        if (f.id == 134 || f.id == 135) {
            EXPECT_EQ(f.text, "") << "no value without its date";
        }
    }
}

// An offset a count below its nominal rounds to zero: it reads 0.00, not -0.00, on the form and
// in the summary; every row of the form has a text once calibrated, the servo's high point too.
TEST_F(CalDataTest, AnOffsetThatRoundsToZeroReadsZeroAndEveryRowIsFilled) {
    auto d = Make();
    CCalRecord& r = d->Record();
    for (int i = 0; i < 7; ++i)
        r.SetU32(static_cast<size_t>(CCalRecord::DateOffset(i)), 1700000000);
    r.SetU32(CCalRecord::eSampleOffset, 887000 - 1);  // -1.252e-4 mmHg
    r.SetU32(CCalRecord::eBalanceServoOffset, 33600 - 1);
    std::map<int, std::string> texts;
    for (const auto& f : d->ConfigFields()) texts[f.id] = f.text;
    EXPECT_EQ(texts[134], "0.00 mmHg");
    EXPECT_EQ(texts[155], "0.00 mmHg");
    EXPECT_EQ(texts[kCalHighPointDateControl], texts[151]);
    for (int id : {132, 134, 133, 135, 138, 140, 139, 141, 136, 137, 151, 152,
                   kCalHighPointDateControl, 153, 154, 155})
        EXPECT_FALSE(texts[id].empty()) << id;
    const std::string sample = d->WriteSampleTransducerSummary();
    EXPECT_NE(sample.find("Offset:        0.00 mmHg"), std::string::npos) << sample;
    EXPECT_EQ(sample.find("-0.00"), std::string::npos) << sample;
}

TEST_F(CalDataTest, SummaryLinesOfACalibratedRecord) {
    auto d = Make();
    CCalRecord& r = d->Record();
    r.SetU32(CCalRecord::eSampleOffsetDate, 1700000000);
    r.SetU32(CCalRecord::eSampleScaleDate, 1700000000);
    r.SetU32(CCalRecord::eSampleOffset, 887000 + 100);
    r.SetF32(CCalRecord::eSampleScale, 1.252e-4f * 1.01f);
    r.SetU32(CCalRecord::eQuantityOffsetDate, 1700000000);
    r.SetU32(CCalRecord::eQuantityScaleDate, 1700000000);
    r.SetF32(CCalRecord::eAdsorptionScale, 32.5f * 1.02f);
    const std::string sample = d->WriteSampleTransducerSummary();
    EXPECT_NE(sample.find("mmHg\t\t\tChange from reference: N/A  \r\n"), std::string::npos)
        << sample;
    EXPECT_NE(sample.find("    % of Nominal:  101.00%\r\n"), std::string::npos) << sample;
    const std::string q = d->WriteQuantityAdsorbedSummary();
    EXPECT_NE(q.find("mmHg\t\tChange from reference: "), std::string::npos) << q;
    EXPECT_NE(q.find("    Adsorption % of Nominal: 102.00\r\n"), std::string::npos) << q;
    EXPECT_NEAR(NCalValues::SampleOffset(r), 100 * 1.252e-4 * 1.01, 1e-9);
}

// The summary gives pressures in the user's pressure unit, with the decimals of the pressure's
// value type in that unit (two in mmHg, three in kPa, five in atm), so a small offset does not
// read as 0. By hand, 1 mmHg = 0.1333224 kPa = 1/760 atm: the servo's nominal 50 mmHg is
// 6.666 kPa or 0.06579 atm, an actual 48 mmHg 6.399 kPa or 0.06316 atm, 750 mmHg 99.992 kPa or
// 0.98684 atm; a balance servo offset of 0.0378 mmHg (100 counts) is 0.005 kPa or 0.00005 atm.
TEST_F(CalDataTest, TheSummaryShowsPressuresInTheChosenUnitWithItsDecimals) {
    struct SUnitBack {
        ~SUnitBack() { CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), 34); }
    } back;
    struct SCase {
        int16_t unit;
        const char* nominal;
        const char* low;
        const char* high;
        const char* offset;
        const char* other;  // a unit that must not appear
    };
    const SCase cases[] = {
        {34, "50.00 mmHg", "48.00 mmHg", "750.00 mmHg", "0.04 mmHg", "kPa"},
        {32, "6.666 kPa", "6.399 kPa", "99.992 kPa", "0.005 kPa", "mmHg"},
        {35, "0.06579 atm", "0.06316 atm", "0.98684 atm", "0.00005 atm", "mmHg"},
    };
    for (const SCase& c : cases) {
        CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), c.unit);
        auto d = Make();
        CCalRecord& r = d->Record();
        r.SetU32(CCalRecord::eServoDate, 1700000000);
        r.SetF32(CCalRecord::eServoLowActual, 48.0f);
        r.SetF32(CCalRecord::eServoHighActual, 750.0f);
        r.SetU32(CCalRecord::eBalanceServoDate, 1700000000);
        r.SetU32(CCalRecord::eBalanceServoOffset, 33600 + 100);
        const std::string servo = d->WriteSampleServoSummary();
        EXPECT_NE(servo.find(std::string("Nominal = ") + c.nominal + "\r\n"), std::string::npos)
            << servo;
        EXPECT_NE(servo.find(std::string("Actual  = ") + c.low + "\r\n"), std::string::npos)
            << servo;
        EXPECT_NE(servo.find(std::string("Actual  = ") + c.high + "\r\n"), std::string::npos)
            << servo;
        EXPECT_EQ(servo.find(c.other), std::string::npos) << servo;
        const std::string balance = d->WriteBalanceServoSummary();
        EXPECT_NE(balance.find(std::string("Offset:        ") + c.offset + "\r\n"),
                  std::string::npos)
            << balance;
    }
}

// ---- calibration system ----------------------------------------------------------------------

class ManualClock : public CTimeClock {
public:
    uint32_t NowMsec() override { return now; }
    void Sleep(CTimeInterval i) override { now += i.Msec(); }
    uint32_t now = 1000;
};

class CalSystemTest : public CalDataTest {
protected:
    std::unique_ptr<CCalSystem> System() {
        return std::make_unique<CCalSystem>(&manager, CalFileSpec(), host, link, false);
    }
    // Whether the calibration file holds this record as its subset (version byte 3, the 192
    // bytes).
    bool FileHolds(const CCalRecord& r) {
        const std::vector<uint8_t> file = ReadAll(dir.File("calS1.dat"));
        std::vector<uint8_t> stored{3};
        stored.insert(stored.end(), r.Bytes().begin(), r.Bytes().end());
        return std::search(file.begin(), file.end(), stored.begin(), stored.end()) != file.end();
    }
    // The calibration a file holds, read from a copy of it (the data may hold the file itself
    // open); the defaults when it holds none.
    CCalRecord RecordIn(const CFileSpec& file) {
        const std::string copy = dir.File("copy-" + std::to_string(++m_copies));
        std::filesystem::copy_file(file.Native(), copy);
        CCalDat read(&manager, CFileSpec(S(copy)), true, true);
        return read.Record();
    }
    ManualClock clock;
    CTimeScopedClock scoped{clock};
    CFakeLink link;
    int m_copies = 0;
};

// The result is dated before it is saved, so the file holds the date. An analyzer that dates
// its calibration itself keeps its own date (the file then holds what the analyzer holds, and the
// next start has nothing to merge); an undated result (its date unchanged) is dated now.
TEST_F(CalSystemTest, ResultRecordIsDatedBeforeItIsSaved) {
    struct SCase {
        uint32_t kind;
        size_t date;
        int log;
    };
    const SCase cases[] = {{CCalSystem::eDosingServo, CCalRecord::eServoDate, 30234},
                           {CCalSystem::eBalanceServo, CCalRecord::eBalanceServoDate, 30238},
                           {CCalSystem::eQuantity, CCalRecord::eQuantityScaleDate, 30242}};
    for (const auto& c : cases) {
        for (const bool analyzerDated : {false, true}) {
            SCOPED_TRACE(analyzerDated ? "dated by the analyzer" : "undated");
            auto s = System();
            host.calLog.clear();
            CCalRecord result = Sample();
            const uint32_t before = s->Data().Record().U32(c.date);
            result.SetU32(c.date, analyzerDated ? before + 1000 : before);
            s->StartCalibration(c.kind, 50.0, 30.0);
            ASSERT_TRUE(s->RequestCalibration());
            s->RcvCalibration(result);
            EXPECT_EQ(s->Data().Record().U32(c.date),
                      analyzerDated ? before + 1000 : static_cast<uint32_t>(host.now));
            EXPECT_TRUE(FileHolds(s->Data().Record())) << "the file has the dated record";
            ASSERT_EQ(host.calLog.size(), 1u);
            EXPECT_EQ(host.calLog[0].first, c.log);
            EXPECT_EQ(s->Pending(), CCalSystem::eNone);
        }
    }
}

TEST_F(CalSystemTest, OnlyARecordAskedForAPendingCalibrationIsItsResult) {
    auto s = System();
    s->StartCalibration(CCalSystem::eDosingServo, 0, 0);
    EXPECT_EQ(link.Take(), std::vector<std::string>({"dosing"}));
    // A record that nobody asked for as this result is stored, not dated or logged.
    s->RcvCalibration(Sample());
    EXPECT_EQ(s->Data().Record().U32(CCalRecord::eServoDate), Sample().U32(CCalRecord::eServoDate));
    EXPECT_TRUE(host.calLog.empty());
    // Cancelled: the record asked for later is not a result either.
    s->CancelPending();
    s->RequestCalibration();
    s->RcvCalibration(Sample());
    EXPECT_TRUE(host.calLog.empty());
    // Asked, but the record never came: the request is given up after its time.
    s->StartCalibration(CCalSystem::eBalanceServo, 0, 0);
    s->RequestCalibration();
    EXPECT_TRUE(s->AwaitingRecord());
    clock.now += CCalSystem::kRecordTimeoutMs + 1;
    CTimeOneShot::Tick();
    EXPECT_EQ(s->Pending(), CCalSystem::eNone);
    s->RcvCalibration(Sample());
    EXPECT_TRUE(host.calLog.empty());
}

TEST_F(CalSystemTest, ResetClearsTheSampleAndPoDatesAfterAskingFirst) {
    auto s = System();
    host.answerYes = false;
    s->OnResetPressureCal();
    EXPECT_TRUE(link.Take().empty());
    host.answerYes = true;
    s->OnResetPressureCal();
    EXPECT_EQ(link.Take(), std::vector<std::string>({"resetcal"}));
    CCalRecord r = Sample();
    s->RcvCalibration(r);
    for (size_t d : {CCalRecord::eSampleOffsetDate, CCalRecord::eSampleScaleDate,
                     CCalRecord::ePoOffsetDate, CCalRecord::ePoScaleDate}) {
        EXPECT_EQ(s->Data().Record().U32(d), 0u);
    }
    EXPECT_TRUE(FileHolds(s->Data().Record()));
    EXPECT_EQ(s->Data().Record().U32(CCalRecord::eServoDate), r.U32(CCalRecord::eServoDate));
    EXPECT_EQ(host.calLog.at(0).first, 30185);
    EXPECT_EQ(host.notes.back().first, 30186);
}

TEST_F(CalSystemTest, ScaleResultIsLoggedInOrOutOfRangeAndAlwaysNoted) {
    struct SCase {
        float pressure;
        int log;
        const char* text;
    };
    // Written as the pressure's value type writes it, in the user's locale.
    const SCase cases[] = {{760.0f, 30187, "760.00"},
                           {1000.004f, 30187, "1,000.00"},
                           {499.99f, 30209, "499.99"},
                           {1000.01f, 30209, "1,000.01"}};
    for (const auto& c : cases) {
        auto s = System();
        host.calLog.clear();
        host.notes.clear();
        s->StartScaleTransducer(1, 0, c.pressure);
        s->RequestCalibration();
        // An undated result: the date is the time it came.
        CCalRecord result = Sample();
        result.SetU32(CCalRecord::eSampleScaleDate,
                      s->Data().Record().U32(CCalRecord::eSampleScaleDate));
        s->RcvCalibration(result);
        ASSERT_EQ(host.calLog.size(), 1u);
        EXPECT_EQ(host.calLog[0].first, c.log) << c.pressure;
        EXPECT_EQ(host.calLog[0].second.at(0), c.text);
        EXPECT_EQ(host.notes.back().first, 30188);
        EXPECT_EQ(s->Data().Record().U32(CCalRecord::eSampleScaleDate),
                  static_cast<uint32_t>(host.now));
    }
}

TEST_F(CalSystemTest, StartsSendTheirRequestsAndTheStateIsReported) {
    auto s = System();
    s->Attach();
    EXPECT_EQ(host.states, std::vector<bool>({false}));
    const uint32_t options[4] = {1, 0, 1, 1};
    s->StartZeroTransducer(options);
    s->StartCalibration(CCalSystem::eMatch, 0, 0);
    s->StartCalibration(CCalSystem::eQuantity, 50.0, 30.5);
    s->StartCalibration(CCalSystem::eScale, 0, 0);  // has its own start: nothing sent
    EXPECT_EQ(link.Take(), std::vector<std::string>({"zero 1011", "match", "volume"}));
    EXPECT_EQ(link.floats, std::vector<float>({50.0f, 30.5f}));
    EXPECT_EQ(s->Pending(), CCalSystem::eScale);
    s->SendCalibration();
    EXPECT_EQ(link.lastSent, s->Data().Record());
    EXPECT_FALSE(s->CheckCalibrationState());
    // The reset command is for service mode, an idle analyzer and full rights only.
    EXPECT_FALSE(s->UpdateResetPressureCalMenu());
    host.service = true;
    EXPECT_TRUE(s->UpdateResetPressureCalMenu());
    host.busy = 1;
    EXPECT_FALSE(s->UpdateResetPressureCalMenu());
}

TEST_F(CalSystemTest, LoadingAnotherCalibrationFileTakesItsRecordOrKeepsOurs) {
    CCalRecord other = Sample();
    {
        CCalDat source(&manager, CFileSpec(S(dir.File("calOTHER.dat"))), true, true);
        source.StoreFromInstrument(other);
    }
    auto s = System();
    const CCalRecord ours = s->Data().Record();
    // A file that is not there: our record stays, with a warning.
    EXPECT_FALSE(s->LoadCalibrationFile(CFileSpec(S(dir.File("missing.dat")))));
    EXPECT_EQ(s->Data().Record(), ours);
    EXPECT_EQ(host.notes.back().first, 2275);
    EXPECT_TRUE(link.Take().empty());
    // Another analyzer's file: its record becomes ours, is saved as ours and sent.
    ASSERT_TRUE(s->LoadCalibrationFile(CFileSpec(S(dir.File("calOTHER.dat")))));
    EXPECT_EQ(s->Data().Record(), other);
    EXPECT_TRUE(FileHolds(other));
    EXPECT_EQ(link.Take(), std::vector<std::string>({"sendcal"}));
    EXPECT_EQ(link.lastSent, other);
    EXPECT_EQ(host.calLog.back().first, 2598);
}

TEST_F(CalSystemTest, SavingTheCalibrationWritesTheChosenFileAndTheDataStaysOnItsOwn) {
    const CCalRecord ours = Sample();
    auto s = System();
    s->Data().StoreFromInstrument(ours);
    const CFileSpec own = s->Data().GetFileSpec();
    const CFileSpec saved(S(dir.File("S1-saved.CAL")));
    ASSERT_TRUE(s->SaveCalibrationFile(saved));
    ASSERT_FALSE(host.notes.empty());
    EXPECT_EQ(host.notes.back().first, 2597);
    EXPECT_NE(host.notes.back().second.at(0).find("S1-saved.CAL"), std::string::npos);
    EXPECT_TRUE(s->Data().GetFileSpec().IsEqual(own)) << "the data went back onto its own file";
    // What was saved is the record, and it comes back when loaded.
    {
        CCalDat copy(&manager, saved, true, true);
        EXPECT_EQ(copy.Record(), ours);
    }
    s->Data().StoreFromInstrument(CCalRecord());
    ASSERT_TRUE(s->LoadCalibrationFile(saved));
    EXPECT_EQ(s->Data().Record(), ours);
    EXPECT_TRUE(FileHolds(ours));

    // A place that cannot be written: said so, and the data stays where it was.
    std::ofstream(dir.File("plain")) << "a file where a folder should be";
    EXPECT_FALSE(s->SaveCalibrationFile(CFileSpec(S(dir.File("plain/S1.CAL")))));
    EXPECT_EQ(host.notes.back().first, 2276);
    EXPECT_TRUE(s->Data().GetFileSpec().IsEqual(own));
}

// Restore Calibration keeps the calibration in use in the backup first, and its note names that
// backup. When the calibration then cannot go onto the analyzer's own file (here a folder stands
// where the file was), the restore does not take place and the backup holds again what it held:
// restoring from the backup itself, the calibration restored from is not lost.
TEST_F(CalSystemTest, ARestoreThatCannotWriteItsOwnFileLeavesTheBackupAsItWas) {
    const CCalRecord ours = Sample();
    CCalRecord before = Sample();
    before.SetU32(CCalRecord::eSampleOffset, 424242);
    const CFileSpec backup(S(dir.File("S1LAST")));
    {
        CCalDat b(&manager, backup, true, true);
        b.StoreFromInstrument(before);
    }
    auto s = System();
    s->Data().StoreFromInstrument(ours);

    // The backup restored while the own file is fine: the two change places, and the note says
    // where the calibration used before went.
    ASSERT_TRUE(s->RestoreCalibrationFile(backup, backup));
    EXPECT_EQ(s->Data().Record(), before);
    ASSERT_FALSE(host.notes.empty());
    EXPECT_EQ(host.notes.back().first, CCalSystem::kMsgRestoredWithBackup);
    ASSERT_EQ(host.notes.back().second.size(), 3u);
    EXPECT_NE(host.notes.back().second[2].find("S1LAST"), std::string::npos);
    EXPECT_EQ(host.calLog.back().first, CCalSystem::kMsgRestoredWithBackup);
    const std::vector<uint8_t> held = ReadAll(backup.Native());
    ASSERT_FALSE(held.empty());

    // The own file cannot be written: nothing changes, the backup included.
    namespace fs = std::filesystem;
    const std::string own = s->Data().GetFileSpec().Native();
    fs::remove(own);
    fs::create_directories(fs::path(own) / "in the way");
    link.Take();
    EXPECT_FALSE(s->RestoreCalibrationFile(backup, backup));
    EXPECT_EQ(s->Data().Record(), before) << "the calibration in use stays";
    EXPECT_EQ(RecordIn(backup), ours) << "the backup holds what it held";
    EXPECT_TRUE(link.Take().empty()) << "nothing was sent";
    EXPECT_EQ(host.notes.back().first, 2275);
}

// A restore that the analyzer's own file refuses (its writes fail, the file is there) leaves the
// data on that file again, not on the backup it wrote first: the next Save Calibration leaves
// the backup as the refused restore put it back and writes the own file, and the next restore
// writes the own file and says where the calibration before it went.
TEST_F(CalSystemTest, AfterARefusedRestoreSavesAndRestoresWriteTheAnalyzersOwnFile) {
    const CCalRecord ours = Sample();
    CCalRecord before = Sample();
    before.SetU32(CCalRecord::eSampleOffset, 424242);
    const CFileSpec backup(S(dir.File("S1LAST")));
    {
        CCalDat b(&manager, backup, true, true);
        b.StoreFromInstrument(before);
    }
    const std::vector<uint8_t> held = ReadAll(backup.Native());
    CRefusingFileLayer disk("calS1.dat");
    auto s = System();
    s->Data().StoreFromInstrument(ours);
    const CFileSpec own = s->Data().GetFileSpec();

    disk.refusing = true;
    EXPECT_FALSE(s->RestoreCalibrationFile(backup, backup));
    EXPECT_GT(disk.refused, 0) << "the own file was asked to take the calibration";
    EXPECT_EQ(host.notes.back().first, 2275);
    EXPECT_EQ(s->Data().Record(), ours);
    EXPECT_EQ(ReadAll(backup.Native()), held) << "the backup is put back";
    EXPECT_TRUE(s->Data().GetFileSpec().IsEqual(own)) << "the data is on its own file again";

    // The disk takes writes again.
    disk.refusing = false;
    const CFileSpec saved(S(dir.File("S1-saved.CAL")));
    host.notes.clear();
    ASSERT_TRUE(s->SaveCalibrationFile(saved));
    ASSERT_EQ(host.notes.size(), 1u);
    EXPECT_EQ(host.notes.back().first, 2597);
    EXPECT_NE(host.notes.back().second.at(0).find("S1-saved.CAL"), std::string::npos);
    EXPECT_EQ(ReadAll(backup.Native()), held) << "the save left the backup alone";
    EXPECT_TRUE(FileHolds(ours));
    {
        CCalDat copy(&manager, saved, true, true);
        EXPECT_EQ(copy.Record(), ours);
    }

    host.notes.clear();
    link.Take();
    ASSERT_TRUE(s->RestoreCalibrationFile(backup, backup));
    EXPECT_EQ(s->Data().Record(), before);
    EXPECT_TRUE(FileHolds(before)) << "the restore wrote the analyzer's own file";
    {
        CCalDat kept(&manager, backup, true, true);
        EXPECT_EQ(kept.Record(), ours) << "the backup holds the calibration used before";
    }
    ASSERT_EQ(host.notes.size(), 1u);
    EXPECT_EQ(host.notes.back().first, CCalSystem::kMsgRestoredWithBackup);
    EXPECT_EQ(link.Take(), std::vector<std::string>({"sendcal"}));
}

// The same when the own file cannot even be opened (a folder stands where it was): while it
// cannot, a save says that it could not write it and a restore is refused again, the backup
// keeping what it held; once the file can be written, the restore writes it.
TEST_F(CalSystemTest, WhileTheOwnFileCannotBeOpenedSavesAndRestoresSaySoAndSpareTheBackup) {
    namespace fs = std::filesystem;
    const CCalRecord ours = Sample();
    CCalRecord before = Sample();
    before.SetU32(CCalRecord::eSampleOffset, 424242);
    const CFileSpec backup(S(dir.File("S1LAST")));
    {
        CCalDat b(&manager, backup, true, true);
        b.StoreFromInstrument(before);
    }
    auto s = System();
    s->Data().StoreFromInstrument(ours);
    const std::string own = s->Data().GetFileSpec().Native();
    fs::remove(own);
    fs::create_directories(fs::path(own) / "in the way");

    EXPECT_FALSE(s->RestoreCalibrationFile(backup, backup));
    EXPECT_EQ(RecordIn(backup), before);
    // Again at once, and after a save in between.
    EXPECT_FALSE(s->RestoreCalibrationFile(backup, backup));
    EXPECT_EQ(host.notes.back().first, 2275);
    EXPECT_EQ(s->Data().Record(), ours);
    EXPECT_EQ(RecordIn(backup), before);
    const CFileSpec saved(S(dir.File("S1-saved.CAL")));
    host.notes.clear();
    EXPECT_TRUE(s->SaveCalibrationFile(saved));
    ASSERT_EQ(host.notes.size(), 2u);
    EXPECT_EQ(host.notes[0].first, 2276) << "the own file was not written";
    EXPECT_NE(host.notes[0].second.at(0).find("calS1.dat"), std::string::npos);
    EXPECT_EQ(host.notes[1].first, 2597);
    EXPECT_EQ(RecordIn(backup), before) << "the save left the backup alone";
    EXPECT_FALSE(s->RestoreCalibrationFile(backup, backup));
    EXPECT_EQ(s->Data().Record(), ours);
    EXPECT_EQ(RecordIn(backup), before);

    // The folder is gone: the restore goes through and writes the own file.
    fs::remove_all(own);
    host.notes.clear();
    ASSERT_TRUE(s->RestoreCalibrationFile(backup, backup));
    EXPECT_EQ(s->Data().Record(), before);
    EXPECT_TRUE(FileHolds(before));
    EXPECT_EQ(RecordIn(backup), ours) << "the backup keeps the calibration used before";
    EXPECT_EQ(host.notes.back().first, CCalSystem::kMsgRestoredWithBackup);
}

// The information file's summary: the six parts in their order.
TEST_F(CalSystemTest, TheSummaryHasItsSixPartsInOrder) {
    auto s = System();
    const std::string summary = s->WriteSummary();
    size_t at = 0;
    for (const char* part :
         {"Quantity Adsorbed Transducer:", "Sample Transducer:", "Po Transducer:",
          "Balance Transducer:", "Sample Servo:", "Balance Servo:"}) {
        const size_t found = summary.find(std::string(part) + "\r\n", at);
        ASSERT_NE(found, std::string::npos) << part << " after " << at << " in\n" << summary;
        at = found + 1;
    }
}

}  // namespace
