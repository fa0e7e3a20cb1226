// Ranges, defaults and formats of the sample model's value classes.
#include "desktop/sample/value_formats.h"

#include <gtest/gtest.h>

// Doubles are compared exactly here, so a limit that is off in its last digit fails. That is why
// the ambient temperatures appear as 283.1499938964844 and not 283.15: they are single-precision
// numbers widened to double.
TEST(ValueFormats, RangesDefaultsAndFormats) {
    struct SCase {
        // A reference is enough, because the formatters live for the rest of the run.
        const TFormatter<double>& f;
        double min, max, def;
        int width, decimals, notation;
    } cases[] = {
        {DSampleDensity::Formatter(), 0, 99.999, 1, 6, 3, SNumberFormat::kFixed},
        {DPortVolume::Formatter(), 0, 9.9999, 0, 6, 4, SNumberFormat::kFixed},
        {DFreespaceVolume::Formatter(), 0, 9999, 1, 9, 4, SNumberFormat::kFixed},
        {DNonIdeality::Formatter(), -1, 1, 0.000062, 10, 7, SNumberFormat::kFixed},
        {DQuantityDosed::Formatter(), 0, 10000, 0.0001, 10, 4, SNumberFormat::kFixed},
        {DAmbientTemperature::Formatter(), 283.1499938964844, 323.1499938964844, 295.1499938964844,
         6, 2, SNumberFormat::kFixed},
        {DPrepRampRate::Formatter(), 0.1, 20, 10, 4, 1, SNumberFormat::kFixed},
        {DHLRampRate::Formatter(), 0.1, 10, 10, 4, 1, SNumberFormat::kFixed},
        {DVacLevelStd::Formatter(), 0.0000001, 1000, 0.01, 9, 2, SNumberFormat::kScientific},
        {DHLEvacTime::Formatter(), 0, 99999, 10, 5, 0, SNumberFormat::kFixed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.f.GetMinimum(), c.min);
        EXPECT_EQ(c.f.GetMaximum(), c.max);
        EXPECT_EQ(c.f.GetDefault(), c.def);
        SNumberFormat d = c.f.CopyDisplayFormat();
        // The default is printed on failure to tell which row went wrong.
        EXPECT_EQ(d.width, c.width) << c.def;
        EXPECT_EQ(d.precision, c.decimals) << c.def;
        EXPECT_EQ(d.notation, c.notation) << c.def;
        // Edit formats have width 0 in each row, whatever the display width is.
        EXPECT_EQ(c.f.CopyEditFormat().width, 0);
    }
    EXPECT_EQ(DAmbientTemperature().GetValue(), 295.1499938964844)
        << "a new value takes the default";
    // A value given to the constructor replaces the default, and -1 is the lower limit itself, so
    // the limit belongs to the range.
    EXPECT_EQ(DNonIdeality(-1.0).GetValue(), -1.0);
}
