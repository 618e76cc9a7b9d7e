#include "widgets/AccessibleReadingOrder.h"

#include <QFrame>

#include <algorithm>

namespace {

// Set on the containers that this interface lists; on those of a derived interface, false.
const char kReadingOrder[] = "accessibleReadingOrder";

QAccessibleInterface *readingOrderFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget || !widget->property(kReadingOrder).toBool())
        return nullptr;
    return new AccessibleReadingOrder(widget, qobject_cast<QFrame *>(widget) ? QAccessible::Border : QAccessible::Client);
}

}

AccessibleReadingOrder::AccessibleReadingOrder(QWidget *widget, QAccessible::Role role)
    : QAccessibleWidget(widget, role)
{
}

void AccessibleReadingOrder::mark(QWidget *container)
{
    // Installed factories are asked before Qt's own.
    static const bool installed = (QAccessible::installFactory(readingOrderFactory), true);
    Q_UNUSED(installed)
    if (!container->property(kReadingOrder).isValid()) {
        container->setProperty(kReadingOrder, true);
        dropOtherAccessibleInterface<AccessibleReadingOrder>(container);
    }
}

void AccessibleReadingOrder::markAsDerived(QWidget *container)
{
    container->setProperty(kReadingOrder, false);
}

// Widgets that share their top (a caption and its field) read from the left; widgets at the same
// place (a field over its "±") keep the order they were made in.
QList<QAccessibleInterface *> AccessibleReadingOrder::ordered() const
{
    QList<QAccessibleInterface *> children;
    for (int i = 0; i < QAccessibleWidget::childCount(); ++i)
        children << QAccessibleWidget::child(i);
    const auto place = [this](QAccessibleInterface *child) {
        auto *shown = qobject_cast<QWidget *>(child->object());
        const QPoint at = shown ? shown->mapTo(widget(), QPoint(0, 0)) : QPoint();
        return qMakePair(at.y(), at.x());
    };
    std::stable_sort(children.begin(), children.end(),
                     [&place](QAccessibleInterface *a, QAccessibleInterface *b) { return place(a) < place(b); });
    return children;
}

QAccessibleInterface *AccessibleReadingOrder::child(int index) const
{
    return ordered().value(index);
}

int AccessibleReadingOrder::indexOfChild(const QAccessibleInterface *child) const
{
    return ordered().indexOf(const_cast<QAccessibleInterface *>(child));
}
