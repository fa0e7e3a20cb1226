// Driving the script report dialogs in tests: the one Qt application, the open modal dialog,
// typing into an edit as the user does (focus, text, focus leaves) and choosing combo entries.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QStatusBar>
#include <QTimer>
#include <functional>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/records/data_container.h"
#include "desktop/scripts/report/scr_report_opt.h"
#include "desktop/scripts/scr_library.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/windows.h"

namespace scrdlg {

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "scr_report_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

inline void SetUpLibrary() {
    App();
    StringTable::EnsureLoaded();
    // Reading a report back (Cancel) makes its items by their kind tags.
    RegisterScriptReports();
    SScrLibrary& library = GetScriptLibrary(0);
    if (library.GetSignalCount() == 0) SetAnalyzerSignals(library);
}

inline std::vector<uint8_t> Bytes(const CDataContainer& record) {
    COutStream out;
    record.Write(out);
    return out.Take();
}

// The innermost open dialog with an OK button: a dialog opened from another has it as an
// ancestor.
inline QWidget* TopDialog() {
    std::vector<QWidget*> open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && FindControl(w, IDOK)) open.push_back(w);
    for (QWidget* candidate : open) {
        bool hasChild = false;
        for (QWidget* other : open)
            if (other != candidate && candidate->isAncestorOf(other)) hasChild = true;
        for (QWidget* other : open)
            for (QWidget* p = other->parentWidget(); p && !hasChild; p = p->parentWidget())
                if (p == candidate || p->window() == candidate) hasChild = other != candidate;
        if (!hasChild) return candidate;
    }
    return nullptr;
}

// Runs f on the dialog that opens next, once its loop runs.
inline void OnOpenDialog(std::function<void(QWidget*)> f) {
    QTimer::singleShot(0, qApp, [f] {
        QWidget* open = TopDialog();
        ASSERT_NE(open, nullptr);
        f(open);
    });
}

template <typename T>
T* Ctl(QWidget* dlg, unsigned id) {
    return qobject_cast<T*>(FindControl(dlg, static_cast<int>(id)));
}

inline void Click(QWidget* dlg, unsigned id) {
    auto* b = Ctl<QAbstractButton>(dlg, id);
    ASSERT_NE(b, nullptr) << id;
    b->click();
}

// Types as the user does: the edit gets the focus, its text is replaced; the focus leaving it (or
// OK) commits it.
inline void Type(QWidget* dlg, unsigned id, const QString& text) {
    auto* e = Ctl<QLineEdit>(dlg, id);
    ASSERT_NE(e, nullptr) << id;
    dlg->activateWindow();
    e->setFocus();
    QApplication::processEvents();
    e->selectAll();
    e->insert(text);
}

inline void Choose(QWidget* dlg, unsigned id, int index) {
    auto* c = Ctl<QComboBox>(dlg, id);
    ASSERT_NE(c, nullptr) << id;
    ASSERT_LT(index, c->count()) << id;
    c->setCurrentIndex(index);
    emit c->activated(index);
}

inline QStringList Entries(QWidget* dlg, unsigned id) {
    QStringList texts;
    if (auto* c = Ctl<QComboBox>(dlg, id))
        for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
    return texts;
}

inline QString Status(QWidget* dlg) {
    auto* bar = dlg->findChild<QStatusBar*>();
    return bar ? bar->currentMessage() : QString();
}

}  // namespace scrdlg
