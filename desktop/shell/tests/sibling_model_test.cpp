// Opening a file of another analyzer model as the analyst does: 6573's own application object and
// main window started as main() starts them, the file chosen in File > Open. A file of the older
// analyzers opens with the warning that the program may not read all of it; a file written under
// the sibling's older identifier opens renamed to its current one, which the file takes on the
// user's save; a file of an accepted sibling opens without a word.
#include <gtest/gtest.h>

#include <algorithm>

#include "desktop/records/file_manager.h"
#include "desktop/records/subset_file.h"
#include "desktop/sample/sample.h"
#include "desktop/shell/model_6573.h"
#include "desktop/ui/container.h"
#include "desktop/ui/ui_env.h"
#include "program_fixture.h"

namespace {

class SiblingModelTest : public ProgramTest {
protected:
    void SetUp() override { StartProgram(); }
    // A sample file whose family attribute names the model.
    QString WriteSampleOfFamily(const QString& name, const char16_t* family) {
        const QString path = home.File(name);
        CGasAdsSample sample(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                             kAccessExclusive);
        EXPECT_NE(sample.Create(CFileSpec()), 0);
        CSubsetFile* file = sample.GetRootFile();
        EXPECT_NE(file, nullptr);
        if (file) {
            file->SetAttribute(kAttrFamily, CStr(family));
            file->Commit();
        }
        return path;
    }
    // The family attribute of the file on disk.
    static QString FamilyOnDisk(const QString& path) {
        const SSubsetFileAttributes attrs(CFileSpec(CStr::FromQString(path)));
        return attrs.m_group.GetAttribute(kAttrFamily).ToQString();
    }
    // File > Open on the file: its window, or null.
    CContainer* OpenThroughFileOpen(const QString& path) {
        frame->selectFiles = [path](const QString&, const QString&, const QStringList&, bool) {
            return QStringList{path};
        };
        m_sink->m_asked.clear();
        frame->OnCommand(kCmdOpen);
        Pump();
        return frame->FindOpenContainer(CStr::FromQString(path));
    }
    std::vector<std::string> Warnings() const {
        std::vector<std::string> told;
        for (const auto& m : m_sink->m_asked) told.push_back(m.text.ToUtf8());
        return told;
    }
};

TEST_F(SiblingModelTest, OpeningAFileOfAnotherModelWarnsOrRenamesAsTheModelTableSays) {
    const std::string warning = UiFormat(1400, {QStringLiteral("6573")}).toStdString();
    struct SCase {
        const char* file;
        const char16_t* family;
        bool warned;
        const char* familyShown;  // the family the window's record holds after opening
        bool changed;
    };
    const SCase cases[] = {
        {"older-a.SMP", u"2375", true, "2375", false},
        {"older-b.SMP", u"2390", true, "2390", false},
        {"renamed.SMP", u"6573S", false, "6573-S", true},
        {"sibling.SMP", u"6571", false, "6571", false},
        {"own.SMP", u"6573", false, "6573", false},
    };
    for (const SCase& t : cases) {
        const QString path = WriteSampleOfFamily(QString::fromLatin1(t.file), t.family);
        CContainer* window = OpenThroughFileOpen(path);
        ASSERT_NE(window, nullptr) << t.file << ": the file stays open";
        const auto told = Warnings();
        EXPECT_EQ(std::count(told.begin(), told.end(), warning), t.warned ? 1 : 0)
            << t.file << ": " << ::testing::PrintToString(told);
        EXPECT_EQ(window->GetRecord()->GetFamily().toStdString(), t.familyShown) << t.file;
        EXPECT_EQ(window->IsModified(), t.changed) << t.file;
        // Opening only reads: the file keeps its family until the user saves.
        EXPECT_EQ(FamilyOnDisk(path), QString::fromUtf16(t.family)) << t.file;
        window->SetModified(false);
        window->Close(true);
        Pump();
    }
}

}  // namespace
