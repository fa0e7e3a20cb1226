// Adding an analyzer writes the unit the start reads; the shipped application image reaches the
// program's hardware folder.
#include "desktop/instrument/add_analyzer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "desktop/core/profile.h"
#include "desktop/instrument/app_image.h"
#include "desktop/instrument/startup_fe.h"
#include "test_support.h"

using namespace instrtest;

namespace {

// A missing section or key reads as an empty text, which is how the tests below check that nothing
// was written.
std::string Read(const CProfileFile& p, const char* section, const char* key) {
    CStr value;
    p.ReadString(CStr::FromUtf8(section), CStr::FromUtf8(key), value, 80, CStr());
    return value.ToUtf8();
}

// A file that cannot be opened gives an empty vector, so comparing it with an image fails instead
// of throwing.
std::vector<char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(AddAnalyzerTest, TheNextUnitGetsTheSerialAndAddressAndTheCountFollows) {
    TempDir dir;
    CProfileFile profile(CStr::FromUtf8(dir.File("6573.INI")));
    // A stale section of a unit that was never counted is replaced, not merged.
    profile.WriteString(CStr(u"Unit 1"), CStr(u"VolCorrect"), CStr(u"3.00"));
    // The blanks around both entries must be gone in the stored values. The profile has no unit
    // count yet, which stands for zero units, so this one becomes unit 1.
    SAddAnalyzerResult r = AddAnalyzerUnit(profile, "  M1 ", " 127.0.0.1");
    ASSERT_EQ(r.error, SAddAnalyzerResult::kNone);
    EXPECT_EQ(r.unit, 1);
    EXPECT_EQ(Read(profile, "Unit 1", "Serial"), "M1");
    EXPECT_EQ(Read(profile, "Unit 1", "TCPAddr"), "127.0.0.1");
    EXPECT_EQ(Read(profile, "Unit 1", "VolCorrect"), "");
    EXPECT_EQ(Read(profile, "private", "Units"), "1");

    r = AddAnalyzerUnit(profile, "M2", "192.168.77.102");
    ASSERT_EQ(r.error, SAddAnalyzerResult::kNone);
    EXPECT_EQ(r.unit, 2);
    EXPECT_EQ(Read(profile, "Unit 2", "Serial"), "M2");
    EXPECT_EQ(Read(profile, "private", "Units"), "2");
}

TEST(AddAnalyzerTest, RefusedEntriesWriteNothing) {
    TempDir dir;
    CProfileFile profile(CStr::FromUtf8(dir.File("6573.INI")));
    // One counted unit has to exist first, so that the last case below has a serial to collide
    // with.
    ASSERT_EQ(AddAnalyzerUnit(profile, "M1", "10.0.0.1").error, SAddAnalyzerResult::kNone);
    struct Case {
        std::string serial, address;
        SAddAnalyzerResult::EError error;
        uint16_t unit;
    };
    // Blanks alone count as no serial. An address needs four numbers of at most 255, so three
    // parts, a 256 and a host name are all refused. Serials are compared without regard to case:
    // "m1" meets "M1", and only this error reports a unit, the one that already holds the serial.
    const Case cases[] = {
        {"", "10.0.0.2", SAddAnalyzerResult::kNoSerial, 0},
        {"   ", "10.0.0.2", SAddAnalyzerResult::kNoSerial, 0},
        {"M2", "10.0.0", SAddAnalyzerResult::kBadAddress, 0},
        {"M2", "10.0.0.256", SAddAnalyzerResult::kBadAddress, 0},
        {"M2", "host.example", SAddAnalyzerResult::kBadAddress, 0},
        {"m1", "10.0.0.2", SAddAnalyzerResult::kSameSerial, 1},
    };
    for (const Case& c : cases) {
        const SAddAnalyzerResult r = AddAnalyzerUnit(profile, c.serial, c.address);
        EXPECT_EQ(r.error, c.error) << c.serial << " " << c.address;
        EXPECT_EQ(r.unit, c.unit) << c.serial << " " << c.address;
    }
    // The refusals above must leave both the count and the next section untouched.
    EXPECT_EQ(Read(profile, "private", "Units"), "1");
    EXPECT_EQ(Read(profile, "Unit 2", "Serial"), "");

    // Three more units fill the places 2 to 4. They share one address, which is accepted because
    // only the serial has to differ. With M1 that makes four, so M5 finds no free unit and the
    // count stays at 4.
    for (const char* serial : {"M2", "M3", "M4"})
        ASSERT_EQ(AddAnalyzerUnit(profile, serial, "10.0.0.9").error, SAddAnalyzerResult::kNone);
    EXPECT_EQ(AddAnalyzerUnit(profile, "M5", "10.0.0.9").error, SAddAnalyzerResult::kNoFreeUnit);
    EXPECT_EQ(Read(profile, "private", "Units"), "4");
    EXPECT_EQ(Read(profile, "Unit 5", "Serial"), "");
}

TEST(AppImageTest, TheStartUpReadsTheVersionTextOfTheBuiltImage) {
    TempDir dir;
    // The builder and the start-up reader have to agree on where the version text lies in the
    // image. The two blanks before the 8 must come back unchanged.
    const auto image = MakeAppImage("6573 V5.03 Nov  8 2019");
    dir.Write("6573.BIN", image);
    std::string version;
    ASSERT_TRUE(CInstInitStartup::ReadImageVersion(dir.File("6573.BIN"), version));
    EXPECT_EQ(version, "6573 V5.03 Nov  8 2019");
}

TEST(AppImageTest, TheShippedImageIsInstalledWhenMissingOrDifferentAndKeptOtherwise) {
    TempDir dir;
    const std::string shipped = dir.File("bin/Hardware/6573.BIN");
    const std::string installed = dir.File("home/Hardware/6573.BIN");
    // Without a shipped file the call reports false and must not create an empty target.
    EXPECT_FALSE(InstallShippedFile(shipped, installed)) << "nothing is shipped";
    EXPECT_FALSE(std::filesystem::exists(installed));

    // Only the source folder is made here; the folder of the installed file is left to the install
    // itself.
    std::filesystem::create_directories(dir.File("bin/Hardware"));
    dir.Write("bin/Hardware/6573.BIN", MakeAppImage("V1"));
    ASSERT_TRUE(InstallShippedFile(shipped, installed));
    EXPECT_EQ(ReadBytes(installed), MakeAppImage("V1"));

    // A newer program brings a newer image; the same one leaves the file alone.
    dir.Write("bin/Hardware/6573.BIN", MakeAppImage("V2"));
    ASSERT_TRUE(InstallShippedFile(shipped, installed));
    EXPECT_EQ(ReadBytes(installed), MakeAppImage("V2"));
    // The time stamp is taken after V2 is in place. The next call finds equal contents and still
    // returns true, so true means that the right image is there, not that it was copied; an
    // unchanged stamp shows that the file was not written again.
    const auto stamp = std::filesystem::last_write_time(installed);
    ASSERT_TRUE(InstallShippedFile(shipped, installed));
    EXPECT_EQ(std::filesystem::last_write_time(installed), stamp);
    // No second file may stay beside the image once the installs are done.
    EXPECT_FALSE(std::filesystem::exists(installed + ".new"));
}
