// Helpers of the conditions' widget tests: the application, finding a control of a form,
// typing into it as the user does, and a hub that answers the sample's lock state.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/records/data_container.h"
#include "desktop/records/hub.h"
#include "desktop/ui/base_view.h"

namespace ctest {

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "conditions_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance()
                                   ? static_cast<QApplication*>(QApplication::instance())
                                   : new QApplication(argc, argv);
    return *app;
}

inline void Pump() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

template <typename W = QWidget>
inline W* Control(const CMMBaseView& view, unsigned id) {
    return view.GetWnd()->findChild<W*>(QString("ctl%1").arg(id));
}

inline void FocusOn(QWidget* w) {
    QWidget* top = w->window();
    if (!top->isVisible()) top->show();
    top->activateWindow();
    (void)QTest::qWaitForWindowActive(top, 200);
    w->setFocus(Qt::OtherFocusReason);
    Pump();
}

// Types a text into an edit control as the user would, then leaves it for another control.
inline void Type(const CMMBaseView& view, unsigned id, const QString& text, unsigned next) {
    auto* edit = Control<QLineEdit>(view, id);
    ASSERT_NE(edit, nullptr) << id;
    FocusOn(edit);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QWidget* other = Control(view, next);
    ASSERT_NE(other, nullptr) << next;
    FocusOn(other);
}

// A hub on which the sample answers the lock-state request: with its state, or, when the
// answer is not an acceptance, not at all.
class CLockStateHub : public Hub {
public:
    explicit CLockStateHub(int32_t state) : CLockStateHub(kHubAccept, state) {}
    CLockStateHub(int32_t answer, int32_t state) : m_answer(answer), m_state(state) {}
    int32_t Request(CBaseMMI* sender, const SHubKey& key, CBaseRequest& request) override {
        if (request.m_tag == CodeRequest::kTag && request.m_kind == 4) {
            if (m_answer == kHubAccept) static_cast<CodeRequest&>(request).m_value = m_state;
            return m_answer;
        }
        return Hub::Request(sender, key, request);
    }

private:
    int32_t m_answer, m_state;
};

inline std::vector<uint8_t> Bytes(const CDataContainer& r) {
    COutStream out;
    r.Write(out);
    return out.Take();
}

// Messages and questions reach a scripted sink through the application log, opened in a scratch
// folder while the object lives.
class CScriptedMessages {
public:
    CScriptedMessages() {
        StringTable::EnsureLoaded();
        m_oldProgram = GetProgramFilePath();
        CLogger::Instance().Shutdown();
        SetProgramFilePath(CStr::FromQString(m_dir.filePath(QStringLiteral("6573"))));
        SetMessageSink(sink);
        EXPECT_TRUE(CLogMessage::OpenLog());
    }
    ~CScriptedMessages() {
        CLogger::Instance().Shutdown();
        SetMessageSink(nullptr);
        SetProgramFilePath(m_oldProgram);
    }
    CScriptedMessages(const CScriptedMessages&) = delete;
    CScriptedMessages& operator=(const CScriptedMessages&) = delete;

    std::shared_ptr<CScriptedMessageSink> sink = std::make_shared<CScriptedMessageSink>();

private:
    QTemporaryDir m_dir;
    CStr m_oldProgram;
};

// The dialog that runs now: the innermost visible dialog window.
inline QWidget* OpenDialog() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->isModal()) return d;
    return nullptr;
}

// Runs `fill` on the next modal dialog once it shows, then presses its OK (or Cancel) button.
// Gives up after about a second, so that a dialog that never comes fails the test instead of
// waiting for ever.
inline void AnswerNextDialog(std::function<void(QWidget*)> fill, bool ok = true,
                             int triesLeft = 100) {
    QTimer::singleShot(10, [fill = std::move(fill), ok, triesLeft]() mutable {
        QWidget* dlg = OpenDialog();
        if (!dlg) {
            if (triesLeft > 0) AnswerNextDialog(std::move(fill), ok, triesLeft - 1);
            return;
        }
        if (fill) fill(dlg);
        auto* b = dlg->findChild<QAbstractButton*>(QString("ctl%1").arg(ok ? 1 : 2));
        if (b) b->click();
        // A dialog that refuses its OK is closed, so that the test goes on and fails.
        QTimer::singleShot(50, [still = QPointer<QWidget>(dlg)] {
            if (still && still->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                still->close();
            }
        });
    });
}

// Sets the text of an edit control of a dialog as typing would.
inline void SetEditText(QWidget* dlg, unsigned id, const QString& text) {
    auto* edit = dlg->findChild<QLineEdit*>(QString("ctl%1").arg(id));
    ASSERT_NE(edit, nullptr) << id;
    edit->selectAll();
    edit->insert(text);
}

}  // namespace ctest
