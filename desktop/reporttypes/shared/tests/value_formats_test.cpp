// The value formats of the pore-size, isotherm and DFT reports: their ranges, defaults and the
// decimals they show, as the reports and editors rely on them.
#include <gtest/gtest.h>

#include <limits>

#include "desktop/reporttypes/shared/value_formats.h"

namespace {

struct SFormatCase {
    const char* name;
    const TFormatter<double>& format;
    double defaultValue;
    double inside, outside;
    int width, decimals;
};

TEST(ReportValueFormats, RangesDefaultsAndDecimalsAreThoseOfTheirKind) {
    const SFormatCase cases[] = {
        {"DVolumeAdsErr", DVolumeAdsErr::Formatter(), 0.0, -10000.0, -10000.5, 10, 5},
        {"DMolecularDiameter", DMolecularDiameter::Formatter(), 1.0, 99999.999, 0.5, 9, 3},
        {"DPoreWidth3", DPoreWidth3::Formatter(), 1.0, 1.0, 100000.0, 9, 3},
        {"DPoreWidth", DPoreWidth::Formatter(), 0.01, 10000.0, 0.001, 8, 2},
        {"DDFTPoreVolume", DDFTPoreVolume::Formatter(), 0.0, 10.0, -0.1, 8, 5},
        {"DDFTSurfaceArea", DDFTSurfaceArea::Formatter(), 0.0, 2000.0, 2000.5, 8, 3},
        {"DSurfaceEnergy", DSurfaceEnergy::Formatter(), 0.0, 1000.0, 1001.0, 7, 2},
        {"DDFTVolRelError", DDFTVolRelError::Formatter(), 0.0, -9.999999, 10.0, 10, 6},
        // The default of an axis range lies below its own minimum: a range not yet set.
        {"DGeneric6", DGeneric6::Formatter(), 0.0, 1e-300, 0.0, 12, 6},
        // A log quantity starts at the bottom of its range.
        {"DLogVolumeAds", DLogVolumeAds::Formatter(), -4.0, 4.0, 4.5, 6, 4},
    };
    for (const SFormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.format.GetDefault(), c.defaultValue);
        EXPECT_TRUE(c.format.IsInRange(c.inside));
        EXPECT_FALSE(c.format.IsInRange(c.outside));
        EXPECT_EQ(c.format.CopyDisplayFormat().width, c.width);
        EXPECT_EQ(c.format.CopyDisplayFormat().precision, c.decimals);
    }
    EXPECT_FALSE(DGeneric6::Formatter().IsInRange(-1.0));
    EXPECT_FALSE(DVolumeAds::Formatter().IsInRange(-1.0)) << "only the deviation goes negative";
    EXPECT_EQ(DBathTemp().GetValue(), 77.3);
    EXPECT_EQ(DLogVolumeAds().GetValue(), -4.0);
    EXPECT_FALSE(DLogVolumeAds::Formatter().IsInRange(-4.5));
    // Edited and listed in table columns at its natural width.
    EXPECT_EQ(DLogVolumeAds::Formatter().CopyEditFormat().width, 0);
    EXPECT_EQ(DLogVolumeAds::Formatter().CopyEditFormat().precision, 4);
    EXPECT_FALSE(DBathTemp::Formatter().IsInRange(1000.0));
}

TEST(ReportValueFormats, VolumePointsCountFromTwoToAThousand) {
    const TFormatter<uint16_t>& f = UINVolumePoints::Formatter();
    EXPECT_EQ(UINVolumePoints().GetValue(), 10);
    EXPECT_TRUE(f.IsInRange(2));
    EXPECT_TRUE(f.IsInRange(1000));
    EXPECT_FALSE(f.IsInRange(1));
    EXPECT_FALSE(f.IsInRange(1001));
}

}  // namespace
