#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>

#include "desktop/shell/file_selector.h"
#include "shell_test_support.h"

namespace {

TEST(FileSelector, ChoosesFromTheFolderAndAddsTheExtensionOnSave) {
    TestApp();
    CScratch dir;
    QFile f(dir.File("a.SMP"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    SFileSelectorSettings open;
    open.title = "Open File";
    open.filters = {"Samples (*.SMP)", "All files (*)"};
    CFileSelector selector(open, dir.Path(), "a.SMP");
    selector.onShow = [](QFileDialog& d) {
        EXPECT_TRUE(d.testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(d.nameFilters().size(), 2);
        static_cast<QDialog&>(d).accept();
    };
    EXPECT_EQ(selector.Select(nullptr), QStringList{dir.File("a.SMP")});

    SFileSelectorSettings save;
    save.save = true;
    save.filters = {"Methods (*.MTH)"};
    CFileSelector saver(save, dir.Path(), "new");
    saver.onShow = [](QFileDialog& d) { static_cast<QDialog&>(d).accept(); };
    EXPECT_EQ(saver.Select(nullptr), QStringList{dir.File("new.MTH")});

    CFileSelector cancelled(open, dir.Path());
    cancelled.onShow = [](QFileDialog& d) { d.reject(); };
    EXPECT_TRUE(cancelled.Select(nullptr).isEmpty());
}

TEST(FileSelector, ExtensionRule) {
    EXPECT_EQ(CFileSelector::WithExtension("/d/x", "Samples (*.SMP *.MTH)"), "/d/x.SMP");
    EXPECT_EQ(CFileSelector::WithExtension("/d/x.abc", "Samples (*.SMP)"), "/d/x.abc");
    EXPECT_EQ(CFileSelector::WithExtension("/d/x", "All files (*)"), "/d/x");
}

}  // namespace
