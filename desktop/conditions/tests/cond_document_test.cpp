// The conditions as a document of their own (".ANC") and as a part of a sample: the adsorptive
// parts stored beside the record, the file's attributes, the report's rows and sections by the
// family's options, and the model-compatibility warning.
#include <gtest/gtest.h>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/conditions/analysis_cond_editor.h"
#include "desktop/records/file_attr.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_parts.h"

using rtest::S;

namespace {

// Writes conditions records to scratch files and reopens them with new objects, alone and as a
// part of a sample, to check what survives the trip. The file tests share one scratch directory
// and one file manager, and a writing object lives in its own block so that its exclusive hold
// ends before the file is opened again. CRawConditions stores patched bytes to reach a version 9
// record and one of an unknown version. The tests after the fixture's need no file: they check
// report rows, sections and form numbers against registered option families, and the warning about
// analyzer models.
class CondDocumentTest : public ::testing::Test {
protected:
    CFileSpec At(const std::string& name) { return CFileSpec(S(dir.File(name))); }
    // Members are destroyed in reverse order, so the manager is gone before the directory that
    // holds its files.
    rtest::CScratchDir dir;
    // No test passes the sink to the code it runs; errors shown while it exists are collected in
    // it and read from fileErrors.
    rtest::CRecordingSink sink;
    CFileManager manager{S("6573")};
};

TEST_F(CondDocumentTest, AnAncFileKeepsTheRecordItsAdsorptivesAndNamesItself) {
    {
        CGasAdsAnalysisCond cond(&manager, At("micro.ANC"), kAccessExclusive);
        ASSERT_TRUE(cond.IsOpen());
        cond.Description = CStr(u"Micropore argon");
        cond.Equilibration.SetSingleInterval(45);
        cond.PoAndT.poOption = 5;
        // The four parts get different values, and partly different fields, so that a part stored
        // or read under another part's number shows up in the checks below.
        cond.AdsorptivePart(320).Data().adsorptiveName = CStr(u"Ar");
        cond.AdsorptivePart(334).Data().adsorptiveName = CStr(u"He");
        cond.AdsorptivePart(335).Data().molecularWeight = 4.0026;
        cond.AdsorptivePart(336).Data().crossSectionalArea = 0.142;
        // The empty spec means the file the object was opened with: the attributes and the second
        // object below find the record in micro.ANC.
        ASSERT_NE(cond.Create(CFileSpec()), 0);
    }
    SSubsetFileAttributes attrs(At("micro.ANC"));
    ASSERT_NE(attrs.m_loaded, 0);
    EXPECT_EQ(attrs.m_group.GetAttribute(kAttrFormatVersion).ToUtf8(), "V01.00");
    EXPECT_EQ(attrs.m_group.GetAttribute(kAttrDocumentKind).ToUtf8(), "AnlCond");
    EXPECT_EQ(attrs.m_group.GetAttribute(kAttrDescription).ToUtf8(), "Micropore argon");

    CGasAdsAnalysisCond again(&manager, At("micro.ANC"), kAccessSharedRead);
    ASSERT_TRUE(again.IsOpen());
    EXPECT_EQ(again.Description, CStr(u"Micropore argon"));
    EXPECT_EQ(again.Equilibration.Entries[0].interval, 45);
    EXPECT_EQ(again.PoAndT.poOption, 5);
    // Each child reads into the gas record's own values, not just bytes.
    EXPECT_EQ(again.AdsorptivePart(320).Data().adsorptiveName, CStr(u"Ar"));
    EXPECT_EQ(again.GetName(), CStr(u"Ar")) << "the analysis adsorptive answers for the sample";
    EXPECT_EQ(again.AdsorptivePart(334).Data().adsorptiveName, CStr(u"He"));
    EXPECT_EQ(again.AdsorptivePart(335).Data().molecularWeight, 4.0026);
    EXPECT_EQ(again.AdsorptivePart(336).Data().crossSectionalArea, 0.142);
    // The comparison is by address, so a copy of the part with equal values would fail here.
    EXPECT_EQ(again.PoAndT.GetPsatAdsorptive(), &again.AdsorptivePart(336))
        << "the Po group reads its gas from the saturation-pressure part";
}

TEST_F(CondDocumentTest, TheConditionsPartOfASampleCarriesItsAdsorptives) {
    // Both registrations are needed: the sample builds its parts through the registered factories,
    // and the cast of part 302 below succeeds with the conditions' own factory in place.
    RegisterSampleParts();
    RegisterAnalysisCondSamplePart();
    {
        CGasAdsSample sample(&manager, At("s.SMP"), kAccessExclusive);
        ASSERT_TRUE(sample.IsComplete());
        auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(sample.GetPart(302));
        ASSERT_NE(cond, nullptr);
        cond->AnalysisMode = CGasAdsAnalysisCond::kDosing;
        cond->AdsorptivePart(320).Data().adsorptiveName = CStr(u"Kr");
        // The conditions are written by the sample's Create; the part has no Create call of its
        // own here and is not deleted by the test.
        ASSERT_NE(sample.Create(CFileSpec()), 0);
    }
    {
        CGasAdsSample sample(&manager, At("s.SMP"), kAccessSharedRead);
        auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(sample.GetPart(302));
        ASSERT_NE(cond, nullptr);
        EXPECT_EQ(cond->AnalysisMode, CGasAdsAnalysisCond::kDosing);
        EXPECT_EQ(cond->GetName(), CStr(u"Kr"));
        EXPECT_FALSE(sample.IsSampleDamaged());
    }
    ClearSamplePartFactories();
}

// Writes stored bytes (version byte first) as the conditions subset of a file.
class CRawConditions : public CFileMMI {
public:
    explicit CRawConditions(std::vector<uint8_t> bytes) : CFileMMI(nullptr), m_bytes(bytes) {}
    // The conditions' own subset number makes these bytes take the place of the record when the
    // file is opened as conditions.
    uint16_t GetSubsetId() const override { return CGasAdsAnalysisCond::kSubsetId; }
    void SetDefaults() override {}
    uint32_t GetDataSize() const override { return static_cast<uint32_t>(m_bytes.size()); }
    // Replaces the whole Write and not just WriteData, because the stored bytes already begin with
    // the version byte and must go out unchanged.
    uint16_t Write(COutStream& out) const override {
        out.PutBytes(m_bytes.data(), m_bytes.size());
        return 1;
    }
    uint16_t ReadData(CInStream&) override { return 0; }
    uint16_t WriteData(COutStream&) const override { return 1; }

private:
    std::vector<uint8_t> m_bytes;
};

TEST_F(CondDocumentTest, ARecordBeforeVersionTenDoesNotLoadAdsorptiveParts) {
    std::vector<uint8_t> v9;
    {
        CGasAdsAnalysisCond cond(&manager, At("v9.ANC"), kAccessExclusive);
        cond.AdsorptivePart(320).Data().adsorptiveName = CStr(u"Ar");
        ASSERT_NE(cond.Create(CFileSpec()), 0);
        // The same record as version 9 wrote it: no report-only switch.
        COutStream out;
        cond.Write(out);
        v9 = out.Take();
        // Write puts the version byte first, so index 0 is the version; the rest of the record
        // stays as the current version wrote it.
        v9[0] = 9;
        // The switch is the last two bytes of the record, so a record of n bytes is cut to n - 2.
        v9.resize(v9.size() - 2);
    }
    {
        Hub plain;
        // Opens the file written above instead of a new one, so the adsorptive parts stay stored
        // beside the replaced record. Without them the test could not tell a skipped part from a
        // missing one.
        CSubsetFile f(&plain, At("v9.ANC"), SHubKey{}, kOpenOrCreate);
        CRawConditions raw(v9);
        ASSERT_NE(f.WriteSubset(&raw), 0);
        f.Commit();
        ASSERT_TRUE(f.Flush());
    }
    CGasAdsAnalysisCond again(&manager, At("v9.ANC"), kAccessSharedRead);
    ASSERT_TRUE(again.IsOpen());
    EXPECT_EQ(again.GetVersionByte(), 9);
    // A marker that differs from the stored "Ar": had the reload taken the part from the file, the
    // name below would be "Ar" again.
    again.AdsorptivePart(320).Data().adsorptiveName = CStr(u"CO2");
    EXPECT_NE(again.LoadFromFile(again.GetRootFile()), 0);
    EXPECT_EQ(again.GetName(), CStr(u"CO2"))
        << "a version 9 record does not take the adsorptive parts from the file";
}

TEST_F(CondDocumentTest, ChoosingAConditionsFileLoadsItOrLeavesTheRecordAsItWas) {
    {
        CGasAdsAnalysisCond other(&manager, At("other.ANC"), kAccessExclusive);
        other.Description = CStr(u"From the library");
        other.Equilibration.SetSingleInterval(90);
        ASSERT_NE(other.Create(CFileSpec()), 0);
    }
    {
        // A record of a version this program does not know.
        Hub plain;
        CSubsetFile f(&plain, At("newer.ANC"), SHubKey{}, kOpenOrCreate);
        CGasAdsAnalysisCond newer;
        COutStream out;
        newer.Write(out);
        std::vector<uint8_t> bytes = out.Take();
        // Apart from this byte the record is a complete one with default values, so the refusal
        // below comes from the version alone.
        bytes[0] = 12;
        CRawConditions raw(bytes);
        ASSERT_NE(f.WriteSubset(&raw), 0);
        f.Commit();
        ASSERT_TRUE(f.Flush());
    }
    CGasAdsAnalysisCond cond(&manager, At("mine.ANC"), kAccessExclusive);
    ASSERT_TRUE(cond.IsOpen());
    cond.Description = CStr(u"Mine");
    cond.Equilibration.SetSingleInterval(33);

    // The refused file comes first and the good one second, on the same object, which also shows
    // that a failed load leaves the record fit for another.
    EXPECT_FALSE(LoadConditionsFile(cond, QString::fromStdString(dir.File("newer.ANC"))));
    EXPECT_EQ(cond.Description, CStr(u"Mine")) << "a file that cannot be read changes nothing";
    EXPECT_EQ(cond.Equilibration.Entries[0].interval, 33);
    ASSERT_EQ(sink.fileErrors.size(), 1u) << "the error is shown once";
    EXPECT_EQ(sink.fileErrors[0].second, dir.File("newer.ANC"));

    ASSERT_TRUE(LoadConditionsFile(cond, QString::fromStdString(dir.File("other.ANC"))));
    EXPECT_EQ(cond.Description, CStr(u"From the library"));
    EXPECT_EQ(cond.Equilibration.Entries[0].interval, 90);
}

TEST_F(CondDocumentTest, AnAncFileOpensAsConditionsThroughTheDocumentTypes) {
    {
        CGasAdsAnalysisCond cond(&manager, At("typed.ANC"), kAccessExclusive);
        cond.Description = CStr(u"Typed");
        ASSERT_NE(cond.Create(CFileSpec()), 0);
    }
    // OpenSubsetDocument takes no manager argument, so the program's own one has to be set before
    // the call.
    SetProgramFileManager(&manager);
    RegisterAnalysisCondDocType();
    std::unique_ptr<CCoordSubset> doc(
        OpenSubsetDocument(At("typed.ANC"), kAccessSharedRead, false));
    // The registry and the manager pointer outlive the test, so both are reset before the first
    // ASSERT that could leave it early. The document itself may live on, as the fixture's manager
    // does.
    ClearSubsetDocTypes();
    SetProgramFileManager(nullptr);
    auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(doc.get());
    ASSERT_NE(cond, nullptr);
    EXPECT_EQ(cond->GetDescription(), CStr(u"Typed"));
}

TEST(CondReport, HeaderRowsAndSectionsFollowTheFamilysOptions) {
    struct Case {
        const char* name;
        std::vector<int32_t> options;
        uint16_t mode;
        std::vector<unsigned> labels;
        std::vector<CGasAdsAnalysisCond::EReportSection> sections;
    };
    using C = CGasAdsAnalysisCond;
    // Mode and options work together. 7177 is on in the last two cases, but the dosing section
    // appears just in the one with mode 1, where it comes in and the pressure table drops out.
    // 1047 puts the pressure options in place of the equilibration section, and the backfill
    // section shows up in the case that has 1027.
    const Case cases[] = {
        {"plain",
         {},
         0,
         {3322},
         {C::kSectionPressureTable, C::kSectionPreparation, C::kSectionFreeSpace, C::kSectionPoAndT,
          C::kSectionEquilibration}},
        {"all rows, dosing",
         {1028, 1025, 1026, 7177, 1027},
         1,
         {3322, 6795, 6805, 6807},
         {C::kSectionPreparation, C::kSectionFreeSpace, C::kSectionPoAndT, C::kSectionDosing,
          C::kSectionEquilibration, C::kSectionBackfill}},
        {"table rows family",
         {7177, 1047},
         0,
         {3322},
         {C::kSectionPressureTable, C::kSectionPreparation, C::kSectionFreeSpace, C::kSectionPoAndT,
          C::kSectionPressureOptions}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = std::make_shared<CSubsetOptions>();
        for (int32_t id : c.options) table->SetFlag(id, true);
        // Tables are registered by name for the whole program, so each case uses a name of its own
        // and registers it before the record refers to it.
        const CStr family = S(std::string("cond-report-") + c.name);
        RegisterSubsetOptions(family, table);
        CGasAdsAnalysisCond cond;
        cond.SetOptionFlags(family);
        cond.AnalysisMode = c.mode;
        std::vector<unsigned> labels;
        for (const auto& row : cond.ReportHeaderRows(true)) labels.push_back(row.labelId);
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(cond.ReportSections(true), c.sections);
    }
    CGasAdsAnalysisCond cond;
    // A record without a family, asked without the pressure table, still has one header row, but
    // with label 6802 in place of 3322.
    ASSERT_EQ(cond.ReportHeaderRows(false).size(), 1u);
    EXPECT_EQ(cond.ReportHeaderRows(false)[0].labelId, 6802u);
    EXPECT_EQ(cond.ReportSections(false).front(), C::kSectionPreparation)
        << "the table only when the export asks for it";
}

TEST(CondReport, EditorFormByFamily) {
    // The cases drop one option at a time to show the precedence: 1028 decides over 1047, 1047
    // over 1041, and a family with none of them gets 5466.
    const std::pair<std::vector<int32_t>, int32_t> cases[] = {
        {{1028, 1047, 1041}, 5180}, {{1047, 1041}, 5459}, {{1041}, 5032}, {{}, 5466}};
    int n = 0;
    for (const auto& [options, expected] : cases) {
        auto table = std::make_shared<CSubsetOptions>();
        for (int32_t id : options) table->SetFlag(id, true);
        const CStr family = S("cond-form-" + std::to_string(n++));
        RegisterSubsetOptions(family, table);
        CGasAdsAnalysisCond cond;
        cond.SetOptionFlags(family);
        EXPECT_EQ(cond.GetEditorTemplateId(), expected);
    }
}

TEST(CondModel, OnlyTheOlderAnalyzersFilesWarnInTheCurrentFamilies) {
    rtest::CRecordingSink sink;
    struct Case {
        const char16_t* program;
        const char16_t* file;
        bool warns;
    };
    // A warning needs both sides: a program of a current family and a file of an older one. Two
    // older families, two equal ones or an empty file name stay silent.
    const Case cases[] = {
        {NModelFamilies::kCurrent[0], NModelFamilies::kOlder[0], true},
        {NModelFamilies::kCurrent[1], NModelFamilies::kOlder[1], true},
        {NModelFamilies::kCurrent[0], NModelFamilies::kCurrent[0], false},
        {NModelFamilies::kOlder[0], NModelFamilies::kOlder[1], false},
        {u"6573", u"", false},
    };
    for (const Case& c : cases) {
        // The sink lives through all the cases, so an earlier warning would otherwise be counted
        // again.
        sink.warnings.clear();
        EXPECT_EQ(WarnIfIncompatibleModel(CStr(c.program), CStr(c.file)), c.warns);
        EXPECT_EQ(sink.warnings.size(), c.warns ? 1u : 0u);
    }
    // Family names are identifiers: another case is another family.
    std::u16string lower = NModelFamilies::kOlder[0];
    for (auto& ch : lower) ch = static_cast<char16_t>(std::tolower(ch));
    lower += u"x";
    EXPECT_FALSE(WarnIfIncompatibleModel(CStr(NModelFamilies::kCurrent[0]), CStr(lower.c_str())));
}

}  // namespace
