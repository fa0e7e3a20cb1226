// The export destination the user picks is the one offered after the program has been ended and
// started again.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>

#include "desktop/core/profile.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/reportdialogs/report_dest_dialog.h"
#include "program_fixture.h"

namespace {

class ExportDestinationTest : public ProgramTest {
protected:
    // File > Exit, as the user ends the program; its close sequence saves the settings.
    void Exit() {
        Menu(kCmdAppExit);
        for (int i = 0; i < 500 && frame->isVisible(); ++i) Pump();
        ASSERT_FALSE(frame->isVisible());
        ProgramTest::TearDown();
    }
    // File > Export on the sample: `act` gets the export options dialog while it is open.
    void Export(const QString& sample, const std::function<void(QWidget*)>& act) {
        frame->selectFiles = [sample](const QString&, const QString&, const QStringList&, bool) {
            return QStringList{sample};
        };
        bool seen = false;
        OnNextModal(
            [&](QWidget* dialog) {
                seen = true;
                act(dialog);
            },
            [&] { Menu(kCmdExport); });
        ASSERT_TRUE(seen) << "File > Export shows its options";
    }
    // The destination button that is checked in the dialog: 0 screen, 1 printer, 2 file.
    static int Offered(QWidget* dialog) {
        for (int i = 0; i < 3; ++i) {
            auto* button = Control<QAbstractButton>(dialog, kCtlDestScreen + i);
            if (button && button->isChecked()) return i;
        }
        return -1;
    }
};

TEST_F(ExportDestinationTest, ThePrinterChosenIsOfferedAfterARestart) {
    StartProgram();
    const QString sample =
        WriteNewSample(QStringLiteral("a.SMP"), [](CGasAdsSample&) { return true; });
    ASSERT_FALSE(sample.isEmpty());
    ASSERT_NO_FATAL_FAILURE(Export(sample, [](QWidget* dialog) {
        EXPECT_EQ(Offered(dialog), 2) << "a file at first";
        auto* printer = Control<QAbstractButton>(dialog, kCtlDestScreen + 1);
        ASSERT_NE(printer, nullptr);
        QTest::mouseClick(printer, Qt::LeftButton);
        auto* ok = Control<QAbstractButton>(dialog, IDOK);
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
    }));
    ASSERT_NO_FATAL_FAILURE(Exit());
    int32_t stored = -1;
    CProfileFile(UserSettings()).ReadIntIn(CProfileFile::kPrivate, CStr(u"ExportDest"), stored, -1);
    EXPECT_EQ(stored, 1) << "the settings file keeps the printer";

    StartProgram();
    ASSERT_NO_FATAL_FAILURE(Export(sample, [](QWidget* dialog) {
        EXPECT_EQ(Offered(dialog), 1) << "the printer is offered again";
        if (auto* cancel = Control<QAbstractButton>(dialog, IDCANCEL)) {
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
    }));
}

// The first export of a fresh home offers the sample files' folder, not an empty Folder field.
TEST_F(ExportDestinationTest, TheFolderStartsAtTheSampleFilesFolder) {
    StartProgram();
    CFileSubsystem* files = GetFileSubsystem();
    ASSERT_TRUE(files && files->HasDirectoryInfo(1));
    const QString samples = files->GetDirectoryInfo(1).GetBrowseLocation().ToQString();
    ASSERT_FALSE(samples.isEmpty());
    const QString sample =
        WriteNewSample(QStringLiteral("a.SMP"), [](CGasAdsSample&) { return true; });
    ASSERT_FALSE(sample.isEmpty());
    ASSERT_NO_FATAL_FAILURE(Export(sample, [&](QWidget* dialog) {
        auto* folder = Control<QLineEdit>(dialog, kCtlDestFolder);
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(QDir::cleanPath(folder->text()), QDir::cleanPath(samples));
        if (auto* cancel = Control<QAbstractButton>(dialog, IDCANCEL)) {
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
    }));
}

}  // namespace
