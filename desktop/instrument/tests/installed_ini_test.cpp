/*
 * Lays out small trees of settings files in a temporary folder, then checks how installed programs
 * are found through a shared list, how a program adds itself to that list, and which free address
 * is proposed from the settings files. The list's path is process-wide state, so it is set before
 * a lookup or registration and cleared when the test ends. The address tests bypass the list and
 * pass their files in directly.
 */
#include "desktop/instrument/installed_ini.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "test_support.h"

using namespace instrtest;

namespace {

void WriteText(const TempDir& dir, const std::string& name, const std::string& text) {
    // Names such as "a/6573.ini" carry a folder, which must exist before the file can be written.
    std::filesystem::create_directories(std::filesystem::path(dir.File(name)).parent_path());
    dir.Write(name, Bytes(text.begin(), text.end()));
}

// Clears the process-wide list path on leaving the scope, also when a failed ASSERT returns early,
// so the next test does not inherit it.
struct ListGuard {
    explicit ListGuard(const std::string& path) { SetInstalledProgramsList(path); }
    ~ListGuard() { SetInstalledProgramsList(""); }
};

}  // namespace

TEST(InstalledIniTest, ListedProgramsWhoseSettingsFileExistsAreFound) {
    TempDir dir;
    WriteText(dir, "a/6573.ini", "");
    WriteText(dir, "b/prep.ini", "");
    // Path plus App and a full Program path are both accepted, and the extension gives way to
    // .ini: b/prep.bin leads to b/prep.ini. Gone points to a folder without a settings file and
    // HalfEntry has no folder, so neither yields a result.
    WriteText(dir, "installed.ini",
              "[Analyzer]\nPath=" + dir.File("a") +
                  "\nApp=6573\n"
                  "[Gone]\nPath=" +
                  dir.File("c") +
                  "\nApp=old.bin\n"
                  "[HalfEntry]\nApp=6573\n"
                  "[Prep]\nProgram=" +
                  dir.File("b/prep.bin") + "\n");
    ListGuard guard(dir.File("installed.ini"));
    const SInstalledIniFiles found = FindInstalledIniFiles();
    EXPECT_TRUE(found.done);
    EXPECT_EQ(found.files,
              (std::vector<std::string>{dir.File("a/6573.ini"), dir.File("b/prep.ini")}));

    ListGuard missing(dir.File("nothing.ini"));
    EXPECT_FALSE(FindInstalledIniFiles().done);
}

TEST(InstalledIniTest, AProgramEntersItselfOnceAndIsFoundByItsUpperCaseSettingsFile) {
    TempDir dir;
    WriteText(dir, "home/6573.INI", "[private]\n");
    WriteText(dir, "other/prep.ini", "");
    // The list and its folder do not exist yet: the first entry makes them.
    ListGuard guard(dir.File("cfg/Quorvane/installed.ini"));
    ASSERT_TRUE(RegisterInstalledProgram(dir.File("other/prep.bin")));
    ASSERT_TRUE(RegisterInstalledProgram(dir.File("home/6573")));
    // A second start of the same installation adds nothing.
    ASSERT_TRUE(RegisterInstalledProgram(dir.File("home/6573")));
    const SInstalledIniFiles found = FindInstalledIniFiles();
    EXPECT_TRUE(found.done);
    EXPECT_EQ(found.files,
              (std::vector<std::string>{dir.File("other/prep.ini"), dir.File("home/6573.INI")}));
    std::ifstream in(dir.File("cfg/Quorvane/installed.ini"));
    const std::string list{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Each entry opens one section, so two brackets mean the repeated registration wrote nothing.
    EXPECT_EQ(std::count(list.begin(), list.end(), '['), 2) << list;
}

TEST(InstalledIniTest, ProposalSkipsEveryAddressTheOtherProgramsUse) {
    TempDir dir;
    WriteText(dir, "one.ini",
              "[private]\nPCIP=192.168.77.2\nUnits=2\n[Unit 1]\nTCPAddr=192.168.77.3\n"
              "[Unit 2]\nTCPAddr=192.168.77.4\n[Unit 3]\nTCPAddr=192.168.77.5\n");
    WriteText(dir, "two.ini", "[Halvicon 4]\nTCPAddr=192.168.77.5\n[Unit 1]\nTCPAddr=bad\n");
    const std::vector<std::string> files = {dir.File("one.ini"), dir.File("two.ini")};
    struct Case {
        std::string reference;
        int kind;
        std::string proposal;
    };
    // Candidates are tried upwards from .2 in the reference's network. For kind 1, .2 is the PC
    // and .5 belongs to Halvicon 4, which leaves .3. A reference that is not a full valid address
    // gives an empty proposal.
    const Case cases[] = {
        // Unit 3 is beyond "Units" = 2, so .5 is free for analyzers ...
        {"192.168.77.200", 0, "192.168.77.5"},
        // ... a prep unit's proposal reads the prep units' sections (all four of them) and not
        // the analyzers'.
        {"192.168.77.200", 1, "192.168.77.3"},
        {"10.0.0.9", 0, "10.0.0.2"},
        {"192.168.77", 0, ""},
        {"192.168.77.256", 0, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProposeFreeAddress(files, c.reference, c.kind), c.proposal) << c.reference;
}

TEST(InstalledIniTest, NoProposalWhenTheWholeNetworkIsTaken) {
    TempDir dir;
    std::vector<std::string> files;
    // 252 candidates: 42 files of six units each.
    for (int f = 0; f < 42; ++f) {
        // Units=6 makes all six sections count. File 0 takes .2 to .7 and file 41 takes .248 to
        // .253, the end of the range.
        std::string body = "[private]\nUnits=6\n";
        for (int u = 1; u <= 6; ++u)
            body += "[Unit " + std::to_string(u) + "]\nTCPAddr=10.1.1." +
                    std::to_string(2 + f * 6 + (u - 1)) + "\n";
        const std::string name = "f" + std::to_string(f) + ".ini";
        WriteText(dir, name, body);
        files.push_back(dir.File(name));
    }
    EXPECT_EQ(ProposeFreeAddress(files, "10.1.1.1"), "");
    // Dropping the last file frees .248 to .253, and the lowest of them is proposed.
    files.pop_back();
    EXPECT_EQ(ProposeFreeAddress(files, "10.1.1.1"), "10.1.1.248");
}
