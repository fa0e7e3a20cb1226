// Opening and closing a sample as the analyst does, in the program started as main() starts it:
// File > Open of a sample the program wrote, then File > Close. A sample nobody changed closes
// without a question; one whose mass was typed in asks to save it. And a program that ends
// with a sample's window still open ends cleanly.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <string>
#include <vector>

#include "desktop/core/log.h"
#include "desktop/records/file_manager.h"
#include "desktop/sample/sample.h"
#include "desktop/ui/container.h"
#include "desktop/ui/editor.h"
#include "program_fixture.h"

namespace {

class SampleCloseTest : public ProgramTest {
protected:
    // A sample written by the program from its defaults: its first description is the "$" that
    // opening fills in with a sample ID.
    QString WriteSample(const QString& name) {
        const QString path = home.File(name);
        CGasAdsSample sample(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                             kAccessExclusive);
        EXPECT_TRUE(sample.IsComplete());
        EXPECT_NE(sample.Create(CFileSpec()), 0);
        return path;
    }
    std::vector<std::string> Asked() const {
        std::vector<std::string> asked;
        for (const auto& m : m_sink->m_asked) asked.push_back(m.text.ToUtf8());
        return asked;
    }
};

TEST_F(SampleCloseTest, AnUnchangedSampleClosesWithoutAQuestion) {
    StartProgram();
    const QString path = WriteSample(QStringLiteral("quiet.SMP"));
    CContainer* sample = OpenWithFileOpen(path);
    ASSERT_NE(sample, nullptr) << ::testing::PrintToString(Asked());
    auto* id = sample->Wnd()->findChild<QLineEdit*>(QStringLiteral("ctl1012"));
    ASSERT_NE(id, nullptr);
    EXPECT_FALSE(id->text().isEmpty());
    EXPECT_FALSE(id->text().contains('$')) << "the window shows the sample ID filled in";
    EXPECT_FALSE(sample->IsModified()) << "the user changed nothing";
    m_sink->m_asked.clear();
    // Were a question asked, the script would answer Cancel and the window would stay.
    m_sink->Script({kAnsCancel});
    Menu(kCmdClose);
    Pump();
    EXPECT_TRUE(Asked().empty()) << ::testing::PrintToString(Asked());
    EXPECT_TRUE(frame->OpenContainers().empty()) << "the window closed";
}

// The analyst clicks into a field, reads it, and opens the File menu to close the window: the
// field that holds the focus gives up its text before the command runs, but a text nobody
// changed marks nothing, so the window closes without a question. (A display moves the focus
// into the window after File > Save As, so this followed every Save As there.)
TEST_F(SampleCloseTest, AFocusedUnchangedFieldAsksNothingWhenTheFileMenuOpens) {
    StartProgram();
    const QString path = WriteSample(QStringLiteral("focused.SMP"));
    CContainer* sample = OpenWithFileOpen(path);
    ASSERT_NE(sample, nullptr) << ::testing::PrintToString(Asked());
    auto* id = sample->Wnd()->findChild<QLineEdit*>(QStringLiteral("ctl1012"));
    ASSERT_NE(id, nullptr);
    frame->activateWindow();
    (void)QTest::qWaitForWindowActive(frame, 200);
    id->setFocus(Qt::MouseFocusReason);
    Pump();
    ASSERT_EQ(QApplication::focusWidget(), id) << "the field holds the focus";
    ASSERT_NE(sample->GetActiveView()->m_current, nullptr) << "the field is the current one";
    emit frame->FileMenu()->aboutToShow();
    Pump();
    EXPECT_FALSE(sample->IsModified()) << "opening a menu changed nothing";
    m_sink->m_asked.clear();
    m_sink->Script({kAnsCancel});
    Menu(kCmdClose);
    Pump();
    EXPECT_TRUE(Asked().empty()) << ::testing::PrintToString(Asked());
    EXPECT_TRUE(frame->OpenContainers().empty()) << "the window closed";
}

// The program ends with a changed sample's window still open, as after an exception ended the
// run loop: the window and its sample go before the files they use, asking nothing and writing
// nothing (under AddressSanitizer a sample deleted after its file manager aborts the run).
TEST_F(SampleCloseTest, EndingWithASampleWindowOpenDropsItCleanly) {
    StartProgram();
    const QString path = WriteSample(QStringLiteral("left-open.SMP"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    file.close();
    CContainer* sample = OpenWithFileOpen(path);
    ASSERT_NE(sample, nullptr);
    auto* mass = sample->Wnd()->findChild<QLineEdit*>(QStringLiteral("ctl241"));
    ASSERT_NE(mass, nullptr);
    mass->setFocus();
    mass->selectAll();
    QTest::keyClicks(mass, QStringLiteral("0.4321"));
    QTest::keyClick(mass, Qt::Key_Tab);
    Pump();
    ASSERT_TRUE(sample->IsModified());
    QPointer<QWidget> window = sample->Wnd()->Outer();
    m_sink->m_asked.clear();
    App().ExitInstance();
    EXPECT_TRUE(Asked().empty()) << ::testing::PrintToString(Asked());
    EXPECT_TRUE(window.isNull()) << "the sample's window is gone with the program";
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), written) << "the unsaved mass is not written";
    Pump();
}

TEST_F(SampleCloseTest, ASampleWithANewMassAsksToSaveIt) {
    StartProgram();
    const QString path = WriteSample(QStringLiteral("weighed.SMP"));
    CContainer* sample = OpenWithFileOpen(path);
    ASSERT_NE(sample, nullptr);
    auto* mass = sample->Wnd()->findChild<QLineEdit*>(QStringLiteral("ctl241"));
    ASSERT_NE(mass, nullptr) << "the sample's window shows its mass";
    mass->setFocus();
    mass->selectAll();
    QTest::keyClicks(mass, QStringLiteral("0.4321"));
    QTest::keyClick(mass, Qt::Key_Tab);
    Pump();
    EXPECT_TRUE(sample->IsModified());
    m_sink->m_asked.clear();
    // The user keeps the window (Cancel), then lets the change go (No).
    m_sink->Script({kAnsCancel});
    Menu(kCmdClose);
    Pump();
    ASSERT_EQ(Asked().size(), 1u) << ::testing::PrintToString(Asked());
    EXPECT_NE(Asked().front().find("Save the changes"), std::string::npos) << Asked().front();
    ASSERT_EQ(frame->OpenContainers().size(), 1u) << "Cancel keeps the window";
    m_sink->Script({kAnsNo});
    Menu(kCmdClose);
    Pump();
    EXPECT_EQ(Asked().size(), 2u);
    EXPECT_TRUE(frame->OpenContainers().empty());
}

}  // namespace
