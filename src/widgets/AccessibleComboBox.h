#pragma once

#include <QAccessibleWidget>

class QComboBox;

// On Linux, Qt names a combo box by its current item, and a screen reader hears "Linear" where
// the field is the velocity curve. This interface names it by its accessible name, as every other
// field, and gives its current item as its value; its list stays its child, so that the chosen
// item can be found there.
class AccessibleComboBox : public QAccessibleWidget
{
public:
    explicit AccessibleComboBox(QComboBox *combo);

    QString text(QAccessible::Text kind) const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

    // Makes this the combo box's interface; call before anything asks for one.
    static void mark(QComboBox *combo);

private:
    QComboBox *combo() const;
};
