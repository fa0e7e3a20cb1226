#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "desktop/shell/batch_commands.h"
#include "shell_test_support.h"

namespace {

TEST(CreateDirectory, JoinsTheNameAsAPathComponent) {
    struct SCase {
        const char* parent;
        const char* name;
        const char* joined;
    } cases[] = {{"/data/", "New", "/data/New/"},
                 {"/data", "New", "/data/New/"},
                 {"/data//sub/", "New", "/data/sub/New/"},
                 {"/", "New", "/New/"}};
    for (const auto& c : cases) {
        EXPECT_EQ(JoinDirectory(c.parent, c.name), c.joined) << c.parent;
    }
    CSinkScope sinks;
    CScratch dir;
    QString made;
    EXPECT_TRUE(CreateDirectoryCommand(dir.Path(), "New", &made));
    EXPECT_TRUE(QFileInfo(dir.File("New")).isDir());
    EXPECT_FALSE(QFileInfo::exists(dir.Path() + "New")) << "never glued to the parent's name";
    ASSERT_EQ(sinks.Sink().m_asked.size(), 1u);
    EXPECT_TRUE(sinks.Sink().m_asked[0].text.ToQString().contains(made));
    QFile blocker(dir.File("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    EXPECT_FALSE(CreateDirectoryCommand(dir.File("file"), "x")) << "a file is no parent";
    EXPECT_EQ(sinks.Sink().m_asked.size(), 2u);
}

TEST(ConvertFiles, PairingAsksForExistingTargetsAndCancelKeepsEarlierPairs) {
    CScratch dir;
    QFile existing(dir.File("B.SMP"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    const QStringList sources = {"/old/A.MGD", "/old/B.MGD", "/old/C.MGD"};
    auto pairs = PairConversions(sources, dir.Path(), nullptr, [](const QString&) { return 2; });
    ASSERT_EQ(pairs.size(), 2u) << "No skips B";
    EXPECT_EQ(pairs[0].target, dir.File("A.SMP"));
    pairs = PairConversions(sources, dir.Path(), nullptr, [](const QString&) { return 3; });
    ASSERT_EQ(pairs.size(), 1u) << "Cancel ends the pairing after A";
    pairs = PairConversions(
        sources, dir.Path(), [&](const QString& t) { return t == dir.File("A.SMP"); },
        [](const QString&) { return 1; });
    ASSERT_EQ(pairs.size(), 2u) << "a busy target is skipped, Yes keeps B";
}

TEST(ConvertFiles, EveryFailedFileIsReported) {
    CSinkScope sinks;  // the texts
    const std::vector<SConvertPair> pairs = {
        {"/old/A.MGD", "/s/A.SMP"}, {"/old/B.MGD", "/s/B.SMP"}, {"/old/C.MGD", "/s/C.SMP"}};
    const QString text =
        ConvertFiles(pairs, 0, [](const QString& source, const QString&, int, QString& error) {
            if (source.contains("B")) {
                error = "damaged header";
                return false;
            }
            if (source.contains("C")) {
                error = "no description";
            }
            return true;
        });
    const QStringList lines = text.split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << text.toStdString();
    EXPECT_TRUE(lines[0].contains("/old/A.MGD") && lines[0].contains("/s/A.SMP"));
    EXPECT_TRUE(lines[1].contains("/old/B.MGD") && lines[1].contains("not converted") &&
                lines[1].contains("damaged header"))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains("no description"));
    // Without a converter every file is named as not converted.
    EXPECT_EQ(ConvertFiles(pairs, 0, nullptr).count("not converted"), 3);
}

}  // namespace
