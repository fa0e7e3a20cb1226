// The application log's Qt message boxes: each kind shows its buttons and maps the answer.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "desktop/ui/qt_message_sink.h"
#include "test_support.h"

namespace {
// Presses a standard button of the message box that will be open next.
void PressLater(QMessageBox::StandardButton which, QString* seenText = nullptr) {
    QTimer::singleShot(0, [which, seenText] {
        // Another test's window may still be open in this process: look for the question itself.
        QMessageBox* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* candidate = qobject_cast<QMessageBox*>(w);
            if (candidate && candidate->isVisible() && candidate->isModal()) box = candidate;
        }
        ASSERT_NE(box, nullptr);
        if (seenText) *seenText = box->text();
        box->button(which)->click();
    });
}
}  // namespace

TEST(QtMessageSinkTest, QuestionsMapTheirButtons) {
    TestApp();
    CQtMessageSink sink;
    struct Case {
        int kind;
        QMessageBox::StandardButton press;
        int answer;
    };
    const Case cases[] = {
        {kMsgYesNo, QMessageBox::Yes, kAnsYes},
        {kMsgYesNo, QMessageBox::No, kAnsNo},
        {kMsgYesNoCancel, QMessageBox::No, kAnsNo},
        {kMsgYesNoCancel, QMessageBox::Cancel, kAnsCancel},
        {kMsgOkCancel, QMessageBox::Ok, kAnsOk},
        {kMsgOkCancel, QMessageBox::Cancel, kAnsCancel},
        {kMsgWarning, QMessageBox::Ok, kAnsOk},
    };
    for (const Case& c : cases) {
        QString seen;
        PressLater(c.press, &seen);
        EXPECT_EQ(sink.ShowMessage(CStr::FromQString("Save the sample?"), c.kind, nullptr, false),
                  c.answer)
            << c.kind;
        EXPECT_EQ(seen, "Save the sample?");
    }
}

// A window that closed with a deferred delete is deleted by the next event loop, which is the
// question's own: the question must not go with it, and counts as declined.
TEST(QtMessageSinkTest, AQuestionOwnedByAWindowDeletedMeanwhileIsDeclined) {
    TestApp();
    CQtMessageSink sink;
    const int kinds[][2] = {{kMsgYesNo, kAnsNo},
                            {kMsgYesNoCancel, kAnsCancel},
                            {kMsgOkCancel, kAnsCancel},
                            {kMsgWarning, kAnsOk}};
    for (const auto& kind : kinds) {
        auto* owner = new QWidget;
        owner->show();
        owner->deleteLater();
        EXPECT_EQ(sink.ShowMessage(CStr::FromQString("Save the sample?"), kind[0], owner, false),
                  kind[1])
            << kind[0];
    }
}
