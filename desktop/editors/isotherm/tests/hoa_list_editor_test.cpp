// The heat-of-adsorption editor's ".HOA" lists: what the analyst saves comes back when loaded in
// another editor (the logo settings with the rest), and a list that does not open or read changes
// nothing and says so.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <filesystem>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/core/str.h"
#include "desktop/editors/isotherm/hoa_report_editor.h"
#include "desktop/editors/tests/report_window_support.h"

namespace {

std::string HoaListPath(const char* name) {
    const auto folder =
        std::filesystem::path(testing::TempDir()) / ("hoalist-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

// An editor with two samples at 77 and 87 K, two quantities, a title and one point unticked.
void FillHoaEditor(CHOAReportEditor& ed) {
    SHOAListState s;
    s.quantities = {5, 10};
    s.samples = {{"/data/silica-87.SMP", 87.3, "11"}, {"/data/silica-77.SMP", 77.35, "10"}};
    s.title = "Silica isosteres";
    s.sections = {1, 1, 0};
    ed.SetState(s);
}

}  // namespace

TEST(HoaListEditor, ASavedListLoadsBackInAnotherEditor) {
    reportwin::App();
    const std::string path = HoaListPath("silica.HOA");
    CHOAReportEditor saving(nullptr, nullptr, {});
    FillHoaEditor(saving);
    // The logo settings as an earlier list left them.
    SHOAListState withLogo = saving.GetState();
    withLogo.logoFlag = 0;
    withLogo.logoWidth = 3.5;
    withLogo.logoFile = "/logos/lab.emf";
    saving.SetState(withLogo);
    saving.SetListChooser([&path](QWidget*, bool save) {
        EXPECT_TRUE(save);
        return path;
    });
    saving.Button(CHOAReportEditor::kSaveList)->click();
    ASSERT_TRUE(QFile::exists(QString::fromStdString(path)));

    CHOAReportEditor loading(nullptr, nullptr, {});
    loading.SetListChooser([&path](QWidget*, bool save) {
        EXPECT_FALSE(save);
        return path;
    });
    loading.Button(CHOAReportEditor::kLoadList)->click();
    ASSERT_EQ(loading.GetSampleCount(), 2u);
    EXPECT_EQ(loading.GetSamplePath(0), "/data/silica-77.SMP") << "in order of temperature";
    EXPECT_DOUBLE_EQ(loading.GetBathTemperature(1), 87.3);
    ASSERT_EQ(loading.GetQuantityCount(), 2u);
    EXPECT_DOUBLE_EQ(loading.GetQuantities()[1], 10);
    EXPECT_TRUE(loading.IsPointSelected(0, 0));
    EXPECT_FALSE(loading.IsPointSelected(0, 1)) << "the unticked point stays unticked";
    EXPECT_EQ(loading.TitleEdit()->text(), QStringLiteral("Silica isosteres"));
    EXPECT_FALSE(loading.Check(CHOAReportEditor::kHeatCheck)->isChecked());
    EXPECT_EQ(loading.windowTitle(), QString::fromStdString(path));
    const SHOAListState back = loading.GetState();
    EXPECT_EQ(back.logoFlag, 0);
    EXPECT_DOUBLE_EQ(back.logoWidth, 3.5);
    EXPECT_EQ(back.logoFile, "/logos/lab.emf");
}

TEST(HoaListEditor, AListThatDoesNotReadChangesNothingAndSaysSo) {
    reportwin::App();
    // The warnings reach the user through the application log, opened in a scratch folder.
    QTemporaryDir logDir;
    auto sink = std::make_shared<CScriptedMessageSink>();
    const CStr oldProgram = GetProgramFilePath();
    StringTable::EnsureLoaded();  // from the program folder, before the log moves it
    CLogger::Instance().Shutdown();
    SetProgramFilePath(CStr::FromQString(logDir.filePath(QStringLiteral("6573"))));
    SetMessageSink(sink);
    ASSERT_TRUE(CLogMessage::OpenLog());
    const std::string good = HoaListPath("good.HOA");
    CHOAReportEditor ed(nullptr, nullptr, {});
    FillHoaEditor(ed);
    ed.SetListChooser([&good](QWidget*, bool) { return good; });
    ASSERT_TRUE(ed.OnSaveList());
    QFile file(QString::fromStdString(good));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();

    // Cut short at several places, and a file that is not there.
    const std::string cut = HoaListPath("cut.HOA");
    for (qsizetype keep : {qsizetype(0), whole.size() / 3, whole.size() / 2}) {
        QFile out(QString::fromStdString(cut));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(whole.left(keep));
        out.close();
        CHOAReportEditor other(nullptr, nullptr, {});
        FillHoaEditor(other);
        other.SetQuantities({5, 10, 20});
        other.SetListChooser([&cut](QWidget*, bool) { return cut; });
        const size_t asked = sink->m_asked.size();
        EXPECT_FALSE(other.OnLoadList()) << keep;
        EXPECT_EQ(other.GetSampleCount(), 2u) << keep;
        EXPECT_EQ(other.GetQuantityCount(), 3u) << "the editor keeps its own list: " << keep;
        EXPECT_EQ(sink->m_asked.size(), asked + 1) << "a warning names the list: " << keep;
    }
    ed.SetListChooser([](QWidget*, bool) { return HoaListPath("missing.HOA"); });
    EXPECT_FALSE(ed.OnLoadList());
    EXPECT_EQ(ed.GetSampleCount(), 2u);
    ed.SetListChooser([](QWidget*, bool) { return std::string(); });
    EXPECT_FALSE(ed.OnLoadList()) << "cancelled";
    CLogger::Instance().Shutdown();
    SetMessageSink(nullptr);
    SetProgramFilePath(oldProgram);
    ASSERT_FALSE(sink->m_asked.empty());
    EXPECT_NE(sink->m_asked.back().text.ToUtf8().find("missing.HOA"), std::string::npos);
}
