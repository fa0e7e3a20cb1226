// An analyzer's start as the user sees it in the program: a progress window over the main window
// with the controller's versions and the step the start is at, which goes once the analyzer is
// up; its Cancel gives the start up.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "desktop/instrument/inst_config.h"
#include "desktop/shell/analyzer_systems.h"
#include "linklib/tm1shot.h"
#include "linklib/tmtimer.h"
#include "platform/desktop/wnd.h"
#include "program_fixture.h"

namespace {

// Records, with each message, the window it was shown over.
class CProgressParentSink : public CScriptedMessageSink {
public:
    int32_t ShowMessage(const CStr& text, int32_t kind, void* parent, bool noteLayout) override {
        const auto* window = static_cast<QWidget*>(parent);
        parents.push_back(window ? window->objectName() : QString());
        return CScriptedMessageSink::ShowMessage(text, kind, parent, noteLayout);
    }
    QStringList parents;
};

QWidget* ProgressWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("InstInitDialog") && w->isVisible()) return w;
    }
    return nullptr;
}

class StartupProgressTest : public ProgramTest {
protected:
    // A demonstration analyzer configured as unit 1, and the controller program the analyzer
    // is checked against.
    void SetUp() override {
        demo = std::make_unique<CDemoAnalyzerHome>(home, UserSettings().ToQString());
    }
    void TearDown() override {
        ProgramTest::TearDown();
        demo.reset();
    }
    void Start() {
        StartProgram();
        SetMessageSink(sink);
    }
    bool RunUntil(const std::function<bool()>& done, const std::function<void()>& each = {}) {
        return RunOnClock(clock, done, 400, each);
    }
    static QString Field(QWidget* window, unsigned id) {
        auto* label = Control<QWidget>(window, id);
        return label ? GetWindowText(label) : QStringLiteral("<no control %1>").arg(id);
    }
    int Asked(const QString& part) const {
        int n = 0;
        for (const auto& a : sink->m_asked) n += a.text.ToQString().contains(part) ? 1 : 0;
        return n;
    }

    CTimeManualClock clock{1000};
    CTimeScopedClock scoped{clock};
    std::shared_ptr<CProgressParentSink> sink = std::make_shared<CProgressParentSink>();
    std::unique_ptr<CDemoAnalyzerHome> demo;
};

TEST_F(StartupProgressTest, TheProgressWindowShowsTheStartAndGoesWhenTheAnalyzerIsUp) {
    Start();
    QStringList titles;
    QStringList statuses;
    QString boot, app;
    QSize size;
    ASSERT_TRUE(RunUntil([] { return CAnalyzerStartup::System(0) != nullptr; },
                         [&] {
                             QWidget* w = ProgressWindow();
                             if (!w) return;
                             if (!titles.contains(w->windowTitle())) titles << w->windowTitle();
                             const QString status = Field(w, 1044);
                             if (!statuses.contains(status)) statuses << status;
                             if (!Field(w, 1016).isEmpty()) boot = Field(w, 1016);
                             if (!Field(w, 1032).isEmpty()) app = Field(w, 1032);
                             size = w->size();
                         }))
        << "the analyzer comes up";
    EXPECT_EQ(titles, QStringList{QStringLiteral("Starting Unit 1")});
    EXPECT_GT(size.width(), 150);
    EXPECT_GT(size.height(), 60);
    // The controller's versions as it reported them.
    EXPECT_EQ(boot, QStringLiteral("Demo Boot Block"));
    EXPECT_EQ(app, QStringLiteral("Demo Application"));
    // The start begins with its first step, and every step shown is worded (the demonstration
    // controller takes the program carried and restarts into it between two looks).
    ASSERT_FALSE(statuses.isEmpty());
    EXPECT_EQ(statuses.front(), QStringLiteral("Starting the analyzer..."));
    EXPECT_GE(statuses.size(), 2) << statuses.join(" | ").toStdString();
    for (const QString& status : statuses) {
        EXPECT_FALSE(status.isEmpty());
        EXPECT_FALSE(status.contains(QStringLiteral("[text"))) << status.toStdString();
        EXPECT_FALSE(status.contains(QStringLiteral("%s"))) << status.toStdString();
    }
    Pump();
    EXPECT_EQ(ProgressWindow(), nullptr) << "the window goes with the start";
    EXPECT_EQ(Asked(QStringLiteral("could not be started")), 0);
}

TEST_F(StartupProgressTest, CancelInTheProgressWindowGivesTheStartUp) {
    Start();
    ASSERT_TRUE(RunUntil([] { return ProgressWindow() != nullptr; }));
    QWidget* window = ProgressWindow();
    auto* cancel = Control<QPushButton>(window, 2);
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    Pump();
    EXPECT_EQ(ProgressWindow(), nullptr) << "Cancel closes the window at once";
    ASSERT_TRUE(RunUntil([this] { return Asked(QStringLiteral("could not be started")) > 0; }))
        << "the start is given up";
    // Given up, it stays given up: the analyzer never comes up.
    RunUntil([] { return CAnalyzerStartup::System(0) != nullptr; });
    EXPECT_EQ(CAnalyzerStartup::System(0), nullptr);
}

}  // namespace

namespace {

// When the analyzer runs another controller program than the one the program carries, the start
// asks whether to load it: worded, naming the analyzer, over the progress window. (The
// demonstration controller always takes the program carried, so the start is asked here as the
// exchange asks it.)
TEST_F(StartupProgressTest, TheLoadQuestionNamesTheAnalyzerAndComesOverTheProgressWindow) {
    Start();
    ASSERT_TRUE(RunUntil([] { return ProgressWindow() != nullptr; }));
    CAnalyzerStartup* analyzers = App().Analyzers();
    ASSERT_NE(analyzers, nullptr);
    CInstInit6573* start = analyzers->Starter() ? analyzers->Starter()->Current() : nullptr;
    ASSERT_NE(start, nullptr) << "the start is under way";
    sink->Script({kAnsNo});
    EXPECT_FALSE(start->AskYesNo(start->GetUpdateQuestionId()));
    ASSERT_EQ(sink->m_asked.size(), 1u);
    const QString question = sink->m_asked.front().text.ToQString();
    EXPECT_EQ(sink->m_asked.front().kind, kMsgYesNo);
    EXPECT_TRUE(question.contains(QStringLiteral("Unit 1"))) << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("controller program"))) << question.toStdString();
    EXPECT_FALSE(question.contains(QStringLiteral("[text"))) << question.toStdString();
    EXPECT_EQ(sink->parents.front(), QStringLiteral("InstInitDialog"));
}

}  // namespace
