#include "dialogs/DialogHosts.h"

#include "dialogs/AccessibleDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QWidget>

namespace {

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

bool usable(const QWidget *widget)
{
    return widget && widget->isVisible() && widget->isEnabled();
}

bool within(const QWidget *ancestor, const QObject *object)
{
    for (; object; object = object->parent()) {
        if (object == ancestor)
            return true;
    }
    return false;
}

bool withinMenuBar(const QObject *object)
{
    for (; object; object = object->parent()) {
        if (qobject_cast<const QMenuBar *>(object))
            return true;
    }
    return false;
}

}

DialogHosts::DialogHosts(QWidget *window, QWidget *panel, const QSize &area)
    : QObject(window)
    , window(window)
    , dimming(new QWidget(panel))
{
    dimming->hide();
    dimming->setGeometry(QRect(QPoint(0, 0), area));
    dimming->setStyleSheet("background: rgba(0,0,0,200);");
}

DialogHosts::~DialogHosts()
{
    qApp->removeEventFilter(this);
}

void DialogHosts::add(QWidget *host, const Keys &keys)
{
    dialogs << Dialog{host, keys, {}};
    host->installEventFilter(this);
    AccessibleDialog::mark(host);
}

void DialogHosts::setKeys(QWidget *host, const Keys &keys)
{
    for (Dialog &dialog : dialogs) {
        if (dialog.host == host)
            dialog.keys = keys;
    }
}

DialogHosts::Dialog *DialogHosts::find(const QWidget *host)
{
    for (Dialog &dialog : dialogs) {
        if (dialog.host == host)
            return &dialog;
    }
    return nullptr;
}

void DialogHosts::open(QWidget *host)
{
    host->show();
    // A window not shown yet sends no show event to its children.
    shown(host);
}

void DialogHosts::close(QWidget *host)
{
    host->close();
    hidden(host);
}

QWidget *DialogHosts::topmost() const
{
    return openHosts.isEmpty() ? nullptr : openHosts.last();
}

bool DialogHosts::isOpen(QWidget *host) const
{
    return openHosts.contains(host);
}

QRect DialogHosts::area() const
{
    return dimming->geometry();
}

void DialogHosts::centre(QWidget *host, const QSize &size) const
{
    const QSize whole = area().size();
    const QPoint topLeft(whole.width() / 2 - size.width() / 2, whole.height() / 2 - size.height() / 2);
    host->setGeometry(QRect(topLeft, size));
}

// The overlay over the panel and every dialog opened before, this dialog over the overlay.
void DialogHosts::shown(QWidget *host)
{
    Dialog *dialog = find(host);
    if (!dialog || topmost() == host)
        return;
    if (openHosts.isEmpty()) {
        QWidget *focused = window->focusWidget();
        focusBefore = focused;
        qApp->installEventFilter(this);
    }
    openHosts.removeAll(host);
    openHosts << host;
    dimming->show();
    dimming->raise();
    host->raise();
    focusInto(*dialog);
    emit topmostChanged(host);
}

// Called while the host hides: the focus leaves it before Qt would pass it on down the panel.
void DialogHosts::hidden(QWidget *host)
{
    if (!openHosts.removeAll(host))
        return;
    if (const Dialog *below = find(topmost())) {
        dimming->raise();
        below->host->raise();
        restoreFocus(*below);
    } else {
        dimming->hide();
        qApp->removeEventFilter(this);
        if (focusBefore)
            focusBefore->setFocus(Qt::OtherFocusReason);
        else if (QWidget *focused = window->focusWidget())
            focused->clearFocus();
    }
    emit topmostChanged(topmost());
}

// The dialog's fields and buttons in the window's tab order.
QList<QWidget *> DialogHosts::tabChain(const Dialog &dialog) const
{
    QList<QWidget *> chain;
    for (QWidget *widget = window->nextInFocusChain(); widget != window; widget = widget->nextInFocusChain()) {
        if (within(dialog.host, widget) && usable(widget) && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy())
            chain << widget;
    }
    return chain;
}

// The dialog's own choice, else its first field or button; one without either takes the keys itself.
void DialogHosts::focusInto(const Dialog &dialog)
{
    QWidget *target = usable(dialog.keys.focus) ? dialog.keys.focus : tabChain(dialog).value(0);
    (target ? target : dialog.host)->setFocus(Qt::OtherFocusReason);
}

void DialogHosts::restoreFocus(const Dialog &dialog)
{
    if (dialog.focused && within(dialog.host, dialog.focused) && usable(dialog.focused))
        dialog.focused->setFocus(Qt::OtherFocusReason);
    else
        focusInto(dialog);
}

void DialogHosts::moveFocus(const Dialog &dialog, bool forward)
{
    const QList<QWidget *> chain = tabChain(dialog);
    if (chain.isEmpty())
        return;
    const int at = chain.indexOf(QApplication::focusWidget());
    int next;
    if (at < 0)
        next = forward ? 0 : chain.size() - 1;
    else
        next = (at + (forward ? 1 : chain.size() - 1)) % chain.size();
    chain.at(next)->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool DialogHosts::handleKey(const Dialog &dialog, QKeyEvent *key)
{
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (modifiers != Qt::NoModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        moveFocus(dialog, key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        return true;
    case Qt::Key_Escape:
        // A dialog without a cancelling button (the update at work) cannot be escaped.
        if (usable(dialog.keys.escape))
            dialog.keys.escape->click();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        auto *focusedButton = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        QAbstractButton *button = focusedButton && within(dialog.host, focusedButton) ? focusedButton : dialog.keys.accept;
        if (!usable(button))
            return false;
        button->click();
        return true;
    }
    default:
        return false;
    }
}

// Qt gives the focus to a widget under a click before any filter sees the click, and code may
// move it: whatever takes it outside the dialog gives it back to where it was in the dialog.
bool DialogHosts::keepFocusInside(Dialog &dialog, QWidget *gaining, bool inside)
{
    if (inside) {
        dialog.focused = gaining;
        return false;
    }
    restoreFocus(dialog);
    return true;
}

bool DialogHosts::eventFilter(QObject *watched, QEvent *event)
{
    if (auto *host = qobject_cast<QWidget *>(watched); host && find(host)) {
        // Only the host's own showing and hiding count, not its window's.
        if (event->type() == QEvent::Show && !host->isHidden())
            shown(host);
        else if (event->type() == QEvent::Hide && host->isHidden())
            hidden(host);
    }

    // Input for the window goes to the dialog on top or nowhere; the menu bar stays usable.
    Dialog *top = find(topmost());
    if (!top || !(isInput(event->type()) || event->type() == QEvent::FocusIn))
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != window || withinMenuBar(widget))
        return false;
    const bool inside = within(top->host, widget);
    if (event->type() == QEvent::FocusIn)
        return keepFocusInside(*top, widget, inside);
    // The dialog's keys work from inside it and from the window around it (where keys go when
    // nothing has the focus), not from the panel's widgets.
    if (event->type() == QEvent::KeyPress && (inside || widget->isAncestorOf(top->host)) &&
        handleKey(*top, static_cast<QKeyEvent *>(event)))
        return true;
    return !inside;
}
