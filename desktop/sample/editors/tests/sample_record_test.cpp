// The extra forms of a sample: how many, their names and which report type opens which form,
// with and without option flag 14, and nothing without the isotherm report type; the sample in
// a container through its record, first form the simple one.
#include <gtest/gtest.h>

#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/sample/editors/sample_record.h"
#include "desktop/sample/editors/tests/editor_test_support.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_parts.h"
#include "desktop/ui/container.h"
#include "desktop/ui/ui_env.h"

using namespace rtest;
using namespace etest;

namespace {

// Exercises how one running form index over the selected report types is resolved to a type and a
// local index, and how a sample's container opens such a form as a view. Type builds report types
// whose open callback only records what it was given in an SOpened, so the tests can compare the
// report code, the isotherm code and the local index that arrived. The fixture registers the
// sample parts and form templates before each test and clears the part factories afterwards.
struct SOpened {
    uint16_t code = 0;
    uint16_t isotherm = 0;
    int local = -1;
};

// The callback keeps a reference to opened, which must outlive the report type; the fixture's
// member does. An empty list of names makes a type without forms.
SExtraFormReportType Type(uint16_t code, std::vector<QString> names, SOpened& opened) {
    SExtraFormReportType t;
    t.code = code;
    t.editorNames = std::move(names);
    t.open = [&opened, code](CContainer*, const SExtraFormReportType& isotherm, int local) {
        opened = {code, isotherm.code, local};
        return true;
    };
    return t;
}

class SampleRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        RegisterSampleParts();
        RegisterSampleEditorsForTest();
    }
    void TearDown() override { ClearSamplePartFactories(); }
    static void RegisterSampleEditorsForTest() {
        RegisterSimpleSampleTemplates();
        RegisterSampleExtraFormTemplates();
    }
    CScratchDir dir;
    // Members are destroyed in reverse order, so the manager goes before the scratch folder that
    // its files lie in.
    CFileManager manager{S("6573")};
    SOpened opened;
};

}  // namespace

TEST_F(SampleRecordTest, TheFormsOfTheSelectedReportsFollowEachOther) {
    // The count is 2 + 1 + 0 + 1 = 4. Type 105 has no names and takes up no index, so index 3
    // falls on the first form of 106, with local index 0.
    const CSampleExtraForms forms(
        false, {Type(103, {"BET plot", "BET fit"}, opened), Type(102, {"Isotherm"}, opened),
                Type(105, {}, opened), Type(106, {"Pores"}, opened)});
    ASSERT_EQ(forms.Count(), 4);
    EXPECT_EQ(forms.Name(1), "BET fit");
    EXPECT_EQ(forms.Name(3), "Pores");
    EXPECT_EQ(forms.Name(4), "") << "past the last form";
    EXPECT_EQ(forms.Name(-1), "");
    CGasAdsSample s(&manager, CFileSpec(S(dir.File("forms.smp"))), kAccessExclusive);
    struct Case {
        int index;
        uint16_t code;
        int local;
    };
    for (const Case c : {Case{0, 103, 0}, Case{1, 103, 1}, Case{2, 102, 0}, Case{3, 106, 0}}) {
        SCOPED_TRACE(c.index);
        // Reset so that the record of the round before cannot satisfy the checks.
        opened = {};
        ASSERT_TRUE(forms.Open(nullptr, c.index, s));
        EXPECT_EQ(opened.code, c.code);
        EXPECT_EQ(opened.local, c.local);
        EXPECT_EQ(opened.isotherm, 102) << "the isotherm report type goes along";
    }
    EXPECT_FALSE(forms.Open(nullptr, 4, s));

    const CSampleExtraForms withoutIsotherm(false, {Type(103, {"BET plot"}, opened)});
    opened = {};
    EXPECT_EQ(withoutIsotherm.Count(), 1);
    EXPECT_FALSE(withoutIsotherm.Open(nullptr, 0, s));
    EXPECT_EQ(opened.code, 0) << "nothing opens without the isotherm report type";
}

TEST_F(SampleRecordTest, OptionFlag14OffersExactlyTwoFormsWhateverIsSelected) {
    // Five names are passed in, yet the two forms take their names from texts 2966 and 5488.
    const CSampleExtraForms forms(true, {Type(103, {"BET plot", "BET fit", "x"}, opened),
                                         Type(102, {"Isotherm", "y"}, opened)});
    EXPECT_EQ(forms.Count(), 2);
    EXPECT_EQ(forms.Name(0), UiText(2966));
    EXPECT_EQ(forms.Name(1), UiText(5488));
    EXPECT_EQ(forms.Name(2), "");
    EXPECT_EQ(CSampleExtraForms(true, {}).Count(), 2);
    CGasAdsSample s(&manager, CFileSpec(S(dir.File("flag14.smp"))), kAccessExclusive);
    ASSERT_TRUE(forms.Open(nullptr, 0, s));
    EXPECT_EQ(opened.code, 102) << "the isotherm's own form, local index 0";
    EXPECT_EQ(opened.local, 0);
    // Both forms are counted even with no types at all, but opening form 0 still needs type 102,
    // and only 103 is given here.
    EXPECT_FALSE(CSampleExtraForms(true, {Type(103, {"BET"}, opened)}).Open(nullptr, 0, s));

    // The second form is a view of its own on the sample (the container opens on the simple
    // form).
    UiSettings().alwaysOpenEditView = true;
    auto* record = new CSampleContainerRecord(
        s, {},
        [&](CGasAdsSample&) {
            return std::vector<SExtraFormReportType>{Type(102, {"Isotherm"}, opened)};
        },
        true);
    auto* container = new CContainer(record, true);
    ASSERT_TRUE(container->CreateFrame(QRect(0, 0, 700, 600)));
    EXPECT_EQ(record->GetExtraFormCount(), 2);
    // Taken before the open, this count is also the index at which the new view must appear.
    const int views = container->ViewCount();
    ASSERT_TRUE(record->OpenExtraForm(container, 1));
    ASSERT_EQ(container->ViewCount(), views + 1);
    EXPECT_EQ(container->ViewAt(views)->GetDialogId(), kSecondExtraFormTemplate);
    container->SetModified(false);
    container->CloseFrame();
    // The closing events are handled while s still exists, and only then is the global setting put
    // back for the tests that follow.
    Pump();
    UiSettings().alwaysOpenEditView = false;
}
