// The export command as the user runs it: the options dialog, a file destination of a chosen
// format, one file a sample named after it, and the format offered again the next time.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <algorithm>
#include <memory>

#include "desktop/core/profile.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/report_dest.h"
#include "desktop/reportdialogs/report_dest_dialog.h"
#include "desktop/sample/sample.h"
#include "desktop/shell/model_6573.h"
#include "desktop/shell/report_services.h"
#include "desktop/ui/ui_env.h"
#include "desktop/viewer/tests/xls_readback.h"
#include "shell_test_support.h"

namespace {

template <class T>
T* Control(CMMFormDialog& d, int id) {
    return d.GetWnd()->findChild<T*>(QString("ctl%1").arg(id));
}

// The export command of the program's report services over one saved sample, "alumina.SMP",
// in a scratch folder; what the command warns of is kept.
class ExportCommand : public ::testing::Test {
protected:
    void SetUp() override {
        SetProgramFileManager(&manager);
        RegisterModelServices(dir.FileSpec("user"));
        {
            CGasAdsSample sample(&manager, CFileSpec(dir.FileSpec("alumina.SMP")), kAccessExclusive,
                                 nullptr, kSubsetSample);
            ASSERT_NE(sample.Create(CFileSpec()), 0);
        }
        ini = std::make_unique<CProfileFile>(dir.FileSpec("6573.INI"));
        services = std::make_unique<CShellReportServices>(manager);
        services->settings = ini.get();
        services->warn = [this](const QString& text) { warnings << text; };
        exporter = services->MakeExporter(5570);
        ASSERT_TRUE(exporter);
    }
    void TearDown() override { SetProgramFileManager(nullptr); }
    // The options dialog as the user fills it: a file destination in the scratch folder, of the
    // format (the format list's entries follow the formats' numbers), then OK.
    void ChooseFileOfFormat(uint16_t format) {
        services->exportDialogScript = [this, format](CMMFormDialog& d) {
            auto* file = Control<QAbstractButton>(d, kCtlDestScreen + 2);
            auto* folder = Control<QLineEdit>(d, kCtlDestFolder);
            auto* choice = Control<QComboBox>(d, kCtlDestFormat);
            ASSERT_TRUE(file && folder && choice);
            file->click();
            folder->setText(dir.Path());
            choice->setCurrentIndex(format);
            emit choice->activated(format);
            d.OnOK();
        };
    }

    QApplication& app = TestApp();
    CScratch dir;
    CSinkScope sinks;
    CFileManager manager{CStr(u"6573")};
    std::unique_ptr<CProfileFile> ini;
    std::unique_ptr<CShellReportServices> services;
    QStringList warnings;
    FileExporter exporter;
};

}  // namespace

TEST_F(ExportCommand, WritesTextAndSpreadsheetFilesAndKeepsTheChosenFormat) {
    const QStringList files{dir.File("alumina.SMP")};

    struct SCase {
        const char* what;
        uint16_t format;
        const char* file;
        QByteArray starts;  // the file's first bytes
    } cases[] = {
        {"text", CReportDest::kText, "alumina.TXT", QByteArray("\xFF\xFE", 2)},
        // A compound file, as the binary spreadsheets of Excel 97 to 2003 are.
        {"spreadsheet", CReportDest::kSpreadsheet, "alumina.XLS",
         QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        warnings.clear();
        ChooseFileOfFormat(c.format);
        EXPECT_TRUE(exporter(files, SReportDestination{}));
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
        QFile out(dir.File(c.file));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << "no " << c.file;
        EXPECT_EQ(out.read(c.starts.size()).toHex().toStdString(), c.starts.toHex().toStdString());
        EXPECT_GT(out.size(), 64);
    }
    // The spreadsheet opens in another reader with the report's labels and values side by side:
    // a value with a unit is a number, its unit in the cell after it.
    const SXlsReadBack back = ReadXlsBack(dir.File("alumina.XLS"));
    EXPECT_TRUE(back.error.isEmpty()) << back.error.toStdString();
    EXPECT_TRUE(back.warnings.isEmpty()) << back.warnings.toStdString();
    const auto valueBeside = [&](const QString& label, int column = 1) {
        for (const auto& [at, value] : back.cells)
            if (at.second == 0 && back.HasText(at.first, 0, label))
                return back.Text(at.first, column);
        return QStringLiteral("(no row %1)").arg(label);
    };
    EXPECT_EQ(valueBeside("Instrument family:"), "6573");
    EXPECT_EQ(valueBeside("Bath temperature").toDouble(), 77.3);
    EXPECT_EQ(valueBeside("Bath temperature", 2), "K");
    EXPECT_EQ(valueBeside("Po"), "760");
    EXPECT_EQ(valueBeside("Po", 2), "mmHg");
    EXPECT_EQ(valueBeside("Seal:"), "Seal frit") << "a text stays a text";
    EXPECT_TRUE(std::any_of(back.cells.begin(), back.cells.end(), [&](const auto& cell) {
        return back.Text(cell.first.first, cell.first.second).contains(QString::fromUtf8("p°"));
    })) << "the degree sign of p° comes through";

    // The next export offers the format chosen last, and writes it without another choice.
    QFile::remove(dir.File("alumina.XLS"));
    int offered = -1;
    services->exportDialogScript = [&](CMMFormDialog& d) {
        auto* format = Control<QComboBox>(d, kCtlDestFormat);
        ASSERT_NE(format, nullptr);
        offered = format->currentIndex();
        d.OnOK();
    };
    EXPECT_TRUE(exporter(files, SReportDestination{}));
    EXPECT_EQ(offered, CReportDest::kSpreadsheet);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(dir.File("alumina.XLS")));
}

// An export whose file cannot be written is said to the user once, in every format. The file's
// name is taken by a folder: that stops the superuser too, as a read-only folder would not.
TEST_F(ExportCommand, AFileThatCannotBeWrittenIsSaidOnceInEveryFormat) {
    struct SCase {
        uint16_t format;
        const char* file;
    } cases[] = {{CReportDest::kReportFile, "alumina.REP"},
                 {CReportDest::kSpreadsheet, "alumina.XLS"},
                 {CReportDest::kXml, "alumina.XML"},
                 {CReportDest::kPdf, "alumina.PDF"},
                 {CReportDest::kText, "alumina.TXT"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(QDir(dir.Path()).mkdir(c.file));
        warnings.clear();
        sinks.Sink().m_asked.clear();
        ChooseFileOfFormat(c.format);
        EXPECT_TRUE(exporter({dir.File("alumina.SMP")}, SReportDestination{}));
        QStringList told = warnings;
        for (const auto& asked : sinks.Sink().m_asked) told << asked.text.ToQString();
        ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
        EXPECT_TRUE(told[0].contains(dir.File(c.file))) << told[0].toStdString();
        EXPECT_TRUE(QFileInfo(dir.File(c.file)).isDir()) << "the folder is left as it was";
    }
}
