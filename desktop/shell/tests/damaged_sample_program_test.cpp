// A damaged sample file as the analyst meets it in 6573 (File > Open): the window opens, the
// analyst is told which parts of the sample were not read and show their defaults, the window's
// title says so while it is open, and Save does not write those defaults over the file.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <utility>
#include <vector>

#include "desktop/core/log.h"
#include "desktop/sample/sample.h"
#include "desktop/ui/container.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/wnd.h"
#include "program_fixture.h"

namespace {

class DamagedSampleProgram : public ProgramTest {
protected:
    static QByteArray Bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static bool Write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }
    // What the program said, in order.
    QStringList Told() const {
        QStringList texts;
        for (const auto& a : m_sink->m_asked) texts << a.text.ToQString();
        return texts;
    }
};

TEST_F(DamagedSampleProgram, TheAnalystIsToldWhatWasNotReadAndTheFileIsNotSavedOver) {
    StartProgram(1400, 1000);
    const QString path = WriteNewSample(QStringLiteral("damaged.SMP"), [](CGasAdsSample& sample) {
        return MakeBetReportSample(sample, false);
    });
    ASSERT_FALSE(path.isEmpty());
    // Every 997th byte flipped from byte 2000 on.
    QByteArray bytes = Bytes(path);
    ASSERT_GT(bytes.size(), 4000);
    for (qsizetype i = 2000; i < bytes.size(); i += 997) bytes[i] = static_cast<char>(~bytes[i]);
    ASSERT_TRUE(Write(path, bytes));

    // Which parts the file no longer gives, as a sample read on its own finds them.
    std::vector<uint16_t> unread;
    {
        CGasAdsSample alone(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                            kAccessSharedRead);
        unread = alone.UnreadPartIds();
    }
    ASSERT_FALSE(unread.empty()) << "the damage reaches a part of the sample";
    m_sink->m_asked.clear();

    CContainer* sample = OpenWithFileOpen(path);
    ASSERT_NE(sample, nullptr) << "the window opens on what could be read";
    const QString name = QStringLiteral("damaged.SMP");
    QString notice;
    for (const QString& t : Told())
        if (t.contains(name) && t.contains(QStringLiteral("\n- "))) notice = t;
    ASSERT_FALSE(notice.isEmpty()) << Told().join(QStringLiteral(" | ")).toStdString();
    // Each part not read is named, and no other.
    const std::vector<std::pair<uint16_t, int>> names = {
        {kSubsetSampleInformation, 39462}, {kSubsetSampleTube, 39463},
        {kSubsetDegasConditions, 39464},   {kSubsetAnalysisConditions, 39465},
        {kSubsetReportOptions, 39466},     {kSubsetCollectedData, 39467},
        {kSubsetSampleLog, 39468}};
    for (const auto& [id, text] : names) {
        const bool listed = notice.contains(QStringLiteral("- ") + UiText(text));
        const bool expected = std::find(unread.begin(), unread.end(), id) != unread.end();
        EXPECT_EQ(listed, expected) << id << ": " << notice.toStdString();
    }
    const QString title = sample->Wnd()->windowTitle();
    EXPECT_TRUE(title.endsWith(UiText(39460))) << title.toStdString();

    // Save refuses with the same word; the file keeps its bytes.
    m_sink->m_asked.clear();
    sample->SetModified(true);
    auto* save = Control<QAbstractButton>(sample->Wnd(), kSaveButtonId);
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(save, Qt::LeftButton);
    Pump();
    EXPECT_TRUE(Told().contains(notice)) << Told().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(sample->IsModified()) << "nothing was saved";
    EXPECT_EQ(Bytes(path), bytes) << "the damaged file is as it was";

    // File > Save with nothing changed, and File > Save As over its own name: each is refused
    // with the same word, not in silence nor as a file in use.
    sample->SetModified(false);
    struct SCase {
        const char* what;
        QString entry;
    };
    for (const SCase& c : {SCase{"File > Save", QStringLiteral("Save")},
                           SCase{"Save As, same name", QStringLiteral("Save As...")}}) {
        SCOPED_TRACE(c.what);
        m_sink->m_asked.clear();
        frame->selectFiles = [path](const QString&, const QString&, const QStringList&, bool) {
            return QStringList{path};
        };
        sample->Wnd()->BringToTop();
        Pump();
        // As the analyst: the File menu opened, its entry chosen.
        QAction* entry = MenuItem(QStringLiteral("File"), c.entry);
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry->isEnabled());
        entry->trigger();
        Pump();
        EXPECT_EQ(Told(), QStringList{notice}) << Told().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(Bytes(path), bytes) << "the damaged file is as it was";
        ASSERT_EQ(frame->OpenContainers().size(), 1u) << "its window stays";
    }

    // A sample read whole carries no mark and says nothing.
    const QString whole = WriteNewSample(QStringLiteral("whole.SMP"), [](CGasAdsSample& s) {
        return MakeBetReportSample(s, false);
    });
    m_sink->m_asked.clear();
    CContainer* good = OpenWithFileOpen(whole);
    ASSERT_NE(good, nullptr);
    EXPECT_FALSE(good->Wnd()->windowTitle().contains(UiText(39460)));
    for (const QString& t : Told()) EXPECT_FALSE(t.contains(QStringLiteral("whole.SMP")));
    m_sink->Script({kAnsNo, kAnsNo});
}

}  // namespace
