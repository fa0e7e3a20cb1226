/*
 * Checks how numbers are turned into display and edit texts, parsed back and compared with their
 * limits. A value is kept in one unit and converted to the chosen one for showing, with width and
 * decimals adjusted to suit; typed text takes the opposite way. Some tests drive a formatter
 * directly, others go through value types that own a shared formatter. The chosen units and the
 * default locale are process-wide and take effect on existing objects at once, so the fixture sets
 * both before and after each test.
 */
#include "desktop/core/formatter.h"

#include <QLocale>

#include "desktop/core/formatted_value.h"
#include "test_support.h"

using coretest::S;

namespace {

struct FormatFixture : ::testing::Test {
    CBaseUnits& units = CBaseUnits::Instance();
    void SetUp() override {
        coretest::LoadTexts();
        QLocale::setDefault(QLocale::c());
        units.ResetToDefaults();
    }
    void TearDown() override {
        // Undoes the German locale of the round trip test, also when a failed assertion ends that
        // test early.
        QLocale::setDefault(QLocale::c());
        units.ResetToDefaults();
    }
};

SNumberFormat Fmt(int32_t width, int32_t precision, int32_t notation = SNumberFormat::kFixed) {
    SNumberFormat f;
    f.width = width;
    f.precision = precision;
    f.notation = notation;
    return f;
}

}  // namespace

TEST_F(FormatFixture, AdjustsDecimalsAndWidthToTheChosenUnit) {
    struct Case {
        const CUnitsType* type;
        int16_t code;
        SNumberFormat in;
        int32_t width, decimals;
    };
    // The adjustment keeps the resolution about the same: 760 mmHg is only 101.325 in unit 32, so
    // 6 decimals become 7 and the width grows from 11 to 12. It can also take decimals away, as
    // unit 22 turns 4 into 1.
    const Case cases[] = {
        {&GasPressure_T::Instance(), 34, Fmt(11, 6), 11, 6},
        {&GasPressure_T::Instance(), 32, Fmt(11, 6), 12, 7},
        {&GasPressure_T::Instance(), 33, Fmt(11, 6), 12, 6},
        {&GasPressure_T::Instance(), 35, Fmt(11, 6), 12, 9},
        {&GasPressure_T::Instance(), 36, Fmt(11, 6), 12, 9},
        {&Pressure_T::Instance(), 22, Fmt(9, 4), 10, 1},
        {&Pressure_T::Instance(), 13, Fmt(9, 4), 9, 6},
        {&Pressure_T::Instance(), 21, Fmt(9, 4), 10, 4},
        {&Pressure_T::Instance(), 14, Fmt(9, 4), 10, 3},
        {&GasPressure_T::Instance(), 32, Fmt(0, 6), 0, 7},  // edit formats keep no width
    };
    for (const Case& c : cases) {
        units.SetUnit(*c.type, c.code);
        TFormatter<double> f(0, 1, 0, c.in, c.in, CUnitsTypeList::CUnitsTypeListOf(*c.type));
        SNumberFormat out = f.AdjustNumberFormat(c.in);
        EXPECT_EQ(out.width, c.width) << c.type->GetTypeId() << "/" << c.code;
        EXPECT_EQ(out.precision, c.decimals) << c.type->GetTypeId() << "/" << c.code;
    }
    // Without a units list there is nothing to adjust for, although unit 32 is still chosen from
    // the last case.
    TFormatter<double> plain(0, 1, 0, Fmt(11, 6), Fmt(0, 6));
    EXPECT_EQ(plain.AdjustNumberFormat(Fmt(11, 6)), Fmt(11, 6));
}

TEST_F(FormatFixture, SignificantDigitsAndAutomaticNotation) {
    TFormatter<double> sig(0, 1e9, 0, Fmt(10, 4, SNumberFormat::kSignificant),
                           Fmt(10, 4, SNumberFormat::kSignificant));
    struct Case {
        double v;
        int32_t decimals;
    };
    // Decimals give way as the integer part grows: one digit leaves 4, two leave 3, five leave
    // none. 99.99999 gets 2 and not 3 because it rounds up to 100, which has three digits.
    for (Case c :
         {Case{0.5, 4}, Case{9.99995, 4}, Case{12.3, 3}, Case{99.99999, 2}, Case{12345.6, 0}}) {
        SNumberFormat f = sig.FormatDisplayValue(c.v);
        EXPECT_EQ(f.notation, SNumberFormat::kFixed);
        EXPECT_EQ(f.precision, c.decimals) << c.v;
    }
    TFormatter<double> sig0(0, 1e9, 0, Fmt(0, 4, SNumberFormat::kSignificant),
                            Fmt(0, 4, SNumberFormat::kSignificant));
    // With width 0 no decimals are left, even for the 0.5 that gets 4 at width 10.
    EXPECT_EQ(sig0.FormatDisplayValue(0.5).precision, 0);

    SNumberFormat aut = Fmt(10, 3, SNumberFormat::kAutomatic);
    aut.lowerLimit = 0.001;
    aut.upperLimit = 1000;
    aut.autoPrecision = 2;
    TFormatter<double> a(0, 1e9, 0, aut, aut);
    // Fixed notation holds strictly between the limits: 5 is fixed, while 0.001 and 1000
    // themselves are already scientific. Zero is the exception, fixed although it lies below the
    // lower limit.
    EXPECT_EQ(a.FormatDisplayValue(0).notation, SNumberFormat::kFixed);
    EXPECT_EQ(a.FormatDisplayValue(5).notation, SNumberFormat::kFixed);
    EXPECT_EQ(a.FormatDisplayValue(1000).notation, SNumberFormat::kScientific);
    EXPECT_EQ(a.FormatDisplayValue(0.001).notation, SNumberFormat::kScientific);
    EXPECT_EQ(a.FormatDisplayValue(0.001).precision, 2);
    // In scientific form autoPrecision replaces precision, so two decimals are shown, and the
    // eight characters are padded on the left to width 10.
    EXPECT_EQ(a.FormatDisplayText(12345.0).Text(), u"  1.23e+04");
}

TEST_F(FormatFixture, DisplayAndEditTexts) {
    DPressureAbs p;
    p.SetValue(760);
    EXPECT_EQ(p.FormatDisplay().Text(), u" 760.000000");
    EXPECT_EQ(p.FormatEdit().Text(), u"760.000000");
    units.SetUnit(GasPressure_T::Instance(), 32);
    EXPECT_EQ(p.FormatDisplay().Text(), u" 101.3250240");
    EXPECT_EQ(p.FormatEdit().Text(), u"101.3250240");
    units.SetUnit(GasPressure_T::Instance(), 34);
    p.SetValue(-5);
    // A negative value takes 12 characters here, one more than the 11 of 760.000000 in the same
    // unit; the edit text is still not padded.
    EXPECT_EQ(p.FormatDisplay().GetLength(), 12);
    EXPECT_EQ(p.FormatEdit().Text(), u"-5.000000");
    UISoakTime t;
    EXPECT_EQ(t.FormatDisplay().Text(), u"   10");
}

TEST_F(FormatFixture, UserLocaleSeparatorsRoundTrip) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TFormatter<double> f(0, 1e9, 0, Fmt(0, 1), Fmt(0, 1));
    CStr text = f.FormatDisplayText(1234.5);
    EXPECT_NE(text.FindChar(u','), -1) << text.ToUtf8();
    double back = 0;
    // The parser has to follow the same default locale as the writer, or the comma would not count
    // as the decimal separator.
    ASSERT_TRUE(f.ParseText(text, nullptr, back)) << text.ToUtf8();
    EXPECT_DOUBLE_EQ(back, 1234.5);
}

TEST_F(FormatFixture, ParsingEdgeCases) {
    TFormatter<double> d(0, 1e9, 0, Fmt(10, 3), Fmt(0, 3));
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // Blanks may lead but not trail, and whatever is not a finite number fails, including 1e999,
    // which overflows. The limits play no part in parsing: -3e2 gives -300 although the minimum is
    // 0.
    const Case cases[] = {
        {" 12.5", true, 12.5}, {"12.5 ", false, 0}, {"", false, 0},      {"   ", false, 0},
        {"-3e2", true, -300},  {"+7", true, 7},     {"1x", false, 0},    {"inf", false, 0},
        {"nan", false, 0},     {".5", true, 0.5},   {"1e999", false, 0}, {"-", false, 0},
    };
    for (const Case& c : cases) {
        double v = 42;
        EXPECT_EQ(d.ParseText(S(c.text), nullptr, v), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(v, c.ok ? c.value : 42.0) << c.text;  // a failed parse leaves the value
    }
    int end = -1;
    double v = 0;
    EXPECT_FALSE(d.ParseText(S("12ab"), &end, v));
    // After a failure `end` holds the index of the first character that does not belong to the
    // number.
    EXPECT_EQ(end, 2);

    TFormatter<uint16_t> u(0, 65535, 0, Fmt(5, 0), Fmt(5, 0));
    TFormatter<int16_t> s(-100, 100, 0, Fmt(5, 0), Fmt(5, 0));
    uint16_t uv = 9;
    int16_t sv = 9;
    EXPECT_TRUE(u.ParseText(S("65535"), nullptr, uv));
    EXPECT_EQ(uv, 65535);
    // Cut down to 16 bits unchecked, 65536 would become 0 and -1 would become 65535, so values
    // outside the type must fail and leave the old value.
    for (const char* bad : {"65536", "-1", "", "1.5", "99999999999999"}) {
        uv = 9;
        EXPECT_FALSE(u.ParseText(S(bad), nullptr, uv)) << bad;
        EXPECT_EQ(uv, 9);
    }
    // Here too only the type's range counts, not the formatter's limits of -100 and 100.
    EXPECT_TRUE(s.ParseText(S(" -32768"), nullptr, sv));
    EXPECT_EQ(sv, -32768);
    EXPECT_FALSE(s.ParseText(S("32768"), nullptr, sv));
}

TEST_F(FormatFixture, CharacterFilter) {
    struct Case {
        char16_t c;
        uint32_t cls;
        bool allowed;
    };
    // The class is a set of bits, and each bit adds a restriction, not an alternative: '.' passes
    // under 8 but not under 4 | 8, while '5' passes under both.
    const Case cases[] = {
        {u'"', 0, true},     {u'"', 8, false},   {u'"', 32, false},   {u'"', 1024, false},
        {u'e', 8, true},     {u'x', 4, false},   {u'x', 16, false},   {u'F', 16, true},
        {u'*', 512, true},   {u'*', 256, false}, {u'5', 1, false},    {u'a', 1, true},
        {u'-', 2, true},     {u'-', 4, false},   {u'.', 8, true},     {u'/', 1024, false},
        {u'\n', 64, true},   {u'{', 64, false},  {u'\n', 32, false},  {u'\u4E2D', 32, true},
        {u'a', 2048, false}, {u'E', 128, true},  {u'5', 8 | 4, true}, {u'.', 4 | 8, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CBaseFormatter::IsCharAllowed(c.c, c.cls), c.allowed)
            << int(c.c) << " class " << c.cls;
}

TEST_F(FormatFixture, RangeRuleDependsOnTheChosenUnit) {
    DPressureAbs p;
    // SetValue returns what it stored. An excess too small to show at six decimals is snapped to
    // the limit 1000, but 1000.1 is stored as it came, not clamped.
    EXPECT_EQ(p.SetValue(1000.0000004), 1000.0);
    EXPECT_EQ(p.SetValue(1000.1), 1000.1);
    units.SetUnit(GasPressure_T::Instance(), 32);
    // With another unit chosen the snap does not apply, and the small excess stays.
    EXPECT_EQ(p.SetValue(1000.0000004), 1000.0000004);

    UIEquilibrationInterval e;
    EXPECT_EQ(e.SetValue(0), 0);
    EXPECT_EQ(e.SetValue(1), 1);
    DGeneric0 g;
    EXPECT_EQ(g.SetValue(0), 0.0);
    EXPECT_EQ(g.SetValue(-5), -5.0);
}

TEST_F(FormatFixture, TextsIntoValues) {
    DPressureAbs p;
    p.SetValue(500);
    EXPECT_EQ(p.SetFromText(S("abc")), 500.0);
    EXPECT_EQ(p.SetFromText(S("")), 500.0);  // an empty typed number is not 0
    EXPECT_EQ(p.SetFromText(S("100.5")), 100.5);
    units.SetUnit(GasPressure_T::Instance(), 32);
    EXPECT_NEAR(p.SetFromText(S("101.325024")), 760.0, 1e-9);  // typed in kPa, kept in mmHg
    units.SetUnit(GasPressure_T::Instance(), 34);
    // Compares the texts, not the numbers: at six decimals 760.0000001 reads the same as 760,
    // while 760.00001 reads 760.000010.
    EXPECT_FALSE(p.DiffersAsText(760.0000001));
    EXPECT_TRUE(p.DiffersAsText(760.00001));

    DBathTemp b;
    EXPECT_EQ(b.FormatWithUnits(0).Text(), u"77.300 K");
    units.SetUnit(AbsAnlTemp_T::Instance(), 56);
    // 77.3 K less 273.15 is -195.85.
    EXPECT_EQ(b.FormatWithUnits(0).Text(), u"-195.850 \u00B0C");
    // An argument other than 0 names the string that replaces the unit's own text.
    EXPECT_EQ(b.FormatWithUnits(3433).Text(),
              (S("-195.850 ") + CStr::CStrFromResource(3433)).Text());
    DSqrtPressurePerAmount q;
    EXPECT_EQ(q.GetUnitsText().Text(), u"g/cm\u00B3 STP\u00B7mmHg^\u00BD");
}

// The fields' range check stores and clamps nothing: a value that the range rule of formatted
// values would snap to the limit is still reported outside, in every unit.
TEST_F(FormatFixture, RangeCheckWithoutClamping) {
    const TFormatter<double>& f = DPressureAbs::Formatter();
    struct Case {
        int16_t unit;
        double value;
        bool inside;
    };
    // The limits are compared in the unit the value is kept in. 500 stays inside under unit 32
    // even though the limit of 1000 mmHg is only about 133 kPa.
    const Case cases[] = {
        {34, 1000.0, true}, {34, 1000.0000004, false}, {34, 0.0, true}, {34, -1e-9, false},
        {32, 1000.0, true}, {32, 1000.0000004, false}, {32, 500, true}, {34, 1000.1, false},
    };
    for (const Case& c : cases) {
        units.SetUnit(GasPressure_T::Instance(), c.unit);
        EXPECT_EQ(f.IsInRange(c.value), c.inside) << c.unit << " " << c.value;
    }
    EXPECT_TRUE(f.IsInRange(50, 0, 100));
    // 150 is within the formatter's own limits; the ones passed in replace them for this call.
    EXPECT_FALSE(f.IsInRange(150, 0, 100));

    // SetRange changes the formatter itself, so this part works on a local one and not on the one
    // shared by all DPressureAbs values.
    TFormatter<uint16_t> own(1, 100, 1, Fmt(5, 0), Fmt(5, 0));
    EXPECT_TRUE(own.SetRange(5, 50));
    EXPECT_FALSE(own.IsInRange(4));
    EXPECT_TRUE(own.IsInRange(50));
    EXPECT_FALSE(own.SetRange(60, 10));  // inverted: the old limits stay
    EXPECT_EQ(own.GetMinimum(), 5);
    EXPECT_EQ(own.GetMaximum(), 50);
}
