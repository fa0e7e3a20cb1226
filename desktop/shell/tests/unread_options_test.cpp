// A sample whose stored options of one report type carry a version this program does not read,
// opened with File > Open as the user opens it: the user is told which report's options could
// not be read, and the file is left as it was.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include "desktop/report/report_options.h"
#include "desktop/reporttypes/pore_size/bjh_report.h"
#include "desktop/reporttypes/pore_size/hk_report.h"
#include "desktop/sample/sample.h"
#include "desktop/ui/ui_env.h"
#include "program_fixture.h"
#include "shell_test_support.h"

namespace {

class UnreadOptionsTest : public ProgramTest {
protected:
    void SetUp() override { StartProgram(); }
};

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets the version byte of every stored block of the record id to `version` (a rewritten record
// may leave a freed copy behind: it is patched too, and never read). False when there is none.
bool PatchVersion(const QString& path, uint16_t id, uint8_t version) {
    QByteArray bytes = ReadAll(path);
    // A block starts with "SUBSET", the id in six characters of text, then the id and the length.
    QByteArray header("SUBSET", 6);
    QByteArray idText = QByteArray::number(id);
    idText.append(QByteArray(6 - idText.size(), '\0'));
    header.append(idText);
    header.append(static_cast<char>(id & 0xFF));
    header.append(static_cast<char>(id >> 8));
    constexpr qsizetype kBlockHeader = 18;
    int patched = 0;
    for (qsizetype at = bytes.indexOf(header); at >= 0; at = bytes.indexOf(header, at + 1)) {
        bytes[at + kBlockHeader] = static_cast<char>(version);
        ++patched;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return false;
    return patched > 0;
}

TEST_F(UnreadOptionsTest, OpeningASampleNamesTheReportWhoseOptionsHaveAVersionNotRead) {
    // Horvath-Kawazoe reads its versions 1 to 6, the BJH adsorption report 1 to 8; 0 is no
    // version at all.
    struct SCase {
        const char* what;
        uint16_t code, subset;
        uint8_t version;
        unsigned nameId;
    };
    const SCase cases[] = {
        {"Horvath-Kawazoe version 7", kCodeHorvathKawazoe, 317, 7, 5791},
        {"Horvath-Kawazoe version 0", kCodeHorvathKawazoe, 317, 0, 5791},
        {"BJH adsorption version 9", kCodeBjhAdsorption, 315, 9, 5221},
    };
    int n = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = WriteNewSample(
            QStringLiteral("unread%1.SMP").arg(++n),
            [&c](CGasAdsSample& sample) { return SelectReportType(sample, c.code) != nullptr; });
        ASSERT_FALSE(path.isEmpty());
        ASSERT_TRUE(PatchVersion(path, c.subset, c.version)) << "the report's options are stored";
        const QByteArray stored = ReadAll(path);
        m_sink->m_asked.clear();
        OpenWithFileOpen(path);
        ASSERT_EQ(m_sink->m_asked.size(), 1u) << "one message, and only one";
        EXPECT_EQ(m_sink->m_asked.front().text.ToQString(),
                  UiFormat(CReportOptionsBase::kTxtReportOptionsUnread,
                           {CStr::CStrFromResource(c.nameId).ToQString()}));
        // What could not be read stays in the file for a program that can read it.
        m_sink->Script({kAnsNo, kAnsNo});
        frame->CloseAllContainers();
        Pump();
        EXPECT_EQ(ReadAll(path), stored) << "the file is left as it was";
    }
}

// The program started as the user starts it, on a default sample whose stored options of two
// report types have versions this program does not read: the start goes on, each of those reports
// is named once, and the default sample is left as it was.
// (The program of the fixture gives the texts; the one started here has a home of its own.)
TEST_F(UnreadOptionsTest, AtStartTheDefaultSampleNamesEachReportWhoseOptionsAreNotRead) {
    CScratch own;
    const QProcessEnvironment env = ProgramProcessEnvironment();
    const auto run = [&](QString& errors) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QVX_APP_PATH),
                {"--home", own.Path(), "--runtime", own.Path(), "--quit"});
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished(5000);
            ADD_FAILURE() << "the program did not end within 60 s";
            return -1;
        }
        errors = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QString errors;
    ASSERT_EQ(run(errors), 0) << "the first start writes the default sample: "
                              << errors.toStdString();
    const QString sample = own.File("6573.SMP");
    ASSERT_TRUE(QFile::exists(sample));
    ASSERT_TRUE(PatchVersion(sample, 317, 7)) << "Horvath-Kawazoe's options are stored";
    ASSERT_TRUE(PatchVersion(sample, 315, 9)) << "the BJH adsorption options are stored";
    const QByteArray stored = ReadAll(sample);

    EXPECT_EQ(run(errors), 0) << "the start goes on: " << errors.toStdString();
    for (unsigned nameId : {5791u, 5221u}) {
        const QString warning = UiFormat(CReportOptionsBase::kTxtReportOptionsUnread,
                                         {CStr::CStrFromResource(nameId).ToQString()});
        EXPECT_EQ(errors.count(warning), 1) << warning.toStdString() << "\n"
                                            << errors.toStdString();
    }
    EXPECT_EQ(
        errors.count(
            UiFormat(CReportOptionsBase::kTxtReportOptionsUnread, {QStringLiteral("")}).left(20)),
        2)
        << "no other report named: " << errors.toStdString();
    EXPECT_EQ(ReadAll(sample), stored) << "the default sample is left as it was";
}

}  // namespace
