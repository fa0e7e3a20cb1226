// What the tests of the degas unit's step dialogs share: one Qt application, the dialog that is
// open, its controls, and a message sink that records warnings.
#pragma once

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/records/data_container.h"
#include "desktop/scripts/scr_anl_script.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/windows.h"

inline QApplication& HLVEditorsTestApp() {
    static int argc = 1;
    static char name[] = "prep_editors_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

inline std::vector<uint8_t> HLVBytes(const CDataContainer& record) {
    COutStream out;
    record.Write(out);
    return out.Take();
}

inline QAbstractButton* HLVButton(const QWidget* dialog, unsigned id) {
    return qobject_cast<QAbstractButton*>(FindControl(dialog, static_cast<int>(id)));
}

inline QLineEdit* HLVEdit(const QWidget* dialog, unsigned id) {
    return qobject_cast<QLineEdit*>(FindControl(dialog, static_cast<int>(id)));
}

inline bool HLVEnabled(const QWidget* dialog, unsigned id) {
    const QWidget* w = FindControl(dialog, static_cast<int>(id));
    return w != nullptr && w->isEnabled();
}

inline void HLVPump() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Types a text into an edit as the user does, then leaves it for the Cancel button.
inline void HLVType(QWidget* dialog, unsigned id, const QString& text) {
    QLineEdit* e = HLVEdit(dialog, id);
    ASSERT_NE(e, nullptr) << id;
    QWidget* top = e->window();
    top->activateWindow();
    (void)QTest::qWaitForWindowActive(top, 200);
    e->setFocus(Qt::OtherFocusReason);
    HLVPump();
    e->selectAll();
    QTest::keyClicks(e, text);
    FindControl(dialog, IDCANCEL)->setFocus(Qt::OtherFocusReason);
    HLVPump();
}

// Runs the code on the open dialog (the topmost visible window with an OK button) once the
// dialog's loop runs.
inline void HLVOnOpenDialog(std::function<void(QWidget*)> f) {
    QTimer::singleShot(0, qApp, [f] {
        QWidget* open = nullptr;
        // A window whose OK is its own: a dialog is a child of the window it opens over.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (QWidget* ok = FindControl(w, IDOK); w->isVisible() && ok && ok->window() == w)
                open = w;
        ASSERT_NE(open, nullptr);
        f(open);
        // A failed expectation must not leave the dialog's loop running.
        if (open->isVisible() && HLVButton(open, IDCANCEL)) HLVButton(open, IDCANCEL)->click();
    });
}

// Every test gets the application, an open log whose warnings a scripted sink records, and the
// step dialogs registered.
class HLVEditorsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    static constexpr int16_t kHLVCelsius = 53;
    static constexpr int16_t kHLVKelvin = 54;
    // The texts of the warnings shown so far, and a language text.
    std::vector<std::string> Warnings() const;
    static std::string Text(unsigned id);

    QTemporaryDir m_Dir;
    CStr m_OldProgram;
    int16_t m_OldTemperatureUnit = 0;
    std::shared_ptr<CScriptedMessageSink> sink;
    CScrRecTableList tables{1};
};
