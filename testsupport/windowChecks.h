#pragma once

#include "dialogs/DialogHosts.h"
#include "dialogs/FirmwareDialogs.h"
#include "dialogs/NoticeDialog.h"
#include "dialogs/SettingsDialog.h"
#include "ui_MainWindow.h"
#include "window/EditorMenus.h"
#include "window/MainWindow.h"
#include "window/PanelBinding.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>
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

// The mouse wheel turned over a widget, by degrees (15 a notch; positive away from the user).
inline void turnWheel(QWidget *target, int degrees)
{
    QWheelEvent wheel(QPointF(5, 5), QPointF(target->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, degrees * 8),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

// Whether a widget looks different with the keyboard focus than without it.
inline bool showsFocus(QWidget *widget)
{
    widget->setFocus(Qt::TabFocusReason);
    const QImage focused = widget->grab().toImage();
    widget->clearFocus();
    return !widget->hasFocus() && widget->grab().toImage() != focused;
}

// Whether hovering over a widget shows its tool tip.
inline bool showsToolTip(QWidget *widget)
{
    QToolTip::hideText();
    QHelpEvent hover(QEvent::ToolTip, QPoint(1, 1), widget->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(widget, &hover);
    return QToolTip::text() == widget->toolTip();
}

// Types into a number or text field over what it holds, and takes it with Return.
inline void typeInto(QWidget *field, const QString &text)
{
    field->setFocus();
    if (auto *number = qobject_cast<QAbstractSpinBox *>(field))
        number->selectAll();
    else if (auto *line = qobject_cast<QLineEdit *>(field))
        line->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// Presses the button of that text on the notice showing; false when there is none.
inline bool pressNoticeButton(NoticeDialog *notices, const QString &text)
{
    for (QPushButton *button : notices->host()->findChildren<QPushButton *>()) {
        if (button->isVisible() && button->text() == text) {
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
    }
    return false;
}

// The firmware dialogs' forms are laid out when first needed: this lays out all four, hidden.
inline void layOutFirmwareDialogs(MainWindow *window)
{
    FirmwareDialogs *firmware = window->firmwareDialogs();
    for (QWidget *host : {firmware->aboutHost(), firmware->fwoodHost(), firmware->fwProgressHost(),
                          firmware->fwUpdateCompleteHost()})
        QVERIFY(host->isHidden());
}

// The overlay and the dialog hosts that are showing, bottom first.
inline QStringList visibleDialogs(const MainWindow *window)
{
    QStringList visible;
    for (QObject *child : window->centralWidget()->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && widget != window->form()->outer_frame && widget->isVisible())
            visible << (widget == window->dialogs()->overlay() ? QString("overlay") : widget->objectName());
    }
    return visible;
}

}
