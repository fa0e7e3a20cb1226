// Drives a pressure table's column popup as the user does: a right click on a cell, the popup's
// entry of a command and, for the column editor, a typed value and OK.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "desktop/conditions/p_table.h"
#include "platform/desktop/grid_ctrl.h"
#include "platform/desktop/windows.h"

// Right-clicks a cell as the user does, picks the popup's entry of the command and, for the
// column editor, types `typed` and presses OK. Answers the editor's label and caption.
inline void ChooseFromTablePopup(CPTable& grid, int row, int col, int command, const QString& typed,
                                 QString* label = nullptr, QString* caption = nullptr) {
    CGridCtrl* ctrl = grid.Grid();
    const QRect cell = ctrl->visualRect(ctrl->model()->index(row + 1, col + 1));
    auto* timer = new QTimer;
    bool menuSeen = false, editorSeen = false;
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            menuSeen = true;
            for (QAction* a : menu->actions())
                if (a->data().toInt() == command) {
                    menu->setActiveAction(a);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            menu->close();
            return;
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = dynamic_cast<CDialogWindow*>(w);
            if (!d || !d->isVisible() || d->TemplateId() != kPTableColumnEditorTemplate) continue;
            if (editorSeen) {
                // Still open after OK: the typed value was refused.
                ADD_FAILURE() << "the column editor did not take " << typed.toStdString();
                d->reject();
                timer->stop();
                return;
            }
            editorSeen = true;
            if (label)
                *label = d->findChild<QWidget*>(QString("ctl%1").arg(kCtlColumnValueLabel))
                             ->property("text")
                             .toString();
            if (caption) *caption = d->windowTitle();
            auto* edit = d->findChild<QLineEdit*>(QString("ctl%1").arg(kCtlColumnValue));
            if (edit) {
                d->activateWindow();
                QApplication::processEvents();
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, typed);
            }
            d->findChild<QAbstractButton*>("ctl1")->click();
            return;
        }
    });
    timer->start(20);
    QTest::mouseClick(ctrl->viewport(), Qt::RightButton, {}, cell.center());
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    timer->stop();
    delete timer;
    EXPECT_TRUE(menuSeen) << "the popup opened";
    const bool edits = command == kCmdColumnEditSelected || command == kCmdColumnEditAll;
    EXPECT_EQ(editorSeen, edits);
}
