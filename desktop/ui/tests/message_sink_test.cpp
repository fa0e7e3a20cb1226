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
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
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
