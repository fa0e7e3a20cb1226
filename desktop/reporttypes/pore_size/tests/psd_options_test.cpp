// The output order the micropore report types share: an error page first when a run left
// messages, then the selected outputs in their order.
#include <gtest/gtest.h>

#include <array>

#include "desktop/reporttypes/pore_size/psd_options.h"

TEST(PsdOptions, OutputsComeAfterTheErrorPageInTheirOrder) {
    constexpr int kError = 3;
    struct SCase {
        std::array<uint16_t, 3> flags;
        bool errorPage;
        std::vector<int> kinds;  // the kind of each output, then one past the end
    } cases[] = {
        {{1, 0, 1}, false, {0, 2, kError}},
        {{1, 0, 1}, true, {kError, 0, 2, kError}},
        {{0, 0, 0}, true, {kError, kError}},
        {{0, 1, 1}, false, {1, 2, kError}},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(psd::SelectedOutputCount(c.errorPage, c.flags),
                  static_cast<int>(c.kinds.size()) - 1);
        for (size_t i = 0; i < c.kinds.size(); ++i)
            EXPECT_EQ(psd::OutputKind(static_cast<int>(i), c.errorPage, c.flags, kError),
                      c.kinds[i])
                << i;
    }
    EXPECT_TRUE(psd::SameName("n2", "N2"));
    EXPECT_FALSE(psd::SameName("N2", "N2O"));
}
