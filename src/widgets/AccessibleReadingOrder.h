#pragma once

#include <QAccessibleWidget>

// Assistive technology lists a widget's children in the order they were made, which in a form is
// the order they are stacked, not the order they are read: the panel's sliders came before its
// number fields. This interface lists them as they are read, top to bottom, then left to right,
// which on the panel and in the dialogs is also their Tab order.
class AccessibleReadingOrder : public QAccessibleWidget
{
public:
    AccessibleReadingOrder(QWidget *widget, QAccessible::Role role);

    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

    // Makes this the container's interface; call before anything asks for one. A container
    // whose interface derives from this one is marked by that one's own factory instead.
    static void mark(QWidget *container);
    static void markAsDerived(QWidget *container);

private:
    QList<QAccessibleInterface *> ordered() const;
};

// An interface made for a widget before its factory was told about it (Qt makes one for any change
// it reports, a name set or a value changed) is dropped, so that the next one asked for is the
// wanted one.
template <typename Wanted>
void dropOtherAccessibleInterface(QObject *object)
{
    // Asking makes the wanted one if there was none.
    QAccessibleInterface *current = QAccessible::queryAccessibleInterface(object);
    if (current && !dynamic_cast<Wanted *>(current))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
}
