#pragma once

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include <QtTest>

// What a test of the window sees as the musician would.
namespace WindowChecks {

// Shown and active, so that focus and keys behave as on a desktop.
inline void showActive(MainWindow *window)
{
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// The overlay and the dialog hosts that are showing, bottom first.
inline QStringList visibleDialogs(const MainWindow *window)
{
    QStringList visible;
    for (QObject *child : window->centralWidget()->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && widget != window->ui->outer_frame && widget->isVisible())
            visible << (widget == window->overlay ? QString("overlay") : widget->objectName());
    }
    return visible;
}

}
