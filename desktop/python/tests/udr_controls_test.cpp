// Control declarations read from a script into its two control sets, and the sets' window ids
// and header properties.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "desktop/python/tests/py_test_support.h"

namespace {

// Runs a one-line script that appends the given entries, written as Python dictionary text, to the
// module's `_control` list, and returns the finished job so that a test can read its two control
// sets. A test that needs no script fills a CUDRControlSet directly instead. A failed run is only
// recorded here and does not end the test, so the caller still gets the job and reads whatever its
// sets hold.
std::shared_ptr<CTestScript> Declare(const std::string& entries) {
    auto job = std::make_shared<CTestScript>("_control.extend([" + entries + "])\n", "Controls");
    EXPECT_TRUE(RunTestScript(job)) << job->GetErrorText().ToUtf8();
    return job;
}

TEST(UDRControls, EntryZeroFillsTheFirstSetAndLaterEntriesTheSecond) {
    // The position in the list decides the set, not the id: 'a' is entry 0, while 'b', the entry
    // without an id and 'c' all belong to the second set.
    auto job = Declare(
        "{'set id': 'a', 'control set': [{'type': 'text', 'id': 't', 'value': 'x'}]},"
        "{'set id': 'b', 'control set': [{'type': 'checkbox', 'id': 'c', 'value': 1}]},"
        "{'control set': []},"
        "{'set id': 'c', 'control set': [{'type': 'static', 'id': 's', 'value': 'v'}]}");
    EXPECT_EQ(job->GetFirstControlSet().GetSetId(), u"a");
    const CUDRControlSet& second = job->GetSecondControlSet();
    // The controls of the later entries add up, but the set id is that of the last one: 'c'
    // replaces 'b', while the order holds both "c" and "s".
    EXPECT_EQ(second.GetSetId(), u"c");
    EXPECT_EQ(second.GetOrder().size(), 2u);
    // The declared value is the integer 1, which counts as checked just as True does.
    EXPECT_TRUE(second.FindControl(CStr(u"c"))->checked);
}

TEST(UDRControls, DeclarationsAreMatchedByIdentifierAndKind) {
    // The run must succeed although some entries are unusable: 'Static' with a capital is no known
    // kind, and 'bad' has no value.
    auto job = Declare(
        "{'set id': 'a', 'control set': ["
        " {'type': 'text', 'id': 't', 'value': 'first'},"
        " {'type': 'text', 'id': 't', 'value': 'second'},"
        " {'type': 'checkbox', 'id': 't', 'value': True},"
        " {'type': 'Static', 'id': 99},"
        " {'type': 'numeric', 'id': 'n', 'value': 2.5, 'min': None, 'max': 5, 'label': 'N'},"
        " {'type': 'numeric', 'id': 'bad', 'value': None, 'min': 0, 'max': 1, 'label': 'B'},"
        " {'type': 'xbar', 'id': 'r', 'value': (3.0, 1.0)},"
        " {'type': 'xbar', 'id': 'one', 'value': (2.0, None)},"
        " {'type': 'xbar', 'id': 'none', 'value': (None, 4.0)},"
        " {'type': 'listbox', 'id': 'l', 'label': 'L', 'value': [('a', True), 'b', ('c', 0)]},"
        " {'type': 'dft model', 'id': 'd', 'sample id': 's', 'value': {'identifier': 'x'}}]}");
    const CUDRControlSet& set = job->GetFirstControlSet();
    const CUDRControl* t = set.FindControl(CStr(u"t"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->kind, kUDRText);
    // The second text declaration updates the first instead of adding a control; the checkbox with
    // the same id leaves the text control as it is.
    EXPECT_EQ(t->value, u"second");
    const CUDRControl* n = set.FindControl(CStr(u"n"));
    // One missing bound drops both: a minimum of None with a maximum of 5 gives -1000 to 1000, not
    // -1000 to 5.
    EXPECT_EQ(n->minimum, -1000.0);
    EXPECT_EQ(n->maximum, 1000.0);
    EXPECT_EQ(n->units, u"degrees");
    // A declaration that stopped early keeps its control out of the order.
    EXPECT_TRUE(set.FindControl(CStr(u"bad")));
    const auto& order = set.GetOrder();
    EXPECT_EQ(std::count(order.begin(), order.end(), CStr(u"bad")), 0);
    EXPECT_EQ(std::count(order.begin(), order.end(), CStr(u"t")), 1);
    const CUDRControl* r = set.FindControl(CStr(u"r"));
    // Both limits given is mode 1, and they are put in order, so (3.0, 1.0) becomes low 1.0 and
    // high 3.0. A first limit alone is mode 2; without a first limit the mode is 0, even when the
    // second is given.
    EXPECT_EQ(r->mode, 1u);
    EXPECT_EQ(r->low, 1.0);
    EXPECT_EQ(r->high, 3.0);
    EXPECT_EQ(set.FindControl(CStr(u"one"))->mode, 2u);
    EXPECT_EQ(set.FindControl(CStr(u"none"))->mode, 0u);
    const CUDRControl* l = set.FindControl(CStr(u"l"));
    // Three items are declared, but the bare text 'b' is not a pair and is passed over, which
    // leaves 'a' and 'c'.
    ASSERT_EQ(l->items.size(), 2u);
    EXPECT_TRUE(l->items[0].checked);
    EXPECT_FALSE(l->items[1].checked);
    // Without "rho min" the model is only reset.
    EXPECT_TRUE(set.FindControl(CStr(u"d"))->model.identifier.IsEmpty());
}

TEST(UDRControls, WindowIdsAndHeaderProperties) {
    CUDRControlSet set;
    // A second list box takes the id of the first DFT-model editor.
    CUDRControl* l1 = set.CreateControl(kUDRListBox, CStr(u"l1"));
    CUDRControl* l2 = set.CreateControl(kUDRListBox, CStr(u"l2"));
    // The first pointer is read after the second control was created, so adding a control must not
    // move those already in the set.
    EXPECT_EQ(l1->controlId, 2585u);
    EXPECT_EQ(l2->controlId, 2586u);
    CUDRControl* model = set.CreateControl(kUDRDFTModel, CStr(u"m"));
    EXPECT_EQ(model->editorIds[1], 2586u);
    // Defaults of a set without controls.
    CUDRControlSet empty;
    EXPECT_TRUE(empty.GetReportTitle().IsEmpty());
    EXPECT_FALSE(empty.GetShowTitle());
    EXPECT_TRUE(empty.GetBitmapFile(CStr(u"/opt/qvx")).IsEmpty());
    EXPECT_FALSE(empty.GetShowBitmap());
    EXPECT_EQ(empty.GetBitmapWidth(), 2.0);
    EXPECT_EQ(empty.GetBitmapHeight(), 0.25);
    // A picture file that does not exist is looked for beside the program.
    CUDRControl* bitmap = set.CreateControl(kUDRFileSelect, CStr(u"bitmap button"));
    bitmap->value = CStr(u"logo.emf");
    EXPECT_EQ(set.GetBitmapFile(CStr(u"/opt/qvx")), u"/opt/qvx/logo.emf");
    // A property of another kind than its name says answers its default.
    set.CreateControl(kUDRText, CStr(u"show title"));
    EXPECT_FALSE(set.GetShowTitle());
    struct SKind {
        const char* text;
        int32_t kind;
    };
    // Kind names are compared exactly: a capital letter or a trailing space gives kUDRNoKind.
    for (const SKind& k : {SKind{"static", kUDRStatic}, SKind{"Static", kUDRNoKind},
                           SKind{"static ", kUDRNoKind}, SKind{"dft model", kUDRDFTModel}})
        EXPECT_EQ(UDRControlKindFromText(k.text), k.kind) << k.text;
}

}  // namespace
