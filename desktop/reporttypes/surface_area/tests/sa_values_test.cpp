// The value classes of the surface-area reports that the pages of several report types share:
// what a new value holds, how it is shown and edited, and the range its fields accept.
#include <gtest/gtest.h>

#include <functional>

#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/reporttypes/surface_area/sa_values.h"

namespace {

// Lengths in angstrom, the internal unit, for the time of a test (the program starts in nm).
class SaValuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_length = CBaseUnits::Instance().GetSelectedUnit(SmallLength_T::Instance());
        CBaseUnits::Instance().SetUnit(SmallLength_T::Instance(), kAngstrom);
    }
    void TearDown() override {
        CBaseUnits::Instance().SetUnit(SmallLength_T::Instance(), m_length);
    }
    static constexpr int16_t kAngstrom = 1;
    int16_t m_length = 0;
};

TEST_F(SaValuesTest, EachClassStartsShowsAndLimitsAsItsFormatSays) {
    // Display: right-aligned in the display width with the display decimals; edit: the edit
    // width and decimals. The texts are written out by hand from the widths and decimals.
    struct SCase {
        const char* name;
        std::function<TFormattedNumeric<double>*()> make;
        double initial, minimum, maximum, value;
        const char16_t* display;
        const char16_t* edit;
    };
    const SCase cases[] = {
        {"DLogPressureAbs", [] { return new DLogPressureAbs; }, 0, -5, 3, 1.5, u"1.50000",
         u"1.50000"},
        {"DNanoparticleSize", [] { return new DNanoparticleSize; }, 10, 0, 9999.999, 123.4567,
         u" 123.457", u"123.457"},
        {"DLength", [] { return new DLength; }, 1, 0, 100, 4.15, u"  4.1500", u"4.1500"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TFormattedNumeric<double>> v(c.make());
        EXPECT_EQ(v->GetValue(), c.initial);
        EXPECT_EQ(v->Formatter().GetMinimum(), c.minimum);
        EXPECT_EQ(v->Formatter().GetMaximum(), c.maximum);
        v->SetValue(c.value);
        EXPECT_EQ(v->FormatDisplay(), CStr(c.display));
        EXPECT_EQ(v->FormatEdit(), CStr(c.edit));
        // The limits hold as the value is shown: the last displayed step is in, the next one out.
        EXPECT_TRUE(sa::FormatterHolds(v->Formatter(), c.maximum));
        EXPECT_TRUE(sa::FormatterHolds(v->Formatter(), c.minimum));
        EXPECT_FALSE(sa::FormatterHolds(v->Formatter(), c.maximum + 0.01));
        EXPECT_FALSE(sa::FormatterHolds(v->Formatter(), c.minimum - 0.01));
    }
}

TEST_F(SaValuesTest, LengthsFollowTheUsersLengthUnit) {
    // 4.15 angstrom is 0.415 nm; the decimals grow by one for the unit ten times larger.
    CBaseUnits::Instance().SetUnit(SmallLength_T::Instance(), 0);
    EXPECT_DOUBLE_EQ(DLength::Formatter().ToDisplayUnits(4.15), 0.415);
    EXPECT_EQ(DLength(4.15).FormatEdit(), CStr(u"0.41500"));
    EXPECT_EQ(DNanoparticleSize(123.4567).FormatEdit(), CStr(u"12.3457"));
}

}  // namespace
