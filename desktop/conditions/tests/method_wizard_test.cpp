/*
 * Checks how a material, an adsorptive kind and a set of checked result choices turn into pressure
 * rows, degas steps, a report plan and a saved method file. The earlier tests drive the model
 * alone and answer its document calls from a fake whose steps can be made to fail one at a time.
 * Later ones run the same Finish against real files in a scratch folder and reopen the result
 * through the sample model. Those file tests share registered part factories, so they register
 * them before Finish and clear them at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "desktop/conditions/method_wizard.h"

namespace {

// The values of a pressure row that the tests compare, with the end pressure taken from
// ValueAt(1). The start pressure is not copied, so a test that needs it asks the table itself.
struct Row {
    double end, step, dose;
    uint16_t interval;
};

std::vector<Row> Rows(const CPressureTable& t) {
    std::vector<Row> rows;
    for (const auto& r : t.Items())
        rows.push_back(
            {r.ValueAt(1), r.GetStep(), r.GetDoseIncrement(), r.GetEquilibrationInterval()});
    return rows;
}

// Builds a model whose checks are exactly the listed ones: choices 0 to 5 are cleared first, so
// that checks a new model starts with cannot leak into a test. A listed choice is set even when
// the material does not offer it, and the tests of unlisted choices rely on that.
CGasMethodWizardModel Wizard(int material, std::vector<int> checked, int kind = kAdsorptiveN2) {
    CGasMethodWizardModel w;
    w.SelectMaterial(material);
    w.SetAdsorptiveKind(kind);
    for (int n = 0; n < 6; ++n) w.SetChoiceChecked(n, false);
    for (int n : checked) w.SetChoiceChecked(n, true);
    return w;
}

TEST(MethodWizard, PressureTablesByMaterialAndChoices) {
    struct Case {
        const char* name;
        int material;
        std::vector<int> checked;
        int kind;
        std::vector<double> ends;
    };
    // The two material 3 cases show how choices join up. Choices 0 and 4 give nine rows rising to
    // 0.998; choice 5 then adds five falling ones, 0.995 down to 0.1, for fourteen rows with 0.998
    // present once.
    const Case cases[] = {
        {"krypton on material 0", 0, {1, 3, 4, 5}, kAdsorptiveKr, {0.25}},
        {"material 3, choices 0 and 4",
         3,
         {0, 4},
         kAdsorptiveN2,
         {0.001, 0.01, 0.1, 0.3, 0.8, 0.95, 0.99, 0.995, 0.998}},
        {"material 3, choices 0, 4, 5: the second 0.998 is refused",
         3,
         {0, 4, 5},
         kAdsorptiveN2,
         {0.001, 0.01, 0.1, 0.3, 0.8, 0.95, 0.99, 0.995, 0.998, 0.995, 0.99, 0.95, 0.9, 0.1}},
        {"material 1, BET only", 1, {1}, kAdsorptiveN2, {0.3}},
        {"material 4 does not offer choice 3", 4, {3}, kAdsorptiveN2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGasMethodWizardModel w = Wizard(c.material, c.checked, c.kind);
        CGasAdsAnalysisCond cond;
        // A row is put in beforehand so that the setup has to replace the table's content. In the
        // last case, which expects no rows at all, this leftover row would otherwise be counted.
        cond.PressureTable.AppendSegment(0, 0.5, 0);
        w.SetupAnalysisConditions(cond);
        std::vector<Row> rows = Rows(cond.PressureTable);
        // The loop below indexes the expected ends by the table's row count, so a difference in
        // size has to stop the test here.
        ASSERT_EQ(rows.size(), c.ends.size());
        for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].end, c.ends[i]) << i;
    }
    CGasAdsAnalysisCond cond;
    Wizard(3, {0, 4}).SetupAnalysisConditions(cond);
    std::vector<Row> rows = Rows(cond.PressureTable);
    // The isotherm starts with a fine low-pressure part: the row ending at 0.001 has a dose
    // increment of 10 and an interval of 45, and the next one goes from 0.001 to 0.01 with a step
    // of 0.001.
    EXPECT_EQ(rows[0].dose, 10.0);
    EXPECT_EQ(rows[0].interval, 45);
    EXPECT_EQ(rows[1].step, 0.001);
    EXPECT_EQ(cond.PressureTable.GetAt(1).GetStartPressure(), 0.001)
        << "each row starts where the last ended";
    EXPECT_EQ(cond.FreeSpace.Type, 2);
}

// Selecting a material overwrites the soak temperature, so the same model can be moved from one
// material to the next and read after each move.
TEST(MethodWizard, MaterialSetsSoakTemperatureChoicesAndDegasSteps) {
    CGasMethodWizardModel w;
    w.SelectMaterial(3);
    EXPECT_EQ(w.SoakTemperature, 190.0);
    w.SelectMaterial(6);
    EXPECT_EQ(w.SoakTemperature, 40.0);
    w.SelectMaterial(4);
    EXPECT_EQ(w.SoakTemperature, 300.0);
    EXPECT_EQ(w.OfferedChoices(), (std::vector<int>{1, 2}));

    CDegasTable table;
    // Set after SelectMaterial, which would replace it with the material's own 300. The fraction
    // is above one half on purpose: rounding would give 251, cutting gives 250.
    w.SoakTemperature = 250.7;
    w.SetupDegasConditions(table);
    // The degas table gets a fixed first step at 25 for 10, then the soak at the model's
    // temperature for 60.
    ASSERT_EQ(table.Count, 2);
    EXPECT_EQ(table.Entries[0].SoakTemp, 25);
    EXPECT_EQ(table.Entries[0].StepSoakTime, 10);
    EXPECT_EQ(table.Entries[1].SoakTemp, 250) << "cut to whole degrees";
    EXPECT_EQ(table.Entries[1].StepSoakTime, 60);
}

TEST(MethodWizard, ChecksSurviveAChoiceLeavingTheList) {
    CGasMethodWizardModel w = Wizard(2, {0, 2});
    w.SelectMaterial(6);  // offers only choice 1
    // A choice counts as checked while it is both marked and offered. Material 6 hides choice 2,
    // so the answer is false although the mark is kept for the return to material 2.
    EXPECT_FALSE(w.IsResultChecked(2));
    w.SelectMaterial(2);
    EXPECT_TRUE(w.IsResultChecked(2));
    EXPECT_TRUE(w.IsResultChecked(0));
    EXPECT_FALSE(w.IsResultChecked(1));
}

// Stands in for the document side of Finish and Validate: the flags set what each step answers,
// and the counters record the clean-up calls, the warnings and the sample ID advance. By default
// every step succeeds, so a test switches off just the step it wants to fail.
class CFakeSide : public IMethodDocumentSide {
public:
    bool chooseOk = true, createOk = true, fillOk = true, saveOk = true, openOk = true;
    int advanced = 0, discarded = 0, released = 0, cannotCreate = 0, noResult = 0;
    bool ChooseNewMethodFile() override { return chooseOk; }
    bool CreateMethod() override { return createOk; }
    bool FillMethod(const CGasMethodWizardModel&) override { return fillOk; }
    bool SaveMethod() override { return saveOk; }
    bool OpenMethodEditor() override { return openOk; }
    void DiscardMethod() override { ++discarded; }
    void ReleaseMethod() override { ++released; }
    void AdvanceSampleIdSequence() override { ++advanced; }
    void WarnCannotCreate() override { ++cannotCreate; }
    void WarnNoResult() override { ++noResult; }
};

// Each failing case stops a different step, in the order choose, create, fill, save, open. A
// method is discarded once it has been created but not saved, so a failed create has nothing to
// discard. A failed choice of file ends without a warning. A failed open still counts as success,
// because the file is already on disk: the document is released, not discarded.
TEST(MethodWizard, FinishReportsFailureAndAdvancesTheIdOnlyAfterSuccess) {
    CGasMethodWizardModel w = Wizard(1, {1});
    struct Case {
        const char* name;
        bool choose, create, fill, save, open;
        bool result;
        int discarded, released, warned;
    };
    const Case cases[] = {
        {"success", true, true, true, true, true, true, 0, 0, 0},
        {"no method folder", false, true, true, true, true, false, 0, 0, 0},
        {"cannot create", true, false, true, true, true, false, 0, 0, 1},
        {"cannot fill", true, true, false, true, true, false, 1, 0, 1},
        {"cannot save", true, true, true, false, true, false, 1, 0, 1},
        // The saved method is kept; the warning says the editor did not open it.
        {"no editor", true, true, true, true, false, true, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new side for each case starts its counters at zero, while the wizard model is shared
        // by the cases.
        CFakeSide side;
        side.chooseOk = c.choose;
        side.createOk = c.create;
        side.fillOk = c.fill;
        side.saveOk = c.save;
        side.openOk = c.open;
        EXPECT_EQ(w.Finish(side), c.result);
        EXPECT_EQ(side.advanced, c.result ? 1 : 0);
        EXPECT_EQ(side.discarded, c.discarded);
        EXPECT_EQ(side.released, c.released);
        EXPECT_EQ(side.cannotCreate, c.warned);
    }
}

TEST(MethodWizard, ValidateNeedsAListedCheckedChoice) {
    CFakeSide side;
    // Material 6 offers choice 1 alone, so a mark on choice 2 does not satisfy Validate, and the
    // user is warned once.
    EXPECT_FALSE(Wizard(6, {2}).Validate(side));
    EXPECT_EQ(side.noResult, 1);
    EXPECT_TRUE(Wizard(6, {1}).Validate(side));
}

}  // namespace

#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_id_control.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_parts.h"

namespace {

TEST(MethodWizard, FromTheChoicesToASavedMethodThatTheSampleModelOpens) {
    rtest::CScratchDir dir;
    rtest::CRecordingSink sink;
    CFileManager manager{rtest::S("6573")};
    // The factories are registered before the method is made, since its parts are later looked up
    // by subset and cast to their concrete types.
    RegisterSampleParts();
    RegisterAnalysisCondSamplePart();

    // The first page's choices: a mesoporous material, nitrogen, every result it offers.
    CGasMethodWizardModel w = Wizard(1, {1, 2, 3, 4});
    w.Morphology = 1;
    CMethodFileSide side(manager, rtest::S(dir.Path()));
    int opened = 0, advanced = 0;
    // The returned value tells Finish whether the editor took the document; false leads to the
    // release and the warning tested further down.
    side.openInEditor = [&opened](CGasAdsSample& method) {
        ++opened;
        return method.GetSubsetId() == kSubsetMethod;
    };
    side.advanceSampleId = [&advanced] { ++advanced; };
    ASSERT_TRUE(w.Validate(side));
    ASSERT_TRUE(w.Finish(side));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(advanced, 1);
    const CFileSpec file = side.GetMethodFile();
    EXPECT_EQ(file.GetFullPath().ToUtf8(), dir.File("NewMethod001.MTH"));
    // The same model fills a fresh set of conditions to compare with the file. The row count is
    // also checked to be above zero, because two empty tables would compare as equal.
    CGasAdsAnalysisCond expected;
    w.SetupAnalysisConditions(expected);

    // The saved file opens as a method with the wizard's conditions.
    CGasAdsSample method(&manager, file, kAccessSharedRead, nullptr, kSubsetMethod);
    ASSERT_TRUE(method.IsComplete());
    EXPECT_FALSE(method.IsSampleDamaged());
    auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(method.GetPart(kSubsetAnalysisConditions));
    ASSERT_NE(cond, nullptr);
    EXPECT_EQ(Rows(cond->PressureTable).size(), Rows(expected.PressureTable).size());
    EXPECT_GT(cond->PressureTable.GetRowCount(), 0);
    EXPECT_EQ(cond->Preparation.EvacuationRate, 50);
    EXPECT_EQ(method.GetSampleState(), kStateNoData);

    // A second method takes the next name: the first is never written over.
    CMethodFileSide second(manager, rtest::S(dir.Path()));
    ASSERT_TRUE(w.Finish(second));
    EXPECT_EQ(second.GetMethodFile().GetFullPath().ToUtf8(), dir.File("NewMethod002.MTH"));
    ClearSamplePartFactories();
}

TEST(MethodWizard, AMethodTheEditorCannotOpenIsKeptAndSaid) {
    rtest::CScratchDir dir;
    rtest::CRecordingSink sink;
    CFileManager manager{rtest::S("6573")};
    RegisterSampleParts();
    RegisterAnalysisCondSamplePart();
    CGasMethodWizardModel w = Wizard(0, {1});
    CMethodFileSide side(manager, rtest::S(dir.Path()));
    int advanced = 0;
    // Refuses the document after it has been saved, which is the one failure that leaves the
    // method file in place.
    side.openInEditor = [](CGasAdsSample&) { return false; };
    side.advanceSampleId = [&advanced] { ++advanced; };
    EXPECT_TRUE(w.Finish(side)) << "the method exists: the wizard closes";
    EXPECT_EQ(advanced, 1);
    EXPECT_EQ(side.GetMethod(), nullptr) << "the document is let go";
    ASSERT_EQ(sink.warnings.size(), 1u);
    // The file's name must still be available from the side after its document has been released,
    // since the warning text is built from it.
    EXPECT_EQ(sink.warnings[0],
              CStr(LoadFormat(1397) % side.GetMethodFile().GetFullPath().ToWide()).ToUtf8())
        << "the warning names the file";
    // The saved file is whole: the sample model opens it as the wizard's method.
    CGasAdsSample method(&manager, side.GetMethodFile(), kAccessSharedRead, nullptr, kSubsetMethod);
    ASSERT_TRUE(method.IsComplete());
    auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(method.GetPart(kSubsetAnalysisConditions));
    ASSERT_NE(cond, nullptr);
    EXPECT_GT(cond->PressureTable.GetRowCount(), 0);
    ClearSamplePartFactories();
}

// Carbon black: the method's sample information gets its density, new samples are named in
// the sample folder, and the report library is handed the plan of the chosen reports.
TEST(MethodWizard, CarbonBlackMethodTakesItsDensityFolderAndReports) {
    rtest::CScratchDir dir;
    rtest::CRecordingSink sink;
    CFileManager manager{rtest::S("6573")};
    RegisterSampleParts();
    RegisterAnalysisCondSamplePart();
    // The report setup registered below captures this vector and the flag by reference, so it has
    // to be unregistered before the two go out of scope.
    std::vector<SMethodReportPlan> plans;
    bool reportsOk = true;
    RegisterMethodReportSetup([&](CCoordSubset& reports, const SMethodReportPlan& plan) {
        EXPECT_EQ(reports.GetSubsetId(), kSubsetReportOptions);
        plans.push_back(plan);
        return reportsOk;
    });
    CGasMethodWizardModel w = Wizard(CGasMethodWizardModel::kCarbonBlack, {1, 2});

    CMethodFileSide side(manager, rtest::S(dir.Path()));
    int advanced = 0;
    side.advanceSampleId = [&advanced] { ++advanced; };
    ASSERT_TRUE(w.Finish(side));
    // Exactly one plan per Finish is expected, and the checks below read the first element, so the
    // count is asserted first.
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0].reports, (std::vector<uint16_t>{100, 102, 103, 105}));
    EXPECT_TRUE(plans[0].carbonBlackThickness);
    EXPECT_EQ(plans[0].hkGeometry, 1);
    CGasAdsSample method(&manager, side.GetMethodFile(), kAccessSharedRead, nullptr, kSubsetMethod);
    ASSERT_TRUE(method.IsComplete());
    auto* info = dynamic_cast<CSampleInformationBase*>(method.GetPart(kSubsetSampleInformation));
    ASSERT_NE(info, nullptr);
    EXPECT_DOUBLE_EQ(info->Mass.Density, 1.9);
    auto* ids = dynamic_cast<NewSampleIDControl*>(method.GetPart(kSubsetSampleIdControl));
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(ids->Folder, SampleDataFolder());

    // A report library that cannot fill the options fails the method: nothing is left behind
    // and no sample ID is used.
    reportsOk = false;
    // Uses the same folder, where the first method already exists, so the file checked for absence
    // is this side's own and not the one saved above.
    CMethodFileSide failing(manager, rtest::S(dir.Path()));
    EXPECT_FALSE(w.Finish(failing));
    EXPECT_FALSE(failing.GetMethodFile().FileExists());
    EXPECT_EQ(advanced, 1);
    // An empty function takes the place of the one that refers to this test's locals, so a later
    // Finish cannot call into variables that are gone.
    RegisterMethodReportSetup({});
    ClearSamplePartFactories();
}

TEST(MethodWizard, ReportPlanFollowsTheMaterial) {
    // The wizard is a temporary that dies at the end of this statement, so the plan has to stand
    // on its own, its model name included.
    const SMethodReportPlan micro = Wizard(5, {0}).ReportPlan();
    EXPECT_EQ(micro.reports, (std::vector<uint16_t>{100, 102, 108, 118}));
    EXPECT_EQ(micro.hkGeometry, 0);
    EXPECT_EQ(micro.hkParameterSet, 2);
    // Compares the characters; a plain equality check on C strings would compare their addresses.
    EXPECT_STREQ(micro.dftModelName, "Carbon Slit");
    EXPECT_FALSE(micro.carbonBlackThickness);
    const SMethodReportPlan zeolite = Wizard(2, {0, 4}).ReportPlan();
    // Reports 100 and 102 are in the plans for other choices too, and 108 and 118 also come with
    // choice 0 on material 5. Choice 4 adds 106, which is placed in number order and not at the
    // end.
    EXPECT_EQ(zeolite.reports, (std::vector<uint16_t>{100, 102, 106, 108, 118}));
    EXPECT_EQ(zeolite.hkGeometry, 1);
    EXPECT_EQ(zeolite.hkParameterSet, 1);
    EXPECT_STREQ(zeolite.dftModelName, "Tarazona");
}

}  // namespace
