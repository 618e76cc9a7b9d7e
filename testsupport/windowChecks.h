#pragma once

#include "dialogs/DialogHosts.h"
#include "dialogs/FirmwareDialogs.h"
#include "dialogs/NoticeDialog.h"
#include "dialogs/SettingsDialog.h"
#include "ui_MainWindow.h"
#include "window/ConnectionDisplay.h"
#include "window/EditorMenus.h"
#include "window/MainWindow.h"
#include "window/PanelBinding.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>
#include <QtTest>

#include <cmath>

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

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
inline double luminance(const QColor &colour)
{
    auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

inline double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// Whether the panel shows that the controller lacks settings the window shows: the mark beside
// the connection indicator, also while the window is hidden.
inline bool showsSettingsUnsent(const MainWindow *window)
{
    const QWidget *mark = window->findChild<QWidget *>(ConnectionDisplay::syncMarkName);
    return mark && !mark->isHidden();
}

// A menu item's text as the menu shows it: without the mark before its Alt letter ("&&" shows "&").
inline QString shownText(const QAction *item)
{
    QString shown;
    const QString text = item->text();
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text.at(i);
    }
    return shown;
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
