// The member descriptions of the sample model: the trees the registry builds from them.
#include "desktop/records/meta.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/sample/pressure_table.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_meta.h"
#include "desktop/sample/sample_tube.h"

using namespace rtest;

namespace {

// Walks the tree depth first: at each node the members in m_first before the bases in m_second,
// each child before its own subtree. The node given is not tested itself, and null means no match.
// The result points into the tree, which must therefore be kept as long as it is used.
const NMeta::STypeValue* FindByValuePrefix(const NMeta::STypeValue& node, const std::string& p) {
    for (const auto* list : {&node.m_first, &node.m_second})
        for (const auto& child : *list) {
            if (child->m_value.ToUtf8().rfind(p, 0) == 0) return child.get();
            if (const auto* found = FindByValuePrefix(*child, p)) return found;
        }
    return nullptr;
}

}  // namespace

TEST(SampleMeta, CollectedDataSpectraAndRows) {
    RegisterSampleModelDescriptions();
    RegisterSampleModelDescriptions();  // a second call changes nothing
    CGasAdsCollectedData d(nullptr, nullptr);
    // Kept in a variable because the pointer found below refers into it. The later walk is a
    // separate tree, and this one does not change with the data.
    NMeta::STypeValue first = NMeta::Describe<CGasAdsCollectedData>(&d);
    const auto* empty = FindByValuePrefix(first, "rows=");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->m_value.ToUtf8(), "rows=0 cols=0");
    EXPECT_TRUE(empty->m_first.empty());
    d.m_spectra.SetDim(2, 3);
    const double v[2][3] = {{1, 2, 3}, {4.5, 5, 6}};
    for (unsigned r = 0; r < 2; ++r)
        for (unsigned c = 0; c < 3; ++c) d.m_spectra(r, c) = v[r][c];
    d.AddPoint(0, 123.5, 7, 3, true);
    NMeta::STypeValue tree = NMeta::Describe<CGasAdsCollectedData>(&d);
    const auto* spectra = FindByValuePrefix(tree, "rows=");
    ASSERT_NE(spectra, nullptr);
    ASSERT_EQ(spectra->m_first.size(), 2u);
    // The row's text goes into the child's name, not its value: the row number, a colon, and each
    // number followed by a comma, so 4.5, 5 and 6 give "2:4.5,5,6,".
    EXPECT_EQ(spectra->m_first[0]->m_name.ToUtf8(), "1:1,2,3,");
    EXPECT_EQ(spectra->m_first[1]->m_name.ToUtf8(), "2:4.5,5,6,");
    EXPECT_NE(FindByValuePrefix(tree, "123.5"), nullptr) << "the point's pressure is in the tree";
}

TEST(SampleMeta, SampleShowsItsParts) {
    RegisterSampleModelDescriptions();
    CScratchDir dir;
    CRecordingSink sink;
    CFileManager manager{S("6573")};
    CGasAdsSample s(&manager, CFileSpec(S(dir.File("m.smp"))), kAccessExclusive);
    ASSERT_TRUE(s.IsComplete());
    NMeta::STypeValue tree = NMeta::Describe<CGasAdsSample>(&s);
    EXPECT_EQ(tree.m_first.size(), 6u) << "six parts";
}

namespace {
// The same walk as FindByValuePrefix, but the whole name has to match. The first node found wins
// if a name occurs twice.
const NMeta::STypeValue* FindByName(const NMeta::STypeValue& node, const CStr& name) {
    for (const auto* list : {&node.m_first, &node.m_second})
        for (const auto& child : *list) {
            if (child->m_name == name) return child.get();
            if (const auto* found = FindByName(*child, name)) return found;
        }
    return nullptr;
}
}  // namespace

TEST(SampleMeta, SampleTubeFlagsChoicesAndStemArrays) {
    RegisterSampleModelDescriptions();
    // Labels and choices come from the language table; give the ones checked here texts.
    for (unsigned id : {8654u, 8659u, 8653u, 8661u, 1480u, 1481u, 7002u, 7606u, 7594u, 3433u})
        StringTable::Set(id, CStr::FromUtf8("t" + std::to_string(id)));
    CSampleTubeData t;
    // Not 1, so that the two texts of the node can be told apart: the value keeps the stored 5,
    // the display gives the choice t1480. A stored 0 gives t1481.
    t.m_auxiliaryOption = 5;
    t.m_sealType = 1;
    t.m_stemSize = 2;
    // Stems 0 and 2 get different numbers, so a child list in the wrong order would show. The
    // children are numbered from 1, so index 2 is the one named "3".
    t.m_systemData.m_stems[0].ambientStem = 1.5;
    t.m_systemData.m_stems[2].ambientStem = 3.25;
    NMeta::STypeValue tree = NMeta::Describe<CSampleTubeData>(&t);
    const auto* flag = FindByName(tree, CStr(u"t8654"));
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->m_value.ToUtf8(), "5");
    EXPECT_EQ(flag->m_display.ToUtf8(), "t1480");
    const auto* seal = FindByName(tree, CStr(u"t8659"));
    ASSERT_NE(seal, nullptr);
    // Seal type 1 is shown by two language texts joined with " / ", type 3 by a single one.
    EXPECT_EQ(seal->m_display.ToUtf8(), "t7002 / t7606");
    EXPECT_EQ(seal->m_value.ToUtf8(), "1");
    EXPECT_EQ(FindByName(tree, CStr(u"t8653"))->m_display.ToUtf8(), "t7594");
    const auto* stems = FindByName(tree, CStr(u"t8661"));
    ASSERT_NE(stems, nullptr);
    ASSERT_EQ(stems->m_first.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(stems->m_first[i]->m_name.ToUtf8(), std::to_string(i + 1));
    EXPECT_EQ(stems->m_first[2]->m_value.ToUtf8(), "3.25");
    t.m_sealType = 3;
    t.m_auxiliaryOption = 0;
    // A walk holds the values of its moment, so a changed tube has to be walked again.
    NMeta::STypeValue other = NMeta::Describe<CSampleTubeData>(&t);
    EXPECT_EQ(FindByName(other, CStr(u"t8659"))->m_display.ToUtf8(), "t3433");
    EXPECT_EQ(FindByName(other, CStr(u"t8654"))->m_display.ToUtf8(), "t1481");
}

namespace {

// For failure messages: quotes around each name make an empty one visible.
std::string PressureTableNames(const std::vector<std::unique_ptr<NMeta::STypeValue>>& list) {
    std::string out;
    for (const auto& c : list) out += "\"" + c->m_name.ToUtf8() + "\" ";
    return out;
}

// A leaf: its name, value text and display text.
void ExpectPressureTableLeaf(const NMeta::STypeValue& leaf, const char* name, const char* value,
                             const char* display) {
    EXPECT_EQ(leaf.m_name.ToUtf8(), name);
    EXPECT_EQ(leaf.m_value.ToUtf8(), value) << name;
    EXPECT_EQ(leaf.m_display.ToUtf8(), display) << name;
    EXPECT_TRUE(leaf.m_first.empty() && leaf.m_second.empty()) << name;
}

}  // namespace

// A pressure table walks as: the absolute-only flag among the members; the base table among the
// bases, holding the pressure kind of its rows and, as its own base, one child per row.
TEST(SampleMeta, PressureTableShowsItsRowsTheirPressureKindAndTheAbsoluteOnlyFlag) {
    RegisterSampleModelDescriptions();
    for (unsigned id : {8695u, 8681u, 3466u, 3438u, 1480u, 1481u, 3478u, 3514u})
        StringTable::Set(id, CStr::FromUtf8("t" + std::to_string(id)));
    struct SCase {
        uint16_t mode;
        uint16_t absoluteOnly;
        std::vector<double> pressures;  // value 0 of each row
        const char* modeShown;
        const char* flagShown;
    };
    const SCase cases[] = {
        {0, 0, {}, "t1481", "t1481"},
        {1, 1, {0.05, 0.3}, "t1480", "t1480"},
        // Any nonzero word is an absolute table; the walk keeps the number it holds.
        {2, 0, {123.5}, "t1480", "t1481"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "mode " << c.mode << ", " << c.pressures.size() << " rows");
        CPressureTable table;
        table.SetSize(static_cast<uint16_t>(c.pressures.size()));
        for (size_t i = 0; i < c.pressures.size(); ++i)
            table.GetAt(static_cast<uint16_t>(i)).ValueAt(0) = c.pressures[i];
        table.SetMode(c.mode);
        table.SetAbsoluteOnly(c.absoluteOnly != 0);
        EXPECT_EQ(NMeta::FindTypeDesc(typeid(table)).getter().ToUtf8(), "t8695");

        const NMeta::STypeValue root = NMeta::Describe(&table);
        ASSERT_EQ(root.m_first.size(), 1u) << PressureTableNames(root.m_first);
        // A label is followed by a second text in brackets. The value holds the number and the
        // display the language text: t1480 for a nonzero one, t1481 for 0.
        ExpectPressureTableLeaf(*root.m_first[0], "t3438 (t8681)", c.absoluteOnly ? "1" : "0",
                                c.flagShown);
        // The walk goes down two levels of bases, from the root to the base to the rows. ASSERT
        // guards each index: a list of the wrong length ends the test here and is not read past
        // its end.
        ASSERT_EQ(root.m_second.size(), 1u) << PressureTableNames(root.m_second);
        const NMeta::STypeValue& base = *root.m_second[0];
        EXPECT_TRUE(base.m_name.IsEmpty() && base.m_value.IsEmpty());
        ASSERT_EQ(base.m_first.size(), 1u) << PressureTableNames(base.m_first);
        ExpectPressureTableLeaf(*base.m_first[0], "t8681 (t3466)", std::to_string(c.mode).c_str(),
                                c.modeShown);
        ASSERT_EQ(base.m_second.size(), 1u) << PressureTableNames(base.m_second);
        const NMeta::STypeValue& rows = *base.m_second[0];
        EXPECT_TRUE(rows.m_name.IsEmpty());
        ASSERT_EQ(rows.m_first.size(), c.pressures.size()) << PressureTableNames(rows.m_first);
        for (size_t i = 0; i < c.pressures.size(); ++i) {
            const NMeta::STypeValue& row = *rows.m_first[i];
            EXPECT_EQ(row.m_name.ToUtf8(), std::to_string(i + 1));
            // One node for the eleven values and eight further members, the ones listed by name in
            // the row test at the end.
            ASSERT_EQ(row.m_first.size(), 9u) << PressureTableNames(row.m_first);
            // The row's first member is its eleven values, under a node of no name.
            const NMeta::STypeValue& values = *row.m_first[0];
            EXPECT_TRUE(values.m_name.IsEmpty() && values.m_value.IsEmpty());
            ASSERT_EQ(values.m_first.size(), 11u) << PressureTableNames(values.m_first);
            char text[40];
            // Fourteen digits hide the rounding of a binary number, so 0.05 prints as "0.05".
            // Value and display text are the same for a pressure.
            std::snprintf(text, sizeof text, "%.14g", c.pressures[i]);
            ExpectPressureTableLeaf(*values.m_first[0], "t3478 (t3514)", text, text);
        }
    }
}

namespace {

// Writes one line per node, parent before children. A member's name follows "/", a base's "//".
// Display texts are left out. A member of a nameless member also gives "//", as its parent adds an
// empty name.
void FlattenPressureTableTree(const NMeta::STypeValue& node, const std::string& path,
                              std::vector<std::string>& out) {
    out.push_back(path + " = " + node.m_value.ToUtf8());
    for (const auto& c : node.m_first)
        FlattenPressureTableTree(*c, path + "/" + c->m_name.ToUtf8(), out);
    for (const auto& c : node.m_second)
        FlattenPressureTableTree(*c, path + "//" + c->m_name.ToUtf8(), out);
}

// Compares line by line at the same position. That counts edits correctly as long as both trees
// have the same shape; a row put in at the front would shift the lines after it and report those
// too.
std::vector<std::string> PressureTableChanges(const CPressureTable& before,
                                              const CPressureTable& after) {
    std::vector<std::string> a;
    std::vector<std::string> b;
    FlattenPressureTableTree(NMeta::Describe(&before), "", a);
    FlattenPressureTableTree(NMeta::Describe(&after), "", b);
    std::vector<std::string> changed;
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        // The shorter list counts as empty strings past its end, so a line that one walk lacks is
        // reported as well.
        const std::string from = i < a.size() ? a[i] : "";
        const std::string to = i < b.size() ? b[i] : "";
        if (from != to) changed.push_back(from + " -> " + to);
    }
    return changed;
}

}  // namespace

// A document lists what an edit changed by comparing two walks: an edit of a row's pressure or of
// the flag is exactly one changed value.
TEST(SampleMeta, AnEditOfAPressureTableChangesExactlyOneValueOfItsWalk) {
    RegisterSampleModelDescriptions();
    CPressureTable before;
    before.SetSize(3);
    for (uint16_t i = 0; i < 3; ++i) before.GetAt(i).ValueAt(0) = 100.0 * (i + 1);

    CPressureTable pressure(before);
    pressure.AssignTable(before);
    // Row 3 goes from 300 to 300.25. The base and the row list have no names, so its line starts
    // with "/////3//", and the change reads as the old line, " -> " and the new one.
    pressure.GetAt(2).ValueAt(0) = 300.25;
    const auto changed = PressureTableChanges(before, pressure);
    ASSERT_EQ(changed.size(), 1u) << ::testing::PrintToString(changed);
    EXPECT_NE(changed[0].find("//3/"), std::string::npos) << changed[0] << ": the third row";
    EXPECT_NE(changed[0].find("= 300.25"), std::string::npos) << changed[0];

    CPressureTable flag(before);
    flag.AssignTable(before);
    flag.SetAbsoluteOnly(true);
    // Setting the flag must leave the mode and the rows as they were, or more than one line would
    // differ.
    EXPECT_EQ(PressureTableChanges(before, flag).size(), 1u);
}

namespace {

struct SPressureRowCase {
    const char* what;
    CPressureData row;
    std::vector<std::string> walk;  // the row's tree, as flattened for comparing two walks
};

// Lets a row be filled inside the list of cases. A plain function pointer takes lambdas without
// captures, which is what the cases pass.
CPressureData PressureRowOf(void (*fill)(CPressureData&)) {
    CPressureData row;
    fill(row);
    return row;
}

}  // namespace

// Every stored member of a row walks, values 3 to 10 included: report types keep numbers of their
// own there, and a number missing from the walk is a change that no list of changes shows.
TEST(SampleMeta, APressureRowWalksEveryValueItsReportCodesAndItsSegmentSettings) {
    RegisterSampleModelDescriptions();
    for (unsigned id : {3478u, 3514u, 3543u, 8732u, 3545u, 3537u, 8731u, 3564u, 3546u, 3541u, 3547u,
                        8707u, 3536u})
        StringTable::Set(id, CStr::FromUtf8("t" + std::to_string(id)));
    // The eleven values in order: three named, eight that carry no name.
    const auto values = [](std::vector<const char*> texts) {
        const char* names[] = {"t3478 (t3514)", "t3543 (t3514)", "t8732"};
        // The node that holds the values has no name, so its own line is "/ = " and its children
        // start with "//"; the eight without a name read like "// = 0".
        std::vector<std::string> out = {"/ = "};
        for (size_t i = 0; i < texts.size(); ++i)
            out.push_back(std::string("//") + (i < 3 ? names[i] : "") + " = " + texts[i]);
        return out;
    };
    const auto walk = [](std::vector<std::string> head, std::vector<std::string> tail) {
        // The root has neither name nor value, so its line is " = ", ahead of the values and of
        // the row's other members.
        head.insert(head.begin(), " = ");
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const std::vector<const char*> zeros(11, "0");
    const SPressureRowCase cases[] = {
        {"a new row: the default equilibration interval, nothing else set", CPressureData(),
         walk(values(zeros),
              {"/t3545 (t3537) = 0", "/t8731 = 0", "/t3564 = ", "/t3546 = 0", "/t3541 (t3514) = 0",
               "/t3547 (t3514) = 0", "/t8707 = 0", "/t3536 = 5"})},
        {"a Langmuir report pressure: 152 mmHg kept in value 3, two reports assigned",
         PressureRowOf([](CPressureData& r) {
             r.ValueAt(1) = 0.2;
             r.ValueAt(3) = 152;
             r.SetTime(17);
             // Two codes make t8731 read 2 and appear under t3564 as children 1 and 2, in the
             // order they were set.
             r.SetReportCode(103, 1);
             r.SetReportCode(104, 1);
             r.SetPreselected(true);
         }),
         walk(values({"0", "0.2", "0", "152", "0", "0", "0", "0", "0", "0", "0"}),
              {"/t3545 (t3537) = 17", "/t8731 = 2", "/t3564 = ", "/t3564/1 = 103", "/t3564/2 = 104",
               "/t3546 = 1", "/t3541 (t3514) = 0", "/t3547 (t3514) = 0", "/t8707 = 0",
               "/t3536 = 5"})},
        {"a target segment from 0.05 to 0.3 in steps of 0.05, dosing 2.5, 45 s each",
         PressureRowOf([](CPressureData& r) {
             r.ValueAt(0) = 0.3;
             // A small negative number in the last value checks the sign and the exponent, printed
             // as -1.25e-07, and that value 10 is walked.
             r.ValueAt(10) = -1.25e-7;
             r.SetStartPressure(0.05);
             r.SetStep(0.05);
             r.SetDoseIncrement(2.5);
             r.SetEquilibrationInterval(45);
         }),
         walk(values({"0.3", "0", "0", "0", "0", "0", "0", "0", "0", "0", "-1.25e-07"}),
              {"/t3545 (t3537) = 0", "/t8731 = 0", "/t3564 = ", "/t3546 = 0",
               "/t3541 (t3514) = 0.05", "/t3547 (t3514) = 0.05", "/t8707 = 2.5", "/t3536 = 45"})},
    };
    for (const SPressureRowCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> flat;
        FlattenPressureTableTree(NMeta::Describe(&c.row), "", flat);
        // The whole list is compared, so a missing, added or moved line fails, not just a wrong
        // value.
        EXPECT_EQ(flat, c.walk);
    }
}
