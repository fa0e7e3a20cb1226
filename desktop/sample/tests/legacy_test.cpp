// Imports of sample files of earlier programs: recognition, the gas-data files beside them, the
// fixed records with their counts bounded, and files too short for their records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/sample/legacy_record.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_parts.h"
#include "desktop/sample/tests/legacy_record_builder.h"

using namespace rtest;

namespace {

// Writes each UTF-16 unit low byte first into a field of fixed length. A shorter text is padded
// with zeros, as "Ne" in 4 units gives 4E 00 65 00 and four zero bytes; a longer one is cut at the
// field's end with no terminator.
std::vector<uint8_t> Utf16Field(const std::u16string& s, size_t chars) {
    std::vector<uint8_t> b(chars * 2, 0);
    for (size_t i = 0; i < s.size() && i < chars; ++i) {
        b[2 * i] = static_cast<uint8_t>(s[i]);
        b[2 * i + 1] = static_cast<uint8_t>(s[i] >> 8);
    }
    return b;
}

// Holds one gas at the front: 32 bytes of long name and 8 of short name, then zeros up to the size
// asked for. A size under 40 would cut the names themselves.
std::vector<uint8_t> GasData(size_t size) {
    std::vector<uint8_t> b = Utf16Field(u"Neon", 16);
    auto s = Utf16Field(u"Ne", 4);
    b.insert(b.end(), s.begin(), s.end());
    b.resize(size, 0);
    return b;
}

class LegacyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings are shared by the whole process, so each test starts from the defaults and
        // not from what an earlier one left.
        SCollectedDataSettings::Set(SCollectedDataSettings{});
        std::filesystem::create_directories(dir.File("data"));
    }
    CFileSpec At(const std::string& name) { return CFileSpec(S(dir.File(name))); }

    // An SI record of a complete analysis with three points.
    CRecordBuilder SiRecord(uint8_t kind, int16_t count, float mass) {
        // The record starts as zeros, so a field not written here, such as the flag of the Po
        // readings at 695, reads as off.
        CRecordBuilder b(kSiRecordSize);
        b.r[0] = kind;
        b.F32(0xC1, mass);
        b.U16(1746, static_cast<uint16_t>(count));  // copied to 743 for kinds other than 1
        b.U16(0x6D2, static_cast<uint16_t>(count));
        b.U16(0x6D4, 2);
        // Both series rise and then fall, so the point of index 2 is the first of the desorption.
        // The pressure 152 is a fifth of 760, which gives the round relative pressure checked
        // later.
        const float p[] = {76, 152, 114}, q[] = {10, 20, 18};
        for (int i = 0; i < 3; ++i) {
            // The fields are packed: 200 four-byte quantities from 0x6D6 end at 0x9F6, where the
            // two-byte times begin, and 200 of those end at 2950, where the count of Po readings
            // lies. A wrong step here would write into a neighbouring field.
            b.F32(0x2E9 + 4 * i, p[i]);
            b.F32(0x6D6 + 4 * i, q[i]);
            b.U16(0x9F6 + 2 * i, static_cast<uint16_t>(i * 5));
        }
        b.Text(157, "14:30:00");
        b.Text(166, "12/25/97");
        b.Text(175, "16:00:00");
        b.Text(184, "12/25/97");
        b.U16(155, 2);
        return b;
    }

    CScratchDir dir;
    CRecordingSink sink;
    CFileManager manager{S("6573")};
};

}  // namespace

// The two-letter prefixes match in upper, lower or mixed case, whatever extension follows them, or
// none. A name with no known prefix or extension is unknown even if it ends in ".DAT".
TEST(LegacyKinds, RecognisedByExtensionAndPrefix) {
    EXPECT_EQ(RecogniseLegacyFile("/a/b/run.mgd"), ELegacyKind::kMgd);
    EXPECT_EQ(RecogniseLegacyFile("/a/b/run.HIsh"), ELegacyKind::kHish);
    EXPECT_EQ(RecogniseLegacyFile("/a/b/si0012.dat"), ELegacyKind::kSi);
    EXPECT_EQ(RecogniseLegacyFile("/a/b/SM1.X"), ELegacyKind::kSm);
    EXPECT_EQ(RecogniseLegacyFile("/a/b/Sk1"), ELegacyKind::kSk);
    EXPECT_EQ(RecogniseLegacyFile("/a/b/XY.DAT"), ELegacyKind::kUnknown);
}

TEST(LegacyGasData, NamesFromTheFileOrTheDefaults) {
    CScratchDir dir;
    // Sizes on either side of the limit: a first file needs 532 bytes and a second one 496, and a
    // file one byte shorter leaves the default names in place.
    struct {
        size_t size;
        const char* name;
    } first[] = {{531, "OTHER"}, {532, "Neon"}, {600, "Neon"}},
      second[] = {{495, "OTHER"}, {496, "Neon"}};
    for (auto c : first) {
        WriteAll(dir.File("GASDAT.DAT"), GasData(c.size));
        CLegacyGasNames names;
        GasDataRecord().ReadFile(dir.File("GASDAT.DAT"), names);
        EXPECT_EQ(names.m_first[1].longName.ToUtf8(), c.name) << c.size;
        EXPECT_EQ(names.m_first[0].longName.ToUtf8(), "Nitrogen");
        EXPECT_EQ(names.m_first[4].shortName.ToUtf8(), "Kr");
    }
    for (auto c : second) {
        WriteAll(dir.File("GASDATM.DAT"), GasData(c.size));
        CLegacyGasNames names;
        GasDataRecordM().ReadFile(dir.File("GASDATM.DAT"), names);
        EXPECT_EQ(names.m_second[0].longName.ToUtf8(), c.name) << c.size;
    }
    CLegacyGasNames names;
    GasDataRecord().ReadFile(dir.File("missing.DAT"), names);
    EXPECT_EQ(names.m_first[1].shortName.ToUtf8(), "OTH");
}

TEST(LegacyRecords, MeanPoAndBoundedReads) {
    CRecordBuilder b(kSiRecordSize);
    // The byte at 695 says that readings exist, 2950 counts them and the floats follow from 2952:
    // (100 + 102 + 104) / 3 = 102.
    b.r[695] = 1;
    b.U16(2950, 3);
    b.F32(2952, 100);
    b.F32(2956, 102);
    b.F32(2960, 104);
    EXPECT_DOUBLE_EQ(LegacyMeanPo(CLegacyRecord(b.r), ELegacyKind::kSi), 102);
    b.U16(2950, 30000);
    EXPECT_TRUE(std::isfinite(LegacyMeanPo(CLegacyRecord(b.r), ELegacyKind::kSi)))
        << "a count beyond the record reads only what is there";
    b.r[695] = 0;
    EXPECT_EQ(LegacyMeanPo(CLegacyRecord(b.r), ELegacyKind::kSi), 0);
    CLegacyRecord r(std::vector<uint8_t>(4, 0xFF));
    // The low byte is the last of the four, 0xFF; the high byte lies past the end and counts as 0,
    // so the result is 0x00FF.
    EXPECT_EQ(r.U16(3), 0xFF) << "bytes beyond the record read as 0";
}

TEST_F(LegacyTest, SiRecordOfACompleteAnalysis) {
    WriteAll(dir.File("GASDAT.DAT"), GasData(532));  // beside the data folder
    WriteAll(dir.File("data/SI0001.DAT"), SiRecord(3, 3, 2.0f).r);
    CGasAdsSample s(&manager, At("imported.smp"), kAccessExclusive);
    ASSERT_TRUE(s.IsComplete());
    CStr errors;
    ASSERT_TRUE(s.ImportOldFile(errors, At("data/SI0001.DAT"))) << errors.ToUtf8();
    EXPECT_EQ(s.GetSampleState(), kStateComplete);
    EXPECT_EQ(s.GetLegacyGasNames().m_first[1].longName.ToUtf8(), "Neon")
        << "the gas-data file beside the imported file, not in the current folder";
    auto* cd = s.GetCollectedData();
    ASSERT_EQ(cd->GetPointCount(), 3);
    EXPECT_EQ(cd->GetDesorptionStart(), 2);
    EXPECT_EQ(cd->GetPressureTable().Row(1).ValueAt(kColMeasuredPressure), 152);
    EXPECT_EQ(cd->GetPressureTable().Row(2).m_time, 10);
    EXPECT_EQ(cd->m_portNumber, 2);
    EXPECT_GT(cd->GetStartTime().GetTime(), 0);
    // 152 / 760 = 0.2. The record's Po flag is off, so 760 does not come from readings in it.
    EXPECT_NEAR(cd->GetPressureTable().Row(1).ValueAt(kColRelativePressure), 0.2, 1e-9);
    // 20 cm3 over the record's 2 g; the dosed quantities were rebuilt for 2 g. The mass itself
    // belongs to the sample information, which this sample does not have yet, so the
    // recalculation counts 1 g and finds the total 20 again.
    EXPECT_NEAR(cd->GetPressureTable().Row(1).ValueAt(kColVolumeAdsorbed), 20, 1e-6);
    EXPECT_NE(s.Create(CFileSpec()), 0);
}

TEST_F(LegacyTest, CountsAndDivisorsOfOldFilesAreChecked) {
    // The count of 30000 is far more than the three points filled in, and the mass of 0 would be a
    // divisor. The import still succeeds: the count is cut to 200 and the mass is reported in the
    // error text.
    WriteAll(dir.File("data/SI0002.DAT"), SiRecord(3, 30000, 0.0f).r);
    CGasAdsSample s(&manager, At("big.smp"), kAccessExclusive);
    CStr errors;
    ASSERT_TRUE(s.ImportOldFile(errors, At("data/SI0002.DAT")));
    EXPECT_EQ(s.GetCollectedData()->GetPointCount(), 200) << "the array holds 200 points";
    EXPECT_FALSE(errors.IsEmpty()) << "a zero mass is reported, not divided by";
    EXPECT_EQ(s.GetCollectedData()->GetPressureTable().Row(1).ValueAt(kColMeasuredPressure), 152);
}

TEST_F(LegacyTest, ShortUnknownAndEnteredFiles) {
    auto rec = SiRecord(3, 3, 1.0f).r;
    // Shorter than the fixed record, though the three points themselves would still be found in
    // the part that is left: the length alone is enough to refuse it.
    rec.resize(3000);
    WriteAll(dir.File("data/SI0003.DAT"), rec);
    // The contents are a good record, so it is the name alone that gets this file refused.
    WriteAll(dir.File("data/XY.DAT"), SiRecord(3, 3, 1.0f).r);
    // Kind 4 becomes the entered state, and its points are not taken over: the record has three,
    // the sample ends with none.
    auto sk = SiRecord(4, 3, 1.0f);
    WriteAll(dir.File("data/SK0001.DAT"), sk.r);
    CGasAdsSample s(&manager, At("s.smp"), kAccessExclusive);
    // This point shows whether a refused import leaves the sample alone, and whether an accepted
    // one replaces what was there.
    s.GetCollectedData()->AddPoint(0, 1, 1, 0, true);
    CStr errors;
    EXPECT_FALSE(s.ImportOldFile(errors, At("data/SI0003.DAT")));
    EXPECT_EQ(s.GetCollectedData()->GetPointCount(), 1) << "a short file imports nothing";
    // The text is set here so that the check below does not depend on the language file; %s takes
    // the file's name.
    StringTable::Set(6603, CStr(u"%s is not a sample file of an earlier program."));
    EXPECT_FALSE(s.ImportOldFile(errors, At("data/XY.DAT")));
    EXPECT_NE(errors.ToUtf8().find("XY.DAT is not a sample file"), std::string::npos)
        << errors.ToUtf8();
    EXPECT_FALSE(s.ImportOldFile(errors, At("data/none.mgd")));
    EXPECT_FALSE(errors.IsEmpty());
    ASSERT_TRUE(s.ImportOldFile(errors, At("data/SK0001.DAT")));
    EXPECT_EQ(s.GetSampleState(), kStateEntered);
    EXPECT_EQ(s.GetCollectedData()->GetPointCount(), 0);
}

TEST_F(LegacyTest, MgdRecordWithItsFixedArrays) {
    CRecordBuilder b(kMgdRecordSize);
    b.F32(0x2148, 1.0f);
    b.U16(0x2198, 4);
    // From index 1 to index 2 the pressure falls from 300 to 200 and the quantity from 9 to 8, so
    // desorption starts at 2.
    const float p[] = {100, 300, 200, 100}, q[] = {5, 9, 8, 7};
    for (int i = 0; i < 4; ++i) {
        // The count at 0x2198 sits 4 bytes before the pressures, and the quantities begin 0xFA0 =
        // 4000 bytes after them, room for 1000 floats.
        b.F32(0x219C + 4 * i, p[i]);
        b.F32(0x313C + 4 * i, q[i]);
    }
    b.Text(148, "Old model");
    b.Text(8556, "10:00:00");
    b.Text(8566, "25/12/97");
    WriteAll(dir.File("data/run.MGD"), b.r);
    CGasAdsSample s(&manager, At("m.smp"), kAccessExclusive);
    CStr errors;
    ASSERT_TRUE(s.ImportOldFile(errors, At("data/run.MGD")));
    auto* cd = s.GetCollectedData();
    EXPECT_EQ(cd->GetPointCount(), 4);
    EXPECT_EQ(cd->GetDesorptionStart(), 2) << "the first point where pressure and quantity fall";
    EXPECT_EQ(cd->m_modelId.ToUtf8(), "Old model");
    EXPECT_EQ(cd->GetInstrumentLetter(), 'V');
}

// The refusals and the good file use the same target name, so the last import also shows that a
// refusal leaves nothing behind that blocks a later one.
TEST_F(LegacyTest, AnUnreadableFileCreatesNoSample) {
    auto rec = SiRecord(3, 3, 1.0f).r;
    rec.resize(100);
    WriteAll(dir.File("data/SI0009.DAT"), rec);
    CStr errors;
    auto none =
        CGasAdsSample::CreateFromOldFile(&manager, At("data/SI0009.DAT"), At("new.smp"), errors);
    EXPECT_EQ(none, nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir.File("new.smp"))) << "no sample file was made";
    // Each refusal says why in the language file's words, naming the file.
    auto said = [&](unsigned id, const char* file) {
        return CStr(LoadFormat(id) % At(file).GetFullPath().ToWide()).ToUtf8();
    };
    EXPECT_NE(errors.ToUtf8().find(said(39106, "data/SI0009.DAT")), std::string::npos)
        << errors.ToUtf8();
    auto marked = SiRecord(3, 3, 1.0f).r;
    // The length is right, but 127 is no kind the import accepts, and that has a message of its
    // own, 39108 and not the 39106 of a short file.
    marked[0] = 127;
    WriteAll(dir.File("data/SI0011.DAT"), marked);
    errors.Empty();
    EXPECT_EQ(
        CGasAdsSample::CreateFromOldFile(&manager, At("data/SI0011.DAT"), At("new.smp"), errors),
        nullptr);
    EXPECT_NE(errors.ToUtf8().find(said(39108, "data/SI0011.DAT")), std::string::npos)
        << errors.ToUtf8();
    WriteAll(dir.File("data/SI0010.DAT"), SiRecord(3, 3, 1.0f).r);
    auto made =
        CGasAdsSample::CreateFromOldFile(&manager, At("data/SI0010.DAT"), At("new.smp"), errors);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetCollectedData()->GetPointCount(), 3);
}

namespace {

// What the report library's reader makes of a foreign file, by hand; the parts it would fill
// itself are only noted.
struct CForeignFixture : SForeignIsotherm {
    std::vector<uint16_t>* seen = nullptr;
    void ImportPart(CCoordSubset& part, CStr&) override { seen->push_back(part.GetSubsetId()); }
};

}  // namespace

TEST_F(LegacyTest, AForeignInstrumentsFileComesInThroughItsReader) {
    // Gives samples their information part, which this test reads. The factories are shared with
    // later tests, so they are cleared at the end.
    RegisterSampleParts();
    std::vector<uint16_t> seen;
    // Held by the program until it is replaced, with a reference to seen; it must therefore be
    // taken out before this test returns.
    RegisterForeignIsothermReader([&](const CFileSpec& f) -> std::unique_ptr<SForeignIsotherm> {
        auto file = std::make_unique<CForeignFixture>();
        file->seen = &seen;
        if (f.GetStem().ToUtf8() == "short") {
            // The reader's verdict on a file that ends inside its point groups.
            file->errorText = S("short.HIsh cannot be read");
            return file;
        }
        file->valid = true;
        // The highest pressure, 400, comes twice, at index 2 and 3. Desorption starts at the point
        // after the last of them, index 4.
        file->pressures = {50, 200, 400, 400, 300};
        file->quantities = {10, 30, 50, 52, 48};
        file->ambientFreeSpace = 15.5;
        file->analysisFreeSpace = 45.25;
        file->saturationPressure = 765.5;
        file->sampleTemperature = 77.4;
        file->manifoldTemperature = 300.1;
        return file;
    });
    WriteAll(dir.File("data/run.HIsh"), {1, 2, 3});
    WriteAll(dir.File("data/short.HIsh"), {1});

    CGasAdsSample s(&manager, At("h.smp"), kAccessExclusive);
    CStr errors;
    ASSERT_TRUE(s.ImportOldFile(errors, At("data/run.HIsh")));
    EXPECT_EQ(s.GetSampleState(), kStateEntered);
    auto* info = dynamic_cast<CGasAdsSmpInfo*>(s.GetPart(kSubsetSampleInformation));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->EnteredData, 1);
    // These two parts are filled by the reader itself, in this order; the information and the
    // collected data are filled from the fields set above.
    EXPECT_EQ(seen, (std::vector<uint16_t>{kSubsetAnalysisConditions, kSubsetReportOptions}));
    auto* cd = s.GetCollectedData();
    ASSERT_EQ(cd->GetPointCount(), 5);
    // Taken from the sample because the fixture gives no mass. The quantities are divided by it,
    // so it must not be 0: the 30 at index 1 becomes 30 / mass.
    const double mass = info->Mass.SampleMass;
    ASSERT_GT(mass, 0);
    EXPECT_DOUBLE_EQ(cd->GetPressureTable().Row(1).ValueAt(0), 200);
    EXPECT_DOUBLE_EQ(cd->GetPressureTable().Row(1).ValueAt(4), 30 / mass);
    EXPECT_EQ(cd->GetDesorptionStart(), 4) << "after the last of the highest pressures";
    EXPECT_DOUBLE_EQ(cd->GetPoAndT().m_enteredPo, 765.5);
    EXPECT_EQ(cd->GetPoAndT().m_poOption, CGasCollPoAndT::kEnter);
    EXPECT_DOUBLE_EQ(cd->GetFreespace().m_measuredAmbient, 15.5);
    EXPECT_DOUBLE_EQ(cd->GetFreespace().m_measuredAnalysis, 45.25);
    EXPECT_EQ(cd->GetFreespace().m_type, CGasCollFreespace::kMeasured);
    EXPECT_EQ(cd->m_serialNumber.ToUtf8(), "NIST REFPROP 8.0");
    EXPECT_EQ(cd->m_modelId, CStr::CStrFromResource(8620));
    EXPECT_EQ(cd->GetGasPropertyData().m_useFSCorrection, 1);

    // A file the reader rejects: its message, and nothing changed.
    CGasAdsSample kept(&manager, At("kept.smp"), kAccessExclusive);
    kept.GetCollectedData()->AddPoint(0, 1, 1, 0, true);
    errors.Empty();
    EXPECT_FALSE(kept.ImportOldFile(errors, At("data/short.HIsh")));
    EXPECT_NE(errors.ToUtf8().find("short.HIsh cannot be read"), std::string::npos);
    EXPECT_EQ(kept.GetCollectedData()->GetPointCount(), 1);
    EXPECT_EQ(
        CGasAdsSample::CreateFromOldFile(&manager, At("data/short.HIsh"), At("new.smp"), errors),
        nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir.File("new.smp")));
    auto made =
        CGasAdsSample::CreateFromOldFile(&manager, At("data/run.HIsh"), At("new.smp"), errors);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetCollectedData()->GetPointCount(), 5);

    // Without a reader the files are refused.
    RegisterForeignIsothermReader({});
    errors.Empty();
    EXPECT_FALSE(kept.ImportOldFile(errors, At("data/run.HIsh")));
    EXPECT_FALSE(errors.IsEmpty());
    ClearSamplePartFactories();
}

namespace {

// What the parts of other libraries were handed, and what the sample held at that moment.
struct SPartsCall {
    ELegacyKind kind;
    uint8_t recordKind;
    std::string title;
    double meanPo;
    int gasCode;
    float adsorptiveValue;
    uint8_t conditionsByte;
    // Copies of at most the first four bytes, enough to see that the right block was handed over,
    // and still valid after the import has returned.
    std::vector<uint8_t> conditionsHead, reportHead;
    size_t recordSize;
    // 99 if the sample has no information part, which cannot be mistaken for the expected 0 or 1.
    uint16_t enteredFlag;
    uint16_t pointsBefore;
};

// Puts the recording importer in place for its own lifetime. The registered function holds this
// object's address, so the object must stay where it is until its destructor has run.
struct SPartsImporterScope {
    std::vector<SPartsCall> calls;
    SPartsImporterScope() {
        RegisterLegacyPartsImporter([this](CGasAdsSample& s, const SLegacyPartsInput& in,
                                           CStr& errors) {
            auto* info = dynamic_cast<CGasAdsSmpInfo*>(s.GetPart(kSubsetSampleInformation));
            auto head = [](const std::vector<uint8_t>& b) {
                return std::vector<uint8_t>(b.begin(), b.begin() + std::min<size_t>(4, b.size()));
            };
            calls.push_back({in.kind, in.recordKind, in.reportTitle.ToUtf8(), in.meanPo, in.gasCode,
                             in.adsorptiveValue, in.conditionsByte, head(in.conditionsBlock),
                             head(in.reportBlock), in.record ? in.record->Size() : 0,
                             info ? info->EnteredData : uint16_t{99},
                             s.GetCollectedData()->GetPointCount()});
            // A marker to be found later in the caller's error text, which proves that text from
            // the importer gets through.
            errors.Append(CStr(u"parts;"));
        });
    }
    ~SPartsImporterScope() { RegisterLegacyPartsImporter({}); }
};

}  // namespace

TEST_F(LegacyTest, EachLayoutHandsItsBlocksAndFieldsToTheOtherParts) {
    RegisterSampleParts();
    SPartsImporterScope importer;
    struct Case {
        const char* file;
        ELegacyKind kind;
        uint8_t recordKind;
        size_t conditionsAt, gasAt;
        uint16_t entered;
    };
    // Three layouts of the same size place the conditions block and the gas code at different
    // offsets. Kind 4 in the SM row gives the entered flag 1; kind 3 gives 0.
    const Case cases[] = {
        {"SI0100.DAT", ELegacyKind::kSi, 3, 656, 710, 0},
        {"SM0100.DAT", ELegacyKind::kSm, 4, 612, 655, 1},
        {"SK0100.DAT", ELegacyKind::kSk, 3, 655, 717, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CRecordBuilder b = SiRecord(c.recordKind, 3, 1.0f);
        b.Text(104, "Old title");
        b.r[201] = 7;
        b.r[202] = 0xA1;  // the report block's first byte
        // Present in each record, but handed on for the SM layout alone; the other two must give
        // 0.
        b.F32(232, 0.36f);
        b.r[c.conditionsAt] = 0xC3;
        b.r[c.gasAt] = 0xFE;  // a signed byte: -2
        // Po readings 100, 102 and 104 with their flag: a mean of 102.
        const size_t flagAt = c.kind == ELegacyKind::kSm   ? 660
                              : c.kind == ELegacyKind::kSk ? 694
                                                           : 695;
        const size_t countAt = c.kind == ELegacyKind::kSm ? 2941 : 2950;
        b.r[flagAt] = 1;
        b.U16(countAt, 3);
        for (int i = 0; i < 3; ++i) b.F32(countAt + 2 + 4 * i, 100.0f + 2.0f * i);
        WriteAll(dir.File(std::string("data/") + c.file), b.r);
        importer.calls.clear();
        CGasAdsSample s(&manager, At(std::string(c.file) + ".smp"), kAccessExclusive);
        CStr errors;
        ASSERT_TRUE(s.ImportOldFile(errors, At(std::string("data/") + c.file)));
        ASSERT_EQ(importer.calls.size(), 1u);
        const SPartsCall& call = importer.calls[0];
        EXPECT_EQ(call.kind, c.kind);
        EXPECT_EQ(call.recordKind, c.recordKind);
        EXPECT_EQ(call.title, "Old title");
        EXPECT_NEAR(call.meanPo, 102.0, 1e-4);
        EXPECT_EQ(call.gasCode, -2);
        EXPECT_EQ(call.conditionsByte, 7);
        EXPECT_FLOAT_EQ(call.adsorptiveValue, c.kind == ELegacyKind::kSm ? 0.36f : 0.0f);
        ASSERT_FALSE(call.conditionsHead.empty());
        EXPECT_EQ(call.conditionsHead[0], 0xC3);
        ASSERT_FALSE(call.reportHead.empty());
        EXPECT_EQ(call.reportHead[0], 0xA1);
        EXPECT_EQ(call.recordSize, kSiRecordSize);
        EXPECT_EQ(call.enteredFlag, c.entered) << "the information reads before the other parts";
        EXPECT_EQ(call.pointsBefore, 0) << "the collected data reads after them";
        EXPECT_NE(errors.ToUtf8().find("parts;"), std::string::npos);
        auto* info = dynamic_cast<CGasAdsSmpInfo*>(s.GetPart(kSubsetSampleInformation));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->EnteredData, c.entered);
    }
    // The ".MGD" record goes whole, the information's entered flag cleared.
    CRecordBuilder mgd(kMgdRecordSize);
    mgd.F32(0x2148, 1.0f);
    WriteAll(dir.File("data/old.MGD"), mgd.r);
    importer.calls.clear();
    CGasAdsSample s(&manager, At("mgd.smp"), kAccessExclusive);
    CStr errors;
    ASSERT_TRUE(s.ImportOldFile(errors, At("data/old.MGD")));
    ASSERT_EQ(importer.calls.size(), 1u);
    EXPECT_EQ(importer.calls[0].kind, ELegacyKind::kMgd);
    EXPECT_EQ(importer.calls[0].recordSize, kMgdRecordSize);
    EXPECT_EQ(importer.calls[0].enteredFlag, 0);
    // A file that cannot be read reaches no part.
    auto rec = SiRecord(3, 3, 1.0f).r;
    rec.resize(1000);
    WriteAll(dir.File("data/SI0101.DAT"), rec);
    importer.calls.clear();
    EXPECT_FALSE(s.ImportOldFile(errors, At("data/SI0101.DAT")));
    EXPECT_TRUE(importer.calls.empty());
    ClearSamplePartFactories();
}

TEST_F(LegacyTest, InteractiveEditorsOpenThroughTheRegisteredOpener) {
    CGasAdsSample s(&manager, At("i.smp"), kAccessExclusive);
    ASSERT_TRUE(s.IsComplete());
    int dummy = 0;
    EXPECT_FALSE(s.OpenInteractiveEditor(nullptr, &dummy, 0)) << "nothing opens without an opener";
    std::vector<int> asked;
    // The opener keeps references to locals of this test, so it is removed before they go out of
    // scope. Its answer, true for index 1 only, comes back as the result of OpenInteractiveEditor.
    RegisterInteractiveEditorOpener([&](CGasAdsSample& sample, QWidget*, void* context, int index) {
        EXPECT_EQ(&sample, &s);
        EXPECT_EQ(context, &dummy);
        asked.push_back(index);
        return index == 1;
    });
    EXPECT_TRUE(s.OpenInteractiveEditor(nullptr, &dummy, 1));
    EXPECT_FALSE(s.OpenInteractiveEditor(nullptr, &dummy, 4));
    EXPECT_EQ(asked, (std::vector<int>{1, 4}));
    RegisterInteractiveEditorOpener({});
}
