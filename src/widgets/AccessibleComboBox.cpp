/*
 * Serves marked combo boxes through AccessibleComboBox. mark installs a factory once, tags the
 * combo with a property, drops any interface made earlier and announces each change of current
 * item. The factory then builds this interface only for tagged combos, naming the box apart from
 * its value and exposing its list view as its only child.
 */
#include "widgets/AccessibleComboBox.h"

#include "widgets/AccessibleReadingOrder.h"

#include <QAbstractItemView>
#include <QComboBox>

namespace {

// Set on the combo boxes that this interface names.
const char kNamedComboBox[] = "accessibleNamedComboBox";

QAccessibleInterface *comboBoxFactory(const QString &, QObject *object)
{
    auto *combo = qobject_cast<QComboBox *>(object);
    // Untagged combo boxes get nullptr, which leaves them to the other factories and to Qt's own.
    return combo && combo->property(kNamedComboBox).toBool() ? new AccessibleComboBox(combo) : nullptr;
}

}

AccessibleComboBox::AccessibleComboBox(QComboBox *combo)
    : QAccessibleWidget(combo, QAccessible::ComboBox)
{
}

void AccessibleComboBox::mark(QComboBox *combo)
{
    static const bool installed = (QAccessible::installFactory(comboBoxFactory), true);
    Q_UNUSED(installed)
    combo->setProperty(kNamedComboBox, true);
    dropOtherAccessibleInterface<AccessibleComboBox>(combo);
    // Heard as it changes.
    QObject::connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), combo, [combo] {
        QAccessibleValueChangeEvent changed(combo, combo->currentText());
        QAccessible::updateAccessibility(&changed);
    });
}

QComboBox *AccessibleComboBox::combo() const
{
    return static_cast<QComboBox *>(widget());
}

QString AccessibleComboBox::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Value)
        return combo()->currentText();
    // The current item stands in for the name only when no accessible name is set.
    if (kind == QAccessible::Name && combo()->accessibleName().isEmpty())
        return combo()->currentText();
    return QAccessibleWidget::text(kind);
}

int AccessibleComboBox::childCount() const
{
    return 1;
}

QAccessibleInterface *AccessibleComboBox::child(int index) const
{
    return index == 0 ? QAccessible::queryAccessibleInterface(combo()->view()) : nullptr;
}

int AccessibleComboBox::indexOfChild(const QAccessibleInterface *child) const
{
    return child && child->object() == combo()->view() ? 0 : -1;
}
