// The problem-diagnostic archive: what goes into the ZIP file and in which order, the user
// information text, and how chosen files are added and removed.
#include <gtest/gtest.h>
#include <zip.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <filesystem>
#include <fstream>

#include "desktop/core/profile.h"
#include "desktop/core/tests/saved_env.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/instrument/inst_system.h"
#include "desktop/scripts/prob_diag_dlg.h"
#include "desktop/scripts/service_commands.h"

#include "test_app.h"

namespace {

// Returns the entry names in index order, so a test can check the order of the archive as well as
// its contents. An archive that cannot be opened gives an empty list, which then fails the
// caller's comparison.
std::vector<std::string> Entries(const std::string& archive) {
    std::vector<std::string> names;
    int error = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (!z) return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
        names.push_back(zip_get_name(z, static_cast<zip_uint64_t>(i), 0));
    zip_close(z);
    return names;
}

// Takes an index instead of a name because the archive may hold two entries with the same name. An
// archive or entry that cannot be opened gives empty text, just as an empty entry does.
std::string EntryText(const std::string& archive, zip_uint64_t index) {
    int error = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (!z) return {};
    std::string text;
    if (zip_file_t* f = zip_fopen_index(z, index, 0)) {
        char buffer[256];
        zip_int64_t n;
        // zip_fread returns 0 at the end and -1 on an error, and both end the loop. Appending
        // exactly n bytes keeps zero bytes in binary entries.
        while ((n = zip_fread(f, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
        zip_fclose(f);
    }
    zip_close(z);
    return text;
}

// Gives each test its own folder tree, with a profile, a configuration, an instrument system and
// the files that the archive collects. The process-wide settings changed here are put back in the
// destructor.
class ProblemDiagnosticTest : public ::testing::Test {
protected:
    SSavedEnv m_savedConfig;
    ProblemDiagnosticTest() {
        // Qt needs its application object before a widget is constructed, so this comes before any
        // test can create the dialog.
        App();
        root = std::filesystem::temp_directory_path() /
               ("probdiag_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(root / "a");
        std::filesystem::create_directories(root / "b");
        profile = std::make_unique<CProfileFile>(CStr::FromUtf8((root / "6573.ini").string()));
        // The serial number ends up in the information file's name: 321 gives the "info321.dat"
        // that the archive test expects.
        profile->WriteString(CStr(u"Unit 1"), CStr(u"Serial"), CStr(u"321"));
        m_savedConfig = SetEnvSaved("XDG_CONFIG_HOME", (root / "config").string());
        CInstConfigBase::SetTokenFolder((root / "tokens").string());
        config = std::make_shared<CInstConfigBase>(1, *profile, root.string(), "6573");
        std::filesystem::create_directories(config->GetHardwareDir());
        system = std::make_unique<CInstrumentSystemBase>(std::make_shared<CInstrumentComBase>());
        system->SetConfig(config, 0);
        system->CreateDiagnosticRecords((root / "userdiag").string());
        std::ofstream(config->GetCalibrationFileSpec()) << "cal";
        system->GetLog()->LogMessageEvent(CDateTime(), CStr(u"started"));
        // Each file contains its own relative path, so the two files named x.SMP can be told apart
        // once they are in the archive.
        for (const char* f : {"a/x.SMP", "b/x.SMP"}) std::ofstream((root / f).string()) << f;
        // Sets the six labels to "A:" through "F:", the line prefixes that the user information
        // test looks for.
        for (unsigned i = 0; i < 6; ++i)
            StringTable::Set(CProblemDiagnosticDlg::kMsgLabel + i,
                             CStr::FromUtf8(std::string(1, char('A' + i)) + ":"));
    }
    // The selector goes first, since a test may have installed a lambda that refers to its own
    // locals. The system is released before its folder is deleted, and the error_code overload
    // keeps a failed deletion from throwing out of the destructor.
    ~ProblemDiagnosticTest() override {
        SetServiceFileSelector(nullptr);
        system.reset();
        CInitStartupType::ResetAll();
        CInstConfigBase::SetTokenFolder("");
        RestoreEnv(m_savedConfig);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    std::filesystem::path root;
    std::unique_ptr<CProfileFile> profile;
    std::shared_ptr<CInstConfigBase> config;
    std::unique_ptr<CInstrumentSystemBase> system;
};

TEST_F(ProblemDiagnosticTest, TheArchiveHoldsTheUsersFilesThenTheInstrumentsOwnInOrder) {
    CProblemDiagnosticData& record = *system->GetProblemDiagnostic();
    CProblemDiagnosticDlg dlg(record, *system);
    const std::string zip = (root / "none.zip").string();
    // No files have been chosen yet, so this archive shows the fixed entries alone.
    dlg.BuildArchive(zip);
    const std::string info = std::filesystem::path(config->GetInfoFileSpec()).filename().string();
    const std::string log =
        std::filesystem::path(system->GetLog()->GetLogFilePath()).filename().string();
    const std::string cal =
        std::filesystem::path(config->GetCalibrationFileSpec()).filename().string();
    EXPECT_EQ(Entries(zip),
              (std::vector<std::string>{"UserInformation.TXT", "6573.ini", info, log, cal}));
    EXPECT_EQ(info, "info321.dat");
    EXPECT_FALSE(std::filesystem::exists(config->GetHardwareDir() + "/UserInformation.TXT"));
    // Counts names starting with '{' in the calibration file's folder; each comparison adds 0 or
    // 1.
    size_t leftovers = 0;
    for (const auto& e : std::filesystem::directory_iterator(
             std::filesystem::path(config->GetCalibrationFileSpec()).parent_path()))
        leftovers += e.path().filename().string().front() == '{';
    EXPECT_EQ(leftovers, 0u) << "the calibration's copy is gone";

    // Fills the list directly, without going through the file selector.
    dlg.Files() = {CFileSpec(CStr::FromUtf8((root / "a/x.SMP").string())),
                   CFileSpec(CStr::FromUtf8((root / "b/x.SMP").string()))};
    const std::string two = (root / "two.zip").string();
    dlg.BuildArchive(two);
    const auto entries = Entries(two);
    // Two chosen files plus the five fixed entries make 7: user information at 0, the chosen files
    // at 1 and 2, then profile, information, log and calibration at 3 to 6. The assertion stops
    // the test before a shorter list is indexed.
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[1], "x.SMP");
    EXPECT_EQ(entries[2], "x.SMP") << "same names from two folders both go in";
    EXPECT_EQ(EntryText(two, 2), "b/x.SMP");
    EXPECT_EQ(EntryText(two, 6), "cal");
    // The information file (80 dashes) is deflated; it must come back byte for byte.
    std::ifstream infoFile(config->GetInfoFileSpec(), std::ios::binary);
    const std::string infoBytes((std::istreambuf_iterator<char>(infoFile)), {});
    EXPECT_EQ(EntryText(two, 4), infoBytes);
}

TEST_F(ProblemDiagnosticTest, UserInformationIsUtf16WithSingleLineFeeds) {
    CProblemDiagnosticData& record = *system->GetProblemDiagnostic();
    record.texts[0] = CStr(u"Ada");
    record.texts[1] = CStr(u"line one\r\nline two");
    CProblemDiagnosticDlg dlg(record, *system);
    dlg.SixthText() = CStr(u"note");
    const std::string path = (root / "ui.txt").string();
    ASSERT_TRUE(dlg.WriteUserInformation(path));
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::u16string text;
    // Joins byte pairs with the low byte first, so FF FE becomes 0xFEFF. The uint8_t casts prevent
    // a negative char from setting the upper bits through sign extension.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                      static_cast<uint8_t>(bytes[i + 1]) << 8);
    // The byte order mark is a separate literal because the A that follows would otherwise be read
    // as another hex digit of the escape. Empty texts still get their labelled line.
    EXPECT_EQ(text,
              u"\xFEFF"
              u"A:Ada\nB:line one\nline two\nC:\nD:\nE:\nF:note\n");
    EXPECT_EQ(record.texts[1].ToUtf8(), "line one\nline two") << "the record keeps single feeds";
}

TEST_F(ProblemDiagnosticTest,
       AddedFilesGoBeforeTheSelectionInReverseAndTheBlankLineDisablesRemoval) {
    std::vector<CStr> answer = {CStr(u"/x"), CStr(u"/y"), CStr(u"/z")};
    // The lambda captures answer by reference, so assigning to it later changes what the next
    // OnAddFiles receives.
    SetServiceFileSelector([&](const SServiceFileSelection& s) {
        EXPECT_EQ(s.pattern.ToUtf8(), "*.SMP");
        EXPECT_TRUE(s.allRegisteredTypes) << "any file the program works with";
        return answer;
    });
    CProblemDiagnosticDlg dlg(*system->GetProblemDiagnostic(), *system);
    auto* list = dlg.findChild<QListWidget*>("ctl2505");
    auto* remove = dlg.findChild<QPushButton*>("ctl2507");
    ASSERT_NE(list, nullptr);
    dlg.OnAddFiles();
    // Joins the paths without a separator; the leading slash of each one still shows where it
    // starts.
    auto paths = [&dlg]() {
        std::string s;
        for (const CFileSpec& f : dlg.Files()) s += f.GetFullPath().ToUtf8();
        return s;
    };
    // Each file goes in ahead of the one added before it, so x, y, z ends up as z, y, x. The list
    // widget has a fourth row, the blank one.
    EXPECT_EQ(paths(), "/z/y/x");
    EXPECT_EQ(list->count(), 4);
    answer = {CStr(u"/w")};
    // Row 1 is /y, so /w is inserted between /z and /y.
    dlg.SelectRow(1);
    dlg.OnAddFiles();
    EXPECT_EQ(paths(), "/z/w/y/x");
    // Four files fill rows 0 to 3, which makes row 4 the blank one.
    dlg.SelectRow(4);
    EXPECT_FALSE(remove->isEnabled()) << "the blank last line";
    dlg.SelectRow(0);
    EXPECT_TRUE(remove->isEnabled());
    // Removes the selected row 0, which is /z, and leaves the others in order.
    dlg.OnRemoveFile();
    EXPECT_EQ(paths(), "/w/y/x");
    // With no files left, removal must be disabled again, although it was enabled for row 0
    // earlier.
    dlg.OnRemoveAll();
    EXPECT_TRUE(dlg.Files().empty());
    EXPECT_FALSE(remove->isEnabled());
}

}  // namespace
