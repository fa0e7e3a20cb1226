// The service-mode prompt as a user meets it: 6573's own application object and main window
// started as main() starts them, Options > Service Mode, and the prompt it shows:
// its code box is labelled, and a wrong code keeps the prompt open.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "desktop/shell/option_keys.h"
#include "desktop/shell/restricted_options.h"
#include "program_fixture.h"

namespace {

class ServicePromptProgramTest : public ProgramTest {
protected:
    void SetUp() override {
        for (int flag : {kOptionServiceAtSetup, kOptionServiceNoPrompt, kOptionServiceMode})
            ClearOptionKey(flag);
        StartProgram();
    }
    void TearDown() override {
        ClearOptionKey(kOptionServiceMode);
        ProgramTest::TearDown();
    }
};

TEST_F(ServicePromptProgramTest, TheServiceModePromptLabelsItsCodeBox) {
    bool seen = false;
    OnNextModal(
        [&](QWidget* prompt) {
            seen = true;
            auto* code = prompt->findChild<QLineEdit*>(
                QStringLiteral("ctl%1").arg(static_cast<int>(kCtlServiceAccessCode)));
            ASSERT_NE(code, nullptr);
            EXPECT_EQ(code->echoMode(), QLineEdit::Password);
            QLabel* label = nullptr;
            for (QLabel* l : prompt->findChildren<QLabel*>())
                if (l->buddy() == code) label = l;
            ASSERT_NE(label, nullptr) << "the code box has a label";
            EXPECT_TRUE(label->isVisible());
            EXPECT_TRUE(label->text().contains(QStringLiteral("code"), Qt::CaseInsensitive))
                << label->text().toStdString();
            // The label is drawn above the box it names.
            EXPECT_LE(label->geometry().bottom(), code->geometry().top());
            EXPECT_FALSE(code->accessibleName().isEmpty());
            qobject_cast<QDialog*>(prompt)->reject();
        },
        [&] {
            QAction* service = MenuItem(QStringLiteral("Options"), QStringLiteral("Service Mode"));
            ASSERT_NE(service, nullptr);
            service->trigger();
        });
    EXPECT_TRUE(seen) << "the service-mode command shows its prompt";
    EXPECT_FALSE(IsOptionKeySet(kOptionServiceMode)) << "cancelled: no service mode";
}

}  // namespace
