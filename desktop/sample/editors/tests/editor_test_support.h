// Helpers of the editors' widget tests: the application, typing into a control as the user
// does, and the screenshot of a form with the framework's text-fit check.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "desktop/records/data_container.h"
#include "desktop/ui/base_view.h"

namespace etest {

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "sample_editors_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

inline void Pump() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

inline void FocusOn(QWidget* w) {
    QWidget* top = w->window();
    if (!top->isVisible()) top->show();
    top->activateWindow();
    (void)QTest::qWaitForWindowActive(top, 200);
    w->setFocus(Qt::OtherFocusReason);
    Pump();
}

template <typename W>
inline W* Control(CMMBaseView& view, unsigned id) {
    return view.GetWnd()->findChild<W*>(QString("ctl%1").arg(id));
}

// Whether the control would show were its dialog shown.
inline bool Visible(CMMBaseView& view, unsigned id) {
    QWidget* w = Control<QWidget>(view, id);
    return w && w->isVisibleTo(view.GetWnd());
}

// Types a text into an edit control as the user would, then leaves it for another control.
inline void Type(CMMBaseView& view, unsigned id, const QString& text, unsigned next) {
    auto* edit = Control<QLineEdit>(view, id);
    ASSERT_NE(edit, nullptr) << id;
    FocusOn(edit);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QWidget* other = view.GetWnd()->findChild<QWidget*>(QString("ctl%1").arg(next));
    ASSERT_NE(other, nullptr) << next;
    FocusOn(other);
}

inline std::vector<uint8_t> Bytes(const CDataContainer& r) {
    COutStream out;
    r.Write(out);
    return out.Take();
}

// Saves a picture of the editor's window into the build's screenshots folder, and checks that
// the framework's text-fit check found no caption too small for its control.
inline void Screenshot(CMMBaseView& view, const QString& name, const QTemporaryDir& fitFolder) {
    // What the check logged before the window was laid out measured controls at no size yet.
    QFile::remove(QDir(fitFolder.path()).filePath("FieldSizes.txt"));
    QWidget* wnd = view.GetWnd()->window();
    wnd->show();
    Pump();
    view.CheckAllFieldTexts();
    for (QWidget* w : view.GetWnd()->findChildren<QWidget*>()) view.CheckFieldTextFits(w);
    QFile fit(QDir(fitFolder.path()).filePath("FieldSizes.txt"));
    if (fit.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << name.toStdString() << ": captions that do not fit:\n"
                      << fit.readAll().toStdString();
        fit.remove();
    }
    const QImage shot = wnd->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString folder = QCoreApplication::applicationDirPath() + "/../screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/" + name + ".png"));
}

}  // namespace etest
