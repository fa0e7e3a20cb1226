/*
 * Checks the registry that turns an object into a tree of named values. RegisterType ties a
 * description to a type_info; Describe looks it up and fills an STypeValue whose children are in
 * m_first. Records nested in arrays are described through the same registry. Registrations outlast
 * a single test and the first one stays, so tests can register the same types again in whatever
 * order they run.
 */
#include "desktop/records/meta.h"

#include <gtest/gtest.h>

#include "desktop/records/file_spec.h"
#include "test_support.h"

using namespace rtest;
using namespace NMeta;

namespace {

// A point of two reals and a record holding two of them, as the report options describe theirs.
struct SPoint : public NMeta::IsDataContainer {
    virtual ~SPoint() = default;
    double xy[2] = {0, 0};
};
struct SRanges : public NMeta::IsDataContainer {
    virtual ~SRanges() = default;
    int16_t values[3] = {1, 2, 3};
    SPoint ranges[2];
};

void RegisterTestTypes() {
    // Each member is given as a description, a name and a function that finds it in the object.
    // For an array that function returns the first element, and the array's own function steps
    // from there to element i.
    RegisterType(typeid(SPoint),
                 MakeRecordDesc({{DescribeArray(2, DescribePlain<double>(),
                                                [](const void* a, size_t i) -> const void* {
                                                    // The void pointer carries no type, so the cast must
                                                    // match the real element type: it sets the step from
                                                    // one element to the next.
                                                    return static_cast<const double*>(a) + i;
                                                }),
                                  TextFromLiteral(S("xy")), [](const void* o) -> const void* {
                                      return static_cast<const SPoint*>(o)->xy;
                                  }}}));
    RegisterType(
        typeid(SRanges),
        MakeRecordDesc(
            {{DescribeArray(3, DescribePlain<int16_t>(),
                            [](const void* a, size_t i) -> const void* {
                                return static_cast<const int16_t*>(a) + i;
                            }),
              TextFromLiteral(S("values")),
              [](const void* o) -> const void* { return static_cast<const SRanges*>(o)->values; }},
             {DescribeArray(
                  2, DescribeRecordPointer([](const void*) -> const std::type_info& {
                      // Only the type is named here, so the elements use SPoint's own registered
                      // description.
                      return typeid(SPoint);
                  }),
                  [](const void* a, size_t i) -> const void* {
                      return static_cast<const SPoint*>(a) + i;
                  },
                  [](size_t i) { return S(i == 0 ? "low" : "high"); }),
              TextFromLiteral(S("ranges")),
              [](const void* o) -> const void* { return static_cast<const SRanges*>(o)->ranges; }}},
            TextFromLiteral(S("Ranges"))));
}

TEST(Meta, FileSpecDescribesItsFullPath) {
    CFileSpec f(S("/data/a.smp"));
    STypeValue tree = Describe(&f);
    ASSERT_EQ(tree.m_first.size(), 1u);
    // The value is the bare text; the quotes belong to the display form, which shows an empty path
    // as two quotes.
    EXPECT_EQ(tree.m_first[0]->m_value.ToUtf8(), "/data/a.smp");
    EXPECT_EQ(tree.m_first[0]->m_display.ToUtf8(), "\"/data/a.smp\"");
    EXPECT_EQ(tree.m_first[0]->m_name.ToUtf8(), CStr::CStrFromResource(3613).ToUtf8());
    CFileSpec empty;
    EXPECT_EQ(Describe(&empty).m_first[0]->m_display.ToUtf8(), "\"\"");
}

TEST(Meta, UnregisteredTypesAndFirstRegistrationWins) {
    struct SUnknown {
        virtual ~SUnknown() = default;
    } u;
    EXPECT_FALSE(FindTypeDesc(typeid(SUnknown)).describe);
    // An unknown type gives a node without children, not an error.
    EXPECT_TRUE(Describe(&u).m_first.empty());
    RegisterTestTypes();
    // The rejected description has no members; had it replaced the first, the count below would be
    // 0 instead of 1.
    EXPECT_FALSE(RegisterType(typeid(SPoint), MakeRecordDesc({})));
    SPoint p;
    EXPECT_EQ(Describe(&p).m_first.size(), 1u) << "the first description stays";
}

TEST(Meta, ArraysNameTheirElementsAndTreesCompareByValue) {
    RegisterTestTypes();
    SRanges r;
    r.ranges[1].xy[0] = 2.5;
    STypeValue a = Describe(&r);
    ASSERT_EQ(a.m_first.size(), 2u);
    const auto& values = *a.m_first[0];
    EXPECT_EQ(values.m_name.ToUtf8(), "values");
    ASSERT_EQ(values.m_first.size(), 3u);
    // Elements without a name function are numbered from 1, so index 2 is "3"; the ranges have one
    // and are called "low" and "high".
    EXPECT_EQ(values.m_first[2]->m_name.ToUtf8(), "3");
    const auto& ranges = *a.m_first[1];
    ASSERT_EQ(ranges.m_first.size(), 2u);
    EXPECT_EQ(ranges.m_first[1]->m_name.ToUtf8(), "high");
    ASSERT_EQ(ranges.m_first[1]->m_first.size(), 1u);
    const auto& xy = *ranges.m_first[1]->m_first[0];
    EXPECT_EQ(xy.m_name.ToUtf8(), "xy");
    EXPECT_EQ(xy.m_first[1]->m_name.ToUtf8(), "2");

    r.values[1] = 9;
    // Tree a must hold its own texts, not look into r: it still says 2 where b now says 9, and
    // that is the one difference counted.
    STypeValue b = Describe(&r);
    int differences = 0;
    for (size_t i = 0; i < 3; ++i)
        differences +=
            a.m_first[0]->m_first[i]->m_value.Text() != b.m_first[0]->m_first[i]->m_value.Text();
    EXPECT_EQ(differences, 1);
}

TEST(Meta, GettersAndNullMembers) {
    EXPECT_EQ(JoinParen(TextFromLiteral(S("x")), TextFromLiteral(S("y")))().ToUtf8(), "x (y)");
    EXPECT_EQ(JoinComma(TextFromLiteral(S("x")), TextFromLiteral(S("y")), TextFromLiteral(S("z")))()
                  .ToUtf8(),
              "x, y, z");
    STypeValue node;
    // A null member must not be read: its node gets a resource text as its value and keeps its
    // name.
    DescribeText()(SMemberDesc{nullptr, TextFromLiteral(S("n"))}, node);
    ASSERT_EQ(node.m_first.size(), 1u);
    EXPECT_EQ(node.m_first[0]->m_value.ToUtf8(), CStr::CStrFromResource(3433).ToUtf8());
    EXPECT_EQ(node.m_first[0]->m_name.ToUtf8(), "n");
}

}  // namespace

TEST(Meta, RealsKeepTheirDigits) {
    // A molecular polarizability of 1.76e-24 cm3 and a change in the ninth digit: fixed
    // decimals would show both as zero and the change would vanish from the log.
    RegisterTestTypes();
    SPoint p;
    p.xy[0] = 1.76e-24;
    p.xy[1] = 0.123456789;
    STypeValue a = Describe(&p);
    const auto& xy = *a.m_first[0];
    EXPECT_EQ(xy.m_first[0]->m_display.ToUtf8(), "1.76e-24");
    EXPECT_EQ(xy.m_first[1]->m_display.ToUtf8(), "0.123456789");
    // Only the ninth decimal moves, from 9 to 8, and the stored value has to show it, not just the
    // display.
    p.xy[1] = 0.123456788;
    EXPECT_NE(Describe(&p).m_first[0]->m_first[1]->m_value.Text(), xy.m_first[1]->m_value.Text());
}
