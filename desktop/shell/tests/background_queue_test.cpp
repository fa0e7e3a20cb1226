// A long computation on the program's background queue: the program started as main() starts it
// owns the three queues, works the job off one step per idle pass and keeps serving the user's
// window between the steps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <memory>

#include "desktop/core/app_paths.h"
#include "desktop/core/interupt_func.h"
#include "desktop/core/log.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/shell/base_app.h"
#include "desktop/shell/main_frame.h"
#include "shell_test_support.h"

namespace {

// A job of many steps that counts the steps it has done.
struct CLongJob : CInteruptFunc {
    CLongJob(int steps, int& done) : m_left(steps), m_done(done) {}
    CInteruptFunc* Step() override {
        ++m_done;
        if (--m_left > 0) return this;
        delete this;
        return nullptr;
    }
    int m_left;
    int& m_done;
};

TEST(BackgroundQueue, ALongJobRunsWhileTheWindowKeepsServingTheUser) {
    TestApp();
    CScratch home;
    const CStr program = GetProgramFilePath();
    auto sink = std::make_shared<CScriptedMessageSink>();
    auto app = std::make_unique<C6573App>(
        ParseAppOptions({QStringLiteral("6573"), QStringLiteral("--home"), home.Path(),
                         QStringLiteral("--runtime"), home.Path()}));
    ASSERT_TRUE(app->InitInstance()) << app->Trace().join('\n').toStdString();
    const auto oldSink = GetMessageSink();
    SetMessageSink(sink);
    CMainFrameBase* frame = app->MainFrame();
    ASSERT_NE(frame, nullptr);
    frame->show();

    CFileSubsystem* files = app->FileSubsystem();
    ASSERT_NE(files, nullptr);
    for (uint32_t id : {2u, 4u, 8u}) EXPECT_NE(files->GetQueue(id), nullptr) << id;
    EXPECT_EQ(files->GetQueue(1), nullptr);
    CIntrFuncQueue* background = files->GetQueue(CFileSubsystem::kQueueBackground);
    ASSERT_NE(background, nullptr);

    constexpr int kSteps = 400;
    int done = 0;
    background->Add(new CLongJob(kSteps, done));
    // The user resizes the window while the job runs: the resize is served between two steps.
    int doneWhenServed = -1;
    QTimer::singleShot(0, frame, [&] {
        frame->resize(900, 700);
        doneWhenServed = done;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return background->IsEmpty(); }, 20000));
    EXPECT_EQ(done, kSteps);
    ASSERT_GE(doneWhenServed, 0) << "the window was served";
    EXPECT_LT(doneWhenServed, kSteps) << "before the job had finished";
    EXPECT_EQ(frame->size(), QSize(900, 700));

    SetMessageSink(oldSink);
    app->ExitInstance();
    app.reset();
    Pump();
    SetProgramFilePath(program);
}

}  // namespace
