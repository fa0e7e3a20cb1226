// The heat-of-adsorption list text: the example state of the format's description (two
// quantities 1.5 and 3, one sample at 77.3 K using only the second, all sections, the screen) is
// written byte for byte and read back, and every cut of it is refused without touching memory it
// does not have.
#include <gtest/gtest.h>

#include "desktop/reporttypes/isotherm/hoa_list_file.h"

namespace {

const std::string kExample =
    "2\r\n1.5\r\n3\r\n1\r\n/data/cold.SMP\r\n77.3 0 1\r\n1\r\nHeat of adsorption\r\n"
    "1 2 0.25\r\nqvxlogo.emf\r\n1 1 1\r\n1 0\r\n0 0 0\r\n";

SHOAListState Example() {
    SHOAListState s;
    s.quantities = {1.5, 3};
    s.samples.push_back({"/data/cold.SMP", 77.3, "01"});
    s.title = "Heat of adsorption";
    s.logoFile = "qvxlogo.emf";
    return s;
}

TEST(HoaListFile, TheExampleStateIsWrittenAndReadAsTheFormatSays) {
    EXPECT_EQ(WriteHOAList(Example(), "unused", "unused"), kExample);
    SHOAListState read;
    ASSERT_TRUE(ReadHOAList(kExample, read));
    EXPECT_EQ(read.quantities, (std::vector<double>{1.5, 3}));
    ASSERT_EQ(read.samples.size(), 1u);
    EXPECT_EQ(read.samples[0].path, "/data/cold.SMP");
    EXPECT_DOUBLE_EQ(read.samples[0].bathTemperatureK, 77.3);
    EXPECT_EQ(read.samples[0].flags, "01");
    EXPECT_EQ(read.title, "Heat of adsorption");
    EXPECT_DOUBLE_EQ(read.logoWidth, 2);
    EXPECT_DOUBLE_EQ(read.logoHeight, 0.25);
    EXPECT_EQ(read.kind, 0);
    EXPECT_EQ(read.copies, 1);
}

TEST(HoaListFile, EmptyTextsAreWrittenAsTheDefaultsAndFlagsKeepTheirSign) {
    SHOAListState s = Example();
    s.title.clear();
    s.logoFile.clear();
    s.titleFlag = -1;
    s.quantities = {0.00001234, 2e12, 0.1234567890123456};
    s.samples[0].flags = "011";
    s.samples[0].bathTemperatureK = 77.35000000000001;
    const std::string text = WriteHOAList(s, "Isosteric Heat", "qvxlogo.emf");
    SHOAListState read;
    ASSERT_TRUE(ReadHOAList(text, read));
    EXPECT_EQ(read.title, "Isosteric Heat");
    EXPECT_EQ(read.logoFile, "qvxlogo.emf");
    EXPECT_EQ(read.titleFlag, -1) << "written as 65535";
    EXPECT_NE(text.find("\r\n65535\r\n"), std::string::npos);
    EXPECT_EQ(read.quantities, s.quantities) << "every digit that reads back the same";
    EXPECT_EQ(read.samples.at(0).bathTemperatureK, s.samples[0].bathTemperatureK);
    // No quantity: the default one, and sample lines without flags.
    SHOAListState none;
    ASSERT_TRUE(
        ReadHOAList("0\r\n1\r\n/a.SMP\r\n87.3\r\n1\r\nt\r\n1 2 0.25\r\nl\r\n1 1 1\r\n1 0\r\n"
                    "0 0 0\r\n",
                    none));
    EXPECT_EQ(none.quantities, (std::vector<double>{0.0001}));
    EXPECT_EQ(none.samples.at(0).flags, "");
}

TEST(HoaListFile, DamagedTextIsRefused) {
    for (size_t n = 0; n + 1 < kExample.size(); ++n) {
        SHOAListState read;
        const bool ok = ReadHOAList(kExample.substr(0, n), read);
        // Only a cut inside the last, reserved line still reads.
        if (ok) {
            EXPECT_GT(n, kExample.rfind("1 0\r\n")) << n;
        }
    }
    const char* bad[] = {
        "99999999999\r\n", "70000\r\n1\r\n",        "1e300\r\n",
        "-1\r\n",          "1\r\nnot a number\r\n", "1\r\n2\r\n3\r\n/a\r\n77 1\r\n"};
    for (const char* text : bad) {
        SHOAListState read;
        EXPECT_FALSE(ReadHOAList(text, read)) << text;
    }
}

}  // namespace
