// A keyed registry takes a key once: the same entry again is harmless (and the same registration
// site may bring newer state), another entry for a taken key is refused and noted.
#include "desktop/core/registry_clash.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using Maker = std::function<int()>;

int One() {
    return 1;
}
int Two() {
    return 2;
}

Maker Site(int value) {
    return [value] { return value; };
}

bool Register(std::map<int, Maker>& map, int key, Maker maker) {
    return RegisterOnce(
        map, "test maker", key, std::move(maker),
        [](const Maker& a, const Maker& b) { return SameRegisteredFunction(a, b); });
}

TEST(RegistryClash, AKeyTakesOneEntryAndAnotherIsRefusedAndNoted) {
    ClearRegistryClashes();
    std::map<int, Maker> map;
    EXPECT_TRUE(Register(map, 7, &One));
    EXPECT_TRUE(Register(map, 7, &One)) << "the same function again";
    EXPECT_TRUE(RegistryClashes().empty());
    EXPECT_FALSE(Register(map, 7, &Two));
    EXPECT_EQ(map.at(7)(), 1) << "the first keeps the key";
    EXPECT_FALSE(Register(map, 7, Site(3))) << "a closure is not the function";
    EXPECT_EQ(RegistryClashes(), (std::vector<std::string>{"test maker 7", "test maker 7"}));

    // One registration site run again replaces its earlier copy with the newer state.
    EXPECT_TRUE(Register(map, 8, Site(4)));
    EXPECT_TRUE(Register(map, 8, Site(5)));
    EXPECT_EQ(map.at(8)(), 5);
    EXPECT_EQ(RegistryClashes().size(), 2u);
    ClearRegistryClashes();
    EXPECT_TRUE(RegistryClashes().empty());
}

}  // namespace
