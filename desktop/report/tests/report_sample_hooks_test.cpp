// What the report library lends the sample, the wizard and the simple forms, through their own
// entry points: older files whose conditions, adsorptive and report settings come in beside the
// collected data, a sample's interactive editors by index, a new method's report selection, and
// the report options' compact editor.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QWidget>
#include <cstring>
#include <filesystem>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/conditions/method_wizard.h"
#include "desktop/core/log.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/subset_file.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/report/foreign_data_file.h"
#include "desktop/report/report_options.h"
#include "desktop/report/report_sample_hooks.h"
#include "desktop/report/tests/report_test_support.h"
#include "desktop/sample/editors/simple_sample_editor.h"
#include "desktop/sample/editors/tests/editor_test_support.h"
#include "desktop/sample/legacy_record.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_parts.h"
#include "desktop/sample/tests/legacy_record_builder.h"
#include "desktop/ui/ui_env.h"
#include "linklib/bytestream.h"

using rtest::S;

namespace {

// What the report types of the sample were asked.
struct SJournal {
    // Note in CHookConverter adds one entry here and one to adsorptives on each call, so the same
    // index in both lists describes the same conversion.
    std::vector<std::pair<uint16_t, int>> conversions;  // code, layout
    std::vector<std::u16string> adsorptives;
    std::vector<std::pair<uint16_t, int>> editors;  // code, index
    std::vector<uint16_t> plans;
    std::vector<std::pair<uint16_t, int>> oldFamily;  // code, relative byte
    std::vector<double> oldFamilyPressures;           // the highest pressure, mmHg
};

// A report type that plots nothing and notes in the journal what it was asked. The journal is held
// by reference, so the prototypes in the catalogue and the instances made from them write to one
// place, which must outlive them all.
class CHookReportType : public CReportType {
public:
    CHookReportType(uint16_t code, int graphs, SJournal& journal, CCoordSubset* parent = nullptr)
        : CReportType(parent, 0), m_code(code), m_graphs(graphs), m_journal(journal) {}
    CStr GetClassName() const override { return CStr(u"CHookReportType"); }
    CStr GetTitle() const override { return CStr(u"Report"); }
    CStr GetReportName() const override { return CStr(u"Report"); }
    int GetSelectedOutputCount() const override { return 1; }
    int GetEditorTemplateId() const override { return 0; }
    uint16_t GetReportTypeCode() const override { return m_code; }
    // Adding the code keeps the ids apart, 502 for report 102 and 503 for 103, so two types
    // written to one options file do not share a subset.
    uint16_t GetSubsetId() const override { return static_cast<uint16_t>(400 + m_code); }
    // The new instance takes over the code, the graph count and the journal, but not value or
    // inSummary, which start again at 0 and true.
    std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset* parent) const override {
        return std::make_unique<CHookReportType>(m_code, m_graphs, m_journal, parent);
    }
    bool DoPlotReport(GADList&, int) override { return true; }
    int GetInteractiveGraphCount() const override { return m_graphs; }
    // The index that arrives here is counted within this type, not across the sample. The journal
    // keeps it so that a test can check how the sample's index was split up.
    bool OpenInteractiveEditor(QWidget*, void*, std::shared_ptr<GADList> dataSets,
                               int index) override {
        EXPECT_NE(dataSets, nullptr);
        m_journal.editors.push_back({m_code, index});
        return true;
    }
    void SetDefaults() override { value = 0; }
    void SetSummaryFlag(bool on) override { inSummary = on; }
    // Only a plan with carbonBlackThickness set leaves a trace, so a code that is absent from
    // plans was either not asked or asked without that option.
    void TakeMethodPlan(const SMethodReportPlan& plan) override {
        if (plan.carbonBlackThickness) m_journal.plans.push_back(m_code);
    }
    std::unique_ptr<COldReportConverter> CreateOldConverter() override;
    void ImportOldIsothermSettings(const CLegacyRecord& record) override {
        m_journal.oldFamily.emplace_back(m_code,
                                         record.U8(CReportOptionsBase::kOldFamilyRelativeAt));
        // A fresh reader starts at the first byte of the record, so the constant skipped next is
        // an absolute position in it.
        qvx::CByteReader in(record.Bytes());
        in.Skip(CReportOptionsBase::kOldFamilyHighestPressureAt);
        m_journal.oldFamilyPressures.push_back(in.GetF64());
    }
    uint32_t GetDataSize() const override { return 5; }
    // Returns 0 when no int32 can be read. CShortReportType, further down, provokes this by
    // writing another kind of value under the same subset id.
    uint16_t ReadData(CInStream& in) override { return in.Get(value) ? 1 : 0; }
    uint16_t WriteData(COutStream& out) const override {
        out.PutI32(value);
        return 1;
    }

    int32_t value = 0;
    bool inSummary = true;
    SJournal& Journal() { return m_journal; }

private:
    uint16_t m_code;
    int m_graphs;
    SJournal& m_journal;
};

// Records which layout the import chose for a report type and which adsorptive name it passed on.
// Each override differs only in the number it hands to Note.
class CHookConverter : public COldReportConverter {
public:
    explicit CHookConverter(CHookReportType* type) : COldReportConverter(type), m_type(type) {}
    // Layout 1 is given no adsorptive name, so an empty one is noted to keep the two journal lists
    // the same length.
    void ConvertLayout1(CStr&, const CLegacyRecord&) override { Note(1, CStr()); }
    void ConvertLayout2(CStr&, const CLegacyRecord&, const CStr& adsorptive) override {
        Note(2, adsorptive);
    }
    void ConvertLayout3(CStr&, const CLegacyRecord&, const CStr& adsorptive) override {
        Note(3, adsorptive);
    }

private:
    void Note(int layout, const CStr& adsorptive) {
        m_type->Journal().conversions.push_back({m_type->GetReportTypeCode(), layout});
        m_type->Journal().adsorptives.push_back(adsorptive.Text());
    }
    // Borrowed, not owned: every conversion writes through this pointer, so the converter must not
    // be used after its report type is gone.
    CHookReportType* m_type;
};

// Defined after CHookConverter because make_unique needs the complete class, while that class in
// turn needs CHookReportType.
std::unique_ptr<COldReportConverter> CHookReportType::CreateOldConverter() {
    return std::make_unique<CHookConverter>(this);
}

class ReportSampleHooks : public ::testing::Test {
protected:
    // The collected data settings and the registrations are global to the process, so each test
    // sets them up anew and TearDown takes the registrations away again.
    void SetUp() override {
        SCollectedDataSettings::Set(SCollectedDataSettings{});
        std::filesystem::create_directories(dir.File("data"));
        RegisterSampleParts();
        RegisterAnalysisCondSamplePart();
        // The callback reads the catalogue at the moment it is called, not now, so a test must
        // call Offer before it creates the sample that should see those types. The pointers it
        // returns are borrowed from the catalogue.
        RegisterReportOptionsSamplePart([this] {
            std::vector<const CReportTypeBase*> types;
            for (auto& t : catalogue) types.push_back(t.get());
            return types;
        });
        RegisterReportSampleHooks();
    }
    // The registered callback captures this fixture, and some tests register a reader that refers
    // to their own local variable. Empty functions replace them here, before the next test could
    // call into something that no longer exists.
    void TearDown() override {
        RegisterLegacyPartsImporter({});
        RegisterForeignIsothermReader({});
        RegisterInteractiveEditorOpener({});
        RegisterMethodReportSetup({});
        ClearSimplePartEditors();
        ClearSamplePartFactories();
    }
    // The report types the samples of a test offer, in list order.
    void Offer(std::initializer_list<std::pair<uint16_t, int>> types) {
        // This destroys the earlier prototypes, so pointers taken from the catalogue before a
        // second call of Offer must not be used after it.
        catalogue.clear();
        for (auto [code, graphs] : types)
            catalogue.push_back(std::make_unique<CHookReportType>(code, graphs, journal));
    }
    CFileSpec At(const std::string& name) { return CFileSpec(S(dir.File(name))); }
    // Gives null when the sample has no such part or the part is of another class, which is why
    // tests check it before the first use.
    static CReportOptionsBase* Options(CGasAdsSample& s) {
        return dynamic_cast<CReportOptionsBase*>(s.GetPart(kSubsetReportOptions));
    }
    static CGasAdsAnalysisCond* Conditions(CGasAdsSample& s) {
        return dynamic_cast<CGasAdsAnalysisCond*>(s.GetPart(kSubsetAnalysisConditions));
    }
    // The codes come back in the order of the selection, not of the catalogue; the expected lists
    // in the tests depend on that order.
    static std::vector<uint16_t> Selection(const CReportOptionsBase& o) {
        std::vector<uint16_t> codes;
        for (int i = 0; i < o.GetSelectedCount(); ++i) codes.push_back(o.GetSelectedCode(i));
        return codes;
    }

    rtest::CScratchDir dir;
    rtest::CRecordingSink sink;
    CFileManager manager{S("6573")};
    // Declared before the catalogue so that it is destroyed after the report types that refer to
    // it.
    SJournal journal;
    std::vector<std::unique_ptr<CHookReportType>> catalogue;
};

// A 3,072-byte record with its conditions block at `conditionsAt`: description, Po 750 mmHg
// (not measured), targets 75, 150 and 375 mmHg; report block at 202 selecting the isotherm
// (25), the t-plot (28) and the summary (33); report title at 104.
CRecordBuilder ThreeKRecord(uint8_t kind, size_t conditionsAt) {
    CRecordBuilder b(kSiRecordSize);
    b.r[0] = kind;
    b.F32(0xC1, 1.0f);
    b.Text(104, "Run of May");
    b.Text(202, "Old options");
    // Each selection is one byte at the start of the report block plus its number, so the three
    // flags lie at 227, 230 and 235.
    b.r[202 + 25] = 1;
    b.r[202 + 28] = 1;
    b.r[202 + 33] = 1;
    b.Text(conditionsAt, "Old conditions");
    b.U16(conditionsAt + 29, 15);
    b.F32(conditionsAt + 42, 750.0f);
    // Both forms end up at the same place: 656 + 87 and 655 + 88 are 743. Any other start, such as
    // 612, takes the second branch and gives 700.
    const size_t countAt = conditionsAt + (conditionsAt == 656 ? 87 : 88);
    b.U16(countAt, 3);
    // "SI" and "SK" keep the target count where the record's copy target lies (743): the copy
    // source fills it for records of kinds other than 1.
    b.U16(1746, 3);
    const float targets[] = {75, 150, 375};
    // The targets are four-byte floats right behind the two-byte count, so with the count at 743
    // they begin at 745, 749 and 753.
    for (int i = 0; i < 3; ++i) b.F32(countAt + 2 + 4 * i, targets[i]);
    return b;
}

}  // namespace

TEST_F(ReportSampleHooks, OlderFilesFillTheConditionsAdsorptiveAndReportOptions) {
    Offer({{100, 0}, {102, 0}, {103, 0}, {105, 0}});
    struct Case {
        const char* file;
        size_t conditionsAt;
        int layout;
    };
    // "SI" reads its block with the fifth conditions form, "SK" with the third; both take report
    // layout 3.
    for (const Case& c : {Case{"SI0001.DAT", 656, 3}, Case{"SK0001.DAT", 655, 3}}) {
        SCOPED_TRACE(c.file);
        // The assignment empties the same object that the report types refer to. Without it the
        // second file's entries would follow the first's and the fixed indices below would look at
        // the wrong import.
        journal = {};
        rtest::WriteAll(dir.File(std::string("data/") + c.file), ThreeKRecord(3, c.conditionsAt).r);
        CGasAdsSample s(&manager, At(std::string(c.file) + ".smp"), kAccessExclusive);
        ASSERT_TRUE(s.IsComplete());
        CStr errors;
        ASSERT_TRUE(s.ImportOldFile(errors, At(std::string("data/") + c.file))) << errors.ToUtf8();

        CGasAdsAnalysisCond* cond = Conditions(s);
        ASSERT_NE(cond, nullptr);
        EXPECT_EQ(cond->Description.ToUtf8(), "Old conditions");
        ASSERT_EQ(cond->PressureTable.GetRowCount(), 3);
        EXPECT_NEAR(cond->PressureTable.GetAt(0).ValueAt(0), 0.1, 1e-6) << "75 over Po 750";
        EXPECT_NEAR(cond->PressureTable.GetAt(2).ValueAt(0), 0.5, 1e-6);

        CReportOptionsBase* options = Options(s);
        ASSERT_NE(options, nullptr);
        // The flags 25, 28 and 33 turn into the reports 102, 105 and 100. Report 103 is offered
        // but has no flag in the record, so it stays unselected.
        EXPECT_EQ(Selection(*options), (std::vector<uint16_t>{102, 105, 100}));
        EXPECT_EQ(options->GetDescription().ToUtf8(), "Old options");
        EXPECT_EQ(options->GetHeaderTitle().ToUtf8(), "Run of May");
        // Every report type converts, after the adsorptive came in: they are told its name.
        ASSERT_EQ(journal.conversions.size(), 4u);
        // Four conversions for three selected reports: conversion does not depend on the
        // selection, and it runs in the order of the catalogue, beginning with 100.
        EXPECT_EQ(journal.conversions[0], (std::pair<uint16_t, int>{100, c.layout}));
        const CStr adsorptive =
            cond->AdsorptivePart(qvx::CAdsorptiveDataSubset::kSubsetId).GetAdsorptiveName();
        // Index 3 is the last of the four conversions. The name is compared with the one the
        // conditions hold after the import, not with a fixed text.
        EXPECT_EQ(journal.adsorptives[3], adsorptive.Text());
        EXPECT_EQ(s.GetSampleState(), kStateComplete);
        // The imported parts must also be fit to be written as a new sample file; a result of 0
        // would mean that failed.
        EXPECT_NE(s.Create(CFileSpec()), 0);
    }

    // Layout 2 ("SM"): its own conditions form and report layout; the adsorptive value at 232 is
    // the hard-sphere diameter the adsorptive keeps.
    journal = {};
    // The shared builder still writes its general offsets, with Po at 612 + 42 and the count at
    // 700. The lines below add the values where this form looks for them.
    CRecordBuilder sm = ThreeKRecord(3, 612);
    // Must come after the builder: its Po float covers bytes 654 to 657 and would overwrite this
    // index.
    sm.r[655] = 2;  // gas index: carbon dioxide in the second table
    // The float covers bytes 232 to 235 and so replaces the summary flag that the builder set at
    // 235. This part of the test makes no statement about the selected reports.
    sm.F32(232, 0.33f);
    // Its block keeps Po at 51 and the targets at 117, their count at 115 (the copy target 727,
    // filled from 1739).
    sm.F32(612 + 51, 760.0f);
    sm.U16(1739, 2);
    // With Po at 760, the targets 76 and 152 become the relative pressures 0.1 and 0.2; the second
    // is checked below.
    sm.F32(612 + 117, 76.0f);
    sm.F32(612 + 121, 152.0f);
    // Entered free spaces (type byte 0): an ambient of 0 keeps the conditions' current value,
    // an analysis value of 0.001 is taken.
    sm.F32(612 + 78, 0.001f);
    rtest::WriteAll(dir.File("data/SM0001.DAT"), sm.r);
    CGasAdsSample s(&manager, At("sm.smp"), kAccessExclusive);
    // Taken before the import, since the test must show that the value is left alone whatever the
    // default is.
    const double ambientBefore = Conditions(s)->FreeSpace.EnteredAmbient;
    CStr errors;
    ASSERT_TRUE(s.ImportOldFile(errors, At("data/SM0001.DAT")));
    // An exact comparison is right here because the number must not have been touched, while the
    // analysis value next to it went through a float and needs a tolerance.
    EXPECT_EQ(Conditions(s)->FreeSpace.EnteredAmbient, ambientBefore);
    EXPECT_NEAR(Conditions(s)->FreeSpace.EnteredAnalysis, 0.001, 1e-9);
    EXPECT_EQ(Conditions(s)->Description.ToUtf8(), "Old conditions");
    ASSERT_EQ(Conditions(s)->PressureTable.GetRowCount(), 2);
    EXPECT_NEAR(Conditions(s)->PressureTable.GetAt(1).ValueAt(0), 0.2, 1e-6);
    ASSERT_FALSE(journal.conversions.empty());
    EXPECT_EQ(journal.conversions[0].second, 2);
    EXPECT_NEAR(Conditions(s)
                    ->AdsorptivePart(qvx::CAdsorptiveDataSubset::kSubsetId)
                    .GetHardSphereDiameter(),
                0.33, 1e-6);
}

TEST_F(ReportSampleHooks, EnteredDataTakeTheConditionsPoIntoTheCollectedData) {
    // An "SK" file of entered data has no collected data of its own: what it shows comes from
    // the conditions it brought.
    Offer({{100, 0}, {102, 0}});
    // The first byte is 4 here and 3 in the test above. That alone makes the state entered instead
    // of complete.
    rtest::WriteAll(dir.File("data/SK0002.DAT"), ThreeKRecord(4, 655).r);
    CGasAdsSample s(&manager, At("sk.smp"), kAccessExclusive);
    CStr errors;
    ASSERT_TRUE(s.ImportOldFile(errors, At("data/SK0002.DAT")));
    EXPECT_EQ(s.GetSampleState(), kStateEntered);
    // The 750 was written only into the conditions block, so finding it in the collected data
    // shows that the import carried it over.
    EXPECT_NEAR(s.GetCollectedData()->GetPoAndT().m_enteredPo, 750.0, 1e-3);
    auto* info = dynamic_cast<CGasAdsSmpInfo*>(s.GetPart(kSubsetSampleInformation));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->EnteredData, 1);
}

TEST_F(ReportSampleHooks, TheWholeMgdRecordGoesToEachPart) {
    Offer({{100, 0}, {102, 0}, {103, 0}});
    CRecordBuilder b(kMgdRecordSize);
    b.F32(0x2148, 1.0f);
    // Positions here count from the start of the whole record. The targets are already relative
    // pressures, so 0.3 comes out as 0.3 without a division by Po.
    b.U16(274, 2);  // adsorption targets
    b.F32(278, 0.1f);
    b.F32(282, 0.3f);
    b.U16(8282, 20);    // equilibration interval
    // 7.6 / 76,000 = 0.0001, the factor expected below.
    b.F32(8344, 7.6f);  // non-ideality factor times 76,000
    b.r[8296] = 1;      // BET selected
    rtest::WriteAll(dir.File("data/run.MGD"), b.r);
    CGasAdsSample s(&manager, At("mgd.smp"), kAccessExclusive);
    CStr errors;
    ASSERT_TRUE(s.ImportOldFile(errors, At("data/run.MGD")));
    CGasAdsAnalysisCond* cond = Conditions(s);
    ASSERT_EQ(cond->PressureTable.GetRowCount(), 2);
    EXPECT_NEAR(cond->PressureTable.GetAt(1).ValueAt(0), 0.3, 1e-6);
    EXPECT_NEAR(cond->AdsorptivePart(qvx::CAdsorptiveDataSubset::kSubsetId).GetNonIdealityFactor(),
                1e-4, 1e-9);
    // Only BET has a flag in this record, yet the isotherm (102) and the summary (100) are
    // selected with it.
    EXPECT_EQ(Selection(*Options(s)), (std::vector<uint16_t>{102, 103, 100}));
    ASSERT_FALSE(journal.conversions.empty());
    EXPECT_EQ(journal.conversions[0].second, 1);
}

TEST_F(ReportSampleHooks, ADamagedConditionsBlockKeepsTheDefaultsAndSaysSo) {
    Offer({{100, 0}, {102, 0}, {105, 0}});
    CRecordBuilder b = ThreeKRecord(3, 656);
    // 30,000 targets of four bytes each would take 120,000 bytes, far beyond the 3,072 of the
    // record, so the reader has to notice the count before it follows it.
    b.U16(1746, 30000);  // more targets than the record holds, copied to the count at 743
    rtest::WriteAll(dir.File("data/SI0003.DAT"), b.r);
    CGasAdsSample s(&manager, At("bad.smp"), kAccessExclusive);
    // The block does hold a readable description, \"Old conditions\". Comparing with the text from
    // before the import shows that a damaged block is dropped as a whole, not taken over in part.
    const CStr before = Conditions(s)->Description;
    CStr errors;
    // The import still succeeds; the damage is reported only through the error text.
    ASSERT_TRUE(s.ImportOldFile(errors, At("data/SI0003.DAT")));
    EXPECT_EQ(Conditions(s)->Description, before);
    EXPECT_NE(errors.ToUtf8().find("conditions of the imported file are damaged"),
              std::string::npos);
    EXPECT_EQ(Selection(*Options(s)), (std::vector<uint16_t>{102, 105, 100}))
        << "the report settings still come in";
}

TEST_F(ReportSampleHooks, InteractiveEditorsAreCountedAcrossTheReportTypes) {
    // Report types without graphs use up no index. Type 102 covers the indices 0 and 1, type 105
    // the indices 2 to 4.
    Offer({{100, 0}, {102, 2}, {103, 0}, {105, 3}});
    CGasAdsSample s(&manager, At("i.smp"), kAccessExclusive);
    ASSERT_TRUE(s.IsComplete());
    int context = 0;
    // Index 1 is still within type 102. Index 2 becomes 2 - 2 = 0 of type 105 and index 4 becomes
    // 2 of it, as the journal shows at the end.
    EXPECT_TRUE(s.OpenInteractiveEditor(nullptr, &context, 1));
    EXPECT_TRUE(s.OpenInteractiveEditor(nullptr, &context, 2));
    EXPECT_TRUE(s.OpenInteractiveEditor(nullptr, &context, 4));
    EXPECT_FALSE(s.OpenInteractiveEditor(nullptr, &context, 5)) << "five editors in all";
    EXPECT_FALSE(s.OpenInteractiveEditor(nullptr, &context, -1));
    // Three entries for five calls: the two refused indices reached no report type.
    EXPECT_EQ(journal.editors,
              (std::vector<std::pair<uint16_t, int>>{{102, 1}, {105, 0}, {105, 2}}));
}

TEST_F(ReportSampleHooks, ANewMethodGetsTheReportsOfTheWizardsPlan) {
    Offer({{100, 0}, {102, 0}, {103, 0}, {104, 0}, {105, 0}});
    // The wizard's carbon black with BET (choice 1) and t-plot (choice 2); HK is planned but
    // not offered.
    CGasMethodWizardModel w;
    w.SelectMaterial(CGasMethodWizardModel::kCarbonBlack);
    w.SetAdsorptiveKind(kAdsorptiveN2);
    // Every one of the six choices is set explicitly, so the result does not depend on which ones
    // the wizard checks by itself for this material.
    for (int n = 0; n < 6; ++n) w.SetChoiceChecked(n, n == 1 || n == 2);
    CMethodFileSide side(manager, S(dir.Path()));
    ASSERT_TRUE(w.Finish(side));

    // The method is opened again from the file that Finish left behind, so the checks below see
    // what was saved and not the wizard's state in memory.
    CGasAdsSample method(&manager, side.GetMethodFile(), kAccessSharedRead, nullptr, kSubsetMethod);
    ASSERT_TRUE(method.IsComplete());
    CReportOptionsBase* options = Options(method);
    ASSERT_NE(options, nullptr);
    // Report 104 is offered but not part of the plan, so it must be missing here.
    EXPECT_EQ(Selection(*options), (std::vector<uint16_t>{100, 102, 103, 105}));
    EXPECT_EQ(journal.plans, (std::vector<uint16_t>{103, 105})) << "material options";

    // On options in memory: the summary's items off but for the chosen reports, the rest reset.
    CReportOptionsBase& o = *options;
    // Report 104 and the 7 in the next line are put in on purpose: both must be gone after the
    // call, which shows that an old selection and old settings do not survive.
    o.SelectReport(104);
    dynamic_cast<CHookReportType*>(o.FindReportType(103))->value = 7;
    SMethodReportPlan plan;
    // Report 108 is in the plan but not in the catalogue. It is passed over and the call still
    // returns true.
    plan.reports = {100, 102, 103, 108};
    ASSERT_TRUE(SetupMethodReportOptions(o, plan));
    EXPECT_EQ(Selection(o), (std::vector<uint16_t>{100, 102, 103}));
    auto type = [&](uint16_t code) {
        return dynamic_cast<CHookReportType*>(o.FindReportType(code));
    };
    EXPECT_EQ(type(103)->value, 0) << "a chosen report starts from its defaults";
    EXPECT_TRUE(type(103)->inSummary);
    EXPECT_FALSE(type(104)->inSummary);
    // Report 102 is selected and still loses its place in the summary, unlike 103; being in the
    // plan is not enough to keep the flag.
    EXPECT_FALSE(type(102)->inSummary);

    // Without a summary report only the isotherm is selected; other parts are refused.
    Offer({{102, 0}, {103, 0}});
    CGasAdsSample plain(&manager, At("plain.smp"), kAccessExclusive);
    ASSERT_TRUE(SetupMethodReportOptions(*Options(plain), plan));
    // Report 103 is both offered and planned here. It is left out only because the catalogue has
    // no report 100.
    EXPECT_EQ(Selection(*Options(plain)), (std::vector<uint16_t>{102}));
    // The conditions are a valid part of the sample but not report options, so the call has to
    // decline them instead of treating them as such.
    EXPECT_FALSE(SetupMethodReportOptions(*Conditions(plain), plan));
}

TEST_F(ReportSampleHooks, TheCompactEditorReadsAChosenOptionsFile) {
    // Qt needs an application object before the first widget is made, so this comes ahead of the
    // editor.
    ReportTestApp();
    RegisterSimpleSampleTemplates();
    std::shared_ptr<CScriptedMessageSink> messages = std::make_shared<CScriptedMessageSink>();
    SetMessageSink(messages);
    Offer({{100, 0}, {102, 0}, {103, 0}});
    const CFileSpec saved(S(dir.File("micro.rpo")));
    {
        // The inner block ends before the editor looks at the path, so the file object that wrote
        // it is gone by then.
        CReportOptionsBase o;
        o.AddReportType(std::make_unique<CHookReportType>(102, 0, journal), false);
        o.AddReportType(std::make_unique<CHookReportType>(103, 0, journal), false);
        o.SelectReport(103);
        o.SetDescription(CStr(u"Micropores"));
        Hub plain;
        CSubsetFile f(&plain, saved, SHubKey{}, kOpenOrCreate);
        ASSERT_NE(f.WriteSubset(&o), 0);
    }
    CGasAdsSample s(&manager, At("c.smp"), kAccessExclusive);
    ASSERT_TRUE(s.IsComplete());
    CReportOptionsBase* options = Options(s);
    options->SelectReport(102);
    options->SetDescription(CStr(u"Mine"));
    SSimpleSampleContext context;
    context.hub = &manager;
    CGasAdsSimpleSampleEditor ed(kSimpleSampleTemplate, nullptr, s, context);
    // The control is looked up by its object name, \"ctl\" followed by the control id. A renamed
    // control would give null here.
    auto* combo = ed.GetWnd()->findChild<QComboBox*>(QString("ctl%1").arg(kCtlSimpleReports));
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isVisibleTo(ed.GetWnd())) << "shown like the adsorptive's on 10007";
    EXPECT_EQ(combo->currentText(), "Mine");
    {
        QTemporaryDir fitFolder;
        // A global setting, switched on for this picture only and set back to 0 below, so that it
        // does not affect the tests that follow.
        UiSettings().logDlgSizeError = 1;
        UiSettings().programFolder = fitFolder.path();
        etest::Screenshot(ed, "simple_sample_editor_report_options", fitFolder);
        UiSettings().logDlgSizeError = 0;
    }

    // A second one over the same options, listing the test's folder (the view owns it; its combo
    // sits on a control of its own).
    auto* sub = new CNoviceReportsSubEditor(&ed, *options, kCtlSimpleReports + 10000,
                                            {QString::fromStdString(dir.Path())});
    // A file that cannot be opened must leave no trace: selection, description and the editor's
    // modified state are all compared with what they were before.
    EXPECT_FALSE(sub->OnFileChosen(QString::fromStdString(dir.File("missing.rpo"))));
    // Either way of reporting will do, a message that was asked or a file error in the sink; the
    // check fails only when both are empty.
    EXPECT_FALSE(messages->m_asked.empty() && sink.fileErrors.empty()) << "the file error is shown";
    EXPECT_EQ(Selection(*options), (std::vector<uint16_t>{102}));
    EXPECT_EQ(options->GetDescription().ToUtf8(), "Mine");
    EXPECT_FALSE(ed.IsModified());

    ASSERT_TRUE(sub->OnFileChosen(QString::fromStdString(dir.File("micro.rpo"))));
    EXPECT_EQ(Selection(*options), (std::vector<uint16_t>{103}));
    EXPECT_EQ(options->GetDescription().ToUtf8(), "Micropores");
    // The modified state changes only with the successful read, since the failed attempt above
    // left it false.
    EXPECT_TRUE(ed.IsModified());

    // A file whose second report type cannot be read: the first one's options, already read,
    // go back to what they were with the rest.
    struct CShortReportType : CHookReportType {
        using CHookReportType::CHookReportType;
        // The derived type writes a single byte where the ReadData it is read back with asks for
        // an int32, so that read fails after the options and report 102 were already taken in.
        uint32_t GetDataSize() const override { return 2; }
        uint16_t WriteData(COutStream& out) const override {
            out.PutU8(1);
            return 1;
        }
    };
    {
        CReportOptionsBase o;
        auto iso = std::make_unique<CHookReportType>(102, 0, journal);
        // The file holds 7 for report 102 and the options in memory get 5 below. If the editor
        // kept what it had read before the failure, the 7 would show.
        iso->value = 7;
        o.AddReportType(std::move(iso), true);
        o.AddReportType(std::make_unique<CShortReportType>(103, 0, journal), true);
        o.SetDescription(CStr(u"Half"));
        Hub plain;
        CSubsetFile f(&plain, CFileSpec(S(dir.File("half.rpo"))), SHubKey{}, kOpenOrCreate);
        ASSERT_NE(f.WriteSubset(&o), 0);
        // Each report type's data goes in as a subset of its own, in list order, so the good one
        // of 102 lies ahead of the short one of 103.
        for (int i = 0; i < o.GetReportList().GetCount(); ++i)
            ASSERT_NE(f.WriteSubset(o.GetReportList().GetTypeAt(i)), 0);
    }
    auto* iso = dynamic_cast<CHookReportType*>(options->FindReportType(102));
    iso->value = 5;
    EXPECT_FALSE(sub->OnFileChosen(QString::fromStdString(dir.File("half.rpo"))));
    EXPECT_EQ(iso->value, 5);
    EXPECT_EQ(Selection(*options), (std::vector<uint16_t>{103}));
    EXPECT_EQ(options->GetDescription().ToUtf8(), "Micropores");
    // The sink is global; giving it up here keeps messages of later tests out of this one's list.
    SetMessageSink(nullptr);
}

TEST_F(ReportSampleHooks, AForeignFileIsReadByTheForeignDataFileReader) {
    Offer({{100, 0}, {102, 0}, {104, 0}});
    // Without its helium companion the file is refused with the reader's own message, and no
    // sample is made from it.
    rtest::WriteAll(dir.File("data/run.HIsh"), std::vector<uint8_t>(400, 0));
    // The reader puts a file name in place of %s, and the check below looks for the missing
    // companion, run.HIHe, not for the file that was passed in.
    StringTable::Set(kMsgForeignUnreadable, CStr(u"Cannot read %s"));
    CStr errors;
    auto none =
        CGasAdsSample::CreateFromOldFile(&manager, At("data/run.HIsh"), At("f.smp"), errors);
    EXPECT_EQ(none, nullptr);
    EXPECT_NE(errors.ToUtf8().find("run.HIHe"), std::string::npos) << errors.ToUtf8();
    // The refusal has to come before the target is created, or an empty sample file would be left
    // on the disk.
    EXPECT_FALSE(std::filesystem::exists(dir.File("f.smp")));
}

TEST_F(ReportSampleHooks, AForeignFilesValuesGoToTheConditionsAdsorptiveAndReports) {
    Offer({{100, 0}, {102, 0}, {103, 0}, {104, 0}});
    // Reading doses needs a gas-property library this machine lacks: the file's values are set by
    // hand as the reader would leave them.
    auto file = std::make_unique<CForeignDataFile>(dir.File("none.HIsh"));
    // Only the path was given to the object and nothing has been read, so every value that the
    // import should pass on is set here.
    file->m_gasName = CStr(u"N2");
    file->m_molarMass = 28.0134;
    file->m_freeSpace1 = 12.5;
    file->m_freeSpace2 = 34.25;
    file->m_saturationPressure = 745.0;
    file->m_meanSampleTemperature = 77.4;
    // The pressure rises to 300 and falls back to 200. The next lines mark index 1 as the highest
    // point, which is where the 300 expected in the journal comes from.
    file->m_pressures = {100, 300, 200};
    file->m_quantities = {5, 9, 8};
    file->m_highestIndex = 1;
    std::unique_ptr<SForeignIsotherm> read = ForeignIsothermFrom(std::move(file));
    EXPECT_FALSE(read->valid) << "a file that was not read is never valid";
    EXPECT_DOUBLE_EQ(read->ambientFreeSpace, 12.5);
    // Set by hand, because the conversion does not take values for valid unless a real read
    // produced them.
    read->valid = true;
    // The callback ignores the path and moves the one prepared result out, so it can serve a
    // single import; a second call would return null.
    RegisterForeignIsothermReader([&read](const CFileSpec&) { return std::move(read); });

    CGasAdsSample s(&manager, At("foreign.smp"), kAccessExclusive);
    CStr errors;
    ASSERT_TRUE(s.ImportOldFile(errors, At("data/any.HIsh"))) << errors.ToUtf8();
    // Null after the import proves that the registered reader was called, since only it moves the
    // pointer away.
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(s.GetSampleState(), kStateEntered);
    CGasAdsAnalysisCond* cond = Conditions(s);
    EXPECT_DOUBLE_EQ(cond->FreeSpace.EnteredAmbient, 12.5);
    EXPECT_DOUBLE_EQ(cond->FreeSpace.EnteredAnalysis, 34.25);
    EXPECT_NEAR(cond->PoAndT.po.GetValue(), 745.0, 1e-9);
    EXPECT_NEAR(cond->PoAndT.bathTemperature.GetValue(), 77.4, 1e-9);
    EXPECT_EQ(cond->AbsolutePressure, 1);
    EXPECT_NE(cond->Description.ToUtf8().find("NIST REFPROP 8.0"), std::string::npos);
    EXPECT_EQ(cond->AdsorptivePart(qvx::CAdsorptiveDataSubset::kSubsetId).GetAdsorptiveName(),
              CStr(u"N2"));
    EXPECT_EQ(Selection(*Options(s)), (std::vector<uint16_t>{102, 104}));
    // The second number is the relative byte of the record, 0 because the flag of the file was
    // left unset; the next test sets it and expects 1.
    EXPECT_EQ(journal.oldFamily, (std::vector<std::pair<uint16_t, int>>{{102, 0}, {104, 0}}))
        << "the isotherm and Langmuir reports take their settings from the file";
    EXPECT_EQ(journal.oldFamilyPressures, (std::vector<double>{300, 300}))
        << "the record carries the file's highest pressure";
    EXPECT_EQ(s.GetCollectedData()->GetPointCount(), 3);
}

TEST_F(ReportSampleHooks, AForeignFileMeasuredAgainstASaturationPressureAlsoSelectsBet) {
    Offer({{100, 0}, {102, 0}, {103, 0}, {104, 0}});
    auto file = std::make_unique<CForeignDataFile>(dir.File("none.HIsh"));
    file->m_gasName = CStr(u"N2");
    // This flag is what separates the test from the one before: it adds report 103 to the
    // selection and turns the relative byte into 1.
    file->m_flag = true;
    file->m_pressures = {100, 300};
    file->m_quantities = {5, 9};
    std::unique_ptr<SForeignIsotherm> read = ForeignIsothermFrom(std::move(file));
    read->valid = true;
    RegisterForeignIsothermReader([&read](const CFileSpec&) { return std::move(read); });
    CGasAdsSample s(&manager, At("relative.smp"), kAccessExclusive);
    CStr errors;
    ASSERT_TRUE(s.ImportOldFile(errors, At("data/any.HIsh"))) << errors.ToUtf8();
    EXPECT_EQ(Selection(*Options(s)), (std::vector<uint16_t>{102, 103, 104}));
    // Report 103 is selected as well but takes no settings from the record, so the journal still
    // names only 102 and 104.
    EXPECT_EQ(journal.oldFamily, (std::vector<std::pair<uint16_t, int>>{{102, 1}, {104, 1}}));
}
